// The insert feedback of every tool, recorded against its golden file; in
// the page editor it is an overlay item: shown and moved with the pointer
// without a page laid out or painted again, hidden to the pixels below.
#include "mousefixture.h"

#include "notation/macro.h"
#include "platform/canvas/recordingcanvas.h"
#include "scoreeditor/editortools.h"
#include "scoreeditor/insertfeedback.h"
#include "support/golden.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

// Defaults leave head, voice, articulation and grace at 0, so a row names arguments only up to the
// last one it needs: (2, 0, 0, 5) is tool 2 with articulation 5, and (3, 0, 0, 0, 3) is tool 3
// with grace 3. Keep the parameter order, since the rows pass by position.
TInsertFeedbackTool FeedbackNoteTool(int tool, uint8_t head = 0, uint8_t voice = 0, uint8_t articulation = 0,
                                     uint8_t grace = 0)
{
    TInsertFeedbackTool t;
    t.WorkMode = swm_InsertMode;
    t.SubInsertMode = sum_Noten;
    t.NoteTool = tool;
    t.NoteHead = head;
    t.Voice = voice;
    t.Articulation = articulation;
    t.GraceKind = grace;
    return t;
}

// The mode goes into SubInsertMode unchanged, so one helper serves the symbol, free text, staff
// text and macro rows. Only the finger row overrides the default parameter 113, with 127.
TInsertFeedbackTool FeedbackSymbolTool(uint8_t mode, uint8_t glyph, uint8_t param = 113)
{
    TInsertFeedbackTool t;
    t.WorkMode = swm_InsertMode;
    t.SubInsertMode = mode;
    t.Glyph = glyph;
    t.SymbolParam = param;
    return t;
}

TEST(MouseFeedback, EveryToolDrawsItsPicture)
{
    editortest::UseMusicFonts();
    const TMacroObject box("Box");
    TInsertFeedbackTool text;
    text.WorkMode = swm_TextMode;
    text.Lyric = "la";
    text.TextFace = "Arial";
    text.TextHeight = 40;
    // Copied after face and height are set, so the two text rows differ in nothing but the
    // syllable.
    TInsertFeedbackTool emptyText = text;
    emptyText.Lyric.clear();
    TInsertFeedbackTool preset = FeedbackSymbolTool(sum_FreeTrackText, 0);
    preset.PresetText = "Solo";
    preset.PresetFace = "Times New Roman";
    preset.PresetSize = 20;
    preset.PresetOrientation = 1;
    TInsertFeedbackTool macro = FeedbackSymbolTool(sum_MacroGrafic, 0);
    // The tool holds a plain pointer, and the copy in the table points to the same object, so the
    // macro has to live until the last paint.
    macro.Macro = &box;
    TInsertFeedbackTool select;
    select.WorkMode = swm_SelectMode;
    const struct {
        const char *Name;
        TInsertFeedbackTool Tool;
    } cases[] = {
        {"dotted whole", FeedbackNoteTool(1)},
        {"whole with an articulation", FeedbackNoteTool(2, 0, 0, 5)},
        {"dotted half, grace 3 moved right", FeedbackNoteTool(3, 0, 0, 0, 3)},
        {"half triplet", FeedbackNoteTool(4)},
        {"quarter, head 7 of tool 6 up", FeedbackNoteTool(6, 7)},
        {"quarter, stem down, accent 18", FeedbackNoteTool(8, 2, 1, 18)},
        {"eighth up", FeedbackNoteTool(9)},
        {"eighth down", FeedbackNoteTool(9, 0, 3)},
        {"eighth triplet", FeedbackNoteTool(10)},
        {"dotted sixteenth", FeedbackNoteTool(12)},
        {"thirty-second, grace 23", FeedbackNoteTool(15, 0, 0, 0, 23)},
        {"finger, button 15", FeedbackSymbolTool(sum_GraficSymbole, 32, 127)},
        {"trill 38", FeedbackSymbolTool(sum_GraficSymbole, 38)},
        {"glyph 74", FeedbackSymbolTool(sum_GraficSymbole, 74)},
        {"repeat start 126", FeedbackSymbolTool(sum_ArrangeSymbole, 126)},
        {"repeat end 127", FeedbackSymbolTool(sum_ArrangeSymbole, 127)},
        {"double bar 153", FeedbackSymbolTool(sum_ArrangeSymbole, 153)},
        {"first ending 132", FeedbackSymbolTool(sum_ArrangeSymbole, 132)},
        {"ending end 136", FeedbackSymbolTool(sum_ArrangeSymbole, 136)},
        {"dynamic mf", FeedbackSymbolTool(sum_GraficSymbole, 143)},
        {"box 155", FeedbackSymbolTool(sum_GraficSymbole, 155)},
        {"clef change 158", FeedbackSymbolTool(sum_GraficSymbole, 158)},
        {"finger digit 165", FeedbackSymbolTool(sum_GraficSymbole, 165)},
        {"string letter 212", FeedbackSymbolTool(sum_GraficSymbole, 212)},
        {"fret digit 227", FeedbackSymbolTool(sum_GraficSymbole, 227)},
        {"segno 100 right aligned", FeedbackSymbolTool(sum_ArrangeSymbole, 100)},
        {"fill repeats 240", FeedbackSymbolTool(sum_ArrangeSymbole, 240)},
        {"crescendo 161", FeedbackSymbolTool(sum_GraficInsertSymbole, 161)},
        {"decrescendo 162", FeedbackSymbolTool(sum_GraficInsertSymbole, 162)},
        {"arpeggio line 180", FeedbackSymbolTool(sum_GraficInsertSymbole, 180)},
        {"line 182", FeedbackSymbolTool(sum_GraficInsertSymbole, 182)},
        {"drawn 156 shows nothing", FeedbackSymbolTool(sum_GraficInsertSymbole, 156)},
        {"free text", FeedbackSymbolTool(sum_FreeTextMode, 85)},
        {"staff text preset", preset},
        {"macro", macro},
        {"text tool", text},
        {"text tool without a syllable", emptyText},
        {"select mode", select},
    };
    // One canvas gathers every row at both scales, so the order of rows and scales is part of the
    // expected text. Adding, moving or renaming a row means a new golden file.
    TRecording_Canvas canvas;
    for (const double s : {0.5, 1.0})
        for (const auto &c : cases) {
            // The label keeps three characters of the number: 0.500000 becomes 0.5. A scale such
            // as 0.25 would be labelled 0.2.
            canvas.Note(std::string(c.Name) + " at scale " + std::to_string(s).substr(0, 3));
            // Position and colour stay the same for all rows, which leaves tool and scale as the
            // only causes of a difference.
            PaintInsertFeedback(canvas, c.Tool, 200, 300, s, 0xFF0000);
        }
    EXPECT_TRUE(MatchesGoldenText(canvas.Text(), std::string(SONAVIA_TEST_DATA) + "/feedback.txt"));
}

