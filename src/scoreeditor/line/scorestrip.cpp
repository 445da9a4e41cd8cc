/*
 * Lays out and paints one track as a single staff whose bars follow a time axis given from
 * outside. SetTrack builds a private score and binds a line to it, and FillLine then lays out the
 * bars that fit the window. Changes of zoom, start bar and width go back through FillLine, which
 * does nothing until a line is bound. PaintView draws from this stored state for both the widget
 * and Grab, while a new play position just moves a column and needs no layout.
 */
#include "scoreeditor/line/scorestrip.h"

#include "document/song.h"
#include "document/songscores.h"
#include "engine/rendercontext.h"
#include "foundation/globals.h"
#include "engine/scorebase.h"
#include "engine/scoreline.h"
#include "layout/barranges.h"
#include "layout/barspacing.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "platform/canvas/surfaces.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/maps/timesigmap.h"

#include <QPaintEvent>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace {

constexpr int StripScreenDpi = 96;
// Bars of a song without parts.
constexpr int32_t StripEmptySongBars = 100;

}  // namespace

TFixScoreEditor::TFixScoreEditor(QWidget *parent) : TScoreStripView(parent)
{
    setObjectName("FixScoreEditor");
    // Qt no longer clears the widget before a paint event, so PaintView has to begin by filling
    // the whole rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // A tiny image gives the line a canvas to bind to outside a paint event. Its density comes to
    // 3780 dots per metre (96 / 0.0254 + 0.5, cut), the same as in Grab.
    measureImage_ = QImage(8, 8, QImage::Format_RGB32);
    const int dotsPerMeter = int(StripScreenDpi / 0.0254 + 0.5);
    measureImage_.setDotsPerMeterX(dotsPerMeter);
    measureImage_.setDotsPerMeterY(dotsPerMeter);
    measure_ = std::make_unique<TBitmap_Canvas>(&measureImage_);
    settingsHeard_ = SettingsChanges().Subscribe([this](const TSettingsChange &) { ApplyScoreOptions(); });
}

TFixScoreEditor::~TFixScoreEditor()
{
    // The line is bound to the canvas in measure_, which is declared after line_ and would be
    // destroyed before it. Dropping the line here keeps the canvas alive as long as the line.
    line_.reset();
}

void TFixScoreEditor::Register()
{
    RegisterScoreStrip([](QWidget *parent) -> TScoreStripView * { return new TFixScoreEditor(parent); });
}

bool TFixScoreEditor::ShowsNotation() const
{
    // The quotient is pixels per quarter note: 480 ticks at zoom 6 give 80 and show notes, while
    // zoom 30 gives exactly 16 and does not.
    return song_ && zoom_ > 0 && song_->ppQTickerRes / zoom_ > 16;
}

int32_t TFixScoreEditor::VisibleBars() const
{
    if (!song_)
        return 0;
    // Through the bar the window's right edge cuts.
    const int32_t windowTicks = int32_t(std::lround(width() * zoom_));
    // Both end bars count: with bars of 1920 ticks, 800 pixels at zoom 6 reach from tick 0 to
    // 4800, which makes bars 1 to 3.
    return std::max(0, song_->TaktArtList.BarAtTick(startTick_ + windowTicks) - startBar_ + 1);
}

void TFixScoreEditor::SetTrack(const TTapeSong *song, int track, const TPart *part, double zoom, bool reset)
{
    song_ = song;
    track_ = track;
    part_ = part;
    if (std::isfinite(zoom) && zoom > 0)
        zoom_ = zoom;
    const TTrackHeader *header = song && track >= 0 ? song->Track(track) : nullptr;
    // PaintView stops after the background when score_ is null, so neither part, diagonal nor
    // cursor shows without a track.
    if (!header) {
        line_.reset();
        score_.reset();
        update();
        return;
    }
    if (reset) {
        startBar_ = 1;
        startTick_ = 0;
    }
    // The strip's own one-staff score: the track with its staff type, no texts.
    score_ = std::make_unique<TScoreData>(1);
    TSongScoreDefaults defaults;
    TPrintTrackObject &printTrack = AddPrintTrack(*score_, *header, header->KeyTyp, defaults.yFirst, defaults.yChord,
                                                  defaults.yText, defaults.ySec, defaults.yNext, false, defaults);
    printTrack.Lyrics = printTrack.Chords = printTrack.Strophen = false;
    bool parts = false;
    for (int t = 1; t <= TTapeSong::TrackCount && !parts; ++t)
        if (const TTrackHeader *h = song->Track(t); h && h->Parts && h->Parts->Count() > 0)
            parts = true;
    // A song ending exactly on a bar line must not gain a bar: with bars of 1920 ticks, an end at
    // 7680 is looked up as 7679, in bar 4 and not 5.
    const int32_t bars =
        parts ? std::max(1, song->TaktArtList.BarAtTick(std::max(0, song->LastTick() - 1))) : StripEmptySongBars;
    score_->FieldList->SetSingleRange(0, bars);
    score_->FieldList->Renumber();
    score_->PrintSection->ApplyTrackOffsets(true);
    // The context is kept from track to track while the resolution stays the same. FillLine sets
    // its spacing scale before each fill, so no earlier zoom lingers in it.
    if (!context_ || context_->Ticks().PPQ != song->ppQTickerRes)
        context_ = MakeRenderContext(*song, SettingsFile.get());
    line_ = std::make_unique<TScoreLine>(context_, vmStrip);
    line_->Bind(song, score_.get(), 0, *measure_);
    FillLine();
    update();
}

