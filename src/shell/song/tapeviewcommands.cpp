// The tape view's track commands, positions and locators, the current part,
// the part that takes a recording, and its edits with undo.
#include "shell/song/tapeview.h"

#include "controls/dialogs/messagedlg.h"
#include "controls/widgethelpers.h"
#include "dialogs/pickers/prgchgwahldlg.h"
#include "document/recordtake.h"
#include "document/song.h"
#include "editing/songedit.h"
#include "editing/tape/sequencerstate.h"
#include "editing/tape/tapeformedits.h"
#include "editing/trackoperations.h"
#include "editing/windowstate.h"
#include "foundation/tickresolution.h"
#include "mididevices/deviceops.h"
#include "platform/midi/midiapi.h"
#include "sequencer/arrangement/partroll.h"
#include "sequencer/seqsettings.h"
#include "sequencer/arrangement/sequenzerform.h"
#include "editing/tape/tapeedits.h"
#include "sequencer/tapepanel.h"
#include "editing/tape/tapeundo.h"
#include "sequencer/tapeviewstate.h"
#include "song/instruments/devices.h"
#include "song/instruments/instrlib.h"
#include "song/partkinds.h"

#include <algorithm>

namespace {

// The numeric order carries meaning: TrackCommand tests command <= tcBoostOff to pick the
// play-state commands 0 to 7, whose changes the note editor's grid must show. A new play-state
// command has to stay in that range. TrackCommand also accepts 11 to 14, which have no name here.
enum TTrackCommand : uint8_t {
    tcMute = 0,
    tcNothing = 1,
    tcSoloHideSet = 2,
    tcSoloHideClear = 3,
    tcSoloOn = 4,
    tcSoloOff = 5,
    tcBoostOn = 6,
    tcBoostOff = 7,
    tcChannelChanged = 8,
    tcInstrument = 9,
    tcVolumeChanged = 10,
};

}  // namespace

// ---- Tracks ------------------------------------------------------------------------

void TTapeView::SilenceChannel(int track)
{
    // Silences the track's MIDI channel on the device its instrument definition resolves to.
    // Without a library, track or definition there is no device to address, so nothing is sent.
    const TInstrLib *library = host_.Library();
    const TTrackHeader *header = song_.Track(track);
    if (!library || !header || !header->InstrDef)
        return;
    TInstrResolution resolution;
    // A result below irNoDevice is not enough on its own; the device pointer is tested too because
    // it is dereferenced next.
    if (library->ResolveInstrDef(*header->InstrDef, resolution) < irNoDevice && resolution.Device)
        ::SilenceChannel(*resolution.Device, header->MidiChannel);
}

void TTapeView::TrackRefresh(int track, bool allStrips)
{
    // The arrangement is used without a test and must exist, while the other panels may be absent.
    // With allStrips the mixer is asked for more than this track, as after a solo that touched
    // others.
    arrangement_->RepaintTrack(track);
    if (eventList_)
        eventList_->RefreshList();
    if (globalCtrl_)
        globalCtrl_->RepaintMixerStrip(track, allStrips);
    if (noteEditor_)
        noteEditor_->RefreshViews(7, 0);
}

