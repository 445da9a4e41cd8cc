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

enum TSuffix : uint8_t { None, Dots };
enum TFlags : uint8_t { Plain = 0, Hidden = 1, Checkable = 2, Checked = 4, SubMenu = 8 };

struct TItemDef {
    const char *menu;   // the menu the item belongs to; nullptr for the menu bar
    const char *name;   // "-" for a separator
    int32_t textId;     // 0: no text (recent files); -1: a cached undo/redo text
    const char *def;    // default text; nullptr: ".E."
    TSuffix suffix;
    const char *keys;
    uint8_t flags;
};

// The maker's web page; the Help item is hidden while it is empty.
constexpr const char *WebSiteAddress = "";

constexpr TItemDef Items[] = {
    {nullptr, "DateiMenu", 1002, "Datei", None, "", Plain},
    {"DateiMenu", "neuerSong", 1003, "neuer Song", Dots, "", Plain},
    {"DateiMenu", "Songschliessen", 1004, "Song schliessen", None, "", Plain},
    {"DateiMenu", "ShowStartDlg", 1088, nullptr, Dots, "", Plain},
    {"DateiMenu", "-", 0, nullptr, None, "", Plain},
    {"DateiMenu", "LadenMenu", 1005, "laden", Dots, "F3", Plain},
    {"DateiMenu", "SaveMenu", 1006, "speichern", None, "F2", Plain},
    {"DateiMenu", "SaveAsMenu", 1007, "speichern als", Dots, "", Plain},
    {"DateiMenu", "SaveAsTemplateMenu", 1093, "speichern als Vorlage", Dots, "", Plain},
    {"DateiMenu", "InsertSong", 1008, nullptr, Dots, "", Hidden},
    {"DateiMenu", "-", 0, nullptr, None, "", Plain},
    {"DateiMenu", "Exportals", 1009, "Export als", Dots, "", SubMenu},
    {"Exportals", "ExportMIDIMenu", 1010, "Export als MIDI-Datei", Dots, "", Plain},
    {"Exportals", "ExportalsTactomo", 1012, "Export für Tactomo", Dots, "", Plain},
    {"Exportals", "ExportAsYamahaSTY", 1011, "Export als Yamaha-STY", Dots, "", Plain},
    {"Exportals", "ExportPDF", 1013, "drucken als PDF-Datei", Dots, "", Plain},
    {"Exportals", "Export_Fvp_Player", 1014, "drucken als Fvp-Datei", Dots, "", Plain},
    {"DateiMenu", "-", 0, nullptr, None, "", Plain},
    {"DateiMenu", "MenuDrucken", 1015, "drucken", Dots, "", Plain},
    {"DateiMenu", "DruckerEinstellung", 1016, "Drucker Einstellung", Dots, "", Plain},
    {"DateiMenu", "-", 0, nullptr, None, "", Plain},
    {"DateiMenu", "File1", 0, nullptr, None, "", Plain},
    {"DateiMenu", "File2", 0, nullptr, None, "", Plain},
    {"DateiMenu", "File3", 0, nullptr, None, "", Plain},
    {"DateiMenu", "File4", 0, nullptr, None, "", Plain},
    {"DateiMenu", "File5", 0, nullptr, None, "", Plain},
    {"DateiMenu", "-", 0, nullptr, None, "", Plain},
    {"DateiMenu", "Programmverlassen", 1017, "Programm verlassen", None, "Alt+X", Plain},

    {nullptr, "FavoritenMenu", 1018, "Favoriten", None, "", Plain},
    {"FavoritenMenu", "zudenFavoritenhinzufgen", 1019, "zu den Favoriten hinzufügen", Dots, "", Plain},
    {"FavoritenMenu", "Favoritenverwalten", 1020, "Favoriten verwalten", Dots, "", Plain},
    {"FavoritenMenu", "-", 0, nullptr, None, "", Plain},

    {nullptr, "BearbeitenMenu", 5500, nullptr, None, "", Plain},
    {"BearbeitenMenu", "UndoMenu", -1, nullptr, None, "Ctrl+Z", Plain},
    {"BearbeitenMenu", "RedoMenu", -1, nullptr, None, "Ctrl+Y", Plain},
    {"BearbeitenMenu", "dummyRck", -1, nullptr, None, "Alt+Backspace", Hidden},
    {"BearbeitenMenu", "dummywWiederrufen1", -1, nullptr, None, "Shift+Alt+Backspace", Hidden},
    {"BearbeitenMenu", "-", 0, nullptr, None, "", Plain},
    {"BearbeitenMenu", "CopyMenu", 1104, nullptr, Dots, "Ctrl+C", Plain},
    {"BearbeitenMenu", "DeleteCopyMenu", 1105, nullptr, Dots, "Ctrl+X", Plain},
    {"BearbeitenMenu", "InsertMenu", 1106, nullptr, Dots, "Ctrl+V", Plain},
    {"BearbeitenMenu", "DeleteBarsMenu", 1107, nullptr, Dots, "Shift+Del", Plain},
    {"BearbeitenMenu", "-", 0, nullptr, None, "", Plain},
    {"BearbeitenMenu", "InsertEmptyBarsMenu", 1108, nullptr, Dots, "", Plain},
    {"BearbeitenMenu", "ChangeBarStyleMenu", 1109, nullptr, Dots, "", Plain},
    {"BearbeitenMenu", "InsertBeatsMenu", 1110, nullptr, Dots, "", Plain},
    {"BearbeitenMenu", "DeleteBeatsMenu", 1111, nullptr, Dots, "", Plain},
    {"BearbeitenMenu", "-", 0, nullptr, None, "", Plain},
    {"BearbeitenMenu", "Tonart", 1114, nullptr, Dots, "", Plain},
    {"BearbeitenMenu", "TonartInsert", 1115, nullptr, Dots, "", Plain},
    {"BearbeitenMenu", "TonartDelete", 1116, nullptr, Dots, "", Plain},
    {"BearbeitenMenu", "GlobalesTranspose", 1117, nullptr, Dots, "", Plain},

    {nullptr, "ToolsMenu", 1130, nullptr, None, "", Plain},
    {"ToolsMenu", "Songanalyser", 1131, nullptr, Dots, "", Plain},
    {"ToolsMenu", "Guitarchords", 1132, nullptr, Dots, "", Plain},
    {"ToolsMenu", "Harmoniser", 1133, nullptr, Dots, "", Plain},
    {"ToolsMenu", "VentilZuggenerator", 1134, nullptr, Dots, "", Plain},
    {"ToolsMenu", "HarmonikaBassgenarator", 1135, nullptr, Dots, "", Plain},
    {"ToolsMenu", "HarmonikaBegleitGenerator", 1136, nullptr, Dots, "", Plain},
    {"ToolsMenu", "HarmonikaZugDruckGenerator", 1144, nullptr, Dots, "", Hidden},
    {"ToolsMenu", "GlobalesFadeOut", 1137, nullptr, Dots, "", Plain},
    {"ToolsMenu", "-", 0, nullptr, None, "", Plain},
    {"ToolsMenu", "CASMEditor", 1140, nullptr, Dots, "", Plain},
    {"ToolsMenu", "CASMPlayer", 1141, nullptr, Dots, "", Plain},
    {"ToolsMenu", "ScanforBrindoChords", 1138, nullptr, Dots, "", Plain},
    {"ToolsMenu", "-", 0, nullptr, None, "", Plain},
    {"ToolsMenu", "MIDIAnalyserMenu", 1142, nullptr, Dots, "", Plain},
    {"ToolsMenu", "Change_ppQ_Menu", 1143, nullptr, Dots, "", Plain},
    {"ToolsMenu", "StretchMenu", 12984, nullptr, Dots, "", Hidden},

    {nullptr, "NotationsMenu", 1145, nullptr, None, "", Plain},
    {"NotationsMenu", "Einstellungen", 1153, nullptr, Dots, "", Plain},
    {"NotationsMenu", "KeyTransponieren", 1146, nullptr, Dots, "", Plain},
    {"NotationsMenu", "Spureinstellungen", 1148, nullptr, Dots, "", Plain},
    {"NotationsMenu", "Notendarstellung", 1147, nullptr, Dots, "", Plain},
    {"NotationsMenu", "TitelTexte", 1150, nullptr, Dots, "", Plain},
    {"NotationsMenu", "Seiteneinstellungen", 1149, nullptr, Dots, "", Plain},
    {"NotationsMenu", "FindInScore", 15766, nullptr, None, "Ctrl+F", Plain},
    {"NotationsMenu", "-", 0, nullptr, None, "", Plain},
    {"NotationsMenu", "NeuePartiturMenu", 1154, nullptr, Dots, "", Plain},
    {"NotationsMenu", "StimmenSplitMenu", 1151, nullptr, Dots, "", Plain},
    {"NotationsMenu", "Layoutkopieren", 1155, nullptr, Dots, "", Plain},
    // Captioned "delete": deletes the shown arrangement.
    {"NotationsMenu", "LayoutDelete", 1156, nullptr, Dots, "", Plain},

    {nullptr, "AnsichtMenu", 1160, nullptr, None, "", Plain},
    {"AnsichtMenu", "SequenzerMenu", 1161, nullptr, None, "", Plain},
    {"AnsichtMenu", "NotationsblattMenu", 1162, nullptr, None, "", Plain},
    {"AnsichtMenu", "-", 0, nullptr, None, "", Plain},
    {"AnsichtMenu", "ViewMenuMainBttn", 1163, nullptr, None, "", Hidden | Checkable},
    {"AnsichtMenu", "ViewMenuToolTop", 1164, nullptr, None, "", Checkable | Checked},
    {"AnsichtMenu", "ViewMenuToolLeft", 1165, nullptr, None, "", Checkable | Checked},
    {"AnsichtMenu", "-", 0, nullptr, None, "", Plain},
    {"AnsichtMenu", "ViewMainMenuShowMargin", 1210, nullptr, None, "", Checkable},
    {"AnsichtMenu", "ViewMainMenuShowHelpLine", 1211, nullptr, None, "", SubMenu},
    {"ViewMainMenuShowHelpLine", "HelpLineSubNone", 1212, nullptr, None, "", Checkable},
    {"ViewMainMenuShowHelpLine", "-", 0, nullptr, None, "", Plain},
    {"ViewMainMenuShowHelpLine", "HelpLineSubEditHelpLine", 1213, nullptr, Dots, "", Plain},
    {"AnsichtMenu", "-", 0, nullptr, None, "", Plain},
    {"AnsichtMenu", "Zoom1", 1166, nullptr, None, "", Plain},
    {"AnsichtMenu", "Zoom2", 1167, nullptr, None, "", Plain},

    {nullptr, "MIDISetupMenu", 1168, nullptr, None, "", Plain},
    {"MIDISetupMenu", "MIDIIn", 12980, nullptr, Dots, "", Plain},
    {"MIDISetupMenu", "MIDIOut", 12981, nullptr, Dots, "", Plain},
    {"MIDISetupMenu", "-", 0, nullptr, None, "", Plain},
    {"MIDISetupMenu", "MIDIThru", 1169, nullptr, None, "", Checkable},
    {"MIDISetupMenu", "MIDIThruInstument", 1182, nullptr, Dots, "", Plain},
    {"MIDISetupMenu", "StepRecording", 1170, nullptr, Dots, "", Plain},
    {"MIDISetupMenu", "-", 0, nullptr, None, "", Plain},
    {"MIDISetupMenu", "SetupMTC", 1178, nullptr, Dots, "", Plain},
    {"MIDISetupMenu", "MTCReceive", 1179, nullptr, None, "", Plain},
    {"MIDISetupMenu", "MTCSend", 1180, nullptr, None, "", Plain},
    {"MIDISetupMenu", "MTCStop", 1181, nullptr, None, "", Plain},
    {"MIDISetupMenu", "-", 0, nullptr, None, "", Plain},
    {"MIDISetupMenu", "Metronom", 1171, nullptr, Dots, "", Plain},
    {"MIDISetupMenu", "MetaEvents", 1175, nullptr, Dots, "", Plain},
    {"MIDISetupMenu", "RecordingEinstellungen", 1176, nullptr, Dots, "", Plain},
    {"MIDISetupMenu", "-", 0, nullptr, None, "", Plain},
    {"MIDISetupMenu", "Volumenaktualisieren", 1172, nullptr, None, "", Plain},
    {"MIDISetupMenu", "Ctrlaktualisieren", 1173, nullptr, None, "", Plain},
    {"MIDISetupMenu", "Tempoaktualisieren", 1174, nullptr, None, "", Plain},

    {nullptr, "ExtrasMenu", 1021, nullptr, None, "", Plain},
    {"ExtrasMenu", "DateiVerknpfung", 1027, nullptr, Dots, "", Plain},
    {"ExtrasMenu", "StyleVerwaltung", 1028, nullptr, Dots, "", Plain},
    {"ExtrasMenu", "NotenMap", 1029, nullptr, Dots, "", Plain},
    {"ExtrasMenu", "HarmonikaMap", 1030, nullptr, Dots, "", Plain},
    {"ExtrasMenu", "GuitarTABLib", 1033, nullptr, Dots, "", Plain},
    {"ExtrasMenu", "-", 0, nullptr, None, "", Plain},
    {"ExtrasMenu", "FreierText", 1031, nullptr, Dots, "", Plain},
    {"ExtrasMenu", "GrafikRechteck", 1032, nullptr, Dots, "", Plain},
    {"ExtrasMenu", "NoteSpacesMenu", 1034, nullptr, Dots, "", Plain},
    {"ExtrasMenu", "SaveLibMenu", 12985, nullptr, Dots, "", Plain},
    {"ExtrasMenu", "RestoreLibMenu", 12986, nullptr, Dots, "", Hidden},
    {"ExtrasMenu", "-", 0, nullptr, None, "", Plain},
    {"ExtrasMenu", "Optionen", 1035, nullptr, Dots, "Alt+A", Plain},

    {nullptr, "HilfeMenu", 1038, nullptr, None, "", Plain},
    {"HilfeMenu", "HilfeInhaltMenu", 1039, nullptr, None, "F1", Plain},
    {"HilfeMenu", "-", 0, nullptr, None, "", Plain},
    {"HilfeMenu", "WebSiteMenu", 1001, nullptr, None, "", Plain},
    {"HilfeMenu", "-", 0, nullptr, None, "", Plain},
    {"HilfeMenu", "ProgrammInfo", 1042, nullptr, None, "", Plain},
};

