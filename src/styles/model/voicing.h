#pragma once
// Chord and bass voicing: one chord slot of a harmony instrument written
// from the pattern notes that fall into the slot, fitted to the slot's
// chord. Chord instruments voice close to the previous voicing; bass and
// single-note instruments move to the root (or the slash bass) in the octave
// nearest the previous bass note. Every key written is folded into 0..127
// by octaves. GUI thread only.
#include "styles/model/partgenerator.h"

#include <cstdint>
#include <vector>

class TPart;
class TPattern;
class TStyleInstr;

// Where a slot's notes go: the part, the bar's offset in it and length, the
// part's last relative tick (nothing is written beyond it) and the resolution.
struct TSlotTarget {
    TPart &Part;
    int32_t BarOffset = 0;
    int32_t BarLength = 0;   // pattern events at or beyond it are not written
    int32_t LastTick = 0;
    int32_t TicksPerQuarter = 96;
};

// What one slot is: chord and next chord, the pattern search's inputs and
// the slot's first beat (0-based).
struct TSlotRequest {
    const TGenChord &Chord;
    const TGenChord &Next;
    uint8_t TimeCode = 4;
    int32_t Section = 1;
    int32_t BarIndex = 0;
    int32_t Place = 1;
    int32_t SlotIndex = 0;
};

// Every controller of the whole pattern at its scaled tick in the bar, as
// far as the bar and the part reach.
void AddPatternControllers(const TPattern &pattern, TSlotTarget &target);

// A key folded into 0..127 by octaves.
int32_t FoldKey(int32_t key);

// The voicing of one chord note of a pattern on voicing key k: the keys in
// the order they are added. mode is the pattern note's (0 triad or
// diminished, 1 to 4 by extensions); reference, closed and lowLimit are
// the slot's running state.
struct TVoicingState {
    int32_t Reference = 0;
    int32_t LowLimit = 40;
    int32_t HighKey = 60;
    uint8_t Closed = 1;
    bool PhraseStart = false;
};
std::vector<int32_t> VoiceChord(const TChordSymbolRec &chord, int32_t key, int mode, TVoicingState &state);

// X moved by octaves toward the reference and into the bass range around
// key 48 (LowKey + 3 .. HighKey - 9).
int32_t ChooseBassOctave(int32_t x, int32_t reference, const TGenInfo &info);

void WriteChordSlot(TGenSource &source, TSlotTarget &target, const TSlotRequest &slot,
                    const TStyleInstr &instrument, TGenInfo &info);
void WriteBassSlot(TGenSource &source, TSlotTarget &target, const TSlotRequest &slot, const TStyleInstr &instrument,
                   TGenInfo &info);
