/*
 * Gives the note editor's grid windows their common behaviour: the part shown, the conversion
 * between pixels, ticks and rows, the marked notes, keys, drags, scrolling, beat lines and sound.
 * SetPart binds song, track and part, and nearly everything else works from these and from the
 * cached note spans of Spans(). Marks lie in the song's own marked list with ticks counted from
 * the part's start, while painting and sound work in song ticks or columns. A deletion leaves
 * through the owner, after which NotesChanged drops the cached spans and asks for a repaint. Bar
 * and row scrolls also go to the owner when there is one, so that its other windows can move
 * along.
 */
#include "sequencer/noteeditor/notegrid.h"

#include "controls/controlstyle.h"
#include "controls/panes.h"
#include "document/markedlist.h"
#include "document/song.h"
#include "editing/windowstate.h"
#include "foundation/codepage.h"
#include "foundation/globals.h"
#include "editing/events/noteclip.h"
#include "editing/noteplayer.h"
#include "editing/noteviewstate.h"
#include "editing/songedit.h"
#include "foundation/translate.h"
#include "sequencer/eventlist/eventdlg.h"
#include "sequencer/seqsettings.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/events/midimsg.h"
#include "song/instruments/instrdef.h"
#include "song/instruments/instrfamily.h"
#include "song/instruments/instrlib.h"

#include <QGuiApplication>
#include <QKeyEvent>

#include <algorithm>
#include <climits>
#include <cmath>

TNoteGridOwner::~TNoteGridOwner() = default;

namespace {

// Vertical drag scrolling: rows per timer tick, more when far outside.
constexpr int32_t GridFarOutside = 50;
constexpr int32_t GridHoldInterval = 300;
// The steps of the clip keys.
constexpr int32_t GridCutNotesText = 15764, GridPasteNotesText = 15765;

// The resolution is brought into 1..MaxPPQ before the note lengths are derived from it, so a song
// value of 0 or below counts as 1 tick per quarter.
TTickerResolution GridLengthsOf(int32_t ticksPerQuarter)
{
    return TTickerResolution(std::clamp<int32_t>(ticksPerQuarter, 1, TTickerResolution::MaxPPQ));
}

// A mark is tied to its part by track number and by the part's index in the track, not by a
// pointer. PartIndex() therefore has to be current when marks are compared or made.
bool IsNoteGridMark(const TMarkedObjBase &item, int32_t track, int32_t partIndex)
{
    return item.Kind == mkMidi && item.LineIndex == track && item.BarIndex == partIndex;
}

// Removes the items the predicate selects, keeping the order of the others,
// in one pass over the list.
template <class Pred>
int RemoveGridMarksIf(TMarkedList &list, Pred &&remove)
{
    // Every item leaves the list for a moment, the kept ones too, so the predicate must not look
    // into the list itself. Taking from the end moves no other items. The kept ones collect in
    // reverse and go back in reverse: from A, B, C with B removed, kept holds C, A and the list
    // ends as A, C. Removed items are destroyed here.
    std::vector<std::unique_ptr<TWoxObject>> kept;
    int removed = 0;
    for (int i = list.Count() - 1; i >= 0; --i) {
        std::unique_ptr<TWoxObject> item = list.Extract(i);
        if (remove(*static_cast<TMarkedObjBase *>(item.get())))
            ++removed;
        else
            kept.push_back(std::move(item));
    }
    for (auto it = kept.rbegin(); it != kept.rend(); ++it)
        list.Add(std::move(*it));
    return removed;
}

}  // namespace

// Splits a bar into beats no longer than a quarter and returns the beat's ticks and their number.
// At 96 ticks per quarter, 6/8 gives a note of 48 ticks and 6 beats of 48. 3/2 gives a note of
// 192, which is cut to beats of 96, so its bar of 576 ticks has 6 beats.
TBarBeats BarBeatsOf(uint16_t fieldStyle, int32_t ticksPerQuarter)
{
    const int32_t numerator = std::max<int32_t>(1, StyleNumerator(fieldStyle));
    const int32_t denominator = std::max<int32_t>(1, StyleDenominator(fieldStyle));
    const int32_t whole = 4 * ticksPerQuarter;
    const int32_t note = std::max<int32_t>(1, whole / denominator);
    const int32_t beat = std::min(note, ticksPerQuarter);
    const int32_t barLength = note * numerator;
    return {beat, std::max<int32_t>(1, barLength / beat)};
}

// ---- Setting up -----------------------------------------------------------------

TFirstGridWindow::TFirstGridWindow(QWidget *owner, int32_t rowHeight)
    : TFirstPlayWindow(owner, rowHeight), lengths_(TickerResolution.PPQ)
{
    setObjectName(QStringLiteral("GridGridWindow"));
    setAccessibleName(ToQString(TranslateE(14903)));
    setFocusPolicy(Qt::StrongFocus);
    MarkAsPane(*this);
    DragScrollInterval = 400;
    // The lengths have to be known before the two grids below are taken from them.
    UpdateLengths();
    ViewGrid = lengths_.Sixteenth;
    StartGrid = lengths_.Sixteenth;
    InsertVelocity = SeqIntSetting(sidInsertVelocity);
    Colors = GridColorsFor(ControlColors(this));
}

// A light palette keeps the default colours of TGridColors. A dark one derives its colours from
// the palette's base and text, and the order of the assignments counts: OutsideBack feeds
// OutsideBlackRow and Slot9, and Slot9 feeds Slot10.
TGridColors GridColorsFor(const TControlColors &palette)
{
    TGridColors colours;
    if (!palette.Dark)
        return colours;
    const uint32_t back = palette.Base, ink = palette.Text;
    colours.PartBack = back;
    colours.PartBlackRow = MixColor(back, ink, 0.08);
    colours.BeatLine = MixColor(back, ink, 0.55);
    colours.RowLine = MixColor(back, ink, 0.2);
    colours.NoteColor = ink;
    colours.OtherNoteColor = MixColor(back, ink, 0.45);
    // Not a mix of back and ink like its neighbours: the mark colour is a fixed one that
    // ReadableOn adjusts for the dark background to the minimum contrast.
    colours.MarkColor = ReadableOn(0x3030FF, back, MinimumTextContrast);
    colours.OutsideBack = MixColor(back, 0, 0.35);
    colours.OutsideBlackRow = MixColor(colours.OutsideBack, ink, 0.08);
    // Other parts of the track: between the part's rows and the outside.
    colours.Slot9 = MixColor(back, colours.OutsideBack, 0.5);
    colours.Slot10 = MixColor(colours.Slot9, ink, 0.1);
    return colours;
}

// The colours are a copy made from the palette, so a switch between light and dark has to build
// them again.
void TFirstGridWindow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange)
        Colors = GridColorsFor(ControlColors(this));
    TFirstPlayWindow::changeEvent(event);
}

// A key still held gets its note-off here. That goes through the song's track and the owner's
// library, so both must outlive a grid that is sounding a key.
TFirstGridWindow::~TFirstGridWindow()
{
    EndHeldKey();
}

// Without a song the program's own resolution applies. Called for each new song, since the grids
// and the beat lines are measured in these lengths.
void TFirstGridWindow::UpdateLengths()
{
    lengths_ = GridLengthsOf(Song ? Song->ppQTickerRes : TickerResolution.PPQ);
}