// Commands whose work exists; the others stay disabled until it does, so
// that no enabled command only says it is not offered.
const std::set<std::string, std::less<>> &BuiltCommands()
{
    static const std::set<std::string, std::less<>> built{
        // Menus and submenus themselves.
        "DateiMenu", "FavoritenMenu", "BearbeitenMenu", "ToolsMenu", "NotationsMenu", "AnsichtMenu",
        "MIDISetupMenu", "ExtrasMenu", "HilfeMenu", "Exportals", "ViewMainMenuShowHelpLine",
        // File
        "neuerSong", "Songschliessen", "LadenMenu", "SaveMenu", "SaveAsMenu", "SaveAsTemplateMenu", "ExportMIDIMenu",
        "ExportAsYamahaSTY",
        "File1", "File2", "File3", "File4", "File5", "Programmverlassen",
        // Edit: undo and redo go to the song window.
        "UndoMenu", "RedoMenu", "dummyRck", "dummywWiederrufen1",
        // Edit and notation commands on the whole song.
        "Tonart", "TonartInsert", "TonartDelete", "GlobalesTranspose", "LayoutDelete", "Layoutkopieren",
        "NeuePartiturMenu",
        // Edit: the bar commands on bars of the whole song.
        "CopyMenu", "DeleteCopyMenu", "InsertMenu", "DeleteBarsMenu", "InsertEmptyBarsMenu", "ChangeBarStyleMenu",
        "InsertBeatsMenu", "DeleteBeatsMenu", "Change_ppQ_Menu",
        // Tools: the analysers and the chord tools.
        "Songanalyser", "Guitarchords", "ScanforBrindoChords", "MIDIAnalyserMenu", "CASMPlayer",
        "CASMEditor",
        // View
        "SequenzerMenu", "NotationsblattMenu", "ViewMenuMainBttn", "ViewMenuToolTop", "ViewMenuToolLeft",
        "ViewMainMenuShowMargin", "Zoom1", "Zoom2", "ViewMainMenuShowHelpLine", "HelpLineSubNone",
        // Extras, Help; the program options and the pages opened on their own.
        "Optionen", "FreierText", "GrafikRechteck", "NoteSpacesMenu", "HelpLineSubEditHelpLine", "NotenMap",
        "DateiVerknpfung", "SaveLibMenu", "RestoreLibMenu", "HilfeInhaltMenu", "WebSiteMenu", "ProgrammInfo",
        // The style manager on the style directory and the favourites.
        "StyleVerwaltung", "zudenFavoritenhinzufgen", "Favoritenverwalten",
        // Toolbar
        "NewBttn", "LoadBttn", "SaveBttn", "ShowTapeBttn", "ShowScoreButton", "UndoBttn", "RedoBttn", "ZoomOutBttn",
        "ZoomInBttn", "StartBttn", "CloseBttn",
        // Transport and the MIDI set-up items that need no dialog.
        "PlayBttn", "StopBttn", "RecordBttn", "BackToStartBttn", "TempoBttn", "MIDIThru", "MTCReceive", "MTCSend",
        "MTCStop", "Volumenaktualisieren", "Tempoaktualisieren", "Ctrlaktualisieren",
        // The MIDI set-up dialogs.
        "MIDIIn", "MIDIOut", "LibraryBttn", "MIDIThruInstument", "Metronom", "MetaEvents", "SetupMTC", "StepRecording",
        // Printing, the PDF export of extracts and the score's Extras commands.
        "MenuDrucken", "DruckerEinstellung", "ShowPrintBttn", "ExportPDF", "GuitarTABLib",
        // The score options by page.
        "Einstellungen", "KeyTransponieren", "Spureinstellungen", "Notendarstellung", "TitelTexte",
        "Seiteneinstellungen", "FindInScore",
        // Not here until their work is: the tools, the voice split, the note
        // and accordion maps, the recording settings, the player export and
        // the start window, whose own content comes later.
    };
    return built;
}

