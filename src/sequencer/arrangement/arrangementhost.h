#pragma once
// What the part view and the track column of the arrangement ask of the
// form that holds them: selection news, scrolling, the palettes, and the
// edits their gestures end in. The sequencer form implements it; tests log it.
#include <QPoint>

#include <cstdint>

class TPart;

class TArrangementHost {
public:
    virtual ~TArrangementHost();

    // ---- The part view ----
    // The part selection changed; part is the one clicked (none: nothing selected).
    virtual void PartSelectionChanged(bool hasSelection, bool paletteOnly, const TPart *part) = 0;
    // The arrangement becomes the active panel of the tape view.
    virtual void ActivatePanel() = 0;
    virtual void ScrollToBar(int32_t bar) = 0;
    virtual void SetTopTrack(int32_t row) = 0;
    virtual void OpenPartInEditor(int track, const TPart *part) = 0;
    virtual void ShowPartPalette(QPoint screenPoint) = 0;
    // A click in the part view: the bar (from 0) and track it hit.
    virtual void ClickAt(int32_t bar, int track) = 0;
    // The selected parts moved (or copied) by whole tracks and bars.
    virtual void MoveSelectedParts(int trackDelta, int32_t barDelta, bool copy) = 0;
    // A new part in the track from the tick to the last tick, bars from 0.
    virtual void NewPartInTrack(int track, int32_t fromTick, int32_t lastTick, int32_t startBar, int32_t bars) = 0;
    virtual void ResizeSelectedParts(int32_t barDelta) = 0;
    // The selected parts deleted as one step (the Delete key).
    virtual void DeleteSelectedParts() = 0;
    // The part clip pasted at the bar (from 1) of the track.
    virtual void PasteClipAt(int32_t bar, int track) = 0;
    // The part clip pasted (Ctrl+V) at the bar of the play position, on the
    // marked track or else the track it was taken from.
    virtual void PasteClipHere() {}
    // + and - in a view: the arrangement zoomed in or out a step.
    virtual void ZoomStep(bool in) { (void)in; }
    // The marked parts copied (or cut) into the part clip (Ctrl+C, Ctrl+X).
    virtual void ClipSelectedParts(bool cut) { (void)cut; }
    // The length in ticks of the part clip; -1 without one.
    virtual int32_t ClipPartLength() const = 0;

    // ---- The track column ----
    virtual void MoveTrack(int source, int target, bool copy) = 0;
    // The properties of the track; newTrack for an unused one.
    virtual void EditTrackProperties(int track, bool newTrack) = 0;
    // The volume set in the column, recorded with the value it had at the press.
    virtual void TrackVolumeSet(int track, uint8_t volume, uint8_t volumeAtPress) = 0;
    // The tape view's track commands (mute, solo, boost, channel, instrument, volume).
    virtual void TrackCommand(uint8_t command, int track) = 0;
    // The channel chooser for the track at a screen point.
    virtual void ChooseChannel(int track, QPoint screenPoint) = 0;
    // The track palette at a screen point for a track (-1 none).
    virtual void ShowTrackPalette(QPoint screenPoint, int track) = 0;
    // The track palette's delete on the selected tracks (one undo step).
    virtual void DeleteSelectedTracks() {}
    virtual void UpdateTrackPalette() = 0;
    // A track was selected or deselected in the column (-1 none).
    virtual void TrackSelected(int track, bool tellPartView, bool tellTapeView) = 0;
    // The MIDI thru follows the track; -1 silences it (channel 16).
    virtual void ThruFollows(int track) = 0;
};
