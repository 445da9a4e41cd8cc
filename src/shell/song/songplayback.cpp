// The song window on the MIDI engine: the range it plays (the play block),
// Play, the start after the pre-roll, Stop and Record, Back to start, the
// metronome, step input and remote keys, the snapshot the engine plays
// rebuilt while the song changes, and the take merged into the song as one
// undo step.
#include "shell/song/songplayback.h"

#include "shell/song/songform.h"

#include "controls/dialogs/messagedlg.h"
#include "document/recordtake.h"
#include "document/song.h"
#include "editing/partoperations.h"
#include "editing/songedit.h"
#include "editing/tape/tapeformedits.h"
#include "editing/undorecords.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/translate.h"
#include "mididevices/deviceops.h"
#include "mididevices/songplaysnapshot.h"
#include "platform/midi/midiapi.h"
#include "shell/song/songformhost.h"
#include "song/instruments/devices.h"
#include "song/instruments/instrlib.h"
#include "song/instruments/midisetup.h"

#include <QMetaObject>

#include <algorithm>
#include <set>

namespace {

constexpr int32_t sidMetronomeOn = 7037;
constexpr int32_t sidCompensateLatency = 7050;
constexpr int32_t sidInputLatency = 7051;
constexpr int32_t sidQuantizeTake = 7053;
constexpr int32_t sidTakeQuantizeMode = 7058;
constexpr int32_t txRecordCaption = 15760;
constexpr int32_t txNoRecordStart = 15761;
constexpr int32_t sidRemoveShortNotes = 7060;
constexpr int32_t sidShortNoteKind = 7061;

constexpr int32_t TakeUndoText = 13330;
constexpr int RecordTrack = 1;

// Remote commands of the step-input table.
constexpr int RemotePlay = 4;
constexpr int RemoteContinue = 5;
constexpr int RemoteRecord = 6;

// Messages of a refused recording and of a take without a track.
constexpr int32_t NoSnapshotText = 12970;
constexpr int32_t NoInputText = 12971;
constexpr int32_t EmptyRangeText = 12972;
constexpr int32_t NoTrackFreeText = 12973;

TTakeSettings ReadTakeSettings()
{
    TTakeSettings settings;
    if (!SettingsFile)
        return settings;
    settings.CompensateLatency = SettingsFile->GetBoolean(sidCompensateLatency, false);
    settings.LatencyMs = SettingsFile->GetInteger(sidInputLatency, 0);
    settings.Quantize = SettingsFile->GetBoolean(sidQuantizeTake, false);
    settings.QuantizeMode = SettingsFile->GetInteger(sidTakeQuantizeMode, 1);
    settings.RemoveShortNotes = SettingsFile->GetBoolean(sidRemoveShortNotes, false);
    settings.ShortNoteKind = SettingsFile->GetInteger(sidShortNoteKind, 0);
    return settings;
}

std::array<uint8_t, TTapeSong::TrackCount> TrackConditions(const TTapeSong &song)
{
    std::array<uint8_t, TTapeSong::TrackCount> conditions{};
    for (int n = 1; n <= TTapeSong::TrackCount; ++n)
        if (const TTrackHeader *track = song.Track(n))
            conditions[size_t(n - 1)] = track->Condition;
    return conditions;
}

} // namespace

struct TSongPlayState {
    TPlayRange Range;
    bool UpdatePending = false;
    // The engine was handed this window's song and not stopped since.
    bool EngineActive = false;
    int32_t StopPosition = 0;
    // The track conditions (mute, solo) the last snapshot was built with.
    std::array<uint8_t, TTapeSong::TrackCount> Conditions{};
    // Recording took the record track's parts out, an edit published but not
    // yet a step: the take joins it, or the parts go back (as when the window
    // closes while it records) with the song's mark as before.
    std::unique_ptr<TSongEdit> Clearing;
    bool ModifiedBefore = false;
    // This window started the recording whose take the engine reports.
    bool TakeExpected = false;

    ~TSongPlayState()
    {
        // The engine never plays a song that is gone.
        if (EngineActive && MidiEngine())
            SeqStop();
    }
};

namespace {

TSongPlayState &StateOf(std::shared_ptr<TSongPlayState> &state)
{
    if (!state)
        state = std::make_shared<TSongPlayState>();
    return *state;
}

} // namespace

TSongPlayback::TSongPlayback(TSongForm &form) : form_(form) {}

