/*
 * Shows the events of the song's selected parts, or its own global lists, as a filtered list with
 * a tool panel, and wraps that form as a panel of the tape view. The rows are built into rows_,
 * while the model holds only their number and a delegate paints them, so the two must change
 * together. Changes reported by the song lead to a splice, a partial redraw or a full rebuild. A
 * selection made by the user is copied into the song's marks, and marks can be turned back into
 * selected rows. The flag selecting_ keeps selections made by code from being taken for the
 * user's.
 */
#include "sequencer/eventlist/eventform.h"

#include "controls/buttons/checkbox.h"
#include "controls/controlstyle.h"
#include "controls/flatpaint.h"
#include "controls/panels/farbverlauf.h"
#include "controls/buttons/speedbttn.h"
#include "dialogs/pickers/libraryrows.h"
#include "document/markedlist.h"
#include "document/song.h"
#include "editing/windowstate.h"
#include "foundation/codepage.h"
#include "foundation/colors.h"
#include "foundation/translate.h"
#include "platform/canvas/canvas.h"
#include "platform/canvas/surfaces.h"
#include "sequencer/eventlist/eventtooldlg.h"
#include "sequencer/seqsettings.h"
#include "sequencer/tapeform.h"
#include "sequencer/tapepanel.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/events/collections.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <optional>

namespace {

// The colours are written blue, green, red: in 0xD8DEE0 the lowest byte E0 is the red 224 and the
// highest, D8, the blue 216.
constexpr uint32_t FormColour = 0xD8DEE0;       // (224,222,216)
constexpr uint32_t CaptionColour = 0x6A6D6E;    // (110,109,106)
constexpr uint32_t CaptionColour2 = 0x949DA0;   // (160,157,148)
constexpr int ListTop = 70;
constexpr int ToolPanelHeight = 152;

// Ties one filter to its check box: the setting that stores it, the text number of its caption and
// its first position. LayoutFilterBoxes replaces that position as soon as the form is laid out.
struct TFilterBox {
    TEventFilter Filter;
    SettingId Setting;
    int32_t Caption;
    int X;
    int Y;
};
// The order here is the order on screen, row by row. boxes_ is indexed by the filter value
// instead, so entries can be reordered without touching the stored settings.
constexpr TFilterBox FilterBoxes[] = {
    {efNotes, sidEventNotes, 6021, 5, 18},          {efControllers, sidEventControllers, 6045, 70, 18},
    {efChords, sidEventChords, 6084, 130, 17},      {efGlobal, sidEventGlobal, 6083, 190, 18},
    {efPrograms, sidEventPrograms, 6081, 5, 33},    {efPitchBend, sidEventPitchBend, 6082, 70, 33},
    {efSysex, sidEventSysex, 6055, 130, 33},        {efLyrics, sidEventLyrics, 6022, 190, 34},
};

QString Q(const std::string &text)
{
    // Each byte becomes the character of the same Latin-1 code, so the byte FC is shown as a u
    // with two dots.
    return QString::fromLatin1(text.c_str());
}

// Gives the kind of mark for a row's event, or 0 when the status has none; MarkSelectedEvents then
// uses mkMidi. Tempo is tested first, because it is not told apart by its status.
uint8_t MarkKindOf(const TEditObj &row)
{
    if (row.IsTempo())
        return 16;
    switch (StatusOf(row.Status)) {
    case 0x90: return mkMidi;
    case 0xA0:
    case 0xD0: return 14;
    case 0xB0: return 12;
    case 0xC0: return 15;
    case 0xE0: return 13;
    default: return 0;
    }
}

}  // namespace

TEventListHost::~TEventListHost() = default;

// ---- The model ------------------------------------------------------------------

int TEventRowModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat, so an item has no rows beneath it.
    return parent.isValid() ? 0 : count_;
}

QVariant TEventRowModel::data(const QModelIndex &index, int role) const
{
    // The rows are painted; an item only needs a width to be laid out.
    if (role == Qt::AccessibleTextRole && Describe)
        return Describe(index.row());
    return role == Qt::DisplayRole ? QVariant(QStringLiteral(" ")) : QVariant();
}

void TEventRowModel::Reset(int count)
{
    // A reset makes the view drop its selection, current row and layout. The form calls it after
    // rows_ was replaced, so the new count matches the rows the delegate will paint.
    beginResetModel();
    count_ = count;
    endResetModel();
}

// ---- The form ---------------------------------------------------------------------

