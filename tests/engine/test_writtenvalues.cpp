// How played notes are written where a reader would read them otherwise:
// drum hits at a bar line, short notes on beats, rests in cut time, held
// notes before a rest, a closing chord left to ring.
#include "songfixture.h"

#include "document/song.h"
#include "engine/barnotes.h"
#include "engine/scorepages.h"
#include "layout/barranges.h"
#include "layout/noteitem.h"
#include "layout/pagelines.h"
#include "layout/scoredata.h"
#include "notation/midimapini.h"
#include "notation/notemap.h"
#include "song/document/track.h"
#include "support/fixedmetrics.h"
#include "support/golden.h"
#include "support/renderfixtures.h"
#include "platform/canvas/zoomedcanvas.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTransform>

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

// The arrangement a song read from a file gets, laid out.
struct TWrittenScore {
    TSongFixture Fixture;
    TFixedMetricsRecording Measure;
    std::unique_ptr<TScorePages> Pages;

    // program: the General MIDI program of track 2, before the arrangement
    // is made (-1 leaves it).
    TWrittenScore(const std::string &table, int32_t ppq, int program = -1) : Fixture(BuildSongFixture(table, ppq))
    {
        if (program >= 0)
            Fixture.Song->Track(2)->SetupByte = uint8_t(program);
        Fixture.Song->EnsureScoreData();
        TScoreData *score = Fixture.Song->GetScoreData(0);
        if (!score)
            throw std::runtime_error("no arrangement");
        Pages = std::make_unique<TScorePages>(*Fixture.Song, *score, 96, Measure);
    }
};

// The written items of the first staff on page 1, one per line, ticks at 96
// per quarter: "v1 n60 0+96 . tie-out", "v1 rest 96+48".
std::string WrittenItems(TScorePages &pages, int32_t ppq)
{
    std::string out;
    for (int l = 0; l < pages.LineCount(1); ++l) {
        const TPageLineTrackObject &staff = *pages.Line(1, l).Staff(0);
        for (int list = 1; list <= TPageLineTrackObject::Voices; ++list)
            for (const auto &bar : staff.BarNotes(list))
                for (int i = 0; bar && i < bar->Count(); ++i) {
                    const TNoteItem &item = *bar->NoteItem(i);
                    if (item.HasFlag(nfNoHitTest))
                        continue;
                    out += "v" + std::to_string(list) + (item.HasFlag(nfHidden) ? " rest" : " n" + std::to_string(item.Key)) +
                           " " + std::to_string(item.Tick * 96 / ppq) + "+" +
                           std::to_string((item.EndTick + 1 - item.Tick) * 96 / ppq);
                    if (item.GetArticulation() == StaccatoArticulation)
                        out += " staccato";
                    if (item.HasFlag(nfTiedToNext))
                        out += " tie-out";
                    if (item.HasFlag(nfTiedFromPrevious))
                        out += " tie-in";
                    out += "\n";
                }
    }
    return out;
}

// The dump at 96 and 480 ticks per quarter, which must agree, with the
// recording of page 1 at 96.
std::string DumpAndRecording(const std::string &table, int program = -1)
{
    std::string dump96, recording;
    for (int32_t ppq : {96, 480}) {
        TWrittenScore score(table, ppq, program);
        const std::string dump = WrittenItems(*score.Pages, ppq);
        if (ppq == 96) {
            dump96 = dump;
            TFixedMetricsRecording canvas;
            score.Pages->PaintPages(1, 1, [&](int) -> TWOX_Canvas & { return canvas; }, [](int) {});
            recording = canvas.Text();
            // With SONAVIA_PAINT_PICTURES set, the page at twice its size
            // under sonavia-paint/, for looking at it.
            if (qEnvironmentVariableIsSet("SONAVIA_PAINT_PICTURES")) {
                RegisterTestFonts();
                QImage image = ImageAtDpi(score.Pages->PageWidthPixels() * 2, 1200, 192);
                {
                    TZoomedBitmapCanvas picture(&image, QTransform::fromScale(2, 2));
                    score.Pages->PaintPages(1, 1, [&](int) -> TWOX_Canvas & { return picture; }, [](int) {});
                    picture.EndPaint();
                }
                const QString folder = QDir::temp().filePath("sonavia-paint");
                QDir().mkpath(folder);
                image.save(QDir(folder).filePath(QString("written_%1.png").arg(qHash(QString::fromStdString(table)))));
            }
        } else {
            EXPECT_EQ(dump, dump96) << "at " << ppq;
        }
    }
    return dump96 + "--\n" + recording;
}

}  // namespace

