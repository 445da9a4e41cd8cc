/*
 * Joins a piano roll and a drum grid with their key or name column, ruler, scroll bars and part
 * tabs, and shows one of the two grids at a time. Load picks a part from the song's selection,
 * ShowTrack sets up the view its track type asks for, and LayoutControls places the controls from
 * the row count ShowTrack left behind. Scroll bar positions count from 0 and are the common source
 * for grid, ruler and column; bars count from 1. Edits and transport requests go out through
 * host_, after which the visible grid is told that its notes changed.
 */
#include "sequencer/noteeditor/multigridform.h"

#include "controls/sliders/alscrollbar.h"
#include "controls/controlstyle.h"
#include "controls/flatpaint.h"
#include "controls/panels/farbverlauf.h"
#include "controls/lists/scrolllistbox.h"
#include "controls/panels/tabcontrol.h"
#include "document/song.h"
#include "document/songchange.h"
#include "editing/windowstate.h"
#include "foundation/codepage.h"
#include "foundation/colors.h"
#include "foundation/translate.h"
#include "platform/canvas/canvasdelegate.h"
#include "sequencer/noteeditor/drumgrid.h"
#include "sequencer/noteeditor/keygrid.h"
#include "sequencer/noteeditor/keyroll.h"
#include "sequencer/seqsettings.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/events/midimsg.h"
#include "song/instruments/instrfamily.h"
#include "song/instruments/instritem.h"
#include "song/instruments/instrument.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <vector>
#include <cmath>

namespace {

// The ruler, painted again when the song's maps, texts or events changed.
class TGridRuler : public TBarRoll {
public:
    using TBarRoll::TBarRoll;
    // Gives the form a public way to have the ruler's picture drawn anew; RepaintRuler calls it.
    void Repaint() { InvalidatePicture(); }
};

// Rows of the drum list: filled in the colour of the sound's kind (its flag:
// 1 mid 1, 2 mid 2, 3 dark, others standard), a line along the bottom, the
// key number at 2 pixels and the name at 18, on a baseline 2 pixels above the
// bottom; a selected row in its own colour with white text on a light
// desktop, in the highlight on a dark one.
class TDrumRowDelegate : public TCanvasItemDelegate {
public:
    using TCanvasItemDelegate::TCanvasItemDelegate;
    // The display text is "key;name" as FillDrumList builds it. The split is at the first
    // semicolon, which is always the one after the digits, so a name may hold semicolons itself:
    // "36;Bass Drum" draws 36 at 2 pixels and Bass Drum at 18. A text without a semicolon is drawn
    // whole at 2 pixels.
    void PaintItem(TWOX_Canvas &canvas, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const TControlColors colours = ControlColors(option.palette);
        const TRowColours kind = DrumSoundRowColours(index.data(Qt::UserRole).toInt(), colours);
        uint32_t fill = kind.Ground, text = kind.Text;
        if (option.state & QStyle::State_Selected) {
            fill = colours.Dark ? colours.Highlight : RgbColor(181, 118, 122);
            text = colours.Dark ? colours.HighlightedText : clWhite;
        }
        const QRect r = option.rect;
        canvas.SetBrush(bsSolid, fill);
        // QRect::right() and bottom() name the last pixel inside, so one is added for the far
        // edges: a row 86 pixels wide from 0 has right() 85 and is filled to 86.
        canvas.FillRect(TRect{r.left(), r.top(), r.right() + 1, r.bottom() + 1});
        canvas.DrawLine(r.left(), r.bottom(), r.right() + 1, r.bottom(), colours.Dark ? colours.Frame : clBlack);
        const QString label = index.data(Qt::DisplayRole).toString();
        const int split = label.indexOf(QLatin1Char(';'));
        SetControlFont(canvas, option.font, text);
        canvas.SetBkMode(bkTransparent);
        canvas.SetTextAlign(taLeft | taBaseline);
        const int baseline = r.bottom() - 2;
        // A name longer than the row ends in an ellipsis.
        const QFontMetrics metrics(option.font);
        const auto shown = [&](const QString &text, int x) {
            canvas.TextOut(x, baseline,
                           FromQString(metrics.elidedText(text, Qt::ElideRight, std::max(0, r.right() - x))));
        };
        shown(split < 0 ? label : label.left(split), r.left() + 2);
        if (split >= 0)
            shown(label.mid(split + 1), r.left() + 18);
    }
};

}  // namespace

namespace {

constexpr int32_t MgfTopMargin = 40;   // ruler and tab row
constexpr int32_t MgfGridTop = 20;
// Row 0 is key 127, so an empty part opens with key 127 - 76 = 51 in the top row.
constexpr int32_t MgfEmptyTopRow = 76;
constexpr int32_t MgfDrumDefaultKey = 47;

// Packs red into the lowest byte, then green, then blue: (110, 109, 106) becomes 0x6A6D6E.
// Arguments must lie in 0..255, or their bits run into the next colour.
uint32_t MgfRgb(int r, int g, int b) { return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16; }

}  // namespace

TNoteEditorHost::~TNoteEditorHost() = default;

