/*
 * Draws the arrangement's tracks as rows of part boxes over a bar grid, and turns mouse and key
 * input on them into selection changes and calls to the host. The zoom and scroll values
 * StartTick, TopRow, TicksPerPixel and RowHeight tie ticks and tracks to pixels: ColumnOf and
 * PartBox go one way, HitTest and HitTestSnapped the other. A press picks a drag mode, the hold
 * timer or the moves show overlays, and the release hands bar and track differences to the host,
 * which does the edit. Changes to the song come back through HearChange, which drops cached note
 * spans and repaints as little as it can.
 */
#include "sequencer/arrangement/partroll.h"

#include "controls/controlstyle.h"
#include "controls/flatpaint.h"
#include "controls/panes.h"
#include "document/song.h"
#include "editing/windowstate.h"
#include "foundation/codepage.h"
#include "foundation/globals.h"
#include "foundation/translate.h"
#include "sequencer/arrangement/arrangementhost.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/instruments/instrlib.h"

#include <QKeyEvent>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

constexpr uint32_t PartCurveSelected = 0xC08080;
constexpr uint32_t PartCurvePlain = 0xB2B2B2;
constexpr uint32_t PartProgramGreen = 0x008000;
constexpr uint32_t PartCtrlAqua = 0xFFFF00;
constexpr uint32_t PartSysexLime = 0x00FF00;
constexpr uint32_t PartNoteBlack = 0x000000;
// Width in pixels of the zone at a part's right end that starts a length drag. OnLengthHandle
// turns it into ticks, so it stays equally wide on screen at every zoom.
constexpr int32_t PartHandlePixels = 10;

// How a part box is coloured: the program's greys on a light desktop; on a
// dark one the button face, the selection tinted towards the highlight, and
// curves a little lighter than their box, so that names and notes keep light ink.
struct TPartLook {
    uint32_t Fill, Frame, Curve, Notes;
};

TPartLook PartLook(const TControlColors &colours, bool selected)
{
    if (!colours.Dark)
        return selected ? TPartLook{TPartRoll::SelectedPartColour, TPartRoll::SelectedPartColour, PartCurveSelected,
                                    PartNoteBlack}
                        : TPartLook{colours.Face, colours.Shadow, PartCurvePlain, PartNoteBlack};
    const uint32_t fill = selected ? MixColor(colours.Face, colours.Highlight, 0.45) : colours.Face;
    // A selected box has its frame in the fill colour, so only unselected boxes show an outline;
    // the light look does the same with SelectedPartColour.
    return {fill, selected ? fill : colours.Shadow, MixColor(fill, colours.FaceText, 0.2), colours.FaceText};
}

// The palette's button text or selection text, whichever reads better on
// both grounds, moved until it reads on each.
uint32_t PartNameInk(const TControlColors &colours, uint32_t fill, uint32_t curve)
{
    // An ink is judged by the poorer of its two contrasts, so one that shines on the fill but
    // vanishes on the curve loses.
    auto worse = [&](uint32_t ink) { return std::min(ContrastRatio(ink, fill), ContrastRatio(ink, curve)); };
    uint32_t ink = worse(colours.FaceText) >= worse(colours.HighlightedText) ? colours.FaceText
                                                                              : colours.HighlightedText;
    // Correcting the ink for the curve can spoil it on the fill again, so the pair of corrections
    // is repeated. The fixed count ends the loop even when the two grounds pull in opposite
    // directions.
    for (int pass = 0; pass < 3; ++pass)
        ink = ReadableOn(ReadableOn(ink, fill), curve);
    return ink;
}

void PartViewFill(TWOX_Canvas &canvas, TRect r, const TRect &clip, uint32_t colour)
{
    // Right and Bottom are exclusive: a line one pixel wide at x runs from x to x + 1. Cutting to
    // the clip first keeps a partial repaint inside its area, and whatever lies wholly outside
    // costs no canvas call.
    r = {std::max(r.Left, clip.Left), std::max(r.Top, clip.Top), std::min(r.Right, clip.Right),
         std::min(r.Bottom, clip.Bottom)};
    if (r.Right <= r.Left || r.Bottom <= r.Top)
        return;
    canvas.SetBrush(bsSolid, colour);
    canvas.FillRect(r);
}

// Two one-pixel frames, one inside the other: a frame of pen width 2.
void PartViewWideFrame(std::vector<TRect> &rects, const TRect &r)
{
    rects.push_back(r);
    // The inner frame needs more than two pixels each way. A rectangle from x to x + 2, as
    // ShowRangeMarker passes it, gets the outer frame alone, which already fills its width.
    if (r.Right - r.Left > 2 && r.Bottom - r.Top > 2)
        rects.push_back({r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1});
}

}  // namespace

TPartRoll::TPartRoll(QWidget *owner, int32_t rowHeight, double ticksPerPixel, bool transparent)
    : TFirstPlayWindow(owner, rowHeight), transparent_(transparent)
{
    setObjectName(QStringLiteral("PartRoll"));
    setAccessibleName(ToQString(TranslateE(14900)));
    DragScrollInterval = 100;
    TopRow = 1;
    // A zero, negative, infinite or NaN zoom leaves the base class value in place, because every
    // conversion between ticks and pixels divides or multiplies by it.
    if (std::isfinite(ticksPerPixel) && ticksPerPixel > 0)
        TicksPerPixel = ticksPerPixel;
    setFocusPolicy(Qt::StrongFocus);
    MarkAsPane(*this);
    // Without mouse tracking Qt reports moves only while a button is down, and the cursor could
    // not change over a length handle.
    setMouseTracking(true);
}

void TPartRoll::SetSong(const TTapeSong *song)
{
    // The cache is keyed by part address, so entries of the former song must not outlive it. The
    // current part points into that song as well.
    spans_.clear();
    CurrentTrack = -1;
    CurrentPart = nullptr;
    // Compared before the base class gets the new song. Setting the same song again resets the
    // cache and the current part but keeps the running subscription; a null song replaces it with
    // an empty one.
    if (song != Song)
        heard_ = song ? song->Changes.Subscribe([this](const TSongChange &change) { HearChange(change); })
                      : TSongChangeSubscription();
    TFirstPlayWindow::SetSong(song);
}

void TPartRoll::HearChange(const TSongChange &change)
{
    // Tried first because it is the narrowest case: the next branch also answers to saNotes, and
    // would throw away all spans and repaint the whole picture for an edit of a few bars.
    if (change.NotesOnly()) {
        RefreshChangedBars(change.Parts);
    } else if (change.Has(saParts | saTracks | saNotes | saTimeSignature)) {
        // The song's list of selected parts follows the parts' flags.
        CollectSelectedParts(*Song);
        RefreshParts();
    } else if (change.Has(saPartEvents)) {
        // A transparent part shows a controller's curve.
        if (change.Tracks.empty())
            RefreshParts();
        else
            RefreshPartNotes(change.Tracks);
    }
}

void TPartRoll::SetRowHeight(int32_t rowHeight)
{
    // Painting divides by the row height, so zero and negative values are refused here.
    if (rowHeight == RowHeight || rowHeight <= 0)
        return;
    RowHeight = rowHeight;
    InvalidatePicture();
    // Outlines shown during a drag are placed by row height, and ViewChanged computes them again.
    ViewChanged();
}

void TPartRoll::SetTransparent(bool transparent)
{
    if (transparent == transparent_)
        return;
    transparent_ = transparent;
    InvalidatePicture();
}

void TPartRoll::RefreshParts()
{
    // All spans go, because parts may have been deleted and a new part could get the address of an
    // old one.
    spans_.clear();
    // A current part that its track no longer holds must be forgotten together with its track: the
    // key handlers read its start tick and pass it to the host.
    if (CurrentPart && !(Song && CurrentTrack >= 1 && Song->PartInTrack(CurrentTrack, CurrentPart))) {
        CurrentPart = nullptr;
        CurrentTrack = -1;
    }
    InvalidatePicture();
}

