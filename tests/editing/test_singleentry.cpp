// The single-entry routines and the appliers on a small part: what each
// finds, changes and puts back, with the cases where the old routines
// changed neighbours, lost fields or matched the wrong event.
#include "editharness.h"

#include "document/song.h"
#include "editing/entryappliers.h"
#include "editing/noteappliers.h"
#include "editing/undoapply.h"
#include "editing/undorecords.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/document/undostore.h"
#include "song/events/attributekinds.h"
#include "song/events/attributes.h"
#include "song/events/graficcollection.h"
#include "song/events/slurs.h"
#include "song/events/textcolls.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The messages of a collection, "tick:status:data1:data2" in list order.
std::string Msgs(const TMidiCounterColl &list)
{
    // Only tick, status and the two data bytes go into the text, so attributes and flags have to
    // be checked on the message itself. The status prints in decimal: 144 is 0x90 (note on), 128
    // is 0x80 (note off), 160 poly pressure, 176 a controller, 224 pitch bend. As the messages
    // follow list order, a comparison of two texts also catches messages of one tick that changed
    // places.
    std::string text;
    for (const TMidiCounter *counter : list)
        for (int j = 0; j < counter->Msgs.Count(); ++j) {
            const TMidiMsg &m = *counter->Msgs.Msg(j);
            text += std::to_string(counter->Tick) + ":" + std::to_string(m.Status) + ":" + std::to_string(m.Data1) +
                    ":" + std::to_string(m.Data2) + " ";
        }
    return text;
}

std::string Texts(const TStrCounterColl &list)
{
    // Just tick and text are shown, which tells entries of one tick apart. Fields such as xDelta
    // or Pos need their own checks.
    std::string text;
    for (const TStrCounter *e : list)
        text += std::to_string(e->Tick) + ":" + e->Text + " ";
    return text;
}

// Applies the record in a compound through the dispatch, as undo (true) or
// redo; what the record says it changes.
uint32_t Apply(TTapeSong &song, std::unique_ptr<TUndoBasisObject> &compound, bool undo)
{
    // The one song is passed for both song parameters. The aspects are read from the record, not
    // from what happened to the song, so they can name a change even when nothing was applied.
    ApplyUndoRecord(*compound, song, song, undo, nullptr);
    return RecordAspects(*compound);
}

TPart &PartOf(TTapeSong &song)
{
    // Track 2, part 0 is the place most records here name through the last two arguments of
    // PartRecord. The pointer is dereferenced unchecked, so the song must already hold that part.
    return *song.GetPart(2, 0);
}

}   // namespace

// Both notes go into one record, so a single undo has to take out both and a single redo has to
// bring both back.
TEST(NoteRoutines, UndoAndRedoOfInsertedNotesKeepTheirAttributes)
{
    auto song = SongWithPart();
    TPart &part = PartOf(*song);
    const std::string before = Msgs(*part.Notes);
    TAttributeList attributes;
    attributes.SetArtik(1, 3);
    // The second argument is the record's sub-kind: the tests pass 1 with an insertion, 2 with a
    // deletion and 3 with a change. Track and part index follow.
    auto record = PartRecord(ukNotes, 1, 2, 0);
    InsertNoteInto(*song, *record, part, TNoteMsg(70, 90, 10, 400, 50, 0, &attributes, 0));
    InsertNoteInto(*song, *record, part, TNoteMsg(71, 91, 11, 500, 1, 0, nullptr, 0));
    const std::string after = Msgs(*part.Notes);
    std::unique_ptr<TUndoBasisObject> compound = Compound(std::move(record));
    EXPECT_EQ(Apply(*song, compound, true), uint32_t(saNotes));
    EXPECT_EQ(Msgs(*part.Notes), before);
    Apply(*song, compound, false);
    EXPECT_EQ(Msgs(*part.Notes), after);
    TMidiMsg *on = nullptr, *off = nullptr;
    int32_t onTick = 0, offTick = 0;
    // An assertion that ends the test, as the note-on it returns through the reference is
    // dereferenced next. Msgs does not show attributes, so the redone note is looked up by start
    // and key.
    ASSERT_EQ(part.Notes->FindNoteStartingAt(400, 70, on, off, onTick, offTick), 1);
    ASSERT_TRUE(on->Attributes);
    EXPECT_EQ(on->Attributes->Count(), 1);
}

