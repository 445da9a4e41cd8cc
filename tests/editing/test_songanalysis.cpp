// The song analyser's recognition on small songs built here and on a real
// file, the chord names it writes, and the MIDI analyser's figures.
#include "editing/song/songanalysis.h"

#include "document/song.h"
#include "editing/songedit.h"
#include "editing/undowindow.h"
#include "editharness.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/events/collections.h"
#include "song/events/counters.h"
#include "song/partkinds.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"

#include <gtest/gtest.h>

namespace {

// On and Length are in ticks. The velocity is not part of it, as AddNotes gives each note 90.
struct TNoteSpec {
    int32_t On;
    int32_t Length;
    uint8_t Key;
};

void AddNotes(TPart &part, const std::vector<TNoteSpec> &notes)
{
    for (const TNoteSpec &n : notes) {
        // The status carries no channel, whatever track the part is on. The channel is the one
        // AddTrack hands to the track's Setup, so a drum track is one set up with channel 9.
        part.Notes->AddMsg(n.On, 0x90, n.Key, 90, 0, nullptr);
        part.Notes->AddMsg(n.On + n.Length, 0x80, n.Key, 0, 0, nullptr);
    }
}

// A track of the song with one part over bars 1..bars.
TPart &AddTrack(TTapeSong &song, int track, uint8_t channel, int32_t bars, uint8_t condition = 0)
{
    song.Track(track)->Setup("T" + std::to_string(track), 2, channel, condition, 100, 0, nullptr, true);
    // Bars count from 1, so the start of bar bars + 1 less one is the last tick of the part: four
    // bars of 4/4 end at 1536 - 1 = 1535.
    const int32_t end = song.TaktArtList.BarToTick(bars + 1) - 1;
    song.Track(track)->Parts->Add(std::make_unique<TPart>("Part", 0, end, 0, 2, bars, 1));
    // The track owns the part; the caller gets a reference to the one just added, taken as the
    // last in the list.
    return *song.Track(track)->Parts->Part(song.Track(track)->Parts->Count() - 1);
}

// Block chords, one per bar: each list of keys sounds for the whole bar.
std::vector<TNoteSpec> BarChords(const TTapeSong &song, const std::vector<std::vector<uint8_t>> &bars)
{
    std::vector<TNoteSpec> notes;
    for (size_t b = 0; b < bars.size(); ++b) {
        const int32_t start = song.TaktArtList.BarToTick(int32_t(b) + 1);
        // Measured to the start of the next bar, so the length follows the time signature: 384
        // ticks in 4/4, 288 in 6/8. An empty list of keys leaves its bar silent.
        const int32_t length = song.TaktArtList.BarToTick(int32_t(b) + 2) - start;
        for (uint8_t key : bars[b])
            notes.push_back({start, length, key});
    }
    return notes;
}

// C F G7 C: right-hand chords over a bass line.
std::unique_ptr<TTapeSong> CadenceSong(int numerator, int denominator)
{
    auto song = std::make_unique<TTapeSong>("cadence");
    // The time signature has to be set before the tracks are added, since both the end of the
    // parts and the starts of the chords come from BarToTick.
    song->TaktArtList.ResetFrom(0, numerator, denominator);
    AddNotes(AddTrack(*song, 1, 0, 4), BarChords(*song, {{60, 64, 67}, {60, 65, 69}, {59, 62, 65, 67}, {60, 64, 67}}));
    AddNotes(AddTrack(*song, 2, 1, 4), BarChords(*song, {{48}, {41}, {43}, {48}}));
    return song;
}

std::string ChordTexts(const std::vector<std::unique_ptr<TStrCounter>> &chords)
{
    // The chord's own text ends in a blank, hence "0:C |" for a C at tick 0.
    std::string out;
    for (const auto &chord : chords)
        out += std::to_string(chord->Tick) + ":" + chord->GetText() + "|";
    return out;
}

std::string ChordTexts(const TStrCounterColl &chords)
{
    // Same format as for the analysis result, so chords stored in the song compare against the
    // same strings.
    std::string out;
    for (int i = 0; i < chords.Count(); ++i)
        out += std::to_string(chords.Entry(i)->Tick) + ":" + chords.Entry(i)->GetText() + "|";
    return out;
}

} // namespace

