// The score editor form's popup menus: the editors' menus with the snap
// grid, the bar menu, the hidden-bars menu, the object and bar-info menus,
// and the page export with its page chooser; the single-event dialog for a
// marked chord, lyric or karaoke entry.
#include "scoreeditor/forms/scoreformkeys.h"

#include "controls/controlstyle.h"
#include "controls/dialogs/filedialogs.h"
#include "controls/dialogs/messagedlg.h"
#include "controls/panels/tabcontrol.h"
#include "controls/buttons/textbttn.h"
#include "controls/widgethelpers.h"
#include "document/markedlist.h"
#include "document/song.h"
#include "editing/globaloperations.h"
#include "editing/songedit.h"
#include "editing/scoresymbols.h"
#include "editing/events/textoperations.h"
#include "editing/undocaptions.h"
#include "editing/undorecords.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/settingsids.h"
#include "foundation/textfuncs.h"
#include "foundation/translate.h"
#include "scoreeditor/output/pageoutput.h"
#include "scoreeditor/commands/scorecommands.h"
#include "scoreeditor/page/scoreeditor.h"
#include "scoreeditor/forms/scoreeditorform.h"
#include "scoreeditor/forms/scoreform.h"
#include "scoreeditor/tools/scoretoolboxes.h"
#include "sequencer/eventlist/eventdlg.h"
#include "song/document/clips.h"
#include "song/document/part.h"
#include "song/document/startglobals.h"
#include "song/document/track.h"
#include "song/events/counters.h"
#include "song/events/inlinecodes.h"
#include "song/maps/timesigmap.h"

#include <QAction>
#include <QGroupBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>

#include <algorithm>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace {

// The item starts without a caption. Its object name is the key by which TranslateCaptions finds
// the text later, so it must be spelled as in PopupItemTexts.
QAction *AddMenuItem(QMenu *menu, const char *name)
{
    QAction *item = menu->addAction(QString());
    item->setObjectName(QString::fromLatin1(name));
    return item;
}

void SetItemText(QAction *item, int textId, const char *suffix = "")
{
    item->setText(ToQString(TranslateE(textId) + suffix));
}

// Items whose commands come with the bar properties, the score options and
// the object dialogs: shown, never enabled yet.
void KeepDisabled(QAction *item)
{
    item->setEnabled(false);
    item->setProperty("later", true);
}

void ShowNotOffered(TScoreEditorForm &form) { ShowMessageBoxById(&form, 12150, 12217, 0); }

// The folder of a path up to and including its last separator.
std::string FolderOfPath(const std::string &path)
{
    // "/a/b.svg" gives "/a/", with the separator kept. A path without one gives an empty string,
    // which ExportPage treats as no remembered folder the next time.
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

// ---- The page chooser ----

TExportPageDlg::TExportPageDlg(QWidget *owner) : QDialog(owner)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(240, 250);
    PrintPanel = new QGroupBox(this);
    PrintPanel->setGeometry(8, 6, 224, 196);
    ListBox1 = new QListWidget(PrintPanel);
    ListBox1->setGeometry(10, 20, 204, 166);
    ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    PrintBtn = new TC2_TextBttn(this);
    PrintBtn->setGeometry(40, 212, 90, 25);
    // Result 1 is the one that ExportPageNumber accepts as a choice. The abort button's 3 and the
    // 0 of Escape both lead to no page.
    PrintBtn->SetModalResult(1);
    PrintBtn->SetDefault(true);
    AbortBttn = new TC2_TextBttn(this);
    AbortBttn->setGeometry(138, 212, 90, 25);
    AbortBttn->SetModalResult(3);
    AbortBttn->SetCancel(true);
    setWindowTitle(ToQString(Translate(12965, "E..")));
    PrintPanel->setTitle(ToQString(Translate(12956, "E..")));
    NameForReaders(*ListBox1, 12956);
    AbortBttn->SetCaption(Translate(7101, "E.."));
    PrintBtn->SetCaption(Translate(12966, "E.."));
    // A double click on a page ends the dialog with the print button's result.
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this] { done(1); });
    // The geometry above is given unscaled, so the scaling has to follow once the controls are
    // placed.
    ScaleForm(this, FontScale(font()));
}

void TExportPageDlg::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        done(0);
        return;
    }
    QDialog::keyPressEvent(event);
}

// ---- The menus ----

