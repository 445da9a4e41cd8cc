/*
 * Puts a tool column beside the band sheet and joins both to the tape view. A thin panel adapter
 * passes the tape view's calls on to the form, and the sheet calls the form back for activation,
 * page turns and bar marks. The chosen style is held in services that panels can share, so loading
 * one here replaces it for each panel using the same services. Generating runs from the button
 * through the tape view and back into the form, which plans the tracks, asks before notes are lost
 * and commits one edit. One floating tool window serves the panel that claimed it last. Choices
 * such as folder, style, arrangement and transposition are kept as settings and brought into range
 * when read back.
 */
#include "styles/windows/bandform.h"

#include "controls/dialogs/dialogcolours.h"
#include "controls/panels/farbverlauf.h"
#include "controls/dialogs/messagedlg.h"
#include "controls/buttons/speedbttn.h"
#include "controls/edits/spinedit.h"
#include "controls/edits/combobox.h"
#include "controls/buttons/textbttn.h"
#include "document/song.h"
#include "editing/bandgeneration.h"
#include "editing/songedit.h"
#include "editing/song/songtimeline.h"
#include "editing/windowstate.h"
#include "foundation/codepage.h"
#include "foundation/errors.h"
#include "foundation/settingsids.h"
#include "foundation/translate.h"
#include "sequencer/seqsettings.h"
#include "sequencer/tapeform.h"
#include "sequencer/tapepanel.h"
#include "sequencer/tapeviewstate.h"
#include "song/maps/timesigmap.h"
#include "styles/windows/bandeditform.h"
#include "styles/windows/bandservices.h"
#include "styles/windows/bandtooldlg.h"
#include "styles/model/stylefiles.h"
#include "styles/windows/styleinstrumentdlg.h"
#include "styles/windows/stylemaker.h"

#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>

#include <algorithm>
#include <exception>
#include <set>

