// What the buttons of the tool boxes and the left palette do: work modes,
// insert tools and changes of marked notes of the owner's editor, the tool
// groups with their remembered buttons, the free-text menu and the tool
// state of the song.
#include "scoreeditor/tools/scoretoolboxes.h"

#include "editing/noteoperations.h"
#include "controls/dialogs/filedialogs.h"
#include "controls/panels/menutoolbox.h"
#include "controls/dialogs/messagedlg.h"
#include "controls/buttons/speedbttn.h"
#include "dialogs/pickers/gitidlg.h"
#include "dialogs/scoredialogs/globalsymbdlg.h"
#include "controls/buttons/textbttn.h"
#include "controls/buttons/toolbttn.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/settingsids.h"
#include "foundation/translate.h"
#include "notation/freetext.h"
#include "render/scorefonts.h"
#include "scoreeditor/commands/scorecommands.h"
#include "scoreeditor/page/scoreeditor.h"
#include "scoreeditor/tools/scoreleftpalette.h"
#include "scoreeditor/tools/scoretoolowner.h"

#include <QFileInfo>
#include <QMenu>
#include <QRegularExpression>

namespace {

// Without a settings file the value is dropped without notice. ToolSetting, the reading side, then
// answers with the integer of the setting's own entry, so callers need no test for a missing file.
void StoreToolSetting(SettingId id, int32_t value)
{
    if (SettingsFile)
        SettingsFile->SetInteger(id, value);
}

int32_t ToolSetting(SettingId id)
{
    return SettingsFile ? GetIntegerSetting(*SettingsFile, id) : SettingOf(id, SettingType::Integer).integer;
}

// A preset in the page object dialog's preset set-up: the text placed and its
// font, and the name the menus show (the text when left empty).
bool AskFreeTextName(QWidget *owner, TFreeTextObject &preset)
{
    if (preset.CodedText.empty())
        preset.BuildCodedText();
    TGlobalSymbDlg dialog(owner);
    dialog.SetupFreeTrackText(preset.CodedText, preset.Text, LoadFreeTextFontSetting());
    const int result = TScoreEditor::RunObjectDialog ? TScoreEditor::RunObjectDialog(dialog) : dialog.exec();
    if (result != QDialog::Accepted)
        return false;
    const std::string coded = dialog.GetCodedText();
    if (coded.empty())
        return false;
    const std::string label = FromQString(dialog.BezeichnungsEdit->text().trimmed());
    // The order matters: parsing carries the new coded text into the preset's fields, and the
    // label's fallback below reads Name, which before the parse would still be the old one.
    preset.CodedText = coded;
    preset.ParseCodedText();
    preset.Text = label.empty() ? preset.Name : label;
    return true;
}

}  // namespace

// ---- Helpers ----

bool TScoreToolBoxes::NotesMarked() const
{
    const TScoreEditorBase *editor = owner_.ActiveEditor();
    return editor && const_cast<TScoreEditorBase *>(editor)->Selection().ContainsKind(3);
}

// Changes the marked notes through the free function of the same name, which the leading :: picks
// over this member. The result tells that notes were marked, not that one really changed; false
// means no editor or no marked note.
bool TScoreToolBoxes::ApplyNoteAttribute(int code, int value)
{
    TScoreEditorBase *editor = owner_.ActiveEditor();
    if (!editor || !editor->Selection().ContainsKind(mkNote))
        return false;
    ::ApplyNoteAttribute(*editor, code, value);
    return true;
}

// Asks for any marked item and not for notes in particular, so the accordion strip handlers test
// NotesMarked before they call it.
bool TScoreToolBoxes::ChangeMarkedBellows(int value, int field)
{
    TScoreEditorBase *editor = owner_.ActiveEditor();
    if (!editor || !editor->Selection().HasItems())
        return false;
    ::ChangeMarkedBellows(*editor, value, field);
    return true;
}

// Keeps the button together with its kind, as the same number means something else in another
// strip. ApplyVoiceToMarked compares the pair with the next press to recognise a repeated button.
void TScoreToolBoxes::Remember(uint8_t kind, int32_t button)
{
    Fields.MultiToolKind = kind;
    Fields.MultiToolButton = button;
}

void TScoreToolBoxes::Panel()
{
    if (owner_.EditorMode() == 3)
        owner_.SetActivePanel(15);
}

void TScoreToolBoxes::UncheckPaletteModes()
{
    if (!leftTool_)
        return;
    if (owner_.PageEditor())
        leftTool_->ScoreEditorTool->SetCheckedBttn(-1);
    else
        leftTool_->LineEditorTool->SetCheckedBttn(-1);
}

// ---- Work modes and note tools ----

void TScoreToolBoxes::ChangeMode()
{
    // Ends margin editing and does nothing in other work modes, so a tool may call it without a
    // test. The staff column goes back to 0 too, since the line editor's margin button sets it to
    // 1.
    TScoreEditorBase *editor = owner_.ActiveEditor();
    if (!editor || editor->ScreenWorkMode() != swm_MarginMode)
        return;
    editor->SetMarginMode(smm_None, false);
    owner_.SetTrackRollEditMode(0);
}

