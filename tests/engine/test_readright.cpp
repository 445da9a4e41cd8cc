// Scores of played music that read as music: where the score ends and
// what closes it.
#include "songfixture.h"
#include "paintfixture.h"

#include "engine/scorepages.h"
#include "engine/scoresetup.h"
#include "notation/notemap.h"
#include "engine/linedrawing.h"

#include "document/song.h"
#include "layout/barranges.h"
#include "layout/barspacing.h"
#include "layout/noteitem.h"
#include "layout/pagelines.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "platform/canvas/surfaces.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/events/collections.h"
#include "song/events/midimsg.h"
#include "support/fixedmetrics.h"
#include "support/golden.h"
#include "support/renderfixtures.h"

#include "notation/midimapini.h"

#include <QDir>
#include <QTemporaryDir>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <set>
#include <variant>
#include <map>
#include <string>
#include <vector>

namespace {

// The bar's notes count times over.
std::string RepeatedBars(const std::string &bar, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out += bar;
    return out;
}

// The default arrangement of a fixture song, as a song read from a file gets.
TScoreData &ReadRightArrangement(TSongFixture &fixture)
{
    fixture.Song->EnsureScoreData();
    TScoreData *score = fixture.Song->GetScoreData(0);
    if (!score)
        throw std::runtime_error("no arrangement");
    return *score;
}

// The note names of page 1's first staff, line by line, as spelt: "C#",
// "Bb", "E".
std::string SpeltOnFirstPage(TScorePages &pages)
{
    static const char *const Letters[] = {"C", "D", "E", "F", "G", "A", "B"};
    static const char *const Signs[] = {"", "#", "b", ""};
    std::string spelt;
    for (int l = 0; l < pages.LineCount(1); ++l)
        for (const auto &bar : pages.Line(1, l).Staff(0)->BarNotes(1))
            for (int i = 0; bar && i < bar->Count(); ++i) {
                const TNoteItem &item = *bar->NoteItem(i);
                if (item.HasFlag(nfHidden) || item.Key == 0)
                    continue;
                const int sign = item.Accidental == 0 ? 0 : (item.Accidental - 1) % 3 + 1;
                spelt += std::string(spelt.empty() ? "" : " ") + Letters[item.Step % 7] + Signs[sign];
            }
    return spelt;
}

// Page 1 of the score as a picture under the temporary folder, for looking
// at it.
void SaveReadRightPicture(TSongFixture &fixture, TScoreData &score, const std::string &name)
{
    RegisterTestFonts();
    QImage reference = ImageAtDpi(8, 8, 120);
    TBitmap_Canvas measure(&reference);
    TScorePages pages(*fixture.Song, score, 120, measure);
    QImage image = ImageAtDpi(pages.PageWidthPixels(), pages.PageHeightPixels(), 120);
    std::unique_ptr<TBitmap_Canvas> canvas;
    pages.PaintPages(
        1, 1,
        [&](int) -> TWOX_Canvas & {
            canvas = std::make_unique<TBitmap_Canvas>(&image);
            return *canvas;
        },
        [&](int) { canvas->EndPaint(); });
    const QString folder = QDir::temp().filePath("sonavia-paint");
    QDir().mkpath(folder);
    image.save(QDir(folder).filePath(QString::fromStdString("readright_" + name + ".png")));
}

// The shown notes of a staff of the laid-out score (first line), by voice
// list: key, start and length in ticks.
struct TShownNote {
    int List;
    int Key;
    int32_t Tick, Length;
};
std::vector<TShownNote> ShownNotes(const TPageLineTrackObject &staff)
{
    std::vector<TShownNote> out;
    for (int list = 1; list <= TPageLineTrackObject::Voices; ++list)
        for (const auto &bar : staff.BarNotes(list))
            if (bar)
                for (int i = 0; i < bar->Count(); ++i)
                    if (const TNoteItem &item = *bar->NoteItem(i); !item.HasFlag(nfHidden) && item.Key != 0)
                        out.push_back({list, item.Key, item.Tick, item.EndTick - item.Tick + 1});
    return out;
}

}  // namespace

// The arrangement ends at the bar that holds the last note-off; one a
// little after a bar line (a late release) counts to the bar before, and
// the last bar closes with the final bar line on every staff.
TEST(ReadRight, TheScoreEndsWithTheBarOfTheLastNoteOff)
{
    struct Case {
        const char *Notes;
        int32_t Bars;
    } cases[] = {
        {"C4 w, D4 w, E4 w", 3},           // released on the bar line
        {"C4 w, D4 w, E4 w:w+%10", 3},     // released just after it
        {"C4 w, D4 w, E4 w:w+%23", 3},     // a sixteenth less a tick after it
        {"C4 w, D4 w, E4 w:w+e", 4},       // held into the next bar
        {"C4 w, r w, r h, D4 s", 3},       // a short last note
        {"r w, r w, r w, r w, C4 q", 5},   // music after silence
    };
    for (int32_t ppq : {96, 480}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::to_string(ppq) + ": " + c.Notes);
            TSongFixture fixture = BuildSongFixture(std::string("time 4/4\ntrack 2: ") + c.Notes + "\n"
                                                    "track 3: C3 w\n", ppq);
            TScoreData &score = ReadRightArrangement(fixture);
            EXPECT_EQ(score.FieldList->TotalBars(), c.Bars);

            TFixedMetricsRecording measure, canvas;
            TScorePages pages(*fixture.Song, score, 96, measure);
            pages.PaintPages(pages.PageCount(), pages.PageCount(), [&](int) -> TWOX_Canvas & { return canvas; },
                             [](int) {});
            // The final bar line: a thick bar, one per staff (bar lines are a
            // pixel or two wide).
            const std::string text = canvas.Text();
            int thick = 0;
            for (size_t at = text.find("Rectangle "); at != std::string::npos; at = text.find("Rectangle ", at + 1)) {
                int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
                if (std::sscanf(text.c_str() + at, "Rectangle %d,%d %d,%d", &x1, &y1, &x2, &y2) == 4 && x2 - x1 >= 3 &&
                    y2 - y1 > 20)
                    ++thick;
            }
            EXPECT_EQ(thick, 2);
        }
    }
}

