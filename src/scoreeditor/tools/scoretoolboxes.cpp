// The tool boxes: their controls and pictures, geometry, packing, places in
// the settings, captions and hints.
#include "scoreeditor/tools/scoretoolboxes.h"

#include "controls/controlstyle.h"
#include "controls/flatpaint.h"
#include "controls/panels/menutoolbox.h"
#include "controls/buttons/speedbttn.h"
#include "controls/buttons/textbttn.h"
#include "controls/buttons/toolbttn.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/settingsids.h"
#include "foundation/translate.h"
#include "platform/canvas/surfaces.h"
#include "scoreeditor/scoreeditorbase.h"
#include "scoreeditor/tools/scoreleftpalette.h"
#include "scoreeditor/tools/scoretoolowner.h"
#include "scoreeditor/tools/scoretoolpictures.h"
#include "song/document/hotkeys.h"

#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

#include <algorithm>

namespace {

constexpr uint32_t ToolBoxHeader = 0x6A6D6E;

// The pair of setting ids under which one box keeps its open state and its left edge.
struct TBoxSettings {
    SettingId Open, Left;
};
// Indexed like BoxOpenSizes and the array from Boxes(): note tools, voices and changes, text,
// graphics, Multi-Tool. The loops below use one index for all three, so a change of order must be
// made in each of them.
constexpr TBoxSettings BoxSettingIds[ScoreToolBoxCount] = {
    {sidToolNotenOpen, sidToolNotenLeft},     {sidToolDivOpen, sidToolDivLeft},
    {sidToolTextOpen, sidToolTextLeft},       {sidToolGrafikOpen, sidToolGrafikLeft},
    {sidToolDynamikOpen, sidToolDynamikLeft},
};
// Open widths in pixels. They follow from the strips placed in SetFixedGeometry: the note box's
// last strip ends at 186 + 104 = 290 and 3 pixels of border give 293; the graphics strip ends at
// 20 + 52 = 72, which gives 75. A wider strip needs a wider box here.
constexpr int BoxOpenSizes[ScoreToolBoxCount] = {293, 205, 101, 75, 313};

// The box starts at its open size. The closed size of 20 is also the x at which the first strip of
// a box begins, so a closed box is just wide enough for its header.
TWOXMenuToolBox *ScoreToolBox(QWidget *parent, int openSize)
{
    auto *box = new TWOXMenuToolBox(parent);
    box->SetPanelType(ptLeftMoveHeader);
    box->HeaderColor = ToolBoxHeader;
    box->ClosedSize = 20;
    box->OpendSize = openSize;
    box->setGeometry(0, 0, openSize, 79);
    return box;
}

// Without a hot-key table the built-in default key is used, so hints can be built before the table
// exists. The result is one character long, made from the low byte of the key code.
std::string KeyText(int hotKey)
{
    const uint16_t key = HotKeys ? HotKeys->KeyAt(hotKey) : THotKeys::DefaultKeyOf(hotKey);
    return std::string(1, char(key));
}

// The hot keys of a note-value button (0-based): the dot key (26), the
// triplet key (27) and the value keys 0..4 (14, 16, 18, 20, 22); the last
// button hot key 23.
std::string NoteValueKeys(int button)
{
    // Button 14 lies outside the groups of three: the formula below would give it 14 + 2 * 5 = 24,
    // past the last value key, so it must leave first.
    if (button == 14)
        return KeyText(23);
    // Buttons 0 and 1 share the first value key, and after them three buttons share one. Button 6
    // gives (6 - 2) / 3 + 1 = 2, so value key 14 + 4 = 18; its form is (6 - 2) % 3 = 1, a triplet,
    // and the text shows keys 27 and 18. Button 1 has no triplet before it and is set to plain
    // directly.
    const int valueKey = 14 + 2 * (button <= 1 ? 0 : (button - 2) / 3 + 1);
    const int form = button <= 1 ? (button == 0 ? 0 : 2) : (button - 2) % 3;   // 0 dot, 1 triplet, 2 plain
    if (form == 0)
        return KeyText(26) + " " + KeyText(valueKey);
    if (form == 1)
        return KeyText(27) + " " + KeyText(valueKey);
    return KeyText(valueKey);
}

// One text for each id, in the order given, since a strip's hints are matched to its buttons by
// position. The suffix is added after translation.
std::vector<std::string> Texts(std::initializer_list<int> ids, const std::string &suffix = "")
{
    std::vector<std::string> texts;
    for (int id : ids)
        texts.push_back(Translate(id, ".E.") + suffix);
    return texts;
}

// Both ends are included: 5750 to 5758 appends nine texts. Texts already in the list stay in
// front.
void AddRange(std::vector<std::string> &texts, int from, int to)
{
    for (int id = from; id <= to; ++id)
        texts.push_back(Translate(id, ".E."));
}

// For a run of neighbouring buttons that share one hint; the list still needs an entry for each
// button, or the later hints would shift.
void AddRepeated(std::vector<std::string> &texts, int id, int count)
{
    for (int i = 0; i < count; ++i)
        texts.push_back(Translate(id, ".E."));
}

}  // namespace

