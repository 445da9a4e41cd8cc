// Real MIDI files of several kinds laid out on pages: every system on the
// paper, every bar that holds notes in the file shows notes, drums on
// channel 10 show note heads, pages full as far as systems fit, and page 1
// of the pop song against its recording.
#include "document/files/songfile.h"
#include "document/midifiles/smfimport.h"
#include "document/song.h"
#include "engine/partnotes.h"
#include "engine/scoresetup.h"
#include "engine/scorepages.h"
#include "foundation/configfile.h"
#include "foundation/filetypes.h"
#include "foundation/globals.h"
#include "foundation/settingsids.h"
#include "layout/barspacing.h"
#include "layout/noteitem.h"
#include "layout/pagelines.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "layout/spacingtables.h"
#include "notation/midimapini.h"
#include "render/scorelines.h"
#include "song/document/part.h"
#include "song/events/graficcollection.h"
#include "song/events/graficcounter.h"
#include "support/facingink.h"
#include "support/fixedmetrics.h"
#include "support/pagespictures.h"
#include "foundation/codepage.h"
#include "support/golden.h"
#include "platform/canvas/recordingcanvas.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <memory>
#include <string>
#include <tuple>
#include <utility>

namespace {

using TRealScore = TLaidOutScore;

std::unique_ptr<TRealScore> LayOutFile(const std::string &name, bool layOut = true)
{
    const std::string path = std::string(SONAVIA_TEST_DATA) + "/" + name;
    auto r = std::make_unique<TRealScore>();
    r->Song = std::make_unique<TTapeSong>(path);
    TSmfImportOptions options;
    options.Read.KaraokeFile = FileTypeOfName(path) == ftKaraoke;
    TSmfImport reader(*r->Song, options, nullptr);
    const TSmfReadResult result = reader.ImportFile(path);
    EXPECT_TRUE(result.Ok()) << name;
    r->Song->EnsureScoreData();
    r->Score = r->Song->GetScoreData(0);
    if (!r->Score || !layOut)
        return r;
    r->Pages = std::make_unique<TScorePages>(*r->Song, *r->Score, 96, r->Measure);
    return r;
}

bool RealStaffHasNotesInBar(const TPageLineTrackObject &staff, int barIndex)
{
    for (int voice = 1; voice <= TPageLineTrackObject::Voices; ++voice) {
        const auto &bars = staff.BarNotes(voice);
        if (barIndex >= int(bars.size()) || !bars[size_t(barIndex)])
            continue;
        const TBarNoteObject &bar = *bars[size_t(barIndex)];
        for (int i = 0; i < bar.Count(); ++i)
            if (const TNoteItem &item = *bar.NoteItem(i); !item.HasFlag(nfHidden) && item.Key != 0)
                return true;
    }
    return false;
}

// A note-on of the track in [from, to) (song ticks).
bool RealTrackPlaysIn(const TTapeSong &song, int32_t trackNr, int32_t from, int32_t to)
{
    const TTrackHeader &track = *const_cast<TTapeSong &>(song).Track(trackNr);
    std::array<bool, 128> keys{};
    for (int p = 0; p < track.Parts->Count(); ++p)
        if (track.Parts->Part(p)->NoteStats(2, keys, from, to) > 0)
            return true;
    return false;
}

class RealScores : public ::testing::Test {
protected:
    // Drum staves take their map from the program's note-map library, here
    // its default content written to a folder of the test's own.
    static void SetUpTestSuite()
    {
        folder_ = std::make_unique<QTemporaryDir>();
        LoadMidiMapIni(folder_->filePath(MidiMapFileName).toStdString(), NoteMapLibrary);
    }
    static void TearDownTestSuite()
    {
        shared_.clear();
        NoteMapLibrary.reset();
        folder_.reset();
    }
    // A file read (and laid out) once for the suite's tests that only read
    // the song and its pages: they neither paint nor change them.
    static const TRealScore &Shared(const std::string &name, bool layOut = true)
    {
        std::unique_ptr<TRealScore> &score = shared_[{name, layOut}];
        if (!score)
            score = LayOutFile(name, layOut);
        return *score;
    }
    static inline std::unique_ptr<QTemporaryDir> folder_;
    static inline std::map<std::pair<std::string, bool>, std::unique_ptr<TRealScore>> shared_;
};

struct TRealFileCase {
    const char *File;
    int MinimumPages;
    bool Drums;
};

constexpr TRealFileCase RealFileCases[] = {
    {"bach_846.mid", 2, false},                 // piano, performed
    {"clair_de_lune.mid", 4, false},            // piano, five flats, 9/8
    {"chamber_septet.mid", 1, false},           // seven players
    {"popsong.kar", 1, true},                   // drums on channel 10, karaoke words
    {"concerto_for_orchestra_1.mid", 10, true},    // 36 tracks, percussion on channel 10
    {"choir_hymn.mid", 1, false},               // four voices, lyric events, upbeat, tenor an octave down
    {"guitar_study.mid", 1, false},             // melody over an arpeggio in one track
    {"doctor_gradus.mid", 3, false},            // piano, performed, keys changing and back to C
    {"drum_groove.mid", 1, true},               // one drum track
    {"the_entertainer.mid", 5, false},          // piano, two unnamed tracks on one channel, 2/4
    {"bach_847.mid", 4, false},                 // prelude on two hands, three-voice fugue, a track a voice
    {"bach_850.mid", 3, false},                 // prelude on two hands, four-voice fugue, a track a voice
    {"hymn_two_staves.mid", 1, false},          // organ hymn: soprano and alto on one track, tenor and bass on another
    {"drum_setup.mid", 1, true},                // drum groove, its conductor setting channel 1 up
    {"big_band.mid", 3, true},                  // 19 staves: sections sharing programs and channels, two hands
    {"jazz_combo.mid", 3, true},                // quintet: piano hands and a third piano track, bass guitar
    {"menuet.mid", 4, false},                   // piano, performed, a dance in 3/4, staccato over held notes
};

}  // namespace