// Runs of bars empty on every staff become one multi-bar rest: the run's
// first bar heads it (and is laid out), the others are merged into it. A
// single empty bar, a bar a tie reaches into or a bar showing a new time
// signature behind the head breaks a run.
TEST(ReadRight, RunsOfSilentBarsBecomeOneMultiBarRest)
{
    struct Case {
        const char *Upper, *Lower, *Time;
        const char *Runs;   // bar numbers per line, "NxC" a head of C bars
    } cases[] = {
        {"r w, r w, r w, r w, C4 q", "r w, r w, r w, r w, C3 q", "", "1x4 5"},
        {"C4 w, r w, r w, r w, D4 w", "C3 w, r w, r w, r w, D3 w", "", "1 2x3 5"},
        {"C4 w, r w, r w, D4 w", "C3 w, r w, E3 w, D3 w", "", "1 2 3 4"},
        {"C4 w, r w, D4 w", "C3 w, r w, D3 w", "", "1 2 3"},
        {"C4 w+w+w, D4 w", "C3 w, r w, r w, D3 w", "", "1 2 3 4"},
        {"C4 w, r w, r w, r h., r h., C4 h.", "C3 w, r w, r w, r h., r h., C3 h.", "time 3/4 from 4\n",
         "1 2x2 4x2 6"},
    };
    for (int32_t ppq : {96, 480}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::to_string(ppq) + ": " + c.Upper + " / " + c.Lower);
            TSongFixture fixture = BuildSongFixture(std::string("time 4/4\n") + c.Time + "track 2: " + c.Upper +
                                                        "\ntrack 3: " + c.Lower + "\n",
                                                    ppq);
            TScoreData &score = ReadRightArrangement(fixture);
            TFixedMetricsRecording measure, canvas;
            TScorePages pages(*fixture.Song, score, 96, measure);
            std::string runs;
            for (int page = 1; page <= pages.PageCount(); ++page)
                for (int l = 0; l < pages.LineCount(page); ++l) {
                    const TBarInfoColl &bars = *pages.Line(page, l).Bars;
                    for (int i = 0; i < bars.Count(); ++i) {
                        const TBarInfoObject &bar = *bars.Bar(i);
                        if (bar.MergeKind >= 2)
                            continue;
                        runs += (runs.empty() ? "" : " ") + std::to_string(bar.Ordinal);
                        int merged = 1;
                        while (i + merged < bars.Count() && bars.Bar(i + merged)->MergeKind >= 2)
                            ++merged;
                        if (bar.MergeKind == 1)
                            runs += "x" + std::to_string(merged);
                    }
                }
            EXPECT_EQ(runs, c.Runs);
            if (ppq == 480 && std::string(c.Runs) == "1 2x3 5")
                SaveReadRightPicture(fixture, score, "multirest");
        }
    }
}

// Notes of one track struck within half a sixteenth of each other are one
// chord (a violin's triple stop, a rolled chord) unless a later note starts
// while the longest of them still sounds: then the held note keeps its value
// in a voice of its own.
TEST(ReadRight, NotesStruckAFewTicksApartAreOneChord)
{
    struct Case {
        const char *Name, *Notes;
        bool Voices;
    } cases[] = {
        {"triple stop", "G3 %1:e, D4 %1:e, A4 %190:h, B4 h", false},
        {"rolled chord", "C4 %2:q, E4 %2:q., G4 %188:h, C5 h", false},
        {"held top", "G3 %1:e, D4 %1:e, A4 %94:h, B4 q, C5 h", true},
    };
    for (int32_t ppq : {96, 480}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::to_string(ppq) + " " + c.Name);
            TSongFixture fixture = BuildSongFixture(std::string("time 4/4\ntrack 2: ") + c.Notes + "\n", ppq);
            TScoreData &score = ReadRightArrangement(fixture);
            EXPECT_EQ(score.PrintSection->PrintTrackList->Track(0)->Voices != 0, c.Voices);
            TFixedMetricsRecording measure;
            TScorePages pages(*fixture.Song, score, 96, measure);
            std::set<int> lists;
            for (const TShownNote &n : ShownNotes(*pages.Line(1, 0).Staff(0)))
                if (n.Tick < ppq / 8)
                    lists.insert(n.List);
            EXPECT_EQ(lists.size(), c.Voices ? 2u : 1u);
            if (ppq == 480)
                SaveReadRightPicture(fixture, score, std::string("chord_") + c.Name);
        }
    }
}

// A song without a key list is spelt in the key its notes suggest, not in
// C major: six scales and melodies, each written with the accidentals the
// estimated key spells (no key signature is shown).
TEST(ReadRight, ASongWithoutAKeyListIsSpeltInTheKeyOfItsNotes)
{
    struct Case {
        const char *Notes, *Spelt;
    } cases[] = {
        {"C#4 q, D#4 q, F4 q, F#4 q, G#4 q, A#4 q, C5 q, C#5 q", "Db Eb F Gb Ab Bb C Db"},
        {"A4 q, B4 q, C#5 q, D5 q, E5 q, F#5 q, G#5 q, A5 q", "A B C# D E F# G# A"},
        {"Eb4 q, F4 q, G4 q, Ab4 q, Bb4 q, C5 q, D5 q, Eb5 q", "Eb F G Ab Bb C D Eb"},
        {"F#4 q, G#4 q, A#4 q, B4 q, C#5 q, D#5 q, F5 q, F#5 q", "F# G# A# B C# D# E# F#"},
        {"E4 q, F#4 q, G4 q, A4 q, B4 q, C5 q, D#5 q, E5 q", "E F# G A B C D# E"},
        {"C4 q, D4 q, E4 q, F4 q, G4 q, A4 q, B4 q, C5 q", "C D E F G A B C"},
    };
    for (int32_t ppq : {96, 480}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::to_string(ppq) + ": " + c.Notes);
            TSongFixture fixture = BuildSongFixture(std::string("time 4/4\ntrack 2: ") + c.Notes + "\n", ppq);
            TScoreData &score = ReadRightArrangement(fixture);
            TFixedMetricsRecording measure;
            TScorePages pages(*fixture.Song, score, 96, measure);
            EXPECT_EQ(SpeltOnFirstPage(pages), c.Spelt);
        }
    }
}

