// The name entry dialog: its height with and without the copy choice, the
// caption of each mode, the copy choice, and the symbol row by clicks and keys.
#include "dialogs/pickers/insnamedlg.h"

#include "controls/edits/combobox.h"
#include "controls/panels/groupbox.h"
#include "controls/buttons/radiobttn.h"
#include "controls/buttons/textbttn.h"
#include "foundation/codepage.h"
#include "foundation/translate.h"
#include "englishforms.h"
#include "support/golden.h"

#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTimer>

using NameDlgTest = EnglishFormTest;

// Sets the name dialog up through its public fields, shows it, and checks its size, caption, copy
// choice and symbol row. The fields for symbols and copy choice are set before show(), and the
// outcome is read from the controls. Name and copy source are linked, as picking a group checks
// CopyFrom and writes the group's name into the name field. In this test the height follows the
// copy choice alone: 119 without it and 223 with it, whether or not the symbols are shown.
TEST_F(NameDlgTest, TheHeightFollowsTheGroupsShown)
{
    struct Case {
        bool symbols, copyChoice;
        int height;
    };
    for (const Case &c : {Case{false, false, 119}, Case{true, false, 119}, Case{true, true, 223},
                          Case{false, true, 223}}) {
        TInsNameDlg dialog;
        dialog.ShowSymbols = c.symbols;
        dialog.ShowCopyChoice = c.copyChoice;
        dialog.SetMode(TInsNameDlg::nmNewFamily);
        dialog.show();
        EXPECT_EQ(dialog.height(), c.height) << c.symbols << c.copyChoice;
        EXPECT_EQ(dialog.SymbolListBox->isVisible(), c.symbols);
        EXPECT_EQ(dialog.CopyChoice->isVisible(), c.copyChoice);
        EXPECT_EQ(dialog.focusWidget(), dialog.NameEdit);
        EXPECT_LE(dialog.HelpBtn->geometry().bottom(), c.height);
    }
}

TEST_F(NameDlgTest, EachModeHasItsCaption)
{
    const std::pair<uint8_t, int32_t> modes[] = {{0, 7793}, {1, 8603}, {2, 8604}, {3, 8607},
                                                 {4, 8608}, {5, 8605}, {6, 8609}};
    // One dialog goes through all the modes, so each SetMode has to replace the caption of the one
    // before.
    TInsNameDlg dialog;
    for (const auto &[mode, caption] : modes) {
        dialog.SetMode(mode);
        EXPECT_EQ(FromQString(dialog.windowTitle()), TranslateE(caption)) << int(mode);
        // The check above looks up the same text on both sides and would hold for a failed lookup
        // too; this one rules out ".E." as the caption.
        EXPECT_NE(TranslateE(caption), ".E.");
    }
}

TEST_F(NameDlgTest, PickingAGroupToCopyChecksCopyFromAndTakesItsName)
{
    TInsNameDlg dialog;
    dialog.ShowCopyChoice = true;
    dialog.SetMode(TInsNameDlg::nmNewFamily);
    // Gives the field a text of its own, so it can be seen that filling the group list leaves the
    // name alone and picking a group replaces it.
    dialog.NameEdit->setText("Neu");
    dialog.ActGroup->SetItems({"Piano", "Strings"});
    dialog.show();
    // The first group is shown without checking CopyFrom.
    EXPECT_EQ(dialog.ActGroup->ItemIndex(), 0);
    EXPECT_TRUE(dialog.leer->Checked());
    EXPECT_EQ(dialog.NameEdit->text(), "Neu");
    dialog.ActGroup->PickItem(1);
    EXPECT_TRUE(dialog.CopyFrom->Checked());
    EXPECT_FALSE(dialog.leer->Checked());
    EXPECT_EQ(dialog.NameEdit->text(), "Strings");
    // Typing a name marks it as typed; an empty name is an answer too.
    dialog.NameEdit->selectAll();
    QTest::keyClick(dialog.NameEdit, Qt::Key_Backspace);
    EXPECT_TRUE(dialog.NameTyped());
    EXPECT_EQ(dialog.Name(), "");
    // Moves the choice away from CopyFrom first, so that the next click really checks it again.
    // The field was emptied above, so "Strings" must come from the group still picked in ActGroup.
    QTest::mouseClick(dialog.GMBasis, Qt::LeftButton);
    EXPECT_TRUE(dialog.GMBasis->Checked());
    QTest::mouseClick(dialog.CopyFrom, Qt::LeftButton);
    EXPECT_EQ(dialog.NameEdit->text(), "Strings");
}

