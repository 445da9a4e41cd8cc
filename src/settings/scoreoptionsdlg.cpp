/*
 * Runs the score options dialog on a working copy of one arrangement that its pages share by
 * reference. Prepare fills the copy before the dialog is shown, the first showEvent fills the
 * controls, and ShowPage stores the page being left before it loads the next. OK stores the page
 * still open and closes through done, after which the caller fetches the result with TakeOver or
 * TakeOverInto. Both move the section and lines out of the working copy, so one of them may be
 * called, once. The preset menu saves the same working copy as a named layout.
 */
#include "settings/scoreoptionsdlg.h"
#include "controls/dialogs/messagedlg.h"
#include "controls/widgethelpers.h"
#include "dialogs/pickers/renamedlg.h"
#include "document/arrangement.h"
#include "document/song.h"
#include "editing/scoreoptionsrecord.h"
#include "editing/songedit.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/settingsids.h"
#include "foundation/textfuncs.h"
#include "foundation/translate.h"
#include "layout/layoutpresets.h"
#include "layout/lineinfos.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "layout/scorepresets.h"
#include "settings/arrangepage.h"
#include "settings/notenpage.h"
#include "settings/fontpage.h"
#include "settings/pagesetuppage.h"
#include "settings/titlepage.h"
#include "settings/scoreoptionswork.h"
#include "settings/settingscommit.h"
#include "settings/spurpage.h"
#include "settings/transppage.h"
#include "settings/scoreoptionpage.h"

#include <QApplication>
#include <QCursor>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <stdexcept>

std::function<std::string(uint8_t, const std::string &)> TScoreOptionsDlg::AskPresetName;

namespace {

struct TPageEntry {
    int ListText, TitleText;
    const char *Help;
};
// Indexed by pageIndex_, so the order here must match the cases in ShowPage, Page and
// StoreShownPage. An entry moved here alone would put the wrong title and help page over a frame.
constexpr std::array<TPageEntry, TScoreOptionsDlg::PageCount> Pages = {{
    {1476, 1476, "?3.3.9,a3,a3.3"},
    {1478, 1478, "?5.5,a5,a5.5"},
    {1468, 1468, "?3.3.4,a3,a3.3"},
    {1474, 1474, "?3.3.2,a3,a3.3"},
    {1477, 1477, "?3.3.6,a3,a3.3"},
    {1467, 1467, "?3.3.5,a3,a3.3"},
}};

constexpr int PresetQuestionCaption = 12152;

// The name a new extract is prepared with; the dialog shows it, as the full
// score's, in the language's words.
constexpr const char *NewExtractName = "NewArrange";
constexpr int32_t NewExtractTitle = 1154;

// Used both to fill the name field and to test in FieldArrangementName whether the field was
// changed; the two must go through the same mapping or an untouched name would look edited.
std::string ShownArrangementName(const std::string &name)
{
    return name == NewExtractName ? TranslateE(NewExtractTitle) : ArrangementShownName(name);
}

}   // namespace

