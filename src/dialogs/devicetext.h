#pragma once
// Export and import of a device editor page's list as a text file: the
// instruments of a family, the sounds of a drum set, the controllers or the
// system exclusive definitions. Each asks for the file, names every failure
// in a message and changes nothing on a failed import.
class QWidget;
struct TDeviceEditorState;

enum class TDeviceTextList { Instruments, DrumSounds, Controllers, Sysex };

// True when a file was written.
bool ExportDeviceText(QWidget *parent, TDeviceEditorState &state, TDeviceTextList list);
// True when the list was replaced (the state's changed flag then set).
bool ImportDeviceText(QWidget *parent, TDeviceEditorState &state, TDeviceTextList list);
