// The score editor's tool boxes and left palette on a real page editor with
// the Bach prelude: every button pressed through the pointer against the
// editor's work mode, insert mode, glyph, length and grid; the remembered
// tool and the song's tool state; the palette docked and floating; the
// free-text menu and its file; the places of the boxes in the settings; the
// pictures as golden files and as PNGs to look at.
#include "editorfixture.h"

#include "desktoppalettes.h"

#include "controls/buttons/bitbttn.h"
#include "controls/panels/menutoolbox.h"
#include "controls/dialogs/messagedlg.h"
#include "controls/buttons/textbttn.h"
#include "controls/buttons/toolbttn.h"
#include "controls/panels/groupbox.h"
#include "dialogs/pickers/gitidlg.h"
#include "dialogs/scoredialogs/globalsymbdlg.h"
#include "engine/rendercontext.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/settingsids.h"
#include "foundation/translate.h"
#include "notation/freetext.h"
#include "platform/canvas/recordingcanvas.h"
#include "scoreeditor/tools/scoreleftpalette.h"
#include "scoreeditor/tools/scoretoolboxes.h"
#include "scoreeditor/tools/scoretoolowner.h"
#include "scoreeditor/tools/scoretoolpictures.h"
#include "support/drawncontrast.h"
#include "support/golden.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QMenu>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using editortest::TRecordingHost;

// A form as the score editor form holds the tools: the tool panel on top,
// the left panel with the docked palette, the page editor.
class TToolTestForm : public QWidget, public TScoreToolOwner {
public:
    // The panels and the editor are made before the tool boxes, because the boxes get this form as
    // their owner and its accessors hand out exactly those pointers. At the default size the tool
    // panel is 1100 by 80, the left panel 94 by 539 and the editor 1005 by 539, with one pixel
    // left free between them.
    TToolTestForm(TTapeSong *song, bool dark = false, QSize size = QSize(1100, 620)) : host_(song), song_(song)
    {
        // A fixed family and pixel size keep the drawn texts from following the default font of
        // the desktop, on which the golden recordings would otherwise depend.
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPixelSize(11);
        setFont(font);
        // Child widgets without a palette of their own inherit this one, so the choice between
        // light and dark has to be made here and a test that wants both builds two forms.
        setPalette(dark ? DarkDesktopPalette() : LightDesktopPalette());
        resize(size);
        ToolPanel = new QWidget(this);
        ToolPanel->setGeometry(0, 0, size.width(), 80);
        LeftPanel = new QWidget(this);
        LeftPanel->setGeometry(0, 81, 94, size.height() - 81);
        editor_ = new TScoreEditor(this, host_);
        editor_->setGeometry(95, 81, size.width() - 95, size.height() - 81);
        Tools = new TScoreToolBoxes(*this, ToolPanel);
        // Each entry is an open flag and a left edge, in the order Noten, Div, Text, Grafik,
        // Dynamik. The lefts act as sort keys for the packing, not as final positions. All five
        // boxes are open so that their strips can be pressed.
        Tools->ApplyBoxPlaces({{{true, 1}, {true, 50}, {true, 100}, {true, 150}, {true, 400}}}, true);
        // False asks for the docked palette. It has to exist before a test calls Palette(), which
        // dereferences the dialog pointer.
        Tools->CreateLeftTool(false)->show();
        // A null song is allowed: the editor then stays without one, and ToolSong and
        // SongToolState return null as well.
        if (song)
            editor_->SetSong(song, 0);
        // The pointer is moved far away from the form before it is shown, so that no button is
        // drawn as hovered in the recordings and pictures.
        QCursor::setPos(QPoint(3000, 3000));
        show();
        (void)QTest::qWaitForWindowExposed(this);
    }

    // The overrides from here on either answer from the public fields, which a test may change at
    // any moment, or log the request in Calls as a short text. A logged request is not carried
    // out: "switch 6" leaves Mode as it was.
    QWidget *ToolForm() override { return this; }
    uint8_t EditorMode() const override { return Mode; }
    // Returns the same editor even while LineEditorStandIn is set. The line editor's paths
    // therefore still change the state that the tests read through Editor().
    TScoreEditorBase *ActiveEditor() const override { return editor_; }
    TScoreEditor *PageEditor() const override { return LineEditorStandIn ? nullptr : editor_; }
    TTapeSong *ToolSong() const override { return song_; }
    // Hands out the form's own State, so a value a test writes there is what the tools find at
    // their next question, and what the tools store can be read straight from the field.
    TScoreToolState *SongToolState() override { return song_ ? &State : nullptr; }
    bool UseWorkingScore() const override { return WorkingScore; }
    void SetStepRecording(bool on) override { Calls.push_back(on ? "step on" : "step off"); }
    void SetActivePanel(int panel) override { Calls.push_back("panel " + std::to_string(panel)); }
    void SwitchEditorFromPalette(int mode) override { Calls.push_back("switch " + std::to_string(mode)); }
    void ShowScoreOptions(int page, int subPage) override
    {
        // Both numbers go into the log as they come, a sub page of -1 too: page 2 without a sub
        // page reads "options 2 -1".
        Calls.push_back("options " + std::to_string(page) + " " + std::to_string(subPage));
    }
    void ShowKeyboardLayout(int track) override { Calls.push_back("keyboard " + std::to_string(track)); }
    void SetTrackRollEditMode(int mode) override { Calls.push_back("roll mode " + std::to_string(mode)); }
    void RepaintTrackRoll() override { Calls.push_back("roll repaint"); }
    QWidget *LeftToolPanel() override { return LeftPanel; }
    void LeftToolDockChanged(bool floating) override { Calls.push_back(floating ? "floating" : "docked"); }

    TScoreEditor &Editor() { return *editor_; }
    // Fetch the palette through this call each time. Docking and floating replace the dialog by a
    // new object, so a reference kept across a toggle refers to the old one.
    TScoreLeftToolDlg &Palette() { return *Tools->LeftToolDlg(); }

    QWidget *ToolPanel;
    QWidget *LeftPanel;
    TScoreToolBoxes *Tools;
    TScoreToolState State;
    // What EditorMode answers. LineEditorPaths sets it to 3 together with LineEditorStandIn, and
    // the tools then report panel 15, which they do not do with the 4 used elsewhere.
    uint8_t Mode = 4;
    // The line editor's paths on the page editor's base: no page editor.
    bool LineEditorStandIn = false;
    // While this is true, a note head other than the first is refused with a message and the
    // editor keeps its head.
    bool WorkingScore = false;
    // Grows with each request until a test clears it. The tests compare the whole list, so order
    // and repetitions count and an unexpected extra call fails.
    std::vector<std::string> Calls;

private:
    TRecordingHost host_;
    // Borrowed: the song must outlive the form.
    TTapeSong *song_;
    TScoreEditor *editor_;
};