TScoreOptionsDlg::TScoreOptionsDlg(QWidget *owner) : QDialog(owner), work_(std::make_unique<TScoreOptionsWork>())
{
    setObjectName(QStringLiteral("ScoreOptionsDlg"));
    auto *outer = new QVBoxLayout(this);
    auto *body = new QHBoxLayout;
    outer->addLayout(body);
    PageListBox = new QListWidget(this);
    PageListBox->setObjectName(QStringLiteral("PageListBox"));
    PageListBox->setMaximumWidth(180);
    body->addWidget(PageListBox);
    auto *main = new QVBoxLayout;
    body->addLayout(main, 1);
    PageTitel = new QLabel(this);
    PageTitel->setObjectName(QStringLiteral("PageTitel"));
    QFont bold = PageTitel->font();
    bold.setBold(true);
    PageTitel->setFont(bold);
    main->addWidget(PageTitel);
    // The pages scroll where the screen is lower than a page.
    PageScroller = new QScrollArea(this);
    PageScroller->setObjectName(QStringLiteral("PageScroller"));
    PageScroller->setWidgetResizable(true);
    PageScroller->setFrameShape(QFrame::NoFrame);
    auto *pages = new QWidget(PageScroller);
    pages->setObjectName(QStringLiteral("PageHost"));
    auto *pageLayout = new QVBoxLayout(pages);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    ArrangeFrame = new TScoreOption_Arrange_Frame(pages, *work_);
    TranspFrame = new TScoreOption_Transp_Frame(pages, *work_);
    SpurFrame = new TScoreOption_Spur_Frame(pages, *work_);
    NotenFrame = new TScoreOption_Noten_Frame(pages, *work_);
    TitelFrame = new TScoreOption_Titel_Frame(pages, *work_);
    SchriftenFrame = new TScoreOption_Schriften_Frame(pages, *work_);
    PageFrame = new TScoreOption_Page_Frame(pages, *work_);
    // The frames share one layout and start hidden. ShowPage relies on this: it takes a visible
    // frame for the page being left and stores from it.
    for (QWidget *frame : std::initializer_list<QWidget *>{ArrangeFrame, TranspFrame, SpurFrame, NotenFrame,
                                                          TitelFrame, SchriftenFrame, PageFrame}) {
        pageLayout->addWidget(frame);
        frame->hide();
    }
    pageLayout->addStretch();
    PageScroller->setWidget(pages);
    main->addWidget(PageScroller, 1);
    auto *buttons = new QHBoxLayout;
    const auto button = [this, buttons](const char *name) {
        auto *b = new QPushButton(this);
        b->setObjectName(QString::fromLatin1(name));
        // Keeps a focused button from becoming the default one, so Enter means OK through
        // eventFilter whichever button has the focus.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    SaveLayoutOptionsBtn = button("SaveLayoutOptionsBtn");
    buttons->addStretch();
    OkBtn = button("OkBtn");
    CancelBtn = button("CancelBtn");
    HelpBtn = button("HelpBtn");
    outer->addLayout(buttons);
    // shown_ keeps the signals sent while the list is being filled from switching pages. The test
    // against pageIndex_ stops the recursion when SelectPage itself moves the row.
    connect(PageListBox, &QListWidget::currentRowChanged, this, [this](int row) {
        if (shown_ && row >= 0 && row != pageIndex_)
            SelectPage(row);
    });
    connect(OkBtn, &QPushButton::clicked, this, &TScoreOptionsDlg::OkBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpBtn, &QPushButton::clicked, this, &TScoreOptionsDlg::HelpBtnClick);
    connect(SaveLayoutOptionsBtn, &QPushButton::clicked, this, &TScoreOptionsDlg::SaveLayoutOptionsBtnClick);
    // Enter and Escape reach the dialog from every control.
    for (QWidget *child : findChildren<QWidget *>())
        child->installEventFilter(this);
}

TScoreOptionsDlg::~TScoreOptionsDlg() = default;

// Read by ShowPage when the transposition or track page opens; -1 leaves the selection that the
// page's own list has.
void TScoreOptionsDlg::SetTrackIndex(int index)
{
    work_->TrackIndex = index;
}

void TScoreOptionsDlg::SetTracksEditable(bool editable)
{
    work_->TracksEditable = editable;
}

// Must run before the dialog is first shown, because showEvent uses the name and start page set
// here. The stored defaults for new tracks are read after Load, and only when asked for and a
// settings file exists; otherwise Defaults stays as Load left it.
void TScoreOptionsDlg::Prepare(const TTapeSong &song, const std::string &name, const TScoreData &score,
                               int32_t arrangement, int startPage, bool readDefaults, bool tapePanel,
                               bool hasLineEditor, const TInstrLib *library)
{
    TScoreOptionsWork &w = *work_;
    w.DeletionAllowed = arrangement == 0;
    w.TapePanel = tapePanel;
    w.HasLineEditor = hasLineEditor;
    // A start page out of range is brought to the nearest one: with six pages, 9 opens page 5 and
    // -1 opens page 0.
    pageIndex_ = std::clamp(startPage, 0, ShownPages - 1);
    name_ = name;
    w.Load(song, score, arrangement, library);
    if (readDefaults && SettingsFile) {
        TConfigFile &store = *SettingsFile;
        TNewTrackDefaults &d = w.Defaults;
        d.Lyrics = GetBooleanSetting(store, sidShowKaraoke);
        d.Chords = GetBooleanSetting(store, sidShowChords);
        d.Strophen = GetBooleanSetting(store, sidShowVerses);
        d.GlobSymb = GetBooleanSetting(store, sidShowPartLabels);
        d.FromMeta = GetBooleanSetting(store, sidPartLabelsFromMeta);
        d.Volten = GetBooleanSetting(store, sidShowVoltas);
        d.yFirst = GetIntegerSetting(store, sidStaffTopDist);
        d.yNext = GetIntegerSetting(store, sidStaffBottomDist);
        d.ySec = GetIntegerSetting(store, sidStaffSplitDist);
        d.yText = GetIntegerSetting(store, sidLyricsDist);
        d.yChord = GetIntegerSetting(store, sidChordDist);
    }
}

// Index 4 gives the title frame alone, although ShowPage shows the font frame below it as well. An
// index outside 0 to 5 gives null.
TScoreOptionPage *TScoreOptionsDlg::Page(int index) const
{
    switch (index) {
    case 0: return ArrangeFrame;
    case 1: return TranspFrame;
    case 2: return SpurFrame;
    case 3: return NotenFrame;
    case 4: return TitelFrame;
    case 5: return PageFrame;
    default: return nullptr;
    }
}

void TScoreOptionsDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Qt sends a show event again when the dialog is hidden and reshown; a second pass would
    // overwrite the name field and what the controls hold.
    if (shown_)
        return;
    // A new extract is made here: the title says so, as the item that opens it.
    setWindowTitle(OptionText(name_ == NewExtractName ? NewExtractTitle : 1465));
    NameForReaders(*PageListBox, 1465);
    SpurFrame->InitPage();
    TranspFrame->InitPage();
    NotenFrame->InitPage();
    TitelFrame->InitPage();
    SchriftenFrame->InitPage();
    PageFrame->InitPage();
    ArrangeFrame->InitPage();
    ArrangeFrame->SetArrangementName(ShownArrangementName(name_));
    OkBtn->setText(OptionText(7100));
    CancelBtn->setText(OptionText(7101));
    HelpBtn->setText(OptionText(7106));
    SaveLayoutOptionsBtn->setText(OptionText(1471));
    PageListBox->clear();
    for (int i = 0; i < PageCount; ++i) {
        // A text with "/" is shown on two lines.
        auto *item = new QListWidgetItem(OptionText(Pages[size_t(i)].ListText).replace(QLatin1Char('/'), QLatin1Char('\n')));
        // Three line heights leave room for a text split over two lines.
        item->setSizeHint(QSize(0, 3 * PageListBox->fontMetrics().height()));
        PageListBox->addItem(item);
        // Rows from ShownPages on are hidden rather than left out, so a row number stays equal to
        // its page index. With both counts at 6 no row is hidden.
        PageListBox->item(i)->setHidden(i >= ShownPages);
    }
    // Set before the row is selected, as from here on the list may switch pages and the name is
    // read from the field. Selecting pageIndex_ does not trigger SelectPage, so ShowPage is called
    // directly.
    shown_ = true;
    PageListBox->setCurrentRow(pageIndex_);
    ShowPage();
    PageListBox->setFocus();
}