void TTapeView::TrackCommand(uint8_t command, int track, bool refresh)
{
    // Runs one command in two stages: the switch changes the song and sets flags for the repaints
    // needed, then the code below does them. A return inside the switch therefore skips all those
    // repaints.
    if (track == -1)
        return;
    const TTrackHeader *header = song_.Track(track);
    if (!header)
        return;
    // The play states change through their operations, each reported as a
    // change of the tracks; the "m" mutes a solo found come back when it ends.
    bool allStrips = false;
    // Says whether TrackRefresh runs at the end. The play-state commands leave it true, so the
    // refresh argument counts only for commands 8, 9 and 10.
    bool common = true;
    bool repaintColumn = false;
    bool boostVolumes = false;
    switch (command) {
    case tcMute:
        // Mute and unmute toggle the mute alone; the other flags stay.
        if (ToggleTrackMute(song_, track))
            SilenceChannel(track);
        break;
    case tcNothing: return;
    case tcSoloHideSet:
        repaintColumn = true;
        allStrips = ToggleSoloMute(song_, track);
        break;
    case tcSoloHideClear:
        repaintColumn = true;
        allStrips = ClearSoloMute(song_, track);
        break;
    case tcSoloOn:
        // A hidden track cannot start a solo. The test comes before anything is changed, so
        // leaving here needs no repaint.
        if (header->Condition & NTC_Hide)
            return;
        repaintColumn = true;
        // The played volumes are reset for the current play position before StartSolo changes the
        // play states.
        ResetTrackVolumes();
        StartSolo(song_, track);
        allStrips = true;
        break;
    case tcSoloOff:
        repaintColumn = true;
        if (LeaveSolo(song_, track))
            SilenceChannel(track);
        allStrips = true;
        break;
    case tcBoostOn:
    case tcBoostOff: {
        // Both boost commands first end a running solo; the result tells whether strips other than
        // this track's need a repaint.
        allStrips = EndTrackSolo(song_, false);
        if (command == tcBoostOn && (header->Condition & NTC_Hide))
            return;
        const bool on = command == tcBoostOn;
        // Boost off changes the song only when the track carries the boost flag; the column and
        // volumes are refreshed either way.
        if (on || (header->Condition & NTC_BoostTrack))
            SetChannelBoost(song_, track, on);
        repaintColumn = true;
        boostVolumes = true;
        break;
    }
    // Nothing is changed here: the channel is already set, and the caller decides through refresh
    // whether the views follow.
    case tcChannelChanged: common = refresh; break;
    case tcInstrument:
        // A cancelled choice ends the command before any repaint.
        if (!PickTrackInstrument(track))
            return;
        common = refresh;
        break;
    case tcVolumeChanged:
        RefreshSequencerAndList();
        common = refresh;
        break;
    // These codes only rebuild the event list and the part selection, then leave without the
    // common refresh.
    case 11:
    case 12:
    case 13:
    case 14: RefreshSequencerAndList(); return;
    default: return;
    }
    if (repaintColumn)
        arrangement_->RepaintTrackRows();
    if (boostVolumes)
        arrangement_->ApplyBoostVolumes();
    if (noteEditor_ && command <= tcBoostOff)
        noteEditor_->RepaintGrid();
    if (common)
        TrackRefresh(track, allStrips);
}

void TTapeView::ResetTrackVolumes()
{
    ResetPlayedVolumes(song_, host_.Library(), GetPlayPosition());
}

int32_t TTapeView::GridTicks()
{
    // The clamp keeps the table within its valid range; a song resolution of 0, for example, is
    // taken as 1.
    const TTickerResolution table(std::clamp<int32_t>(song_.ppQTickerRes, 1, TTickerResolution::MaxPPQ));
    if (!noteEditor_)
        return table.Eighth;
    // The editor stores its state before the setting is read, so anything it writes there is
    // already in place.
    noteEditor_->StoreState(song_);
    // From 3 on, the values alternate between a straight note and the triplet of the same length.
    // The result can be 0, so a caller must test it before dividing by it.
    switch (SeqIntSetting(sidNoteStartGrid)) {
    case 2: return table.Quarter;
    case 3: return table.Eighth;
    case 4: return table.EighthTriplet;
    case 5: return table.Sixteenth;
    case 6: return table.SixteenthTriplet;
    case 7: return table.ThirtySecond;
    case 8: return table.ThirtySecondTriplet;
    default: return 0;   // 1 and others: no grid
    }
}

// ---- Positions and locators ----------------------------------------------------------------

bool TTapeView::IsPlaying() const
{
    // Play state and play position are asked from the host each time; the view keeps no copy that
    // could go stale.
    return host_.Playing();
}

int32_t TTapeView::GetPlayPosition() const
{
    return host_.PlayPosition();
}

void TTapeView::PressPlay()
{
    host_.PressPlay();
}

void TTapeView::LocatePlayer(int32_t tick)
{
    host_.LocatePlayer(tick);
}

