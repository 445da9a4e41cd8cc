// The page editor's keys: after a key moved the marks, the view follows the
// first of them only when it left the view; the keyboard cursor.
#include "scoreeditor/page/scoreeditor.h"

#include "controls/widgethelpers.h"
#include "document/markedlist.h"
#include "engine/scorepages.h"
#include "document/song.h"
#include "layout/barspacing.h"
#include "layout/pagelines.h"
#include "foundation/configfile.h"
#include "foundation/errors.h"
#include "foundation/globals.h"
#include "foundation/settingsids.h"
#include "render/keytables.h"

#include <algorithm>
#include <cmath>

namespace {

// How far a rectangle has to move to lie in the view (0 when it does), along one axis.
int PageKeysShift(int low, int high, int viewLow, int viewHigh)
{
    // A range longer than the view aligns its low edge, so its start is what shows. In a view of 0
    // to 100, 80 to 130 gives 30, -20 to 10 gives -20, and 30 to 180 gives 30.
    if (high - low > viewHigh - viewLow || low < viewLow)
        return low - viewLow;
    return high > viewHigh ? high - viewHigh : 0;
}

}  // namespace

void TScoreEditor::KeepMarksInView()
{
    // Stays null until something to show is found; the loop below and the early return both test
    // for that.
    QRect shown;
    if (!marks_.empty()) {
        const TMarkShown &mark = marks_.front();
        shown = QRect(ViewPointOf(mark.Page, mark.Area.left(), mark.Area.top()),
                      ViewPointOf(mark.Page, mark.Area.right(), mark.Area.bottom()));
    } else if (Geometry()) {
        // Marked on a page out of view: its line there.
        for (int i = 0; i < FSelection.Count() && shown.isNull(); ++i) {
            // The cast below relies on this check of the kind.
            if (FSelection.Marked(i)->Kind != mkNote)
                continue;
            const auto &note = static_cast<const TMarkedNotenObj &>(*FSelection.Marked(i));
            const TBarPlace place = PlaceOfScoreBar(ScorePositionBar(note.SourceTick));
            // Page 0 means the bar has no place in the layout; the next marked note is tried
            // instead.
            if (!place.Page)
                continue;
            const TPageLineObject &line = Geometry()->Line(place.Page, place.Line);
            shown = QRect(ViewPointOf(place.Page, line.Left, line.Top), ViewPointOf(place.Page, line.Right, line.Bottom));
        }
    }
    if (shown.isNull())
        return;
    // Both shifts are worked out before any scrolling, because the shown rectangle is in view
    // coordinates of the present scroll position.
    const QRect view = rect();
    const int dx = PageKeysShift(shown.left(), shown.right(), view.left(), view.right());
    const int dy = PageKeysShift(shown.top(), shown.bottom(), view.top(), view.bottom());
    if (dx != 0)
        SetScrollX(strip_.ScrollX + dx);
    if (dy != 0)
        SetScrollY(strip_.ScrollY + dy);
}

// ---- The keyboard cursor ----

QPoint TScoreEditor::KeyCursorPoint() const
{
    // The cursor holds plain indices into the layout, so they are checked against the current
    // pages on each call. (-1, -1) stands for no cursor, and callers test x for it.
    const TScorePages *pages = Pages();
    const TKeyCursor &c = keyCursor_;
    if (!c.On || !pages || c.Page < 1 || c.Page > pages->PageCount() || c.Line < 0 || c.Line >= pages->LineCount(c.Page))
        return {-1, -1};
    const TPageLineObject &line = pages->Line(c.Page, c.Line);
    if (c.Staff < 0 || c.Staff >= line.StaffCount())
        return {-1, -1};
    const TPageLineTrackObject &staff = *line.Staff(c.Staff);
    const double ns = pages->NoteSize();
    const int32_t x = TickToPageX(c.Page, c.Line, c.Tick);
    // One staff position is 10 layout units, and higher positions lie further down. With a note
    // size of 0.5, yOffset 100, yFirst 20 and position 4, the point is (100 + 20 + 40) * 0.5 = 80
    // below the top of the line box.
    const int32_t y = pages->LineBox(c.Page, c.Line).Top + int32_t(std::lround((staff.yOffset + staff.yFirst + 10 * c.Position) * ns));
    return {x, y};
}