// ---- TFreeTextPanel ----

TFreeTextPanel::TFreeTextPanel(QWidget *parent) : QWidget(parent)
{
    // A plain QWidget takes no keyboard focus by default; without this policy keyPressEvent would
    // not be reached by tabbing or clicking.
    setFocusPolicy(Qt::StrongFocus);
    resize(100, 20);
}

void TFreeTextPanel::SetCaption(const std::string &caption)
{
    // The caption stays in the code page for painting, while the accessible name needs the
    // converted text.
    caption_ = caption;
    setAccessibleName(ToQString(caption));
    update();
}

void TFreeTextPanel::paintEvent(QPaintEvent *)
{
    TVcl_Canvas canvas(this);
    const TControlColors colours = ControlColors(this);
    canvas.SetBrush(bsSolid, colours.Window);
    canvas.FillRect({0, 0, width(), height()});
    canvas.Draw3DBox(0, 0, width() - 1, height() - 1, colours.Shadow, colours.Light, colours.Window, false);
    SetControlFont(canvas, ControlFont(font()), colours.WindowText);
    canvas.SetBkMode(bkTransparent);
    canvas.SetTextAlign(taLeft | taTop);
    // The height is measured on a fixed sample with an ascender and a descender, so the text keeps
    // its vertical place whatever the caption. FitText gets the width less 4 pixels on either
    // side.
    canvas.TextOut(4, (height() - canvas.TextHeight("Xg")) / 2, FitText(canvas, caption_, width() - 8));
    if (hasFocus())
        DrawFocusMark(canvas, TRect{1, 1, width() - 1, height() - 1}, colours.Highlight);
}

void TFreeTextPanel::mouseReleaseEvent(QMouseEvent *event)
{
    // The click counts on release and inside the panel, so dragging out before letting go cancels
    // it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit OnClick();
}

void TFreeTextPanel::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit OnClick();
        return;
    }
    // Other keys go to the base class, which ignores them and so lets the parent widget have them.
    QWidget::keyPressEvent(event);
}

// ---- TScoreToolBoxes ----

TScoreToolBoxes::TScoreToolBoxes(TScoreToolOwner &owner, QWidget *toolPanel) : QObject(toolPanel), owner_(owner)
{
    // The order matters: the strips are children of the boxes, the captions and hints are written
    // into the strips and the free-text menu, and the geometry needs both boxes and strips. As a
    // QObject child of the tool panel this object is deleted with it; the owner is held by
    // reference and must live longer.
    MakeBoxes(toolPanel);
    MakeStrips();
    TranslateCaptions();
    // TranslateCaptions hands over a hint set when a group from 1 to 9 is checked. This gives the
    // Multi-Tool the first group's hints from the start.
    if (!MultiToolHintSets[0].empty())
        MultiToolBttn->SetHintList(MultiToolHintSets[0]);
    SetFixedGeometry();
}

TScoreToolBoxes::~TScoreToolBoxes() = default;

// The position in the array is the box index used for settings and sizes. Before MakeBoxes has run
// the entries are null.
std::array<TWOXMenuToolBox *, ScoreToolBoxCount> TScoreToolBoxes::Boxes() const
{
    return {Tool_Noten, Tool_Div, Tool_Text, Tool_Grafik, Tool_Dynamik};
}

