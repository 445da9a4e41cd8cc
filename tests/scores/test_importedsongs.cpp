// Small MIDI files imported as a user opens them and laid out on pages: the
// lyrics of a karaoke file under the melody they are sung to, the words of
// each voice of a choir under its own staff, the page head with and without
// the file's tempo and copyright, the key of a file that names none, a line
// two instruments double and a piano's two hands on two unnamed tracks.
#include "document/files/songfile.h"
#include "document/midifiles/smfimport.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/settingsids.h"
#include "foundation/translate.h"
#include "document/song.h"
#include "engine/pagetexts.h"
#include "engine/scorepages.h"
#include "layout/barspacing.h"
#include "layout/noteitem.h"
#include "layout/pagelines.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/barranges.h"
#include "layout/scoredata.h"
#include "midifiles/smfbuilder.h"
#include "platform/canvas/recordingcanvas.h"
#include "song/document/part.h"
#include "song/events/collections.h"
#include "song/events/graficcollection.h"
#include "song/events/graficcounter.h"
#include "song/maps/timesigmap.h"
#include "support/fixedmetrics.h"
#include "support/golden.h"
#include "support/pagespictures.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <functional>
#include <cstdio>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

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

// A voice of a choir: its notes at 96 ticks per quarter (a syllable with
// each, offset by Late ticks as a singer's timing puts it) and the verse
// syllables its staff should print.
struct TChoirVoice {
    const char *Name;
    uint32_t Length;   // of every note
    std::vector<uint8_t> Keys;
    std::vector<const char *> Words;
    std::vector<int> Late;
    std::vector<std::string> Verse;
};

const TChoirVoice Soprano{"Soprano", 96, {72, 74, 76, 77, 76, 74, 72, 71},
                          {"Sing ", "ye ", "glad ", "hearts ", "to-", "geth-", "er ", "now "}, {}, {}};
// Karaoke marks, a singer's timing and a lone hyphen between syllables.
const TChoirVoice Alto{"Alto", 96, {67, 67, 69, 69, 67, 67, 65, 67},
                       {"\\Al-", "le-", "lu-", "ia ", "/Al", "-", "lu-", "ia "}, {5, -7, 0, 3, -4, 0, 6, 0},
                       {"Al_", "le_", "lu_", "ia", "Al_", "lu_", "ia"}};
const TChoirVoice Tenor{"Tenor", 96, {60, 62, 64, 65, 64, 62, 64, 62},
                        {"Ho-", "san-", "na ", "in ", "the ", "high-", "est ", "Lord "}, {},
                        {"Ho_", "san_", "na", "in", "the", "high_", "est", "Lord"}};
const TChoirVoice Bass{"Bass", 192, {48, 43, 45, 41}, {"Praise ", "him ", "a-", "bove "}, {},
                       {"Praise", "him", "a_", "bove"}};
// A track of words without notes.
const TChoirVoice Words{"Words", 96, {}, {"Al-", "le-", "lu-", "ia "}, {}, {}};

// The voices in file order, each on its own channel with choir aahs, with
// their words as lyric events of their own tracks where sung.
Bytes ChoirFile(const std::vector<const TChoirVoice *> &voices, const std::vector<bool> &sung)
{
    TrackBuilder conductor;
    conductor.Text(0, 0x03, "Choir").Tempo(0, 600000).Meta(0, 0x58, {4, 2, 24, 8}).End();
    SmfBuilder file;
    file.Header(1, uint16_t(voices.size() + 1), 96).Track(conductor);
    for (size_t v = 0; v < voices.size(); ++v) {
        const TChoirVoice &voice = *voices[v];
        const auto channel = uint8_t(v);
        TrackBuilder track;
        track.Text(0, 0x03, voice.Name).Ev(0, {uint8_t(0xC0 | channel), 52});
        // Each note's end before the next note and a syllable said early.
        std::vector<std::pair<uint32_t, std::string>> events;   // tick, bytes (lyric text after "L")
        for (size_t i = 0; i < voice.Words.size(); ++i) {
            const uint32_t on = uint32_t(i) * voice.Length;
            const int late = i < voice.Late.size() ? voice.Late[i] : 0;
            if (i < voice.Keys.size()) {
                events.push_back({on + voice.Length, {char(0x80 | channel), char(voice.Keys[i]), 0}});
                events.push_back({on, {char(0x90 | channel), char(voice.Keys[i]), 80}});
            }
            if (sung[v])
                events.push_back({uint32_t(int(on) + late), std::string("L") + voice.Words[i]});
        }
        std::stable_sort(events.begin(), events.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        uint32_t now = 0;
        for (const auto &[tick, bytes] : events) {
            if (bytes[0] == 'L')
                track.Text(tick - now, 0x05, bytes.substr(1));
            else
                track.Ev(tick - now, {uint8_t(bytes[0]), uint8_t(bytes[1]), uint8_t(bytes[2])});
            now = tick;
        }
        file.Track(track.End());
    }
    return file.bytes;
}

// The verse syllables of a track's parts, each as "text@song tick".
std::vector<std::string> VerseOf(const TTapeSong &song, const std::string &name)
{
    std::vector<std::string> verse;
    for (int t = 2; t < TTapeSong::TrackCount; ++t) {
        const TTrackHeader &track = *song.Track(t);
        if (track.TrackName != name)
            continue;
        for (int p = 0; p < track.Parts->Count(); ++p)
            for (const TStrCounter *e : *track.Parts->Part(p)->Lyrics)
                verse.push_back(e->Text + "@" + std::to_string(track.Parts->Part(p)->PartStart + e->Tick) +
                                (e->GetSuffixCode() == 1 ? "" : " verse " + std::to_string(e->GetSuffixCode())));
    }
    return verse;
}

std::vector<std::string> ExpectedVerse(const TChoirVoice &voice)
{
    std::vector<std::string> verse;
    size_t word = 0;
    for (size_t i = 0; i < voice.Keys.size() && word < voice.Verse.size(); ++i) {
        if (std::string(voice.Words[i]) == "-")
            continue;   // the lone hyphen joins, it is no syllable
        verse.push_back(voice.Verse[word++] + "@" + std::to_string(i * voice.Length));
    }
    return verse;
}

std::vector<std::string> KaraokeTexts(const TTapeSong &song)
{
    std::vector<std::string> texts;
    for (const TStrCounter *e : song.KaraokeList)
        texts.push_back(e->Text);
    return texts;
}

// Which staves show the karaoke line (K) and verses (V): "Soprano:K Alto:V".
std::string LyricStaves(const TScoreData &score)
{
    std::string shown;
    const TPrintTrackList &staves = *score.PrintSection->PrintTrackList;
    for (int i = 0; i < staves.Count(); ++i) {
        const TPrintTrackObject &staff = *staves.Track(i);
        shown += (shown.empty() ? "" : " ") + staff.TrackTitle + ":" + (staff.Lyrics ? "K" : "") +
                 (staff.Strophen ? "V" : "");
    }
    return shown;
}

// No hyphen of a lyric row touches a syllable: each stands clear of the ink
// of the syllables in its row.
void ExpectHyphensClearOfSyllables(TScorePages &pages)
{
    TFixedMetricsRecording canvas;
    int hyphens = 0;
    pages.PaintPages(
        1, pages.PageCount(), [&](int) -> TWOX_Canvas & { return canvas; },
        [&](int page) {
            std::vector<TRect> syllables;
            for (const TRecordedOperation &op : canvas.Operations())
                if ((op.Item.Kind == pkText || op.Item.Kind == pkLyricSyllable) && op.Line.rfind("TextOut", 0) == 0)
                    syllables.push_back(op.Box);
            for (const TRecordedOperation &op : canvas.Operations()) {
                int32_t x1, y1, x2, y2;
                if (op.Item.Kind != pkNone ||
                    std::sscanf(op.Line.c_str(), "LineTo %d,%d -> %d,%d", &x1, &y1, &x2, &y2) != 4 || y1 != y2)
                    continue;
                for (const TRect &box : syllables) {
                    if (y1 <= box.Top || y1 >= box.Bottom)
                        continue;
                    ++hyphens;
                    EXPECT_TRUE(op.Box.Right < box.Left || op.Box.Left > box.Right)
                        << "page " << page << ": " << op.Line;
                }
            }
            canvas.Clear();
        });
    EXPECT_GT(hyphens, 0);
}

}   // namespace

