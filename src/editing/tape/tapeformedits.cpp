/*
 * Changes tracks for playing and recording in two ways. Controller, program and take edits write
 * undo records into the caller's step, while mute, boost, solo and resolution changes leave no
 * record and are published to the song's listeners instead. The solo functions share SoloTrackNr,
 * MutedBeforeSolo and SoloRemembersMutes: starting a solo saves the "m" mutes once, and ending it
 * puts them back. Their flag changes run inside ChangeTrackFlags, which compares the tracks before
 * and after to find what to publish.
 */
#include "editing/tape/tapeformedits.h"

#include <algorithm>
#include <array>

#include "document/song.h"
#include "document/songchange.h"
#include "editing/noteappliers.h"
#include "editing/partoperations.h"
#include "editing/trackoperations.h"
#include "editing/undokinds.h"
#include "editing/undorecords.h"
#include "foundation/tickresolution.h"
#include "song/partkinds.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/document/undostore.h"

namespace {

constexpr int32_t TrackVolumeText = 13295;
constexpr int32_t ChangeCtrlsText = 13342;
constexpr uint8_t TrackControlChange = 0xB0;
constexpr uint8_t TrackProgramChange = 0xC0;
constexpr uint8_t TrackNoValue = 255;
constexpr int32_t TakeUndoText = 13330;
constexpr uint8_t WholeTrackSubKind = 6;
constexpr uint8_t RemovedPartSubKind = 2;

void AddWhenRecorded(TUndoBasisObject &step, std::unique_ptr<TUndoBasisObject> record)
{
    // An edit that recorded nothing is dropped, so the step gets no entry that would do nothing
    // when undone.
    if (record->Items.Count() > 0)
        step.Items.Add(std::move(record));
}

// A copy of a track as the song saves it (the copy of the song's own
// copying leaves out the main-score flag and the controller states).
std::unique_ptr<TTrackHeader> ExactTrackCopy(const TTrackHeader &track)
{
    std::unique_ptr<TTrackHeader> copy = TTrackHeader::CreateCopy(track);
    copy->ShowInMainScore = track.ShowInMainScore;
    copy->CtrlStates = track.CtrlStates;
    copy->Selected = track.Selected;
    copy->CurVolume = track.CurVolume;
    return copy;
}

// A change the undo store keeps no step of: the song counts as changed and
// its listeners (views, the play snapshot, the autosave) hear it as an edit.
void PublishUnrecorded(TTapeSong &song, uint32_t what, std::vector<int32_t> tracks = {}, int32_t rangeResult = 0)
{
    // Set before publishing, so a listener that looks at the flag already sees the song as
    // changed.
    song.Modified = true;
    TSongChange change;
    change.Song = &song;
    change.What = what;
    change.RangeResult = rangeResult;
    change.Tracks = std::move(tracks);
    song.Changes.Publish(change);
}

} // namespace

