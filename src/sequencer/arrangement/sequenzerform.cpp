/*
 * Builds the arrangement panel's controls, places them for the form's size and font, and passes
 * clicks and selections on to the tape view. SetSong gives a song to the ruler, the track column
 * and the part view, restores zoom, top row and master volume from it, and subscribes to its
 * changes so that ruler and knob stay current. LayoutForm does the placing and runs again after a
 * resize or a font change. The tape view pointer may be null, so the code here tests it before
 * each call. Tracks and top rows count from 1, scroll bar positions from 0.
 */
#include "sequencer/arrangement/sequenzerform.h"

#include "editing/tape/songarrangementedits.h"
#include "editing/windowstate.h"

#include "controls/sliders/alscrollbar.h"
#include "controls/buttons/bitbttn.h"
#include "controls/controlstyle.h"
#include "controls/flatpaint.h"
#include "controls/sliders/easyscroller.h"
#include "controls/panels/farbverlauf.h"
#include "controls/dialogs/filedialogs.h"
#include "controls/dialogs/messagedlg.h"
#include "controls/sliders/scrollcomponent.h"
#include "controls/buttons/speedbttn.h"
#include "controls/buttons/textbttn.h"
#include "document/song.h"
#include "foundation/codepage.h"
#include "foundation/colors.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/settingsids.h"
#include "foundation/tickresolution.h"
#include "foundation/translate.h"
#include "sequencer/eventlist/eventdlg.h"
#include "sequencer/arrangement/partroll.h"
#include "sequencer/arrangement/sequencerpictures.h"
#include "sequencer/seqsettings.h"
#include "sequencer/tapeform.h"
#include "sequencer/tapepanel.h"
#include "sequencer/tapeviewstate.h"

#include <QAction>
#include <QMenu>
#include <QMouseEvent>
#include <QWheelEvent>

#include <QFontMetrics>

#include <algorithm>
#include <cmath>

