#include "shell/main/programsession.h"

#include "controls/dialogs/filedialogs.h"
#include "document/files/bandsongfiles.h"
#include "document/files/openanyfile.h"
#include "document/files/songfile.h"
#include "document/files/songlist.h"
#include "document/files/templates.h"
#include "document/midifiles/smfwriter.h"
#include "document/musicxml/musicxmlimport.h"
#include "document/song.h"
#include "document/songscores.h"
#include "editing/editsender.h"
#include "editing/noteplayer.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/errors.h"
#include "foundation/filetypes.h"
#include "foundation/globals.h"
#include "foundation/midibytes.h"
#include "foundation/recentfiles.h"
#include "foundation/settingsids.h"
#include "foundation/stream.h"
#include "foundation/translate.h"
#include "mididevices/librarysetup.h"
#include "notation/freetext.h"
#include "notation/shippedfiles.h"
#include "mididevices/porttable.h"
#include "mididevices/tracksending.h"
#include "platform/midi/midiapi.h"
#include "platform/resources/cursors.h"
#include "shell/main/enginenoteplayer.h"
#include "song/document/hotkeys.h"
#include "song/document/track.h"
#include "song/instruments/devices.h"
#include "song/instruments/instrlib.h"
#include "song/instruments/instrlibfiles.h"

#include <algorithm>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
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
    : options_(std::move(options)), editSender_(std::make_unique<TEngineEditSender>()),
      notePlayer_(std::make_unique<TEngineNotePlayer>())
{
    if (current)
        throw std::logic_error("one program session at a time");
    notePlayerScope_ = std::make_unique<TNotePlayerScope>(*notePlayer_);
    InitializeGlobals();
    OpenSettingsWithLocaleLanguage();
    settingsKeptAside_ = !SettingsFileKeptAs.empty();
    if (settingsKeptAside_)
        settingsNotice_ = SettingsFileKeptAs;
    else if (SettingsFile->Unreadable())
        settingsNotice_ = SettingsFile->Path();
    LoadSettingsAndHistory();
    current = this;
    // The text font of the score texts and the defaults stored for later reads.
    SettingsFile->GetString(sidTitleFont, "Times New Roman");
    GetStringSetting(*SettingsFile, sidGripLibraryFile);
    CreateHotKeys();
    SongList = std::make_unique<TTapeSongList>();
    ApplyAutosaveSettings();
}