TEventForm::TEventForm(QWidget *parent, TEventListHost &host) : QWidget(parent), host_(host)
{
    setObjectName("EventEditor");
    setAutoFillBackground(true);
    resize(283, 501);

    caption_ = new TWOXFarbverlauf(this);
    caption_->SetColor(CaptionColour);
    caption_->SetColor2(CaptionColour2);
    caption_->SetGrafic(true);
    connect(caption_, &TWOXFarbverlauf::OnClick, this, [this] { WOXFarbverlaufClick(); });

    for (const TFilterBox &f : FilterBoxes) {
        auto *box = new TC2_CheckBox(this);
        box->setGeometry(f.X, f.Y, 56, 16);
        // The box is checked before the signal is connected, since NotenOnBoxClick needs the list,
        // model and labels, which do not exist yet.
        box->SetChecked(true);
        connect(box, &TC2_CheckBox::OnChange, this, [this] { NotenOnBoxClick(); });
        boxes_[f.Filter] = box;
    }

    infoPanel_ = new QWidget(this);
    infoPanel_->setGeometry(4, 50, 278, 18);
    trackLabel_ = new QLabel(infoPanel_);
    trackLabel_->move(8, 3);
    countLabel_ = new QLabel(infoPanel_);
    countLabel_->move(128, 3);

    list_ = new QListView(this);
    list_->setObjectName("EventListBox");
    list_->setUniformItemSizes(true);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    model_ = new TEventRowModel(list_);
    // Gives screen readers the position and track of a row, as the display text is a single space.
    // The row is checked against rows_ because the model itself knows only a count.
    model_->Describe = [this](int row) {
        if (!song_ || row < 0 || size_t(row) >= rows_.size())
            return QString();
        const TEditObj &r = rows_[size_t(row)];
        std::string bar, beat, rest;
        TEventRowPainter::PositionTexts(*song_, r.Tick, bar, beat, rest);
        std::string text = bar + ":" + beat + ":" + rest;
        if (r.Track > 0)
            text += " " + TranslateE(7331) + " " + std::to_string(r.Track);
        return ToQString(text);
    };
    list_->setModel(model_);
    list_->setAccessibleName(ToQString(TranslateE(6020)));
    list_->verticalScrollBar()->setAccessibleName(ToQString(TranslateE(14911)));
    list_->horizontalScrollBar()->setAccessibleName(ToQString(TranslateE(14910)));
    delegate_ = new TLibraryRowDelegate(
        list_, TEventRowPainter::RowHeight, [this](TWOX_Canvas &canvas, int row, const TRect &rect, bool selected) {
            // Painting is skipped for a row that rows_ does not hold, so a request that comes
            // without a song draws nothing.
            if (song_ && row >= 0 && size_t(row) < rows_.size())
                painter_.Paint(canvas, *song_, rows_[size_t(row)], rect, selected, host_.Library());
        });
    list_->setItemDelegate(delegate_);
    // Key presses arrive at the list but wheel events at its viewport, so the filter is installed
    // on both.
    list_->installEventFilter(this);
    list_->viewport()->installEventFilter(this);
    // The connection comes after setModel, which gives the view a new selection model; one made
    // earlier would hear nothing.
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { ListSelectionChanged(); });

    toolPanel_ = new QWidget(this);
    toolPanel_->setObjectName("ToolPanel");
    auto button = [this](const char *name) {
        auto *b = new TC2_SpeedBttn(toolPanel_);
        b->setObjectName(name);
        return b;
    };
    insertSpeed_ = button("InsertEventSpeed");
    editSpeed_ = button("EditSpeed");
    copySpeed_ = button("CopySpeed");
    copyIncBttn_ = button("CopyIncBttn");
    deleteSpeed_ = button("DeleteSpeed");
    // Inserting needs no selection, so it is the only one of these buttons that starts enabled.
    insertSpeed_->setEnabled(true);
    copyIncBttn_->setEnabled(false);
    editSpeed_->setEnabled(false);
    copySpeed_->setEnabled(false);
    deleteSpeed_->setEnabled(false);
    connect(copySpeed_, &TC2_SpeedBttn::OnClick, this, [this] { CopySpeedClick(); });
    connect(deleteSpeed_, &TC2_SpeedBttn::OnClick, this, [this] { DelEventBtnClick(); });
    connect(insertSpeed_, &TC2_SpeedBttn::OnClick, this, [this] { InsertEventSpeedClick(); });
    connect(copyIncBttn_, &TC2_SpeedBttn::OnClick, this, [this] { CopyIncBttnClick(); });
    connect(list_, &QListView::doubleClicked, this, [this] {
        // The flag is false only while a dialog opened by double-click runs, so the code behind it
        // can tell the two ways apart. It must be set back afterwards, as the button itself does
        // not set it.
        dialogFromButton_ = false;
        if (SelectedRows().size() == 1)
            EditEventBtnClick();
        dialogFromButton_ = true;
    });
    BuildToolPanel();

    {
        // The painter needs a canvas to measure its texts, and a one-pixel image is enough for
        // that before anything is shown.
        QImage probe(1, 1, QImage::Format_ARGB32_Premultiplied);
        TBitmap_Canvas canvas(&probe);
        painter_.Measure(canvas);
    }
    // These calls use the labels, edits and buttons made by BuildToolPanel and must stay after it.
    // The direct resizeEvent, which ignores its argument, lays everything out at once.
    ApplyColours();
    TranslateCaptions();
    resizeEvent(nullptr);
}