// Shows another part, or none, and may be called again for the same one. Ownership of song and
// part stays with the caller; the grid keeps the plain pointers until the next call, so it has to
// be given new ones before either is deleted.
void TFirstGridWindow::SetPart(const TTapeSong *song, int32_t trackNr, const TPart *part, double ticksPerPixel,
                               int32_t topRow, int32_t scrollMax)
{
    // These two come first because they still need the old state: the note-off must reach the
    // device and track on which the key was started, and both are reset below.
    EndHeldKey();
    CancelDrag();
    const int32_t oldQuarter = lengths_.Quarter;
    Part = part;
    NoteFamily = nullptr;
    OutDevice = nullptr;
    TrackNr = -1;
    ScrollBars = 0;
    // The highest top row that scrolling during a drag may reach, see DragScrollTick.
    RowLimit = scrollMax + 1;
    Song = song;
    // A zoom that is zero, negative or not a number is ignored and the previous one stays, as the
    // column conversions divide by it.
    if (std::isfinite(ticksPerPixel) && ticksPerPixel > 0)
        TicksPerPixel = ticksPerPixel;
    spanCache_.Clear();
    UpdateLengths();
    // A sixteenth of 24 ticks at 96 per quarter becomes 24 * 480 / 96 = 120 at 480 per quarter. A
    // grid of 0 stays 0.
    if (lengths_.Quarter != oldQuarter) {
        // Grids set in ticks of another resolution follow it.
        auto rescale = [&](int32_t &ticks) {
            ticks = int32_t(std::lround(double(ticks) * lengths_.Quarter / std::max(1, oldQuarter)));
        };
        rescale(ViewGrid);
        rescale(StartGrid);
        rescale(LengthGrid);
    }
    if (!song) {
        InvalidatePicture();
        return;
    }
    // With a song but no usable track or part, the grid stays empty and goes back to bar 1. The
    // base's SetStartBar is called directly because the one of this class returns early when the
    // bar is unchanged.
    if (trackNr < 0 || !part || !song->Track(trackNr)) {
        Part = nullptr;
        TFirstPlayWindow::SetStartBar(1);
        TopRow = topRow;
        InvalidatePicture();
        return;
    }
    TrackNr = trackNr;
    // StartBar is kept over the change of part, but its tick is looked up again: in another song
    // the same bar can begin elsewhere.
    StartTick = song->TaktArtList.BarToTick(StartBar);
    TopRow = topRow;
    const TTrackHeader &track = *song->Track(trackNr);
    // Family and device stay null when the track has no instrument or its device can't be
    // resolved. The sound methods test OutDevice and then remain silent.
    if (const TInstrLib *library = owner_ ? owner_->Library() : nullptr; library && track.InstrDef) {
        TInstrResolution resolution;
        if (library->ResolveInstrDef(*track.InstrDef, resolution) < irNoDevice) {
            NoteFamily = resolution.Family;
            OutDevice = resolution.Device;
        }
    }
    // Marks of this part whose notes are gone; other parts keep theirs.
    const TNoteSpans &spans = Spans();
    // Needs the Part and TrackNr set above, since the index is searched in that track's part list.
    const int32_t index = PartIndex();
    RemoveGridMarksIf(SongMarks(*song), [&](const TMarkedObjBase &item) {
        if (!IsNoteGridMark(item, TrackNr, index))
            return false;
        const auto &mark = static_cast<const TMarkedMidiObj &>(item);
        // A mark survives only if a note with its start and key is there and still has the
        // velocity stored in Data2. A mark made at velocity 100 goes when the note now has 90.
        const int found = spans.NoteStartingAt(mark.PositionKey, mark.Data1);
        return found < 0 || spans[found].Velocity != mark.Data2;
    });
    InvalidatePicture();
    ViewChanged();
}

void TFirstGridWindow::SetQuantise(int startIndex, int lengthIndex)
{
    auto gridOf = [this](int index) -> int32_t {
        switch (index) {
        case 2: return lengths_.Quarter;
        case 3: return lengths_.Eighth;
        case 4: return lengths_.EighthTriplet;
        case 5: return lengths_.Sixteenth;
        case 6: return lengths_.SixteenthTriplet;
        case 7: return lengths_.ThirtySecond;
        case 8: return lengths_.ThirtySecondTriplet;
        default: return 0;
        }
    };
    StartGrid = gridOf(startIndex);
    LengthGrid = gridOf(lengthIndex);
}

// An unchanged bar causes no repaint, though bar 1 still sets its tick, which is 0 whatever the
// bar map holds. Without a song there is no map to find another bar's tick, so the call is
// ignored.
void TFirstGridWindow::SetStartBar(int32_t bar)
{
    if (bar == StartBar) {
        if (bar == 1)
            StartTick = 0;
        return;
    }
    if (!Song)
        return;
    TFirstPlayWindow::SetStartBar(bar);
}

// The row is remembered per track, the bar in SaveBarPosition per part. Where DrumKeyOfRow knows a
// key for the row, that key is kept in place of the row number, so whoever restores the value has
// to turn it back into a row.
void TFirstGridWindow::SaveRowPosition(int32_t trackNr, int32_t row)
{
    if (!Part || !Song || !Song->Track(trackNr))
        return;
    if (const int key = DrumKeyOfRow(row); key >= 0)
        row = key;
    KeepGridScrollRow(*Song, trackNr, row);
}

void TFirstGridWindow::SaveBarPosition(int32_t bar)
{
    if (Part && Song)
        KeepPartViewBar(*Song, *Part, bar);
}

// One row at most is highlighted, -1 meaning none. A second call with the same row switches it
// off.
void TFirstGridWindow::ToggleRowHighlight(int32_t row)
{
    HighlightRow = HighlightRow == row ? -1 : row;
    InvalidatePicture();
}

// low and high are limits in pixels per quarter note, and low must not exceed high, or std::clamp
// gets its bounds reversed. With 96 ticks per quarter, low 8 and high 96, the zoom stays between
// 96 / 96 = 1 and 96 / 8 = 12 ticks per pixel. A positive delta zooms out.
void TFirstGridWindow::ZoomBy(int32_t low, int32_t high, double delta)
{
    const double quarter = lengths_.Quarter;
    const double value = std::clamp(TicksPerPixel + delta, quarter / std::max(1, high), quarter / std::max(1, low));
    SetZoom(value);
}

// Has to follow a change of the part's notes: marks, painting and editing all work from the cached
// spans, not from the notes themselves.
void TFirstGridWindow::NotesChanged()
{
    spanCache_.Clear();
    InvalidatePicture();
}

// Takes song ticks. The whole span cache goes, but only the columns of the range are painted
// again, over the full height.
void TFirstGridWindow::NotesChangedBetween(int64_t from, int64_t to)
{
    spanCache_.Clear();
    // A note's face reaches a few pixels beyond its ticks.
    constexpr int32_t margin = 8;
    InvalidateArea({ColumnOf(from) - margin, 0, ColumnOf(to) + margin, height()});
}

// Both bars are included, so the range runs to the start of the bar after toBar. Bar 3 to bar 3
// covers the ticks from the start of bar 3 to the start of bar 4.
void TFirstGridWindow::NotesChangedInBars(const TTaktArtListe &bars, int32_t fromBar, int32_t toBar)
{
    NotesChangedBetween(bars.BarToTick(fromBar), bars.BarToTick(toBar + 1));
}

void TFirstGridWindow::MarksChanged()
{
    InvalidatePicture();
}

// ---- Queries ----------------------------------------------------------------------

int32_t TFirstGridWindow::PartStartTick() const
{
    return Part ? Part->PartStart : 0;
}

// PartEnd is the last tick inside the part, hence the + 1: a part from 0 to 383 is 384 ticks long.
// Without a part the length is 0.
int32_t TFirstGridWindow::PartLength() const
{
    return Part ? Part->PartEnd - Part->PartStart + 1 : 0;
}

