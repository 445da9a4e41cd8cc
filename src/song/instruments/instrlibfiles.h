#pragma once
// Library files (".lbr", binary or text), device files (".dev") and the
// libraries built from the General MIDI device. Reading or building a library
// changes nothing but the library: the caller applies it to the program and
// the engine (mididevices/librarysetup.h).
#include "song/instruments/instrlib.h"
#include "song/instruments/portlist.h"

#include <functional>
#include <memory>
#include <string>

// What reading a library has to tell the user, the caption and text of its
// message: a file newer than the program. Empty when nothing.
struct TLibraryLoadNotice {
    std::string Caption;
    std::string Text;
    bool Empty() const { return Text.empty(); }
};

// The library read from the file, its devices' ports found in the port list;
// the default library when the file is missing, or newer than the program
// (then with the notice, and not named after the file). A folder, an
// unreadable or empty file, a file of neither form or of another file kind,
// and read errors throw, naming the file and where reading stopped.
std::unique_ptr<TInstrLib> LoadInstrLib(const std::string &folder, const std::string &fileName,
                                        const TPortList &ports, TLibraryLoadNotice *notice = nullptr);
// One General MIDI device per output port (at most 32), named as the
// template, then with "2", "3" ... appended, with the port names of the list;
// the device on the first synthesizer port (the built-in one), else on port
// 0, is stored as the current device.
std::unique_ptr<TInstrLib> CreateDefaultInstrLib(const std::string &folder, const std::string &fileName,
                                                 int32_t portCount, const TPortList &ports);
// The General MIDI device alone.
std::unique_ptr<TInstrLib> CreateGMInstrLib(const std::string &folder, const std::string &fileName);
// Version 5: the text form; 3 or 4: the binary form. Clears Modified.
void SaveInstrLib(const std::string &fileName, int32_t version, TInstrLib &library);

// A device read from a text device file; a new empty device when the file is
// missing. A file that is not one "<OutDevice>" block from its first line to
// its closing tag, a folder or an unreadable file throw, naming the file and line.
std::unique_ptr<TOutDevice> LoadOutDeviceFile(const std::string &fileName);
// A device read from a binary device file (file header, then the device with
// its tag); a port missing from the list becomes port 0. Another file kind,
// header type or record tag throws, naming the file and byte offset.
std::unique_ptr<TOutDevice> LoadBinaryOutDeviceFile(const std::string &fileName, const TPortList &ports);
// Version 5: the text form; otherwise the binary form (3, or the older layout 2).
void SaveOutDeviceFile(const std::string &fileName, int32_t version, const TOutDevice &device);
