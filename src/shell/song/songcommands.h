#pragma once
// The commands the song window runs for the main window's menus: each
// command's published name and the id of its text. The main window's table
// hands them on; the song window's own table (TSongForm::Commands) holds
// their handlers and when they may run.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

struct TCommandText {
    const char *Id;
    int32_t TextId;
};

std::span<const TCommandText> SongWindowCommandTexts();

class TSongForm;
class TUndoBasisObject;

// The song window's commands on the whole song from the Edit, Tools and
// Notation menus: the initial key and key changes, the global transposition,
// the tick resolution, the deletion of an arrangement, the analysers, the
// chord tools, the style tools and the find in the score. Each command that
// changes the song asks through its dialog first and commits one edit; the
// views follow its change report.
class TSongCommands {
public:
    explicit TSongCommands(TSongForm &form);

    // ---- Keys and transposition (songmenucommands.cpp) ----
    void SetInitialKey();
    void InsertKeyChange();
    void DeleteKeyChange();
    void TransposeSong();
    // The song's tick resolution; the views are made again for it.
    void ChangeResolutionCommand();
    void DeleteArrangement();
    // Find in the score: the page editor's find (the command table runs it
    // only with a score editor shown and nothing playing).
    void FindInScore();

    // ---- The Tools menu's analysers and chord tools (songtoolcommands.cpp) ----
    void RunSongAnalyser();
    void AddGuitarChords();
    void ScanBrindoChords();
    void RunMidiAnalyser();

    // ---- The style tools (songstyleplayer.cpp) ----
    // The style player dialog; with Record down its Close takes the notes over.
    void RunStylePlayer();
    // The style-section editor on a copy of the song's list; OK puts the
    // copy in its place as one step (the table runs it only for a song with one).
    void EditCasm();

private:
    // Whether a transposition is meant for the notes or the band part
    // (asked only while the band panel is open).
    void AskTransposeTarget(bool &song, bool &band);
    // A command's operation, which makes its own record (none: nothing), run
    // on the song as one edit of it.
    using TCommandOperation = std::function<std::unique_ptr<TUndoBasisObject>(TTapeSong &)>;
    void PushCommandRecord(const TCommandOperation &operation);
    // The bar holding the engine's position (from 1) and its start tick.
    int32_t BarAtPlayPosition(int32_t *barStart) const;

    TSongForm &form_;
};
