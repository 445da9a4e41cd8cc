// The page editor's edits as the song hears them, on a real song by QTest:
// Escape during a drag (marked notes, a margin, a symbol being placed)
// leaves the song byte for byte and its undo store as they were, and no
// change is reported; the same drag completed is one edit. A line editor on
// the same song shows a note the page editor entered, and takes it back
// and again with undo and redo.
#include "mousefixture.h"

#include "editing/undowindow.h"
#include "layout/pagelines.h"
#include "layout/printsection.h"
#include "layout/scoredata.h"
#include "platform/canvas/recordingcanvas.h"
#include "scoreeditor/line/lineeditor.h"
#include "song/document/undostore.h"

#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace {

using mousetest::TSession;

// Undo and redo of the song's store, as the song window runs them.
class TAbandonUndoWindow : public TUndoWindow {
public:
    explicit TAbandonUndoWindow(TTapeSong &song) : song_(song) {}
    TTapeSong *WindowSong() override { return &song_; }
    bool Playing() override { return false; }
    void ShowCaptions(const TUndoCaptions &) override {}
    void SelectionsHidden() override {}
    void ReturnToPosition(int32_t) override {}
    void ShowError(const std::string &text) override { ADD_FAILURE() << text; }

private:
    TTapeSong &song_;
};

// The distinct objects of a kind the line editor paints.
size_t LinePainted(TLineEditor &line, uint8_t kind)
{
    TRecording_Canvas recording;
    line.PaintView(recording, 1);
    std::set<const void *> objects;
    for (const TRecordedOperation &op : recording.Operations())
        if (op.Item.Kind == kind && op.Item.Object)
            objects.insert(op.Item.Object);
    return objects.size();
}

struct TAbandonedDrag {
    const char *Name;
    // Starts the gesture and moves it; Escape and the release follow.
    std::function<void(TSession &, bool complete)> Do;
};

void HeldDrag(TScoreEditor &e, QPoint from, QPoint to, bool complete)
{
    QTest::mousePress(&e, Qt::LeftButton, {}, from);
    mousetest::HeldMove(e, (from + to) / 2);
    mousetest::HeldMove(e, to);
    if (!complete)
        QTest::keyClick(&e, Qt::Key_Escape);
    QTest::mouseRelease(&e, Qt::LeftButton, {}, to);
}

} // namespace

TEST(EditAbandon, EscapeDuringADragLeavesTheSongAndItsStoreAsTheyWere)
{
    const TAbandonedDrag drags[] = {
        {"marked note dragged up",
         [](TSession &s, bool complete) {
             TScoreEditor &e = s.E();
             const QPoint at = mousetest::Show(e, 1, mousetest::FirstNoteHead(e));
             QTest::mouseClick(&e, Qt::LeftButton, {}, at);
             ASSERT_EQ(e.Selection().Count(), 1);
             const int32_t step = int32_t(std::lround(30 * e.Pages()->NoteSize() * e.Zoom()));
             HeldDrag(e, at, at - QPoint(0, step), complete);
         }},
        {"top margin dragged down",
         [](TSession &s, bool complete) {
             TScoreEditor &e = s.E();
             e.SetMarginMode(smm_GlobalMargin, true);
             const int32_t top = s.Song->GetScoreData(0)->TM;
             const QPoint from = mousetest::Show(e, 1, QPoint(2000, top));
             HeldDrag(e, from, e.ViewPointOf(1, 2000, top + 150), complete);
             e.SetMarginMode(smm_GlobalMargin, false);
         }},
        {"hairpin being placed",
         [](TSession &s, bool complete) {
             TScoreEditor &e = s.E();
             e.SetDynamicTool(10);
             const mousetest::TStaffSpot spot = mousetest::SpotOfStaff(e, 0, 1, 2);
             const QPoint left = mousetest::PagePoint(e, {spot.Page, spot.Line, spot.Staff, spot.Bar, 0.1, spot.Steps});
             const QPoint right = mousetest::PagePoint(e, {spot.Page, spot.Line, spot.Staff, spot.Bar, 0.9, spot.Steps});
             ASSERT_TRUE(e.LocateStaffAt(spot.Page, left.x(), left.y()));
             ASSERT_TRUE(e.BeginTrackSymbolAt(left.x(), left.y(), 0));
             e.StretchPendingSymbol(right.x(), right.y(), 0);
             if (complete)
                 ASSERT_TRUE(e.CommitPendingSymbol());
             else
                 QTest::keyClick(&e, Qt::Key_Escape);
             e.SetWorkMode(swm_SelectMode);
         }},
    };
    for (const TAbandonedDrag &drag : drags) {
        SCOPED_TRACE(drag.Name);
        TSession s("popsong.kar");
        s.E().SetZoom(0.3);
        const std::string saved = s.Text();
        int heard = 0;
        const TSongChangeSubscription counting = s.Song->Changes.Subscribe([&](const TSongChange &) { ++heard; });
        drag.Do(s, false);
        EXPECT_TRUE(s.Text() == saved) << "the song changed";
        EXPECT_EQ(s.Song->UndoStore.UndoList().Count(), 0);
        EXPECT_EQ(heard, 0);
        EXPECT_FALSE(s.Song->Modified);
        // The same gesture carried through is one edit, reported once.
        drag.Do(s, true);
        EXPECT_EQ(heard, 1);
        EXPECT_TRUE(mousetest::OneStepUndone(*s.Song, saved, drag.Name));
    }
}

TEST(EditAbandon, ALineEditorShowsWhatThePageEditorEnteredThroughUndoAndRedo)
{
    TSession s("popsong.kar");
    TScoreEditor &page = s.E();
    QWidget holder;
    holder.resize(900, 300);
    auto *line = new TLineEditor(&holder, s.Host);
    line->setGeometry(0, 0, 900, 300);
    holder.show();
    line->SetSong(s.Song.get(), 0, 0);
    const size_t before = LinePainted(*line, pkNote);
    ASSERT_GT(before, 0u);

    // A note entered on the first staff's second bar, where the line shows it.
    const mousetest::TStaffSpot spot = mousetest::SpotOfStaff(page, 0, 1, -6, 1);
    const QPoint at = mousetest::PagePoint(page, spot);
    ASSERT_TRUE(page.LocateStaffAt(spot.Page, at.x(), at.y()));
    const int32_t tick = page.Pages()->Line(spot.Page, spot.Line).Bars->Bar(spot.Bar)->StartTick;
    ASSERT_TRUE(page.InsertNote(page.Hit(), tick, 96, s.Song->ppQTickerRes));
    EXPECT_EQ(LinePainted(*line, pkNote), before + 1) << "after the commit";

    TAbandonUndoWindow window(*s.Song);
    ASSERT_TRUE(UndoRedo(window, true));
    EXPECT_EQ(LinePainted(*line, pkNote), before) << "after undo";
    ASSERT_TRUE(UndoRedo(window, false));
    EXPECT_EQ(LinePainted(*line, pkNote), before + 1) << "after redo";
}
