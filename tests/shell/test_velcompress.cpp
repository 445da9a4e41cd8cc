// The velocity compressor: the velocities it computes, and the dialog from
// the velocity view of the note editor on a real part: the change one undo
// step, the checks of OK and Enter, the presets and the settings it keeps.
#include "globalctrlfixture.h"
#include "modaldriver.h"
#include "savegrabs.h"

#include "desktoppalettes.h"

#include "controls/buttons/radiobttn.h"
#include "controls/sliders/scrollcomponent.h"
#include "controls/buttons/speedbttn.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/settingsids.h"
#include "foundation/translate.h"
#include "sequencer/noteeditor/editorform.h"
#include "sequencer/noteeditor/grafikctrlform.h"
#include "sequencer/noteeditor/keygrid.h"
#include "sequencer/noteeditor/multigridform.h"
#include "sequencer/noteeditor/velcompress.h"
#include "song/document/part.h"
#include "song/events/midimsg.h"

#include <QListWidget>

namespace velcompress_tests {

// Rows give the velocity, the kind, the two limits, the lowest and highest velocity that expanding
// stretches from, and the result. Compressing maps 1..127 onto the limits, so 1 lands on 86 and
// 127 stays. Shifting adds an amount and clamps: 64 - 80 = -16 gives 1, and 100 + 80 = 180 gives
// 127.
TEST(VelocityCompressor, VelocitiesAreCompressedExpandedOrShiftedWithinOneTo127)
{
    struct Case {
        const char *name;
        // For ckShift the amount travels in maximum and minimum stays 0. In the expand rows lowest
        // and highest are the ends of the source span, 40..80 being stretched to 1..127; when both
        // are 64 the span is zero wide, there is nothing to stretch, and the velocity is expected
        // back unchanged.
        int velocity, kind, minimum, maximum, lowest, highest, expected;
    };
    const Case cases[] = {
        {"compress: the top stays", 127, ckCompress, 86, 127, 1, 127, 127},
        {"compress: the bottom rises", 1, ckCompress, 86, 127, 1, 127, 86},
        {"shift down, clamped", 64, ckShift, 0, -80, 0, 0, 1},
        {"shift up, clamped", 100, ckShift, 0, 80, 0, 0, 127},
        {"expand: the lowest to the minimum", 40, ckDecompress, 1, 127, 40, 80, 1},
        {"expand: the highest to the maximum", 80, ckDecompress, 1, 127, 40, 80, 127},
        {"expand one velocity: it stays", 64, ckDecompress, 1, 127, 64, 64, 64},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CompressedVelocity(c.velocity, c.kind, c.minimum, c.maximum, c.lowest, c.highest), c.expected)
            << c.name;
}

// Opens a song, puts its first part into the note editor and switches to the velocity view, so
// that a test can start the dialog with a click on Func_CompressorBtn. The tests compare the
// part's velocities and the stored settings before and after that click.
class CompressorDialog : public GlobalCtrlTest {
protected:
    void SetUp() override
    {
        GlobalCtrlTest::SetUp();
        // The dialog starts from these settings, so they are zeroed before it is built; otherwise
        // the values one test leaves would decide what the next one begins with.
        for (SettingId id : {sidCompressorRange, sidCompressorKind, sidCompressorPreset})
            SetSeqIntSetting(id, 0);
        OpenPanel(glMixer, "bach_846.mid");
        // A fatal assertion inside OpenPanel returns from OpenPanel alone. Without this check the
        // code below would go on with a song that may not be there.
        if (HasFatalFailure())
            return;
        int track = -1;
        TPart *part = nullptr;
        // Tracks count from 1 and parts from 0. The search ends at the first track that has a
        // part, and track keeps its number for OpenPartInEditor.
        for (int t = 1; t <= TTapeSong::TrackCount && !part; ++t)
            if (song->Track(t)->Parts->Count() > 0) {
                part = song->Track(t)->Parts->Part(0);
                track = t;
            }
        ASSERT_NE(part, nullptr);
        part->Selected = true;
        tape->OpenPartInEditor(track, part);
        auto *editor = dynamic_cast<TEditorForm *>(tape->LowerPanel()->Widget());
        ASSERT_TRUE(editor && editor->GridForm());
        ASSERT_EQ(editor->GridForm()->CurrentPart(), part);
        controls = editor->CtrlForm();
        ASSERT_NE(controls, nullptr);
        grid = &editor->GridForm()->KeyGrid();
        QTest::mouseClick(controls->KeyVolBttn, Qt::LeftButton);
        ASSERT_TRUE(controls->Func_CompressorBtn->isEnabled()) << "the velocity view offers the compressor";
        // The local variable hides the member of the same name, hence this->. The member points to
        // const: tests read the part through it and leave changes to the dialog.
        this->part = part;
    }
    // The full int32_t range takes in all notes wherever the part lies in the song. The list owns
    // the notes it receives, so the numbers are copied out before it goes.
    std::vector<int> Velocities() const
    {
        std::vector<std::unique_ptr<TNoteMsg>> list;
        part->NotesInRange(INT32_MIN, INT32_MAX, list);
        std::vector<int> velocities;
        for (const auto &note : list)
            velocities.push_back(note->Velocity);
        return velocities;
    }
    // Adds the start tick, by which a test can tell marked notes from unmarked ones and pair the
    // notes before and after a change.
    std::vector<std::pair<int32_t, int>> StartsAndVelocities() const
    {
        std::vector<std::unique_ptr<TNoteMsg>> list;
        part->NotesInRange(INT32_MIN, INT32_MAX, list);
        std::vector<std::pair<int32_t, int>> notes;
        for (const auto &note : list)
            notes.emplace_back(note->StartTick, note->Velocity);
        return notes;
    }
    TGraficCtrlForm *controls = nullptr;
    TMultiGrid *grid = nullptr;
    const TPart *part = nullptr;
};

TEST_F(CompressorDialog, APresetCompressesTheWholePartAsOneStep)
{
    const int steps = UndoSteps();
    const std::string before = Saved();
    // No answers are supplied, because this path should raise no message box; Shown() confirms
    // that after the dialog has closed.
    TBoxAnswers answers({});
    // The driver has to exist before the click that opens the dialog: its steps work on the open
    // dialog, and the checks below the click read what the closed one left behind.
    TModalDriver driver({[](QWidget &dialog) {
        auto *compressor = qobject_cast<TCompressorFuncDlg *>(&dialog);
        ASSERT_NE(compressor, nullptr);
        QTest::mouseClick(compressor->WholePartRadioBtn, Qt::LeftButton);
        // Presets count from 0, so 3 is the fourth, 76..90, the limits checked below.
        compressor->SelectPreset(3);
        QTest::keyClick(compressor, Qt::Key_Return);
        EXPECT_FALSE(compressor->isVisible());
    }});
    QTest::mouseClick(controls->Func_CompressorBtn, Qt::LeftButton);
    ASSERT_TRUE(driver.Done());
    EXPECT_TRUE(answers.Shown().empty());
    // An empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(Velocities().empty());
    for (int velocity : Velocities()) {
        EXPECT_GE(velocity, 76);
        EXPECT_LE(velocity, 90);
    }
    ExpectOneStep(steps, before);
    // The range setting is 1 for the whole part and 0 for the marked notes.
    EXPECT_EQ(SeqIntSetting(sidCompressorRange), 1);
    EXPECT_EQ(SeqIntSetting(sidCompressorPreset), 3);
}

TEST_F(CompressorDialog, EachPresetSetsTheRangeItsCaptionNames)
{
    // The eight presets tile 1..127 without overlap; the first is 121..127.
    const struct {
        int maximum, minimum;
        const char *caption;
    } presets[] = {{127, 121, "121..127 "}, {120, 106, "106..120 "}, {105, 91, "091..105 "}, {90, 76, "076..090 "},
                   {75, 61, "061..075 "},   {60, 41, "041..060 "},   {40, 21, "021..040 "},  {20, 1, "001..020 "}};
    const int steps = UndoSteps();
    const std::string before = Saved();
    TBoxAnswers answers({});
    TModalDriver driver({[&presets](QWidget &dialog) {
        auto *compressor = qobject_cast<TCompressorFuncDlg *>(&dialog);
        ASSERT_NE(compressor, nullptr);
        QTest::mouseClick(compressor->CompressTypeRadio, Qt::LeftButton);
        QTest::mouseClick(compressor->WholePartRadioBtn, Qt::LeftButton);
        QListWidget *list = compressor->ValueListBox;
        ASSERT_EQ(list->count(), 8);
        // From the last to the first, so that each click changes the range.
        for (int i = 7; i >= 0; --i) {
            SCOPED_TRACE(i);
            // The row must be scrolled into view first, since visualItemRect gives its place in
            // the viewport and a click outside the visible area would miss it.
            list->scrollToItem(list->item(i));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(i)).center());
            EXPECT_TRUE(list->item(i)->text().startsWith(QLatin1String(presets[i].caption)));
            EXPECT_EQ(compressor->Maximum(), presets[i].maximum);
            EXPECT_EQ(compressor->Minimum(), presets[i].minimum);
        }
        // The loop ended on row 0, so OK applies 121..127, and 0 is the preset expected in the
        // settings.
        compressor->OKBtnClick();
    }});
    QTest::mouseClick(controls->Func_CompressorBtn, Qt::LeftButton);
    ASSERT_TRUE(driver.Done());
    EXPECT_TRUE(answers.Shown().empty());
    ASSERT_FALSE(Velocities().empty());
    for (int velocity : Velocities()) {
        EXPECT_GE(velocity, 121);
        EXPECT_LE(velocity, 127);
    }
    ExpectOneStep(steps, before);
    EXPECT_EQ(SeqIntSetting(sidCompressorPreset), 0);
}