TEST_F(RealScores, EverySystemStaysOnThePaperAndEveryPlayedBarShowsNotes)
{
    for (const TRealFileCase &c : RealFileCases) {
        SCOPED_TRACE(c.File);
        const TRealScore *r = &Shared(c.File);
        ASSERT_TRUE(r->Pages);
        const TScoreData &score = *r->Score;
        EXPECT_GE(r->Pages->PageCount(), c.MinimumPages) << r->Pages->Summary();
        const int32_t sixteenth = r->Song->ppQTickerRes / 4;
        bool drumHeads = false;
        for (int p = 1; p <= r->Pages->PageCount(); ++p) {
            for (int i = 0; i < r->Pages->LineCount(p); ++i) {
                const TScorePages::TLineBox box = r->Pages->LineBox(p, i);
                EXPECT_GE(box.Left, 0) << "page " << p << " line " << i;
                EXPECT_LE(box.Right, score.PWith - score.RM) << "page " << p << " line " << i;
                EXPECT_GE(box.Top, score.TM) << "page " << p << " line " << i;
                EXPECT_LE(box.Bottom, score.PHeight - score.BM) << "page " << p << " line " << i;
                const TPageLineObject &line = r->Pages->Line(p, i);
                ASSERT_TRUE(line.Bars);
                // Every print track that plays in a bar shows notes there, on
                // a staff of the line: no note lost, no playing staff hidden.
                const TPrintTrackList &tracks = *score.PrintSection->PrintTrackList;
                for (int b = 0; b < line.Bars->Count(); ++b) {
                    const TBarInfoObject &bar = *line.Bars->Bar(b);
                    for (int t = 0; t < tracks.Count(); ++t) {
                        const TPrintTrackObject *track = tracks.Track(t);
                        // An onset a little before the bar line may belong to the next bar.
                        const bool played = RealTrackPlaysIn(*r->Song, track->TrackNr, bar.StartTick + sixteenth,
                                                             bar.StartTick + bar.Length - sixteenth);
                        bool shown = false;
                        for (int s = 0; s < line.StaffCount(); ++s)
                            if (line.Staff(s)->PrintTrack == track && RealStaffHasNotesInBar(*line.Staff(s), b))
                                shown = true;
                        EXPECT_TRUE(shown || !played)
                            << "page " << p << " line " << i << " bar " << bar.Ordinal << " track " << track->TrackNr;
                        drumHeads = drumHeads || (shown && track->KeyType == 8);
                    }
                }
            }
        }
        EXPECT_EQ(drumHeads, c.Drums);
    }
}

TEST_F(RealScores, ASystemTallerThanThePageTakesSmallerNotesUntilItFits)
{
    auto r = LayOutFile("chamber_septet.mid");
    ASSERT_TRUE(r->Pages);
    // Seven staves at six times the usual size are far taller than A4.
    r->Score->PrintSection->NotSize = 6.0;
    TScorePages pages(*r->Song, *r->Score, 96, r->Measure);
    EXPECT_LT(pages.NoteSize(), 6.0);
    for (int p = 1; p <= pages.PageCount(); ++p)
        for (int i = 0; i < pages.LineCount(p); ++i)
            EXPECT_LE(pages.LineBox(p, i).Bottom, r->Score->PHeight - r->Score->BM) << "page " << p << " line " << i;
}

TEST_F(RealScores, StavesWithoutNotesOnASystemAreHiddenAfterTheFirst)
{
    // The bach file's tracks of pedal and tempo events have no notes at all,
    // and the fugue's four voices rest through the prelude: a keyboard's
    // staves beyond its hands, which would take more than a quarter of the
    // page, the first system leaves out as the second does.
    const TRealScore *r = &Shared("bach_846.mid");
    ASSERT_TRUE(r->Pages);
    ASSERT_GE(r->Pages->LineCount(1), 2);
    const int staves = r->Score->PrintSection->PrintTrackList->Count();
    const auto silentStaves = [](const TPageLineObject &line) {
        int silent = 0;
        for (int s = 0; s < line.StaffCount(); ++s) {
            bool notes = false;
            for (int b = 0; b < line.Bars->Count(); ++b)
                notes = notes || RealStaffHasNotesInBar(*line.Staff(s), b);
            silent += notes ? 0 : 1;
        }
        return silent;
    };
    const TPageLineObject &first = r->Pages->Line(1, 0), &second = r->Pages->Line(1, 1);
    EXPECT_LT(first.StaffCount(), staves);
    EXPECT_EQ(silentStaves(first), 0);
    EXPECT_LT(second.StaffCount(), staves);
    EXPECT_EQ(silentStaves(second), 0);
}

// The score takes the file's sequence name as its title and its copyright
// notice; staves of several instruments are named (the bach file holds the
// fugue's four voices after the prelude), a piano's two hands alone are one
// instrument and stay unnamed.
TEST_F(RealScores, TheFileGivesTheTitleCopyrightAndStaffNames)
{
    const struct {
        const char *File, *Title, *Copyright;
        bool Names;
    } cases[] = {
        {"bach_846.mid", "Das wohltemperierte Klavier I - Praeludium und Fuge 1 in C-Dur BWV 846",
         "Copyright \u00A9 1996  Bernd Krueger.", true},
        {"clair_de_lune.mid", "Suite bergamasque",
         "Copyright \u00A9 1998 von Bernd Kr\u00FCger. http://www.piano-midi.de", false},
        // Without a copyright notice the layout's label waits for no value: it goes.
        {"chamber_septet.mid", "Sonata da camera", "", true},
        {"concerto_for_orchestra_1", "concerto_for_orchestra_1", "", true},
        {"popsong.kar", "Night Road", "", true},
        // Two unnamed tracks of one piano: one instrument.
        {"the_entertainer", "the_entertainer", "", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.File);
        const std::string file = std::string(c.File).find('.') == std::string::npos ? std::string(c.File) + ".mid"
                                                                                       : std::string(c.File);
        const TRealScore *r = &Shared(file, false);
        ASSERT_TRUE(r->Score);
        const TPrintSectionData &section = *r->Score->PrintSection;
        // Texts are kept in the program's code page, as the painters draw them.
        EXPECT_EQ(ToQString(section.Ti1), QString::fromUtf8(c.Title));
        EXPECT_EQ(ToQString(section.TeR1), QString::fromUtf8(c.Copyright));
        EXPECT_EQ(section.TAllways, c.Names);
    }
}