// Both grids and both columns are created here and live as long as the form; switching views only
// shows and hides them. The drum grid takes its other-tracks and pattern options from the key
// grid, so those must be set there first.
TMultiGridForm::TMultiGridForm(QWidget *parent, TNoteEditorHost &host) : QWidget(parent), host_(host)
{
    setObjectName(QStringLiteral("MultiGridForm"));
    ruler_ = new TGridRuler(this);
    ruler_->SetHost(this, TBarRoll::NoteEditorHost);
    keyRoll_ = new TKeyRoll(this, KeyRowHeight());
    keyRoll_->SetOwner(this);
    keyGrid_ = new TMultiGrid(this, KeyRowHeight());
    keyGrid_->SetOwner(this);
    keyGrid_->ShowOtherTracks = SeqBoolSetting(sidOtherPartsInGrids);
    keyGrid_->SetPatternType(SeqIntSetting(sidGridColourScheme));
    keyGrid_->SetLengthMode(SeqBoolSetting(sidKeyGridLengthMode));
    caption_ = new TWOXFarbverlauf(this);
    caption_->setObjectName(QStringLiteral("WOXFarbverlauf"));
    caption_->SetCaption("MultiGrid");
    caption_->SetColor(MgfRgb(110, 109, 106));
    caption_->setGeometry(0, 2, 210, 15);
    connect(caption_, &TWOXFarbverlauf::OnClick, this, [this] { WOXFarbverlaufClick(); });
    drumGrid_ = new TDrumGrid(this, DrumRowHeight());
    drumGrid_->SetOwner(this);
    drumGrid_->ShowOtherTracks = keyGrid_->ShowOtherTracks;
    drumGrid_->SetPatternType(keyGrid_->BackgroundPattern());
    drumGrid_->hide();
    drumList_ = new TWOXListBox(this);
    drumList_->setObjectName(QStringLiteral("DrumRoll"));
    drumList_->setItemDelegate(new TDrumRowDelegate(drumList_));
    // The names scroll by whole rows, the grid's top row the names' top row.
    drumList_->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    drumList_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Also runs when code moves the names, not just the user; showingNames_ tells
    // DrumNamesScrolled which of the two it is.
    connect(drumList_->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this](int value) { DrumNamesScrolled(value); });
    drumList_->hide();
    horz_ = new TALScrollBar(this);
    horz_->setObjectName(QStringLiteral("HorzScrollbar"));
    horz_->SetKind(sbHorizontal);
    horz_->SetButtonWidth(17);
    connect(horz_, &TALScrollBar::OnScroll, this, [this](int, int &position) { HorzScrolled(position); });
    vert_ = new TALScrollBar(this);
    vert_->setObjectName(QStringLiteral("VertScrollbar"));
    vert_->SetKind(sbVertical);
    vert_->SetButtonWidth(17);
    connect(vert_, &TALScrollBar::OnScroll, this, [this](int, int &position) { VertScrolled(position); });
    tabs_ = new TC2_WOXTabControl(this);
    tabs_->setObjectName(QStringLiteral("TrackControl"));
    tabs_->setAccessibleName(ToQString(TranslateE(7404)));
    tabs_->SetBackgroundColor(MgfRgb(224, 222, 216));
    tabs_->SetActivTabBorderColor(MgfRgb(110, 109, 106));
    tabs_->SetOverBorderColor(MgfRgb(110, 109, 106));
    tabs_->SetActivTabColor(MgfRgb(160, 157, 148));
    tabs_->SetOverColor(MgfRgb(160, 157, 148));
    tabs_->SetTabColor(MgfRgb(218, 215, 210));
    tabs_->SetTab3D(false);
    tabs_->SetActivTab3D(false);
    tabs_->hide();
    connect(tabs_, &TC2_WOXTabControl::OnTabChanged, this, [this] { TabChanged(); });
    // A double click on a tab deselects its part.
    connect(tabs_, &TC2_WOXTabControl::OnDblClick, this, [this] {
        if (part_)
            host_.DeselectPart(part_, track_);
    });
    UpdateScrollColours();
    CreateTools();
    const double pixelsPerQuarter = SeqRealSetting(sidNotePixelsPerQuarter);
    // zoom_ is in ticks a pixel while the setting is in pixels a quarter, here at 96 ticks a
    // quarter: 32 pixels give 96 / 32 = 3. A missing or negative setting falls back to that same 3
    // and avoids a division by zero.
    zoom_ = pixelsPerQuarter > 0 ? 96.0 / pixelsPerQuarter : 3.0;
}

TMultiGridForm::~TMultiGridForm() = default;

// ---- Background patterns (style maker) ---------------------------------------------------

void TMultiGridForm::FillBackgroundPatterns(const std::vector<TBackgroundSlot> &entries, int editedSlot)
{
    SetStyleMaker(true);
    int shown = 0;
    for (int slot = 0; slot < int(entries.size()) && shown < 4; ++slot) {
        if (slot == editedSlot)
            continue;
        // The box number is taken before entry.Used is looked at, so an unused slot still occupies
        // its box, hidden. With slot 1 edited, slots 0, 2, 3 and 4 belong to boxes 0 to 3,
        // whichever of them are in use.
        const size_t i = size_t(shown++);
        if (!backgroundCombos_[i]) {
            backgroundLabels_[i] = new QLabel(toolPane_);
            backgroundLabels_[i]->setObjectName(QStringLiteral("BackgroundLabel%1").arg(i + 1));
            backgroundCombos_[i] = new QComboBox(toolPane_);
            backgroundCombos_[i]->setObjectName(QStringLiteral("BackgroundPattern%1").arg(i + 1));
        }
        QLabel &label = *backgroundLabels_[i];
        QComboBox &combo = *backgroundCombos_[i];
        const TBackgroundSlot &entry = entries[size_t(slot)];
        label.setVisible(entry.Used);
        combo.setVisible(entry.Used);
        if (!entry.Used)
            continue;
        label.setText(ToQString(entry.Name));
        // The choice is carried over by its index, not by its name, and falls back to "..." when
        // the new list is too short. Signals are blocked because clearing and refilling would
        // otherwise report index changes nobody made.
        const int chosen = combo.currentIndex();
        const QSignalBlocker block(&combo);
        combo.clear();
        combo.addItem(QStringLiteral("..."));
        for (const std::string &name : entry.Patterns)
            combo.addItem(ToQString(name));
        combo.setCurrentIndex(chosen > 0 && chosen < combo.count() ? chosen : 0);
    }
    for (size_t i = size_t(shown); i < 4; ++i)
        if (backgroundCombos_[i]) {
            backgroundLabels_[i]->hide();
            backgroundCombos_[i]->hide();
        }
    LayoutBackgroundPatterns();
}

