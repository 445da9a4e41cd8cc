#pragma once
// What the mouse tests of the page editor share: a real song opened in a
// shown editor, staff points in page units, the pointer driven with QTest at
// those points, and one undo step checked against the saved song.
#include "editorfixture.h"

#include <QPoint>

#include <memory>
#include <string>

namespace mousetest {

struct TSession {
    // Without bind the editor has no song yet: a session that changes the
    // song's arrangement first sets it itself, and lays it out once.
    explicit TSession(const std::string &name, int resolution = 0, bool dark = false, bool bind = true);
    std::unique_ptr<TTapeSong> Song;
    editortest::TRecordingHost Host;
    std::unique_ptr<editortest::TEditorWindow> Window;
    TScoreEditor &E() { return Window->Editor(); }
    std::string Text() { return editortest::SongText(*Song); }
};

// A point of a staff: x at the fraction of the bar's notes, y that many
// diatonic steps below the staff's top line (negative: above).
struct TStaffSpot {
    int Page = 1, Line = 0, Staff = 0, Bar = 1;   // Bar: index on the line
    double Across = 0.5;
    double Steps = 0;
};
QPoint PagePoint(TScoreEditor &e, const TStaffSpot &spot);
// The spot of the first line on the page that shows the print track's staff.
TStaffSpot SpotOfStaff(TScoreEditor &e, int printTrack, int bar, double steps, int page = 1);
// The view point of a page point, the page scrolled so that it shows.
QPoint Show(TScoreEditor &e, int page, QPoint at);
QPoint ShowSpot(TScoreEditor &e, const TStaffSpot &spot);
// The page point at the centre of the first note head drawn on page 1.
QPoint FirstNoteHead(TScoreEditor &e);
// The pointer with the left button held.
void HeldMove(TScoreEditor &e, QPoint view, Qt::KeyboardModifiers modifiers = {});
void Hover(TScoreEditor &e, QPoint view);
// A press, moves and the release; the modifiers are held after the press.
void Drag(TScoreEditor &e, QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = {});
// The last step undone gives the saved text, redone the edited one; it stays done.
::testing::AssertionResult OneStepUndone(TTapeSong &song, const std::string &saved, const std::string &what);

}  // namespace mousetest