// A change to some bars that moves the estimated key spells every bar of the
// staff after it, as a score laid out anew from the changed song does.
TEST(ReadRight, AChangeThatMovesTheEstimatedKeySpellsEveryBarAgain)
{
    for (int32_t ppq : {96, 480}) {
        SCOPED_TRACE(ppq);
        TSongFixture fixture = BuildSongFixture(
            "time 4/4\ntrack 2: A4 q, B4 q, C#5 q, D5 q, E5 q, F#5 q, G#5 q, A5 q, C#5 w, G#4 w\n", ppq);
        TScoreData &score = ReadRightArrangement(fixture);
        TFixedMetricsRecording measure;
        TScorePages pages(*fixture.Song, score, 96, measure);
        ASSERT_EQ(SpeltOnFirstPage(pages), "A B C# D E F# G# A C# G#");
        // Bars 1 and 2 a semitone down: the same number of notes.
        TPart &part = *fixture.Song->Track(2)->Parts->Part(0);
        for (int c = 0; c < part.Notes->Count(); ++c)
            if (TMidiCounter &counter = *part.Notes->Counter(c); part.PartStart + counter.Tick < 8 * ppq)
                for (int m = 0; m < counter.Msgs.Count(); ++m)
                    --counter.Msgs.Msg(m)->Data1;
        pages.Relayout(1, 2);
        TScorePages fresh(*fixture.Song, score, 96, measure);
        EXPECT_EQ(SpeltOnFirstPage(fresh), "Ab Bb C Db Eb F G Ab Db Ab");
        EXPECT_EQ(SpeltOnFirstPage(pages), SpeltOnFirstPage(fresh));
        EXPECT_EQ(pages.Summary(), fresh.Summary());
    }
}

// Changes far into a long part move the estimated key as a layout of the
// changed song does, with the changed parts named or not: notes of late bars
// moved a semitone, and notes added after the part's last one.
TEST(ReadRight, ChangesFarIntoALongPartMoveTheEstimatedKeyAsALayoutAnewDoes)
{
    struct Case {
        const char *Name;
        int32_t FirstBar, LastBar;
        void (*Change)(TPart &part, int32_t ppq);
    } cases[] = {
        {"late_notes_down", 30, 31,
         [](TPart &part, int32_t ppq) {
             for (int c = 0; c < part.Notes->Count(); ++c)
                 if (TMidiCounter &counter = *part.Notes->Counter(c); part.PartStart + counter.Tick >= 29 * 4 * ppq)
                     for (int m = 0; m < counter.Msgs.Count(); ++m)
                         --counter.Msgs.Msg(m)->Data1;
         }},
        {"notes_added_after_the_last", 40, 44,
         [](TPart &part, int32_t ppq) {
             static constexpr uint8_t Scale[] = {68, 70, 72, 73, 75, 77, 79, 80};
             for (int32_t i = 0; i < 40; ++i) {
                 const int32_t on = 39 * 4 * ppq + i * ppq / 2 - part.PartStart;
                 part.Notes->AddMsg(on, 0x90, Scale[i % 8], 90, 0, nullptr);
                 part.Notes->AddMsg(on + ppq / 2 - 1, 0x80, Scale[i % 8], 0, 0, nullptr);
             }
         }},
    };
    for (int32_t ppq : {96, 480})
        for (const Case &c : cases)
            for (bool named : {false, true}) {
                SCOPED_TRACE(std::to_string(ppq) + " " + c.Name + (named ? " named" : ""));
                TSongFixture fixture = BuildSongFixture(
                    "time 4/4\n"
                    "track 2: A4 q, B4 q, C#5 q, D5 q, E5 q, F#5 q, G#5 q, A5 q\n"
                    "track 2 from=30: A4 e, B4 e, C#5 e, D5 e, E5 e, F#5 e, G#5 e, A5 e, "
                    "A4 e, B4 e, C#5 e, D5 e, E5 e, F#5 e, G#5 e, A5 e\n"
                    "track 3 from=45: C4 w\n",
                    ppq);
                TScoreData &score = ReadRightArrangement(fixture);
                TFixedMetricsRecording measure;
                TScorePages pages(*fixture.Song, score, 96, measure);
                const std::string before = SpeltOnFirstPage(pages);
                TPart &part = *fixture.Song->Track(2)->Parts->Part(0);
                c.Change(part, ppq);
                if (named)
                    pages.SetChangedParts({{2, 0, c.FirstBar, c.LastBar}});
                pages.Relayout(c.FirstBar, c.LastBar);
                TScorePages fresh(*fixture.Song, score, 96, measure);
                EXPECT_NE(SpeltOnFirstPage(fresh), before);
                EXPECT_EQ(SpeltOnFirstPage(pages), SpeltOnFirstPage(fresh));
                EXPECT_EQ(pages.Summary(), fresh.Summary());
            }
}

// Two tracks of one keyboard form a grand staff: a brace over both staves
// at each line start, where an orchestral group keeps its bracket.
TEST(ReadRight, TheTwoTracksOfAKeyboardTakeABrace)
{
    for (bool keyboard : {true, false}) {
        SCOPED_TRACE(keyboard ? "piano" : "violins");
        TSongFixture fixture = BuildSongFixture("time 4/4\ntrack 2: C5 w, E5 w\ntrack 3: C3 w, G2 w\n", 96);
        for (int t : {2, 3}) {
            TTrackHeader &track = *fixture.Song->Track(t);
            track.TrackName = keyboard ? (t == 2 ? "Piano right" : "Piano left") : (t == 2 ? "Violin I" : "Violin II");
            track.SetupByte = keyboard ? 0 : 40;
        }
        TScoreData &score = ReadRightArrangement(fixture);
        TPrintTrackList &tracks = *score.PrintSection->PrintTrackList;
        ASSERT_EQ(tracks.Count(), 2);
        tracks.Track(0)->ToNext = tracks.Track(1)->FromLast = true;   // the violins bracketed by hand
        TFixedMetricsRecording measure, canvas;
        TScorePages pages(*fixture.Song, score, 96, measure);
        pages.PaintPages(1, 1, [&](int) -> TWOX_Canvas & { return canvas; }, [](int) {});
        const std::string text = canvas.Text();
        int braces = 0, brackets = 0;
        for (size_t at = text.find("FillPath"); at != std::string::npos; at = text.find("FillPath", at + 1))
            ++braces;
        // The bracket: a rectangle 8 units wide left of the line.
        const int32_t left = pages.LineBox(1, 0).Left * 96 / 600;
        for (size_t at = text.find("Rectangle "); at != std::string::npos; at = text.find("Rectangle ", at + 1)) {
            int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
            if (std::sscanf(text.c_str() + at, "Rectangle %d,%d %d,%d", &x1, &y1, &x2, &y2) == 4 && x2 <= left &&
                y2 - y1 > 20)
                ++brackets;
        }
        EXPECT_EQ(braces, keyboard ? 2 : 0);   // its two halves
        EXPECT_EQ(brackets, keyboard ? 0 : 2);  // a piece per staff
        if (keyboard)
            SaveReadRightPicture(fixture, score, "keyboard_brace");
    }
}

