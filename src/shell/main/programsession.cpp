#include "shell/main/programsession.h"

#include "controls/filedialogs.h"
#include "document/files/openanyfile.h"
#include "document/files/songfile.h"
#include "document/files/songlist.h"
#include "document/midifiles/smfwriter.h"
#include "document/song.h"
#include "editing/editsender.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/errors.h"
#include "foundation/filetypes.h"
#include "foundation/globals.h"
#include "foundation/midibytes.h"
#include "foundation/recentfiles.h"
#include "foundation/settingsids.h"
#include "foundation/translate.h"
#include "mididevices/librarysetup.h"
#include "notation/freetext.h"
#include "mididevices/porttable.h"
#include "mididevices/tracksending.h"
#include "platform/midi/midiapi.h"
#include "platform/resources/cursors.h"
#include "song/document/hotkeys.h"
#include "song/document/track.h"
#include "song/instruments/devices.h"
#include "song/instruments/instrlib.h"
#include "song/instruments/instrlibfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <set>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

TProgramSession *current = nullptr;

constexpr const char *FirstStartMark = "....";
constexpr const char *FirstLibraryName = "FirstLibrary.lbr";

// The settings store with the language of the desktop on a first start; the
// language stays until the user picks another one.
void OpenSettingsWithLocaleLanguage()
{
    OpenSettingsFile();
    if (!SettingsFile->FindItem(sidLanguageLetter, TConfigString::ItemKind)) {
        const bool german = QLocale().language() == QLocale::German;
        SettingsFile->SetString(sidLanguageLetter, german ? "d" : "e");
    }
}

std::string StoredText(SettingId id, const std::string &runTimeDefault)
{
    const std::string text = GetStringSetting(*SettingsFile, id);
    return text.empty() ? runTimeDefault : text;
}

// Sends the edits' messages through the program-wide engine.
class TEngineEditSender final : public TEditSender {
public:
    void SendOnTrack(TTrackHeader &track, const TInstrLib &library, uint8_t status, uint8_t data1,
                     uint8_t data2) override
    {
        if (const TOutDevice *device = track.Device(library))
            SendShortMsg(track, library, device->DevPort, status, data1, data2);
    }
    void SetTempo(int32_t bpm) override { SeqSetTempo(bpm); }
};

} // namespace

TProgramSession::TProgramSession(TOptions options)
    : options_(std::move(options)), editSender_(std::make_unique<TEngineEditSender>())
{
    if (current)
        throw std::logic_error("one program session at a time");
    InitializeGlobals();
    OpenSettingsWithLocaleLanguage();
    LoadSettingsAndHistory();
    current = this;
    // The text font of the score texts and the defaults stored for later reads.
    SettingsFile->GetString(sidTitleFont, "Times New Roman");
    GetStringSetting(*SettingsFile, sidGripLibraryFile);
    CreateHotKeys();
    SongList = std::make_unique<TTapeSongList>();
    SongList->BackupInterval = GetIntegerSetting(*SettingsFile, sidAutosaveInterval);
    std::string work = StoredText(sidAutosaveFolder, AppDataFolder);
    if (!work.empty() && work.back() != '/')
        work += '/';
    SongList->WorkFolder = work;
}

void TProgramSession::PrepareDisplay()
{
    if (displayPrepared_)
        return;
    displayPrepared_ = true;
    // The fonts belong to the application: a later session of the same
    // process finds them registered. Each font added again would be a second
    // copy, and every addition invalidates the font database.
    static std::set<std::string> fontFolders;   // of the running application
    if (fontFolders.empty())
        qAddPostRoutine([] { fontFolders.clear(); });
    if (fontFolders.insert(ProgramFolder).second)
        RegisterProgramFonts(ProgramFolder);
    RegisterCursors();
}

TProgramSession::~TProgramSession()
{
    CloseMidiPorts();
    if (WriteNothingAtEnd)
        FreeTextPresetsModified = false;
    EndNotationLibraries();
    SongList.reset();
    InstrLib.reset();
    if (engineStarted_)
        StopMidiEngine();
    HotKeys.reset();
    if (WriteNothingAtEnd) {
        SettingsFile.reset();
        FileHistory.reset();
    }
    try {
        FinalizeGlobals();
    } catch (const std::exception &error) {
        qWarning("sonavia: %s", error.what());
    }
    current = nullptr;
}

TProgramSession *TProgramSession::Current()
{
    return current;
}

void TProgramSession::StartEngine()
{
    if (engineStarted_ || !options_.StartEngine)
        return;
    StartMidiEngine(options_.Engine);
    engineStarted_ = true;
}