namespace {

// A popup item's command: its name, the id of its text and the characters
// its caption adds to the text.
struct TPopupItemText {
    // The name ties three places together: this table, the command in MakeCommandTable and the
    // item's object name. A name changed in one of them loses its caption or its action, so odd
    // spellings have to be kept.
    const char *Id;
    int32_t TextId;
    // Added after the translated text, so it is not part of the translation. The command table
    // receives the text id without it.
    const char *Suffix;
};

// Rows are found by name and their order is free. The four HidePickShow rows share one text, as
// ShowHiddenBarsMenu puts the number of bars into it at each call.
constexpr TPopupItemText PopupItemTexts[] = {
    // The page editor's menu: its mode and snap items do nothing.
    {"EinfgeModus1", 5614, ""}, {"LschModus1", 5615, ""}, {"SelektierModus1", 5616, ""},
    {"N4telRaster1", 5635, ""}, {"N4telTRaster1", 5636, ""}, {"N8telRaster1", 5637, ""},
    {"N8telTRaster1", 5638, ""}, {"N16telRaster1", 5639, ""}, {"N16telTRaster1", 5640, ""},
    {"N32telRaster1", 5641, ""}, {"Eigeschaften1", 5642, "..."},
    // The bar menu.
    {"TaktEigenschaften", 5649, "..."}, {"Takteausblenden", 5645, ""}, {"Takteeinblenden", 5646, ""},
    {"TaktekopierenMenu", 5620, "..."}, {"TakteauschneidenMenu", 5621, "..."},
    {"ZwischenablageeinfgenMenu", 5622, "..."}, {"TakteDeleteMenu", 5644, ""}, {"LeertakteeinfgenMenu", 5623, "..."},
    {"Linienumbrucheinfgen", 5647, ""}, {"Linienumbruchaufheben", 5648, ""}, {"Seitenumbrucheinfgen", 5659, ""},
    {"Begleitgenerator", 5624, "..."}, {"Harmoniser", 5626, "..."}, {"VentilZuggenerator", 5625, "..."},
    {"HarmonikabeschriftungPopup", 5628, "..."}, {"HarmonikaBegleitGeneratorPopop", 5629, "..."},
    {"TransponierenPopup", 5630, "..."},
    // The hidden-bars menu, whose captions count the bars.
    {"HidePickDeleteLineFeed", 5648, ""}, {"HidePickShowAllBars", 5646, ""}, {"HidePickShow_4_Bars", 5651, ""},
    {"HidePickShow_8_Bars", 5651, ""}, {"HidePickShow_16_Bars", 5651, ""}, {"HidePickShow_32_Bars", 5651, ""},
    // The page objects' menu.
    {"NachvornMenu", 5652, ""}, {"NachhintenMenu", 5653, ""}, {"DeleteMenu", 5654, ""},
    {"EigenschaftenMenu", 5642, "..."},
    // The bar-info menu.
    {"ShowBarInfo", 5924, ".."}, {"DeleteBarInfo", 5925, ""},
    // The page export.
    {"ExportToFile", 5657, ""}, {"ExportToClipbard", 5658, ""}, {"ExportToSVG", 17170, "..."},
    {"ExportToWOXEMF", 17171, "..."},
};

// The text of a popup item, the snap items' among them; null for none.
const TPopupItemText *PopupItemText(std::string_view id)
{
    for (const TPopupItemText &text : PopupItemTexts)
        if (id == text.Id)
            return &text;
    return nullptr;
}

// The snap items keep their ids in SnapItemTable, so that table is searched first: "Snap8tel"
// gives 5637 from there, "N8telRaster1" the same number from PopupItemTexts. An unknown name gives
// 0.
int32_t PopupTextId(std::string_view id)
{
    for (const TSnapItem &item : SnapItems())
        if (id == item.Name)
            return item.TextId;
    const TPopupItemText *text = PopupItemText(id);
    return text ? text->TextId : 0;
}

// The hidden-bars menu's steps: a number of bars to show and its item.
constexpr std::pair<int32_t, const char *> ShowBarSteps[] = {
    {4, "HidePickShow_4_Bars"}, {8, "HidePickShow_8_Bars"}, {16, "HidePickShow_16_Bars"}, {32, "HidePickShow_32_Bars"}};

} // namespace

