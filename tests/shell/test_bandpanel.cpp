// The band panel of the tape view on a real song opened through the
// program's open path: the arrangement's band button shows it, the style
// lists come from the program's style folders, Generate builds the
// accompaniment of the band song as one undo step (with the time map
// replaced on Yes in that same step), and the band tool window serves the
// active song window and comes back at its place.
#include "memoryportfixture.h"
#include "modaldriver.h"
#include "savegrabs.h"

#include "desktoppalettes.h"

#include "controls/sliders/alscrollbar.h"
#include "controls/edits/combobox.h"
#include "controls/dialogs/messagedlg.h"
#include "controls/buttons/speedbttn.h"
#include "controls/edits/spinedit.h"
#include "controls/buttons/textbttn.h"
#include "document/files/bandsongfiles.h"
#include "document/files/songlist.h"
#include "document/song.h"
#include "editing/bandbars.h"
#include "editing/songedit.h"
#include "editing/song/songtimeline.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/settingsids.h"
#include "foundation/textfile.h"
#include "foundation/tickresolution.h"
#include "foundation/translate.h"
#include "foundation/globals.h"
#include "sequencer/seqsettings.h"
#include "sequencer/arrangement/sequenzerform.h"
#include "sequencer/tapepanel.h"
#include "sequencer/tapeviewstate.h"
#include "shell/song/songform.h"
#include "shell/song/songview.h"
#include "shell/song/tapeview.h"
#include "song/document/undostore.h"
#include "song/maps/timesigmap.h"
#include "styles/windows/bandeditform.h"
#include "styles/windows/bandform.h"
#include "styles/windows/bandservices.h"
#include "styles/windows/bandtooldlg.h"
#include "stylemodel/bandfixture.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QTest>
#include <functional>
#include <optional>

#include <algorithm>

#include <fstream>
#include <string>
#include <vector>

namespace bandpanel_tests {

using bandfixture::BandBarSpec;
using bandfixture::MakeBandSong;

// Two sections and an end mark: four band bars.
const std::vector<BandBarSpec> TwoSections = {{"S", {"C"}}, {"", {"F"}}, {"S", {"G"}}, {"F", {"C"}}};

// Fixture that plays a user's session: OpenSong starts the session, fills the style folder, opens
// a song file and puts a band song built from bars into it, and OpenPanel then presses the
// arrangement's band button. Afterwards song, tape and panel point at the live objects. Whatever
// the sheet or the panel height depends on, such as bars or TallPanel, has to be set before
// OpenPanel, because the panel is built from it there. Most checks compare the saved state and the
// number of undo steps before and after an action.
class BandPanelTest : public MemoryPortShellTest {
protected:
    // The transposition and arrangement buttons write their choice into the settings, so these go
    // back to 0 and the loop count to 1 before the base class ends the session; a later test would
    // otherwise start from the choices of this one.
    void TearDown() override
    {
        SetSeqIntSetting(sidBandTranspose, 0);
        SetSeqIntSetting(sidBandArrangement, 0);
        SetSeqIntSetting(sidBandLoopCount, 1);
        MemoryPortShellTest::TearDown();
    }

    // The style folder "Band": a 4/4 and a 3/4 fixture style and a damaged file.
    void MakeStyles()
    {
        // The folder must exist before the files are written, since neither the style writer's
        // path nor an ofstream's path brings its own directory here.
        QDir().mkpath(Home("styles"));
        four = FromQString(Home("styles/four.sty"));
        three = FromQString(Home("styles/three.sty"));
        broken = FromQString(Home("styles/broken.sty"));
        SaveStyleFile(four, *bandfixture::FixtureStyleInMemory(4));
        SaveStyleFile(three, *bandfixture::FixtureStyleInMemory(3));
        // The damaged file is the first third of a valid 4/4 style: it begins like a style and is
        // listed as one, and only reading it to the end shows that it is cut.
        std::vector<uint8_t> damaged = StyleFileBytes(*bandfixture::FixtureStyleInMemory(4));
        damaged.resize(damaged.size() / 3);
        // The stream is a temporary that is destroyed at the end of this statement, which flushes
        // and closes the file before anything reads it.
        std::ofstream(broken, std::ios::binary)
            .write(reinterpret_cast<const char *>(damaged.data()), std::streamsize(damaged.size()));
        // The order is the row number the tests use: row 0 is the 4/4 style, row 1 the 3/4 style,
        // row 2 the damaged file. An entry put in between would shift them all.
        TStyleDir folder{"Band", FromQString(Home("styles")), false,
                         {{"Four", four}, {"Three", three}, {"Broken", broken}}};
        session_->StyleDirList() = std::make_unique<TStyleDirList>(TStyleDirList{folder});
        // Folder 0 and style 0 choose the 4/4 style, which the panel loads when it opens.
        SetSeqIntSetting(sidBandStyleFolder, 0);
        SetSeqIntSetting(sidBandStyle, 0);
    }