void TScoreToolBoxes::MakeBoxes(QWidget *toolPanel)
{
    Tool_Noten = ScoreToolBox(toolPanel, BoxOpenSizes[stbNoten]);
    Tool_Div = ScoreToolBox(toolPanel, BoxOpenSizes[stbDiv]);
    Tool_Text = ScoreToolBox(toolPanel, BoxOpenSizes[stbText]);
    Tool_Grafik = ScoreToolBox(toolPanel, BoxOpenSizes[stbGrafik]);
    Tool_Dynamik = ScoreToolBox(toolPanel, BoxOpenSizes[stbDynamik]);
    // Boxes() reads the five members, so this loop has to come after the last of them is assigned.
    for (TWOXMenuToolBox *box : Boxes())
        connect(box, &TWOXMenuToolBox::OnItemMoved, this, &TScoreToolBoxes::MenuToolMoved);
    Tool_Noten->setObjectName(QStringLiteral("Tool_Noten"));
    Tool_Div->setObjectName(QStringLiteral("Tool_Div"));
    Tool_Text->setObjectName(QStringLiteral("Tool_Text"));
    Tool_Grafik->setObjectName(QStringLiteral("Tool_Grafik"));
    Tool_Dynamik->setObjectName(QStringLiteral("Tool_Dynamik"));
}

void TScoreToolBoxes::MakeStrips()
{
    using S = TScoreToolStrip;
    NotenModeToolBttn = MakeScoreToolStrip(Tool_Noten, S::NoteMode, 3, 1, true, true);
    Bttns_Noten = MakeScoreToolStrip(Tool_Noten, S::NoteValues, 15, 5, true, false);
    Bttns_Notenkopf = MakeScoreToolStrip(Tool_Noten, S::NoteHeads, 12, 4, true, false);
    StimmenToolBttn = MakeScoreToolStrip(Tool_Div, S::Voices, 7, 7, true, false);
    MultiToolBttn1 = MakeScoreToolStrip(Tool_Div, S::NoteChanges, 14, 7, false, true);
    Bttns_Text = MakeScoreToolStrip(Tool_Text, S::TextKinds, 9, 3, true, true);
    MultiToolBttn2 = MakeScoreToolStrip(Tool_Grafik, S::Graphics, 6, 2, false, true);
    ToolWahlBttn = MakeScoreToolStrip(Tool_Dynamik, S::ToolGroups, 9, 3, true, false);
    MultiToolBttn = MakeScoreToolStrip(Tool_Dynamik, S::GroupTools, 24, 8, true, false);
    AkkordeonTool = MakeScoreToolStrip(Tool_Dynamik, S::PushPull, 2, 2, true, false);
    AkkordeonToolSecond = MakeScoreToolStrip(Tool_Dynamik, S::SecondBellows, 2, 2, true, false);
    AkkordeonTool3 = MakeScoreToolStrip(Tool_Dynamik, S::BellowsRow3, 2, 2, false, true);
    AkkordeonTool4 = MakeScoreToolStrip(Tool_Dynamik, S::BellowsRow4, 2, 2, false, true);
    // These four strips lie over the third row of the Multi-Tool, so they start hidden.
    for (TC2_MultiToolBttn *strip : {AkkordeonTool, AkkordeonToolSecond, AkkordeonTool3, AkkordeonTool4})
        strip->hide();
    SpurTextOpenBttn = new TC2_SpeedBttn(Tool_Dynamik);
    SpurTextOpenBttn->SetGlyph(FreeTextMenuPicture(1));
    SpurTextOpenBttn->hide();
    SpurTextPanel = new TFreeTextPanel(Tool_Dynamik);
    SpurTextPanel->hide();
    GraficLibraryBttn = new TC2_TextBttn(Tool_Dynamik);
    GraficLibraryBttn->setText(QStringLiteral("..."));
    GraficLibraryBttn->hide();
    // The graphics library is not built yet.
    GraficLibraryBttn->setEnabled(false);
    // The menu is created empty here and filled by RebuildFreeTextMenu, which the constructor
    // reaches through TranslateCaptions.
    FreeSpurTextMenu = new QMenu(Tool_Dynamik);

    // What other work builds: the changes of marked notes show their pictures and hints and wait.
    MultiToolBttn1->setEnabled(false);

    connect(NotenModeToolBttn, &TC2_MultiToolBttn::OnBttnChecked, this,
            &TScoreToolBoxes::NotenModeToolBttnBttnChecked);
    connect(Bttns_Noten, &TC2_MultiToolBttn::OnBttnChecked, this, &TScoreToolBoxes::Bttns_NotenBttnChecked);
    connect(Bttns_Notenkopf, &TC2_MultiToolBttn::OnBttnChecked, this, &TScoreToolBoxes::Bttns_NotenkopfBttnChecked);
    connect(StimmenToolBttn, &TC2_MultiToolBttn::OnBttnChecked, this, &TScoreToolBoxes::StimmenToolBttnBttnChecked);
    connect(MultiToolBttn1, &TC2_MultiToolBttn::OnBttnChecked, this, &TScoreToolBoxes::MultiToolBttn1BttnChecked);
    // Lyric kinds have no handler in this class; the button number goes straight to the owner.
    // Passing this as context ends the connection when the tool boxes are destroyed.
    connect(Bttns_Text, &TC2_MultiToolBttn::OnBttnChecked, this, [this](int button) { owner_.TextToolChosen(button); });
    connect(MultiToolBttn2, &TC2_MultiToolBttn::OnBttnChecked, this, &TScoreToolBoxes::Bttn_GrafikBttnChecked);
    connect(ToolWahlBttn, &TC2_MultiToolBttn::OnBttnChecked, this, &TScoreToolBoxes::ToolWahlBttnChecked);
    connect(MultiToolBttn, &TC2_MultiToolBttn::OnBttnChecked, this, &TScoreToolBoxes::MultiToolBttnChecked);
    connect(AkkordeonTool, &TC2_MultiToolBttn::OnBttnChecked, this, &TScoreToolBoxes::AkkordeonToolBttnChecked);
    connect(AkkordeonToolSecond, &TC2_MultiToolBttn::OnBttnChecked, this,
            &TScoreToolBoxes::AkkordeonToolSecondBttnChecked);
    connect(AkkordeonTool3, &TC2_MultiToolBttn::OnBttnChecked, this, &TScoreToolBoxes::AkkordeonTool3BttnChecked);
    connect(AkkordeonTool4, &TC2_MultiToolBttn::OnBttnChecked, this, &TScoreToolBoxes::AkkordeonTool4BttnChecked);
    // The button and the text panel beside it share one handler, so both open the same menu.
    connect(SpurTextOpenBttn, &TC2_SpeedBttn::OnClick, this, &TScoreToolBoxes::SpurTextOpenBttnClick);
    connect(SpurTextPanel, &TFreeTextPanel::OnClick, this, &TScoreToolBoxes::SpurTextOpenBttnClick);
}

