// The table of kinds: the record classes each Kind takes, the bar range a
// record touches, and the bytes records and stores hold.
#include "editharness.h"

#include "document/song.h"
#include "editing/noteappliers.h"
#include "editing/undoapply.h"
#include "editing/undokinds.h"
#include "editing/undorecords.h"
#include "song/document/part.h"
#include "song/document/undostore.h"
#include "song/events/graficcounter.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using TMake = std::function<std::unique_ptr<TUndoBasisObject>(uint8_t kind)>;

// The makers from Plain to Page pass the kind on to the constructor, so the table in the first
// test can pair a kind with a class that fits it or with one that does not.
const TMake Plain = [](uint8_t kind) { return std::make_unique<TUndoBasisObject>(13310, kind, 0); };
const TMake Noten = [](uint8_t kind) { return std::make_unique<TUndoNotenObject>(13310, kind, 0); };
const TMake Global = [](uint8_t kind) { return std::make_unique<TUndoGlobalObject>(13310, kind, 0); };
const TMake Takt = [](uint8_t kind) { return std::make_unique<TUndoTaktObject>(13310, kind, 0); };
const TMake Part = [](uint8_t kind) { return std::make_unique<TUndoPartObject>(13310, kind, 0); };
const TMake Page = [](uint8_t kind) { return std::make_unique<TUndoPageObject>(13310, kind, 0); };
// LineInfos and Band ignore the argument, because the calls that build them take no kind.
const TMake LineInfos = [](uint8_t) { return std::make_unique<TUndoLineInfosObject>(13236, 0); };
const TMake Band = [](uint8_t) { return TUndoBandObject::CreateTranspose(13366, 9, 2); };

}   // namespace

TEST(UndoKinds, EachKindTakesItsRecordClassesOnly)
{
    struct Case {
        uint8_t kind;
        TMake make;
        bool accepted;
    };
    // A kind may take several classes: 11 takes Noten, Page and LineInfos but refuses Takt. Taking
    // a derived class does not mean taking its base: 4 accepts Noten and refuses the plain record.
    const Case cases[] = {
        {0, Plain, true},   {0, Noten, true},   {1, Global, true},  {1, Takt, true},   {1, Noten, false},
        {2, Plain, false},  {3, Part, true},    {3, Noten, false},  {4, Noten, true},  {4, Plain, false},
        {5, Noten, true},   {5, Global, false}, {6, Plain, true},   {7, Noten, true},  {8, Noten, true},
        {9, Noten, true},   {9, Takt, false},   {10, Plain, false}, {11, Noten, true}, {11, Page, true},  {11, LineInfos, true}, {1, LineInfos, false},
        {11, Takt, false},  {12, Noten, true},  {13, Band, true},   {14, Plain, false}, {16, Takt, true},
        {16, Noten, false}, {17, Plain, false}, {200, Noten, false},
    };
    for (const Case &c : cases) {
        auto record = c.make(c.kind);
        // Sets the row's kind over whatever the maker left. Without this {1, LineInfos, false}
        // would check the kind from the record's own constructor instead of kind 1.
        record->Kind = c.kind;
        // The cast makes a failure print the kind as a number; a uint8_t would be streamed as a
        // character.
        EXPECT_EQ(UndoKindAccepts(*record), c.accepted) << int(c.kind);
    }
    TUndoShiftObject shift(13204, 0, 1, 0, 0, 60);
    EXPECT_TRUE(UndoKindAccepts(shift));
}