// Makes boxes and palette look like insert mode: margin editing ends, the palette's mode buttons
// come up and the insert button goes down. The editor is not switched to insert mode here; that is
// left to the callers and the editor's tool setters.
void TScoreToolBoxes::EnterInsertLook()
{
    ChangeMode();
    UncheckPaletteModes();
    if (owner_.EditorMode() == 3)
        owner_.SetActivePanel(15);
    if (NotenModeToolBttn->GetCheckedBttn() != 1)
        NotenModeToolBttn->SetCheckedBttn(1);
}

void TScoreToolBoxes::ShowInsertModeTaken(const TScoreEditorBase &editor)
{
    // A tool that goes on to insert notes (a note value, a bellows tool without
    // marked notes) shows it in the palette.
    if (editor.ScreenWorkMode() == swm_InsertMode && NotenModeToolBttn->GetCheckedBttn() != 1)
        EnterInsertLook();
}

void TScoreToolBoxes::NotenModeToolBttnBttnChecked(int button)
{
    TScoreEditorBase *editor = owner_.ActiveEditor();
    if (!editor)
        return;
    switch (button) {
    case 1:
        if (editor->ScreenWorkMode() == swm_InsertMode)
            return;
        // ChangeMode has to run before the new mode is set, as it looks at the mode still active.
        // After SetWorkMode it would find no margin mode, and the staff column would keep its edit
        // state.
        ChangeMode();
        editor->SetWorkMode(swm_InsertMode);
        editor->update();
        UncheckPaletteModes();
        NotenModeToolBttn->SetCheckedBttn(1);
        owner_.SetStepRecording(false);
        break;
    case 2:
        ChangeMode();
        editor->SetWorkMode(swm_StepMode);
        owner_.SetStepRecording(true);
        // The flag outlives this call: Bttns_NotenBttnChecked hands it to SelectTool and clears
        // it, together with step recording, once a note value other than button 16 is picked.
        Fields.KeepInsertFeedback = 1;
        break;
    case 3:
        editor->DeleteSelection();
        RefreshLeftTool();
        // Deleting is an action, so its button does not stay down: the strip shows 1 in each mode
        // but select, and no button (-1) in select mode.
        NotenModeToolBttn->SetCheckedBttn(editor->ScreenWorkMode() != swm_SelectMode ? 1 : -1);
        break;
    default:
        break;
    }
}

void TScoreToolBoxes::Bttns_NotenBttnChecked(int button)
{
    TScoreEditorBase *editor = owner_.ActiveEditor();
    if (!editor)
        return;
    EnterInsertLook();
    // SelectTool gets the flag as it was before this press, so it must be cleared afterwards.
    // Button 16 leaves the flag and step recording on; another button ends both.
    editor->SelectTool(button, Fields.KeepInsertFeedback != 0);
    if (button != 16 && Fields.KeepInsertFeedback) {
        owner_.SetStepRecording(false);
        Fields.KeepInsertFeedback = 0;
    }
    Panel();
}

// Sets the value from code instead of from a press. Step recording and its flag stay as they are,
// and the insert look follows only if the editor is in insert mode after the call.
// RestoreToolState uses this before it settles the mode.
void TScoreToolBoxes::SetNoteValue(int button)
{
    Bttns_Noten->SetCheckedBttn(button);
    if (TScoreEditorBase *editor = owner_.ActiveEditor()) {
        editor->SelectTool(button, Fields.KeepInsertFeedback != 0);
        ShowInsertModeTaken(*editor);
    }
}

void TScoreToolBoxes::Bttns_NotenkopfBttnChecked(int button)
{
    TScoreEditorBase *editor = owner_.ActiveEditor();
    if (!editor)
        return;
    // On a working score the line editor accepts head button 1 alone. A refused press puts the
    // check mark back to lastHead_, which is why lastHead_ is written after this test.
    if (!owner_.PageEditor() && owner_.UseWorkingScore() && button != 1) {
        ShowMessageBoxById(owner_.ToolForm(), 12150, 12244, 0);
        Bttns_Notenkopf->SetCheckedBttn(lastHead_);
        return;
    }
    lastHead_ = button;
    if (NotesMarked()) {
        // Attribute value of each button, with entry 0 as filler because buttons count from 1:
        // button 2 gives 7, button 8 gives 4. NoteHeadCells draws its pictures in the same order
        // of shapes, so the two tables change together.
        static constexpr int headCodes[] = {0, 0, 7, 2, 1, 5, 6, 3, 4, 8, 9, 10, 11};
        Remember(rtkNoteHead, button);
        if (button >= 1 && button <= 12)
            ApplyNoteAttribute(2, headCodes[button]);
    } else {
        EnterInsertLook();
        editor->SetNoteHeadTool(button);
    }
    Panel();
}

