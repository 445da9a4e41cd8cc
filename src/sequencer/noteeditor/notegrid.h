#pragma once
// The base of the editors that show the events of one part of one track on
// a time grid: the key grid (piano roll) and its multi-track form, the drum
// grid and the controller lane. It adds to the play window the edited part
// and track, the instrument family and device of the track, the quantise
// grids and the view grid, the insert velocity, the colours, the marks (kept
// in the song's selection list), rubber bands, drag scrolling and drag
// ghosts, and the note operations all grids share: moving and copying the
// marked notes, changing their length, merging a new note into the notes of
// its key, and quantising. Every change of notes goes to the owner as a list
// of new and a list of old notes; the grid never changes the part itself.
//
// Notes and hits, with their marks, are painted into the cached picture; a
// mark change or an edit repaints only the rectangles it touches. Ghosts,
// bands, insertion boxes and length feedback are overlay items.
#include "controls/controlstyle.h"
#include "sequencer/editorbase.h"
#include "sequencer/notegridowner.h"
#include "sequencer/noteeditor/notespans.h"

#include "foundation/tickresolution.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class TAttributeList;
class TInstrFamily;
class TMarkedMidiObj;
class TOutDevice;
class TPart;
class TTrackHeader;

// A part-relative tick and a key: a note to mark again after an edit.
struct TSaveObj {
    int32_t Tick = 0;
    int32_t Key = 0;
};

// A marked note of this grid, as the selection list holds it.
struct TGridMark {
    int32_t Start = 0;   // part-relative
    int32_t End = 0;
    uint8_t Key = 0;
    uint8_t Velocity = 0;
};

// The grids' colours ($00BBGGRR).
struct TGridColors {
    uint32_t PartBack = 16777215;
    uint32_t PartBlackRow = 14870761;
    uint32_t Yellow = 65535;
    uint32_t BeatLine = 0;
    uint32_t RowLine = 12632256;
    uint32_t NoteColor = 0;
    uint32_t OtherNoteColor = 12632256;
    uint32_t MarkColor = 255;
    uint32_t Slot9 = 14870761;
    uint32_t Slot10 = 12765130;
    uint32_t OutsideBack = 14212832;
    uint32_t OutsideBlackRow = 11712442;
    uint32_t Slot13 = 65535;
    uint32_t Slot14 = 0;
    uint32_t Slot15 = 8421504;
    uint32_t Slot16 = 32768;
    uint32_t Slot17 = 12632256;
};

// The grids' colours on a palette: the light set as the Part gives it; on a
// dark palette rows, lines and notes taken from its field colours, the marks
// a red that reads on them.
TGridColors GridColorsFor(const TControlColors &palette);

// The grid kinds passed to the owner with each note edit.
enum TGridKind : uint8_t { gkLane = 0, gkKeyGrid = 9, gkDrumGrid = 10 };

// Cursors the registry does not hold: the platform's sizing cursors.
enum : int { crSizeWestEast = -9, crSizeNorthSouth = -7 };

// Beat lines of a bar: the beat and how many there are. One rule for every
// grid and for whole and partial paints: beats of the denominator's note,
// never longer than a quarter (2/2 has four quarter beats, 6/8 six eighths).
struct TBarBeats {
    int32_t Beat = 0;
    int32_t Count = 0;
};
TBarBeats BarBeatsOf(uint16_t fieldStyle, int32_t ticksPerQuarter);

class TFirstGridWindow : public TFirstPlayWindow {
    Q_OBJECT
public:
    TFirstGridWindow(QWidget *owner, int32_t rowHeight);
    ~TFirstGridWindow() override;

    void SetOwner(TNoteGridOwner *owner) { owner_ = owner; }
    TNoteGridOwner *Owner() const { return owner_; }