QRect TScoreEditor::KeyCursorArea() const
{
    const QPoint at = KeyCursorPoint();
    const int32_t half = std::max(2, int32_t(std::lround(8 * (Pages() ? Pages()->NoteSize() : 1.0))));
    // At note size 1, half is 8: the area starts 4 left of and 8 above the point and is 16 wide
    // and high. Without a cursor it is a null rectangle.
    return at.x() < 0 ? QRect() : QRect(at.x() - half / 2, at.y() - half, 2 * half, 2 * half);
}

// Finds the pitch the way a point on the page is resolved, by staff and then by height. The lookup
// changes FHit, which entering and marking use afterwards and the description restores.
bool TScoreEditor::KeyCursorNote(int32_t &tick, int &key)
{
    const QPoint at = KeyCursorPoint();
    if (at.x() < 0 || !LocateStaffAt(keyCursor_.Page, at.x(), at.y()))
        return false;
    if (!NoteAtStaffPoint(at.x(), at.y(), false, tick, key))
        return false;
    // The cursor's own tick replaces the one found from the point, which went through rounded page
    // coordinates.
    tick = keyCursor_.Tick;
    return true;
}

// Moves by grid steps in time and by staff positions in height. The first call only switches the
// cursor on and places it; its steps are dropped.
bool TScoreEditor::MoveKeyCursor(int steps, int positions, bool mark)
{
    const TScorePages *pages = Pages();
    if (!pages || pages->PageCount() == 0 || !Song())
        return false;
    TKeyCursor &c = keyCursor_;
    const auto firstTickOf = [&](int page, int line) {
        const TPageLineObject &l = pages->Line(page, line);
        return l.Bars && l.Bars->Count() > 0 ? l.Bars->Bar(0)->StartTick : 0;
    };
    if (!c.On) {
        // From the last clicked bar, else the first line of the page shown.
        c.On = true;
        if (FHit.Found()) {
            c.Page = FHit.Page;
            c.Line = FHit.Line;
            c.Staff = FHit.Staff;
            const TPageLineObject &l = pages->Line(c.Page, c.Line);
            c.Tick = l.Bars && FHit.BarIndex >= 0 && FHit.BarIndex < l.Bars->Count() ? l.Bars->Bar(FHit.BarIndex)->StartTick
                                                                                   : firstTickOf(c.Page, c.Line);
        } else {
            c.Page = std::clamp(currentPage_, 1, pages->PageCount());
            c.Line = 0;
            c.Staff = 0;
            c.Tick = firstTickOf(c.Page, 0);
        }
        c.Position = 4;
        steps = positions = 0;
    }
    // Without a set grid a step is a quarter of ppQTickerRes, so 384 gives 96; the lower bound of
    // 1 keeps a step from being empty.
    const int32_t grid = std::max<int32_t>(1, FGrid > 0 ? FGrid : Song()->ppQTickerRes / 4);
    c.Tick += steps * grid;
    c.Position = std::clamp(c.Position + positions, -12, 20);
    // Past the line's end the next line, before its start the previous one.
    for (;;) {
        const TPageLineObject &l = pages->Line(c.Page, c.Line);
        if (!l.Bars || l.Bars->Count() == 0)
            break;
        // The end tick is exclusive: a cursor exactly on it belongs to the next line. The tick
        // stays as it is while the loop walks line by line to the one that holds it.
        const int32_t first = l.Bars->Bar(0)->StartTick, end = l.Bars->Bar(l.Bars->Count() - 1)->EndTick();
        if (c.Tick >= end) {
            if (c.Line + 1 < pages->LineCount(c.Page))
                ++c.Line;
            else if (c.Page < pages->PageCount())
                ++c.Page, c.Line = 0;
            else {
                // After the last line the cursor stops one grid step before the end: with end 3840
                // and grid 96, at 3744.
                c.Tick = end - grid;
                break;
            }
        } else if (c.Tick < first) {
            if (c.Line > 0)
                --c.Line;
            else if (c.Page > 1)
                --c.Page, c.Line = pages->LineCount(c.Page) - 1;
            else {
                c.Tick = first;
                break;
            }
        } else {
            break;
        }
        // The line just entered may have fewer staves: index 3 becomes 1 on a line with two.
        c.Staff = std::min(c.Staff, std::max(0, pages->Line(c.Page, c.Line).StaffCount() - 1));
    }
    if (mark) {
        int32_t tick = 0;
        int key = -1;
        // The track is read after the lookup, which has to refresh FHit for the cursor's place
        // first.
        if (KeyCursorNote(tick, key) && FHit.Track > 0)
            MarkNoteAt(FHit.Track, tick, key);
    }
    // The view follows the cursor when it leaves it.
    const QRect area = KeyCursorArea();
    if (!area.isNull()) {
        if (c.Page != currentPage_)
            currentPage_ = c.Page;
        const QRect shown(ViewPointOf(c.Page, area.left(), area.top()), ViewPointOf(c.Page, area.right(), area.bottom()));
        const QRect view = rect();
        if (const int dx = PageKeysShift(shown.left(), shown.right(), view.left(), view.right()))
            SetScrollX(strip_.ScrollX + dx);
        if (const int dy = PageKeysShift(shown.top(), shown.bottom(), view.top(), view.bottom()))
            SetScrollY(strip_.ScrollY + dy);
    }
    update();
    AnnounceKeyCursor();
    return true;
}

