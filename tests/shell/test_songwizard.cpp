// The new-song wizard: the instrument count, the track entries and their
// list buttons, the metre, groupings and alla breve, the number edits, the
// free paper, band songs, and a new song through the main window that takes
// the tracks and the paper chosen.
#include "controls/displays/tunegroup.h"
#include "shellfixture.h"
#include "savegrabs.h"
#include "modaldriver.h"

#include "controls/displays/printpaper.h"
#include "controls/displays/tunegroup.h"
#include "controls/buttons/speedbttn.h"
#include "controls/displays/tunegroup.h"
#include "desktoppalettes.h"
#include "document/arrangement.h"
#include "document/files/templates.h"
#include "document/song.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/pageunits.h"
#include "foundation/settingsids.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "notation/harmonicalayout.h"
#include "notation/harmonicalibrary.h"
#include "settings/transppage.h"
#include "foundation/translate.h"
#include "platform/canvas/recordingcanvas.h"
#include "shell/dialogs/songwizarddlg.h"
#include "shell/song/songwindow.h"
#include "song/instruments/instrlib.h"
#include "support/golden.h"
#include "support/fixedmetrics.h"
#include "scoreeditor/output/pageoutput.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStyle>
#include <QRadioButton>
#include <QSlider>
#include <QStandardItemModel>
#include <QPixmap>
#include <QTest>
#include <QTimer>

#include <memory>

// Holds a wizard that is driven by direct calls, without a modal loop, and the layout it works on.
// Tests act on the wizard and then read the result from the layout.
class SongWizard : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // Comes before the layout, because that is built from the settings file and the instrument
        // library of the started session.
        Start(false);
        layout_ = std::make_unique<TLayout>(SongsFolder + "Layout", "Noname.lot", SettingsFile.get(), InstrLib.get());
        wizard_ = std::make_unique<TSongWizardDlg>();
        wizard_->SetupTemplate(*layout_);
    }
    void TearDown() override
    {
        // The wizard goes first, as it works on the layout it was given in SetUp. Both go before
        // the shell's teardown ends the session.
        wizard_.reset();
        layout_.reset();
        ShellTest::TearDown();
    }
    // The wizard on page 2 with n instruments.
    void ToTracks(int n)
    {
        // This button sets the count to one, so n - 1 further clicks make n. Next then creates the
        // entries and opens page 2. A failed ASSERT here ends only the helper, not the test that
        // called it.
        wizard_->SingelInstrumentBtnClick();
        for (int i = 1; i < n; ++i)
            wizard_->AddInstrumentBtnClick();
        wizard_->NextBtnClick();
        ASSERT_EQ(wizard_->Page(), 2);
    }
    // The names in list order, so one comparison covers inserting, deleting and moving.
    std::vector<std::string> TrackNames() const
    {
        std::vector<std::string> names;
        for (int i = 0; i < layout_->Tracks.Count(); ++i)
            names.push_back(layout_->Tracks.Track(i)->Name);
        return names;
    }
    void Select(int row) { wizard_->TrackListBox->setCurrentRow(row); }
    // Types with key events, so that the edit's own handling of input runs as it does for a user.
    // The old text is selected first and replaced by what is typed. An empty string would send no
    // key at all, so Backspace removes the selection instead.
    void Type(QLineEdit *edit, const QString &text)
    {
        edit->setFocus();
        edit->selectAll();
        if (text.isEmpty())
            QTest::keyClick(edit, Qt::Key_Backspace);
        else
            QTest::keyClicks(edit, text);
    }
    std::unique_ptr<TLayout> layout_;
    std::unique_ptr<TSongWizardDlg> wizard_;
};

TEST(SongWizardRules, NotationSizeFollowsTheInstrumentCount)
{
    // One and two instruments keep the size they had. For three, 150 comes down to 120, while five
    // keep 90, so a smaller size is not raised there. From six to eight it becomes 100 even from
    // 60, then 80 for nine to fourteen and 70 from fifteen on.
    const struct {
        int count, before, after;
    } cases[] = {{1, 104, 104}, {2, 150, 150}, {3, 150, 120}, {5, 90, 90},   {6, 150, 100},
                 {8, 60, 100},  {9, 104, 80},  {14, 104, 80}, {15, 104, 70}, {48, 104, 70}};
    for (const auto &c : cases)
        EXPECT_EQ(NotationSizeForCount(c.count, c.before), c.after) << c.count;
}

