// The part note index brought up to a part changed in a tick range answers
// at every tick and key as an index made anew from the changed part.
#include "engine/partnotes.h"

#include "song/events/collections.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace indexupdate {

struct TEventRow {
    int32_t Tick;
    uint8_t Status;
    uint8_t Key;
    uint8_t Velocity;
};

using TEvents = std::vector<TEventRow>;

// Rows need not come in tick order: PedalOver puts the pedal's two rows after the whole melody.
void Fill(TNoteCounterColl &notes, const TEvents &events)
{
    for (const TEventRow &e : events)
        notes.AddMsg(e.Tick, e.Status, e.Key, e.Velocity, 0, nullptr);
}

// Adds both ends of a note. At a tick that already has messages the new one joins them, otherwise
// the part gains a tick.
void AddNote(TNoteCounterColl &notes, int32_t on, int32_t off, uint8_t key)
{
    notes.AddMsg(on, 0x90, key, 90, 0, nullptr);
    notes.AddMsg(off, 0x80, key, 0, 0, nullptr);
}

// The opposite of AddNote: both ticks and the key must be those the note was written with. For a
// melody note, off is on + 8.
void DeleteNote(TNoteCounterColl &notes, int32_t on, int32_t off, uint8_t key)
{
    notes.DeleteMsgsAt(on, 0x90, key, -1);
    notes.DeleteMsgsAt(off, 0x80, key, -1);
}

// Keeps the order of the notes, so an updated index must also list them in the order of a new one.
std::vector<std::tuple<int32_t, int32_t, int>> Listed(const std::vector<TCarriedVoice::TNote> &notes)
{
    std::vector<std::tuple<int32_t, int32_t, int>> list;
    for (const TCarriedVoice::TNote &n : notes)
        list.emplace_back(n.Start, n.End, n.Key);
    return list;
}

// A melody of short notes on two alternating keys, one every ten ticks.
TEvents Melody(int32_t notes)
{
    TEvents events;
    for (int32_t i = 0; i < notes; ++i) {
        // The remainder is taken before the product: even notes get key 60, odd ones 64. Note 20
        // thus runs from 200 to 208 on key 60, and note 15 from 150 to 158 on key 64. The edits
        // find a note's key from its tick by the same sum, t / 10 % 2 * 4.
        const uint8_t key = uint8_t(60 + i % 2 * 4);
        events.push_back({i * 10, 0x90, key, 90});
        events.push_back({i * 10 + 8, 0x80, key, 0});
    }
    return events;
}

// The melody under a pedal note from tick 5 to 5 + 10 x length.
TEvents PedalOver(int32_t notes, int32_t length)
{
    // The pedal has two melody events under it for each unit of length: 514 for 257 and 510 for
    // 255. Deleting four notes brings the first down to 506, and adding four takes the second up
    // to 518, so these two cases cross the limit from opposite sides.
    TEvents events = Melody(notes);
    events.push_back({5, 0x90, 36, 90});
    events.push_back({5 + 10 * length, 0x80, 36, 0});
    return events;
}

// From and To go to Reads and Update as they stand, so they must take in every tick where Edit
// adds or deletes a message. The notes affected may reach beyond them.
struct TEditCase {
    std::string Name;
    TEvents Events;
    std::function<void(TNoteCounterColl &)> Edit;
    int32_t From, To;   // the ticks the edit may change
};

// The test library finds this by its name and the namespace of TEditCase, and prints the case's
// name instead of the raw bytes of the struct.
void PrintTo(const TEditCase &edit, std::ostream *out) { *out << edit.Name; }

