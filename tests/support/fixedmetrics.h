#pragma once
// A recording surface whose text measures fixed sizes: a width per byte and
// one height. Recordings of painters that place text by its size then depend
// on the painters alone, not on the fonts installed.
#include "platform/canvas/recordingcanvas.h"

class TFixedMetricsRecording : public TRecording_Canvas {
public:
    explicit TFixedMetricsRecording(int32_t characterWidth = 10, int32_t height = 20, int32_t pixelsPerInch = 96)
        : TRecording_Canvas(pixelsPerInch), characterWidth_(characterWidth), height_(height)
    {
    }
    int32_t TextWidth(std::string_view text) override { return characterWidth_ * int32_t(text.size()); }
    int32_t TextHeight(std::string_view) override { return height_; }

private:
    int32_t characterWidth_;
    int32_t height_;
};