const TTrackHeader *TFirstGridWindow::Track() const
{
    return Song && TrackNr > 0 ? Song->Track(TrackNr) : nullptr;
}

// Gives -1 without a track or part. The number is that of the part's present place in the track.
int32_t TFirstGridWindow::PartIndex() const
{
    const TTrackHeader *track = Track();
    return track && Part ? track->Parts->IndexOf(Part) : -1;
}

// Without a part a shared empty list comes back, so callers can search it without a test. The
// reference points into the cache and must not be used after NotesChanged or SetPart has cleared
// it.
const TNoteSpans &TFirstGridWindow::Spans()
{
    static const TNoteSpans none;
    return Part ? spanCache_.Of(*Part) : none;
}

// Takes a song tick and gives the nearest column, negative left of the window. With StartTick 384
// and 3 ticks per pixel, tick 480 lies at (480 - 384) / 3 = 32. Far away ticks are saturated
// instead of overflowing.
int32_t TFirstGridWindow::ColumnOf(int64_t tick) const
{
    if (TicksPerPixel <= 0)
        return 0;
    return SaturatedTick(std::nearbyint(double(tick - StartTick) / TicksPerPixel));
}

// The reverse of ColumnOf, in song ticks: column 32 at 3 ticks per pixel and StartTick 384 gives
// 96 + 384 = 480. Several ticks share a column, so the way there and back can lose up to about
// half a column's ticks.
int32_t TFirstGridWindow::AbsTickAt(int32_t x) const
{
    return SaturatedTick(std::nearbyint(double(x) * TicksPerPixel) + StartTick);
}

// Counted from the part's start, as notes and marks are, and negative left of the part. The
// subtraction is done in double so that it can't overflow before it is saturated.
int32_t TFirstGridWindow::PartTickAt(int32_t x) const
{
    return SaturatedTick(double(AbsTickAt(x)) - PartStartTick());
}

// The columns are cut to the window when the part is in view. On false they are already written
// but not cut, so the caller must not use them.
bool TFirstGridWindow::PartColumns(const TPart &part, int32_t &x1, int32_t &x2) const
{
    x1 = ColumnOf(part.PartStart);
    x2 = ColumnOf(part.PartEnd);
    if (x1 >= width() || x2 <= 0)
        return false;
    x1 = std::max(x1, 0);
    x2 = std::min(x2, width());
    return true;
}

// One more column on each side and rounding outwards, so that a note or line which only touches
// the edge of the area is still found.
void TFirstGridWindow::AreaTicks(const TRect &area, int64_t &from, int64_t &to) const
{
    from = int64_t(std::floor(StartTick + (area.Left - 1) * TicksPerPixel));
    to = int64_t(std::ceil(StartTick + (area.Right + 1) * TicksPerPixel));
}

// ---- Marks -------------------------------------------------------------------------

TMarkedMidiObj *TFirstGridWindow::AddMark(int32_t tick, int32_t offTick, uint8_t key, uint8_t velocity)
{
    // Adds without looking for an existing mark and without testing Song or Part; the callers do
    // both first. Ticks count from the part's start, tick being the sort key and offTick the
    // note's end, which UnmarkNote reads back from Tick.
    TMarkedList &list = SongMarks(*Song);
    const int32_t index = PartIndex();
    auto item = std::make_unique<TMarkedMidiObj>(mkMidi, tick, nullptr, index, offTick, TrackNr);
    item->Status = 0x90;
    item->Data1 = key;
    item->Data2 = velocity;
    item->LineIndex = TrackNr;
    item->BarIndex = index;
    item->Spare = list.Count();   // the order number
    TMarkedMidiObj *raw = item.get();
    // Marks come mostly in tick order: appended without a search.
    if (list.Count() == 0 || list.Marked(list.Count() - 1)->PositionKey <= tick)
        list.Add(std::move(item));
    else
        list.InsertMarked(std::move(item));
    return raw;
}

// Returns false when the note is marked already or there is no part, so no note gets a second mark
// this way. The ticks count from the part's start and are moved to song ticks only for the
// repaint.
bool TFirstGridWindow::MarkNote(int32_t tick, int32_t offTick, uint8_t key, uint8_t velocity)
{
    if (!Song || !Part || IsMarked(tick, key))
        return false;
    AddMark(tick, offTick, key, velocity);
    DrawNoteMark(true, int64_t(PartStartTick()) + tick, int64_t(PartStartTick()) + offTick, key);
    return true;
}

void TFirstGridWindow::UnmarkNote(int32_t tick, uint8_t key)
{
    if (!Song || !Part)
        return;
    const int32_t index = PartIndex();
    // The end is read from the mark itself before it is destroyed, to know the area to paint
    // again. The repaint below takes at least one tick, even for a mark without length.
    int32_t end = tick;
    const int removed = RemoveGridMarksIf(SongMarks(*Song), [&](const TMarkedObjBase &item) {
        if (!IsNoteGridMark(item, TrackNr, index) || item.PositionKey != tick)
            return false;
        const auto &mark = static_cast<const TMarkedMidiObj &>(item);
        if (mark.Data1 != key)
            return false;
        end = mark.Tick;
        return true;
    });
    if (removed > 0)
        DrawNoteMark(false, int64_t(PartStartTick()) + tick, int64_t(PartStartTick()) + std::max(end, tick + 1), key);
}

// Walks the whole marked list on each call. Loops over many notes take the sorted list of
// MarkKeys() once instead.
bool TFirstGridWindow::IsMarked(int32_t start, uint8_t key) const
{
    if (!Song)
        return false;
    const int32_t index = PartIndex();
    const TMarkedList &list = Song->MarkedList;
    for (int i = 0; i < list.Count(); ++i) {
        const TMarkedObjBase &item = *list.Marked(i);
        if (IsNoteGridMark(item, TrackNr, index) && item.PositionKey == start &&
            static_cast<const TMarkedMidiObj &>(item).Data1 == key)
            return true;
    }
    return false;
}

// Counts the marks of this part alone, and also those whose note no longer exists. MarkedNotes()
// leaves the latter out, so it can be empty although this returns true.
bool TFirstGridWindow::HasMarks() const
{
    if (!Song || !Part)
        return false;
    const int32_t index = PartIndex();
    const TMarkedList &list = Song->MarkedList;
    for (int i = 0; i < list.Count(); ++i)
        if (IsNoteGridMark(*list.Marked(i), TrackNr, index))
            return true;
    return false;
}

std::vector<TGridMark> TFirstGridWindow::MarkedNotes() const
{
    std::vector<TGridMark> marks;
    if (!Song || !Part)
        return marks;
    // The cast is needed because Spans() may fill the cache. The notes are taken from the spans,
    // not from the marks, so end and velocity are those the note has now; marks without a note are
    // passed over.
    const TNoteSpans &spans = const_cast<TFirstGridWindow *>(this)->Spans();
    const int32_t index = PartIndex();
    const TMarkedList &list = Song->MarkedList;
    std::vector<std::pair<int32_t, TGridMark>> ordered;
    for (int i = 0; i < list.Count(); ++i) {
        const TMarkedObjBase &item = *list.Marked(i);
        if (!IsNoteGridMark(item, TrackNr, index))
            continue;
        const auto &mark = static_cast<const TMarkedMidiObj &>(item);
        const int found = spans.NoteStartingAt(mark.PositionKey, mark.Data1);
        if (found < 0)
            continue;
        // Spare is the order number given by AddMark. The list itself is sorted by tick, so
        // without the sort below the note marked first could not be told. Equal numbers stay in
        // list order.
        ordered.push_back({mark.Spare, {spans[found].Start, spans[found].End, spans[found].Key, spans[found].Velocity}});
    }
    // The order in which they were marked.
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (auto &entry : ordered)
        marks.push_back(entry.second);
    return marks;
}