// Gives one index for each box, in the box order of FillBackgroundPatterns. 0 stands for "..." as
// well as for a box that is hidden or was not created. isVisibleTo asks whether a box is shown
// within the pane, so the answer holds even while the pane itself is hidden.
std::array<int, 4> TMultiGridForm::GetBackgroundPatterns() const
{
    std::array<int, 4> items{};
    for (size_t i = 0; i < 4; ++i)
        if (backgroundCombos_[i] && backgroundCombos_[i]->isVisibleTo(toolPane_))
            items[i] = std::max(0, backgroundCombos_[i]->currentIndex());
    return items;
}

// Stacks label and box pairs below the quantise group; a hidden pair takes no room, so the ones
// after it move up. Box 0 is the first to be created, so without it there is nothing to place.
void TMultiGridForm::LayoutBackgroundPatterns()
{
    if (!styleMaker_ || !backgroundCombos_[0])
        return;
    const QFontMetrics metrics(font());
    const int labelHeight = metrics.height(), comboHeight = metrics.height() + 8;
    const int width = QuantiseGroupBox->width();
    int top = QuantiseGroupBox->geometry().bottom() + 4;
    for (size_t i = 0; i < 4; ++i) {
        if (!backgroundCombos_[i] || !backgroundCombos_[i]->isVisibleTo(toolPane_))
            continue;
        backgroundLabels_[i]->setGeometry(2, top, width, labelHeight);
        backgroundCombos_[i]->setGeometry(2, top + labelHeight, width, comboHeight);
        top += labelHeight + comboHeight + 2;
    }
    // The pane only grows here, so controls that reach further down than the boxes are not cut
    // off.
    if (toolPane_->height() < top)
        toolPane_->resize(toolPane_->width(), top);
}

void TMultiGridForm::UpdateScrollColours()
{
    const TControlColors colours = ControlColors(this);
    for (TALScrollBar *bar : {horz_, vert_})
        bar->SetColors(MixColor(colours.Window, colours.WindowText, 0.08), colours.FaceText, clBtnFace,
                       colours.Shadow, colours.Light);
}

void TMultiGridForm::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        UpdateScrollColours();
    if (event->type() == QEvent::FontChange && toolPane_) {
        LayoutControls(true);
        caption_->setGeometry(0, 2, GridStart(), 15);
    }
}

// Shortens by removing the character before the last until 8 bytes are left, then adds a full
// stop. The last character survives, which keeps numbered parts apart: "3/Melody 2" becomes
// "3/Melod2.". Lengths are counted in bytes of the std::string.
std::string TMultiGridForm::TabLabel(int track, const std::string &partName)
{
    std::string label = std::to_string(track) + "/" + partName;
    if (label.size() <= 8)
        return label;
    while (label.size() > 8)
        label.erase(label.size() - 2, 1);
    return label + ".";
}

// The height comes from the settings at each call, so a new height must be stored before anything
// is laid out with it. The clamp keeps the divisions by row height away from zero.
int32_t TMultiGridForm::KeyRowHeight() const { return std::clamp(SeqIntSetting(sidKeyRowHeight), 3, 28); }

int32_t TMultiGridForm::DrumRowHeight() const { return std::clamp(SeqIntSetting(sidDrumRowHeight), 3, 28); }

TFirstGridWindow &TMultiGridForm::VisibleGrid() const
{
    if (KeyView())
        return *keyGrid_;
    return *drumGrid_;
}

// ---- Loading --------------------------------------------------------------

void TMultiGridForm::Load(const TTapeSong *song, int track, const TPart *part, double &zoom, int32_t position,
                          bool keepView)
{
    song_ = song;
    tabs_->ResetTabs();
    track_ = -1;
    previousPart_ = part_;
    // zoom works both ways: a finite positive value is taken over, any other leaves zoom_ as it
    // was, and the value in force is written back to the caller further down.
    if (std::isfinite(zoom) && zoom > 0)
        zoom_ = zoom;
    int active = 1;
    if (song) {
        part_ = nullptr;
        const TSelectedPartList &selected = song->SelectedParts;
        for (int i = 0; i < selected.Count(); ++i) {
            const TSelListObject *entry = selected.Entry(i);
            // The first selected part is the fallback; the requested part replaces it when it is
            // found in the selection on the same track. Tabs follow the order of the selection and
            // count from 1, hence i + 1.
            if (i == 0) {
                part_ = entry->Part;
                track_ = entry->TrackNr;
            }
            tabs_->AddTab(TabLabel(entry->TrackNr, entry->Part->PartName));
            if (entry->Part == part && entry->TrackNr == track) {
                part_ = part;
                track_ = track;
                active = i + 1;
            }
        }
    }
    // part_ and track_ are already set at this point, so if the tab control reports the change,
    // TabChanged finds the same part and returns instead of loading again.
    if (active <= tabs_->TabCount())
        tabs_->SetActivTab(active);
    if (!part_) {
        VisibleGrid().SetPart(song, -1, nullptr, zoom_, 0, vert_->Max());
        keyRoll_->AttachSong(song);
        keyRoll_->SetTrack(-1);
    }
    // Without a part this returns at once, and LayoutControls sets up the empty piano roll
    // instead.
    ShowTrack();
    zoom = zoom_;
    ruler_->SetSongAndPart(song, part_, zoom_);
    ruler_->SetPlayPosition(position);
    VisibleGrid().SetPlayPosition(position);
    LayoutControls(keepView);
}