TEST(SongWizardRules, NumberEditsKeepDigitsAndOneSeparator)
{
    // Both a comma and a point are turned into the locale's own separator, so the expected texts
    // are put together from it. For "1,5" the text counts as changed only where the locale does
    // not use the comma.
    const QString point = QLocale().decimalPoint();
    const struct {
        // In "1.5.2" the second separator is dropped but the digit behind it stays, which gives 1,
        // separator, 52. Letters and the minus sign are dropped as well.
        QString typed, kept;
        bool changed;
    } cases[] = {{"12", "12", false}, {"12a", "12", true},         {"-5", "5", true},
                 {"1,5", "1" + point + "5", point != ","}, {"1.5.2", "1" + point + "52", true}, {"", "", false}};
    for (const auto &c : cases) {
        bool changed = false;
        EXPECT_EQ(CleanedNumberText(c.typed, changed), c.kept) << c.typed.toStdString();
        EXPECT_EQ(changed, c.changed) << c.typed.toStdString();
    }
}

TEST_F(SongWizard, TheInstrumentCountStopsAt48AndNextMakesThatManyEntries)
{
    // The wizard starts with one instrument, so 47 clicks bring it to 48.
    for (int i = 0; i < 47; ++i)
        wizard_->AddInstrumentBtnClick();
    EXPECT_EQ(wizard_->InstrumentCount(), 48);
    EXPECT_FALSE(wizard_->AddInstrumentBtn->isEnabled());
    // Calling the handler directly goes past the disabled button, so this shows that the handler
    // keeps the limit by itself.
    wizard_->AddInstrumentBtnClick();
    EXPECT_EQ(wizard_->InstrumentCount(), 48);
    wizard_->NextBtnClick();
    EXPECT_EQ(layout_->Tracks.Count(), 48);
    // The size the table above gives for 48 instruments, now seen in the layout after Next.
    EXPECT_EQ(layout_->Scale, 70);
    // With 48 entries the list takes no more.
    EXPECT_FALSE(wizard_->Page2InsBtn->isEnabled());
    wizard_->Page2InsBtnClick();
    EXPECT_EQ(layout_->Tracks.Count(), 48);
}

TEST_F(SongWizard, LoweringTheCountOnPageOneRemovesTheLastEntries)
{
    ToTracks(5);
    wizard_->BackBtnClick();
    // Five entries less three leave two. They are taken from the end, so the first two keep their
    // names.
    for (int i = 0; i < 3; ++i)
        wizard_->DelInstrBtnClick();
    wizard_->NextBtnClick();
    EXPECT_EQ(TrackNames(), (std::vector<std::string>{"Instrument 1", "Instrument 2"}));
}

TEST_F(SongWizard, ListButtonsInsertDeleteAndMoveAndTheCountFollows)
{
    ToTracks(3);
    // The steps build on each other, each starting from the list the one before left. Inserting
    // after row 1 puts "New" at row 2, which moves "Instrument 3" to row 3; "up" on row 3 then
    // swaps the two.
    const struct {
        const char *what;
        int select;   // -1: nothing selected
        // A pointer to the handler, so that one loop can press a different button for each row of
        // the table.
        void (TSongWizardDlg::*button)();
        std::vector<std::string> names;
    } steps[] = {
        {"insert without a selection appends", -1, &TSongWizardDlg::Page2InsBtnClick,
         {"Instrument 1", "Instrument 2", "Instrument 3", "New"}},
        {"insert after the second", 1, &TSongWizardDlg::Page2InsBtnClick,
         {"Instrument 1", "Instrument 2", "New", "Instrument 3", "New"}},
        {"up", 3, &TSongWizardDlg::Page2UpBtnClick, {"Instrument 1", "Instrument 2", "Instrument 3", "New", "New"}},
        {"down", 0, &TSongWizardDlg::Page2DownBtnClick, {"Instrument 2", "Instrument 1", "Instrument 3", "New", "New"}},
        {"delete", 4, &TSongWizardDlg::Page2DelBtnClick, {"Instrument 2", "Instrument 1", "Instrument 3", "New"}},
    };
    for (const auto &step : steps) {
        if (step.select < 0)
            wizard_->TrackListBox->setCurrentRow(-1);
        else
            Select(step.select);
        (wizard_.get()->*step.button)();
        EXPECT_EQ(TrackNames(), step.names) << step.what;
        EXPECT_EQ(wizard_->InstrumentCount(), int(step.names.size())) << step.what;
    }
    // Back and Next keep what the list holds.
    wizard_->BackBtnClick();
    // Going back and forth must not build the entries anew while the count is unchanged. The names
    // and the order made by hand would be lost.
    wizard_->NextBtnClick();
    EXPECT_EQ(TrackNames(), steps[4].names);
}