void TPartRoll::RefreshPartNotes(const std::vector<int32_t> &tracks)
{
    for (const int32_t track : tracks) {
        const TTrackHeader *header = Song ? Song->Track(track) : nullptr;
        // A track that is gone or has no part list means more has changed than notes, so
        // everything is refreshed and the remaining tracks need no turn of their own.
        if (!header || !header->Parts) {
            RefreshParts();
            return;
        }
        for (int i = 0; i < header->Parts->Count(); ++i)
            spans_.erase(header->Parts->Part(i));
        const int32_t y = (track - TopRow) * RowHeight;
        // The strip is one pixel higher than the row, like PartBox, since a box reaches onto the
        // line of the row below. Rows outside the window lose their spans but need no repaint.
        if (y < height() && y + RowHeight + 1 > 0)
            InvalidateArea({0, y, width(), y + RowHeight + 1});
    }
}

void TPartRoll::RefreshChangedBars(const std::vector<TChangedPartBars> &parts)
{
    // For each changed part the old and new note spans are compared by stem direction. If that
    // stays the same, only the changed bars are repainted, otherwise the whole box.
    for (const TChangedPartBars &changed : parts) {
        const TPart *part = Song ? Song->GetPart(changed.Track, changed.PartIndex) : nullptr;
        if (!part) {
            RefreshParts();
            return;
        }
        // The stems of a part turn with its first note: then the whole box is painted again.
        const auto stemsUp = [](const std::vector<TNoteSpan> &spans) { return !spans.empty() && spans.front().Key < 67; };
        const auto cached = spans_.find(part);
        // The limit of 67 must match the one DrawContents uses for its stems; if they differed, a
        // part whose stems turn would be repainted only in part.
        const bool wasUp = cached != spans_.end() && stemsUp(cached->second);
        const bool known = cached != spans_.end();
        // This ends the life of the cached iterator, so wasUp and known are taken before it.
        // NoteSpans below then reads the changed notes instead of the old entry.
        spans_.erase(part);
        TRect box = PartBox(*part, changed.Track);
        if (!known || stemsUp(NoteSpans(*part)) == wasUp) {
            const TTaktArtListe &bars = Song->TaktArtList;
            // The margins cover what DrawContents paints beyond the bar lines: a note ends two
            // pixels past the column of its last tick. For changed bars 3 to 4 the area runs from
            // the start of bar 3 to the start of bar 5.
            box.Left = std::max(box.Left, ColumnOf(bars.BarToTick(changed.FromBar)) - 1);
            box.Right = std::min(box.Right, ColumnOf(bars.BarToTick(changed.ToBar + 1)) + 2);
        }
        if (box.Right > box.Left && box.Bottom > 0 && box.Top < height())
            InvalidateArea(box);
    }
}

void TPartRoll::RedrawParts(const std::vector<std::pair<int, const TPart *>> &parts)
{
    // The note spans are kept, so this suits a change in how parts look, such as their selection,
    // but not a change of their notes.
    for (const auto &[track, part] : parts)
        if (part)
            InvalidateArea(PartBox(*part, track));
}

int32_t TPartRoll::ColumnOf(int32_t tick) const
{
    if (TicksPerPixel <= 0)
        return 0;
    // The subtraction is done in 64 bits so that distant ticks cannot overflow. Truncation goes
    // towards zero: with 10 ticks per pixel and StartTick 1000, tick 1095 gives column 9, while
    // tick 995 gives 0 and not -1.
    return SaturatedTick(std::trunc(double(int64_t(tick) - StartTick) / TicksPerPixel));
}

TRect TPartRoll::PartBox(const TPart &part, int track) const
{
    // The box ends two pixels past the end column and one below its row, so boxes in neighbouring
    // rows share a line. With TopRow 1 and rows of 20, track 3 covers y from 40 up to but not
    // including 61.
    const int32_t y = (track - TopRow) * RowHeight;
    return {ColumnOf(part.PartStart), y, ColumnOf(part.PartEnd) + 2, y + RowHeight + 1};
}

bool TPartRoll::Melodic(int track) const
{
    const TTrackHeader &header = *Song->Track(track);
    // The instrument library decides when there is one and the track has a definition: result 0
    // counts as melodic. Otherwise each track type but 1 does. DrawContents gives melodic parts
    // thicker notes with stems. Needs a song and a valid track number.
    if (library_ && header.InstrDef) {
        TInstrResolution resolution;
        return library_->ResolveInstrDef(*header.InstrDef, resolution) == 0;
    }
    return header.TrackType != 1;
}

const std::vector<TPartRoll::TNoteSpan> &TPartRoll::NoteSpans(const TPart &part)
{
    // Spans are built at the first paint and kept until one of the refresh methods erases them.
    // Any change of notes that reaches none of those would go on showing the old ones.
    auto found = spans_.find(&part);
    if (found != spans_.end())
        return found->second;
    std::vector<TNoteSpan> spans;
    // Each note-off ends the earliest open note-on of its key.
    std::array<std::vector<size_t>, 128> open;
    const TNoteCounterColl &notes = *part.Notes;
    for (int i = 0; i < notes.Count(); ++i) {
        const TMidiCounter &counter = *notes.Counter(i);
        for (int m = 0; m < counter.Msgs.Count(); ++m) {
            const TMidiMsg &msg = *counter.Msgs.Msg(m);
            const uint8_t kind = msg.Status & 0xF0;
            // The key indexes the 128 lists of open notes, so a larger data byte must be dropped
            // before it is used.
            if (msg.Data1 > 127)
                continue;
            // In MIDI a note-on with velocity 0 is a note-off, so it falls through to the branch
            // that closes a note.
            if (kind == 0x90 && msg.Data2 > 0) {
                // An index is kept, not a pointer, because the vector of spans moves its elements
                // as it grows.
                open[msg.Data1].push_back(spans.size());
                // The end starts out equal to the start, so a note that is never switched off
                // remains as a span of length zero and still gets a short mark.
                spans.push_back({counter.Tick, counter.Tick, msg.Data1});
            } else if ((kind == 0x80 || kind == 0x90) && !open[msg.Data1].empty()) {
                // Key 60 switched on at ticks 0 and 48 and off at 96 and 120 gives the spans 0 to
                // 96 and 48 to 120.
                spans[open[msg.Data1].front()].End = counter.Tick;
                open[msg.Data1].erase(open[msg.Data1].begin());
            }
        }
    }
    // The reference points into the cache and is valid only until the entry is erased by a
    // refresh.
    return spans_.emplace(&part, std::move(spans)).first->second;
}

// ---- Painting ----------------------------------------------------------------------

