// The page head keeps every text on the paper: a title, a copyright notice
// or a comment too long for the room between the margins is made smaller,
// and a right line beside a left one keeps clear of it.
#include "engine/pagetexts.h"
#include "layout/printsection.h"
#include "layout/scoredata.h"
#include "platform/canvas/recordingcanvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace {

TEST(PageHead, LongHeadTextsStayBetweenTheMargins)
{
    const std::string longLine = "Copyright 1998 by the Writer of these Words and Music, all rights reserved, "
                                 "no copying, lending, playing in public or broadcasting";
    const struct {
        const char *Name;
        std::function<void(TPrintSectionData &)> Set;
    } cases[] = {
        {"a long title", [&](TPrintSectionData &s) { s.Ti1 = longLine; }},
        {"a long copyright notice", [&](TPrintSectionData &s) { s.TeR1 = longLine; }},
        {"a long copyright notice beside a comment",
         [&](TPrintSectionData &s) { s.TeL1 = "Allegro"; s.TeR1 = longLine; }},
        {"a long comment left", [&](TPrintSectionData &s) { s.TeL2 = longLine; }},
        {"a long metronome mark", [&](TPrintSectionData &s) { s.TeL2 = longLine; s.TeL2WOXF = true; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TScoreData score(5);
        TPrintSectionData &s = *score.PrintSection;
        s.Ti1 = s.Ti2 = s.Ti3 = s.TeL1 = s.TeL2 = s.TeR1 = s.TeR2 = s.TiNext = s.Fooder = "";
        s.PageNumOn = false;
        c.Set(s);
        TRecording_Canvas canvas(600);
        PaintPageTexts(canvas, score, {1, score.LM, score.RM});
        std::vector<TRect> boxes;
        for (const TRecordedOperation &op : canvas.Operations())
            if (op.Line.rfind("TextOut", 0) == 0)
                boxes.push_back(op.Box);
        ASSERT_FALSE(boxes.empty());
        // On the paper, and within the margins but for a glyph's overhang
        // and a centred title's share of unequal margins (2 mm).
        constexpr int32_t Slack = 48;
        for (const TRect &box : boxes) {
            EXPECT_GE(box.Left, std::max(0, score.LM - Slack));
            EXPECT_LE(box.Right, std::min(score.PWith, score.PWith - score.RM + Slack));
        }
        if (boxes.size() == 2) {   // the two lines of one row do not run into each other
            EXPECT_TRUE(boxes[0].Right <= boxes[1].Left || boxes[1].Right <= boxes[0].Left);
        }
    }
}

}   // namespace
