/*
 * Lets the user edit the instruments of a style on a private copy and hands the differences back.
 * Setup makes the copy and has to run before the dialog is shown. Choosing a row loads its
 * instrument into the controls through SpurListeClick, and each control's handler writes straight
 * into the copy and has the row painted again. The flag showing_ separates loading from editing.
 * HandBack moves the edits into the caller's style, on acceptance and on each save.
 */
#include "styles/windows/styleinstrumentdlg.h"

#include "controls/controlstyle.h"
#include "controls/dialogs/dialogcolours.h"
#include "controls/panels/groupbox.h"
#include "controls/dialogs/messagedlg.h"
#include "controls/sliders/scrollcomponent.h"
#include "controls/buttons/speedbttn.h"
#include "controls/buttons/textbttn.h"
#include "controls/widgethelpers.h"
#include "dialogs/pickers/libraryrows.h"
#include "dialogs/pickers/prgchgwahldlg.h"
#include "foundation/codepage.h"
#include "foundation/globals.h"
#include "foundation/translate.h"
#include "platform/canvas/canvas.h"
#include "sequencer/midichannel.h"
#include "song/instruments/instrlib.h"
#include "song/instruments/instrument.h"
#include "styles/windows/styledraw.h"
#include "styles/model/stylefiles.h"

#include <QCursor>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <iterator>

namespace {

constexpr int32_t txStyleInstrName = 8400, txStyleInstrVolumeHead = 8401, txStyleInstrChannelHead = 8402,
                  txStyleInstrSoundHead = 8403, txStyleInstrOnHead = 8404, txStyleInstrDeviceHead = 8405,
                  txStyleInstrChannel = 8407, txStyleInstrSound = 8408, txStyleInstrVolume = 8409,
                  txStyleInstrPick = 8410, txStyleInstrSave = 8411, txStyleGeneratorOptions = 8412,
                  txStyleGeneratorType = 8413, txStyleInstrTranspose = 8414, txStyleDrumGenerator = 8418,
                  txStyleInstruments = 17401;

// The generator type of each row of the generator type list: drum, bass,
// chord, single note.
constexpr uint8_t GeneratorTypeOfRow[] = {1, 2, 4, 3};

// Type 4 gives row 2 and type 3 gives row 3; an unknown type gives -1, which selects no row.
int RowOfGeneratorType(uint8_t type)
{
    const auto *found = std::find(std::begin(GeneratorTypeOfRow), std::end(GeneratorTypeOfRow), type);
    return found == std::end(GeneratorTypeOfRow) ? -1 : int(found - std::begin(GeneratorTypeOfRow));
}

// The reader refuses longer names, so the edit never makes one.
constexpr int MaxStyleInstrNameBytes = 254;
constexpr uint8_t StyleDrumChannel = 9;
// Bounds the slider as well as the stored value, from -24 to 24.
constexpr int TransposeRange = 24;

// The column heads stand over the columns DrawStyleInstrumentRow paints in
// the dialog's set: left edges, or right edges for the numbers.
struct TColumnHead {
    int32_t X;
    bool RightAligned;
};
// Same order as the label arrays in BuildControls and PlaceColumnHeads: name, volume, channel,
// sound, on, device. A new column needs an entry in all of them.
constexpr TColumnHead StyleInstrColumnHeads[] = {{20, false}, {105, true}, {135, true},
                                                 {154, false}, {276, false}, {300, false}};

// A slider that reports each value it shows as it shows it: a press, a
// drag step, a key, the wheel, a repeat of its LED window, not only the
// release.
class TLiveScroller final : public TScrollComponent {
public:
    using TScrollComponent::TScrollComponent;
    // Called by Report after a change; may be empty.
    std::function<void()> Changed;