// Where several voices carry words of their own, each staff prints its own
// words at its own notes, split words joined by hyphens: the top voice's as
// the karaoke line, whatever the order of the tracks, every other voice's as
// the verse of its part. Where only one voice carries words, or words stand
// on a track without notes, every word stays on the karaoke line.
TEST(ImportedSongs, EachVoiceOfAChoirSingsItsOwnWords)
{
    const struct {
        const char *Name;
        std::vector<const TChoirVoice *> Voices;
        std::vector<bool> Sung;
        const TChoirVoice *Melody;   // whose words are the karaoke line; nil: everybody's
        const char *Staves;
    } cases[] = {
        {"a choir of four", {&Soprano, &Alto, &Tenor, &Bass}, {true, true, true, true}, &Soprano,
         "Soprano:K Alto:V Tenor:V Bass:V"},
        {"a duet, the low voice first", {&Bass, &Soprano}, {true, true}, &Soprano, "Bass:V Soprano:K"},
        {"words in the top voice only", {&Soprano, &Alto, &Tenor, &Bass}, {true, false, false, false}, &Soprano,
         "Soprano:K Alto: Tenor: Bass:"},
        {"words in a low voice only", {&Soprano, &Bass}, {false, true}, &Bass, "Soprano: Bass:K"},
        // The track of words plays no note: no staff of its own.
        {"words on a track without notes and in a voice", {&Words, &Tenor}, {true, true}, nullptr, "Tenor:K"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        auto r = LayOutBytes(ChoirFile(c.Voices, c.Sung), "choir.mid", false);
        ASSERT_TRUE(r->Pages);
        EXPECT_EQ(LyricStaves(*r->Score), c.Staves);
        if (c.Melody) {
            EXPECT_EQ(KaraokeTexts(*r->Song), std::vector<std::string>(c.Melody->Words.begin(), c.Melody->Words.end()));
        } else {
            size_t words = 0;
            for (size_t v = 0; v < c.Voices.size(); ++v)
                words += c.Sung[v] ? c.Voices[v]->Words.size() : 0;
            EXPECT_EQ(KaraokeTexts(*r->Song).size(), words);
        }
        for (size_t v = 0; v < c.Voices.size(); ++v) {
            const TChoirVoice &voice = *c.Voices[v];
            const bool ownVerse = c.Melody && c.Sung[v] && &voice != c.Melody;
            EXPECT_EQ(VerseOf(*r->Song, voice.Name), ownVerse ? ExpectedVerse(voice) : std::vector<std::string>{})
                << voice.Name;
        }
    }
    auto r = LayOutBytes(ChoirFile({&Soprano, &Alto, &Tenor, &Bass}, {true, true, true, true}), "choir.mid", false);
    ExpectHyphensClearOfSyllables(*r->Pages);
    EXPECT_TRUE(MatchesGoldenText(PagesPictures(*r->Pages), SONAVIA_TEST_DATA "/choir_own_words.txt"));
}

// A choir's song saved in either form and read back keeps every voice's
// words where they stand, and prints them as before.
TEST(ImportedSongs, AChoirsWordsSurviveSavingAndReading)
{
    auto r = LayOutBytes(ChoirFile({&Soprano, &Alto, &Tenor, &Bass}, {true, true, true, true}), "choir.mid", false);
    ASSERT_TRUE(r->Pages);
    const std::string printed = PagesPictures(*r->Pages);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        const std::string path = dir.filePath(binary ? "choir.tsn" : "choir.txt.tsn").toStdString();
        if (binary)
            SaveSongBinary(path, *r->Song);
        else
            SaveSongText(path, *r->Song, 0);
        std::unique_ptr<TTapeSong> song;
        ASSERT_TRUE(OpenSongFile(path, song, true));
        EXPECT_EQ(KaraokeTexts(*song), KaraokeTexts(*r->Song));
        for (const char *name : {"Alto", "Tenor", "Bass"})
            EXPECT_EQ(VerseOf(*song, name), VerseOf(*r->Song, name)) << name;
        TScoreData *score = song->GetScoreData(0);
        ASSERT_TRUE(score);
        EXPECT_EQ(LyricStaves(*score), LyricStaves(*r->Score));
        TFixedMetricsRecording measure;
        TScorePages pages(*song, *score, 96, measure);
        EXPECT_EQ(PagesPictures(pages), printed);
    }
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
// system, its copyright notice with its character references read and its
// HTML tags gone, a line break tag breaking the notice in two lines.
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
        {"a notice in HTML", 0,
         "Copyright &copy; 2001 <a href=\"http://music.example/\">Example Music</a><br/>All rights reserved",
         "", "", "Copyright \xA9 2001 Example Music", "All rights reserved"},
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

// An edit that takes a staff off the line another staff plays (its notes a
// semitone higher, as many as before) spells both staves as a whole layout
// of the edited song does.
TEST(ImportedSongs, AStaffTakenOffADoubledLineIsSpeltAsAWholeLayoutSpellsIt)
{
    auto r = LayOutBytes(LineDoubledInTwoTransposingInstruments(true, 8), "band.mid", false);
    ASSERT_TRUE(r->Pages);
    const std::string tenorBefore = SpeltInFirstSystem(*r->Pages, 1);
    int trumpet = 0;
    for (int t = 1; t <= TTapeSong::TrackCount && !trumpet; ++t)
        if (r->Song->Track(t)->TrackName == "Trumpet")
            trumpet = t;
    ASSERT_GT(trumpet, 0);
    const int32_t lastBar = r->Song->TaktArtList.BarAtTick(r->Song->LastTick());
    std::vector<TScorePages::TChangedPart> changed;
    TPartList &parts = *r->Song->Track(trumpet)->Parts;
    for (int p = 0; p < parts.Count(); ++p) {
        for (TMidiCounter *counter : *parts.Part(p)->Notes)
            for (int i = 0; i < counter->Msgs.Count(); ++i)
                counter->Msgs.Msg(i)->Data1 = uint8_t(counter->Msgs.Msg(i)->Data1 + 1);
        changed.push_back({trumpet, p, 1, lastBar});
    }
    r->Pages->SetChangedParts(changed);
    r->Pages->Relayout(1, r->Score->FieldList->TotalBars());
    TScorePages whole(*r->Song, *r->Score, 96, r->Measure);
    EXPECT_EQ(SpeltInFirstSystem(*r->Pages, 1), SpeltInFirstSystem(whole, 1));
    EXPECT_NE(SpeltInFirstSystem(*r->Pages, 1), tenorBefore);
    EXPECT_EQ(PagesPictures(*r->Pages), PagesPictures(whole));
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

namespace {

// A drum groove of two bars on channel 10 in the file's last chunk, its
// conductor and its drum chunk carrying what the case adds.
Bytes DrumGroove(const std::function<void(TrackBuilder &conductor, TrackBuilder &drums)> &add)
{
    TrackBuilder conductor, drums;
    conductor.Tempo(0, 500000).Meta(0, 0x58, {4, 2, 24, 8});
    drums.Text(0, 0x03, "Drums");
    add(conductor, drums);
    conductor.End();
    for (int eighth = 0; eighth < 16; ++eighth)
        NoteOf(drums, 0, 9, eighth % 4 == 0 ? 36 : 42, 48);
    drums.End();
    return SmfBuilder().Header(1, 2, 96).Track(conductor).Track(drums).bytes;
}

std::string StaffTitles(const TScoreData &score)
{
    std::string titles;
    const TPrintTrackList &staves = *score.PrintSection->PrintTrackList;
    for (int i = 0; i < staves.Count(); ++i)
        titles += (i ? "|" : "") + staves.Track(i)->TrackTitle;
    return titles;
}

}   // namespace

// Controllers, a program change or a system exclusive message of a channel
// that plays no note make no staff: a drum groove prints its drums alone,
// and the name of a conductor that carries them stays the title.
TEST(ImportedSongs, AChannelThatPlaysNoNotesGetsNoStaff)
{
    const struct {
        const char *Name;
        std::function<void(TrackBuilder &, TrackBuilder &)> Add;
        const char *Title;
    } cases[] = {
        {"a program and a volume on channel 1 in the conductor",
         [](TrackBuilder &c, TrackBuilder &) { c.Ev(0, {0xC0, 0}).Ev(0, {0xB0, 7, 100}); }, "groove"},
        {"a reset message in the named conductor",
         [](TrackBuilder &c, TrackBuilder &) { c.Text(0, 0x03, "Funk Groove").Sysex(0, {0x7E, 0x7F, 9, 1, 0xF7}); },
         "Funk Groove"},
        {"channel 1 controllers in the drum chunk",
         [](TrackBuilder &, TrackBuilder &d) { d.Ev(0, {0xC0, 0}).Ev(0, {0xB0, 10, 64}); }, "groove"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        auto r = LayOutBytes(DrumGroove(c.Add), "groove.mid", false);
        ASSERT_TRUE(r->Pages);
        EXPECT_EQ(StaffTitles(*r->Score), "Drums");
        EXPECT_EQ(r->Score->PrintSection->Ti1, c.Title);
    }
}

namespace {

// Two tracks that may be one keyboard's hands: their names, programs and
// keys (each played as a run of quarters, over and over for four bars).
struct THandsTrack {
    const char *Name;
    uint8_t Program;
    std::vector<uint8_t> Keys;
};

Bytes TwoTracks(const THandsTrack &upper, const THandsTrack &lower)
{
    TrackBuilder conductor;
    conductor.Tempo(0, 500000).Meta(0, 0x58, {4, 2, 24, 8}).End();
    SmfBuilder file;
    file.Header(1, 3, 96).Track(conductor);
    uint8_t channel = 0;
    for (const THandsTrack *t : {&upper, &lower}) {
        TrackBuilder track;
        if (*t->Name)
            track.Text(0, 0x03, t->Name);
        track.Ev(0, {uint8_t(0xC0 | channel), t->Program});
        for (int beat = 0; beat < 16; ++beat)
            NoteOf(track, 0, channel, t->Keys[size_t(beat) % t->Keys.size()], 96);
        file.Track(track.End());
        ++channel;
    }
    return file.bytes;
}

const std::vector<uint8_t> RightHand{72, 76, 79, 67, 64, 71}, LeftHand{48, 55, 43, 52, 59, 45};
const std::vector<uint8_t> HighLine{84, 86, 88, 91, 79, 81}, LowLine{36, 38, 40, 43, 33, 35};
const std::vector<uint8_t> MiddleLine{64, 67, 69, 71, 72, 74};

}   // namespace

// A brace holds two staves only where they are one keyboard's two hands:
// one program of a keyboard, names that say right and left hand, or no
// names and a treble over a bass that meet about middle C. Band
// instruments that share a program, or whose names say what they are, stand
// apart.
TEST(ImportedSongs, ABraceHoldsOnlyOneKeyboardsTwoHands)
{
    const struct {
        const char *Name;
        THandsTrack Upper, Lower;
        bool Braced;
    } cases[] = {
        {"hands named", {"Piano RH", 0, RightHand}, {"Piano LH", 0, LeftHand}, true},
        {"hands unnamed", {"", 0, RightHand}, {"", 0, LeftHand}, true},
        {"an organ's manuals", {"Organ Manual I", 19, RightHand}, {"Organ Manual II", 19, LeftHand}, true},
        {"hands of two programs", {"Piano RH", 0, RightHand}, {"Piano LH", 4, LeftHand}, false},
        {"a bright piano over a lower part", {"Bright Piano", 1, RightHand}, {"Lower Strings", 1, LeftHand}, false},
        {"band instruments on the piano program", {"Flute", 0, HighLine}, {"Tuba", 0, LowLine}, false},
        {"unnamed, far apart", {"", 0, HighLine}, {"", 0, LowLine}, false},
        {"unnamed, both treble", {"", 0, HighLine}, {"", 0, MiddleLine}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        auto r = LayOutBytes(TwoTracks(c.Upper, c.Lower), "two.mid", false);
        ASSERT_TRUE(r->Pages);
        const TPrintTrackList &staves = *r->Score->PrintSection->PrintTrackList;
        ASSERT_EQ(staves.Count(), 2);
        EXPECT_EQ(staves.Track(0)->ToNext, c.Braced);
        EXPECT_EQ(staves.Track(1)->FromLast, c.Braced);
    }
}

namespace {

// A file of the given tracks, each on a channel of its own.
Bytes TracksOf(const std::vector<THandsTrack> &tracks)
{
    TrackBuilder conductor;
    conductor.Tempo(0, 500000).Meta(0, 0x58, {4, 2, 24, 8}).End();
    SmfBuilder file;
    file.Header(1, uint16_t(tracks.size() + 1), 96).Track(conductor);
    uint8_t channel = 0;
    for (const THandsTrack &t : tracks) {
        TrackBuilder track;
        if (*t.Name)
            track.Text(0, 0x03, t.Name);
        track.Ev(0, {uint8_t(0xC0 | channel), t.Program});
        for (int beat = 0; beat < 16; ++beat)
            NoteOf(track, 0, channel, t.Keys[size_t(beat) % t.Keys.size()], 96);
        file.Track(track.End());
        channel = uint8_t(channel == 8 ? 10 : channel + 1);
    }
    return file.bytes;
}

// The staves a brace holds, as "upper+lower" of their titles.
std::string BracedPairs(const TTapeSong &song, const TScoreData &score)
{
    std::string pairs;
    const TPrintTrackList &staves = *score.PrintSection->PrintTrackList;
    for (int i = 0; i + 1 < staves.Count(); ++i)
        if (staves.Track(i)->ToNext && staves.Track(i + 1)->FromLast)
            pairs += std::string(pairs.empty() ? "" : " ") + song.Track(staves.Track(i)->TrackNr)->TrackName + "+" +
                     song.Track(staves.Track(i + 1)->TrackNr)->TrackName;
    return pairs;
}

}   // namespace

// A band or combo of many staves braces only one keyboard's two hands: a
// file that gives all its parts one piano program says nothing of hands by
// it, a mallet instrument is no keyboard, and the hands named as such are
// braced together, not with an unnamed piano staff of a channel of its own
// beside them.
TEST(ImportedSongs, ABandBracesOnlyAKeyboardsTwoHands)
{
    const struct {
        const char *Name;
        std::vector<THandsTrack> Tracks;
        const char *Braced;
    } cases[] = {
        {"a band of unnamed parts on the piano program",
         {{"", 0, HighLine}, {"", 0, RightHand}, {"", 0, LeftHand}, {"", 0, MiddleLine}, {"", 0, RightHand},
          {"", 0, LeftHand}, {"", 0, LowLine}},
         ""},
        {"a combo: hands named, another piano staff above",
         {{"Trumpet", 56, HighLine}, {"", 0, RightHand}, {"Piano RH", 0, RightHand}, {"Piano LH", 0, LeftHand},
          {"Bass", 33, LowLine}},
         "Piano RH+Piano LH"},
        {"a combo: hands named, another piano staff below",
         {{"Piano RH", 0, RightHand}, {"Piano LH", 0, LeftHand}, {"", 0, LeftHand}, {"Bass", 33, LowLine}},
         "Piano RH+Piano LH"},
        {"mallets named for the hands", {{"Marimba RH", 12, RightHand}, {"Marimba LH", 12, LeftHand}}, ""},
        {"unnamed hands beside band instruments of their own programs",
         {{"Flute", 73, HighLine}, {"", 0, RightHand}, {"", 0, LeftHand}, {"Tuba", 58, LowLine}},
         "acoustic Grand Piano+acoustic Grand Piano"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        auto r = LayOutBytes(TracksOf(c.Tracks), "band.mid", false);
        ASSERT_TRUE(r->Pages);
        EXPECT_EQ(BracedPairs(*r->Song, *r->Score), c.Braced);
    }
}

namespace {

// A one-track file whose conductor carries the given texts at its start.
Bytes FileWithTexts(const std::vector<std::pair<uint8_t, std::string>> &texts)
{
    TrackBuilder conductor, melody;
    for (const auto &[type, text] : texts)
        conductor.Text(0, type, text);
    conductor.Tempo(0, 500000).End();
    melody.Text(0, 0x03, "Flute").Ev(0, {0xC0, 73});
    for (int i = 0; i < 8; ++i)
        NoteOf(melody, 0, 0, uint8_t(60 + 2 * (i % 4)), 96);
    melody.End();
    return SmfBuilder().Header(1, 2, 96).Track(conductor).Track(melody).bytes;
}

}   // namespace

// The title of an imported score: the file's sequence name (not a name a
// sequencer gives by default), else a karaoke file's title text, else the
// conductor's first text where it reads as a title; the file's name only
// where the file gives none of them. Markup in a title goes, a line break
// tag starting its subtitle.
TEST(ImportedSongs, TheTitleIsTheFilesOwnBeforeItsName)
{
    const struct {
        const char *Name;
        std::vector<std::pair<uint8_t, std::string>> Texts;
        const char *Title, *Subtitle;
    } cases[] = {
        {"a sequence name", {{0x03, "Evening Song"}, {0x01, "Arranged 1999"}}, "Evening Song", ""},
        {"a placeholder name", {{0x03, "Untitled 2"}}, "texts", ""},
        {"a placeholder name and a text", {{0x03, "Sequence"}, {0x01, "Evening Song"}}, "Evening Song", ""},
        {"a first text", {{0x01, "Evening Song"}, {0x01, "by A. Writer"}}, "Evening Song", ""},
        {"a karaoke title", {{0x01, "@KMIDI KARAOKE FILE"}, {0x01, "@TEvening Song"}, {0x01, "@TA. Writer"}},
         "Evening Song", ""},
        {"a notice first", {{0x01, "(c) 1999 A. Writer"}, {0x01, "Evening Song"}}, "texts", ""},
        {"an address first", {{0x01, "http://music.example/"}}, "texts", ""},
        {"a chord first", {{0x01, "Am7"}}, "texts", ""},
        {"a title in HTML", {{0x03, "<b>Evening Song</b><br>for flute"}}, "Evening Song", "for flute"},
        {"no text", {}, "texts", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        auto r = LayOutBytes(FileWithTexts(c.Texts), "texts.mid", false);
        ASSERT_TRUE(r->Score);
        EXPECT_EQ(r->Score->PrintSection->Ti1, c.Title);
        EXPECT_EQ(r->Score->PrintSection->Ti2, c.Subtitle);
    }
}

// A karaoke file's syllables are the texts of its words track: a note on
// the file that its conductor carries at the start is kept as a text of the
// file and never printed in the lyric line.
TEST(ImportedSongs, AKaraokeFilesNotesOnTheFileStayOutOfTheLyrics)
{
    TrackBuilder conductor, words, melody;
    conductor.Text(0, 0x01, "@KMIDI KARAOKE FILE").Text(0, 0x01, "Sequenced for a karaoke evening")
        .Tempo(0, 500000).Meta(0, 0x58, {4, 2, 24, 8}).End();
    words.Text(0, 0x03, "Words");
    melody.Text(0, 0x03, "Melody").Ev(0, {0xC0, 73});
    static const char *const Sung[] = {"\\Sing", " a", " song", " of", " the", " sea", " and", " sky",
                                       " to", " the", " end"};
    for (size_t i = 0; i < std::size(Sung); ++i) {
        words.Text(96, 0x01, Sung[i]);
        NoteOf(melody, i == 0 ? 96 : 0, 0, uint8_t(64 + (i % 5)), 96);
    }
    words.End();
    melody.End();
    auto r = LayOutBytes(SmfBuilder().Header(1, 3, 96).Track(conductor).Track(words).Track(melody).bytes, "sea.kar",
                         true);
    ASSERT_TRUE(r->Pages);
    const TStrCounterColl &karaoke = r->Song->KaraokeList;
    ASSERT_FALSE(karaoke.Empty());
    std::string sung;
    for (int i = 0; i < karaoke.Count(); ++i)
        if (karaoke.Entry(i)->Text != "\n" && karaoke.Entry(i)->Text != "\r")
            sung += karaoke.Entry(i)->Text;
    EXPECT_EQ(sung, " Sing a song of the sea and sky to the end");   // the verse mark a blank
    EXPECT_EQ(karaoke.Entry(0)->Tick, 96);
    bool kept = false;
    for (const TMetaStrCounter *m : r->Song->MetaEvents)
        kept = kept || (m->MetaType == 1 && m->GetDataText() == "Sequenced for a karaoke evening");
    EXPECT_TRUE(kept);
}

// Notes on the file given as lyric events are no sung words either: a
// conductor's lyric beside a melody that carries the syllables, or a
// sentence a bar before a one-chunk file's first note, is kept as a text of
// the file, and the lyric line starts with the first syllable sung.
TEST(ImportedSongs, AKaraokeFilesInformationLyricsStayOutOfTheLyricLine)
{
    static const char *const Sung[] = {"\\Sing", " a", " song", " of", " the", " sea", " and", " sky",
                                       " to", " the", " end"};
    const char *const note = "Karaoke version made for the harbour choir";
    const struct {
        const char *Name;
        bool OneChunk;
    } cases[] = {{"in the conductor", false}, {"before the first note of a one-chunk file", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TrackBuilder conductor, melody;
        conductor.Tempo(0, 500000).Meta(0, 0x58, {4, 2, 24, 8});
        (c.OneChunk ? melody : conductor).Text(0, 0x05, note);
        melody.Text(0, 0x03, "Melody").Ev(0, {0xC0, 73});
        for (size_t i = 0; i < std::size(Sung); ++i) {
            melody.Text(i == 0 ? 384 : 0, 0x05, Sung[i]);
            NoteOf(melody, 0, 0, uint8_t(64 + (i % 5)), 96);
        }
        SmfBuilder file;
        if (c.OneChunk) {
            file.Header(0, 1, 96).Track(melody.End());
        } else {
            file.Header(1, 2, 96).Track(conductor.End()).Track(melody.End());
        }
        auto r = LayOutBytes(file.bytes, "sea.kar", false);
        ASSERT_TRUE(r->Pages);
        std::string sung;
        for (const TStrCounter *e : r->Song->KaraokeList)
            if (e->Text != "\n" && e->Text != "\r")
                sung += e->Text;
        EXPECT_EQ(sung, " Sing a song of the sea and sky to the end");
        bool kept = false;
        for (const TMetaStrCounter *m : r->Song->MetaEvents)
            kept = kept || (m->MetaType == 1 && m->GetDataText() == note);
        EXPECT_TRUE(kept);
    }
}

namespace {

// The lowest ink of the vertical lines (stems, bar lines) and the highest
// top of the quoted texts centred under them in a page recording.
struct TStemsAndWords {
    int LowestLine = INT32_MIN;
    int HighestWord = INT32_MAX;
};

TStemsAndWords StemsAndWords(const std::string &recording, const std::vector<std::string> &words)
{
    TStemsAndWords found;
    std::istringstream lines(recording);
    for (std::string line; std::getline(lines, line);) {
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        if (std::sscanf(line.c_str(), "LineTo %d,%d -> %d,%d", &x1, &y1, &x2, &y2) == 4 && x1 == x2)
            found.LowestLine = std::max({found.LowestLine, y1, y2});
        for (const std::string &word : words)
            if (std::sscanf(line.c_str(), "TextOut %d,%d", &x1, &y1) == 2 &&
                line.find("\"" + word + "\"") != std::string::npos && line.find("center+top") != std::string::npos)
                found.HighestWord = std::min(found.HighestWord, y1);
    }
    return found;
}

}   // namespace

// The lyric line stands under the lowest note and stem of its system: a
// chord whose stem reaches far down, a low note on ledger lines, never
// across a syllable.
TEST(ImportedSongs, ASyllableNeverCrossesAStem)
{
    const struct {
        const char *Name;
        std::vector<uint8_t> Chord;   // struck on the first beat, under "Sing"
    } cases[] = {
        {"a chord stemmed down from the staff's foot", {64, 81}},
        {"a low note on ledger lines", {53}},
        {"a plain melody note", {67}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TrackBuilder conductor, melody;
        conductor.Tempo(0, 500000).Meta(0, 0x58, {4, 2, 24, 8}).End();
        melody.Text(0, 0x03, "Melody").Ev(0, {0xC0, 73});
        static const char *const Sung[] = {"Sing", "a", "song", "of", "the", "sea"};
        for (size_t i = 0; i < std::size(Sung); ++i) {
            melody.Text(0, 0x05, Sung[i]);
            const std::vector<uint8_t> keys = i == 0 ? c.Chord : std::vector<uint8_t>{uint8_t(67 + i % 3)};
            for (const uint8_t key : keys)
                melody.Ev(0, {0x90, key, 90});
            for (size_t k = 0; k < keys.size(); ++k)
                melody.Ev(k == 0 ? 96 : 0, {0x80, keys[k], 0});
        }
        auto r = LayOutBytes(SmfBuilder().Header(1, 2, 96).Track(conductor).Track(melody.End()).bytes, "sea.mid",
                             false);
        ASSERT_TRUE(r->Pages);
        TFixedMetricsRecording canvas;
        r->Pages->PaintPages(1, 1, [&](int) -> TWOX_Canvas & { return canvas; }, [](int) {});
        const TStemsAndWords found = StemsAndWords(canvas.Text(), {"Sing", "song", "sea"});
        ASSERT_NE(found.HighestWord, INT32_MAX);
        EXPECT_LT(found.LowestLine, found.HighestWord);
    }
}

// The word before a printed page number is the one the program's language
// file gives, or the one the user set.
TEST(ImportedSongs, ThePageWordFollowsTheProgramsLanguage)
{
    QTemporaryDir dir;
    std::unique_ptr<TConfigFile> programSettings = std::move(SettingsFile), programTexts = std::move(LanguageFile);
    const struct {
        const char *Language;
        const char *Stored;   // the page word setting, empty: none
        const char *Word;
    } cases[] = {{"s_vanto_gb.cfd", "", "Page"}, {"s_vanto_d.cfd", "", "Seite"}, {"s_vanto_gb.cfd", "p.", "p."}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.Language) + " " + c.Stored);
        LanguageFile = std::make_unique<TConfigFile>(std::string(SONAVIA_PROGRAM_DIR) + "/" + c.Language,
                                                     LanguageFileVersion);
        LanguageFile->Load();
        SettingsFile.reset();
        if (*c.Stored) {
            SettingsFile = std::make_unique<TConfigFile>(dir.filePath("stored.cfd").toStdString(), SettingsFileVersion);
            SettingsFile->SetString(sidPageWord, c.Stored);
        }
        auto r = LayOutBytes(FileWithHead(500000, ""), "head.mid", false);
        ASSERT_TRUE(r->Score);
        EXPECT_EQ(r->Score->PrintSection->PageString, c.Word);
    }
    SettingsFile = std::move(programSettings);
    LanguageFile = std::move(programTexts);
}

namespace {

// A four-part hymn on two staves as played: soprano and alto on the upper
// track, tenor and bass on the lower, chords a half note each, struck a few
// ticks apart; now and then the soprano moves in quarters over a held alto.
Bytes HymnOnTwoStaves()
{
    static const int Chords[][4] = {{67, 62, 59, 43}, {67, 64, 60, 48}, {69, 65, 60, 53}, {67, 62, 59, 55},
                                    {71, 67, 62, 55}, {72, 67, 64, 48}, {71, 67, 62, 55}, {67, 62, 59, 43},
                                    {64, 60, 55, 48}, {66, 62, 57, 50}, {67, 62, 59, 55}, {69, 66, 60, 50},
                                    {67, 62, 59, 43}, {64, 60, 55, 48}, {62, 59, 55, 43}, {62, 57, 54, 50}};
    static const int Early[] = {0, 3, -2, 4, -3, 2, 0, -4};
    TrackBuilder conductor, upper, lower;
    conductor.Text(0, 0x03, "Hymn").Tempo(0, 600000).Meta(0, 0x58, {4, 2, 24, 8}).Meta(0, 0x59, {1, 0}).End();
    upper.Text(0, 0x03, "Soprano & Alto").Ev(0, {0xC0, 0});
    lower.Text(0, 0x03, "Tenor & Bass").Ev(0, {0xC1, 0});
    // Events by tick on each track: (tick, status, key, velocity).
    std::vector<std::array<int, 4>> up, low;
    for (int i = 0; i < 16; ++i) {
        const int t = 192 * i, end = t + 180;
        const int *c = Chords[i];
        const int early = Early[i % 8];
        if (i % 3 == 1) {
            up.push_back({t + early, 0x90, c[0], 80});
            up.push_back({t + 90, 0x80, c[0], 0});
            up.push_back({t + 96, 0x90, c[0] + 2, 80});
            up.push_back({end, 0x80, c[0] + 2, 0});
        } else {
            up.push_back({t + early, 0x90, c[0], 80});
            up.push_back({end, 0x80, c[0], 0});
        }
        up.push_back({t, 0x90, c[1], 70});
        up.push_back({end, 0x80, c[1], 0});
        low.push_back({t - early, 0x91, c[2], 70});
        low.push_back({end, 0x81, c[2], 0});
        low.push_back({t, 0x91, c[3], 75});
        low.push_back({end, 0x81, c[3], 0});
    }
    for (auto *events : {&up, &low}) {
        std::stable_sort(events->begin(), events->end(), [](const auto &a, const auto &b) { return a[0] < b[0]; });
        TrackBuilder &track = events == &up ? upper : lower;
        int now = 0;
        for (const auto &[tick, status, key, velocity] : *events) {
            const int at = std::max(tick, 0);
            track.Ev(uint32_t(at - now), {uint8_t(status), uint8_t(key), uint8_t(velocity)});
            now = at;
        }
        track.End();
    }
    return SmfBuilder().Header(1, 3, 96).Track(conductor).Track(upper).Track(lower).bytes;
}

}   // namespace

// A hymn's soprano and alto on one staff read as two voices throughout the
// bars where the soprano moves over a held alto: each chord struck while the
// alto has no note of its own is split, the soprano stems up, the alto stems
// down, and no rest of the lower voice stands under the upper voice's notes.
TEST(ImportedSongs, AHymnsUpperVoicesStayTwoVoicesWithoutRestsUnderNotes)
{
    auto r = LayOutBytes(HymnOnTwoStaves(), "hymn.mid", false);
    ASSERT_TRUE(r->Pages);
    int split = 0;
    for (int page = 1; page <= r->Pages->PageCount(); ++page)
        for (int l = 0; l < r->Pages->LineCount(page); ++l) {
            const TPageLineTrackObject &staff = *r->Pages->Line(page, l).Staff(0);
            const auto &upper = staff.BarNotes(1), &lower = staff.BarNotes(2);
            for (size_t b = 0; b < upper.size() && b < lower.size(); ++b) {
                if (!upper[b] || !lower[b] || !staff.VoiceHoldsNotes(2, int(b)))
                    continue;
                for (int i = 0; i < lower[b]->Count(); ++i) {
                    const TNoteItem &rest = *lower[b]->NoteItem(i);
                    if (!rest.HasFlag(nfHidden))
                        continue;
                    for (int k = 0; k < upper[b]->Count(); ++k) {
                        const TNoteItem &note = *upper[b]->NoteItem(k);
                        if (!note.HasFlag(nfHidden) && note.Key != 0)
                            EXPECT_FALSE(note.Tick <= rest.EndTick && rest.Tick <= note.EndTick)
                                << "a rest under a note at tick " << rest.Tick;
                    }
                }
                int upperNotes = 0, lowerNotes = 0;
                for (int i = 0; i < upper[b]->Count(); ++i)
                    upperNotes += !upper[b]->NoteItem(i)->HasFlag(nfHidden);
                for (int i = 0; i < lower[b]->Count(); ++i)
                    lowerNotes += !lower[b]->NoteItem(i)->HasFlag(nfHidden);
                split += upperNotes > 0 && lowerNotes > 0;
            }
        }
    EXPECT_GT(split, 0);
}

namespace {

// A flute's line in sixteenths at 96 ticks per quarter, in a time signature
// of numerator over 2^power, a key per sixteenth.
Bytes SixteenthsLine(uint8_t numerator, uint8_t power, const std::vector<uint8_t> &keys)
{
    TrackBuilder conductor;
    conductor.Tempo(0, 500000).Meta(0, 0x58, {numerator, power, 24, 8}).End();
    TrackBuilder flute;
    flute.Text(0, 0x03, "Flute").Ev(0, {0xC0, 73});
    for (const uint8_t key : keys)
        NoteOf(flute, 0, 0, key, 24);
    SmfBuilder file;
    file.Header(1, 2, 96).Track(conductor).Track(flute.End());
    return file.bytes;
}

}   // namespace

// An octave line starts and ends where a beamed group does: a 3/8 bar's six
// sixteenths are one group, a 6/8 bar's two groups of three eighths, a 2/4
// or 4/4 bar's a quarter each, and the line takes the group whole, also
// where the excursion runs across a beat or a bar line.
TEST(ImportedSongs, AnOctaveLineNeverStartsOrEndsInsideABeamedGroup)
{
    const std::vector<uint8_t> plain{72, 74, 76, 77, 76, 74};
    const auto bars = [&](std::initializer_list<std::vector<uint8_t>> middle) {
        std::vector<uint8_t> keys;
        for (int b = 0; b < 2; ++b)
            keys.insert(keys.end(), plain.begin(), plain.end());
        for (const auto &m : middle)
            keys.insert(keys.end(), m.begin(), m.end());
        for (int b = 0; b < 2; ++b)
            keys.insert(keys.end(), plain.begin(), plain.end());
        return keys;
    };
    const struct {
        const char *Name;
        uint8_t Numerator, Power;
        int32_t Group;   // ticks of a beamed group of sixteenths
        std::vector<uint8_t> Keys;
    } cases[] = {
        {"3/8, high at the group's start", 3, 3, 144, bars({{96, 98, 100, 72, 74, 76}})},
        {"3/8, high at the group's end", 3, 3, 144, bars({{72, 74, 76, 77, 96, 98}})},
        {"3/8, high across two bars", 3, 3, 144, bars({{72, 74, 76, 77, 96, 98}, {100, 98, 76, 74, 72, 74}})},
        {"6/8, high in the second group", 6, 3, 144, bars({{72, 74, 76, 77, 76, 74, 96, 98, 100, 74, 72, 74}})},
        {"2/4, high inside a quarter", 2, 2, 96, bars({{72, 74, 96, 98, 100, 76, 74, 72}})},
        {"4/4, high inside a beat", 4, 2, 96, bars({{72, 74, 76, 77, 72, 96, 98, 74, 72, 74}})},
        {"4/4, high across a beat", 4, 2, 96, bars({{72, 74, 76, 96, 98, 100, 98, 74, 72, 74}})},
        {"4/4, high across the bar line", 4, 2, 96, bars({{72, 74, 96, 98, 100, 98, 74, 72}})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        auto r = LayOutBytes(SixteenthsLine(c.Numerator, c.Power, c.Keys), "line.mid", false);
        ASSERT_TRUE(r->Pages);
        const TGraficCollection &list = *r->Score->PrintSection->PrintTrackList->Track(0)->TrackGraficList;
        bool line = false;
        for (int i = 0; i < list.Count(); ++i) {
            const TGraficCharCounter &e = *list.Entry(i);
            if (e.Char != 186 && e.Char != 187)
                continue;
            line = true;
            EXPECT_EQ(e.Tick % c.Group, 0) << "starts at " << e.Tick;
            EXPECT_EQ((int64_t(e.Tick) + e.LengthT + 1) % c.Group, 0) << "ends at " << e.Tick + e.LengthT + 1;
        }
        EXPECT_TRUE(line);
    }
}

namespace {

// A piano's four bars at 96 ticks per quarter: each chord its keys and
// length, struck at the bar's start and again after each length, all chords
// together at every bar line.
Bytes ChordsStruckTogether(const std::vector<std::pair<std::vector<uint8_t>, uint32_t>> &chords)
{
    TrackBuilder conductor;
    conductor.Tempo(0, 500000).Meta(0, 0x58, {4, 2, 24, 8}).End();
    struct TEvent {
        uint32_t At;
        bool On;
        uint8_t Key;
    };
    std::vector<TEvent> events;
    for (uint32_t at = 0; at < 4 * 384; at += 384)
        for (const auto &[keys, length] : chords)
            for (uint32_t t = at; t < at + 384; t += length)
                for (const uint8_t key : keys) {
                    events.push_back({t, true, key});
                    events.push_back({t + length, false, key});
                }
    std::stable_sort(events.begin(), events.end(), [](const TEvent &a, const TEvent &b) {
        return a.At != b.At ? a.At < b.At : !a.On && b.On;
    });
    TrackBuilder piano;
    piano.Text(0, 0x03, "Piano").Ev(0, {0xC0, 0});
    uint32_t now = 0;
    for (const TEvent &e : events) {
        piano.Ev(e.At - now, {uint8_t(e.On ? 0x90 : 0x80), e.Key, uint8_t(e.On ? 80 : 0)});
        now = e.At;
    }
    SmfBuilder file;
    file.Header(1, 2, 96).Track(conductor).Track(piano.End());
    return file.bytes;
}

}   // namespace

// Chords struck together in two lengths are two voices where their keys stay
// apart, the shorter over the longer; chords whose keys interleave are one
// chord, never two voices crossing at one onset.
TEST(ImportedSongs, ChordsStruckTogetherNeverCrossAsTwoVoices)
{
    const struct {
        const char *Name;
        std::vector<std::pair<std::vector<uint8_t>, uint32_t>> Chords;
        bool KeptApart;   // the chords stand in two voices
    } cases[] = {
        {"a short chord over a long one", {{{72, 76}, 96}, {{60, 64}, 384}}, true},
        {"a short chord interleaving a long one", {{{69, 65}, 96}, {{67, 64}, 384}}, false},
        {"a long chord around a short one", {{{76, 60}, 384}, {{67, 64}, 96}}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        auto r = LayOutBytes(ChordsStruckTogether(c.Chords), "chords.mid", false);
        ASSERT_TRUE(r->Pages);
        bool two = false;
        for (int page = 1; page <= r->Pages->PageCount(); ++page)
            for (int l = 0; l < r->Pages->LineCount(page); ++l) {
                const TPageLineTrackObject &staff = *r->Pages->Line(page, l).Staff(0);
                for (int v = 1; v < 4; ++v) {
                    const auto &upper = staff.BarNotes(v), &lower = staff.BarNotes(v + 1);
                    for (size_t b = 0; b < upper.size() && b < lower.size(); ++b) {
                        if (!upper[b] || !lower[b])
                            continue;
                        two = two || (v == 1 && staff.VoiceHoldsNotes(2, int(b)) && staff.VoiceHoldsNotes(1, int(b)));
                        for (int i = 0; i < upper[b]->Count(); ++i)
                            for (int k = 0; k < lower[b]->Count(); ++k) {
                                const TNoteItem &a = *upper[b]->NoteItem(i), &z = *lower[b]->NoteItem(k);
                                if (!a.HasFlag(nfHidden) && !z.HasFlag(nfHidden) && a.Key && z.Key && a.Tick == z.Tick)
                                    EXPECT_GE(a.Step, z.Step) << "voices " << v << " and " << v + 1 << " at " << a.Tick;
                            }
                    }
                }
            }
        if (c.KeptApart)
            EXPECT_TRUE(two);
    }
}

// A run off the staff struck a little before a bar line and held a little
// past the next is written from bar line to bar line: its octave line
// leaves no stub at the end of the bar before or the start of the bar after
// (where a system may break).
TEST(ImportedSongs, AnOctaveLineOfARunPlayedAroundTheBarLinesRunsFromBarLineToBarLine)
{
    TrackBuilder conductor;
    conductor.Tempo(0, 500000).Meta(0, 0x58, {4, 2, 24, 8}).End();
    TrackBuilder flute;
    flute.Text(0, 0x03, "Flute").Ev(0, {0xC0, 73});
    const struct {
        uint8_t Key;
        uint32_t Length;
    } notes[] = {{72, 96}, {74, 96}, {76, 96}, {77, 88},  {96, 96}, {98, 96}, {100, 96},
                 {98, 112}, {72, 88}, {74, 96}, {76, 96}, {77, 96}, {76, 384}};
    for (const auto &n : notes)
        NoteOf(flute, 0, 0, n.Key, n.Length);
    SmfBuilder file;
    file.Header(1, 2, 96).Track(conductor).Track(flute.End());
    auto r = LayOutBytes(file.bytes, "early.mid", false);
    ASSERT_TRUE(r->Pages);
    const TGraficCollection &list = *r->Score->PrintSection->PrintTrackList->Track(0)->TrackGraficList;
    std::vector<std::pair<int32_t, int64_t>> lines;
    for (int i = 0; i < list.Count(); ++i)
        if (const TGraficCharCounter &e = *list.Entry(i); e.Char == 186 || e.Char == 187)
            lines.emplace_back(e.Tick, int64_t(e.Tick) + e.LengthT + 1);
    EXPECT_EQ(lines, (std::vector<std::pair<int32_t, int64_t>>{{384, 768}}));
}

// A clef change where a bar starts stands at the end of the bar before, as
// engravers set it: after that bar's last note and before its bar line, on
// whatever line the bar stands (at a line's end as the courtesy clef before
// the next line's header).
TEST(ImportedSongs, AClefChangeAtABarsStartStandsBeforeItsBarLine)
{
    TrackBuilder conductor;
    conductor.Tempo(0, 500000).Meta(0, 0x58, {4, 2, 24, 8}).End();
    TrackBuilder piano;
    piano.Ev(0, {0xC0, 0});
    const std::vector<std::vector<uint8_t>> stretches{{43, 47, 50, 55}, {72, 76, 79, 84}, {41, 45, 48, 53}};
    for (const auto &keys : stretches)
        for (int beat = 0; beat < 24; ++beat)
            NoteOf(piano, 0, 0, keys[size_t(beat) % keys.size()], 96);
    SmfBuilder file;
    file.Header(1, 2, 96).Track(conductor).Track(piano.End());
    auto r = LayOutBytes(file.bytes, "clefs.mid", false);
    ASSERT_TRUE(r->Pages);
    const TGraficCollection &list = *r->Score->PrintSection->PrintTrackList->Track(0)->TrackGraficList;
    const TTaktArtListe &map = r->Song->TaktArtList;
    int checked = 0;
    for (int i = 0; i < list.Count(); ++i) {
        const TGraficCharCounter &clef = *list.Entry(i);
        int32_t barNr = 1, barStart = 0;
        map.TickToBar(clef.Tick, barNr, barStart);
        if ((clef.Char != 157 && clef.Char != 158) || clef.Tick != barStart || barNr == 1)
            continue;
        SCOPED_TRACE("the change at bar " + std::to_string(barNr));
        bool drawn = false;
        for (int page = 1; page <= r->Pages->PageCount(); ++page)
            for (int l = 0; l < r->Pages->LineCount(page); ++l) {
                const TPageLineObject &line = r->Pages->Line(page, l);
                TRecording_Canvas canvas(96, rkBoxes);
                r->Pages->PaintLine(canvas, page, l);
                std::optional<TRect> glyph;
                std::vector<int32_t> barLines;   // the bar's lines, its opening one at a line's start too
                int32_t lastNote = INT32_MIN;
                for (const TRecordedOperation &op : canvas.Operations()) {
                    const TPaintedItem &item = op.Item;
                    if (item.Kind == pkSymbol && item.Object == &clef && op.Box.Right > op.Box.Left)
                        glyph = op.Box;
                    if (item.Kind == pkBarLine && item.Object && item.Staff == 0 &&
                        static_cast<const TBarInfoObject *>(item.Object)->EndTick() == clef.Tick)
                        barLines.push_back(op.Box.Left);
                    if (item.Kind == pkNote && item.Tick >= 0 && item.Tick < clef.Tick && op.Box.Right > op.Box.Left &&
                        line.Bars->Bar(0)->StartTick <= item.Tick)
                        lastNote = std::max(lastNote, op.Box.Right);
                }
                int32_t barLine = INT32_MAX;   // the closing one
                for (const int32_t x : barLines)
                    if (x > lastNote)
                        barLine = std::min(barLine, x);
                if (!glyph || barLine == INT32_MAX)
                    continue;
                drawn = true;
                EXPECT_LE(glyph->Right, barLine) << "page " << page << " line " << l;
                EXPECT_GE(glyph->Left, lastNote) << "page " << page << " line " << l;
            }
        EXPECT_TRUE(drawn);
        ++checked;
    }
    EXPECT_GE(checked, 2);
}
