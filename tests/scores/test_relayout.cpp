// Relayout of what changed: after an edit on page 2 of a real score, laying
// out again only the lines that hold the changed bars (and after them only
// until a line comes out as it was) gives the pages a whole layout of the
// edited song gives; a change local to a few bars refills a few lines.
// The song bars an edit reports are the score bars laid out again.
// First page first: the first page is laid out alone, the rest when asked
// for, with the pages of a whole layout.
#include "document/midifiles/smfimport.h"
#include "document/song.h"
#include "engine/scorepages.h"
#include "layout/barranges.h"
#include "layout/barspacing.h"
#include "layout/pagelines.h"
#include "layout/scoredata.h"
#include "song/document/part.h"
#include "song/events/attributes.h"
#include "song/events/collections.h"
#include "song/events/graficcollection.h"
#include "song/events/slurs.h"
#include "song/maps/keysigmap.h"
#include "song/maps/timesigmap.h"
#include "support/pagespictures.h"
#include "support/fixedmetrics.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using TScore = TLaidOutScore;

// Without layOut the score has no pages yet: a test that edits it first
// lays it out after the edit, once.
std::unique_ptr<TScore> LayOut(const std::string &name, TScorePages::TFill fill = TScorePages::TFill::Whole,
                               bool layOut = true)
{
    const std::string path = std::string(SONAVIA_TEST_DATA) + "/" + name;
    auto s = std::make_unique<TScore>();
    s->Song = std::make_unique<TTapeSong>(path);
    TSmfImport reader(*s->Song, TSmfImportOptions{}, nullptr);
    if (!reader.ImportFile(path).Ok())
        throw std::runtime_error("cannot read " + name);
    s->Song->EnsureScoreData();
    if (!(s->Score = s->Song->GetScoreData(0)))
        throw std::runtime_error("cannot read " + name);
    if (layOut)
        s->Pages = std::make_unique<TScorePages>(*s->Song, *s->Score, 96, s->Measure, nullptr, fill);
    return s;
}

// Where an edit goes, found on the layout before the edit: the second line
// of page 2 and the line before it.
struct TPlace {
    const TBarInfoObject *LineEnd = nullptr;   // the last bar of the line before
    const TBarInfoObject *LineStart = nullptr; // the first bar of the line
    const TBarInfoObject *Middle = nullptr;    // a bar inside the line
};

TPlace PlaceOf(const TScorePages &pages)
{
    const TPageLineObject &before = pages.Line(2, 0), &line = pages.Line(2, 1);
    if (line.Bars->Count() < 3)
        throw std::runtime_error("the line is too short for the edits");
    return {before.Bars->Bar(before.Bars->Count() - 1), line.Bars->Bar(0), line.Bars->Bar(1)};
}

// The first note-on of the first track that plays one at or after the song
// tick, before end; the part it is in.
TMidiMsg *NoteIn(TTapeSong &song, int32_t from, int32_t to, int32_t &tick, TPart *&in)
{
    for (int t = 1; t < TTapeSong::TrackCount; ++t) {
        TTrackHeader *track = song.Track(t);
        for (int p = 0; track && track->Parts && p < track->Parts->Count(); ++p) {
            TPart &part = *track->Parts->Part(p);
            for (int c = part.Notes->LowerBound(from - part.PartStart); c < part.Notes->Count(); ++c) {
                TMidiCounter &counter = *part.Notes->Counter(c);
                if (counter.Tick + part.PartStart >= to)
                    break;
                for (int m = 0; m < counter.Msgs.Count(); ++m)
                    if (counter.Msgs.Msg(m)->EffectiveStatus() == 0x90) {
                        tick = counter.Tick + part.PartStart;
                        in = &part;
                        return counter.Msgs.Msg(m);
                    }
            }
        }
    }
    throw std::runtime_error("no note there");
}

struct TEdit {
    std::string Name;
    // Edits the song or the score; the score bars changed.
    std::function<std::pair<int32_t, int32_t>(TScore &, const TPlace &)> Apply;
    int MostLinesRefilled;   // 0: any
};

int32_t BarEnd(const TBarInfoObject &bar, TTapeSong &song)
{
    return song.TaktArtList.BarToTick(bar.BarNumber + 1);
}

const std::vector<TEdit> Edits = {
    {"a_note_added",
     [](TScore &s, const TPlace &p) {
         int32_t tick = 0;
         TPart *in = nullptr;
         const TMidiMsg &note = *NoteIn(*s.Song, p.Middle->StartTick, BarEnd(*p.Middle, *s.Song), tick, in);
         TPart &part = *in;
         part.Notes->AddMsg(tick - part.PartStart, 0x90, uint8_t(note.Data1 + 7), 90, 0, nullptr);
         part.Notes->AddMsg(tick - part.PartStart + 40, 0x80, uint8_t(note.Data1 + 7), 0, 0, nullptr);
         return std::pair{p.Middle->Ordinal, p.Middle->Ordinal};
     },
     3},
    {"a_bars_time_signature_changed",
     [](TScore &s, const TPlace &p) {
         const int32_t start = p.Middle->StartTick;
         const int32_t quarter = s.Song->ppQTickerRes;
         s.Song->TaktArtList.SetSignatureAt(start, MakeFieldStyle(3, 4));
         s.Song->TaktArtList.SetSignatureAt(start + 3 * quarter, MakeFieldStyle(4, 4));
         return std::pair{p.Middle->Ordinal, s.Score->FieldList->TotalBars()};
     },
     0},
    {"a_key_change",
     [](TScore &s, const TPlace &p) {
         const uint8_t key = uint8_t((s.Song->TuneList.GetFirstKey() + 2) % 15);
         s.Song->TuneList.SetKeyAtBar(p.Middle->BarNumber, p.Middle->StartTick, key);
         return std::pair{p.Middle->Ordinal, s.Score->FieldList->TotalBars()};
     },
     0},
    {"a_slur_across_a_line_end",
     [](TScore &s, const TPlace &p) {
         int32_t from = 0, to = 0;
         TPart *in = nullptr;
         TMidiMsg &start = *NoteIn(*s.Song, p.LineEnd->StartTick, BarEnd(*p.LineEnd, *s.Song), from, in);
         const TMidiMsg &end = *NoteIn(*s.Song, p.LineStart->StartTick, BarEnd(*p.LineStart, *s.Song), to, in);
         auto bow = std::make_unique<TBogenAttribut>(akBogen, 0);
         bow->TickDelta = to - from;
         bow->EndAbsKey = end.Data1;
         start.EnsureAttributes().Append(std::move(bow));
         return std::pair{p.LineEnd->Ordinal, p.LineStart->Ordinal};
     },
     3},
    {"a_line_break_moved",
     [](TScore &s, const TPlace &p) {
         s.Score->GlobalGraficList->AddSymbol(p.Middle->StartTick, 0, 0, 160, 0, 10, 0, 0, nullptr);
         return std::pair{p.Middle->Ordinal, p.Middle->Ordinal};
     },
     0},
};

