#pragma once
// The score editor's five tool boxes on the form's tool panel (note tools,
// voices and marked-note changes, lyric kinds, graphics, the Multi-Tool with
// its tool groups), the handlers of their buttons, the free-text menu of the
// Multi-Tool, and the left palette's callbacks: each press becomes a work
// mode, an insert tool or a change of the marked notes of the owner's
// editor, remembered in the song's tool state.
#include "scoreeditor/tools/scoretoolstate.h"

#include <QObject>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <string>
#include <vector>

class QMenu;
class TC2_MultiToolBttn;
class TC2_SpeedBttn;
class TC2_TextBttn;
class TFreeTextObject;
class TScoreEditorBase;
class TScoreLeftToolDlg;
class TScoreToolOwner;
class TWOXMenuToolBox;

// The lowered panel of the Multi-Tool that shows the chosen free text; a
// click opens the free-text menu.
class TFreeTextPanel : public QWidget {
    Q_OBJECT
public:
    explicit TFreeTextPanel(QWidget *parent);
    const std::string &Caption() const { return caption_; }   // code page
    void SetCaption(const std::string &caption);

signals:
    void OnClick();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::string caption_;
};

class TScoreToolBoxes : public QObject {
    Q_OBJECT
public:
    // The five boxes made inside the tool panel, with their strips, pictures,
    // hints and the free-text menu.
    TScoreToolBoxes(TScoreToolOwner &owner, QWidget *toolPanel);
    ~TScoreToolBoxes() override;

    // ---- The boxes and their controls ----
    TWOXMenuToolBox *Tool_Noten = nullptr;
    TWOXMenuToolBox *Tool_Div = nullptr;
    TWOXMenuToolBox *Tool_Text = nullptr;
    TWOXMenuToolBox *Tool_Grafik = nullptr;
    TWOXMenuToolBox *Tool_Dynamik = nullptr;
    TC2_MultiToolBttn *NotenModeToolBttn = nullptr;   // insert, step input, delete
    TC2_MultiToolBttn *Bttns_Noten = nullptr;         // 15 note values
    TC2_MultiToolBttn *Bttns_Notenkopf = nullptr;     // 12 note heads
    TC2_MultiToolBttn *StimmenToolBttn = nullptr;     // 7 voices
    TC2_MultiToolBttn *MultiToolBttn1 = nullptr;      // 14 changes of marked notes
    TC2_MultiToolBttn *Bttns_Text = nullptr;          // 9 lyric kinds
    TC2_MultiToolBttn *MultiToolBttn2 = nullptr;      // 6 page objects
    TC2_MultiToolBttn *ToolWahlBttn = nullptr;        // 9 tool groups
    TC2_MultiToolBttn *MultiToolBttn = nullptr;       // the tools of the group
    TC2_MultiToolBttn *AkkordeonTool = nullptr;       // push / pull
    TC2_MultiToolBttn *AkkordeonToolSecond = nullptr;
    TC2_MultiToolBttn *AkkordeonTool3 = nullptr;
    TC2_MultiToolBttn *AkkordeonTool4 = nullptr;
    TC2_SpeedBttn *SpurTextOpenBttn = nullptr;
    TFreeTextPanel *SpurTextPanel = nullptr;
    TC2_TextBttn *GraficLibraryBttn = nullptr;
    QMenu *FreeSpurTextMenu = nullptr;
    std::array<TWOXMenuToolBox *, ScoreToolBoxCount> Boxes() const;

    // The form's tool fields and the Multi-Tool's hint sets 0..12.
    TScoreToolFields Fields;
    std::array<std::vector<std::string>, 13> MultiToolHintSets;
    int32_t EditTextMenuIndex = -1;
    int32_t DeleteTextMenuIndex = -1;

    // ---- Layout and translation ----
    // The fixed geometry of boxes and strips (the form's show).
    void SetFixedGeometry();
    // The shown boxes packed left to right in the order of their lefts.
    void ArrangeToolBoxes();
    // Lefts and open states from the settings (Tool_Grafik with the page
    // editor only), then packed.
    void ApplyBoxPlaces(const TScoreToolBoxPlaces &places, bool pageEditor);
    TScoreToolBoxPlaces BoxPlaces() const;
    // A box was opened, closed or dragged: packed again, the open states
    // into the settings.
    void MenuToolMoved();
    // Box captions, the hints of every strip, the hint sets, the free-text menu.
    void TranslateCaptions();
    // The strips' names for screen readers.
    void NameStrips();
    // The free-text menu from the preset list: the presets, new, edit, delete.
    void RebuildFreeTextMenu();

