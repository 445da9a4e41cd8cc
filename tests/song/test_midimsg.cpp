#include "foundation/errors.h"
#include "foundation/stream.h"
#include "foundation/valuestream.h"
#include "foundation/woxlist.h"
#include "song/events/attributekinds.h"
#include "song/events/inlinecodes.h"
#include "song/events/midimsg.h"
#include "song/songkeys.h"

#include "binarytestutil.h"

#include <gtest/gtest.h>

namespace {

std::string Hex(const std::vector<uint8_t> &bytes)
{
    std::string text;
    char buffer[4];
    for (uint8_t b : bytes) {
        std::snprintf(buffer, sizeof buffer, "%02X ", b);
        text += buffer;
    }
    return text;
}

class MidiMsgTest : public ::testing::Test {};

}  // namespace

TEST_F(MidiMsgTest, EffectiveStatusClassifiesMessages)
{
    struct Case {
        uint8_t status, data1, data2, expected;
    } cases[] = {
        {0x90, 60, 0, 0x80},  {0x90, 60, 1, 0x90},   {0x95, 60, 1, 0x90},  {0xB0, 7, 100, 32},
        {0xB0, 38, 0, 0},     {0xB0, 64, 127, 64},   {0xB0, 94, 0, 64},    {0xB0, 95, 0, 95},
        {0xB0, 121, 0, 121},  {0xB3, 200, 0, 200},   {16, 120, 0, 16},     {0xC5, 3, 255, 0xC0},
        {0xE0, 0, 64, 0xE0},  {0xF0, 0, 0, 0xF0},    {0xFF, 1, 2, 0xFF},   {0x80, 60, 64, 0x80},
    };
    for (const Case &c : cases) {
        TMidiMsg msg(c.status, c.data1, c.data2, 0, nullptr);
        EXPECT_EQ(msg.EffectiveStatus(), c.expected) << int(c.status) << "," << int(c.data1) << "," << int(c.data2);
    }
}

TEST_F(MidiMsgTest, ChannelOfCoversChannelAndSystemMessages)
{
    std::pair<uint8_t, int> cases[] = {{0x95, 5}, {0xEF, 15}, {0xF2, 18}, {0x45, -1}, {0x80, 0}, {0xFF, 31}};
    for (auto [status, channel] : cases)
        EXPECT_EQ(TMidiMsg(status, 0, 0, 0, nullptr).ChannelOf(), channel) << int(status);
}

TEST_F(MidiMsgTest, EmptyMessageHasUnsetDataBytes)
{
    auto msg = TMidiMsg::CreateEmpty();
    EXPECT_EQ(msg->Status, 0);
    EXPECT_EQ(msg->Data1, 255);
    EXPECT_EQ(msg->Data2, 255);
    EXPECT_FALSE(msg->IsValid());
    EXPECT_TRUE(TMidiMsg(0x90, 60, 100, 0, nullptr).IsValid());
}

TEST_F(MidiMsgTest, AddUniqueKeepsDescendingKeysWithoutDuplicates)
{
    TMidiList list;
    list.AddUnique(0x90, 64, 100, 0, nullptr);
    list.AddUnique(0x90, 60, 100, 0, nullptr);
    list.AddUnique(0x90, 62, 100, 0, nullptr);
    list.AddUnique(0x80, 60, 0, 0, nullptr);
    EXPECT_EQ(list.AddUnique(0x90, 60, 100, 7, nullptr), nullptr);
    ASSERT_EQ(list.Count(), 4);
    EXPECT_EQ(list.Msg(0)->Data1, 64);
    EXPECT_EQ(list.Msg(1)->Data1, 62);
    EXPECT_EQ(list.Msg(2)->Status, 0x90);   // the order of coming among equal keys
    EXPECT_EQ(list.Msg(2)->Flags, 0);
    EXPECT_EQ(list.Msg(3)->Status, 0x80);
}

TEST_F(MidiMsgTest, FindMsgMatchesWildcardsAndReportsMisses)
{
    TMidiList list;
    TMidiMsg *msg = nullptr;
    int index = 0;
    EXPECT_EQ(list.FindMsg(-1, -1, -1, msg, index), -1);
    EXPECT_EQ(msg, nullptr);
    EXPECT_EQ(index, 2147483647);
    list.AddUnique(0xB0, 7, 100, 0, nullptr);
    list.AddUnique(0x90, 60, 90, 0, nullptr);
    EXPECT_EQ(list.FindMsg(-1, -1, -1, msg, index), 1);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(list.FindMsg(0x90, -1, 90, msg, index), 1);
    EXPECT_EQ(msg, list.Msg(index));
    EXPECT_EQ(msg->Data1, 60);
    EXPECT_EQ(list.IndexOfMsg(msg), 0);   // key 60 sorts before controller 7
    EXPECT_EQ(list.IndexOfMsg(nullptr), -1);
    EXPECT_EQ(list.FindMsg(0x90, 61, -1, msg, index), -1);
}