void TPartRoll::PaintPicture(TWOX_Canvas &canvas, const TRect &area)
{
    const TControlColors colours = ControlColors(this);
    canvas.SetROP2(r2CopyPen);
    // The picture is built from back to front: ground, coloured rows, bar lines, row lines, then
    // the parts, which cover the lines beneath them. Without a song or a usable zoom only the
    // ground is painted.
    PartViewFill(canvas, area, area, colours.Base);
    if (!Song || TicksPerPixel <= 0 || RowHeight <= 0)
        return;
    const int32_t h = RowHeight;
    const int32_t w = width();
    // Rows: the record track red when it is the top row, tracks 2 to 6 light
    // yellow; on a dark desktop both are tints of the view's ground.
    const uint32_t recordRow = colours.Dark ? MixColor(colours.Base, RecordRowColour, 0.5) : RecordRowColour;
    const uint32_t firstRows = colours.Dark ? MixColor(colours.Base, FirstTracksColour, 0.12) : FirstTracksColour;
    for (int track = std::max(1, TopRow); track <= 6; ++track) {
        const int32_t y = (track - TopRow) * h;
        if (y > height())
            break;
        // Track 1 can only show while it is the top row, so the record colour disappears as soon
        // as the view is scrolled down.
        PartViewFill(canvas, {0, y, w, y + h}, area, track == 1 ? recordRow : firstRows);
    }
    // Bar lines every fourth bar and where the signature changes.
    const TTaktArtListe &map = Song->TaktArtList;
    TBarWalk walk(map);
    // The bar walk needs at least one time signature; with an empty list the grid has row lines
    // only.
    if (map.Count() > 0) {
        int32_t bar = std::max(1, StartBar);
        uint16_t style = 0;
        int32_t start = 0;
        walk.Start(bar, style, start);
        uint16_t drawnStyle = style;
        // The walk normally ends at the right edge of the window; the bar limit stops it when the
        // view lies near the end of the possible bars.
        while (bar <= TTaktArtListe::LastBarNormalized) {
            const int32_t x = ColumnOf(start);
            if (x > w)
                break;
            // Bars 1, 5, 9 and so on get a line. Starting at bar 3 with a new signature in bar 7,
            // the lines stand at bars 5, 7 and 9.
            if ((bar - 1) % 4 == 0 || style != drawnStyle) {
                PartViewFill(canvas, {x, 0, x + 1, height()}, area, colours.Shadow);
                drawnStyle = style;
            }
            walk.Next(bar, style, start);
        }
    }
    // Row lines, down to the first row that ends below the window.
    for (int32_t y = 0;; y += h) {
        PartViewFill(canvas, {0, y, w, y + 1}, area, colours.Shadow);
        if (y + h > height())
            break;
    }
    // Parts of the used tracks that reach into the visible ticks.
    const int32_t firstTick = StartTick;
    // Kept in 64 bits, as the start tick plus a wide zoomed-out window may exceed 32 bits.
    const int64_t lastTick = int64_t(StartTick) + int64_t(std::ceil(w * TicksPerPixel));
    // A part's box reaches one pixel into the row below its own.
    const int firstTrack = std::max(1, TopRow + std::max(0, area.Top - 1) / h);
    // With TopRow 1, rows of 20 and an area from y 40 to 60, the tracks run from 1 + 39 / 20 = 2
    // to 1 + 60 / 20 = 4. Track 2 is included because its box still covers y 40.
    const int lastTrack = std::min(TTapeSong::TrackCount, TopRow + area.Bottom / h);
    SetControlFont(canvas, font(), colours.FaceText);
    canvas.SetBkMode(bkTransparent);
    canvas.SetTextAlign(taLeft | taTop);
    for (int track = firstTrack; track <= lastTrack; ++track) {
        const TTrackHeader &header = *Song->Track(track);
        // Unused tracks are passed over before their part list is dereferenced; the other loops
        // over all tracks do the same.
        if (header.IsUnused())
            continue;
        const TPartList &parts = *header.Parts;
        for (int i = 0; i < parts.Count(); ++i) {
            const TPart &part = *parts.Part(i);
            if (part.PartStart < lastTick && firstTick < part.PartEnd)
                DrawPart(canvas, part, track, area);
        }
    }
}

void TPartRoll::DrawPart(TWOX_Canvas &canvas, const TPart &part, int track, const TRect &area)
{
    const TControlColors colours = ControlColors(this);
    const TRect box = PartBox(part, track);
    const TRect shown = {std::max(box.Left, area.Left), std::max(box.Top, area.Top), std::min(box.Right, area.Right),
                         std::min(box.Bottom, area.Bottom)};
    // Positions are computed from the full box and only the drawing is cut to the area, so a
    // partial repaint puts each pixel where a full one would.
    if (shown.Right <= shown.Left || shown.Bottom <= shown.Top)
        return;
    const int32_t x1 = box.Left, x2 = box.Right - 2, y = box.Top, h = RowHeight;
    const TPartLook look = PartLook(colours, part.Selected);
    // The frame comes from filling the whole box in the frame colour and then all but its
    // outermost pixels in the fill colour.
    PartViewFill(canvas, box, shown, look.Frame);
    PartViewFill(canvas, {x1 + 1, y + 1, box.Right - 1, box.Bottom - 1}, shown, look.Fill);
    // The name reads on the box and on a transparent part's curve under it.
    const uint32_t text = PartNameInk(colours, look.Fill, transparent_ ? look.Curve : look.Fill);
    // The contents must follow the fill, which would erase them, and precede the grip, the edges
    // and the name, which lie on top.
    if (transparent_)
        DrawContents(canvas, part, track, box);
    // The grip at the right end and the raised left and top edges.
    const uint32_t grooves = transparent_ ? colours.Face : colours.Shadow;
    // Counted back from the end column: for a part ending at column 100 the light lines stand at
    // 99, 96 and 93 and the grooves at 98 and 95. All of them lie within the ten pixels of the
    // length handle.
    for (int32_t dx : {1, 4, 7})
        PartViewFill(canvas, {x2 - dx, y + 1, x2 - dx + 1, y + h - 1}, shown, colours.Light);
    for (int32_t dx : {2, 5})
        PartViewFill(canvas, {x2 - dx, y + 1, x2 - dx + 1, y + h - 1}, shown, grooves);
    PartViewFill(canvas, {x1 + 1, y + 1, x1 + 2, y + h}, shown, colours.Light);
    PartViewFill(canvas, {x1 + 1, y + 1, x2 + 2, y + 2}, shown, colours.Light);
    // The name, shortened to the box with "..".
    std::string name = part.PartName;
    canvas.SetFontColor(text);
    // A box 60 pixels wide leaves 54 for the name. One of exactly 54 stays whole; a wider one is
    // cut until it measures less than 54, and the two dots are added after that.
    const int32_t room = (x2 + 2 - x1) - 6;
    if (canvas.TextWidth(name) > room) {
        // In a very narrow box the room can be negative, so the loop also has to stop at the empty
        // string; only the dots are left then.
        while (!name.empty() && canvas.TextWidth(name) >= room)
            DropLastCharacter(name);
        name += "..";
    }
    // The text does not go through PartViewFill, so it is left out here when it does not cross the
    // area being painted.
    if (!name.empty() && x1 + 2 < shown.Right && x1 + 2 + canvas.TextWidth(name) > shown.Left) {
        canvas.SetBrush(bsClear, 0);
        canvas.SetBkMode(bkTransparent);
        canvas.TextOut(x1 + 2, y + 3, name);
    }
}

