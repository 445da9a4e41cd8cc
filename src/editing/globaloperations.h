#pragma once
// Undoable operations on the song's global track: the tempo map, the key
// map, the chord and karaoke lists, the song's meta events, the master
// volume offset, the transposition of the whole song and two bar-display
// settings, with the applier of global records (Kind 1). Each operation
// changes the song and returns (or fills) a compound record of Kind 1 items
// that hold what they replaced, so that undo restores it exactly: entries
// go back where they stood, key maps, chord texts and note keys as they were.
// GUI thread only.
#include "editing/listedit.h"
#include "editing/undokinds.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class TEditSender;
class TInstrLib;
class TMetaStrCounter;
class TStrCounter;
class TTapeSong;
class TTonartObj;
class TUndoBasisObject;
class TUndoGlobalEdit;

TApplied ApplyGlobalUndo(TTapeSong &song, TUndoBasisObject &record, bool undo);
// The tempo a record of tempo swaps puts in force when it runs next in the
// direction, read before it runs; none for other records.
std::optional<int32_t> TempoSwappedIn(const TUndoBasisObject &record, bool undo);

// ---- Primitives: each sets the modified flag ----
// The tempo in force at the tick goes, with write, into the song (the entry
// in force, else the song's tempo); the tempo read before is returned. The
// player's tempo is the caller's (TempoSwappedIn).
int32_t SwapTempo(TTapeSong &song, int32_t tick, int32_t tempo, bool write);
// tick -1: the song's initial key; otherwise the key of the change at the
// bar, when one lies exactly there. The key replaced is returned.
uint8_t SwapTonart(TTapeSong &song, int32_t bar, int32_t tick, uint8_t key);

// ---- Operations ----
// Type 1 insert (an entry at the tick takes the tempo), 2 delete, 3 change
// (at newTick to newTempo, which goes to the sender), 4 move (tick to
// newTick with newTempo).
std::unique_ptr<TUndoBasisObject> DoGlobalCtrlEdit(TTapeSong &song, int type, int32_t tick, int32_t tempo,
                                                   int32_t newTick, int32_t newTempo, TEditSender *sender = nullptr);
// The tempo in force at the tick: to the sender, into the song when the
// song's tempo-update switch is on.
std::unique_ptr<TUndoBasisObject> DoChangeTempoAt(TTapeSong &song, int32_t tick, int32_t tempo,
                                                  TEditSender *sender = nullptr);
// Type 1 insert (the key from the entry's bar on), 2 delete (never the
// initial key: null), 4 move.
std::unique_ptr<TUndoBasisObject> DoTonartEdit(TTapeSong &song, int type, const TTonartObj &entry, int32_t newBar,
                                               int32_t newTick, uint8_t newKey);
// Bar 0 and tick -1 change the initial key.
std::unique_ptr<TUndoBasisObject> DoChangeTonart(TTapeSong &song, int32_t bar, int32_t tick, uint8_t key);
// Null unless a key change lies exactly at the bar.
std::unique_ptr<TUndoBasisObject> DoChangeTonartAtBar(TTapeSong &song, int32_t bar, int32_t tick, uint8_t key);
// Type 1 insert, 2 delete, 3 change (the chord takes other's text, position,
// pressure flag and attributes), 4 move (chord goes, other comes).
std::unique_ptr<TUndoBasisObject> DoChordEdit(TTapeSong &song, int type, const TStrCounter &chord,
                                              const TStrCounter *other);
// As DoChordEdit on the karaoke texts; an insert with a list inserts the list's texts.
std::unique_ptr<TUndoBasisObject> DoKaraokeEdit(TTapeSong &song, int type, const TStrCounter &text,
                                                const std::vector<const TStrCounter *> *list,
                                                const TStrCounter *other);
// One inserted chord or karaoke text as a single item, not a compound.
std::unique_ptr<TUndoGlobalEdit> NewChordUndo(TTapeSong &song, const TStrCounter &chord);
std::unique_ptr<TUndoGlobalEdit> NewKaraokeUndo(TTapeSong &song, const TStrCounter &text);
// A chord or karaoke text recorded into an item and applied by its SubKind:
// 11 and 17 inserted, 12 and 18 removed, 13 and 19 changed into newValues.
void GlobalTextEditInto(TTapeSong &song, TUndoGlobalEdit &item, const TStrCounter &entry,
                        const TStrCounter *newValues = nullptr);
// The chord list replaced by the given texts (SubKind 10): the old list kept.
std::unique_ptr<TUndoBasisObject> DoReplaceChordList(TTapeSong &song, std::vector<std::unique_ptr<TStrCounter>> chords);
// The song's meta events: type 1 insert, 2 delete, 3 change (event into
// other), 4 move. Into: types 1 to 3 into the caller's compound.
std::unique_ptr<TUndoBasisObject> DoMetaEdit(TTapeSong &song, int type, const TMetaStrCounter &event, int32_t index,
                                             const TMetaStrCounter *other);
void DoMetaEditInto(TTapeSong &song, TUndoBasisObject &compound, int type, int32_t index,
                    const TMetaStrCounter &event, const TMetaStrCounter *other);
// The key map, the notes of every used, shown, melodic track and, with
// chords, the chord list transposed by the semitones.
std::unique_ptr<TUndoBasisObject> DoTransposeSong(TTapeSong &song, int32_t semitones, bool withChords,
                                                  bool showH = true);
// The master volume offset in percent; the tracks' volumes follow (the
// library gives each track's volume at the song start).
void DoSetMasterDelta(TTapeSong &song, TUndoBasisObject &compound, int32_t offset, const TInstrLib *library);
void DoSetAllaBreve(TTapeSong &song, TUndoBasisObject &compound, int32_t arrangement, bool flag, uint8_t sign);
void DoSetBarGrouping(TTapeSong &song, TUndoBasisObject &compound, int32_t grouping, int32_t rests);

// Range removals of the bar operations, [from, to): null when nothing went.
std::unique_ptr<TUndoGlobalEdit> RemoveGlobalCtrlRange(TTapeSong &song, int32_t from, int32_t to);
std::unique_ptr<TUndoGlobalEdit> RemoveKaraokeRange(TTapeSong &song, int32_t from, int32_t to);
