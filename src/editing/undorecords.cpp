#include "editing/undorecords.h"

#include "layout/freedraw.h"

TUndoPageObject::TUndoPageObject(int32_t textId, uint8_t kind, uint8_t subKind)
    : TUndoBasisObject(textId, kind, subKind)
{
}

TUndoPageObject::~TUndoPageObject() = default;

TUndoShiftObject::TUndoShiftObject(int32_t textId, uint8_t subKind, int32_t track, int32_t partStart, int32_t tick,
                                   uint8_t key)
    : TUndoBasisObject(textId, ukShift, subKind), Track(track), PartStart(partStart), Tick(tick), Key(key)
{
}
