/*
 * Turns one chord slot of a pattern into notes of a part. WriteChordSlot and WriteBassSlot each
 * choose a pattern, collect its note pairs with WindowNotes, move each note to the chord and place
 * it, joining it to a note of the same key that ended just before the slot. TGenInfo carries the
 * reference from one slot to the next, so slots must be written in playing order. The random draws
 * come from the shared source, so the order of calls shapes the result too.
 */
#include "styles/model/voicing.h"

#include "song/document/part.h"
#include "styles/model/ownstyle.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Bit numbers in a pattern note's Flags. In a chord slot, bit 10 spreads the note into a voicing
// and its absence keeps it a single note. Bit 11 takes the next slot's chord, and bit 13 skips the
// fitting of the key to the chord.
constexpr int ChordNoteBit = 10;
constexpr int NextChordBit = 11;
constexpr int KeepKeyBit = 13;
// Below this key a piano-type instrument writes into voice 4.
constexpr int32_t SplitVoiceKey = 54;

bool MsgFlag(const TMidiMsg &msg, int bit)
{
    return ((msg.Flags >> bit) & 1u) != 0;
}

// The voicing switches and offsets of one chord note, fresh for every note.
struct TToneSet {
    // The switches choose which tones ExtendedVoicing adds. The offsets say where, in semitones
    // from the voicing key, and SetOffsets fills them once the position is known.
    bool AddRoot = false;
    bool FifthTone = false;
    bool HasNinth = false;
    int32_t RootAdjust = 0;
    int32_t RootOffset = 0;
    int32_t NinthOffset = 0;
    int32_t ThirdBase = 0;
    int32_t FifthOffset = 0;
    int32_t SixthOffset = 0;
    int32_t SeventhOffset = 0;
};

int32_t ThirdInterval(const TChordSymbolRec &chord)
{
    return chord.Sus4 ? 5 : chord.Minor ? 3 : 4;
}

// Goes through five positions upwards, from the third below k to the fifth above it, and takes the
// first that is above LowLimit and no farther from the reference than the next. C major on k 60
// with reference 53 and LowLimit 40: the third at 52 is 1 away, the fifth at 55 is 2 away, so the
// keys are 52, 55, 60 and the reference becomes 52.
void TriadVoicing(const TChordSymbolRec &chord, int32_t k, TVoicingState &state, std::vector<int32_t> &keys)
{
    // Positions are measured with the plain third even in a suspended chord; only the written key
    // uses t. For sus4 on k 60 the reference can be 52 while the lowest key is 53.
    const int32_t d = chord.Minor ? 3 : 4;
    const int32_t f = chord.FifthAlteration;
    const int32_t a = 7 + f;
    const int32_t t = ThirdInterval(chord);
    const int32_t p = state.Reference;
    const int32_t l = state.LowLimit;
    const int32_t c1 = k - 12 + d;
    const int32_t c2 = k - 12 + a;
    int32_t open = 0;
    if ((std::abs(p - c1) <= std::abs(p - c2) || c1 > p) && c1 > l) {
        state.Reference = c1;
        keys = {k - 12 + t, k - 5 + f, k};
        open = k + t;
    } else if (std::abs(p - c2) <= std::abs(p - k) && c2 > l) {
        state.Reference = c2;
        keys = {k - 5 + f, k, k + t};
        open = k + 7 + f;
    } else if (std::abs(p - k) <= std::abs(p - (k + d)) && k > l) {
        state.Reference = k;
        keys = {k, k + t, k + 7 + f};
        open = k + 12;
    } else if (std::abs(p - (k + d)) <= std::abs(p - (k + a)) && k + d > l) {
        state.Reference = k + d;
        keys = {k + t, k + 7 + f, k + 12};
        open = k + 12 + t;
    } else {
        // Also reached when the earlier positions were too low, so this one is taken whatever
        // LowLimit says.
        state.Reference = k + a;
        keys = {k + 7 + f, k + 12, k + 12 + t};
        open = k + 19 + f;
    }
    // An open voicing repeats the lowest tone an octave higher: 52, 55, 60 gains 64.
    if (state.Closed == 0)
        keys.push_back(open);
}

