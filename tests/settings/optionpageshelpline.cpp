// The help-line page of the program options on its working library: paper
// formats and orientation, sizes typed and refused, layouts and lines made,
// copied and deleted, the preview's marks, the shown layout following its
// place, and the changed flag only for edits.
#include "optionpagesfixture.h"

#include "controls/displays/printpaper.h"
#include "foundation/codepage.h"
#include "foundation/pageunits.h"
#include "foundation/textfuncs.h"
#include "settings/options/optionshelplinepage.h"
#include "settings/scoreoptionpage.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

namespace {

std::unique_ptr<THelpLineLayout> HelpFixtureLayout(const char *name, int lines)
{
    auto layout = std::make_unique<THelpLineLayout>(name);
    layout->Orientation = true;
    layout->LayoutIdx = 2;
    layout->Width = 4961;
    layout->Height = 7016;
    for (int i = 0; i < lines; ++i) {
        auto line = std::make_unique<THelpLine>();
        line->LineType = i % 2;
        line->Alignment = i % 2;
        line->Pos = 100 * (i + 1);
        line->Color = 0x0000FF;
        layout->Add(std::move(line));
    }
    return layout;
}

// The expected sizes in the tests are written with a point, and NormalizeDecimalSeparator turns
// them into the form that the edits are compared with.
QString Mm(const char *text)
{
    return ToQString(NormalizeDecimalSeparator(text));
}

// Focus stays in the edit and no Enter is pressed, so Qt would not report the end of editing on
// its own; the signal is emitted by hand to make the page take the text.
void TypeSize(QLineEdit *edit, const char *text)
{
    edit->setFocus();
    edit->selectAll();
    // The selection is deleted separately because an empty text sends no keys at all, and the old
    // text would then stay in the edit.
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, QString::fromLatin1(text));
    emit edit->editingFinished();
}

}   // namespace

class HelpLinePageTest : public OptionPagesTest {
protected:
    // The program's library is swapped after the session has started and before any page is shown.
    // The working library is left unset here, so the first load has to copy these three layouts:
    // two lines, none, one line.
    void SetUp() override
    {
        OptionPagesTest::SetUp();
        savedLibrary_ = std::move(HelpLineLibrary);
        HelpLineLibrary = std::make_unique<THelpLineLibrary>(Home("helplines.ini").toStdString());
        HelpLineLibrary->Add(HelpFixtureLayout("Score", 2));
        HelpLineLibrary->Add(HelpFixtureLayout("Empty", 0));
        HelpLineLibrary->Add(HelpFixtureLayout("Third", 1));
    }
    // The colour hook is static and would outlive the test, so it is cleared first. The base class
    // then destroys the dialog while the fixture's library is still in place, and the saved one
    // returns last.
    void TearDown() override
    {
        TOption_HelpLine_Frame::PickColour = nullptr;
        OptionPagesTest::TearDown();
        HelpLineLibrary = std::move(savedLibrary_);
    }
    // Valid only once a page has been shown, since the load creates the working library. A
    // reference taken from here ends with its layout.
    THelpLineLayout &Layout(int i) { return *work_.HelpLines->Layout(i); }
    std::unique_ptr<THelpLineLibrary> savedLibrary_;
};

