// Parts and part lists: their text and binary forms, copies, rescaling and
// the searches the editors and the style player use.
#include "binarytestutil.h"

#include "foundation/tickresolution.h"
#include "song/document/part.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// The end is the last tick that still belongs to the part, so 0 to 383 are 384 ticks, four
// quarters of 96.
std::unique_ptr<TPart> EmptyPart(int32_t start = 0, int32_t end = 383)
{
    return std::make_unique<TPart>("", start, end, 0, 2, 1, 0);
}

// The tick counts from the start of the part, not of the song, and the last argument is a length.
// In a part starting at 384 a note at 96 sounds at 480.
void AddNote(TPart &part, int32_t tick, uint8_t key, int32_t length)
{
    part.Notes->AddMsg(tick, 0x90, key, 100, 0, nullptr);
    part.Notes->AddMsg(tick + length, 0x80, key, 64, 0, nullptr);
}

// A part with every field set and an entry in each collection.
std::unique_ptr<TPart> FullPart()
{
    // Two bars of 384 ticks from bar 1 on: 384 + 2 * 384 - 1 = 1151.
    auto part = std::make_unique<TPart>("Intro", 384, 1151, 5, 3, 2, 1);
    part->LoopEnd = 1000;
    part->DoLoop = true;
    part->MainTrackNr = 3;
    part->nChilds = 2;
    part->MainPartNr = 1;
    // The text form writes the colour in decimal, so the round-trip test looks for 16744512.
    part->PartColor = 0x00FF8040;
    AddNote(*part, 0, 60, 96);
    AddNote(*part, 96, 64, 48);
    part->Ctrls->AddMsg(0, 0xB0, 7, 90, 0, nullptr);
    part->Ctrls->AddMsg(192, 0xC0, 5, 0, 0, nullptr);
    part->Symbols->AddSymbol(48, 10, 0, 65, 0, 12, 0, 0, nullptr);
    const uint8_t sysex[] = {0xF0, 0x41, 0x10, 0xF7};
    part->Sysex->AddSysex(24, TSysexMsg::CreateFromBytes(sysex, 4), false);
    const uint8_t marker[] = {'A', 'b'};
    int at = -1;
    part->Metas->InsertEntry(std::make_unique<TMetaStrCounter>(12, 6, marker, 2), at);
    part->Lyrics->AddText(0, 1, "la", false);
    part->Lyrics->AddText(96, 2, "lu", false);
    return part;
}

Lines TextOf(const TPart &part)
{
    Lines lines;
    // The second argument is the indentation of the outer tag; the lines inside get one more
    // space.
    part.WriteText(lines, "  ");
    return lines;
}

std::unique_ptr<TPart> PartFromText(const Lines &lines)
{
    // Reading starts from the template, so a key that the text leaves out keeps the template's
    // value. This is what allows the writer to drop defaults.
    auto part = TPart::CreateTemplate();
    int index = 0;
    part->ReadText(lines, index);
    return part;
}

TEST(Parts, AnEmptyPartIsWrittenAsSevenLines)
{
    EXPECT_EQ(TextOf(*EmptyPart()), (Lines{"  <PartData>", "   BeatStyle=BS_16tel", "   PartStart=0", "   PartEnd=383",
                                           "   TaktNum=1", "   StartTaktNr=0", "  </PartData>"}));
}

TEST(Parts, TheTextFormRoundTripsEveryFieldAndCollection)
{
    const Lines text = TextOf(*FullPart());
    EXPECT_EQ(TextOf(*PartFromText(text)), text);
    // Comparing two texts would not notice a field that the writer leaves out, as it would be
    // missing from both. So each key and section is also looked for by name.
    for (const char *key : {" DoLoop=TRUE", " LoopEnd=1000", " Condition=", " MainTrackNr=3", " nChilds=2",
                            " MainPartNr=1", " PartColor=16744512", "<NoteList>", "<CtrlList>", "<GraficList>",
                            "<SysexList>", "<MetaList>", "<LyricsList>"}) {
        bool found = false;
        for (const std::string &line : text)
            found = found || line.find(key) != std::string::npos;
        EXPECT_TRUE(found) << key;
    }
}

