/*
 * Drives the undo store through pushes, pops, deletions and clearing, and compares its two lists,
 * newest record first, with what each step should leave. The store owns a pushed record; a pop
 * moves it to the other list and hands out a plain pointer that the caller must not free. Records
 * beyond the depth leave the list at once but are freed later. The remaining tests build the kinds
 * of undo record and check which values their constructors and adders set, and that payloads are
 * copies or are owned by the record.
 */
#include "song/document/undostore.h"

#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "song/document/banddata.h"
#include "song/events/counters.h"
#include "song/events/graficcounter.h"
#include "song/document/part.h"
#include "song/instruments/instrdef.h"
#include "song/maps/keysigmap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The SubKind serves as the name of a record in these tests: SubKinds reads the same numbers back
// to show which records a list holds and in what order.
std::unique_ptr<TUndoBasisObject> Record(uint8_t subKind)
{
    return std::make_unique<TUndoBasisObject>(13200, ukCompound, subKind);
}

// The SubKinds of a list, newest first, as the store names its records.
std::vector<int> SubKinds(const TWoxList &list)
{
    std::vector<int> result;
    for (int i = 0; i < list.Count(); ++i)
        result.push_back(list.ItemAs<TUndoBasisObject>(i)->SubKind);
    return result;
}

// A record that counts its own freeing.
class TCountedRecord : public TUndoBasisObject {
public:
    explicit TCountedRecord(int &freed) : TUndoBasisObject(13200, ukCompound, 0), freed_(freed) {}
    ~TCountedRecord() override { ++freed_; }

private:
    // The counter is written in the destructor, so it has to outlive the store that owns the
    // record. The test declares it before the store for that reason.
    int &freed_;
};

} // namespace

TEST(UndoStore, PushKeepsTheNewestRecordsUpToTheDepth)
{
    TUndoContainer store(DefaultUndoDepth);
    for (int i = 1; i <= 10; ++i)
        store.Push(Record(uint8_t(i)));
    // Ten pushes against a default depth of nine push out only the oldest record, number 1.
    EXPECT_EQ(SubKinds(store.UndoList()), (std::vector<int>{10, 9, 8, 7, 6, 5, 4, 3, 2}));
}

TEST(UndoStore, ARecordDroppedBeyondTheDepthIsFreedInIdleTimeOrByTheNextPushOrClear)
{
    enum TFreeing { Idle, NextPush, Clearing };
    for (const TFreeing freeing : {Idle, NextPush, Clearing}) {
        int freed = 0;
        TUndoContainer store(1);
        store.Push(std::make_unique<TCountedRecord>(freed));
        // With depth 1 this push moves the counted record out of the list. It stays allocated for
        // now, so the counter is still 0 while HasDropped reports work to do.
        store.Push(Record(2));
        EXPECT_EQ(SubKinds(store.UndoList()), (std::vector<int>{2})) << freeing;
        EXPECT_EQ(freed, 0) << freeing;
        EXPECT_TRUE(store.HasDropped()) << freeing;
        if (freeing == Idle)
            store.FreeDropped();
        else if (freeing == NextPush)
            store.Push(Record(3));
        else
            store.Clear();
        // In the NextPush case record 2 has been dropped in its turn and waits, but it does not
        // count its freeing, so the expected number is 1 in all three cases.
        EXPECT_EQ(freed, 1) << freeing;
        // Another call must not free the same record again; the counter would go to 2.
        store.FreeDropped();
        EXPECT_EQ(freed, 1) << freeing;
    }
}

TEST(UndoStore, DepthZeroOrNegativeFreesEveryRecordAtOnce)
{
    for (int depth : {0, -5}) {
        TUndoContainer store(depth);
        // A depth of zero or less keeps nothing, so a caller cannot rely on the record after the
        // push, and undo is not available.
        store.Push(Record(1));
        EXPECT_FALSE(store.CanUndo()) << depth;
        EXPECT_EQ(store.PopUndo(), nullptr) << depth;
    }
}

