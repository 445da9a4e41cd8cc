// The ways into the score options from the page editor on a real song: the
// page areas a double click tells apart, the page each opens the dialog on
// with its staff preselected, the popup's properties item, and an untouched
// or cancelled dialog recording nothing; the arrangement box's context menu
// asks for the arrangement menu.
#include "scoreformfixture.h"

#include "controls/dialogs/messagedlg.h"
#include "engine/scorepages.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/translate.h"
#include "layout/barspacing.h"
#include "layout/pagelines.h"
#include "layout/printsection.h"
#include "layout/scoredata.h"
#include "scoreeditor/forms/scoreformkeys.h"
#include "settings/scoreoptionsdlg.h"
#include "song/document/startglobals.h"
#include "song/document/undostore.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Shows a real song in the score form and replaces the running of the options dialog with a hook
// that notes the page index and rejects. The tests click or trigger, then compare the noted pages,
// the undo list and the song text with the state at the start.
class ScoreOptionsEntries : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedSettings_ = std::move(SettingsFile);
        savedLanguage_ = std::move(LanguageFile);
        // The data folder is redirected along with the settings, so the test works in its
        // temporary folder; the former value returns in TearDown.
        savedFolder_ = DataFolder;
        DataFolder = dir_.path().toStdString() + "/";
        SettingsFile = std::make_unique<TConfigFile>(dir_.path().toStdString() + "/settings.cfd", SettingsFileVersion);
        LanguageFile = std::make_unique<TConfigFile>(std::string(SONAVIA_PROGRAM_DIR) + "/s_vanto_gb.cfd",
                                                     LanguageFileVersion);
        LanguageFile->Load();
        InitStartGlobals();
        song_ = editortest::ImportSong("popsong.kar");
        // Built after the globals are set and the song is loaded, because the form works on this
        // song by reference.
        form_ = std::make_unique<editortest::TShownScoreForm>(*song_);
        Editor().ScrollToPage(0, true);
        saved_ = editortest::SongText(*song_);
        // The hook is static and captures this fixture, so it must be cleared before the fixture
        // goes away.
        TScoreForm::RunScoreOptions = [this](TScoreOptionsDlg &dialog) {
            opened_.push_back(dialog.PageIndex());
            dialog.reject();
            return int(QDialog::Rejected);
        };
    }
    void TearDown() override
    {
        TScoreForm::RunScoreOptions = nullptr;
        // The form is destroyed while the test's settings, language file and song are still in
        // place; the globals are restored afterwards.
        form_.reset();
        DataFolder = savedFolder_;
        SettingsFile = std::move(savedSettings_);
        LanguageFile = std::move(savedLanguage_);
    }
    TScoreEditor &Editor() { return form_->Editor(); }

    QTemporaryDir dir_;
    std::unique_ptr<TTapeSong> song_;
    std::unique_ptr<editortest::TShownScoreForm> form_;
    std::string saved_;
    // Page indices in the order in which the dialog was opened, so a missing or an extra opening
    // shows up as well as a wrong page.
    std::vector<int> opened_;

private:
    std::unique_ptr<TConfigFile> savedSettings_, savedLanguage_;
    std::string savedFolder_;
};

}  // namespace

// Asks for the area directly with points just inside the borders. The expected areas are 1 top
// margin, 2 head, 3 below the last line, 4 staff names and 0 elsewhere; a staff index belongs to
// area 4, the others give -1.
TEST_F(ScoreOptionsEntries, PageAreasByWhereThePointLies)
{
    TScoreEditor &e = Editor();
    const TScorePages &pages = *e.Pages();
    const TScoreData &score = *e.Score();
    const double ns = pages.NoteSize();
    const TScorePages::TLineBox first = pages.LineBox(1, 0);
    const TPageLineObject &line = pages.Line(1, 0);
    ASSERT_GE(line.StaffCount(), 1);
    // Bar positions are in note-size units from the line's left edge; scaled and rounded, this is
    // where the staff names end and the bars begin.
    const int32_t barsLeft = first.Left + int32_t(std::lround(line.Bars->Bar(0)->X * ns));
    const int lastLine = pages.LineCount(1) - 1;
    const int lastStaff = line.StaffCount() - 1;
    const int32_t lastStaffTop = first.Top + int32_t(std::lround(line.Staff(lastStaff)->yOffset * ns));
    // The head reaches from the top margin down by FirstHH. A point at Y = TM still counts as
    // margin, and headBottom - 1 as head.
    const int32_t headBottom = score.TM + score.PrintSection->FirstHH;
    // If the head reached into the first line, the head and staff points would no longer lie in
    // separate areas.
    ASSERT_LE(headBottom, first.Top);
    const struct {
        const char *Where;
        int32_t X, Y;
        int Area, Staff;
    } cases[] = {
        {"top margin", barsLeft + 50, score.TM - 1, 1, -1},
        {"on the top margin", barsLeft + 50, score.TM, 1, -1},
        {"head", barsLeft + 50, headBottom - 1, 2, -1},
        {"below the last line", barsLeft + 50, pages.LineBox(1, lastLine).Bottom + 5, 3, -1},
        {"staff names, first staff", barsLeft - 20, first.Top + 1, 4, 0},
        {"staff names, last staff", barsLeft - 20, lastStaffTop + 2, 4, lastStaff},
        {"in the first bar", barsLeft + 5, first.Top + 1, 0, -1},
    };
    for (const auto &c : cases) {
        // Starts at -2, which no case expects, so a call that leaves the staff unset is noticed.
        int staff = -2;
        EXPECT_EQ(e.HitTestPageArea(1, c.X, c.Y, staff), c.Area) << c.Where;
        EXPECT_EQ(staff, c.Staff) << c.Where;
    }
    int staff = 0;
    // A page number after the last one gives area 0.
    EXPECT_EQ(e.HitTestPageArea(pages.PageCount() + 1, 10, 10, staff), 0);
}

