#pragma once
// The pictures of the score editor's tool strips, drawn by us through the
// drawing surface from the music fonts and simple strokes: one 26 x 25 cell
// per button from left to right on silver ($C0C0C0, the strips' transparent
// colour); the Multi-Tool's strip holds one row of 24 cells per tool group.
// Scale 2 is twice as large, drawn at that size.
#include <QImage>

enum class TScoreToolStrip {
    NoteMode,        // insert, step input, delete
    NoteValues,      // the 15 note values
    NoteHeads,       // the 12 note heads
    Voices,          // the 7 voice buttons
    NoteChanges,     // the 14 changes of marked notes
    TextKinds,       // the 9 lyric kinds
    Graphics,        // the 6 page-object tools
    ToolGroups,      // the 9 tool groups
    GroupTools,      // rows 1..9: the tools of each group
    PushPull,        // 2 each: push / pull, second bellows, rows 3 and 4
    SecondBellows,
    BellowsRow3,
    BellowsRow4,
    PaletteViews,    // page view, line view
    PaletteModes,    // select, global margins, line margins
    LineModes,       // select, global margins
    DisplayOptions,  // the 9 display options
};

inline constexpr int ScoreToolCellWidth = 26, ScoreToolCellHeight = 25;

// The strip's picture; rows > 1 only for GroupTools.
QImage ScoreToolPicture(TScoreToolStrip strip, int scale = 1);
// Buttons (cells per row) and rows of a strip's picture.
int ScoreToolPictureCells(TScoreToolStrip strip);
int ScoreToolPictureRows(TScoreToolStrip strip);
// The single pictures of the speed buttons: the keyboard, the free-text menu arrow.
QImage ScoreKeyboardPicture(int scale = 1);
QImage FreeTextMenuPicture(int scale = 1);

class QWidget;
class TC2_MultiToolBttn;
// A strip of the pictures: count buttons in columns, check or push kind,
// showing hints.
TC2_MultiToolBttn *MakeScoreToolStrip(QWidget *parent, TScoreToolStrip strip, int count, int columns, bool check,
                                      bool allowAllUp);
