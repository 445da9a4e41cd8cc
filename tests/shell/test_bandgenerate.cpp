// Generate on the band panel as a musician meets it, on songs opened through
// the program's open path with the shipped styles: the question before the
// song's own notes are replaced (naming the tracks and the instruments a
// hidden track leaves out, Cancel the default), none over the tracks a
// generation wrote or on a new song from the wizard, an earlier style's
// tracks emptied by a later style of fewer instruments, the sheet laid out
// from the new time map in the step that changes it, the accompaniment
// ending where the sheet's chords end, and folder names with "&".
#include "memoryportfixture.h"
#include "modaldriver.h"
#include "savegrabs.h"

#include "desktoppalettes.h"

#include "controls/buttons/bitbttn.h"
#include "controls/dialogs/messagedlg.h"
#include "controls/edits/combobox.h"
#include "document/song.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/settingsids.h"
#include "foundation/textfile.h"
#include "foundation/translate.h"
#include "platform/canvas/recordingcanvas.h"
#include "sequencer/seqsettings.h"
#include "sequencer/arrangement/sequenzerform.h"
#include "sequencer/tapepanel.h"
#include "shell/dialogs/songwizarddlg.h"
#include "shell/song/songform.h"
#include "shell/song/songview.h"
#include "shell/song/tapeview.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/document/undostore.h"
#include "song/maps/timesigmap.h"
#include "styles/model/bandgenerator.h"
#include "styles/model/stylefiles.h"
#include "styles/windows/bandeditor.h"
#include "styles/windows/bandform.h"
#include "styles/windows/bandservices.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace bandgenerate_tests {

// What the user does with the question.
enum class TAnswer { Escape, Enter, OK };

// Answers each message box in turn and notes what it showed and which of
// its buttons Enter would press; a box beyond the answers gets Escape.
class TQuestions {
public:
    explicit TQuestions(std::vector<TAnswer> answers) : answers_(std::move(answers))
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            TWOXMessageDlg *box = WOXMessageDlg;
            if (!box || !box->isVisible() || box->property("answered").toBool())
                return;
            box->setProperty("answered", true);
            Texts.push_back(FromQString(box->Text1->text() +
                                        (box->Text2->isHidden() ? QString() : "#" + box->Text2->text())));
            CancelDefault.push_back(box->CancelBtn->isVisible() && box->CancelBtn->isDefault() &&
                                    !box->OKBtn->isDefault());
            const TAnswer answer = Texts.size() <= answers_.size() ? answers_[Texts.size() - 1] : TAnswer::Escape;
            QWidget *focus = box->focusWidget() ? box->focusWidget() : box;
            if (answer == TAnswer::OK)
                QTest::mouseClick(box->OKBtn, Qt::LeftButton);
            else
                QTest::keyClick(focus, answer == TAnswer::Enter ? Qt::Key_Return : Qt::Key_Escape);
        });
        timer_.start(5);
    }
    std::vector<std::string> Texts;
    std::vector<bool> CancelDefault;

private:
    std::vector<TAnswer> answers_;
    QTimer timer_;
};

class BandGenerateTest : public MemoryPortShellTest {
protected:
    void TearDown() override
    {
        SetSeqIntSetting(sidBandArrangement, 0);
        SetSeqIntSetting(sidBandPanelHeight, 320);
        MemoryPortShellTest::TearDown();
    }

