/*
 * Draws a ruler of bars, beats and song marks, and turns mouse and key input on it into play
 * position moves and a marked tick range. Ticks become columns through StartTick and
 * TicksPerPixel, so the range is kept in ticks (SelStart, SelEnd, negative for none) and laid out
 * again as an overlay when the view changes. A drag runs from MouseDown through ShowDrag, which
 * previews it, to PressDragUp, which stores the range and reports it to the host. Painting also
 * records LastBar, the last bar that starts within the width, and SetSongAndPart relies on it to
 * judge whether a part is in view.
 */
#include "sequencer/barroll.h"

#include "controls/controlstyle.h"
#include "controls/panes.h"
#include "document/song.h"
#include "foundation/codepage.h"
#include "foundation/globals.h"
#include "foundation/tickresolution.h"
#include "foundation/translate.h"

#include <QKeyEvent>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// Columns beyond an area within which a bar's texts and marks may still ink it.
constexpr int32_t BarMargin = 48;
constexpr uint32_t KeyMarkColour = 16711680;
constexpr uint32_t TempoMarkColour = 255;
constexpr uint32_t SysexMarkColour = 65280;

// The clamp keeps a zero or negative resolution from reaching the table: 0 is treated as 1.
TTickerResolution TableOf(int32_t ticksPerQuarter)
{
    return TTickerResolution(std::clamp<int32_t>(ticksPerQuarter, 1, TTickerResolution::MaxPPQ));
}

}  // namespace

TBarRollHost::~TBarRollHost() = default;

// The colours of one paint run, looked up once in PaintPicture and handed down to the drawing
// methods.
struct TBarRoll::TInk {
    uint32_t Text = 0;
    uint32_t Background = 0;
};

TBarRoll::TBarRoll(QWidget *owner) : TFirstPlayWindow(owner, 0)
{
    setObjectName(QStringLiteral("BarRoll"));
    setAccessibleName(ToQString(TranslateE(14902)));
    // TicksPerPixel divides in the column calculations, so it starts at 1 or more even before a
    // song is attached.
    TicksPerPixel = std::max<double>(1, TickerResolution.Sixteenth);
    setFocusPolicy(Qt::StrongFocus);
    MarkAsPane(*this);
}

// The host is not owned and may be null, which the pointer handlers test for. The kind decides
// what is drawn and offered: SequencerHost gets time signatures, song marks and the marker menu,
// NoteEditorHost gets beat ticks inside wide bars.
void TBarRoll::SetHost(TBarRollHost *host, uint8_t kind)
{
    host_ = host;
    HostKind = kind;
    InvalidatePicture();
}

// Grades the zoom by the note value that one pixel covers, testing from long to short, so the
// first match wins and a higher level means a finer view. At level 0, where a pixel spans a
// quarter or more, DrawBar leaves out the signature text.
uint8_t TBarRoll::DetailLevelOf(double p, int32_t ticksPerQuarter)
{
    const TTickerResolution t = TableOf(ticksPerQuarter);
    if (p >= t.Quarter)
        return 0;
    if (p >= t.Eighth)
        return 1;
    if (p >= t.Sixteenth)
        return 2;
    if (p >= t.ThirtySecond)
        return 3;
    if (p >= t.DottedQuarter / 10.0)
        return 4;
    return p < t.SixtyFourthTriplet ? 6 : 5;
}

// ---- Attaching, selection, following the play position ----------------------

void TBarRoll::SetSongAndPart(const TTapeSong *song, const TPart *part, double ticksPerPixel)
{
    Song = song;
    // A zoom that is zero, negative, infinite or not a number is ignored and the previous one
    // stays.
    if (std::isfinite(ticksPerPixel) && ticksPerPixel > 0)
        TicksPerPixel = ticksPerPixel;
    BarSnap = false;
    if (!song) {
        InvalidatePicture();
        return;
    }
    if (part) {
        // LastBar comes from the last painting, so this compares the part with what was on screen
        // before the call. A part that does not fit sets BarSnap, which makes MouseDown pick
        // another snap setting.
        const bool inside = part->StartTaktNr >= StartBar && part->StartTaktNr + part->TaktNum < LastBar;
        BarSnap = !inside;
        InvalidatePicture();
        ViewChanged();
    } else {
        SetStartBar(1);
        InvalidatePicture();
    }
}

