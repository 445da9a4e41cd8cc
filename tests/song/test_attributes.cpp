/*
 * Checks the attribute lists that notes carry, with their font blocks and beat style names
 * alongside. An attribute belongs to a part number, and part 0 is the general entry that other
 * parts fall back on. The list tests build a list in memory, change it through its setters, or
 * send it through the binary or text form and look at what comes back. FullList supplies the
 * shared sample, and TextOf gives a list as lines, so that two lists can be compared whole instead
 * of field by field. Several tests address entries by index, so the order of appending matters.
 */
#include "foundation/errors.h"
#include "foundation/stream.h"
#include "foundation/valuestream.h"
#include "foundation/woxlist.h"
#include "song/events/attributekinds.h"
#include "song/fontblock.h"
#include "song/events/midimsg.h"
#include "song/events/slurs.h"

#include "binarytestutil.h"

#include <gtest/gtest.h>

#include <charconv>

namespace {

std::unique_ptr<TAttributeList> ReadBack(const std::vector<uint8_t> &bytes, bool *atEnd = nullptr)
{
    return ReadFromBytes<TAttributeList>(bytes, atEnd);
}

std::vector<std::string> TextOf(const TAttributeList &list)
{
    std::vector<std::string> lines;
    // The first string is the indent put before the tags, so an opening line starts with three
    // spaces. ReadTextBack searches for the tag with find and therefore does not depend on the
    // indent.
    list.WriteText(lines, "  ", " <Attr>", " </Attr>");
    return lines;
}

// Reads every " <Attr>" block of the lines, as the owners do.
std::unique_ptr<TAttributeList> ReadTextBack(const std::vector<std::string> &lines)
{
    auto list = std::make_unique<TAttributeList>();
    // ReadText moves i to the closing line of the block it read, so the loop's own step goes on to
    // the line behind it.
    for (int i = 0; i < int(lines.size()); ++i)
        if (lines[size_t(i)].find(" <Attr>") != std::string::npos)
            list->ReadText(lines, i, " </Attr>");
    return list;
}

// One attribute of every stored kind, every value set.
std::unique_ptr<TAttributeList> FullList()
{
    // Seven entries are appended, at indexes 0 to 6. The binary round trip test addresses its own
    // additions as 7 and 8, so an entry added here shifts those.
    auto list = std::make_unique<TAttributeList>();
    list->Append(std::make_unique<TMainAttribut>(akMain, 3, -7, 12));
    // Part 2 owns this mark and the tie at the end. The test that copies part 2 to part 6 expects
    // exactly two new entries, so another notation attribute for part 2 could upset its count.
    list->Append(std::make_unique<TMainAttribut>(akMark, 2, 1, 0));
    auto note = std::make_unique<TNotenAttribut>(1);
    note->Header = 14; note->Sign = 1; note->ShowSign = 1; note->Vor = 23; note->ChgDir = true;
    note->ChgBogen = true; note->Tab = 32; note->xDelta = -3; note->Voice = 13; note->ChgPress = true;
    note->ChgTriDir = true; note->ChgArtDir = true; note->Single = true; note->Color = 255;
    note->HalsLength = -20; note->PosDelta = 5; note->ShowLength = 96; note->InClamp = true;
    list->Append(std::move(note));
    list->Append(std::make_unique<TNotenArtikulationAttribut>(0, 22));
    auto chord = std::make_unique<TChordAttribut>(4);
    chord->Enharm = 1;
    // The quotes within the text have to come through both forms unharmed.
    chord->Text = "Am7 'x'";
    list->Append(std::move(chord));
    auto symbol = std::make_unique<TGraficSymbolAttribut>(0);
    symbol->PreSpace = 8;
    symbol->PostSpace = -4;
    list->Append(std::move(symbol));
    auto bow = std::make_unique<TBogenAttribut>(akTie, 2);
    bow->BowP1X = 1; bow->BowP1Y = 2; bow->BowP2X = 3; bow->BowP2Y = 4; bow->AnkerP1X = 5;
    bow->AnkerP1Y = -6; bow->AnkerP2X = 7; bow->AnkerP2Y = -8; bow->BowChg = 3; bow->TickDelta = 96;
    bow->TickEnd = 480; bow->EndRelKey = 61; bow->EndAbsKey = 62; bow->BowTyp = 2;
    bow->SplitBowP1X = 9; bow->SplitBowP1Y = 10; bow->SplitBowP2X = 11; bow->SplitBowP2Y = 12;
    list->Append(std::move(bow));
    return list;
}

class AttributeTest : public ::testing::Test {};

}  // namespace

