// The Tools menu's analysers and chord tools driven through the main
// window's menu items and their real dialogs: the MIDI analyser's report on
// imported files, the song analyser, guitar grips from a grip library and the
// chord scan from a note track. Each change is one undo step whose undo gives
// the saved song byte for byte; Cancel and Escape leave it.
#include "modaldriver.h"
#include "savegrabs.h"
#include "recordingview.h"
#include "shellfixture.h"
#include "desktoppalettes.h"

#include "controls/buttons/checkbox.h"
#include "controls/buttons/textbttn.h"
#include "document/song.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/settingsids.h"
#include "foundation/translate.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "notation/chords.h"
#include "notation/midimapini.h"
#include "notation/notemap.h"
#include "shell/dialogs/analysesongdlg.h"
#include "shell/dialogs/gitiscandlg.h"
#include "shell/dialogs/midianalyserdlg.h"
#include "shell/song/songform.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/document/undostore.h"
#include "song/events/collections.h"

#include <QAction>
#include <QMenu>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSplitter>
#include <QTest>

namespace {

// Joins the chord texts with a bar after each, so that a failed comparison prints the whole list
// at a glance.
std::string ChordTexts(const TStrCounterColl &chords)
{
    std::string out;
    for (int i = 0; i < chords.Count(); ++i)
        out += chords.Entry(i)->GetText() + "|";
    return out;
}

// The analyser's lines as "label value" text, the mark dropped.
std::vector<std::string> ShownLines(const TMIDIAnalyserDlg &dialog)
{
    std::vector<std::string> lines;
    // The line is taken by value, so replacing the mark leaves the dialog's own lines as they are.
    // The mark turns into a space and does not vanish, so spaces in the expected texts count.
    for (std::string line : dialog.Lines()) {
        std::replace(line.begin(), line.end(), '\xA6', ' ');
        lines.push_back(line);
    }
    return lines;
}

} // namespace

class SongTools : public ShellTest {
protected:
    // The file handed to the main window as from the command line: it opens
    // at the first show through the import dialog.
    void OpenThroughWindow(const char *file)
    {
        // No window is made by the start here, since this helper builds its own with the file's
        // path. The language is set before anything is shown, because the expected report is in
        // English.
        Start(false);
        SettingsFile->SetString(sidLanguageLetter, "e");
        LoadLanguage();
        QDir().mkpath(Home("Music"));
        // The copy in the test's own Music folder gives the song a path the test can predict. The
        // analyser's first line shows that path.
        QFile::copy(ToQString(ScoresData(file)), Home("Music/") + QString::fromLatin1(file));
        window_ = std::make_unique<TVanto>(*session_, Home("Music/") + QString::fromLatin1(file));
        {
            // The driver must outlive the wait below: the import dialog comes up from the event
            // loop after the window is shown, and the driver has to be there to answer it.
            TModalDriver driver({ImportMidi()});
            window_->show();
            QTRY_VERIFY_WITH_TIMEOUT(window_->SongWindow(), 10000);
            EXPECT_EQ(driver.Met(), (std::vector<std::string>{"TLoadSMFDlg"}));
        }
        form = dynamic_cast<TSongForm *>(window_->SongWindow());
        ASSERT_NE(form, nullptr) << file;
        song = session_->OwnSong(form->Song());
    }
    // Opens a file through the session, without the import dialog, and shows it in the main
    // window. Tests that need the file name in the report use OpenThroughWindow instead.
    void Open(const char *file = "bach_846.mid", int kind = 2)
    {
        Start(true);
        session_->StartEngine();
        const TOpenResult opening = session_->OpenFile(ScoresData(file));
        song = opening.Song;
        ASSERT_TRUE(song) << opening.Error;
        // The view kind is put on the song before ShowSong, so that the form made for the song
        // starts in that view.
        song->ViewState.ViewKind = uint8_t(kind);
        window_->show();
        window_->ShowSong(*song);
        form = dynamic_cast<TSongForm *>(window_->SongWindow());
        ASSERT_NE(form, nullptr);
    }
    void TearDown() override
    {
        // Taken down in the reverse of the order they were made: the form a test built itself goes
        // before the recording views it was built with, and both go before the shell's own
        // teardown.
        owned.reset();
        window_.reset();
        views.reset();
        ShellTest::TearDown();
    }
    // The whole song as bytes. Comparing two of these catches a change anywhere in the song, not
    // only in the part a command is meant to touch.
    std::string SavedBytes() { return SongState(*song); }
    // Triggers a menu command whose dialogs are answered by the given steps and returns the class
    // names of the dialogs met. The driver is set up before the trigger, because a modal dialog
    // keeps trigger() from returning until a step has closed it.
    std::vector<std::string> Run(const char *command, std::vector<TModalDriver::TStep> steps)
    {
        TModalDriver driver(std::move(steps));
        QAction *action = window_->Action(command);
        EXPECT_TRUE(action && action->isEnabled()) << command;
        action->trigger();
        return driver.Met();
    }
    // Checks that the command just run left one undo step that restores the state before it, and
    // that redo brings back the result exactly. The undo list must have been empty before the
    // command. The song is left in its changed state, so a caller that needs the earlier one has
    // to undo again.
    void ExpectOneUndoStep(const std::string &before)
    {
        const std::string after = SavedBytes();
        ASSERT_TRUE(after != before);
        ASSERT_EQ(song->UndoStore.UndoList().Count(), 1);
        // With true the form undoes, with false it redoes. The two comparisons around the calls
        // depend on that order.
        form->UndoRedo(true);
        EXPECT_TRUE(SavedBytes() == before);
        form->UndoRedo(false);
        EXPECT_TRUE(SavedBytes() == after);
    }

