/*
 * Builds a library of two devices in a temporary folder, saves it and reads it back, so that tests
 * work on what came through the file. Edit opens the device list, clicks the row of one device and
 * passes the caller's script to the static RunEditor hook; the script then presses keys and
 * buttons through the small click helpers. AnswerNames answers name dialogs by a hook of the same
 * kind, and TEditorBoxes closes message boxes from a timer. The hooks are static and would outlast
 * a test, so TearDown empties them.
 */
#pragma once
// The device editor on a library read from a library file as the program
// reads it, holding the fixture devices: "GM Synth" (the General MIDI
// device, the main one) and "Studio Rack" (type 0: controllers, system
// exclusive definitions, two melodic families around a drum set on keys 35
// to 81, and a wave family). The editor opens from the device list's Edit
// button; a script drives it and returns.
#include "dialogs/devices/deviceeditordlg.h"
#include "dialogs/devices/devicelistdlg.h"
#include "dialogs/pickers/insnamedlg.h"

#include "controls/edits/combobox.h"
#include "controls/dialogs/messagedlg.h"
#include "controls/panels/tabcontrol.h"
#include "controls/buttons/textbttn.h"
#include "englishforms.h"
#include "foundation/codepage.h"
#include "song/instruments/devices.h"
#include "song/instruments/instrlib.h"
#include "song/instruments/instrlibfiles.h"
#include "support/recordingplayer.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Answers every message box shown while it lives, keeping the texts.
class TEditorBoxes {
public:
    // The timer looks for a message box every 5 ms. It can fire while a box waits for its answer,
    // because a modal box runs its own event loop. The connection ends with timer_, so the
    // captured this stays valid for as long as the slot can run.
    explicit TEditorBoxes(int answer)
    {
        QObject::connect(&timer_, &QTimer::timeout, [this, answer] {
            if (!WOXMessageDlg || !WOXMessageDlg->isVisible())
                return;
            QString text;
            // The texts of all labels are joined into one entry, so Shown finds a message
            // whichever label carries it. The entry is stored before done() closes the box.
            for (const QLabel *label : WOXMessageDlg->findChildren<QLabel *>())
                text += label->text();
            Texts.push_back(FromQString(text));
            WOXMessageDlg->done(answer);
        });
        timer_.start(5);
    }
    // Compares only the first 16 bytes of the translated message, so whatever a message has filled
    // in after them does not matter. A shorter message is searched for whole.
    bool Shown(int32_t id) const
    {
        const std::string start = TranslateE(id).substr(0, 16);
        for (const std::string &text : Texts)
            if (text.find(start) != std::string::npos)
                return true;
        return false;
    }
    std::vector<std::string> Texts;

private:
    QTimer timer_;
};

