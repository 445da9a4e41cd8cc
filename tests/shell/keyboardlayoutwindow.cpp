// The keyboard-layout window as the user meets it: opened from the line
// editor's palette on a real song, fed by the keys of the program's windows.
// Left and right Shift and Ctrl by their native codes, hot keys, a key heard
// once per press on the memory port, a latched chord entered as one step
// that undo takes back to the saved bytes, arrows still working in another
// dialog, the reopen flag at its close; and its picture as recordings.
#include "memoryportfixture.h"
#include "savegrabs.h"

#include "desktoppalettes.h"

#include "controls/edits/combobox.h"
#include "controls/buttons/speedbttn.h"
#include "document/song.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/settingsids.h"
#include "foundation/translate.h"
#include "notation/harmonicalibrary.h"
#include "platform/canvas/recordingcanvas.h"
#include "scoreeditor/forms/scoreeditorform.h"
#include "scoreeditor/forms/scoreform.h"
#include "scoreeditor/line/lineeditor.h"
#include "scoreeditor/tools/scoreleftpalette.h"
#include "scoreeditor/tools/scoretoolboxes.h"
#include "shell/dialogs/keyboardlayoutdlg.h"
#include "shell/song/songform.h"
#include "shell/song/songscoreview.h"
#include "song/document/undostore.h"
#include "support/golden.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <sstream>

namespace keyboardlayoutwindow_tests {

// Native key codes of the keyboard (xkb).
enum : quint32 {
    nkLeftShift = 50,
    nkRightShift = 62,
    nkLeftCtrl = 37,
    nkRightCtrl = 105,
    nkZ = 52,
    nkC = 54,
    nkKeypad1 = 87,
    nkKeypad9 = 81,
    nkKeypadSlash = 106,
    nkKeypadStar = 63,
    nkLessGreater = 94,
    nkA = 38,
    nkS = 39,
};

// The keys of a recorded picture: each polygon's horizontal extent, top
// and fill colour.
struct TDrawnKey {
    int Left, Right, Top;
    uint32_t Fill;
};
std::vector<TDrawnKey> DrawnKeys(const std::string &recording)
{
    std::vector<TDrawnKey> keys;
    std::istringstream lines(recording);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("Polygon ", 0) != 0)
            continue;
        TDrawnKey key{INT32_MAX, INT32_MIN, INT32_MAX, 0};
        std::istringstream words(line.substr(8));
        for (std::string word; words >> word;) {
            if (word.rfind("brush=solid,$", 0) == 0) {
                key.Fill = uint32_t(std::stoul(word.substr(13), nullptr, 16));
                continue;
            }
            const size_t comma = word.find(',');
            if (comma == std::string::npos || word.find('=') != std::string::npos)
                continue;
            const int x = std::stoi(word.substr(0, comma)), y = std::stoi(word.substr(comma + 1));
            key.Left = std::min(key.Left, x), key.Right = std::max(key.Right, x), key.Top = std::min(key.Top, y);
        }
        keys.push_back(key);
    }
    return keys;
}

