// The remote keys the whole way: a key played on the MIDI input while the
// remote-key dialog is open is learned, and after OK the same key played
// again starts the song; a key moved from another command no longer does that command.
#include "memoryportfixture.h"
#include "modaldriver.h"

#include "controls/displays/ledcontrols.h"
#include "dialogs/midisetup/remotekeysdlg.h"
#include "shell/song/songform.h"
#include "shell/song/songwindow.h"

#include <QTest>

namespace {

class RemotePlayKey : public MemoryPortShellTest {
protected:
    void SetUp() override
    {
        MemoryPortShellTest::SetUp();
        StartOnClock();
        window_->show();
        QTRY_VERIFY(window_->Ready());
        ASSERT_TRUE(MidiOpenPorts({}, {}, MidiEngine()->MemoryInPortNumber()));
        TModalDriver driver({ImportMidi()});
        ASSERT_TRUE(window_->OpenFile(ScoresData("popsong.kar")));
        ASSERT_NE(window_->SongWindow(), nullptr);
    }
    TSongForm &Form() { return *qobject_cast<TSongForm *>(window_->SongWindow()); }
    // A key pressed and released on the MIDI input, as the engine takes it.
    void PlayKey(uint8_t key)
    {
        const uint8_t on[] = {0x90, key, 100}, off[] = {0x80, key, 0};
        ASSERT_TRUE(MidiEngine()->MemoryInPort()->Inject(on));
        ASSERT_TRUE(MidiEngine()->MemoryInPort()->Inject(off));
        clock_.Advance(std::chrono::milliseconds(1));
    }
};

} // namespace

TEST_F(RemotePlayKey, ALearnedKeyStartsTheSongAndTheKeyItTookFromRecordNoLongerRecords)
{
    bool learned = false;
    TModalDriver driver({[&](QWidget &widget) {
        auto &dialog = static_cast<TStepDlg &>(widget);
        dialog.PlayNum->setFocus();
        PlayKey(91);   // Record's key
        learned = QTest::qWaitFor([&dialog] { return dialog.PlayNum->GetLedValue() == 91; }, 5000);
        EXPECT_EQ(dialog.RecordNum->GetLedValue(), 95);
        QTest::keyClick(&dialog, Qt::Key_Return);
    }});
    window_->Action("StepRecording")->trigger();
    ASSERT_TRUE(driver.Done());
    ASSERT_TRUE(learned);
    ASSERT_EQ(window_->MainState(), 1);

    // The remote keys act while the song window takes step input.
    Form().Playback().SetStepRecording(1);
    PlayKey(91);
    QTRY_COMPARE(window_->MainState(), 2);   // playing, not recording
    window_->Transport().StopBttnClick();
    QTRY_COMPARE(window_->MainState(), 1);
}
