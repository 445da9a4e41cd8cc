/*
 * Keeps the open songs, backs their changes up to work files and recovers copies that an
 * interrupted save left behind. OpenSong reads a file and hands it to AddSong, which gives the
 * song a work file name and subscribes to its changes. The time of the first change waits in
 * changedSince_ until BackupDue finds the delay over, or BackupModified ignores it, and
 * BackupSongs writes the text form. CloseSong undoes all of this for one song. The maps are keyed
 * by song address, so their entries must go when the song does. FindStrandedSongSaves and
 * FinishInterruptedBackups work on temporary files found on disk.
 */
#include "document/files/songlist.h"

#include "document/files/songfile.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/errors.h"
#include "foundation/generalfuncs.h"
#include "foundation/globals.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <set>

#include <signal.h>

std::unique_ptr<TTapeSongList> SongList;

namespace {

constexpr int32_t FileNotReadText = 1201;

// Paths are code-page texts; Qt names the files in the system's encoding.
void RemoveFileIfPresent(const std::string &path)
{
    // An empty path means there is no file. The result of the removal is ignored, so a file
    // already gone is no error.
    if (!path.empty())
        QFile::remove(ToQString(path));
}

// A work folder removed while the program runs is made again.
void EnsureFolderOf(const std::string &path)
{
    const QString folder = QFileInfo(ToQString(path)).path();
    // A folder that exists already counts as success for mkpath. A failure is not reported here
    // but shows when the file is written.
    if (!folder.isEmpty())
        QDir().mkpath(folder);
}

// folder + "/" + name without a doubled separator; the name alone for no folder.
std::string JoinPath(const std::string &folder, const std::string &name)
{
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

} // namespace

namespace {

// Matches the name of a temporary copy: "Tune.tsn.812-3.tmp" gives "Tune.tsn" as the first capture
// and 812, the process id that ProcessRuns tests, as the second.
const QRegularExpression &StrandedName()
{
    static const QRegularExpression name(QStringLiteral("^(.+)\\.([0-9]+)-[0-9]+\\.tmp$"));
    return name;
}

// Signal 0 delivers nothing and only tests whether the process exists; EPERM means it exists but
// belongs to another user. Ids below 1 are refused because kill takes them as process groups, and
// a number too long for qint64 leaves number false.
bool ProcessRuns(const QString &pid)
{
    bool number = false;
    const qint64 id = pid.toLongLong(&number);
    return number && id > 0 && id <= INT32_MAX && (::kill(pid_t(id), 0) == 0 || errno == EPERM);
}

// Reads the whole file and drops the song again; an exception counts as not readable.
bool ReadsAsSong(const std::string &path)
{
    try {
        std::unique_ptr<TTapeSong> song;
        return OpenSongFile(path, song, false) && song;
    } catch (const std::exception &) {
        return false;
    }
}

} // namespace

// The file that the copy was meant to replace, in the copy's own folder; it need not exist. Empty
// when the name is not that of a temporary copy.
std::string StrandedSaveTarget(const std::string &copy)
{
    const QFileInfo info(ToQString(copy));
    const QRegularExpressionMatch match = StrandedName().match(info.fileName());
    if (!match.hasMatch())
        return {};
    return FromQString(info.dir().absoluteFilePath(match.captured(1)));
}

// Returns copies worth offering to the user and deletes the useless ones. With a song file of
// 10:00, a readable copy of 10:05 is returned, while one of 9:55 or of the same time is removed.
std::vector<std::string> FindStrandedSongSaves(const std::vector<std::string> &folders)
{
    std::vector<std::string> found;
    std::set<QString> seen;
    for (const std::string &folder : folders) {
        const QDir dir(ToQString(folder));
        // An empty name would make QDir use the current directory. The canonical path lets a
        // folder given under two spellings be searched once.
        if (folder.empty() || !dir.exists() || !seen.insert(dir.canonicalPath()).second)
            continue;
        for (const QFileInfo &info : dir.entryInfoList({QStringLiteral("*.tmp")}, QDir::Files, QDir::Name)) {
            const QRegularExpressionMatch match = StrandedName().match(info.fileName());
            // A copy whose process still runs may be a save in progress and must not be touched.
            if (!match.hasMatch() || ProcessRuns(match.captured(2)))
                continue;
            const QString suffix = QFileInfo(match.captured(1)).suffix().toLower();
            if (suffix != QLatin1String("tsn") && suffix != QLatin1String("tsnv"))
                continue;
            const std::string path = FromQString(info.absoluteFilePath());
            const QFileInfo song(dir.absoluteFilePath(match.captured(1)));
            if ((!song.exists() || song.lastModified() < info.lastModified()) && ReadsAsSong(path))
                found.push_back(path);
            else
                RemoveFileIfPresent(path);
        }
    }
    return found;
}

TTapeSongList::~TTapeSongList() = default;

// An index out of range gives nullptr, so the -1 of IndexOf can be passed on.
TTapeSong *TTapeSongList::Song(int index) const
{
    return index >= 0 && index < Count() ? songs_[size_t(index)].get() : nullptr;
}

int TTapeSongList::IndexOf(const TTapeSong *song) const
{
    for (int i = 0; i < Count(); ++i)
        if (songs_[size_t(i)].get() == song)
            return i;
    return -1;
}

// The song must not be null. The work file name is chosen before the song joins the list, and no
// work file is written yet.
TTapeSong &TTapeSongList::AddSong(std::unique_ptr<TTapeSong> song)
{
    song->WorkFileName = NextWorkFileName();
    TTapeSong *added = song.get();
    // A backup is due the delay after the first change it has not written.
    heard_[added] = added->Changes.Subscribe([this, added](const TSongChange &) {
        // BackupDue compares its own time with this one, so both must come from the same clock in
        // milliseconds.
        const int64_t now = Clock ? Clock()
                                  : std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count();
        // An entry already there keeps its time: changes at 1000 and 1500 leave 1000, so steady
        // editing cannot put the backup off.
        changedSince_.try_emplace(added, now);
    });
    songs_.push_back(std::move(song));
    return *songs_.back();
}

// False means that the song is open already; song is then null. A file that cannot be read goes to
// ThrowCannotOpen instead. The new song does not become the current one: that takes SetCurrent.
bool TTapeSongList::OpenSong(const std::string &fileName, const std::string &folder, bool keepStoredName,
                             TTapeSong *&song)
{
    song = nullptr;
    const std::string path = JoinPath(folder, fileName);
    if (IndexOfFile(path) >= 0)
        return false;
    std::unique_ptr<TTapeSong> read;
    if (!OpenSongFile(path, read, keepStoredName) || !read)
        ThrowCannotOpen(path, ErrorText(FileNotReadText, "Die Datei konnte nicht gelesen werden.", {}));
    // A work file keeps the name of its song: two open songs of one name
    // would save over each other.
    if (keepStoredName && IndexOfFile(read->SongName) >= 0)
        return false;
    // A song recovered from a work file holds more than the user's file.
    if (read->SongName != path)
        read->Unsaved = true;
    InitSongViewState(read->ViewState, SettingsFile.get());
    song = &AddSong(std::move(read));
    return true;
}

int TTapeSongList::IndexOfFile(const std::string &name) const
{
    for (int i = 0; i < Count(); ++i)
        if (songs_[size_t(i)]->SongName == name)
            return i;
    return -1;
}

// Null or a song outside the list leaves no current song, index -1.
void TTapeSongList::SetCurrent(const TTapeSong *song)
{
    CurrentIndex = IndexOf(song);
}

void TTapeSongList::CloseSong(TTapeSong *song)
{
    const int index = IndexOf(song);
    if (index < 0)
        return;
    if (Count() == 1 && SettingsFile)
        SaveSongViewState(song->ViewState, *SettingsFile);
    DeleteWorkFile(*song);
    // Taken as a pointer because the erase shifts the indexes: with song 2 current, closing song 0
    // makes the current index 1.
    const TTapeSong *current = Current();
    failedBackups_.erase(song);
    changedSince_.erase(song);
    // The change callback holds a bare pointer to the song, so its entry goes before the song is
    // destroyed.
    heard_.erase(song);
    songs_.erase(songs_.begin() + index);
    CurrentIndex = current == song ? -1 : IndexOf(current);
}

void TTapeSongList::DeleteWorkFile(const TTapeSong &song)
{
    RemoveFileIfPresent(song.WorkFileName);
}

// A successful backup clears Modified, so a song can be absent here while its Unsaved is still
// true.
bool TTapeSongList::AnyModified() const
{
    return std::any_of(songs_.begin(), songs_.end(), [](const auto &song) { return song->Modified; });
}

void TTapeSongList::BackupModified()
{
    BackupSongs([](const TTapeSong &) { return true; }, 0);
}

void TTapeSongList::BackupDue(int64_t now)
{
    // Brings the waiting times in line with the flags first: a modified song without an entry
    // starts waiting now, and a stale entry is dropped so that it cannot make a later change due
    // at once.
    for (const auto &entry : songs_) {
        const TTapeSong *song = entry.get();
        if (song->Modified && song->BackupPending && !song->WorkFileName.empty())
            changedSince_.try_emplace(song, now);
        else
            changedSince_.erase(song);
    }
    BackupSongs(
        [&](const TTapeSong &song) {
            const auto seen = changedSince_.find(&song);
            // With a BackupDelayMs of 5000 and a first change at 1000, the song is due from 6000
            // on.
            return seen != changedSince_.end() && now - seen->second >= BackupDelayMs;
        },
        now);
}

// One song's failure does not stop the others: the messages are gathered and thrown together after
// the loop.
template <class Due> void TTapeSongList::BackupSongs(Due due, int64_t now)
{
    std::string newFailures;
    for (const auto &entry : songs_) {
        TTapeSong &song = *entry;
        if (!song.Modified || song.WorkFileName.empty() || !song.BackupPending || !due(song))
            continue;
        song.BackupPending = false;
        try {
            EnsureFolderOf(song.WorkFileName);
            // The text form keeps everything the song holds, whatever form
            // the user's own file has; that file changes only on saving.
            SaveSongText(song.WorkFileName, song, 1);
        } catch (const std::exception &e) {
            song.BackupPending = true;
            // Under BackupDue the wait starts again, so a failing song is retried after another
            // full delay and not on every call.
            if (const auto seen = changedSince_.find(&song); seen != changedSince_.end())
                seen->second = now;
            // Only the first failure in a row is reported; a success clears the entry, so a later
            // failure is reported again.
            if (failedBackups_.insert(&song).second)
                newFailures += (newFailures.empty() ? "" : "\n") + song.SongName + ": " + e.what();
            continue;
        }
        failedBackups_.erase(&song);
        changedSince_.erase(&song);
        // The work file now holds the changes but the user's own file does not, hence Unsaved.
        song.Modified = false;
        song.Unsaved = true;
        song.BackupPending = true;
    }
    if (!newFailures.empty())
        throw EWriteError(newFailures);
}

// Puts finished copies of work files in place: "Temp07.tsn.812-3.tmp" becomes "Temp07.tsn". Copies
// that do not read as a song are deleted.
void TTapeSongList::FinishInterruptedBackups()
{
    if (WorkFolder.empty())
        return;
    const QDir folder(ToQString(WorkFolder));
    static const QRegularExpression leftover(QStringLiteral("^(Temp[0-9]{2}\\.tsn)\\.[0-9]+-[0-9]+\\.tmp$"));
    for (const QFileInfo &info : folder.entryInfoList(QDir::Files, QDir::Name)) {
        const QRegularExpressionMatch match = leftover.match(info.fileName());
        if (!match.hasMatch())
            continue;
        const std::string path = FromQString(info.absoluteFilePath());
        std::unique_ptr<TTapeSong> song;
        bool reads = false;
        try {
            reads = OpenSongFile(path, song, true) && song;
        } catch (const std::exception &) {
            reads = false;
        }
        if (!reads) {
            RemoveFileIfPresent(path);
            continue;
        }
        // The copy was complete before its rename began; only a later backup
        // of another song may hold the name by now.
        const QFileInfo target(folder.absoluteFilePath(match.captured(1)));
        const std::string into = target.exists() && target.lastModified() > info.lastModified()
                                     ? NextWorkFileName()
                                     : FromQString(target.absoluteFilePath());
        // rename replaces an older work file of that name in one step, which QFile::rename would
        // refuse to do.
        if (std::rename(QFile::encodeName(info.absoluteFilePath()).constData(),
                        QFile::encodeName(ToQString(into)).constData()) != 0)
            qWarning("sonavia: %s stays as it is", CodePageToUtf8(path).c_str());
    }
}

std::string TTapeSongList::NextWorkFileName()
{
    // A name an open song still holds is passed over, and so is a work file
    // a crash left for the next start: two songs backed up to one file would
    // lose one of them.
    std::string path;
    for (int tries = 0; tries < WorkFileCount; ++tries) {
        char name[16];
        std::snprintf(name, sizeof name, "Temp%02d.tsn", int(WorkFileCounter % WorkFileCount));
        // Advances for a refused name too: from 7, with Temp07.tsn taken and Temp08.tsn free, the
        // result is Temp08.tsn and the next search starts at 9.
        WorkFileCounter = (WorkFileCounter + 1) % WorkFileCount;
        path = JoinPath(WorkFolder, name);
        // Looking at the disk is not enough, since an open song has no work file there before its
        // first backup.
        const bool held = std::any_of(songs_.begin(), songs_.end(),
                                      [&](const auto &song) { return song->WorkFileName == path; });
        if (!held && !QFileInfo::exists(ToQString(path)))
            break;
    }
    return path;
}

std::string TTapeSongList::UniqueNonameName() const
{
    // Appending "1" until the name is free: a single walk over the songs in
    // list order can hand out a name a later-checked song already has.
    std::string candidate = "Noname";
    const auto taken = [this](const std::string &name) {
        return std::any_of(songs_.begin(), songs_.end(),
                           [&](const auto &song) { return StripPath(song->SongName) == name; });
    };
    // With Noname and Noname1 open the result is Noname11. Names are compared without their
    // folders.
    while (taken(candidate))
        candidate += "1";
    return candidate;
}