void TEventForm::ApplyColours()
{
    // The form's cream and grey labels on a light desktop; a dark one keeps
    // its own window and text colours, and the rows then follow it.
    const QPalette palette = FormPalette(this, FormColour);
    const bool dark = ControlColors(palette).Dark;
    setPalette(palette);
    // The labels stand on the form's own grey, in the form's text colour (66,65,60).
    for (QLabel *label : {trackLabel_, countLabel_, labelPosition_, labelEditFunction_, functionLabels_[0],
                          functionLabels_[1], functionLabels_[2]}) {
        QPalette lp = palette;
        if (!dark)
            lp.setColor(QPalette::WindowText, ColorFromWin(0x3C4142));   // (66,65,60)
        label->setPalette(lp);
    }
    ColourPanelEdits();
}

void TEventForm::changeEvent(QEvent *event)
{
    // ApplyColours sets the form's palette, which raises a palette change of its own; the flag
    // applyingColours_ is passed along for this case.
    QWidget::changeEvent(event);
    FollowPaletteChange(*event, applyingColours_, [this] { ApplyColours(); });
}

TEventForm::~TEventForm()
{
    // The list's palette closes with it.
    if (TEventToolDlg::Open && TEventToolDlg::Open->Owner == this)
        delete TEventToolDlg::Open;
    // Edits losing the focus while the form goes apply nothing.
    panelQuiet_ = true;
    // The edits are child widgets and outlive this destructor's body. With the filter still
    // installed, their last events would reach a form that is already partly destroyed.
    for (QLineEdit *edit : posEdits_)
        edit->removeEventFilter(this);
    editFunction_->removeEventFilter(this);
}

int32_t TEventForm::TicksPerQuarter() const
{
    // Never below 1, so it can be used as a divisor; without a song a quarter counts 96 ticks.
    return song_ ? std::max<int32_t>(song_->ppQTickerRes, 1) : 96;
}

void TEventForm::TranslateCaptions()
{
    caption_->SetCaption(TranslateE(6020));
    for (const TFilterBox &f : FilterBoxes)
        boxes_[f.Filter]->SetCaption(TranslateE(f.Caption));
    editSpeed_->SetCaption(TranslateE(6023) + "...");
    copySpeed_->SetCaption(TranslateE(6024));
    deleteSpeed_->SetCaption(TranslateE(6030));
    copyIncBttn_->SetCaption("+");
    copyIncBttn_->setToolTip(Q(TranslateE(6086)));
    insertSpeed_->SetCaption(Translate(6088, ".Event einf\xFCgen.") + "...");
    labelPosition_->setText(Q(TranslateE(14960)));
    positionBttn_->SetCaption("...");
    functionBttn_->SetCaption("...");
    pitchZeroBttn_->SetCaption(TranslateE(14967));
    insMsbBttn_->SetCaption(TranslateE(14968));
    insLsbBttn_->SetCaption(TranslateE(14969));
    painter_.Translate();
    if (TEventToolDlg::Open && TEventToolDlg::Open->Owner == this)
        TEventToolDlg::Open->TranslateCaptions();
    // The track and count texts contain translated words and are built anew, which needs a song.
    if (song_)
        UpdateCountAndButtons();
    // The rows are painted with the painter's own texts, so they must be drawn again after it was
    // translated.
    list_->viewport()->update();
}

void TEventForm::SetCaptionActive(bool active)
{
    caption_->SetActive(active);
}

int TEventForm::LayoutFilterBoxes(int width)
{
    // The filters in rows of four columns, each as wide as its caption needs;
    // more rows where the list is narrower than their captions. Returns the
    // bottom of the last row.
    const int captionBottom = caption_->height();
    // The widest caption sets the column width. For a width of 278 and captions up to 60 pixels,
    // 273 / 60 gives four columns, 68 pixels apart, and two rows; with captions of 100 there are
    // two columns, 136 apart, and four rows.
    int column = 0;
    for (const TFilterBox &f : FilterBoxes)
        column = std::max(column, boxes_[f.Filter]->sizeHint().width());
    const int perRow = std::clamp((width - 5) / std::max(column, 1), 1, 4);
    const int rowHeight = std::max(15, boxes_[efNotes]->sizeHint().height());
    int bottom = captionBottom;
    for (size_t i = 0; i < std::size(FilterBoxes); ++i) {
        const TFilterBox &f = FilterBoxes[i];
        const int at = int(i) % perRow;
        const int row = int(i) / perRow;
        const QRect place(5 + at * std::max(column, (width - 5) / perRow), captionBottom + 3 + row * rowHeight, column,
                          rowHeight);
        boxes_[f.Filter]->setGeometry(place);
        // QRect::bottom() is the last row of pixels inside the rectangle, so 1 is added to get the
        // first one below it.
        bottom = std::max(bottom, place.bottom() + 1);
    }
    return bottom;
}