// A diminished seventh chord repeats every three semitones, so its lowest key only needs the same
// remainder by 3 as k. Reference 52 and k 60 give 17 * 3 + 0 = 51, and the closed keys are 51, 54,
// 57, 60.
void DiminishedVoicing(int32_t k, TVoicingState &state, std::vector<int32_t> &keys)
{
    const int32_t c = (state.Reference / 3) * 3 + (k % 3);
    if (c != state.Reference && state.PhraseStart)
        state.Closed = 1;
    // Open, the second tone goes up an octave: 51, 66, 57, 60. When c is above HighKey it stays
    // low in either state, which keeps the chord from reaching higher still.
    const int32_t second = state.Closed == 1 || c > state.HighKey ? c + 3 : c + 15;
    keys = {c, second, c + 6, c + 9};
    state.Reference = c;
}

// The build from the third (fromThird) or the seventh with base a.
void SetOffsets(TToneSet &tones, bool fromThird, int32_t a, bool closed, const TChordSymbolRec &chord)
{
    tones.ThirdBase = a;
    if (fromThird) {
        tones.FifthOffset = closed ? a + 7 : a + 19;
        tones.RootOffset = a + 12;
        tones.NinthOffset = a + 14 + chord.NinthAlteration;
        tones.SeventhOffset = a + 10;
        tones.SixthOffset = a + 9;
        return;
    }
    tones.FifthOffset = a + 7;
    tones.RootOffset = closed ? a : a + 12;
    if (closed)
        tones.NinthOffset = chord.NinthAlteration > 0 ? a + chord.NinthAlteration : a + 2 + chord.NinthAlteration;
    else
        tones.NinthOffset = a + 14 + chord.NinthAlteration;
    tones.SeventhOffset = a - 2;
    tones.SixthOffset = a - 3;
    // The root tone goes down a semitone here and doubles the seventh: on k 60 with base 0 it is
    // written at 71, an octave above the seventh at 59.
    if (!closed && chord.MajorSeventh && tones.AddRoot)
        tones.RootAdjust = -1;
}

// Picks the tone near the reference from the seventh below k, the same an octave higher and the
// third above k, then sets the other tones around it. A closed seventh chord with major third on k
// 55, reference 58 and LowLimit 40: d is 53 and b is 59, so the third wins, and mode 1 gives 67,
// 59, 62, 65.
void ExtendedVoicing(const TChordSymbolRec &chord, int32_t k, TToneSet &tones, TVoicingState &state,
                     std::vector<int32_t> &keys)
{
    const int32_t t = ThirdInterval(chord);
    const int32_t b = k + t;
    // The lower guide tone is the seventh, or the root when there is none. The sixth is tested
    // last, so it replaces the seventh as guide tone in a chord that has both.
    int32_t d = chord.Seventh ? k - 2 : k - 1;
    if (!chord.Seventh && !chord.MajorSeventh)
        d = k;
    if (chord.Sixth)
        d = k - 3;
    const int32_t p = state.Reference;
    const int32_t l = state.LowLimit;
    // On the phrase's first note a changed reference closes the chord. This must therefore run
    // before SetOffsets, which reads Closed.
    auto settle = [&](int32_t reference) {
        if (state.PhraseStart && reference != p)
            state.Closed = 1;
        state.Reference = reference;
    };
    bool fromThird = false;
    int32_t a = 0;
    if ((d < p || d < l) && (std::abs(p - d) >= std::abs(p - b) || d < l)) {
        // The octave above d wins only when it is strictly nearer than the third, or when the
        // third is below LowLimit. Base 12 then lifts every offset along with it.
        if (std::abs(p - (d + 12)) < std::abs(p - b) || b < l) {
            a = 12;
            settle(d + 12);
        } else {
            fromThird = true;
            settle(b);
        }
    } else {
        settle(d);
    }
    SetOffsets(tones, fromThird, a, state.Closed == 1, chord);
    if (tones.AddRoot)
        keys.push_back(k + tones.RootOffset + tones.RootAdjust);
    if (tones.HasNinth)
        keys.push_back(k + tones.NinthOffset);
    keys.push_back(k + tones.ThirdBase + t);
    // Eleventh and thirteenth are counted from the fifth, 2 below and 2 above it, so they follow
    // the fifth when it moves. With a fifth offset of 7 they lie at 5 and 9.
    if (chord.HasEleventh)
        keys.push_back(k + tones.FifthOffset + chord.EleventhAlteration - 2);
    if (tones.FifthTone)
        keys.push_back(k + tones.FifthOffset + chord.FifthAlteration);
    if (chord.HasThirteenth)
        keys.push_back(k + tones.FifthOffset + chord.ThirteenthAlteration + 2);
    if (chord.Sixth)
        keys.push_back(k + tones.SixthOffset);
    if (chord.Seventh)
        keys.push_back(k + tones.SeventhOffset);
    if (chord.MajorSeventh)
        keys.push_back(k + tones.SeventhOffset + 1);
}