TEST_F(CompressorDialog, EnterChecksLikeOkAndKeepsTheDialogOpen)
{
    const std::string before = Saved();
    // One answer for the message box of each refused Enter: first no marked notes, then limits the
    // wrong way round.
    TBoxAnswers answers({1, 1});
    TModalDriver driver({[](QWidget &dialog) {
        auto *compressor = qobject_cast<TCompressorFuncDlg *>(&dialog);
        ASSERT_NE(compressor, nullptr);
        // No marked notes.
        QTest::mouseClick(compressor->SelectedNoteRadioBtn, Qt::LeftButton);
        QTest::keyClick(compressor, Qt::Key_Return);
        EXPECT_TRUE(compressor->isVisible());
        // Notes, but the minimum not below the maximum.
        QTest::mouseClick(compressor->WholePartRadioBtn, Qt::LeftButton);
        compressor->MinScroll->SetValue(100);
        compressor->MaxScroll->SetValue(90);
        QTest::keyClick(compressor, Qt::Key_Return);
        EXPECT_TRUE(compressor->isVisible());
        // Both refusals leave the dialog open, so it has to be dismissed here for the click that
        // opened it to return. Nothing was applied, and the saved song must equal the earlier one.
        compressor->reject();
    }});
    QTest::mouseClick(controls->Func_CompressorBtn, Qt::LeftButton);
    ASSERT_TRUE(driver.Done());
    EXPECT_EQ(answers.Shown().size(), 2u);
    EXPECT_EQ(Saved(), before);
}

