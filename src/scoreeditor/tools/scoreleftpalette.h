#pragma once
// The narrow palette at the left of the score editor: the work-mode box
// (page and line view, select and the margin modes, the line editor's modes,
// the keyboard-layout window) and the display-options box. It decides
// nothing: every press is reported through OnBttnMessage with a tool number
// and the button. Docked it is a child of the form's left panel; floating it
// is a frameless tool window that never takes the activation from the main
// window.
#include "controls/panels/toolformbase.h"

class TC2_MultiToolBttn;
class TC2_SpeedBttn;
class TWOXMenuToolBox;

// The tool numbers the palette reports.
enum TScoreLeftToolNum : int { sltWorkMode = 0, sltOptions = 1, sltView = 3, sltKeyboard = 26 };

class TScoreLeftToolDlg : public TToolFormBaseDlg {
    Q_OBJECT
public:
    // Docked: a child of dockParent at (0, 0), caption style 0. Floating
    // (dockParent nullptr): a stay-on-top tool window, caption style 1.
    TScoreLeftToolDlg(QWidget *owner, QWidget *dockParent);

    TWOXMenuToolBox *WorkModeTool = nullptr;
    TC2_MultiToolBttn *ScoreEditorViewTool = nullptr;   // 1 page view, 2 line view
    TC2_MultiToolBttn *ScoreEditorTool = nullptr;       // select, global margins, line margins
    TC2_MultiToolBttn *LineEditorTool = nullptr;        // the line editor's modes (hidden)
    TC2_SpeedBttn *KeyboardBttn = nullptr;              // the keyboard-layout window (hidden)
    TWOXMenuToolBox *DarstellungsTool = nullptr;
    TC2_MultiToolBttn *Bttn_Eigenschaften = nullptr;    // display options

    bool Floating() const { return floating_; }
    void TranslateCaptions();
    // The boxes stacked; the palette takes their height.
    void StackTools();
    // The editor form's refresh hook: nothing to refresh.
    void RefreshButtons() {}
    // The reduced layout of the sequencer view's line editor.
    void ReduceForSequencer();

    void ScoreEditorToolBttnChecked(int button);
    void LineEditorToolBttnChecked(int button);
    void Bttn_EigenschaftenBttnChecked(int button);
    void ScoreEditorViewToolBttnChecked(int button);
    void KeyboardBttnClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool floating_;
};
