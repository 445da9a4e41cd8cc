#pragma once
// Chord function analysis: labels the chords of a chord sheet, visited in
// song order, with a harmonic function code relative to a running estimate
// of the key's tonic. The caller keeps two tonic estimates between steps
// (the tonic and a candidate), both NoTonic at the start, and the previous
// chord's record (NoChord set before the first chord).
#include "notation/chords.h"

#include <cstdint>
#include <string>

constexpr int32_t NoTonic = 99;

// (b - a) mod 12 for pitch classes a and b.
int32_t SemitoneDistance(int32_t a, int32_t b);
// x for 0..11, x - 12 for 12..23, x + 12 for -12..-1.
int32_t WrapSemitone(int32_t x);

// A code from the chord alone.
uint8_t ChordFunctionGuess(const TChordSymbolRec &rec, int32_t tonic);
// The tonic implied by the record's code when the tonic is not known yet; 0 otherwise.
int32_t TonicFromFunction(int32_t tonic, const TChordSymbolRec &rec);
// Overrides the record's code by its alterations.
void AlteredFunctionCode(TChordSymbolRec &rec);
// True, with the code set, when the chord belongs to the tonic.
bool FitsTonic(TChordSymbolRec &rec, int32_t tonic);
// The tonic of a two-chord pattern (NoTonic when none), setting the codes of
// one or both records.
int32_t ChordPairTonic(TChordSymbolRec &previous, TChordSymbolRec &current);
// One step: parses the text into current and labels it, revising the code
// of previous; false when the text does not parse. The caller copies current
// into previous after every step.
bool AnalyseChordFunction(const std::string &text, int32_t &tonic, int32_t &candidate, TChordSymbolRec &current,
                          TChordSymbolRec &previous, bool showH);