int32_t TBarRoll::ColumnOf(int32_t tick) const
{
    // The difference is taken in 64 bits so that distant ticks cannot overflow, then rounded to
    // the nearest column. With StartTick 960 and 24 ticks per pixel, tick 1000 gives 40 / 24 =
    // 1.67, so column 2.
    return SaturatedTick(std::nearbyint(double(int64_t(tick) - StartTick) / TicksPerPixel));
}

// Clips the range to the window before showing it. A range wholly out of view loses its overlay
// but keeps its ticks, so it shows again when the view returns to it.
void TBarRoll::ShowSelection()
{
    if (SelStart < 0) {
        ClearOverlay(TOverlayKind::Range);
        return;
    }
    const int32_t left = std::max(0, ColumnOf(SelStart));
    const int32_t right = std::min(width(), ColumnOf(SelEnd));
    if (right <= left)
        ClearOverlay(TOverlayKind::Range);
    else
        SetOverlay(TOverlayKind::Range, {{left, 0, right, height()}});
}

// Sets the range without telling the host. A negative start clears it, and both ends become -1
// whatever end was passed.
void TBarRoll::SetSelection(int32_t start, int32_t end)
{
    SelStart = start;
    SelEnd = end;
    if (start < 0) {
        SelStart = SelEnd = -1;
        ClearOverlay(TOverlayKind::Range);
        return;
    }
    ShowSelection();
}

void TBarRoll::ClearSelection()
{
    SelStart = SelEnd = -1;
    ClearOverlay(TOverlayKind::Range);
}

void TBarRoll::ViewChanged()
{
    TFirstPlayWindow::ViewChanged();
    // The overlay is held in pixels, so it has to be worked out anew once the base class has dealt
    // with the changed view.
    ShowSelection();
}

// Returns the bar the view should start at to keep the tick visible, or 0 to leave the view alone.
// It does not scroll by itself. A tick before the view or past its end gives the tick's own bar;
// one within the last four quarters moves the view early, but just with lookAhead.
int32_t TBarRoll::FollowPlay(int32_t tick, bool lookAhead)
{
    if (!Song)
        return 0;
    const TTaktArtListe &map = Song->TaktArtList;
    int32_t result = 0;
    const int32_t whole = 4 * Song->ppQTickerRes;
    if (tick < StartTick) {
        result = map.BarAtTick(tick);
    } else if (int64_t(tick) > int64_t(EndTick()) - whole) {
        const int32_t rightBar = map.BarAtTick(EndTick());
        if (tick > EndTick())
            result = map.BarAtTick(tick);
        else if (lookAhead) {
            // Jumps three bars if the stretch from the tick to the start of the third bar after
            // the right one is narrower than the window, otherwise one bar.
            const double pixels = double(int64_t(map.BarToTick(rightBar + 3)) - tick) / TicksPerPixel;
            result = pixels < width() ? StartBar + 3 : StartBar + 1;
        }
    }
    result = std::clamp(result, 0, LastStartBar);
    // A start bar that is already current is reported as 0, so the caller sees no change. This
    // also covers a result that the limit at LastStartBar pulled back to the present view.
    return result == StartBar ? 0 : result;
}

// Works like FollowPlay, but near the right edge it turns by the given number of bars.
int32_t TBarRoll::FollowPlayStep(int32_t tick, int32_t step)
{
    if (!Song)
        return 0;
    const TTaktArtListe &map = Song->TaktArtList;
    int32_t result = 0;
    const int32_t whole = 4 * Song->ppQTickerRes;
    // A position outside the window, such as a locate far away, is shown at
    // once; near the right edge the view turns a page.
    if (tick < StartTick) {
        result = map.BarAtTick(tick);
    } else if (int64_t(tick) > int64_t(EndTick()) - whole) {
        if (tick > EndTick()) {
            result = map.BarAtTick(tick);
        } else {
            // The full step is taken when more bars than that are in view, so the new view
            // overlaps the old one. With StartBar 5 and right bar 12, a step of 4 gives bar 9,
            // while a step of 8 falls back to bar 6. With one bar or less between them the view
            // waits until the tick has passed its end.
            const int32_t rightBar = map.BarAtTick(EndTick());
            if (rightBar - StartBar > step)
                result = StartBar + step;
            else if (rightBar - StartBar > 1)
                result = StartBar + 1;
        }
    }
    result = std::clamp(result, 0, LastStartBar);
    return result == StartBar ? 0 : result;
}