class KeyboardLayoutWindow : public MemoryPortShellTest {
protected:
    void SetUp() override
    {
        MemoryPortShellTest::SetUp();
        StartOnClock();
        // The user's own copy in the data folder goes before the program's.
        EXPECT_EQ(KeyboardFilePath(), ProgramFolder + "Keyboard.ini");
        ASSERT_TRUE(QFile::copy(SONAVIA_SHIPPED_DATA "/Keyboard.ini", QString::fromStdString(DataFolder + "Keyboard.ini")));
        EXPECT_EQ(KeyboardFilePath(), DataFolder + "Keyboard.ini");
        // The accordion layouts the window lists.
        FreeHarmonicaLibrary();
        QFile::remove(QString::fromStdString(DataFolder + "HarmonicaMap.ini"));
        ASSERT_TRUE(QFile::copy(SONAVIA_SHIPPED_DATA "/HarmonicaMap.ini",
                                QString::fromStdString(DataFolder + "HarmonicaMap.ini")));
        const TOpenResult opening = session_->OpenFile(MakeSongFile("bach_846.mid", "keyboard.tsn"));
        song_ = opening.Song;
        ASSERT_TRUE(song_) << opening.Error;
        song_->ViewState.ViewKind = 3;
        window_->resize(1400, 900);
        window_->show();
        window_->ShowSong(*song_);
        QCoreApplication::processEvents();
        songForm_ = qobject_cast<TSongForm *>(window_->SongWindow());
        ASSERT_NE(songForm_, nullptr);
        editorForm_ = ScoreFormOf(songForm_->View())->EditorForm();
        editorForm_->SwitchEditorFromPalette(6);
        QCoreApplication::processEvents();
        ASSERT_NE(editorForm_->LineEditor(), nullptr);
    }
    void TearDown() override
    {
        QApplication::setPalette(LightDesktopPalette());
        FreeHarmonicaLibrary();
        MemoryPortShellTest::TearDown();
    }
    // The palette's keyboard button, as the user clicks it.
    TKeyboardLayoutDLG &Open()
    {
        TC2_SpeedBttn *button = editorForm_->ToolBoxes().LeftToolDlg()->KeyboardBttn;
        EXPECT_TRUE(button->isVisible() && button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(10, 10));
        QCoreApplication::processEvents();
        EXPECT_NE(songForm_->KeyboardLayout(), nullptr);
        return *songForm_->KeyboardLayout();
    }
    // A key event with a native code, sent to a widget; true when it was taken.
    static bool Send(QWidget *to, QEvent::Type type, int key, quint32 native, bool repeat = false)
    {
        QKeyEvent event(type, key, Qt::NoModifier, native, 0, 0, QString(), repeat);
        event.setAccepted(false);
        return QApplication::sendEvent(to, &event);
    }
    void Click(QWidget *to, int key, quint32 native)
    {
        Send(to, QEvent::KeyPress, key, native);
        Send(to, QEvent::KeyRelease, key, native);
    }
    std::vector<TMidiLogEntry> NoteMessages()
    {
        clock_.Advance(std::chrono::milliseconds(0));
        std::vector<TMidiLogEntry> notes;
        for (const TMidiLogEntry &entry : MidiEngine()->MemoryPort()->Entries())
            if (entry.Bytes.size() == 3 && (entry.Bytes[0] & 0xE0) == 0x80)
                notes.push_back(entry);
        return notes;
    }
    std::string InfoArea(TKeyboardLayoutDLG &dialog)
    {
        TRecording_Canvas canvas;
        dialog.DrawInfoArea(canvas);
        return canvas.Text();
    }
    TTapeSong *song_ = nullptr;
    TSongForm *songForm_ = nullptr;
    TScoreEditorForm *editorForm_ = nullptr;
};

TEST_F(KeyboardLayoutWindow, KeysAreCodedByTheirPlace)
{
    const struct {
        int Key;
        quint32 Native;
        uint16_t Code;
    } cases[] = {
        {Qt::Key_Shift, nkLeftShift, 316},  {Qt::Key_Shift, nkRightShift, 16}, {Qt::Key_Control, nkLeftCtrl, 317},
        {Qt::Key_Control, nkRightCtrl, 17}, {Qt::Key_Shift, 0, 16},           {Qt::Key_Control, 0, 17},
        // A German keyboard's Y sits where a US keyboard has Z.
        {Qt::Key_Y, nkZ, 90},               {Qt::Key_Less, nkLessGreater, 226}, {Qt::Key_Z, 0, 90},
    };
    for (const auto &c : cases) {
        const QKeyEvent event(QEvent::KeyPress, c.Key, Qt::NoModifier, c.Native, 0, 0);
        EXPECT_EQ(KeyboardKeyCode(event), c.Code) << c.Key << " " << c.Native;
    }
}