namespace {

constexpr uint32_t CaptionBarColour = 0x6A6D6E;
constexpr int32_t LeftColumn = 255;   // the caption bar's width and the ruler's left
constexpr int32_t KnobTop = 17;
constexpr int32_t CaptionHeight = 15;   // the caption bar's height at the design font
constexpr int32_t RowsTop = 40;         // where the rows begin at the design font
constexpr int32_t KnobHeight = 21;
constexpr int32_t MasterDeltaSize = 21;
constexpr int32_t MasterDeltaPercent = 100;   // the knob's range: -100 .. +100 percent

TC2_SpeedBttn *MakeViewButton(QWidget *parent, const char *name)
{
    auto *button = new TC2_SpeedBttn(parent);
    button->setObjectName(QString::fromLatin1(name));
    // The four buttons share one group: SetViewButton presses one and leaves it to the group to
    // release the others.
    button->SetGroupIndex(1);
    button->SetTabStop(true);
    return button;
}

TC2_BitBttn *MakeBitButton(QWidget *parent, const char *name)
{
    auto *button = new TC2_BitBttn(parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

}  // namespace

// The order matters. Zoom and row height are set before the views that take them, the controls
// exist before captions and layout touch them, and the views exist before TranslateCaptions sets
// the font, which can bring changeEvent and LayoutForm into play.
TSequenzerForm::TSequenzerForm(QWidget *owner, TTapeForm *tape) : QWidget(owner), tape_(tape)
{
    setObjectName(QStringLiteral("SequenzerEditor"));
    setAutoFillBackground(true);
    zoom_ = ::TicksPerPixel(TickerResolution.Quarter, false);
    rowHeight_ = std::clamp(SeqIntSetting(sidTrackRowHeight), FontRowHeight(), MaxRowHeight);
    CreateControls();
    BarRuler = new TBarRoll(this);
    BarRuler->SetHost(this, TBarRoll::SequencerHost);
    BarRuler->SetZoom(zoom_);
    TrackColumn = new TTrackRoll(this, rowHeight_);
    PartView = new TPartRoll(this, rowHeight_, zoom_, SeqBoolSetting(sidPartsTransparent));
    // Made before SetArrangementEdits, which falls back on it when given null.
    ownEdits_ = std::make_unique<TSongArrangementEdits>();
    SetArrangementEdits(nullptr);
    PartView->SetHost(this);
    PartView->SetTrackColumn(TrackColumn);
    TrackColumn->SetHost(this);
    // The knob reaches from 149 to 257 while the ruler starts at 255; lowered, it lets the ruler
    // cover the two shared pixels.
    VolumeIncScroller->lower();
    TranslateCaptions();
    LayoutForm();

    AskTrackFile = [this](std::string &fileName, bool open) {
        int32_t filter = 1;
        // A folder setting that is empty or "..." counts as unset and gives the songs folder.
        std::string folder = SeqStringSetting(sidTrackFileFolder);
        if (folder.empty() || folder == "...")
            folder = SongsFolder;
        const std::string title = TranslateE(open ? 12900 : 12901) + " - TapeTrack";
        return ShowFileDialog(this, "trk", "Vanto-Track|*.TRK", folder, title, fileName, filter, open, !open, true,
                              open);
    };
    RunEventDialog = [](TEventDlg &dialog) { return dialog.exec(); };
    PopupMarkerMenu = [](QMenu &menu, QPoint at) { menu.exec(at); };
}

TSequenzerForm::~TSequenzerForm() = default;

void TSequenzerForm::CreateControls()
{
    WOXFarbverlauf = new TWOXFarbverlauf(this);
    WOXFarbverlauf->setObjectName(QStringLiteral("WOXFarbverlauf"));
    WOXFarbverlauf->SetGrafic(true);
    WOXFarbverlauf->SetColor(CaptionBarColour);
    connect(WOXFarbverlauf, &TWOXFarbverlauf::OnClick, this, &TSequenzerForm::WOXFarbverlaufClick);

    ShowCtrlBttn = MakeViewButton(this, "ShowCtrlBttn");
    ShowGridBttn = MakeViewButton(this, "ShowGridBttn");
    ShowScoreBttn = MakeViewButton(this, "ShowScoreBttn");
    ShowBandBttn = MakeViewButton(this, "ShowBandBttn");
    ShowCtrlBttn->SetDown(true);
    connect(ShowCtrlBttn, &TC2_SpeedBttn::OnClick, this, &TSequenzerForm::ShowCtrlBttnClick);
    connect(ShowGridBttn, &TC2_SpeedBttn::OnClick, this, &TSequenzerForm::ShowGridBttnClick);
    connect(ShowScoreBttn, &TC2_SpeedBttn::OnClick, this, &TSequenzerForm::ShowScoreBttnClick);
    connect(ShowBandBttn, &TC2_SpeedBttn::OnClick, this, &TSequenzerForm::ShowBandBttnClick);

    OpenEventBtn = MakeBitButton(this, "OpenEventBtn");
    CloseEventBtn = MakeBitButton(this, "CloseEventBtn");
    OpenSplitBtn = MakeBitButton(this, "OpenSplitBtn");
    CloseSplitBtn = MakeBitButton(this, "CloseSplitBtn");
    // Each close button lies on the same rectangle as its open button, so one of the two must be
    // hidden from the start.
    CloseEventBtn->hide();
    CloseSplitBtn->hide();
    connect(OpenEventBtn, &TC2_BitBttn::OnClick, this, &TSequenzerForm::OpenEventBtnClick);
    connect(CloseEventBtn, &TC2_BitBttn::OnClick, this, &TSequenzerForm::CloseEventBtnClick);
    connect(OpenSplitBtn, &TC2_BitBttn::OnClick, this, &TSequenzerForm::OpenSplitBtnClick);
    connect(CloseSplitBtn, &TC2_BitBttn::OnClick, this, &TSequenzerForm::CloseSplitBtnClick);

    VolumeIncScroller = new TScrollComponent(this);
    VolumeIncScroller->setObjectName(QStringLiteral("VolumeIncScroller"));
    VolumeIncScroller->SetScrollKind(gkHorizontalBar);
    VolumeIncScroller->SetMaxValue(MasterDeltaPercent);
    VolumeIncScroller->SetMinValue(-MasterDeltaPercent);
    VolumeIncScroller->SetLedDigits(5);
    VolumeIncScroller->SetValue(0);
    VolumeIncScroller->setGeometry(149, KnobTop, 108, KnobHeight);
    // Dragging and releasing are handled separately. No value change is connected here, so code
    // that calls SetValue has to call ApplyMasterVolume itself.
    connect(VolumeIncScroller, &TScrollComponent::OnMouseMove, this, &TSequenzerForm::VolumeIncScrollerMouseMove);
    connect(VolumeIncScroller, &TScrollComponent::OnMouseUp, this,
            [this](Qt::MouseButton) { VolumeIncScrollerMouseUp(); });

    SetMasterDeltaBtn = new TC2_TextBttn(this);
    SetMasterDeltaBtn->setObjectName(QStringLiteral("SetMasterDeltaBtn"));
    SetMasterDeltaBtn->resize(MasterDeltaSize, MasterDeltaSize);
    SetMasterDeltaBtn->hide();
    connect(SetMasterDeltaBtn, &TC2_TextBttn::OnClick, this, &TSequenzerForm::SetMasterDeltaBtnClick);

    HorzScrollbar = new TALScrollBar(this);
    HorzScrollbar->setObjectName(QStringLiteral("HorzScrollbar"));
    HorzScrollbar->SetKind(sbHorizontal);
    HorzScrollbar->SetButtonWidth(17);
    // The position is passed by reference, so the handler can correct where the bar ends up; the
    // vertical bar's handler takes it by value and leaves it alone.
    connect(HorzScrollbar, &TALScrollBar::OnScroll, this,
            [this](int code, int &position) { HorzScrollbarScroll(code, position); });
    VertScrollbar = new TALScrollBar(this);
    VertScrollbar->setObjectName(QStringLiteral("VertScrollbar"));
    VertScrollbar->SetKind(sbVertical);
    VertScrollbar->SetButtonWidth(17);
    connect(VertScrollbar, &TALScrollBar::OnScroll, this, [this](int, int &position) { VertScrolled(position); });

    HorzZoomBttn = MakeBitButton(this, "HorzZoomBttn");
    VertZoomBtn = MakeBitButton(this, "VertZoomBtn");
    // The press goes to the popup slider, which takes the held pointer.
    HorzZoomBttn->installEventFilter(this);
    VertZoomBtn->installEventFilter(this);

    MetaMarkerMenu = new QMenu(this);
    MetaMarkerMenu->setObjectName(QStringLiteral("MetaMarkerMenu"));
    InsertMetaMarker = MetaMarkerMenu->addAction(QString());
    EditMetaMarker = MetaMarkerMenu->addAction(QString());
    DeleteMetaMarker = MetaMarkerMenu->addAction(QString());
    MetaMarkerMenu->addSeparator();
    LoopOnOff = MetaMarkerMenu->addAction(QString());
    LoopOnOff->setVisible(false);
    connect(InsertMetaMarker, &QAction::triggered, this, &TSequenzerForm::InsertMetaMarkerClick);
    connect(EditMetaMarker, &QAction::triggered, this, &TSequenzerForm::EditMetaMarkerClick);
    connect(DeleteMetaMarker, &QAction::triggered, this, &TSequenzerForm::DeleteMetaMarkerClick);

    // Comes last because it writes to both scroll bars and to all the buttons made above.
    UpdateGlyphs();
}

// The glyphs are finished pixels in a fixed ink, so they are drawn anew whenever the palette
// changes.
void TSequenzerForm::UpdateGlyphs()
{
    const TControlColors colours = ControlColors(this);
    for (TALScrollBar *bar : {HorzScrollbar, VertScrollbar})
        bar->SetColors(MixColor(colours.Window, colours.WindowText, 0.08), colours.FaceText, clBtnFace,
                       colours.Shadow, colours.Light);
    const uint32_t ink = colours.FaceText;
    // Fractional ratios take the double size too: a screen at 1.25 gets scale 2 rather than an
    // enlarged small picture.
    const int scale = devicePixelRatioF() > 1.0 ? 2 : 1;
    ShowCtrlBttn->SetGlyph(SequencerGlyph("Ctrl", ink, scale));
    ShowGridBttn->SetGlyph(SequencerGlyph("Grid", ink, scale));
    ShowScoreBttn->SetGlyph(SequencerGlyph("Score", ink, scale));
    ShowBandBttn->SetGlyph(SequencerGlyph("Band", ink, scale));
    OpenEventBtn->SetGlyph(SequencerGlyph("OpenEvent", ink, scale));
    CloseEventBtn->SetGlyph(SequencerGlyph("CloseEvent", ink, scale));
    OpenSplitBtn->SetGlyph(SequencerGlyph("OpenSplit", ink, scale));
    CloseSplitBtn->SetGlyph(SequencerGlyph("CloseSplit", ink, scale));
    HorzZoomBttn->SetGlyph(SequencerGlyph("HorzZoom", ink, scale));
    VertZoomBtn->SetGlyph(SequencerGlyph("VertZoom", ink, scale));
    SetMasterDeltaBtn->SetGlyph(SequencerGlyph("MasterDelta", ink, scale));
}

// Only a left press on one of the two zoom buttons is taken. Returning true keeps it from the
// button, so that the popup slider opened here can have the pointer; other buttons and events go
// on as usual.
bool TSequenzerForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && (watched == HorzZoomBttn || watched == VertZoomBtn)) {
        auto *press = static_cast<QMouseEvent *>(event);
        if (press->button() == Qt::LeftButton) {
            const QPoint at = press->globalPosition().toPoint();
            if (watched == HorzZoomBttn)
                HorzZoomBttnMouseDown(at);
            else
                VertZoomBtnMouseDown(at);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TSequenzerForm::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange)
        UpdateGlyphs();
    // The font's rows, never lower than the user's stored height, which stays.
    if (event->type() == QEvent::FontChange && TrackColumn) {
        // The setting is only read here. With 20 stored and a font that needs 24, the rows become
        // 24, and they return to 20 once the font is small again. The test for TrackColumn above
        // covers font events that arrive while the form is still being built.
        const int32_t rows = std::clamp(SeqIntSetting(sidTrackRowHeight), FontRowHeight(), MaxRowHeight);
        if (rows != rowHeight_) {
            rowHeight_ = rows;
            // Both views get the same height before LayoutForm, which sizes them to a whole number
            // of rows.
            TrackColumn->SetRowHeight(rows);
            PartView->SetRowHeight(rows);
        }
        // The caption bar grows with the font.
        LayoutForm();
    }
    QWidget::changeEvent(event);
}

void TSequenzerForm::TranslateCaptions()
{
    WOXFarbverlauf->SetCaption(TranslateE(4015));
    // Sets only the hint. The loop further down copies the hints into the accessible names, so it
    // has to run after these calls.
    const auto hint = [](QWidget *control, int32_t id) { control->setToolTip(ToQString(TranslateE(id))); };
    hint(ShowCtrlBttn, 4016);
    hint(ShowGridBttn, 4017);
    hint(ShowScoreBttn, 4018);
    hint(ShowBandBttn, 4019);
    hint(OpenSplitBtn, 4020);
    hint(CloseSplitBtn, 4021);
    hint(OpenEventBtn, 4044);
    hint(CloseEventBtn, 4045);
    hint(SetMasterDeltaBtn, 4053);
    // Buttons without a caption are named for screen readers by their hint.
    for (QWidget *button : std::initializer_list<QWidget *>{ShowCtrlBttn, ShowGridBttn, ShowScoreBttn, ShowBandBttn,
                                                            OpenSplitBtn, CloseSplitBtn, OpenEventBtn, CloseEventBtn,
                                                            SetMasterDeltaBtn})
        button->setAccessibleName(button->toolTip());
    // These three get no hint above, so their names come from texts of their own.
    HorzZoomBttn->setAccessibleName(ToQString(TranslateE(14908)));
    VertZoomBtn->setAccessibleName(ToQString(TranslateE(14909)));
    VolumeIncScroller->setAccessibleName(ToQString(TranslateE(14912)));
    InsertMetaMarker->setText(ToQString(TranslateE(4050) + " (MetaEvent)..."));
    EditMetaMarker->setText(ToQString(TranslateE(4052) + "..."));
    DeleteMetaMarker->setText(ToQString(TranslateE(4051) + "..."));
    // The charset is changed on a copy and then set. If the font really differs, Qt sends a
    // FontChange, and changeEvent adapts the row height and lays the form out again.
    QFont formFont = font();
    SetLanguageCharset(formFont, SettingsFile.get());
    setFont(formFont);
}

int32_t TSequenzerForm::TicksPerQuarter() const
{
    // Without a song the program's default resolution stands in, so zoom can be worked out before
    // a song is set.
    return Song ? Song->ppQTickerRes : TickerResolution.Quarter;
}

// ---- Layout --------------------------------------------------------------------

int32_t TSequenzerForm::VisibleRows() const
{
    // Counts whole rows only; a rest at the bottom is dropped. With a height of 400, rows of 19
    // and no growth, (400 - 57) / 19 gives 18. A form lower than its head gives 0 rather than a
    // negative count.
    return rowHeight_ > 0 ? std::max(0, (height() - HeadHeight - HeadGrowth()) / rowHeight_) : 0;
}

int32_t TSequenzerForm::HeadGrowth() const
{
    // The caption bar as high as its text, at least as the Part draws it.
    const QFontMetrics metrics(ControlFont(font()));
    // Text 20 pixels high needs 22, so the head grows by 7; text up to 13 high fits the 15 pixels
    // and gives 0.
    return std::max(0, int32_t(metrics.height()) + 2 - CaptionHeight);
}

void TSequenzerForm::LayoutForm()
{
    const int32_t w = width();
    const int32_t r = rowHeight_;
    const int32_t p = VisibleRows() * r;
    // A larger font makes the caption bar higher, what stands below it moving
    // down as much, and the track column wider by its names' growth.
    TrackColumn->UpdateNameGrowth();
    // Read after UpdateNameGrowth above, so that it fits the present font. Everything right of the
    // track column moves by this amount, and the widths below shrink by it.
    const int32_t wider = TrackColumn->NameGrowth(), left = LeftColumn + wider;
    // 274 is the left column of 255 plus 19 at the right edge for the vertical scroll bar and a
    // gap. A form 800 wide gives 526, so the parts end at 781 and the bar starts at 783.
    const int32_t inner = std::max(0, w - 274 - wider);
    const int32_t grown = HeadGrowth(), top = RowsTop + grown;
    WOXFarbverlauf->setGeometry(0, 0, left, CaptionHeight + grown);
    BarRuler->setGeometry(left, 1 + grown, inner, TBarRoll::RulerHeight);
    OpenEventBtn->setGeometry(std::max(0, w - 17), 0, 16, top);
    CloseEventBtn->setGeometry(OpenEventBtn->geometry());
    TrackColumn->setGeometry(1, top, 252 + wider, p);
    PartView->setGeometry(left, top, inner, p);
    VertScrollbar->setGeometry(std::max(0, w - 17), top, 17, p + 1);
    // Two pixels wider than the parts: at 800 the bar ends at 783, and the zoom button fills the
    // last 17 pixels under the vertical scroll bar.
    const int32_t horzWidth = std::max(0, w - 272 - wider);
    const int32_t below = top + p + 2;
    HorzScrollbar->setGeometry(left, below, horzWidth, 17);
    HorzZoomBttn->setGeometry(left + horzWidth, below, 17, 17);
    // The view buttons start at 1, 52, 103 and 154 and end at 205, where the split button begins;
    // that one ends at 239, where the zoom button begins. A change to one width has to be carried
    // through the others.
    int32_t at = 1;
    for (TC2_SpeedBttn *button : {ShowCtrlBttn, ShowGridBttn, ShowScoreBttn, ShowBandBttn}) {
        button->setGeometry(at, below, 51, 17);
        at += 51;
    }
    OpenSplitBtn->setGeometry(205, below, 34, 17);
    CloseSplitBtn->setGeometry(OpenSplitBtn->geometry());
    VertZoomBtn->setGeometry(239, below, 17, 17);
    VolumeIncScroller->setGeometry(149, KnobTop + grown, 108, VolumeIncScroller->height());
    // Placed from the knob's geometry, so it must follow the line that moves the knob.
    SetMasterDeltaBtn->move(VolumeIncScroller->x() - 1 - SetMasterDeltaBtn->width(), VolumeIncScroller->y());

    RecomputeHorzRange();
    const int32_t rows = VisibleRows();
    // The last position shows the last track in the bottom row. If all tracks fit, the maximum is
    // 0 and nothing can scroll.
    VertScrollbar->SetMax(std::max(0, TTapeSong::TrackCount - rows));
    // The length the thumb can travel, without the two arrow buttons. The thumb takes the share of
    // tracks in view, half of it when half the tracks show, but never less than a button's width.
    // If no length is left, the old thumb stays.
    const int track = VertScrollbar->BarLength() - 2 * VertScrollbar->ButtonWidth();
    if (track > 0)
        VertScrollbar->SetScrollerWidth(
            std::max(VertScrollbar->ButtonWidth(), track * std::min(rows, TTapeSong::TrackCount) / TTapeSong::TrackCount));
    // Read only after the new maximum is set. Position 0 is track row 1, and both views must get
    // the same row or headers and parts drift apart.
    PartView->SetTopRow(VertScrollbar->Position() + 1);
    TrackColumn->SetTopRow(VertScrollbar->Position() + 1);
}

void TSequenzerForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    LayoutForm();
}

