/*
 * Maps note velocities into a range, out to a range, or by a fixed shift, and runs the dialog that
 * picks the mapping. The two meet only through the caller, which passes the dialog's kind, slider
 * values and lowest and highest velocity to the mapping function; nothing here changes a note.
 * Stored settings fill the controls, and a click on a kind radio stores that kind and loads them
 * again. The notes come from a callback, read on every show and on a change of the range radios.
 * OK stores the remaining choices only when there are notes and the range is valid.
 */
#include "sequencer/noteeditor/velcompress.h"

#include "controls/controlstyle.h"
#include "controls/panels/groupbox.h"
#include "controls/dialogs/messagedlg.h"
#include "controls/buttons/radiobttn.h"
#include "controls/sliders/scrollcomponent.h"
#include "controls/buttons/textbttn.h"
#include "controls/widgethelpers.h"
#include "foundation/codepage.h"
#include "foundation/translate.h"
#include "sequencer/seqsettings.h"
#include "song/events/midimsg.h"

#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>

#include <algorithm>
#include <cmath>

// The first preset sets the range its caption names.
const TVelocityPreset VelocityPresets[8] = {{127, 121, 17804}, {120, 106, 17805}, {105, 91, 17806},
                                            {90, 76, 17807},   {75, 61, 17808},   {60, 41, 17809},
                                            {40, 21, 17810},   {20, 1, 17811}};

namespace {

// Pads with zeros on the left, so 7 becomes "007". The size test comes first because the
// subtraction is unsigned and would wrap for a text longer than three characters.
std::string ThreeDigits(int32_t value)
{
    std::string text = std::to_string(value);
    return std::string(text.size() < 3 ? 3 - text.size() : 0, '0') + text;
}

}  // namespace

// The index is not checked and must be 0..7. Index 7 gives "001..020 " followed by the translated
// text.
std::string VelocityPresetCaption(int index)
{
    const TVelocityPreset &preset = VelocityPresets[index];
    return ThreeDigits(preset.Minimum) + ".." + ThreeDigits(preset.Maximum) + " " +
           TranslateE(preset.TextId);
}

int32_t CompressedVelocity(int32_t velocity, int kind, int32_t minimum, int32_t maximum, int32_t lowest,
                           int32_t highest)
{
    const double range = maximum - minimum;
    // Starting from the old velocity covers the case where no branch applies, such as expanding
    // with highest equal to lowest, which would otherwise divide by zero.
    double value = velocity;
    if (kind == ckCompress)
        value = std::nearbyint(velocity / 127.0 * range + minimum);
    else if (kind == ckDecompress && highest > lowest)
        value = std::nearbyint(double(velocity - lowest) / double(highest - lowest) * range + minimum);
    else if (kind == ckShift)
        value = velocity + maximum;
    // A shift can leave the range: 100 + 40 ends at 127 and 10 - 80 at 1. The floor is 1 because
    // MIDI reads a note-on with velocity 0 as a note-off.
    return int32_t(std::clamp(value, 1.0, 127.0));
}