void TProgramSession::ApplyAutosaveSettings()
{
    // The setting is the item of the options' list: item i is i + 1 minutes.
    SongList->BackupInterval = std::clamp(GetIntegerSetting(*SettingsFile, sidAutosaveInterval), 0, 15) + 1;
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
    ClearScreenCursors();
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
    std::string stored = GetStringSetting(*SettingsFile, sidInstrLibFile);
    const TPortList ports = EnginePorts();
    const int32_t portCount = MidiOutPortCount();
    auto defaultLibrary = [&] {
        return portCount < 1 ? CreateGMInstrLib(AppDataFolder, FirstLibraryName)
                             : CreateDefaultInstrLib(AppDataFolder, FirstLibraryName, portCount, ports);
    };
    std::unique_ptr<TInstrLib> library;
    firstStart_ = stored == FirstStartMark;
    // Settings without a library path beside the library an earlier start
    // made (settings lost or damaged): that library is the user's and is read.
    if (firstStart_ && PathKind(AppDataFolder + FirstLibraryName) != TPathKind::Missing) {
        firstStart_ = false;
        stored = AppDataFolder + FirstLibraryName;
    }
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
        InstrLib->LibName = AppDataFolder + FirstLibraryName;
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
    // The grip libraries the program ships start as copies in a data folder
    // without them, where the grip picker and the options look for them.
    std::vector<std::string> copyNotices;
    for (const char *file : {"GitLib.glb", "Ukulele.glb"})
        try {
            CopyShippedFile(DataFolder + file);
        } catch (const std::exception &error) {
            copyNotices.push_back(error.what());
        }
    notationNotices_ = ::LoadNotationLibraries();
    notationNotices_.insert(notationNotices_.end(), copyNotices.begin(), copyNotices.end());
    for (std::string &notice : LoadStyleLists(DataFolder, ConfigFolder, ProgramFolder, styleDirList_, favouritesList_))
        notationNotices_.push_back(std::move(notice));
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

TTapeSong *TProgramSession::OwnSong(const TTapeSong &shown) const
{
    const int index = SongList ? SongList->IndexOf(&shown) : -1;
    return index >= 0 ? SongList->Song(index) : nullptr;
}

namespace {

// What a file is opened as.
enum class TOpenKind { Nothing, Song, Midi, MusicXml, BandSong, Library, UserStyle };

bool StartsAsSongFile(const std::string &path)
{
    QFile file(ToQString(path));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(16);
    return (head.size() >= 2 && uint8_t(head[0]) == (FileHeaderMagic & 0xFF) &&
            uint8_t(head[1]) == (FileHeaderMagic >> 8)) ||
           StartsAsSongText(std::string_view(head.constData(), size_t(head.size())));
}

// By the extension, with the content deciding among songs, MIDI files and
// MusicXML, so that a file named for one kind but holding another opens as
// what it holds.
TOpenKind OpenKindOf(const std::string &path)
{
    const int32_t type = FileTypeOfExtension(path);
    switch (type) {
    case ftBandSong: return TOpenKind::BandSong;
    case ftUst: return TOpenKind::UserStyle;
    case ftLibrary: return TOpenKind::Library;
    default: break;
    }
    if ((type == ftSong || type == ftTemplate) && StartsAsSongFile(path))
        return TOpenKind::Song;
    std::string description;
    if (ProbeMusicXMLFile(path, description))
        return TOpenKind::MusicXml;
    uint8_t format = 0;
    int64_t length = 0;
    uint16_t tracks = 0, division = 0;
    if (ProbeMidiFile(path, format, length, tracks, division))
        return TOpenKind::Midi;
    switch (type) {
    case ftSong:
    case ftTemplate: return TOpenKind::Song;
    case ftMidi:
    case ftKaraoke: return TOpenKind::Midi;
    case ftMusicXml: return TOpenKind::MusicXml;
    default: return TOpenKind::Nothing;
    }
}

// Two paths name one file: canonical paths (links resolved, case kept);
// absolute paths for files that do not exist.
std::string SameFilePath(const std::string &path)
{
    const QFileInfo info(ToQString(path));
    const QString canonical = info.canonicalFilePath();
    return FromQString(canonical.isEmpty() ? info.absoluteFilePath() : canonical);
}

int IndexOfSongFile(const TTapeSongList &songs, const std::string &path)
{
    const std::string wanted = SameFilePath(path);
    for (int i = 0; i < songs.Count(); ++i)
        if (!songs.Song(i)->SongName.empty() && SameFilePath(songs.Song(i)->SongName) == wanted)
            return i;
    return -1;
}

TOpenResult Failed(TOpenFailure failure, std::string error = {})
{
    TOpenResult result;
    result.Failure = failure;
    result.Error = std::move(error);
    return result;
}

bool MakeRoom(const TOpenOptions &options)
{
    return !options.MakeRoom || options.MakeRoom();
}

// A song made from a file of another kind: checked against the library, as
// long as it is at least, and never saved over the file it came from.
void SetUpImportedSong(TTapeSong &song)
{
    if (InstrLib)
        song.ValidateTrackInstruments(*InstrLib);
    song.MinBarCount = song.BarCount();
}

void LogMessages(const std::string &path, const std::vector<std::string> &messages)
{
    for (const std::string &message : messages)
        qInfo("%s: %s", CodePageToUtf8(path).c_str(), message.c_str());
}

} // namespace

int32_t FileTypeOfExtension(const std::string &path)
{
    const QString suffix = QFileInfo(ToQString(path)).suffix();
    return suffix.isEmpty() ? ftNone : FileTypeOfName("." + FromQString(suffix));
}

TTapeSong &TProgramSession::NewSong(const std::string &folder, const TLayout *layout)
{
    TTapeSongList &songs = Songs();
    auto song = std::make_unique<TTapeSong>(folder + songs.UniqueNonameName());
    song->SongFolder = folder;
    song->SaveFormat = 5;
    song->Untitled = true;
    if (layout && InstrLib)
        ApplyLayoutToSong(*layout, *song, *InstrLib, SettingsFile.get());
    if (InstrLib)
        song->ValidateTrackInstruments(*InstrLib);
    InitSongViewState(song->ViewState, SettingsFile.get());
    TTapeSong &added = songs.AddSong(std::move(song));
    added.Modified = true;
    return added;
}

TOpenResult TProgramSession::OpenFile(const std::string &path, const TOpenOptions &options)
{
    if (path.empty())
        return Failed(TOpenFailure::Dropped);
    const QFileInfo info(ToQString(path));
    if (!info.isFile()) {
        const std::string reason = NotAFileReason(path);
        return Failed(TOpenFailure::NotAFile, reason.empty() ? "no such file" : reason);
    }
    const std::string absolute = FromQString(info.absoluteFilePath());
    TOpenResult result;
    switch (OpenKindOf(absolute)) {
    case TOpenKind::Song: result = LoadSong(absolute, options); break;
    case TOpenKind::Midi: result = ImportMidi(absolute, options); break;
    case TOpenKind::MusicXml: result = ImportMusicXml(absolute, options); break;
    case TOpenKind::BandSong: result = LoadBandSong(absolute, options); break;
    case TOpenKind::Library: return Failed(TOpenFailure::Library);
    case TOpenKind::UserStyle: return Failed(TOpenFailure::UserStyle);
    case TOpenKind::Nothing: return Failed(TOpenFailure::NotASong, "not a song, MIDI or MusicXML file");
    }
    if (!result.Song)
        return result;
    SongList->SetCurrent(result.Song);
    // The song opened is the one worked on: its resolution is the program's.
    result.Song->MakeResolutionCurrent();
    // A band song is among the recent files from before its reading (unless
    // it came from the favourites); a work file is none.
    if (FileHistory && !result.BandSong && !options.AutosaveCopy)
        FileHistory->AddToTop(absolute);
    return result;
}

TOpenResult TProgramSession::LoadSong(const std::string &path, const TOpenOptions &options)
{
    TTapeSongList &songs = *SongList;
    TOpenResult result;
    // A song open already is the one meant, whatever way its path was written.
    if (!options.AutosaveCopy) {
        if (const int open = IndexOfSongFile(songs, path); open >= 0) {
            result.Song = songs.Song(open);
            result.WasOpen = true;
            return result;
        }
    }
    if (!MakeRoom(options))
        return Failed(TOpenFailure::Dropped);
    TTapeSong *song = nullptr;
    try {
        if (!songs.OpenSong(path, "", options.AutosaveCopy, song) || !song)
            return Failed(TOpenFailure::NameOpen, "a song of this name is open already");
    } catch (const std::exception &error) {
        return Failed(TOpenFailure::NotReadable, error.what());
    }
    // The band song saved beside the song; a work file has none.
    if (!options.AutosaveCopy) {
        try {
            LoadBandSongBeside(path, *song);
        } catch (const std::exception &error) {
            LogMessages(path, {error.what()});
        }
    }
    result.Song = song;
    result.NewerVersion = IsNewerVersion(*song);
    return result;
}

TOpenResult TProgramSession::ImportMidi(const std::string &path, const TOpenOptions &options)
{
    if (!MakeRoom(options))
        return Failed(TOpenFailure::Dropped);
    auto song = std::make_unique<TTapeSong>(path);
    if (options.ReadMidi) {
        if (!options.ReadMidi(path, *song))
            return Failed(TOpenFailure::Dropped);
    } else {
        TSmfImportOptions midi = options.Midi;
        midi.Read.KaraokeFile = FileTypeOfName(path) == ftKaraoke;
        TSmfImport reader(*song, midi, InstrLib.get());
        const TSmfReadResult read = reader.ImportFile(path);
        if (!read.Ok())
            return Failed(TOpenFailure::ReaderError, path + ": the MIDI file cannot be read");
        std::vector<std::string> messages;
        for (const TSmfMessage &message : read.Messages)
            messages.push_back(message.Text);
        LogMessages(path, messages);
    }
    // Named by its file's whole path, as an imported score: its work file
    // keeps the name, so that a recovery finds the file again.
    song->SongName = path;
    DetectBrindoSong(*song);
    if (song->BrindoSong && SettingsFile)
        SettingsFile->SetInteger(sidSongViewKind, 3);
    SetUpImportedSong(*song);
    // Saving asks for a name: the MIDI file is never written over. Unchanged,
    // the song holds no more than its file: closing it asks nothing.
    song->Untitled = true;
    song->FromMidiFile = true;
    InitSongViewState(song->ViewState, SettingsFile.get());
    TOpenResult result;
    result.Song = &SongList->AddSong(std::move(song));
    return result;
}

TOpenResult TProgramSession::ImportMusicXml(const std::string &path, const TOpenOptions &options)
{
    TTapeSongList &songs = *SongList;
    TOpenResult result;
    if (const int open = IndexOfSongFile(songs, path); open >= 0) {
        result.Song = songs.Song(open);
        result.WasOpen = true;
        return result;
    }
    // The import counts among the open songs like every other one.
    if (!MakeRoom(options))
        return Failed(TOpenFailure::Dropped);
    TOpenedFile opened = OpenAnyFile(path);
    if (!opened.Song)
        return Failed(TOpenFailure::ReaderError, opened.Error);
    // What the reader skipped or changed: the user takes the song or drops it.
    if (!opened.Messages.empty()) {
        if (!options.TakeWithMessages)
            LogMessages(path, opened.Messages);
        else if (!options.TakeWithMessages(path, opened.Messages))
            return Failed(TOpenFailure::Dropped);
    }
    // Named by its file, as an imported MIDI file; saving asks for a song name.
    opened.Song->SongName = path;
    InitSongViewState(opened.Song->ViewState, SettingsFile.get());
    result.Song = &songs.AddSong(std::move(opened.Song));
    return result;
}

TOpenResult TProgramSession::LoadBandSong(const std::string &path, const TOpenOptions &options)
{
    TTapeSongList &songs = *SongList;
    TTapeSong *into = nullptr;
    // Into the current song or as a song of its own; no answer opens nothing.
    const int answer = songs.Count() > 0 && options.AskBandSongTarget ? options.AskBandSongTarget() : 7;
    if (answer == 1) {
        const int index = songs.CurrentIndex >= 0 && songs.CurrentIndex < songs.Count() ? songs.CurrentIndex : 0;
        into = songs.Song(index);
    } else if (answer != 7 || !MakeRoom(options)) {
        return Failed(TOpenFailure::Dropped);
    }
    if (!options.FromFavourites && FileHistory)
        FileHistory->AddToTop(path);
    std::unique_ptr<TTapeSong> created;
    int32_t code = bslLoaded;
    bool loaded = false;
    try {
        loaded = LoadBandSongFile(path, into, created, code);
    } catch (const std::exception &error) {
        return Failed(TOpenFailure::BandSong, error.what());
    }
    if (!loaded) {
        TOpenResult failed = Failed(TOpenFailure::BandSong);
        failed.BandSongCode = code;
        return failed;
    }
    TTapeSong *song = into;
    if (created) {
        SetUpImportedSong(*created);
        InitSongViewState(created->ViewState, SettingsFile.get());
        song = &songs.AddSong(std::move(created));
        // A band song made from a file gets no work file: it is not backed up.
        song->WorkFileName.clear();
    }
    song->ViewState.ViewKind = 2;
    TOpenResult result;
    result.Song = song;
    result.BandSong = true;
    return result;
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
    case SaveModeStyle: SaveSongAsSMF(song, fileName, true, true, InstrLib.get()); break;
    default: SaveSongText(fileName, song, mode == 9 ? SongTemplateMode : 0); break;
    }
}