void TPartRoll::DrawContents(TWOX_Canvas &canvas, const TPart &part, int track, const TRect &box)
{
    const int32_t bottom = box.Bottom - 1;
    // Contents stay inside the box.
    const TRect clip{box.Left + 1, box.Top + 1, box.Right - 1, bottom};
    const TTrackHeader &header = *Song->Track(track);
    const int32_t from = std::max(part.PartStart, StartTick);
    const int64_t to = std::min<int64_t>(part.PartEnd, int64_t(StartTick) + int64_t(std::ceil(width() * TicksPerPixel)));
    // The controller curve, steps from the value in force before the part.
    int value = header.CtrlValueBeforePart(&part, ShownController);
    // A negative result means that no value was found before the part, and the track's header
    // volume stands in.
    if (value < 0)
        value = header.HdrVolume;
    const TPartLook look = PartLook(ControlColors(this), part.Selected);
    const uint32_t curve = look.Curve;
    int32_t stepStart = box.Left;
    const TCtrlCounterColl &ctrls = *part.Ctrls;
    for (int i = 0; i < ctrls.Count(); ++i) {
        const TMidiCounter &counter = *ctrls.Counter(i);
        for (int m = 0; m < counter.Msgs.Count(); ++m) {
            const TMidiMsg &msg = *counter.Msgs.Msg(m);
            if ((msg.Status & 0xF0) != 0xB0 || msg.Data1 != ShownController)
                continue;
            const int32_t x = ColumnOf(part.PartStart + counter.Tick);
            // Each step is painted when the next event ends it, still with the old value. A value
            // of 100 gives a height of 100 / 6 = 16 pixels, and the full 127 gives 21.
            PartViewFill(canvas, {stepStart, bottom - value / 6, x, bottom}, clip, curve);
            stepStart = x;
            value = msg.Data2;
        }
    }
    // The last value holds to the end of the part; with no controller event at all this is the
    // whole curve.
    PartViewFill(canvas, {stepStart, bottom - value / 6, box.Right - 2, bottom}, clip, curve);
    // The marks need a pass of their own: the curve step that begins at an event's column would
    // paint over a mark drawn in the first pass.
    for (int i = 0; i < ctrls.Count(); ++i) {
        const TMidiCounter &counter = *ctrls.Counter(i);
        const int32_t x = ColumnOf(part.PartStart + counter.Tick);
        // The left limit is three pixels wider because a program mark is three pixels wide and may
        // still reach into the box.
        if (x < clip.Left - 3 || x > clip.Right)
            continue;
        for (int m = 0; m < counter.Msgs.Count(); ++m) {
            const TMidiMsg &msg = *counter.Msgs.Msg(m);
            if ((msg.Status & 0xF0) == 0xC0)
                PartViewFill(canvas, {x, box.Top + 1, x + 3, box.Top + 4}, clip, PartProgramGreen);
            else if ((msg.Status & 0xF0) == 0xB0 && msg.Data1 == ShownController)
                PartViewFill(canvas, {x, bottom - msg.Data2 / 6, x + 1, bottom}, clip, PartCtrlAqua);
        }
    }
    const TSysexCounterColl &sysex = *part.Sysex;
    for (int i = 0; i < sysex.Count(); ++i) {
        const int32_t x = ColumnOf(part.PartStart + sysex.Item(i)->Tick);
        PartViewFill(canvas, {x, bottom - 3, x + 1, bottom}, clip, PartSysexLime);
    }
    // Notes, cut to the visible ticks.
    const std::vector<TNoteSpan> &spans = NoteSpans(part);
    if (spans.empty())
        return;
    const bool melodic = Melodic(track);
    // The first note of the part sets the stem direction for all of them, whatever their own
    // height.
    const bool up = spans.front().Key < 67;
    // Notes start in order: per height only what reaches beyond the notes
    // drawn before is drawn, so a zoomed-out part costs its pixels, not its notes.
    std::array<int32_t, 22> reach;
    // One entry per drawing height: keys 0 to 127 divided by 6 give levels 0 to 21. The smallest
    // integer means that nothing has been drawn at that height yet.
    reach.fill(std::numeric_limits<int32_t>::min());
    std::array<int32_t, 22> stem = reach;
    for (const TNoteSpan &note : spans) {
        // Note ticks count from the start of the part, and the sum is made in 64 bits before it is
        // compared with the visible range.
        const int64_t start = int64_t(part.PartStart) + note.Start;
        const int64_t end = int64_t(part.PartStart) + note.End;
        if (end < from || start > to)
            continue;
        const int level = note.Key / 6;
        const int32_t y = bottom - level;
        // Keys 60 and 62 share level 10. If the first was drawn up to column 20, a second one from
        // 12 to 30 is drawn only from 20 to 30, and one ending before 20 not at all.
        const int32_t x1 = std::max(ColumnOf(int32_t(start)) + 1, reach[size_t(level)]);
        const int32_t x2 = ColumnOf(int32_t(end)) + 2;
        if (x2 > x1) {
            PartViewFill(canvas, {x1, y, x2, y + 1}, clip, look.Notes);
            if (melodic)
                PartViewFill(canvas, {x1, y - 1, x2, y}, clip, look.Notes);
            reach[size_t(level)] = x2;
        }
        // Stems stand on the last column of a note. Notes of one level that end in the same
        // column, one after the other, share a single stem.
        if (melodic && stem[size_t(level)] != x2 - 1) {
            stem[size_t(level)] = x2 - 1;
            if (up)
                PartViewFill(canvas, {x2 - 1, y - 5, x2, y}, clip, look.Notes);
            else
                PartViewFill(canvas, {x2 - 1, y, x2, y + 5}, clip, look.Notes);
        }
    }
}

// ---- Hit tests ----------------------------------------------------------------------

void TPartRoll::HitTest(int32_t x, int32_t y, int &track, int32_t &tick) const
{
    // Keeps the division below defined when the row height is zero or negative.
    const int32_t h = std::max(1, RowHeight);
    // Plain division would round towards zero and put y -1 into row 0. With rows of 20, y from -1
    // to -20 gives row -1 and y -21 gives row -2.
    const int32_t row = y < 0 ? -((-y + h - 1) / h) : y / h;
    // The clamp makes the track usable as an index by every caller, even when a drag has left the
    // window; points above or below the tracks count as the first or last one.
    track = std::clamp(row + TopRow, 1, TTapeSong::TrackCount);
    tick = std::max(0, SaturatedTick(double(StartTick) + std::trunc(x * TicksPerPixel)));
}

void TPartRoll::HitTestSnapped(int32_t x, int32_t y, int32_t &tick, int &track, int32_t &bar) const
{
    int32_t raw = 0;
    HitTest(x, y, track, raw);
    // Without a song or a time signature the tick stays unsnapped and the bar is 1, so the bar
    // difference of two points is zero.
    tick = raw;
    bar = 1;
    if (Song && Song->TaktArtList.Count() > 0)
        Song->TaktArtList.SnapTick(raw, true, bar, tick);
}

bool TPartRoll::OnLengthHandle(int32_t x, int32_t y) const
{
    if (!Song)
        return false;
    int track = 0;
    int32_t tick = 0;
    HitTest(x, y, track, tick);
    const TPart *part = nullptr;
    int index = 0;
    // The handle works only on a part that is already selected; on any other part a press near the
    // end is an ordinary selecting click.
    if (!Song->Track(track)->PartAtTick(tick, part, index) || !part->Selected)
        return false;
    // The ten pixels are converted at the current zoom. With 10 ticks per pixel and a part ending
    // at tick 4000, ticks 3901 to 4000 belong to the handle.
    return part->PartEnd - PartHandlePixels * TicksPerPixel < tick && tick <= part->PartEnd;
}

// ---- Selection ------------------------------------------------------------------------

void TPartRoll::SelectPart(int track, const TPart *part, bool select)
{
    // Parts already in the wanted state cost neither a change nor a repaint, which lets
    // DeselectAllParts run over the whole song.
    if (!part || part->Selected == select)
        return;
    // The host is not told from here. Callers change as many parts as they need and report the
    // selection once at the end.
    SetPartSelected(*Song, *part, select);
    InvalidateArea(PartBox(*part, track));
}

void TPartRoll::DeselectTracks()
{
    if (column_)
        column_->DeselectAllTracks();
}

void TPartRoll::DeselectAllParts(bool alsoTracks)
{
    if (!Song)
        return;
    // CurrentPart and CurrentTrack are not touched, so a caller that goes on using them has to set
    // them itself, as MouseDown and GoToPart do.
    if (alsoTracks)
        DeselectTracks();
    for (int t = 1; t <= TTapeSong::TrackCount; ++t) {
        const TTrackHeader &header = *Song->Track(t);
        if (header.IsUnused())
            continue;
        for (int i = 0; i < header.Parts->Count(); ++i)
            SelectPart(t, header.Parts->Part(i), false);
    }
}

bool TPartRoll::AnySelectedPart(int track) const
{
    // Needs a song and a used track, as the part list is dereferenced unchecked.
    const TPartList &parts = *Song->Track(track)->Parts;
    for (int i = 0; i < parts.Count(); ++i)
        if (parts.Part(i)->Selected)
            return true;
    return false;
}

// ---- Press and hold ---------------------------------------------------------------------

