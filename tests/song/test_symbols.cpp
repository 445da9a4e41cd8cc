/*
 * Checks single symbol entries, the collection that keeps them in tick order, and the small text
 * conversions for part kinds, track conditions and key types. Most tests go round in a circle: an
 * entry or collection is written to bytes or lines, read back and compared, with ValueReader
 * working on a TMemoryStream that must outlive it. Text readers take an index by reference and
 * leave it on the closing line. Bar settings live in an entry's attribute list and are reached
 * through its BarInfo pointer, so a test that appends them by hand calls CacheBarInfo before
 * packing them.
 */
#include "foundation/errors.h"
#include "foundation/stream.h"
#include "foundation/valuestream.h"
#include "foundation/woxlist.h"
#include "song/events/attributekinds.h"
#include "song/events/graficcollection.h"
#include "song/partkinds.h"

#include "binarytestutil.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The settings shared by the tests below. Packed they become LengthT 3, Data 17 and 10005 in the
// low half of Val2, numbers that several tests spell out.
std::unique_ptr<TBarInfoAttribut> BarSettings()
{
    auto info = std::make_unique<TBarInfoAttribut>(0);
    info->KeyChange = 2;
    info->BarChange = 1;
    info->TakeNewStartBarNr = 2;
    info->NewStartBarNr = 5;
    return info;
}

// A bar-settings entry without an attribute list: whatever it says stands in its numbers alone.
TGraficCharCounter *AddBarEntry(TGraficCollection &coll, int32_t tick, int32_t data, int32_t lengthT = 0,
                                int32_t val2 = 0)
{
    return coll.AddSymbol(tick, 0, data, TGraficCharCounter::BarSettingsChar, lengthT, 10, 0, val2, nullptr);
}

// One "tick:char:data " group per entry in list order. The space after the last group belongs to
// the text, so expected strings end with one. Position, width and attributes are not shown and
// need checks of their own.
std::string Dump(const TGraficCollection &coll)
{
    std::string text;
    for (int i = 0; i < coll.Count(); ++i) {
        const TGraficCharCounter *e = coll.Entry(i);
        text += std::to_string(e->Tick) + ":" + std::to_string(e->Char) + ":" + std::to_string(e->Data) + " ";
    }
    return text;
}

class SymbolTest : public ::testing::Test {};

}  // namespace

// What a code becomes depends on the level it was stored with: 37 stays at level 0, turns into 100
// at level 1 and into 214 at level 2. Marks that end as 137 lose their Data at levels 1 and 2 but
// keep it at level 3.
TEST_F(SymbolTest, OlderSymbolLevelsConvertTheirGlyphCodes)
{
    struct Case {
        uint8_t level, code, expected;
        int32_t dataAfter;
        int64_t remaining;   // bytes the level does not read
    } cases[] = {
        {0, 37, 37, 9, 14},  {1, 37, 100, 9, 2}, {2, 37, 214, 9, 0},  {1, 119, 137, 0, 2},
        {2, 137, 137, 0, 0}, {3, 137, 137, 9, 0}, {1, 200, 39, 9, 2}, {2, 90, 143, 9, 0},
        {2, 160, 160, 9, 0}, {1, 33, 160, 9, 2},
    };
    for (const Case &c : cases) {
        TGraficCharCounter entry(100, -20, 9, c.code, 77, 3, 4);
        // The bytes are always written in the current layout; only the reader is told an older
        // level. What that level does not know is left over at the end: 14 bytes at level 0, 2 at
        // level 1.
        auto bytes = BytesWrittenBy([&](ValueWriter &w) { entry.WriteTo(w); });
        TMemoryStream stream(bytes);
        ValueReader reader(stream);
        // Has to be set before the entry is read, since the reader decides by it which fields to
        // take and how to convert the code.
        reader.Format().Versions[16] = c.level;
        auto back = TGraficCharCounter::CreateFromReader(reader);
        EXPECT_EQ(back->Char, c.expected) << int(c.level) << "/" << int(c.code);
        EXPECT_EQ(back->Data, c.dataAfter) << int(c.level) << "/" << int(c.code);
        EXPECT_EQ(back->yPos, -20);
        // Level 0 has no length, so it comes back as 0.
        EXPECT_EQ(back->LengthT, c.level ? 77 : 0);
        EXPECT_EQ(reader.Remaining(), c.remaining);
    }
}

