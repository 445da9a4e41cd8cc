// Band songs, their bars and chord slots, the band-bar clip and the band structure.
#include "binarytestutil.h"

#include "foundation/errors.h"
#include "song/document/banddata.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Lays the text out as a length byte, the characters, then zeros up to size bytes. The text may
// have at most size - 1 characters, or the copy runs past the vector: "Am7" in 21 bytes gives 3,
// three letters and 17 zeros.
void WriteShortString(ValueWriter &writer, const std::string &text, int size)
{
    std::vector<uint8_t> bytes(size_t(size), 0);
    bytes[0] = uint8_t(text.size());
    std::copy(text.begin(), text.end(), bytes.begin() + 1);
    writer.Write(bytes.data(), bytes.size());
}

// A band song of one bar in the layout of entry 13 of the format.
std::vector<uint8_t> OneBarSong(const TFileFormat &format, const std::vector<std::string> &strategies)
{
    return BytesWrittenBy(
        [&](ValueWriter &w) {
            w.WriteWord(0);
            // Read back as Meter. The word before it and this byte take offsets 0 to 2, which puts
            // the bar count at offset 3.
            w.WriteByte(1);
            TWoxList::WriteHeaderCount(w, 1);
            w.WriteWord(0);
            w.WriteWord(7);
            w.WriteByte(TBandBar::bmIntro);
            w.WriteByte(TBandBar::bmFine);
            w.WriteByte(9);
            for (int slot = 0; slot < 4; ++slot) {
                w.WriteByte(3);
                WriteShortString(w, slot == 0 ? "Am7" : "", 21);
                WriteShortString(w, slot == 0 ? "Am" : "", 6);
                // The tail of a slot depends on entry 13: 0 writes the strategy names, 1 a word
                // and eight reserved bytes, and another value nothing at all.
                if (format.Versions[13] == 0) {
                    for (const std::string &name : strategies)
                        WriteShortString(w, name, 21);
                } else if (format.Versions[13] == 1) {
                    // Slots 0 to 3 store 1 to 4, so a reader that took another slot's word for the
                    // first chord would not report 1.
                    w.WriteWord(uint16_t(slot + 1));
                    const uint8_t reserved[8] = {};
                    w.Write(reserved, 8);
                }
            }
        },
        format);
}

std::unique_ptr<TBandSong> ReadSong(const std::vector<uint8_t> &bytes, const TFileFormat &format, bool &atEnd)
{
    return ReadFromBytes<TBandSong>(bytes, &atEnd, format);
}

TEST(BandSongs, ANewSongHas48BarsWithTheKindsOfItsMeter)
{
    struct Case { uint8_t meter; std::array<uint8_t, 4> kinds; };
    for (const Case &c : {Case{0, {1, 0, 1, 0}}, Case{1, {3, 3, 3, 0}}, Case{2, {0, 0, 0, 0}}}) {
        TBandSong song(c.meter);
        ASSERT_EQ(song.BarCount(), 48);
        const TBandBar &first = *song.BarByNumber(1);
        // Of the first two bars, the part-start mark belongs to bar 1 alone.
        EXPECT_EQ(first.StartMarks, TBandBar::bmPartStart);
        EXPECT_EQ(song.BarByNumber(2)->StartMarks, 0);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(first.Chords[size_t(i)].Kind, c.kinds[size_t(i)]);
            // HasDefaultFlags counts slots from 1, while the Chords array counts from 0.
            EXPECT_TRUE(first.HasDefaultFlags(i + 1));
        }
    }
}

TEST(BandSongs, BarsByNumber)
{
    TBandSong song(0);
    // Bar numbers run from 1 and list positions from 0, so number 48 is position 47. Numbers 0 and
    // 49 lie just outside and give null.
    EXPECT_EQ(song.BarByNumber(48), song.Bar(47));
    EXPECT_EQ(song.BarByNumber(0), nullptr);
    EXPECT_EQ(song.BarByNumber(49), nullptr);
    song.Bars.DeleteItem(0);
    // Renumbering has to follow the deletion: the bar that moved to the front was number 2 and
    // must now carry 1.
    song.RenumberBars();
    EXPECT_EQ(song.BarByNumber(1)->BarNr, 1);
    EXPECT_EQ(song.BarCount(), 47);
}

TEST(BandSongs, TheChordSlotLayoutFollowsTheVersionTable)
{
    // firstFlags is what slot 0 must report after reading. 29 and 24 differ by 5, which is bits 0
    // and 2, matching the first and third names being "[Strategie]"; "Custom" in second place sets
    // no such bit. Entry 2 stores nothing, so the flags stay 0.
    struct Case { uint8_t entry13; std::vector<std::string> strategies; uint16_t firstFlags; };
    const Case cases[] = {
        {1, {}, 1},
        {0, {"[Strategie]", "Custom", "[Strategie]"}, 29},
        {0, {"x", "y", "z"}, 24},
        {2, {}, 0},
    };
    for (const Case &c : cases) {
        TFileFormat format;
        format.Versions[13] = c.entry13;
        bool atEnd = false;
        auto song = ReadSong(OneBarSong(format, c.strategies), format, atEnd);
        // Reaching the end shows that the reader took exactly the bytes of this layout; a wrong
        // slot size would miss it. The cast prints the entry as a number, since a uint8_t would be
        // streamed as a character.
        EXPECT_TRUE(atEnd) << int(c.entry13);
        EXPECT_EQ(song->Meter, 1);
        ASSERT_EQ(song->BarCount(), 1);
        const TBandBar &bar = *song->Bar(0);
        EXPECT_EQ(bar.BarNr, 7);
        EXPECT_EQ(bar.StartMarks, TBandBar::bmIntro);
        EXPECT_EQ(bar.EndMarks, TBandBar::bmFine);
        EXPECT_EQ(bar.Reserved, 9);
        EXPECT_EQ(bar.Chords[0].ChordText, "Am7");
        EXPECT_EQ(bar.Chords[0].ShortText, "Am");
        EXPECT_EQ(bar.Chords[0].Flags, c.firstFlags) << int(c.entry13);
    }
}