class DeviceEditorTest : public EnglishFormTest {
protected:
    void SetUp() override
    {
        EnglishFormTest::SetUp();
        // Kept before the libraries are built and selected, and put back in TearDown, so that a
        // change to this global does not reach the next test.
        savedCurrent_ = CurrentOutDeviceName;
        const std::string folder = dir_.path().toStdString() + "/";
        libraryFile_ = folder + "editor.lbr";
        {
            // The inner block destroys the built library before ReadLibrary loads the file, which
            // leaves the file as the only link between the two.
            TInstrLib built(libraryFile_, 0);
            for (const char *name : {"dev_gm.dev", "dev_rack.dev"}) {
                std::unique_ptr<TDevice> device = LoadOutDeviceFile(DataFile(name));
                // The fifth character tells the files apart: 'g' in dev_gm.dev gives port 0 and
                // "Synth", 'r' in dev_rack.dev gives port 1 and "Cable:Out 1". Both pairs match
                // the first two rows of ports_ and must be changed together with them.
                device->DevPort = name[4] == 'g' ? 0 : 1;
                device->DevSzPName = name[4] == 'g' ? "Synth" : "Cable:Out 1";
                built.AddDevice(device);
            }
            built.SelectOutDevice(built.FindOutDevice("GM Synth"));
            SaveInstrLib(libraryFile_, TextLibraryVersion, built);
        }
        ReadLibrary();
    }
    void TearDown() override
    {
        // RunEditor refers to locals of Edit, and a failed ASSERT there returns before its own
        // reset; clearing it here keeps it from being called with those locals gone.
        TMIDIOutChangeDlg::RunEditor = nullptr;
        T_MIDIOutDlg::RunNameDialog = nullptr;
        T_MIDIOutDlg::ChooseDeviceFile = nullptr;
        CurrentOutDeviceName = savedCurrent_;
        EnglishFormTest::TearDown();
    }
    static std::string DataFile(const std::string &name)
    {
        return std::string(SONAVIA_DIALOGS_DATA) + "/" + name;
    }
    // Replaces library_, which destroys the library before it. References taken through Device()
    // earlier are invalid afterwards and must be fetched again. A test can call this once more to
    // see what a save wrote.
    void ReadLibrary()
    {
        library_ = LoadInstrLib(dir_.path().toStdString() + "/", libraryFile_, Ports());
        library_->SelectOutDevice(library_->FindOutDevice("GM Synth"));
    }
    // Turns the rows into a list indexed by port number, skipping rows that are not Present. The
    // list grows to the highest port seen: a row for port 3 makes four entries, and an index
    // without a row keeps a default entry.
    TPortList Ports() const
    {
        TPortList ports;
        for (const midisetup::TPortRow &row : ports_)
            if (row.Present) {
                if (ports.Out.size() <= size_t(row.Port))
                    ports.Out.resize(size_t(row.Port) + 1);
                ports.Out[size_t(row.Port)] = {row.Name, false};
            }
        return ports;
    }
    // The callbacks capture the fixture and only record: portsReopened_ counts the calls,
    // extraPorts_ keeps the ports asked for. The list is shown at once because the clicks need
    // laid out rows.
    std::unique_ptr<TMIDIOutChangeDlg> OpenList()
    {
        auto list = std::make_unique<TMIDIOutChangeDlg>(*library_, ports_);
        list->PortsChanged = [this] { ++portsReopened_; };
        list->OpenExtraPort = [this](int32_t port) { extraPorts_.push_back(port); };
        list->show();
        return list;
    }
    static void ClickRow(QListWidget *list, int row)
    {
        // Scrolling comes first, since the item's rectangle is in viewport coordinates and a row
        // out of view could not be hit. The click goes to the viewport, which is where an item
        // view takes its mouse input.
        list->scrollToItem(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    }
    // Opens the editor on the device's row with the Edit button and runs the
    // script on it; the editor's result.
    void Edit(const std::string &device, const std::function<void(T_MIDIOutDlg &)> &script, bool doubleClick = false)
    {
        auto list = OpenList();
        // Runs inside the click on the Edit button below, so the script is finished when Edit
        // returns. The result handed back is the one the script left, for example through ClickOk
        // or ClickCancel.
        TMIDIOutChangeDlg::RunEditor = [&](T_MIDIOutDlg &editor) {
            editor.show();
            script(editor);
            return editor.result();
        };
        // DeviceRows maps a row of the list box to a device index in the library, so the name is
        // looked up through it. A name that is not listed leaves -1 and fails the assertion, which
        // needs Edit to return void.
        int row = -1;
        for (size_t i = 0; i < list->DeviceRows.size(); ++i)
            if (library_->Devices.Device(list->DeviceRows[i])->DevName == device)
                row = int(i);
        ASSERT_GE(row, 0) << device;
        ClickRow(list->DeviceListBox, row);
        if (doubleClick)
            QTest::mouseDClick(list->DeviceListBox->viewport(), Qt::LeftButton, {},
                               list->DeviceListBox->visualItemRect(list->DeviceListBox->item(row)).center());
        else
            QTest::mouseClick(list->EditDeviceBttn, Qt::LeftButton);
        TMIDIOutChangeDlg::RunEditor = nullptr;
    }
    static void ClickOk(T_MIDIOutDlg &editor) { QTest::mouseClick(editor.OKBtn, Qt::LeftButton); }
    static void ClickCancel(T_MIDIOutDlg &editor) { QTest::mouseClick(editor.CancelBtn, Qt::LeftButton); }
    static void ShowPage(T_MIDIOutDlg &editor, int page)
    {
        // The tab height is read only after the size has settled. Tabs lie below one another and
        // pages count from 0: with a height of 40, page 2 is clicked at y 100.
        editor.OutPages->SettleTabSize();
        const QRect strip = editor.OutPages->rect();
        QTest::mouseClick(editor.OutPages, Qt::LeftButton, {},
                          QPoint(strip.width() / 2, editor.OutPages->TabHeight() * page + 20));
    }
    // A drag with the left button from one row to another, row by row.
    static void DragRow(QListWidget *list, int from, int to)
    {
        QWidget *port = list->viewport();
        auto at = [list](int row) { return list->visualItemRect(list->item(row)).center(); };
        QTest::mousePress(port, Qt::LeftButton, {}, at(from));
        // Going from row 2 to row 5 sends moves at rows 3, 4 and 5; going up steps by -1. Equal
        // rows send no move, only press and release.
        for (int row = from; row != to;) {
            row += to > from ? 1 : -1;
            // A move has no button of its own but reports the left one as held, which is what
            // marks it as a drag.
            QMouseEvent move(QEvent::MouseMove, at(row), port->mapToGlobal(at(row)), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QApplication::sendEvent(port, &move);
        }
        QTest::mouseRelease(port, Qt::LeftButton, {}, at(to));
    }
    // Answers the name dialog with the name typed (and the choice clicked).
    void AnswerNames(const std::string &name, const char *choice = nullptr, int copyRow = 0)
    {
        // The hook stays installed until it is replaced or TearDown runs, and answers every name
        // dialog until then. The pointer choice is captured, not its text, so it must outlive the
        // hook, as a literal does.
        T_MIDIOutDlg::RunNameDialog = [name, choice, copyRow, this](TInsNameDlg &dialog) {
            dialog.show();
            ++nameDialogs_;
            // The choice is an object name that must exist in the dialog. copyRow is used only
            // together with a choice.
            if (choice) {
                auto *radio = dialog.findChild<QWidget *>(choice);
                QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(5, radio->height() / 2));
                dialog.ActGroup->SetItemIndex(copyRow);
            }
            // An empty name stands for Cancel. The choice has been clicked and the dialog counted
            // by then.
            if (name.empty())
                return int(QDialog::Rejected);
            dialog.NameEdit->selectAll();
            QTest::keyClicks(dialog.NameEdit, ToQString(name));
            return int(QDialog::Accepted);
        };
    }
    // The name must belong to a device of the library, since the result is dereferenced without a
    // test.
    TOutDevice &Device(const std::string &name) { return *library_->FindOutDevice(name); }
    std::vector<std::string> FamilyNames(const TOutDevice &device) const
    {
        std::vector<std::string> names;
        for (int i = 0; i < device.Families.Count(); ++i)
            names.push_back(device.Families.Family(i)->FamName);
        return names;
    }

    std::unique_ptr<TInstrLib> library_;
    std::string libraryFile_;
    std::vector<midisetup::TPortRow> ports_{{0, "Synth", false}, {1, "Cable:Out 1", true}, {3, "Pads:Out", true},
                                            {5, "Gone:Out", true, false}};
    int portsReopened_ = 0;
    int nameDialogs_ = 0;
    std::vector<int32_t> extraPorts_;
    // Declared after library_, so these devices are destroyed before it.
    std::vector<std::unique_ptr<TOutDevice>> kept_;   // devices of editors a test made itself
    TRecordingPlayer player_;

private:
    std::string savedCurrent_;
};
