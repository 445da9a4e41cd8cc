/*
 * Runs the MIDI setup dialogs modally and, once they close, carries the outcome into the
 * instrument library, the shared setup objects and the MIDI engine. Dialogs that offer ports are
 * preceded by a rescan, so their lists match the ports present at that moment. While some dialogs
 * are open, a pointer to them is kept here, through which the lamp and key functions at the end
 * reach them from inside the dialog's event loop.
 */
#include "shell/main/midisetupmenu.h"

#include "dialogs/midisetup/midiindlg.h"
#include "dialogs/devices/devicelistdlg.h"
#include "dialogs/midisetup/metaeventdlg.h"
#include "dialogs/midisetup/metronomdlg.h"
#include "dialogs/midisetup/remotekeysdlg.h"
#include "dialogs/midisetup/thrudlg.h"
#include "dialogs/midisetup/timecodedlg.h"
#include "mididevices/deviceops.h"
#include "mididevices/librarysetup.h"
#include "mididevices/porttable.h"
#include "document/files/songlist.h"
#include "document/song.h"
#include "platform/midi/alsaports.h"
#include "platform/midi/midiapi.h"
#include "shell/main/programsession.h"
#include "song/instruments/instrlib.h"
#include "song/instruments/metalib.h"
#include "song/instruments/midisetup.h"
#include "controls/dialogs/messagedlg.h"
#include "foundation/codepage.h"
#include "foundation/globals.h"
#include "foundation/translate.h"

#include <QPointer>