// A score of several instruments names each staff at the start of every
// system, in full on the first and short after it, with the lines indented
// for the names; the print section's switch turns the names off.
TEST(ReadRight, StavesOfSeveralInstrumentsAreNamedAtEverySystem)
{
    const struct {
        const char *Name, *Short;
    } names[] = {
        {"Violin 1", "Vln. 1"},    {"Horn in F", "Hn. in F"}, {"B\u266D Clarinet", "B\u266D Cl."},
        {"English Horn", "E. Hn."}, {"Contrabass", "Cb."},     {"Glockenspiel", "Glo."},
        {"Tuba", "Tba."},           {"Piano right", "Pno. r.h."}, {"", ""},
    };
    for (const auto &n : names)
        EXPECT_EQ(AbbreviatedStaffName(n.Name), n.Short) << n.Name;

    std::string upper, lower;
    for (int bar = 0; bar < 24; ++bar) {
        upper += std::string(bar ? ", " : "") + "C5 e, D5 e, E5 e, F5 e, G5 e, A5 e, B5 e, C6 e";
        lower += std::string(bar ? ", " : "") + "C3 w";
    }
    for (bool named : {true, false}) {
        SCOPED_TRACE(named ? "names on" : "names off");
        TSongFixture fixture = BuildSongFixture("time 4/4\ntrack 2: " + upper + "\ntrack 3: " + lower + "\n", 96);
        TScoreData &score = ReadRightArrangement(fixture);
        EXPECT_TRUE(score.PrintSection->TAllways);
        score.PrintSection->TAllways = named;
        TFixedMetricsRecording measure, canvas;
        TScorePages pages(*fixture.Song, score, 96, measure);
        ASSERT_GE(pages.LineCount(1), 2);
        pages.PaintPages(1, 1, [&](int) -> TWOX_Canvas & { return canvas; }, [](int) {});
        const std::string text = canvas.Text();
        auto count = [&](const std::string &what) {
            int found = 0;
            for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
                ++found;
            return found;
        };
        EXPECT_EQ(count("\"Track 2\""), named ? 1 : 0);
        EXPECT_EQ(count("\"Tra. 3\""), named ? pages.LineCount(1) - 1 : 0);
        // The first line leaves room for the full names, the later ones for the short.
        const int32_t first = pages.LineBox(1, 0).Left, next = pages.LineBox(1, 1).Left;
        if (named) {
            EXPECT_GT(first, next);
            EXPECT_GT(next, score.LM);
        } else {
            EXPECT_EQ(first, score.LM);
            EXPECT_EQ(next, score.LM);
        }
    }
}

// A note held while later notes start on its staff keeps its value in a
// voice of its own: the pedal under a figure of sixteenths, a melody note
// over a moving bass, a chord under a run; legato overlaps of a sixteenth
// or less stay in one voice.
TEST(ReadRight, HeldNotesKeepTheirValueInASecondVoice)
{
    struct Case {
        const char *Name;
        const char *Notes;
        int HeldKey;
        int32_t HeldSixteenths;   // the value the held note shows
        bool Voices;
    } cases[] = {
        {"pedal", "track 2: C3 s:h, E3 e.+q, C3 s:h, E3 e.+q", 48, 8, true},
        {"melody", "track 2: G4 s:w, C4 s, D4 s, E4 s, F4 q., E4 q.", 67, 16, true},
        {"chord", "track 2: C4/E4 s:h, G4 s, A4 s, B4 s, C5 s, r q", 60, 8, true},
        {"legato", "track 2: C4 q:q+s, D4 q:q+s, E4 q:q+%10, F4 q", 60, 4, false},
    };
    std::string dump96, recordings;
    for (int32_t ppq : {96, 480}) {
        std::string dump;
        for (const Case &c : cases) {
            SCOPED_TRACE(std::to_string(ppq) + " " + c.Name);
            TSongFixture fixture = BuildSongFixture(std::string("time 4/4\n") + c.Notes + "\n", ppq);
            TScoreData &score = ReadRightArrangement(fixture);
            EXPECT_EQ(score.PrintSection->PrintTrackList->Track(0)->Voices != 0, c.Voices);
            TFixedMetricsRecording measure, canvas;
            TScorePages pages(*fixture.Song, score, 96, measure);
            const std::vector<TShownNote> notes = ShownNotes(*pages.Line(1, 0).Staff(0));
            dump += std::string(c.Name) + "\n";
            for (const TShownNote &n : notes)
                dump += "  voice " + std::to_string(n.List) + " key " + std::to_string(n.Key) + " at " +
                        std::to_string(n.Tick * 96 / ppq) + " for " + std::to_string(n.Length * 96 / ppq) + "\n";
            if (ppq == 96) {
                pages.PaintPages(1, 1, [&](int) -> TWOX_Canvas & { return canvas; }, [](int) {});
                recordings += "-- " + std::string(c.Name) + "\n" + canvas.Text();
            }
            const int32_t sixteenth = ppq / 4;
            bool found = false;
            for (const TShownNote &n : notes)
                if (n.Key == c.HeldKey && n.Tick == 0) {
                    found = true;
                    EXPECT_EQ(n.Length, c.HeldSixteenths * sixteenth);
                }
            EXPECT_TRUE(found);
            if (ppq == 96)
                SaveReadRightPicture(fixture, score, std::string("held_") + c.Name);
        }
        if (ppq == 96)
            dump96 = dump;
        else
            EXPECT_EQ(dump, dump96);
    }
    EXPECT_TRUE(MatchesGoldenText(dump96 + recordings, SONAVIA_TEST_DATA "/readright_held.txt"));
}