// The desktop's standard keys beside the program's own, shown first in the
// menus (redo keeps Ctrl+Y there); they are free everywhere in the program
// (no hot key or item binds them).
constexpr std::pair<const char *, const char *> DesktopKeys[] = {
    {"neuerSong", "Ctrl+N"},  {"LadenMenu", "Ctrl+O"},     {"SaveMenu", "Ctrl+S"},
    {"SaveAsMenu", "Ctrl+Shift+S"}, {"MenuDrucken", "Ctrl+P"}, {"Songschliessen", "Ctrl+W"},
    {"Programmverlassen", "Ctrl+Q"}, {"RedoMenu", "Ctrl+Shift+Z"},
};

} // namespace

bool TVanto::CommandBuilt(const std::string &name)
{
    return BuiltCommands().count(name) > 0;
}

void TVanto::BuildMenus()
{
    for (const TItemDef &item : Items) {
        const std::string name = item.name;
        if (!item.menu || (item.flags & SubMenu)) {
            QWidget *parent = item.menu ? static_cast<QWidget *>(menus_.at(item.menu)) : menuBar();
            auto *menu = new QMenu(parent);
            menu->setObjectName(QString::fromLatin1(item.name));
            menu->menuAction()->setObjectName(QString::fromLatin1(item.name));
            if (item.menu)
                menus_.at(item.menu)->addMenu(menu);
            else
                menuBar()->addMenu(menu);
            menus_[name] = menu;
            actions_[name] = menu->menuAction();
            continue;
        }
        QMenu *menu = menus_.at(item.menu);
        if (name == "-") {
            menu->addSeparator();
            continue;
        }
        auto *action = new QAction(menu);
        action->setObjectName(QString::fromLatin1(item.name));
        if (*item.keys)
            action->setShortcut(QKeySequence(QString::fromLatin1(item.keys)));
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
        actions_[name] = action;
    }
    actions_.at("WebSiteMenu")->setVisible(*WebSiteAddress != '\0');
    for (const auto &[name, key] : DesktopKeys) {
        QAction *action = actions_.at(name);
        QList<QKeySequence> keys = action->shortcuts();
        if (std::string(name) == "RedoMenu")
            keys.append(QKeySequence(QString::fromLatin1(key)));
        else
            keys.prepend(QKeySequence(QString::fromLatin1(key)));
        action->setShortcuts(keys);
    }
    // The Edit menu names what cut, copy and paste do in the view as it opens.
    connect(menus_.at("BearbeitenMenu"), &QMenu::aboutToShow, this, [this] {
        if (TSongForm *form = Form())
            form->UpdateEditMenus();
    });
    // F10 opens the menu bar at its first title, as the desktops do.
    auto *menuKey = new QAction(this);
    menuKey->setObjectName(QStringLiteral("MenuBarKey"));
    menuKey->setShortcut(QKeySequence(Qt::Key_F10));
    connect(menuKey, &QAction::triggered, this, [this] {
        for (QAction *title : menuBar()->actions())
            if (title->isVisible() && title->isEnabled()) {
                menuBar()->setActiveAction(title);
                return;
            }
    });
    addAction(menuKey);
    // F6 and Shift+F6 go round the panes: the toolbar and the song's views.
    for (const bool back : {false, true}) {
        auto *paneKey = new QAction(this);
        paneKey->setObjectName(back ? QStringLiteral("PaneBackKey") : QStringLiteral("PaneKey"));
        paneKey->setShortcut(back ? QKeySequence(Qt::SHIFT | Qt::Key_F6) : QKeySequence(Qt::Key_F6));
        connect(paneKey, &QAction::triggered, this, [this, back] { FocusNextPane(back); });
        addAction(paneKey);
    }
}

