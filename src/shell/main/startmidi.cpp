// The MIDI start-up of the main window, the engine's notifications and step
// keys, and the items of the MIDI set-up menu that need no dialog.
#include "shell/main/mainwindow.h"

#include "controls/dialogs/messagedlg.h"
#include "document/song.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/midibytes.h"
#include "foundation/tickresolution.h"
#include "foundation/translate.h"
#include "mididevices/deviceops.h"
#include "mididevices/porttable.h"
#include "platform/midi/midiapi.h"
#include "shell/main/midisetupmenu.h"
#include "shell/main/programsession.h"
#include "shell/song/songform.h"
#include "song/instruments/instrlib.h"
#include "song/instruments/midisetup.h"

#include <QAction>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int NotifyMessage = 99;
constexpr int StepKeyMessage = 1111;
// Setting ids behind the three update items: MidiMenuClick writes them, and the check marks read
// them while no song is shown.
constexpr int32_t sidUpdateVolumes = 7010;
constexpr int32_t sidUpdateTempi = 7011;
constexpr int32_t sidUpdateControllers = 7012;
constexpr int32_t PortFailureText = 12974;

// Entry, key setting and its default, in the order they are set.
struct TRemoteKey {
    int Entry;
    int32_t Setting;
    int32_t Default;
};
// For example, the first row fills table entry 0 from setting 7084, with key 92 when nothing is
// stored.
constexpr TRemoteKey RemoteKeys[] = {{0, 7084, 92}, {2, 7083, 94}, {4, 7080, 95}, {6, 7082, 91}, {5, 7081, 93}};

// The five remote keys into their entries. A stored key above 127 is no key
// a note can carry: that entry matches nothing.
void SetRemoteKeys(TMidiCmdInterpreter &table)
{
    // Both branches write the entry, so a second run after the remote keys dialog leaves no
    // earlier key behind.
    for (const TRemoteKey &key : RemoteKeys) {
        const int32_t value = SettingsFile ? SettingsFile->GetInteger(key.Setting, key.Default) : key.Default;
        // The range is tested before the cast to a byte: a stored 300 would otherwise wrap to 44
        // and answer to a key nobody chose.
        if (value >= 0 && value <= 127)
            table.SetEntry(key.Entry, 0x90, uint8_t(value), 255);
        else
            table.SetEntry(key.Entry, 0xF4, 0, 0);   // an undefined status no input carries
    }
}

} // namespace

void TVanto::StartMidi()
{
    // The three set-up objects are made only when absent. The thru instrument has to exist before
    // it is handed to the MIDI layer further down.
    if (!ThruInstrument)
        ThruInstrument = TThruInstr::Create();
    if (!MetronomeSetup)
        MetronomeSetup = TMetronome::Create();
    if (!MidiSyncSetup)
        MidiSyncSetup = TMIDISync::Create(EnginePorts());
    TMidiCmdInterpreter &table = session_.RemoteCommands();
    SetRemoteKeys(table);
    table.SetEntry(7, 0x90, 255, 255);
    table.SetEntry(8, 0x80, 255, 255);

    tempo_.ForgetShown();
    ShowTempo(120, false);

    MidiSetTickResolution(TickerResolution);
    if (TInstrLib *library = session_.Library(); library && ThruInstrument)
        MidiSetThruInstrument(*library, *ThruInstrument);
    MidiSetNotifyWindow(this, NotifyMessage);
    MidiSetStepNotifyWindow(this, StepKeyMessage);
    TMidiStatusSet base{};
    // Sets bits 0 to 111, which fills the first 14 bytes; bit 10, for example, is value 4 in byte
    // 1. Whatever follows stays zero from the initialisation.
    for (int bit = 0; bit < 112; ++bit)
        base[size_t(bit / 8)] |= uint8_t(1u << (bit % 8));
    MidiSetBaseFilter(base);
    MidiSetStepMode(1);
    // The meta-event templates the event editors offer.
    std::string metaNotice;
    midisetup::LoadMetaLibrary(metaNotice);
    // The box waits for the event loop, so the start-up finishes first. The text is captured by
    // value because the local is gone by then, and passing the window as context drops the call if
    // the window is destroyed before.
    if (!metaNotice.empty())
        QTimer::singleShot(0, this, [this, metaNotice] {
            ShowMessageBox(this, Translate(1000, "Sonavia"), metaNotice, 0);
        });
    // The ports themselves open once the window has painted (the session
    // opens them beside the GUI); the start messages of the library follow.
}

const TInstrLib *TVanto::Library() const
{
    return session_.Library();
}

TEditSender *TVanto::EditSender() const
{
    return &session_.EditSender();
}

std::vector<std::string> *TVanto::LyricsBuffer()
{
    return &session_.LyricsBuffer;
}

const TMidiCmdInterpreter *TVanto::RemoteKeys() const
{
    return &session_.RemoteCommands();
}