TEST_F(KeyboardLayoutWindow, LeftAndRightShiftAndCtrlReachTheWindowApart)
{
    TKeyboardLayoutDLG &dialog = Open();
    TKeyboardObj &main = *dialog.MainKeyboard();
    TKeyObj *leftShift = main.KeyAtRow(40, 0);
    ASSERT_EQ(leftShift->KeyCode, 316);
    const struct {
        int Key;
        quint32 Native;
        const char *Down;
    } cases[] = {{Qt::Key_Shift, nkLeftShift, "Left Shift down"}, {Qt::Key_Shift, nkRightShift, "Right Shift down"},
                 {Qt::Key_Control, nkLeftCtrl, "Left Ctrl down"}, {Qt::Key_Control, nkRightCtrl, "Right Ctrl down"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Down);
        // The song window's keys are the tool window's.
        EXPECT_TRUE(Send(songForm_, QEvent::KeyPress, c.Key, c.Native));
        EXPECT_EQ(dialog.StatusText().toStdString(), c.Down);
        // Only the left Shift lights the key of code 316.
        EXPECT_EQ(leftShift->Colour, c.Native == nkLeftShift ? kcOrdinaryPressed : kcOrdinaryUp);
        Send(songForm_, QEvent::KeyRelease, c.Key, c.Native);
        EXPECT_EQ(leftShift->Colour, kcOrdinaryUp);
    }
}

TEST_F(KeyboardLayoutWindow, HotKeysChooseNoteValuesAndOctaves)
{
    TKeyboardLayoutDLG &dialog = Open();
    // Dotted, then quarter: a dotted quarter; the next quarter is plain.
    Click(songForm_, Qt::Key_1, nkKeypad1);
    EXPECT_TRUE(dialog.Dotted());
    Click(songForm_, Qt::Key_9, nkKeypad9);
    EXPECT_EQ(dialog.NoteValue(), 7);
    EXPECT_FALSE(dialog.Dotted());
    TRecording_Canvas glyph;
    dialog.DrawNoteValue(glyph);
    EXPECT_NE(glyph.Text().find("codes=5C font=\"Vanto5a Chords\""), std::string::npos) << glyph.Text();
    Click(songForm_, Qt::Key_9, nkKeypad9);
    EXPECT_EQ(dialog.NoteValue(), QuarterNoteValue);
    EXPECT_EQ(dialog.StatusText().toStdString(), "Number block 9 down quarter note");
    // With the piano the push/pull key keeps the direction.
    Click(songForm_, Qt::Key_3, 89);
    EXPECT_TRUE(dialog.Direction());
    // Octaves down to 0 and up to 106; the info area shows each.
    TKeyboardObj &main = *dialog.MainKeyboard();
    for (int i = 0; i < 6; ++i)
        Click(songForm_, Qt::Key_Slash, nkKeypadSlash);
    EXPECT_EQ(main.BaseNote, 0);
    EXPECT_NE(InfoArea(dialog).find(TranslateE(8155) + ": 0\""), std::string::npos) << InfoArea(dialog);
    for (int i = 0; i < 10; ++i)
        Click(songForm_, Qt::Key_Asterisk, nkKeypadStar);
    EXPECT_EQ(main.BaseNote, 106);
    EXPECT_NE(InfoArea(dialog).find(TranslateE(8155) + ": 106\""), std::string::npos);
    EXPECT_EQ(main.PitchOfKey(90, true), 106);
}

