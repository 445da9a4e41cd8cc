#pragma once
// The options pages built apart from the dialog: karaoke (11), grid (12),
// staff system (24), drum map (28), global graphics (30) and help lines
// (31). Null for any other id.
class QWidget;
class TOptionsPage;
struct TOptionsWork;

TOptionsPage *CreateOtherOptionsPage(int id, QWidget *parent, TOptionsWork &work);