TEST_F(SongWizard, TheLastEntryIsNeverGroupedWithAStaffBelow)
{
    ToTracks(3);
    // With three entries the first two are grouped with the staff below them from the start. The
    // last has no staff below, so its box is off and cannot be used.
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(layout_->Tracks.Track(i)->Grouped) << i;
    Select(2);
    EXPECT_FALSE(wizard_->CheckGruppierung->isEnabled());
    EXPECT_FALSE(wizard_->CheckGruppierung->isChecked());
    // A grouped entry moved to the last place loses its grouping when shown.
    Select(1);
    EXPECT_TRUE(wizard_->CheckGruppierung->isChecked());
    // Moves "Instrument 2" from row 1 to row 2, the last place. The box was checked just before,
    // so the flag in the layout really has to be cleared by the move.
    wizard_->Page2DownBtnClick();
    EXPECT_EQ(layout_->Tracks.Track(2)->Name, "Instrument 2");
    EXPECT_FALSE(layout_->Tracks.Track(2)->Grouped);
    EXPECT_FALSE(wizard_->CheckGruppierung->isEnabled());
}

TEST_F(SongWizard, TheStaffKindTakesAMapOnlyWhenThePickerChoosesOne)
{
    ToTracks(2);
    Select(0);
    TLayoutTrackObject &entry = *layout_->Tracks.Track(0);
    // The rows run in order on the same entry. The cancelled accordion therefore expects the
    // values of the drum map chosen before it: kind 8, map 3, one line.
    const struct {
        const char *what;
        int button;      // 11 drum map, 16 accordion, 2 another staff
        bool chosen;     // the picker's answer
        int index, lines;
        // The expected staff kind, map number and line count. For the drum map the line count is
        // the picker's own; the accordion staff gets five lines although the picker answers four.
        uint8_t keyType;
        int mapNr, lineCount;
    } cases[] = {
        {"drum map chosen", 11, true, 3, 1, 8, 3, 1},
        {"accordion cancelled keeps the drum map", 16, false, 2, 5, 8, 3, 1},
        {"accordion chosen", 16, true, 2, 4, 12, 2, 5},
        {"another staff drops the map", 2, true, 0, 5, 1, 0, 5},
    };
    for (const auto &c : cases) {
        // Stands in for the picker dialog, which would otherwise open and wait for input. It is
        // set anew for each row, because it refers to the row of the current pass.
        wizard_->PickMap = [&](int, int &index, int &lines) {
            index = c.index;
            lines = c.lines;
            return c.chosen;
        };
        wizard_->KeyTypeChosen(c.button);
        EXPECT_EQ(entry.StaffKind, c.keyType) << c.what;
        EXPECT_EQ(entry.MapNr, c.mapNr) << c.what;
        EXPECT_EQ(entry.Value, c.lineCount) << c.what;
        // Turns the staff kind back into the button that should be down: 8 into 11, 12 into 16, 1
        // into 2. After the cancelled accordion that is the drum button again, not the one just
        // pressed.
        const int shown = entry.StaffKind == 8 ? 11 : entry.StaffKind == 12 ? 16 : entry.StaffKind == 1 ? 2 : 1;
        EXPECT_TRUE(wizard_->KeyButtons[size_t(shown - 1)]->Down()) << c.what;
    }
    // The accordion layout chosen is offered first next time.
    EXPECT_EQ(GetIntegerSetting(*SettingsFile, sidWizardAccordionLayout), 2);
}

TEST_F(SongWizard, MixerValuesAndTranspositionTakeEveryChange)
{
    ToTracks(1);
    Select(0);
    TLayoutTrackObject &entry = *layout_->Tracks.Track(0);
    wizard_->VolScroller->setFocus();
    // Sent as a key, so the change comes through the slider as from a user; setValue further down
    // covers a change made by the program. Both must reach the entry.
    QTest::keyClick(wizard_->VolScroller, Qt::Key_Left);
    EXPECT_EQ(entry.Volume, 99);
    QTest::keyClick(wizard_->PanpotScroller, Qt::Key_End);
    EXPECT_EQ(entry.Pan, 127);
    wizard_->ReverbScroller->setValue(40);
    EXPECT_EQ(entry.Reverb, 40);
    // The rows run from +24 downwards, and the entry keeps the value with the opposite sign: row 0
    // shows "+24" and stores -24, row 24 stores 0.
    wizard_->li5_instrument->setCurrentRow(0);
    EXPECT_EQ(entry.Offset, -24);
    EXPECT_EQ(wizard_->li5_instrument->item(0)->text().toStdString().substr(0, 3), "+24");
    wizard_->li5_instrument->setCurrentRow(24);
    EXPECT_EQ(entry.Offset, 0);
}