// A drum hit never ties over a bar line, however long it sounds: a crash on
// the last beat or just after it ends at the bar line, the next bar starts
// with what is struck there; a hit just before the bar line is written from
// it.
TEST(WrittenValues, ADrumHitNeverTiesOverABarLine)
{
    QTemporaryDir folder;
    LoadMidiMapIni(folder.filePath(MidiMapFileName).toStdString(), NoteMapLibrary);
    const std::string table = "time 4/4\n"
                              "track 10 drum: k36 q, k38 q, k36 q, k49 q:w, r q, k38 q, k36 q, k49 e, k49 e:w, "
                              "r w, k36 h., r e, r %40, k49 %8:h, k38 q, r h.\n";
    const std::string golden = DumpAndRecording(table);
    EXPECT_EQ(golden.find("tie-"), std::string::npos);
    EXPECT_TRUE(MatchesGoldenText(golden, SONAVIA_TEST_DATA "/written_drum_barline.txt"));
    NoteMapLibrary.reset();
}

// A hit struck a little before the bar line is written as one struck on it:
// to the voice's next hit or the end of its beat, never held to a later hit
// with a tie.
TEST(WrittenValues, ADrumHitJustBeforeTheBarLineIsWrittenAsOneOnIt)
{
    QTemporaryDir folder;
    LoadMidiMapIni(folder.filePath(MidiMapFileName).toStdString(), NoteMapLibrary);
    struct Case {
        const char *Early, *OnTheLine;   // bar 2 of each voice, after a rest of bar 1
    } cases[] = {
        // Feet: kicks on the first, eighth and eleventh sixteenth under eighths of the hi-hat.
        {"k36 %169:s, k36 %72:s, k36 s, r e, r h", "k36 %168:s, k36 %72:s, k36 s, r e, r h"},
        {"k42/k36 %49:s, k42 e:s, k38/k42 e:s, k42 h.", "k42/k36 %48:s, k42 e:s, k38/k42 e:s, k42 h."},
        {"k49 %97:h, r h.", "k49 %96:h, r h."},
        {"k38 %25:s, k38 s, k38 e, r h.", "k38 %24:s, k38 s, k38 e, r h."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Early);
        const auto table = [](const char *bar2, bool early) {
            return std::string("time 4/4\ntrack 10 drum: k42 e, k42 e, k42/k38 e, k42 e, k42 e, k42 e, k42/k38 e, ") +
                   (early ? "k42 %47:s, " : "k42 e, ") + bar2 + ", r w\n";
        };
        const std::string early = DumpAndRecording(table(c.Early, true));
        EXPECT_EQ(early.substr(0, early.find("--\n")), [&] {
            const std::string exact = DumpAndRecording(table(c.OnTheLine, false));
            return exact.substr(0, exact.find("--\n"));
        }());
        EXPECT_EQ(early.find("tie-"), std::string::npos);
    }
    NoteMapLibrary.reset();
}

// On a drum staff the hands (hi-hat, snare, cymbals) take the upper voice,
// stems up, and the feet (bass drum, hi-hat pedal) the lower one, stems
// down, each with its own rests.
TEST(WrittenValues, ADrumKitsHandsAndFeetTakeTwoVoices)
{
    QTemporaryDir folder;
    LoadMidiMapIni(folder.filePath(MidiMapFileName).toStdString(), NoteMapLibrary);
    const std::string groove = "k42/k36 e, k42 e, k42/k38 e, k42/k36 e, k42/k36 e, k44 e, k42/k38 e, k42 e, ";
    const std::string golden = DumpAndRecording("time 4/4\ntrack 10 drum: " + groove + groove + "k49/k36 w\n");
    // The map draws the bass drum and the pedal on the bottom space and line (keys 62 and 64).
    std::string upper, lower;
    for (size_t at = 0, end; (end = golden.find('\n', at)) != std::string::npos && golden.compare(at, 2, "--");
         at = end + 1) {
        const std::string line = golden.substr(at, end - at);
        if (line.find(" rest") == std::string::npos)
            (line.starts_with("v1") ? upper : lower) += line.substr(3, 4);
    }
    EXPECT_EQ(upper.find("n62"), std::string::npos) << golden;
    EXPECT_EQ(upper.find("n64"), std::string::npos) << golden;
    EXPECT_EQ(lower, "n62 n62 n62 n64 n62 n62 n62 n64 n62 ") << golden;
    EXPECT_TRUE(MatchesGoldenText(golden, SONAVIA_TEST_DATA "/written_drum_voices.txt"));
    NoteMapLibrary.reset();
}

