/*
 * Shows one kind of value over time (velocities, a controller, pressure, pitch bend or tempo) and
 * lets the pointer draw, erase, mark, scale and move it. The geometry functions turn values into
 * pixel heights above a reference line; a stroke is collected in Points as columns and heights and
 * handed to the owner on release, and the Drawn and Erased functions turn such strokes back into
 * ticks and values. Marks live in the song's marked list, which LaneMarks filters for this lane.
 * Dragging a mark sets DragFactor, which BuildScaleRecords and BuildMoveRecords read, so it must
 * stay set until they have run.
 */
#include "sequencer/noteeditor/ctrlroll.h"

#include "controls/controlstyle.h"
#include "controls/flatpaint.h"
#include "document/markedlist.h"
#include "document/song.h"
#include "editing/windowstate.h"
#include "foundation/codepage.h"
#include "foundation/globals.h"
#include "foundation/translate.h"
#include "platform/canvas/surfaces.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/events/collections.h"
#include "song/events/midimsg.h"
#include "song/maps/tempomap.h"

#include <QDateTime>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// The colours hold blue in the high byte and red in the low one, so 0x0000FF is red.
constexpr uint32_t LaneBlue = 0xFF0000;         // RGB 0, 0, 255
constexpr uint32_t LaneHold = 0xFFFF80;         // RGB 128, 255, 255
constexpr uint32_t LanePartLine = 0xB2B7BA;     // RGB 186, 183, 178
constexpr uint32_t LaneRed = 0x0000FF;
constexpr uint32_t LaneGreen = 0x008000;
constexpr uint32_t LaneBarLine = 0x808080;
// While a velocity is being dragged, notes are sounded with more than this gap between them, so a
// fast drag does not start one per pointer move.
constexpr int LaneAuditionGapMs = 300;
// Drawn and scaled tempos are clamped to these two limits.
constexpr int32_t LaneMinTempo = 30;
constexpr int32_t LaneMaxTempo = 240;

// Kinds of the lane's marks by status.
constexpr uint8_t LaneMarkTempo = 16, LaneMarkNote = 2, LaneMarkPressure = 14, LaneMarkCtrl = 12,
                  LaneMarkBend = 13;

// These kinds have their reference line in the middle, so values run both up and down from it.
// LaneRefLine and LaneTopLimit look at the range kind alone, not at the lane: a pitch bend lane
// needs one of these kinds too, or its negative values would fall below the bottom line.
bool LaneCentred(int rangeKind)
{
    return rangeKind == 4 || rangeKind == 5 || rangeKind == 6 || rangeKind == 9;
}

// nearbyint follows the current rounding mode, by default to the nearest even number at a half:
// 2.5 becomes 2 and 3.5 becomes 4.
int32_t LaneRound(double value)
{
    return int32_t(std::nearbyint(value));
}

// The channel bits are zero, so a message's status has to be masked with 0xF0 before it is
// compared with this. The tempo lane takes the default branch.
uint8_t LaneStatusOf(TLaneKind lane)
{
    switch (lane) {
    case TLaneKind::Velocity: return 0x90;
    case TLaneKind::KeyPressure: return 0xA0;
    case TLaneKind::ChannelPressure: return 0xD0;
    case TLaneKind::PitchBend: return 0xE0;
    case TLaneKind::Controller: return 0xB0;
    default: return TGlobalCtrlColl::TempoStatus;
    }
}

// Key and channel pressure share one kind, so the kind alone does not tell them apart; LaneMarks
// therefore compares the mark's status as well.
uint8_t LaneMarkKindOf(uint8_t status)
{
    switch (status & 0xF0) {
    case 0x90: return LaneMarkNote;
    case 0xA0:
    case 0xD0: return LaneMarkPressure;
    case 0xB0: return LaneMarkCtrl;
    case 0xE0: return LaneMarkBend;
    default: return LaneMarkTempo;
    }
}

// The value of a message as the lane shows it.
int32_t LaneMessageValue(TLaneKind lane, const TMidiMsg &m)
{
    switch (lane) {
    case TLaneKind::ChannelPressure: return m.Data1;
    // Pitch bend has fourteen bits with the low seven in Data1. Data2 64 with Data1 0 is 8192 and
    // shows as 0; 127 with 127 is 16383 and shows as 8191.
    case TLaneKind::PitchBend: return m.Data2 * 128 + m.Data1 - 8192;
    default: return m.Data2;
    }
}

// Thinning of drawn points: a value step and a tick step after the last kept one.
class TLaneThinning {
public:
    TLaneThinning(int tickStep, int valueStep) : tickStep_(tickStep), valueStep_(std::max(0, valueStep)) {}
    bool Keep(int32_t tick, int32_t value)
    {
        // The first point is kept, a later one when it is far enough from the last kept point in
        // both value and tick. With steps of 4 ticks and 1 value, after tick 100 with value 60,
        // tick 102 with 70 is too near, tick 104 with 60 has not changed, and tick 105 with 61 is
        // kept. Points must come in rising tick order, and the end of a stroke may be dropped.
        if (kept_ && (std::abs(value - value_) < valueStep_ || tick < tick_ + tickStep_))
            return false;
        kept_ = true;
        tick_ = tick;
        value_ = value;
        return true;
    }

private:
    int tickStep_, valueStep_;
    bool kept_ = false;
    int32_t tick_ = 0, value_ = 0;
};

// Gives the tick counted from the part's start. With StartTick 960, PartStart 480 and 3 ticks a
// pixel, column 10 is 960 - 480 + 30 = 510. The result can be negative or lie beyond the part;
// callers have to test it.
int32_t LanePartTick(const TLaneStroke &stroke, const TPart &part, int32_t column)
{
    return stroke.StartTick - part.PartStart + LaneRound(column * stroke.TicksPerPixel);
}

}  // namespace

// ---- Geometry ----------------------------------------------------------------------------------

int32_t LaneRefLine(int rangeKind, int32_t h)
{
    // Five rows stay free above and below. At a height of 110 the line is at row 55 for a centred
    // kind and at row 105 otherwise.
    return LaneCentred(rangeKind) ? (h - 10) / 2 + 5 : h - 5;
}

// These are the rows where DrawValueScale puts its topmost line, 5 for the signed scales and 10
// for the unsigned ones. PressDragMove keeps the pointer at or below this row.
int32_t LaneTopLimit(int rangeKind)
{
    return LaneCentred(rangeKind) ? 5 : 10;
}

// The range kind matters for controllers alone; the other lanes have a fixed range. An unsigned
// range spans the rows from 10 to h - 5: at a height of 142, 127 values fill 127 rows, one pixel
// each, and value 127 reaches row 137 - 127 = 10. A very low lane gives zero or a negative number,
// which the Drawn functions refuse before they divide by it.
double LanePixelsPerValue(TLaneKind lane, int rangeKind, int32_t h)
{
    switch (lane) {
    case TLaneKind::PitchBend: return (h - 10) / 16384.0;
    case TLaneKind::Tempo: return (h - 15) / 240.0;
    case TLaneKind::Controller: break;
    default: return (h - 15) / 127.0;
    }
    switch (rangeKind) {
    case 4:
    case 5:
    case 6: return (h - 10) / 127.0;   // from the centre: 0..127 around 64
    case 9: return (h - 10) / 48.0;
    case 10: return (h - 15) / 24.0;
    case 11: return (h - 15) / 240.0;
    default: return (h - 15) / 127.0;
    }
}

// The controller value that lies on the reference line: it is subtracted when a value is drawn and
// added when a stroke is read back, so both directions must use it. Pitch bend needs none, since
// LaneMessageValue has already made its values signed.
int32_t LaneValueOffset(TLaneKind lane, int rangeKind)
{
    if (lane != TLaneKind::Controller)
        return 0;
    switch (rangeKind) {
    case 4:
    case 5:
    case 6: return 64;
    case 9: return 24;
    default: return 0;
    }
}

// Counts pixels above the reference line, negative when below. For range kind 5 at a height of 137
// one value is one pixel, so 64 gives 0, 74 gives 10 and 32 gives -32. Pitch bend is cut toward
// zero, the other lanes are rounded.
int32_t LaneValueHeight(TLaneKind lane, int rangeKind, int32_t h, int32_t value)
{
    if (lane == TLaneKind::PitchBend)
        return int32_t((h - 10) / 16384.0 * value);
    return LaneRound(LanePixelsPerValue(lane, rangeKind, h) * (value - LaneValueOffset(lane, rangeKind)));
}