TEST_F(SymbolTest, BarSettingsTravelPackedInAnArrangement)
{
    TGraficCharCounter mark(960, 0, 0, TGraficCharCounter::BarSettingsChar, 0, 0, 0);
    mark.Attributes = std::make_unique<TAttributeList>();
    mark.Attributes->Append(BarSettings());
    // The settings were appended to the list directly, so the entry's pointer to them has to be
    // brought up to date before they are packed.
    mark.CacheBarInfo();
    auto bytes = BytesWrittenBy([&](ValueWriter &w) { mark.WriteToScore(w); });
    TMemoryStream stream(bytes);
    ValueReader reader(stream);
    auto back = TGraficCharCounter::CreateFromReader(reader);
    EXPECT_EQ(back->LengthT, 3);
    EXPECT_EQ(back->Data, 17);
    // The start bar number travels with 10000 added: 5 becomes 10005. Only the low 16 bits are
    // compared.
    EXPECT_EQ(back->Val2 & 0xFFFF, 10005);
    EXPECT_TRUE(reader.AtEnd());
    ASSERT_TRUE(back->HasBarInfo());
    // The argument is what comes back if the setting is absent. KeyChange 2 gives placement 1 and
    // BarChange 1 gives 0; no tune change is set, so the 7 itself returns.
    EXPECT_EQ(back->BarInfoPlacement(7), 1);
    EXPECT_EQ(back->BarChangePlacement(7), 0);
    EXPECT_EQ(back->TuneChangePlacement(7), 7);
    EXPECT_TRUE(back->HasBarChange());
    EXPECT_FALSE(back->BarChangeIsTwo());
    EXPECT_TRUE(back->TakesNewStartBarNr());
    EXPECT_EQ(back->NewStartBarNr(), 5);
    EXPECT_FALSE(back->HasDeltaToNextBar());
}

// Alla breve packs beside the older settings; a mark without it reads back
// without it, and the text form leaves it out.
TEST_F(SymbolTest, BarSettingsKeepAllaBreveInBothForms)
{
    const struct {
        uint8_t State;
        int32_t Sign;
        int32_t Presence, Data;   // packed
        int32_t SignBack;
    } cases[] = {
        {0, 0, 3, 17, 0}, {1, 0, 3 | 0x10, 17, 0}, {2, 0, 3 | 0x10, 17 | 0x100, 0}, {2, 1, 3 | 0x10, 17 | 0x300, 1},
        {1, 1, 3 | 0x10, 17, 0},   // a sign without the state is none
    };
    // Any state but 0 adds 0x10 to the presence bits, state 2 adds 0x100 to the data, and a sign
    // adds 0x200, but only with state 2. State 2 with sign 1 thus gives 19 and 17 + 768 = 785.
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.State) << " " << c.Sign);
        TGraficCharCounter mark(960, 0, 0, TGraficCharCounter::BarSettingsChar, 0, 0, 0);
        mark.Attributes = std::make_unique<TAttributeList>();
        auto info = BarSettings();
        info->AllaBreve = c.State;
        info->AllaBreveSign = c.Sign;
        mark.Attributes->Append(std::move(info));
        mark.CacheBarInfo();
        auto bytes = BytesWrittenBy([&](ValueWriter &w) { mark.WriteToScore(w); });
        TMemoryStream stream(bytes);
        ValueReader reader(stream);
        auto back = TGraficCharCounter::CreateFromReader(reader);
        EXPECT_EQ(back->LengthT, c.Presence);
        EXPECT_EQ(back->Data, c.Data);
        ASSERT_NE(back->BarInfo, nullptr);
        EXPECT_EQ(back->BarInfo->AllaBreve, c.State);
        EXPECT_EQ(back->BarInfo->AllaBreveSign, c.SignBack);
        EXPECT_EQ(back->BarInfo->NewStartBarNr, 5);

        std::vector<std::string> lines;
        mark.WriteText(lines, " ");
        // The space before the name and the equals sign behind it keep longer keys that start
        // alike from matching.
        const auto has = [&](const std::string &key) {
            return std::any_of(lines.begin(), lines.end(),
                               [&](const std::string &l) { return l.find(key) != std::string::npos; });
        };
        EXPECT_EQ(has(" AllaBreve="), c.State != 0);
        // WriteText gives only the content of the block, so the tags that ReadText expects are put
        // around it here.
        lines.insert(lines.begin(), " <GraficMsg>");
        lines.push_back(" </GraficMsg>");
        TGraficCharCounter text(0, 0, 0, 32, 0, 0, 0);
        int index = 0;
        ASSERT_TRUE(text.ReadText(lines, index, true, "</GraficMsg>"));
        ASSERT_NE(text.BarInfo, nullptr);
        EXPECT_EQ(text.BarInfo->AllaBreve, c.State);
        // The two forms differ here: for state 1 with sign 1 the text keeps the sign, while the
        // packed form above has lost it.
        EXPECT_EQ(text.BarInfo->AllaBreveSign, c.Sign);
    }
}