// Part 2 first reads Header 3 from the general entry without owning one. SetHeader then has to add
// an entry for part 2 and leave the general one alone, so the count goes from 1 to 2 and part 1
// still reads 3.
TEST_F(AttributeTest, GeneralEntryStandsInUntilAPartGetsItsOwn)
{
    TAttributeList list;
    auto general = std::make_unique<TNotenAttribut>(0);
    general->Header = 3;
    list.Append(std::move(general));
    EXPECT_EQ(list.GetNotenAttribut(2)->Header, 3);
    // Unlike GetNotenAttribut, this lookup does not fall back to the general entry.
    EXPECT_EQ(list.GetAttribut(2, false, akNoten), nullptr);
    EXPECT_NE(list.GetAttribut(0, false, akNoten), nullptr);
    list.SetHeader(2, 5);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.GetNotenAttribut(2)->Header, 5);
    EXPECT_EQ(list.GetNotenAttribut(1)->Header, 3);
}

TEST_F(AttributeTest, FindTakesTheFirstOwnOrTheLastGeneralEntry)
{
    // DeltaX numbers the entries 1 to 4 in list order, so each lookup shows which one it took:
    // part 4 owns 2 and 4 and gets 2, while part 5 owns none and gets the later general entry, 3.
    TAttributeList list;
    list.Append(std::make_unique<TMainAttribut>(akMain, 0, 1, 0));
    list.Append(std::make_unique<TMainAttribut>(akMain, 4, 2, 0));
    list.Append(std::make_unique<TMainAttribut>(akMain, 0, 3, 0));
    list.Append(std::make_unique<TMainAttribut>(akMain, 4, 4, 0));
    EXPECT_EQ(list.Find(4, akMain)->DeltaX, 2);
    EXPECT_EQ(list.Find(5, akMain)->DeltaX, 3);
    // Asked for directly, part 0 is an own part like others, so here the first of its entries wins
    // and not the last.
    EXPECT_EQ(list.Find(0, akMain)->DeltaX, 1);
    bool isGeneral = false;
    list.FindOwn(5, akMain, isGeneral);
    EXPECT_TRUE(isGeneral);
    EXPECT_EQ(list.Find(1, akNoten), nullptr);
}

TEST_F(AttributeTest, SettersFollowTheirRules)
{
    // The tab stays within 0 and 32: the step with -5 ends at 0 and the one with 40 at 32.
    TAttributeList list;
    list.SetTab(1, 3, true);
    list.SetTab(1, -5, false);
    EXPECT_EQ(list.GetNotenAttribut(1)->Tab, 0);
    list.SetTab(1, 40, true);
    EXPECT_EQ(list.GetNotenAttribut(1)->Tab, 32);

    // Seven steps bring xDelta back to where it began: it climbs to 3, jumps to -3 and climbs to 0
    // again.
    std::vector<int32_t> cycle;
    for (int i = 0; i < 7; ++i) {
        list.CyclexDelta(2);
        cycle.push_back(list.GetNotenAttribut(2)->xDelta);
    }
    EXPECT_EQ(cycle, (std::vector<int32_t>{1, 2, 3, -3, -2, -1, 0}));

    // 23 is the largest value taken. 24 is dropped without leaving an empty attribute behind,
    // which is why the lookup must give null.
    list.SetVor(3, 24);
    EXPECT_EQ(list.GetAttribut(3, false, akNoten), nullptr);
    list.SetVor(3, 23);
    EXPECT_EQ(list.GetNotenAttribut(3)->Vor, 23);

    // Clearing a flag that was never set must not create an attribute either.
    list.SetChgPress(4, false);
    EXPECT_EQ(list.GetAttribut(4, false, akNoten), nullptr);

    list.SetVoice(5, 4, false);   // new attribute: the value as given
    EXPECT_EQ(list.GetVoice(5), 4);
    list.SetVoice(5, 1, false);   // own attribute in an upper voice: shifted by 4
    EXPECT_EQ(list.GetVoice(5), 5);
    // With true the value is stored as given, even though the part is in an upper voice: 1 stays 1
    // instead of becoming 5.
    list.SetVoice(5, 1, true);
    EXPECT_EQ(list.GetVoice(5), 1);
    // 256 is one past the largest byte, and it has to be refused instead of wrapping to 0.
    EXPECT_THROW(list.SetVoice(6, 256, false), ERangeError);
    // A part without an attribute counts as voice 0, so the first flip gives 4 and the second
    // takes it back to 0.
    list.FlipVoice(7);
    EXPECT_EQ(list.GetVoice(7), 4);
    list.FlipVoice(7);
    EXPECT_EQ(list.GetVoice(7), 0);

    list.ToggleChordFlag(1);
    EXPECT_EQ(list.GetChord(1)->Enharm, 1);
    // Moves add up in one main attribute: twice 5 and -5 give 10 and -10.
    list.MoveBy(1, 5, -5);
    list.MoveBy(1, 5, -5);
    EXPECT_EQ(list.Find(1, akMain)->DeltaX, 10);
    EXPECT_EQ(list.Find(1, akMain)->DeltaY, -10);
    // DeltaX already stands at 10, so this sum passes the 32-bit limit and must throw instead of
    // wrapping to a negative offset.
    EXPECT_THROW(list.MoveBy(1, 2147483647, 0), ERangeError);
}