QSize TEventForm::minimumSizeHint() const
{
    // Each half of the tool panel holds its widest caption or label.
    const QFontMetrics metrics(ControlFont(font()));
    const int pad = 2 * (1 + FocusMarkWidth) + 6;
    const auto caption = [&](const TC2_SpeedBttn *b) { return metrics.horizontalAdvance(Q(b->Caption())) + pad; };
    // The copy button shares its half with the small increment button, whose width and gap are
    // added to its caption.
    int half = std::max({caption(insertSpeed_), caption(editSpeed_), caption(deleteSpeed_),
                         caption(copySpeed_) + ScaledPixels(21, FontScale(font())) + 4});
    // findChildren also returns labels from other panels, so only direct children of the tool
    // panel count.
    for (const QLabel *label : findChildren<QLabel *>())
        if (label->parentWidget() == toolPanel_ && !label->text().isEmpty())
            half = std::max(half, label->fontMetrics().horizontalAdvance(label->text()) + 2);
    const int countRoom = trackLabel_->sizeHint().width() + 8 + countLabel_->sizeHint().width() + 4;
    // This reverses the split in resizeEvent, where half = (width - 5 - 10) / 2, hence twice the
    // half plus 15. The width must also hold the track and count labels side by side.
    return {std::max(2 * half + 15, countRoom + 5), QWidget::minimumSizeHint().height()};
}

void TEventForm::resizeEvent(QResizeEvent *)
{
    // The layout runs from the top down: caption, filters, info line, then the list, which takes
    // what the tool panel at the bottom leaves. Each part starts from the measured end of the one
    // above, so larger fonts push the list down instead of covering it.
    const int W = width();
    const int H = height();
    // The panels grow with the font.
    scale_ = FontScale(font());
    const auto s = [this](int pixels) { return ScaledPixels(pixels, scale_); };
    caption_->setGeometry(4, 0, W - 4, std::max(15, caption_->fontMetrics().height() + 2));
    const int filtersBottom = LayoutFilterBoxes(W - 5);
    const int infoHeight = std::max(18, infoPanel_->fontMetrics().height() + 4);
    infoPanel_->setGeometry(0, std::max(50, filtersBottom + 2), W - 5, infoHeight);
    // The count follows the track's number, at its column where there is room.
    trackLabel_->adjustSize();
    countLabel_->adjustSize();
    // The count stands at column 128 but moves left when its text would run past the edge. The
    // next line keeps it at least 8 pixels behind the track label.
    const int countLeft = std::min(128, infoPanel_->width() - countLabel_->width() - 4);
    countLabel_->move(std::max(countLeft, trackLabel_->x() + trackLabel_->width() + 8), trackLabel_->y());
    const int listTop = std::max(ListTop, infoPanel_->y() + infoHeight + 2);
    const int panelHeight = s(ToolPanelHeight);
    toolPanel_->setGeometry(4, H - panelHeight - 2, W - 5, panelHeight);
    // On a very low form the space left can be negative, so the height stops at 0.
    list_->setGeometry(0, listTop, W - 5, std::max(0, H - listTop - panelHeight - 2));
    list_->doItemsLayout();
    // At scale 1 and a width of 283, h is (278 - 10) / 2 = 134: the copy button takes 0 to 113,
    // the increment button 117 to 138, and the right half starts at 140.
    const int h = (infoPanel_->width() - 10) / 2;
    const int incWidth = s(21);
    copySpeed_->setGeometry(0, s(126), std::max(0, h - incWidth), s(21));
    copyIncBttn_->setGeometry(h - incWidth + 4, s(126), incWidth, s(21));
    insertSpeed_->setGeometry(0, s(104), h, s(21));
    deleteSpeed_->setGeometry(h + 6, s(126), h, s(21));
    editSpeed_->setGeometry(h + 6, s(104), h, s(21));
    LayoutToolPanel();
}

// ---- Filters ----------------------------------------------------------------------

TEventFilters TEventForm::Filters() const
{
    // The index is the filter value itself, so boxes_ and TEventFilters must use the same order.
    TEventFilters filters{};
    for (size_t i = 0; i < filters.size(); ++i)
        filters[i] = boxes_[i]->Checked();
    return filters;
}

void TEventForm::SetFilter(TEventFilter filter, bool on)
{
    boxes_[filter]->SetChecked(on);
    NotenOnBoxClick();
}

void TEventForm::LoadFilters()
{
    // Sets the boxes without building rows itself. The panel calls it before a song is set, so
    // that the first rows already follow the stored filters.
    for (const TFilterBox &f : FilterBoxes)
        boxes_[f.Filter]->SetChecked(SeqBoolSetting(f.Setting));
}

void TEventForm::SaveFilters() const
{
    for (const TFilterBox &f : FilterBoxes)
        SetSeqBoolSetting(f.Setting, boxes_[f.Filter]->Checked());
}

void TEventForm::NotenOnBoxClick()
{
    // The rows come first, since the count and the buttons are taken from them.
    BuildRows();
    UpdateCountAndButtons();
    WOXFarbverlaufClick();
}

void TEventForm::WOXFarbverlaufClick()
{
    // Using the list makes it the active panel of the tape view; a host that is not the sequencer
    // is not asked.
    caption_->SetActive(true);
    if (host_.IsSequencer())
        host_.Activate();
}

