// The meta-event library dialog on a library of its own: templates added,
// renamed, deleted and reordered, the element rows with their three fixed
// header rows, the characters a value shows and the type buttons.
#include "dialogs/midisetup/metaeventdlg.h"

#include "controls/displays/ledcontrols.h"
#include "controls/dialogs/messagedlg.h"
#include "controls/buttons/radiobttn.h"
#include "controls/lists/scrolllistbox.h"
#include "controls/buttons/textbttn.h"
#include "dialogs/pickers/insnamedlg.h"
#include "englishforms.h"
#include "foundation/codepage.h"
#include "song/instruments/metalib.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>

namespace {

// Drives the meta-event dialog with simulated clicks, drags and key presses, then compares what
// its widgets show with what the library holds. The dialog edits library_ in place, so a test can
// read a template back through RebuildTemplate while the dialog is still open. SetUp fills the
// library with three templates before a test builds its dialog on them. Buttons that ask for a
// name go through the static hook RunNameDialog, so NameAnswer has to be called before such a
// button is clicked. The hook also records in offered_ the name the dialog proposed.
class MetaEventDlgTest : public EnglishFormTest {
protected:
    void SetUp() override
    {
        EnglishFormTest::SetUp();
        ResetLibrary();
    }
    // Each template string is a run of hex bytes with their names in brackets: FF, the type, the
    // length, then the data. The number passed beside it is the type in decimal, so 81 for Tempo
    // matches its 51 row. Short stops after FF and so lacks the full three-row header, which the
    // test of uneditable templates relies on.
    void ResetLibrary()
    {
        library_.Events.ClearItems();
        library_.Events.Add(TMetaEvent::Create("Text", 1, "FF[Meta]01[Type]02[Length]41[A]42[B]"));
        library_.Events.Add(TMetaEvent::Create("Tempo", 81, "FF[Meta]51[Type]03[Length]07[T1]A1[T2]20[T3]"));
        library_.Events.Add(TMetaEvent::Create("Short", 0, "FF[Meta]"));
    }
    void TearDown() override
    {
        // The hook is static and outlives the fixture, so a canned answer left in place would
        // carry over into the next test.
        TMetaEventDlg::RunNameDialog = nullptr;
        EnglishFormTest::TearDown();
    }
    // The name dialog answers OK with the name (Cancel when none).
    void NameAnswer(std::optional<std::string> name)
    {
        // The name is captured by value because the hook runs after NameAnswer has returned.
        TMetaEventDlg::RunNameDialog = [name](TInsNameDlg &dialog) {
            // The proposal is read before the edit is overwritten, and before the cancel branch,
            // so offered_ is also set when the answer is Cancel.
            offered_ = FromQString(dialog.NameEdit->text());
            if (!name)
                return int(QDialog::Rejected);
            dialog.NameEdit->setText(ToQString(*name));
            return int(QDialog::Accepted);
        };
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (int i = 0; i < library_.Count(); ++i)
            names.push_back(library_.Event(i)->Name);
        return names;
    }
    static std::vector<std::string> Rows(const QListWidget *list)
    {
        std::vector<std::string> rows;
        for (int i = 0; i < list->count(); ++i)
            rows.push_back(FromQString(list->item(i)->text()));
        return rows;
    }
    // Moves a row by pressing on it, moving and releasing over another one. The move event is
    // built by hand so that it reports the left button as held while no button changes, as in a
    // real drag. The target point is taken after the press, so it matches the list as it stands by
    // then.
    static void Drag(TWOXScrollListBox *list, int from, int to)
    {
        QWidget *view = list->viewport();
        QTest::mousePress(view, Qt::LeftButton, {}, list->visualItemRect(list->item(from)).center());
        const QPoint p = list->visualItemRect(list->item(to)).center();
        QMouseEvent move(QEvent::MouseMove, QPointF(p), view->mapToGlobal(QPointF(p)), Qt::NoButton, Qt::LeftButton,
                         {});
        QApplication::sendEvent(view, &move);
        QTest::mouseRelease(view, Qt::LeftButton, {}, p);
    }

    TMetaLibrary library_{std::string()};
    // Static so that the hook can write it without capturing the fixture; it keeps its value until
    // the name dialog is next run.
    static inline std::string offered_;
};

} // namespace