    // ---- Setting up ----
    // Attaches song, track and part; prunes the marks of this part whose
    // notes are gone. Without a part: start bar 1 and no marks of this grid.
    virtual void SetPart(const TTapeSong *song, int32_t trackNr, const TPart *part, double ticksPerPixel,
                         int32_t topRow, int32_t scrollMax);
    // Button indexes: 2 quarter, 3 eighth, 4 eighth triplet, 5 sixteenth,
    // 6 sixteenth triplet, 7 thirty-second, 8 thirty-second triplet, else off.
    void SetQuantise(int startIndex, int lengthIndex);
    void SetStartBar(int32_t bar) override;
    void SaveRowPosition(int32_t trackNr, int32_t row);
    void SaveBarPosition(int32_t bar);
    void ToggleRowHighlight(int32_t row);
    void ZoomBy(int32_t low, int32_t high, double delta);
    int32_t BackgroundPattern() const { return PatternType; }
    void SetInsertVelocity(int32_t velocity) { InsertVelocity = velocity; }
    // The part's notes changed (an edit, undo or redo): spans and picture follow.
    void NotesChanged();
    // Only notes from absolute tick from to before tick to changed: the
    // spans follow and those columns are painted again.
    void NotesChangedBetween(int64_t from, int64_t to);
    // The same for notes of song bars fromBar to toBar of the time map.
    void NotesChangedInBars(const TTaktArtListe &bars, int32_t fromBar, int32_t toBar);
    // The selection list changed elsewhere: the picture follows.
    void MarksChanged();
    // Stops a key held with the pointer (part switch, cancel, hide).
    void EndHeldKey();

    // ---- Marks ----
    void UnmarkAll(bool keep);
    // The Delete key with marks present deletes the marked notes.
    void KeyPressed(int key);
    bool MarkNote(int32_t tick, int32_t offTick, uint8_t key, uint8_t velocity);
    // Removes the mark of the note of the key starting at the tick.
    void UnmarkNote(int32_t tick, uint8_t key);
    void MarkAllNotes();
    void MarkNotesInRange(int32_t fromTick, int32_t toTick, int lowKey, int highKey);
    void MarkRangeToTick(int32_t tick);
    // Draw false unmarks this grid's notes; true paints the marks.
    void RedrawMarks(bool draw);
    void RemarkNotes(const std::vector<TSaveObj> &list);
    // The marked notes of this part that still exist, in list order.
    std::vector<TGridMark> MarkedNotes() const;
    // After a key moved the marks: the view follows the first of them only
    // when it left the view.
    void KeepMarksInView();
    bool HasMarks() const;
    bool IsMarked(int32_t start, uint8_t key) const;
    // Records of the marked notes and of every note of the part, as edits take them.
    TNoteList MarkedNoteRecords() const;
    TNoteList PartNoteRecords();

    // ---- The note operations ----
    // A drag of the marked notes dropped at (x, y): moved or copied by the
    // pointer's distance from the press, their starts and ends snapped to
    // the note-start and note-end grids (key grid). A drag that is mostly
    // vertical keeps the time: the notes change keys only.
    void MoveMarkedNotes(int32_t x, int32_t y, bool move, bool eraseGhosts);
    // The same by ticks and rows down; nothing moves for (0, 0). The key
    // grid snaps moved notes to its grids when asked or when quantising
    // automatically; notes that keep their time keep start and end.
    void MoveMarkedNotesBy(int32_t ticks, int32_t rows, bool move, bool snap = false);
    // Horizontal pixels of a drag from the press: none while the drag is
    // mostly vertical (within DeadZonePixels of the press column).
    static int32_t DragColumns(int32_t dx, int32_t dy);
    static constexpr int32_t DeadZonePixels = 4;
    void ChangeMarkedLengths(int32_t delta);
    // Snaps a note to the quantise grids (part-relative ticks).
    void QuantiseNote(int key, int32_t start, int32_t end, int32_t &newStart, int32_t &newEnd,
                      bool respectNeighbours) const;
    void SwingQuantiseNote(int key, int32_t start, int32_t end, int32_t &newStart, int32_t &newEnd) const;
    virtual void CalcWindowsLength(int32_t &width, int32_t &startBar, bool fit, int32_t &firstBar,
                                   int32_t &barCount);