TEST_F(NameDlgTest, TheSymbolFollowsClicksAndKeys)
{
    TInsNameDlg dialog;
    dialog.SymbolIndex = 3;
    dialog.show();
    EXPECT_EQ(dialog.SymbolListBox->count(), 17);
    EXPECT_EQ(dialog.SymbolListBox->currentRow(), 3);
    dialog.SymbolListBox->setFocus();
    QTest::keyClick(dialog.SymbolListBox, Qt::Key_Right);
    EXPECT_EQ(dialog.SymbolIndex, 4);
    QTest::keyClick(dialog.SymbolListBox, Qt::Key_End);
    // The 17 symbols have rows 0 to 16, and End goes to the last.
    EXPECT_EQ(dialog.SymbolIndex, 16);
    const QRect first = dialog.SymbolListBox->visualItemRect(dialog.SymbolListBox->item(0));
    // Takes the selection back to row 0, so the click on item 2 has to change it.
    QTest::keyClick(dialog.SymbolListBox, Qt::Key_Home);
    QTest::mouseClick(dialog.SymbolListBox->viewport(), Qt::LeftButton, {},
                      dialog.SymbolListBox->visualItemRect(dialog.SymbolListBox->item(2)).center());
    EXPECT_EQ(dialog.SymbolIndex, 2);
    EXPECT_GT(first.width(), 0);
}

TEST_F(NameDlgTest, ADrumSetIndexBeyondThePicturesSelectsNone)
{
    TInsNameDlg dialog;
    dialog.SymbolKind = 1;
    dialog.SymbolIndex = 7;
    dialog.show();
    EXPECT_EQ(dialog.SymbolListBox->count(), 5);
    // Kind 1 has five pictures, rows 0 to 4, so index 7 selects no row. The index itself stays 7
    // and is not forced into the range.
    EXPECT_EQ(dialog.SymbolListBox->currentRow(), -1);
    EXPECT_EQ(dialog.SymbolIndex, 7);
}

TEST_F(NameDlgTest, EnterTakesEscapeCancels)
{
    // The results are the dialog's own numbers: Escape ends with 2, not with QDialog::Rejected,
    // which is 0.
    for (const auto &[key, result] : {std::pair{Qt::Key_Return, 1}, std::pair{Qt::Key_Escape, 2}}) {
        TInsNameDlg dialog;
        dialog.SetMode(TInsNameDlg::nmRename);
        // exec() does not return until the dialog closes, so the key is queued beforehand and sent
        // from the dialog's own event loop. The key is copied with an initializer because a
        // structured binding cannot be captured by its plain name before C++20.
        QTimer::singleShot(0, [&dialog, key = key] { QTest::keyClick(dialog.NameEdit, key); });
        EXPECT_EQ(dialog.exec(), result);
    }
}

TEST_F(NameDlgTest, LooksAsRecorded)
{
    std::string text;
    // Kind 0 is recorded with the copy choice and kind 1 without it, both in one text, so the
    // order of the loop is part of the recording.
    for (int kind : {0, 1}) {
        TInsNameDlg dialog;
        dialog.ShowCopyChoice = kind == 0;
        dialog.SymbolKind = kind;
        dialog.SetMode(kind == 0 ? TInsNameDlg::nmNewFamily : TInsNameDlg::nmNewDrumSet);
        dialog.ActGroup->SetItems({"Piano", "Strings"});
        dialog.show();
        text += FormLayoutText(dialog);
    }
    EXPECT_TRUE(MatchesGoldenText(text, SONAVIA_TEST_DATA "/name_dialog.txt"));
    SaveFormGrabs(QStringLiteral("name_dialog"), [] {
        auto dialog = std::make_unique<TInsNameDlg>();
        dialog->ShowCopyChoice = true;
        dialog->SymbolIndex = 2;
        dialog->SetMode(TInsNameDlg::nmNewFamily);
        dialog->NameEdit->setText("Pads");
        dialog->ActGroup->SetItems({"Piano", "Strings"});
        return dialog;
    });
}
