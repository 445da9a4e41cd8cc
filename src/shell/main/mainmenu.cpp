// The main menu: its items by published name with their text ids and
// shortcuts, built once and translated on every language change.
#include "shell/main/mainwindow.h"

#include "foundation/codepage.h"
#include "foundation/globals.h"
#include "foundation/recentfiles.h"
#include "foundation/settingsids.h"
#include "foundation/translate.h"
#include "controls/buttons/speedbttn.h"
#include "controls/panes.h"
#include "settings/options/optionsdlg.h"
#include "shell/main/menuaccel.h"
#include "shell/main/programsession.h"
#include "shell/song/songform.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>
#include <set>

namespace {

// Dots makes TranslateMenus append "..." after the translation, so "laden" with Dots becomes
// "laden..."; the translated texts themselves need no dots.
enum TSuffix : uint8_t { None, Dots };
// Bits, so a row can combine them, as ViewMenuMainBttn does with Hidden | Checkable. SubMenu is
// needed just for a menu inside another menu; a row whose menu is nullptr becomes a title of the
// menu bar without it.
enum TFlags : uint8_t { Plain = 0, Hidden = 1, Checkable = 2, Checked = 4, SubMenu = 8 };
// The text of an item that runs a command is the command's.
constexpr int32_t Command = -1;

// One row of the table below. The name is the key under which the action is found later in
// actions_, and for Command rows in commands_ too, so apart from "-" it must be unique: a second
// row of the same name would replace the first in the map.
struct TItemDef {
    const char *menu;   // the menu the item belongs to; nullptr for the menu bar
    const char *name;   // "-" for a separator
    int32_t textId;     // a menu's text; Command: the command table's; 0: none (recent files)
    const char *def;    // default text; nullptr: ".E."
    // Added in TranslateMenus, not part of the default text.
    TSuffix suffix;
    // The shortcut in the text form QKeySequence reads, such as "Shift+Del"; an empty string, not
    // nullptr, for none, since BuildMenus looks at its first character.
    const char *keys;
    // TFlags combined with |.
    uint8_t flags;
};

// The maker's web page; the Help item is hidden while it is empty.
constexpr const char *WebSiteAddress = "";

// Row order is menu order, and a menu's row must stand before the rows that name it as their menu,
// because BuildMenus looks the parent up while it walks the table. The favourites menu must keep
// exactly its three rows here: TMainFavourites::BuildMenu takes every item from the fourth on for
// a favourite and deletes it, so a new fixed row also needs a higher FixedFavouriteItems.
constexpr TItemDef Items[] = {
    {nullptr, "DateiMenu", 1002, "Datei", None, "", Plain},
    {"DateiMenu", "neuerSong", Command, "neuer Song", Dots, "", Plain},
    {"DateiMenu", "Songschliessen", Command, "Song schliessen", None, "", Plain},
    {"DateiMenu", "ShowStartDlg", Command, nullptr, Dots, "", Plain},
    {"DateiMenu", "-", 0, nullptr, None, "", Plain},
    {"DateiMenu", "LadenMenu", Command, "laden", Dots, "F3", Plain},
    {"DateiMenu", "SaveMenu", Command, "speichern", None, "F2", Plain},
    {"DateiMenu", "SaveAsMenu", Command, "speichern als", Dots, "", Plain},
    {"DateiMenu", "SaveAsTemplateMenu", Command, "speichern als Vorlage", Dots, "", Plain},
    {"DateiMenu", "InsertSong", Command, nullptr, Dots, "", Hidden},
    {"DateiMenu", "-", 0, nullptr, None, "", Plain},
    {"DateiMenu", "Exportals", 1009, "Export als", Dots, "", SubMenu},
    {"Exportals", "ExportMIDIMenu", Command, "Export als MIDI-Datei", Dots, "", Plain},
    {"Exportals", "ExportalsTactomo", Command, "Export für Tactomo", Dots, "", Plain},
    {"Exportals", "ExportAsYamahaSTY", Command, "Export als Yamaha-STY", Dots, "", Plain},
    {"Exportals", "ExportPDF", Command, "drucken als PDF-Datei", Dots, "", Plain},
    {"Exportals", "Export_Fvp_Player", Command, "drucken als Fvp-Datei", Dots, "", Plain},
    {"DateiMenu", "-", 0, nullptr, None, "", Plain},
    {"DateiMenu", "MenuDrucken", Command, "drucken", Dots, "", Plain},
    {"DateiMenu", "DruckerEinstellung", Command, "Drucker Einstellung", Dots, "", Plain},
    {"DateiMenu", "-", 0, nullptr, None, "", Plain},
    {"DateiMenu", "File1", 0, nullptr, None, "", Plain},
    {"DateiMenu", "File2", 0, nullptr, None, "", Plain},
    {"DateiMenu", "File3", 0, nullptr, None, "", Plain},
    {"DateiMenu", "File4", 0, nullptr, None, "", Plain},
    {"DateiMenu", "File5", 0, nullptr, None, "", Plain},
    {"DateiMenu", "-", 0, nullptr, None, "", Plain},
    {"DateiMenu", "Programmverlassen", Command, "Programm verlassen", None, "Alt+X", Plain},

    {nullptr, "FavoritenMenu", 1018, "Favoriten", None, "", Plain},
    {"FavoritenMenu", "zudenFavoritenhinzufgen", Command, "zu den Favoriten hinzufügen", Dots, "", Plain},
    {"FavoritenMenu", "Favoritenverwalten", Command, "Favoriten verwalten", Dots, "", Plain},
    {"FavoritenMenu", "-", 0, nullptr, None, "", Plain},

    {nullptr, "BearbeitenMenu", 5500, nullptr, None, "", Plain},
    {"BearbeitenMenu", "UndoMenu", Command, nullptr, None, "Ctrl+Z", Plain},
    {"BearbeitenMenu", "RedoMenu", Command, nullptr, None, "Ctrl+Y", Plain},
    {"BearbeitenMenu", "dummyRck", Command, nullptr, None, "Alt+Backspace", Hidden},
    {"BearbeitenMenu", "dummywWiederrufen1", Command, nullptr, None, "Shift+Alt+Backspace", Hidden},
    {"BearbeitenMenu", "-", 0, nullptr, None, "", Plain},
    {"BearbeitenMenu", "CopyMenu", Command, nullptr, Dots, "Ctrl+C", Plain},
    {"BearbeitenMenu", "DeleteCopyMenu", Command, nullptr, Dots, "Ctrl+X", Plain},
    {"BearbeitenMenu", "InsertMenu", Command, nullptr, Dots, "Ctrl+V", Plain},
    {"BearbeitenMenu", "DeleteBarsMenu", Command, nullptr, Dots, "Shift+Del", Plain},
    {"BearbeitenMenu", "-", 0, nullptr, None, "", Plain},
    {"BearbeitenMenu", "InsertEmptyBarsMenu", Command, nullptr, Dots, "", Plain},
    {"BearbeitenMenu", "ChangeBarStyleMenu", Command, nullptr, Dots, "", Plain},
    {"BearbeitenMenu", "InsertBeatsMenu", Command, nullptr, Dots, "", Plain},
    {"BearbeitenMenu", "DeleteBeatsMenu", Command, nullptr, Dots, "", Plain},
    {"BearbeitenMenu", "-", 0, nullptr, None, "", Plain},
    {"BearbeitenMenu", "Tonart", Command, nullptr, Dots, "", Plain},
    {"BearbeitenMenu", "TonartInsert", Command, nullptr, Dots, "", Plain},
    {"BearbeitenMenu", "TonartDelete", Command, nullptr, Dots, "", Plain},
    {"BearbeitenMenu", "GlobalesTranspose", Command, nullptr, Dots, "", Plain},

    {nullptr, "ToolsMenu", 1130, nullptr, None, "", Plain},
    {"ToolsMenu", "Songanalyser", Command, nullptr, Dots, "", Plain},
    {"ToolsMenu", "Guitarchords", Command, nullptr, Dots, "", Plain},
    {"ToolsMenu", "Harmoniser", Command, nullptr, Dots, "", Plain},
    {"ToolsMenu", "VentilZuggenerator", Command, nullptr, Dots, "", Plain},
    {"ToolsMenu", "HarmonikaBassgenarator", Command, nullptr, Dots, "", Plain},
    {"ToolsMenu", "HarmonikaBegleitGenerator", Command, nullptr, Dots, "", Plain},
    {"ToolsMenu", "HarmonikaZugDruckGenerator", Command, nullptr, Dots, "", Hidden},
    {"ToolsMenu", "GlobalesFadeOut", Command, nullptr, Dots, "", Plain},
    {"ToolsMenu", "-", 0, nullptr, None, "", Plain},
    {"ToolsMenu", "CASMEditor", Command, nullptr, Dots, "", Plain},
    {"ToolsMenu", "CASMPlayer", Command, nullptr, Dots, "", Plain},
    {"ToolsMenu", "ScanforBrindoChords", Command, nullptr, Dots, "", Plain},
    {"ToolsMenu", "-", 0, nullptr, None, "", Plain},
    {"ToolsMenu", "MIDIAnalyserMenu", Command, nullptr, Dots, "", Plain},
    {"ToolsMenu", "Change_ppQ_Menu", Command, nullptr, Dots, "", Plain},
    {"ToolsMenu", "StretchMenu", Command, nullptr, Dots, "", Hidden},

    {nullptr, "NotationsMenu", 1145, nullptr, None, "", Plain},
    {"NotationsMenu", "Einstellungen", Command, nullptr, Dots, "", Plain},
    {"NotationsMenu", "KeyTransponieren", Command, nullptr, Dots, "", Plain},
    {"NotationsMenu", "Spureinstellungen", Command, nullptr, Dots, "", Plain},
    {"NotationsMenu", "Notendarstellung", Command, nullptr, Dots, "", Plain},
    {"NotationsMenu", "TitelTexte", Command, nullptr, Dots, "", Plain},
    {"NotationsMenu", "Seiteneinstellungen", Command, nullptr, Dots, "", Plain},
    {"NotationsMenu", "FindInScore", Command, nullptr, None, "Ctrl+F", Plain},
    {"NotationsMenu", "-", 0, nullptr, None, "", Plain},
    {"NotationsMenu", "NeuePartiturMenu", Command, nullptr, Dots, "", Plain},
    {"NotationsMenu", "StimmenSplitMenu", Command, nullptr, Dots, "", Plain},
    {"NotationsMenu", "Layoutkopieren", Command, nullptr, Dots, "", Plain},
    // Captioned "delete": deletes the shown arrangement.
    {"NotationsMenu", "LayoutDelete", Command, nullptr, Dots, "", Plain},

    {nullptr, "AnsichtMenu", 1160, nullptr, None, "", Plain},
    {"AnsichtMenu", "SequenzerMenu", Command, nullptr, None, "", Plain},
    {"AnsichtMenu", "NotationsblattMenu", Command, nullptr, None, "", Plain},
    {"AnsichtMenu", "-", 0, nullptr, None, "", Plain},
    {"AnsichtMenu", "ViewMenuMainBttn", Command, nullptr, None, "", Hidden | Checkable},
    {"AnsichtMenu", "ViewMenuToolTop", Command, nullptr, None, "", Checkable | Checked},
    {"AnsichtMenu", "ViewMenuToolLeft", Command, nullptr, None, "", Checkable | Checked},
    {"AnsichtMenu", "-", 0, nullptr, None, "", Plain},
    {"AnsichtMenu", "ViewMainMenuShowMargin", Command, nullptr, None, "", Checkable},
    {"AnsichtMenu", "ViewMainMenuShowHelpLine", 1211, nullptr, None, "", SubMenu},
    {"ViewMainMenuShowHelpLine", "HelpLineSubNone", Command, nullptr, None, "", Checkable},
    {"ViewMainMenuShowHelpLine", "-", 0, nullptr, None, "", Plain},
    {"ViewMainMenuShowHelpLine", "HelpLineSubEditHelpLine", Command, nullptr, Dots, "", Plain},
    {"AnsichtMenu", "-", 0, nullptr, None, "", Plain},
    {"AnsichtMenu", "Zoom1", Command, nullptr, None, "", Plain},
    {"AnsichtMenu", "Zoom2", Command, nullptr, None, "", Plain},

    {nullptr, "MIDISetupMenu", 1168, nullptr, None, "", Plain},
    {"MIDISetupMenu", "MIDIIn", Command, nullptr, Dots, "", Plain},
    {"MIDISetupMenu", "MIDIOut", Command, nullptr, Dots, "", Plain},
    {"MIDISetupMenu", "-", 0, nullptr, None, "", Plain},
    {"MIDISetupMenu", "MIDIThru", Command, nullptr, None, "", Checkable},
    {"MIDISetupMenu", "MIDIThruInstument", Command, nullptr, Dots, "", Plain},
    {"MIDISetupMenu", "StepRecording", Command, nullptr, Dots, "", Plain},
    {"MIDISetupMenu", "-", 0, nullptr, None, "", Plain},
    {"MIDISetupMenu", "SetupMTC", Command, nullptr, Dots, "", Plain},
    {"MIDISetupMenu", "MTCReceive", Command, nullptr, None, "", Plain},
    {"MIDISetupMenu", "MTCSend", Command, nullptr, None, "", Plain},
    {"MIDISetupMenu", "MTCStop", Command, nullptr, None, "", Plain},
    {"MIDISetupMenu", "-", 0, nullptr, None, "", Plain},
    {"MIDISetupMenu", "Metronom", Command, nullptr, Dots, "", Plain},
    {"MIDISetupMenu", "MetaEvents", Command, nullptr, Dots, "", Plain},
    {"MIDISetupMenu", "RecordingEinstellungen", Command, nullptr, Dots, "", Plain},
    {"MIDISetupMenu", "-", 0, nullptr, None, "", Plain},
    {"MIDISetupMenu", "Volumenaktualisieren", Command, nullptr, None, "", Plain},
    {"MIDISetupMenu", "Ctrlaktualisieren", Command, nullptr, None, "", Plain},
    {"MIDISetupMenu", "Tempoaktualisieren", Command, nullptr, None, "", Plain},

    {nullptr, "ExtrasMenu", 1021, nullptr, None, "", Plain},
    {"ExtrasMenu", "DateiVerknpfung", Command, nullptr, Dots, "", Plain},
    {"ExtrasMenu", "StyleVerwaltung", Command, nullptr, Dots, "", Plain},
    {"ExtrasMenu", "NotenMap", Command, nullptr, Dots, "", Plain},
    {"ExtrasMenu", "HarmonikaMap", Command, nullptr, Dots, "", Plain},
    {"ExtrasMenu", "GuitarTABLib", Command, nullptr, Dots, "", Plain},
    {"ExtrasMenu", "-", 0, nullptr, None, "", Plain},
    {"ExtrasMenu", "FreierText", Command, nullptr, Dots, "", Plain},
    {"ExtrasMenu", "GrafikRechteck", Command, nullptr, Dots, "", Plain},
    {"ExtrasMenu", "NoteSpacesMenu", Command, nullptr, Dots, "", Plain},
    {"ExtrasMenu", "SaveLibMenu", Command, nullptr, Dots, "", Plain},
    {"ExtrasMenu", "RestoreLibMenu", Command, nullptr, Dots, "", Hidden},
    {"ExtrasMenu", "-", 0, nullptr, None, "", Plain},
    {"ExtrasMenu", "Optionen", Command, nullptr, Dots, "Alt+A", Plain},

    {nullptr, "HilfeMenu", 1038, nullptr, None, "", Plain},
    {"HilfeMenu", "HilfeInhaltMenu", Command, nullptr, None, "F1", Plain},
    {"HilfeMenu", "-", 0, nullptr, None, "", Plain},
    {"HilfeMenu", "WebSiteMenu", Command, nullptr, None, "", Plain},
    {"HilfeMenu", "-", 0, nullptr, None, "", Plain},
    {"HilfeMenu", "ProgrammInfo", Command, nullptr, None, "", Plain},
};

// The desktop's standard keys beside the program's own, shown first in the
// menus (redo keeps Ctrl+Y there); they are free everywhere in the program
// (no hot key or item binds them).
constexpr std::pair<const char *, const char *> DesktopKeys[] = {
    {"neuerSong", "Ctrl+N"},  {"LadenMenu", "Ctrl+O"},     {"SaveMenu", "Ctrl+S"},
    {"SaveAsMenu", "Ctrl+Shift+S"}, {"MenuDrucken", "Ctrl+P"}, {"Songschliessen", "Ctrl+W"},
    {"Programmverlassen", "Ctrl+Q"}, {"RedoMenu", "Ctrl+Shift+Z"},
};

} // namespace

