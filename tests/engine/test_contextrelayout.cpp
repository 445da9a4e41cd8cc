// Pages given a changed render context in place fill their lines anew and
// take over the staves' bars of the lines laid out before, wherever those
// bars now stand: the pages are those a fresh layout with the context makes,
// for a spacing style, chord texts written otherwise, and notes edited
// before the change and while the layout after it is still catching up.
#include "songfixture.h"

#include "engine/rendercontext.h"
#include "engine/scorepages.h"

#include "document/midifiles/smfimport.h"
#include "document/song.h"
#include "foundation/configfile.h"
#include "layout/barranges.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "layout/spacingtables.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/events/collections.h"
#include "song/events/textcolls.h"
#include "song/maps/timesigmap.h"
#include "support/fixedmetrics.h"
#include "support/pagespictures.h"
#include "support/songtext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The file read once, as the lines of the song's text form.
const std::vector<std::string> &CachedSongLines(const std::string &name)
{
    static std::map<std::string, std::vector<std::string>> read;
    std::vector<std::string> &lines = read[name];
    if (lines.empty()) {
        const std::string path = std::string(SONAVIA_TEST_DATA) + "/../../scores/data/" + name;
        TTapeSong song(path);
        TSmfImport reader(song, TSmfImportOptions{}, nullptr);
        if (!reader.ImportFile(path).Ok())
            throw std::runtime_error("cannot read " + name);
        song.EnsureScoreData();
        WriteText(song, lines);
    }
    return lines;
}

struct TCachedScore {
    std::unique_ptr<TTapeSong> Song;
    std::unique_ptr<TScoreData> OwnScore;
    TScoreData *Score = nullptr;
    TFixedMetricsRecording Measure;
    std::unique_ptr<TScorePages> Pages;
};

// A melody and a bass that hold a note with an accidental over every other
// bar line: where such a bar starts a line, the note tied into it shows its
// accidental again.
std::string HeldNotesTable(int32_t bars)
{
    std::string melody = "track 2: ", bass = "track 3: ";
    for (int32_t b = 0; b < bars; b += 2) {
        melody += std::string(b ? ", " : "") + "C5 e, D5 e, E5 e, D5 e, F#5 w, G5 e, A5 e, G5 e, A5 e";
        bass += std::string(b ? ", " : "") + "C3 q, E3 q, Bb2 w, G2 q, C3 q";
    }
    return "time 4/4\n" + melody + "\n" + bass + "\n";
}

struct TCachedFile {
    const char *Name;   // a file of the real scores, or nil for the held notes
    int32_t Bars;
    bool ChordsShown;   // over the first staff
};

const std::vector<TCachedFile> CachedFiles = {
    {"concerto_for_orchestra_1.mid", 16, false}, {"bach_846.mid", 16, true}, {nullptr, 24, true}};

// The file's first bars on paper half as wide and high, with a chord symbol
// on every bar over the first staff.
std::unique_ptr<TCachedScore> CachedScore(const TCachedFile &file, int threads)
{
    auto s = std::make_unique<TCachedScore>();
    const int32_t bars = file.Bars;
    if (file.Name) {
        s->Song = std::make_unique<TTapeSong>(file.Name);
        ReadSongTextLines(*s->Song, CachedSongLines(file.Name), s->Song->SongName);
        s->Song->EnsureScoreData();
        s->Score = s->Song->GetScoreData(0);
    } else {
        TSongFixture built = BuildSongFixture(HeldNotesTable(bars), 96);
        s->Song = std::move(built.Song);
        s->OwnScore = std::move(built.Score);
        s->Score = s->OwnScore.get();
        s->Score->PrintSection->NotSize = 1.2;
        s->Score->PrintSection->FreeLDiv = true;
    }
    if (!s->Score)
        throw std::runtime_error("no score");
    const char *chords[] = {"Am7", "Dm", "Cj7", "G7", "Fmaj7", "Em"};
    for (int32_t bar = 1; bar <= bars; ++bar)
        s->Song->ChordList.AddText(s->Song->TaktArtList.BarToTick(bar), 0, chords[bar % 6], false);
    s->Score->PrintSection->PrintTrackList->Track(0)->Chords = true;
    s->Score->FieldList->SetSingleRange(0, bars);
    s->Score->PWith /= 2;
    s->Score->PHeight /= 2;
    // Made as a view makes its pages, then laid out whole.
    s->Pages =
        std::make_unique<TScorePages>(*s->Song, *s->Score, 96, s->Measure, nullptr, TScorePages::TFill::FirstPageFirst);
    s->Pages->SetLayoutThreads(threads);
    s->Pages->LayOutMore(INT_MAX);
    return s;
}

