// Relayout of what changed far into a score: an edit on page 40 (a note, a
// slur over the line end before it, a key change, a line break), laid out
// again from the lines that hold it, gives the pages a whole layout of the
// edited song gives. The song has large notes, so that page 40 comes after a
// few hundred bars of two staves.
#include "songfixture.h"

#include "engine/scorepages.h"
#include "engine/scoresetup.h"

#include "document/song.h"
#include "engine/linedrawing.h"
#include "layout/barspacing.h"
#include "layout/pagelines.h"
#include "layout/printsection.h"
#include "layout/scoredata.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/events/attributes.h"
#include "song/events/collections.h"
#include "song/events/graficcollection.h"
#include "song/events/slurs.h"
#include "song/maps/keysigmap.h"
#include "song/maps/timesigmap.h"
#include "support/fixedmetrics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

// The two staves stand for a larger ensemble whose lines leave out silent staves.
const TScorePages::TShowAs LateShowAs{vmPageEditor, nullptr, 2};

constexpr int LatePage = 40;

struct TLateScore {
    TSongFixture Song;
    TFixedMetricsRecording Measure;
    std::unique_ptr<TScorePages> Pages;
};

std::unique_ptr<TLateScore> LateScore()
{
    std::string melody = "track 2: ", bass = "track 3: ";
    for (int b = 0; b < 172; ++b) {
        melody += std::string(b ? ", " : "") + (b % 2 ? "E5 e, D5 e, C5 q, G4 h" : "C5 q, D5 q, E5 q, F5 e, G5 e");
        bass += std::string(b ? ", " : "") + (b % 3 ? "G2 w" : "C3 h, E3 h");
    }
    auto s = std::make_unique<TLateScore>();
    s->Song = BuildSongFixture("time 4/4\nkey F\n" + melody + "\n" + bass + "\n", 96);
    TPrintSectionData &section = *s->Song.Score->PrintSection;
    section.NotSize = 5;
    section.FreeLDiv = true;
    s->Pages = std::make_unique<TScorePages>(*s->Song.Song, *s->Song.Score, 96, s->Measure,
                                             nullptr, TScorePages::TFill::Whole, LateShowAs);
    return s;
}

// The bars of each line, and pages 39 to 41 as the recording surface shows them.
std::string LatePictures(TScorePages &pages)
{
    std::string text = pages.Summary();
    TFixedMetricsRecording canvas;
    pages.PaintPages(
        LatePage - 1, std::min(LatePage + 1, pages.PageCount()), [&](int) -> TWOX_Canvas & { return canvas; },
        [&](int p) {
            text += "-- page " + std::to_string(p) + "\n" + canvas.Text();
            canvas.Clear();
        });
    return text;
}

// Where an edit goes on page 40: the last bar of its first line's line
// before, the first bar of that line and a bar after it.
struct TLatePlace {
    const TBarInfoObject *LineEnd = nullptr, *LineStart = nullptr, *Middle = nullptr;
};

TLatePlace LatePlaceOf(const TScorePages &pages)
{
    const TPageLineObject &before = pages.Line(LatePage - 1, pages.LineCount(LatePage - 1) - 1);
    const TPageLineObject &line = pages.Line(LatePage, 0);
    if (line.Bars->Count() < 2)
        throw std::runtime_error("the line is too short for the edits");
    return {before.Bars->Bar(before.Bars->Count() - 1), line.Bars->Bar(0), line.Bars->Bar(1)};
}

// The first note-on of the melody at or after the song tick.
TMidiMsg &MelodyNoteAt(TTapeSong &song, int32_t from, int32_t &tick)
{
    TPart &part = *song.Track(2)->Parts->Part(0);
    for (int c = part.Notes->LowerBound(from - part.PartStart); c < part.Notes->Count(); ++c) {
        TMidiCounter &counter = *part.Notes->Counter(c);
        for (int m = 0; m < counter.Msgs.Count(); ++m)
            if (counter.Msgs.Msg(m)->EffectiveStatus() == 0x90) {
                tick = counter.Tick + part.PartStart;
                return *counter.Msgs.Msg(m);
            }
    }
    throw std::runtime_error("no melody note there");
}

struct TLateEdit {
    const char *Name;
    // Edits the song or the score; the score bars changed.
    std::function<std::pair<int32_t, int32_t>(TLateScore &, const TLatePlace &)> Apply;
    int MostLinesRefilled;   // 0: any (the lines after move)
};

