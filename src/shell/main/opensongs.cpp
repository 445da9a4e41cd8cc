// Opening and creating songs in the window: the session's open asked through
// the window's dialogs and boxes, what a failed open says, new songs, the
// load commands and the recent files.
#include "shell/main/mainwindow.h"

#include "controls/dialogs/filedialogs.h"
#include "controls/dialogs/messagedlg.h"
#include "dialogs/songdialogs/importlogdlg.h"
#include "dialogs/songdialogs/loadsmfdlg.h"
#include "document/files/songfile.h"
#include "document/files/songlist.h"
#include "document/files/templates.h"
#include "document/song.h"
#include "document/songscores.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/filetypes.h"
#include "foundation/globals.h"
#include "foundation/recentfiles.h"
#include "foundation/settingsids.h"
#include "foundation/translate.h"
#include "shell/dialogs/auswahlform.h"
#include "shell/dialogs/loaddlg.h"
#include "shell/dialogs/songwizarddlg.h"
#include "shell/main/midisetupmenu.h"
#include "shell/main/programsession.h"
#include "song/instruments/instrlib.h"
#include "song/instruments/midisetup.h"

#include <QDir>
#include <QFileInfo>
#include <QScreen>

#include <algorithm>

#include <string_view>

namespace {

// An empty stored text counts as not set, and so does a missing settings store; both give the
// fallback. The folder comes back as stored, with or without a closing slash.
std::string SettingFolder(SettingId id, const std::string &fallback)
{
    const std::string folder = SettingsFile ? GetStringSetting(*SettingsFile, id) : std::string();
    return folder.empty() ? fallback : folder;
}

// A dialog of the open path over the window's client area, never over its
// toolbar: centred on the area below the toolbar, kept on the screen.
void PlaceBelowToolbar(QWidget &dialog, const QWidget &toolbar, const QWidget &client)
{
    // With the toolbar hidden there is no edge to keep clear of, so the dialog stays where it
    // would open by itself.
    if (!toolbar.isVisible())
        return;
    // Everything is reckoned in screen coordinates, because a top-level dialog is moved in them.
    const QRect area(client.mapToGlobal(QPoint(0, 0)), client.size());
    const int below = toolbar.mapToGlobal(QPoint(0, toolbar.height())).y();
    // The toolbar's lower edge wins over centring: with that edge at 80, the area's centre at 400
    // and a dialog 700 high, centring gives 50, so the dialog goes to 80.
    QPoint at(area.center().x() - dialog.width() / 2, std::max(below, area.center().y() - dialog.height() / 2));
    if (const QScreen *screen = toolbar.screen()) {
        const QRect room = screen->availableGeometry();
        // QRect::right() is left + width - 1, hence the + 1. The inner max keeps the upper bound
        // from falling below the lower one, which std::clamp does not allow; a dialog wider than
        // the screen starts at its left edge.
        at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() + 1 - dialog.width())));
        // The toolbar's edge is applied last, so a dialog too tall for the room left hangs over
        // the screen's bottom and does not cover the toolbar.
        at.setY(std::max(below, std::min(at.y(), room.bottom() + 1 - dialog.height())));
    }
    dialog.move(at);
}

// Only the probe's verdict counts here; the format, length, track count and division it fills in
// are dropped.
bool HoldsMidiHeader(const std::string &file)
{
    uint8_t format = 0;
    int64_t length = 0;
    uint16_t tracks = 0, division = 0;
    return ProbeMidiFile(file, format, length, tracks, division);
}

} // namespace

// ---- Errors and the state after an open ----

void TVanto::ShowOpenError(const std::string &path, const std::string &reason)
{
    // The reason must already be in the program's code page, so callers holding UTF-8 convert it
    // first. An empty reason leaves the path alone, without a colon.
    std::string text = TranslateE(12982) + "#" + path;
    if (!reason.empty())
        text += ": " + reason;
    ShowMessageBox(this, TranslateE(1200), text, 0);
}

// Runs after failed opens too, because room may have been made by closing a song before the
// reading failed or was cancelled.
void TVanto::AfterOpenCommand()
{
    // A song closed to make room may have left the window without a song.
    if (!SongWindow() && !StartForm()) {
        // The list's current index can lie outside the list after a close; the first song is shown
        // then.
        const TTapeSongList &songs = session_.Songs();
        if (songs.Count() > 0)
            songList_.ChangeToSong(songs.CurrentIndex >= 0 && songs.CurrentIndex < songs.Count() ? songs.CurrentIndex : 0);
        else
            songList_.ShowStartForm();
    }
    // Readers and new songs set the program's resolution; the shown song's holds.
    if (SongWindow())
        SongWindow()->Song().MakeResolutionCurrent();
    RebuildWindowMenu();
}