// TCtrlMetric shrinks its font until this text fits, so a change to the labels in DrawValueScale
// may need a change here. Kinds without a scale give an empty text.
std::string WidestScaleLabel(int rangeKind)
{
    switch (rangeKind) {
    case 2: return "16383";
    case 6: return "+8191";
    case 11: return "240";
    case 4: return "Off";
    case 3:
    case 7:
    case 8: return {};
    default: return "+63";
    }
}

// The lane calls this without labels for its background lines and TCtrlMetric with labels beside
// it, which keeps both on the same rows for the same height and range kind.
void DrawValueScale(TWOX_Canvas &canvas, int rangeKind, int32_t h, int32_t left, int32_t right, bool labels,
                    uint32_t lineColour)
{
    const int32_t usable = h - 10;
    // A taller lane gets finer steps; the class is the index into the Steps tables below.
    const int sizeClass = usable < 191 ? 0 : usable < 382 ? 1 : 2;
    // Colour 0 stands for the caller's line colour, so black cannot be passed here as a colour of
    // its own.
    auto line = [&](int32_t row, uint32_t colour) {
        canvas.DrawLine(left, row, right, row, colour == 0 ? lineColour : colour);
    };
    auto label = [&](int32_t x, int32_t y, const std::string &text) {
        if (labels)
            canvas.TextOut(x, y, text);
    };
    // A label under a line's row stands above it by its height.
    const int32_t textHeight = labels ? canvas.TextHeight("0") : 0;
    if (labels) {
        canvas.SetBrush(bsClear, 0);
        canvas.SetBkMode(bkTransparent);
    }
    // Steps holds, for each size class, the value step and a line count that the loops stop short
    // of: {20, 6} draws 20, 40, 60, 80 and 100. The top line is drawn apart from these, with its
    // own text in Top. X is the left edge of the labels.
    struct TUnsigned {
        int32_t Maximum;
        const char *Top;
        int32_t Steps[3][2];
        int32_t X;
    };
    struct TSigned {
        int32_t Range;
        const char *Top, *Bottom;
        int32_t Steps[3][2];
    };
    auto unsignedScale = [&](const TUnsigned &s) {
        const int32_t step = s.Steps[sizeClass][0], n = s.Steps[sizeClass][1];
        // With 254 usable rows, a maximum of 127 and a step of 20, the lines stand 40 rows apart.
        // The spacing is cut to whole rows before it is multiplied, so the distances stay equal.
        const int32_t spacing = int32_t(double(usable) / s.Maximum * step);
        line(h - 5, LaneRed);
        for (int32_t g = 1; g < n; ++g) {
            line(h - 5 - g * spacing, 0);
            label(s.X, h - 5 - g * spacing, std::to_string(step * g));
        }
        line(10, 0);
        label(s.X, 10, s.Top);
    };
    // Draws each step twice, mirrored about the red centre line. Range covers both halves, so 127
    // usable rows for a range of 127 give one row a value. Labels of the lower half are lifted by
    // the text height to stand on their lines, which also keeps the bottom label inside the lane.
    auto signedScale = [&](const TSigned &s) {
        const int32_t step = s.Steps[sizeClass][0], n = s.Steps[sizeClass][1];
        const int32_t spacing = int32_t(double(usable) / s.Range * step);
        const int32_t centre = usable / 2 + 5;
        line(centre, LaneRed);
        for (int32_t k = 1; k < n; ++k) {
            line(centre - k * spacing, 0);
            label(0, centre - k * spacing, "+" + std::to_string(step * k));
            line(centre + k * spacing, 0);
            label(0, centre + k * spacing - textHeight, "-" + std::to_string(step * k));
        }
        line(5, 0);
        label(0, 5, s.Top);
        line(h - 5, 0);
        label(0, h - 5 - textHeight, s.Bottom);
    };
    switch (rangeKind) {
    case 2: unsignedScale({16383, "16383", {{5000, 3}, {2750, 6}, {1500, 11}}, 0}); break;
    case 10: unsignedScale({24, "24", {{8, 3}, {4, 6}, {2, 12}}, 3}); break;
    case 11: unsignedScale({240, "240", {{80, 3}, {40, 6}, {20, 12}}, 3}); break;
    case 5: signedScale({127, "+63", "-64", {{40, 2}, {20, 3}, {10, 6}}}); break;
    case 6: signedScale({16383, "+8191", "-8192", {{4000, 2}, {2750, 3}, {1500, 6}}}); break;
    case 9: signedScale({48, "+24", "-24", {{12, 2}, {8, 3}, {5, 5}}}); break;
    // An on/off controller has just two states, so it gets the centre and the two outer lines
    // without steps between.
    case 4:
        line(usable / 2 + 5, LaneRed);
        line(5, 0);
        label(0, 5, "On");
        line(h - 5, 0);
        label(0, h - 5 - textHeight, "Off");
        break;
    case 3:
    case 7:
    case 8: break;
    default: unsignedScale({127, "127", {{40, 3}, {20, 6}, {10, 12}}, 3}); break;
    }
}

// ---- The records of finished gestures -----------------------------------------------------------

TNoteList DrawnVelocities(const TLaneStroke &stroke, const TPart &part, const TNoteSpans &spans, int keyFilter)
{
    // A stroke needs two points to span a range of ticks, and a scale above zero to be turned back
    // into values. Otherwise the empty list means that nothing changes.
    TNoteList list;
    if (stroke.Points.size() < 2 || stroke.PixelsPerValue <= 0)
        return list;
    // Points are sorted by column, so the first and the last bound the stroke. Notes starting
    // outside these ticks keep their velocity, as do notes of other keys when keyFilter is not
    // negative.
    const int32_t from = LanePartTick(stroke, part, stroke.Points.front().Column);
    const int32_t to = LanePartTick(stroke, part, stroke.Points.back().Column);
    for (const TNoteSpan &s : spans.All()) {
        if (s.Start < from || s.Start > to || (keyFilter >= 0 && s.Key != keyFilter))
            continue;
        // The first point at or right of the note's column.
        const int32_t column = LaneRound((s.Start - (stroke.StartTick - part.PartStart)) / stroke.TicksPerPixel);
        auto point = std::find_if(stroke.Points.begin(), stroke.Points.end(),
                                  [&](const TMyPoint &p) { return p.Column >= column; });
        // Rounding may put the note's column past the last point; that point's height is used
        // then.
        if (point == stroke.Points.end())
            point = std::prev(stroke.Points.end());
        // The lower limit is 1 because a MIDI note-on with velocity 0 counts as a note-off.
        const int32_t velocity = std::clamp(LaneRound(point->Height / stroke.PixelsPerValue), 1, 127);
        list.push_back(std::make_unique<TNoteMsg>(s.Key, uint8_t(velocity), s.OffVelocity, s.Start, s.End - s.Start,
                                                  s.Flags, nullptr, -1));
    }
    return list;
}

// Makes one inserted event for each point that lies in the part and passes the thinning. It serves
// pitch bend, key pressure and channel pressure; controllers go through DrawnControllers, which
// needs a number and a value offset.
TCtrlList DrawnChannelEvents(const TLaneStroke &stroke, const TPart &part, uint8_t status, int key, int tickStep,
                             int valueStep)
{
    TCtrlList list;
    if (stroke.Points.size() < 2 || stroke.PixelsPerValue <= 0)
        return list;
    // PartEnd still belongs to the part, hence the 1. Points outside are dropped, not pushed to
    // the edge, where they would pile up on one tick.
    const int32_t length = part.PartEnd - part.PartStart + 1;
    TLaneThinning thinning(tickStep, valueStep);
    for (const TMyPoint &p : stroke.Points) {
        const int32_t tick = LanePartTick(stroke, part, p.Column);
        if (tick < 0 || tick >= length)
            continue;
        const int32_t raw = LaneRound(p.Height / stroke.PixelsPerValue);
        uint8_t d1 = 0, d2 = 0;
        int32_t value = 0;
        if (status == 0xE0) {
            // The height is relative to the centre, so 8192 is added before the split into two
            // data bytes: a drawn 100 becomes 8292, stored as d1 100 and d2 64.
            value = std::clamp(raw + 8192, 0, 16383);
            d1 = uint8_t(value & 127);
            d2 = uint8_t(value >> 7);
        } else if (status == 0xA0) {
            value = std::clamp(raw, 0, 127);
            // Key pressure needs a key; 60 is used when none in the range 0 to 127 is given.
            d1 = uint8_t(key >= 0 && key <= 127 ? key : 60);
            d2 = uint8_t(value);
        } else {
            // Channel pressure has a single data byte, so the value goes into d1 and d2 stays 0.
            value = std::clamp(raw, 0, 127);
            d1 = uint8_t(value);
        }
        if (thinning.Keep(tick, value))
            list.push_back(std::make_unique<TCtrlMsg>(status, d1, d2, d1, d2, tick, TCtrlMsg::ckInserted));
    }
    return list;
}

