// The menus from the keyboard: accelerator letters unique in every menu in
// German and English, Alt+letter and F10 opening the bar, the desktop's
// standard keys beside the program's own.
#include "shellfixture.h"

#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/settingsids.h"
#include "foundation/translate.h"
#include "shell/main/menuaccel.h"
#include "song/document/undostore.h"
#include "scoreeditor/tools/scoretoolboxes.h"
#include "document/song.h"
#include "document/markedlist.h"
#include "controls/buttons/toolbttn.h"
#include "shell/song/songform.h"
#include "shell/song/songscoreview.h"
#include "shell/song/tapeview.h"
#include "scoreeditor/forms/scoreeditorform.h"
#include "scoreeditor/forms/scoreform.h"
#include "scoreeditor/line/lineeditor.h"
#include "scoreeditor/page/scoreeditor.h"
#include "sequencer/arrangement/partroll.h"
#include "sequencer/arrangement/sequenzerform.h"
#include "support/songtext.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QStyle>
#include <QTest>

#include <functional>

namespace {

void UseLanguage(char letter)
{
    SettingsFile->SetString(sidLanguageLetter, std::string(1, letter));
    LoadLanguage();
}

// The problems of one menu's accelerators: a letter twice, an item without one.
void CheckMenu(const QString &where, const QList<QAction *> &actions, std::vector<std::string> &faults)
{
    std::map<QChar, QString> seen;
    for (QAction *action : actions) {
        if (action->isSeparator() || action->text().isEmpty())
            continue;
        const QChar letter = MarkedAccelerator(action->text());
        if (letter.isNull()) {
            faults.push_back(FromQString(where + ": no letter on " + action->text()));
            continue;
        }
        if (auto [it, fresh] = seen.emplace(letter, action->text()); !fresh)
            faults.push_back(FromQString(where + ": " + letter + " on " + it->second + " and " + action->text()));
        if (action->menu())
            CheckMenu(action->text(), action->menu()->actions(), faults);
    }
}

} // namespace

