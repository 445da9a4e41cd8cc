#pragma once
// The one interface through which the note grids, the keyboard column and
// the controller lane call the form that holds them: the note editor's grid
// form (selection, scrolling, keys, parts, note edits), the controller form
// below it (marks, strokes, erases, scaled and moved marks) and the
// global-controller form (the tempo lane). The windows never change the song
// themselves: every edit goes to the owner as lists, and the owner records
// it as one undo step. Calls a form does not take do nothing.
#include <cstdint>
#include <memory>
#include <vector>

class TCtrlMsg;
class TInstrLib;
class TNoteMsg;
class TPart;

using TNoteList = std::vector<std::unique_ptr<TNoteMsg>>;
using TCtrlList = std::vector<std::unique_ptr<TCtrlMsg>>;

// A point of a stroke or an erase range drawn in the controller lane: its
// column and its height in pixels above the lane's reference line (negative
// below a centre line).
struct TMyPoint {
    int32_t Column = 0;
    int32_t Height = 0;
    bool operator==(const TMyPoint &) const = default;
};
using TPointList = std::vector<TMyPoint>;

// The row height of the key grid and the keyboard column after a step
// (height -1: changed by delta while it stays within 4..27) or set to height;
// false when it stays as it was.
inline bool SteppedRowHeight(int32_t &rowHeight, int32_t height, int32_t delta)
{
    const int32_t value = height == -1 ? rowHeight + delta : height;
    if ((height == -1 && (value <= 3 || value >= 28)) || value <= 0)
        return false;
    rowHeight = value;
    return true;
}

// The note edit actions of NoteEdit.
// neChange changes the notes of the list in place (velocity, note-off
// velocity, length), found by start and key.
enum TNoteEditAction : int { neInsert = 1, neDelete = 2, neChange = 3 };

class TNoteGridOwner {
public:
    virtual ~TNoteGridOwner();

    // The instrument library the track's instrument resolves in; null: none.
    virtual const TInstrLib *Library() const = 0;

    // ---- The note editor's grid form ----
    // + and - in a grid: the form's views zoomed in or out a step.
    virtual void ZoomStep(bool in) { (void)in; }
    // A press in one of the form's windows: the note editor becomes the active panel.
    virtual void WOXFarbverlaufClick() {}
    virtual void SelectionChanged() {}
    // A click on empty space removed every mark.
    virtual void SelectionCleared() {}
    virtual void ShowKey(int /*key*/, bool /*on*/) {}
    virtual void KeyOff(int /*key*/) {}
    // Another part of the track (the editor switches to it).
    virtual void OpenPartAt(const TPart * /*part*/, int /*track*/, int32_t /*tick*/) {}
    // The owner scrolls all its windows; without an owner the window scrolls alone.
    virtual void ScrollToBar(int32_t position) = 0;
    virtual void ScrollToRow(int32_t row) = 0;
    virtual void GridRightClick(int32_t /*x*/, int32_t /*y*/) {}
    // The old notes deleted and the new ones inserted as one step (kind 9
    // key grid, 10 drum grid). The owner takes the lists.
    virtual void ReplaceNotes(uint8_t kind, int track, TNoteList newNotes, TNoteList oldNotes, const TPart *part) = 0;
    // Action 1 inserts, 2 deletes the notes of the list as one step. After a
    // deletion with a device the owner selects and auditions the note next
    // to the last one deleted (SelectNoteAfterDeletion).
    virtual void NoteEdit(int action, uint8_t kind, bool device, TNoteList list, const TPart *part, int track) = 0;

    // ---- The controller form ----
    virtual void MarksChanged() {}
    virtual void ApplyDrawnVelocities(const TPointList & /*points*/, int32_t /*startTick*/, double /*ticksPerPixel*/,
                                      double /*pixelsPerValue*/, int /*keyFilter*/) {}
    virtual void InsertDrawnChannelEvents(const TPointList & /*points*/, int32_t /*startTick*/,
                                          double /*ticksPerPixel*/, double /*pixelsPerValue*/, uint8_t /*status*/) {}
    virtual void InsertDrawnControllers(const TPointList & /*points*/, int32_t /*startTick*/,
                                        double /*ticksPerPixel*/, double /*pixelsPerValue*/, uint8_t /*controller*/,
                                        uint8_t /*rangeKind*/) {}
    virtual void EraseLaneRange(const TPointList & /*points*/, int32_t /*startTick*/, double /*ticksPerPixel*/,
                                uint8_t /*status*/, uint8_t /*data1*/) {}
    // The value or time drag of the lane ended: the owner asks the lane for
    // its records (TCtrlRoll::BuildScaleRecords, BuildMoveRecords).
    virtual void ApplyMarkScale(uint8_t /*laneCode*/) {}
    virtual void ApplyMarkMove(uint8_t /*laneCode*/) {}
    virtual void ShowPartAtTick(const TPart * /*part*/, int /*track*/, int32_t /*tick*/) {}
    virtual void LaneClickStub() {}

    // ---- The global-controller form (the tempo lane) ----
    virtual void TempoMarksChanged() {}
    virtual void InsertDrawnTempo(const TPointList & /*points*/, int32_t /*startTick*/, double /*ticksPerPixel*/,
                                  double /*pixelsPerValue*/) {}
    virtual void EraseTempoRange(const TPointList & /*points*/, int32_t /*startTick*/, double /*ticksPerPixel*/) {}
    virtual void ApplyTempoScale() {}
    virtual void ApplyTempoMove() {}
};
