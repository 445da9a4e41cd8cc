// A marked note's slur, as the engine paints it (at the note it ends on),
// gives the marked note its four points and ticks: the handles the slur is
// dragged by.
#include "editorfixture.h"

#include "layout/noteitem.h"
#include "layout/pagelines.h"
#include "platform/canvas/recordingcanvas.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/events/attributes.h"
#include "song/events/collections.h"
#include "song/events/slurs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

using editortest::TEditorWindow;
using editortest::TRecordingHost;

namespace {

// The note item of the first line of page 1 that shows the note-on.
TNoteItem *ItemOf(TScorePages &pages, const TMidiMsg &note)
{
    for (int l = 0; l < pages.LineCount(1); ++l) {
        const TPageLineObject &line = pages.Line(1, l);
        for (int s = 0; s < line.StaffCount(); ++s)
            for (int v = 1; v <= TPageLineTrackObject::Voices; ++v)
                for (const auto &bar : line.Staff(s)->BarNotes(v))
                    for (int i = 0; bar && i < bar->Count(); ++i)
                        if (bar->NoteItem(i)->Source == &note)
                            return bar->NoteItem(i);
    }
    return nullptr;
}

}  // namespace

TEST(SlurHandles, AMarkedNotesSlurGivesItsPointsAndTicks)
{
    editortest::UseMusicFonts();
    auto song = editortest::ImportSong("popsong.kar");
    // A slur from the melody's first note to its third, saved in first.
    TPart &part = *song->Track(4)->Parts->Part(0);
    std::vector<std::pair<int32_t, TMidiMsg *>> ons;
    for (int c = 0; c < part.Notes->Count() && ons.size() < 3; ++c)
        for (int m = 0; m < part.Notes->Counter(c)->Msgs.Count(); ++m)
            if (part.Notes->Counter(c)->Msgs.Msg(m)->EffectiveStatus() == 0x90)
                ons.emplace_back(part.Notes->Counter(c)->Tick + part.PartStart, part.Notes->Counter(c)->Msgs.Msg(m));
    ASSERT_EQ(ons.size(), 3u);
    auto bow = std::make_unique<TBogenAttribut>(akBogen, 0);
    bow->TickDelta = ons[2].first - ons[0].first;
    bow->EndAbsKey = ons[2].second->Data1;
    ons[0].second->EnsureAttributes().Append(std::move(bow));

    TRecordingHost host(song.get());
    TEditorWindow window(host);
    TScoreEditor &e = window.Editor();
    e.SetSong(song.get(), 0);
    e.LayOutThroughPage(1);
    TNoteItem *item = ItemOf(*e.Pages(), *ons[2].second);
    ASSERT_NE(item, nullptr);
    // Not marked: nothing is kept.
    TRecording_Canvas canvas(TScoreEditorBase::LayoutDpi);
    e.Pages()->PaintPages(1, 1, [&](int) -> TWOX_Canvas & { return canvas; }, [](int) {});
    TScoreHitRec hit;
    hit.NoteItem = item;
    hit.PositionKey = hit.Tick = item->Tick;
    hit.Key = item->Key;
    hit.Track = 4;
    TMarkedNotenObj *marked = e.Selection().ToggleNote(hit, false);
    ASSERT_NE(marked, nullptr);
    EXPECT_EQ(marked->Points[0], TControlPoint{});

    e.Pages()->ForgetDrawings();
    canvas.Clear();
    e.Pages()->PaintPages(1, 1, [&](int) -> TWOX_Canvas & { return canvas; }, [](int) {});
    // The points lie in the slur's ink, in score units of the page.
    TRect ink{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (const TRecordedOperation &op : canvas.Operations())
        if (op.Item.Kind == pkSlur && op.Item.Object == item && op.Box.Right > op.Box.Left) {
            ink.Left = std::min(ink.Left, op.Box.Left);
            ink.Top = std::min(ink.Top, op.Box.Top);
            ink.Right = std::max(ink.Right, op.Box.Right);
            ink.Bottom = std::max(ink.Bottom, op.Box.Bottom);
        }
    ASSERT_GT(ink.Right, ink.Left);
    const double zoom = e.Pages()->Zoom();
    for (size_t k : {size_t(0), size_t(3)}) {
        EXPECT_GE(marked->Points[k].X, int32_t(ink.Left / zoom) - 2) << k;
        EXPECT_LE(marked->Points[k].X, int32_t(ink.Right / zoom) + 2) << k;
        EXPECT_GE(marked->Points[k].Y, int32_t(ink.Top / zoom) - 20) << k;
        EXPECT_LE(marked->Points[k].Y, int32_t(ink.Bottom / zoom) + 20) << k;
    }
    EXPECT_EQ(marked->SlurValues[0], ons[0].first);
    EXPECT_EQ(marked->SlurValues[1], ons[2].first);
    EXPECT_EQ(marked->Points[4], TControlPoint{});   // no second part
}
