// The page editor's pictures, painted on memory dropped pictures left:
// whatever way the view reaches a place (scrolled there in steps, zoomed, after
// a relayout), it shows what an editor opened right there shows. Marks of
// marked notes on pages out of view come when their pages are shown, where a
// mark made in view would be.
#include "editorfixture.h"

#include "document/markedlist.h"
#include "layout/noteitem.h"
#include "layout/pagelines.h"
#include "layout/printtrack.h"
#include "platform/canvas/recordingcanvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <tuple>
#include <vector>

namespace {

using editortest::FreshGrab;
using editortest::TEditorWindow;
using editortest::TRecordingHost;

TEST(PageRepaint, KeptPicturesShowWhatAFreshViewShows)
{
    editortest::UseMusicFonts();
    auto song = editortest::ImportSong("chamber_septet.mid");
    TRecordingHost host(song.get());
    TEditorWindow window(host, false, QSize(700, 500));
    TScoreEditor &e = window.Editor();
    e.SetSong(song.get(), 0);
    e.LayOutThroughPage(4);
    // A page taller than the view, at a pixel ratio of 2.
    const double zoom = 0.2, ratio = 2;
    e.SetZoom(zoom);
    e.ScrollToPage(0, true);
    (void)e.Grab(ratio);
    // A third of the view down and to the right.
    e.SetScrollX(e.Strip().ScrollX + e.width() / 3);
    e.SetScrollY(e.Strip().ScrollY + e.height() / 3);
    EXPECT_TRUE(e.Grab(ratio) == FreshGrab(*song, e, ratio)) << "after a scroll";
    // The pages laid out again as a whole, a zoom step there and back: every
    // picture painted anew on the memory of the dropped ones.
    e.ScrollToPage(0, true);
    e.Relayout();
    (void)e.Grab(ratio);
    e.SetScrollY(e.Strip().ScrollY + e.height() / 2);
    EXPECT_TRUE(e.Grab(ratio) == FreshGrab(*song, e, ratio)) << "after a relayout";
    e.SetZoom(zoom * 1.25);
    (void)e.Grab(ratio);
    e.SetZoom(zoom);
    EXPECT_TRUE(e.Grab(ratio) == FreshGrab(*song, e, ratio)) << "after a zoom step";
}

// The first notes the page drew, by the track of their staff.
std::vector<TScoreHitRec> NotesDrawnOn(TScoreEditor &e, int page, size_t count)
{
    TRecording_Canvas canvas(TScoreEditorBase::LayoutDpi);
    e.Pages()->PaintPages(page, page, [&](int) -> TWOX_Canvas & { return canvas; }, [](int) {});
    std::vector<TScoreHitRec> notes;
    for (const TRecordedOperation &op : canvas.Operations()) {
        if (op.Item.Kind != pkNote || !op.Item.Object || notes.size() == count)
            continue;
        const auto &item = *static_cast<const TNoteItem *>(op.Item.Object);
        // A piece tied in from an earlier page is marked where its note starts.
        if (item.HasFlag(nfContinuation | nfTiedFromPrevious))
            continue;
        TScoreHitRec hit;
        hit.Tick = hit.PositionKey = item.SourceTick;
        hit.Key = item.Key;
        for (int l = 0; l < e.Pages()->LineCount(page) && hit.Track == 0; ++l) {
            const TPageLineObject &on = e.Pages()->Line(page, l);
            if (op.Item.Staff < on.StaffCount() && on.Staff(op.Item.Staff)->PrintTrack &&
                on.Bars->Count() > 0 && op.Item.Bar >= on.Bars->Bar(0)->Ordinal &&
                op.Item.Bar <= on.Bars->Bar(on.Bars->Count() - 1)->Ordinal)
                hit.Track = on.Staff(op.Item.Staff)->PrintTrack->TrackNr;
        }
        if (hit.Track > 0 && std::none_of(notes.begin(), notes.end(), [&](const TScoreHitRec &n) {
                return n.Tick == hit.Tick && n.Key == hit.Key && n.Track == hit.Track;
            }))
            notes.push_back(hit);
    }
    return notes;
}

void MarkAgain(TScoreEditor &e, const std::vector<TScoreHitRec> &notes)
{
    e.UnmarkAll(false);
    for (const TScoreHitRec &hit : notes) {
        auto item = std::make_unique<TMarkedNotenObj>(hit);
        item->Key = hit.Key;
        item->SourceTick = hit.Tick;
        e.Selection().InsertMarked(std::move(item));
    }
    e.ShowMarkedNotes();
}

std::vector<std::pair<int, QRect>> MarksOn(const TScoreEditor &e, int page)
{
    std::vector<std::pair<int, QRect>> marks;
    for (const TScoreEditor::TMarkShown &m : e.Marks())
        if (m.Page == page)
            marks.push_back({m.Page, m.Area});
    std::sort(marks.begin(), marks.end(), [](const auto &a, const auto &b) {
        return std::make_tuple(a.second.top(), a.second.left(), a.second.bottom(), a.second.right()) <
               std::make_tuple(b.second.top(), b.second.left(), b.second.bottom(), b.second.right());
    });
    return marks;
}

TEST(PageRepaint, MarksOfPagesOutOfViewComeWhenShown)
{
    editortest::UseMusicFonts();
    auto song = editortest::ScoredSong("concerto_for_orchestra_1.mid");
    TRecordingHost host(song.get());
    TEditorWindow window(host, false, QSize(700, 500));
    TScoreEditor &e = window.Editor();
    e.SetSong(song.get(), 0);
    e.LayOutThroughPage(4);
    e.SetZoom(0.3);   // one page in view
    std::vector<TScoreHitRec> notes = NotesDrawnOn(e, 1, 6);
    const std::vector<TScoreHitRec> later = NotesDrawnOn(e, 3, 6);
    ASSERT_EQ(notes.size(), 6u);
    ASSERT_EQ(later.size(), 6u);
    notes.insert(notes.end(), later.begin(), later.end());

    // Page 3 in view first: where its notes' marks are.
    e.ScrollToPage(2, true);
    (void)e.Grab(1);
    MarkAgain(e, notes);
    const auto expected = MarksOn(e, 3);
    EXPECT_EQ(expected.size(), later.size());

    // Marked with page 1 in view: page 3's notes are marked without marks,
    // and get them when page 3 is shown.
    e.ScrollToPage(0, true);
    (void)e.Grab(1);
    MarkAgain(e, notes);
    EXPECT_EQ(e.Selection().Count(), int(notes.size()));
    EXPECT_EQ(MarksOn(e, 1).size(), 6u);
    EXPECT_TRUE(MarksOn(e, 3).empty());
    e.ScrollToPage(2, true);
    (void)e.Grab(1);
    EXPECT_EQ(MarksOn(e, 3), expected);
    EXPECT_EQ(e.Selection().Count(), int(notes.size()));
}

}  // namespace