// Overlapping notes of one key: only the note of the record's start and
// length goes, and it comes back as it was.
TEST(NoteRoutines, DeleteTakesTheNoteOfTheRecordedStartAndLength)
{
    struct Case {
        int32_t start, length;
        std::string after;
    };
    // Key 50 starts at 100 and 102 and has note-offs at 101, 105 and 110, so a start alone does
    // not tell which note-off belongs to it. Start 100 with length 1 takes the off at 101, with
    // length 10 the off at 110. In the last case the off at 101 must survive although it is the
    // first one after the start.
    const Case cases[] = {
        {100, 1, "0:144:60:80 90:128:60:0 102:144:50:70 105:128:50:0 110:128:50:0 "},
        {102, 3, "0:144:60:80 90:128:60:0 100:144:50:70 101:128:50:0 110:128:50:0 "},
        {100, 10, "0:144:60:80 90:128:60:0 101:128:50:0 102:144:50:70 105:128:50:0 "},
    };
    for (const Case &c : cases) {
        // The trace number joins start and length: 100 and 10 show as 10010.
        SCOPED_TRACE(c.start * 100 + c.length);
        TTapeSong song("overlaps");
        auto part = std::make_unique<TPart>("Part", 0, 1919, 0, 2, 4, 1);
        // A note of another key, which has to come through each deletion untouched.
        part->Notes->AddMsg(0, 0x90, 60, 80, 0, nullptr);
        part->Notes->AddMsg(90, 0x80, 60, 0, 0, nullptr);
        for (const auto &[tick, status] : {std::pair{100, 0x90}, {101, 0x80}, {102, 0x90}, {105, 0x80}, {110, 0x80}})
            part->Notes->AddMsg(tick, uint8_t(status), 50, status == 0x90 ? 70 : 0, 0, nullptr);
        song.Track(2)->Parts->Add(std::move(part));
        // The unique_ptr was moved into the track's list, so the part is reached through the song
        // from here on.
        TPart &p = *song.GetPart(2, 0);
        const std::string before = Msgs(*p.Notes);
        auto record = PartRecord(ukNotes, 2, 2, 0);
        DeleteNoteInto(song, *record, p, TNoteMsg(50, 70, 0, c.start, c.length, 0, nullptr, 0));
        EXPECT_EQ(Msgs(*p.Notes), c.after);
        std::unique_ptr<TUndoBasisObject> compound = Compound(std::move(record));
        Apply(song, compound, true);
        EXPECT_EQ(Msgs(*p.Notes), before);
    }
}

// Equal messages are allowed to stand twice in the list. Undo must then remove one pair, not every
// message that matches.
TEST(NoteRoutines, ANotePlacedOnAnEqualOneLeavesItAndUndoTakesOnlyTheNewOne)
{
    auto song = SongWithPart();
    TPart &part = PartOf(*song);
    const std::string before = Msgs(*part.Notes);
    auto record = PartRecord(ukNotes, 1, 2, 0);
    // Same key, start and length as the note already there: 96 + 90 gives a second note-off at
    // 186.
    InsertNoteInto(*song, *record, part, TNoteMsg(61, 80, 0, 96, 90, 0, nullptr, 0));
    // The new note runs from 180 to 240, the existing one of key 62 from 192 to 282. Its note-off
    // falls inside the other note, so undo has to take the off at 240 and leave the one at 282.
    InsertNoteInto(*song, *record, part, TNoteMsg(62, 50, 0, 180, 60, 0, nullptr, 0));   // over the next of its key
    EXPECT_EQ(Msgs(*part.Notes), "0:144:60:80 90:128:60:0 96:144:61:80 96:144:61:80 180:144:62:50 "
                                 "186:128:61:0 186:128:61:0 192:144:62:80 240:128:62:0 282:128:62:0 "
                                 "288:144:63:80 378:128:63:0 ");
    std::unique_ptr<TUndoBasisObject> compound = Compound(std::move(record));
    Apply(*song, compound, true);
    EXPECT_EQ(Msgs(*part.Notes), before);
}

