#pragma once
// The mixer of the song's 64 tracks: one strip 40 pixels wide per track with
// chorus, reverb and pan knobs, boost, mute and solo buttons, the instrument
// and channel buttons, the volume display, fader and level meter, and the
// track button. A moving knob, fader or value display shows its value on
// the mixer's own and a knob sends it to the device; the release hands it
// to the owner, which changes the song in one undo step. Meter levels are
// the mixer's own state and never reach the song.
#include "controls/drawnparts.h"
#include "sequencer/editorbase.h"
#include "song/document/track.h"

#include <array>
#include <cstdint>

class TInstrLib;

// What the mixer asks of the panel that holds it.
class TMixerOwner {
public:
    virtual ~TMixerOwner();
    virtual const TInstrLib *Library() const = 0;
    // A track command of the tape view (codes below 15).
    virtual void MixerTrackCommand(uint8_t code, int track, bool refresh) = 0;
    // The controller's value for the track at the play position, one undo step.
    virtual void MixerSetController(int track, int controller, int value) = 0;
    // The player relocated to its position, then the track command.
    virtual void MixerSwitchTrack(uint8_t code, int track) = 0;
    // The track's MIDI channel, recorded and changed as one undo step.
    virtual void MixerSetChannel(int track, int channel) = 0;
};

// The hit zones of a strip.
enum TMixerZone : int {
    mzNone = -1,
    mzChorusKnob = 1,
    mzChorusValue,
    mzReverbKnob,
    mzReverbValue,
    mzPanKnob,
    mzPanValue,
    mzBoost,
    mzMute,
    mzSolo,
    mzInstrument,
    mzChannel,
    mzVolumeValue,
    mzFader,
    mzTrack,
};

class TMixerWin : public TFirstWindow, public TDrawnParts {
    Q_OBJECT
public:
    static constexpr int32_t StripWidth = 40;
    static constexpr int32_t HoldInterval = 180;

    TMixerWin(QWidget *owner, TMixerOwner &panel);

    void SetSong(const TTapeSong *song) override;
    // Strips = width div 40 (at most 64); the offset kept so that the last
    // strip shows a track; the meters reset.
    void SetMixerBounds(int32_t left, int32_t top, int32_t width, int32_t height);
    void ScrollRight();
    void ScrollLeft();
    int Strips() const { return strips_; }
    int Offset() const { return TopRow; }
    // The track of a strip (from 1), -1 outside 1..64.
    int StripToTrack(int strip) const;
    bool TrackVisible(int track) const;
    // The rectangle of a track's strip (empty when not visible).
    TRect StripRect(int track) const;

    void RepaintAll();
    // all: every strip; else the track's strip, its selection dropped first
    // when deselect.
    void RepaintStrip(int track, bool deselect, bool all);
    void RepaintFaderOfTrack(int track);
    void RepaintKnobOfController(int track, int controller);
    void SelectTrack(int track);
    int SelectedTrack() const { return selected_; }

    // The buttons of the strips shown, for screen readers: boost, mute,
    // solo, instrument, channel and the track button.
    std::vector<TDrawnPart> DrawnParts() const override;
    void PressDrawnPart(int id) override;

    // ---- Meters ----
    void ShowLevel(int track, int32_t level);
    void ShowInputLevel(int32_t level);
    void DecayMeters();
    void ResetMeters();
    int32_t Level(int track) const;

    // Volume, pan, reverb and chorus controller numbers of the track's device.
    std::array<uint8_t, 4> ControllerNumbers(int track) const;
    // The zone at a point (-1 none); with store, the press's zone and strip.
    int HitTest(int32_t x, int32_t y, bool store);
    int Zone() const { return zone_; }
    // The value a zone of a track shows (255 none): while a press moves it,
    // the mixer's own, else the track's; volume for the display and the fader.
    int ShownValue(int track, int zone) const { return StoredValue(track, zone); }
    int Strip() const { return strip_; }
    // The output port knob values went to during the press (-1 none).
    int32_t SendPort() const { return sendPort_; }

protected:
    void PaintPicture(TWOX_Canvas &canvas, const TRect &area) override;
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int32_t x, int32_t y) override;
    void HoldTimerTick() override;
    void FreeMove(int32_t x, int32_t y) override;
    void PressDragMove(int32_t x, int32_t y) override { FreeMove(x, y); }
    void PlainUp(int32_t x, int32_t y) override;
    void CallMouseRUp(int32_t x, int32_t y) override;
    void KeyDown(int key, Qt::KeyboardModifiers modifiers) override;
    void DragCancelled() override;

private:
    int32_t Left(int strip) const { return StripWidth * (strip - 1); }
    void PaintStrip(TWOX_Canvas &canvas, int strip, const TRect &area);
    void PaintKnob(TWOX_Canvas &canvas, int strip, int zone);
    void PaintFader(TWOX_Canvas &canvas, int strip);
    void PaintButtons(TWOX_Canvas &canvas, int strip);
    void PaintMeter(TWOX_Canvas &canvas, int strip);
    void RepaintZone(int strip, int zone);
    // The shown value of the zone's kind (255 none); volume for 12 and 13.
    int StoredValue(int track, int zone) const;
    // What a track's fader and knobs show: the moving value, else the track's.
    uint8_t ShownVolume(const TTrackHeader &header) const;
    TCtrlState ShownState(const TTrackHeader &header, size_t index) const;
    // Shows a knob value with the first-event rule; false when unchanged.
    bool StoreKnob(int track, int zone, int value);
    bool StoreVolume(int track, int value);
    // The moving value dropped: the strip shows the track's again.
    void DropPreview();
    bool KnobFromX(int zone, int32_t x);
    bool VolumeFromY(int32_t y);
    bool StepValue(int zone, int step);
    // A knob's value on its controller, or the fader's volume, to the track's device.
    void SendValue(int value);
    void CommitValue(int track);
    void ButtonUp(int zone, int track);
    void ChannelClick(int track);
    void TrackButtonClick(int track);
    bool UsedOrFirst(int track) const;

    TMixerOwner &panel_;
    int strips_ = 20;
    int zone_ = mzNone;
    int strip_ = -1;
    int selected_ = -1;
    int32_t sendPort_ = -1;
    // The value of the pressed zone's kind before the press (255 none).
    int pressValue_ = 255;
    // The track whose control moves (-1 none) and what it shows: the volume,
    // or the state of a knob's controller (index 0 pan, 1 reverb, 2 chorus).
    int previewTrack_ = -1;
    bool previewVolume_ = false;
    size_t previewIndex_ = 0;
    uint8_t previewLevel_ = 0;
    TCtrlState previewState_;
    bool buttonPress_ = false;
    std::array<int32_t, 64> levels_{};
};
