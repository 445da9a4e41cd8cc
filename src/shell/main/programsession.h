#pragma once
// The program session: everything one run of the program owns. It starts the
// foundation (folders, settings, language, recent files, hot keys), the MIDI
// engine and the instrument library, and holds the open songs; windows reach
// them through it. One session at a time; tests build one per test.
#include "document/midifiles/smfimport.h"
#include "notation/libraries.h"
#include "platform/midi/midiengine.h"
#include "song/instruments/instrlibfiles.h"
#include "styles/model/stylefiles.h"

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>
#include <atomic>

class TEditSender;
class TNotePlayer;
class TNotePlayerScope;
class TInstrLib;
class TMidiCmdInterpreter;
class TTapeSong;
class TTapeSongList;

struct TSessionOptions {
    bool StartEngine = true;   // false: no engine, no ports
    TMidiEngineOptions Engine = DefaultMidiEngineOptions();
};

// What opening a file is told: how a MIDI file is read and the answers to the
// questions asked on the way. The window passes its dialogs and message boxes;
// a test passes the answers.
struct TOpenOptions {
    // The MIDI import's choices, as the import dialog's check boxes; a
    // karaoke file is read as one by its name.
    TSmfImportOptions Midi;
    // Reads the MIDI file into the new song in place of a reading with Midi
    // (the window's import dialog, with its progress and log). False: the
    // user dropped the import.
    std::function<bool(const std::string &path, TTapeSong &song)> ReadMidi;
    // Takes (true) or drops a MusicXML score whose reader left messages
    // (UTF-8). Unset: taken, the messages logged.
    std::function<bool(const std::string &path, const std::vector<std::string> &messages)> TakeWithMessages;
    // Closes songs to make room for one more; false opens nothing. Unset: room.
    std::function<bool()> MakeRoom;
    // A band song while songs are open: 1 loads it into the current song, 7
    // makes a song of its own, anything else opens nothing. Unset: 7.
    std::function<int()> AskBandSongTarget;
    bool FromFavourites = false;   // a band song from the favourites is no recent file
    bool AutosaveCopy = false;     // a work file: its song keeps the name stored in it
};

// Why an open gave no song.
enum class TOpenFailure {
    None,
    Dropped,       // the user cancelled, dropped the song or made no room
    NotAFile,      // Error: why
    NotReadable,   // a song file: Error is the reader's text
    NameOpen,      // a song of the name stored in the work file is open already
    ReaderError,   // a MIDI or MusicXML file: Error names the file, then why
    NotASong,      // no song, MIDI or MusicXML file
    Library,       // an instrument library: loaded with the device set-up
    UserStyle,     // a user style: not opened here
    BandSong,      // a band song not taken: BandSongCode says why, or Error
};

struct TOpenResult {
    TTapeSong *Song = nullptr;   // the song opened or switched to; null: nothing opened
    bool WasOpen = false;        // the file was open already: nothing was read
    bool NewerVersion = false;   // the song file was written by a newer version
    bool BandSong = false;       // a band song: shown split
    TOpenFailure Failure = TOpenFailure::None;
    std::string Error;           // UTF-8
    int32_t BandSongCode = 0;
};

class TLayout;

class TProgramSession {
public:
    using TOptions = TSessionOptions;

    // The foundation's start, the language of a first start from the locale
    // (German for a German locale, English otherwise), the song list and the
    // hot keys. Throws EDataFolderError when the folders cannot be made.
    explicit TProgramSession(TOptions options = {});
    // Frees songs, library and engine; writes the settings and the recent
    // files unless WriteNothingAtEnd.
    ~TProgramSession();
    TProgramSession(const TProgramSession &) = delete;
    TProgramSession &operator=(const TProgramSession &) = delete;

    static TProgramSession *Current();
    // The autosave interval and folder of the settings into the song list.
    void ApplyAutosaveSettings();

    // The program's fonts and cursors, once, before the first window.
    void PrepareDisplay();

    // ---- MIDI ----
    // The engine with its port table (quick: nothing is opened).
    void StartEngine();
    // Opens the ports of the library on a thread of its own (the synthesizer
    // and the audio output take their time); the GUI goes on meanwhile.
    void OpenMidiPorts();
    // Waits until the ports are open (before sending or closing them).
    void WaitForPorts();
    void CloseMidiPorts();
    bool PortsOpen() const { return portsOpen_; }
    // The remote-command table of step input (12 entries, made at the first call).
    TMidiCmdInterpreter &RemoteCommands();
    // Once after the ports of OpenMidiPorts opened: true, with the names of
    // those that could not be opened.
    bool TakeOpenedPorts(std::vector<std::string> &failures);
    // What edits send (controllers, the tempo), through the engine; nothing
    // while none runs.
    TEditSender &EditSender() const { return *editSender_; }
    // What the editor windows sound (auditions, held keys, a track's volume,
    // MIDI thru), through the engine; installed for the session's lifetime.
    TNotePlayer &NotePlayer() const { return *notePlayer_; }

    // ---- Instrument library ----
    // The library of setting 7000: on a first start ("....") the default
    // library with the built-in synthesizer as the current output, saved and
    // its path stored, unless a library of that name exists already, which is
    // read instead; a missing file builds the default library; an
    // unreadable one leaves the file as it is, starts with the default
    // library and gives a notice for the user.
    void LoadLibrary();
    TInstrLib *Library() const;
    bool FirstStartRan() const { return firstStart_; }
    const std::string &LibraryNotice() const { return libraryNotice_; }
    // A settings file that could not be read: the path it was moved to
    // (SettingsKeptAside) or, when it could not be moved, its own path, left
    // as it is; the program runs on the defaults. Empty otherwise.
    const std::string &SettingsNotice() const { return settingsNotice_; }
    bool SettingsKeptAside() const { return settingsKeptAside_; }
    // The message of a stored library newer than the program (the default
    // library is used instead); empty otherwise.
    const TLibraryLoadNotice &NewerLibraryNotice() const { return newerLibraryNotice_; }
    // Saves the library in its text form (the one rule of every library save).
    void SaveLibrary();
    // Stores the library's path in setting 7000 and frees it (program end).
    void EndLibrary();