// A change swaps velocity, off velocity, length, flags and attributes; the
// same record turns the note back and forth.
TEST(NoteRoutines, AChangeSwapsEveryValueButStartAndKey)
{
    auto song = SongWithPart();
    TPart &part = PartOf(*song);
    const std::string before = Msgs(*part.Notes);
    TAttributeList attributes;
    attributes.SetArtik(1, 2);
    auto record = PartRecord(ukNotes, 3, 2, 0);
    // The length goes from 90 to 150, so the note-off moves from 186 to 96 + 150 = 246. That
    // carries it past the start of key 62 at 192, and the list must be put in order again.
    ChangeNoteInto(*song, *record, part, TNoteMsg(61, 120, 44, 96, 150, 4, &attributes, 0));
    const std::string after = Msgs(*part.Notes);
    EXPECT_EQ(after, "0:144:60:80 90:128:60:0 96:144:61:120 192:144:62:80 246:128:61:44 282:128:62:0 "
                     "288:144:63:80 378:128:63:0 ");
    // After the edit the payload holds what the note had before: velocity 80, length 186 - 96 =
    // 90, no flags and no attributes. These are the values the next undo puts in.
    const TNoteMsg &payload = *record->Items.ItemAs<TNoteMsg>(0);
    EXPECT_EQ(payload.Velocity, 80);
    EXPECT_EQ(payload.OffVelocity, 0);
    EXPECT_EQ(payload.Length, 90);
    EXPECT_EQ(payload.Flags, 0);
    EXPECT_EQ(payload.Attributes, nullptr);
    std::unique_ptr<TUndoBasisObject> compound = Compound(std::move(record));
    // Undo, redo and undo again; the direction follows from the expected text. The second undo
    // shows that the redo has put the old values back into the record.
    for (const std::string &expected : {before, after, before}) {
        Apply(*song, compound, expected == before);
        EXPECT_EQ(Msgs(*part.Notes), expected);
    }
}

TEST(NoteRoutines, ABowSwapsWithThePayloadsCopy)
{
    auto song = SongWithPart();
    TPart &part = PartOf(*song);
    TMidiMsg *on = nullptr, *off = nullptr;
    int32_t onTick = 0, offTick = 0;
    part.Notes->FindNoteStartingAt(0, 60, on, off, onTick, offTick);
    // The note's own bow ends at key 61 and the record's bow at key 62, so EndAbsKey tells which
    // of the two the note holds.
    on->EnsureAttributes().SetBow(1, 96, 96, 61, 0, true, 0);
    TAttributeList other;
    other.SetBow(1, 192, 192, 62, 1, true, 0);
    // Attr returns the base type, so the cast both checks the kind of attribute and gives access
    // to the bow.
    auto *bow = dynamic_cast<TBogenAttribut *>(other.Attr(0));
    ASSERT_NE(bow, nullptr);
    auto record = PartRecord(ukNotes, 19, 2, 0);
    record->Items.Add(std::make_unique<TUndoBogenAttribut>(60, 0, 0, *bow));
    std::unique_ptr<TUndoBasisObject> compound = Compound(std::move(record));
    // The redo can give 61 back only if this undo stored the note's bow in the record. The pointer
    // on is used across both calls, so the note-on must stay the same object.
    Apply(*song, compound, true);
    EXPECT_EQ(dynamic_cast<TBogenAttribut *>(on->Attributes->Attr(0))->EndAbsKey, 62);
    Apply(*song, compound, false);
    EXPECT_EQ(dynamic_cast<TBogenAttribut *>(on->Attributes->Attr(0))->EndAbsKey, 61);
}

TEST(NoteRoutines, AContainerOfADeletedPartAppliesNothingButSaysItChangesNotes)
{
    auto song = SongWithPart();
    const std::string before = Msgs(*PartOf(*song).Notes);
    // The container and its nested record name part index 1, while the notes compared are those of
    // part 0.
    auto container = PartRecord(ukNotes, 0, 2, 1);
    auto nested = PartRecord(ukNotes, 2, 2, 1);
    // The payload equals the first note of part 0 (key 60, velocity 80, start 0, length 90). Were
    // the record applied to that part instead, the comparison would show it.
    nested->Items.Add(std::make_unique<TNoteMsg>(60, 80, 0, 0, 90, 0, nullptr, 0));
    container->Items.Add(std::move(nested));
    std::unique_ptr<TUndoBasisObject> compound = Compound(std::move(container));
    // The aspects still name the notes although the song stays as it was, and the bar range comes
    // back with result 0.
    EXPECT_EQ(Apply(*song, compound, true), uint32_t(saNotes));
    EXPECT_EQ(Msgs(*PartOf(*song).Notes), before);
    EXPECT_EQ(GetUndoBarRange(*song, *compound).Result, 0);
}