TEST(Parts, TheBinaryFormRoundTripsByteForByte)
{
    for (int16_t format : {3, 5}) {
        const auto bytes = Bytes(*FullPart(), TFileFormat::Of(format));
        bool atEnd = false;
        auto back = ReadFromBytes<TPart>(bytes, &atEnd, TFileFormat::Of(format));
        // The reader has to use up exactly the bytes written; in a list of parts a leftover would
        // shift every record after it.
        EXPECT_TRUE(atEnd) << format;
        EXPECT_EQ(Bytes(*back, TFileFormat::Of(format)), bytes) << format;
        // Format 3 does not carry everything: the text of the part read back is four lines
        // shorter. Format 5 loses none.
        EXPECT_EQ(TextOf(*back).size(), TextOf(*FullPart()).size() - (format == 5 ? 0 : 4)) << format;
    }
}

TEST(Parts, TheBinaryAndTextFormsCarryTheSameRecord)
{
    const auto bytes = Bytes(*FullPart());
    auto fromBinary = ReadFromBytes<TPart>(bytes);
    // Both directions are checked, binary to text and text back to binary, so a field known to
    // only one form would show up.
    EXPECT_EQ(TextOf(*fromBinary), TextOf(*FullPart()));
    EXPECT_EQ(Bytes(*PartFromText(TextOf(*fromBinary))), bytes);
}

TEST(Parts, TheDefaultColourIsLeftOutAndAnyOtherReadBack)
{
    auto part = EmptyPart();
    for (const std::string &line : TextOf(*part))
        EXPECT_EQ(line.find("PartColor"), std::string::npos);
    part->PartColor = 255;
    EXPECT_EQ(PartFromText(TextOf(*part))->PartColor, 255);
}

TEST(Parts, AMissingKeyKeepsTheTemplateValue)
{
    auto part = PartFromText({"<PartData>", "</PartData>"});
    EXPECT_EQ(part->PartEnd, TickerResolution.Whole - 1);
    EXPECT_EQ(part->BeatStyle, 2);
    EXPECT_EQ(part->TaktNum, 1);
    EXPECT_EQ(part->PartColor, DefaultPartColor);
}

TEST(Parts, ACopyHoldsEverythingTheOriginalHolds)
{
    auto original = FullPart();
    original->GridValues = {4, 5};
    auto copy = TPart::CreateCopy(*original);
    EXPECT_TRUE(copy->DoLoop);
    EXPECT_EQ(copy->LoopEnd, 1000);
    EXPECT_EQ(copy->GridValues, original->GridValues);
    EXPECT_FALSE(copy->Selected);
    EXPECT_EQ(TextOf(*copy), TextOf(*original));
    // The copy has its own collections, so an edit of its notes does not reach the original.
    EXPECT_NE(copy->Notes.get(), original->Notes.get());
}

TEST(Parts, RescalingScalesTheEndAsTheTickAfterIt)
{
    struct Case { int32_t start, end; double factor; int32_t newStart, newEnd; };
    for (const Case &c : {Case{0, 383, 2.0, 0, 767}, Case{384, 767, 0.5, 192, 383}, Case{96, 191, 5.0, 480, 959}}) {
        auto part = EmptyPart(c.start, c.end);
        AddNote(*part, 48, 60, 48);
        int lost = 0;
        // The end is scaled as the exclusive tick: (383 + 1) * 2 - 1 = 767. Scaling 383 itself
        // would give 766 and leave a gap of one tick before a following part at 768. The notes
        // count from the part start and scale by themselves, 48 becoming 96, 24 or 240.
        part->ScaleTicks(c.factor, lost);
        EXPECT_EQ(part->PartStart, c.newStart);
        EXPECT_EQ(part->PartEnd, c.newEnd);
        EXPECT_EQ(part->Notes->FirstTick(), int32_t(48 * c.factor));
        EXPECT_EQ(lost, 0);
    }
}