namespace {

TC2_RadioBttn *CompressorRadio(QWidget *parent, const char *name, int32_t textId, int y)
{
    auto *radio = new TC2_RadioBttn(parent);
    radio->setObjectName(QString::fromLatin1(name));
    // The range pair and the kind trio share this group number and differ only in their parent
    // box, so the two sets must stay in separate parents.
    radio->SetGroupIndex(1);
    radio->SetCaption(Translate(textId, name));
    radio->setGeometry(12, y, 190, 18);
    return radio;
}

TC2_WOXGroupBox *CompressorBox(QWidget *parent, int32_t textId, int y, int height)
{
    auto *box = new TC2_WOXGroupBox(parent);
    box->setGeometry(8, y, 312, height);
    box->SetCaption(Translate(textId, ""));
    box->SetBorderColor(0x949DA0);
    return box;
}

TScrollComponent *CompressorScroll(QWidget *parent, const char *name, int x)
{
    auto *scroll = new TScrollComponent(parent);
    scroll->setObjectName(QString::fromLatin1(name));
    scroll->SetScrollKind(gkVerticalBar);
    scroll->SetMaxValue(127);
    scroll->SetMinValue(1);
    scroll->setGeometry(x, 20, 28, 128);
    return scroll;
}

TC2_TextBttn *CompressorButton(QWidget *parent, const char *name, int32_t textId, const char *fallback, int x)
{
    auto *button = new TC2_TextBttn(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->SetCaption(Translate(textId, fallback));
    button->setGeometry(x, 334, 96, 25);
    return button;
}

}  // namespace

TCompressorFuncDlg::TCompressorFuncDlg(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("CompressorFuncDlg"));
    setWindowTitle(ToQString(Translate(8430, "Velocity compressor")));
    setFixedSize(328, 368);
    TC2_WOXGroupBox *range = CompressorBox(this, 8440, 4, 62);
    SelectedNoteRadioBtn = CompressorRadio(range, "SelectedNoteRadioBtn", 8433, 18);
    WholePartRadioBtn = CompressorRadio(range, "WholePartRadioBtn", 8434, 38);
    TC2_WOXGroupBox *kind = CompressorBox(this, 8436, 70, 80);
    CompressTypeRadio = CompressorRadio(kind, "CompressTypeRadio", 8437, 18);
    DeCompressTypeRadio = CompressorRadio(kind, "DeCompressTypeRadio", 8438, 38);
    MoveTypeRadio = CompressorRadio(kind, "MoveTypeRadio", 8439, 58);
    TC2_WOXGroupBox *values = CompressorBox(this, 8441, 154, 174);
    MaxScroll = CompressorScroll(values, "MaxScroll", 12);
    MinScroll = CompressorScroll(values, "MinScroll", 48);
    MaxLabel = new QLabel(values);
    // The captions under their sliders.
    MaxLabel->setGeometry(6, 151, 40, 18);
    MaxLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    MinLabel = new QLabel(values);
    MinLabel->setGeometry(42, 151, 40, 18);
    MinLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    HighesValueLabel = new QLabel(values);
    HighesValueLabel->setObjectName(QStringLiteral("HighesValueLabel"));
    HighesValueLabel->setGeometry(90, 20, 200, 16);
    LowestValueLabel = new QLabel(values);
    LowestValueLabel->setObjectName(QStringLiteral("LowestValueLabel"));
    LowestValueLabel->setGeometry(90, 38, 200, 16);
    ValueListBox = new QListWidget(values);
    ValueListBox->setObjectName(QStringLiteral("ValueListBox"));
    NameForReaders(*ValueListBox, 8441);
    ValueListBox->setGeometry(90, 60, 210, 108);
    // Rows are added in table order, so a row number is also the preset index that SelectPreset
    // takes and the settings store.
    for (int i = 0; i < int(std::size(VelocityPresets)); ++i)
        ValueListBox->addItem(ToQString(VelocityPresetCaption(i)));
    OKBtn = CompressorButton(this, "OKBtn", 7100, "OK", 8);
    CancelBtn = CompressorButton(this, "CancelBtn", 7101, "Cancel", 116);
    HelpBtn = CompressorButton(this, "HelpBtn", 7106, "Help", 224);
    connect(OKBtn, &TC2_TextBttn::OnClick, this, [this] { OKBtnClick(); });
    connect(CancelBtn, &TC2_TextBttn::OnClick, this, &QDialog::reject);
    connect(HelpBtn, &TC2_TextBttn::OnClick, this, [] { ShowHelpPage("?7.8.6,a7,a7.8"); });
    // A radio is checked after its click: the range follows its change.
    connect(SelectedNoteRadioBtn, &TC2_RadioBttn::OnChange, this, [this] { CollectNotes(); });
    connect(WholePartRadioBtn, &TC2_RadioBttn::OnChange, this, [this] { CollectNotes(); });
    // The kind is passed along instead of read with Kind(), because the radio is not yet checked
    // when its click arrives.
    connect(CompressTypeRadio, &TC2_RadioBttn::OnClick, this, [this] { KindClick(ckCompress); });
    connect(DeCompressTypeRadio, &TC2_RadioBttn::OnClick, this, [this] { KindClick(ckDecompress); });
    connect(MoveTypeRadio, &TC2_RadioBttn::OnClick, this, [this] { KindClick(ckShift); });
    // itemClicked reports only clicks by the user, so the setCurrentRow in SelectPreset does not
    // lead back here.
    connect(ValueListBox, &QListWidget::itemClicked, this, [this] { SelectPreset(ValueListBox->currentRow()); });
    // Moving either slider by hand detaches the values from the preset row, and OK then stores the
    // numbers themselves.
    for (TScrollComponent *scroll : {MaxScroll, MinScroll}) {
        connect(scroll, &TScrollComponent::OnMouseUp, this, [this](Qt::MouseButton) { custom_ = true; });
        connect(scroll, &TScrollComponent::LEDValueChanged, this, [this] { custom_ = true; });
        connect(scroll, &TScrollComponent::ValueMessage, this, [this](int32_t, int32_t) { custom_ = true; });
    }
    // Dragging the maximum down pushes the minimum ahead of it: a maximum of 50 over a minimum of
    // 60 moves the minimum to 49. A shift is exempt, since its amount may be negative and the
    // minimum plays no part.
    connect(MaxScroll, &TScrollComponent::OnMouseMove, this, [this] {
        if (!MoveTypeRadio->Checked() && MaxScroll->GetValue() <= MinScroll->GetValue())
            MinScroll->SetValue(MaxScroll->GetValue() - 1);
    });
    // Gives both sliders a valid pair first, because LoadSettings leaves the minimum alone for a
    // shift and skips stored values outside 1..127.
    SelectPreset(0);
    LoadSettings();
    ScaleForm(this, FontScale(font()));
}

