// The score editor form's side of the lyrics text tool: choosing a text
// kind, the window's life, handing its memo to the editor, the syllable
// undo, the verse menu and the memo's text files.
#include "scoreeditor/forms/scoreeditorform.h"

#include "controls/edits/combobox.h"
#include "controls/dialogs/filedialogs.h"
#include "controls/dialogs/messagedlg.h"
#include "controls/buttons/speedbttn.h"
#include "controls/buttons/toolbttn.h"
#include "controls/widgethelpers.h"
#include "document/song.h"
#include "editing/scorelayoutoperations.h"
#include "editing/scoreoptionsrecord.h"
#include "editing/songedit.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/settingsids.h"
#include "foundation/translate.h"
#include "layout/lineinfos.h"
#include "layout/printsection.h"
#include "layout/scoredata.h"
#include "scoreeditor/commands/scorecommands.h"
#include "scoreeditor/forms/lyricsmemo.h"
#include "scoreeditor/forms/scoreform.h"
#include "scoreeditor/forms/scoretexttool.h"
#include "scoreeditor/page/scoreeditor.h"
#include "scoreeditor/tools/scoretoolboxes.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/document/undostore.h"

#include <QCursor>
#include <QDir>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>

namespace {

// The undo caption of a text font taken from the lyrics window.
constexpr int32_t TextToolFontText = 1465;
constexpr int32_t txPlaceFromCaret = 17101;

// The window's caption, text kind and font of a text button (1-6, 8).
struct TTextToolKind {
    // SetTextKind takes these fields as they stand. FontName stays empty when there is no print
    // section to read it from.
    std::string Caption;
    // 1 for karaoke text, 2 for a lyric line, 3 for chords; ChooseTextKind changes 1 to 4 for a
    // single accordion staff. LyricLine below has a meaning of its own for kind 2 alone and stays
    // 1 otherwise.
    int Kind = 1;
    std::string FontName;
    int LyricLine = 1;
};

TTextToolKind TextToolKindOf(int button, const TPrintSectionData *section)
{
    TTextToolKind k;
    if (button == 1) {
        k = {"KaraokeText", 1, section ? section->LFontName : std::string()};
    } else if (button >= 2 && button <= 6) {
        k = {"Lyrics " + std::to_string(button - 1), 2,
             section ? section->GetLyricFontName(button - 1) : std::string(), button - 1};
    } else {
        k = {"Chords", 3, section ? section->CFontName : std::string()};
    }
    return k;
}

// The button of the text tools that shows an editor's text kind.
int TextButtonOfKind(uint8_t kind)
{
    // The reverse of the button numbering in TextToolKindOf: kind - 1 lands on buttons 2 to 6 only
    // as long as tkLyric1 is 3, so the enum and this line must change together. Kinds not listed
    // fall back to the karaoke button.
    switch (kind) {
    case tkChords: return 8;
    case tkKaraoke: return 1;
    default: return kind >= tkLyric1 && kind <= tkLyric1 + 4 ? kind - 1 : 1;
    }
}

// A stored window place that no screen shows any more.
bool OffEveryScreen(QPoint at)
{
    // The area is widened by 20 pixels to the left and the top, so a window pushed slightly over
    // those edges keeps its place. On a single screen starting at 0,0 a stored x of -15 is
    // accepted, while -25 counts as off the screen.
    for (const QScreen *screen : QGuiApplication::screens())
        if (screen->availableGeometry().adjusted(-20, -20, 0, 0).contains(at))
            return false;
    return true;
}

std::string LyricsDialogFolder()
{
    const std::string folder = SettingsFile ? GetStringSetting(*SettingsFile, sidTrackFileFolder) : std::string();
    // "..." (the open dialog's own marker) and a folder gone mean none.
    if (folder.empty() || folder == "..." || !QDir(ToQString(folder)).exists())
        return SongsFolder;
    return folder;
}

}  // namespace

// The page editor's score goes first; the line editor's is used also when a page editor exists but
// holds no score. The result may be null, and callers test it before reaching for the print
// section.
const TScoreData *TScoreEditorForm::ShownScoreData() const
{
    if (pageEditor_ && pageEditor_->Score())
        return pageEditor_->Score();
    return lineEditor_ ? lineEditor_->Score() : nullptr;
}