// Text events of a file at one tick: only those naming a chord are printed
// on the chord line; titles, credits and words are not set over the notes.
TEST(ReadRight, OnlyTextsNamingAChordArePrintedAsChordSymbols)
{
    const std::pair<const char *, bool> texts[] = {
        {"Johann Sebastian Bach", false}, {"Copyright 1997", false}, {"Cymbal", false}, {"lame", false},
        {"/", false},                     {"Am7", true},             {"G7@grip", true},
    };
    for (int32_t ppq : {96, 480}) {
        SCOPED_TRACE(ppq);
        TSongFixture fixture = BuildSongFixture("time 4/4\ntrack 2: C4 q, D4 q, E4 h\n", ppq);
        for (const auto &[text, chord] : texts)
            fixture.Song->ChordList.AddText(0, 0, text, false);
        TScoreData &score = ReadRightArrangement(fixture);
        TFixedMetricsRecording measure, canvas;
        TScorePages pages(*fixture.Song, score, 96, measure);
        pages.PaintPages(1, 1, [&](int) -> TWOX_Canvas & { return canvas; }, [](int) {});
        const std::string text = canvas.Text();
        for (const auto &[entry, chord] : texts) {
            if (std::string(entry).size() < 2)
                continue;   // too short to find in the recording
            const std::string name = std::string(entry).substr(0, std::string(entry).find('@'));
            const std::string head = name.substr(0, 3);
            std::string codes;
            for (unsigned char c : head) {
                char hex[4];
                std::snprintf(hex, sizeof hex, "%02X", c);
                codes += (codes.empty() ? "" : ",") + std::string(hex);
            }
            EXPECT_EQ(text.find("codes=" + codes) != std::string::npos, chord) << entry;
        }
    }
}

// A note released a little early is written at its value (the gap to the
// next note shorter than the smaller of a sixteenth and a quarter of the
// value), and so are detached quarters at 75 % and staccato eighths; a
// quarter held half its value before the next beat's note is a staccato
// quarter.
TEST(ReadRight, EarlyReleasesKeepTheirValue)
{
    struct Case {
        const char *Notes;
        int32_t Written;   // ticks at 96 of the first note
    } cases[] = {
        {"C4 q:%86, D4 q:%86, E4 q:%86, F4 q:%86", 96},   // quarters at 90 %
        {"C4 q:%72, D4 q:%72, E4 q:%72, F4 q:%72", 96},   // at 75 %
        {"C4 q:%48, D4 q:%48, E4 q:%48, F4 q:%48", 96},   // at 50 %
        {"C4 e:%43, D4 e:%43, E4 e:%43, F4 e:%43, G4 h", 48},   // eighths at 90 %
        {"C4 e:%36, D4 e:%36, E4 e:%36, F4 e:%36, G4 h", 48},   // at 75 %
        {"C4 e:%24, D4 e:%24, E4 e:%24, F4 e:%24, G4 h", 48},   // staccato, at 50 %
        {"C4 h:%173, D4 h", 192},                         // a half at 90 %
    };
    for (int32_t ppq : {96, 480}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::to_string(ppq) + " " + c.Notes);
            TSongFixture fixture = BuildSongFixture(std::string("time 4/4\ntrack 2: ") + c.Notes + "\n", ppq);
            TScoreData &score = ReadRightArrangement(fixture);
            TFixedMetricsRecording measure;
            TScorePages pages(*fixture.Song, score, 96, measure);
            const std::vector<TShownNote> notes = ShownNotes(*pages.Line(1, 0).Staff(0));
            ASSERT_FALSE(notes.empty());
            EXPECT_EQ(notes.front().Length * 96 / ppq, c.Written);
        }
    }
}

// On a drum staff a hit is written as the time to the next hit of its
// voice, at most a beat, never tied, and no head appears that no note-on
// made.
TEST(ReadRight, DrumHitsAreWrittenToTheNextHit)
{
    // Drum staves take their map from the program's note-map library, here
    // its default content written to a folder of the test's own.
    QTemporaryDir folder;
    LoadMidiMapIni(folder.filePath(MidiMapFileName).toStdString(), NoteMapLibrary);
    struct Case {
        const char *Name;
        const char *Notes;
        std::vector<int32_t> Lengths;   // ticks at 96 of the heads, in order
    } cases[] = {
        {"short hats", "track 10 drum: k42 e:%10, k42 e:%10, k42 e:%10, k42 e:%10, k42 e:%10, k42 e:%10, k42 e:%10, "
                       "k42 e:%10",
         {48, 48, 48, 48, 48, 48, 48, 48}},
        {"long crash", "track 10 drum: k49 q:w, k38 q:w, k49 q:w, k38 q:%10", {96, 96, 96, 96}},
        // To the next hit within the beat, then a rest to the next beat.
        {"ghosts", "track 10 drum: k38 s:%5, k38 s:%5, r e, k38 h:%5, k38 q:%5", {24, 72, 96, 96}},
    };
    for (int32_t ppq : {96, 480}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::to_string(ppq) + " " + c.Name);
            TSongFixture fixture = BuildSongFixture(std::string("time 4/4\n") + c.Notes + "\n", ppq);
            TScoreData &score = ReadRightArrangement(fixture);
            TFixedMetricsRecording measure;
            TScorePages pages(*fixture.Song, score, 96, measure);
            std::vector<int32_t> lengths;
            for (const TShownNote &n : ShownNotes(*pages.Line(1, 0).Staff(0)))
                if (n.Tick < ppq * 4)
                    lengths.push_back(n.Length * 96 / ppq);
            EXPECT_EQ(lengths, c.Lengths);
            if (ppq == 96)
                SaveReadRightPicture(fixture, score, std::string("drums_") + c.Name);
        }
    }
    NoteMapLibrary.reset();
}