// Defined here because destroying notes_ needs the full TNoteMsg type, which the header only
// forward declares.
TCompressorFuncDlg::~TCompressorFuncDlg() = default;

// Setting the source collects nothing yet; the next show or range change does. The callback is
// kept, so whatever it captures must remain valid as long as the dialog may call it.
void TCompressorFuncDlg::SetNoteSource(TNoteSource source)
{
    source_ = std::move(source);
}

int TCompressorFuncDlg::Kind() const
{
    return MoveTypeRadio->Checked() ? ckShift : DeCompressTypeRadio->Checked() ? ckDecompress : ckCompress;
}

int32_t TCompressorFuncDlg::Minimum() const
{
    return MinScroll->GetValue();
}

// For a shift this is the signed amount, -80..80, which fits the maximum parameter of
// CompressedVelocity.
int32_t TCompressorFuncDlg::Maximum() const
{
    return MaxScroll->GetValue();
}

// An index outside 0..7 changes nothing, which covers the -1 of a list without a current row.
void TCompressorFuncDlg::SelectPreset(int index)
{
    if (index < 0 || index > 7)
        return;
    custom_ = false;
    ValueListBox->setCurrentRow(index);
    MaxScroll->SetValue(VelocityPresets[index].Maximum);
    MinScroll->SetValue(VelocityPresets[index].Minimum);
}

// Sets the bounds of the maximum slider, so it has to run before a value is loaded into it.
// Outside a shift the lower bound is 2, which leaves room for a minimum of 1 below it.
void TCompressorFuncDlg::SetKindControls(int kind)
{
    const bool shift = kind == ckShift;
    MinScroll->setVisible(!shift);
    MinLabel->setVisible(!shift);
    ValueListBox->setVisible(kind == ckCompress);
    if (shift) {
        MaxScroll->SetMaxValue(80);
        MaxScroll->SetMinValue(-80);
    } else {
        MaxScroll->SetMaxValue(127);
        MaxScroll->SetMinValue(2);
    }
}