TEST(NoteRoutines, AKeyShiftMovesTheNoteAndItsBowsAndTheOppositeShiftReturns)
{
    auto song = SongWithPart();
    TPart &part = PartOf(*song);
    TMidiMsg *on = nullptr, *off = nullptr;
    int32_t onTick = 0, offTick = 0;
    part.Notes->FindNoteStartingAt(96, 61, on, off, onTick, offTick);
    // The bow ends a semitone above its note, at 62 for key 61. The shift has to carry this end
    // key along, to 67 and back to 62.
    on->EnsureAttributes().SetBow(1, 96, 96, 62, 0, true, 0);
    // The record names the note by its tick 96 and key 61. Its Key follows each shift, so the same
    // record still fits the note at 66.
    TUndoShiftObject record(13204, 0, 2, 0, 96, 61);
    ShiftNoteKey(*song, record, 5);
    EXPECT_EQ(record.Key, 66);
    EXPECT_EQ(on->Data1, 66);
    EXPECT_EQ(off->Data1, 66);
    EXPECT_EQ(dynamic_cast<TBogenAttribut *>(on->Attributes->Attr(0))->EndAbsKey, 67);
    // 66 + 100 would be 166, so the whole shift is refused, not cut to 127. The -5 after it must
    // still find the note at 66.
    ShiftNoteKey(*song, record, 100);   // beyond 127: the key stays
    EXPECT_EQ(on->Data1, 66);
    ShiftNoteKey(*song, record, -5);
    EXPECT_EQ(on->Data1, 61);
    EXPECT_EQ(dynamic_cast<TBogenAttribut *>(on->Attributes->Attr(0))->EndAbsKey, 62);
}