TEST(SongAnalysis, ACadenceGivesItsChordsAndKeyIn44And68)
{
    // The same chords in both signatures: only the bar starts move, in steps of 384 or 288 ticks.
    for (const auto &[num, den, expected] : std::vector<std::tuple<int, int, std::string>>{
             {4, 4, "0:C |384:F |768:G7 |1152:C |"}, {6, 8, "0:C |288:F |576:G7 |864:C |"}}) {
        auto song = CadenceSong(num, den);
        const TSongAnalysis analysis = AnalyseSong(*song, 1);
        EXPECT_EQ(ChordTexts(analysis.Chords), expected) << num << "/" << den;
        EXPECT_TRUE(analysis.Key.Found);
        EXPECT_EQ(analysis.Key.Key, 0);
        EXPECT_FALSE(analysis.Key.Flats);
    }
}

TEST(SongAnalysis, DrumsAndMutedTracksDoNotNameChords)
{
    auto song = CadenceSong(4, 4);
    // Drums in every bar, and a muted track holding an E flat minor chord.
    AddNotes(AddTrack(*song, 3, 9, 4), BarChords(*song, {{36, 38, 42}, {37, 39, 42}, {36, 39, 42}, {37, 38, 42}}));
    // Keys 51, 54 and 58 are E flat, G flat and B flat. They sound against the C chord of bar 1
    // and would disturb its name if the muted track were counted.
    AddNotes(AddTrack(*song, 4, 2, 4, NTC_Hide), BarChords(*song, {{51, 54, 58}, {}, {}, {}}));
    EXPECT_EQ(ChordTexts(AnalyseSong(*song, 1).Chords), "0:C |384:F |768:G7 |1152:C |");

    // A muted track counts for the key: a G major scale alone gives G.
    TTapeSong scale("scale");
    std::vector<TNoteSpec> notes;
    int32_t tick = 0;
    // The tick is raised before it is used, so the first note starts at 96, and the eleven notes
    // follow without a gap up to 1152.
    for (uint8_t key : {67, 69, 71, 72, 74, 76, 78, 79, 67, 71, 74})
        notes.push_back({tick += 96, 96, key});
    AddNotes(AddTrack(scale, 1, 0, 4, NTC_Hide), notes);
    const TSongAnalysis analysis = AnalyseSong(scale, 1);
    EXPECT_TRUE(analysis.Key.Found);
    // The key is an index of its own, not a pitch class: G has pitch class 7 but is 9 here, while
    // C is 0.
    EXPECT_EQ(analysis.Key.Key, 9);
    EXPECT_TRUE(analysis.Chords.empty());
}

TEST(SongAnalysis, AFinalChordEndingMidBarIsNamed)
{
    auto song = std::make_unique<TTapeSong>("end");
    // The last chord lasts 192 ticks, from 768 to 960, and so fills only half of bar 3. It must be
    // named once at the bar's start, with no further entry for the silent half.
    AddNotes(AddTrack(*song, 1, 0, 3),
             {{0, 384, 60}, {0, 384, 64}, {0, 384, 67}, {384, 384, 60}, {384, 384, 65}, {384, 384, 69},
              {768, 192, 55}, {768, 192, 59}, {768, 192, 62}});
    EXPECT_EQ(ChordTexts(AnalyseSong(*song, 1).Chords), "0:C |384:F |768:G |");
    EXPECT_EQ(SongLastBar(*song), 3);
}