// Start tick and key packed into one number per mark and sorted, ready for std::binary_search. It
// is a snapshot: marks added later are not in it.
std::vector<int64_t> TFirstGridWindow::MarkKeys() const
{
    std::vector<int64_t> keys;
    if (!Song || !Part)
        return keys;
    const int32_t index = PartIndex();
    const TMarkedList &list = Song->MarkedList;
    for (int i = 0; i < list.Count(); ++i) {
        const TMarkedObjBase &item = *list.Marked(i);
        if (IsNoteGridMark(item, TrackNr, index))
            keys.push_back(MarkKey(item.PositionKey, static_cast<const TMarkedMidiObj &>(item).Data1));
    }
    std::sort(keys.begin(), keys.end());
    return keys;
}

// Drops the marks of this part only, unless keep is set. Despite its name, RedrawMarks(false) is
// what removes them from the list.
void TFirstGridWindow::UnmarkAll(bool keep)
{
    if (!keep && HasMarks())
        RedrawMarks(false);
}

void TFirstGridWindow::KeyPressed(int key)
{
    if (key == Qt::Key_Delete && HasMarks())
        DeleteMarked();
}

// The controller lane leaves Delete to its form: it deletes no notes itself.
bool TFirstGridWindow::TakesDelete() const
{
    return GridKind != gkLane;
}

namespace {

// Delete with Ctrl, Alt or Meta is another key: no note goes.
bool PlainDelete(int key, Qt::KeyboardModifiers modifiers)
{
    return key == Qt::Key_Delete && !(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

}  // namespace

// This is where Delete acts. keyPressEvent only accepts the key, so that it doesn't travel on to
// the parent widget.
void TFirstGridWindow::KeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    TFirstPlayWindow::KeyDown(key, modifiers);
    if (TakesDelete() && PlainDelete(key, modifiers))
        KeyPressed(key);
}

void TFirstGridWindow::keyPressEvent(QKeyEvent *event)
{
    TFirstPlayWindow::keyPressEvent(event);
    if (PlainDelete(event->key(), event->modifiers()) && TakesDelete())
        event->accept();
    else if (!Pressed && Song && GridKey(event->key(), event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier |
                                                                             Qt::AltModifier)))
        event->accept();
}

bool TFirstGridWindow::event(QEvent *event)
{
    // Ctrl+A marks the notes here, before a window's item takes the key.
    if (event->type() == QEvent::ShortcutOverride) {
        // Accepting a ShortcutOverride makes Qt deliver the key to this window as a normal key
        // press instead of triggering a shortcut. TakesClipKey is asked here and again in GridKey,
        // so a key claimed now is also used then.
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_A && key->modifiers() == Qt::ControlModifier && GridKind != gkLane) ||
            TakesClipKey(key->key(), key->modifiers())) {
            event->accept();
            return true;
        }
    }
    return TFirstPlayWindow::event(event);
}

// Returns whether the key was used; false leaves it to others. The caller has to make sure that
// Song is set. The keys that go with Ctrl and the zoom keys are tested first, because after them
// any modifier ends the search.
bool TFirstGridWindow::GridKey(int key, Qt::KeyboardModifiers modifiers)
{
    const TPart *part = EditedPart();
    if (modifiers == Qt::ControlModifier && key == Qt::Key_A && GridKind != gkLane) {
        MarkAllNotes();
        return true;
    }
    if (TakesClipKey(key, modifiers)) {
        ClipKey(key);
        return true;
    }
    if (const int zoom = ZoomKeyStep(key, modifiers); zoom && owner_) {
        owner_->ZoomStep(zoom > 0);
        return true;
    }
    if (modifiers != Qt::NoModifier)
        return false;
    // A page is one row less than the window shows, so one row stays in sight: a height of 300
    // with rows of 10 scrolls by 29. Small windows still move by one row.
    const int32_t rows = std::max(1, height() / std::max(1, RowHeight) - 1);
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter opens the note marked first; only when none can be opened does CursorEnter get its
        // turn.
        return GridKind != gkLane && (OpenMarkedNote() || CursorEnter());
    case Qt::Key_Home:
    case Qt::Key_End: {
        // The part's first or last bar, or the song's without a part.
        const TTaktArtListe &map = Song->TaktArtList;
        const int32_t first = part ? map.BarAtTick(part->PartStart) : 1;
        const int32_t last = part ? map.BarAtTick(std::max(part->PartStart, part->PartEnd - 1))
                                  : std::max(1, Song->MinBarCount);
        ScrollToBar(key == Qt::Key_Home ? first : last);
        return true;
    }
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        if (GridKind == gkLane)
            return false;
        ScrollToRow(std::max(0, TopRow + (key == Qt::Key_PageUp ? -rows : rows)));
        return true;
    default:
        return false;
    }
}

// A clip key is taken only when it would do something: copy and cut need a mark, paste needs a
// filled clipboard. Otherwise the key stays free for the window's own shortcuts.
bool TFirstGridWindow::TakesClipKey(int key, Qt::KeyboardModifiers modifiers) const
{
    if (modifiers != Qt::ControlModifier || GridKind == gkLane || !Song || !Part)
        return false;
    switch (key) {
    case Qt::Key_C:
    case Qt::Key_X: return HasMarks();
    case Qt::Key_V: return !NoteClip().Empty();
    default: return false;
    }
}

void TFirstGridWindow::ClipKey(int key)
{
    // The step is named after the key, not after the note edit it makes.
    const TStepName name(*Song, key == Qt::Key_V ? GridPasteNotesText : GridCutNotesText);
    if (key == Qt::Key_V) {
        PasteNoteClip();
        return;
    }
    // The notes are copied before the cut removes them and their marks. The song's resolution goes
    // along with them, since a paste may come in a song with another one.
    NoteClip().Take(MarkedNoteRecords(), Song->ppQTickerRes);
    if (key == Qt::Key_X)
        DeleteMarked();
}

// Pastes at the play position, given as a tick from the part's start. If nothing can be placed,
// the method ends before the old marks are dropped.
void TFirstGridWindow::PasteNoteClip()
{
    TNoteList notes =
        NoteClip().PlacedAt(PlayTick() - Part->PartStart, Song->ppQTickerRes, PartLength(), *Part->Notes);
    if (notes.empty())
        return;
    // The pasted notes are marked instead of what was.
    std::vector<TSaveObj> remark;
    // Start and key are noted down beforehand because the note records are moved into ApplyNotes.
    // RemarkNotes then finds the notes again by these two values.
    for (const auto &note : notes)
        remark.push_back({note->StartTick, note->Key});
    UnmarkAll(false);
    ApplyNotes(std::move(notes), {});
    RemarkNotes(remark);
}