bool TScoreToolBoxes::ApplyVoiceToMarked(int button)
{
    if (!NotesMarked())
        return false;
    // Must be worked out before Remember overwrites the pair it compares with. Buttons 6 and 7 do
    // not count as repeated, so several presses of 7 apply their step each time and stay with the
    // marked notes.
    bool result = Fields.MultiToolKind == rtkVoice && Fields.MultiToolButton == button && button != 6 && button != 7;
    Remember(rtkVoice, button);
    int value = 0;
    switch (button) {
    case 2: value = 1; break;
    case 3:
        // Pressed again, the voice of the first marked note moves on; the
        // editors do not tell it yet, so the cycle starts again at 9.
        value = 9;
        result = false;
        break;
    case 4: value = 2; break;
    case 5: value = 3; break;
    case 6: value = 4; break;
    case 7: ApplyNoteAttribute(8, 1); return result;
    default: break;
    }
    if (value != 4)
        ApplyNoteAttribute(0, value);
    return result;
}

void TScoreToolBoxes::StimmenToolBttnBttnChecked(int button)
{
    TScoreEditorBase *editor = owner_.ActiveEditor();
    if (!editor)
        return;
    // With notes marked, a first press of button 4 sets value 2 and leaves the mode alone. A
    // second press sets 2 again but returns true, and the editor then gets that voice as its
    // insert tool.
    const bool again = ApplyVoiceToMarked(button);
    if (!NotesMarked() || again) {
        EnterInsertLook();
        editor->SetVoiceTool(button);
        Panel();
    }
    StimmenToolBttn->SetCheckedBttn(button);
}

void TScoreToolBoxes::MultiToolBttn1BttnChecked(int button)
{
    if (!owner_.ActiveEditor())
        return;
    // Attribute code and value for buttons 1 to 9, found at button - 1. Button 7 gives {8, -1},
    // the reverse of the {8, 1} that voice button 7 applies. Higher buttons have no row and change
    // no notes here.
    static constexpr int calls[][2] = {{3, 1}, {4, 1}, {19, 1}, {5, 1}, {1, 1}, {16, 1}, {8, -1}, {15, 1}, {20, 1}};
    if (button >= 1 && button <= 9)
        ApplyNoteAttribute(calls[button - 1][0], calls[button - 1][1]);
    if (button != 10 && button != 11)
        Remember(rtkMarkedNotes, button);
    Panel();
}

// ---- Tool groups ----

int TScoreToolBoxes::GroupButtonCount(int group)
{
    // Buttons per group, group 1 first. The picture strip GroupTools has its own copy of these
    // counts; if they differ, a button shows an empty cell or a picture stays unused.
    static constexpr int counts[] = {16, 11, 16, 24, 24, 22, 19, 21, 15};
    return group >= 1 && group <= 9 ? counts[group - 1] : 0;
}

// Guards against a stored number the group does not have: group 2 has 11 buttons, so 11 comes back
// as it is, while 12 or a negative number becomes 1.
int TScoreToolBoxes::StoredToolButton(int group) const
{
    const TScoreToolState *state = const_cast<TScoreToolOwner &>(owner_).SongToolState();
    const int32_t stored = state ? state->GroupButton(group) : 0;
    // Buttons count from 1: the group's last button is restored too.
    return stored >= 0 && stored <= GroupButtonCount(group) ? stored : 1;
}

// Hands the button to the setter of its group. The editor is not tested here, as both callers
// return early without one.
void TScoreToolBoxes::GroupSetter(int group, int button)
{
    TScoreEditorBase *editor = owner_.ActiveEditor();
    switch (group) {
    case 1: editor->SetArrangeSymbolTool(button); break;
    case 2: editor->SetDynamicTool(button); break;
    case 3: editor->SetSymbolTool(button); break;
    // The articulation tool counts from 0 and the button from 1; MultiToolBttnChecked subtracts in
    // the same way.
    case 4: editor->SetArticulationTool(button - 1); break;
    case 5: editor->SetGraceTool(button); break;
    case 6: editor->SetOrnamentTool(button); break;
    case 7: editor->SetSpanSymbolTool(button); break;
    case 8: editor->SetLineSymbolTool(button); break;
    case 9: editor->SetFingerTool(button); break;
    default: break;
    }
}

void TScoreToolBoxes::ShowTrackTextRow()
{
    // The row hangs below MultiToolBttn, so that strip needs its final geometry first: with y 2
    // and height 50 the row starts at 54. At a width of 208 the caption gets 208 - 21 - 2 - 30 - 2
    // = 153.
    const int top = MultiToolBttn->y() + MultiToolBttn->height() + 2;
    const int height = 21;
    GraficLibraryBttn->setGeometry(MultiToolBttn->x(), top, 30, height);
    const int panelWidth = MultiToolBttn->width() - height - 2 - GraficLibraryBttn->width() - 2;
    SpurTextPanel->setGeometry(GraficLibraryBttn->x() + GraficLibraryBttn->width() + 2, top, panelWidth, height);
    SpurTextOpenBttn->setGeometry(SpurTextPanel->x() + panelWidth + 2, top, height, height);
    SpurTextPanel->show();
    SpurTextOpenBttn->show();
    SpurTextOpenBttn->update();
    GraficLibraryBttn->show();
}