    // The session on the memory port, the styles, the song opened through
    // the open path with a band song, and its tape view.
    void OpenSong(const char *file = "popsong.kar", const std::function<void()> &beforeOpen = nullptr)
    {
        StartOnClock();
        // The language letter is set before LoadLanguage so that the boxes speak English; Names
        // compares them with the English texts.
        SettingsFile->SetString(sidLanguageLetter, "e");
        LoadLanguage();
        MakeStyles();
        // Runs after MakeStyles, which sets the chosen folder and style to 0. A test that wants
        // other values there would have them overwritten if it set them earlier.
        if (beforeOpen)
            beforeOpen();
        const TOpenResult opening = session_->OpenFile(ScoresData(file));
        song = opening.Song;
        ASSERT_TRUE(song) << opening.Error;
        // The sheet is put into the song before any window shows it, so the panel finds it
        // complete on its first layout.
        MakeBandSong(*song, bars);
        // The view kind has to be set before ShowSong, which builds the view from it; with this
        // kind the view's widget is the tape view that TapeOf looks for.
        song->ViewState.ViewKind = 2;
        window_->resize(1400, 1000);
        window_->show();
        window_->ShowSong(*song);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        tape = TapeOf(*song);
        // A failed ASSERT returns only from this helper, not from the test, so tape stays null and
        // callers have to look at it.
        ASSERT_NE(tape, nullptr);
    }
    // Gives the tape view only when the main window shows a form of exactly this song and that
    // form holds a tape view. For a song that is open but not shown in front the result is null,
    // so ShowSong comes first.
    TTapeView *TapeOf(TTapeSong &of)
    {
        auto *form = dynamic_cast<TSongForm *>(window_->SongWindow());
        if (!form || &form->Song() != &of)
            return nullptr;
        return dynamic_cast<TTapeView *>(form->View()->Widget());
    }
    // Looks the form up anew on each call, so it follows a change of the shown song. A song window
    // must be open, because the result of the cast is not checked.
    TSongForm &Form() { return *dynamic_cast<TSongForm *>(window_->SongWindow()); }
    // The arrangement's band button as the user presses it.
    TBandForm *PressBandButton(TTapeView &view)
    {
        // Stands ready before the click and lives until the end of the function, so a box that
        // opens during the click is noted and fails the test.
        TBoxAnswers none({});
        QTest::mouseClick(view.Arrangement().ShowBandBttn, Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_TRUE(none.Shown().empty()) << none.Shown().front();
        TTapePanel *lower = view.LowerPanel();
        // Null when there is no lower panel or when it is another panel than the band's, so each
        // caller checks the result.
        return lower && lower->Number() == tpBand ? qobject_cast<TBandForm *>(lower->Widget()) : nullptr;
    }
    void OpenPanel(const char *file = "popsong.kar")
    {
        OpenSong(file);
        // OpenSong may have stopped at a failed ASSERT, which does not end this function; without
        // the check the null view would be used in the next step.
        if (!tape)
            return;
        panel = PressBandButton(*tape);
        ASSERT_NE(panel, nullptr) << "the band button shows the band panel";
    }

    // The song's whole state as one string, so that comparing two of them shows a change anywhere
    // in the song and not just in the fields a test thinks of.
    std::string Saved() { return SongState(*song); }
    // Tests compare this with an earlier count plus the steps they expect, so steps made while a
    // test was being set up do not matter.
    int Steps() const { return song->UndoStore.UndoList().Count(); }
    // Generate pressed with the answers given to its boxes; the texts shown.
    std::vector<std::string> Generate(std::vector<int> answers = {})
    {
        // The answers must be in place before the click, because the boxes open while the click is
        // still being handled. They are used in the order of the boxes: {7, 1} gives 7 to the
        // first box and 1 to the second.
        TBoxAnswers boxes(std::move(answers));
        QTest::mouseClick(panel->GenerierenButton, Qt::LeftButton);
        QApplication::processEvents();
        return boxes.Shown();
    }
    // True when one of the shown boxes contains the opening words of the text. Only the part
    // before the first "#" or "%1" is compared, since the rest is laid out or filled in by the
    // box: "Bar %1 is empty" would be looked for as "Bar". The text needs words before that point,
    // because an empty start is found in every box.
    static bool Names(const std::vector<std::string> &shown, int32_t textId)
    {
        const std::string text = TranslateE(textId);
        EXPECT_NE(text, ".E.") << "text " << textId << " is missing";
        // The text up to its first line end or its first argument (the box
        // may break the line before that).
        std::string first = text.substr(0, std::min(text.find('#'), text.find("%1")));
        while (!first.empty() && first.back() == ' ')
            first.pop_back();
        for (const std::string &box : shown)
            if (box.find(first) != std::string::npos)
                return true;
        return false;
    }
    // Changes the time signature of the whole song through a song edit, as the program does. Call
    // it before taking Saved and Steps, so that the comparison starts from the changed song.
    void SetSongMeter(uint16_t signature)
    {
        TSongEdit edit(*song, DoChangeTaktartSong(*song, signature));
        ASSERT_TRUE(edit.Commit());
    }
    // The first entry of the time map governs bar 1, which is the bar Generate compares with the
    // style.
    uint16_t FirstMeter() const { return song->TaktArtList.Field(0)->FieldStyle(); }

    // The sheet's part of the main window.
    void TallPanel() { SetSeqIntSetting(sidBandPanelHeight, 700); }
    // Bars count from 0 and beat slots from 1. When the sheet gives no point for the beat, the
    // test fails here with the bar and slot instead of clicking somewhere else.
    void ClickAbove(int32_t barIndex, int slot)
    {
        const std::optional<QPoint> at = panel->Editor()->BeatPoint(barIndex, slot);
        ASSERT_TRUE(at) << "bar " << barIndex << " slot " << slot;
        QTest::mouseClick(panel->Editor(), Qt::LeftButton, {}, *at);
    }
    // A click on the staff selects the bar, while one above a beat opens the chord box; with Shift
    // the selection reaches from the earlier bar to this one.
    void ClickStaff(int32_t barIndex, Qt::KeyboardModifiers modifiers = {})
    {
        const std::optional<QPoint> at = panel->Editor()->StaffPoint(barIndex);
        ASSERT_TRUE(at) << "bar " << barIndex;
        QTest::mouseClick(panel->Editor(), Qt::LeftButton, modifiers, *at);
    }
    // Takes the slot as ClickAbove does, from 1, while the array counts from 0: Slot(1, 3) is the
    // third beat of the second bar, Chords[2].
    const TChordData &Slot(int32_t barIndex, int slot) const
    {
        return song->BandSong->Bar(barIndex)->Chords[size_t(slot - 1)];
    }

    // The sheet OpenSong builds, by default four bars. Changing it after OpenPanel has no effect
    // on the open song.
    std::vector<BandBarSpec> bars = TwoSections;
    // Paths written by MakeStyles, empty until it has run.
    std::string four, three, broken;
    // Belongs to the session and not to the fixture. Closing the song ends it, so a test that
    // closes and opens again has to take the pointer from the new opening.
    TTapeSong *song = nullptr;
    TTapeView *tape = nullptr;
    // Lives as long as the split view that shows it; after CloseSplitView it has to be taken again
    // from PressBandButton.
    TBandForm *panel = nullptr;
};

// ---- The panel in the tape view ------------------------------------------------------------

TEST_F(BandPanelTest, TheBandButtonShowsTheSheetWithTheProgramsStyles)
{
    OpenPanel();
    // The kind of split is kept in the song's view state, so it is checked there as well as on the
    // widget.
    EXPECT_EQ(SplitKind(song->ViewState), skBand);
    EXPECT_EQ(panel->Editor()->Song(), song);
    EXPECT_EQ(panel->StyleDirCombo->Items(), std::vector<std::string>{"Band"});
    ASSERT_EQ(panel->StyleList->count(), 3);
    EXPECT_EQ(panel->StyleList->currentRow(), 0);
    ASSERT_TRUE(session_->CurrentStyle());
    EXPECT_EQ(session_->CurrentStyle()->TimeCode, 4) << "the chosen style is loaded";
    // With a loaded style the style maker and the instrument settings are offered.
    EXPECT_TRUE(panel->StylemakerBttn->isEnabled());
    EXPECT_TRUE(panel->InstrumentButton->isEnabled());
    // A click on the panel makes it the active one.
    tape->ActivateArrangement();
    // The arrangement was made the active panel just before, so only this click can have brought
    // the band panel back.
    QTest::mouseClick(panel->ToolBevel, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(tape->ActivePanel(), tpBand);
}

// Runs both dialogs on the loaded style and then shows that the song has neither changed, gained
// an undo step nor been marked as modified.
TEST_F(BandPanelTest, TheStyleButtonsOpenTheStyleMakerAndTheInstrumentsOnTheLoadedStyle)
{
    OpenPanel();
    const std::string before = Saved();
    const int steps = Steps();
    // The resolution is global to the program, so its value is kept here to see that the style
    // maker puts it back on closing.
    const uint16_t quarter = TickerResolution.Quarter;
    // Filled by the driver while the dialog is open. If the dialog never came up it stays 0 and
    // the comparison with 96 fails.
    uint16_t quarterInMaker = 0;
    {
        // The style maker: its own resolution while open, the program's after.
        TModalDriver driver({[&](QWidget &dialog) {
            quarterInMaker = TickerResolution.Quarter;
            static_cast<QDialog &>(dialog).reject();
        }});
        QTest::mouseClick(panel->StylemakerBttn, Qt::LeftButton);
        QApplication::processEvents();
        ASSERT_EQ(driver.Met(), std::vector<std::string>{"TStyleMakerDlg"});
    }
    EXPECT_EQ(quarterInMaker, 96);
    EXPECT_EQ(TickerResolution.Quarter, quarter);
    EXPECT_TRUE(panel->StylemakerBttn->isEnabled());
    // The style maker works on the style too, so the session must hold one again afterwards; the
    // instrument dialog below is opened on it.
    ASSERT_TRUE(session_->CurrentStyle()) << "the chosen style is read again";
    {
        // The instrument settings in plain mode; Cancel leaves the style file.
        TModalDriver driver({CancelDialog()});
        QTest::mouseClick(panel->InstrumentButton, Qt::LeftButton);
        QApplication::processEvents();
        ASSERT_EQ(driver.Met(), std::vector<std::string>{"TStyleInstrumentDlg"});
    }
    EXPECT_EQ(Saved(), before);
    EXPECT_EQ(Steps(), steps);
    EXPECT_FALSE(song->Modified);
}

// Uses OpenSong and its hook because the settings must be wrong before the panel is built. There
// is one folder with three styles, so folder 5 and style 9 both lie outside, and the panel must
// correct the stored values as well as its own rows.
TEST_F(BandPanelTest, StyleSettingsOutOfRangeFallBackToTheFirstAndAreWrittenBack)
{
    OpenSong("popsong.kar", [] {
        SetSeqIntSetting(sidBandStyleFolder, 5);
        SetSeqIntSetting(sidBandStyle, 9);
    });
    panel = PressBandButton(*tape);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->StyleDirCombo->ItemIndex(), 0);
    EXPECT_EQ(panel->StyleList->currentRow(), 0);
    EXPECT_EQ(SeqIntSetting(sidBandStyleFolder), 0);
    EXPECT_EQ(SeqIntSetting(sidBandStyle), 0);
}

TEST_F(BandPanelTest, AnEntryThatCannotBeUsedIsGreyedSaysWhyWhenChosenAndTheStyleHeldStays)
{
    OpenPanel();
    const std::string keyboard = FromQString(Home("styles/keyboard.sty"));
    const std::string text = FromQString(Home("styles/text.sty"));
    // The length is given because the bytes after "MThd" begin with zeros; without it the string
    // would end at the first one and be empty.
    std::ofstream(keyboard, std::ios::binary) << "MThd" << std::string("\0\0\0\6\0\0\0\1\0\x60", 10);
    std::ofstream(text, std::ios::binary) << "[Pop]\r\n";
    struct Case {
        std::string File;
        int32_t Says;    // the text the box shows
        bool Greyed;     // a damaged style file shows as a style until it is read
    };
    const Case cases[] = {
        {broken, 12982, false},
        {FromQString(Home("styles/missing.sty")), 15690, true},
        {keyboard, 15691, true},
        {text, 15692, true},
    };
    // Row 0 is the intact 4/4 style, so its colour is the measure for an entry that is not greyed.
    const QColor normal = panel->StyleList->item(0)->foreground().color();
    // Each case puts its file into row 2 in place of the one before, leaving row 0 as the chosen
    // style.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.File);
        (*session_->StyleDirList())[0].Files[2].FileName = c.File;
        RefreshBandPanels(*window_->BandServices());
        // Taken after the refresh, so the comparison at the end of the case sees only what the
        // click on the bad entry did.
        const TStyleObject *held = session_->CurrentStyle().get();
        ASSERT_NE(held, nullptr);
        QListWidgetItem *item = panel->StyleList->item(2);
        EXPECT_EQ(item->foreground().color() != normal, c.Greyed);
        EXPECT_EQ(!item->toolTip().isEmpty(), c.Greyed);
        // One answer for the one box expected; more boxes than one would show in the count below.
        TBoxAnswers boxes({1});
        panel->StyleListClick(2);
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_TRUE(Names(boxes.Shown(), c.Says)) << boxes.Shown()[0] << " | " << TranslateE(c.Says);
        if (c.Says != 15691)
            // The box breaks the path after its slashes: its name stands whole.
            EXPECT_NE(boxes.Shown()[0].find(FromQString(QFileInfo(ToQString(c.File)).fileName())), std::string::npos)
                << boxes.Shown()[0];
        // Compares the object itself and not its contents: the style must have been kept, not
        // dropped and loaded once more.
        EXPECT_EQ(session_->CurrentStyle().get(), held);
    }
    // The panel opened on such an entry says nothing and holds no style.
    SetSeqIntSetting(sidBandStyle, 2);
    // Row 2 still names the text file of the last case. With the held style gone too, the refresh
    // has only that entry to load from, so a style afterwards could come from nowhere else.
    session_->CurrentStyle().reset();
    {
        TBoxAnswers none({});
        RefreshBandPanels(*window_->BandServices());
        EXPECT_TRUE(none.Shown().empty());
    }
    EXPECT_FALSE(session_->CurrentStyle());
    EXPECT_FALSE(panel->StylemakerBttn->isEnabled());
    // The 3/4 style loads.
    TBoxAnswers none({});
    panel->StyleListClick(1);
    EXPECT_TRUE(none.Shown().empty());
    EXPECT_EQ(session_->CurrentStyle()->TimeCode, 3);
    EXPECT_EQ(SeqIntSetting(sidBandStyle), 1);
}

// Puts a function in place of the style manager's dialog. It edits the list it is given, and its
// result says whether the user pressed OK.
TEST_F(BandPanelTest, TheStyleListFollowsTheStyleManagersOK)
{
    OpenPanel();
    const std::string four = (*session_->StyleDirList())[0].Files[0].FileName;
    window_->StyleManager = [&](int, TStyleDirList &list, const std::string &) {
        // On OK the panel must show both changes: a second folder, and three styles less one, so
        // two, in the first.
        list.push_back({"Mine", "Mine", false, {{"Again", four}}});
        list[0].Files.pop_back();
        return true;
    };
    window_->RunCommand("StyleVerwaltung");
    EXPECT_EQ(panel->StyleDirCombo->Items(), (std::vector<std::string>{"Band", "Mine"}));
    EXPECT_EQ(panel->StyleList->count(), 2);
    // Cancel leaves the panel as it is.
    window_->StyleManager = [](int, TStyleDirList &list, const std::string &) {
        // The list is emptied but the result is Cancel, so the panel must still show both folders.
        list.clear();
        return false;
    };
    window_->RunCommand("StyleVerwaltung");
    EXPECT_EQ(panel->StyleDirCombo->Items(), (std::vector<std::string>{"Band", "Mine"}));
}

// There are thirteen steps, 0 to 12, for twelve semitones, since six appears twice. Up to 6 the
// label equals the step, 7 is "6+", and from 8 on it is one less, so 12 reads "11". The sheet
// itself moves by six semitones for both 6 and 7.
TEST_F(BandPanelTest, TranspositionStepsWrapAndShowSixTwice)
{
    const std::pair<int, const char *> labels[] = {{0, "0"}, {1, "1"}, {5, "5"}, {6, "6"},  {7, "6+"},
                                                   {8, "7"}, {9, "8"}, {11, "10"}, {12, "11"}};
    for (const auto &[step, label] : labels)
        EXPECT_EQ(TBandForm::TransposeText(step), label) << step;
    const std::pair<int, int> sheet[] = {{0, 0}, {6, 6}, {7, 6}, {8, 7}, {12, 11}};
    for (const auto &[step, semitones] : sheet)
        EXPECT_EQ(TBandEditForm::SheetTranspose(step), semitones) << step;

    OpenPanel();
    const std::string caption = Translate(5455, ".E.") + " ";
    EXPECT_EQ(panel->DisplayTranspose(), 0);
    QTest::mouseClick(panel->DownTransposeBttn, Qt::LeftButton);
    EXPECT_EQ(panel->DisplayTranspose(), 12) << "below 0 comes 12";
    EXPECT_EQ(FromQString(panel->TransposeLabel->text()), caption + "11");
    EXPECT_EQ(SeqIntSetting(sidBandTranspose), 12);
    QTest::mouseClick(panel->UpTransposeBttn, Qt::LeftButton);
    EXPECT_EQ(panel->DisplayTranspose(), 0) << "above 12 comes 0";
    // Seven steps up from 0 reach step 7, the second of the two sixes.
    for (int i = 0; i < 7; ++i)
        QTest::mouseClick(panel->UpTransposeBttn, Qt::LeftButton);
    EXPECT_EQ(FromQString(panel->TransposeLabel->text()), caption + "6+");
    EXPECT_EQ(tape->ActivePanel(), tpBand);
}

// Pressing ABA and then the loop comes before A and again before AB, so that each of those two has
// a pressed loop to release. The second ABA also shows that the loop can be pressed again after it
// was released.
TEST_F(BandPanelTest, OnlyTheABAArrangementOffersTheLoop)
{
    OpenPanel();
    struct Case {
        TC2_SpeedBttn *button;
        int mode;
    };
    const Case cases[] = {{panel->DoABAButton, 3}, {panel->DoAButton, 0}, {panel->DoABAButton, 3},
                          {panel->DoABButton, 2}, {panel->DoBButton, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        // This arrangement is only the preparation: it enables the loop, presses it and leaves it
        // down for the next case.
        if (c.mode == 3) {
            QTest::mouseClick(c.button, Qt::LeftButton);
            ASSERT_TRUE(panel->DoLoopButton->isEnabled());
            QTest::mouseClick(panel->DoLoopButton, Qt::LeftButton);
            EXPECT_TRUE(panel->DoLoopButton->Down());
            continue;
        }
        QTest::mouseClick(c.button, Qt::LeftButton);
        EXPECT_TRUE(c.button->Down());
        EXPECT_EQ(SeqIntSetting(sidBandArrangement), c.mode);
        EXPECT_FALSE(panel->DoLoopButton->isEnabled());
        EXPECT_FALSE(panel->DoLoopButton->Down()) << "another arrangement releases the loop";
    }
}

TEST_F(BandPanelTest, PageButtonsFollowThePageCount)
{
    OpenPanel();
    const int pages = panel->Editor()->PageCount();
    const int current = panel->Editor()->CurrentPage();
    // "<" needs a page before the current one and ">" one after it, so with a single page both are
    // off.
    EXPECT_EQ(panel->LastPageButton->isEnabled(), current > 1);
    EXPECT_EQ(panel->NextPageButton->isEnabled(), pages >= 2 && current != pages);
    EXPECT_EQ(FromQString(panel->PageLabel->text()),
              Translate(5454, ".E.") + " " + std::to_string(current) + "/" + std::to_string(pages));
}

TEST_F(BandPanelTest, AWindowTallerThanThePageLeavesNoNegativeScrollRange)
{
    OpenPanel();
    // Far taller than a sheet page, so the page height less the window height would be negative if
    // it went into the scroll range as it is.
    panel->BandEdit->resize(600, 6000);
    QApplication::processEvents();
    TALScrollBar &bar = *panel->BandEdit->VertScrollbar();
    EXPECT_GE(bar.Max(), 0);
    // Scrolls up past the top, down, and far past the end; the position must stay between 0 and
    // the largest value each time.
    for (int amount : {-500, 500, 100000}) {
        panel->ScrollBy(amount);
        EXPECT_GE(bar.Position(), 0);
        EXPECT_LE(bar.Position(), std::max(0, bar.Max()));
    }
}

// ---- Generate -------------------------------------------------------------------------------

TEST_F(BandPanelTest, EachArrangementGeneratesInOneStepThatUndoes)
{
    OpenPanel();
    struct Case {
        TC2_SpeedBttn *button;
        int bars;                 // band bars the structure plays
        const char *firstPart;    // the first part of the first generated track
        bool loop;
    };
    // The sheet has four bars and each pass plays them once, so A and B give 4 bars, AB gives 8
    // and ABA gives 12. B alone begins with the style's repeat pass, hence its other first part.
    const Case cases[] = {{panel->DoAButton, 4, "A First 0+2 6", false},
                          {panel->DoBButton, 4, "A Repeat 0+2 8", false},
                          {panel->DoABButton, 8, "A First 0+2 6", false},
                          {panel->DoABAButton, 12, "A First 0+2 6", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bars);
        QTest::mouseClick(c.button, Qt::LeftButton);
        // The count is set before the loop is pressed and Generate is called, since the generation
        // takes the loop's length and count from the panel.
        if (c.loop) {
            panel->LoopSpin2->SetValue(3);
            panel->LoopSpinChange();
            QTest::mouseClick(panel->DoLoopButton, Qt::LeftButton);
        }
        const std::string before = Saved();
        const int steps = Steps();
        // The song's own tracks are replaced when the user says so.
        const std::vector<std::string> shown = Generate({1});
        // The question appears in every case only because each case ends with an undo; over tracks
        // that a generation has written no question would come.
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_TRUE(Names(shown, 18003));
        ASSERT_EQ(Steps(), steps + 1) << "one undo step";
        EXPECT_EQ(song->BandStruct.Count(), c.bars);
        // The song's hidden tracks (its title and words) get no parts: the
        // first instrument track that does.
        std::vector<std::string> parts;
        for (int t = FirstAccompanimentTrack; parts.empty() && t <= TTapeSong::TrackCount; ++t)
            parts = bandfixture::PartLayout(*song, t);
        ASSERT_FALSE(parts.empty());
        EXPECT_EQ(parts.front(), c.firstPart);
        if (c.loop) {
            EXPECT_EQ(panel->BandLoopCount(), 3);
            // The tape view counts the repetitions after the first time through, so three times in
            // the panel are 3 - 1 = 2 here.
            EXPECT_EQ(tape->LoopCount(), 2) << "the loop plays the repeat pass three times";
            EXPECT_EQ(tape->LoopStart(), song->PlayBlock.LoopStart);
            EXPECT_GT(tape->LoopEnd(), tape->LoopStart());
        } else {
            EXPECT_EQ(panel->BandLoopCount(), 0);
            EXPECT_EQ(tape->LoopCount(), 0);
        }
        Form().UndoRedo(true);
        EXPECT_EQ(Saved(), before) << "undo gives the song before";
    }
}

TEST_F(BandPanelTest, GenerateWithoutAStyleSaysSoAndChangesNothing)
{
    OpenPanel();
    // Drops the loaded style behind the panel's back, so Generate itself has to notice that there
    // is none. One box must be all: the question about the tracks may not follow.
    session_->CurrentStyle().reset();
    const std::string before = Saved();
    const std::vector<std::string> shown = Generate({1});
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(Names(shown, 5414));
    EXPECT_EQ(Saved(), before);
}

// The song is set to 3/4 while the 4/4 style is loaded. Answer 1 takes the style's time signature,
// 7 keeps the song's and generates all the same, and 3 stops without any change.
TEST_F(BandPanelTest, ASongInThreeFourWithAFourFourStyleAsksFirst)
{
    OpenPanel();
    SetSongMeter(MakeFieldStyle(3, 4));
    struct Case {
        int answer;
        bool generated;
        uint16_t meter;   // of the first bar afterwards
    };
    const Case cases[] = {{1, true, MakeFieldStyle(4, 4)}, {7, true, MakeFieldStyle(3, 4)},
                          {3, false, MakeFieldStyle(3, 4)}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer);
        const std::string before = Saved();
        const int steps = Steps();
        // After the time signature the question before the song's own tracks are replaced.
        const std::vector<std::string> shown = Generate({c.answer, 1});
        ASSERT_EQ(shown.size(), c.generated ? 2u : 1u);
        EXPECT_TRUE(Names(shown, 5413));
        EXPECT_EQ(FirstMeter(), c.meter);
        EXPECT_EQ(Steps(), steps + (c.generated ? 1 : 0)) << "the time map and the generation make one step";
        EXPECT_EQ(song->BandStruct.Count() > 0, c.generated);
        // The undo also makes the song 3/4 again, which the next case needs for its question to
        // come up.
        if (c.generated) {
            Form().UndoRedo(true);
            EXPECT_EQ(Saved(), before) << "undo gives the saved bytes, time map and all";
            EXPECT_EQ(FirstMeter(), MakeFieldStyle(3, 4));
        } else {
            EXPECT_EQ(Saved(), before);
        }
    }
}

TEST_F(BandPanelTest, ALaterMeterChangeIsRefusedWhetherTheFirstBarMatchesOrNot)
{
    OpenPanel();
    {
        // Bars count from 1 in the time map. The range is four bars of three quarters, so 4 * 3 *
        // 96 = 1152 ticks if a quarter has 96.
        const int32_t bar5 = song->TaktArtList.BarToTick(5);
        TSongEdit edit(*song, DoChangeTaktartRange(*song, bar5, 4 * 3 * song->TaktArtList.TicksPerQuarter(),
                                                   MakeFieldStyle(3, 4)));
        ASSERT_TRUE(edit.Commit());
    }
    // More than one entry shows that the change really stands later in the song and has not
    // replaced the first.
    ASSERT_GT(song->TaktArtList.Count(), 1);
    for (int style : {0, 1}) {
        SCOPED_TRACE(style == 0 ? "first bar matches the style" : "first bar differs from the style");
        panel->StyleListClick(style);
        const std::string before = Saved();
        const int steps = Steps();
        // Two answers are ready although one box is expected, so a question that came before the
        // refusal would be answered and show up in the count.
        const std::vector<std::string> shown = Generate({1, 1});
        ASSERT_EQ(shown.size(), 1u) << "no question before the refusal";
        EXPECT_TRUE(Names(shown, 5457));
        EXPECT_EQ(Steps(), steps);
        EXPECT_EQ(Saved(), before);
    }
}

TEST_F(BandPanelTest, GenerateWhilePlayingSaysWhy)
{
    OpenPanel();
    window_->PlayBttnClick();
    ASSERT_TRUE(Form().Playing());
    const std::string before = Saved();
    const std::vector<std::string> shown = Generate({1});
    // Playback ends before the first ASSERT, which would otherwise leave the test with the song
    // still playing. The boxes were gathered before this, while it was running.
    window_->StopPlayback();
    EXPECT_EQ(song->BandStruct.Count(), 0);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(Names(shown, 5456));
    EXPECT_EQ(Saved(), before);
}

// ---- The tool window ------------------------------------------------------------------------

TEST_F(BandPanelTest, TheToolWindowStaysAboveTheMainWindowWithTabStops)
{
    OpenPanel();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Counted from the corner of the primary screen, which need not lie at 0,0 when there are
    // several screens.
    const QPoint place = screen.topLeft() + QPoint(40, 50);
    panel->ShowBandTool(place);
    TBandToolDlg *tool = panel->ToolWindow();
    ASSERT_NE(tool, nullptr);
    EXPECT_TRUE(tool->isVisible());
    EXPECT_EQ(tool->parentWidget(), window_.get());
    EXPECT_TRUE(tool->windowFlags() & Qt::Tool);
    EXPECT_EQ(tool->pos(), place);
    EXPECT_EQ(tool->Target, panel);
    // The button codes run from 1 to ButtonCount, not from 0.
    for (int code = 1; code <= TBandToolDlg::ButtonCount; ++code) {
        EXPECT_EQ(tool->Button(code)->focusPolicy(), Qt::StrongFocus) << code;
        EXPECT_NE(tool->Button(code)->Caption(), "") << code;
    }
    // A second request shows the same window.
    panel->ShowBandTool(place + QPoint(10, 10));
    EXPECT_EQ(panel->ToolWindow(), tool);
}

TEST_F(BandPanelTest, TheToolMarksFollowTheBarShown)
{
    OpenPanel();
    panel->ShowBandTool(QGuiApplication::primaryScreen()->geometry().topLeft() + QPoint(40, 50));
    TBandToolDlg &tool = *panel->ToolWindow();
    std::vector<BandBarSpec> ten(10, BandBarSpec{"", {"C"}});
    // Ten bars replace the sheet under the open panel so that there is a bar 8 to mark; the marks
    // are then written straight into the bars, without an undo step.
    MakeBandSong(*song, ten);
    song->BandSong->Bar(0)->StartMarks = TBandBar::bmIntro | TBandBar::bmRepeatBegin;
    song->BandSong->Bar(8)->StartMarks = TBandBar::bmPartStart;
    song->BandSong->Bar(8)->EndMarks = TBandBar::bmFine | TBandBar::bmAlCoda;
    struct Case {
        int32_t bar;
        bool introEnabled;
        std::vector<int> down;
    };
    const Case cases[] = {
        {0, true, {TBandToolDlg::btIntro, TBandToolDlg::btRepeatBegin}},
        {8, false, {TBandToolDlg::btSectionStart, TBandToolDlg::btAlCoda, TBandToolDlg::btFine}},
        {-1, false, {}},
    };
    // Bar 0 offers the intro, bar 8 every button but the intro, and -1 stands for no bar, where
    // all buttons are off and none is down. The loop from code 2 leaves the intro out because it
    // has its own rule.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bar);
        panel->ShowBarMarks(c.bar);
        EXPECT_EQ(tool.Button(TBandToolDlg::btIntro)->isEnabled(), c.introEnabled);
        for (int code = 2; code <= TBandToolDlg::ButtonCount; ++code)
            EXPECT_EQ(tool.Button(code)->isEnabled(), c.bar >= 0) << code;
        for (int code = 1; code <= TBandToolDlg::ButtonCount; ++code) {
            const bool down = std::find(c.down.begin(), c.down.end(), code) != c.down.end();
            EXPECT_EQ(tool.Button(code)->Down(), down) << code;
        }
    }
}

