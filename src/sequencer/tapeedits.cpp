#include "sequencer/tapeedits.h"

#include "document/files/bandsongfiles.h"
#include "document/song.h"
#include "foundation/errors.h"
#include "sequencer/tapeundo.h"
#include "song/document/undostore.h"

#include <exception>

namespace {

constexpr int32_t MasterDeltaText = 13277;
constexpr int32_t CtrlChangeText = 13340;
constexpr int32_t TrackHeaderText = 13271;
constexpr int32_t TrackImportText = 13276;

}  // namespace

void RecordMasterDeltaUndo(TTapeSong &song, TUndoBasisObject &compound, int32_t newValue)
{
    auto record = std::make_unique<TUndoGlobalObject>(MasterDeltaText, ukGlobal, gsMasterDelta);
    record->AddGlobal(0, song.MasterDelta);
    compound.Items.Add(std::move(record));
    song.MasterDelta = newValue;
    song.Modified = true;
}

bool ChangeCtrlValueWithUndo(TUndoBasisObject &compound, TTapeSong &song, int track, uint8_t newValue,
                             uint8_t oldValue, uint8_t controller, uint8_t status, int32_t tick, int partIndex)
{
    TPart *part = song.GetPart(track, partIndex);
    if (!part)
        return false;
    TMidiMsg *msg = FindCtrlMessage(*part, tick, status, controller, oldValue);
    if (!msg)
        return false;
    auto record = std::make_unique<TUndoNotenObject>(CtrlChangeText, ukCtrl, 1);
    record->Track = track;
    record->PartIndex = partIndex;
    // The values to put in at the next application, and those it replaces.
    record->Items.Add(
        std::make_unique<TCtrlMsg>(status, controller, oldValue, controller, newValue, tick, TCtrlMsg::ckChanged));
    compound.Items.Add(std::move(record));
    msg->Data2 = newValue;
    song.Modified = true;
    return true;
}

void RecordTrackHeader(TUndoBasisObject &compound, TTapeSong &song, int track)
{
    const TTrackHeader *header = song.Track(track);
    if (!header)
        return;
    auto record = std::make_unique<TUndoTrackObject>(TrackHeaderText, ukTrack, tsHeader);
    record->AddTrack(track, header->TrackName, -1, header->TrackType, header->KeyTyp, header->Condition,
                     header->HdrVolume, header->MidiChannel, header->InstrDef.get(), header->ShowInMainScore);
    compound.Items.Add(std::move(record));
}

std::unique_ptr<TUndoBasisObject> ImportTrackWithUndo(TTapeSong &song, int track, const std::string &fileName)
{
    if (!song.Track(track))
        throw ERangeError("Spur außerhalb von 1..64: " + std::to_string(track));
    // The old track leaves the song first and comes back whenever the file
    // cannot be taken.
    std::unique_ptr<TTrackHeader> old = std::move(song.Tracks[size_t(track - 1)]);
    song.Tracks[size_t(track - 1)] = std::make_unique<TTrackHeader>(uint8_t(track));
    const bool modified = song.Modified;
    bool loaded = false;
    try {
        loaded = LoadTrackFile(fileName, song, track);
    } catch (...) {
        song.Tracks[size_t(track - 1)] = std::move(old);
        song.Modified = modified;
        throw;
    }
    if (!loaded) {
        song.Tracks[size_t(track - 1)] = std::move(old);
        song.Modified = modified;
        ThrowCannotOpen(fileName, ErrorText(1201, "Die Datei konnte nicht gelesen werden.", {}));
    }
    auto compound = std::make_unique<TUndoBasisObject>(TrackImportText, ukCompound, 0);
    const TTrackHeader &header = *song.Track(track);
    auto record = std::make_unique<TUndoTrackSwapObject>(TrackImportText, ukTrack, tsImport);
    record->AddTrack(track, header.TrackName, -1, header.TrackType, header.KeyTyp, header.Condition,
                     header.HdrVolume, header.MidiChannel, header.InstrDef.get(), header.ShowInMainScore);
    record->TrackNr = track;
    record->Other = std::move(old);
    compound->Items.Add(std::move(record));
    return compound;
}