void TScoreToolBoxes::ToolWahlBttnChecked(int group)
{
    TScoreEditorBase *editor = owner_.ActiveEditor();
    if (!editor)
        return;
    // What the previous group left behind goes first: margin editing, hints, accordion strips and
    // the free-text row. This happens for a group outside 1 to 9 too, which then returns without
    // storing anything.
    ChangeMode();
    MultiToolBttn->SetHintList({});
    if (AkkordeonTool->isVisible())
        for (TC2_MultiToolBttn *strip : {AkkordeonTool, AkkordeonToolSecond, AkkordeonTool3, AkkordeonTool4})
            strip->hide();
    if (SpurTextPanel->isVisible()) {
        SpurTextPanel->hide();
        SpurTextOpenBttn->hide();
        GraficLibraryBttn->hide();
    }
    if (group != 2 && MultiToolBttn->height() != 75)
        MultiToolBttn->resize(MultiToolBttn->width(), 75);
    Fields.MultiToolPlaced = 1;
    if (group < 1 || group > 9)
        return;
    const int button = StoredToolButton(group);
    MultiToolBttn->Setup(group, GroupButtonCount(group), button);
    // The lower height leaves room for the free-text row, which ShowTrackTextRow places under the
    // strip for the same three groups.
    if (group <= 3)
        MultiToolBttn->setGeometry(103, 2, 208, 50);
    GroupSetter(group, button);
    if (group == 9) {
        // The two bellows tools come from the settings and not from the song, because the
        // accordion strips store them there.
        editor->SetBellowsTool(ToolSetting(sidPushPullButton));
        editor->SetSecondBellowsTool(ToolSetting(sidSecondBellowsButton));
    }
    MultiToolBttn->SetHintList(MultiToolHintSets[size_t(group - 1)]);
    MultiToolBttn->update();
    if (group <= 3)
        ShowTrackTextRow();
    if (TScoreToolState *state = owner_.SongToolState())
        state->ToolGroup = group;
    StoreToolSetting(sidScoreToolGroup, group);
    Panel();
}

void TScoreToolBoxes::MultiToolBttnChecked(int button)
{
    TScoreEditorBase *editor = owner_.ActiveEditor();
    if (!editor)
        return;
    // Taken before ChangeMode can end margin editing, so the branches below know the mode in which
    // the button was pressed.
    const TScreenWorkMode saved = editor->ScreenWorkMode();
    ChangeMode();
    const int group = ToolWahlBttn->GetCheckedBttn();
    TScoreToolState *state = owner_.SongToolState();
    bool notesChanged = false;
    switch (group) {
    case 4:
        Fields.MultiToolKind = rtkArticulation;
        if (NotesMarked()) {
            // Button 1 sets attribute 7 to 0, button 2 uses an attribute of its own, and from
            // button 3 on the value is button - 2: button 3 gives 1, button 24 gives 22.
            if (button == 1)
                ApplyNoteAttribute(7, 0);
            else if (button == 2)
                ApplyNoteAttribute(18, 1);
            else
                ApplyNoteAttribute(7, button - 2);
            // The remembered number leaves out button 2: buttons 1 and 2 both give 1, button 3
            // gives 2.
            Fields.MultiToolButton = button <= 2 ? 1 : button - 1;
            notesChanged = true;
        } else if (button != 2) {
            editor->SetArticulationTool(button - 1);
            editor->SetWorkMode(saved);
            StoreToolSetting(sidLastArticulationButton, button);
        }
        if (state)
            state->SetGroupButton(4, button);
        break;
    case 5:
        Remember(rtkGrace, button);
        if (NotesMarked()) {
            ApplyNoteAttribute(6, button - 1);
            notesChanged = true;
        } else {
            editor->SetGraceTool(button);
            if (saved == swm_InsertMode)
                editor->SetWorkMode(swm_InsertMode);
            StoreToolSetting(sidLastArticulationButton, button);
        }
        if (state)
            state->SetGroupButton(5, button);
        break;
    case 1: case 2: case 3: case 6: case 7: case 8: case 9:
        GroupSetter(group, button);
        if (state)
            state->SetGroupButton(group, button);
        break;
    default:
        return;
    }
    // After a change of marked notes the palette keeps its mode, so further changes to the same
    // notes can follow.
    if (!notesChanged)
        EnterInsertLook();
    Panel();
}

// ---- Accordion strips ----

void TScoreToolBoxes::AkkordeonToolBttnChecked(int button)
{
    TScoreEditorBase *editor = owner_.ActiveEditor();
    if (!editor)
        return;
    if (NotesMarked())
        ChangeMarkedBellows(button == 1 ? 1 : 0, tmDirection);
    Remember(rtkPushPull, button);
    editor->SetBellowsTool(button);
    StoreToolSetting(sidPushPullButton, button);
    // Asked after the tool was set, because it is the editor's setter that decides whether to go
    // on to insert mode.
    ShowInsertModeTaken(*editor);
    Panel();
}