TEST(Parts, RescalingBeyondThirtyTwoBitsIsARangeError)
{
    auto part = EmptyPart(0, 2000000000);
    int lost = 0;
    // The scaled end, about 8,000,000,000, does not fit into 32 bits; the call throws instead of
    // wrapping around.
    EXPECT_THROW(part->ScaleTicks(4.0, lost), ERangeError);
}

TEST(Parts, APasteFitsUpToTheLastTickOfThePart)
{
    struct Case { int32_t offset; int mode; int32_t noteAt; bool fits; };
    // The pasted block is 96 ticks long: at 288 it ends with tick 383, the last of the part, and
    // at 289 it would need 384. In mode 0 notes from the offset on move by 96, so 200 becomes 296
    // and fits, while 300 becomes 396.
    const Case cases[] = {
        {288, 1, -1, true}, {289, 1, -1, false}, {0, 0, -1, true},
        {0, 0, 200, true},    // the note moves to 296
        {0, 0, 300, false},   // the note would move past the end
        {250, 0, 200, true},  // the note lies before the offset
    };
    for (const Case &c : cases) {
        auto part = EmptyPart();
        // A noteAt of -1 leaves the part empty. Length 0 puts both messages on one tick, so that
        // tick alone decides the case.
        if (c.noteAt >= 0)
            AddNote(*part, c.noteAt, 60, 0);
        EXPECT_EQ(part->CanPasteAt(c.offset, 1, 96, c.mode), c.fits) << c.offset << " " << c.noteAt;
    }
}

TEST(Parts, QueriesOverTheCollections)
{
    auto part = FullPart();
    // The program change at 192 is the last event, and the result is a song tick, with the part
    // start 384 added.
    EXPECT_EQ(part->LastEventTick(), 384 + 192);
    int low = 0, high = 0;
    EXPECT_TRUE(part->KeyRange(low, high));
    EXPECT_EQ(low, 60);
    EXPECT_EQ(high, 64);
    EXPECT_FALSE(EmptyPart()->KeyRange(low, high));
    EXPECT_TRUE(part->HasLyricVerse(2));
    EXPECT_FALSE(part->HasLyricVerse(3));
    EXPECT_FALSE(part->RangeIsEmpty(384, 385, false));
    // The ticks are song ticks and the end is exclusive, as a note starts at 480. Sysex, meta and
    // symbol entries lie in this range and do not count, nor does the note still sounding. With
    // true as the last argument, the next check also sees the program change at 384 + 192 = 576.
    EXPECT_TRUE(part->RangeIsEmpty(385, 480, false));
    EXPECT_FALSE(part->RangeIsEmpty(575, 577, true));
    std::vector<std::unique_ptr<TNoteMsg>> notes;
    EXPECT_EQ(part->NotesInRange(0, 143, notes), 1);   // the second note ends at 144
    EXPECT_EQ(notes[0]->Length, 96);
    std::vector<std::unique_ptr<TCtrlMsg>> ctrls;
    // The last tick belongs to the range here, since the entry at 192 is counted; SymbolsInRange
    // further down leaves its end out.
    EXPECT_EQ(part->CtrlsInRange(0, 192, ctrls), 2);
}

// The second part always starts at 384, so an end of 383 makes the two adjoin and 400 makes them
// overlap.
std::unique_ptr<TPartList> TwoParts(int32_t firstEnd)
{
    auto list = std::make_unique<TPartList>();
    list->Add(EmptyPart(0, firstEnd));
    list->Add(EmptyPart(384, 767));
    return list;
}

TEST(PartLists, FindPartAtTickReturnsTheLaterOfTwoOverlappingParts)
{
    auto list = TwoParts(400);
    TPart *part = nullptr;
    ASSERT_TRUE(list->FindPartAtTick(390, part));
    EXPECT_EQ(part, list->Part(1));
    ASSERT_TRUE(list->FindPartAtTick(100, part));
    EXPECT_EQ(part, list->Part(0));
    // Tick 768 is one past the last part. A miss resets the pointer left by the search before.
    EXPECT_FALSE(list->FindPartAtTick(768, part));
    EXPECT_EQ(part, nullptr);
}