TEST_F(CompressorDialog, MovedSlidersAreKeptAsCustomValuesAndShownAgain)
{
    TBoxAnswers answers({});
    TModalDriver driver({[](QWidget &dialog) {
        auto *compressor = qobject_cast<TCompressorFuncDlg *>(&dialog);
        ASSERT_NE(compressor, nullptr);
        QTest::mouseClick(compressor->WholePartRadioBtn, Qt::LeftButton);
        compressor->SelectPreset(1);
        compressor->MaxScroll->SetValue(110);
        compressor->MinScroll->SetValue(30);
        // SetValue moves the sliders from code; the signal stands for the mouse letting go. It
        // comes after both values are set, and the preset is then kept as -1, meaning custom
        // values.
        emit compressor->MaxScroll->OnMouseUp(Qt::LeftButton);
        compressor->OKBtnClick();
    }});
    QTest::mouseClick(controls->Func_CompressorBtn, Qt::LeftButton);
    ASSERT_TRUE(driver.Done());
    EXPECT_EQ(SeqIntSetting(sidCompressorPreset), -1);
    // A second dialog, built but not shown, must take 110, 30 and the whole part from the settings
    // the first one stored.
    TCompressorFuncDlg again(nullptr);
    EXPECT_EQ(again.Maximum(), 110);
    EXPECT_EQ(again.Minimum(), 30);
    EXPECT_TRUE(again.WholePartRadioBtn->Checked());
    // The shift kind keeps its own amount within -80..80.
    QTest::mouseClick(again.MoveTypeRadio, Qt::LeftButton);
    EXPECT_EQ(again.Kind(), ckShift);
    // The dialog is not on screen, so isVisible() would be false for any child. isVisibleTo asks
    // whether the slider would appear if the dialog were shown.
    EXPECT_FALSE(again.MinScroll->isVisibleTo(&again));
    EXPECT_EQ(again.MaxScroll->MinValue(), -80);
    // Back to the kind SetUp starts from, whatever the click on the shift kind left in the
    // settings.
    SetSeqIntSetting(sidCompressorKind, 0);
}


