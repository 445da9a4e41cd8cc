// The chord-symbol and note spacing pages on a real settings store, driven
// by mouse and keys; and their detail windows from the score options' staff
// and notes pages on a song opened through the program's open path, where
// Cancel leaves the program's settings, their file and the spacing tables,
// and OK commits them so that the open scores and a new session show them.
#include "scoreoptionsfixture.h"
#include "desktoppalettes.h"

#include "controls/buttons/speedbttn.h"
#include "engine/scorepages.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/settingschange.h"
#include "foundation/settingsids.h"
#include "foundation/translate.h"
#include "layout/printsection.h"
#include "layout/scoredata.h"
#include "layout/spacingtables.h"
#include "platform/canvas/recordingcanvas.h"
#include "scoreeditor/forms/scoreeditorform.h"
#include "scoreeditor/page/scoreeditor.h"
#include "settings/chordpage.h"
#include "settings/notenpage.h"
#include "settings/extendedoptionsdlg.h"
#include "settings/spacingpage.h"
#include "settings/spurpage.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>

namespace {

// Clicks the middle of the widget, which suits push buttons and form buttons. A check box wider
// than its label can miss such a click, which is why Tick aims at the left edge.
void Press(QWidget *widget)
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// A check box or radio button clicked on its indicator.
void Tick(QAbstractButton *button)
{
    // Six pixels from the left at half height lies on the indicator in a left-to-right layout,
    // however wide the button is stretched.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

// One example per group in group order, so the whole page compares with a single list.
std::vector<std::string> ExampleTexts(const TScoreOption_Chords_Frame &page)
{
    std::vector<std::string> texts;
    for (int g = 0; g < TScoreOption_Chords_Frame::GroupCount; ++g)
        texts.push_back(page.ExampleText(g));
    return texts;
}

void SelectRow(TScoreOption_Abstand_Frame &page, int row)
{
    QListWidget *list = page.AbstandListBox;
    // The row is scrolled into view first, since the rectangle of a hidden row lies outside the
    // viewport and the click would miss it.
    list->scrollToItem(list->item(row));
    // The click goes to the viewport, the child widget that receives the mouse in an item view;
    // the item rectangle is in its coordinates too.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
}

void Type(QLineEdit *edit, const char *text)
{
    // Typed over the value shown.
    edit->setFocus();
    // With everything selected the first key replaces the old text and the others append. Typing
    // "300" therefore passes through 3 and 30, and the field can react at each key.
    edit->selectAll();
    QTest::keyClicks(edit, QString::fromLatin1(text));
}

// Records page one as text without needing a paint event, so a test can compare the drawing before
// and after a commit.
std::string PageOne(TScoreEditor &editor)
{
    TRecording_Canvas canvas(TScoreEditorBase::LayoutDpi);
    editor.Pages()->PaintPages(1, 1, [&](int) -> TWOX_Canvas & { return canvas; }, [](int) {});
    return canvas.Text();
}

}  // namespace

class DetailPages : public ScoreOptionsTest {
protected:
    // Gives the program's settings store and starts a session without a song the first time it is
    // needed. Later calls in the same test return the same store, so values set earlier stay.
    TConfigFile &Store()
    {
        if (!session_)
            Start(false);
        return *SettingsFile;
    }
};

// ---- The chord-symbol page ----

TEST_F(DetailPages, ANewStoreShowsTheFirstFormsAndLoadingCreatesTheChordIds)
{
    // This store is used in memory: nothing in the test loads or saves it, so the file name plays
    // no part.
    TConfigFile store("unused.cfd", SettingsFileVersion);
    TScoreOption_Chords_Frame page(nullptr);
    page.InitPage();
    // The box is unchecked until the load, then checked: the true comes from the default that
    // loading an empty store supplies.
    EXPECT_FALSE(page.VantoFontCheck->isChecked());
    page.LoadFromConfig(store);
    EXPECT_EQ(ExampleTexts(page), (std::vector<std::string>{"Gj7", "Gm", "Gsus", "G'", "G#", "G9", "G5"}));
    EXPECT_TRUE(page.VantoFontCheck->isChecked());
    EXPECT_TRUE(page.hCheck->isChecked());
    for (int32_t id = 1720; id <= 1729; ++id) {
        // An id may be held as an integer or as a boolean, so both kinds are looked up. Loading
        // alone must have created the ids from 1720 to 1729 except 1728.
        const bool present = store.FindItem(id, TConfigInteger::ItemKind) || store.FindItem(id, TConfigBoolean::ItemKind);
        EXPECT_EQ(present, id != 1728) << id;
    }
}

TEST_F(DetailPages, ChordFormsAreChosenByMouseStoredAndLoaded)
{
    TConfigFile store("unused.cfd", SettingsFileVersion);
    TScoreOption_Chords_Frame page(nullptr);
    // The page gets a size and is shown so that its buttons have real positions for the mouse
    // clicks.
    page.resize(600, 400);
    page.show();
    page.LoadFromConfig(store);
    // Each group: its last button pressed shows its example and stores its number.
    for (int g = 0; g < TScoreOption_Chords_Frame::GroupCount; ++g) {
        const auto &group = TScoreOption_Chords_Frame::Groups[size_t(g)];
        Press(page.Buttons[size_t(g)].back());
        EXPECT_EQ(page.ExampleText(g), group.Forms.back().Example);
        // Form numbers count from zero, so the last button of a group with four forms has the
        // value 3.
        EXPECT_EQ(page.GroupValue(g), int32_t(group.Forms.size()) - 1);
    }
    Press(page.Buttons[1][2]);   // "min"
    EXPECT_EQ(page.ExampleText(1), "Gmin");
    // The forms of a group exclude each other: with button 2 down, button 3 must be up.
    EXPECT_EQ(page.Buttons[1][3]->Down(), false);
    page.SaveToConfig(store);
    // Id 1721 belongs to group 1, and 2 is the index of the "min" button pressed above.
    EXPECT_EQ(store.GetInteger(1721, 0), 2);
    EXPECT_EQ(store.GetInteger(1729, 0), 1);

    TScoreOption_Chords_Frame again(nullptr);
    // The store is changed behind the first page and read by a second one, so the example can come
    // from nowhere but the stored number.
    store.SetInteger(1721, 3);
    again.LoadFromConfig(store);
    EXPECT_EQ(again.ExampleText(1), "G*");
}

TEST_F(DetailPages, AStoredValueWithoutAButtonLeavesTheGroupAndAChangeIsReported)
{
    // Act runs between two saves, and Changed is what the second save must report.
    struct TCase {
        const char *What;
        std::function<void(TScoreOption_Chords_Frame &)> Act;
        bool Changed;
    };
    const TCase cases[] = {
        {"nothing", [](TScoreOption_Chords_Frame &) {}, false},
        {"the form shown pressed again", [](TScoreOption_Chords_Frame &p) { Press(p.Buttons[0][0]); }, false},
        {"hCheck unchecked", [](TScoreOption_Chords_Frame &p) { Tick(p.hCheck); }, true},
        {"the chord font unchecked", [](TScoreOption_Chords_Frame &p) { Tick(p.VantoFontCheck); }, true},
        {"a ninth form", [](TScoreOption_Chords_Frame &p) { Press(p.Buttons[5][1]); }, true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.What);
        TConfigFile store("unused.cfd", SettingsFileVersion);
        // No button of group 0 has the number 7. The load must pass over it and leave the first
        // button down, as the next checks expect.
        store.AddInteger(1720, 7);
        TScoreOption_Chords_Frame page(nullptr);
        page.InitPage();
        page.resize(600, 400);
        page.show();
        page.LoadFromConfig(store);
        EXPECT_TRUE(page.Buttons[0][0]->Down());
        EXPECT_EQ(page.ExampleText(0), "Gj7");
        // The first store writes the button that is down over the odd value.
        EXPECT_TRUE(page.SaveToConfigReportChange(store));
        // The fallback -1 tells a missing item from a stored 0.
        EXPECT_EQ(store.GetInteger(1720, -1), 0);
        c.Act(page);
        // The first save has already replaced the 7 by 0, so this one compares with a store that
        // matches the page. Pressing the button that is already down therefore reports nothing.
        EXPECT_EQ(page.SaveToConfigReportChange(store), c.Changed);
    }
}

// ---- The note spacing page ----

TEST_F(DetailPages, TheResetButtonsFillThePagesCopyWithThePresets)
{
    TConfigFile &store = Store();
    // The process-wide table starts from a known style, and the next line takes a copy by value to
    // compare with at the end.
    SetSpacingStyle(ssStandard, nullptr);
    const TSpacingWidthTable tables = SpacingWidthTable;
    TScoreOption_Abstand_Frame page(nullptr);
    page.InitPage();
    page.resize(500, 500);
    page.show();
    // The user style is stored before the load because the reset buttons are enabled under that
    // style alone.
    store.SetInteger(sidSpacingStyle, ssUser);
    page.LoadFromConfig(store, true);
    ASSERT_TRUE(page.ReloadEng->isEnabled());
    // Row is the position in the list and Values holds one width per preset. Row 19, the "16",
    // runs 40, 43, 59 from narrow to wide.
    struct TRow {
        const char *Name;
        int Row;
        std::array<int32_t, 3> Values;   // narrow, standard, wide
    };
    const TRow rows[] = {
        {"1", 1, {117, 144, 198}},           {"16", 19, {40, 43, 59}},
        {"Dot 1", 0, {134, 163, 224}},       {"DoubleDot 2", 2, {120, 144, 197}},
        {"Triplet 16", 21, {39, 42, 58}},    {"MultiRest", 25, {160, 160, 160}},
        {"HeadShift", 30, {17, 19, 26}},     {"ShortHeaderLength", 31, {36, 38, 53}},
        {"ShortFooderLength", 34, {-8, -9, -13}}, {"TuneChangeLength", 36, {2, 2, 3}},
    };
    // The buttons stand in the same order as Values, so one index picks both the button and the
    // expected width.
    QPushButton *buttons[] = {page.ReloadEng, page.ReloadNormal, page.ReloadWeit};
    for (int style = 0; style < 3; ++style) {
        Press(buttons[style]);
        for (const TRow &r : rows) {
            SCOPED_TRACE(std::string(r.Name) + " in style " + std::to_string(style));
            EXPECT_STREQ(TScoreOption_Abstand_Frame::RowNames[size_t(r.Row)], r.Name);
            EXPECT_EQ(page.Rows()[size_t(r.Row)], r.Values[size_t(style)]);
            // A list item holds the number, a semicolon and the title, with the title converted
            // from the code page to UTF-8. Row 19 in the narrow style starts with "40;".
            EXPECT_EQ(page.AbstandListBox->item(r.Row)->text().toStdString(),
                      std::to_string(r.Values[size_t(style)]) + ";" +
                          CodePageToUtf8(TScoreOption_Abstand_Frame::RowTitle(r.Row)));
        }
    }
    // Nothing reaches the program's tables or the store before a commit.
    EXPECT_EQ(SpacingWidthTable, tables);
    // The wide preset pressed last shows 198 in row 1 of the page, while the store keeps the
    // standard 144.
    EXPECT_EQ(store.GetInteger(sidSpacingW1, 0), 144);
}

TEST_F(DetailPages, TypedValuesKeepToTheirRowsRange)
{
    TConfigFile &store = Store();
    // The value field is tried under the user style, the one style in which lengths can be edited.
    store.SetInteger(sidSpacingStyle, ssUser);
    struct TCase {
        int Row;
        const char *Typed;
        int32_t Value;
    };
    // The limits depend on the row. In row 1 "300" ends as 30 because the third digit is not
    // taken, while 255 passes and 0 is raised to 1. Row 34 holds -300 at -250, row 36 accepts 0,
    // and row 33 turns 251 into 25.
    const TCase cases[] = {
        {1, "300", 30},   {1, "0", 1},       {1, "255", 255},  {1, "250", 250},
        {25, "256", 25},  {31, "-20", -20},  {34, "-9", -9},   {34, "-300", -250},
        {32, "120", 120}, {36, "0", 0},      {33, "251", 25},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(std::string(TScoreOption_Abstand_Frame::RowNames[size_t(c.Row)]) + " typed " + c.Typed);
        // Each case gets a fresh page loaded from the unchanged store, so no value typed earlier
        // carries over.
        TScoreOption_Abstand_Frame page(nullptr);
        page.resize(500, 500);
        page.show();
        page.LoadFromConfig(store, true);
        SelectRow(page, c.Row);
        Type(page.Abstandwert, c.Typed);
        EXPECT_EQ(page.Rows()[size_t(c.Row)], c.Value);
        EXPECT_EQ(page.Abstandwert->text().toStdString(), std::to_string(c.Value));
        // After a correction the cursor must stand at the end, so that the next key continues the
        // number.
        EXPECT_EQ(page.Abstandwert->cursorPosition(), page.Abstandwert->text().size());
    }
}

TEST_F(DetailPages, TheStyleAndTheUserTableAreStoredApart)
{
    TConfigFile &store = Store();
    store.SetInteger(sidSpacingStyle, ssStandard);
    TScoreOption_Abstand_Frame page(nullptr);
    page.resize(500, 500);
    page.show();
    // Settings mode: the wide style at OK; the user table stays as it was.
    page.LoadFromConfig(store, true);
    // The rows are read before anything is ticked, as the measure for a user table left untouched.
    const TSpacingRows before = ReadSpacingRows(store);
    Tick(page.WeiteRadioButton);
    // A preset style locks the list, so its lengths cannot be edited under a style that would not
    // use them.
    EXPECT_FALSE(page.AbstandListBox->isEnabled());
    page.SaveToConfig(store, true);
    EXPECT_EQ(store.GetInteger(sidSpacingStyle, -1), ssWide);
    EXPECT_EQ(ReadSpacingRows(store), before);
    // The user style: an edited length goes under its own id.
    Tick(page.UserRadioButton);
    ASSERT_TRUE(page.AbstandListBox->isEnabled());
    SelectRow(page, 32);
    Type(page.Abstandwert, "95");
    // SaveTable writes the lengths and leaves the style alone: the user button is ticked, yet the
    // store still says wide afterwards. Row 32 is kept under id 2601.
    page.SaveTable(store);
    EXPECT_EQ(store.GetInteger(2601, 0), 95);
    EXPECT_EQ(store.GetInteger(sidSpacingStyle, -1), ssWide) << "the table alone";
}

TEST_F(DetailPages, LoadingTheUserStyleEnablesTheListAndTheOthersLeaveItDisabled)
{
    TConfigFile &store = Store();
    // The 7 stands for a stored style that has no radio button; it must leave the list disabled.
    for (int32_t style : {int32_t(ssNarrow), int32_t(ssStandard), int32_t(ssWide), int32_t(ssUser), 7}) {
        SCOPED_TRACE(style);
        store.SetInteger(sidSpacingStyle, style);
        TScoreOption_Abstand_Frame page(nullptr);
        page.LoadFromConfig(store, true);
        const bool user = style == ssUser;
        EXPECT_EQ(page.AbstandListBox->isEnabled(), user);
        for (QPushButton *button : {page.ReloadEng, page.ReloadNormal, page.ReloadWeit})
            EXPECT_EQ(button->isEnabled(), user);
        // CheckedStyle gives -1 when no button is checked, which is expected for 7 because it lies
        // above ssUser.
        EXPECT_EQ(page.CheckedStyle(), style <= ssUser ? style : -1);
    }
    // The loop ends with 7 in the program's store, so a valid style is put back.
    store.SetInteger(sidSpacingStyle, ssStandard);
}

// ---- From the score options ----

TEST_F(DetailPages, ChordAndSpacingWindowsCommitOnlyAtTheScoreOptionsOk)
{
    Open("bach_846.mid");
    // The program lays scores out with the user table.
    TConfigFile &store = *SettingsFile;
    store.SetInteger(sidSpacingStyle, ssUser);
    WriteSpacingRows(store, PresetSpacingRows(ssStandard));
    // The minor form starts at 0, so the 2 chosen in the chord window is a real change.
    store.SetInteger(1721, 0);
    store.Save();
    // The order matters here: the rows are stored first, then the global table is filled from
    // them, then the change is published so that the open score follows. The baselines below are
    // taken after that.
    SetSpacingStyle(ssUser, &store);
    SettingsChanges().Publish({{sidSpacingStyle}});
    const std::string file = ReadFileBytes(store.Path());
    // A copy by value, since the global table itself changes at OK.
    const TSpacingWidthTable tables = SpacingWidthTable;
    TScoreEditor &editor = *Score().EditorForm()->PageEditor();
    const std::string drawn = PageOne(editor);
    const std::string bytes = Bytes();

    // The windows' choices: "min" for minor chords; the user style with a
    // wider sixteenth note.
    const auto chooseChords = [](QWidget &widget) {
        // The cast to a reference throws if some other dialog has opened, so the step cannot run
        // on the wrong window.
        auto &dialog = dynamic_cast<TD_ExtendetOptions &>(widget);
        ASSERT_EQ(dialog.PageType(), TD_ExtendetOptions::ptChords);
        EXPECT_TRUE(dialog.ChordsFrame->isVisible());
        EXPECT_FALSE(dialog.SpacingFrame->isVisible());
        EXPECT_FALSE(dialog.NoteLabel->isVisible());
        // Group 1, button 2 is the form kept under id 1721.
        Press(dialog.ChordsFrame->Buttons[1][2]);
        Press(dialog.OkBtn);
    };
    const auto chooseSpacing = [](QWidget &widget) {
        auto &dialog = dynamic_cast<TD_ExtendetOptions &>(widget);
        ASSERT_EQ(dialog.PageType(), TD_ExtendetOptions::ptSpacing);
        EXPECT_TRUE(dialog.SpacingFrame->isVisible());
        EXPECT_FALSE(dialog.ChordsFrame->isVisible());
        EXPECT_FALSE(dialog.NoteLabel->text().isEmpty());
        EXPECT_TRUE(dialog.NoteLabel->isVisible());
        TScoreOption_Abstand_Frame &frame = *dialog.SpacingFrame;
        Tick(frame.UserRadioButton);
        // Row 19 is the sixteenth note, 43 wide in the standard preset written above; typing 90
        // makes the change visible in the drawing.
        SelectRow(frame, 19);
        Type(frame.Abstandwert, "90");
        Press(dialog.OkBtn);
    };
    const auto openBoth = [&](TScoreOptionsDlg &d) {
        d.SelectPage(2);
        // The inner driver is set up before the press, because the press opens a second modal
        // window on top of the score options and returns once that has closed.
        TModalDriver chords({chooseChords});
        ASSERT_TRUE(d.SpurFrame->AkkordExtBtn->isVisible());
        Press(d.SpurFrame->AkkordExtBtn);
        EXPECT_TRUE(chords.Done());
        d.SelectPage(3);
        TModalDriver spacing({chooseSpacing});
        ASSERT_TRUE(d.NotenFrame->DetailDichteBttn->isVisible());
        Press(d.NotenFrame->DetailDichteBttn);
        EXPECT_TRUE(spacing.Done());
        // Accepting the window with the user style must show at once on the notes page, though
        // nothing is committed yet.
        EXPECT_TRUE(d.NotenFrame->benutzerCheck->isChecked());
    };

    // Cancel: the store, its file, the tables and the drawing stay.
    Options(2, [&](TScoreOptionsDlg &d) {
        // Both windows are closed with their own OK here, so the Cancel that follows has pending
        // choices to throw away.
        openBoth(d);
        Press(d.CancelBtn);
    });
    QCoreApplication::processEvents();
    EXPECT_EQ(store.GetInteger(1721, -1), 0);
    // 43 is the standard width of row 19; a leaked choice would read 90.
    EXPECT_EQ(store.GetInteger(sidSpacingW19, -1), 43);
    EXPECT_EQ(ReadFileBytes(store.Path()), file);
    EXPECT_EQ(SpacingWidthTable, tables);
    EXPECT_TRUE(PageOne(editor) == drawn);
    EXPECT_EQ(Bytes(), bytes);

    // OK: the store and its file hold them, the tables follow, the page shows them.
    Options(2, [&](TScoreOptionsDlg &d) {
        openBoth(d);
        Press(d.OkBtn);
    });
    // Pending events run first so that the open editor has dealt with the commit before its page
    // is recorded.
    QCoreApplication::processEvents();
    EXPECT_EQ(store.GetInteger(1721, -1), 2);
    EXPECT_EQ(store.GetInteger(sidSpacingW19, -1), 90);
    EXPECT_EQ(SpacingWidthTable[19], 90);
    // A second store object reads the file afresh, which proves that the values were written and
    // are not just held in memory.
    const auto onDisk = std::make_unique<TConfigFile>(store.Path(), SettingsFileVersion);
    onDisk->Load();
    EXPECT_EQ(onDisk->GetInteger(1721, -1), 2);
    EXPECT_EQ(onDisk->GetInteger(sidSpacingW19, -1), 90);
    // The user style is the arrangement's choice: one undo step for it.
    EXPECT_EQ(Score().CurrentScoreData()->PrintSection->NotSpace, ssUser);
    EXPECT_TRUE(PageOne(editor) != drawn);
    // The store and the process-wide table go back to the standard style, so tests that run later
    // in this process do not inherit the 90.
    SettingsFile->SetInteger(sidSpacingStyle, ssStandard);
    SetSpacingStyle(ssStandard, nullptr);
}

TEST_F(DetailPages, BothWindowsWorkByKeysAlone)
{
    TConfigFile &store = Store();
    store.SetInteger(sidSpacingStyle, ssStandard);
    // The sus4 group starts at its first form, so the 1 read back later must come from the key
    // press.
    store.SetInteger(1722, 0);
    // Chords: Tab to the sus4 row's second form, Space, Enter for OK.
    {
        TD_ExtendetOptions dialog(nullptr);
        dialog.ShowFrame(TD_ExtendetOptions::ptChords);
        dialog.ChordsFrame->LoadFromConfig(store);
        dialog.show();
        // Keyboard focus needs a window that is really on screen, so the test waits for it before
        // moving the focus.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        dialog.ChordsFrame->Buttons[0][0]->setFocus();
        TC2_SpeedBttn *target = dialog.ChordsFrame->Buttons[2][1];
        // Tab goes to whichever widget has the focus at that moment. The limit of 40 turns a
        // broken tab order into a failed assertion instead of an endless loop.
        for (int i = 0; i < 40 && QApplication::focusWidget() != target; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), target);
        QTest::keyClick(target, Qt::Key_Space);
        EXPECT_EQ(dialog.ChordsFrame->ExampleText(2), "Gsus4");
        QTest::keyClick(target, Qt::Key_Return);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        // The dialog was opened without the score options around it, so the test stores the frame
        // itself.
        dialog.ChordsFrame->SaveToConfig(store);
        EXPECT_EQ(store.GetInteger(1722, -1), 1);
    }
    // Spacing: the user style by arrow keys, a row by arrows, its value typed,
    // Escape drops the window.
    {
        TD_ExtendetOptions dialog(nullptr);
        dialog.ShowFrame(TD_ExtendetOptions::ptSpacing);
        TScoreOption_Abstand_Frame &frame = *dialog.SpacingFrame;
        frame.LoadFromConfig(store, true);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        frame.StandardRadioButton->setFocus();
        QTest::keyClick(frame.StandardRadioButton, Qt::Key_Right);
        // Each Right moves the focus and the check together, from standard to wide to user. The
        // second key therefore goes to the focused button and not to the first one.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        EXPECT_TRUE(frame.UserRadioButton->isChecked());
        EXPECT_TRUE(frame.AbstandListBox->isEnabled());
        frame.AbstandListBox->setFocus();
        QTest::keyClick(frame.AbstandListBox, Qt::Key_Home);
        QTest::keyClick(frame.AbstandListBox, Qt::Key_Down);
        EXPECT_EQ(frame.AbstandListBox->currentRow(), 1);
        // Row 1 shows the standard width 144, which the key presses below shorten digit by digit.
        EXPECT_EQ(frame.Abstandwert->text(), QStringLiteral("144"));
        QTest::keyClick(frame.AbstandListBox, Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), frame.Abstandwert);
        // End drops any selection and puts the cursor behind the last digit, so one Backspace
        // turns 144 into 14.
        QTest::keyClick(frame.Abstandwert, Qt::Key_End);
        QTest::keyClick(frame.Abstandwert, Qt::Key_Backspace);
        EXPECT_EQ(frame.Rows()[1], 14);
        QTest::keyClick(frame.Abstandwert, Qt::Key_Backspace);
        EXPECT_EQ(frame.Rows()[1], 1) << "an empty width gives 1";
        QTest::keyClick(frame.Abstandwert, Qt::Key_Escape);
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
}