TEST_F(KeyboardLayoutWindow, AHeldKeySoundsOncePerPress)
{
    TKeyboardLayoutDLG &dialog = Open();
    const int track = editorForm_->LineEditor()->CurrentStaffTrack();
    EXPECT_EQ(dialog.CurrentTrack(), track);
    MidiEngine()->MemoryPort()->Clear();
    EXPECT_TRUE(Send(songForm_, QEvent::KeyPress, Qt::Key_Z, nkZ));
    // The keyboard's repeat while the key is held: releases and presses marked as repeats.
    for (int i = 0; i < 5; ++i) {
        Send(songForm_, QEvent::KeyRelease, Qt::Key_Z, nkZ, true);
        Send(songForm_, QEvent::KeyPress, Qt::Key_Z, nkZ, true);
    }
    Send(songForm_, QEvent::KeyRelease, Qt::Key_Z, nkZ);
    std::vector<TMidiLogEntry> notes = NoteMessages();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].Bytes[0] & 0xF0, 0x90);
    EXPECT_EQ(notes[0].Bytes[1], 60);
    EXPECT_EQ(notes[0].Bytes[2], 64);
    clock_.Advance(std::chrono::milliseconds(249));
    EXPECT_EQ(NoteMessages().size(), 1u);
    clock_.Advance(std::chrono::milliseconds(2));
    notes = NoteMessages();
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[1].Bytes[1], 60);
    EXPECT_TRUE((notes[1].Bytes[0] & 0xF0) == 0x80 || notes[1].Bytes[2] == 0);
    // The press latched the key: it waits for a note value.
    ASSERT_EQ(dialog.CollectChord().size(), 1u);
}

TEST_F(KeyboardLayoutWindow, ALatchedChordEntersAsOneStepThatUndoTakesBack)
{
    TKeyboardLayoutDLG &dialog = Open();
    const std::string saved = SongState(*song_);
    const int steps = song_->UndoStore.UndoList().Count();
    Click(songForm_, Qt::Key_Z, nkZ);
    Click(songForm_, Qt::Key_C, nkC);
    ASSERT_EQ(dialog.CollectChord().size(), 2u);
    EXPECT_EQ(song_->UndoStore.UndoList().Count(), steps);
    // A quarter by its hot key enters the chord.
    Click(songForm_, Qt::Key_9, nkKeypad9);
    EXPECT_EQ(song_->UndoStore.UndoList().Count(), steps + 1);
    EXPECT_NE(SongState(*song_), saved);
    EXPECT_TRUE(dialog.CollectChord().empty());
    // The step holds the position to return to.
    const auto &step = *song_->UndoStore.UndoList().ItemAs<TUndoBasisObject>(steps);
    bool position = false;
    for (int i = 0; i < step.Items.Count(); ++i)
        position = position || step.Items.ItemAs<TUndoBasisObject>(i)->Kind == 16;
    EXPECT_TRUE(position);
    songForm_->UndoRedo(true);
    EXPECT_EQ(SongState(*song_), saved);
}

TEST_F(KeyboardLayoutWindow, ArrowsInAnotherDialogStillWork)
{
    TKeyboardLayoutDLG &dialog = Open();
    QDialog other;
    auto *list = new QListWidget(&other);
    list->addItems({"one", "two", "three"});
    list->setCurrentRow(0);
    other.show();
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->currentRow(), 1);
    EXPECT_EQ(dialog.StatusText().toStdString(), "Down arrow down");
    // Letters of another window are its own.
    QTest::keyClick(list, Qt::Key_T);
    EXPECT_EQ(dialog.StatusText().toStdString(), "Down arrow down");
}

TEST_F(KeyboardLayoutWindow, ItsCloseStoresTheReopenFlagFalseAViewSwitchTrue)
{
    TKeyboardLayoutDLG &first = Open();
    first.move(140, 120);
    QTest::keyClick(&first, Qt::Key_Escape);
    EXPECT_EQ(songForm_->KeyboardLayout(), nullptr);
    EXPECT_FALSE(song_->ViewState.KeyboardLayoutShown);
    const TConfigWindow *place = SettingsFile->GetWindow(sidKeyboardLayoutPlacement, 0, 0, 0, 0, false);
    ASSERT_NE(place, nullptr);
    EXPECT_EQ(place->Left, 140);
    EXPECT_EQ(place->Top, 120);
    QCoreApplication::processEvents();   // the window is freed

    Open();
    songForm_->SwitchView(2);
    EXPECT_EQ(songForm_->KeyboardLayout(), nullptr);
    EXPECT_TRUE(song_->ViewState.KeyboardLayoutShown);
    // Back in the line editor it opens again.
    songForm_->SwitchView(3);
    QCoreApplication::processEvents();
    TScoreEditorForm *form = ScoreFormOf(songForm_->View())->EditorForm();
    ASSERT_NE(form->LineEditor(), nullptr);
    EXPECT_NE(songForm_->KeyboardLayout(), nullptr);
}

