// Page-layout preview and gradient caption bar.
#include "controlfixture.h"
#include "controls/panels/farbverlauf.h"
#include "controls/displays/printpaper.h"
#include "support/fixedmetrics.h"
#include "support/golden.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace controltest;

namespace {

// An A4 page in tenths of a millimetre with a wider binding margin.
void A4(TPrintPaper &paper, uint8_t orientation, int layoutMode, bool fixedSize = false)
{
    // The sides are given in portrait order, 210 by 297 millimetres, for both orientations;
    // swapping them for landscape is left to the control.
    paper.SetAllValues(orientation, 150, 150, 250, 150, 10, 100, 100, 100, 2100, 2970, layoutMode, 1, true,
                       fixedSize);
}

// Looks for a part of the text, not a whole line, so the caller has to include whatever marks the
// end of the word it wants.
bool HasLine(const std::string &text, const std::string &line)
{
    return text.find(line) != std::string::npos;
}

}  // namespace

TEST(PrintPaper, TheScaleFitsThePageIntoTheControl)
{
    struct Case {
        const char *what;
        uint8_t orientation;
        int layoutMode, width, height;
        bool fixed;
        int pageWidth, pageHeight, scale;
    };
    // The scales agree with the long side divided by the control's width less 50, rounded down:
    // 1900 / 100 = 19, and 1900 / 200 = 9 for the spread. Controls of 50 and 20 pixels leave
    // nothing to divide by and count as 1, which gives 1900. For the small page 190 / 350 would be
    // 0, and the scale is held at 1.
    for (const Case &c : {Case{"portrait", 0, 1, 150, 150, false, 1000, 1900, 19},
                          Case{"landscape swaps the sides", 1, 1, 150, 150, false, 1900, 1000, 19},
                          Case{"landscape spread", 1, 2, 250, 150, false, 1900, 1000, 9},
                          Case{"fixed size keeps the sides", 1, 1, 150, 150, true, 1000, 1900, 19},
                          Case{"a control of 50 pixels", 0, 1, 50, 50, false, 1000, 1900, 1900},
                          Case{"a control of 20 pixels", 0, 1, 20, 20, false, 1000, 1900, 1900},
                          Case{"a page smaller than the control", 0, 1, 400, 400, false, 100, 190, 1}}) {
        TPrintPaper paper;
        paper.resize(c.width, c.height);
        // All rows but the last pass a page of 1000 by 1900, so the swapped sides in the landscape
        // rows come from the control. The last row is recognised by its expected width of 100.
        paper.SetAllValues(c.orientation, 10, 10, 10, 10, 10, 100, 100, 100, c.pageWidth == 100 ? 100 : 1000,
                           c.pageWidth == 100 ? 190 : 1900, c.layoutMode, 1, false, c.fixed);
        EXPECT_EQ(paper.PageWidth(), c.pageWidth) << c.what;
        EXPECT_EQ(paper.PageHeight(), c.pageHeight) << c.what;
        EXPECT_EQ(paper.Scale(), c.scale) << c.what;
        TRecording_Canvas canvas;
        paper.Paint(canvas);   // paints without dividing by zero
    }
    TPrintPaper paper;
    paper.SetPageSize(1000, 1900, 0);
    EXPECT_EQ(paper.Scale(), 1);
}

TEST(PrintPaper, MarksStopAt500)
{
    TPrintPaper paper;
    // Adds one mark more than fit: the last one, with index 500, is dropped without an error.
    for (int i = 0; i < 501; ++i)
        paper.AddMark(i, i % 2 == 0, true, 0xFF);
    EXPECT_EQ(paper.Marks().size(), 500u);
    paper.ClearMarks();
    EXPECT_TRUE(paper.Marks().empty());
}