// B major is offered once, by the name the chord-root setting gives the note.
TEST_F(SongWizard, TheKeyListNamesBMajorOnceAsTheChordRootSettingDoes)
{
    for (const bool h : {true, false}) {
        SCOPED_TRACE(h ? "H" : "B");
        // Set before the wizard is made, as its key list follows this setting. That is why each
        // pass builds a wizard of its own and does not use the fixture's.
        SettingsFile->SetBoolean(sidChordRootH, h);
        TSongWizardDlg wizard;
        wizard.SetupTemplate(*layout_);
        auto *keys = qobject_cast<QStandardItemModel *>(wizard.TonartComboBox->model());
        ASSERT_TRUE(keys);
        QStringList offered;
        // A key that is not offered may still be in the list as a disabled item, so the items are
        // asked and not merely counted. Spaces used to pad the text are removed before comparing.
        for (int i = 0; i < keys->rowCount(); ++i)
            if (keys->item(i)->isEnabled() && keys->item(i)->text().contains(QStringLiteral("(5#)")))
                offered << keys->item(i)->text().simplified();
        EXPECT_EQ(offered, QStringList{QLatin1String(h ? "H (5#)" : "B (5#)")});
        // Stepping on from B flat comes to the one offered.
        wizard.TonartComboBox->setCurrentIndex(12);
        // The Down key passes over disabled items, so it must land on the one B major that is
        // offered, under either name.
        QTest::keyClick(wizard.TonartComboBox, Qt::Key_Down);
        EXPECT_EQ(wizard.TonartComboBox->currentText().simplified(), offered.value(0));
    }
}

TEST_F(SongWizard, MetreChangesRefillTheGroupingsAndAllaBreve)
{
    ToTracks(1);
    wizard_->NextBtnClick();
    // Chooses a metre by its text and then calls the change handler directly, so the groupings and
    // the alla breve box are up to date when it returns.
    auto chooseMetre = [&](const char *metre) {
        wizard_->TaktartComboBox->setCurrentIndex(wizard_->TaktartComboBox->findText(QLatin1String(metre)));
        wizard_->TaktartComboBoxChange();
    };
    chooseMetre("7/8");
    EXPECT_EQ(wizard_->TaktaufteilungsBox->count(), 6);
    // The first of the six groupings is selected when the list has been filled anew.
    EXPECT_EQ(wizard_->TaktaufteilungsBox->currentText(), QStringLiteral("3-3-1"));
    EXPECT_TRUE(wizard_->TaktaufteilungsBox->isEnabled());
    // A grouping other than the first is chosen on purpose. Changing to 3/4, which has no choice
    // of groupings, must drop it, and the layout ends with Subdivision 0.
    wizard_->TaktaufteilungsBox->setCurrentIndex(2);
    chooseMetre("3/4");
    EXPECT_FALSE(wizard_->TaktaufteilungsBox->isEnabled());
    chooseMetre("4/4");
    EXPECT_TRUE(wizard_->AllaBreveCheck->isEnabled());
    // Checked in 4/4 so that the change to 3/4 has something to undo: the box must be cleared
    // there as well as disabled.
    wizard_->AllaBreveCheck->setChecked(true);
    chooseMetre("3/4");
    EXPECT_FALSE(wizard_->AllaBreveCheck->isEnabled());
    EXPECT_FALSE(wizard_->AllaBreveCheck->isChecked());
    wizard_->TakeOver();
    EXPECT_EQ(layout_->Subdivision, 0);
    EXPECT_EQ(layout_->Numerator, 3);
    EXPECT_EQ(layout_->Denominator, 4);
}