// Tries three places in turn: the event in force at tick is changed; failing that, the volume
// controller goes into the track header; any other controller is inserted as a new event at
// position. The two ticks are separate because the search and the insertion may need different
// places.
TTrackCtrlResult DoTrackControllerValue(TUndoBasisObject &step, TTapeSong &song, int trackNr, int controller,
                                        int value, int32_t tick, int32_t position, int volumeController)
{
    TTrackHeader *track = song.Track(trackNr);
    // Also keeps the casts to uint8_t below free of loss.
    if (!track || controller < 0 || controller > 127 || value < 0 || value > 127)
        return TTrackCtrlResult::None;
    int32_t eventTick = 0;
    TPart *part = nullptr;
    const TMidiMsg *event = track->FindLastCtrl(TrackControlChange, controller, eventTick, part, tick);
    if (event && part) {
        // The event in force changes; the track's own volume stays the value
        // for tracks without such an event.
        auto record = NewPartRecord(TrackVolumeText, ukCtrl, 3, trackNr, track->Parts->IndexOf(part));
        // The event's tick counts from the start of the song, but the edit wants it relative to
        // the part: an event at 2400 in a part starting at 1920 is addressed as 480.
        CtrlEditInto(song, *record, *part,
                     TCtrlMsg(TrackControlChange, uint8_t(controller), uint8_t(value), TrackNoValue, TrackNoValue,
                              eventTick - part->PartStart, TCtrlMsg::ckChanged));
        AddWhenRecorded(step, std::move(record));
        if (controller == volumeController)
            track->CurVolume = uint8_t(value);
        return TTrackCtrlResult::EventChanged;
    }
    if (controller == volumeController) {
        // The header must be recorded while it still holds the old volume.
        RecordTrackHeader(step, song, trackNr);
        track->CurVolume = track->HdrVolume = uint8_t(value);
        return TTrackCtrlResult::TrackVolume;
    }
    int index = -1;
    TPart *target = nullptr;
    if (!track->PartAtTick(position, target, index)) {
        int32_t bar = 1, barStart = 0;
        // The new part fills the one bar around position. With bars of 1920 ticks, position 2000
        // lies in bar 2, which starts at 1920; the part gets bar index 1 and last tick 3839, one
        // before bar 3.
        song.TaktArtList.TickToBar(position, bar, barStart);
        // Parts count their bars from 0.
        target = DoNewPart(step, song, barStart, "New", 1, bar - 1, trackNr, song.TaktArtList.BarToTick(bar + 1) - 1);
        index = target ? track->Parts->IndexOf(target) : -1;
    }
    // Reached with no target when the part could not be made; no controller is inserted then.
    if (!target || index < 0)
        return TTrackCtrlResult::None;
    auto record = NewPartRecord(TrackVolumeText, ukCtrl, 1, trackNr, index);
    CtrlEditInto(song, *record, *target,
                 TCtrlMsg(TrackControlChange, uint8_t(controller), uint8_t(value), TrackNoValue, TrackNoValue,
                          position - target->PartStart, TCtrlMsg::ckInserted));
    AddWhenRecorded(step, std::move(record));
    return TTrackCtrlResult::EventInserted;
}

TTrackCtrlResult DoTrackStartController(TUndoBasisObject &step, TTapeSong &song, int trackNr, int controller,
                                        int value, int volumeController)
{
    const TTrackHeader *track = song.Track(trackNr);
    if (!track || controller < 0 || controller > 127)
        return TTrackCtrlResult::None;
    // Both stay -1 until something is found: start becomes the earliest part start and first the
    // earliest event of this controller, each as a song tick.
    int32_t start = -1, first = -1;
    for (int i = 0; i < track->Parts->Count(); ++i) {
        const TPart *part = track->Parts->Part(i);
        if (start < 0 || part->PartStart < start)
            start = part->PartStart;
        const TMidiMsg *msg = nullptr;
        int32_t at = 0;
        // Every part is searched, so the order of the list does not matter. Parts at 1920 and 0
        // with events 480 and 960 ticks into them give 2400 and 960, and 960 wins.
        if (part->Ctrls->FindNext(TrackControlChange, uint8_t(controller), -1, 0, msg, at) == 1 &&
            (first < 0 || part->PartStart + at < first))
            first = part->PartStart + at;
    }
    // A track without parts still has -1 here and uses tick 0.
    start = std::max<int32_t>(start, 0);
    // The value is range-checked in the called function. Passing the first event's own tick makes
    // the search there find that event; start matters only when a new one has to be inserted.
    return DoTrackControllerValue(step, song, trackNr, controller, value, first >= 0 ? first : start, start,
                                  volumeController);
}

