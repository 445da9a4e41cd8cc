/*
 * Builds the score editor's tool palette from two boxes of button strips and turns their clicks
 * into OnBttnMessage signals, each carrying a group code and a button number. It changes no score
 * data itself; whoever receives the signal acts on it. The constructor creates the strips first,
 * because captions, geometry and connections all reach through their pointers, and then either
 * floats the palette or docks it. ReduceForSequencer afterwards cuts a finished palette down to a
 * smaller set of tools.
 */
#include "scoreeditor/tools/scoreleftpalette.h"

#include "controls/panels/menutoolbox.h"
#include "controls/buttons/speedbttn.h"
#include "controls/buttons/toolbttn.h"
#include "foundation/translate.h"
#include "scoreeditor/tools/scoretoolpictures.h"
#include "song/document/hotkeys.h"

#include <QShowEvent>

namespace {

constexpr uint32_t LeftToolHeader = 0x6A6D6E;

// The parent owns the returned box. The open size is kept apart from the height h: the first box
// starts 81 high with an open size of 77.
TWOXMenuToolBox *LeftToolBox(QWidget *parent, int x, int y, int w, int h, int openSize)
{
    auto *box = new TWOXMenuToolBox(parent);
    box->SetPanelType(ptTopMoveHeader);
    box->MarginLeftRight = 1;
    box->MarginTopBottom = 1;
    box->HeaderColor = LeftToolHeader;
    box->ClosedSize = 20;
    box->OpendSize = openSize;
    box->setGeometry(x, y, w, h);
    return box;
}

// " (Hotkey: K)" for hot key index n, the key shown as its character.
std::string LeftToolHotKey(int n)
{
    // With no hot key table the built-in default for n is used, so hints can be built without one.
    // The cast below keeps the low byte of the 16-bit key: 75 shows as K.
    const uint16_t key = HotKeys ? HotKeys->KeyAt(n) : THotKeys::DefaultKeyOf(n);
    return " (Hotkey: " + std::string(1, char(key)) + ")";
}

}  // namespace

// A null dockParent selects the floating form, and that choice is made once, here.
TScoreLeftToolDlg::TScoreLeftToolDlg(QWidget *owner, QWidget *dockParent)
    : TToolFormBaseDlg(owner), floating_(dockParent == nullptr)
{
    setObjectName(QStringLiteral("ScoreLeftToolDlg"));
    resize(120, 495);
    LeftPanel->setGeometry(1, 1, 93, 400);

    WorkModeTool = LeftToolBox(LeftPanel, 1, 8, 91, 81, 77);
    ScoreEditorViewTool = MakeScoreToolStrip(WorkModeTool, TScoreToolStrip::PaletteViews, 2, 2, true, true);
    ScoreEditorTool = MakeScoreToolStrip(WorkModeTool, TScoreToolStrip::PaletteModes, 3, 3, true, true);
    LineEditorTool = MakeScoreToolStrip(WorkModeTool, TScoreToolStrip::LineModes, 2, 2, true, true);
    // An explicit hide keeps the strip out of sight when its box is shown; ReduceForSequencer
    // brings it up.
    LineEditorTool->hide();
    KeyboardBttn = new TC2_SpeedBttn(WorkModeTool);
    KeyboardBttn->SetGlyph(ScoreKeyboardPicture(1));
    KeyboardBttn->hide();
    DarstellungsTool = LeftToolBox(LeftPanel, 1, 88, 91, 100, 100);
    Bttn_Eigenschaften = MakeScoreToolStrip(DarstellungsTool, TScoreToolStrip::DisplayOptions, 9, 3, false, true);
    // The last three display options are not built yet.
    for (int button : {7, 8, 9})
        Bttn_Eigenschaften->SetBttnEnabled(button, false);

    // The base's creation, then this palette's.
    FormCreate();
    CaptionColor = LeftToolHeader;
    TranslateCaptions();
    // The strips get 26 by 25 pixels a button: two make 52 by 25, three 78 by 25, and nine in rows
    // of three 78 by 75.
    ScoreEditorViewTool->setGeometry(6, 20, 52, 25);
    LineEditorTool->setGeometry(6, 22, 52, 25);
    ScoreEditorTool->setGeometry(6, 49, 78, 25);
    Bttn_Eigenschaften->setGeometry(6, 22, 78, 75);
    KeyboardBttn->setGeometry(59, 20, 25, 25);
    SetCaption("ScoreTool");

    for (TWOXMenuToolBox *box : {WorkModeTool, DarstellungsTool})
        connect(box, &TWOXMenuToolBox::OnItemMoved, this, [this] { MenuMoved(); });
    connect(ScoreEditorTool, &TC2_MultiToolBttn::OnBttnChecked, this, &TScoreLeftToolDlg::ScoreEditorToolBttnChecked);
    connect(LineEditorTool, &TC2_MultiToolBttn::OnBttnChecked, this, &TScoreLeftToolDlg::LineEditorToolBttnChecked);
    connect(Bttn_Eigenschaften, &TC2_MultiToolBttn::OnBttnChecked, this,
            &TScoreLeftToolDlg::Bttn_EigenschaftenBttnChecked);
    connect(ScoreEditorViewTool, &TC2_MultiToolBttn::OnBttnChecked, this,
            &TScoreLeftToolDlg::ScoreEditorViewToolBttnChecked);
    connect(KeyboardBttn, &TC2_SpeedBttn::OnClick, this, &TScoreLeftToolDlg::KeyboardBttnClick);

    if (floating_) {
        // A tool window above the main window that never takes its activation.
        setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        setAttribute(Qt::WA_ShowWithoutActivating);
        CaptionStyle = 1;
    } else {
        // The palette becomes a child of dockParent, which from then on deletes it; Qt::Widget
        // embeds it there instead of opening a window.
        setParent(dockParent, Qt::Widget);
        move(0, 0);
        CaptionStyle = 0;
    }
    StackTools();
}