TEST(MenuAccelerators, EachItemGetsAFreeLetterAndMarkedOnesStay)
{
    struct Case {
        const char *what;
        QStringList texts;
        QString reserved;
        QStringList expected;
    };
    const Case cases[] = {
        {"word starts first", {"Save", "Save as...", "Close song"}, {}, {"&Save", "Save &as...", "&Close song"}},
        {"a marked letter is kept and taken from the others",
         {"Open", "&Paste", "Print"}, {}, {"&Open", "&Paste", "P&rint"}},
        {"reserved letters are skipped", {"Extras", "Ansicht"}, "xa", {"&Extras", "A&nsicht"}},
        {"a lone ampersand is shown, a double one stays", {"Drag & drop", "R&&B"}, {}, {"&Drag && drop", "&R&&B"}},
        {"digits count as letters", {"1 song.tsn"}, {}, {"&1 song.tsn"}},
        {"no free letter leaves the item plain", {"ab", "ba", "a"}, {}, {"&ab", "&ba", "a"}},
        {"letters compare without case", {"&Edit", "edit"}, {}, {"&Edit", "e&dit"}},
        {"non-Latin letters are letters too", {"Песня", "Пауза"}, {}, {"&Песня", "П&ауза"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(WithAccelerators(c.texts, c.reserved), c.expected) << c.what;
    EXPECT_EQ(WithoutAccelerators("Sa&ve && close"), "Save & close");
    EXPECT_EQ(LiteralMenuText("Rock&Roll"), "Rock&&Roll");
}

TEST_F(ShellTest, EveryMenuHasUniqueAcceleratorsInGermanAndEnglish)
{
    Start();
    const TOpenResult opening = session_->OpenFile(MakeSongFile("bach_846.mid", "bach.tsn"));
    ASSERT_TRUE(opening.Song) << opening.Error;
    window_->ShowSong(*opening.Song);
    for (const char letter : {'d', 'e'}) {
        UseLanguage(letter);
        window_->RefreshLanguage();
        std::vector<std::string> faults;
        CheckMenu("menu bar", window_->menuBar()->actions(), faults);
        EXPECT_TRUE(faults.empty()) << letter << ": " << ::testing::PrintToString(faults);
        // No title takes a letter the window's Alt shortcuts own.
        for (QAction *title : window_->menuBar()->actions())
            for (const QChar owned : {QChar(u'x'), QChar(u'a')})
                EXPECT_NE(MarkedAccelerator(title->text()), owned) << FromQString(title->text());
    }
    // A caption changed at run time (undo names the step an edit made)
    // keeps a letter, and the caption reads without it.
    auto *form = qobject_cast<TSongForm *>(window_->SongWindow());
    ASSERT_NE(form, nullptr);
    form->Edits().SetTempoAt(0, 99);
    const std::string undoCaption = static_cast<const TSongWindow &>(*form).UndoCaption(true);
    ASSERT_NE(undoCaption, TranslateE(1101));
    EXPECT_FALSE(MarkedAccelerator(window_->Action("UndoMenu")->text()).isNull());
    EXPECT_EQ(window_->CommandCaption("UndoMenu"), undoCaption);
}

TEST_F(ShellTest, AltLetterAndF10OpenTheMenuBar)
{
    Start();
    UseLanguage('e');
    window_->RefreshLanguage();
    window_->show();
    QApplication::setActiveWindow(window_.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    QMenuBar *bar = window_->menuBar();
    QTest::keyClick(window_.get(), Qt::Key_F10);
    EXPECT_EQ(bar->activeAction(), bar->actions().first());
    QTest::keyClick(QApplication::activePopupWidget() ? QApplication::activePopupWidget() : window_.get(),
                    Qt::Key_Escape);
    QTest::keyClick(QApplication::activePopupWidget() ? QApplication::activePopupWidget() : window_.get(),
                    Qt::Key_Escape);
    QTest::keyClick(window_.get(), Qt::Key_F, Qt::AltModifier);
    EXPECT_EQ(bar->activeAction(), window_->Action("DateiMenu"));
    EXPECT_TRUE(window_->Menu("DateiMenu")->isVisible());
    window_->Menu("DateiMenu")->close();
}

TEST_F(ShellTest, TheDesktopsStandardKeysSitBesideTheProgramsOwn)
{
    Start();
    const std::map<std::string, QList<QKeySequence>> keys{
        {"neuerSong", {QKeySequence("Ctrl+N")}},
        {"LadenMenu", {QKeySequence("Ctrl+O"), QKeySequence("F3")}},
        {"SaveMenu", {QKeySequence("Ctrl+S"), QKeySequence("F2")}},
        {"SaveAsMenu", {QKeySequence("Ctrl+Shift+S")}},
        {"MenuDrucken", {QKeySequence("Ctrl+P")}},
        {"Songschliessen", {QKeySequence("Ctrl+W")}},
        {"Programmverlassen", {QKeySequence("Ctrl+Q"), QKeySequence("Alt+X")}},
        {"RedoMenu", {QKeySequence("Ctrl+Y"), QKeySequence("Ctrl+Shift+Z")}},
    };
    // The menus show the desktop's key, the first.
    for (const auto &[name, expected] : keys) {
        EXPECT_EQ(window_->Action(name)->shortcuts(), expected) << name;
        EXPECT_EQ(window_->Action(name)->shortcut(), expected.front()) << name;
    }
    // No key is bound twice among the window's items.
    std::map<QKeySequence, std::string> owners;
    for (const std::string &name : window_->CommandNames())
        if (QAction *action = window_->Action(name))
            for (const QKeySequence &key : action->shortcuts())
                if (auto [it, fresh] = owners.emplace(key, name); !fresh)
                    ADD_FAILURE() << key.toString().toStdString() << " on " << it->second << " and " << name;
}

TEST_F(ShellTest, AltAloneMarksTheMenuBarFromEveryView)
{
    ASSERT_NE(OpenInWindow("bach_846.mid", "alt.tsn"), nullptr);
    UseLanguage('e');
    window_->RefreshLanguage();
    auto &form = *qobject_cast<TSongForm *>(window_->SongWindow());
    const std::string saved = SongTextOf(form.Song());
    struct Case {
        const char *view;
        std::function<QWidget *()> focus;
    };
    const Case cases[] = {
        {"part view",
         [&form]() -> QWidget * {
             form.SwitchView(2);
             auto *tape = dynamic_cast<TTapeView *>(form.View()->Widget());
             return tape ? tape->Arrangement().PartView : nullptr;
         }},
        {"page editor",
         [&form]() -> QWidget * {
             form.SwitchView(3);
             TScoreForm *score = ScoreFormOf(form.View());
             if (!score)
                 return nullptr;
             score->EditorForm()->SwitchEditorFromPalette(4);
             return score->EditorForm()->PageEditor();
         }},
        {"line editor",
         [&form]() -> QWidget * {
             form.SwitchView(3);
             TScoreForm *score = ScoreFormOf(form.View());
             if (!score)
                 return nullptr;
             score->EditorForm()->SwitchEditorFromPalette(6);
             return score->EditorForm()->LineEditor();
         }},
    };
    QMenuBar *bar = window_->menuBar();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.view);
        QWidget *view = c.focus();
        ASSERT_NE(view, nullptr);
        QApplication::setActiveWindow(window_.get());
        view->setFocus(Qt::OtherFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), view);
        QTest::keyPress(view, Qt::Key_Alt, Qt::AltModifier);
        QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Alt);
        // The bar is marked at its first title, each title showing its letter.
        EXPECT_EQ(bar->activeAction(), bar->actions().first());
        EXPECT_TRUE(bar->style()->styleHint(QStyle::SH_UnderlineShortcut, nullptr, bar));
        for (QAction *title : bar->actions())
            EXPECT_FALSE(MarkedAccelerator(title->text()).isNull()) << FromQString(title->text());
        // The letter opens its menu; Escape twice gives the view back.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window_.get(), Qt::Key_F);
        EXPECT_TRUE(window_->Menu("DateiMenu")->isVisible());
        for (int i = 0; i < 2; ++i)
            QTest::keyClick(QApplication::activePopupWidget() ? QApplication::activePopupWidget()
                                                              : (QApplication::focusWidget() ? QApplication::focusWidget() : window_.get()),
                            Qt::Key_Escape);
        EXPECT_EQ(bar->activeAction(), nullptr);
        EXPECT_EQ(SongTextOf(form.Song()), saved) << "Alt changed the song";
    }
}