// Moves the window, closes the split and opens the panel again. The state in the song keeps even
// the place at -30000 as it was; only when the window is opened is it seen to lie on no screen,
// and the pointer's place is taken.
TEST_F(BandPanelTest, TheToolWindowComesBackAtItsPlaceOrAtThePointer)
{
    OpenPanel();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    struct Case {
        const char *name;
        QPoint place;
        bool atPointer;
    };
    const Case cases[] = {{"on the screen", screen.topLeft() + QPoint(60, 70), false},
                          {"on no screen", QPoint(-30000, -30000), true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        panel->ShowBandTool(screen.topLeft() + QPoint(10, 10));
        panel->ToolWindow()->move(c.place);
        // The split closes: the window's state goes into the song.
        tape->CloseSplitView(true);
        EXPECT_EQ(BandToolShown(song->ViewState), 1);
        EXPECT_EQ(BandToolPlace(song->ViewState).X, c.place.x());
        EXPECT_EQ(session_->Songs().Count(), 1);
        // The old panel went with the split, so the pointer is renewed before its tool window is
        // asked for.
        panel = PressBandButton(*tape);
        ASSERT_NE(panel, nullptr);
        TBandToolDlg *tool = panel->ToolWindow();
        ASSERT_NE(tool, nullptr) << "the tool window opens again with the panel";
        EXPECT_TRUE(tool->isVisible());
        EXPECT_EQ(tool->pos(), c.atPointer ? QCursor::pos() : c.place);
    }
    // Closed by its close box, it stays closed with the next panel.
    panel->ToolWindow()->OnCloseToolDlg();
    QApplication::processEvents();
    tape->CloseSplitView(true);
    EXPECT_EQ(BandToolShown(song->ViewState), 0);
    panel = PressBandButton(*tape);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->ToolWindow(), nullptr);
}