// ---- Song and rows ------------------------------------------------------------------

void TEventForm::SetSong(const TTapeSong *song)
{
    // The old subscription ends before the song is exchanged, so no change of the former song is
    // heard with the new one in place.
    subscription_.Reset();
    song_ = song;
    const int32_t stored = SeqIntSetting(sidEventCopyIncrement);
    // Without a stored increment an eighth of a quarter note is used: 96 ticks per quarter give
    // 12.
    copyIncrement_ = stored > 0 ? stored : TicksPerQuarter() / 8;
    if (song_)
        subscription_ = song_->Changes.Subscribe([this](const TSongChange &change) { HearChange(change); });
    BuildRows();
    if (song_)
        UpdateCountAndButtons();
    update();
}

// Decides how much work a change needs. Changes that cannot affect the shown rows are dropped,
// pure note changes are spliced into the rows if possible, and the rest goes through RefreshList.
void TEventForm::HearChange(const TSongChange &change)
{
    // The rows show the selected parts' events and the song's own lists.
    if (!change.Has(saParts | saNotes | saPartEvents | saLyrics | saGlobalMaps | saTexts | saSongEvents))
        return;
    // Events of parts on tracks where no part is shown leave the rows as they are.
    if (change.Only(saNotes | saPartEvents | saLyrics) && !change.Tracks.empty() &&
        std::none_of(change.Tracks.begin(), change.Tracks.end(), [this](int32_t track) {
            // A track that cannot be found counts as shown, so in doubt the list is refreshed
            // rather than left out of date.
            const TTrackHeader *header = song_->Track(track);
            if (!header)
                return true;
            for (int i = 0; i < header->Parts->Count(); ++i)
                if (header->Parts->Part(i)->Selected)
                    return true;
            return false;
        }))
        return;
    // SpliceChangedParts may decline by returning false, and the full refresh then takes over.
    if (change.NotesOnly() && SpliceChangedParts(change.Parts))
        return;
    RefreshList();
}

// Builds rows_ from the song and the filters. True means the model was kept, and with it
// selection, current row and scroll position; false means it was reset and the caller has to
// restore them. Keeping it requires changedOnly and an unchanged number of rows.
bool TEventForm::BuildRows(bool changedOnly)
{
    const bool wasSelecting = selecting_;
    // The model's reset must not look like a selection by the user. The former value is put back
    // at the end, so the method also works inside a caller that has set the flag already.
    selecting_ = true;
    if (song_) {
        TEventRows built = BuildEventRows(*song_, Filters());
        if (changedOnly && built.Rows.size() == rows_.size()) {
            // As many rows as before: only those that show something else are drawn again.
            size_t first = 0, last = rows_.size();
            // Equal rows are skipped from both ends. If rows 3 and 6 of ten differ, first becomes
            // 3 and last 7, and rows 3 to 6 are redrawn, including the equal ones between them. If
            // nothing differs, the range is empty.
            while (first < last && rows_[first] == built.Rows[first])
                ++first;
            while (last > first && rows_[last - 1] == built.Rows[last - 1])
                --last;
            rows_ = std::move(built.Rows);
            partCount_ = built.PartCount;
            firstTrack_ = built.FirstTrack;
            RedrawRows(first, last);
            selecting_ = wasSelecting;
            return true;
        }
        rows_ = std::move(built.Rows);
        partCount_ = built.PartCount;
        firstTrack_ = built.FirstTrack;
    } else {
        rows_.clear();
        partCount_ = 0;
        firstTrack_ = -1;
    }
    model_->Reset(int(rows_.size()));
    // Laid out now, so that the scroll position and current row can be set at once.
    list_->doItemsLayout();
    selecting_ = wasSelecting;
    return false;
}

void TEventForm::RebuildList()
{
    BuildRows();
    UpdateCountAndButtons();
}

void TEventForm::SetStyleMakerMode()
{
    styleMaker_ = true;
    RebuildList();
    // The boxes are only disabled. Filters() reads their check state, so they go on filtering as
    // they were last set.
    for (TEventFilter f : {efChords, efGlobal, efPrograms, efSysex, efLyrics})
        boxes_[f]->setEnabled(false);
}

std::string TEventForm::TrackText() const
{
    // No part, one part and several parts are three cases: the song's own lists, the number of the
    // single track, and "xx" even if the parts lie on the same track.
    if (partCount_ == 0)
        return TranslateE(6039) + ": " + TranslateE(6083);
    if (partCount_ == 1)
        return TranslateE(6039) + ": " + std::to_string(firstTrack_);
    return TranslateE(6039) + ": xx";
}

std::string TEventForm::CountText() const
{
    return TranslateE(6038) + ": " + std::to_string(rows_.size());
}