// One note-on of the pattern's window with its note-off.
struct TWindowNote {
    int32_t Tick = 0;          // scaled pattern tick
    int32_t OffTick = 0;       // scaled
    const TMidiMsg *On = nullptr;
    const TMidiMsg *Off = nullptr;
    int TickOrdinal = 0;       // pattern ticks with events in the window up to this one
};

std::vector<TWindowNote> WindowNotes(const TPattern &pattern, const TSlotTarget &target, const TSlotRequest &slot)
{
    // With 96 ticks, SlotIndex 2 and SlotBeats 2 the window runs from 192 up to, but not
    // including, 384.
    const int32_t ppq = target.TicksPerQuarter;
    const int32_t from = ppq * slot.SlotIndex;
    const int32_t to = from + slot.Chord.SlotBeats * 4 * (ppq / 4);
    std::vector<TWindowNote> notes;
    int ordinal = 0;
    for (const TMidiCounter *counter : pattern.Notes) {
        const int32_t scaled = ScalePatternTick(counter->Tick, ppq);
        if (scaled < from || scaled >= to || counter->Msgs.Count() == 0)
            continue;
        // Ticks that hold only note-offs count as well. A note has ordinal 1 only when no message
        // comes before its tick in the window.
        ++ordinal;
        if (scaled >= target.BarLength)
            continue;
        for (int i = 0; i < counter->Msgs.Count(); ++i) {
            const TMidiMsg &on = *counter->Msgs.Msg(i);
            if (on.EffectiveStatus() != 0x90)
                continue;
            const TMidiMsg *off = nullptr;
            int32_t offTick = 0;
            // A note-on with no later note-off of its key is dropped, as it has no end. The
            // note-off may lie beyond the window; the writers clip it to the part's end.
            if (pattern.Notes.FindNextMsg(0x80, on.Data1, counter->Tick + 1, off, offTick) != 1)
                continue;
            notes.push_back({scaled, ScalePatternTick(offTick, ppq), &on, off, ordinal});
        }
    }
    return notes;
}

// The last message of the key with the effective status at or before the tick.
bool FindLastOfKey(const TNoteCounterColl &notes, uint8_t status, int32_t key, int32_t tick, int32_t &found,
                   uint8_t &velocity)
{
    for (int i = notes.UpperBound(tick) - 1; i >= 0; --i) {
        const TMidiCounter *counter = notes.Counter(i);
        for (int j = counter->Msgs.Count() - 1; j >= 0; --j) {
            const TMidiMsg *msg = counter->Msgs.Msg(j);
            if (msg->Data1 == key && msg->EffectiveStatus() == status) {
                found = counter->Tick;
                velocity = msg->Data2;
                return true;
            }
        }
    }
    return false;
}

// Removes the first message of the key with the effective status at the tick.
void RemoveMsgOfKey(TNoteCounterColl &notes, uint8_t status, int32_t key, int32_t tick)
{
    const int index = notes.LowerBound(tick);
    if (index >= notes.Count() || notes.Counter(index)->Tick != tick)
        return;
    TMidiList &msgs = notes.Counter(index)->Msgs;
    for (int j = 0; j < msgs.Count(); ++j)
        if (msgs.Msg(j)->Data1 == key && msgs.Msg(j)->EffectiveStatus() == status) {
            msgs.DeleteItem(j);
            break;
        }
    // An emptied counter goes as well, so that no tick without messages stays behind.
    if (msgs.Count() == 0)
        notes.DeleteCounterAt(tick);
}