TEST(UndoStore, PopUndoAndPopRedoMoveTheNewestRecordBetweenTheLists)
{
    TUndoContainer store(9);
    store.Push(Record(2));   // B
    store.Push(Record(1));   // A, newest
    // The pointer is only borrowed: the record now belongs to the redo list and lives as long as
    // the store keeps it there.
    TUndoBasisObject *a = store.PopUndo();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->SubKind, 1);
    EXPECT_EQ(SubKinds(store.UndoList()), (std::vector<int>{2}));
    EXPECT_EQ(SubKinds(store.RedoList()), (std::vector<int>{1}));
    // The same object comes back, not a copy, and it returns to the front of the undo list, which
    // restores the order from before the undo.
    EXPECT_EQ(store.PopRedo(), a);
    EXPECT_EQ(SubKinds(store.UndoList()), (std::vector<int>{1, 2}));
    EXPECT_TRUE(store.RedoList().Count() == 0);
}

TEST(UndoStore, PopOnEmptyListsGivesNull)
{
    TUndoContainer store(9);
    // An empty list is an ordinary answer and not an error, so callers have to test the result for
    // null.
    EXPECT_EQ(store.PopUndo(), nullptr);
    EXPECT_EQ(store.PopRedo(), nullptr);
}

TEST(UndoStore, PushAfterUndoEndsTheRedoHistory)
{
    TUndoContainer store(9);
    store.Push(Record(1));
    store.Push(Record(2));
    // Both records are undone first, so the redo list holds two when the next push discards them.
    // A new step makes the undone ones unreachable, and only record 3 remains.
    store.PopUndo();
    store.PopUndo();
    EXPECT_TRUE(store.CanRedo());
    store.Push(Record(3));
    EXPECT_FALSE(store.CanRedo());
    EXPECT_EQ(SubKinds(store.UndoList()), (std::vector<int>{3}));
}

// Only Push trims. After records 1 and 2 and one undo, pushing 3 gives {3, 1}, and pushing 4 gives
// {4, 3} with record 1 dropped. A pop moves one record across and leaves the sum of both lists
// unchanged, so undo and redo return to {4, 3} without another record being lost.
TEST(UndoStore, PopsDoNotApplyTheDepth)
{
    TUndoContainer store(2);
    store.Push(Record(1));
    store.Push(Record(2));
    store.PopUndo();
    store.Push(Record(3));   // clears the redo list
    store.Push(Record(4));
    store.PopUndo();
    store.PopRedo();
    EXPECT_EQ(SubKinds(store.UndoList()), (std::vector<int>{4, 3}));
}

TEST(UndoStore, DeleteUndoAtIgnoresIndexesOutsideTheList)
{
    TUndoContainer store(9);
    store.Push(Record(1));
    store.Push(Record(2));
    // With two records the valid indexes are 0 and 1. Index 2 lies just behind the end and -1
    // before the start, and both leave the list as it is. Index 0 is the newest record.
    store.DeleteUndoAt(2);
    store.DeleteUndoAt(-1);
    EXPECT_EQ(SubKinds(store.UndoList()), (std::vector<int>{2, 1}));
    store.DeleteUndoAt(0);
    EXPECT_EQ(SubKinds(store.UndoList()), (std::vector<int>{1}));
}

TEST(UndoStore, ClearFreesBothLists)
{
    TUndoContainer store(9);
    store.Push(Record(1));
    store.Push(Record(2));
    // One undo leaves a record in each list, so Clear has something to remove from both.
    store.PopUndo();
    store.Clear();
    EXPECT_FALSE(store.CanUndo());
    EXPECT_FALSE(store.CanRedo());
}

TEST(UndoRecords, DescriptionOfAMissingTextIsTheUndoTextWithItsDefault)
{
    // A number without a text gives the default ending instead of an empty string or an error. The
    // record constructor fetches its description the same way, and its Song stays null.
    EXPECT_EQ(GetUndoText(99999), " - .E.");
    TUndoBasisObject record(99999, ukNotes, 2);
    EXPECT_EQ(record.Description, " - .E.");
    EXPECT_EQ(record.Kind, ukNotes);
    EXPECT_EQ(record.SubKind, 2);
    EXPECT_EQ(record.Song, nullptr);
}