// Answers for three kinds of name in turn: menus by the state of the main window, the recent files
// with a constant yes, and the rest by the command table. CommandEnabled passes its question
// straight on to this.
bool TVanto::CommandBuilt(const std::string &name) const
{
    // Menus and the recent files are no commands of their own.
    if (menus_.count(name))
        return MenuEnabled(name);
    // "File" and one more character, as in "File1" to "File5". The length test keeps longer names
    // that begin with "File" for the command table.
    return (name.starts_with("File") && name.size() == 5) || commands_.IsEnabled(name);
}

// Decides from mainState_ which menus can be opened. State 1 opens everything, the four song menus
// only with a song window; 2 and 3 count as playing and close both groups; in another state, such
// as 0, the program's menus open while the song's menus and Exportals stay closed.
bool TVanto::MenuEnabled(const std::string &name) const
{
    // Both states lock the program's menus alike; nothing here tells one from the other.
    const bool playing = mainState_ == 2 || mainState_ == 3;
    // The song's menus open for a song shown while nothing plays.
    if (name == "BearbeitenMenu" || name == "ToolsMenu" || name == "NotationsMenu" || name == "AnsichtMenu")
        return mainState_ == 1 && SongWindow();
    // Unlike the song's menus this one does not ask for a song window; the state alone decides.
    if (name == "Exportals")
        return mainState_ == 1;
    // The program's menus open while nothing plays.
    if (name == "DateiMenu" || name == "ExtrasMenu" || name == "HilfeMenu" || name == "MIDISetupMenu" ||
        name == "FavoritenMenu")
        return !playing;
    // Reached by menus not named above, such as ViewMainMenuShowHelpLine, which needs no rule of
    // its own because its parent AnsichtMenu already has one.
    return true;
}