// Writes the note (clipped to the part's end) and puts it into voice 4
// below the split key when the instrument asks for it.
void PlaceSlotNote(TSlotTarget &target, const TStyleInstr &instrument, int32_t start, int32_t end, int32_t key,
                   uint8_t velocity)
{
    // Clipping comes first, so a note starting at or after the part's last tick is left without
    // length and is dropped.
    end = std::min(end, target.LastTick);
    if (start >= end || start < 0)
        return;
    TMidiMsg *on = nullptr;
    TMidiMsg *off = nullptr;
    target.Part.Notes->PlaceNote(start, end, 0x90, uint8_t(key), velocity, 0, 0, 0, on, off, false, nullptr,
                                 nullptr);
    if (on && instrument.SplitMode == 1 && key < SplitVoiceKey)
        on->SetVoice(0, 4, true);
}

int32_t SixtyFourth(int32_t ppq)
{
    return std::max(1, ppq / 16);
}

// A chord note, or one note made of it and the note of its key that ended
// right before the slot.
void AddChordNote(TSlotTarget &target, const TStyleInstr &instrument, const TWindowNote &note, int32_t slotStart,
                  int32_t key, uint8_t velocity)
{
    // The part holds folded keys, so the key must be folded before it is compared with them.
    key = FoldKey(key);
    const int32_t start = note.Tick + target.BarOffset;
    const int32_t end = note.OffTick + target.BarOffset;
    TNoteCounterColl &notes = *target.Part.Notes;
    // Only a note with a velocity, right on the slot's start, can prolong an earlier one. With 96
    // ticks the gap must be under 5: a note-off at 92 joins a start at 96, one at 91 does not.
    if (note.Tick == slotStart && velocity != 0 && notes.Count() > 0) {
        int32_t offTick = 0;
        uint8_t unused = 0;
        if (FindLastOfKey(notes, 0x80, key, start, offTick, unused) &&
            start - offTick < SixtyFourth(target.TicksPerQuarter) - 1) {
            // The old pair is taken out and written again as one note from its old start to the
            // new end. It keeps the earlier velocity, and the key is not struck again at the slot.
            RemoveMsgOfKey(notes, 0x80, key, offTick);
            int32_t onTick = 0;
            uint8_t earlier = 0;
            if (FindLastOfKey(notes, 0x90, key, start, onTick, earlier)) {
                RemoveMsgOfKey(notes, 0x90, key, onTick);
                PlaceSlotNote(target, instrument, onTick, end, key, earlier);
            }
            return;
        }
    }
    PlaceSlotNote(target, instrument, start, end, key, velocity);
}

// Only a C of the pattern takes the slash bass. Key 48 with bass 7, reference 0 and a range of 40
// to 60 gives 48 - 5 = 43.
int32_t MapBassKeyToChord(int32_t key, const TGenChord &chord, const TGenInfo &info)
{
    if (key % 12 != 0 || !chord.HasBass())
        return MapPatternKeyToChord(key, chord);
    int32_t r = key + ChooseBassOctave(chord.Chord.Bass, info.Reference, info);
    if (r > info.HighKey)
        r -= 12;
    if (r < info.LowKey)
        r += 12;
    return r;
}

} // namespace

void AddPatternControllers(const TPattern &pattern, TSlotTarget &target)
{
    for (const TMidiCounter *counter : pattern.Controllers) {
        const int32_t scaled = ScalePatternTick(counter->Tick, target.TicksPerQuarter);
        // A controller exactly on the part's last tick is still written, whereas a note must start
        // before it.
        if (scaled >= target.BarLength || scaled + target.BarOffset > target.LastTick)
            continue;
        for (int i = 0; i < counter->Msgs.Count(); ++i) {
            const TMidiMsg &msg = *counter->Msgs.Msg(i);
            target.Part.Ctrls->AddMsg(scaled + target.BarOffset, msg.Status, msg.Data1, msg.Data2, msg.Flags,
                                      nullptr);
        }
    }
}

int32_t FoldKey(int32_t key)
{
    while (key < 0)
        key += 12;
    while (key > 127)
        key -= 12;
    return key;
}

