/*
 * Lets the user arrange the staves of a score: one list shows the staves, the other the song's
 * tracks, and the controls below edit the names, sound and effects of the selected entry. Edits go
 * to the working data in Work, from which the lists are then filled again. The click handlers keep
 * just one list selected, and that selection decides which staff or track record is edited. While
 * the code itself fills widgets, filling_ keeps the signals this raises from being taken for user
 * input. InitPage has to run after construction, as it sets the texts and fills the lists.
 */
#include "settings/arrangepage.h"
#include "controls/dialogs/messagedlg.h"
#include "controls/widgethelpers.h"
#include "dialogs/pickers/prgchgwahldlg.h"
#include "document/song.h"
#include "foundation/codepage.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "sequencer/midichannel.h"
#include "settings/scoreoptionswork.h"
#include "settings/trackitems.h"
#include "song/document/track.h"
#include "song/instruments/instrdef.h"
#include "song/instruments/instrlib.h"
#include "song/partkinds.h"

#include <QCursor>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

// When set, this is asked instead of opening the channel dialog. It gets the current channel and
// the mask of channels on offer; a result outside 0 to 15 changes nothing.
std::function<int(int, uint16_t)> TScoreOption_Arrange_Frame::PickChannel;

namespace {

constexpr int TrackLabelText = 1475;
// Channels are stored from 0 and shown from 1, so this one appears as 10.
constexpr int DrumChannel = 9;

// The length is counted in bytes: a name of 12 stays whole, one of 13 or more ends as at most 11
// bytes and the two dots.
QString ShortName(const std::string &name)
{
    // Names of 13 characters and more are cut to 11 and "..".
    return ToQString(name.size() >= 13 ? FirstBytesWhole(name, 11) + ".." : name);
}

QSlider *NewScroller(QWidget *parent, const char *name)
{
    auto *scroller = new QSlider(Qt::Horizontal, parent);
    scroller->setObjectName(QString::fromLatin1(name));
    // The range of a MIDI controller value. The 255 that a record uses for "no event" lies outside
    // it and needs its own handling wherever a slider is set or read.
    scroller->setRange(0, 127);
    return scroller;
}

QPushButton *NewButton(QWidget *parent, const char *name)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    // In a dialog an auto-default button can be pressed by Enter, which would then trigger a track
    // command while a name is being typed.
    button->setAutoDefault(false);
    return button;
}

}   // namespace