// The tools work on program-wide objects: the settings file, the language file and the free-text
// presets. The fixture moves these aside before each test and puts them back afterwards, so that
// one test's choices do not reach the next.
class ScoreToolsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        editortest::UseMusicFonts();
        savedSettings_ = std::move(SettingsFile);
        savedLanguage_ = std::move(LanguageFile);
        // A settings file in the test's own temporary directory, not loaded from anywhere, so the
        // tools start from their defaults. Googletest makes a new fixture object for each test,
        // hence also a new directory.
        SettingsFile = std::make_unique<TConfigFile>(dir_.path().toStdString() + "/settings.cfd", SettingsFileVersion);
        // The tests compare literal English captions and hints, so the language has to be fixed
        // before a form is built.
        UseLanguage("s_vanto_gb.cfd");
        // Moving the list out leaves the global pointer null. Each test thus begins without
        // presets and must load or create the list before it dereferences it.
        savedPresets_ = std::move(FreeTextPresetList);
        // The tools change no song: one import serves every test.
        static std::unique_ptr<TTapeSong> bach = editortest::ImportSong("bach_846.mid");
        // The static pointer above keeps the song until the program ends; the tests borrow it. A
        // test that changed the song would change it for those that run later.
        song_ = bach.get();
    }
    // The move assignments destroy the test's own files and presets. The modified flag is cleared,
    // not restored, because adding a preset sets it and the list it spoke of is gone by then.
    void TearDown() override
    {
        SettingsFile = std::move(savedSettings_);
        LanguageFile = std::move(savedLanguage_);
        FreeTextPresetList = std::move(savedPresets_);
        FreeTextPresetsModified = false;
    }
    // Replaces the language file in force. Call it before building a form, or call
    // TranslateCaptions afterwards as PicturesToLookAt does.
    static void UseLanguage(const char *file)
    {
        LanguageFile = std::make_unique<TConfigFile>(std::string(SONAVIA_PROGRAM_DIR) + "/" + file, LanguageFileVersion);
        LanguageFile->Load();
    }
    // A press and release in the middle of button n.
    static void Press(TC2_MultiToolBttn *strip, int n)
    {
        // Buttons count from 1, row by row. On a strip of 5 columns button 7 gives column 6 % 5 =
        // 1 and row 6 / 5 = 1; with cells of 26 by 25 the click lands at (39, 37).
        const int column = (n - 1) % strip->nColl(), row = (n - 1) / strip->nColl();
        QTest::mouseClick(strip, Qt::LeftButton, {},
                          QPoint(column * strip->CellWidth() + strip->CellWidth() / 2,
                                 row * strip->CellHeight() + strip->CellHeight() / 2));
    }
    // Answers the next message box with its first button; the ids it showed.
    static void AnswerMessage(std::string *text)
    {
        // Call this before the action that opens the box. The box runs its own event loop and
        // holds up the caller, so the timer armed here fires inside that loop. The string must
        // live until then, and it is filled before the click that closes the box.
        QTimer::singleShot(0, [text] {
            // The assertion leaves just this lambda. If no box is open, the failure is recorded,
            // the string stays as it was and the test itself goes on.
            ASSERT_TRUE(WOXMessageDlg);
            *text = FromQString(WOXMessageDlg->Text1->text()) + FromQString(WOXMessageDlg->Text2->text());
            WOXMessageDlg->OKBtn->click();
        });
    }
    TTapeSong *song_ = nullptr;
    QTemporaryDir dir_;

private:
    std::unique_ptr<TConfigFile> savedSettings_, savedLanguage_;
    std::unique_ptr<TFreeTextPresetList> savedPresets_;
};

// ---- The note box ----

TEST_F(ScoreToolsTest, NoteValuesSetLengthAndGrid)
{
    TToolTestForm form(song_);
    TScoreEditor &e = form.Editor();
    for (int button = 1; button <= 15; ++button) {
        form.Calls.clear();
        // Back to select mode before each press, so that the insert mode expected below comes from
        // this button and not from the one before.
        e.SetWorkMode(swm_SelectMode);
        Press(form.Tools->Bttns_Noten, button);
        // The expected length and grid are worked out from the editor's own ticks, so the test
        // holds no tick numbers and follows the resolution of the song. The result can be empty,
        // hence the assertion before it is dereferenced.
        const auto values = NoteToolValues(button, e.Context()->Ticks());
        ASSERT_TRUE(values);
        EXPECT_EQ(e.NoteTool(), button);
        EXPECT_EQ(e.NoteLength(), values->Length) << button;
        EXPECT_EQ(e.Grid(), values->Grid) << button;
        EXPECT_EQ(e.ScreenWorkMode(), swm_InsertMode) << button;
        EXPECT_EQ(e.ScreenSubInsertMode(), sum_Noten) << button;
        EXPECT_EQ(form.Tools->Bttns_Noten->GetCheckedBttn(), button);
        // The three strips must agree on what is active: button 1 of the mode strip stands for
        // inserting, and -1 on the palette means that none of its tools is checked any more.
        EXPECT_EQ(form.Tools->NotenModeToolBttn->GetCheckedBttn(), 1);
        EXPECT_EQ(form.Palette().ScoreEditorTool->GetCheckedBttn(), -1);
        EXPECT_TRUE(form.Calls.empty());   // step recording untouched, no panel in the score view
    }
    // The hints carry the hot keys of the values.
    form.Tools->Bttns_Noten->SetCheckedBttn(8);
    // The accessible value is the hint of the checked button. Checking a button from code is
    // therefore enough to read its hint, without pressing it or hovering over it.
    EXPECT_EQ(form.Tools->Bttns_Noten->AccessibleValue(), QStringLiteral("Quarter note (Hotkey:4)"));
    form.Tools->Bttns_Noten->SetCheckedBttn(1);
    EXPECT_EQ(form.Tools->Bttns_Noten->AccessibleValue(), QStringLiteral("Dotted whole note (Hotkey: D 1)"));
}

TEST_F(ScoreToolsTest, WorkModesAndStepInput)
{
    // One form serves all the presses of this test, so each expectation depends on the mode and
    // the feedback flag that the presses before it left behind.
    TToolTestForm form(song_);
    TScoreEditor &e = form.Editor();
    struct TCase {
        int Button;
        TScreenWorkMode Mode;
        std::vector<std::string> Calls;
        int Checked;
        uint8_t Keep;
    };
    // The rows must stay in this order. The first leaves the initial mode and logs "step off"; the
    // second finds insert mode already set and logs nothing; the last presses 3 but expects button
    // 1 checked, because the strip does not stay on the delete button.
    const TCase cases[] = {
        {1, swm_InsertMode, {"step off"}, 1, 0},
        {1, swm_InsertMode, {}, 1, 0},   // already inserting: nothing
        {2, swm_StepMode, {"step on"}, 2, 1},
        {3, swm_StepMode, {}, 1, 1},     // delete: the strip shows insert again
    };
    for (const TCase &c : cases) {
        form.Calls.clear();
        Press(form.Tools->NotenModeToolBttn, c.Button);
        EXPECT_EQ(e.ScreenWorkMode(), c.Mode) << c.Button;
        EXPECT_EQ(form.Calls, c.Calls) << c.Button;
        EXPECT_EQ(form.Tools->NotenModeToolBttn->GetCheckedBttn(), c.Checked) << c.Button;
        EXPECT_EQ(form.Tools->Fields.KeepInsertFeedback, c.Keep) << c.Button;
    }
    // A note value after step input keeps the mode, ends step recording once.
    form.Calls.clear();
    Press(form.Tools->Bttns_Noten, 11);
    // From select mode a note value switches to insert mode, but out of step mode it does not:
    // here just the tool changes to 11.
    EXPECT_EQ(e.ScreenWorkMode(), swm_StepMode);
    EXPECT_EQ(e.NoteTool(), 11);
    EXPECT_EQ(form.Calls, std::vector<std::string>{"step off"});
    EXPECT_EQ(form.Tools->Fields.KeepInsertFeedback, 0);
    // The press above set KeepInsertFeedback from 1 back to 0. With the flag at 0 the next note
    // value has no step recording to end, so the log must stay empty.
    form.Calls.clear();
    Press(form.Tools->Bttns_Noten, 8);
    EXPECT_TRUE(form.Calls.empty());
}

TEST_F(ScoreToolsTest, HeadsAndVoicesBecomeInsertTools)
{
    TToolTestForm form(song_);
    TScoreEditor &e = form.Editor();
    for (int button = 1; button <= 12; ++button) {
        // Without this reset the second and later buttons would find insert mode already on, and
        // the check of the mode would prove nothing about them.
        e.SetWorkMode(swm_SelectMode);
        Press(form.Tools->Bttns_Notenkopf, button);
        EXPECT_EQ(e.NoteHead(), NoteHeadOfButton(button)) << button;
        EXPECT_EQ(e.ScreenWorkMode(), swm_InsertMode) << button;
    }
    for (int button = 1; button <= 7; ++button) {
        // Same reset for the voices. Choosing a voice must also lead back to inserting notes,
        // whatever was inserted last.
        e.SetWorkMode(swm_SelectMode);
        Press(form.Tools->StimmenToolBttn, button);
        EXPECT_EQ(e.Voice(), VoiceOfButton(button)) << button;
        EXPECT_EQ(e.ScreenSubInsertMode(), sum_Noten) << button;
        EXPECT_EQ(form.Tools->StimmenToolBttn->GetCheckedBttn(), button);
    }
    // Without marked notes nothing is remembered for the repeat command.
    EXPECT_EQ(form.Tools->Fields.MultiToolKind, rtkNone);
    // The pair rtkNone and -1 is the empty state of the repeat memory. BellowsStrips shows the
    // filled one, with a kind and the button pressed.
    EXPECT_EQ(form.Tools->Fields.MultiToolButton, -1);
}

