// The menus the definition files feed: the help-line layouts of
// helplines.ini, the style manager on Styles.ini, and the Extras'
// file-association and backup dialogs (the favourites: mainfavourites.cpp).
#include "shell/main/mainwindow.h"

#include "controls/dialogs/messagedlg.h"
#include "document/song.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/recentfiles.h"
#include "foundation/settingsids.h"
#include "foundation/translate.h"
#include "notation/helplines.h"
#include "scoreeditor/page/scoreeditor.h"
#include "shell/dialogs/backupdlg.h"
#include "shell/dialogs/fileassocdlg.h"
#include "shell/main/menuaccel.h"
#include "shell/main/programsession.h"
#include "shell/song/songwindow.h"
#include "styles/windows/bandservices.h"

#include <QAction>
#include <QMenu>

#include <exception>
#include <functional>
#include <memory>

namespace {

// The style directory arranged in the style manager on a copy: OK takes the
// copy, writes Styles.ini and gives true; Cancel changes nothing.
bool EditStyleDirectory(QWidget *owner, std::unique_ptr<TStyleDirList> &styles,
                        const std::function<bool(int, TStyleDirList &, const std::string &)> &manager)
{
    if (!manager)
        return false;
    TStyleDirList working = styles ? *styles : TStyleDirList();
    if (!manager(0, working, std::string()))
        return false;
    styles = std::make_unique<TStyleDirList>(std::move(working));
    try {
        SaveStyleDirList(styles.get(), DataFolder);
    } catch (const std::exception &error) {
        ShowMessageBox(owner, Translate(1000, "Sonavia"), Utf8ToCodePage(error.what()), 0);
    }
    return true;
}

} // namespace

// ---- Help lines ----

namespace {

int HelpLineLayoutCount()
{
    return HelpLineLibrary ? HelpLineLibrary->Count() : 0;
}

} // namespace

void TVanto::BuildHelpLineMenu()
{
    QMenu *menu = menus_.at("ViewMainMenuShowHelpLine");
    QAction *none = actions_.at("HelpLineSubNone");
    none->setCheckable(true);
    for (QAction *item : menu->actions())
        if (item->objectName() == QStringLiteral("HelpLineSubUserLayout")) {
            menu->removeAction(item);
            delete item;
        }
    // The layouts follow "none" in library order.
    QAction *before = menu->actions().value(menu->actions().indexOf(none) + 1);
    for (int i = 0; i < HelpLineLayoutCount(); ++i) {
        auto *item = new QAction(LiteralMenuText(ToQString(HelpLineLibrary->Layout(i)->LayoutName)), menu);
        item->setObjectName(QStringLiteral("HelpLineSubUserLayout"));
        item->setCheckable(true);
        menu->insertAction(before, item);
        connect(item, &QAction::triggered, this,
                [this, item] { HelpLineSubUserLayoutClick(int(menus_.at("ViewMainMenuShowHelpLine")->actions().indexOf(item))); });
    }
    UpdateHelpLineChecks();
}

void TVanto::UpdateHelpLineChecks()
{
    // A layout past the library's is none.
    int32_t chosen = SettingsFile ? GetIntegerSetting(*SettingsFile, sidHelpLineLayout) : -1;
    if (chosen < 0 || chosen >= HelpLineLayoutCount()) {
        chosen = -1;
        if (SettingsFile)
            SettingsFile->SetInteger(sidHelpLineLayout, -1);
    }
    // The layouts' items are the library's; "none" says itself whether it is checked.
    const QList<QAction *> items = menus_.at("ViewMainMenuShowHelpLine")->actions();
    for (int i = 0; i < int(items.size()); ++i)
        if (items[i]->objectName() == QStringLiteral("HelpLineSubUserLayout"))
            items[i]->setChecked(i == chosen + 1);
    AskCommandsAgain();
}

namespace {

// The song window's pages painted again with the chosen layout.
void RepaintHelpLines(TSongWindow *window)
{
    if (!window)
        return;
    window->RefreshScore();
    // The page editor declares no meta-object of its own: found by its type.
    for (QWidget *child : window->findChildren<QWidget *>())
        if (auto *editor = dynamic_cast<TScoreEditor *>(child))
            editor->RepaintPages();
}

} // namespace

void TVanto::HelpLineSubNoneClick()
{
    if (SettingsFile)
        SettingsFile->SetInteger(sidHelpLineLayout, -1);
    UpdateHelpLineChecks();
    RepaintHelpLines(SongWindow());
}

void TVanto::HelpLineSubUserLayoutClick(int position)
{
    if (position >= 1 && position <= HelpLineLayoutCount() && SettingsFile) {
        SettingsFile->SetInteger(sidHelpLineLayout, position - 1);
    }
    UpdateHelpLineChecks();
    RepaintHelpLines(SongWindow());
}

// ---- Commands ----

void TVanto::AddDefinitionCommands(std::vector<TCommand> &commands)
{
    auto add = [&commands](std::string id, int32_t textId, std::function<void()> run) {
        commands.push_back({std::move(id), textId, std::move(run), {}});
    };
    add("HelpLineSubNone", 1212, [this] { HelpLineSubNoneClick(); });
    commands.back().Checked = [] {
        const int32_t chosen = SettingsFile ? GetIntegerSetting(*SettingsFile, sidHelpLineLayout) : -1;
        return chosen < 0 || chosen >= HelpLineLayoutCount();
    };
    add("zudenFavoritenhinzufgen", 1019, [this] { favourites_.Edit(true); });
    add("Favoritenverwalten", 1020, [this] { favourites_.Edit(false); });
    add("StyleVerwaltung", 1028, [this] {
        // The band panels show the new lists at once.
        if (EditStyleDirectory(this, session_.StyleDirList(), StyleManager))
            RefreshBandPanels(*BandServices());
    });
    add("DateiVerknpfung", 1027, [this] {
        TFileAssocDlg dialog(this);
        dialog.ReadAssociations();
        dialog.exec();
    });
    add("SaveLibMenu", 12985, [this] {
        TSaveRestoreDlg dialog(BackupFileRows(), this);
        dialog.exec();
    });
    // Hidden, and without work of its own.
    add("RestoreLibMenu", 12986, [] {});
}
