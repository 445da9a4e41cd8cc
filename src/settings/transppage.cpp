/*
 * Edits the song's key and, for each staff, its transposition, staff type, voices and note map.
 * Changes go straight into Work or the current staff as the user makes them. Selecting a row makes
 * TrackListBoxClick store currentIndex_ and load the controls from that staff; the other handlers
 * write to the staff that Current returns and then refresh the key previews, track rows or
 * note-map display. The loading_ flag keeps list and scroll bar signals from writing back while
 * the code itself fills those controls. The split-key dialog and the map picker only return a
 * choice, which the page applies.
 */
#include "settings/transppage.h"
#include "controls/dialogs/messagedlg.h"
#include "controls/displays/tunegroup.h"
#include "controls/widgethelpers.h"
#include "foundation/codepage.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/settingsids.h"
#include "notation/harmonicalayout.h"
#include "notation/harmonicalibrary.h"
#include "platform/canvas/canvas.h"
#include "platform/canvas/surfaces.h"
#include "notation/notemap.h"
#include "render/keytables.h"
#include "settings/scoreoptionswork.h"
#include "settings/trackitems.h"
#include "song/maps/keysigmap.h"
#include "song/partkinds.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

// Both hooks are empty by default. When set, they run in place of the dialog's exec and must
// return a dialog result.
std::function<int(TSplitKeyDlg &)> TScoreOption_Transp_Frame::RunSplitKey;
std::function<int(TNotenMapWahlDlg &)> TScoreOption_Transp_Frame::RunMapPicker;

namespace {

// Replaces a split key of 0 when a staff becomes a split staff.
constexpr uint8_t DefaultSplit = 54;
// The paper of the accordion preview: the program's form colour ($00BBGGRR).
constexpr uint32_t PreviewPaper = 0xD8DEE0;
constexpr int DrumClef = 8;
// The staff type of buttons 1..16; -1: not offered.
constexpr std::array<int, 16> TypeOfButton = {0, 1, 2, 3, 4, 13, 14, 5, 6, 7, 8, -1, -1, -1, -1, -1};

template <class Control>
Control *Build(QWidget *parent, const char *name)
{
    auto *control = new Control(parent);
    control->setObjectName(QString::fromLatin1(name));
    return control;
}

QPushButton *DialogButton(QWidget *parent, const char *name, int textId)
{
    auto *button = Build<QPushButton>(parent, name);
    button->setText(OptionText(textId));
    return button;
}

}   // namespace

// ---- Split-key dialog ----

TSplitKeyDlg::TSplitKeyDlg(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("SplitKeyDlg"));
    setWindowTitle(OptionText(8850));
    auto *layout = new QVBoxLayout(this);
    GroupBox = new QGroupBox(OptionText(8851), this);
    ScrollComponent = Build<QSlider>(GroupBox, "ScrollComponent");
    ScrollComponent->setOrientation(Qt::Horizontal);
    ScrollComponent->setRange(0, 127);
    ScrollComponent->setAccessibleName(OptionText(8851));
    (new QVBoxLayout(GroupBox))->addWidget(ScrollComponent);
    layout->addWidget(GroupBox);
    auto *buttons = new QHBoxLayout;
    OKBtn = DialogButton(this, "OKBtn", 7100);
    OKBtn->setDefault(true);
    CancelBtn = DialogButton(this, "CancelBtn", 7101);
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TSplitKeyDlg::SetSplitKey(int key)
{
    // The slider limits the value to its range, so 200 would arrive as 127.
    ScrollComponent->setValue(key);
}

int TSplitKeyDlg::GetSplitKey() const
{
    return ScrollComponent->value();
}

// ---- Note-map picker ----

TAccordionPreview::TAccordionPreview(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PaintBox"));
    // Qt no longer clears the background under this attribute, so Paint has to fill the whole
    // area, also when there is no layout.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The layout's diagram at half size reaches about 95 by 100 pixels.
    setMinimumSize(110, 110);
}

