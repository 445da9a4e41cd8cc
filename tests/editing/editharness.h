#pragma once
// The check every edit passes: the song's text form before the edit, the
// edit (records built as an operation builds them), push, undo (the text
// form again, byte for byte), redo (the text form after the edit). Songs
// come from real files through the real MIDI import; undo and redo run
// through a recording song window with the real store and appliers.
#include "editing/editsender.h"
#include "editing/undowindow.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TConfigFile;
class TInstrLib;
class TNoteItem;
class TNoteMsg;
class TPageLineObject;
class TPart;
struct TScoreHitRec;
class TTapeSong;
class TTrackHeader;
class TUndoBasisObject;
class TUndoNotenObject;

// A song window that writes down what undo and redo ask of it.
class TRecordingUndoWindow : public TUndoWindow {
public:
    explicit TRecordingUndoWindow(TTapeSong *song) : Song(song) { ListenTo({song}); }
    TTapeSong *WindowSong() override { return Song; }
    TTapeSong *UndoSong() override { return StyleMakerSong ? StyleMakerSong : Song; }
    bool Playing() override { return IsPlaying; }
    void ShowCaptions(const TUndoCaptions &captions) override;
    void SelectionsHidden() override { Log.push_back("selections hidden"); }
    void ReturnToPosition(int32_t tick) override { Log.push_back("position " + std::to_string(tick)); }
    void ShowError(const std::string &text) override { Log.push_back("error " + text); }
    TEditSender *Sender() override { return UndoSender; }
    void HearChange(const TSongChange &change) override;

    TTapeSong *Song;
    TEditSender *UndoSender = nullptr;
    TTapeSong *StyleMakerSong = nullptr;
    bool IsPlaying = false;
    TUndoCaptions Captions;
    // The change reports heard, oldest first.
    std::vector<TSongChange> Heard;
    std::vector<std::string> Log;
};

// Writes down what edits send: each message with its track and library,
// each tempo.
class TRecordingSender : public TEditSender {
public:
    struct TMessage {
        const TTrackHeader *Track;
        const TInstrLib *Library;
        std::vector<uint8_t> Bytes;   // status, data 1, data 2
        bool operator==(const TMessage &) const = default;
    };
    void SendOnTrack(TTrackHeader &track, const TInstrLib &library, uint8_t status, uint8_t data1,
                     uint8_t data2) override
    {
        Messages.push_back({&track, &library, {status, data1, data2}});
    }
    void SetTempo(int32_t bpm) override { Tempi.push_back(bpm); }

    std::vector<TMessage> Messages;
    std::vector<int32_t> Tempi;
};

// The undo depth setting (1013) for the songs made while it lives.
class TUndoDepthSetting {
public:
    explicit TUndoDepthSetting(int32_t depth);
    ~TUndoDepthSetting();
private:
    std::unique_ptr<TConfigFile> saved_;
};

// A song imported from a MIDI file as the program imports it (a karaoke
// file's texts to its karaoke line), with its default arrangement; paths relative to tests/scores/data or,
// with midiData, tests/midifiles/data.
std::unique_ptr<TTapeSong> ImportSong(const std::string &name, bool midiData = false);
// The song's text form (the saved song).
std::string SongText(TTapeSong &song);

struct TEditCheck {
    std::string Before;
    std::string After;
    std::string Undone;
    std::string Redone;
};

// Runs the edit (which builds and applies its record), pushes the record
// through the window and undoes and redoes it, taking the text form at each
// step. The window's song is the song edited.
TEditCheck CheckEdit(TRecordingUndoWindow &window,
                     const std::function<std::unique_ptr<TUndoBasisObject>(TTapeSong &)> &edit);

// An edit of a table of cases.
struct TNamedEdit {
    std::string Name;
    std::function<std::unique_ptr<TUndoBasisObject>(TTapeSong &)> Edit;
};

// The edits one after another on the window's song, each record pushed,
// then all undone and all redone, with the state (the text form unless
// given) at each step; the names of the edits that recorded nothing. The
// song's undo depth must hold them all.
struct TSequenceCheck : TEditCheck {
    std::vector<std::string> RecordedNothing;
};
TSequenceCheck CheckEditSequence(TRecordingUndoWindow &window, const std::vector<TNamedEdit> &edits,
                                 const std::function<std::string(TTapeSong &)> &state = SongText);

// Success when the edit changed the state and undo and redo gave it back
// exactly; otherwise the first difference.
::testing::AssertionResult ExactEdit(const TEditCheck &check);
// The same for a sequence, which also fails when an edit recorded nothing.
::testing::AssertionResult ExactSequence(const TSequenceCheck &check);

// The program's text save takes the song and the file it writes opens again
// with the same text form; its binary save writes a file that opens (the binary form does not hold every
// value: the save names what it leaves out). Otherwise the form and the
// reason or the first difference.
::testing::AssertionResult SavesAndReadsBack(TTapeSong &song);

// The first line where two text forms differ, for failure messages.
std::string FirstDifference(const std::string &a, const std::string &b);
// Undoes every step of the song's store and then redoes every step: the
// song's text form is `before` after the undoing and `after` after the redoing.
void UndoAllThenRedoAll(TUndoWindow &window, TTapeSong &song, const std::string &before, const std::string &after);

// A sub-record of a part's contents, as the operations make them.
std::unique_ptr<TUndoNotenObject> PartRecord(uint8_t kind, uint8_t subKind, int32_t track, int32_t partIndex);
// A compound holding the sub-records.
std::unique_ptr<TUndoBasisObject> Compound(std::vector<std::unique_ptr<TUndoBasisObject>> items);
std::unique_ptr<TUndoBasisObject> Compound(std::unique_ptr<TUndoBasisObject> item);

// A new song with one part (ticks 0 to 1919) on track 2: four notes, keys 60
// to 63 at 0, 96, 192 and 288, each 90 long, and volume 100 at tick 0.
std::unique_ptr<TTapeSong> SongWithPart();

// The parts of the song holding notes (track, part index), in track order.
std::vector<std::pair<int32_t, int32_t>> PartsWithNotes(TTapeSong &song);

// The notes of a part as joined notes (note-on with the first note-off of its
// key after it), in tick order.
std::vector<std::unique_ptr<TNoteMsg>> JoinedNotes(TPart &part);

// The first tick of the part where at least two notes start (else its first tick).
int32_t FirstChordTick(TPart &part);

// A note item of a laid-out page line that starts a note, with its track,
// part index and voice.
struct TLineNote {
    TNoteItem *Item = nullptr;
    int32_t Track = 0;
    int32_t PartIndex = -1;
    int Voice = 0;
};
// The note items of the line that start a note, in staff and voice order.
std::vector<TLineNote> NoteStartsOnLine(TTapeSong &song, const TPageLineObject &line);
// The hit a score editor makes on the note.
TScoreHitRec HitOnNote(const TLineNote &note);