TEST_F(CompressorDialog, OnMarkedNotesOnlyTheyChangeAsOneStep)
{
    const std::vector<std::pair<int32_t, int>> notes = StartsAndVelocities();
    ASSERT_GT(notes.size(), 8u);
    // The first notes of the part marked in the note grid.
    const int32_t boundary = notes[notes.size() / 4].first;
    // The grid counts ticks from the part's start, the notes from the song's. With a part at 1000
    // and a boundary at 1480 the range is 0..479, one tick short of the boundary, over all 128
    // keys.
    grid->MarkNotesInRange(0, boundary - part->PartStart - 1, 0, 127);
    const int steps = UndoSteps();
    const std::string before = Saved();
    TModalDriver driver({[](QWidget &dialog) {
        auto *compressor = qobject_cast<TCompressorFuncDlg *>(&dialog);
        ASSERT_NE(compressor, nullptr);
        QTest::mouseClick(compressor->SelectedNoteRadioBtn, Qt::LeftButton);
        compressor->SelectPreset(3);
        QTest::keyClick(compressor, Qt::Key_Return);
    }});
    QTest::mouseClick(controls->Func_CompressorBtn, Qt::LeftButton);
    ASSERT_TRUE(driver.Done());
    const std::vector<std::pair<int32_t, int>> after = StartsAndVelocities();
    // The loop pairs notes by index, which holds only while none is added or lost.
    ASSERT_EQ(after.size(), notes.size());
    bool changed = false;
    for (size_t i = 0; i < notes.size(); ++i) {
        SCOPED_TRACE(notes[i].first);
        if (notes[i].first < boundary) {
            EXPECT_GE(after[i].second, 76);
            EXPECT_LE(after[i].second, 90);
            changed = changed || after[i].second != notes[i].second;
        } else {
            EXPECT_EQ(after[i].second, notes[i].second) << "an unmarked note keeps its velocity";
        }
    }
    // Marked notes already within 76..90 would pass the loop even if the dialog had done nothing;
    // at least one must really differ.
    EXPECT_TRUE(changed);
    ExpectOneStep(steps, before);
    EXPECT_EQ(SeqIntSetting(sidCompressorRange), 0);
}

TEST_F(CompressorDialog, PicturesToLookAt)
{
    if (!SavingGrabs())
        GTEST_SKIP() << "SONAVIA_SAVE_GRABS not set";
    SettingsFile->SetString(sidLanguageLetter, "e");
    // Must follow the new setting and precede the dialog, so that its texts come up in the chosen
    // language.
    LoadLanguage();
    for (bool dark : {false, true}) {
        QApplication::setPalette(dark ? DarkDesktopPalette() : LightDesktopPalette());
        QApplication::processEvents();
        // A fresh driver per round, as each palette opens its own dialog; closing it lets the
        // click return.
        TModalDriver driver({[&](QWidget &dialog) {
            SaveGrabs(dialog, QStringLiteral("compressor_%1").arg(dark ? "dark" : "light"));
            dialog.close();
        }});
        QTest::mouseClick(controls->Func_CompressorBtn, Qt::LeftButton);
        EXPECT_TRUE(driver.Done());
    }
    // The palette belongs to the whole application and would otherwise stay dark for later tests.
    QApplication::setPalette(LightDesktopPalette());
}

}  // namespace velcompress_tests