// ---- The song and its view state ------------------------------------------------

void TSequenzerForm::SetSong(const TTapeSong *song)
{
    // Setting the same song again keeps the subscription. Another song replaces it, and null puts
    // an empty one in its place, so changes of the former song are no longer heard.
    if (song != Song)
        heard_ = song ? song->Changes.Subscribe([this](const TSongChange &change) { HearChange(change); })
                      : TSongChangeSubscription();
    Song = song;
    if (!song)
        return;
    // A copy to read: the shell reads the split's entries of a const state itself.
    TSongViewState state = song->ViewState;
    ShowEventListButtons(EventListOpen(state));
    ShowSplitButtons(SplitOpen(state));
    BarRuler->SetSong(song);
    TrackColumn->SetSong(song);
    PartView->SetSong(song);
    // The setting is in pixels per quarter, the zoom in ticks per pixel. With 480 ticks to the
    // quarter and 24 pixels the zoom is 20. The limits also keep the divisor from reaching zero.
    // Song must be set by now, as TicksPerQuarter reads it.
    const double pixels = std::clamp(SeqRealSetting(sidArrangementPixelsPerQuarter), 1.0, 50.0);
    SetZoom(TicksPerQuarter() / pixels);
    RecomputeHorzRange();
    // Stored rows count from 1, so row 5 becomes position 4. A stored 0 would give -1 and leaves
    // the bar where it is.
    const int32_t row = TopTrackRow(state);
    if (row - 1 >= 0 && row - 1 < VertScrollbar->Max())
        VertScrollbar->SetPosition(row - 1);
    VolumeIncScroller->SetValue(song->MasterDelta);
    ApplyMasterVolume(song->MasterDelta);
}