TEST(UndoRecords, ReverseItemsReversesTheSubRecords)
{
    TUndoBasisObject record(13200, ukCompound, 0);
    // Reversing an empty list is allowed and changes nothing, so callers need no check of the
    // count.
    record.ReverseItems();
    EXPECT_EQ(record.Items.Count(), 0);
    for (uint8_t sub : {1, 2, 3})   // X, Y, Z
        record.Items.Add(Record(sub));
    record.ReverseItems();
    EXPECT_EQ(SubKinds(record.Items), (std::vector<int>{3, 2, 1}));
}

TEST(UndoRecords, CreatedRecordsHoldTheirInitialValues)
{
    TUndoTaktartObject taktart(13210, ukGlobal, 25);
    EXPECT_EQ(taktart.Numerator, 4);
    EXPECT_EQ(taktart.Denominator, 4);
    EXPECT_EQ(taktart.Tick, 0);
    TUndoNotenObject noten(13312, ukNotes, 1);
    // Track, part and arrangement start at -1, which is no valid list position, while offsets,
    // ticks and codes start at 0. A time signature record starts as 4/4.
    EXPECT_EQ(noten.Track, -1);
    EXPECT_EQ(noten.PartIndex, -1);
    EXPECT_EQ(noten.Arrangement, -1);
    EXPECT_EQ(noten.Offset, 0);
    EXPECT_EQ(noten.ActionCode, 0);
    TUndoTaktObject takt(13307, ukPosition, 0);
    EXPECT_EQ(takt.Bar, 0);
    EXPECT_EQ(takt.Ticks, 0);
}

TEST(UndoRecords, GlobalPayloadsTakeTheValuesOfTheirAdders)
{
    TUndoGlobalObject record(13200, ukGlobal, 5);
    EXPECT_EQ(record.Index, 0);
    struct Row { TGlobalObj *entry; int32_t tick, second, value, current; };
    // The adders return pointers to entries that the record owns. The list is filled in the order
    // of the rows, which gives these five the indexes 0 to 4.
    const Row rows[] = {
        {record.AddGlobal(96, 7), 96, 0, 7, 7},
        {record.AddGlobalValue(192, -3), 192, 0, -3, -3},
        {record.AddGlobalFlag(12, true, 200), 12, 1, 200, 0},
        {record.AddGlobalFlag(12, false, 4), 12, 0, 4, 0},
        {record.AddGlobalPair(5, 6), 5, 6, 0, 0},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(row.entry->Tick, row.tick);
        EXPECT_EQ(row.entry->Second, row.second);
        EXPECT_EQ(row.entry->Value, row.value);
        EXPECT_EQ(row.entry->Current, row.current);
        EXPECT_EQ(row.entry->Spare, 0);
    }
    record.AddTonart(3, 288, 255);
    ASSERT_EQ(record.Values.Count(), 6);
    // The key entry is of another type than the five before it, so the index passed to ItemAs must
    // match the order of adding.
    auto *key = record.Values.ItemAs<TTonartObj>(5);
    EXPECT_EQ(key->BarNr, 3);
    EXPECT_EQ(key->Tick, 288);
    EXPECT_EQ(key->Tonart, 255);
}

TEST(UndoRecords, BandRecordsFillTheFieldsEachConstructorLeaves)
{
    struct Row { std::unique_ptr<TUndoBandObject> record; int32_t bar, slot; std::string text; uint16_t style;
                 int32_t flag; bool copy; };
    // Fields that a kind has no use for keep fixed values: style 31, empty text and flag 0. A
    // transposition carries its amount in BandBarIndex, here -5, so that field must be read
    // according to the kind of record. Only CreateBar takes over a bar copy.
    Row rows[] = {
        {TUndoBandObject::CreateChord(13222, 2, 4, 3, "Am7", 5), 4, 3, "Am7", 5, 0, false},
        {TUndoBandObject::CreateBar(13363, 8, 6, std::make_unique<TBandBar>(6, 4)), 6, 1, "", 31, 0, true},
        {TUndoBandObject::CreateFlag(13364, 3, 2, 4), 2, 1, "", 31, 4, false},
        {TUndoBandObject::CreateFlag2(13365, 5, 2, 1), 2, 1, "", 31, 1, false},
        {TUndoBandObject::CreateTranspose(13366, 9, -5), -5, 0, "", 31, 0, false},
    };
    for (const Row &row : rows) {
        // The cast makes the trace show a number, because a byte would be printed as a character.
        SCOPED_TRACE(int(row.record->SubKind));
        EXPECT_EQ(row.record->Kind, ukBand);
        EXPECT_EQ(row.record->BandBarIndex, row.bar);
        EXPECT_EQ(row.record->ChordSlot, row.slot);
        EXPECT_EQ(row.record->ChordText, row.text);
        EXPECT_EQ(row.record->ChordStyle, row.style);
        EXPECT_EQ(row.record->FlagCode, row.flag);
        EXPECT_EQ(row.record->BandBarCopy != nullptr, row.copy);
    }
}