// Loads the current part again after checking that its track still holds it. If not, part_ is
// cleared before Load, so that the lost part is not kept in previousPart_, and Load falls back to
// the first selected part.
void TMultiGridForm::ReloadCurrent(int32_t position, bool keepView)
{
    double zoom = VisibleGrid().TicksPerPixel;
    if (song_ && part_ && song_->PartInTrack(track_, part_))
        Load(song_, track_, part_, zoom, position, keepView);
    else {
        part_ = nullptr;
        Load(song_, -1, nullptr, zoom, position, keepView);
    }
}

void TMultiGridForm::ShowTrack()
{
    const TTrackHeader *track = song_ && part_ ? song_->Track(track_) : nullptr;
    if (!track)
        return;
    viewKind_ = track->TrackType;
    const int32_t formRows = std::max(0, height() - MgfTopMargin);
    if (KeyView()) {
        // A negative scroll position means that none has been kept for this track. The view then
        // starts four rows above the highest note: key 72 sits in row 127 - 72 = 55, so the top
        // row is 51, which is key 76. Notes near key 127 are held at row 0.
        int32_t top = track->GridScrollPos;
        if (top < 0) {
            int highest = -1;
            for (const TNoteSpan &note : keyGrid_->SpansOf(*part_).All())
                highest = std::max(highest, int(note.Key));
            top = highest < 0 ? MgfEmptyTopRow : std::max(0, 127 - highest - 4);
            KeepGridScrollRow(*song_, track_, top);
        }
        highestRow_ = 127;
        visibleRows_ = formRows / KeyRowHeight();
        drumList_->hide();
        drumGrid_->hide();
        int32_t row = 0;
        {
            // A range that clamps the old position scrolls nothing: the
            // track's remembered row stays.
            const QSignalBlocker quiet(vert_);
            vert_->SetMin(0);
            // At the largest position the last row shown is key 0: with 40 visible rows the
            // maximum is 88, and rows 88 to 127 fill the view.
            vert_->SetMax(std::max(0, 127 - visibleRows_ + 1));
            row = std::min(vert_->Max(), top);
            vert_->SetPosition(row);
        }
        keyRoll_->AttachSong(song_);
        keyRoll_->SetTrack(track_);
        keyRoll_->SetTopRow(row);
        keyRoll_->show();
        keyGrid_->SetPart(song_, track_, part_, zoom_, row, vert_->Max());
        keyGrid_->SetTopRow(row);
        keyGrid_->show();
        keyGrid_->SetPlayPosition(host_.EnginePosition());
    } else {
        // The part is set before anything else because FillDrumList and DrumRowOfKey work on the
        // grid's rows. Top row and scroll range depend on those rows, so SetPart is called a
        // second time below once they are known.
        drumGrid_->SetPart(song_, track_, part_, zoom_, 0, 0);
        FillDrumList();
        int32_t top = 0;
        if (!drumGrid_->Rows().empty()) {
            // The track keeps the key of the top row; a key without a row shows row 0.
            int key = track->GridScrollPos;
            if (key < 0) {
                // 128 lies above every key and so marks a part without notes, which opens at the
                // default key. Otherwise the lowest note's key is kept, where the piano roll
                // starts from the highest.
                int lowest = 128;
                for (const TNoteSpan &note : drumGrid_->SpansOf(*part_).All())
                    lowest = std::min(lowest, int(note.Key));
                key = lowest > 127 ? MgfDrumDefaultKey : lowest;
                KeepGridScrollRow(*song_, track_, key);
            }
            top = std::max(0, drumGrid_->DrumRowOfKey(std::clamp(key, 0, 127)));
        }
        highestRow_ = std::max(0, drumList_->count() - 1);
        visibleRows_ = formRows / DrumRowHeight();
        int32_t row = 0;
        {
            const QSignalBlocker quiet(vert_);
            vert_->SetMin(0);
            vert_->SetMax(std::max(0, highestRow_ - visibleRows_));
            row = std::min(top, vert_->Max());
            vert_->SetPosition(row);
        }
        keyRoll_->hide();
        keyGrid_->hide();
        {
            // Showing the list may move its scroll bar; the flag keeps DrumNamesScrolled from
            // taking that for the user's scrolling and moving the grid.
            const QScopedValueRollback<bool> showing(showingNames_, true);
            drumList_->show();
        }
        // The labels start at the grid's top row, as scrolling keeps them.
        ShowDrumNamesFrom(row);
        drumGrid_->SetResolution(std::clamp(SeqIntSetting(sidDrumGridResolution), 1, 6));
        drumGrid_->SetPart(song_, track_, part_, zoom_, row, vert_->Max());
        drumGrid_->SetTopRow(row);
        drumGrid_->show();
        drumGrid_->SetPlayPosition(host_.EnginePosition());
    }
    UpdateVertThumb();
    ApplyQuantiseGrids();
    UpdateTrackButtons();
}

// Fills the list in the order of the grid's rows, so that a list row and a grid row share one
// index; SelectedDrumKey and the scrolling rely on this. The sound's flag goes into the user role
// for the delegate's colours, and the size hint gives each name the height of its grid row.
void TMultiGridForm::FillDrumList()
{
    const QScopedValueRollback<bool> showing(showingNames_, true);
    drumList_->clear();
    const std::vector<TDrumRow> &rows = drumGrid_->Rows();
    std::vector<std::string> items;
    for (const TDrumRow &row : rows)
        items.push_back(std::to_string(row.Key) + ";" + row.Name);
    drumList_->SetItems(items);
    for (size_t i = 0; i < rows.size(); ++i) {
        drumList_->item(int(i))->setData(Qt::UserRole, int(rows[i].Flag));
        drumList_->item(int(i))->setSizeHint(QSize(80, DrumRowHeight()));
    }
}

