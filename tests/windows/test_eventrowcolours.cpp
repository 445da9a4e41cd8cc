// The event list's rows follow the desktop's palette wherever the list
// shows, beside the arrangement and in the style maker: in a light palette
// each kind of event keeps its own colour, in a dark one the rows take the
// list's dark ground, kinds as deep tints of it; the text of every row reads
// on it. Measured from the drawn pixels on the sweep's song.
#include "sweepprogram.h"

#include "controls/buttons/bitbttn.h"
#include "controls/controlstyle.h"
#include "document/song.h"
#include "foundation/colors.h"
#include "sequencer/arrangement/sequenzerform.h"
#include "sequencer/eventlist/eventform.h"
#include "sequencer/eventlist/eventrowpaint.h"
#include "sequencer/tapepanel.h"
#include "sequencer/tapeviewstate.h"
#include "shell/song/tapeview.h"

#include <QApplication>
#include <QImage>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QTest>

#include <cmath>

#include <gtest/gtest.h>

namespace {

double ColourDistance(uint32_t a, uint32_t b)
{
    const QColor x = ColorFromWin(a), y = ColorFromWin(b);
    return std::hypot(x.red() - y.red(), x.green() - y.green(), x.blue() - y.blue());
}

// Checks each unselected row the list shows: its ground, sampled at the
// row's left edge, and the strongest contrast of its ink against it.
void CheckRowColours(TEventForm &form, bool dark, const std::string &where)
{
    QListView &list = *form.ListBox();
    ASSERT_NE(form.Song(), nullptr) << where;
    ASSERT_FALSE(form.Rows().empty()) << where;
    const QImage picture = list.viewport()->grab().toImage();
    const double ratio = picture.devicePixelRatio();
    const uint32_t base = ControlColors(list.palette()).Base;
    int checked = 0;
    for (int row = 0; row < int(form.Rows().size()); ++row) {
        const QModelIndex index = list.model()->index(row, 0);
        const QRect rect = list.visualRect(index);
        if (list.selectionModel()->isSelected(index) || !list.viewport()->rect().contains(rect))
            continue;
        ++checked;
        const TEventRowLook look = form.Painter().Look(*form.Song(), form.Rows()[size_t(row)], nullptr);
        const int top = int(rect.top() * ratio), bottom = int((rect.bottom() - 1) * ratio);
        const uint32_t ground = WinFromColor(picture.pixelColor(1, top + 1));
        const std::string what = where + ", row " + std::to_string(row) + " \"" + look.Label + "\"";
        if (dark) {
            EXPECT_LT(ColourDistance(ground, base), ColourDistance(ground, look.Brush))
                << what << ": ground " << std::hex << ground << " is nearer its light colour " << look.Brush
                << " than the list's " << base;
        } else {
            EXPECT_EQ(ground, TEventRowPainter::ReadableGround(look.Brush, look.Font)) << what;
        }
        double strongest = 1;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < picture.width(); ++x)
                strongest = std::max(strongest, ContrastRatio(WinFromColor(picture.pixelColor(x, y)), ground));
        EXPECT_GE(strongest, MinimumTextContrast) << what;
    }
    EXPECT_GT(checked, 0) << where << ": no row to look at";
    // The panel's position edits below the rows follow the palette too.
    for (int i = 0; i < 3; ++i) {
        const QPalette &p = form.PosEdit(i)->palette();
        const uint32_t field = WinFromColor(p.color(QPalette::Base)), text = WinFromColor(p.color(QPalette::Text));
        EXPECT_EQ(ContrastRatio(field, 0xFFFFFF) > ContrastRatio(field, 0), dark) << where << ", position edit " << i;
        if (form.PosEdit(i)->isEnabled()) {
            EXPECT_GE(ContrastRatio(text, field), MinimumTextContrast) << where << ", position edit " << i;
        }
    }
}

class EventRowColours : public ::testing::TestWithParam<bool> {
protected:
    void TearDown() override { TSweepProgram::Get().UseDesktop(9, false); }
};

TEST_P(EventRowColours, FollowThePaletteBesideTheArrangement)
{
    const bool dark = GetParam();
    TSweepProgram &program = TSweepProgram::Get();
    program.ShowView(2);
    const TTapeViewKept kept(program.Tape());
    program.UseDesktop(9, dark);
    // The song's marks stay as the other windows' tests expect them: the
    // selected rows are left out.
    TEventForm &form = OpenedEventList(program);
    CheckRowColours(form, dark, dark ? "arrangement, dark" : "arrangement, light");
}

TEST_P(EventRowColours, FollowThePaletteInTheStyleMaker)
{
    const bool dark = GetParam();
    TSweepProgram &program = TSweepProgram::Get();
    program.UseDesktop(9, dark);
    const TWindowEntry *maker = nullptr;
    for (const TWindowEntry &entry : WindowCatalogue())
        if (entry.Name == "TStyleMakerDlg")
            maker = &entry;
    ASSERT_NE(maker, nullptr);
    const TTapeViewKept kept(program.Tape());
    bool met = false;
    const std::string trouble = MeetWindow(*maker, [&](QWidget &window, int) {
        auto *form = window.findChild<TEventForm *>(QStringLiteral("EventList"));
        ASSERT_NE(form, nullptr);
        met = true;
        CheckRowColours(*form, dark, dark ? "style maker, dark" : "style maker, light");
    });
    EXPECT_EQ(trouble, "");
    EXPECT_TRUE(met);
}

INSTANTIATE_TEST_SUITE_P(Palettes, EventRowColours, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "dark" : "light");
                         });

} // namespace