TEST(PartLists, FindNextNoteWalksThePartsInOrder)
{
    auto list = TwoParts(383);
    AddNote(*list->Part(1), 10, 60, 10);
    int32_t tick = 0;
    int entry = 0, partIndex = 0;
    ASSERT_TRUE(list->FindNextNote(tick, entry, partIndex));
    // The result is a song tick: the part start 384 plus 10.
    EXPECT_EQ(tick, 394);
    EXPECT_EQ(partIndex, 1);
    // On a miss all three variables are overwritten, the part index with NoTick, so none of them
    // can be used to search on.
    tick = 767;
    EXPECT_FALSE(list->FindNextNote(tick, entry, partIndex));
    EXPECT_EQ(tick, NoTick);
    EXPECT_EQ(partIndex, NoTick);
    EXPECT_EQ(entry, -1);
}

TEST(PartLists, BarsStartsAndNeighbours)
{
    auto list = TwoParts(383);
    list->Part(1)->StartTaktNr = 1;
    list->Part(1)->TaktNum = 3;
    // The end bar is exclusive: start bar 1 plus 3 bars gives 4, and an empty list gives 0.
    EXPECT_EQ(list->EndBar(), 4);
    EXPECT_EQ(TPartList().EndBar(), 0);
    EXPECT_EQ(list->IndexOfPartStart(384), 1);
    EXPECT_EQ(list->IndexOfPartStart(383), -1);
    TPart *next = nullptr;
    EXPECT_TRUE(list->NextPart(list->Part(0), next));
    EXPECT_EQ(next, list->Part(1));
    // For the last part the call succeeds with a null next. False means that the part is not in
    // the list, so a caller has to look at both.
    EXPECT_TRUE(list->NextPart(list->Part(1), next));
    EXPECT_EQ(next, nullptr);
    auto stranger = EmptyPart();
    EXPECT_FALSE(list->NextPart(stranger.get(), next));
    EXPECT_TRUE(list->BoundariesOnGrid(0, 768, 96));
    EXPECT_FALSE(list->BoundariesOnGrid(100, 768, 96));
    // Ends are tested as the tick after them: 383 + 1 = 384 is a multiple of 96, while 350 + 1 =
    // 351 is not.
    list->Part(0)->PartEnd = 350;
    EXPECT_FALSE(list->BoundariesOnGrid(0, 768, 96));
}

TEST(PartLists, BothFormsRoundTripAndTheCopyIsDeep)
{
    auto list = TwoParts(383);
    list->Add(FullPart());
    Lines text;
    list->WriteText(text, " ");
    // WriteText leaves out the enclosing tags of the list, while ReadText needs the closing one to
    // know where to stop. It leaves index on that line, not behind it.
    text.insert(text.begin(), "<PartList>");
    text.push_back("</PartList>");
    TPartList fromText;
    int index = 0;
    fromText.ReadText(text, index, "</PartList>");
    EXPECT_EQ(index, int(text.size()) - 1);
    ASSERT_EQ(fromText.Count(), 3);
    const auto bytes = Bytes(*list);
    EXPECT_EQ(Bytes(fromText), bytes);
    EXPECT_EQ(Bytes(*ReadFromBytes<TPartList>(bytes)), bytes);
    EXPECT_EQ(Bytes(*TPartList::CreateCopy(*list)), bytes);
}

TEST(PartLists, AListCountBeyondTheBytesIsRefused)
{
    auto bytes = Bytes(*TwoParts(383));
    // With the low byte first, FF 7F is 32767, far more parts than the bytes hold, and the read
    // has to end in an exception.
    bytes[0] = 0xFF;   // the count
    bytes[1] = 0x7F;
    EXPECT_THROW(ReadFromBytes<TPartList>(bytes), SonaviaError);
}