TEST_F(SymbolTest, BarSettingsOutsideThePackedRangeAreRefused)
{
    TGraficCharCounter mark(0, 0, 0, TGraficCharCounter::BarSettingsChar, 0, 0, 0);
    mark.Attributes = std::make_unique<TAttributeList>();
    auto info = BarSettings();
    // A number this large is refused when it is packed, not cut down to a wrong bar number.
    info->NewStartBarNr = 40000;
    mark.Attributes->Append(std::move(info));
    mark.CacheBarInfo();
    EXPECT_THROW(mark.PackBarInfo(), ERangeError);
}

// WriteTo does not pack the settings as WriteToScore does. The mark comes back as symbol 101, one
// tick later, at height 0 and without attributes; only its length is kept.
TEST_F(SymbolTest, BarSettingsMarkOfAPartIsWrittenAsAPlainMark)
{
    TGraficCharCounter mark(960, 40, 1, TGraficCharCounter::BarSettingsChar, 12, 5, 6);
    mark.Attributes = std::make_unique<TAttributeList>();
    mark.Attributes->Append(BarSettings());
    auto bytes = BytesWrittenBy([&](ValueWriter &w) { mark.WriteTo(w); });
    TMemoryStream stream(bytes);
    ValueReader reader(stream);
    auto back = TGraficCharCounter::CreateFromReader(reader);
    EXPECT_EQ(back->Tick, 961);
    EXPECT_EQ(back->Char, 101);
    EXPECT_EQ(back->LengthT, 12);
    EXPECT_EQ(back->yPos, 0);
    EXPECT_EQ(back->Attributes, nullptr);
}

TEST_F(SymbolTest, EntriesRoundTripThroughTheTextForm)
{
    TGraficCharCounter entry(480, -30, 2, 112, 96, 7, -1);
    entry.Attributes = std::make_unique<TAttributeList>();
    entry.Attributes->MoveBy(1, 3, 4);
    std::vector<std::string> lines;
    entry.WriteText(lines, " ");
    // The character is written as its decimal code, so codes that are not printable survive the
    // text form as well.
    EXPECT_EQ(lines[2], "  Char='#112'");
    lines.push_back(" </GraficMsg>");
    lines.insert(lines.begin(), " <GraficMsg>");
    TGraficCharCounter back(0, 0, 0, 32, 0, 0, 0);
    int index = 0;
    EXPECT_TRUE(back.ReadText(lines, index, true, "</GraficMsg>"));
    EXPECT_EQ(index, int(lines.size()) - 1);
    std::vector<std::string> again;
    back.WriteText(again, " ");
    // Compares the second writing with the first, without the two tags added by hand. This covers
    // the attributes too, which a comparison of a few fields would miss.
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end() - 1), again);
}