// Both the new and the old data fields of each record get the drawn value, because an inserted
// event has no former one.
TCtrlList DrawnControllers(const TLaneStroke &stroke, const TPart &part, uint8_t controller, int rangeKind,
                           int tickStep, int valueStep)
{
    TCtrlList list;
    if (stroke.Points.size() < 2 || stroke.PixelsPerValue <= 0)
        return list;
    const int32_t length = part.PartEnd - part.PartStart + 1;
    const int32_t offset = LaneValueOffset(TLaneKind::Controller, rangeKind);
    TLaneThinning thinning(tickStep, valueStep);
    for (const TMyPoint &p : stroke.Points) {
        const int32_t tick = LanePartTick(stroke, part, p.Column);
        if (tick < 0 || tick >= length)
            continue;
        // The offset is added before the clamp. For range kind 5 at one pixel a value, a point 10
        // pixels above the centre gives 74, and one 70 below gives -6, clamped to 0.
        const int32_t value = std::clamp(LaneRound(p.Height / stroke.PixelsPerValue) + offset, 0, 127);
        if (thinning.Keep(tick, value))
            list.push_back(std::make_unique<TCtrlMsg>(0xB0, controller, uint8_t(value), controller, uint8_t(value),
                                                      tick, TCtrlMsg::ckInserted));
    }
    return list;
}

// Collects a deletion record for each matching message between the outer columns of the stroke,
// both ends included. The heights play no part. A negative controller takes messages of the status
// whatever their first data byte.
TCtrlList ErasedLaneEvents(const TLaneStroke &stroke, const TPart &part, uint8_t status, int controller)
{
    TCtrlList list;
    if (stroke.Points.size() < 2 || !part.Ctrls)
        return list;
    int32_t from = LanePartTick(stroke, part, stroke.Points.front().Column);
    int32_t to = LanePartTick(stroke, part, stroke.Points.back().Column);
    if (to < from)
        std::swap(from, to);
    for (const TMidiCounter *counter : *part.Ctrls) {
        if (counter->Tick < from || counter->Tick > to)
            continue;
        for (int j = 0; j < counter->Msgs.Count(); ++j) {
            const TMidiMsg *m = counter->Msgs.Msg(j);
            if ((m->Status & 0xF0) != status || (controller >= 0 && m->Data1 != controller))
                continue;
            // The record carries the message's full data so that the deletion can be matched to
            // that exact message, not just to its tick.
            list.push_back(std::make_unique<TCtrlMsg>(m->Status & 0xF0, m->Data1, m->Data2, m->Data1, m->Data2,
                                                      counter->Tick, TCtrlMsg::ckDeleted));
        }
    }
    return list;
}

// Tempo belongs to the song and not to a part, so the ticks here are absolute. Unlike the other
// Drawn functions this one accepts a single point, since a click is enough to set a tempo.
std::vector<TTempoItem> DrawnTempo(const TLaneStroke &stroke)
{
    std::vector<TTempoItem> items;
    if (stroke.Points.empty() || stroke.PixelsPerValue <= 0)
        return items;
    TLaneThinning thinning(4, 1);
    for (const TMyPoint &p : stroke.Points) {
        // A column left of the song's start is moved to tick 0.
        const int32_t tick = std::max(0, stroke.StartTick + LaneRound(p.Column * stroke.TicksPerPixel));
        const int32_t tempo = std::clamp(LaneRound(p.Height / stroke.PixelsPerValue), LaneMinTempo, LaneMaxTempo);
        // The fields are the old tick, the new tick, the new tempo and the old tempo, as
        // BuildMoveRecords fills them. A drawn entry has no former tempo and gets 0.
        if (thinning.Keep(tick, tempo) && (items.empty() || tick > items.back().Tick))
            items.push_back({tick, tick, tempo, 0});
    }
    return items;
}

// Gives two items that mark the ends of the range, not the entries found in it; their tempo fields
// are 0. With a single point both items carry the same tick.
std::vector<TTempoItem> ErasedTempoRange(const TLaneStroke &stroke)
{
    std::vector<TTempoItem> items;
    if (stroke.Points.empty())
        return items;
    for (const TMyPoint &p : {stroke.Points.front(), stroke.Points.back()}) {
        const int32_t tick = std::max(0, stroke.StartTick + LaneRound(p.Column * stroke.TicksPerPixel));
        items.push_back({tick, tick, 0, 0});
    }
    return items;
}

// ---- The lane ---------------------------------------------------------------------------------------

TCtrlRoll::TCtrlRoll(QWidget *owner) : TFirstGridWindow(owner, 14)
{
    setObjectName(QStringLiteral("CtrlRoll"));
    setAccessibleName(ToQString(TranslateE(14905)));
    StartBar = 1;
    TicksPerPixel = 3.0;
    VertDragScroll = false;
    HorzDragScroll = false;
    GridKind = gkLane;
    DragMode = dmPress;
    UpdateLineLevels();
}

// The tempo lane cannot be chosen here, because it also needs its own range kind; asking for it
// gives a controller lane instead, and SetTempoLane is the way in. A negative keyFilter shows the
// notes of all keys.
void TCtrlRoll::SetLane(TLaneKind lane, int controller, int keyFilter, int rangeKind)
{
    lane_ = lane == TLaneKind::Tempo ? TLaneKind::Controller : lane;
    Controller = uint8_t(std::clamp(controller, 0, 127));
    KeyFilter = keyFilter;
    RangeKind = rangeKind;
    UpdateLineLevels();
    InvalidatePicture();
}

void TCtrlRoll::SetTempoLane()
{
    lane_ = TLaneKind::Tempo;
    RangeKind = 11;
    UpdateLineLevels();
    InvalidatePicture();
}

void TCtrlRoll::SetKeyFilter(int key)
{
    KeyFilter = key;
    InvalidatePicture();
}

// The three levels depend on the height and on RangeKind, so this has to run after a change of
// either. Painting, hit tests and strokes read the stored levels, and with stale ones a drawn
// value would differ from the one shown.
void TCtrlRoll::UpdateLineLevels()
{
    const int32_t h = height();
    BottomLimit = h - 5;
    TopLimit = LaneTopLimit(RangeKind);
    RefLine = LaneRefLine(RangeKind, h);
}

void TCtrlRoll::resizeEvent(QResizeEvent *event)
{
    TFirstGridWindow::resizeEvent(event);
    UpdateLineLevels();
}

void TCtrlRoll::SetDrawMode()
{
    // During a press the running gesture keeps its mode; MouseUp then copies tool_ to DragMode, so
    // the new tool takes effect with the next press.
    tool_ = dmPress;
    if (!Pressed)
        DragMode = tool_;
}

void TCtrlRoll::SetEraseMode()
{
    tool_ = dmErasePress;
    if (!Pressed)
        DragMode = tool_;
}

// In this lane a note is a narrow bar, so its length and key do not matter: the rectangle is ten
// pixels wide around the start column and as high as the lane. The start is an absolute tick.
TRect TCtrlRoll::NoteRect(int64_t start, int64_t, int) const
{
    const int32_t x = EventColumn(int32_t(start - PartStartTick()));
    return {x - 4, 0, x + 6, height()};
}

// Adds one tick to match PaintPartEvents, which shifts its columns the same way. Without it,
// handles could stand a pixel beside the bars they belong to.
int32_t TCtrlRoll::EventColumn(int32_t partTick) const
{
    return ColumnOf(int64_t(PartStartTick()) + partTick + 1);
}