// An old part of level 3: no child numbers, its texts kept apart.
TEST(Parts, AnOldPartOfLevelThreeKeepsItsTexts)
{
    TFileFormat format;
    format.Versions[5] = 3;
    const auto bytes = BytesWrittenBy(
        [](ValueWriter &w) {
            // The values have no names between them, so the order and width of each write must
            // match what the reader takes. A step added, dropped or moved here shifts all that
            // follow.
            w.WriteWord(251);
            WriteFormatString(w, "Old", 31);
            w.WriteByte(4);
            w.WriteInt32Raw(0);
            w.WriteInt32Raw(383);
            w.WriteInt32Raw(0);
            WriteVersionedInt(w, 1);
            w.WriteByte(0);
            WriteVersionedInt(w, 0);
            w.WriteByte(0);
            TNoteCounterColl notes;
            notes.AddMsg(0, 0x91, 60, 100, 0, nullptr);   // a channel nibble of an old file
            notes.AddMsg(96, 0x90, 60, 0, 0, nullptr);    // a note-off as note-on with velocity 0
            notes.WriteTo(w);
            TCtrlCounterColl().WriteTo(w);
            TGraficCollection().WriteTo(w);
            TSysexCounterColl().WriteTo(w);
            TStrCounterColl texts;
            texts.AddText(10, 0, "old", false);
            texts.WriteTo(w, true);
        },
        format);
    bool atEnd = false;
    auto part = ReadFromBytes<TPart>(bytes, &atEnd, format);
    EXPECT_TRUE(atEnd);
    EXPECT_EQ(part->PartName, "Old");
    // The old texts are not spread over the newer collections: they stay in OldTexts, and Metas
    // and Lyrics remain empty.
    ASSERT_TRUE(part->OldTexts);
    EXPECT_EQ(part->OldTexts->Count(), 1);
    EXPECT_TRUE(part->Metas->Empty());
    EXPECT_TRUE(part->Lyrics->Empty());
    EXPECT_EQ(part->MainTrackNr, -1);
    EXPECT_EQ(part->PartColor, DefaultPartColor);
    // Reading brings old notes into the present form: 0x91 loses its channel nibble, and the
    // note-on with velocity 0 becomes a real note-off.
    EXPECT_EQ(part->Notes->Counter(0)->Msgs.Msg(0)->Status, 0x90);
    EXPECT_EQ(part->Notes->Counter(1)->Msgs.Msg(0)->Status, 0x80);
}

TEST(SelectedParts, TheBarsOfASelectedPart)
{
    auto part = EmptyPart();
    part->StartTaktNr = 2;
    part->TaktNum = 3;
    TSelectedPartList list;
    // The entry gets a plain pointer to the part; the part is declared before the list and so
    // outlives it.
    list.Add(std::make_unique<TSelListObject>(5, part.get()));
    int32_t first = 0, end = 0;
    EXPECT_TRUE(list.FindPartBars(part.get(), first, end));
    EXPECT_EQ(first, 2);
    // The end is the bar after the last one, 2 + 3.
    EXPECT_EQ(end, 5);
    EXPECT_FALSE(list.FindPartBars(nullptr, first, end));
}

} // namespace

