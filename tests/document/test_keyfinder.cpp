// The key of a song found from its notes, on a table of pieces with known
// keys: major and minor keys, pentatonic tunes, a modulation, and atonal
// music that keeps C.
#include "document/keyfinder.h"
#include "document/song.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int32_t Quarter = 96, Bar = 4 * Quarter;

// Bars of music on a scale (pitch classes from its first degree up, the
// tonic first): each bar a line of eighths over the degrees and a bass of
// half notes on the first and fifth degree.
void AddBars(std::vector<TKeyNote> &notes, int32_t firstBar, int32_t bars, const std::vector<int> &scale)
{
    static const int Line[] = {0, 2, 4, 1, 3, 5, 6, 4};
    const int size = int(scale.size());
    for (int32_t b = 0; b < bars; ++b) {
        const int32_t start = (firstBar - 1 + b) * Bar;
        for (int i = 0; i < 8; ++i) {
            const int degree = Line[(i + b) % 8] % size;
            notes.push_back({start + i * Quarter / 2, start + (i + 1) * Quarter / 2, uint8_t(60 + scale[size_t(degree)])});
        }
        notes.push_back({start, start + 2 * Quarter, uint8_t(36 + scale[0])});
        notes.push_back({start + 2 * Quarter, start + Bar, uint8_t(36 + scale[size_t(std::min(4, size - 1))])});
    }
}

std::vector<int> Scale(int tonic, std::vector<int> steps)
{
    for (int &s : steps)
        s = tonic + s;
    return steps;
}

const std::vector<int> Major = {0, 2, 4, 5, 7, 9, 11}, HarmonicMinor = {0, 2, 3, 5, 7, 8, 11},
                       Pentatonic = {0, 2, 4, 7, 9};

std::string Keys(const std::vector<TKeyAtBar> &keys)
{
    std::string text;
    for (const TKeyAtBar &k : keys)
        text += (text.empty() ? "" : " ") + std::string("bar ") + std::to_string(k.Bar) + ": " + std::to_string(k.Key);
    return text;
}

TEST(KeyFinder, KnownPiecesGetTheirKeys)
{
    struct Piece {
        const char *Name;
        std::vector<TKeyNote> Notes;
        const char *Keys;
    };
    std::vector<Piece> pieces;
    const auto piece = [&](const char *name, const char *keys, auto build) {
        Piece p{name, {}, keys};
        build(p.Notes);
        pieces.push_back(std::move(p));
    };
    piece("C major", "bar 1: 0", [](auto &n) { AddBars(n, 1, 16, Scale(0, Major)); });
    piece("E major", "bar 1: 5", [](auto &n) { AddBars(n, 1, 16, Scale(4, Major)); });
    piece("B flat major", "bar 1: 12", [](auto &n) { AddBars(n, 1, 16, Scale(10, Major)); });
    piece("D flat major", "bar 1: 2", [](auto &n) { AddBars(n, 1, 12, Scale(1, Major)); });
    piece("A minor, harmonic", "bar 1: 0", [](auto &n) { AddBars(n, 1, 16, Scale(9, HarmonicMinor)); });
    piece("D minor, harmonic: one flat", "bar 1: 6", [](auto &n) { AddBars(n, 1, 16, Scale(2, HarmonicMinor)); });
    piece("F sharp minor, harmonic: three sharps", "bar 1: 11",
          [](auto &n) { AddBars(n, 1, 16, Scale(6, HarmonicMinor)); });
    piece("a pentatonic tune on G", "bar 1: 9", [](auto &n) { AddBars(n, 1, 8, Scale(7, Pentatonic)); });
    piece("C major turning to G major at bar 17", "bar 1: 0 bar 17: 9", [](auto &n) {
        AddBars(n, 1, 16, Scale(0, Major));
        AddBars(n, 17, 16, Scale(7, Major));
    });
    piece("E flat major turning to C minor at bar 13 and back at bar 29", "bar 1: 4", [](auto &n) {
        AddBars(n, 1, 12, Scale(3, Major));
        AddBars(n, 13, 16, Scale(0, HarmonicMinor));
        AddBars(n, 29, 12, Scale(3, Major));
    });
    piece("F major turning to D major at bar 9 for good", "bar 1: 6 bar 9: 3", [](auto &n) {
        AddBars(n, 1, 8, Scale(5, Major));
        AddBars(n, 9, 24, Scale(2, Major));
    });
    piece("a stretch of four bars in another key is no modulation", "bar 1: 0", [](auto &n) {
        AddBars(n, 1, 12, Scale(0, Major));
        AddBars(n, 13, 4, Scale(2, Major));
        AddBars(n, 17, 12, Scale(0, Major));
    });
    piece("twelve-tone rows keep C", "bar 1: 0", [](auto &n) {
        static const int Row[] = {0, 11, 7, 8, 3, 1, 2, 10, 6, 5, 4, 9};
        for (int i = 0; i < 16 * 8; ++i)
            n.push_back({i * Quarter / 2, (i + 1) * Quarter / 2, uint8_t(60 + Row[(i * 5) % 12])});
    });
    piece("a chromatic scale keeps C", "bar 1: 0", [](auto &n) {
        for (int i = 0; i < 16 * 12; ++i)
            n.push_back({i * Quarter / 3, (i + 1) * Quarter / 3, uint8_t(48 + i % 24)});
    });
    piece("a blues on B flat with A naturals and no A flat: two flats, not three", "bar 1: 12", [](auto &n) {
        // Its five heaviest notes make the pentatonic scale on E flat.
        static const uint8_t Line[] = {70, 72, 75, 77, 79, 81, 70, 72, 77, 73, 75, 77, 79, 81, 70, 72};
        for (int32_t bar = 0; bar < 16; ++bar) {
            for (int i = 0; i < 8; ++i)
                n.push_back({bar * Bar + i * Quarter / 2, bar * Bar + (i + 1) * Quarter / 2, Line[(bar % 2) * 8 + i]});
            n.push_back({bar * Bar, bar * Bar + 2 * Quarter, uint8_t(46)});
            n.push_back({bar * Bar + 2 * Quarter, (bar + 1) * Bar, uint8_t(41)});
        }
    });
    piece("no notes", "", [](auto &) {});

    TTapeSong song("keys.mid");   // 4/4 at 96 ticks per quarter
    ASSERT_EQ(song.ppQTickerRes, Quarter);
    for (const Piece &p : pieces)
        EXPECT_EQ(Keys(FindKeys(song, p.Notes)), p.Keys) << p.Name;
}

TEST(KeyFinder, NotesAreWeighedByHowMuchOfThemSoundsInTheRange)
{
    const std::vector<TKeyNote> notes = {
        {0, 96, 60},      // C within: 1
        {300, 700, 62},   // D on past the end, 84 within: nothing
        {200, 500, 64},   // E on past the end, 184 within: 2
        {-100, 20, 65},   // F from before, 20 within: nothing
        {-10, 60, 67},    // G from before, more within than before: 2
        {-200, 500, 69},  // A through the whole range: 2
        {384, 480, 71},   // B after the range: nothing
    };
    const std::array<int32_t, 12> expected = {1, 0, 0, 0, 2, 0, 0, 2, 0, 2, 0, 0};
    EXPECT_EQ(WeighKeyNotes(notes, 0, 384, Quarter), expected);
}

}   // namespace