// Returns a reference to the list in use, so CloseTextTool can assign through it and the next
// OpenTextTool reads the same text back. The host is asked on each call, as it may offer no list
// of its own.
std::vector<std::string> &TScoreEditorForm::LyricsBuffer()
{
    std::vector<std::string> *shared = owner_.Host() ? owner_.Host()->LyricsBuffer() : nullptr;
    return shared ? *shared : ownLyricsBuffer_;
}

// ---- Choosing a text tool ----

void TScoreEditorForm::TextToolChosen(int button)
{
    TScoreEditorBase *editor = ActiveEditor();
    if (editor && ((button >= 2 && button <= 7) || button == 9) && useWorkingScore_ && editorMode_ != 4) {
        ShowMessage(12150, 12244);
    } else if (editor && button == 7) {
        editor->SetTextTool(7, 0);
    } else if (editor && button == 9) {
        // Button 9 acts at once instead of choosing a text kind: it applies the chord attribute
        // and points the multi tool at chord spelling. The checked button is then set back to the
        // one matching the editor's text kind, so 9 does not stay pressed.
        ApplyChordAttribute(*editor, 3, 0, 0);
        tools_->Fields.MultiToolKind = rtkChordSpelling;
        tools_->Fields.MultiToolButton = 1;
        tools_->Bttns_Text->SetCheckedBttn(TextButtonOfKind(editor->TextKind()));
    } else if (editor) {
        ChooseTextKind(*editor, button);
    }
    // Runs after whichever branch was taken, even when the choice was refused or no editor is
    // active.
    if (editorMode_ == 3)
        SetActivePanel(15);
}

void TScoreEditorForm::ChooseTextKind(TScoreEditorBase &editor, int button)
{
    tools_->EnterInsertLook();
    // Has to be set before OpenTextTool: a newly created window enables its verse menus from this
    // track.
    textTrack_ = editor.HitTrackNumber();
    editor.SetTextTool(button, 0);
    SaveToolState(true, pageEditor_ != nullptr);
    OpenTextTool(toolState_.TextWindowLeft, toolState_.TextWindowTop);
    // OpenTextTool leaves without creating a window when there is no active editor, so the pointer
    // is tested again before use.
    if (!textTool_)
        return;
    const TScoreData *score = ShownScoreData();
    TPrintSectionData *section = score ? score->PrintSection.get() : nullptr;
    textTool_->SetPrintSection(section);
    TTextToolKind kind = TextToolKindOf(button, section);
    // Button 1 serves two kinds. On a single accordion staff the window gets kind 4 and the
    // FTkTFontName font, and the tool is set a second time with 1 as its second argument,
    // replacing the plain karaoke choice made above.
    if (button == 1 && editor.IsSingleAccordionStaff()) {
        kind.Kind = 4;
        kind.FontName = section ? section->FTkTFontName : std::string();
        editor.SetTextTool(1, 1);
    }
    textTool_->SetTextKind(kind.Caption, kind.FontName, section, kind.Kind, kind.LyricLine);
    textTool_->AutoInsertBtn->setEnabled(button != 8);
}

// ---- The window ----