// The band song travels beside the song file, so that it comes back when the
// song is opened; written before the song counts as saved.
void WriteBandSongBeside(const TTapeSong &song, const std::string &songFile)
{
    if (song.BandSong)
        SaveBandSongFile(BandSongFileBeside(songFile), *song.BandSong);
}

// The song's backup once it is saved: the file holds all of it, so the
// backup goes, and with it a copy naming a file the song left (a crash
// would bring that back in place of the file just written). A backup that
// cannot be removed is written again and names the file just written.
void DropBackup(const TTapeSong &song)
{
    const QString work = ToQString(song.WorkFileName);
    if (song.WorkFileName.empty() || !QFileInfo::exists(work) || QFile::remove(work))
        return;
    try {
        SaveSongText(song.WorkFileName, song, 1);
    } catch (const std::exception &error) {
        qWarning("sonavia: %s", error.what());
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
    DropBackup(song);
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
    WriteBandSongBeside(song, binary ? song.SongName : SongTextFileName(song.SongName, isTemplate ? SongTemplateMode : 0));
    song.SaveFormat = binary ? 4 : 5;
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
    if (mode == 3 || mode == SaveModeStyle) {
        WriteSong(song, fileName, mode);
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
        WriteBandSongBeside(song, mode == 2 ? fileName : SongTextFileName(fileName, mode == 9 ? SongTemplateMode : 0));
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
    const std::string songs = SongsFolder + "Songs";
    QDir().mkpath(ToQString(songs));
    return songs;
}

std::string SaveModeExtension(int mode)
{
    switch (mode) {
    case 3: return ".mid";
    case 9: return ".tsnv";
    case SaveModeStyle: return ".sty";
    default: return ".tsn";
    }
}
