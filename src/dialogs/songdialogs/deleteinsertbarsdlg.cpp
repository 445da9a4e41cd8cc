/*
 * Serves 25 bar and beat commands with one dialog: the mode picks the texts, the option groups,
 * the limits and the meaning of the combo. Setup must come first; it sets position_, loads the
 * stored options, lays out the controls and then checks the input. Each change of the count, the
 * combo or the whole-song box runs TaktArtComboBoxChange, which alone decides whether OK is
 * enabled. OkBtnClick stores the visible options. GetTickRange answers for the bar modes and
 * GetBeatRange for the beat modes, both from the controls' current state.
 */
#include "dialogs/songdialogs/deleteinsertbarsdlg.h"

#include "controls/buttons/bitbttn.h"
#include "controls/buttons/checkbox.h"
#include "controls/edits/combobox.h"
#include "controls/controlstyle.h"
#include "controls/panels/groupbox.h"
#include "controls/buttons/radiobttn.h"
#include "document/song.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/translate.h"
#include "song/document/clips.h"
#include "song/document/part.h"
#include "song/document/startglobals.h"
#include "song/document/track.h"
#include "song/maps/timesigmap.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

#include <algorithm>
#include <limits>

namespace {

constexpr uint32_t BarsGroupBorder = 9739680;   // $949DA0
constexpr uint32_t SongLookBorder = 8424680;    // whole-song commands
constexpr uint32_t LocalLookBorder = 11842740;  // commands on a part or score tracks
constexpr int BarsFormWidth = 340;
// MaxCount keeps position_ + count * unit at or below this half of the int32_t range, so the
// product in GetBeatRange can't overflow.
constexpr int32_t BeatCountLimit = std::numeric_limits<int32_t>::max() / 2;

// Caption, Position and Count are text ids for the title and the two labels; Look picks the main
// panel's border colour.
struct TBarsModeTexts {
    int32_t Caption, Position, Count;
    char Look;   // 0 the form's, 's' song, 'l' local
    const char *Help;
};

// Modes 1 to 25.
const TBarsModeTexts BarsModes[] = {
    {8043, 8005, 8937, 0, "?7.11.5,a7,a7.11"},   {8045, 8001, 8007, 0, "?7.11.7,a7,a7.11"},
    {8044, 8001, 8006, 0, "?7.11.6,a7,a7.11"},   {8017, 8001, 8018, 's', "?3.3.16,a7,a7.11"},
    {8015, 8001, 8016, 's', "?3.3.16,a7,a7.11"}, {8021, 8024, 8022, 's', "?3.3.16,a7,a7.11"},
    {8008, 8005, 8937, 'l', "?7.11.7,a7,a7.11"}, {8009, 8001, 8007, 'l', "?7.11.7,a7,a7.11"},
    {8011, 8010, 8012, 'l', "?7.11.7,a7,a7.11"}, {8013, 8010, 8014, 'l', "?7.11.7,a7,a7.11"},
    {8020, 8001, 8018, 'l', "?3.3.15,a3,a3.3"},  {8019, 8001, 8016, 'l', "?3.3.15,a3,a3.3"},
    {8023, 8024, 8022, 'l', "?3.3.15,a3,a3.3"},  {8034, 8005, 8937, 'l', "?2.8.2,a2,a2.8"},
    {8035, 8001, 8007, 'l', "?2.8.2,a2,a2.8"},   {8032, 8010, 8012, 's', "?7.11.7,a7,a7.11"},
    {8033, 8010, 8014, 's', "?7.11.7,a7,a7.11"}, {8036, 8001, 8018, 'l', "?3.3.15,a3,a3.3"},
    {8037, 8001, 8016, 'l', "?3.3.15,a3,a3.3"},  {8038, 8024, 8022, 'l', "?3.3.15,a3,a3.3"},
    {8031, 8001, 8937, 's', "?2.8.2,a2,a2.8"},   {8039, 8001, 8007, 's', "?2.8.2,a2,a2.8"},
    {8040, 8001, 8018, 's', "?3.3.15,a3,a3.3"},  {8041, 8001, 8016, 's', "?3.3.15,a3,a3.3"},
    {8042, 8024, 8022, 's', "?3.3.15,a3,a3.3"},
};

const TBarsModeTexts &TextsOfMode(int mode)
{
    // Mode n is row n - 1. The clamp keeps the index inside the table: 0 gives the row of mode 1,
    // and 30 that of mode 25.
    return BarsModes[size_t(std::clamp(mode, 1, 25) - 1)];
}

bool ModeIn(int mode, std::initializer_list<int> modes)
{
    return std::find(modes.begin(), modes.end(), mode) != modes.end();
}

QString Q(const std::string &text)
{
    return ToQString(text);
}

int32_t BarsSetting(int32_t id, int32_t fallback)
{
    // Without a settings file the fallback is used and the store functions below do nothing, so
    // the dialog works but remembers nothing.
    return SettingsFile ? SettingsFile->GetInteger(id, fallback) : fallback;
}

bool BarsFlag(int32_t id, bool fallback)
{
    return SettingsFile ? SettingsFile->GetBoolean(id, fallback) : fallback;
}

void StoreBarsSetting(int32_t id, int32_t value)
{
    if (SettingsFile)
        SettingsFile->SetInteger(id, value);
}

void StoreBarsFlag(int32_t id, bool value)
{
    if (SettingsFile)
        SettingsFile->SetBoolean(id, value);
}

// A combo's stored choice; one beyond the list is reset to 0 in the settings.
int32_t ChoiceSetting(int32_t id, int32_t fallback, int items)
{
    const int32_t value = BarsSetting(id, fallback);
    if (value >= 0 && value < items)
        return value;
    // The result is 0 here even if the fallback is another number: with fallback 2 and eight
    // items, a stored 9 gives 0, and the settings then hold 0 too.
    StoreBarsSetting(id, 0);
    return 0;
}

TC2_CheckBox *BarsCheckBox(QWidget *parent)
{
    return new TC2_CheckBox(parent);
}

TC2_ComboBox *BarsCombo(QWidget *parent)
{
    auto *combo = new TC2_ComboBox(parent);
    combo->SetFlatButton(true);
    return combo;
}

TC2_WOXGroupBox *BarsGroup(QWidget *parent)
{
    auto *group = new TC2_WOXGroupBox(parent);
    group->SetBorderColor(BarsGroupBorder);
    return group;
}

std::vector<std::string> TextsFrom(int32_t first, int32_t last)
{
    std::vector<std::string> texts;
    // last is included: 8909 to 8916 gives eight texts and 8921 to 8926 six, the item counts
    // LoadOptions passes to ChoiceSetting.
    for (int32_t id = first; id <= last; ++id)
        texts.push_back(TranslateE(id));
    return texts;
}

}   // namespace

