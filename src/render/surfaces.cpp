/*
 * Supplies the QPainter for each kind of drawing target. A surface's GetCanvas goes through a
 * TDevicePainter, which opens a painter at the first request, hands out the same one while it
 * stays active and closes it in End. A target that is missing or refuses to paint yields nullptr,
 * so callers have to test the result. The screen surface can also work with a painter lent to it,
 * which takes precedence over its own device.
 */
#include "render/surfaces.h"

#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSvgGenerator>

// ---- Painter on demand ----------------------------------------------------------------

TDevicePainter::TDevicePainter() = default;

TDevicePainter::~TDevicePainter()
{
    // The device must still exist at this point, because an open painter is ended on it.
    End();
}

QPainter *TDevicePainter::Begin(QPaintDevice *device)
{
    // An active painter is returned without a look at device, so moving to another device needs
    // End first.
    if (painter_ && painter_->isActive())
        return painter_.get();
    if (!device)
        return nullptr;
    auto painter = std::make_unique<QPainter>();
    if (!painter->begin(device))
        return nullptr;
    // Kept only once begin has succeeded; after a refusal the next call simply tries again.
    painter_ = std::move(painter);
    return painter_.get();
}

void TDevicePainter::End()
{
    if (painter_ && painter_->isActive())
        painter_->end();
    painter_.reset();
}

bool TDevicePainter::Active() const
{
    return painter_ && painter_->isActive();
}

// ---- Screen control ---------------------------------------------------------------------

TVcl_Canvas::TVcl_Canvas(QPainter *painter) : painter_(painter) {}

TVcl_Canvas::TVcl_Canvas(QPaintDevice *device) : device_(device) {}

TVcl_Canvas::~TVcl_Canvas() = default;

QPainter *TVcl_Canvas::GetCanvas()
{
    // A lent painter that is not active gives nullptr; there is no fallback to device_.
    if (painter_)
        return painter_->isActive() ? painter_ : nullptr;
    return own_.Begin(device_);
}

QPaintDevice *TVcl_Canvas::Device()
{
    if (painter_)
        return painter_->device();
    return device_;
}

// ---- Bitmap -------------------------------------------------------------------------------

TBitmap_Canvas::TBitmap_Canvas(QImage *bitmap) : bitmap_(bitmap) {}

TBitmap_Canvas::~TBitmap_Canvas() = default;

QPainter *TBitmap_Canvas::GetCanvas()
{
    // A null QImage has no pixels to paint on. The test runs at each call, before any painter is
    // opened.
    if (!bitmap_ || bitmap_->isNull())
        return nullptr;
    return painter_.Begin(bitmap_);
}

QPaintDevice *TBitmap_Canvas::Device()
{
    return bitmap_ && !bitmap_->isNull() ? bitmap_ : nullptr;
}

// ---- Printer --------------------------------------------------------------------------------

TPrinter_Canvas::TPrinter_Canvas(QPrinter *printer) : printer_(printer) {}

TPrinter_Canvas::~TPrinter_Canvas() = default;

QPainter *TPrinter_Canvas::GetCanvas()
{
    return painter_.Begin(printer_);
}

QPaintDevice *TPrinter_Canvas::Device()
{
    return printer_;
}

// ---- PDF page ---------------------------------------------------------------------------------

TPDF_Canvas::TPDF_Canvas(QPdfWriter *document) : document_(document) {}

TPDF_Canvas::~TPDF_Canvas() = default;

QPainter *TPDF_Canvas::GetCanvas()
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

QPainter *TMeta_Canvas::GetCanvas()
{
    return painter_.Begin(metafile_);
}

QPaintDevice *TMeta_Canvas::Device()
{
    return metafile_;
}