void TScoreOptionsDlg::SelectPage(int index)
{
    if (index < 0 || index >= ShownPages)
        return;
    // The page set-up is left only with its lengths given.
    if (index != pageIndex_ && !LengthsGiven()) {
        // The list has already moved to the clicked row, so it is set back. The signal this sends
        // carries pageIndex_ and is ignored by the handler.
        PageListBox->setCurrentRow(pageIndex_);
        return;
    }
    // Changed before the list row is, so that the signal from setCurrentRow finds the two equal
    // and does not come back here.
    pageIndex_ = index;
    if (PageListBox->currentRow() != index)
        PageListBox->setCurrentRow(index);
    ShowPage();
}

// Also serves to reload the current page: it is stored and hidden first, then loaded and shown
// again like a new one. The frames are asked for visibility rather than pageIndex_, which already
// names the new page.
void TScoreOptionsDlg::ShowPage()
{
    // Leave the page shown, storing what it holds.
    leftArrangePage_ = false;
    if (NotenFrame->isVisible()) {
        NotenFrame->SaveToSection();
        NotenFrame->hide();
    }
    if (SpurFrame->isVisible()) {
        SpurFrame->SaveTrack();
        SpurFrame->hide();
    }
    if (TitelFrame->isVisible()) {
        TitelFrame->SaveToSection();
        TitelFrame->hide();
    }
    SchriftenFrame->hide();
    if (PageFrame->isVisible()) {
        PageFrame->SaveToSection();
        PageFrame->hide();
    }
    TranspFrame->hide();
    if (ArrangeFrame->isVisible()) {
        ArrangeFrame->hide();
        // Remembered for takeIndex below, which treats an invalid selection differently after the
        // arrangement page.
        leftArrangePage_ = true;
    }
    PageTitel->setText(OptionText(Pages[size_t(pageIndex_)].TitleText));
    TScoreOptionsWork &w = *work_;
    // Shared by the two pages with a track list. The list is refilled first, since staffs may have
    // changed, then the dialog's track index is applied unless it is -1. With 3 staffs, a current
    // index of 0 to 2 selects that stored track; outside this range the selection is cleared,
    // except when coming from the arrangement page.
    const auto takeIndex = [&](auto *frame) {
        frame->FillTrackList();
        if (w.TrackIndex != -1) {
            frame->SetCurrentIndex(w.TrackIndex);
        }
        if (frame->CurrentIndex() >= 0 && frame->CurrentIndex() < w.StaffCount())
            frame->SelectStoredTrack();
        else if (!leftArrangePage_)
            frame->SetCurrentIndex(-1);
    };
    switch (pageIndex_) {
    case 0:
        if (w.TapePanel)
            ArrangeFrame->RestrictForTapePanel();
        ArrangeFrame->RefillLists();
        ArrangeFrame->show();
        break;
    case 1:
        if (w.TapePanel)
            TranspFrame->RestrictForTapePanel();
        TranspFrame->show();
        takeIndex(TranspFrame);
        break;
    case 2:
        if (w.TapePanel)
            SpurFrame->RestrictForTapePanel();
        SpurFrame->show();
        takeIndex(SpurFrame);
        break;
    case 3:
        // The load comes before the tape panel's reduction, here and on the two pages below, so
        // the reduction has the last word on the controls.
        NotenFrame->LoadFromSection();
        if (w.TapePanel)
            NotenFrame->RestrictForTapePanel();
        NotenFrame->show();
        break;
    case 4:
        TitelFrame->LoadFromSection();
        // The font frame belongs to the title page and is loaded, reduced and shown together with
        // it.
        SchriftenFrame->LoadFromSection();
        if (w.TapePanel) {
            TitelFrame->RestrictForTapePanel();
            SchriftenFrame->RestrictForTapePanel();
        }
        TitelFrame->show();
        SchriftenFrame->show();
        break;
    case 5:
        PageFrame->LoadFromSection();
        if (w.TapePanel)
            PageFrame->RestrictForTapePanel();
        PageFrame->show();
        break;
    default:
        break;
    }
    // Done last, when the new page is in place and the pane has its content.
    FitPage();
}