    // Shows a value without reporting it.
    void Show(int32_t value)
    {
        SetValue(value);
        // Read back from the slider and not taken from the argument, so that a value the slider
        // has adjusted does not look like a change at the next Report.
        reported_ = GetValue();
    }
    // May be called as often as one likes: one change can arrive through an event and a signal,
    // and the comparison lets it through once.
    void Report()
    {
        if (GetValue() == reported_)
            return;
        // Stored before the call, so a Report that comes from inside Changed finds nothing new and
        // ends.
        reported_ = GetValue();
        if (Changed)
            Changed();
    }

protected:
    bool event(QEvent *event) override
    {
        // The slider handles the event first; only then does its value show whether the event
        // changed anything.
        const bool handled = TScrollComponent::event(event);
        Report();
        return handled;
    }

private:
    // The value last shown or reported, against which Report compares.
    int32_t reported_ = 0;
};

// Makes a horizontal slider with its LED window. Changed is still empty while the range is set, so
// building it reports nothing to the dialog.
TLiveScroller *NewLiveScroller(QWidget *parent, const char *name, int32_t minimum, int32_t maximum)
{
    auto *scroller = new TLiveScroller(parent);
    scroller->setObjectName(QString::fromLatin1(name));
    scroller->SetScrollKind(gkHorizontalBar);
    scroller->SetMaxValue(maximum);
    scroller->SetMinValue(minimum);
    scroller->SetLEDVisible(true);
    // Value changes that do not come out of an event of the slider itself are caught through its
    // signals.
    QObject::connect(scroller, &TScrollComponent::LEDValueChanged, scroller, [scroller] { scroller->Report(); });
    QObject::connect(scroller, &TScrollComponent::OnMouseUp, scroller, [scroller] { scroller->Report(); });
    return scroller;
}

QLabel *NewLabel(QWidget *parent, const char *name, const std::string &text, QRect place)
{
    auto *label = new QLabel(ToQString(text), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(place);
    return label;
}

QLabel *NewPanel(QWidget *parent, const char *name, QRect place)
{
    auto *panel = new QLabel(parent);
    panel->setObjectName(QString::fromLatin1(name));
    panel->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    panel->setGeometry(place);
    return panel;
}

TC2_TextBttn *NewButton(QWidget *parent, const char *name, const std::string &caption, QRect place)
{
    auto *button = new TC2_TextBttn(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->SetCaption(caption);
    button->setGeometry(place);
    return button;
}

// Two missing definitions are equal, and a missing one differs from a present one; the pointers
// are compared only when at least one is null.
bool SameInstrDef(const TInstrDef *a, const TInstrDef *b)
{
    return a && b ? *a == *b : a == b;
}

} // namespace

// The library may be null and has to live as long as the dialog uses it.
TStyleInstrumentDlg::TStyleInstrumentDlg(QWidget *owner, const TInstrLib *library)
    : QDialog(owner), library_(library)
{
    setObjectName(QStringLiteral("StyleInstrumentDlg"));
    ApplyDialogColours(*this);
    QFont font = this->font();
    SetLanguageCharset(font, SettingsFile.get());
    setFont(font);
    // Comes after setFont, because the form's scale is worked out from the dialog's font.
    BuildControls();
}

TStyleInstrumentDlg::~TStyleInstrumentDlg() = default;

void TStyleInstrumentDlg::BuildControls()
{
    constexpr int width = 516;
    scale_ = FontScale(font());
    SpurListe = new QListWidget(this);
    SpurListe->setObjectName(QStringLiteral("SpurListe"));
    NameForReaders(*SpurListe, txStyleInstruments);
    SpurListe->setGeometry(8, 24, 500, 6 * RowHeight + 4);
    SpurListe->setUniformItemSizes(true);
    // Rows grow with the font; the painter's columns keep their pixels.
    SpurListe->setItemDelegate(new TLibraryRowDelegate(
        SpurListe, ScaledPixels(RowHeight, scale_),
        [this](TWOX_Canvas &canvas, int row, const TRect &rect, bool selected) {
            PaintRow(canvas, row, rect, selected);
        }));
    // Follows the current row and not the mouse, so moving through the list with the keys loads
    // the controls too.
    connect(SpurListe, &QListWidget::currentRowChanged, this, [this] { SpurListeClick(); });
    // Pointers to the members, so that one loop can fill them. The places given here do not
    // matter: PlaceColumnHeads sets them at the end.
    QLabel **heads[] = {&Label6, &Label7, &Label8, &Label9, &Label2, &Label10};
    const int32_t headTexts[] = {txStyleInstrName, txStyleInstrVolumeHead, txStyleInstrChannelHead,
                                 txStyleInstrSoundHead, txStyleInstrOnHead, txStyleInstrDeviceHead};
    const char *const headNames[] = {"Label6", "Label7", "Label8", "Label9", "Label2", "Label10"};
    for (size_t i = 0; i < std::size(heads); ++i)
        *heads[i] = NewLabel(this, headNames[i], TranslateE(headTexts[i]), {0, 6, 0, 16});

    Label3 = NewLabel(this, "Label3", TranslateE(txStyleInstrName) + ":", {8, 160, 70, 17});
    EditName = new QLineEdit(this);
    EditName->setObjectName(QStringLiteral("EditName"));
    EditName->setGeometry(80, 156, 190, 24);
    // Counts characters, while the limit is in bytes; double-byte names are cut further in
    // EditNameChange.
    EditName->setMaxLength(MaxStyleInstrNameBytes);
    Label3->setBuddy(EditName);
    connect(EditName, &QLineEdit::textChanged, this, [this] { EditNameChange(); });
    Label15 = NewLabel(this, "Label15", TranslateE(txStyleInstrChannel) + ":", {282, 160, 76, 17});
    MIDIChannelBttn = NewButton(this, "MIDIChannelBttn", "1", {360, 156, 40, 24});
    Label15->setBuddy(MIDIChannelBttn);
    connect(MIDIChannelBttn, &TC2_TextBttn::OnClick, this, [this] { MIDIChannelBttnClick(); });
    OnOffBtn = new TC2_SpeedBttn(this);
    OnOffBtn->setObjectName(QStringLiteral("OnOffBtn"));
    OnOffBtn->setGeometry(412, 156, 96, 24);
    OnOffBtn->SetCaption(TranslateE(txStyleInstrOnHead));
    OnOffBtn->SetGroupIndex(1);
    OnOffBtn->SetAllowAllUp(true);
    OnOffBtn->SetTabStop(true);
    OnOffBtn->SetDown(true);
    connect(OnOffBtn, &TC2_SpeedBttn::OnClick, this, [this] { OnOffBtnClick(); });

    Label1 = NewLabel(this, "Label1", TranslateE(txStyleInstrSound) + ":", {8, 192, 70, 17});
    InstrumentPanel = NewPanel(this, "InstrumentPanel", {80, 188, 190, 22});
    InstrBttn = NewButton(this, "InstrBttn", TranslateE(txStyleInstrPick) + "...", {282, 187, 226, 24});
    Label1->setBuddy(InstrBttn);
    connect(InstrBttn, &TC2_TextBttn::OnClick, this, [this] { InstrBttnClick(); });
    FamilyPanel = NewPanel(this, "FamilyPanel", {80, 214, 190, 22});
    OutDevicePanel = NewPanel(this, "OutDevicePanel", {282, 214, 226, 22});

    Volume = NewLabel(this, "Volume", TranslateE(txStyleInstrVolume) + ":", {8, 250, 70, 17});
    auto *volume = NewLiveScroller(this, "VolScroller", 0, 127);
    volume->setGeometry(80, 244, 428, 34);
    volume->Changed = [this] { VolScrollerChange(); };
    // The member has the base type, and Setup and SpurListeClick cast it back to call Show. It
    // therefore has to come from NewLiveScroller, as does TransposeScroll.
    VolScroller = volume;
    Volume->setBuddy(VolScroller);

    StylegeneratorOptions = new TC2_WOXGroupBox(this);
    StylegeneratorOptions->setObjectName(QStringLiteral("StylegeneratorOptions"));
    StylegeneratorOptions->SetCaption(TranslateE(txStyleGeneratorOptions));
    StylegeneratorOptions->SetBorderColor(0x949DA0);   // red 160, green 157, blue 148
    StylegeneratorOptions->setGeometry(8, 288, 500, 96);
    GeneratorTypeLabel =
        NewLabel(StylegeneratorOptions, "GeneratorTypeLabel", TranslateE(txStyleGeneratorType), {12, 22, 104, 17});
    GeneratorTypeListBox = new QListWidget(StylegeneratorOptions);
    GeneratorTypeListBox->setObjectName(QStringLiteral("GeneratorTypeListBox"));
    GeneratorTypeListBox->setGeometry(118, 18, 162, 72);
    // The texts of the rows are numbered in sequence from 8418, so row 3 takes 8421; their order
    // must match GeneratorTypeOfRow.
    for (int row = 0; row < int(std::size(GeneratorTypeOfRow)); ++row)
        GeneratorTypeListBox->addItem(ToQString(TranslateE(txStyleDrumGenerator + row)));
    GeneratorTypeLabel->setBuddy(GeneratorTypeListBox);
    connect(GeneratorTypeListBox, &QListWidget::currentRowChanged, this, [this] { GeneratorTypeListBoxClick(); });
    TransposeLabel =
        NewLabel(StylegeneratorOptions, "TransposeLabel", TranslateE(txStyleInstrTranspose), {292, 22, 196, 17});
    auto *transpose = NewLiveScroller(StylegeneratorOptions, "TransposeScroll", -TransposeRange, TransposeRange);
    transpose->setGeometry(292, 42, 196, 34);
    transpose->Changed = [this] { TransposeScrollChange(); };
    TransposeScroll = transpose;
    TransposeLabel->setBuddy(TransposeScroll);
    // Hidden until Setup knows whether the generator mode is wanted.
    StylegeneratorOptions->hide();

    SpeichernBtn = NewButton(this, "SpeichernBtn", TranslateE(txStyleInstrSave), {8, 290, 100, 25});
    connect(SpeichernBtn, &TC2_TextBttn::OnClick, this, [this] { SpeichernBtnClick(); });
    OkBtn = NewButton(this, "OkBtn", Translate(7100, "OK"), {248, 290, 84, 25});
    OkBtn->SetModalResult(QDialog::Accepted);
    CancelBtn = NewButton(this, "CancelBtn", TranslateE(7101), {336, 290, 84, 25});
    connect(CancelBtn, &TC2_TextBttn::OnClick, this, &QDialog::reject);
    HelpBtn = NewButton(this, "HelpBtn", TranslateE(7106), {424, 290, 84, 25});
    connect(HelpBtn, &TC2_TextBttn::OnClick, this, [this] { HelpBtnClick(); });

    QWidget *const order[] = {SpurListe, EditName, MIDIChannelBttn, OnOffBtn, InstrBttn, VolScroller,
                              GeneratorTypeListBox, TransposeScroll, SpeichernBtn, OkBtn, CancelBtn, HelpBtn};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    resize(width, PlainHeight);
    // All places above are in unscaled pixels and are scaled together here, once. Controls added
    // later would need scaling of their own.
    ScaleForm(this, scale_);
    setFixedSize(size());
    // Last, because it reads the list's final position and because ScaleForm would otherwise move
    // the heads off the painted columns.
    PlaceColumnHeads();
}

void TStyleInstrumentDlg::PlaceColumnHeads()
{
    // The row painter's columns keep their pixels whatever the font; the
    // heads follow them, not the form's scale.
    QLabel *const heads[] = {Label6, Label7, Label8, Label9, Label2, Label10};
    // Rows are painted inside the list's frame, so the frame's width is added to each column
    // offset.
    const int left = SpurListe->x() + SpurListe->frameWidth();
    const int height = Label6->fontMetrics().height();
    const int top = SpurListe->y() - height - 2;
    for (size_t i = 0; i < std::size(heads); ++i) {
        const TColumnHead &head = StyleInstrColumnHeads[i];
        const int textWidth = heads[i]->fontMetrics().horizontalAdvance(heads[i]->text());
        // A right-aligned head 40 pixels wide over column 105 starts at left + 65, so that it ends
        // where the numbers end.
        const int x = head.RightAligned ? left + head.X - textWidth : left + head.X;
        heads[i]->setGeometry(x, top, textWidth + 2, height);
    }
}

// Loads a style and resets the dialog's state. The style is kept by address and must outlive the
// dialog's use of it; until HandBack runs, its instruments are left alone.
void TStyleInstrumentDlg::Setup(TStyleObject &style, bool generatorMode)
{
    style_ = &style;
    edited_ = TStyleObject::CreateCopy(style);
    generatorMode_ = generatorMode;
    changed_ = false;
    setWindowTitle(ToQString(TranslateE(9355) + ": " + style.Name));
    {
        // Without the blocker, clearing and filling the list could call SpurListeClick while the
        // rows and the copy do not match yet.
        QSignalBlocker blocker(SpurListe);
        SpurListe->clear();
        for (const auto &instr : edited_->Instruments)
            SpurListe->addItem(ToQString(instr->Name));
    }
    StylegeneratorOptions->setVisible(generatorMode);
    SpeichernBtn->setVisible(!generatorMode);
    // Saving goes to the file the style came from, so a style without a file name cannot be saved
    // here.
    SpeichernBtn->setEnabled(!style.FileName.empty());
    // Only the top is scaled again; the horizontal place was scaled in BuildControls. The save
    // button is not moved, as it is visible in the plain mode alone.
    const int buttonTop = ScaledPixels(generatorMode ? GeneratorHeight - 35 : PlainHeight - 35, scale_);
    for (TC2_TextBttn *button : {OkBtn, CancelBtn, HelpBtn})
        button->move(button->x(), buttonTop);
    // BuildControls fixed the size, so the height has to be fixed anew for a mode with another
    // height.
    setFixedHeight(ScaledPixels(generatorMode ? GeneratorHeight : PlainHeight, scale_));
    // Outside the generator mode SpurListeClick does not load this slider, so it is set to 0 here.
    static_cast<TLiveScroller *>(TransposeScroll)->Show(0);
    SpurListe->setCurrentRow(edited_->Instruments.empty() ? -1 : 0);
    // With an empty list the current row stays -1 and no signal comes; this call then disables the
    // controls.
    SpurListeClick();
}

// Points into the copy, which keeps ownership, and is null without a valid row. Setup replaces the
// copy, so the pointer must not be kept.
TStyleInstr *TStyleInstrumentDlg::SelectedInstrument() const
{
    const int row = SpurListe->currentRow();
    if (!edited_ || row < 0 || size_t(row) >= edited_->Instruments.size())
        return nullptr;
    return edited_->Instruments[size_t(row)].get();
}

void TStyleInstrumentDlg::PaintRow(TWOX_Canvas &canvas, int row, const TRect &rect, bool selected) const
{
    const QFont &font = SpurListe->font();
    const TControlColors colours = ControlColors(SpurListe);
    // Qt gives a point size of -1 for a font set in pixels; 8 is used then.
    canvas.SetFont(FromQString(font.family()), font.pointSize() > 0 ? font.pointSize() : 8, colours.Text, 0);
    // Painted from the copy, so edits show in the list before they reach the style.
    DrawStyleInstrumentRow(canvas, colours, edited_.get(), StyleRowColumnsDialog, row, selected, rect);
}

// Loads the selected instrument into the controls; without one it disables them and leaves their
// contents.
void TStyleInstrumentDlg::SpurListeClick()
{
    const TStyleInstr *instr = SelectedInstrument();
    for (QWidget *control : std::initializer_list<QWidget *>{EditName, MIDIChannelBttn, OnOffBtn, InstrBttn,
                                                             VolScroller, GeneratorTypeListBox, TransposeScroll})
        control->setEnabled(instr != nullptr);
    if (!instr)
        return;
    // Setting the controls fires the same signals as the user does. While this is true the name,
    // volume, type and transpose handlers return without writing, so selecting a row edits
    // nothing.
    showing_ = true;
    EditName->setText(ToQString(instr->Name));
    const TInstrDef noInstrument;
    const TInstrDef &sound = instr->Instrument ? *instr->Instrument : noInstrument;
    // On channel 9 the name stays blank and the family panel tells the sound, in line with the
    // list row, which shows the family there.
    InstrumentPanel->setText(ToQString(" " + (instr->Channel == StyleDrumChannel ? std::string() : sound.InstrName)));
    FamilyPanel->setText(ToQString(" " + sound.FamilyName));
    OutDevicePanel->setText(ToQString(" " + sound.DeviceName));
    MIDIChannelBttn->SetCaption(std::to_string(instr->Channel + 1));
    static_cast<TLiveScroller *>(VolScroller)->Show(instr->Volume);
    OnOffBtn->SetDown(instr->Active);
    if (generatorMode_) {
        // A stored type outside 1 to 4 gives row -1; the type handler ignores that row, so the
        // stored type survives being shown.
        GeneratorTypeListBox->setCurrentRow(RowOfGeneratorType(instr->GeneratorType));
        static_cast<TLiveScroller *>(TransposeScroll)->Show(instr->Transpose);
    }
    showing_ = false;
}

void TStyleInstrumentDlg::RepaintSelectedRow()
{
    if (QListWidgetItem *item = SpurListe->currentItem()) {
        // The painter draws the name from the copy; the item holds a text of its own, which has to
        // be brought into step.
        if (const TStyleInstr *instr = SelectedInstrument())
            item->setText(ToQString(instr->Name));
        // Volume, channel and lamp are not part of the item's text, so a change to them needs this
        // repaint request.
        SpurListe->viewport()->update(SpurListe->visualItemRect(item));
    }
}

void TStyleInstrumentDlg::EditNameChange()
{
    TStyleInstr *instr = SelectedInstrument();
    if (showing_ || !instr)
        return;
    std::string name = FromQString(EditName->text());
    // A double-byte character is never cut in two.
    QString characters = EditName->text();
    // Characters go one at a time until the bytes fit: 200 double-byte characters make 400 bytes,
    // and 73 are dropped to leave 127 with 254 bytes.
    while (name.size() > size_t(MaxStyleInstrNameBytes)) {
        characters.chop(1);
        name = FromQString(characters);
    }
    instr->Name = name;
    RepaintSelectedRow();
}

void TStyleInstrumentDlg::OnOffBtnClick()
{
    if (TStyleInstr *instr = SelectedInstrument()) {
        // The button has already changed its state when the click arrives, so Down gives the new
        // value.
        instr->Active = OnOffBtn->Down();
        RepaintSelectedRow();
    }
}

void TStyleInstrumentDlg::VolScrollerChange()
{
    if (TStyleInstr *instr = SelectedInstrument(); instr && !showing_) {
        // Limited before the cast, since a value outside 0 to 255 would wrap in a byte.
        instr->Volume = uint8_t(std::clamp(VolScroller->GetValue(), 0, 127));
        RepaintSelectedRow();
    }
}

void TStyleInstrumentDlg::MIDIChannelBttnClick()
{
    TStyleInstr *instr = SelectedInstrument();
    if (!instr)
        return;
    TMIDIChannel popup(this, true);
    // From the keys the popup opens at the button, from the mouse at the pointer.
    const QRect button(MIDIChannelBttn->mapToGlobal(QPoint(0, 0)), MIDIChannelBttn->size());
    popup.PlaceAtPointer(button.contains(QCursor::pos()) ? QCursor::pos() : button.center());
    // A device or family the library does not know allows no channel: then every channel is offered.
    const uint16_t allowed = library_ && instr->Instrument ? library_->ChannelMask(*instr->Instrument) : 0;
    // The mask has one bit for each channel, so 0xFFFF offers all 16; this also applies without a
    // library or an instrument definition.
    popup.EnableChannels(allowed ? allowed : uint16_t(0xFFFF));
    popup.SetChannel(instr->Channel);
    if (popup.exec() != QDialog::Accepted)
        return;
    // The popup ran its own event loop, so the instrument is looked up again instead of trusting
    // the earlier pointer.
    instr = SelectedInstrument();
    if (!instr)
        return;
    // Keeps the channel within 0 to 15; the button shows it one higher.
    instr->Channel = uint8_t(popup.GetChannel() & 15);
    // The whole instrument is loaded again, because moving to or from channel 9 also changes the
    // name panel.
    SpurListeClick();
    RepaintSelectedRow();
}

void TStyleInstrumentDlg::InstrBttnClick()
{
    TStyleInstr *instr = SelectedInstrument();
    if (!instr)
        return;
    TPrgChgWahlDlg picker(this, library_);
    picker.InitSelection(instr->Name, instr->Instrument.get(), instr->Channel, SpurListe->currentRow() + 1);
    // Device and family are both required; an entry within the family is optional.
    if (picker.Execute() != QDialog::Accepted || !picker.Device || !picker.Family)
        return;
    instr = SelectedInstrument();
    if (!instr)
        return;
    // Made only after a choice was accepted, so cancelling leaves an instrument without a
    // definition as it was.
    if (!instr->Instrument)
        instr->Instrument = std::make_unique<TInstrDef>();
    instr->Instrument->DeviceName = picker.Device->DevName;
    instr->Instrument->FamilyName = picker.Family->FamName;
    // Without an entry the instrument name held so far stays.
    if (picker.Entry)
        instr->Instrument->InstrName = picker.Entry->Name;
    instr->Channel = uint8_t(picker.Channel & 15);
    SpurListeClick();
    RepaintSelectedRow();
}

void TStyleInstrumentDlg::GeneratorTypeListBoxClick()
{
    TStyleInstr *instr = SelectedInstrument();
    const int row = GeneratorTypeListBox->currentRow();
    if (showing_ || !instr || row < 0 || row >= int(std::size(GeneratorTypeOfRow)))
        return;
    // The row is not the type: row 2 stores 4 and row 3 stores 3.
    instr->GeneratorType = GeneratorTypeOfRow[row];
}

void TStyleInstrumentDlg::TransposeScrollChange()
{
    if (TStyleInstr *instr = SelectedInstrument(); instr && !showing_)
        instr->Transpose = std::clamp(TransposeScroll->GetValue(), -TransposeRange, TransposeRange);
}

// Writes the edits into the style and then the style into its file, with the dialog still open.
// Cancelling afterwards does not take them back.
void TStyleInstrumentDlg::SpeichernBtnClick()
{
    if (!style_ || style_->FileName.empty())
        return;
    // HandBack stands on the left so that it runs even when changed_ is already true; the other
    // way round a second save would skip the new edits.
    changed_ = HandBack() || changed_;
    try {
        SaveStyleFile(style_->FileName, *style_);
    } catch (const std::exception &error) {
        // The style keeps the edits and its mark; the file stays as it was.
        ShowMessageBox(this, TranslateE(12150), error.what(), MessageKindError);
    }
}

void TStyleInstrumentDlg::HelpBtnClick()
{
    ShowHelpPage(generatorMode_ ? "?9.2.3,a9,a9.2" : "?9.1.6,a9,a91");
}

// Copies each instrument that differs into the style and tells whether any did. A second call
// without edits in between returns false.
bool TStyleInstrumentDlg::HandBack()
{
    if (!style_ || !edited_)
        return false;
    bool differed = false;
    // Instruments are matched by position, and none are added or removed; the smaller count keeps
    // both lists within range.
    const size_t count = std::min(style_->Instruments.size(), edited_->Instruments.size());
    for (size_t i = 0; i < count; ++i) {
        TStyleInstr &target = *style_->Instruments[i];
        const TStyleInstr &edited = *edited_->Instruments[i];
        // The fields compared here and those copied below must be the same set: a field missing
        // from the comparison would be lost when it is the only one edited.
        if (target.Name == edited.Name && target.GeneratorType == edited.GeneratorType &&
            target.Active == edited.Active && target.Transpose == edited.Transpose &&
            target.Volume == edited.Volume && target.Channel == edited.Channel &&
            SameInstrDef(target.Instrument.get(), edited.Instrument.get()))
            continue;
        differed = true;
        target.Name = edited.Name;
        target.GeneratorType = edited.GeneratorType;
        target.Active = edited.Active;
        target.Transpose = edited.Transpose;
        target.Volume = edited.Volume;
        target.Channel = edited.Channel;
        // A copy of its own, so that edits made after a save do not reach the style through a
        // shared definition.
        target.Instrument = edited.Instrument ? TInstrDef::CreateCopy(*edited.Instrument) : nullptr;
    }
    // Set but not cleared here: a style that was already modified stays so when nothing differs.
    if (differed)
        style_->Modified = true;
    return differed;
}

// Qt leads both accept and reject through here, so this one place covers OK and the Return key.
// The edits are handed back before the dialog closes; with any other result they are dropped with
// the copy.
void TStyleInstrumentDlg::done(int result)
{
    if (result == QDialog::Accepted)
        changed_ = HandBack() || changed_;
    QDialog::done(result);
}

void TStyleInstrumentDlg::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        event->accept();
        reject();
        return;
    case Qt::Key_Return:
    // Return accepts the dialog from any control that does not use up the key itself.
    case Qt::Key_Enter:
        event->accept();
        accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

bool RunStyleInstrumentDlg(QWidget *parent, TStyleObject &style, bool generatorMode, const TInstrLib *library)
{
    TStyleInstrumentDlg dialog(parent, library);
    dialog.Setup(style, generatorMode);
    dialog.exec();
    // Not the result of exec: after a save followed by Cancel the style has changed all the same.
    return dialog.Changed();
}
