// The event list's tool panel and single-event dialog on the fixture song:
// what the panel shows for each row kind, position edits typed with the
// keyboard (moves, refusals, Escape), value scrollers released and the
// dialog's changes. Every change is one undo step whose undo gives the
// song's saved text back; nothing changed records nothing.
#include "eventlistfixture.h"
#include "seqfixture.h"
#include "tapefixture.h"

#include "controls/sliders/scrollcomponent.h"
#include "controls/buttons/speedbttn.h"
#include "document/song.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "editing/events/eventoperations.h"
#include "editing/globaloperations.h"
#include "editing/noteoperations.h"
#include "editing/songedit.h"
#include "editing/undoapply.h"
#include "foundation/translate.h"
#include "sequencer/eventlist/eventdlg.h"
#include "sequencer/eventlist/eventform.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/events/collections.h"
#include "song/events/textcolls.h"
#include "support/songtext.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <random>

using namespace evtest;

namespace {

// A host that differs from TEventListHost in one answer: IsSequencer() is true, so the form under
// test runs as it does for a sequencer.
class TPanelHost : public TEventListHost {
public:
    bool IsSequencer() const override { return true; }
};

// Holds one form on one fixture song in a real, active window. Tests pick a row by its Describe()
// text, change it through the panel or dialog, then compare the undo count and the song's saved
// text with those taken before. Each test gets its own instance, and Fresh() gives table-driven
// tests a new song for each case.
class EventPanelTest : public ::testing::Test {
protected:
    // The window has to be active before a test runs: position and length edits depend on keyboard
    // focus, and setFocus() gives no real focus in an inactive window. If the wait fails, the test
    // body is skipped but TearDown() still runs.
    void SetUp() override
    {
        song_ = EventSong();
        window_ = std::make_unique<seqtest::THost>(false, QSize(300, 600));
        // The window is the form's Qt parent, while form_ is a plain pointer that TearDown()
        // deletes itself.
        form_ = new TEventForm(window_.get(), host_);
        form_->setGeometry(0, 0, 283, 600);
        form_->SetSong(song_.get());
        form_->show();
        window_->show();
        window_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    }
    // The form goes first. Deleting a child takes it off its parent's list, so the window does not
    // delete it a second time, and the song is still alive while the form is destroyed.
    void TearDown() override
    {
        delete form_;
        window_.reset();
    }
    // Each song has its own undo store, so a new song also puts Steps() back to 0. That is why
    // table-driven tests can pass 0 as the step count before the edit.
    void Fresh()
    {
        song_ = EventSong();
        form_->SetSong(song_.get());
    }
    // Compares Describe() texts from the top and returns the first match, or -1 when none matches.
    // What the description leaves out, such as a note's velocity, can't be told apart here.
    int RowOf(const std::string &row) const
    {
        for (size_t i = 0; i < form_->Rows().size(); ++i)
            if (Describe(form_->Rows()[i]) == row)
                return int(i);
        return -1;
    }
    // A click on the row, as the user makes it.
    void Click(const std::string &row, Qt::KeyboardModifiers modifiers = {})
    {
        const int index = RowOf(row);
        if (index < 0) {
            std::string all;
            for (const TEditObj &r : form_->Rows())
                all += Describe(r) + "\n";
            // FAIL() leaves this helper but not the test that called it, so the list of rows is
            // printed to make the later failures understandable.
            FAIL() << "no row " << row << " among\n" << all;
        }
        QListView *list = form_->ListBox();
        // Scrolled into view first: visualRect() of a row outside the viewport would give a point
        // where the click hits nothing.
        list->scrollTo(list->model()->index(index, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers,
                          list->visualRect(list->model()->index(index, 0)).center());
        ASSERT_EQ(form_->CurrentRow(), index);
    }
    // The current row's description, or an empty string when there is no current row.
    std::string CurrentText() const
    {
        const int row = form_->CurrentRow();
        return row >= 0 ? Describe(form_->Rows()[size_t(row)]) : std::string();
    }
    // The three position edits typed over and left with Enter.
    void TypePosition(const std::string &bar, const std::string &beat, const std::string &tick)
    {
        // Activated again because a message box or dialog in an earlier case may have taken the
        // activation, and the focus changes below depend on it.
        window_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
        const std::string texts[3] = {bar, beat, tick};
        QLineEdit *last = nullptr;
        for (int i = 0; i < 3; ++i) {
            QLineEdit *edit = form_->PosEdit(i);
            // Some rows take only part of a position: a key change has just its bar enabled.
            // Disabled edits are skipped, and Enter goes to the last enabled one.
            if (!edit->isEnabled())
                continue;
            edit->setFocus();
            edit->selectAll();
            // Backspace removes the selected text even when the replacement is empty. Without it,
            // typing an empty string would leave the old number standing and the empty-edit case
            // would test nothing.
            QTest::keyClick(edit, Qt::Key_Backspace);
            QTest::keyClicks(edit, QString::fromStdString(texts[i]));
            last = edit;
        }
        ASSERT_TRUE(last);
        // Enter on the last edit hands the focus to the list: the edit applies.
        QTest::keyClick(last, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    int Steps() const { return song_->UndoStore.UndoList().Count(); }
    // Moves the song one step back or forward through its own store. The record is not deleted
    // here, and the redo after an undo needs it to be found again in the store.
    void ApplyStoreStep(bool undo)
    {
        TUndoBasisObject *record = undo ? song_->UndoStore.PopUndo() : song_->UndoStore.PopRedo();
        ASSERT_TRUE(record);
        ApplyUndoRecord(*record, *song_, *song_, undo, {}, nullptr);
        // Applying the record is followed by a published change, so that listeners on the song
        // hear of it as they would after an edit.
        TSongChange change;
        change.Song = song_.get();
        song_->Changes.Publish(change);
    }
    // One step more; undone, the song's text is as before; redone, as after.
    void ExpectOneStep(const std::string &before, int stepsBefore)
    {
        ASSERT_EQ(Steps(), stepsBefore + 1);
        const std::string after = SongTextOf(*song_);
        // Catches a recorded step without effect, which the undo and redo comparisons alone would
        // accept.
        EXPECT_TRUE(after != before) << "the step changed nothing";
        ApplyStoreStep(true);
        EXPECT_TRUE(SongTextOf(*song_) == before) << tapetest::FirstDifference(SongTextOf(*song_), before);
        ApplyStoreStep(false);
        EXPECT_TRUE(SongTextOf(*song_) == after) << tapetest::FirstDifference(SongTextOf(*song_), after);
    }

    TPanelHost host_;
    std::unique_ptr<TTapeSong> song_;
    std::unique_ptr<seqtest::THost> window_;
    TEventForm *form_ = nullptr;
};

// The dialog the next edit opens: filled by the step, then confirmed or cancelled.
void AnswerEdit(std::function<void(TEventDlg &)> fill, bool ok)
{
    // The function is moved into the lambda because the timer runs after AnswerEdit() has
    // returned.
    QTimer::singleShot(0, [fill = std::move(fill), ok] {
        TEventDlg *dialog = TEventForm::OpenDialog;
        ASSERT_TRUE(dialog);
        if (fill)
            fill(*dialog);
        if (ok)
            dialog->EventOkClick();
        else
            dialog->reject();
    });
}

}  // namespace

// Only reads, so all cases share one song. Checks which edits are enabled, the function edit's
// text and read-only state, and the values of the visible scrollers in order.
TEST_F(EventPanelTest, ThePanelShowsTheClickedRowsEvent)
{
    struct Case {
        const char *row;
        std::string position;   // the three edits, "-" for a disabled one
        std::string function;   // the function edit's text, "hidden" when not shown
        bool editable;
        std::vector<int> values;   // the shown scrollers' values
    };
    // Positions count bars and beats from 1 and ticks from 0, with 96 ticks a beat and 384 a bar:
    // 704 is 384 + 3 * 96 + 32, so "2 4 32". A bend is the second byte * 128 plus the first, less
    // 8192: 0 64 gives 0 and 127 127 gives 8191. The program row shows 5 and then 1 and 2, from
    // the bank selects at 480 and 482.
    const Case cases[] = {
        {"480 note 60 len 96 t1", "2 2 0", "96", true, {60, 81, 0}},
        {"704 lone-off 66 t1", "2 4 32", "hidden", true, {66, 0, 0}},
        {"432 chord C@g1", "2 1 48", "C", true, {}},
        {"432 lyric la", "2 1 48", "la", true, {}},
        {"768 key 9", "3 - -", TranslateE(6080).empty() ? "" : "", false, {}},
        {"432 tempo 100", "2 1 48", TranslateE(6053), false, {100}},
        {"432 msg B0 7 100 t1", "2 1 48", "", false, {100}},
        {"484 msg C0 5 0 t1", "2 2 4", TranslateE(6051), false, {5, 1, 2}},
        {"784 msg E0 0 64 t1", "3 1 16", TranslateE(6044), false, {0}},
        {"794 msg E0 127 127 t1", "3 1 26", TranslateE(6044), false, {8191}},
        {"814 msg D0 30 0 t1", "3 1 46", TranslateE(6049), false, {30}},
        {"700 song-sysex 6", "- - -", "", false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.row);
        Click(c.row);
        std::string position;
        for (int i = 0; i < 3; ++i)
            position += (i ? " " : "") + (form_->PosEdit(i)->isEnabled() ? form_->PosEdit(i)->text().toStdString() : "-");
        EXPECT_EQ(position, c.position);
        QLineEdit *function = form_->EditFunction();
        if (c.function == "hidden") {
            EXPECT_FALSE(function->isVisible());
        } else {
            ASSERT_TRUE(function->isVisible());
            // An empty expected text leaves the text itself unchecked; visibility and the
            // read-only state are still compared.
            if (!c.function.empty())
                EXPECT_EQ(function->text().toStdString(), c.function);
            EXPECT_EQ(!function->isReadOnly(), c.editable);
        }
        std::vector<int> values;
        for (int i = 0; i < 3; ++i)
            if (form_->ScrollFunction(i)->isVisible())
                values.push_back(form_->ScrollFunction(i)->GetValue());
        EXPECT_EQ(values, c.values);
        // The zero button belongs to pitch bend rows, recognised here by the E0 status in the
        // description.
        EXPECT_EQ(form_->PitchZeroButton()->isVisible(), std::string(c.row).find(" E0 ") != std::string::npos);
    }
    // Two rows: no position, no values; none: an empty panel.
    Click("432 msg B0 7 100 t1");
    // The shift click extends the selection from the row clicked before, and the current row moves
    // to the new one, as Click() checks.
    Click("480 note 60 len 96 t1", Qt::ShiftModifier);
    EXPECT_FALSE(form_->PosEdit(0)->isEnabled());
    EXPECT_FALSE(form_->EditFunction()->isVisible());
    EXPECT_FALSE(form_->ScrollFunction(0)->isVisible());
    form_->ClearRowSelection();
    EXPECT_TRUE(form_->PosEdit(0)->text().isEmpty());
    EXPECT_FALSE(form_->ScrollFunction(0)->isVisible());
}

// Covers three outcomes: a move recorded as one step, a refusal with one message, and an unchanged
// position that does neither.
TEST_F(EventPanelTest, PositionEditsMoveTheEventAsOneStep)
{
    struct Case {
        const char *name;
        const char *row;
        std::string bar, beat, tick;
        std::string moved;   // "" refused with message 12243; "same" nothing to do
    };
    // Numbers are not carried over: "2 5 0" would add up to tick 768 and "2 1 97" to 481, yet both
    // are refused. The part starts at 384, so bar 1 lies before it, and bar 5, at 1536, lies past
    // it. A valid case is "3 2 0", which is 768 + 96 = 864.
    const Case cases[] = {
        {"a controller to the next beat", "432 msg B0 7 100 t1", "2", "2", "0", "480 msg B0 7 100 t1"},
        {"a tempo to the next bar", "432 tempo 100", "3", "1", "0", "768 tempo 100"},
        {"a chord to another bar", "432 chord C@g1", "4", "1", "0", "1152 chord C@g1"},
        {"a lone note-off alone", "704 lone-off 66 t1", "2", "4", "40", "712 lone-off 66 t1"},
        {"a note with its length", "480 note 60 len 96 t1", "3", "2", "0", "864 note 60 len 96 t1"},
        {"a meta event of the song", "500 meta 6", "2", "2", "0", "480 meta 6"},
        {"a part's system exclusive message", "824 sysex 15 t1", "3", "1", "60", "828 sysex 15 t1"},
        {"the same position", "432 msg B0 7 100 t1", "2", "1", "48", "same"},
        {"a beat past the bar", "432 msg B0 7 100 t1", "2", "5", "0", ""},
        {"a tick past the beat", "432 msg B0 7 100 t1", "2", "1", "97", ""},
        {"a bar past the part", "432 msg B0 7 100 t1", "5", "1", "0", ""},
        {"a bar before the part", "432 msg B0 7 100 t1", "1", "1", "0", ""},
        {"a decimal separator", "432 msg B0 7 100 t1", "2", "1", "1,5", ""},
        {"an empty edit", "432 msg B0 7 100 t1", "2", "", "0", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        Click(c.row);
        const std::string before = SongTextOf(*song_);
        // In place before anything is typed, since a refusal opens a message box that needs an
        // answer before the test can go on. It also keeps the texts shown for the checks below.
        tapetest::TBoxAnswers boxes({1, 1, 1});
        TypePosition(c.bar, c.beat, c.tick);
        if (c.moved.empty() || c.moved == "same") {
            EXPECT_EQ(Steps(), 0);
            EXPECT_TRUE(SongTextOf(*song_) == before);
            // A refusal shows exactly one message, while typing the same position again must stay
            // silent.
            EXPECT_EQ(boxes.Shown().size(), c.moved.empty() ? 1u : 0u);
            if (c.moved.empty() && !boxes.Shown().empty())
                EXPECT_EQ(boxes.Shown()[0], TranslateE(12243));
            // The panel shows the row's own position again.
            EXPECT_EQ(CurrentText(), c.row);
            continue;
        }
        EXPECT_TRUE(boxes.Shown().empty());
        // The event was moved and not copied.
        EXPECT_EQ(RowOf(c.row), -1) << "the old row is gone";
        EXPECT_EQ(CurrentText(), c.moved);
        ExpectOneStep(before, 0);
    }
}

// Escape has to restore the text before the focus leaves, because leaving with a new position in
// the edit would apply it.
TEST_F(EventPanelTest, EscapeGivesTheRowsPositionBackAndChangesNothing)
{
    Click("432 msg B0 7 100 t1");
    const std::string before = SongTextOf(*song_);
    QLineEdit *bar = form_->PosEdit(0);
    bar->setFocus();
    bar->selectAll();
    QTest::keyClicks(bar, "3");
    QTest::keyClick(bar, Qt::Key_Escape);
    EXPECT_EQ(bar->text(), "2");
    EXPECT_TRUE(form_->ListBox()->hasFocus());
    EXPECT_EQ(Steps(), 0);
    EXPECT_TRUE(SongTextOf(*song_) == before);
    // Letters typed go; the caret stays after the digits.
    bar->setFocus();
    bar->clear();
    // The letter is dropped and the digits around it join to 12, with the caret after both. The
    // Escape that follows keeps bar 12 from being applied.
    QTest::keyClicks(bar, "1a2");
    EXPECT_EQ(bar->text(), "12");
    EXPECT_EQ(bar->cursorPosition(), 2);
    QTest::keyClick(bar, Qt::Key_Escape);
    EXPECT_EQ(Steps(), 0);
}

// Setting a scroller's value stands for the drag, and ScrollerReleased() for letting go, which is
// what writes to the song. One drag therefore makes one step, however many values it passes.
TEST_F(EventPanelTest, ScrollerReleasesApplyOneStepEachAndNothingUnchanged)
{
    struct Case {
        const char *name;
        const char *row;
        int scroller;
        int value;
        std::string after;   // "" nothing changes
    };
    // The lowest bend, -8192, is stored as the bytes 0 0. Scrollers 1 and 2 of a program row
    // change the bank selects at 480 and 482 and leave the program's own row alone. The velocity
    // case expects the same description as before, because the velocity is not part of it.
    const Case cases[] = {
        {"a bend to its lowest", "784 msg E0 0 64 t1", 0, -8192, "784 msg E0 0 0 t1"},
        {"a controller's value", "432 msg B0 7 100 t1", 0, 90, "432 msg B0 7 90 t1"},
        {"a controller unchanged", "432 msg B0 7 100 t1", 0, 100, ""},
        {"a program", "484 msg C0 5 0 t1", 0, 9, "484 msg C0 9 0 t1"},
        {"a program's bank MSB", "484 msg C0 5 0 t1", 1, 7, "480 msg B0 0 7 t1"},
        {"a program's bank LSB", "484 msg C0 5 0 t1", 2, 3, "482 msg B0 32 3 t1"},
        {"key pressure's key", "804 msg A0 60 50 t1", 0, 61, "804 msg A0 61 50 t1"},
        {"channel pressure", "814 msg D0 30 0 t1", 0, 40, "814 msg D0 40 0 t1"},
        {"a note's velocity", "480 note 60 len 96 t1", 1, 99, "480 note 60 len 96 t1"},
        {"a note's key", "480 note 60 len 96 t1", 0, 72, "480 note 72 len 96 t1"},
        {"a note unchanged", "480 note 60 len 96 t1", 1, 81, ""},
        {"a tempo", "432 tempo 100", 0, 90, "432 tempo 90"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        Click(c.row);
        const std::string before = SongTextOf(*song_);
        form_->ScrollFunction(c.scroller)->SetValue(c.value);
        form_->ScrollerReleased(c.scroller);
        if (c.after.empty()) {
            EXPECT_EQ(Steps(), 0);
            EXPECT_TRUE(SongTextOf(*song_) == before);
            continue;
        }
        // For the velocity this holds even without a change; the comparison of saved texts in
        // ExpectOneStep() is what proves the edit.
        EXPECT_GE(RowOf(c.after), 0) << c.after;
        ExpectOneStep(before, 0);
    }
}

// The click takes the bend from 8191 to 0, stored as the bytes 0 64, and a second click on a bend
// already at 0 must record nothing.
TEST_F(EventPanelTest, PitchZeroSetsTheBendToZeroAsOneStep)
{
    Click("794 msg E0 127 127 t1");
    ASSERT_TRUE(form_->PitchZeroButton()->isVisible());
    const std::string before = SongTextOf(*song_);
    QTest::mouseClick(form_->PitchZeroButton(), Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_EQ(CurrentText(), "794 msg E0 0 64 t1");
    EXPECT_EQ(form_->ScrollFunction(0)->GetValue(), 0);
    ExpectOneStep(before, 0);
    // At 0 already: nothing.
    Click("784 msg E0 0 64 t1");
    QTest::mouseClick(form_->PitchZeroButton(), Qt::LeftButton, {}, QPoint(4, 4));
    // Still the one step of the first click, which ExpectOneStep() left redone.
    EXPECT_EQ(Steps(), 1);
}

// The tempo of 300 lies above the scroller's top of 240, so the shown value differs from the
// stored one. A release that simply wrote the shown value would lower the tempo without the user
// having moved anything.
TEST_F(EventPanelTest, ATempoTheScrollerCannotShowStaysUntilMoved)
{
    {
        // The setup is itself an undo step, so the counts below start from 1. The list follows the
        // commit without a call to RebuildList().
        TSongEdit edit(*song_, 13201);
        edit.Add(DoGlobalCtrlEdit(*song_, 1, 1152, 300, 0, 0));
        ASSERT_TRUE(edit.Commit());
    }
    Click("1152 tempo 300");
    EXPECT_EQ(form_->ScrollFunction(0)->GetValue(), 240) << "shown within the scroller's range";
    const std::string before = SongTextOf(*song_);
    form_->ScrollerReleased(0);
    EXPECT_EQ(Steps(), 1) << "a release without a move writes nothing";
    EXPECT_TRUE(SongTextOf(*song_) == before);
    form_->ScrollFunction(0)->SetValue(200);
    form_->ScrollerReleased(0);
    EXPECT_EQ(CurrentText(), "1152 tempo 200");
    ExpectOneStep(before, 1);
}

// The edit is applied by Enter, and the typed number is brought into range instead of being
// refused.
TEST_F(EventPanelTest, TheNoteLengthEditAppliesOnLeavingAndNeverBelowAThirtySecond)
{
    struct Case {
        const char *typed;
        std::string after;   // "" nothing
    };
    // The shortest length is 3 ticks, a thirty-second of the 96-tick beat, so 0 becomes 3. A
    // length of 5000 is cut to 1052, which ends the note at 480 + 1052 = 1532, just short of bar 5
    // at 1536. Typing the present 96 records nothing.
    const Case cases[] = {
        {"48", "480 note 60 len 48 t1"},
        {"96", ""},
        {"0", "480 note 60 len 3 t1"},
        {"5000", "480 note 60 len 1052 t1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        Fresh();
        Click("480 note 60 len 96 t1");
        const std::string before = SongTextOf(*song_);
        QLineEdit *length = form_->EditFunction();
        length->setFocus();
        length->selectAll();
        QTest::keyClicks(length, c.typed);
        QTest::keyClick(length, Qt::Key_Return);
        if (c.after.empty()) {
            EXPECT_EQ(Steps(), 0);
            continue;
        }
        EXPECT_EQ(CurrentText(), c.after);
        ExpectOneStep(before, 0);
    }
}

// Runs each case through all three ways of opening the dialog, so that each of them is shown to
// end in the same single step.
TEST_F(EventPanelTest, TheDialogEditsTheRowFromTheButtonTheDoubleClickAndEnter)
{
    struct Case {
        const char *name;
        const char *row;
        std::function<void(TEventDlg &)> fill;
        std::string after;
    };
    // ShowPosition() takes a tick of the song, not of the part: 960 is where the moved note's row
    // then stands.
    const Case cases[] = {
        {"a note's velocity", "480 note 60 len 96 t1",
         [](TEventDlg &d) { d.VelocityScroller->SetValue(50); }, "480 note 60 len 96 t1"},
        {"a note moved", "480 note 60 len 96 t1", [](TEventDlg &d) { d.ShowPosition(960); }, "960 note 60 len 96 t1"},
        {"a controller moved", "432 msg B0 10 64 t1", [](TEventDlg &d) { d.ShowPosition(440); },
         "440 msg B0 10 64 t1"},
        {"a tempo changed", "432 tempo 100", [](TEventDlg &d) { d.TempoScroller->SetValue(110); }, "432 tempo 110"},
        {"a bend moved", "784 msg E0 0 64 t1", [](TEventDlg &d) { d.ShowPosition(790); }, "790 msg E0 0 64 t1"},
        {"a lyric's text", "432 lyric la", [](TEventDlg &d) { d.EditTextChord->setText("lo"); }, "432 lyric lo"},
        {"a lone note-off moved", "704 lone-off 66 t1", [](TEventDlg &d) { d.ShowPosition(720); },
         "720 lone-off 66 t1"},
    };
    for (int way = 0; way < 3; ++way)
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (way == 0 ? " by the button" : way == 1 ? " by a double click" : " by Enter"));
            Fresh();
            Click(c.row);
            const std::string before = SongTextOf(*song_);
            // Queued before the click or key below, which blocks until the dialog has been
            // answered.
            AnswerEdit(c.fill, true);
            if (way == 0) {
                ASSERT_TRUE(form_->EditButton()->isEnabled());
                QTest::mouseClick(form_->EditButton(), Qt::LeftButton, {}, QPoint(4, 4));
            } else if (way == 1) {
                QListView *list = form_->ListBox();
                QTest::mouseDClick(list->viewport(), Qt::LeftButton, {},
                                   list->visualRect(list->currentIndex()).center());
            } else {
                form_->ListBox()->setFocus();
                QTest::keyClick(form_->ListBox(), Qt::Key_Return);
            }
            EXPECT_GE(RowOf(c.after), 0) << c.after;
            ExpectOneStep(before, 0);
        }
    // Cancelled: nothing.
    Fresh();
    Click("432 msg B0 10 64 t1");
    // The position is changed before the dialog is rejected, so this shows that a filled dialog
    // writes nothing until it is confirmed.
    AnswerEdit([](TEventDlg &d) { d.ShowPosition(440); }, false);
    form_->EditEventBtnClick();
    EXPECT_EQ(Steps(), 0);
    // Confirmed unchanged: nothing.
    AnswerEdit({}, true);
    form_->EditEventBtnClick();
    EXPECT_EQ(Steps(), 0);
}

// The two bank selects and the program must keep their order and move in one step; left behind,
// they would no longer stand right before the program they belong to.
TEST_F(EventPanelTest, AMovedProgramChangeTakesItsBankSelectsAlong)
{
    struct Case {
        const char *name;
        int32_t to;   // song tick
        std::vector<std::string> rows;
    };
    // Bank selects 0 = 1 at 480 and 32 = 2 at 482 before program 5 at 484.
    const Case cases[] = {
        {"later", 600, {"596 msg B0 0 1 t1", "598 msg B0 32 2 t1", "600 msg C0 5 0 t1"}},
        {"to the part's start", 386, {"384 msg B0 0 1 t1", "384 msg B0 32 2 t1", "386 msg C0 5 0 t1"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        Click("484 msg C0 5 0 t1");
        const std::string before = SongTextOf(*song_);
        AnswerEdit([&c](TEventDlg &d) { d.ShowPosition(c.to); }, true);
        form_->EditEventBtnClick();
        std::string all;
        for (const TEditObj &r : form_->Rows())
            all += Describe(r) + "\n";
        for (const std::string &row : c.rows)
            EXPECT_GE(RowOf(row), 0) << row << " among\n" << all;
        // The first bank select must have left its old place and not been duplicated.
        EXPECT_EQ(RowOf("480 msg B0 0 1 t1"), -1);
        ExpectOneStep(before, 0);
    }
}

// A chord's stored text carries a grip after the name, as in "C@g1", and the entry has a display
// offset. The panel edits the name alone, so a rename has to carry both of the others over.
TEST_F(EventPanelTest, AChangedChordKeepsItsOffsetAndAttributes)
{
    TStrCounter *chord = nullptr;
    for (TStrCounter *entry : song_->ChordList)
        if (entry->Tick == 432)
            chord = entry;
    ASSERT_TRUE(chord);
    // Written straight into the song, so no undo step is recorded and the form has to be told by
    // RebuildList().
    chord->xDelta = 17;
    form_->RebuildList();
    Click("432 chord C@g1");
    // The panel shows the chord's name; its grip stays under the name typed.
    QLineEdit *text = form_->EditFunction();
    EXPECT_EQ(text->text(), "C");
    text->setFocus();
    text->selectAll();
    QTest::keyClicks(text, "Dm");
    QTest::keyClick(text, Qt::Key_Return);
    ASSERT_EQ(Steps(), 1);
    bool found = false;
    // The entry is looked up again by tick and text, so the check does not depend on the old
    // pointer still being the one in the list.
    for (const TStrCounter *entry : song_->ChordList)
        if (entry->Tick == 432 && entry->Text == "Dm@g1") {
            found = true;
            EXPECT_EQ(entry->xDelta, 17);
        }
    EXPECT_TRUE(found);
}

// A bank select of value 0 is a real event and must not be treated as missing, while a missing one
// must not be added just because the dialog holds 0 for it.
TEST_F(EventPanelTest, AProgramChangedInTheDialogKeepsItsZeroBankSelect)
{
    {
        TSongEdit edit(*song_, 13340);
        // Ticks are relative to the part, which starts at 384: 196 and 200 become the rows at 580
        // and 584. No bank LSB is inserted.
        edit.Add(DoCtrlEdit(*song_, EventListEditor, 1,
                            {TCtrlMsg(0xB0, 0, 0, 255, 255, 196, TCtrlMsg::ckInserted),
                             TCtrlMsg(0xC0, 10, 0, 255, 255, 200, TCtrlMsg::ckInserted)},
                            false, &PartA(*song_), 1));
        ASSERT_TRUE(edit.Commit());
    }
    Click("584 msg C0 10 0 t1");
    EXPECT_EQ(form_->ScrollFunction(1)->GetValue(), 0) << "the MSB of value 0 shown";
    const std::string before = SongTextOf(*song_);
    AnswerEdit([](TEventDlg &d) { d.Program = 2; }, true);
    form_->EditEventBtnClick();
    EXPECT_EQ(CurrentText(), "584 msg C0 2 0 t1");
    EXPECT_GE(RowOf("580 msg B0 0 0 t1"), 0) << "the bank select stays";
    EXPECT_EQ(RowOf("584 msg B0 32 0 t1"), -1) << "no bank select added for bank 0";
    ExpectOneStep(before, 1);
    // Confirmed without a change: the stored program and bank stay.
    AnswerEdit({}, true);
    form_->EditEventBtnClick();
    // One step from the setup and one from the program change; the unchanged dialog added none.
    EXPECT_EQ(Steps(), 2);
}

// Two entries share tick 432, so an edit that found its lyric by tick alone would overwrite the
// break, which comes first.
TEST_F(EventPanelTest, ALyricSharingItsTickWithABreakIsTheOneChanged)
{
    // A line break stored before the syllable at the same tick.
    int index = 0;
    // Stops at the first entry at or after 432, so the insertion keeps the list in tick order and
    // puts the break before the syllable. The count is tested first so that the end of the list is
    // not read.
    while (index < song_->KaraokeList.Count() && song_->KaraokeList.Entry(index)->Tick < 432)
        ++index;
    song_->KaraokeList.Insert(index, TStrCounter::CreateText(432, "/", 0, 0, false));
    form_->RebuildList();
    Click("432 lyric la");
    const std::string before = SongTextOf(*song_);
    QLineEdit *text = form_->EditFunction();
    text->setFocus();
    text->selectAll();
    QTest::keyClicks(text, "lo");
    QTest::keyClick(text, Qt::Key_Return);
    std::vector<std::string> at432;
    for (const TStrCounter *entry : song_->KaraokeList)
        if (entry->Tick == 432)
            at432.push_back(entry->Text);
    // Checks the order as well as the texts: the break stays first and untouched.
    EXPECT_EQ(at432, (std::vector<std::string>{"/", "lo"}));
    ExpectOneStep(before, 0);
}

// Makes 60 random edits, each allowed to record at most one step, then undoes them all and expects
// the starting text. This finds edits that undo correctly alone but not after one another.
TEST_F(EventPanelTest, SeededRandomPanelAndDialogEditsUndoToTheSavedSong)
{
    // Every step kept, however many.
    struct TDeepUndo {
        // The old settings are moved aside before new ones take their place, and the destructor
        // puts them back, also when a failed assertion leaves the test early. The settings are
        // global, so later tests would otherwise inherit this depth.
        TDeepUndo() : saved(std::move(SettingsFile))
        {
            SettingsFile = std::make_unique<TConfigFile>("/nonexistent/eventpanel.cfd", SettingsFileVersion);
            // The depth must exceed the 60 edits. With a smaller limit Steps() would stop growing,
            // a recorded edit would look like an unrecorded one, and the final undo could not
            // reach the start.
            SettingsFile->SetInteger(UndoDepthSettingId, 200);
        }
        ~TDeepUndo() { SettingsFile = std::move(saved); }
        std::unique_ptr<TConfigFile> saved;
    } deep;
    Fresh();
    const std::string saved = SongTextOf(*song_);
    // A fixed seed with plain remainders gives the same choices on each run, so a failure can be
    // repeated.
    std::mt19937 random(81);
    tapetest::TBoxAnswers boxes(std::vector<int>(200, 1));
    int steps = 0;
    for (int op = 0; op < 60; ++op) {
        const int count = int(form_->Rows().size());
        // Also keeps the remainder below from dividing by zero.
        ASSERT_GT(count, 5);
        const int row = int(random() % uint32_t(count));
        form_->SelectRows({row}, row);
        const std::string what = Describe(form_->Rows()[size_t(row)]);
        const int kind = int(random() % 3);
        // Puts the edit's number, kind and row into a failure's message, enough to find the edit
        // that broke the song.
        SCOPED_TRACE(std::to_string(op) + ": " + std::to_string(kind) + " " + what);
        const int before = Steps();
        const std::string text = SongTextOf(*song_);
        switch (kind) {
        case 0:
            // A position anywhere in bars 1 to 5, refused outside the event's range.
            if (form_->PosEdit(0)->isEnabled()) {
                form_->PosEdit(0)->setText(QString::number(1 + random() % 5));
                form_->PosEdit(1)->setText(QString::number(1 + random() % 4));
                form_->PosEdit(2)->setText(QString::number(random() % 96));
                form_->ApplyPositionEdit();
            }
            break;
        case 1: {
            const int scroller = int(random() % 3);
            TScrollComponent *s = form_->ScrollFunction(scroller);
            if (s->isVisible()) {
                // Picks from the whole range with both ends included. A bend running from -8192 to
                // 8191 has 16384 values, so the remainder is 0 to 16383 and the sum stays in
                // range.
                s->SetValue(s->MinValue() + int(random() % uint32_t(s->MaxValue() - s->MinValue() + 1)));
                form_->ScrollerReleased(scroller);
            }
            break;
        }
        default: {
            // Gives ticks 384 to 1483, all between the part's start and bar 5 at 1536.
            const int32_t tick = 384 + int32_t(random() % 1100);
            AnswerEdit([tick](TEventDlg &d) { d.ShowPosition(tick); }, true);
            form_->EditEventBtnClick();
            break;
        }
        }
        const int after = Steps();
        ASSERT_LE(after - before, 1) << "one step at most per edit";
        // An edit that was refused or changed nothing must leave the text alone, since nothing in
        // the store could take such a change back.
        if (after == before)
            ASSERT_TRUE(SongTextOf(*song_) == text) << "changed without a step: "
                                                     << tapetest::FirstDifference(SongTextOf(*song_), text);
        steps += after - before;
    }
    // Guards the test itself: if nearly all edits were refused, the final comparison would prove
    // little.
    EXPECT_GT(steps, 20);
    // Undone newest first, exactly as many times as steps were counted.
    for (int i = 0; i < steps; ++i)
        ApplyStoreStep(true);
    EXPECT_TRUE(SongTextOf(*song_) == saved) << tapetest::FirstDifference(SongTextOf(*song_), saved);
}

// The buttons insert a bank select of value 0: the MSB 4 ticks before the program, 584 - 4 = 580,
// and the LSB 2 ticks before it, at 582.
TEST_F(EventPanelTest, BankSelectButtonsInsertAZeroBankBeforeTheProgramAsOneStep)
{
    {
        TSongEdit edit(*song_, 13340);
        edit.Add(DoCtrlEdit(*song_, EventListEditor, 1, {TCtrlMsg(0xC0, 10, 0, 255, 255, 200, TCtrlMsg::ckInserted)},
                            false, &PartA(*song_), 1));
        ASSERT_TRUE(edit.Commit());
    }
    struct Case {
        bool msb;
        const char *made;
    };
    // The song is not renewed between the two cases, so the LSB is added while the MSB from the
    // first case is already there.
    for (const Case &c : {Case{true, "580 msg B0 0 0 t1"}, Case{false, "582 msg B0 32 0 t1"}}) {
        SCOPED_TRACE(c.made);
        Click("584 msg C0 10 0 t1");
        // Found by object name, so renaming the button in the form breaks this lookup.
        TC2_SpeedBttn *button =
            form_->findChild<TC2_SpeedBttn *>(QString::fromLatin1(c.msb ? "InsMSBBttn" : "InsLSBBttn"));
        ASSERT_TRUE(button);
        ASSERT_TRUE(button->isVisible()) << "shown while the program change has no such bank select";
        // Read afresh for each case: 1 after the setup, then 2 once the first insertion has stayed
        // in the store.
        const int steps = Steps();
        const std::string before = SongTextOf(*song_);
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(4, 4));
        EXPECT_GE(RowOf(c.made), 0);
        EXPECT_EQ(CurrentText(), "584 msg C0 10 0 t1");
        EXPECT_FALSE(button->isVisible()) << "the bank select is there now";
        ExpectOneStep(before, steps);
    }
}

// Key 0 is a valid note, so it must not be taken for an absent value, neither when shown nor when
// another scroller writes the note back.
TEST_F(EventPanelTest, AKeyZeroNoteShowsItsKeyAndKeepsItWhenItsVelocityChanges)
{
    {
        TNoteList notes;
        // Tick 500 is relative to the part, which gives the row at 384 + 500 = 884.
        notes.push_back(std::make_unique<TNoteMsg>(0, 64, 0, 500, 48, 0, nullptr, 0));
        TSongEdit edit(*song_, 13310);
        edit.Add(DoNoteListEdit(*song_, 1, notes, &PartA(*song_), 1));
        ASSERT_TRUE(edit.Commit());
    }
    Click("884 note 0 len 48 t1");
    EXPECT_EQ(form_->ScrollFunction(0)->GetValue(), 0);
    form_->ScrollerReleased(1);
    EXPECT_EQ(Steps(), 1) << "an unchanged release records nothing";
    form_->ScrollFunction(1)->SetValue(90);
    form_->ScrollerReleased(1);
    EXPECT_EQ(Steps(), 2);
    EXPECT_EQ(CurrentText(), "884 note 0 len 48 t1");
    // The velocity is read from the row's data because the description, checked just above, does
    // not contain it.
    EXPECT_EQ(form_->Rows()[size_t(form_->CurrentRow())].Data2, 90);
}
