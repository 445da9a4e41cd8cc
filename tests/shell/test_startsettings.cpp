// The first-start page: shown once on a fresh home with the ports open, the
// port chosen by the arrows, the test piano's note pairs on that port and
// silence after Escape, the language switch, what Next and Escape store, and
// the chosen port made the library's General MIDI device.
#include "memoryportfixture.h"
#include "modaldriver.h"

#include "controls/displays/testpiano.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/settingsids.h"
#include "foundation/translate.h"
#include "shell/dialogs/startsettingsdlg.h"
#include "shell/song/songwindow.h"
#include "document/song.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QRadioButton>
#include <QTest>

class FirstStart : public MemoryPortShellTest {
protected:
    void SetUp() override
    {
        MemoryPortShellTest::SetUp();
        TVanto::OfferFirstStartPage = true;
    }
    void TearDown() override
    {
        TVanto::OfferFirstStartPage = false;
        MemoryPortShellTest::TearDown();
    }
    // Note-on and note-off pairs the memory port took, as "on 60" / "off 60".
    std::vector<std::string> Notes()
    {
        std::vector<std::string> notes;
        for (const std::vector<uint8_t> &bytes : Sent())
            if (bytes.size() == 3 && (bytes[0] & 0xF0) == 0x90)
                notes.push_back((bytes[2] ? "on " : "off ") + std::to_string(bytes[1]));
        return notes;
    }
};

TEST_F(FirstStart, ThePageShowsOnceChoosesThePortByArrowsAndEscapeKeepsTheViewButAppliesThePort)
{
    StartOnClock();
    SettingsFile->SetInteger(sidSongViewKind, 7);   // marks: Escape writes neither
    SettingsFile->SetBoolean(sidChordRootH, true);
    const int memory = MidiEngine()->MemoryPortNumber();
    std::vector<std::string> played;
    TModalDriver driver({[&](QWidget &dialog) {
        auto &page = dynamic_cast<TStartSettingsDlg &>(dialog);
        ASSERT_GT(page.PortCount(), 0);
        // The row shown selected is the port chosen; the arrows choose another.
        EXPECT_EQ(page.ChosenPort(), page.PortBox->currentRow());
        page.PortBox->setFocus();
        QTest::keyClick(page.PortBox, Qt::Key_Home);
        while (page.PortNumbers()[size_t(page.ChosenPort())] != memory)
            QTest::keyClick(page.PortBox, Qt::Key_Down);
        // A drag over three keys, held at the end when the page closes.
        Sent();
        MidiEngine()->MemoryPort()->Clear();
        QTest::mousePress(page.TestPiano1, Qt::LeftButton, {}, QPoint(5, 30));
        for (int x : {6, 40, 80}) {
            QMouseEvent move(QEvent::MouseMove, QPointF(x, 30), page.TestPiano1->mapToGlobal(QPointF(x, 30)),
                             Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(page.TestPiano1, &move);
        }
        played = Notes();
        QTest::keyClick(&page, Qt::Key_Escape);
    }});
    window_->show();
    QTRY_VERIFY(window_->Ready());
    ASSERT_EQ(driver.Met(), (std::vector<std::string>{"TStartSettingsDlg"}));
    // Each newly entered key: the previous one off, the new one on.
    ASSERT_GE(played.size(), 4u);
    EXPECT_EQ(played[0].substr(0, 3), "off");
    for (size_t i = 1; i < played.size(); i += 2)
        EXPECT_EQ(played[i].substr(0, 2), "on") << i;
    // Escape ended the held note.
    const std::vector<std::string> after = Notes();
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after.back(), "off " + played.back().substr(3));
    EXPECT_EQ(GetIntegerSetting(*SettingsFile, sidSongViewKind), 7);
    EXPECT_TRUE(GetBooleanSetting(*SettingsFile, sidChordRootH));
    // The port chosen plays as General MIDI, and the library was saved so.
    const TOutDevice *current = session_->Library()->CurrentOutDevice();
    EXPECT_EQ(current->DevName, "General Midi");
    TMidiPortCaps caps;
    ASSERT_TRUE(MidiOutGetDevCaps(memory, caps));
    EXPECT_EQ(current->DevSzPName, caps.Name);
    End();

    // The next start in the same home shows no page.
    {
        TModalDriver none({});
        StartOnClock();
        window_->show();
        QTRY_VERIFY(window_->Ready());
        EXPECT_TRUE(none.Met().empty());
    }
}

TEST_F(FirstStart, NextStoresTheViewAndTheChordLetterAndEnglishRetranslatesTheMenus)
{
    StartOnClock();
    SettingsFile->SetString(sidLanguageLetter, "d");
    LoadLanguage();
    window_->RefreshLanguage();
    const QString german = window_->Action("neuerSong")->text();
    TModalDriver driver({[&](QWidget &dialog) {
        auto &page = dynamic_cast<TStartSettingsDlg &>(dialog);
        const QList<QListWidgetItem *> english = page.SprachListe->findItems(QStringLiteral("English"), Qt::MatchStartsWith);
        ASSERT_FALSE(english.isEmpty());
        page.SprachListe->setCurrentItem(english[0]);
        page.Button2Click();
        EXPECT_EQ(page.NextBtn->Caption().substr(0, 4), "Next");
        page.RadioButton2->setChecked(true);
        page.RadioButton3->setChecked(true);
        page.NextBtnClick();
    }});
    window_->show();
    QTRY_VERIFY(window_->Ready());
    EXPECT_EQ(GetStringSetting(*SettingsFile, sidLanguageLetter), "e");
    EXPECT_NE(window_->Action("neuerSong")->text(), german);
    EXPECT_EQ(GetIntegerSetting(*SettingsFile, sidSongViewKind), 2);
    EXPECT_FALSE(GetBooleanSetting(*SettingsFile, sidChordRootH));
}

