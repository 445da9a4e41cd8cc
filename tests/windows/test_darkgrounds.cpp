// The grounds that windows draw themselves follow the desktop's palette: on
// a light desktop each keeps its own light colour, on a dark one it turns
// dark and what is written on it reads at least 4.5:1. The device editor's
// drum sounds keep their four colour kinds apart in either palette. Measured
// from the drawn pixels of the windows as the sweep's song opens them.
#include "sweepprogram.h"

#include "controls/buttons/checkbox.h"
#include "controls/buttons/speedbttn.h"
#include "controls/controlstyle.h"
#include "controls/lists/listboxheader.h"
#include "controls/lists/scrolllistbox.h"
#include "controls/panels/tabcontrol.h"
#include "dialogs/devices/devdrumpage.h"
#include "dialogs/devices/deviceeditordlg.h"
#include "dialogs/devices/devsettingspage.h"
#include "dialogs/songdialogs/tempodlg.h"
#include "foundation/colors.h"
#include "shell/dialogs/keyboardlayoutdlg.h"
#include "shell/dialogs/loaddlg.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QListWidget>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

// One ground a window draws: where to sample it (clear of any writing), the
// area whose writing must read on it (empty: nothing is written there), and
// its colour on a light desktop.
struct TGround {
    std::string What;
    QWidget *Widget = nullptr;
    // In the widget's own coordinates, before the screen's scaling, as is the area below; the
    // picture's pixel ratio is applied when pixels are read.
    QPoint Sample;
    QRect Writing;
    // Compared for exact equality on a light desktop and not used on a dark one.
    uint32_t Light = 0;
};

// A grabbed picture holds more pixels than the widget has units on a scaled screen: at a ratio of
// 1.5 the point (3, 3) reads pixel (4, 4).
uint32_t PixelAt(const QImage &picture, QPoint at)
{
    const double ratio = picture.devicePixelRatio();
    return WinFromColor(picture.pixelColor(int(at.x() * ratio), int(at.y() * ratio)));
}

// Takes the highest contrast of any pixel in the area, as the smoothed edges of letters blend into
// the ground and only the core of a stroke shows the text's colour. An area without writing, or
// one outside the picture, stays near or at 1, the ratio of two equal colours.
double StrongestContrast(const QImage &picture, const QRect &area, uint32_t ground)
{
    const double ratio = picture.devicePixelRatio();
    double strongest = 1;
    // QRect's bottom and right are the last units inside it, hence the + 1: an area of height 33
    // from 0 has bottom 32 and at a ratio of 1.5 is read through row 48.
    for (int y = int(area.top() * ratio); y < int((area.bottom() + 1) * ratio) && y < picture.height(); ++y)
        for (int x = int(area.left() * ratio); x < int((area.right() + 1) * ratio) && x < picture.width(); ++x)
            strongest = std::max(strongest, ContrastRatio(WinFromColor(picture.pixelColor(x, y)), ground));
    return strongest;
}

// Checks each ground; gives the sampled colours back.
std::vector<uint32_t> CheckGrounds(const std::vector<TGround> &grounds, bool dark)
{
    std::vector<uint32_t> sampled;
    for (const TGround &g : grounds) {
        // A missing widget fails the test but lets the other grounds be checked; it adds no
        // colour, so the result matches the input index by index only when every widget was found.
        if (!g.Widget) {
            ADD_FAILURE() << g.What << ": not found";
            continue;
        }
        const QImage picture = g.Widget->grab().toImage();
        const uint32_t ground = PixelAt(picture, g.Sample);
        sampled.push_back(ground);
        if (!dark) {
            EXPECT_EQ(ground, g.Light) << g.What << std::hex << ": light ground " << ground;
        } else {
            // No particular dark colour is asked for: a ground counts as dark when white stands
            // out from it more than black does.
            EXPECT_GT(ContrastRatio(ground, clWhite), ContrastRatio(ground, clBlack))
                << g.What << std::hex << ": ground " << ground << " is light on a dark desktop";
        }
        if (!g.Writing.isEmpty()) {
            EXPECT_GE(StrongestContrast(picture, g.Writing, ground), MinimumTextContrast)
                << g.What << (dark ? ", dark" : ", light") << std::hex << ": writing on " << ground;
        }
    }
    return sampled;
}

// Gives the first entry of that name. A misspelt name throws, which ends the test as failed.
const TWindowEntry &Entry(const std::string &name)
{
    for (const TWindowEntry &entry : WindowCatalogue())
        if (entry.Name == name)
            return entry;
    throw std::runtime_error("no catalogue entry " + name);
}

