#include "songfixture.h"

#include "engine/barnotes.h"
#include "engine/scorebase.h"

#include "document/song.h"
#include "layout/pagelines.h"
#include "support/golden.h"
#include "foundation/tickresolution.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int32_t Resolutions[] = {96, 120, 480, 960};

struct TBuiltScore {
    TSongFixture Fixture;
    std::unique_ptr<TPageLineObject> Line;
    std::unique_ptr<TScoreBase> Engine = std::make_unique<TScoreBase>();
};

struct TBuildOptions {
    int Bars = 0;          // 0: every bar of the song
    uint8_t NoteBest = 2;  // sixteenth ends
    uint8_t Schluss = 0;
    int32_t Schlusse = 0, Schlussn = 0;
};

// One line holding the song's bars, built by the engine.
TBuiltScore BuildLine(const std::string &table, int32_t ppq, const TBuildOptions &options = {})
{
    TBuiltScore built;
    built.Fixture = BuildSongFixture(table, ppq);
    TTapeSong &song = *built.Fixture.Song;
    TScoreData &score = *built.Fixture.Score;
    const int bars = options.Bars ? options.Bars : std::max(1, song.TaktArtList.BarAtTick(song.LastTick()));
    auto infos = std::make_unique<TBarInfoColl>();
    for (int b = 1; b <= bars; ++b) {
        uint16_t style = 0;
        int32_t start = 0;
        song.TaktArtList.BarInfo(b, style, start);
        infos->AddBar(b, b, b + 1, b - 1, b == 1, style, b == 1, false, start, 0, 0, false, 0, 0);
    }
    built.Line = std::make_unique<TPageLineObject>(1, 0, std::move(infos), score.PrintSection->PrintTrackList.get(),
                                                   nullptr, 0, 0, 300, 1.0);
    TScoreBase &engine = *built.Engine;
    engine.Song = &song;
    engine.TimeSignatures = &song.TaktArtList;
    engine.Keys = &song.TuneList;
    engine.Score = &score;
    engine.ScoreBarCount = bars;
    engine.NoteBest = options.NoteBest;
    engine.Schluss = options.Schluss;
    score.PrintSection->Schlusse = options.Schlusse;
    score.PrintSection->Schlussn = options.Schlussn;
    engine.ResetStaffState();
    engine.BuildBars(nullptr, 1, *built.Line, bars);
    return built;
}

std::string AccidentalText(uint8_t code)
{
    if (code == 0)
        return "";
    static const char *const names[] = {"#", "b", "n"};
    std::string text = names[(code - 1) % 3];
    if (code > 3)
        text += std::to_string((code - 1) / 3 + 1);
    return " " + text;
}

// Per staff, voice and bar the items as the bar notes dump them, each note
// with its staff position and the accidental it prints.
std::string DumpLine(TBuiltScore &built)
{
    std::string out;
    TPageLineObject &line = *built.Line;
    for (int m = 0; m < line.StaffCount(); ++m) {
        TPageLineTrackObject &staff = *line.Staff(m);
        for (int v = 1; v <= TPageLineTrackObject::Voices; ++v) {
            auto &bars = staff.BarNotes(v);
            for (size_t b = 0; b < bars.size(); ++b) {
                auto *notes = dynamic_cast<TBarNotes *>(bars[b].get());
                if (!notes)
                    continue;
                out += "staff " + std::to_string(m + 1) + " voice " + std::to_string(v) + " bar " +
                       std::to_string(b + 1) + "\n";
                std::istringstream items(notes->Dump(true));
                std::string item;
                for (int i = 0; std::getline(items, item); ++i) {
                    const TNoteItem &n = *notes->NoteItem(i);
                    if (!n.HasFlag(nfHidden) && !n.HasFlag(nfNoHitTest))
                        item += " @" + std::to_string(n.Step) + AccidentalText(n.Accidental);
                    out += "  " + item + "\n";
                }
            }
        }
    }
    return out;
}