    // Handed to the recording views when they are made, and declared before them so that it is
    // destroyed after them.
    std::vector<std::string> log;
    std::unique_ptr<TRecordingViews> views;
    std::unique_ptr<TSongForm> owned;
    // Declared after the form that may use it, so the language would destroy it first. TearDown
    // has already reset that form by then, which keeps the order right.
    TRecordingHost host;
    // Both pointers are borrowed: the song belongs to the session, and the form to the window or
    // to the owned pointer above. They are stale after End(), until a helper opens a song again.
    TTapeSong *song = nullptr;
    TSongForm *form = nullptr;
};

// Lines 0-12 against the files as tests/midifiles/tools/smflist.py lists
// them: popsong.kar has division 120 (imported at 480), 4/4, tempo 576369 us
// (104), key signature 1 sharp major (G), 50 text events of which 46 are
// lyrics (the others "@" headers), its last note ends in bar 25, and its
// tempo map gives 58 162.7 ms to the song's end; the concerto has 3/4, tempo
// 937500 us (64), C major, 36 time signatures that put its end in bar 522,
// and 530 945.3 ms. The program rounds each tempo segment to whole
// milliseconds on its own, hence the few milliseconds more.
TEST_F(SongTools, TheMidiAnalyserReportsWhatAnImportedFileHolds)
{
    struct TCase {
        const char *File;
        std::vector<std::string> Lines;
    };
    // The file name line is left out, as it depends on the test's folder and is added in the loop.
    // A duration reads minutes, seconds, milliseconds: 08:50:942 is 8 * 60 + 50 = 530 seconds and
    // 942 ms.
    const std::vector<TCase> cases = {
        {"popsong.kar",
         {"Song name: popsong.kar", "ppQ: 480", "Time signature: 4/4", "Tempo: 104",
          "Key: G", "Lyrics: Yes / total: 46 ", "Chords: No", "Accomp. channel: ", "Sysex channel: ",
          "Score channel: ", "Length (bars): 25", "Duration: 00:58:166 "}},
        {"concerto_for_orchestra_1.mid",
         {"Song name: concerto_for_orchestra_1.mid", "ppQ: 480",
          "Time signature: 3/4", "Tempo: 64", "Key: C", "Lyrics: No", "Chords: No", "Accomp. channel: ",
          "Sysex channel: ", "Score channel: ", "Length (bars): 522", "Duration: 08:50:942 "}},
    };
    for (const TCase &c : cases) {
        OpenThroughWindow(c.File);
        // An ASSERT that fails inside OpenThroughWindow ends only that helper, so the test has to
        // ask again before using the form.
        ASSERT_NE(form, nullptr);
        std::vector<std::string> shown;
        // The step runs while the dialog is open, that is, inside the trigger further down. What
        // the test compares later has to be copied out, because the dialog is not available once
        // the trigger returns.
        TModalDriver driver({[&](QWidget &widget) {
            auto *dialog = qobject_cast<TMIDIAnalyserDlg *>(&widget);
            ASSERT_NE(dialog, nullptr);
            shown = ShownLines(*dialog);
            EXPECT_EQ(dialog->CurrentPage(), 0);
            EXPECT_TRUE(dialog->EventListBox->isVisible());
            EXPECT_FALSE(dialog->TakeItBttn->isEnabled());
            // Closing the dialog is the last act of the step. Without it the trigger below would
            // not return.
            QTest::keyClick(dialog, Qt::Key_Escape);
        }});
        const std::string before = SavedBytes();
        window_->Action("MIDIAnalyserMenu")->trigger();
        EXPECT_TRUE(driver.Done());
        // First the file: the song is named by its whole path.
        std::vector<std::string> expected{"File name: " + FromQString(Home("Music/")) + c.File};
        expected.insert(expected.end(), c.Lines.begin(), c.Lines.end());
        EXPECT_EQ(shown, expected) << c.File;
        EXPECT_TRUE(SavedBytes() == before);
        // Ends the session so that the next file starts in a new one, as OpenThroughWindow calls
        // Start again.
        End();
    }
}