// Meets the window's page and hands it to look.
void Meet(const std::string &name, int page, const std::function<void(QWidget &)> &look)
{
    // Without this flag a page that is never reached would leave look uncalled and the test would
    // pass with nothing checked. It is set before look runs, so an ASSERT that fails in there is
    // not reported as a page not met as well.
    bool met = false;
    const std::string trouble = MeetWindow(Entry(name), [&](QWidget &window, int shown) {
        if (shown != page)
            return;
        met = true;
        // Lets pending layout and painting finish before look measures positions and grabs
        // pictures.
        QApplication::processEvents();
        look(window);
    });
    EXPECT_EQ(trouble, "") << name;
    EXPECT_TRUE(met) << name << " page " << page;
}

class DarkGrounds : public ::testing::TestWithParam<bool> {
protected:
    // The palette is set before the test opens its window, since windows made afterwards follow
    // it.
    void SetUp() override { TSweepProgram::Get().UseDesktop(9, GetParam()); }
    // The program is shared by the whole run, so the light palette at 9 points is put back for the
    // tests that follow.
    void TearDown() override { TSweepProgram::Get().UseDesktop(9, false); }
};

TEST_P(DarkGrounds, TheDeviceEditorsDrumSoundsSymbolsAndPageStrip)
{
    const bool dark = GetParam();
    Meet("T_MIDIOutDlg", T_MIDIOutDlg::PageSettings, [&](QWidget &window) {
        auto &editor = static_cast<T_MIDIOutDlg &>(window);
        QListWidget *symbols = editor.SettingsPage->findChild<QListWidget *>(QStringLiteral("ImageListBox"));
        ASSERT_NE(symbols, nullptr);
        ASSERT_GT(symbols->count(), 2);
        // Takes a cell that is not the current one, whose ground could be the selection's: row 1,
        // or row 2 when row 1 is current. That is why more than two symbols are needed.
        const QRect cell = symbols->visualItemRect(symbols->item(symbols->currentRow() == 1 ? 2 : 1));
        TC2_WOXTabControl &strip = *editor.OutPages;
        ASSERT_GT(strip.TabCount(), 2);
        // The second tab, not shown: its face below its picture, its upright text.
        const int top = strip.TabHeight();
        std::vector<TGround> grounds;
        for (const char *name : {"InstChannel1", "InstChannel10"}) {
            auto *channel = editor.SettingsPage->findChild<QAbstractButton *>(QString::fromLatin1(name));
            ASSERT_NE(channel, nullptr) << name;
            // A pressed channel button has another light ground than a released one, so the
            // expected colour follows its state.
            grounds.push_back({name, channel, QPoint(3, 3), channel->rect().adjusted(2, 2, -2, -2),
                               channel->isChecked() ? 0xC0C0C0u : 0xD8DEE0u});
        }
        CheckGrounds(grounds, dark);
        // The tabs stand one below the other, so the second starts one tab height down. With tabs
        // 40 wide and 100 high the ground is read at (4, 194), and the writing is sought in x 20
        // to 37 and y 112 to 191, clear of that point.
        CheckGrounds({{"symbol cell", symbols->viewport(), cell.topLeft() + QPoint(1, 1), {}, 0xD8DEE0},
                      {"page strip", &strip, QPoint(4, top + strip.TabHeight() - 6),
                       QRect(strip.TabWidth() / 2, top + 12, strip.TabWidth() / 2 - 2, strip.TabHeight() - 20), 0xC8CDD0}},
                     dark);
    });
    Meet("T_MIDIOutDlg", T_MIDIOutDlg::PageDrums, [&](QWidget &window) {
        auto &editor = static_cast<T_MIDIOutDlg &>(window);
        auto *sounds = editor.DrumPage->findChild<QListWidget *>(QStringLiteral("DrumInstrumentListBox"));
        ASSERT_NE(sounds, nullptr);
        ASSERT_GT(sounds->count(), 5);
        // Rows 0 to 3 take the kinds 0 to 3 through the colour buttons; row 5 stays selected.
        const char *buttons[4] = {"ColorStdBttn", "ColorMidBttn", "ColorMid2Bttn", "ColorDarkBttn"};
        // The row is made current first because the colour button acts on the current sound.
        const auto paint = [&](int row, int kind) {
            sounds->setCurrentRow(row);
            auto *button = editor.DrumPage->findChild<TC2_SpeedBttn *>(QString::fromLatin1(buttons[kind]));
            ASSERT_NE(button, nullptr);
            QTest::mouseClick(button, Qt::LeftButton);
        };
        for (int kind = 0; kind < 4; ++kind)
            paint(kind, kind);
        // Moves the selection off the four painted rows, so that its highlight does not hide their
        // colours, and scrolls them into view, since only what the viewport shows is grabbed.
        sounds->setCurrentRow(5);
        sounds->scrollToTop();
        QApplication::processEvents();
        const uint32_t light[4] = {0xD8DEE0, 0xABB4B8, 0x6F7273, 0x3A3C3D};
        std::vector<TGround> rows;
        for (int kind = 0; kind < 4; ++kind) {
            // The ground is read 3 units in from the right edge, and the area for the writing ends
            // one unit before that column.
            const QRect rect = sounds->visualItemRect(sounds->item(kind));
            rows.push_back({"drum sound of kind " + std::to_string(kind), sounds->viewport(),
                            QPoint(rect.right() - 3, rect.top() + 1), rect.adjusted(0, 0, -4, -1), light[kind]});
        }
        const std::vector<uint32_t> grounds = CheckGrounds(rows, dark);
        // On a dark desktop each ground is only asked to be dark, so four equal ones would pass
        // above; the six pairs are compared here.
        for (size_t a = 0; a < grounds.size(); ++a)
            for (size_t b = a + 1; b < grounds.size(); ++b)
                EXPECT_NE(grounds[a], grounds[b]) << "kinds " << a << " and " << b << " look alike";
        // Sets the four rows to kind 0, whichever kind they had before the test.
        for (int kind = 0; kind < 4; ++kind)
            paint(kind, 0);
    });
}