    // ---- Notation libraries ----
    // Note maps, free-text presets, valve maps, pick styles, graphic macros,
    // help lines and tablature sets of the data folder, read at the start,
    // with Styles.ini and Favoriten.ini into StyleDirList and FavouritesList. A
    // file that could not be read whole keeps its defaults and is named with
    // the reason in NotationNotices (UTF-8), for the user.
    void LoadNotationLibraries();
    const std::vector<std::string> &NotationNotices() const { return notationNotices_; }
    // The libraries as loaded; null pointers before loading and after the end.
    TNotationLibraries Notation() const;
    // Writes the changed free-text presets and frees the libraries (program
    // end; also done by the destructor, which writes nothing with WriteNothingAtEnd).
    void EndNotationLibraries();

    // ---- Songs ----
    TTapeSongList &Songs() const;
    // The open song a window shows (const), as the session holds it: what
    // the session does with its songs (save them, hand them on) starts
    // here. Null for a song it does not hold.
    TTapeSong *OwnSong(const TTapeSong &shown) const;
    // Opens a song file or template, a MIDI file, a MusicXML score or a band
    // song, told apart by name and content, with every step that belongs to
    // the song: the reading, the checks, the song's set-up, the song list
    // (as its current song) and the recent files. A song file open already
    // becomes the current song without reading. The window shows what it gets.
    TOpenResult OpenFile(const std::string &path, const TOpenOptions &options = {});
    // A new untitled song in the folder (ending in '/'), made from the layout
    // when given, added to the song list; unsaved work until it is saved.
    TTapeSong &NewSong(const std::string &folder, const TLayout *layout);
    // A save of the song where it was read from, or under a new name for an
    // untitled or imported song (chosen by AskSongFileName; empty: cancelled).
    // True on success or cancel-free save; throws the write error.
    bool SaveSong(TTapeSong &song);
    // Mode 1 text form, 2 binary form, 3 standard MIDI file, 9 template,
    // SaveModeStyle keyboard style file: asks for the file name and writes.
    // An export (3, SaveModeStyle) never changes where Save writes. False
    // when the user cancelled.
    bool SaveSongAs(TTapeSong &song, int mode);
    // Asks the user for a file name; replaced by tests.
    std::function<std::string(TTapeSong &song, int mode)> AskSongFileName;

    // ---- Own styles ----
    // The style the band panel loaded and the generators read (null until
    // then); Styles.ini's folders and the favourites (null until read); the
    // chord-rhythm name fragments (empty until LoadChordRhythmTexts).
    std::unique_ptr<TStyleObject> &CurrentStyle() { return currentStyle_; }
    std::unique_ptr<TStyleDirList> &StyleDirList() { return styleDirList_; }
    std::unique_ptr<TStyleDirList> &FavouritesList() { return favouritesList_; }
    TChordRhythmTexts &ChordRhythmTexts() { return chordRhythmTexts_; }

    // The lyrics text tool window's memo while no such window is open: one
    // text for every song of the program.
    std::vector<std::string> LyricsBuffer;

    // The second instance ends without writing settings or recent files.
    bool WriteNothingAtEnd = false;

private:
    // The open of each kind of file (OpenFile).
    TOpenResult LoadSong(const std::string &path, const TOpenOptions &options);
    TOpenResult ImportMidi(const std::string &path, const TOpenOptions &options);
    TOpenResult ImportMusicXml(const std::string &path, const TOpenOptions &options);
    TOpenResult LoadBandSong(const std::string &path, const TOpenOptions &options);

    TOptions options_;
    bool displayPrepared_ = false;
    bool engineStarted_ = false;
    bool portsOpen_ = false;
    std::thread portOpener_;
    std::shared_ptr<TMidiCmdInterpreter> remoteCommands_;
    std::unique_ptr<TEditSender> editSender_;
    std::unique_ptr<TNotePlayer> notePlayer_;
    std::unique_ptr<TNotePlayerScope> notePlayerScope_;
    std::shared_ptr<std::vector<std::string>> portFailures_;
    std::atomic<bool> portsOpened_{false};
    bool firstStart_ = false;
    std::string libraryNotice_;
    std::string settingsNotice_;
    bool settingsKeptAside_ = false;
    TLibraryLoadNotice newerLibraryNotice_;
    bool notationLoaded_ = false;
    std::vector<std::string> notationNotices_;
    std::unique_ptr<TStyleObject> currentStyle_;
    std::unique_ptr<TStyleDirList> styleDirList_, favouritesList_;
    TChordRhythmTexts chordRhythmTexts_;
};

// The type code of the file name's extension alone: a type text elsewhere in
// the path ("a.mid/b.xml", "x.tsn.bak") does not count.
int32_t FileTypeOfExtension(const std::string &path);
// The folder a save dialog opens in for a song: the song's own folder, else
// the songs folder under the documents folder (made when missing).
std::string SongSaveFolder(const TTapeSong &song);
// The save mode of the keyboard style export: the song and its style
// sections as a style file.
inline constexpr int SaveModeStyle = 11;
// The file-name extension of a save mode: ".tsn", ".mid", ".tsnv" or ".sty".
std::string SaveModeExtension(int mode);
