// The style maker's drum grid writes the drum whose name stands beside the
// click: at the desktop fonts of 9 and 13 points, with the grid scrolled to
// its top, its middle and its end, a click in the grid at the height of each
// drum name the name column shows whole writes (or, on a hit, takes away) a
// note of that name's key.
#include "sweepprogram.h"

#include "controls/lists/scrolllistbox.h"
#include "controls/sliders/alscrollbar.h"
#include "sequencer/noteeditor/drumgrid.h"
#include "sequencer/noteeditor/editorform.h"
#include "sequencer/noteeditor/multigridform.h"
#include "shell/song/tapeview.h"
#include "song/events/midimsg.h"
#include "styles/windows/stylemaker.h"

#include <QApplication>
#include <QListWidget>
#include <QTest>
#include <QWheelEvent>

#include <map>
#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The part's notes by start and key, counted.
std::map<std::pair<int32_t, int>, int> DrumHits(const TMultiGridForm &form)
{
    std::map<std::pair<int32_t, int>, int> hits;
    TNoteList notes;
    form.GetPartNotes(notes);
    for (const auto &note : notes)
        ++hits[{note->StartTick, note->Key}];
    return hits;
}

// The keys whose notes differ between the two.
std::set<int> ChangedKeys(const std::map<std::pair<int32_t, int>, int> &before,
                          const std::map<std::pair<int32_t, int>, int> &after)
{
    std::set<int> keys;
    for (const auto &[hit, count] : before)
        if (!after.count(hit) || after.at(hit) != count)
            keys.insert(hit.second);
    for (const auto &[hit, count] : after)
        if (!before.count(hit))
            keys.insert(hit.second);
    return keys;
}

class DrumRowClicks : public ::testing::TestWithParam<int> {};

TEST_P(DrumRowClicks, AClickBesideADrumsNameWritesThatDrum)
{
    if (QApplication::primaryScreen()->devicePixelRatio() != 1 || !qEnvironmentVariableIsEmpty("SONAVIA_SWEEP_DPI"))
        GTEST_SKIP() << "runs on the screen of 1280 x 800 at 96 dpi";
    TSweepProgram &program = TSweepProgram::Get();
    program.UseDesktop(GetParam(), false);
    const TWindowEntry *maker = nullptr;
    for (const TWindowEntry &entry : WindowCatalogue())
        if (entry.Name == "TStyleMakerDlg")
            maker = &entry;
    ASSERT_NE(maker, nullptr);
    const TTapeViewKept kept(program.Tape());
    bool met = false;
    const std::string trouble = MeetWindow(*maker, [&](QWidget &window, int) {
        met = true;
        auto &dialog = static_cast<TStyleMakerDlg &>(window);
        dialog.InstrumentList()->setCurrentRow(0);   // the drums
        QApplication::processEvents();
        TMultiGridForm &form = *dialog.Editor()->GridForm();
        ASSERT_FALSE(form.KeyView()) << "the style's first instrument shows no drum grid";
        TDrumGrid &grid = form.DrumGrid();
        TWOXListBox &names = form.DrumList();
        ASSERT_GT(names.count(), form.VisibleRows()) << "the kit has too few drums to scroll";
        const int last = form.VertScrollbar().Max();
        ASSERT_GT(last, 0);
        int clicks = 0;
        // The drum names shown whole (every one, or the first, a middle and
        // the last), each clicked beside in the grid.
        const auto clickBesideNames = [&](const std::string &when, bool every) {
            std::vector<int> shown;
            for (int row = 0; row < names.count(); ++row)
                if (names.viewport()->rect().contains(names.visualItemRect(names.item(row))))
                    shown.push_back(row);
            ASSERT_GE(shown.size(), 3u) << when;
            if (!every)
                shown = {shown.front(), shown[shown.size() / 2], shown.back()};
            for (const int row : shown) {
                const QRect rect = names.visualItemRect(names.item(row));
                const QString label = names.item(row)->text();
                const int key = label.section(QLatin1Char(';'), 0, 0).toInt();
                const QPoint at = grid.mapFrom(&form, names.viewport()->mapTo(&form, rect.center()));
                const auto before = DrumHits(form);
                QTest::mouseClick(&grid, Qt::LeftButton, {}, QPoint(4 + 3 * (row % 8), at.y()));
                QApplication::processEvents();
                EXPECT_EQ(ChangedKeys(before, DrumHits(form)), std::set<int>{key})
                    << GetParam() << " pt, " << when << ": the click beside \"" << label.toStdString() << "\"";
                ++clicks;
            }
        };
        clickBesideNames("as opened", true);
        for (const int top : {last, 0, last / 2}) {
            form.ScrollToRow(top);
            QApplication::processEvents();
            clickBesideNames("top row " + std::to_string(top), top == last);
        }
        // The window made lower and higher again.
        const QSize size = window.size();
        window.resize(size.width(), size.height() - 120);
        QApplication::processEvents();
        clickBesideNames("the window lower", false);
        window.resize(size);
        QApplication::processEvents();
        clickBesideNames("the window as high as before", false);
        // The wheel over the names, and the arrow key past their last one.
        const QPoint middle = names.viewport()->rect().center();
        QWheelEvent wheel(middle, names.viewport()->mapToGlobal(middle), QPoint(), QPoint(0, -240), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(names.viewport(), &wheel);
        QApplication::processEvents();
        clickBesideNames("the wheel turned over the names", true);
        form.ScrollToRow(0);
        names.setFocus();
        names.setCurrentRow(names.indexAt(QPoint(1, names.viewport()->height() - 2)).row());
        QTest::keyClick(&names, Qt::Key_Down);
        QApplication::processEvents();
        clickBesideNames("the arrow key past the last name", false);
        EXPECT_GT(clicks, 2 * form.VisibleRows() + 12);
        // The clicks are not kept: closing asks nothing.
        dialog.WorkStyle().Modified = false;
    });
    EXPECT_EQ(trouble, "");
    EXPECT_TRUE(met);
    program.UseDesktop(9, false);
}

INSTANTIATE_TEST_SUITE_P(Fonts, DrumRowClicks, ::testing::Values(9, 13),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return std::to_string(info.param) + "pt";
                         });

} // namespace