// The program has one tool window, and its Target decides which panel its buttons work on. It must
// change when a panel opens and when another song window comes to the front, or a mark would land
// in the song that is not shown.
TEST_F(BandPanelTest, WithTwoSongWindowsTheToolWindowServesTheActiveOne)
{
    OpenPanel();
    TTapeSong *first = song;
    TBandForm *firstPanel = panel;
    panel->ShowBandTool(QGuiApplication::primaryScreen()->geometry().topLeft() + QPoint(40, 50));
    TBandToolDlg *tool = panel->ToolWindow();
    ASSERT_NE(tool, nullptr);

    const TOpenResult opening = session_->OpenFile(ScoresData("bach_846.mid"));
    TTapeSong *second = opening.Song;
    ASSERT_TRUE(second) << opening.Error;
    MakeBandSong(*second, TwoSections);
    second->ViewState.ViewKind = 2;
    window_->ShowSong(*second);
    TTapeView *secondTape = TapeOf(*second);
    ASSERT_NE(secondTape, nullptr);
    TBandForm *secondPanel = PressBandButton(*secondTape);
    ASSERT_NE(secondPanel, nullptr);
    EXPECT_EQ(secondPanel->ToolWindow(), tool) << "one tool window for the program";
    EXPECT_EQ(tool->Target, secondPanel);

    window_->ShowSong(*first);
    // Lets the change of window be handled before the target is read.
    QApplication::processEvents();
    EXPECT_EQ(tool->Target, firstPanel) << "the shown song window's panel";
    window_->ShowSong(*second);
    QApplication::processEvents();
    EXPECT_EQ(tool->Target, secondPanel);
}