void TScoreOptionsDlg::FitPage()
{
    GrowToShowPane(*this, *PageScroller);
}

// Brings the working copy up to date without leaving the page, for OK and the preset menu, which
// read the copy and not the controls. The arrangement and transposition pages have no store step
// here. The visibility test keeps a frame that was not loaded from overwriting the copy.
void TScoreOptionsDlg::StoreShownPage()
{
    if (pageIndex_ == 2 && SpurFrame->isVisible())
        SpurFrame->SaveTrack();
    else if (pageIndex_ == 3 && NotenFrame->isVisible())
        NotenFrame->SaveToSection();
    else if (pageIndex_ == 4 && TitelFrame->isVisible())
        TitelFrame->SaveToSection();
    else if (pageIndex_ == 5 && PageFrame->isVisible())
        PageFrame->SaveToSection();
}

// True when the page may be left, which holds at once while the page set-up is not visible.
// Otherwise the user is told which field is empty and the focus goes there, so callers just return
// on false.
bool TScoreOptionsDlg::LengthsGiven()
{
    // A page without room for a line is refused, the empty field named.
    if (!PageFrame->isVisible())
        return true;
    QLineEdit *empty = PageFrame->EmptyLength();
    if (!empty)
        return true;
    ShowMessageBox(this, TranslateE(MsgCaption),
                   ReplaceXxx(TranslateE(MsgEmptyLength), FromQString(PageFrame->LengthName(empty))), 0);
    empty->setFocus();
    return false;
}