// ---- Painting ----------------------------------------------------------------

uint32_t TBarRoll::Background() const
{
    // Takes the parent's colours where there is one, so the ruler blends into the pane that holds
    // it.
    const QWidget *from = parentWidget() ? parentWidget() : this;
    return ControlColors(from).Window;
}

void TBarRoll::PaintPicture(TWOX_Canvas &canvas, const TRect &area)
{
    const TControlColors colours = ControlColors(parentWidget() ? parentWidget() : this);
    TInk ink{colours.WindowText, Background()};
    canvas.SetROP2(r2CopyPen);
    if (!Song || TicksPerPixel <= 0) {
        canvas.SetBrush(bsSolid, 0xFFFFFF);
        canvas.FillRect(area);
        return;
    }
    const int32_t q = Song->ppQTickerRes;
    // Has to be set before the bars are drawn, because DrawBar reads it.
    DetailLevel = DetailLevelOf(TicksPerPixel, q);
    canvas.SetBrush(bsSolid, ink.Background);
    canvas.FillRect(area);
    canvas.SetFont("MS Sans Serif", 8, ink.Text, 0);
    canvas.SetBkMode(bkTransparent);
    canvas.SetTextAlign(taLeft | taTop);
    canvas.SetPen(1, psSolid, ink.Text);

    const TTaktArtListe &map = Song->TaktArtList;
    TBarWalk walk(map);
    if (map.Count() > 0) {
        int32_t bar = StartBar;
        uint16_t style = 0;
        int32_t start = 0;
        uint16_t before = 0;
        // The signature of the bar left of the view is needed to tell whether the first visible
        // bar changes it. Bar 1 has no predecessor and counts as a change anyway.
        if (bar > 1) {
            int32_t unused = 0;
            map.BarSignature(bar - 1, before, unused);
        }
        walk.Start(bar, style, start);
        int32_t last = bar;
        while (bar <= TTaktArtListe::LastBarNormalized) {
            const int32_t x = ColumnOf(start);
            // The walk goes on to the window's right edge even if the area to paint is smaller.
            // Otherwise a partial repaint would leave LastBar too low.
            if (x > width())
                break;
            last = bar;
            const bool signature = bar == 1 || style != before;
            // Bar width in pixels: a whole note is 4 * q ticks, divided by the denominator and
            // multiplied by the numerator. For 3/4 with q = 480 and 30 ticks per pixel that is
            // 1920 / 4 * 3 / 30 = 48. The lower limit of 1 prevents a division by zero.
            const int32_t w = std::max<int32_t>(0, int32_t(std::nearbyint(
                                                       double(4 * q) / std::max<uint8_t>(1, StyleDenominator(style)) *
                                                       StyleNumerator(style) / TicksPerPixel)));
            if (x + w + BarMargin >= area.Left && x - BarMargin < area.Right)
                DrawBar(canvas, ink, bar, x, style, signature);
            before = style;
            const int32_t previousStart = start;
            walk.Next(bar, style, start);
            // Ends the loop when the walk no longer advances, since further bars would all land on
            // the same column.
            if (start <= previousStart)
                break;
        }
        LastBar = last;
    }
    // Drawn after the bars so that the marks lie on top of them.
    if (HostKind == SequencerHost)
        DrawSongMarks(canvas, ink, area);
}

// Centres the number on the bar's column, so half of it reaches left of x. BarMargin allows for
// that when bars are chosen for painting.
void TBarRoll::DrawNumber(TWOX_Canvas &canvas, int32_t bar, int32_t x)
{
    const std::string text = std::to_string(bar);
    canvas.TextOut(x - canvas.TextWidth(text) / 2, 4, text);
}