// The most ledger lines any shown note of a one-clef staff stands on in a
// song bar, by the clef in force where it stands.
std::map<int32_t, int> LedgerLinesByBar(const TScorePages &pages, int staffIndex)
{
    std::map<int32_t, int> ledgers;
    for (int p = 1; p <= pages.PageCount(); ++p)
        for (int l = 0; l < pages.LineCount(p); ++l) {
            const TPageLineObject &line = pages.Line(p, l);
            if (staffIndex >= line.StaffCount())
                continue;
            const TPageLineTrackObject &staff = *line.Staff(staffIndex);
            for (int voice = 1; voice <= TPageLineTrackObject::Voices; ++voice) {
                const auto &bars = staff.BarNotes(voice);
                for (size_t b = 0; b < bars.size(); ++b) {
                    if (!bars[b])
                        continue;
                    const TBarNoteObject &bar = *bars[b];
                    const TBarClefs clefs = StaffClefsIn(*staff.PrintTrack, bar.BarStart, bar.BarEnd);
                    int &most = ledgers[line.Bars->Bar(int(b))->BarNumber];
                    for (int i = 0; i < bar.Count(); ++i) {
                        const TNoteItem &item = *bar.NoteItem(i);
                        if (item.HasFlag(nfHidden) || item.Key == 0)
                            continue;
                        const TClefRow &row = ClefRowOf(clefs.At(item.Tick));
                        if (item.Step >= row.FirstAbove)
                            most = std::max(most, (item.Step - row.FirstAbove) / 2 + 1);
                        if (item.Step <= row.LastBelow)
                            most = std::max(most, (row.LastBelow - item.Step) / 2 + 1);
                    }
                }
            }
        }
    return ledgers;
}

// An octave line covers a passage, never whole bars in which its staff
// rests: a rest of a bar or more ends it, and the next passage off the
// staff takes a line of its own.
TEST_F(RealScores, NoOctaveLineRunsOverABarOfRest)
{
    for (const TRealFileCase &c : RealFileCases) {
        SCOPED_TRACE(c.File);
        const TRealScore *r = &Shared(c.File, false);
        ASSERT_TRUE(r->Score);
        const TTaktArtListe &map = r->Song->TaktArtList;
        const TPrintTrackList &tracks = *r->Score->PrintSection->PrintTrackList;
        for (int t = 0; t < tracks.Count(); ++t) {
            const TPrintTrackObject &staff = *tracks.Track(t);
            const TTrackHeader &track = *r->Song->Track(staff.TrackNr);
            // A bar rests when no note sounds at its start and none is struck in it.
            const auto rests = [&](int32_t from, int32_t to) {
                for (int p = 0; p < track.Parts->Count(); ++p) {
                    const TPart &part = *track.Parts->Part(p);
                    std::vector<TCarriedVoice::TNote> sounding;
                    TPartNoteIndex(*part.Notes).NotesSoundingAt(from - part.PartStart, sounding);
                    if (!sounding.empty())
                        return false;
                }
                return !RealTrackPlaysIn(*r->Song, staff.TrackNr, from, to);
            };
            const TGraficCollection &list = *staff.TrackGraficList;
            for (int i = 0; i < list.Count(); ++i) {
                const TGraficCharCounter &e = *list.Entry(i);
                if (e.Char != 186 && e.Char != 187)
                    continue;
                int32_t bar = 1, barStart = 0;
                map.TickToBar(e.Tick, bar, barStart);
                for (++bar; map.BarToTick(bar + 1) <= int64_t(e.Tick) + e.LengthT; ++bar)
                    EXPECT_FALSE(rests(map.BarToTick(bar), map.BarToTick(bar + 1)))
                        << staff.TrackTitle << ": the line from tick " << e.Tick << " over bar " << bar;
            }
        }
    }
}

// Instruments written an octave from their sound (guitars, bass guitars,
// the double bass) take the staff of their written octave, a baritone
// saxophone the bass clef, and they and the horns hold an octave line for a
// passage at most, never for pages.
TEST_F(RealScores, OctaveInstrumentsAndHornsAreWrittenInTheirOwnOctave)
{
    for (const TRealFileCase &c : RealFileCases) {
        SCOPED_TRACE(c.File);
        auto r = LayOutFile(c.File, false);
        ASSERT_TRUE(r->Score);
        const TTaktArtListe &map = r->Song->TaktArtList;
        const TPrintTrackList &tracks = *r->Score->PrintSection->PrintTrackList;
        for (int t = 0; t < tracks.Count(); ++t) {
            const TPrintTrackObject &staff = *tracks.Track(t);
            const TTrackHeader &track = *r->Song->Track(staff.TrackNr);
            const uint8_t program = track.SetupByte;
            const bool octave = track.MidiChannel != 9 && ((program >= 24 && program <= 37) || program == 43);
            if (!octave && program != 60 && program != 67)
                continue;
            if (octave)
                EXPECT_TRUE(staff.KeyType == 3 || staff.KeyType == 5) << staff.TrackTitle;
            if (program == 67)
                EXPECT_EQ(staff.KeyType, 2) << staff.TrackTitle;
            const TGraficCollection &list = *staff.TrackGraficList;
            for (int i = 0; i < list.Count(); ++i) {
                const TGraficCharCounter &e = *list.Entry(i);
                if (e.Char != 186 && e.Char != 187)
                    continue;
                int32_t first = 1, last = 1, start = 0;
                map.TickToBar(e.Tick, first, start);
                map.TickToBar(e.Tick + e.LengthT, last, start);
                EXPECT_LE(last - first, 2) << staff.TrackTitle << ": a line from bar " << first << " to bar " << last;
            }
        }
    }
}