// The strips whose work other parts of the program build: shown, hinted,
// disabled; a press changes nothing. The free text tool is there.
TEST_F(ScoreToolsTest, WaitingStripsChangeNothing)
{
    TToolTestForm form(song_);
    TScoreEditor &e = form.Editor();
    // Puts the editor into insert mode first, so that the check after the presses has a known
    // state to compare with.
    Press(form.Tools->Bttns_Noten, 8);
    TC2_MultiToolBttn *strip = form.Tools->MultiToolBttn1;
    EXPECT_FALSE(strip->isEnabled());
    EXPECT_TRUE(strip->isVisible());
    for (int button = 1; button <= strip->nBttn(); ++button)
        Press(strip, button);
    // Every text kind is offered (the free text's tool places texts, tested with the staff texts).
    EXPECT_TRUE(form.Tools->Bttns_Text->isEnabled());
    // Buttons can be disabled one by one on an enabled strip, so the strip's own state above does
    // not answer for them.
    for (int button = 1; button <= form.Tools->Bttns_Text->nBttn(); ++button)
        EXPECT_TRUE(form.Tools->Bttns_Text->BttnEnabled(button)) << button;
    // Still the mode set by note value 8, and no tool is remembered for repeating: the presses on
    // the disabled strip left no trace.
    EXPECT_EQ(e.ScreenWorkMode(), swm_InsertMode);
    EXPECT_EQ(form.Tools->Fields.MultiToolKind, rtkNone);
    // The graphic library of the track-text row is shown, not built yet: disabled.
    Press(form.Tools->ToolWahlBttn, 1);
    EXPECT_TRUE(form.Tools->GraficLibraryBttn->isVisible());
    EXPECT_FALSE(form.Tools->GraficLibraryBttn->isEnabled());
    // The group itself works although its library button does not: choosing group 1 has already
    // made an arrange symbol the thing to insert.
    EXPECT_EQ(e.ScreenSubInsertMode(), sum_ArrangeSymbole);
}

// The graphic box: the page-object insert modes on the page-object layer.
TEST_F(ScoreToolsTest, GraphicBoxBeginsThePageObjectInserts)
{
    TToolTestForm form(song_);
    TScoreEditor &e = form.Editor();
    struct TCase {
        int Button;
        TScreenWorkMode Mode;
        TSubInsertMode Insert;
    };
    // The rows build on each other. Button 6 changes the work mode alone, so its expected insert
    // mode is the one left by button 2 in the row before.
    const TCase cases[] = {
        {1, swm_InsertMode, sum_GlobalTextSymbole},
        {2, swm_InsertMode, sum_GlobalInsertSymbole},
        {6, swm_SelectMode, sum_GlobalInsertSymbole},   // selecting page objects keeps the last insert
    };
    ASSERT_TRUE(form.Tools->MultiToolBttn2->isEnabled());
    for (const TCase &c : cases) {
        Press(form.Tools->MultiToolBttn2, c.Button);
        EXPECT_EQ(e.ScreenWorkMode(), c.Mode) << c.Button;
        EXPECT_EQ(e.ScreenSubInsertMode(), c.Insert) << c.Button;
        EXPECT_EQ(e.EditLayer(), 2) << c.Button;
    }
    EXPECT_EQ(e.ScreenSubSelectMode(), ssm_Global);
    // The guitar grip: the grip picker on the shipped library; a cancel
    // (or no grip) changes nothing, a picked grip is the text to insert.
    ASSERT_TRUE(form.Tools->MultiToolBttn2->BttnEnabled(4));
    // The settings pointer is dereferenced on the next line; a failed expectation would go on and
    // crash there.
    ASSERT_NE(SettingsFile, nullptr);
    SettingsFile->SetString(sidGripLibraryFile, SONAVIA_SHIPPED_DATA "/GitLib.glb");
    std::string picked;
    // The static hook stands in for the picker's modal loop: it chooses rows, keeps the grip's
    // text and answers as a user would. Accepted is returned just when a grip was found, so an
    // empty library would show up as a cancel and as a failed comparison below.
    TGitiDlg::RunModal = [&picked](TGitiDlg &picker) {
        picker.TonartBox->setCurrentRow(9);
        picker.FamilienBox->setCurrentRow(8);
        picked = picker.GripText();
        return picked.empty() ? int(QDialog::Rejected) : int(QDialog::Accepted);
    };
    Press(form.Tools->MultiToolBttn2, 4);
    // The hook captures a local string by reference and is static, so it must be taken away before
    // that string goes out of scope.
    TGitiDlg::RunModal = nullptr;
    // In the source the backslash is escaped: the three characters compared are A, m and one
    // backslash. Rows 9 and 8 count from zero.
    EXPECT_EQ(picked.substr(0, 3), "Am\\");
    EXPECT_EQ(e.ScreenWorkMode(), swm_InsertMode);
    EXPECT_EQ(e.ScreenSubInsertMode(), sum_GlobalChordSymbole);
    EXPECT_EQ(e.InsertText(), picked);
    // Leaves insert mode first. Otherwise a cancelled picker that wrongly began inserting could
    // not be told from one that changed nothing.
    Press(form.Tools->MultiToolBttn2, 6);
    TGitiDlg::RunModal = [](TGitiDlg &) { return int(QDialog::Rejected); };
    Press(form.Tools->MultiToolBttn2, 4);
    TGitiDlg::RunModal = nullptr;
    EXPECT_EQ(e.ScreenWorkMode(), swm_SelectMode);
}

// The line editor's ways through the same handlers: the staff column, the
// sequencer view's score panel, the working score's refusal.
TEST_F(ScoreToolsTest, LineEditorPaths)
{
    TToolTestForm form(song_);
    // Set after the form is built: from here on PageEditor returns null while ActiveEditor still
    // returns the editor, which is how the handlers come to take their line editor branches.
    form.LineEditorStandIn = true;
    form.Mode = 3;
    TScoreLeftToolDlg &p = form.Palette();
    // Turns the palette into its sequencer form, with six option buttons and the line editor's
    // tool strip showing. The cases below press that strip, so this has to come first.
    p.ReduceForSequencer();
    EXPECT_EQ(p.Bttn_Eigenschaften->nBttn(), 6);
    EXPECT_TRUE(p.LineEditorTool->isVisible());
    struct TCase {
        TC2_MultiToolBttn *Strip;
        int Button;
        std::vector<std::string> Calls;
    };
    // The order matters: "roll mode 1" from button 2 of the line tool begins the margins that the
    // last row ends with "roll mode 0". Option pages count from 0, so button 3 opens page 2. Panel
    // 15 may be reported twice for one press, and the list holds both.
    const TCase cases[] = {
        {form.Tools->Bttns_Noten, 8, {"panel 15", "panel 15"}},
        {p.LineEditorTool, 1, {"step off", "panel 15"}},
        {p.LineEditorTool, 2, {"roll mode 1", "panel 15"}},
        {p.Bttn_Eigenschaften, 3, {"panel 15", "options 2 -1", "roll repaint", "panel 15"}},
        // The line view's margins (button 2) end with the next tool.
        {form.Tools->Bttns_Notenkopf, 1, {"roll mode 0", "panel 15", "panel 15"}},
    };
    // Whatever mode an earlier palette left in the settings, the cases start outside margin mode.
    form.Editor().SetMarginMode(smm_None, false);
    for (const TCase &c : cases) {
        form.Calls.clear();
        Press(c.Strip, c.Button);
        EXPECT_EQ(form.Calls, c.Calls) << c.Button;
    }
    form.Calls.clear();
    p.KeyboardBttnClick();
    // On this path the button asks for the keyboard layout of the track hit last in the editor.
    // With the page editor the same click logs nothing, as PaletteButtons checks.
    EXPECT_EQ(form.Calls, std::vector<std::string>{"keyboard " + std::to_string(form.Editor().HitTrackNumber())});
    // Heads other than the first are refused on the working score.
    form.WorkingScore = true;
    // The last case pressed head button 1; its value is kept here to show that the refused button
    // 3 does not get through to the editor.
    const uint8_t head = form.Editor().NoteHead();
    std::string text;
    // Armed before the press, since the press does not return until the message box is answered.
    AnswerMessage(&text);
    Press(form.Tools->Bttns_Notenkopf, 3);
    EXPECT_EQ(text, Translate(12244, ".E."));
    EXPECT_EQ(form.Editor().NoteHead(), head);
    // The strip was clicked on 3 but must go back to 1, so that what it shows matches the head the
    // editor still uses.
    EXPECT_EQ(form.Tools->Bttns_Notenkopf->GetCheckedBttn(), 1);
}