void TScoreEditorForm::OpenTextTool(int left, int top)
{
    TScoreEditorBase *editor = ActiveEditor();
    if (!editor)
        return;
    editor->HideInplaceEdit();
    setFocus();
    // Construction, signal connections and the song subscription happen once per window life.
    // Later calls with the window still open skip this block and just refresh the print section,
    // the place and the stacking order.
    if (!textTool_) {
        textTool_ = new TScoreTextToolDlg(this);
        connect(textTool_, &TToolFormBaseDlg::OnBttnMessage, this,
                [this](QObject *, int, int bttnNum) { TextToolMessage(bttnNum); });
        connect(textTool_, &TToolFormBaseDlg::OnCloseToolDlg, this, [this] { CloseTextTool(); });
        connect(textTool_, &TScoreTextToolDlg::SplitterMoved, this, [](int y) {
            if (SettingsFile)
                SettingsFile->SetInteger(sidTextToolSplitter, y);
        });
        // The stored splitter place is clamped below, so a settings value outside the permitted
        // range cannot upset the layout.
        const int splitter = SettingsFile ? GetIntegerSetting(*SettingsFile, sidTextToolSplitter)
                                          : TScoreTextToolDlg::SplitterDefault;
        textTool_->LayoutForSplitter(
            std::clamp(splitter, int(TScoreTextToolDlg::SplitterMin), int(TScoreTextToolDlg::SplitterMax)));
        TranslateTextTool();
        UpdateVerseMenus();
        QStringList lines;
        for (const std::string &line : LyricsBuffer())
            lines.push_back(ToQString(line));
        // The kept text goes in before textChanged is connected. The other way round, merely
        // reopening the window would run HandOverTypedText and replace the editor's lyrics text.
        if (!lines.isEmpty())
            textTool_->TextMemo->setPlainText(lines.join(QLatin1Char('\n')));
        // What is typed is what the next clicks place: no separate hand-over.
        connect(textTool_->TextMemo, &QPlainTextEdit::textChanged, this, [this] { HandOverTypedText(); });
        // A new window starts without placements to take back. Steps already in the undo list are
        // not claimed, even if they came from lyrics placed with an earlier window.
        placements_.clear();
        placementsOnTop_ = false;
        songChanges_ = {};
        // The subscription lasts as long as the window: CloseTextTool drops it. While it is held,
        // each reported song change rechecks the recorded placements and the verse menus.
        if (const TTapeSong *song = owner_.Song())
            songChanges_ = song->Changes.Subscribe([this](const TSongChange &) {
                FollowLyricPlacements();
                UpdateVerseMenus();
            });
    }
    const TScoreData *score = ShownScoreData();
    textTool_->SetPrintSection(score ? score->PrintSection.get() : nullptr);
    QPoint at(left, top);
    // Only -1 in both coordinates means that no place is stored; a single -1 is an ordinary
    // position. Without a usable place the window opens at the mouse pointer.
    if ((left == -1 && top == -1) || OffEveryScreen(at))
        at = QCursor::pos();
    textTool_->move(at);
    // The window leaves the text tools free, beside them or under them.
    if (QWidget *strip = tools_->Bttns_Text ? tools_->Bttns_Text->parentWidget() : nullptr; strip && strip->isVisible()) {
        const QRect tools(strip->mapToGlobal(QPoint(0, 0)), strip->size());
        const QRect window(at, textTool_->size());
        // The window moves only if it would cover the tools. It goes 8 pixels to their right if it
        // fits there, otherwise 8 pixels below them. With the tools' right edge at 299, a window
        // 400 wide and a screen edge at 1919, 299 + 8 + 400 = 707 fits, so the window starts at x
        // 307.
        if (window.intersects(tools)) {
            const QScreen *screen = strip->screen();
            const QRect area = screen ? screen->availableGeometry() : QRect();
            if (area.isNull() || tools.right() + 8 + window.width() <= area.right())
                textTool_->move(tools.right() + 8, window.top());
            else
                textTool_->move(window.left(), tools.bottom() + 8);
        }
    }
    textTool_->show();
    KeepOnScreen(*textTool_);
    textTool_->raise();
}

void TScoreEditorForm::TranslateTextTool()
{
    // Needs an existing window; OpenTextTool calls this right after creating one. The font list
    // begins with the score's main font, or Arial without a print section, and that entry is
    // selected.
    TScoreTextToolDlg &w = *textTool_;
    w.SetCaption(Translate(5655, "Lyrics"));
    w.TakeTextBtn->SetCaption(TranslateE(txPlaceFromCaret));
    w.AutoInsertBtn->SetCaption(Translate(5611, "Insert automatically"));
    w.UndoLyricsBtn->SetCaption(Translate(5612, "Undo syllable"));
    const TScoreData *score = ShownScoreData();
    const std::string mainFont = score && score->PrintSection ? score->PrintSection->MFonts : std::string("Arial");
    w.FontComboBox->SetItems({mainFont, TranslateE(5910), TranslateE(5911), TranslateE(5912)});
    w.FontComboBox->SetItemIndex(0);
    w.ReadBackBtn->setToolTip(ToQString(TranslateE(5914)));
    w.LoadTxtBtn->setToolTip(ToQString(TranslateE(5915) + "..."));
    w.SaveTxtBtn->setToolTip(ToQString(TranslateE(5916) + "..."));
    w.CloseTextEditorBttn->setToolTip(ToQString(TranslateE(5917)));
    w.HelpBtn->setToolTip(ToQString(TranslateE(5918)));
    w.ArrangeButtonRow();
    w.LayoutForSplitter(w.SplitterTop());
    const std::string into = TranslateE(5913);
    w.KaraoketextMenu->setText(ToQString("K-Text " + into));
    for (int n = 0; n < 5; ++n)
        w.StropheMenus[size_t(n)]->setText(ToQString("S" + std::to_string(n + 1) + "-Text " + into));
}

