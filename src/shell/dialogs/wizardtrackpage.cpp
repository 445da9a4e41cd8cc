// The new-song wizard's track page: one entry per instrument of the template,
// its staff kind, options, channel, instrument, mixer values and transposition.
#include "shell/dialogs/songwizarddlg.h"

#include "controls/displays/printpaper.h"
#include "controls/buttons/speedbttn.h"
#include "controls/buttons/textbttn.h"
#include "dialogs/pickers/prgchgwahldlg.h"
#include "document/files/templates.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/settingsids.h"
#include "foundation/translate.h"
#include "notation/midimapini.h"
#include "notation/notemap.h"
#include "render/keytables.h"
#include "sequencer/midichannel.h"
#include "settings/transppage.h"
#include "song/instruments/instrfamily.h"
#include "song/instruments/instrlib.h"
#include "song/partkinds.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// These two staff kinds need a note map: KeyTypeChosen asks for one before the entry takes the
// kind.
constexpr uint8_t DrumMapKeyType = 8;
constexpr uint8_t AccordionKeyType = 12;

} // namespace

// Creates the widgets first and connects them last, so setting ranges and filling lists here
// changes no entry. The handlers write straight into current_, the template's entry for the
// selected row. Signals that come from the user alone (textEdited, clicked) need no further guard;
// those that also follow a value set by code check loading_.
void TSongWizardDlg::BuildPage2()
{
    auto *page = new QWidget(Pages);
    auto *grid = new QGridLayout(page);
    TrackListBox = new QListWidget(page);
    TrackListBox->setObjectName(QStringLiteral("TrackListBox"));
    grid->addWidget(TrackListBox, 0, 0, 5, 1);
    Page2InsBtn = new TC2_TextBttn(page);
    Page2InsBtn->setObjectName(QStringLiteral("Page2InsBtn"));
    Page2DelBtn = new TC2_TextBttn(page);
    Page2DelBtn->setObjectName(QStringLiteral("Page2DelBtn"));
    Page2UpBtn = new TC2_TextBttn(page);
    Page2UpBtn->setObjectName(QStringLiteral("Page2UpBtn"));
    Page2DownBtn = new TC2_TextBttn(page);
    Page2DownBtn->setObjectName(QStringLiteral("Page2DownBtn"));
    int row = 0;
    for (TC2_TextBttn *button : {Page2InsBtn, Page2DelBtn, Page2UpBtn, Page2DownBtn}) {
        button->setMinimumSize(100, 26);
        // Disabled until UpdateTrackButtons knows the number of entries and the selection.
        button->setEnabled(false);
        grid->addWidget(button, row++, 1);
    }
    TrackPageControl = new QTabWidget(page);
    TrackPageControl->setObjectName(QStringLiteral("TrackPageControl"));
    grid->addWidget(TrackPageControl, 5, 0, 1, 2);

    auto *general = new QWidget(TrackPageControl);
    auto *form = new QFormLayout(general);
    TrackEdit = new QLineEdit(general);
    TrackEdit->setObjectName(QStringLiteral("TrackEdit"));
    form->addRow(QStringLiteral("8260"), TrackEdit);
    auto *keys = new QGridLayout;
    keys->setSpacing(1);
    // Buttons are numbered from 1 but stored from 0, seven to a row: button 10 has i = 9 and lies
    // in row 1, column 2.
    for (int i = 0; i < 16; ++i) {
        auto *button = new TC2_SpeedBttn(general);
        button->setObjectName(QStringLiteral("KeyButton%1").arg(i + 1));
        button->SetCaption(std::to_string(i + 1));
        button->SetGroupIndex(3);
        button->SetTabStop(true);
        button->setFixedSize(28, 25);
        keys->addWidget(button, i / 7, i % 7);
        connect(button, &TC2_SpeedBttn::OnClick, this, [this, i] { KeyTypeChosen(i + 1); });
        KeyButtons[size_t(i)] = button;
    }
    form->addRow(QStringLiteral("8261"), keys);
    CheckStrophen = new QCheckBox(general);
    CheckStrophen->setObjectName(QStringLiteral("CheckStrophen"));
    CheckChords = new QCheckBox(general);
    CheckChords->setObjectName(QStringLiteral("CheckChords"));
    CheckGruppierung = new QCheckBox(general);
    CheckGruppierung->setObjectName(QStringLiteral("CheckGruppierung"));
    auto *options = new QVBoxLayout;
    for (QCheckBox *check : {CheckStrophen, CheckChords, CheckGruppierung})
        options->addWidget(check);
    form->addRow(QStringLiteral("8262"), options);
    NormalSizeCheck = new QRadioButton(general);
    NormalSizeCheck->setObjectName(QStringLiteral("NormalSizeCheck"));
    KleinerSizeCheck = new QRadioButton(general);
    KleinerSizeCheck->setObjectName(QStringLiteral("KleinerSizeCheck"));
    auto *sizes = new QHBoxLayout;
    sizes->addWidget(NormalSizeCheck);
    sizes->addWidget(KleinerSizeCheck);
    form->addRow(QStringLiteral("8263"), sizes);
    Channels = new TMIDIChannel(general, false);
    Channels->SetFlat(false);
    Channels->FitToFont();
    form->addRow(QStringLiteral("8264"), Channels);
    TrackPageControl->addTab(general, QString());

    auto *instrument = new QWidget(TrackPageControl);
    auto *instrumentForm = new QFormLayout(instrument);
    PanelInstrument = new QLabel(instrument);
    PanelInstrument->setObjectName(QStringLiteral("PanelInstrument"));
    PanelFamily = new QLabel(instrument);
    PanelFamily->setObjectName(QStringLiteral("PanelFamily"));
    PanelDevice = new QLabel(instrument);
    PanelDevice->setObjectName(QStringLiteral("PanelDevice"));
    BitBtn4 = new TC2_TextBttn(instrument);
    BitBtn4->setObjectName(QStringLiteral("BitBtn4"));
    BitBtn4->SetCaption("...");
    BitBtn4->setFixedSize(40, 24);
    auto *names = new QHBoxLayout;
    for (QLabel *label : {PanelInstrument, PanelFamily, PanelDevice}) {
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        names->addWidget(label, 1);
    }
    names->addWidget(BitBtn4);
    instrumentForm->addRow(QStringLiteral("8265"), names);
    VolScroller = new QSlider(Qt::Horizontal, instrument);
    VolScroller->setObjectName(QStringLiteral("VolScroller"));
    PanpotScroller = new QSlider(Qt::Horizontal, instrument);
    PanpotScroller->setObjectName(QStringLiteral("PanpotScroller"));
    ReverbScroller = new QSlider(Qt::Horizontal, instrument);
    ReverbScroller->setObjectName(QStringLiteral("ReverbScroller"));
    // The three rows take the numbers 8266, 8267 and 8268 in the order of the loop.
    int id = 8266;
    for (QSlider *slider : {VolScroller, PanpotScroller, ReverbScroller}) {
        slider->setRange(0, 127);
        instrumentForm->addRow(QString::number(id++), slider);
    }
    li5_instrument = new QListWidget(instrument);
    li5_instrument->setObjectName(QStringLiteral("li5_instrument"));
    std::vector<std::string> transpositions;
    // The order of these lines matters, as a row is turned into a transposition by its number
    // alone, with row 24 as zero.
    FillTransposeList(transpositions, NoteBNamedH());
    for (const std::string &line : transpositions)
        li5_instrument->addItem(ToQString(line));
    instrumentForm->addRow(QStringLiteral("8269"), li5_instrument);
    TrackPageControl->addTab(instrument, QString());
    Pages->addWidget(page);

    // The row passed by the signal is dropped, since TrackListBoxClick reads the current row
    // itself and can so be called directly too.
    connect(TrackListBox, &QListWidget::currentRowChanged, this, [this] { TrackListBoxClick(); });
    connect(Page2InsBtn, &TC2_TextBttn::OnClick, this, &TSongWizardDlg::Page2InsBtnClick);
    connect(Page2DelBtn, &TC2_TextBttn::OnClick, this, &TSongWizardDlg::Page2DelBtnClick);
    connect(Page2UpBtn, &TC2_TextBttn::OnClick, this, &TSongWizardDlg::Page2UpBtnClick);
    connect(Page2DownBtn, &TC2_TextBttn::OnClick, this, &TSongWizardDlg::Page2DownBtnClick);
    connect(BitBtn4, &TC2_TextBttn::OnClick, this, &TSongWizardDlg::InstrumentBtnClick);
    // textEdited is not sent for setText, so showing another entry does not write its name back.
    connect(TrackEdit, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (!current_)
            return;
        current_->Name = FromQString(text);
        const int row = TrackListBox->currentRow();
        // Only the one item is renamed; filling the list anew would lose the selection while the
        // user types.
        if (row >= 0 && row < TrackListBox->count())
            TrackListBox->item(row)->setText(text);
        ShowTrackStaves();
    });
    // One handler for three boxes, with the entry's field given as a member pointer. clicked is
    // not sent by setChecked, so loading an entry does not run it.
    auto checkChanged = [this](QCheckBox *check, bool TLayoutTrackObject::*field) {
        connect(check, &QCheckBox::clicked, this, [this, check, field] {
            if (!current_)
                return;
            current_->*field = check->isChecked();
            ShowTrackStaves();
        });
    };
    checkChanged(CheckStrophen, &TLayoutTrackObject::LyricsOn);
    checkChanged(CheckChords, &TLayoutTrackObject::ChordsOn);
    checkChanged(CheckGruppierung, &TLayoutTrackObject::Grouped);
    for (QRadioButton *size : {NormalSizeCheck, KleinerSizeCheck})
        connect(size, &QRadioButton::clicked, this, [this] {
            if (!current_)
                return;
            // Both radio buttons store the state of the same one: true for the normal size, false
            // for the smaller.
            current_->Flag = NormalSizeCheck->isChecked();
            ShowTrackStaves();
        });
    // Every change of a slider counts, by mouse, wheel or keys.
    auto sliderChanged = [this](QSlider *slider, int32_t TLayoutTrackObject::*field) {
        connect(slider, &QSlider::valueChanged, this, [this, field](int value) {
            // setValue also sends valueChanged. Without the loading_ check, merely showing an
            // entry with a stored value of 200 would replace it with 127, the end of the slider.
            if (current_ && !loading_)
                current_->*field = value;
        });
    };
    sliderChanged(VolScroller, &TLayoutTrackObject::Volume);
    sliderChanged(PanpotScroller, &TLayoutTrackObject::Pan);
    sliderChanged(ReverbScroller, &TLayoutTrackObject::Reverb);
    connect(li5_instrument, &QListWidget::currentRowChanged, this, [this](int row) {
        // Row 27 gives +3 and row 0 gives -24; row -1 means no selection. As ShowTrackEntry limits
        // the row it selects, the loading_ check keeps a stored offset outside -24..24 from being
        // overwritten on display.
        if (current_ && !loading_ && row >= 0)
            current_->Offset = row - 24;
    });
    connect(Channels, &TMIDIChannel::OnChange, this, [this] {
        // ShowTrackInstrument sets the channel under loading_, so only a choice made in the
        // control is stored from here.
        if (current_ && !loading_)
            current_->MidiChannel = uint8_t(Channels->GetChannel());
    });
}