void DoTrackProgramToFirstPart(TUndoBasisObject &step, TTapeSong &song, int trackNr, int program, int bank)
{
    TTrackHeader *track = song.Track(trackNr);
    if (!track || track->Parts->Count() == 0)
        return;
    TPart &part = *track->Parts->Part(0);
    const TMidiMsg *found = nullptr, *msb = nullptr, *lsb = nullptr;
    int32_t programTick = -1, msbTick = -1, lsbTick = -1;
    part.Ctrls->FindProgramAt(TickerResolution.Whole, found, programTick, msb, msbTick, lsb, lsbTick);
    // Only an existing program change is replaced; a first part without one stays as it is.
    if (!found || program < 0)
        return;
    auto record = NewPartRecord(ChangeCtrlsText, ukCtrl, 1, trackNr, 0);
    // Copied out now because the edits below change the controllers of the part this message was
    // found in. The old number and second byte are needed at the end to identify the message to
    // change.
    const uint8_t programNumber = found->Data1, programData2 = found->Data2;
    for (const auto &[select, at] : {std::pair{msb, msbTick}, {lsb, lsbTick}})
        if (select)
            CtrlEditInto(song, *record, part,
                         TCtrlMsg(TrackControlChange, select->Data1, select->Data2, TrackNoValue, TrackNoValue, at,
                                  TCtrlMsg::ckDeleted));
    // The bank selects found were deleted above in any case, so a negative bank leaves the program
    // without them.
    if (bank >= 0) {
        // The new selects take the ticks of the old ones; where there was none, they fall back to
        // the other select's tick or the program's own.
        const int32_t at = msbTick >= 0 ? msbTick : programTick;
        // The bank is split into two 7-bit halves, the high one in controller 0 and the low one in
        // controller 32: bank 130 becomes 1 and 2.
        CtrlEditInto(song, *record, part,
                     TCtrlMsg(TrackControlChange, 0, uint8_t((bank >> 7) & 0x7F), TrackNoValue, TrackNoValue, at,
                              TCtrlMsg::ckInserted));
        CtrlEditInto(song, *record, part,
                     TCtrlMsg(TrackControlChange, 32, uint8_t(bank & 0x7F), TrackNoValue, TrackNoValue,
                              lsbTick >= 0 ? lsbTick : at, TCtrlMsg::ckInserted));
    }
    CtrlEditInto(song, *record, part,
                 TCtrlMsg(TrackProgramChange, uint8_t(program), programData2, programNumber, programData2,
                          programTick, TCtrlMsg::ckChanged));
    AddWhenRecorded(step, std::move(record));
}

std::unique_ptr<TUndoBasisObject> NewTakeRecord()
{
    return std::make_unique<TUndoBasisObject>(TakeUndoText, ukCompound, 0);
}

void RecordWholeTrack(TUndoBasisObject &step, const TTapeSong &song, int track)
{
    // The track number must be a valid one; it is used without a test.
    const TTrackHeader &header = *song.Track(track);
    auto record = std::make_unique<TUndoTrackSwapObject>(TakeUndoText, WholeTrackSubKind);
    record->AddTrack(track, header.TrackName, -1, header.TrackType, header.KeyTyp, header.Condition,
                     header.HdrVolume, header.MidiChannel, header.InstrDef.get(), header.ShowInMainScore);
    record->TrackNr = track;
    // A copy, because the track itself stays in the song and goes on changing. It has to be the
    // exact one, or undo would lose the main-score flag, controller states, selection and current
    // volume.
    record->Other = ExactTrackCopy(header);
    step.Items.Add(std::move(record));
}

void ClearRecordTrack(TUndoBasisObject &step, TTapeSong &song, int trackNr)
{
    TTrackHeader *track = song.Track(trackNr);
    if (!track || track->Parts->Count() == 0)
        return;
    // Created after the test for parts, so an empty track adds nothing to the step. The track
    // header stays in the song; only its parts move into the record.
    auto removed = std::make_unique<TUndoPartObject>(TakeUndoText, ukPart, RemovedPartSubKind);
    // Runs from the last part to the first, so taking one out does not shift the indexes still to
    // come.
    for (int i = track->Parts->Count() - 1; i >= 0; --i) {
        std::unique_ptr<TPart> part(static_cast<TPart *>(track->Parts->Extract(i).release()));
        // Start and name are read before the call, since the part is moved in the same argument
        // list and the order in which arguments are evaluated is not fixed.
        const int32_t start = part->PartStart;
        const std::string name = part->PartName;
        removed->AddPart(trackNr, -1, -1, -1, start, std::move(part), name);
    }
    step.Items.Add(std::move(removed));
}

