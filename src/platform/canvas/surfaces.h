#pragma once
// The five targets of the drawing surface. Each wraps a target it does not
// own; the creator keeps the target alive while the surface is used.
//
// A surface opens its own painter on its device when it is first drawn on and
// keeps it until EndPaint (or its end). The owner calls EndPaint before it
// uses the finished target: before it shows or replaces a bitmap, after the
// last page of a print job, PDF document or SVG file.
#include "platform/canvas/devicecanvas.h"

class QImage;
class QPaintDevice;
class QPainter;
class QPdfWriter;
class QSvgGenerator;

// Kind 1: a screen control. A widget's paintEvent creates one over the widget
// and draws through it; it may also wrap any other paint device.
class TVcl_Canvas : public TDevice_Canvas {
public:
    explicit TVcl_Canvas(QPaintDevice *device);
    ~TVcl_Canvas() override;
    void EndPaint() { painter_.End(); }
    uint8_t CanvasKind() override { return ckVcl; }
    // The surface's painter for a call of the widget style that must be
    // handed one (the style drawing a native control), prepared as Qt's style
    // painter is, with the surface's pen colour set for the text the style
    // writes in it. What the style draws is its own: no other surface sees
    // it. nullptr when the device refuses to paint.
    QPainter *StylePainter();

protected:
    QPainter *Painter() override;
    QPaintDevice *Device() override;

private:
    QPaintDevice *device_;
    TDevicePainter painter_;
};

// Kind 1 as well: the painter Qt has begun on a screen control and lends
// for one call, as a view lends its painter to an item delegate
// (canvasdelegate.h). The painter's state is saved when the surface is made
// and restored at its end; the painter stays active.
class TLent_Canvas : public TDevice_Canvas {
public:
    explicit TLent_Canvas(QPainter *painter);
    ~TLent_Canvas() override;
    uint8_t CanvasKind() override { return ckVcl; }

protected:
    QPainter *Painter() override;
    QPaintDevice *Device() override;

private:
    QPainter *painter_;
};

// Kind 2: an off-screen bitmap.
class TBitmap_Canvas : public TDevice_Canvas {
public:
    explicit TBitmap_Canvas(QImage *bitmap);
    ~TBitmap_Canvas() override;
    void EndPaint() { painter_.End(); }
    uint8_t CanvasKind() override { return ckBitmap; }

protected:
    QPainter *Painter() override;
    QPaintDevice *Device() override;

private:
    QImage *bitmap_;
    TDevicePainter painter_;
};

// Kind 0: the printer (a QPrinter, taken as its paint device so that the
// surface needs no print support). New pages by the printer's newPage.
class TPrinter_Canvas : public TDevice_Canvas {
public:
    explicit TPrinter_Canvas(QPaintDevice *printer);
    ~TPrinter_Canvas() override;
    void EndPaint() { painter_.End(); }
    uint8_t CanvasKind() override { return ckPrinter; }

protected:
    QPainter *Painter() override;
    QPaintDevice *Device() override;

private:
    QPaintDevice *printer_;
    TDevicePainter painter_;
};

// Kind 3: the current page of a PDF document. New pages by the writer's
// newPage, or by NewPage when the surface writes in runs.
class TPDF_Canvas : public TDevice_Canvas {
public:
    explicit TPDF_Canvas(QPdfWriter *document);
    ~TPDF_Canvas() override;
    void EndPaint();
    // Music glyphs, filled boxes and solid lines of one colour kept while
    // the drawing between them inks in that colour only, then written
    // together: the glyphs as one text object, the lines of a pen under one
    // pen setting, boxes that continue each other along a row as one. The
    // page looks the same and its content is several times shorter. The
    // owner then starts each new page with NewPage, which writes what was
    // kept for the page before.
    void WriteInRuns(bool on) { SetRuns(on); }
    void NewPage();
    uint8_t CanvasKind() override { return ckPDF; }

protected:
    QPainter *Painter() override;
    QPaintDevice *Device() override;

private:
    QPdfWriter *document_;
    TDevicePainter painter_;
};

// Kind 4: a metafile, here an SVG file; EndPaint writes it.
class TMeta_Canvas : public TDevice_Canvas {
public:
    explicit TMeta_Canvas(QSvgGenerator *metafile);
    ~TMeta_Canvas() override;
    void EndPaint() { painter_.End(); }
    uint8_t CanvasKind() override { return ckMeta; }

protected:
    QPainter *Painter() override;
    QPaintDevice *Device() override;
    bool OutlineMusicText() override { return true; }

private:
    QSvgGenerator *metafile_;
    TDevicePainter painter_;
};
