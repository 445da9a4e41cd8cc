/*
 * Hosts the band editor beside a vertical scrollbar and keeps the two in step. Scrolling reaches
 * the editor in two ways: the scrollbar's change signal ends in ScrollBarScrolled, and ScrollBy
 * sets both sides itself. UpdateScrollRange derives the range from the editor's page height, zoom
 * and widget height, so it runs after a new song or size.
 */
#include "styles/bandeditform.h"

#include "controls/alscrollbar.h"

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
    editor_->show();
}

void TBandEditForm::SetSong(TTapeSong *song, int displayTranspose)
{
    editor_->SetSong(song, SheetTranspose(displayTranspose));
    scrollBar_->SetMax(std::max(0, int(std::lround(editor_->PageHeightUnits())) + PageMargin));
    scrollBar_->SetPosition(0);
    UpdateScrollRange();
}

void TBandEditForm::SetTranspose(int displayTranspose)
{
    editor_->SetTranspose(SheetTranspose(displayTranspose));
}

// Works in unzoomed page units. With a page of 1000 units including the margin, a zoom of 2 and an
// editor 800 pixels high, 400 units are visible, so the maximum is 600, the small step 15 and the
// large step 120.
void TBandEditForm::UpdateScrollRange()
{
    const double zoom = editor_->Zoom() > 0 ? editor_->Zoom() : 1.0;
    const int visible = std::max(1, int(std::lround(editor_->height() / zoom)));
    const int whole = int(std::lround(editor_->PageHeightUnits())) + PageMargin;
    // A window taller than the page leaves nothing to scroll, never a negative range.
    const int maximum = std::max(0, whole - visible);
    scrollBar_->SetMax(maximum);
    scrollBar_->SetScrollerWidthClipped(std::min(visible, maximum));
    scrollBar_->SetSmallChange(std::max(1, maximum / 40));
    scrollBar_->SetLargeChange(std::max(1, maximum / 5));
    if (scrollBar_->Position() > maximum)
        scrollBar_->SetPosition(maximum);
}

void TBandEditForm::ScrollBy(int amount)
{
    const int position = std::clamp(scrollBar_->Position() + amount, 0, std::max(0, scrollBar_->Max()));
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
    // The editor reaches from x = 1 to the scrollbar's left edge and must be placed before
    // UpdateScrollRange, which reads its height.
    editor_->SetBoundsAndZoom(1, 1, std::max(0, w - ScrollBarWidth - 1), std::max(0, h - 1));
    UpdateScrollRange();
}

void TBandEditForm::mousePressEvent(QMouseEvent *event)
{
    panel_.BandActivate();
    QWidget::mousePressEvent(event);
}