// A note sounding at least half the value it stands for (a beat, two beats,
// a quarter or an eighth of a beat it starts on), silent at least to the end
// of that value, is written at the value, with a staccato dot where it sounds
// less than three quarters of it: not as the note and a rest that only fills
// the value. Where a note entered on the grid is followed by a rest as long
// as the value or stands for a value other than its beat, where another note
// shares the beat, or where the beat is dotted, the note keeps its value and
// the rest follows; a played one (struck or released off the sixteenths) is
// written at the value before any rest.
TEST(WrittenValues, AShortNoteOnABeatIsWrittenAsTheBeatWithAStaccatoDot)
{
    struct Case {
        const char *Time, *Notes;
        const char *Written;   // per note: its written ticks at 96, "." for a staccato dot
    } cases[] = {
        {"4/4", "C5 q:%48, D5 q:%48, E5 q:%48, F5 q:%48, G5 q:%48, r h.", "96. 96. 96. 96. 48"},
        {"4/4", "C5/E5 q:%40, D5 q:%30, E5 h:%48, F5 w", "96. 96. 96. 48 384"},
        {"4/4", "C5 q:%48, r q, D5 e:%24, E5 e:%24, F5 h", "48 48 48 96 96"},
        {"3/4", "C5 e:%48, r e, D5 h, E5 q:%36, F5 h", "96. 192 96. 192"},
        {"2/4", "C5 e:%40, r e, D5 e:%40, r e, E5 q", "96. 96. 96"},
        {"6/8", "C5 e:%40, r q, D5 e:%40, r q, E5 q.", "48 48 144"},
        {"3/4", "C3 q:%70, D3 q:%66, E3 q:%74, F3 h, r q", "96. 96. 96 192"},
        {"3/4", "C3 q:%50, D3 q:%55, E3 q:%60, r h", "96. 96. 96."},
        {"2/2", "C4 q:%52, D4 q:%50, E4 h, r w", "96. 96. 192"},
        {"4/4", "r %3, C5 q:%50, r q+%-3, D5 q:%52, E5 q, F5 q", "96. 96. 96 96"},
        // Released off the sixteenths (a gate or a player shortened them):
        // staccato quarters before rests, staccato eighths after eighths.
        {"4/4", "C5 q:%58, r q, D5 q:%58, r q", "96. 96."},
        {"2/4", "C3 e, D3 e:%18, E3 e, F3 e:%18", "48 48. 48 48."},
        // Released on them: entered as written, an eighth and a rest.
        {"4/4", "C5 e, r e+q, D5 e, r e+q", "48 48"},
    };
    for (int32_t ppq : {96, 480}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::to_string(ppq) + " " + c.Time + " " + c.Notes);
            TWrittenScore score(std::string("time ") + c.Time + "\ntrack 2: " + c.Notes + "\n", ppq);
            std::string written;
            for (int l = 0; l < score.Pages->LineCount(1); ++l)
                for (const auto &bar : score.Pages->Line(1, l).Staff(0)->BarNotes(1))
                    for (int i = 0; bar && i < bar->Count(); ++i)
                        if (const TNoteItem &item = *bar->NoteItem(i); !item.HasFlag(nfHidden | nfNoHitTest))
                            written += (written.empty() ? "" : " ") +
                                       std::to_string((item.EndTick + 1 - item.Tick) * 96 / ppq) +
                                       (item.GetArticulation() == StaccatoArticulation ? "." : "");
            EXPECT_EQ(written, c.Written);
        }
    }
    EXPECT_TRUE(MatchesGoldenText(DumpAndRecording("time 4/4\ntrack 2: C5 q:%48, B4 q:%48, A4 q:%44, G4 q:%52, "
                                                   "F4/A4 q:%48, E4/G4 q:%48, D4 h:%60, C4 w\n"),
                                  SONAVIA_TEST_DATA "/written_staccato_quarters.txt"));
}