// Creates the widgets and connects them, still without captions. Each has a parent or is put into
// a layout of the page, so Qt deletes them with it.
TScoreOption_Arrange_Frame::TScoreOption_Arrange_Frame(QWidget *parent, TScoreOptionsWork &work)
    : TScoreOptionPage(parent, work)
{
    setObjectName(QStringLiteral("ScoreOption_Arrange_Frame"));
    auto *layout = new QGridLayout(this);
    PartiturLabel = new QLabel(this);
    PartiturNameEdit = new QLineEdit(this);
    PartiturNameEdit->setObjectName(QStringLiteral("PartiturNameEdit"));
    layout->addWidget(PartiturLabel, 0, 0);
    layout->addWidget(PartiturNameEdit, 0, 1, 1, 2);

    TrackListBox = new QGroupBox(this);
    ArrangeSpurListe = new QListWidget(TrackListBox);
    ArrangeSpurListe->setObjectName(QStringLiteral("ArrangeSpurListe"));
    ArrangeSpurListe->setDragDropMode(QAbstractItemView::InternalMove);
    // The filter sees Ctrl+Up and Ctrl+Down before the list does, which would use them to move its
    // own current row.
    ArrangeSpurListe->installEventFilter(this);
    (new QVBoxLayout(TrackListBox))->addWidget(ArrangeSpurListe);
    AllTrackGroupBox = new QGroupBox(this);
    AlleSpurenListe = new QListWidget(AllTrackGroupBox);
    AlleSpurenListe->setObjectName(QStringLiteral("AlleSpurenListe"));
    (new QVBoxLayout(AllTrackGroupBox))->addWidget(AlleSpurenListe);
    for (QListWidget *list : {ArrangeSpurListe, AlleSpurenListe}) {
        const bool records = list == AlleSpurenListe;
        // The callback draws from Work by row number, so the rows must stay in the order of the
        // staves in one list and of the records in the other.
        ShowTrackItems(*list, [this, list, records](TWOX_Canvas &canvas, int row, const TRect &rect, bool selected) {
            DrawTrackItem(canvas, Work, row, records, list->count(), rect, true, selected);
        });
    }
    auto *middle = new QVBoxLayout;
    HideTrackBttn = NewButton(this, "HideTrackBttn");
    HideTrackBttn->setText(QStringLiteral(">"));
    InsertTrackBttn = NewButton(this, "InsertTrackBttn");
    InsertTrackBttn->setText(QStringLiteral("<"));
    ExchangeTrackBttn = NewButton(this, "ExchangeTrackBttn");
    ExchangeTrackBttn->setText(QStringLiteral("<>"));
    middle->addStretch();
    middle->addWidget(InsertTrackBttn);
    middle->addWidget(HideTrackBttn);
    middle->addWidget(ExchangeTrackBttn);
    middle->addStretch();
    layout->addWidget(TrackListBox, 1, 0);
    layout->addLayout(middle, 1, 1);
    layout->addWidget(AllTrackGroupBox, 1, 2);

    TrackBox = new QGroupBox(this);
    auto *names = new QGridLayout(TrackBox);
    NameEdit = new QLineEdit(TrackBox);
    NameEdit->setObjectName(QStringLiteral("NameEdit"));
    AbkLabel = new QLabel(TrackBox);
    KurzNameEdit = new QLineEdit(TrackBox);
    KurzNameEdit->setObjectName(QStringLiteral("KurzNameEdit"));
    TrackNrPanel = new QLabel(TrackBox);
    InsInstrBtn = NewButton(TrackBox, "InsInstrBtn");
    DelInstrBtn = NewButton(TrackBox, "DelInstrBtn");
    names->addWidget(NameEdit, 0, 0, 1, 2);
    names->addWidget(TrackNrPanel, 0, 2);
    names->addWidget(AbkLabel, 1, 0);
    names->addWidget(KurzNameEdit, 1, 1, 1, 2);
    names->addWidget(InsInstrBtn, 2, 0);
    names->addWidget(DelInstrBtn, 2, 1);
    SoundBox = new QGroupBox(this);
    auto *sound = new QGridLayout(SoundBox);
    OnOffBtn = NewButton(SoundBox, "OnOffBtn");
    OnOffBtn->setCheckable(true);
    MIDIChannelBttn = NewButton(SoundBox, "MIDIChannelBttn");
    InstrumentPanel = new QLabel(SoundBox);
    FamilyPanel = new QLabel(SoundBox);
    OutDevicePanel = new QLabel(SoundBox);
    ChangeInstrumentBtn = NewButton(SoundBox, "ChangeInstrumentBtn");
    channelLabel = new QLabel(SoundBox);
    channelLabel->setBuddy(MIDIChannelBttn);
    sound->addWidget(OnOffBtn, 0, 0, 1, 2);
    sound->addWidget(channelLabel, 1, 0);
    sound->addWidget(MIDIChannelBttn, 1, 1);
    sound->addWidget(InstrumentPanel, 2, 0, 1, 2);
    sound->addWidget(FamilyPanel, 3, 0, 1, 2);
    sound->addWidget(OutDevicePanel, 4, 0, 1, 2);
    sound->addWidget(ChangeInstrumentBtn, 5, 0, 1, 2);
    EffektBox = new QGroupBox(this);
    auto *effects = new QGridLayout(EffektBox);
    VolScroller = NewScroller(EffektBox, "VolScroller");
    PanpotScroller = NewScroller(EffektBox, "PanpotScroller");
    ReverbScroller = NewScroller(EffektBox, "ReverbScroller");
    ChorusScroller = NewScroller(EffektBox, "ChorusScroller");
    int row = 0;
    // The order here fixes the index of each label in EffectLabels, and InitPage gives the
    // captions 7918 to 7921 by that index. A changed order has to be changed there too.
    for (QSlider *scroller : {VolScroller, PanpotScroller, ReverbScroller, ChorusScroller}) {
        auto *label = new QLabel(EffektBox);
        label->setBuddy(scroller);
        EffectLabels[size_t(row)] = label;
        effects->addWidget(label, row, 0);
        effects->addWidget(scroller, row++, 1);
        // Every change counts, by mouse or by keys.
        connect(scroller, &QSlider::valueChanged, this, [this, scroller](int value) { ScrollerChanged(scroller, value); });
    }
    auto *lower = new QHBoxLayout;
    lower->addWidget(TrackBox);
    lower->addWidget(SoundBox);
    lower->addWidget(EffektBox);
    layout->addLayout(lower, 2, 0, 1, 3);

    connect(ArrangeSpurListe, &QListWidget::itemClicked, this, &TScoreOption_Arrange_Frame::ArrangeSpurListeClick);
    // Covers moves by keyboard, which raise no click. A row made current without being selected is
    // passed over, and so are the changes made during a refill.
    connect(ArrangeSpurListe, &QListWidget::currentRowChanged, this, [this] {
        if (!filling_ && ArrangeSpurListe->currentItem() && ArrangeSpurListe->currentItem()->isSelected())
            ArrangeSpurListeClick();
    });
    connect(ArrangeSpurListe, &QListWidget::itemDoubleClicked, this, &TScoreOption_Arrange_Frame::HideTrackBttnClick);
    connect(AlleSpurenListe, &QListWidget::itemClicked, this, &TScoreOption_Arrange_Frame::AlleSpurenListeClick);
    connect(AlleSpurenListe, &QListWidget::currentRowChanged, this, [this] {
        if (!filling_ && AlleSpurenListe->currentItem() && AlleSpurenListe->currentItem()->isSelected())
            AlleSpurenListeClick();
    });
    connect(AlleSpurenListe, &QListWidget::itemDoubleClicked, this, &TScoreOption_Arrange_Frame::InsertTrackBttnClick);
    // A staff dragged to its place: the list has moved its item; the working
    // data follows at once, the lists are filled again once the drop is over.
    connect(ArrangeSpurListe->model(), &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex &, int start, int, const QModelIndex &, int row) {
                // Qt names the row before which the item lands, counted as if it had not left yet.
                // Row 1 dropped before row 4 therefore ends at 3, while a move upwards needs no
                // correction.
                const int to = row > start ? row - 1 : row;
                // Queued because StaffMoved clears the list, which must not happen inside the
                // signal of the list's own model.
                if (!filling_ && Work.MoveStaff(start, to))
                    QMetaObject::invokeMethod(this, [this, to] { StaffMoved(to); }, Qt::QueuedConnection);
            });
    connect(HideTrackBttn, &QPushButton::clicked, this, &TScoreOption_Arrange_Frame::HideTrackBttnClick);
    connect(InsertTrackBttn, &QPushButton::clicked, this, &TScoreOption_Arrange_Frame::InsertTrackBttnClick);
    connect(ExchangeTrackBttn, &QPushButton::clicked, this, &TScoreOption_Arrange_Frame::ExchangeTrackBttnClick);
    connect(InsInstrBtn, &QPushButton::clicked, this, &TScoreOption_Arrange_Frame::InsInstrBtnClick);
    connect(DelInstrBtn, &QPushButton::clicked, this, &TScoreOption_Arrange_Frame::DelInstrBtnClick);
    // textEdited comes from typing only, unlike textChanged. The setText calls of the click
    // handlers therefore do not write back into Work.
    connect(NameEdit, &QLineEdit::textEdited, this, &TScoreOption_Arrange_Frame::NameEditKeyUp);
    connect(KurzNameEdit, &QLineEdit::textEdited, this, &TScoreOption_Arrange_Frame::NameEditKeyUp);
    connect(OnOffBtn, &QPushButton::clicked, this, &TScoreOption_Arrange_Frame::OnOffBtnClick);
    connect(MIDIChannelBttn, &QPushButton::clicked, this, &TScoreOption_Arrange_Frame::MIDIChannelBttnClick);
    connect(ChangeInstrumentBtn, &QPushButton::clicked, this, &TScoreOption_Arrange_Frame::ChangeInstrumentBtnClick);
}