void TSongWizardDlg::TranslateTrackTexts()
{
    TrackPageControl->setTabText(0, ToQString(TranslateE(8259)));
    TrackPageControl->setTabText(1, ToQString(TranslateE(8265)));
    Page2InsBtn->SetCaption(" " + TranslateE(8255));
    Page2DelBtn->SetCaption(" " + TranslateE(8256));
    Page2UpBtn->SetCaption(" " + TranslateE(8257));
    Page2DownBtn->SetCaption(" " + TranslateE(8258));
    CheckStrophen->setText(ToQString(TranslateE(8314)));
    CheckChords->setText(ToQString(TranslateE(8318)));
    CheckGruppierung->setText(ToQString(TranslateE(8315)));
    NormalSizeCheck->setText(ToQString(TranslateE(8316)));
    KleinerSizeCheck->setText(ToQString(TranslateE(8317)));
    // The buttons show a bare number, so a screen reader gets the translated word together with
    // it.
    for (size_t i = 0; i < KeyButtons.size(); ++i)
        KeyButtons[i]->setAccessibleName(ToQString(TranslateE(8261) + " " + std::to_string(i + 1)));
}

// Leaves the choice of a row to the caller. The signals are blocked because clearing the list
// changes the current row, and TrackListBoxClick would then run in the middle of the filling.
void TSongWizardDlg::FillTrackList()
{
    const QSignalBlocker quiet(TrackListBox);
    TrackListBox->clear();
    if (!template_)
        return;
    for (int i = 0; i < template_->Tracks.Count(); ++i)
        TrackListBox->addItem(ToQString(template_->Tracks.Track(i)->Name));
}