TEST(ControllerRoutines, EachPayloadTakesOutAndPutsBackOneMessage)
{
    struct Case {
        const char *name;
        TCtrlMsg payload;
        std::string after;
    };
    // A payload need not match in full. Pressure is found by its key, so key 60 with value 1 takes
    // out the message with value 20. A bend of value 70 takes the second bend, and a value that is
    // not there takes the first. The two 255 stand for previous values that are not given. An
    // insertion that meets its controller or key leaves the list alone, so its undo must not
    // remove the message found there.
    const Case cases[] = {
        {"a controller of its number", TCtrlMsg(0xB0, 7, 100, 255, 255, 0, TCtrlMsg::ckDeleted),
         "0:176:10:64 0:224:0:64 0:224:0:70 0:160:64:30 0:160:60:20 "},
        {"the pitch bend of its value", TCtrlMsg(0xE0, 0, 70, 255, 255, 0, TCtrlMsg::ckDeleted),
         "0:176:7:100 0:176:10:64 0:224:0:64 0:160:64:30 0:160:60:20 "},
        {"a pitch bend of another value: the first", TCtrlMsg(0xE0, 0, 1, 255, 255, 0, TCtrlMsg::ckDeleted),
         "0:176:7:100 0:176:10:64 0:224:0:70 0:160:64:30 0:160:60:20 "},
        {"poly pressure of its key", TCtrlMsg(0xA0, 60, 1, 255, 255, 0, TCtrlMsg::ckDeleted),
         "0:176:7:100 0:176:10:64 0:224:0:64 0:224:0:70 0:160:64:30 "},
        {"an insert of a message that is there", TCtrlMsg(0xA0, 64, 30, 255, 255, 0, TCtrlMsg::ckInserted),
         "0:176:7:100 0:176:10:64 0:224:0:64 0:224:0:70 0:160:64:30 0:160:60:20 "},
        {"an insert of another value of a controller that is there",
         TCtrlMsg(0xB0, 7, 90, 255, 255, 0, TCtrlMsg::ckInserted),
         "0:176:7:100 0:176:10:64 0:224:0:64 0:224:0:70 0:160:64:30 0:160:60:20 "},
        {"an insert of a controller that is not there", TCtrlMsg(0xB0, 11, 90, 255, 255, 0, TCtrlMsg::ckInserted),
         "0:176:7:100 0:176:10:64 0:224:0:64 0:224:0:70 0:160:64:30 0:160:60:20 0:176:11:90 "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TTapeSong song("controllers");
        auto owned = std::make_unique<TPart>("Part", 0, 1919, 0, 2, 4, 1);
        // The reference is taken before the part goes into the track. Moving the unique_ptr leaves
        // the part and its collection where they are, so ctrls stays valid.
        TMidiCounterColl &ctrls = *owned->Ctrls;
        song.Track(2)->Parts->Add(std::move(owned));
        TPart &part = *song.GetPart(2, 0);
        // All six messages share one counter at tick 0 in just this order. The two bends differ in
        // value and the two pressures in key, which is what the cases choose between.
        auto counter = std::make_unique<TMidiCounter>(0);
        for (const auto &[status, d1, d2] : {std::tuple{0xB0, 7, 100}, {0xB0, 10, 64}, {0xE0, 0, 64}, {0xE0, 0, 70},
                                             {0xA0, 64, 30}, {0xA0, 60, 20}})
            counter->Msgs.Add(std::make_unique<TMidiMsg>(uint8_t(status), uint8_t(d1), uint8_t(d2), 0, nullptr));
        ctrls.Insert(0, std::move(counter));
        const std::string before = Msgs(ctrls);
        auto record = PartRecord(ukCtrl, 1, 2, 0);
        CtrlEditInto(song, *record, part, c.payload);
        EXPECT_EQ(Msgs(ctrls), c.after);
        std::unique_ptr<TUndoBasisObject> compound = Compound(std::move(record));
        Apply(song, compound, true);
        // Undo must give back the message itself at its old place: value 64 for the first bend,
        // not the 1 of the payload.
        EXPECT_EQ(Msgs(ctrls), before);
        Apply(song, compound, false);
        EXPECT_EQ(Msgs(ctrls), c.after);
    }
}

// A changed message without previous values takes them from the message it
// changes, so undo, redo and undo give the values back each time.
TEST(ControllerRoutines, AChangeCompletesItsPayloadAndTurnsBackAndForth)
{
    for (const uint8_t status : {uint8_t(0xB0), uint8_t(0xE0), uint8_t(0xC0)}) {
        SCOPED_TRACE(int(status));
        auto song = SongWithPart();
        TPart &part = PartOf(*song);
        part.Ctrls->AddMsg(48, status, 7, 20, 0, nullptr);
        const std::string before = Msgs(*part.Ctrls);
        auto record = PartRecord(ukCtrl, 3, 2, 0);
        CtrlEditInto(*song, *record, part, TCtrlMsg(status, 7, 99, 255, 255, 48, TCtrlMsg::ckChanged));
        const std::string after = Msgs(*part.Ctrls);
        // Without this check the comparisons below would also pass for a change that did nothing.
        EXPECT_NE(after, before);
        const TCtrlMsg &payload = *record->Items.ItemAs<TCtrlMsg>(0);
        // The edit has swapped the values: Data2 holds the 20 the message had and PrevData2 the
        // new 99, though the payload came in with 99 and 255.
        EXPECT_EQ(payload.Data2, 20);
        EXPECT_EQ(payload.PrevData2, 99);
        std::unique_ptr<TUndoBasisObject> compound = Compound(std::move(record));
        EXPECT_EQ(Apply(*song, compound, true), uint32_t(saPartEvents));
        EXPECT_EQ(Msgs(*part.Ctrls), before);
        Apply(*song, compound, false);
        EXPECT_EQ(Msgs(*part.Ctrls), after);
        Apply(*song, compound, true);
        EXPECT_EQ(Msgs(*part.Ctrls), before);
    }
}

TEST(TextRoutines, AChangedLyricTurnsBackAndForthKeepingBothTexts)
{
    auto song = SongWithPart();
    TPart &part = PartOf(*song);
    // Two lyrics at the same tick and line, so tick and line alone cannot tell which one is meant.
    // The second must stay as it is throughout.
    part.Lyrics->AddText(96, 1, "old", false);
    part.Lyrics->AddText(96, 1, "same", false);
    auto record = PartRecord(ukText, 3, 2, 0);
    auto changed = TStrCounter::CreateCopy(*part.Lyrics->Entry(0));
    changed->Text = "new";
    changed->xDelta = 12;   // a change that moves the lyric is found again
    // The changed entry is passed by plain pointer and stays owned by the test. Where it is left
    // out, as for the inserted lyric further on, the entry itself is the payload.
    TextEditInto(*song, *record, part, *part.Lyrics->Entry(0), changed.get());
    EXPECT_EQ(Texts(*part.Lyrics), "96:new 96:same ");
    std::unique_ptr<TUndoBasisObject> compound = Compound(std::move(record));
    Apply(*song, compound, true);
    EXPECT_EQ(Texts(*part.Lyrics), "96:old 96:same ");
    Apply(*song, compound, false);
    EXPECT_EQ(Texts(*part.Lyrics), "96:new 96:same ");
    // The compound holds the part's record, and that holds the change. After a redo its Entry
    // still carries the old text and its Other the new one, so neither side is lost.
    auto *change = compound->Items.ItemAs<TUndoNotenObject>(0)->Items.ItemAs<TChangeStrCounter>(0);
    EXPECT_EQ(change->Entry->Text, "old");
    EXPECT_EQ(change->Other->Text, "new");
    EXPECT_EQ(part.Lyrics->Entry(0)->xDelta, 12);
}

TEST(TextRoutines, ARedoneLyricKeepsEveryField)
{
    auto song = SongWithPart();
    TPart &part = PartOf(*song);
    auto entry = TStrCounter::CreateText(192, "la", 5, 7, true);
    // SuffixCode and yDelta are set by hand, beyond what CreateText takes. A redo that rebuilt the
    // lyric from the CreateText values alone would lose them.
    entry->SuffixCode = 2;
    entry->yDelta = 9;
    auto record = PartRecord(ukText, 1, 2, 0);
    TextEditInto(*song, *record, part, *entry);
    std::unique_ptr<TUndoBasisObject> compound = Compound(std::move(record));
    Apply(*song, compound, true);
    // The collection is empty here, so every field checked below comes out of the record.
    EXPECT_EQ(part.Lyrics->Count(), 0);
    Apply(*song, compound, false);
    ASSERT_EQ(part.Lyrics->Count(), 1);
    const TStrCounter &back = *part.Lyrics->Entry(0);
    EXPECT_EQ(back.Text, "la");
    EXPECT_EQ(back.Pos, 5);
    EXPECT_EQ(back.xDelta, 7);
    EXPECT_TRUE(back.PressChg);
    EXPECT_EQ(back.SuffixCode, 2);
    EXPECT_EQ(back.yDelta, 9);
}

TEST(MetaRoutines, AChangePairTurnsTheEventBackAndForthAndStaysInOrder)
{
    auto song = SongWithPart();
    TPart &part = PartOf(*song);
    // The bytes are passed with an explicit length of 3, without a terminating zero.
    const std::string oldText = "old", newText = "new";
    int index = -1;
    part.Metas->InsertEntry(std::make_unique<TMetaStrCounter>(48, 6, reinterpret_cast<const uint8_t *>(oldText.data()), 3),
                            index);
    // The event to change is described by an equal copy, not by the object in the list. The new
    // one differs in type too, 1 in place of 6, so undo has to bring back both type and text.
    const TMetaStrCounter old(48, 6, reinterpret_cast<const uint8_t *>(oldText.data()), 3);
    const TMetaStrCounter changed(48, 1, reinterpret_cast<const uint8_t *>(newText.data()), 3);
    auto record = PartRecord(ukMeta, 3, 2, 0);
    MetaEditInto(*song, *record, part, old, &changed);
    EXPECT_EQ(part.Metas->Entry(0)->GetDataText(), "new");
    std::unique_ptr<TUndoBasisObject> compound = Compound(std::move(record));
    EXPECT_EQ(Apply(*song, compound, true), uint32_t(saPartEvents));
    EXPECT_EQ(part.Metas->Entry(0)->GetDataText(), "old");
    EXPECT_EQ(part.Metas->Entry(0)->MetaType, 6);
    Apply(*song, compound, false);
    EXPECT_EQ(part.Metas->Entry(0)->GetDataText(), "new");
    // The record holds the pair as two items, the old event first. After an undo and a redo the
    // order must be unchanged.
    const TUndoNotenObject &items = *compound->Items.ItemAs<TUndoNotenObject>(0);
    EXPECT_EQ(items.Items.ItemAs<TMetaStrCounter>(0)->GetDataText(), "old");
    EXPECT_EQ(items.Items.ItemAs<TMetaStrCounter>(1)->GetDataText(), "new");
}

TEST(SysexRoutines, SongLevelMessagesAndANewMessageBeforeThoseOfItsTick)
{
    auto song = SongWithPart();
    // Both messages are framed by 0xF0 and 0xF7. Only the middle byte differs, and the checks on
    // Data[1] read it.
    const uint8_t first[] = {0xF0, 0x01, 0xF7}, added[] = {0xF0, 0x02, 0xF7};
    song->SysExColl.AddSysex(96, TSysexMsg::CreateFromBytes(first, 3), false);
    // Track and part are -1 for a message that belongs to the song itself, which is why no part is
    // passed to the edit.
    auto record = PartRecord(ukSysex, 1, -1, -1);
    SysexEditInto(*song, *record, nullptr,
                  TUndoSysexMsg(-1, std::make_unique<TSysexCounter>(96, TSysexMsg::CreateFromBytes(added, 3))));
    ASSERT_EQ(song->SysExColl.Count(), 2);
    EXPECT_EQ(song->SysExColl.Entry(0)->Msg->Data[1], 0x02);
    std::unique_ptr<TUndoBasisObject> compound = Compound(std::move(record));
    // Both messages lie at tick 96, so undo has to pick the added one by more than its tick. The
    // redo must place it in front again, not behind the other.
    Apply(*song, compound, true);
    ASSERT_EQ(song->SysExColl.Count(), 1);
    EXPECT_EQ(song->SysExColl.Entry(0)->Msg->Data[1], 0x01);
    Apply(*song, compound, false);
    EXPECT_EQ(song->SysExColl.Entry(0)->Msg->Data[1], 0x02);
}

TEST(SymbolRoutines, SubKindFourDoesNothingWhenRunDirectly)
{
    auto song = SongWithPart();
    TPart &part = PartOf(*song);
    part.Symbols->AddSymbol(48, 10, 0, 182, -1, 10, 0, 0, nullptr);
    auto record = PartRecord(ukSymbol, 4, 2, 0);
    // The record describes the symbol that is in the part. Were it run as an insertion or a
    // deletion, one of the two directions would change the count.
    record->AddGraficChar(*part.Symbols->Entry(0));
    std::unique_ptr<TUndoBasisObject> compound = Compound(std::move(record));
    Apply(*song, compound, true);
    Apply(*song, compound, false);
    EXPECT_EQ(part.Symbols->Count(), 1);
}

TEST(StaffTexts, AShiftClampedAtZeroIsUndoneByTheTicksItMoved)
{
    auto song = SongWithPart();
    // GetScoreData is asked only after this call. The assertions that follow end the test before a
    // missing score or staff could be dereferenced.
    song->EnsureScoreData();
    TScoreData *score = song->GetScoreData(0);
    ASSERT_NE(score, nullptr);
    ASSERT_GT(score->PrintSection->PrintTrackList->Count(), 0);
    const int staff = 0;
    TStrCounterColl &texts = *score->PrintSection->PrintTrackList->Track(staff)->FreeTrackTextList;
    texts.AddText(40, 0, "first", false);
    texts.AddText(40, 0, "second", false);
    // The copy describes the second of two texts at tick 40, so the shift has to move "second" and
    // leave "first".
    auto entry = TStrCounter::CreateCopy(*texts.Entry(1));
    // A shift of -100 from tick 40 stops at 0, so the result is -40. Going back by 40 returns the
    // text to its place; going back by the requested 100 would put it at tick 100.
    const int32_t moved = ShiftStaffText(*song, 0, staff, -100, *entry);
    EXPECT_EQ(moved, -40);
    EXPECT_EQ(Texts(texts), "0:second 40:first ");
    ShiftStaffText(*song, 0, staff, -moved, *entry);
    EXPECT_EQ(Texts(texts), "40:first 40:second ");

    auto changed = TStrCounter::CreateCopy(*texts.Entry(1));
    changed->Text = "other";
    TChangeStrCounter change(*changed, *texts.Entry(1));   // the second of two texts at one tick
    // The swap exchanges the text in the list with the one in change, so a second call with the
    // same object turns it back.
    EXPECT_TRUE(SwapStaffText(*song, 0, staff, change));
    EXPECT_EQ(Texts(texts), "40:first 40:other ");
    EXPECT_TRUE(SwapStaffText(*song, 0, staff, change));
    EXPECT_EQ(Texts(texts), "40:first 40:second ");
    // A staff number beyond the list is answered with false.
    EXPECT_FALSE(SwapStaffText(*song, 0, staff + 50, change));
}
