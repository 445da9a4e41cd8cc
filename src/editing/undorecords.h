#pragma once
// Undo records that hold layout objects or belong to the edit operations:
// the pages and free drawing objects of a score (Kind 11 SubKinds 6 to 11)
// and the key shift of one note (Kind 15). The other records are those of
// the song's undo store (song/document/undostore.h).
#include "song/document/undostore.h"

#include <cstdint>
#include <memory>

class TFreeDrawMainObject;

// A page or a free drawing object of a score page.
class TUndoPageObject : public TUndoBasisObject {
public:
    TUndoPageObject(int32_t textId, uint8_t kind, uint8_t subKind);
    ~TUndoPageObject() override;
    int32_t Arrangement = -1;
    int32_t Page = -1;
    int32_t SecondPage = -1;   // or a position, by SubKind
    int32_t ObjectIndex = -1;
    std::unique_ptr<TFreeDrawMainObject> ObjectCopy;
    int32_t MoveX = 0;
    int32_t MoveY = 0;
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
};