// Draws the preview anew from all entries, so every edit that alters the look of the staves calls
// it. The first entry goes in by a call of its own, which also passes the scale for the whole
// page.
void TSongWizardDlg::ShowTrackStaves()
{
    if (!template_ || template_->Tracks.Count() == 0)
        return;
    Preview->SetPageModus(2, false);
    for (int i = 0; i < template_->Tracks.Count(); ++i) {
        const TLayoutTrackObject &track = *template_->Tracks.Track(i);
        if (i == 0)
            Preview->InsertFirstTrack(track.Name, track.StaffKind, track.Grouped, double(template_->Scale), track.Value);
        else
            Preview->InsertNextTrack(track.Name, track.StaffKind, track.Grouped, track.Value);
    }
    Preview->update();
}

void TSongWizardDlg::TrackListBoxClick()
{
    const int row = TrackListBox->currentRow();
    // The row can be -1 or lie outside the template's entries; then no entry is loaded and just
    // the buttons are brought up to date.
    if (!template_ || row < 0 || row >= template_->Tracks.Count()) {
        UpdateTrackButtons();
        return;
    }
    current_ = template_->Tracks.Track(row);
    ShowTrackEntry();
    UpdateTrackButtons();
}

// Copies the current entry into the controls. loading_ is up meanwhile, so that sliders,
// transposition list and channel do not write back what they are being given.
void TSongWizardDlg::ShowTrackEntry()
{
    if (!current_)
        return;
    loading_ = true;
    TrackEdit->setText(ToQString(current_->Name));
    // The index is limited to 1..16 before one is taken off, so a staff kind that gives 0 presses
    // the first button instead of reaching outside the array.
    KeyButtons[size_t(std::clamp(KeyTypToButtonIndex(current_->StaffKind), 1, 16) - 1)]->SetDown(true);
    CheckStrophen->setChecked(current_->LyricsOn);
    CheckChords->setChecked(current_->ChordsOn);
    // The last entry has no follower to be grouped with. Its mark is cleared in the template
    // itself, not just in the box, which matters after a move or a deletion has made a grouped
    // entry the last one.
    const bool last = current_ == template_->Tracks.Track(template_->Tracks.Count() - 1);
    if (last)
        current_->Grouped = false;
    CheckGruppierung->setEnabled(!last);
    CheckGruppierung->setChecked(current_->Grouped);
    (current_->Flag ? NormalSizeCheck : KleinerSizeCheck)->setChecked(true);
    VolScroller->setValue(current_->Volume);
    PanpotScroller->setValue(current_->Pan);
    ReverbScroller->setValue(current_->Reverb);
    const int transposition = std::clamp(int(current_->Offset), -24, 24);
    li5_instrument->setCurrentRow(transposition + 24);
    // Scrolls so that three rows stay visible above the selected one: an offset of +2 selects row
    // 26 and puts row 23 at the top. Near the start, -23 would give row -2, so row 0 is taken.
    li5_instrument->scrollToItem(li5_instrument->item(std::max(0, transposition + 21)), QAbstractItemView::PositionAtTop);
    ShowTrackInstrument();
    loading_ = false;
    // The name gets the focus only while its tab is in front; being selected, it is replaced by
    // the first key typed.
    if (TrackPageControl->currentIndex() == 0) {
        TrackEdit->setFocus();
        TrackEdit->selectAll();
    }
}