void TScoreToolBoxes::AkkordeonToolSecondBttnChecked(int button)
{
    TScoreEditorBase *editor = owner_.ActiveEditor();
    if (!editor)
        return;
    // The row fields take -1 for button 1 and 1 otherwise, unlike the direction fields with their
    // 1 and 0.
    if (NotesMarked())
        ChangeMarkedBellows(button == 1 ? -1 : 1, tmRowPair);
    Remember(rtkSecondBellows, button);
    editor->SetSecondBellowsTool(button);
    StoreToolSetting(sidSecondBellowsButton, button);
    ShowInsertModeTaken(*editor);
    Panel();
}

void TScoreToolBoxes::AkkordeonTool3BttnChecked(int button)
{
    // Unlike the first two strips, strips 3 and 4 set no editor tool and store no setting, so
    // without marked notes a press is merely remembered.
    if (!owner_.ActiveEditor())
        return;
    if (NotesMarked())
        ChangeMarkedBellows(button == 1 ? 1 : 0, tmDirectionAnyRow);
    Remember(rtkBellowsRow3, button);
    Panel();
}

void TScoreToolBoxes::AkkordeonTool4BttnChecked(int button)
{
    if (!owner_.ActiveEditor())
        return;
    if (NotesMarked())
        ChangeMarkedBellows(button == 1 ? -1 : 1, tmRow);
    Remember(rtkBellowsRow4, button);
    Panel();
}

// ---- Graphics ----

void TScoreToolBoxes::Bttn_GrafikBttnChecked(int button)
{
    TScoreEditor *editor = owner_.PageEditor();
    if (!editor)
        return;
    EnterInsertLook();
    // Entered before a dialog opens, so the object layer stays active even when nothing is picked.
    editor->EnterPageObjectLayer();
    // A picture file, its folder kept in the setting; empty when cancelled.
    const auto pickPicture = [&](int32_t folderId, const char *extension, int32_t filterIndex) {
        std::string file;
        const std::string folder = SettingsFile ? SettingsFile->GetString(folderId, SongsFolder) : SongsFolder;
        if (!ShowFileDialog(owner_.ToolForm(), extension, "Meta-File|*.EMF|Bitmap|*.BMP|Jpg|*.JPG;*.JPEG|PNG|*.PNG|SVG|*.SVG",
                            folder, "", file, filterIndex, true, false, true, true))
            return std::string();
        // Written after a pick, so a cancelled dialog keeps the old folder. Bitmaps (1445) and
        // piano pictures (1444) remember separate folders.
        if (SettingsFile)
            SettingsFile->SetString(folderId, QFileInfo(QString::fromStdString(file)).absolutePath().toStdString());
        return file;
    };
    switch (button) {
    case 1: editor->BeginInsertTextBox(); break;
    case 2: editor->BeginInsertPaintBox(); break;
    case 3:
        if (const std::string file = pickPicture(1445, "BMP", 2); !file.empty())
            editor->BeginInsertPicture(file);
        break;
    case 5:
        if (const std::string file = pickPicture(1444, "EMF", 1); !file.empty())
            editor->BeginInsertPianoPicture(file);
        break;
    case 4:
        // Nothing picked changes nothing.
        if (const std::string grip = PickGuitarGrip(owner_.ToolForm()); !grip.empty())
            editor->BeginInsertGrip(grip);
        break;
    case 6: editor->BeginSelectFreeObjects(); break;
    default: break;
    }
}

// Spells each letter as a class of both cases, so emf becomes *.[eE][mM][fF]. File name patterns
// are case-sensitive on some systems, where *.emf alone would miss SONG.EMF.
QString TScoreToolBoxes::PictureFileFilter()
{
    // Each pattern in any case of its letters.
    auto anyCase = [](const QString &extension) {
        QString pattern = QStringLiteral("*.");
        for (QChar c : extension)
            pattern += QLatin1Char('[') + c.toLower() + c.toUpper() + QLatin1Char(']');
        return pattern;
    };
    return QStringLiteral("Meta-File (%1);;Bitmap (%2);;JPEG (%3 %4);;PNG (%5);;SVG (%6)")
        .arg(anyCase(QStringLiteral("emf")), anyCase(QStringLiteral("bmp")), anyCase(QStringLiteral("jpg")),
             anyCase(QStringLiteral("jpeg")), anyCase(QStringLiteral("png")), anyCase(QStringLiteral("svg")));
}

// Tests a file name against the blank-separated patterns inside the brackets of a filter, such as
// one that PictureFileFilter builds. A filter without patterns matches nothing. The wildcard's
// star does not cross a slash, so the name must come without its folder.
bool TScoreToolBoxes::PictureFilterMatches(const QString &filter, const QString &fileName)
{
    static const QRegularExpression patterns(QStringLiteral("\\(([^)]*)\\)"));
    auto it = patterns.globalMatch(filter);
    while (it.hasNext())
        for (const QString &pattern : it.next().captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts))
            if (QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern)).match(fileName).hasMatch())
                return true;
    return false;
}

