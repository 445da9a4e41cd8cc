#pragma once
// What the score editors' commands share: committing an edit, the staves of
// the editor's arrangement and a short audition of a key on a track.
#include <cstdint>
#include <memory>

class TPart;
class TPrintTrackObject;
class TScoreData;
class TScoreEditorBase;
class TSongEdit;
class TTapeSong;
class TUndoBasisObject;

// The song and the arrangement the editor edits (the line editor lays out
// a copy of it); null without one.
const TTapeSong *CommandSong(TScoreEditorBase &editor);
const TScoreData *CommandScore(TScoreEditorBase &editor);
// The print track at the index of the editor's arrangement; null when none.
TPrintTrackObject *CommandStaff(TScoreEditorBase &editor, int32_t index);
// The first staff of the arrangement showing the track; -1 when none.
int32_t CommandStaffOfTrack(TScoreEditorBase &editor, int32_t track);
// The score CommandScore reads, to write: the edit's song's, or the line
// editor's own copy it lays out; null without one.
TScoreData *EditedScore(TSongEdit &edit, TScoreEditorBase &editor);
// The key (1..127) sounded briefly on the track's device through the
// editor's audition, even when it sounded last.
void AuditionCommandKey(TScoreEditorBase &editor, int32_t track, int32_t key);