TEST_F(MetaEventDlgTest, ShowsTheFirstTemplateWithItsDataRowSelected)
{
    TMetaEventDlg dialog(library_);
    dialog.show();
    EXPECT_EQ(Rows(dialog.MetaEventListBox), (std::vector<std::string>{"Text", "Tempo", "Short"}));
    EXPECT_EQ(dialog.CurrentEvent, library_.Event(0));
    EXPECT_EQ(Rows(dialog.MetaInfoBox),
              (std::vector<std::string>{"FF  Meta", "01  Type", "02  Length", "41  A", "42  B"}));
    // Rows 0 to 2 are the header, so row 3 is the first data row.
    EXPECT_EQ(dialog.MetaInfoBox->currentRow(), 3);
    EXPECT_EQ(dialog.MetaNameEdit->text(), "A");
    // This A is the character of the value 41 hex (65), while the A in the name edit comes from
    // the brackets; the two merely coincide here.
    EXPECT_EQ(dialog.LabelAscii->text(), "A");
    EXPECT_TRUE(dialog.MetaInfoTyp[0]->Checked());
    EXPECT_FALSE(dialog.MetaTypeScroller->isEnabled());

    // Another type: the user button with the type in the scroller.
    dialog.MetaEventListBox->setCurrentRow(1);
    EXPECT_TRUE(dialog.MetaInfoTyp_User->Checked());
    EXPECT_EQ(dialog.MetaTypeScroller->GetLedValue(), 81);
    EXPECT_TRUE(dialog.MetaTypeScroller->isEnabled());
}

TEST_F(MetaEventDlgTest, ATemplateWithoutItsHeaderCannotBeEdited)
{
    TMetaEventDlg dialog(library_);
    dialog.show();
    dialog.MetaEventListBox->setCurrentRow(2);
    EXPECT_EQ(dialog.MetaInfoBox->count(), 1);
    EXPECT_FALSE(dialog.MetaNameEdit->isEnabled());
    EXPECT_FALSE(dialog.MetaInfoScroller->isEnabled());
    // There is no type row to write to, so the click must leave the type at 0.
    QTest::mouseClick(dialog.MetaInfoTyp[4], Qt::LeftButton);
    EXPECT_EQ(library_.Event(2)->MetaType, 0);
}

TEST_F(MetaEventDlgTest, TheHeaderRowsCannotBeSelectedDeletedOrMoved)
{
    TMetaEventDlg dialog(library_);
    dialog.show();
    QListWidget *rows = dialog.MetaInfoBox;
    // A click on header row 1 must leave the selection on row 3.
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualItemRect(rows->item(1)).center());
    EXPECT_EQ(rows->currentRow(), 3);
    EXPECT_EQ(dialog.MetaNameEdit->text(), "A");

    // A data row dragged onto the header: nothing moves, one message.
    QString texts;
    QTimer closer;
    // The message appears while Drag is still running, so the timer has to collect its text and
    // close it from within.
    QObject::connect(&closer, &QTimer::timeout, [&texts] {
        if (WOXMessageDlg && WOXMessageDlg->isVisible()) {
            for (const QLabel *label : WOXMessageDlg->findChildren<QLabel *>())
                texts += label->text();
            WOXMessageDlg->done(1);
        }
    });
    closer.start(5);
    Drag(dialog.MetaInfoBox, 4, 0);
    closer.stop();
    EXPECT_TRUE(texts.contains(ToQString(TranslateE(7790)))) << texts.toStdString();
    EXPECT_TRUE(dialog.MoveWarningArmed);
    EXPECT_EQ(library_.Event(0)->RebuildTemplate(), "FF[Meta]01[Type]02[Length]41[A]42[B]");

    // Two data rows swap.
    Drag(dialog.MetaInfoBox, 4, 3);
    EXPECT_EQ(library_.Event(0)->RebuildTemplate(), "FF[Meta]01[Type]02[Length]42[B]41[A]");

    // Delete removes data rows, never the header.
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(dialog.DelMetaInhalt, Qt::LeftButton);
    // Five elements less the two data rows leave three; the third click finds only the header and
    // must do nothing.
    EXPECT_EQ(library_.Event(0)->Elements.Count(), 3);
    EXPECT_FALSE(dialog.MetaNameEdit->isEnabled());
}

TEST_F(MetaEventDlgTest, NewTemplatesAndRenamesGetUniqueNames)
{
    struct Case {
        bool rename;   // rename the first template, else add one
        std::optional<std::string> typed;
        std::vector<std::string> names;
    };
    // Names are compared without regard to case: TEMPO clashes with Tempo and becomes TEMPO-1. A
    // template being renamed does not clash with itself, so Text may become text, but short still
    // meets Short and becomes short-1.
    const Case cases[] = {
        {false, "Lyric", {"Text", "Tempo", "Short", "Lyric"}},
        {false, "TEMPO", {"Text", "Tempo", "Short", "TEMPO-1"}},
        {false, std::nullopt, {"Text", "Tempo", "Short"}},
        {true, "Text", {"Text", "Tempo", "Short"}},   // its own name confirmed stays
        {true, "text", {"text", "Tempo", "Short"}},
        {true, "short", {"short-1", "Tempo", "Short"}},
    };
    for (const Case &c : cases) {
        // The dialog changes the library, so each case refills it, and does so before a dialog
        // exists that could point at the cleared events.
        ResetLibrary();
        TMetaEventDlg dialog(library_);
        dialog.show();
        NameAnswer(c.typed);
        QTest::mouseClick(c.rename ? dialog.ChgMetaEvent : dialog.InsMetaEvent, Qt::LeftButton);
        EXPECT_EQ(Names(), c.names) << c.typed.value_or("(cancel)");
        EXPECT_EQ(Rows(dialog.MetaEventListBox), c.names);
        // With three templates present, the proposed name for a new one ends in 4.
        EXPECT_EQ(offered_, c.rename ? "Text" : "Meta event4");
        if (!c.rename && c.typed) {
            TMetaEvent &added = *library_.Event(3);
            // A new template already has its three header rows, so it can be edited at once; its
            // type 0 belongs to no fixed button, hence the user button below.
            EXPECT_EQ(added.RebuildTemplate(), "FF[MetaEvent]00[Element Type]00[Length]");
            EXPECT_EQ(dialog.CurrentEvent, &added);
            EXPECT_EQ(dialog.MetaEventListBox->currentRow(), 3);
            EXPECT_TRUE(dialog.MetaInfoTyp_User->Checked());
        }
    }
}

