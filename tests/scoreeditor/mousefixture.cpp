/*
 * Turns a place in the score, given as page, line, staff, bar and step, into a page point and then
 * a view point, and sends mouse events there. SpotOfStaff and FirstNoteHead find places, Show and
 * ShowSpot scroll to them and return view coordinates, and Hover, HeldMove and Drag take those
 * coordinates. A view point holds only until the next scroll or zoom, so it is fetched right
 * before use. OneStepUndone then checks the edit through the song's text.
 */
#include "mousefixture.h"

#include "editing/undoapply.h"
#include "layout/barspacing.h"
#include "layout/pagelines.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "platform/canvas/recordingcanvas.h"
#include "song/document/undostore.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace mousetest {

TSession::TSession(const std::string &name, int resolution, bool dark, bool bind)
{
    editortest::UseMusicFonts();
    // Another resolution converts the song before its score is built.
    Song = resolution > 0 ? editortest::ImportSong(name) : editortest::ScoredSong(name);
    if (resolution > 0) {
        int lost = 0;
        Song->ChangeResolution(resolution, lost);
    }
    Host.SetSong(Song.get());
    Window = std::make_unique<editortest::TEditorWindow>(Host, dark);
    if (!bind)
        return;
    E().SetSong(Song.get(), 0);
    // At this zoom a distance of 100 page units is 50 pixels in the view.
    E().SetZoom(0.5);
}

// Across runs over the part of the bar after its lead. With X 100, Lead 10, LeadExtra 0,
// TotalWidth 90 and Across 0.5 that part spans 110 to 190, so x is 150 times the note size from
// the line's left edge. A diatonic step is 10 units, so Steps 2 lies 20 units lower. The spot must
// name an existing line, staff and bar.
QPoint PagePoint(TScoreEditor &e, const TStaffSpot &spot)
{
    e.LayOutThroughPage(spot.Page);
    const TScorePages::TLineBox box = e.Pages()->LineBox(spot.Page, spot.Line);
    const TPageLineObject &line = e.Pages()->Line(spot.Page, spot.Line);
    const TBarInfoObject &bar = *line.Bars->Bar(spot.Bar);
    const TPageLineTrackObject &staff = *line.Staff(spot.Staff);
    const double ns = e.Pages()->NoteSize();
    const double left = bar.X + bar.Lead + bar.LeadExtra;
    const double x = box.Left + (left + spot.Across * (bar.X + bar.TotalWidth - left)) * ns;
    const double y = box.Top + (staff.yOffset + staff.yFirst + 10 * spot.Steps) * ns;
    return QPoint(int(std::lround(x)), int(std::lround(y)));
}

TStaffSpot SpotOfStaff(TScoreEditor &e, int printTrack, int bar, double steps, int page)
{
    const TPrintTrackObject *wanted = e.Score()->PrintSection->PrintTrackList->Track(printTrack);
    // The comma lays out page p before the page count is read, since the count may grow with the
    // layout. The search stops after six pages: from page 1 it looks at pages 1 to 6.
    for (int p = page; (e.LayOutThroughPage(p), p <= e.Pages()->PageCount()) && p < page + 6; ++p)
        for (int l = 0; l < e.Pages()->LineCount(p); ++l) {
            const TPageLineObject &line = e.Pages()->Line(p, l);
            for (int s = 0; s < line.StaffCount(); ++s)
                if (line.Staff(s)->PrintTrack == wanted && line.Staff(s)->Visible && line.Bars->Count() > bar)
                    return {p, l, s, bar, 0.5, steps};
        }
    // The failure does not stop the test; the spot returned with it is only a filler on the first
    // line and staff.
    ADD_FAILURE() << "no line from page " << page << " shows staff " << printTrack;
    return {page, 0, 0, bar, 0.5, steps};
}

QPoint Show(TScoreEditor &e, int page, QPoint at)
{
    const double zoom = e.Zoom();
    // Pages count from 1 but StripLeft from 0. A point at x 400 under zoom 0.5 adds 200 pixels to
    // the page's left edge.
    e.SetScrollX(e.Strip().StripLeft(page - 1) + int(at.x() * zoom));
    e.SetScrollY(4 + int(at.y() * zoom));
    return e.ViewPointOf(page, at.x(), at.y());
}

