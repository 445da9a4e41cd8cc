#pragma once
// Two tracks of one keyboard that a file leaves unnamed: told by their
// program and by where their notes lie.
#include <cstdint>
#include <string>

class TTrackHeader;

// The pianos (harpsichord and clavinet among them) and the organs with the
// accordions; the harmonica is no keyboard.
bool KeyboardProgram(uint8_t program);

// Whether the track bears no name of its own: none, or only the name of its
// program that the import gives a track without one.
bool TrackNamedAfterProgram(const TTrackHeader &track);

// Whether two tracks could be the hands of one keyboard without names that
// say so: both unnamed, not drums, on one piano or organ program.
bool UnnamedKeyboardPair(const TTrackHeader &upper, const TTrackHeader &lower);

// Whether the upper track's notes lie clearly above the lower's, as a right
// hand's over a left one's: the lowest quarter of the one above the highest
// quarter of the other, the one mostly above middle C and the other below,
// both reaching within an octave of it.
bool NotesLieAbove(const TTrackHeader &upper, const TTrackHeader &lower);

// Whether the lower track's notes lie under the upper's, wherever they lie:
// its highest quarter under the upper's lowest quarter (an organ's pedal
// under a manual).
bool NotesLieUnder(const TTrackHeader &upper, const TTrackHeader &lower);

// A staff name taken from a program name, its first letter a capital
// ("acoustic Grand Piano" as "Acoustic Grand Piano").
std::string CapitalisedProgramName(std::string name);
