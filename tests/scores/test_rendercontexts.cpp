// Render contexts apart: two songs at 96 and at 960 ticks a quarter, laid
// out and painted interleaved on two threads while the program's resolution
// is another, give the pages each gives alone; the settings a context was
// made with reach the pages.
#include "document/midifiles/smfimport.h"
#include "document/song.h"
#include "engine/rendercontext.h"
#include "engine/scorepages.h"
#include "foundation/tickresolution.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "support/fixedmetrics.h"

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// Keeps one imported song together with what its layout needs. Score points at data the song hands
// out, so it is used only while Song lives. Each song has its own Measure, so the two threads do
// not share a measuring canvas.
struct TSongAt {
    std::unique_ptr<TTapeSong> Song;
    TScoreData *Score = nullptr;
    TFixedMetricsRecording Measure;
};

// Imports the file first and only then takes the song to ppq, so both test songs pass through a
// change of resolution after reading. Failures throw, because a gtest ASSERT cannot be used in a
// function that returns a value.
std::unique_ptr<TSongAt> ReadAt(const std::string &name, int32_t ppq)
{
    const std::string path = std::string(SONAVIA_TEST_DATA) + "/" + name;
    auto s = std::make_unique<TSongAt>();
    s->Song = std::make_unique<TTapeSong>(path);
    TSmfImportOptions options;
    options.Read.KaraokeFile = name.ends_with(".kar");
    TSmfImport reader(*s->Song, options, nullptr);
    if (!reader.ImportFile(path).Ok())
        throw std::runtime_error("cannot read " + name);
    s->Song->EnsureScoreData();
    if (!(s->Score = s->Song->GetScoreData(0)))
        throw std::runtime_error("cannot read " + name);
    int lost = 0;
    // The count in lost is not looked at: the pages are compared between two runs of the same
    // converted song.
    s->Song->ChangeResolution(ppq, lost);
    return s;
}

// Paints all pages onto one canvas. The second callback must run after each page is painted and
// before the next begins, since it takes the text and empties the canvas for the next page.
std::vector<std::string> PagesOf(TScorePages &pages)
{
    std::vector<std::string> recordings;
    TFixedMetricsRecording canvas;
    pages.PaintPages(
        1, pages.PageCount(), [&](int) -> TWOX_Canvas & { return canvas; },
        [&](int) {
            recordings.push_back(canvas.Text());
            canvas.Clear();
        });
    return recordings;
}

TEST(RenderContexts, TwoSongsLaidOutInterleavedOnTwoThreadsGiveThePagesEachGivesAlone)
{
    const std::vector<std::pair<std::string, int32_t>> songs = {{"bach_846.mid", 96}, {"popsong.kar", 960}};
    std::vector<std::unique_ptr<TSongAt>> read;
    std::vector<std::vector<std::string>> alone;
    for (const auto &[name, ppq] : songs) {
        read.push_back(ReadAt(name, ppq));
        // Neither song has 480 ticks a quarter, and the run on threads uses 192. A layout that
        // read the program's resolution instead of its song's would therefore differ between the
        // runs.
        TickerResolution.SetPPQ(480);
        TScorePages pages(*read.back()->Song, *read.back()->Score, 96, read.back()->Measure);
        alone.push_back(PagesOf(pages));
    }

    // Line by line in turn, each song on its thread, the program at a third
    // resolution.
    TickerResolution.SetPPQ(192);
    std::barrier turn(2);
    std::atomic<int> finished{0};
    std::vector<std::vector<std::string>> together(songs.size());
    auto run = [&](size_t i) {
        TSongAt &s = *read[i];
        TScorePages pages(*s.Song, *s.Score, 96, s.Measure, nullptr, TScorePages::TFill::FirstPageFirst);
        // The first fill may already complete a short song. It is counted here, because the loop
        // below only counts a song that becomes complete in it.
        bool done = pages.Complete();
        finished += done ? 1 : 0;
        for (;;) {
            // Starts each round together, so both songs lay out one step at the same time. A
            // finished song keeps arriving here without laying out, or the other would wait
            // forever.
            turn.arrive_and_wait();
            if (!done && (done = pages.LayOutMore(1)))
                ++finished;
            // Both have counted before either reads finished, and neither can count again until
            // both reach the first wait of the next round. So both see the same value and leave in
            // the same round.
            turn.arrive_and_wait();
            if (finished == 2)
                break;
        }
        // Each thread writes its own slot of a vector sized beforehand, so no lock is needed.
        together[i] = PagesOf(pages);
    };
    std::thread first(run, 0), second(run, 1);
    first.join();
    second.join();
    // The layouts must also leave the program's resolution as it was set.
    EXPECT_EQ(TickerResolution.Quarter, 192);
    for (size_t i = 0; i < songs.size(); ++i) {
        // Stops on a different page count before the loop indexes both lists.
        ASSERT_EQ(together[i].size(), alone[i].size()) << songs[i].first;
        for (size_t p = 0; p < alone[i].size(); ++p)
            EXPECT_EQ(together[i][p], alone[i][p]) << songs[i].first << " page " << p + 1;
    }
}

TEST(RenderContexts, TheSettingsOfTheContextReachThePages)
{
    // Chord texts over the first staff, in the chord music font or not.
    auto s = ReadAt("bach_846.mid", 96);
    s->Score->PrintSection->PrintTrackList->Track(0)->Chords = true;
    s->Song->ChordList.AddText(0, 0, "G7", false);
    s->Song->ChordList.AddText(4 * 96, 0, "Dm", false);
    auto pageOne = [&](const TRenderSettings &settings) {
        auto context = std::make_shared<TRenderContext>(96, LayoutMetricsFor(96), settings);
        TScorePages pages(*s->Song, *s->Score, 96, s->Measure, context);
        TFixedMetricsRecording canvas;
        pages.PaintPages(1, 1, [&](int) -> TWOX_Canvas & { return canvas; }, [](int) {});
        return canvas.Text();
    };
    const std::string musicFont = pageOne(TRenderSettings{});
    TRenderSettings plain;
    plain.ChordMusicFont = false;
    const std::string textFont = pageOne(plain);
    EXPECT_NE(musicFont.find("font=\"Vanto5a Chords\""), std::string::npos);
    EXPECT_EQ(textFont.find("font=\"Vanto5a Chords\""), std::string::npos);
    // The chord must still be painted in the other font; without this check, a page that lost its
    // chords would pass the line above.
    EXPECT_NE(textFont.find("\"G7\""), std::string::npos);
}

} // namespace
