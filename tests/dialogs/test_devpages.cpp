// The controller, system exclusive and combined-controller pages of the
// device editor, each alone in a dialog on a device read from a fixture
// device file: what a controller shows and keeps, renaming and reordering by
// mouse and keys, the bytes of a definition clicked, dragged and sent, the
// deletion of all definitions, and the text export and import with the
// damaged files it refuses.
#include "dialogs/devices/devcombipage.h"
#include "dialogs/devices/devctrlpage.h"
#include "dialogs/devices/devicetext.h"
#include "dialogs/devices/devsysexpage.h"

#include "controls/buttons/bitbttn.h"
#include "controls/buttons/checkbox.h"
#include "controls/controlstyle.h"
#include "controls/panels/groupbox.h"
#include "controls/dialogs/messagedlg.h"
#include "controls/buttons/radiobttn.h"
#include "controls/sliders/scrollcomponent.h"
#include "controls/lists/scrolllistbox.h"
#include "controls/buttons/speedbttn.h"
#include "dialogs/pickers/insnamedlg.h"
#include "englishforms.h"
#include "foundation/codepage.h"
#include "foundation/textfile.h"
#include "song/instruments/devices.h"
#include "song/instruments/entrytext.h"
#include "song/instruments/instrcontrol.h"
#include "song/instruments/instrfamily.h"
#include "song/instruments/instrlibfiles.h"
#include "song/instruments/instrsysex.h"
#include "song/instruments/instrument.h"
#include "support/recordingplayer.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

namespace {

using Lines = std::vector<std::string>;
using TKind = TRecordingPlayer::TKind;

// Answers the program's message boxes and the name entry dialog while it
// lives: message boxes with answer (their texts kept), the name dialog with
// the name (OK) or, when name is empty, Cancel.
class TDevPageAnswers {
public:
    // A modal dialog runs its own event loop inside the click that opened it, so the test can't
    // answer it in line. A timer that fires in that loop answers instead, and so the object must
    // exist before the click that opens the dialog.
    explicit TDevPageAnswers(int answer, std::string name = {})
    {
        QObject::connect(&timer_, &QTimer::timeout, [this, answer, name] {
            // Each tick handles at most one dialog, message boxes first. A message that follows
            // the name dialog, as with a taken name, is met by a later tick.
            if (WOXMessageDlg && WOXMessageDlg->isVisible()) {
                QString text;
                // The texts of all labels are joined without a separator, so the tests look for a
                // part of the message and don't compare the whole.
                for (const QLabel *label : WOXMessageDlg->findChildren<QLabel *>())
                    text += label->text();
                Texts.push_back(FromQString(text));
                WOXMessageDlg->done(answer);
                return;
            }
            // Other modal windows fail this cast and stay open; only the name dialog is answered
            // here.
            if (auto *dialog = qobject_cast<TInsNameDlg *>(QApplication::activeModalWidget())) {
                ++NameDialogs;
                if (name.empty()) {
                    dialog->reject();
                    return;
                }
                dialog->NameEdit->setText(ToQString(name));
                // QLineEdit::setText clears the modified flag, so the flag is set after it to make
                // the name count as typed by hand.
                dialog->NameEdit->setModified(true);
                dialog->accept();
            }
        });
        // The timer repeats, so one object can answer several dialogs in a row; the counts show
        // how many there were.
        timer_.start(5);
    }
    Lines Texts;
    int NameDialogs = 0;

private:
    // As a member, the timer ends with the object and takes along the connection whose lambda
    // captures this. Leaving the scope therefore ends the answering.
    QTimer timer_;
};

// Holds the device, the editor state that points into it and the dialog with the page. A test
// calls Attach, if it wants another device, and then Show, which builds the page on the current
// state.
class DevPagesTest : public EnglishFormTest {
protected:
    void SetUp() override
    {
        EnglishFormTest::SetUp();
        device_ = LoadOutDeviceFile(std::string(SONAVIA_TEST_DATA) + "/devtext_rack.dev");
        // Attach dereferences the device, so a fixture file that can't be read has to stop the
        // set-up here.
        ASSERT_TRUE(device_);
        Attach(*device_);
    }
    void TearDown() override
    {
        // The file chooser is a global hook. It is cleared so that no later test gets this test's
        // path, or calls a lambda that refers to a local variable which is gone.
        ChooseDeviceTextFile = nullptr;
        EnglishFormTest::TearDown();
    }
    // The state as the editor fills it: the first family of each kind.
    void Attach(TOutDevice &device)
    {
        // The state only borrows the device and its families, so the device must live as long as a
        // page uses them. A family the device lacks is null, as on the bare device that has no
        // controllers.
        state_.EditDevice = &device;
        state_.CtrlFamily = device.GetFamilyOfType(0, ftControllers);
        state_.SysexFamily = device.GetFamilyOfType(0, ftSysex);
        state_.CombiFamily = device.GetFamilyOfType(0, ftCombiControllers);
        state_.CurFamily = device.GetFamilyOfType(0, ftMelodic);
        state_.CurDrumSet = device.GetFamilyOfType(0, ftDrums);
        state_.Changed = false;
        // The callback only ever sets the flag. A test that expects a second change has to clear
        // Changed itself first.
        state_.MarkChanged = [this] { state_.Changed = true; };
    }
    template <class Page> Page *Show()
    {
        // The new dialog replaces the one before, which is deleted with its page. Page pointers
        // from an earlier Show are dead after this line.
        host_ = std::make_unique<QDialog>();
        host_->resize(640, 570);
        auto *page = new Page(host_.get(), state_);
        page->setGeometry(0, 0, 640, 570);
        page->InitPage();
        page->ShowDevice();
        // A child widget counts as visible only when its window is shown, and the tests ask
        // isVisible of single controls. Showing comes last, when the page is already filled.
        host_->show();
        return page;
    }
    // The next file dialog answers with the path.
    void ChooseFile(const std::string &path)
    {
        // The path is captured by value and the hook stays in place, so it answers every file
        // dialog, for opening and saving alike, until another one is set.
        ChooseDeviceTextFile = [path](std::string &fileName, bool) {
            fileName = path;
            return true;
        };
    }
    std::string TempPath(const std::string &name) const { return dir_.path().toStdString() + "/" + name; }
    std::vector<std::string> Names(const TInstrFamily *family) const
    {
        // A null family gives an empty list, the same as a family without entries.
        std::vector<std::string> names;
        for (int i = 0; family && i < family->Count(); ++i)
            names.push_back(family->GetItem(i)->ItemName());
        return names;
    }
    // The index is the row in the family, which is also the row in the page's list as long as the
    // two agree. The family must not be null; an item of another type gives null.
    TController *Ctrl(int i) const { return dynamic_cast<TController *>(state_.CtrlFamily->GetItem(i)); }
    TSysex *Sysex(int i) const { return dynamic_cast<TSysex *>(state_.SysexFamily->GetItem(i)); }