void TVanto::FocusNextPane(bool back)
{
    QWidget *pane = NextPane(*this, QApplication::focusWidget(), back);
    if (pane == mainPanel_) {
        // The toolbar's buttons take no Tab stop: the pane's focus goes to the first one.
        if (TC2_SpeedBttn *first = NextToolbarButton(nullptr, false))
            first->setFocus(Qt::TabFocusReason);
        return;
    }
    if (pane)
        FocusPane(*pane);
}

TC2_SpeedBttn *TVanto::NextToolbarButton(const QWidget *from, bool back) const
{
    std::vector<TC2_SpeedBttn *> shown;
    for (const auto &[name, button] : buttons_)
        if (button->parentWidget() == mainPanel_ && button->isVisible() && button->isEnabled())
            shown.push_back(button);
    if (shown.empty())
        return nullptr;
    std::sort(shown.begin(), shown.end(), [](const QWidget *a, const QWidget *b) {
        return std::pair(a->y(), a->x()) < std::pair(b->y(), b->x());
    });
    const auto at = std::find(shown.begin(), shown.end(), from);
    if (at == shown.end())
        return shown.front();
    const size_t index = size_t(at - shown.begin());
    return shown[back ? (index + shown.size() - 1) % shown.size() : (index + 1) % shown.size()];
}