// Every key the default drum map lists is drawn with the map's head: the
// hi-hats closed and by the pedal with a cross, open with a circled head.
TEST(ReadRight, DrumHeadsComeFromTheNoteMap)
{
    QTemporaryDir folder;
    LoadMidiMapIni(folder.filePath(MidiMapFileName).toStdString(), NoteMapLibrary);
    const struct {
        int Key;
        int Head;   // the shape drawn: 0 plain, 1 circled, 2 cross, 3 circled cross
    } cases[] = {{42, 2}, {44, 2}, {46, 1}, {38, 0}, {36, 0}, {49, 3}, {51, 1}, {53, 2}};
    for (int32_t ppq : {96, 480}) {
        std::string table = "time 4/4\ntrack 10 drum: ";
        for (const auto &c : cases)
            table += "k" + std::to_string(c.Key) + " q, ";
        table.resize(table.size() - 2);
        TPaintOptions options;
        options.BarsPerLine = 2;
        auto score = BuildPaintedScore(table, ppq, options);
        std::map<int, int> heads;
        for (const auto &line : score->Lines) {
            const TLineDrawing &drawing = score->Engine->LayOutLine(*line, 0, 0, 1 << 20);
            for (const TNoteDrawing &d : drawing.Drawings)
                if (const auto *head = std::get_if<THeadDrawing>(&d); head && head->Context.MapValue)
                    heads[head->Drawn.Item->Source->Data1] = head->Context.MapValue->Value;
        }
        for (const auto &c : cases) {
            SCOPED_TRACE(std::to_string(ppq) + " key " + std::to_string(c.Key));
            ASSERT_TRUE(heads.count(c.Key));
            EXPECT_EQ(heads[c.Key], c.Head);
        }
    }
    NoteMapLibrary.reset();
}

// A one-clef staff whose notes move for a stretch of bars changes its clef
// for the stretch (at the stretch's first bar, or in the header of a line
// starting there); the notes then need no ledger lines. A short excursion
// keeps the clef, and where it lies beyond three ledger lines it is written
// an octave nearer under an octave line.
TEST(ReadRight, AStaffChangesItsClefWhereItsRangeMovesForAStretch)
{
    const std::string high = "C5 q, E5 q, G4 q, C5 q, ", low = "C3 q, G2 q, E3 q, A2 q, ";
    const struct {
        const char *Name;
        uint8_t Program;
        std::string Notes;
        const char *Clefs;   // per bar: T treble, B bass
        int Ledgers;         // notes drawn with ledger lines
    } cases[] = {
        {"Piano left", 0, RepeatedBars(high, 8) + RepeatedBars(low, 8), "TTTTTTTTBBBBBBBB", 0},
        {"Piano left", 0, RepeatedBars(low, 5) + RepeatedBars(high, 6) + RepeatedBars(low, 5), "BBBBBTTTTTTBBBBB", 0},
        {"Cello", 42, RepeatedBars(low, 8) + RepeatedBars(high, 8), "BBBBBBBBTTTTTTTT", 0},
        {"Cello", 42, RepeatedBars(low, 6) + RepeatedBars(high, 2) + RepeatedBars(low, 6), "BBBBBBBBBBBBBB", 6},
    };
    for (int32_t ppq : {96, 480}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::to_string(ppq) + " " + c.Name + " " + c.Clefs);
            std::string notes = c.Notes;
            notes.resize(notes.size() - 2);
            TSongFixture fixture = BuildSongFixture("time 4/4\ntrack 2: " + notes + "\n", ppq);
            TTrackHeader &header = *fixture.Song->Track(2);
            header.TrackName = c.Name;
            header.SetupByte = c.Program;
            TScoreData &score = ReadRightArrangement(fixture);
            const TPrintTrackObject &track = *score.PrintSection->PrintTrackList->Track(0);
            const TTaktArtListe &map = fixture.Song->TaktArtList;
            std::string clefs;
            for (int bar = 1; bar <= int(std::string(c.Clefs).size()); ++bar)
                clefs += StaffClefAt(track, map.BarToTick(bar)) == 0 ? 'T' : 'B';
            EXPECT_EQ(clefs, c.Clefs);

            TFixedMetricsRecording measure, canvas;
            TScorePages pages(*fixture.Song, score, 96, measure);
            pages.PaintPages(1, pages.PageCount(), [&](int) -> TWOX_Canvas & { return canvas; },
                             [&](int) { canvas.Clear(); });
            int ledgers = 0;
            for (int page = 1; page <= pages.PageCount(); ++page)
                for (int l = 0; l < pages.LineCount(page); ++l) {
                    const TPageLineObject &line = pages.Line(page, l);
                    const char header = HeaderClefsAt(track, map.BarToTick(line.FirstBar)).Type == 0 ? 'T' : 'B';
                    EXPECT_EQ(header, c.Clefs[line.FirstBar - 1]) << "line at bar " << line.FirstBar;
                    if (const TLineState *state = FindLineState(line); state && state->HasDrawing)
                        for (const TNoteDrawing &d : state->Drawing.Drawings)
                            ledgers += std::holds_alternative<TLedgerDrawing>(d) ? 1 : 0;
                }
            EXPECT_EQ(ledgers, c.Ledgers);
            if (ppq == 96)
                SaveReadRightPicture(fixture, score, std::string("clefs_") + c.Name + "_" + c.Clefs);
        }
    }
}