void TPartRoll::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int32_t x, int32_t y)
{
    TFirstPlayWindow::MouseDown(button, modifiers, x, y);
    // A negative track removes the marker, so a press with any button ends a range shown before.
    ShowRangeMarker(-1, 0, 0, 0);
    setFocus(Qt::MouseFocusReason);
    // While the paste tool is active a press changes no selection; LineDragUp does the work at the
    // release.
    if (button != Qt::LeftButton || !Song || DragMode == dmLineTrack)
        return;
    int track = 0;
    int32_t tick = 0;
    HitTest(x, y, track, tick);
    const TPart *part = nullptr;
    int index = 0;
    const bool ctrl = modifiers & Qt::ControlModifier;
    const bool shift = modifiers & Qt::ShiftModifier;
    if (Song->Track(track)->PartAtTick(tick, part, index)) {
        // A double click leaves this part alone selected and current. It is opened at the release,
        // by DoubleClickUp, which relies on both values set here.
        if (DoubleClicked) {
            DeselectAllParts(true);
            SelectPart(track, part, true);
            CurrentPart = part;
            CurrentTrack = track;
            if (column_)
                column_->SelectTrack(track);
        } else if (!part->Selected) {
            // With Ctrl the part joins the selection; without it the part replaces it.
            if (!ctrl)
                DeselectAllParts(true);
            SelectPart(track, part, true);
            CurrentPart = part;
            CurrentTrack = track;
        } else if (ctrl) {
            SelectPart(track, part, false);
            CurrentPart = nullptr;
            // When the last selected part of a track goes, the track must not stay marked in the
            // song or in the track column.
            if (!AnySelectedPart(track)) {
                SetTrackSelected(*Song, track, false);
                if (column_) {
                    column_->DeselectTrack(track);
                    column_->RepaintTrack(track);
                }
                CurrentTrack = -1;
            }
        } else if (OnLengthHandle(x, y)) {
            DragMode = dmLengthDrag;
            SetWindowCursor(SizeWECursor);
        } else {
            // The press alone moves nothing: HoldTimerTick later turns these modes into the move
            // or copy drag, so a short click does not shift the parts.
            DragMode = shift ? dmCopyPress : dmMovePress;
            StartHoldTimer(300);
        }
        if (host_)
            host_->PartSelectionChanged(true, false, CurrentPart);
        return;
    }
    if (DoubleClicked) {
        // A double click on empty space opens nothing.
        CurrentTrack = -1;
        CurrentPart = nullptr;
        DoubleClicked = false;
        return;
    }
    if (!shift) {
        DeselectAllParts(true);
        DragMode = dmPress;
        // The unsnapped x is kept because DownPoint is moved to the snapped column below, and
        // PressDragUp needs the true distance to recognise a click.
        pressX_ = x;
        int32_t snapped = tick, bar = 1;
        HitTestSnapped(x, y, snapped, track, bar);
        // Rounded, not truncated as in ColumnOf, so that a later hit test of this column lands
        // close to the snapped tick. With 7 ticks per pixel an offset of 384 becomes column 55,
        // which is tick 385; column 54 would be 378.
        const int32_t column = SaturatedTick(std::nearbyint(double(int64_t(snapped) - StartTick) / TicksPerPixel));
        DownPoint.X = LastPoint.X = column;
        StartHoldTimer(100);
    } else {
        // The selection is kept here, so the rectangle adds to the parts already selected.
        DragMode = dmRectSelect;
        SetWindowCursor(crMultiSelect);
    }
    CurrentTrack = -1;
    CurrentPart = nullptr;
    if (host_)
        host_->PartSelectionChanged(false, false, nullptr);
}

void TPartRoll::HoldTimerTick()
{
    // With the pointer outside the window's width the timer is left running, and the drag can
    // begin at a later tick.
    if (!(LastPoint.X > 0 && LastPoint.X < width()))
        return;
    StopHoldTimer();
    switch (DragMode) {
    case dmPress:
        SetWindowCursor(crInsertPen);
        DragMode = dmPressDrag;
        ShowBand(LastPoint.X);
        break;
    case dmMovePress:
        ShowOutlines(LastPoint.X, LastPoint.Y);
        SetWindowCursor(crMove);
        DragMode = dmMoveDrag;
        break;
    case dmCopyPress:
        ShowOutlines(LastPoint.X, LastPoint.Y);
        SetWindowCursor(crCopy);
        DragMode = dmCopyDrag;
        break;
    case dmLengthDrag:
        ShowLengthFeedback(LastPoint.X);
        SetWindowCursor(SizeWECursor);
        break;
    default: break;
    }
}

void TPartRoll::MouseHover(int32_t x, int32_t y)
{
    SetWindowCursor(OnLengthHandle(x, y) ? SizeWECursor : 0);
}

// ---- Feedback --------------------------------------------------------------------------

void TPartRoll::ShowOutlines(int32_t x, int32_t y)
{
    if (!Song)
        return;
    int32_t tick0 = 0, tick1 = 0, bar0 = 1, bar1 = 1;
    int track0 = 1, track1 = 1;
    // The outlines move by the difference of two snapped points, the same sum MoveDragDrop and
    // CopyDragDrop hand to the host, so what is shown matches what is asked for.
    HitTestSnapped(DownPoint.X, DownPoint.Y, tick0, track0, bar0);
    HitTestSnapped(x, y, tick1, track1, bar1);
    const int trackDelta = track1 - track0;
    const int32_t barDelta = bar1 - bar0;
    std::vector<TRect> rects;
    for (int t = 1; t <= TTapeSong::TrackCount; ++t) {
        const TTrackHeader &header = *Song->Track(t);
        if (header.IsUnused())
            continue;
        for (int i = 0; i < header.Parts->Count(); ++i) {
            const TPart &part = *header.Parts->Part(i);
            if (!part.Selected)
                continue;
            // StartTaktNr counts from 0 and BarToTick from 1, hence the + 1. A part with
            // StartTaktNr 4 moved by 2 starts at bar 7; moved by -6 it would be at -1 and is held
            // at bar 1.
            const int32_t left = ColumnOf(Song->TaktArtList.BarToTick(std::max(1, part.StartTaktNr + barDelta + 1)));
            // The length is taken in ticks, so the outline keeps its width even where the target
            // bars have another length.
            const int32_t width = int32_t((part.PartEnd - part.PartStart) / TicksPerPixel);
            const int32_t top = (t + trackDelta - TopRow) * RowHeight;
            PartViewWideFrame(rects, {left, top, left + width, top + RowHeight});
        }
    }
    SetOverlay(TOverlayKind::Outline, std::move(rects), true);
}

void TPartRoll::ShowBand(int32_t x)
{
    int32_t tick0 = 0, tick1 = 0, bar0 = 1, bar1 = 1;
    int track = 1, unused = 1;
    HitTestSnapped(DownPoint.X, DownPoint.Y, tick0, track, bar0);
    // The y of the press is used for both ends, so the band stays in its row however far the
    // pointer strays up or down.
    HitTestSnapped(x, DownPoint.Y, tick1, unused, bar1);
    const int32_t x1 = ColumnOf(std::min(tick0, tick1)), x2 = ColumnOf(std::max(tick0, tick1));
    const int32_t y = (track - TopRow) * RowHeight;
    // Until the pointer snaps to another position there is no width to show, and an earlier band
    // has to disappear.
    if (x2 <= x1)
        ClearOverlay(TOverlayKind::DragFeedback);
    else
        SetOverlay(TOverlayKind::DragFeedback, {{x1 + 1, y + 1, x2 + 1, y + RowHeight}});
}

void TPartRoll::ShowLengthFeedback(int32_t x)
{
    if (!Song)
        return;
    // The feedback follows the pointer pixel by pixel; only LengthDragUp snaps the change to bars.
    const int32_t shift = x - DownPoint.X;
    std::vector<TRect> rects;
    for (int t = 1; t <= TTapeSong::TrackCount; ++t) {
        const TTrackHeader &header = *Song->Track(t);
        if (header.IsUnused())
            continue;
        for (int i = 0; i < header.Parts->Count(); ++i) {
            const TPart &part = *header.Parts->Part(i);
            if (!part.Selected)
                continue;
            const int32_t start = ColumnOf(part.PartStart);
            const int32_t end = ColumnOf(part.PartEnd) + shift;
            if (end == start)
                continue;
            const int32_t y = (t - TopRow) * RowHeight;
            // Dragging left past the start turns the rectangle round, so its sides are put in
            // order instead of giving a negative width.
            rects.push_back({std::min(start, end) + 1, y + 1, std::max(start, end) + 1, y + RowHeight});
            for (int32_t dx : {2, 5, 8})
                if (end - dx > start)
                    rects.push_back({end - dx, y + 2, end - dx + 1, y + RowHeight});
        }
    }
    SetOverlay(TOverlayKind::DragFeedback, std::move(rects));
}

