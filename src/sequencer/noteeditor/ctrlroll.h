#pragma once
// The controller lane below the note grid: one kind of channel data of the
// current part as vertical bars on the grid's time axis (note-on
// velocities, key or channel pressure, pitch bend, one controller), or the
// song's tempo map. Strokes draw new values, an erase drag removes a range,
// a rubber band marks events, and the handles of marked events scale their
// values or move them in time. Every finished gesture goes to the owner,
// which records it as one undo step; the records come from the functions
// below. TCtrlMetric is the value scale left of the lane.
#include "sequencer/noteeditor/notegrid.h"
#include "sequencer/tapeform.h"

#include <QWidget>

#include <cstdint>
#include <string>
#include <vector>

// What a lane shows; the controller number apart.
enum class TLaneKind : uint8_t { Velocity, KeyPressure, ChannelPressure, PitchBend, Controller, Tempo };

// ---- Geometry of a lane of client height h ----
// The row of the reference line: the centre for signed kinds (4, 5, 6, 9),
// else the baseline h - 5.
int32_t LaneRefLine(int rangeKind, int32_t h);
// The highest row a stroke reaches (5 on a centre line, else 10).
int32_t LaneTopLimit(int rangeKind);
// Pixels above the reference line of a value: data 2 (velocity, key
// pressure, controller), data 1 (channel pressure), the signed bend, or the
// tempo in beats per minute.
int32_t LaneValueHeight(TLaneKind lane, int rangeKind, int32_t h, int32_t value);
// Pixels per value of a stroke, and the value a controller's 0 lies at.
double LanePixelsPerValue(TLaneKind lane, int rangeKind, int32_t h);
int32_t LaneValueOffset(TLaneKind lane, int rangeKind);
// The scale of a range kind: lines from left to right, labels when asked.
// Lines drawn black are drawn in lineColour.
void DrawValueScale(TWOX_Canvas &canvas, int rangeKind, int32_t h, int32_t left, int32_t right, bool labels,
                    uint32_t lineColour);
// The label of the scale that takes the most room.
std::string WidestScaleLabel(int rangeKind);

// ---- The records of finished gestures (part-relative ticks) ----
struct TLaneStroke {
    TPointList Points;
    int32_t StartTick = 0;    // the window's start tick
    double TicksPerPixel = 1;
    double PixelsPerValue = 1;
};
// Velocities of the note-ons in the stroke's range whose key passes the
// filter (-1 all): each takes the first point at or right of its column.
TNoteList DrawnVelocities(const TLaneStroke &stroke, const TPart &part, const TNoteSpans &spans, int keyFilter);
// Inserted key pressure (key for data 1), channel pressure or pitch bend;
// a point is kept when its value differs by the value step and its tick
// lies the tick step after the last kept one. Ticks outside the part drop.
TCtrlList DrawnChannelEvents(const TLaneStroke &stroke, const TPart &part, uint8_t status, int key, int tickStep,
                             int valueStep);
// Inserted controllers, data 0..127 whatever the stroke's height.
TCtrlList DrawnControllers(const TLaneStroke &stroke, const TPart &part, uint8_t controller, int rangeKind,
                           int tickStep, int valueStep);
// Deletions of every event of the status (and controller, -1 any) between
// the first and the last point's ticks.
TCtrlList ErasedLaneEvents(const TLaneStroke &stroke, const TPart &part, uint8_t status, int controller);
// Tempo entries of a stroke: at tick 0 or later, 30..240 beats per minute.
std::vector<TTempoItem> DrawnTempo(const TLaneStroke &stroke);
// The range erased from the tempo map: the first and the last point's ticks.
std::vector<TTempoItem> ErasedTempoRange(const TLaneStroke &stroke);

class TCtrlRoll : public TFirstGridWindow {
    Q_OBJECT
public:
    explicit TCtrlRoll(QWidget *owner);

    // A lane of the part: the controller number only for controller lanes,
    // the key filter only for the velocity lane.
    void SetLane(TLaneKind lane, int controller, int keyFilter, int rangeKind);
    void SetTempoLane();
    void SetKeyFilter(int key);
    void UpdateLineLevels();
    void SetDrawMode();
    void SetEraseMode();
    TLaneKind Lane() const { return lane_; }
    bool Erasing() const { return tool_ == dmErasePress; }