// A part that has only the general mark cannot remove it for itself alone, so toggling gives it an
// own entry whose DeltaX says whether the mark is off (1) or on (0). Toggling the general entry
// itself creates it and then deletes it.
TEST_F(AttributeTest, ToggleMarkOnTheGeneralEntry)
{
    TAttributeList list;
    list.ToggleMark(0, 1);
    ASSERT_NE(list.Find(0, akMark), nullptr);
    list.ToggleMark(2, 1);   // only the general entry: a copy switched off for part 2
    EXPECT_EQ(list.GetAttribut(2, false, akMark)->DeltaX, 1);
    list.ToggleMark(2, 1);
    EXPECT_EQ(list.GetAttribut(2, false, akMark)->DeltaX, 0);
    list.ToggleMark(0, 1);
    EXPECT_EQ(list.GetAttribut(0, false, akMark), nullptr);
}

TEST_F(AttributeTest, BowsAreSetShapedAndShifted)
{
    // Codes 1 to 3 shift both anchors by -10, -20 and -30. Codes 4 and 5 shift just the first
    // anchor, by -10 and -20, and codes 6 and 7 just the second. Codes 8 and 0 leave both at 0.
    struct Shape {
        int code;
        int32_t p1y, p2y;
    } shapes[] = {{1, -10, -10}, {2, -20, -20}, {3, -30, -30}, {4, -10, 0}, {5, -20, 0},
                  {6, 0, -10},   {7, 0, -20},   {8, 0, 0},     {0, 0, 0}};
    for (const Shape &s : shapes) {
        TAttributeList list;
        // The flag before the last argument picks the kind: true makes a slur, found under
        // akBogen, and false a tie, found under akTie. The last argument becomes BowTyp.
        list.SetBow(1, 480, 96, 64, s.code, true, 2);
        auto *bow = dynamic_cast<TBogenAttribut *>(list.Find(1, akBogen));
        ASSERT_NE(bow, nullptr);
        EXPECT_EQ(bow->AnkerP1Y, s.p1y) << s.code;
        EXPECT_EQ(bow->AnkerP2Y, s.p2y) << s.code;
        EXPECT_EQ(bow->EndAbsKey, 64);
        EXPECT_EQ(bow->BowTyp, 2);
    }

    TAttributeList list;
    list.SetBow(0, 0, 0, 125, 0, true, 0);
    list.SetBow(0, 0, 0, 60, 0, false, 0);
    // The slur's 125 plus 5 would be 130, above the top MIDI key 127, so it stays as it was. The
    // tie's 60 becomes 65 in both its relative and its absolute key.
    ShiftBowKeys(list, 5, true, true);
    EXPECT_EQ(static_cast<TBogenAttribut *>(list.Find(0, akBogen))->EndAbsKey, 125);
    EXPECT_EQ(static_cast<TBogenAttribut *>(list.Find(0, akTie))->EndRelKey, 65);
    EXPECT_EQ(static_cast<TBogenAttribut *>(list.Find(0, akTie))->EndAbsKey, 65);

    auto *slur = static_cast<TBogenAttribut *>(list.Find(0, akBogen));
    // With 2 as the mark, ToggleMark works on the slur's BowChg and not on an akMark entry.
    list.ToggleMark(0, 2);
    EXPECT_EQ(slur->BowChg, 2);
    list.ToggleMark(0, 2);
    EXPECT_EQ(slur->BowChg, 0);
    // BowChg is not toggled as a bit: 3 becomes 2, where flipping the bit would give 1. Starting
    // from 2 it goes to 0.
    slur->BowChg = 3;
    list.ToggleMark(0, 2);
    EXPECT_EQ(slur->BowChg, 2);

    list.DeleteTie(2);   // only a general tie: it goes
    EXPECT_EQ(list.Find(0, akTie), nullptr);
}