// A band's and a combo's files brace only the piano's staves: not the
// trumpets or trombones that share a program and a channel, not the
// guitar or the vibraphone; the combo's piano solo track, which plays
// while the hands comp, stands in the hands' brace.
TEST_F(RealScores, TheBandAndTheComboBraceOnlyThePianosStaves)
{
    for (const auto &[file, braced] : {std::pair{"big_band.mid", "Piano RH+Piano LH"},
                                       std::pair{"jazz_combo.mid", "Piano RH+Piano LH Piano LH+Piano Solo"}}) {
        SCOPED_TRACE(file);
        const TRealScore &r = Shared(file, false);
        ASSERT_TRUE(r.Score);
        std::string pairs;
        const TPrintTrackList &staves = *r.Score->PrintSection->PrintTrackList;
        for (int i = 0; i + 1 < staves.Count(); ++i)
            if (staves.Track(i)->ToNext || staves.Track(i + 1)->FromLast)
                pairs += std::string(pairs.empty() ? "" : " ") + r.Song->Track(staves.Track(i)->TrackNr)->TrackName +
                         "+" + r.Song->Track(staves.Track(i + 1)->TrackNr)->TrackName;
        EXPECT_EQ(pairs, braced);
    }
}

// A left hand's low octave struck before the staff changes clef inside the
// bar is written an octave higher under an 8vb line ending at the clef
// change, not on five ledger lines under the bass staff.
TEST_F(RealScores, ALowOctaveBeforeAClefChangeInsideTheBarTakesAnOctaveLine)
{
    const TRealScore *r = &Shared("clair_de_lune.mid");
    ASSERT_TRUE(r->Pages);
    const TPageLineObject &first = r->Pages->Line(1, 0);
    ASSERT_EQ(first.StaffCount(), 2);
    const std::map<int32_t, int> ledgers = LedgerLinesByBar(*r->Pages, 1);
    for (const int32_t bar : {15, 17}) {
        ASSERT_TRUE(ledgers.count(bar)) << bar;
        EXPECT_LE(ledgers.at(bar), 3) << "bar " << bar;
        const int32_t from = r->Song->TaktArtList.BarToTick(bar), to = r->Song->TaktArtList.BarToTick(bar + 1) - 1;
        EXPECT_TRUE(OctaveLineWithin(*first.Staff(1)->PrintTrack, from, to)) << "bar " << bar;
    }
}

// A left hand's low note in a treble stretch that would stand on more than
// three ledger lines even under an 8vb line takes the bass clef, and the
// staff turns back to treble for the notes after it, not on seven ledger
// lines under the treble staff.
TEST_F(RealScores, ALowNoteBeyondAnOctaveLinesReachTakesTheBassClefInsideATrebleStretch)
{
    const TRealScore *r = &Shared("clair_de_lune.mid");
    ASSERT_TRUE(r->Pages);
    const std::map<int32_t, int> ledgers = LedgerLinesByBar(*r->Pages, 1);
    const int32_t bar = 71;
    ASSERT_TRUE(ledgers.count(bar));
    EXPECT_LE(ledgers.at(bar), 3);
    const int32_t from = r->Song->TaktArtList.BarToTick(bar), to = r->Song->TaktArtList.BarToTick(bar + 1) - 1;
    const TPageLineObject &first = r->Pages->Line(1, 0);
    ASSERT_EQ(first.StaffCount(), 2);
    const TBarClefs clefs = StaffClefsIn(*first.Staff(1)->PrintTrack, from, to);
    EXPECT_EQ(clefs.At(from), 2);
    EXPECT_EQ(clefs.At(to), 0);
}

// The left hand's closing bars change clef where their figures move, each
// change on a beat: the arpeggio from the low bass note keeps the bass clef
// for its first beat instead of turning to treble after one note, the low
// note ending the bar before takes the bass clef early instead of an 8vb
// line of its own, and the figure in the bars before keeps the bass clef.
TEST_F(RealScores, TheLeftHandsClosingBarsChangeClefWhereTheirFiguresMove)
{
    const TRealScore *r = &Shared("clair_de_lune.mid");
    ASSERT_TRUE(r->Pages);
    const TTaktArtListe &map = r->Song->TaktArtList;
    const TPrintTrackObject &left = *r->Pages->Line(1, 0).Staff(1)->PrintTrack;
    const int32_t eighth = map.TicksPerQuarter() / 2;
    const auto clefsIn = [&](int32_t bar) { return StaffClefsIn(left, map.BarToTick(bar), map.BarToTick(bar + 1)); };
    const TBarClefs bar68 = clefsIn(68), bar70 = clefsIn(70), bar71 = clefsIn(71);
    EXPECT_EQ(bar68.Start, 2);
    EXPECT_TRUE(bar68.Changes.empty());
    ASSERT_EQ(bar70.Changes.size(), 1u);
    EXPECT_EQ(bar70.Changes[0], std::make_pair(map.BarToTick(70) + 6 * eighth, uint8_t(2)));
    EXPECT_FALSE(OctaveLineWithin(left, map.BarToTick(70), map.BarToTick(71) - 1));
    EXPECT_EQ(bar71.Start, 2);
    ASSERT_EQ(bar71.Changes.size(), 1u);
    EXPECT_EQ(bar71.Changes[0], std::make_pair(map.BarToTick(71) + 3 * eighth, uint8_t(0)));
}

// The printed texts of page 1 whose text is part of the given one, with
// their font size and box.
std::vector<std::tuple<std::string, int, TRect>> RealHeadLinesOf(TScorePages &pages, const std::string &of)
{
    TRecording_Canvas canvas(96);
    pages.PaintPrintedPage(canvas, 1);
    std::vector<std::tuple<std::string, int, TRect>> lines;
    for (const TRecordedOperation &op : canvas.Operations()) {
        const size_t open = op.Line.find(" \""), close = op.Line.find("\" font=\"");
        if (!op.Line.starts_with("TextOut") || open == std::string::npos || close == std::string::npos)
            continue;
        const std::string text = op.Line.substr(open + 2, close - open - 2);
        const size_t size = op.Line.find("\",", close + 8);
        if (text.size() > 3 && of.find(text) != std::string::npos && size != std::string::npos)
            lines.emplace_back(text, std::atoi(op.Line.c_str() + size + 2), op.Box);
    }
    return lines;
}

