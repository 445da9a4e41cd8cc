// Octave lines on printed pages: each system's piece of a line stands by the
// notes it covers there, clear of their heads, stems and beams; a piece
// running on from the system before shows its label in brackets; and a line
// over eighths takes their beamed group whole.
#include "document/midifiles/smfimport.h"
#include "document/song.h"
#include "engine/scorepages.h"
#include "foundation/filetypes.h"
#include "layout/barspacing.h"
#include "layout/pagelines.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "midifiles/smfbuilder.h"
#include "platform/canvas/recordingcanvas.h"
#include "song/events/graficcollection.h"
#include "song/events/graficcounter.h"
#include "support/golden.h"
#include "support/pagespictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

std::unique_ptr<TLaidOutScore> OctaveLayOut(const std::string &name, const Bytes *bytes = nullptr)
{
    auto r = std::make_unique<TLaidOutScore>();
    const std::string path = std::string(SONAVIA_TEST_DATA) + "/" + name;
    r->Song = std::make_unique<TTapeSong>(bytes ? name : path);
    TSmfImportOptions options;
    TSmfImport reader(*r->Song, options, nullptr);
    EXPECT_TRUE((bytes ? reader.ImportMemory(*bytes) : reader.ImportFile(path)).Ok()) << name;
    r->Song->EnsureScoreData();
    r->Score = r->Song->GetScoreData(0);
    if (r->Score)
        r->Pages = std::make_unique<TScorePages>(*r->Song, *r->Score, 96, r->Measure);
    return r;
}

// A flute's notes at 96 ticks per quarter in 4/4, each key held for its length.
Bytes OctaveFluteNotes(const std::vector<std::pair<uint8_t, uint32_t>> &notes)
{
    TrackBuilder conductor;
    conductor.Tempo(0, 500000).Meta(0, 0x58, {4, 2, 24, 8}).End();
    TrackBuilder flute;
    flute.Text(0, 0x03, "Flute").Ev(0, {0xC0, 73});
    for (const auto &[key, length] : notes)
        flute.Ev(0, {0x90, key, 90}).Ev(length, {0x80, key, 0});
    SmfBuilder file;
    file.Header(1, 2, 96).Track(conductor).Track(flute.End());
    return file.bytes;
}

struct TOctaveBox {
    int32_t Left = INT32_MAX, Top = INT32_MAX, Right = INT32_MIN, Bottom = INT32_MIN;
    bool Empty() const { return Right < Left; }
    void Take(const TRect &r)
    {
        Left = std::min(Left, r.Left);
        Top = std::min(Top, r.Top);
        Right = std::max(Right, r.Right);
        Bottom = std::max(Bottom, r.Bottom);
    }
};

// One system's piece of an octave line as painted: its label (the texts)
// and its whole ink, and the ink of the notes, stems and beams of its staff
// under it.
struct TOctavePiece {
    bool Above = true;
    int Texts = 0;     // 1 for a plain label, 3 for one in brackets
    bool RunsOn = false;   // the line started on an earlier system
    TOctaveBox Label, Line, Notes;
    int32_t HeadHeight = 0;
    std::vector<TRect> Ink;      // each drawn part of the piece
    std::string Touches;         // the note ink that one of them touches
};

std::string BoxText(const TRect &r)
{
    return "[" + std::to_string(r.Left) + "," + std::to_string(r.Top) + " " + std::to_string(r.Right) + "," +
           std::to_string(r.Bottom) + "]";
}