// Sends real double clicks through the view and reads the opened pages from the fixture's hook: 2
// for the staff names, 5 for the top margin.
TEST_F(ScoreOptionsEntries, ADoubleClickOpensThePageOfItsArea)
{
    TScoreEditor &e = Editor();
    const TScorePages::TLineBox first = e.Pages()->LineBox(1, 0);
    const int32_t barsLeft =
        first.Left + int32_t(std::lround(e.Pages()->Line(1, 0).Bars->Bar(0)->X * e.Pages()->NoteSize()));
    // The click 20 units left of the bars must still be on the page.
    ASSERT_GT(barsLeft - 20, 0);
    // The staff names: the tracks page.
    QTest::mouseDClick(&e, Qt::LeftButton, {}, e.ViewPointOf(1, barsLeft - 20, first.Top + 1));
    EXPECT_EQ(opened_, std::vector<int>{2});
    // The top margin: the page set-up.
    QTest::mouseDClick(&e, Qt::LeftButton, {}, e.ViewPointOf(1, barsLeft + 50, e.Score()->TM - 1));
    // The list keeps growing, so the earlier 2 stays in front of the new 5.
    EXPECT_EQ(opened_, (std::vector<int>{2, 5}));
    EXPECT_EQ(song_->UndoStore.UndoList().Count(), 0);
    EXPECT_EQ(editortest::SongText(*song_), saved_);
}

TEST_F(ScoreOptionsEntries, ADoubleClickOnTheFirstBarsHeaderOpensTheFirstPage)
{
    TScoreEditor &e = Editor();
    const TScorePages &pages = *e.Pages();
    const double ns = pages.NoteSize();
    const TScorePages::TLineBox first = pages.LineBox(1, 0);
    const TBarInfoObject &bar = *pages.Line(1, 0).Bars->Bar(0);
    const int32_t barLeft = first.Left + int32_t(std::lround(bar.X * ns));
    // The header lies between the bar's left edge and this point, which is Lead units further
    // right.
    const int32_t notesLeft = first.Left + int32_t(std::lround((bar.X + bar.Lead) * ns));
    // A header wider than 6 units keeps the midpoint used below at least 3 units from either edge,
    // so rounding cannot move the click out of it.
    ASSERT_GT(notesLeft - barLeft, 6);
    const TPageLineTrackObject &staff = *pages.Line(1, 0).Staff(0);
    // 20 units below the staff's first line position, scaled like the other coordinates.
    const int32_t y = first.Top + int32_t(std::lround((staff.yOffset + staff.yFirst + 20) * ns));
    // On the header (clef and key) of the line's first bar, the first page.
    QTest::mouseClick(&e, Qt::LeftButton, {}, e.ViewPointOf(1, (barLeft + notesLeft) / 2, y));
    QTest::mouseDClick(&e, Qt::LeftButton, {}, e.ViewPointOf(1, (barLeft + notesLeft) / 2, y));
    EXPECT_EQ(opened_, std::vector<int>{1});
    EXPECT_EQ(song_->UndoStore.UndoList().Count(), 0);
    EXPECT_EQ(editortest::SongText(*song_), saved_);
}

// Triggers the properties item twice, first with the fixture's rejecting hook and then with one
// that presses OK without touching anything.
TEST_F(ScoreOptionsEntries, ThePopupsPropertiesOpenTheFirstPageAndAnUntouchedOkRecordsNothing)
{
    QAction *item = form_->Form().Menus().Eigeschaften1;
    EXPECT_TRUE(item->isEnabled());
    item->trigger();
    EXPECT_EQ(opened_, std::vector<int>{0});
    // Replaces the fixture's hook for the rest of the test, so the second opening is not added to
    // the list. TearDown clears this one as well.
    TScoreForm::RunScoreOptions = [](TScoreOptionsDlg &dialog) {
        dialog.OkBtnClick();
        return dialog.result();
    };
    item->trigger();
    EXPECT_EQ(song_->UndoStore.UndoList().Count(), 0);
    EXPECT_EQ(editortest::SongText(*song_), saved_);
}

// Sends the context menu signal directly to the box and watches the calls that reach the host,
// first with the box enabled and then disabled.
TEST_F(ScoreOptionsEntries, TheArrangementBoxOpensTheArrangementMenu)
{
    QWidget *box = form_->Form().findChild<QWidget *>(QStringLiteral("ArrangeWahlComboBox"));
    ASSERT_NE(box, nullptr);
    form_->host.Calls.clear();
    emit box->customContextMenuRequested(QPoint(5, 5));
    EXPECT_EQ(form_->host.Calls, std::vector<std::string>{"arrangement menu"});
    // Emitting the signal by hand gets past Qt's own blocking of input to disabled widgets, so it
    // is the form's handler that must ignore it; the count stays at 1.
    box->setEnabled(false);
    emit box->customContextMenuRequested(QPoint(5, 5));
    EXPECT_EQ(form_->host.Calls.size(), 1u);
    box->setEnabled(true);
}