// The lower end is fixed, so a smaller y1 gives a longer tick: 8 marks the stronger positions, 10
// the weaker ones.
void TBarRoll::DrawTick(TWOX_Canvas &canvas, int32_t x, int32_t y1)
{
    canvas.MoveTo(x, y1);
    canvas.LineTo(x, 11);
}

// Chooses between number, long tick, short tick and nothing by the bar's own width, so bars of
// different signatures in one view can follow different schemes. The choice depends on the bar
// number and not on the position in the window, so labels stay with their bars while scrolling.
void TBarRoll::DrawBar(TWOX_Canvas &canvas, const TInk &ink, int32_t bar, int32_t x, uint16_t style,
                       bool signature)
{
    const int32_t q = Song->ppQTickerRes;
    const uint8_t numerator = StyleNumerator(style);
    const uint8_t denominator = std::max<uint8_t>(1, StyleDenominator(style));
    const double length = double(4 * q) / denominator * numerator;
    const int32_t w = int32_t(std::nearbyint(length / TicksPerPixel));
    const int32_t bottom = height() - 1;
    // The line down to the foot stays at any zoom; just the text is dropped at detail level 0,
    // where it would crowd.
    if (HostKind == SequencerHost && signature) {
        if (DetailLevel != 0)
            canvas.TextOut(x + 3, 15, std::to_string(numerator) + "/" + std::to_string(StyleDenominator(style)));
        canvas.SetPen(1, psSolid, ink.Text);
        canvas.MoveTo(x, 21);
        canvas.LineTo(x, bottom);
        canvas.MoveTo(x - 2, bottom);
        canvas.LineTo(x + 3, bottom);
    }
    if (w >= 64) {
        DrawNumber(canvas, bar, x);
        if (HostKind == NoteEditorHost)
            DrawBeatTicks(canvas, x, style);
    } else if (w >= 32) {
        if (bar % 2 == 1)
            DrawNumber(canvas, bar, x);
        else
            DrawTick(canvas, x, 8);
    } else if (w >= 16) {
        // Bars 1, 5, 9 get numbers, 3 and 7 a long tick, and the even bars a short one.
        if ((bar - 1) % 4 == 0)
            DrawNumber(canvas, bar, x);
        else
            DrawTick(canvas, x, (bar - 1) % 2 == 1 ? 10 : 8);
    } else {
        // The narrower the bars, the wider the spacing n of the numbers. At a width of 5 pixels n
        // is 16: bars 1, 17 and 33 are numbered, 9 and 25 get long ticks, 5 and 13 short ones, and
        // the rest stay bare.
        const int32_t n = w >= 8 ? 8 : w >= 4 ? 16 : w >= 2 ? 32 : 64;
        if ((bar - 1) % n == 0)
            DrawNumber(canvas, bar, x);
        else if ((bar - 1) % (n / 2) == 0)
            DrawTick(canvas, x, 8);
        else if ((bar - 1) % (n / 4) == 0)
            DrawTick(canvas, x, 10);
    }
}

// Places ticks an eighth apart inside one bar. The last one before the next bar line is the end,
// hence the - 1 in the counts. In 4/4 there are 7 ticks, the even ones long on the beats and the
// odd ones short between them. In 6/8 there are 5, and the third is long because the numerator
// divides by three.
void TBarRoll::DrawBeatTicks(TWOX_Canvas &canvas, int32_t x, uint16_t style)
{
    const int32_t numerator = StyleNumerator(style);
    const int32_t denominator = StyleDenominator(style);
    const double e = (Song->ppQTickerRes / 2) / TicksPerPixel;
    int32_t count = 0;
    if (denominator == 2)
        count = numerator * 4 - 1;
    else if (denominator == 4)
        count = numerator * 2 - 1;
    else
        count = numerator - 1;
    const bool threes = numerator % 3 == 0;
    for (int32_t u = 1; u <= count; ++u) {
        const int32_t c = x + int32_t(std::nearbyint(u * e));
        int32_t y1 = 0;
        if (denominator == 2 || denominator == 4)
            y1 = u % 2 == 1 ? 10 : 8;
        else
            y1 = (threes ? u % 3 == 0 : u % 2 == 0) ? 8 : 10;
        DrawTick(canvas, c, y1);
    }
}