void TScoreEditorForm::CloseTextTool()
{
    // CloseAllowed is false while the load or save dialog is open. Closing then would delete the
    // window that LoadTxtBtnClick and SaveTxtBtnClick still use once the dialog returns.
    if (!textTool_ || !textTool_->CloseAllowed)
        return;
    std::vector<std::string> lines;
    for (const QString &line : MemoLines(textTool_->TextMemo->toPlainText()))
        lines.push_back(FromQString(line));
    LyricsBuffer() = std::move(lines);
    if (SettingsFile)
        SettingsFile->SetWindow(sidTextToolWindow, textTool_->x(), textTool_->y(), textTool_->width(),
                                textTool_->height(), false);
    // The subscription goes before the window does, so no song change is followed on behalf of a
    // window that is gone. The pointer is cleared after the delete because the other methods take
    // a null textTool_ to mean that no window is open.
    songChanges_ = {};
    placements_.clear();
    delete textTool_;
    textTool_ = nullptr;
}

void TScoreEditorForm::UpdateVerseMenus()
{
    if (!textTool_)
        return;
    const TTapeSong *song = owner_.Song();
    // A verse item is enabled when the text track has lyrics for that verse. Without a song, or
    // with a track number outside 1 to 64, all five are disabled.
    for (int n = 0; n < 5; ++n) {
        bool any = false;
        if (song && textTrack_ >= 1 && textTrack_ <= 64)
            if (const TTrackHeader *track = song->Track(textTrack_); track && track->Parts)
                any = track->Parts->HasLyricVerse(n + 1);
        textTool_->StropheMenus[size_t(n)]->setEnabled(any);
    }
    textTool_->KaraoketextMenu->setEnabled(song && song->KaraokeList.Count() > 0);
}

void TScoreEditorForm::SetTextTrack()
{
    // Without an active editor the previous track number stays, and the menus are refreshed from
    // it.
    if (TScoreEditorBase *editor = ActiveEditor())
        textTrack_ = editor->HitTrackNumber();
    UpdateVerseMenus();
}

void TScoreEditorForm::TextToolMessage(int bttnNum)
{
    TScoreEditorBase *editor = ActiveEditor();
    if (!textTool_ || !editor)
        return;
    switch (bttnNum) {
    case ttaTake: TakeTextBtnClick(); break;
    case ttaUndoLyric: UndoLyricsBtnClick(); break;
    case ttaAutoInsert: AutoInsertBtnClick(); break;
    case ttaLoad: LoadTxtBtnClick(); break;
    case ttaSave: SaveTxtBtnClick(); break;
    case ttaClose:
        // textTool_ may be null from here on, so the rest of this case touches the page editor
        // alone, putting it back to text button 1.
        CloseTextTool();
        if (pageEditor_)
            pageEditor_->SetTextTool(1, 0);
        break;
    case ttaKaraokeText: KaraokeTextToMemo(); break;
    default:
        // Four consecutive numbers stand for the font choices. The font is written to the score
        // first, then the tool is set again for the same text kind; the second choice on karaoke
        // text passes 1 as the second argument, as ChooseTextKind does for an accordion staff.
        if (bttnNum >= ttaFontFirst && bttnNum <= ttaFontFirst + 3) {
            ApplyTextToolFont(editor->TextKind());
            const int button = TextButtonOfKind(editor->TextKind());
            editor->SetTextTool(button, editor->TextKind() == tkKaraoke && bttnNum == ttaFontFirst + 1 ? 1 : 0);
        } else if (bttnNum >= ttaVerseFirst && bttnNum < ttaVerseFirst + 5) {
            // Message numbers count from 0 and verses from 1: ttaVerseFirst + 2 fetches verse 3.
            VerseToMemo(bttnNum - ttaVerseFirst + 1);
        }
        break;
    }
}