// In cut time a rest never hides the middle of the bar: a rest starting
// inside a half ends with it, the next begins on it.
TEST(WrittenValues, RestsInCutTimeAreGroupedByTheHalfBar)
{
    struct Case {
        const char *Notes;
        const char *Rests;   // start+length of each rest of bar 1, ticks at 96
    } cases[] = {
        {"C4 q, r h, D4 q", "96+96 192+96"},
        {"C4 e, r e+q+h", "48+48 96+96 192+192"},
        {"r e, C4 e, r q+h", "0+48 96+96 192+192"},
        {"r q, C4 q, r h", "0+96 192+192"},
        {"r h, r q, C4 q", "0+192 192+96"},
        {"C4 h, r h", "192+192"},
    };
    for (int32_t ppq : {96, 480}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::to_string(ppq) + " " + c.Notes);
            TWrittenScore score(std::string("time 2/2\ntrack 2: ") + c.Notes + "\n", ppq);
            std::string rests;
            const auto &bar = score.Pages->Line(1, 0).Staff(0)->BarNotes(1).front();
            for (int i = 0; bar && i < bar->Count(); ++i)
                if (const TNoteItem &item = *bar->NoteItem(i); item.HasFlag(nfHidden))
                    rests += (rests.empty() ? "" : " ") + std::to_string(item.Tick * 96 / ppq) + "+" +
                             std::to_string((item.EndTick + 1 - item.Tick) * 96 / ppq);
            EXPECT_EQ(rests, c.Rests);
        }
    }
    EXPECT_TRUE(MatchesGoldenText(DumpAndRecording("time 2/2\ntrack 2: C5 q, r h, D5 q, E5 e, r e+q+h, "
                                                   "r e, F5 e, r q+h, G5 w\n"),
                                  SONAVIA_TEST_DATA "/written_cut_time_rests.txt"));
}

// On a guitar a melody held over a running, ringing arpeggio takes the upper
// voice with its own values, stems up; the bass and the arpeggio below take
// the lower voice, each note written to the next, with no tie where a ringing
// note sounds on over the bar line into the next bar's first note.
TEST(WrittenValues, AGuitarMelodyOverARingingArpeggioTakesAVoiceOfItsOwn)
{
    const std::string table = "time 4/4\n"
                              "track 2: E5 q, D5 q, C5 q, B4 q, A4 h, G4 h, E5 w\n"
                              "track 2: E2 e:q, r e, A2 e:q, r e, E2 e:q, r e, A2 e:q, r e, "
                              "A2 e:q, r e, E2 e:q, r e, A2 e:q, r e, E2 e:q, r e, E2 w\n"
                              "track 2: r e, G3 e:q, r e, B3 e:q, r e, G3 e:q, r e, B3 e:q, "
                              "r e, G3 e:q, r e, B3 e:q, r e, G3 e:q, r e, B3 e:q\n";
    constexpr int Guitar = 24;
    for (int32_t ppq : {96, 480}) {
        SCOPED_TRACE(ppq);
        TWrittenScore score(table, ppq, Guitar);
        std::string upper, lower;
        const TPageLineTrackObject &staff = *score.Pages->Line(1, 0).Staff(0);
        for (int list : {1, 2})
            for (const auto &bar : staff.BarNotes(list))
                for (int i = 0; bar && i < bar->Count(); ++i) {
                    const TNoteItem &item = *bar->NoteItem(i);
                    if (item.HasFlag(nfHidden | nfNoHitTest) || item.Tick >= 8 * ppq)
                        continue;
                    EXPECT_FALSE(item.HasFlag(nfTiedToNext | nfTiedFromPrevious)) << "key " << int(item.Key);
                    (list == 1 ? upper : lower) += std::to_string(item.Key) + ":" +
                                                   std::to_string((item.EndTick + 1 - item.Tick) * 96 / ppq) + " ";
                }
        EXPECT_EQ(upper, "76:96 74:96 72:96 71:96 69:192 67:192 ");
        EXPECT_EQ(lower, "40:48 55:48 45:48 59:48 40:48 55:48 45:48 59:48 "
                         "45:48 55:48 40:48 59:48 45:48 55:48 40:48 59:48 ");
    }
    // The same notes on a piano keep the general assignment.
    TWrittenScore piano(table, 96, 0);
    EXPECT_NE(WrittenItems(*piano.Pages, 96), WrittenItems(*TWrittenScore(table, 96, Guitar).Pages, 96));
    EXPECT_TRUE(MatchesGoldenText(DumpAndRecording(table, Guitar), SONAVIA_TEST_DATA "/written_guitar_melody.txt"));
}