TEST_F(SymbolTest, EmptyBarSettingsBlockIsDroppedOnlyWhenAsked)
{
    std::vector<std::string> lines = {"<GraficMsg>", " Tck=0", " Char='#138'", "</GraficMsg>"};
    TGraficCharCounter a(0, 0, 0, 32, 0, 0, 0), b(0, 0, 0, 32, 0, 0, 0);
    int index = 0;
    // Code 138 is the bar-settings character. With the flag set, a block without any settings
    // reads as false, which tells the caller to drop it; without the flag it is kept. A height of
    // 5 is enough to make the same block worth keeping. The index is set back each time because
    // the reading moves it.
    EXPECT_FALSE(a.ReadText(lines, index, true, "</GraficMsg>"));
    index = 0;
    EXPECT_TRUE(b.ReadText(lines, index, false, "</GraficMsg>"));
    lines.insert(lines.begin() + 2, " yPos=5");
    index = 0;
    EXPECT_TRUE(a.ReadText(lines, index, true, "</GraficMsg>"));
}

// The edges are cut towards zero, not rounded: code 200 at 0.33 has a top of -20 * 0.33 = -6.6,
// which gives -6, and a right edge of 30 * 0.33 = 9.9, which gives 9. Codes 250 and 75 get the
// same box at 3.0 and 0.1, so theirs does not scale. Code 132 takes its right edge from the width,
// and 136 with a width of -1 falls back to 15.
TEST_F(SymbolTest, GlyphBoxesScaleByTruncation)
{
    struct Case {
        uint8_t code;
        double scale;
        int32_t width, val2;
        TGlyphRect expected;
    } cases[] = {
        {200, 1.0, 10, 0, {0, -20, 30, 20}},   {200, 0.33, 10, 0, {0, -6, 9, 6}},
        {32, 1.0, 10, 0, {-1, -62, 58, 58}},   {38, 0.5, 10, 0, {0, -23, 12, 22}},
        {230, 2.0, 10, 0, {0, -50, 34, 48}},   {132, 1.0, 100, 0, {-5, -25, 100, 45}},
        {136, 1.0, -1, 0, {-5, -25, 15, 45}},  {222, 1.0, 50, -30, {-3, -30, 53, 30}},
        {250, 3.0, 10, 0, {0, 0, 10, 10}},     {75, 0.1, 10, 0, {0, 0, 10, 10}},
    };
    for (const Case &c : cases) {
        TGraficCharCounter entry(0, 0, 0, c.code, 0, 0, c.val2);
        entry.Width = c.width;
        TGlyphRect rect;
        entry.GetGlyphRect(rect, c.scale);
        EXPECT_EQ(rect, c.expected) << int(c.code) << " at " << c.scale;
    }
    // The origin, unlike the box, is rounded. Codes 38 and 32 are moved; 100 is not, so x still
    // holds the 2 of the call before.
    TGraficCharCounter clef(0, 0, 0, 38, 0, 0, 0), reg(0, 0, 0, 32, 0, 0, 0), plain(0, 0, 0, 100, 0, 0, 0);
    int32_t x = 10, y = 10;
    clef.AdjustGlyphOrigin(x, y, 1.5);
    EXPECT_EQ(x, 7);    // 10 - round(3.0)
    EXPECT_EQ(y, 14);   // 10 + round(4.5), half to even
    x = y = 0;
    reg.AdjustGlyphOrigin(x, y, 1.0);
    EXPECT_EQ(x, 2);
    EXPECT_EQ(y, 4);
    plain.AdjustGlyphOrigin(x, y, 1.0);
    EXPECT_EQ(x, 2);
}

