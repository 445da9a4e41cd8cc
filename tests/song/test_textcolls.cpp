/*
 * Checks three lists ordered by tick, holding texts, meta events and system exclusive messages,
 * through inserting, searching, copying, shifting in time and storing as text or binary. The
 * helpers build entries and pull ticks or texts out of a list, so that one comparison covers
 * count, order and content; storage is checked by reading the written form into a second list.
 * Ticks must never decrease along a list, and entries sharing a tick have a defined order.
 * Searches return a status and hand back entry and index through reference arguments. The last
 * tests hold these lists to their order under cut, shuffled and random input.
 */
#include "foundation/errors.h"
#include "foundation/stream.h"
#include "foundation/tickresolution.h"
#include "foundation/valuestream.h"
#include "foundation/woxlist.h"
#include "song/events/textcolls.h"

#include <gtest/gtest.h>

#include <random>

namespace {

template <class List>
std::vector<int32_t> Ticks(const List &list)
{
    std::vector<int32_t> ticks;
    for (auto *e : list)
        ticks.push_back(e->Tick);
    return ticks;
}

std::vector<std::string> Texts(const TStrCounterColl &list)
{
    std::vector<std::string> texts;
    for (const TStrCounter *e : list)
        texts.push_back(e->Text);
    return texts;
}

// The text is taken with its full length, so it may contain zero bytes. The returned pointer is
// meant to be handed straight to InsertEntry.
std::unique_ptr<TMetaStrCounter> Meta(int32_t tick, uint8_t type, const std::string &text)
{
    auto e = std::make_unique<TMetaStrCounter>(tick);
    e->MetaType = type;
    e->SetDataText(text);
    return e;
}

// The bytes are the complete message, including the leading F0 and the closing F7.
std::unique_ptr<TSysexMsg> Sysex(std::vector<uint8_t> bytes)
{
    return TSysexMsg::CreateFromBytes(bytes.data(), int32_t(bytes.size()));
}

// WriteTo takes an extra flag for the text list only. With if constexpr just the call that fits
// the list type is compiled. ReadBinary has to pass the same flag, or the two sides would disagree
// about the form.
template <class List>
std::vector<uint8_t> WriteBinary(List &list)
{
    TMemoryStream stream;
    {
        ValueWriter writer(stream);
        if constexpr (std::is_same_v<List, TStrCounterColl>)
            list.WriteTo(writer, true);
        else
            list.WriteTo(writer);
        // Bytes the writer may still hold have to reach the stream before its content is taken.
        writer.Flush();
    }
    return stream.Bytes();
}

// n may be smaller than the number of bytes, which imitates a stream that was cut off.
template <class List>
void ReadBinary(List &list, const std::vector<uint8_t> &bytes, size_t n)
{
    TMemoryStream in(bytes.data(), n);
    ValueReader reader(in);
    if constexpr (std::is_same_v<List, TStrCounterColl>)
        list.ReadFrom(reader, true);
    else
        list.ReadFrom(reader);
}

}   // namespace

// ---- Texts ----

TEST(StrCounterColl, AddTextKeepsTheOrderOfAddingWithinATick)
{
    TStrCounterColl list;
    list.AddText(96, 0, "first", false);
    list.AddText(0, 0, "zero", false);
    list.AddText(96, 0, "second", false);
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"zero", "first", "second"}));
    // InsertSorted goes in front of the entries at the same tick, while AddText goes behind them.
    // Swapping one call for the other therefore changes the order within a tick.
    list.InsertSorted(TStrCounter::CreateText(96, "before", 0, 0, false));
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"zero", "before", "first", "second"}));
}

