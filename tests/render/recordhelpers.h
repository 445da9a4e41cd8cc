#pragma once
// Recording of the staff-furniture painters at 96 dpi and zoom 1 with the
// program's fonts registered and the music fonts set up as the score engine
// does.
#include "platform/canvas/recordingcanvas.h"
#include "render/scorefonts.h"
#include "support/renderfixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

class FurnitureRecording : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterTestFonts();
        SetupMusicFonts(43, 115, 96, 1.0);
    }

    // The first recorded line that starts with the prefix; empty when none.
    std::string LineStarting(std::string_view prefix) const
    {
        for (const TRecordedOperation &op : canvas.Operations())
            if (op.Line.compare(0, prefix.size(), prefix) == 0)
                return op.Line;
        return {};
    }
    int CountStarting(std::string_view prefix) const
    {
        int count = 0;
        for (const TRecordedOperation &op : canvas.Operations())
            if (op.Line.compare(0, prefix.size(), prefix) == 0)
                ++count;
        return count;
    }

    TRecording_Canvas canvas;
};