void TVanto::MarkAccelerators()
{
    // Alt+letter belongs to the window's shortcuts and buttons before the titles.
    QString reserved;
    auto reserve = [&](const QKeySequence &key) {
        if (key.count() == 1 && key[0].keyboardModifiers() == Qt::AltModifier) {
            const int code = key[0].key();
            if ((code >= Qt::Key_A && code <= Qt::Key_Z) || (code >= Qt::Key_0 && code <= Qt::Key_9))
                reserved += QChar(code).toLower();
        }
    };
    for (const auto &[name, action] : actions_)
        for (const QKeySequence &key : action->shortcuts())
            reserve(key);
    for (const auto &[name, button] : buttons_)
        reserve(QKeySequence::mnemonic(ToQString(button->Caption())));
    MarkMenuBarAccelerators(*menuBar(), reserved);
}

void TVanto::TranslateMenus()
{
    QFont font = this->font();
    SetLanguageCharset(font, SettingsFile.get());
    setFont(font);
    const std::string undo = TranslateE(1101), redo = TranslateE(1102);
    for (const TItemDef &item : Items) {
        if (std::string(item.name) == "-" || item.textId == 0)
            continue;
        std::string text;
        if (item.textId == -1) {
            const std::string name = item.name;
            text = name == "UndoMenu" || name == "dummyRck" ? undo : redo;
        } else {
            text = item.def ? Translate(item.textId, item.def) : TranslateE(item.textId);
        }
        if (item.suffix == Dots)
            text += "...";
        actions_.at(item.name)->setText(ToQString(text));
    }
    TranslateToolbar();
    for (const int id : {12152, 12178, 12179})
        cachedTexts_[std::to_string(id)] = TranslateE(id);
    RebuildWindowMenu();
    MarkAccelerators();
}

