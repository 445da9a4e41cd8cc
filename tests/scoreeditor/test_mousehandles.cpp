// Handles dragged with the mouse in the page editor on real songs: a frame
// handle of a marked staff symbol changes its size, a slur handle of a
// marked note pulls that point of its slur; each drag that changes something
// is one undo step that undo takes back byte for byte.
#include "mousefixture.h"

#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "platform/canvas/recordingcanvas.h"
#include "song/document/undostore.h"
#include "song/events/graficcollection.h"
#include "song/events/graficcounter.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/events/attributes.h"
#include "song/events/collections.h"
#include "song/events/midimsg.h"
#include "song/events/slurs.h"

#include "document/markedlist.h"
#include "layout/noteitem.h"
#include "scoreeditor/page/scoreoverlays.h"
#include "support/golden.h"

#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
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
        if (editortest::WritingPictures())
            for (const double ratio : {1.0, 2.0})
                editortest::WritePicture(e.Grab(ratio), std::string("handle_resize_") + (dark ? "dark" : "light") +
                                                            (ratio > 1 ? "_2x" : "_1x"));
        QTest::mouseRelease(&e, Qt::LeftButton, {}, handle + QPoint(0, 40));
    }
    EXPECT_TRUE(MatchesGoldenText(shown, std::string(SONAVIA_TEST_DATA) + "/handleresize.txt"));
}

// A slur handle of the one marked note pulls that point of its slur: one
// undo step, undone byte for byte; a pull abandoned with Escape changes nothing.
TEST(MouseHandles, ASlurHandlePullsItsPoint)
{
    TSession s("popsong.kar");
    TScoreEditor &e = s.E();
    e.SetZoom(1.0);
    // A slur from the melody's first note to its third.
    TPart &part = *s.Song->Track(4)->Parts->Part(0);
    std::vector<std::pair<int32_t, TMidiMsg *>> ons;
    for (int c = 0; c < part.Notes->Count() && ons.size() < 3; ++c)
        for (int m = 0; m < part.Notes->Counter(c)->Msgs.Count(); ++m)
            if (part.Notes->Counter(c)->Msgs.Msg(m)->EffectiveStatus() == 0x90)
                ons.emplace_back(part.Notes->Counter(c)->Tick + part.PartStart, part.Notes->Counter(c)->Msgs.Msg(m));
    ASSERT_EQ(ons.size(), 3u);
    auto slur = std::make_unique<TBogenAttribut>(akBogen, 0);
    slur->TickDelta = ons[2].first - ons[0].first;
    slur->EndAbsKey = ons[2].second->Data1;
    ons[0].second->EnsureAttributes().Append(std::move(slur));
    const int32_t start = ons[0].first;
    const int key = ons[0].second->Data1;
    // The slur as the song holds it now.
    const auto bow = [&]() -> const TBogenAttribut & {
        const TMidiMsg *on = nullptr, *off = nullptr;
        int32_t onTick = 0, offTick = 0;
        part.Notes->FindNoteStartingAt(start - part.PartStart, key, on, off, onTick, offTick);
        static const TBogenAttribut none;
        const auto *found = on && on->Attributes
                                ? dynamic_cast<const TBogenAttribut *>(on->Attributes->GetAttribut(0, true, akBogen))
                                : nullptr;
        return found ? *found : none;
    };
    e.Relayout();
    s.Song->UndoStore.Clear();
    // The slur's end note marked by a click on its head; painted, it reports its handles.
    const auto markEnd = [&] {
        e.UnmarkAll(true);
        for (int page = 1; page <= e.Pages()->PageCount(); ++page) {
            TRecording_Canvas canvas(TScoreEditorBase::LayoutDpi);
            e.Pages()->ForgetDrawings();
            e.Pages()->PaintPages(page, page, [&](int) -> TWOX_Canvas & { return canvas; }, [](int) {});
            for (const TRecordedOperation &op : canvas.Operations())
                if (op.Item.Kind == pkNote && op.Item.Tick == ons[2].first && op.Item.Key == ons[2].second->Data1 &&
                    op.Box.Right > op.Box.Left) {
                    const QPoint centre((op.Box.Left + op.Box.Right) / 2, (op.Box.Top + op.Box.Bottom) / 2);
                    mousetest::Show(e, page, centre);
                    QTest::mouseClick(&e, Qt::LeftButton, {}, e.ViewPointOf(page, centre.x(), centre.y()));
                    e.Grab(1.0);
                    return page;
                }
        }
        return 0;
    };
    struct TPull {
        int Handle;
        QPoint Travel;   // view pixels
        int32_t TBogenAttribut::*Field;
    };
    const TPull pulls[] = {{9, QPoint(0, -30), &TBogenAttribut::BowP1Y},
                           {10, QPoint(0, -40), &TBogenAttribut::AnkerP1Y},
                           {11, QPoint(-25, 0), &TBogenAttribut::AnkerP2X},
                           {12, QPoint(30, 0), &TBogenAttribut::BowP2X}};
    for (const TPull &pull : pulls) {
        SCOPED_TRACE(pull.Handle);
        const int page = markEnd();
        ASSERT_GT(page, 0);
        ASSERT_EQ(e.Selection().Count(), 1);
        QPoint at;
        ASSERT_TRUE(e.SlurHandlePoint(pull.Handle, at));
        const QPoint view = e.ViewPointOf(page, at.x(), at.y());
        const std::string saved = s.Text();
        const int32_t before = bow().*pull.Field;
        // Abandoned: nothing.
        QTest::mousePress(&e, Qt::LeftButton, {}, view);
        mousetest::HeldMove(e, view + pull.Travel);
        // The curve's ghost follows the pulled point.
        const std::string ghost = OverlayText(e.Overlays());
        EXPECT_GT(std::count(ghost.begin(), ghost.end(), '\n'), 20) << ghost;
        QTest::keyClick(&e, Qt::Key_Escape);
        QTest::mouseRelease(&e, Qt::LeftButton, {}, view + pull.Travel);
        EXPECT_EQ(s.Text(), saved);
        EXPECT_EQ(s.Song->UndoStore.UndoList().Count(), 0);
        ASSERT_EQ(markEnd(), page);
        mousetest::Drag(e, view, view + pull.Travel);
        // Moved the pointer's way (a point's y grows downwards).
        const int32_t moved = bow().*pull.Field - before, travel = pull.Travel.x() + pull.Travel.y();
        EXPECT_TRUE(moved != 0 && (moved > 0) == (travel > 0)) << moved;
        EXPECT_TRUE(mousetest::OneStepUndone(*s.Song, saved, "slur pulled"));
        s.Song->UndoStore.Clear();
        e.Relayout();
    }
}