// Builds one command for each item name. The handlers ask the form for its editor when they run,
// not now, so the table stays valid while editors come and go, and a handler that needs a missing
// editor does nothing.
TCommandTable TScoreFormMenus::MakeCommandTable()
{
    std::vector<TCommand> commands;
    // The text id is looked up from the name, so an item's text must be in one of the two tables
    // before its command is added. Leaving out the last argument passes an empty condition.
    auto add = [&commands](const char *id, std::function<void()> run, std::function<bool()> enabled = {}) {
        commands.push_back({id, PopupTextId(id), std::move(run), std::move(enabled)});
    };
    // Items whose commands come with the bar properties, the score options
    // and the object dialogs: shown, never enabled yet.
    auto notOffered = [this] { ShowNotOffered(form_); };
    auto never = [] { return false; };

    // The number is captured by value, as the loop variable is gone by the time an item is
    // clicked.
    for (size_t i = 0; i < SnapItems().size(); ++i)
        add(SnapItems()[i].Name, [this, i] { SnapItemClick(int(i)); });
    // These items have empty handlers, so that a click on them still finds a command of its name.
    for (const char *id : {"EinfgeModus1", "LschModus1", "SelektierModus1", "N4telRaster1", "N4telTRaster1",
                           "N8telRaster1", "N8telTRaster1", "N16telRaster1", "N16telTRaster1", "N32telRaster1"})
        add(id, [] {});
    add("Eigeschaften1", [this] { form_.ShowScoreOptions(0, -1); });

    add("TaktEigenschaften", [this] { form_.ShowBarProperties(false); });
    // The hide and show commands lay the editor out again themselves.
    add("Takteausblenden", [this] {
        if (TScoreEditorBase *editor = form_.ActiveEditor())
            HideSelectedBars(*editor);
    });
    // The -1 asks for all the hidden bars, as it does for HidePickShowAllBars further down.
    add("Takteeinblenden", [this] {
        if (TScoreEditorBase *editor = form_.ActiveEditor())
            ShowHiddenBars(*editor, -1);
    });
    const std::pair<const char *, int> barCommands[] = {{"TaktekopierenMenu", sbcCopy},
                                                        {"TakteauschneidenMenu", sbcCut},
                                                        {"ZwischenablageeinfgenMenu", sbcPaste},
                                                        {"TakteDeleteMenu", sbcDelete},
                                                        {"LeertakteeinfgenMenu", sbcInsertEmpty}};
    // The command number is copied into the handler. The array and the loop's entry live only
    // until this method returns, so a captured reference would dangle.
    for (const auto &entry : barCommands)
        add(entry.first, [this, command = entry.second] {
            // The score panel of the sequencer view leaves bars to the sequencer.
            if (form_.Owner().ViewMode() != 3)
                form_.Owner().BarCommand(command);
        });
    // Breaks are one undo step each, the pages laid out again by the editor.
    const auto breakCommand = [this](bool (TScoreEditorBase::*command)()) {
        // The inner handler copies the member pointer and calls it on the page editor. With the
        // line editor active there is no page editor, and the break commands do nothing.
        return [this, command] {
            if (TScoreEditor *editor = form_.PageEditor())
                (editor->*command)();
        };
    };
    add("Linienumbrucheinfgen", breakCommand(&TScoreEditorBase::InsertLineBreak));
    add("Linienumbruchaufheben", breakCommand(&TScoreEditorBase::RemoveBreak));
    add("Seitenumbrucheinfgen", breakCommand(&TScoreEditorBase::InsertPageBreak));
    for (const char *id : {"Begleitgenerator", "Harmoniser", "VentilZuggenerator", "HarmonikabeschriftungPopup",
                           "HarmonikaBegleitGeneratorPopop", "TransponierenPopup"})
        add(id, notOffered, never);

    add("HidePickDeleteLineFeed", [this] {
        if (TScoreEditor *page = form_.PageEditor())
            page->RemoveBreak();
    });
    // Makes a handler for a fixed number of bars, so the menu's steps and the "all" item share one
    // body. The number is copied into each handler.
    const auto showBars = [this](int32_t n) {
        return [this, n] {
            if (TScoreEditorBase *editor = form_.ActiveEditor())
                ShowHiddenBars(*editor, n);
        };
    };
    add("HidePickShowAllBars", showBars(-1));
    // Taken from the same list that ShowHiddenBarsMenu builds its items from, so a step added
    // there gets both its item and its command. Its text still needs a row in PopupItemTexts.
    for (const auto &step : ShowBarSteps)
        add(step.second, showBars(step.first));

    add("NachvornMenu", [this] {
        if (TScoreEditor *editor = form_.PageEditor())
            editor->ReorderMarkedObjects(+1);
    });
    add("NachhintenMenu", [this] {
        if (TScoreEditor *editor = form_.PageEditor())
            editor->ReorderMarkedObjects(-1);
    });
    add("DeleteMenu", [this] {
        if (TScoreEditorBase *editor = form_.ActiveEditor()) {
            editor->DeleteSelection();
            form_.ToolBoxes().RefreshLeftTool();
        }
    });
    add("EigenschaftenMenu", [this] {
        // Page objects open their properties; a chord, lyric or karaoke entry the event dialog.
        TScoreEditor *editor = form_.PageEditor();
        // The count is tested before the first mark is read. Looking at one mark is enough,
        // because ShowObjectPopup enables this item for page objects alone or for a single text.
        if (editor && editor->Selection().Count() > 0 && editor->Selection().Marked(0)->Kind == mkFreeObject)
            editor->EditMarkedObject();
        else
            form_.EditTextEvent();
    });

    add("ShowBarInfo", [this] { form_.ShowBarProperties(true); });
    add("DeleteBarInfo", [this] {
        TScoreEditorBase *editor = form_.ActiveEditor();
        const TGraficCharCounter *entry = nullptr;
        // BarSettingsAtHit fills entry, and both its result and the pointer are tested before the
        // pointer is followed. Returning here, before TSongEdit is made, means that a click beside
        // the settings opens no edit.
        if (!editor || !editor->Song() || !editor->BarSettingsAtHit(entry) || !entry)
            return;
        TSongEdit edit(*editor->Song(), ucDeleteBarSettings);
        edit.AddAlways(DoSymbolEventEdit(edit.Song(), eaDeleteSymbol, editor->CurrentArrangement(), nullptr, *entry));
        edit.Commit();
    });

    // Both file items run the same export, which writes SVG. The clipboard item passes false,
    // which skips the file question and leaves the path empty.
    add("ExportToFile", [this] { ExportPage(true); });
    add("ExportToSVG", [this] { ExportPage(true); });
    add("ExportToClipbard", [this] { ExportPage(false); });
    // Refused twice over: the command's condition is false, and the constructor disables the menu
    // item through KeepDisabled.
    add("ExportToWOXEMF", notOffered, never);
    return TCommandTable(std::move(commands));
}