uint16_t TDeleteInsertBarsDlg::SignatureOfItem(int index)
{
    // The low byte is the numerator and the high byte the denominator. Items 0 to 2 are 2/2 to
    // 4/2, items 3 to 13 are 1/4 to 11/4, and items 14 to 24 are 2/8 to 12/8. So item 6 is 4/4,
    // stored as 4 + 256 * 4 = 1028. An index outside the list gives 0, a value no item has.
    if (index < 0 || index > 24)
        return 0;
    if (index < 3)
        return uint16_t((index + 2) + 256 * 2);
    if (index < 14)
        return uint16_t((index - 2) + 256 * 4);
    return uint16_t((index - 12) + 256 * 8);
}

int TDeleteInsertBarsDlg::ItemOfSignature(uint16_t signature)
{
    // The inverse, found by trying the items. A signature that isn't in the list, such as 7/16,
    // gives -1, and Setup then leaves the combo as it is.
    for (int i = 0; i < 25; ++i)
        if (SignatureOfItem(i) == signature)
            return i;
    return -1;
}

TDeleteInsertBarsDlg::TDeleteInsertBarsDlg(QWidget *owner) : QDialog(owner)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    // The controls get no place here: which are shown and where depends on the mode, so
    // ArrangeControls does it on each Setup.
    MainPanel = BarsGroup(this);
    VorTaktLabel = new QLabel(MainPanel);
    TaktNrLabel = new QLabel(MainPanel);
    TaktNrLabel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    TaktNrLabel->setIndent(4);
    TaktNrLabel->setTextFormat(Qt::PlainText);
    InsertLabel = new QLabel(MainPanel);
    nTakteEdit = new QLineEdit(MainPanel);
    TaktartLabel = new QLabel(MainPanel);
    TaktArtComboBox = BarsCombo(MainPanel);
    SongChangeCheckBox = BarsCheckBox(MainPanel);
    InfoPanel = new QLabel(MainPanel);
    InfoPanel->setTextFormat(Qt::PlainText);
    VorTaktLabel->setBuddy(TaktNrLabel);
    InsertLabel->setBuddy(nTakteEdit);
    TaktartLabel->setBuddy(TaktArtComboBox);

    ScoreOptionBox = BarsGroup(this);
    Score_CopyMidi = BarsCheckBox(ScoreOptionBox);
    Score_CopySymbol = BarsCheckBox(ScoreOptionBox);
    Score_CopyChord = BarsCheckBox(ScoreOptionBox);
    Score_CopyLyric = BarsCheckBox(ScoreOptionBox);
    Score_CopyLyricBox = BarsCombo(ScoreOptionBox);
    Score_CopyGlobal = BarsCheckBox(ScoreOptionBox);
    Score_CopyFreeText = BarsCheckBox(ScoreOptionBox);
    Score_SetAllBttn = new TC2_BitBttn(ScoreOptionBox);

    SequenzerOptionBox = BarsGroup(this);
    Seq_CopyPart = BarsCheckBox(SequenzerOptionBox);
    Seq_CopyKaraoke = BarsCheckBox(SequenzerOptionBox);
    Seq_CopyLyricBox = BarsCombo(SequenzerOptionBox);
    Seq_CopyChord = BarsCheckBox(SequenzerOptionBox);
    Seq_CopyMeta = BarsCheckBox(SequenzerOptionBox);
    Seq_CopySysex = BarsCheckBox(SequenzerOptionBox);
    Seq_CopyTempo = BarsCheckBox(SequenzerOptionBox);
    Seq_CopyKey = BarsCheckBox(SequenzerOptionBox);
    Seq_SetAllBttn = new TC2_BitBttn(SequenzerOptionBox);

    InsertOptionBox = BarsGroup(this);
    Ins_Mode1Bttn = new TC2_RadioBttn(InsertOptionBox);
    Ins_Mode2Bttn = new TC2_RadioBttn(InsertOptionBox);
    Ins_Mode3Bttn = new TC2_RadioBttn(InsertOptionBox);
    Ins_ModeLyricsCheck = BarsCheckBox(InsertOptionBox);
    Ins_ModeLyricsCombo = BarsCombo(InsertOptionBox);

    PartOptionBox = BarsGroup(this);
    Part_NoteCheck = BarsCheckBox(PartOptionBox);
    Part_SysexCheck = BarsCheckBox(PartOptionBox);
    Part_StrophenCheck = BarsCheckBox(PartOptionBox);
    Part_CtrlListBox = new QListWidget(PartOptionBox);
    Part_CtrlListBox->setObjectName(QStringLiteral("Part_CtrlListBox"));
    Part_CtrlSetAllBttn = new TC2_BitBttn(PartOptionBox);
    Part_DrumKeyListBox = new QListWidget(PartOptionBox);
    Part_DrumKeyListBox->setObjectName(QStringLiteral("Part_DrumKeyListBox"));
    Part_DrumKeySetAllBttn = new TC2_BitBttn(PartOptionBox);

    OkBtn = new TC2_BitBttn(this);
    OkBtn->SetDefault(true);
    CancelBtn = new TC2_BitBttn(this);
    CancelBtn->SetCancel(true);
    HelpBtn = new TC2_BitBttn(this);

    connect(OkBtn, &TC2_BitBttn::OnClick, this, &TDeleteInsertBarsDlg::OkBtnClick);
    connect(CancelBtn, &TC2_BitBttn::OnClick, this, &QDialog::reject);
    connect(HelpBtn, &TC2_BitBttn::OnClick, this, &TDeleteInsertBarsDlg::HelpBtnClick);
    // The count, the combo and the whole-song box share one slot because the verdict on OK depends
    // on them together.
    connect(nTakteEdit, &QLineEdit::textChanged, this, &TDeleteInsertBarsDlg::TaktArtComboBoxChange);
    connect(TaktArtComboBox, &TC2_ComboBox::OnChange, this, &TDeleteInsertBarsDlg::TaktArtComboBoxChange);
    connect(SongChangeCheckBox, &TC2_CheckBox::OnChange, this, &TDeleteInsertBarsDlg::TaktArtComboBoxChange);
    // The choice of lyrics has an effect only while lyrics are copied, so the combo follows its
    // check box.
    connect(Score_CopyLyric, &TC2_CheckBox::OnChange, this,
            [this] { Score_CopyLyricBox->setEnabled(Score_CopyLyric->Checked()); });
    connect(Ins_ModeLyricsCheck, &TC2_CheckBox::OnChange, this,
            [this] { Ins_ModeLyricsCombo->setEnabled(Ins_ModeLyricsCheck->Checked()); });
    connect(Score_SetAllBttn, &TC2_BitBttn::OnClick, this, &TDeleteInsertBarsDlg::Score_SetAllBttnClick);
    connect(Seq_SetAllBttn, &TC2_BitBttn::OnClick, this, &TDeleteInsertBarsDlg::Seq_SetAllBttnChange);
    connect(Part_CtrlSetAllBttn, &TC2_BitBttn::OnClick, this, &TDeleteInsertBarsDlg::Part_CtrlSetAllBttnChange);
    connect(Part_DrumKeySetAllBttn, &TC2_BitBttn::OnClick, this,
            &TDeleteInsertBarsDlg::Part_DrumKeySetAllBttnChange);
    // Last, since it writes captions and items into the controls created above.
    FormCreate();
}