TEST_F(KeyboardLayoutWindow, ChoicesComeBackFromTheSettings)
{
    const struct {
        int32_t Main, Map, Right;
        const char *Keyboard;
        bool Accordion;
        int32_t MainX;
    } cases[] = {
        {1, 1, 1, "Deutsch", true, 20},   // the last item restores that item
        {2, 0, 0, "US", false, 220},      // an index past the list: the first
        {-1, 99, 0, "US", false, 220},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Keyboard);
        SettingsFile->SetInteger(sidKeyboardLayoutMain, c.Main);
        SettingsFile->SetInteger(sidKeyboardLayoutInstrMap, c.Map);
        SettingsFile->SetInteger(sidKeyboardLayoutNumBlockRight, c.Right);
        TKeyboardLayoutDLG &dialog = Open();
        EXPECT_EQ(dialog.MainKeyboard()->Name, c.Keyboard);
        EXPECT_EQ(dialog.Accordion() != nullptr, c.Accordion);
        EXPECT_EQ(dialog.Keyboards().MainKeyboardX, c.MainX);
        // Its close writes the choices back.
        dialog.KeyboardComboBox->PickItem(1);
        dialog.ChangeRightLeftBttnClick();
        songForm_->CloseKeyboardLayout(true);
        EXPECT_EQ(SettingsFile->GetInteger(sidKeyboardLayoutMain, -5), 1);
        EXPECT_EQ(SettingsFile->GetInteger(sidKeyboardLayoutNumBlockRight, -5), c.Right ? 0 : 1);
        QCoreApplication::processEvents();
    }
}

TEST_F(KeyboardLayoutWindow, TheMousePlaysKeysAndNumberBlockHotKeys)
{
    TKeyboardLayoutDLG &dialog = Open();
    QWidget *picture = dialog.KeyboardImage;
    MidiEngine()->MemoryPort()->Clear();
    // Z of the main keyboard: sounds and stays latched after the release.
    QTest::mouseClick(picture, Qt::LeftButton, {}, QPoint(330, 180));
    const std::vector<TMidiLogEntry> notes = NoteMessages();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].Bytes[1], 60);
    EXPECT_EQ(dialog.CollectChord().size(), 1u);
    // The number block's 1 (dotted), then its 9 (quarter).
    QTest::mouseClick(picture, Qt::LeftButton, {}, QPoint(40, 180));
    EXPECT_TRUE(dialog.Dotted());
    QTest::mouseClick(picture, Qt::LeftButton, {}, QPoint(120, 100));
    EXPECT_EQ(dialog.NoteValue(), 7);
    EXPECT_EQ(dialog.NumBlock()->KeyAtRow(120, 2)->Colour, kcHotKeyUp);
}

TEST_F(KeyboardLayoutWindow, WithoutANumberBlockTheMainKeyboardPlaysAndHotKeysAct)
{
    // The user's Keyboard.ini without its number block.
    const std::string path = DataFolder + "Keyboard.ini";
    std::string text = ReadFileBytes(path);
    const size_t block = text.find("keyboard.name=Numeric keypad");
    ASSERT_NE(block, std::string::npos);
    const size_t start = text.rfind("[Keyboard]", block), end = text.find("[]", block);
    text.erase(start, end + 2 - start);
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.data(), qint64(text.size()));
    file.close();
    TKeyboardLayoutDLG &dialog = Open();
    ASSERT_EQ(dialog.NumBlock(), nullptr);
    MidiEngine()->MemoryPort()->Clear();
    Click(songForm_, Qt::Key_Z, nkZ);
    EXPECT_EQ(NoteMessages().size(), 1u);
    Click(songForm_, Qt::Key_1, nkKeypad1);
    Click(songForm_, Qt::Key_9, nkKeypad9);
    EXPECT_EQ(dialog.NoteValue(), 7);
}