namespace {

constexpr int BandColumnWidth = 213;
constexpr int BandSecondColumn = 106;
// The second column ends at 106 + 104 = 210, three pixels short of the column's 213. The loop
// button's width is reckoned to the same 210, so change these together.
constexpr int BandSecondColumnWidth = 104;
// The style file that cannot be opened.
constexpr int32_t BandStyleNotRead = 12982;
// Generate while the song plays.
constexpr int32_t BandNotWhilePlaying = 5456;
// Why a style list entry cannot be used: its file is missing, a keyboard
// style, another kind of file.
constexpr int32_t StyleFileMissingText = 15690;
constexpr int32_t KeyboardStyleText = 15691;
constexpr int32_t NotAStyleText = 15692;

// The reason (UTF-8) the file of a list entry cannot be loaded; empty for a style.
std::string UnusableStyleReason(const std::string &path)
{
    // List entries hold their path in the code page while the message is UTF-8, so only the text
    // gets the converted path. The file check takes the path as stored.
    const std::string shown = CodePageToUtf8(path);
    switch (StyleFileState(path)) {
    case TStyleFileState::Ready: return {};
    case TStyleFileState::Missing: return ErrorText(StyleFileMissingText, "Die Datei dieses Styles fehlt: %1", shown);
    case TStyleFileState::KeyboardStyle:
        return ErrorText(KeyboardStyleText, "Dies ist ein Keyboard-Style.", shown);
    case TStyleFileState::OtherKind: break;
    }
    return ErrorText(NotAStyleText, "Diese Datei ist kein Style dieses Programms: %1", shown);
}

// The question before a generation removes what the user made.
constexpr int32_t BandQuestionCaption = 12152;
constexpr int32_t ReplacesTracksText = 18003;
constexpr int32_t HiddenTrackText = 18004;
constexpr int32_t GenerateAnywayText = 18005;

// "3 (Soprano), 4 (Alto)": the tracks by number and name (code page).
std::string TrackList(const TTapeSong &song, const std::vector<int> &tracks)
{
    // A name of blanks only counts as no name: tracks 3 "Soprano" and 4 "  " give "3 (Soprano),
    // 4".
    std::string list;
    for (int nr : tracks) {
        if (!list.empty())
            list += ", ";
        list += std::to_string(nr);
        if (const std::string name = song.Track(nr)->TrackName; name.find_first_not_of(' ') != std::string::npos)
            list += " (" + name + ")";
    }
    return list;
}

// The text of the question, when the plan asks one: the tracks whose notes
// go, the instruments that get no track, and whether to go on; empty when
// nothing is lost. A song generated before is not told again of its hidden
// tracks.
std::string ReplaceQuestion(const TTapeSong &song, const TStyleObject &style, const TBandTrackPlan &plan)
{
    // Past this test at least one line is certain, either from the user's tracks or from a hidden
    // instrument; lines.front() below relies on that.
    if (plan.UserTracks.empty() && (plan.HiddenInstruments.empty() || plan.OverOwnTracks))
        return {};
    std::vector<std::string> lines;
    if (!plan.UserTracks.empty())
        lines.push_back(Utf8ToCodePage(ErrorText(ReplacesTracksText, "Generieren ersetzt die Noten dieser Spuren: %1",
                                                 CodePageToUtf8(TrackList(song, plan.UserTracks)))));
    // Once the user's tracks raise the question, the hidden instruments are listed too, even for a
    // song generated before.
    for (const auto &[instrument, track] : plan.HiddenInstruments) {
        std::string name = style.Instruments[size_t(instrument)]->Name;
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
        lines.push_back(Utf8ToCodePage(ErrorText(HiddenTrackText, "Spur %1 ist ausgeblendet: keine Spur für %2.",
                                                 CodePageToUtf8(TrackList(song, {track})),
                                                 CodePageToUtf8(name))));
    }
    // The first line stands before the "#" and the further ones follow it, each closed by a blank,
    // with the question whether to go on at the end. With a single line the question comes
    // straight after the "#".
    std::string text = lines.front();
    text += "#";
    for (size_t i = 1; i < lines.size(); ++i)
        text += lines[i] + " ";
    return text + TranslateE(GenerateAnywayText);
}

// OK and Cancel, Cancel the default: Enter, Escape and the close box keep
// the song as it is. True for OK.
bool ConfirmWithCancelDefault(QWidget *owner, const std::string &text)
{
    auto *box = new TWOXMessageDlg(owner);
    WOXMessageDlg = box;
    box->Prepare(Translate(BandQuestionCaption, ".E."), text, 1);
    box->OKBtn->SetDefault(false);
    box->CancelBtn->SetDefault(true);
    box->CancelBtn->setFocus();
    // exec runs its own event loop, in which the box can be destroyed together with its owner. The
    // guard is then null: the answer counts as Cancel and the box is not deleted a second time.
    const QPointer<TWOXMessageDlg> guard(box);
    const int result = box->exec();
    if (!guard)
        return false;
    delete box;
    return result == 1;
}

// The song's time signature differs from bar 1's somewhere after it.
bool MeterChangesAfterFirstBar(const TTaktArtListe &map)
{
    // With fewer than two entries there is nothing after the first to differ, and an empty map
    // must not reach Field(0).
    if (map.Count() < 2)
        return false;
    // Signatures are compared by value, so a later entry that repeats the first one is no change.
    // 4/4, 4/4 gives false; 4/4, 3/4, 4/4 gives true at the second entry.
    const uint16_t first = map.Field(0)->FieldStyle();
    for (int i = 1; i < map.Count(); ++i)
        if (map.Field(i)->FieldStyle() != first)
            return true;
    return false;
}

// Group 0 is used for plain push buttons, group 1 for the four arrangements and group 2 for the
// loop switch, which alone may be released by a second click (allowAllUp).
TC2_SpeedBttn *MakeBandButton(QWidget *parent, const char *name, int group, bool allowAllUp)
{
    auto *button = new TC2_SpeedBttn(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->SetGroupIndex(group);
    button->SetAllowAllUp(allowAllUp);
    button->SetTabStop(true);
    return button;
}

}  // namespace

// The order matters: the controls must exist before the style lists are filled, since filling them
// also loads a style and sets the style buttons. The services may be null; the panel then has no
// styles and no tool window.
TBandForm::TBandForm(QWidget *parent, TTapeForm &tape, std::shared_ptr<TBandServices> services)
    : QWidget(parent), tape_(tape), services_(std::move(services))
{
    setObjectName(QStringLiteral("BandEditor"));
    setAutoFillBackground(true);
    // Needed before FillStyleDirs below, because reading a style file takes these texts.
    LoadChordRhythmTexts(rhythms_);

    WOXFarbverlauf = new TWOXFarbverlauf(this);
    WOXFarbverlauf->setObjectName(QStringLiteral("WOXFarbverlauf"));
    // The caption strip, the tool column and the sheet's form are filtered so that a press on
    // their bare surface makes the band the active panel; see eventFilter.
    WOXFarbverlauf->installEventFilter(this);
    ToolBevel = new QWidget(this);
    ToolBevel->setObjectName(QStringLiteral("ToolBevel"));
    ToolBevel->installEventFilter(this);

    StyleDirCombo = new TC2_ComboBox(ToolBevel);
    StyleDirCombo->setObjectName(QStringLiteral("StyleDirCombo"));
    connect(StyleDirCombo, &TC2_ComboBox::OnChange, this, [this] { StyleDirComboChange(); });
    StyleList = new QListWidget(ToolBevel);
    StyleList->setObjectName(QStringLiteral("StyleList"));
    connect(StyleList, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { StyleListClick(StyleList->row(item)); });
    // Activation brings in the keyboard, where Enter on a row sends no itemClicked. Both signals
    // lead to the same handler, and running it twice for one row only loads the same style again.
    connect(StyleList, &QListWidget::itemActivated, this,
            [this](QListWidgetItem *item) { StyleListClick(StyleList->row(item)); });

    GenerierenButton = MakeBandButton(ToolBevel, "GenerierenButton", 0, false);
    connect(GenerierenButton, &TC2_SpeedBttn::OnClick, this, [this] { GenerierenButtonClick(); });
    DownTransposeBttn = MakeBandButton(ToolBevel, "DownTransposeBttn", 0, false);
    DownTransposeBttn->SetCaption("-");
    connect(DownTransposeBttn, &TC2_SpeedBttn::OnClick, this, [this] { TransposeBy(-1); });
    UpTransposeBttn = MakeBandButton(ToolBevel, "UpTransposeBttn", 0, false);
    UpTransposeBttn->SetCaption("+");
    connect(UpTransposeBttn, &TC2_SpeedBttn::OnClick, this, [this] { TransposeBy(1); });
    TransposeLabel = new QLabel(ToolBevel);
    TransposeLabel->setObjectName(QStringLiteral("TransposeLabel"));

    // One group: one arrangement is always chosen.
    DoAButton = MakeBandButton(ToolBevel, "DoAButton", 1, false);
    DoBButton = MakeBandButton(ToolBevel, "DoBButton", 1, false);
    DoABButton = MakeBandButton(ToolBevel, "DoABButton", 1, false);
    DoABAButton = MakeBandButton(ToolBevel, "DoABAButton", 1, false);
    const std::pair<TC2_SpeedBttn *, const char *> arrangements[] = {
        {DoAButton, "A"}, {DoBButton, "B"}, {DoABButton, "A-B"}, {DoABAButton, "A-B-A"}};
    // The index is what ArrangementClick stores as the setting and PressArrangement uses to find
    // the button, so this table and the one there must keep the same order.
    for (int mode = 0; mode < 4; ++mode) {
        arrangements[mode].first->SetCaption(arrangements[mode].second);
        connect(arrangements[mode].first, &TC2_SpeedBttn::OnClick, this, [this, mode] { ArrangementClick(mode); });
    }
    LoopSpin2 = new TC2_SpinEdit(ToolBevel);
    LoopSpin2->setObjectName(QStringLiteral("LoopSpin2"));
    // The same range, 1 to 99, limits the stored count when it is put into the field at the end of
    // the constructor.
    LoopSpin2->SetMinValue(1);
    LoopSpin2->SetMaxValue(99);
    LoopSpin2->SetIncrement(1);
    connect(LoopSpin2, &TC2_SpinEdit::OnChange, this, [this] { LoopSpinChange(); });
    DoLoopButton = MakeBandButton(ToolBevel, "DoLoopButton", 2, true);
    DoLoopButton->SetCaption("Loop");
    connect(DoLoopButton, &TC2_SpeedBttn::OnClick, this, [this] { DoLoopButtonClick(); });

    // The style maker and the instrument settings: offered with a loaded style.
    StylemakerBttn = new TC2_TextBttn(ToolBevel);
    StylemakerBttn->setObjectName(QStringLiteral("StylemakerBttn"));
    StylemakerBttn->SetCaption("Stylemaker");
    StylemakerBttn->setEnabled(false);
    connect(StylemakerBttn, &TC2_TextBttn::OnClick, this, [this] { StylemakerBttnClick(); });
    InstrumentButton = MakeBandButton(ToolBevel, "InstrumentButton", 0, false);
    InstrumentButton->setEnabled(false);
    connect(InstrumentButton, &TC2_SpeedBttn::OnClick, this, [this] { InstrumentButtonClick(); });

    PagePanel = new QWidget(ToolBevel);
    PagePanel->setObjectName(QStringLiteral("PagePanel"));
    PageLabel = new QLabel(PagePanel);
    PageLabel->setObjectName(QStringLiteral("PageLabel"));
    PageLabel->setAlignment(Qt::AlignCenter);
    LastPageButton = new TC2_TextBttn(PagePanel);
    LastPageButton->setObjectName(QStringLiteral("LastPageButton"));
    LastPageButton->SetCaption("<");
    connect(LastPageButton, &TC2_TextBttn::OnClick, this, [this] { LastPageButtonClick(); });
    NextPageButton = new TC2_TextBttn(PagePanel);
    NextPageButton->setObjectName(QStringLiteral("NextPageButton"));
    NextPageButton->SetCaption(">");
    connect(NextPageButton, &TC2_TextBttn::OnClick, this, [this] { NextPageButtonClick(); });

    // The form passes itself twice, as the parent widget and as the owner the sheet calls back.
    BandEdit = new TBandEditForm(this, *this);
    BandEdit->installEventFilter(this);
    BandEdit->show();

    ApplyDialogColours(*this);
    // Only a start value for the label; SetSong reads the stored transposition.
    displayTranspose_ = 0;
    UpdateTransposeLabel();
    if (services_)
        services_->Panels.push_back(this);
    // Comes after the panel is entered in the services. It loads the stored style without a
    // message if that fails.
    FillStyleDirs();
    TranslateCaptions();
    DoLoopButton->setEnabled(false);
    // The value indexes an array of four buttons, so a stored number outside 0 to 3 must be
    // limited first: 7 becomes 3, -1 becomes 0.
    PressArrangement(std::clamp(SeqIntSetting(sidBandArrangement), 0, 3));
    LoopSpin2->SetValue(std::clamp(SeqIntSetting(sidBandLoopCount), 1, 99));
    UpdatePageButtons();
}

// A window that serves another panel stays open; one that serves this panel or none is closed
// here.
TBandForm::~TBandForm()
{
    // The tool window goes with the panel it serves.
    if (TBandToolDlg *tool = ToolWindow(); tool && (tool->Target == this || !tool->Target)) {
        // Taken out of the services before the delete, so that nothing reached during the window's
        // destruction finds it there.
        services_->ToolWindow = nullptr;
        delete tool;
    }
}

void RefreshBandPanels(TBandServices &services)
{
    // Panels are not taken off the list when they are destroyed. Their guarded pointers turn null
    // and are swept out here before the rest are refilled.
    std::erase_if(services.Panels, [](const QPointer<QWidget> &panel) { return panel.isNull(); });
    for (const QPointer<QWidget> &panel : services.Panels)
        if (auto *band = qobject_cast<TBandForm *>(panel.data()))
            band->FillStyleDirs();
}

TBandEditor *TBandForm::Editor() const
{
    return BandEdit->Editor();
}

TBandToolDlg *TBandForm::ToolWindow() const
{
    return services_ ? services_->ToolWindow.data() : nullptr;
}

const TStyleObject *TBandForm::CurrentStyle() const
{
    // Null without services, without a style holder or with an empty holder. Callers should fetch
    // the pointer again after anything that may load a style, because LoadChosenStyle replaces the
    // object held.
    return services_ && services_->CurrentStyle ? services_->CurrentStyle->get() : nullptr;
}

std::string TBandForm::TransposeText(int displayTranspose)
{
    // Position 7 has a text of its own; the other positions show the number SheetTranspose gives
    // for them.
    if (displayTranspose == 7)
        return "6+";
    return std::to_string(TBandEditForm::SheetTranspose(displayTranspose));
}

// ---- What the tape view calls ---------------------------------------------------------------

void TBandForm::SetSong(const TTapeSong *song)
{
    // The song may be null, which empties the sheet and leaves nothing to listen to. The
    // transposition is read before the sheet gets the song, so that the sheet is laid out with it
    // from the start.
    song_ = song;
    displayTranspose_ = std::clamp(SeqIntSetting(sidBandTranspose), 0, 12);
    UpdateTransposeLabel();
    if (song)
        RestoreToolState(*song);
    BandEdit->SetSong(song, displayTranspose_);
    // Assigning replaces the subscription to the former song, so the panel follows one song at a
    // time.
    heard_ = song ? song->Changes.Subscribe([this](const TSongChange &change) { HearChange(change); })
                  : TSongChangeSubscription();
    UpdatePageButtons();
    // A hidden panel must not take the tool window from the visible one; it claims the window in
    // showEvent instead.
    if (isVisible())
        ClaimToolWindow();
}

void TBandForm::HearChange(const TSongChange &change)
{
    // Page count, scroll range and bar marks are refreshed only for changes of the band or the
    // global maps. Other edits, such as to notes alone, pass by.
    if (!change.Has(saBand | saGlobalMaps))
        return;
    BandEdit->UpdateScrollRange();
    UpdatePageButtons();
    ShowSelectedMarks();
}

void TBandForm::SetCaptionActive(bool active)
{
    WOXFarbverlauf->SetActive(active);
}

// The texts are fetched anew at each call, so calling this again after a language change is
// enough. Fixed captions such as "Loop" or "A-B-A" are not touched.
void TBandForm::TranslateCaptions()
{
    WOXFarbverlauf->SetCaption(Translate(5410, ".E."));
    GenerierenButton->SetCaption(Translate(5411, ".E."));
    InstrumentButton->SetCaption(Translate(5412, ".E."));
    UpdateTransposeLabel();
    UpdatePageButtons();
    if (TBandToolDlg *tool = ToolWindow())
        tool->TranslateCaptions();
}

void TBandForm::RefreshBand()
{
    // The rebuild comes first: scroll range, page buttons and marks are read from the new layout.
    Editor()->Rebuild();
    BandEdit->UpdateScrollRange();
    UpdatePageButtons();
    ShowSelectedMarks();
}

void TBandForm::RefreshTranspose()
{
    BandEdit->SetTranspose(displayTranspose_);
}

void TBandForm::SelectedBars(int32_t &first, int32_t &last) const
{
    // Without a selection both are set to -1, which BandSelection in the panel below tests for.
    if (!Editor()->SelectedRange(first, last))
        first = last = -1;
}

void TBandForm::StoreBandToolState(const TTapeSong &song)
{
    const TBandToolDlg *tool = ToolWindow();
    const bool open = tool && tool->isVisible();
    // The place is written only while the window is open. With the window closed, the place stored
    // before stays as it was.
    KeepViewState(song, [&](TSongViewState &state) {
        BandToolShown(state) = open ? 1 : 0;
        if (open)
            BandToolPlace(state) = {tool->x(), tool->y()};
    });
}

void TBandForm::RestoreToolState(const TTapeSong &song)
{
    const TBandToolDlg *tool = ToolWindow();
    // A window already open stays where it is: it may have been opened for another panel, and
    // moving it for this song would pull it away from the user.
    if (BandToolShown(song.ViewState) == 0 || (tool && tool->isVisible()))
        return;
    const TViewStatePoint place = BandToolPlace(song.ViewState);
    ShowBandTool(QPoint(place.X, place.Y));
}

std::set<uint64_t> &TBandForm::GeneratedTracks()
{
    // Without services the set lives in this form and ends with it. The result is a reference
    // because RegenerateActive adds to the set through it.
    return services_ ? services_->GeneratedTracks : generatedHere_;
}

bool TBandForm::RegenerateActive()
{
    // Steps: plan the tracks, ask, change the signature if wanted, build the band, commit, then
    // remember the prints of the new tracks. A false result means nothing was committed.
    const TStyleObject *style = CurrentStyle();
    if (!song_ || !style)
        return false;
    // What the user made is replaced only when the user says so.
    std::set<uint64_t> &generated = GeneratedTracks();
    // The question is settled before the edit is opened, so that Cancel leaves no half-made step
    // behind.
    const TBandTrackPlan plan = PlanBandTracks(*song_, *style, generated);
    if (const std::string question = ReplaceQuestion(*song_, *style, plan);
        !question.empty() && !ConfirmWithCancelDefault(this, question))
        return false;
    const int mode = std::clamp(SeqIntSetting(sidBandArrangement), 0, 3);
    // The time map and the generation make one step.
    TSongEdit edit(*song_, BandGenerateText);
    // Nonzero only while GenerierenButtonClick is running a generation for which the user agreed
    // to the style's signature. The signature goes in first because BuildBand reads the bars from
    // the edit's song.
    if (pendingSignature_ != 0) {
        std::unique_ptr<TUndoBasisObject> meter = DoChangeTaktartSong(edit.Song(), pendingSignature_);
        if (!meter)
            return false;
        edit.Add(std::move(meter));
    }
    TBandGeneration generation =
        BuildBand(edit.Song(), *style, uint8_t(mode), random_, tape_.Library(), plan.StaleTracks);
    // A fault and an empty result both drop the whole edit, the signature change included. Only a
    // fault has a message, whose text number is the base plus the fault.
    if (generation.Fault != bfNone || !generation.Edit) {
        edit.Abandon();
        if (generation.Fault != bfNone)
            ShowMessageBoxById(this, BandFaultCaption, BandFaultTextBase + generation.Fault, 0);
        return false;
    }
    edit.Take(generation.Edit->Release());
    if (!edit.Commit())
        return false;
    const int count = AccompanimentTrackCount(*style);
    // Prints are taken from the song after the commit, so they describe the parts as stored. The
    // next plan gets this set to tell generated tracks from the user's; a print of 0 is not kept.
    for (int nr = FirstAccompanimentTrack; nr < FirstAccompanimentTrack + count; ++nr)
        if (const uint64_t print = TrackPartsFingerprint(*song_->Track(nr)); print != 0)
            generated.insert(print);
    return true;
}

int32_t TBandForm::BandLoopCount() const
{
    // Only the A-B-A arrangement has a repeat count; the others report 0 whatever the count field
    // shows.
    return SeqIntSetting(sidBandArrangement) == bandABA ? SeqIntSetting(sidBandLoopCount) : 0;
}

void TBandForm::FollowPosition(int32_t songTick)
{
    Editor()->FollowPosition(songTick);
}

bool TBandForm::IsEditing() const
{
    return Editor()->IsEditing();
}

void TBandForm::CommitChord()
{
    Editor()->CommitChord();
}

void TBandForm::WheelBy(int amount)
{
    // The wheel's delta and the scroll amount run in opposite directions: a delta of 120, the
    // wheel turned away from the user, scrolls by -120.
    BandEdit->ScrollBy(-amount);
}

// ---- Styles ---------------------------------------------------------------------------------

void TBandForm::FillStyleDirs()
{
    const TStyleDirList *dirs = services_ && services_->StyleDirs ? services_->StyleDirs->get() : nullptr;
    std::vector<std::string> names;
    if (dirs)
        for (const TStyleDir &dir : *dirs)
            names.push_back(dir.Name);
    StyleDirCombo->SetItems(names);
    int index = SeqIntSetting(sidBandStyleFolder);
    // A stored index that no longer fits the folders falls back to 0 and is written back. With 3
    // folders, 5 becomes 0; with none, 0 is stored but the combo box shows no entry (-1).
    if (index < 0 || index >= int(names.size())) {
        index = 0;
        SetSeqIntSetting(sidBandStyleFolder, index);
    }
    StyleDirCombo->SetItemIndex(names.empty() ? -1 : index);
    FillStyleList();
    int style = SeqIntSetting(sidBandStyle);
    // The same fallback for the style. In an empty folder no row gets selected, and
    // LoadChosenStyle then returns without touching the style held.
    if (style < 0 || style >= StyleList->count()) {
        style = 0;
        SetSeqIntSetting(sidBandStyle, style);
    }
    if (style < StyleList->count())
        StyleList->setCurrentRow(style);
    // Reads folder and row from the controls, so both must be set by now.
    LoadChosenStyle(false);
    UpdateStyleButtons();
}

void TBandForm::FillStyleList()
{
    StyleList->clear();
    const TStyleDirList *dirs = services_ && services_->StyleDirs ? services_->StyleDirs->get() : nullptr;
    const int folder = StyleDirCombo->ItemIndex();
    // The combo box gives -1 when there are no folders; the list then stays empty.
    if (!dirs || folder < 0 || folder >= int(dirs->size()))
        return;
    // One row is added for each file, unusable ones included, so that a row number is also the
    // index into Files. LoadChosenStyle depends on this.
    for (const TStyleFile &file : (*dirs)[size_t(folder)].Files) {
        auto *item = new QListWidgetItem(ToQString(file.Name), StyleList);
        // An entry that cannot be loaded is greyed and says why.
        const std::string reason = UnusableStyleReason(file.FileName);
        if (!reason.empty()) {
            // The entry only looks disabled. It can still be clicked, and the click then brings
            // the reason as a message.
            item->setForeground(StyleList->palette().brush(QPalette::Disabled, QPalette::Text));
            item->setToolTip(QString::fromUtf8(reason.data(), qsizetype(reason.size())));
        }
    }
}

void TBandForm::LoadChosenStyle(bool chosenByUser)
{
    const TStyleDirList *dirs = services_ && services_->StyleDirs ? services_->StyleDirs->get() : nullptr;
    const int folder = StyleDirCombo->ItemIndex();
    const int index = StyleList->currentRow();
    // A non-null dirs already implies services, so only the style holder needs its own test.
    // Folder and row are checked against the lists as they are now, which may have changed since
    // the row was filled.
    if (!dirs || !services_->CurrentStyle || folder < 0 || folder >= int(dirs->size()) || index < 0 ||
        index >= int((*dirs)[size_t(folder)].Files.size()))
        return;
    const std::string &path = (*dirs)[size_t(folder)].Files[size_t(index)].FileName;
    // An entry that cannot be loaded keeps the style held; the user who
    // chose it hears why, opening the panel says nothing.
    if (const std::string reason = UnusableStyleReason(path); !reason.empty()) {
        if (chosenByUser)
            ShowMessageBox(this, Translate(12151, ".E."), Utf8ToCodePage(reason), 0);
        return;
    }
    // The file is read into a local object and moved into the holder only when complete, so a
    // failed read cannot damage the style in use.
    std::unique_ptr<TStyleObject> loaded;
    std::string why;
    try {
        // A false result and an exception end alike, with nothing loaded. Only the exception gives
        // a reason; without one the message shows the path.
        if (!LoadStyleFile(path, loaded, rhythms_))
            loaded.reset();
    } catch (const std::exception &error) {
        why = Utf8ToCodePage(error.what());
        loaded.reset();
    }
    if (!loaded) {
        // The style held stays; the user hears which file failed and why.
        if (chosenByUser)
            ShowMessageBox(this, Translate(12151, ".E."),
                           TranslateE(BandStyleNotRead) + "#" + (why.empty() ? path : why), 0);
        return;
    }
    *services_->CurrentStyle = std::move(loaded);
    UpdateStyleButtons();
}

void TBandForm::UpdateStyleButtons()
{
    const bool style = CurrentStyle() != nullptr;
    InstrumentButton->setEnabled(style);
    // The style maker needs a style, a source for its own services and no other maker open from
    // this panel; the instrument dialog needs only the style.
    StylemakerBttn->setEnabled(style && services_ && services_->StyleMakerServices && !styleMakerOpen_);
}

void TBandForm::InstrumentButtonClick()
{
    BandActivate();
    if (!services_ || !services_->CurrentStyle || !*services_->CurrentStyle)
        return;
    // The dialog gets the style held in the services, not a copy made here, so what it changes
    // there counts for the next generation.
    RunStyleInstrumentDlg(this, **services_->CurrentStyle, false, services_->Library ? services_->Library() : nullptr);
}

void TBandForm::StylemakerBttnClick()
{
    BandActivate();
    if (styleMakerOpen_ || !services_ || !services_->StyleMakerServices || !CurrentStyle())
        return;
    TStyleMakerServices makerServices = services_->StyleMakerServices();
    // The library pointer is copied out so that the callback below can hold it by value and need
    // not refer back to the struct it is stored in.
    const TInstrLib *library = makerServices.Library;
    makerServices.Rhythms = rhythms_;
    makerServices.EditInstruments = [library](QWidget *owner, TStyleObject &style) {
        return RunStyleInstrumentDlg(owner, style, true, library);
    };
    // Set before the dialog runs: its event loop could otherwise deliver another click and open a
    // second maker. The button is greyed by it, and the test at the top of this method refuses the
    // rest.
    styleMakerOpen_ = true;
    UpdateStyleButtons();
    // The maker works on a copy at its own resolution, which it puts back.
    RunStyleMakerDlg(this, *CurrentStyle(), makerServices);
    // Cleared before the lists are filled, because FillStyleDirs updates the style buttons and
    // these depend on the flag.
    styleMakerOpen_ = false;
    // A style saved under a new name joined the lists; the chosen one is read again.
    FillStyleDirs();
    UpdateStyleButtons();
}

void TBandForm::StyleDirComboChange()
{
    SetSeqIntSetting(sidBandStyleFolder, StyleDirCombo->ItemIndex());
    // Changing the folder only shows its files. No row is loaded, so the style held stays in use
    // until an entry is clicked.
    FillStyleList();
    BandActivate();
}

void TBandForm::StyleListClick(int index)
{
    // The choice is stored before loading, so it is kept even if the file turns out unusable.
    SetSeqIntSetting(sidBandStyle, index);
    if (StyleList->currentRow() != index)
        StyleList->setCurrentRow(index);
    LoadChosenStyle(true);
    BandActivate();
}

// ---- Generate -------------------------------------------------------------------------------

void TBandForm::GenerierenButtonClick()
{
    BandActivate();
    const TStyleObject *style = CurrentStyle();
    // The checks run from cheap to costly to undo: style and song, playback, meter changes, then
    // the question about the signature. Each failed one ends the click before the song is touched.
    if (!style || !song_) {
        ShowMessageBoxById(this, 12151, 5414, 0);
        return;
    }
    // Generating changes the tracks the engine plays from.
    if (tape_.IsPlaying()) {
        ShowMessageBoxById(this, 12151, BandNotWhilePlaying, 0);
        return;
    }
    const TTaktArtListe &map = song_->TaktArtList;
    // Whatever the answer below, the song's bars keep one signature.
    if (MeterChangesAfterFirstBar(map)) {
        ShowMessageBoxById(this, 12150, 5457, 0);
        return;
    }
    uint8_t numerator = 4, denominator = 4;
    // Fills both numbers from the style's time code; 4/4 is the value they start from.
    StyleTimeSignature(style->TimeCode, numerator, denominator);
    pendingSignature_ = 0;
    // A song in 4/4 and a style in 3/4 lead to the question. Answer 1 changes the song to 3/4, 7
    // generates with the song's own signature, and any other answer stops here.
    if (map.Count() > 0 && map.Field(0)->FieldStyle() != MakeFieldStyle(numerator, denominator)) {
        const int answer = ShowMessageBoxById(this, 12152, 5413, 3);
        if (answer == 1)
            pendingSignature_ = MakeFieldStyle(numerator, denominator);
        else if (answer != 7)
            return;
    }
    // Goes through the tape view rather than calling RegenerateActive directly; the signature
    // agreed on waits in pendingSignature_ for that call to pick up.
    const bool generated = tape_.RegenerateBand();
    // Cleared whether or not it worked, so that a later generation started elsewhere does not
    // change the meter unasked.
    pendingSignature_ = 0;
    if (generated)
        tape_.SetBandLoop(DoLoopButton->Down());
}

// ---- Transposition, arrangement, loop, pages ------------------------------------------------

void TBandForm::UpdateTransposeLabel()
{
    TransposeLabel->setText(ToQString(Translate(5455, ".E.") + " " + TransposeText(displayTranspose_)));
}

void TBandForm::TransposeBy(int step)
{
    // The 13 positions form a ring: one step down from 0 gives 12, one step up from 12 gives 0.
    int value = displayTranspose_ + step;
    if (value < 0)
        value = 12;
    else if (value > 12)
        value = 0;
    displayTranspose_ = value;
    SetSeqIntSetting(sidBandTranspose, value);
    UpdateTransposeLabel();
    BandEdit->SetTranspose(value);
    BandActivate();
}

void TBandForm::PressArrangement(int mode)
{
    TC2_SpeedBttn *buttons[] = {DoAButton, DoBButton, DoABButton, DoABAButton};
    // Pressing one button of the group releases the others. The index must be 0 to 3; the
    // constructor limits it and ArrangementClick passes only these.
    buttons[mode]->SetDown(true);
    // A change of arrangement always releases the loop button, which can be pressed again only for
    // A-B-A.
    DoLoopButton->SetDown(false);
    DoLoopButton->setEnabled(mode == bandABA);
}

void TBandForm::ArrangementClick(int mode)
{
    SetSeqIntSetting(sidBandArrangement, mode);
    // The old cursor place need not fit the new arrangement, so the sheet goes back to the start
    // of the song.
    Editor()->FollowPosition(0);
    PressArrangement(mode);
}

void TBandForm::LoopSpinChange()
{
    // Stored before the tape view is told, because BandLoopCount reads the count from the setting
    // and not from the field.
    SetSeqIntSetting(sidBandLoopCount, int32_t(LoopSpin2->Value()));
    tape_.SetBandLoop(DoLoopButton->Down());
}

void TBandForm::DoLoopButtonClick()
{
    tape_.SetBandLoop(DoLoopButton->Down());
}

void TBandForm::LastPageButtonClick()
{
    Editor()->PreviousPage();
    UpdatePageButtons();
}

void TBandForm::NextPageButtonClick()
{
    Editor()->NextPage();
    UpdatePageButtons();
}

// ---- The tool window ------------------------------------------------------------------------

void TBandForm::ShowBandTool(QPoint screen)
{
    if (!services_)
        return;
    TBandToolDlg *tool = services_->ToolWindow;
    if (!tool) {
        // Made on first use and then shared through the services; a later call, also from another
        // panel with the same services, finds it and only moves it.
        tool = new TBandToolDlg(services_->ToolOwner ? services_->ToolOwner : window());
        services_->ToolWindow = tool;
        // The buttons act on whichever panel the window serves when clicked.
        connect(tool, &TToolFormBaseDlg::OnBttnMessage, tool, [tool](QObject *, int, int code) {
            if (auto *form = qobject_cast<TBandForm *>(tool->Target))
                form->BttnMessage(code);
        });
        // The signal comes from the window itself, so it is hidden at once but deleted only when
        // control is back in the event loop. The guarded pointer in the services then turns null,
        // and the next call makes a new window.
        connect(tool, &TToolFormBaseDlg::OnCloseToolDlg, tool, [tool] {
            tool->hide();
            tool->deleteLater();
        });
    }
    // A place on no screen (a screen since removed) opens at the pointer.
    if (!QGuiApplication::screenAt(screen))
        screen = QCursor::pos();
    tool->move(screen);
    tool->show();
    ClaimToolWindow();
}

void TBandForm::ClaimToolWindow()
{
    if (TBandToolDlg *tool = ToolWindow()) {
        // The last panel to claim the window gets its buttons; the marks are refreshed at once so
        // that they do not show another panel's bar.
        tool->Target = this;
        ShowSelectedMarks();
    }
}

void TBandForm::ShowSelectedMarks()
{
    int32_t first = -1, last = -1;
    const bool selected = Editor()->SelectedRange(first, last);
    // Marks belong to a single bar. A selection from 3 to 3 shows bar index 3; one from 3 to 5
    // shows none (-1).
    ShowBarMarks(selected && first == last ? first : -1);
}

void TBandForm::ShowBarMarks(int32_t barIndex)
{
    TBandToolDlg *tool = ToolWindow();
    // A panel the window does not serve stays silent, so that a change in its song cannot
    // overwrite the marks of the panel in use.
    if (tool && tool->Target == this)
        tool->ShowMarks(song_, barIndex);
}

void TBandForm::BttnMessage(int code)
{
    TBandToolDlg *tool = ToolWindow();
    if (!tool || code < 1 || code > TBandToolDlg::ButtonCount)
        return;
    // Read before the edit: the song's change report can run ShowSelectedMarks during the edit and
    // set the buttons anew, and the state the user asked for would be lost.
    const bool down = tool->Button(code)->Down();
    TBandEditor &editor = *Editor();
    switch (code) {
    case TBandToolDlg::btIntro: editor.SetIntro(down); break;
    case TBandToolDlg::btSectionStart: editor.SetSectionStart(down); break;
    case TBandToolDlg::btRepeatBegin: editor.SetRepeatBegin(down); break;
    case TBandToolDlg::btRepeatEnd: editor.SetRepeatEnd(down); break;
    case TBandToolDlg::btFirstEnding: editor.SetFirstEnding(down); break;
    case TBandToolDlg::btAlCoda: editor.SetAlCoda(down); break;
    case TBandToolDlg::btCoda: editor.SetCoda(down); break;
    default: editor.SetEnd(down); break;
    }
    // The buttons show what the bar now holds (intro and section start exclude each other).
    ShowSelectedMarks();
}

// ---- TBandEditorOwner -----------------------------------------------------------------------

void TBandForm::BandActivate()
{
    // Called from clicks as well as by the sheet. Besides the active panel it moves the tool
    // window over, so that the marks follow the panel being worked in.
    tape_.SetActivePanel(tpBand);
    SetCaptionActive(true);
    ClaimToolWindow();
}

void TBandForm::TurnPageToward(int32_t pageIndex)
{
    // CurrentPage counts from 1 and the index from 0. With page 3 shown, current is 2; a target
    // index of 5 turns one page, to page 4, and further calls do the rest. An equal index turns
    // nothing.
    const int current = Editor()->CurrentPage() - 1;
    if (pageIndex > current)
        Editor()->NextPage();
    else if (pageIndex < current)
        Editor()->PreviousPage();
    UpdatePageButtons();
}

void TBandForm::UpdatePageButtons()
{
    const int count = Editor()->PageCount();
    const int current = Editor()->CurrentPage();
    LastPageButton->setEnabled(current > 1);
    // With a single page both buttons are off. On page 2 of 3 both are on, on page 3 of 3 only the
    // one going back.
    NextPageButton->setEnabled(count >= 2 && current != count);
    PageLabel->setText(ToQString(Translate(5454, ".E.") + " " + std::to_string(current) + "/" +
                                 std::to_string(count)));
}

void TBandForm::ScrollBy(int amount)
{
    BandEdit->ScrollBy(amount);
}

bool TBandForm::AskAddBars()
{
    return ShowMessageBoxById(this, 12152, 5415, 4) == 1;
}

// ---- Events ---------------------------------------------------------------------------------

void TBandForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int w = width(), h = height();
    // The column starts at 18 and leaves 4 pixels below it. Sizes that depend on the window are
    // kept from going negative when it is very small.
    const int bevelHeight = std::max(0, h - 22);
    ToolBevel->setGeometry(0, 18, BandColumnWidth, bevelHeight);
    WOXFarbverlauf->setGeometry(0, 2, BandColumnWidth - 1, 15);
    BandEdit->setGeometry(BandColumnWidth, 2, std::max(0, w - BandColumnWidth - 1), std::max(0, h - 7));