TEST(SongAnalysis, ASongWithoutNotesGetsNoChordsAndNoKey)
{
    TTapeSong empty("empty");
    // The start value of -1 makes sure that the 100 checked below was really reported, also for a
    // song without a single note.
    int calls = 0, last = -1;
    const TSongAnalysis analysis = AnalyseSong(empty, 1, [&](int percent) {
        ++calls;
        last = percent;
    });
    EXPECT_TRUE(analysis.Chords.empty());
    EXPECT_FALSE(analysis.Key.Found);
    EXPECT_EQ(last, 100);
    // Here there is a track with a part but no notes, which is a different way to be empty than
    // having no tracks in use.
    TTapeSong silent("silent");
    AddTrack(silent, 1, 0, 4);
    EXPECT_TRUE(AnalyseSong(silent, 1).Chords.empty());
    EXPECT_FALSE(AnalyseSong(silent, 1).Key.Found);
}

TEST(SongAnalysis, RootsAreTriedFromCDownwards)
{
    // C, E, G and A with equal weight fit both C6 and Am7, so the order in which roots are tried
    // decides. C comes first and wins over A.
    TPitchWeights weights{};
    for (int pc : {0, 4, 7, 9})
        weights[size_t(pc)] = 3;
    const TRecognizedChord chord = FindChordPattern(weights, 3);
    EXPECT_EQ(chord.Root, 0);
    EXPECT_EQ(chord.Type, 11);
    // Bit n of the mask stands for pitch class n, so 0x1 and 0x10 are C and E. The argument 1
    // yields two classes: it counts from zero.
    EXPECT_EQ(TopPitchClassSet(weights, 1), 0x1 | 0x10);   // ties go to the lower class
}

// Weightings reaching the rows of the recognition: the found candidates
// (three, four, five notes) and the bass decide.
TEST(SongAnalysis, RecognitionChoosesByCandidatesAndBass)
{
    struct TCase {
        const char *Name;
        std::vector<std::pair<int, int>> Weights;   // pitch class, weight
        int Bass;
        int Root, Type;
    };
    // Root 12 with type 29 is the answer when no chord is found, and bass 127 means that there is
    // no bass. The bass can change the root: A, C and E (9, 0, 4) over F (5) give F A C E, so the
    // root becomes 5 with type 10. It does not always do so: the G seventh chord keeps its root
    // and type with or without G in the bass.
    const std::vector<TCase> cases = {
        {"nothing", {{0, 2}, {1, 2}}, 127, 12, 29},
        {"only a bass", {{0, 2}, {6, 2}}, 0, 12, 29},
        {"three", {{2, 3}, {6, 2}, {9, 2}}, 127, 2, 0},
        {"three and four of one root: three", {{0, 3}, {4, 2}, {7, 2}, {1, 1}}, 127, 0, 0},
        {"four", {{7, 3}, {11, 2}, {2, 2}, {5, 2}}, 127, 7, 12},
        {"three and five: five on the same root", {{0, 5}, {4, 4}, {7, 4}, {10, 3}, {2, 3}}, 127, 0, 24},
        {"four and five of one root", {{0, 5}, {4, 4}, {7, 3}, {11, 4}, {2, 1}}, 127, 0, 25},
        {"a minor triad over the sixth below: major seventh on the bass", {{9, 3}, {0, 2}, {4, 2}, {3, 1}}, 5, 5, 10},
        {"only three pitch classes: every candidate is the triad", {{0, 3}, {5, 2}, {7, 2}}, 7, 0, 2},
        {"sus with its fifth in the bass", {{0, 3}, {5, 2}, {7, 2}, {3, 1}}, 7, 7, 13},
        {"the three-note candidate on the bass wins", {{0, 4}, {9, 4}, {7, 3}, {4, 2}, {6, 1}}, 9, 9, 7},
        {"four on the bass stays", {{7, 3}, {11, 2}, {2, 2}, {5, 2}}, 7, 7, 12},
    };
    for (const TCase &c : cases) {
        // The braces set all classes to zero, so just the listed ones count.
        TPitchWeights weights{};
        for (const auto &[pc, w] : c.Weights)
            weights[size_t(pc)] = w;
        const TRecognizedChord chord = RecognizeChord(weights, c.Bass);
        EXPECT_EQ(chord.Root, c.Root) << c.Name;
        EXPECT_EQ(chord.Type, c.Type) << c.Name;
    }
}