// Each page after the first lists what the imported song holds of its kind;
// a kind the song lacks says so. Long pages by their first lines.
TEST_F(SongTools, EveryPageOfTheMidiAnalyserListsWhatTheSongHolds)
{
    OpenThroughWindow("popsong.kar");
    ASSERT_NE(form, nullptr);
    const std::string none = " The song has nothing of this kind. ";
    // The index is the page number. Row 0 stays empty because the first page has its own test, and
    // there must be a row for each page below CategoryCount, or the loop at the end would read
    // past the table.
    const std::vector<std::vector<std::string>> expected = {
        {},
        {"Track 2 Night Road; channel 1; 0 parts; 0 notes ", "Track 3 Words; channel 1; 0 parts; 0 notes ",
         "Track 4 Melody; channel 1; 1 parts; 46 notes ", "Track 5 Piano; channel 2; 1 parts; 145 notes ",
         "Track 6 Bass; channel 3; 1 parts; 97 notes ", "Track 7 Drums; channel 10; 1 parts; 300 notes "},
        {"Track 4, Bar 1 Program 66, bank -/- ", "Track 5, Bar 1 Program 1, bank -/- ",
         "Track 6, Bar 1 Program 34, bank -/- "},
        {none},
        {"Bar 1 104 beats a minute ", "Bar 6 103 beats a minute "},
        {"Bar 1 4/4 ", "Bar 1 Key: G "},
        {"Track 4 46 notes, keys 64 to 76, velocities 80 to 100 ",
         "Track 5 145 notes, keys 63 to 76, velocities 62 to 80 ",
         "Track 6 97 notes, keys 31 to 55, velocities 87 to 103 ",
         "Track 7 300 notes, keys 36 to 49, velocities 50 to 110 "},
        {"Karaoke 54 syllables "},
        {none},
        {none},
        {"Bar 1 Meta event 3: Night Road ", "Bar 1 Meta event 3: Words "},
    };
    std::vector<std::vector<std::string>> shown(TMIDIAnalyserDlg::CategoryCount);
    TModalDriver driver({[&](QWidget &widget) {
        auto *dialog = qobject_cast<TMIDIAnalyserDlg *>(&widget);
        ASSERT_NE(dialog, nullptr);
        // Choosing a row in the left list changes the page, and the event list is then read anew.
        // The texts are kept by page number to match the expected table.
        for (int page = 1; page < TMIDIAnalyserDlg::CategoryCount; ++page) {
            dialog->MainMsgListBox->setCurrentRow(page);
            EXPECT_TRUE(dialog->EventListBox->isVisible()) << page;
            for (int i = 0; i < dialog->EventListBox->count(); ++i)
                shown[size_t(page)].push_back(FromQString(dialog->EventListBox->item(i)->text()));
        }
        QTest::keyClick(dialog, Qt::Key_Escape);
    }});
    const std::string before = SavedBytes();
    window_->Action("MIDIAnalyserMenu")->trigger();
    EXPECT_TRUE(driver.Done());
    for (int page = 1; page < TMIDIAnalyserDlg::CategoryCount; ++page) {
        const std::vector<std::string> &want = expected[size_t(page)];
        std::vector<std::string> got = shown[size_t(page)];
        // Pages 4 and 10 are the long ones, for which the table gives the first lines only. The
        // minimum keeps resize from lengthening a list that came out too short, which would fill
        // it up with empty strings and blur the failure message.
        if (page == 4 || page == 10)
            got.resize(std::min(got.size(), want.size()));
        EXPECT_EQ(got, want) << "page " << page;
    }
    EXPECT_TRUE(SavedBytes() == before);
}