std::vector<int32_t> VoiceChord(const TChordSymbolRec &chord, int32_t key, int mode, TVoicingState &state)
{
    std::vector<int32_t> keys;
    TToneSet tones;
    tones.FifthTone = chord.PowerChord;
    tones.HasNinth = chord.HasNinth;
    const bool upper = chord.HasEleventh || chord.HasThirteenth;
    switch (mode) {
    case 0:
        if (chord.Diminished)
            DiminishedVoicing(key, state, keys);
        else
            TriadVoicing(chord, key, state, keys);
        return keys;
    case 1:
        tones.AddRoot = true;
        tones.FifthTone = !upper;
        break;
    case 2:
        tones.FifthTone = !upper;
        // In mode 2 the root is added only to a seventh chord whose fifth gave way to an eleventh
        // or thirteenth. A major seventh chord in that case gains the ninth.
        tones.AddRoot = chord.Seventh && !tones.FifthTone;
        if (chord.MajorSeventh && !tones.FifthTone)
            tones.HasNinth = true;
        break;
    default:
        tones.AddRoot = !chord.Seventh && !chord.MajorSeventh;
        tones.FifthTone = !upper;
        break;
    }
    ExtendedVoicing(chord, key, tones, state, keys);
    return keys;
}

int32_t ChooseBassOctave(int32_t x, int32_t reference, const TGenInfo &info)
{
    if (std::abs(reference - x) > 4)
        x += reference < x ? -12 : 12;
    // The upward loop runs last, so the lower bound wins when the range is narrower than an
    // octave. With LowKey 40 and HighKey 60, x 4 means key 52, above 51; it drops to 40, below 43,
    // and returns to 52.
    for (int i = 0; i < 2 && x + 48 > info.HighKey - 9; ++i)
        x -= 12;
    for (int i = 0; i < 2 && x + 48 < info.LowKey + 3; ++i)
        x += 12;
    return x;
}

void WriteChordSlot(TGenSource &source, TSlotTarget &target, const TSlotRequest &slot,
                    const TStyleInstr &instrument, TGenInfo &info)
{
    if (slot.Chord.IsSilence())
        return;
    const TPattern *pattern = ChooseHarmonyPattern(instrument, slot.TimeCode, slot.Place, slot.Section,
                                                   slot.BarIndex, slot.Chord, source.Random);
    if (!pattern)
        return;
    const int32_t slotStart = target.TicksPerQuarter * slot.SlotIndex;
    // A working copy: only Reference and Closed go back to info at the end, so the raised LowLimit
    // holds for this slot alone.
    TVoicingState state;
    state.Reference = info.Reference;
    state.LowLimit = info.LowKey;
    state.HighKey = info.HighKey;
    state.Closed = info.Closed;
    bool phraseSeen = false;
    for (const TWindowNote &note : WindowNotes(*pattern, target, slot)) {
        const TGenChord &working = MsgFlag(*note.On, NextChordBit) ? slot.Next : slot.Chord;
        const int mode = MsgFlag(*note.On, ChordNoteBit) ? working.Chord.ExtensionCount : -1;
        const int32_t mapped =
            MsgFlag(*note.On, KeepKeyBit) ? note.On->Data1 : MapPatternKeyToChord(note.On->Data1, working);
        // A key kept by its flag is still moved by the root; only its fitting to the chord is left
        // out.
        const int32_t k = mapped + working.Chord.Root;
        state.PhraseStart = false;
        if (!phraseSeen && note.On->Data2 != 0) {
            phraseSeen = true;
            state.PhraseStart = true;
            state.LowLimit += 2;
            if (std::uniform_int_distribution<int>(0, 2)(source.Random) == 1)
                state.Closed = state.Closed == 1 ? 0 : 1;
            // This comes after the random change so that the draw cannot leave a voicing open near
            // the top of the range, where opening would push tones an octave higher.
            if (state.Closed == 0 && state.Reference >= info.HighKey - 2)
                state.Closed = 1;
        }
        std::vector<int32_t> keys;
        if (mode < 0) {
            const int32_t root = working.Chord.Root;
            // Roots from Transpose - 1 to Transpose + 10 stay, others move an octave. With
            // Transpose 0, root 11 sounds as root -1 would.
            keys.push_back(root > instrument.Transpose + 10  ? k - 12
                           : root <= instrument.Transpose - 2 ? k + 12
                                                              : k);
        } else {
            keys = VoiceChord(working.Chord, k, mode, state);
        }
        for (int32_t key : keys)
            AddChordNote(target, instrument, note, slotStart, key, note.On->Data2);
    }
    info.Reference = state.Reference;
    info.Closed = state.Closed;
    AddPatternControllers(*pattern, target);
}

