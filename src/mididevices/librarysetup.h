#pragma once
// Applying the instrument library and the MIDI set-up objects to the engine.
// Reading or building a library changes nothing outside it; the caller then
// makes it the program's library with these functions:
//
//   auto library = LoadInstrLib(folder, path, EnginePorts());
//   ApplyInstrLib(*library);
//   InstrLib = std::move(library);
#include <cstdint>
#include <string>
#include <vector>

class TInstrLib;
struct TLibraryLoadNotice;
class TMIDISync;
class TOutDevice;

// Makes the devices the library stores current (the thru instrument follows
// a selected output device) and hands the MIDI-in filters to the engine.
void ApplyInstrLib(TInstrLib &library);
// The library's current output device; the engine's thru follows it.
void SelectCurrentOutDevice(TInstrLib &library, const TOutDevice *device);
// The record and thru filters of the library's current MIDI-in device.
void PushMidiInFilters(const TInstrLib &library);
// Ports, thru instrument and thru switch of InstrLib to the engine; extraPort
// (-1: none) is opened as well. Returns the names of the ports that could not
// be opened (the others are open and play).
std::vector<std::string> PushMidiPortSetup(bool closeFirst, int32_t extraPort);
// Loads the library file and, only when that succeeds, makes it the
// program's library: applied, thru handed over, time code set up again. A
// file that cannot be read throws and leaves the library in use as it was.
// A file newer than the program gives the default library and the notice.
void ReplaceInstrLib(const std::string &folder, const std::string &fileName, TLibraryLoadNotice *notice = nullptr);
// Lists the system's ports again (as a set-up dialog opens). When a port came
// or went, the library's devices and the time-code ports find theirs by name
// again (a port that came back has its old number) and the library's ports
// open, those that came at once.
void RescanMidiPorts();
// Reads the time-code settings again, finds the ports and hands them over.
void ApplyMidiSync(TMIDISync &sync);