// ---- The Multi-Tool ----

struct TGroupExpectation {
    // What a press on the Multi-Tool should leave in the editor. The mode is compared for the
    // symbol groups; for groups 4 and 5 the caller skips it.
    TScreenWorkMode Mode;
    TSubInsertMode Sub;
    int Glyph;   // -1: not asked
};

// Builds the expectation from the same table the tools use, SymbolToolOf, with one symbol group
// for each strip group except 4 and 5, which act on notes. The caller must read glyphBefore ahead
// of the press.
TGroupExpectation ExpectedOfGroup(int group, int button, uint8_t glyphBefore)
{
    auto symbol = [&](TSymbolGroup g) {
        const TSymbolTool tool = SymbolToolOf(g, button);
        // A tool without a glyph of its own must leave the editor's glyph alone, so the value from
        // before the press becomes the expected one.
        return TGroupExpectation{swm_InsertMode, tool.Mode, tool.Glyph ? *tool.Glyph : glyphBefore};
    };
    switch (group) {
    case 1: return symbol(TSymbolGroup::Arrange);
    case 2: return symbol(TSymbolGroup::Dynamic);
    case 3: return symbol(TSymbolGroup::Symbol);
    // Articulations and grace notes have no glyph to compare, hence -1. Their own values are
    // checked in the test itself.
    case 4: return {swm_SelectMode, sum_Noten, -1};
    case 5: return {swm_SelectMode, sum_Noten, -1};
    case 6: return symbol(TSymbolGroup::Ornament);
    case 7: return symbol(TSymbolGroup::Span);
    case 8: return symbol(TSymbolGroup::Line);
    default: return symbol(TSymbolGroup::Finger);
    }
}

TEST_F(ScoreToolsTest, EveryToolOfEveryGroup)
{
    TToolTestForm form(song_);
    TScoreEditor &e = form.Editor();
    TScoreToolBoxes &t = *form.Tools;
    for (int group = 1; group <= 9; ++group) {
        Press(t.ToolWahlBttn, group);
        ASSERT_EQ(t.ToolWahlBttn->GetCheckedBttn(), group);
        EXPECT_EQ(t.MultiToolBttn->ActualToolNr(), group);
        // There is one strip for all groups. Choosing a group refills it, so the number of
        // buttons, and with it the end of the loop below, has to be read after the press on the
        // group.
        EXPECT_EQ(t.MultiToolBttn->nBttn(), TScoreToolBoxes::GroupButtonCount(group));
        // The group is written at once to two places, the song's tool state and the settings file,
        // without a call to SaveToolState.
        EXPECT_EQ(form.State.ToolGroup, group);
        EXPECT_EQ(GetIntegerSetting(*SettingsFile, sidScoreToolGroup), group);
        EXPECT_EQ(t.SpurTextPanel->isVisible(), group <= 3) << group;
        for (int button = 1; button <= t.MultiToolBttn->nBttn(); ++button) {
            // Both values are read ahead of the press because some buttons must leave them
            // unchanged.
            const uint8_t before = e.ScreenGraficSymbol();
            const uint8_t articulationBefore = e.Articulation();
            Press(t.MultiToolBttn, button);
            const std::string where = "group " + std::to_string(group) + " button " + std::to_string(button);
            const TGroupExpectation x = ExpectedOfGroup(group, button, before);
            EXPECT_EQ(e.ScreenSubInsertMode(), x.Sub) << where;
            if (x.Glyph >= 0)
                EXPECT_EQ(e.ScreenGraficSymbol(), x.Glyph) << where;
            // The strip is shifted by one against the articulation numbers: button 5 gives
            // ArticulationOfButton(4). Button 2 is the exception and must keep the articulation
            // that was set before.
            if (group == 4)
                EXPECT_EQ(e.Articulation(), button == 2 ? articulationBefore : ArticulationOfButton(button - 1))
                    << where;
            if (group == 5) {
                // Grace kinds count from 0, buttons from 1. Each press is also remembered for the
                // repeat command, even though no notes are marked.
                EXPECT_EQ(e.GraceKind(), button - 1) << where;
                EXPECT_EQ(t.Fields.MultiToolKind, rtkGrace);
                EXPECT_EQ(t.Fields.MultiToolButton, button);
            }
            // The parameter follows the button directly: button 1 gives 113 and button 15 gives
            // 127.
            if (group == 9)
                EXPECT_EQ(e.SymbolParam(), 112 + button) << where;
            if (group != 4 && group != 5)
                EXPECT_EQ(e.ScreenWorkMode(), x.Mode) << where;
            // The state keeps a button for each group separately, and the press stores it
            // immediately. Going back to a group relies on this.
            EXPECT_EQ(form.State.GroupButton(group), button) << where;
            EXPECT_EQ(t.MultiToolBttn->GetCheckedBttn(), button);
        }
        if (group == 4)
            EXPECT_EQ(t.Fields.MultiToolKind, rtkArticulation);
    }
}

// Each group keeps the button chosen last, its last button too, through
// changes to the other groups and a new tool box set on the same song.
TEST_F(ScoreToolsTest, GroupsKeepTheirLastButton)
{
    // Entry group - 1 belongs to the group: group 1 gets button 16, group 6 button 22 and group 9
    // button 15.
    const int chosen[] = {16, 3, 7, 24, 12, 22, 1, 21, 15};
    {
        TToolTestForm form(song_);
        for (int group = 1; group <= 9; ++group) {
            Press(form.Tools->ToolWahlBttn, group);
            Press(form.Tools->MultiToolBttn, chosen[group - 1]);
        }
        // The groups are revisited in another order than they were set, so a memory holding just
        // the latest button would fail. The list ends with 6, which is why group 6 and button 22
        // are expected further down.
        for (int group : {3, 1, 9, 4, 8, 2, 7, 5, 6}) {
            Press(form.Tools->ToolWahlBttn, group);
            EXPECT_EQ(form.Tools->MultiToolBttn->GetCheckedBttn(), chosen[group - 1]) << group;
            // Coming back to a group must make its tool active in the editor again, not merely
            // check the button on the strip.
            if (group == 1)
                EXPECT_EQ(form.Editor().ScreenGraficSymbol(), *SymbolToolOf(TSymbolGroup::Arrange, 16).Glyph);
        }
        // The second argument says whether the page view is showing; a first argument of true
        // leaves the stored view alone. The second call below passes true and false, and the 1
        // written here must survive it.
        form.Tools->SaveToolState(false, true);
        EXPECT_EQ(form.State.ToolGroup, 6);
        EXPECT_EQ(form.State.ScoreViewIsPage, 1);
        // No text window has been stored in the settings yet, and -1 marks that. Once SetWindow
        // has stored 300 and 120, the next save copies them into the state.
        EXPECT_EQ(form.State.TextWindowLeft, -1);
        SettingsFile->SetWindow(1350, 300, 120, 0, 0, false);
        form.Tools->SaveToolState(true, false);
        EXPECT_EQ(form.State.ScoreViewIsPage, 1);   // skipped
        EXPECT_EQ(form.State.TextWindowLeft, 300);
        EXPECT_EQ(form.State.TextWindowTop, 120);
        // The state restored into fresh boxes.
        TToolTestForm again(song_);
        // The state is copied after the form was built, so the boxes still show their defaults
        // until RestoreToolState reads it.
        again.State = form.State;
        again.Tools->RestoreToolState();
        EXPECT_EQ(again.Tools->ToolWahlBttn->GetCheckedBttn(), 6);
        EXPECT_EQ(again.Tools->MultiToolBttn->GetCheckedBttn(), 22);
        EXPECT_EQ(again.Editor().ScreenGraficSymbol(), *SymbolToolOf(TSymbolGroup::Ornament, 22).Glyph);
    }
}