bool ToggleTrackMute(const TTapeSong &shown, int trackNr)
{
    // The song is written through this reference, so it must not be an object that was itself
    // defined const.
    TTapeSong &song = const_cast<TTapeSong &>(shown);
    TTrackHeader *track = song.Track(trackNr);
    if (!track)
        return false;
    // Flips this one flag and leaves the others; the result tells the new state, true for muted.
    track->Condition ^= uint8_t(NTC_Hide);
    PublishUnrecorded(song, saTracks, {trackNr});
    return (track->Condition & NTC_Hide) != 0;
}

void SetChannelBoost(const TTapeSong &shown, int trackNr, bool on)
{
    TTapeSong &song = const_cast<TTapeSong &>(shown);
    const TTrackHeader *track = song.Track(trackNr);
    if (!track)
        return;
    const uint8_t channel = track->MidiChannel;
    std::vector<int32_t> changed;
    for (int t = 1; t <= TTapeSong::TrackCount; ++t) {
        TTrackHeader &other = *song.Track(t);
        // The chosen track itself takes the flag in any case. Others follow only when they share
        // its channel and do not carry NTC_None.
        if (t != trackNr && (other.MidiChannel != channel || (other.Condition & NTC_None)))
            continue;
        const uint8_t before = other.Condition;
        if (on)
            other.Condition |= NTC_BoostTrack;
        else
            other.Condition &= uint8_t(~NTC_BoostTrack);
        if (other.Condition != before)
            changed.push_back(t);
    }
    // Pressing the same state twice changes no flag and therefore publishes nothing.
    if (!changed.empty())
        PublishUnrecorded(song, saTracks, std::move(changed));
}

namespace {

// The flags a solo command leaves as they are.
constexpr uint8_t SoloKeptFlags = NTC_BandHide | NTC_DeleteTrack;

// Runs a change of the tracks' flags and publishes the tracks it changed;
// true when more than one flag changed (as TTapeSong::EndSolo counts them).
template <class Change> bool ChangeTrackFlags(TTapeSong &song, Change change)
{
    // All tracks are noted because a change may touch more than the one it was called for. A flag
    // that is cleared and set again within the change does not count as changed.
    std::array<uint8_t, TTapeSong::TrackCount> before{};
    for (int t = 1; t <= TTapeSong::TrackCount; ++t)
        before[size_t(t - 1)] = song.Track(t)->Condition;
    const int32_t soloBefore = song.SoloTrackNr;
    const bool several = change();
    std::vector<int32_t> changed;
    for (int t = 1; t <= TTapeSong::TrackCount; ++t)
        if (song.Track(t)->Condition != before[size_t(t - 1)])
            changed.push_back(t);
    // A solo can begin or end without altering a flag; the listeners then still hear of it, with
    // an empty track list.
    if (!changed.empty() || song.SoloTrackNr != soloBefore)
        PublishUnrecorded(song, saTracks, std::move(changed));
    return several;
}

// The solo ends; the "m" mutes from before it come back.
bool EndSoloKeepingMutes(TTapeSong &song, bool clearBoost)
{
    // Comes before the mutes are restored, so that whatever it clears cannot take them away again.
    const bool several = song.EndSolo(clearBoost);
    if (song.SoloRemembersMutes) {
        // Track t is bit t - 1, so track 3 is the value 4. The 64-bit cast keeps the shift valid
        // for tracks above 32.
        for (int t = 1; t <= TTapeSong::TrackCount; ++t)
            if (song.MutedBeforeSolo & (uint64_t(1) << (t - 1)))
                song.Track(t)->Condition |= NTC_SoloHide;
        // Forgetting the saved set lets the next solo take a fresh one.
        song.MutedBeforeSolo = 0;
        song.SoloRemembersMutes = false;
    }
    return several;
}

} // namespace