void TPartRoll::ShowPasteMarker(int32_t x, int32_t y)
{
    PasteX = x;
    PasteY = y;
    // PasteLength is in ticks; a negative value stands for no clip, and then any marker still
    // showing is removed.
    if (PasteLength < 0 || TicksPerPixel <= 0) {
        ClearOverlay(TOverlayKind::Marker);
        return;
    }
    const int32_t right = x + int32_t(PasteLength / TicksPerPixel) + 2;
    // The pointer marks the left end and the middle of the row height: at y 100 with rows of 20
    // the marker runs from 90 to 110.
    const int32_t top = y - RowHeight / 2, bottom = y + RowHeight / 2;
    SetPaintedOverlay(TOverlayKind::Marker,
                      {{x, top, right, top + 1}, {x, bottom - 1, right, bottom}, {x, top, x + 1, bottom},
                       {right - 1, top, right, bottom}},
                      PasteMarkerColour);
}

void TPartRoll::ShowRangeMarker(int32_t track, int32_t trackCount, int32_t fromTick, int32_t toTick)
{
    // A negative track is the way to switch the marker off.
    if (track < 0 || TicksPerPixel <= 0 || RowHeight <= 0) {
        ClearOverlay(TOverlayKind::Range);
        return;
    }
    const int32_t left = ColumnOf(fromTick), right = ColumnOf(toTick);
    const int32_t top = (track - TopRow) * RowHeight;
    // A track count below 1 is treated as one row. With TopRow 1 and rows of 20, three tracks from
    // track 2 on give a top of 20 and a bottom of 80.
    const int32_t bottom = top + std::max(1, trackCount) * RowHeight;
    std::vector<TRect> rects;
    for (int32_t x : {left, right})
        PartViewWideFrame(rects, {x, 0, x + 2, height()});
    for (int32_t y : {top, bottom})
        rects.push_back({left, y, right + 2, y + 2});
    SetOverlay(TOverlayKind::Range, std::move(rects), true, psDot);
}

void TPartRoll::ViewChanged()
{
    TFirstPlayWindow::ViewChanged();
    // Outlines are held in pixels, so a scroll or zoom during a drag would leave them behind; they
    // are worked out again from the last pointer position.
    if (HasOverlay(TOverlayKind::Outline))
        ShowOutlines(LastPoint.X, LastPoint.Y);
}

// ---- Drags ------------------------------------------------------------------------------

void TPartRoll::MoveDragBegin(int32_t x, int32_t y)
{
    SetWindowCursor(crMove);
    ShowOutlines(x, y);
}

void TPartRoll::CopyDragBegin(int32_t x, int32_t y)
{
    SetWindowCursor(crCopy);
    ShowOutlines(x, y);
}

void TPartRoll::MoveDragMove(int32_t x, int32_t y)
{
    SetWindowCursor(crMove);
    ShowOutlines(x, y);
}

void TPartRoll::CopyDragMove(int32_t x, int32_t y)
{
    SetWindowCursor(crCopy);
    ShowOutlines(x, y);
}

void TPartRoll::PressMove(int32_t x, int32_t y)
{
    // The move that turned the press into a drag already shows the band.
    if (DragMode == dmPressDrag)
        PressDragMove(x, y);
}

void TPartRoll::PressDragMove(int32_t x, int32_t)
{
    SetWindowCursor(crInsertPen);
    ShowBand(x);
}

void TPartRoll::LengthDragMove(int32_t x, int32_t)
{
    SetWindowCursor(SizeWECursor);
    ShowLengthFeedback(x);
}

void TPartRoll::RectSelectMove(int32_t x, int32_t y)
{
    std::vector<TRect> rects;
    // The + 1 takes in the pixel under the pointer, as the right and bottom edges are exclusive;
    // the minimum and maximum allow dragging in any direction.
    PartViewWideFrame(rects, {std::min(DownPoint.X, x), std::min(DownPoint.Y, y), std::max(DownPoint.X, x) + 1,
                              std::max(DownPoint.Y, y) + 1});
    SetOverlay(TOverlayKind::RubberBand, std::move(rects), true);
}

void TPartRoll::LineDragMove(int32_t x, int32_t y)
{
    if (PasteLength < 0)
        return;
    SetWindowCursor(crMove);
    ShowPasteMarker(x, y);
}

void TPartRoll::SetDragMode(uint8_t mode)
{
    ClearOverlay(TOverlayKind::Marker);
    TFirstPlayWindow::SetDragMode(mode);
    if (mode == dmLineTrack) {
        DeselectAllParts(true);
        // The clip length is fetched once, when the tool starts, and stays as it is until the tool
        // ends. Without a host it is -1, and the tool then shows and pastes nothing.
        PasteLength = host_ ? host_->ClipPartLength() : -1;
        PasteX = 0;
        // One row above the window, so the marker's stored place is out of sight until the pointer
        // moves.
        PasteY = -RowHeight;
    } else {
        PasteLength = -1;
    }
}

void TPartRoll::DragScrollTick(int32_t x, int32_t)
{
    if (!Song || !host_)
        return;
    const bool band = DragMode == dmRectSelect;
    int32_t step = 0;
    // The view moves two bars at a time, but only one when a single bar is left: from bar 3 to 1,
    // from bar 2 to 1. At the song's end bar 19 of 20 likewise goes on by one.
    if (x < 0 && StartBar >= 2)
        step = StartBar == 2 ? -1 : -2;
    else if (x > width() && StartBar < SongEndBar())
        step = SongEndBar() - StartBar == 1 ? 1 : 2;
    if (step == 0)
        return;
    // The rubber band is held in pixels and must go before the picture scrolls beneath it; it is
    // drawn again below from the shifted press point.
    if (band)
        ClearOverlay(TOverlayKind::RubberBand);
    const int32_t before = StartTick;
    host_->ScrollToBar(StartBar + step);
    // The press point moves with the picture so that it stays on the same tick: scrolling on by
    // 768 ticks at 8 ticks per pixel shifts it 96 pixels left. This relies on ScrollToBar having
    // updated StartTick on return; if the view did not move, the shift is zero.
    DownPoint.X -= int32_t(std::lround((StartTick - before) / TicksPerPixel));
    if (band)
        RectSelectMove(LastPoint.X, LastPoint.Y);
}

int32_t TPartRoll::SongEndBar() const
{
    return Song ? Song->MinBarCount : 1;
}

void TPartRoll::DragCancelled()
{
    // Only the feedback of drags is removed; the paste marker and the range marker have their own
    // ends.
    for (TOverlayKind kind : {TOverlayKind::Outline, TOverlayKind::DragFeedback, TOverlayKind::RubberBand})
        ClearOverlay(kind);
}

// ---- Keys -------------------------------------------------------------------------------

namespace {

Qt::KeyboardModifiers PartKeyModifiers(const QKeyEvent &event)
{
    // Qt also reports flags such as the keypad's, which would break the exact comparisons in
    // PartKey and make Enter on the keypad fail as a plain key.
    return event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
}

}  // namespace

bool TPartRoll::event(QEvent *event)
{
    // Ctrl+C, X and V act on the marked parts here, before the window's bar items take them.
    if (event->type() == QEvent::ShortcutOverride && TakesClipKey(*static_cast<QKeyEvent *>(event))) {
        // Accepting the override makes Qt send the key as a normal key press instead of triggering
        // a shortcut, and it then reaches PartKey.
        event->accept();
        return true;
    }
    return TFirstPlayWindow::event(event);
}

