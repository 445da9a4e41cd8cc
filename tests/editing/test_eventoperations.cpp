// The controller, system exclusive and meta operations' edge cases, checked
// through undo and redo; what they send reaches the sender they are given.
#include "editharness.h"

#include "document/song.h"
#include "editing/events/eventoperations.h"
#include "editing/song/songbarpaste.h"
#include "editing/undorecords.h"
#include "song/document/clips.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/instruments/instrlib.h"

#include <gtest/gtest.h>

namespace eventops_tests {

using TCtrls = std::vector<std::tuple<int, int, int, int>>;   // tick, status, data 1, data 2

// Flattens the part's two levels, one counter for a tick and the messages in it, into a list in
// stored order. Callers that only care which messages are there sort it first; an unsorted
// comparison also checks the order within a tick.
TCtrls CtrlsOf(const TPart &part)
{
    TCtrls ctrls;
    for (int i = 0; i < part.Ctrls->Count(); ++i)
        for (int j = 0; j < part.Ctrls->Counter(i)->Msgs.Count(); ++j) {
            const TMidiMsg &msg = *part.Ctrls->Counter(i)->Msgs.Msg(j);
            ctrls.emplace_back(part.Ctrls->Counter(i)->Tick, msg.Status, msg.Data1, msg.Data2);
        }
    return ctrls;
}

// Track 2's part (0 to 1919) with the controllers given.
std::unique_ptr<TTapeSong> SongWithCtrls(const TCtrls &ctrls)
{
    auto song = SongWithPart();
    TPart &part = *song->GetPart(2, 0);
    // The part from SongWithPart may bring controllers of its own; clearing them leaves exactly
    // the ones given.
    part.Ctrls->ClearItems();
    for (auto [tick, status, data1, data2] : ctrls)
        part.Ctrls->AddMsg(tick, uint8_t(status), uint8_t(data1), uint8_t(data2), 0, nullptr);
    song->Track(2)->Condition = 0;
    return song;
}

// The comparison is made inside EXPECT_TRUE so that a failure prints the first difference and not
// two whole song texts.
void ExpectExactUndo(const TEditCheck &check)
{
    EXPECT_TRUE(check.Undone == check.Before) << FirstDifference(check.Undone, check.Before);
    EXPECT_TRUE(check.Redone == check.After) << FirstDifference(check.Redone, check.After);
}

// A request holds status, data 1, data 2, the previous data 1 and data 2, the tick and the type of
// edit. A pair of 255 means that no previous values are given. The types are 1 insert, 2 delete, 3
// change and 4 move, and a move is itself given as a delete and an insert.
TEST(EventOperations, ControllerEditsChangeWhatTheyName)
{
    const TCtrls start = {{0, 0xB0, 7, 100}, {30, 0xB0, 7, 90}, {30, 0xB0, 10, 64}, {96, 0xB0, 7, 80},
                          {97, 0xB0, 7, 70}, {50, 0xE0, 0, 64}};
    struct Case {
        const char *name;
        uint8_t editor;
        int type;
        std::vector<TCtrlMsg> requests;
        TCtrls expected;
    };
    // In the first case the requests stand at 0, 48 and 96. Controller 7 at tick 30 goes as well,
    // although no request names it, because it lies between them. The one at 97 is past the last
    // request and stays, as do controller 10 at 30 and the pitch bend at 50. In the third case two
    // messages of status 0xB0 share tick 30, and the previous values 10 and 64 pick the second.
    const Case cases[] = {
        {"a controller-roll delete clears every controller 7 from the first request to the last",
         ControllerRollEditor, 2,
         {TCtrlMsg(0xB0, 7, 100, 255, 255, 0, 2), TCtrlMsg(0xB0, 7, 0, 255, 255, 48, 2),
          TCtrlMsg(0xB0, 7, 80, 255, 255, 96, 2)},
         {{30, 0xB0, 10, 64}, {50, 0xE0, 0, 64}, {97, 0xB0, 7, 70}}},
        {"a change without previous values takes the first message of its status", EventListEditor, 3,
         {TCtrlMsg(0xE0, 0, 100, 255, 255, 50, 3)},
         {{0, 0xB0, 7, 100}, {30, 0xB0, 7, 90}, {30, 0xB0, 10, 64}, {50, 0xE0, 0, 100}, {96, 0xB0, 7, 80},
          {97, 0xB0, 7, 70}}},
        {"a change with previous values takes that message", EventListEditor, 3,
         {TCtrlMsg(0xB0, 10, 20, 10, 64, 30, 3)},
         {{0, 0xB0, 7, 100}, {30, 0xB0, 7, 90}, {30, 0xB0, 10, 20}, {50, 0xE0, 0, 64}, {96, 0xB0, 7, 80},
          {97, 0xB0, 7, 70}}},
        {"a move deletes and inserts", EventListEditor, 4,
         {TCtrlMsg(0xB0, 7, 80, 255, 255, 96, 2), TCtrlMsg(0xB0, 7, 80, 255, 255, 120, 1)},
         {{0, 0xB0, 7, 100}, {30, 0xB0, 7, 90}, {30, 0xB0, 10, 64}, {50, 0xE0, 0, 64}, {97, 0xB0, 7, 70},
          {120, 0xB0, 7, 80}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto song = SongWithCtrls(start);
        TRecordingUndoWindow window(song.get());
        const TEditCheck check = CheckEdit(window, [&](TTapeSong &s) {
            return DoCtrlEdit(s, c.editor, c.type, c.requests, true, s.GetPart(2, 0), 2);
        });
        // CheckEdit leaves the song as it is after the redo, so this reads the edited part. Both
        // lists are sorted because the start list is not in tick order and the order within a tick
        // is not the point here.
        TCtrls got = CtrlsOf(*song->GetPart(2, 0));
        std::sort(got.begin(), got.end());
        TCtrls expected = c.expected;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(got, expected);
        ExpectExactUndo(check);
    }
}

TEST(EventOperations, AnInsertOntoTheSameMessageRecordsNothing)
{
    auto song = SongWithCtrls({{10, 0xB0, 7, 100}});
    TPart &part = *song->GetPart(2, 0);
    // The edit still returns a record, but one with no items, so a caller has to look at the item
    // count and not just at the pointer.
    auto record = DoCtrlEdit(*song, EventListEditor, 1, {TCtrlMsg(0xB0, 7, 100, 255, 255, 10, 1)}, true, &part, 2);
    EXPECT_EQ(record->Items.Count(), 0);
    TPartClip clip;
    // Clip ticks count from the start of the clip, so tick 0 pasted at 10 meets the same volume
    // standing there.
    clip.Ctrls->AddMsg(0, 0xB0, 7, 100, 0, nullptr);
    auto pasted = NewCompound(13340);
    PasteCtrlsToPart(*pasted, *song, 2, 10, clip, part);
    EXPECT_EQ(pasted->Items.Count(), 0);
}

// An edit puts a controller in only where no message of its status and data 1
// stands at its tick: the value standing there stays, another controller at
// the tick comes in, and undo gives the song back byte for byte.
TEST(EventOperations, AControllerInsertedWhereItStandsKeepsTheStandingValue)
{
    // Bar 2 (from 384) starts with volume 50 and pan 64.
    const TCtrls start = {{0, 0xB0, 7, 100}, {10, 0xB0, 7, 100}, {384, 0xB0, 7, 50}, {384, 0xB0, 10, 64}};
    // Only the messages an edit is expected to add are listed; whatever the song started with must
    // still be there with its old values.
    struct Case {
        const char *name;
        std::function<std::unique_ptr<TUndoBasisObject>(TTapeSong &)> edit;
        TCtrls added;
    };
    const Case cases[] = {
        {"a volume of 50 and a pan inserted where a volume of 100 stands",
         [](TTapeSong &s) {
             return DoCtrlEdit(s, EventListEditor, 1,
                               {TCtrlMsg(0xB0, 7, 50, 255, 255, 10, 1), TCtrlMsg(0xB0, 10, 64, 255, 255, 10, 1)},
                               true, s.GetPart(2, 0), 2);
         },
         {{10, 0xB0, 10, 64}}},
        {"a clip's volume and pan pasted onto a tick with a volume",
         [](TTapeSong &s) {
             // Both clip messages land on tick 10. The volume of 50 gives way to the 100 standing
             // there, and only the pan comes in.
             TPartClip clip;
             clip.Ctrls->AddMsg(0, 0xB0, 7, 50, 0, nullptr);
             clip.Ctrls->AddMsg(0, 0xB0, 10, 64, 0, nullptr);
             auto compound = NewCompound(13340);
             PasteCtrlsToPart(*compound, s, 2, 10, clip, *s.GetPart(2, 0));
             return compound;
         },
         {{10, 0xB0, 10, 64}}},
        {"bar 2 pasted mixing over bar 1, which starts with a volume",
         [](TTapeSong &s) {
             // Bar 2 starts at 384 and is pasted to tick 0. Its volume of 50 meets the 100 there
             // and is left out, while its pan of 64 finds no pan at that tick and goes in.
             TTapeClip clip(64);
             s.CopyBarsToClip(2, 1, 4, true, clip);
             // With the song's own resolution set on the clip, clip ticks and song ticks have the
             // same length.
             clip.ClipTicksPerQuarter = s.ppQTickerRes;
             return DoPasteBarsToSong(s, clip, 1, 1, TBarPasteMode::Mix);
         },
         {{0, 0xB0, 10, 64}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto song = SongWithCtrls(start);
        TRecordingUndoWindow window(song.get());
        const TEditCheck check = CheckEdit(window, c.edit);
        // The expected list is the start list plus the additions, so a standing value that was
        // overwritten would show up as a difference.
        TCtrls expected = start;
        expected.insert(expected.end(), c.added.begin(), c.added.end());
        std::sort(expected.begin(), expected.end());
        TCtrls got = CtrlsOf(*song->GetPart(2, 0));
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, expected);
        EXPECT_TRUE(ExactEdit(check));
    }
}

// Two values of one controller at a tick (stored songs hold them): a delete
// of both, by request or by range, comes back as both.
TEST(EventOperations, UndoOfADeleteBringsBackTwoValuesOfOneControllerAtATick)
{
    const TCtrls start = {{10, 0xB0, 7, 100}, {10, 0xB0, 7, 50}};
    // The same two messages are deleted by two routes, first by a request for each value and then
    // by a tick range, since each route makes its own record.
    const std::function<std::unique_ptr<TUndoBasisObject>(TTapeSong &)> edits[] = {
        [](TTapeSong &s) {
            return DoCtrlEdit(s, EventListEditor, 2,
                              {TCtrlMsg(0xB0, 7, 100, 255, 255, 10, 2), TCtrlMsg(0xB0, 7, 50, 255, 255, 10, 2)},
                              true, s.GetPart(2, 0), 2);
        },
        [](TTapeSong &s) {
            auto compound = NewCompound(13341);
            // The range is given as length and then start: 1 tick from tick 10.
            compound->Items.Add(DeleteCtrlsInRange(s, 2, *s.GetPart(2, 0), 1, 10));
            return compound;
        },
    };
    for (const auto &edit : edits) {
        auto song = SongWithCtrls(start);
        const TCtrls before = CtrlsOf(*song->GetPart(2, 0));
        TRecordingUndoWindow window(song.get());
        const TEditCheck check = CheckEdit(window, edit);
        EXPECT_TRUE(ExactEdit(check));
        // The check ends with the delete redone, so the part is empty here, and one more undo is
        // needed to see the messages return.
        EXPECT_EQ(CtrlsOf(*song->GetPart(2, 0)), (TCtrls{}));
        ASSERT_TRUE(UndoRedo(window, true));
        // Neither list is sorted, so the two values must also come back in their old order, 100
        // before 50.
        EXPECT_EQ(CtrlsOf(*song->GetPart(2, 0)), before);
    }
}

TEST(EventOperations, RangeDeletesExcludeTheRangeEnd)
{
    // A length of 96 from tick 100 covers 100 to 195. The messages at 100 and 195 are the first
    // and last inside it, and the one at 196 stands on the excluded end.
    auto song = SongWithCtrls({{100, 0xB0, 7, 1}, {196, 0xB0, 7, 2}, {195, 0xC0, 5, 0}});
    TPart &part = *song->GetPart(2, 0);
    for (int32_t tick : {100, 196})
        part.Sysex->AddInOrder(std::make_unique<TSysexCounter>(tick, TSysexMsg::CreateFromBytes(
                                                                          std::array<uint8_t, 3>{0xF0, 1, 0xF7}.data(), 3)));
    // Both calls delete at once and return the record of what they took out.
    auto ctrls = DeleteCtrlsInRange(*song, 2, part, 96, 100);
    auto sysex = DeleteSysexInRange(*song, 2, part, 96, 100);
    EXPECT_EQ(CtrlsOf(part), (TCtrls{{196, 0xB0, 7, 2}}));
    ASSERT_EQ(part.Sysex->Count(), 1);
    EXPECT_EQ(part.Sysex->Entry(0)->Tick, 196);
    // The record has one item for each message removed: two controllers here, and one system
    // exclusive message below.
    EXPECT_EQ(ctrls->Items.Count(), 2);
    EXPECT_EQ(sysex->Items.Count(), 1);
}

// Several events share a tick here, so the tick alone can't tell undo where an event belongs. The
// edited message must return between its two neighbours, and the moved meta event to its place
// before the other one at tick 10.
TEST(EventOperations, ASysexChangeAndAMetaMoveUndoToTheirPlaces)
{
    auto song = SongWithCtrls({});
    TPart &part = *song->GetPart(2, 0);
    const auto bytes = [](uint8_t value) {
        const uint8_t raw[] = {0xF0, value, 0xF7};
        return TSysexMsg::CreateFromBytes(raw, 3);
    };
    // Messages added at an equal tick keep the order of adding, so the values 1, 2 and 3 stand at
    // indexes 0, 1 and 2.
    for (uint8_t value : {1, 2, 3})
        part.Sysex->AddInOrder(std::make_unique<TSysexCounter>(40, bytes(value)));
    const uint8_t text[] = {'a'};
    part.Metas->AddInOrder(std::make_unique<TMetaStrCounter>(10, 1, text, 1));
    part.Metas->AddInOrder(std::make_unique<TMetaStrCounter>(10, 6, text, 1));
    TRecordingUndoWindow window(song.get());
    const TSysexCounter fresh(40, bytes(9));
    // Type 3 is a change, and the index 1 after it picks the middle one of the three messages at
    // tick 40.
    ExpectExactUndo(CheckEdit(window, [&](TTapeSong &s) { return DoSysexEdit(s, 3, 1, fresh, s.GetPart(2, 0), 2); }));
    EXPECT_EQ(part.Sysex->Entry(1)->Msg->Data[1], 9);
    // The check left the change redone; undoing it shows that value 2 is back in the middle, and
    // the meta move then starts from the original messages.
    UndoRedo(window, true);
    EXPECT_EQ(part.Sysex->Entry(1)->Msg->Data[1], 2);
    const TMetaStrCounter moved(300, 1, text, 1);
    ExpectExactUndo(CheckEdit(window, [&](TTapeSong &s) {
        // A move takes the event as it stands and the event as it shall be; here only the tick
        // differs, 10 against 300.
        return DoPartMetaEdit(s, 4, *s.GetPart(2, 0)->Metas->Entry(0), &moved, *s.GetPart(2, 0), 2);
    }));
    ASSERT_EQ(part.Metas->Count(), 2);
    // The meta events stay in tick order, so the moved one now comes after the one left at tick
    // 10.
    EXPECT_EQ(part.Metas->Entry(1)->Tick, 300);
}

TEST(SendingEdits, AChangedControllerGoesToTheSenderOnItsTrackAndNowhereWithoutOne)
{
    const TInstrLib library("test.lbr", 5);
    auto song = SongWithCtrls({{10, 0xB0, 7, 100}, {20, 0xB0, 10, 64}});
    const TTrackHeader *track = song->Track(2);
    // This sender only collects what it is given, so the test can compare track, library and
    // bytes.
    TRecordingSender sender;
    // The false after the requests lets the edit send, and with a library and a sender both given
    // the new value goes out.
    DoCtrlEdit(*song, EventListEditor, 3, {TCtrlMsg(0xB0, 7, 55, 7, 100, 10, 3)}, false, song->GetPart(2, 0), 2,
               &library, &sender);
    auto set = NewCompound(13340);
    // This sets controller 10 at tick 20 from 64 to 90, a second way of changing a value that must
    // send as well.
    DoSetCtrlValue(*set, *song, 2, 90, 64, 10, 0xB0, 20, 0, *song->GetPart(2, 0), &library, &sender);
    using TMessage = TRecordingSender::TMessage;
    // Track and library are compared as pointers, so each message has to name this very track and
    // library, in the order of the edits.
    EXPECT_EQ(sender.Messages, (std::vector<TMessage>{{track, &library, {0xB0, 7, 55}}, {track, &library, {0xB0, 10, 90}}}));
    EXPECT_EQ(CtrlsOf(*song->GetPart(2, 0)), (TCtrls{{10, 0xB0, 7, 55}, {20, 0xB0, 10, 90}}));
    // The controller roll's edits (send set) and edits without a sender or library send nothing.
    sender.Messages.clear();
    // Each of the three edits gives the value left by the one before as its previous value: 55,
    // 56, then 57. They differ in what keeps them silent: the flag, the absent library and the
    // absent sender.
    DoCtrlEdit(*song, EventListEditor, 3, {TCtrlMsg(0xB0, 7, 56, 7, 55, 10, 3)}, true, song->GetPart(2, 0), 2,
               &library, &sender);
    DoCtrlEdit(*song, EventListEditor, 3, {TCtrlMsg(0xB0, 7, 57, 7, 56, 10, 3)}, false, song->GetPart(2, 0), 2,
               nullptr, &sender);
    DoCtrlEdit(*song, EventListEditor, 3, {TCtrlMsg(0xB0, 7, 58, 7, 57, 10, 3)}, false, song->GetPart(2, 0), 2,
               &library);
    EXPECT_TRUE(sender.Messages.empty());
    // The value has reached 58, so all three silent edits did change the song and only the sending
    // was left out.
    EXPECT_EQ(CtrlsOf(*song->GetPart(2, 0)), (TCtrls{{10, 0xB0, 7, 58}, {20, 0xB0, 10, 90}}));
}

}   // namespace eventops_tests
