#include "songfixture.h"

#include "engine/barnotes.h"
#include "engine/scorebase.h"

#include "document/song.h"
#include "layout/pagelines.h"
#include "support/fixedmetrics.h"
#include "support/golden.h"
#include "foundation/tickresolution.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "notation/harmonicalayout.h"
#include "song/events/graficcollection.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int32_t Resolutions[] = {96, 120, 480, 960};

struct TBuiltScore {
    TSongFixture Fixture;
    std::unique_ptr<TPageLineObject> Line;
    std::unique_ptr<TScoreBase> Engine = std::make_unique<TScoreBase>();
    // Measures every byte 10 units wide, whatever fonts are installed.
    std::unique_ptr<TFixedMetricsRecording> Canvas = std::make_unique<TFixedMetricsRecording>();
};

struct TBuildOptions {
    int Bars = 0;          // 0: every bar of the song
    uint8_t NoteBest = 2;  // sixteenth ends
    uint8_t Schluss = 0;
    int32_t Schlusse = 0, Schlussn = 0;
    bool Auft = false;          // a pickup bar of Auftn units of Aufte
    int32_t Aufte = 0, Auftn = 0;
    uint8_t Swing = 0;
    std::function<void(TScoreData &)> Prepare;   // changes to the score before building
};

// One line holding the song's bars, built by the engine.
TBuiltScore BuildLine(const std::string &table, int32_t ppq, const TBuildOptions &options = {})
{
    TBuiltScore built;
    built.Fixture = BuildSongFixture(table, ppq);
    TTapeSong &song = *built.Fixture.Song;
    TScoreData &score = *built.Fixture.Score;
    const int bars = options.Bars ? options.Bars : std::max(1, song.TaktArtList.BarAtTick(song.LastTick()));
    TScoreBase &engine = *built.Engine;
    engine.Song = &song;
    auto infos = engine.NewBarInfos();
    for (int b = 1; b <= bars; ++b) {
        uint16_t style = 0;
        int32_t start = 0;
        song.TaktArtList.BarInfo(b, style, start);
        infos->AddBar(b, b, b + 1, b - 1, b == 1, style, b == 1, false, start, 0, 0, false, 0, 0);
    }
    built.Line = std::make_unique<TPageLineObject>(1, 0, std::move(infos), score.PrintSection->PrintTrackList.get(),
                                                   nullptr, 0, 0, 300, 1.0);
    engine.TimeSignatures = &song.TaktArtList;
    engine.Keys = &song.TuneList;
    engine.KaraokeTexts = &song.KaraokeList;
    engine.ChordTexts = &song.ChordList;
    engine.Score = &score;
    engine.ScoreBarCount = bars;
    engine.NoteBest = options.NoteBest;
    engine.Schluss = options.Schluss;
    score.PrintSection->Schlusse = options.Schlusse;
    score.PrintSection->Schlussn = options.Schlussn;
    score.PrintSection->Auft = options.Auft;
    score.PrintSection->Aufte = options.Aufte;
    score.PrintSection->Auftn = options.Auftn;
    engine.Auft = options.Auft;
    engine.SwingOn = options.Swing;
    if (options.Prepare)
        options.Prepare(score);
    engine.ResetStaffState();
    engine.BuildBars(built.Canvas.get(), 1, *built.Line, bars);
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
}

// "tick key length" of every note (a repeated key ends a tick before its
// next note-on, as the song model places it) of the track's first part, in ticks at 96.
std::vector<std::string> NotesAt96(const TTapeSong &song, int trackNr)
{
    std::vector<std::string> lines;
    const TPart &part = *song.Track(trackNr)->Parts->Part(0);
    std::vector<std::unique_ptr<TNoteMsg>> notes;
    part.NotesInRange(0, song.TaktArtList.BarToTick(100), notes);
    const int32_t q = song.ppQTickerRes;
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
        EXPECT_EQ(song.ppQTickerRes, ppq);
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
    // tied into the bar of G major cancels F sharp until a later F#; in C#
    // major C1 is B#0, and C0 has no octave below: it stays C.
    ExpectGoldenAtEveryResolution(R"(
        key C#
        key G from 2
        key C# from 4
        track 2: F4! q, C4! q, F4 q, C4 q, G4 h, F4 h+q, F4 e, F#4 e, r h, C0/C1 w
    )", "barbuilding_spelling.txt");
}