TEST_F(KeyboardLayoutWindow, BlackKeysStandOverTheGapsBetweenTheirWhiteKeysOnEveryLayout)
{
    TKeyboardLayoutDLG &dialog = Open();
    dialog.InstrMapComboBox->PickItem(0);
    for (int keyboard : {0, 1})
        for (bool right : {false, true}) {
            dialog.KeyboardComboBox->PickItem(keyboard);
            if (dialog.Keyboards().NumBlockRight() != right)
                dialog.ChangeRightLeftBttnClick();
            SCOPED_TRACE(dialog.MainKeyboard()->Name + (right ? ", number block right" : ", number block left"));
            TRecording_Canvas picture;
            dialog.DrawPicture(picture);
            std::vector<TDrawnKey> whites, blacks;
            for (const TDrawnKey &key : DrawnKeys(picture.Text()))
                if (key.Fill == kcWhiteUnlatched || key.Fill == kcBlackUnlatched)
                    (key.Fill == kcWhiteUnlatched ? whites : blacks).push_back(key);
            std::sort(whites.begin(), whites.end(), [](auto &a, auto &b) { return a.Left < b.Left; });
            ASSERT_EQ(whites.size(), 12u);
            ASSERT_EQ(blacks.size(), 8u);
            // C D E F G A B C D E F G: black keys over the gaps after C, D, F, G, A, C, D and F.
            const int gapsAfter[] = {0, 1, 3, 4, 5, 7, 8, 10};
            for (int white : gapsAfter) {
                const int gap = whites[size_t(white + 1)].Left;
                const bool covered = std::any_of(blacks.begin(), blacks.end(), [&](const TDrawnKey &b) {
                    return b.Left < gap && gap < b.Right && b.Top < whites[0].Top;
                });
                EXPECT_TRUE(covered) << "no black key over the gap after white key " << white;
            }
            // Nothing black left of C, between E and F or between B and C.
            for (const TDrawnKey &b : blacks) {
                EXPECT_GT(b.Right, whites[0].Left + (whites[0].Right - whites[0].Left) / 2) << b.Left;
                for (int white : {2, 6, 9})
                    EXPECT_FALSE(b.Left < whites[size_t(white + 1)].Left && whites[size_t(white + 1)].Left < b.Right)
                        << "a black key between two white keys a semitone apart, at " << b.Left;
            }
        }
    // The key up-left of C is silent; the one between C and D plays C sharp, and says which key it is.
    dialog.KeyboardComboBox->PickItem(0);
    MidiEngine()->MemoryPort()->Clear();
    Click(songForm_, Qt::Key_A, nkA);
    EXPECT_TRUE(NoteMessages().empty());
    EXPECT_EQ(dialog.StatusText().toStdString(), "A up");
    Click(songForm_, Qt::Key_S, nkS);
    const std::vector<TMidiLogEntry> notes = NoteMessages();
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes[0].Bytes[1], 61);
    Send(songForm_, QEvent::KeyPress, Qt::Key_Z, nkZ);
    EXPECT_EQ(dialog.StatusText().toStdString(), "Z down");
    Send(songForm_, QEvent::KeyRelease, Qt::Key_Z, nkZ);
}

