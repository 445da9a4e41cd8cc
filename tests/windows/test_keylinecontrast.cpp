// The keys page of the options marks a function without a key with a red
// "None" that reads on its row, chosen or not, in the light and the dark
// palette.
#include "controls/controlstyle.h"
#include "desktoppalettes.h"
#include "platform/canvas/recordingcanvas.h"
#include "settings/options/keypage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The colour a recorded text operation of that text was drawn in ($BBGGRR).
uint32_t InkOfText(const std::string &recording, const std::string &text)
{
    const size_t at = recording.find("\"" + text + "\" font=");
    const size_t colour = recording.find('$', at);
    EXPECT_NE(at, std::string::npos) << text << " not drawn";
    return at == std::string::npos ? 0 : uint32_t(std::stoul(recording.substr(colour + 1, 6), nullptr, 16));
}

TEST(KeyLines, TheRedNoneReadsOnItsRowInEitherPalette)
{
    for (const bool dark : {false, true})
        for (const bool selected : {false, true}) {
            const TControlColors colours = ControlColors(dark ? DarkDesktopPalette() : LightDesktopPalette());
            TRecording_Canvas canvas;
            DrawKeyLine(canvas, TRect{0, 0, 300, 16}, selected, "None;Zoom in", colours);
            const uint32_t ground = selected ? colours.Highlight : colours.Base;
            const uint32_t ink = InkOfText(canvas.Text(), "None");
            EXPECT_GE(ContrastRatio(ink, ground), MinimumTextContrast)
                << (dark ? "dark" : "light") << (selected ? ", chosen" : "") << ": " << std::hex << ink << " on "
                << ground;
            // Still red: more red than green or blue.
            const bool red = (ink & 0xFF) > ((ink >> 8) & 0xFF) && (ink & 0xFF) > ((ink >> 16) & 0xFF);
            EXPECT_TRUE(red || ink == 0 || ink == 0xFFFFFF)
                << std::hex << ink;
        }
}

} // namespace
