/*
 * Judges from two tracks alone whether they can be the two hands of one keyboard.
 * UnnamedKeyboardPair settles who they are, by channel, program and name, while NotesLieAbove and
 * NotesLieUnder settle where they play, by counting the struck notes per key and comparing the
 * keys reached at given shares of the counts. The tests keep no state and may run in either order,
 * but the order of the arguments matters, as the first track is taken for the upper one.
 */
#include "document/keyboardpairs.h"

#include "platform/resources/gmtables.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/events/midimsg.h"
#include "song/instruments/instrdef.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <string_view>

namespace {

constexpr uint8_t PairDrumChannel = 9;

std::string_view TrimmedName(std::string_view name)
{
    const size_t first = name.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    // Both ends are indexes, so the length needs the 1: "  Piano " has its first letter at 2 and
    // its last at 6, which gives 5. The check above guarantees that a last letter exists.
    return name.substr(first, name.find_last_not_of(" \t") - first + 1);
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // The casts keep tolower defined for bytes above 127, which are negative where char
               // is signed.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}


// How many notes the track strikes at each key.
using TKeyCounts = std::array<int64_t, 128>;

TKeyCounts StruckKeys(const TTrackHeader &track)
{
    TKeyCounts counts{};
    for (int p = 0; p < track.Parts->Count(); ++p)
        for (const TMidiCounter *c : *track.Parts->Part(p)->Notes)
            for (int m = 0; m < c->Msgs.Count(); ++m) {
                const TMidiMsg &msg = *c->Msgs.Msg(m);
                // In MIDI a note-on with velocity 0 releases the key, so it is not counted as
                // struck.
                if (msg.EffectiveStatus() == 0x90 && msg.Data2 > 0)
                    ++counts[msg.Data1 & 0x7F];
            }
    return counts;
}

// The key below which a share (num / den) of the struck notes lie, -1
// without notes.
int KeyAtShare(const TKeyCounts &counts, int64_t num, int64_t den)
{
    int64_t total = 0;
    for (const int64_t n : counts)
        total += n;
    if (total == 0)
        return -1;
    // Multiplied before dividing, as num / den alone would be 0. Of 8 notes a quarter gives 2, and
    // the key of the third lowest note is returned, the first to bring the sum above 2.
    const int64_t wanted = total * num / den;
    int64_t below = 0;
    for (size_t key = 0; key < counts.size(); ++key) {
        below += counts[key];
        if (below > wanted)
            return int(key);
    }
    return int(counts.size()) - 1;
}

}  // namespace

bool KeyboardProgram(uint8_t program) { return program <= 7 || (program >= 16 && program <= 23 && program != 22); }

bool TrackNamedAfterProgram(const TTrackHeader &track)
{
    const std::string_view name = TrimmedName(track.TrackName);
    if (name.empty())
        return true;
    const auto programs = GMPrograms();
    if (track.SetupByte < programs.size() && SameNameIgnoringCase(name, programs[track.SetupByte]))
        return true;
    // With a device, the import names it after the device's instrument.
    const TInstrDef *instrument = track.InstrDef.get();
    return instrument && ((!instrument->InstrName.empty() && SameNameIgnoringCase(name, instrument->InstrName)) ||
                          (!instrument->FamilyName.empty() && SameNameIgnoringCase(name, instrument->FamilyName)));
}

bool UnnamedKeyboardPair(const TTrackHeader &upper, const TTrackHeader &lower)
{
    return upper.MidiChannel != PairDrumChannel && lower.MidiChannel != PairDrumChannel &&
           upper.SetupByte == lower.SetupByte && KeyboardProgram(upper.SetupByte) && TrackNamedAfterProgram(upper) &&
           TrackNamedAfterProgram(lower);
}

bool NotesLieUnder(const TTrackHeader &upper, const TTrackHeader &lower)
{
    const int upperLow = KeyAtShare(StruckKeys(upper), 1, 4), lowerHigh = KeyAtShare(StruckKeys(lower), 3, 4);
    // A track without notes gives -1 and so lies neither under nor over another.
    return upperLow >= 0 && lowerHigh >= 0 && lowerHigh < upperLow;
}

bool NotesLieAbove(const TTrackHeader &upper, const TTrackHeader &lower)
{
    // The hands meet about middle C: the upper one mostly over it, its low
    // notes within an octave of it, the lower one the other way round.
    constexpr int MiddleC = 60, Octave = 12;
    const TKeyCounts high = StruckKeys(upper), low = StruckKeys(lower);
    const int upperLow = KeyAtShare(high, 1, 4), lowerHigh = KeyAtShare(low, 3, 4);
    if (upperLow < 0 || lowerHigh < 0 || upperLow <= lowerHigh)
        return false;
    // The medians put each hand on its side of middle C; the outer tenths turn away pairs that
    // stay far from it, as an upper hand whose lowest tenth ends above key 72.
    return KeyAtShare(high, 1, 2) >= MiddleC && KeyAtShare(low, 1, 2) < MiddleC &&
           KeyAtShare(high, 1, 10) <= MiddleC + Octave && KeyAtShare(low, 9, 10) >= MiddleC - Octave;
}

std::string CapitalisedProgramName(std::string name)
{
    if (!name.empty())
        name[0] = char(std::toupper(static_cast<unsigned char>(name[0])));
    return name;
}