TEST(PrintPaper, StaffOperationsShowTheStaffList)
{
    TPrintPaper paper;
    EXPECT_FALSE(paper.StaffListShown());
    paper.InsertFirstTrack("Klavier", 1, false, 100, 5);
    paper.InsertNextTrack("Bass", 2, false, 5);
    EXPECT_TRUE(paper.StaffListShown());
    // There are only two staves, so index 5 points past the end and the call must change nothing.
    paper.SetTrack(5, "Nichts", 0, true);
    ASSERT_EQ(paper.Staves().size(), 2u);
    EXPECT_EQ(paper.Staves()[1].Name, "Bass");
    // Indexes start at 0, so this renames the second staff. Its line count stays at the 5 it was
    // inserted with.
    paper.SetTrack(1, "Tuba", 6, true);
    EXPECT_EQ(paper.Staves()[1].Name, "Tuba");
    EXPECT_EQ(paper.Staves()[1].LineCount, 5);
    // Choosing a page mode leaves the staff list again.
    paper.SetPageModus(3, false);
    EXPECT_FALSE(paper.StaffListShown());
}

TEST(PrintPaper, TheTitleViewNamesTheInstruments)
{
    TPrintPaper paper;
    paper.SetPageModus(1, false);
    // The closing quote belongs to the text looked for: without it, the singular would also be
    // found in "1 Instrumente".
    for (auto [count, text] : {std::pair{1, "\"1 Instrument\""}, {3, "\"3 Instrumente\""}}) {
        paper.SetInstruments(count, false);
        // A new canvas for each count keeps the text of the round before out of the search.
        TRecording_Canvas canvas;
        paper.Paint(canvas);
        EXPECT_TRUE(HasLine(canvas.Text(), text)) << count;
    }
}

TEST(PrintPaper, Pages)
{
    ShownForm form;
    TPrintPaper paper(&form);
    paper.resize(150, 150);
    paper.BorderColor = 0x808080;
    // Run as a state of its own further down; inserting the first track is what switches the
    // preview to the staff list.
    auto staves = [&] {
        paper.InsertFirstTrack("Klavier", 1, false, 100, 5);
        paper.InsertNextTrack("Gesang", 0, true, 5);
        paper.InsertNextTrack("Bass", 2, false, 5);
        paper.InsertNextTrack("Viola", 6, false, 5);
        paper.InsertNextTrack("Tenor", 4, false, 5);
        paper.InsertNextTrack("Drums", 8, false, 1);
        paper.InsertNextTrack("Gitarre", 9, false, 5);
        paper.InsertNextTrack("Rhythmus", 11, false, 2);
    };
    TFixedMetricsRecording canvas(6, 12);
    // All states act on the same paper and build on each other, so their order matters. The title
    // view, for example, has to undo the width of 250 set for the spread, and a new state in
    // between can change the recording of those after it.
    const std::vector<std::pair<std::string, std::function<void()>>> states = {
        {"A4 portrait, bound on the left, margins, header and footer", [&] { A4(paper, 0, 1); }},
        {"A4 landscape", [&] { A4(paper, 1, 1); }},
        {"spread bound in the middle (layout 2), pages 1 and 2 at half size", [&] {
             paper.resize(250, 150);
             A4(paper, 0, 2);
         }},
        {"spread bound outside (layout 0)", [&] { A4(paper, 0, 0); }},
        {"title view, 3 instruments", [&] {
             paper.resize(150, 150);
             A4(paper, 0, 1);
             paper.SetInstruments(3, false);
             paper.SetPageModus(1, false);
         }},
        {"help lines", [&] {
             paper.SetPageModus(4, false);
             // The four marks cover each combination of the two flags, every one in its own
             // colour.
             paper.AddMark(300, true, true, 0x0000FF);
             paper.AddMark(600, false, true, 0x00FF00);
             paper.AddMark(400, true, false, 0xFF0000);
             paper.AddMark(100, false, false, 0x808080);
         }},
        {"staff list", staves},
        {"a control of 40 pixels", [&] {
             paper.resize(40, 40);
             // The staff list is still shown from the state before; setting a page mode brings the
             // page back.
             paper.SetPageModus(3, false);
             A4(paper, 0, 1);
         }},
    };
    for (const auto &[name, enter] : states) {
        enter();
        // The name goes into the recording before the painting, so a difference can be traced to
        // its state.
        canvas.Note(name);
        paper.Paint(canvas);
    }
    EXPECT_TRUE(MatchesGoldenText(canvas.Text(), SONAVIA_TEST_DATA "/page_previews.txt"));
}