TEST_F(SongWizard, MarginsKeepTheTemplateWhenEmptyAndFinishWaitsWithoutRoom)
{
    ToTracks(1);
    wizard_->NextBtnClick();
    QLineEdit *top = wizard_->MarginEdits[0];
    QLineEdit *left = wizard_->MarginEdits[2];
    // Kept before anything is typed, to compare with after the edit has been emptied.
    const int32_t templateTop = layout_->TopBorder;
    // The rows run in order and earlier margins stay in force. The left margin of 100 still stands
    // when the last row sets 100 on the other side: together 200 mm, more than the 148 mm the
    // paper is wide.
    const struct {
        QLineEdit *edit;
        QString typed;
        QString shown;
        bool blocked;
    } cases[] = {
        {top, "12a", "12", false},   // the letter is refused with a beep
        {top, "", "", false},        // empty: the template's own value
        {top, "0", "0", false},      // no margin at all
        {top, "150", "150", true},   // beyond 100 mm
        {top, "20", "20", false},
        {left, "100", "100", false},
        {wizard_->MarginEdits[3], "100", "100", true},   // A5 in landscape would leave nothing: named
    };
    wizard_->PageComboBox->setCurrentIndex(1);   // A5: 148 mm across
    wizard_->PaperChanged();
    for (const auto &c : cases) {
        Type(c.edit, c.typed);
        EXPECT_EQ(c.edit->text(), c.shown) << c.typed.toStdString();
        // FinishBlocked gives the reason as text, and an empty text means the wizard may finish.
        // The Next button has to agree with it after each change.
        EXPECT_EQ(!wizard_->FinishBlocked().isEmpty(), c.blocked) << c.typed.toStdString();
        EXPECT_EQ(wizard_->NextBtn->isEnabled(), !c.blocked) << c.typed.toStdString();
        // An emptied edit does not mean a margin of 0, which the row "0" covers. TakeOver leaves
        // the template's value in the layout.
        if (c.typed.isEmpty()) {
            wizard_->TakeOver();
            EXPECT_EQ(layout_->TopBorder, templateTop);
        }
    }
    // Finish waits while there is no room.
    wizard_->NextBtnClick();
    // The handler was called directly, past the disabled button, and still must not end the
    // wizard: no result is set and page 3 stays.
    EXPECT_EQ(wizard_->result(), 0);
    EXPECT_EQ(wizard_->Page(), 3);
    // Now 100 + 10 = 110 of 148 mm are margins, which leaves 38 mm for the staves, so the next
    // click finishes.
    Type(wizard_->MarginEdits[3], "10");
    wizard_->NextBtnClick();
    EXPECT_EQ(wizard_->result(), int(QDialog::Accepted));
    EXPECT_EQ(layout_->TopBorder, MmToUnits(20));
    EXPECT_EQ(layout_->LeftBorder, MmToUnits(100));
}

TEST_F(SongWizard, AFreePortraitSizeIsTurnedOnceForLandscape)
{
    ToTracks(1);
    wizard_->NextBtnClick();
    wizard_->PageComboBox->setCurrentIndex(0);
    wizard_->PaperChanged();
    // For landscape the typed 200 by 300 becomes 300 by 200. If it were turned a second time when
    // taken over, the page would be upright again while the flag says landscape.
    const struct {
        QString width, height;
        bool landscape;
        int32_t pageWidth, pageHeight;
    } cases[] = {
        {"200", "300", false, MmToUnits(200), MmToUnits(300)},
        {"200", "300", true, MmToUnits(300), MmToUnits(200)},
        {"", "", false, MmToUnits(210), MmToUnits(297)},   // empty: A4's size
        {"", "", true, MmToUnits(297), MmToUnits(210)},
    };
    for (const auto &c : cases) {
        // Back to portrait before typing, so that each row starts alike and the sizes typed are
        // those of an upright page.
        wizard_->PortraitRadioButton->click();
        Type(wizard_->WidthEdit, c.width);
        Type(wizard_->HeightEdit, c.height);
        (c.landscape ? wizard_->LandscapeRadioButton : wizard_->PortraitRadioButton)->click();
        wizard_->TakeOver();
        EXPECT_EQ(layout_->PageWidth, c.pageWidth) << c.width.toStdString() << " " << c.landscape;
        EXPECT_EQ(layout_->PageHeight, c.pageHeight) << c.width.toStdString() << " " << c.landscape;
        EXPECT_EQ(layout_->Portrait, !c.landscape);
        // The page type stays that of the free paper, also where empty edits give it the size of
        // A4.
        EXPECT_EQ(layout_->PageType, 0);
    }
}

TEST_F(SongWizard, ABandSongIn68EndsTheWizardWithItsMetre)
{
    wizard_->AddInstrumentBtnClick();
    // Ends the wizard from its first page, without Next. The metre given here must reach the
    // layout all the same.
    wizard_->BandSongChosen(6, 8);
    EXPECT_EQ(wizard_->result(), int(QDialog::Accepted));
    EXPECT_TRUE(wizard_->BandSong());
    EXPECT_EQ(layout_->Numerator, 6);
    EXPECT_EQ(layout_->Denominator, 8);
    // The disabled metres of the menu stay disabled.
    int enabled = 0;
    // Adds one for each enabled entry. Only three metres can be chosen.
    for (QAction *item : wizard_->NeuBandSongMenu->actions())
        enabled += item->isEnabled();
    EXPECT_EQ(enabled, 3);
}