// Where a bar's notes move into the other clef's range after its first
// notes, a small clef stands before the note they move at and holds for the
// notes after it (heads, ledger lines, stems), and the next bar line brings
// back the stretch's clef where it differs. A change inside a bar never
// splits a beamed group: there it waits for the bar line.
TEST(ReadRight, AStaffChangesItsClefInsideABarWhereItsNotesMove)
{
    const std::string high = "C5 q, E5 q, G4 q, C5 q, ", low = "C3 q, G2 q, E3 q, A2 q, ";
    const std::string upward = "C3 q, G2 q, C5/E5/G5 q, C5/E5/G5 q, ";
    const struct {
        const char *Name;
        std::string Notes;
        const char *Clefs;    // at each bar's start: T treble, B bass
        const char *Inside;   // the changes inside bars: bar:beat and the clef
        int Ledgers;          // notes drawn with ledger lines
    } cases[] = {
        {"bass to treble", RepeatedBars(low, 4) + upward + RepeatedBars(high, 5), "BBBBBTTTTT", "5:3T", 0},
        {"treble to bass", RepeatedBars(high, 4) + "C5/E5/G5 q, C5/E5/G5 q, C3 q, G2 q, " + RepeatedBars(low, 5), "TTTTTBBBBB",
         "5:3B", 0},
        {"half a bar up and back", RepeatedBars(low, 4) + upward + RepeatedBars(low, 4), "BBBBBBBBB", "5:3T", 0},
        {"moving at the bar line", RepeatedBars(low, 5) + RepeatedBars(high, 5), "BBBBBTTTTT", "", 0},
        {"beamed eighths", RepeatedBars(low, 4) + "C3 e, G2 e, C3 e, G2 e, C5 e, E5 e, G5 e, E5 e, " + RepeatedBars(high, 5),
         "BBBBTTTTTT", "", 4},
    };
    std::string recording;
    for (int32_t ppq : {96, 480}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::to_string(ppq) + " " + c.Name);
            std::string notes = c.Notes;
            notes.resize(notes.size() - 2);
            TSongFixture fixture = BuildSongFixture("time 4/4\ntrack 2: " + notes + "\n", ppq);
            TTrackHeader &header = *fixture.Song->Track(2);
            header.TrackName = "Piano left";
            TScoreData &score = ReadRightArrangement(fixture);
            const TPrintTrackObject &track = *score.PrintSection->PrintTrackList->Track(0);
            const TTaktArtListe &map = fixture.Song->TaktArtList;
            const int bars = int(std::string(c.Clefs).size());
            std::string clefs, inside;
            for (int bar = 1; bar <= bars; ++bar) {
                const TBarClefs inBar = StaffClefsIn(track, map.BarToTick(bar), map.BarToTick(bar + 1));
                clefs += inBar.Start == 0 ? 'T' : 'B';
                for (const auto &[tick, clef] : inBar.Changes)
                    inside += std::to_string(bar) + ":" + std::to_string((tick - map.BarToTick(bar)) / ppq + 1) +
                              (clef == 0 ? "T" : "B");
            }
            EXPECT_EQ(clefs, c.Clefs);
            EXPECT_EQ(inside, c.Inside);

            TFixedMetricsRecording measure, canvas;
            TScorePages pages(*fixture.Song, score, 96, measure);
            pages.PaintPages(1, pages.PageCount(), [&](int) -> TWOX_Canvas & { return canvas; }, [](int) {});
            int ledgers = 0;
            for (int page = 1; page <= pages.PageCount(); ++page)
                for (int l = 0; l < pages.LineCount(page); ++l)
                    if (const TLineState *state = FindLineState(pages.Line(page, l)); state && state->HasDrawing)
                        for (const TNoteDrawing &d : state->Drawing.Drawings)
                            ledgers += std::holds_alternative<TLedgerDrawing>(d) ? 1 : 0;
            EXPECT_EQ(ledgers, c.Ledgers);
            if (ppq == 96 && c.Name == cases[0].Name) {
                recording = canvas.Text();
                SaveReadRightPicture(fixture, score, "clef_inside_a_bar");
            }
        }
    }
    EXPECT_TRUE(MatchesGoldenText(recording, SONAVIA_TEST_DATA "/clef_inside_a_bar.txt"));
}

// A bar line's clef change that another change inside the bar would undo
// after one note gives way: the change moves to where the notes move, on a
// beat beams do not cross (compound time) or after a note held a beat. A
// note off the staff at a bar's end takes the clef the next bar starts with,
// not an octave line of its own.
TEST(ReadRight, AClefChangeUndoneAfterOneNoteGivesWayToOneChangeWhereTheNotesMove)
{
    const std::string treble98 = "C5 q., E5 q., G4 q., ", treble44 = "C5 q, E5 q, G4 q, C5 q, ";
    const std::string lowNoteEnds = "G3 e:h., E4 e, G4 e, C5 e, E5 q, A2 q, ";
    const struct {
        const char *Name;
        const char *Time;
        std::string Notes;
        const char *Clefs;    // at each bar's start: T treble, B bass
        const char *Inside;   // the changes inside bars: bar:eighth from the bar line, and the clef
    } cases[] = {
        {"arpeggio from a low note", "9/8",
         RepeatedBars(treble98, 4) + "C#2 s:h., G#2 s, C#3 s, F3 s, G#3 s, C#4 s, F4 e, G#4 e, C#5 e, F5 e, G#5 e, C#6 e, " +
             RepeatedBars(treble98, 4),
         "TTTTBTTTT", "5:3T"},
        {"low quarter then up", "4/4", RepeatedBars(treble44, 4) + "C2 q, E4 q, C5 h, " + RepeatedBars(treble44, 4), "TTTTBTTTT",
         "5:4T"},
        {"low note at a bar's end", "4/4",
         RepeatedBars(treble44, 4) + lowNoteEnds + "C2 q, E4 q, C5 h, " + RepeatedBars(treble44, 4), "TTTTTBTTTT", "5:6B 6:2T"},
    };
    for (int32_t ppq : {96, 480}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::to_string(ppq) + " " + c.Name);
            std::string notes = c.Notes;
            notes.resize(notes.size() - 2);
            TSongFixture fixture =
                BuildSongFixture(std::string("time ") + c.Time + "\ntrack 2: " + notes + "\n", ppq);
            fixture.Song->Track(2)->TrackName = "Piano left";
            TScoreData &score = ReadRightArrangement(fixture);
            const TPrintTrackObject &track = *score.PrintSection->PrintTrackList->Track(0);
            const TTaktArtListe &map = fixture.Song->TaktArtList;
            const int bars = int(std::string(c.Clefs).size());
            std::string clefs, inside;
            for (int bar = 1; bar <= bars; ++bar) {
                const TBarClefs inBar = StaffClefsIn(track, map.BarToTick(bar), map.BarToTick(bar + 1));
                clefs += inBar.Start == 0 ? 'T' : 'B';
                for (const auto &[tick, clef] : inBar.Changes)
                    inside += std::string(inside.empty() ? "" : " ") + std::to_string(bar) + ":" +
                              std::to_string((tick - map.BarToTick(bar)) * 2 / ppq) + (clef == 0 ? "T" : "B");
            }
            EXPECT_EQ(clefs, c.Clefs);
            EXPECT_EQ(inside, c.Inside);
            EXPECT_FALSE(OctaveLineWithin(track, map.BarToTick(1), map.BarToTick(bars + 1)));
            if (ppq == 96)
                SaveReadRightPicture(fixture, score, std::string("clef_undone_") + c.Name);
        }
    }
}