TEST_F(HelpLinePageTest, TheFirstLoadCopiesTheProgramLibraryAndShowsItsFirstLayout)
{
    auto &page = Show<TOption_HelpLine_Frame>();
    ASSERT_TRUE(work_.HelpLines);
    EXPECT_NE(work_.HelpLines.get(), HelpLineLibrary.get());
    EXPECT_EQ(page.HelpLineLayoutList->count(), 3);
    EXPECT_EQ(page.CurrentLayout(), &Layout(0));
    EXPECT_EQ(page.HelpLineList->count(), 2);
    EXPECT_EQ(page.CurrentLine(), Layout(0).Line(0));
    EXPECT_EQ(page.HelpLineLayoutNameEdit->text(), QStringLiteral("Score"));
    EXPECT_EQ(page.HelplinePrintPaper->Marks().size(), 2u);
    // Filling the lists and edits moves their selections and texts too, and none of that may count
    // as an edit.
    EXPECT_FALSE(work_.HelpLinesChanged) << "nothing was edited";

    // Edited, left and shown again: the working library, not the program's.
    page.InsertHelplineLayoutBttn->click();
    // A second load must keep the existing working library: 3 copied layouts and 1 inserted make
    // 4, whereas a fresh copy would show 3 again.
    page.LoadFromWork();
    EXPECT_EQ(page.HelpLineLayoutList->count(), 4);
    EXPECT_EQ(HelpLineLibrary->Count(), 3);
    EXPECT_TRUE(work_.HelpLinesChanged);
}

TEST_F(HelpLinePageTest, PaperFormatsAndOrientationGiveTheSizes)
{
    auto &page = Show<TOption_HelpLine_Frame>();
    const struct {
        int Format;
        bool Landscape;
        const char *Width, *Height;
    } cases[] = {
        {1, false, "297.0", "420.0"}, {1, true, "420.0", "297.0"}, {3, false, "148.0", "210.0"},
        {4, true, "279.4", "215.9"},  {5, false, "215.9", "355.6"},
    };
    for (const auto &c : cases) {
        // The trace number joins format and orientation: format 4 in landscape shows as 41, format
        // 1 in portrait as 10.
        SCOPED_TRACE(c.Format * 10 + c.Landscape);
        (c.Landscape ? page.HL_QuerCheck : page.HL_HochCheck)->click();
        // Choosing an entry from code does not emit the combo box's activated signal, so the
        // page's handler is called directly afterwards.
        page.HilfsLineFormatComboBox->setCurrentIndex(c.Format);
        page.HilfsLineFormatComboBoxChange();
        EXPECT_EQ(page.HelplineBreiteEdit->text(), Mm(c.Width));
        EXPECT_EQ(page.HelplineHoeheEdit->text(), Mm(c.Height));
        EXPECT_EQ(Layout(0).Width, MmTextToUnits(c.Width));
        EXPECT_EQ(Layout(0).Height, MmTextToUnits(c.Height));
        EXPECT_EQ(Layout(0).LayoutIdx, c.Format);
        // The two orientations run in opposite senses: true in the layout means portrait, while 1
        // on the drawn paper means landscape.
        EXPECT_EQ(Layout(0).Orientation, !c.Landscape);
        EXPECT_EQ(page.HelplinePrintPaper->Orientation(), c.Landscape ? 1 : 0);
    }
    // Portrait again turns the page.
    page.HL_HochCheck->click();
    EXPECT_EQ(page.HelplineBreiteEdit->text(), Mm("215.9"));
    EXPECT_EQ(page.HelplineHoeheEdit->text(), Mm("355.6"));
    EXPECT_TRUE(Layout(0).Orientation);
}

TEST_F(HelpLinePageTest, ATypedSizeIsOwnFormatAndAnEmptyOrZeroSizeIsRefused)
{
    auto &page = Show<TOption_HelpLine_Frame>();
    TypeSize(page.HelplineBreiteEdit, "200");
    EXPECT_EQ(page.HilfsLineFormatComboBox->currentIndex(), 0);
    EXPECT_EQ(Layout(0).LayoutIdx, 0);
    EXPECT_EQ(Layout(0).Width, MmTextToUnits("200"));
    EXPECT_TRUE(work_.HelpLinesChanged);

    // Taken after the accepted 200, so every refused entry must fall back to that size and not to
    // the fixture's 4961.
    const int32_t width = Layout(0).Width, height = Layout(0).Height;
    const struct {
        QLineEdit *Edit;
        const char *Typed;
    } refused[] = {{page.HelplineBreiteEdit, ""}, {page.HelplineHoeheEdit, ""}, {page.HelplineBreiteEdit, "0"}};
    for (const auto &r : refused) {
        SCOPED_TRACE(r.Typed);
        TypeSize(r.Edit, r.Typed);
        EXPECT_EQ(Layout(0).Width, width);
        EXPECT_EQ(Layout(0).Height, height);
        // A refusal also has to restore the text, or the edit would go on showing a size that the
        // layout does not have.
        EXPECT_EQ(page.HelplineBreiteEdit->text(), ToQString(UnitsToMmText(width)));
        EXPECT_EQ(page.HelplineHoeheEdit->text(), ToQString(UnitsToMmText(height)));
    }
}

