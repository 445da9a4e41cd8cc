#pragma once
// The part view of the arrangement: one row per track, the song's parts as
// boxes along the time axis with bar lines and, when transparent, their
// contents. Clicks select parts; drags move, copy and resize the selection,
// draw new parts and paste the part clip. The gestures' feedback is overlay
// items; what they end in goes to the host (TArrangementHost), which edits
// the song with undo.
#include "document/songchange.h"
#include "sequencer/editorbase.h"
#include "sequencer/arrangement/trackroll.h"

#include <unordered_map>
#include <vector>

class TArrangementHost;
class TInstrLib;
class TPart;
class QKeyEvent;

class TPartRoll : public TFirstPlayWindow {
    Q_OBJECT
public:
    static constexpr uint32_t RecordRowColour = 0x0000FF;
    static constexpr uint32_t FirstTracksColour = 0xC0FFFF;
    static constexpr uint32_t SelectedPartColour = 0x808080;
    static constexpr uint32_t PasteMarkerColour = 0xFF0000;

    TPartRoll(QWidget *owner, int32_t rowHeight, double ticksPerPixel, bool transparent);

    void SetHost(TArrangementHost *host) { host_ = host; }
    void SetTrackColumn(TTrackRoll *column) { column_ = column; }
    // Decides whether a track's notes draw melodic (with stems); none: all but drum tracks.
    void SetLibrary(const TInstrLib *library) { library_ = library; }

    void SetSong(const TTapeSong *song) override;
    void SetRowHeight(int32_t rowHeight);
    // Parts drawn with their contents.
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool transparent);
    // The controller whose curve transparent parts show.
    uint8_t ShownController = 7;
    // The song's parts changed: their contents are gathered again and painted.
    void RefreshParts();
    // Only the notes of the tracks' parts changed: their rows are painted again.
    void RefreshPartNotes(const std::vector<int32_t> &tracks);
    // Only notes of the parts changed, in their bars: those bars of their boxes are painted again.
    void RefreshChangedBars(const std::vector<TChangedPartBars> &parts);
    // Paints the parts of the selection again (after a selection change).
    void RedrawParts(const std::vector<std::pair<int, const TPart *>> &parts);
    // Deselects every part (and with alsoTracks every track), repainting them.
    void DeselectAllParts(bool alsoTracks);
    // A dotted frame over the tracks and ticks of a range; track -1 removes it.
    void ShowRangeMarker(int32_t track, int32_t trackCount, int32_t fromTick, int32_t toTick);
    void SetDragMode(uint8_t mode) override;

    // Track (1..64) and unsnapped tick of a point.
    void HitTest(int32_t x, int32_t y, int &track, int32_t &tick) const;
    // The tick snapped to the nearest beat, the track and the bar (from 1).
    void HitTestSnapped(int32_t x, int32_t y, int32_t &tick, int &track, int32_t &bar) const;
    // The point lies in the last 10 pixels of a selected part.
    bool OnLengthHandle(int32_t x, int32_t y) const;
    // The box of a part in a track, right and bottom excluded.
    TRect PartBox(const TPart &part, int track) const;

    int CurrentTrack = -1;
    const TPart *CurrentPart = nullptr;
    // Where the paste marker shows; PasteLength -1 none.
    int32_t PasteX = 0, PasteY = -1, PasteLength = -1;

protected:
    void PaintPicture(TWOX_Canvas &canvas, const TRect &area) override;
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int32_t x, int32_t y) override;
    void HoldTimerTick() override;
    void DragScrollTick(int32_t x, int32_t y) override;
    void MouseHover(int32_t x, int32_t y) override;
    void CopyDragBegin(int32_t x, int32_t y) override;
    void CopyDragMove(int32_t x, int32_t y) override;
    void MoveDragBegin(int32_t x, int32_t y) override;
    void MoveDragMove(int32_t x, int32_t y) override;
    void PressMove(int32_t x, int32_t y) override;
    void PressDragMove(int32_t x, int32_t y) override;
    void RectSelectMove(int32_t x, int32_t y) override;
    void LengthDragMove(int32_t x, int32_t y) override;
    void LineDragMove(int32_t x, int32_t y) override;
    void DoubleClickUp(int32_t x, int32_t y) override;
    void CallMouseRUp(int32_t x, int32_t y) override;
    void MoveDragDrop(int32_t x, int32_t y) override;
    void CopyDragDrop(int32_t x, int32_t y) override;
    void PressDragUp(int32_t x, int32_t y) override;
    void ClickUp(int32_t x, int32_t y) override;
    void RectSelectUp(int32_t x, int32_t y) override;
    void LengthDragUp(int32_t x, int32_t y) override;
    void PlainUp(int32_t x, int32_t y) override;
    void LineDragUp(int32_t x, int32_t y) override;
    void DragCancelled() override;
    void ViewChanged() override;
    void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int32_t x, int32_t y) override;
    // The keys: arrows go from part to part (Shift adds to the marks, Ctrl
    // moves the marked parts by a bar or track), Home and End to the track's
    // first and last part, Page Up and Down scroll the tracks, Enter opens
    // the current part, Delete deletes the marked parts, Ctrl+A marks all,
    // Ctrl+C and Ctrl+X copy or cut them and Ctrl+V pastes the part clip
    // after the current part. Keys taken go no further up.
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;
    void FocusArrived() override;

private:
    // What the part view shows of a change of its song.
    void HearChange(const TSongChange &change);
    // A note of a part: part-relative start and end ticks and the key.
    struct TNoteSpan {
        int32_t Start, End;
        uint8_t Key;
    };
    const std::vector<TNoteSpan> &NoteSpans(const TPart &part);
    void DrawPart(TWOX_Canvas &canvas, const TPart &part, int track, const TRect &area);
    void DrawContents(TWOX_Canvas &canvas, const TPart &part, int track, const TRect &box);
    int32_t ColumnOf(int32_t tick) const;
    bool Melodic(int track) const;
    void SelectPart(int track, const TPart *part, bool select);
    void DeselectTracks();
    bool AnySelectedPart(int track) const;
    void ShowOutlines(int32_t x, int32_t y);
    void ShowBand(int32_t x);
    void ShowLengthFeedback(int32_t x);
    void ShowPasteMarker(int32_t x, int32_t y);
    void TellPlainRelease(int32_t x, int32_t y, bool always);
    int32_t SongEndBar() const;
    bool TakesClipKey(const QKeyEvent &event) const;
    bool PartKey(int key, Qt::KeyboardModifiers modifiers);
    int CursorTrack() const;
    std::vector<const TPart *> PartsInOrder(int track) const;
    const TPart *NeighbourPart(int track, int step) const;
    const TPart *PartNearTick(int track, int32_t tick) const;
    void GoToPart(int track, const TPart *part, bool extend);
    void SelectAllParts();

    TArrangementHost *host_ = nullptr;
    TTrackRoll *column_ = nullptr;
    const TInstrLib *library_ = nullptr;
    bool transparent_ = true;
    // Where a press on empty space was, before its snap to the beat.
    int32_t pressX_ = 0;
    std::unordered_map<const TPart *, std::vector<TNoteSpan>> spans_;
    TSongChangeSubscription heard_;
};