void TScoreEditorForm::ApplyTextToolFont(uint8_t textKind)
{
    const TTapeSong *song = owner_.Song();
    if (!textTool_ || !pageEditor_ || !song)
        return;
    const int arrangement = pageEditor_->CurrentArrangement();
    const TScoreData *score = arrangement >= 0 ? ArrangementScore(*song, arrangement) : nullptr;
    // The font is stored only when the page editor shows the arrangement's own score. With a
    // different score on show the edit would change something other than what the user sees.
    if (!score || score != pageEditor_->Score() || !score->PrintSection)
        return;
    const std::string &name = textTool_->GetFontName();
    const int32_t size = textTool_->GetFontSize();
    if (name.empty() || size <= 0)
        return;
    // Changes go into a copy that the song edit takes over, so the shown section stays untouched
    // if nothing is committed. The two pointers below pick the face and size fields of the current
    // text kind inside that copy.
    std::unique_ptr<TPrintSectionData> section = TPrintSectionData::CreateCopy(*score->PrintSection);
    std::string *faceField = nullptr;
    int32_t *sizeField = nullptr;
    if (textKind == tkChords) {
        faceField = &section->CFontName, sizeField = &section->CHigh;
    } else if (textKind == tkKaraoke) {
        faceField = &section->LFontName, sizeField = &section->LHigh;
    } else if (textKind >= tkLyric1 && textKind <= tkLyric1 + 4) {
        // Each lyric line keeps its own font.
        const size_t line = size_t(textKind - tkLyric1);
        faceField = &section->SLFontNameArray[line], sizeField = &section->SLHighArray[line];
    }
    // Leaves without an undo step when the text kind has no font fields here or when face and size
    // are already the chosen ones.
    if (!faceField || (*faceField == name && *sizeField == size))
        return;
    *faceField = name, *sizeField = size;
    TSongEdit edit(*song, TextToolFontText);
    if (TakeOverScoreOptions(edit, arrangement, std::move(section),
                             score->LineList ? TLineInfoList::CreateCopy(*score->LineList)
                                             : std::make_unique<TLineInfoList>(),
                             PageValuesOf(*score)))
        edit.Commit();
}

// Needs an open window. Replacing the text fires textChanged, so HandOverTypedText passes the new
// lines on to the editor without a further call.
void TScoreEditorForm::SetMemoLines(const std::vector<std::string> &lines)
{
    QStringList shown;
    for (const std::string &line : lines)
        shown.push_back(ToQString(line));
    textTool_->TextMemo->setPlainText(shown.join(QLatin1Char('\n')));
    textTool_->TextMemo->moveCursor(QTextCursor::Start);
}

void TScoreEditorForm::KaraokeTextToMemo()
{
    const TTapeSong *song = owner_.Song();
    if (!song)
        return;
    // Read from a copy: the reading numbers the entries' places.
    const std::vector<std::string> lines = TTapeSong::LyricsToMemo(*TStrCounterColl::CreateCopy(song->KaraokeList),
                                                                   false);
    SetMemoLines(lines);
}

void TScoreEditorForm::VerseToMemo(int verse)
{
    const TTapeSong *song = owner_.Song();
    // With no song, track or parts the memo keeps its present text rather than being emptied.
    const TTrackHeader *track = song && textTrack_ >= 1 && textTrack_ <= 64 ? song->Track(textTrack_) : nullptr;
    if (track && track->Parts)
        SetMemoLines(track->Parts->LyricLines(verse));
}

// ---- Handing the text over ----