TEST_F(SymbolTest, AddSymbolInsertsAfterEntriesOfTheSameTick)
{
    TGraficCollection coll;
    coll.AddSymbol(96, 0, 1, 100, 0, 10, 0, 0, nullptr);
    EXPECT_EQ(coll.Entry(0)->Data, 1);
    coll.AddSymbol(0, 0, 2, 100, 0, 10, 0, 0, nullptr);
    coll.AddSymbol(96, 0, 3, 100, 0, 10, 0, 0, nullptr);
    coll.AddSymbol(96, 0, 4, 100, 0, 25, 0, 0, nullptr);
    coll.AddSymbol(50, 0, 5, 100, 0, 10, 0, 0, nullptr);
    EXPECT_EQ(Dump(coll), "0:100:2 50:100:5 96:100:1 96:100:3 96:100:4 ");
    EXPECT_EQ(coll.Entry(4)->Width, 25);
    // ShiftFrom includes its tick: 50 goes to 60 and 96 to 106. ShiftBackAfter leaves its tick
    // out: 60 stays and 106 goes back to 100.
    coll.ShiftFrom(50, 10);
    coll.ShiftBackAfter(60, 6);
    EXPECT_EQ(Dump(coll), "0:100:2 60:100:5 100:100:1 100:100:3 100:100:4 ");
    coll.ScaleTicks(0.5);
    EXPECT_EQ(Dump(coll), "0:100:2 30:100:5 50:100:1 50:100:3 50:100:4 ");
    // 50 * 1.0e9 does not fit into a 32-bit tick, so the scaling throws and does not wrap round.
    EXPECT_THROW(coll.ScaleTicks(1.0e9), ERangeError);
}

TEST_F(SymbolTest, CopiesOfACollectionKeepAttributesAndWidth)
{
    TGraficCollection coll;
    TAttributeList attributes;
    attributes.Append(BarSettings());
    coll.AddSymbol(0, 4, 17, TGraficCharCounter::BarSettingsChar, 3, 30, 0, 10005, &attributes);
    coll.AddSymbol(10, 4, 0, 120, 0, 44, 2, 0, nullptr);
    auto copy = TGraficCollection::CreateCopy(coll);
    ASSERT_EQ(copy->Count(), 2);
    ASSERT_NE(copy->Entry(0)->Attributes, nullptr);
    // The copy owns an attribute list of its own, and its BarInfo is set without a further call,
    // so the original may be changed or destroyed without touching it.
    EXPECT_NE(copy->Entry(0)->Attributes.get(), coll.Entry(0)->Attributes.get());
    ASSERT_NE(copy->Entry(0)->BarInfo, nullptr);
    EXPECT_EQ(copy->Entry(0)->NewStartBarNr(), 5);
    EXPECT_EQ(copy->Entry(0)->Width, 30);
    EXPECT_EQ(copy->Entry(1)->Width, 44);
    std::vector<std::string> a, b;
    coll.WriteText(a, "");
    copy->WriteText(b, "");
    EXPECT_EQ(a, b);
}

// Entries equal to the last one left are removed, but an equal pair before a different last entry
// stays: 1, 2, 2 becomes 1, 2, while 1, 1, 2 is unchanged. Entries with Data 0 count as empty and
// go, so 0, 3, 0 leaves just the 3.
TEST_F(SymbolTest, RemoveEmptyBarEntriesKeepsTheLastOfEqualEntries)
{
    struct Case {
        std::vector<int32_t> data;
        std::string expected;
    } cases[] = {
        {{1, 2, 2}, "0:138:1 0:138:2 "},
        {{1, 1, 2}, "0:138:1 0:138:1 0:138:2 "},
        {{0, 3, 0}, "0:138:3 "},
        {{5, 5, 5}, "0:138:5 "},
    };
    for (const Case &c : cases) {
        TGraficCollection coll;
        for (int32_t d : c.data)
            AddBarEntry(coll, 0, d);
        // Has Data 0 as well but is no bar-settings entry, so it has to survive each case.
        coll.AddSymbol(0, 0, 0, 100, 0, 10, 0, 0, nullptr);
        coll.RemoveEmptyBarEntries();
        EXPECT_EQ(Dump(coll), c.expected + "0:100:0 ");
    }
}