namespace {

// The written items of voice lists 1 to 3 of the first staff before a tick
// (at 96 per quarter), one text per list: "key:length" and its stem ("u" up,
// "d" down) for a note, "r:length" for a rest, "/key" for a further note of
// a chord; a tie shows as "~".
std::array<std::string, 3> ThreeVoices(TScorePages &pages, int32_t ppq, int32_t before)
{
    std::array<std::string, 3> lists;
    const TPageLineTrackObject &staff = *pages.Line(1, 0).Staff(0);
    for (int list = 1; list <= 3; ++list)
        for (const auto &built : staff.BarNotes(list)) {
            const auto *bar = dynamic_cast<const TBarNotes *>(built.get());
            for (int i = 0; bar && i < bar->Count(); ++i) {
                const TNoteItem &item = *bar->NoteItem(i);
                if (item.HasFlag(nfNoHitTest) || item.Tick * 96 / ppq >= before)
                    continue;
                std::string &out = lists[size_t(list - 1)];
                if (i > 0 && bar->NoteItem(i - 1)->Tick == item.Tick && !item.HasFlag(nfHidden)) {
                    out += "/" + std::to_string(item.Key);
                    continue;
                }
                out += std::string(out.empty() ? "" : " ") +
                       (item.HasFlag(nfHidden) ? "r" : std::to_string(item.Key)) + ":" +
                       std::to_string((item.EndTick + 1 - item.Tick) * 96 / ppq);
                if (!item.HasFlag(nfHidden))
                    out += bar->StemOf(i) == sdUp || bar->StemOf(i) == sdUpInverted ? "u" : "d";
                if (item.HasFlag(nfTiedToNext | nfTiedFromPrevious))
                    out += "~";
            }
        }
    return lists;
}

}  // namespace

// On a guitar a bass held under the arpeggio, at least twice as long as the
// notes struck after it, is written at its own value in the lower voice,
// stems down, and the arpeggio over it in a voice of its own, stems up beside
// the melody's; an arpeggio note ringing a little over the bar line ends
// there. A bass that rings no longer than the arpeggio stays its first note,
// in the lower voice, and a closing chord the melody runs into gives the
// melody its top note.
TEST(WrittenValues, AGuitarBassHeldUnderTheArpeggioTakesAVoiceOfItsOwn)
{
    const std::string table = "time 3/4\n"
                              "track 2: C5 h, A4 q, E4 q, A4 q, B4 q, F4 h., A4 h.\n"
                              "track 2: A2 h., A2 h., r h., A2/E3/A3/C4 h.\n"
                              "track 2: r e, E3 e:%60, A3 e:%60, C4 e, A3 e:%60, E3 e:%60, "
                              "r e, E3 e, A3 e:%60, C4 e, A3 e:%60, E3 e, "
                              "D3 e:q, F3 e:q, A3 e:q, D4 e:q, A3 e, F3 e\n";
    constexpr int Guitar = 24;
    for (int32_t ppq : {96, 480}) {
        SCOPED_TRACE(ppq);
        TWrittenScore score(table, ppq, Guitar);
        const std::array<std::string, 3> voices = ThreeVoices(*score.Pages, ppq, 4 * 288);
        EXPECT_EQ(voices[0], "72:192u 69:96u 64:96u 69:96u 71:96u 65:288u 69:288u");
        EXPECT_EQ(voices[1], "45:288d 45:288d 50:48d 53:48d 57:48d 62:48d 57:48d 53:48d 60:288d/57/52/45");
        EXPECT_EQ(voices[2], "r:48 52:48u 57:48u 60:48u 57:48u 52:48u r:48 52:48u 57:48u 60:48u 57:48u 52:48u "
                             "r:288 r:288");
    }
    EXPECT_TRUE(MatchesGoldenText(DumpAndRecording(table, Guitar), SONAVIA_TEST_DATA "/written_guitar_bass.txt"));
}