// Needs all strips and both boxes to exist. It only sets texts, so it can run again after a
// language change.
void TScoreLeftToolDlg::TranslateCaptions()
{
    WorkModeTool->SetCaption(Translate(5690, ".E."));
    DarstellungsTool->SetCaption(Translate(5691, ".E."));
    ScoreEditorViewTool->SetHintList({Translate(5670, ".E."), Translate(5671, ".E.")});
    KeyboardBttn->setToolTip(QString::fromStdString(Translate(5683, ".E.")));
    // Hints go by position: the first mode shows hot key 8, the second hot key 13, the third none.
    ScoreEditorTool->SetHintList({Translate(5616, ".E.") + LeftToolHotKey(8), Translate(5673, ".E.") + LeftToolHotKey(13),
                                  Translate(5672, ".E.")});
    std::vector<std::string> options;
    // The ids follow the order of the buttons, not of the numbers; sorting them would put hints on
    // the wrong buttons.
    for (int id : {5674, 5679, 5678, 5675, 5677, 5676, 5680, 5681, 5682})
        options.push_back(Translate(id, ".E."));
    Bttn_Eigenschaften->SetHintList(options);
    LineEditorTool->SetHintList({Translate(5616, ".E."), Translate(5656, ".E.")});
    // The strips' names for screen readers; each one's value is the chosen button's hint.
    const std::pair<QWidget *, int32_t> names[] = {
        {ScoreEditorViewTool, 14934}, {ScoreEditorTool, 14935}, {LineEditorTool, 14936}, {Bttn_Eigenschaften, 5691}};
    for (const auto &[strip, id] : names)
        strip->setAccessibleName(QString::fromStdString(Translate(id, ".E.")));
    setAccessibleName(QString::fromStdString(Translate(14938, ".E.")));
}

void TScoreLeftToolDlg::StackTools()
{
    MenuMoved();
}

// Expects a fully built palette, and nothing here reverses it. The line strip comes up over the
// view strip, which has nearly the same place and size.
void TScoreLeftToolDlg::ReduceForSequencer()
{
    DarstellungsTool->resize(DarstellungsTool->width(), 80);
    DarstellungsTool->OpendSize = 80;
    // Six buttons keep the first two rows of three and drop the last row, whose buttons the
    // constructor disabled.
    Bttn_Eigenschaften->SetnBttn(6);
    Bttn_Eigenschaften->resize(Bttn_Eigenschaften->width(), 52);
    LineEditorTool->show();
    // The mode strip starts at y 49, so a box 50 high clips all but its first pixel row.
    WorkModeTool->resize(WorkModeTool->width(), 50);
    WorkModeTool->OpendSize = 50;
    // Must follow the resize above, since it reads the new bottom edge. bottom() is the last row
    // inside: a box at y 8 and 50 high ends at 57, so the next starts at 59, one row free between
    // them.
    DarstellungsTool->move(DarstellungsTool->x(), WorkModeTool->geometry().bottom() + 2);
}

void TScoreLeftToolDlg::ScoreEditorToolBttnChecked(int button)
{
    emit OnBttnMessage(this, sltWorkMode, button);
}

// Sends the same group code as the mode strip, so a receiver cannot tell from the message which of
// the two was pressed.
void TScoreLeftToolDlg::LineEditorToolBttnChecked(int button)
{
    emit OnBttnMessage(this, sltWorkMode, button);
}

void TScoreLeftToolDlg::Bttn_EigenschaftenBttnChecked(int button)
{
    emit OnBttnMessage(this, sltOptions, button);
}

void TScoreLeftToolDlg::ScoreEditorViewToolBttnChecked(int button)
{
    emit OnBttnMessage(this, sltView, button);
}

// A single button has no index to report, so 0 is sent.
void TScoreLeftToolDlg::KeyboardBttnClick()
{
    emit OnBttnMessage(this, sltKeyboard, 0);
}

// Stacks the boxes again on each show, after the base has handled the event.
void TScoreLeftToolDlg::showEvent(QShowEvent *event)
{
    TToolFormBaseDlg::showEvent(event);
    StackTools();
}
