// Opening and creating songs: the dispatch by file type, the loader of each
// type, new songs, the load commands and the recent files.
#include "shell/main/mainwindow.h"

#include "controls/filedialogs.h"
#include "controls/messagedlg.h"
#include "dialogs/importlogdlg.h"
#include "dialogs/loadsmfdlg.h"
#include "document/files/bandsongfiles.h"
#include "document/files/openanyfile.h"
#include "document/files/songfile.h"
#include "document/files/songlist.h"
#include "document/files/templates.h"
#include "document/musicxml/musicxmlimport.h"
#include "document/song.h"
#include "document/songscores.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/filetypes.h"
#include "foundation/globals.h"
#include "foundation/recentfiles.h"
#include "foundation/settingsids.h"
#include "foundation/stream.h"
#include "foundation/translate.h"
#include "shell/main/programsession.h"
#include "song/instruments/instrlib.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <string_view>

namespace {

// What a file is opened as.
enum class TOpenAs { Nothing, Song, Midi, MusicXml, BandSong, Library, UserStyle };

// The type code of the file name's extension alone: a type text elsewhere in
// the path ("a.mid/b.xml", "x.tsn.bak") does not count.
int32_t ExtensionType(const std::string &path)
{
    const QString suffix = QFileInfo(ToQString(path)).suffix();
    return suffix.isEmpty() ? ftNone : FileTypeOfName("." + FromQString(suffix));
}

bool StartsAsSongFile(const std::string &path)
{
    QFile file(ToQString(path));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(16);
    return (head.size() >= 2 && uint8_t(head[0]) == (FileHeaderMagic & 0xFF) &&
            uint8_t(head[1]) == (FileHeaderMagic >> 8)) ||
           head.startsWith("<WOX Song>");
}

// By the extension, with the content deciding among songs, MIDI files and
// MusicXML, so that a file named for one kind but holding another opens as
// what it holds.
TOpenAs OpenAsOf(const std::string &path)
{
    const int32_t type = ExtensionType(path);
    switch (type) {
    case ftBandSong: return TOpenAs::BandSong;
    case ftUst: return TOpenAs::UserStyle;
    case ftLibrary: return TOpenAs::Library;
    default: break;
    }
    if ((type == ftSong || type == ftTemplate) && StartsAsSongFile(path))
        return TOpenAs::Song;
    std::string description;
    if (ProbeMusicXMLFile(path, description))
        return TOpenAs::MusicXml;
    uint8_t format = 0;
    int64_t length = 0;
    uint16_t tracks = 0, division = 0;
    if (ProbeMidiFile(path, format, length, tracks, division))
        return TOpenAs::Midi;
    switch (type) {
    case ftSong:
    case ftTemplate: return TOpenAs::Song;
    case ftMidi:
    case ftKaraoke: return TOpenAs::Midi;
    case ftMusicXml: return TOpenAs::MusicXml;
    default: return TOpenAs::Nothing;
    }
}

std::string JoinPath(const std::string &folder, const std::string &name)
{
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Two paths name one file: canonical paths (links resolved, case kept);
// absolute paths for files that do not exist.
std::string CanonicalPath(const std::string &path)
{
    const QFileInfo info(ToQString(path));
    const QString canonical = info.canonicalFilePath();
    return FromQString(canonical.isEmpty() ? info.absoluteFilePath() : canonical);
}

int IndexOfOpenFile(const TTapeSongList &songs, const std::string &path)
{
    const std::string wanted = CanonicalPath(path);
    for (int i = 0; i < songs.Count(); ++i)
        if (!songs.Song(i)->SongName.empty() && CanonicalPath(songs.Song(i)->SongName) == wanted)
            return i;
    return -1;
}

std::string SettingFolder(SettingId id, const std::string &fallback)
{
    const std::string folder = SettingsFile ? GetStringSetting(*SettingsFile, id) : std::string();
    return folder.empty() ? fallback : folder;
}

} // namespace

// ---- Errors and the state after an open ----

void TVanto::ShowOpenError(const std::string &path, const std::string &reason)
{
    std::string text = TranslateE(12982) + "#" + path;
    if (!reason.empty())
        text += ": " + reason;
    ShowMessageBox(this, TranslateE(1200), text, 0);
}

void TVanto::AfterOpenCommand()
{
    // A song closed to make room may have left the window without a song.
    if (!songWindow_ && !startForm_) {
        const TTapeSongList &songs = session_.Songs();
        if (songs.Count() > 0)
            ChangeToSong(songs.CurrentIndex >= 0 && songs.CurrentIndex < songs.Count() ? songs.CurrentIndex : 0);
        else
            ShowStartForm();
    }
    // Readers and new songs set the program's resolution; the shown song's holds.
    if (songWindow_)
        songWindow_->Song().MakeResolutionCurrent();
    RebuildWindowMenu();
}

// ---- Dispatch ----

bool TVanto::OpenFile(const std::string &path, bool fromFavourites, bool autosaveCopy)
{
    if (path.empty())
        return false;
    const QFileInfo info(ToQString(path));
    if (!info.isFile()) {
        const std::string reason = NotAFileReason(path);
        ShowOpenError(path, Utf8ToCodePage(reason.empty() ? "no such file" : reason));
        RebuildWindowMenu();
        return false;
    }
    const std::string absolute = FromQString(info.absoluteFilePath());
    bool opened = false;
    switch (OpenAsOf(absolute)) {
    case TOpenAs::Song: opened = LoadSongFile(absolute, "", fromFavourites, autosaveCopy); break;
    case TOpenAs::Midi: opened = ImportMidiFile(absolute, ""); break;
    case TOpenAs::MusicXml: opened = OpenMusicXMLFile(absolute, ""); break;
    case TOpenAs::BandSong: opened = OpenBandSong(absolute, "", fromFavourites); break;
    case TOpenAs::Library:
        // The library's own loading comes with the device set-up.
        ShowMessageBoxById(this, 12150, 12217, 0);
        break;
    case TOpenAs::UserStyle: break;
    case TOpenAs::Nothing: ShowOpenError(absolute, Utf8ToCodePage("not a song, MIDI or MusicXML file")); break;
    }
    AfterOpenCommand();
    return opened;
}

bool TVanto::LoadSongFile(const std::string &name, const std::string &folder, bool fromFavourites, bool autosaveCopy)
{
    TTapeSongList &songs = session_.Songs();
    const std::string path = JoinPath(folder, name);
    // A song open already is shown, whatever way its path was written.
    if (!autosaveCopy) {
        if (const int open = IndexOfOpenFile(songs, path); open >= 0) {
            if (fromFavourites)
                fromFavourites_.insert(songs.Song(open));
            else
                fromFavourites_.erase(songs.Song(open));
            ShowSong(*songs.Song(open), open, false);
            return true;
        }
    }
    if (!MakeRoomForSong())
        return false;
    TTapeSong *song = nullptr;
    try {
        if (!songs.OpenSong(name, folder, autosaveCopy, song) || !song) {
            ShowOpenError(path, Utf8ToCodePage("a song of this name is open already"));
            return false;
        }
    } catch (const std::exception &error) {
        ShowMessageBox(this, TranslateE(1200), TranslateE(1201) + "#" + Utf8ToCodePage(error.what()), 0);
        return false;
    }
    if (IsNewerVersion(*song))
        ShowMessageBox(this, "Info", "_Datei ist von einer neueren Version.#M\xF6glicherweise gehen Daten verloren!", 0);
    if (fromFavourites)
        fromFavourites_.insert(song);
    ShowSong(*song, songs.IndexOf(song), false);
    return true;
}

bool TVanto::OpenMusicXMLFile(const std::string &name, const std::string &folder)
{
    TTapeSongList &songs = session_.Songs();
    const std::string path = JoinPath(folder, name);
    if (const int open = IndexOfOpenFile(songs, path); open >= 0) {
        fromFavourites_.erase(songs.Song(open));
        ShowSong(*songs.Song(open), open, false);
        return true;
    }
    // The import counts among the six songs like every other one.
    if (!MakeRoomForSong())
        return false;
    TOpenedFile opened = OpenAnyFile(path);
    if (!opened.Song) {
        // The error names the file (mostly before its reason): shown once.
        const std::string named = path + ": ";
        if (std::string_view(opened.Error).starts_with(named))
            ShowOpenError(path, Utf8ToCodePage(std::string_view(opened.Error).substr(named.size())));
        else
            ShowMessageBox(this, TranslateE(1200), TranslateE(12982) + "#" + Utf8ToCodePage(opened.Error), 0);
        return false;
    }
    // What the reader skipped or changed is shown as the MIDI import's log:
    // the user takes the song or drops it.
    if (!opened.Messages.empty()) {
        TImportLogDlg log(this, path, opened.Messages);
        if (log.exec() != QDialog::Accepted)
            return false;
    }
    // Named by its file, as an imported MIDI file; saving asks for a song name.
    opened.Song->SongName = path;
    InitSongViewState(opened.Song->ViewState, SettingsFile.get());
    TTapeSong &song = songs.AddSong(std::move(opened.Song));
    ShowSong(song, songs.IndexOf(&song), false);
    return true;
}

bool TVanto::ImportMidiFile(const std::string &name, const std::string &folder)
{
    if (name.empty() || !MakeRoomForSong())
        return false;
    TTapeSongList &songs = session_.Songs();
    if (songWindow_)
        songs.SetCurrent(&songWindow_->Song());
    const std::string path = JoinPath(folder, name);
    auto song = std::make_unique<TTapeSong>(path);
    TLoadSMFDlg dialog(this);
    dialog.Prepare(folder, name, song.get());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    DetectBrindoSong(*song);
    if (song->BrindoSong && SettingsFile)
        SettingsFile->SetInteger(sidSongViewKind, 3);
    if (InstrLib)
        song->ValidateTrackInstruments(*InstrLib);
    song->MinBarCount = song->BarCount();
    // Saving asks for a name: the MIDI file is never written over.
    song->Untitled = true;
    song->Unsaved = true;
    song->FromMidiFile = true;
    InitSongViewState(song->ViewState, SettingsFile.get());
    TTapeSong &added = songs.AddSong(std::move(song));
    AddRecentFile(path);
    ShowSong(added, songs.IndexOf(&added), false);
    ShowTempo(added.TempoAt(0), false);
    return true;
}

bool TVanto::OpenBandSong(const std::string &name, const std::string &folder, bool fromFavourites)
{
    TTapeSongList &songs = session_.Songs();
    const std::string path = JoinPath(folder, name);
    TTapeSong *into = nullptr;
    // Yes loads into the current song, No opens a song of its own; a box
    // closed without an answer opens nothing.
    const int answer = songs.Count() > 0 ? ShowMessageBoxById(this, 12152, 12238, 4) : 7;
    if (answer == 1) {
        const int index = songs.CurrentIndex >= 0 && songs.CurrentIndex < songs.Count() ? songs.CurrentIndex : 0;
        into = songs.Song(index);
    } else if (answer != 7 || !MakeRoomForSong()) {
        return false;
    }
    if (!fromFavourites)
        AddRecentFile(path);
    std::unique_ptr<TTapeSong> created;
    int32_t code = bslLoaded;
    bool loaded = false;
    try {
        loaded = LoadBandSongFile(path, into, created, code);
    } catch (const std::exception &error) {
        ShowOpenError(path, Utf8ToCodePage(error.what()));
        return false;
    }
    if (!loaded) {
        static constexpr int32_t texts[] = {0, 12239, 12220, 12240};
        ShowMessageBoxById(this, 12150, code >= 1 && code <= 3 ? texts[code] : 12220, 0);
        return false;
    }
    TTapeSong *song = into;
    if (created) {
        if (InstrLib)
            created->ValidateTrackInstruments(*InstrLib);
        created->MinBarCount = created->BarCount();
        InitSongViewState(created->ViewState, SettingsFile.get());
        song = &songs.AddSong(std::move(created));
        // A band song made from a file gets no work file: it is not backed up.
        song->WorkFileName.clear();
    }
    song->ViewState.ViewKind = 2;
    ShowSong(*song, songs.IndexOf(song), true);
    return true;
}

// ---- New songs ----

bool TVanto::NewSongFromLayout(const TLayout *layout, bool bandSplit)
{
    if (!MakeRoomForSong())
        return false;
    TTapeSongList &songs = session_.Songs();
    if (songWindow_)
        songs.SetCurrent(&songWindow_->Song());
    std::string folder = SettingFolder(sidNewSongFolder, DataFolder);
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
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
    ShowSong(added, songs.IndexOf(&added), bandSplit);
    ShowTempo(added.TempoAt(0), false);
    SetMainState(1);
    return true;
}

void TVanto::NewBttnClick()
{
    // Until the wizard comes: a new song from the default template, as the
    // wizard's OK with its defaults makes it.
    TLayout layout(SettingFolder(sidLayoutFolder, DataFolder + "Layout"), "Noname.lot", SettingsFile.get(),
                   InstrLib.get());
    NewSongFromLayout(&layout, false);
    AfterOpenCommand();
}

// ---- Load commands ----

void TVanto::ShowFileDialogFor(const std::function<void()> &open)
{
    if (songWindow_)
        songWindow_->ShowArrangementTools(false);
    open();
    if (songWindow_)
        songWindow_->ShowArrangementTools(true);
}

void TVanto::LadenMenuClick()
{
    ShowFileDialogFor([this] {
        std::string file;
        int32_t filter = 1;
        // Setting 1057: the folder of the last file chosen, shared with the track files.
        const std::string folder = SettingFolder(sidTrackFileFolder, DataFolder);
        if (!ShowFileDialog(this, "tsn",
                            "Vanto-Song|*.TSN|MID-Song|*.MID|Vanto-Library|*.LBR|Vanto-Style|*.STL;*.STY|"
                            "MusicXML-Song|*.XML",
                            folder == "..." ? DataFolder : folder, TranslateE(12900), file, filter, true, false,
                            false, true))
            return;
        if (!QFileInfo(ToQString(file)).isFile()) {
            ShowOpenError(file, Utf8ToCodePage("no such file"));
            return;
        }
        // Templates, karaoke and style files have their own ways in.
        switch (ExtensionType(file)) {
        case ftBandSong:
        case ftSong:
        case ftLibrary:
        case ftMidi:
        case ftMusicXml: OpenFile(file); break;
        default: break;
        }
    });
}

void TVanto::SongLadenClick()
{
    // Until the program's own open dialog comes, the File menu's dialog.
    LadenMenuClick();
}

void TVanto::OpenTemplateOrLayout()
{
    ShowFileDialogFor([this] {
        std::string file;
        int32_t filter = 1;
        if (!ShowFileDialog(this, "tsn", "Vanto-Song Template|*.TSNV|Vanto-Song Layout|*.LOT",
                            SettingFolder(sidLayoutFolder, DataFolder + "Layout"), TranslateE(12900) + " - Layout",
                            file, filter, true, false, false, true))
            return;
        const QFileInfo info(ToQString(file));
        if (SettingsFile)
            SettingsFile->SetString(sidLayoutFolder, FromQString(info.path()));
        switch (ExtensionType(file)) {
        case ftTemplate: OpenFile(file); break;
        case ftLayout: {
            // A new default template named after the file; the file itself is not read.
            TLayout layout(FromQString(info.path()), FromQString(info.completeBaseName()), SettingsFile.get(),
                           InstrLib.get());
            NewSongFromLayout(&layout, false);
            AfterOpenCommand();
            break;
        }
        default: break;
        }
    });
}

void TVanto::AddRecentFile(const std::string &path)
{
    if (FileHistory)
        FileHistory->AddToTop(path);
    UpdateRecentFilesMenu();
}