bool TPartRoll::TakesClipKey(const QKeyEvent &event) const
{
    // The modifiers must be Ctrl alone; with Shift or Alt added, the key is left to the window's
    // shortcuts.
    if (PartKeyModifiers(event) != Qt::ControlModifier || !Song || !host_)
        return false;
    const TPart *last = nullptr;
    switch (event.key()) {
    case Qt::Key_A: return true;
    case Qt::Key_C:
    // With nothing selected the key is not claimed, so a shortcut of the window can still have it;
    // the same goes for Ctrl+V without a clip.
    case Qt::Key_X: return Song->CountSelectedParts(last) > 0;
    case Qt::Key_V: return host_->ClipPartLength() > 0;
    default: return false;
    }
}

void TPartRoll::FocusArrived()
{
    if (host_)
        host_->ActivatePanel();
}

void TPartRoll::keyPressEvent(QKeyEvent *event)
{
    TFirstPlayWindow::keyPressEvent(event);
    // Song and host_ are checked here on behalf of PartKey, GoToPart and SelectAllParts, which use
    // the host unchecked. Keys are ignored while Pressed is set, so they cannot change the
    // selection in the middle of a drag.
    if (!Pressed && Song && host_ && PartKey(event->key(), PartKeyModifiers(*event)))
        event->accept();
}

bool TPartRoll::PartKey(int key, Qt::KeyboardModifiers modifiers)
{
    const bool shift = modifiers == Qt::ShiftModifier;
    const bool plain = modifiers == Qt::NoModifier;
    const bool ctrl = modifiers == Qt::ControlModifier;
    const int track = CursorTrack();
    // Zoom keys are tried before all others and do not depend on a part or a selection.
    if (const int zoom = ZoomKeyStep(key, modifiers)) {
        host_->ZoomStep(zoom > 0);
        return true;
    }
    switch (key) {
    case Qt::Key_Delete:
        if (!plain)
            return false;
        host_->DeleteSelectedParts();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!plain || !CurrentPart || CurrentTrack < 1)
            return false;
        host_->OpenPartInEditor(CurrentTrack, CurrentPart);
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const int step = key == Qt::Key_Left ? -1 : 1;
        // Ctrl moves the selected parts by a bar; without it the arrow moves to the neighbouring
        // part, and Shift keeps the others selected.
        if (ctrl)
            host_->MoveSelectedParts(0, step, false);
        else if (plain || shift)
            GoToPart(track, NeighbourPart(track, step), shift);
        // The key counts as used even at the first or last part, where nothing moves. Combinations
        // with Alt are passed on.
        return ctrl || plain || shift;
    }
    case Qt::Key_Up:
    case Qt::Key_Down: {
        const int step = key == Qt::Key_Up ? -1 : 1;
        if (ctrl) {
            host_->MoveSelectedParts(step, 0, false);
            return true;
        }
        if (!plain && !shift)
            return false;
        // The search starts from the start of the current part, or from the left edge of the view
        // when there is none.
        const int32_t tick = CurrentPart ? CurrentPart->PartStart : StartTick;
        // Tracks without parts are skipped, so one key press can cross several rows; at the first
        // or last track with parts nothing happens.
        for (int t = track + step; t >= 1 && t <= TTapeSong::TrackCount; t += step)
            if (const TPart *part = PartNearTick(t, tick)) {
                GoToPart(t, part, shift);
                break;
            }
        return true;
    }
    case Qt::Key_Home:
    case Qt::Key_End: {
        if (!plain && !shift)
            return false;
        const std::vector<const TPart *> parts = PartsInOrder(track);
        if (!parts.empty())
            GoToPart(track, key == Qt::Key_Home ? parts.front() : parts.back(), shift);
        return true;
    }
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        if (!plain)
            return false;
        // A page is one row less than fits, so one row stays in sight as a link: a height of 200
        // with rows of 20 moves by 9.
        const int rows = std::max(1, height() / std::max(1, RowHeight) - 1);
        const int top = std::clamp(TopRow + (key == Qt::Key_PageUp ? -rows : rows), 1, TTapeSong::TrackCount);
        host_->SetTopTrack(top);
        return true;
    }
    case Qt::Key_A:
        if (!ctrl)
            return false;
        SelectAllParts();
        return true;
    case Qt::Key_C:
    case Qt::Key_X:
    case Qt::Key_V: {
        if (!ctrl)
            return false;
        // The press is tested by the same rule as the shortcut override, since it can also arrive
        // without one. TakesClipKey reads only the key and the modifiers.
        QKeyEvent probe(QEvent::ShortcutOverride, key, modifiers);
        if (!TakesClipKey(probe))
            return false;
        if (key == Qt::Key_V)
            host_->PasteClipHere();
        else
            host_->ClipSelectedParts(key == Qt::Key_X);
        return true;
    }
    default:
        return false;
    }
}

int TPartRoll::CursorTrack() const
{
    if (CurrentTrack >= 1)
        return CurrentTrack;
    // Without a current part: the first track with parts from the top row on.
    for (int t = std::max(1, TopRow); Song && t <= TTapeSong::TrackCount; ++t)
        if (!PartsInOrder(t).empty())
            return t;
    // With no parts from the top row on, the top row itself serves, so the result is a usable
    // track number in any case.
    return std::max(1, TopRow);
}

std::vector<const TPart *> TPartRoll::PartsInOrder(int track) const
{
    std::vector<const TPart *> parts;
    if (!Song || track < 1 || track > TTapeSong::TrackCount || Song->Track(track)->IsUnused())
        return parts;
    const TPartList &list = *Song->Track(track)->Parts;
    for (int i = 0; i < list.Count(); ++i)
        parts.push_back(list.Part(i));
    // The order of the part list is not relied on. The stable sort keeps parts with equal starts
    // in list order, so stepping through them is repeatable.
    std::stable_sort(parts.begin(), parts.end(),
                     [](const TPart *a, const TPart *b) { return a->PartStart < b->PartStart; });
    return parts;
}

const TPart *TPartRoll::NeighbourPart(int track, int step) const
{
    const std::vector<const TPart *> parts = PartsInOrder(track);
    if (parts.empty())
        return nullptr;
    // The current part is looked for in this track only; if it belongs to another, the search
    // fails and the first visible part is chosen, whichever way the step goes.
    const auto at = std::find(parts.begin(), parts.end(), CurrentPart);
    if (at == parts.end()) {
        // No current part in the track: the first one that shows, else the last.
        for (const TPart *part : parts)
            if (part->PartEnd > StartTick)
                return part;
        return parts.back();
    }
    const auto index = (at - parts.begin()) + step;
    // There is no wrap from one end to the other: past the first or last part the result is null,
    // which GoToPart ignores.
    return index >= 0 && index < std::ssize(parts) ? parts[size_t(index)] : nullptr;
}

const TPart *TPartRoll::PartNearTick(int track, int32_t tick) const
{
    const TPart *nearest = nullptr;
    int64_t distance = std::numeric_limits<int64_t>::max();
    for (const TPart *part : PartsInOrder(track)) {
        if (part->PartStart <= tick && tick < part->PartEnd)
            return part;
        // Outside all parts the distance to the start counts, not to the end. For tick 1000 and
        // parts from 0 to 900 and from 1500 to 2000 the second wins with 500 against 1000. On a
        // tie the earlier part stays.
        const int64_t d = std::abs(int64_t(part->PartStart) - tick);
        if (d < distance) {
            distance = d;
            nearest = part;
        }
    }
    return nearest;
}

void TPartRoll::GoToPart(int track, const TPart *part, bool extend)
{
    if (!part)
        return;
    if (!extend)
        DeselectAllParts(true);
    SelectPart(track, part, true);
    CurrentPart = part;
    CurrentTrack = track;
    // The part comes into view: its start bar at the left, its track at the top.
    const int32_t x = ColumnOf(part->PartStart);
    // The view scrolls only if the start lies outside it, so stepping among visible parts does not
    // make the picture jump.
    if (x < 0 || x >= width())
        host_->ScrollToBar(Song->TaktArtList.BarAtTick(part->PartStart));
    const int rows = std::max(1, height() / std::max(1, RowHeight));
    if (track < TopRow || track >= TopRow + rows)
        host_->SetTopTrack(track);
    host_->PartSelectionChanged(true, false, part);
}