// Creates the menus, actions and shortcuts from Items and files them in menus_ and actions_, still
// without texts. TranslateMenus, UpdateRecentFilesMenu and the favourites menu look their items up
// there, so this has to run before them, and only once: a second run would append all items again.
void TVanto::BuildMenus()
{
    // One pass is enough because each parent comes before its children in the table.
    for (const TItemDef &item : Items) {
        const std::string name = item.name;
        if (!item.menu || (item.flags & SubMenu)) {
            // The cast gives both branches a common type; QMenu and QMenuBar pointers do not
            // convert to each other. The parent also owns the new menu and deletes it with itself.
            QWidget *parent = item.menu ? static_cast<QWidget *>(menus_.at(item.menu)) : menuBar();
            auto *menu = new QMenu(parent);
            menu->setObjectName(QString::fromLatin1(item.name));
            menu->menuAction()->setObjectName(QString::fromLatin1(item.name));
            if (item.menu)
                menus_.at(item.menu)->addMenu(menu);
            else
                menuBar()->addMenu(menu);
            // A menu goes into both maps: menus_ lets later rows find their parent and marks the
            // name as a menu for CommandBuilt, actions_ lets TranslateMenus set its title like the
            // text of any other item.
            menus_[name] = menu;
            actions_[name] = menu->menuAction();
            continue;
        }
        // at() throws for an unknown name, so a row placed before its menu or with a misspelt one
        // stops the start instead of losing the item quietly.
        QMenu *menu = menus_.at(item.menu);
        // Separators share the name "-" and leave here, before they could reach actions_; nothing
        // can look them up afterwards.
        if (name == "-") {
            menu->addSeparator();
            continue;
        }
        // The menu owns the action even when the item is hidden and never listed in it.
        auto *action = new QAction(menu);
        action->setObjectName(QString::fromLatin1(item.name));
        if (*item.keys)
            action->setShortcut(QKeySequence(QString::fromLatin1(item.keys)));
        // Checkable comes first, so that the check mark set next applies to an action that can
        // already carry one.
        action->setCheckable(item.flags & Checkable);
        action->setChecked(item.flags & Checked);
        // Hidden items are in no menu but keep their shortcuts: they act
        // through the window.
        if (item.flags & Hidden) {
            action->setProperty("hiddenItem", true);
            addAction(action);
        } else {
            menu->addAction(action);
        }
        // Hidden items are entered too, so they are translated, and their Alt keys are considered
        // in ReservedAltLetters.
        actions_[name] = action;
    }
    actions_.at("WebSiteMenu")->setVisible(*WebSiteAddress != '\0');
    // Each name in DesktopKeys must also be an item of the table, or at() throws.
    for (const auto &[name, key] : DesktopKeys) {
        QAction *action = actions_.at(name);
        // setShortcuts replaces the whole list, so the key from the table is read first and kept
        // beside the new one.
        QList<QKeySequence> keys = action->shortcuts();
        // The menu shows the first key of the list. SaveMenu ends up with Ctrl+S, F2 and shows
        // Ctrl+S; RedoMenu gets its extra key at the end, giving Ctrl+Y, Ctrl+Shift+Z, and goes on
        // showing Ctrl+Y.
        if (std::string(name) == "RedoMenu")
            keys.append(QKeySequence(QString::fromLatin1(key)));
        else
            keys.prepend(QKeySequence(QString::fromLatin1(key)));
        action->setShortcuts(keys);
    }
    // The Edit menu names what cut, copy and paste do in the view as it opens.
    connect(menus_.at("BearbeitenMenu"), &QMenu::aboutToShow, this, [this] {
        // There may be no form, as when no song is shown; the menu's items then stay as they are.
        if (TSongForm *form = Form())
            form->UpdateEditMenus();
    });
    // The other menus of the song ask their commands as they open.
    for (const char *name : {"ToolsMenu", "NotationsMenu"})
        connect(menus_.at(name), &QMenu::aboutToShow, this, [this] { CommandStatesChanged(); });
    // F10 opens the menu bar at its first title, as the desktops do.
    auto *menuKey = new QAction(this);
    menuKey->setObjectName(QStringLiteral("MenuBarKey"));
    menuKey->setShortcut(QKeySequence(Qt::Key_F10));
    connect(menuKey, &QAction::triggered, this, [this] {
        // Hidden and disabled titles are passed over, so F10 lands on a menu that can open; if
        // none can, the key does nothing.
        for (QAction *title : menuBar()->actions())
            if (title->isVisible() && title->isEnabled()) {
                menuBar()->setActiveAction(title);
                return;
            }
    });
    // No menu holds this action, so it must be added to the window for its shortcut to work. The
    // pane keys below need the same.
    addAction(menuKey);
    // F6 and Shift+F6 go round the panes: the toolbar and the song's views.
    for (const bool back : {false, true}) {
        auto *paneKey = new QAction(this);
        paneKey->setObjectName(back ? QStringLiteral("PaneBackKey") : QStringLiteral("PaneKey"));
        paneKey->setShortcut(back ? QKeySequence(Qt::SHIFT | Qt::Key_F6) : QKeySequence(Qt::Key_F6));
        // back is captured by value: each of the two actions keeps its own direction after the
        // loop has ended.
        connect(paneKey, &QAction::triggered, this, [this, back] { FocusNextPane(back); });
        addAction(paneKey);
    }
}