void TScoreEditorForm::TakeTextBtnClick()
{
    TScoreEditorBase *editor = ActiveEditor();
    if (!editor)
        return;
    if (editor->ScreenWorkMode() != swm_TextMode) {
        tools_->ChangeMode();
        editor->SetWorkMode(swm_TextMode);
    }
    if (!textTool_)
        return;
    const QStringList lines = MemoLines(textTool_->TextMemo->toPlainText());
    if (lines.isEmpty())
        return;
    // The 2 given here must match the memoBlanks_ set below. SelectLyricInMemo and
    // HandOverTypedText rebuild the text with that field, and with another value the editor's
    // positions would no longer map to the right memo characters.
    const TMemoText text(lines, 2);
    const int32_t caret = text.TextPosition(textTool_->TextMemo->textCursor().position());
    // The caret at the end of the last line starts from the first syllable.
    editor->SetLyricsText(text.Text(), int32_t(text.Text().size()) == caret + 2 ? 0 : caret);
    memoBlanks_ = 2;
    SelectLyricInMemo();
}

void TScoreEditorForm::HandOverTypedText()
{
    TScoreEditorBase *editor = ActiveEditor();
    if (!editor || !textTool_)
        return;
    // Placing goes on from the syllable it had reached (the first in a new
    // text); an emptied memo leaves the editor what it has.
    const QStringList lines = MemoLines(textTool_->TextMemo->toPlainText());
    if (lines.isEmpty())
        return;
    // Start stays at -1 if the editor reports no selection, and the std::max below turns that into
    // 0. With a selection at 12, the changed text is handed over with 12 as its start, so typing
    // does not throw placing back to the beginning.
    int32_t start = -1, length = 0;
    editor->LyricSelection(start, length);
    const TMemoText text(lines, memoBlanks_);
    editor->SetLyricsText(text.Text(), std::max(0, start));
}

void TScoreEditorForm::AutoInsertBtnClick()
{
    TScoreEditorBase *editor = ActiveEditor();
    if (!editor || !textTool_)
        return;
    const QStringList lines = MemoLines(textTool_->TextMemo->toPlainText());
    if (lines.isEmpty())
        return;
    // Differs from TakeTextBtnClick: lines are joined with 1, the caret counts as it stands even
    // at the end of the text, and neither the work mode nor the memo selection changes.
    // memoBlanks_ follows suit for later mappings.
    const TMemoText text(lines, 1);
    editor->SetLyricsText(text.Text(), text.TextPosition(textTool_->TextMemo->textCursor().position()));
    memoBlanks_ = 1;
}

void TScoreEditorForm::SelectLyricInMemo()
{
    TScoreEditorBase *editor = ActiveEditor();
    if (!editor || !textTool_)
        return;
    int32_t start = -1, length = 0;
    editor->LyricSelection(start, length);
    if (start < 0)
        return;
    // Editor positions refer to the joined text, so both ends are mapped back to the memo
    // separately. For start 5 and length 3 the anchor goes to the memo place of 5 and the
    // selection extends to that of 8, which stays right across a line break.
    const TMemoText text(MemoLines(textTool_->TextMemo->toPlainText()), memoBlanks_);
    QTextCursor cursor = textTool_->TextMemo->textCursor();
    cursor.setPosition(text.MemoPosition(start));
    cursor.setPosition(text.MemoPosition(start + length), QTextCursor::KeepAnchor);
    textTool_->TextMemo->setFocus();
    textTool_->TextMemo->setTextCursor(cursor);
}

// ---- The syllable undo ----

void TScoreEditorForm::LyricPlaced()
{
    const TTapeSong *song = owner_.Song();
    // Item 0 is the newest undo step, taken here as the one that placed the syllable.
    // FollowLyricPlacements uses the stored pointer for comparison only, as the mark by which it
    // recognises the step again.
    if (song && song->UndoStore.UndoList().Count() > 0) {
        placements_.push_back(static_cast<const TUndoBasisObject *>(song->UndoStore.UndoList().Item(0)));
        placementsOnTop_ = true;
    }
    EnableLyricsUndo();
    SelectLyricInMemo();
}