// The name serves as object name and as command id. It is copied into a string for the handler,
// which runs long after this call, and the command is looked up at each click.
QAction *TScoreFormMenus::AddCommandItem(QMenu *menu, const char *name)
{
    QAction *item = AddMenuItem(menu, name);
    const std::string id = name;
    connect(item, &QAction::triggered, this, [this, id] { commands_.Run(id); });
    return item;
}

// TranslateCaptions walks this list during construction, so a menu named here has to be created
// before the constructor reaches that call.
std::vector<QMenu *> TScoreFormMenus::PopupMenus() const
{
    return {LinePopupMenu, PopupMenu, BarPopupMenu, HidePickPopupMenu, EigenschaftenPopup, BarInfoMenu,
            EMFExportPopupMenu};
}

// The form is the Qt parent of this object and of each menu, and so deletes them. The items are
// created without captions, which the closing call to TranslateCaptions fills in.
TScoreFormMenus::TScoreFormMenus(TScoreEditorForm &form) : QObject(&form), form_(form)
{
    commands_ = MakeCommandTable();

    LinePopupMenu = new QMenu(&form);
    LinePopupMenu->setObjectName(QStringLiteral("LinePopupMenu"));
    for (size_t i = 0; i < Snap.size(); ++i) {
        // The loop runs over the Snap array but reads SnapItemTable by the same number, so the
        // table may not have fewer rows than the array has places.
        const std::string id = SnapItems()[i].Name;
        Snap[i] = AddMenuItem(LinePopupMenu, SnapItems()[i].Name);
        Snap[i]->setCheckable(true);
        // The form decides the checks: the item's own toggle is taken back first.
        connect(Snap[i], &QAction::triggered, this, [this, i, id](bool checked) {
            // A click on an unchecked item arrives with checked true, and the item is set back to
            // false. SnapItemClick then checks it if there is a line editor; if not, the display
            // stays as it was. setChecked does not emit triggered, so this handler is not entered
            // again.
            Snap[i]->setChecked(!checked);
            commands_.Run(id);
        });
    }
    // The eighth is the grid at the start. ApplySnapGrid reads the checked item, so this check
    // also decides the first snap length it sets.
    Snap[2]->setChecked(true);

    PopupMenu = new QMenu(&form);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    for (const char *name : {"EinfgeModus1", "LschModus1", "SelektierModus1"})
        AddCommandItem(PopupMenu, name);
    PopupMenu->addSeparator();
    for (const char *name : {"N4telRaster1", "N4telTRaster1", "N8telRaster1", "N8telTRaster1", "N16telRaster1",
                             "N16telTRaster1", "N32telRaster1"})
        AddCommandItem(PopupMenu, name)->setCheckable(true);
    PopupMenu->addSeparator();
    Eigeschaften1 = AddCommandItem(PopupMenu, "Eigeschaften1");

    BarPopupMenu = new QMenu(&form);
    BarPopupMenu->setObjectName(QStringLiteral("BarPopupMenu"));
    TaktEigenschaften = AddCommandItem(BarPopupMenu, "TaktEigenschaften");
    BarPopupMenu->addSeparator();
    Takteausblenden = AddCommandItem(BarPopupMenu, "Takteausblenden");
    Takteeinblenden = AddCommandItem(BarPopupMenu, "Takteeinblenden");
    BarPopupMenu->addSeparator();
    TaktekopierenMenu = AddCommandItem(BarPopupMenu, "TaktekopierenMenu");
    TakteauschneidenMenu = AddCommandItem(BarPopupMenu, "TakteauschneidenMenu");
    ZwischenablageeinfgenMenu = AddCommandItem(BarPopupMenu, "ZwischenablageeinfgenMenu");
    TakteDeleteMenu = AddCommandItem(BarPopupMenu, "TakteDeleteMenu");
    LeertakteeinfgenMenu = AddCommandItem(BarPopupMenu, "LeertakteeinfgenMenu");
    BarPopupMenu->addSeparator();
    Linienumbrucheinfgen = AddCommandItem(BarPopupMenu, "Linienumbrucheinfgen");
    Linienumbruchaufheben = AddCommandItem(BarPopupMenu, "Linienumbruchaufheben");
    Seitenumbrucheinfgen = AddCommandItem(BarPopupMenu, "Seitenumbrucheinfgen");
    BarPopupMenu->addSeparator();
    Begleitgenerator = AddCommandItem(BarPopupMenu, "Begleitgenerator");
    Harmoniser = AddCommandItem(BarPopupMenu, "Harmoniser");
    VentilZuggenerator = AddCommandItem(BarPopupMenu, "VentilZuggenerator");
    HarmonikabeschriftungPopup = AddCommandItem(BarPopupMenu, "HarmonikabeschriftungPopup");
    HarmonikaBegleitGeneratorPopop = AddCommandItem(BarPopupMenu, "HarmonikaBegleitGeneratorPopop");
    TransponierenPopup = AddCommandItem(BarPopupMenu, "TransponierenPopup");

    // Left empty here, as ShowHiddenBarsMenu fills it for each click.
    HidePickPopupMenu = new QMenu(&form);
    HidePickPopupMenu->setObjectName(QStringLiteral("HidePickPopupMenu"));

    EigenschaftenPopup = new QMenu(&form);
    EigenschaftenPopup->setObjectName(QStringLiteral("EigenschaftenPopup"));
    NachvornMenu = AddCommandItem(EigenschaftenPopup, "NachvornMenu");
    NachhintenMenu = AddCommandItem(EigenschaftenPopup, "NachhintenMenu");
    DeleteMenu = AddCommandItem(EigenschaftenPopup, "DeleteMenu");
    EigenschaftenPopup->addSeparator();
    EigenschaftenMenu = AddCommandItem(EigenschaftenPopup, "EigenschaftenMenu");

    BarInfoMenu = new QMenu(&form);
    BarInfoMenu->setObjectName(QStringLiteral("BarInfoMenu"));
    ShowBarInfo = AddCommandItem(BarInfoMenu, "ShowBarInfo");
    DeleteBarInfo = AddCommandItem(BarInfoMenu, "DeleteBarInfo");

    EMFExportPopupMenu = new QMenu(&form);
    EMFExportPopupMenu->setObjectName(QStringLiteral("EMFExportPopupMenu"));
    ExportToFile = AddCommandItem(EMFExportPopupMenu, "ExportToFile");
    ExportToClipbard = AddCommandItem(EMFExportPopupMenu, "ExportToClipbard");
    ExportToSVG = AddCommandItem(EMFExportPopupMenu, "ExportToSVG");
    ExportToWOXEMF = AddCommandItem(EMFExportPopupMenu, "ExportToWOXEMF");
    KeepDisabled(ExportToWOXEMF);
    // The page tabs offer the export.
    TC2_WOXTabControl *tabs = form.PageControl();
    // Qt sends customContextMenuRequested under this policy alone. The tabs must exist before the
    // menus are first asked for, since the signal is connected here.
    tabs->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tabs, &QWidget::customContextMenuRequested, this,
            [this, tabs](const QPoint &at) { EMFExportPopupMenu->popup(tabs->mapToGlobal(at)); });

    // Has to stay last, when the fixed menus have their items.
    TranslateCaptions();
}

