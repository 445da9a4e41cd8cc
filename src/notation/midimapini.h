#pragma once
// MidiMap.ini: the note-map library file in the data folder, one item per
// line: "[name]" sections with key lines (type=, nLines=, Sign=, Steam=,
// Text=, Poly=, DrumSound=, ShortNeck=) and rows "key=mapKey,value,..." .
#include "notation/notemap.h"

#include <memory>
#include <string>

// The program's note-map library: loaded at start, freed at exit.
extern std::unique_ptr<TNotenMapList> NoteMapLibrary;
constexpr const char *MidiMapFileName = "MidiMap.ini";

// Replaces list by the maps of the file. A missing file is first written with
// the default content. A line that cannot be read is skipped with a warning.
void LoadMidiMapIni(const std::string &path, std::unique_ptr<TNotenMapList> &list);
// Replaces list by the maps of the default content, read without a file.
void LoadDefaultMidiMaps(std::unique_ptr<TNotenMapList> &list);
// Rewrites the file from the list; nothing when the list is null or the file
// does not exist.
void SaveMidiMapIni(const std::string &path, const TNotenMapList *list);
// The General MIDI drum map "GMDrumset".
void WriteDefaultMidiMapIni(const std::string &path);
