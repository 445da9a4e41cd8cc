// Crash recovery: the work files a crash left in the work folder are offered
// at the first show of the main window; each stays for the next start until
// it is opened or its discard is confirmed.
#include "shell/main/mainwindow.h"

#include "document/files/songfile.h"
#include "document/files/songlist.h"
#include "document/song.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/filetypes.h"
#include "foundation/globals.h"
#include "foundation/recentfiles.h"
#include "foundation/translate.h"
#include "controls/dialogs/messagedlg.h"
#include "shell/dialogs/ctrltabdlg.h"
#include "shell/main/programsession.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>

namespace {

// A copy found in the work folder, or a save cut off beside its song, and
// the song it holds.
struct TWorkCopy {
    std::string Path;
    std::unique_ptr<TTapeSong> Song;
    bool SourceMissing = false;
    bool Stranded = false;   // a save cut off between its write and its rename
};

std::string DateText(const QDateTime &when)
{
    const QLocale locale = QLocale::system();
    return FromQString(locale.toString(when.date(), QLocale::ShortFormat) + " " +
                       locale.toString(when.time(), QLocale::LongFormat));
}

// The list entry: the date of the song file (of the copy when the song file
// is missing), "%", the song file's path, and the mark of a missing one.
std::string EntryOf(const TWorkCopy &copy)
{
    const std::string &name = copy.Song->SongName;
    if (copy.Stranded)
        return DateText(QFileInfo(ToQString(copy.Path)).lastModified()) + "%" + name + " " + TranslateE(14179);
    if (!copy.SourceMissing)
        return DateText(QFileInfo(ToQString(name)).lastModified()) + "%" + name;
    return DateText(QFileInfo(ToQString(copy.Path)).lastModified()) + "%" + name + " " + TranslateE(12987);
}

// Where a save may have been cut off: the folders of the recent files and
// of the songs the work copies hold, and the song folders of the data folder.
std::vector<std::string> SaveFolders(const std::vector<TWorkCopy> &copies)
{
    std::vector<std::string> folders;
    auto add = [&](const std::string &file) {
        if (!file.empty())
            folders.push_back(FromQString(QFileInfo(ToQString(file)).absolutePath()));
    };
    for (int i = 0; FileHistory && i < FileHistory->Count(); ++i)
        add(FileHistory->FileNameAt(i));
    for (const TWorkCopy &copy : copies)
        add(copy.Song->SongName);
    for (const char *name : {"Songs/", "Songs_Midi/", "Songs_Band/", ""})
        add(SongsFolder + name + "x");
    std::sort(folders.begin(), folders.end());
    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
    return folders;
}

// A stranded copy taken as an open song becomes its work file.
void MoveToWorkFile(const std::string &copy, const std::string &work)
{
    if (work.empty() || std::rename(QFile::encodeName(ToQString(copy)).constData(),
                                    QFile::encodeName(ToQString(work)).constData()) == 0)
        return;
    if (QFile::copy(ToQString(copy), ToQString(work)))
        QFile::remove(ToQString(copy));
}

} // namespace

std::vector<std::string> TVanto::AutosaveFiles() const
{
    std::vector<std::string> files;
    const QDir folder(ToQString(session_.Songs().WorkFolder));
    if (session_.Songs().WorkFolder.empty() || !folder.exists())
        return files;
    // "Temp", two digits, ".tsn": a song of the user's named "Tempo.tsn" is no copy.
    static const QRegularExpression name(QStringLiteral("^Temp[0-9]{2}\\.tsn$"));
    for (const QFileInfo &info : folder.entryInfoList(QDir::Files, QDir::Name))
        if (name.match(info.fileName()).hasMatch())
            files.push_back(FromQString(info.absoluteFilePath()));
    return files;
}

bool TVanto::RecoverAutosaves()
{
    session_.Songs().FinishInterruptedBackups();
    std::vector<TWorkCopy> copies;
    for (const std::string &path : AutosaveFiles()) {
        TWorkCopy copy;
        copy.Path = path;
        try {
            if (!OpenSongFile(path, copy.Song, true) || !copy.Song)
                continue;
        } catch (const std::exception &error) {
            // A copy that cannot be read stays in the folder as it is.
            qWarning("sonavia: %s", error.what());
            continue;
        }
        copy.SourceMissing = copy.Song->SongName == path || !QFileInfo(ToQString(copy.Song->SongName)).isFile();
        if (copy.Song->SongName == path)
            copy.Song->SongName = FromQString(QFileInfo(ToQString(path)).absolutePath()) + "/Noname";
        copies.push_back(std::move(copy));
    }
    for (const std::string &path : FindStrandedSongSaves(SaveFolders(copies))) {
        TWorkCopy copy;
        copy.Path = path;
        copy.Stranded = true;
        try {
            if (!OpenSongFile(path, copy.Song, false) || !copy.Song)
                continue;
        } catch (const std::exception &error) {
            qWarning("sonavia: %s", error.what());
            continue;
        }
        copy.Song->SongName = StrandedSaveTarget(path);
        copy.SourceMissing = !QFileInfo(ToQString(copy.Song->SongName)).isFile();
        copies.push_back(std::move(copy));
    }
    if (CtrlTabDlg)
        return true;
    // Every copy stays for the next start until it is opened or its discard confirmed.
    std::vector<int> rows;
    while (!copies.empty()) {
        std::vector<std::string> entries;
        for (const TWorkCopy &copy : copies)
            entries.push_back(EntryOf(copy));
        TCtrlTabDlg dialog(this);
        dialog.SetSongList(entries);
        const int answer = dialog.exec();
        CtrlTabDlg = nullptr;
        rows = dialog.SelectedRows();
        if (answer == TCtrlTabDlg::Open)
            break;
        if (answer != TCtrlTabDlg::Discard)
            return true;
        if (rows.empty() || ShowMessageBoxById(this, 12152, 12997, 4) != 1)
            continue;
        for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
            QFile::remove(ToQString(copies[size_t(*row)].Path));
            copies.erase(copies.begin() + *row);
        }
    }
    if (copies.empty())
        return true;
    TTapeSongList &songs = session_.Songs();
    TTapeSong *last = nullptr;
    for (int row : rows) {
        TWorkCopy &copy = copies[size_t(row)];
        if (songs.Count() >= 6 || songs.IndexOfFile(copy.Song->SongName) >= 0)
            continue;
        // The song holds more than its file: it is unsaved, and its copy stays
        // its work file until it is saved or closed, so that a second crash
        // still finds it.
        copy.Song->Unsaved = true;
        // Saved, it asks for a name unless it came from a song file still there.
        copy.Song->Untitled = copy.Song->Untitled || copy.SourceMissing ||
                              FileTypeOfName(copy.Song->SongName) != ftSong;
        InitSongViewState(copy.Song->ViewState, SettingsFile.get());
        TTapeSong &song = songs.AddSong(std::move(copy.Song));
        if (copy.Stranded)
            MoveToWorkFile(copy.Path, song.WorkFileName);
        else
            song.WorkFileName = copy.Path;
        last = &song;
    }
    if (!last)
        return true;
    songList_.ShowSong(*last, songs.IndexOf(last), false);
    AfterOpenCommand();
    return false;
}