    // ---- Queries ----
    const TPart *EditedPart() const { return Part; }
    int32_t PartStartTick() const;
    int32_t PartLength() const;   // ticks; the last part-relative tick is one less
    int32_t PartIndex() const;
    const TTrackHeader *Track() const;
    const TNoteSpans &Spans();
    const TNoteSpans &SpansOf(const TPart &part) { return spanCache_.Of(part); }
    // The column of an absolute tick (rounded, halves to even).
    int32_t ColumnOf(int64_t tick) const;
    // The tick lengths of the song's resolution.
    const TTickerResolution &Lengths() const { return lengths_; }
    // One sixty-fourth: the gap left before the next note (6 ticks at 96 per quarter).
    int32_t NoteGap() const { return lengths_.SixtyFourth; }
    // The pixel rectangle of a note (absolute ticks); empty when its row is not shown.
    virtual TRect NoteRect(int64_t start, int64_t end, int key) const = 0;

    // ---- State, as the Part names it ----
    uint8_t GridKind = 0;
    TInstrFamily *NoteFamily = nullptr;
    TOutDevice *OutDevice = nullptr;
    int32_t TrackNr = -1;
    int32_t PressKey = -1;
    int32_t DragKey = -1;
    int32_t PatternType = 0;
    int32_t ScrollBars = 0;
    int32_t RowLimit = 0;
    TGridColors Colors;
    int32_t ViewGrid = 0;
    int32_t StartGrid = 0;
    int32_t LengthGrid = 0;
    bool AutoQuantise = false;
    int32_t InsertVelocity = 90;
    const TPart *Part = nullptr;
    int32_t HighlightRow = -1;
    int32_t ZoomLow = 5;
    int32_t ZoomHigh = 200;

protected:
    // ---- The Part's virtual operations ----
    // The note's rectangle is painted again with its mark state.
    virtual void DrawNoteMark(bool marked, int64_t start, int64_t end, int key);
    virtual void EraseNote(int32_t start, int32_t end, int key);
    // The ghost of a note displaced by ticks and rows (absolute ticks).
    virtual TRect GhostRect(int64_t start, int64_t end, int key, int32_t rowOffset) const;
    virtual void ScrollToBar(int32_t position);
    virtual void ScrollToRow(int32_t row);
    // Deletes the marked notes as one step; the owner selects the next one.
    virtual void DeleteMarked();
    // A length drag shows the marked notes reaching to the pointer; its
    // release changes their lengths.
    void LengthDragMove(int32_t x, int32_t y) override;
    void LengthDragUp(int32_t x, int32_t y) override;
    // The right button's release goes to the owner, x in the owner's columns.
    void CallMouseRUp(int32_t x, int32_t y) override;

    // ---- Hooks of the base ----
    void HoldTimerTick() override;
    void DragScrollTick(int32_t x, int32_t y) override;
    void RectSelectMove(int32_t x, int32_t y) override;
    void MoveDragDrop(int32_t x, int32_t y) override;
    void CopyDragDrop(int32_t x, int32_t y) override;
    void KeyDown(int key, Qt::KeyboardModifiers modifiers) override;
    // The key and drum grids take the Delete key: it goes no further up.
    // Ctrl+A marks every note, Home and End show the part's first and last
    // bar, Page Up and Down scroll the rows by a page, Enter opens the marked
    // note in the single-event dialog; the arrows are hot keys
    // that move the marked notes.
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;
    void FocusArrived() override;
    void DragCancelled() override;
    void hideEvent(QHideEvent *event) override;
    // A palette change takes the grid colours with it.
    void changeEvent(QEvent *event) override;