void TEventForm::UpdateCountAndButtons()
{
    if (!song_)
        return;
    trackLabel_->setText(Q(TrackText()));
    trackLabel_->adjustSize();
    countLabel_->setText(Q(CountText()));
    countLabel_->adjustSize();
    const size_t selected = SelectedRows().size();
    editSpeed_->setEnabled(selected == 1 && CurrentRow() >= 0);
    // Both copy buttons are switched off here; only ListSelectionChanged, which knows the kind of
    // the current row, enables them.
    copySpeed_->setEnabled(false);
    copyIncBttn_->setEnabled(false);
    deleteSpeed_->setEnabled(selected > 0);
    if (TEventToolDlg::Open && TEventToolDlg::Open->Owner == this) {
        const TPart *last = nullptr;
        // The tool dialog depends on how many parts are selected, so it is updated with the list
        // it belongs to.
        TEventToolDlg::Open->EnableButtons(song_->CountSelectedParts(last), styleMaker_);
    }
}

void TEventForm::RefreshList()
{
    const int item = CurrentRow();
    const int top = TopRow();
    std::optional<TEditObj> current;
    // The event is copied, because BuildRows replaces rows_ and a reference into it would dangle.
    if (item >= 0)
        current = rows_[size_t(item)];
    // Rows kept in the model keep their selection, current row and scroll position.
    const bool kept = BuildRows(true);
    // Kept rows also keep their selection, which must not survive when there was no current row.
    if (kept && item < 0)
        list_->selectionModel()->clearSelection();
    UpdateCountAndButtons();
    if (kept || rows_.empty())
        return;
    // The current row stays on its event where the rows still hold it.
    if (item >= 0) {
        const int same = RowOfEvent(rows_, *current);
        // If the event is gone, the row at the same place is taken, or the last one: item 12 in a
        // list now ten rows long becomes 9.
        SelectOnly(same >= 0 ? same : std::min(item, int(rows_.size()) - 1));
    }
    // The scroll position is restored last, since SelectOnly scrolls to its row.
    if (top < int(rows_.size()))
        SetTopRow(top);
}

void TEventForm::MakeCurrent(int row)
{
    if (rows_.empty())
        return;
    // The row is brought into range, so a caller may pass one beyond the end, for example after a
    // deletion.
    SelectOnly(std::clamp(row, 0, int(rows_.size()) - 1));
}

// ---- Selection ----------------------------------------------------------------------

int TEventForm::CurrentRow() const
{
    const QModelIndex index = list_->currentIndex();
    return index.isValid() ? index.row() : -1;
}