    // The session in English with the program's shipped styles.
    void StartWithShippedStyles()
    {
        StartOnClock();
        SettingsFile->SetString(sidLanguageLetter, "e");
        LoadLanguage();
        SetSeqIntSetting(sidBandPanelHeight, 700);
        TStyleDirList shipped =
            ParseStyleDirList(ReadTextLines(ProgramFolder + StyleFolderName + "/" + StyleDirFileName));
        for (TStyleDir &dir : shipped)
            for (TStyleFile &file : dir.Files)
                file.FileName = ProgramFolder + StyleFolderName + "/" + file.FileName;
        session_->StyleDirList() = std::make_unique<TStyleDirList>(shipped);
        SetSeqIntSetting(sidBandStyleFolder, 0);
        SetSeqIntSetting(sidBandStyle, 0);
        window_->resize(1400, 1000);
        window_->show();
    }
    // The file opened through the open path into the tape view, its band panel shown.
    void Open(const char *file)
    {
        const TOpenResult opening = session_->OpenFile(ScoresData(file));
        song = opening.Song;
        ASSERT_TRUE(song) << opening.Error;
        ShowPanel();
    }
    void ShowPanel()
    {
        song->ViewState.ViewKind = 2;
        window_->ShowSong(*song);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        auto *form = dynamic_cast<TSongForm *>(window_->SongWindow());
        ASSERT_TRUE(form);
        auto *tape = dynamic_cast<TTapeView *>(form->View()->Widget());
        ASSERT_TRUE(tape);
        TTapePanel *lower = tape->LowerPanel();
        if (!lower || lower->Number() != tpBand) {
            QTest::mouseClick(tape->Arrangement().ShowBandBttn, Qt::LeftButton);
            QApplication::processEvents();
            lower = tape->LowerPanel();
        }
        ASSERT_TRUE(lower && lower->Number() == tpBand);
        panel = qobject_cast<TBandForm *>(lower->Widget());
        ASSERT_TRUE(panel);
    }
    void ChooseStyle(const std::string &name)
    {
        for (int folder = 0; folder < int(panel->StyleDirCombo->Items().size()); ++folder) {
            panel->StyleDirCombo->SetItemIndex(folder);
            panel->StyleDirComboChange();
            for (int row = 0; row < panel->StyleList->count(); ++row)
                if (FromQString(panel->StyleList->item(row)->text()) == name) {
                    panel->StyleListClick(row);
                    ASSERT_EQ(session_->CurrentStyle()->Name, name);
                    return;
                }
        }
        FAIL() << "no style " << name;
    }
    // The chords typed into the sheet above the first beat of the bars, one a bar.
    void TypeChords(const std::vector<std::string> &chords)
    {
        for (size_t bar = 0; bar < chords.size(); ++bar) {
            const std::optional<QPoint> at = panel->Editor()->BeatPoint(int32_t(bar), 1);
            ASSERT_TRUE(at) << bar;
            QTest::mouseClick(panel->Editor(), Qt::LeftButton, {}, *at);
            ASSERT_TRUE(panel->IsEditing());
            QTest::keyClicks(panel->Editor()->ChordBox(), QString::fromStdString(chords[bar]));
            QTest::keyClick(panel->Editor()->ChordBox(), Qt::Key_Return);
        }
        if (panel->IsEditing())
            QTest::keyClick(panel->Editor()->ChordBox(), Qt::Key_Escape);
    }
    void PressGenerate()
    {
        QTest::mouseClick(panel->GenerierenButton, Qt::LeftButton);
        QApplication::processEvents();
    }
    int Steps() const { return song->UndoStore.UndoList().Count(); }
    // Every page of the sheet as its recording (the page alone, without the
    // overlays of the selection and the play cursor).
    std::string SheetRecording() const
    {
        TBandEditor &editor = *panel->Editor();
        const int shown = editor.CurrentPage();
        std::string text;
        for (int p = 0; p < editor.PageCount(); ++p) {
            editor.ShowPage(p);
            TRecording_Canvas canvas;
            editor.PaintSheet(canvas);
            const std::string page = canvas.Text();
            text += page.substr(0, page.find("# the overlays"));
        }
        editor.ShowPage(shown - 1);
        return text;
    }
    // The song saved, closed and opened again through the open path, its band panel shown.
    void SaveCloseAndOpenAgain()
    {
        const std::string path = FromQString(Home("again.tsn"));
        song->SongName = path;
        song->Untitled = false;
        song->SaveFormat = 5;
        ASSERT_TRUE(session_->SaveSong(*song));
        {
            TQuestions none({});
            window_->RunCommand("Songschliessen");
            EXPECT_TRUE(none.Texts.empty());
        }
        const TOpenResult opening = session_->OpenFile(path);
        song = opening.Song;
        ASSERT_TRUE(song) << opening.Error;
        ShowPanel();
    }
    // The bars (from 1) in which each accompaniment track of the style holds note-ons.
    std::vector<std::set<int32_t>> SoundingBars(int tracks) const
    {
        std::vector<std::set<int32_t>> bars;
        bars.resize(size_t(tracks));
        for (int i = 0; i < tracks; ++i) {
            const TTrackHeader &track = *song->Track(FirstAccompanimentTrack + i);
            for (int p = 0; p < track.Parts->Count(); ++p) {
                const TPart &part = *track.Parts->Part(p);
                for (const TMidiCounter *counter : *part.Notes)
                    for (int m = 0; m < counter->Msgs.Count(); ++m)
                        if (counter->Msgs.Msg(m)->EffectiveStatus() == 0x90) {
                            int32_t bar = 0, start = 0;
                            song->TaktArtList.TickToBar(part.PartStart + counter->Tick, bar, start);
                            bars[size_t(i)].insert(bar);
                        }
            }
        }
        return bars;
    }

