#pragma once
// The five targets of the drawing surface. Each wraps a target it does not
// own; the creator keeps the target alive while the surface is used.
//
// A surface over a device opens its own painter on the device when it is
// first drawn on and keeps it until EndPaint (or its end). The owner calls
// EndPaint before it uses the finished target: before it shows or replaces a
// bitmap, after the last page of a print job, PDF document or SVG file.
#include "render/canvas.h"

#include <memory>

class QImage;
class QPdfWriter;
class QPrinter;
class QSvgGenerator;

// A painter begun on a device on demand.
class TDevicePainter {
public:
    TDevicePainter();
    ~TDevicePainter();
    TDevicePainter(const TDevicePainter &) = delete;
    TDevicePainter &operator=(const TDevicePainter &) = delete;
    // The active painter on the device; nullptr when the device refuses to paint.
    QPainter *Begin(QPaintDevice *device);
    void End();
    bool Active() const;

private:
    std::unique_ptr<QPainter> painter_;
};

// Kind 1: a screen control. Either the painter a widget hands over in its
// paintEvent (SetPainter, for the paint event's duration), or a paint device
// of its own.
class TVcl_Canvas : public TWOX_Canvas {
public:
    explicit TVcl_Canvas(QPainter *painter = nullptr);
    explicit TVcl_Canvas(QPaintDevice *device);
    ~TVcl_Canvas() override;
    void SetPainter(QPainter *painter) { painter_ = painter; }
    void EndPaint() { own_.End(); }
    QPainter *GetCanvas() override;
    uint8_t CanvasKind() override { return ckVcl; }

protected:
    QPaintDevice *Device() override;

private:
    QPainter *painter_ = nullptr;
    QPaintDevice *device_ = nullptr;
    TDevicePainter own_;
};

// Kind 2: an off-screen bitmap.
class TBitmap_Canvas : public TWOX_Canvas {
public:
    explicit TBitmap_Canvas(QImage *bitmap);
    ~TBitmap_Canvas() override;
    void EndPaint() { painter_.End(); }
    QPainter *GetCanvas() override;
    uint8_t CanvasKind() override { return ckBitmap; }

protected:
    QPaintDevice *Device() override;

private:
    QImage *bitmap_;
    TDevicePainter painter_;
};

// Kind 0: the printer. New pages by the printer's newPage.
class TPrinter_Canvas : public TWOX_Canvas {
public:
    explicit TPrinter_Canvas(QPrinter *printer);
    ~TPrinter_Canvas() override;
    void EndPaint() { painter_.End(); }
    QPainter *GetCanvas() override;
    uint8_t CanvasKind() override { return ckPrinter; }

protected:
    QPaintDevice *Device() override;

private:
    QPrinter *printer_;
    TDevicePainter painter_;
};

// Kind 3: the current page of a PDF document. New pages by the writer's newPage.
class TPDF_Canvas : public TWOX_Canvas {
public:
    explicit TPDF_Canvas(QPdfWriter *document);
    ~TPDF_Canvas() override;
    void EndPaint() { painter_.End(); }
    QPainter *GetCanvas() override;
    uint8_t CanvasKind() override { return ckPDF; }

protected:
    QPaintDevice *Device() override;

private:
    QPdfWriter *document_;
    TDevicePainter painter_;
};

// Kind 4: a metafile, here an SVG file; EndPaint writes it.
class TMeta_Canvas : public TWOX_Canvas {
public:
    explicit TMeta_Canvas(QSvgGenerator *metafile);
    ~TMeta_Canvas() override;
    void EndPaint() { painter_.End(); }
    QPainter *GetCanvas() override;
    uint8_t CanvasKind() override { return ckMeta; }

protected:
    QPaintDevice *Device() override;
    bool OutlineMusicText() override { return true; }

private:
    QSvgGenerator *metafile_;
    TDevicePainter painter_;
};
