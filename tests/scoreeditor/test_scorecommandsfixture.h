#pragma once
// What the tests of the score editors' commands share: notes of a real
// song found, marked as a click marks them, read back and put into a part,
// and one step undone to the saved song and redone to the edited one.
#include "mousefixture.h"

#include "scoreeditor/scoreeditorbase.h"

#include <memory>
#include <string>
#include <vector>

class TNoteMsg;

namespace cmdtest {

struct TNoteRef {
    int32_t Track = 0;
    int32_t Part = 0;
    int32_t Tick = 0;   // song tick
    int Key = 0;
};

// The first count notes of the track in song order.
std::vector<TNoteRef> NotesOf(const TTapeSong &song, int32_t track, size_t count);
// The first track with at least count notes; 0 when none. With an editor,
// the first such track its arrangement shows as a staff.
int32_t TrackWithNotes(TTapeSong &song, size_t count);
int32_t TrackWithNotes(TScoreEditorBase &editor, size_t count);
// The note marked as the editor marks a clicked note.
void MarkNote(TScoreEditorBase &editor, const TNoteRef &note);
// The note as the song holds it now; null when it is gone.
std::unique_ptr<TNoteMsg> NoteNow(TTapeSong &song, const TNoteRef &note);
// Part-relative notes (tick, key, length) put into the part, every note of
// the part in [from, to) taken out first; the song's undo store is emptied.
struct TPlainNote {
    int32_t Tick, Key, Length;
};
void PutNotes(TTapeSong &song, int32_t track, int32_t part, int32_t from, int32_t to,
              const std::vector<TPlainNote> &notes);
// Where two song texts part: the line and both versions of it; empty when equal.
std::string FirstDifference(const std::string &a, const std::string &b);
// The last step undone and forgotten, so that the song is as saved.
void UndoLast(TTapeSong &song);

}  // namespace cmdtest