void TScoreOption_Arrange_Frame::InitPage()
{
    PartiturLabel->setText(OptionText(7922, ":"));
    TrackListBox->setTitle(OptionText(7923));
    NameForReaders(*ArrangeSpurListe, 7923);
    AllTrackGroupBox->setTitle(OptionText(7924));
    NameForReaders(*AlleSpurenListe, 7924);
    HideTrackBttn->setToolTip(OptionText(7928));
    InsertTrackBttn->setToolTip(OptionText(7927));
    ExchangeTrackBttn->setToolTip(OptionText(7929));
    TrackBox->setTitle(OptionText(7910));
    AbkLabel->setText(OptionText(7912, ":"));
    InsInstrBtn->setText(OptionText(7925));
    DelInstrBtn->setText(OptionText(7926));
    SoundBox->setTitle(OptionText(7913));
    OnOffBtn->setText(OptionText(7914));
    channelLabel->setText(OptionText(7915, ":"));
    ChangeInstrumentBtn->setText(OptionText(7916, "..."));
    EffektBox->setTitle(OptionText(7917));
    for (size_t i = 0; i < EffectLabels.size(); ++i)
        EffectLabels[i]->setText(OptionText(7918 + int(i), ":"));
    VolScroller->setAccessibleName(OptionText(7918));
    PanpotScroller->setAccessibleName(OptionText(7919));
    ReverbScroller->setAccessibleName(OptionText(7920));
    ChorusScroller->setAccessibleName(OptionText(7921));
    RefillLists();
    // The first staff becomes current but not selected. That gives an exchange a staff to work on
    // while the selection lies in the track list.
    if (ArrangeSpurListe->count() > 0)
        ArrangeSpurListe->setCurrentRow(0, QItemSelectionModel::NoUpdate);
    if (Work.Song && AlleSpurenListe->count() > 0) {
        // When row 0 is current already, no signal follows, so the handler is called directly to
        // fill the controls in any case.
        AlleSpurenListe->setCurrentRow(0);
        AlleSpurenListeClick();
    }
    // The song tracks of a new extract are not changed: their controls rest.
    if (!Work.TracksEditable)
        EnableTrackControls(false);
}