TEST_F(SymbolTest, TextReaderDropsOnlyADuplicateBarSettingsEntry)
{
    // The heights 1 to 5 serve as marks that tell which blocks were kept. The third is dropped
    // because tick 0 already has a bar-settings entry, even with another symbol between them; the
    // fourth stands at a new tick and stays.
    auto block = [](int32_t tick, int code, int yPos) {
        return std::vector<std::string>{" <GraficMsg>", "  Tck=" + std::to_string(tick),
                                         "  yPos=" + std::to_string(yPos), "  Char='#" + std::to_string(code) + "'",
                                         " </GraficMsg>"};
    };
    std::vector<std::string> lines = {"<Symbols>"};
    for (const auto &b : {block(0, 138, 1), block(0, 100, 2), block(0, 138, 3), block(5, 138, 4), block(5, 120, 5)})
        lines.insert(lines.end(), b.begin(), b.end());
    lines.push_back("</Symbols>");
    TGraficCollection coll;
    int index = 0;
    coll.ReadText(lines, index, false, "</Symbols>");
    EXPECT_EQ(index, int(lines.size()) - 1);
    ASSERT_EQ(coll.Count(), 4);
    EXPECT_EQ(coll.Entry(0)->yPos, 1);
    EXPECT_EQ(coll.Entry(1)->yPos, 2);   // a symbol at a bar-settings tick stays
    EXPECT_EQ(coll.Entry(2)->yPos, 4);
    EXPECT_EQ(coll.Entry(3)->yPos, 5);
}

TEST_F(SymbolTest, SearchesAtATick)
{
    TGraficCollection coll;
    coll.AddSymbol(0, 0, 0, 100, 0, 10, 0, 0, nullptr);
    coll.AddSymbol(0, 7, 0, 'p', 0, 10, 0, 0, nullptr);
    coll.AddSymbol(0, 0, 0, 133, 0, 10, 0, 0, nullptr);
    coll.AddSymbol(96, 0, 0, 137, 0, 10, 0, 0, nullptr);
    coll.AddSymbol(96, 0, 0, 242, 0, 10, 0, 0, nullptr);
    int index = 0;
    // Character and height must both match. The position is returned and stored in the index, and
    // a miss sets both to -1, so an earlier find does not linger.
    EXPECT_EQ(coll.FindSymbolAt(0, "p", 7, index), 1);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(coll.FindSymbolAt(0, "p", 0, index), -1);
    EXPECT_EQ(index, -1);
    EXPECT_TRUE(coll.HasCode132to134At(0));
    EXPECT_FALSE(coll.HasCode132to134At(96));
    EXPECT_TRUE(coll.HasCode242At(96));
    // Code 137 counts as a bar mark but not as a bar-settings entry, which is why the last search
    // at the same tick finds nothing.
    EXPECT_EQ(coll.FindBarMarkAt(96, index), coll.Entry(3));
    EXPECT_EQ(coll.FindBarMarkAt(0, index), nullptr);
    EXPECT_EQ(coll.FindBarEntryAt(96), nullptr);
}