// Scrolling goes by item, so the list's scroll value can be compared with a row number directly. A
// row without an item, as in an empty list, is ignored.
void TMultiGridForm::ShowDrumNamesFrom(int32_t row)
{
    QListWidgetItem *item = drumList_->item(row);
    if (!item || drumList_->verticalScrollBar()->value() == row)
        return;
    const QScopedValueRollback<bool> showing(showingNames_, true);
    drumList_->scrollToItem(item, QAbstractItemView::PositionAtTop);
}

// Carries a scroll of the names over to the vertical bar, whose signal moves the grid. The list
// may scroll further than the grid can: with a bar maximum of 19 a value of 25 becomes 19, and the
// last call puts the names back to row 19.
void TMultiGridForm::DrumNamesScrolled(int value)
{
    if (showingNames_ || KeyView() || !part_ || !drumList_->isVisible())
        return;
    const int row = std::clamp(value, vert_->Min(), vert_->Max());
    if (row != vert_->Position())
        vert_->SetPosition(row);
    ShowDrumNamesFrom(vert_->Position());
}

// The thumb takes the share of the track that the visible rows have of all rows. A bar of 434
// pixels with two buttons of 17 leaves 400; 40 visible rows against 127 make 400 / 3.175, about
// 126. Five pixels is the least, so that it can still be grasped.
void TMultiGridForm::UpdateVertThumb()
{
    // No thumb division without rows.
    if (visibleRows_ <= 0 || highestRow_ <= 0)
        return;
    const int track = vert_->BarLength() - 2 * vert_->ButtonWidth();
    vert_->SetScrollerWidth(std::max(5, int(std::lround(double(track) / (double(highestRow_) / visibleRows_)))));
}

void TMultiGridForm::LayoutControls(bool keepView)
{
    const int32_t w = width(), h = height();
    // The scroll range covers at least 400 bars, or ten past the song's last one, which leaves
    // room to write beyond the end.
    int32_t bars = 400;
    if (song_) {
        int32_t bar = 0, barStart = 0;
        song_->TaktArtList.TickToBar(song_->LastTick(), bar, barStart);
        bars = std::max(400, bar + 10);
    }
    const int32_t formRows = std::max(0, h - MgfTopMargin);
    if (!part_) {
        highestRow_ = 127;
        viewKind_ = 2;
        visibleRows_ = formRows / KeyRowHeight();
        // A whole number of rows, so no row is cut at the bottom edge; up to one row's height of
        // the form stays unused.
        gridHeight_ = visibleRows_ * KeyRowHeight();
        vert_->SetMin(0);
        vert_->SetMax(std::max(0, 127 - visibleRows_));
        const int32_t top = vert_->Max() > 47 ? 47 : 0;
        {
            const QSignalBlocker quiet(vert_);
            vert_->SetPosition(top);
        }
        drumList_->hide();
        drumGrid_->hide();
        keyRoll_->SetTopRow(top);
        keyRoll_->show();
        keyGrid_->show();
    } else if (KeyView())
        gridHeight_ = visibleRows_ * KeyRowHeight();
    else
        gridHeight_ = visibleRows_ * DrumRowHeight() + 5;
    // The extra width a larger font needs for the tools. It is added to each left edge below, so
    // that column, grid and ruler move together and stay aligned.
    const int32_t g = ToolColumnGrowth(font());
    gridWidth_ = std::max(0, w - SideWidth - g);
    VisibleGrid().setGeometry(GridLeft + g, MgfGridTop, gridWidth_, gridHeight_);
    keyRoll_->setGeometry(122 + g, MgfGridTop, 86, std::max(0, gridHeight_ - 1));
    {
        const QScopedValueRollback<bool> showing(showingNames_, true);
        drumList_->setGeometry(122 + g, MgfGridTop, 86, std::max(0, gridHeight_ - 1));
    }
    // A new height may have moved the names: back to the grid's row.
    if (part_ && !KeyView())
        ShowDrumNamesFrom(vert_->Position());
    ruler_->setGeometry(GridLeft + g, 1, gridWidth_, 18);

    horz_->SetMin(0);
    int32_t position = 0;
    if (!part_) {
        horz_->SetMax(bars);
        {
            const QSignalBlocker quiet(horz_);
            horz_->SetPosition(0);
        }
        VisibleGrid().SetStartBar(1);
        ruler_->SetStartBar(1);
        host_.SetCtrlStartBar(1);
    } else {
        int32_t partBar = 0, barStart = 0;
        song_->TaktArtList.TickToBar(part_->PartStart, partBar, barStart);
        horz_->SetMax(std::max(0, bars - (partBar - 1)));
        position = horz_->Position();
        const int32_t rulerLast = ruler_->LastBar;
        const bool inside = partBar - 1 >= position && partBar < rulerLast;
        // The view moves only if the part's first bar is out of sight. For a part starting further
        // left, a play position inside the part comes first: the view stays if that bar is visible
        // and otherwise goes to it. In the other cases the view goes to the part's first bar. A
        // target of -1 means stay.
        if (!keepView && !inside) {
            int32_t target = -1;
            if (partBar - 1 < position) {
                const int32_t play = ruler_->PlayTick();
                if (play >= part_->PartStart && play <= part_->PartEnd) {
                    int32_t playBar = 0;
                    song_->TaktArtList.TickToBar(play, playBar, barStart);
                    if (playBar - 1 < position || playBar >= rulerLast)
                        target = playBar;
                } else
                    target = partBar;
            } else if (partBar >= rulerLast)
                target = partBar;
            // Turns a bar counted from 1 into a scroll position counted from 0: bar 9 becomes
            // position 8.
            if (target >= 0)
                position = target < 2 ? 0 : target - 1;
        }
        {
            // Blocked because HorzScrolled would take this for the user's scrolling and stop
            // following the play position. StartAtBar below passes the new position on instead.
            const QSignalBlocker quiet(horz_);
            horz_->SetPosition(position);
        }
        StartAtBar(horz_->Position());
    }

    // The tabs within the form, however narrow a large font leaves the grid.
    const int32_t tabsWidth = std::min(tabs_->TabCount() * TabWidth + 20, std::max(0, width() - (211 + g)));
    const int32_t row = gridHeight_ + MgfGridTop;
    // With nothing to scroll, the bar is hidden and the tabs get the full width of the grid;
    // otherwise the bar takes what the tabs and a widened zoom button leave over.
    if (horz_->Min() < horz_->Max()) {
        tabs_->setVisible(tabs_->TabCount() > 0);
        tabs_->setGeometry(211 + g, row, tabsWidth, 18);
        horz_->setGeometry(tabsWidth + 220 + g, row,
                           std::max(0, gridWidth_ - 10 - tabsWidth - (ZoomButtonWidth(font()) - 17)), 17);
        horz_->SetScrollerWidth(5);
        horz_->show();
    } else {
        tabs_->setVisible(tabs_->TabCount() > 0);
        tabs_->setGeometry(211 + g, row, gridWidth_ + 1, 18);
        horz_->hide();
    }
    tabs_->SetTabWidth(TabWidth);
    vert_->setGeometry(gridWidth_ + 212 + g, MgfGridTop, 17, gridHeight_);
    // Computed from the bar's length, so it follows the new geometry.
    UpdateVertThumb();
    LayoutTools();
}