void TAccordionPreview::SetLayout(const THarmonicaLayout *layout)
{
    // The layout is borrowed, not copied: it must stay alive until another one or null is set.
    layout_ = layout;
    update();
}

void TAccordionPreview::Paint(TWOX_Canvas &canvas)
{
    canvas.SetBrush(bsSolid, PreviewPaper);
    canvas.FillRect(TRect{0, 0, width(), height()});
    if (!layout_)
        return;
    // With no settings loaded the diagram is drawn downwards.
    const bool downwards = SettingsFile ? GetBooleanSetting(*SettingsFile, sidAccordionPreviewDownwards) : true;
    layout_->DrawPreview(canvas, 2, downwards);
}

void TAccordionPreview::paintEvent(QPaintEvent *)
{
    TVcl_Canvas canvas(this);
    Paint(canvas);
}

// The map list is borrowed and may be null; the note-map mode then simply offers nothing.
TNotenMapWahlDlg::TNotenMapWahlDlg(QWidget *owner, const TNotenMapList *maps) : QDialog(owner), maps_(maps)
{
    setObjectName(QStringLiteral("NotenMapWahlDlg"));
    auto *layout = new QVBoxLayout(this);
    auto *panel = new QHBoxLayout;
    ListBox = Build<QListWidget>(this, "ListBox");
    TuneGroup = Build<TTuneGroup>(this, "TuneGroup");
    TuneGroup->setMinimumSize(120, 80);
    PaintBox = new TAccordionPreview(this);
    // Stays hidden until Prepare decides which of the two previews belongs to the mode.
    PaintBox->hide();
    panel->addWidget(ListBox);
    panel->addWidget(TuneGroup);
    panel->addWidget(PaintBox);
    layout->addLayout(panel);
    auto *buttons = new QHBoxLayout;
    Okbtn = DialogButton(this, "Okbtn", 7100);
    Okbtn->setDefault(true);
    CancelBtn = DialogButton(this, "CancelBtn", 7101);
    buttons->addWidget(Okbtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);
    connect(Okbtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(ListBox, &QListWidget::currentRowChanged, this, &TNotenMapWahlDlg::ShowPreview);
    // Activating an entry, for instance by double click or Enter, counts as OK.
    connect(ListBox, &QListWidget::itemActivated, this, &QDialog::accept);
}

int TNotenMapWahlDlg::Count() const
{
    return ListBox->count();
}

int TNotenMapWahlDlg::SourceCount() const
{
    // Counts the whole source before filtering, so in note-map mode it can be larger than Count,
    // which gives the rows actually listed.
    if (!noteMapMode_)
        return HarmonicaLibrary().Count();
    return maps_ ? maps_->Count() : 0;
}

void TNotenMapWahlDlg::Prepare(int index, bool noteMapMode, bool filter)
{
    // Both modes are stored before the list is cleared, because clearing can change the current
    // row and so call ShowPreview, which reads them.
    noteMapMode_ = noteMapMode;
    filter_ = filter;
    ListBox->clear();
    TuneGroup->setVisible(noteMapMode);
    PaintBox->setVisible(!noteMapMode);
    if (noteMapMode) {
        setWindowTitle(OptionText(8131));
        NameForReaders(*ListBox, 8131);
        // The filter names the kind to leave out: true drops the maps with DrumSound and false
        // keeps only those. Row numbers therefore count within one kind, and a lookup by row needs
        // GetMapFiltered with the matching sense.
        if (maps_)
            for (int i = 0; i < maps_->Count(); ++i)
                if (const TNotenMap *map = maps_->GetMap(i); map && map->DrumSound != filter)
                    ListBox->addItem(ToQString(map->MapName));
    } else {
        setWindowTitle(OptionText(8132));
        NameForReaders(*ListBox, 8132);
        const THarmonicaLibrary &library = HarmonicaLibrary();
        for (int i = 0; i < library.Count(); ++i)
            ListBox->addItem(ToQString(library.GetLayout(i)->Name));
    }
    if (ListBox->count() > 0) {
        // An index outside the list falls back to the first row.
        ListBox->setCurrentRow(index >= 0 && index < ListBox->count() ? index : 0);
        // Called directly as well, since no signal comes when the current row stays the same.
        ShowPreview();
    }
}

int TNotenMapWahlDlg::GetIndex() const
{
    const int row = ListBox->currentRow();
    // With nothing selected the result is 0, which looks like the first row. A caller has to check
    // Count first, as PickNoteMap does.
    return row >= 0 && row < ListBox->count() && row < SourceCount() ? row : 0;
}

int TNotenMapWahlDlg::GetLineCount() const
{
    if (!noteMapMode_)
        return 5;
    const int row = ListBox->currentRow();
    // The second argument is true for drum maps, the reverse of filter_, so that the row counts
    // through the same maps Prepare listed. Without a map the answer is five lines.
    const TNotenMap *map = maps_ && row >= 0 ? maps_->GetMapFiltered(row, !filter_) : nullptr;
    return map ? map->nLines : 5;
}

void TNotenMapWahlDlg::ShowPreview()
{
    const int row = ListBox->currentRow();
    if (!noteMapMode_) {
        THarmonicaLibrary &library = HarmonicaLibrary();
        THarmonicaLayout *layout = row >= 0 && row < library.Count() ? library.GetLayout(row) : nullptr;
        // The row bounds are brought up to date before the preview receives the layout and asks
        // for a repaint.
        if (layout)
            layout->UpdateRowBounds();
        PaintBox->SetLayout(layout);
        return;
    }
    const TNotenMap *map = maps_ && row >= 0 ? maps_->GetMapFiltered(row, !filter_) : nullptr;
    // Both drum kinds show the drum clef; any other map shows clef 0. With no map selected the
    // staff gets 0 lines.
    const bool drum = map && (map->Kind == nmkDrum || map->Kind == nmkColorDrum);
    TuneGroup->SetAllValues(0, false, drum ? DrumClef : 0, map ? map->nLines : 0, 0, false, false);
    TuneGroup->update();
}

// ---- Page ----

TScoreOption_Transp_Frame::TScoreOption_Transp_Frame(QWidget *parent, TScoreOptionsWork &work)
    : TScoreOptionPage(parent, work)
{
    setObjectName(QStringLiteral("ScoreOption_Transp_Frame"));
    auto *columns = new QHBoxLayout(this);
    AktSystemBox = Build<QGroupBox>(this, "AktSystemBox");
    TrackListBox = Build<QListWidget>(AktSystemBox, "TrackListBox");
    (new QVBoxLayout(AktSystemBox))->addWidget(TrackListBox);
    // Rows are staff indexes of the working section, so the list must keep the order of
    // Work.Staff. The count is read at each painting because the last row is drawn without a
    // neighbour below it.
    ShowTrackItems(*TrackListBox, [this](TWOX_Canvas &canvas, int row, const TRect &rect, bool selected) {
        DrawTrackItem(canvas, Work, row, false, TrackListBox->count(), rect, false, selected);
    });
    columns->addWidget(AktSystemBox);
    TransponierBox = Build<QGroupBox>(this, "TransponierBox");
    auto *grid = new QGridLayout(TransponierBox);
    columns->addWidget(TransponierBox);
    TonartLabel = Build<QLabel>(TransponierBox, "TonartLabel");
    OriginTuneGroup = Build<TTuneGroup>(TransponierBox, "OriginTuneGroup");
    OriginTuneGroup->setMinimumSize(120, 70);
    OriginScrollBar = Build<QScrollBar>(TransponierBox, "OriginScrollBar");
    OriginScrollBar->setOrientation(Qt::Horizontal);
    // The scroll bar's value is the key number itself, so OriginScrollBarChange needs no
    // conversion.
    OriginScrollBar->setRange(0, TTuneGroup::KeyCount - 1);
    OriginScrollBar->setPageStep(2);
    // Right and Up give the next key.
    OriginScrollBar->setInvertedControls(false);
    NeueTonart = Build<QLabel>(TransponierBox, "NeueTonart");
    NewTuneGroup = Build<TTuneGroup>(TransponierBox, "NewTuneGroup");
    NewTuneGroup->setMinimumSize(120, 70);
    TransposeList = Build<QListWidget>(TransponierBox, "TransposeList");
    EnharmonicCheckBox = Build<QCheckBox>(TransponierBox, "EnharmonicCheckBox");
    InstrLabel = Build<QLabel>(TransponierBox, "InstrLabel");
    KeyLabel = Build<QLabel>(TransponierBox, "KeyLabel");
    auto *types = new QGridLayout;
    auto *group = new QButtonGroup(this);
    group->setExclusive(true);
    for (int b = 1; b <= 16; ++b) {
        auto *button = Build<QToolButton>(TransponierBox, "");
        button->setObjectName(QStringLiteral("KeyToolBttn%1").arg(b));
        button->setCheckable(true);
        button->setText(QString::number(b));
        group->addButton(button, b);
        // Seven buttons fill a row: button 7 is at row 0, column 6, button 8 at row 1, column 0,
        // and button 16 at row 2, column 1.
        types->addWidget(button, (b - 1) / 7, (b - 1) % 7);
        KeyToolBttn[size_t(b - 1)] = button;
    }
    // idClicked comes only from the user's clicks, so CheckTypeButton can check a button without
    // running the handler.
    connect(group, &QButtonGroup::idClicked, this, &TScoreOption_Transp_Frame::KeyToolBttnBttnChecked);
    PolyCheck = Build<QCheckBox>(TransponierBox, "PolyCheck");
    HarmonikaFontCheck = Build<QCheckBox>(TransponierBox, "HarmonikaFontCheck");
    NotenMapCheck = Build<QCheckBox>(TransponierBox, "NotenMapCheck");
    NotenMapBtn = Build<QPushButton>(TransponierBox, "NotenMapBtn");
    NotenMapBtn->setText(QStringLiteral("..."));
    NotenMapBtn->setAutoDefault(false);
    MapLabel = Build<QLabel>(TransponierBox, "MapLabel");
    MapAnzeige = Build<TTuneGroup>(TransponierBox, "MapAnzeige");
    MapAnzeige->setMinimumSize(120, 70);
    int row = 0;
    grid->addWidget(TonartLabel, row, 0);
    grid->addWidget(NeueTonart, row++, 1);
    grid->addWidget(OriginTuneGroup, row, 0);
    grid->addWidget(NewTuneGroup, row++, 1);
    grid->addWidget(OriginScrollBar, row, 0);
    grid->addWidget(EnharmonicCheckBox, row++, 1);
    grid->addWidget(TransposeList, row++, 0, 1, 2);
    grid->addWidget(InstrLabel, row++, 0, 1, 2);
    grid->addWidget(KeyLabel, row++, 0, 1, 2);
    grid->addLayout(types, row++, 0, 1, 2);
    grid->addWidget(PolyCheck, row, 0);
    grid->addWidget(HarmonikaFontCheck, row++, 1);
    grid->addWidget(NotenMapCheck, row, 0);
    grid->addWidget(NotenMapBtn, row++, 1);
    grid->addWidget(MapLabel, row, 0);
    grid->addWidget(MapAnzeige, row++, 1);

    // currentRowChanged also fires when the code fills or selects, which is why this connection
    // tests loading_. The check boxes further down use clicked, which setChecked does not send,
    // and need no such test.
    connect(TrackListBox, &QListWidget::currentRowChanged, this, [this] {
        if (!loading_)
            TrackListBoxClick();
    });
    connect(TransposeList, &QListWidget::currentRowChanged, this, [this] {
        if (!loading_)
            TransposeListClick();
    });
    connect(EnharmonicCheckBox, &QCheckBox::clicked, this, &TScoreOption_Transp_Frame::EnharmonicCheckBoxClick);
    connect(OriginScrollBar, &QScrollBar::valueChanged, this, [this](int key) {
        if (!loading_)
            OriginScrollBarChange(key);
    });
    // Voices holds 1 for checked and 0 for unchecked; TrackListBoxClick reads it back by comparing
    // with 1.
    connect(PolyCheck, &QCheckBox::clicked, this, [this](bool on) {
        if (TPrintTrackObject *staff = Current())
            staff->Voices = on ? 1 : 0;
    });
    connect(HarmonikaFontCheck, &QCheckBox::clicked, this, [this](bool on) {
        if (TPrintTrackObject *staff = Current())
            staff->WithHarmFont = on;
    });
    connect(NotenMapCheck, &QCheckBox::clicked, this, &TScoreOption_Transp_Frame::NotenMapCheckClick);
    connect(NotenMapBtn, &QPushButton::clicked, this, &TScoreOption_Transp_Frame::NotenMapBtnClick);
}

void TScoreOption_Transp_Frame::InitPage()
{
    AktSystemBox->setTitle(OptionText(7942));
    NameForReaders(*TrackListBox, 7942);
    TonartLabel->setText(OptionText(7936));
    NeueTonart->setText(OptionText(7937));
    NameForReaders(*TransposeList, 7937);
    EnharmonicCheckBox->setText(OptionText(7939));
    InstrLabel->setText(OptionText(7938));
    KeyLabel->setText(OptionText(7940));
    PolyCheck->setText(OptionText(7941));
    HarmonikaFontCheck->setText(OptionText(13130));
    NotenMapCheck->setText(OptionText(7944));
    MapLabel->setToolTip(OptionText(7943));
    OriginScrollBar->setAccessibleName(OptionText(7936));
    // Filling the list can move its current row. Unguarded, TransposeListClick would then write
    // that row's transposition into the current staff.
    loading_ = true;
    TransposeList->clear();
    std::vector<std::string> lines;
    FillTransposeList(lines, NoteBNamedH());
    for (const std::string &line : lines)
        TransposeList->addItem(ToQString(line));
    loading_ = false;
    FillTrackList();
    // No staff is current until TrackListBoxClick accepts a row, so an empty list leaves the
    // handlers with nothing to write to.
    currentIndex_ = -1;
    if (TrackListBox->count() > 0) {
        // The row is set silently and the handler called by hand, so it runs exactly once even if
        // row 0 was already current.
        loading_ = true;
        TrackListBox->setCurrentRow(0);
        loading_ = false;
        TrackListBoxClick();
    }
    // Row 12 stands for a transposition of 24 - 12 = +12, so the list opens with the octave up at
    // its top.
    if (TransposeList->count() > 12)
        TransposeList->scrollToItem(TransposeList->item(12), QAbstractItemView::PositionAtTop);
}

void TScoreOption_Transp_Frame::RestrictForTapePanel()
{
    // TrackListBoxClick and KeyToolBttnBttnChecked set the enabled state anew for three of these,
    // so they test Work.TapePanel as well; without that the next click would undo this.
    for (QWidget *control : std::initializer_list<QWidget *>{PolyCheck, HarmonikaFontCheck, NotenMapCheck, NotenMapBtn})
        control->setEnabled(false);
}

void TScoreOption_Transp_Frame::FillTrackList()
{
    loading_ = true;
    // The row is read before clear discards it and is selected again only if it still exists.
    // currentIndex_ is left alone.
    const int row = TrackListBox->currentRow();
    TrackListBox->clear();
    for (int i = 0; i < Work.StaffCount(); ++i)
        TrackListBox->addItem(ToQString(Work.Staff(i)->TrackTitle));
    if (row >= 0 && row < TrackListBox->count())
        TrackListBox->setCurrentRow(row);
    // Reset without restoring an earlier value, so a caller that needs the guard has to set it
    // after this call, as InitPage does.
    loading_ = false;
}

void TScoreOption_Transp_Frame::SelectStoredTrack()
{
    // Goes back to the staff last accepted by TrackListBoxClick. The selection is made silently
    // and its handler then called directly, so the controls reload even if the row has not
    // changed.
    if (currentIndex_ < 0 || currentIndex_ >= TrackListBox->count())
        return;
    loading_ = true;
    TrackListBox->setCurrentRow(currentIndex_);
    loading_ = false;
    TrackListBoxClick();
}

TPrintTrackObject *TScoreOption_Transp_Frame::Current() const
{
    // Can be null, so every handler that writes through it tests the result first.
    return Work.Staff(currentIndex_);
}

uint8_t TScoreOption_Transp_Frame::NewKeyForIndex(int item) const
{
    // Rows run from the highest transposition down: row 0 is +24, row 24 is 0 and row 48 is -24.
    return TransposeKey(Work.SongKey, 24 - item, EnharmonicCheckBox->isChecked());
}

void TScoreOption_Transp_Frame::ShowKeys()
{
    OriginTuneGroup->SetAllValues(Work.SongKey, false, 0, 5, 0, true, false);
    OriginTuneGroup->update();
    // Without a selected row the preview uses row 0.
    const uint8_t key = NewKeyForIndex(std::max(0, TransposeList->currentRow()));
    NewTuneGroup->SetAllValues(key, false, 0, 5, 0, true, false);
    NewTuneGroup->update();
    // The choice is offered only when the transposed key is number 1, 2, 7 or 8. Disabling the box
    // changes neither its check nor the staff's Enharm.
    EnharmonicCheckBox->setEnabled(key == 1 || key == 2 || key == 7 || key == 8);
}

void TScoreOption_Transp_Frame::CheckTypeButton(uint8_t keyType)
{
    const int b = KeyTypToButtonIndex(keyType);
    // A staff type without a button leaves the buttons as they are.
    if (b >= 1 && b <= 16)
        KeyToolBttn[size_t(b - 1)]->setChecked(true);
}

void TScoreOption_Transp_Frame::Repaint()
{
    // Both counts are tested because the list may hold more or fewer rows than the section has
    // staves at that moment.
    for (int i = 0; i < TrackListBox->count() && i < Work.StaffCount(); ++i)
        TrackListBox->item(i)->setText(ToQString(Work.Staff(i)->TrackTitle));
    // The rows are painted from the staff data and not only from the item text, so a changed key
    // or clef needs an explicit repaint.
    TrackListBox->viewport()->update();
}

void TScoreOption_Transp_Frame::TrackListBoxClick()
{
    // A row without a staff changes nothing, and the previous staff stays current.
    TPrintTrackObject *staff = Work.Staff(TrackListBox->currentRow());
    if (!staff)
        return;
    currentIndex_ = TrackListBox->currentRow();
    // Setting the scroll bar and the list would otherwise run their handlers and write values back
    // into the staff just being loaded.
    loading_ = true;
    EnharmonicCheckBox->setChecked(staff->Enharm);
    OriginScrollBar->setValue(Work.SongKey);
    // The row is limited to the list's 49 entries. With the handlers held off, a transposition
    // beyond the list is shown at its nearest end while the staff keeps its real value.
    const int item = std::clamp(IndexForTranspose(staff->Transpose), 0, 48);
    TransposeList->setCurrentRow(item);
    // Rows 13 to 31, which are +11 down to -7, are shown with row 12 at the top, so choosing
    // staves with common transpositions does not make the list jump.
    if (item >= 13 && item <= 31)
        TransposeList->scrollToItem(TransposeList->item(12), QAbstractItemView::PositionAtTop);
    loading_ = false;
    // Runs after both the list row and the Enharm box are set, as the new key is worked out from
    // the two controls and not from the staff.
    ShowKeys();
    CheckTypeButton(staff->KeyType);
    // Types 8 and 12 are those PickNoteMap assigns together with a map, so the map controls are
    // locked for them.
    const bool noMap = staff->KeyType == 8 || staff->KeyType == 12 || Work.TapePanel;
    NotenMapCheck->setEnabled(!noMap);
    NotenMapBtn->setEnabled(!noMap);
    PolyCheck->setChecked(staff->Voices == 1);
    // Type 1 is the split staff, for which KeyToolBttnBttnChecked always sets two voices; the box
    // is therefore not offered there.
    PolyCheck->setEnabled(staff->KeyType != 1 && !Work.TapePanel);
    HarmonikaFontCheck->setChecked(staff->WithHarmFont);
    ShowNoteMap();
}

void TScoreOption_Transp_Frame::TransposeListClick()
{
    TPrintTrackObject *staff = Current();
    const int item = TransposeList->currentRow();
    // The current row is -1 when nothing is selected, which would otherwise be stored as a
    // transposition of +25.
    if (!staff || item < 0)
        return;
    // The same formula as in NewKeyForIndex, so the stored value and the previewed key agree.
    staff->Transpose = 24 - item;
    ShowKeys();
    Repaint();
}

void TScoreOption_Transp_Frame::EnharmonicCheckBoxClick()
{
    if (TPrintTrackObject *staff = Current())
        staff->Enharm = EnharmonicCheckBox->isChecked();
    ShowKeys();
    Repaint();
}

void TScoreOption_Transp_Frame::OriginScrollBarChange(int key)
{
    // The key belongs to the song and not to one staff, so each row's preview may change and the
    // whole list is repainted.
    Work.SongKey = uint8_t(std::clamp(key, 0, TTuneGroup::KeyCount - 1));
    ShowKeys();
    Repaint();
}

void TScoreOption_Transp_Frame::KeyToolBttnBttnChecked(int button)
{
    TPrintTrackObject *staff = Current();
    if (!staff || button < 1 || button > 16)
        return;
    const int type = TypeOfButton[size_t(button - 1)];
    // The click has already checked the button, so after the message the one of the staff's real
    // type is checked again.
    if (type < 0) {
        ShowMessageBoxById(this, MsgCaption, 12217, 0);
        CheckTypeButton(staff->KeyType);
        return;
    }
    // Kept to recognise further down that the staff is leaving type 1.
    const uint8_t old = staff->KeyType;
    const bool noMap = button == 11 || button == 16 || Work.TapePanel;
    NotenMapCheck->setEnabled(!noMap);
    NotenMapBtn->setEnabled(!noMap);
    PolyCheck->setEnabled(button != 2 && !Work.TapePanel);
    // Button 2 makes a split staff. Cancelling the dialog keeps the old split key but still
    // switches the type, and a key of 0, stored or chosen, becomes 54.
    if (button == 2) {
        TSplitKeyDlg dialog(this);
        dialog.SetSplitKey(staff->SplitKey);
        if ((RunSplitKey ? RunSplitKey(dialog) : dialog.exec()) == QDialog::Accepted)
            staff->SplitKey = uint8_t(dialog.GetSplitKey());
        if (staff->SplitKey == 0)
            staff->SplitKey = DefaultSplit;
        staff->KeyType = 1;
        PolyCheck->setChecked(true);
        staff->Voices = 1;
    } else if (button == 11) {
        // The type becomes 8 only if a map is really chosen. After a cancelled pick
        // CheckTypeButton returns to the button of the unchanged type.
        PickNoteMap(true);
        CheckTypeButton(staff->KeyType);
    } else {
        staff->KeyType = uint8_t(type);
    }
    // A staff leaving the split type still has its two voices, so the user is asked whether to
    // keep them; the answer 7 sets it back to one. The question is skipped when the box is already
    // unchecked.
    if (old == 1 && staff->KeyType != 1 && PolyCheck->isChecked() && !Work.TapePanel &&
        ShowMessageBoxById(this, 12152, 12234, 4) == 7) {
        PolyCheck->setChecked(false);
        staff->Voices = 0;
    }
    Repaint();
}

void TScoreOption_Transp_Frame::ShowNoteMap()
{
    TPrintTrackObject *staff = Current();
    // This does more than display: it copies the map's line count and NoSign into the staff, so
    // they follow the map each time the staff is selected.
    if (staff && staff->NoteMap) {
        NotenMapCheck->setChecked(true);
        MapAnzeige->show();
        staff->nMapLine = staff->NoteMap->nLines;
        staff->NoSign = staff->NoteMap->NoSign;
        MapLabel->setText(ToQString(staff->NoteMap->MapName));
        // Only type 8 gets the drum clef here, going by the staff's type, whereas the picker goes
        // by the kind of the map.
        MapAnzeige->SetAllValues(0, false, staff->KeyType == 8 ? DrumClef : 0, staff->nMapLine, 0, false, false);
        MapAnzeige->update();
    } else {
        // Without a map only the controls change; resetting the staff's map fields is left to
        // NotenMapCheckClick.
        NotenMapCheck->setChecked(false);
        MapAnzeige->hide();
        MapLabel->clear();
    }
}

void TScoreOption_Transp_Frame::PickNoteMap(bool drumMode)
{
    TPrintTrackObject *staff = Current();
    if (!staff)
        return;
    TNotenMapWahlDlg picker(this, Work.NoteMaps);
    // Drum mode is passed inverted because the picker's flag names the kind to leave out: for a
    // drum staff it is false, and only DrumSound maps are listed. The lookup after the dialog
    // takes drumMode directly, so that the row finds the same map.
    picker.Prepare(0, true, !drumMode);
    if ((RunMapPicker ? RunMapPicker(picker) : picker.exec()) == QDialog::Accepted && picker.Count() > 0) {
        // Nothing changes unless a map is found.
        const TNotenMap *map = Work.NoteMaps ? Work.NoteMaps->GetMapFiltered(picker.GetIndex(), drumMode) : nullptr;
        if (map) {
            // The accordion layout is dropped as the note map takes its place. The staff holds a
            // copy of its own made from the library's map.
            staff->HarmonicaLayout.reset();
            staff->NoteMap = map->CreateCopy();
            staff->MapTyp = map->Kind;
            staff->nMapLine = map->nLines;
            // Type 8 marks a drum staff and 12 one with another note map.
            staff->KeyType = drumMode ? 8 : 12;
        }
    }
    // Runs after a cancelled pick too, which unchecks the box again if the staff still has no map.
    ShowNoteMap();
}

void TScoreOption_Transp_Frame::NotenMapCheckClick()
{
    TPrintTrackObject *staff = Current();
    if (!staff)
        return;
    // These types cannot be switched by the box. The click has already flipped it, so ShowNoteMap
    // sets it back to what the staff really has.
    if (staff->KeyType == 8 || staff->KeyType == 11 || staff->KeyType == 12) {
        ShowNoteMap();
        return;
    }
    if (!NotenMapCheck->isChecked()) {
        // Removing the map also restores the plain staff's values: no map type, five lines and key
        // signs shown.
        staff->NoteMap.reset();
        staff->MapTyp = 0;
        staff->nMapLine = 5;
        staff->NoSign = false;
    } else if (!staff->NoteMap) {
        // PickNoteMap ends with ShowNoteMap itself, so nothing is left to refresh here.
        PickNoteMap(false);
        return;
    }
    ShowNoteMap();
}

void TScoreOption_Transp_Frame::NotenMapBtnClick()
{
    TPrintTrackObject *staff = Current();
    // Unlike the check box, the button opens the picker even when the staff already has a map,
    // which is how one map is exchanged for another.
    if (staff && staff->KeyType != 8 && staff->KeyType != 11 && staff->KeyType != 12)
        PickNoteMap(false);
}
