/*
 * Drives the guitar tuning library dialog with clicks and keys and checks the three places a set
 * can be: the dialog's working sets, the global TabSets and GuitarTAB.ini. A set stored from the
 * menu goes into the working sets; OK carries them on to TabSets and the file, while Cancel drops
 * them. The fixture answers the name question in place of a user and finds the user's sets by
 * cutting the shipped tunings off the end of the combo list. The user's sets start at index 13 of
 * TabSets.
 */
#include "notation/deffixture.h"

#include "dialogs/scoredialogs/tabdlg.h"
#include "desktoppalettes.h"

#include <QAction>
#include <QApplication>
#include <QPixmap>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

namespace {

class TabDlgTest : public DataFolderTest {
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        // Stands in for the name prompt, which would otherwise wait for a user. It counts the
        // calls, checks the proposed name and returns answer_ as if confirmed.
        TTabDlg::AskNewSetName = [this](QWidget *, std::string &name) {
            ++asked_;
            EXPECT_EQ(name, "New");
            name = answer_;
            return true;
        };
    }
    // The hook is static and captures this fixture, so it must not outlive the test.
    void TearDown() override { TTabDlg::AskNewSetName = nullptr; }

    // The dialog has to be shown: isVisible() is false for children of a hidden window, and the
    // tests check it on the string edits and the menu.
    std::unique_ptr<TTabDlg> OpenLibrary()
    {
        auto dialog = std::make_unique<TTabDlg>(nullptr, PathOf("GuitarTAB.ini"));
        dialog->OpenAsLibrary();
        dialog->show();
        return dialog;
    }
    // Clicks SaveBtn and picks the menu item with the caption.
    void StoreWithMenu(TTabDlg &dialog, const QString &caption)
    {
        QTest::mouseClick(dialog.SaveBtn, Qt::LeftButton);
        // A disabled button ignores the click, so this also fails when saving is not offered. A
        // failed assertion leaves this helper but not the calling test.
        ASSERT_TRUE(dialog.UserTABMenu->isVisible());
        QAction *chosen = nullptr;
        for (QAction *action : dialog.UserTABMenu->actions())
            if (action->text() == caption)
                chosen = action;
        ASSERT_NE(chosen, nullptr) << caption.toStdString();
        // The action is triggered directly rather than clicked, so the popup has to be closed by
        // hand first.
        dialog.UserTABMenu->close();
        chosen->trigger();
    }
    static QStringList Items(const TTabDlg &dialog)
    {
        QStringList items;
        for (int i = 0; i < dialog.GuitarTypeCombo->count(); ++i)
            items << dialog.GuitarTypeCombo->itemText(i);
        return items;
    }
    // The shipped tunings, which the library lists after the user's sets.
    static QStringList Shipped()
    {
        QStringList names;
        for (int i = 0; i < FirstUserTabSet; ++i)
            names << QString::fromStdString(TabSets[size_t(i)].Name);
        return names;
    }
    // The user's sets the library lists before the shipped tunings.
    static QStringList UserItems(const TTabDlg &dialog)
    {
        // Splits the list by length: with 15 items and 13 shipped tunings, the first two are the
        // user's. The tail must equal the shipped names in order; the clamp to 0 keeps mid() in
        // range when the list is too short.
        const QStringList items = Items(dialog);
        const qsizetype users = items.size() - Shipped().size();
        EXPECT_GE(users, 0);
        EXPECT_EQ(items.mid(std::max<qsizetype>(users, 0)), Shipped());
        return items.mid(0, std::max<qsizetype>(users, 0));
    }
    // Sets the string count, then the pitches from the first string on. Strings past the given
    // pitches keep what their spin edits held, which shows in the stored tuning.
    static void SetPitches(TTabDlg &dialog, int count, std::initializer_list<int> pitches)
    {
        dialog.nSaiten->setValue(count);
        int s = 0;
        for (int pitch : pitches)
            dialog.saite[size_t(s++)]->setValue(pitch);
    }

    // The name the prompt returns; a test may change it between two stores.
    std::string answer_ = "Drop C";
    int asked_ = 0;
};

}  // namespace