TEST(StrCounterColl, SearchesAroundATick)
{
    TStrCounterColl list;
    const TStrCounter *e = nullptr;
    int index = 5;
    EXPECT_EQ(list.FindLastAtOrBefore(50, e, index), -1);
    list.AddText(96, 0, "a", false);
    list.AddText(192, 2, "b", false);
    list.AddText(200, 0, "\r", false);
    // The status is -1 for an empty list, 1 when all entries lie later, and 2 for the entry found
    // at 192. With 1 the entry is null though index is 0, so index alone does not show a hit.
    EXPECT_EQ(list.FindLastAtOrBefore(50, e, index), 1);
    EXPECT_EQ(e, nullptr);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(list.FindLastAtOrBefore(192, e, index), 2);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(list.FindFirstAtOrAfter(100, e, index), 1);
    EXPECT_EQ(e->Text, "b");
    EXPECT_EQ(list.FindFirstAtOrAfter(201, e, index), -1);
    EXPECT_EQ(index, -1);

    // With false the search passes over the lone line break at 200 and lands on "b" at 192. With
    // true the line break counts as a text.
    EXPECT_EQ(list.FindLastTextAtOrBefore(300, e, index, false), 1);
    EXPECT_EQ(e->Text, "b");
    EXPECT_EQ(list.FindLastTextAtOrBefore(300, e, index, true), 1);
    EXPECT_EQ(e->Text, "\r");
    // The search begins after index, not at it. From 0 it reaches 1; behind that only the line
    // break is left, which false skips, so the index ends as NoIndex.
    index = 0;
    EXPECT_TRUE(list.NextTextEntry(e, index, false));
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(list.NextTextEntry(e, index, false));
    EXPECT_EQ(index, NoIndex);
    index = NoTick;
    EXPECT_FALSE(list.NextTextEntry(e, index, true));

    EXPECT_EQ(list.FindEntryWithCode(192, "b", 0, 2, e, index), 1);
    // The code has to match as well: the same tick and text with code 1 find nothing.
    EXPECT_EQ(list.FindEntryWithCode(192, "b", 0, 1, e, index), -1);
    EXPECT_EQ(list.FindLastWithCode(1000, 2)->Text, "b");
    EXPECT_EQ(list.FindFirstWithCode(0, 2)->Text, "b");
    EXPECT_EQ(list.FindFirstWithCode(193, 2), nullptr);
}

TEST(StrCounterColl, TextAtFallsBackToTheTextBefore)
{
    TStrCounterColl list;
    list.AddText(96, 0, "a", false);
    list.AddText(100, 0, "b", false);
    EXPECT_EQ(list.TextAt(100), "b");
    EXPECT_EQ(list.TextAt(150), "b");
    EXPECT_EQ(list.TextAt(50), "");
    // TextAtTick wants an entry at exactly this tick, whereas TextAt accepts an earlier one.
    EXPECT_EQ(list.TextAtTick(150), "");
    // An entry emptied of its text no longer counts, so the search at 100 goes back to "a" at 96.
    list.Item(1)->Text.clear();
    EXPECT_EQ(list.TextAt(100), "a");
}

TEST(StrCounterColl, CountSuffixCodesCountsOutsidersOnce)
{
    TStrCounterColl list;
    for (int code : {0, 1, 1, 7, 9})
        list.AddText(0, code, "x", false);
    // 0 and 1 count once each, however often they occur, and 7 and 9 share a single count, so five
    // entries give 3.
    EXPECT_EQ(list.CountSuffixCodes(), 3);
}

TEST(StrCounterColl, CopyRangeAndRepeatKeepValues)
{
    TStrCounterColl list, out;
    list.AddTextEx(96, "la", 1, 2, 3, 2, nullptr);
    list.AddTextEx(100, "lo", 0, 0, 0, 1, nullptr);
    list.AddText(300, 0, "late", false);
    // Only "la" has code 2; "lo" has 1 and "late" has 0. Ticks in the result count from the start
    // of the range, so 96 becomes 0.
    list.CopyRange(96, 300, 4, out);   // filter 4: suffix code 2
    ASSERT_EQ(out.Count(), 1);
    EXPECT_EQ(out.Item(0)->Tick, 0);
    EXPECT_EQ(out.Item(0)->xDelta, 2);
    EXPECT_EQ(out.Item(0)->yDelta, 3);

    TStrCounterColl repeated;
    // Repeat n of an entry lands at 1000 + n * 384 + its own tick, so tick 96 gives 1096 and 1480.
    // The source ticks serve as offsets and are not first moved to 0.
    repeated.RepeatInto(1000, 384, list, 2);
    EXPECT_EQ(Ticks(repeated), (std::vector<int32_t>{1096, 1100, 1300, 1480, 1484, 1684}));
    EXPECT_EQ(repeated.Item(0)->Pos, 1);
    EXPECT_EQ(repeated.Item(0)->SuffixCode, 2);
}