// Can be called again after a change of language. The snap items take their texts from
// SnapItemTable in the first loop; in the second their names are not found, nor are the nameless
// separators, and both are left alone.
void TScoreFormMenus::TranslateCaptions()
{
    for (size_t i = 0; i < Snap.size(); ++i)
        SetItemText(Snap[i], SnapItems()[i].TextId);
    // The hidden-bars menu's captions count the bars: each call sets them.
    for (QMenu *menu : PopupMenus())
        for (QAction *item : menu == HidePickPopupMenu ? QList<QAction *>() : menu->actions())
            if (const TPopupItemText *text = PopupItemText(item->objectName().toStdString()))
                SetItemText(item, text->TextId, text->Suffix);
}

// Asks for the file first, then for the page, and writes last. Giving up at either question ends
// the export with nothing written and the remembered folder unchanged.
void TScoreFormMenus::ExportPage(bool toFile)
{
    const TTapeSong *song = form_.ToolSong();
    std::string path;
    if (toFile) {
        std::string folder = SettingsFile ? GetStringSetting(*SettingsFile, sidPageExportFolder) : std::string();
        // Without settings or a remembered folder the dialog starts in the songs folder.
        if (folder.empty())
            folder = SongsFolder;
        int32_t filterIndex = 1;
        // AskExportFile, when set, answers in place of the dialog and fills the path itself.
        const bool chosen = AskExportFile ? AskExportFile(path)
                                          : ShowFileDialog(&form_, "svg", "SVG (*.svg)|*.svg", folder,
                                                           TranslateE(12901) + " - SVG", path, filterIndex, false,
                                                           true, false, false);
        if (!chosen || path.empty())
            return;
    }
    // The active tab is the page the editor shows.
    const int page = ExportPageNumber(form_.PageEditor() ? form_.PageEditor()->CurrentPage() : -1);
    // Page 0 means that none was chosen; ExportPageNumber has already told the user so.
    if (page <= 0 || !song)
        return;
    try {
        TPageOutput output(*song, form_.PageEditor()->CurrentArrangement());
        // Pages are numbered from 1 for the user and from 0 for the export, so page 3 is passed as
        // 2. The path is empty for the clipboard.
        ExportPageSvg(output, page - 1, path);
    } catch (const std::exception &error) {
        form_.ShowError(error.what());
        return;
    }
    // Reached after a successful export only, because the handler above returns. A folder that
    // could not be written to is therefore not remembered.
    if (toFile && SettingsFile)
        SettingsFile->SetString(sidPageExportFolder, FolderOfPath(path));
}