    // The records of the marked events after a value or a time drag.
    void BuildScaleRecords(TNoteList &newNotes, TNoteList &oldNotes, TCtrlList &events,
                           std::vector<TTempoItem> &tempo) const;
    void BuildMoveRecords(TCtrlList &events, std::vector<TTempoItem> &tempo);
    // Marks the lane's events of [from, to] (part-relative; absolute on the tempo lane).
    void MarkRange(int32_t from, int32_t to);
    // The marked events of the lane: tick, value handle row and column.
    struct TLaneMark {
        int Index = -1;        // in the selection list
        int32_t Tick = 0;
        int32_t Value = 0;     // as LaneValueHeight takes it
        uint8_t Status = 0;
        uint8_t Data1 = 0;
        uint8_t Data2 = 0;
    };
    std::vector<TLaneMark> LaneMarks() const;
    // The value after the running value drag, limited by the mark's kind.
    int32_t ScaledValue(const TLaneMark &mark) const;

    TRect NoteRect(int64_t start, int64_t end, int key) const override;

    uint8_t Controller = 0;
    int KeyFilter = -1;
    int RangeKind = 1;
    int32_t TopLimit = 5;
    int32_t BottomLimit = 0;
    int32_t RefLine = 0;
    TPointList Points;
    int HeldMark = -1;
    double DragFactor = 0.0;
    int64_t LastAudition = -1;

protected:
    void PaintPicture(TWOX_Canvas &canvas, const TRect &area) override;
    void resizeEvent(QResizeEvent *event) override;
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int32_t x, int32_t y) override;
    void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int32_t x, int32_t y) override;
    void DragLeft(int32_t x, int32_t y) override;
    void MouseHover(int32_t x, int32_t y) override;
    void PressMove(int32_t x, int32_t y) override;
    void PressDragMove(int32_t x, int32_t y) override;
    void ErasePressMove(int32_t x, int32_t y) override;
    void EraseDragMove(int32_t x, int32_t y) override;
    void DoubleClickUp(int32_t, int32_t) override {}
    void PressDragUp(int32_t x, int32_t y) override;
    void RectSelectUp(int32_t x, int32_t y) override;
    void HoverDragUp(int32_t x, int32_t y) override;
    void EraseDragUp(int32_t x, int32_t y) override;
    void ViewChanged() override;
    int KeyAtY(int32_t) const override { return -1; }
    int32_t RowOfKey(int) const override { return INT32_MIN; }
    // The bars of the part shown (velocities, values, tempi): blue, readable
    // on the lane's ground to 3:1.
    uint32_t LaneBarColour() const;
    static constexpr double LaneBarContrast = 3.0;

private:
    bool IsTempo() const { return lane_ == TLaneKind::Tempo; }
    int32_t EventColumn(int32_t partTick) const;
    int32_t TempoColumn(int32_t tick) const;
    // The events of the part the lane shows, as (tick, value) in tick order.
    void CollectEvents(const TPart &part, std::vector<std::pair<int32_t, int32_t>> &events) const;
    int32_t ValueBeforePart(const TPart &part) const;
    void PaintPartEvents(TWOX_Canvas &canvas, const TRect &area, const TPart &part, bool current);
    void PaintTempo(TWOX_Canvas &canvas, const TRect &area);
    void PaintMarks(TWOX_Canvas &canvas, bool scaled);
    // The handle rectangles of a mark: value (true) or time.
    TRect HandleRect(const TLaneMark &mark, bool value, bool scaled) const;
    int HitHandle(int32_t x, int32_t y, bool value) const;
    void ShowStroke();
    void ShowDragMarks();
    TLaneStroke Stroke() const;
    void TellMarksChanged();

    TLaneKind lane_ = TLaneKind::Velocity;
    uint8_t tool_ = dmPress;
};

// The value scale left of a lane.
class TCtrlMetric : public QWidget {
    Q_OBJECT
public:
    explicit TCtrlMetric(QWidget *owner);
    void SetRangeKind(int kind);
    int RangeKind() const { return rangeKind_; }
    void PaintScale(TWOX_Canvas &canvas);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int rangeKind_ = 1;
};