class Relayout : public ::testing::TestWithParam<TEdit> {};

TEST_P(Relayout, LayingOutWhatChangedGivesTheWholeLayoutsPages)
{
    auto edited = LayOut("bach_846.mid");
    // The same song edited at the same place, laid out whole only after the edit.
    auto whole = LayOut("bach_846.mid", TScorePages::TFill::Whole, false);
    const std::string before = PagesPictures(*edited->Pages);
    const TPlace place = PlaceOf(*edited->Pages);
    const auto [first, last] = GetParam().Apply(*edited, place);
    GetParam().Apply(*whole, place);
    const int linesBefore = [&] {
        int n = 0;
        for (int p = 1; p <= edited->Pages->PageCount(); ++p)
            n += edited->Pages->LineCount(p);
        return n;
    }();
    edited->Pages->Relayout(first, last);
    whole->Pages = std::make_unique<TScorePages>(*whole->Song, *whole->Score, 96, whole->Measure);

    const std::string after = PagesPictures(*edited->Pages);
    EXPECT_NE(after, before);
    EXPECT_EQ(after, PagesPictures(*whole->Pages));
    if (GetParam().MostLinesRefilled > 0)
        EXPECT_LE(edited->Pages->LinesRefilled(), GetParam().MostLinesRefilled) << "of " << linesBefore;
}

TEST(SongBarsRelayout, TheSongBarsTheDocumentReportsAreTheScoreBarsLaidOutAgain)
{
    auto edited = LayOut("bach_846.mid");
    auto whole = LayOut("bach_846.mid", TScorePages::TFill::Whole, false);
    const TEdit &added = Edits.front();
    const TPlace place = PlaceOf(*edited->Pages);
    added.Apply(*edited, place);
    added.Apply(*whole, place);
    edited->Pages->RelayoutSongBars(place.Middle->BarNumber, place.Middle->BarNumber);
    EXPECT_GE(edited->Pages->LinesRefilled(), 1);
    EXPECT_LE(edited->Pages->LinesRefilled(), added.MostLinesRefilled);
    whole->Pages = std::make_unique<TScorePages>(*whole->Song, *whole->Score, 96, whole->Measure);
    EXPECT_EQ(PagesPictures(*edited->Pages), PagesPictures(*whole->Pages));

    // Song bars past the end of the score: nothing to lay out.
    edited->Pages->RelayoutSongBars(100000, 100001);
    EXPECT_EQ(edited->Pages->LinesRefilled(), 0);
}

TEST(FirstPageFirst, TheFirstPageIsLaidOutAloneAndTheRestWhenAskedFor)
{
    auto whole = LayOut("bach_846.mid");
    auto first = LayOut("bach_846.mid", TScorePages::TFill::FirstPageFirst);
    ASSERT_FALSE(first->Pages->Complete());
    // The lines of page 1 and the line that starts page 2.
    EXPECT_EQ(first->Pages->LinesFilled(), whole->Pages->LineCount(1) + 1);
    EXPECT_EQ(first->Pages->PageCount(), 2);
    TFixedMetricsRecording canvas, wholeCanvas;
    std::string page1, wholePage1;
    first->Pages->PaintPages(1, 1, [&](int) -> TWOX_Canvas & { return canvas; }, [&](int) { page1 = canvas.Text(); });
    whole->Pages->PaintPages(
        1, 1, [&](int) -> TWOX_Canvas & { return wholeCanvas; }, [&](int) { wholePage1 = wholeCanvas.Text(); });
    EXPECT_EQ(page1, wholePage1);

    // An edit on page 1 before the rest is laid out.
    const TBarInfoObject &bar = *first->Pages->Line(1, 1).Bars->Bar(1);
    for (TScore *s : {first.get(), whole.get()})
        s->Score->GlobalGraficList->AddSymbol(bar.StartTick, 0, 0, 160, 0, 10, 0, 0, nullptr);
    first->Pages->Relayout(bar.Ordinal, bar.Ordinal);
    whole->Pages = std::make_unique<TScorePages>(*whole->Song, *whole->Score, 96, whole->Measure);
    while (!first->Pages->LayOutMore(3)) {
    }
    EXPECT_EQ(PagesPictures(*first->Pages), PagesPictures(*whole->Pages));
}

INSTANTIATE_TEST_SUITE_P(Edits, Relayout, ::testing::ValuesIn(Edits),
                         [](const auto &info) { return info.param.Name; });

} // namespace
