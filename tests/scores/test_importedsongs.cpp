// Small MIDI files imported as a user opens them and laid out on pages: the
// lyrics of a karaoke file under the melody they are sung to, the page head
// with and without the file's tempo and copyright, the key of a file that
// names none, a line two instruments double and a piano's two hands on two
// unnamed tracks.
#include "document/midifiles/smfimport.h"
#include "document/song.h"
#include "engine/pagetexts.h"
#include "engine/scorepages.h"
#include "layout/noteitem.h"
#include "layout/pagelines.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "midifiles/smfbuilder.h"
#include "support/fixedmetrics.h"
#include "support/golden.h"
#include "support/pagespictures.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// The file imported (as a karaoke file when asked) and laid out.
std::unique_ptr<TLaidOutScore> LayOutBytes(const Bytes &bytes, const std::string &name, bool karaoke)
{
    auto r = std::make_unique<TLaidOutScore>();
    r->Song = std::make_unique<TTapeSong>(name);
    TSmfImportOptions options;
    options.Read.KaraokeFile = karaoke;
    TSmfImport reader(*r->Song, options, nullptr);
    EXPECT_TRUE(reader.ImportMemory(bytes).Ok()) << name;
    r->Song->EnsureScoreData();
    r->Score = r->Song->GetScoreData(0);
    if (r->Score)
        r->Pages = std::make_unique<TScorePages>(*r->Song, *r->Score, 96, r->Measure);
    return r;
}

TrackBuilder &NoteOf(TrackBuilder &t, uint32_t delta, uint8_t channel, uint8_t key, uint32_t length)
{
    return t.Ev(delta, {uint8_t(0x90 | channel), key, 90}).Ev(length, {uint8_t(0x80 | channel), key, 0});
}

// A karaoke song at 96 ticks per quarter: drums first, then a piano on every
// beat, then the melody, and the words as text events of a track of their
// own, with line and verse marks, a word of one letter and words of two
// syllables.
Bytes KaraokeWithWordsOnATextTrack()
{
    struct Syllable {
        uint32_t Tick;
        const char *Text;
        uint8_t Key;
    };
    static const Syllable Song[] = {
        {0, "\\Walk", 67},  {96, "ing", 69},   {192, " down", 71}, {240, " the", 72}, {288, " road", 74},
        {384, " a", 72},    {480, " lone", 71}, {576, "/Sing", 69}, {672, "ing", 67},  {768, " all", 66},
        {864, " a", 67},    {912, "long", 69},  {960, " the", 71},  {1056, " way", 67},
    };
    TrackBuilder conductor, words, drums, piano, melody;
    conductor.Text(0, 0x03, "Walking").Tempo(0, 600000).Meta(0, 0x58, {4, 2, 24, 8}).Meta(0, 0x59, {1, 0}).End();
    words.Text(0, 0x03, "Words").Text(0, 0x01, "@KMIDI KARAOKE FILE").Text(0, 0x01, "@TWalking");
    uint32_t at = 0;
    for (const Syllable &s : Song) {
        words.Text(s.Tick - at, 0x01, s.Text);
        at = s.Tick;
    }
    words.End();
    drums.Text(0, 0x03, "Drums");
    for (int beat = 0; beat < 16; ++beat)
        NoteOf(drums, beat == 0 ? 0 : 48, 9, beat % 2 ? 38 : 36, 48);
    drums.End();
    piano.Text(0, 0x03, "Piano").Ev(0, {0xC1, 0});
    for (int beat = 0; beat < 16; ++beat)
        piano.Ev(beat == 0 ? 0 : 6, {0x91, 55, 70}).Ev(0, {59, 70}).Ev(0, {62, 70}).Ev(90, {0x81, 55, 0})
            .Ev(0, {59, 0}).Ev(0, {62, 0});
    piano.End();
    melody.Text(0, 0x03, "Melody").Ev(0, {0xC0, 73});
    at = 0;
    for (size_t i = 0; i < std::size(Song); ++i) {
        const uint32_t end = i + 1 < std::size(Song) ? Song[i + 1].Tick : 1152;
        NoteOf(melody, Song[i].Tick - at, 0, Song[i].Key, end - Song[i].Tick);
        at = end;
    }
    melody.End();
    return SmfBuilder().Header(1, 5, 96).Track(conductor).Track(words).Track(drums).Track(piano).Track(melody).bytes;
}

TEST(ImportedSongs, KaraokeWordsOnATextTrackStandUnderTheMelody)
{
    auto r = LayOutBytes(KaraokeWithWordsOnATextTrack(), "walking.kar", true);
    ASSERT_TRUE(r->Pages);
    const TPrintTrackList &staves = *r->Score->PrintSection->PrintTrackList;
    std::string withLyrics;
    for (int i = 0; i < staves.Count(); ++i)
        if (staves.Track(i)->Lyrics)
            withLyrics += staves.Track(i)->TrackTitle;
    EXPECT_EQ(withLyrics, "Melody");
    EXPECT_TRUE(r->Song->ChordList.Empty());   // no syllable is taken for a chord
    EXPECT_TRUE(MatchesGoldenText(PagesPictures(*r->Pages), SONAVIA_TEST_DATA "/karaoke_text_track.txt"));
}

