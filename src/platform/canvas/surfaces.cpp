/*
 * Ties each surface to its target: Painter supplies the painter to draw with and Device the target
 * itself, null where there is none. Most surfaces get their painter from Begin on their own
 * TDevicePainter when asked; the lent surface only passes on the one it was given. Drawing kept in
 * a run must be flushed before the page or the painter changes.
 */
#include "platform/canvas/surfaces.h"

#include "foundation/colors.h"

#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>

// ---- Screen control ---------------------------------------------------------------------

TVcl_Canvas::TVcl_Canvas(QPaintDevice *device) : device_(device) {}

TVcl_Canvas::~TVcl_Canvas() = default;

QPainter *TVcl_Canvas::Painter()
{
    return painter_.Begin(device_);
}

QPaintDevice *TVcl_Canvas::Device()
{
    return device_;
}

QPainter *TVcl_Canvas::StylePainter()
{
    QPainter *painter = Painter();
    if (painter && painter->isActive()) {
        // Kept drawing must reach the painter before the style draws on it directly, or it would
        // land on top.
        FlushRun();
        // As Qt's own style painter: pictures the style keeps are scaled smoothly.
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->setPen(ColorFromWin(PenColor()));
    }
    return painter;
}

// ---- A lent painter -------------------------------------------------------------------------

TLent_Canvas::TLent_Canvas(QPainter *painter) : painter_(painter && painter->isActive() ? painter : nullptr)
{
    // An inactive painter is stored as nullptr, so save here and restore in the destructor stay
    // paired.
    if (painter_)
        painter_->save();
}

TLent_Canvas::~TLent_Canvas()
{
    if (painter_)
        painter_->restore();
}

QPainter *TLent_Canvas::Painter()
{
    return painter_;
}

QPaintDevice *TLent_Canvas::Device()
{
    return painter_ ? painter_->device() : nullptr;
}

// ---- Bitmap -------------------------------------------------------------------------------

TBitmap_Canvas::TBitmap_Canvas(QImage *bitmap) : bitmap_(bitmap) {}

TBitmap_Canvas::~TBitmap_Canvas() = default;

QPainter *TBitmap_Canvas::Painter()
{
    // A null image has no pixels to paint on, so no painter is begun for it.
    if (!bitmap_ || bitmap_->isNull())
        return nullptr;
    return painter_.Begin(bitmap_);
}

QPaintDevice *TBitmap_Canvas::Device()
{
    return bitmap_ && !bitmap_->isNull() ? bitmap_ : nullptr;
}

// ---- Printer --------------------------------------------------------------------------------

TPrinter_Canvas::TPrinter_Canvas(QPaintDevice *printer) : printer_(printer) {}

TPrinter_Canvas::~TPrinter_Canvas() = default;

QPainter *TPrinter_Canvas::Painter()
{
    return painter_.Begin(printer_);
}

QPaintDevice *TPrinter_Canvas::Device()
{
    return printer_;
}

// ---- PDF page ---------------------------------------------------------------------------------

TPDF_Canvas::TPDF_Canvas(QPdfWriter *document) : document_(document) {}

TPDF_Canvas::~TPDF_Canvas()
{
    // The base destructor would be too late: painter_ is gone by then, and virtual calls no longer
    // reach this Painter.
    FlushRun();
}

void TPDF_Canvas::EndPaint()
{
    // The run is written while the painter is still open.
    FlushRun();
    painter_.End();
}

void TPDF_Canvas::NewPage()
{
    // Flushed after newPage, the old page's run would land on the new page.
    FlushRun();
    if (document_)
        document_->newPage();
}

QPainter *TPDF_Canvas::Painter()
{
    return painter_.Begin(document_);
}

QPaintDevice *TPDF_Canvas::Device()
{
    return document_;
}

// ---- Metafile -------------------------------------------------------------------------------------

TMeta_Canvas::TMeta_Canvas(QSvgGenerator *metafile) : metafile_(metafile) {}

TMeta_Canvas::~TMeta_Canvas() = default;

QPainter *TMeta_Canvas::Painter()
{
    return painter_.Begin(metafile_);
}

QPaintDevice *TMeta_Canvas::Device()
{
    return metafile_;
}