TEST(BarBuilding, NotesAcrossBarLinesAreTiedByOneRuleOnBothSides)
{
    // Bar 1 to 2: a whole note and a quarter, tied. Bar 2 to 3: a quarter
    // overrunning by a thirty-second, the next note a quarter later: no tie.
    // Bar 3 to 4: an overrun of a sixteenth with the next note a sixteenth
    // after the bar line: tied. Bar 4 to 5: a note a thirty-second before the
    // bar line is written from the bar line. Bar 5: a sixty-fourth just
    // before the bar line stays in its bar.
    ExpectGoldenAtEveryResolution(R"(
        track 2: C4 w+q, r h, D4 q:q+t, r q, E4 h, F4 q:q+s, r s, G4 e., r h, r e+s+t, A4 t+q, r h, r e+s+x, B4 x
    )", "barbuilding_ties.txt");
}

TEST(BarBuilding, AChoraleInFourVoicesOnTwoStaves)
{
    ExpectGoldenAtEveryResolution(R"(
        key D
        track 2 staff=1 voices voice=0: F#5 q, E5 q, D5 q, C#5 q, D5 h, E5 h
        track 2 voice=1: A4 q, A4 q, B4 e, A4 e, G4 q, F#4 h, A4 q, G#4 q
        track 2 voice=4: D4 q, C#4 q, D4 q, E4 q, A3 h, B3 h
        track 2 voice=5: D3 q, A2 q, B2 q, A2 q, F#2 h, E2 h
    )", "barbuilding_chorale.txt");
}

TEST(BarBuilding, ClosingRestsShortenTheLastBar)
{
    TBuildOptions options;
    options.Schluss = 1;
    options.Schlusse = 2;   // eighths
    options.Schlussn = 1;
    ExpectGoldenAtEveryResolution("track 2: C4 q, D4 q, E4 q, F4 q, G4 q", "barbuilding_closing.txt", options);
}

// Meters without a listed beat table (x/16, x/32, x/1, 5/2, 12/4): every bar
// is notated completely, its items covering the bar without gaps.
TEST(BarBuilding, BarsOfEveryMeterAddUp)
{
    const char *meters[] = {"5/16", "7/16", "3/32", "2/1", "5/2", "6/2", "12/4", "12/8", "1/4"};
    for (const char *meter : meters)
        for (int32_t ppq : Resolutions) {
            SCOPED_TRACE(std::string(meter) + " at " + std::to_string(ppq));
            const std::string table =
                std::string("time ") + meter + "\ntrack 2: C4 e, D4 s, E4 e3, F4 e3, G4 e3, A4 q., B4 h, C5 w, D5 s";
            TBuiltScore built = BuildLine(table, ppq);
            TPageLineObject &line = *built.Line;
            auto &bars = line.Staff(0)->BarNotes(1);
            ASSERT_EQ(bars.size(), size_t(line.Bars->Count()));
            int notes = 0;
            for (size_t b = 0; b < bars.size(); ++b) {
                const TBarNoteObject &bar = *bars[b];
                int32_t at = bar.BarStart;
                for (int i = 0; i < bar.Count(); ++i) {
                    const TNoteItem &item = *bar.NoteItem(i);
                    const bool chordNote = i > 0 && bar.NoteItem(i - 1)->Tick == item.Tick;
                    if (!chordNote) {
                        EXPECT_EQ(item.Tick, at) << "bar " << b + 1 << " item " << i;
                    }
                    EXPECT_GE(item.EndTick, item.Tick);
                    at = chordNote ? std::max(at, item.EndTick + 1) : item.EndTick + 1;
                    notes += !item.HasFlag(nfHidden) && !item.HasFlag(nfContinuation) &&
                             !item.HasFlag(nfTiedFromPrevious);
                }
                EXPECT_EQ(at, bar.BarEnd) << "bar " << b + 1;
            }
            EXPECT_EQ(notes, 9);
        }
}