void TSequenzerForm::StoreViewState()
{
    if (!Song)
        return;
    // Stored one higher than the position, which SetSong takes off again. The song is held as
    // const, so the values are written through KeepViewState and not straight into it.
    const int32_t row = VertScrollbar->Position() + 1;
    KeepViewState(*Song, [row](TSongViewState &state) {
        ArrangementStored(state) = 1;
        TopTrackRow(state) = row;
    });
}

void TSequenzerForm::ShowPalettes(bool)
{
    // The track and part palettes come with their own windows.
}

// ---- Positions -----------------------------------------------------------------

void TSequenzerForm::SetPlayPosition(int32_t tick)
{
    // A result of 0 means the view need not move. Any scrolling is done first, so the position is
    // then set in views that already show the right bars.
    if (const int32_t bar = BarRuler->FollowPlayStep(tick, 16))
        ScrollToBar(bar);
    BarRuler->SetPlayPosition(tick);
    PartView->SetPlayPosition(tick);
}

int32_t TSequenzerForm::FirstVisibleBar() const
{
    // While the constructor has not yet made PartView, the answer is bar 1.
    return PartView ? HorzScrollbar->Position() + 1 : 1;
}

// ---- Panels and buttons ------------------------------------------------------------

void TSequenzerForm::SetCaptionActive(bool active)
{
    WOXFarbverlauf->SetActive(active);
}