// A title wider than the page wraps after a word at the title's own size,
// every line between the margins, instead of being made smaller.
TEST_F(RealScores, ALongTitleWrapsAtItsOwnSize)
{
    auto r = LayOutFile("bach_846.mid");
    ASSERT_TRUE(r->Pages);
    const std::string title = r->Score->PrintSection->Ti1;
    const auto lines = RealHeadLinesOf(*r->Pages, ToQString(title).toStdString());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(std::get<0>(lines[0]) + " " + std::get<0>(lines[1]), ToQString(title).toStdString());
    r->Score->PrintSection->Ti1 = "Praeludium";
    const auto alone = RealHeadLinesOf(*r->Pages, "Praeludium");
    ASSERT_EQ(alone.size(), 1u);
    // Within the margins but for a centred line's share of unequal margins.
    const double pixels = 96.0 / 600.0;
    const int32_t slack = int32_t(std::abs(r->Score->LM - r->Score->RM) * pixels / 2) + 2;
    for (const auto &[text, size, box] : lines) {
        EXPECT_EQ(size, std::get<1>(alone[0])) << text;
        EXPECT_GE(box.Left, int32_t(r->Score->LM * pixels) - slack) << text;
        EXPECT_LE(box.Right, int32_t((r->Score->PWith - r->Score->RM) * pixels) + slack) << text;
    }
    EXPECT_LE(std::get<2>(lines[0]).Bottom, std::get<2>(lines[1]).Top);
}

// The ragtime's two unnamed piano tracks are one piano's braced staves, and
// its first page takes every system that fits: four, each of its pages but
// the last as full as the next page's first system allows (a fugue whose
// voices enter one by one too, its first system showing every staff).
TEST_F(RealScores, APageTakesEverySystemThatFits)
{
    const TRealScore *entertainer = &Shared("the_entertainer.mid");
    ASSERT_TRUE(entertainer->Pages);
    const TPrintTrackList &staves = *entertainer->Score->PrintSection->PrintTrackList;
    ASSERT_EQ(staves.Count(), 2);
    EXPECT_TRUE(staves.Track(0)->ToNext && staves.Track(1)->FromLast);
    EXPECT_GE(entertainer->Pages->LineCount(1), 4) << entertainer->Pages->Summary();
    // A system fits where its ink does: the room under its last staff that
    // the ink leaves free may reach into the page's foot margin.
    const auto freeBelow = [](const TPageLineObject &line, double size) {
        for (int s = line.StaffCount() - 1; s >= 0; --s) {
            const TPageLineTrackObject &staff = *line.Staff(s);
            if (staff.StaffHeight <= 0)
                continue;
            const int64_t free = int64_t(staff.StaffHeight) - staff.yFirst - staff.InkBelow - TPageLineObject::InkGap;
            return staff.InkKnown && free > 0 ? int32_t(std::lround(double(free) * size)) : 0;
        }
        return 0;
    };
    for (const char *file : {"the_entertainer.mid", "chamber_septet.mid", "concerto_for_orchestra_1.mid",
                             "clair_de_lune.mid", "bach_850.mid", "bach_847.mid", "popsong.kar"}) {
        SCOPED_TRACE(file);
        const TRealScore *r = &Shared(file);
        ASSERT_TRUE(r->Pages);
        const TScorePages &pages = *r->Pages;
        const int32_t bottom =
            r->Score->PHeight - r->Score->BM - std::max<int32_t>(0, r->Score->PrintSection->FoodHigh);
        const int32_t gap =
            int32_t(std::lround(std::max<int32_t>(0, r->Score->PrintSection->yToNextSys) * pages.NoteSize()));
        // The page before the last may give lines to a short last page.
        for (int p = 1; p + 2 <= pages.PageCount(); ++p) {
            const TScorePages::TLineBox last = pages.LineBox(p, pages.LineCount(p) - 1);
            const TScorePages::TLineBox next = pages.LineBox(p + 1, 0);
            EXPECT_GT(last.Bottom + gap + (next.Bottom - next.Top) - freeBelow(pages.Line(p + 1, 0), pages.NoteSize()),
                      bottom)
                << "page " << p;
        }
    }
}

// The orchestral score's first system would not fit on a page with all its
// staves: it leaves out the silent ones as every later system does, and the
// notes keep the arrangement's size. A small score shows every staff there;
// a prelude and fugue, whose five staves would take half of the page, shows
// the fugue's voices only where they play.
TEST_F(RealScores, AFirstSystemShowsEveryStaffWhereTheyFitOnAPage)
{
    struct TCase {
        const char *File;
        bool Every;
    };
    for (const TCase &c : {TCase{"concerto_for_orchestra_1.mid", false}, TCase{"popsong.kar", true},
                           TCase{"chamber_septet.mid", true}, TCase{"bach_847.mid", false}}) {
        SCOPED_TRACE(c.File);
        const TRealScore *r = &Shared(c.File);
        ASSERT_TRUE(r->Pages);
        const int staves = r->Score->PrintSection->PrintTrackList->Count();
        const int shown = r->Pages->Line(1, 0).StaffCount();
        EXPECT_EQ(shown == staves, c.Every) << shown << " of " << staves;
        const double size = r->Score->PrintSection->NotSize > 0 ? r->Score->PrintSection->NotSize : 1.0;
        EXPECT_DOUBLE_EQ(r->Pages->NoteSize(), size);
    }
}

TEST_F(RealScores, PopSongFirstPageAgainstItsRecording)
{
    auto r = LayOutFile("popsong.kar");
    ASSERT_TRUE(r->Pages);
    TFixedMetricsRecording canvas;
    std::string text;
    r->Pages->PaintPages(
        1, 1, [&](int) -> TWOX_Canvas & { return canvas; }, [&](int) { text = canvas.Text(); });
    EXPECT_TRUE(MatchesGoldenText(r->Pages->Summary() + text, SONAVIA_TEST_DATA "/popsong_page1.txt"));
}