// A karaoke song whose melody plays its first four bars only: the words go
// on over eight bars more, two a bar on beats 2 and 4, while a piano keeps
// its half notes on beats 1 and 3 and the drums play on.
Bytes KaraokeWordsOverARestingMelody()
{
    static const char *const Sung[] = {"\\Out", " in", " the", " rain", " we", " walk", " the", " street",
                                       " and", " the", " sky", " is", " grey", " and", " wide", " and"};
    static const char *const Spoken[] = {"/Count", " the", " stars", " that", " fall", " a", "way", " from",
                                         " us", " and", " hold", " your", " breath", " for", " one", " more"};
    TrackBuilder conductor, words, drums, piano, melody;
    conductor.Text(0, 0x03, "Rain").Tempo(0, 500000).Meta(0, 0x58, {4, 2, 24, 8}).End();
    words.Text(0, 0x03, "Words").Text(0, 0x01, "@KMIDI KARAOKE FILE");
    melody.Text(0, 0x03, "Melody").Ev(0, {0xC0, 73});
    for (int i = 0; i < 16; ++i) {
        words.Text(i == 0 ? 0 : 96, 0x01, Sung[i]);
        NoteOf(melody, 0, 0, uint8_t(67 + (i % 3) * 2), 96);
    }
    for (int i = 0; i < 16; ++i)
        words.Text(192, 0x01, Spoken[i]);   // beats 2 and 4 of bars 5 to 12
    words.End();
    melody.End();
    drums.Text(0, 0x03, "Drums");
    for (int beat = 0; beat < 48; ++beat)
        NoteOf(drums, beat == 0 ? 0 : 48, 9, beat % 2 ? 38 : 36, 48);
    drums.End();
    piano.Text(0, 0x03, "Piano").Ev(0, {0xC1, 0});
    for (int half = 0; half < 24; ++half)
        NoteOf(piano, 0, 1, uint8_t(half % 2 ? 55 : 60), 192);
    piano.End();
    return SmfBuilder().Header(1, 5, 96).Track(conductor).Track(words).Track(drums).Track(piano).Track(melody).bytes;
}

}   // namespace

// The melody's staff stays on every line where words are sung, its rests
// under them, so that no word of the song is lost.
TEST(ImportedSongs, TheWordsOfASongStayWhereItsMelodyRests)
{
    auto r = LayOutBytes(KaraokeWordsOverARestingMelody(), "rain.kar", true);
    ASSERT_TRUE(r->Pages);
    const std::string pictures = PagesPictures(*r->Pages);
    for (const char *word : {"Count", "stars", "fall", "breath", "more"})
        EXPECT_NE(pictures.find(std::string("\" ") + word + "\""), std::string::npos) << word;
    EXPECT_TRUE(MatchesGoldenText(pictures, SONAVIA_TEST_DATA "/karaoke_resting_melody.txt"));
}

namespace {

// A one-track file with its head texts: a tempo at the start and a
// copyright notice, each when given.
Bytes FileWithHead(uint32_t tempoMicros, const std::string &copyright)
{
    TrackBuilder conductor, melody;
    conductor.Text(0, 0x03, "Head");
    if (!copyright.empty())
        conductor.Text(0, 0x02, copyright);
    if (tempoMicros > 0)
        conductor.Tempo(0, tempoMicros);
    conductor.End();
    melody.Text(0, 0x03, "Flute").Ev(0, {0xC0, 73});
    for (int i = 0; i < 8; ++i)
        NoteOf(melody, 0, 0, uint8_t(60 + 2 * (i % 4)), 96);
    melody.End();
    return SmfBuilder().Header(1, 2, 96).Track(conductor).Track(melody).bytes;
}

}   // namespace

