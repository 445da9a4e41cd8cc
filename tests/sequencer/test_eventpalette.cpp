// The event list's tool palette and copy-increment popup: which palette
// buttons a selection allows, one palette shared by two lists and bound to
// the one that opened it last, its close box and the list's close freeing
// it, a button running its insert; the popup's preselection by the song's
// own note lengths and its choices at 96 and 480 ticks per quarter, stored
// only on OK.
#include "eventlistfixture.h"
#include "seqfixture.h"

#include "controls/sliders/scrollcomponent.h"
#include "controls/buttons/speedbttn.h"
#include "platform/canvas/recordingcanvas.h"
#include "platform/canvas/surfaces.h"
#include "support/golden.h"
#include "document/song.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/translate.h"
#include "sequencer/eventlist/eventdlg.h"
#include "sequencer/eventlist/eventform.h"
#include "sequencer/eventlist/eventtooldlg.h"
#include "sequencer/seqsettings.h"
#include "song/document/part.h"
#include "song/events/collections.h"
#include "support/songtext.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace evtest;

namespace {

// Stands in for the list's owner. It answers as sequencer or style maker as constructed, and
// writes down each controller edit handed to it instead of applying it.
class TPaletteHost : public TEventListHost {
public:
    explicit TPaletteHost(bool sequencer) : Sequencer(sequencer) {}
    bool IsSequencer() const override { return Sequencer; }
    void StyleCtrlEdit(int type, int track, const TPart &, std::vector<TCtrlMsg> events) override
    {
        // One event of type 1 on track 1 reads "ctrls 1 t1 1".
        Calls.push_back("ctrls " + std::to_string(type) + " t" + std::to_string(track) + " " +
                        std::to_string(events.size()));
    }
    bool Sequencer;
    std::vector<std::string> Calls;
};

// Each test gets its own song and a list in a shown window. The palette is reached through the
// static TEventToolDlg::Open, so a palette left behind would carry over into the next test.
class EventPaletteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        song_ = EventSong();
        window_ = std::make_unique<seqtest::THost>(false, QSize(600, 600));
        form_ = new TEventForm(window_.get(), host_);
        // Leaves the left 300 pixels free, where a second list of the same width can stand beside
        // it.
        form_->setGeometry(300, 0, 283, 600);
        form_->SetSong(song_.get());
        form_->show();
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    }
    void TearDown() override
    {
        // The list is deleted before the window, its parent, which would otherwise delete it. A
        // test that has set the pointer to null is fine here too.
        delete form_;
        window_.reset();
        EXPECT_EQ(TEventToolDlg::Open, nullptr) << "the palette went with its list";
    }
    std::vector<int> EnabledCodes() const
    {
        std::vector<int> codes;
        // Button codes start at 1. A palette must be open when this is called.
        for (int code = 1; code <= TEventToolDlg::ButtonCount; ++code)
            if (TEventToolDlg::Open->Button(code)->isEnabled())
                codes.push_back(code);
        return codes;
    }

    TPaletteHost host_{true};
    std::unique_ptr<TTapeSong> song_;
    std::unique_ptr<seqtest::THost> window_;
    // Owned by the window as its child, but deleted by hand in TearDown.
    TEventForm *form_ = nullptr;
};

// The popup the increment button opens, answered by the step.
void AnswerPopup(std::function<void(TCopyInc &)> step)
{
    // Must be called before the popup is opened: opening it blocks until it closes, and the timer
    // fires inside the popup's own event loop. A failed assertion leaves only this function, not
    // the test.
    QTimer::singleShot(0, [step = std::move(step)] {
        TCopyInc *popup = TEventForm::OpenCopyInc;
        ASSERT_TRUE(popup);
        step(*popup);
    });
}

}  // namespace

