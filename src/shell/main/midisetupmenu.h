#pragma once
// The dialogs of the MIDI set-up menu as the main window runs them: each
// shows the program's set-up and, after OK, stores it and hands it to the
// engine. While the MIDI-in, time-code and remote-key dialogs are open the
// engine's input reaches them: their lamps light, the remote-key dialog
// learns the keys played.
#include "dialogs/midisetup/midisetupforms.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QWidget;
class TProgramSession;

namespace midisetup {

// The engine's ports as the dialogs list them, the library's named ports
// that are not on the system now appended as absent ones.
std::vector<TPortRow> OutPortRows();
std::vector<TPortRow> InPortRows();
// No ALSA sequencer: only the built-in synthesizer plays.
bool NoSequencer();

void RunMidiInDialog(QWidget *owner, TProgramSession &session);
// True after OK; the thru switch is then the thru instrument's.
bool RunThruDialog(QWidget *owner, TProgramSession &session);
void RunMetronomeDialog(QWidget *owner, TProgramSession &session);
void RunTimeCodeDialog(QWidget *owner, TProgramSession &session);
// The meta-event library of the data folder, read when none is (a file that
// cannot be read leaves an empty library and says why in the message).
void LoadMetaLibrary(std::string &message);
// On OK the edited copy becomes the library and is written (also when the
// file did not exist yet).
void RunMetaEventDialog(QWidget *owner);
// The output device list; on any close the ports open as the library says
// and every open song moves tracks on devices the library no longer holds to
// the main device (reported to its views, no undo step).
void RunOutputDeviceList(QWidget *owner, TProgramSession &session);
// Makes the library file the program's library and shows the device list.
// A file that cannot be read leaves the library as it was (the error is thrown).
void LoadLibraryFile(QWidget *owner, TProgramSession &session, const std::string &path);
// refill: reads the remote keys from the settings into the command table.
void RunRemoteKeysDialog(QWidget *owner, const std::function<void()> &refill);

// Engine input arrived / a timer tick: the open dialogs' lamps.
void FlashOpenLamps();
void DecayOpenLamps();
// The remote-key dialog, when open, takes the key; false otherwise.
bool OpenDialogTakesKey(uint32_t packed);

} // namespace midisetup