// ---- The sheet in the panel ----------------------------------------------------------------

TEST_F(BandPanelTest, ChordsTypedAsANewUserWouldLandOnBeatsOneAndThree)
{
    // The height is read from the settings when the panel is built, so this comes before
    // OpenPanel.
    TallPanel();
    // Bars without chords, so every chord found later must have been typed.
    bars = {{"S", {}}, {"", {}}, {"", {}}, {"F", {}}};
    OpenPanel();
    const std::string before = BandSongDump(*song);
    const int steps = Steps();
    ClickAbove(1, 1);
    ASSERT_TRUE(panel->IsEditing()) << "a click above the beat opens the box";
    // The empty box shows before anything is typed: framed, as wide as a
    // chord name, above the bar's staff.
    const QLineEdit *box = panel->Editor()->ChordBox();
    EXPECT_TRUE(box->isVisible());
    EXPECT_TRUE(box->hasFrame());
    EXPECT_GE(box->width(), 40);
    EXPECT_GT(box->height(), box->fontMetrics().height());
    EXPECT_TRUE(panel->Editor()->rect().contains(box->geometry())) << "the box lies inside the sheet";
    // Typed in small letters on purpose: the sheet must store the name in its own spelling, "Am7".
    QTest::keyClicks(panel->Editor()->ChordBox(), "am7");
    QTest::keyClick(panel->Editor()->ChordBox(), Qt::Key_Return);
    // In 4/4 the box moves on to the bar's third beat.
    ASSERT_TRUE(panel->IsEditing());
    QTest::keyClicks(panel->Editor()->ChordBox(), "d7");
    QTest::keyClick(panel->Editor()->ChordBox(), Qt::Key_Return);
    EXPECT_EQ(Slot(1, 1).ChordText, "Am7");
    // The box went from beat 1 to beat 3, so beat 2 stays empty.
    EXPECT_EQ(Slot(1, 2).ChordText, "");
    EXPECT_EQ(Slot(1, 3).ChordText, "D7");
    EXPECT_EQ(Steps(), steps + 2) << "one step per chord";
    Form().UndoRedo(true);
    Form().UndoRedo(true);
    EXPECT_EQ(BandSongDump(*song), before);
}