bool TSequenzerForm::CaptionActive() const
{
    return WOXFarbverlauf->Active();
}

void TSequenzerForm::FormClick()
{
    WOXFarbverlauf->SetActive(true);
    if (tape_)
        tape_->SetActivePanel(tpArrangement);
}

void TSequenzerForm::WOXFarbverlaufClick()
{
    FormClick();
}

void TSequenzerForm::ActivatePanel()
{
    // An active panel is left alone, so repeated presses in the child views don't tell the tape
    // view again; FormClick itself always does.
    if (!WOXFarbverlauf->Active())
        FormClick();
}

void TSequenzerForm::mousePressEvent(QMouseEvent *event)
{
    FormClick();
    QWidget::mousePressEvent(event);
}

// Only shows the choice and opens nothing. Both note editor kinds share the grid button and both
// score kinds the score button; an unknown kind leaves the buttons as they are.
void TSequenzerForm::SetViewButton(uint8_t kind)
{
    switch (kind) {
    case skGlobalCtrl: ShowCtrlBttn->SetDown(true); break;
    case skNoteEditor:
    case skNoteEditor2: ShowGridBttn->SetDown(true); break;
    case skScore:
    case skScore4: ShowScoreBttn->SetDown(true); break;
    case skBand: ShowBandBttn->SetDown(true); break;
    default: break;
    }
}