TEST_F(ShellTest, TheNewButtonMakesTheSongTheWizardDescribes)
{
    Start();
    window_->show();
    QTRY_VERIFY(window_->Ready());
    // The whole wizard is filled in within one step, because it is open only while the click on
    // the New button is being handled. The last Next closes it.
    TModalDriver driver({[](QWidget &dialog) {
        auto &wizard = dynamic_cast<TSongWizardDlg &>(dialog);
        wizard.AddInstrumentBtnClick();
        wizard.AddInstrumentBtnClick();
        wizard.NextBtnClick();
        wizard.TrackListBox->setCurrentRow(1);
        // Answers in place of the map picker, so no second dialog opens and the driver needs only
        // the one step.
        wizard.PickMap = [](int, int &index, int &lines) {
            index = 0;
            lines = 5;
            return true;
        };
        wizard.KeyTypeChosen(11);
        wizard.TrackEdit->setText(QStringLiteral("Drums"));
        // setText does not send textEdited; Qt sends that signal only for a user's typing. It is
        // emitted by hand so that the wizard takes the new name into the entry.
        emit wizard.TrackEdit->textEdited(QStringLiteral("Drums"));
        wizard.TrackListBox->setCurrentRow(2);
        // Row 14 stores an offset of -10 in the entry, and the song made from it must have a
        // transposition of 10.
        wizard.li5_instrument->setCurrentRow(14);   // "+10"
        wizard.CheckChords->click();
        wizard.NextBtnClick();
        wizard.SongTitelEdit->setText(QStringLiteral("Wizard song"));
        wizard.PageComboBox->setCurrentIndex(3);   // A3
        wizard.PaperChanged();
        wizard.LandscapeRadioButton->click();
        wizard.NextBtnClick();
    }});
    QTest::mouseClick(window_->Button("NewBttn"), Qt::LeftButton);
    QTRY_VERIFY(window_->SongWindow());
    EXPECT_EQ(driver.Met(), (std::vector<std::string>{"TSongWizardDlg"}));
    TTapeSong &song = HeldSong();
    const TScoreData &score = *song.ArrangeList.Entry(0)->Score;
    // The row chosen in the wizard's list was 3, so the paper's number in the score is not its
    // place in that list.
    EXPECT_EQ(score.PT, 1);   // A3
    EXPECT_FALSE(score.Portrait);
    // A3 in landscape is 420 by 297 mm. At 600 units an inch that is 420 / 25.4 * 600 = 9921 and
    // 297 / 25.4 * 600 = 7016.
    EXPECT_EQ(score.PWith, 9921);
    EXPECT_EQ(score.PHeight, 7016);
    // The entries become the song's tracks from 7 on. The printed staves count from 0, so the
    // third staff below belongs to track 9.
    EXPECT_EQ(song.Track(7)->TrackName, "Instrument 1");
    EXPECT_EQ(song.Track(8)->TrackName, "Drums");
    EXPECT_EQ(song.Track(8)->KeyTyp, 8);
    EXPECT_EQ(song.Track(9)->TrackName, "Instrument 3");
    EXPECT_EQ(song.Track(9)->Transpose, 10);
    EXPECT_EQ(score.PrintSection->PrintTrackList->Track(2)->Transpose, 10);
    EXPECT_EQ(score.PrintSection->PrintTrackList->Track(2)->Chords, song.Track(9)->ChordsOn);
    EXPECT_TRUE(song.Track(9)->ChordsOn);

    // Cancelling makes nothing.
    const int songs = session_->Songs().Count();
    {
        TModalDriver cancel({CancelDialog()});
        QTest::mouseClick(window_->Button("NewBttn"), Qt::LeftButton);
        // Waits for the dialog to have been met and cancelled before the songs are counted again.
        QTRY_VERIFY(cancel.Done());
    }
    EXPECT_EQ(session_->Songs().Count(), songs);
}