TSongPlayback::~TSongPlayback() = default;

// ---- The play block ----

int32_t TSongPlayback::InitPlayBlock()
{
    TSongPlayState &state = StateOf(play_);
    const TTapeSong &song = form_.Song();
    state.Range = TPlayRange{};
    state.Range.StartTick = 0;
    state.Range.EndTick = song.LastTick();
    state.Range.LoopStart = 0;
    state.Range.LoopEnd = 0;
    state.Range.LoopCount = 0;
    state.Range.RecordStart = NoTick;
    state.Range.RecordEnd = 0;
    // The engine does not write into the ring while nothing plays.
    if (!state.EngineActive)
        song.ActivityRing.Clear();
    return state.Range.EndTick;
}

void TSongPlayback::FillPlayBlock(int32_t start, int32_t end)
{
    const int32_t last = InitPlayBlock();
    TPlayRange &range = play_->Range;
    range.StartTick = start;
    range.EndTick = end == -1 ? last : end;
    if (TSongView *tape = form_.TapeView()) {
        const TViewPlayInfo info = tape->PlayInfo();
        if (info.LoopStart >= 0 && info.LoopEnd >= 1) {
            range.LoopCount = std::clamp(info.LoopCount, 0, 65535);
            range.LoopStart = info.LoopStart;
            range.LoopEnd = info.LoopEnd - 1;
        }
    } else {
        range.LoopStart = 0;
        range.LoopEnd = 1000;
        range.LoopCount = 0;
    }
}

const TPlayRange &TSongPlayback::PlayBlock() const
{
    static const TPlayRange none;
    return play_ ? play_->Range : none;
}

namespace {

TPlaySnapshotPtr SnapshotOf(const TTapeSong &song, TSongPlayState &state)
{
    state.Conditions = TrackConditions(song);
    state.UpdatePending = false;
    return BuildPlaySnapshot(song, state.Range, InstrLib.get(), MetronomeSetup.get());
}

} // namespace

// ---- Play and stop ----

void TSongPlayback::Play(int32_t tick)
{
    TSongPlayState &state = StateOf(play_);
    const TTapeSong &song = form_.Song();
    if (InstrLib)
        SendFlaggedSysex(*InstrLib, 2);
    const int32_t end = -1;
    // An edit of the event list ends as leaving it does, before the snapshot is built.
    if (TSongView *tape = form_.TapeView(); tape && tape->TextEntry() == TTextEntry::EventList)
        tape->FinishTextEntry();
    if (tick == 0)
        if (TSongView *tape = form_.TapeView()) {
            const TViewPlayInfo info = tape->PlayInfo();
            if (info.NoteEditorActive && info.CurrentPart)
                tick = info.CurrentPart->PartStart;
        }
    firstBackToStart_ = true;
    FillPlayBlock(tick, end);
    SeqSetTempo(song.TempoAt(tick));
    SetMetronome(SettingsFile && SettingsFile->GetBoolean(sidMetronomeOn, false));
    playing_ = true;
    stopped_ = false;
    state.EngineActive = true;
    SeqPreparePlay(SnapshotOf(song, state));
}

void TSongPlayback::StartAfterPreroll(bool sendTimeCode)
{
    if (sendTimeCode && MidiSyncSetup) {
        const TMIDISync &sync = *MidiSyncSetup;
        if (!MtcIsActive()) {
            MtcSetup(sync.SyncMode, sync.InPort, sync.OutPort, uint32_t(sync.SyncValue));
            MtcStartSend();
        }
        MtcSetup(sync.SyncMode, sync.InPort, sync.OutPort, uint32_t(sync.SyncValue));
    }
    SeqStartPlay();
}

void TSongPlayback::StopEngine()
{
    TSongPlayState &state = StateOf(play_);
    SeqStop();
    state.StopPosition = SeqGetPosition();
    state.EngineActive = false;
    playing_ = false;
    stopped_ = true;
    recordState_ = 0;
}

void TSongForm::HearPlayedChange(const TSongChange &change)
{
    // What the score and the band panel show alone is not played.
    constexpr uint32_t notPlayed = saArrangements | saScore | saScoreLayout | saScorePages | saBand | saStyleSections;
    if (change.Has(saEverything & ~notPlayed))
        emit SongChanged(&Song());
}

