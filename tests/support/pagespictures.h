// The pages of a laid-out score as the recording surface shows them, with
// the bars of each line: what the relayout tests compare.
#pragma once

#include "engine/scorepages.h"
#include "support/fixedmetrics.h"

#include <string>

inline std::string PagesPictures(TScorePages &pages)
{
    TFixedMetricsRecording canvas;
    std::string text = pages.Summary();
    pages.PaintPages(
        1, pages.PageCount(), [&](int) -> TWOX_Canvas & { return canvas; },
        [&](int p) {
            text += "-- page " + std::to_string(p) + "\n" + canvas.Text();
            canvas.Clear();
        });
    return text;
}
