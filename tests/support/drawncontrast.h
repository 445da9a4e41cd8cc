#pragma once
// The contrast of a text or glyph with what it is drawn on, measured from
// two pictures of the same place, one drawn with the text and one without:
// among the pixels the text changed, the one that differs most from the same
// pixel without it. Rows of a contrast table for golden files.
#include "controls/controlstyle.h"
#include "foundation/colors.h"

#include <QColor>
#include <QImage>
#include <QRect>

#include <cstdio>
#include <string>

namespace drawncontrast {

struct TInkOnGround {
    QColor Ink, Ground;
    double Ratio = 0;   // 0 when the text changed no pixel
};

inline TInkOnGround Measure(const QImage &withText, const QImage &without, QRect box = QRect())
{
    const QImage a = withText.convertToFormat(QImage::Format_RGB32);
    const QImage b = without.convertToFormat(QImage::Format_RGB32);
    if (box.isNull())
        box = a.rect();
    box &= a.rect() & b.rect();
    TInkOnGround best;
    // A pair of pixels met just before cannot beat the best again: a text's
    // pixels mostly repeat their neighbours'.
    QRgb lastInk = 0, lastGround = 0;
    bool any = false;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        const auto *inkRow = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *groundRow = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = box.left(); x <= box.right(); ++x) {
            const QRgb ink = inkRow[x], ground = groundRow[x];
            if (ink == ground || (any && ink == lastInk && ground == lastGround))
                continue;
            lastInk = ink;
            lastGround = ground;
            any = true;
            const double ratio = ContrastRatio(WinFromColor(QColor(ink)), WinFromColor(QColor(ground)));
            if (ratio > best.Ratio)
                best = {QColor(ink), QColor(ground), ratio};
        }
    }
    return best;
}

// One tab-separated row: area, item, palette, ink, ground, ratio.
inline std::string Row(const std::string &area, const std::string &item, const char *palette,
                       const TInkOnGround &m)
{
    char line[400];
    std::snprintf(line, sizeof line, "%s\t%s\t%s\t%s\t%s\t%.1f\n", area.c_str(), item.c_str(), palette,
                  qPrintable(m.Ink.name()), qPrintable(m.Ground.name()), m.Ratio);
    return line;
}

inline const char *const TableHead = "area\titem\tpalette\tink\tground\tcontrast\n";

}  // namespace drawncontrast
