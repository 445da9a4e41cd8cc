// The font table of the program options and of the score options' titles
// page: the button of each row stands beside that row, as high as it and
// level with it, at the desktop fonts of 9 and 13 points.
#include "sweepprogram.h"

#include "settings/fontpage.h"
#include "settings/options/optionsdlg.h"
#include "settings/scoreoptionsdlg.h"

#include <QApplication>
#include <QListWidget>
#include <QScreen>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// The button beside each row: "..." for a class, "+" for lyric lines 2 to 5.
QToolButton *RowButtonOf(const TScoreOption_Schriften_Frame &page, int row)
{
    // Rows 5 to 8 take PlusStrBttns 0 to 3. The rows after them step back by four so that
    // TextBttns is used without a gap: row 4 is its entry 4, row 9 its entry 5.
    if (row >= 5 && row <= 8)
        return page.PlusStrBttns[size_t(row - 5)];
    return page.TextBttns[size_t(row < 5 ? row : row - 4)];
}

// Returns nothing because the ASSERT macros need a void function; a failed one leaves this check
// only, not the test that called it.
void CheckRowButtons(QWidget &window, const std::string &where)
{
    auto *page = window.findChild<TScoreOption_Schriften_Frame *>();
    ASSERT_NE(page, nullptr) << where;
    ASSERT_TRUE(page->isVisible()) << where;
    QListWidget &list = *page->FontListBox;
    ASSERT_EQ(list.count(), TScoreOption_Schriften_Frame::RowCount) << where;
    for (int row = 0; row < list.count(); ++row) {
        const QRect rect = list.visualItemRect(list.item(row));
        // visualItemRect answers in the viewport's coordinates. Both rectangles are mapped to the
        // page, otherwise a scrolled or framed list could not be compared with buttons outside it.
        const QRect shown(list.viewport()->mapTo(page, rect.topLeft()), rect.size());
        QToolButton *button = RowButtonOf(*page, row);
        const QRect beside(button->mapTo(page, QPoint(0, 0)), button->size());
        EXPECT_EQ(beside.top(), shown.top()) << where << ", row " << row;
        EXPECT_EQ(beside.height(), shown.height()) << where << ", row " << row;
        // QRect::right() is the last pixel column inside the row: a row at 10 that is 200 wide
        // ends at 209, the leftmost start accepted here.
        EXPECT_GE(beside.left(), shown.right()) << where << ", row " << row;
        // Every row shows whole in the list.
        EXPECT_TRUE(list.viewport()->rect().contains(rect)) << where << ", row " << row;
    }
}

class FontRowButtons : public ::testing::TestWithParam<int> {};

TEST_P(FontRowButtons, StandBesideTheirRows)
{
    // Skips before the desktop font is touched, so there is nothing to put back on this way out.
    if (QApplication::primaryScreen()->devicePixelRatio() != 1 || !qEnvironmentVariableIsEmpty("SONAVIA_SWEEP_DPI"))
        GTEST_SKIP() << "runs on the screen of 1280 x 800 at 96 dpi";
    TSweepProgram &program = TSweepProgram::Get();
    program.UseDesktop(GetParam(), false);
    const std::string font = std::to_string(GetParam()) + " pt";
    for (const TWindowEntry &entry : WindowCatalogue()) {
        if (entry.Name == "TOptionenDialog" && entry.Turn) {
            // A copy takes the new Turn; the catalogue's entry keeps its own for other tests.
            TWindowEntry fonts = entry;
            fonts.Turn = [](QWidget &w, int page) {
                // Page 0 alone is answered with true, so the window is checked on the fonts page
                // and its other pages are left out.
                if (page > 0)
                    return false;
                static_cast<TOptionenDialog &>(w).SelectPage(TOptionenDialog::pgFonts);
                return true;
            };
            // The callback's own failures are reported by its macros; the comparison with an empty
            // text catches trouble in meeting the window itself.
            EXPECT_EQ(MeetWindow(fonts, [&](QWidget &w, int) { CheckRowButtons(w, "options, " + font); }), "");
        } else if (entry.Name == "TScoreOptionsDlg" && entry.Turn) {
            TWindowEntry titles = entry;
            titles.Turn = [](QWidget &w, int page) {
                if (page > 0)
                    return false;
                // This page is chosen by its bare index, so a change in the dialog's page order
                // has to be followed here.
                static_cast<TScoreOptionsDlg &>(w).SelectPage(4);
                return true;
            };
            EXPECT_EQ(MeetWindow(titles, [&](QWidget &w, int) { CheckRowButtons(w, "score options, " + font); }),
                      "");
        }
    }
    // The program object is shared between tests, so the 13 point run must not leave its font
    // behind.
    program.UseDesktop(9, false);
}

INSTANTIATE_TEST_SUITE_P(Fonts, FontRowButtons, ::testing::Values(9, 13),
                         [](const ::testing::TestParamInfo<int> &info) {
                             // Test names take only letters, digits and underscores, hence "9pt"
                             // and "13pt" without a space.
                             return std::to_string(info.param) + "pt";
                         });

} // namespace