TDeleteInsertBarsDlg::~TDeleteInsertBarsDlg() = default;

void TDeleteInsertBarsDlg::FormCreate()
{
    // The 50 texts are read once and kept; id n is element n - 8000. The lambdas named kept here,
    // in Setup and in TaktArtComboBoxChange take those ids from the list and ask TranslateE for
    // others.
    kept_ = TextsFrom(8000, 8049);
    const auto kept = [&](int32_t id) {
        return id >= 8000 && id < 8000 + int32_t(kept_.size()) ? kept_[size_t(id - 8000)] : TranslateE(id);
    };
    setWindowTitle(Q(kept(8000)));
    VorTaktLabel->setText(Q(kept(8001)));
    TaktartLabel->setText(Q(kept(8003)));
    SongChangeCheckBox->SetCaption(kept(8004));
    ScoreOptionBox->SetCaption(TranslateE(8902));
    // The four boxes take the ids 8903 to 8906 in a row; the rest are set one by one because their
    // ids don't follow the order of the controls.
    int32_t id = 8903;
    for (TC2_CheckBox *box : {Score_CopyMidi, Score_CopySymbol, Score_CopyChord, Score_CopyLyric})
        box->SetCaption(TranslateE(id++));
    Score_CopyGlobal->SetCaption(TranslateE(8907));
    Score_CopyFreeText->SetCaption(TranslateE(8908));
    Score_CopyLyricBox->SetItems(TextsFrom(8909, 8916));
    Seq_CopyLyricBox->SetItems(TextsFrom(8909, 8916));
    Score_SetAllBttn->SetCaption(TranslateE(8929));
    Seq_SetAllBttn->SetCaption(TranslateE(8929));
    SequenzerOptionBox->SetCaption(TranslateE(8927));
    Seq_CopyPart->SetCaption(TranslateE(8928));
    Seq_CopyKaraoke->SetCaption(TranslateE(8906));
    Seq_CopyChord->SetCaption(TranslateE(8930));
    Seq_CopyMeta->SetCaption(TranslateE(8931));
    Seq_CopySysex->SetCaption(TranslateE(8932));
    Seq_CopyTempo->SetCaption(TranslateE(8933));
    Seq_CopyKey->SetCaption(TranslateE(8934));
    InsertOptionBox->SetCaption(TranslateE(8917));
    Ins_Mode1Bttn->SetCaption(TranslateE(8918));
    Ins_Mode2Bttn->SetCaption(TranslateE(8919));
    Ins_Mode3Bttn->SetCaption(TranslateE(8920));
    Ins_ModeLyricsCheck->SetCaption(TranslateE(8906));
    Ins_ModeLyricsCombo->SetItems(TextsFrom(8921, 8926));
    PartOptionBox->SetCaption(TranslateE(8935));
    Part_NoteCheck->SetCaption(TranslateE(8936));
    Part_SysexCheck->SetCaption(TranslateE(8932));
    Part_StrophenCheck->SetCaption(TranslateE(8906));
    Part_CtrlSetAllBttn->SetCaption(TranslateE(8929));
    Part_DrumKeySetAllBttn->SetCaption(TranslateE(8929));
    OkBtn->SetCaption(TranslateE(7100));
    CancelBtn->SetCaption(TranslateE(7101));
    HelpBtn->SetCaption(TranslateE(7106));
    tripletWord_ = kept(8046);
    std::vector<std::string> signatures;
    for (int i = 0; i < 25; ++i) {
        const uint16_t s = SignatureOfItem(i);
        // Unpacks the two bytes into the item's text, so 1028 becomes "4/4".
        signatures.push_back(std::to_string(s & 0xFF) + "/" + std::to_string(s >> 8));
    }
    TaktArtComboBox->SetItems(signatures);
    TaktArtComboBox->SetItemIndex(-1);
    QFont formFont = font();
    SetLanguageCharset(formFont, SettingsFile.get());
    setFont(formFont);
    setAutoFillBackground(true);
}

bool TDeleteInsertBarsDlg::BeatMode() const
{
    // In these modes position_ is a tick and the combo lists note values; in the others position_
    // is a bar number and the combo lists time signatures.
    return ModeIn(mode_, {9, 10, 16, 17});
}

bool TDeleteInsertBarsDlg::PasteMode() const
{
    // The count is then a number of repetitions, and GetTickRange reports a length of 0.
    return ModeIn(mode_, {6, 13, 20, 25});
}