void TTapeView::SetPositionAll(int32_t tick)
{
    // While stopped, the panels and the start position are set here directly. During playback only
    // the player is moved. The locate comes last in both cases.
    if (!IsPlaying()) {
        const bool playing = false;
        if (globalCtrl_) {
            // The mixer values are brought to the new tick before the repaint below, so the strips
            // are drawn with them. Without a library this step is skipped and the mixer is still
            // repainted.
            if (const TInstrLib *library = host_.Library())
                FollowMixerValues(song_, *library, tick);
            globalCtrl_->RepaintMixer();
            globalCtrl_->SetPlayPosition(tick, playing);
            arrangement_->RepaintTrackRows();
        }
        for (TTapePanel *panel : {eventList_.get(), noteEditor_.get(), bandPanel_.get(), scorePanel_.get()})
            if (panel)
                panel->SetPlayPosition(tick, playing);
        host_.SetStartPosition(tick);
    }
    LocatePlayer(tick);
}

void TTapeView::GotoPosition(int32_t tick)
{
    // Unlike SetPositionAll, this moves the arrangement's position too, but leaves out the note
    // editor, the band panel and the mixer values.
    if (!IsPlaying()) {
        for (TTapePanel *panel : {globalCtrl_.get(), eventList_.get(), scorePanel_.get()})
            if (panel)
                panel->SetPlayPosition(tick, false);
        arrangement_->SetPlayPosition(tick);
        host_.SetStartPosition(tick);
    }
    LocatePlayer(tick);
}

void TTapeView::SetPlayPosition(int32_t tick, bool relocate)
{
    // Tick -1 stands for the start: the player goes to 0 and the panels show 0, whatever relocate
    // says. For other ticks, relocate false only updates the display and leaves the player alone.
    if (tick == -1) {
        LocatePlayer(0);
        tick = 0;
    } else if (relocate) {
        LocatePlayer(tick);
    }
    // Read after the locate and handed to each panel; this method updates the panels during
    // playback as well.
    const bool playing = IsPlaying();
    for (TTapePanel *panel :
         {globalCtrl_.get(), eventList_.get(), noteEditor_.get(), bandPanel_.get(), scorePanel_.get()})
        if (panel)
            panel->SetPlayPosition(tick, playing);
    arrangement_->SetPlayPosition(tick);
}

void TTapeView::SetLocatorsFromSequencer(int32_t loopStart, int32_t loopEnd)
{
    // Here the note editor and the mixer panel are told, while the arrangement's ruler is left
    // alone. SetLocatorsFromEditor is the counterpart and sets the ruler instead.
    loopStart_ = loopStart;
    loopEnd_ = loopEnd;
    loopCount_ = 65535;
    for (TTapePanel *panel : {noteEditor_.get(), globalCtrl_.get()})
        if (panel)
            panel->SetLocators(loopStart, loopEnd);
    SendLoopStart();
}

void TTapeView::SetLocatorsFromEditor(int32_t loopStart, int32_t loopEnd)
{
    // The fields are set before SendLoopStart, which reads loopStart_ rather than taking an
    // argument.
    loopStart_ = loopStart;
    loopEnd_ = loopEnd;
    loopCount_ = 65535;
    arrangement_->BarRuler->SetSelection(loopStart, loopEnd);
    SendLoopStart();
}

void TTapeView::SendLoopStart()
{
    // Only the start goes to the host; the end and the count stay in the view's fields.
    host_.SendLoopStart(loopStart_);
}

bool TTapeView::RegenerateBand()
{
    // False means either that nothing could be regenerated, because the band panel is absent or
    // playback is running, or that the panel itself reported false.
    if (!bandPanel_ || IsPlaying())
        return false;
    return bandPanel_->RegenerateActive();
}

void TTapeView::SetBandLoop(bool on)
{
    // SetLoop only fills the fields, so the start has to be sent afterwards.
    SetLoop(on, song_.PlayBlock.LoopStart, song_.PlayBlock.LoopEnd);
    SendLoopStart();
}

void TTapeView::SetLoop(bool on, int32_t loopStart, int32_t loopEnd)
{
    loopStart_ = loopStart;
    loopEnd_ = loopEnd;
    // The stored count is one less than the setting: 4 gives 3, while 1 and 0 both give 0. With
    // the loop off it is 0 as well.
    loopCount_ = on ? std::max(0, SeqIntSetting(sidBandLoopCount) - 1) : 0;
}

// ---- The current part ---------------------------------------------------------------------

const TPart *TTapeView::CurrentPart() const
{
    // The current part is kept as track and index and looked up on each call, so no pointer is
    // held across edits. The index is -1 when SetCurrentPart found no part.
    const TSongViewState &state = song_.ViewState;
    return song_.GetPart(CurrentTrackNr(state), CurrentPartIndex(state));
}