QPoint ShowSpot(TScoreEditor &e, const TStaffSpot &spot)
{
    return Show(e, spot.Page, PagePoint(e, spot));
}

QPoint FirstNoteHead(TScoreEditor &e)
{
    // The page is painted onto a recording canvas at the layout's own resolution, so the boxes are
    // in page units and no zoom enters. Boxes under 2 units wide or high and notes without an
    // object are passed over.
    TRecording_Canvas canvas(TScoreEditorBase::LayoutDpi);
    e.Pages()->PaintPages(1, 1, [&](int) -> TWOX_Canvas & { return canvas; }, [](int) {});
    for (const TRecordedOperation &op : canvas.Operations())
        if (op.Item.Kind == pkNote && op.Item.Object && op.Box.Right - op.Box.Left >= 2 &&
            op.Box.Bottom - op.Box.Top >= 2)
            return QPoint((op.Box.Left + op.Box.Right) / 2, (op.Box.Top + op.Box.Bottom) / 2);
    ADD_FAILURE() << "no note on page 1";
    return {};
}

void HeldMove(TScoreEditor &e, QPoint view, Qt::KeyboardModifiers modifiers)
{
    // A move event names no button of its own; the held one goes into the button state after it,
    // which is what makes this a drag and not a hover.
    QMouseEvent move(QEvent::MouseMove, QPointF(view), QPointF(e.mapToGlobal(view)), Qt::NoButton, Qt::LeftButton,
                     modifiers);
    QCoreApplication::sendEvent(&e, &move);
}

void Hover(TScoreEditor &e, QPoint view)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(view), QPointF(e.mapToGlobal(view)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(&e, &move);
}

void Drag(TScoreEditor &e, QPoint from, QPoint to, Qt::KeyboardModifiers modifiers)
{
    // Ctrl pressed on a marked object would take it out: held after the press.
    QTest::mousePress(&e, Qt::LeftButton, {}, from);
    if (modifiers & Qt::ControlModifier)
        QTest::keyPress(&e, Qt::Key_Control);
    // Through the middle, so that the travel passes every threshold.
    HeldMove(e, (from + to) / 2, modifiers);
    HeldMove(e, to, modifiers);
    QTest::mouseRelease(&e, Qt::LeftButton, modifiers, to);
}

::testing::AssertionResult OneStepUndone(TTapeSong &song, const std::string &saved, const std::string &what)
{
    const std::string edited = editortest::SongText(song);
    if (edited == saved)
        return ::testing::AssertionFailure() << what << ": nothing changed";
    // The text in saved must have been taken with an empty undo list, as exactly one step is
    // accepted here.
    if (song.UndoStore.UndoList().Count() != 1)
        return ::testing::AssertionFailure() << what << ": " << song.UndoStore.UndoList().Count() << " steps";
    TUndoBasisObject &step = *song.UndoStore.PopUndo();
    ApplyUndoRecord(step, song, song, true, {});
    if (const std::string undone = editortest::SongText(song); undone != saved) {
        // The first line that differs.
        size_t at = 0;
        while (at < undone.size() && at < saved.size() && undone[at] == saved[at])
            ++at;
        const size_t from = saved.rfind('\n', at) == std::string::npos ? 0 : saved.rfind('\n', at) + 1;
        return ::testing::AssertionFailure() << what << ": undo does not give the saved song, from \""
                                             << saved.substr(from, 80) << "\" it gives \"" << undone.substr(from, 80)
                                             << "\"";
    }
    TUndoBasisObject &again = *song.UndoStore.PopRedo();
    ApplyUndoRecord(again, song, song, false, {});
    if (editortest::SongText(song) != edited)
        return ::testing::AssertionFailure() << what << ": redo does not give the edited song";
    return ::testing::AssertionSuccess();
}

}  // namespace mousetest