// ---- Dispatch ----

bool TVanto::OpenFile(const std::string &path, bool fromFavourites, bool autosaveCopy)
{
    // True only when a song is shown afterwards. An instrument library takes the failure path, so
    // the result is false even when it was loaded.
    if (path.empty())
        return false;
    TTapeSongList &songs = session_.Songs();
    // The shown song is the current one (a band song may load into it).
    if (SongWindow())
        songs.SetCurrent(&SongWindow()->Song());
    // The session has no windows of its own: it asks its questions through these callbacks while
    // its OpenFile runs.
    TOpenOptions options = WindowOpenOptions();
    options.FromFavourites = fromFavourites;
    options.AutosaveCopy = autosaveCopy;
    const TOpenResult opened = session_.OpenFile(path, options);
    if (opened.Song) {
        if (opened.NewerVersion)
            ShowMessageBox(this, "Info", Translate(1225, "The file comes from a newer version.#Some of its data may be lost."), 0);
        if (!opened.BandSong)
            favourites_.MarkOpened(*opened.Song, fromFavourites);
        // A file that is open already comes back as the song in the list, so this also switches to
        // it. The index is looked up now because making room can have shifted the positions.
        songList_.ShowSong(*opened.Song, songs.IndexOf(opened.Song), opened.BandSong);
    } else {
        ShowOpenFailure(path, opened);
    }
    // The session adds files to the history without touching the menu, so the menu is rebuilt
    // here.
    UpdateRecentFilesMenu();
    AfterOpenCommand();
    return opened.Song != nullptr;
}

// The callbacks hold this window, so the options must not outlive it. Cancelling in one of them
// ends the open as Dropped, which shows no message.
TOpenOptions TVanto::WindowOpenOptions()
{
    TOpenOptions options;
    options.MakeRoom = [this] { return songList_.MakeRoomForSong(); };
    // With this callback set the session does not run its own MIDI reader: the dialog has to fill
    // the song before it is accepted.
    options.ReadMidi = [this](const std::string &path, TTapeSong &song) {
        TLoadSMFDlg dialog(this);
        dialog.Prepare("", path, &song);
        PlaceBelowToolbar(dialog, *mainPanel_, *client_);
        return dialog.exec() == QDialog::Accepted;
    };
    // Asked only when a MusicXML import has messages; refusing throws away the song just read.
    options.TakeWithMessages = [this](const std::string &path, const std::vector<std::string> &messages) {
        TImportLogDlg log(this, path, messages);
        PlaceBelowToolbar(log, *mainPanel_, *client_);
        return log.exec() == QDialog::Accepted;
    };
    // Answer 1 loads the band song into the current song, 7 makes a song of its own, and any other
    // answer opens nothing. With no song open the session does not ask and takes 7.
    options.AskBandSongTarget = [this] { return ShowMessageBoxById(this, 12152, 12238, 4); };
    return options;
}

// Not every value here is an error: Library means the file is to be loaded as the program's
// instrument library, and the first three cases stay silent.
void TVanto::ShowOpenFailure(const std::string &path, const TOpenResult &opened)
{
    // The session reads and reports files by their absolute path, so the prefix test for reader
    // errors needs the same form.
    const std::string absolute = FromQString(QFileInfo(ToQString(path)).absoluteFilePath());
    switch (opened.Failure) {
    case TOpenFailure::None:
    case TOpenFailure::Dropped:
    case TOpenFailure::UserStyle: break;
    case TOpenFailure::NotAFile:
        ShowOpenError(path, Utf8ToCodePage(opened.Error));
        break;
    case TOpenFailure::NotASong:
    case TOpenFailure::NameOpen:
        ShowOpenError(absolute, Utf8ToCodePage(opened.Error));
        break;
    case TOpenFailure::NotReadable:
        ShowMessageBox(this, TranslateE(1200), TranslateE(1201) + "#" + Utf8ToCodePage(opened.Error), 0);
        break;
    case TOpenFailure::ReaderError: {
        // The error names the file (mostly before its reason): shown once.
        const std::string named = absolute + ": ";
        // For "/m/a.mid: the MIDI file cannot be read" the leading path is cut off and
        // ShowOpenError puts it back once. An error that does not start with the path is shown
        // whole.
        if (std::string_view(opened.Error).starts_with(named))
            ShowOpenError(absolute, Utf8ToCodePage(std::string_view(opened.Error).substr(named.size())));
        else
            ShowMessageBox(this, TranslateE(1200), TranslateE(12982) + "#" + Utf8ToCodePage(opened.Error), 0);
        break;
    }
    case TOpenFailure::Library:
        // The session returns before its own history step for a library, so the file is entered
        // here, ahead of the loading.
        AddRecentFile(absolute);
        UpdateRecentFilesMenu();
        midisetup::LoadLibraryFile(this, session_, absolute);
        AskCommandsAgain();
        break;
    case TOpenFailure::BandSong: {
        // A text comes from an exception while reading; without one, the loader's code chooses the
        // message.
        if (!opened.Error.empty()) {
            ShowOpenError(absolute, Utf8ToCodePage(opened.Error));
            break;
        }
        static constexpr int32_t texts[] = {0, 12239, 12220, 12240};
        const int32_t code = opened.BandSongCode;
        // Codes outside 1 to 3 get text 12220, the same as code 2, so entry 0 of the table is just
        // a filler that makes the code the index.
        ShowMessageBoxById(this, 12150, code >= 1 && code <= 3 ? texts[code] : 12220, 0);
        break;
    }
    }
}