int TTapeView::CurrentTrack() const
{
    return CurrentTrackNr(song_.ViewState);
}

void TTapeView::SetCurrentPart(int track, const TPart *named)
{
    // Makes a part current in every view. The argument is first looked up in this song, and only
    // the result, which may be null, is used from here on.
    const TPart *part = PartOfSong(track, named);
    if (eventList_)
        eventList_->RebuildList(track, part);
    if (globalCtrl_)
        globalCtrl_->RepaintLane();
    int index = -1;
    if (part && song_.Track(track))
        for (int i = 0; i < song_.Track(track)->Parts->Count(); ++i)
            if (song_.GetPart(track, i) == part)
                index = i;
    // The view state is written before the note editor and the score panel are refreshed, so
    // CurrentPart already gives the new part to whatever asks.
    KeepViewState(song_, [track, index](TSongViewState &state) {
        CurrentTrackNr(state) = track;
        CurrentPartIndex(state) = index;
    });
    if (noteEditor_) {
        // Stored before the switch, while the editor still shows the previous part; position and
        // locators are handed over again after it.
        noteEditor_->StoreState(song_);
        noteEditor_->SetCurrentPart(track, part);
        noteEditor_->SetPlayPosition(GetPlayPosition(), IsPlaying());
        noteEditor_->SetLocators(loopStart_, loopEnd_);
        // A part brings the note editor to the front, no part gives the focus back to the
        // arrangement. Without a note editor the active panel does not change.
        if (part) {
            SetActivePanel(tpNoteEditor);
            noteEditor_->SetCaptionActive(true);
        } else {
            SetActivePanel(tpArrangement);
            ActivateArrangement();
            noteEditor_->SetCaptionActive(false);
        }
    }
    if (scorePanel_)
        scorePanel_->RefreshLineView();
    host_.UpdatePartMenus();
}

void TTapeView::SetCurrentTrack(int track)
{
    // Only the track number changes; the stored part index stays as it was.
    KeepViewState(song_, [track](TSongViewState &state) { CurrentTrackNr(state) = track; });
    if (globalCtrl_)
        globalCtrl_->RepaintMixerStrip(track, false);
    if (scorePanel_)
        scorePanel_->RefreshLineView();
}

// The instrument picker at the cursor; a taken choice goes to the song window
// as one step. The picker gives the thru instrument back when nothing is taken.
bool TTapeView::PickTrackInstrument(int track)
{
    const TTrackHeader *header = song_.Track(track);
    if (!header)
        return false;
    TPrgChgWahlDlg picker(this, host_.Library());
    PlaceFormAtCursor(picker);
    picker.InitSelection(header->TrackName, header->InstrDef.get(), header->MidiChannel, track);
    picker.Execute();
    // Both tests are needed: the dialog must have been confirmed and an entry must be chosen.
    if (!picker.Taken() || !picker.Entry)
        return false;
    TInstrResolution choice;
    picker.GetSelection(choice);
    host_.SetTrackInstrument(track, choice);
    // Comes after the instrument is set, so the note editor opens the part again with the new one.
    ReopenCurrentPart();
    return true;
}

void TTapeView::ReopenCurrentPart()
{
    // Runs the full switch of SetCurrentPart, including the choice of the active panel.
    if (noteEditor_)
        SetCurrentPart(CurrentTrack(), CurrentPart());
}

void TTapeView::NotifyPartChanged(const TPart *named, int track, int kind)
{
    // Kinds that leave a part to show open it again in the note editor, kind 2 drops it, and
    // unlisted kinds are ignored.
    const TPart *part = PartOfSong(track, named);
    if (!noteEditor_)
        return;
    switch (kind) {
    case 1:
    case 3:
    case 7:
    case 8:
    case 9:
    case 10: noteEditor_->SetCurrentPart(track, part); break;
    case 2: noteEditor_->DropCurrentPart(); break;
    default: break;
    }
}