    // ---- Feedback ----
    void ShowRubberBand(int32_t x, int32_t y);
    void ClearRubberBand();
    // The ghosts of the marked notes displaced by (dx, dy) pixels.
    void ShowDragGhosts(int32_t dx, int32_t dy);
    void ClearDragFeedback();
    // A cursor of the registry or one of the sizing cursors.
    void SetGridCursor(int id);

    // ---- Painting helpers ----
    // Bar and beat lines, and view-grid lines from `viewGrid` on, over the
    // rows [top, bottom) of the area, for the bars inside [from, to) (absolute ticks).
    void PaintBeatLines(TWOX_Canvas &canvas, const TRect &area, int32_t top, int32_t bottom, int64_t from,
                        int64_t to, int32_t viewGrid, bool thinLines);
    // The columns of the part's range, clipped to the window; false when outside.
    bool PartColumns(const TPart &part, int32_t &x1, int32_t &x2) const;
    // The absolute tick range of a pixel area.
    void AreaTicks(const TRect &area, int64_t &from, int64_t &to) const;
    // Marked note starts and keys of this grid, for painting.
    std::vector<int64_t> MarkKeys() const;
    static int64_t MarkKey(int32_t start, int key) { return int64_t(start) * 256 + key; }

    // ---- Sound ----
    bool HasDevice() const { return OutDevice != nullptr && Track() != nullptr; }
    // A note-on that lasts until EndHeldKey.
    void SoundHeldKey(int key, int velocity);
    // A note of a duration; the engine ends it.
    void Audition(int key, int velocity, int durationMs);

    // ---- Edits ----
    // The notes of an edit's keys as the edit goes on: the part's notes (for
    // a move without the marked ones) with the notes the edit placed, so
    // that later notes of the edit merge with earlier ones; and the lists of
    // new and old notes for the owner.
    class TMergeWork {
    public:
        struct TNote {
            int32_t Start = 0;
            int32_t End = 0;
            uint8_t Velocity = 0;
            uint8_t OffVelocity = 0;
            uint16_t Flags = 0;
            const TAttributeList *Attributes = nullptr;
            int Fresh = -1;   // its index in NewNotes when the edit placed it
        };
        TMergeWork(TFirstGridWindow &grid, bool withoutMarks);
        // The notes of the key in start order.
        std::vector<TNote> &Key(int key);
        // A marked note left out of a move goes back where it was.
        void Restore(const TGridMark &mark);
        // The old record of a note of the part; nullptr for one the edit placed.
        std::unique_ptr<TNoteMsg> OldRecord(const TNote &note, int key) const;
        const TAttributeList *AttributesOf(int32_t start, int key) const;
        // NewNotes without the entries merged away.
        TNoteList TakeNewNotes();

        TNoteList NewNotes;
        TNoteList OldNotes;