void TSongPlayback::ScheduleSnapshotUpdate()
{
    TSongPlayState &state = StateOf(play_);
    if (!playing_ || state.UpdatePending)
        return;
    state.UpdatePending = true;
    // Many changes of one turn of the event loop make one snapshot.
    QMetaObject::invokeMethod(
        &form_,
        [this] {
            TSongPlayState &pending = StateOf(play_);
            if (!pending.UpdatePending)
                return;
            pending.UpdatePending = false;
            if (!playing_)
                return;
            if (TSongView *tape = form_.TapeView()) {
                // The locators may have moved.
                const TViewPlayInfo info = tape->PlayInfo();
                if (recordState_ == 0 && info.LoopStart >= 0 && info.LoopEnd >= 1) {
                    pending.Range.LoopStart = info.LoopStart;
                    pending.Range.LoopEnd = info.LoopEnd - 1;
                    pending.Range.LoopCount = std::clamp(info.LoopCount, 0, 65535);
                }
            }
            SeqUpdateSnapshot(SnapshotOf(form_.Song(), pending));
        },
        Qt::QueuedConnection);
}

// ---- Recording ----

bool TSongPlayback::CheckRecordStart()
{
    recordStaff_ = -1;
    TSongView *score = form_.ScoreView();
    if (!score)
        return true;
    bool hasBars = false, severalStaves = false;
    score->BarSelection(hasBars, severalStaves);
    if (hasBars) {
        recordStaff_ = 0;
        return true;
    }
    ShowMessageBoxById(&form_, txRecordCaption, txNoRecordStart, 0);
    return false;
}

namespace {

// The record track's parts back where they were, the song's marks as before.
void RestoreClearedParts(TSongPlayState &state)
{
    if (!state.Clearing)
        return;
    TTapeSong &song = state.Clearing->Song();
    state.Clearing->Abandon();
    state.Clearing.reset();
    song.Modified = state.ModifiedBefore;
}

} // namespace

bool TSongPlayback::Record(int32_t tick, bool start)
{
    TSongPlayState &state = StateOf(play_);
    const TTapeSong &song = form_.Song();
    if (!start) {
        recordState_ = 0;
        SeqRecordOff();
        return true;
    }
    InitPlayBlock();
    int32_t bar = 0, snapped = tick;
    song.TaktArtList.SnapTick(tick, true, bar, snapped);
    tick = std::max(0, snapped);
    // The tape view's record track is emptied; its parts are held until the take decides.
    RestoreClearedParts(state);
    if (form_.TapeView()) {
        state.ModifiedBefore = song.Modified;
        state.Clearing = std::make_unique<TSongEdit>(song, TakeUndoText);
        ClearRecordTrack(state.Clearing->Record(), state.Clearing->Song(), RecordTrack);
        state.Clearing->Publish();
    }
    if (InstrLib)
        SendFlaggedSysex(*InstrLib, 2);
    TPlayRange &range = state.Range;
    range.StartTick = tick;
    range.EndTick = NoTick;
    // The take counts from the record tick, so that a note played at song
    // tick T lands at T.
    range.RecordStart = tick;
    range.RecordEnd = NoTick - 1;
    if (TSongView *tape = form_.TapeView()) {
        const TViewPlayInfo info = tape->PlayInfo();
        if (info.LoopStart >= 0 && info.LoopEnd >= 1 && info.LoopStart >= tick) {
            range.RecordStart = info.LoopStart;
            range.RecordEnd = info.LoopEnd - 1;
        }
    }
    state.EngineActive = true;
    const uint16_t error = SeqPrepareRecord(SnapshotOf(song, state));
    if (error == rpReady) {
        state.TakeExpected = true;
        recordState_ = 2;
        SeqSetTempo(song.TempoAt(tick));
        SeqStartRecord();
        playing_ = true;
        stopped_ = false;
        return true;
    }
    RecDiscard();
    state.EngineActive = false;
    playing_ = false;
    RestoreClearedParts(state);
    const int32_t text = error == rpNoInput ? NoInputText : error == rpEmptyRange ? EmptyRangeText : NoSnapshotText;
    ShowMessageBoxById(&form_, 12150, text, 0);
    return false;
}