// Several edits change notes outside their range. With the note-off at 208 taken, the note from
// 200 lasts until the next one of key 60, at 228, though the range ends at 210. A note-off added
// at 45 ends a note that began at 0, before its range of 40 to 60. With the note-off at 48 taken,
// the one at 60 ends the note instead.
const std::vector<TEditCase> EditCases = {
    {"key_moved_up_a_semitone", Melody(40),
     [](TNoteCounterColl &n) { DeleteNote(n, 200, 208, 60); AddNote(n, 200, 208, 61); }, 200, 210},
    {"note_deleted_with_its_ticks", Melody(40), [](TNoteCounterColl &n) { DeleteNote(n, 150, 158, 64); }, 150, 160},
    {"note_added_at_new_ticks", Melody(40), [](TNoteCounterColl &n) { AddNote(n, 153, 156, 72); }, 150, 160},
    {"note_lengthened_past_the_next", Melody(40),
     [](TNoteCounterColl &n) { n.DeleteMsgsAt(208, 0x80, 60, -1); n.AddMsg(226, 0x80, 60, 0, 0, nullptr); }, 200,
     230},
    {"off_of_a_sounding_note_taken", Melody(40), [](TNoteCounterColl &n) { n.DeleteMsgsAt(208, 0x80, 60, -1); },
     205, 210},
    {"off_given_to_a_note_that_never_ended", {{0, 0x90, 50, 90}, {10, 0x90, 60, 90}, {20, 0x80, 60, 0},
                                              {40, 0x90, 62, 90}, {50, 0x80, 62, 0}, {70, 0x90, 64, 90},
                                              {80, 0x80, 64, 0}},
     [](TNoteCounterColl &n) { n.AddMsg(45, 0x80, 50, 0, 0, nullptr); }, 40, 60},
    {"second_on_of_a_key_added", Melody(20), [](TNoteCounterColl &n) { n.AddMsg(104, 0x90, 60, 70, 0, nullptr); },
     100, 110},
    {"second_off_of_a_key_taken", {{0, 0x90, 60, 90}, {48, 0x80, 60, 0}, {60, 0x80, 60, 5}, {70, 0x90, 60, 90},
                                   {90, 0x80, 60, 0}},
     [](TNoteCounterColl &n) { n.DeleteMsgsAt(48, 0x80, 60, -1); }, 40, 50},
    {"first_ticks_changed", Melody(20), [](TNoteCounterColl &n) { DeleteNote(n, 0, 8, 60); AddNote(n, 2, 8, 59); },
     0, 10},
    {"last_ticks_changed", Melody(20),
     [](TNoteCounterColl &n) { DeleteNote(n, 190, 198, 64); AddNote(n, 190, 230, 65); }, 190, 240},
    {"range_emptied", Melody(30),
     [](TNoteCounterColl &n) { for (int32_t t = 100; t < 150; t += 10) DeleteNote(n, t, t + 8, uint8_t(60 + t / 10 % 2 * 4)); },
     100, 150},
    {"empty_range_filled", {{0, 0x90, 60, 90}, {10, 0x80, 60, 0}, {200, 0x90, 62, 90}, {210, 0x80, 62, 0}},
     [](TNoteCounterColl &n) { for (int32_t t = 50; t < 150; t += 5) AddNote(n, t, t + 3, uint8_t(40 + t % 30)); },
     50, 155},
    {"pedal_under_the_range_kept", PedalOver(400, 300),
     [](TNoteCounterColl &n) { DeleteNote(n, 1000, 1008, 60); AddNote(n, 1000, 1008, 62); }, 1000, 1010},
    // The pedal spans just over the events kept apart; fewer events under it
    // bring it back among the others, more take it further out.
    {"pedal_brought_back_by_deletions", PedalOver(400, 257),
     [](TNoteCounterColl &n) { for (int32_t t = 1000; t < 1040; t += 10) DeleteNote(n, t, t + 8, uint8_t(60 + t / 10 % 2 * 4)); },
     1000, 1040},
    {"pedal_taken_out_by_insertions", PedalOver(400, 255),
     [](TNoteCounterColl &n) { for (int32_t t = 1002; t < 1040; t += 10) AddNote(n, t, t + 4, 80); }, 1000, 1050},
    {"pedal_ended_in_the_range", PedalOver(400, 300),
     [](TNoteCounterColl &n) { n.AddMsg(1001, 0x80, 36, 0, 0, nullptr); }, 1000, 1010},
    {"pedal_started_in_the_range", PedalOver(400, 300),
     [](TNoteCounterColl &n) { n.DeleteMsgsAt(5, 0x90, 36, -1); n.AddMsg(1001, 0x90, 36, 80, 0, nullptr); }, 0,
     1010},
    {"controller_added", Melody(20), [](TNoteCounterColl &n) { n.AddMsg(100, 0xB0, 7, 100, 0, nullptr); }, 100,
     110},
};