// Draws keys and tempo changes in the top three rows, sysex in the three below, and markers as
// text with a line. Tempo comes after the keys, so it covers a key mark in the same column, while
// sysex stays visible beside either.
void TBarRoll::DrawSongMarks(TWOX_Canvas &canvas, const TInk &ink, const TRect &area)
{
    const auto columnOf = [this](int32_t tick) {
        // Truncates where ColumnOf rounds, so a mark can stand one column left of a bar line at
        // the same tick: 40 ticks at 24 per pixel give column 1 here and 2 there.
        return SaturatedTick(std::trunc(double(int64_t(tick) - StartTick) / TicksPerPixel));
    };
    const auto visible = [&](int32_t x) { return x >= 0 && x <= width() && x + 2 > area.Left && x - 1 < area.Right; };
    const auto mark = [&](int32_t x, int32_t top, int32_t bottom, uint32_t colour) {
        canvas.SetBrush(bsSolid, colour);
        canvas.FillRect({x - 1, top, x + 2, bottom});
    };
    // The ticks just beyond the area, for the searches.
    const int32_t fromTick = SaturatedTick(double(StartTick) + double(area.Left - 2) * TicksPerPixel);
    const int32_t toTick = SaturatedTick(double(StartTick) + double(area.Right + 2) * TicksPerPixel);

    // Starts at 1, so the first entry of the list gets no mark.
    for (int i = 1; i < Song->TuneList.Count(); ++i) {
        const int32_t x = columnOf(Song->TuneList.Entry(i)->Tick);
        if (visible(x))
            mark(x, 0, 3, KeyMarkColour);
    }
    const TGlobalCtrlColl &tempo = Song->GlobalCtrlColl;
    // The search and the early break depend on the list being ordered by tick.
    for (int i = tempo.LowerBound(fromTick); i < tempo.Count(); ++i) {
        const TMidiCounter *counter = tempo.Counter(i);
        if (counter->Tick > toTick)
            break;
        bool isTempo = false;
        for (int m = 0; m < counter->Msgs.Count() && !isTempo; ++m)
            isTempo = counter->Msgs.Msg(m)->Status == TGlobalCtrlColl::TempoStatus;
        const int32_t x = columnOf(counter->Tick);
        if (isTempo && visible(x))
            mark(x, 0, 3, TempoMarkColour);
    }
    const TSysexCounterColl &sysex = Song->SysExColl;
    for (int i = sysex.LowerBound(fromTick); i < sysex.Count(); ++i) {
        const int32_t tick = sysex.Item(i)->Tick;
        if (tick > toTick)
            break;
        const int32_t x = columnOf(tick);
        if (visible(x))
            mark(x, 3, 6, SysexMarkColour);
    }
    const int32_t bottom = height() - 1;
    const TMetaStrCounterColl &metas = Song->MetaEvents;
    const int last = metas.UpperBound(toTick);
    // Markers are searched from the first one, since the text runs to the right and a marker far
    // left of the area can still reach into it. The right side can be limited by tick.
    for (int i = 0; i < last; ++i) {
        const TMetaStrCounter *entry = metas.Entry(i);
        if (entry->MetaType != TMetaStrCounterColl::MarkerType)
            continue;
        const int32_t x = columnOf(entry->Tick);
        if (x > width() || x - 2 >= area.Right)
            continue;
        const std::string text = entry->GetText();
        const int32_t textRight = x + 3 + canvas.TextWidth(text);
        if (textRight <= 0 || std::max(textRight, x + 4) <= area.Left)
            continue;
        canvas.SetBkMode(bkTransparent);   // a brush set for the marks sets an opaque text ground
        canvas.TextOut(x + 3, 26, text);
        canvas.SetPen(1, psSolid, ink.Text);
        canvas.MoveTo(x, 28);
        canvas.LineTo(x, bottom);
        canvas.MoveTo(x - 2, bottom);
        canvas.LineTo(x + 3, bottom);
    }
}

