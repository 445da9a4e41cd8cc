// The bar properties command on a real song: the dialog from the bar menu
// and the bar-info menu, its defaults by the bar's place in the line, the
// answers as one undo step (bar settings, the marker shown as the part
// label, the staff's label flag, the arrangement's alla breve), numbers
// refused or capped, and nothing recorded for an untouched OK or Cancel.
#include "scoreformfixture.h"
#include "test_scorecommandsfixture.h"

#include "controls/buttons/checkbox.h"
#include "controls/edits/combobox.h"
#include "controls/buttons/textbttn.h"
#include "dialogs/scoredialogs/baroptionsdlg.h"
#include "document/files/songfile.h"
#include "editing/undoapply.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/translate.h"
#include "layout/barspacing.h"
#include "engine/scorepages.h"
#include "platform/canvas/recordingcanvas.h"
#include "layout/pagelines.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "scoreeditor/forms/scoreformkeys.h"
#include "song/document/startglobals.h"
#include "song/document/undostore.h"
#include "song/events/attributekinds.h"
#include "song/events/counters.h"
#include "song/events/graficcollection.h"
#include "song/events/graficcounter.h"
#include "song/events/textcolls.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

using TDialogStep = std::function<void(TBarOptionsDlg &)>;

// Runs the dialog on a shown form with settings and language files of the test's own, so that
// nothing a test stores reaches the program's files or the next test. Tests select a bar, run the
// dialog with a step that fills it in, then look at the bar's settings, the undo list and the
// song's text.
class BarProperties : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The program's globals are moved aside, not copied, and TearDown moves them back.
        savedSettings_ = std::move(SettingsFile);
        savedLanguage_ = std::move(LanguageFile);
        SettingsFile = std::make_unique<TConfigFile>(dir_.path().toStdString() + "/settings.cfd", SettingsFileVersion);
        LanguageFile = std::make_unique<TConfigFile>(std::string(SONAVIA_PROGRAM_DIR) + "/s_vanto_gb.cfd",
                                                     LanguageFileVersion);
        LanguageFile->Load();
        // The build of the arrangement reads the settings, so the new files and the start values
        // have to be in place before the song is imported.
        InitStartGlobals();
        song_ = editortest::ImportSong("popsong.kar");
        form_ = std::make_unique<editortest::TShownScoreForm>(*song_);
        Editor().ScrollToPage(0, true);
        // Taken after the form has shown the song, so that anything the first layout writes into
        // the song counts as saved and is not mistaken for an edit.
        saved_ = editortest::SongText(*song_);
    }
    void TearDown() override
    {
        // The form goes first, while its song and the test's settings and language files are still
        // there.
        form_.reset();
        SettingsFile = std::move(savedSettings_);
        LanguageFile = std::move(savedLanguage_);
    }

    TScoreEditor &Editor() { return form_->Editor(); }
    TScoreFormMenus &Menus() { return form_->Form().Menus(); }
    TScoreData &Score() { return *song_->GetScoreData(0); }
    // Looks the bar up in the present layout of page 1. Line and index count from 0, so Bar(1, 1)
    // is the second bar of the second line.
    const TBarInfoObject &Bar(int line, int index) { return *Editor().Pages()->Line(1, line).Bars->Bar(index); }
    int BarsOnLine(int line) { return Editor().Pages()->Line(1, line).Bars->Count(); }

    // Selects bar index of the line on the first staff, as a click does.
    void SelectBar(int line, int index)
    {
        TScoreEditor &e = Editor();
        const TScorePages::TLineBox box = e.Pages()->LineBox(1, line);
        const double ns = e.Pages()->NoteSize();
        const TBarInfoObject &bar = Bar(line, index);
        // The middle of the bar: with X 100 and TotalWidth 80 it is 140 times the note size from
        // the line's left edge. The y below lands 10 page units under the staff's offset.
        const int32_t x = box.Left + int32_t(std::nearbyint((bar.X + bar.TotalWidth / 2) * ns));
        const int32_t y = box.Top + int32_t(std::nearbyint(e.Pages()->Line(1, line).Staff(0)->yOffset * ns)) + 10;
        // A failed ASSERT leaves only this helper; the calling test goes on with the selection it
        // had before.
        ASSERT_TRUE(e.LocateStaffAt(1, x, y));
        ASSERT_EQ(e.Hit().BarIndex, index);
        e.SelectBars(e.Hit(), e.Hit().Bar, false);
    }

    // Opens the dialog from the bar menu; the step acts on the shown dialog,
    // then OK is pressed (or the step's own close stands). The modal result.
    int RunFromMenu(const TDialogStep &step, bool pressOk = true)
    {
        // Stays -1 if the command never opens the dialog, which no dialog result here equals.
        int result = -1;
        // Stands in for the modal run, so the step acts while the command waits for the result.
        // The function refers to locals of this call and has to be set anew before the next
        // trigger.
        Menus().RunBarDialog = [&](TBarOptionsDlg &dialog) {
            dialog.show();
            step(dialog);
            if (pressOk && dialog.isVisible())
                dialog.OKBtn->click();
            // A dialog still visible after OK has refused its input and counts as 0. An accepted
            // one gives 1, Qt's value for it.
            result = dialog.isVisible() ? 0 : dialog.result();
            dialog.hide();
            return result;
        };
        form_->Form().ShowBarPopup(QPoint(100, 100));
        EXPECT_TRUE(Menus().TaktEigenschaften->isEnabled());
        Menus().BarPopupMenu->hide();
        Menus().TaktEigenschaften->trigger();
        return result;
    }

    const TBarInfoAttribut *SettingsAt(int32_t tick)
    {
        // Null means either no bar entry at the tick or an entry without bar settings. The result
        // points into the song's data, so tests look it up again after an edit or undo.
        const TGraficCharCounter *entry = Score().GlobalGraficList->FindBarEntryAt(tick);
        return entry ? entry->BarInfo : nullptr;
    }
    // Undone steps are not counted. ExpectUndoRedo leaves the number as it was, because it redoes
    // the step it took back.
    int Steps() { return song_->UndoStore.UndoList().Count(); }

    // The last step undone gives the saved song, redone the edited one.
    void ExpectUndoRedo(const std::string &before)
    {
        // The text in before is the one from just before the last step, which need not be saved_
        // when earlier steps remain. The song ends up edited again, so a test can build on it.
        const std::string after = editortest::SongText(*song_);
        ASSERT_TRUE(song_->UndoStore.CanUndo());
        ApplyUndoRecord(*song_->UndoStore.PopUndo(), *song_, *song_, true, {});
        EXPECT_EQ(cmdtest::FirstDifference(editortest::SongText(*song_), before), "");
        ApplyUndoRecord(*song_->UndoStore.PopRedo(), *song_, *song_, false, {});
        EXPECT_EQ(cmdtest::FirstDifference(editortest::SongText(*song_), after), "");
    }
    void BackToSaved()
    {
        // Takes the steps back newest first. They are applied straight to the song, so the editor
        // is laid out again at the end before the next bar is selected.
        while (song_->UndoStore.CanUndo())
            ApplyUndoRecord(*song_->UndoStore.PopUndo(), *song_, *song_, true, {});
        EXPECT_EQ(cmdtest::FirstDifference(editortest::SongText(*song_), saved_), "");
        Editor().Relayout();
    }

    QTemporaryDir dir_;
    std::unique_ptr<TTapeSong> song_;
    // Declared after the song it shows, so that it is also destroyed before it.
    std::unique_ptr<editortest::TShownScoreForm> form_;
    std::string saved_;