// Page 1 of files that show how the import reads them: a fugue whose voices
// enter one by one after a prelude on two hands, a hymn on two staves read as
// two voices each, a drum groove whose conductor sets a silent channel up
// (one staff, hands and feet apart, the conductor's name the title).
TEST_F(RealScores, FirstPagesAgainstTheirRecordings)
{
    for (const char *file :
         {"bach_850.mid", "hymn_two_staves.mid", "drum_setup.mid", "big_band.mid", "jazz_combo.mid", "menuet.mid"}) {
        SCOPED_TRACE(file);
        auto r = LayOutFile(file);
        ASSERT_TRUE(r->Pages);
        TFixedMetricsRecording canvas;
        std::string text;
        r->Pages->PaintPages(
            1, 1, [&](int) -> TWOX_Canvas & { return canvas; }, [&](int) { text = canvas.Text(); });
        const std::string name(file);
        EXPECT_TRUE(MatchesGoldenText(r->Pages->Summary() + text,
                                      std::string(SONAVIA_TEST_DATA) + "/" + name.substr(0, name.find('.')) + "_page1.txt"));
    }
}

std::string RealFileBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// An imported score numbers its pages as the program's setting asks (they
// are numbered while it is unset). A song saved with unnumbered pages keeps
// them so, and its bytes, when read and saved again under a setting that
// asks for numbers.
// The pages where both preludes end (bars 33 and 34: chords rolled and
// struck together in both hands, rests of two voices at one beat, a clef
// change at a bar line) against their recordings.
TEST_F(RealScores, ThePreludesClosingPagesAgainstTheirRecordings)
{
    const struct {
        const char *File;
        int Page;
        const char *Recording;
    } cases[] = {
        {"bach_847.mid", 4, "bach_847_page4.txt"},
        {"bach_850.mid", 2, "bach_850_page2.txt"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.File);
        auto r = LayOutFile(c.File);
        ASSERT_TRUE(r->Pages);
        ASSERT_GE(r->Pages->PageCount(), c.Page);
        TFixedMetricsRecording canvas;
        std::string text;
        r->Pages->PaintPages(
            c.Page, c.Page, [&](int) -> TWOX_Canvas & { return canvas; }, [&](int) { text = canvas.Text(); });
        EXPECT_TRUE(MatchesGoldenText(text, std::string(SONAVIA_TEST_DATA) + "/" + c.Recording));
    }
}

// Dense piano pages: the left hand climbing into the right hand's range
// under slanted beams of sixteenths, tuplets, octave lines over and under
// the staves (an 8vb of one system over the next system's 8va, an 8va run
// on for one chord under the system above). On each, no element of a staff
// reaches the ink of the staff under it, in its own system or the next one;
// and the pages against their recordings.
TEST_F(RealScores, DensePianoPagesKeepTheirStavesApart)
{
    const struct {
        const char *File;
        int Page;
        const char *Recording;
    } cases[] = {
        {"serenade_for_the_doll.mid", 7, "serenade_for_the_doll_page7.txt"},
        {"passepied.mid", 5, "passepied_page5.txt"},
        {"passepied.mid", 11, "passepied_page11.txt"},   // an 8vb over the next system's 8va
        {"passepied.mid", 12, "passepied_page12.txt"},
        {"passepied_one_track.mid", 5, "passepied_one_track_page5.txt"},   // one grand staff, the hands crossing
        {"menuet.mid", 10, "menuet_page10.txt"},   // a run climbing over the staff under the bar numbers
    };
    std::map<std::string, std::unique_ptr<TRealScore>> files;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.File) + " page " + std::to_string(c.Page));
        std::unique_ptr<TRealScore> &laidOut = files[c.File];
        if (!laidOut)
            laidOut = LayOutFile(c.File);
        TRealScore &r = *laidOut;
        ASSERT_TRUE(r.Pages);
        ASSERT_GE(r.Pages->PageCount(), c.Page);
        TFixedMetricsRecording canvas;
        std::string text;
        r.Pages->PaintPages(
            c.Page, c.Page, [&](int) -> TWOX_Canvas & { return canvas; }, [&](int) { text = canvas.Text(); });
        EXPECT_TRUE(MatchesGoldenText(text, std::string(SONAVIA_TEST_DATA) + "/" + c.Recording));

        // Each system painted alone, its elements right of its opening bar line.
        std::vector<std::vector<TRecordedOperation>> systems;
        std::vector<int32_t> lefts;
        for (int line = 0; line < r.Pages->LineCount(c.Page); ++line) {
            TRecording_Canvas boxes(96, rkBoxes);
            r.Pages->PaintLine(boxes, c.Page, line);
            int32_t left = INT32_MAX;
            for (const TRecordedOperation &op : boxes.Operations())
                if (op.Item.Kind == pkBarLine)
                    left = std::min(left, op.Box.Left);
            systems.push_back(boxes.Operations());
            lefts.push_back(left);
        }
        for (size_t line = 0; line < systems.size(); ++line) {
            const int staves = r.Pages->Line(c.Page, int(line)).StaffCount();
            for (int s = 0; s + 1 < staves; ++s) {
                const TFacingInk facing = FacingInk(StaffInk(systems[line], s, lefts[line]),
                                                    StaffInk(systems[line], s + 1, lefts[line]));
                EXPECT_GE(facing.Gap, 1) << "system " << line << " staff " << s << ": " << FacingInkText(facing);
            }
            if (line + 1 < systems.size()) {
                const TFacingInk facing = FacingInk(StaffInk(systems[line], staves - 1, lefts[line]),
                                                    StaffInk(systems[line + 1], 0, lefts[line + 1]));
                EXPECT_GE(facing.Gap, 1) << "systems " << line << " and " << line + 1 << ": " << FacingInkText(facing);
            }
        }
    }
}