// Disabling a group box disables everything in it. NameEdit is not in the list because a staff can
// still be named when the song's tracks are not editable.
void TScoreOption_Arrange_Frame::EnableTrackControls(bool enable)
{
    for (QWidget *control : std::initializer_list<QWidget *>{InsInstrBtn, DelInstrBtn, SoundBox, EffektBox})
        control->setEnabled(enable);
}

// The controls are only hidden, not deleted, so the handlers can go on filling them without asking
// which form of the page is shown.
void TScoreOption_Arrange_Frame::RestrictForTapePanel()
{
    HideAllControls(*SoundBox);
    HideAllControls(*TrackBox);
    HideAllControls(*EffektBox);
}

std::string TScoreOption_Arrange_Frame::ArrangementName() const
{
    return FromQString(PartiturNameEdit->text());
}

void TScoreOption_Arrange_Frame::SetArrangementName(const std::string &name)
{
    PartiturNameEdit->setText(ToQString(name));
}

void TScoreOption_Arrange_Frame::RefillLists()
{
    // Clearing the lists and setting their rows raises currentRowChanged; the flag keeps the click
    // handlers from running on half-filled lists.
    filling_ = true;
    // Row and selection are kept apart because a row can be current without being selected, and
    // clear() loses both.
    const int staffRow = ArrangeSpurListe->currentRow();
    const bool staffSelected = ArrangeSpurListe->currentItem() && ArrangeSpurListe->currentItem()->isSelected();
    const int trackRow = AlleSpurenListe->currentRow();
    const bool trackSelected = AlleSpurenListe->currentItem() && AlleSpurenListe->currentItem()->isSelected();
    ArrangeSpurListe->clear();
    for (int i = 0; i < Work.StaffCount(); ++i) {
        const TPrintTrackObject &staff = *Work.Staff(i);
        const int r = Work.FindTrackRecord(staff.TrackNr);
        QString text = OptionText(TrackLabelText, ": ") + QString::number(staff.TrackNr) + QStringLiteral("  ") +
                       ShortName(staff.TrackTitle);
        // A staff whose track has no record is listed with its number and title only.
        if (r >= 0) {
            // The channel is shown from 1. The x marks a track with either hide flag set, the o
            // one with neither, the same test that sets OnOffBtn.
            const TArrangeTrackRec &record = Work.Records[size_t(r)];
            text += QStringLiteral("  %1  %2").arg(record.MidiChannel + 1).arg(
                record.Condition & (NTC_Hide | NTC_SoloHide) ? QLatin1Char('x') : QLatin1Char('o'));
        }
        ArrangeSpurListe->addItem(text);
    }
    AlleSpurenListe->clear();
    if (Work.Song)
        for (const TArrangeTrackRec &record : Work.Records) {
            auto *item = new QListWidgetItem(OptionText(TrackLabelText, ": ") + QString::number(record.TrackNr) +
                                             QStringLiteral("  ") + ShortName(record.TrackName) +
                                             QStringLiteral("  %1  %2").arg(record.MidiChannel + 1).arg(
                                                 record.Condition & (NTC_Hide | NTC_SoloHide) ? QLatin1Char('x')
                                                                                              : QLatin1Char('o')));
            // A track marked for deletion keeps its row, so row numbers in this list remain
            // indexes into Work.Records.
            if (record.Condition & NTC_DeleteTrack)
                item->setForeground(QColor(255, 0, 0));
            AlleSpurenListe->addItem(item);
        }
    const auto restore = [](QListWidget *list, int row, bool selected) {
        // After a removal the old row may lie past the end: row 4 in a list of now 4 rows becomes
        // 3. An empty list gives -1, and no row is set.
        row = std::min(row, list->count() - 1);
        // NoUpdate makes the row current without selecting it, which keeps the remembered staff or
        // track of the list that is not selected.
        if (row >= 0)
            list->setCurrentRow(row, selected ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::NoUpdate);
        if (!selected)
            list->clearSelection();
    };
    restore(ArrangeSpurListe, staffRow, staffSelected);
    restore(AlleSpurenListe, trackRow, trackSelected);
    filling_ = false;
}