TEST_F(HelpLinePageTest, InsertedLayoutsAndLinesStartFromTheSelectionOrTheirDefaults)
{
    auto &page = Show<TOption_HelpLine_Frame>();
    // With a selection: a copy with its lines.
    page.InsertHelplineLayoutBttn->click();
    ASSERT_EQ(work_.HelpLines->Count(), 4);
    // The copy goes to the end of the list, at index 3 behind the three fixture layouts, and
    // becomes the current one.
    EXPECT_EQ(Layout(3).LayoutName, "ScoreCopy");
    EXPECT_EQ(Layout(3).Count(), 2);
    EXPECT_EQ(page.CurrentLayout(), &Layout(3));
    EXPECT_EQ(page.HelpLineLayoutList->currentItem()->text(), QStringLiteral("ScoreCopy"));

    // Without one: named by the name field.
    page.HelpLineLayoutList->setCurrentRow(-1);
    page.HelpLineLayoutNameEdit->setText(QStringLiteral("Mine"));
    page.InsertHelplineLayoutBttn->click();
    // The reference holds through the rest of the test because only lines are added from here on,
    // no layouts removed.
    const THelpLineLayout &made = Layout(4);
    EXPECT_EQ(made.LayoutName, "MineCopy");
    EXPECT_EQ(made.Count(), 0);
    EXPECT_FALSE(made.Orientation);
    EXPECT_EQ(made.LayoutIdx, 2);
    EXPECT_EQ(made.Width, 1000);
    EXPECT_EQ(made.Height, 1400);

    // Lines: the default without a selection, then a copy 10 further.
    page.InsertHelplineBttn->click();
    page.InsertHelplineBttn->click();
    ASSERT_EQ(made.Count(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(made.Line(i)->LineType, 0);
        EXPECT_EQ(made.Line(i)->Alignment, 0);
        // The first line takes the default position 20; it is then selected, so the second is its
        // copy at 20 + 10 = 30.
        EXPECT_EQ(made.Line(i)->Pos, 20 + 10 * i);
        EXPECT_EQ(made.Line(i)->Color, 0xC0C0C0);
    }
    EXPECT_EQ(page.CurrentLine(), made.Line(1));
    EXPECT_EQ(page.HelplinePrintPaper->Marks().size(), 2u);
}

TEST_F(HelpLinePageTest, LineEditsRewriteTheCaptionAndTheMarks)
{
    // The hook stands in for the colour dialog, which would otherwise wait for a user. Returning
    // true means that a colour was chosen.
    TOption_HelpLine_Frame::PickColour = [](QWidget *, uint32_t &colour) {
        colour = 0x00FF00;
        return true;
    };
    auto &page = Show<TOption_HelpLine_Frame>();
    THelpLine &line = *Layout(0).Line(0);
    page.HelplineVertikalRadioBttn->click();
    page.HelplineScoreRadioBttn->click();
    EXPECT_EQ(line.Alignment, 1);
    EXPECT_EQ(line.LineType, 1);
    EXPECT_EQ(page.HelpLineList->item(0)->text(), ToQString(line.GetCaption()));
    EXPECT_EQ(page.HelplineXposLabel->text(), OptionText(1964));
    // A notation line's position is a whole number; a page line's millimetres.
    TypeSize(page.HelplineXPosEdit, "12,7");
    // The expected 127 has the digits of the typed text without its comma.
    EXPECT_EQ(line.Pos, 127);
    page.HelplinePageRadioBttn->click();
    TypeSize(page.HelplineXPosEdit, "10");
    EXPECT_EQ(line.Pos, MmTextToUnits("10"));
    page.ersteFarbeBttn->click();
    EXPECT_EQ(line.Color, 0x00FF00);
    ASSERT_EQ(page.HelplinePrintPaper->Marks().size(), 2u);
    // Marks stand in the order of the lines, so mark 0 belongs to the edited line. It is
    // page-scaled because the page button was the last type clicked.
    const TPaperMark &mark = page.HelplinePrintPaper->Marks()[0];
    EXPECT_EQ(mark.Position, line.Pos);
    EXPECT_TRUE(mark.Vertical);
    EXPECT_TRUE(mark.PageScaled);
    EXPECT_EQ(mark.Colour, 0x00FF00u);
}

TEST_F(HelpLinePageTest, DeletingTheLastLinesAndLayoutsLeavesNothingCurrent)
{
    auto &page = Show<TOption_HelpLine_Frame>();
    page.HelpLineLayoutList->setCurrentRow(2);   // one line
    ASSERT_EQ(page.HelplinePrintPaper->Marks().size(), 1u);
    page.DeleteHelplineBttn->click();
    EXPECT_EQ(Layout(2).Count(), 0);
    EXPECT_TRUE(page.HelplinePrintPaper->Marks().empty());
    EXPECT_EQ(page.CurrentLine(), nullptr);

    // Each click needs a current layout, so this also checks that the page selects a remaining one
    // after every deletion until none is left.
    for (int i = 0; i < 3; ++i)
        page.DeleteHelplineLayoutBttn->click();
    EXPECT_EQ(work_.HelpLines->Count(), 0);
    EXPECT_EQ(page.HelpLineLayoutList->count(), 0);
    EXPECT_EQ(page.HelpLineList->count(), 0);
    EXPECT_EQ(page.CurrentLayout(), nullptr);
    // Further edits change nothing but the flag.
    work_.HelpLinesChanged = false;
    // With no current layout, these handlers must cope with null and must not create a line or
    // layout.
    page.HL_QuerCheck->click();
    page.InsertHelplineBttn->click();
    TypeSize(page.HelplineBreiteEdit, "100");
    EXPECT_EQ(work_.HelpLines->Count(), 0);
    EXPECT_TRUE(work_.HelpLinesChanged);
}

TEST_F(HelpLinePageTest, TheShownLayoutFollowsItsPlaceWhenALayoutIsDeleted)
{
    // Deleting the shown layout gives -1, deleting one before it moves the index down (2 becomes
    // 1), and deleting one after it leaves it alone. With nothing shown, -1 must not slip to -2.
    const struct {
        int32_t Shown;
        int Deleted;
        int32_t After;
    } cases[] = {{1, 1, -1}, {2, 1, 1}, {0, 1, 0}, {-1, 0, -1}, {2, 2, -1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Shown << " " << c.Deleted);
        // Dropping the working library makes the next load copy all three layouts again; otherwise
        // the deletions would add up and row 2 would soon be missing.
        work_.HelpLines.reset();
        const auto program = Values(*SettingsFile);
        work_.Store->SetInteger(TOption_HelpLine_Frame::ShownLayoutId, c.Shown);
        auto &page = Show<TOption_HelpLine_Frame>();
        page.HelpLineLayoutList->setCurrentRow(c.Deleted);
        page.DeleteHelplineLayoutBttn->click();
        // The default 99 matches none of the expected values, so a missing entry cannot pass for a
        // correct one.
        EXPECT_EQ(work_.Store->GetInteger(TOption_HelpLine_Frame::ShownLayoutId, 99), c.After);
        // The index changes in the working copy of the settings only; the program's own store must
        // stay as it was.
        EXPECT_EQ(Values(*SettingsFile), program);
    }
}