TEST_F(RealScores, ImportedPagesAreNumberedAsTheSettingAsks)
{
    QTemporaryDir dir;
    std::unique_ptr<TConfigFile> programSettings = std::move(SettingsFile);
    auto settingsWith = [&](const char *name, std::optional<bool> numbered) {
        SettingsFile = std::make_unique<TConfigFile>(dir.filePath(name).toStdString(), SettingsFileVersion);
        if (numbered)
            SettingsFile->SetBoolean(sidPageNumber, *numbered);
    };
    const struct {
        const char *Settings;
        std::optional<bool> Setting;
        bool Numbered;
    } cases[] = {{"unset.cfd", std::nullopt, true}, {"on.cfd", true, true}, {"off.cfd", false, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Settings);
        settingsWith(c.Settings, c.Setting);
        auto r = LayOutFile("popsong.kar");
        ASSERT_TRUE(r->Pages);
        const TPrintSectionData &section = *r->Score->PrintSection;
        EXPECT_EQ(section.PageNumOn, c.Numbered);
        TFixedMetricsRecording canvas;
        r->Pages->PaintPrintedPage(canvas, 1);
        EXPECT_EQ(canvas.Text().find('"' + section.PageString + " 1\"") != std::string::npos, c.Numbered)
            << section.PageString;
    }

    settingsWith("saved.cfd", false);
    auto r = LayOutFile("popsong.kar", false);
    const std::string binary = dir.filePath("binary.tsn").toStdString();
    const std::string text = dir.filePath("text.tsn").toStdString();
    auto readAndSave = [&](const std::string &path) {
        std::unique_ptr<TTapeSong> song;
        EXPECT_TRUE(OpenSongFile(path, song, true));
        EXPECT_FALSE(song && song->GetScoreData(0)->PrintSection->PageNumOn);
        if (path == binary)
            SaveSongBinary(path, *song);
        else
            SaveSongText(path, *song, 0);
        return RealFileBytes(path);
    };
    SaveSongBinary(binary, *r->Song);
    SaveSongText(text, *r->Song, 0);
    for (const std::string &path : {binary, text}) {
        SCOPED_TRACE(path);
        settingsWith("saved.cfd", false);
        const std::string saved = readAndSave(path);
        settingsWith("later.cfd", true);
        EXPECT_TRUE(readAndSave(path) == saved);
    }
    SettingsFile = std::move(programSettings);
}

// Every page painted alone, from the last to the first, is the page of a run
// over the whole score; painting it lays out and paints its own lines only.
class RealScorePages : public RealScores, public ::testing::WithParamInterface<TRealFileCase> {};

TEST_P(RealScorePages, EveryPagePaintedAloneInReverseIsThePageOfTheWholeRun)
{
    {
        const TRealFileCase &c = GetParam();
        auto r = LayOutFile(c.File);
        ASSERT_TRUE(r->Pages);
        TScorePages &pages = *r->Pages;
        const int count = pages.PageCount();
        std::vector<std::string> whole;
        TFixedMetricsRecording canvas;
        pages.PaintPages(
            1, count, [&](int) -> TWOX_Canvas & { return canvas; },
            [&](int) {
                whole.push_back(canvas.Text());
                canvas.Clear();
            });
        pages.ForgetDrawings();
        for (int p = count; p >= 1; --p) {
            const int64_t laidOut = pages.LinesLaidOut(), painted = pages.LinesPainted();
            std::string alone;
            pages.PaintPages(
                p, p, [&](int) -> TWOX_Canvas & { return canvas; },
                [&](int) {
                    alone = canvas.Text();
                    canvas.Clear();
                });
            EXPECT_EQ(alone, whole[size_t(p - 1)]) << "page " << p;
            EXPECT_EQ(pages.LinesLaidOut() - laidOut, pages.LineCount(p)) << "page " << p;
            EXPECT_EQ(pages.LinesPainted() - painted, pages.LineCount(p)) << "page " << p;
        }
    }
}

// The part note index of every part of the file: at each tick of a spread
// of its counters and a tick either side, the notes sounding are the
// note-ons before the tick whose key's next note-off comes after it; and
// NoteStartingAt answers as the part's search.
TEST_P(RealScorePages, EveryPartNoteIndexGivesTheNotesNoteStartingAtPairs)
{
    const TRealScore *r = &Shared(GetParam().File, false);
    for (int t = 0; t < TTapeSong::TrackCount; ++t) {
        const TTrackHeader *track = r->Song->Track(t);
        if (!track || !track->Parts)
            continue;
        for (int p = 0; p < track->Parts->Count(); ++p) {
            TNoteCounterColl &notes = *track->Parts->Part(p)->Notes;
            const TPartNoteIndex index(notes);
            ASSERT_TRUE(index.Indexed());
            const int step = std::max(1, notes.Count() / 12);
            std::vector<TCarriedVoice::TNote> got;
            for (int c = 0; c < notes.Count(); c += step)
                for (int32_t tick = notes.Counter(c)->Tick - 1; tick <= notes.Counter(c)->Tick + 1; ++tick) {
                    std::vector<std::tuple<int32_t, int32_t, int>> expected, listed;
                    for (int b = 0; b < notes.Count() && notes.Counter(b)->Tick < tick; ++b)
                        for (int m = 0; m < notes.Counter(b)->Msgs.Count(); ++m) {
                            const TMidiMsg &msg = *notes.Counter(b)->Msgs.Msg(m);
                            const TMidiMsg *off = nullptr;
                            int32_t end = 0;
                            if (msg.EffectiveStatus() == 0x90 &&
                                notes.FindNextMsg(0x80, msg.Data1, notes.Counter(b)->Tick + 1, off, end) == 1 &&
                                end > tick)
                                expected.emplace_back(notes.Counter(b)->Tick, end, msg.Data1);
                        }
                    index.NotesSoundingAt(tick, got);
                    for (const TCarriedVoice::TNote &n : got)
                        listed.emplace_back(n.Start, n.End, n.Key);
                    std::sort(expected.begin(), expected.end());
                    std::sort(listed.begin(), listed.end());
                    ASSERT_EQ(listed, expected) << "track " << t << " tick " << tick;
                    const TMidiCounter &counter = *notes.Counter(c);
                    for (int m = 0; m < counter.Msgs.Count(); ++m) {
                        const uint8_t key = counter.Msgs.Msg(m)->Data1;
                        int32_t expectedOff = 0, gotOff = 0;
                        ASSERT_EQ(index.NoteStartingAt(tick, key, gotOff), NoteStartingIn(notes, tick, key, expectedOff));
                        ASSERT_EQ(gotOff, expectedOff) << "track " << t << " tick " << tick;
                    }
                }
        }
    }
}