int32_t TCtrlRoll::TempoColumn(int32_t tick) const
{
    return ColumnOf(tick);
}

void TCtrlRoll::TellMarksChanged()
{
    if (!owner_)
        return;
    if (IsTempo())
        owner_->TempoMarksChanged();
    else
        owner_->MarksChanged();
}

// ---- Events ------------------------------------------------------------------------------------------

void TCtrlRoll::CollectEvents(const TPart &part, std::vector<std::pair<int32_t, int32_t>> &events) const
{
    // Gives pairs of part tick and shown value in the order in which the part holds them. The cast
    // is there because SpansOf cannot be called on a const object.
    events.clear();
    if (lane_ == TLaneKind::Velocity) {
        for (const TNoteSpan &s : const_cast<TCtrlRoll *>(this)->SpansOf(part).All())
            if (KeyFilter < 0 || s.Key == KeyFilter)
                events.emplace_back(s.Start, s.Velocity);
        return;
    }
    if (!part.Ctrls)
        return;
    const uint8_t status = LaneStatusOf(lane_);
    for (const TMidiCounter *counter : *part.Ctrls)
        for (int j = 0; j < counter->Msgs.Count(); ++j) {
            const TMidiMsg *m = counter->Msgs.Msg(j);
            if ((m->Status & 0xF0) != status || (lane_ == TLaneKind::Controller && m->Data1 != Controller))
                continue;
            events.emplace_back(counter->Tick, LaneMessageValue(lane_, *m));
        }
}

// INT32_MIN means that no value is known. A plain -1 would not do, because a pitch bend below the
// centre is itself negative. The pressure lanes have no value carried in from before the part.
int32_t TCtrlRoll::ValueBeforePart(const TPart &part) const
{
    const TTrackHeader *track = Track();
    if (!track)
        return INT32_MIN;
    if (lane_ == TLaneKind::PitchBend) {
        const int value = track->PitchBendBeforePart(&part);
        return value < 0 ? INT32_MIN : value - 8192;
    }
    if (lane_ == TLaneKind::Controller) {
        const int value = track->CtrlValueBeforePart(&part, Controller);
        return value < 0 ? INT32_MIN : value;
    }
    return INT32_MIN;
}

// Draws a two-pixel bar for each velocity. In the other lanes each event gets a one-pixel bar, and
// the space up to the next event is filled at the same height, as the value holds until it is
// changed. Parts other than the current one use a single dim colour.
void TCtrlRoll::PaintPartEvents(TWOX_Canvas &canvas, const TRect &area, const TPart &part, bool current)
{
    const int32_t h = height();
    const uint32_t bar = current ? LaneBarColour() : Colors.OutsideBlackRow;
    const uint32_t hold = current ? LaneHold : Colors.OutsideBlackRow;
    const int32_t x1 = ColumnOf(part.PartStart), x2 = ColumnOf(part.PartEnd);
    if (x2 < area.Left - 2 || x1 > area.Right + 2)
        return;
    for (int32_t x : {x1, x2})
        if (x >= 0 && x <= width())
            canvas.DrawLine(x, 0, x, h, LanePartLine);
    auto fill = [&](int32_t from, int32_t to, int32_t heightPx, uint32_t colour) {
        if (to < from)
            return;
        // Fills from the reference line up or down, with both end columns included. For a negative
        // height the fill starts one row lower, so the reference line itself stays visible: with
        // the line at 55, a height of 10 covers rows 45 to 55 and -10 covers 56 to 65.
        const int32_t top = std::min(RefLine, RefLine - heightPx), bottom = std::max(RefLine, RefLine - heightPx);
        canvas.SetBrush(bsSolid, colour);
        canvas.FillRect({from, heightPx < 0 ? top + 1 : top, to + 1, bottom + 1});
    };
    if (lane_ == TLaneKind::Velocity) {
        // Only the note-ons of the area's ticks.
        int64_t from = 0, to = 0;
        AreaTicks(area, from, to);
        const std::vector<TNoteSpan> &all = SpansOf(part).All();
        // The search needs the spans sorted by start. It begins about two pixels before the area,
        // so that a bar reaching into the area from the left is drawn too.
        auto it = std::partition_point(all.begin(), all.end(), [&](const TNoteSpan &s) {
            return int64_t(part.PartStart) + s.Start + 1 < from - int64_t(std::ceil(2 * TicksPerPixel));
        });
        for (; it != all.end() && int64_t(part.PartStart) + it->Start + 1 <= to; ++it) {
            if (KeyFilter >= 0 && it->Key != KeyFilter)
                continue;
            const int32_t column = ColumnOf(int64_t(part.PartStart) + it->Start + 1);
            fill(column, column + 1, LaneValueHeight(lane_, RangeKind, h, it->Velocity), bar);
        }
        return;
    }
    std::vector<std::pair<int32_t, int32_t>> events;
    CollectEvents(part, events);
    // The value in force before the part is held from the part's first column, or from the
    // window's left edge if the part begins further left.
    int32_t lastColumn = std::max(0, x1), lastHeight = INT32_MIN;
    if (const int32_t before = ValueBeforePart(part); before != INT32_MIN)
        lastHeight = LaneValueHeight(lane_, RangeKind, h, before);
    for (const auto &[tick, value] : events) {
        const int32_t x = ColumnOf(int64_t(part.PartStart) + tick + 1);
        // Stopping here relies on the events coming in tick order.
        if (x > area.Right + 1)
            break;
        const int32_t height = LaneValueHeight(lane_, RangeKind, h, value);
        if (lastHeight != INT32_MIN && lastColumn + 1 < x)
            fill(std::max(lastColumn + 1, area.Left - 1), std::min(x - 1, area.Right + 1), lastHeight, hold);
        if (x >= area.Left - 1)
            fill(x, x, height, bar);
        // Events left of the area are not drawn but still recorded, because their value holds into
        // the area.
        lastColumn = x;
        lastHeight = height;
    }
    // Holds the last value up to the part's end. After a break out of the loop this also fills the
    // stretch up to the right edge of the area. A height of 0 needs no fill, as it lies on the
    // reference line.
    if (lastHeight != INT32_MIN && lastHeight != 0 && lastColumn + 1 < std::min(x2, width()))
        fill(std::max(lastColumn + 1, area.Left - 1), std::min({x2, width(), area.Right + 1}), lastHeight, hold);
}

void TCtrlRoll::PaintTempo(TWOX_Canvas &canvas, const TRect &area)
{
    const int32_t h = height();
    canvas.SetBrush(bsSolid, Colors.PartBack);
    canvas.FillRect(area);
    // Bar lines every four bars and where the time signature changes.
    const TTaktArtListe &map = Song->TaktArtList;
    TBarWalk walk(map);
    int32_t bar = StartBar, barStart = 0;
    uint16_t style = 0, lastStyle = 0xFFFF;
    walk.Start(bar, style, barStart);
    for (int guard = 0; guard < 100000; ++guard) {
        const int32_t x = ColumnOf(barStart);
        if (x > area.Right)
            break;
        // Bars 1, 5, 9 and so on get a line, and so does a bar where the style changes. The start
        // value 0xFFFF differs from an ordinary style, so the first bar walked normally gets its
        // line too.
        if ((bar - 1) % 4 == 0 || style != lastStyle) {
            if (x >= area.Left - 1)
                canvas.DrawLine(x, 0, x, h, LaneBarLine);
            lastStyle = style;
        }
        const int32_t before = barStart;
        walk.Next(bar, style, barStart);
        // Without progress the walk would stay at the same column and never pass the right edge.
        if (barStart <= before)
            break;
    }
    auto fill = [&](int32_t from, int32_t to, int32_t heightPx, uint32_t colour) {
        if (to < from)
            return;
        canvas.SetBrush(bsSolid, colour);
        canvas.FillRect({from, RefLine - heightPx, to + 1, RefLine + 1});
    };
    int32_t lastColumn = 0;
    // The tempo in force at the left edge may have been set long before it, so it is asked for and
    // not taken from an entry in view.
    int32_t lastHeight = LaneValueHeight(lane_, RangeKind, h, Song->GlobalCtrlColl.TempoAt(StartTick));
    int32_t tick = StartTick;
    for (int guard = 0; guard < 1000000; ++guard) {
        int32_t tempo = 0, entry = 0;
        if (Song->GlobalCtrlColl.FindNextTempo(tick, tempo, entry) < 0)
            break;
        const int32_t x = TempoColumn(entry);
        if (x > area.Right + 1)
            break;
        const int32_t height = LaneValueHeight(lane_, RangeKind, h, tempo);
        fill(std::max(lastColumn + 1, area.Left - 1), std::min(x - 1, area.Right + 1), lastHeight, LaneHold);
        fill(x, x + 1, height, LaneBarColour());
        lastColumn = x + 1;
        lastHeight = height;
        // The search includes the tick it starts from, so going on from the entry's own tick would
        // find the same entry again.
        tick = entry + 1;
    }
    if (lastHeight != 0)
        fill(std::max(lastColumn + 1, area.Left - 1), area.Right + 1, lastHeight, LaneHold);
}