// Moves the keyboard focus one pane on, or one back, starting from the widget that has it now. The
// toolbar needs its own path because the focus goes to a button there, not to the panel.
void TVanto::FocusNextPane(bool back)
{
    QWidget *pane = NextPane(*this, QApplication::focusWidget(), back);
    if (pane == mainPanel_) {
        // The toolbar's buttons take no Tab stop: the pane's focus goes to the first one.
        if (TC2_SpeedBttn *first = NextToolbarButton(nullptr, false))
            first->setFocus(Qt::TabFocusReason);
        // Also taken when no toolbar button can be used; the focus then stays where it was.
        return;
    }
    if (pane)
        FocusPane(*pane);
}

// Gives the neighbour of a toolbar button in reading order, going round at both ends. When from is
// nullptr or not among the usable buttons, the answer is the first button, whatever the direction;
// nullptr means that no button is visible and enabled.
TC2_SpeedBttn *TVanto::NextToolbarButton(const QWidget *from, bool back) const
{
    std::vector<TC2_SpeedBttn *> shown;
    for (const auto &[name, button] : buttons_)
        if (button->parentWidget() == mainPanel_ && button->isVisible() && button->isEnabled())
            shown.push_back(button);
    if (shown.empty())
        return nullptr;
    // The map's order says nothing about the screen, so the buttons are sorted by row, then by
    // column: one at x 60, y 4 comes before one at x 10, y 40.
    std::sort(shown.begin(), shown.end(), [](const QWidget *a, const QWidget *b) {
        return std::pair(a->y(), a->x()) < std::pair(b->y(), b->x());
    });
    const auto at = std::find(shown.begin(), shown.end(), from);
    if (at == shown.end())
        return shown.front();
    const size_t index = size_t(at - shown.begin());
    // Adding the size before subtracting keeps the unsigned index from wrapping below zero. With
    // three buttons, back from index 0 gives (0 + 3 - 1) % 3 = 2, and forward from 2 gives 3 % 3 =
    // 0.
    return shown[back ? (index + shown.size() - 1) % shown.size() : (index + 1) % shown.size()];
}

