/*
 * Exercises how the text, meta, sysex and MIDI entries of a song are stored and restored. Most
 * tests build an entry, write it as tagged text lines or as bytes, read the result into a fresh
 * object and compare the two; others pin the exact lines, feed in cut or damaged input, or check
 * small text and offset functions. The helpers in the unnamed namespace carry the repeated
 * write-and-read steps and the field comparison. Text readers take a line index by reference and
 * leave it on the last line they used, which many tests check along with the values. No state is
 * shared, so the tests can run in any order.
 */
#include "foundation/errors.h"
#include "foundation/stream.h"
#include "foundation/valuestream.h"
#include "foundation/woxlist.h"
#include "notation/macro.h"
#include "song/events/attributekinds.h"
#include "song/events/counters.h"
#include "song/events/graficcounter.h"
#include "song/events/inlinecodes.h"

#include "binarytestutil.h"

#include <gtest/gtest.h>

namespace {

// The end flag starts false and has to be set by the read, so an object with correct values still
// fails the test if the flag stays unset. EXPECT is used because the fatal ASSERT macros return
// without a value and do not compile in a function that returns one.
template <class T> std::unique_ptr<T> ReadBack(const std::vector<uint8_t> &bytes)
{
    bool atEnd = false;
    auto object = ReadFromBytes<T>(bytes, &atEnd);
    EXPECT_TRUE(atEnd);
    return object;
}

// Fixed font settings let the callers vary only the text. The size matters: 9 and 12 point give
// the size bytes 10 and 13, which are line breaks and change the written form, so the ordinary
// cases use 11.
std::string FontCoded(const std::string &text)
{
    return BuildFontCode(text, 1, true, false, true, false, 11, "Arial");
}

// The macro is 40 wide and 20 high and holds one element; the test that parses it expects exactly
// these values, so change both together.
std::string MacroCoded(const std::string &name)
{
    return name + "@[m;mw=40;mh=20;<l;x=0;y=0;x=40;y=10;>]";
}

// Writes the entry as a list writer does and reads it back as the collection
// does: a line or a block by its first line.
std::unique_ptr<TStrCounter> TextRoundTrip(const TStrCounter &entry, bool split, bool replaceByData,
                                           std::vector<std::string> *written = nullptr)
{
    std::vector<std::string> lines;
    entry.WriteText(lines, " ", split);
    if (written)
        *written = lines;
    // The target starts with empty values, so whatever matches later must have come from the
    // lines.
    auto back = TStrCounter::CreateText(0, "", 0, 0, false);
    int index = 0;
    // A one-line entry has its values in the first line, as in "<StrMsg=384,'lo'/>", while a block
    // opens with a bare "<StrMsg>" and has its value line below. The form found here picks the end
    // marker handed to the reader.
    bool single = lines[0].find("<StrMsg=") != std::string::npos;
    back->ReadText(lines, index, single ? "/>" : "</StrMsg>", single, replaceByData);
    // The reader stops on the last line of the entry and not behind it: index 0 for a single line,
    // 3 for a block of four lines.
    EXPECT_EQ(index, single ? 0 : int(lines.size()) - 1);
    return back;
}

// Attributes and macro are compared only by whether both sides have one. Tests that care about the
// contents compare them separately.
void ExpectSameText(const TStrCounter &a, const TStrCounter &b)
{
    EXPECT_EQ(a.Tick, b.Tick);
    EXPECT_EQ(a.Text, b.Text);
    EXPECT_EQ(a.SuffixCode, b.SuffixCode);
    EXPECT_EQ(a.Pos, b.Pos);
    EXPECT_EQ(a.xDelta, b.xDelta);
    EXPECT_EQ(a.yDelta, b.yDelta);
    EXPECT_EQ(a.PressChg, b.PressChg);
    EXPECT_EQ(a.Attributes != nullptr, b.Attributes != nullptr);
    EXPECT_EQ(a.Macro != nullptr, b.Macro != nullptr);
}

class CounterTest : public ::testing::Test {};

}  // namespace