TEST(UndoRecords, PartInfosKeepPositionsAndTheOwnedCopy)
{
    TUndoPartObject record(13280, ukPart, 1);
    auto part = std::make_unique<TPart>("Verse", 384, 767, 0, 0, 4, 1);
    // The address is taken before the move, so the test can tell that the record holds this very
    // part and not another copy.
    TPart *copy = part.get();
    TPartInfos *full = record.AddPart(3, 96, 1, 2, 384, std::move(part), "Verse");
    EXPECT_EQ(record.PartName, "Verse");
    EXPECT_EQ(full->TrackNr, 3);
    // The delta is the difference of the two ticks handed in: 384 - 96 = 288.
    EXPECT_EQ(full->StartDelta, 288);
    EXPECT_EQ(full->PartCopy.get(), copy);
    EXPECT_EQ(full->PositionsOnly, 0);

    // A range entry carries positions without a part: the copy is null and PositionsOnly is 1.
    // Code that uses the copy has to look at this flag or at the pointer first.
    TPartInfos *range = record.AddPartRange(5, 100, 200, 300);
    EXPECT_EQ(range->PartStart, 100);
    EXPECT_EQ(range->First, 200);
    EXPECT_EQ(range->Second, 300);
    EXPECT_EQ(range->Third, 0);
    EXPECT_EQ(range->StartDelta, 0);
    EXPECT_EQ(range->PartCopy, nullptr);
    EXPECT_EQ(range->PositionsOnly, 1);
    EXPECT_EQ(record.PartInfos.Count(), 2);
}

TEST(UndoRecords, TrackInfosTakeTheInstrumentNamesOrThePiano)
{
    TUndoTrackObject record(13270, ukTrack, 1);
    TInstrDef organ("Synth", "Organ", "Drawbar Organ");
    TTrackInfos *given = record.AddTrack(2, "Lead", -1, 1, 2, 3, 80, 5, &organ, 1);
    EXPECT_EQ(given->DeviceName, "Synth");
    EXPECT_EQ(given->FamilyName, "Organ");
    EXPECT_EQ(given->InstrName, "Drawbar Organ");
    EXPECT_EQ(given->HdrVolume, 80);
    EXPECT_EQ(given->MidiChannel, 5);
    EXPECT_EQ(given->ShowInMainScore, 1);

    // Without an instrument the names of the piano are filled in, so the entry has names to show
    // even then. The device name is compared with a newly made piano, as it is not fixed here.
    TTrackInfos *plain = record.AddTrack(4, "Bass", 7, 0, 0, 0, 100, 2, nullptr, 0);
    EXPECT_EQ(plain->FamilyName, "Piano");
    EXPECT_EQ(plain->InstrName, "acoustic Grand Piano");
    EXPECT_EQ(plain->DeviceName, TInstrDef::CreatePiano()->DeviceName);
    EXPECT_EQ(plain->Tag, 7);
}