const TLateEdit LateEdits[] = {
    {"a_note_added",
     [](TLateScore &s, const TLatePlace &p) {
         TPart &part = *s.Song.Song->Track(3)->Parts->Part(0);
         const int32_t at = p.Middle->StartTick - part.PartStart;
         part.Notes->AddMsg(at, 0x90, 50, 90, 0, nullptr);
         part.Notes->AddMsg(at + 48, 0x80, 50, 0, 0, nullptr);
         return std::pair{p.Middle->Ordinal, p.Middle->Ordinal};
     },
     3},
    {"a_slur_over_the_line_end",
     [](TLateScore &s, const TLatePlace &p) {
         int32_t from = 0, to = 0;
         TMidiMsg &start = MelodyNoteAt(*s.Song.Song, p.LineEnd->StartTick, from);
         const TMidiMsg &end = MelodyNoteAt(*s.Song.Song, p.LineStart->StartTick, to);
         auto bow = std::make_unique<TBogenAttribut>(akBogen, 0);
         bow->TickDelta = to - from;
         bow->EndAbsKey = end.Data1;
         start.EnsureAttributes().Append(std::move(bow));
         return std::pair{p.LineEnd->Ordinal, p.LineStart->Ordinal};
     },
     3},
    {"a_key_change",
     [](TLateScore &s, const TLatePlace &p) {
         s.Song.Song->TuneList.SetKeyAtBar(p.Middle->BarNumber, p.Middle->StartTick, 4);
         return std::pair{p.Middle->Ordinal, s.Song.Score->FieldList->TotalBars()};
     },
     0},
    // The line then hides the bass staff: it is drawn into the room of the
    // two-staff line it replaces.
    {"the_bass_of_a_line_taken_out",
     [](TLateScore &s, const TLatePlace &p) {
         const TPageLineObject &line = s.Pages->Line(LatePage, 0);
         const TBarInfoObject &last = *line.Bars->Bar(line.Bars->Count() - 1);
         TPart &part = *s.Song.Song->Track(3)->Parts->Part(0);
         const int32_t from = p.LineStart->StartTick - part.PartStart;
         const int32_t to = last.StartTick + last.Length - part.PartStart;
         // Each note-on of the bars and its note-off, as (tick, status, key, velocity).
         std::vector<std::tuple<int32_t, int, int, int>> messages;
         TNoteCounterColl &notes = *part.Notes;
         for (int c = notes.LowerBound(from); c < notes.Count() && notes.Counter(c)->Tick < to; ++c)
             for (int m = 0; m < notes.Counter(c)->Msgs.Count(); ++m) {
                 const TMidiMsg &on = *notes.Counter(c)->Msgs.Msg(m);
                 if (on.EffectiveStatus() != 0x90)
                     continue;
                 messages.emplace_back(notes.Counter(c)->Tick, on.Status, on.Data1, on.Data2);
                 bool closed = false;
                 for (int d = c + 1; d < notes.Count() && !closed; ++d)
                     for (int n = 0; n < notes.Counter(d)->Msgs.Count() && !closed; ++n)
                         if (const TMidiMsg &off = *notes.Counter(d)->Msgs.Msg(n);
                             off.Data1 == on.Data1 && off.EffectiveStatus() == 0x80) {
                             messages.emplace_back(notes.Counter(d)->Tick, off.Status, off.Data1, off.Data2);
                             closed = true;
                         }
             }
         for (const auto &[tick, status, key, velocity] : messages)
             notes.DeleteMsgsAtAll(tick, status, key, velocity);
         return std::pair{p.LineStart->Ordinal, last.Ordinal};
     },
     0},
    {"a_line_break",
     [](TLateScore &s, const TLatePlace &p) {
         s.Song.Score->GlobalGraficList->AddSymbol(p.Middle->StartTick, 0, 0, 160, 0, 10, 0, 0, nullptr);
         return std::pair{p.Middle->Ordinal, p.Middle->Ordinal};
     },
     0},
};

class LatePageRelayout : public ::testing::TestWithParam<TLateEdit> {};

}  // namespace

TEST_P(LatePageRelayout, GivesTheWholeLayoutsPages)
{
    auto edited = LateScore();
    ASSERT_GT(edited->Pages->PageCount(), LatePage);
    const std::string before = LatePictures(*edited->Pages);
    const auto [first, last] = GetParam().Apply(*edited, LatePlaceOf(*edited->Pages));
    edited->Pages->Relayout(first, last);
    const std::string after = LatePictures(*edited->Pages);
    EXPECT_NE(after, before);
    if (std::string(GetParam().Name) == "the_bass_of_a_line_taken_out")
        EXPECT_EQ(edited->Pages->Line(LatePage, 0).StaffCount(), 1);
    // A local edit fills again only lines near it.
    if (GetParam().MostLinesRefilled > 0)
        EXPECT_LE(edited->Pages->LinesRefilled(), GetParam().MostLinesRefilled);

    auto whole = LateScore();
    GetParam().Apply(*whole, LatePlaceOf(*whole->Pages));
    whole->Pages = std::make_unique<TScorePages>(*whole->Song.Song, *whole->Song.Score, 96, whole->Measure,
                                                 nullptr, TScorePages::TFill::Whole, LateShowAs);
    EXPECT_EQ(after, LatePictures(*whole->Pages));
}

INSTANTIATE_TEST_SUITE_P(Edits, LatePageRelayout, ::testing::ValuesIn(LateEdits),
                         [](const auto &info) { return std::string(info.param.Name); });