void TProgramSession::OpenMidiPorts()
{
    if (!engineStarted_ || !InstrLib || portsOpen_)
        return;
    // The library is read here, on the GUI thread; opening the ports (the
    // synthesizer loads its soundfont, the audio output starts) runs beside it.
    TPortSet outPorts, secondPorts;
    InstrLib->BuildPortSets(outPorts, secondPorts);
    const TInDevice *in = InstrLib->CurrentInDevice();
    // An input the machine does not have (no sequencer) is no failure to report.
    const int32_t inPort = in && in->DevPort < MidiInGetNumDevs() ? in->DevPort : -1;
    portsOpen_ = true;
    portsOpened_ = false;
    portFailures_ = std::make_shared<std::vector<std::string>>();
    portOpener_ = std::thread([this, failures = portFailures_, outPorts, secondPorts, inPort] {
        if (!MidiOpenPorts(outPorts, secondPorts, inPort))
            *failures = MidiPortFailures();
        portsOpened_ = true;
    });
}

void TProgramSession::WaitForPorts()
{
    if (portOpener_.joinable())
        portOpener_.join();
}

bool TProgramSession::TakeOpenedPorts(std::vector<std::string> &failures)
{
    if (!portsOpened_ || !portFailures_)
        return false;
    WaitForPorts();
    failures = std::move(*portFailures_);
    portFailures_.reset();
    return true;
}

TMidiCmdInterpreter &TProgramSession::RemoteCommands()
{
    if (!remoteCommands_)
        remoteCommands_ = std::make_shared<TMidiCmdInterpreter>(12);
    return *remoteCommands_;
}

void TProgramSession::CloseMidiPorts()
{
    WaitForPorts();
    if (portsOpen_)
        MidiClosePorts();
    portsOpen_ = false;
}

void TProgramSession::LoadLibrary()
{
    const std::string stored = GetStringSetting(*SettingsFile, sidInstrLibFile);
    const TPortList ports = EnginePorts();
    const int32_t portCount = MidiOutPortCount();
    auto defaultLibrary = [&] {
        return portCount < 1 ? CreateGMInstrLib(DataFolder, FirstLibraryName)
                             : CreateDefaultInstrLib(DataFolder, FirstLibraryName, portCount, ports);
    };
    std::unique_ptr<TInstrLib> library;
    firstStart_ = stored == FirstStartMark;
    if (firstStart_) {
        // Until the first-start page exists: the default library, the built-in
        // synthesizer current, saved at once so that its path is kept.
        library = defaultLibrary();
        InstrLib = std::move(library);
        ApplyInstrLib(*InstrLib);
        try {
            SaveLibrary();
        } catch (const std::exception &error) {
            libraryNotice_ = error.what();
        }
        SettingsFile->SetString(sidInstrLibFile, InstrLib->LibName);
        return;
    }
    if (QFileInfo(ToQString(stored)).isFile()) {
        try {
            library = LoadInstrLib(DataFolder, stored, ports, &newerLibraryNotice_);
        } catch (const std::exception &error) {
            // The file stays as it is; the default library gets a name of its
            // own so that saving it never replaces the unreadable file.
            libraryNotice_ = error.what();
        }
    }
    if (!library) {
        library = defaultLibrary();
        // Never saved over the file that could not be read.
        for (int n = 1; library->LibName == stored || (!libraryNotice_.empty() &&
                                                       QFileInfo::exists(ToQString(library->LibName)));
             ++n)
            library->LibName = DataFolder + "FirstLibrary" + std::to_string(n) + ".lbr";
    }
    InstrLib = std::move(library);
    ApplyInstrLib(*InstrLib);
}

TInstrLib *TProgramSession::Library() const
{
    return InstrLib.get();
}

void TProgramSession::SaveLibrary()
{
    if (!InstrLib)
        return;
    if (InstrLib->LibName.empty())
        InstrLib->LibName = DataFolder + FirstLibraryName;
    QDir().mkpath(QFileInfo(ToQString(InstrLib->LibName)).path());
    SaveInstrLib(InstrLib->LibName, TextLibraryVersion, *InstrLib);
}

void TProgramSession::EndLibrary()
{
    if (!InstrLib)
        return;
    if (!InstrLib->LibName.empty() && SettingsFile)
        SettingsFile->SetString(sidInstrLibFile, InstrLib->LibName);
    InstrLib.reset();
}

void TProgramSession::LoadNotationLibraries()
{
    notationNotices_ = ::LoadNotationLibraries();
    notationLoaded_ = true;
}

TNotationLibraries TProgramSession::Notation() const
{
    return notationLoaded_ ? LoadedNotationLibraries() : TNotationLibraries{};
}

