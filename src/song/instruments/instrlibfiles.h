#pragma once
// Library files (".lbr", binary or text), device files (".dev"), the
// libraries built from the General MIDI device and the set-up the engine
// receives from the library.
#include "song/instruments/instrlib.h"

#include <functional>
#include <memory>
#include <string>

// The library read from the file; the default library when the file is
// missing, of neither form or newer than the program (after the message).
// Read errors travel to the caller.
std::unique_ptr<TInstrLib> LoadInstrLib(const std::string &folder, const std::string &fileName);
// One General MIDI device per output port (at most 32), named as the
// template, then with "2", "3" ... appended; the device on the first
// synthesizer port (the built-in one), else on port 0, is current.
std::unique_ptr<TInstrLib> CreateDefaultInstrLib(const std::string &folder, const std::string &fileName,
                                                 int32_t portCount);
// The General MIDI device alone.
std::unique_ptr<TInstrLib> CreateGMInstrLib(const std::string &folder, const std::string &fileName);
// Version 5: the text form; 3 or 4: the binary form. Clears Modified.
void SaveInstrLib(const std::string &fileName, int32_t version, TInstrLib &library);

// A device read from a text device file; a new empty device when the file is missing.
std::unique_ptr<TOutDevice> LoadOutDeviceFile(const std::string &fileName);
// A device read from a binary device file (file header, then the device with its tag).
std::unique_ptr<TOutDevice> LoadBinaryOutDeviceFile(const std::string &fileName);
// Version 5: the text form; otherwise the binary form (3, or the older layout 2).
void SaveOutDeviceFile(const std::string &fileName, int32_t version, const TOutDevice &device);

// Ports, thru instrument and thru switch of InstrLib to the engine; extraPort
// (-1: none) is opened as well.
void PushMidiPortSetup(bool closeFirst, int32_t extraPort);
// The record and thru filters of the library's current MIDI-in device.
void PushMidiInFilters(const TInstrLib &library);

// Shows the message box of a library file newer than the program; tests
// replace it. Arguments: caption, text.
extern std::function<void(const std::string &, const std::string &)> NewerLibraryMessage;