// Appends a text and a bar entry to the sample because their records hold less than the objects
// do: the text comes back empty and the bar change as 0, while the font and the classes are kept.
TEST_F(AttributeTest, EveryStoredKindRoundTripsThroughTheBinaryForm)
{
    auto list = FullList();
    auto text = std::make_unique<TTextAttribut>(2);
    text->Font.Name = "Times";
    text->Font.Size = 14;
    text->Font.Style = 5;
    text->Text = "not stored";
    list->Append(std::move(text));
    auto bar = std::make_unique<TBarInfoAttribut>(0);
    bar->KeyChange = 2;
    list->Append(std::move(bar));

    auto bytes = Bytes(*list);
    bool atEnd = false;
    auto back = ReadBack(bytes, &atEnd);
    EXPECT_TRUE(atEnd);
    ASSERT_EQ(back->Count(), list->Count());
    // Writing the list again and comparing bytes covers the stored fields that are not checked one
    // by one.
    EXPECT_EQ(Bytes(*back), bytes);
    auto *font = dynamic_cast<TTextAttribut *>(back->Attr(7));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->Font.Name, "Times");
    EXPECT_EQ(font->Font.Size, 14);
    EXPECT_EQ(font->Text, "");
    // The bar settings are not part of the record; the class is kept.
    auto *barBack = dynamic_cast<TBarInfoAttribut *>(back->Attr(8));
    ASSERT_NE(barBack, nullptr);
    EXPECT_EQ(barBack->KeyChange, 0);
    // Text forms of the list read from binary and of the original agree on
    // everything the binary form holds.
    list->DeleteItem(8);
    // Index 8 goes first so that 7 still names the text attribute.
    list->DeleteItem(7);
    back->DeleteItem(8);
    back->DeleteItem(7);
    EXPECT_EQ(TextOf(*back), TextOf(*list));
}

TEST_F(AttributeTest, HeaderCountsOnlyTheRecordsWritten)
{
    // Six entries end up in the list, but just the note attribute and the articulation have a
    // binary record. A count of 6 would make the reader take the bytes behind the list for
    // records.
    TAttributeList list;
    list.Append(std::make_unique<TNotenBalkenAttribut>(1));
    list.SetHeader(1, 2);
    list.Append(std::make_unique<TMainAttribut>(akKind1, 0));
    list.Append(TRuntimeBogen::CreateFromBogen(TBogenAttribut(akBogen, 0)));
    list.Append(std::make_unique<TMainAttribut>(akKind12, 0));
    list.SetArtik(0, 4);

    TMemoryStream stream;
    {
        ValueWriter writer(stream);
        list.WriteTo(writer);
        writer.WriteWord(0xBEEF);   // whatever follows the list
        writer.Flush();
    }
    ASSERT_EQ(stream.Bytes()[0], 2);
    stream.Seek(0);
    ValueReader reader(stream);
    auto back = TAttributeList::CreateFromReader(reader);
    // Getting the marker word back shows that reading stopped exactly at the end of the list.
    EXPECT_EQ(reader.ReadWord(), 0xBEEF);
    ASSERT_EQ(back->Count(), 2);
    EXPECT_EQ(back->GetNotenAttribut(1)->Header, 2);
    EXPECT_EQ(back->GetArtikulation(0)->Artik, 4);
}

// The text form also carries what the binary form drops, namely the words of a text attribute, the
// beam entry and the bar settings, so these are given values here.
TEST_F(AttributeTest, EveryKindRoundTripsThroughTheTextForm)
{
    auto list = FullList();
    auto text = std::make_unique<TTextAttribut>(2);
    text->Font.Name = "Liberation Serif";
    text->Font.ColBack = 0x00FF00;
    text->Font.Color = 0x80000005u;
    text->Font.Frame = true;
    text->Font.Grad = 90;
    text->Font.Size = 12;
    text->Font.SizeTab = 7;
    text->Font.Style = 15;
    text->Font.Adjust = 2;
    text->Text = "Refrain";
    list->Append(std::move(text));
    auto beam = std::make_unique<TNotenBalkenAttribut>(1);
    beam->End = true;
    beam->ToNext = true;
    list->Append(std::move(beam));
    auto bar = std::make_unique<TBarInfoAttribut>(0);
    bar->KeyChange = 2; bar->BarChange = 1; bar->TuneChange = 2; bar->ShowBarNr = 1;
    bar->TakeNewStartBarNr = 2; bar->NewStartBarNr = -3; bar->TakeDeltaToNextBar = 40;
    bar->BarChangeEnd = 2; bar->BarEndOpen = 1; bar->Taktaufteilung = 3; bar->Pausendarstellung = 1;
    list->Append(std::move(bar));

    auto lines = TextOf(*list);
    auto back = ReadTextBack(lines);
    EXPECT_EQ(back->Count(), list->Count());
    EXPECT_EQ(TextOf(*back), lines);
    // Two lines are spelled out because a round trip alone would not notice the writer and the
    // reader changing together.
    EXPECT_EQ(lines[0], "   <Attr>");
    EXPECT_EQ(lines[1], "    Type=0");
}