// Laying the song out and painting every page writes the layout's choices
// into the song (accordion rows, bellows changes, a text's raise) once:
// doing it again leaves the saved song as it was (the files but the
// orchestral one, for time).
TEST_F(RealScores, LayingOutAndPaintingTwiceLeavesTheSavedSongAsItWas)
{
    for (const TRealFileCase &c : RealFileCases) {
        if (std::string(c.File).starts_with("concerto"))
            continue;
        auto r = LayOutFile(c.File);
        ASSERT_TRUE(r->Pages) << c.File;
        auto paintAll = [&] {
            TFixedMetricsRecording canvas;
            r->Pages->PaintPages(1, r->Pages->PageCount(), [&](int) -> TWOX_Canvas & { return canvas; },
                                 [&](int) { canvas.Clear(); });
        };
        paintAll();
        std::vector<std::string> once, twice;
        WriteText(*r->Song, once);
        r->Pages = std::make_unique<TScorePages>(*r->Song, *r->Score, 96, r->Measure);
        paintAll();
        WriteText(*r->Song, twice);
        EXPECT_EQ(once, twice) << c.File;
    }
}

// An imported song saved, read and saved again gives the same bytes, in
// both forms: the first save already holds what reading makes of it.
TEST_F(RealScores, AnImportedSongSavedReadAndSavedAgainKeepsItsBytes)
{
    QTemporaryDir dir;
    for (const TRealFileCase &c : RealFileCases) {
        auto r = LayOutFile(c.File, false);
        for (const bool binary : {false, true}) {
            SCOPED_TRACE(std::string(c.File) + (binary ? " binary" : " text"));
            auto save = [&](TTapeSong &song, const std::string &name) {
                const std::string path = dir.filePath(QString::fromStdString(name)).toStdString();
                if (binary)
                    SaveSongBinary(path, song);
                else
                    SaveSongText(path, song, 0);
                return path;
            };
            const std::string first = save(*r->Song, "first.tsn");
            std::unique_ptr<TTapeSong> read;
            ASSERT_TRUE(OpenSongFile(first, read, true));
            const std::string second = save(*read, "second.tsn");
            EXPECT_TRUE(RealFileBytes(first) == RealFileBytes(second));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(RealFiles, RealScorePages, ::testing::ValuesIn(RealFileCases),
                         [](const ::testing::TestParamInfo<TRealFileCase> &info) {
                             std::string name = info.param.File;
                             return name.substr(0, name.find('.'));
                         });

// A piano file whose hands come in one track (format 0) is written on a
// grand staff split at middle C: where the hands cross into each other's
// range, its two staves move apart until no note, stem or beam of the upper
// one meets one of the lower one.
TEST_F(RealScores, AOneTrackPianosGrandStaffKeepsItsHandsApart)
{
    const TRealScore &r = Shared("passepied_one_track.mid");
    ASSERT_TRUE(r.Pages);
    const TPrintTrackList &staves = *r.Score->PrintSection->PrintTrackList;
    ASSERT_EQ(staves.Count(), 1);
    ASSERT_EQ(staves.Track(0)->KeyType, 1);
    for (int p = 1; p <= r.Pages->PageCount(); ++p)
        for (int l = 0; l < r.Pages->LineCount(p); ++l) {
            TRecording_Canvas canvas(96, rkBoxes);
            r.Pages->PaintLine(canvas, p, l);
            std::vector<TRecordedOperation> upper, lower;
            for (const TRecordedOperation &op : StaffInk(canvas.Operations(), 0, 0))
                if (op.Item.Kind == pkNote && op.Item.Key >= 0)
                    (op.Item.Key >= 60 ? upper : lower).push_back(op);
            const TFacingInk facing = FacingInk(upper, lower);
            EXPECT_GE(facing.Gap, 1) << "page " << p << " line " << l << ": " << FacingInkText(facing);
        }
}

// The ink of neighbouring staves of a system stays apart: at every pixel
// column, a blank pixel row at least between what one staff draws (notes,
// rests, ties, beams, texts, symbols) and what the staff under it draws.
// Bar lines run through the staves of a group, and a brace's halves (drawn
// with the clefs) meet, by design.
TEST_F(RealScores, NeighbouringStavesKeepTheirInkApart)
{
    for (const TRealFileCase &c : RealFileCases) {
        SCOPED_TRACE(c.File);
        auto r = LayOutFile(c.File);
        ASSERT_TRUE(r->Pages);
        for (int p = 1; p <= r->Pages->PageCount(); ++p)
            for (int l = 0; l < r->Pages->LineCount(p); ++l) {
                TRecording_Canvas canvas(96, rkBoxes);
                r->Pages->PaintLine(canvas, p, l);
                const int staves = r->Pages->Line(p, l).StaffCount();
                // The lowest and highest ink of each staff by pixel column.
                constexpr int32_t Columns = 2000;
                std::vector<std::vector<int32_t>> bottom(size_t(staves), std::vector<int32_t>(Columns, INT32_MIN));
                std::vector<std::vector<int32_t>> top(size_t(staves), std::vector<int32_t>(Columns, INT32_MAX));
                for (const TRecordedOperation &op : canvas.Operations()) {
                    const TPaintedItem &item = op.Item;
                    if (item.Staff < 0 || item.Staff >= staves || item.Kind == pkBarLine || item.Kind == pkClef ||
                        op.Box.Right <= op.Box.Left)
                        continue;
                    for (int32_t x = std::max(0, op.Box.Left); x < std::min(Columns, op.Box.Right); ++x) {
                        bottom[size_t(item.Staff)][size_t(x)] = std::max(bottom[size_t(item.Staff)][size_t(x)], op.Box.Bottom);
                        top[size_t(item.Staff)][size_t(x)] = std::min(top[size_t(item.Staff)][size_t(x)], op.Box.Top);
                    }
                }
                for (int s = 0; s + 1 < staves; ++s)
                    for (int32_t x = 0; x < Columns; ++x)
                        if (bottom[size_t(s)][size_t(x)] != INT32_MIN && top[size_t(s + 1)][size_t(x)] != INT32_MAX)
                            ASSERT_GE(top[size_t(s + 1)][size_t(x)] - bottom[size_t(s)][size_t(x)], 1)
                                << "page " << p << " line " << l << " staves " << s << " and " << s + 1 << " x " << x;
            }
    }
}