bool TSongPlayback::TakeOverRecording()
{
    TSongPlayState &state = StateOf(play_);
    // A take of a recording another window started is not this song's.
    if (!state.TakeExpected) {
        RecDiscard();
        return false;
    }
    state.TakeExpected = false;
    // One step: the record track's clearing, then the take.
    const bool cleared = state.Clearing != nullptr;
    std::unique_ptr<TSongEdit> edit = std::move(state.Clearing);
    if (!edit)
        edit = std::make_unique<TSongEdit>(form_.Song(), TakeUndoText);
    TTapeSong &song = edit->Song();
    TRecordedTake take;
    take.Notes = RecGetNotes();
    take.Controllers = RecGetControllers();
    take.Sysex = RecGetSysex();

    std::unique_ptr<TUndoBasisObject> merged = NewTakeRecord();
    std::set<int> wholeTracks;
    TTakeOverOptions options;
    options.Settings = ReadTakeSettings();
    if (TSongView *tape = form_.TapeView()) {
        const TViewPlayInfo info = tape->PlayInfo();
        options.Query.CurrentTrack = info.CurrentTrack;
        // The view's current part as the recording's edit writes it.
        if (info.CurrentPart && song.PartInTrack(info.CurrentTrack, info.CurrentPart))
            options.Query.CurrentPart = &EditedPart(*edit, info.CurrentTrack, *info.CurrentPart);
        options.Query.NoteEditorShown = info.NoteEditorShown;
    }
    const TInDevice *in = InstrLib ? InstrLib->CurrentInDevice() : nullptr;
    options.Filter = in ? &in->InSet : nullptr;
    options.Library = InstrLib.get();
    options.ReplaceExisting = [this] { return ShowMessageBoxById(&form_, 12152, 12222, 255) == 1; };
    const auto wholeTrack = [&](int track) {
        if (wholeTracks.insert(track).second)
            RecordWholeTrack(*merged, song, track);
    };
    options.Hooks.BeforeTrackChange = wholeTrack;
    options.Hooks.BeforePartChange = [&](int track, TPart &) { wholeTrack(track); };
    options.Hooks.PartCreated = [&](int track, TPart &part) {
        if (!wholeTracks.count(track))
            RecordCreatedPart(*merged, track, part);
    };
    const TTakeResult result = take.Empty()
                                   ? TTakeResult::NothingRecorded
                                   : ::TakeOverRecording(song, take, state.Range.RecordStart, options);
    RecDiscard();

    const bool takenOver = merged->Items.Count() > 0;
    if (!takenOver) {
        // Nothing taken: a clearing goes back, an edit of its own was empty.
        if (cleared) {
            state.Clearing = std::move(edit);
            RestoreClearedParts(state);
        }
    } else {
        edit->AddAlways(std::move(merged));
        edit->Commit();
    }
    if (result == TTakeResult::NoTrackFree)
        ShowMessageBoxById(&form_, 12150, NoTrackFreeText, 0);
    return takenOver;
}

// ---- Back to start, metronome, step input ----

int32_t TSongPlayback::BackToStartPosition()
{
    int32_t tick = 0;
    TSongView *tape = form_.TapeView();
    if (firstBackToStart_) {
        if (tape) {
            const TViewPlayInfo info = tape->PlayInfo();
            if (info.NoteEditorActive && info.CurrentPart)
                tick = info.CurrentPart->PartStart;
        }
        firstBackToStart_ = false;
    } else if (tape) {
        tape->ActivateArrangement();
    }
    return tick;
}

void TSongPlayback::SetMetronome(bool on)
{
    if (SettingsFile)
        SettingsFile->SetBoolean(sidMetronomeOn, on);
    on ? MetronomeOn() : MetronomeOff();
}

void TSongPlayback::SetStepRecording(uint8_t mode)
{
    if (playing_ && (mode & 1))
        mode = 0;
    stepMode_ = mode;
    MidiSetStepMode(mode);
    if (mode == 0 && form_.View())
        form_.View()->ScoreStepInputEnded();
}

void TSongPlayback::HandleStepKey(uint32_t packed)
{
    if (stepMode_ != 0) {
        switch (form_.Host().RemoteCommand(packed)) {
        case RemotePlay:
        case RemoteContinue: form_.Host().PlayBttnClick(); return;
        case RemoteRecord: form_.Host().RecordBttnClick(); return;
        default: break;
        }
    }
    // Note entry from the keyboard belongs to the editors' step input.
    if (form_.View())
        form_.View()->StepKey(packed, stepMode_);
}

void TSongPlayback::FollowTrackChanges()
{
    if (playing_ && play_ && TrackConditions(form_.Song()) != play_->Conditions)
        ScheduleSnapshotUpdate();
}