// ---- New songs ----

bool TVanto::NewSongFromLayout(const TLayout *layout, bool bandSplit)
{
    // Room is made before anything is created, so a refusal leaves no half-made song in the list.
    if (!songList_.MakeRoomForSong())
        return false;
    TTapeSongList &songs = session_.Songs();
    if (SongWindow())
        songs.SetCurrent(&SongWindow()->Song());
    // The session joins folder and song name without a separator, so the slash has to be added
    // here.
    std::string folder = SettingFolder(sidNewSongFolder, SongsFolder);
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    // The song list owns the new song; the reference is used only to show it.
    TTapeSong &added = session_.NewSong(folder, layout);
    songList_.ShowSong(added, songs.IndexOf(&added), bandSplit);
    ShowTempo(added.TempoAt(0), false);
    SetMainState(1);
    return true;
}

void TVanto::NewBttnClick()
{
    // The wizard works on this layout and the new song is then built from it, so it is declared
    // first and outlives the dialog.
    TLayout layout(SettingFolder(sidLayoutFolder, SongsFolder + "Layout"), "Noname.lot", SettingsFile.get(),
                   InstrLib.get());
    TSongWizardDlg wizard(this);
    wizard.SetupTemplate(layout);
    if (wizard.exec() != QDialog::Accepted)
        return;
    if (wizard.BandSong()) {
        // Stored before the song is made, because the session sets up a new song's view state from
        // the settings file.
        if (SettingsFile)
            SettingsFile->SetInteger(sidSongViewKind, 2);
        NewSongFromLayout(&layout, false);
    } else if (wizard.TemplateFileChosen()) {
        // OpenFile runs AfterOpenCommand itself, hence the return before the call below.
        OpenFile(wizard.TemplateFilePath());
        return;
    } else {
        NewSongFromLayout(&layout, false);
    }
    AfterOpenCommand();
}

// ---- Load commands ----

void TVanto::ShowFileDialogFor(const std::function<void()> &open)
{
    // The shown song's tools are hidden while the dialog and the open run. The window is asked for
    // again afterwards, since the command may have put another song, or none, in its place.
    if (SongWindow())
        SongWindow()->ShowArrangementTools(false);
    open();
    if (SongWindow())
        SongWindow()->ShowArrangementTools(true);
}

namespace {

// The open dialog's filter: every kind it opens first, then each kind alone.
std::string OpenDialogFilter()
{
    // The filter text alternates label and patterns, separated by "|", with ";" between the
    // patterns of one entry.
    const std::string songs = "*.tsn", templates = "*.tsnv", midi = "*.mid;*.midi;*.kar;*.rmi",
                      musicXml = "*.xml;*.musicxml";
    return Translate(14180, "All supported files") + "|" + songs + ";" + templates + ";" + midi + ";" + musicXml +
           "|" + Translate(14181, "Sonavia song") + "|" + songs + "|" + Translate(14182, "Sonavia song template") +
           "|" + templates + "|" + Translate(14183, "MIDI file") + "|" + midi + "|" +
           Translate(14184, "MusicXML file") + "|" + musicXml + "|" + Translate(14185, "Sonavia instrument library") +
           "|*.lbr|" + Translate(14186, "Keyboard style") + "|*.stl;*.sty";
}

} // namespace