// ---- The form's entry points ----

TScoreFormMenus &TScoreEditorForm::Menus()
{
    // The menus are made at first use and kept. The form is their parent and deletes them.
    if (!menus_)
        menus_ = new TScoreFormMenus(*this);
    return *menus_;
}

void TScoreEditorForm::ShowEditorPopup(QPoint screen)
{
    if (!ActiveEditor())
        return;
    (pageEditor_ ? Menus().PopupMenu : Menus().LinePopupMenu)->popup(screen);
}

void TScoreEditorForm::ShowBarPopup(QPoint screen)
{
    if (!ActiveEditor())
        return;
    // A staff still at -1 after GetSelectedBars means that no bars are selected. The method then
    // returns without opening the menu, which ShowPopup notices by its visibility.
    int32_t first = -1, last = -1, staff = -1;
    int staffMode = 0;
    GetSelectedBars(first, last, staff, staffMode);
    const bool sel = staff != -1;
    if (!sel)
        return;
    TScoreFormMenus &menus = Menus();
    // The items live on between calls, and ShowPopup may have turned Takteausblenden off the last
    // time. Their state therefore has to be set anew here.
    for (QAction *item : {menus.TaktekopierenMenu, menus.TakteauschneidenMenu, menus.TakteDeleteMenu,
                          menus.LeertakteeinfgenMenu, menus.Takteausblenden})
        item->setEnabled(true);
    // Staff mode 2 pastes from the clipboard of whole song bars, the other modes from that of a
    // track range. The paste item needs a clip that exists, has a length and holds something.
    const TTapeClip *clip = staffMode == 2 ? SongBarsClipboard.get() : TrackRangeClipboard.get();
    menus.ZwischenablageeinfgenMenu->setEnabled(clip && clip->ClipLength > 0 && clip->HasContent());
    // Bar properties take one bar of one staff.
    menus.TaktEigenschaften->setEnabled(first == last && staffMode == 1);
    // The generators and the transposition of bars come with their work: no
    // enabled item only says it is not offered.
    for (QAction *item : {menus.Begleitgenerator, menus.Harmoniser, menus.VentilZuggenerator,
                          menus.HarmonikabeschriftungPopup, menus.HarmonikaBegleitGeneratorPopop,
                          menus.TransponierenPopup})
        KeepDisabled(item);
    // A mark of -1 means that no hidden bars are meant. ShowPopup replaces this answer with what
    // the click found.
    menus.Takteeinblenden->setEnabled(ActiveEditor()->HiddenBarsMark() != -1);
    for (QAction *item : {menus.Linienumbrucheinfgen, menus.Linienumbruchaufheben, menus.Seitenumbrucheinfgen})
        item->setEnabled(pageEditor_ != nullptr);
    // popup returns at once while the menu stays open, so ShowPopup can still adjust the items
    // after this call.
    menus.BarPopupMenu->popup(screen);
}

// Rebuilds the menu for the clicked place. With 10 hidden bars at place 1 it offers all of them,
// then 4 and 8; 16 and 32 are left out as they exceed the count.
void TScoreFormMenus::ShowHiddenBarsMenu(QPoint screen, int32_t count, int place)
{
    QMenu *menu = HidePickPopupMenu;
    // Clearing deletes the items of the last call, so pointers to them must not be kept.
    menu->clear();
    if (place == 4) {
        // The caption is set here because TranslateCaptions leaves this menu out.
        SetItemText(AddCommandItem(menu, "HidePickDeleteLineFeed"), 5648);
        menu->popup(screen);
        return;
    }
    if (place == 1 || place == 2) {
        QAction *all = AddCommandItem(menu, "HidePickShowAllBars");
        // The placeholder's blanks collapse to one.
        all->setText(count == 1 ? ToQString(TranslateE(5646))
                                : ToQString(ReplaceXxx(TranslateE(5650), std::to_string(count))).simplified());
    } else {
        // At the other places there is no "all" item and the given count is not used. 33 is
        // greater than the largest step, so the comparison below lets the four steps through.
        count = 33;
    }
    // A step is offered when more bars than that are hidden. With exactly 8, the step of 8 is left
    // out, since it would do the same as showing all.
    for (const auto &[n, name] : ShowBarSteps)
        if (count > n)
            AddCommandItem(menu, name)
                ->setText(ToQString(ReplaceXxx(TranslateE(5651), std::to_string(n) + " ")).simplified());
    menu->popup(screen);
}

