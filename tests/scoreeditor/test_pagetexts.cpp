// Page heads and feet as recordings: the title block left, centred and
// right-aligned (each line by its own width), the texts beside it, the
// following pages' head plain and coded, the footer on odd and even pages,
// the page number plain and coded; then as the editor shows them.
#include "editorfixture.h"

#include "layout/printsection.h"
#include "layout/scoredata.h"
#include "engine/pagetexts.h"
#include "support/fixedmetrics.h"
#include "support/golden.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// One row of the table in HeadsAndFeet. Name heads the recording and any failure message, Set
// changes just the fields the case is about, and Pages holds page numbers counted from 1.
struct TTextCase {
    const char *Name;
    std::function<void(TPrintSectionData &)> Set;
    std::vector<int> Pages;
};

// Paints each case's pages through PaintPageTexts on a recording canvas and joins the recordings
// into one text for a single golden file. The order of the cases and of their pages is therefore
// part of the expected result.
TEST(PageTexts, HeadsAndFeet)
{
    const TTextCase cases[] = {
        {"titles left", [](TPrintSectionData &s) { s.Ti1 = "Sonata"; s.Ti2 = "in C"; s.Ti3 = "for piano"; }, {1}},
        {"titles centred",
         [](TPrintSectionData &s) { s.Ti1 = "Sonata"; s.Ti3 = "for piano"; s.TitelAllign = 1; }, {1}},
        {"titles right", [](TPrintSectionData &s) { s.Ti1 = "Sonata"; s.Ti2 = "in C"; s.TitelAllign = 2; }, {1}},
        {"beside the titles",
         [](TPrintSectionData &s) { s.TeL1 = "Allegro"; s.TeL2 = "Am7"; s.TeL2WOXF = true; s.TeR1 = "J. Doe"; }, {1}},
        {"beside the titles, two lines right",
         [](TPrintSectionData &s) { s.TeL2 = "Tempo:"; s.TeR1 = "Words and music"; s.TeR2 = "J. Doe"; }, {1}},
        {"next pages plain", [](TPrintSectionData &s) { s.TiNext = "Sonata (continued)"; }, {1, 2}},
        {"next pages coded", [](TPrintSectionData &s) { s.TiNext = "&ct&fs10&fb&tSonata&rt&fi&tcontinued"; }, {2, 3}},
        {"footer", [](TPrintSectionData &s) { s.Fooder = "(c) 2026"; }, {1, 2}},
        {"page numbers", [](TPrintSectionData &s) { s.PageNumOn = true; s.PageString = "Page"; }, {1, 2}},
        {"page numbers coded", [](TPrintSectionData &s) { s.PageNumOn = true; s.PageString = "&rlb&fb&pn1&tSeite"; }, {1, 2}},
    };
    std::string text;
    for (const TTextCase &c : cases) {
        // A new score for each case keeps the texts of one case out of the next.
        TScoreData score(5);
        TPrintSectionData &s = *score.PrintSection;
        // Every text is emptied and the page number and alignment reset before Set runs, so a
        // recording doesn't depend on the score's default texts. Clearing after Set would wipe the
        // case itself.
        s.Ti1 = s.Ti2 = s.Ti3 = s.TeL1 = s.TeL2 = s.TeR1 = s.TeR2 = s.TiNext = s.Fooder = s.PageString = "";
        s.PageNumOn = false;
        s.TitelAllign = 0;
        c.Set(s);
        for (int page : c.Pages) {
            TFixedMetricsRecording canvas(10, 20, 600);
            canvas.Note(std::string(c.Name) + ", page " + std::to_string(page));
            // The margins trade places on even pages: page 1 is given LM then RM, page 2 RM then
            // LM. Cases with two pages thus cover both sides of a spread.
            PaintPageTexts(canvas, score, {page, page % 2 ? score.LM : score.RM, page % 2 ? score.RM : score.LM});
            text += canvas.Text();
            // The head stays above the first system, which starts below it.
            for (const TRecordedOperation &op : canvas.Operations())
                if (op.Line.rfind("TextOut", 0) == 0 && op.Box.Top < score.PHeight / 2)
                    EXPECT_LE(op.Box.Bottom, score.TM + s.FirstHH) << c.Name << ": " << op.Line;
        }
    }
    EXPECT_TRUE(MatchesGoldenText(text, std::string(SONAVIA_TEST_DATA) + "/pagetexts.txt"));
}

// Puts the texts into a real song's score and grabs its first two pages, light and dark, at two
// pixel ratios. The texts are set before an editor opens the song, so both passes lay out the same
// score.
TEST(PageTexts, ShownOnThePages)
{
    editortest::UseMusicFonts();
    auto song = editortest::ImportSong("popsong.kar");
    TScoreData &score = *song->GetScoreData(0);
    TPrintSectionData &s = *score.PrintSection;
    s.Ti1 = "Pop Song";
    s.Ti2 = "a karaoke file";
    s.TitelAllign = 1;
    s.TeR1 = "words and music: anonymous";
    s.TiNext = "&ct&fi&tPop Song";
    s.PageNumOn = true;
    s.PageString = "Page";
    for (bool dark : {false, true}) {
        editortest::TRecordingHost host(song.get());
        editortest::TEditorWindow window(host, dark, QSize(700, 500));
        TScoreEditor &e = window.Editor();
        e.SetSong(song.get(), 0);
        // A page 4960 wide comes to 694 pixels at this zoom, just under the window's 700.
        e.SetZoom(0.14);
        for (int page : {1, 2}) {
            // ScrollToPage counts pages from 0, while the loop and the picture names count from 1.
            e.ScrollToPage(page - 1, true);
            for (double ratio : {1.0, 2.0})
                editortest::WritePicture(e.Grab(ratio), "pagetexts_page" + std::to_string(page) + "_ratio" +
                                                            std::to_string(int(ratio)) + (dark ? "_dark" : "_light"));
        }
        // Having shown two pages, the editor must be holding at least one picture.
        EXPECT_GT(e.Pictures().Count(), 0);
    }
}

}  // namespace