private:
    std::unique_ptr<TConfigFile> savedSettings_, savedLanguage_;
};

// A real mouse click near the left edge instead of a set value, so the dialog's own reactions run,
// such as enabling the edit beside the box. A disabled box stays as it is.
void Click(TC2_CheckBox *box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2)); }

}  // namespace

TEST_F(BarProperties, DefaultsFollowTheBarsPlaceInItsLine)
{
    // With three bars or more, the first, the second and the last are different bars, so the three
    // cases do not overlap.
    ASSERT_GE(BarsOnLine(1), 3);
    const struct {
        int Index;   // -1 the last of the line
        bool Clef, Key, OpenEndEnabled;
    } cases[] = {{0, true, true, false}, {1, false, false, false}, {-1, false, false, true}};
    for (const auto &c : cases) {
        // On a line of four bars, -1 becomes index 3.
        const int index = c.Index < 0 ? BarsOnLine(1) - 1 : c.Index;
        SelectBar(1, index);
        // The checks sit inside the step. Without this flag a command that opened no dialog would
        // pass with none of them made.
        bool seen = false;
        RunFromMenu([&](TBarOptionsDlg &d) {
            seen = true;
            // The names mislead: ShowKey is the clef's box and ShowTune the key signature's.
            EXPECT_EQ(d.ShowKey->Checked(), c.Clef) << index;
            EXPECT_EQ(d.ShowTune->Checked(), c.Key) << index;
            EXPECT_EQ(d.ShowOpenBarEnd->isEnabled(), c.OpenEndEnabled) << index;
            // Under 4/4 alla breve is offered at every bar.
            EXPECT_TRUE(d.ShowAllaBreve->isEnabled()) << index;
            EXPECT_FALSE(d.NewStartBarNr->Checked());
            EXPECT_FALSE(d.StartValueEdit->isEnabled());
            // The edit is filled with the bar's ordinal though it is disabled until the restart
            // box is checked. The title shows another field, BarNumber, in brackets.
            EXPECT_EQ(d.StartValueEdit->text().toInt(), Bar(1, index).Ordinal);
            EXPECT_TRUE(d.windowTitle().endsWith(QStringLiteral(" (%1)").arg(Bar(1, index).BarNumber)));
        });
        EXPECT_TRUE(seen);
    }
    // Untouched OK records nothing.
    EXPECT_EQ(Steps(), 0);
    EXPECT_EQ(cmdtest::FirstDifference(editortest::SongText(*song_), saved_), "");
}

