// The command tables of the main window, the song window and the score
// editor's popup menus: every command has a text in both language files and
// a handler, the menus, the popups and the toolbar show the table's texts
// (or the caption a command names now), and every item they hold runs a
// command of a table.
#include "shellfixture.h"

#include "controls/buttons/speedbttn.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/settingsids.h"
#include "foundation/translate.h"
#include "scoreeditor/forms/scoreeditorform.h"
#include "scoreeditor/forms/scoreform.h"
#include "scoreeditor/forms/scoreformkeys.h"
#include "shell/song/songscoreview.h"
#include "shell/song/songcommands.h"
#include "shell/song/songform.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QMenuBar>

#include <set>

namespace {

// The text ids of a language file.
std::set<int32_t> LanguageIds(const QString &file)
{
    std::set<int32_t> ids;
    QFile source(QStringLiteral(SONAVIA_SHIPPED_DATA "/lang/") + file);
    EXPECT_TRUE(source.open(QIODevice::ReadOnly)) << file.toStdString();
    while (!source.atEnd()) {
        const QByteArray line = source.readLine();
        const qsizetype tab = line.indexOf('\t');
        bool number = false;
        const int id = line.left(tab).toInt(&number);
        if (tab > 0 && number)
            ids.insert(id);
    }
    return ids;
}

// The items a menu holds, its submenus' too; separators and submenu titles left out.
void CollectItems(const QMenu &menu, std::vector<const QAction *> &items)
{
    for (const QAction *action : menu.actions()) {
        if (action->isSeparator())
            continue;
        if (action->menu())
            CollectItems(*action->menu(), items);
        else
            items.push_back(action);
    }
}

// Items that show data rather than run a fixed command: the recent files,
// the song's arrangements and the layout presets.
bool IsDataItem(const QString &name)
{
    return name.isEmpty() || name.startsWith(QStringLiteral("ScoreMenuItem")) ||
           (name.startsWith(QStringLiteral("File")) && name.size() == 5);
}

void UseTableLanguage(char letter)
{
    SettingsFile->SetString(sidLanguageLetter, std::string(1, letter));
    LoadLanguage();
}

QString Plain(QString text)
{
    text.remove(QLatin1Char('&'));
    if (text.endsWith(QStringLiteral("...")))
        text.chop(3);
    return text;
}

} // namespace

TEST_F(ShellTest, EveryCommandOfTheTablesHasATextInBothLanguagesAndAHandler)
{
    ASSERT_NE(OpenInWindow("bach_846.mid", "tables.tsn"), nullptr);
    auto *form = qobject_cast<TSongForm *>(window_->SongWindow());
    ASSERT_NE(form, nullptr);
    const std::set<int32_t> english = LanguageIds(QStringLiteral("gb.txt"));
    const std::set<int32_t> german = LanguageIds(QStringLiteral("d.txt"));
    form->SwitchView(3);
    TScoreForm *score = ScoreFormOf(form->ScoreView());
    ASSERT_TRUE(score && score->EditorForm());
    TScoreEditorForm *editorForm = score->EditorForm();
    for (const TCommandTable *table : {&window_->Commands(), &form->Commands(), &editorForm->Menus().Commands()})
        for (const TCommand &command : table->Commands()) {
            EXPECT_TRUE(english.count(command.TextId)) << command.Id << " " << command.TextId;
            EXPECT_TRUE(german.count(command.TextId)) << command.Id << " " << command.TextId;
            EXPECT_TRUE(command.Run) << command.Id;
            EXPECT_EQ(table->Find(command.Id), &command) << command.Id << " is in its table twice";
        }
    // The song window's commands are the ones the main window hands on, with the same texts.
    for (const TCommandText &text : SongWindowCommandTexts()) {
        const TCommand *own = form->Commands().Find(text.Id);
        const TCommand *main = window_->Commands().Find(text.Id);
        ASSERT_TRUE(own && main) << text.Id;
        EXPECT_EQ(own->TextId, text.TextId) << text.Id;
        EXPECT_EQ(main->TextId, text.TextId) << text.Id;
    }
}