// Exactly one of the pair is visible afterwards; they share one rectangle, so this looks like a
// single button that changes.
void TSequenzerForm::ShowSplitButtons(bool open)
{
    OpenSplitBtn->setVisible(!open);
    CloseSplitBtn->setVisible(open);
}

void TSequenzerForm::ShowEventListButtons(bool open)
{
    OpenEventBtn->setVisible(!open);
    CloseEventBtn->setVisible(open);
}

void TSequenzerForm::ShowCtrlBttnClick()
{
    if (tape_)
        tape_->ShowSplitView(skGlobalCtrl);
}

void TSequenzerForm::ShowGridBttnClick()
{
    if (tape_)
        tape_->ShowSplitView(skNoteEditor);
}

void TSequenzerForm::ShowScoreBttnClick()
{
    // The score panel is offered once it is built, as a stored split kind opens it.
    if (TapePanelFactory(tpScore) && tape_) {
        tape_->ShowSplitView(skScore);
        return;
    }
    // The click has already pressed the score button. The button of the split kind kept in the
    // song is pressed again, before the message box holds everything up.
    if (Song) {
        TSongViewState state = Song->ViewState;
        SetViewButton(SplitKind(state));
    }
    ShowMessageBoxById(this, 12150, 12217, 0);
}

void TSequenzerForm::ShowBandBttnClick()
{
    if (tape_)
        tape_->ShowSplitView(skBand);
}