void TScoreOption_Arrange_Frame::RepaintLists()
{
    RefillLists();
}

// Finds the record the track controls belong to. A selected staff is translated through its track
// number, a selected track's row is the index itself. The result is -1 with no selection or when
// the staff's track has no record, so callers have to check before indexing.
int TScoreOption_Arrange_Frame::SelectedRecordIndex() const
{
    const QListWidgetItem *staff = ArrangeSpurListe->currentItem();
    if (staff && staff->isSelected()) {
        const TPrintTrackObject *printed = Work.Staff(ArrangeSpurListe->currentRow());
        return printed ? Work.FindTrackRecord(printed->TrackNr) : -1;
    }
    const QListWidgetItem *track = AlleSpurenListe->currentItem();
    if (track && track->isSelected() && AlleSpurenListe->currentRow() < int(Work.Records.size()))
        return AlleSpurenListe->currentRow();
    return -1;
}

void TScoreOption_Arrange_Frame::ShowTrackSound()
{
    const int r = SelectedRecordIndex();
    if (r < 0 || !Work.Song)
        return;
    // Setting a slider raises valueChanged; without the flag ScrollerChanged would take the
    // displayed values for changes made by the user.
    filling_ = true;
    const TArrangeTrackRec &record = Work.Records[size_t(r)];
    TrackNrPanel->setText(QStringLiteral(" ") + QString::number(record.TrackNr));
    // On the drum channel the instrument name is left blank; family and device are still shown.
    InstrumentPanel->setText(record.MidiChannel == DrumChannel ? QStringLiteral(" ")
                                                               : QStringLiteral(" ") + ToQString(record.InstrumentName));
    FamilyPanel->setText(QStringLiteral(" ") + ToQString(record.FamilyName));
    OutDevicePanel->setText(QStringLiteral(" ") + ToQString(record.DeviceName));
    MIDIChannelBttn->setText(QString::number(record.MidiChannel + 1));
    // 255 stands for a value the track does not have and would be cut to 127 by the slider, so it
    // is shown as 0.
    const auto shown = [](uint8_t value) { return value == 255 ? 0 : int(value); };
    VolScroller->setValue(shown(record.HdrVolume));
    PanpotScroller->setValue(shown(record.Pan));
    ReverbScroller->setValue(shown(record.Reverb));
    ChorusScroller->setValue(shown(record.Chorus));
    OnOffBtn->setChecked(!(record.Condition & (NTC_Hide | NTC_SoloHide)));
    // The flag is a plain bool without nesting: ending this fill would end an outer one too. The
    // click handlers therefore reset it themselves before they call ShowTrackSound.
    filling_ = false;
}

void TScoreOption_Arrange_Frame::ArrangeSpurListeClick()
{
    const int i = ArrangeSpurListe->currentRow();
    if (!Work.Staff(i)) {
        return;
    }
    // One list is selected at a time: the track controls follow the staff.
    filling_ = true;
    // The row may be current without being selected, after an insertion for example, and
    // SelectedRecordIndex goes by the selection.
    ArrangeSpurListe->currentItem()->setSelected(true);
    // Only the selection goes; the track list keeps its current row.
    AlleSpurenListe->clearSelection();
    filling_ = false;
    HideTrackBttn->setEnabled(true);
    InsertTrackBttn->setEnabled(false);
    ExchangeTrackBttn->setEnabled(false);
    InsInstrBtn->setEnabled(false);
    DelInstrBtn->setEnabled(false);
    KurzNameEdit->setEnabled(true);
    NameEdit->setEnabled(true);
    const TPrintTrackObject &staff = *Work.Staff(i);
    NameEdit->setText(ToQString(staff.TrackTitle));
    KurzNameEdit->setText(ToQString(staff.ShortTitle));
    // Comes after the selection is settled, since the record to show is found through it.
    ShowTrackSound();
}