// Collects the letters and digits, in lower case, that Alt already triggers through an action's
// shortcut or a button's caption. Alt+X and Alt+A from the item table yield x and a. A character
// can occur twice, so the result is good for looking up, not for counting.
QString TVanto::ReservedAltLetters() const
{
    // Alt+letter belongs to the window's shortcuts and buttons before the titles.
    QString reserved;
    auto reserve = [&](const QKeySequence &key) {
        // Only a single chord with Alt and no other modifier counts; Shift+Alt+Backspace drops out
        // here, Alt+Backspace at the range test below.
        if (key.count() == 1 && key[0].keyboardModifiers() == Qt::AltModifier) {
            const int code = key[0].key();
            if ((code >= Qt::Key_A && code <= Qt::Key_Z) || (code >= Qt::Key_0 && code <= Qt::Key_9))
                reserved += QChar(code).toLower();
        }
    };
    for (const auto &[name, action] : actions_)
        for (const QKeySequence &key : action->shortcuts())
            reserve(key);
    // mnemonic turns a caption's "&" mark into its Alt key; without a mark the sequence is empty,
    // and reserve ignores it.
    for (const auto &[name, button] : buttons_)
        reserve(QKeySequence::mnemonic(ToQString(button->Caption())));
    return reserved;
}

// Adds to the reserved letters those the menu bar's titles carry at this moment, so the answer is
// complete only after MarkAccelerators has run.
QString TVanto::AltLettersTaken() const
{
    QString taken = ReservedAltLetters();
    for (const QAction *title : menuBar()->actions())
        if (const QChar letter = MarkedAccelerator(title->text()); !letter.isNull())
            taken += letter;
    return taken;
}

