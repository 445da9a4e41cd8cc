/*
 * Keeps copies of notes with starts relative to the earliest one, and fits them to a part at a
 * given tick and resolution. Take drops notes without length and sorts the rest by start; PlacedAt
 * relies on that order to stop at the part's end and returns new copies, leaving the clip as it
 * was.
 */
#include "editing/events/noteclip.h"
#include "song/document/startglobals.h"

#include "song/events/collections.h"
#include "song/events/midimsg.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A tick of the clip's resolution at another one, halves to even.
int64_t RescaledTick(int64_t tick, int32_t from, int32_t to)
{
    if (from == to || from <= 0)
        return tick;
    // From 480 to 240, tick 5 gives 2.5 and so 2, tick 7 gives 3.5 and so 4.
    return int64_t(std::nearbyint(double(tick) * to / from));
}

// Nothing of the key where the note would sound, and no note of the key
// sounding into it (one ending on its start does not).
bool ClipKeyFree(const TMidiCounterColl &notes, const TNoteMsg &note)
{
    if (!notes.IsRangeFreeForKey(note))
        return false;
    const TMidiMsg *last = nullptr;
    int32_t tick = 0;
    return notes.FindPrevMsg(0, note.Key, note.StartTick, last, tick) != 1 || last->EffectiveStatus() != 0x90 ||
           tick == note.StartTick;
}

}  // namespace

TNoteClip::TNoteClip() = default;
TNoteClip::~TNoteClip() = default;

void TNoteClip::Take(const TNoteList &notes, int32_t ticksPerQuarter)
{
    TNoteList copies;
    int32_t first = std::numeric_limits<int32_t>::max();
    for (const auto &note : notes)
        if (note && note->Length > 0) {
            copies.push_back(TNoteMsg::CreateCopy(*note));
            first = std::min(first, note->StartTick);
        }
    for (auto &copy : copies)
        copy->StartTick -= first;
    std::stable_sort(copies.begin(), copies.end(),
                     [](const auto &a, const auto &b) { return a->StartTick < b->StartTick; });
    notes_ = std::move(copies);
    ticksPerQuarter_ = std::max(1, ticksPerQuarter);
    NotifyClipsChanged();
}

void TNoteClip::Clear()
{
    notes_.clear();
    NotifyClipsChanged();
}

TNoteList TNoteClip::PlacedAt(int32_t tick, int32_t ticksPerQuarter, int32_t partLength,
                              const TMidiCounterColl &partNotes) const
{
    TNoteList placed;
    if (tick < 0 || tick >= partLength)
        return placed;
    for (const auto &note : notes_) {
        const int64_t start = tick + RescaledTick(note->StartTick, ticksPerQuarter_, ticksPerQuarter);
        // The end is rescaled instead of the length so that touching notes still touch: from 480
        // to 240 a note from 3 to 6 becomes 2 to 3, and one starting at 6 starts at 3.
        int64_t end = tick + RescaledTick(int64_t(note->StartTick) + note->Length, ticksPerQuarter_, ticksPerQuarter);
        if (start >= partLength)
            break;
        // Keeps at least one tick when start and end round to the same value, and cuts at the
        // part's end.
        end = std::min<int64_t>(std::max(end, start + 1), partLength);
        auto copy = TNoteMsg::CreateCopy(*note);
        copy->StartTick = int32_t(start);
        copy->Length = int32_t(end - start);
        if (ClipKeyFree(partNotes, *copy))
            placed.push_back(std::move(copy));
    }
    return placed;
}

TNoteClip &NoteClip()
{
    static TNoteClip clip;
    return clip;
}