void TScoreOption_Arrange_Frame::AlleSpurenListeClick()
{
    // Set before the check, so both buttons are also off when the list has no usable row.
    DelInstrBtn->setEnabled(false);
    HideTrackBttn->setEnabled(false);
    const int r = AlleSpurenListe->currentRow();
    if (!Work.Song || r < 0 || r >= int(Work.Records.size()))
        return;
    filling_ = true;
    AlleSpurenListe->currentItem()->setSelected(true);
    ArrangeSpurListe->clearSelection();
    filling_ = false;
    // The staff last selected is the one an exchange changes.
    ExchangeTrackBttn->setEnabled(Work.Staff(ArrangeSpurListe->currentRow()) != nullptr);
    InsertTrackBttn->setEnabled(true);
    const TArrangeTrackRec &record = Work.Records[size_t(r)];
    // A track can be marked for deletion only while neither the song's ArrangeList nor the staves
    // of the section edited here use it.
    DelInstrBtn->setEnabled(Work.TracksEditable && Work.DeletionAllowed &&
                            !Work.Song->ArrangeList.TrackShown(record.TrackNr) &&
                            !Work.Section->PrintTrackList->HasTrack(record.TrackNr));
    InsInstrBtn->setEnabled(Work.TracksEditable);
    // Only a staff takes a short title here, so the field is emptied and closed for a song track.
    KurzNameEdit->setEnabled(false);
    KurzNameEdit->clear();
    NameEdit->setEnabled(Work.TracksEditable);
    NameEdit->setText(ToQString(record.TrackName));
    ShowTrackSound();
}

void TScoreOption_Arrange_Frame::NameEditKeyUp()
{
    const QListWidgetItem *staffItem = ArrangeSpurListe->currentItem();
    // The selected list decides where the text goes: a staff takes both titles, a song track only
    // its name and only when tracks are editable. The staff's title and the track's name are
    // separate, so changing one leaves the other.
    if (staffItem && staffItem->isSelected()) {
        if (TPrintTrackObject *staff = Work.Staff(ArrangeSpurListe->currentRow())) {
            staff->TrackTitle = FromQString(NameEdit->text());
            staff->ShortTitle = FromQString(KurzNameEdit->text());
        }
    } else if (const int r = SelectedRecordIndex(); r >= 0 && Work.TracksEditable) {
        Work.Records[size_t(r)].TrackName = FromQString(NameEdit->text());
    }
    // The refill keeps rows and selection and mutes the click handlers. They would set the field's
    // text again and move the cursor while the user types.
    RepaintLists();
}

// The editing calls of Work return 0 when they did their job, otherwise the id of the text that
// tells the user why not. An id of 0 shows no box.
void TScoreOption_Arrange_Frame::Refuse(int32_t textId)
{
    if (textId)
        ShowMessageBoxById(this, MsgCaption, textId, 0);
}

void TScoreOption_Arrange_Frame::HideTrackBttnClick()
{
    const int i = ArrangeSpurListe->currentRow();
    // The last staff cannot be removed, so the score keeps at least one. This also holds for the
    // double click, which leads here too.
    if (!Work.Staff(i) || Work.StaffCount() < 2)
        return;
    Work.RemoveStaff(i);
    RepaintLists();
    // The staff that moved up into the gap is selected. After removing row 3 of 4 staves there is
    // none, and min(3, 2) selects the new last one.
    ArrangeSpurListe->setCurrentRow(std::min(i, ArrangeSpurListe->count() - 1));
    ArrangeSpurListeClick();
}

void TScoreOption_Arrange_Frame::InsertTrackBttnClick()
{
    const int r = AlleSpurenListe->currentRow();
    if (!Work.Song || r < 0 || r >= int(Work.Records.size()))
        return;
    if (const int32_t refusal = Work.AddStaff(r)) {
        Refuse(refusal);
        return;
    }
    RepaintLists();
    // The last row, taken as the new staff, becomes current without selection, so an exchange
    // would change this one. The selection goes on to the following track, which lets repeated
    // clicks add one track after another.
    ArrangeSpurListe->setCurrentRow(ArrangeSpurListe->count() - 1, QItemSelectionModel::NoUpdate);
    ArrangeSpurListe->clearSelection();
    // The next song track, or the last one.
    AlleSpurenListe->setCurrentRow(std::min(r + 1, AlleSpurenListe->count() - 1));
    AlleSpurenListeClick();
}