// Hands over the reserved letters without the titles' present ones; with AltLettersTaken instead,
// each title's own letter would count as occupied.
void TVanto::MarkAccelerators()
{
    MarkMenuBarAccelerators(*menuBar(), ReservedAltLetters());
}

// Sets all texts for the current language, at the start and again after each change of language.
// It needs the actions from BuildMenus and a filled command table. Setting a text discards the
// accelerator mark it had, which is why the marks are renewed at the end.
void TVanto::TranslateMenus()
{
    QFont font = this->font();
    SetLanguageCharset(font, SettingsFile.get());
    setFont(font);
    for (const TItemDef &item : Items) {
        // Besides separators this skips the recent files, whose texts are paths from
        // UpdateRecentFilesMenu and must survive a change of language.
        if (std::string(item.name) == "-" || item.textId == 0)
            continue;
        // A Command row needs an entry of the same name in commands_, since the result of Find is
        // used directly. Whoever adds such a row adds the command as well.
        const int32_t textId = item.textId == Command ? commands_.Find(item.name)->TextId : item.textId;
        std::string text = item.def ? Translate(textId, item.def) : TranslateE(textId);
        if (item.suffix == Dots)
            text += "...";
        QAction *action = actions_.at(item.name);
        action->setText(ToQString(text));
        // The text an item shows while its command names nothing of its own.
        action->setProperty("tableText", action->text());
    }
    TranslateToolbar();
    // These texts are kept under their number as a string, such as "12152", and have to be fetched
    // anew here to follow the language.
    for (const int id : {12152, 12178, 12179})
        cachedTexts_[std::to_string(id)] = TranslateE(id);
    RebuildWindowMenu();
    // Last, because ReservedAltLetters reads the captions of the toolbar's buttons and the titles
    // must already have their new texts.
    MarkAccelerators();
}