TEST_F(ShellTest, TheAccordionStaffTakesTheLayoutChosenInTheMapPicker)
{
    Start();
    window_->show();
    QTRY_VERIFY(window_->Ready());
    // Made anew from the shipped layouts of this session's data folder.
    FreeHarmonicaLibrary();
    const THarmonicaLibrary &library = HarmonicaLibrary();
    // The test picks the second layout, so there must be two at least.
    ASSERT_GE(library.Count(), 2);
    std::string previewed;
    TModalDriver driver({[](QWidget &dialog) {
                             auto *wizard = dynamic_cast<TSongWizardDlg *>(&dialog);
                             wizard->NextBtnClick();
                             wizard->TrackListBox->setCurrentRow(0);
                             // From the wizard's own loop, so that the driver meets the picker.
                             QTimer::singleShot(0, wizard, [wizard] {
                                 // Button 16 stands at index 15. The click opens the picker and
                                 // returns only when that is closed, so the two calls of Next that
                                 // follow act on the entry with its layout already chosen.
                                 QTest::mouseClick(wizard->KeyButtons[15], Qt::LeftButton);   // the accordion staff
                                 wizard->NextBtnClick();
                                 wizard->NextBtnClick();
                             });
                         },
                         [&](QWidget &dialog) {
                             auto &picker = dynamic_cast<TNotenMapWahlDlg &>(dialog);
                             // The same dialog serves note maps and accordion layouts. Here it
                             // must be in the second mode, with the drawn layout visible and the
                             // tuning group hidden.
                             EXPECT_FALSE(picker.NoteMapMode());
                             EXPECT_EQ(FromQString(picker.windowTitle()), TranslateE(8132));
                             EXPECT_TRUE(picker.PaintBox->isVisible());
                             EXPECT_FALSE(picker.TuneGroup->isVisible());
                             ASSERT_EQ(picker.Count(), library.Count());
                             // No accordion layout has been chosen in this session yet, so the
                             // first is offered. One press of Down goes to index 1, and the
                             // preview must follow the selection at once.
                             EXPECT_EQ(picker.ListBox->currentRow(), 0);
                             QTest::keyClick(picker.ListBox, Qt::Key_Down);
                             ASSERT_NE(picker.PaintBox->Layout(), nullptr);
                             previewed = picker.PaintBox->Layout()->Name;
                             EXPECT_EQ(picker.GetLineCount(), 5);
                             QTest::mouseClick(picker.Okbtn, Qt::LeftButton);
                         }});
    QTest::mouseClick(window_->Button("NewBttn"), Qt::LeftButton);
    QTRY_VERIFY(window_->SongWindow());
    // The order matters: the picker has to come up while the wizard is still open.
    EXPECT_EQ(driver.Met(), (std::vector<std::string>{"TSongWizardDlg", "TNotenMapWahlDlg"}));
    EXPECT_EQ(previewed, library.GetLayout(1)->Name);
    // Gives the name of the layout on the first staff, or "none" for a staff without one, so that
    // a failure prints a text and no null pointer is followed.
    const auto staffLayout = [](TTapeSong &song) -> std::string {
        const TPrintTrackObject &staff = *song.ArrangeList.Entry(0)->Score->PrintSection->PrintTrackList->Track(0);
        return staff.HarmonicaLayout ? staff.HarmonicaLayout->Name : std::string("none");
    };
    TTapeSong &song = HeldSong();
    EXPECT_EQ(staffLayout(song), library.GetLayout(1)->Name);
    EXPECT_EQ(GetIntegerSetting(*SettingsFile, sidWizardAccordionLayout), 1);
    const std::string path = dir_.filePath(QStringLiteral("accordion.tsn")).toStdString();
    SaveAndReadBytes(path, song);
    // The reopened song is compared by the layout's name, which shows that the choice is kept in
    // the saved file and not only in memory.
    const TOpenResult reopened = session_->OpenFile(path);
    ASSERT_TRUE(reopened.Song) << reopened.Error;
    EXPECT_EQ(staffLayout(*reopened.Song), library.GetLayout(1)->Name);
}

TEST_F(SongWizard, ThePreviewDrawsThePageAndTheStavesOfTheEntries)
{
    // The recordings hold the style's own palette; tests before may leave another.
    const QPalette before = QApplication::palette();
    QApplication::setPalette(QApplication::style()->standardPalette());
    ToTracks(3);
    // Answers for both staff kinds chosen below, with the first map and one line.
    wizard_->PickMap = [](int, int &index, int &lines) {
        index = 0;
        lines = 1;
        return true;
    };
    Select(1);
    wizard_->KeyTypeChosen(11);   // a drum staff of one line
    Select(2);
    wizard_->KeyTypeChosen(16);   // an accordion staff
    // A fixed size, since the recorded drawing depends on the size of the preview.
    wizard_->Preview->resize(220, 300);
    TRecording_Canvas staves;
    // What the preview draws depends on the page the wizard is on: here the staves of the entries,
    // after Next the sheet of paper. So each is recorded on a canvas of its own.
    wizard_->Preview->Paint(staves);
    wizard_->NextBtnClick();
    wizard_->PageComboBox->setCurrentIndex(0);
    wizard_->PaperChanged();
    wizard_->LandscapeRadioButton->click();
    TRecording_Canvas page;
    wizard_->Preview->Paint(page);
    // The drawing calls are compared as text with stored recordings, so a deliberate change to the
    // drawing needs new recordings.
    EXPECT_TRUE(MatchesGoldenText(staves.Text(), std::string(SONAVIA_TEST_DATA) + "/wizard_staves.txt"));
    EXPECT_TRUE(MatchesGoldenText(page.Text(), std::string(SONAVIA_TEST_DATA) + "/wizard_page.txt"));
    QApplication::setPalette(before);
    // To look at: SONAVIA_SAVE_GRABS=folder writes the wizard's pages at ratio 1 and 2, light and dark.
    if (SavingGrabs()) {
        RegisterProgramFonts(FromQString(qEnvironmentVariable("SONAVIA_PROGRAM_DIR")) + "/");
        const QPalette saved = QApplication::palette();
        for (const auto &[look, palette] : {std::pair{"light", LightDesktopPalette()}, {"dark", DarkDesktopPalette()}}) {
            QApplication::setPalette(palette);
            wizard_->show();
            // The wizard is on page 3 when this begins, and again after the light pass, so page 2
            // is one step back and page 3 one step on.
            for (int pageNumber : {2, 3}) {
                if (wizard_->Page() != pageNumber)
                    pageNumber == 2 ? wizard_->BackBtnClick() : wizard_->NextBtnClick();
                SaveGrabs(*wizard_, QStringLiteral("wizard%1_%2").arg(pageNumber).arg(look));
            }
        }
        QApplication::setPalette(saved);
    }
}