void TScoreOption_Arrange_Frame::ExchangeTrackBttnClick()
{
    // Uses the current rows, not the selections: just one list is selected at a time, and the
    // other supplies the row it remembers.
    const int i = ArrangeSpurListe->currentRow();
    const int r = AlleSpurenListe->currentRow();
    if (!Work.Staff(i) || r < 0 || r >= int(Work.Records.size()))
        return;
    if (const int32_t refusal = Work.ExchangeStaff(i, r)) {
        Refuse(refusal);
        return;
    }
    // Rows and selection survive the refill, so the same staff can be exchanged again at once.
    RepaintLists();
}

// Runs from the event loop after the drop. The row is set explicitly so that the selection and the
// track controls follow the moved staff whatever row the list held before the refill.
void TScoreOption_Arrange_Frame::StaffMoved(int to)
{
    RepaintLists();
    ArrangeSpurListe->setCurrentRow(to);
    ArrangeSpurListeClick();
}

void TScoreOption_Arrange_Frame::MoveSelectedStaff(int delta)
{
    const int from = ArrangeSpurListe->currentRow();
    const int to = from + delta;
    // Asking for both staves covers the ends: from row 0 upwards or from the last row downwards
    // there is no target, and nothing moves.
    if (!Work.Staff(from) || !Work.Staff(to))
        return;
    // The data moves first and the list is then filled anew. No item is moved in the list itself,
    // so rowsMoved does not come and move the staff a second time.
    Work.MoveStaff(from, to);
    RepaintLists();
    ArrangeSpurListe->setCurrentRow(to);
    ArrangeSpurListeClick();
}

bool TScoreOption_Arrange_Frame::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ArrangeSpurListe && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->modifiers() == Qt::ControlModifier && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
            MoveSelectedStaff(key->key() == Qt::Key_Up ? -1 : 1);
            // The key is used up even when the staff could not move; otherwise the list would also
            // react to it and change its current row.
            return true;
        }
    }
    return TScoreOptionPage::eventFilter(watched, event);
}

void TScoreOption_Arrange_Frame::InsInstrBtnClick()
{
    if (!Work.TracksEditable)
        return;
    // A refusal leaves the lists and the selection as they were.
    if (const int32_t refusal = Work.NewSongTrack()) {
        Refuse(refusal);
        return;
    }
    RepaintLists();
    // The last row is taken as the new track; the handler then opens its name and sound for
    // editing.
    AlleSpurenListe->setCurrentRow(AlleSpurenListe->count() - 1);
    AlleSpurenListeClick();
}

void TScoreOption_Arrange_Frame::DelInstrBtnClick()
{
    const int r = AlleSpurenListe->currentRow();
    // The row is checked against Work.Records as well, because it is used as a record index.
    if (!Work.TracksEditable || !Work.Song || r < 0 || r >= int(Work.Records.size()))
        return;
    if (const int32_t refusal = Work.ToggleDeleteMark(r)) {
        Refuse(refusal);
        return;
    }
    // The refill shows the changed mark, red while NTC_DeleteTrack is set.
    RepaintLists();
}

void TScoreOption_Arrange_Frame::OnOffBtnClick()
{
    const int r = SelectedRecordIndex();
    if (r < 0 || !Work.Song || !Work.TracksEditable)
        return;
    // A checkable button has already changed over when clicked arrives, so isChecked() is the
    // state the user wants.
    Work.SetSound(r, OnOffBtn->isChecked());
    // The x or o in both lists depends on the flags, so both are filled again.
    RepaintLists();
}