// Fills the five fixed items from the file history: File1 shows entry 0, File5 entry 4. Items
// without an entry are hidden, not removed, so the actions remain for a longer history later.
void TVanto::UpdateRecentFilesMenu()
{
    for (int i = 0; i < 5; ++i) {
        QAction *action = actions_.at("File" + std::to_string(i + 1));
        // A missing history and one with fewer entries both give an empty name, which hides the
        // item below.
        const std::string name = FileHistory && i < FileHistory->Count() ? FileHistory->FileNameAt(i) : std::string();
        // The number is filled in before the path is appended, so a "%1" inside a file name is not
        // taken for a placeholder. The "&" makes the digit the item's key in the open menu.
        action->setText(QStringLiteral("&%1 ").arg(i + 1) + LiteralMenuText(ToQString(name)));
        action->setVisible(!name.empty());
    }
}

// Lists the keys of actions_ and then of buttons_, menus and hidden items included. A name that
// has both an item and a button appears twice.
std::vector<std::string> TVanto::CommandNames() const
{
    std::vector<std::string> names;
    for (const auto &[name, action] : actions_)
        names.push_back(name);
    for (const auto &[name, button] : buttons_)
        names.push_back(name);
    return names;
}

// Returns the constant that also decides in BuildMenus whether WebSiteMenu is visible, so item and
// page cannot disagree.
std::string WebSitePage()
{
    return WebSiteAddress;
}