// The staff names given in the wizard print at the start of the staves;
// saved under a name, the second new song ("Noname1") is called by it in the
// title bar and the window menu.
TEST_F(ShellTest, TheWizardsStaffNamesPrintAndASavedNewSongIsCalledByItsName)
{
    Start();
    SettingsFile->SetString(sidLanguageLetter, "e");
    LoadLanguage();
    window_->show();
    QTRY_VERIFY(window_->Ready());
    // Fills in two instruments with their names and finishes the wizard. The names are set and
    // signalled by hand, as setText alone does not count as typing.
    const auto named = [](QWidget &dialog) {
        auto &wizard = dynamic_cast<TSongWizardDlg &>(dialog);
        wizard.AddInstrumentBtnClick();
        wizard.NextBtnClick();
        for (const auto &[row, name] : {std::pair{0, "Flute"}, {1, "Cello"}}) {
            wizard.TrackListBox->setCurrentRow(row);
            wizard.TrackEdit->setText(QString::fromLatin1(name));
            emit wizard.TrackEdit->textEdited(QString::fromLatin1(name));
        }
        wizard.NextBtnClick();
        wizard.NextBtnClick();
    };
    {
        // The first new song is made only so that the second gets the name "Noname1".
        TModalDriver driver({FinishWizard()});
        QTest::mouseClick(window_->Button("NewBttn"), Qt::LeftButton);
        QTRY_VERIFY(driver.Done());
    }
    {
        TBoxAnswers keepOpen({7});   // the open song stays
        TModalDriver driver({named});
        QTest::mouseClick(window_->Button("NewBttn"), Qt::LeftButton);
        QTRY_VERIFY(driver.Done());
    }
    TTapeSong &song = HeldSong();
    EXPECT_EQ(FromQString(window_->windowTitle()), "Sonavia - Noname1");
    // Recorded with fixed text metrics, so the result does not depend on the fonts installed.
    TFixedMetricsRecording page;
    TPageOutput(song, 0).PaintPageTo(page, 0);
    // The quotes are part of what is looked for, so the name has to be drawn as a text of its own
    // and not as part of a longer one.
    for (const char *name : {"\"Flute\"", "\"Cello\""})
        EXPECT_NE(page.Text().find(name), std::string::npos) << name << " printed at its staff";
    // To look at: SONAVIA_SAVE_GRABS=folder writes the page as printed.
    if (SavingGrabs())
        PageImage(TPageOutput(song, 0), 0).save(qEnvironmentVariable("SONAVIA_SAVE_GRABS") + "/wizard_names_page.png");

    // The folder has to exist before the file dialog is given a path in it.
    QDir().mkpath(Home("Songs"));
    const std::string path = FromQString(Home("Songs/waltz.tsn"));
    {
        TModalDriver driver({ChooseFile(path)});
        window_->RunCommand("SaveAsMenu");
        EXPECT_TRUE(driver.Done());
    }
    // The song itself keeps the whole path as its name; the title bar shows only the file's name.
    EXPECT_EQ(song.SongName, path);
    EXPECT_EQ(FromQString(window_->windowTitle()), "Sonavia - waltz.tsn");
    std::vector<std::string> songItems;
    // The menu may hold other commands, so the songs are picked out by the start of their object
    // names. The '&' that marks a shortcut letter is removed from a copy of the text, which leaves
    // the menu as it is.
    for (QAction *item : window_->SongList().WindowMenu()->actions())
        if (item->objectName().startsWith(QStringLiteral("SongFenster")))
            songItems.push_back(FromQString(item->text().remove(QLatin1Char('&'))));
    // The first song was not saved and keeps its name, so only the second entry changes.
    EXPECT_EQ(songItems, (std::vector<std::string>{"Noname", "waltz.tsn"}));
}
