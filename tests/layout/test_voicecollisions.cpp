// Unison heads of neighbouring voices and rests placed clear of the other voice.
#include "layout/linefixture.h"
#include "song/events/midimsg.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

constexpr int32_t Part = 0;

// A staff of one bar with voice lists 1..8.
class VoiceCollisions : public ::testing::Test {
protected:
    // The staff takes the raw track pointer, so the track must exist first. Members are built in
    // the order of their declaration, which is why track is declared before staff.
    VoiceCollisions() : track(MakePrintTrack(1, 0)), staff(true, track.get(), 0, 0, 0, 0, 0)
    {
        // Voice() takes entry 0 of a list without checking, so each of the voice lists needs its
        // one bar object, here spanning four quarters from tick 0.
        for (int v = 1; v <= TPageLineTrackObject::Voices; ++v)
            staff.BarNotes(v).push_back(std::make_unique<TBarNoteObject>(0, 4 * FixtureQ));
    }
    TBarNoteObject &Voice(int v) { return *staff.BarNotes(v)[0]; }
    // A note whose source carries the voice value of its note attribute (0: none).
    TNoteItem &Note(int v, uint8_t key, int32_t tick, uint8_t valueCode, int32_t voiceValue,
                    uint16_t flags = nfNoteStart)
    {
        TNoteItem &item = AddNote(Voice(v), key, tick, FixtureQ, valueCode, flags);
        // The messages are held by pointer, so their addresses stay valid when the vector grows.
        // The items keep only a raw pointer in Source, and clearing a voice leaves the messages
        // alive.
        messages.push_back(std::make_unique<TMidiMsg>(0x90, key, 100, 0, nullptr));
        if (voiceValue)
            messages.back()->SetVoice(Part, voiceValue, false);
        item.Source = messages.back().get();
        return item;
    }
    TNoteItem &Rest(int v, int32_t tick, uint8_t valueCode, int32_t length, uint16_t flags = 0)
    {
        // A rest is the same item type as a note, but without nfNoteStart by default and without a
        // Source message.
        return *Voice(v).AddItem(
            std::make_unique<TNoteItem>(69, tick, tick, tick + length, valueCode, flags, 0, 0));
    }

    std::unique_ptr<TPrintTrackObject> track;
    TPageLineTrackObject staff;
    std::vector<std::unique_ptr<TMidiMsg>> messages;
};

}  // namespace