// Sizes and strip positions are reset, but a box keeps its left edge and its open or closed state.
// An open note box becomes 293 wide, a closed one 20.
void TScoreToolBoxes::SetFixedGeometry()
{
    for (int i = 0; i < ScoreToolBoxCount; ++i) {
        TWOXMenuToolBox *box = Boxes()[size_t(i)];
        box->ClosedSize = 20;
        box->OpendSize = BoxOpenSizes[i];
        box->resize(box->IsToolOpen() ? BoxOpenSizes[i] : 20, 79);
    }
    NotenModeToolBttn->setGeometry(20, 2, 26, 75);
    // Strip sizes are the button grid times 26 by 25 pixels: 15 note values in 5 columns make 3
    // rows, so 130 by 75. A change in the counts given in MakeStrips must be followed here.
    Bttns_Noten->setGeometry(51, 2, 130, 75);
    Bttns_Notenkopf->setGeometry(186, 2, 104, 75);
    StimmenToolBttn->setGeometry(20, 2, 182, 25);
    MultiToolBttn1->setGeometry(20, 27, 182, 50);
    Bttns_Text->setGeometry(20, 2, 78, 75);
    ToolWahlBttn->setGeometry(20, 2, 78, 75);
    MultiToolBttn2->setGeometry(20, 2, 52, 75);
    // Once the flag is set, a repeated call leaves the Multi-Tool's geometry as it is instead of
    // putting the full three rows back.
    if (!Fields.MultiToolPlaced)
        MultiToolBttn->setGeometry(103, 2, 208, 75);
    // Four strips of 52 pixels fill the Multi-Tool's width of 208 from x 103, and y 52 is where
    // its third row begins (2 + 2 * 25).
    AkkordeonTool->setGeometry(103, 52, 52, 25);
    AkkordeonToolSecond->setGeometry(155, 52, 52, 25);
    AkkordeonTool3->setGeometry(207, 52, 52, 25);
    AkkordeonTool4->setGeometry(259, 52, 52, 25);
}

