/*
 * Changes tracks as a whole or through their parts and replays the undo records of those changes.
 * The track records work by swapping: applying one puts its stored state into the song and keeps
 * the replaced state, so the same call serves undo and then redo. ApplyTrackUndo picks the swap by
 * SubKind or record type. Edits of part contents work on a copy of the part, which DoReplacePart
 * then exchanges, with its record going into the caller's compound. Tracks are numbered from 1,
 * while song.Tracks is indexed from 0.
 */
#include "editing/trackoperations.h"

#include "document/song.h"
#include "editing/noteappliers.h"
#include "editing/partoperations.h"
#include "editing/undoapply.h"
#include "foundation/midibytes.h"
#include "foundation/tickresolution.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "notation/notemap.h"
#include "editing/undorecords.h"
#include "song/document/track.h"
#include "song/document/part.h"
#include "song/partkinds.h"
#include "song/instruments/devices.h"
#include "song/instruments/instrcontrol.h"
#include "song/instruments/instrdef.h"
#include "song/instruments/instrfamily.h"
#include "song/instruments/instrlib.h"
#include "song/instruments/instrument.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace trackoperations {

// The settings of the header, all that a set-up changes.
void TakeSettings(TTrackSettingsInfos &infos, const TTrackHeader &track)
{
    infos.TrackName = track.TrackName;
    infos.MadeUpName = track.MadeUpName;
    infos.TrackType = track.TrackType;
    infos.KeyTyp = track.KeyTyp;
    infos.Condition = track.Condition;
    infos.HdrVolume = track.HdrVolume;
    infos.MidiChannel = track.MidiChannel;
    infos.DeviceName = track.InstrDef ? track.InstrDef->DeviceName : std::string();
    infos.FamilyName = track.InstrDef ? track.InstrDef->FamilyName : std::string();
    infos.InstrName = track.InstrDef ? track.InstrDef->InstrName : std::string();
    infos.ShowInMainScore = track.ShowInMainScore;
    infos.CurVolume = track.CurVolume;
    infos.HdrVolumeUsed = track.HdrVolumeUsed;
    infos.SetupByte = track.SetupByte;
    infos.VolumePercent = track.VolumePercent;
    infos.VolumePercent2 = track.VolumePercent2;
    infos.Voices = track.Voices;
    infos.FamilyColorNr = track.FamilyColorNr;
    infos.CtrlStates = track.CtrlStates;
}

// The spelt-out values of an entry; the others too when the entry keeps them.
void RestoreTrackSettings(TTapeSong &song, const TTrackInfos &infos)
{
    MarkSongModified(song);
    TTrackHeader *track = song.Track(infos.TrackNr);
    if (!track)
        return;
    track->TrackName = infos.TrackName;
    if (!track->InstrDef)
        track->InstrDef = std::make_unique<TInstrDef>();
    track->InstrDef->DeviceName = infos.DeviceName;
    track->InstrDef->FamilyName = infos.FamilyName;
    track->InstrDef->InstrName = infos.InstrName;
    track->KeyTyp = infos.KeyTyp;
    // A plain entry carries one volume, used for both fields. A full entry corrects CurVolume
    // below: with HdrVolume 100 and CurVolume 80 recorded, both are 100 here and CurVolume ends at
    // 80.
    track->CurVolume = track->HdrVolume = uint8_t(infos.HdrVolume);
    track->Condition = infos.Condition;
    track->TrackType = infos.TrackType;
    track->MidiChannel = uint8_t(infos.MidiChannel);
    track->ShowInMainScore = infos.ShowInMainScore != 0;
    if (auto *full = dynamic_cast<const TTrackSettingsInfos *>(&infos)) {
        track->CurVolume = full->CurVolume;
        track->HdrVolumeUsed = full->HdrVolumeUsed;
        track->SetupByte = full->SetupByte;
        track->VolumePercent = full->VolumePercent;
        track->VolumePercent2 = full->VolumePercent2;
        track->Voices = full->Voices;
        track->FamilyColorNr = full->FamilyColorNr;
        track->CtrlStates = full->CtrlStates;
        track->MadeUpName = full->MadeUpName;
    } else if (infos.Condition & 1) {
        for (TCtrlState &state : track->CtrlStates)
            state.Value = 255;
    }
}

}   // namespace trackoperations