TEST_F(VoiceCollisions, UnisonHeadsFollowTheVoiceValueAndTheValueCodes)
{
    // The codes fall as the values get longer: 4 is a half, 8 a quarter, 13 an eighth. A HeadMode
    // of 11 leaves the head out and 0 keeps it; HeadShift is set separately, so a left-out head
    // can still carry a shift.
    const struct {
        const char *name;
        int32_t voiceValue;
        uint8_t ownCode, partnerCode;
        uint8_t ownHead, ownShift, partnerHead, partnerShift;
    } cases[] = {
        {"equal values keep their heads", 10, 8, 8, 0, 0, 0, 0},
        {"9 gives the partner's head away", 9, 8, 4, 0, 0, 11, 0},
        {"10, own longer: the partner's head left out", 10, 8, 13, 0, 0, 11, 0},
        {"11, partner a half: heads side by side", 11, 8, 4, 11, 1, 0, 2},
        {"15, partner a quarter: no shift", 15, 13, 8, 11, 0, 0, 0},
        {"10, own half longer: partner's head out, shifted", 10, 4, 8, 0, 2, 11, 1},
        {"13, own longer: own head left out", 13, 4, 8, 11, 0, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Both lists are emptied for each case, or the pair of the previous case would still stand
        // at the same key and tick and could be matched instead.
        Voice(1).ClearItems();
        Voice(2).ClearItems();
        TNoteItem &own = Note(1, 67, 96, c.ownCode, c.voiceValue);
        // The partner's voice value is 14 in every case, so the differences between the results
        // come from the first note's value and the two codes.
        TNoteItem &partner = Note(2, 67, 96, c.partnerCode, 14);
        staff.ResolveUnisons(Part, 0, 1);
        EXPECT_EQ(own.HeadMode, c.ownHead);
        EXPECT_EQ(own.HeadShift, c.ownShift);
        EXPECT_EQ(partner.HeadMode, c.partnerHead);
        EXPECT_EQ(partner.HeadShift, c.partnerShift);
    }
}

TEST_F(VoiceCollisions, OnlyMergingNotesOfTheSameStepAndTickArePartners)
{
    // The note of voice 1 could merge, but each candidate in voice 2 fails on one point: another
    // step, no voice value, or hidden.
    Note(1, 67, 96, 8, 10);
    TNoteItem &otherStep = Note(2, 69, 96, 4, 10);
    TNoteItem &plain = Note(2, 67, 96, 4, 0);
    // The flags argument replaces the default instead of adding to it, so this note lacks
    // nfNoteStart as well as being hidden.
    TNoteItem &hidden = Note(2, 67, 96, 4, 10, nfHidden);
    EXPECT_EQ(staff.FindUnisonPartner(Part, 0, 67, 96, 2), nullptr);
    staff.ResolveUnisons(Part, 0, 1);
    EXPECT_EQ(otherStep.HeadMode, 0);
    EXPECT_EQ(plain.HeadMode, 0);
    EXPECT_EQ(hidden.HeadMode, 0);
    EXPECT_EQ(staff.FindUnisonPartner(Part, 1, 67, 96, 2), nullptr) << "no such bar";
    EXPECT_EQ(staff.FindUnisonPartner(Part, 0, 67, 96, 9), nullptr) << "no voice after the eighth";
    // The rejected candidates are still in the list, so the search has to pass over them to reach
    // this one.
    TNoteItem &partner = Note(2, 67, 96, 4, 13);
    EXPECT_EQ(staff.FindUnisonPartner(Part, 0, 67, 96, 2), &partner);
}

TEST_F(VoiceCollisions, RestOffsetsAgainstTheOtherVoice)
{
    const struct {
        const char *name;
        // These voices count from zero while the lists count from one, hence the + 1 wherever a
        // list is picked. Voice 0 is the upper one. Negative offsets move a rest up, positive ones
        // down.
        int restVoice, otherVoice;
        uint8_t clef, restCode;
        // Each step is worth 10 units at zoom 1. Going from step 34 to 38 moves the upper rest
        // from -60 to -100, and going from 27 down to 22 under clef 6 moves the lower one from 60
        // to 110. Zoom scales the result: the lower rest of code 6 gets 50 at zoom 0.5.
        uint8_t noteStep;
        double zoom;
        int32_t offset;
    } cases[] = {
        // Beside the other voice's notes a rest stands at least two spaces
        // (40 units) off the middle; where the notes reach past the middle,
        // two spaces past them (a quarter or shorter one step more).
        {"upper half rest over step 36", 0, 1, 0, 4, 36, 1.0, -40},
        {"upper long rest over step 38", 0, 1, 0, 8, 38, 1.0, -100},
        {"upper rest over a note below the middle", 0, 1, 0, 8, 33, 1.0, -40},
        {"upper rest over the middle line", 0, 1, 0, 8, 34, 1.0, -60},
        {"upper half rest, alto group", 0, 1, 2, 4, 26, 1.0, -60},
        {"lower short rest under step 30", 1, 0, 0, 4, 30, 1.0, 80},
        {"lower long rest under step 30", 1, 0, 0, 6, 30, 0.5, 50},
        {"lower rest, clef 6", 1, 0, 6, 8, 27, 1.0, 60},
        {"lower rest, clef 6, note far down", 1, 0, 6, 8, 22, 1.0, 110},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (int v : {1, 2})
            Voice(v).ClearItems();
        TBarNoteObject &rests = Voice(c.restVoice + 1);
        Rest(c.restVoice + 1, 96, c.restCode, FixtureQ);
        TNoteItem &note = Note(c.otherVoice + 1, 60, 96 + 24, 13, 0);
        // The step is set by hand after the note is added, so the case's step applies and not the
        // one belonging to key 60.
        note.Step = c.noteStep;
        note.EndTick = note.Tick + FixtureQ / 2;
        rests.First();
        // 99 is no expected result, so an offset the call leaves untouched fails the check below.
        int32_t offset = 99;
        EXPECT_TRUE(staff.RestOffset(c.restVoice, c.otherVoice, c.zoom, c.clef, offset, 96, &rests, 144));
        EXPECT_EQ(offset, c.offset);
    }
}

TEST_F(VoiceCollisions, AHiddenPartnerOfTheSameValueDecidesTheRest)
{
    // Two rests of the same value at one tick are not treated alike. Asked for the upper voice,
    // the call returns true and moves the rest down by 40; asked for the lower voice with the
    // upper one hidden, it returns false. The offset still holds 40 before that second call, so
    // the 0 proves it is written on a false return too.
    Rest(1, 96, 8, FixtureQ);
    Rest(2, 96, 8, FixtureQ, nfHidden);
    Voice(1).First();
    int32_t offset = 99;
    EXPECT_TRUE(staff.RestOffset(0, 1, 1.0, 0, offset, 96, &Voice(1), 144));
    EXPECT_EQ(offset, 40);

    Voice(1).ClearItems();
    Voice(2).ClearItems();
    Rest(2, 96, 8, FixtureQ);
    Rest(1, 96, 8, FixtureQ, nfHidden);
    Voice(2).First();
    EXPECT_FALSE(staff.RestOffset(1, 0, 1.0, 0, offset, 96, &Voice(2), 144));
    EXPECT_EQ(offset, 0);
}

// Rests of both voices at one tick, of two values, stand apart: each two
// spaces off the middle on its voice's side, where the other voice holds
// notes in the bar; where neither does, the rests stay put.
TEST_F(VoiceCollisions, RestsOfTwoValuesAtOneTickStandApart)
{
    const struct {
        const char *name;
        uint8_t upperCode, lowerCode;
        int32_t lowerLength;
        bool notesInBar;
        int32_t upperOffset, lowerOffset;
    } cases[] = {
        {"an eighth over a sixteenth", 13, 19, FixtureQ / 4, true, -40, 40},
        {"a quarter over an eighth", 8, 13, FixtureQ / 2, true, -40, 40},
        {"no notes in the bar", 13, 1, 4 * FixtureQ - 1, false, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (int v : {1, 2})
            Voice(v).ClearItems();
        // The rests can be hidden because RestOffsetInBar is told the tick, value code and length
        // of the rest directly, unlike RestOffset, which gets the list.
        Rest(1, 0, c.upperCode, FixtureQ / 2, nfHidden);
        Rest(2, 0, c.lowerCode, c.lowerLength, nfHidden);
        // The notes stand on the fourth quarter, well after the rests at tick 0. It is enough that
        // the bar holds notes at all for the rests to move apart.
        if (c.notesInBar) {
            Note(1, 72, 3 * FixtureQ, 8, 0).Step = 35;
            Note(2, 60, 3 * FixtureQ, 8, 0).Step = 28;
        }
        int32_t upper = 99, lower = 99;
        EXPECT_TRUE(staff.RestOffsetInBar(0, 1, 1.0, 0, upper, 0, 0, c.upperCode, FixtureQ / 2, 144));
        EXPECT_TRUE(staff.RestOffsetInBar(1, 0, 1.0, 0, lower, 0, 0, c.lowerCode, c.lowerLength, 144));
        EXPECT_EQ(upper, c.upperOffset);
        EXPECT_EQ(lower, c.lowerOffset);
    }
}

// A rest struck while the other voice holds a beamed or flagged note from
// before it stands clear of that note, as of one struck under it; a note
// that ended before the rest, or a quarter whose head stands clear, leaves
// it in place.
TEST_F(VoiceCollisions, ARestBesideAHeldNoteOfTheOtherVoiceStandsClearOfIt)
{
    const struct {
        const char *name;
        int restVoice, otherVoice;
        // The note starts at tick 0 and its last tick is the length less one, while the rest
        // starts at half a quarter. A full quarter therefore still sounds at the rest; a quarter
        // of that length has ended before it.
        int32_t noteLength;
        uint8_t noteCode, noteStep;
        // The distances match those for a note struck under the rest: step 30 is four steps below
        // the middle at 34, so 40 + 60 = 100, and step 36 is two above it, so 20 + 60 = 80
        // upwards.
        int32_t offset;
    } cases[] = {
        {"lower rest under a held eighth at step 30", 1, 0, FixtureQ, 13, 30, 100},
        {"upper rest over a held eighth at step 36", 0, 1, FixtureQ, 13, 36, -80},
        {"lower rest after the eighth ended", 1, 0, FixtureQ / 4, 13, 30, 0},
        {"lower rest beside a held quarter", 1, 0, FixtureQ, 8, 30, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (int v : {1, 2})
            Voice(v).ClearItems();
        Note(c.otherVoice + 1, 60, 0, c.noteCode, 0).Step = c.noteStep;
        Voice(c.otherVoice + 1).NoteItem(0)->EndTick = c.noteLength - 1;
        Rest(c.restVoice + 1, FixtureQ / 2, 19, FixtureQ / 4, nfHidden);
        int32_t offset = 99;
        EXPECT_TRUE(staff.RestOffsetInBar(c.restVoice, c.otherVoice, 1.0, 0, offset, FixtureQ / 2, 0, 19, FixtureQ / 4,
                                          144));
        EXPECT_EQ(offset, c.offset);
    }
}

TEST_F(VoiceCollisions, ARestOutsideItsVoiceListStaysPut)
{
    // This list belongs to none of the staff's voices. The call still returns true and sets the
    // offset to 0 instead of leaving the 99.
    TBarNoteObject stranger(0, 4 * FixtureQ);
    int32_t offset = 99;
    EXPECT_TRUE(staff.RestOffset(0, 1, 1.0, 0, offset, 96, &stranger, 144));
    EXPECT_EQ(offset, 0);
}

TEST_F(VoiceCollisions, StepLookupsOfTheOtherVoice)
{
    TBarNoteObject &v = Voice(3);
    const struct {
        int32_t tick, step, length;
    } notes[] = {{96, 30, 48}, {120, 40, 24}, {240, 45, 48}, {144, 20, 200}};
    for (const auto &n : notes)
        AddNote(v, uint8_t(n.step), n.tick, n.length, 13).Step = uint8_t(n.step);
    // Only notes that start within the given length from the tick count, and only up to the limit
    // of 144. From 96 over 200 ticks the note at 240 would fit, but it lies exactly 144 after the
    // tick and is left out, so the answer stays 40.
    EXPECT_EQ(HighestStepFrom(v, 96, 96, 144), 40);
    EXPECT_EQ(HighestStepFrom(v, 96, 200, 144), 40) << "not a dotted quarter or more after the tick";
    EXPECT_EQ(LowestStepFrom(v, 96, 96, 144), 20) << "a note starting under the rest counts, however long";
    EXPECT_EQ(LowestStepFrom(v, 96, 40, 144), 30);
    EXPECT_EQ(LowestStepFrom(v, 96, 300, 144), 20);
    // Nothing starts at or after 300, although the note from 144 is still sounding there. The
    // results are then the extremes 0 and 127, which a caller has to recognise as "no note".
    EXPECT_EQ(HighestStepFrom(v, 300, 96, 144), 0);
    EXPECT_EQ(LowestStepFrom(v, 300, 96, 144), 127);
}