TEST(SongAnalysis, BarsSplitAtTheDenominatorsNote)
{
    const int32_t q = 96;
    EXPECT_EQ(HalfBarSplit(2, 2, q), 192);
    // The split falls after half the beats, rounded up: 5/4 splits after three quarters at 288,
    // 7/4 after four at 384. The first entry is for n = 2.
    const std::vector<int32_t> quarters = {96, 192, 192, 288, 288, 384};
    for (int n = 2; n <= 7; ++n)
        EXPECT_EQ(HalfBarSplit(n, 4, q), quarters[size_t(n - 2)]) << n << "/4";
    // Up to 8/8 the same rounding holds, so 7/8 splits after four eighths at 192. From 9/8 to 12/8
    // the split stays at six eighths, 288, where rounding would give 240 for 9/8.
    const std::vector<int32_t> eighths = {48, 96, 96, 144, 144, 192, 192, 288, 288, 288, 288};
    for (int n = 2; n <= 12; ++n)
        EXPECT_EQ(HalfBarSplit(n, 8, q), eighths[size_t(n - 2)]) << n << "/8";
    // Zero means that the bar is not split: too many beats for the denominator, or just one.
    EXPECT_EQ(HalfBarSplit(13, 8, q), 0);
    EXPECT_EQ(HalfBarSplit(8, 4, q), 0);
    EXPECT_EQ(HalfBarSplit(1, 4, q), 0);
}