TEST_F(CounterTest, SuffixCodesAreRecognisedOnlyBehindTheFirstAt)
{
    // Code 1 stands for "no suffix" and leaves the text whole. A suffix counts only if exactly one
    // character follows the first @: "x@y" gives 'y' and leaves "x", "a@Fb@c" is untouched
    // although one character follows its last @, and "@@" gives '@' with nothing left.
    struct Case {
        std::string text;
        int code;
        std::string rest;
    } cases[] = {{"@", 1, "@"},       {"lo@" "\x02", 2, "lo"}, {"a@Fb@c", 1, "a@Fb@c"},
                 {"x@y", 'y', "x"},   {"xy", 1, "xy"},         {"@@", '@', ""}};
    for (const Case &c : cases) {
        // The function shortens its argument in place, so it works on a copy and the failure
        // message can still show the input.
        std::string text = c.text;
        EXPECT_EQ(ExtractAtSuffix(text, true), c.code) << c.text;
        EXPECT_EQ(text, c.rest) << c.text;
    }
    // Each byte becomes # and its decimal value, so 'A' is #65 and 'b' is #98.
    EXPECT_EQ(EncodeHashBytes("Ab"), "#65#98");
    EXPECT_EQ(EncodeHashBytes(""), "");
    EXPECT_EQ(DecodeHashBytes("#65#98"), "Ab");
    // Without the leading # the text decodes to nothing, not to a part of it.
    EXPECT_EQ(DecodeHashBytes("65#98"), "");
    // The explicit length 2 is needed because the string starts with a zero byte, at which a plain
    // C string would end.
    EXPECT_EQ(DecodeHashBytes("#0#255"), std::string("\0\xFF", 2));
    // In chord texts % is shown as b and $ as #.
    EXPECT_EQ(ChordTextForDisplay("B%7$5"), "Bb7#5");
}

TEST_F(CounterTest, TextEntriesUseTheTagLineFormsOfTheFormat)
{
    std::vector<std::string> lines;
    // WriteText appends to the vector, so this entry and the next one end up as two lines in the
    // same list. That is also why the list is cleared before the third entry.
    TStrCounter::CreateText(384, "Hal-", 0, 0, false)->WriteText(lines, "", true);
    auto suffixed = TStrCounter::CreateText(384, "lo", 0, 0, false);
    // A nonzero suffix code appears as a number between tick and text; the entry before, without
    // one, has just the two values.
    suffixed->SuffixCode = 2;
    suffixed->WriteText(lines, "", true);
    EXPECT_EQ(lines, (std::vector<std::string>{"<StrMsg=384,'Hal-'/>", "<StrMsg=384,2,'lo'/>"}));
    auto moved = TStrCounter::CreateText(1, "a", 0, 0, false);
    // The one-line form has no place for yDelta, so a single nonzero offset turns the entry into a
    // block, with the value line one space deeper than the outer tag and yDelta two.
    moved->yDelta = 3;
    lines.clear();
    moved->WriteText(lines, "", false);
    EXPECT_EQ(lines, (std::vector<std::string>{"<StrMsg>", " <StrMsg=1,'a'/>", "  yDelta=3", "</StrMsg>"}));
}