// Packing is a sort by present left edge followed by a move, so dropping a box further right than
// its neighbour is what swaps the two.
void TScoreToolBoxes::ArrangeToolBoxes()
{
    // Ascending lefts; a box goes before the first one further right, so
    // equal lefts keep their order.
    std::vector<TWOXMenuToolBox *> order;
    for (TWOXMenuToolBox *box : Boxes()) {
        auto it = std::find_if(order.begin(), order.end(), [box](TWOXMenuToolBox *b) { return b->x() > box->x(); });
        order.insert(it, box);
    }
    int left = 0;
    for (TWOXMenuToolBox *box : order) {
        // isHidden, unlike isVisible, does not count a box as hidden because its panel is not
        // shown yet, so packing also works before the form appears. A hidden box leaves no gap and
        // keeps its old left.
        if (box->isHidden())
            continue;
        box->move(left, box->y());
        // One pixel separates neighbours: with the note box (293) and the voice box (205) open,
        // the lefts are 0, 294 and 500.
        left = box->x() + box->width() + 1;
    }
}

// Without a song state or an active editor nothing is touched. Otherwise the tool group comes
// first, then the voice and bellows buttons, the note value and last the work mode.
void TScoreToolBoxes::RestoreLineToolState(bool sequencer, bool workingScore)
{
    TScoreToolState *state = owner_.SongToolState();
    TScoreEditorBase *editor = owner_.ActiveEditor();
    if (!state || !editor)
        return;
    // The page objects' group has no tools in the line: the next group shows.
    const int group = state->ToolGroup == 1 ? 2 : state->ToolGroup;
    ToolWahlBttn->SetCheckedBttn(group);
    ToolWahlBttnChecked(group);
    // With the working score the boxes holding the voice and bellows strips are hidden, so their
    // buttons are not restored. Hiding must precede the packing, which skips hidden boxes.
    if (workingScore) {
        for (TWOXMenuToolBox *box : {Tool_Div, Tool_Grafik, Tool_Dynamik})
            box->hide();
        ArrangeToolBoxes();
    } else {
        AkkordeonTool->SetCheckedBttn(state->PushPullButton);
        AkkordeonToolSecond->SetCheckedBttn(state->SecondBellowsButton);
        StimmenToolBttnBttnChecked(state->VoiceButton);
    }
    SetNoteValue(state->NoteValueButton);
    // The buttons show the mode the editor works in.
    TC2_MultiToolBttn *modes = !leftTool_ ? nullptr : sequencer ? leftTool_->LineEditorTool : leftTool_->ScoreEditorTool;
    // Select and insert exclude each other across two strips: one gets button 1, the other -1 for
    // no button. Any remembered mode other than swm_SelectMode comes back as insert mode. The
    // palette may be missing, then its strip is left out and the editor's mode is still set.
    if (state->ScoreWorkMode == swm_SelectMode) {
        if (modes)
            modes->SetCheckedBttn(1);
        NotenModeToolBttn->SetCheckedBttn(-1);
        editor->SetWorkMode(swm_SelectMode);
    } else {
        NotenModeToolBttn->SetCheckedBttn(1);
        if (modes)
            modes->SetCheckedBttn(-1);
        editor->SetWorkMode(swm_InsertMode);
    }
}

void TScoreToolBoxes::ApplyBoxPlaces(const TScoreToolBoxPlaces &places, bool pageEditor)
{
    for (int i = 0; i < ScoreToolBoxCount; ++i) {
        // For the line editor the graphics box keeps its present place and state.
        if (i == stbGrafik && !pageEditor)
            continue;
        TWOXMenuToolBox *box = Boxes()[size_t(i)];
        // The stored left mainly decides the order; the packing after the loop sets the final
        // position, once the boxes are opened or closed.
        box->move(places[size_t(i)].Left, box->y());
        if (places[size_t(i)].Open)
            box->OpenTool();
        else
            box->CloseTool();
    }
    ArrangeToolBoxes();
}