TEST_F(SongTools, TheMidiAnalyserExplainsEachLineAndKeepsItsPlace)
{
    Open("popsong.kar");
    // The share of the splitter in percent, stored before the dialog opens. It has to come back as
    // DataPercent when the dialog is up.
    SettingsFile->SetInteger(1901, 40);
    std::vector<std::string> explanations;
    TModalDriver driver({[&](QWidget &widget) {
        auto *dialog = qobject_cast<TMIDIAnalyserDlg *>(&widget);
        ASSERT_NE(dialog, nullptr);
        // Selecting a line puts its explanation into the memo. The texts are collected in line
        // order, so the index used in the checks below is the line's place in the report.
        for (int line = 0; line < dialog->EventListBox->count(); ++line) {
            dialog->EventListBox->setCurrentRow(line);
            explanations.push_back(FromQString(dialog->MemoBox->toPlainText()));
        }
        // The other categories show their title over what the song holds of them.
        dialog->MainMsgListBox->setCurrentRow(3);
        EXPECT_TRUE(dialog->EventListBox->isVisible());
        EXPECT_EQ(dialog->PageTitel->text(), ToQString(TranslateE(13551)));
        // Back to the first page, because the splitter share is measured there. Two percent either
        // way allow for rounding to whole pixels.
        dialog->MainMsgListBox->setCurrentRow(0);
        EXPECT_NEAR(dialog->DataPercent(), 40, 2);
        // A height of 100 is asked for, but the dialog must not become lower than 280.
        dialog->resize(700, 100);
        EXPECT_GE(dialog->height(), 280);
        dialog->resize(700, 500);
        // Gives the first pane 250 pixels and the second whatever is left, so the share differs
        // from the 40 percent the dialog started with.
        dialog->Splitter->setSizes({250, dialog->Splitter->height() - 250});
        dialog->move(30, 40);
        QTest::mouseClick(dialog->AbortBttn, Qt::LeftButton);
    }});
    window_->Action("MIDIAnalyserMenu")->trigger();
    ASSERT_EQ(explanations.size(), 13u);
    EXPECT_EQ(explanations[2], TranslateE(13712));
    EXPECT_EQ(explanations[6], TranslateE(13717));
    EXPECT_EQ(explanations[8], "");
    EXPECT_EQ(explanations[12], TranslateE(13725));
    // The size must have been stored although the dialog was left by its abort button. The
    // position is not checked.
    const TConfigWindow *placement = SettingsFile->GetWindow(1002, 0, 0, 0, 0, false);
    ASSERT_NE(placement, nullptr);
    EXPECT_EQ(placement->Width, 700);
    EXPECT_EQ(placement->Height, 500);
    const int percent = SettingsFile->GetInteger(1901, 0);
    // The exact share depends on the splitter's height, so only a range is asked for: above the 40
    // it started with and at most 90.
    EXPECT_GT(percent, 40);
    EXPECT_LE(percent, 90);
}

