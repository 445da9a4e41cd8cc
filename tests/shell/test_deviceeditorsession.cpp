// The output device editor from MIDI Setup > MIDI out > Edit on a session
// playing on the memory ports with a karaoke file open: OK keeps the edited
// device, the tracks of a renamed family are remapped, the program's end
// asks about the library and writes it; Cancel changes nothing.
#include "memoryportfixture.h"
#include "modaldriver.h"

#include "controls/lists/scrolllistbox.h"
#include "controls/buttons/speedbttn.h"
#include "controls/panels/tabcontrol.h"
#include "controls/buttons/textbttn.h"
#include "dialogs/devices/deviceeditordlg.h"
#include "dialogs/devices/devicelistdlg.h"
#include "dialogs/devices/devinstrpage.h"
#include "document/song.h"
#include "foundation/codepage.h"
#include "shell/song/songwindow.h"
#include "song/document/track.h"
#include "song/instruments/devices.h"
#include "song/instruments/instrdef.h"
#include "song/instruments/instrlibfiles.h"

#include <QLineEdit>
#include <QListWidget>
#include <QTest>

namespace {

// Each test edits the main output device through the real dialogs while a karaoke song is open.
// EditMainDevice opens the device list and puts a script in place of the editor's own run, and the
// script usually calls RenameFamily and then clicks OK or Cancel. When EditMainDevice returns,
// both dialogs have been worked through, so a test can compare library and song at once.
class DeviceEditorSession : public MemoryPortShellTest {
protected:
    void SetUp() override
    {
        MemoryPortShellTest::SetUp();
        StartOnClock();
        window_->show();
        QTRY_VERIFY(window_->Ready());
        // The driver has to exist before OpenFile, because the import dialog comes up inside that
        // call and waits there for an answer.
        TModalDriver driver({ImportMidi()});
        ASSERT_TRUE(window_->OpenFile(ScoresData("popsong.kar")));
        ASSERT_NE(window_->SongWindow(), nullptr);
    }
    void TearDown() override
    {
        // The hook is static and outlives the test, while its lambda refers to a script that
        // belonged to one EditMainDevice call, so it is emptied here.
        TMIDIOutChangeDlg::RunEditor = nullptr;
        MemoryPortShellTest::TearDown();
    }
    TTapeSong &Song() const { return HeldSong(); }
    // Looked up anew at each call, so a check made after the editor's OK sees the device the
    // library holds then.
    TOutDevice &MainDevice() const { return *session_->Library()->CurrentOutDevice(); }
    // MIDI out (or the library button), the main device, Edit; the script runs on the editor.
    void EditMainDevice(const std::function<void(T_MIDIOutDlg &)> &script, const std::string &item = "MIDIOut")
    {
        // Runs the script in place of a modal loop. The value handed back is the result that the
        // script's click on OK or Cancel left in the editor.
        TMIDIOutChangeDlg::RunEditor = [&script](T_MIDIOutDlg &editor) {
            editor.show();
            script(editor);
            return editor.result();
        };
        const std::string main = MainDevice().DevName;
        TModalDriver driver({[&main](QWidget &widget) {
            auto &list = static_cast<TMIDIOutChangeDlg &>(widget);
            for (int row = 0; row < list.DeviceListBox->count(); ++row)
                if (FromQString(list.DeviceListBox->item(row)->text()) == main)
                    list.DeviceListBox->setCurrentRow(row);
            // This click returns only after the script has finished. The list is then closed with
            // OK in either case, so in the Cancel test it is the editor alone that is cancelled.
            QTest::mouseClick(list.EditDeviceBttn, Qt::LeftButton);
            QTest::mouseClick(list.OKBtn, Qt::LeftButton);
        }});
        // The item may name a menu action or a button. If it names neither, no dialog opens and
        // the check of the driver below reports the item.
        if (QAction *action = window_->Action(item))
            action->trigger();
        else if (TC2_SpeedBttn *button = window_->Button(item))
            QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(driver.Done()) << item;
    }
    static void RenameFamily(T_MIDIOutDlg &editor, const std::string &from, const std::string &to)
    {
        editor.SetActivePage(T_MIDIOutDlg::PageInstruments);
        TDevInstrPage &page = *editor.InstrumentPage;
        // The list's rows are taken to run parallel to MelodicFamilies, so the row index picks the
        // family. The caller must pass a name that exists, otherwise the row already current is
        // renamed.
        for (int row = 0; row < page.FamilyListBox->count(); ++row)
            if (editor.State.MelodicFamilies[size_t(row)]->FamName == from) {
                page.FamilyListBox->setCurrentRow(row);
                break;
            }
        page.FamilyNameEdit->setFocus();
        page.FamilyNameEdit->selectAll();
        QTest::keyClicks(page.FamilyNameEdit, ToQString(to));
        // Tab takes the focus out of the field, so the name is finished before the script goes on
        // to OK or Cancel.
        QTest::keyClick(page.FamilyNameEdit, Qt::Key_Tab);
    }
};

} // namespace

