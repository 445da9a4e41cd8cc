#pragma once
// The bar ruler above the part view of the sequencer form and above the note
// grids of the note editor: bar numbers and bar ticks thinned out by zoom; in
// the sequencer also time signatures, key, tempo and system exclusive marks
// and the song's markers. A click sets the song position, a drag selects a
// range of ticks snapped to beats or bars; the host form hears of both. The
// selected range and the play cursor are overlay items.
#include "sequencer/editorbase.h"

class TPart;

// The form a ruler reports to.
class TBarRollHost {
public:
    virtual ~TBarRollHost();
    virtual void RulerClicked(int32_t tick) = 0;
    // (-1, -1): no range.
    virtual void RulerRangeChanged(int32_t start, int32_t end) = 0;
    virtual void ShowMarkerMenu(int32_t, int32_t) {}
    virtual void RulerDoubleClick(int32_t x, int32_t y) = 0;
    // + and - in the ruler: the host's views zoomed in or out a step.
    virtual void ZoomStep(bool in) { (void)in; }
    // The press made the host's panel the active one.
    virtual void WOXFarbverlaufClick() = 0;
};

class TBarRoll : public TFirstPlayWindow {
    Q_OBJECT
public:
    enum : uint8_t { NoHost = 0, SequencerHost = 1, NoteEditorHost = 4 };
    static constexpr int32_t RulerHeight = 38;

    explicit TBarRoll(QWidget *owner);

    void SetHost(TBarRollHost *host, uint8_t kind);

    // Attaches the song and the zoom; bar snapping follows the part (none:
    // beats, start bar 1).
    void SetSongAndPart(const TTapeSong *song, const TPart *part, double ticksPerPixel);
    // Shows a range made elsewhere; Start -1 shows none.
    void SetSelection(int32_t start, int32_t end);
    // The bar that makes the play position visible, or 0 when the start bar
    // may stay: the note editor's way (a few bars ahead) ...
    int32_t FollowPlay(int32_t tick, bool lookAhead);
    // ... and the sequencer's (page-wise, Step bars at a time).
    int32_t FollowPlayStep(int32_t tick, int32_t step);

    uint8_t DetailLevel = 2;
    int32_t SelStart = -1;
    int32_t SelEnd = -1;
    bool BarSnap = false;
    bool FirstMove = true;
    int32_t SelX = -1;
    uint8_t HostKind = NoHost;
    int32_t LastBar = 1;

    // The detail level of a zoom (0: a quarter note or more per pixel).
    static uint8_t DetailLevelOf(double ticksPerPixel, int32_t ticksPerQuarter);

protected:
    void PaintPicture(TWOX_Canvas &canvas, const TRect &area) override;
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int32_t x, int32_t y) override;
    void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int32_t x, int32_t y) override;
    void DragLeft(int32_t x, int32_t y) override;
    void PressMove(int32_t x, int32_t y) override;
    void PressDragMove(int32_t x, int32_t y) override;
    void DoubleClickUp(int32_t x, int32_t y) override;
    void CallMouseRUp(int32_t x, int32_t y) override;
    void PressDragUp(int32_t x, int32_t y) override;
    void ClickUp(int32_t x, int32_t y) override;
    void PlainUp(int32_t x, int32_t y) override;
    void DragCancelled() override;
    void ViewChanged() override;
    // Left and Right move the song position by a bar, Home and End to the
    // song's start and end; with Shift they mark the range passed over;
    // Ctrl+A marks the whole song, Escape drops the marked range.
    void keyPressEvent(QKeyEvent *event) override;
    void FocusArrived() override;

private:
    struct TInk;
    void DrawBar(TWOX_Canvas &canvas, const TInk &ink, int32_t bar, int32_t x, uint16_t style, bool signature);
    void DrawBeatTicks(TWOX_Canvas &canvas, int32_t x, uint16_t style);
    void DrawSongMarks(TWOX_Canvas &canvas, const TInk &ink, const TRect &area);
    void DrawNumber(TWOX_Canvas &canvas, int32_t bar, int32_t x);
    void DrawTick(TWOX_Canvas &canvas, int32_t x, int32_t y1);
    int32_t ColumnOf(int32_t tick) const;
    // The dragged range up to the column, as feedback.
    void ShowDrag(int32_t x);
    bool RulerKey(int key, Qt::KeyboardModifiers modifiers);
    void MovePosition(int32_t tick);
    void ExtendSelection(int32_t from, int32_t to);
    void ShowSelection();
    void ClearSelection();
    uint32_t Background() const;

    TBarRollHost *host_ = nullptr;
    int32_t downTick_ = 0;   // the snapped tick of the press point of a drag
};