TEST_F(SongTools, TheSongAnalyserWritesChordsAndKeyAsOneStep)
{
    Open();
    // A key the piece does not have is planted first. That way the 0 expected after the run can
    // only come from the analyser.
    song->TuneList.SetFirstKey(5);
    // Cancel and Escape before the start change nothing.
    const std::string imported = SavedBytes();
    // Makes a step that leaves the dialog by Escape or by the Cancel button. The inner function
    // copies the flag, since it runs after this one has returned.
    const auto leave = [](bool escape) {
        return [=](QWidget &widget) {
            auto *dialog = qobject_cast<TAnalyseSongDlg *>(&widget);
            ASSERT_NE(dialog, nullptr);
            if (escape)
                QTest::keyClick(dialog, Qt::Key_Escape);
            else
                QTest::mouseClick(dialog->CancelBtn, Qt::LeftButton);
        };
    };
    Run("Songanalyser", {leave(false)});
    Run("Songanalyser", {leave(true)});
    EXPECT_TRUE(SavedBytes() == imported);
    EXPECT_EQ(song->UndoStore.UndoList().Count(), 0);

    // With the chord texts the file brought, and with an empty chord list.
    for (bool emptyBefore : {false, true}) {
        if (emptyBefore) {
            // The first round ended with its change redone. It is undone and the undo list
            // emptied, so that ExpectOneUndoStep finds one entry again. The chord list is cleared
            // directly on the song, which is why the state to return to is taken only afterwards.
            form->UndoRedo(true);
            song->UndoStore.Clear();
            song->ChordList.ClearItems();
        }
        const std::string before = SavedBytes();
        // Starts at a value the progress bar cannot end on, so the check for 100 fails if the step
        // did not run.
        int progress = -1;
        bool closeOnly = false;
        Run("Songanalyser", {[&](QWidget &widget) {
            auto *dialog = qobject_cast<TAnalyseSongDlg *>(&widget);
            ASSERT_NE(dialog, nullptr);
            QTest::mouseClick(dialog->OKBtn, Qt::LeftButton);
            // Read straight after the click on OK: the analysis has run to its end by the time the
            // click returns. The dialog stays open with only its Close button visible and needs a
            // second click to go away.
            progress = dialog->ProgressBar->value();
            closeOnly = dialog->CloseBtn->isVisible() && !dialog->OKBtn->isVisible() && !dialog->CancelBtn->isVisible();
            QTest::mouseClick(dialog->CloseBtn, Qt::LeftButton);
        }});
        EXPECT_EQ(progress, 100);
        EXPECT_TRUE(closeOnly);
        // The file's other texts stay beside the chord symbols written.
        std::string chords;
        for (int i = 0; i < song->ChordList.Count(); ++i)
            if (IsChordSymbolText(song->ChordList.Entry(i)->GetText()))
                chords += song->ChordList.Entry(i)->GetText() + "|";
        // The first 30 characters are the first eight chords with their bars. They must be the
        // same whether the file's own chord texts were there or the list was empty.
        EXPECT_EQ(chords.substr(0, 30), "C |F6 |G7 |C |Am |D7 |G |Cj7 |") << emptyBefore;
        EXPECT_EQ(song->TuneList.GetFirstKey(), 0);
        // The fallback of -1 makes a missing entry fail as well as a wrong one.
        EXPECT_EQ(SettingsFile->GetInteger(1728, -1), 1);
        ExpectOneUndoStep(before);
    }
}