TEST(StrCounterColl, BinaryAndTextFormsRoundTrip)
{
    TStrCounterColl list;
    list.AddTextEx(0, "Hal-", 3, -4, 0, 0, nullptr);
    list.AddText(384, 2, "lo", true);
    // 300 characters are more than a one-byte length can express, so both forms need a wider way
    // to store it.
    list.AddText(400, 0, std::string(300, 'x'), false);
    TStrCounterColl back;
    ReadBinary(back, WriteBinary(list), WriteBinary(list).size());
    ASSERT_EQ(back.Count(), 3);
    EXPECT_EQ(Texts(back), Texts(list));
    EXPECT_EQ(back.Item(0)->Pos, 3);
    EXPECT_EQ(back.Item(0)->xDelta, -4);
    EXPECT_EQ(back.Item(1)->SuffixCode, 2);
    EXPECT_TRUE(back.Item(1)->PressChg);

    std::vector<std::string> lines{" <LyricsList>"};
    list.WriteText(lines, "  ", true);
    lines.push_back(" </LyricsList>");
    TStrCounterColl fromText;
    int index = 0;
    fromText.ReadText(lines, index, false, "</LyricsList>");
    EXPECT_EQ(index, int(lines.size()) - 1);
    EXPECT_EQ(Texts(fromText), Texts(list));
    EXPECT_EQ(Ticks(fromText), Ticks(list));
    EXPECT_EQ(fromText.Item(1)->SuffixCode, 2);
}

// ---- Meta events ----

TEST(MetaStrCounterColl, TickResolutionControlText)
{
    // The text counts only at tick 0 and only with a usable number. At tick 10, with 48 or 3840,
    // with digits beyond 32 bits or with letters around the digit, the resolution stays at 96.
    struct Case {
        int32_t tick;
        std::string text;
        int32_t q;
    } cases[] = {
        {0, "$TR:480", 480}, {0, "$TR:48", 96},   {0, "$TR:3840", 96}, {10, "$TR:480", 96},
        {0, "$TR:96", 96},   {0, "$TR:1920", 1920}, {0, "$TR:99999999999999", 96}, {0, "$TR:x7x", 96},
    };
    for (const Case &c : cases) {
        TMetaStrCounterColl list;
        int index = -1;
        list.InsertEntry(Meta(c.tick, 1, c.text), index);
        EXPECT_EQ(list.GetTickResolution(), c.q) << c.text;
    }
    TMetaStrCounterColl list;
    int index = -1;
    list.InsertEntry(Meta(0, 1, "$TR:192"), index);
    // The index is set back to -1 within the argument, so nothing left in it by the previous call
    // steers this insertion.
    list.InsertEntry(Meta(0, 1, "$TR:480"), index = -1);
    EXPECT_EQ(list.GetTickResolution(), 480);   // the last of them, in list order
}

