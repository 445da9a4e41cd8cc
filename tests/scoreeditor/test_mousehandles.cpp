// Handles dragged with the mouse in the page editor on real songs: a frame
// handle of a marked staff symbol changes its size; each drag that changes
// something is one undo step that undo takes back byte for byte.
#include "mousefixture.h"

#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "platform/canvas/recordingcanvas.h"
#include "song/document/undostore.h"
#include "song/events/graficcollection.h"
#include "song/events/graficcounter.h"

#include "scoreeditor/scoreoverlays.h"
#include "support/golden.h"

#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using mousetest::TSession;

const TGraficCharCounter *GlyphOnStaff(TScoreEditor &e, int printTrack, uint8_t glyph)
{
    const TGraficCollection &list = *e.Score()->PrintSection->PrintTrackList->Track(printTrack)->TrackGraficList;
    for (int i = 0; i < list.Count(); ++i)
        if (list.Entry(i)->Char == glyph)
            return list.Entry(i);
    return nullptr;
}

// The box of what the page painted of the object (page units); empty for none.
QRect InkOfObject(TScoreEditor &e, int page, const void *object)
{
    TRecording_Canvas canvas(TScoreEditorBase::LayoutDpi);
    e.Pages()->ForgetDrawings();
    e.Pages()->PaintPages(page, page, [&](int) -> TWOX_Canvas & { return canvas; }, [](int) {});
    QRect box;
    for (const TRecordedOperation &op : canvas.Operations())
        if (op.Item.Object == object && op.Box.Right > op.Box.Left)
            box |= QRect(QPoint(op.Box.Left, op.Box.Top), QPoint(op.Box.Right - 1, op.Box.Bottom - 1));
    return box;
}

}  // namespace

TEST(MouseHandles, AFrameHandleOfAMarkedSymbolDragsItsSize)
{
    TSession s("bach_846.mid");
    TScoreEditor &e = s.E();
    e.SetZoom(1.0);
    // An arrow down (glyph 180) drawn out above the first staff's second bar.
    e.SetSpanSymbolTool(1);
    const QPoint place = mousetest::ShowSpot(e, {1, 0, 0, 1, 0.3, -4});
    mousetest::Drag(e, place, place + QPoint(0, 30));
    ASSERT_NE(GlyphOnStaff(e, 0, 180), nullptr);
    s.Song->UndoStore.Clear();
    e.SetWorkMode(swm_SelectMode);
    const auto markIt = [&] {
        const QRect ink = InkOfObject(e, 1, GlyphOnStaff(e, 0, 180));
        if (ink.isEmpty())
            return false;
        mousetest::Show(e, 1, ink.center());
        QTest::mouseClick(&e, Qt::LeftButton, {}, e.ViewPointOf(1, ink.center().x(), ink.center().y()));
        return e.Marks().size() == 1;
    };
    // The bottom handle dragged down: under the threshold nothing, else one step.
    struct TResize {
        int Travel;   // view pixels down
        bool Records;
    };
    for (const TResize &resize : {TResize{3, false}, TResize{40, true}}) {
        SCOPED_TRACE(resize.Travel);
        ASSERT_TRUE(markIt());
        const int32_t length = GlyphOnStaff(e, 0, 180)->LengthT;
        const QRect area = e.Marks()[0].Area;
        const QPoint handle = e.ViewPointOf(e.Marks()[0].Page, area.left() + area.width() / 2, area.bottom() + 3);
        const std::string saved = s.Text();
        s.Song->UndoStore.Clear();
        mousetest::Drag(e, handle, handle + QPoint(0, resize.Travel));
        if (!resize.Records) {
            EXPECT_EQ(s.Text(), saved);
            EXPECT_EQ(s.Song->UndoStore.UndoList().Count(), 0);
            continue;
        }
        ASSERT_NE(GlyphOnStaff(e, 0, 180), nullptr);
        const double units = resize.Travel / e.Zoom() / e.Pages()->NoteSize();
        EXPECT_NEAR(GlyphOnStaff(e, 0, 180)->LengthT, length + units, 2.0);
        EXPECT_TRUE(mousetest::OneStepUndone(*s.Song, saved, "resized"));
    }
}

// While a frame handle is dragged the mark's frame follows the handle as a
// ghost, light and dark: the overlay items as a golden, the view as pictures.
TEST(MouseHandles, TheResizeGhostFollowsTheHandle)
{
    std::string shown;
    for (const bool dark : {false, true}) {
        TSession s("bach_846.mid", 0, dark);
        TScoreEditor &e = s.E();
        e.SetZoom(1.0);
        e.SetSpanSymbolTool(1);
        const QPoint place = mousetest::ShowSpot(e, {1, 0, 0, 1, 0.3, -4});
        mousetest::Drag(e, place, place + QPoint(0, 30));
        e.SetWorkMode(swm_SelectMode);
        const QRect ink = InkOfObject(e, 1, GlyphOnStaff(e, 0, 180));
        ASSERT_FALSE(ink.isEmpty());
        mousetest::Show(e, 1, ink.center());
        QTest::mouseClick(&e, Qt::LeftButton, {}, e.ViewPointOf(1, ink.center().x(), ink.center().y()));
        ASSERT_EQ(e.Marks().size(), 1u);
        const QRect area = e.Marks()[0].Area;
        const QPoint handle = e.ViewPointOf(1, area.left() + area.width() / 2, area.bottom() + 3);
        QTest::mousePress(&e, Qt::LeftButton, {}, handle);
        mousetest::HeldMove(e, handle + QPoint(0, 20));
        mousetest::HeldMove(e, handle + QPoint(0, 40));
        const std::string text = OverlayText(e.Overlays());
        EXPECT_NE(text.find("drag-ghost"), std::string::npos) << text;
        if (dark)
            EXPECT_EQ(text, shown);
        shown = text;
        for (const double ratio : {1.0, 2.0})
            editortest::WritePicture(e.Grab(ratio), std::string("handle_resize_") + (dark ? "dark" : "light") +
                                                        (ratio > 1 ? "_2x" : "_1x"));
        QTest::mouseRelease(&e, Qt::LeftButton, {}, handle + QPoint(0, 40));
    }
    EXPECT_TRUE(MatchesGoldenText(shown, std::string(SONAVIA_TEST_DATA) + "/handleresize.txt"));
}