namespace {

// The late score with a slur from every fourth bar's first melody note to
// the one six bars on: slurs stay open over one or two line starts.
std::unique_ptr<TLateScore> SlurredLateScore()
{
    auto s = LateScore();
    TTapeSong &song = *s->Song.Song;
    const int32_t bar = 4 * song.ppQTickerRes;
    for (int b = 0; b + 6 < 172; b += 4) {
        int32_t from = 0, to = 0;
        TMidiMsg &start = MelodyNoteAt(song, b * bar, from);
        const TMidiMsg &end = MelodyNoteAt(song, (b + 6) * bar, to);
        auto bow = std::make_unique<TBogenAttribut>(akBogen, 0);
        bow->TickDelta = to - from;
        bow->EndAbsKey = end.Data1;
        start.EnsureAttributes().Append(std::move(bow));
    }
    s->Pages = std::make_unique<TScorePages>(song, *s->Song.Score, 96, s->Measure,
                                             nullptr, TScorePages::TFill::Whole, LateShowAs);
    return s;
}

// A bass note added in the second bar of page 40's first line; the score bar.
int32_t AddLateBassNote(TLateScore &s)
{
    const TBarInfoObject &middle = *LatePlaceOf(*s.Pages).Middle;
    TPart &part = *s.Song.Song->Track(3)->Parts->Part(0);
    const int32_t at = middle.StartTick - part.PartStart;
    part.Notes->AddMsg(at, 0x90, 50, 90, 0, nullptr);
    part.Notes->AddMsg(at + 48, 0x80, 50, 0, 0, nullptr);
    return middle.Ordinal;
}

}  // namespace

TEST(LateSlurRelayout, SlursOpenOverTheLineStartsBeforeTheEditAreCarriedIn)
{
    auto edited = SlurredLateScore();
    ASSERT_GT(edited->Pages->PageCount(), LatePage);
    const TPageLineObject &line = edited->Pages->Line(LatePage, 0);
    const TLineState *state = FindLineState(line);
    ASSERT_TRUE(state && state->HasStart);
    size_t open = 0;
    for (const TTrackStart &track : state->Start.Tracks)
        open += track.Slurs.size();
    ASSERT_GT(open, 0u);
    const int32_t bar = AddLateBassNote(*edited);
    edited->Pages->Relayout(bar, bar);
    const std::string after = LatePictures(*edited->Pages);

    auto whole = SlurredLateScore();
    AddLateBassNote(*whole);
    whole->Pages = std::make_unique<TScorePages>(*whole->Song.Song, *whole->Song.Score, 96, whole->Measure,
                                                 nullptr, TScorePages::TFill::Whole, LateShowAs);
    EXPECT_EQ(after, LatePictures(*whole->Pages));
}

TEST(LateSlurRelayout, AnEditScansTheSlursFromTheLineBeforeNotFromTheSongsStart)
{
    auto s = SlurredLateScore();
    ASSERT_GT(s->Pages->PageCount(), LatePage);
    // The note counters before page 40, where a scan from the song's start goes through.
    const int32_t pageStart = s->Pages->Line(LatePage, 0).Bars->Bar(0)->StartTick;
    int64_t before = 0;
    for (int t : {2, 3}) {
        const TPart &part = *s->Song.Song->Track(t)->Parts->Part(0);
        before += part.Notes->LowerBound(pageStart - part.PartStart);
    }
    ASSERT_GT(before, 500);
    const int64_t scanned = s->Pages->SlurNotesScanned();
    const int32_t bar = AddLateBassNote(*s);
    s->Pages->Relayout(bar, bar);
    EXPECT_GT(s->Pages->LinesRefilled(), 0);
    EXPECT_LT(s->Pages->SlurNotesScanned() - scanned, before / 20) << before;
}

TEST(LateEditRecords, AnEditsLinesTakeTheRecordsOfTheLinesTheEditBeforeReplaced)
{
    auto s = LateScore();
    ASSERT_GT(s->Pages->PageCount(), LatePage);
    const TBarInfoObject &middle = *LatePlaceOf(*s->Pages).Middle;
    const int32_t bar = middle.Ordinal;
    TPart &part = *s->Song.Song->Track(3)->Parts->Part(0);
    const int32_t at = middle.StartTick - part.PartStart;
    // No idle time between the edits: the lines replaced are not freed.
    const auto edit = [&](bool add) {
        if (add) {
            part.Notes->AddMsg(at, 0x90, 50, 90, 0, nullptr);
            part.Notes->AddMsg(at + 48, 0x80, 50, 0, 0, nullptr);
        } else {
            part.Notes->DeleteMsgsAt(at, 0x90, 50, -1);
            part.Notes->DeleteMsgsAt(at + 48, 0x80, 50, -1);
        }
        s->Pages->Relayout(bar, bar);
    };
    edit(true);
    edit(false);
    const int64_t made = s->Pages->LineRecordsMade();
    edit(true);
    EXPECT_GT(s->Pages->LinesRefilled(), 0);
    EXPECT_EQ(s->Pages->LineRecordsMade(), made);
}