TEST(MouseFeedback, AnOverlayThatMovesWithoutRepaintingPages)
{
    for (const bool dark : {false, true}) {
        mousetest::TSession s("bach_846.mid", 0, dark);
        TScoreEditor &e = s.E();
        e.SelectTool(9, false);
        const QPoint at = mousetest::ShowSpot(e, {1, 0, 0, 1, 0.5, 2});
        // Taken once the spot is in view but before the first hover: this is the picture without
        // feedback that the last check compares with.
        const QImage bare = e.Grab(1);
        // Read after the grab, so the work of first showing the page is already in the counts.
        const int64_t laidOut = e.Pages()->LinesLaidOut(), painted = e.Pages()->LinesPainted();
        // Twenty moves, the last one 57 pixels right of and 19 below the start.
        for (int i = 0; i < 20; ++i)
            mousetest::Hover(e, at + QPoint(i * 3, i));
        ASSERT_EQ(e.Overlays().back().Kind, TScoreOverlay::Feedback);
        const QImage shown = e.Grab(1);
        // Without this check the unchanged counts below would also hold if no feedback appeared at
        // all.
        EXPECT_NE(shown, bare);
        // The counts must match exactly after the moves and the second grab, so neither may lay
        // out or paint a line.
        EXPECT_EQ(e.Pages()->LinesLaidOut(), laidOut);
        EXPECT_EQ(e.Pages()->LinesPainted(), painted);
        for (const double ratio : {1.0, 2.0})
            editortest::WritePicture(e.Grab(ratio), std::string("feedback_note_") + (dark ? "dark" : "light") +
                                                        (ratio > 1 ? "_2x" : "_1x"));
        // A mark, a band and ghosts of a drag, seen too.
        e.SetWorkMode(swm_SelectMode);
        // The drag spans 140 by 100 pixels. The band is grabbed while the button is still held,
        // the marks after its release.
        QTest::mousePress(&e, Qt::LeftButton, {}, at - QPoint(60, 60));
        mousetest::HeldMove(e, at + QPoint(80, 40));
        editortest::WritePicture(e.Grab(2), std::string("feedback_band_") + (dark ? "dark" : "light") + "_2x");
        QTest::mouseRelease(&e, Qt::LeftButton, {}, at + QPoint(80, 40));
        editortest::WritePicture(e.Grab(1), std::string("feedback_marks_") + (dark ? "dark" : "light") + "_1x");
        // Off every staff the feedback goes, and the pixels below come back.
        e.SelectTool(9, false);
        // The note tool is chosen again because the drag ran in select mode; x = -4000 lies far
        // left of the page.
        mousetest::Hover(e, QPoint(-4000, 10));
        // Equality also requires that the drag left no band or marks behind. On failure the
        // message lists the overlays still present.
        EXPECT_TRUE(e.Grab(1) == bare) << OverlayText(e.Overlays());
    }
}

}  // namespace