// CompareText may answer Unknown, but Same and Differ must agree with the written lines. The test
// edits one line at a time, compares the resulting lists in pairs, and then requires a firm Differ
// against the original where the fields can decide it.
TEST_F(AttributeTest, TextComparedFromTheFieldsAgreesWithTheLines)
{
    // Every kind, the text attribute (whose keys are no field table) last.
    auto full = FullList();
    auto beam = std::make_unique<TNotenBalkenAttribut>(1);
    beam->End = true;
    full->Append(std::move(beam));
    auto bar = std::make_unique<TBarInfoAttribut>(0);
    bar->KeyChange = 2;
    bar->NewStartBarNr = -3;
    full->Append(std::move(bar));
    auto text = std::make_unique<TTextAttribut>(2);
    text->Text = "Refrain";
    full->Append(std::move(text));
    const std::vector<std::string> lines = TextOf(*full);
    // Index of the opening line of the last block. The lambda counts back from the end until it
    // meets an opening tag: with 100 lines and a last block of 5, n stops at 5 and the result is
    // 95. This relies on the text attribute being appended last.
    const size_t textBlock = lines.size() - [&] {
        size_t n = 1;
        while (lines[lines.size() - n].find(" <Attr>") == std::string::npos)
            ++n;
        return n;
    }();
    // Each value line changed (a number one up, a flag turned, a text
    // longer) or left out, read back.
    std::vector<std::pair<std::unique_ptr<TAttributeList>, size_t>> variants;
    for (size_t i = 0; i < lines.size(); ++i) {
        const size_t equals = lines[i].find('=');
        // Tag lines hold no value, and a changed Type would make an attribute of another kind, so
        // both are passed over.
        if (equals == std::string::npos || lines[i].find(" Type=") != std::string::npos)
            continue;
        const std::string key = lines[i].substr(0, equals + 1), value = lines[i].substr(equals + 1);
        long long number = 0;
        // A value is a number when from_chars consumes all of it, so -3 later becomes -2. An empty
        // value also passes, since the end pointer is then the start, and it becomes 1.
        const bool numeric = std::from_chars(value.data(), value.data() + value.size(), number).ptr ==
                             value.data() + value.size();
        // Text in double quotes gets its extra letter behind the opening quote, so that it stays
        // properly quoted.
        const std::string changed = value == "TRUE"    ? "FALSE"
                                    : value == "FALSE" ? "TRUE"
                                    : numeric          ? std::to_string(number + 1)
                                    : value[0] == '"'  ? "\"x" + value.substr(1)
                                                       : value + "x";
        for (const bool leftOut : {false, true}) {
            std::vector<std::string> edited = lines;
            if (leftOut)
                edited.erase(edited.begin() + std::ptrdiff_t(i));
            else
                edited[i] = key + changed;
            // The line index is kept with the variant, both for the failure messages and to tell
            // later whether the edit lies before the text block.
            variants.emplace_back(ReadTextBack(edited), i);
        }
    }
    // The copy and the empty list stem from no edited line. An index past the end keeps them out
    // of the last loop's check.
    variants.emplace_back(TAttributeList::CreateCopy(*full), lines.size());
    variants.emplace_back(std::make_unique<TAttributeList>(), lines.size());
    std::vector<std::vector<std::string>> texts;
    for (const auto &variant : variants)
        texts.push_back(TextOf(*variant.first));
    int told = 0;
    // Runs over both orders of a pair and each list against itself, so an answer that depends on
    // the order of the arguments shows up too.
    for (size_t a = 0; a < variants.size(); ++a)
        for (size_t b = 0; b < variants.size(); ++b) {
            const bool same = texts[a] == texts[b];
            const TTextVerdict verdict = TAttributeList::CompareText(variants[a].first.get(), variants[b].first.get());
            if (verdict == TTextVerdict::Same)
                EXPECT_TRUE(same) << variants[a].second << " against " << variants[b].second;
            if (verdict == TTextVerdict::Differ)
                EXPECT_FALSE(same) << variants[a].second << " against " << variants[b].second;
            told += verdict != TTextVerdict::Unknown;
        }
    // Against the list itself, a value changed before the text attribute, or
    // left out of its lines, is told from the fields.
    for (const auto &[variant, line] : variants) {
        // Differ is required just of variants that still write as many lines as the original. The
        // others were covered by the pair checks, where Unknown is allowed.
        const bool shownAlike = TextOf(*variant).size() == lines.size();
        if (line < textBlock && shownAlike)
            EXPECT_EQ(TAttributeList::CompareText(full.get(), variant.get()), TTextVerdict::Differ) << lines[line];
    }
    EXPECT_EQ(TAttributeList::CompareText(full.get(), nullptr), TTextVerdict::Differ);
    EXPECT_EQ(TAttributeList::CompareText(nullptr, nullptr), TTextVerdict::Same);
    // Unknown passes the pair checks, so they would prove nothing if it were the answer each time.
    EXPECT_GT(told, 0);
}