TEST_P(DarkGrounds, TheKeyboardPictureTheTempoPaletteAndTheLoadDialogsHeader)
{
    const bool dark = GetParam();
    Meet("TKeyboardLayoutDLG", 0, [&](QWidget &window) {
        auto &keyboard = static_cast<TKeyboardLayoutDLG &>(window);
        QWidget *picture = keyboard.KeyboardImage;
        // Above the keys: "Note value:" and the chosen value's note.
        CheckGrounds({{"keyboard picture", picture, QPoint(3, 3), QRect(0, 0, 130, 33), 0xFFFFFF}}, dark);
    });
    Meet("TTempoDlg", 0, [&](QWidget &window) {
        auto &tempo = static_cast<TTempoDlg &>(window);
        // The geometry is relative to the check box's parent, so it fits the dialog's picture only
        // while the box sits directly on the dialog.
        const QRect metronome = tempo.MetronomCheck->geometry();
        CheckGrounds({{"tempo palette", &tempo, QPoint(2, tempo.height() - 3), metronome, 0xD8DEE0}}, dark);
    });
    Meet("TLoadDlg", 0, [&](QWidget &window) {
        auto &load = static_cast<TLoadDlg &>(window);
        TC2_ListBoxHeader &header = *load.ListBoxHeader;
        const int H = header.height();
        // The sample lies just right of the first column border and near the bottom; the area for
        // the writing leaves out the lowest pixel row.
        CheckGrounds({{"load dialog's column header", &header, QPoint(header.Borders[0] + 3, H - 3),
                       QRect(2, 0, header.width() - 4, H - 1), 0xFFFFFF}},
                     dark);
    });
}

// The PDF export's list of extracts: each box shows, unchecked and checked,
// at least 3:1 against its row.
TEST_P(DarkGrounds, TheExportsCheckBoxesShowCheckedOrNot)
{
    Meet("TPDFPatchDLG", 0, [&](QWidget &window) {
        QListWidget *extracts = nullptr;
        // The list is known by its first item being checkable, not by a name; if several match,
        // the last one is taken.
        for (QListWidget *list : window.findChildren<QListWidget *>())
            if (list->count() > 0 && (list->item(0)->flags() & Qt::ItemIsUserCheckable))
                extracts = list;
        ASSERT_NE(extracts, nullptr);
        // A selected or current row could be drawn with a highlight or focus mark, which would
        // alter the ground measured.
        extracts->clearSelection();
        extracts->setCurrentItem(nullptr);
        for (const Qt::CheckState state : {Qt::Unchecked, Qt::Checked}) {
            for (int row = 0; row < extracts->count(); ++row)
                extracts->item(row)->setCheckState(state);
            QApplication::processEvents();
            const QImage picture = extracts->viewport()->grab().toImage();
            for (int row = 0; row < extracts->count(); ++row) {
                // The style is asked where it puts the check box. The option must announce both
                // the box and the text, as the place depends on them, and rect is set after
                // initFrom, which fills in the viewport's own.
                QStyleOptionViewItem option;
                option.initFrom(extracts->viewport());
                option.rect = extracts->visualItemRect(extracts->item(row));
                option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
                option.text = extracts->item(row)->text();
                option.checkState = state;
                const QRect box = extracts->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option,
                                                                    extracts);
                // An empty box would give no pixels to scan and read as a contrast of 1, so a
                // failed lookup is told apart from a faint box.
                ASSERT_FALSE(box.isEmpty());
                // The row's ground is read near its right end, away from the box.
                const uint32_t ground = PixelAt(picture, QPoint(option.rect.right() - 3, option.rect.center().y()));
                EXPECT_GE(StrongestContrast(picture, box, ground), 3.0)
                    << "row " << row << (state == Qt::Checked ? " checked" : " unchecked") << std::hex << " on "
                    << ground;
            }
        }
    });
}

// Each of the three tests runs twice, with false for the light palette and true for the dark, and
// the name given here ends the test's name.
INSTANTIATE_TEST_SUITE_P(Palettes, DarkGrounds, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "dark" : "light");
                         });

} // namespace