uint32_t TCtrlRoll::LaneBarColour() const
{
    // Blue on the light ground; on a dark one a blue light enough to stand out.
    return ReadableOn(LaneBlue, Colors.PartBack, LaneBarContrast);
}

// Later steps cover earlier ones: ground, part background, beat lines, scale lines, events, then
// the marks on top. The tempo lane takes its own path, because it has no part and draws bar lines
// instead of a beat grid. Without a song or a part the ground alone is left.
void TCtrlRoll::PaintPicture(TWOX_Canvas &canvas, const TRect &area)
{
    canvas.SetBrush(bsSolid, Colors.OutsideBack);
    canvas.FillRect(area);
    if (!Song)
        return;
    if (IsTempo()) {
        PaintTempo(canvas, area);
        PaintMarks(canvas, false);
        return;
    }
    if (!Part)
        return;
    int32_t x1 = 0, x2 = 0;
    if (PartColumns(*Part, x1, x2)) {
        const TRect range{std::max(x1, area.Left), area.Top, std::min(x2, area.Right), area.Bottom};
        if (range.Right > range.Left) {
            canvas.SetBrush(bsSolid, Colors.PartBack);
            canvas.FillRect(range);
            PaintBeatLines(canvas, range, 0, height(), Part->PartStart, Part->PartEnd, ViewGrid, true);
        }
    }
    DrawValueScale(canvas, RangeKind, height(), area.Left, area.Right, false, Colors.BeatLine);
    if (const TTrackHeader *track = Track())
        for (int i = 0; i < track->Parts->Count(); ++i)
            if (const TPart *part = track->Parts->Part(i))
                PaintPartEvents(canvas, area, *part, part == Part);
    PaintMarks(canvas, false);
}

// ---- Marks ----------------------------------------------------------------------------------------------

std::vector<TCtrlRoll::TLaneMark> TCtrlRoll::LaneMarks() const
{
    // Picks the song's marks that belong to this lane, track, part, controller or key filter, and
    // reads their values afresh from the song. A mark whose event can no longer be found is left
    // out, not removed. Index is the position in the marked list and holds until that list
    // changes.
    std::vector<TLaneMark> marks;
    if (!Song)
        return marks;
    const TMarkedList &list = Song->MarkedList;
    const int32_t partIndex = PartIndex();
    for (int i = 0; i < list.Count(); ++i) {
        const auto *item = dynamic_cast<const TMarkedMidiObj *>(list.Marked(i));
        if (!item)
            continue;
        TLaneMark mark{i, item->PositionKey, 0, item->Status, item->Data1, item->Data2};
        if (item->Kind == LaneMarkTempo) {
            int32_t tempo = 0, entry = 0;
            // The search may find a later entry; the mark counts when the entry stands exactly on
            // its tick.
            if (!IsTempo() || Song->GlobalCtrlColl.FindNextTempo(item->PositionKey, tempo, entry) < 0 ||
                entry != item->PositionKey)
                continue;
            mark.Value = tempo;
            marks.push_back(mark);
            continue;
        }
        // Positions of the remaining kinds are part ticks, so a mark from another track or part
        // would otherwise show up at a wrong place.
        if (IsTempo() || !Part || item->LineIndex != TrackNr || item->BarIndex != partIndex)
            continue;
        if (lane_ == TLaneKind::Velocity) {
            if (item->Kind != LaneMarkNote || (KeyFilter >= 0 && item->Data1 != KeyFilter))
                continue;
            const TNoteSpans &spans = const_cast<TCtrlRoll *>(this)->Spans();
            const int found = spans.NoteStartingAt(item->PositionKey, item->Data1);
            if (found < 0)
                continue;
            // The velocity comes from the note as it is now, since the data stored in the mark may
            // be older than the last change.
            mark.Value = spans[found].Velocity;
            mark.Status = 0x90;
            mark.Data2 = spans[found].Velocity;
            marks.push_back(mark);
            continue;
        }
        if ((item->Status & 0xF0) != LaneStatusOf(lane_) ||
            (lane_ == TLaneKind::Controller && item->Data1 != Controller) || !Part->Ctrls)
            continue;
        // The message itself must still be there.
        const TMidiList *msgs = nullptr;
        if (Part->Ctrls->MsgsAt(item->PositionKey, msgs) != tsrAtTick || !msgs)
            continue;
        for (int j = 0; j < msgs->Count(); ++j) {
            const TMidiMsg *m = msgs->Msg(j);
            if ((m->Status & 0xF0) == (item->Status & 0xF0) && m->Data1 == item->Data1 &&
                m->Data2 == item->Data2) {
                mark.Value = LaneMessageValue(lane_, *m);
                marks.push_back(mark);
                break;
            }
        }
    }
    return marks;
}

int32_t TCtrlRoll::ScaledValue(const TLaneMark &mark) const
{
    // The factor means a scale in dmHover16 alone; in dmHover17 the same field holds a distance in
    // pixels.
    if (DragFactor == 0.0 || DragMode != dmHover16)
        return mark.Value;
    // Pulling a mark from 40 to 60 gives a factor of 1.5, so a mark at 80 goes to 120 and one at
    // 100 to 150, clamped to 127. A product can never leave 0, so a mark with value 0 takes the
    // factor itself as its new value.
    const int32_t v = mark.Value == 0 ? LaneRound(DragFactor) : LaneRound(mark.Value * DragFactor);
    if (IsTempo())
        return std::clamp(v, LaneMinTempo, LaneMaxTempo);
    if (lane_ == TLaneKind::Velocity)
        return std::clamp(v, 1, 127);
    if (lane_ == TLaneKind::PitchBend)
        return std::clamp(v, -8192, 8191);
    return std::clamp(v, 0, 127);
}

// With value set, the handle sits at the height of the mark's value; otherwise it is the time
// handle on the reference line. With scaled set, the running drag is included. PaintMarks and
// ShowDragMarks get the bar's column and row back by adding 3 and 5 to the corner, so these
// offsets must change together.
TRect TCtrlRoll::HandleRect(const TLaneMark &mark, bool value, bool scaled) const
{
    int32_t x = IsTempo() ? TempoColumn(mark.Tick) : EventColumn(mark.Tick);
    if (scaled && DragMode == dmHover17)
        x = LaneRound(x - DragFactor);
    const int32_t v = scaled ? ScaledValue(mark) : mark.Value;
    const int32_t y = value ? RefLine - LaneValueHeight(lane_, RangeKind, height(), v) : RefLine;
    return {x - 3, y - 5, x + 5, y + 2};
}

void TCtrlRoll::PaintMarks(TWOX_Canvas &canvas, bool scaled)
{
    const int32_t h = height();
    for (const TLaneMark &mark : LaneMarks()) {
        const TRect handle = HandleRect(mark, true, scaled);
        const int32_t x = handle.Left + 3;
        if (x < -9)
            continue;
        const int32_t top = handle.Top + 5;
        canvas.SetBrush(bsSolid, LaneRed);
        canvas.FillRect({x, std::min(top, RefLine), x + 2, std::max(top, RefLine) + 1});
        canvas.FrameRectColor(handle.Left, handle.Top, handle.Right - handle.Left, handle.Bottom - handle.Top,
                              LaneRed);
        // Velocities have no time handle, because notes are not moved in time from this lane;
        // HitHandle refuses it likewise.
        if (lane_ != TLaneKind::Velocity) {
            const TRect time = HandleRect(mark, false, scaled);
            canvas.FrameRectColor(time.Left, time.Top, time.Right - time.Left, time.Bottom - time.Top, LaneGreen);
        }
        (void)h;
    }
}