TEST(MetaStrCounterColl, ControlTextsComeAndGoWithoutTouchingOthers)
{
    TMetaStrCounterColl list;
    int index = -1;
    list.InsertEntry(Meta(0, 3, "Track"), index);
    list.InsertEntry(Meta(0, 1, "$TSX"), index = -1);
    list.InsertEntry(Meta(96, 6, "Verse"), index = -1);
    list.SetTickResolution(384);
    list.InsertEntry(Meta(0, 1, "$VS:t,f,"), index = 0);
    // Four entries were inserted here; the fifth is the one in which SetTickResolution keeps its
    // value.
    EXPECT_EQ(list.Count(), 5);
    EXPECT_EQ(list.GetTickResolution(), 384);
    // Only the $TR and $VS texts go. "$TSX" also begins with "$T" but has to stay, so a match on
    // fewer characters would delete too much.
    list.RemoveControlTexts();
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Item(0)->GetDataText(), "Track");   // entries at one tick keep their order
    EXPECT_EQ(list.Item(1)->GetDataText(), "$TSX");
    EXPECT_EQ(list.Item(2)->GetDataText(), "Verse");
}

TEST(MetaStrCounterColl, MarkersAndNames)
{
    TMetaStrCounterColl list;
    int index = -1;
    // In standard MIDI files meta type 6 is a marker and type 3 a track name.
    list.InsertEntry(Meta(90, 6, "A@Intro"), index);
    list.InsertEntry(Meta(110, 6, "B"), index = -1);
    list.InsertEntry(Meta(0, 3, "Bass"), index = -1);
    const TMetaStrCounter *e = nullptr;
    // Tick 100 is equally far from 90 and 110, and such a tie goes to the earlier marker.
    EXPECT_TRUE(list.NearestMarker(100, e));
    EXPECT_EQ(e->Tick, 90);
    // The part of the marker up to the "@" is left out of the answer.
    EXPECT_EQ(list.MarkerTextIn(0, 100), "Intro");
    EXPECT_EQ(list.MarkerTextIn(91, 110), "");
    // The search looks strictly before the given tick. From 90 there is no earlier marker, and the
    // answer is 0.
    EXPECT_EQ(list.PrevMarkerTick(110), 90);
    EXPECT_EQ(list.PrevMarkerTick(90), 0);
    EXPECT_TRUE(list.HasTrackNameUpTo(0, "Bass"));
    EXPECT_FALSE(list.HasTrackNameUpTo(0, "bass"));
    // FindText ignores case and accepts a part of the text, unlike the track name comparison
    // above. The index is 1 because "Bass" at tick 0 comes first.
    EXPECT_EQ(list.FindText("intro", e, index), 1);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(list.FindText("none", e, index), -1);
    // A miss leaves 0 here, which is also a valid index, so callers have to go by the returned
    // status.
    EXPECT_EQ(index, 0);

    TMetaStrCounter probe(110, 6, reinterpret_cast<const uint8_t *>("B"), 1);
    const TMetaStrCounter *found = nullptr;
    index = -1;
    // The probe is a separate object, so entries are compared by value. Tick, text and type are
    // the same as in the entry at index 2; changing only the type to 5 below is enough to miss.
    EXPECT_EQ(FindMetaCounter(list, probe, found, index), 1);
    EXPECT_EQ(index, 2);
    probe.MetaType = 5;
    index = -1;
    EXPECT_EQ(FindMetaCounter(list, probe, found, index), -1);
}

TEST(MetaStrCounterColl, RepeatAndCopyRange)
{
    TMetaStrCounterColl source, list, out;
    int index = -1;
    source.InsertEntry(Meta(0, 1, "a"), index);
    source.InsertEntry(Meta(96, 1, "b"), index = -1);
    list.RepeatInto(1000, 384, source, 2);
    EXPECT_EQ(Ticks(list), (std::vector<int32_t>{1000, 1096, 1384, 1480}));
    // The end tick is excluded: 1096 and 1384 become 0 and 288, while the entry at 1480 stays out.
    list.CopyRange(1096, 1480, out);
    EXPECT_EQ(Ticks(out), (std::vector<int32_t>{0, 288}));
}