// The first tick's note settles the root's octave and the slot's other notes on the current chord
// reuse it. The reference goes into info at once, not at the end as in WriteChordSlot.
void WriteBassSlot(TGenSource &source, TSlotTarget &target, const TSlotRequest &slot, const TStyleInstr &instrument,
                   TGenInfo &info)
{
    if (slot.Chord.IsSilence())
        return;
    const TPattern *pattern = ChooseHarmonyPattern(instrument, slot.TimeCode, slot.Place, slot.Section,
                                                   slot.BarIndex, slot.Chord, source.Random);
    if (!pattern)
        return;
    TNoteCounterColl &notes = *target.Part.Notes;
    const int32_t slotStart = target.TicksPerQuarter * slot.SlotIndex;
    // The part's last message before the slot, kept by value: writing moves messages.
    bool hasLast = notes.Count() >= 2;
    int32_t lastTick = 0;
    uint8_t lastKey = 0;
    bool lastIsOff = false;
    if (hasLast) {
        const TMidiCounter *counter = notes.Counter(notes.Count() - 1);
        lastTick = counter->Tick;
        hasLast = counter->Msgs.Count() > 0;
        if (hasLast) {
            const TMidiMsg &msg = *counter->Msgs.Msg(counter->Msgs.Count() - 1);
            lastKey = msg.Data1;
            lastIsOff = msg.EffectiveStatus() == 0x80;
        }
    }
    TGenChord c = slot.Chord;
    TGenChord n = slot.Next;
    bool nextPlaced = false;
    for (const TWindowNote &note : WindowNotes(*pattern, target, slot)) {
        const int32_t k = note.On->Data1;
        TGenChord w;
        if (!MsgFlag(*note.On, NextChordBit)) {
            if (note.TickOrdinal == 1 && note.On->Data2 != 0) {
                int32_t &root = c.Chord.Root;
                root = ChooseBassOctave(root, info.Reference, info);
                // A first key more than 7 semitones from the last one written moves an octave
                // toward it, and the range then has the final say. With HighKey 60, k 48 and root
                // -5 after key 52: 43 becomes 55, then the range brings it back to 43.
                if (hasLast && std::abs(k + root - lastKey) > 7) {
                    root += lastKey < k + root ? -12 : 12;
                    if (root + 48 > info.HighKey - 9)
                        root -= 12;
                    if (root + 48 < info.LowKey + 3)
                        root += 12;
                }
                info.Reference = root;
                if (c.HasBass()) {
                    c.Chord.Bass = ChooseBassOctave(c.Chord.Bass, info.Reference, info);
                    info.Reference = c.Chord.Bass;
                }
            }
            w = c;
        } else {
            // The next chord's octave is settled on its first note and holds for the rest of the
            // slot. The reference is left alone, so the next slot still starts from the current
            // chord.
            if (!nextPlaced) {
                n.Chord.Root = ChooseBassOctave(n.Chord.Root, info.Reference, info);
                nextPlaced = true;
            }
            w = n;
        }
        // w is a copy, so this octave move counts for one note and the slot's chosen octave stays.
        if (k + w.Chord.Root > info.HighKey)
            w.Chord.Root -= 12;
        if (k + w.Chord.Root < info.LowKey)
            w.Chord.Root += 12;
        // The slash bass already contains its own pitch, so adding the root would transpose it
        // twice.
        const int32_t r = k % 12 == 0 && w.HasBass() ? 0 : w.Chord.Root;
        const int32_t m = MsgFlag(*note.On, KeepKeyBit) ? k : MapBassKeyToChord(k, w, info);
        const int32_t key = FoldKey(m + r);
        const int32_t start = note.Tick + target.BarOffset;
        const int32_t end = std::min(note.OffTick + target.BarOffset, target.LastTick);
        if (hasLast && lastIsOff && note.Tick == slotStart && lastKey == key &&
            start - lastTick < SixtyFourth(target.TicksPerQuarter) - 1) {
            // Only the note-off moves here; the earlier note-on stays and keeps its velocity.
            // Clearing hasLast afterwards limits this to one joined note per slot, since the
            // remembered note-off is gone.
            RemoveMsgOfKey(notes, 0x80, key, lastTick);
            if (end > lastTick)
                notes.AddMsg(end, note.Off->Status, uint8_t(key), note.Off->Data2, 0, nullptr);
            hasLast = false;
            continue;
        }
        PlaceSlotNote(target, instrument, start, end, key, note.On->Data2);
    }
    AddPatternControllers(*pattern, target);
}