TEST_F(SymbolTest, BarEntryInRangeCarriesTheStartBarNumber)
{
    TGraficCollection coll;
    TAttributeList numbered;
    numbered.Append(BarSettings());
    coll.AddSymbol(50, 0, 17, TGraficCharCounter::BarSettingsChar, 3, 10, 0, 10005, &numbered);
    AddBarEntry(coll, 105, 1, 1);
    int32_t startBarNr = -1;
    // The entry found lies in the range, 105 being within 100 to 110, but the number comes from
    // the earlier entry at 50. It is reported without a find as well, and is 0 if no numbered
    // entry stands before the range.
    EXPECT_EQ(coll.BarEntryInRange(100, 10, startBarNr), coll.Entry(1));
    EXPECT_EQ(startBarNr, 5);
    EXPECT_EQ(coll.BarEntryInRange(200, 10, startBarNr), nullptr);
    EXPECT_EQ(startBarNr, 5);
    EXPECT_EQ(coll.BarEntryInRange(0, 10, startBarNr), nullptr);
    EXPECT_EQ(startBarNr, 0);
}

TEST_F(SymbolTest, RangesAreCopiedAndPastedRepeatedly)
{
    TGraficCollection source;
    TAttributeList attributes;
    attributes.MoveBy(0, 1, 1);
    source.AddSymbol(10, 0, 1, 100, 0, 10, 0, 0, &attributes);
    source.AddSymbol(20, 0, 2, 100, 0, 10, 0, 0, nullptr);
    source.AddSymbol(30, 0, 3, 100, 0, 10, 0, 0, nullptr);
    TGraficCollection clip;
    // The end is left out and the ticks count from the start of the range: 10 and 20 become 0 and
    // 10, and 30 is not copied.
    source.CopyRangeTo(10, 30, clip);
    EXPECT_EQ(Dump(clip), "0:100:1 10:100:2 ");
    ASSERT_NE(clip.Entry(0)->Attributes, nullptr);
    TGraficCollection target;
    // Each repetition starts 50 ticks after the one before, at 100, 150 and 200. A count of 0 is
    // refused below.
    target.PasteRepeated(100, 50, clip, 3);
    EXPECT_EQ(Dump(target), "100:100:1 110:100:2 150:100:1 160:100:2 200:100:1 210:100:2 ");
    EXPECT_THROW(target.PasteRepeated(0, 10, clip, 0), ERangeError);
    // The six entries are pasted once, giving 12. A loop that took in the entries it had just
    // added would never come to an end.
    target.PasteRepeated(0, 0, target, 1);   // pasting a collection into itself ends
    EXPECT_EQ(target.Count(), 12);
}

TEST_F(SymbolTest, CollectionsRoundTripThroughBothBinaryForms)
{
    TGraficCollection coll;
    TAttributeList attributes;
    attributes.MoveBy(2, 5, 6);
    // Data above 16 bits and negative numbers would come back changed if a field were written too
    // narrow or without its sign.
    coll.AddSymbol(0, 10, 65536 + 3, 100, 7, 10, -2, -9, &attributes);
    coll.AddSymbol(480, -20, 0, 225, 0, 10, 0, 0, nullptr);
    auto bytes = BytesWrittenBy([&](ValueWriter &w) { coll.WriteTo(w); });
    TMemoryStream stream(bytes);
    ValueReader reader(stream);
    auto back = TGraficCollection::CreateFromReader(reader);
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(BytesWrittenBy([&](ValueWriter &w) { back->WriteTo(w); }), bytes);
    // Without bar settings to pack, both binary forms give the same bytes.
    EXPECT_EQ(BytesWrittenBy([&](ValueWriter &w) { back->WriteToArrangement(w); }), bytes);
    // Cuts the data at every length from 0 up to one byte short: each has to end in the program's
    // own error, never in a collection that looks complete.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        TMemoryStream part(std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(cut)));
        ValueReader partReader(part);
        EXPECT_THROW(TGraficCollection::CreateFromReader(partReader), SonaviaError) << cut;
    }
}