// ShowTrack has to come first: it works out visibleRows_ from the new height, and LayoutControls
// multiplies that by the row height. Without a part LayoutControls does both.
void TMultiGridForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (part_)
        ShowTrack();
    LayoutControls(false);
    caption_->setGeometry(0, 2, GridStart(), 15);
}

// ---- Scrolling ------------------------------------------------------------

int32_t TMultiGridForm::StartBar() const { return horz_->Position() + 1; }

// The one place where a scroll position becomes a start bar: position 0 shows bar 1. Grid, ruler
// and the controllers beside them get the same bar here, which keeps their time axes in line.
void TMultiGridForm::StartAtBar(int32_t position)
{
    VisibleGrid().SetStartBar(position + 1);
    ruler_->SetStartBar(position + 1);
    VisibleGrid().SaveBarPosition(position + 1);
    host_.SetCtrlStartBar(position + 1);
}

void TMultiGridForm::HorzScrolled(int position)
{
    // following_ is set only while SetPlayPosition scrolls. A scroll from elsewhere therefore ends
    // the following, until the play position is inside the visible range again.
    if (!following_)
        followPlay_ = false;
    if (position > horz_->Max())
        return;
    StartAtBar(position);
}

// Moves the column and the grid by the same row, then lets the grid save it for the track. Without
// a part there is no track to save for, and only the key column moves.
void TMultiGridForm::VertScrolled(int position)
{
    if (!song_ || !part_) {
        keyRoll_->SetTopRow(position);
        return;
    }
    if (position < 0 || position > vert_->Max())
        return;
    if (KeyView()) {
        keyRoll_->SetTopRow(position);
        keyGrid_->SetTopRow(position);
    } else {
        ShowDrumNamesFrom(position);
        drumGrid_->SetTopRow(position);
    }
    VisibleGrid().SaveRowPosition(track_, position);
}

// A position out of range is ignored, not limited. For the position already held, StartAtBar is
// called directly, since setting an unchanged value cannot be relied on to report a scroll.
void TMultiGridForm::ScrollToBar(int32_t position)
{
    if (position > horz_->Max() || position < 0 || !part_)
        return;
    if (position == horz_->Position())
        StartAtBar(position);
    else
        horz_->SetPosition(position);
}

void TMultiGridForm::ScrollToRow(int32_t row)
{
    if (row > vert_->Max() || row < 0)
        return;
    if (row == vert_->Position())
        VertScrolled(row);
    else
        vert_->SetPosition(row);
}

void TMultiGridForm::SetPlayPosition(int32_t tick, bool follow)
{
    if (!song_)
        return;
    TFirstGridWindow &grid = VisibleGrid();
    const int32_t proposal = ruler_->FollowPlay(tick, follow);
    // Following resumes by itself as soon as the play position lies strictly between the first and
    // last visible tick, so scrolling back to it is enough.
    if (!followPlay_ && tick > grid.StartTick && tick < grid.EndTick())
        followPlay_ = true;
    // The ruler proposes a bar counted from 1, and 0 or less means no move: a proposal of 17
    // scrolls to position 16.
    if (followPlay_ && proposal > 0 && horz_->Min() < horz_->Max()) {
        const int32_t position = std::clamp(proposal - 1, horz_->Min(), horz_->Max());
        following_ = true;
        ScrollToBar(position);
        following_ = false;
    }
    ruler_->SetPlayPosition(tick);
    grid.SetPlayPosition(tick);
}

void TMultiGridForm::SetLoopRange(int32_t start, int32_t end) { ruler_->SetSelection(start, end); }

