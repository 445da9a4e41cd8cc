#include "platform/canvas/recordingcanvas.h"
#include "platform/resources/symbolres.h"
#include "support/golden.h"

#include <gtest/gtest.h>

#include <string>

TEST(SymbolPictures, DrawingsMatchTheGoldenRecording)
{
    // Each painter once: the four device kinds and the default device, every
    // family, a drum kit, a wave family and every controller.
    std::vector<std::string> names = {DevSymbName(3), GMSymbName(3), GSSymbName(3), WavSymbName(3),
                                      DrumSymbName(2), WaveFamSymbName(2)};
    for (int n = 0; n <= MaxFamilySymbol; ++n)
        names.push_back(FamSymbName(n));
    for (int n = 0; n <= MaxControllerSymbol; ++n)
        names.push_back(CtrlSymbName(n));
    TRecording_Canvas canvas;
    for (const std::string &name : names) {
        canvas.Note(name);
        DrawSymbolPicture(canvas, name);
    }
    EXPECT_TRUE(MatchesGoldenText(canvas.Text(), SONAVIA_TEST_DATA "/symbol_pictures.txt"));
    TRecording_Canvas unused;
    EXPECT_THROW(DrawSymbolPicture(unused, "FamSymb17"), EResNotFound);
    EXPECT_TRUE(unused.Operations().empty());
}