// Songs have 64 tracks: the last of 63 staves keeps its own key state.
TEST(BarBuilding, EveryOneOfSixtyThreeStavesKeepsItsAccidentals)
{
    std::string table = "key D\n";
    for (int track = 2; track <= 64; ++track)
        table += "track " + std::to_string(track) + ": F4 q, F#4 q, F4 q, C#5 q\n";
    for (int32_t ppq : Resolutions) {
        SCOPED_TRACE(ppq);
        TBuiltScore built = BuildLine(table, ppq);
        ASSERT_EQ(built.Line->StaffCount(), 63);
        for (int m : {0, 56, 57, 62}) {
            const TBarNoteObject &bar = *built.Line->Staff(m)->BarNotes(1)[0];
            std::vector<int> accidentals;
            for (int i = 0; i < bar.Count(); ++i)
                accidentals.push_back(bar.NoteItem(i)->Accidental);
            EXPECT_EQ(accidentals, (std::vector<int>{3, 1, 3, 0})) << "staff " << m;
        }
    }
}


TEST(BarBuilding, ADrumTrackOnADrumStaff)
{
    // The crash cymbal (49) has no place in the map and is left out.
    TBuildOptions options;
    options.Prepare = GiveDrumMap;
    ExpectGoldenAtEveryResolution(R"(
        track 10 drum: k36/k42 e, k42 e, k38/k42 e, k42 e, k36/k42 e, k36/k42 e, k38/k42 e, k42/k49 e
        track 10 drum from=2: k36 h, k38 q, k38 e, k38 e
    )", "barbuilding_drums.txt", options);
}

TEST(BarBuilding, PlayedDrumHitsThatCloseWhileWaitingAtTheBarLine)
{
    // A ghost snare played just before the bar line and released before it:
    // its start snaps onto the bar line, so its note-off finds no written
    // note yet; then a hit and release on one tick, and an orphan note-off.
    TBuildOptions options;
    options.Prepare = GiveDrumMap;
    ExpectGoldenAtEveryResolution(R"(
        track 10 drum staff=8: k36 h, r q, r %92, k38 %2:%1, k36 q, k38 %0, k38 q
    )", "barbuilding_drum_ghosts.txt", options);
}

TEST(BarBuilding, ADrumStaffWithoutAMapShowsNoNotes)
{
    TBuiltScore built = BuildLine("track 10 drum: k36 q, k38 q, k36 q, k38 q", 96);
    const TBarNoteObject &bar = *built.Line->Staff(0)->BarNotes(1)[0];
    for (int i = 0; i < bar.Count(); ++i)
        EXPECT_TRUE(bar.NoteItem(i)->HasFlag(nfHidden)) << i;
}

TEST(BarBuilding, APickupBar)
{
    TBuildOptions options;
    options.Auft = true;
    options.Aufte = 3;   // quarters
    options.Auftn = 1;
    ExpectGoldenAtEveryResolution("track 2: r h+q, G4 q, C5 q, B4 e, A4 e, G4 h", "barbuilding_pickup.txt", options);
}

TEST(BarBuilding, SwungEighthTriplets)
{
    TBuildOptions options;
    options.Swing = 1;
    ExpectGoldenAtEveryResolution("track 2: C4 q3, D4 e3, E4 q3, F4 e3, G4 q3, A4 e3, B4 q3, C5 e3",
                                  "barbuilding_swing.txt", options);
}

namespace {

// Each bar's space entries: tick in quarters from the bar start and width.
std::string DumpSpacing(TBuiltScore &built)
{
    std::string out;
    const TBarInfoColl &bars = *built.Line->Bars;
    const int32_t q = built.Fixture.Song->ppQTickerRes;
    for (int b = 0; b < bars.Count(); ++b) {
        const TBarInfoObject &bar = *bars.Bar(b);
        out += "bar " + std::to_string(b + 1) + ":";
        for (int i = 0; i < bar.Entries.Count(); ++i) {
            const TSpaceObject &entry = *bar.Entries.Entry(i);
            const int32_t at = entry.Tick - bar.StartTick;
            out += " " + std::to_string(at / q) + (at % q ? "+" + std::to_string(at % q * 96 / q) + "/96" : "") +
                   "=" + std::to_string(entry.Width);
        }
        out += "\n";
    }
    return out;
}

} // namespace