// Used at construction and after each change of kind. Slider moves not yet stored by OK are
// replaced by the stored values.
void TCompressorFuncDlg::LoadSettings()
{
    (SeqIntSetting(sidCompressorRange) != 0 ? WholePartRadioBtn : SelectedNoteRadioBtn)->SetChecked(true);
    const int kind = std::clamp(SeqIntSetting(sidCompressorKind), 0, 2);
    (kind == ckCompress ? CompressTypeRadio : kind == ckDecompress ? DeCompressTypeRadio : MoveTypeRadio)
        ->SetChecked(true);
    SetKindControls(kind);
    if (kind == ckShift) {
        MaxScroll->SetValue(std::clamp(SeqIntSetting(sidCompressorShift), -80, 80));
        MaxLabel->setText(ToQString(Translate(8435, "")));
        // The minimum and custom_ stay as they were; OKBtnClick looks at neither for a shift.
        return;
    }
    MaxLabel->setText(ToQString(Translate(8431, "Max")));
    MinLabel->setText(ToQString(Translate(8432, "Min")));
    custom_ = false;
    const int preset = SeqIntSetting(sidCompressorPreset);
    // -1 means that the user's own numbers were stored, and a preset beyond the table is treated
    // the same way. Other negative values fall through to preset 0.
    if (preset == -1 || preset > 7) {
        const int32_t maximum = SeqIntSetting(sidCompressorMaximum), minimum = SeqIntSetting(sidCompressorMinimum);
        if (maximum >= 1 && maximum <= 127)
            MaxScroll->SetValue(maximum);
        if (minimum >= 1 && minimum <= 127)
            MinScroll->SetValue(minimum);
        custom_ = true;
    } else {
        SelectPreset(std::max(0, preset));
    }
}

// The kind is stored at once, as LoadSettings reads it back from the settings; Cancel therefore
// keeps it, unlike the choices OK stores.
void TCompressorFuncDlg::KindClick(int kind)
{
    SetSeqIntSetting(sidCompressorKind, kind);
    LoadSettings();
}

void TCompressorFuncDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    CollectNotes();
}

// The old notes are dropped before the source fills the list. With no source or no notes both
// extremes become -1, and OKBtnClick refuses.
void TCompressorFuncDlg::CollectNotes()
{
    notes_.clear();
    if (source_)
        source_(WholePartRadioBtn->Checked(), notes_);
    if (notes_.empty()) {
        highest_ = lowest_ = -1;
        HighesValueLabel->setText(ToQString(Translate(8444, "No notes")));
        SetTextColour(*HighesValueLabel, Qt::red);
        LowestValueLabel->clear();
        return;
    }
    // The extremes start at the opposite ends so that the first note replaces them: velocities 40
    // and 90 give highest 90 and lowest 40.
    highest_ = 0;
    lowest_ = 127;
    for (const auto &note : notes_) {
        highest_ = std::max<int32_t>(highest_, note->Velocity);
        lowest_ = std::min<int32_t>(lowest_, note->Velocity);
    }
    SetTextColour(*HighesValueLabel, QColor());
    HighesValueLabel->setText(ToQString(Translate(8442, "Highest") + " : " + std::to_string(highest_)));
    LowestValueLabel->setText(ToQString(Translate(8443, "Lowest") + " : " + std::to_string(lowest_)));
}

void TCompressorFuncDlg::OKBtnClick()
{
    const bool shift = Kind() == ckShift;
    // The minimum must be strictly below the maximum, except for a shift, which has only one
    // value.
    if ((MinScroll->GetValue() < MaxScroll->GetValue() || shift) && !notes_.empty()) {
        if (shift) {
            SetSeqIntSetting(sidCompressorShift, MaxScroll->GetValue());
        } else if (custom_) {
            SetSeqIntSetting(sidCompressorMaximum, MaxScroll->GetValue());
            SetSeqIntSetting(sidCompressorMinimum, MinScroll->GetValue());
            // The -1 makes LoadSettings take the stored maximum and minimum next time instead of a
            // list row.
            SetSeqIntSetting(sidCompressorPreset, -1);
        } else {
            SetSeqIntSetting(sidCompressorPreset, std::max(0, ValueListBox->currentRow()));
        }
        SetSeqIntSetting(sidCompressorRange, SelectedNoteRadioBtn->Checked() ? 0 : 1);
        accept();
        return;
    }
    // When both conditions fail, the text for missing notes wins over the one for the range.
    ShowMessageBoxById(this, 12150, notes_.empty() ? 12241 : 12242, 0);
}

// Enter is OK with its checks; Escape cancels.
void TCompressorFuncDlg::keyPressEvent(QKeyEvent *event)
{
    // Takes the main Return key and the keypad's Enter, and returns so that QDialog's own
    // default-button handling does not run as well.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        OKBtnClick();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}