// Returns false only if no marked note was found, which lets Enter go on to CursorEnter. A
// cancelled dialog or one closed without a change returns true, as the key has been used.
bool TFirstGridWindow::OpenMarkedNote()
{
    const std::vector<TGridMark> marks = MarkedNotes();
    if (!Song || !Part || marks.empty())
        return false;
    const TNoteSpans &spans = Spans();
    const int found = spans.NoteStartingAt(marks.front().Start, marks.front().Key);
    if (found < 0)
        return false;
    // A copy, not a reference into the cache, since the dialog runs its own event loop before the
    // values are needed again.
    const TNoteSpan note = spans[found];
    const int32_t partStart = Part->PartStart, partLength = PartLength();
    TEventDlg dialog(this);
    // The dialog works in song ticks, the note in ticks of its part, so the part's start is added
    // here and taken off again afterwards.
    dialog.SetupNote(Song->TaktArtList, partStart, partStart + partLength - 1, partStart + note.Start,
                     note.End - note.Start, note.Key, note.Velocity, note.OffVelocity);
    if (dialog.exec() != QDialog::Accepted)
        return true;
    int32_t tick = 0, length = 0, key = 0, velocity = 0, release = 0;
    dialog.GetNoteValues(tick, length, key, velocity, release);
    // The note stays inside its part.
    const int32_t start = std::clamp(tick - partStart, 0, partLength - 1);
    // The length is cut at the part's end: in a part of 384 ticks a note set to start 380 and
    // length 20 keeps 384 - 380 = 4 ticks.
    length = std::clamp(length, 1, partLength - start);
    std::unique_ptr<TNoteMsg> old = NoteRecord(note);
    // Built as a copy of the old record, so whatever the dialog doesn't offer is carried over.
    auto changed = TNoteMsg::CreateCopy(*old);
    changed->StartTick = start;
    changed->Length = length;
    changed->Key = uint8_t(std::clamp(key, 0, 127));
    changed->Velocity = uint8_t(std::clamp(velocity, 1, 127));
    changed->OffVelocity = uint8_t(std::clamp(release, 0, 127));
    // Confirming the dialog with the same values must not leave an edit behind.
    if (changed->StartTick == old->StartTick && changed->Length == old->Length && changed->Key == old->Key &&
        changed->Velocity == old->Velocity && changed->OffVelocity == old->OffVelocity)
        return true;
    // Read before changed is moved into the list on the way to the edit.
    std::vector<TSaveObj> remark{{changed->StartTick, changed->Key}};
    TNoteList newNotes, oldNotes;
    newNotes.push_back(std::move(changed));
    oldNotes.push_back(std::move(old));
    ApplyKeptApart(std::move(newNotes), std::move(oldNotes), std::move(remark), {});
    return true;
}

void TFirstGridWindow::FocusArrived()
{
    if (owner_)
        owner_->WOXFarbverlaufClick();
}

void TFirstGridWindow::MarkAllNotes()
{
    if (!Song || !Part)
        return;
    // Taken once before the loop, so each note costs a binary search instead of a walk over all
    // marks. The marks are added without a repaint of their own; one for the whole picture follows
    // at the end.
    const std::vector<int64_t> marked = MarkKeys();
    for (const TNoteSpan &s : Spans().All())
        if (!std::binary_search(marked.begin(), marked.end(), MarkKey(s.Start, s.Key)))
            AddMark(s.Start, s.End, s.Key, s.Velocity);
    InvalidatePicture();
}

// Both ticks and both keys are included, and the ticks count from the part's start. Only a note's
// start decides: one that begins before fromTick and sounds into the range is not marked.
void TFirstGridWindow::MarkNotesInRange(int32_t fromTick, int32_t toTick, int lowKey, int highKey)
{
    if (!Song || !Part)
        return;
    const std::vector<int64_t> marked = MarkKeys();
    const std::vector<TNoteSpan> &all = Spans().All();
    // Relies on the spans being sorted by start tick; the loop below also stops at the first start
    // behind toTick.
    auto first = std::partition_point(all.begin(), all.end(), [&](const TNoteSpan &s) { return s.Start < fromTick; });
    for (auto it = first; it != all.end() && it->Start <= toTick; ++it)
        if (it->Key >= lowKey && it->Key <= highKey &&
            !std::binary_search(marked.begin(), marked.end(), MarkKey(it->Start, it->Key))) {
            AddMark(it->Start, it->End, it->Key, it->Velocity);
            DrawNoteMark(true, int64_t(PartStartTick()) + it->Start, int64_t(PartStartTick()) + it->End, it->Key);
        }
}

// Extends the marks to a tick. With the outer marks at 96 and 192, tick 384 marks the notes from
// 192 to 384, tick 0 those from 0 to 96, and tick 150 fills the gap between 96 and 192. The ends
// are looked up in the whole marked list, not just among this part's marks.
void TFirstGridWindow::MarkRangeToTick(int32_t tick)
{
    if (!Song)
        return;
    const TMarkedNotenObj *first = Song->MarkedList.FirstMarkedNoteByPosition();
    const TMarkedNotenObj *last = Song->MarkedList.LastMarkedNoteByPosition();
    if (!first || !last)
        return;
    const int32_t a = first->PositionKey;
    const int32_t b = last->PositionKey;
    if (b < tick)
        MarkNotesInRange(b, tick, 0, 127);
    else if (tick < a)
        MarkNotesInRange(tick, a, 0, 127);
    else
        MarkNotesInRange(a, b, 0, 127);
}

// With true the marks stay and only their notes are painted again; with false the marks of this
// part are taken out of the song's list.
void TFirstGridWindow::RedrawMarks(bool draw)
{
    if (!Song || !Part)
        return;
    const int64_t partStart = PartStartTick();
    if (draw) {
        for (const TGridMark &mark : MarkedNotes())
            DrawNoteMark(true, partStart + mark.Start, partStart + mark.End, mark.Key);
        return;
    }
    // Collected before the removal, as afterwards nothing would tell which areas need painting.
    const std::vector<TGridMark> marks = MarkedNotes();
    const int32_t index = PartIndex();
    RemoveGridMarksIf(SongMarks(*Song),
                      [&](const TMarkedObjBase &item) { return IsNoteGridMark(item, TrackNr, index); });
    for (const TGridMark &mark : marks)
        DrawNoteMark(false, partStart + mark.Start, partStart + mark.End, mark.Key);
}

// Used after an edit, when the notes are new objects. Entries whose note isn't found at the same
// start and key are skipped, and notes marked already keep their one mark.
void TFirstGridWindow::RemarkNotes(const std::vector<TSaveObj> &list)
{
    const TNoteSpans &spans = Spans();
    for (const TSaveObj &save : list) {
        const int found = spans.NoteStartingAt(save.Tick, save.Key);
        if (found >= 0)
            MarkNote(spans[found].Start, spans[found].End, spans[found].Key, spans[found].Velocity);
    }
}

// A plain press on an unmarked note replaces the marks, a toggling one adds to them. A plain press
// on a marked note leaves all marks alone and sets wasMarked, so several marked notes can be
// dragged by any of them. Only a note toggled off returns false.
bool TFirstGridWindow::MarkPressedNote(const TNoteSpan &s, bool toggle, bool &wasMarked)
{
    wasMarked = false;
    if (!IsMarked(s.Start, s.Key)) {
        if (!toggle && HasMarks())
            UnmarkAll(false);
        MarkNote(s.Start, s.End, s.Key, s.Velocity);
        return true;
    }
    if (toggle) {
        UnmarkNote(s.Start, s.Key);
        return false;
    }
    wasMarked = true;
    return true;
}

void TFirstGridWindow::DeleteMarked()
{
    if (!Song || !Part)
        return;
    ClearPlayedActivity(*Song);
    // The records are made while the marks still exist and their notes are still in the part. In
    // the other order MarkedNotes() would find nothing to delete.
    TNoteList list = NotesOfMarks(MarkedNotes());
    RedrawMarks(false);
    if (!list.empty() && owner_) {
        owner_->NoteEdit(neDelete, GridKind, HasDevice(), std::move(list), Part, TrackNr);
        NotesChanged();
    }
}