// ---- The pointer ---------------------------------------------------------------

void TBarRoll::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int32_t x, int32_t y)
{
    FirstMove = true;
    SelX = -1;
    const bool left = button == Qt::LeftButton;
    const bool shift = modifiers & Qt::ShiftModifier;
    // Ctrl takes precedence over BarSnap in choosing the snap setting. It is set before the base
    // class handles the press, so the press is already handled under the new setting.
    if (left && !shift && !(modifiers & Qt::AltModifier))
        SetSnap((modifiers & Qt::ControlModifier) ? 0 : BarSnap ? 2 : 1, 0);
    TFirstPlayWindow::MouseDown(button, modifiers, x, y);
    setFocus(Qt::MouseFocusReason);
    // Assigned after the base handler so that it overrides whatever mode that left. With Shift the
    // base's mode stands.
    if (left && !shift)
        DragMode = dmPress;
}

void TBarRoll::MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int32_t x, int32_t y)
{
    TFirstPlayWindow::MouseUp(button, modifiers, x, y);
    if (host_)
        host_->WOXFarbverlaufClick();
}

void TBarRoll::PressMove(int32_t x, int32_t)
{
    SetWindowCursor(x > DownPoint.X ? crInsertPen : crDeleteGom);
    LastPoint.X = DownPoint.X;
}

// Updates the preview of the range. The first move of a drag also drops the old range, tells the
// host so, and fixes the starting point.
void TBarRoll::ShowDrag(int32_t x)
{
    if (FirstMove) {
        if (SelStart >= 0) {
            ClearSelection();
            if (host_)
                host_->RulerRangeChanged(-1, -1);
        }
        // The tick is taken before DownPoint.X is moved to its snapped column. Reading it back
        // from the column later could lose precision, as a pixel may span many ticks.
        downTick_ = XToTick(DownPoint.X);
        DownPoint.X = SnapX(DownPoint.X);
        SelX = DownPoint.X;
        FirstMove = false;
    }
    const int32_t snapped = SnapX(x);
    SelX = snapped;
    const int32_t left = std::min(DownPoint.X, snapped);
    const int32_t right = std::max(DownPoint.X, snapped);
    if (right > left)
        SetOverlay(TOverlayKind::DragFeedback, {{left, 0, right, height()}});
    else
        ClearOverlay(TOverlayKind::DragFeedback);
}

void TBarRoll::PressDragMove(int32_t x, int32_t)
{
    SetWindowCursor(x > DownPoint.X ? crInsertPen : crDeleteGom);
    ShowDrag(x);
}

void TBarRoll::DragLeft(int32_t x, int32_t)
{
    if (DragMode == dmPressDrag)
        ShowDrag(x);
}

// Uses the point of the press, not of the release, so a slight slip of the hand does not shift the
// play position.
void TBarRoll::ClickUp(int32_t, int32_t)
{
    const int32_t tick = XToTick(DownPoint.X);
    SetPlayPosition(tick);
    if (host_)
        host_->RulerClicked(tick);
}

void TBarRoll::PressDragUp(int32_t x, int32_t)
{
    // The snapped ticks themselves, so that a range lies on beats at any zoom.
    const int32_t s = FirstMove ? XToTick(DownPoint.X) : downTick_;
    const int32_t e = XToTick(x);
    ClearOverlay(TOverlayKind::DragFeedback);
    // Just a drag to the right makes a range. One that ends at or before its start leaves none,
    // and the host is told here if ShowDrag has not already cleared the old one.
    if (s < e) {
        SelStart = s;
        SelEnd = e;
        ShowSelection();
        if (host_)
            host_->RulerRangeChanged(s, e);
    } else if (SelStart >= 0) {
        ClearSelection();
        if (host_)
            host_->RulerRangeChanged(-1, -1);
    }
    SelX = -1;
}

void TBarRoll::CallMouseRUp(int32_t x, int32_t y)
{
    if (HostKind == SequencerHost && host_)
        host_->ShowMarkerMenu(x, y);
}

void TBarRoll::DoubleClickUp(int32_t x, int32_t y)
{
    if (host_)
        host_->RulerDoubleClick(x, y);
}