void TScoreEditorForm::FollowLyricPlacements()
{
    // The placements stay while the undo list holds them newest first, from
    // its top or under one step: a placement's own step is reported before
    // the editor says it placed a syllable. Only on top can they be taken back.
    const TTapeSong *song = owner_.Song();
    const TWoxList *undo = song ? &song->UndoStore.UndoList() : nullptr;
    // Compares the undo list from index top downwards with the placements from last to first. For
    // placements A, B and the list B, A, X it holds from 0; for N, B, A it holds from 1, so the
    // placements are kept but the button is off; for N, M, B, A both fail and they are cleared.
    // The count test keeps Item within the list.
    const auto chainFrom = [&](int top) {
        if (!undo || int(placements_.size()) + top > undo->Count())
            return false;
        for (size_t k = 0; k < placements_.size(); ++k)
            if (undo->Item(top + int(k)) != placements_[placements_.size() - 1 - k])
                return false;
        return true;
    };
    placementsOnTop_ = !placements_.empty() && chainFrom(0);
    if (!placementsOnTop_ && !chainFrom(1))
        placements_.clear();
    EnableLyricsUndo();
}

void TScoreEditorForm::EnableLyricsUndo()
{
    TScoreEditorBase *editor = ActiveEditor();
    // Needs all three: an active editor, a lyric that the editor can take back, and a placement as
    // the newest undo step. Otherwise the button would undo some unrelated edit.
    if (textTool_)
        textTool_->UndoLyricsBtn->setEnabled(editor && editor->CanUndoLyric() && placementsOnTop_);
}

void TScoreEditorForm::UndoLyricsBtnClick()
{
    TScoreEditorBase *editor = ActiveEditor();
    if (!editor || !placementsOnTop_ || !editor->CanUndoLyric())
        return;
    std::string syllable;
    editor->UndoLyric(syllable);
    // An empty syllable means the editor took nothing back, so the song's undo list is left alone
    // too.
    if (!syllable.empty()) {
        // The placement is removed before the host undoes the step. If the undo reports a song
        // change, FollowLyricPlacements then finds the remaining placements matching the shortened
        // list; with the old entry still there the chain would fail and all of them could be
        // dropped.
        placements_.pop_back();
        placementsOnTop_ = !placements_.empty();
        if (owner_.Host())
            owner_.Host()->UndoLastStep();
        SelectLyricInMemo();
    }
    EnableLyricsUndo();
}

// ---- Text files ----

void TScoreEditorForm::LoadTxtBtnClick()
{
    if (!textTool_)
        return;
    // Blocks CloseTextTool until the dialog is done. The flag and the window's visibility are
    // restored at the end on all ways through: file read, read error or dialog cancelled.
    textTool_->CloseAllowed = false;
    textTool_->hide();
    std::string file;
    int32_t filter = 1;
    const std::string filterText = "Text-" + TranslateE(5662) + " (*.txt)|*.TXT";
    if (ShowFileDialog(this, "TXT", filterText, LyricsDialogFolder(), OpenDialogTitle, file, filter, true, false,
                       false, true)) {
        QStringList lines;
        std::string error;
        // A text that was read replaces the memo and reaches the editor through textChanged. On an
        // error the memo keeps its contents and the message is shown.
        if (ReadLyricsFile(file, lines, error))
            textTool_->TextMemo->setPlainText(lines.join(QLatin1Char('\n')));
        else
            ShowMessageBox(this, TranslateE(1000), error, 0);
    }
    textTool_->CloseAllowed = true;
    textTool_->show();
}

void TScoreEditorForm::SaveTxtBtnClick()
{
    if (!textTool_)
        return;
    // Same bracket as in LoadTxtBtnClick: the memo is read after the dialog returns, so the window
    // must outlive it.
    textTool_->CloseAllowed = false;
    textTool_->hide();
    std::string file;
    int32_t filter = 1;
    const std::string filterText = "Text-" + TranslateE(5662) + " (*.txt)|*.TXT";
    if (ShowFileDialog(this, "TXT", filterText, LyricsDialogFolder(), SaveDialogTitle + " - " + TranslateE(5663), file,
                       filter, false, true, false, false)) {
        std::string error;
        if (!WriteLyricsFile(file, MemoLines(textTool_->TextMemo->toPlainText()), error))
            ShowMessageBox(this, TranslateE(1000), error, 0);
    }
    textTool_->CloseAllowed = true;
    textTool_->show();
}
