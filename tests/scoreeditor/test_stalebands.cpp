// Bands of a kept page picture that a relayout changed: painted where the
// view shows them, the rest when it comes into view, so that every place of
// the page shows what an editor opened there shows.
#include "editorfixture.h"

#include "document/song.h"
#include "scoreeditor/page/pagepictures.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/events/collections.h"
#include "song/events/midimsg.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

namespace {

using editortest::FreshGrab;
using editortest::TEditorWindow;
using editortest::TRecordingHost;

std::vector<std::pair<int32_t, int32_t>> Spans(const std::vector<TPictureBand> &bands)
{
    std::vector<std::pair<int32_t, int32_t>> spans;
    for (const TPictureBand &band : bands)
        spans.emplace_back(band.Top, band.Bottom);
    return spans;
}

TEST(StaleBands, ABandIsCutAtTheRowsShown)
{
    struct Case {
        const char *name;
        TPictureBand band;
        int32_t top, bottom;
        std::optional<TPictureBand> inside;
        std::vector<TPictureBand> outside;
    };
    const Case cases[] = {
        {"within", {20, 40}, 0, 100, TPictureBand{20, 40}, {}},
        {"over the top", {-50, 40}, 0, 100, TPictureBand{0, 40}, {{-50, 0}}},
        {"over the bottom", {60, 300}, 0, 100, TPictureBand{60, 100}, {{100, 300}}},
        {"over both", {-10, 300}, 0, 100, TPictureBand{0, 100}, {{-10, 0}, {100, 300}}},
        {"above", {-80, -10}, 0, 100, std::nullopt, {{-80, -10}}},
        {"below", {150, 200}, 0, 100, std::nullopt, {{150, 200}}},
        {"touching the bottom", {100, 200}, 0, 100, std::nullopt, {{100, 200}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TBandCut cut = CutBand(c.band, c.top, c.bottom);
        EXPECT_EQ(cut.Inside.has_value(), c.inside.has_value());
        if (cut.Inside && c.inside)
            EXPECT_EQ(Spans({*cut.Inside}), Spans({*c.inside}));
        EXPECT_EQ(Spans(cut.Outside), Spans(c.outside));
    }
}

TEST(StaleBands, BandsAreJoinedWhereTheyOverlapOrTouch)
{
    struct Case {
        const char *name;
        std::vector<TPictureBand> bands, joined;
    };
    const Case cases[] = {
        {"none", {}, {}},
        {"apart, out of order", {{50, 60}, {10, 20}}, {{10, 20}, {50, 60}}},
        {"overlapping", {{10, 30}, {20, 40}}, {{10, 40}}},
        {"touching", {{10, 20}, {20, 30}}, {{10, 30}}},
        {"one within another", {{0, 100}, {20, 30}, {200, 210}}, {{0, 100}, {200, 210}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Spans(JoinedBands(c.bands)), Spans(c.joined));
    }
}

// Every note of the song an octave higher (where it can go).
void RaiseNotes(TTapeSong &song)
{
    for (int t = 1; t <= TTapeSong::TrackCount; ++t) {
        const TTrackHeader *track = song.Track(t);
        for (int p = 0; track && track->Parts && p < track->Parts->Count(); ++p) {
            TMidiCounterColl &notes = *track->Parts->Part(p)->Notes;
            for (int i = 0; i < notes.Count(); ++i)
                for (int j = 0; j < notes.Counter(i)->Msgs.Count(); ++j) {
                    TMidiMsg &msg = *notes.Counter(i)->Msgs.Msg(j);
                    if ((msg.EffectiveStatus() == 0x90 || msg.EffectiveStatus() == 0x80) && msg.Data1 <= 115)
                        msg.Data1 = uint8_t(msg.Data1 + 12);
                }
        }
    }
}

TEST(StaleBands, RowsChangedOutOfViewShowTheChangeWhenScrolledTo)
{
    editortest::UseMusicFonts();
    // Seven staves: the raise changes the rows of every system.
    auto song = editortest::ImportSong("chamber_septet.mid");
    TRecordingHost host(song.get());
    TEditorWindow window(host, false, QSize(700, 300));
    TScoreEditor &e = window.Editor();
    e.SetSong(song.get(), 0);
    e.LayOutThroughPage(3);
    // A page much taller than the view; its picture reaches half a view
    // below it.
    const double ratio = 1;
    e.SetZoom(0.2);
    e.ScrollToPage(0, true);
    (void)e.Grab(ratio);
    RaiseNotes(*song);
    e.RebuildBarRange(1, 100000);
    EXPECT_TRUE(e.Grab(ratio) == FreshGrab(*song, e, ratio)) << "where the change was seen";
    // Down in steps of a third of the view, over rows the picture kept.
    for (int step = 1; step <= 4; ++step) {
        e.SetScrollY(e.Strip().ScrollY + e.height() / 3);
        EXPECT_TRUE(e.Grab(ratio) == FreshGrab(*song, e, ratio)) << "step " << step;
    }
}

}  // namespace