    // ---- The handlers of the boxes ----
    void ChangeMode();
    void EnterInsertLook();
    // The insert look when a tool took the editor into insert mode.
    void ShowInsertModeTaken(const TScoreEditorBase &editor);
    void NotenModeToolBttnBttnChecked(int button);
    void Bttns_NotenBttnChecked(int button);
    void SetNoteValue(int button);
    void Bttns_NotenkopfBttnChecked(int button);
    void StimmenToolBttnBttnChecked(int button);
    bool ApplyVoiceToMarked(int button);
    void MultiToolBttn1BttnChecked(int button);
    void ToolWahlBttnChecked(int group);
    void MultiToolBttnChecked(int button);
    void AkkordeonToolBttnChecked(int button);
    void AkkordeonToolSecondBttnChecked(int button);
    void AkkordeonTool3BttnChecked(int button);
    void AkkordeonTool4BttnChecked(int button);
    void Bttn_GrafikBttnChecked(int button);
    // The Multi-Tool's button of a group from the song: the remembered one
    // when it lies within the group's count, else 1 (0 for a group never used).
    int StoredToolButton(int group) const;
    static int GroupButtonCount(int group);
    void ShowTrackTextRow();

    // ---- The left palette ----
    TScoreLeftToolDlg *LeftToolDlg() const { return leftTool_; }
    // The palette made docked in the owner's left panel or floating, its
    // three events bound to the callbacks below.
    TScoreLeftToolDlg *CreateLeftTool(bool floating);
    void LeftToolButton(QObject *sender, int toolNum, int bttnNum);
    void LineEditorToolBttnChecked(int button);
    void Bttn_EigenschaftenBttnChecked(int button);
    void FocusForm();
    // The palette's close box: a docked palette floats, a floating one docks.
    void ToggleLeftToolDock();
    void RefreshLeftTool();

    // ---- The free-text menu ----
    void SpurTextOpenBttnClick();
    // The point the menu pops up at, in screen coordinates.
    QPoint FreeTextMenuPoint() const;
    void FreeTextItemClick(int index);
    void NewFreeTextClick();
    void EditFreeTextClick(int index);
    void DeleteFreeTextClick(int index);
    // The dialog that edits a preset (its text, label and font, then its
    // coded text); true on OK. Tests put their own in its place.
    using TFreeTextEditor = std::function<bool(QWidget *owner, TFreeTextObject &preset)>;
    TFreeTextEditor EditFreeText;
    // The preset the staff text tool places; nullptr when none.
    const TFreeTextObject *PresetInUse() const { return usedPreset_; }

    // ---- The graphics box's pictures ----
    // The open dialog's filter: meta-files, bitmaps, JPEG, PNG and SVG, in
    // any case of their extensions.
    static QString PictureFileFilter();
    static bool PictureFilterMatches(const QString &filter, const QString &fileName);

    // ---- The tool state ----
    // The checked buttons and the editor's work mode into the song's state;
    // ScoreViewIsPage too unless skipView.
    void SaveToolState(bool skipView, bool pageShown);
    // The page editor's part of attaching a song: tool group, note value,
    // head, voice and bellows buttons from the song, then the work mode.
    void RestoreToolState();
    // The line editor's part: tool group 1 shows as 2; with the working
    // score the voice, graphics and Multi-Tool boxes hide; the buttons show
    // the editor's work mode (sequencer: the palette's line-mode strip).
    void RestoreLineToolState(bool sequencer, bool workingScore);

private:
    void MakeBoxes(QWidget *toolPanel);
    void MakeStrips();
    void Panel();
    bool NotesMarked() const;
    // The changes of marked notes through the active editor's commands;
    // false when nothing fitting is marked.
    bool ApplyNoteAttribute(int code, int value);
    bool ChangeMarkedBellows(int value, int field);
    void Remember(uint8_t kind, int32_t button);
    void UncheckPaletteModes();
    int PresetCount() const;
    void GroupSetter(int group, int button);

    TScoreToolOwner &owner_;
    TScoreLeftToolDlg *leftTool_ = nullptr;
    const TFreeTextObject *usedPreset_ = nullptr;
    int lastHead_ = 1;   // the head button last taken, shown again after a refusal
    QMenu *editMenu_ = nullptr;
    QMenu *deleteMenu_ = nullptr;
};
