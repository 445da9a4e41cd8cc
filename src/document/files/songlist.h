#pragma once
// The list of open songs: opening, adding, finding and closing songs, the
// work file every song gets in the work folder, and the backup that writes
// changed songs to their work files. GUI thread only; the main window calls
// BackupDue while the program is idle and BackupModified at a stop.
#include "document/song.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

// A save ended between writing its file and renaming it (a crash, a kill)
// left the complete new file beside the song as "NAME.<process>-<n>.tmp".
// The song files of the folders (.tsn and .tsnv) are looked at: a copy that
// reads as a song and is newer than its song file, or whose song file is
// missing, is returned (its path); one that does not read, or is not newer,
// is removed. A copy of a running process is left alone.
std::vector<std::string> FindStrandedSongSaves(const std::vector<std::string> &folders);
// The song file a stranded copy was to replace: its path without the
// ".<process>-<n>.tmp"; empty for another name.
std::string StrandedSaveTarget(const std::string &copy);

class TTapeSongList {
public:
    static constexpr int32_t WorkFileCount = 100;

    TTapeSongList() = default;
    ~TTapeSongList();
    TTapeSongList(const TTapeSongList &) = delete;
    TTapeSongList &operator=(const TTapeSongList &) = delete;

    int Count() const { return int(songs_.size()); }
    TTapeSong *Song(int index) const;
    int IndexOf(const TTapeSong *song) const;

    // Appends the song and gives it the next work file name; the caller
    // initialises its view state. Returns the song.
    TTapeSong &AddSong(std::unique_ptr<TTapeSong> song);
    // Reads folder/fileName and appends the song with its view state and work
    // file name. False and no song when a song of that name is open already
    // (with keepStoredName also of the name stored in the file). A song
    // opened under another name than its file's (a work file) is Unsaved.
    // A file that is not a song file, of an unknown version or damaged raises
    // an error naming the file and adds nothing.
    bool OpenSong(const std::string &fileName, const std::string &folder, bool keepStoredName, TTapeSong *&song);
    // The first song whose SongName is exactly the name; -1 when none.
    int IndexOfFile(const std::string &name) const;
    void SetCurrent(const TTapeSong *song);
    TTapeSong *Current() const { return Song(CurrentIndex); }
    // Removes and frees the song (nothing when it is not in the list); the
    // last song stores its view state first; its work file is deleted.
    void CloseSong(TTapeSong *song);
    void DeleteWorkFile(const TTapeSong &song);
    bool AnyModified() const;

    // Writes every changed song that may be backed up to its work file in
    // the text form; the user's own file is never written. A song whose
    // backup fails stays marked for the next backup. Once the other songs
    // are written, one EWriteError names every song that failed for the
    // first time, with its error; a song that fails again is not reported
    // again until a backup of it succeeded.
    void BackupModified();
    // Backs up, as BackupModified, the changed songs whose change was first
    // seen BackupDelayMs or more before now (milliseconds of a steady
    // clock): the list hears every song's change reports and notes the
    // first change since the last backup by Clock; a change made without a
    // report is noted at now. A song whose backup failed is tried again
    // BackupDelayMs later.
    void BackupDue(int64_t now);
    // A backup ended between writing its file and renaming it left the
    // complete file as "TempNN.tsn.<process>-<n>.tmp". One that reads as a
    // song takes its work file's name, unless a newer file holds that name,
    // then the next free work file name; one that does not read is removed.
    void FinishInterruptedBackups();

    // WorkFolder/TempNN.tsn; the counter advances and wraps from 99 to 0,
    // passing over a name an open song holds.
    std::string NextWorkFileName();
    // "Noname" with a "1" appended until no open song has that file name.
    std::string UniqueNonameName() const;

    int32_t CurrentIndex = -1;
    int32_t BackupInterval = 2;   // minutes
    int32_t BackupDelayMs = 2000;
    std::string WorkFolder;
    int32_t WorkFileCounter = 0;
    // Milliseconds of a steady clock, for the time a change is heard.
    std::function<int64_t()> Clock;

private:
    template <class Due> void BackupSongs(Due due, int64_t now);

    std::vector<std::unique_ptr<TTapeSong>> songs_;
    std::set<const TTapeSong *> failedBackups_;   // failure already reported
    std::map<const TTapeSong *, int64_t> changedSince_;   // first seen changed
    std::map<const TTapeSong *, TSongChangeSubscription> heard_;
};

// The one list of open songs: made at start-up, freed with its songs at exit.
extern std::unique_ptr<TTapeSongList> SongList;