TEST_F(BarProperties, TheClefOfAMiddleBarIsStoredAndClearedAgain)
{
    SelectBar(1, 1);
    const int32_t tick = Bar(1, 1).StartTick;
    ASSERT_EQ(SettingsAt(tick), nullptr);
    EXPECT_EQ(RunFromMenu([](TBarOptionsDlg &d) { Click(d.ShowKey); }), 1);
    ASSERT_EQ(Steps(), 1);
    ASSERT_NE(SettingsAt(tick), nullptr);
    // A middle bar shows no clef by default, so checking the box has to be stored, as 2. Going
    // back to the default removes the settings instead of storing a second value.
    EXPECT_EQ(SettingsAt(tick)->KeyChange, 2);
    // The step is done again after this check, and the second half of the test needs the clef it
    // leaves.
    ExpectUndoRedo(saved_);

    // Opened again the box shows the stored setting; unchecked, nothing is left.
    Editor().Relayout();
    SelectBar(1, 1);
    // The second step starts from the song with the clef, so its undo has to give this text and
    // not saved_.
    const std::string withClef = editortest::SongText(*song_);
    RunFromMenu([](TBarOptionsDlg &d) {
        EXPECT_TRUE(d.ShowKey->Checked());
        Click(d.ShowKey);
    });
    EXPECT_EQ(SettingsAt(tick), nullptr);
    EXPECT_EQ(cmdtest::FirstDifference(editortest::SongText(*song_), saved_), "");
    ExpectUndoRedo(withClef);
}

TEST_F(BarProperties, SettingsThatHoldOtherValuesKeepTheirSymbol)
{
    SelectBar(1, 1);
    const int32_t tick = Bar(1, 1).StartTick;
    // A restart and a distance, then the restart taken back: the distance stays.
    RunFromMenu([](TBarOptionsDlg &d) {
        // The box is clicked before the text is set, since its edit is disabled until then; the
        // distance below follows the same order.
        Click(d.NewStartBarNr);
        d.StartValueEdit->setText(QStringLiteral("5"));
        Click(d.SpaceAfterBar);
        d.DeltaEdit->setText(QStringLiteral("40"));
    });
    ASSERT_NE(SettingsAt(tick), nullptr);
    EXPECT_EQ(SettingsAt(tick)->TakeNewStartBarNr, 2);
    EXPECT_EQ(SettingsAt(tick)->NewStartBarNr, 5);
    EXPECT_EQ(SettingsAt(tick)->TakeDeltaToNextBar, 40);
    Editor().Relayout();
    SelectBar(1, 1);
    RunFromMenu([](TBarOptionsDlg &d) {
        EXPECT_TRUE(d.NewStartBarNr->Checked());
        EXPECT_EQ(d.StartValueEdit->text(), QStringLiteral("5"));
        EXPECT_EQ(d.DeltaEdit->text(), QStringLiteral("40"));
        Click(d.NewStartBarNr);
    });
    ASSERT_NE(SettingsAt(tick), nullptr);
    // Only the restart is withdrawn. The distance of 40 is still a setting, so the entry has to
    // outlive the change, unlike in the clef test where nothing else was stored.
    EXPECT_EQ(SettingsAt(tick)->TakeNewStartBarNr, 0);
    EXPECT_EQ(SettingsAt(tick)->TakeDeltaToNextBar, 40);
    EXPECT_EQ(Steps(), 2);
    BackToSaved();
}