TEST_F(SymbolTest, DamagedTextBlocksNeverHang)
{
    std::vector<std::vector<std::string>> inputs = {
        {"<GraficMsg>"},
        {"x", "<GraficMsg>", " Char='"},
        {"x", "<GraficMsg>", " Char='#'", " <Attr>"},
        {"x", "<GraficMsg>", " <Attr>", "  Type=14", "  KeyChange=TRUE", " </Attr>", " Char='#138'", "</GraficMsg>"},
    };
    for (const auto &lines : inputs) {
        TGraficCollection coll;
        int index = 0;
        coll.ReadText(lines, index, true, "</Symbols>");
        // Even without a closing tag the index ends on the last line, not behind it, so a caller
        // may still use it on the list.
        EXPECT_EQ(index, int(lines.size()) - 1);
    }
    TGraficCollection coll;
    int index = 0;
    coll.ReadText(std::vector<std::string>{"x", "<GraficMsg>", " <Attr>", "  Type=14", "  KeyChange=TRUE", " </Attr>",
                                           " Char='#138'", "</GraficMsg>"},
                  index, true, "</Symbols>");
    ASSERT_EQ(coll.Count(), 1);
    // The settings stand before the character here and are still taken up, and TRUE reads as
    // placement 1. The entry is kept although empty blocks are to be dropped.
    EXPECT_EQ(coll.Entry(0)->BarInfoPlacement(9), 1);
}

TEST(PartKinds, TextsReadBack)
{
    // Kinds 0 to 6 have a text that reads back; 7 has none, and its empty text reads as 0.
    for (uint8_t kind = 0; kind <= 7; ++kind)
        EXPECT_EQ(ReadPartKind(PartKindText(kind)), kind <= 6 ? kind : 0) << int(kind);
    EXPECT_EQ(PartKindText(ChildPart), "ChildPart");
    EXPECT_EQ(PartKindText(HidePart), "HidePart,");
    EXPECT_EQ(PartKindText(7), "");
    // With two kinds in one line MainPart wins, though it comes second.
    EXPECT_EQ(ReadPartKind(" Condition=HidePart,MainPart,"), MainPart);
}

TEST(TrackConditions, TextsReadBack)
{
    // The flags are bits: 3 is 1 + 2, 33 is 1 + 32. The last name has no comma behind it, and no
    // flags give an empty text. The loop goes through all 64 combinations.
    EXPECT_EQ(ConditionText(3), "NTC_None,NTC_Hide,");
    EXPECT_EQ(ConditionText(33), "NTC_None,NTC_BoostTrack");
    EXPECT_EQ(ConditionText(0), "");
    for (int flags = 0; flags < 64; ++flags)
        EXPECT_EQ(ReadCondition(ConditionText(uint8_t(flags))), flags);
    EXPECT_EQ(ReadCondition("NTC_Hide"), 2);
    EXPECT_EQ(ReadCondition("nothing"), 0);
}

TEST(KeyTypes, ButtonsAndKeys)
{
    EXPECT_EQ(KeyTypFromButtonIndex(6), 13);
    EXPECT_EQ(KeyTypToButtonIndex(13), 6);
    EXPECT_EQ(KeyTypFromButtonIndex(0), 0);
    EXPECT_EQ(KeyTypFromButtonIndex(17), 0);
    EXPECT_EQ(KeyTypToButtonIndex(16), 1);
    // Every button from 1 to 16 comes back from its key type, so no two share one. The numbers 0
    // and 17 outside that range give 0.
    for (int index = 1; index <= 16; ++index)
        EXPECT_EQ(KeyTypToButtonIndex(KeyTypFromButtonIndex(index)), index);
    std::pair<const char *, uint8_t> cases[] = {{" KeyTyp=16", 0}, {" Other=3", 0}, {" KeyTyp=15", 15}};
    for (auto [line, expected] : cases) {
        // Starts at 9 to show that the variable is always set: a line without the key and the
        // number 16 both give 0, while 15 is taken.
        uint8_t keyType = 9;
        ReadKeyTypKey(line, " KeyTyp=", keyType);
        EXPECT_EQ(keyType, expected) << line;
    }
    EXPECT_EQ(KeyTypText(12), "12");
}