// The staff settings the notes-to-lyrics conversion changes, swapped with the
// staff's at every application.
class TUndoLyricsStaffObject : public TUndoTrackObject {
public:
    TUndoLyricsStaffObject() : TUndoTrackObject(13324, ukTrack, 7) {}
    int32_t Arrangement = -1;
    int32_t TrackNr = 0;
    bool Strophen = false;
    bool Brindo = false;
    uint8_t MapTyp = 0;
    std::unique_ptr<TNotenMap> NoteMap;
    int32_t nMapLine = 5;
    bool NoSign = false;
    std::string FontName;
    int32_t FontHeight = 0;
    uint8_t FontStyle = 0;
};

namespace trackoperations {

void SwapLyricsStaff(TTapeSong &song, TUndoLyricsStaffObject &record)
{
    TScoreData *score = song.GetScoreData(record.Arrangement);
    if (!score || !score->PrintSection || !score->PrintSection->PrintTrackList)
        return;
    TPrintSectionData &section = *score->PrintSection;
    TPrintTrackObject *staff = section.PrintTrackList->FindTrack(record.TrackNr);
    if (!staff)
        return;
    MarkSongModified(song);
    std::swap(staff->Strophen, record.Strophen);
    std::swap(staff->Brindo, record.Brindo);
    std::swap(staff->MapTyp, record.MapTyp);
    // Swapping the pointers moves ownership, so the staff's previous map lives on in the record
    // until the next application.
    std::swap(staff->NoteMap, record.NoteMap);
    std::swap(staff->nMapLine, record.nMapLine);
    std::swap(staff->NoSign, record.NoSign);
    std::swap(section.SLFontNameArray[0], record.FontName);   // verse line 1
    std::swap(section.SLHighArray[0], record.FontHeight);
    std::swap(section.SLStyleArray[0], record.FontStyle);
}

}   // namespace trackoperations

using namespace trackoperations;

// Copies the settings as they stand into the compound, so it has to be called before the change.
// The track's parts are not included.
void RecordTrackHeader(TUndoBasisObject &compound, TTapeSong &song, int32_t track)
{
    const TTrackHeader *header = song.Track(track);
    if (!header)
        return;
    auto record = std::make_unique<TUndoTrackObject>(13271, ukTrack, 4);
    auto infos = std::make_unique<TTrackSettingsInfos>();
    infos->TrackNr = track;
    TakeSettings(*infos, *header);
    record->TrackInfos.Add(std::move(infos));
    compound.Items.Add(std::move(record));
}

void SetupTrack(TTapeSong &song, int32_t track, const std::string &name, bool showInMainScore,
                const TInstrDef *instrument, uint8_t channel, uint8_t volume, uint8_t condition, uint8_t trackType)
{
    TTrackHeader *header = song.Track(track);
    if (!header)
        return;
    MarkSongModified(song);
    // SetupByte is passed back in, so the track keeps its value. Nothing is recorded here; a
    // caller that wants undo calls RecordTrackHeader first.
    header->Setup(name, trackType, channel, condition, volume, header->SetupByte, instrument, showInMainScore);
}

void SwapTrackSettings(TTapeSong &song, TUndoTrackObject &record)
{
    ApplyAllOrNothing(record.TrackInfos.Count(), true, [&](int index, bool) {
        auto *infos = record.TrackInfos.ItemAs<TTrackInfos>(index);
        const TTrackHeader *track = song.Track(infos->TrackNr);
        if (!track)
            return;
        TTrackSettingsInfos now;
        now.TrackNr = infos->TrackNr;
        now.Tag = infos->Tag;
        // The present settings must be read before the restore overwrites them. TrackNr and Tag
        // are copied separately, as TakeSettings does not fill them.
        TakeSettings(now, *track);
        RestoreTrackSettings(song, *infos);
        if (auto *full = dynamic_cast<TTrackSettingsInfos *>(infos))
            *full = std::move(now);
        else
            static_cast<TTrackInfos &>(*infos) = static_cast<const TTrackInfos &>(now);
    });
}

void SwapWholeTrack(TTapeSong &song, TUndoTrackObject &record)
{
    auto *swap = dynamic_cast<TUndoTrackSwapObject *>(&record);
    if (!swap || !swap->Other || !song.Track(swap->TrackNr))
        return;
    MarkSongModified(song);
    // The replaced track goes into the record, ready for the next application. The index is one
    // below the number: track 3 is element 2.
    song.Tracks[size_t(swap->TrackNr - 1)].Swap(swap->Other);
}