TEST_F(BarProperties, NumbersAreWholeCappedAtTheLargestAndSignsPass)
{
    const struct {
        const char *Typed;
        bool Accepted;
        int32_t Stored;
    } cases[] = {{"1,5", false, 0}, {"1.5", false, 0}, {"x2", false, 0}, {"1000", true, 999}, {"-3", true, -3}};
    // The comma, the point and the leading letter are refused, 1000 is cut to 999, and -3 is
    // stored with its sign.
    for (const auto &c : cases) {
        SelectBar(1, 1);
        const int32_t tick = Bar(1, 1).StartTick;
        const int result = RunFromMenu([&](TBarOptionsDlg &d) {
            Click(d.NewStartBarNr);
            d.StartValueEdit->setText(QString::fromLatin1(c.Typed));
            // OK is pressed inside the step so that the dialog can be looked at right after. If it
            // stays open, RunFromMenu presses OK once more and the number is refused again, which
            // gives the 0 expected below.
            d.OKBtn->click();
            // A refused number keeps the dialog open on its edit.
            EXPECT_EQ(d.isVisible(), !c.Accepted) << c.Typed;
        });
        if (!c.Accepted) {
            EXPECT_EQ(result, 0) << c.Typed;
            EXPECT_EQ(Steps(), 0) << c.Typed;
            continue;
        }
        ASSERT_NE(SettingsAt(tick), nullptr) << c.Typed;
        EXPECT_EQ(SettingsAt(tick)->NewStartBarNr, c.Stored) << c.Typed;
        // The next case selects the same bar and expects it without settings. A refused case needs
        // no such step, as it recorded nothing.
        BackToSaved();
    }
    // Typing keeps letters and commas out.
    SelectBar(1, 1);
    RunFromMenu(
        [](TBarOptionsDlg &d) {
            Click(d.SpaceAfterBar);
            d.DeltaEdit->clear();
            // The cases above use setText, which skips the filter on typed keys and so reaches the
            // check behind OK. Here single keys are sent, and of "1,5a" only 1 and 5 arrive.
            QTest::keyClicks(d.DeltaEdit, QStringLiteral("1,5a"));
            EXPECT_EQ(d.DeltaEdit->text(), QStringLiteral("15"));
            d.CancelBtn->click();
        },
        false);
    EXPECT_EQ(Steps(), 0);
}