// Only the open states are written here. The lefts go to the settings through
// StoreScoreToolBoxLefts. Without a settings file the boxes are still packed.
void TScoreToolBoxes::MenuToolMoved()
{
    ArrangeToolBoxes();
    if (SettingsFile)
        StoreScoreToolBoxOpen(*SettingsFile, BoxPlaces());
}

// Read from the live widgets, so after packing these are the packed lefts, not the ones dragged to
// or loaded.
TScoreToolBoxPlaces TScoreToolBoxes::BoxPlaces() const
{
    TScoreToolBoxPlaces places;
    for (int i = 0; i < ScoreToolBoxCount; ++i)
        places[size_t(i)] = {Boxes()[size_t(i)]->IsToolOpen(), Boxes()[size_t(i)]->x()};
    return places;
}

TScoreToolBoxPlaces ReadScoreToolBoxPlaces(TConfigFile &settings)
{
    TScoreToolBoxPlaces places;
    for (int i = 0; i < ScoreToolBoxCount; ++i) {
        const TBoxSettings ids = BoxSettingIds[i];
        places[size_t(i)].Open = GetBooleanSetting(settings, ids.Open);
        // Whether the left was stored is asked separately, because the value read next does not
        // tell a stored number from a default.
        const bool stored = settings.FindItem(ids.Left, 3) != nullptr;
        places[size_t(i)].Left = GetIntegerSetting(settings, ids.Left);
        // The shift applies to the default alone; adding it to a stored left would move the
        // Multi-Tool box 200 pixels further right with every load.
        if (i == stbDynamik && !stored)
            places[size_t(i)].Left += 200;
    }
    return places;
}

void StoreScoreToolBoxLefts(TConfigFile &settings, const TScoreToolBoxPlaces &places,
                            const std::array<bool, ScoreToolBoxCount> &shown)
{
    // A box that is not shown takes no part in packing, so its left may be out of date; the stored
    // one is kept.
    for (int i = 0; i < ScoreToolBoxCount; ++i)
        if (shown[size_t(i)])
            settings.SetInteger(BoxSettingIds[i].Left, places[size_t(i)].Left);
}

void StoreScoreToolBoxOpen(TConfigFile &settings, const TScoreToolBoxPlaces &places)
{
    // Unlike the lefts, the open states are stored for hidden boxes too.
    for (int i = 0; i < ScoreToolBoxCount; ++i)
        settings.SetBoolean(BoxSettingIds[i].Open, places[size_t(i)].Open);
}

void TScoreToolBoxes::NameStrips()
{
    // Each strip is one choice for screen readers: named here, its value the chosen button's hint.
    const std::pair<QWidget *, int32_t> names[] = {
        {NotenModeToolBttn, 14920}, {Bttns_Noten, 14921},     {Bttns_Notenkopf, 14922},
        {StimmenToolBttn, 14923},   {MultiToolBttn1, 14924},  {Bttns_Text, 14925},
        {MultiToolBttn2, 14926},    {ToolWahlBttn, 14927},    {MultiToolBttn, 14928},
        {AkkordeonTool, 14929},     {AkkordeonToolSecond, 14930}, {AkkordeonTool3, 14931},
        {AkkordeonTool4, 14932},    {SpurTextOpenBttn, 14933},
    };
    // The table holds plain QWidget pointers because its last entry is a speed button, not a
    // strip. The text panel is absent: it takes its name from its caption.
    for (const auto &[strip, id] : names)
        strip->setAccessibleName(QString::fromStdString(Translate(id, ".E.")));
}