TEST_F(MidiMsgTest, LineFormIsWrittenAsTheFormatGivesIt)
{
    std::vector<std::string> lines;
    TMidiMsg(0x90, 60, 100, 0, nullptr).WriteText(lines, "  ", 384);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "  <Msg=384,144,60,100,0/>");
}

TEST_F(MidiMsgTest, MessagesRoundTripThroughTheTextForm)
{
    TAttributeList attributes;
    attributes.SetVoice(2, 3, false);
    attributes.SetBow(0, 96, 96, 62, 2, true, 1);
    struct Case {
        int32_t tick;
        uint8_t status, data1, data2;
        uint16_t flags;
        const TAttributeList *attributes;
    } cases[] = {
        {0, 0x90, 60, 100, 0, nullptr},     {384, 16, 255, 255, 300, nullptr},    {-5, 0xB0, 7, 127, 1 << 12, nullptr},
        {7, 0x80, 0, 0, 65535, nullptr},    {96, 0x90, 64, 80, 3, &attributes},
    };
    for (const Case &c : cases) {
        TMidiMsg msg(c.status, c.data1, c.data2, c.flags, c.attributes);
        std::vector<std::string> lines;
        msg.WriteText(lines, " ", c.tick);
        TMidiMsg back(0x90, 60, 0, 0, nullptr);
        int index = 0;
        int32_t tick = 0;
        bool single = lines[0].find("<Msg=") != std::string::npos;
        back.ReadText(lines, index, single ? "/>" : "</Msg>", single, tick);
        EXPECT_EQ(tick, c.tick);
        EXPECT_TRUE(TMidiMsg::SameEvent(msg, back));
        EXPECT_EQ(back.Flags, c.flags);
        EXPECT_EQ(index, single ? 0 : int(lines.size()) - 1);
        ASSERT_EQ(back.Attributes != nullptr, c.attributes != nullptr);
        if (c.attributes) {
            std::vector<std::string> again;
            back.WriteText(again, " ", c.tick);
            EXPECT_EQ(again, lines);
        }
    }
}

// A block without attributes, or with only kinds the reader skips, reads
// as the single line it is written as.
TEST_F(MidiMsgTest, BlockWithoutAttributesReadsWithoutAttributes)
{
    const std::vector<std::vector<std::string>> blocks = {
        {"<Msg>", " <Msg=10,176,7,99,0/>", "</Msg>"},
        {"<Msg>", " <Msg=10,176,7,99,0/>", " <Attr>", "  Type=1", "  Tab=3", " </Attr>", "</Msg>"},
        {"<Msg>", " <Msg=10,176,7,99,0/>", " <Attr>", "  Type=11", " </Attr>", " <Attr>", "  Type=12",
         " </Attr>", "</Msg>"},
    };
    for (const std::vector<std::string> &lines : blocks) {
        SCOPED_TRACE(lines.size());
        TMidiMsg msg(0x90, 60, 0, 0, nullptr);
        int index = 0;
        int32_t tick = 0;
        msg.ReadText(lines, index, "</Msg>", false, tick);
        EXPECT_EQ(tick, 10);
        EXPECT_EQ(msg.Status, 0xB0);
        EXPECT_EQ(msg.Data2, 99);
        EXPECT_EQ(msg.Attributes, nullptr);
        EXPECT_EQ(index, int(lines.size()) - 1);
        std::vector<std::string> written;
        msg.WriteText(written, "", tick);
        EXPECT_EQ(written, std::vector<std::string>{"<Msg=10,176,7,99,0/>"});
    }
}

TEST_F(MidiMsgTest, LineParserReadsTheFiveNumbersOfAMessageLine)
{
    struct {
        const char *Line;
        int32_t Tick;
        uint8_t Status, Data1, Data2;
        uint16_t Flags;
    } rows[] = {
        {"<Msg=384,144,60,100,0/>", 384, 144, 60, 100, 0},
        {"   <Msg=-5,176,7,99,65535/>", -5, 176, 7, 99, 65535},
        {"<Msg=0,16,0,0,132/>", 0, 16, 0, 0, 132},
        {"<Msg= 12 , 144,60 ,0, 3 />", 12, 144, 60, 0, 3},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.Line);
        TMidiMsg msg(0x80, 1, 1, 1, nullptr);
        int index = 0;
        int32_t tick = 99;
        std::vector<std::string> lines = {row.Line};
        msg.ReadText(lines, index, "/>", true, tick);
        EXPECT_EQ(tick, row.Tick);
        EXPECT_EQ(msg.Status, row.Status);
        EXPECT_EQ(msg.Data1, row.Data1);
        EXPECT_EQ(msg.Data2, row.Data2);
        EXPECT_EQ(msg.Flags, row.Flags);
    }
    std::vector<std::string> lines = {"no message here"};
    TMidiMsg msg(0x90, 60, 0, 0, nullptr);
    int index = 0;
    int32_t tick = 99;
    msg.ReadText(lines, index, "/>", true, tick);
    EXPECT_EQ(tick, 99);
}