TEST_F(BarProperties, ThePartNameIsTheMarkerInsideTheBar)
{
    SelectBar(1, 1);
    const int printTrack = Editor().Hit().PrintTrack;
    ASSERT_GE(printTrack, 0);
    // The bar covers start up to but not including end, so end - 2 lies inside it and start - 1
    // belongs to the bar before.
    const int32_t start = Bar(1, 1).StartTick, end = Bar(1, 1).EndTick();
    // A marker just before the bar is nearer to its start than one late in it.
    const auto addMarker = [&](int32_t tick, const char *text) {
        auto marker = std::make_unique<TMetaStrCounter>(tick);
        marker->MetaType = TMetaStrCounterColl::MarkerType;
        marker->SetDataText(text);
        int index = -1;
        song_->MetaEvents.InsertEntry(std::move(marker), index);
    };
    // In a bar from tick 1920 to 3840, "Before" at 1919 is 1 tick from the start and "Chorus" at
    // 3838 is 1918 away. A search for the nearest marker would take the wrong one.
    addMarker(start - 1, "Before");
    addMarker(end - 2, "Chorus");
    // The markers went in without an undo step, so undoing everything leads back to this text and
    // not to saved_.
    const std::string before = editortest::SongText(*song_);
    const auto markers = [&] {
        std::vector<std::pair<int32_t, std::string>> found;
        // The range begins one tick before the bar, so that "Before" is listed too and a change to
        // it would show.
        for (int i = 0; i < song_->MetaEvents.Count(); ++i)
            if (const TMetaStrCounter &e = *song_->MetaEvents.Entry(i);
                e.MetaType == TMetaStrCounterColl::MarkerType && e.Tick >= start - 1 && e.Tick < end)
                found.emplace_back(e.Tick, e.GetText());
        return found;
    };
    using TMarkers = std::vector<std::pair<int32_t, std::string>>;
    // The label flag on: the marker inside the bar is shown and renamed in place.
    RunFromMenu([](TBarOptionsDlg &d) {
        EXPECT_FALSE(d.PartNameEdit->isEnabled());
        Click(d.GlobalPartCheckBox);
        EXPECT_TRUE(d.PartNameEdit->isEnabled());
        d.PartNameEdit->setText(QStringLiteral("Refrain"));
    });
    EXPECT_EQ(markers(), (TMarkers{{start - 1, "Before"}, {end - 2, "Refrain"}}));
    const TPrintTrackObject *staff = Score().PrintSection->PrintTrackList->Track(printTrack);
    EXPECT_TRUE(staff->FromMeta);
    // The renamed marker and the staff's flag are two changes in different places, yet one OK
    // makes one step.
    EXPECT_EQ(Steps(), 1);
    ExpectUndoRedo(before);

    // Cleared: the marker inside goes, not the one nearer the bar's start.
    Editor().Relayout();
    SelectBar(1, 1);
    RunFromMenu([](TBarOptionsDlg &d) {
        EXPECT_EQ(d.PartNameEdit->text(), QStringLiteral("Refrain"));
        d.PartNameEdit->clear();
    });
    EXPECT_EQ(markers(), (TMarkers{{start - 1, "Before"}}));
    // A name for a bar without a marker inside: a new one at its start.
    Editor().Relayout();
    SelectBar(1, 1);
    // The "Chorus" marker was removed above and "Before" lies outside, so the name finds no marker
    // to change and one is added at the bar's first tick.
    RunFromMenu([](TBarOptionsDlg &d) { d.PartNameEdit->setText(QStringLiteral("Bridge")); });
    EXPECT_EQ(markers(), (TMarkers{{start - 1, "Before"}, {start, "Bridge"}}));
    // The flag off leaves the staff's global symbols shown.
    Editor().Relayout();
    SelectBar(1, 1);
    RunFromMenu([](TBarOptionsDlg &d) { Click(d.GlobalPartCheckBox); });
    EXPECT_FALSE(staff->FromMeta);
    EXPECT_TRUE(staff->GlobSymb);
    // Takes back the rename, the removal, the new marker and the flag, in reverse order.
    while (song_->UndoStore.CanUndo())
        ApplyUndoRecord(*song_->UndoStore.PopUndo(), *song_, *song_, true, {});
    EXPECT_EQ(cmdtest::FirstDifference(editortest::SongText(*song_), before), "");
}

TEST_F(BarProperties, AllaBreveAtALinesFirstBarIsTheArrangements)
{
    SelectBar(1, 0);
    ASSERT_FALSE(Score().PrintSection->AllaBreveOn);
    RunFromMenu([](TBarOptionsDlg &d) {
        EXPECT_FALSE(d.AllaBreveCombo->isEnabled());
        Click(d.ShowAllaBreve);
        EXPECT_TRUE(d.AllaBreveCombo->isEnabled());
    });
    // At a line's first bar the box speaks for the whole arrangement: the flag goes to the print
    // section, and the bar gets no settings of its own.
    EXPECT_TRUE(Score().PrintSection->AllaBreveOn);
    EXPECT_EQ(Steps(), 1);
    // No bar settings for it.
    EXPECT_EQ(SettingsAt(Bar(1, 0).StartTick), nullptr);
    ExpectUndoRedo(saved_);
}