TEST(BarBuilding, AMelodyWithLyricsAndChordsMakesRoomForItsTexts)
{
    const char *table = R"(
        time 3/4
        track 2: D4 e., D4 s, E4 q, D4 q, G4 q, F#4 h
        lyrics 2 verse=1: Hap py birth day to you
        lyrics 2 verse=2: Ma ny hap-pi-ness-es - -
        chords: - h, D7/F# q, Gmaj7 q, C6/G q, Am7 q
    )";
    std::string first;
    for (int32_t ppq : Resolutions) {
        SCOPED_TRACE(ppq);
        TBuiltScore built = BuildLine(table, ppq);
        const std::string dump = DumpLine(built) + DumpSpacing(built);
        if (ppq == 96)
            EXPECT_TRUE(MatchesGoldenText(dump, SONAVIA_TEST_DATA "/barbuilding_lyrics.txt"));
        else
            EXPECT_EQ(dump, first);
        if (ppq == 96)
            first = dump;
    }
    // The same bars without lyrics are narrower where the long syllable stands.
    TBuiltScore plain = BuildLine("time 3/4\ntrack 2: D4 e., D4 s, E4 q, D4 q, G4 q, F#4 h", 96);
    TBuiltScore sung = BuildLine(table, 96);
    EXPECT_LT(plain.Line->Bars->Bar(0)->Entries.Entry(1)->Width, sung.Line->Bars->Bar(0)->Entries.Entry(1)->Width);
}

// A played piano passage at 480 ticks per quarter, as a MIDI file brings it:
// starts and ends a few ticks off the grid, legato overlaps in the right
// hand, rolled left-hand chords and a pedal-held bass overlapping them in
// the same voice. Every note is notated on the grid, and every bar is
// covered without a gap.
TEST(BarBuilding, APlayedPianoPassageAt480)
{
    const char *table = R"(
        key Eb
        time 3/4
        track 2 staff=1 voices: r ~7, Bb4 ~233:~262, G4 ~246:~250, Eb5 ~474:~430, D5 ~242, C5 ~238:~260, Bb4 ~484:~440, Ab4 ~231, G4 ~245, F4 ~250, Eb4 ~200:~950
        track 2 voice=4: Eb3 ~12:~1420, G3 ~14:~1400, Bb3 ~1414:~1390, Ab2/Eb3 ~10:~1430, C4 ~8:~1420, Ab3 ~1422:~1380, Bb2 ~476, F3/Ab3/D4 ~958
        track 2 voice=4: Eb2 ~1440:~2860, Ab1 ~1440:~1300, Bb1 ~1440
    )";
    TBuiltScore built = BuildLine(table, 480);
    EXPECT_TRUE(MatchesGoldenText(DumpLine(built), SONAVIA_TEST_DATA "/barbuilding_piano480.txt"));
    for (int v : {1, 5}) {
        auto &bars = built.Line->Staff(0)->BarNotes(v);
        for (size_t b = 0; b < bars.size(); ++b) {
            const TBarNoteObject &bar = *bars[b];
            int32_t at = bar.BarStart;
            for (int i = 0; i < bar.Count(); ++i) {
                const TNoteItem &item = *bar.NoteItem(i);
                EXPECT_LE(item.Tick, at) << "voice " << v << " bar " << b + 1 << " item " << i;
                EXPECT_EQ(item.Tick % 60, 0) << "voice " << v << " bar " << b + 1 << " item " << i;
                at = std::max(at, item.EndTick + 1);
            }
            EXPECT_EQ(at, bar.BarEnd) << "voice " << v << " bar " << b + 1;
        }
    }
}