// No two ties lie on each other: beside another voice each voice ties on
// its stem side; a voice alone ties away from its stem.
TEST(ReadRight, TiesOfTwoVoicesTakeTheirStemSides)
{
    const struct {
        const char *Name;
        const char *Table;
        const char *Sides;   // per tie by key, highest first: ^ above, v below
    } cases[] = {
        {"note, stem up", "track 2: r h, A4 h+h, r h", "v"},
        {"note, stem down", "track 2: r h, C6 h+h, r h", "^"},
        {"third", "track 2: r h, G4/E4 h+h, r h", "vv"},
        {"two voices", "track 2 voices voice=0: r h, D5 h+h, r h\ntrack 2 voice=1: r h, B4 h+h, r h", "^v"},
        {"two voices, chords", "track 2 voices voice=0: r h, G5/E5 h+h, r h\ntrack 2 voice=1: r h, C5/A4 h+h, r h",
         "^^vv"},
    };
    for (int32_t ppq : {96, 480}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::to_string(ppq) + " " + c.Name);
            TPaintOptions options;
            options.BarsPerLine = 2;
            auto score = BuildPaintedScore(std::string("time 4/4\n") + c.Table, ppq, options);
            std::vector<std::pair<int, char>> ties;
            for (const auto &line : score->Lines) {
                const TLineDrawing &drawing = score->Engine->LayOutLine(*line, 0, 0, 1 << 20);
                for (const TNoteDrawing &d : drawing.Drawings)
                    if (const auto *tie = std::get_if<TTieDrawing>(&d))
                        ties.emplace_back(tie->Drawn.Item->Key, tie->Start.Above ? '^' : 'v');
            }
            std::sort(ties.begin(), ties.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
            std::string sides;
            for (const auto &[key, side] : ties)
                sides += side;
            EXPECT_EQ(sides, c.Sides);
        }
    }
}

// A tie carried over a line end runs on the next line from the end of the
// line start's clef, key and time signature to its note, not as a stub
// at the head.
TEST(ReadRight, ATieOverALineEndRunsFromTheLineStartToItsNote)
{
    struct Case {
        const char *Head;     // time and key
        const char *First;    // the notes before the first bar line
        const char *Tied;     // repeated: a note over every bar line
        const char *Below;    // repeated on a second staff: a bar of chords; its accidentals push the heads right
    } cases[] = {
        {"time 4/4\nkey C\n", "C5 h", "E5 w", nullptr},
        {"time 4/4\nkey Db\n", "C5 q, E5 h", "D5 w", nullptr},
        {"time 9/8\nkey Gb\n", "C5 q., E5 q.", "D5 q.+q.+q.", nullptr},
        {"time 3/4\nkey A\n", "C5 h", "E5 h.", nullptr},
        {"time 4/4\nkey C\n", "C5 h", "E5 w", "C#3/D#3/F#3/G#3 w"},
        {"time 9/8\nkey Gb\n", "C5 q., E5 q.", "D5 q.+q.+q.", "C3/D3/F3/G3 q.+q.+q."},
    };
    for (int32_t ppq : {96, 480}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::to_string(ppq) + ": " + c.Head + c.Tied + (c.Below ? c.Below : ""));
            std::string notes = c.First, below;
            for (int bar = 0; bar < 30; ++bar) {
                notes += std::string(", ") + c.Tied;
                if (c.Below)
                    below += std::string(bar ? ", " : "") + c.Below;
            }
            std::string table = std::string(c.Head) + "track 2: " + notes + "\n";
            if (c.Below)
                table += "track 3: " + below + "\n";
            TSongFixture fixture = BuildSongFixture(table, ppq);
            TScoreData &score = ReadRightArrangement(fixture);
            TFixedMetricsRecording measure;
            TScorePages pages(*fixture.Song, score, 96, measure);
            ASSERT_GE(pages.LineCount(1), 3);
            for (int line = 1; line < 3; ++line) {
                SCOPED_TRACE(line);
                TFixedMetricsRecording canvas;
                pages.PaintLine(canvas, 1, line);
                int32_t headerRight = 0;
                const int32_t firstTick = pages.Line(1, line).Bars->Bar(0)->StartTick;
                // The arriving tie: the leftmost, on the first staff.
                const TRecordedOperation *arriving = nullptr;
                for (const TRecordedOperation &op : canvas.Operations()) {
                    const uint8_t kind = op.Item.Kind;
                    if (op.Box.Right <= op.Box.Left)
                        continue;
                    if (kind == pkClef || kind == pkKeySignature || kind == pkTimeSignature)
                        headerRight = std::max(headerRight, op.Box.Right);
                    else if (kind == pkTie && op.Item.Staff == 0 && (!arriving || op.Box.Left < arriving->Box.Left))
                        arriving = &op;
                }
                ASSERT_NE(arriving, nullptr);
                int32_t headLeft = INT32_MAX;
                for (const TRecordedOperation &op : canvas.Operations())
                    if (op.Item.Kind == pkNote && op.Item.Tick == firstTick && op.Item.Staff == 0 &&
                        op.Line.rfind("TextOut", 0) == 0 && op.Box.Right > op.Box.Left)
                        headLeft = std::min(headLeft, op.Box.Left);
                ASSERT_GT(headerRight, 0);
                ASSERT_LT(headLeft, INT32_MAX);
                // Clear of the header, but starting within a few pixels of it ...
                EXPECT_GE(arriving->Box.Left, headerRight - 2);
                EXPECT_LE(arriving->Box.Left, headerRight + 16);
                // ... and ending at the head.
                EXPECT_GE(arriving->Box.Right, headLeft - 6);
                EXPECT_LE(arriving->Box.Right, headLeft + 6);
            }
        }
    }
}