int TVanto::RemoteCommand(uint32_t packed) const
{
    TMidiCmdInterpreter &table = session_.RemoteCommands();
    // An index that is not below the table's count means no entry matched; callers get -1 for it.
    const uint8_t index = table.Match(packed);
    return index < table.Count() ? index : -1;
}

// Works in a fixed order: the engine's notifications, then the step keys, then the one-time
// follow-up to the opening of the ports. The first two are drained on each call, while the last
// runs only when the session hands over its result.
void TVanto::TakeEngineMessages()
{
    TEngineNotification notification;
    // Reads until the queue is empty, so notifications that gathered since the last call are all
    // handled in this one.
    while (MidiTakeNotification(notification))
        WMEngineNotify(notification.Code, notification.Value, notification.Track);
    uint32_t packed = 0;
    while (MidiTakeStepKey(packed))
        WMStepKey(packed);
    // Once the session opened the ports: the library's program-start
    // messages, and in one message the ports that could not be opened and
    // the built-in synthesizer without sound.
    std::vector<std::string> failed;
    if (!session_.TakeOpenedPorts(failed))
        return;
    // Flag 0 picks the start messages here; WMEngineNotify sends those with flag 3 when playing
    // ends.
    if (TInstrLib *library = session_.Library(); library && library->HasFlaggedSysex(0))
        SendFlaggedSysex(*library, 0);
    std::string text;
    if (!failed.empty()) {
        std::string names;
        // The separator goes before every name but the first, so two failed ports "A" and "B" read
        // "A, B". The joined UTF-8 text is converted to the code page once, afterwards.
        for (const std::string &name : failed)
            names += (names.empty() ? "" : ", ") + name;
        text = TranslateE(PortFailureText) + "#" + Utf8ToCodePage(names);
    }
    // A synthesizer without sound is a line at the window's foot, not a box.
    const std::string audio = MidiEngine() ? MidiEngine()->SynthPort().TakeAudioFailure() : std::string();
    if (!audio.empty())
        soundNotice_.Show(Utf8ToCodePage(audio));
    // Deferred like the notice in StartMidi, so this method has returned before the box appears.
    if (!text.empty())
        QTimer::singleShot(0, this, [this, text] { ShowMessageBox(this, Translate(1000, "Sonavia"), text, 0); });
}

void TVanto::WMEngineNotify(uint16_t code, int32_t value, uint8_t track)
{
    // Null when there is no song form, so each case that uses it tests it first.
    TSongForm *form = Form();
    switch (code) {
    case ecSongEnd:
    case ecStopped:
    case ecTimeCodeStopped:
        // The flagged messages go out before the transport and the main state are changed. The
        // state then becomes 1 with a song window and 0 without one.
        if (TInstrLib *library = session_.Library())
            SendFlaggedSysex(*library, 3);
        transport_.StopBttnClick();
        SetMainState(SongWindow() ? 1 : 0);
        transport_.EngineStopped();
        break;
    case ecTakeFinished:
        // A finished take needs a form to receive it; without one it is discarded, and the
        // transport is told of the stop either way.
        if (form)
            form->Playback().TakeOverRecording();
        else
            RecDiscard();
        transport_.EngineStopped();
        break;
    case ecInputActivity:
        midisetup::FlashOpenLamps();
        if (value > 0 && form)
            form->ShowInputActivity(value);
        break;
    case ecTempoChanged: ShowTempo(SeqGetTempo(), false); break;
    case ecControllerPlayed:
        // The value packs two bytes: 0x00070064 passes 7 from bits 16 to 23 and 100 from the
        // lowest byte.
        if (form)
            form->ControllerPlayed(track, (value >> 16) & 0xFF, value & 0xFF);
        break;
    case 134: transport_.StopBttnClick(); break;
    case ecVolumesChanged:
        if (form)
            form->UpdateTrackVolumes(SeqGetPosition());
        break;
    default: break;
    }
}

void TVanto::WMStepKey(uint32_t packed)
{
    // An open dialog has the first claim on the key. Returning here keeps a key meant for the
    // dialog from also being entered in the song.
    if (midisetup::OpenDialogTakesKey(packed))
        return;
    if (TSongForm *form = Form())
        form->Playback().HandleStepKey(packed);
}