    static void ClickRow(QListWidget *list, int row)
    {
        // Item views take mouse events on their viewport, and visualItemRect is in viewport
        // coordinates, so the click goes there and not to the list itself.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    }
    static void DragRow(TWOXScrollListBox *list, int from, int to)
    {
        QWidget *view = list->viewport();
        QTest::mousePress(view, Qt::LeftButton, {}, list->visualItemRect(list->item(from)).center());
        // The target is looked up after the press, as the press may select a row and scroll the
        // list.
        const QPoint p = list->visualItemRect(list->item(to)).center();
        // The move event is built by hand so that it states the left button as held down, while
        // its own button is none, as for a real move. Without the held button the list could not
        // tell a drag from plain hovering.
        QMouseEvent move(QEvent::MouseMove, QPointF(p), view->mapToGlobal(QPointF(p)), Qt::NoButton, Qt::LeftButton,
                         {});
        QApplication::sendEvent(view, &move);
        QTest::mouseRelease(view, Qt::LeftButton, {}, p);
    }

    // Members are destroyed in reverse order, so the dialog with its page goes first, then the
    // state, and the device they point into last.
    std::unique_ptr<TOutDevice> device_;
    TDeviceEditorState state_;
    std::unique_ptr<QDialog> host_;
};

} // namespace

TEST_F(DevPagesTest, AControllerShowsTheNumberItsFieldsTakeAndKeepsTheStoredOne)
{
    auto *page = Show<TDevCtrlPage>();
    ASSERT_EQ(page->ControllerListBox->count(), 7);
    EXPECT_EQ(page->CurController, Ctrl(0));
    // The widgets are given as pointers to members, because the table names them by role and the
    // page is applied only in the checks below.
    struct Case {
        int row;
        bool pair;
        // A row uses either shown or the pair msb and lsb, depending on pair; the unused fields
        // are 0 and are not compared. For the RPN 0x0105 the halves are 1 and 5.
        int shown, msb, lsb;
        TC2_RadioBttn *TDevCtrlPage::*type;
        TC2_RadioBttn *TDevCtrlPage::*range;   // null: none checked
        bool graph;
    } cases[] = {
        {0, false, 7, 0, 0, &TDevCtrlPage::MSBRadio, &TDevCtrlPage::Radio128, true},
        {1, false, 127, 0, 0, &TDevCtrlPage::MSBRadio, &TDevCtrlPage::Radio128, true},              // stored 200
        {2, true, 0, 1, 33, &TDevCtrlPage::MSBLSBRadio, &TDevCtrlPage::MLSBRadio, true},             // 14-bit pair
        {3, true, 0, 1, 5, &TDevCtrlPage::MSBLSBRadio, &TDevCtrlPage::Radio16384, true},             // RPN 0x0105
        {4, false, 120, 0, 0, &TDevCtrlPage::OhneWerteRadio, nullptr, true},                        // stored 7
        {5, false, 123, 0, 0, &TDevCtrlPage::OhneWerteRadio, nullptr, false},
        {6, true, 0, 1, 32, &TDevCtrlPage::MSBLSBRadio, &TDevCtrlPage::Radio8192, false},           // NRPN
    };
    // The stored numbers differ from the displayed ones on purpose: row 1 stores 200 but shows
    // 127, and row 4 stores 7 but shows 120. Displaying a controller must not write the adjusted
    // number back.
    const uint8_t stored[] = {7, 200, 1, 0, 7, 123, 0};
    for (const Case &c : cases) {
        ClickRow(page->ControllerListBox, c.row);
        // Stops the test when the click did not select the row, since every check below would then
        // compare the wrong controller.
        ASSERT_EQ(page->CurController, Ctrl(c.row)) << c.row;
        EXPECT_EQ(page->OneCtrlScroller->isVisible(), !c.pair) << c.row;
        EXPECT_EQ(page->CtrlNrMSB->isVisible(), c.pair) << c.row;
        if (c.pair) {
            EXPECT_EQ(page->CtrlNrMSB->GetValue(), c.msb) << c.row;
            EXPECT_EQ(page->CtrlNrLSB->GetValue(), c.lsb) << c.row;
            EXPECT_EQ(page->ControllerMSBText->text(), "MSB");
            EXPECT_EQ(page->ControllerLSBText->text(), "LSB");
        } else {
            EXPECT_EQ(page->OneCtrlScroller->GetValue(), c.shown) << c.row;
        }
        EXPECT_TRUE((page->*c.type)->Checked()) << c.row;
        // All range buttons are checked, so that exactly the expected one is set. The test for
        // null comes first because a null member pointer must not be applied to the page; rows 4
        // and 5 have no range.
        for (TC2_RadioBttn *radio : {page->Radio128, page->Radio16384, page->MLSBRadio, page->RadioEinAus,
                                     page->Radio64, page->Radio8192})
            EXPECT_EQ(radio->Checked(), c.range && radio == page->*c.range) << c.row;
        EXPECT_EQ(page->GraphEditor->Checked(), c.graph) << c.row;
        EXPECT_EQ(page->CtrlNameEdit->text().toStdString(), Ctrl(c.row)->Name);
    }
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(Ctrl(i)->CtrlNr, stored[i]) << "showing keeps the stored number of row " << i;
    EXPECT_FALSE(state_.Changed) << "showing is no change";
    // The locked controls take no input.
    for (QWidget *locked : std::initializer_list<QWidget *>{page->InsCtrlBttn, page->DelCtrlBttn, page->MSBRadio,
                                                            page->Radio128, page->CtrlNum, page->GraphEditor})
        EXPECT_FALSE(locked->isEnabled());
}

TEST_F(DevPagesTest, ControllersReorderByDragAndByCtrlArrowKeys)
{
    auto *page = Show<TDevCtrlPage>();
    // A copy of the names, not a reference to the family, because it must keep the old order while
    // the family is rearranged.
    const Lines before = Names(state_.CtrlFamily);
    DragRow(page->ControllerListBox, 0, 3);
    // The dragged entry ends up at the index of the row it was dropped on: Volume goes from 0 to
    // 3, and the rows 1 to 3 each move up by one.
    EXPECT_EQ(Names(state_.CtrlFamily),
              (Lines{"Wide", "Modulation 14 bit", "Pitch bend range", "Volume", "All notes off", "Reset all",
                     "Filter cutoff"}));
    // The list and the family are changed separately, so each is checked; if they differed, a row
    // would stand for the wrong controller.
    EXPECT_EQ(page->ControllerListBox->Items(), Names(state_.CtrlFamily));
    EXPECT_TRUE(state_.Changed);

    // By keys: Volume back up to the top, then Filter cutoff down off the end does nothing.
    page->ControllerListBox->setFocus();
    page->ControllerListBox->setCurrentRow(3);
    // Three steps take Volume from row 3 to row 0, which undoes the drag. The selection has to
    // follow the entry, or the second key press would move a neighbour.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(page->ControllerListBox, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(Names(state_.CtrlFamily), before);
    EXPECT_EQ(page->ControllerListBox->currentRow(), 0);
    EXPECT_EQ(page->CurController, Ctrl(0));
    page->ControllerListBox->setCurrentRow(6);
    QTest::keyClick(page->ControllerListBox, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(Names(state_.CtrlFamily), before);
    EXPECT_EQ(page->ControllerListBox->Items(), before);
}

TEST_F(DevPagesTest, RenamingAControllerMakesItsNameUniqueAndOnlyAChangeMarks)
{
    auto *page = Show<TDevCtrlPage>();
    // The name field: typed, then left.
    page->CtrlNameEdit->setFocus();
    page->CtrlNameEdit->selectAll();
    QTest::keyClicks(page->CtrlNameEdit, "WIDE");
    // The list follows the field at each key. Here it still shows the name as typed, because
    // uniqueness is settled only when Return ends the input.
    EXPECT_EQ(page->ControllerListBox->item(0)->text(), "WIDE");
    QTest::keyClick(page->CtrlNameEdit, Qt::Key_Return);
    // Names are compared without regard to case: "WIDE" clashes with "Wide" in row 1 and gets
    // "-1", while the typed capitals are kept.
    EXPECT_EQ(Ctrl(0)->Name, "WIDE-1");
    EXPECT_EQ(page->CtrlNameEdit->text(), "WIDE-1");
    EXPECT_TRUE(state_.Changed);

    struct Case {
        const char *what;
        // The answering object turns an empty name into Cancel, which must leave both the name and
        // the Changed flag alone.
        std::string typed;   // empty: Cancel
        std::string name;
        bool changed;
    } cases[] = {
        {"Cancel", "", "Wide", false},
        {"a free name", "Expression", "Expression", true},
        {"a taken name in other case", "modulation 14 BIT", "modulation 14 BIT-1", true},
    };
    for (const Case &c : cases) {
        // The rename before has set the flag, so it is cleared for each case; otherwise the Cancel
        // case could not show that nothing was marked.
        state_.Changed = false;
        ClickRow(page->ControllerListBox, 1);
        TDevPageAnswers answers(1, c.typed);
        QTest::mouseDClick(page->ControllerListBox->viewport(), Qt::LeftButton, {},
                           page->ControllerListBox->visualItemRect(page->ControllerListBox->item(1)).center());
        EXPECT_EQ(answers.NameDialogs, 1) << c.what;
        EXPECT_EQ(Ctrl(1)->Name, c.name) << c.what;
        EXPECT_EQ(page->ControllerListBox->item(1)->text().toStdString(), c.name) << c.what;
        EXPECT_EQ(state_.Changed, c.changed) << c.what;
        // Name and list text are put back directly, without going through the page, so each case
        // starts from "Wide" and the expected names don't depend on the cases before.
        Ctrl(1)->Name = "Wide";
        page->ControllerListBox->item(1)->setText("Wide");
    }
}

TEST_F(DevPagesTest, GeneralMidiControllerNamesAreProtectedOnGeneralMidiDevicesOnly)
{
    for (const uint8_t type : {dtMidiOut, dtGeneralMidi}) {
        // The device lives for one pass of the loop only, and state_ and the page point into it.
        TOutDevice device("GM", 1, type, false);
        Attach(device);
        auto *page = Show<TDevCtrlPage>();
        ASSERT_GT(page->ControllerListBox->count(), 0);
        const bool protectedName = type == dtGeneralMidi;
        EXPECT_EQ(page->CtrlNameEdit->isEnabled(), !protectedName) << page->CurController->Name;
        ClickRow(page->ControllerListBox, 0);
        TDevPageAnswers answers(1, "Renamed");
        // Copied before the double click, so that the comparison below would notice a rename.
        const std::string name = page->CurController->Name;
        QTest::mouseDClick(page->ControllerListBox->viewport(), Qt::LeftButton, {},
                           page->ControllerListBox->visualItemRect(page->ControllerListBox->item(0)).center());
        // On a General MIDI device the double click brings one message in place of the name
        // dialog. On the other device the dialog comes without a message.
        EXPECT_EQ(answers.NameDialogs, protectedName ? 0 : 1);
        EXPECT_EQ(answers.Texts.size(), protectedName ? 1u : 0u);
        EXPECT_EQ(page->CurController->Name, protectedName ? name : "Renamed");
        // The page must go before the device does at the end of this pass, because it works on the
        // families of that device.
        host_.reset();
    }
}

TEST_F(DevPagesTest, WithoutAControllerFamilyThePageIsEmptyUntilAnImportMakesOne)
{
    TOutDevice bare("Bare", 0, dtMidiOut, true);
    Attach(bare);
    auto *page = Show<TDevCtrlPage>();
    EXPECT_EQ(page->ControllerListBox->count(), 0);
    EXPECT_EQ(page->CurController, nullptr);
    EXPECT_FALSE(page->CtrlNameEdit->isEnabled());

    // The hook has to be set before the click, as the button asks for the file at once.
    ChooseFile(std::string(SONAVIA_TEST_DATA) + "/devtext_controllers.txt");
    QTest::mouseClick(page->CtrlLoadButton, Qt::LeftButton);
    // Ctrl reads through this pointer, so a missing family must end the test here.
    ASSERT_NE(state_.CtrlFamily, nullptr);
    // The family made by the import has to be registered in the device as well as in the state, or
    // it would be lost with the editor.
    EXPECT_EQ(bare.GetFamilyOfType(0, ftControllers), state_.CtrlFamily);
    // Names that repeat within the imported file are made unique too, hence "Volume" and
    // "Volume-1".
    EXPECT_EQ(Names(state_.CtrlFamily), (Lines{"Volume", "Volume-1", "Data entry", "Fine tune", "Sound off"}));
    EXPECT_EQ(page->ControllerListBox->Items(), Names(state_.CtrlFamily));
    EXPECT_EQ(page->CurController, Ctrl(0));
    // A controller pair is kept as MSB * 256 + LSB. Data entry is the pair 6 and 38, so the value
    // is 6 * 256 + 38 = 1574.
    EXPECT_EQ(Ctrl(2)->CtrlRPN, 6 * 256 + 38);
    EXPECT_FALSE(Ctrl(3)->InGraphEditor());
    EXPECT_TRUE(state_.Changed);
}

TEST_F(DevPagesTest, ClicksOnTheBytesOfADefinitionNeverSelectTheFramingOnes)
{
    auto *page = Show<TDevSysexPage>();
    ASSERT_EQ(page->CurSysex, Sysex(0));
    ASSERT_EQ(page->SysexInfoBox->count(), 9);
    // Row 0 is the framing F0, so the selection starts at row 1, the first byte that can be
    // edited.
    EXPECT_EQ(page->SysexInfoBox->currentRow(), 1);
    EXPECT_EQ(page->SysexEdit->text(), "XG reset");
    EXPECT_TRUE(page->StartCheck->Checked());
    EXPECT_FALSE(page->PlayCheck->Checked());
    struct Case {
        // A click on a framing byte goes to its neighbour inside: row 0 gives 1, and row 8 of the
        // nine gives 7. Inner rows are selected as clicked.
        int clicked, selected, value;
        const char *name;
    } cases[] = {{0, 1, 0x43, "Yamaha"}, {8, 7, 0x00, "Info"}, {3, 3, 0x4C, "Model"}, {6, 6, 0x7E, "Reset"}};
    for (const Case &c : cases) {
        ClickRow(page->SysexInfoBox, c.clicked);
        EXPECT_EQ(page->SysexInfoBox->currentRow(), c.selected) << c.clicked;
        EXPECT_EQ(page->SysexScroller->GetValue(), c.value) << c.clicked;
        EXPECT_EQ(page->SysexNameEdit->text().toStdString(), c.name) << c.clicked;
    }

    // Only F0 and F7: two rows, none selected, nothing to show.
    ClickRow(page->SysexListBox, 2);
    EXPECT_EQ(page->CurSysex, Sysex(2));
    EXPECT_EQ(page->SysexInfoBox->count(), 2);
    // With two rows there is no byte between the frames to move the selection to, so it stays at
    // -1, and a click on F0 does not change that.
    EXPECT_EQ(page->SysexInfoBox->currentRow(), -1);
    EXPECT_FALSE(page->SysexNameEdit->isEnabled());
    EXPECT_EQ(page->SysexScroller->GetValue(), 0);
    ClickRow(page->SysexInfoBox, 0);
    EXPECT_EQ(page->SysexInfoBox->currentRow(), -1);
    EXPECT_FALSE(state_.Changed);
}

TEST_F(DevPagesTest, DraggedBytesSwapInTheElementsAndInTheDataTextSent)
{
    // The player is not passed to the page. It records what is sent while it exists, so it is
    // created before the button is used.
    TRecordingPlayer player;
    auto *page = Show<TDevSysexPage>();
    struct Case {
        const char *what;
        // The cases build on each other, as the definition is not reset. The first drag turns 4C
        // 00 00 in rows 3 to 5 into 00 00 4C; the next two are refused and leave that; the last
        // turns 43 10 into 10 43.
        int from, to;
        std::string data;
        bool message;
    } cases[] = {
        {"row 3 onto row 5", 3, 5, "F0 43 10 00 00 4C 7E 00 F7", false},
        {"row 1 onto the first", 1, 0, "F0 43 10 00 00 4C 7E 00 F7", true},
        {"row 7 onto the last", 7, 8, "F0 43 10 00 00 4C 7E 00 F7", true},
        {"row 2 onto row 1", 2, 1, "F0 10 43 00 00 4C 7E 00 F7", false},
    };
    for (const Case &c : cases) {
        TDevPageAnswers answers(1);
        DragRow(page->SysexInfoBox, c.from, c.to);
        // The definition is held twice, as text and as elements with names. Both must show the new
        // order, because sending uses the text and the list shows the elements.
        EXPECT_EQ(Sysex(0)->SysexData, c.data) << c.what;
        EXPECT_EQ(Sysex(0)->Elements.HexText(), c.data) << c.what;
        EXPECT_EQ(answers.Texts.size(), c.message ? 1u : 0u) << c.what;
        if (c.message)
            EXPECT_NE(answers.Texts[0].find(TranslateE(7790).substr(0, 30)), std::string::npos);
        // The warning must be armed again after each drag, refused or not, so that the next
        // forbidden move is reported too. The two refused drags in a row each bring one message.
        EXPECT_TRUE(page->MoveWarningArmed) << c.what;
    }
    // A name moves with its byte: 43 was dragged from row 1 to row 2 and 4C from row 3 to row 5.
    EXPECT_EQ(Sysex(0)->Elements.Element(2)->Name, "Yamaha");
    EXPECT_EQ(Sysex(0)->Elements.Element(5)->Name, "Model");
    EXPECT_TRUE(state_.Changed);

    // By keys: the selected byte one step down, and refused at the frame at once.
    {
        TDevPageAnswers answers(1);
        page->SysexInfoBox->setFocus();
        // Row 6 holds 7E. The first key swaps it with the 00 in row 7; from there the next step
        // would pass F7 in row 8, so the data stays and one message comes.
        page->SysexInfoBox->setCurrentRow(6);
        QTest::keyClick(page->SysexInfoBox, Qt::Key_Down, Qt::ControlModifier);
        EXPECT_EQ(Sysex(0)->SysexData, "F0 10 43 00 00 4C 00 7E F7");
        QTest::keyClick(page->SysexInfoBox, Qt::Key_Down, Qt::ControlModifier);
        EXPECT_EQ(Sysex(0)->SysexData, "F0 10 43 00 00 4C 00 7E F7");
        EXPECT_EQ(answers.Texts.size(), 1u);
    }

    // What is sent is the data text.
    QTest::mouseClick(page->SendSysexBtn, Qt::LeftButton);
    ASSERT_EQ(player.Sounded.size(), 1u);
    EXPECT_EQ(player.Sounded[0].Kind, TKind::Sysex);
    EXPECT_EQ(player.Sounded[0].Port, device_->DevPort);
    // These are the bytes after all the moves above, not those read from the device file.
    EXPECT_EQ(player.Sounded[0].Bytes, (std::vector<uint8_t>{0xF0, 0x10, 0x43, 0x00, 0x00, 0x4C, 0x00, 0x7E, 0xF7}));
}

TEST_F(DevPagesTest, SendingSendsTheDefinitionExceptOneWithAPlaceholder)
{
    TRecordingPlayer player;
    auto *page = Show<TDevSysexPage>();
    struct Case {
        int row;
        std::vector<uint8_t> sent;   // empty: nothing
    } cases[] = {{0, {0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7}}, {1, {}}, {2, {0xF0, 0xF7}}};
    for (const Case &c : cases) {
        // Clears what the case before has sent, so the count of 1 belongs to this click alone.
        player.Sounded.clear();
        ClickRow(page->SysexListBox, c.row);
        QTest::mouseClick(page->SendSysexBtn, Qt::LeftButton);
        // The definition in row 1 has a placeholder with no byte value, so nothing at all is sent,
        // not even the bytes around it.
        if (c.sent.empty()) {
            EXPECT_TRUE(player.Sounded.empty()) << Sysex(c.row)->SysexData;
        } else {
            ASSERT_EQ(player.Sounded.size(), 1u) << c.row;
            EXPECT_EQ(player.Sounded[0].Bytes, c.sent);
        }
    }
    EXPECT_FALSE(state_.Changed);
}

TEST_F(DevPagesTest, DeleteAllAsksWithTheFamilyNameAndOnlyOkDeletes)
{
    auto *page = Show<TDevSysexPage>();
    {
        // The inner scope ends this object before the one that answers OK is created. Two at once
        // would both run their timers, and either could answer the box.
        TDevPageAnswers cancel(3);
        QTest::mouseClick(page->DeleteAllSysexBttn, Qt::LeftButton);
        ASSERT_EQ(cancel.Texts.size(), 1u);
        // "Rack messages" is the name of the family, which the question has to contain.
        EXPECT_NE(cancel.Texts[0].find("delete Rack messages?"), std::string::npos) << cancel.Texts[0];
        EXPECT_EQ(state_.SysexFamily->Count(), 3);
        EXPECT_EQ(page->SysexListBox->count(), 3);
        EXPECT_FALSE(state_.Changed);
    }
    TDevPageAnswers ok(1);
    QTest::mouseClick(page->DeleteAllSysexBttn, Qt::LeftButton);
    // The object lives on to the end of the test, so its count also covers the click on the
    // emptied family below and must still be 1 then.
    EXPECT_EQ(ok.Texts.size(), 1u);
    EXPECT_EQ(state_.SysexFamily->Count(), 0);
    EXPECT_EQ(page->SysexListBox->count(), 0);
    EXPECT_EQ(page->SysexInfoBox->count(), 0);
    EXPECT_EQ(page->CurSysex, nullptr);
    EXPECT_TRUE(state_.Changed);
    // An empty family asks nothing.
    QTest::mouseClick(page->DeleteAllSysexBttn, Qt::LeftButton);
    EXPECT_EQ(ok.Texts.size(), 1u);
}

TEST_F(DevPagesTest, DefinitionsReorderAndTheirNamesAreUniqueAcrossTheDevice)
{
    auto *page = Show<TDevSysexPage>();
    DragRow(page->SysexListBox, 2, 0);
    EXPECT_EQ(Names(state_.SysexFamily), (Lines{"Frame only", "XG reset", "Master volume"}));
    // The selection goes with the dragged definition to its new row, so the name field below edits
    // "Frame only".
    EXPECT_EQ(page->CurSysex, Sysex(0));
    EXPECT_TRUE(state_.Changed);
    state_.Changed = false;
    page->SysexEdit->setFocus();
    page->SysexEdit->selectAll();
    QTest::keyClicks(page->SysexEdit, "master VOLUME");
    QTest::keyClick(page->SysexEdit, Qt::Key_Return);
    // The clash is with "Master volume", found without regard to case.
    EXPECT_EQ(Sysex(0)->SysexName, "master VOLUME-1");
    EXPECT_EQ(page->SysexListBox->item(0)->text(), "master VOLUME-1");
    EXPECT_TRUE(state_.Changed);
}

TEST_F(DevPagesTest, ImportedDefinitionsFollowTheOthersWithUniqueNames)
{
    auto *page = Show<TDevSysexPage>();
    ChooseFile(std::string(SONAVIA_TEST_DATA) + "/devtext_sysex.txt");
    QTest::mouseClick(page->SysexLoadButton, Qt::LeftButton);
    // Unlike a controller import into a family, definitions are added at the end. "XG reset" is
    // already there, so the imported one gets "-1".
    EXPECT_EQ(Names(state_.SysexFamily), (Lines{"XG reset", "Master volume", "Frame only", "GM on", "XG reset-1"}));
    EXPECT_EQ(page->SysexListBox->count(), 5);
    EXPECT_EQ(Sysex(3)->SysexFlag, 1);
    EXPECT_EQ(Sysex(3)->Elements.Count(), 6);
    // A block without any bytes is accepted and gives a definition with no elements.
    EXPECT_EQ(Sysex(4)->Elements.Count(), 0);
    EXPECT_TRUE(state_.Changed);
}

TEST_F(DevPagesTest, ExportedListsReadBackIntoAnotherDeviceWithEveryField)
{
    // Controllers and definitions through the pages' buttons.
    auto *ctrlPage = Show<TDevCtrlPage>();
    ChooseFile(TempPath("controllers.txt"));
    QTest::mouseClick(ctrlPage->CtrlSaveButton, Qt::LeftButton);
    // This Show deletes the controller page, which is not needed any more; the exported file
    // remains.
    auto *sysexPage = Show<TDevSysexPage>();
    ChooseFile(TempPath("sysex.txt"));
    QTest::mouseClick(sysexPage->SysexSaveButton, Qt::LeftButton);
    // The folder of the last chosen file is kept in the settings, with a slash at its end.
    EXPECT_EQ(SettingsFile->GetString(1069, ""), dir_.path().toStdString() + "/");
    // Instruments and drum sounds through the entry points the other pages call.
    auto *pad = dynamic_cast<TInstrument *>(state_.CurFamily->GetItem(0));
    pad->KeyNr = 77;
    // 384 does not fit in one byte and the volume below is negative, so a cut-off number or a lost
    // sign would show after reading back.
    pad->BankNr = 384;
    pad->Vol = -12;
    pad->Flag = 3;
    auto *kick = dynamic_cast<TInstrument *>(state_.CurDrumSet->GetItem(0));
    kick->KeyNr = 36;
    kick->Vol = -5;
    kick->Flag = 2;
    ChooseFile(TempPath("pads.txt"));
    EXPECT_TRUE(ExportDeviceText(nullptr, state_, TDeviceTextList::Instruments));
    ChooseFile(TempPath("kit.txt"));
    EXPECT_TRUE(ExportDeviceText(nullptr, state_, TDeviceTextList::DrumSounds));
    // The first line is the family name as a comment. In the entry 36 is the key, -5 the volume
    // and 2 the flag set above.
    EXPECT_EQ(ReadTextLines(TempPath("kit.txt")), (Lines{"// Rack kit", "Kick=0,36,0,0,-5,2;"}));

    TOutDevice other("Other", 0, dtMidiOut, false);
    // The "Old" entries show what an import does to a filled family: the instruments read in
    // replace them.
    other.AddFamily("Pads", 0, ftMelodic)->AddNew("Old");
    other.AddFamily("Kit", 0, ftDrums)->AddNew("Old");
    // Attach points the state at the other device, so the families of the rack are kept here for
    // the comparison. They still belong to device_.
    TInstrFamily *rackCtrls = state_.CtrlFamily;
    TInstrFamily *rackSysex = state_.SysexFamily;
    TInstrFamily *rackPads = state_.CurFamily;
    TInstrFamily *rackKit = state_.CurDrumSet;
    Attach(other);
    const std::pair<TDeviceTextList, std::string> imports[] = {{TDeviceTextList::Controllers, "controllers.txt"},
                                                               {TDeviceTextList::Sysex, "sysex.txt"},
                                                               {TDeviceTextList::Instruments, "pads.txt"},
                                                               {TDeviceTextList::DrumSounds, "kit.txt"}};
    for (const auto &[list, file] : imports) {
        ChooseFile(TempPath(file));
        EXPECT_TRUE(ImportDeviceText(nullptr, state_, list)) << file;
    }
    // The entry lines below each family's own header.
    const Lines readCtrls = EntryTextLines(*state_.CtrlFamily, TEntryTextKind::Controllers);
    const Lines rackCtrlLines = EntryTextLines(*rackCtrls, TEntryTextKind::Controllers);
    // The first line carries the family's own name, which may differ, so it is left out. That the
    // rest is equal also shows that the device's former controllers are gone.
    EXPECT_EQ(Lines(readCtrls.begin() + 1, readCtrls.end()), Lines(rackCtrlLines.begin() + 1, rackCtrlLines.end()));
    const Lines rackSysexLines = SysexTextLines(*rackSysex);
    const Lines otherSysexLines = SysexTextLines(*state_.SysexFamily);
    // Definitions are appended, so only the last lines are compared, as many as the rack has. The
    // size is made signed for the iterator arithmetic.
    EXPECT_EQ(Lines(otherSysexLines.end() - long(rackSysexLines.size()), otherSysexLines.end()), rackSysexLines)
        << "appended after the device's own";
    const auto *readPad = dynamic_cast<TInstrument *>(state_.CurFamily->GetItem(0));
    ASSERT_EQ(state_.CurFamily->Count(), rackPads->Count());
    EXPECT_EQ(readPad->Name, "Warm pad");
    EXPECT_EQ(readPad->KeyNr, 77);
    EXPECT_EQ(readPad->BankNr, 384);
    EXPECT_EQ(readPad->Vol, -12);
    EXPECT_EQ(readPad->Flag, 3);
    EXPECT_EQ(EntryTextLines(*state_.CurDrumSet, TEntryTextKind::DrumSounds).back(),
              EntryTextLines(*rackKit, TEntryTextKind::DrumSounds).back());
    EXPECT_TRUE(state_.Changed);
}

TEST_F(DevPagesTest, ImportedInstrumentsTakeNoNameOfAnotherMelodicFamily)
{
    TInstrFamily *strings = device_->AddFamily("Strings", 0, ftMelodic);
    strings->AddNew("Violin");
    WriteTextLines(TempPath("pads.txt"), {"// Pads", "violin=40,0,0,0,0,0;", "Warm pad=89,0,0,0,0,0;"});
    ChooseFile(TempPath("pads.txt"));
    ASSERT_TRUE(ImportDeviceText(nullptr, state_, TDeviceTextList::Instruments));
    // "violin" clashes with "Violin" in the Strings family and gets "-1". "Warm pad" was in the
    // family being replaced, so its old entry does not count and the name stays as it is.
    EXPECT_EQ(Names(state_.CurFamily), (Lines{"violin-1", "Warm pad"})) << "its own old names are gone";
}

TEST_F(DevPagesTest, DamagedFilesAreRefusedNamingTheLineAndChangeNothing)
{
    // A directory with the name of a text file: the path exists but can't be read as a file.
    const std::string folder = TempPath("folder.txt");
    QDir().mkpath(QString::fromStdString(folder));
    // The numeric cases lie just outside what is accepted or well beyond it. For the pair, 256 *
    // 256 + 0 = 65536 is one more than 16 bits hold.
    struct Case {
        const char *what;
        TDeviceTextList list;
        std::string bytes;   // written to the file; empty: the path is the folder
        std::string where;   // a part of the message
    } cases[] = {
        {"no \"=\"", TDeviceTextList::Controllers, "// C\r\nVolume 7,1,0,0,1,1;\r\n", "line 2)"},
        {"bank 256", TDeviceTextList::DrumSounds, "// K\r\nKick=0,36,0,0,0,0;\r\nSnare=0,38,256,0,0,0;\r\n",
         "line 3)"},
        {"pair 65536", TDeviceTextList::Controllers, "Pair=0,1,256,0,2,3;\r\n", "line 1)"},
        {"controller number 300", TDeviceTextList::Controllers, "Vol=300,1,0,0,1,1;\r\n", "line 1)"},
        {"flags 70000", TDeviceTextList::Sysex, "<Sysex A>\r\nMsg=F0 F7\r\nFlags=70000\r\n</Sysex>\r\n", "line 3)"},
        {"\"<Sysex\" twice", TDeviceTextList::Sysex, "<Sysex A>\r\n<Sysex B>\r\n</Sysex>\r\n", "line 2)"},
        {"unclosed block", TDeviceTextList::Sysex, "<Sysex A>\r\n</Sysex>\r\n<Sysex B>\r\nMsg=F0 F7\r\n", "line 3)"},
        {"binary", TDeviceTextList::Instruments, std::string("\x4D\x54\x68\x64\0\0\0\x06\0\x01", 10) + "=1;",
         "line 1)"},
        {"oversized", TDeviceTextList::Controllers, std::string(size_t(EntryTextMaxBytes) + 1, '/'), "MB"},
        {"a folder", TDeviceTextList::Controllers, "", "folder"},
    };
    for (const Case &c : cases) {
        // All four lists are kept as text before the import, not just the one being read, so a
        // partial import or one into the wrong family would show.
        const Lines ctrls = EntryTextLines(*state_.CtrlFamily, TEntryTextKind::Controllers);
        const Lines sysex = SysexTextLines(*state_.SysexFamily);
        const Lines pads = EntryTextLines(*state_.CurFamily, TEntryTextKind::Instruments);
        const Lines kit = EntryTextLines(*state_.CurDrumSet, TEntryTextKind::DrumSounds);
        std::string path = folder;
        if (!c.bytes.empty()) {
            path = TempPath("damaged.txt");
            // The file is closed at the end of this block, which writes out its buffer before the
            // import opens the same path.
            QFile file(QString::fromStdString(path));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // The length is passed explicitly because the binary case contains zero bytes, at
            // which a plain C string would end.
            file.write(c.bytes.data(), qint64(c.bytes.size()));
        }
        ChooseFile(path);
        TDevPageAnswers answers(1);
        EXPECT_FALSE(ImportDeviceText(nullptr, state_, c.list)) << c.what;
        ASSERT_EQ(answers.Texts.size(), 1u) << c.what;
        EXPECT_NE(answers.Texts[0].find(c.where), std::string::npos) << c.what << ": " << answers.Texts[0];
        EXPECT_EQ(EntryTextLines(*state_.CtrlFamily, TEntryTextKind::Controllers), ctrls) << c.what;
        EXPECT_EQ(SysexTextLines(*state_.SysexFamily), sysex) << c.what;
        EXPECT_EQ(EntryTextLines(*state_.CurFamily, TEntryTextKind::Instruments), pads) << c.what;
        EXPECT_EQ(EntryTextLines(*state_.CurDrumSet, TEntryTextKind::DrumSounds), kit) << c.what;
        EXPECT_FALSE(state_.Changed) << c.what;
    }
}

TEST_F(DevPagesTest, NamesThatWouldNotReadBackAreNamedAndNothingIsWritten)
{
    // A name ends at "=" in the controller list and at ";" among the named bytes of a definition,
    // so these names would be cut when read back.
    Ctrl(1)->Name = "Wide=2";
    Sysex(0)->Elements.Element(2)->Name = "a;b";
    const std::pair<TDeviceTextList, std::string> cases[] = {{TDeviceTextList::Controllers, "\"Wide=2\""},
                                                             {TDeviceTextList::Sysex, "\"a;b\""}};
    for (const auto &[list, named] : cases) {
        bool asked = false;
        // The assignment is also the return value, so the hook would accept the dialog. It refers
        // to a local of this pass, and the next pass or TearDown replaces it.
        ChooseDeviceTextFile = [&asked](std::string &, bool) { return asked = true; };
        TDevPageAnswers answers(1);
        EXPECT_FALSE(ExportDeviceText(nullptr, state_, list)) << named;
        EXPECT_FALSE(asked) << "no file is asked for";
        ASSERT_EQ(answers.Texts.size(), 1u);
        EXPECT_NE(answers.Texts[0].find(named), std::string::npos) << answers.Texts[0];
    }
}

TEST_F(DevPagesTest, CombinedControllersRefuseATakenNameAndEditTheirMessages)
{
    auto *page = Show<TDevCombiPage>();
    EXPECT_EQ(page->CombiCtrlBox->count(), 0);
    {
        TDevPageAnswers answers(1, "Cutoff");
        QTest::mouseClick(page->InsCombiBtn, Qt::LeftButton);
        EXPECT_EQ(Names(state_.CombiFamily), Lines{"Cutoff"});
    }
    ASSERT_NE(page->CurCombi, nullptr);
    // A new combined controller starts as an NRPN with a single data byte, which makes three
    // messages.
    EXPECT_EQ(page->MSGListbox->Items(), (Lines{"NRPN MSB", "NRPN LSB", "Data MSB"}));
    {
        TDevPageAnswers answers(1, "Cutoff");
        QTest::mouseClick(page->InsCombiBtn, Qt::LeftButton);
        // The name dialog is answered with OK first, and the refusal then comes as a message. Here
        // the name is not made unique with a number as on the other pages.
        ASSERT_EQ(answers.Texts.size(), 1u);
        EXPECT_NE(answers.Texts[0].find("\"Cutoff\""), std::string::npos) << answers.Texts[0];
        EXPECT_EQ(state_.CombiFamily->Count(), 1);
    }
    QTest::mouseClick(page->RadioRPN, Qt::LeftButton);
    QTest::mouseClick(page->RadioMSBLSB, Qt::LeftButton);
    // The choice of RPN renames the first two messages, and MSB with LSB adds a fourth, which is
    // needed for the click on row 3 below.
    EXPECT_EQ(page->CurCombi->CombiType, 3);
    EXPECT_EQ(page->CurCombi->DataEntryType, 2);
    EXPECT_EQ(page->MSGListbox->Items(), (Lines{"RPN MSB", "RPN LSB", "Data MSB", "Data LSB"}));
    // Data LSB from a slider of 16384 values.
    ClickRow(page->MSGListbox, 3);
    EXPECT_TRUE(page->RadioVarScroller->Checked());
    EXPECT_TRUE(page->RadioCombi16384->isEnabled());
    QTest::mouseClick(page->RadioCombi16384, Qt::LeftButton);
    // The slot index equals the row of the message in the list, so row 3 edits Slots[3].
    EXPECT_EQ(page->CurCombi->Slots[3].ValueType, 2);
    // The parameter MSB from the drum key.
    ClickRow(page->MSGListbox, 0);
    EXPECT_TRUE(page->RadioConst->Checked());
    QTest::mouseClick(page->RadioVarDrumKey, Qt::LeftButton);
    EXPECT_EQ(page->CurCombi->Slots[0].Source, 1);
    // With the drum key as the source, the choice of a value range has no meaning for this message
    // and is locked.
    EXPECT_FALSE(page->Radio127->isEnabled());
    EXPECT_TRUE(state_.Changed);
    {
        TDevPageAnswers answers(1);
        QTest::mouseClick(page->DelCombiBtn, Qt::LeftButton);
        EXPECT_EQ(answers.Texts.size(), 1u);
        EXPECT_EQ(state_.CombiFamily->Count(), 0);
        EXPECT_EQ(page->CurCombi, nullptr);
    }
}

TEST_F(DevPagesTest, PagePictures)
{
    // The three page classes are made through one function type, so a single loop can build and
    // save them all.
    const std::pair<QString, std::function<QWidget *(QWidget *)>> pages[] = {
        {QStringLiteral("device_editor_controllers"), [this](QWidget *host) { return new TDevCtrlPage(host, state_); }},
        {QStringLiteral("device_editor_sysex"), [this](QWidget *host) { return new TDevSysexPage(host, state_); }},
        {QStringLiteral("device_editor_combi"), [this](QWidget *host) { return new TDevCombiPage(host, state_); }},
    };
    for (const auto &[name, make] : pages) {
        // The init capture copies the function into the lambda. A structured binding can't be
        // captured by its plain name in C++17.
        SaveFormGrabs(name, [make = make] {
            // Show is not used here, because SaveFormGrabs takes over the dialog that the lambda
            // returns and may ask for a fresh one, while Show keeps its dialog in the fixture.
            auto host = std::make_unique<QDialog>();
            host->resize(640, 570);
            auto *page = static_cast<TDeviceEditorPage *>(make(host.get()));
            page->setGeometry(0, 0, 640, 570);
            page->InitPage();
            page->ShowDevice();
            // The editor grows with its font, pages included.
            ScaleForm(host.get(), FontScale(host->font()));
            return host;
        });
    }
}