// Shows the names of the entry's instrument and fits the channel to it. With a library this also
// changes the entry, since the adjusted channel is stored before it is shown. Drum instruments
// leave the name panel blank.
void TSongWizardDlg::ShowTrackInstrument()
{
    if (!current_)
        return;
    const TInstrDef &def = *current_->Instrument;
    bool drums = false;
    if (InstrLib) {
        TInstrResolution resolved;
        InstrLib->ResolveInstrDef(def, resolved);
        drums = resolved.Family && resolved.Family->FamType == ftDrums;
        current_->MidiChannel = InstrLib->AdjustChannel(def, current_->MidiChannel);
        Channels->EnableChannels(InstrLib->ChannelMask(def));
    }
    PanelInstrument->setText(drums ? QString() : ToQString(def.InstrName));
    PanelFamily->setText(ToQString(def.FamilyName));
    PanelDevice->setText(ToQString(def.DeviceName));
    // ShowTrackEntry calls this with loading_ already up, InstrumentBtnClick without. Putting the
    // former value back, not false, keeps the caller's guard in force.
    const bool wasLoading = loading_;
    loading_ = true;
    Channels->SetChannel(current_->MidiChannel);
    loading_ = wasLoading;
}

// Deleting and moving need a selected row and at least two entries, so the list cannot be emptied.
// Up stays enabled on the first row and Down on the last; their click handlers ignore those cases.
void TSongWizardDlg::UpdateTrackButtons()
{
    const int count = template_ ? template_->Tracks.Count() : 0;
    const bool chosen = TrackListBox->currentRow() >= 0;
    Page2InsBtn->setEnabled(count < MaxInstruments);
    for (TC2_TextBttn *button : {Page2DelBtn, Page2UpBtn, Page2DownBtn})
        button->setEnabled(count > 1 && chosen);
}

