#pragma once
// Export and import of a device editor page's list as a text file: the
// instruments of a family, the sounds of a drum set, the controllers or the
// system exclusive definitions. Each asks for the file, names every failure
// in a message and changes nothing on a failed import.
#include <functional>
#include <string>

class QWidget;
struct TDeviceEditorState;

enum class TDeviceTextList { Instruments, DrumSounds, Controllers, Sysex };

// True when a file was written. A list with a name that would not read back
// is not written: a message names those names.
bool ExportDeviceText(QWidget *parent, TDeviceEditorState &state, TDeviceTextList list);
// True when the list was replaced (the state's changed flag then set). The
// whole file is read and checked first. Instruments, drum sounds and
// controllers replace the family's entries, definitions are appended; every
// name read is made unique in its scope. A device without a controller or
// system exclusive family gets one.
bool ImportDeviceText(QWidget *parent, TDeviceEditorState &state, TDeviceTextList list);

// Asks for the file (save: the save dialog); the system's dialogs unless set.
extern std::function<bool(std::string &fileName, bool save)> ChooseDeviceTextFile;