// An imported score prints a label of the layout only with its value: the
// tempo the file starts with as a metronome mark just above the first
// system, its copyright notice with its character references read.
TEST(ImportedSongs, APageHeadShowsNoLabelWithoutItsValue)
{
    const struct {
        const char *Name;
        uint32_t Tempo;
        std::string Copyright;
        const char *Left1, *Left2, *Right1, *Right2;
    } cases[] = {
        {"with tempo and author", 666667, "&copy; 2026 A. Writer &amp; Sons &lt;a.writer&gt;", "", "[ = 90",
         "\xA9 2026 A. Writer & Sons <a.writer>", ""},
        {"without tempo and author", 0, "", "", "", "", ""},
    };
    std::string recorded;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        auto r = LayOutBytes(FileWithHead(c.Tempo, c.Copyright), "head.mid", false);
        ASSERT_TRUE(r->Score);
        const TScoreData &score = *r->Score;
        const TPrintSectionData &s = *score.PrintSection;
        EXPECT_EQ(s.TeL1, c.Left1);
        EXPECT_EQ(s.TeL2, c.Left2);
        EXPECT_EQ(s.TeR1, c.Right1);
        EXPECT_EQ(s.TeR2, c.Right2);
        TFixedMetricsRecording canvas(10, 20, 600);
        canvas.Note(c.Name);
        PaintPageTexts(canvas, score, {1, score.LM, score.RM});
        recorded += canvas.Text();
    }
    EXPECT_TRUE(MatchesGoldenText(recorded, SONAVIA_TEST_DATA "/page_head.txt"));
}

namespace {

// A band's trumpet and tenor saxophone play one line in B flat major, the
// tenor alone for soloBars bars of runs in E major in between, in a file
// without a key signature or, with declaredC, one that names C major.
Bytes LineDoubledInTwoTransposingInstruments(bool declaredC = false, int soloBars = 4)
{
    static const int Line[] = {10, 2, 5, 0, 3, 7, 9, 5, 0, 3, 7, 2, 5, 9, 10, 7};   // Bb D F C Eb G A F ...
    static const int Solo[] = {4, 6, 8, 9, 11, 1, 3, 4};                            // E F# G# A B C# D# E
    TrackBuilder conductor, trumpet, tenor;
    conductor.Text(0, 0x03, "Band").Tempo(0, 500000).Meta(0, 0x58, {4, 2, 24, 8});
    if (declaredC)
        conductor.Meta(0, 0x59, {0, 0});
    conductor.End();
    trumpet.Text(0, 0x03, "Trumpet").Ev(0, {0xC0, 56});
    tenor.Text(0, 0x03, "Tenor Sax").Ev(0, {0xC1, 66});
    uint32_t trumpetRest = 0;
    for (int bar = 0; bar < 16; ++bar) {
        const bool solo = bar >= 8 && bar < 8 + soloBars;
        if (solo) {   // a run of sixteenths
            for (int i = 0; i < 16; ++i)
                NoteOf(tenor, 0, 1, uint8_t(60 + Solo[i % 8]), 24);
            trumpetRest += 384;
            continue;
        }
        for (int i = 0; i < 8; ++i) {
            const int pitchClass = Line[(bar * 8 + i) % 16];
            NoteOf(tenor, 0, 1, uint8_t(60 + pitchClass), 48);
            NoteOf(trumpet, trumpetRest, 0, uint8_t(72 + pitchClass), 48);
            trumpetRest = 0;
        }
    }
    trumpet.End();
    tenor.End();
    return SmfBuilder().Header(1, 3, 96).Track(conductor).Track(trumpet).Track(tenor).bytes;
}

// The notes of a staff in the first system of page 1 as spelt: "Bb", "E".
std::string SpeltInFirstSystem(const TScorePages &pages, int staff)
{
    static const char *const Letters[] = {"C", "D", "E", "F", "G", "A", "B"};
    static const char *const Signs[] = {"", "#", "b", ""};
    std::string spelt;
    for (const auto &bar : pages.Line(1, 0).Staff(staff)->BarNotes(1))
        for (int i = 0; bar && i < bar->Count(); ++i) {
            const TNoteItem &item = *bar->NoteItem(i);
            if (item.HasFlag(nfHidden) || item.Key == 0)
                continue;
            const int sign = item.Accidental == 0 ? 0 : (item.Accidental - 1) % 3 + 1;
            spelt += std::string(spelt.empty() ? "" : " ") + Letters[item.Step % 7] + Signs[sign];
        }
    return spelt;
}

}   // namespace

// A file without a key signature gets the key of its notes; a line two
// instruments play is spelt alike in both, at concert pitch, unless the
// arrangement asks for a transposed part.
TEST(ImportedSongs, ALineDoubledInTwoTransposingInstrumentsIsSpeltAlike)
{
    auto r = LayOutBytes(LineDoubledInTwoTransposingInstruments(), "band.mid", false);
    ASSERT_TRUE(r->Pages);
    EXPECT_EQ(r->Song->TuneList.KeyAtBar(1), 12);   // B flat major
    EXPECT_EQ(r->Song->TuneList.KeyAtBar(9), 12);   // four bars of one instrument in another key are no modulation
    const std::string trumpet = SpeltInFirstSystem(*r->Pages, 0), tenor = SpeltInFirstSystem(*r->Pages, 1);
    EXPECT_EQ(trumpet, tenor);
    EXPECT_EQ(trumpet.find('#'), std::string::npos) << trumpet;
    EXPECT_TRUE(MatchesGoldenText(PagesPictures(*r->Pages), SONAVIA_TEST_DATA "/doubled_line.txt"));

    // A transposed part: the trumpet in B flat reads a tone higher, in C.
    TPrintTrackObject &trumpetStaff = *r->Score->PrintSection->PrintTrackList->Track(0);
    trumpetStaff.Transpose = 2;
    r->Pages = std::make_unique<TScorePages>(*r->Song, *r->Score, 96, r->Measure);
    EXPECT_EQ(SpeltInFirstSystem(*r->Pages, 0).find('b'), std::string::npos) << SpeltInFirstSystem(*r->Pages, 0);
}