std::vector<TOctavePiece> OctavePiecesOf(TScorePages &pages, int page, int line)
{
    TRecording_Canvas boxes(96, rkLinesAndBoxes);
    pages.PaintLine(boxes, page, line);
    const TPageLineObject &system = pages.Line(page, line);
    const int32_t first = system.Bars->Bar(0)->StartTick;
    std::vector<TOctavePiece> pieces;
    std::vector<std::pair<const void *, int32_t>> keys;   // symbol and staff of each piece
    for (const TRecordedOperation &op : boxes.Operations()) {
        if (op.Item.Kind != pkSymbol || !op.Item.Object)
            continue;
        const auto &symbol = *static_cast<const TGraficCharCounter *>(op.Item.Object);
        if (symbol.Char != 186 && symbol.Char != 187)
            continue;
        const std::pair<const void *, int32_t> key{op.Item.Object, op.Item.Staff};
        auto at = std::find(keys.begin(), keys.end(), key);
        if (at == keys.end()) {
            keys.push_back(key);
            pieces.emplace_back();
            pieces.back().Above = symbol.Char == 186;
            pieces.back().RunsOn = symbol.Tick < first;
            at = keys.end() - 1;
        }
        TOctavePiece &piece = pieces[size_t(at - keys.begin())];
        if (op.Box.Right <= op.Box.Left)
            continue;
        // The label's glyphs stand on their y, about three fifths of their
        // font's cell high.
        TRect box = op.Box;
        int32_t x = 0, y = 0;
        if (std::sscanf(op.Line.c_str(), "TextOut %d,%d", &x, &y) == 2) {
            ++piece.Texts;
            box.Top = y - (box.Bottom - box.Top) * 3 / 5;
            box.Bottom = y;
            piece.Label.Take(box);
        }
        piece.Line.Take(box);
        piece.Ink.push_back(box);
    }
    for (size_t p = 0; p < pieces.size(); ++p)
        for (const TRecordedOperation &op : boxes.Operations())
            if ((op.Item.Kind == pkNote || op.Item.Kind == pkBeam) && op.Item.Staff == keys[p].second &&
                op.Box.Right > op.Box.Left && op.Box.Right > pieces[p].Line.Left &&
                op.Box.Left < pieces[p].Line.Right) {
                // A glyph's box is its font's cell: a head, a flag or an
                // accidental inks about the middle of it around its y.
                TRect box = op.Box;
                int32_t x = 0, y = 0;
                if (std::sscanf(op.Line.c_str(), "TextOut %d,%d", &x, &y) == 2 && op.Item.Kind == pkNote) {
                    const int32_t half = (box.Bottom - box.Top) / 5;
                    box.Top = y - half;
                    box.Bottom = y + half;
                }
                pieces[p].Notes.Take(box);
                for (const TRect &ink : pieces[p].Ink)
                    if (ink.Left < box.Right && box.Left < ink.Right && ink.Top < box.Bottom && box.Top < ink.Bottom)
                        pieces[p].Touches += op.Line + " " + BoxText(box) + " touches " + BoxText(ink) + "\n";
                if (op.Item.Kind == pkNote && op.Line.rfind("TextOut", 0) == 0)
                    pieces[p].HeadHeight = std::max(pieces[p].HeadHeight, box.Bottom - box.Top);
            }
    return pieces;
}

}  // namespace

// Every piece of every octave line on the pages stands clear of the notes,
// stems and beams of its staff under it, on its own side of them; one that
// runs on from the system before shows "(8va)" or "(8vb)", one that starts
// on its system the plain sign. The prelude's closing bars (an 8vb under a
// beamed group whose stems point down), the passepied's closing pages (8va
// and 8vb lines in both hands running across systems and a page).
TEST(OctavePlacing, EveryPieceStandsClearOfItsNotesAndARunningOnPieceShowsItsLabelInBrackets)
{
    for (const char *file : {"bach_846.mid", "bach_850.mid", "passepied.mid"}) {
        SCOPED_TRACE(file);
        auto r = OctaveLayOut(file);
        ASSERT_TRUE(r->Pages);
        int pieces = 0, runningOn = 0;
        for (int page = 1; page <= r->Pages->PageCount(); ++page)
            for (int line = 0; line < r->Pages->LineCount(page); ++line)
                for (const TOctavePiece &piece : OctavePiecesOf(*r->Pages, page, line)) {
                    SCOPED_TRACE("page " + std::to_string(page) + " system " + std::to_string(line + 1));
                    ++pieces;
                    runningOn += piece.RunsOn;
                    EXPECT_EQ(piece.Texts, piece.RunsOn ? 3 : 1);
                    EXPECT_EQ(piece.Touches, "");
                    if (piece.Notes.Empty())
                        continue;
                    // On its side of the notes: an 8va's label over them, an 8vb's under them.
                    if (piece.Above)
                        EXPECT_LT(piece.Label.Top, piece.Notes.Top);
                    else
                        EXPECT_GT(piece.Label.Bottom, piece.Notes.Bottom);
                }
        EXPECT_GT(pieces, 0);
        if (std::string(file) == "passepied.mid")
            EXPECT_GT(runningOn, 0);
    }
}