// Returns the index in the song's marked list, or -1. Where handles overlap the later mark wins,
// which is the one painted on top.
int TCtrlRoll::HitHandle(int32_t x, int32_t y, bool value) const
{
    if (!value && lane_ == TLaneKind::Velocity)
        return -1;
    int hit = -1;
    for (const TLaneMark &mark : LaneMarks()) {
        const TRect r = HandleRect(mark, value, false);
        if (x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom)
            hit = mark.Index;
    }
    return hit;
}

// Marks the lane's events from one tick to the other, both included, and leaves existing marks in
// place. The bounds are part ticks, for the tempo lane absolute ticks, and must be in rising
// order.
void TCtrlRoll::MarkRange(int32_t from, int32_t to)
{
    if (!Song)
        return;
    TMarkedList &list = SongMarks(*Song);
    std::vector<std::pair<int32_t, int>> marked;   // tick and data of the lane's marks, not marked twice
    // Both data bytes are packed into one number for comparing: controller 7 with value 100 is 7 *
    // 256 + 100 = 1892.
    for (const TLaneMark &mark : LaneMarks())
        marked.emplace_back(mark.Tick, mark.Data1 * 256 + mark.Data2);
    auto isMarked = [&](int32_t tick, int data) {
        return std::find(marked.begin(), marked.end(), std::make_pair(tick, data)) != marked.end();
    };
    auto add = [&](uint8_t kind, int32_t tick, uint8_t status, uint8_t d1, uint8_t d2, int32_t line, int32_t bar) {
        auto item = std::make_unique<TMarkedMidiObj>(kind, tick, nullptr, bar, tick, line);
        item->Status = status;
        item->Data1 = d1;
        item->Data2 = d2;
        item->LineIndex = line;
        item->BarIndex = bar;
        item->Spare = list.Count();
        list.Add(std::move(item));
    };
    if (IsTempo()) {
        int32_t tick = from;
        for (int guard = 0; guard < 1000000; ++guard) {
            int32_t tempo = 0, entry = 0;
            if (Song->GlobalCtrlColl.FindNextTempo(tick, tempo, entry) < 0 || entry > to)
                break;
            // A mark has one byte for the tempo, so the value is clamped to 255 both here and in
            // the comparison. Tempo marks belong to no part, which BarIndex -1 shows.
            if (!isMarked(entry, std::clamp(tempo, 0, 255)))
                add(LaneMarkTempo, entry, TGlobalCtrlColl::TempoStatus, 0, uint8_t(std::clamp(tempo, 0, 255)), 0, -1);
            tick = entry + 1;
        }
        return;
    }
    if (!Part || TrackNr < 0)
        return;
    if (lane_ == TLaneKind::Velocity) {
        for (const TNoteSpan &s : Spans().All())
            if (s.Start >= from && s.Start <= to && (KeyFilter < 0 || s.Key == KeyFilter))
                MarkNote(s.Start, s.End, s.Key, s.Velocity);
        return;
    }
    if (!Part->Ctrls)
        return;
    const uint8_t status = LaneStatusOf(lane_);
    const int32_t partIndex = PartIndex();
    for (const TMidiCounter *counter : *Part->Ctrls) {
        if (counter->Tick < from || counter->Tick > to)
            continue;
        for (int j = 0; j < counter->Msgs.Count(); ++j) {
            const TMidiMsg *m = counter->Msgs.Msg(j);
            const uint8_t effective = m->Status & 0xF0;
            if (effective != status || (lane_ == TLaneKind::Controller && m->Data1 != Controller) ||
                isMarked(counter->Tick, m->Data1 * 256 + m->Data2))
                continue;
            add(LaneMarkKindOf(effective), counter->Tick, effective, m->Data1, m->Data2, TrackNr, partIndex);
            // Noted at once, so that a second equal message on the same tick is not marked again.
            marked.emplace_back(counter->Tick, m->Data1 * 256 + m->Data2);
        }
    }
}

// Turns the current drag into records and fills just the lists that suit the lane. For velocities,
// oldNotes and newNotes run in parallel: the same position holds a note before and after the
// change. Nothing is changed in the song here.
void TCtrlRoll::BuildScaleRecords(TNoteList &newNotes, TNoteList &oldNotes, TCtrlList &events,
                                  std::vector<TTempoItem> &tempo) const
{
    if (!Song)
        return;
    for (const TLaneMark &mark : LaneMarks()) {
        const int32_t value = ScaledValue(mark);
        if (IsTempo()) {
            tempo.push_back({mark.Tick, mark.Tick, value, mark.Value});
        } else if (lane_ == TLaneKind::Velocity) {
            const TNoteSpans &spans = const_cast<TCtrlRoll *>(this)->Spans();
            const int found = spans.NoteStartingAt(mark.Tick, mark.Data1);
            if (found < 0)
                continue;
            auto old = NoteRecord(spans[found]);
            auto changed = TNoteMsg::CreateCopy(*old);
            changed->Velocity = uint8_t(value);
            oldNotes.push_back(std::move(old));
            newNotes.push_back(std::move(changed));
        } else {
            uint8_t d1 = mark.Data1, d2 = mark.Data2;
            // Bend values are stored without a sign: -100 becomes 8092, split into d1 28 and d2
            // 63.
            if (lane_ == TLaneKind::PitchBend) {
                d1 = uint8_t((value + 8192) & 127);
                d2 = uint8_t(((value + 8192) >> 7) & 127);
            } else if (lane_ == TLaneKind::ChannelPressure) {
                d1 = uint8_t(value);
            } else {
                d2 = uint8_t(value);
            }
            // The new data bytes come first, then the old ones by which the changed event can be
            // recognised.
            events.push_back(std::make_unique<TCtrlMsg>(mark.Status, d1, d2, mark.Data1, mark.Data2, mark.Tick,
                                                        TCtrlMsg::ckChanged));
        }
    }
}

// Unlike BuildScaleRecords this also changes the marks, which are set to their new ticks at once.
// LaneMarks finds them again when the events stand there too, so the records have to be applied,
// and a second call for the same drag would start from moved marks.
void TCtrlRoll::BuildMoveRecords(TCtrlList &events, std::vector<TTempoItem> &tempo)
{
    if (!Song)
        return;
    TCtrlList inserted;
    const int32_t last = Part ? Part->PartEnd - Part->PartStart : INT32_MAX;
    for (const TLaneMark &mark : LaneMarks()) {
        // A drag to the right gives a negative factor: 20 pixels at 3 ticks a pixel move a mark
        // from 960 to 1020. The clamp keeps the target inside the part, or at least from falling
        // before the song's start for a tempo.
        const int32_t target =
            std::clamp(LaneRound(mark.Tick - DragFactor * TicksPerPixel), 0, IsTempo() ? INT32_MAX : last);
        if (IsTempo()) {
            tempo.push_back({mark.Tick, target, mark.Value, mark.Value});
        } else if (lane_ != TLaneKind::Velocity) {
            // A move is a deletion at the old tick and an insertion at the new one. The insertions
            // are kept apart, because they have to follow the deletions.
            events.push_back(std::make_unique<TCtrlMsg>(mark.Status, mark.Data1, mark.Data2, mark.Data1, mark.Data2,
                                                        mark.Tick, TCtrlMsg::ckDeleted));
            inserted.push_back(std::make_unique<TCtrlMsg>(mark.Status, mark.Data1, mark.Data2, mark.Data1,
                                                          mark.Data2, target, TCtrlMsg::ckInserted));
        } else {
            continue;
        }
        if (auto *item = dynamic_cast<TMarkedMidiObj *>(SongMarks(*Song).Marked(mark.Index))) {
            item->PositionKey = target;
            item->Values[0] = target;
        }
    }
    // A moved value replaces the one of its controller standing where it lands
    // (one value a tick); one that moves away is no obstacle.
    const auto leaves = [&](int32_t tick, uint8_t status, uint8_t data1) {
        return std::any_of(events.begin(), events.end(), [&](const auto &e) {
            return e->Kind == TCtrlMsg::ckDeleted && e->Tick == tick && e->Status == status && e->Data1 == data1;
        });
    };
    if (Part && Part->Ctrls) {
        for (const auto &event : inserted) {
            const TMidiMsg *standing = nullptr;
            if (Part->Ctrls->FindMsgAtTick(event->Tick, event->Status, event->Data1, -1, standing) != 1 ||
                leaves(event->Tick, event->Status, event->Data1))
                continue;
            events.push_back(std::make_unique<TCtrlMsg>(standing->Status, standing->Data1, standing->Data2,
                                                        standing->Data1, standing->Data2, event->Tick,
                                                        TCtrlMsg::ckDeleted));
        }
    }
    // Every event leaves before any arrives: moved events may take each other's ticks.
    for (auto &event : inserted)
        events.push_back(std::move(event));
}