// In a file that names C major, each staff is spelt in the key of its own
// notes, and a staff that plays another staff's line counts that staff's
// notes too: the doubled line is spelt alike on both, however long the one
// instrument plays alone in another key.
TEST(ImportedSongs, ALineDoubledInASongInCIsSpeltAlike)
{
    const struct {
        int SoloBars;
        const char *Spelt;   // the trumpet's first system, the tenor's alike
    } cases[] = {
        {4, "Bb D F C Eb G A F C Eb G D F A Bb G"},
        {8, "Bb D F C Eb G A F C Eb G D F A Bb G"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.SoloBars) + " bars alone");
        auto r = LayOutBytes(LineDoubledInTwoTransposingInstruments(true, c.SoloBars), "band.mid", false);
        ASSERT_TRUE(r->Pages);
        EXPECT_EQ(r->Song->TuneList.KeyAtBar(1), 0);
        const std::string trumpet = SpeltInFirstSystem(*r->Pages, 0), tenor = SpeltInFirstSystem(*r->Pages, 1);
        EXPECT_EQ(trumpet.substr(0, std::string(c.Spelt).size()), c.Spelt);
        EXPECT_EQ(tenor, trumpet);
    }
    auto r = LayOutBytes(LineDoubledInTwoTransposingInstruments(true, 8), "band.mid", false);
    EXPECT_TRUE(MatchesGoldenText(PagesPictures(*r->Pages), SONAVIA_TEST_DATA "/doubled_line_in_c.txt"));
}

namespace {

// Two tracks without names on one channel, the first with the given program
// over the second's: a ragtime's right hand over its left, as many files
// hold a piano.
Bytes UnnamedTracksOnOneChannel(uint8_t upperProgram, uint8_t lowerProgram)
{
    TrackBuilder conductor, upper, lower;
    conductor.Tempo(0, 500000).Meta(0, 0x58, {2, 2, 24, 8}).End();
    upper.Ev(0, {0xC0, upperProgram});
    lower.Ev(0, {0xC0, lowerProgram});
    static const uint8_t Tune[] = {74, 76, 72, 69, 71, 67, 74, 76, 72, 69, 71, 67, 79, 76, 74, 72};
    for (const uint8_t key : Tune)
        NoteOf(upper, 0, 0, key, 48);
    for (int beat = 0; beat < 8; ++beat)
        NoteOf(lower, 0, 0, uint8_t(beat % 2 ? 55 : 43), 96);
    upper.End();
    lower.End();
    return SmfBuilder().Header(1, 3, 96).Track(conductor).Track(upper).Track(lower).bytes;
}

}   // namespace

// Two unnamed tracks of one piano program, one over the other, are the
// piano's two hands: one instrument on a braced pair of staves, unnamed as a
// piano alone is. Staves named after their programs start with a capital.
TEST(ImportedSongs, UnnamedTracksOfOnePianoAreItsHands)
{
    const struct {
        const char *Name;
        uint8_t Upper, Lower;
        bool Joined;
        const char *Title, *Short;   // the first staff's names where shown
    } cases[] = {
        {"piano hands", 0, 0, true, "", ""},
        {"piano over a cello", 0, 42, false, "Acoustic Grand Piano", "Aco. Gra. Pno."},
        {"organ over a piano", 16, 0, false, "Drawbar Organ", "Dra. Org."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        auto r = LayOutBytes(UnnamedTracksOnOneChannel(c.Upper, c.Lower), "hands.mid", false);
        ASSERT_TRUE(r->Pages);
        const TPrintSectionData &section = *r->Score->PrintSection;
        const TPrintTrackList &staves = *section.PrintTrackList;
        ASSERT_EQ(staves.Count(), 2);
        EXPECT_EQ(staves.Track(0)->ToNext, c.Joined);
        EXPECT_EQ(staves.Track(1)->FromLast, c.Joined);
        EXPECT_EQ(section.TAllways, !c.Joined);
        if (section.TAllways) {
            EXPECT_EQ(staves.Track(0)->TrackTitle, c.Title);
            EXPECT_EQ(staves.Track(0)->ShortTitle, c.Short);
        }
    }
}