// A melody note that starts a triplet of the arpeggio under it leaves the
// triplet whole: the arpeggio's voice shows all three of its places, a rest
// at the first, the bass held under it keeps its dotted halves in the lower
// voice, and the melody keeps its quarters above; alike where the melody is
// written on a line of its own and where it is the triplet's first note,
// held.
TEST(WrittenValues, ATripletUnderAGuitarMelodyNoteKeepsItsThreePlaces)
{
    static const char *const Melody[] = {"B4", "B4", "B4", "B4", "A4", "G4"};
    std::string apart, within;
    for (int beat = 0; beat < 6; ++beat) {
        apart += std::string(beat ? ", " : "") + "r e3, G3 e3:q, B3 e3";
        within += std::string(beat ? ", " : "") + Melody[beat] + " e3:q, G3 e3:q, B3 e3";
    }
    const std::string tables[] = {
        "time 3/4\ntrack 2: B4 q, B4 q, B4 q, B4 q, A4 q, G4 q\ntrack 2: E2 h., E2 h.\ntrack 2: " + apart + "\n",
        "time 3/4\ntrack 2: E2 h., E2 h.\ntrack 2: " + within + "\n",
    };
    for (const std::string &table : tables)
        for (int32_t ppq : {96, 480}) {
            SCOPED_TRACE(std::to_string(ppq) + " " + table);
            TWrittenScore score(table, ppq, 24);
            const TPageLineTrackObject &staff = *score.Pages->Line(1, 0).Staff(0);
            std::array<std::string, 3> voices;   // melody, bass, arpeggio
            for (int list : {1, 2, 3})
                for (const auto &bar : staff.BarNotes(list))
                    for (int i = 0; bar && i < bar->Count(); ++i) {
                        const TNoteItem &item = *bar->NoteItem(i);
                        if (item.HasFlag(nfNoHitTest) || item.Tick >= 6 * ppq ||
                            (i > 0 && bar->NoteItem(i - 1)->Tick == item.Tick))
                            continue;
                        const std::string what = item.HasFlag(nfHidden) ? "r" : std::to_string(item.Key);
                        voices[size_t(list - 1)] += what + ":" + std::to_string(item.ValueCode) + " ";
                    }
            EXPECT_EQ(voices[0], "71:8 71:8 71:8 71:8 69:8 67:8 ");
            EXPECT_EQ(voices[1], "40:3 40:3 ");
            EXPECT_EQ(voices[2], "r:18 55:18 59:18 r:18 55:18 59:18 r:18 55:18 59:18 "
                                 "r:18 55:18 59:18 r:18 55:18 59:18 r:18 55:18 59:18 ");
        }
    EXPECT_TRUE(MatchesGoldenText(DumpAndRecording(tables[1], 24), SONAVIA_TEST_DATA "/written_guitar_triplets.txt"));
}

namespace {

// The written notes and rests of the first staff's upper voice, at 96 per
// quarter: "192 r96 96", a "-" after a piece tied to the next.
std::string WrittenValues(TScorePages &pages, int32_t ppq)
{
    std::string out;
    for (int l = 0; l < pages.LineCount(1); ++l)
        for (const auto &bar : pages.Line(1, l).Staff(0)->BarNotes(1))
            for (int i = 0; bar && i < bar->Count(); ++i) {
                const TNoteItem &item = *bar->NoteItem(i);
                if (item.HasFlag(nfNoHitTest) || (i > 0 && bar->NoteItem(i - 1)->Tick == item.Tick))
                    continue;
                out += std::string(out.empty() ? "" : " ") + (item.HasFlag(nfHidden) ? "r" : "") +
                       std::to_string((item.EndTick + 1 - item.Tick) * 96 / ppq) +
                       (item.HasFlag(nfTiedToNext) ? "-" : "");
            }
    return out;
}

}  // namespace