bool ToggleSoloMute(const TTapeSong &shown, int trackNr)
{
    TTapeSong &song = const_cast<TTapeSong &>(shown);
    if (!song.Track(trackNr))
        return false;
    return ChangeTrackFlags(song, [&] {
        uint8_t &condition = song.Track(trackNr)->Condition;
        bool several = false;
        // During a solo, pressing "m" on a track that has it ends the whole solo, which also
        // brings back the earlier mutes, possibly this track's own.
        if (condition & NTC_SoloHide) {
            if (song.SoloTrackNr != -1)
                several = EndSoloKeepingMutes(song, true);
            else
                condition &= uint8_t(~NTC_SoloHide);   // only this track's "m" ends
        } else if (!(condition & NTC_Hide)) {
            // A running solo ends first, because ending it rewrites flags and could undo the mute
            // set below. Tracks with NTC_Hide never get here and stay unchanged.
            if (song.SoloTrackNr != -1)
                several = EndSoloKeepingMutes(song, true);
            condition &= uint8_t(~NTC_BoostTrack);
            condition |= NTC_SoloHide;
        }
        return several;
    });
}

bool ClearSoloMute(const TTapeSong &shown, int trackNr)
{
    TTapeSong &song = const_cast<TTapeSong &>(shown);
    if (!song.Track(trackNr))
        return false;
    return ChangeTrackFlags(song, [&] {
        uint8_t &condition = song.Track(trackNr)->Condition;
        bool several = false;
        // Works in both directions: a track with the flag loses it, and one without it gets it
        // while a running solo goes on.
        if (condition & NTC_SoloHide) {
            if (song.SoloTrackNr != -1)
                several = EndSoloKeepingMutes(song, false);
            // Must follow the end of the solo, which may just have restored this very mute from
            // the saved set.
            condition &= uint8_t(~NTC_SoloHide);
        } else {
            condition |= NTC_SoloHide;
        }
        return several;
    });
}

bool StartSolo(const TTapeSong &shown, int trackNr)
{
    TTapeSong &song = const_cast<TTapeSong &>(shown);
    const TTrackHeader *track = song.Track(trackNr);
    if (!track || (track->Condition & NTC_Hide))
        return false;
    ChangeTrackFlags(song, [&] {
        // Saved only when no solo is running and no set is held. Moving a solo from track 2 to
        // track 5 would otherwise save the flags as the first solo left them and lose the user's
        // own mutes.
        if (song.SoloTrackNr == -1 && !song.SoloRemembersMutes) {
            song.MutedBeforeSolo = 0;
            for (int t = 1; t <= TTapeSong::TrackCount; ++t)
                if (song.Track(t)->Condition & NTC_SoloHide)
                    song.MutedBeforeSolo |= uint64_t(1) << (t - 1);
            song.SoloRemembersMutes = true;
        }
        song.SoloTrack(trackNr);
        // Not used: the function reports true once the solo has started.
        return true;
    });
    return true;
}

bool LeaveSolo(const TTapeSong &shown, int trackNr)
{
    TTapeSong &song = const_cast<TTapeSong &>(shown);
    TTrackHeader *track = song.Track(trackNr);
    if (!track || track->Condition == NTC_Hide)
        return false;
    return ChangeTrackFlags(song, [&] {
        // All flags except the kept ones are dropped, the boost among them, and the track is left
        // with the "m" mute.
        track->Condition = uint8_t((track->Condition & SoloKeptFlags) | NTC_SoloHide);
        // The solo ends only when this is its track; on another track the solo runs on.
        if (song.SoloTrackNr == trackNr)
            EndSoloKeepingMutes(song, true);
        return true;
    });
}

bool EndTrackSolo(const TTapeSong &shown, bool clearBoost)
{
    TTapeSong &song = const_cast<TTapeSong &>(shown);
    // Needs no track number, since the song itself knows which track is solo.
    return ChangeTrackFlags(song, [&] { return EndSoloKeepingMutes(song, clearBoost); });
}

int ChangeSongResolution(const TTapeSong &shown, int32_t ticksPerQuarter)
{
    TTapeSong &song = const_cast<TTapeSong &>(shown);
    int lost = 0;
    song.ChangeResolution(ticksPerQuarter, lost);
    // Published without a track list and without comparing the resolutions, so setting the same
    // value again also counts as a change.
    PublishUnrecorded(song, saEverything, {}, 1);
    return lost;
}