TEST_F(ShellTest, TheChosenPortsFirstDeviceBecomesGeneralMidi)
{
    Start(false);
    session_->LoadLibrary();
    TInstrLib &library = *session_->Library();
    TOutDevice *generalMidi = library.FindOutDevice("General Midi");
    ASSERT_NE(generalMidi, nullptr);
    library.Devices.Add(std::make_unique<TOutDevice>("Keyboard", 0, dtMidiOut, false));
    library.Devices.Add(std::make_unique<TOutDevice>("Expander", 0, dtMidiOut, false));
    auto *keyboard = library.FindOutDevice("Keyboard");
    auto *expander = library.FindOutDevice("Expander");
    const struct {
        const char *what;
        std::string keyboardPort, expanderPort, chosen;
        bool applied;
        std::string keyboardName, expanderName, formerName;
    } cases[] = {
        {"one device on the port", "Port A", "Port B", "Port A", true, "General Midi", "Expander", "Keyboard"},
        {"two devices on the port", "Port A", "Port A", "Port A", true, "General Midi", "Expander", "Keyboard"},
        {"none on the port", "Port A", "Port B", "Port C", false, "Keyboard", "Expander", "General Midi"},
    };
    for (const auto &c : cases) {
        generalMidi->DevName = "General Midi";
        keyboard->DevName = "Keyboard";
        expander->DevName = "Expander";
        generalMidi->DevSzPName = "Synth";
        keyboard->DevSzPName = c.keyboardPort;
        expander->DevSzPName = c.expanderPort;
        EXPECT_EQ(ApplyPortToLibrary(library, c.chosen), c.applied) << c.what;
        EXPECT_EQ(keyboard->DevName, c.keyboardName) << c.what;
        EXPECT_EQ(expander->DevName, c.expanderName) << c.what;
        EXPECT_EQ(generalMidi->DevName, c.formerName) << c.what;
    }
}

// The first-start page stores what it chose at once: a start after a crash
// (the settings never written at the end) is no first start.
TEST_F(FirstStart, AStartAfterACrashShowsThePageNoMore)
{
    Start(false);
    window_ = std::make_unique<TVanto>(*session_);
    {
        TModalDriver driver({[](QWidget &dialog) { dynamic_cast<TStartSettingsDlg &>(dialog).NextBtnClick(); }});
        window_->show();
        QTRY_VERIFY(window_->Ready());
        ASSERT_EQ(driver.Met(), (std::vector<std::string>{"TStartSettingsDlg"}));
    }
    // The crash: nothing written at the end.
    session_->WriteNothingAtEnd = true;
    End();
    TModalDriver none({});
    Start();
    window_->show();
    QTRY_VERIFY(window_->Ready());
    EXPECT_FALSE(session_->FirstStartRan());
    EXPECT_TRUE(none.Met().empty());
}

// A file given on the first start opens after the first-start page, its
// import dialog over the window's client area, below the toolbar.
TEST_F(FirstStart, AFileGivenOnTheFirstStartOpensAfterThePageAndItsDialogLeavesTheToolbarFree)
{
    QDir().mkpath(Home("Music"));
    const QString midi = Home("Music/hymn.mid");
    ASSERT_TRUE(QFile::copy(ToQString(ScoresData("choir_hymn.mid")), midi));
    Start(false);
    window_ = std::make_unique<TVanto>(*session_, midi);
    window_->setWindowState(Qt::WindowNoState);
    window_->setGeometry(0, 0, 800, 600);
    QRect toolbar, import;
    TModalDriver driver({[](QWidget &dialog) { dynamic_cast<TStartSettingsDlg &>(dialog).NextBtnClick(); },
                         [&](QWidget &dialog) {
                             QWidget &panel = *window_->MainPanel();
                             toolbar = QRect(panel.mapToGlobal(QPoint(0, 0)), panel.size());
                             import = dialog.frameGeometry();
                             ImportMidi()(dialog);
                         }});
    window_->show();
    QTRY_VERIFY(window_->Ready());
    EXPECT_EQ(driver.Met(), (std::vector<std::string>{"TStartSettingsDlg", "TLoadSMFDlg"}));
    ASSERT_NE(window_->SongWindow(), nullptr);
    EXPECT_EQ(window_->SongWindow()->Song().SongName, FromQString(midi));
    ASSERT_FALSE(toolbar.isEmpty());
    EXPECT_FALSE(import.intersects(toolbar)) << import.top() << " above " << toolbar.bottom();
}