TEST_F(KeyboardLayoutWindow, AUsersKeyboardFileThatGivesNoKeyboardIsNamedAndTheShippedOneIsUsed)
{
    const std::string own = DataFolder + "Keyboard.ini";
    for (const char *bytes : {"", "Keyboard\r\nno keys here\r\n"}) {
        SCOPED_TRACE(*bytes ? "without \"=\"" : "empty");
        {
            QFile file(QString::fromStdString(own));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(bytes);
        }
        TBoxAnswers answers({1});
        TKeyboardLayoutDLG &dialog = Open();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !answers.Shown().empty(); }, 3000));
        // The box breaks long paths after their slashes (a zero-width space, no
        // character of the code page) and its lines.
        std::string said = answers.Shown().front();
        for (size_t at; (at = said.find("\xE2\x80\x8B")) != std::string::npos;)
            said.erase(at, 3);
        said.erase(std::remove(said.begin(), said.end(), '\x1A'), said.end());
        std::replace(said.begin(), said.end(), '\n', ' ');
        EXPECT_NE(said.find(CodePageToUtf8(own)), std::string::npos) << said;
        EXPECT_NE(said.find(*bytes ? "\"=\"" : "empty"), std::string::npos) << said;
        EXPECT_NE(said.find(CodePageToUtf8(ProgramFolder) + "Keyboard.ini"), std::string::npos) << said;
        // The shipped keyboards play.
        EXPECT_EQ(dialog.KeyboardComboBox->Items(), (std::vector<std::string>{"US", "Deutsch"}));
        ASSERT_NE(dialog.NumBlock(), nullptr);
        EXPECT_EQ(dialog.MainKeyboard()->PitchOfKey(90, true), 60);
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QCoreApplication::processEvents();
    }
}

TEST_F(KeyboardLayoutWindow, ThePictureAsRecorded)
{
    TKeyboardLayoutDLG &dialog = Open();
    dialog.InstrMapComboBox->PickItem(0);
    TRecording_Canvas piano;
    dialog.DrawPicture(piano);
    EXPECT_TRUE(MatchesGoldenText(piano.Text(), SONAVIA_TEST_DATA "/keyboardlayout_piano.txt"));
    // The first accordion layout, pulled; the German keyboard on the right.
    dialog.InstrMapComboBox->PickItem(1);
    dialog.KeyboardComboBox->PickItem(1);
    dialog.ChangeRightLeftBttnClick();
    TRecording_Canvas accordion;
    dialog.DrawPicture(accordion);
    EXPECT_TRUE(MatchesGoldenText(accordion.Text(), SONAVIA_TEST_DATA "/keyboardlayout_accordion.txt"));
}

TEST_F(KeyboardLayoutWindow, PicturesToLookAt)
{
    if (!SavingGrabs())
        GTEST_SKIP() << "SONAVIA_SAVE_GRABS not set";
    RegisterProgramFonts(std::string(SONAVIA_PROGRAM_DIR) + "/");
    // The English texts of the build's program folder.
    const std::string program = ProgramFolder;
    ProgramFolder = std::string(SONAVIA_PROGRAM_DIR) + "/";
    SettingsFile->SetString(sidLanguageLetter, "e");
    LoadLanguage();
    ProgramFolder = program;
    TKeyboardLayoutDLG &dialog = Open();
    for (bool dark : {false, true}) {
        const QString palette = dark ? QStringLiteral("dark") : QStringLiteral("light");
        QApplication::setPalette(dark ? DarkDesktopPalette() : LightDesktopPalette());
        dialog.InstrMapComboBox->PickItem(0);
        dialog.KeyboardComboBox->PickItem(0);
        Click(songForm_, Qt::Key_Z, nkZ);
        Click(songForm_, Qt::Key_C, nkC);
        QApplication::processEvents();
        SaveGrabs(dialog, QStringLiteral("keyboardlayout_piano_%1").arg(palette));
        Click(songForm_, Qt::Key_9, nkKeypad9);
        dialog.InstrMapComboBox->PickItem(1);
        dialog.KeyboardComboBox->PickItem(1);
        Click(songForm_, Qt::Key_3, 89);
        QApplication::processEvents();
        SaveGrabs(dialog, QStringLiteral("keyboardlayout_accordion_%1").arg(palette));
    }
}

} // namespace keyboardlayoutwindow_tests