TEST_F(BandPanelTest, ToolButtonsMarkTheSelectedBar)
{
    TallPanel();
    bars.assign(10, BandBarSpec{"", {"C"}});
    bars.front().Marks = "S";
    bars.back().Marks = "F";
    OpenPanel();
    panel->ShowBandTool(QGuiApplication::primaryScreen()->geometry().topLeft() + QPoint(40, 50));
    TBandToolDlg &tool = *panel->ToolWindow();
    // Presses one mark button and checks that this makes a single step that can be undone and
    // redone. It ends on the redo, so the mark is set when the caller looks at the bar.
    const auto click = [&](int code) {
        const std::string before = BandSongDump(*song);
        const int steps = Steps();
        QTest::mouseClick(tool.Button(code), Qt::LeftButton);
        ASSERT_EQ(Steps(), steps + 1) << "button " << code << " makes one step";
        const std::string after = BandSongDump(*song);
        Form().UndoRedo(true);
        EXPECT_EQ(BandSongDump(*song), before);
        Form().UndoRedo(false);
        EXPECT_EQ(BandSongDump(*song), after);
    };

    // The buttons work on the selected bar, so a bar is chosen before the first press.
    ClickStaff(0);
    EXPECT_TRUE(tool.Button(TBandToolDlg::btIntro)->isEnabled()) << "bar 1 offers the intro";
    EXPECT_TRUE(tool.Button(TBandToolDlg::btSectionStart)->Down());
    click(TBandToolDlg::btIntro);
    EXPECT_TRUE(song->BandSong->Bar(0)->StartMarks & TBandBar::bmIntro);
    EXPECT_FALSE(song->BandSong->Bar(0)->StartMarks & TBandBar::bmPartStart);
    EXPECT_TRUE(tool.Button(TBandToolDlg::btIntro)->Down());
    EXPECT_FALSE(tool.Button(TBandToolDlg::btSectionStart)->Down()) << "intro and section start exclude each other";
    click(TBandToolDlg::btSectionStart);
    EXPECT_FALSE(tool.Button(TBandToolDlg::btIntro)->Down());
    EXPECT_TRUE(tool.Button(TBandToolDlg::btSectionStart)->Down());

    ClickStaff(8);
    EXPECT_FALSE(tool.Button(TBandToolDlg::btIntro)->isEnabled()) << "only bar 1 offers the intro";
    // Each entry is a button code, whether its mark belongs to the start of the bar (true) or the
    // end (false), and the bit it sets. The marks are pressed one after another on the same bar,
    // and each is checked for its own bit.
    const std::pair<int, std::pair<bool, uint8_t>> marks[] = {
        {TBandToolDlg::btRepeatBegin, {true, TBandBar::bmRepeatBegin}},
        {TBandToolDlg::btFirstEnding, {true, TBandBar::bmFirstEnding}},
        {TBandToolDlg::btCoda, {true, TBandBar::bmCoda}},
        {TBandToolDlg::btRepeatEnd, {false, TBandBar::bmRepeatEnd}},
        {TBandToolDlg::btAlCoda, {false, TBandBar::bmAlCoda}},
        {TBandToolDlg::btFine, {false, TBandBar::bmFine}},
    };
    for (const auto &[code, mark] : marks) {
        SCOPED_TRACE(code);
        ASSERT_TRUE(tool.Button(code)->isEnabled());
        click(code);
        const TBandBar &bar = *song->BandSong->Bar(8);
        EXPECT_TRUE((mark.first ? bar.StartMarks : bar.EndMarks) & mark.second);
        EXPECT_TRUE(tool.Button(code)->Down());
    }
    // Two bars selected: no mark applies.
    ClickStaff(9, Qt::ShiftModifier);
    for (int code = 1; code <= TBandToolDlg::ButtonCount; ++code)
        EXPECT_FALSE(tool.Button(code)->isEnabled()) << code;
    int32_t first = 0, count = 0;
    ASSERT_TRUE(tape->LowerPanel()->BandSelection(first, count));
    // The selection is given with bars counted from 1: indexes 8 and 9 are bars 9 and 10, so it
    // begins at 9 and holds 2.
    EXPECT_EQ(first, 9);
    EXPECT_EQ(count, 2);
}