// ---- The program options ----

void TVanto::AddOptionsCommands(std::vector<TCommand> &commands)
{
    // Command name, text id and page of the options dialog. The names are those of Command rows in
    // Items, so the text ids given here are the ones TranslateMenus finds for these items.
    static constexpr std::tuple<const char *, int32_t, int> Pages[] = {
        {"Optionen", 1035, TOptionenDialog::pgGeneralTop},   {"FreierText", 1031, TOptionenDialog::pgFonts},
        {"GrafikRechteck", 1032, TOptionenDialog::pgGraphics}, {"NoteSpacesMenu", 1034, TOptionenDialog::pgSpacing},
        {"HelpLineSubEditHelpLine", 1213, TOptionenDialog::pgHelpLines},
        {"NotenMap", 1029, TOptionenDialog::pgDrumMap},
    };
    // All these commands open the same dialog and differ only in the page. The capture copies the
    // page number into the callback, which is run long after the loop.
    for (const auto &[id, textId, page] : Pages)
        commands.push_back({id, textId, [this, page = page] { ShowOptions(page); }, {}});
}

// Runs the options dialog modally, opened at the given page, and after OK brings up to date what
// depends on the changed settings. Any other way of closing it returns before the first update.
void TVanto::ShowOptions(int page)
{
    TOptionenDialog dialog(this);
    dialog.SelectPage(page);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The store's change reached the scores through the settings commit;
    // what the main window and the session show from it follows here.
    const std::vector<int32_t> &changed = dialog.Applied().Changed;
    // The binary search relies on Changed being sorted in ascending order; in an unsorted list it
    // could miss an id.
    const auto has = [&changed](int32_t id) { return std::binary_search(changed.begin(), changed.end(), id); };
    if (has(sidToolbarCaptions)) {
        // The new value is read from the settings, as Changed holds only ids. With captions the
        // toolbar is arranged with 58 and 52, without them with 42 and 42.
        const bool captions = GetBooleanSetting(*SettingsFile, sidToolbarCaptions);
        ArrangeToolbar(captions ? 58 : 42, captions ? 52 : 42, captions);
    }
    // One call covers both settings, even when interval and folder changed together.
    if (has(sidAutosaveInterval) || has(sidAutosaveFolder))
        session_.ApplyAutosaveSettings();
    if (dialog.LanguageChanged())
        RefreshLanguage();
    // Done after every OK, whatever was changed, provided there is a form to update.
    if (TSongForm *form = Form())
        form->ApplyOptionsToViews();
}