// The direction is ignored, since each of these records swaps and so is its own reverse. The
// record must be a TUndoTrackObject, as the static_cast does not check it. The lyrics staff record
// is recognised by its type, not its SubKind; a record that fits no branch changes nothing.
TApplied ApplyTrackUndo(TTapeSong &song, TUndoBasisObject &record, bool)
{
    auto &tracks = static_cast<TUndoTrackObject &>(record);
    if (record.SubKind == 4)
        SwapTrackSettings(song, tracks);
    else if (record.SubKind == 6 || record.SubKind == 1)   // 1: a deleted track
        SwapWholeTrack(song, tracks);
    else if (auto *staff = dynamic_cast<TUndoLyricsStaffObject *>(&record))
        SwapLyricsStaff(song, *staff);
    return {};
}

void ResetTrack(TTapeSong &song, int32_t track)
{
    TTrackHeader *header = song.Track(track);
    if (!header)
        return;
    MarkSongModified(song);
    // The track ends with no name, type 2, channel 0, volume 0 and no instrument, but keeps its
    // SetupByte. Nothing is recorded, so undo is up to the caller.
    header->Setup("", 2, 0, NTC_None, 0, header->SetupByte, nullptr, false);
    header->Selected = false;
}

std::unique_ptr<TUndoBasisObject> DoPasteTrack(TTapeSong &song, int32_t track, const TTrackHeader &source)
{
    TTrackHeader *header = song.Track(track);
    // A used track that holds parts is refused, and null tells the caller that nothing changed; a
    // used track without parts is accepted.
    if (!header || (!header->IsUnused() && header->Parts->Count() > 0))
        return nullptr;
    auto compound = NewCompound(13272);
    RecordTrackHeader(*compound, song, track);
    MarkSongModified(song);
    header->AssignSettings(source);
    for (int i = 0; i < source.Parts->Count(); ++i) {
        auto copy = TPart::CreateCopy(*source.Parts->Part(i));
        copy->Selected = false;
        // The move hands the part over and empties copy, so the address that RecordCreatedPart
        // needs is taken first.
        const TPart *added = copy.get();
        AddPartToTrack(song, track, std::move(copy));
        RecordCreatedPart(*compound, track, *added);
    }
    return compound;
}

// Works on a copy of the first part: finds the program change, removes its old bank selects,
// inserts new ones, finds the program change again and sets its number, then replaces the part as
// one recorded change. Without a part or a program change nothing happens.
void DoTrackInstrumentToPart(TUndoBasisObject &compound, TTapeSong &song, int32_t track,
                             const TInstrResolution &instrument)
{
    TTrackHeader *header = song.Track(track);
    if (!header || header->Parts->Count() == 0)
        return;
    TPart &first = *header->Parts->Part(0);
    auto part = TPart::CreateCopy(first);
    const TMidiMsg *program = nullptr, *msb = nullptr, *lsb = nullptr;
    int32_t programTick = -1, msbTick = -1, lsbTick = -1;
    part->Ctrls->FindProgramAt(song.ppQTickerRes * 4, program, programTick, msb, msbTick, lsb,
                               lsbTick);
    if (!program)
        return;
    // 255 means no value: the program is then left as it is, or no bank select is inserted. A
    // melodic instrument with BankNr 0 gets no bank select, yet its program is still set.
    int32_t newProgram = 255, bank = 255;
    if (instrument.Family && instrument.Family->FamType == ftDrums) {
        newProgram = instrument.Family->GetDrumProgram();
        bank = instrument.Family->GetDrumBank();
    } else if (instrument.Instrument) {
        newProgram = instrument.Instrument->PatchNr;
        bank = instrument.Instrument->BankNr == 0 ? 255 : instrument.Instrument->BankNr;
    }
    const uint8_t channel = program->Status & 0x0F;
    TMidiMsg *change = const_cast<TMidiMsg *>(program);
    const auto remove = [&](const TMidiMsg *msg, int32_t tick) {
        if (msg)
            DeleteCtrlRecord(song, *part, TCtrlMsg(msg->Status, msg->Data1, msg->Data2, 255, 255, tick,
                                                   TCtrlMsg::ckDeleted), msg->Data1);
    };
    const uint8_t programValue = change->Data1;
    // After the removal msb and lsb are only tested for null, not read, to choose between the old
    // message's tick and the program's.
    remove(msb, msbTick);
    remove(lsb, lsbTick);
    const auto insert = [&](uint8_t controller, uint8_t value, int32_t tick) {
        InsertCtrlRecord(song, *part, TCtrlMsg(uint8_t(0xB0 | channel), controller, value, 255, 255, tick,
                                               TCtrlMsg::ckInserted), controller);
    };
    const TOutDevice *device = instrument.Device;
    const TController *bankSelect = device ? device->FindControllerByName("Bank Select") : nullptr;
    if (bank != 255 && bankSelect) {
        // Mode 1 sends a single message with the upper seven bits. Otherwise the number is split
        // over two: bank 130, which is 1 times 128 plus 2, goes out as low 2 and high 1.
        if (device->GetBankSelectMode() == 1) {
            insert(bankSelect->CtrlNr, HighSeven(bank), msb ? msbTick : programTick);
        } else {
            const uint8_t low = bankSelect->CtrlRPN ? bankSelect->LsbController() : 32;
            const uint8_t high = bankSelect->CtrlRPN ? bankSelect->MsbController() : 0;
            insert(low, LowSeven(bank), lsb ? lsbTick : programTick);
            insert(high, HighSeven(bank), msb ? msbTick : programTick);
        }
    }
    // The program change found again: the inserts may have moved it.
    program = nullptr;
    part->Ctrls->FindProgramAt(song.ppQTickerRes * 4, program, programTick, msb, msbTick, lsb,
                               lsbTick);
    // The pointer was cleared before the second search, so a search that finds nothing is noticed
    // here instead of writing through the old address.
    if (program && newProgram != 255)
        const_cast<TMidiMsg *>(program)->Data1 = uint8_t(newProgram);
    (void)programValue;
    DoReplacePart(compound, song, track, first, std::move(part));
}