TEST(UndoKinds, BarRangesOfRecords)
{
    auto song = SongWithPart();   // 4/4 at 96 ticks per quarter: 384 ticks a bar
    // Result 2 means that from and to hold a range of bars. With result 1 the change reaches
    // everything and both stay 0.
    struct Case {
        const char *name;
        std::function<std::unique_ptr<TUndoBasisObject>()> record;
        int result;
        int32_t from, to;
    };
    const Case cases[] = {
        {"notes of the part",
         [] {
             // The note runs from tick 380 to 780. Tick 380 is still in bar 1 (0 to 383) and 780
             // falls in bar 3 (768 to 1151), hence bars 1 to 3.
             auto notes = PartRecord(ukNotes, 1, 2, 0);
             notes->Items.Add(std::make_unique<TNoteMsg>(60, 80, 0, 380, 400, 0, nullptr, 0));
             return Compound(std::move(notes));
         },
         2, 1, 3},
        {"a time signature: from bar 0 to the song's end",
         [] { return Compound(std::make_unique<TUndoTaktartObject>(13210, ukGlobal, 25)); }, 2, 0, 5},
        {"a key signature: everything", [] { return Compound(std::make_unique<TUndoGlobalObject>(13205, ukGlobal, 0)); },
         1, 0, 0},
        {"notes inside a compound inside the compound",
         [] {
             // The scan has to go down two levels to find this note; its ticks 800 to 810 lie in
             // bar 3.
             auto notes = PartRecord(ukNotes, 2, 2, 0);
             notes->Items.Add(std::make_unique<TNoteMsg>(60, 80, 0, 800, 10, 0, nullptr, 0));
             return Compound(Compound(std::move(notes)));
         },
         2, 3, 3},
        {"an arrangement symbol across staves",
         [] {
             auto score = std::make_unique<TUndoNotenObject>(13240, ukScore, 0);
             // The symbols sit in a record of their own inside another ukScore record. Tick 1200
             // lies in bar 4 (1152 to 1535); if the second symbol counted too, its tick 90 would
             // pull the start of the range to bar 1.
             auto symbols = std::make_unique<TUndoNotenObject>(13240, ukScore, 4);
             symbols->AddGraficChar(TGraficCharCounter(1200, 0, 0, 110, 0, 0, 0));
             symbols->AddGraficChar(TGraficCharCounter(90, 0, 0, 100, 0, 0, 0));   // another glyph: no range
             score->Items.Add(std::move(symbols));
             return Compound(std::move(score));
         },
         2, 4, 4},
        {"a margin: everything",
         [] { return Compound(std::make_unique<TUndoMarginObject>(13234, ukScore, 1, 0, 0, 0, 0, 0, 0, 0)); }, 1, 0,
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TUndoBarRange range = GetUndoBarRange(*song, *c.record());
        EXPECT_EQ(range.Result, c.result);
        EXPECT_EQ(range.FromBar, c.from);
        EXPECT_EQ(range.ToBar, c.to);
    }
}

TEST(UndoKinds, RecordsCountWhatTheyHoldAndStoresTheirRecords)
{
    auto song = SongWithPart();
    TRecordingUndoWindow window(song.get());
    TPart &part = *song->GetPart(2, 0);
    auto empty = PartRecord(ukNotes, 2, 2, 0);
    // Measured before DeleteNoteInto below adds to this same record, which from then on is no
    // longer empty.
    const size_t emptyBytes = UndoRecordBytes(*empty);
    auto one = PartRecord(ukNotes, 2, 2, 0);
    one->Items.Add(std::make_unique<TNoteMsg>(60, 80, 0, 0, 90, 0, nullptr, 0));
    const size_t payloadBytes = UndoRecordBytes(*one);
    DeleteNoteInto(*song, *empty, part, TNoteMsg(61, 80, 0, 96, 90, 0, nullptr, 0));
    const size_t heldBytes = UndoRecordBytes(*empty);   // the payload and the two messages taken out
    EXPECT_GT(payloadBytes, emptyBytes);
    EXPECT_GT(heldBytes, payloadBytes);

    size_t sizes[12] = {};
    for (int i = 0; i < 12; ++i) {
        auto record = PartRecord(ukNotes, 1, 2, 0);
        // Record i gets i + 1 notes, so the records differ in content and the sum at the end
        // depends on which of them the store kept. The starts move on by 10 ticks a record and the
        // notes last 5, so no record's notes overlap another's.
        for (int n = 0; n <= i; ++n)
            InsertNoteInto(*song, *record, part, TNoteMsg(uint8_t(30 + n), 80, 0, 600 + 10 * i, 5, 0, nullptr, 0));
        auto compound = Compound(std::move(record));
        // Measured before the push, since the push takes the compound away.
        sizes[i] = UndoRecordBytes(*compound);
        PushUndo(window, std::move(compound));
    }
    size_t kept = 0;
    // Of twelve records the first three, 0 to 2, have been dropped. Each kept one counts its own
    // bytes and one pointer, its place in the list.
    for (int i = 3; i < 12; ++i)   // depth 9: the nine newest
        kept += sizes[i] + sizeof(void *);
    EXPECT_EQ(UndoStoreBytes(song->UndoStore), sizeof(TUndoContainer) + kept);
}