// Previews the new lengths: the left edges stay and the right ones follow the pointer. A pointer
// pulled beyond a note's start would turn its rectangle round, hence the min and max.
void TFirstGridWindow::LengthDragMove(int32_t x, int32_t)
{
    SetGridCursor(crSizeWestEast);
    std::vector<TRect> rects;
    const int64_t partStart = PartStartTick();
    for (const TGridMark &mark : MarkedNotes()) {
        const int32_t row = RowOfKey(mark.Key);
        // INT32_MIN stands for a key without a row and is tested first, before it enters the
        // multiplication. Notes above or below the window need no outline.
        if (row == INT32_MIN || (row + 1) * RowHeight <= 0 || row * RowHeight >= height())
            continue;
        const int32_t x1 = ColumnOf(partStart + mark.Start);
        const int32_t x2 = ColumnOf(partStart + mark.End) + (x - DownPoint.X);
        rects.push_back({std::min(x1, x2), row * RowHeight, std::max(x1, x2) + 1, (row + 1) * RowHeight});
    }
    if (rects.empty())
        ClearDragFeedback();
    else
        SetOverlay(TOverlayKind::DragFeedback, std::move(rects), true);
}

void TFirstGridWindow::LengthDragUp(int32_t x, int32_t)
{
    ClearDragFeedback();
    // The pointer's way becomes ticks and is the same for all marked notes: 10 pixels at 3 ticks
    // per pixel lengthen each by 30. If it rounds to 0, no edit is made.
    const int32_t delta = SaturatedTick(std::nearbyint((x - DownPoint.X) * TicksPerPixel));
    if (delta != 0)
        ChangeMarkedLengths(delta);
    SetWindowCursor(0);
}

void TFirstGridWindow::CallMouseRUp(int32_t x, int32_t y)
{
    if (owner_)
        owner_->GridRightClick(x + pos().x(), y);
}

std::vector<std::pair<const TPart *, TRect>> TFirstGridWindow::OtherPartsIn(const TRect &area) const
{
    // Each range is the part's columns cut to the area painted. The edited part is left out
    // because it is painted separately.
    std::vector<std::pair<const TPart *, TRect>> parts;
    const TTrackHeader *track = Track();
    for (int i = 0; track && i < track->Parts->Count(); ++i) {
        const TPart *other = track->Parts->Part(i);
        int32_t x1 = 0, x2 = 0;
        if (!other || other == Part || !PartColumns(*other, x1, x2))
            continue;
        const TRect range{std::max(x1, area.Left), area.Top, std::min(x2, area.Right), area.Bottom};
        if (range.Right > range.Left)
            parts.emplace_back(other, range);
    }
    return parts;
}

std::vector<const TPart *> TFirstGridWindow::OtherTrackParts() const
{
    std::vector<const TPart *> parts;
    for (int i = 0; Song && i < Song->SelectedParts.Count(); ++i) {
        const TSelListObject *entry = Song->SelectedParts.Entry(i);
        const TTrackHeader *track = entry ? Song->Track(entry->TrackNr) : nullptr;
        if (track && entry->Part && track->TrackType == 2 && entry->TrackNr != TrackNr && entry->Part != Part)
            parts.push_back(entry->Part);
    }
    return parts;
}

void TFirstGridWindow::DrawNoteMark(bool, int64_t start, int64_t end, int key)
{
    // Paints nothing itself but asks for a repaint of the note's rectangle. The picture takes its
    // marks from the list, so the list has to be changed before the call.
    const TRect r = NoteRect(start, end, key);
    if (r.Right > r.Left)
        InvalidateArea(r);
}

void TFirstGridWindow::PaintPartsPicture(TWOX_Canvas &canvas, const TRect &area, int32_t beatCell,
                                         bool showOtherTracks)
{
    // The layers go from back to front: the outside rows over the whole area, the edited part's
    // rows and beat lines, the other parts, then other tracks if wanted. Each covers what lies
    // beneath it.
    PaintRowBand(canvas, area, TRowBand::Outside);
    if (!Song || !Part)
        return;
    int32_t x1 = 0, x2 = 0;
    if (PartColumns(*Part, x1, x2)) {
        const TRect range{std::max(x1, area.Left), area.Top, std::min(x2, area.Right), area.Bottom};
        if (range.Right > range.Left) {
            PaintRowBand(canvas, range, TRowBand::Edited);
            PaintBeatLines(canvas, range, 0, height(), Part->PartStart, Part->PartEnd, beatCell, true);
        }
    }
    for (const auto &[other, range] : OtherPartsIn(area)) {
        PaintRowBand(canvas, range, TRowBand::Other);
        // The columns are asked for again because range is cut to the area, and the border lines
        // belong at the part's real edges.
        PartColumns(*other, x1, x2);
        for (int32_t x : {x1, x2})
            if (x >= area.Left - 1 && x <= area.Right)
                canvas.DrawLine(x, area.Top, x, area.Bottom, Colors.OutsideBlackRow);
        PaintGridEvents(canvas, area, *other, false);
    }
    if (showOtherTracks)
        for (const TPart *other : OtherTrackParts())
            PaintGridEvents(canvas, area, *other, false);
    // Last, so the notes that can be edited lie on top of those of other parts and tracks.
    PaintGridEvents(canvas, area, *Part, true);
}

// Asks for a repaint of the note's area only; the note itself stays in the part.
void TFirstGridWindow::EraseNote(int32_t start, int32_t end, int key)
{
    DrawNoteMark(false, int64_t(PartStartTick()) + start, int64_t(PartStartTick()) + end, key);
}

TRect TFirstGridWindow::GhostRect(int64_t start, int64_t end, int key, int32_t rowOffset) const
{
    const int32_t row = RowOfKey(key);
    if (row == INT32_MIN)
        return {};
    // A positive rowOffset moves the ghost up: row 5 with offset 2 and rows of 10 pixels gives a
    // top of (5 - 2) * 10 - 1 = 29. The ghost is at least one pixel wide, whatever the zoom.
    const int32_t top = (row - rowOffset) * RowHeight - 1;
    const int32_t x1 = ColumnOf(start);
    const int32_t x2 = std::max(x1 + 1, ColumnOf(end));
    return {x1, top, x2, top + RowHeight};
}

// ---- Feedback ----------------------------------------------------------------------

void TFirstGridWindow::ShowRubberBand(int32_t x, int32_t y)
{
    SetWindowCursor(crMultiSelect);
    // Min and max let the band be drawn in any direction from the press point. The right and
    // bottom edges lie outside the rectangle, so 1 is added to include the pointer's pixel.
    const TRect band{std::min(DownPoint.X, x), std::min(DownPoint.Y, y), std::max(DownPoint.X, x) + 1,
                     std::max(DownPoint.Y, y) + 1};
    SetOverlay(TOverlayKind::RubberBand, {band}, true, psDot);
    CornerPoint = {x, y};
}

void TFirstGridWindow::ClearRubberBand()
{
    ClearOverlay(TOverlayKind::RubberBand);
}

void TFirstGridWindow::RectSelectMove(int32_t x, int32_t y)
{
    ShowRubberBand(x, y);
}

std::vector<TRect> TFirstGridWindow::GhostRects(int32_t dx, int32_t dy) const
{
    std::vector<TRect> rects;
    // The offsets are subtracted below, so positive ones move the ghosts left and up.
    const int32_t ticks = SaturatedTick(std::nearbyint(DragColumns(dx, dy) * TicksPerPixel));
    // The division cuts towards zero: with rows of 10 pixels, -9 to 9 stays on the same row and
    // -10 is the first step to the next.
    const int32_t rows = RowHeight > 0 ? dy / RowHeight : 0;
    const int64_t partStart = PartStartTick();
    for (const TGridMark &mark : MarkedNotes()) {
        // The key grid's ghosts stand where the drop snaps the notes.
        int32_t start = mark.Start - ticks, end = mark.End - ticks;
        // A drag straight up or down has no tick offset and is left unquantised, so notes that lie
        // off the grid keep their time.
        if (GridKind == gkKeyGrid && ticks != 0)
            QuantiseNote(mark.Key, mark.Start - ticks, mark.End - ticks, start, end, false);
        const TRect r = GhostRect(partStart + start, partStart + end, mark.Key, rows);
        if (r.Right > r.Left && r.Right > 0 && r.Left < width() && r.Bottom > 0 && r.Top < height())
            rects.push_back(r);
    }
    return rects;
}