void TVanto::LadenMenuClick()
{
    ShowFileDialogFor([this] {
        std::string file;
        int32_t filter = 1;
        // Setting 1057: the folder of the last file chosen, shared with the track files.
        const std::string folder = SettingFolder(sidTrackFileFolder, SongsFolder);
        // A stored "..." is not a usable folder and is replaced by the songs folder.
        if (!ShowFileDialog(this, "tsn", OpenDialogFilter(), folder == "..." ? SongsFolder : folder,
                            TranslateE(12900), file, filter, true, false, false, true))
            return;
        // Checked before the choice by extension, so that a missing file is reported whatever its
        // extension.
        if (!QFileInfo(ToQString(file)).isFile()) {
            ShowOpenError(file, Utf8ToCodePage("no such file"));
            return;
        }
        // Templates, karaoke and style files have their own ways in.
        switch (FileTypeOfExtension(file)) {
        case ftBandSong:
        case ftSong:
        case ftTemplate:
        case ftLibrary:
        case ftMidi:
        case ftKaraoke:
        case ftMusicXml:
        case ftNone: OpenFile(file); break;   // .rmi, .musicxml: the open path knows them by content
        case ftStyle:
            // A keyboard style is a MIDI file: it opens as one, so that it
            // reaches the player and the export.
            if (HoldsMidiHeader(file))
                OpenFile(file);
            break;
        default: break;
        }
    });
}

// Here an unset folder or "..." is passed on as an empty text, which leaves the start folder to
// the dialog. A style file chosen there is not opened.
void TVanto::SongLadenClick()
{
    ShowFileDialogFor([this] {
        TLoadDlg dialog(this);
        const std::string folder = SettingFolder(sidTrackFileFolder, "");
        dialog.SetStartFolder(folder == "..." ? std::string() : folder);
        if (dialog.exec() == QDialog::Accepted && dialog.ResultFileType() != ftStyle)
            OpenFile(dialog.ResultPath());
    });
}

void TVanto::OpenTemplateOrLayout()
{
    ShowFileDialogFor([this] {
        std::string file;
        int32_t filter = 1;
        const std::string filters = Translate(15602, "Sonavia Song Template") + "|*.TSNV|" +
                                    Translate(15604, "Sonavia Song Layout") + "|*.LOT";
        if (!ShowFileDialog(this, "tsn", filters,
                            SettingFolder(sidLayoutFolder, SongsFolder + "Layout"), TranslateE(12900) + " - Layout",
                            file, filter, true, false, false, true))
            return;
        const QFileInfo info(ToQString(file));
        // Remembered as soon as a file is chosen, whatever its type; the new-song wizard's layout
        // takes its folder from the same setting.
        if (SettingsFile)
            SettingsFile->SetString(sidLayoutFolder, FromQString(info.path()));
        switch (FileTypeOfExtension(file)) {
        case ftTemplate: OpenFile(file); break;
        case ftLayout: {
            // A new default template named after the file; the file itself is not read.
            TLayout layout(FromQString(info.path()), FromQString(info.completeBaseName()), SettingsFile.get(),
                           InstrLib.get());
            NewSongFromLayout(&layout, false);
            // Needed only in this branch, since OpenFile already does it for a template.
            AfterOpenCommand();
            break;
        }
        default: break;
        }
    });
}

// For files the session does not enter into the history itself; without a history only the menu is
// refreshed.
void TVanto::AddRecentFile(const std::string &path)
{
    if (FileHistory)
        FileHistory->AddToTop(path);
    UpdateRecentFilesMenu();
}

// ---- The start form's commands ----

void TVanto::WMStartCommand(int code, intptr_t argument)
{
    // The last file is read before anything closes the start form.
    const TAuswahlForm *form = StartForm() ? StartForm()->findChild<TAuswahlForm *>() : nullptr;
    // Read for code 2 only; without a start form the name stays empty and the command does
    // nothing.
    const std::string last = code == 2 && form ? form->LastFileName() : std::string();
    switch (code) {
    case 0: NewBttnClick(); break;
    case 1: SongLadenClick(); break;
    case 2:
        if (!last.empty())
            OpenFile(last);
        break;
    case 3: OpenTemplateOrLayout(); break;
    case 5:
        // Only code 5 uses the argument, as a position in the list of open songs; one outside the
        // list is ignored.
        if (argument >= 0 && argument < session_.Songs().Count())
            songList_.ChangeToSong(int(argument));
        break;
    default: break;
    }
}