TEST_F(ScoreToolsTest, StoredButtonsUpToTheCount)
{
    TToolTestForm form(song_);
    struct TCase {
        int Group, Stored, Restored;
    };
    // A stored 0 is kept. For group 1 a stored 16 is kept too, while 17 lies past its last button
    // and becomes 1. A negative value such as -2 also becomes 1.
    const TCase cases[] = {{1, 0, 0}, {1, 16, 16}, {1, 17, 1}, {2, 11, 11}, {4, 24, 24}, {9, 15, 15}, {9, -2, 1}};
    for (const TCase &c : cases) {
        form.State.SetGroupButton(c.Group, c.Stored);
        EXPECT_EQ(form.Tools->StoredToolButton(c.Group), c.Restored) << c.Group << " " << c.Stored;
    }
}

TEST_F(ScoreToolsTest, BellowsStrips)
{
    TToolTestForm form(song_);
    TScoreEditor &e = form.Editor();
    TScoreToolBoxes &t = *form.Tools;
    struct TCase {
        TC2_MultiToolBttn *Strip;
        int Button;
        uint8_t Kind;
    };
    // The first strip is pressed on 2 and then on 1, so the setting checked at the end must hold
    // the later choice, 1, while the second strip's setting holds 2.
    const TCase cases[] = {{t.AkkordeonTool, 2, rtkPushPull},       {t.AkkordeonTool, 1, rtkPushPull},
                           {t.AkkordeonToolSecond, 2, rtkSecondBellows}, {t.AkkordeonTool3, 2, rtkBellowsRow3},
                           {t.AkkordeonTool4, 1, rtkBellowsRow4}};
    for (const TCase &c : cases) {
        // The strips are driven by the keyboard and the tool state; shown here to be pressed.
        c.Strip->show();
        Press(c.Strip, c.Button);
        c.Strip->hide();
        EXPECT_EQ(t.Fields.MultiToolKind, c.Kind);
        EXPECT_EQ(t.Fields.MultiToolButton, c.Button);
    }
    EXPECT_TRUE(e.BellowsChange());
    EXPECT_TRUE(e.SecondBellowsOption());
    EXPECT_EQ(GetIntegerSetting(*SettingsFile, sidPushPullButton), 1);
    EXPECT_EQ(GetIntegerSetting(*SettingsFile, sidSecondBellowsButton), 2);
}

// ---- The left palette ----

TEST_F(ScoreToolsTest, PaletteButtons)
{
    TToolTestForm form(song_);
    TScoreEditor &e = form.Editor();
    TScoreLeftToolDlg &p = form.Palette();
    struct TCase {
        TC2_MultiToolBttn *Strip;
        int Button;
        std::vector<std::string> Calls;
    };
    // Begins with inserting, so that the first case has a mode to leave and a step recording
    // request to log.
    Press(form.Tools->Bttns_Noten, 8);
    // The rows run in this order on one form: row two begins the global margins without a call,
    // and row three has to end them, which explains its "roll mode 0". An option button opens the
    // page one below its number, so button 6 opens page 5.
    const TCase cases[] = {
        {p.ScoreEditorTool, 1, {"step off"}},
        {p.ScoreEditorTool, 2, {}},
        {p.ScoreEditorTool, 3, {"roll mode 0"}},   // global margins ended, line margins begun
        {p.ScoreEditorViewTool, 1, {"switch 4"}},
        {p.ScoreEditorViewTool, 2, {"switch 6"}},
        {p.Bttn_Eigenschaften, 1, {"options 0 -1"}},
        {p.Bttn_Eigenschaften, 2, {"options 1 -1"}},
        {p.Bttn_Eigenschaften, 6, {"options 5 -1"}},
    };
    for (const TCase &c : cases) {
        form.Calls.clear();
        Press(c.Strip, c.Button);
        EXPECT_EQ(form.Calls, c.Calls) << c.Button;
    }
    // The line margins were begun in row three. That they are still on shows that the view and
    // option buttons pressed afterwards do not disturb the work mode.
    EXPECT_EQ(e.ScreenWorkMode(), swm_MarginMode);
    EXPECT_EQ(e.ScreenMarginMode(), smm_LineMargin);
    EXPECT_EQ(form.Tools->NotenModeToolBttn->GetCheckedBttn(), -1);
    Press(p.ScoreEditorTool, 1);
    EXPECT_EQ(e.ScreenWorkMode(), swm_SelectMode);
    // The last three options are not built yet: disabled, a press does nothing.
    for (int button : {7, 8, 9}) {
        // Cleared for each button so that a failure names the button that caused the call.
        form.Calls.clear();
        EXPECT_FALSE(p.Bttn_Eigenschaften->BttnEnabled(button));
        Press(p.Bttn_Eigenschaften, button);
        EXPECT_TRUE(form.Calls.empty()) << button;
    }
    // The keyboard button reports tool 26; with the page editor nothing opens.
    form.Calls.clear();
    p.KeyboardBttnClick();
    EXPECT_TRUE(form.Calls.empty());
}

TEST_F(ScoreToolsTest, DockToggle)
{
    TToolTestForm form(song_);
    // Checked by hand to see whether the choice is carried over, because each toggle builds a new
    // palette with new strips.
    form.Palette().ScoreEditorTool->SetCheckedBttn(1);
    struct TStep {
        bool Floating;
        const char *Call;
    };
    // The form starts with the docked palette, so the first click floats it. The third step leaves
    // it floating, which the press and release check after the loop relies on.
    const TStep steps[] = {{true, "floating"}, {false, "docked"}, {true, "floating"}};
    for (const TStep &s : steps) {
        TScoreLeftToolDlg *before = &form.Palette();
        form.Calls.clear();
        // A click on the close box.
        QTest::mouseClick(before, Qt::LeftButton, {}, QPoint(before->width() - 12, 10));
        // Events posted by the click are worked off before the palette is fetched again.
        QApplication::processEvents();
        TScoreLeftToolDlg &p = form.Palette();
        // The old pointer is compared as an address and must not be dereferenced here, since its
        // dialog has been replaced.
        ASSERT_NE(&p, before);
        EXPECT_EQ(form.Calls, std::vector<std::string>{s.Call});
        EXPECT_EQ(p.Floating(), s.Floating);
        EXPECT_EQ(p.isWindow(), s.Floating);
        EXPECT_TRUE(p.isVisible());
        EXPECT_EQ(p.CaptionStyle, s.Floating ? 1 : 0);
        EXPECT_EQ(p.ScoreEditorTool->GetCheckedBttn(), 1);
        if (s.Floating) {
            // A floating palette is a frameless tool window that stays on top and opens without
            // taking the keyboard focus from the form.
            EXPECT_TRUE(p.windowFlags() & Qt::WindowStaysOnTopHint);
            EXPECT_TRUE(p.windowFlags() & Qt::FramelessWindowHint);
            EXPECT_EQ(p.windowType(), Qt::Tool);
            EXPECT_TRUE(p.testAttribute(Qt::WA_ShowWithoutActivating));
            // Floating, the palette opens 5 pixels right of and below the left panel's corner, in
            // screen coordinates. Docked, it sits at the corner itself, in the panel's
            // coordinates.
            EXPECT_EQ(p.pos(), form.LeftPanel->mapToGlobal(QPoint(5, 5)));
        } else {
            EXPECT_EQ(p.parentWidget(), form.LeftPanel);
            EXPECT_EQ(p.pos(), QPoint(0, 0));
        }
    }
    // A release elsewhere after a press in the close box toggles once only.
    TScoreLeftToolDlg *floating = &form.Palette();
    // The press alone decides: it starts in the close box, 12 pixels from the right edge, and the
    // release at (40, 60) neither cancels the toggle nor causes a second one. The palette was
    // floating, so it ends docked.
    QTest::mousePress(floating, Qt::LeftButton, {}, QPoint(floating->width() - 12, 10));
    QTest::mouseRelease(floating, Qt::LeftButton, {}, QPoint(40, 60));
    QApplication::processEvents();
    TScoreLeftToolDlg *docked = &form.Palette();
    EXPECT_FALSE(docked->Floating());
    // The same height as the close box but near the left edge: a click elsewhere on the header
    // must leave the same palette object in place.
    QTest::mouseClick(docked, Qt::LeftButton, {}, QPoint(30, 10));
    QApplication::processEvents();
    EXPECT_EQ(&form.Palette(), docked);
}

// ---- The free-text menu ----