// Runs the item whose command name is passed in. The strings must match those in AddMidiCommands
// letter for letter, since a name that fits no branch does nothing.
void TVanto::MidiMenuClick(const std::string &name)
{
    TSongForm *form = Form();
    if (name == "MIDIThru") {
        const bool on = Action(name)->isChecked();
        // Only the stored switch needs the thru instrument; the MIDI layer is told of the new
        // state even without it.
        if (ThruInstrument) {
            ThruInstrument->Active = on;
            ThruInstrument->Save();
        }
        MidiSetThruActive(on);
    } else if (name == "MIDIIn") {
        midisetup::RunMidiInDialog(this, session_);
    } else if (name == "MIDIOut" || name == "LibraryBttn") {
        midisetup::RunOutputDeviceList(this, session_);
    } else if (name == "MIDIThruInstument") {
        if (midisetup::RunThruDialog(this, session_))
            AskCommandsAgain();
    } else if (name == "MetaEvents") {
        midisetup::RunMetaEventDialog(this);
    } else if (name == "Metronom") {
        midisetup::RunMetronomeDialog(this, session_);
    } else if (name == "SetupMTC") {
        midisetup::RunTimeCodeDialog(this, session_);
    } else if (name == "StepRecording") {
        // The dialog gets a callback that rewrites the table's five key entries from the settings,
        // so changed keys can take effect without a restart.
        midisetup::RunRemoteKeysDialog(this, [this] { SetRemoteKeys(session_.RemoteCommands()); });
    } else if (name == "RecordingEinstellungen") {
        ShowMessageBoxById(this, 12150, 12217, 0);
    } else if (name == "Volumenaktualisieren" || name == "Tempoaktualisieren" || name == "Ctrlaktualisieren") {
        // The item has toggled itself before it ran.
        const bool on = Action(name)->isChecked();
        const int32_t id = name == "Volumenaktualisieren" ? sidUpdateVolumes
                           : name == "Tempoaktualisieren" ? sidUpdateTempi
                                                           : sidUpdateControllers;
        if (SettingsFile)
            SettingsFile->SetBoolean(id, on);
        if (form) {
            const TTapeSong &song = form->Song();
            // All three flags are passed together, so the two not clicked are taken from the song.
            // Switching the tempo item on passes the song's volume flag, true, and the song's
            // controller flag.
            form->SetSendUpdates(name == "Volumenaktualisieren" ? on : song.UpdateVolume,
                                 name == "Tempoaktualisieren" ? on : song.UpdateTempo,
                                 name == "Ctrlaktualisieren" ? on : song.UpdateCtrl);
        }
        // Comes after the flags are set, because the check marks are worked out from them.
        AskCommandsAgain();
    } else if (name == "MTCReceive" || name == "MTCSend" || name == "MTCStop") {
        // A running time code is stopped before another choice starts. If it is still active after
        // that, a request to send or receive ends here and the old choice stays checked; the stop
        // item carries on regardless.
        if (MtcIsActive())
            MtcStop();
        if (name != "MTCStop" && MtcIsActive())
            return;
        // Stored before the commands are asked again, as the check marks of the three time-code
        // items compare their names with it.
        timeCodeItem_ = name;
        AskCommandsAgain();
        if (name == "MTCReceive")
            MtcStartReceive();
        else if (name == "MTCSend")
            MtcStartSend();
    }
}

void TVanto::AddMidiCommands(std::vector<TCommand> &commands)
{
    for (const auto &[id, textId] :
         {std::pair{"MIDIIn", 12980}, {"MIDIOut", 12981}, {"LibraryBttn", 1080}, {"MIDIThru", 1169},
          {"MIDIThruInstument", 1182}, {"StepRecording", 1170}, {"SetupMTC", 1178}, {"MTCReceive", 1179},
          {"MTCSend", 1180}, {"MTCStop", 1181}, {"Metronom", 1171}, {"MetaEvents", 1175},
          {"Volumenaktualisieren", 1172}, {"Ctrlaktualisieren", 1173}, {"Tempoaktualisieren", 1174}}) {
        // Each lambda below captures its own copy of the name, which must outlive this loop.
        const std::string name = id;
        // The reference is good only within this pass: the next emplace_back may move the vector's
        // elements.
        TCommand &command = commands.emplace_back(name, textId, [this, name] { MidiMenuClick(name); });
        // The library button opens the device list while nothing plays.
        if (name == "LibraryBttn")
            command.Enabled = [this] { return mainState_ != 2 && mainState_ != 3; };
        // The checked items: the thru switch, the time-code choice, and
        // whether the song's volumes, tempi and controllers follow what is
        // played (the program's settings without a song).
        if (name == "MIDIThru")
            command.Checked = [] { return ThruInstrument && ThruInstrument->Active; };
        if (name.starts_with("MTC"))
            command.Checked = [this, name] { return timeCodeItem_ == name; };
        // Pairs an update item with its setting and the matching flag of the song. Other items get
        // a null member pointer and so no check mark from here.
        const std::pair<int32_t, bool TTapeSong::*> update =
            name == "Volumenaktualisieren" ? std::pair{sidUpdateVolumes, &TTapeSong::UpdateVolume}
            : name == "Tempoaktualisieren" ? std::pair{sidUpdateTempi, &TTapeSong::UpdateTempo}
            : name == "Ctrlaktualisieren"  ? std::pair{sidUpdateControllers, &TTapeSong::UpdateCtrl}
                                           : std::pair<int32_t, bool TTapeSong::*>{0, nullptr};
        if (update.second)
            command.Checked = [this, update] {
                // A shown song's own flag wins over the program's setting.
                if (const TSongWindow *song = SongWindow())
                    return song->Song().*update.second;
                // With no settings file, or with no value stored, the item counts as checked.
                return !SettingsFile || SettingsFile->GetBoolean(update.first, true);
            };
    }
}