TEST_F(BandPanelTest, PageButtonsWithOneAndThreePages)
{
    OpenPanel();
    ASSERT_EQ(panel->Editor()->PageCount(), 1);
    EXPECT_FALSE(panel->LastPageButton->isEnabled());
    EXPECT_FALSE(panel->NextPageButton->isEnabled());
    EXPECT_EQ(FromQString(panel->PageLabel->text()), Translate(5454, ".E.") + " 1/1");

    // Enough bars for three pages.
    int barCount = 48;
    // Doubles the sheet from 48 bars to 96, 192 and so on until it fills three pages, so the test
    // does not depend on how many bars fit on one. The limit ends the loop if the page count never
    // grows.
    while (panel->Editor()->PageCount() < 3 && barCount < 2000) {
        barCount *= 2;
        MakeBandSong(*song, std::vector<BandBarSpec>(size_t(barCount), BandBarSpec{"", {"C"}}));
        // The sheet was replaced without the panel being told, so the page count is out of date
        // until this call.
        panel->RefreshBand();
    }
    ASSERT_GE(panel->Editor()->PageCount(), 3);
    const int pages = panel->Editor()->PageCount();
    EXPECT_FALSE(panel->LastPageButton->isEnabled());
    EXPECT_TRUE(panel->NextPageButton->isEnabled());
    // Starts on page 1, so it takes one press fewer than there are pages to reach the last.
    for (int page = 2; page <= pages; ++page)
        QTest::mouseClick(panel->NextPageButton, Qt::LeftButton);
    EXPECT_EQ(panel->Editor()->CurrentPage(), pages);
    EXPECT_TRUE(panel->LastPageButton->isEnabled()) << "on the last page only \"<\"";
    EXPECT_FALSE(panel->NextPageButton->isEnabled());
    EXPECT_EQ(FromQString(panel->PageLabel->text()),
              Translate(5454, ".E.") + " " + std::to_string(pages) + "/" + std::to_string(pages));
    QTest::mouseClick(panel->LastPageButton, Qt::LeftButton);
    EXPECT_EQ(panel->Editor()->CurrentPage(), pages - 1);
    EXPECT_TRUE(panel->LastPageButton->isEnabled());
    EXPECT_TRUE(panel->NextPageButton->isEnabled());
}