void TPartRoll::SelectAllParts()
{
    const TPart *last = nullptr;
    int lastTrack = -1;
    for (int t = 1; t <= TTapeSong::TrackCount; ++t)
        for (const TPart *part : PartsInOrder(t)) {
            SelectPart(t, part, true);
            last = part;
            lastTrack = t;
        }
    // With no parts in the song the selection is not reported and the current part stays unset.
    if (!last)
        return;
    // An existing current part keeps its role, so the arrow keys go on from where they were;
    // otherwise the last part of the last used track takes it.
    if (!CurrentPart) {
        CurrentPart = last;
        CurrentTrack = lastTrack;
    }
    host_->PartSelectionChanged(true, false, CurrentPart);
}

// ---- Releases ---------------------------------------------------------------------------

void TPartRoll::MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int32_t x, int32_t y)
{
    if ((DragMode == dmPress || button != Qt::LeftButton) && host_)
        host_->ActivatePanel();
    // The mode is read before the base class handles the release, because the drag may be over and
    // the mode changed when it returns.
    const bool pasteTool = DragMode == dmLineTrack;
    TFirstPlayWindow::MouseUp(button, modifiers, x, y);
    if (pasteTool) {
        // Any release ends the paste tool; only a plain left click pastes.
        ClearOverlay(TOverlayKind::Marker);
        PasteLength = -1;
    }
}

void TPartRoll::MoveDragDrop(int32_t x, int32_t y)
{
    ClearOverlay(TOverlayKind::Outline);
    int32_t tick0 = 0, tick1 = 0, bar0 = 1, bar1 = 1;
    int track0 = 1, track1 = 1;
    HitTestSnapped(DownPoint.X, DownPoint.Y, tick0, track0, bar0);
    HitTestSnapped(x, y, tick1, track1, bar1);
    // Differences are passed even when both are zero, so the host has to accept a move that goes
    // nowhere.
    if (host_)
        host_->MoveSelectedParts(track1 - track0, bar1 - bar0, false);
}

void TPartRoll::CopyDragDrop(int32_t x, int32_t y)
{
    ClearOverlay(TOverlayKind::Outline);
    int32_t tick0 = 0, tick1 = 0, bar0 = 1, bar1 = 1;
    int track0 = 1, track1 = 1;
    HitTestSnapped(DownPoint.X, DownPoint.Y, tick0, track0, bar0);
    HitTestSnapped(x, y, tick1, track1, bar1);
    if (host_)
        host_->MoveSelectedParts(track1 - track0, bar1 - bar0, true);
}

void TPartRoll::PressDragUp(int32_t x, int32_t y)
{
    ClearOverlay(TOverlayKind::DragFeedback);
    // A press held still and released where it began is still a click.
    if (std::abs(x - pressX_) <= DragTolerance && std::abs(y - DownPoint.Y) <= DragTolerance) {
        // The horizontal distance is measured from the raw pressX_, as DownPoint.X was snapped and
        // may lie far from where the button went down.
        TellPlainRelease(x, y, true);
        return;
    }
    // Only a drag to the right makes a part, although ShowBand also shows a band to the left.
    if (x <= DownPoint.X)
        return;
    int32_t tick0 = 0, tick1 = 0, bar0 = 1, bar1 = 1;
    int track = 1, unused = 1;
    HitTestSnapped(DownPoint.X, DownPoint.Y, tick0, track, bar0);
    HitTestSnapped(x, DownPoint.Y, tick1, unused, bar1);
    // The host wants the last tick inclusive and bars from 0. With bars of 384 ticks, a drag from
    // bar 3 to bar 5 passes ticks 768 to 1535, start bar 2 and 2 bars. Ends that snap to the same
    // bar create nothing.
    if (bar1 > bar0 && host_)
        host_->NewPartInTrack(track, tick0, tick1 - 1, bar0 - 1, bar1 - bar0);
}

void TPartRoll::LengthDragUp(int32_t x, int32_t)
{
    ClearOverlay(TOverlayKind::DragFeedback);
    int32_t tick0 = 0, tick1 = 0, bar0 = 1, bar1 = 1;
    int track = 1;
    HitTestSnapped(DownPoint.X, DownPoint.Y, tick0, track, bar0);
    HitTestSnapped(x, DownPoint.Y, tick1, track, bar1);
    if (host_)
        host_->ResizeSelectedParts(bar1 - bar0);
}

void TPartRoll::RectSelectUp(int32_t x, int32_t y)
{
    ClearOverlay(TOverlayKind::RubberBand);
    if (!Song)
        return;
    int32_t tick0 = 0, tick1 = 0, bar0 = 1, bar1 = 1;
    int track0 = 1, track1 = 1;
    HitTestSnapped(DownPoint.X, DownPoint.Y, tick0, track0, bar0);
    HitTestSnapped(x, y, tick1, track1, bar1);
    // Corners are put in order, so the rectangle may be drawn from any side.
    const int32_t fromTick = Song->TaktArtList.BarToTick(std::min(bar0, bar1));
    const int32_t toTick = Song->TaktArtList.BarToTick(std::max(bar0, bar1));
    for (int t = std::min(track0, track1); t <= std::max(track0, track1); ++t) {
        const TTrackHeader &header = *Song->Track(t);
        if (header.IsUnused())
            continue;
        for (int i = 0; i < header.Parts->Count(); ++i) {
            const TPart *part = header.Parts->Part(i);
            // A part must lie wholly inside the bars spanned: from bar 3 to bar 5 it starts at or
            // after bar 3 and ends before bar 5 begins. If both corners snap to one bar, nothing
            // is taken.
            if (part->PartStart >= fromTick && part->PartEnd < toTick) {
                SelectPart(t, part, true);
                CurrentPart = part;
                CurrentTrack = t;
            }
        }
    }
    if (host_)
        host_->PartSelectionChanged(CurrentPart != nullptr, false, CurrentPart);
}

void TPartRoll::TellPlainRelease(int32_t x, int32_t y, bool always)
{
    if (!Song || !host_)
        return;
    const TPart *last = nullptr;
    const int selected = Song->CountSelectedParts(last);
    // A plain release reports the selection even when there is no current part, naming then the
    // selected part that the count handed back.
    if (!always && selected > 0)
        host_->PartSelectionChanged(true, false, CurrentPart ? CurrentPart : last);
    // With several parts selected a plain release does not count as a click on a bar, while
    // ClickUp and a short press set always and get through.
    if (always || selected <= 1) {
        int32_t tick = 0, bar = 1;
        int track = 1;
        HitTestSnapped(x, y, tick, track, bar);
        // ClickAt counts bars from 0, the hit test from 1.
        host_->ClickAt(std::max(0, bar - 1), track);
    }
}

void TPartRoll::ClickUp(int32_t x, int32_t y)
{
    TellPlainRelease(x, y, true);
}

void TPartRoll::PlainUp(int32_t x, int32_t y)
{
    TellPlainRelease(x, y, false);
}

void TPartRoll::DoubleClickUp(int32_t, int32_t)
{
    if (host_ && CurrentPart && CurrentTrack >= 1)
        host_->OpenPartInEditor(CurrentTrack, CurrentPart);
}

void TPartRoll::CallMouseRUp(int32_t x, int32_t y)
{
    if (host_)
        host_->ShowPartPalette(mapToGlobal(QPoint(x, y)));
}

void TPartRoll::LineDragUp(int32_t x, int32_t y)
{
    ClearOverlay(TOverlayKind::Marker);
    const bool clip = PasteLength >= 0;
    // Cleared before the host is called, so the tool is over when the paste changes the song and
    // the view is refreshed.
    PasteLength = -1;
    if (!clip || !host_)
        return;
    int32_t tick = 0, bar = 1;
    int track = 1;
    HitTestSnapped(x, y, tick, track, bar);
    // This bar counts from 1, unlike the one passed to ClickAt.
    host_->PasteClipAt(bar, track);
}
