#include "paintfixture.h"

#include "document/song.h"
#include "foundation/tickresolution.h"
#include "layout/barspacing.h"
#include "layout/pagelines.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "platform/canvas/recordingcanvas.h"
#include "render/scorefonts.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/events/textcolls.h"
#include "support/golden.h"
#include "support/renderfixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// An engine whose bar elements are the verse syllables of each staff, as
// the bar-element painter calls them.
class TVerseEngine : public TScoreBase {
public:
    // Bars only, as the painting fixtures: no line header.
    bool PaintLineHeader(TWOX_Canvas &, const TBarPaintCall &) override { return false; }
    int32_t Bottom = 0;

protected:
    void PaintBarElementsHook(TWOX_Canvas &canvas, const TBarPaintCall &call) override
    {
        TScoreBase::PaintBarElementsHook(canvas, call);
        const TPrintTrackObject *track = call.Staff->PrintTrack;
        TTrackHeader *header = track ? Song->Track(track->TrackNr) : nullptr;
        TPart *part = header ? header->PartAtBar(call.Bar->BarNumber) : nullptr;
        if (!track || !track->Strophen || !part || !part->Lyrics)
            return;
        TBarTextCall text;
        text.Track = track;
        text.Bar = call.Bar;
        text.XOffset = call.XOffset;
        text.StaffTop = call.StaffTop;
        text.Scale = Zoom;
        text.Position = call.Position;
        text.Number = call.Number;
        text.Bottom = Bottom;
        text.IsMarked = [](const TStrCounter &e) { return e.GetText() == "blue"; };
        PaintVerseSyllables(canvas, text, *part->Lyrics, part->PartStart,
                            track->ActiveOffsets[3] /* text distance */);
    }
};

std::unique_ptr<TPaintedScore> BuildVerseScore(const std::string &table, int32_t ppq, int barsPerLine,
                                               std::function<void(TScoreData &)> prepare = {})
{
    TPaintOptions options;
    options.BarsPerLine = barsPerLine;
    options.Prepare = std::move(prepare);
    options.MakeEngine = [] {
        // Texts are measured on the engine's surface while bars are built.
        static TRecording_Canvas measure;
        auto engine = std::make_unique<TVerseEngine>();
        engine->SetCanvas(&measure);
        return engine;
    };
    // The music fonts as a view at 96 dpi sets them up.
    RegisterTestFonts();
    SetupMusicFonts(43, 115, 96, options.Zoom);
    return BuildPaintedScore(table, ppq, options);
}

const char *const VerseSong = R"(
    time 4/4
    track 2: C4 q, D4 q, E4 q, F4 q, G4 q, A4 q, G4 h, E4 q, D4 q, C4 h
    lyrics 2 verse=1: Hal_ le lu_ ja, sing_ - a long song
    lyrics 2 verse=2: oh what a love_ ly day it is, sing it
    lyrics 2 verse=5: five five five five five five five five five five
)";

} // namespace

TEST(VerseSyllables, SplitWordsHyphensAndFiveVersesOverTwoLines)
{
    auto score = BuildVerseScore(VerseSong, 96, 2);
    TRecording_Canvas canvas;
    score->Paint(canvas);
    EXPECT_TRUE(MatchesGoldenText(canvas.Text(), SONAVIA_TEST_DATA "/lyrics_verses.txt"));
    const std::string ops = canvas.Text();
    // The split marks are never shown; the fifth verse is written.
    EXPECT_EQ(ops.find("Hal_"), std::string::npos);
    EXPECT_NE(ops.find("\"Hal\""), std::string::npos) << ops;
    EXPECT_NE(ops.find("\"five\""), std::string::npos);
    WritePaintedPng(*score, "lyrics_verses", 1400, 96);
}

TEST(VerseSyllables, TheFifthVerseIsMeasuredWhenBarsAreBuilt)
{
    const char *plain = "time 4/4\ntrack 2: C4 q, D4 q, E4 q, F4 q\nlyrics 2 verse=1: a b c d";
    const char *fifth = "time 4/4\ntrack 2: C4 q, D4 q, E4 q, F4 q\nlyrics 2 verse=1: a b c d\n"
                        "lyrics 2 verse=5: Wonderfullylong b c d";
    auto without = BuildVerseScore(plain, 96, 1);
    auto with = BuildVerseScore(fifth, 96, 1);
    auto widths = [](const TBarInfoObject &bar) {
        int64_t sum = 0;
        for (int i = 0; i < bar.Entries.Count(); ++i)
            sum += bar.Entries.Entry(i)->Width;
        return sum;
    };
    EXPECT_LT(widths(*without->Lines[0]->Bars->Bar(0)), widths(*with->Lines[0]->Bars->Bar(0)));
}

TEST(VerseSyllables, SyllablesOfAPartStandUnderTheirNotes)
{
    // The part starts at bar 2: its syllable ticks count from there.
    const char *table = R"(
        time 4/4
        track 2 part=2 from=2: C4 h, E4 h
        lyrics 2 verse=1: one two
    )";
    auto score = BuildVerseScore(table, 96, 2);
    TRecording_Canvas canvas;
    score->Paint(canvas);
    TPageLineObject &line = *score->Lines[0];
    const int32_t partStart = line.Bars->Bar(1)->StartTick;
    int found = 0;
    for (const TRecordedOperation &op : canvas.Operations()) {
        if (op.Line.find("\"one\"") == std::string::npos && op.Line.find("\"two\"") == std::string::npos)
            continue;
        ++found;
        // Both syllables are written in the second bar, not over the first.
        EXPECT_GE(op.Box.Right, line.Bars->Bar(1)->X) << op.Line;
    }
    EXPECT_EQ(found, 2);
    EXPECT_GT(partStart, 0);
}

TEST(VerseSyllables, ARowThatWouldReachTheNextSystemMovesAboveIt)
{
    auto score = BuildVerseScore(VerseSong, 96, 4);
    TRecording_Canvas free;
    score->Paint(free);
    int32_t lowest = 0;
    for (const TRecordedOperation &op : free.Operations())
        if (op.Line.find("\"five\"") != std::string::npos)
            lowest = std::max(lowest, op.Box.Bottom);
    ASSERT_GT(lowest, 0);
    static_cast<TVerseEngine &>(*score->Engine).Bottom = lowest - 20;
    TRecording_Canvas limited;
    score->Paint(limited);
    int count = 0;
    for (const TRecordedOperation &op : limited.Operations())
        if (op.Line.find("\"five\"") != std::string::npos) {
            ++count;
            EXPECT_LE(op.Box.Bottom, lowest - 20 + 2) << op.Line;
        }
    // No syllable is lost.
    EXPECT_EQ(count, 10);
}

TEST(VerseSyllables, AVerseInAProgramFontKeepsItsJoinsAndDrawsNoHyphens)
{
    auto score = BuildVerseScore(VerseSong, 96, 4, [](TScoreData &data) {
        data.PrintSection->SLFontNameArray[0] = "Vanto 6";
    });
    TRecording_Canvas canvas;
    score->Paint(canvas);
    EXPECT_NE(canvas.Text().find("\"Hal_\""), std::string::npos);
}