std::vector<int> TEventForm::SelectedRows() const
{
    std::vector<int> rows;
    for (const QModelIndex &index : list_->selectionModel()->selectedIndexes())
        rows.push_back(index.row());
    // Qt returns the selected indexes in no fixed order. SetPlayPosition compares the result with
    // a list of one row, and MarkSelectedEvents adds marks in this order.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TEventForm::SelectOnly(int row)
{
    SelectRows({row}, row);
}

// Selects rows on behalf of the code. Since selecting_ silences ListSelectionChanged, the song's
// marks stay untouched and no note sounds; the buttons and the tool panel are therefore updated
// here. Rows out of range are ignored.
void TEventForm::SelectRows(const std::vector<int> &rows, int current)
{
    const bool wasSelecting = selecting_;
    selecting_ = true;
    QItemSelection selection;
    for (int r : rows)
        if (r >= 0 && r < int(rows_.size()))
            selection.select(model_->index(r), model_->index(r));
    list_->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    if (current >= 0 && current < int(rows_.size())) {
        // NoUpdate moves the current row without changing the selection just made.
        list_->selectionModel()->setCurrentIndex(model_->index(current), QItemSelectionModel::NoUpdate);
        list_->scrollTo(model_->index(current));
    }
    selecting_ = wasSelecting;
    UpdateCountAndButtons();
    SetupPanel();
}

int TEventForm::TopRow() const
{
    // The row under the list's upper left corner is the top row; an empty list gives 0.
    const QModelIndex index = list_->indexAt(QPoint(1, 1));
    return index.isValid() ? index.row() : 0;
}

void TEventForm::SetTopRow(int row)
{
    if (row >= 0 && row < int(rows_.size()))
        list_->scrollTo(model_->index(row), QAbstractItemView::PositionAtTop);
}

void TEventForm::ClearRowSelection()
{
    const bool wasSelecting = selecting_;
    selecting_ = true;
    // This removes only the selection. The current row remains, so CurrentRow() can still return a
    // row while nothing is selected.
    list_->selectionModel()->clearSelection();
    selecting_ = wasSelecting;
    UpdateCountAndButtons();
    SetupPanel();
}

void TEventForm::ListSelectionChanged()
{
    // Only selections by the user go on from here; those made by the code have set selecting_.
    if (selecting_ || !song_)
        return;
    WOXFarbverlaufClick();
    const std::vector<int> selected = SelectedRows();
    deleteSpeed_->setEnabled(!selected.empty());
    editSpeed_->setEnabled(selected.size() == 1);
    copySpeed_->setEnabled(false);
    const int current = CurrentRow();
    // The panel always shows the current row.
    SetupPanel();
    // When the last row is deselected, the song's marks stay as they were.
    if (current < 0 || selected.empty())
        return;
    // Marking hides the editors' selections first, so ShowEditorSelections below must come after
    // it to show the new marks.
    MarkSelectedEvents();
    const TEditObj &row = rows_[size_t(current)];
    bool copyable = false;
    switch (row.Kind) {
    case erChord:
    case erLyric: copyable = true; break;
    case erChannel: copyable = true; break;
    // Meta events can be copied from the song's own lists, where no part is shown; within parts
    // only types 3 and 4 can.
    case erMeta: copyable = partCount_ == 0 || row.MetaType == 3 || row.MetaType == 4; break;
    default: break;
    }
    if (row.Kind == erNote || row.Kind == erChannel)
        host_.ShowEditorSelections();
    // A clicked note sounds; the panel shows it whether it sounds or not.
    if (row.Kind == erNote && selected.size() == 1)
        AuditionNote(row.Data1, row.Data2);
    copySpeed_->setEnabled(copyable);
    copyIncBttn_->setEnabled(copyable);
}

// Replaces the song's marks with the selected notes and channel events; other kinds of row leave
// no mark. SelectMarkedEvents goes the opposite way.
void TEventForm::MarkSelectedEvents()
{
    host_.HideEditorSelections();
    TMarkedList &marks = SongMarks(*song_);
    marks.ClearItems();
    for (int index : SelectedRows()) {
        const TEditObj &row = rows_[size_t(index)];
        if (row.Kind != erNote && row.Kind != erChannel)
            continue;
        const uint8_t kind = MarkKindOf(row);
        std::unique_ptr<TMarkedMidiObj> mark;
        // Tempo belongs to the song and not to a part, so its mark keeps the absolute tick and has
        // -1 for part and track.
        if (row.IsTempo())
            mark = std::make_unique<TMarkedMidiObj>(kind, row.Tick, row.Msg, -1, row.Tick, -1);
        else {
            const int partIndex = PartIndexOf(*song_, row.Track, row.Part);
            // A part no longer found in the song gives a negative index, and the row is passed
            // over before its part is used.
            if (row.Track < 0 || partIndex < 0)
                continue;
            // Marks count ticks from the start of their part: an event at 1920 in a part starting
            // at 1536 is marked at 384.
            const int32_t tick = row.Tick - row.Part->PartStart;
            // A note's mark holds its note-off tick, as the note grid marks notes.
            const int32_t second = row.Kind == erNote && row.OffTick >= 0 ? row.OffTick - row.Part->PartStart : tick;
            mark = std::make_unique<TMarkedMidiObj>(kind == 0 ? uint8_t(mkMidi) : kind, tick, row.Msg, partIndex, second,
                                                    row.Track);
            mark->LineIndex = row.Track;
            mark->BarIndex = partIndex;
        }
        mark->Status = row.Status;
        mark->Data1 = row.Data1;
        mark->Data2 = row.Data2;
        mark->Spare = index;
        marks.Add(std::move(mark));
    }
}

void TEventForm::SelectMarkedEvents()
{
    if (!song_)
        return;
    std::vector<int> rows;
    const TMarkedList &marks = song_->MarkedList;
    for (int i = 0; i < marks.Count(); ++i) {
        auto *mark = dynamic_cast<const TMarkedMidiObj *>(marks.Marked(i));
        if (!mark)
            continue;
        // Marks whose event the filters hide, or whose part is not shown, have no row and are
        // skipped.
        const int row = FindRowOfMark(*song_, rows_, *mark);
        if (row >= 0)
            rows.push_back(row);
    }
    if (rows.empty()) {
        ClearRowSelection();
        return;
    }
    // The row of the first mark becomes current, which need not be the topmost one.
    SelectRows(rows, rows.front());
}

void TEventForm::SetPlayPosition(int32_t tick)
{
    if (rows_.empty())
        return;
    // While a panel edit is under way its row stays current: the edit
    // applies to the row it shows.
    if (IsEditingPanel())
        return;
    const int row = RowAtPosition(rows_, tick);
    // During playback most calls find the same row; stopping here avoids selecting it and filling
    // the panel again each time.
    if (row < 0 || (row == CurrentRow() && SelectedRows() == std::vector<int>{row}))
        return;
    SelectOnly(row);
}

void TEventForm::MouseWheel(int delta, QPoint screenPoint)
{
    const QRect area(list_->mapToGlobal(QPoint(0, 0)), list_->size());
    // The point is in screen coordinates and must lie over the list, so a wheel turned elsewhere
    // does not scroll it.
    if (!area.contains(screenPoint) || rows_.empty())
        return;
    // Each call moves one row whatever the size of delta; only its sign counts, and a positive one
    // scrolls up.
    SetTopRow(std::clamp(TopRow() + (delta > 0 ? -1 : 1), 0, int(rows_.size()) - 1));
}

bool TEventForm::KeyPress(int key)
{
    if (key != Qt::Key_Period && key != Qt::Key_Delete)
        return false;
    // The focus test keeps a period typed into one of the panel's edits from deleting events.
    // False lets the key travel on.
    if (!deleteSpeed_->isEnabled() || !list_->hasFocus())
        return false;
    DelEventBtnClick();
    return true;
}

void TEventForm::keyPressEvent(QKeyEvent *event)
{
    // Delete and the period with a modifier are other keys.
    const bool plain = !(event->modifiers() & ~Qt::KeypadModifier);
    if (!plain || !KeyPress(event->key()))
        QWidget::keyPressEvent(event);
}

bool TEventForm::eventFilter(QObject *watched, QEvent *event)
{
    // The panel's edits share this filter and are asked first.
    if (PanelEditEvent(watched, event))
        return true;
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && SelectedRows().size() == 1) {
            EditEventBtnClick();
            return true;
        }
        // The result of KeyPress decides whether the key is consumed; an unused one goes on to the
        // list.
        if ((key->key() == Qt::Key_Period || key->key() == Qt::Key_Delete) && key->modifiers() == Qt::NoModifier)
            return KeyPress(key->key());
    }
    if (watched == list_->viewport() && event->type() == QEvent::Wheel) {
        // One row per notch of 120; finer wheels add up to notches.
        auto *wheel = static_cast<QWheelEvent *>(event);
        // The remainder is kept between events: three steps of 40 scroll one row, and a step of
        // 300 scrolls two and leaves 60.
        wheelRest_ += wheel->angleDelta().y();
        for (; wheelRest_ >= 120; wheelRest_ -= 120)
            MouseWheel(1, wheel->globalPosition().toPoint());
        for (; wheelRest_ <= -120; wheelRest_ += 120)
            MouseWheel(-1, wheel->globalPosition().toPoint());
        // The event is consumed, as the list would otherwise scroll a second time by its own rule.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- The tape view's panel -------------------------------------------------------------

namespace {

// Stands between the tape view and the form in both directions: calls to the panel go to the form,
// and the form's requests as TEventListHost go to the tape view. This keeps the form itself
// independent of the tape view.
class TEventListPanel : public TTapePanel, public TEventListHost {
public:
    TEventListPanel(QWidget *parent, TTapeForm &tape) : tape_(tape), form_(new TEventForm(parent, *this))
    {
        form_->LoadFilters();
        form_->show();
    }
    // The form also has a Qt parent, so the panel must be destroyed before that parent, which
    // would otherwise delete the form first.
    ~TEventListPanel() override { delete form_; }

    // ---- The panel ----
    QWidget *Widget() override { return form_; }
    uint8_t Number() const override { return tpEventList; }
    // The form keeps the song const.
    void SetSong(const TTapeSong *song) override { form_->SetSong(song); }
    void SetCaptionActive(bool active) override { form_->SetCaptionActive(active); }
    void TranslateCaptions() override { form_->TranslateCaptions(); }
    // Of the form's state only the filters are stored, and they go to the settings rather than to
    // the song.
    void StoreState(const TTapeSong &) override { form_->SaveFilters(); }
    void SetPlayPosition(int32_t tick, bool) override { form_->SetPlayPosition(tick); }
    void MouseWheel(int delta, QPoint point, Qt::KeyboardModifiers) override { form_->MouseWheel(delta, point); }
    // "." and Delete act on the focused list only, and the list takes them
    // itself; handled here too they would delete twice.
    void KeyDown(int, Qt::KeyboardModifiers) override {}
    void RefreshList() override { form_->RefreshList(); }
    void RefreshKeepSelection() override
    {
        // The rebuild loses the selection, so it is recovered from the song's marks afterwards.
        form_->RebuildList();
        form_->SelectMarkedEvents();
    }
    void RebuildList(int, const TPart *) override { form_->RebuildList(); }
    // The list hears the song's change report itself.
    void ReloadList() override {}
    void SelectMarkedEvents() override { form_->SelectMarkedEvents(); }

    // ---- The list's host ----
    bool HasEditFocus() const override { return form_->IsEditingPanel(); }
    void EndEdit() override { form_->EndPanelEdit(); }
    bool IsSequencer() const override { return true; }
    void Activate() override { tape_.SetActivePanel(tpEventList); }
    bool IsPlaying() const override { return tape_.IsPlaying(); }
    int32_t PlayPosition() const override { return tape_.GetPlayPosition(); }
    const TInstrLib *Library() const override { return tape_.Library(); }
    void ShowEditorSelections() override { tape_.ShowEditorSelections(); }

private:
    TTapeForm &tape_;
    TEventForm *form_;
};

}  // namespace

void RegisterEventListPanel()
{
    // Only the factory is registered here; a panel and its form come into being when the factory
    // is called with a parent and a tape view.
    RegisterTapePanel(tpEventList, [](QWidget *parent, TTapeForm &tape) -> std::unique_ptr<TTapePanel> {
        return std::make_unique<TEventListPanel>(parent, tape);
    });
}
