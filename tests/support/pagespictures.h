// A score laid out on the fixed-metrics surface, and its pages as that
// surface shows them, with the bars of each line: what the relayout tests
// compare.
#pragma once

#include "document/song.h"
#include "engine/scorepages.h"
#include "support/fixedmetrics.h"

#include <memory>
#include <string>

class TScoreData;

struct TLaidOutScore {
    std::unique_ptr<TTapeSong> Song;
    TScoreData *Score = nullptr;
    TFixedMetricsRecording Measure;
    std::unique_ptr<TScorePages> Pages;
};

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