TEST(UndoStore, DepthComesFromTheSettingsStoreWithItsDefault)
{
    // Without a settings store the default depth of nine is used, so null is an accepted argument.
    EXPECT_EQ(ReadUndoDepth(nullptr), 9);
    TConfigFile store("/nonexistent/undodepth.cfd", SettingsFileVersion);
    EXPECT_EQ(ReadUndoDepth(&store), 9);
    // The fallback of -1 would come back if the setting were missing, so 9 shows that the read has
    // written it.
    EXPECT_EQ(store.GetInteger(UndoDepthSettingId, -1), 9);   // the default was stored
    store.SetInteger(UndoDepthSettingId, 3);
    TUndoContainer depthThree(ReadUndoDepth(&store));
    EXPECT_EQ(depthThree.MaxDepth(), 3);
}

TEST(UndoRecords, TextPayloadsAreCopiesHoldingTheValuesToSwapIn)
{
    auto entry = TStrCounter::CreateText(96, "Am", 2, 5, false);
    auto other = TStrCounter::CreateText(96, "C7", 2, 5, true);
    TUndoNotenObject record(13225, ukText, 3);
    // The adders take references and put copies into the list, so the caller's entries can change
    // or go away without touching the undo data. A changed text keeps both forms together in one
    // item, as Entry and Other.
    record.AddStrCounter(*entry);
    record.AddChangedStr(*entry, *other);
    ASSERT_EQ(record.Items.Count(), 2);
    auto *copy = record.Items.ItemAs<TStrCounter>(0);
    EXPECT_NE(copy, entry.get());
    EXPECT_EQ(copy->Text, "Am");
    EXPECT_EQ(copy->Tick, 96);
    auto *changed = record.Items.ItemAs<TChangeStrCounter>(1);
    EXPECT_EQ(changed->Entry->Text, "Am");
    EXPECT_EQ(changed->Other->Text, "C7");
    EXPECT_TRUE(changed->Other->PressChg);

    TGraficCharCounter symbol(48, 3, 0, 182, -1, 0, 0);
    record.AddGraficChar(symbol);
    EXPECT_EQ(record.Items.ItemAs<TGraficCharCounter>(2)->Char, 182);

    // A global record collects its payloads in Values, while the note record above uses Items.
    TUndoGlobalObject global(13233, ukGlobal, 23);
    TMetaStrCounter meta(384);
    global.AddMetaStr(meta);
    global.AddStrCounter(*entry);
    EXPECT_EQ(global.Values.ItemAs<TMetaStrCounter>(0)->Tick, 384);
    EXPECT_EQ(global.Values.ItemAs<TStrCounter>(1)->Text, "Am");
}

TEST(UndoRecords, SysexPayloadOwnsItsMessage)
{
    TUndoNotenObject record(13350, ukSysex, 1);
    // The message moves into the payload and the payload into the record, so freeing the record
    // frees both.
    record.Items.Add(std::make_unique<TUndoSysexMsg>(-1, TSysexCounter::CreateEmpty()));
    auto *payload = record.Items.ItemAs<TUndoSysexMsg>(0);
    EXPECT_EQ(payload->Index, -1);
    ASSERT_NE(payload->Entry, nullptr);
}

TEST(UndoRecords, ScoreRecordsHoldTheirArguments)
{
    TUndoPrintSectionObject section(13400, ukPrintSection, 1);
    EXPECT_EQ(section.Arrangement, -1);
    EXPECT_EQ(section.SectionIndex, -1);
    EXPECT_EQ(section.State, 0);
    TUndoShowHideBarObject bars(13238, ukScore, 5, 2, 4, 9, 1);
    EXPECT_EQ(bars.Arrangement, 2);
    EXPECT_EQ(bars.FirstBar, 4);
    EXPECT_EQ(bars.LastBar, 9);
    EXPECT_EQ(bars.Show, 1);
    // The two further values come before the line and item index in the argument list. All are
    // plain integers, so a swap would still compile; different numbers for each make it show.
    TUndoMarginObject margin(13234, ukScore, 1, 3, 1, 120, 7, 8, 5, 6);
    EXPECT_EQ(margin.ItemCode, 3);
    EXPECT_EQ(margin.Value, 120);
    EXPECT_EQ(margin.LineIndex, 5);
    EXPECT_EQ(margin.ItemIndex, 6);
    EXPECT_EQ(margin.FurtherA, 7);
    EXPECT_EQ(margin.FurtherB, 8);
}
