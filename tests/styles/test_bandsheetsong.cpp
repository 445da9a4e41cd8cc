// The band sheet holds its song const: what it hands out is const, it
// changes the song only through edits, and the play cursor finds the band
// bar the band structure plays at a song tick without a cursor of the
// song's.
#include "stylemodel/bandfixture.h"

#include "document/song.h"
#include "song/maps/timesigmap.h"
#include "styles/windows/bandeditform.h"
#include "styles/windows/bandeditor.h"
#include "styles/windows/bandform.h"

#include <QTest>

#include <gtest/gtest.h>

#include <type_traits>

static_assert(std::is_same_v<decltype(std::declval<const TBandEditor &>().Song()), const TTapeSong *>);
static_assert(std::is_same_v<decltype(std::declval<const TBandForm &>().Song()), const TTapeSong *>);
static_assert(std::is_invocable_v<decltype(&TBandEditor::SetSong), TBandEditor &, const TTapeSong *, int>);
static_assert(std::is_invocable_v<decltype(&TBandEditForm::SetSong), TBandEditForm &, const TTapeSong *, int>);

namespace {

class QuietOwner : public TBandEditorOwner {
public:
    void BandActivate() override {}
    void ShowBandTool(QPoint) override {}
    void ShowBarMarks(int32_t) override {}
    void TurnPageToward(int32_t) override {}
    void UpdatePageButtons() override {}
    void ScrollBy(int) override {}
    bool AskAddBars() override { return false; }
};

// A 4/4 song of sixteen empty band bars in a sheet of its own; the band
// structure's items (song tick, band bar from 1).
struct TSheet {
    explicit TSheet(const std::vector<TBandStructItem> &structure) : Song(std::make_unique<TTapeSong>("structure"))
    {
        Song->TaktArtList.SetSignatureAt(0, MakeFieldStyle(4, 4));
        bandfixture::MakeBandSong(*Song, std::vector<bandfixture::BandBarSpec>(16), 0);
        for (const TBandStructItem &item : structure)
            Song->BandStruct.AddItem(item.Tick, item.BandBarNr);
        Editor = std::make_unique<TBandEditor>(nullptr, Owner);
        const TTapeSong &shown = *Song;
        Editor->SetSong(&shown, 0);
        Editor->SetBoundsAndZoom(0, 0, 700, 1000);
    }
    int32_t BarTick(int32_t bar) const { return Song->TaktArtList.BarToTick(bar); }

    std::unique_ptr<TTapeSong> Song;
    QuietOwner Owner;
    std::unique_ptr<TBandEditor> Editor;
};

} // namespace

TEST(BandSheetSong, TheCursorStandsOnTheBandBarTheStructurePlays)
{
    // Where the cursor of each band bar stands a beat in, without a structure.
    TSheet plain({});
    std::vector<int> beatX(17, -1);
    for (int32_t bar = 1; bar <= 16; ++bar) {
        plain.Editor->FollowPosition(plain.BarTick(bar) + 96);
        ASSERT_TRUE(plain.Editor->PlayCursor()) << bar;
        beatX[size_t(bar)] = plain.Editor->PlayCursor()->x();
    }
    const auto at = [&](int32_t bar) { return plain.BarTick(bar); };
    struct TCase {
        const char *What;
        std::vector<TBandStructItem> Structure;
        int32_t SongBar;
        int32_t BandBar;
    } const cases[] = {
        {"one item plays its bar from its tick", {{0, 5}}, 1, 5},
        {"the last item at or before the tick", {{0, 1}, {at(2), 9}, {at(4), 3}}, 3, 9},
        {"an item at the tick itself", {{0, 1}, {at(2), 9}, {at(4), 3}}, 4, 3},
        {"after the last item", {{0, 1}, {at(2), 9}, {at(4), 3}}, 7, 3},
        {"before the first of several items: the first's", {{at(3), 7}, {at(5), 2}}, 1, 7},
        {"before the only item: bar one", {{at(3), 7}}, 2, 1},
        {"items at one tick: the last of them", {{0, 4}, {0, 6}}, 1, 6},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.What);
        TSheet sheet(c.Structure);
        // Twice forward and once back: the answer depends on the tick alone.
        for (const int32_t bar : {c.SongBar, c.SongBar, 1, c.SongBar}) {
            sheet.Editor->FollowPosition(sheet.BarTick(bar) + 96);
            if (bar != c.SongBar)
                continue;
            ASSERT_TRUE(sheet.Editor->PlayCursor());
            EXPECT_EQ(sheet.Editor->PlayCursor()->x(), beatX[size_t(c.BandBar)]);
        }
    }
}