TEST(CaptionBar, GradientColumnsRunFromStartToEnd)
{
    // From black to white over 255 steps, each column adds one to every channel: column 100 is
    // 0x646464.
    for (int i : {0, 1, 100, 127, 128, 254})
        EXPECT_EQ(TWOXFarbverlauf::GradientColumn(0x000000, 0xFFFFFF, i, 255), uint32_t(i * 0x010101)) << i;
    // With equal ends no rounding may creep in, whatever the column.
    EXPECT_EQ(TWOXFarbverlauf::GradientColumn(0x405060, 0x405060, 17, 100), 0x405060u);
    // Channels of their own: red rises, green stays, blue falls; halves
    // round to the even neighbour (127.5 to 128, -127.5 to -128).
    EXPECT_EQ(TWOXFarbverlauf::GradientColumn(0xFF8000, 0x0080FF, 50, 100), 0x7F8080u);
    // A width of 0 gives the start colour instead of a division by zero.
    EXPECT_EQ(TWOXFarbverlauf::GradientColumn(0x000000, 0xFFFFFF, 3, 0), 0x000000u);
}

TEST(CaptionBar, SettersStoreWhileHiddenAndAClickIsReported)
{
    ShownForm form;
    TWOXFarbverlauf bar(&form);
    bar.hide();
    // Set while the bar is hidden: the caption must be kept even though there is nothing to
    // repaint.
    bar.SetCaption("Sequenzer");
    EXPECT_EQ(bar.Caption(), "Sequenzer");
    bar.show();
    bar.setGeometry(0, 0, 200, 16);
    QSignalSpy clicks(&bar, &TWOXFarbverlauf::OnClick);
    QTest::mouseClick(&bar, Qt::LeftButton, {}, {20, 5});
    // Only the left button counts as a click, so the spy still holds one entry after this.
    QTest::mouseClick(&bar, Qt::RightButton, {}, {20, 5});
    EXPECT_EQ(clicks.count(), 1);
}

TEST(CaptionBar, Faces)
{
    ShownForm form;
    TWOXFarbverlauf bar(&form);
    bar.setGeometry(0, 0, 120, 16);
    bar.setFont(form.font());
    bar.SetCaption("Notenblatt");
    bar.SetColor(6247578);
    bar.SetColor2(9739680);
    // Each state starts from what the one before it set, so a property stays on until a later
    // state takes it back.
    const std::string recorded = Recorded(
        {
            {"gradient, active", [] {}},
            {"gradient, inactive", [&] { bar.SetActive(false); }},
            {"flat, active: Color and a bold white caption", [&] {
                 // The state before switched the bar to inactive, so it has to be made active
                 // again for the flat active face.
                 bar.SetActive(true);
                 bar.SetGrafic(true);
             }},
            {"flat, inactive: Color2 and a regular white caption", [&] { bar.SetActive(false); }},
            {"flat, rounded corners", [&] { bar.SetRoundet(true); }},
            {"own colours from Color to Color2, no caption", [&] {
                 // Rounded corners and the flat face are both taken back, or the gradient between
                 // the two own colours would not be seen.
                 bar.SetRoundet(false);
                 bar.SetGrafic(false);
                 bar.SetActive(true);
                 bar.OwnColors = true;
                 bar.SetCaption("");
                 bar.resize(40, 16);
             }},
        },
        [&](TWOX_Canvas &c) { bar.Paint(c); });
    EXPECT_TRUE(MatchesGoldenText(recorded, SONAVIA_TEST_DATA "/caption_bars.txt"));
}