TEST_F(AttributeTest, TextBlocksOfSkippedAndUnknownKinds)
{
    // Types 11, 1 and 12 yield no entry, while 20, 9 and the unreadable abc are taken as a main
    // attribute.
    struct Case {
        const char *type;
        int count;
        uint8_t kind;
    } cases[] = {{"11", 0, 0}, {"1", 0, 0}, {"12", 0, 0}, {"20", 1, akMain}, {"9", 1, akMain}, {"abc", 1, akMain}};
    for (const Case &c : cases) {
        std::vector<std::string> lines = {" <Attr>", "   Type=" + std::string(c.type), "   PartNr=2",
                                          "   Header=3", " </Attr>", "after"};
        TAttributeList list;
        int index = 0;
        list.ReadText(lines, index, " </Attr>");
        // Index 4 is the closing line. A skipped block must be consumed as far as a kept one, or
        // its remaining lines would be read as the owner's.
        EXPECT_EQ(index, 4) << c.type;
        ASSERT_EQ(list.Count(), c.count) << c.type;
        if (c.count) {
            EXPECT_EQ(list.Attr(0)->Type, c.kind);
            EXPECT_EQ(list.Attr(0)->PartNr, 2);
        }
    }
}

// Header 15 and Sign 2 are out of range and read as 0, whereas Vor 23 is the last value kept. Tab
// is treated differently: 256 raises an error instead of turning into 0.
TEST_F(AttributeTest, RangedTextKeysReadZeroOutsideTheirRangeAndTabIsChecked)
{
    std::vector<std::string> lines = {" <Attr>", "  Type=4", "  Header=15", "  Vor=23", "  Sign=2", " </Attr>"};
    TAttributeList list;
    int index = 0;
    list.ReadText(lines, index, " </Attr>");
    EXPECT_EQ(list.GetNotenAttribut(0)->Header, 0);
    EXPECT_EQ(list.GetNotenAttribut(0)->Vor, 23);
    EXPECT_EQ(list.GetNotenAttribut(0)->Sign, 0);
    std::vector<std::string> bad = {" <Attr>", "  Type=4", "  Tab=256", " </Attr>"};
    index = 0;
    EXPECT_THROW(list.ReadText(bad, index, " </Attr>"), ERangeError);
}

TEST_F(AttributeTest, OlderFilesReadShorterNoteAndBowRecords)
{
    auto list = FullList();
    // Older layout: a note record up to ChgPress, a bow record up to EndAbsKey.
    TMemoryStream stream;
    {
        // The records are put together by hand because the writer produces the current, longer
        // layout.
        ValueWriter w(stream);
        w.WriteWord(2);
        w.WriteWord(2);
        w.WriteWord(8);
        w.WriteWord(rtNotenAttribut);
        // A record's tag is followed by the kind byte and three 32-bit numbers, of which the first
        // is the part number, here 1.
        w.WriteByte(akNoten); w.WriteInt32Raw(1); w.WriteInt32Raw(0); w.WriteInt32Raw(0);
        // Header 3 leads these bytes. Of the two 32-bit numbers after them the second is Voice 9,
        // and the ChgPress byte closes the older record.
        for (uint8_t b : {3, 1, 0, 5, 1, 0, 2})
            w.WriteByte(b);
        w.WriteInt32Raw(-2);
        w.WriteInt32Raw(9);
        w.WriteByte(1);
        w.WriteWord(rtBogenAttribut);
        w.WriteByte(akBogen); w.WriteInt32Raw(0); w.WriteInt32Raw(0); w.WriteInt32Raw(0);
        for (int i = 0; i < 8; ++i)
            w.WriteInt32Raw(i);
        w.WriteByte(1);
        // The last of these, 61, is EndAbsKey, where the older bow record ends.
        for (int32_t v : {96, 480, 60, 61})
            w.WriteInt32Raw(v);
        w.Flush();
    }
    stream.Seek(0);
    ValueReader reader(stream);
    // This has to be set before the list is read, since it selects the short records. With the
    // longer layout the reader would look for fields that these bytes do not contain.
    reader.Format().Versions[22] = 0;
    auto back = TAttributeList::CreateFromReader(reader);
    EXPECT_TRUE(reader.AtEnd());
    TNotenAttribut *note = back->GetNotenAttribut(1);
    EXPECT_EQ(note->Header, 3);
    EXPECT_EQ(note->Voice, 9);
    EXPECT_TRUE(note->ChgPress);
    // Fields missing from the older record must keep their defaults.
    EXPECT_FALSE(note->ChgTriDir || note->InClamp);
    EXPECT_EQ(note->Color, 0);
    auto *bow = dynamic_cast<TBogenAttribut *>(back->Find(0, akBogen));
    ASSERT_NE(bow, nullptr);
    EXPECT_EQ(bow->EndAbsKey, 61);
    EXPECT_EQ(bow->BowTyp, 0);
    EXPECT_EQ(bow->SplitBowP2Y, 0);
}