TEST(BarBuilding, TiesCrossBarLinesOnEveryMidiChannel)
{
    // Tracks 2, 3 and 12 play on channels 0, 1 and 10.
    for (int32_t ppq : Resolutions) {
        SCOPED_TRACE(ppq);
        TBuiltScore built = BuildLine("track 2: C4 w+q\ntrack 3: C4 w+q\ntrack 12: C4 w+q", ppq);
        for (int m = 0; m < built.Line->StaffCount(); ++m) {
            const TBarNoteObject &second = *built.Line->Staff(m)->BarNotes(1)[1];
            ASSERT_GT(second.Count(), 0);
            EXPECT_TRUE(second.NoteItem(0)->HasFlag(nfTiedFromPrevious)) << "staff " << m;
            EXPECT_TRUE(second.NoteItem(0)->HasFlag(nfCarriedOver)) << "staff " << m;
            EXPECT_NE(second.NoteItem(0)->Source, nullptr) << "staff " << m;
        }
    }
}

TEST(BarBuilding, AnAccordionMelodyWithoutLayoutPlacesItsPitches)
{
    // Without an accordion layout every pitch is its own button, placed by
    // its key, never with an accidental.
    ExpectGoldenAtEveryResolution("key F\ntrack 2 staff=12: C4 q, Eb4 q, G4 h, C5/E5 h, Bb4 h",
                                  "barbuilding_accordion.txt");
}

TEST(BarBuilding, PatternStavesShowNoNotes)
{
    struct Row {
        uint8_t showNoteSymb;
        const char *firstBar;
    } rows[] = {
        {1, ""},   // the bar stays empty
        // eight slash fillers of an eighth
        {2, "0 +1/2 c6 fill\n1/2 +1/2 c6 fill\n1 +1/2 c6 fill\n3/2 +1/2 c6 fill\n2 +1/2 c6 fill\n"
            "5/2 +1/2 c6 fill\n3 +1/2 c6 fill\n7/2 +1/2 c6 fill\n"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(int(row.showNoteSymb));
        TBuildOptions options;
        options.Prepare = [&row](TScoreData &score) {
            score.PrintSection->PrintTrackList->Track(0)->ShowNoteSymb = row.showNoteSymb;
        };
        TBuiltScore built = BuildLine("track 2: C4 q, D4 q, E4 q, F4 q", 96, options);
        auto *bar = dynamic_cast<TBarNotes *>(built.Line->Staff(0)->BarNotes(1)[0].get());
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->Dump(false), row.firstBar);
    }
}

namespace {

// A chord over a held low E, released before bar 2 at two points.
struct TChordReleaseRow {
    const char *Table;
    bool Tied;   // the low E leaves bar 1 tied
};
const TChordReleaseRow ChordReleaseRows[] = {
    // Released just before the bar line: E3 sounds on, tied.
    {"track 2: C4 w:h+q+e+s+t\ntrack 2: E3 w+q\ntrack 2 from=2: r q, D4 h.", true},
    // C4 released on beat 4: the chord lasts as long as E3 sounds, tied.
    {"track 2: C4 w:h+q\ntrack 2: E3 w+q\ntrack 2 from=2: r q, D4 h.", true},
    // Both released on beat 4: bar 2 starts without them.
    {"track 2: C4 w:h+q\ntrack 2: E3 w:h+q\ntrack 2 from=2: r q, D4 h.", false},
};

} // namespace

// A chord ends as a whole, with the last of its notes: one that sounds over
// the bar line keeps the chord sounding. Whether a tie then leaves the bar and whether one
// arrives in the next is one decision.
TEST(BarBuilding, NotesClosedWithTheirChordAreTiedOnBothSidesOrNeither)
{
    for (const TChordReleaseRow &row : ChordReleaseRows)
        for (int32_t ppq : Resolutions) {
            SCOPED_TRACE(std::string(row.Table) + " at " + std::to_string(ppq));
            TBuiltScore built = BuildLine(row.Table, ppq);
            auto *first = dynamic_cast<TBarNotes *>(built.Line->Staff(0)->BarNotes(1)[0].get());
            const TBarNoteObject &second = *built.Line->Staff(0)->BarNotes(1)[1];
            ASSERT_NE(first, nullptr);
            EXPECT_EQ(first->LeavesTie(52), row.Tied);
            bool arriving = false;
            for (int i = 0; i < second.Count(); ++i)
                arriving |= second.NoteItem(i)->Key == 52 && second.NoteItem(i)->HasFlag(nfTiedFromPrevious);
            EXPECT_EQ(arriving, row.Tied);
        }
}