void TSequenzerForm::OpenSplitBtnClick()
{
    // The buttons switch before the tape view is called, and also when there is none.
    ShowSplitButtons(true);
    if (tape_)
        tape_->OpenSplitView(true);
}

void TSequenzerForm::CloseSplitBtnClick()
{
    ShowSplitButtons(false);
    if (tape_)
        tape_->CloseSplitView(true);
}

void TSequenzerForm::OpenEventBtnClick()
{
    ShowEventListButtons(true);
    if (tape_)
        tape_->ShowEventList(true, true);
}

void TSequenzerForm::CloseEventBtnClick()
{
    ShowEventListButtons(false);
    if (tape_)
        tape_->HideEventList(true);
}

void TSequenzerForm::OpenPartInEditor(int track, const TPart *part)
{
    ShowSplitButtons(true);
    if (tape_)
        tape_->OpenPartInEditor(track, part);
}

// ---- Refreshes and selection -------------------------------------------------------

void TSequenzerForm::RefreshRulerAndVolume()
{
    // Also called with the song the ruler already has, to make it take in changed contents.
    BarRuler->SetSong(Song);
    // The knob and the volumes played follow the song's master volume.
    if (Song && VolumeIncScroller->GetValue() != Song->MasterDelta) {
        // Reached only when knob and song differ, so changes that leave the master volume alone
        // don't apply the volumes again.
        VolumeIncScroller->SetValue(Song->MasterDelta);
        ApplyMasterVolume(Song->MasterDelta);
    }
}

void TSequenzerForm::HearChange(const TSongChange &change)
{
    // Changes in other areas are ignored here, which spares the ruler from being given the song
    // again for them.
    if (change.Has(saGlobalMaps | saSongEvents | saTexts | saParts))
        RefreshRulerAndVolume();
}

void TSequenzerForm::RefreshParts()
{
    PartView->RefreshParts();
}

void TSequenzerForm::RefreshPartNotes(const std::vector<int32_t> &tracks)
{
    PartView->RefreshPartNotes(tracks);
}