TEST_F(CounterTest, TextEntriesRoundTripThroughTheTextForm)
{
    TAttributeList attributes;
    attributes.MoveBy(2, 5, -5);
    // The last two flags are independent: split goes to the writer and replaceByData to the
    // reader. The case names tell where a combination belongs: split is set for lyrics, both are
    // off in a print track, and karaoke sets only replaceByData.
    struct Case {
        const char *name;
        std::string text;
        int32_t suffix, pos, xDelta, yDelta;
        bool pressChg, withAttributes, split, replaceByData;
    } cases[] = {
        {"plain", "Hal-", 0, 0, 0, 0, false, false, true, false},
        {"suffix", "lo", 2, 0, 0, 0, false, false, true, false},
        {"font code lyric", FontCoded("la"), 0, 0, 0, 0, false, false, true, false},
        {"font code with verse", FontCoded("lo"), 2, 0, 0, 0, false, false, true, false},
        {"font code in a print track", FontCoded("Fine"), 0, 0, 0, 0, false, false, false, false},
        {"macro in a print track", MacroCoded("Coda"), 0, 0, 0, 0, false, false, false, false},
        {"macro in a lyric list", MacroCoded("Coda"), 0, 0, 0, 0, false, false, true, false},
        {"karaoke return", "\r", 0, 0, 0, 0, false, false, false, true},
        {"karaoke font code", FontCoded("la"), 0, 0, 0, 0, false, false, false, true},
        {"karaoke text before a font code", "Ly" + FontCoded("ric"), 0, 0, 0, 0, false, false, false, true},
        {"all numbers", "x", 7, -4, 12, -9, true, true, false, false},
        {"quotes and commas", "a,'b' c,'", 0, 0, 0, 0, false, false, true, false},
        {"grip code of a chord", "Am7@" "\x01\x05x0", 0, 0, 0, 0, false, false, true, false},
        {"empty", "", 0, 0, 0, 0, false, false, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto entry = TStrCounter::CreateText(960, c.text, c.pos, c.xDelta, c.pressChg);
        entry->SuffixCode = c.suffix;
        entry->yDelta = c.yDelta;
        // Each entry gets its own copy of the list, so the shared one can serve further cases.
        if (c.withAttributes)
            entry->Attributes = TAttributeList::CreateCopy(attributes);
        // The reader builds the macro of an entry from its text, and the comparison checks that
        // both sides have one or neither, so the source entry is brought to the same state first.
        entry->UpdateMacro();
        auto back = TextRoundTrip(*entry, c.split, c.replaceByData);
        ExpectSameText(*entry, *back);
    }
}

TEST_F(CounterTest, ABlockOfSkippedAttributeKindsReadsAsASingleLineEntry)
{
    // This attribute block holds only values that the reader does not keep.
    const std::vector<std::string> lines = {"<StrMsg>", " <StrMsg=96,'la'/>", " <Attr>", "  Type=1", "  Tab=3",
                                            " </Attr>", "</StrMsg>"};
    auto entry = TStrCounter::CreateText(0, "", 0, 0, false);
    int index = 0;
    entry->ReadText(lines, index, "</StrMsg>", false, false);
    // The list must be absent and not merely empty; the entry then has nothing that calls for a
    // block and is written as one line again.
    EXPECT_EQ(entry->Attributes, nullptr);
    std::vector<std::string> written;
    entry->WriteText(written, "", true);
    EXPECT_EQ(written, std::vector<std::string>{"<StrMsg=96,'la'/>"});
}

TEST_F(CounterTest, AFontCodeHoldingALineBreakByteIsWrittenAsTagAndDataLine)
{
    // The size byte of 9 and 12 point is 10 and 13.
    for (int size : {9, 12})
        for (bool split : {true, false}) {
            SCOPED_TRACE(std::to_string(size) + (split ? " split" : " print track"));
            auto entry = TStrCounter::CreateText(96, BuildFontCode("Fine", 1, true, false, true, false, size, "Arial"),
                                                 0, 0, false);
            entry->UpdateMacro();
            // Guards the premise: if the code held no line break byte, the checks below would say
            // nothing about this case.
            ASSERT_NE(entry->Text.find_first_of("\r\n"), std::string::npos);
            std::vector<std::string> lines;
            auto back = TextRoundTrip(*entry, split, false, &lines);
            ExpectSameText(*entry, *back);
            // The line count is a fatal check because the next checks index into the list.
            ASSERT_EQ(lines.size(), 4u);
            // The tag line keeps only the readable text in front of the code; the code itself goes
            // to the data line below.
            EXPECT_EQ(lines[1], "  <StrMsg=96,'Fine'/>");
            // Searching backwards from position 0 can only match at the start, so this tests the
            // prefix including its indent.
            EXPECT_EQ(lines[2].rfind("   data='", 0), 0u);
        }
    // A line break before the code cannot stand in the tag line.
    auto broken = TStrCounter::CreateText(0, "a\rb", 0, 0, false);
    std::vector<std::string> lines;
    ExpectSameText(*broken, *TextRoundTrip(*broken, true, false, &lines));
    // Here the line below the tag is an hText line, where the font code case has a data line.
    EXPECT_NE(lines[2].find("hText="), std::string::npos);
}

TEST_F(CounterTest, KaraokeReturnIsWrittenAsData)
{
    std::vector<std::string> lines;
    // The writer is not told about replaceByData; it leaves the tag text empty and puts the byte
    // 13 into the data line by itself. The flag makes the reader take that data as the text, which
    // gives "\r" back.
    TextRoundTrip(*TStrCounter::CreateText(0, "\r", 0, 0, false), false, true, &lines);
    EXPECT_EQ(lines, (std::vector<std::string>{" <StrMsg>", "  <StrMsg=0,''/>", "   data='#13'", " </StrMsg>"}));
}

TEST_F(CounterTest, DisplayCharAndMacroFollowTheInlineCode)
{
    // The text holds a font code followed by the start of a macro code. The result is 108, not the
    // 241 of a macro, so the font code in front decides.
    auto font = TStrCounter::CreateText(0, FontCoded("a") + "@[m;", 0, 0, false);
    EXPECT_EQ(font->DisplayChar(), 108);
    auto macro = TStrCounter::CreateText(0, MacroCoded("Segno"), 0, 0, false);
    EXPECT_EQ(macro->DisplayChar(), 241);
    EXPECT_EQ(TStrCounter::CreateText(0, "plain", 0, 0, false)->DisplayChar(), 48);
    std::vector<std::string> lines = {"<StrMsg=5,'" + MacroCoded("Segno") + "'/>"};
    TStrCounter entry;
    int index = 0;
    entry.ReadText(lines, index, "/>", true, false);
    ASSERT_NE(entry.Macro, nullptr);
    EXPECT_EQ(entry.Macro->Name, "Segno");
    EXPECT_EQ(entry.Macro->Width, 40);
    EXPECT_EQ(entry.Macro->Count(), 1);
    // The expected data starts behind the @: "Segno" has five characters and the @ is the sixth,
    // so substr(6) begins at "[m;".
    EXPECT_EQ(entry.CodeDataText(), EncodeHashBytes(MacroCoded("Segno").substr(6)));
}

TEST_F(CounterTest, CopiesKeepEveryValue)
{
    auto entry = TStrCounter::CreateText(10, MacroCoded("Fine"), 3, 4, true);
    entry->yDelta = -6;
    entry->SuffixCode = 0;
    entry->Attributes = std::make_unique<TAttributeList>();
    entry->Attributes->MoveBy(0, 1, 2);
    entry->UpdateMacro();
    auto copy = TStrCounter::CreateCopy(*entry);
    copy->Tick = 50;
    // A fresh copy is compared because the tick of the first one was just changed to 50.
    ExpectSameText(*TStrCounter::CreateCopy(*entry), *entry);
    EXPECT_EQ(copy->xDelta, 4);
    EXPECT_EQ(copy->yDelta, -6);
    ASSERT_NE(copy->Macro, nullptr);
    // The macro must be a separate object with equal content; a shared one would tie the copy to
    // the source.
    EXPECT_NE(copy->Macro.get(), entry->Macro.get());
    EXPECT_EQ(copy->Macro->ToCode(), entry->Macro->ToCode());
}

TEST_F(CounterTest, TextEntriesRoundTripThroughTheBinaryForm)
{
    auto entry = TStrCounter::CreateText(-7, "lo", 300, -2, true);
    entry->SuffixCode = 3;
    entry->Attributes = std::make_unique<TAttributeList>();
    entry->Attributes->ToggleChordFlag(1);
    auto bytes = Bytes(*entry);
    auto back = ReadBack<TStrCounter>(bytes);
    ExpectSameText(*entry, *back);
    EXPECT_EQ(back->Attributes->GetChord(1)->Enharm, 1);
    // Writing the restored entry again must give identical bytes, which also covers attribute
    // contents that ExpectSameText does not look at.
    EXPECT_EQ(Bytes(*back), bytes);
    // 70000 characters are more than a 16-bit count can hold (65535), so the length has to survive
    // beyond that limit.
    std::string longText(70000, 'k');
    auto big = TStrCounter::CreateText(0, longText, 0, 0, false);
    EXPECT_EQ(ReadBack<TStrCounter>(Bytes(*big))->Text, longText);
}

TEST_F(CounterTest, OlderTextEntryLevelsLackTheirLaterValues)
{
    auto entry = TStrCounter::CreateText(5, "ab", -3, 0, false);
    auto bytes = Bytes(*entry, TFileFormat::Of(2));   // 16-bit integers, old strings
    // The bytes stay as written, but the reader is told that they come from an older level. It
    // must stop early and leave the later values unread: two bytes of xDelta, the flag byte and
    // two bytes of marker make the five that remain.
    TFileFormat old = TFileFormat::Of(2);
    old.Versions[18] = 0;
    old.Versions[17] = 1;
    old.HeaderType = 2;
    TMemoryStream stream(bytes);
    ValueReader reader(stream, old);
    auto back = TStrCounter::CreateFromReader(reader);
    EXPECT_EQ(back->Text, "ab");
    EXPECT_EQ(back->Pos, -3);
    // Level 1 stops after Pos: xDelta, flag byte and marker remain.
    EXPECT_EQ(reader.Remaining(), 5);
}

TEST_F(CounterTest, MetaTextsAreKeptWholeInEveryForm)
{
    // The lengths cover the empty text, both sides of the one-byte limit (255 and 256) and sizes
    // well above it.
    for (size_t length : {size_t(0), size_t(255), size_t(256), size_t(300), size_t(5000)}) {
        SCOPED_TRACE(length);
        std::string text(length, 'm');
        // A different last character shows whether the true end of the text arrived; the empty
        // text has no character to change.
        if (length)
            text[length - 1] = 'z';
        TMetaStrCounter meta(20, 1, nullptr, 0);
        meta.SetDataText(text);
        EXPECT_EQ(meta.GetDataText(), text);
        std::vector<std::string> lines;
        meta.WriteText(lines, "");
        TMetaStrCounter fromText;
        int index = 0;
        fromText.ReadText(lines, index, "</MetaMsg>");
        EXPECT_EQ(fromText.GetDataText(), text);
        EXPECT_EQ(fromText.Tick, 20);
        EXPECT_EQ(fromText.MetaType, 1);
        EXPECT_EQ(ReadBack<TMetaStrCounter>(Bytes(meta))->GetDataText(), text);
    }
}

TEST_F(CounterTest, SequencerSpecificMetaDataTravelsHashEncoded)
{
    // The bytes include a zero, the highest value and a line break, none of which could stand
    // plainly in a quoted line. They are written in decimal, so 0x43 becomes #67 and '\r' becomes
    // #13.
    const uint8_t bytes[] = {0, 255, 0x43, '\r'};
    TMetaStrCounter meta(0, 127, bytes, 4);
    std::vector<std::string> lines;
    meta.WriteText(lines, " ");
    EXPECT_EQ(lines, (std::vector<std::string>{" <MetaMsg>", "  Tck=0", "  type=127", "  data='#0#255#67#13'",
                                               " </MetaMsg>"}));
    TMetaStrCounter back;
    int index = 0;
    back.ReadText(lines, index, "</MetaMsg>");
    EXPECT_TRUE(TMetaStrCounter::SameData(meta, back));
    EXPECT_EQ(index, 4);
    TMetaStrCounter coded(0, 1, nullptr, 0);
    // GetText returns the part behind an @ and the whole text if there is none, whereas
    // GetDataText keeps everything.
    coded.SetDataText("$TS:1,2,");
    EXPECT_EQ(coded.GetText(), "$TS:1,2,");
    coded.SetDataText("name@rest");
    EXPECT_EQ(coded.GetText(), "rest");
}

TEST_F(CounterTest, SysexTextFormReadsAndWritesTheHexText)
{
    std::vector<std::string> lines = {"<SysexMsg>", " Tck=0", " data='F0 43 10 4C 00 00 7E 00 F7'", "</SysexMsg>"};
    auto entry = TSysexCounter::CreateEmpty();
    int index = 0;
    entry->ReadText(lines, index);
    EXPECT_EQ(index, 3);
    EXPECT_EQ(entry->Msg->Size(), 9);
    EXPECT_EQ(entry->Msg->Length, 9);
    std::vector<std::string> again;
    entry->WriteText(again, "");
    // Writing must reproduce the input lines exactly, with two-digit upper-case hex bytes
    // separated by spaces.
    EXPECT_EQ(again, lines);

    const uint8_t gmReset[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    TSysexCounter reset(0, TSysexMsg::CreateFromBytes(gmReset, 6));
    again.clear();
    reset.WriteText(again, "  ");
    EXPECT_EQ(again[2], "   data='F0 7E 7F 09 01 F7'");
}

TEST_F(CounterTest, SysexDataThatIsNoHexIsRefused)
{
    const struct {
        const char *Data;
        // Lower-case digits are accepted, but one bad character refuses the whole text, even
        // behind a complete message as in the last row.
        std::vector<uint8_t> Bytes;   // empty: refused
    } rows[] = {
        {"F0 43 10 F7", {0xF0, 0x43, 0x10, 0xF7}},
        {"f0 7e f7", {0xF0, 0x7E, 0xF7}},
        {"GG", {}},
        {"F0 GG F7", {}},
        {"F0 4x F7", {}},
        {"F0 43 10 F7 #", {}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.Data);
        std::vector<std::string> lines = {"<SysexMsg>", " Tck=0", std::string(" data='") + row.Data + "'",
                                          "</SysexMsg>"};
        // The entry starts without a message, so reading has to create one.
        TSysexCounter entry(0, nullptr);
        int index = 0;
        if (row.Bytes.empty()) {
            EXPECT_THROW(entry.ReadText(lines, index), EConvertError);
        } else {
            entry.ReadText(lines, index);
            EXPECT_EQ(entry.Msg->Data, row.Bytes);
        }
    }
}

TEST_F(CounterTest, LongSysexMessagesAreKeptWhole)
{
    for (int32_t size : {6, 255, 256, 300, 4000}) {
        SCOPED_TRACE(size);
        std::vector<uint8_t> bytes(size_t(size), 0x11);
        bytes.front() = 0xF0;
        bytes.back() = 0xF7;
        // The odd byte in the middle reveals bytes that were lost or moved among otherwise equal
        // ones.
        bytes[size_t(size) / 2] = 0x7E;
        TSysexCounter entry(96, TSysexMsg::CreateFromBytes(bytes.data(), size));
        EXPECT_EQ(entry.Msg->Length, size);

        auto binary = ReadBack<TSysexCounter>(Bytes(entry));
        EXPECT_EQ(binary->Msg->Data, bytes);
        EXPECT_EQ(binary->Tick, 96);

        std::vector<std::string> lines;
        entry.WriteText(lines, "");
        auto text = TSysexCounter::CreateEmpty();
        int index = 0;
        text->ReadText(lines, index);
        EXPECT_EQ(text->Msg->Data, bytes);

        TSysexMsg hex;
        // SetHexText returns the number of bytes it took over.
        EXPECT_EQ(hex.SetHexText(entry.Msg->GetHexText()), size);
        EXPECT_TRUE(TSysexMsg::SameBytes(hex, *entry.Msg));

        std::vector<uint8_t> event;
        entry.Msg->WriteEventBytes(event);
        std::vector<uint8_t> expected = {0xF0};
        // An event is the byte F0, the count of the bytes that follow it, and those bytes. The
        // count is a MIDI variable-length number with seven bits per byte and the high bit set on
        // all but the last: size 300 leaves 299, written as 0x82 0x2B, while size 6 leaves 5 in a
        // single byte. Two bytes are enough here because 3999 is below 16384; a size needing more
        // would call for a longer expected value.
        uint32_t following = uint32_t(size - 1);
        if (following >= 128)
            expected.push_back(uint8_t(0x80 | (following >> 7)));
        expected.push_back(uint8_t(following & 0x7F));
        expected.insert(expected.end(), bytes.begin() + 1, bytes.end());
        EXPECT_EQ(event, expected);
    }
}

TEST_F(CounterTest, SysexBeyondTheFileFieldIsRefusedNotCut)
{
    // A text of this length survives the binary form, but a sysex message must raise an error on
    // writing, because a shortened message would be a different one.
    std::vector<uint8_t> bytes(70000, 0x01);
    bytes.front() = 0xF0;
    bytes.back() = 0xF7;
    TSysexCounter entry(0, TSysexMsg::CreateFromBytes(bytes.data(), int32_t(bytes.size())));
    EXPECT_THROW(Bytes(entry), ERangeError);
}

TEST_F(CounterTest, SysexMessagesWithoutEndByteStayInsideTheirBytes)
{
    const uint8_t open[] = {0xF0, 0x43, 0x10};
    auto msg = TSysexMsg::CreateFromBytes(open, 3);
    EXPECT_EQ(msg->MessageLength(), 3);
    // The hex text adds the missing F7, while the stored length stays 3.
    EXPECT_EQ(msg->GetHexText(), "F0 43 10 F7");
    TSysexMsg empty;
    // An empty message still counts one byte, and its event is F0 followed by a count of zero.
    EXPECT_EQ(empty.Size(), 1);
    EXPECT_EQ(empty.GetHexText(), "F0 F7");
    std::vector<uint8_t> event;
    empty.WriteEventBytes(event);
    EXPECT_EQ(event, (std::vector<uint8_t>{0xF0, 0x00}));
    // Event data comes without the leading F0, hence open + 1; the function puts it back in front.
    auto fromFile = TSysexMsg::CreateFromEventData(open + 1, 2);
    EXPECT_EQ(fromFile->Data, (std::vector<uint8_t>{0xF0, 0x43, 0x10}));
    EXPECT_EQ(fromFile->Length, 3);
    const uint8_t a[] = {0xF0, 1, 2, 0xF7}, b[] = {0xF0, 1, 3, 0xF7};
    EXPECT_FALSE(TSysexMsg::SameBytes(*TSysexMsg::CreateFromBytes(a, 4), *TSysexMsg::CreateFromBytes(b, 4)));
    // The second message lacks only the closing F7 and still counts as equal, so the end byte does
    // not take part in the comparison.
    EXPECT_TRUE(TSysexMsg::SameBytes(*TSysexMsg::CreateFromBytes(a, 4), *TSysexMsg::CreateFromBytes(a, 3)));
}

TEST_F(CounterTest, MidiCountersRoundTrip)
{
    TAttributeList attributes;
    attributes.SetVoice(1, 2, false);
    auto counter = TMidiCounter::CreateWithMsg(480, 0x90, 60, 100, 0, &attributes);
    // This message has no attributes and the first one has. The lines therefore start with this
    // one in short form, 0x90 written as 144, and end with the closing tag of the block for the
    // other.
    counter->Msgs.AddUnique(0x90, 64, 90, 0, nullptr);
    auto bytes = Bytes(*counter);
    auto back = ReadBack<TMidiCounter>(bytes);
    EXPECT_EQ(back->Tick, 480);
    EXPECT_EQ(Bytes(*back), bytes);
    std::vector<std::string> lines;
    counter->WriteText(lines, "");
    EXPECT_EQ(lines.front(), " <Msg=480,144,64,90,0/>");
    EXPECT_EQ(lines.back(), " </Msg>");
    auto copy = TMidiCounter::CreateCopy(*counter);
    EXPECT_EQ(Bytes(*copy), bytes);
    EXPECT_EQ(counter->CreateAt(5)->Tick, 5);
}

TEST_F(CounterTest, AttributeOffsetsOfTextAndSymbolEntries)
{
    auto text = TStrCounter::CreateText(0, "t", 0, 0, false);
    // Starting at 1 shows that dx is set to 0 even when the result is false.
    int32_t dx = 1, dy = 1;
    EXPECT_FALSE(GetCounterAttrDelta(*text, 2, dx, dy));
    EXPECT_EQ(dx, 0);
    text->Attributes = std::make_unique<TAttributeList>();
    text->Attributes->MoveBy(0, 4, 0);
    // The offset was stored under 0 and is found when asking with 2, so a text entry does not tie
    // its offset to that number. The symbol entry below does: stored under 3, it is found with 3
    // and not with 4.
    EXPECT_TRUE(GetCounterAttrDelta(*text, 2, dx, dy));
    EXPECT_EQ(dx, 4);
    TGraficCharCounter symbol(0, 0, 0, 100, 0, 0, 0);
    symbol.Attributes = std::make_unique<TAttributeList>();
    symbol.Attributes->MoveBy(3, 0, -8);
    EXPECT_TRUE(GetCounterAttrDelta(symbol, 3, dx, dy));
    EXPECT_EQ(dy, -8);
    EXPECT_FALSE(GetCounterAttrDelta(symbol, 4, dx, dy));
}

TEST_F(CounterTest, TruncatedAndDamagedRecordsRaiseErrors)
{
    auto text = TStrCounter::CreateText(3, "abc", 1, 2, true);
    text->Attributes = std::make_unique<TAttributeList>();
    text->Attributes->SetHeader(0, 1);
    const uint8_t data[] = {1, 2, 3};
    std::vector<std::vector<uint8_t>> records = {Bytes(*text), Bytes(TMetaStrCounter(1, 5, data, 3)),
                                                 Bytes(TSysexCounter(2, TSysexMsg::CreateFromBytes(data, 3))),
                                                 Bytes(*TMidiCounter::CreateWithMsg(1, 0x90, 1, 2, 3, nullptr))};
    for (size_t r = 0; r < records.size(); ++r) {
        // Each proper beginning of a record is tried, from no bytes up to all but the last, so a
        // cut inside any value must raise an error.
        for (size_t cut = 0; cut < records[r].size(); ++cut) {
            std::vector<uint8_t> part(records[r].begin(), records[r].begin() + long(cut));
            TMemoryStream stream(part);
            ValueReader reader(stream);
            // The case numbers follow the order of the records list, with the MIDI record as the
            // default. A record added to the list needs its own case here.
            switch (r) {
            case 0: EXPECT_THROW(TStrCounter::CreateFromReader(reader), SonaviaError); break;
            case 1: EXPECT_THROW(TMetaStrCounter::CreateFromReader(reader), SonaviaError); break;
            case 2: EXPECT_THROW(TSysexCounter::CreateFromReader(reader), SonaviaError); break;
            default: EXPECT_THROW(TMidiCounter::CreateFromReader(reader), SonaviaError); break;
            }
        }
    }
    // A meta length larger than the file does not allocate it.
    std::vector<uint8_t> huge = {0xD1, 0x00, 0, 0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0x7F};
    // The final four bytes, lowest first, announce 0x7FFFFFFF (2147483647) bytes of data, and none
    // follow.
    TMemoryStream stream(huge);
    ValueReader reader(stream);
    EXPECT_THROW(TMetaStrCounter::CreateFromReader(reader), EReadError);
}

TEST_F(CounterTest, DamagedTextBlocksEndAtTheLastLine)
{
    // Each input goes through all three readers, so each also meets the tags of the other kinds.
    // None has a closing tag, and the index must still end on the last line and not behind it.
    std::vector<std::vector<std::string>> inputs = {
        {"<StrMsg>", " <StrMsg="},
        {"<StrMsg>", " <StrMsg=x,,'/>", " data='#'", " <Attr>", "  Type=7", "  <Font>"},
        {"<StrMsg>", " <StrMsg=1,2"},
        {"<StrMsg>"},
        {"<SysexMsg>", " data='F0 1'"},
        {"<MetaMsg>", " type=127", " data='#x#'"},
    };
    for (const auto &lines : inputs) {
        int index = 0;
        TStrCounter text;
        text.ReadText(lines, index, "</StrMsg>", false, false);
        EXPECT_EQ(index, int(lines.size()) - 1);
        index = 0;
        TSysexCounter sysex(0, nullptr);
        // Only the conversion error is accepted here; any other exception fails the test. When it
        // is thrown the index is not checked, and it is reset before the next reader.
        try {
            sysex.ReadText(lines, index);
            EXPECT_EQ(index, int(lines.size()) - 1);
        } catch (const EConvertError &) {
            // The other kinds' data texts are no hex bytes (SysexDataThatIsNoHexIsRefused).
        }
        index = 0;
        TMetaStrCounter meta;
        meta.ReadText(lines, index, "</MetaMsg>");
        EXPECT_EQ(index, int(lines.size()) - 1);
    }
}