TEST(MetaStrCounterColl, LongAndBinaryDataSurviveEveryForm)
{
    std::string longText(300, 'm');
    // 70000 is beyond 65535, so a length kept in 16 bits would not survive this entry.
    std::string huge(70000, 'h');
    TMetaStrCounterColl list;
    int index = -1;
    list.InsertEntry(Meta(0, 1, longText), index);
    // The explicit length is needed, because a string built from the pointer alone would end at
    // the zero byte and be empty.
    list.InsertEntry(Meta(5, 127, std::string("\0\xff", 2)), index = -1);
    list.InsertEntry(Meta(9, 1, huge), index = -1);

    std::vector<std::string> lines{" <MetaList>"};
    list.WriteText(lines, "  ");
    lines.push_back(" </MetaList>");
    // Bytes that cannot stand in a text line are written as "#" and their decimal value, here 0
    // and 255.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "   data='#0#255'"), lines.end());
    TMetaStrCounterColl fromText;
    index = 0;
    fromText.ReadText(lines, index, "</MetaList>");
    ASSERT_EQ(fromText.Count(), 3);
    EXPECT_EQ(fromText.Item(0)->GetDataText(), longText);   // kept whole, not cut at 253
    EXPECT_EQ(fromText.Item(1)->GetDataText(), std::string("\0\xff", 2));
    EXPECT_EQ(fromText.Item(2)->GetDataText(), huge);

    TMetaStrCounterColl back;
    std::vector<uint8_t> bytes = WriteBinary(list);
    ReadBinary(back, bytes, bytes.size());
    ASSERT_EQ(back.Count(), 3);
    EXPECT_EQ(back.Item(2)->DataLen(), 70000);
}