// Building bars reads the song: a note's time, pitch, length and velocity
// stay as they were, whatever the staff (only an accordion staff may write
// its row and bellows direction into the note's attributes).
TEST(BarBuilding, BuildingBarsLeavesTheSongsNotesAsTheyWere)
{
    const char *tables[] = {
        ("key Eb\ntime 3/4\ntrack 2 staff=1 voices: r ~7, Bb4 ~233:~262, G4 ~246:~250, Eb5 ~474:~430\n"
         "track 2 voice=4: Eb3 ~12:~1420, G3 ~14:~1400, Bb3 ~1414:~1390"),
        "track 10 drum: k36/k42 e, k42 e, k38/k42 e, k49 e, k36 h",
        "key F\ntrack 2 staff=12: C4 q, Eb4 q, G4 h, C5/E5 h, Bb4 h",
        "key C#\ntrack 2: F4! q, C4^ q, D4 q3, E4 q3, F4 q3:e, G4 %5, A4 w+q",
    };
    auto notesOf = [](const TTapeSong &song, int trackNr) {
        std::vector<std::string> lines;
        const TPart &part = *song.Track(trackNr)->Parts->Part(0);
        std::vector<std::unique_ptr<TNoteMsg>> notes;
        part.NotesInRange(0, song.TaktArtList.BarToTick(100), notes);
        for (const auto &n : notes)
            lines.push_back(std::to_string(n->StartTick) + " " + std::to_string(int(n->Key)) + " " +
                            std::to_string(n->Length) + " " + std::to_string(int(n->Velocity)));
        return lines;
    };
    for (const char *table : tables)
        for (int32_t ppq : Resolutions) {
            SCOPED_TRACE(std::string(table) + " at " + std::to_string(ppq));
            const int trackNr = std::string(table).find("track 10") != std::string::npos ? 10 : 2;
            TSongFixture untouched = BuildSongFixture(table, ppq);
            const std::vector<std::string> before = notesOf(*untouched.Song, trackNr);
            TBuildOptions options;
            options.Prepare = [trackNr](TScoreData &score) {
                if (trackNr == 10)
                    GiveDrumMap(score);
            };
            TBuiltScore built = BuildLine(table, ppq, options);
            EXPECT_FALSE(before.empty());
            EXPECT_EQ(notesOf(*built.Fixture.Song, trackNr), before);
        }
}

TEST(BarBuilding, AnAccordionMelodyOnTheButtonsOfALayout)
{
    // The staff's layout gives each pitch a button (the staff position), a
    // row and the bellows direction; a chord keeps one direction.
    TBuildOptions options;
    options.Prepare = [](TScoreData &score) {
        score.PrintSection->PrintTrackList->Track(0)->HarmonicaLayout = GcfHarmonicaLayout();
    };
    ExpectGoldenAtEveryResolution("track 2 staff=12: C4 q, E4 q, G4 e, A4 e, F4 q, C5/E5 h, G4/B4 h",
                                  "barbuilding_accordion_layout.txt", options);
}