TEST_F(SongTools, GuitarGripsComeFromTheChosenLibraryInOneStep)
{
    Open();
    song->ChordList.ClearItems();
    // Without chords the command does not run, even when its item is
    // triggered by force: nothing asked, nothing changed.
    {
        // Stands ready to answer a box and so proves that none came up: its list of shown boxes
        // must stay empty.
        TBoxAnswers boxes({1});
        const std::string before = SavedBytes();
        window_->Action("Guitarchords")->setEnabled(true);
        window_->Action("Guitarchords")->trigger();
        EXPECT_TRUE(boxes.Shown().empty());
        EXPECT_EQ(SavedBytes(), before);
        EXPECT_FALSE(form->Commands().IsEnabled("Guitarchords"));
    }
    // One text for each bar: 1920 ticks are four quarters of 480, so the chords stand at 0, 1920,
    // 3840 and 5760. "Xyz " is there as a text that is no chord symbol.
    for (const char *name : {"C ", "Am ", "G7 ", "Xyz "})
        song->ChordList.AddText(song->ChordList.Count() * 1920, 0, name, false);
    // The tape view's chord tools act for its current part: one selected, as a click leaves it.
    int track = 1;
    // Finds the first track that has a part, starting at track 1.
    while (track < TTapeSong::TrackCount && song->Track(track)->Parts->Count() == 0)
        ++track;
    song->Track(track)->Parts->ItemAs<TPart>(0)->Selected = true;
    EXPECT_TRUE(form->Commands().IsEnabled("Guitarchords"));
    const std::string before = SavedBytes();
    // The two library paths, and then the row last chosen. Both paths are set so that the dialog
    // offers two rows, which the step below relies on.
    SettingsFile->SetString(1443, std::string(SONAVIA_SHIPPED_DATA) + "/GitLib.glb");
    SettingsFile->SetString(1447, std::string(SONAVIA_SHIPPED_DATA) + "/Ukulele.glb");
    SettingsFile->SetInteger(1451, 0);
    // Cancel after choosing the ukulele stores no choice.
    const auto choose = [](int row, bool ok) {
        // The row and the button are captured by value, because the step is called after this
        // function has returned. The count of two is asserted first, so that row 1 is known to
        // exist.
        return [=](QWidget &widget) {
            auto *dialog = qobject_cast<TGitiScanDlg *>(&widget);
            ASSERT_NE(dialog, nullptr);
            ASSERT_EQ(dialog->ActLibComboBox->count(), 2);
            dialog->ActLibComboBox->setCurrentIndex(row);
            QTest::mouseClick(ok ? dialog->OKBtn : dialog->CancelBtn, Qt::LeftButton);
        };
    };
    Run("Guitarchords", {choose(1, false)});
    // Still row 0: the choice is stored with OK, not when the selection changes.
    EXPECT_EQ(SettingsFile->GetInteger(1451, -1), 0);
    EXPECT_TRUE(SavedBytes() == before);
    Run("Guitarchords", {choose(1, true)});
    EXPECT_EQ(SettingsFile->GetInteger(1451, -1), 1);
    int withGrips = 0;
    // A grip is added to the chord's text behind an '@', so the entries holding one are counted.
    // Three of the four get a grip; "Xyz " does not.
    for (int i = 0; i < song->ChordList.Count(); ++i)
        withGrips += song->ChordList.Entry(i)->GetText().find('@') != std::string::npos;
    EXPECT_EQ(withGrips, 3) << ChordTexts(song->ChordList);
    ExpectOneUndoStep(before);

    // A missing library is named and nothing changes.
    form->UndoRedo(true);
    // Only the second library's path is broken, and the step chooses exactly that row.
    SettingsFile->SetString(1447, FromQString(Home("nowhere/Ukulele.glb")));
    TBoxAnswers boxes({1});
    Run("Guitarchords", {choose(1, true)});
    ASSERT_EQ(boxes.Shown().size(), 1u);
    // The box may break the path at its slashes.
    EXPECT_NE(boxes.Shown()[0].find("nowhere"), std::string::npos) << boxes.Shown()[0];
    EXPECT_NE(boxes.Shown()[0].find("Ukulele.glb"), std::string::npos) << boxes.Shown()[0];
    EXPECT_TRUE(SavedBytes() == before);
}