void TScoreFormMenus::ShowObjectPopup(QPoint screen)
{
    TScoreEditor *page = form_.PageEditor();
    if (!page)
        return;
    TScoreFormMenus &menus = *this;
    TMarkedList &marks = page->Selection();
    // A text counts when it is the single mark, and the first mark is read after that has been
    // established.
    bool text = marks.Count() == 1;
    if (text) {
        const int kind = marks.Marked(0)->Kind;
        text = kind == mkChordText || kind == mkLyric || kind == mkKaraoke;
    }
    // Page objects of one kind: their order and properties; texts: the event dialog.
    bool objects = marks.Count() > 0;
    // The loop ends at the first mark that is not a page object. With nothing marked, objects is
    // already false and the items stay off.
    for (int i = 0; i < marks.Count() && objects; ++i)
        objects = marks.Marked(i)->Kind == mkFreeObject;
    menus.NachvornMenu->setEnabled(objects);
    menus.NachhintenMenu->setEnabled(objects);
    // Objects whose common kind is 0 can still be reordered and deleted, but their properties are
    // not offered.
    menus.EigenschaftenMenu->setEnabled(text || (objects && marks.CommonKind() != 0));
    menus.DeleteMenu->setEnabled(marks.Count() > 0);
    menus.EigenschaftenPopup->popup(screen);
}

void TScoreEditorForm::ShowPopup(const TScorePopupRequest &request)
{
    TScoreFormMenus &menus = Menus();
    switch (request.Kind) {
    case TScorePopupRequest::HiddenBars:
        menus.ShowHiddenBarsMenu(request.Screen, request.Count, request.Place);
        return;
    case TScorePopupRequest::BarInfo:
        menus.BarInfoMenu->popup(request.Screen);
        return;
    case TScorePopupRequest::Object:
        menus.ShowObjectPopup(request.Screen);
        return;
    // Bar requests leave the switch, as their menu needs the further steps below once it is open.
    case TScorePopupRequest::Bar:
        break;
    }
    ShowBarPopup(request.Screen);
    // ShowBarPopup opens nothing without an editor or selected bars, and there are then no items
    // to adjust.
    if (!menus.BarPopupMenu->isVisible())
        return;
    // What the click found decides the hide, show and break items.
    menus.Takteeinblenden->setEnabled(request.OnHiddenBars);
    menus.Takteausblenden->setEnabled(!request.OnHiddenBars);
    // A bar without a break offers the two insertions, one with a break offers its removal. If the
    // click found no bar, the three are off, whatever ShowBarPopup set before.
    menus.Linienumbrucheinfgen->setEnabled(request.BarFound && !request.BarHasBreak);
    menus.Seitenumbrucheinfgen->setEnabled(request.BarFound && !request.BarHasBreak);
    menus.Linienumbruchaufheben->setEnabled(request.BarFound && request.BarHasBreak);
}

int TScoreFormMenus::ExportPageNumber(int activeTab)
{
    const int count = form_.PageCount();
    int page = 0;
    // A single page is taken without asking. With no pages at all the number stays 0 and the
    // message below appears.
    if (count == 1) {
        page = 1;
    } else if (count >= 2) {
        TExportPageDlg dialog(&form_);
        for (int i = 1; i <= count; ++i)
            dialog.ListBox1->addItem(ToQString(Translate(6002, "Seite")) + QStringLiteral(" %1").arg(i));
        // The tab counts from 1 and the rows from 0, so tab 3 preselects row 2. A tab beyond the
        // list, or -1 for none, leaves the list without a preset row.
        if (activeTab != -1 && activeTab >= 1 && dialog.ListBox1->count() >= activeTab)
            dialog.ListBox1->setCurrentRow(activeTab - 1);
        const int result = RunPageDialog ? RunPageDialog(dialog) : dialog.exec();
        // A current row is not enough, it must also be selected. The row is turned back into a
        // page by adding one.
        if (result == 1 && dialog.ListBox1->currentRow() >= 0 && dialog.ListBox1->currentItem()->isSelected())
            page = dialog.ListBox1->currentRow() + 1;
    }
    // Closing the chooser without a page also comes here, so the message follows an abort too.
    if (page == 0)
        ShowMessageBoxById(&form_, 12150, 12185, 0);
    return page;
}