TEST(SongAnalysis, ChordSymbolsBySpellingModeAndBass)
{
    struct TCase {
        int Root, Type, Mode;
        bool Flats;
        int Bass;
        const char *Text;
    };
    // Mode 0 gives the shortest symbol and leaves out the bass. Mode 1 adds the bass and sevenths
    // such as j7, and mode 2 also writes b9, 9 or #11. No slash appears when the bass is the root
    // or 127. Flats governs the bass name as well: class 8 is Ab in one row, and class 3 is D# in
    // another. Each symbol ends in a blank.
    const std::vector<TCase> cases = {
        {0, 0, 1, false, 0, "C "},         {1, 1, 1, false, 127, "C#m "},     {1, 1, 1, true, 127, "Dbm "},
        {10, 5, 0, true, 127, "Bb "},      {10, 5, 1, true, 127, "Bbj7 "},    {10, 19, 2, true, 127, "Bbj7#11 "},
        {7, 12, 0, false, 11, "G7 "},      {7, 12, 1, false, 11, "G7/B "},    {7, 12, 2, true, 5, "G7/F "},
        {6, 21, 2, false, 127, "F#7b9 "},  {6, 21, 1, false, 127, "F#7 "},    {3, 16, 1, true, 8, "Ebm7b5/Ab "},
        {8, 15, 2, false, 3, "G#m9/D# "},  {11, 29, 1, false, 127, "B "},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(ChordSymbolText(c.Root, c.Type, c.Mode, c.Flats, c.Bass), c.Text);
}

TEST(SongAnalysis, TextEntriesCountAsTheAnalyserReportsThem)
{
    struct TCase {
        const char *Text;
        bool Chord;
        TTextFigures Expected;
    };
    // The long lyric rows sit on the limit: 21 letters up to u count, 20 letters up to t do not.
    // In the chord rows a blank followed by more text counts as words and as an error, while a
    // blank at the end does not.
    const std::vector<TCase> cases = {
        {"word ", false, {}},
        {"a b", false, {}},   // the last character is not looked at
        {"ab cd", false, {0, 1, 0, 0, 0, 0}},
        {"ab  x", false, {0, 1, 0, 0, 0, 0}},   // the second blank is the further character
        {"ab - x", false, {0, 1, 0, 0, 0, 0}},
        {"ab  ", false, {}},
        {"one -", false, {}},
        {"abcdefghijklmnopqrstu", false, {0, 0, 1, 0, 0, 0}},
        {"abcdefghijklmnopqrst", false, {}},
        {"C G7", true, {0, 0, 0, 0, 1, 1}},
        {"Am7 ", true, {}},
        {"Qxz", true, {0, 0, 0, 0, 0, 1}},
    };
    for (const TCase &c : cases) {
        // New figures for each row, so that counts from one text cannot reach the next.
        TTextFigures figures;
        CountTextEntry(c.Text, c.Chord, figures);
        EXPECT_EQ(figures.LyricSentences, c.Expected.LyricSentences) << c.Text;
        EXPECT_EQ(figures.LongLyrics, c.Expected.LongLyrics) << c.Text;
        EXPECT_EQ(figures.ChordWords, c.Expected.ChordWords) << c.Text;
        EXPECT_EQ(figures.ChordErrors, c.Expected.ChordErrors) << c.Text;
    }
}

// The analysis and the initial key are one step: undo gives the song back
// also when its chord list was empty before.
TEST(SongAnalysis, TheAnalysisIsOneUndoableStep)
{
    auto song = CadenceSong(4, 4);
    // A first key other than the 0 the analysis finds, so the check on the key shows that it was
    // really written.
    song->TuneList.SetFirstKey(5);
    song->EnsureScoreData();
    TPrintTrackList &staves = *song->GetScoreData(0)->PrintSection->PrintTrackList;
    // With chords off on every staff, switching them on for the first has something to change and
    // returns true.
    for (int i = 0; i < staves.Count(); ++i)
        staves.Track(i)->Chords = false;
    const int32_t chordHeight = song->GetScoreData(0)->PrintSection->CHigh;
    // Taken after the preparations above, as this is the state that undo must restore.
    const std::string before = SongText(*song);
    {
        // The chords, the key and the staff settings all go through this one edit, so its commit
        // leaves a single entry in the undo list.
        TSongEdit edit(*song, 13221);
        RecordSongAnalysis(edit, AnalyseSong(*song, 1), true);
        EXPECT_TRUE(SwitchChordsOnForFirstStaff(edit, 0));
        edit.Commit();
    }
    EXPECT_EQ(ChordTexts(song->ChordList), "0:C |384:F |768:G7 |1152:C |");
    EXPECT_EQ(song->TuneList.GetFirstKey(), 0);
    EXPECT_TRUE(staves.Track(0)->Chords);
    // Both positions derive from the chord height read before the edit; the half is an integer
    // division.
    EXPECT_EQ(staves.Track(0)->yFirst, 2 * chordHeight);
    EXPECT_EQ(staves.Track(0)->yChord, chordHeight / 2);
    EXPECT_EQ(song->UndoStore.UndoList().Count(), 1);
    const std::string after = SongText(*song);
    // The window works on the song without owning it, so the song has to outlive it.
    TRecordingUndoWindow window(song.get());
    UndoRedo(window, true);
    EXPECT_EQ(SongText(*song), before);
    UndoRedo(window, false);
    EXPECT_EQ(SongText(*song), after);
}

// On a real piece: the opening bars of a prelude of broken chords.
TEST(SongAnalysis, APreludeOpensWithItsHarmonies)
{
    auto song = ImportSong("bach_846.mid");
    const TSongAnalysis analysis = AnalyseSong(*song, 1);
    ASSERT_GE(analysis.Chords.size(), 8u);
    std::string first;
    // The start of bar 9, so the names collected are those of bars 1 to 8. Their ticks are left
    // out of the comparison.
    const int32_t bar9 = song->TaktArtList.BarToTick(9);
    for (const auto &chord : analysis.Chords)
        if (chord->Tick < bar9)
            first += chord->GetText() + "|";
    // This arrangement lies an octave up: no bass below 55, so no slash
    // basses; bar 2 (D F A C over C) reads as F6, the same pitch classes.
    EXPECT_EQ(first, "C |F6 |G7 |C |Am |D7 |G |Cj7 |");

    EXPECT_TRUE(analysis.Key.Found);
    EXPECT_EQ(analysis.Key.Key, 0);
}