// ---- Pointer -------------------------------------------------------------------------------------------

TLaneStroke TCtrlRoll::Stroke() const
{
    return {Points, StartTick, TicksPerPixel, LanePixelsPerValue(lane_, RangeKind, height())};
}

void TCtrlRoll::ShowStroke()
{
    if (Points.empty()) {
        ClearDragFeedback();
        return;
    }
    std::vector<TRect> rects;
    for (const TMyPoint &p : Points) {
        const int32_t top = std::min(RefLine, RefLine - p.Height), bottom = std::max(RefLine, RefLine - p.Height);
        // Neighbouring columns of equal height are joined into one rectangle, which keeps the
        // overlay small on long strokes. This depends on Points being sorted by column.
        if (!rects.empty() && rects.back().Right == p.Column && rects.back().Top == top &&
            rects.back().Bottom == bottom + 1)
            rects.back().Right = p.Column + 1;
        else
            rects.push_back({p.Column, top, p.Column + 1, bottom + 1});
    }
    SetOverlay(TOverlayKind::DragFeedback, std::move(rects));
}

// Shows the marks where the drag would put them, in the overlay alone; the picture below still has
// the old values until the gesture ends.
void TCtrlRoll::ShowDragMarks()
{
    std::vector<TRect> rects;
    for (const TLaneMark &mark : LaneMarks()) {
        const TRect handle = HandleRect(mark, true, true);
        const int32_t x = handle.Left + 3, top = handle.Top + 5;
        rects.push_back({x, std::min(top, RefLine), x + 2, std::max(top, RefLine) + 1});
    }
    if (rects.empty())
        ClearDragFeedback();
    else
        SetOverlay(TOverlayKind::DragFeedback, std::move(rects));
}

void TCtrlRoll::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int32_t x, int32_t y)
{
    TFirstGridWindow::MouseDown(button, modifiers, x, y);
    Points.clear();
    if (button != Qt::LeftButton)
        return;
    // The order of these tests decides what a press does: Shift goes before the eraser, the eraser
    // before the handles, and the value handle before the time handle. The last matters for a mark
    // on the reference line, where both handles cover the same place.
    if (modifiers & Qt::ShiftModifier) {
        DragMode = dmRectSelect;
        SetWindowCursor(crMultiSelect);
    } else if (tool_ == dmErasePress) {
        SetWindowCursor(crDeleteGom);
        DragMode = dmEraseDrag;
    } else if (const int value = HitHandle(x, y, true); value >= 0) {
        HeldMark = value;
        SetGridCursor(crSizeNorthSouth);
        DragMode = dmHover16;
    } else if (const int time = HitHandle(x, y, false); time >= 0) {
        HeldMark = time;
        SetGridCursor(crSizeWestEast);
        DragMode = dmHover17;
    } else {
        // A stroke begins: the lane's marks go.
        if (Song) {
            const bool had = !LaneMarks().empty();
            std::vector<int> indexes;
            for (const TLaneMark &mark : LaneMarks())
                indexes.push_back(mark.Index);
            // Indexes are taken out from the highest down, because each extraction shifts those
            // behind it: of 2, 5 and 7, removing 2 first would turn 5 and 7 into 4 and 6.
            std::sort(indexes.rbegin(), indexes.rend());
            for (int index : indexes)
                SongMarks(*Song).Extract(index);
            if (had)
                InvalidatePicture();
        }
        SetWindowCursor(0);
        DragMode = dmPressDrag;
        TellMarksChanged();
    }
}

void TCtrlRoll::PressMove(int32_t, int32_t)
{
    SetWindowCursor(0);
}

void TCtrlRoll::ErasePressMove(int32_t, int32_t)
{
    SetWindowCursor(crDeleteGom);
}

void TCtrlRoll::PressDragMove(int32_t x, int32_t y)
{
    int32_t last = LastPoint.X;
    // Both ends of the step are held within the part, so a stroke cannot leave it. The tempo lane
    // works without a part, the other lanes do nothing then.
    if (Part) {
        const int32_t first = ColumnOf(Part->PartStart), end = ColumnOf(Part->PartEnd);
        last = std::clamp(last, first, end);
        x = std::clamp(x, first, end);
    } else if (!IsTempo()) {
        return;
    }
    SetWindowCursor(0);
    y = std::clamp(y, TopLimit, BottomLimit);
    const int32_t h = RefLine - y;
    // Once the stroke has a point, a purely vertical move changes nothing.
    if (x == last && !Points.empty())
        return;
    // Gives the new height to each column between the last position and this one, so a fast
    // pointer leaves no gaps: a move from column 10 to 13 sets all four. Drawing back over a
    // column replaces its height. The sorted insert keeps one point a column in rising order, as
    // ShowStroke and the Drawn functions need.
    for (int32_t column = std::min(last, x); column <= std::max(last, x); ++column) {
        auto at = std::lower_bound(Points.begin(), Points.end(), column,
                                   [](const TMyPoint &p, int32_t c) { return p.Column < c; });
        if (at != Points.end() && at->Column == column)
            at->Height = h;
        else
            Points.insert(at, {column, h});
    }
    ShowStroke();
}

void TCtrlRoll::EraseDragMove(int32_t x, int32_t)
{
    SetWindowCursor(crDeleteGom);
    if (x == LastPoint.X && !Points.empty())
        return;
    // An erase stroke is just its two outer columns with height 0. After the first move the range
    // can grow but not shrink, even when the pointer goes back.
    if (Points.size() < 2) {
        Points = {{std::min(DownPoint.X, x), 0}, {std::max(DownPoint.X, x), 0}};
    } else {
        Points.front().Column = std::min(Points.front().Column, x);
        Points.back().Column = std::max(Points.back().Column, x);
    }
    SetOverlay(TOverlayKind::Range, {{Points.front().Column, 0, Points.back().Column + 1, height()}});
}

void TCtrlRoll::DragLeft(int32_t x, int32_t y)
{
    if (DragMode == dmPressDrag)
        PressDragMove(x, y);
    else if (DragMode == dmEraseDrag)
        EraseDragMove(x, y);
    // Stored after the move is handled, since PressDragMove still needs the previous column to
    // fill the gap.
    LastPoint.X = x;
}