TEST_F(MetaEventDlgTest, AValueShowsItsCharacterOnlyWhenPrintable)
{
    // The values sit on both sides of each limit: 33 to 126 and 161 to 254 show a character, while
    // 32, 127, 160 and 255 show none. The expected strings are single code page bytes, which is
    // why the label is converted back before comparing.
    const std::pair<int, std::string> cases[] = {{0, ""},      {32, ""},      {33, "!"},     {65, "A"},
                                                 {126, "~"},   {127, ""},     {160, ""},     {161, "\xA1"},
                                                 {254, "\xFE"}, {255, ""}};
    TMetaEventDlg dialog(library_);
    dialog.show();
    for (const auto &[value, shown] : cases) {
        EXPECT_EQ(TMetaEventDlg::CharacterOf(value), shown) << value;
        dialog.DezScroller->SetLedValue(value);
        // Setting the value is followed by the release signal, emitted here in place of a user
        // letting go of the scroller; after it the value must have reached element 3 and the other
        // scroller.
        emit dialog.DezScroller->OnMouseUp(Qt::LeftButton);
        EXPECT_EQ(library_.Event(0)->Elements.Element(3)->Value, value);
        EXPECT_EQ(dialog.MetaInfoScroller->GetLedValue(), value);
        EXPECT_EQ(FromQString(dialog.LabelAscii->text()), shown) << value;
    }
}

TEST_F(MetaEventDlgTest, ElementsAreAddedAfterTheSelectionAndLabelled)
{
    TMetaEventDlg dialog(library_);
    dialog.show();
    NameAnswer("Extra");
    QTest::mouseClick(dialog.InsMetaInhalt, Qt::LeftButton);
    EXPECT_EQ(offered_, "Element");
    EXPECT_EQ(dialog.MetaInfoBox->currentRow(), 4);
    // The new element takes value 00 and index 4, directly after the selected row 3, and pushes B
    // down to 5.
    EXPECT_EQ(library_.Event(0)->RebuildTemplate(), "FF[Meta]01[Type]02[Length]41[A]00[Extra]42[B]");
    // Typing in the edit renames the element with each key, without a confirming step, and the
    // list row follows.
    QTest::keyClicks(dialog.MetaNameEdit, "2");
    EXPECT_EQ(library_.Event(0)->Elements.Element(4)->Name, "Extra2");
    EXPECT_EQ(FromQString(dialog.MetaInfoBox->item(4)->text()), "00  Extra2");
    QTest::mouseClick(dialog.MetaInfoTyp_Spez, Qt::LeftButton);
    EXPECT_EQ(library_.Event(0)->MetaType, 0x7F);
    EXPECT_EQ(FromQString(dialog.MetaInfoBox->item(1)->text()), "7F  Type");
}

TEST_F(MetaEventDlgTest, DeletingTheLastTemplateLeavesNothingCurrent)
{
    TMetaEventDlg dialog(library_);
    dialog.show();
    dialog.MetaEventListBox->setCurrentRow(2);
    QTest::mouseClick(dialog.DelMetaEvent, Qt::LeftButton);
    // With row 2 of three gone, the selection falls back to the new last row.
    EXPECT_EQ(dialog.MetaEventListBox->currentRow(), 1);
    EXPECT_EQ(dialog.CurrentEvent, library_.Event(1));
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(dialog.DelMetaEvent, Qt::LeftButton);
    // Two templates were left for three clicks, so the last click also covers deleting from an
    // empty list.
    EXPECT_EQ(library_.Count(), 0);
    EXPECT_EQ(dialog.MetaEventListBox->count(), 0);
    EXPECT_EQ(dialog.MetaInfoBox->count(), 0);
    EXPECT_EQ(dialog.CurrentEvent, nullptr);
}

TEST_F(MetaEventDlgTest, EnterClosesWithOkAndEscapeWithout)
{
    for (const auto &[key, result] : {std::pair{Qt::Key_Return, int(QDialog::Accepted)},
                                      std::pair{Qt::Key_Escape, int(QDialog::Rejected)}}) {
        TMetaEventDlg dialog(library_);
        dialog.show();
        QTest::keyClick(&dialog, key);
        // A dialog's result starts out as Rejected, so for Escape it is this check that shows the
        // key really closed it.
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), result);
    }
}