// The notes sounding at every tick, and the note starting at every tick of
// the part with every key the part holds.
void ExpectSameAnswers(const TPartNoteIndex &updated, const TPartNoteIndex &fresh, const TMidiCounterColl &notes)
{
    // A failed ASSERT leaves only this function, and the test that called it goes on.
    ASSERT_EQ(updated.Indexed(), fresh.Indexed());
    std::vector<TCarriedVoice::TNote> expected, got;
    // An empty part has no last counter to read, so it is swept from -1 to 2.
    const int32_t last = notes.Count() > 0 ? notes.Counter(notes.Count() - 1)->Tick : 0;
    for (int32_t tick = -1; tick <= last + 2; ++tick) {
        fresh.NotesSoundingAt(tick, expected);
        updated.NotesSoundingAt(tick, got);
        ASSERT_EQ(Listed(got), Listed(expected)) << "tick " << tick;
    }
    std::vector<uint8_t> keys;
    // The first data byte of every message is taken, so in "controller_added" the controller
    // number 7 is asked for as a key as well; both indexes must answer alike there too.
    for (int c = 0; c < notes.Count(); ++c)
        for (int m = 0; m < notes.Counter(c)->Msgs.Count(); ++m)
            keys.push_back(notes.Counter(c)->Msgs.Msg(m)->Data1);
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    // A note can start only where the part has a message, so the ticks between are not asked. This
    // keeps the work small for the long parts: the pedal over 400 notes has 802 ticks.
    for (int c = 0; c < notes.Count(); ++c) {
        const int32_t tick = notes.Counter(c)->Tick;
        for (const uint8_t key : keys) {
            // Both start from the same value, so a note-off set by just one of the two indexes
            // shows.
            int32_t expectedOff = -7, gotOff = -7;
            ASSERT_EQ(updated.NoteStartingAt(tick, key, gotOff), fresh.NoteStartingAt(tick, key, expectedOff))
                << "tick " << tick << " key " << int(key);
            ASSERT_EQ(gotOff, expectedOff) << "tick " << tick << " key " << int(key);
        }
    }
}

class PartNoteIndexUpdate : public ::testing::TestWithParam<TEditCase> {};

TEST_P(PartNoteIndexUpdate, AnswersAsAnIndexMadeAnew)
{
    const TEditCase &edit = GetParam();
    TNoteCounterColl notes;
    Fill(notes, edit.Events);
    // Made before the edit and not const, because Update changes it. It keeps reading the same
    // part, so notes must outlive it.
    TPartNoteIndex index(notes);
    ASSERT_TRUE(index.Indexed());
    edit.Edit(notes);
    // Guards the case itself: if the index still read the part as it is, Update would have nothing
    // to do and the comparison would prove nothing.
    ASSERT_FALSE(index.Reads(edit.From, edit.To)) << "the edit changes nothing";
    ASSERT_TRUE(index.Update(edit.From, edit.To));
    // After the update the index must count as current again for the same range.
    EXPECT_TRUE(index.Reads(edit.From, edit.To));
    const TPartNoteIndex fresh(notes);
    ExpectSameAnswers(index, fresh, notes);
}

// The counters around the changes are compared from both ends of the range,
// over several leaves of the part's list where the pedal holds hundreds.
TEST_P(PartNoteIndexUpdate, AnswersAsAnIndexMadeAnewWhenTheRangeTakesTheWholePart)
{
    const TEditCase &edit = GetParam();
    TNoteCounterColl notes;
    Fill(notes, edit.Events);
    TPartNoteIndex index(notes);
    edit.Edit(notes);
    // The case's own range is not used. All ticks in the cases are 0 or more, so this range holds
    // every edit, along with long stretches that did not change.
    ASSERT_TRUE(index.Update(0, std::numeric_limits<int32_t>::max()));
    EXPECT_TRUE(index.Reads(0, std::numeric_limits<int32_t>::max()));
    const TPartNoteIndex fresh(notes);
    ExpectSameAnswers(index, fresh, notes);
}

INSTANTIATE_TEST_SUITE_P(Edits, PartNoteIndexUpdate, ::testing::ValuesIn(EditCases),
                         [](const auto &info) { return info.param.Name; });

// One index goes through all six updates and is compared after each, so an error left by one step
// shows there or in a later one.
TEST(PartNoteIndexUpdate, EditsInTurnAnswerAsAnIndexMadeAnew)
{
    TNoteCounterColl notes;
    Fill(notes, PedalOver(300, 200));
    TPartNoteIndex index(notes);
    for (int32_t step = 0; step < 6; ++step) {
        // The edits fall at 400, 700 and so on to 1900, all on notes of key 60 and all under the
        // pedal, which ends at 2005. Each new note lasts over the two melody notes that follow,
        // and its end at + 30 lies inside the updated range.
        const int32_t at = 400 + step * 300;
        DeleteNote(notes, at, at + 8, uint8_t(60 + at / 10 % 2 * 4));
        AddNote(notes, at + 1, at + 30, uint8_t(70 + step));
        ASSERT_TRUE(index.Update(at, at + 40));
        const TPartNoteIndex fresh(notes);
        ExpectSameAnswers(index, fresh, notes);
    }
}

// Update has to report a change that lies before the range it was given. The new note at 53 to 55
// is outside 150 to 160, so the answer must be false; taking the range alone would leave that note
// out of the index.
TEST(PartNoteIndexUpdate, TicksChangedBeforeTheRangeAreNotTakenForTheRange)
{
    TNoteCounterColl notes;
    Fill(notes, Melody(20));
    TPartNoteIndex index(notes);
    AddNote(notes, 53, 55, 70);
    EXPECT_FALSE(index.Update(150, 160));
}

} // namespace indexupdate