// A line that is not five whole numbers is refused, never read as what its
// digits happen to give.
TEST_F(MidiMsgTest, LineParserRefusesDamagedLines)
{
    const char *malformed[] = {
        "<Msg=96/>",                   // one number: no status-0 message
        "<Msg=96,144,64/>",            // three: no note-on of velocity 0
        "<Msg=96,144,64,90/>",         // four
        "<Msg=96,144,64,90,0,1/>",     // six
        "<Msg=9x6,144,60,100,0/>",     // a letter among the digits
        "<Msg=96,144,,100,0/>",        // an empty field
        "<Msg=96,1 44,60,100,0/>",     // a blank inside a number
        "<Msg=96,+144,60,100,0/>",     // a sign other than minus
        "<Msg=96,144,60,100,0x10/>",   // hex
        "<Msg=96,144,60,100,0>",       // no end
        "<Msg=96,144,60,100,-/>",      // a minus alone
        "<Msg=/>",
    };
    for (const char *line : malformed) {
        TMidiMsg msg(0x90, 60, 0, 0, nullptr);
        int index = 0;
        int32_t tick = 0;
        std::vector<std::string> lines = {line};
        EXPECT_THROW(msg.ReadText(lines, index, "/>", true, tick), EConvertError) << line;
    }
    for (const char *line : {"<Msg=12,300,60,100,0/>", "<Msg=12,144,60,-4,0/>", "<Msg=12,144,60,100,70000/>"}) {
        TMidiMsg msg(0x90, 60, 0, 0, nullptr);
        int index = 0;
        int32_t tick = 0;
        std::vector<std::string> lines = {line};
        EXPECT_THROW(msg.ReadText(lines, index, "/>", true, tick), ERangeError) << line;
    }
    // In a block the refused line is the place reported.
    std::vector<std::string> block = {"<Msg>", " <Attr>", "  Type=1", " </Attr>", " <Msg=96,144,64/>", "</Msg>"};
    TMidiMsg msg(0x90, 60, 0, 0, nullptr);
    int index = 0;
    int32_t tick = 0;
    EXPECT_THROW(msg.ReadText(block, index, "</Msg>", false, tick), EConvertError);
    EXPECT_EQ(index, 4);
}

TEST_F(MidiMsgTest, BinaryRecordMatchesTheLayout)
{
    TMidiMsg msg(0x90, 60, 100, 0x0102, nullptr);
    EXPECT_EQ(Hex(Bytes(msg)), "CA 00 90 3C 64 02 01 00 00 ");
    TMidiList list;
    EXPECT_EQ(Hex(Bytes(list)), "00 00 00 00 08 00 ");
}

TEST_F(MidiMsgTest, MessageListsRoundTripThroughTheBinaryForm)
{
    TAttributeList attributes;
    attributes.SetHeader(1, 5);
    attributes.SetArtik(0, 7);
    TMidiList list;
    list.AddUnique(0x90, 60, 100, 300, &attributes);
    list.AddUnique(0xB0, 7, 90, 0, nullptr);
    list.AddUnique(16, 255, 255, 120, nullptr);
    auto bytes = Bytes(list);
    TMemoryStream stream(bytes);
    ValueReader reader(stream);
    auto back = TMidiList::CreateFromReader(reader);
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(Bytes(*back), bytes);
    ASSERT_EQ(back->Count(), 3);
    ASSERT_NE(back->Msg(1)->Attributes, nullptr);
    EXPECT_EQ(back->Msg(1)->Attributes->GetNotenAttribut(1)->Header, 5);
}

TEST_F(MidiMsgTest, OlderMessageLevelsReadTheirShorterRecords)
{
    // Message level 2 with pattern level 3: a marker word that is ignored.
    std::vector<uint8_t> withMarker = {0xCA, 0x00, 0x90, 0x3C, 0x64, 0x00, 0x00, 0x01, 0x00, 0xAA};
    TFileFormat older;
    older.Versions[7] = 2;
    older.Versions[1] = 3;
    TMemoryStream s1(withMarker);
    ValueReader r1(s1, older);
    auto a = TMidiMsg::CreateFromReader(r1);
    EXPECT_EQ(a->Attributes, nullptr);
    EXPECT_EQ(r1.ReadByte(), 0xAA);
    // Both levels old: the record ends after the flags.
    older.Versions[1] = 2;
    std::vector<uint8_t> plain = {0xCA, 0x00, 0x80, 0x3C, 0x40, 0x05, 0x00, 0xBB};
    TMemoryStream s2(plain);
    ValueReader r2(s2, older);
    auto b = TMidiMsg::CreateFromReader(r2);
    EXPECT_EQ(b->Flags, 5);
    EXPECT_EQ(r2.ReadByte(), 0xBB);
}

