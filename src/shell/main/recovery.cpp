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
#include <map>

namespace {

// A copy found in the work folder, or a save cut off beside its song, and
// the song it holds.
struct TWorkCopy {
    std::string Path;
    std::unique_ptr<TTapeSong> Song;
    bool SourceMissing = false;
    bool SourceChanged = false;   // the song file was written after the copy
    bool Stranded = false;        // a save cut off between its write and its rename
    QDateTime Written;            // the copy's own time
};

std::string DateText(const QDateTime &when)
{
    const QLocale locale = QLocale::system();
    return FromQString(locale.toString(when.date(), QLocale::ShortFormat) + " " +
                       locale.toString(when.time(), QLocale::LongFormat));
}

// The list entry: the time the copy was written, "%", the song file's path,
// and the mark of a cut-off save or of a missing song file.
std::string EntryOf(const TWorkCopy &copy)
{
    const std::string entry = DateText(copy.Written) + "%" + copy.Song->SongName;
    if (copy.Stranded)
        return entry + " " + TranslateE(14179);
    return copy.SourceMissing ? entry + " " + TranslateE(12987) : entry;
}

// The song file was written after the copy: whatever wrote it, the copy does
// not hold it, and saving the copy over it would lose that.
bool WrittenSince(const std::string &songFile, const QDateTime &copyWritten)
{
    const QFileInfo info(ToQString(songFile));
    return info.isFile() && info.lastModified() > copyWritten;
}

// The text of the id with %1, %2, ... replaced by the values, in one pass
// (a value holding "%2" stays as it is).
std::string Filled(int32_t id, const std::vector<std::string> &values)
{
    const std::string text = TranslateE(id);
    std::string result;
    for (size_t i = 0; i < text.size(); ++i) {
        const size_t n = i + 1 < text.size() ? size_t(text[i + 1] - '1') : values.size();
        if (text[i] == '%' && n < values.size()) {
            result += values[n];
            ++i;
        } else {
            result += text[i];
        }
    }
    return result;
}

// What a copy is, for the notice of copies not opened: its kind and time.
std::string CopyText(const TWorkCopy &copy)
{
    return Filled(copy.Stranded ? 18103 : 18102, {DateText(copy.Written)});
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
        copy.Written = QFileInfo(ToQString(path)).lastModified();
        copy.SourceMissing = copy.Song->SongName == path || !QFileInfo(ToQString(copy.Song->SongName)).isFile();
        copy.SourceChanged = WrittenSince(copy.Song->SongName, copy.Written);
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
        copy.Written = QFileInfo(ToQString(path)).lastModified();
        copy.SourceMissing = !QFileInfo(ToQString(copy.Song->SongName)).isFile();
        copy.SourceChanged = WrittenSince(copy.Song->SongName, copy.Written);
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
    // Of several copies of one song the newest opens: a song opens once.
    std::map<std::string, int> newest;
    for (int row : rows) {
        const auto [at, fresh] = newest.try_emplace(copies[size_t(row)].Song->SongName, row);
        if (!fresh && copies[size_t(row)].Written > copies[size_t(at->second)].Written)
            at->second = row;
    }
    TTapeSongList &songs = session_.Songs();
    TTapeSong *last = nullptr;
    std::map<std::string, int> opened;   // song name: the row opened
    std::vector<int> notOpened;
    for (int row : rows) {
        TWorkCopy &copy = copies[size_t(row)];
        const std::string name = copy.Song->SongName;
        if (newest[name] != row || songs.Count() >= 6 || songs.IndexOfFile(name) >= 0) {
            notOpened.push_back(row);
            continue;
        }
        // The song holds more than its file: it is unsaved, and its copy stays
        // its work file until it is saved or closed, so that a second crash
        // still finds it.
        copy.Song->Unsaved = true;
        // Saved, it asks for a name unless it came from a song file that is
        // still there as the copy found it.
        copy.Song->Untitled = copy.Song->Untitled || copy.SourceMissing || copy.SourceChanged ||
                              FileTypeOfName(copy.Song->SongName) != ftSong;
        InitSongViewState(copy.Song->ViewState, SettingsFile.get());
        TTapeSong &song = songs.AddSong(std::move(copy.Song));
        if (copy.Stranded)
            MoveToWorkFile(copy.Path, song.WorkFileName);
        else
            song.WorkFileName = copy.Path;
        opened.emplace(name, row);
        last = &song;
    }
    // The copies chosen but not opened stay for the next start, and the user
    // is told so; a cut-off save waits in the work folder, where a later save
    // of its song cannot outdate it.
    std::string kept;
    for (int row : notOpened) {
        const TWorkCopy &copy = copies[size_t(row)];
        const std::string &name = copy.Song->SongName;
        if (copy.Stranded)
            MoveToWorkFile(copy.Path, songs.NextWorkFileName());
        const auto twin = opened.find(name);
        kept += "#" + (twin != opened.end()
                           ? Filled(18101, {name, CopyText(copies[size_t(twin->second)]), CopyText(copy)})
                           : Filled(18104, {name, CopyText(copy)}));
    }
    if (last) {
        songList_.ShowSong(*last, songs.IndexOf(last), false);
        AfterOpenCommand();
    }
    if (!kept.empty())
        ShowMessageBox(this, TranslateE(16301), TranslateE(18100) + kept, 0);
    return !last;
}