// Can be run again at any time after MakeStrips, as a change of language needs: the lists are
// built anew and replace the old ones.
void TScoreToolBoxes::TranslateCaptions()
{
    Tool_Noten->SetCaption(Translate(5685, ".E."));
    Tool_Div->SetCaption(Translate(5687, ".E."));
    Tool_Text->SetCaption(Translate(5686, ".E."));
    Tool_Grafik->SetCaption(Translate(5688, ".E."));
    Tool_Dynamik->SetCaption(Translate(5689, ".E."));
    for (TWOXMenuToolBox *box : Boxes())
        box->HeaderColor = ToolBoxHeader;
    NameStrips();

    NotenModeToolBttn->SetHintList(Texts({5614, 5617, 5615}));
    std::vector<std::string> values;
    // Button b takes text 5700 + b with its keys appended, so the hints show the hot keys as they
    // were when this ran.
    for (int b = 0; b < 15; ++b)
        values.push_back(Translate(5700 + b, ".E.") + (b == 0 ? " (Hotkey: " : " (Hotkey:") + NoteValueKeys(b) + ")");
    Bttns_Noten->SetHintList(values);
    // Twelve entries for twelve heads; an id is repeated where several buttons share a text.
    Bttns_Notenkopf->SetHintList(Texts({5716, 5717, 5719, 5720, 5717, 5717, 5721, 5722, 5717, 5717, 5717, 5718}));
    StimmenToolBttn->SetHintList(Texts({5725, 5726, 5727, 5728, 5729, 5730, 5735}));
    // Nine texts, one with a hot key and four more make the 14 hints of the strip. The tenth is
    // built apart because it alone carries a key.
    std::vector<std::string> changes = Texts({5731, 5733, 5745, 5744, 5732, 5734, 5736, 5737, 5739});
    changes.push_back(Translate(5740, ".E.") + " (Hotkey:" + KeyText(12) + ")");
    for (const std::string &text : Texts({5747, 5741, 5743, 5738}))
        changes.push_back(text);
    MultiToolBttn1->SetHintList(changes);
    std::vector<std::string> kinds;
    AddRange(kinds, 5750, 5758);
    Bttns_Text->SetHintList(kinds);
    // The first five graphics hints end in dots, the sixth is added without them.
    std::vector<std::string> graphics = Texts({5763, 5760, 5761, 5757, 5762}, "...");
    graphics.push_back(Translate(5764, ".E."));
    MultiToolBttn2->SetHintList(graphics);
    ToolWahlBttn->SetHintList(Texts({5897, 5898, 5899, 5890, 5891, 5892, 5893, 5894, 5895}));

    // The helpers below append, so without clearing, a second run would double the sets and leave
    // the old language in front.
    for (std::vector<std::string> &set : MultiToolHintSets)
        set.clear();
    auto &sets = MultiToolHintSets;
    // Sets 0 to 8 belong to tool groups 1 to 9. Set 0 gets 15 texts from the range and one more,
    // 16 in total.
    AddRange(sets[0], 5770, 5784);
    sets[0].push_back(Translate(5786, ".E."));
    AddRange(sets[1], 5790, 5800);
    sets[2] = Texts({5810, 5810, 5811, 5812, 5812, 5813, 5813, 5814, 5814, 5896, 5896, 5815, 5815, 5815, 5815, 5896});
    sets[3] = Texts({5820, 5821, 5822, 5822, 5823, 5824, 5825, 5826, 5827});
    AddRepeated(sets[3], 5828, 10);
    AddRepeated(sets[3], 5829, 4);
    sets[3].push_back(Translate(5830, ".E."));
    AddRepeated(sets[4], 5832, 24);
    AddRepeated(sets[4], 5833, 3);
    AddRange(sets[5], 5835, 5841);
    AddRepeated(sets[5], 5842, 15);
    AddRange(sets[6], 5870, 5878);
    AddRange(sets[6], 5881, 5890);
    sets[7] = Texts({5850, 5851, 5852, 5853, 5865});
    AddRepeated(sets[7], 5854, 6);
    AddRange(sets[7], 5855, 5864);
    AddRepeated(sets[8], 5895, 15);
    sets[9] = Texts({5904, 5905});
    sets[10] = Texts({5906, 5907});
    sets[11] = Texts({5900, 5901});
    sets[12] = Texts({5902, 5903});
    // Groups count from 1 and sets from 0, so with group 4 checked the Multi-Tool gets set 3. With
    // no valid group checked it keeps the hints it has.
    const int group = ToolWahlBttn->GetCheckedBttn();
    if (group >= 1 && group <= 9)
        MultiToolBttn->SetHintList(MultiToolHintSets[size_t(group - 1)]);

    // The palette is made later by CreateLeftTool, so it does not exist yet when the constructor
    // calls this.
    if (leftTool_)
        leftTool_->TranslateCaptions();
    RebuildFreeTextMenu();
}