TEST_F(AttributeTest, CopiesHoldEverythingTheOriginalHolds)
{
    auto list = FullList();
    auto text = std::make_unique<TTextAttribut>(2);
    text->Text = "kept";
    list->Append(std::move(text));
    auto beam = std::make_unique<TNotenBalkenAttribut>(1);
    beam->Single = true;
    list->Append(std::move(beam));
    auto copy = TAttributeList::CreateCopy(*list);
    // The text form is compared because it shows the words and the beam flags, which a comparison
    // of bytes would miss.
    EXPECT_EQ(TextOf(*copy), TextOf(*list));
    auto *bow = dynamic_cast<TBogenAttribut *>(copy->Find(2, akTie));
    ASSERT_NE(bow, nullptr);
    EXPECT_EQ(bow->BowTyp, 2);
    EXPECT_EQ(bow->SplitBowP2Y, 12);

    // Copy-on-write of a general slur for one part keeps its style and split too.
    TAttributeList bows;
    // Copying the tie for part 0 makes it a general entry, and the kind is then changed so that
    // ToggleMark finds it as a slur. Toggling for part 3 has to create an own copy with all bow
    // fields, not just the common ones.
    bows.Append(copy->Find(2, akTie)->CreateCopy(0));
    bows.Attr(0)->Type = akBogen;
    auto *general = static_cast<TBogenAttribut *>(bows.Attr(0));
    general->Type = akBogen;
    bows.ToggleMark(3, 2);
    auto *own = dynamic_cast<TBogenAttribut *>(bows.GetAttribut(3, false, akBogen));
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->BowTyp, 2);
    EXPECT_EQ(own->SplitBowP1X, 9);
}

TEST_F(AttributeTest, CopyPartAttributesCopiesTheNotationKindsOfAPart)
{
    auto list = FullList();
    const int before = list->Count();
    // The entries of part 2 stay in place, so the list grows by the copies.
    list->CopyPartAttributes(2, 6);
    // Part 2 holds a mark (kind 3) and a tie (kind 13).
    EXPECT_EQ(list->Count(), before + 2);
    EXPECT_NE(list->GetAttribut(6, false, akMark), nullptr);
    EXPECT_NE(list->GetAttribut(6, false, akTie), nullptr);
}

TEST_F(AttributeTest, OldNoteBitsBecomeGeneralAttributes)
{
    // Header 5, sign, voice code 2 (voice 9), articulation 3, direction flip;
    // Vor 4, Tab 2, xDelta 3.
    uint16_t word1 = 5 | (1 << 4) | (2 << 6) | (3 << 8) | (1 << 13);
    // Vor starts at bit 0, Tab at bit 5 and xDelta at bit 8: 4 + 64 + 768 = 836.
    uint16_t word2 = 4 | (2 << 5) | (3 << 8);
    auto list = TAttributeList::CreateFromBits(word1, word2);
    // Part 7 is an arbitrary part without an own entry. It gets the general one, as the part
    // number 0 below confirms.
    TNotenAttribut *note = list->GetNotenAttribut(7);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->PartNr, 0);
    EXPECT_EQ(note->Header, 5);
    EXPECT_EQ(note->Sign, 1);
    EXPECT_EQ(note->Voice, 9);
    EXPECT_TRUE(note->ChgDir);
    EXPECT_EQ(note->Vor, 4);
    EXPECT_EQ(note->Tab, 2);
    EXPECT_EQ(note->xDelta, 3);
    EXPECT_EQ(list->GetArtikulation(0)->Artik, 3);
    // Two zero words must leave the list empty, with no attribute full of defaults.
    EXPECT_EQ(TAttributeList::CreateFromBits(0, 0)->Count(), 0);
}

TEST_F(AttributeTest, EditsApplyToEveryNoteOfAList)
{
    TNoteMsg a(60, 100, 0, 0, 96, 0, nullptr, -1), b(62, 100, 0, 0, 96, 0, nullptr, -1);
    TNoteMsg *notes[] = {&a, &b};
    ApplyAttributToMsgList(1, notes, 1, 0);
    EXPECT_TRUE(a.Attributes->GetNotenAttribut(1)->ChgDir);
    EXPECT_FALSE(b.Attributes->GetNotenAttribut(1)->ChgDir);
    // Code 9 adds to the tab that code 8 left: 3 and 2 make 5, checked on the second note to show
    // that the edit reached it too.
    ApplyAttributToMsgList(8, notes, 1, 3);
    ApplyAttributToMsgList(9, notes, 1, 2);
    EXPECT_EQ(b.Attributes->GetNotenAttribut(1)->Tab, 5);
    ApplyAttributToMsgList(12, notes, 1, 3);
    ApplyAttributToMsgList(14, notes, 1, 1);
    EXPECT_TRUE(a.Attributes->GetNotenAttribut(1)->ChgPress);
}

