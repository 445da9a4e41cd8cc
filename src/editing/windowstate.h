#pragma once
// What the windows change in a song they hold const, other than through an
// edit: the selection (selected tracks, the marked events), the view state
// they keep with the song (the current track and part, the controller view,
// the tool windows' places, a grid's scroll row), the record track that
// follows the selected track, and the activity the engine reports. None of
// it is a change of the music: nothing is recorded, published or marked
// modified. Each operation names what it changes; the music itself changes
// only through an edit (editing/songedit.h).
#include <functional>

class TMarkedList;
class TPart;
class TTapeSong;
struct TSongViewState;

// The track's selected flag (not stored with the song).
void SetTrackSelected(const TTapeSong &song, int track, bool selected);
// The part's selected flag.
void SetPartSelected(const TTapeSong &song, const TPart &part, bool selected);
// The song's list of selected parts follows the parts' flags.
void CollectSelectedParts(const TTapeSong &song);
// The record track (track 1) takes the settings of the selected track, as
// recording follows it, under the name "RECORD".
void RecordTrackFollows(const TTapeSong &song, int track);
// The row a track's note grid scrolled to, kept for its next opening.
void KeepGridScrollRow(const TTapeSong &song, int track, int row);
// The song's marked events, which the editor windows mark and unmark.
TMarkedList &SongMarks(const TTapeSong &song);
// The view state a window keeps with the song, changed by the function.
void KeepViewState(const TTapeSong &song, const std::function<void(TSongViewState &)> &keep);
// The engine's reports of played notes dropped (a grid starts afresh).
void ClearPlayedActivity(const TTapeSong &song);
