/*
 * Builds the undo records of the edit operations and offers small helpers for filling them.
 * Constructors settle the Kind and SubKind, fixed or passed in, and the other fields keep their
 * defaults until someone sets them. The destructors are defined here because several records own
 * objects the header only forward-declares, and a unique_ptr can delete those only where their
 * types are complete.
 */
#include "editing/undorecords.h"

#include "document/song.h"
#include "foundation/errors.h"
#include "layout/barranges.h"
#include "layout/freedraw.h"
#include "layout/lineinfos.h"
#include "song/maps/keysigmap.h"

TUndoPageObject::TUndoPageObject(int32_t textId, uint8_t kind, uint8_t subKind)
    : TUndoBasisObject(textId, kind, subKind)
{
}

TUndoPageObject::~TUndoPageObject() = default;

TUndoLineInfosObject::TUndoLineInfosObject(int32_t textId, int32_t arrangement)
    : TUndoBasisObject(textId, ukScore, 14), Arrangement(arrangement)
{
}

TUndoLineInfosObject::~TUndoLineInfosObject() = default;

TUndoShiftObject::TUndoShiftObject(int32_t textId, uint8_t subKind, int32_t track, int32_t partStart, int32_t tick,
                                   uint8_t key)
    : TUndoBasisObject(textId, ukShift, subKind), Track(track), PartStart(partStart), Tick(tick), Key(key)
{
}

TUndoGlobalEdit::TUndoGlobalEdit(int32_t textId, uint8_t subKind) : TUndoGlobalObject(textId, ukGlobal, subKind) {}

TUndoGlobalEdit::~TUndoGlobalEdit() = default;

TUndoPlace &TUndoGlobalEdit::PlaceOf(int index)
{
    if (index < 0 || index >= Values.Count())
        throw ERangeError(ErrorText(17781, "Eintrag %1 liegt außerhalb des Rückgängig-Schritts.", std::to_string(index)));
    // Grows to the full payload count at once: with 3 payloads, PlaceOf(0) makes 3 places, and
    // after a fourth is added PlaceOf(3) makes 4. Growing can move the vector, so a reference from
    // an earlier call must not be kept across it.
    if (size_t(index) >= places_.size())
        places_.resize(size_t(Values.Count()));
    return places_[size_t(index)];
}

TUndoShowHideBars::TUndoShowHideBars(int32_t textId, int32_t arrangement, int32_t firstBar, int32_t lastBar,
                                     uint8_t show)
    : TUndoShowHideBarObject(textId, ukScore, 5, arrangement, firstBar, lastBar, show)
{
}

TUndoShowHideBars::~TUndoShowHideBars() = default;

TUndoTrackSwapObject::TUndoTrackSwapObject(int32_t textId, uint8_t subKind)
    : TUndoTrackObject(textId, ukTrack, subKind)
{
}

TUndoTrackSwapObject::~TUndoTrackSwapObject() = default;

TPartSwapInfos::TPartSwapInfos() = default;

TPartSwapInfos::~TPartSwapInfos() = default;

std::unique_ptr<TUndoBasisObject> NewCompound(int32_t textId)
{
    return std::make_unique<TUndoBasisObject>(textId, ukCompound, 0);
}

std::unique_ptr<TUndoBasisObject> NewPlayPositionRecord(int32_t tick)
{
    auto record = std::make_unique<TUndoTaktObject>(13307, ukPosition, 0);
    // UndoRedo hands this tick to ReturnToPosition when the record runs.
    record->Ticks = tick;
    return record;
}

std::unique_ptr<TUndoNotenObject> NewPartRecord(int32_t textId, uint8_t kind, uint8_t subKind, int32_t track,
                                                int32_t partIndex)
{
    auto record = std::make_unique<TUndoNotenObject>(textId, kind, subKind);
    record->Track = track;
    record->PartIndex = partIndex;
    return record;
}

int PartIndexIn(TTapeSong &song, int32_t track, const TPart *part)
{
    const TTrackHeader *header = part ? song.Track(track) : nullptr;
    return header ? header->Parts->IndexOf(part) : -1;
}

void AddWhenFilled(TUndoBasisObject &compound, std::unique_ptr<TUndoBasisObject> record)
{
    // Only Items counts as content, so a record that keeps its data solely in its own fields is
    // dropped too. A dropped record is destroyed on return, since the function owns it.
    if (record && record->Items.Count() > 0)
        compound.Items.Add(std::move(record));
}