void TTapeView::SelectPartFromEditor(int track, const TPart *named)
{
    // The part is accepted only if the track's list holds that very pointer; otherwise the
    // selection stays untouched.
    const TTrackHeader *header = named ? song_.Track(track) : nullptr;
    const TPart *part = header && header->Parts->IndexOf(named) >= 0 ? named : nullptr;
    if (!part)
        return;
    // Every part is deselected first, so the chosen one ends up as the only selected part. Tracks
    // count from 1, parts from 0.
    for (int t = 1; t <= TTapeSong::TrackCount; ++t)
        for (int i = 0; i < song_.Track(t)->Parts->Count(); ++i)
            SetPartSelected(song_, *song_.GetPart(t, i), false);
    SetPartSelected(song_, *part, true);
    SetCurrentPart(track, part);
    arrangement_->UpdatePartSelection();
}

void TTapeView::DeselectPartFromEditor(int track, const TPart *named)
{
    if (!named || !named->Selected || !song_.PartInTrack(track, named))
        return;
    SetPartSelected(song_, *named, false);
    // Track -1 with no part clears the current part, which also moves the focus away from the note
    // editor.
    SetCurrentPart(-1, nullptr);
    arrangement_->UpdatePartSelection();
}

bool TTapeView::FindRecordPart(TUndoBasisObject &record, TTapeSong &song, TPart *&part, int &track,
                               int32_t firstTick, int32_t lastTick, int32_t firstBar, int32_t lastBar)
{
    // Describes the range as a take, lets FindRecordTarget choose the place and ApplyRecordTarget
    // resize or create the part. The end is exclusive: ticks 0 to 1920 give LastTick 1919 and
    // EndTick 1920, and an empty range keeps LastTick at firstTick.
    TPreparedTake take;
    take.FirstTick = take.StartTick = firstTick;
    take.LastTick = std::max(firstTick, lastTick - 1);
    take.EndTick = lastTick;
    take.FirstBar = firstBar;
    take.EndBar = lastBar;
    TRecordQuery query;
    query.Track = track;
    // The view's current part, found in the song the recording edits.
    const bool shown = &song == &song_;
    // The current track and part belong to the view's own song, so for any other song object the
    // query names none.
    query.CurrentTrack = shown ? CurrentTrack() : -1;
    query.CurrentPart = shown ? song.GetPart(CurrentTrack(), CurrentPartIndex(song_.ViewState)) : nullptr;
    query.NoteEditorShown = noteEditor_ && SplitKind(song_.ViewState) == skNoteEditor;
    const TRecordTarget target = FindRecordTarget(song, query, take);
    TTakeHooks hooks;
    // The first two hooks must record the old state before the change, or undo would have nothing
    // to return to; a new part is recorded once it exists. They capture locals by reference and
    // are valid only during this call.
    hooks.BeforeTrackChange = [&](int t) { RecordTrackForSetUp(record, song, t); };
    hooks.BeforePartChange = [&](int t, TPart &changed) { RecordPartResize(record, t, changed); };
    hooks.PartCreated = [&](int t, TPart &created) { RecordNewPart(record, t, created); };
    part = ApplyRecordTarget(song, target, -1, hooks);
    if (!part)
        return false;
    // The caller's track is replaced only on success; on failure part is null and track keeps its
    // value.
    track = target.Track;
    return true;
}

// ---- Edits ---------------------------------------------------------------------------------

void TTapeView::UndoRedo(bool undo)
{
    host_.UndoRedo(undo);
}

void TTapeView::DoMetaTextEdit(uint8_t op, uint8_t, std::unique_ptr<TMetaStrCounter> entry,
                               const TMetaStrCounter *old, TPart *part, bool)
{
    // A part's own meta events come with the event list, which edits them.
    if (part)
        return;
    // The change is made on the edit's song, its undo record is handed to the edit, and Commit
    // closes the step.
    TSongEdit edit(song_, nullptr);
    edit.Adopt(DoMetaEdit(edit.Song(), op, std::move(entry), old));
    edit.Commit();
}

void TTapeView::DoTempoListEdit(int mode, std::vector<TTempoItem> &items)
{
    // An empty list returns early, so it leaves no empty undo step.
    if (items.empty())
        return;
    TSongEdit edit(song_, nullptr);
    // The callback passes tempos on to the host while the list is being edited.
    edit.Adopt(TempoListEdit(edit.Song(), mode, items, [this](int32_t bpm) { host_.SendTempo(bpm); }));
    if (mode == 3)
        for (const TTempoItem &item : items)
            host_.SendTempo(song_.TempoAt(item.Tick));
    edit.Commit();
}