TEST_F(SongTools, TheChordScanFillsLyricLineOneFromTheChordTrack)
{
    // No main window in this test: the form is built by hand on recording views and a recording
    // host, so the command is given to the form directly.
    Start(false);
    views = std::make_unique<TRecordingViews>(log);
    const TOpenResult opening = session_->OpenFile(ScoresData("bach_846.mid"));
    song = opening.Song;
    ASSERT_TRUE(song) << opening.Error;
    song->ViewState.ViewKind = 3;
    owned = std::make_unique<TSongForm>(*song, host);
    owned->AttachSong("bach_846.mid", false);
    form = owned.get();
    TRecordingView *view = views->Last();
    // The view gets the song's score data for arrangement 0 and its bars by hand. The command
    // finds its staff through them, and the test reads the same score later.
    song->EnsureScoreData();
    view->Score = song->GetScoreData(0);
    view->ScoreArrangement = 0;
    view->Bars = {0, 3, 1, 0, 0};
    const std::string before = SavedBytes();

    // Neither map nor chord track: a message each, nothing changes.
    auto savedMaps = std::move(NoteMapLibrary);
    // An empty library takes the place of the program's own, which has been set aside and is put
    // back at the end of the test. This makes the first refusal, the one for the missing map,
    // certain to occur.
    NoteMapLibrary = std::make_unique<TNotenMapList>();
    {
        TBoxAnswers boxes({1});
        // The command reports true although it can do no more than show a message: it was known
        // and handled.
        EXPECT_TRUE(form->SongCommand("ScanforBrindoChords"));
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_NE(boxes.Shown()[0].find("Brindo"), std::string::npos);
    }
    auto brindo = std::make_unique<TNotenMap>();
    brindo->MapName = "Brindo Chords";
    brindo->nLines = 1;
    // A map of three keys, 60, 64 and 67, with the names C, E and G. These names are what the scan
    // writes into the lyrics further down.
    for (const auto &[key, name] : std::vector<std::pair<int, std::string>>{{60, "C"}, {64, "E"}, {67, "G"}})
        brindo->Values->Add(std::make_unique<TMapValue>(key, key, 0, name, 0, 0, 0));
    // Called once the values are all in the map, since the key table is built from them. The
    // library then takes ownership of the map.
    brindo->BuildKeyTable();
    NoteMapLibrary->Add(std::move(brindo));
    {
        TBoxAnswers boxes({1});
        EXPECT_TRUE(form->SongCommand("ScanforBrindoChords"));
        ASSERT_EQ(boxes.Shown().size(), 1u);
        // Now the map is found and the chord track is missing, so another message is due. Only its
        // first twelve characters are compared.
        EXPECT_NE(boxes.Shown()[0].find(TranslateE(13732).substr(0, 12)), std::string::npos);
    }
    EXPECT_TRUE(SavedBytes() == before);

    // A chord track on the second channel: its chords become lyric line 1 of the staff.
    const int chordTrack = song->NextUnusedTrack(1);
    ASSERT_GT(chordTrack, 0);
    song->Track(chordTrack)->Setup("Chords", 2, 1, 0, 100, 0, nullptr, false);
    int index = 0;
    TPart *part = song->Track(chordTrack)->CreatePart("C", 0, song->TaktArtList.BarToTick(5) - 1, 2, 4, 1, index);
    for (int32_t bar = 0; bar < 4; ++bar)
        for (uint8_t key : {67, 60, 64}) {
            // Note on (0x90) at the start of the bar and note off (0x80) 900 ticks later, so the
            // chords do not overlap: the first ends at 900, the second starts at 1920.
            part->Notes->AddMsg(bar * 1920, 0x90, key, 90, 0, nullptr);
            part->Notes->AddMsg(bar * 1920 + 900, 0x80, key, 0, 0, nullptr);
        }
    // A new state to compare with, as the track was added directly to the song. Undoing the scan
    // must return to this state, chord track included, not to the imported one.
    const std::string withTrack = SavedBytes();
    EXPECT_TRUE(form->SongCommand("ScanforBrindoChords"));
    ASSERT_EQ(song->UndoStore.UndoList().Count(), 1);
    // The lyrics go to the track behind the first staff, not to the chord track. Its number is
    // read from the printed score.
    const int staffTrack = view->Score->PrintSection->PrintTrackList->Track(0)->TrackNr;
    std::vector<std::string> lyrics;
    for (int p = 0; p < song->Track(staffTrack)->Parts->Count(); ++p)
        for (const TStrCounter *text : *song->Track(staffTrack)->Parts->Part(p)->Lyrics)
            lyrics.push_back(std::to_string(text->SuffixCode) + ":" + text->GetText());
    EXPECT_EQ(lyrics, (std::vector<std::string>{"1:C E G ", "1:C E G ", "1:C E G ", "1:C E G "}));
    form->UndoRedo(true);
    EXPECT_TRUE(SavedBytes() == withTrack);
    NoteMapLibrary = std::move(savedMaps);
}