// Find in the score from the Notation menu and its key: the score editor turns
// to its select mode, shown in the palette, and the next drag draws a frame
// that marks what it touches, even where a press would enter or grab a note.
namespace {


// A press, a move through the middle and a release: a drag past every threshold.
void FrameDrag(QWidget &view, QPoint from, QPoint to)
{
    QTest::mousePress(&view, Qt::LeftButton, {}, from);
    for (const QPoint at : {(from * 3 + to) / 4, (from + to) / 2, to}) {
        QMouseEvent move(QEvent::MouseMove, QPointF(at), view.mapToGlobal(QPointF(at)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&view, &move);
    }
    QTest::mouseRelease(&view, Qt::LeftButton, {}, to);
}

int MarkedNotes(TScoreEditorBase &editor)
{
    int notes = 0;
    for (int i = 0; i < editor.Selection().Count(); ++i)
        notes += editor.Selection().Marked(i)->Kind == mkNote;
    return notes;
}

} // namespace

TEST_F(ShellTest, FindInTheScoreIsOnTheNotationMenuAndCtrlFAndFramesFromAnywhere)
{
    TTapeSong *song = OpenInWindow("bach_846.mid", "find.tsn");
    ASSERT_NE(song, nullptr);
    auto &form = *qobject_cast<TSongForm *>(window_->SongWindow());
    form.SwitchView(3);
    TScoreEditorForm &editors = *ScoreFormOf(form.View())->EditorForm();
    QAction *item = window_->Action("FindInScore");
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(window_->Menu("NotationsMenu")->actions().contains(item));
    EXPECT_EQ(item->shortcut(), QKeySequence("Ctrl+F"));
    EXPECT_TRUE(item->isEnabled());

    struct Case {
        const char *editor;
        int mode;
        bool byKey;
    };
    for (const Case &c : {Case{"page editor", 4, true}, Case{"page editor", 4, false}, Case{"line editor", 6, true}}) {
        SCOPED_TRACE(std::string(c.editor) + (c.byKey ? " by Ctrl+F" : " from the menu"));
        editors.SwitchEditorFromPalette(c.mode);
        TScoreEditorBase &editor = *editors.ActiveEditor();
        if (c.mode == 6)
            editors.ScrollLineTo(2);
        // In the insert mode a drag over the staves would enter a note.
        editors.ToolBoxes().NotenModeToolBttnBttnChecked(1);
        ASSERT_EQ(editor.ScreenWorkMode(), swm_InsertMode);
        QApplication::setActiveWindow(window_.get());
        editor.setFocus(Qt::OtherFocusReason);
        if (c.byKey)
            QTest::keyClick(&editor, Qt::Key_F, Qt::ControlModifier);
        else
            item->trigger();
        EXPECT_EQ(editor.ScreenWorkMode(), swm_SelectMode);
        EXPECT_NE(editors.ToolBoxes().NotenModeToolBttn->GetCheckedBttn(), 1) << "the palette shows the select mode";
        EXPECT_TRUE(editor.FindArmed());
        EXPECT_EQ(QApplication::focusWidget(), &editor);

        const std::string text = SongTextOf(*song);
        const int steps = song->UndoStore.UndoList().Count();
        const QPoint middle = editor.rect().center();
        FrameDrag(editor, middle - QPoint(editor.width() / 3, editor.height() / 4),
                   middle + QPoint(editor.width() / 3, editor.height() / 4));
        EXPECT_GT(MarkedNotes(editor), 1) << "the frame marks the notes it touches";
        EXPECT_FALSE(editor.FindArmed());
        EXPECT_EQ(SongTextOf(*song), text);
        EXPECT_EQ(song->UndoStore.UndoList().Count(), steps);
        // Escape takes an armed find back.
        QTest::keyClick(&editor, Qt::Key_F, Qt::ControlModifier);
        ASSERT_TRUE(editor.FindArmed());
        QTest::keyClick(&editor, Qt::Key_Escape);
        EXPECT_FALSE(editor.FindArmed());
        editor.UnmarkAll(true);
    }
}
