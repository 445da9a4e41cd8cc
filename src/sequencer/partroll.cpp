/*
 * Keeps the row height, zoom and selection state of the part view and the track header column, and
 * paints their plain background. Setters store a value and invalidate the picture, which leads to
 * PaintPicture filling the exposed area. The range marker is an overlay instead, so it can come
 * and go without the picture being invalidated.
 */
#include "sequencer/partroll.h"

#include "controls/controlstyle.h"
#include "document/song.h"

#include <algorithm>
#include <cmath>

TPartRoll::TPartRoll(QWidget *owner, int32_t rowHeight, double ticksPerPixel, bool transparent)
    : TFirstPlayWindow(owner, rowHeight), transparent_(transparent)
{
    setObjectName(QStringLiteral("PartRoll"));
    DragScrollInterval = 100;
    // NaN, infinity, zero and negative scales are refused and the inherited value stays, because
    // tick positions are divided by it.
    if (std::isfinite(ticksPerPixel) && ticksPerPixel > 0)
        TicksPerPixel = ticksPerPixel;
    setFocusPolicy(Qt::ClickFocus);
}

void TPartRoll::SetRowHeight(int32_t rowHeight)
{
    if (rowHeight == RowHeight)
        return;
    RowHeight = rowHeight;
    InvalidatePicture();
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
    InvalidatePicture();
}

void TPartRoll::ShowRangeMarker(int32_t track, int32_t trackCount, int32_t fromTick, int32_t toTick)
{
    if (track < 0 || TicksPerPixel <= 0 || RowHeight <= 0) {
        ClearOverlay(TOverlayKind::Outline);
        return;
    }
    // The subtraction is done in 64 bits so that distant ticks cannot overflow, and the quotient
    // is saturated on its way back to 32 bits. With StartTick 480 and 10 ticks per pixel, tick 960
    // lands on column 48.
    const auto column = [this](int32_t tick) {
        return SaturatedTick(std::nearbyint(double(int64_t(tick) - StartTick) / TicksPerPixel));
    };
    // Rows count from the scrolled TopRow. Track 5 with TopRow 2 and rows of 20 pixels starts at
    // 60, and three tracks end at 120.
    const int32_t top = (track - TopRow) * RowHeight;
    SetOverlay(TOverlayKind::Outline, {{column(fromTick), top, column(toTick), top + trackCount * RowHeight}}, true,
               psDot);
}

void TPartRoll::PaintPicture(TWOX_Canvas &canvas, const TRect &area)
{
    canvas.SetBrush(bsSolid, ControlColors(this).Base);
    canvas.FillRect(area);
}

TTrackRoll::TTrackRoll(QWidget *owner, int32_t rowHeight) : TFirstWindow(owner, rowHeight)
{
    setObjectName(QStringLiteral("TrackRoll"));
    setFocusPolicy(Qt::ClickFocus);
}

void TTrackRoll::SetRowHeight(int32_t rowHeight)
{
    if (rowHeight == RowHeight)
        return;
    RowHeight = rowHeight;
    InvalidatePicture();
}

void TTrackRoll::SelectTrack(int32_t track)
{
    if (!Song)
        return;
    // Tracks count from 1, so -1 matches none and clears the whole selection. The flags are
    // written straight into the song, without an undo record.
    for (int t = 1; t <= TTapeSong::TrackCount; ++t)
        Song->Track(t)->Selected = t == track;
    InvalidatePicture();
}

void TTrackRoll::RepaintTrack(int32_t)
{
    InvalidatePicture();
}

void TTrackRoll::RepaintRows()
{
    InvalidatePicture();
}

void TTrackRoll::PaintPicture(TWOX_Canvas &canvas, const TRect &area)
{
    canvas.SetBrush(bsSolid, ControlColors(this).Window);
    canvas.FillRect(area);
}