// ---- The left palette ----

TScoreLeftToolDlg *TScoreToolBoxes::CreateLeftTool(bool floating)
{
    // Overwrites leftTool_ without deleting the palette it pointed to; ToggleLeftToolDock releases
    // the old one itself before it calls this.
    leftTool_ = new TScoreLeftToolDlg(owner_.ToolForm(), floating ? nullptr : owner_.LeftToolPanel());
    connect(leftTool_, &TToolFormBaseDlg::OnCloseToolDlg, this, &TScoreToolBoxes::ToggleLeftToolDock);
    connect(leftTool_, &TToolFormBaseDlg::OnDeleteFocus, this, &TScoreToolBoxes::FocusForm);
    connect(leftTool_, &TToolFormBaseDlg::OnBttnMessage, this, &TScoreToolBoxes::LeftToolButton);
    return leftTool_;
}

void TScoreToolBoxes::LeftToolButton(QObject *sender, int toolNum, int bttnNum)
{
    (void)sender;
    switch (toolNum) {
    case sltWorkMode: LineEditorToolBttnChecked(bttnNum); break;
    case sltOptions: Bttn_EigenschaftenBttnChecked(bttnNum); break;
    case sltView: owner_.SwitchEditorFromPalette(bttnNum == 1 ? 4 : 6); break;
    case sltKeyboard:
        if (owner_.ActiveEditor() && !owner_.PageEditor())
            owner_.ShowKeyboardLayout(owner_.ActiveEditor()->HitTrackNumber());
        break;
    default: break;
    }
}

void TScoreToolBoxes::LineEditorToolBttnChecked(int button)
{
    TScoreEditorBase *editor = owner_.ActiveEditor();
    if (!editor)
        return;
    const bool page = owner_.PageEditor() != nullptr;
    switch (button) {
    case 1:
        ChangeMode();
        editor->SetWorkMode(swm_SelectMode);
        owner_.SetStepRecording(false);
        break;
    case 2:
        if (!page) {
            // Pressed again during global margin editing, the button sets nothing anew. The line
            // editor also puts its staff column into edit mode here, which ChangeMode later takes
            // back.
            if (editor->ScreenMarginMode() != smm_GlobalMargin) {
                editor->SetMarginMode(smm_GlobalMargin, true);
                owner_.SetTrackRollEditMode(1);
            }
        } else if (editor->ScreenMarginMode() != smm_GlobalMargin) {
            ChangeMode();
            editor->SetMarginMode(smm_GlobalMargin, true);
        }
        break;
    case 3:
        if (page) {
            ChangeMode();
            editor->SetMarginMode(smm_LineMargin, true);
        } else {
            if (leftTool_)
                leftTool_->ScoreEditorTool->SetCheckedBttn(1);
            editor->SetWorkMode(swm_SelectMode);
        }
        break;
    default:
        break;
    }
    NotenModeToolBttn->SetCheckedBttn(button == 3 && !page ? 1 : -1);
    if (!page && owner_.EditorMode() == 3)
        Panel();
}

// Buttons 1 to 6 open options page button - 1 with both editors, so button 4 opens page 3. The
// line editor's staff column is repainted afterwards.
void TScoreToolBoxes::Bttn_EigenschaftenBttnChecked(int button)
{
    if (!owner_.ActiveEditor())
        return;
    if (owner_.PageEditor()) {
        if (button == 1)
            owner_.ShowScoreOptions(0, -1);
        else if (button >= 2 && button <= 6)
            owner_.ShowScoreOptions(button - 1, -1);
    } else {
        Panel();
        if (button >= 1 && button <= 6) {
            owner_.ShowScoreOptions(button - 1, -1);
            owner_.RepaintTrackRoll();
        }
    }
    Panel();
}

void TScoreToolBoxes::FocusForm()
{
    if (QWidget *form = owner_.ToolForm())
        form->setFocus();
}

void TScoreToolBoxes::ToggleLeftToolDock()
{
    if (!leftTool_)
        return;
    // Docked or floating is fixed when a palette is created, so the change needs a new one. The
    // old palette must live until its strips are copied below; deleteLater frees it once control
    // is back in the event loop.
    TScoreLeftToolDlg *old = leftTool_;
    const bool floating = !old->Floating();
    // The close arrives from the palette's own release: it goes once that returns.
    old->hide();
    old->deleteLater();
    TScoreLeftToolDlg *palette = CreateLeftTool(floating);
    // What the form set on the old palette carries over.
    for (auto [from, to] : {std::pair{old->ScoreEditorViewTool, palette->ScoreEditorViewTool},
                            std::pair{old->ScoreEditorTool, palette->ScoreEditorTool},
                            std::pair{old->LineEditorTool, palette->LineEditorTool}}) {
        to->SetCheckedBttn(from->GetCheckedBttn());
        // isHidden tells whether the strip itself was hidden. isVisible would give false for each
        // strip here, since hiding the old palette above also takes its children off the screen.
        to->setVisible(!from->isHidden());
        to->setEnabled(from->isEnabled());
    }
    palette->KeyboardBttn->setVisible(!old->KeyboardBttn->isHidden());
    if (floating) {
        QWidget *panel = owner_.LeftToolPanel();
        palette->move(panel ? panel->mapToGlobal(QPoint(5, 5)) : QPoint(5, 5));
    }
    palette->show();
    palette->StackTools();
    owner_.LeftToolDockChanged(floating);
}

