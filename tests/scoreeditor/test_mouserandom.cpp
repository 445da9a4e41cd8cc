// Seeded random gestures on the orchestral song: notes entered, objects
// marked and dragged, syllables placed. Whatever they did, undoing every
// step gives the saved song byte for byte and redoing them the edited one.
#include "mousefixture.h"

#include "editing/undoapply.h"
#include "layout/pagelines.h"
#include "song/document/undostore.h"

#include <QTest>

#include <gtest/gtest.h>

#include <random>

namespace {

// The layout is read afresh before every gesture, so earlier notes and texts shift the ranges
// later picks draw from: changing one gesture changes all that follow it for the same seed.
TEST(MouseRandom, UndoAllGivesTheSavedSongRedoAllTheEdited)
{
    // An unset or empty variable gives 4711; text that is no number reads as 0, which is a valid
    // seed too.
    const unsigned seed = qEnvironmentVariableIsEmpty("SONAVIA_MOUSE_SEED")
                              ? 4711u
                              : unsigned(qEnvironmentVariableIntValue("SONAVIA_MOUSE_SEED"));
    SCOPED_TRACE("seed " + std::to_string(seed) + " (SONAVIA_MOUSE_SEED)");
    mousetest::TSession s("concerto_for_orchestra_1.mid");
    TScoreEditor &e = s.E();
    const std::string saved = s.Text();
    std::mt19937 random(seed);
    // The lower bound of 1 keeps the modulus from being zero, so an empty range yields 0.
    const auto pick = [&](int n) { return int(random() % unsigned(std::max(1, n))); };
    const auto spot = [&] {
        const int line = pick(e.Pages()->LineCount(1));
        const TPageLineObject &l = e.Pages()->Line(1, line);
        int staff = pick(l.StaffCount());
        // Steps on to the next visible staff, wrapping round; if none is visible, one full round
        // ends at the staff first picked.
        for (int i = 0; i < l.StaffCount() && !l.Staff(staff)->Visible; ++i)
            staff = (staff + 1) % l.StaffCount();
        // Bar fraction 0.05 to 0.94, staff steps -3 to 10, so places above and below the five
        // lines come up too. The braces fix the order of the draws.
        return mousetest::TStaffSpot{1, line, staff, pick(l.Bars->Count()), 0.05 + pick(90) / 100.0, double(pick(14) - 3)};
    };
    for (int gesture = 0; gesture < 12; ++gesture) {
        const mousetest::TStaffSpot at = spot();
        const QPoint view = mousetest::ShowSpot(e, at);
        switch (pick(4)) {
        case 0:
            e.SelectTool(8 + pick(4), false);
            QTest::mouseClick(&e, Qt::LeftButton, {}, view);
            break;
        case 1:
            e.SetWorkMode(swm_SelectMode);
            QTest::mouseClick(&e, Qt::LeftButton, {}, view);
            // Up to 40 pixels sideways and 30 up or down; short offsets may stay a mere click.
            mousetest::Drag(e, view, view + QPoint(pick(80) - 40, pick(60) - 30),
                            pick(2) ? Qt::ControlModifier : Qt::NoModifier);
            break;
        case 2:
            e.SetTextTool(pick(2) ? 8 : 1, 0);
            e.SetTextSyllable(pick(2) ? "C7" : "la");
            QTest::mouseClick(&e, Qt::LeftButton, {}, view);
            break;
        default:
            // A press given up: left beside every page.
            e.SelectTool(9, false);
            QTest::mousePress(&e, Qt::LeftButton, {}, view);
            mousetest::HeldMove(e, QPoint(-4000, view.y()));
            QTest::mouseRelease(&e, Qt::LeftButton, {}, QPoint(-4000, view.y()));
            break;
        }
        e.SetWorkMode(swm_SelectMode);
    }
    // Counted before the loop below empties the list; with no step at all the comparisons would
    // prove nothing.
    const int steps = s.Song->UndoStore.UndoList().Count();
    EXPECT_GT(steps, 0);
    const std::string edited = s.Text();
    // Newest step first, until the store returns null. The true flag applies the record backwards,
    // the false one below forwards.
    while (TUndoBasisObject *step = s.Song->UndoStore.PopUndo())
        ApplyUndoRecord(*step, *s.Song, *s.Song, true, {});
    EXPECT_TRUE(s.Text() == saved) << steps << " steps undone";
    while (TUndoBasisObject *step = s.Song->UndoStore.PopRedo())
        ApplyUndoRecord(*step, *s.Song, *s.Song, false, {});
    EXPECT_TRUE(s.Text() == edited) << steps << " steps redone";
}

}  // namespace