// The print track's own symbols stand at song ticks, as they are painted,
// also when the track's part starts later than the song.
TEST(BarBuilding, PrintTrackSymbolsStandAtSongTicks)
{
    for (int32_t ppq : Resolutions) {
        SCOPED_TRACE(ppq);
        TBuildOptions options;
        options.Prepare = [ppq](TScoreData &score) {
            // A whole-bar repeat sign on bar 3.
            score.PrintSection->PrintTrackList->Track(0)->TrackGraficList->AddSymbol(
                8 * ppq, 0, 0, 110, 0, 0, 0, 0, nullptr);
        };
        TBuiltScore built =
            BuildLine("track 2 part=2 from=2: C4 q, D4 q, E4 q, F4 q, G4 q, A4 q, B4 q, C5 q", ppq, options);
        auto &bars = built.Line->Staff(0)->BarNotes(1);
        ASSERT_EQ(bars.size(), 3u);
        EXPECT_EQ(built.Fixture.Song->Track(2)->Parts->Part(0)->PartStart, 4 * ppq);
        auto *second = dynamic_cast<TBarNotes *>(bars[1].get());
        auto *third = dynamic_cast<TBarNotes *>(bars[2].get());
        ASSERT_TRUE(second && third);
        EXPECT_EQ(second->Dump(), "0 +1 c8 k60\n1 +1 c8 k62\n2 +1 c8 k64\n3 +1 c8 k65\n");
        EXPECT_EQ(third->Dump(), "0 +4 c25 fill\n");
    }
}

// The lower staff of a piano system is a bass staff: a chord above its middle
// line turns its stem down, one below it up.
TEST(BarBuilding, TheLowerStaffOfAPianoSystemTurnsStemsAtItsMiddleLine)
{
    for (int32_t ppq : Resolutions) {
        SCOPED_TRACE(ppq);
        TBuiltScore built = BuildLine("track 2 staff=1: C5 w\ntrack 2 voice=4: F3/A3/D4 h, G2/D3 h", ppq);
        auto *lower = dynamic_cast<TBarNotes *>(built.Line->Staff(0)->BarNotes(5)[0].get());
        ASSERT_NE(lower, nullptr);
        ASSERT_EQ(lower->Count(), 5);
        EXPECT_EQ(lower->StemOf(0), sdDown);   // D4 and F3 over the bass middle line D3
        EXPECT_EQ(lower->StemOf(3), sdUp);     // G2 and D3
    }
}

// A line break between two bars changes nothing about the tie: a note closed
// with its chord before the bar line arrives untied on the next line, one
// that leaves tied arrives tied.
TEST(BarBuilding, TiesAcrossALineBreakFollowTheBarBefore)
{
    for (const TChordReleaseRow &row : ChordReleaseRows)
        for (int32_t ppq : Resolutions) {
            SCOPED_TRACE(std::string(row.Table) + " at " + std::to_string(ppq));
            TSongFixture fixture = BuildSongFixture(row.Table, ppq);
            TTapeSong &song = *fixture.Song;
            TScoreData &score = *fixture.Score;
            TScoreBase engine;
            engine.Song = &song;
            engine.TimeSignatures = &song.TaktArtList;
            engine.Keys = &song.TuneList;
            engine.Score = &score;
            engine.ScoreBarCount = 2;
            std::vector<std::unique_ptr<TPageLineObject>> lines;
            for (int b = 1; b <= 2; ++b) {
                auto infos = engine.NewBarInfos();
                uint16_t style = 0;
                int32_t start = 0;
                song.TaktArtList.BarInfo(b, style, start);
                infos->AddBar(b, b, b + 1, b - 1, b == 1, style, true, false, start, 0, 0, false, 0, 0);
                lines.push_back(std::make_unique<TPageLineObject>(b, 0, std::move(infos),
                                                                  score.PrintSection->PrintTrackList.get(), nullptr,
                                                                  0, 0, 300, 1.0));
            }
            engine.ResetStaffState();
            engine.BuildBars(nullptr, 1, *lines[0], 1);
            engine.BuildBars(nullptr, 2, *lines[1], 2);
            auto *first = dynamic_cast<TBarNotes *>(lines[0]->Staff(0)->BarNotes(1)[0].get());
            const TBarNoteObject &second = *lines[1]->Staff(0)->BarNotes(1)[0];
            ASSERT_NE(first, nullptr);
            EXPECT_EQ(first->LeavesTie(52), row.Tied);
            bool arriving = false;
            for (int i = 0; i < second.Count(); ++i)
                arriving |= second.NoteItem(i)->Key == 52 && second.NoteItem(i)->HasFlag(nfTiedFromPrevious);
            EXPECT_EQ(arriving, row.Tied);
        }
}
