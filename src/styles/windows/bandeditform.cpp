/*
 * Pairs the band sheet with a vertical scroll bar and keeps the two in step. The bar counts layout
 * units while mouse and cursor distances come in control pixels, so pixel amounts are divided by
 * the sheet's zoom before they reach the bar. A new position runs from the bar to the sheet's
 * scroll top. Page height, editor height and zoom together give the range, which therefore has to
 * be worked out again after a new song and after each resize.
 */
#include "styles/windows/bandeditform.h"

#include "controls/sliders/alscrollbar.h"
#include "controls/controlstyle.h"
#include "foundation/colors.h"

#include <QMouseEvent>

#include <algorithm>
#include <cmath>

TBandEditForm::TBandEditForm(QWidget *parent, TBandEditorOwner &panel)
    : QWidget(parent), panel_(panel), editor_(new TBandEditor(this, *this)), scrollBar_(new TALScrollBar(this))
{
    setObjectName(QStringLiteral("BandEditForm"));
    editor_->setObjectName(QStringLiteral("BandEditor"));
    scrollBar_->setObjectName(QStringLiteral("VertScrollbar"));
    scrollBar_->SetKind(sbVertical);
    connect(scrollBar_, &TALScrollBar::OnChange, this, [this] { ScrollBarScrolled(); });
    UpdateScrollColours();
    editor_->show();
}

void TBandEditForm::UpdateScrollColours()
{
    const TControlColors colours = ControlColors(this);
    scrollBar_->SetColors(MixColor(colours.Window, colours.WindowText, 0.08), colours.FaceText, clBtnFace,
                          colours.Shadow, colours.Light);
}

void TBandEditForm::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        UpdateScrollColours();
}

void TBandEditForm::SetSong(const TTapeSong *song, int displayTranspose)
{
    // The song goes in first because the page height read next comes from the band score the
    // editor sets up for it.
    editor_->SetSong(song, SheetTranspose(displayTranspose));
    scrollBar_->SetMax(std::max(0, int(std::lround(editor_->PageHeightUnits())) + PageMargin));
    scrollBar_->SetPosition(0);
    UpdateScrollRange();
}

void TBandEditForm::SetTranspose(int displayTranspose)
{
    editor_->SetTranspose(SheetTranspose(displayTranspose));
}

void TBandEditForm::UpdateScrollRange()
{
    const double zoom = editor_->Zoom() > 0 ? editor_->Zoom() : 1.0;
    // An editor 500 pixels high at zoom 0.1 shows 5000 layout units.
    const int visible = std::max(1, int(std::lround(editor_->height() / zoom)));
    const int whole = int(std::lround(editor_->PageHeightUnits())) + PageMargin;
    // A window taller than the page leaves nothing to scroll, never a negative range.
    const int maximum = std::max(0, whole - visible);
    // With a page of 7016 units the whole is 7046; 5000 visible leave a maximum of 2046, and the
    // thumb gets 2046 * 5000 / 7046, about 1452.
    scrollBar_->SetMax(maximum);
    // The thumb's share of the bar is the visible share of the page.
    scrollBar_->SetScrollerWidthClipped(int(std::lround(double(maximum) * std::min(visible, whole) / std::max(1, whole))));
    scrollBar_->SetSmallChange(std::max(1, maximum / 40));
    scrollBar_->SetLargeChange(std::max(1, maximum / 5));
    if (scrollBar_->Position() > maximum)
        scrollBar_->SetPosition(maximum);
}

void TBandEditForm::ScrollBy(int amount)
{
    // Pixels on the control, layout units on the scroll bar.
    const double zoom = editor_->Zoom() > 0 ? editor_->Zoom() : 1.0;
    // At zoom 0.1 a request for 80 pixels moves the bar by 800 units.
    const int units = int(std::lround(amount / zoom));
    const int position = std::clamp(scrollBar_->Position() + units, 0, std::max(0, scrollBar_->Max()));
    scrollBar_->SetPosition(position);
    editor_->SetScrollTop(position);
}

void TBandEditForm::ScrollBarScrolled()
{
    editor_->SetScrollTop(scrollBar_->Position());
}

void TBandEditForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int w = width(), h = height();
    scrollBar_->setGeometry(std::max(0, w - ScrollBarWidth), 1, ScrollBarWidth, std::max(0, h - 1));
    // The editor derives its zoom from this width, so the range below must be worked out after it.
    editor_->SetBoundsAndZoom(1, 1, std::max(0, w - ScrollBarWidth - 1), std::max(0, h - 1));
    UpdateScrollRange();
    // A hidden scroll bar lays its thumb out once its own resize arrives.
    QMetaObject::invokeMethod(this, [this] { UpdateScrollRange(); }, Qt::QueuedConnection);
}

void TBandEditForm::mousePressEvent(QMouseEvent *event)
{
    panel_.BandActivate();
    QWidget::mousePressEvent(event);
}