// Brings everything that depends on the list in line after an insertion, deletion or move, and
// selects the row given. Needs a template, which the callers have checked.
void TSongWizardDlg::RefreshTracks(int index)
{
    // The instrument count follows the list, so that Back and Next keep it.
    count_ = template_->Tracks.Count();
    template_->TrackCount = count_;
    UpdateCountButtons();
    FillTrackList();
    ShowTrackStaves();
    // After deleting the last of four entries the index is still 3 while the list ends at 2, so
    // row 2 is selected.
    const int row = std::min(index, TrackListBox->count() - 1);
    TrackListBox->setCurrentRow(row);
    // Called directly as well, since setCurrentRow sends no signal when the row is already
    // current; loading an entry twice does no harm.
    TrackListBoxClick();
}

// Gives the current entry the staff kind of a button numbered from 1. A kind with a map is taken
// only after a map was picked; the others take effect at once.
void TSongWizardDlg::KeyTypeChosen(int button)
{
    if (!current_)
        return;
    const uint8_t keyType = KeyTypFromButtonIndex(button);
    if (keyType == DrumMapKeyType || keyType == AccordionKeyType) {
        // The accordion picker starts from the layout last chosen in the wizard, the drum picker
        // from the map the entry already has.
        int index = keyType == AccordionKeyType && SettingsFile
                        ? GetIntegerSetting(*SettingsFile, sidWizardAccordionLayout)
                        : current_->MapNr;
        int lines = current_->Value;
        // The picker works on the local copies, so a cancelled choice leaves the entry's map and
        // line count alone. A missing PickMap counts as cancelled.
        if (!PickMap || !PickMap(keyType, index, lines)) {
            // Cancelled: the staff kind the entry had stays, with its map.
            KeyButtons[size_t(std::clamp(KeyTypToButtonIndex(current_->StaffKind), 1, 16) - 1)]->SetDown(true);
            return;
        }
        current_->MapNr = index;
        // An accordion staff has five lines whatever the picker returns; a drum staff takes the
        // line count of its map.
        current_->Value = keyType == AccordionKeyType ? 5 : lines;
        if (keyType == AccordionKeyType && SettingsFile)
            SettingsFile->SetInteger(sidWizardAccordionLayout, index);
    } else {
        // Other kinds use no map, so the values of a former drum or accordion staff are reset.
        current_->MapNr = 0;
        current_->Value = 5;
    }
    // Stored only now, because the cancelled branch above still reads the old kind to find its
    // button.
    current_->StaffKind = keyType;
    KeyButtons[size_t(std::clamp(button, 1, 16) - 1)]->SetDown(true);
    ShowTrackStaves();
}