// A line running on to the next system stands there by the notes it covers
// on that system, not by the higher notes of the system before: each piece
// keeps about the same room to its own notes.
TEST(OctavePlacing, APieceOnTheNextSystemStandsByItsOwnNotes)
{
    std::vector<std::pair<uint8_t, uint32_t>> notes;
    const auto bars = [&](std::vector<uint8_t> keys, int count) {
        for (int b = 0; b < count; ++b)
            for (const uint8_t key : keys)
                notes.push_back({key, 48});
    };
    bars({72, 74, 76, 77, 79, 77, 76, 74}, 2);
    bars({96, 93, 95, 96, 93, 95, 96, 93}, 5);   // C7 and A6: two ledger lines under the line
    bars({86, 84, 86, 88, 86, 84, 86, 88}, 8);   // D6 and C6: in the staff under the line
    bars({72, 74, 76, 77, 79, 77, 76, 74}, 2);
    const Bytes bytes = OctaveFluteNotes(notes);
    auto r = OctaveLayOut("flute.mid", &bytes);
    ASSERT_TRUE(r->Pages);
    std::vector<TOctavePiece> all;
    for (int page = 1; page <= r->Pages->PageCount(); ++page)
        for (int line = 0; line < r->Pages->LineCount(page); ++line)
            for (const TOctavePiece &piece : OctavePiecesOf(*r->Pages, page, line))
                all.push_back(piece);
    ASSERT_GE(all.size(), 2u) << "the line runs over a system break";
    const TOctavePiece &first = all.front(), &last = all.back();
    ASSERT_FALSE(first.RunsOn);
    ASSERT_TRUE(last.RunsOn);
    ASSERT_FALSE(first.Notes.Empty());
    ASSERT_FALSE(last.Notes.Empty());
    ASSERT_GT(first.HeadHeight, 0);
    const int32_t firstRoom = first.Notes.Top - first.Line.Bottom;
    const int32_t lastRoom = last.Notes.Top - last.Line.Bottom;
    EXPECT_GE(firstRoom, 0);
    EXPECT_GE(lastRoom, 0);
    EXPECT_LE(lastRoom, firstRoom + first.HeadHeight * 3 / 2) << "the next system's piece hangs over its notes";
}

// Eighths in 4/4 are beamed by half bars: a line over high eighths starts
// and ends where such a group does, taking the group whole, where the high
// notes begin or end inside it.
TEST(OctavePlacing, ALineOverEighthsTakesTheirHalfBarGroupWhole)
{
    const std::vector<uint8_t> plain{72, 74, 76, 77, 79, 77, 76, 74};
    const struct {
        const char *Name;
        std::vector<uint8_t> Middle;
    } cases[] = {
        {"high from the group's third eighth", {72, 74, 96, 98, 96, 93, 96, 98}},
        {"high to the group's second eighth", {96, 98, 96, 93, 96, 98, 76, 74}},
        {"high inside the second group", {72, 74, 76, 77, 79, 96, 98, 77}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::pair<uint8_t, uint32_t>> notes;
        for (int b = 0; b < 2; ++b)
            for (const uint8_t key : plain)
                notes.push_back({key, 48});
        for (const uint8_t key : c.Middle)
            notes.push_back({key, 48});
        for (int b = 0; b < 2; ++b)
            for (const uint8_t key : plain)
                notes.push_back({key, 48});
        const Bytes bytes = OctaveFluteNotes(notes);
        auto r = OctaveLayOut("eighths.mid", &bytes);
        ASSERT_TRUE(r->Score);
        const TGraficCollection &list = *r->Score->PrintSection->PrintTrackList->Track(0)->TrackGraficList;
        bool line = false;
        for (int i = 0; i < list.Count(); ++i) {
            const TGraficCharCounter &e = *list.Entry(i);
            if (e.Char != 186 && e.Char != 187)
                continue;
            line = true;
            EXPECT_EQ(e.Tick % 192, 0) << "starts at " << e.Tick;
            EXPECT_EQ((int64_t(e.Tick) + e.LengthT + 1) % 192, 0) << "ends at " << e.Tick + e.LengthT + 1;
        }
        EXPECT_TRUE(line);
    }
}

// The C major prelude's bar 33: its 8vb line under the right hand's beamed
// sixteenths, whose stems point down, stands under the beams with its label
// clear of them; the page against its recording.
TEST(OctavePlacing, ThePreludesEightVbUnderItsBeamsAgainstItsRecording)
{
    auto r = OctaveLayOut("bach_846.mid");
    ASSERT_TRUE(r->Pages);
    int page = 0;
    for (int p = 1; p <= r->Pages->PageCount() && page == 0; ++p)
        for (int line = 0; line < r->Pages->LineCount(p); ++line) {
            const TBarInfoColl &bars = *r->Pages->Line(p, line).Bars;
            for (int b = 0; b < bars.Count(); ++b)
                if (bars.Bar(b)->Ordinal == 33)
                    page = p;
        }
    ASSERT_EQ(page, 2) << "bar 33 stands on page 2";
    int pieces = 0;
    for (int line = 0; line < r->Pages->LineCount(page); ++line)
        for (const TOctavePiece &piece : OctavePiecesOf(*r->Pages, page, line)) {
            ++pieces;
            EXPECT_EQ(piece.Touches, "");
        }
    EXPECT_GT(pieces, 0);
    TFixedMetricsRecording canvas;
    std::string text;
    r->Pages->PaintPages(
        page, page, [&](int) -> TWOX_Canvas & { return canvas; }, [&](int) { text = canvas.Text(); });
    EXPECT_TRUE(MatchesGoldenText(text, std::string(SONAVIA_TEST_DATA) + "/bach_846_page2.txt"));
}