void TSequenzerForm::UpdatePartSelection()
{
    // The song's list of selected parts is rebuilt from the parts before the view is refreshed, so
    // both show the same selection.
    if (Song)
        CollectSelectedParts(*Song);
    PartView->RefreshParts();
}

void TSequenzerForm::RepaintTrack(int track)
{
    TrackColumn->RepaintTrack(track);
}

void TSequenzerForm::RepaintTrackRows()
{
    TrackColumn->RepaintRows();
}

void TSequenzerForm::SelectPart(int track, const TPart *part, bool select)
{
    if (!part || !Song)
        return;
    // The mark on the part comes first, because the list collected in UpdatePartSelection depends
    // on it. Deselecting passes track -1 and null, which leaves the tape view without a current
    // part.
    SetPartSelected(*Song, *part, select);
    if (tape_)
        tape_->SetCurrentPart(select ? track : -1, select ? part : nullptr);
    UpdatePartSelection();
}

void TSequenzerForm::DeselectAllParts()
{
    if (!Song)
        return;
    // Takes the marks off the parts; the call after it then empties the song's list to match.
    PartView->DeselectAllParts(false);
    UpdatePartSelection();
}

void TSequenzerForm::SelectTrack(int track)
{
    // Clears the earlier selection first, so that just this track remains selected.
    TrackColumn->DeselectAllTracks();
    TrackColumn->SelectTrack(track);
}

void TSequenzerForm::ShowRangeMarker(int32_t track, int32_t trackCount, int32_t fromTick, int32_t toTick)
{
    PartView->ShowRangeMarker(track, trackCount, fromTick, toTick);
}

void TSequenzerForm::SetLoopCount(int32_t count, int32_t loopStart, int32_t loopEnd)
{
    // A count of 0 takes the loop off the ruler with the range -1 to -1, whatever start and end
    // were passed.
    if (count == 0)
        BarRuler->SetSelection(-1, -1);
    else
        BarRuler->SetSelection(loopStart, loopEnd);
}

// Picks the current part after a selection gesture and tells the tape view, the track column and
// the part palette. A call with paletteOnly ends at once and changes none of them.
void TSequenzerForm::PartSelectionChanged(bool hasSelection, bool paletteOnly, const TPart *part)
{
    if (paletteOnly || !Song)
        return;
    // Must run before SelectedParts is read below, or the first entry could be a part that is no
    // longer selected.
    CollectSelectedParts(*Song);
    const TPart *first = nullptr;
    int firstTrack = -1;
    if (Song->SelectedParts.Count() > 0) {
        first = Song->SelectedParts.Entry(0)->Part;
        firstTrack = Song->SelectedParts.Entry(0)->TrackNr;
    }
    const TPart *current = nullptr;
    int track = -1;
    if (hasSelection) {
        // The part just clicked wins if it is still selected. If the click deselected it, the
        // first part left takes over: with parts on tracks 3 and 5 selected, deselecting the one
        // on 5 makes the one on 3 current.
        if (part && part->Selected) {
            current = part;
            // The part doesn't tell its track, so the tracks are searched from 1 until one holds
            // it; the loop stops as soon as track is set.
            for (int t = 1; t <= TTapeSong::TrackCount && track < 0; ++t)
                if (Song->PartInTrack(t, part))
                    track = t;
        } else {
            current = first;
            track = firstTrack;
        }
    }
    // With nothing selected this passes -1 and null, so the tape view lets go of its former part.
    if (tape_)
        tape_->SetCurrentPart(current ? track : -1, current);
    if (current)
        TrackColumn->SelectTrack(track);
    UpdatePartPalette();
}

// ---- The bar ruler's host -------------------------------------------------------------

void TSequenzerForm::RulerClicked(int32_t tick)
{
    // The tape view moves the position for the whole view; the part view is also set directly, so
    // its position follows even when there is no tape view.
    if (tape_)
        tape_->SetPositionAll(tick);
    PartView->SetPlayPosition(tick);
}

void TSequenzerForm::RulerRangeChanged(int32_t start, int32_t end)
{
    // The range goes only to the tape view; nothing is kept in the form.
    if (tape_)
        tape_->SetLocatorsFromSequencer(start, end);
}