TEST_F(EventPaletteTest, ThePalettesButtonsFollowTheSelectedParts)
{
    struct Case {
        const char *name;
        int parts;
        bool styleMaker;
        std::vector<int> enabled;
    };
    // Codes 8 to 11 need no part, while the others need exactly one. The style maker offers three
    // buttons even though one part is selected. Its case stands last because nothing in the loop
    // switches that mode off again.
    const Case cases[] = {
        {"no part", 0, false, {8, 9, 10, 11}},
        {"one part", 1, false, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {"two parts", 2, false, {8, 9, 10, 11}},
        {"the style maker's part", 1, true, {1, 2, 4}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        song_ = EventSong();
        // For two parts nothing is called, and the song keeps the selection EventSong gave it.
        if (c.parts == 0)
            SelectOnly(*song_, 0, nullptr);
        else if (c.parts == 1)
            SelectOnly(*song_, 1, &PartA(*song_));
        form_->SetSong(song_.get());
        if (c.styleMaker)
            form_->SetStyleMakerMode();
        // Nothing in the loop closes the palette, so from the second case on this click has to
        // bring the buttons of an open one up to date.
        QTest::mouseClick(form_->InsertButton(), Qt::LeftButton, {}, QPoint(4, 4));
        ASSERT_TRUE(TEventToolDlg::Open);
        EXPECT_TRUE(TEventToolDlg::Open->isVisible());
        EXPECT_EQ(EnabledCodes(), c.enabled);
    }
    EXPECT_EQ(TEventToolDlg::Open->Button(11)->Caption(), Translate(6036, ".E."));
}

TEST_F(EventPaletteTest, OnePaletteIsPlacedAnewAndItsCloseBoxFreesIt)
{
    QTest::mouseClick(form_->InsertButton(), Qt::LeftButton, {}, QPoint(4, 4));
    // The guarded pointer turns null when the palette is deleted, which is how the test sees it
    // freed.
    QPointer<TEventToolDlg> first = TEventToolDlg::Open;
    ASSERT_TRUE(first);
    // Moved away first, so that the next click has a place to correct.
    first->move(first->pos() + QPoint(40, 40));
    QTest::mouseClick(form_->InsertButton(), Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_EQ(TEventToolDlg::Open, first.data()) << "the same palette";
    // The palette stands 120 pixels left of the list but not off the screen's left edge: a list at
    // 500 puts it at 380, one at 80 puts it at 0.
    EXPECT_EQ(first->x(), std::max(form_->mapToGlobal(QPoint(0, 0)).x() - 120, 0)) << "placed anew";
    // The close box: pressed and released inside it.
    const QPoint box(first->width() - 12, 9);
    QTest::mousePress(first, Qt::LeftButton, {}, box);
    QTest::mouseRelease(first, Qt::LeftButton, {}, box);
    // The close box only schedules the deletion, since the palette is still handling the mouse.
    // Without this call the pointer would still be set at the next check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first) << "freed";
    EXPECT_EQ(TEventToolDlg::Open, nullptr);
    QTest::mouseClick(form_->InsertButton(), Qt::LeftButton, {}, QPoint(4, 4));
    ASSERT_TRUE(TEventToolDlg::Open);
    EXPECT_EQ(TEventToolDlg::Open->Caption(), Translate(6087, ".EventTool."));
}

TEST_F(EventPaletteTest, APaletteButtonRunsTheInsertOfItsType)
{
    QTest::mouseClick(form_->InsertButton(), Qt::LeftButton, {}, QPoint(4, 4));
    ASSERT_TRUE(TEventToolDlg::Open);
    const size_t rows = form_->Rows().size();
    // Queued before the click, because the button's insert opens a dialog and returns only once
    // that is closed.
    QTimer::singleShot(0, [] {
        TEventDlg *dialog = TEventForm::OpenDialog;
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->y(), TEventToolDlg::Open->y()) << "beside the palette";
        dialog->ShowPosition(1000);
        dialog->EventOkClick();
    });
    QTest::mouseClick(TEventToolDlg::Open->Button(11), Qt::LeftButton, {}, QPoint(4, 4));
    // The insert adds one row, makes it the current one and leaves a single undo step.
    EXPECT_EQ(form_->Rows().size(), rows + 1);
    EXPECT_EQ(Describe(form_->Rows()[size_t(form_->CurrentRow())]), "1000 tempo 120");
    EXPECT_EQ(song_->UndoStore.UndoList().Count(), 1);
}

TEST_F(EventPaletteTest, TwoListsShareOnePaletteBoundToTheLastOpener)
{
    // Declared before the list that refers to it, and that list is deleted before the test ends.
    TPaletteHost styleHost(false);
    auto *styleList = new TEventForm(window_.get(), styleHost);
    styleList->setGeometry(0, 0, 283, 600);
    SelectOnly(*song_, 1, &PartA(*song_));
    form_->SetSong(song_.get());
    styleList->SetSong(song_.get());
    styleList->SetStyleMakerMode();
    styleList->show();

    QTest::mouseClick(form_->InsertButton(), Qt::LeftButton, {}, QPoint(4, 4));
    QPointer<TEventToolDlg> palette = TEventToolDlg::Open;
    ASSERT_TRUE(palette);
    QTest::mouseClick(styleList->InsertButton(), Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_EQ(TEventToolDlg::Open, palette.data()) << "one palette";
    // The palette object stays the same and only its owner changes, so its buttons now follow the
    // style maker's list.
    EXPECT_EQ(palette->Owner, styleList);
    EXPECT_EQ(EnabledCodes(), (std::vector<int>{1, 2, 4})) << "the style maker's buttons";
    // A button reaches the style maker's list only.
    QTimer::singleShot(0, [] { TEventForm::OpenDialog->EventOkClick(); });
    QTest::mouseClick(palette->Button(4), Qt::LeftButton, {}, QPoint(4, 4));
    // The edit arrives at the host as one controller event and the song's undo list stays empty,
    // as the style maker's list does not change the song itself.
    EXPECT_EQ(styleHost.Calls, std::vector<std::string>{"ctrls 1 t1 1"});
    EXPECT_EQ(song_->UndoStore.UndoList().Count(), 0);
    // The tape view's list closing leaves the palette with the style maker.
    delete form_;
    // Cleared at once so nothing deletes the list twice. A new list then takes its place, which
    // shows that another open list does not keep the palette alive once its owner closes.
    form_ = nullptr;
    EXPECT_TRUE(palette);
    form_ = new TEventForm(window_.get(), host_);
    // The style maker's list closing takes the palette along.
    delete styleList;
    EXPECT_FALSE(palette);
}

TEST_F(EventPaletteTest, ThePopupPreselectsBySongNoteLengthsAndStoresOnlyAChoice)
{
    // The increment is set before the popup opens, preselected is the row it must then show, and
    // chosen is the value expected afterwards in both the list and the settings.
    struct Case {
        const char *name;
        int32_t ppq;
        int32_t increment;
        int preselected;
        int clicked;        // -1 closed without a choice
        int32_t chosen;
    };
    // A settings file of the test's own.
    struct TOwnSettings {
        // The global settings file is moved aside first and then replaced. The destructor puts it
        // back even when a failed assertion leaves the test early.
        TOwnSettings() : saved(std::move(SettingsFile))
        {
            SettingsFile = std::make_unique<TConfigFile>("/nonexistent/eventpalette.cfd", SettingsFileVersion);
        }
        ~TOwnSettings() { SettingsFile = std::move(saved); }
        std::unique_ptr<TConfigFile> saved;
    } settings;
    // Rows stand for note lengths, so their ticks grow with the resolution. Row 5 is a 32nd, 96 /
    // 8 = 12. Row 6 is a 64th, 96 / 16 = 6 or 480 / 16 = 30. Row 0 is a whole note, 4 * 480 =
    // 1920. An increment that matches no row, such as 7, preselects row 6.
    const Case cases[] = {
        {"a 32nd at 96", 96, 12, 5, 2, 96},
        {"two ticks", 96, 12, 5, 8, 2},
        {"no listed value", 96, 7, 6, 6, 6},
        {"a 64th at 480", 480, 7, 6, 6, 30},
        {"an eighth at 480", 480, 240, 3, 3, 240},
        {"96 at 480 is no note value", 480, 96, 6, 0, 1920},
        {"closed", 96, 12, 5, -1, 12},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        song_->ppQTickerRes = c.ppq;
        form_->SetCopyIncrement(c.increment);
        // The list's value and the stored one start out equal, so closing without a choice can be
        // seen to leave both alone.
        SetSeqIntSetting(sidEventCopyIncrement, c.increment);
        AnswerPopup([&c](TCopyInc &popup) {
            EXPECT_EQ(popup.CopyIncBox->currentRow(), c.preselected);
            if (c.clicked < 0) {
                popup.reject();
                return;
            }
            QListWidget *box = popup.CopyIncBox;
            // The item's rectangle is in viewport coordinates, so the click goes to the viewport
            // and not to the box. One click chooses the row and closes the popup.
            QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, box->visualItemRect(box->item(c.clicked)).center());
        });
        // Returns after the queued step has closed the popup, so the results can be read right
        // away.
        form_->CopyIncBttnClick();
        EXPECT_EQ(form_->CopyIncrement(), c.chosen);
        EXPECT_EQ(SeqIntSetting(sidEventCopyIncrement), c.chosen);
    }
    // The arrow keys and Enter choose too.
    song_->ppQTickerRes = 96;
    // At 96 ticks per quarter this preselects row 2. Down moves to row 3, an eighth, 96 / 2 = 48,
    // and Enter takes it.
    form_->SetCopyIncrement(96);
    AnswerPopup([](TCopyInc &popup) {
        QTest::keyClick(popup.CopyIncBox, Qt::Key_Down);
        QTest::keyClick(popup.CopyIncBox, Qt::Key_Return);
    });
    form_->CopyIncBttnClick();
    EXPECT_EQ(form_->CopyIncrement(), 48);
}

namespace {

// The named controls under the widget: place, size, state and text.
std::string Layout(QWidget &root)
{
    std::string all;
    for (QWidget *child : root.findChildren<QWidget *>()) {
        // Visibility is asked relative to the root, so a control counts even while the root itself
        // is not on screen. Controls without a name are left out.
        if (child->objectName().isEmpty() || !child->isVisibleTo(&root))
            continue;
        // The place is relative to the control's own parent, which need not be the root. A
        // disabled read-only edit gives a line such as "Name 4,8 60x20 disabled '12' read-only".
        const QRect r = child->geometry();
        all += child->objectName().toStdString() + " " + std::to_string(r.x()) + "," + std::to_string(r.y()) + " " +
               std::to_string(r.width()) + "x" + std::to_string(r.height()) + (child->isEnabled() ? "" : " disabled");
        // The first matching type decides what is added, and a control of another type gets place
        // and size only. A scroller adds its range and value, such as "0..127 = 64".
        if (auto *edit = qobject_cast<QLineEdit *>(child))
            all += " '" + edit->text().toStdString() + "'" + (edit->isReadOnly() ? " read-only" : "");
        else if (auto *label = qobject_cast<QLabel *>(child))
            all += " '" + label->text().toStdString() + "'";
        else if (auto *scroller = qobject_cast<TScrollComponent *>(child))
            all += " " + std::to_string(scroller->MinValue()) + ".." + std::to_string(scroller->MaxValue()) + " = " +
                   std::to_string(scroller->GetValue());
        else if (auto *button = qobject_cast<TC2_SpeedBttn *>(child))
            all += " '" + button->Caption() + "'";
        all += "\n";
    }
    return all;
}

}  // namespace

// The panel of each row kind, the palette and the popup: their controls as a
// golden text; pictures at ratio 1 and 2, light and dark, for looking at.
TEST(EventPanelLook, PanelPaletteAndPopup)
{
    // One row for each kind, written as Describe puts it, so that a row is found by its text and
    // not by an index.
    const char *rows[] = {"480 note 60 len 96 t1", "704 lone-off 66 t1", "432 chord C@g1", "768 key 9",
                          "432 tempo 100",         "432 msg B0 7 100 t1", "484 msg C0 5 0 t1", "784 msg E0 0 64 t1",
                          "804 msg A0 60 50 t1",   "824 sysex 15 t1",    "700 song-sysex 6"};
    // Each round builds its own window, song and list, so nothing carries over from light to dark.
    for (bool dark : {false, true}) {
        seqtest::THost window(dark, QSize(300, 600));
        TPaletteHost host(true);
        auto song = EventSong();
        SelectOnly(*song, 1, &PartA(*song));
        auto *form = new TEventForm(&window, host);
        form->setGeometry(0, 0, 283, 600);
        form->SetSong(song.get());
        form->show();
        window.show();
        std::string all;
        QWidget *panel = form->findChild<QWidget *>(QStringLiteral("ToolPanel"));
        ASSERT_TRUE(panel);
        for (const char *row : rows) {
            int index = -1;
            for (size_t i = 0; i < form->Rows().size(); ++i)
                if (Describe(form->Rows()[i]) == row)
                    index = int(i);
            // A row missing from the song stops the test here, before -1 could be used as an
            // index.
            ASSERT_GE(index, 0) << row;
            // Selecting the row makes the panel show the controls of its kind, which are then
            // added under a heading with the row's text.
            form->SelectRows({index}, index);
            all += std::string("# ") + row + "\n" + Layout(*panel);
            if (seqtest::WritingPictures())
                for (double ratio : {1.0, 2.0})
                    seqtest::WritePicture(seqtest::Grab(*form, ratio),
                                          std::string("eventpanel_") + row + (dark ? "_dark" : "_light") +
                                              (ratio > 1 ? "_x2" : "_x1"));
        }
        form->InsertEventSpeedClick();
        TEventToolDlg *palette = TEventToolDlg::Open;
        ASSERT_TRUE(palette);
        {
            // The palette paints into a canvas that keeps the drawing as text, so what it draws
            // itself is compared along with its child controls.
            TRecording_Canvas canvas;
            palette->Paint(canvas);
            all += "# palette " + std::to_string(palette->width()) + " x " + std::to_string(palette->height()) + "\n" +
                   canvas.Text() + Layout(*palette);
        }
        TCopyInc popup(&window, 96);
        // With 96 ticks per quarter the value 12 is the 32nd, and its line in the text gets the
        // star.
        popup.SetValue(12);
        all += "# popup " + std::to_string(popup.width()) + " x " + std::to_string(popup.height()) + "\n";
        for (int i = 0; i < TCopyInc::ItemCount; ++i)
            all += popup.CopyIncBox->item(i)->text().toStdString() + (i == popup.CopyIncBox->currentRow() ? " *" : "") +
                   "\n";
        if (seqtest::WritingPictures()) {
            // Shown without waiting for an answer, and only when pictures are wanted. The item
            // texts above need no visible popup.
            popup.show();
            for (double ratio : {1.0, 2.0}) {
                seqtest::WritePicture(seqtest::Grab(*palette, ratio),
                                      std::string("eventpalette") + (dark ? "_dark" : "_light") + (ratio > 1 ? "_x2" : "_x1"));
                seqtest::WritePicture(seqtest::Grab(popup, ratio),
                                      std::string("copyinc") + (dark ? "_dark" : "_light") + (ratio > 1 ? "_x2" : "_x1"));
            }
        }
        // Must come before the end of the round: the host and the song are declared after the
        // window and go first, so a list left to the window would outlive both. It takes the
        // palette along, and the next round opens a new one.
        delete form;
        // Only the light round is compared with the golden text. The dark one serves the pictures
        // and the assertions on the way.
        if (!dark)
            EXPECT_TRUE(MatchesGoldenText(all, SONAVIA_TEST_DATA "/eventpanel.txt"));
    }
}