// Works in two passes: first the starts of the parts that have something to delete are collected,
// then each such part is replaced by an edited copy. Replacing during the first pass would change
// the list being walked, and parts without a match get no undo record.
void RemoveLyricsInBars(TUndoBasisObject &compound, TTapeSong &song, int32_t track, int32_t lastBar,
                        int32_t firstBar, int32_t line)
{
    TTrackHeader *header = song.Track(track);
    if (!header)
        return;
    // Bars come in counted from 0, and the end is exclusive: firstBar 0 and lastBar 1 give the
    // ticks from BarToTick(1) up to but not including BarToTick(3), which covers bars 1 and 2.
    const int32_t from = song.TaktArtList.BarToTick(firstBar + 1);
    const int32_t to = song.TaktArtList.BarToTick(lastBar + 2);
    std::vector<int32_t> starts;
    for (int i = 0; i < header->Parts->Count(); ++i) {
        const TPart &part = *header->Parts->Part(i);
        if (!part.Lyrics)
            continue;
        for (const TStrCounter *entry : *part.Lyrics) {
            const int64_t tick = int64_t(part.PartStart) + entry->Tick;
            // The line is a lower limit: 2 selects entries with SuffixCode 2, 3 and above and
            // keeps those with 1.
            if (entry->SuffixCode >= line && tick >= from && tick < to) {
                starts.push_back(part.PartStart);
                break;
            }
        }
    }
    for (int32_t start : starts) {
        TPart *part = PartStartingAt(song, track, start);
        auto copy = TPart::CreateCopy(*part);
        // Runs backwards so that a deletion does not shift the entries still to be visited.
        for (int i = copy->Lyrics->Count() - 1; i >= 0; --i) {
            const TStrCounter *entry = copy->Lyrics->Item(i);
            const int64_t tick = int64_t(start) + entry->Tick;
            if (entry->SuffixCode >= line && tick >= from && tick < to)
                copy->Lyrics->DeleteItem(i);
        }
        DoReplacePart(compound, song, track, *part, std::move(copy));
    }
}