TEST_F(ScoreToolsTest, FreeTextMenu)
{
    TToolTestForm form(song_);
    TScoreEditor &e = form.Editor();
    TScoreToolBoxes &t = *form.Tools;
    // No preset list: the menu is empty, a new preset makes the list.
    FreeTextPresetList.reset();
    t.RebuildFreeTextMenu();
    EXPECT_TRUE(t.FreeSpurTextMenu->actions().isEmpty());
    // Stands in for the dialog. A new preset comes in with an empty name and becomes "Fine"; an
    // edited one gets its old name with " da capo" added, so the two uses can be told apart. True
    // means accepted.
    t.EditFreeText = [](QWidget *, TFreeTextObject &preset) {
        preset.Name = preset.Text = preset.Name.empty() ? "Fine" : preset.Name + " da capo";
        return true;
    };
    t.NewFreeTextClick();
    ASSERT_TRUE(FreeTextPresetList);
    t.NewFreeTextClick();
    EXPECT_TRUE(FreeTextPresetsModified);
    // Two clicks add two presets, although both carry the same name: equal names are neither
    // merged nor refused.
    ASSERT_EQ(FreeTextPresetList->Count(), 2);
    EXPECT_EQ(FreeTextPresetList->Preset(1)->FontSize, 6.0);
    auto captions = [](QMenu *menu) {
        std::vector<std::string> texts;
        for (QAction *a : menu->actions())
            texts.push_back(a->isSeparator() ? "-" : FromQString(a->text()));
        return texts;
    };
    // A click on the panel pops the menu up below the row's open button.
    Press(t.ToolWahlBttn, 3);
    QTest::mouseClick(t.SpurTextPanel, Qt::LeftButton);
    EXPECT_TRUE(t.FreeSpurTextMenu->isVisible());
    // (Kept on the screen, it may move left.)
    EXPECT_EQ(t.FreeSpurTextMenu->pos().y(), t.FreeTextMenuPoint().y());
    // Just an upper bound for x: near the right edge of the screen the menu is pushed to the left,
    // so its exact column depends on the screen.
    EXPECT_LE(t.FreeSpurTextMenu->pos().x(), t.FreeTextMenuPoint().x());
    t.FreeSpurTextMenu->hide();
    const std::vector<std::string> withTwo{"Fine", "Fine", "-", "New text...", "Edit", "Delete"};
    EXPECT_EQ(captions(t.FreeSpurTextMenu), withTwo);
    // The fixed items follow the presets. With two presets, the separator is at 2, the new text at
    // 3, Edit at 4 and Delete at 5; the two stored indexes must move whenever the menu is rebuilt.
    EXPECT_EQ(t.EditTextMenuIndex, 4);
    EXPECT_EQ(t.DeleteTextMenuIndex, 5);
    // Edit the second, then choose it through the menu.
    t.FreeSpurTextMenu->actions()[t.EditTextMenuIndex]->menu()->actions()[1]->trigger();
    EXPECT_EQ(FreeTextPresetList->Preset(1)->Text, "Fine da capo");
    // The presets come first in the menu, so the action's index is also the preset's index: 1 is
    // the second preset, the one just edited.
    t.FreeSpurTextMenu->actions()[1]->trigger();
    EXPECT_EQ(e.ScreenWorkMode(), swm_InsertMode);
    EXPECT_EQ(e.ScreenSubInsertMode(), sum_FreeTrackText);
    EXPECT_EQ(t.SpurTextPanel->Caption(), "Fine da capo");
    EXPECT_EQ(t.PresetInUse(), FreeTextPresetList->Preset(1));
    // Deleting the preset in use ends its tool first.
    std::string question;
    // The question appears while the menu action is being triggered, so the answer has to be
    // waiting beforehand.
    AnswerMessage(&question);
    t.FreeSpurTextMenu->actions()[t.DeleteTextMenuIndex]->menu()->actions()[1]->trigger();
    EXPECT_EQ(question, "Delete the text \"Fine da capo\"?");
    EXPECT_EQ(FreeTextPresetList->Count(), 1);
    // The tool box points into the list, so it has to let go of a preset before the preset is
    // deleted. The editor then falls back to select mode.
    EXPECT_EQ(t.PresetInUse(), nullptr);
    EXPECT_EQ(e.ScreenWorkMode(), swm_SelectMode);
    // The last preset deleted: the fixed items stay, the submenus are empty.
    AnswerMessage(&question);
    t.DeleteFreeTextClick(0);
    // With no presets left the separator stands first, and the stored index of Edit now points to
    // position 2, as the next check uses it.
    EXPECT_EQ(captions(t.FreeSpurTextMenu), (std::vector<std::string>{"-", "New text...", "Edit", "Delete"}));
    EXPECT_TRUE(t.FreeSpurTextMenu->actions()[t.EditTextMenuIndex]->menu()->actions().isEmpty());
    // A cancelled new preset adds nothing.
    t.EditFreeText = [](QWidget *, TFreeTextObject &) { return false; };
    t.NewFreeTextClick();
    EXPECT_EQ(FreeTextPresetList->Count(), 0);
}

// Without a test's editor the presets are set up in the page object dialog:
// the text placed and its font in the font box, the menu's name above it.
TEST_F(ScoreToolsTest, PresetsAreSetUpInThePageObjectDialog)
{
    TToolTestForm form(song_);
    TScoreToolBoxes &t = *form.Tools;
    FreeTextPresetList.reset();
    // A null function sends the tools to the page object dialog, which they run through
    // TScoreEditor::RunObjectDialog. The test answers it there.
    t.EditFreeText = nullptr;
    struct TCase {
        const char *Name;
        std::function<void(TGlobalSymbDlg &)> Act;   // null: cancelled
        // The number of presets in the list after the case, not the number the case adds: the list
        // is kept from row to row and goes 0, 1, 2, 2.
        int Count;
        const char *Label, *Placed;
    };
    const TCase cases[] = {
        {"cancelled", nullptr, 0, "", ""},
        {"text only: the name is the text",
         [](TGlobalSymbDlg &d) { d.OutText->setPlainText(QStringLiteral("rit.")); }, 1, "rit.", "rit."},
        {"a name of its own and a larger size",
         [](TGlobalSymbDlg &d) {
             d.OutText->setPlainText(QStringLiteral("a tempo"));
             d.BezeichnungsEdit->setText(QStringLiteral("Tempo back"));
             d.TextSizeSpin->setValue(16);
         },
         2, "Tempo back", "a tempo"},
        {"an empty text adds nothing", [](TGlobalSymbDlg &d) { d.OutText->clear(); }, 2, "", ""},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // Static like the grip picker's hook and capturing locals by reference, so it is set for
        // one click and cleared right after it. The cast holds because that click opens no other
        // kind of dialog.
        TScoreEditor::RunObjectDialog = [&](QDialog &dialog) {
            auto &d = static_cast<TGlobalSymbDlg &>(dialog);
            // The dialog is not on the screen inside the hook, where isVisible would be false for
            // each part. isVisibleTo tells whether the part would show along with the dialog.
            EXPECT_TRUE(d.BezeichnungsBox->isVisibleTo(&d));
            EXPECT_FALSE(d.WerteBox->isVisibleTo(&d));
            // The buttons right under the font box.
            EXPECT_LT(d.OKBtn->y() - d.FontBox->geometry().bottom(), 20);
            if (!c.Act)
                return int(QDialog::Rejected);
            c.Act(d);
            return int(QDialog::Accepted);
        };
        t.NewFreeTextClick();
        TScoreEditor::RunObjectDialog = nullptr;
        // After the first, cancelled case there may be no list at all, which counts as none.
        const int count = FreeTextPresetList ? FreeTextPresetList->Count() : 0;
        ASSERT_EQ(count, c.Count);
        if (*c.Label) {
            const TFreeTextObject &preset = *FreeTextPresetList->Preset(count - 1);
            // Text holds the name shown in the menu and Name the words that are placed: for the
            // third case these are "Tempo back" and "a tempo".
            EXPECT_EQ(preset.Text, c.Label);
            EXPECT_EQ(preset.Name, c.Placed);
            // The coded text begins with the placed words, followed by an @ and the rest. Without
            // an @ the whole string would be compared.
            EXPECT_EQ(preset.CodedText.substr(0, preset.CodedText.find('@')), c.Placed);
        }
    }
    EXPECT_EQ(FreeTextPresetList->Preset(1)->FontSize, 16.0);
    // Editing a preset shows its name and text and keeps what is untouched.
    TScoreEditor::RunObjectDialog = [](QDialog &dialog) {
        auto &d = static_cast<TGlobalSymbDlg &>(dialog);
        EXPECT_EQ(d.BezeichnungsEdit->text(), QStringLiteral("Tempo back"));
        EXPECT_EQ(d.OutText->toPlainText(), QStringLiteral("a tempo"));
        EXPECT_EQ(d.TextSizeSpin->value(), 16);
        return int(QDialog::Accepted);
    };
    // Copied before the edit. The hook accepts the dialog without touching it, so reading the
    // preset into the fields and back must give the identical string.
    const std::string coded = FreeTextPresetList->Preset(1)->CodedText;
    t.EditFreeTextClick(1);
    TScoreEditor::RunObjectDialog = nullptr;
    EXPECT_EQ(FreeTextPresetList->Preset(1)->CodedText, coded);
    EXPECT_EQ(FreeTextPresetList->Preset(1)->Text, "Tempo back");
}