// The lengths are checked before okPressed_ is set, so a refused OK leaves no mark for a later
// close. The page is stored before done, which counts the staffs of the working copy.
void TScoreOptionsDlg::OkBtnClick()
{
    if (!LengthsGiven())
        return;
    okPressed_ = true;
    StoreShownPage();
    done(QDialog::Accepted);
}

void TScoreOptionsDlg::done(int result)
{
    // Acceptance counts only when it came through OkBtnClick; an accept from elsewhere closes as
    // rejected. The mark is cleared at once so that it does not outlive a refusal below.
    const bool ok = okPressed_ && result == QDialog::Accepted;
    okPressed_ = false;
    // An arrangement without staffs is refused and the dialog stays open, with Settings kept for
    // the next try.
    if (ok && work_->StaffCount() == 0) {
        ShowMessageBoxById(this, MsgCaption, MsgNoStaff, 0);
        return;
    }
    // The settings the detail windows edited go to the program at OK only.
    if (ok && work_->Settings)
        CommitProgramSettings(this, *work_->Settings);
    // Dropped on both ways out, so after Cancel the edits made in the detail windows are gone.
    work_->Settings.reset();
    QDialog::done(ok ? QDialog::Accepted : QDialog::Rejected);
}

bool TScoreOptionsDlg::eventFilter(QObject *watched, QEvent *event)
{
    // A message box or name dialog opened from here is then the active modal widget and keeps its
    // own Enter and Escape.
    if (event->type() == QEvent::KeyPress && isVisible() && QApplication::activeModalWidget() == this) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Enter on the number pad carries the keypad modifier. With Shift, Ctrl or Alt held the
        // key goes on to the control.
        if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier) {
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                OkBtnClick();
                return true;
            }
            if (key->key() == Qt::Key_Escape) {
                reject();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TScoreOptionsDlg::HelpBtnClick()
{
    ShowHelpPage(Pages[size_t(pageIndex_)].Help);
}

// The name and the changed track records are determined while the working copy is still whole; the
// last call moves Section and Lines out of it. Without a song, tracksChanged is false.
bool TScoreOptionsDlg::TakeOver(TSongEdit &edit, std::string &name, bool &tracksChanged)
{
    TScoreOptionsWork &w = *work_;
    name = FieldArrangementName();
    tracksChanged = w.Song && w.MarkChangedRecords(*w.Song);
    const bool chordChange = w.ChordSettingsChanged;
    return TakeOverScoreOptions(edit, w.Arrangement, std::move(w.Section), std::move(w.Lines), w.Page, chordChange);
}

std::string TScoreOptionsDlg::TakeOverInto(TScoreData &score)
{
    TScoreOptionsWork &w = *work_;
    // The bar counts, track offsets and new-staff marks are settled while the working copy still
    // owns the section; after the moves below it is no longer reachable there.
    NormalizeBarCounts(*w.Section);
    w.Section->SaveTrackOffsets(true);
    for (int i = 0; i < w.StaffCount(); ++i)
        w.Staff(i)->NewInDialog = false;
    score.PrintSection = std::move(w.Section);
    score.LineList = std::move(w.Lines);
    SetPageValues(score, w.Page);
    return FieldArrangementName();
}

std::string TScoreOptionsDlg::FieldArrangementName() const
{
    if (!shown_)
        return name_;
    // The full score keeps the name its file holds while the field shows it unchanged.
    const std::string field = ArrangeFrame->ArrangementName();
    // An untouched full score gives back its stored name, not the translated one on display, so
    // opening the dialog in another language does not rename it. Other arrangements take the
    // field's text, so a new extract left as it is gets the translated title.
    return name_ == FullScoreName && field == ShownArrangementName(name_) ? name_ : field;
}

// ---- Layout presets ----

TLayoutPresetFile &TScoreOptionsDlg::Presets()
{
    // A file given through SetPresetFile takes precedence and is not owned. The program's own file
    // is created on first use and kept for later calls.
    if (presetFile_)
        return *presetFile_;
    if (!ownPresets_)
        ownPresets_ = std::make_unique<TLayoutPresetFile>(TLayoutPresetFile::Program());
    return *ownPresets_;
}

void TScoreOptionsDlg::SaveLayoutOptionsBtnClick()
{
    if (!LengthsGiven())
        return;
    // Stored before the menu opens, because its actions save the working copy. popup returns at
    // once, so the menu has to live on as a member.
    StoreShownPage();
    BuildSaveMenu();
    saveMenu_->popup(SaveLayoutOptionsBtn->mapToGlobal(QPoint(20, 20)));
}

// Built anew for each opening, as presets may have been added, renamed or deleted since. The
// actions hold a position in the list and not a name, so their handlers list the presets again and
// check the range.
void TScoreOptionsDlg::BuildSaveMenu()
{
    delete saveMenu_;
    saveMenu_ = new QMenu(this);
    saveMenu_->setObjectName(QStringLiteral("SaveMenu"));
    std::vector<std::string> names;
    Presets().ListLayoutPresets(names);
    for (size_t i = 0; i < names.size(); ++i)
        saveMenu_->addAction(ToQString(names[i]), this, [this, i] { OverwritePreset(int(i)); });
    saveMenu_->addSeparator();
    saveMenu_->addAction(OptionText(1462, "..."), this, &TScoreOptionsDlg::NewPreset);
    QMenu *rename = saveMenu_->addMenu(OptionText(1463));
    QMenu *remove = saveMenu_->addMenu(OptionText(1464));
    rename->setObjectName(QStringLiteral("RenameMenu"));
    remove->setObjectName(QStringLiteral("DeleteMenu"));
    for (size_t i = 0; i < names.size(); ++i) {
        // The standard preset keeps its name and its place.
        rename->addAction(ToQString(names[i] + "..."), this, [this, i] { RenamePreset(int(i)); })->setEnabled(i > 0);
        remove->addAction(ToQString(names[i] + "..."), this, [this, i] { DeletePreset(int(i)); })->setEnabled(i > 0);
    }
}

// Called with append and index -1 for a new preset, or without append and with the position of the
// one to replace. Failures end in a message here and are not reported to the caller.
void TScoreOptionsDlg::SavePreset(const std::string &name, bool append, int index)
{
    TScoreData layout(5);
    // A copy, so that the section being edited stays with the dialog while the preset is written.
    layout.PrintSection = TPrintSectionData::CreateCopy(*work_->Section);
    layout.PrintSection->SaveTrackOffsets(true);
    SetPageValues(layout, work_->Page);
    try {
        // A file that cannot be written is said so, never passed over.
        if (!Presets().EnsureLayoutFile())
            throw std::runtime_error(
                FromQString(OptionText(1219).arg(ToQString(Presets().Path()), QStringLiteral("-"))));
        SaveLayoutPreset(Presets(), name, append, index, layout);
    } catch (const std::exception &error) {
        ShowMessageBox(this, TranslateE(MsgCaption), error.what(), 0);
    }
}

// Position 0 is accepted here, unlike in RenamePreset and DeletePreset: the standard preset may be
// overwritten. Nothing is saved unless the question is answered with 1.
void TScoreOptionsDlg::OverwritePreset(int index)
{
    std::vector<std::string> names;
    Presets().ListLayoutPresets(names);
    if (index < 0 || index >= int(names.size()))
        return;
    const std::string question = ReplaceXxx(TranslateE(12228), "<" + names[size_t(index)] + ">");
    if (ShowMessageBox(this, TranslateE(PresetQuestionCaption), question, 4) == 1)
        SavePreset(names[size_t(index)], false, index);
}

void TScoreOptionsDlg::NewPreset()
{
    std::string name;
    if (AskPresetName) {
        name = AskPresetName(2, {});
    } else {
        TRenameDlg dialog(this);
        dialog.Setup(2, {});
        dialog.SetText({});
        dialog.move(QCursor::pos());
        if (dialog.exec() == QDialog::Accepted)
            name = dialog.Text();
    }
    // Cancel leaves the name empty, so an empty name entered with OK also saves nothing.
    if (!name.empty())
        SavePreset(name, true, -1);
}

void TScoreOptionsDlg::RenamePreset(int index)
{
    std::vector<std::string> names;
    Presets().ListLayoutPresets(names);
    if (index < 1 || index >= int(names.size()))
        return;
    std::string name;
    if (AskPresetName) {
        name = AskPresetName(4, names[size_t(index)]);
    } else {
        TRenameDlg dialog(this);
        dialog.Setup(4, {});
        dialog.SetText(names[size_t(index)]);
        // The old name is selected, so typing replaces it.
        dialog.Edit->selectAll();
        dialog.move(QCursor::pos());
        if (dialog.exec() == QDialog::Accepted)
            name = dialog.Text();
    }
    if (name.empty())
        return;
    try {
        Presets().RenameLayoutPreset(name, index);
    } catch (const std::exception &error) {
        ShowMessageBox(this, TranslateE(MsgCaption), error.what(), 0);
    }
}

void TScoreOptionsDlg::DeletePreset(int index)
{
    std::vector<std::string> names;
    Presets().ListLayoutPresets(names);
    // Counted before the position is checked, so the user gets a message when the standard preset
    // is the last one, while a position out of range is passed over silently.
    if (names.size() < 2) {
        ShowMessageBoxById(this, MsgCaption, 12230, 0);
        return;
    }
    if (index < 1 || index >= int(names.size()))
        return;
    const std::string question = ReplaceXxx(TranslateE(12229), "<" + names[size_t(index)] + ">");
    if (ShowMessageBox(this, TranslateE(PresetQuestionCaption), question, 4) != 1)
        return;
    try {
        Presets().DeleteLayoutPreset(index);
    } catch (const std::exception &error) {
        ShowMessageBox(this, TranslateE(MsgCaption), error.what(), 0);
    }
}