TEST_F(DeviceEditorSession, OkKeepsTheDeviceRemapsTheRenamedFamilysTracksAndTheEndSavesTheLibrary)
{
    // A device whose names are not protected, a track on its family "Organ".
    MainDevice().DevType = dtMidiOut;
    TTrackHeader &track = *Song().Track(2);
    track.MidiChannel = 0;
    *track.InstrDef = TInstrDef(MainDevice().DevName, "Organ", "Drawbar Organ");
    // Cleared so that the flag found set after the edit can only come from the edit.
    session_->Library()->Modified = false;
    std::vector<int32_t> heard;
    TSongChangeSubscription listening = Song().Changes.Subscribe([&heard](const TSongChange &change) {
        heard.insert(heard.end(), change.Tracks.begin(), change.Tracks.end());
    });
    EditMainDevice([](T_MIDIOutDlg &editor) {
        RenameFamily(editor, "Organ", "Drawbars");
        EXPECT_EQ(FromQString(editor.InstrumentPage->FamilyNameEdit->text()), "Drawbars");
        QTest::mouseClick(editor.OKBtn, Qt::LeftButton);
    });
    ASSERT_TRUE(MainDevice().FindFamily("Drawbars", ftMelodic));
    EXPECT_FALSE(MainDevice().FindFamily("Organ", ftMelodic));
    EXPECT_TRUE(session_->Library()->Modified);
    // The new name is not carried over to the track: it is expected on "Piano", not on "Drawbars".
    EXPECT_EQ(track.InstrDef->FamilyName, "Piano");
    // The lists of all changes are joined, so a second notice for the same track would give {2, 2}
    // and fail.
    EXPECT_EQ(heard, std::vector<int32_t>{2});

    const std::string libraryFile = session_->Library()->LibName;
    const std::string deviceName = MainDevice().DevName;
    {
        TBoxAnswers answers({1, 7, 7});   // the library saved, the song not
        window_->close();
        ASSERT_FALSE(answers.Shown().empty());
    }
    // Keeps everything up to and including the last slash: "a/b/x" gives "a/b/".
    const std::string folder = libraryFile.substr(0, libraryFile.find_last_of('/') + 1);
    // Read back from the file into a separate library, so the renamed family can only be found if
    // the closing program wrote it.
    std::unique_ptr<TInstrLib> read = LoadInstrLib(folder, libraryFile, TPortList{});
    const TOutDevice *device = read->FindOutDevice(deviceName);
    ASSERT_TRUE(device);
    EXPECT_TRUE(device->FindFamily("Drawbars", ftMelodic));
}

TEST_F(DeviceEditorSession, CancelLeavesTheLibraryBytesAndFlag)
{
    MainDevice().DevType = dtMidiOut;   // names that may change
    // With false a cancelled edit must not set the flag, with true it must not clear it. The
    // second round also goes in through the library button.
    for (const bool flag : {false, true}) {
        session_->Library()->Modified = flag;
        const std::vector<std::string> before = session_->Library()->TextLines();
        EditMainDevice(
            [](T_MIDIOutDlg &editor) {
                RenameFamily(editor, "Strings", "Bowed");
                // Shows that the rename did reach the device being edited, so the unchanged
                // library below is not merely the result of an edit that never happened.
                EXPECT_TRUE(editor.State.EditDevice->FindFamily("Bowed", ftMelodic));
                QTest::mouseClick(editor.CancelBtn, Qt::LeftButton);
            },
            flag ? "LibraryBttn" : "MIDIOut");
        EXPECT_EQ(session_->Library()->TextLines(), before);
        EXPECT_EQ(session_->Library()->Modified, flag);
    }
}