// A line break inside a text would end its line in the text form: lyrics,
// karaoke texts and meta texts holding one come back whole.
TEST(TextForms, TextsWithLineBreaksComeBackWhole)
{
    const std::vector<std::string> texts{"one\r\ntwo", "a\nb", "end\r\n", "\r\n"};
    TStrCounterColl list;
    TMetaStrCounterColl metas;
    for (size_t i = 0; i < texts.size(); ++i) {
        list.AddText(int32_t(i) * 96, 0, texts[i], false);
        int index = -1;
        metas.InsertEntry(Meta(int32_t(i) * 96, 1, texts[i]), index);
    }
    std::vector<std::string> lines{" <LyricsList>"};
    list.WriteText(lines, "  ", true);
    lines.push_back(" </LyricsList>");
    lines.push_back(" <MetaList>");
    // Both forms share one vector. This is the line of the second opening tag, from which the meta
    // texts are read further down.
    const size_t metaStart = lines.size() - 1;
    metas.WriteText(lines, "  ");
    lines.push_back(" </MetaList>");
    // Reading back from the vector could succeed even with a raw line break inside an element.
    // Once the lines are stored in a file, though, that break would split the entry, so each
    // element is checked by itself.
    for (const std::string &line : lines)
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;

    TStrCounterColl fromText;
    int index = 0;
    fromText.ReadText(lines, index, false, "</LyricsList>");
    EXPECT_EQ(Texts(fromText), texts);
    TMetaStrCounterColl metasBack;
    index = int(metaStart);
    metasBack.ReadText(lines, index, "</MetaList>");
    ASSERT_EQ(metasBack.Count(), int(texts.size()));
    for (size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(metasBack.Item(int(i))->GetDataText(), texts[i]);
}

// ---- System exclusive ----

TEST(SysexCounterColl, AddSysexGoesBeforeOrAfterTheEntriesOfItsTick)
{
    // The second byte of each message is only a label for the order check. The flag true puts an
    // entry in front of those at its tick, false behind them: 4 goes before 1, and 3 follows 1.
    TSysexCounterColl list;
    list.AddSysex(96, Sysex({0xF0, 1, 0xF7}), false);
    list.AddSysex(192, Sysex({0xF0, 2, 0xF7}), false);
    list.AddSysex(96, Sysex({0xF0, 3, 0xF7}), false);
    list.AddSysex(96, Sysex({0xF0, 4, 0xF7}), true);
    list.AddSysex(500, Sysex({0xF0, 5, 0xF7}), true);
    std::vector<int> order;
    for (const TSysexCounter *e : list)
        order.push_back(e->Msg->Data[1]);
    EXPECT_EQ(order, (std::vector<int>{4, 1, 3, 2, 5}));

    const TSysexCounter *e = nullptr;
    int index = 0;
    // The status for an entry later than the asked tick is 2 here, while the text list answers 1
    // to the same question. Code that handles both lists cannot share one comparison.
    EXPECT_EQ(list.FindFirstAtOrAfter(100, e, index), 2);
    EXPECT_EQ(index, 3);
    // Message and tick both have to match; the same message asked for at 192 is not found.
    EXPECT_EQ(list.FindEntry(96, list.Item(2)->Msg.get(), e), 1);
    EXPECT_EQ(list.FindEntry(192, list.Item(2)->Msg.get(), e), -1);
    int32_t tick = 97;
    // The tick is input and output at once: the search starts from 97 and leaves 192, the tick of
    // the entry it found.
    EXPECT_EQ(list.FindFirstFrom(tick, index), 1);
    EXPECT_EQ(tick, 192);
    // The message passed in is a temporary with equal bytes, so the entry is found by content. The
    // other entries at tick 96 stay.
    list.DeleteEntry(96, *Sysex({0xF0, 3, 0xF7}));
    EXPECT_EQ(list.Count(), 4);
    EXPECT_EQ(list.FirstTick(), 96);
    EXPECT_EQ(list.LastTick(), 500);
}

TEST(SysexCounterColl, RepeatLeavesTheSourceAsItWas)
{
    TSysexCounterColl source, list;
    source.AddSysex(0, Sysex({0xF0, 1, 0xF7}), false);
    source.AddSysex(96, Sysex({0xF0, 2, 0xF7}), false);
    list.RepeatInto(1000, 384, source, 2);
    EXPECT_EQ(Ticks(list), (std::vector<int32_t>{1000, 1096, 1384, 1480}));
    // The shift has to be applied to copies. If it moved the source entries themselves, the second
    // repeat would start from ticks already moved by the first.
    EXPECT_EQ(Ticks(source), (std::vector<int32_t>{0, 96}));
}

TEST(SysexCounterColl, ShiftEarlierByMsTurnsTimeIntoTicks)
{
    // The conversion from milliseconds uses the global resolution, so the test sets it and does
    // not depend on what ran before.
    TickerResolution.SetPPQ(96);
    TSysexCounterColl list;
    for (int32_t t : {0, 40, 48, 100})
        list.AddSysex(t, Sysex({0xF0, 0xF7}), false);
    list.ShiftEarlierByMs(250, 120);   // 250 ms at 120 bpm are 48 ticks
    // Ticks that would fall below 0 stop at 0: 40 - 48 gives 0, while 100 - 48 gives 52.
    EXPECT_EQ(Ticks(list), (std::vector<int32_t>{0, 0, 0, 52}));
    list.ShiftEarlier(60);
    EXPECT_EQ(Ticks(list), (std::vector<int32_t>{0, 0, 0, 0}));
}

TEST(SysexCounterColl, LongMessagesSurviveTextAndBinaryForms)
{
    // The data bytes stay below 128, because in MIDI a set top bit marks a status byte such as the
    // closing F7. With both ends the message has 1002 bytes.
    std::vector<uint8_t> bytes{0xF0};
    for (int i = 0; i < 1000; ++i)
        bytes.push_back(uint8_t(i % 128));
    bytes.push_back(0xF7);
    TSysexCounterColl list;
    list.AddSysex(7, Sysex(bytes), false);
    list.AddSysex(8, Sysex({0xF0, 0x43, 0x10, 0x4C, 0, 0, 0x7E, 0, 0xF7}), false);

    std::vector<std::string> lines{" <SysexList>"};
    list.WriteText(lines, "  ");
    lines.push_back(" </SysexList>");
    TSysexCounterColl fromText;
    int index = 0;
    fromText.ReadText(lines, index, "</SysexList>");
    ASSERT_EQ(fromText.Count(), 2);
    EXPECT_EQ(fromText.Item(0)->Msg->Data, bytes);
    EXPECT_EQ(fromText.Item(0)->Tick, 7);
    // The size counts F0 and F7 as well.
    EXPECT_EQ(fromText.Item(1)->Msg->Size(), 9);
    EXPECT_EQ(fromText.Item(1)->Msg->MessageLength(), 9);

    TSysexCounterColl back;
    std::vector<uint8_t> stored = WriteBinary(list);
    ReadBinary(back, stored, stored.size());
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.Item(0)->Msg->Data, bytes);
}