// A part already selected on that track is loaded directly. Otherwise it is looked up by its
// address among the track's parts, and the host is asked to select it; a part the track does not
// hold changes nothing.
void TMultiGridForm::SwitchToPart(const TPart *part, int track, int32_t position)
{
    if (!song_)
        return;
    for (int i = 0; i < song_->SelectedParts.Count(); ++i) {
        const TSelListObject *entry = song_->SelectedParts.Entry(i);
        if (entry->Part == part && entry->TrackNr == track) {
            double zoom = zoom_;
            Load(song_, track, entry->Part, zoom, position, false);
            return;
        }
    }
    // The part of the track the grid asked for, as the song holds it.
    const TTrackHeader *header = song_->Track(track);
    for (int i = 0; header && i < header->Parts->Count(); ++i)
        if (header->Parts->Part(i) == part) {
            host_.SelectPartInArrangement(header->Parts->Part(i), track);
            return;
        }
}

void TMultiGridForm::TabChanged()
{
    if (!song_)
        return;
    const int index = tabs_->ActivTab() - 1;
    if (index < 0 || index >= song_->SelectedParts.Count())
        return;
    const TSelListObject *entry = song_->SelectedParts.Entry(index);
    // Ends the round trip when the tab change came from Load itself.
    if (entry->Part == part_ && entry->TrackNr == track_)
        return;
    double zoom = zoom_;
    Load(song_, entry->TrackNr, entry->Part, zoom, ruler_->PlayTick(), false);
}

// ---- The wheel ------------------------------------------------------------

void TMultiGridForm::wheelEvent(QWheelEvent *event)
{
    const int steps = wheel_.Add(event->angleDelta().y());
    const QPoint at = event->globalPosition().toPoint();
    // Each step is handled singly, because the zoom looks only at the direction: three steps at
    // once would climb one rung instead of three.
    for (int i = 0; i < std::abs(steps); ++i)
        MouseWheel(steps > 0 ? 1 : -1, at, event->modifiers());
    event->accept();
}

// Column and grid must get the same height or their rows drift apart. The setting is written
// before ShowTrack, which reads the height from there to count the visible rows.
void TMultiGridForm::SetRowHeights(int32_t height)
{
    if (KeyView()) {
        keyRoll_->SetRowHeight(height, 0);
        keyGrid_->SetRowHeight(height, 0);
        SetSeqIntSetting(sidKeyRowHeight, height);
    } else {
        drumGrid_->SetRowHeight(height);
        SetSeqIntSetting(sidDrumRowHeight, height);
    }
    if (part_)
        ShowTrack();
    LayoutControls(true);
}

// Hands the zoom to grid, ruler and controllers so that a tick has the same x in all of them. It
// is stored as pixels a quarter, 96 / 3 = 32, which does not depend on the song's resolution; each
// view keeps its own value, and so does the style maker.
void TMultiGridForm::SetZoomAll(double zoom)
{
    zoom_ = zoom;
    VisibleGrid().SetZoom(zoom);
    ruler_->SetZoom(zoom);
    host_.SetCtrlZoom(zoom);
    const int32_t ppq = song_ ? song_->ppQTickerRes : 96;
    if (styleMaker_)
        SetSeqRealSetting(KeyView() ? sidWideNotePixelsPerQuarter : sidWideGridPixelsPerQuarter, ppq / zoom);
    else
        SetSeqRealSetting(KeyView() ? sidNotePixelsPerQuarter : sidGridPixelsPerQuarter, ppq / zoom);
}

namespace {

// The zoom one wheel notch gives the piano roll or drum grid: the next rung
// of a fixed ladder of pixels a quarter (finer when in), within fewest to
// most pixels a quarter, as ticks a pixel; the limit where it stands at one.
double NextZoomRung(double ticksPerPixel, bool in, int32_t ppq, int fewestPixels, int mostPixels)
{
    // Pixels a quarter takes, each rung a quarter to a third more than the last.
    static constexpr double Ladder[] = {5, 6.4, 8, 10, 12.5, 16, 20, 25, 32, 40, 50, 64, 80, 100, 128, 160, 200};
    // The limits are rungs themselves, and only ladder values strictly between them join in, so
    // none appears twice. For 32 to 81 the rungs are 32, 40, 50, 64, 80 and 81.
    std::vector<double> rungs{double(fewestPixels)};
    for (const double pixels : Ladder)
        if (pixels > fewestPixels && pixels < mostPixels)
            rungs.push_back(pixels);
    rungs.push_back(double(mostPixels));
    // Rungs from the finest (fewest ticks a pixel) up.
    std::vector<double> ticks;
    for (auto pixels = rungs.rbegin(); pixels != rungs.rend(); ++pixels)
        ticks.push_back(ppq / *pixels);
    constexpr double Near = 1.0001;   // a zoom on a rung stands on it
    // Zooming in searches from the coarsest rung down for the first finer one, zooming out from
    // the finest up for the first coarser one. At 96 ticks a quarter and 3 ticks a pixel, in gives
    // 96 / 40 = 2.4 and out gives 96 / 25 = 3.84.
    if (in) {
        for (auto rung = ticks.rbegin(); rung != ticks.rend(); ++rung)
            if (*rung * Near < ticksPerPixel)
                return *rung;
        return ticks.front();
    }
    for (const double rung : ticks)
        if (rung > ticksPerPixel * Near)
            return rung;
    return ticks.back();
}

} // namespace