TEST_F(ScoreToolsTest, FreeTrackTextIniWrittenAtExit)
{
    // The directory is new, so there is no such file yet; loading must still leave an empty list
    // behind and not a null pointer.
    const std::string path = dir_.path().toStdString() + "/" + FreeTrackTextFileName;
    LoadFreeTextPresets(path, FreeTextPresetList);
    ASSERT_TRUE(FreeTextPresetList);
    {
        // The form is gone at the end of this block, before the presets are written: they live in
        // the global list and do not depend on the tool boxes.
        TToolTestForm form(song_);
        form.Tools->EditFreeText = [](QWidget *, TFreeTextObject &preset) {
            preset.Name = preset.Text = "Coda";
            return true;
        };
        form.Tools->NewFreeTextClick();
    }
    // What the program does at its end.
    SaveFreeTextPresets(path, FreeTextPresetList.get(), FreeTextPresetsModified);
    // The file is read back as plain bytes. The save is given the modified flag, which the new
    // preset has set.
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("Coda"));
}

// ---- Places, filter, pictures ----

TEST_F(ScoreToolsTest, BoxPlacesDoNotDrift)
{
    // A settings file without entries, separate from the fixture's, so the first reading gives the
    // built-in places.
    TConfigFile settings(dir_.path().toStdString() + "/places.cfd", SettingsFileVersion);
    const TScoreToolBoxPlaces first = ReadScoreToolBoxPlaces(settings);
    EXPECT_EQ(first[stbNoten], (TScoreToolBoxPlace{true, 1}));
    EXPECT_EQ(first[stbDynamik].Left, 400);
    // Stored and read again, start after start: the boxes stay where they were.
    TScoreToolBoxPlaces places = first;
    // One round could hide a shift of a pixel; with three, a constant offset between storing and
    // reading adds up.
    for (int start = 0; start < 3; ++start) {
        StoreScoreToolBoxLefts(settings, places, {true, true, true, true, true});
        places = ReadScoreToolBoxPlaces(settings);
        EXPECT_EQ(places, first);
    }
    places[stbText].Open = false;
    StoreScoreToolBoxOpen(settings, places);
    EXPECT_FALSE(ReadScoreToolBoxPlaces(settings)[stbText].Open);
    // Packing: in the order of the lefts, equal lefts in their order, closed boxes narrow.
    TToolTestForm form(song_);
    TScoreToolBoxes &t = *form.Tools;
    // Sorted by left edge this gives Grafik (5), Noten (10), Div (10), Text (500) and Dynamik
    // (900). Noten and Div are equal and keep their order in the list. The resulting positions are
    // 0, 76, 370, 576 and 597.
    t.ApplyBoxPlaces({{{true, 10}, {true, 10}, {false, 500}, {true, 5}, {true, 900}}}, true);
    EXPECT_EQ(t.Tool_Grafik->x(), 0);
    EXPECT_EQ(t.Tool_Noten->x(), 76);
    EXPECT_EQ(t.Tool_Div->x(), 76 + 294);
    EXPECT_EQ(t.Tool_Text->x(), 76 + 294 + 206);
    EXPECT_EQ(t.Tool_Text->width(), 20);
    // A closed box takes 21 pixels: its width of 20 and one pixel of gap.
    EXPECT_EQ(t.Tool_Dynamik->x(), 76 + 294 + 206 + 21);
    // A box closed by its header arrow: packed again, its state in the settings.
    QTest::mouseClick(t.Tool_Div, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(t.Tool_Div->width(), 20);
    // With Div closed, Text moves from 576 to 76 + 294 + 21 = 391.
    EXPECT_EQ(t.Tool_Text->x(), 76 + 294 + 21);
    // The click writes to the global settings file, not to the local one used above for reading
    // and storing.
    EXPECT_FALSE(GetBooleanSetting(*SettingsFile, sidToolDivOpen));
}

TEST(ScoreToolPicturesTest, FilterMatchesAnyCase)
{
    // The filter is one string with the patterns for a file dialog. Matching must not depend on
    // the case of the letters, must ask for the dot and must look at the last ending: "png" and
    // "g.png.txt" both fail.
    const QString filter = TScoreToolBoxes::PictureFileFilter();
    const std::pair<const char *, bool> cases[] = {
        {"a.emf", true}, {"a.EMF", true},  {"b.Bmp", true},  {"c.jpg", true}, {"c.JPEG", true},
        {"d.png", true}, {"d.PnG", true},  {"e.svg", true},  {"e.SVG", true}, {"f.gif", false},
        {"png", false},  {"g.png.txt", false},
    };
    for (const auto &[name, matches] : cases)
        EXPECT_EQ(TScoreToolBoxes::PictureFilterMatches(filter, QString::fromLatin1(name)), matches) << name;
}

TEST(ScoreToolPicturesTest, EveryButtonHasInkAtBothScales)
{
    editortest::UseMusicFonts();
    using S = TScoreToolStrip;
    const S strips[] = {S::NoteMode,   S::NoteValues,    S::NoteHeads,   S::Voices,      S::NoteChanges,
                        S::TextKinds,  S::Graphics,      S::ToolGroups,  S::GroupTools,  S::PushPull,
                        S::SecondBellows, S::BellowsRow3, S::BellowsRow4, S::PaletteViews, S::PaletteModes,
                        S::LineModes,  S::DisplayOptions};
    QImage sheet[2];
    for (int scale : {1, 2}) {
        std::vector<QImage> pictures;
        int width = 0, height = 0;
        for (S strip : strips) {
            const QImage picture = ScoreToolPicture(strip, scale);
            const int cells = ScoreToolPictureCells(strip), rows = ScoreToolPictureRows(strip);
            // A cell is 26 by 25 pixels at scale 1. A picture of 10 cells and 2 rows would be 520
            // by 100 at scale 2. The pixel loops below rely on this size, so a mismatch ends the
            // test.
            ASSERT_EQ(picture.size(), QSize(26 * cells, 25 * rows) * scale);
            // The Multi-Tool's rows hold as many pictures as the group has buttons.
            for (int row = 0; row < rows; ++row)
                for (int cell = 0; cell < cells; ++cell) {
                    // The rows of this picture are the groups 1 to 9, and the row with the most
                    // buttons sets the width. Cells past a shorter group's last button are blank
                    // and would fail the ink check.
                    if (strip == S::GroupTools && cell >= TScoreToolBoxes::GroupButtonCount(row + 1))
                        continue;
                    // Counts the pixels of the cell that differ from the background gray of 192.
                    int ink = 0;
                    for (int y = 0; y < 25 * scale; ++y)
                        for (int x = 0; x < 26 * scale; ++x)
                            ink += picture.pixel((cell * 26 * scale) + x, row * 25 * scale + y) != qRgb(192, 192, 192);
                    // The minimum grows with the area: 6 pixels at scale 1 and 24 at scale 2.
                    EXPECT_GE(ink, 6 * scale * scale) << int(strip) << " row " << row << " cell " << cell;
                }
            pictures.push_back(picture);
            width = std::max(width, picture.width());
            height += picture.height() + 2 * scale;
        }
        sheet[scale - 1] = QImage(width, height, QImage::Format_RGB32);
        sheet[scale - 1].fill(Qt::white);
        // The painter goes out of scope with the loop body, so it has finished with the sheet
        // before the sheet is compared and written.
        QPainter painter(&sheet[scale - 1]);
        int y = 0;
        for (const QImage &picture : pictures) {
            painter.drawImage(0, y, picture);
            y += picture.height() + 2 * scale;
        }
    }
    EXPECT_TRUE(MatchesGoldenImage(sheet[0], SONAVIA_TEST_DATA "/scoretools_pictures.png"));
    EXPECT_TRUE(MatchesGoldenImage(sheet[1], SONAVIA_TEST_DATA "/scoretools_pictures@2.png"));
    editortest::WritePicture(sheet[0], "scoretools-pictures");
    editortest::WritePicture(sheet[1], "scoretools-pictures@2");
}

// Each box and strip as drawn, and the left palette.
std::string ToolsRecorded(TToolTestForm &form)
{
    TRecording_Canvas canvas;
    for (TWOXMenuToolBox *box : form.Tools->Boxes()) {
        // The notes are headings in the recorded text: they give the position and make it possible
        // to see which box or strip a difference belongs to.
        canvas.Note(FromQString(box->objectName()) + " at " + std::to_string(box->x()));
        box->Paint(canvas);
        for (TC2_MultiToolBttn *strip : box->findChildren<TC2_MultiToolBttn *>()) {
            // Hidden strips, such as the bellows strips before they are needed, would be recorded
            // as if they were on the screen, because Paint is called directly.
            if (strip->isHidden())
                continue;
            canvas.Note("strip at " + std::to_string(strip->x()) + ", " + std::to_string(strip->y()));
            strip->Paint(canvas);
        }
    }
    TScoreLeftToolDlg &p = form.Palette();
    canvas.Note("left palette");
    p.Paint(canvas);
    for (TWOXMenuToolBox *box : {p.WorkModeTool, p.DarstellungsTool}) {
        box->Paint(canvas);
        for (TC2_MultiToolBttn *strip : box->findChildren<TC2_MultiToolBttn *>())
            if (!strip->isHidden())
                strip->Paint(canvas);
    }
    return canvas.Text();
}

// The boxes and the palette as drawn: a recording of each box and strip, in
// the light and the dark desktop palette.
TEST_F(ScoreToolsTest, GoldenRecordings)
{
    for (bool dark : {false, true}) {
        // A new form for each palette, because the colors are chosen in the constructor.
        TToolTestForm form(song_, dark);
        Press(form.Tools->ToolWahlBttn, 2);
        EXPECT_TRUE(MatchesGoldenText(ToolsRecorded(form), std::string(SONAVIA_TEST_DATA) +
                                                                (dark ? "/scoretools_dark.txt" : "/scoretools.txt")));
    }
}

// The boxes' captions and every enabled button's picture on its face, light
// and dark, measured from the drawn pixels: a row per caption and per strip
// (its worst button), each at 4.5:1 or better.
TEST_F(ScoreToolsTest, CaptionsAndPicturesReadOnWhatTheyAreDrawnOn)
{
    using namespace drawncontrast;
    std::string table = TableHead;
    for (bool dark : {false, true}) {
        const char *palette = dark ? "dark" : "light";
        TToolTestForm form(song_, dark);
        const auto tools = form.Tools->Boxes();
        std::vector<TWOXMenuToolBox *> boxes(tools.begin(), tools.end());
        boxes.push_back(form.Palette().WorkModeTool);
        boxes.push_back(form.Palette().DarstellungsTool);
        for (TWOXMenuToolBox *box : boxes) {
            if (!box->isVisible() || !box->isEnabled())
                continue;
            const std::string caption = box->Caption();
            const std::string name = box->objectName().isEmpty() ? "palette " + caption : FromQString(box->objectName());
            const QImage withCaption = box->grab().toImage();
            // The second grab differs from the first in the caption alone, so what differs between
            // the two images is the caption's ink and the second image is its ground. The caption
            // is put back afterwards.
            box->SetCaption("");
            const TInkOnGround header = Measure(withCaption, box->grab().toImage());
            box->SetCaption(caption);
            table += Row("score tool box", name + " caption", palette, header);
            EXPECT_GE(header.Ratio, MinimumTextContrast) << name << " " << palette;
            int index = 0;
            for (TC2_MultiToolBttn *strip : box->findChildren<TC2_MultiToolBttn *>()) {
                if (!strip->isVisible() || !strip->isEnabled())
                    continue;
                const QImage withPictures = strip->grab().toImage();
                // A picture filled with the strip's transparent color draws nothing, which leaves
                // the bare button faces to measure against. It is not put back: the strip is not
                // used again before the form goes away.
                QImage blank(strip->Bitmap().size(), QImage::Format_RGB32);
                blank.fill(ColorFromWin(strip->TransparentColor()));
                strip->SetBitmap(blank);
                const QImage without = strip->grab().toImage();
                TInkOnGround worst;
                int worstButton = 0;
                for (int n = 1; n <= strip->nBttn(); ++n) {
                    if (!strip->BttnEnabled(n))
                        continue;
                    const int column = (n - 1) % strip->nColl(), row = (n - 1) / strip->nColl();
                    const QRect cell(column * strip->CellWidth(), row * strip->CellHeight(), strip->CellWidth(),
                                     strip->CellHeight());
                    // Measured cell by cell, so that one faint button cannot hide behind the
                    // stronger pictures of its neighbors.
                    const TInkOnGround m = Measure(withPictures, without, cell);
                    if (m.Ratio == 0)   // an empty cell
                        continue;
                    // The first button measured is taken whatever worst starts with; after that, a
                    // lower ratio replaces it. A worstButton of 0 means that none has been
                    // measured yet.
                    if (worstButton == 0 || m.Ratio < worst.Ratio)
                        worst = m, worstButton = n;
                }
                // Counts just the strips that were measured, so the numbers in the table shift
                // when a strip is shown, hidden or disabled.
                ++index;
                const std::string item = name + " strip " + std::to_string(index) + ", button " +
                                         std::to_string(worstButton);
                table += Row("score tool box", item, palette, worst);
                EXPECT_GE(worst.Ratio, MinimumTextContrast) << item << " " << palette;
            }
        }
    }
    EXPECT_TRUE(MatchesGoldenText(table, SONAVIA_TEST_DATA "/scoretools_contrast.txt"));
}

// Draws a widget as on a screen with the given pixel ratio: 400 by 300 at ratio 2 gives an image
// of 800 by 600. The ratio must be set before rendering so that painting goes on in the widget's
// own coordinates, and the fill is needed because a new QImage holds undefined pixels.
QImage GrabAt(QWidget &w, int ratio)
{
    QImage image(w.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    w.render(&image);
    return image;
}

// The form with its tools as a new user sees it: German and English, light
// and dark, ratio 1 and 2, the palette docked and floating (PNGs when asked).
TEST_F(ScoreToolsTest, PicturesToLookAt)
{
    if (!editortest::WritingPictures())
        GTEST_SKIP() << "SONAVIA_PNG_DIR not set";
    for (const char *language : {"s_vanto_d.cfd", "s_vanto_gb.cfd"})
        for (bool dark : {false, true}) {
            // The language comes before the form, whose captions are then translated once more by
            // hand.
            UseLanguage(language);
            TToolTestForm form(song_, dark);
            form.Tools->TranslateCaptions();
            Press(form.Tools->ToolWahlBttn, 1);
            // Character 8 of the file name is the first letter after "s_vanto_": d for the German
            // file, g for the English one.
            const std::string name = std::string("scoretools-") + (language[8] == 'd' ? "de" : "en") +
                                     (dark ? "-dark" : "-light");
            for (int ratio : {1, 2}) {
                editortest::WritePicture(GrabAt(form, ratio), name + "-docked@" + std::to_string(ratio));
            }
            // The click on the close box floats the palette. It is then a window of its own and no
            // longer part of the form's picture, so it is grabbed separately.
            QTest::mouseClick(&form.Palette(), Qt::LeftButton, {}, QPoint(form.Palette().width() - 12, 10));
            QApplication::processEvents();
            for (int ratio : {1, 2})
                editortest::WritePicture(GrabAt(form.Palette(), ratio),
                                         name + "-floating-palette@" + std::to_string(ratio));
        }
}

}  // namespace