// Runs the picker modally and returns through index and lineCount, which stay unchanged unless a
// map was chosen.
bool TSongWizardDlg::DefaultPickMap(int keyType, int &index, int &lineCount)
{
    // Accordion layouts, or the drum maps.
    TNotenMapWahlDlg picker(this, NoteMapLibrary.get());
    picker.Prepare(index, keyType != AccordionKeyType, false);
    // OK on an empty list has nothing to return and counts as cancelled.
    if (picker.exec() != QDialog::Accepted || picker.Count() == 0)
        return false;
    index = picker.GetIndex();
    lineCount = picker.GetLineCount();
    return true;
}

void TSongWizardDlg::Page2InsBtnClick()
{
    if (!template_ || template_->Tracks.Count() >= MaxInstruments)
        return;
    const int selected = TrackListBox->currentRow();
    // The new entry goes below the selected one, or to the end when nothing is selected.
    const int position = selected >= 0 ? selected + 1 : template_->Tracks.Count();
    // The entry is given its number counted from 1: with row 2 selected it goes to position 3 as
    // number 4.
    auto entry = std::make_unique<TLayoutTrackObject>(position + 1, std::string("New"));
    entry->Grouped = false;
    // Starts with a copy of the first entry's instrument, so that changing one of the two later
    // leaves the other alone.
    if (InstrLib && template_->Tracks.Count() > 0)
        entry->Instrument = TInstrDef::CreateCopy(*template_->Tracks.Track(0)->Instrument);
    template_->Tracks.Insert(position, std::move(entry));
    RefreshTracks(position);
}

void TSongWizardDlg::Page2DelBtnClick()
{
    const int selected = TrackListBox->currentRow();
    if (!template_ || template_->Tracks.Count() <= 1 || selected < 0)
        return;
    // current_ points into the list, so it is cleared before its entry goes; RefreshTracks then
    // sets it to the entry selected next.
    current_ = nullptr;
    template_->Tracks.DeleteItem(selected);
    // The same row now holds the entry that followed; if the last one was deleted, RefreshTracks
    // moves up by one.
    RefreshTracks(selected);
}

void TSongWizardDlg::Page2UpBtnClick()
{
    const int selected = TrackListBox->currentRow();
    if (!template_ || selected < 1)
        return;
    // The entry is taken out before Insert runs, so the same object moves with all its settings
    // and no copy is made.
    template_->Tracks.Insert(selected - 1, template_->Tracks.Extract(selected));
    RefreshTracks(selected - 1);
}

void TSongWizardDlg::Page2DownBtnClick()
{
    const int selected = TrackListBox->currentRow();
    if (!template_ || selected < 0 || selected + 1 >= template_->Tracks.Count())
        return;
    // Taking the entry out moves its followers up by one, so selected + 1 lies behind the former
    // neighbour: from A B C with B selected, A C remains and B goes in at 2, giving A C B.
    template_->Tracks.Insert(selected + 1, template_->Tracks.Extract(selected));
    RefreshTracks(selected + 1);
}

// Lets the user pick another instrument for the entry, starting from its present one. Cancelling,
// or closing without usable names, changes nothing.
void TSongWizardDlg::InstrumentBtnClick()
{
    const int selected = TrackListBox->currentRow();
    if (!current_ || selected < 0)
        return;
    TPrgChgWahlDlg picker(this, InstrLib.get());
    picker.InitSelection(current_->Name, current_->Instrument.get(), current_->MidiChannel, selected);
    if (picker.Execute() != QDialog::Accepted)
        return;
    TInstrDef names;
    if (!picker.GetSelectedNames(names))
        return;
    current_->Instrument = TInstrDef::CreateCopy(names);
    // Besides the names this adjusts the channel, as the one used so far may not suit the new
    // instrument.
    ShowTrackInstrument();
}