TEST_F(TabDlgTest, WithoutSetsOfTheUsersTheLibraryOpensOnTheFirstShippedTuning)
{
    auto dialog = OpenLibrary();
    EXPECT_EQ(Items(*dialog), Shipped());
    EXPECT_EQ(dialog->GuitarTypeCombo->currentIndex(), 0);
    EXPECT_EQ(dialog->TABSetNameEdit->text(), "Standard Guitar (E-A-D-G-B-E)");
    EXPECT_EQ(dialog->nSaiten->value(), 6);
    // MIDI note numbers from the highest string down: 64 is named e' and 40 is named E.
    const int open[] = {64, 59, 55, 50, 45, 40};
    for (size_t s = 0; s < 6; ++s) {
        EXPECT_EQ(dialog->saite[s]->value(), open[s]) << s;
        EXPECT_TRUE(dialog->saite[s]->isVisible()) << s;
    }
    EXPECT_EQ(dialog->o_name[0]->text(), "e'");
    EXPECT_EQ(dialog->o_name[5]->text(), "E");
    // It is a set already: nothing to save until the edit differs.
    EXPECT_FALSE(dialog->SaveBtn->isEnabled());
    // Pictures are written just when the environment variable names a folder; a normal run skips
    // this.
    if (qEnvironmentVariableIsSet("SONAVIA_SAVE_GRABS"))
        for (bool dark : {false, true}) {
            QApplication::setPalette(dark ? DarkDesktopPalette() : LightDesktopPalette());
            for (int ratio : {1, 2}) {
                // Twice the pixels with a device pixel ratio of 2 draws the same layout at double
                // resolution.
                QPixmap picture(dialog->size() * ratio);
                picture.setDevicePixelRatio(ratio);
                dialog->render(&picture);
                picture.save(qEnvironmentVariable("SONAVIA_SAVE_GRABS") +
                             QStringLiteral("/tabdlg_shipped_%1-x%2.png").arg(dark ? "dark" : "light").arg(ratio));
            }
            QApplication::setPalette(LightDesktopPalette());
        }
    // Any shipped tuning is a start for a set of one's own.
    dialog->GuitarTypeCombo->setCurrentIndex(1);
    // setCurrentIndex() does not emit activated(), which Qt reserves for a user's choice, so the
    // signal is sent by hand.
    emit dialog->GuitarTypeCombo->activated(1);
    EXPECT_EQ(dialog->TABSetNameEdit->text(), "Bass (E-A-D-G)");
    EXPECT_EQ(dialog->nSaiten->value(), 4);
    EXPECT_FALSE(dialog->saite[4]->isVisible());
}

TEST_F(TabDlgTest, ANewSetIsStoredAndOkWritesTheFile)
{
    auto dialog = OpenLibrary();
    EXPECT_EQ(UserItems(*dialog), QStringList{});
    EXPECT_TRUE(dialog->TABSetNameEdit->isVisible());
    SetPitches(*dialog, 6, {62, 57, 53, 48, 43, 36});
    EXPECT_FALSE(dialog->saite[6]->isVisible());
    EXPECT_TRUE(dialog->saite[5]->isVisible());
    EXPECT_EQ(dialog->o_name[5]->text(), "C");
    EXPECT_EQ(dialog->o_name[0]->text(), "d'");
    StoreWithMenu(*dialog, "new TABSet...");
    EXPECT_EQ(asked_, 1);
    EXPECT_EQ(UserItems(*dialog), QStringList{"Drop C"});
    EXPECT_EQ(dialog->TABSetNameEdit->text(), "Drop C");
    EXPECT_FALSE(dialog->SaveBtn->isEnabled());
    EXPECT_TRUE(TabSets[13].Empty());   // not before OK

    QTest::mouseClick(dialog->OKBtn, Qt::LeftButton);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(TabSets[13].Name, "Drop C");
    // The first number is the string count, followed by eight pitches. The two unused strings are
    // stored as well.
    EXPECT_EQ(TabSets[13].Tuning, (TTabTuning{6, 62, 57, 53, 48, 43, 36, 35, 31}));   // strings 7 and 8 as the start left them
    const std::vector<std::string> lines = Read("GuitarTAB.ini");
    ASSERT_EQ(lines.size(), 14u * 10u);
    EXPECT_EQ(lines[130], "[Drop C]");
    EXPECT_EQ(lines[132], "String_1=62");
    // Found although the stored strings 7 and 8 are 35 and 31: pitches beyond the string count do
    // not take part in the match.
    EXPECT_EQ(FindTabSetByTuning({6, 62, 57, 53, 48, 43, 36, 0, 0}), 13);
}

TEST_F(TabDlgTest, CancelDiscardsStoredSets)
{
    auto dialog = OpenLibrary();
    const std::vector<std::string> before = Read("GuitarTAB.ini");
    SetPitches(*dialog, 4, {67, 62, 57, 52});
    StoreWithMenu(*dialog, "new TABSet...");
    // The store has reached the dialog's own sets, so the empty TabSets entry below shows that
    // Cancel dropped it.
    EXPECT_EQ(dialog->WorkingSets()[13].Name, "Drop C");
    QTest::mouseClick(dialog->CancelBtn, Qt::LeftButton);
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_TRUE(TabSets[13].Empty());
    EXPECT_EQ(Read("GuitarTAB.ini"), before);
}