std::shared_ptr<TRenderContext> CachedContext(const TTapeSong &song, const std::function<void(TConfigFile &)> &set)
{
    TConfigFile settings("", 0);
    set(settings);
    return MakeRenderContext(song, &settings);
}

// Where two pictures of the pages part: the lines there, or nothing when
// they are the same.
std::string FirstDifference(const std::string &a, const std::string &b)
{
    size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at])
        ++at;
    if (at == a.size() && at == b.size())
        return {};
    const size_t from = a.rfind("-- page", at);
    const auto around = [&](const std::string &text) {
        const size_t start = text.rfind('\n', at > 0 ? at - 1 : 0);
        return text.substr(start == std::string::npos ? 0 : start, 400);
    };
    return (from == std::string::npos ? std::string() : a.substr(from, a.find('\n', from) - from)) + "\n<<<" +
           around(a) + "\n>>>" + around(b);
}

// The pages a fresh layout with the context makes; takenOver: how many
// staves' bars it took over from builds of its own.
std::string FreshPictures(TCachedScore &score, const std::shared_ptr<TRenderContext> &context,
                          int64_t *takenOver = nullptr)
{
    TFixedMetricsRecording measure;
    TScorePages fresh(*score.Song, *score.Score, 96, measure, context);
    std::string pictures = PagesPictures(fresh);
    if (takenOver)
        *takenOver = fresh.StaffBarsTakenOver();
    return pictures;
}

// Every note starting in song bars first..last a semitone up: what the
// score then shows there changes, and the lines may break otherwise. The
// last song bar a note raised sounds in.
int32_t RaiseCachedNotes(TTapeSong &song, int32_t first, int32_t last)
{
    int32_t reached = last;
    const int32_t from = song.TaktArtList.BarToTick(first), to = song.TaktArtList.BarToTick(last + 1);
    for (int t = 1; t <= TTapeSong::TrackCount; ++t) {
        TTrackHeader *header = song.Track(t);
        for (int p = 0; header && header->Parts && p < header->Parts->Count(); ++p) {
            TPart &part = *header->Parts->Part(p);
            TNoteCounterColl &notes = *part.Notes;
            // A note-on and its note-off go up together.
            std::map<uint8_t, int> open;
            for (int c = 0; c < notes.Count(); ++c) {
                TMidiCounter &counter = *notes.Counter(c);
                const int32_t tick = counter.Tick + part.PartStart;
                for (int m = 0; m < counter.Msgs.Count(); ++m) {
                    TMidiMsg &msg = *counter.Msgs.Msg(m);
                    const bool on = msg.EffectiveStatus() == 0x90 && msg.Data2 > 0;
                    const bool off = msg.EffectiveStatus() == 0x80 || (msg.EffectiveStatus() == 0x90 && msg.Data2 == 0);
                    if (on && tick >= from && tick < to && msg.Data1 < 126) {
                        ++open[msg.Data1];
                        msg.Data1 += 1;
                    } else if (off && open[msg.Data1] > 0) {
                        --open[msg.Data1];
                        msg.Data1 += 1;
                        reached = std::max(reached, song.TaktArtList.BarAtTick(std::max(0, tick - 1)));
                    }
                }
            }
        }
    }
    return reached;
}

struct TContextChange {
    const char *Name;
    std::function<void(TConfigFile &)> Set;
};

const std::vector<TContextChange> &ContextChanges()
{
    static const std::vector<TContextChange> changes = {
        {"wide spacing", [](TConfigFile &s) { s.SetInteger(2500, ssWide); }},
        {"narrow spacing", [](TConfigFile &s) { s.SetInteger(2500, ssNarrow); }},
        {"chord texts", [](TConfigFile &s) {
             s.SetInteger(1720, 1);
             s.SetInteger(1721, 1);
             s.SetBoolean(1727, false);
         }},
    };
    return changes;
}


TEST(ContextRelayout, LinesFilledAnewWithTheBarsLaidOutBeforeGiveThePagesOfAFreshLayout)
{
    for (const TCachedFile &file : CachedFiles)
        for (const TContextChange &change : ContextChanges())
            // The staves' bars also built on layout threads, a line's bars at once.
            for (const int threads : {1, 3}) {
                if (threads > 1 && (change.Name != ContextChanges().front().Name || !file.Name))
                    continue;
                SCOPED_TRACE(std::string(file.Name ? file.Name : "held notes") + ", threads " + std::to_string(threads) + ", " + change.Name);
                auto score = CachedScore(file, threads);
                const std::string before = PagesPictures(*score->Pages);
                const auto context = CachedContext(*score->Song, change.Set);
                // The first page now, the rest as when the layout catches up.
                score->Pages->SetContext(context, 1);
                ASSERT_FALSE(score->Pages->Complete());
                score->Pages->LayOutMore(INT_MAX);
                const std::string after = PagesPictures(*score->Pages);
                int64_t takenFresh = 0;
                EXPECT_EQ(FirstDifference(after, FreshPictures(*score, context, &takenFresh)), "");
                if (file.ChordsShown || change.Name != std::string("chord texts"))
                    EXPECT_NE(after, before) << "the change shows";
                // The bars laid out before were taken over.
                EXPECT_GT(score->Pages->StaffBarsTakenOver(), takenFresh);
                // And back, with the bars the first change took over.
                score->Pages->SetContext(CachedContext(*score->Song, [](TConfigFile &) {}), 2);
                score->Pages->LayOutMore(INT_MAX);
                EXPECT_EQ(FirstDifference(PagesPictures(*score->Pages), before), "");
            }
}