// A bar inside a line keeps alla breve in its own settings where it differs
// from the arrangement's: stored, saved and read back, taken back to nothing.
TEST_F(BarProperties, AllaBreveOfAMiddleBarIsTheBarsOwn)
{
    const struct {
        bool ArrangementOn;
        bool Toggle;   // the box clicked
        int Sign;      // the combo's pick; -1 none
        // 2 where the bar has alla breve on, 1 where it has it off. In the third case the
        // arrangement has it on and the click takes it away, so 1 is stored. In the fourth the box
        // is untouched and only the sign differs, which is stored as on with sign 1.
        uint8_t State;
        int32_t StoredSign;
    } cases[] = {
        {false, true, -1, 2, 0}, {false, true, 1, 2, 1}, {true, true, -1, 1, 0}, {true, false, 1, 2, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.ArrangementOn << " " << c.Toggle << " " << c.Sign);
        // Set directly on the arrangement, outside the undo list, so the text to return to is
        // taken after it.
        Score().PrintSection->AllaBreveOn = c.ArrangementOn;
        Score().PrintSection->AllaBreve = 0;
        Editor().Relayout();
        const std::string before = editortest::SongText(*song_);
        SelectBar(1, 1);
        const int32_t tick = Bar(1, 1).StartTick;
        RunFromMenu([&](TBarOptionsDlg &d) {
            ASSERT_TRUE(d.ShowAllaBreve->isEnabled());
            EXPECT_EQ(d.ShowAllaBreve->Checked(), c.ArrangementOn);
            if (c.Toggle)
                Click(d.ShowAllaBreve);
            if (c.Sign >= 0)
                d.AllaBreveCombo->PickItem(c.Sign);
        });
        ASSERT_NE(SettingsAt(tick), nullptr);
        EXPECT_EQ(SettingsAt(tick)->AllaBreve, c.State);
        EXPECT_EQ(SettingsAt(tick)->AllaBreveSign, c.StoredSign);
        // The arrangement's own flag must not follow the bar's.
        EXPECT_EQ(Score().PrintSection->AllaBreveOn, c.ArrangementOn);
        EXPECT_EQ(Steps(), 1);
        ExpectUndoRedo(before);

        // Saved and read again, the bar keeps it.
        const std::string path = dir_.filePath(QStringLiteral("allabreve.tsn")).toStdString();
        // ExpectUndoRedo has redone the step, so the file holds the bar's setting. It is read into
        // a second song, which leaves the edited one alone.
        SaveSongBinary(path, *song_);
        std::unique_ptr<TTapeSong> read;
        ASSERT_TRUE(OpenSongFile(path, read, true));
        const TGraficCharCounter *entry = read->GetScoreData(0)->GlobalGraficList->FindBarEntryAt(tick);
        ASSERT_NE(entry, nullptr);
        ASSERT_NE(entry->BarInfo, nullptr);
        EXPECT_EQ(entry->BarInfo->AllaBreve, c.State);
        EXPECT_EQ(entry->BarInfo->AllaBreveSign, c.StoredSign);

        // Opened again the dialog shows it; the arrangement's state again
        // leaves no settings behind.
        Editor().Relayout();
        SelectBar(1, 1);
        const std::string stored = editortest::SongText(*song_);
        RunFromMenu([&](TBarOptionsDlg &d) {
            EXPECT_EQ(d.ShowAllaBreve->Checked(), c.State == 2);
            EXPECT_EQ(d.AllaBreveCombo->ItemIndex(), c.StoredSign);
            // Brings box and sign back to the arrangement's values. The box is looked at again
            // after the pick, in case that left it checked under an arrangement without alla
            // breve.
            if (d.ShowAllaBreve->Checked() != c.ArrangementOn)
                Click(d.ShowAllaBreve);
            d.AllaBreveCombo->PickItem(0);
            if (!c.ArrangementOn && d.ShowAllaBreve->Checked())
                Click(d.ShowAllaBreve);
        });
        EXPECT_EQ(SettingsAt(tick), nullptr);
        EXPECT_EQ(cmdtest::FirstDifference(editortest::SongText(*song_), before), "");
        ExpectUndoRedo(stored);
        while (song_->UndoStore.CanUndo())
            ApplyUndoRecord(*song_->UndoStore.PopUndo(), *song_, *song_, true, {});
        // Undone steps could still be redone, so both the steps and that remainder are dropped
        // before the next case counts from zero.
        song_->UndoStore.Clear();
    }
}