TEST_F(TabDlgTest, SaveIsOfferedOnlyWhileTheEditDiffersFromEverySet)
{
    auto dialog = OpenLibrary();
    SetPitches(*dialog, 4, {67, 62, 57, 52});
    StoreWithMenu(*dialog, "new TABSet...");
    // With an empty answer the set is still stored, under the name "new TABSet".
    answer_ = "";
    SetPitches(*dialog, 5, {67, 62, 57, 52, 47});
    EXPECT_TRUE(dialog->SaveBtn->isEnabled());
    StoreWithMenu(*dialog, "new TABSet...");
    EXPECT_EQ(UserItems(*dialog), (QStringList{"Drop C", "new TABSet"}));
    EXPECT_EQ(dialog->GuitarTypeCombo->currentIndex(), 1);
    EXPECT_FALSE(dialog->SaveBtn->isEnabled());

    // One step up turns 47 into 48, so no list entry fits and the combo index falls to -1.
    QTest::keyClick(dialog->saite[4], Qt::Key_Up);   // 48: no set has it
    EXPECT_EQ(dialog->o_name[4]->text(), "c");
    EXPECT_TRUE(dialog->SaveBtn->isEnabled());
    EXPECT_EQ(dialog->GuitarTypeCombo->currentIndex(), -1);
    QTest::keyClick(dialog->saite[4], Qt::Key_Down);  // back to the stored set
    EXPECT_FALSE(dialog->SaveBtn->isEnabled());
    // The name counts as part of the edit: one added letter enables saving with the pitches
    // unchanged.
    QTest::keyClicks(dialog->TABSetNameEdit, "x");
    EXPECT_TRUE(dialog->SaveBtn->isEnabled());
    QTest::keyClick(dialog->TABSetNameEdit, Qt::Key_Backspace);
    EXPECT_FALSE(dialog->SaveBtn->isEnabled());

    // Storing over the first set takes the name and tuning of the edit.
    dialog->TABSetNameEdit->selectAll();
    // The typed text replaces the selected name. The pitches are still the five strings of the
    // second set, so after the store both sets share a tuning and the name alone tells them apart.
    QTest::keyClicks(dialog->TABSetNameEdit, "Five");
    StoreWithMenu(*dialog, "Drop C");
    EXPECT_EQ(UserItems(*dialog), (QStringList{"Five", "new TABSet"}));
    EXPECT_EQ(dialog->WorkingSets()[13].Tuning[0], 5);
    EXPECT_EQ(dialog->GuitarTypeCombo->currentIndex(), 0);
    EXPECT_FALSE(dialog->SaveBtn->isEnabled());
}

TEST_F(TabDlgTest, ChoosingASetShowsItsStrings)
{
    // TabSets is global, so it is loaded, changed in two user slots and saved before the dialog
    // opens on the same file.
    LoadTabSets(PathOf("GuitarTAB.ini"));
    TabSets[13] = {"Uke", {4, 69, 64, 60, 67, 0, 0, 0, 0}};
    TabSets[14] = {"Seven", {7, 70, 65, 60, 55, 50, 45, 40, 1}};
    SaveTabSets(PathOf("GuitarTAB.ini"));
    auto dialog = OpenLibrary();
    EXPECT_EQ(UserItems(*dialog), (QStringList{"Uke", "Seven"}));
    EXPECT_EQ(dialog->nSaiten->value(), 4);
    EXPECT_FALSE(dialog->saite[4]->isVisible());
    EXPECT_EQ(dialog->saite[4]->value(), 1);   // 0 clipped to the spin edit's range
    // A key press counts as a user's choice, so unlike setCurrentIndex() it needs no activated()
    // sent by hand.
    QTest::keyClick(dialog->GuitarTypeCombo, Qt::Key_Down);
    EXPECT_EQ(dialog->TABSetNameEdit->text(), "Seven");
    EXPECT_EQ(dialog->nSaiten->value(), 7);
    EXPECT_TRUE(dialog->saite[6]->isVisible());
    EXPECT_FALSE(dialog->saite[7]->isVisible());
    EXPECT_EQ(dialog->o_name[6]->text(), "E");
    EXPECT_FALSE(dialog->SaveBtn->isEnabled());
    if (qEnvironmentVariableIsSet("SONAVIA_SAVE_GRABS"))
        dialog->grab().save(qEnvironmentVariable("SONAVIA_SAVE_GRABS") + QStringLiteral("/tabdlg.png"));
    QTest::mouseClick(dialog->OKBtn, Qt::LeftButton);
    // Showing Uke raised its unused pitches from 0 to 1 in the spin edits; that alone must not
    // count as a change.
    EXPECT_FALSE(dialog->Changed());
}

TEST_F(TabDlgTest, WithEightUserSetsNoNewSetIsAdded)
{
    LoadTabSets(PathOf("GuitarTAB.ini"));
    // Fills the eight user slots, 13 to 20, with one-string tunings of pitches 53 to 60, which
    // differ from each other and from the edit below.
    for (int i = 13; i < 21; ++i)
        TabSets[size_t(i)] = {"User " + std::to_string(i), {1, uint8_t(40 + i), 0, 0, 0, 0, 0, 0, 0}};
    SaveTabSets(PathOf("GuitarTAB.ini"));
    auto dialog = OpenLibrary();
    EXPECT_EQ(UserItems(*dialog).size(), 8);
    SetPitches(*dialog, 2, {50, 45});
    StoreWithMenu(*dialog, "new TABSet...");
    // With no free slot the menu item does nothing: the name is not asked for and the last set
    // stays.
    EXPECT_EQ(asked_, 0);
    EXPECT_EQ(UserItems(*dialog).size(), 8);
    EXPECT_EQ(dialog->WorkingSets()[20].Name, "User 20");
}