QString TScoreEditor::KeyCursorDescription()
{
    const TKeyCursor &c = keyCursor_;
    // With the cursor off the description is empty.
    if (!c.On || !Song())
        return {};
    int32_t bar = 0, beat = 0, rest = 0;
    Song()->TaktArtList.TickToBarBeatTick(c.Tick, bar, beat, rest);
    // Staves are stored from 0 and spoken from 1, while pages already count from 1. The ticks left
    // over within the beat are not spoken.
    std::string text = ErrorText(18572, "Cursor: Takt %1, Schlag %2", std::to_string(bar), std::to_string(beat)) +
                       ", " + ErrorText(18573, "Notenzeile %1", std::to_string(c.Staff + 1));
    // The pitch a note entered there would have; the hit it takes to find it is left as it was.
    const TScoreHit kept = FHit;
    int32_t tick = 0;
    int key = -1;
    if (KeyCursorNote(tick, key) && key >= 0)
        text += ", " + ErrorText(18574, "Note %1",
                                 PitchNameOf(key, NoteBNamedH()));
    FHit = kept;
    text += ", " + ErrorText(18575, "Seite %1", std::to_string(c.Page));
    return QString::fromStdString(text);
}

void TScoreEditor::AnnounceKeyCursor()
{
    DescribeForReaders(*this, KeyCursorDescription());
}

bool TScoreEditor::EnterAtKeyCursor()
{
    int32_t tick = 0;
    int key = -1;
    if (!keyCursor_.On || !KeyCursorNote(tick, key))
        return false;
    const int32_t length = NoteLength();
    // FHit is the place KeyCursorNote has just found, so nothing that changes the hit may come
    // between the two calls.
    if (!InsertNote(FHit, tick, key, length))
        return false;
    UnmarkAll(true);
    // Steps past the new note by whole grid steps, rounded down but at least one: at grid 96 a
    // length of 384 moves 4 steps and one of 48 moves 1. The grid must be derived as in
    // MoveKeyCursor.
    MoveKeyCursor(std::max(1, length / std::max<int32_t>(1, FGrid > 0 ? FGrid : Song()->ppQTickerRes / 4)), 0, false);
    return true;
}