// Sets up the target's staff first, then turns the source's notes into syllables in copies of the
// target's parts, and at the end replaces those parts. The checks all come before the first
// change, so a missing map, score, staff or track or a bad bar range leaves song and compound
// untouched.
void DoNotesToLyrics(TUndoBasisObject &compound, TTapeSong &song, int32_t arrangement, int32_t lastBar,
                     int32_t firstBar, int32_t sourceTrack, int32_t targetTrack, const TNotenMapList *maps)
{
    const TNotenMap *map = maps ? maps->FindBrindoMap() : nullptr;
    TScoreData *score = arrangement >= 0 ? song.GetScoreData(arrangement) : nullptr;
    TTrackHeader *source = song.Track(sourceTrack);
    TTrackHeader *target = song.Track(targetTrack);
    if (!map || !score || !score->PrintSection || !score->PrintSection->PrintTrackList || !source || !target ||
        firstBar < 0 || lastBar < firstBar)
        return;
    TPrintTrackObject *staff = score->PrintSection->PrintTrackList->FindTrack(targetTrack);
    if (!staff)
        return;
    auto settings = std::make_unique<TUndoLyricsStaffObject>();
    settings->Arrangement = arrangement;
    settings->TrackNr = targetTrack;
    settings->Strophen = true;
    settings->Brindo = true;
    settings->MapTyp = map->Kind;
    settings->NoteMap = map->CreateCopy();
    settings->nMapLine = map->nLines;
    settings->NoSign = map->NoSign;
    settings->FontName = "Arial Black";
    settings->FontHeight = score->PrintSection->LHigh;
    settings->FontStyle = 0;
    // The record was filled with the new settings and is applied once here: afterwards the staff
    // has them and the record holds the old ones, which undo swaps back in.
    SwapLyricsStaff(song, *settings);
    compound.Items.Add(std::move(settings));

    const int32_t from = song.TaktArtList.BarToTick(firstBar + 1);
    const int32_t to = song.TaktArtList.BarToTick(lastBar + 2);
    // The edited copies of the target parts, by their start.
    std::vector<std::pair<int32_t, std::unique_ptr<TPart>>> edited;
    // Keeps one copy per target part, found by its start, so that the syllables of a part gather
    // in the same copy. The returned reference survives growth of the vector, because the copies
    // are held by pointer.
    const auto copyOf = [&](const TPart &part) -> TPart & {
        for (auto &[start, copy] : edited)
            if (start == part.PartStart)
                return *copy;
        edited.emplace_back(part.PartStart, TPart::CreateCopy(part));
        return *edited.back().second;
    };
    for (int i = 0; i < source->Parts->Count(); ++i) {
        const TPart &part = *source->Parts->Part(i);
        if (part.PartStart >= to)
            continue;
        for (const TMidiCounter *counter : *part.Notes) {
            const int64_t tick = int64_t(part.PartStart) + counter->Tick;
            if (tick < from || tick >= to || counter->Msgs.Count() == 0)
                continue;
            const TPart *into = nullptr;
            for (int j = 0; j < target->Parts->Count() && !into; ++j) {
                const TPart &candidate = *target->Parts->Part(j);
                // PartEnd is included, so a note exactly where one part ends and the next starts
                // goes to whichever comes first in the list. A note that no target part covers is
                // dropped.
                if (candidate.PartStart <= tick && tick <= candidate.PartEnd)
                    into = &candidate;
            }
            if (!into)
                continue;
            std::vector<int> keys;
            // Takes at most six keys, in stored order, and sorts them only afterwards. A note-on
            // with velocity 0 means note-off in MIDI and is skipped.
            for (int m = 0; m < counter->Msgs.Count() && keys.size() < 6; ++m) {
                const TMidiMsg &msg = *counter->Msgs.Msg(m);
                if ((msg.Status & 0xF0) == 0x90 && msg.Data2 > 0)
                    keys.push_back(msg.Data1);
            }
            std::sort(keys.begin(), keys.end());
            std::string text;
            // Keys 64, 60 and 67 are looked up as 60, 64, 67, and each name found is followed by a
            // space. Keys the map lacks are left out; when none is found, no syllable is made.
            for (int key : keys)
                if (const TMapValue *value = map->FindMapValue(key))
                    text += value->Name + " ";
            if (text.empty())
                continue;
            // The syllable's tick counts from the start of its target part: a note at song tick
            // 5760 in a part starting at 3840 gets 1920.
            auto syllable = std::make_unique<TStrCounter>(int32_t(tick - into->PartStart));
            syllable->Text = text;
            syllable->SuffixCode = 1;
            copyOf(*into).Lyrics->AddInOrder(std::move(syllable));
        }
    }
    // Parts are replaced only after the whole source has been read: source and target may be the
    // same track, and an earlier replacement could take away the part being walked.
    for (auto &[start, copy] : edited)
        if (TPart *part = PartStartingAt(song, targetTrack, start))
            DoReplacePart(compound, song, targetTrack, *part, std::move(copy));
}