namespace midisetup {

namespace {

// Each is set only around its dialog's exec() and is null otherwise, which is how the functions
// below tell whether the dialog is open. The dialogs live on the stack, so nothing here owns them.
QPointer<TMidiInDlg> OpenMidiIn;
QPointer<TMidiTimeCodeDlg> OpenTimeCode;
QPointer<TStepDlg> OpenRemoteKeys;

std::vector<TPortRow> PortRows(bool output)
{
    std::vector<TPortRow> rows;
    const int32_t count = output ? MidiOutPortCount() : MidiInPortCount();
    for (int32_t port = 0; port < count; ++port) {
        TMidiPortCaps caps;
        // A port whose description can't be read gets no row. Row index and port number can
        // therefore differ: if port 1 of 0 to 2 fails, the second row is port 2. Use the number
        // stored in the row.
        if (!(output ? MidiOutPortCaps(port, caps) : MidiInPortCaps(port, caps)))
            continue;
        rows.push_back({port, caps.Name, caps.Kind == TMidiPortKind::Hardware, caps.Present});
    }
    return rows;
}

void TestInputPort(int32_t port)
{
    MidiSelectInput(port);
}

} // namespace

std::vector<TPortRow> OutPortRows()
{
    return PortRows(true);
}

std::vector<TPortRow> InPortRows()
{
    return PortRows(false);
}

bool NoSequencer()
{
    return !AlsaSequencerAvailable();
}

void RunMidiInDialog(QWidget *owner, TProgramSession &session)
{
    TInstrLib *library = session.Library();
    if (!library)
        return;
    RescanMidiPorts();
    // Without a MIDI-in device the dialog edits a new one, added on OK.
    const TInDevice *current = library->CurrentInDevice();
    std::unique_ptr<TInDevice> copy =
        current ? TInDevice::CreateCopy(*current) : std::make_unique<TInDevice>(CurrentInDeviceName);
    // Kept because the dialog edits the copy and can try out ports; after Cancel a difference
    // shows that the engine's port setup has to be pushed again.
    const int32_t portBefore = copy->DevPort;
    TMidiInDlg dialog(*library, InPortRows(), owner, NoSequencer());
    dialog.PortTest = TestInputPort;
    dialog.SaveLibrary = [&session] { session.SaveLibrary(); };
    dialog.ShowDevice(*copy);
    OpenMidiIn = &dialog;
    const int result = dialog.exec();
    OpenMidiIn = nullptr;
    if (result != QDialog::Accepted) {
        // The port tried is given back to the library's device.
        if (copy->DevPort != portBefore)
            PushMidiPortSetup(true, -1);
        return;
    }
    int index = -1;
    // Read before the move below, which leaves copy empty.
    const std::string name = copy->DevName;
    // The search uses the old name, so a renamed device still replaces its own entry instead of
    // being added as a second one.
    if (current && library->FindInDevice(current->DevName, &index) && index >= 0) {
        library->Devices.ListPut(index, std::move(copy));
    } else {
        // AddDevice takes the pointer by its base type, so it needs a variable of that type.
        std::unique_ptr<TDevice> added = std::move(copy);
        library->AddDevice(added);
    }
    // Looked up again by the new name: the entry that current pointed to may just have been
    // replaced.
    if (const TInDevice *in = library->FindInDevice(name))
        library->SelectInDevice(in);
    PushMidiPortSetup(true, -1);
    PushMidiInFilters(*library);
    SaveLibraryReporting(owner, [&session] { session.SaveLibrary(); });
}

// Returns true only after OK; until then the shared thru instrument isn't written to here. Without
// a library the instrument isn't handed to the engine, but its active state is still set and the
// setup saved.
bool RunThruDialog(QWidget *owner, TProgramSession &session)
{
    TInstrLib *library = session.Library();
    if (!ThruInstrument)
        return false;
    RescanMidiPorts();
    TMidiThruDlg dialog(library, owner, NoSequencer());
    dialog.ShowThruInstrument(*ThruInstrument);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    dialog.GetThruInstrument(*ThruInstrument);
    if (library)
        MidiSetThruInstrument(*library, *ThruInstrument);
    MidiSetThruActive(ThruInstrument->Active);
    ThruInstrument->Save();
    return true;
}

void RunMetronomeDialog(QWidget *owner, TProgramSession &session)
{
    if (!MetronomeSetup)
        return;
    RescanMidiPorts();
    TMetronomDlg dialog(session.Library(), *MetronomeSetup, owner, NoSequencer());
    // The dialog was given the shared setup itself, so there is no result to copy back before
    // saving.
    if (dialog.exec() == QDialog::Accepted)
        MetronomeSetup->Save();
}

void RunTimeCodeDialog(QWidget *owner, TProgramSession &)
{
    if (!MidiSyncSetup)
        return;
    RescanMidiPorts();
    TMidiTimeCodeDlg dialog(OutPortRows(), InPortRows(), owner, NoSequencer());
    dialog.ShowSync(*MidiSyncSetup);
    OpenTimeCode = &dialog;
    const int result = dialog.exec();
    OpenTimeCode = nullptr;
    if (result != QDialog::Accepted)
        return;
    ApplyMidiSync(*MidiSyncSetup);
    // Time code goes only to open ports and comes only from open ones.
    TMidiPortSet out{};
    MidiPortSetInclude(out, MidiSyncSetup->OutPort);
    // An input port number past the present ports becomes -1: with two inputs, 1 is passed on and
    // 2 is not.
    MidiOpenPorts(out, {}, MidiSyncSetup->InPort < MidiInPortCount() ? MidiSyncSetup->InPort : -1);
}

// Loads once; later calls return at once. On failure the error text goes into message and a
// library without a loaded file takes its place, carrying the usual path, so MetaLibrary is set
// for the caller either way.
void LoadMetaLibrary(std::string &message)
{
    if (MetaLibrary)
        return;
    const std::string path = DataFolder + MetaLibraryFileName;
    try {
        MetaLibrary = std::make_unique<TMetaLibrary>(path);
    } catch (const std::exception &error) {
        message = error.what();
        MetaLibrary = std::make_unique<TMetaLibrary>(std::string());
        MetaLibrary->FileName = path;
    }
}

void RunMetaEventDialog(QWidget *owner)
{
    std::string message;
    LoadMetaLibrary(message);
    if (!message.empty())
        ShowMessageBox(owner, TranslateE(12150), message, 0);
    // The dialog edits a copy: Cancel simply drops it, OK makes it the shared library and then
    // saves that.
    std::unique_ptr<TMetaLibrary> copy = TMetaLibrary::CreateCopy(*MetaLibrary);
    TMetaEventDlg dialog(*copy, owner);
    if (dialog.exec() != QDialog::Accepted)
        return;
    MetaLibrary = std::move(copy);
    SaveLibraryReporting(owner, [] { MetaLibrary->Save(); });
}

namespace {

// The song's tracks on devices the library lacks move to the main device; the
// views hear which tracks changed.
void RemapSong(TTapeSong &song, const TInstrLib &library)
{
    // Copies by value, since the remapping changes the tracks' own definitions. Tracks count from
    // 1 and the vector from 0, so track 1 is compared with before[0].
    std::vector<TInstrDef> before;
    for (int t = 1; t <= TTapeSong::TrackCount; ++t)
        before.push_back(*song.Track(t)->InstrDef);
    song.RemapMissingInstruments(library, -1);
    TSongChange change;
    change.Song = &song;
    change.What = saTracks;
    for (int t = 1; t <= TTapeSong::TrackCount; ++t)
        if (!(*song.Track(t)->InstrDef == before[size_t(t - 1)]))
            change.Tracks.push_back(t);
    // If no track changed, nothing is published and the views aren't disturbed.
    if (!change.Tracks.empty())
        song.Changes.Publish(change);
}

void OpenLibraryPorts()
{
    // Works on the global library because it is handed to the dialog as a plain callback without
    // arguments.
    if (InstrLib)
        SelectCurrentOutDevice(*InstrLib, InstrLib->CurrentOutDevice());
    PushMidiPortSetup(true, -1);
}

} // namespace

void RunOutputDeviceList(QWidget *owner, TProgramSession &session)
{
    TInstrLib *library = session.Library();
    if (!library)
        return;
    RescanMidiPorts();
    {
        // The block ends the dialog's life before the ports are reopened and the songs remapped.
        TMIDIOutChangeDlg dialog(*library, OutPortRows(), owner, NoSequencer());
        dialog.PortsChanged = OpenLibraryPorts;
        dialog.OpenExtraPort = [](int32_t port) { PushMidiPortSetup(true, port); };
        dialog.SaveLibrary = [&session] { session.SaveLibrary(); };
        dialog.exec();
    }
    // Also after Escape: devices added or deleted are in the library already.
    OpenLibraryPorts();
    TTapeSongList &songs = session.Songs();
    for (int i = songs.Count() - 1; i >= 0; --i)
        if (TTapeSong *song = songs.Song(i))
            RemapSong(*song, *library);
}

void LoadLibraryFile(QWidget *owner, TProgramSession &session, const std::string &path)
{
    const size_t slash = path.find_last_of('/');
    // The folder keeps its trailing slash: "a/b.x" gives "a/", and a bare file name gives an empty
    // folder.
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    ReplaceInstrLib(folder, path);
    PushMidiPortSetup(true, -1);
    // Besides showing the devices, this remaps the open songs when the list closes, so their
    // tracks don't stay on devices the library lacks.
    RunOutputDeviceList(owner, session);
}

void RunRemoteKeysDialog(QWidget *owner, const std::function<void()> &refill)
{
    TMidiEngine *engine = MidiEngine();
    // Must be read before step mode 1 is set below, or the restore at the end would bring back the
    // dialog's mode. Without an engine it is 0.
    const uint8_t modeBefore = engine ? engine->StepMode() : 0;
    TStepDlg dialog(owner, NoSequencer());
    MidiSetStepMode(1);
    OpenRemoteKeys = &dialog;
    dialog.exec();
    OpenRemoteKeys = nullptr;
    // Runs however the dialog was closed, and before the earlier step mode returns.
    if (refill)
        refill();
    // The remote keys work on as before the dialog.
    MidiSetStepMode(modeBefore);
}

void FlashOpenLamps()
{
    // These pointers are tested on each call, so lamp events that arrive with no dialog open do
    // nothing.
    if (OpenMidiIn)
        OpenMidiIn->FlashLed();
    if (OpenTimeCode)
        OpenTimeCode->FlashLed();
}

void DecayOpenLamps()
{
    if (OpenMidiIn)
        OpenMidiIn->DecayLed();
    if (OpenTimeCode)
        OpenTimeCode->DecayLed();
}

// True means the open remote-keys dialog has received the key to learn; false leaves it to the
// caller.
bool OpenDialogTakesKey(uint32_t packed)
{
    if (!OpenRemoteKeys)
        return false;
    OpenRemoteKeys->LearnKey(packed);
    return true;
}

} // namespace midisetup