// ---- Damaged input ----

TEST(TextCollections, TruncatedBinaryInputThrowsAndKeepsWhatWasRead)
{
    TStrCounterColl texts;
    texts.AddText(0, 0, "one", false);
    texts.AddText(5, 0, "two", false);
    TMetaStrCounterColl metas;
    int index = -1;
    metas.InsertEntry(Meta(0, 1, "meta"), index);
    metas.InsertEntry(Meta(3, 1, "more"), index = -1);
    TSysexCounterColl sysex;
    sysex.AddSysex(0, Sysex({0xF0, 1, 2, 0xF7}), false);
    sysex.AddSysex(9, Sysex({0xF0, 3, 0xF7}), false);
    std::vector<uint8_t> t = WriteBinary(texts), m = WriteBinary(metas), s = WriteBinary(sysex);
    // Each length from nothing up to one byte short of the whole is tried. None of them holds both
    // entries in full, so reading must throw, and at most the first entry may remain in the list.
    for (size_t cut = 0; cut < t.size(); ++cut) {
        TStrCounterColl back;
        EXPECT_THROW(ReadBinary(back, t, cut), SonaviaError);
        EXPECT_LT(back.Count(), 2);
    }
    for (size_t cut = 0; cut < m.size(); ++cut) {
        TMetaStrCounterColl back;
        EXPECT_THROW(ReadBinary(back, m, cut), SonaviaError);
        EXPECT_LT(back.Count(), 2);
    }
    for (size_t cut = 0; cut < s.size(); ++cut) {
        TSysexCounterColl back;
        EXPECT_THROW(ReadBinary(back, s, cut), SonaviaError);
        EXPECT_LT(back.Count(), 2);
    }
}

TEST(TextCollections, GarbageTextNeitherCrashesNorBreaksTheOrder)
{
    // The pieces include open quotes, missing closings, a negative tick, numbers too large for
    // their field and hex text with foreign letters. Shuffling also puts openings and closings in
    // the wrong order.
    std::vector<std::string> lines{"junk", "<StrMsg=", "<StrMsg=9,'x", "<StrMsg>", "<StrMsg=-4,7,'y'/>",
                                   " data='#'", "</StrMsg>", "<MetaMsg>", " Tck=-99999999999", " type=900",
                                   " data='#1#2", "</MetaMsg>", "<SysexMsg>", " Tck=5", " data='ZZ 4'",
                                   "</SysexMsg>", "<SysexMsg>", " data='F"};
    // The fixed seed repeats the same shuffles on each run with the same library, so a failing
    // round can be reproduced.
    std::mt19937 rng(9);
    for (int round = 0; round < 200; ++round) {
        std::vector<std::string> shuffled = lines;
        std::shuffle(shuffled.begin(), shuffled.end(), rng);
        // A number beyond 32 bits or beyond its field is an error for the
        // caller of the load; anything else reads.
        auto read = [&](auto &list, auto call) {
            // Reading goes on with the line after index, so -1 makes the first line part of the
            // input instead of treating it as an opening tag.
            int index = -1;
            try {
                call(list, index);
            } catch (const EConvertError &) {
            } catch (const ERangeError &) {
            }
            // The end tag passed below occurs nowhere in the lines, so the readers have to stop at
            // the end of the vector by themselves.
            EXPECT_LE(index, int(shuffled.size()));
        };
        TStrCounterColl texts;
        read(texts, [&](TStrCounterColl &l, int &i) { l.ReadText(shuffled, i, false, "</End>"); });
        TMetaStrCounterColl metas;
        read(metas, [&](TMetaStrCounterColl &l, int &i) { l.ReadText(shuffled, i, "</End>"); });
        TSysexCounterColl sysex;
        read(sysex, [&](TSysexCounterColl &l, int &i) { l.ReadText(shuffled, i, "</End>"); });
        // The order is checked after an exception too, since entries read before the error stay in
        // the list.
        EXPECT_TRUE(texts.InTickOrder());
        EXPECT_TRUE(metas.InTickOrder());
        EXPECT_TRUE(sysex.InTickOrder());
    }
}

