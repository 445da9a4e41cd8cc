// The score editors hold their song const: what they hand out of it is
// const, and a page object's properties are edited on a copy that takes the
// object's place in one step, the mark following it.
#include "mousefixture.h"

#include "dialogs/scoredialogs/globalsymbdlg.h"
#include "document/markedlist.h"
#include "editing/pageobjects.h"
#include "layout/freedraw.h"
#include "layout/pages.h"
#include "layout/scoredata.h"
#include "scoreeditor/commands/commandsupport.h"
#include "scoreeditor/forms/scoreform.h"
#include "scoreeditor/line/lineeditor.h"
#include "scoreeditor/tools/scoretoolowner.h"
#include "song/document/undostore.h"

#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <type_traits>
#include <utility>

// A window reaches the song to change it only through an edit.
static_assert(std::is_same_v<decltype(std::declval<TScoreEditorBase &>().Song()), const TTapeSong *>);
static_assert(std::is_same_v<decltype(std::declval<TScoreEditorBase &>().Score()), const TScoreData *>);
static_assert(std::is_same_v<decltype(std::declval<TScoreForm &>().Song()), const TTapeSong *>);
static_assert(std::is_same_v<decltype(std::declval<TLineEditor &>().LineSong()), const TTapeSong *>);
static_assert(std::is_same_v<decltype(std::declval<TScoreToolOwner &>().ToolSong()), const TTapeSong *>);
static_assert(std::is_same_v<decltype(CommandSong(std::declval<TScoreEditorBase &>())), const TTapeSong *>);
static_assert(std::is_same_v<decltype(CommandScore(std::declval<TScoreEditorBase &>())), const TScoreData *>);

TEST(ConstSong, APageObjectsDialogEditsACopyThatTakesItsPlace)
{
    mousetest::TSession s("bach_846.mid", 0, false, false);
    TScoreData &score = *s.Song->GetScoreData(0);
    score.AddPage(1, 4, 0, 0);
    auto text = std::make_unique<TFreeDrawTextObject>(1000, 300, 1200, 200, "Prelude");
    text->SetFont("Arial", 60, 0, 0);
    score.PageList->Page(0)->FreeDrawings->Add(std::move(text));
    s.E().SetSong(s.Song.get(), 0);
    s.E().SetZoom(0.1);
    mousetest::Show(s.E(), 1, QPoint(0, 0));
    const std::string saved = s.Text();
    TFreeDrawMainObject *original = PageObjects(*s.Song, 0, 0)->Object(0);

    bool untouched = false;
    TScoreEditor::RunObjectDialog = [&](QDialog &d) {
        auto &dialog = static_cast<TGlobalSymbDlg &>(d);
        dialog.show();
        dialog.OutText->setPlainText(QStringLiteral("Fugue"));
        // The dialog's fields are not the song's: it stays as it was until OK.
        untouched = s.Text() == saved;
        dialog.OKBtn->click();
        return dialog.result();
    };
    s.E().MarkFreeObject(1, original, false);
    EXPECT_TRUE(s.E().EditMarkedObject());
    TScoreEditor::RunObjectDialog = nullptr;
    EXPECT_TRUE(untouched);

    const TFreeDrawMainObject *placed = PageObjects(std::as_const(*s.Song), 0, 0)->Object(0);
    EXPECT_EQ(placed->Name, "Fugue");
    EXPECT_EQ(PageObjects(std::as_const(*s.Song), 0, 0)->Count(), 1);
    // The mark stands on the object the page holds now.
    const TMarkedFreeGlobalObj *marked = s.E().Selection().SingleFreeObject();
    ASSERT_NE(marked, nullptr);
    EXPECT_EQ(marked->Object, placed);
    EXPECT_TRUE(mousetest::OneStepUndone(*s.Song, saved, "page text edited"));
    EXPECT_EQ(PageObjects(std::as_const(*s.Song), 0, 0)->Object(0)->Name, "Fugue");
}