void TMultiGridForm::MouseWheel(int steps, QPoint point, Qt::KeyboardModifiers modifiers)
{
    const QWidget *column = KeyView() ? static_cast<QWidget *>(keyRoll_) : drumList_;
    const QPoint local = mapFromGlobal(point);
    // The wheel works from the left edge of the column to the right edge of the vertical bar, over
    // the height of the column; elsewhere it does nothing.
    const QRect area(QPoint(column->x(), column->y()), QPoint(vert_->geometry().right(), column->geometry().bottom()));
    if (!area.contains(local) || steps == 0)
        return;
    if (modifiers & Qt::ControlModifier) {
        if (local.x() < GridStart()) {
            // With Ctrl over the column the row height changes by a pixel a step and stays within
            // 4 to 27; a step beyond is dropped.
            const int32_t height = (KeyView() ? keyRoll_->RowHeight : drumGrid_->RowHeight) + steps;
            if (height > 3 && height < 28)
                SetRowHeights(height);
            return;
        }
        const int32_t ppq = song_ ? song_->ppQTickerRes : 96;
        TFirstGridWindow &grid = VisibleGrid();
        const int32_t x = local.x() - grid.x();
        int32_t barBefore = 0, barAfter = 0, barStart = 0;
        if (song_)
            song_->TaktArtList.TickToBar(grid.XToTick(x), barBefore, barStart);
        // The style maker's patterns keep a narrower range.
        const double zoom = NextZoomRung(grid.TicksPerPixel, steps > 0, ppq, styleMaker_ ? 32 : 5,
                                         styleMaker_ ? 81 : 200);
        // At either end of the ladder the same value comes back, and nothing needs setting or
        // scrolling.
        if (zoom == grid.TicksPerPixel)
            return;
        SetZoomAll(zoom);
        if (song_ && part_ && !styleMaker_) {
            song_->TaktArtList.TickToBar(grid.XToTick(x), barAfter, barStart);
            // Keeps the bar under the pointer in place, to the nearest bar. If bar 21 was there
            // and after zooming in it is bar 17, position 10 becomes 10 + 21 - 17 = 14.
            const int32_t position = std::clamp(horz_->Position() + barBefore - barAfter, horz_->Min(), horz_->Max());
            horz_->SetPosition(position);
        }
        return;
    }
    if (modifiers & Qt::ShiftModifier) {
        if (styleMaker_)
            return;
        horz_->SetPosition(std::clamp(horz_->Position() - steps, horz_->Min(), horz_->Max()));
        return;
    }
    // Tested for equality, so a wheel turn with Alt or another modifier scrolls nothing. Turning
    // up moves three rows towards the top.
    if (modifiers == Qt::NoModifier)
        vert_->SetPosition(std::clamp(vert_->Position() - 3 * steps, vert_->Min(), vert_->Max()));
}

// ---- Queries and refreshes -------------------------------------------------

int TMultiGridForm::SelectedDrumKey() const
{
    if (KeyView() || !part_)
        return -1;
    return drumGrid_->DrumKeyOfRow(drumList_->currentRow());
}

int TMultiGridForm::FirstMarkedKey() const
{
    if (!KeyView())
        return 0;
    return keyGrid_->FirstMarkedKey();
}

void TMultiGridForm::RefreshGrids(bool keepMarks)
{
    TFirstGridWindow &grid = VisibleGrid();
    if (!keepMarks && song_)
        grid.UnmarkAll(false);
    grid.NotesChanged();
}

void TMultiGridForm::RefreshPartNotes(const std::vector<TChangedPartBars> &parts)
{
    TFirstGridWindow &grid = VisibleGrid();
    // An empty list has to be excluded, as all_of is true for it. Only if every change concerns
    // the part on display, on the same track, is the refresh limited to the changed bars;
    // otherwise the grid takes in all notes anew.
    const bool own = song_ && !parts.empty() && std::all_of(parts.begin(), parts.end(), [&](const TChangedPartBars &p) {
        return grid.Part && p.Track == grid.TrackNr && song_->GetPart(p.Track, p.PartIndex) == grid.Part;
    });
    if (!own) {
        grid.NotesChanged();
        return;
    }
    for (const TChangedPartBars &p : parts)
        grid.NotesChangedInBars(song_->TaktArtList, p.FromBar, p.ToBar);
}

void TMultiGridForm::KeyDown(int key) { VisibleGrid().KeyPressed(key); }

// The cast holds because the constructor creates ruler_ as a TGridRuler; replacing it with another
// kind of TBarRoll would break this.
void TMultiGridForm::RepaintRuler() { static_cast<TGridRuler *>(ruler_)->Repaint(); }

// ---- The grids' requests ------------------------------------------------------

void TMultiGridForm::WOXFarbverlaufClick()
{
    caption_->SetActive(true);
    host_.Activate();
}

void TMultiGridForm::ShowKey(int key, bool on)
{
    if (KeyView())
        keyRoll_->ShowKey(on, key);
}

// Both lists are moved on to the host and are not to be used here afterwards. The grid is told
// only after the host's call.
void TMultiGridForm::ReplaceNotes(uint8_t kind, int track, TNoteList newNotes, TNoteList oldNotes, const TPart *part)
{
    if (!part)
        return;
    host_.ReplacePartNotes(kind, track, *part, std::move(newNotes), std::move(oldNotes));
    VisibleGrid().NotesChanged();
}

void TMultiGridForm::NoteEdit(int action, uint8_t kind, bool device, TNoteList list, const TPart *part, int track)
{
    if (!part || list.empty())
        return;
    // Read before the list is moved away, since the selection after a deletion starts from the
    // last note's tick. back() needs the check for an empty list above.
    const int32_t last = list.back()->StartTick;
    host_.DoPartNoteEdit(action, kind, track, *part, std::move(list));
    VisibleGrid().NotesChanged();
    if (action == neDelete && device)
        SelectNoteAfterDeletion(VisibleGrid(), last);
}

// Activates the editor through the caption's handler first, then asks the host to move the
// position.
void TMultiGridForm::RulerClicked(int32_t tick)
{
    WOXFarbverlaufClick();
    host_.MovePosition(tick);
}

void TMultiGridForm::RulerDoubleClick(int32_t, int32_t)
{
    if (part_)
        host_.PlayFromRuler();
}