TEST_F(AttributeTest, BarInfoPackedBitsAndSwap)
{
    // The last argument packs two numbers: its upper half, 40, is TakeDeltaToNextBar, and its
    // lower half is the start bar number plus 10000, so 10005 reads as 5.
    auto info = TBarInfoAttribut::CreateFromBits(0, 0x01 | 0x10 | 0x20 | 0x80, 0x03, (uint32_t(40) << 16) | 10005);
    EXPECT_EQ(info->KeyChange, 2);
    EXPECT_EQ(info->BarChange, 1);
    EXPECT_EQ(info->TuneChange, 0);
    EXPECT_EQ(info->TakeNewStartBarNr, 2);
    EXPECT_EQ(info->NewStartBarNr, 5);
    EXPECT_EQ(info->TakeDeltaToNextBar, 40);
    EXPECT_EQ(info->BarChangeEnd, 0);
    EXPECT_EQ(info->BarEndOpen, 2);
    TBarInfoAttribut other(0);
    SwapBarInfoAttribut(*info, other);
    EXPECT_EQ(info->KeyChange, 0);
    EXPECT_EQ(other.NewStartBarNr, 5);

    TAttributeList list;
    list.SetHeader(0, 1);
    // All bits zero empties the list, and the note attribute made by SetHeader goes with it.
    list.SetBarInfoFromBits(0, 0, 0, 0);
    EXPECT_EQ(list.Count(), 0);
    list.SetBarInfoFromBits(0, 0, 1, 0);
    ASSERT_NE(list.GetBarInfo(), nullptr);
    EXPECT_EQ(list.GetBarInfo()->KeyChange, 1);
}

TEST_F(AttributeTest, GarbageBinaryInputNeverCrashes)
{
    auto bytes = Bytes(*FullList());
    // Tries each proper prefix of a valid list, from no bytes up to one byte short. A cut must end
    // in the program's own error type, so another exception or a quiet success fails the test.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        std::vector<uint8_t> part(bytes.begin(), bytes.begin() + long(cut));
        EXPECT_THROW(ReadBack(part), SonaviaError) << cut;
    }
    // Unknown record tags with the stored kinds of classes: lookups stay safe.
    TMemoryStream stream;
    {
        ValueWriter w(stream);
        w.WriteWord(3); w.WriteWord(3); w.WriteWord(8);
        // Tag 999 names no class, so the reader has to choose the class by the kind byte. The
        // typed lookups below depend on an entry's class matching its kind.
        for (uint8_t kind : {akNoten, akBogen, akBarInfo}) {
            w.WriteWord(999);
            w.WriteByte(kind); w.WriteInt32Raw(0); w.WriteInt32Raw(0); w.WriteInt32Raw(0);
        }
        w.Flush();
    }
    stream.Seek(0);
    ValueReader reader(stream);
    auto list = TAttributeList::CreateFromReader(reader);
    ASSERT_NE(list->GetNotenAttribut(0), nullptr);
    EXPECT_NE(dynamic_cast<TBogenAttribut *>(list->Find(0, akBogen)), nullptr);
    EXPECT_NE(list->GetBarInfo(), nullptr);
}

TEST(FontBlock, RoundTripsAndFallsBackToDefaults)
{
    TFontSetting font = DefaultBlockFont();
    std::vector<std::string> lines;
    WriteFontBlock(lines, " ", font);
    // A font with default settings writes nothing but its name, so the reader has to fill in the
    // other values itself.
    EXPECT_EQ(lines, (std::vector<std::string>{" <Font>", "  Name='Arial'", " </Font>"}));
    font.Name = "Times";
    font.Style = fsBold | fsStrikeOut;
    font.Size = 11;
    font.Frame = true;
    lines.clear();
    WriteFontBlock(lines, "", font);
    // Each style name is followed by a comma, the last one included.
    EXPECT_NE(std::find(lines.begin(), lines.end(), " Style=fsBold,fsStrikeOut,"), lines.end());
    TFontSetting back;
    int index = 0;
    ReadFontBlock(lines, index, "</Font>", back);
    // As with attribute blocks, the index is left on the closing line.
    EXPECT_EQ(index, int(lines.size()) - 1);
    EXPECT_EQ(back, font);
    std::vector<std::string> bad = {"<Font>", " Adjust=300", "</Font>"};
    index = 0;
    // 300 does not fit Adjust and must raise an error instead of being cut down.
    EXPECT_THROW(ReadFontBlock(bad, index, "</Font>", back), ERangeError);
    EXPECT_EQ(FontStyleShortText(15), "B,I,U,S");
}

// BS_8tel begins both BS_8tel3 and BS_8tel3S, so trying the short name first would read all three
// as 1 instead of 1, 7 and 11. An unknown name or a line with another key gives 1 as well.
TEST(BeatStyle, NamesReadLongestFirst)
{
    EXPECT_EQ(BeatStyleText(11), "BS_8tel3S");
    EXPECT_EQ(BeatStyleText(40), "BS_None");
    std::pair<const char *, uint8_t> cases[] = {{" Beat=BS_8tel3S", 11}, {" Beat=BS_8tel3", 7}, {" Beat=BS_8tel", 1},
                                                {" Beat=BS_64tel", 4},   {" Beat=what", 1},     {" Other=BS_4tel", 1}};
    for (auto [line, code] : cases)
        EXPECT_EQ(ReadBeatStyle(line, " Beat="), code) << line;
}