// Besides choosing the cursor, this carries out the drags of marks: in dmHover16 and dmHover17,
// which MouseDown sets, it works out DragFactor and shows the result.
void TCtrlRoll::MouseHover(int32_t x, int32_t y)
{
    switch (DragMode) {
    case dmRest:
    case dmPress:
        if (HitHandle(x, y, true) >= 0)
            SetGridCursor(crSizeNorthSouth);
        else if (HitHandle(x, y, false) >= 0)
            SetGridCursor(crSizeWestEast);
        else
            SetWindowCursor(0);
        break;
    case dmErasePress:
    case dmEraseDrag: SetWindowCursor(crDeleteGom); break;
    case dmHover16: {
        SetGridCursor(crSizeNorthSouth);
        const std::vector<TLaneMark> marks = LaneMarks();
        auto held = std::find_if(marks.begin(), marks.end(), [&](const TLaneMark &m) { return m.Index == HeldMark; });
        if (!Song || held == marks.end()) {
            // If the held mark is gone, a factor of 0 makes the release apply nothing.
            DragFactor = 0;
            break;
        }
        const int32_t h = height();
        int32_t u = 0;
        // Reads the value under the pointer. In a bend lane 110 pixels high with its line at 55,
        // row 35 is 20 pixels up, which gives 3277.
        if (lane_ == TLaneKind::PitchBend)
            u = LaneRound((h - y - RefLine) / ((h - 10) / 16384.0));
        else
            u = LaneRound((RefLine - y) / LanePixelsPerValue(lane_, RangeKind, h)) + LaneValueOffset(lane_, RangeKind);
        // The factor is the ratio of the new value to the held one, so the other marks change in
        // proportion. For a held value of 0 there is no ratio and the new value itself is passed,
        // as ScaledValue expects.
        DragFactor = held->Value == 0 ? double(u) : double(u) / held->Value;
        if (lane_ == TLaneKind::Velocity) {
            const int64_t now = QDateTime::currentMSecsSinceEpoch();
            if (LastAudition < 0 || now - LastAudition > LaneAuditionGapMs) {
                Audition(held->Data1, std::clamp(LaneRound(held->Value * DragFactor), 1, 127), 100);
                LastAudition = now;
            }
        }
        ShowDragMarks();
        break;
    }
    case dmHover17: {
        SetGridCursor(crSizeWestEast);
        const std::vector<TLaneMark> marks = LaneMarks();
        if (!Song || marks.empty() ||
            std::none_of(marks.begin(), marks.end(), [&](const TLaneMark &m) { return m.Index == HeldMark; })) {
            DragFactor = 0;
            break;
        }
        // The earliest and the latest mark, whatever the marking order.
        int32_t first = INT32_MAX, last = INT32_MIN;
        for (const TLaneMark &m : marks) {
            first = std::min(first, m.Tick);
            last = std::max(last, m.Tick);
        }
        // Counted in pixels and positive to the left, the opposite of the usual direction;
        // HandleRect and BuildMoveRecords subtract it.
        DragFactor = DownPoint.X - x;
        const int32_t delta = LaneRound(DragFactor * TicksPerPixel);
        // Limits the whole group, so that the distances between marks survive. With the first mark
        // at tick 30 and 3 ticks a pixel, a pull of 20 pixels to the left would pass the start;
        // the factor becomes 10 and the mark lands on 0. To the right, the last mark stops 5 ticks
        // before the part's end.
        if (first - delta < 0)
            DragFactor = first / TicksPerPixel;
        else if (Part && Part->PartStart + last - delta > Part->PartEnd)
            DragFactor = (Part->PartStart + last - Part->PartEnd + 5) / TicksPerPixel;
        ShowDragMarks();
        break;
    }
    default: SetWindowCursor(0); break;
    }
}

void TCtrlRoll::PressDragUp(int32_t, int32_t)
{
    SetWindowCursor(0);
    ClearDragFeedback();
    if (Song && owner_) {
        const int32_t h = height();
        const double ppv = LanePixelsPerValue(lane_, RangeKind, h);
        // The owner gets pixels together with the scales that turn them into ticks and values. One
        // point is enough for a tempo, while the other lanes need two, the same limits as in the
        // Drawn functions.
        if (IsTempo() && !Points.empty())
            owner_->InsertDrawnTempo(Points, StartTick, TicksPerPixel, ppv);
        else if (Part && Points.size() > 1) {
            switch (lane_) {
            case TLaneKind::Velocity:
                owner_->ApplyDrawnVelocities(Points, StartTick, TicksPerPixel, ppv, KeyFilter);
                break;
            case TLaneKind::Controller:
                owner_->InsertDrawnControllers(Points, StartTick, TicksPerPixel, ppv, Controller, uint8_t(RangeKind));
                break;
            default:
                owner_->InsertDrawnChannelEvents(Points, StartTick, TicksPerPixel, ppv, LaneStatusOf(lane_));
                break;
            }
        }
    }
    Points.clear();
    InvalidatePicture();
}

void TCtrlRoll::EraseDragUp(int32_t, int32_t)
{
    SetWindowCursor(crDeleteGom);
    ClearOverlay(TOverlayKind::Range);
    if (Song && owner_) {
        if (IsTempo() && !Points.empty())
            owner_->EraseTempoRange(Points, StartTick, TicksPerPixel);
        else if (Part && Points.size() > 1 && lane_ != TLaneKind::Velocity)
            owner_->EraseLaneRange(Points, StartTick, TicksPerPixel, LaneStatusOf(lane_),
                                   lane_ == TLaneKind::Controller ? Controller : 0);
    }
    Points.clear();
    InvalidatePicture();
}

void TCtrlRoll::RectSelectUp(int32_t x, int32_t)
{
    ClearRubberBand();
    // Turns absolute ticks into part ticks, as MarkRange expects; without a part they stay
    // absolute, which suits the tempo lane.
    const int32_t offset = Part ? Part->PartStart : 0;
    const int32_t a = AbsTickAt(DownPoint.X) - offset, b = AbsTickAt(x) - offset;
    if (Part || IsTempo()) {
        MarkRange(std::min(a, b), std::max(a, b));
        InvalidatePicture();
    }
    TellMarksChanged();
}

void TCtrlRoll::HoverDragUp(int32_t, int32_t)
{
    SetWindowCursor(0);
    ClearDragFeedback();
    if (DragFactor != 0.0 && owner_) {
        // One byte can stand for both, because controller numbers end at 127 and the status bytes
        // of the other part lanes start at 0x90.
        const uint8_t code = lane_ == TLaneKind::Controller ? Controller : LaneStatusOf(lane_);
        if (DragMode == dmHover16) {
            if (IsTempo())
                owner_->ApplyTempoScale();
            else
                owner_->ApplyMarkScale(code);
        } else if (DragMode == dmHover17) {
            if (IsTempo())
                owner_->ApplyTempoMove();
            else
                owner_->ApplyMarkMove(code);
        }
    }
    // Cleared after the owner's calls, because ScaledValue and BuildMoveRecords still read it for
    // their results.
    DragFactor = 0;
    InvalidatePicture();
}

void TCtrlRoll::MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int32_t x, int32_t y)
{
    // Taken before the base class handles the release, because the test below needs the column of
    // the press.
    const int32_t down = DownPoint.X;
    TFirstGridWindow::MouseUp(button, modifiers, x, y);
    if (Part && Song) {
        const int32_t t1 = AbsTickAt(x), t0 = AbsTickAt(down);
        // As in the grids: both ends outside the part on one side.
        if ((t0 < Part->PartStart && t1 < Part->PartStart) || (t1 > Part->PartEnd && t0 >= Part->PartEnd)) {
            const TPart *other = nullptr;
            int index = -1;
            if (const TTrackHeader *track = Track(); track && track->PartAtTick(t0, other, index) && owner_)
                owner_->ShowPartAtTick(other, TrackNr, t0);
        }
    }
    // Puts the gesture's state back for the next press. The -1 lets the next velocity drag sound
    // its first note at once, and DragMode takes up a tool chosen while the button was down.
    HeldMark = -1;
    DragFactor = 0;
    LastAudition = -1;
    DragMode = tool_;
}

void TCtrlRoll::ViewChanged()
{
    TFirstGridWindow::ViewChanged();
    UpdateLineLevels();
}

// ---- The value scale --------------------------------------------------------------------------------------

TCtrlMetric::TCtrlMetric(QWidget *owner) : QWidget(owner)
{
    setObjectName(QStringLiteral("CtrlMetric"));
    setAccessibleName(ToQString(TranslateE(14906)));
}

void TCtrlMetric::SetRangeKind(int kind)
{
    rangeKind_ = kind;
    update();
}

void TCtrlMetric::PaintScale(TWOX_Canvas &canvas)
{
    const TControlColors colours = ControlColors(this);
    canvas.SetBrush(bsSolid, colours.Window);
    canvas.FillRect({0, 0, width(), height()});
    // The desktop's font, as large as the widest label of the scale fits.
    QFont shown = ControlFont(font());
    SetControlFont(canvas, shown, colours.WindowText);
    const std::string widest = WidestScaleLabel(rangeKind_);
    // Goes down one pixel at a time until the widest label fits, but not below 6 pixels. The font
    // has to be set on the canvas each time, as the width is measured with it. An empty label fits
    // at once.
    while (shown.pixelSize() > 6 && canvas.TextWidth(widest) > width() - 1) {
        shown.setPixelSize(shown.pixelSize() - 1);
        SetControlFont(canvas, shown, colours.WindowText);
    }
    // The lines are short ticks from column 20 to 35, while the labels start at the left edge.
    DrawValueScale(canvas, rangeKind_, height(), 20, 35, true, GridColorsFor(colours).BeatLine);
}

void TCtrlMetric::paintEvent(QPaintEvent *)
{
    TVcl_Canvas canvas(this);
    PaintScale(canvas);
    canvas.EndPaint();
}