void TFirstGridWindow::ShowDragGhosts(int32_t dx, int32_t dy)
{
    std::vector<TRect> rects = GhostRects(dx, dy);
    if (rects.empty())
        ClearOverlay(TOverlayKind::DragFeedback);
    else
        SetOverlay(TOverlayKind::DragFeedback, std::move(rects), true);
}

void TFirstGridWindow::ClearDragFeedback()
{
    ClearOverlay(TOverlayKind::DragFeedback);
}

void TFirstGridWindow::SetGridCursor(int id)
{
    if (id == crSizeWestEast)
        setCursor(Qt::SizeHorCursor);
    else if (id == crSizeNorthSouth)
        setCursor(Qt::SizeVerCursor);
    else
        SetWindowCursor(id);
}

// Whatever ends a drag early must take away its overlays and silence its key, as no drop follows
// to do so.
void TFirstGridWindow::DragCancelled()
{
    ClearRubberBand();
    ClearDragFeedback();
    EndHeldKey();
}

void TFirstGridWindow::hideEvent(QHideEvent *event)
{
    // Keeps a held key from sounding on while the grid is out of sight.
    EndHeldKey();
    TFirstPlayWindow::hideEvent(event);
}

// ---- Hooks of the base ----------------------------------------------------------------

void TFirstGridWindow::HoldTimerTick()
{
    // A press turns into a drag only if it is still a plain press when the timer fires. Ctrl is
    // read at that moment, not when the button went down, and decides between copy and move.
    if (DragMode != dmPress)
        return;
    StopHoldTimer();
    if (CtrlHeld()) {
        DragMode = dmCopyDrag;
        SetWindowCursor(crCopy);
    } else {
        DragMode = dmMoveDrag;
        SetWindowCursor(crMove);
    }
}

void TFirstGridWindow::MoveDragDrop(int32_t x, int32_t y)
{
    MoveMarkedNotes(x, y, true, true);
}

void TFirstGridWindow::CopyDragDrop(int32_t x, int32_t y)
{
    MoveMarkedNotes(x, y, false, true);
}

// Looks at the note marked first only, and scrolls just as far as needed for the row.
void TFirstGridWindow::KeepMarksInView()
{
    const std::vector<TGridMark> marks = MarkedNotes();
    if (marks.empty() || !Song || !Part)
        return;
    const TGridMark &mark = marks.front();
    const int32_t rows = std::max(1, height() / std::max(1, RowHeight));
    // The row counts from the top of the window. With TopRow 40, 20 visible rows and the note in
    // row 25, the new top row is 40 + 25 - 20 + 1 = 46, which puts the note in the last row.
    const int32_t row = RowOfKey(mark.Key);
    if (row < 0)
        ScrollToRow(std::max(0, TopRow + row));
    else if (row >= rows)
        ScrollToRow(TopRow + row - rows + 1);
    const int32_t start = PartStartTick() + mark.Start, end = PartStartTick() + mark.End;
    // Scrolls when either end is outside, bringing the bar of the note's start to the left edge.
    // ScrollToBar counts positions from 0, hence the - 1.
    if (start < XToTick(0) || end > XToTick(std::max(0, width() - 1)))
        ScrollToBar(std::max(0, Song->TaktArtList.BarAtTick(start) - 1));
}

// The position counts from 0 and the start bar from 1. With an owner the request goes there
// instead of moving this window alone, or ruler and grid would part.
void TFirstGridWindow::ScrollToBar(int32_t position)
{
    if (owner_)
        owner_->ScrollToBar(position);
    else
        SetStartBar(position + 1);
}

void TFirstGridWindow::ScrollToRow(int32_t row)
{
    if (owner_)
        owner_->ScrollToRow(row);
    else
        SetTopRow(row);
}

// Called while the pointer is held outside the window during a drag. It moves by one bar or a few
// rows per call, horizontal scrolling coming first.
void TFirstGridWindow::DragScrollTick(int32_t x, int32_t y)
{
    if (!Part || !Song)
        return;
    const int32_t firstBar = Part->StartTaktNr + 1;
    // The press point travels with the picture, so that a drag still starts from the same note. At
    // 3 ticks per pixel, one bar of 384 ticks to the left moves it 128 pixels to the right. The
    // overlays drawn for the old position are removed.
    auto shiftDown = [&](int32_t dx, int32_t dy) {
        DownPoint = {DownPoint.X + dx, DownPoint.Y + dy};
        ClearDragFeedback();
        if (DragMode == dmRectSelect)
            ClearRubberBand();
    };
    if (x < 0 && HorzDragScroll) {
        // Scrolling to the left ends at the part's first bar.
        if (StartBar <= firstBar)
            return;
        const int32_t previous = Song->TaktArtList.BarToTick(StartBar - 1);
        // Worked out before the scroll, since that changes StartTick and StartBar. The position
        // StartBar - 2 counts from 0 and so means the bar before the present one.
        shiftDown(int32_t(std::nearbyint((StartTick - previous) / TicksPerPixel)), 0);
        ScrollToBar(StartBar - 2);
        return;
    }
    if (x > width() && HorzDragScroll) {
        // ScrollBars is the range that CalcWindowsLength worked out last; SetPart sets it to 0,
        // which stops scrolling to the right until then.
        if (StartBar - firstBar >= ScrollBars)
            return;
        const int32_t next = Song->TaktArtList.BarToTick(StartBar + 1);
        shiftDown(-int32_t(std::nearbyint((next - StartTick) / TicksPerPixel)), 0);
        ScrollToBar(StartBar);
        return;
    }
    if (!VertDragScroll)
        return;
    if (y < 0 && TopRow >= 1) {
        // Two rows per call, four when the pointer is more than 50 pixels outside, but never past
        // row 0.
        const int32_t step = std::min(y < -GridFarOutside ? 4 : 2, TopRow);
        shiftDown(0, step * RowHeight);
        ScrollToRow(TopRow - step);
    } else if (y > height() && TopRow < RowLimit) {
        const int32_t step = std::min(y > height() + GridFarOutside ? 4 : 2, RowLimit - TopRow);
        shiftDown(0, -step * RowHeight);
        ScrollToRow(TopRow + step);
    }
}

// Works out how many bars the view can scroll; width, startBar and barCount are read first and
// some are then overwritten with results. Without a song, barCount and startBar become -1 and
// width 0, while firstBar is left as it was.
void TFirstGridWindow::CalcWindowsLength(int32_t &width, int32_t &startBar, bool fit, int32_t &firstBar,
                                         int32_t &barCount)
{
    if (!Song) {
        barCount = -1;
        startBar = -1;
        width = 0;
        return;
    }
    const TTaktArtListe &map = Song->TaktArtList;
    firstBar = startBar;
    const int64_t length = int64_t(std::nearbyint(width * TicksPerPixel));
    const int32_t end = map.BarToTick(barCount);
    int32_t bar = 0;
    int32_t start = 0;
    // If everything fits, one bar of scrolling remains. Otherwise bars are counted back from the
    // end until the rest is wider than the window. With bars of 384 ticks, barCount 11 and a
    // window of 1000 ticks, end is 3840 and the search stops at bar 8 (1152 ticks left), so bar is
    // 10 and with startBar 1 the result is 9.
    if (end < length) {
        bar = startBar + 1;
        start = 0;
    } else {
        int32_t n = barCount;
        while (n > 1 && length >= int64_t(end) - map.BarToTick(n))
            --n;
        bar = n + 2;
        start = map.BarToTick(bar);
    }
    if (fit)
        width = int32_t(std::nearbyint((end - start) / TicksPerPixel));
    barCount = bar - startBar;
    ScrollBars = barCount;
}