void TDeleteInsertBarsDlg::Setup(const TTapeSong &song, int32_t tick, int mode, int track, const TPart *part,
                                 int32_t endTick, int32_t startTick)
{
    // The song and the part are kept as pointers and read again on later input and in the range
    // getters, so both must outlive the use of the dialog.
    song_ = &song;
    mode_ = std::clamp(mode, 1, 25);
    track_ = track;
    part_ = part;
    // A startTick of -1 means no selection: the range shrinks to the single tick, and
    // FillPartLists then finds nothing to list.
    rangeStart_ = startTick == -1 ? tick : startTick;
    rangeEnd_ = startTick == -1 ? tick : endTick;
    const TTaktArtListe &map = song.TaktArtList;
    const auto kept = [&](int32_t id) {
        return id >= 8000 && id < 8000 + int32_t(kept_.size()) ? kept_[size_t(id - 8000)] : TranslateE(id);
    };
    int32_t count = 2;
    if (BeatMode()) {
        int32_t start = startTick == -1 ? tick : startTick;
        int32_t end = startTick == -1 ? tick : endTick;
        if (part) {
            start = std::max(start, part->PartStart);
            if (end != start)
                end = std::min(end, part->PartEnd);
        }
        // The exact tick is kept without rounding to a beat; the label shows it as bar:beat:rest.
        position_ = std::max(0, start);
        int32_t bar = 0, beat = 0, rest = 0;
        map.TickToBarBeatTick(position_, bar, beat, rest);
        TaktNrLabel->setText(QStringLiteral("%1:%2:%3").arg(bar).arg(beat).arg(rest));
        // The seven items stand in the order of the cases in UnitTicks; change one and the other
        // has to follow.
        TaktArtComboBox->SetItems({kept(8047), kept(8047) + " " + tripletWord_, kept(8048),
                                   kept(8048) + " " + tripletWord_, kept(8049), TranslateE(8900), "Ticker"});
        const int32_t unit = BarsSetting(sidBeatUnit, 0);
        TaktArtComboBox->SetItemIndex(unit >= 0 && unit < 7 ? unit : 0);
        TaktartLabel->setText(Q(TranslateE(8901)));
        count = BarsSetting(sidBeatCount, 1);
    } else {
        int32_t bar = 1, snapped = 0;
        // The tick is turned into a bar number; a negative tick counts as 0. With a selection the
        // count is the difference of the two bars, at least 1: bars 5 and 8 give 3.
        map.SnapTick(std::max(0, startTick == -1 ? tick : startTick), false, bar, snapped);
        if (startTick != -1) {
            int32_t endBar = bar, endSnapped = 0;
            map.SnapTick(std::max(0, endTick), false, endBar, endSnapped);
            count = std::max(1, endBar - bar);
        }
        if (ModeIn(mode_, {7, 8}) && part) {
            // Keeps the proposal inside the part. With StartTaktNr 4 and TaktNum 8 the part has
            // bars 5 to 12 and after is 13. A position at bar 15 moves to 13 - 2 = 11, and the
            // count is limited to 13 - 11 = 2. A part of one bar ends up at its first bar with
            // count 1.
            const int32_t first = part->StartTaktNr + 1;
            const int32_t after = first + std::max(1, part->TaktNum);   // the bar after the part's last
            bar = std::max(bar, first);
            if (bar >= after)
                bar = std::max(first, after - 2);
            count = std::max(1, std::min(count, after - bar));
        }
        position_ = std::max(1, bar);
        TaktNrLabel->setText(QString::number(position_));
        // These modes ask for a signature, so the one at the starting bar is proposed.
        if (ModeIn(mode_, {1, 3, 21})) {
            uint16_t style = 0;
            int32_t barStart = 0;
            map.BarSignature(position_, style, barStart);
            const int item = ItemOfSignature(style);
            if (item >= 0)
                TaktArtComboBox->SetItemIndex(item);
        }
    }
    // Overrides a count taken from the selection, since a paste counts repetitions and not bars.
    if (PasteMode())
        count = 1;
    nTakteEdit->setText(QString::number(count));
    setWindowTitle(Q(kept(TextsOfMode(mode_).Caption)));
    VorTaktLabel->setText(Q(kept(TextsOfMode(mode_).Position)));
    InsertLabel->setText(Q(kept(TextsOfMode(mode_).Count)));
    // The order matters: ArrangeControls decides which controls are shown, and
    // TaktArtComboBoxChange asks whether the whole-song box is. setText above may have run the
    // check already, but with the previous layout, so it is repeated here.
    LoadOptions();
    ArrangeControls();
    TaktArtComboBoxChange();
    nTakteEdit->setFocus();
    nTakteEdit->selectAll();
}

void TDeleteInsertBarsDlg::LoadOptions()
{
    // Loads a group's options only in the modes that show the group; OkBtnClick writes them back
    // under the same ids.
    if (ModeIn(mode_, {4, 5})) {
        Seq_CopyPart->SetChecked(BarsFlag(7110, true));
        Seq_CopyKaraoke->SetChecked(BarsFlag(7111, true));
        // Id 7104 is shared: the score options of modes 23 and 24 use it as base + 4, so a choice
        // made in one dialog shows up in the other.
        Seq_CopyLyricBox->SetItemIndex(ChoiceSetting(7104, 0, 8));
        Seq_CopyChord->SetChecked(BarsFlag(7112, true));
        Seq_CopyMeta->SetChecked(BarsFlag(7113, true));
        Seq_CopySysex->SetChecked(BarsFlag(sidSongCopySysex, true));
        Seq_CopyTempo->SetChecked(BarsFlag(7115, true));
        Seq_CopyKey->SetChecked(BarsFlag(7116, true));
    }
    if (ModeIn(mode_, {18, 19, 23, 24})) {
        const bool one = ModeIn(mode_, {18, 19});
        // Two sets of seven consecutive ids: 7140 to 7146 for modes 18 and 19, 7100 to 7106 for
        // modes 23 and 24. The first set also differs in its defaults, chords off and lyric choice
        // 2, and Score_CopyGlobal can't be changed by hand there.
        const int32_t base = one ? 7140 : 7100;
        Score_CopyMidi->SetChecked(BarsFlag(base, true));
        Score_CopySymbol->SetChecked(BarsFlag(base + 1, true));
        Score_CopyChord->SetChecked(BarsFlag(base + 2, !one));
        Score_CopyLyric->SetChecked(BarsFlag(base + 3, true));
        Score_CopyLyricBox->SetItemIndex(ChoiceSetting(base + 4, one ? 2 : 0, 8));
        Score_CopyGlobal->SetChecked(BarsFlag(base + 5, true));
        Score_CopyFreeText->SetChecked(BarsFlag(base + 6, true));
        Score_CopyGlobal->setEnabled(!one);
        Score_CopyLyricBox->setEnabled(Score_CopyLyric->Checked());
    }
    if (PasteMode()) {
        // Stored 1 and 2 pick the second and third button; any other number falls back to the
        // first.
        const int32_t pasteMode = BarsSetting(sidPasteMode, 0);
        (pasteMode == 1 ? Ins_Mode2Bttn : pasteMode == 2 ? Ins_Mode3Bttn : Ins_Mode1Bttn)->SetChecked(true);
        Ins_ModeLyricsCheck->SetChecked(BarsFlag(sidPasteLyrics, true));
        Ins_ModeLyricsCombo->SetItemIndex(ChoiceSetting(sidPasteLyricChoice, 0, 6));
        // Converting lyrics is for a score tracks' clip of one text line.
        InitStartGlobals();
        // The tests run from left to right, so the clipboard is asked for its verses only when
        // there is one.
        const bool oneLine = mode_ == 20 && TrackRangeClipboard && TrackRangeClipboard->VerseCount() == 1;
        Ins_ModeLyricsCheck->setEnabled(oneLine);
        Ins_ModeLyricsCombo->setEnabled(oneLine && Ins_ModeLyricsCheck->Checked());
    }
    if (ModeIn(mode_, {11, 12})) {
        Part_NoteCheck->SetChecked(BarsFlag(7130, true));
        Part_SysexCheck->SetChecked(BarsFlag(7131, true));
        Part_StrophenCheck->SetChecked(BarsFlag(7132, true));
        FillPartLists();
    }
}

