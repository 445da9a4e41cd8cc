// Two songs' text forms compared where their arrangements hold symbols: the
// symbol lists both hold alike are left out of the comparison, every other
// difference of a symbol is still named.
#include "songfiles/fixturesong.h"

#include "document/files/songfile.h"
#include "document/song.h"
#include "foundation/errors.h"
#include "layout/printsection.h"
#include "layout/scoredata.h"
#include "song/events/attributes.h"
#include "song/events/graficcollection.h"

#include <gtest/gtest.h>

namespace {

TGraficCollection &TrackSymbols(TTapeSong &song, int arrangement, int printTrack)
{
    return *song.GetScoreData(arrangement)->PrintSection->PrintTrackList->Track(printTrack)->TrackGraficList;
}

TGraficCollection &GlobalSymbols(TTapeSong &song)
{
    TScoreData &score = *song.GetScoreData(0);
    if (!score.GlobalGraficList)
        score.GlobalGraficList = std::make_unique<TGraficCollection>();
    return *score.GlobalGraficList;
}

// The fixture with symbols in the print tracks of both arrangements and in
// the first one's own list.
std::unique_ptr<TTapeSong> SongWithSymbols()
{
    auto song = BuildFixtureSong("a.tsn");
    for (int arrangement = 0; arrangement < 2; ++arrangement)
        for (int k = 0; k < 2; ++k)
            for (int32_t tick = 0; tick < 4 * 384; tick += 192)
                TrackSymbols(*song, arrangement, k).AddSymbol(tick, 30 + k, 0, uint8_t('a' + k), 96, 10, 0, 0, nullptr);
    GlobalSymbols(*song).AddSymbol(384, 20, 1, 'x', 0, 10, 0, 0, nullptr);
    return song;
}

TEST(SymbolCompare, EveryDifferenceOfASymbolIsNamedWhereTheOtherListsAreAlike)
{
    struct Case {
        const char *What;
        void (*Change)(TTapeSong &);
        std::vector<std::string> Keys;
    };
    const Case cases[] = {
        {"the same symbols", [](TTapeSong &) {}, {}},
        {"a symbol's place", [](TTapeSong &s) { TrackSymbols(s, 0, 1).Entry(3)->yPos += 4; }, {"yPos"}},
        {"a symbol of the second arrangement", [](TTapeSong &s) { TrackSymbols(s, 1, 0).Entry(0)->Val2 = 7; },
         {"Val2"}},
        {"a symbol's attribute",
         [](TTapeSong &s) {
             TGraficCharCounter &symbol = *TrackSymbols(s, 0, 0).Entry(2);
             symbol.Attributes = std::make_unique<TAttributeList>();
             symbol.Attributes->SetArtik(0, 3);
         },
         {"<Attr", "Type", "Artik", "</Attr"}},
        {"a symbol more",
         [](TTapeSong &s) { TrackSymbols(s, 0, 1).AddSymbol(100, 31, 0, 'b', 96, 10, 0, 0, nullptr); },
         {"Tck", "<GraficMsg", "yPos", "Char", "LengthT", "</GraficMsg"}},
        {"the arrangement's own symbol", [](TTapeSong &s) { GlobalSymbols(s).Entry(0)->Data = 2; }, {"Data"}},
        {"the symbols of two staves swapped",
         [](TTapeSong &s) {
             TGraficCollection &first = TrackSymbols(s, 0, 0), &second = TrackSymbols(s, 0, 1);
             for (int i = 0; i < first.Count(); ++i)
                 std::swap(first.Entry(i)->Char, second.Entry(i)->Char);
         },
         {"Char"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        auto a = SongWithSymbols(), b = SongWithSymbols();
        c.Change(*b);
        EXPECT_EQ(TextFormDifferences(*a, *b), c.Keys);
        EXPECT_EQ(TextFormDifferences(*b, *a), c.Keys);
    }
}

// A symbol whose text form does not bring it back (a glyph code 0 reads
// back as a blank) stops the text save, among many symbols that would.
TEST(SymbolCompare, ATextSaveWhoseSymbolWouldNotReadBackIsRefused)
{
    TTestFolder folder;
    auto song = SongWithSymbols();
    TrackSymbols(*song, 1, 1).Entry(4)->Char = 0;
    const std::string path = folder.Path("song.tsn");
    PutFileBytes(path, "old contents");
    EXPECT_THROW(SaveSongText(path, *song, 0), EWriteError);
    EXPECT_EQ(FileBytes(path), "old contents");
    TrackSymbols(*song, 1, 1).Entry(4)->Char = 'a';
    SaveSongText(path, *song, 0);
    std::unique_ptr<TTapeSong> read;
    ASSERT_TRUE(OpenSongFile(path, read, false));
    EXPECT_EQ(TrackSymbols(*read, 1, 1).Count(), TrackSymbols(*song, 1, 1).Count());
}

} // namespace
