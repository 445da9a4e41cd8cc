#pragma once
// Undo records that hold layout objects or belong to the edit operations:
// the pages and free drawing objects of a score (Kind 11 SubKinds 6 to 11),
// the key shift of one note (Kind 15), and the records and payloads with
// which the edit operations keep what they replace. The other records are
// those of the song's undo store (song/document/undostore.h).
#include "song/document/track.h"
#include "song/document/undostore.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class TFreeDrawMainObject;
class TLineInfoObject;

// A page or a free drawing object of a score page.
class TUndoPageObject : public TUndoBasisObject {
public:
    TUndoPageObject(int32_t textId, uint8_t kind, uint8_t subKind);
    ~TUndoPageObject() override;
    int32_t Arrangement = -1;
    int32_t Page = -1;
    int32_t SecondPage = -1;   // or a position, by SubKind
    int32_t ObjectIndex = -1;
    int32_t TargetIndex = -1;   // a move: the object's index on the second page
    std::unique_ptr<TFreeDrawMainObject> ObjectCopy;
    int32_t MoveX = 0;
    int32_t MoveY = 0;
    // Empty stored pages the record appended before its object went onto
    // its page (inserted, copied or moved onto a page the arrangement kept
    // nothing for); undone, they go again.
    int32_t PagesAdded = 0;
};

// Line infos appended to an arrangement's list (Kind 11 SubKind 14) before a
// line edit on lines the score kept none for, made as the layout showed
// those lines. Undone, the last Count infos leave the list into Held;
// redone, they are appended again.
class TUndoLineInfosObject : public TUndoBasisObject {
public:
    TUndoLineInfosObject(int32_t textId, int32_t arrangement);
    ~TUndoLineInfosObject() override;
    int32_t Arrangement = -1;
    int32_t Count = 0;
    std::vector<std::unique_ptr<TLineInfoObject>> Held;
};

// The key of one note moved by semitones. The note is found again by its
// track, the start of its part and its start tick and key (part-relative);
// Key follows the note, so the opposite shift finds it.
class TUndoShiftObject : public TUndoBasisObject {
public:
    TUndoShiftObject(int32_t textId, uint8_t subKind, int32_t track, int32_t partStart, int32_t tick, uint8_t key);
    int32_t Track;
    int32_t PartStart;
    int32_t Tick;
    uint8_t Key;
    int32_t Semitones = 0;   // the shift the record made
};

class TFieldCollection;
class TTonartListe;

// A global record of the edit operations: each payload keeps where its entry
// stands in its list (as the note records do), so that undo puts back
// exactly what it took out; a key-map record holds the whole map of the
// other state, which every application swaps with the song's.
class TUndoGlobalEdit : public TUndoGlobalObject {
public:
    TUndoGlobalEdit(int32_t textId, uint8_t subKind);
    ~TUndoGlobalEdit() override;
    // The place of payload index (made on first use).
    TUndoPlace &PlaceOf(int index);
    const std::vector<TUndoPlace> &Places() const { return places_; }

    std::unique_ptr<TTonartListe> KeyMap;

private:
    std::vector<TUndoPlace> places_;
};

// The bars an arrangement shows as they were before, swapped at every
// application, so that undo restores exactly the bars shown and hidden
// before.
class TUndoShowHideBars : public TUndoShowHideBarObject {
public:
    TUndoShowHideBars(int32_t textId, int32_t arrangement, int32_t firstBar, int32_t lastBar, uint8_t show);
    ~TUndoShowHideBars() override;
    std::unique_ptr<TFieldCollection> Other;
};

// A track's settings with what a set-up resets beyond the spelt-out values,
// so that swapping puts the header back exactly.
class TTrackSettingsInfos : public TTrackInfos {
public:
    uint8_t CurVolume = 0;
    bool HdrVolumeUsed = true;
    uint8_t SetupByte = 0;
    int32_t VolumePercent = 0;
    int32_t VolumePercent2 = 0;
    uint8_t Voices = 0;
    int32_t FamilyColorNr = 0;
    std::array<TCtrlState, 4> CtrlStates{};
    std::string MadeUpName;
};

// A track replaced as a whole (Kind 2 SubKind 6, a track file imported):
// the item holds the settings of the track that came in, Other the track of
// the other state, which every application swaps with the song's.
class TUndoTrackSwapObject : public TUndoTrackObject {
public:
    TUndoTrackSwapObject(int32_t textId, uint8_t subKind);
    ~TUndoTrackSwapObject() override;
    int32_t TrackNr = 0;
    std::unique_ptr<TTrackHeader> Other;
};

// A part entry of the records that replace parts (joined, split): the parts
// of the other state, held while they are out of the track.
class TPartSwapInfos : public TPartInfos {
public:
    TPartSwapInfos();
    ~TPartSwapInfos() override;
    std::vector<std::unique_ptr<TPart>> Held;
};

// A part entry of a transposition: the key bytes of the other state, one per
// note message and two per bow (end keys), in the order of the part's notes.
class TPartKeyInfos : public TPartInfos {
public:
    std::vector<int32_t> Keys;
};

class TPart;
class TTapeSong;

// ---- Helpers of the operations ----
// A compound record (Kind 0) with the text.
std::unique_ptr<TUndoBasisObject> NewCompound(int32_t textId);
// A record of a part's contents (or, track -1, the song's own list).
std::unique_ptr<TUndoNotenObject> NewPartRecord(int32_t textId, uint8_t kind, uint8_t subKind, int32_t track,
                                                int32_t partIndex);
// The index of the part in the track's list; -1 when it is not there.
int PartIndexIn(TTapeSong &song, int32_t track, const TPart *part);
// The play position to return to (Kind 16, text 13307): undo and redo of
// the step it belongs to put the position back at the tick.
std::unique_ptr<TUndoBasisObject> NewPlayPositionRecord(int32_t tick);
// Adds the record to the compound when it holds anything.
void AddWhenFilled(TUndoBasisObject &compound, std::unique_ptr<TUndoBasisObject> record);