TEST(BandSongs, ACountTheBytesCannotHoldIsRefused)
{
    TFileFormat format;
    auto bytes = OneBarSong(format, {});
    // Offset 3 follows the leading word and the meter byte. The list now claims 200 bars while the
    // bytes hold one.
    bytes[3] = 200;   // the count
    bool atEnd = false;
    EXPECT_THROW(ReadSong(bytes, format, atEnd), SonaviaError);
}

TEST(BandClips, CopiedBarsLeaveOutTheReservedByte)
{
    TBandSong song(0);
    song.Bar(2)->Reserved = 5;
    song.Bar(2)->Chords[1].ChordText = "G";
    TBandClip clip;
    // This bar is there to be replaced: the count of 2 after the next call shows that
    // CopyBarsToClip drops what the clip held before.
    clip.AddBarCopy(*song.Bar(0));
    // The first argument is a bar number, the second a count. Number 3 is position 2, the bar
    // changed above.
    song.CopyBarsToClip(3, 2, clip);
    ASSERT_EQ(clip.BarCount, 2);
    EXPECT_EQ(clip.Bar(0)->BarNr, 3);
    EXPECT_EQ(clip.Bar(0)->Chords[1].ChordText, "G");
    EXPECT_EQ(clip.Bar(0)->Reserved, 0);
    // Copying zero bars still empties the clip.
    song.CopyBarsToClip(1, 0, clip);
    EXPECT_EQ(clip.BarCount, 0);
}

TEST(BandStructure, ItemsOfEqualTickKeepTheirOrder)
{
    TBandStructCollection band;
    // The items arrive out of tick order. The one at 0 moves to the front, and the second item at
    // 100 goes behind the first.
    band.AddItem(100, 1);
    band.AddItem(0, 2);
    band.AddItem(100, 3);
    ASSERT_EQ(band.Count(), 3);
    EXPECT_EQ(band.Item(0).BandBarNr, 2);
    EXPECT_EQ(band.Item(1).BandBarNr, 1);
    EXPECT_EQ(band.Item(2).BandBarNr, 3);
}

TEST(BandStructure, TheBandBarAtATick)
{
    TBandStructCollection band;
    EXPECT_EQ(band.BandBarAt(0), 1);
    band.AddItem(1536, 5);
    EXPECT_EQ(band.BandBarAt(0), 1);   // one item after the tick
    band.AddItem(3072, 2);
    EXPECT_EQ(band.BandBarAt(0), 5);   // two or more: the first item's bar
    // With items at 0, 1536 and 3072, a lookup gives the bar of the last item at or before the
    // tick: 1535 still gives bar 1, 1536 already gives bar 5, and 9999 stays with the last item.
    band.AddItem(0, 1);
    struct Case { int32_t tick, bar; };
    for (const Case &c : {Case{100, 1}, Case{1536, 5}, Case{9999, 2}, Case{1535, 1}, Case{3071, 5}})
        EXPECT_EQ(band.BandBarAt(c.tick), c.bar) << c.tick;
    // Doubling moves the items to 0, 3072 and 6144, and the lookups follow: tick 3072 gave bar 2
    // before and gives bar 5 now.
    band.ScalePositions(2.0);
    EXPECT_EQ(band.Item(2).Tick, 6144);
    EXPECT_EQ(band.BandBarAt(3072), 5);
    EXPECT_EQ(band.BandBarAt(6144), 2);
}

TEST(BandStructure, CopyingARangeOfItems)
{
    TBandStructCollection band;
    band.AddItem(0, 1);
    band.AddItem(384, 2);
    band.AddItem(768, 3);
    // An empty range and one that ends past the three items are both refused, and the collection
    // stays as it was.
    EXPECT_FALSE(band.CopyItems(2, 2, 2000));
    EXPECT_FALSE(band.CopyItems(0, 4, 2000));
    EXPECT_EQ(band.Count(), 3);
    // The range is half open, so items 1 and 2 are copied. The first lands on 1152 and the second
    // keeps its distance: 768 - 384 + 1152 = 1536.
    EXPECT_TRUE(band.CopyItems(1, 3, 1152));
    ASSERT_EQ(band.Count(), 5);
    EXPECT_EQ(band.Item(3).Tick, 1152);
    EXPECT_EQ(band.Item(3).BandBarNr, 2);
    EXPECT_EQ(band.Item(4).Tick, 1536);
}

} // namespace
