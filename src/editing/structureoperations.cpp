/*
 * Renames, deletes and moves whole parts and deletes tracks, recording each change for undo while
 * making it. What is taken out passes into the records: removed parts through AddPart, a deleted
 * track's header through a swap. DoDeleteTrack builds on DoDeletePartsInRange and adds to the
 * caller's compound, while renaming and moving return a compound of their own, or null when
 * nothing was done. Values still needed from a part are read before it leaves its track.
 */
#include "editing/structureoperations.h"

#include "document/song.h"
#include "editing/noteappliers.h"
#include "editing/partoperations.h"
#include "editing/trackoperations.h"
#include "editing/undorecords.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/document/undostore.h"
#include "song/partkinds.h"

namespace structureoperations {

// Tells whether no part touches [from, to). PartEnd counts as the part's last tick: one from 0 to
// 1919 leaves 1920 free, one ending at 1920 does not. The ignored part is matched by address and
// may be null.
bool BarsAreFree(const TTrackHeader &track, int32_t from, int32_t to, const TPart *ignored)
{
    for (int i = 0; i < track.Parts->Count(); ++i) {
        const TPart &part = *track.Parts->Part(i);
        if (&part != ignored && part.PartStart < to && part.PartEnd >= from)
            return false;
    }
    return true;
}

}   // namespace structureoperations

std::unique_ptr<TUndoBasisObject> DoRenameParts(TTapeSong &song,
                                                const std::vector<std::pair<int32_t, int32_t>> &parts,
                                                const std::string &name)
{
    auto container = std::make_unique<TUndoPartObject>(13291, ukPart, 0);
    for (const auto &[track, start] : parts) {
        TPart *part = PartStartingAt(song, track, start);
        if (!part)
            continue;
        auto record = std::make_unique<TUndoPartObject>(13291, ukPart, 6);
        record->AddPart(track, -1, -1, -1, start, nullptr, "");
        // The old name goes into the record before the part is renamed, ready to be swapped back.
        // A start without a part is skipped and leaves no record.
        record->PartName = part->PartName;
        MarkSongModified(song);
        part->PartName = name;
        container->Items.Add(std::move(record));
    }
    if (container->Items.Count() == 0)
        return nullptr;
    auto compound = NewCompound(13291);
    compound->Items.Add(std::move(container));
    return compound;
}

bool DoDeletePartsInRange(TUndoBasisObject &compound, TTapeSong &song, int32_t track, int32_t start, int32_t end)
{
    TTrackHeader *header = song.Track(track);
    if (!header)
        return false;
    auto record = std::make_unique<TUndoPartObject>(13281, ukPart, 2);
    // Backwards, because each removal takes a part out of the list being walked.
    for (int i = header->Parts->Count() - 1; i >= 0; --i) {
        TPart &part = *header->Parts->Part(i);
        if (part.PartStart < start || part.PartEnd >= end)
            continue;
        // Start and name are copied first: the order in which call arguments are evaluated is not
        // fixed, and the removal among them takes the part off the track.
        const int32_t partStart = part.PartStart;
        const std::string partName = part.PartName;
        record->AddPart(track, -1, -1, -1, partStart, RemovePartFromTrack(song, track, part), partName);
    }
    if (record->PartInfos.Count() == 0)
        return false;
    compound.Items.Add(std::move(record));
    return true;
}

std::unique_ptr<TUndoBasisObject> DoMovePartToBar(TTapeSong &song, int32_t track, int32_t partStart,
                                                  int32_t targetTrack, int32_t bar)
{
    TPart *part = PartStartingAt(song, track, partStart);
    TTrackHeader *target = song.Track(targetTrack);
    // The bar must be at least 1, and the part's bars added to it must also stay below BarLimit,
    // not just its first bar.
    if (!part || !target || bar < 1 || bar >= TTaktArtListe::BarLimit ||
        int64_t(bar) + part->TaktNum >= TTaktArtListe::BarLimit)
        return nullptr;
    const int32_t newStart = song.TaktArtList.BarToTick(bar);
    // The part keeps its length in ticks, so its events keep their offsets.
    const int32_t newEnd = AddTicks(newStart, int64_t(part->PartEnd) - part->PartStart);
    // BarsAreFree wants an exclusive end, hence newEnd + 1. On its own track the part is ignored,
    // so it may move onto bars it occupies now: one at 0 to 3839 moved to 1920 ends at 5759 and is
    // tested against [1920, 5760).
    if (newEnd < newStart || (newStart == partStart && targetTrack == track) ||
        !structureoperations::BarsAreFree(*target, newStart, newEnd + 1, targetTrack == track ? part : nullptr))
        return nullptr;
    auto compound = NewCompound(13282);
    auto moved = TPart::CreateCopy(*part);
    auto removed = std::make_unique<TUndoPartObject>(13281, ukPart, 2);
    const std::string name = part->PartName;
    removed->AddPart(track, -1, -1, -1, partStart, RemovePartFromTrack(song, track, *part), name);
    compound->Items.Add(std::move(removed));
    // The header is recorded before SetupTrack changes it, so the record shows the track still
    // unused.
    if (target->Condition == NTC_None) {
        RecordTrackHeader(*compound, song, targetTrack);
        SetupTrack(song, targetTrack, "Track " + std::to_string(targetTrack), target->ShowInMainScore, nullptr,
                   song.FreeMidiChannel(), 100, 0, 2);
    }
    moved->PartStart = newStart;
    moved->PartEnd = newEnd;
    // Counted from 0, unlike bar: a move to bar 5 stores 4.
    moved->StartTaktNr = bar - 1;
    // The address is taken now because moved is empty once the part is handed to the track.
    const TPart *added = moved.get();
    AddPartToTrack(song, targetTrack, std::move(moved));
    RecordCreatedPart(*compound, targetTrack, *added);
    return compound;
}

bool DoDeleteTrack(TUndoBasisObject &compound, TTapeSong &song, int32_t track)
{
    if (!song.Track(track))
        return false;
    // Parts go first, so that the header kept below has none. The result is not needed: a track
    // without parts is deleted all the same.
    DoDeletePartsInRange(compound, song, track, 0, NoTick);
    auto record = std::make_unique<TUndoTrackSwapObject>(13270, 1);
    record->TrackNr = track;
    MarkSongModified(song);
    record->Other = std::make_unique<TTrackHeader>(uint8_t(track));
    // The record keeps the whole header without its parts (they are in the
    // parts record); a new header, reset, takes its place, and undo and redo
    // exchange the two.
    song.Tracks[size_t(track - 1)].Swap(record->Other);
    // Only after the swap, when the old header is already in the record; resetting earlier would
    // wipe the settings undo needs.
    ResetTrack(song, track);
    compound.Items.Add(std::move(record));
    return true;
}