TEST(ContextRelayout, NotesEditedBeforeTheChangeOrWhileTheLayoutCatchesUpShowAsInAFreshLayout)
{
    for (const TCachedFile &file : CachedFiles)
        for (const TContextChange &change : ContextChanges()) {
            // A spacing style and the chord texts.
            if (change.Name == std::string("narrow spacing"))
                continue;
            SCOPED_TRACE(std::string(file.Name ? file.Name : "held notes") + ", " + change.Name);
            const auto context = [&](TCachedScore &score) { return CachedContext(*score.Song, change.Set); };
            // Edited and laid out again, then the change.
            auto edited = CachedScore(file, 1);
            edited->Pages->Relayout(3, RaiseCachedNotes(*edited->Song, 3, 6));
            edited->Pages->LayOutMore(INT_MAX);
            edited->Pages->SetContext(context(*edited), 1);
            edited->Pages->LayOutMore(INT_MAX);
            EXPECT_EQ(FirstDifference(PagesPictures(*edited->Pages), FreshPictures(*edited, context(*edited))), "");

            // The change, then an edit on a page not laid out again yet.
            auto late = CachedScore(file, 1);
            late->Pages->SetContext(context(*late), 1);
            const int32_t from = file.Bars - 5, to = file.Bars - 2;
            late->Pages->Relayout(from, RaiseCachedNotes(*late->Song, from, to), 1);
            late->Pages->LayOutMore(INT_MAX);
            EXPECT_EQ(FirstDifference(PagesPictures(*late->Pages), FreshPictures(*late, context(*late))), "");
        }
}

TEST(ContextRelayout, ChangesOneAfterAnotherAheadOfTheLayoutFillTheirLinesWithTheRecordsOfLinesNoLongerLent)
{
    for (const TCachedFile &file : CachedFiles) {
        SCOPED_TRACE(file.Name ? file.Name : "held notes");
        auto score = CachedScore(file, 1);
        const TContextChange &wide = ContextChanges()[0];
        const auto standard = [](TConfigFile &) {};
        // Each change lays out the first page only, as a view does before its idle time.
        const auto change = [&](int i) {
            const auto context = CachedContext(*score->Song, i % 2 ? wide.Set : standard);
            score->Pages->SetContext(context, 1);
            return context;
        };
        change(1);
        change(2);
        const int64_t made = score->Pages->LineRecordsMade(), filled = score->Pages->LinesFilled();
        std::shared_ptr<TRenderContext> last;
        for (int i = 3; i <= 6; ++i)
            last = change(i);
        ASSERT_GT(score->Pages->LinesFilled(), filled);
        EXPECT_EQ(score->Pages->LineRecordsMade(), made);
        score->Pages->LayOutMore(INT_MAX);
        EXPECT_EQ(FirstDifference(PagesPictures(*score->Pages), FreshPictures(*score, last)), "");
    }
}

TEST(ContextRelayout, IdleStepsOutOfTimeFillALineAtMostAndEndInThePagesOfAFreshLayout)
{
    auto score = CachedScore(CachedFiles[0], 1);
    const auto context = CachedContext(*score->Song, ContextChanges()[0].Set);
    score->Pages->SetContext(context, 1);
    // Each step past its time: some of the lines the change dropped freed,
    // or one line filled.
    const std::chrono::steady_clock::time_point past{};
    int steps = 0, filling = 0;
    while (score->Pages->IdleWork() && steps < 10000) {
        const int64_t filled = score->Pages->LinesFilled();
        score->Pages->LayOutMore(4, past);
        ASSERT_LE(score->Pages->LinesFilled() - filled, 1);
        filling += score->Pages->LinesFilled() > filled;
        ++steps;
    }
    EXPECT_FALSE(score->Pages->IdleWork());
    EXPECT_GT(filling, 1);
    EXPECT_EQ(FirstDifference(PagesPictures(*score->Pages), FreshPictures(*score, context)), "");
}

}  // namespace