void TScoreOption_Arrange_Frame::MIDIChannelBttnClick()
{
    const int r = SelectedRecordIndex();
    if (r < 0 || !Work.Song || !Work.TracksEditable)
        return;
    TArrangeTrackRec &record = Work.Records[size_t(r)];
    const TInstrDef def(record.DeviceName, record.FamilyName, record.InstrumentName);
    // One bit for each of the 16 channels; without a library there is nothing to restrict them and
    // all are offered.
    const uint16_t mask = Work.Library ? Work.Library->ChannelMask(def) : uint16_t(0xFFFF);
    // Stays -1 when the dialog is cancelled, which the range check below turns into no change.
    int chosen = -1;
    if (PickChannel) {
        chosen = PickChannel(record.MidiChannel, mask);
    } else {
        TMIDIChannel picker(this, true);
        picker.EnableChannels(mask);
        picker.SetChannel(record.MidiChannel);
        picker.PlaceAtPointer(QCursor::pos());
        if (picker.exec() == QDialog::Accepted)
            chosen = picker.GetChannel();
    }
    if (chosen < 0 || chosen > 15)
        return;
    record.MidiChannel = uint8_t(chosen);
    // The refill rebuilds only the lists, so the button gets its new text here, counted from 1.
    MIDIChannelBttn->setText(QString::number(chosen + 1));
    RepaintLists();
}

void TScoreOption_Arrange_Frame::ChangeInstrumentBtnClick()
{
    const int r = SelectedRecordIndex();
    if (r < 0 || !Work.Song || !Work.TracksEditable)
        return;
    TArrangeTrackRec &record = Work.Records[size_t(r)];
    const TInstrDef def(record.DeviceName, record.FamilyName, record.InstrumentName);
    TPrgChgWahlDlg picker(this, Work.Library);
    picker.InitSelection(record.TrackName, &def, record.MidiChannel, r);
    // An accepted dialog is not enough: without both a device and a family the record stays as it
    // was.
    if (picker.Execute() != QDialog::Accepted || !picker.Device || !picker.Family)
        return;
    TInstrDef names;
    if (picker.GetSelectedNames(names)) {
        record.DeviceName = names.DeviceName;
        record.FamilyName = names.FamilyName;
        // A choice without an instrument name keeps the old name, while device and family are
        // replaced.
        if (!names.InstrName.empty())
            record.InstrumentName = names.InstrName;
    }
    record.MidiChannel = picker.Channel;
    // Kind 2 sets both fields to fixed values. Any other kind takes back just those values: KeyTyp
    // 8 becomes 0 and TrackType 1 becomes 2, while a KeyTyp of 3, say, is kept.
    if (picker.FamilyKind == 2) {
        record.KeyTyp = 8;
        record.TrackType = 1;
    } else {
        if (record.KeyTyp == 8)
            record.KeyTyp = 0;
        if (record.TrackType == 1)
            record.TrackType = 2;
    }
    // Reloads the sound controls from the changed record; the refill after it brings only the
    // lists up to date.
    ShowTrackSound();
    RepaintLists();
}

void TScoreOption_Arrange_Frame::ScrollerChanged(QSlider *scroller, int value)
{
    const int r = SelectedRecordIndex();
    // Ignores the values ShowTrackSound sets, and changes made while no record is selected or
    // tracks may not be edited.
    if (filling_ || r < 0 || !Work.Song || !Work.TracksEditable)
        return;
    TArrangeTrackRec &record = Work.Records[size_t(r)];
    // A pointer to the member picks the byte once, so that storing, comparing and restoring below
    // work alike for each effect. The last case takes the one slider left, ChorusScroller.
    uint8_t TArrangeTrackRec::*field = scroller == VolScroller      ? &TArrangeTrackRec::HdrVolume
                                       : scroller == PanpotScroller ? &TArrangeTrackRec::Pan
                                       : scroller == ReverbScroller ? &TArrangeTrackRec::Reverb
                                                                    : &TArrangeTrackRec::Chorus;
    // The slider ends at 127, so the value fits the byte and can never be mistaken for 255.
    record.*field = uint8_t(value);
    // Back at the value the track has, an effect keeps it: one without an
    // event (a new track's too), shown as 0, stays without one.
    if (scroller == VolScroller)
        return;
    // A new track is not looked up in the song, so its value before counts as 255, as does that of
    // a track the song does not find.
    const TTrackHeader *track = record.NewInstrument ? nullptr : Work.Song->Track(record.TrackNr);
    const uint8_t before = track ? TScoreOptionsWork::RecordOf(*track, record.TrackNr, Work.Library).*field : 255;
    // For a track without a reverb event, before is 255: moving the slider to 40 stores 40, and
    // moving it back to 0 stores 255 again. With an event of 64, going back to 64 stores 64, and 0
    // is then a real value.
    if (value == (before == 255 ? 0 : before))
        record.*field = before;
}
