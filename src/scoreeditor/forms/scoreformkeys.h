#pragma once
// What reaches the score editor form from outside its buttons: the snap grid
// of the line editor's popup, the hot-key codes the song window passes on,
// the remote-control messages of step input, and the form's popup menus
// (editor, bar, hidden bars, objects, bar info, page export). Each command
// kind is a table from its code to its handler.
#include "controls/commandtable.h"

#include <QDialog>
#include <QObject>
#include <QPoint>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <span>
#include <vector>

class QAction;
class QGroupBox;
class QListWidget;
class QMenu;
class TC2_TextBttn;
class TBarOptionsDlg;
class TEventDlg;
class TScoreEditorBase;
class TScoreEditorForm;
struct TTickerResolution;

// ---- Snap grid ----
struct TSnapItem {
    const char *Name;
    int TextId;
    int32_t (*Ticks)(const TTickerResolution &ticks);
};
// Snap4tel, Snap4telT, Snap8tel, Snap8telT, Snap16tel, Snap16telT, Snap32tel.
std::span<const TSnapItem> SnapItems();

// ---- Keys ----
// The Multi-Tool button a digit key (48..57) chooses while the symbol code
// is the insert tool; 0 when the digit is not the form's.
int DigitToolButton(int symbol, int key);

// A hot-key code and what it does on the active editor.
struct TFormKeyCommand {
    int Code;
    const char *Name;
    void (*Run)(TScoreEditorForm &form, TScoreEditorBase &editor, int code, uint8_t shift);
};
std::span<const TFormKeyCommand> FormKeyCommands();

// The remembered tool's kind and how the repeat key runs it again.
struct TRepeatCommand {
    uint8_t Kind;
    const char *Name;
    void (*Run)(TScoreEditorForm &form, TScoreEditorBase &editor, int button);
};
std::span<const TRepeatCommand> RepeatCommands();

// A remote-command index (the interpreter's pattern) and its step action.
struct TRemoteStepCommand {
    int Command;
    const char *Name;
    void (*Run)(TScoreEditorForm &form, TScoreEditorBase &editor, uint32_t message);
};
std::span<const TRemoteStepCommand> RemoteStepCommands();

// The shift-state byte of key modifiers: bit 0 Shift, 1 Alt, 2 Ctrl.
uint8_t ShiftStateOf(Qt::KeyboardModifiers modifiers);

// ---- Page export ----
// The page chooser of the page export: one line per page, one chosen at once.
class TExportPageDlg : public QDialog {
public:
    explicit TExportPageDlg(QWidget *owner);
    QGroupBox *PrintPanel;
    QListWidget *ListBox1;
    TC2_TextBttn *PrintBtn;
    TC2_TextBttn *AbortBttn;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

// ---- Popup menus ----
class TScoreFormMenus : public QObject {
public:
    explicit TScoreFormMenus(TScoreEditorForm &form);

    // The commands of the popup menus, named as their items: texts, handlers
    // and when they may run; every item runs its command through the table.
    const TCommandTable &Commands() const { return commands_; }
    // The menus whose items the table holds (the hidden-bars menu's items
    // come and go with each call).
    std::vector<QMenu *> PopupMenus() const;

    // The line editor's popup: the snap items.
    QMenu *LinePopupMenu;
    std::array<QAction *, 7> Snap{};
    // The page editor's popup: modes, the snap values, the score options.
    QMenu *PopupMenu;
    QAction *Eigeschaften1;
    // The bar menu.
    QMenu *BarPopupMenu;
    QAction *TaktEigenschaften, *Takteausblenden, *Takteeinblenden, *TaktekopierenMenu, *TakteauschneidenMenu,
        *ZwischenablageeinfgenMenu, *TakteDeleteMenu, *LeertakteeinfgenMenu, *Linienumbrucheinfgen,
        *Linienumbruchaufheben, *Seitenumbrucheinfgen, *Begleitgenerator, *Harmoniser, *VentilZuggenerator,
        *HarmonikabeschriftungPopup, *HarmonikaBegleitGeneratorPopop, *TransponierenPopup;
    // The hidden-bars menu, rebuilt at every call.
    QMenu *HidePickPopupMenu;
    // The object menu of the page editor.
    QMenu *EigenschaftenPopup;
    QAction *NachvornMenu, *NachhintenMenu, *DeleteMenu, *EigenschaftenMenu;
    // The bar-info menu.
    QMenu *BarInfoMenu;
    QAction *ShowBarInfo, *DeleteBarInfo;
    // Page export, from the page tabs' context menu.
    QMenu *EMFExportPopupMenu;
    QAction *ExportToFile, *ExportToClipbard, *ExportToSVG, *ExportToWOXEMF;

    void TranslateCaptions();

    // Modal steps tests answer in place of a user: the page chooser (its
    // modal result), the single-event dialog (true on OK), the save dialog
    // (true with the chosen path).
    std::function<int(TExportPageDlg &dialog)> RunPageDialog;
    std::function<bool(TEventDlg &dialog)> RunEventDialog;
    std::function<int(TBarOptionsDlg &dialog)> RunBarDialog;
    std::function<bool(std::string &path)> AskExportFile;

    // The snap items of the line editor's popup (0 quarter .. 6 thirty-second).
    void SnapItemClick(int item);
    void UncheckSnapItems();
    // The page export's page: 1-based, 0 for none (message 12185 said).
    int ExportPageNumber(int activeTab);
    // The hidden-bars menu at a place of the page editor's (4 a line break)
    // for count hidden bars, and the page objects' menu.
    void ShowHiddenBarsMenu(QPoint screen, int32_t count, int place);
    void ShowObjectPopup(QPoint screen);

    // The page of the active tab as SVG, into a chosen file (setting 1066
    // keeps its folder) or onto the clipboard only.
    void ExportPage(bool toFile);

private:
    TCommandTable MakeCommandTable();
    // An item of the menu running the table's command of its name.
    QAction *AddCommandItem(QMenu *menu, const char *name);

    TScoreEditorForm &form_;
    TCommandTable commands_;
};