void TProgramSession::EndNotationLibraries()
{
    if (!notationLoaded_)
        return;
    notationLoaded_ = false;
    try {
        FreeNotationLibraries();
    } catch (const std::exception &error) {
        qWarning("sonavia: %s", error.what());
    }
}

TTapeSongList &TProgramSession::Songs() const
{
    return *SongList;
}

TTapeSong *TProgramSession::OpenFile(const std::string &path, std::string &error)
{
    error.clear();
    const std::string absolute = FromQString(QFileInfo(ToQString(path)).absoluteFilePath());
    const int open = SongList->IndexOfFile(absolute);
    if (open >= 0) {
        SongList->CurrentIndex = open;
        return SongList->Song(open);
    }
    TOpenedFile opened = OpenAnyFile(absolute);
    if (!opened.Song) {
        error = opened.Error;
        return nullptr;
    }
    for (const std::string &message : opened.Messages)
        qInfo("%s: %s", CodePageToUtf8(absolute).c_str(), message.c_str());
    InitSongViewState(opened.Song->ViewState, SettingsFile.get());
    TTapeSong &song = SongList->AddSong(std::move(opened.Song));
    SongList->SetCurrent(&song);
    if (FileHistory && opened.Kind != TOpenedKind::None)
        FileHistory->AddToTop(absolute);
    return &song;
}

namespace {

void WriteSong(TTapeSong &song, const std::string &fileName, int mode)
{
    QDir().mkpath(QFileInfo(ToQString(fileName)).path());
    switch (mode) {
    case 2:
        if (const std::string lost = SaveSongBinary(fileName, song); !lost.empty())
            qInfo("%s: %s", CodePageToUtf8(fileName).c_str(), lost.c_str());
        break;
    case 3: TSaveSMFObject(song, InstrLib.get()).WriteFile(fileName, 1, false); break;
    default: SaveSongText(fileName, song, mode == 9 ? SongTemplateMode : 0); break;
    }
}

void MarkSaved(TTapeSong &song, const std::string &fileName)
{
    song.SongName = fileName;
    song.Modified = false;
    song.Unsaved = false;
    song.Untitled = false;
    song.BandModified = false;
    song.BackupPending = true;
}

} // namespace

bool TProgramSession::SaveSong(TTapeSong &song)
{
    // Saved in the text form, the song is kept in it from then on.
    if (song.Untitled || song.SongName.empty()) {
        if (!SaveSongAs(song, 1))
            return false;
        song.SaveFormat = 5;
        return true;
    }
    const bool binary = song.SaveFormat != 5 && FileTypeOfName(song.SongName) == ftSong;
    const bool isTemplate = FileTypeOfName(song.SongName) == ftTemplate;
    WriteSong(song, song.SongName, binary ? 2 : isTemplate ? 9 : 1);
    if (!binary)
        song.SaveFormat = 5;
    MarkSaved(song, song.SongName);
    if (FileHistory)
        FileHistory->AddToTop(song.SongName);
    return true;
}

bool TProgramSession::SaveSongAs(TTapeSong &song, int mode)
{
    std::string fileName = AskSongFileName ? AskSongFileName(song, mode) : std::string();
    if (fileName.empty())
        return false;
    if (mode == 3) {
        WriteSong(song, fileName, 3);
        return true;
    }
    // Never into the file a song was imported from.
    const int32_t type = FileTypeOfName(fileName);
    if (type != ftSong && type != ftTemplate)
        fileName = FromQString(QFileInfo(ToQString(fileName)).path()) + "/" +
                   FromQString(QFileInfo(ToQString(fileName)).completeBaseName()) + SaveModeExtension(mode);
    // The file stores the song's name: the new one, taken back when the
    // write fails.
    const std::string newName = mode == 9 ? SongTextFileName(fileName, SongTemplateMode) : fileName;
    const std::string oldName = std::exchange(song.SongName, newName);
    try {
        WriteSong(song, fileName, mode);
    } catch (...) {
        song.SongName = oldName;
        throw;
    }
    MarkSaved(song, newName);
    if (mode == 2)
        song.SaveFormat = 4;
    if (FileHistory)
        FileHistory->AddToTop(song.SongName);
    return true;
}

std::string SongSaveFolder(const TTapeSong &song)
{
    if (!song.Untitled && !song.SongName.empty()) {
        const QFileInfo info(ToQString(song.SongName));
        if (info.dir().exists())
            return FromQString(info.path());
    }
    const std::string songs = DataFolder + "Songs";
    QDir().mkpath(ToQString(songs));
    return songs;
}

std::string SaveModeExtension(int mode)
{
    switch (mode) {
    case 3: return ".mid";
    case 9: return ".tsnv";
    default: return ".tsn";
    }
}
