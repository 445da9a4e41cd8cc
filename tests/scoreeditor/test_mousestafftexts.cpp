// A staff's own texts and macros in the page editor on a real song: a click
// marks one, a drag moves it to another beat or (Ctrl) copies it, a delete
// takes it away; each one undo step that undo takes back byte for byte.
#include "mousefixture.h"

#include "document/markedlist.h"
#include "editing/undoapply.h"
#include "layout/barspacing.h"
#include "layout/pagelines.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "notation/macro.h"
#include "platform/canvas/recordingcanvas.h"
#include "song/document/undostore.h"
#include "song/events/counters.h"
#include "song/events/inlinecodes.h"
#include "song/events/textcolls.h"

#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

using mousetest::TSession;

const TStrCounterColl &StaffTexts(TScoreEditor &e, int printTrack)
{
    return *e.Score()->PrintSection->PrintTrackList->Track(printTrack)->FreeTrackTextList;
}

// Where the page painted the object, as a staff text (page units); empty for none.
QRect StaffTextInk(TScoreEditor &e, int page, const void *object)
{
    TRecording_Canvas canvas(TScoreEditorBase::LayoutDpi);
    e.Pages()->ForgetDrawings();
    e.Pages()->PaintPages(page, page, [&](int) -> TWOX_Canvas & { return canvas; }, [](int) {});
    QRect box;
    for (const TRecordedOperation &op : canvas.Operations())
        if (op.Item.Kind == pkStaffText && op.Item.Object == object && op.Box.Right > op.Box.Left)
            box |= QRect(QPoint(op.Box.Left, op.Box.Top), QPoint(op.Box.Right - 1, op.Box.Bottom - 1));
    return box;
}

}  // namespace

TEST(MouseStaffTexts, MarkedDraggedCopiedAndDeleted)
{
    // A macro drawing a box of 60 by 30.
    TMacroObject box("Box");
    auto rect = std::make_unique<TGraficItem>();
    rect->Kind = gikRect;
    rect->Points[1] = {60, 30};
    rect->XCount = rect->YCount = 2;
    box.Append(std::move(rect));
    const std::string solo = BuildFontCode("Solo", 0, true, false, false, false, 12, "Arial");
    struct TKind {
        const char *Name;
        std::function<void(TScoreEditor &)> Tool;
        uint8_t Marked;
    };
    const TKind kinds[] = {
        {"staff text", [&](TScoreEditor &e) { e.SetTrackTextTool("Solo", solo); }, mkTrackText},
        {"macro", [&](TScoreEditor &e) { e.SetMacroTool(&box); }, mkMacroText},
    };
    enum TGesture { Drag, CtrlDrag, Delete };
    for (const TKind &kind : kinds) {
        TSession s("bach_846.mid");
        TScoreEditor &e = s.E();
        e.SetZoom(1.0);
        kind.Tool(e);
        QTest::mouseClick(&e, Qt::LeftButton, {}, mousetest::ShowSpot(e, {1, 0, 0, 1, 0.2, -4}));
        ASSERT_EQ(StaffTexts(e, 0).Count(), 1);
        const int32_t tick = StaffTexts(e, 0).Entry(0)->Tick;
        e.SetWorkMode(swm_SelectMode);
        for (const TGesture gesture : {Drag, CtrlDrag, Delete}) {
            SCOPED_TRACE(std::string(kind.Name) + " gesture " + std::to_string(int(gesture)));
            s.Song->UndoStore.Clear();
            e.Relayout();
            const QRect ink = StaffTextInk(e, 1, StaffTexts(e, 0).Entry(0));
            ASSERT_FALSE(ink.isEmpty());
            mousetest::Show(e, 1, ink.center());
            const QPoint at = e.ViewPointOf(1, ink.center().x(), ink.center().y());
            QTest::mouseClick(&e, Qt::LeftButton, {}, at);
            ASSERT_EQ(e.Selection().Count(), 1);
            EXPECT_EQ(e.Selection().Marked(0)->Kind, kind.Marked);
            const std::string saved = s.Text();
            if (gesture == Delete) {
                int32_t first = 0, last = -1;
                ASSERT_TRUE(e.DeleteMarkedObjects(first, last));
                EXPECT_EQ(StaffTexts(e, 0).Count(), 0);
            } else {
                // Half a bar to the right on the same staff.
                const int travel =
                    int(e.Pages()->Line(1, 0).Bars->Bar(1)->TotalWidth * e.Pages()->NoteSize() * e.Zoom() / 2);
                mousetest::Drag(e, at, at + QPoint(travel, 0), gesture == CtrlDrag ? Qt::ControlModifier : Qt::NoModifier);
                const TStrCounterColl &texts = StaffTexts(e, 0);
                ASSERT_EQ(texts.Count(), gesture == CtrlDrag ? 2 : 1);
                EXPECT_GT(texts.Entry(texts.Count() - 1)->Tick, tick);
                if (gesture == CtrlDrag)
                    EXPECT_EQ(texts.Entry(0)->Tick, tick);
            }
            EXPECT_TRUE(mousetest::OneStepUndone(*s.Song, saved, kind.Name));
            // Back to the one text for the next gesture.
            ApplyUndoRecord(*s.Song->UndoStore.PopUndo(), *s.Song, *s.Song, true, {});
            e.UnmarkAll(true);
            ASSERT_EQ(s.Text(), saved);
        }
    }
}