// ---- Painting helpers ---------------------------------------------------------------

void TFirstGridWindow::PaintBeatLines(TWOX_Canvas &canvas, const TRect &area, int32_t top, int32_t bottom,
                                      int64_t from, int64_t to, int32_t viewGrid, bool thinLines)
{
    if (!Song || TicksPerPixel <= 0)
        return;
    const TTaktArtListe &map = Song->TaktArtList;
    TBarWalk walk(map);
    const int32_t quarter = lengths_.Quarter;
    // Each beat gets a line only while a quarter is at least 7 pixels wide, otherwise every second
    // one. The thin lines between need more than 16 pixels per quarter: at 96 ticks that is a zoom
    // below 6 ticks per pixel.
    const bool allBeats = quarter / 7.0 >= TicksPerPixel;
    const bool viewLines = thinLines && quarter / 16.0 > TicksPerPixel && viewGrid > 0;
    int64_t areaFrom = 0, areaTo = 0;
    AreaTicks(area, areaFrom, areaTo);
    // Starts at the bar in which the area begins, so a repaint far to the right doesn't walk
    // through all bars before it.
    int32_t bar = std::max(StartBar, map.BarAtTick(int32_t(std::max<int64_t>(areaFrom, 0))));
    uint16_t style = 0;
    int32_t barStart = 0;
    walk.Start(bar, style, barStart);
    for (int guard = 0; guard < 100000 && barStart <= areaTo && barStart < to; ++guard) {
        // A bar that begins before from gets no lines at all, even if it reaches into the range.
        if (barStart >= from) {
            const TBarBeats beats = BarBeatsOf(style, quarter);
            for (int32_t b = 0; b < beats.Count; ++b) {
                const int64_t beatTick = int64_t(barStart) + int64_t(b) * beats.Beat;
                const int32_t x = ColumnOf(beatTick);
                if (x > area.Right)
                    break;
                if ((allBeats || b % 2 == 0) && x >= area.Left - 1)
                    canvas.DrawLine(x, top, x, bottom, Colors.BeatLine);
                if (!viewLines)
                    continue;
                // Counting starts at 1 because the beat line is drawn already: a beat of 96 with a
                // grid of 24 gives 4 steps and 3 lines between. A grid as long as the beat or
                // longer adds none.
                const int32_t lines = beats.Beat / viewGrid;
                for (int32_t k = 1; k < lines; ++k) {
                    const int32_t lx = ColumnOf(beatTick + int64_t(k) * viewGrid);
                    if (lx >= area.Left - 1 && lx <= area.Right)
                        canvas.DrawLine(lx, top, lx, bottom, Colors.RowLine);
                }
            }
        }
        const int32_t before = barStart;
        walk.Next(bar, style, barStart);
        // A bar map that no longer advances would otherwise draw the same bar until the guard runs
        // out.
        if (barStart <= before)
            break;
    }
}

// ---- Sound -------------------------------------------------------------------------

void TFirstGridWindow::SoundHeldKey(int key, int velocity)
{
    // One key at most is held, so the previous one ends first, even if the new one then turns out
    // to be unplayable.
    EndHeldKey();
    const TTrackHeader *track = Track();
    const TInstrLib *library = owner_ ? owner_->Library() : nullptr;
    TNotePlayer *player = NotePlayer();
    if (!OutDevice || !track || !library || !player || key < 0 || key > 127)
        return;
    // The velocity is at least 1 because in MIDI a note-on with velocity 0 means note-off.
    // heldKey_ is set only after the note was sent, and EndHeldKey relies on it.
    player->SendOnPort(*track, *library, OutDevice->DevPort, 0x90, uint8_t(key), uint8_t(std::clamp(velocity, 1, 127)));
    heldKey_ = key;
}

// Sends the note-off to the present track and device, so it must run before these change. It can
// be called at any time, as it does nothing without a held key, and the key is forgotten even if
// nothing could be sent.
void TFirstGridWindow::EndHeldKey()
{
    if (heldKey_ < 0)
        return;
    const TTrackHeader *track = Track();
    const TInstrLib *library = owner_ ? owner_->Library() : nullptr;
    if (TNotePlayer *player = NotePlayer(); player && OutDevice && track && library)
        player->SendOnPort(*track, *library, OutDevice->DevPort, 0x80, uint8_t(heldKey_), 0);
    heldKey_ = -1;
}

// Unlike SoundHeldKey, this gives the player the duration and leaves heldKey_ alone, so no
// matching call is needed to end the note.
void TFirstGridWindow::Audition(int key, int velocity, int durationMs)
{
    const TTrackHeader *track = Track();
    const TInstrLib *library = owner_ ? owner_->Library() : nullptr;
    TNotePlayer *player = NotePlayer();
    if (!OutDevice || !track || !library || !player || key < 0 || key > 127)
        return;
    player->PlayNote(*track, *library, OutDevice->DevPort, uint8_t(key), uint8_t(std::clamp(velocity, 1, 127)), 0,
                     uint16_t(std::clamp(durationMs, 1, 65535)));
}

// ---- The owner's half of a deletion -------------------------------------------------

void SelectNoteAfterDeletion(TFirstGridWindow &grid, int32_t deletedStart)
{
    // Expects the deletion to be done and the cached spans to be renewed, or the note just deleted
    // could be chosen again.
    if (!grid.EditedPart())
        return;
    const TNoteSpans &spans = grid.Spans();
    const std::vector<TNoteSpan> &all = spans.All();
    // The next note is preferred, with one tick of tolerance, else the last one before. From notes
    // at 0, 96 and 192, deleting 96 searches from 95 and finds 192; deleting 192 finds nothing
    // from 191 on and falls back to 96.
    const int32_t from = deletedStart - 1;
    auto next = std::partition_point(all.begin(), all.end(), [&](const TNoteSpan &s) { return s.Start < from; });
    const TNoteSpan *found = nullptr;
    if (next != all.end()) {
        found = &*next;
    } else {
        auto before = std::partition_point(all.begin(), all.end(),
                                           [&](const TNoteSpan &s) { return s.Start <= deletedStart + 1; });
        if (before != all.begin())
            found = &*std::prev(before);
    }
    if (!found)
        return;
    // found points into the cached spans. Changing marks leaves these as they are, so the pointer
    // holds until the note has been played.
    grid.UnmarkAll(false);
    grid.MarkNote(found->Start, found->End, found->Key, found->Velocity);
    if (grid.Owner())
        grid.Owner()->SelectionChanged();
    const TTrackHeader *track = grid.Track();
    const TInstrLib *library = grid.Owner() ? grid.Owner()->Library() : nullptr;
    // Plays the chosen note for 200 ms with the track's volume as its velocity, raised to 1 if it
    // is 0, as that would mean note-off.
    if (TNotePlayer *player = NotePlayer(); player && grid.OutDevice && track && library)
        player->PlayNote(*track, *library, grid.OutDevice->DevPort, found->Key,
                         std::clamp<uint8_t>(track->CurVolume, 1, 127), 0, 200);
}