void TScoreToolBoxes::RefreshLeftTool()
{
    if (leftTool_)
        leftTool_->RefreshButtons();
}

// ---- The free-text menu ----

int TScoreToolBoxes::PresetCount() const
{
    return FreeTextPresetList ? FreeTextPresetList->Count() : 0;
}

void TScoreToolBoxes::RebuildFreeTextMenu()
{
    // The actions carry the index of their preset, so the menu has to be rebuilt after each change
    // of the list; otherwise an entry could act on its neighbour.
    FreeSpurTextMenu->clear();
    editMenu_ = deleteMenu_ = nullptr;
    EditTextMenuIndex = DeleteTextMenuIndex = -1;
    if (!FreeTextPresetList)
        return;
    const int count = PresetCount();
    for (int i = 0; i < count; ++i) {
        const TFreeTextObject *preset = FreeTextPresetList->Preset(i);
        FreeSpurTextMenu->addAction(ToQString(preset->Text), this, [this, i] { FreeTextItemClick(i); });
        if (i == 0)
            SpurTextPanel->SetCaption(preset->Text);
    }
    FreeSpurTextMenu->addSeparator();
    FreeSpurTextMenu->addAction(QString::fromStdString(Translate(5666, ".E.") + "..."), this,
                                &TScoreToolBoxes::NewFreeTextClick);
    editMenu_ = FreeSpurTextMenu->addMenu(QString::fromStdString(Translate(5667, ".E.")));
    // The submenu was just added at the end, so its position is the size less one. With two
    // presets, 0 and 1 are the presets, 2 the separator, 3 the new entry, 4 edit and 5 delete.
    EditTextMenuIndex = int(FreeSpurTextMenu->actions().size()) - 1;
    deleteMenu_ = FreeSpurTextMenu->addMenu(QString::fromStdString(Translate(5668, ".E.")));
    DeleteTextMenuIndex = int(FreeSpurTextMenu->actions().size()) - 1;
    for (int i = 0; i < count; ++i) {
        const QString caption = ToQString(FreeTextPresetList->Preset(i)->Text);
        editMenu_->addAction(caption, this, [this, i] { EditFreeTextClick(i); });
        deleteMenu_->addAction(caption, this, [this, i] { DeleteFreeTextClick(i); });
    }
}

QPoint TScoreToolBoxes::FreeTextMenuPoint() const
{
    const QPoint inBox(SpurTextOpenBttn->x(), SpurTextOpenBttn->y() + SpurTextOpenBttn->height() + 2);
    return Tool_Dynamik->mapToGlobal(inBox);
}

void TScoreToolBoxes::SpurTextOpenBttnClick()
{
    SpurTextOpenBttn->update();
    FreeSpurTextMenu->popup(FreeTextMenuPoint());
}

void TScoreToolBoxes::FreeTextItemClick(int index)
{
    TScoreEditorBase *editor = owner_.ActiveEditor();
    if (!editor || index < 0 || index >= PresetCount())
        return;
    TFreeTextObject *preset = FreeTextPresetList->Preset(index);
    if (preset->CodedText.empty())
        preset->BuildCodedText();
    editor->SetTrackTextTool(preset->Name, preset->CodedText);
    // A plain pointer into the list. EditFreeTextClick writes into the same object and keeps it
    // valid; DeleteFreeTextClick must clear it before the object goes.
    usedPreset_ = preset;
    SpurTextPanel->SetCaption(preset->Text);
}

void TScoreToolBoxes::NewFreeTextClick()
{
    // Without a preset list the first preset makes one.
    if (!FreeTextPresetList)
        FreeTextPresetList = std::make_unique<TFreeTextPresetList>();
    auto preset = std::make_unique<TFreeTextObject>("");
    preset->FontSize = 6.0;
    preset->BuildCodedText();
    const TFreeTextEditor edit = EditFreeText ? EditFreeText : AskFreeTextName;
    if (!edit(owner_.ToolForm(), *preset))
        return;
    preset->BuildCodedText();
    FreeTextPresetList->Add(std::move(preset));
    FreeTextPresetsModified = true;
    RebuildFreeTextMenu();
}