// A played note followed by a rest in its voice, held a little past a beat,
// ends on that beat instead of tying a short piece before a short rest; one
// released a little before the next beat, or before the voice's next note,
// is written up to it at the value it nearly fills. Notes entered with
// their values, real dotted values before a rest and notes that reach the
// next note keep what they are.
TEST(WrittenValues, APlayedNoteBeforeARestEndsOnTheBeatItNearlyReaches)
{
    struct Case {
        const char *Time, *Notes;
        const char *Written;   // bar 1 (and on) at 96 per quarter
    } cases[] = {
        // Held 2.4 and 2.6 beats: a half and a quarter rest.
        {"4/4", "C5 h+q:%230, D5 q", "192 r96 96"},
        {"4/4", "C5 h+q:%250, D5 q", "192 r96 96"},
        {"4/4", "C5/E5 h+q:%230, D5 q", "192 r96 96"},
        {"3/4", "C5 h.:%230", "192 r96"},
        // Released at 2.66 and 1.76 beats before the next note, at 3.6 beats
        // before the bar's end.
        {"4/4", "C5 h.:%255, D5 q", "288 96"},
        {"4/4", "C5 h:%169, D5 h", "192 192"},
        {"4/4", "C5 w:%346", "384"},
        // Released a third of a beat early: the note keeps its grid value.
        {"4/4", "C5 h:%160, D5 h", "144 r48 192"},
        // A dotted quarter played short before its eighth rest stays dotted.
        {"4/4", "C5 q.:%125, r e, D5 h", "144 r48 192"},
        // The next note at the quantized end: no rest, the tie stays.
        {"4/4", "C5 h+e:%230, D5 e, E5 q", "192- 48 48 96"},
        // Entered values stay.
        {"4/4", "C5 h+e, r e, D5 q", "192- 48 r48 96"},
    };
    for (int32_t ppq : {96, 480}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::to_string(ppq) + " " + c.Time + " " + c.Notes);
            TWrittenScore score(std::string("time ") + c.Time + "\ntrack 2: " + c.Notes + "\n", ppq);
            EXPECT_EQ(WrittenValues(*score.Pages, ppq), c.Written);
        }
        // So do they with a gate a tick short, at either resolution.
        TWrittenScore gated("time 4/4\ntrack 2: C5 h+e:~" + std::to_string(ppq * 5 / 2 - 1) + ", r e, D5 q\n", ppq);
        EXPECT_EQ(WrittenValues(*gated.Pages, ppq), "192- 48 r48 96") << ppq;
    }
    EXPECT_TRUE(MatchesGoldenText(DumpAndRecording("time 4/4\ntrack 2: C5 h+q:%230, D5 q, E5 h.:%255, F5 q, "
                                                   "G5 h:%169, A5 h, B4 w:%346\n"),
                                  SONAVIA_TEST_DATA "/written_played_ends.txt"));
}

// A closing chord left to ring less than an eighth past the last bar line
// ends there: the score gets no bar for it and the chord no tie. Rung on an
// eighth or longer, it is held into a bar of its own.
TEST(WrittenValues, AClosingChordRingingOnBrieflyEndsAtTheLastBarLine)
{
    struct Case {
        const char *Ring;
        int32_t Bars;
        bool Tied;
    } cases[] = {
        {"%20", 2, false},
        {"%36", 2, false},
        {"%47", 2, false},
        {"e", 3, true},
        {"q", 3, true},
    };
    for (int32_t ppq : {96, 480}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::to_string(ppq) + " " + c.Ring);
            TWrittenScore score("time 3/4\ntrack 2: C5 q, D5 q, E5 q, A3/C4/E4 h.:h.+" + std::string(c.Ring) + "\n",
                                ppq);
            EXPECT_EQ(score.Fixture.Song->GetScoreData(0)->FieldList->TotalBars(), c.Bars);
            EXPECT_EQ(WrittenItems(*score.Pages, ppq).find("tie-out") != std::string::npos, c.Tied);
        }
    }
}
