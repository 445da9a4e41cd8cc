// The page head keeps every text on the paper: a title, a copyright notice
// or a comment too long for the room between the margins wraps after its
// words at its own size, a word too long for the room is made smaller, and
// a right line beside a left one keeps clear of it.
#include "engine/pagetexts.h"
#include "layout/printsection.h"
#include "layout/scoredata.h"
#include "platform/canvas/recordingcanvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <regex>
#include <string>

namespace {

// The TextOut operations of a recording as text, font size and box.
struct THeadLine {
    std::string Text;
    int Size = 0;
    TRect Box;
};

std::vector<THeadLine> HeadLines(const TRecording_Canvas &canvas)
{
    static const std::regex TextOut(R"re(^TextOut -?\d+,-?\d+ (?:"(.*)"|codes=\S+) font="[^"]*",(\d+),)re");
    std::vector<THeadLine> lines;
    for (const TRecordedOperation &op : canvas.Operations())
        if (std::smatch m; std::regex_search(op.Line, m, TextOut))
            lines.push_back({m[1].str(), std::stoi(m[2].str()), op.Box});
    return lines;
}

TEST(PageHead, LongHeadTextsStayBetweenTheMargins)
{
    const std::string longLine = "Copyright 1998 by the Writer of these Words and Music, all rights reserved, "
                                 "no copying, lending, playing in public or broadcasting";
    const std::string longWord = "Wordsandmusicbythewriterofthesewordsandmusicallrightsreservednocopyinglending";
    const struct {
        const char *Name;
        std::function<void(TPrintSectionData &)> Set;
        std::string Long;   // the text too long for one line
        bool Shrunk;        // a word wider than the room: made smaller, not wrapped
    } cases[] = {
        {"a long title", [&](TPrintSectionData &s) { s.Ti1 = longLine; }, longLine, false},
        {"a long title over a subtitle", [&](TPrintSectionData &s) { s.Ti1 = longLine; s.Ti2 = "Suite"; },
         longLine, false},
        {"a long copyright notice", [&](TPrintSectionData &s) { s.TeR1 = longLine; }, longLine, false},
        {"a long copyright notice beside a comment",
         [&](TPrintSectionData &s) { s.TeL1 = "Allegro"; s.TeR1 = longLine; }, longLine, false},
        {"a long second right line under a first",
         [&](TPrintSectionData &s) { s.TeR1 = "Words and music"; s.TeR2 = longLine; }, longLine, false},
        {"a long comment left", [&](TPrintSectionData &s) { s.TeL2 = longLine; }, longLine, false},
        {"a long metronome mark", [&](TPrintSectionData &s) { s.TeL2 = longLine; s.TeL2WOXF = true; }, "", false},
        {"a title of one long word", [&](TPrintSectionData &s) { s.Ti1 = longWord; }, longWord, true},
    };
    // The head with its texts as the case sets them, the long one replaced when asked.
    const auto paint = [](const auto &set, const std::string &in, const std::string &by, TRecording_Canvas &canvas) {
        TScoreData score(5);
        TPrintSectionData &s = *score.PrintSection;
        s.Ti1 = s.Ti2 = s.Ti3 = s.TeL1 = s.TeL2 = s.TeR1 = s.TeR2 = s.TiNext = s.Fooder = "";
        s.PageNumOn = false;
        set(s);
        for (std::string *field : {&s.Ti1, &s.Ti2, &s.TeL1, &s.TeL2, &s.TeR1, &s.TeR2})
            if (!in.empty() && *field == in)
                *field = by;
        PaintPageTexts(canvas, score, {1, score.LM, score.RM});
        return std::pair{score.LM, score.PWith - score.RM};
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TRecording_Canvas canvas(600);
        const auto [left, right] = paint(c.Set, "", "", canvas);
        const std::vector<THeadLine> lines = HeadLines(canvas);
        ASSERT_FALSE(lines.empty());
        // On the paper, and within the margins but for a glyph's overhang
        // and a centred title's share of unequal margins (2 mm).
        constexpr int32_t Slack = 48;
        for (const THeadLine &line : lines) {
            EXPECT_GE(line.Box.Left, std::max(0, left - Slack)) << line.Text;
            EXPECT_LE(line.Box.Right, right + Slack) << line.Text;
        }
        // No two lines run into each other.
        for (size_t i = 0; i < lines.size(); ++i)
            for (size_t j = i + 1; j < lines.size(); ++j) {
                const TRect &a = lines[i].Box, &b = lines[j].Box;
                EXPECT_TRUE(a.Right <= b.Left || b.Right <= a.Left || a.Bottom <= b.Top || b.Bottom <= a.Top)
                    << lines[i].Text << " | " << lines[j].Text;
            }
        if (c.Long.empty())
            continue;
        // The long text's lines give it back whole, one after the other, at
        // the size a short text takes there unless one word alone is too wide.
        TRecording_Canvas shortCanvas(600);
        paint(c.Set, c.Long, "Short", shortCanvas);
        int size = 0;
        for (const THeadLine &line : HeadLines(shortCanvas))
            if (line.Text == "Short")
                size = line.Size;
        ASSERT_GT(size, 0);
        std::string joined;
        size_t count = 0;
        for (const THeadLine &line : lines)
            if (c.Long.find(line.Text) != std::string::npos && line.Text.size() > 8) {
                joined += (joined.empty() ? "" : " ") + line.Text;
                ++count;
                EXPECT_EQ(line.Size < size, c.Shrunk) << line.Text;
            }
        EXPECT_EQ(joined, c.Long);
        EXPECT_EQ(count > 1, !c.Shrunk);
    }
}

}   // namespace