    const int x = BandSecondColumn, cw = BandSecondColumnWidth;
    StyleDirCombo->setGeometry(4, 4, BandColumnWidth - 8, 21);
    // The page buttons sit at the bottom of the column when there is room; the final position is
    // settled below, once the height of the buttons above is known.
    const int pageTop = std::max(30, bevelHeight - 26);
    StyleList->setGeometry(4, 30, x - 8, std::max(0, bevelHeight - 6 - 30));
    GenerierenButton->setGeometry(x, 30, cw, 24);
    TransposeLabel->setGeometry(x, 58, cw - 40, 19);
    DownTransposeBttn->setGeometry(BandColumnWidth - 38, 58, 18, 19);
    UpTransposeBttn->setGeometry(BandColumnWidth - 19, 58, 18, 19);
    int y = 82;
    for (TC2_SpeedBttn *button : {DoAButton, DoBButton, DoABButton, DoABAButton}) {
        button->setGeometry(x, y, cw, 20);
        y += 22;
    }
    LoopSpin2->setGeometry(x, y, 44, 20);
    // Fills the rest of the line after the count field: from 152 to 210, 58 pixels wide.
    DoLoopButton->setGeometry(x + 46, y, 210 - (x + 46), 20);
    y += 26;
    StylemakerBttn->setGeometry(x, y, cw, 22);
    InstrumentButton->setGeometry(x, y + 24, cw, 22);
    // Four arrangement buttons bring y from 82 to 170 and the loop line to 196, so the earliest
    // place is 246. At a window height of 600 the column is 578 high and the buttons go to 552; at
    // 200 they stay at 246, below the visible part, rather than cover the instrument button.
    PagePanel->setGeometry(x, std::max(y + 50, pageTop), cw, 22);
    LastPageButton->setGeometry(0, 0, 20, 22);
    PageLabel->setGeometry(20, 0, cw - 40, 22);
    NextPageButton->setGeometry(cw - 20, 0, 20, 22);
}

void TBandForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    ClaimToolWindow();
}

void TBandForm::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Only the panel being served lets go of the window; if another panel has claimed it already,
    // its marks stay.
    if (TBandToolDlg *tool = ToolWindow(); tool && tool->Target == this) {
        tool->Target = nullptr;
        // Called on the window directly, since ShowBarMarks does nothing once the target is
        // cleared. The null song also keeps the window from showing bars of a panel that is
        // hidden.
        tool->ShowMarks(nullptr, -1);
    }
}

bool TBandForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress &&
        (watched == WOXFarbverlauf || watched == ToolBevel || watched == BandEdit))
        BandActivate();
    // The press is only noticed, not used up, so the widget below still gets it.
    return QWidget::eventFilter(watched, event);
}

// ---- The tape view's panel ------------------------------------------------------------------

namespace {

// Fits the form to the interface the tape view uses for its panels. Nearly every call goes
// straight through; only the bar selection is converted on the way.
class TBandPanel : public TTapePanel {
public:
    TBandPanel(QWidget *parent, TTapeForm &tape, std::shared_ptr<TBandServices> services)
        : form_(new TBandForm(parent, tape, std::move(services)))
    {
    }
    ~TBandPanel() override { delete form_; }

    QWidget *Widget() override { return form_; }
    uint8_t Number() const override { return tpBand; }
    void SetSong(const TTapeSong *song) override { form_->SetSong(song); }
    void SetCaptionActive(bool active) override { form_->SetCaptionActive(active); }
    void TranslateCaptions() override { form_->TranslateCaptions(); }
    void StoreState(const TTapeSong &song) override { form_->StoreBandToolState(song); }
    void SetPlayPosition(int32_t tick, bool) override { form_->FollowPosition(tick); }
    void MouseWheel(int delta, QPoint, Qt::KeyboardModifiers) override { form_->WheelBy(delta); }
    bool BandSelection(int32_t &firstBar, int32_t &count) const override
    {
        int32_t first = -1, last = -1;
        form_->SelectedBars(first, last);
        // Without a selection the outputs are left as they were, so callers must look at the
        // result first.
        if (first < 0)
            return false;
        // The sheet counts bars from 0, the tape view from 1: a selection of indexes 2 to 4 gives
        // first bar 3 and count 3.
        firstBar = first + 1;
        count = last - first + 1;
        return true;
    }
    bool RegenerateActive() override { return form_->RegenerateActive(); }
    // The sheet is given the transposition it already has, which is enough to have its chord text
    // made again.
    void RebuildChordText() override { form_->RefreshTranspose(); }
    void Refresh() override { form_->RefreshBand(); }

private:
    TBandForm *form_;
};

}  // namespace

std::unique_ptr<TTapePanel> MakeBandPanel(QWidget *parent, TTapeForm &tape, std::shared_ptr<TBandServices> services)
{
    return std::make_unique<TBandPanel>(parent, tape, std::move(services));
}

void RegisterBandPanel(std::function<std::shared_ptr<TBandServices>(TTapeForm &)> services)
{
    // The factory is copied into the registered function because it is called later, once for each
    // panel made. An empty factory gives a panel without services.
    RegisterTapePanel(tpBand, [services](QWidget *parent, TTapeForm &tape) -> std::unique_ptr<TTapePanel> {
        return MakeBandPanel(parent, tape, services ? services(tape) : nullptr);
    });
}