// Which Tools items a user can reach, by what is shown. Guitar chords keep
// the views' rule: they need chord symbols.
TEST_F(SongTools, TheToolsItemsFollowTheSongAndTheView)
{
    struct TState {
        const char *What;
        std::vector<bool> Enabled;   // Songanalyser, Guitarchords, ScanforBrindoChords, MIDIAnalyserMenu
    };
    // The order here is the order of the flags in the expected rows below.
    const std::vector<const char *> items = {"Songanalyser", "Guitarchords", "ScanforBrindoChords", "MIDIAnalyserMenu"};
    const auto states = [&] {
        std::vector<bool> enabled;
        // An item may be enabled by itself and still be out of reach because its menu is disabled,
        // so the menu's state counts for each item.
        const bool menu = window_->Action("ToolsMenu")->isEnabled();
        for (const char *item : items) {
            QAction *action = window_->Action(item);
            enabled.push_back(menu && action && action->isEnabled() && action->isVisible());
        }
        return enabled;
    };
    Start(true);
    window_->show();
    QTRY_VERIFY(window_->Ready());
    std::vector<std::pair<std::string, std::vector<bool>>> seen;
    seen.push_back({"no song", states()});
    // The state without a song needs a window of its own. This session is ended before Open starts
    // the next.
    End();
    Open("bach_846.mid", 2);
    song->ChordList.ClearItems();
    window_->Action("NotationsblattMenu")->trigger();
    seen.push_back({"score view, empty chord list", states()});
    window_->Action("SequenzerMenu")->trigger();
    seen.push_back({"tape view, empty chord list", states()});
    // Added directly to the list, which tells no menu about it. The switches of view that follow
    // bring the items up to date.
    song->ChordList.AddText(0, 0, "C ", false);
    window_->Action("NotationsblattMenu")->trigger();
    seen.push_back({"score view with chords", states()});
    window_->Action("SequenzerMenu")->trigger();
    seen.push_back({"tape view with chords", states()});
    // A part selected in the tape view: the menu asks again as it opens.
    int track = 1;
    while (track < TTapeSong::TrackCount && song->Track(track)->Parts->Count() == 0)
        ++track;
    song->Track(track)->Parts->ItemAs<TPart>(0)->Selected = true;
    // Setting Selected by hand sends no notice either, so the signal of the opening menu is
    // emitted to have the items worked out again.
    emit window_->Menu("ToolsMenu")->aboutToShow();
    seen.push_back({"tape view with chords and a selected part", states()});
    const std::vector<std::pair<std::string, std::vector<bool>>> expected = {
        {"no song", {false, false, false, false}},
        {"score view, empty chord list", {true, false, true, true}},
        {"tape view, empty chord list", {true, false, true, true}},
        {"score view with chords", {true, true, true, true}},
        {"tape view with chords", {true, false, true, true}},
        {"tape view with chords and a selected part", {true, true, true, true}},
    };
    // Compared as one table, so that a failure shows the rows together with their names. Guitar
    // chords are the only item that differs between the two views: in the tape view chords are not
    // enough, a part must be selected too.
    EXPECT_EQ(seen, expected);
}

TEST_F(SongTools, TheDialogsAreSavedAsPicturesToLookAt)
{
    // Asked first, so a skipped run opens no song and leaves the palette alone.
    if (qEnvironmentVariable("SONAVIA_SAVE_GRABS").isEmpty())
        GTEST_SKIP() << "SONAVIA_SAVE_GRABS not set";
    Open("popsong.kar");
    SettingsFile->SetString(sidLanguageLetter, "e");
    LoadLanguage();
    const QPalette saved = QApplication::palette();
    for (auto [look, palette] : {std::pair{"light", LightDesktopPalette()}, std::pair{"dark", DarkDesktopPalette()}}) {
        QApplication::setPalette(palette);
        TMIDIAnalyserDlg analyser;
        analyser.SetSong(*song);
        analyser.resize(886, 690);
        // Shown before a line is selected, so that the picture has the selected line with its
        // explanation.
        analyser.show();
        analyser.EventListBox->setCurrentRow(6);
        SaveGrabs(analyser, QStringLiteral("midianalyser-%1").arg(look));
        analyser.hide();
        TAnalyseSongDlg songAnalyser;
        songAnalyser.SetSong(*song);
        SaveGrabs(songAnalyser, QStringLiteral("songanalyser-%1").arg(look));
        TGitiScanDlg grips;
        SaveGrabs(grips, QStringLiteral("grips-%1").arg(look));
    }
    // The palette belongs to the whole application and would otherwise carry over into later
    // tests.
    QApplication::setPalette(saved);
}