bool TDeleteInsertBarsDlg::DrumKeysShown() const
{
    // Without a song or with an unknown track the answer is no, and the key list is neither filled
    // nor shown.
    const TTrackHeader *track = song_ ? song_->Track(track_) : nullptr;
    return track && track->TrackType == 1;
}

namespace {

std::string PartCopyStatusName(int status)
{
    // The upper four bits name the kind of MIDI message and the lower four its channel, so 0xB0
    // and 0xB3 are both "Controller". The number in the entry keeps them apart.
    switch (status & 0xF0) {
    case 0xE0: return "PitchBend";
    case 0xB0: return "Controller";
    case 0xA0: return "KeyPressure";
    case 0xD0: return "ChannelPressure";
    case 0xC0: return "ProgramChange";
    default: return "unknown";
    }
}

void AddPartCopyEntry(QListWidget &list, int number, const std::string &name, bool checked)
{
    auto *item = new QListWidgetItem(Q(std::to_string(number) + " - " + name), &list);
    // The number is stored with the item, so StorePartCopyEntries needn't read it back from the
    // text. Passing the list to the constructor has already added the item and made the list its
    // owner.
    item->setData(Qt::UserRole, number);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

// Every entry of the list to the opposite of the first entry's state.
void TogglePartCopyEntries(QListWidget &list)
{
    // An empty list has no item(0) to take the state from.
    if (list.count() == 0)
        return;
    const Qt::CheckState state = list.item(0)->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked;
    for (int i = 0; i < list.count(); ++i)
        list.item(i)->setCheckState(state);
}

void StorePartCopyEntries(const QListWidget &list, int32_t id, const TBoolArray &defaults)
{
    if (!SettingsFile || list.count() == 0)
        return;
    // The list shows only what occurs in the current range. The stored array is therefore read
    // first and just the listed numbers are changed; writing a new array would lose the choices
    // made for statuses or keys of other parts.
    TBoolArray values = defaults;
    SettingsFile->GetBoolArray(id, values);
    for (int i = 0; i < list.count(); ++i)
        values[size_t(std::clamp(list.item(i)->data(Qt::UserRole).toInt(), 0, 255))] =
            list.item(i)->checkState() == Qt::Checked;
    SettingsFile->SetBoolArray(id, values);
}

TBoolArray PartCopyDefaults(bool keys)
{
    // Statuses use the whole array of 256, keys only the first 128 elements; the rest stay false.
    TBoolArray values{};
    if (keys)
        std::fill_n(values.begin(), 128, true);
    else
        values.fill(true);
    return values;
}

}   // namespace

void TDeleteInsertBarsDlg::FillPartLists()
{
    // Cleared before the test, so entries of an earlier Setup don't remain when there is no part
    // or the range is empty.
    Part_CtrlListBox->clear();
    Part_DrumKeyListBox->clear();
    if (!song_ || !part_ || track_ < 0 || rangeEnd_ <= rangeStart_)
        return;
    std::array<bool, 256> statuses{};
    part_->MarkStatusesInRange(statuses, rangeStart_, rangeEnd_);
    TBoolArray checked = PartCopyDefaults(false);
    if (SettingsFile)
        SettingsFile->GetBoolArray(sidPartCopyStatuses, checked);
    // Lists the statuses marked for the range in rising order, ticked as last stored, or ticked
    // throughout while the defaults stand.
    for (int status = 0; status < 256; ++status)
        if (statuses[size_t(status)])
            AddPartCopyEntry(*Part_CtrlListBox, status, PartCopyStatusName(status), checked[size_t(status)]);
    if (!DrumKeysShown())
        return;
    std::array<bool, 128> keys{};
    part_->NoteStats(1, keys, rangeStart_, rangeEnd_);
    // The same variable now serves the keys, so it is refilled with their defaults; the status
    // choices would otherwise leak into the key list.
    checked = PartCopyDefaults(true);
    if (SettingsFile)
        SettingsFile->GetBoolArray(sidPartCopyKeys, checked);
    for (int key = 0; key < 128; ++key)
        if (keys[size_t(key)])
            AddPartCopyEntry(*Part_DrumKeyListBox, key, std::string(), checked[size_t(key)]);
}

void TDeleteInsertBarsDlg::Part_CtrlSetAllBttnChange()
{
    TogglePartCopyEntries(*Part_CtrlListBox);
}

void TDeleteInsertBarsDlg::Part_DrumKeySetAllBttnChange()
{
    TogglePartCopyEntries(*Part_DrumKeyListBox);
}

// Laid out for the 8-point form font, then grown with the desktop's.
void TDeleteInsertBarsDlg::ArrangeControls()
{
    const bool signature = ModeIn(mode_, {1, 3, 21}) || BeatMode();
    // Changing the whole song is offered only in mode 3 at bar 1.
    const bool wholeSong = mode_ == 3 && position_ == 1;
    const char look = TextsOfMode(mode_).Look;
    MainPanel->SetBorderColor(look == 's' ? SongLookBorder : look == 'l' ? LocalLookBorder : BarsGroupBorder);
    // y runs down the main panel and grows only for rows that are shown. Two rows take it from 18
    // to 74, the signature row to 102 and the info line to 126, which becomes the panel's height;
    // bottom is then 134.
    int y = 18;
    const auto row = [&](QLabel *label, QWidget *field) {
        label->setGeometry(12, y + 2, 150, 17);
        field->setGeometry(166, y, 140, 21);
        y += 28;
    };
    row(VorTaktLabel, TaktNrLabel);
    row(InsertLabel, nTakteEdit);
    TaktartLabel->setVisible(signature);
    TaktArtComboBox->setVisible(signature);
    if (signature)
        row(TaktartLabel, TaktArtComboBox);
    SongChangeCheckBox->setVisible(wholeSong);
    if (wholeSong) {
        SongChangeCheckBox->setGeometry(12, y, 294, 17);
        y += 24;
    }
    InfoPanel->setGeometry(12, y, 294, 17);
    y += 24;
    MainPanel->setGeometry(8, 8, BarsFormWidth - 16, y);
    int bottom = 8 + y;

    // Places one option group under the last visible one and moves bottom down. A hidden group
    // returns early and leaves no gap. Seven boxes at 21 pixels bring top from 20 to 167, the
    // button to 194, and the group is 202 high. The control named by sideOf is cut to 140 wide to
    // make room for its combo.
    const auto group = [&](TC2_WOXGroupBox *box, bool shown, const std::vector<QWidget *> &controls,
                           QWidget *side = nullptr, QWidget *sideOf = nullptr, QWidget *button = nullptr) {
        box->setVisible(shown);
        if (!shown)
            return;
        int top = 20;
        for (QWidget *control : controls) {
            control->setGeometry(12, top, control == sideOf ? 140 : 290, 17);
            if (control == sideOf && side)
                side->setGeometry(166, top - 2, 140, 21);
            top += 21;
        }
        if (button) {
            button->setGeometry(12, top + 2, 140, 23);
            top += 27;
        }
        box->setGeometry(8, bottom + 6, BarsFormWidth - 16, top + 8);
        // QRect::bottom() is the last row inside the rectangle, one less than top plus height,
        // hence the 1.
        bottom = box->geometry().bottom() + 1;
    };
    group(SequenzerOptionBox, ModeIn(mode_, {4, 5}),
          {Seq_CopyPart, Seq_CopyKaraoke, Seq_CopyChord, Seq_CopyMeta, Seq_CopySysex, Seq_CopyTempo, Seq_CopyKey},
          Seq_CopyLyricBox, Seq_CopyKaraoke, Seq_SetAllBttn);
    group(ScoreOptionBox, ModeIn(mode_, {18, 19, 23, 24}),
          {Score_CopyMidi, Score_CopySymbol, Score_CopyChord, Score_CopyLyric, Score_CopyGlobal, Score_CopyFreeText},
          Score_CopyLyricBox, Score_CopyLyric, Score_SetAllBttn);
    group(InsertOptionBox, PasteMode(), {Ins_Mode1Bttn, Ins_Mode2Bttn, Ins_Mode3Bttn, Ins_ModeLyricsCheck},
          Ins_ModeLyricsCombo, Ins_ModeLyricsCheck);
    group(PartOptionBox, ModeIn(mode_, {11, 12}) && song_ && part_ && track_ >= 0,
          {Part_NoteCheck, Part_SysexCheck, Part_StrophenCheck});
    // isVisibleTo tells what would show once the dialog is open; isVisible would be false for
    // everything before that.
    if (PartOptionBox->isVisibleTo(this)) {
        // The lists under the check boxes, each with its set-all button.
        QRect box = PartOptionBox->geometry();
        // The 8 pixels group() added below the last box are taken off again, and the lists
        // continue there. Three boxes give a height of 91, so the first list starts at 83 and the
        // second at 180; with both the group grows to 285.
        int top = box.height() - 8;
        const auto list = [&](QListWidget *entries, TC2_BitBttn *button, bool shown) {
            entries->setVisible(shown);
            button->setVisible(shown);
            if (!shown)
                return;
            entries->setGeometry(12, top, 290, 68);
            button->setGeometry(12, top + 70, 140, 23);
            top += 97;
        };
        list(Part_CtrlListBox, Part_CtrlSetAllBttn, true);
        list(Part_DrumKeyListBox, Part_DrumKeySetAllBttn, DrumKeysShown());
        box.setHeight(top + 8);
        PartOptionBox->setGeometry(box);
        bottom = box.bottom() + 1;
    }

    const int buttonsTop = bottom + 8;
    OkBtn->setGeometry(BarsFormWidth - 3 * 100 - 8, buttonsTop, 96, 27);
    CancelBtn->setGeometry(BarsFormWidth - 2 * 100 - 8, buttonsTop, 96, 27);
    HelpBtn->setGeometry(BarsFormWidth - 100 - 8, buttonsTop, 96, 27);
    // A previous Setup has fixed the size, and resize can't leave those limits, so they are lifted
    // first and set again after the scaling.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    resize(BarsFormWidth, buttonsTop + 27 + 12);
    // The geometry above is in unscaled pixels, so the scaling has to follow it.
    ScaleForm(this, FontScale(font()));
    setFixedSize(size());

    // Builds the tab order from the controls shown in this mode, top to bottom: the main panel,
    // the visible groups with their children, then the three buttons. setTabOrder links
    // neighbours, so the loop starts at the second one.
    std::vector<QWidget *> order = {nTakteEdit};
    if (signature)
        order.push_back(TaktArtComboBox);
    if (wholeSong)
        order.push_back(SongChangeCheckBox);
    for (TC2_WOXGroupBox *box : {SequenzerOptionBox, ScoreOptionBox, InsertOptionBox, PartOptionBox})
        if (box->isVisibleTo(this))
            for (QObject *child : box->children())
                if (auto *w = qobject_cast<QWidget *>(child); w && w->isVisibleTo(this))
                    order.push_back(w);
    for (QWidget *w : {static_cast<QWidget *>(OkBtn), static_cast<QWidget *>(CancelBtn),
                       static_cast<QWidget *>(HelpBtn)})
        order.push_back(w);
    for (size_t i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

int32_t TDeleteInsertBarsDlg::UnitTicks(int item) const
{
    // With 96 ticks to the quarter the items give 96, 64, 48, 32, 24, 12 and 1. Integer division
    // drops fractions when the resolution isn't divisible.
    const int32_t quarter = song_ ? song_->TaktArtList.TicksPerQuarter() : 96;
    switch (item) {
    case 0: return quarter;
    case 1: return quarter * 2 / 3;
    case 2: return quarter / 2;
    case 3: return quarter / 3;
    case 4: return quarter / 4;
    case 5: return quarter / 8;
    default: return 1;
    }
}

int32_t TDeleteInsertBarsDlg::MaxCount() const
{
    if (BeatMode()) {
        // Items without a selection count as the first unit. The outer max keeps the divisor at 1
        // or more, because quarter / 8 is 0 for a resolution below 8.
        const int32_t unit = std::max(1, UnitTicks(std::max(0, TaktArtComboBox->ItemIndex())));
        return std::max(0, (BeatCountLimit - position_) / unit);
    }
    return std::max(0, TTaktArtListe::BarLimit - 1 - position_);
}

int32_t TDeleteInsertBarsDlg::GetBarCount() const
{
    const std::string text = FromQString(nTakteEdit->text().trimmed());
    // Reads the number without judging its size: 0 passes here and is refused by ValidCount. Nine
    // digits at most keep stoi within int32_t.
    if (text.empty() || text.size() > 9 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return -1;
    return std::stoi(text);
}

int32_t TDeleteInsertBarsDlg::ValidCount() const
{
    const int32_t count = GetBarCount();
    // A count outside 1 to MaxCount() becomes -1, so the callers need one test for bad text, 0 and
    // too large a number.
    return count >= 1 && count <= MaxCount() ? count : -1;
}

void TDeleteInsertBarsDlg::SetBarNumber(int32_t bar)
{
    // Changes the label alone, and position_ stays. In a beat position only the part before the
    // first colon is replaced: "5:1:0" with bar 7 becomes "7:1:0".
    const QString text = TaktNrLabel->text();
    const int colon = text.indexOf(QLatin1Char(':'));
    TaktNrLabel->setText(colon >= 0 ? QString::number(bar) + text.mid(colon) : QString::number(bar));
}

void TDeleteInsertBarsDlg::ShowInfo(const std::string &text, bool good)
{
    InfoPanel->setText(Q(text));
    SetTextColour(*InfoPanel, good ? QColor(0, 128, 0) : QColor(255, 0, 0));
}

void TDeleteInsertBarsDlg::TaktArtComboBoxChange()
{
    const auto kept = [&](int32_t id) {
        return id >= 8000 && id < 8000 + int32_t(kept_.size()) ? kept_[size_t(id - 8000)] : TranslateE(id);
    };
    // The tests go from the general to the particular, and each failure ends with OK disabled. The
    // later ones rely on the earlier: the signature arithmetic needs a valid count and a chosen
    // item.
    const int32_t count = ValidCount();
    if (count < 1) {
        ShowInfo(kept(8030), false);
        OkBtn->setEnabled(false);
        return;
    }
    const bool needsChoice = ModeIn(mode_, {1, 3, 21}) || BeatMode();
    if (needsChoice && TaktArtComboBox->ItemIndex() < 0) {
        ShowInfo("", true);
        OkBtn->setEnabled(false);
        return;
    }
    // Other modes need no more than a count and, where asked for, a choice; mode 3 must also fit
    // its new bars into the existing ticks.
    if (mode_ != 3 || !song_) {
        ShowInfo("", true);
        OkBtn->setEnabled(true);
        return;
    }
    // Visibility is tested too, since a box ticked earlier keeps its tick while hidden.
    if (SongChangeCheckBox->isVisibleTo(this) && SongChangeCheckBox->Checked()) {
        ShowInfo(kept(8029), true);
        OkBtn->setEnabled(true);
        return;
    }
    const TTaktArtListe &map = song_->TaktArtList;
    uint16_t old = 0;
    int32_t start = 0, end = 0;
    map.BarSignature(position_, old, start);
    // This call is for the end tick, but it also overwrites old with the signature behind the
    // range. The next call brings back the signature of the first bar, which the comparison below
    // needs.
    map.BarSignature(position_ + count, old, end);
    map.BarSignature(position_, old, start);
    const uint16_t signature = SignatureOfItem(TaktArtComboBox->ItemIndex());
    // At 96 ticks to the quarter 6/8 is 384 / 8 * 6 = 288 ticks. The chosen item guarantees a
    // denominator of 2, 4 or 8, so there is no division by zero.
    const int64_t barTicks = int64_t(4 * map.TicksPerQuarter()) / (signature >> 8) * (signature & 0xFF);
    // The range has to hold whole bars of the new signature. Two bars of 4/4 are 768 ticks and
    // leave 192 over with 3/4 bars of 288, so they are refused; three bars are 1152 ticks and make
    // exactly four.
    if (barTicks <= 0 || (end - start) % barTicks != 0) {
        ShowInfo(kept(8025) + " " + TaktArtComboBox->Items()[size_t(TaktArtComboBox->ItemIndex())] + " " + kept(8026),
                 false);
        OkBtn->setEnabled(false);
    } else if (signature == old && map.CountFieldsInRange(start + 1, end) == 0) {
        // Nothing would change: the range already has this signature, and the map has no further
        // field within it. The search begins at start + 1, so an entry at the first bar itself
        // doesn't count.
        ShowInfo(kept(8027), false);
        OkBtn->setEnabled(false);
    } else {
        ShowInfo(kept(8028), true);
        OkBtn->setEnabled(true);
    }
}

bool TDeleteInsertBarsDlg::GetTickRange(int32_t &startTick, int32_t &length, uint16_t &signature, int32_t &count,
                                        int32_t &startBar) const
{
    // False leaves the outputs untouched. True can still come with startTick -1, when a signature
    // is needed and none is chosen, so both have to be tested.
    if (BeatMode() || !song_ || ValidCount() < 1)
        return false;
    const TTaktArtListe &map = song_->TaktArtList;
    count = ValidCount();
    const int choice = TaktArtComboBox->ItemIndex();
    if (ModeIn(mode_, {1, 21})) {
        if (choice < 0) {
            startTick = -1;
            return true;
        }
        signature = SignatureOfItem(choice);
        startBar = position_;
        startTick = map.BarToTick(position_);
        // The length follows from the chosen signature: two bars of 3/4 at 96 ticks are 2 * 384 /
        // 4 * 3 = 576. It is computed in 64 bits and capped, because a large count would overflow
        // int32_t.
        length = int32_t(std::min<int64_t>(int64_t(count) * int64_t(4 * map.TicksPerQuarter()) / (signature >> 8) *
                                               (signature & 0xFF),
                                           std::numeric_limits<int32_t>::max()));
        return true;
    }
    if (mode_ == 3) {
        if (choice < 0) {
            startTick = -1;
            return true;
        }
        signature = SignatureOfItem(choice);
        if (SongChangeCheckBox->isVisibleTo(this) && SongChangeCheckBox->Checked()) {
            // The typed count is ignored here; length and count both get the same fixed number in
            // place of a measured one.
            startTick = 0;
            length = 1658880000;
            startBar = 1;
            count = 1658880000;
            return true;
        }
        startBar = position_;
        startTick = map.BarToTick(position_);
        // The typed count means bars of the present map, while the returned one means bars of the
        // new signature: three bars of 4/4 turned into 3/4 come back as count 4 with the length
        // unchanged.
        length = map.BarToTick(position_ + count) - startTick;
        const int64_t barTicks = int64_t(4 * map.TicksPerQuarter()) / (signature >> 8) * (signature & 0xFF);
        count = barTicks > 0 ? int32_t(length / barTicks) : 0;
        return true;
    }
    startBar = position_;
    uint16_t style = 0;
    int32_t start = 0;
    // In the remaining modes nothing is chosen, so the signature is the one at the starting bar
    // and the length is measured on the map. In a paste, count holds the repetitions.
    map.BarSignature(position_, style, start);
    startTick = start;
    signature = style;
    length = PasteMode() ? 0 : map.BarToTick(position_ + count) - start;
    return true;
}

bool TDeleteInsertBarsDlg::GetBeatRange(int32_t &startTick, int32_t &length)
{
    if (!BeatMode() || ValidCount() < 1)
        return false;
    const int item = TaktArtComboBox->ItemIndex();
    if (item < 0) {
        startTick = -1;
        return false;
    }
    const int32_t count = ValidCount();
    // Unit and count are remembered here and not in OkBtnClick, so calling this getter changes the
    // settings; Setup proposes both next time.
    StoreBarsSetting(sidBeatUnit, item);
    StoreBarsSetting(sidBeatCount, count);
    // Three eighths at 96 ticks to the quarter give 3 * 48 = 144. ValidCount has already limited
    // the product.
    length = count * UnitTicks(item);
    startTick = position_;
    return true;
}

void TDeleteInsertBarsDlg::OkBtnClick()
{
    // keyPressEvent also calls this for the Return key, so a disabled button has to be respected
    // here.
    if (!OkBtn->isEnabled())
        return;
    // Only visible groups are stored. The controls of a hidden one weren't loaded for this mode,
    // and writing them would replace stored choices the user never saw.
    if (ScoreOptionBox->isVisibleTo(this)) {
        const int32_t base = ModeIn(mode_, {18, 19}) ? 7140 : 7100;
        StoreBarsFlag(base, Score_CopyMidi->Checked());
        StoreBarsFlag(base + 1, Score_CopySymbol->Checked());
        StoreBarsFlag(base + 2, Score_CopyChord->Checked());
        StoreBarsFlag(base + 3, Score_CopyLyric->Checked());
        // A combo without a selection reports -1, which is stored as 0 so that ChoiceSetting finds
        // a valid item.
        StoreBarsSetting(base + 4, std::max(0, Score_CopyLyricBox->ItemIndex()));
        StoreBarsFlag(base + 5, Score_CopyGlobal->Checked());
        StoreBarsFlag(base + 6, Score_CopyFreeText->Checked());
    }
    if (SequenzerOptionBox->isVisibleTo(this)) {
        StoreBarsFlag(7110, Seq_CopyPart->Checked());
        StoreBarsFlag(7111, Seq_CopyKaraoke->Checked());
        StoreBarsSetting(7104, std::max(0, Seq_CopyLyricBox->ItemIndex()));
        StoreBarsFlag(7112, Seq_CopyChord->Checked());
        StoreBarsFlag(7113, Seq_CopyMeta->Checked());
        StoreBarsFlag(sidSongCopySysex, Seq_CopySysex->Checked());
        StoreBarsFlag(7115, Seq_CopyTempo->Checked());
        StoreBarsFlag(7116, Seq_CopyKey->Checked());
    }
    if (InsertOptionBox->isVisibleTo(this)) {
        StoreBarsSetting(sidPasteMode, Ins_Mode2Bttn->Checked() ? 1 : Ins_Mode3Bttn->Checked() ? 2 : 0);
        // A disabled or unticked box leaves both lyric settings as they were.
        if (Ins_ModeLyricsCheck->isEnabled() && Ins_ModeLyricsCheck->Checked()) {
            StoreBarsFlag(sidPasteLyrics, true);
            StoreBarsSetting(sidPasteLyricChoice, std::max(0, Ins_ModeLyricsCombo->ItemIndex()));
        }
    }
    if (PartOptionBox->isVisibleTo(this)) {
        StoreBarsFlag(7130, Part_NoteCheck->Checked());
        StoreBarsFlag(7131, Part_SysexCheck->Checked());
        StoreBarsFlag(7132, Part_StrophenCheck->Checked());
        StorePartCopyEntries(*Part_CtrlListBox, sidPartCopyStatuses, PartCopyDefaults(false));
        // The key list is hidden for tracks that aren't of type 1.
        if (Part_DrumKeyListBox->isVisibleTo(this))
            StorePartCopyEntries(*Part_DrumKeyListBox, sidPartCopyKeys, PartCopyDefaults(true));
    }
    accept();
}

void TDeleteInsertBarsDlg::HelpBtnClick()
{
    ShowHelpPage(TextsOfMode(mode_).Help);
}

void TDeleteInsertBarsDlg::Score_SetAllBttnClick()
{
    // The first box decides for the whole group: if it is ticked all are cleared, else all are
    // ticked, so a mixed group becomes uniform with one click. Switching on also sets the lyric
    // choice back to its first item.
    const bool on = !Score_CopyMidi->Checked();
    for (TC2_CheckBox *box :
         {Score_CopyMidi, Score_CopySymbol, Score_CopyChord, Score_CopyLyric, Score_CopyGlobal, Score_CopyFreeText})
        box->SetChecked(on);
    Score_CopyLyricBox->setEnabled(on);
    if (on)
        Score_CopyLyricBox->SetItemIndex(0);
}

void TDeleteInsertBarsDlg::Seq_SetAllBttnChange()
{
    // Works like the score button, except that the lyric choice keeps its item.
    const bool on = !Seq_CopyPart->Checked();
    for (TC2_CheckBox *box : {Seq_CopyMeta, Seq_CopyChord, Seq_CopyKaraoke, Seq_CopyPart, Seq_CopyTempo, Seq_CopyKey,
                              Seq_CopySysex})
        box->SetChecked(on);
}

void TDeleteInsertBarsDlg::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        // Return takes the same way as the button, including its test for a disabled OK. Return
        // with a modifier goes on to QDialog.
        OkBtnClick();
        return;
    }
    QDialog::keyPressEvent(event);
}