void TFixScoreEditor::FillLine()
{
    if (!line_ || !line_->Bound())
        return;
    // A tick stands (tick - start) / zoom pixels right of the strip's start,
    // at any resolution: the bars' widths follow their ticks.
    const double ticksPerUnit = StaffZoom * zoom_;
    // One line unit is 0.2 pixels, so at zoom 6 it spans 1.2 ticks. A quarter of 480 ticks then
    // takes 400 units, or 80 pixels, which equals 480 / 6.
    context_->SetSpacingScale(ticksPerUnit, ticksPerUnit);
    const int32_t last = startBar_ + std::max(1, VisibleBars()) - 1;
    if (ShowsNotation())
        line_->Fill(startBar_, last, 1000000, StaffZoom, 0);
    else
        line_->Fill(startBar_, 0, 0, StaffZoom, 0);
    ++fills_;
}

void TFixScoreEditor::SetZoom(double ticksPerPixel, bool repaint)
{
    // A zoom of 0 would divide by zero: ignored.
    if (!std::isfinite(ticksPerPixel) || ticksPerPixel <= 0 || ticksPerPixel == zoom_)
        return;
    // A hidden strip just stores the zoom; its line keeps the old layout until the next fill.
    zoom_ = ticksPerPixel;
    if (isVisible())
        FillLine();
    if (repaint)
        update();
}

void TFixScoreEditor::SetStartBar(int32_t bar, bool build)
{
    if (!song_)
        return;
    startBar_ = std::max(1, bar);
    // startTick_ must follow startBar_, since painting and the cursor measure from the tick while
    // FillLine starts at the bar.
    startTick_ = song_->TaktArtList.BarToTick(startBar_);
    if (build && isVisible()) {
        FillLine();
        update();
    }
}

void TFixScoreEditor::Rebuild()
{
    FillLine();
    update();
}

void TFixScoreEditor::SetPlayPosition(int32_t tick)
{
    // Columns count from 1 at the strip's start: with start tick 1920 and zoom 6, tick 1980 falls
    // in column 11. Ticks within the same column return early, which saves a repaint and leaves
    // cursorTick_ at the tick that last moved the cursor.
    const int32_t column = zoom_ > 0 ? int32_t(std::trunc((tick - startTick_) / zoom_)) + 1 : -1;
    if (tick == cursorTick_ || column == cursorColumn_)
        return;
    cursorTick_ = tick;
    cursorColumn_ = column;
    update();
}

int32_t TFixScoreEditor::NoteX(int32_t tick) const
{
    if (!line_ || line_->BarCount() == 0)
        return -1;
    // The line answers in its own units, so 400 becomes pixel 80.
    const int32_t x = line_->TickToX(tick);
    return x < 0 ? -1 : int32_t(std::trunc(x * StaffZoom));
}

void TFixScoreEditor::resizeEvent(QResizeEvent *event)
{
    TScoreStripView::resizeEvent(event);
    // Height has no part in which bars fit, so a change of width alone calls for a new fill.
    if (event->oldSize().width() != width() && song_)
        FillLine();
}

void TFixScoreEditor::PaintView(TWOX_Canvas &canvas)
{
    const int32_t w = width(), h = height();
    canvas.SetBrush(bsSolid, StripColour);
    canvas.FillRect(TRect{0, 0, w, h});
    if (!score_)
        return;
    const bool drawn = line_ && part_ && line_->BarCount() > 0 && ShowsNotation();
    if (part_ && zoom_ > 0) {
        // The part being edited, white where it overlaps the window.
        const int32_t left = int32_t(std::lround((part_->PartStart - startTick_) / zoom_));
        const int32_t right = int32_t(std::lround((part_->PartEnd - startTick_) / zoom_));
        // Clipped to the window: with start tick 1920 and zoom 6, a part from 0 to 4800 spans -320
        // to 480 and is filled from 0 to 480.
        if (right > 0 && left < w) {
            canvas.SetBrush(bsSolid, 0xFFFFFF);
            canvas.FillRect(TRect{std::max(0, left), 0, std::min(w, right), h});
        }
    }
    if (drawn)
        line_->Paint(canvas, 0, 0, w, StaffZoom);
    else
        canvas.DrawLine(0, 0, w, h, 0);
    if (cursorColumn_ >= 0 && cursorColumn_ <= w) {
        // Inverting the pixels keeps the cursor visible on the white part as well as on the grey
        // around it. The former mode is put back for later drawing.
        const int32_t rop = canvas.SetROP2(r2Not);
        canvas.DrawLine(cursorColumn_, 0, cursorColumn_, h, 0);
        canvas.SetROP2(rop);
    }
}

void TFixScoreEditor::paintEvent(QPaintEvent *)
{
    TVcl_Canvas canvas(this);
    PaintView(canvas);
    canvas.EndPaint();
}

QImage TFixScoreEditor::Grab(double ratio)
{
    QImage image(QSize(int(std::lround(width() * ratio)), int(std::lround(height() * ratio))), QImage::Format_RGB32);
    // With the ratio set, PaintView keeps working in widget coordinates: a strip of 400 by 100 at
    // ratio 2 fills an image of 800 by 200.
    image.setDevicePixelRatio(ratio);
    const int dotsPerMeter = int(StripScreenDpi / 0.0254 + 0.5);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    {
        // The inner block ends the canvas before the image it paints on is returned.
        TBitmap_Canvas canvas(&image);
        PaintView(canvas);
        canvas.EndPaint();
    }
    return image;
}