void TScoreToolBoxes::EditFreeTextClick(int index)
{
    if (index < 0 || index >= PresetCount())
        return;
    TFreeTextObject *preset = FreeTextPresetList->Preset(index);
    // The dialog works on a copy, so a cancel leaves the stored preset untouched, its coded text
    // included.
    TFreeTextObject edited = *preset;
    const TFreeTextEditor edit = EditFreeText ? EditFreeText : AskFreeTextName;
    if (!edit(owner_.ToolForm(), edited))
        return;
    edited.BuildCodedText();
    *preset = edited;
    FreeTextPresetsModified = true;
    RebuildFreeTextMenu();
    // The tool placing this preset places it as it is now.
    TScoreEditorBase *editor = owner_.ActiveEditor();
    if (usedPreset_ == preset && editor && editor->ScreenSubInsertMode() == sum_FreeTrackText)
        editor->SetTrackTextTool(preset->Name, preset->CodedText);
}

void TScoreToolBoxes::DeleteFreeTextClick(int index)
{
    if (index < 0 || index >= PresetCount())
        return;
    const TFreeTextObject *preset = FreeTextPresetList->Preset(index);
    // One sentence with the name at its end reads right in every language.
    const std::string question = Translate(5665, ".E.") + " \"" + preset->Text + "\"?";
    if (ShowMessageBox(owner_.ToolForm(), Translate(12152, ".E."), question, 4) != 1)
        return;
    if (usedPreset_ == preset) {
        // The tool placing this preset ends before the preset goes.
        TScoreEditorBase *editor = owner_.ActiveEditor();
        if (editor && editor->ScreenSubInsertMode() == sum_FreeTrackText) {
            editor->SetWorkMode(swm_SelectMode);
            editor->update();
        }
        usedPreset_ = nullptr;
        // Matters when the last preset goes: otherwise the rebuild below sets the caption to the
        // first preset left.
        SpurTextPanel->SetCaption({});
    }
    FreeTextPresetList->DeleteItem(index);
    FreeTextPresetsModified = true;
    RebuildFreeTextMenu();
}

// ---- The tool state ----

void TScoreToolBoxes::SaveToolState(bool skipView, bool pageShown)
{
    TScoreToolState *state = owner_.SongToolState();
    TScoreEditorBase *editor = owner_.ActiveEditor();
    if (!state || !editor)
        return;
    state->ScoreWorkMode = editor->ScreenWorkMode();
    state->NoteValueButton = Bttns_Noten->GetCheckedBttn();
    state->NoteHeadButton = Bttns_Notenkopf->GetCheckedBttn();
    state->VoiceButton = StimmenToolBttn->GetCheckedBttn();
    state->ToolGroup = ToolWahlBttn->GetCheckedBttn();
    state->PushPullButton = AkkordeonTool->GetCheckedBttn();
    state->SecondBellowsButton = AkkordeonToolSecond->GetCheckedBttn();
    // The lyrics text tool window's stored place (window 1350); -1 without one.
    const auto *window =
        SettingsFile ? static_cast<const TConfigWindow *>(SettingsFile->FindItem(1350, TConfigWindow::ItemKind)) : nullptr;
    state->TextWindowLeft = window ? window->Left : -1;
    state->TextWindowTop = window ? window->Top : -1;
    Fields.TextKind = editor->TextKind();
    // pageShown is stored as given with the page editor and reversed with the line editor, so true
    // gives true on a page and false in the line editor. skipView keeps the value already stored.
    if (!skipView)
        state->ScoreViewIsPage = owner_.PageEditor() ? pageShown : !pageShown;
}

void TScoreToolBoxes::RestoreToolState()
{
    TScoreToolState *state = owner_.SongToolState();
    TScoreEditorBase *editor = owner_.ActiveEditor();
    if (!state || !editor)
        return;
    // The check mark is needed besides the handler, as MultiToolBttnChecked reads the current
    // group from this strip.
    ToolWahlBttn->SetCheckedBttn(state->ToolGroup);
    ToolWahlBttnChecked(state->ToolGroup);
    SetNoteValue(state->NoteValueButton);
    Bttns_Notenkopf->SetCheckedBttn(state->NoteHeadButton);
    Bttns_NotenkopfBttnChecked(state->NoteHeadButton);
    StimmenToolBttnBttnChecked(state->VoiceButton);
    // These calls set the check marks; the bellows tools themselves come from the settings when
    // ToolWahlBttnChecked sets up group 9.
    AkkordeonTool->SetCheckedBttn(state->PushPullButton);
    AkkordeonToolSecond->SetCheckedBttn(state->SecondBellowsButton);
    // The mode comes last because the head and voice handlers above can show the insert look on
    // their way. Each stored mode other than select comes back as insert, step and margin mode
    // included.
    if (state->ScoreWorkMode == swm_SelectMode) {
        if (leftTool_)
            leftTool_->ScoreEditorTool->SetCheckedBttn(1);
        NotenModeToolBttn->SetCheckedBttn(-1);
        editor->SetWorkMode(swm_SelectMode);
    } else {
        NotenModeToolBttn->SetCheckedBttn(1);
        if (leftTool_)
            leftTool_->ScoreEditorTool->SetCheckedBttn(-1);
        editor->SetWorkMode(swm_InsertMode);
    }
}