// Lets the user change the text and position of the one marked chord, lyric or karaoke entry, then
// writes the result as an edit of the song. True means that the dialog was confirmed, even if
// nothing was changed; false covers a cancel and marks that do not fit.
bool TScoreEditorForm::EditTextEvent()
{
    const TTapeSong *song = pageEditor_ ? pageEditor_->Song() : nullptr;
    if (!song || pageEditor_->Selection().Count() != 1)
        return false;
    // Only a marked text entry is one (a marked note or symbol is another kind of mark).
    const int kind = pageEditor_->Selection().Marked(0)->Kind;
    if (kind != mkChordText && kind != mkLyric && kind != mkKaraoke)
        return false;
    // The casts are unchecked and rest on the kind tested just above, so that test has to come
    // first.
    auto &item = static_cast<TMarkedStringObj &>(*pageEditor_->Selection().Marked(0));
    auto *entry = static_cast<TStrCounter *>(item.Hit.Element);
    if (!entry)
        return false;
    // A lyric's tick counts from its part's start.
    int32_t offset = 0;
    if (kind == mkLyric) {
        // Tracks are numbered from 1. A track outside the range gives no part, and without one the
        // lyric's place in the song cannot be worked out.
        const TPart *part = item.Hit.Track >= 1 && item.Hit.Track <= TTapeSong::TrackCount
                                ? song->Track(item.Hit.Track)->Parts->Part(item.Hit.PartIndex)
                                : nullptr;
        if (!part)
            return false;
        offset = part->PartStart;
    }
    // The dialog works in song ticks. A lyric at tick 480 of a part starting at 1920 is shown at
    // 2400.
    const int32_t oldTick = entry->Tick + offset;
    // The position may go up to the song's end, and never below the entry.
    const TTaktArtListe &map = song->TaktArtList;
    // The limit is one tick before the bar after the last begins. An entry already beyond it
    // raises the limit to its own tick, so that confirming the dialog unchanged does not move it.
    const int32_t maxTick = std::max(oldTick, map.BarToTick(song->BarCount() + 1) - 1);
    std::string shown = entry->GetText();
    std::string suffix;
    if (kind == mkLyric) {
        // A lyric may end in codes that the user should not see. They are cut off for the dialog
        // and kept in suffix, to be put back when the text is written.
        const size_t at = SuffixCodePos(shown);
        if (at != std::string::npos) {
            suffix = shown.substr(at);
            shown.erase(at);
        }
    }
    // The dialog counts bars on a map of its own: the song's is not lent out.
    TTaktArtListe bars;
    bars.CopyFrom(map);
    TEventDlg dialog(window());
    if (kind == mkChordText)
        dialog.SetupChord(bars, 0, maxTick, oldTick, shown);
    else
        dialog.SetupLyric(bars, 0, maxTick, oldTick, shown);
    const bool ok = Menus().RunEventDialog ? Menus().RunEventDialog(dialog) : dialog.exec() == 1;
    if (!ok)
        return false;
    int32_t newTick = oldTick;
    std::string text;
    if (kind == mkChordText)
        dialog.GetChord(newTick, text);
    else
        dialog.GetText(newTick, text);
    // Holds the returned position within the limits given to the dialog before it is compared and
    // written.
    newTick = std::clamp(newTick, 0, maxTick);
    // The codes are removed here too, so that the comparison is between texts as the dialog showed
    // them. A lyric of 7 characters with 2 of suffix is compared by its first 5.
    const std::string oldText = kind == mkLyric ? entry->GetText().substr(0, entry->GetText().size() - suffix.size())
                                                : entry->GetText();
    // Nothing changed: the dialog counts as confirmed, but no edit is opened.
    if (text == oldText && newTick == oldTick)
        return true;
    // The changes go into a copy. The entry itself stays untouched until the edit, which needs it
    // to find what is to be changed or replaced.
    auto changed = TStrCounter::CreateCopy(*entry);
    changed->SetText(text + suffix);
    // Back from song ticks to the part's own: 2400 less the start of 1920 gives 480. For chords
    // and karaoke the offset is 0.
    changed->Tick = newTick - offset;
    // Copied before the marks are cleared, because item refers to a mark in the selection and must
    // not be used after UnmarkAll.
    const int32_t track = item.Hit.Track, partIndex = item.Hit.PartIndex;
    pageEditor_->UnmarkAll(false);
    // A change in place keeps the entry; a new position replaces it.
    const bool moved = newTick != oldTick;
    TSongEdit edit(*song, ucEditScore);
    if (kind == mkLyric) {
        // A moved lyric goes through a replacement in its part and an unmoved one through a change
        // in place. Chords and karaoke entries use one call for both and pass leMove or leChange.
        if (moved)
            edit.Take(DoReplacePartText(edit.Song(), track, partIndex, *changed, *entry));
        else
            edit.AddAlways(DoPartTextEdit(edit.Song(), leChange, track, changed.get(), *entry, partIndex));
    } else if (kind == mkChordText) {
        edit.Take(DoChordEdit(edit.Song(), moved ? leMove : leChange, *entry, changed.get()));
    } else {
        edit.Take(DoKaraokeEdit(edit.Song(), moved ? leMove : leChange, *entry, nullptr, changed.get()));
    }
    // The early returns lie before the edit is opened, so once begun it is committed here.
    edit.Commit();
    return true;
}