void TBarRoll::PlainUp(int32_t, int32_t)
{
    DragMode = dmRest;
}

// Removes the preview and makes the next move count as a first one. A range that ShowDrag already
// cleared is not brought back.
void TBarRoll::DragCancelled()
{
    ClearOverlay(TOverlayKind::DragFeedback);
    SelX = -1;
    FirstMove = true;
}

// ---- Keys ---------------------------------------------------------------------------

void TBarRoll::FocusArrived()
{
    if (host_)
        host_->WOXFarbverlaufClick();
}

void TBarRoll::keyPressEvent(QKeyEvent *event)
{
    TFirstPlayWindow::keyPressEvent(event);
    const Qt::KeyboardModifiers modifiers =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    // RulerKey and its helpers use Song and host_ without testing them, so both must be checked
    // here. Keys are also ignored while a mouse press is under way.
    if (!Pressed && Song && host_ && RulerKey(event->key(), modifiers))
        event->accept();
}

// Returns true if the key was used. On false the event is not accepted here.
bool TBarRoll::RulerKey(int key, Qt::KeyboardModifiers modifiers)
{
    const TTaktArtListe &map = Song->TaktArtList;
    const int32_t position = PlayTick();
    const int32_t bar = map.BarAtTick(position);
    const int32_t lastBar = std::max(1, Song->MinBarCount);
    const bool plain = modifiers == Qt::NoModifier;
    const bool shift = modifiers == Qt::ShiftModifier;
    if (const int zoom = ZoomKeyStep(key, modifiers)) {
        host_->ZoomStep(zoom > 0);
        return true;
    }
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End: {
        if (!plain && !shift)
            return false;
        // End goes to the start of the bar after the last one, which is the song's end. The clamp
        // below lets Right reach that point too and stops Left at bar 1.
        int32_t target = key == Qt::Key_Home ? 1 : key == Qt::Key_End ? lastBar + 1 : bar;
        if (key == Qt::Key_Left)
            // From inside a bar, Left goes to the bar's start first.
            target = map.BarToTick(bar) < position ? bar : bar - 1;
        else if (key == Qt::Key_Right)
            target = bar + 1;
        target = std::clamp(target, 1, lastBar + 1);
        const int32_t tick = map.BarToTick(target);
        // The range grows from the old position, read before MovePosition changes it.
        if (shift)
            ExtendSelection(position, tick);
        MovePosition(tick);
        return true;
    }
    case Qt::Key_A:
        if (modifiers != Qt::ControlModifier)
            return false;
        SelStart = 0;
        // Marks from tick 0 to the end of the last bar and leaves the play position where it is.
        SelEnd = map.BarToTick(lastBar + 1);
        ShowSelection();
        host_->RulerRangeChanged(SelStart, SelEnd);
        return true;
    case Qt::Key_Escape:
        if (!plain || SelStart < 0)
            return false;
        ClearSelection();
        host_->RulerRangeChanged(-1, -1);
        return true;
    default:
        return false;
    }
}

void TBarRoll::MovePosition(int32_t tick)
{
    SetPlayPosition(tick);
    host_->RulerClicked(tick);
}

// Moves the end of the range at which the play position stands. From 1920 with no range, a step to
// 3840 marks 1920 to 3840, and a further step to 5760 moves the end. Stepping back shrinks the
// range until both ends meet at 1920, which clears it. A position at neither end moves the end,
// not the start.
void TBarRoll::ExtendSelection(int32_t from, int32_t to)
{
    // The range grows from the position where it was not already marked.
    int32_t start = SelStart >= 0 ? SelStart : from, end = SelStart >= 0 ? SelEnd : from;
    if (from == start)
        start = to;
    else
        end = to;
    // The moved end may have crossed the other one, and the range is kept with its start before
    // its end.
    if (start > end)
        std::swap(start, end);
    if (start == end) {
        ClearSelection();
        host_->RulerRangeChanged(-1, -1);
        return;
    }
    SelStart = start;
    SelEnd = end;
    ShowSelection();
    host_->RulerRangeChanged(start, end);
}