TEST_F(DetailPages, EachFrameOfTheExtendedOptionsIsSavedAsAPictureToLookAt)
{
    const QString folder = qEnvironmentVariable("SONAVIA_SAVE_GRABS");
    if (folder.isEmpty())
        GTEST_SKIP() << "SONAVIA_SAVE_GRABS not set";
    TConfigFile &store = Store();
    store.SetString(sidLanguageLetter, "e");
    LoadLanguage();
    RegisterProgramFonts(FromQString(qEnvironmentVariable("SONAVIA_PROGRAM_DIR")) + "/");
    // Under the user style the spacing list and its reset buttons are enabled, so the pictures
    // show them that way.
    store.SetInteger(sidSpacingStyle, ssUser);
    // The palette belongs to the whole application and is put back after the loops.
    const QPalette saved = QApplication::palette();
    for (auto [look, palette] : {std::pair{"light", LightDesktopPalette()}, std::pair{"dark", DarkDesktopPalette()}}) {
        QApplication::setPalette(palette);
        for (auto [name, kind] : {std::pair{"chords", TD_ExtendetOptions::ptChords},
                                  std::pair{"notation", TD_ExtendetOptions::ptNotation},
                                  std::pair{"spacing", TD_ExtendetOptions::ptSpacing}}) {
            TD_ExtendetOptions dialog(nullptr);
            dialog.ShowFrame(kind);
            // Both frames are loaded for every kind, although the dialog shows one at a time; this
            // keeps the loop free of special cases.
            dialog.ChordsFrame->LoadFromConfig(store);
            dialog.SpacingFrame->LoadFromConfig(store, true);
            dialog.SpacingFrame->AbstandListBox->setCurrentRow(2);
            dialog.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
            for (int ratio : {1, 2}) {
                // A pixmap is sized in device pixels. With ratio 2 a dialog of 400 by 300 gets 800
                // by 600 pixels, and the ratio set next makes render() fill them at double scale.
                QPixmap picture(dialog.size() * ratio);
                picture.setDevicePixelRatio(ratio);
                dialog.render(&picture);
                // The name carries the frame, the look and the ratio, such as
                // detail-chords-dark-x2.png, so no picture overwrites another.
                picture.save(QStringLiteral("%1/detail-%2-%3-x%4.png").arg(folder, name, look).arg(ratio));
            }
        }
    }
    QApplication::setPalette(saved);
    store.SetInteger(sidSpacingStyle, ssStandard);
}
