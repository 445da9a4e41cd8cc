#pragma once
// The column of track headers left of the part view: per track the number
// button (mute), the colour mark and name, the channel, the instrument, an
// activity meter, the volume strip and the solo, mute and boost buttons.
// Clicks select and arm tracks (the record track takes the settings of the
// selected one), switch their states and set their volume; a name dragged
// onto another row moves or copies the track.
#include "controls/drawnparts.h"
#include "document/songchange.h"
#include "sequencer/editorbase.h"

#include <array>

class TArrangementHost;
class TInstrLib;

class TTrackRoll : public TFirstWindow, public TDrawnParts {
    Q_OBJECT
public:
    static constexpr uint32_t RowLineColour = 0x98958B;
    static constexpr uint32_t ZoneNormalColour = 0xA09D94;
    static constexpr uint32_t ZoneHoverColour = 0x9A545F;
    static constexpr uint32_t ButtonHoverColour = 0x8E0523;

    TTrackRoll(QWidget *owner, int32_t rowHeight);

    void SetHost(TArrangementHost *host) { host_ = host; }
    void SetLibrary(const TInstrLib *library) { library_ = library; }

    void SetSong(const TTapeSong *song) override;
    void SetTopRow(int32_t row) override;
    void SetRowHeight(int32_t rowHeight);
    // y div row height + TopRow, limited to 1..64.
    int TrackAtY(int32_t y) const;
    // The zone of a column at the design font (0 number .. 8 boost); -1 the meter.
    static int ZoneAt(int32_t x);
    // How much wider than at the design font the numbers and the names are
    // at the column's font; the zones right of them stand as much further right.
    int32_t NameGrowth() const { return numberGrowth_ + nameGrowth_; }
    // Measures it again at the column's font (a font change does itself).
    void UpdateNameGrowth();
    // A column of the window as it stands at the design font, and back.
    int32_t DesignX(int32_t x) const;
    int32_t ShownX(int32_t designX) const;

    // Selects and arms the track: the record track takes its settings and
    // the thru follows it. Tracks 63 and 64 and -1 do nothing.
    void SelectTrack(int32_t track, bool tellPartView = false, bool tellTapeView = false);
    void DeselectTrack(int32_t track);
    void DeselectAllTracks();
    int SelectedTrack() const { return selectedTrack_; }
    void RepaintTrack(int32_t track);
    void RepaintRows();

    // Activity meters, levels 0..127.
    void SetActivity(int track, int32_t level);
    void DecayActivity();
    void ClearActivity();
    int32_t ActivityLevel(int track) const { return track >= 1 && track <= 64 ? levels_[size_t(track - 1)] : 0; }

    // The volume a row shows.
    uint8_t VolumeOf(int track) const;
    // The volume a fader shows: while it moves, its own value, else the track's.
    uint8_t CurVolumeOf(int track) const;
    // The buttons of the rows shown, for screen readers: the track number
    // (plays or not), channel, instrument, solo, mute and boost.
    std::vector<TDrawnPart> DrawnParts() const override;
    void PressDrawnPart(int id) override;
    int PressedZone = -1;
    int PressedTrack = -1;
    int HoverZone = -1;
    int HoverTrack = 1;

protected:
    void PaintPicture(TWOX_Canvas &canvas, const TRect &area) override;
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int32_t x, int32_t y) override;
    void HoldTimerTick() override;
    void DragScrollTick(int32_t x, int32_t y) override;
    void MouseHover(int32_t x, int32_t y) override;
    void FreeMove(int32_t x, int32_t y) override;
    void MoveDragBegin(int32_t x, int32_t y) override;
    void MoveDragMove(int32_t x, int32_t y) override;
    void CopyDragBegin(int32_t x, int32_t y) override;
    void CopyDragMove(int32_t x, int32_t y) override;
    void MoveDragDrop(int32_t x, int32_t y) override;
    void CopyDragDrop(int32_t x, int32_t y) override;
    void PlainUp(int32_t x, int32_t y) override;
    void DoubleClickUp(int32_t x, int32_t y) override;
    void CallMouseRUp(int32_t x, int32_t y) override;
    void DragCancelled() override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    // Up and Down select the track above or below (Page Up and Down a page,
    // Home and End the first and last), which the part view and the tape
    // view follow; Enter opens the selected track's properties.
    void keyPressEvent(QKeyEvent *event) override;
    void FocusArrived() override;

private:
    // The rows show the tracks' settings, their parts' first programs and whether a track is used.
    void HearChange(const TSongChange &change);
    // The last track the keys select: tracks 63 and 64 take no selection.
    static constexpr int LastKeyTrack = 62;
    bool TrackKey(int key);
    bool ExtendTrackSelection(int key);
    void DrawRow(TWOX_Canvas &canvas, int track, int32_t top);
    void DrawMeter(TWOX_Canvas &canvas, int track, int32_t top);
    TRect RowRect(int track) const;
    void ShowHover(int zone, int track);
    void ShowTrackOutlines(int32_t x, int32_t y);
    void SetVolume(int track, int32_t volume);
    void CommitVolume(int track);
    // A release on a button zone of the track's row (0 the number, 6 solo,
    // 7 mute, 8 boost).
    void ButtonZoneUp(int zone, int track);
    bool Used(int track) const;

    TArrangementHost *host_ = nullptr;
    const TInstrLib *library_ = nullptr;
    int selectedTrack_ = -1;
    int anchorTrack_ = -1;   // where Shift+arrows started marking tracks
    int holdSteps_ = 0;
    uint8_t volumeAtPress_ = 0;
    // The track whose fader moves (-1 none) and the value it shows; the track
    // takes it through an edit on release.
    int previewTrack_ = -1;
    uint8_t previewVolume_ = 0;
    std::array<int32_t, 64> levels_{};
    int32_t numberGrowth_ = 0, nameGrowth_ = 0;
    TSongChangeSubscription heard_;
};