// The dump at 96 ticks per quarter against the golden file, and the same
// dump at every other resolution.
void ExpectGoldenAtEveryResolution(const std::string &table, const std::string &golden,
                                   const TBuildOptions &options = {})
{
    std::string first;
    for (int32_t ppq : Resolutions) {
        SCOPED_TRACE(ppq);
        TBuiltScore built = BuildLine(table, ppq, options);
        const std::string dump = DumpLine(built);
        if (ppq == 96)
            EXPECT_TRUE(MatchesGoldenText(dump, std::string(SONAVIA_TEST_DATA "/") + golden));
        else
            EXPECT_EQ(dump, first);
        if (ppq == 96)
            first = dump;
    }
    TickerResolution.SetPPQ(96);
}

// "tick key length" of every note (a repeated key ends a tick before its
// next note-on, as the song model places it) of the track's first part, in ticks at 96.
std::vector<std::string> NotesAt96(const TTapeSong &song, int trackNr)
{
    std::vector<std::string> lines;
    const TPart &part = *song.Track(trackNr)->Parts->Part(0);
    std::vector<std::unique_ptr<TNoteMsg>> notes;
    part.NotesInRange(0, song.TaktArtList.BarToTick(100), notes);
    const int32_t q = TickerResolution.PPQ;
    for (const auto &n : notes)
        lines.push_back(std::to_string(n->StartTick * 96 / q) + " " + std::to_string(int(n->Key)) + " " +
                        std::to_string(n->Length * 96 / q));
    return lines;
}

} // namespace

TEST(SongFixture, OneTableGivesTheSameSongAtEveryResolution)
{
    const char *table = R"(
        time 3/4
        key Bb from 2
        track 2: C4 q, E4/G4 e, r e, Bb3 q.+e, F#4 e3, F#4 e3, F#4 e3:s, A4 %48
        track 3 drum staff=8 from=2: k36 h
    )";
    for (int32_t ppq : {96, 120, 480, 960}) {
        SCOPED_TRACE(ppq);
        TSongFixture fixture = BuildSongFixture(table, ppq);
        const TTapeSong &song = *fixture.Song;
        EXPECT_EQ(TickerResolution.PPQ, ppq);
        EXPECT_EQ(song.TaktArtList.BarToTick(2), 3 * ppq);
        EXPECT_EQ(song.TuneList.KeyAtBar(1), 0);
        EXPECT_EQ(song.TuneList.KeyAtBar(2), 12);
        EXPECT_EQ(NotesAt96(song, 2), (std::vector<std::string>{"0 60 96", "96 67 48", "96 64 48", "192 58 192",
                                                                  "384 66 31", "416 66 31", "448 66 24",
                                                                  "480 69 48"}));
        EXPECT_EQ(NotesAt96(song, 3), (std::vector<std::string>{"288 36 192"}));
        const TPrintTrackList &tracks = *fixture.Score->PrintSection->PrintTrackList;
        ASSERT_EQ(tracks.Count(), 2);
        EXPECT_EQ(tracks.Track(0)->TrackNr, 2);
        EXPECT_EQ(tracks.Track(1)->KeyType, 8);
    }
    TickerResolution.SetPPQ(96);
}

TEST(SongFixture, UnreadableLinesAreReported)
{
    for (const char *table : {"track 1: C4 q", "track 2: C4", "track 2: H4 q", "track 2: C4 z", "bar 3"}) {
        SCOPED_TRACE(table);
        EXPECT_THROW(BuildSongFixture(table, 96), std::invalid_argument);
    }
}

TEST(BarBuilding, AMelodyInGMajorWithAccidentalsTiesAndRests)
{
    ExpectGoldenAtEveryResolution(R"(
        key G
        track 2: G4 q, F4 e, F4 e, F#4 q, r q, A4 h+q, Bb4 e, B4 e, C5 q, r e, C#5 e, D5 h
    )", "barbuilding_melody.txt");
}

TEST(BarBuilding, SpellingMendsInTheBarsOfAStaff)
{
    // E#4 and B#3 with the enharmonic sign in C# major are F and C; a natural
    // tied into the bar of G major cancels F sharp until a later F#.
    ExpectGoldenAtEveryResolution(R"(
        key C# 
        key G from 2
        track 2: F4! q, C4! q, F4 q, C4 q, G4 h, F4 h+q, F4 e, F#4 e
    )", "barbuilding_spelling.txt");
}
