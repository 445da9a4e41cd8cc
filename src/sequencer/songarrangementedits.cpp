/*
 * Creates new parts in a track as undoable steps. NewPart checks the request, lets DoNewPart
 * change the song and fill a compound record, and returns that record. The other edits defined
 * here return null and leave the song untouched.
 */
#include "sequencer/songarrangementedits.h"

#include "document/song.h"
#include "editing/partoperations.h"
#include "song/document/undostore.h"

namespace {

constexpr int32_t NewPartText = 13280;

}  // namespace

std::unique_ptr<TUndoBasisObject> TSongArrangementEdits::NewPart(TTapeSong &song, int track, int32_t fromTick,
                                                                 int32_t lastTick, int32_t startBar, int32_t bars)
{
    // The track number is checked before the song is asked about its range. lastTick belongs to
    // the part, so the range passed on ends one tick later: a part from 0 to 1919 asks for 0 to
    // 1920.
    if (track < 1 || track > TTapeSong::TrackCount || bars <= 0 || lastTick < fromTick ||
        !song.TrackRangeFree(track, fromTick, lastTick + 1))
        return nullptr;
    auto record = std::make_unique<TUndoBasisObject>(NewPartText, ukCompound, 0);
    DoNewPart(*record, song, fromTick, "New", bars, startBar, track, lastTick);
    // An empty record means DoNewPart recorded nothing, so no step is returned.
    if (record->Items.Count() == 0)
        return nullptr;
    return record;
}

std::unique_ptr<TUndoBasisObject> TSongArrangementEdits::MoveSelectedParts(TTapeSong &, int, int32_t, bool)
{
    return nullptr;
}

std::unique_ptr<TUndoBasisObject> TSongArrangementEdits::ResizeSelectedParts(TTapeSong &, int32_t)
{
    return nullptr;
}

std::unique_ptr<TUndoBasisObject> TSongArrangementEdits::PasteClip(TTapeSong &, int32_t, int)
{
    return nullptr;
}

std::unique_ptr<TUndoBasisObject> TSongArrangementEdits::MoveTrack(TTapeSong &, int, int, bool)
{
    return nullptr;
}

std::unique_ptr<TUndoBasisObject> TSongArrangementEdits::PartCommand(TTapeSong &, int, const std::string &)
{
    return nullptr;
}

std::unique_ptr<TUndoBasisObject> TSongArrangementEdits::TrackCommand(TTapeSong &, int, int)
{
    return nullptr;
}
