#pragma once
// Undoable operations on the lyrics of parts, on karaoke texts pasted or
// flagged, and on the symbols of parts and staves: editing and replacing a
// lyric, moving marked lyrics and symbols, deleting the texts and symbols of
// a tick range, and pasting a clip's texts and symbols. They record Kind 7,
// Kind 8, Kind 1 and Kind 11 records of what they did. Ticks of part entries
// count from the part's start; staff symbols and karaoke texts have song
// ticks. GUI thread only.
#include "editing/listedit.h"

#include <cstdint>
#include <memory>
#include <vector>

class TMarkedList;
class TPart;
class TPartClip;
class TScoreData;
class TStrCounter;
class TStrCounterColl;
class TTapeClip;
class TMetaStrCounterColl;
class TTapeSong;
class TUndoBasisObject;
class TUndoNotenObject;

// Type 1 insert, 2 delete, 3 change (the lyric equal to entry takes change's
// text and position); a Kind 7 record, null for a missing part or another type.
std::unique_ptr<TUndoNotenObject> DoPartTextEdit(TTapeSong &song, int type, int32_t track, const TStrCounter *change,
                                                 const TStrCounter &entry, int32_t partIndex);
// The old lyric goes, the new one comes (compound 13226).
std::unique_ptr<TUndoBasisObject> DoReplacePartText(TTapeSong &song, int32_t track, int32_t partIndex,
                                                    const TStrCounter &newEntry, const TStrCounter &oldEntry);
// The marked lyrics moved by the ticks into the part that holds their new
// place; a lyric whose new place lies in no part stays where it is.
void DoMoveMarkedTexts(TUndoBasisObject &record, TTapeSong &song, TScoreData *score, int32_t offset,
                       TMarkedList &marked);
// The flag of DoKaraokeFlagEdit.
enum TKaraokeFlagEdit : int {
    kfClear = 0,
    kfSet = 1,
};
// The marked karaoke texts' pressure-change flag set (flag 1) or cleared;
// null when nothing changed.
std::unique_ptr<TUndoBasisObject> DoKaraokeFlagEdit(TTapeSong &song, TMarkedList &marked, int flag);
// The marked part symbols moved (or copied) by the vertical step (with
// snapY onto the 10 grid) and the ticks, within their staff's limits; a
// symbol whose new tick lies in no part keeps its tick.
void DoMoveMarkedSymbols(TUndoBasisObject &record, TTapeSong &song, TScoreData &score, bool copy, int32_t yStep,
                         bool detach, int32_t tickOffset, bool snapY, TMarkedList &marked);
// The part's lyrics in [fromTick, fromTick + length) (song ticks), of the
// verse when it is not 0; null when none.
std::unique_ptr<TUndoNotenObject> DeleteTextsInRange(TTapeSong &song, int32_t track, TPart &part, int32_t verse,
                                                     int32_t length, int32_t fromTick);
// The part's symbols in the range and the symbols of the track's staves in
// every arrangement there.
void DeleteSymbolsInRange(TUndoBasisObject &record, TTapeSong &song, int32_t track, int32_t length,
                          int32_t fromTick, TPart &part);
// The clip's karaoke texts at the tick, without an "@" suffix.
void PasteKaraokeTexts(TUndoBasisObject &record, TTapeSong &song, int32_t tick, const TTapeClip &clip);
// The texts count times from start every length ticks into the song's
// chord (subKind 11) or karaoke (17) texts, without an "@" suffix; one item.
void PasteSongTexts(TUndoBasisObject &record, TTapeSong &song, uint8_t subKind, const TStrCounterColl &texts,
                    int32_t count, int32_t length, int32_t start);
// The clip's meta events likewise into the song's meta events.
void PasteSongMetas(TUndoBasisObject &record, TTapeSong &song, const TMetaStrCounterColl &metas, int32_t count,
                    int32_t length, int32_t start);
// Texts as lyrics of the verse (1 for -1) at the song tick.
void PasteTextsToPart(TUndoBasisObject &record, TTapeSong &song, int32_t track, int32_t verse, int32_t tick,
                      const TStrCounterColl &texts, TPart &part);
void PasteClipTextsToPart(TUndoBasisObject &record, TTapeSong &song, int32_t track, int32_t verse, int32_t tick,
                          const TPartClip &clip, TPart &part);
// The clip's lyrics with their own verses.
void PasteLyricsToPart(TUndoBasisObject &record, TTapeSong &song, int32_t track, int32_t tick, const TPartClip &clip,
                       TPart &part);
void PasteSymbolsToPart(TUndoBasisObject &record, TTapeSong &song, int32_t track, int32_t tick, const TPartClip &clip,
                        TPart &part);