    private:
        TFirstGridWindow &grid_;
        bool withoutMarks_;
        std::vector<int64_t> marked_;
        std::array<std::vector<TNote>, 128> keys_;
        std::array<bool, 128> built_{};
    };
    enum class TMergeResult { Placed, Inside, Dropped };
    // Merges the note into the notes of its key: a note that touches others
    // becomes one note from the earliest start to the latest end. The note
    // placed goes to NewNotes, the notes it replaces to OldNotes. Start and
    // end come out as placed. Quantised first when asked; dropped when it
    // ends after lastTick or starts before 0.
    TMergeResult MergeNewNote(TMergeWork &work, int32_t &start, int32_t &end, int32_t lastTick, int key,
                              int velocity, int offVelocity, bool quantise, const TMergeWork::TNote *source);
    // The marks after a press on a note of the part: a plain press marks it
    // alone (a marked one stays, wasMarked), a Ctrl press toggles it. True
    // when the note is marked afterwards.
    bool MarkPressedNote(const TNoteSpan &note, bool toggle, bool &wasMarked);
    // The other parts of the edited track whose columns meet the area, with
    // those columns clipped to it; and the parts of other tracks of type 2
    // open in the editor.
    std::vector<std::pair<const TPart *, TRect>> OtherPartsIn(const TRect &area) const;
    std::vector<const TPart *> OtherTrackParts() const;
    // Where a band of rows lies: outside every part, in the edited part or
    // in another part of the track.
    enum class TRowBand { Outside, Edited, Other };
    // The picture of a grid of parts: the rows outside them, the edited
    // part's rows with its beat lines every beatCell ticks, the other parts
    // of the track shaded with their edges and events, the events of the
    // other tracks open in the editor (when showOtherTracks) and the edited
    // part's events on top.
    void PaintPartsPicture(TWOX_Canvas &canvas, const TRect &area, int32_t beatCell, bool showOtherTracks);
    virtual void PaintRowBand(TWOX_Canvas &, const TRect &, TRowBand) {}
    virtual void PaintGridEvents(TWOX_Canvas &, const TRect &, const TPart &, bool /*edited*/) {}
    // Hands the lists to the owner (ReplaceNotes when notes go, NoteEdit insert otherwise).
    void ApplyNotes(TNoteList newNotes, TNoteList oldNotes);
    TNoteList NotesOfMarks(const std::vector<TGridMark> &marks) const;
    // Applies changed notes (new and old in pairs, remark by pair) as one
    // step; a pair whose new note would overlap a note of its key stays as
    // it was. The notes of remark and unchanged are marked afterwards.
    void ApplyKeptApart(TNoteList newNotes, TNoteList oldNotes, std::vector<TSaveObj> remark,
                        std::vector<TSaveObj> unchanged);
    std::unique_ptr<TNoteMsg> NoteRecord(const TNoteSpan &span) const;

    // The key the row under a point shows (key grid: key, drum grid: the entry's key).
    virtual int KeyAtY(int32_t y) const = 0;
    // The row index (0 at the window's top) of a key; INT32_MIN when it has no row.
    virtual int32_t RowOfKey(int key) const = 0;
    // Grids of drum rows: the key of a row (counted from the first) and the
    // row of a key; -1 where there is none, and always on other grids.
    virtual int DrumKeyOfRow(int32_t index) const
    {
        (void)index;
        return -1;
    }
    virtual int DrumRowOfKey(int key) const
    {
        (void)key;
        return -1;
    }

    // Ticks of the pointer: absolute and part-relative.
    int32_t AbsTickAt(int32_t x) const;
    int32_t PartTickAt(int32_t x) const;

    TNoteGridOwner *owner_ = nullptr;
    TTickerResolution lengths_;
    int heldKey_ = -1;

private:
    void UpdateLengths();
    bool TakesDelete() const;
    bool GridKey(int key, Qt::KeyboardModifiers modifiers);
    // Enter: the first marked note in the single-event dialog; its OK changes
    // the note as one step. False when no note is marked.
    bool OpenMarkedNote();
    // Ctrl+C and Ctrl+X keep the marked notes in the note clip (Ctrl+X then
    // deletes them as one step); Ctrl+V places the clip at the play cursor
    // inside the part as one step and marks what it placed. The keys are the
    // grid's only while there is something to copy or paste.
    bool TakesClipKey(int key, Qt::KeyboardModifiers modifiers) const;
    void ClipKey(int key);
    void PasteNoteClip();
    // Enter with nothing marked: the keyboard cursor's note, where there is one.
    virtual bool CursorEnter() { return false; }
    std::vector<TRect> GhostRects(int32_t dx, int32_t dy) const;
    TMarkedMidiObj *AddMark(int32_t tick, int32_t offTick, uint8_t key, uint8_t velocity);

    TNoteSpanCache spanCache_;
};

// The owner's half of a deletion with a device: selects the note next to the
// last one deleted (the first note at or after its start less one tick, else
// the last before its start plus one tick), reports the selection and
// auditions it for 200 ms with the track's current volume.
void SelectNoteAfterDeletion(TFirstGridWindow &grid, int32_t deletedStart);