// The lines the command lays out again show what a whole new layout shows:
// a clef, a number restart (every later bar renumbered) and a distance.
TEST_F(BarProperties, TheLinesLaidOutAgainMatchAFreshLayout)
{
    const struct {
        const char *Name;
        TDialogStep Step;
    } cases[] = {
        {"clef", [](TBarOptionsDlg &d) { Click(d.ShowKey); }},
        {"restart",
         [](TBarOptionsDlg &d) {
             Click(d.NewStartBarNr);
             d.StartValueEdit->setText(QStringLiteral("40"));
         }},
        {"distance",
         [](TBarOptionsDlg &d) {
             Click(d.SpaceAfterBar);
             d.DeltaEdit->setText(QStringLiteral("120"));
         }},
    };
    // Paints the lines of the first two pages, or of the one there is, onto a single recording
    // canvas. Its text stands for the picture, so two layouts can be compared as strings.
    const auto painted = [&] {
        TRecording_Canvas canvas(TScoreEditorBase::LayoutDpi);
        for (int page = 1; page <= std::min(2, Editor().Pages()->PageCount()); ++page)
            for (int line = 0; line < Editor().Pages()->LineCount(page); ++line)
                Editor().Pages()->PaintLine(canvas, page, line);
        return canvas.Text();
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string before = painted();
        SelectBar(1, 1);
        RunFromMenu(c.Step);
        ASSERT_EQ(Steps(), 1);
        // Recorded before Relayout, so it shows only what the command itself laid out again. Taken
        // later, it would compare the fresh layout with itself.
        const std::string changed = painted();
        // Without this a command that redrew nothing could pass, with old lines on both sides.
        EXPECT_NE(changed, before);
        Editor().Relayout();
        Editor().LayOutAll();
        EXPECT_EQ(cmdtest::FirstDifference(changed, painted()), "");
        BackToSaved();
        song_->UndoStore.Clear();
    }
}

TEST_F(BarProperties, CancelAndEscapeChangeNothing)
{
    SelectBar(1, 1);
    for (const bool escape : {false, true}) {
        const int result = RunFromMenu(
            [&](TBarOptionsDlg &d) {
                // Two boxes are changed first, so that closing the dialog has something to throw
                // away. The song is checked once after both rounds, and an edit from either would
                // show there.
                Click(d.ShowKey);
                Click(d.ShowBarNr);
                if (escape)
                    QTest::keyClick(&d, Qt::Key_Escape);
                else
                    d.CancelBtn->click();
            },
            false);
        EXPECT_NE(result, 1);
    }
    EXPECT_EQ(Steps(), 0);
    EXPECT_EQ(cmdtest::FirstDifference(editortest::SongText(*song_), saved_), "");
}

TEST_F(BarProperties, TheBarInfoMenuEditsTheClickedBarNotTheSelectedOne)
{
    // Both ticks are read before the command runs, because it lays lines out again.
    const int32_t clickedTick = Bar(1, 1).StartTick, selectedTick = Bar(1, 2).StartTick;
    SelectBar(1, 2);
    // The click on bar 1's symbol leaves the hit there, the selection on bar 2.
    TScoreEditor &e = Editor();
    const TScorePages::TLineBox box = e.Pages()->LineBox(1, 1);
    const double ns = e.Pages()->NoteSize();
    const TBarInfoObject &bar = Bar(1, 1);
    // Locating moves only the hit. The selection made by SelectBar stays on bar 2, so the two now
    // name different bars and the test can tell which one the command uses.
    ASSERT_TRUE(e.LocateStaffAt(1, box.Left + int32_t(std::nearbyint((bar.X + bar.TotalWidth / 2) * ns)),
                                box.Top + int32_t(std::nearbyint(e.Pages()->Line(1, 1).Staff(0)->yOffset * ns)) + 10));
    ASSERT_EQ(e.Hit().BarIndex, 1);
    Menus().RunBarDialog = [](TBarOptionsDlg &d) {
        d.show();
        Click(d.ShowBarNr);
        d.OKBtn->click();
        return d.result();
    };
    Menus().ShowBarInfo->trigger();
    EXPECT_NE(SettingsAt(clickedTick), nullptr);
    EXPECT_EQ(SettingsAt(selectedTick), nullptr);
    EXPECT_EQ(Steps(), 1);
    BackToSaved();
}