TEST_F(BandPanelTest, WhilePlayingTheCursorFollowsAndTurnsPages)
{
    bars.assign(400, BandBarSpec{"", {"C"}});
    OpenPanel();
    ASSERT_GE(panel->Editor()->PageCount(), 2);
    // The bar that opens page 2: the first one not shown on page 1.
    int32_t later = 0;
    // The sheet gives a point only for bars on the page shown, so the count stops at the first bar
    // of page 2. The check for two pages above is what makes the loop end.
    while (panel->Editor()->StaffPoint(later))
        ++later;
    window_->PlayBttnClick();
    ASSERT_TRUE(Form().Playing());
    for (int32_t bar : {0, 2, later}) {
        SCOPED_TRACE(bar);
        // The timer's steps: the first one on a later page turns to it.
        for (int step = 0; step < 2; ++step) {
            // The time map counts bars from 1 and the sheet from 0, hence the 1 added.
            tape->SetPlayPosition(song->TaktArtList.BarToTick(bar + 1), false);
            QApplication::processEvents();
        }
        EXPECT_TRUE(panel->Editor()->PlayCursor()) << "the cursor shows the played bar";
        EXPECT_EQ(panel->Editor()->CurrentPage(), bar == later ? 2 : 1);
        EXPECT_EQ(FromQString(panel->PageLabel->text()),
                  Translate(5454, ".E.") + " " + std::to_string(panel->Editor()->CurrentPage()) + "/" +
                      std::to_string(panel->Editor()->PageCount()));
    }
    window_->StopPlayback();
}

TEST_F(BandPanelTest, PicturesToLookAt)
{
    if (!SavingGrabs())
        GTEST_SKIP() << "SONAVIA_SAVE_GRABS not set";
    // The program's own fonts are needed before the panel is built, or the pictures would show
    // other letters.
    RegisterProgramFonts(std::string(SONAVIA_PROGRAM_DIR) + "/");
    TallPanel();
    bars = {{"IS", {"C", "", "Am7"}}, {"", {"F", "", "G7"}}, {"[", {"C"}}, {"]F", {"G", "", "C"}}};
    OpenPanel();
    // A shipped style, generated into the song.
    TStyleDirList shipped = ParseStyleDirList(ReadTextLines(ProgramFolder + "Styles/" + StyleDirFileName));
    // The list names its files relative to the style folder, so each gets the full path before it
    // can be opened.
    for (TStyleDir &dir : shipped)
        for (TStyleFile &file : dir.Files)
            file.FileName = ProgramFolder + "Styles/" + file.FileName;
    session_->StyleDirList() = std::make_unique<TStyleDirList>(shipped);
    // The panel still shows the fixture's styles until it is refreshed; only then is row 0 the
    // first shipped style.
    RefreshBandPanels(*window_->BandServices());
    panel->StyleListClick(0);
    ASSERT_EQ(session_->CurrentStyle()->Name, "8-Beat Pop");
    EXPECT_EQ(Generate({1}).size(), 1u) << "the question before the song's own tracks are replaced";
    // The chord box open on the last bar's first beat, as a click opens it.
    ClickAbove(3, 1);
    panel->ShowBandTool(QGuiApplication::primaryScreen()->geometry().topLeft() + QPoint(40, 50));
    for (bool dark : {false, true}) {
        const QString palette = dark ? QStringLiteral("dark") : QStringLiteral("light");
        QApplication::setPalette(dark ? DarkDesktopPalette() : LightDesktopPalette());
        QApplication::processEvents();
        SaveGrabs(*panel, QStringLiteral("bandpanel_%1").arg(palette));
        SaveGrabs(*panel->ToolWindow(), QStringLiteral("bandtool_%1").arg(palette));
    }
    // The palette belongs to the whole application and would otherwise stay dark for the tests
    // that follow.
    QApplication::setPalette(LightDesktopPalette());
}

// ---- Band songs from files ------------------------------------------------------------------

TEST_F(BandPanelTest, ABandSongFileOpensFromTheMainWindowIntoThePanel)
{
    StartOnClock();
    LoadLanguage();
    MakeStyles();
    window_->resize(1400, 900);
    window_->show();
    // A song outside the session that only lends its sheet to the file, and later serves as the
    // measure for the sheet read back.
    TTapeSong made("made");
    MakeBandSong(made, TwoSections);
    const std::string path = FromQString(Home("chords.bsn"));
    SaveBandSongFile(path, *made.BandSong);
    ASSERT_TRUE(window_->OpenFile(path));
    auto *form = dynamic_cast<TSongForm *>(window_->SongWindow());
    ASSERT_NE(form, nullptr);
    // The form's song is looked up in the session, which holds the one the test may work with.
    song = session_->OwnSong(form->Song());
    ASSERT_TRUE(song->BandSong);
    EXPECT_EQ(BandSongDump(*song), BandSongDump(made));
    tape = dynamic_cast<TTapeView *>(form->View()->Widget());
    ASSERT_NE(tape, nullptr);
    TTapePanel *lower = tape->LowerPanel();
    ASSERT_NE(lower, nullptr);
    // No button was pressed here: opening a band song file must bring up the band panel by itself.
    EXPECT_EQ(lower->Number(), tpBand);
    auto *shown = qobject_cast<TBandForm *>(lower->Widget());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->Editor()->Song(), song);
}

TEST_F(BandPanelTest, TheSheetWithItsMarksComesBackWithTheSavedSong)
{
    OpenPanel();
    // Adds to the marks the bar already has, so the section start and the end mark of the default
    // sheet are tested along with the new ones.
    song->BandSong->Bar(0)->StartMarks |= TBandBar::bmIntro;
    song->BandSong->Bar(3)->EndMarks |= TBandBar::bmRepeatEnd;
    // An instrument mask on a chord.
    song->BandSong->Bar(1)->Chords[0].Flags = 5;
    const std::string dump = BandSongDump(*song);
    const std::string path = FromQString(Home("withband.tsn"));
    // With a name and no longer untitled, the song can be saved without asking for a place.
    song->SongName = path;
    song->Untitled = false;
    song->SaveFormat = 5;
    ASSERT_TRUE(session_->SaveSong(*song));
    {
        TBoxAnswers none({});
        // The song has just been saved, so closing it must not ask about changes; a box would be
        // noted and fail the test.
        window_->RunCommand("Songschliessen");
        EXPECT_TRUE(none.Shown().empty());
    }
    // With no song left open, the one that comes next can only have been read from the file.
    ASSERT_EQ(session_->Songs().Count(), 0);
    const TOpenResult opening = session_->OpenFile(path);
    song = opening.Song;
    ASSERT_TRUE(song) << opening.Error;
    ASSERT_TRUE(song->BandSong);
    EXPECT_EQ(BandSongDump(*song), dump);
    EXPECT_EQ(Slot(1, 1).Flags, 5);
    song->ViewState.ViewKind = 2;
    window_->ShowSong(*song);
    tape = TapeOf(*song);
    ASSERT_NE(tape, nullptr);
    panel = PressBandButton(*tape);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->Editor()->Song(), song);
}

}  // namespace bandpanel_tests
