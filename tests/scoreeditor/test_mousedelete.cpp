// Delete in the page editor on a real song: a marked note, chord text,
// lyric, symbol, staff text or page object goes as one undo step that undo
// takes back byte for byte; after a note the track's next note is marked.
#include "mousefixture.h"

#include "document/markedlist.h"
#include "editing/undoapply.h"
#include "layout/freedraw.h"
#include "layout/noteitem.h"
#include "layout/pages.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "platform/canvas/recordingcanvas.h"
#include "song/document/undostore.h"
#include "song/events/inlinecodes.h"

#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

using mousetest::TSession;

// The ink boxes (page units) of the page's objects of a painted kind, one per object.
std::vector<std::pair<const void *, QRect>> DeleteInkOf(TScoreEditor &e, int page, uint8_t kind)
{
    TRecording_Canvas canvas(TScoreEditorBase::LayoutDpi);
    e.Pages()->ForgetDrawings();
    e.Pages()->PaintPages(page, page, [&](int) -> TWOX_Canvas & { return canvas; }, [](int) {});
    std::vector<std::pair<const void *, QRect>> found;
    for (const TRecordedOperation &op : canvas.Operations()) {
        if (op.Item.Kind != kind || !op.Item.Object || op.Box.Right - op.Box.Left < 2 || op.Box.Bottom - op.Box.Top < 2)
            continue;
        const QRect box(QPoint(op.Box.Left, op.Box.Top), QPoint(op.Box.Right - 1, op.Box.Bottom - 1));
        auto at = std::find_if(found.begin(), found.end(), [&](const auto &f) { return f.first == op.Item.Object; });
        if (at == found.end())
            found.push_back({op.Item.Object, box});
        else if (box.width() * box.height() < at->second.width() * at->second.height())
            at->second = box;
    }
    return found;
}

}  // namespace

TEST(MouseDelete, MarkedObjectsDeletedAsOneStep)
{
    struct TCase {
        const char *Name;
        std::function<void(TSession &)> Place;   // puts the object on page 1 (nothing: the song has it)
        uint8_t Painted, Marked;
    };
    const auto click = [](TSession &s, const mousetest::TStaffSpot &at) {
        QTest::mouseClick(&s.E(), Qt::LeftButton, {}, mousetest::ShowSpot(s.E(), at));
    };
    const TCase cases[] = {
        {"note", [](TSession &) {}, pkNote, mkNote},
        {"chord text", [&](TSession &s) {
             s.E().SetTextTool(8, 0);
             s.E().SetTextSyllable("Am7");
             click(s, {1, 0, 0, 2, 0.05, 2});
         }, pkChordSymbol, mkChordText},
        {"lyric", [&](TSession &s) {
             s.E().Score()->PrintSection->PrintTrackList->Track(0)->Strophen = true;
             s.E().Relayout();
             s.E().SetTextTool(2, 0);
             s.E().SetTextSyllable("la");
             click(s, {1, 0, 0, 2, 0.05, 2});
         }, pkLyricSyllable, mkLyric},
        {"symbol", [&](TSession &s) {
             s.E().SetDynamicTool(3);
             click(s, {1, 0, 0, 2, 0.3, 10});
         }, pkSymbol, 0},
        {"staff text", [&](TSession &s) {
             s.E().SetTrackTextTool("Solo", BuildFontCode("Solo", 0, true, false, false, false, 12, "Arial"));
             click(s, {1, 0, 0, 1, 0.2, -4});
         }, pkStaffText, mkTrackText},
        {"page object", [](TSession &s) {
             TScoreData &score = *s.Song->GetScoreData(0);
             score.AddPage(1, 4, 0, 0);
             score.PageList->Page(0)->FreeDrawings->Add(
                 std::make_unique<TFreeDrawPaintBoxObject>(600, 250, 800, 300, "Box"));
             s.E().SetSong(s.Song.get(), 0);
         }, pkPageObject, mkFreeObject},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TSession s("popsong.kar");
        TScoreEditor &e = s.E();
        e.SetZoom(0.3);
        c.Place(s);
        e.SetWorkMode(swm_SelectMode);
        e.Relayout();
        const auto before = DeleteInkOf(e, 1, c.Painted);
        ASSERT_FALSE(before.empty());
        // The second note drawn (the first a chord text or symbol may share a tick with).
        const QRect ink = before[before.size() > 1 && c.Painted == pkNote ? 1 : 0].second;
        const QPoint at = mousetest::Show(e, 1, ink.center());
        QTest::mouseClick(&e, Qt::LeftButton, {}, at);
        ASSERT_EQ(e.Selection().Count(), 1);
        if (c.Marked)
            EXPECT_EQ(e.Selection().Marked(0)->Kind, c.Marked);
        const auto *note = c.Marked == mkNote ? static_cast<const TMarkedNotenObj *>(e.Selection().Marked(0)) : nullptr;
        const int32_t track = note ? note->Hit.Track : 0, from = note ? note->SourceTick : 0;
        const std::string saved = s.Text();
        s.Song->UndoStore.Clear();
        e.DeleteSelection();
        EXPECT_EQ(DeleteInkOf(e, 1, c.Painted).size(), before.size() - 1);
        if (note) {
            // The track's next note from the deleted one on, marked and drawn marked.
            int32_t next = 0;
            int key = -1;
            ASSERT_TRUE(e.NoteNear(track, from, next, key));
            ASSERT_EQ(e.Selection().Count(), 1);
            ASSERT_EQ(e.Selection().Marked(0)->Kind, mkNote);
            const auto &marked = static_cast<const TMarkedNotenObj &>(*e.Selection().Marked(0));
            EXPECT_EQ(marked.SourceTick, next);
            EXPECT_EQ(marked.Key, key);
            EXPECT_EQ(e.Marks().size(), 1u);
        } else {
            EXPECT_EQ(e.Selection().Count(), 0);
            EXPECT_TRUE(e.Marks().empty());
        }
        EXPECT_TRUE(mousetest::OneStepUndone(*s.Song, saved, c.Name));
    }
}