TEST_F(MidiMsgTest, TruncatedBinaryInputRaisesReadErrors)
{
    TAttributeList attributes;
    attributes.SetHeader(0, 2);
    TMidiList list;
    list.AddUnique(0x90, 60, 100, 0, &attributes);
    list.AddUnique(0x90, 62, 100, 0, nullptr);
    auto bytes = Bytes(list);
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        TMemoryStream stream(std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(cut)));
        ValueReader reader(stream);
        EXPECT_THROW(TMidiList::CreateFromReader(reader), EReadError) << cut;
    }
}

TEST_F(MidiMsgTest, VoiceAndPressSettersWorkThroughTheAttributeList)
{
    TMidiMsg msg(0x90, 60, 100, 0, nullptr);
    EXPECT_EQ(msg.GetVoice(1), 0);
    msg.SetChgPress(1, false);
    EXPECT_EQ(msg.Attributes, nullptr);
    msg.SetVoice(1, 2, false);
    msg.SetChgPress(1, true);
    msg.SetTab(1, 40);
    EXPECT_EQ(msg.GetVoice(1), 2);
    EXPECT_TRUE(msg.GetChgPress(1));
    EXPECT_FALSE(msg.GetChgPress(2));
    EXPECT_EQ(msg.Attributes->GetNotenAttribut(1)->Tab, 32);
}

TEST_F(MidiMsgTest, NoteCopyClearsTagAndCopiesAttributes)
{
    TAttributeList attributes;
    attributes.SetBow(1, 192, 96, 64, 0, false, 0);
    TNoteMsg note(60, 100, 64, 96, 48, 9, &attributes, 77);
    auto copy = TNoteMsg::CreateCopy(note);
    EXPECT_EQ(copy->Tag, 0);
    EXPECT_EQ(copy->Flags, 9);
    EXPECT_EQ(copy->Length, 48);
    ASSERT_NE(copy->FindBowAttr(1, false), nullptr);
    EXPECT_EQ(copy->FindBowAttr(1, true), nullptr);
    copy->RemoveBowAttr(1, false);
    EXPECT_EQ(copy->FindBowAttr(1, false), nullptr);
    EXPECT_NE(note.FindBowAttr(1, false), nullptr);
}

TEST(SongTextFunctions, ParseFontCodeSplitsACompleteCode)
{
    std::string text = std::string("Refrain@F") + char(3) + char(1) + char(3) + char(13) + "Arial";
    TFontCode code;
    ASSERT_TRUE(ParseFontCode(text, code));
    EXPECT_EQ(code.Before, "Refrain");
    EXPECT_EQ(code.FontIndex, 2);
    EXPECT_EQ(code.Orientation, 0);
    EXPECT_TRUE(code.Bold);
    EXPECT_FALSE(code.Italic || code.Underline || code.Frame);
    EXPECT_EQ(code.Size, 12);
    EXPECT_EQ(code.After, "Arial");
    EXPECT_EQ(BuildFontCode("Refrain", 2, true, false, false, false, 12, "Arial"), text);
    TFontCode untouched;
    untouched.Size = 99;
    for (const char *bad : {"ab@Fc", "abcdefgh", "abcd@F"}) {
        EXPECT_FALSE(ParseFontCode(bad, untouched)) << bad;
        EXPECT_EQ(untouched.Size, 99);
    }
}

TEST(SongTextFunctions, RatioAndTrackTypeKeys)
{
    uint8_t pair[2];
    KeyRatio(" FieldStyle=3/8", " FieldStyle=", pair);
    EXPECT_EQ(pair[0], 3);
    EXPECT_EQ(pair[1], 8);
    KeyRatio(" Other=3/8", " FieldStyle=", pair);
    EXPECT_EQ(pair[0], 4);
    EXPECT_EQ(pair[1], 4);
    EXPECT_EQ(RatioText(1027), "3/4");
    EXPECT_EQ(RatioText(1028), "4/4");
    std::pair<const char *, uint8_t> types[] = {{" TrackType=0", 0}, {" TrackType=4", 4}, {" TrackType=7", 2},
                                                {" Nothing", 0}};
    for (auto [line, expected] : types) {
        uint8_t value = 99;
        KeyTrackType(line, " TrackType=", value);
        EXPECT_EQ(value, expected) << line;
    }
    EXPECT_EQ(TrackTypeText(3), "3");
    EXPECT_EQ(TrackTypeText(9), "0");
}