    TTapeSong *song = nullptr;
    TBandForm *panel = nullptr;
};

// ---- The question before the song's own notes go ------------------------------------------

TEST_F(BandGenerateTest, GenerateAsksBeforeReplacingTheSongsOwnTracksAndNotOverItsOwnAccompaniment)
{
    StartWithShippedStyles();
    // A hymn: its title on the hidden track 2, its voices on tracks 3 and 4.
    Open("hymn_two_staves.mid");
    ASSERT_TRUE(song->Track(2)->Condition & NTC_Hide);
    ChooseStyle("8-Beat Pop");
    TypeChords({"G", "Em", "C", "D"});
    const std::string before = SongState(*song);
    const int steps = Steps();
    // Escape and Enter keep the song: Cancel is the default.
    for (const TAnswer answer : {TAnswer::Escape, TAnswer::Enter}) {
        TQuestions questions({answer});
        PressGenerate();
        ASSERT_EQ(questions.Texts.size(), 1u);
        const std::string &text = questions.Texts[0];
        EXPECT_NE(text.find("Generating replaces the notes of these tracks: 3 (Soprano & Alto), 4 (Tenor & Bass)"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("Track 2 (Evening Hymn) is hidden: no track for Drums."), std::string::npos) << text;
        EXPECT_NE(text.find("Generate anyway?"), std::string::npos) << text;
        EXPECT_TRUE(questions.CancelDefault[0]);
        EXPECT_EQ(SongState(*song), before);
        EXPECT_EQ(Steps(), steps);
    }
    {
        TQuestions questions({TAnswer::OK});
        PressGenerate();
        EXPECT_EQ(questions.Texts.size(), 1u);
    }
    ASSERT_EQ(Steps(), steps + 1);
    EXPECT_EQ(song->Track(2)->Parts->Count(), 0) << "the hidden track stays empty";
    EXPECT_EQ(song->Track(3)->TrackName, "Bass");
    EXPECT_EQ(song->Track(4)->TrackName, "Piano");
    // Over its own tracks a generation asks nothing, with another style too.
    for (const char *style : {"8-Beat Pop", "Rock"}) {
        SCOPED_TRACE(style);
        ChooseStyle(style);
        TQuestions none({});
        PressGenerate();
        EXPECT_TRUE(none.Texts.empty()) << none.Texts.front();
    }
    EXPECT_EQ(Steps(), steps + 3);
    // Undone to the hymn, the question comes again.
    for (int i = 0; i < 3; ++i)
        dynamic_cast<TSongForm *>(window_->SongWindow())->UndoRedo(true);
    EXPECT_EQ(SongState(*song), before);
    TQuestions again({TAnswer::Escape});
    PressGenerate();
    EXPECT_EQ(again.Texts.size(), 1u);
}

TEST_F(BandGenerateTest, ALaterStyleOfFewerInstrumentsLeavesNoTrackOfTheEarlierOneBehind)
{
    StartWithShippedStyles();
    Open("hymn_two_staves.mid");
    TypeChords({"G", "Em", "C", "D"});
    // 16-Beat Pop fills tracks 2 to 6, Rock only 2 to 5.
    ChooseStyle("16-Beat Pop");
    {
        TQuestions questions({TAnswer::OK});
        PressGenerate();
    }
    ASSERT_EQ(song->Track(6)->TrackName, "Strings");
    ASSERT_GT(song->Track(6)->Parts->Count(), 0);
    const int steps = Steps();
    ChooseStyle("Rock");
    {
        TQuestions none({});
        PressGenerate();
        EXPECT_TRUE(none.Texts.empty());
    }
    ASSERT_EQ(Steps(), steps + 1) << "one step";
    const TTrackHeader &left = *song->Track(6);
    EXPECT_EQ(left.Parts->Count(), 0);
    EXPECT_EQ(left.TrackName, TTrackHeader(6).TrackName) << "an unused track";
    EXPECT_EQ(left.Condition, NTC_None);
    // Undo brings the strings back.
    dynamic_cast<TSongForm *>(window_->SongWindow())->UndoRedo(true);
    EXPECT_EQ(song->Track(6)->TrackName, "Strings");
    EXPECT_GT(song->Track(6)->Parts->Count(), 0);
}

TEST_F(BandGenerateTest, ANewBandSongFromTheWizardGeneratesWithoutAQuestion)
{
    StartWithShippedStyles();
    QTRY_VERIFY(window_->Ready());
    TModalDriver driver({[](QWidget &dialog) { dynamic_cast<TSongWizardDlg &>(dialog).BandSongChosen(4, 4); }});
    QTest::mouseClick(window_->Button("NewBttn"), Qt::LeftButton);
    QTRY_VERIFY(window_->SongWindow());
    song = &HeldSong();
    ShowPanel();
    ChooseStyle("8-Beat Pop");
    TypeChords({"C", "Am", "F", "G"});
    const int steps = Steps();
    TQuestions none({});
    PressGenerate();
    EXPECT_TRUE(none.Texts.empty()) << none.Texts.front();
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_GT(song->Track(FirstAccompanimentTrack)->Parts->Count(), 0);
}

// ---- The sheet and the end of the accompaniment ----------------------------------------------

TEST_F(BandGenerateTest, TheStylesMetreTakenOnGenerateLaysTheSheetOutAsTheSavedSongShowsIt)
{
    StartWithShippedStyles();
    // A study in 3/4; the 4/4 style's time signature is taken.
    Open("guitar_study.mid");
    ASSERT_EQ(song->TaktArtList.Field(0)->FieldStyle(), MakeFieldStyle(3, 4));
    ChooseStyle("8-Beat Pop");
    TypeChords({"Am", "Dm", "E", "Am"});
    {
        TQuestions questions({TAnswer::OK, TAnswer::OK});
        PressGenerate();
        ASSERT_FALSE(questions.Texts.empty());
    }
    ASSERT_EQ(song->TaktArtList.Field(0)->FieldStyle(), MakeFieldStyle(4, 4));
    ASSERT_GT(song->BandStruct.Count(), 0) << "generated";
    // Each chord in its own bar, as the song opened again shows them.
    for (int32_t bar = 0; bar < 4; ++bar) {
        const std::optional<QPoint> at = panel->Editor()->BeatPoint(bar, 1);
        ASSERT_TRUE(at);
        QTest::mouseClick(panel->Editor(), Qt::LeftButton, {}, *at);
        EXPECT_EQ(FromQString(panel->Editor()->ChordBox()->text()), (std::vector<std::string>{"Am", "Dm", "E", "Am"})[size_t(bar)]);
        QTest::keyClick(panel->Editor()->ChordBox(), Qt::Key_Escape);
    }
    const std::string shown = SheetRecording();
    SaveCloseAndOpenAgain();
    EXPECT_EQ(SheetRecording(), shown);
}

TEST_F(BandGenerateTest, TheAccompanimentEndsWhereTheSheetsChordsEnd)
{
    StartWithShippedStyles();
    // A hymn of 17 bars; the sheet made for it runs to its end mark.
    Open("choir_hymn.mid");
    const int sheetBars = song->BandSong->BarCount();
    ASSERT_GE(sheetBars, 17);
    ASSERT_TRUE(song->BandSong->Bar(sheetBars - 1)->EndMarks & TBandBar::bmFine);
    ChooseStyle("8-Beat Pop");
    TypeChords({"F", "Dm", "Bb", "C"});
    {
        TQuestions questions({TAnswer::OK});
        PressGenerate();
    }
    // Four bars, the last with the style's ending; nothing after it (the
    // drums' track is the hymn's hidden title track).
    EXPECT_EQ(song->BandStruct.Count(), 4);
    const std::vector<std::set<int32_t>> bars = SoundingBars(4);
    for (size_t i = 1; i < bars.size(); ++i) {
        SCOPED_TRACE(song->Track(FirstAccompanimentTrack + int(i))->TrackName);
        EXPECT_EQ(bars[i], (std::set<int32_t>{1, 2, 3, 4}));
    }
    EXPECT_EQ(song->BandSong->BarCount(), sheetBars) << "the sheet keeps its bars";
    const std::string shown = SheetRecording();
    SaveCloseAndOpenAgain();
    EXPECT_EQ(SheetRecording(), shown);
}

// ---- Folder names -------------------------------------------------------------------------

TEST_F(BandGenerateTest, FolderNamesShowTheirAmpersand)
{
    StartWithShippedStyles();
    Open("hymn_two_staves.mid");
    ASSERT_EQ(panel->StyleDirCombo->Items().front(), "Pop & Rock");
    // The list of folders opens as a menu: "&" marks no accelerator there.
    QMenu *menu = panel->StyleDirCombo->Menu();
    QTest::keyClick(panel->StyleDirCombo, Qt::Key_F4);
    ASSERT_FALSE(menu->actions().isEmpty());
    const QString first = menu->actions().front()->text();
    menu->close();
    EXPECT_EQ(first, QStringLiteral("Pop && Rock"));
    EXPECT_TRUE(QKeySequence::mnemonic(first).isEmpty());
}

// ---- Style files ----------------------------------------------------------------------------

TEST_F(BandGenerateTest, AStyleCutByItsLastByteIsRefusedInTheProgramsLanguageAsTooShort)
{
    StartWithShippedStyles();
    Open("hymn_two_staves.mid");
    // The first shipped style without its last byte, in a folder of its own.
    const std::string whole = ReadFileBytes((*session_->StyleDirList())[0].Files[0].FileName);
    const std::string cut = FromQString(Home("cut.sty"));
    {
        std::ofstream out(cut, std::ios::binary);
        out.write(whole.data(), std::streamsize(whole.size() - 1));
    }
    session_->StyleDirList()->push_back({"Mine", "Mine", false, {{"Cut", cut}}});
    RefreshBandPanels(*window_->BandServices());
    panel->StyleDirCombo->SetItemIndex(int32_t(session_->StyleDirList()->size() - 1));
    panel->StyleDirComboChange();
    TQuestions boxes({});
    panel->StyleListClick(0);
    ASSERT_EQ(boxes.Texts.size(), 1u);
    EXPECT_NE(boxes.Texts[0].find("The file is too short: the end of the style is missing"), std::string::npos)
        << boxes.Texts[0];
    EXPECT_EQ(boxes.Texts[0].find("Bytes"), std::string::npos) << boxes.Texts[0];
}

// ---- Pictures -----------------------------------------------------------------------------

TEST_F(BandGenerateTest, PicturesOfThePanelAndTheQuestion)
{
    if (!SavingGrabs())
        GTEST_SKIP() << "SONAVIA_SAVE_GRABS not set";
    RegisterProgramFonts(std::string(SONAVIA_PROGRAM_DIR) + "/");
    StartWithShippedStyles();
    Open("hymn_two_staves.mid");
    ChooseStyle("8-Beat Pop");
    TypeChords({"G", "Em", "C", "D"});
    for (bool dark : {false, true}) {
        const QString palette = dark ? QStringLiteral("dark") : QStringLiteral("light");
        QApplication::setPalette(dark ? DarkDesktopPalette() : LightDesktopPalette());
        QApplication::processEvents();
        SaveGrabs(*panel, QStringLiteral("bandgenerate_panel_%1").arg(palette));
        bool grabbed = false;
        QTimer probe;
        QObject::connect(&probe, &QTimer::timeout, [&] {
            TWOXMessageDlg *box = WOXMessageDlg;
            if (grabbed || !box || !box->isVisible())
                return;
            grabbed = true;
            SaveGrabs(*box, QStringLiteral("bandgenerate_question_%1").arg(palette));
            box->reject();
        });
        probe.start(5);
        PressGenerate();
        EXPECT_TRUE(grabbed);
    }
    QApplication::setPalette(LightDesktopPalette());
}

} // namespace bandgenerate_tests