TEST(TextCollections, RandomEditsKeepEveryListInTickOrder)
{
    std::mt19937 rng(77);
    TStrCounterColl texts;
    TMetaStrCounterColl metas;
    TSysexCounterColl sysex;
    auto tick = [&] { return int32_t(rng() % 5000); };
    for (int round = 0; round < 6000; ++round) {
        switch (rng() % 9) {
        case 0: texts.AddText(tick(), 0, "t", false); break;
        case 1: texts.InsertSorted(TStrCounter::CreateText(tick(), "s", 0, 0, false)); break;
        case 2: {
            // 1 << 20 is far beyond the end of the list. The order has to hold all the same, so
            // InsertEntry cannot take the given index as it stands.
            int index = rng() % 2 ? -1 : 1 << 20;
            metas.InsertEntry(Meta(tick(), 1, "m"), index);
            break;
        }
        case 3: sysex.AddSysex(tick(), Sysex({0xF0, 0xF7}), rng() % 2); break;
        case 4:
            // The test for an empty list also keeps the modulus from being 0, which would be
            // undefined.
            if (!texts.Empty())
                texts.DeleteItem(int(rng() % unsigned(texts.Count())));
            if (!sysex.Empty())
                sysex.DeleteItem(int(rng() % unsigned(sysex.Count())));
            break;
        case 5: {
            int32_t t = tick(), d = int32_t(rng() % 300);
            texts.InsertTime(t, d);
            metas.InsertTime(t, d);
            sysex.InsertTime(t, d);
            break;
        }
        case 6: {
            int32_t t = tick(), d = int32_t(rng() % 300);
            texts.DeleteTime(t, d);
            metas.DeleteTime(t, d);
            sysex.DeleteTime(t, d);
            break;
        }
        case 7:
            // This passes in about one of 180 rounds, some 33 times in the whole run. Rounding
            // after a factor of 0.5 can bring neighbouring entries onto one tick, but it must not
            // reverse them.
            if (rng() % 20 == 0) {
                double f = rng() % 2 ? 0.5 : 1.5;
                texts.ScaleTicks(f);
                metas.ScaleTicks(f);
                sysex.ScaleTicks(f);
            }
            break;
        case 8: {
            TStrCounterColl part;
            // Both ends are drawn separately, so the range is often reversed, and CopyRange has to
            // cope with that.
            texts.CopyRange(tick(), tick() + 100, 0, part);
            // Two repeats of a part as large as the list would triple it, so the limit keeps the
            // list from growing without bound over the rounds.
            if (texts.Count() < 3000)
                texts.RepeatInto(tick(), 100, part, 2);
            sysex.ShiftEarlier(int32_t(rng() % 20));
            break;
        }
        }
        // The assertion ends the test at the first bad round, because later edits would start from
        // a list already out of order. The printed round number tells which edit broke it.
        ASSERT_TRUE(texts.InTickOrder()) << round;
        ASSERT_TRUE(metas.InTickOrder()) << round;
        ASSERT_TRUE(sysex.InTickOrder()) << round;
    }
}