void TVanto::UpdateRecentFilesMenu()
{
    for (int i = 0; i < 5; ++i) {
        QAction *action = actions_.at("File" + std::to_string(i + 1));
        const std::string name = FileHistory && i < FileHistory->Count() ? FileHistory->FileNameAt(i) : std::string();
        action->setText(QStringLiteral("&%1 ").arg(i + 1) + LiteralMenuText(ToQString(name)));
        action->setVisible(!name.empty());
    }
}

std::vector<std::string> TVanto::CommandNames() const
{
    std::vector<std::string> names;
    for (const auto &[name, action] : actions_)
        names.push_back(name);
    for (const auto &[name, button] : buttons_)
        names.push_back(name);
    return names;
}

std::string WebSitePage()
{
    return WebSiteAddress;
}

// ---- The program options ----

bool TVanto::OptionsCommand(const std::string &name)
{
    static constexpr std::pair<const char *, int> Pages[] = {
        {"Optionen", TOptionenDialog::pgGeneralTop}, {"FreierText", TOptionenDialog::pgFonts},
        {"GrafikRechteck", TOptionenDialog::pgGraphics}, {"NoteSpacesMenu", TOptionenDialog::pgSpacing},
        {"HelpLineSubEditHelpLine", TOptionenDialog::pgHelpLines}, {"NotenMap", TOptionenDialog::pgDrumMap},
    };
    for (const auto &[command, page] : Pages)
        if (name == command) {
            ShowOptions(page);
            return true;
        }
    return false;
}

void TVanto::ShowOptions(int page)
{
    TOptionenDialog dialog(this);
    dialog.SelectPage(page);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The store's change reached the scores through the settings commit;
    // what the main window and the session show from it follows here.
    const std::vector<int32_t> &changed = dialog.Applied().Changed;
    const auto has = [&changed](int32_t id) { return std::binary_search(changed.begin(), changed.end(), id); };
    if (has(sidToolbarCaptions)) {
        const bool captions = GetBooleanSetting(*SettingsFile, sidToolbarCaptions);
        ArrangeToolbar(captions ? 58 : 42, captions ? 52 : 42, captions);
    }
    if (has(sidAutosaveInterval) || has(sidAutosaveFolder))
        session_.ApplyAutosaveSettings();
    if (dialog.LanguageChanged())
        RefreshLanguage();
    if (TSongForm *form = Form())
        form->ApplyOptionsToViews();
}