TEST_F(ShellTest, EveryMenuItemAndButtonRunsATableCommandAndShowsItsText)
{
    ASSERT_NE(OpenInWindow("bach_846.mid", "items.tsn"), nullptr);
    for (const char letter : {'d', 'e'}) {
        UseTableLanguage(letter);
        window_->RefreshLanguage();
        window_->RebuildScoreMenu(window_->SongWindow()->Song());
        std::vector<const QAction *> items;
        for (const QAction *title : window_->menuBar()->actions())
            CollectItems(*title->menu(), items);
        // The hidden items act through the window itself.
        for (const QAction *action : window_->actions())
            if (action->property("hiddenItem").toBool())
                items.push_back(action);
        CollectItems(*window_->ScoreMenu(), items);
        ASSERT_FALSE(items.empty());
        for (const QAction *item : items) {
            const QString name = item->objectName();
            if (IsDataItem(name))
                continue;
            const TCommand *command = window_->Commands().Find(FromQString(name));
            ASSERT_NE(command, nullptr) << FromQString(name) << " is in no table";
            // A command that names what it acts on (cut and copy of marked
            // notes, undo of a step) shows that caption.
            const std::string named = window_->Commands().CaptionOf(command->Id);
            EXPECT_EQ(Plain(item->text()), Plain(ToQString(named.empty() ? TranslateE(command->TextId) : named)))
                << letter << " " << FromQString(name);
        }
        for (const std::string &name : window_->CommandNames())
            if (TC2_SpeedBttn *button = window_->Button(name)) {
                const TCommand *command = window_->Commands().Find(name);
                ASSERT_NE(command, nullptr) << name << " is in no table";
                EXPECT_EQ(Plain(ToQString(button->Caption())), Plain(ToQString(TranslateE(command->TextId))))
                    << letter << " " << name;
            }
    }
}

TEST_F(ShellTest, EveryItemOfTheScoreEditorsPopupsRunsATableCommandAndShowsItsText)
{
    ASSERT_NE(OpenInWindow("bach_846.mid", "popups.tsn"), nullptr);
    auto *form = qobject_cast<TSongForm *>(window_->SongWindow());
    ASSERT_NE(form, nullptr);
    form->SwitchView(3);
    TScoreForm *score = ScoreFormOf(form->ScoreView());
    ASSERT_TRUE(score && score->EditorForm());
    TScoreEditorForm *editorForm = score->EditorForm();
    TScoreFormMenus &menus = editorForm->Menus();
    for (const char letter : {'d', 'e'}) {
        UseTableLanguage(letter);
        menus.TranslateCaptions();
        // The hidden-bars menu holds its items while it is up (their texts
        // count the bars): every kind of them.
        size_t hiddenItems = 0;
        for (const int place : {1, 3, 4}) {
            menus.ShowHiddenBarsMenu(QPoint(10, 10), 40, place);
            for (const QAction *item : menus.HidePickPopupMenu->actions()) {
                ++hiddenItems;
                EXPECT_NE(menus.Commands().Find(FromQString(item->objectName())), nullptr)
                    << FromQString(item->objectName()) << " is in no table";
            }
            menus.HidePickPopupMenu->hide();
        }
        EXPECT_EQ(hiddenItems, 1u + 4u + 4u + 1u);
        std::vector<const QAction *> items;
        for (const QMenu *menu : menus.PopupMenus())
            if (menu != menus.HidePickPopupMenu)
                CollectItems(*menu, items);
        ASSERT_FALSE(items.empty());
        for (const QAction *item : items) {
            const std::string name = FromQString(item->objectName());
            const TCommand *command = menus.Commands().Find(name);
            ASSERT_NE(command, nullptr) << name << " is in no table";
            EXPECT_TRUE(item->text().startsWith(ToQString(TranslateE(command->TextId))))
                << letter << " " << name << ": " << FromQString(item->text());
        }
    }
}

TEST_F(ShellTest, ACommandNotEnabledInItsTableStaysOffAndDoesNotRun)
{
    ASSERT_NE(OpenInWindow("bach_846.mid", "enabled.tsn"), nullptr);
    auto *form = qobject_cast<TSongForm *>(window_->SongWindow());
    ASSERT_NE(form, nullptr);
    // The song has no style sections and the tape view shows no score. The
    // menu item of the find follows the views' own menu updates; the table
    // keeps it from running.
    struct TCase {
        const TCommandTable *Table;
        const char *Id;
        bool ItemOff;
    };
    const TCase cases[] = {
        {&form->Commands(), "CASMEditor", true},    {&form->Commands(), "FindInScore", false},
        {&window_->Commands(), "Harmoniser", true}, {&window_->Commands(), "ArrangesplittenMenu", true},
        // The song window's commands the main window hands on: the song window's table decides.
        {&window_->Commands(), "CASMEditor", true}, {&window_->Commands(), "FindInScore", true},
    };
    form->SwitchView(2);
    window_->SetMainState(1);
    window_->RebuildScoreMenu(form->Song());
    for (const TCase &c : cases) {
        EXPECT_FALSE(c.Table->IsEnabled(c.Id)) << c.Id;
        QAction *item = window_->Action(c.Id);
        if (!item)
            item = window_->ScoreMenu()->findChild<QAction *>(QString::fromLatin1(c.Id));
        ASSERT_NE(item, nullptr) << c.Id;
        if (c.ItemOff)
            EXPECT_FALSE(item->isEnabled()) << c.Id;
        TBoxAnswers answers({});
        EXPECT_TRUE(c.Table->Run(c.Id)) << c.Id;
        EXPECT_TRUE(answers.Shown().empty()) << c.Id;
    }
}