namespace {

TEST(Parts, NotesSoundingAtATick)
{
    auto part = EmptyPart();
    AddNote(*part, 0, 60, 96);
    AddNote(*part, 50, 64, 10);
    struct Case { int32_t tick; int count; };
    // A note counts from the tick after its start up to and including its note-off: the one from 0
    // to 96 is absent at 0 and present at 96. NotesSoundingAt of the collection leaves the
    // note-off tick out.
    for (const Case &c : {Case{0, 0}, Case{1, 1}, Case{55, 2}, Case{96, 1}, Case{97, 0}}) {
        std::vector<std::unique_ptr<TNoteMsg>> list;
        EXPECT_EQ(part->SoundingNotesAt(c.tick, list), c.count) << c.tick;
    }
}

TEST(Parts, StatusesAndNoteStatisticsOfARange)
{
    auto part = EmptyPart(384, 767);
    part->Ctrls->AddMsg(0, 0xB0, 7, 1, 0, nullptr);
    part->Ctrls->AddMsg(100, 0xE0, 0, 64, 0, nullptr);
    std::array<bool, 256> statuses{};
    // Song ticks with an exclusive end: the pitch bend at 384 + 100 = 484 falls just outside.
    part->MarkStatusesInRange(statuses, 384, 484);
    EXPECT_TRUE(statuses[0xB0]);
    EXPECT_FALSE(statuses[0xE0]);
    AddNote(*part, 0, 60, 10);
    AddNote(*part, 0, 64, 10);
    AddNote(*part, 20, 60, 10);
    std::array<bool, 128> keys{};
    EXPECT_EQ(part->NoteStats(2, keys, 384, 768), 2);
    // Mode 1 counts keys not yet marked and marks them, so keys carries over from call to call and
    // the same notes then give 0. Mode 2 before it left the table alone, or this count could not
    // be 2.
    EXPECT_EQ(part->NoteStats(1, keys, 384, 394), 2);
    EXPECT_EQ(part->NoteStats(1, keys, 384, 768), 0);   // every key marked already
    EXPECT_EQ(part->NoteStats(3, keys, 384, 768), 0);
    EXPECT_TRUE(part->NoteOffsNotMixed(10, 11));
    // These ticks count from the part start. Range 0 to 11 holds note-ons at 0 and note-offs at
    // 10, hence false; a range with note-offs alone or with no events gives true.
    EXPECT_FALSE(part->NoteOffsNotMixed(0, 11));
    EXPECT_TRUE(part->NoteOffsNotMixed(200, 300));
}

TEST(Parts, EntriesOfARange)
{
    auto part = FullPart();
    std::vector<const TStrCounter *> lyrics;
    // Verse 0 stands for all verses, while 2 picks out one of the two entries.
    EXPECT_EQ(part->LyricsInRange(0, 97, 0, lyrics), 2);
    lyrics.clear();
    EXPECT_EQ(part->LyricsInRange(0, 97, 2, lyrics), 1);
    std::vector<const TSysexCounter *> sysex;
    EXPECT_EQ(part->SysexInRange(24, 25, sysex), 1);
    // The list points to the part's own entries, not to copies, so it must not be used after the
    // part is gone.
    EXPECT_EQ(sysex[0], part->Sysex->Entry(0));
    std::vector<const TGraficCharCounter *> symbols;
    EXPECT_EQ(part->SymbolsInRange(0, 48, symbols), 0);
}

TEST(PartLists, NoteOnsForwardAndBackward)
{
    auto list = TwoParts(383);
    AddNote(*list->Part(0), 100, 60, 10);
    AddNote(*list->Part(1), 20, 62, 10);
    TPart *part = nullptr;
    int32_t tick = 101;
    // Key -1 accepts any key. The note at 100 lies before 101, so the search goes on into the
    // second part and gives 384 + 20 = 404.
    ASSERT_TRUE(list->FindNextNoteOn(tick, -1, part));
    EXPECT_EQ(tick, 404);
    EXPECT_EQ(part, list->Part(1));
    tick = 100;
    ASSERT_TRUE(list->FindNextNoteOn(tick, 60, part));
    EXPECT_EQ(tick, 100);
    tick = 500;
    // Searching back for key 60 passes over key 62 at 404. A hit overwrites tick with the song
    // tick found.
    ASSERT_TRUE(list->FindPrevNoteOn(tick, 60, part));
    EXPECT_EQ(tick, 100);
    tick = 101;
    EXPECT_FALSE(list->FindPrevNoteOn(tick, 60, part));
    EXPECT_EQ(part, nullptr);
}

TEST(PartLists, LyricLinesPerPartAndWrapped)
{
    auto list = TwoParts(383);
    list->Part(0)->Lyrics->AddText(0, 1, "Hel-", false);
    list->Part(0)->Lyrics->AddText(10, 1, "lo ", false);
    list->Part(0)->Lyrics->AddText(20, 2, "other", false);
    list->Part(0)->Lyrics->AddText(30, 1, "world", false);
    for (int i = 0; i < 12; ++i)
        list->Part(1)->Lyrics->AddText(i, 1, "word ", false);
    // Syllables of the verse are joined as they stand, so the spaces must come from the texts;
    // "other" belongs to verse 2 and is left out. Each part starts a new line, and the 60
    // characters of the second part are wrapped into two, the first with 51 to 56 characters.
    const auto lines = list->LyricLines(1);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Hel-lo world");
    EXPECT_GT(lines[1].size(), 50u);
    EXPECT_LE(lines[1].size(), 56u);
}

} // namespace
