// The tool column of the note editor's grid form: the track's solo, mute
// and boost, the grid resolutions, quantise and swing, automatic quantise,
// the length mode, step recording, the drum list's gestures, the hot-key
// commands and the zoom pop-ups.
#include "controls/sliders/alscrollbar.h"
#include "controls/buttons/bitbttn.h"
#include "controls/controlstyle.h"
#include "controls/sliders/easyscroller.h"
#include "controls/panels/farbverlauf.h"
#include "controls/flatpaint.h"
#include "controls/lists/scrolllistbox.h"
#include "controls/buttons/speedbttn.h"
#include "controls/buttons/textbttn.h"
#include "controls/widgethelpers.h"
#include "document/song.h"
#include "foundation/codepage.h"
#include "foundation/midibytes.h"
#include "foundation/tickresolution.h"
#include "foundation/translate.h"
#include "sequencer/noteeditor/drumgrid.h"
#include "sequencer/noteeditor/keygrid.h"
#include "sequencer/noteeditor/keyroll.h"
#include "sequencer/noteeditor/multigridform.h"
#include "sequencer/seqsettings.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/partkinds.h"
#include "editing/noteplayer.h"
#include "song/instruments/devices.h"

#include <QApplication>
#include <QFrame>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QLabel>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>

namespace {

// Track commands of the tape view.
enum : uint8_t {
    // The handlers of the solo, mute and boost buttons send one of each pair to the host with the
    // track number, chosen by the button's state. The host sees the bare number, so the values
    // must stay in step with it.
    NtSoloHideSet = 2,
    NtSoloHideClear = 3,
    NtSoloOn = 4,
    NtSoloOff = 5,
    NtBoostOn = 6,
    NtBoostOff = 7,
};

// The remote-key patterns the step input tells apart.
enum : uint8_t { NtStepBack = 0, NtStepForward = 2, NtAnyNoteOn = 7, NtAnyNoteOff = 8 };

// Length of the note that a click in the drum list plays, handed to the player together with the
// note.
constexpr int NtAuditionMs = 200;

// Where the tool column starts in the form. LayoutTools takes it off the column's height and adds
// it to the grid height for the row of buttons below, so both follow a change here.
constexpr int NtToolTop = 20;

// The key grid's resolution buttons: 1 eighth, 2 eighth triplet, 3 sixteenth,
// 4 sixteenth triplet, 5 thirty-second.
int32_t NtResolutionTicks(const TTickerResolution &lengths, int button)
{
    // Sixteenth is also the answer for any number outside 1 to 5, so a bad setting still gives a
    // usable grid.
    switch (button) {
    case 1: return lengths.Eighth;
    case 2: return lengths.EighthTriplet;
    case 4: return lengths.SixteenthTriplet;
    case 5: return lengths.ThirtySecond;
    default: return lengths.Sixteenth;
    }
}

// The position plus one is the button number, and that number is what the settings store and the
// grids receive. Inserting or reordering captions would therefore change the meaning of saved
// choices.
const char *const NtQuantiseCaptions[] = {"-", "4", "8", "8t", "16", "16t", "32", "32t"};
const char *const NtResolutionCaptions[] = {"8", "8t", "16", "16t", "32", "32t"};

// The parent owns the button. Buttons with the same parent and group form one row of choices, so
// each row made in CreateTools needs a group number of its own.
TC2_SpeedBttn *NtButton(QWidget *parent, const QString &name, int group, const char *caption)
{
    auto *button = new TC2_SpeedBttn(parent);
    button->setObjectName(name);
    button->SetGroupIndex(group);
    button->SetCaption(caption);
    button->SetTabStop(true);
    return button;
}

// The checked button of a row (1-based), 0 when none is down.
int NtChecked(const std::vector<TC2_SpeedBttn *> &row)
{
    // Where more than one button should be down, the first one counts.
    for (size_t i = 0; i < row.size(); ++i)
        if (row[i]->Down())
            return int(i) + 1;
    return 0;
}

void NtCheck(const std::vector<TC2_SpeedBttn *> &row, int button)
{
    // Numbers out of range take the nearest button: 0 checks the first, 9 in a row of eight checks
    // the last. The row must not be empty, since clamp needs a lower bound that is not above the
    // upper one.
    const int index = std::clamp(button, 1, int(row.size())) - 1;
    row[size_t(index)]->SetDown(true);
}

// The program's own pattern table when the song window gives none: no step
// keys, every note-on and note-off.
uint8_t NtMatch(const TMidiCmdInterpreter *patterns, uint32_t packed)
{
    if (patterns)
        return patterns->Match(packed);
    // The status is in the lowest byte, the key in the second and the velocity in the third; the
    // mask drops the channel. 0x643C90 is a note-on of key 60 with velocity 100, while 0x003C90
    // has velocity 0 and so counts as a note-off.
    const uint8_t status = packed & 0xF0;
    const uint8_t velocity = uint8_t(packed >> 16);
    if (status == 0x90 && velocity > 0)
        return NtAnyNoteOn;
    if (status == 0x80 || status == 0x90)
        return NtAnyNoteOff;
    return 0xFF;
}

}  // namespace

// Runs once the drum list exists and before LayoutTools or the click handlers, which use these
// buttons without a null check. The button rows are filled before the settings are read into them,
// because NtCheck indexes into the row.
void TMultiGridForm::CreateTools()
{
    // The column scrolls where the form is lower than its buttons.
    toolScroll_ = new QScrollArea(this);
    toolScroll_->setObjectName(QStringLiteral("ToolColumn"));
    toolScroll_->setFrameShape(QFrame::NoFrame);
    toolScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    toolScroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    toolScroll_->setFocusPolicy(Qt::NoFocus);
    toolScroll_->verticalScrollBar()->setAccessibleName(ToQString(TranslateE(14911)));
    toolScroll_->horizontalScrollBar()->setAccessibleName(ToQString(TranslateE(14910)));
    toolScroll_->viewport()->setAutoFillBackground(false);
    // Made without a parent because setWidget hands it to the scroll area, which then owns it. The
    // scroll area does not resize its widget by default, so LayoutTools sets the pane's size.
    toolPane_ = new QWidget;
    toolPane_->setObjectName(QStringLiteral("ToolPane"));
    toolScroll_->setWidget(toolPane_);
    QWidget *pane = toolPane_;
    SoloBttn = NtButton(pane, QStringLiteral("SoloBttn"), 0, "s");
    MuteBttn = NtButton(pane, QStringLiteral("MuteBttn"), 0, "m");
    BoostBttn = NtButton(pane, QStringLiteral("BoostBttn"), 0, "b");
    // Each of the three gets its own group in place of the 0 above, and may be up, so that they
    // switch on and off independently of each other.
    SoloBttn->SetGroupIndex(11);
    MuteBttn->SetGroupIndex(12);
    BoostBttn->SetGroupIndex(13);
    for (TC2_SpeedBttn *b : {SoloBttn, MuteBttn, BoostBttn})
        b->SetAllowAllUp(true);
    connect(SoloBttn, &TC2_SpeedBttn::OnClick, this, [this] { SoloBttnClick(); });
    connect(MuteBttn, &TC2_SpeedBttn::OnClick, this, [this] { MuteBttnClick(); });
    connect(BoostBttn, &TC2_SpeedBttn::OnClick, this, [this] { BoostBttnClick(); });
    // One loop builds both rows: the key grid takes the first five captions, the drum grid all
    // six. The handlers capture i by value and pass it on as a number from 1.
    for (int i = 0; i < 6; ++i) {
        if (i < 5) {
            auto *key = NtButton(pane, QStringLiteral("KeyGridZoomBttn%1").arg(i + 1), 14, NtResolutionCaptions[i]);
            connect(key, &TC2_SpeedBttn::OnClick, this, [this, i] { KeyGridZoomBttnClick(i + 1); });
            KeyGridZoomBttn.push_back(key);
        }
        auto *drum = NtButton(pane, QStringLiteral("DrumGridZoomBttn%1").arg(i + 1), 15, NtResolutionCaptions[i]);
        connect(drum, &TC2_SpeedBttn::OnClick, this, [this, i] { DrumGridZoomBttnClick(i + 1); });
        DrumGridZoomBttn.push_back(drum);
    }
    QuantiseGroupBox = new QWidget(pane);
    QuantiseGroupBox->setObjectName(QStringLiteral("QuantiseGroupBox"));
    NoteOnLabel = new QLabel(QuantiseGroupBox);
    NoteOnLabel->setObjectName(QStringLiteral("NoteOnLabel"));
    NoteOffLabel = new QLabel(QuantiseGroupBox);
    NoteOffLabel->setObjectName(QStringLiteral("NoteOffLabel"));
    for (int i = 0; i < 8; ++i) {
        auto *start = NtButton(QuantiseGroupBox, QStringLiteral("QuantiseAnfangBttn%1").arg(i + 1), 16,
                               NtQuantiseCaptions[i]);
        connect(start, &TC2_SpeedBttn::OnClick, this, [this, i] { QuantiseAnfangBttnClick(i + 1); });
        QuantiseAnfangBttn.push_back(start);
        auto *end = NtButton(QuantiseGroupBox, QStringLiteral("QuantiseLengthBttn%1").arg(i + 1), 17,
                             NtQuantiseCaptions[i]);
        connect(end, &TC2_SpeedBttn::OnClick, this, [this, i] { QuantiseLengthBttnClick(i + 1); });
        QuantiseLengthBttn.push_back(end);
    }
    QuantiseButton = new TC2_TextBttn(QuantiseGroupBox);
    QuantiseButton->setObjectName(QStringLiteral("QuantiseButton"));
    connect(QuantiseButton, &TC2_TextBttn::OnClick, this, [this] { QuantiseButtonClick(); });
    SwingQuantiseButton = new TC2_TextBttn(QuantiseGroupBox);
    SwingQuantiseButton->setObjectName(QStringLiteral("SwingQuantiseButton"));
    connect(SwingQuantiseButton, &TC2_TextBttn::OnClick, this, [this] { SwingQuantiseButtonClick(); });
    AutoQuantiseButton = NtButton(QuantiseGroupBox, QStringLiteral("AutoQuantiseButton"), 18, "");
    AutoQuantiseButton->SetAllowAllUp(true);
    connect(AutoQuantiseButton, &TC2_SpeedBttn::OnClick, this, [this] { AutoQuantiseButtonClick(); });
    LengthBttn = NtButton(QuantiseGroupBox, QStringLiteral("LengthBttn"), 19, "");
    LengthBttn->SetAllowAllUp(true);
    connect(LengthBttn, &TC2_SpeedBttn::OnClick, this, [this] { LengthBttnClick(); });
    StepRecordingButton = NtButton(pane, QStringLiteral("StepRecordingButton"), 20, "");
    StepRecordingButton->SetAllowAllUp(true);
    connect(StepRecordingButton, &TC2_SpeedBttn::OnClick, this, [this] { StepRecordingButtonClick(); });
    // These four belong to the form and not to the pane, so they keep their place under the grid
    // when the tool column scrolls.
    OpenCtrlBtn = new TC2_BitBttn(this);
    OpenCtrlBtn->setObjectName(QStringLiteral("OpenCtrlBtn"));
    OpenCtrlBtn->SetCaption("+");
    CloseCtrlBtn = new TC2_BitBttn(this);
    CloseCtrlBtn->setObjectName(QStringLiteral("CloseCtrlBtn"));
    CloseCtrlBtn->SetCaption("-");
    connect(OpenCtrlBtn, &TC2_BitBttn::OnClick, this, [this] { host_.OpenCtrlLanes(true); });
    connect(CloseCtrlBtn, &TC2_BitBttn::OnClick, this, [this] { host_.OpenCtrlLanes(false); });
    HorzZoomBttn = new TC2_BitBttn(this);
    HorzZoomBttn->setObjectName(QStringLiteral("HorzZoomBttn"));
    HorzZoomBttn->SetCaption("<>");
    VertZoomBtn = new TC2_BitBttn(this);
    VertZoomBtn->setObjectName(QStringLiteral("VertZoomBtn"));
    VertZoomBtn->SetCaption("^");
    // The zoom buttons act on the press and not on the click: eventFilter opens the pop-up while
    // the mouse button is still down, so the same drag can go on in it.
    HorzZoomBttn->installEventFilter(this);
    VertZoomBtn->installEventFilter(this);

    NtCheck(QuantiseAnfangBttn, SeqIntSetting(sidNoteStartGrid));
    NtCheck(QuantiseLengthBttn, SeqIntSetting(sidNoteEndGrid));
    AutoQuantiseButton->SetDown(SeqBoolSetting(sidAutoQuantise));
    NtCheck(KeyGridZoomBttn, SeqIntSetting(sidKeyGridResolution));
    NtCheck(DrumGridZoomBttn, SeqIntSetting(sidDrumGridResolution));
    // Qt's own drag and drop is turned off because the list reports a moved row itself, through
    // OnMouseUp with Moved and the two row numbers.
    drumList_->setDragDropMode(QAbstractItemView::NoDragDrop);
    connect(drumList_, &QListWidget::itemClicked, this,
            [this] { DrumRollClick(QApplication::keyboardModifiers()); });
    connect(drumList_, &QListWidget::itemDoubleClicked, this, [this] { DrumRollDblClick(); });
    connect(drumList_, &TWOXScrollListBox::OnMouseUp, this, [this] {
        if (drumList_->Moved())
            DrumRollMoved(drumList_->GetFromItem(), drumList_->GetToItem(), drumList_->Copying());
    });
    TranslateCaptions();
}

void TMultiGridForm::SetStyleMaker(bool styleMaker)
{
    styleMaker_ = styleMaker;
    // LayoutTools applies the same condition and also reserves the height for this button, so the
    // two places have to agree.
    StepRecordingButton->setVisible(!styleMaker && KeyView());
}

// Sets texts and hints without creating or placing anything, so it can run again. The widths that
// LayoutTools uses are measured from the same caption numbers in ToolColumnGrowth.
void TMultiGridForm::TranslateCaptions()
{
    auto hint = [](QWidget *w, int32_t id) { w->setToolTip(ToQString(TranslateE(id))); };
    QuantiseButton->SetCaption(TranslateE(6152));
    hint(SoloBttn, 6153);
    MuteBttn->setToolTip(ToQString(Translate(6178, "Mute")));
    BoostBttn->setToolTip(ToQString(Translate(6179, "Boost")));
    SwingQuantiseButton->SetCaption(TranslateE(6154));
    AutoQuantiseButton->SetCaption(TranslateE(6155));
    StepRecordingButton->SetCaption(TranslateE(6156));
    hint(OpenCtrlBtn, 6167);
    hint(CloseCtrlBtn, 6168);
    hint(LengthBttn, 6182);
    LengthBttn->SetCaption(TranslateE(6183));
    NoteOnLabel->setText(ToQString(TranslateE(6176)));
    NoteOffLabel->setText(ToQString(TranslateE(6177)));
    for (TC2_SpeedBttn *b : KeyGridZoomBttn)
        hint(b, 6180);
    for (TC2_SpeedBttn *b : DrumGridZoomBttn)
        hint(b, 6180);
    NameShortCaptions();
}

void TMultiGridForm::NameShortCaptions()
{
    // Short captions say to screen readers what the buttons do.
    const auto name = [](QWidget *w, const std::string &text) { w->setAccessibleName(ToQString(text)); };
    name(SoloBttn, TranslateE(6153));
    name(MuteBttn, Translate(6178, "Mute"));
    name(BoostBttn, Translate(6179, "Boost"));
    name(OpenCtrlBtn, TranslateE(6167));
    name(CloseCtrlBtn, TranslateE(6168));
    name(HorzZoomBttn, TranslateE(14908));
    name(VertZoomBtn, TranslateE(14909));
    NameForReaders(*drumList_, 7734);
    // The row's text comes before the caption, since both quantise rows have a button "16t" and
    // the caption alone would not tell note start from note end.
    const auto row = [&](const std::vector<TC2_SpeedBttn *> &buttons, const std::string &what) {
        for (TC2_SpeedBttn *b : buttons)
            name(b, what + " " + b->Caption());
    };
    row(KeyGridZoomBttn, TranslateE(6180));
    row(DrumGridZoomBttn, TranslateE(6180));
    row(QuantiseAnfangBttn, TranslateE(6176));
    row(QuantiseLengthBttn, TranslateE(6177));
}

void TMultiGridForm::SetCaptionActive(bool active) { caption_->SetActive(active); }

int32_t ZoomButtonWidth(const QFont &font)
{
    const QFontMetrics metrics(ControlFont(font));
    // The caption plus two pixels and the focus mark on either side, but never narrower than 17.
    // LayoutTools measures with the same function, so the caption is not cut off in a large font.
    return std::max(17, metrics.horizontalAdvance(QStringLiteral("<>")) + 2 * (2 + FocusMarkWidth));
}

// Gives only the extra width beyond 118, so that callers can add it to their fixed positions. If
// the font scales the column to 177 pixels and no caption needs more, the result is 59; a smaller
// font gives 0 and not a negative number.
int32_t ToolColumnGrowth(const QFont &font)
{
    // The column's 118 pixels grow with the font, and further where a
    // caption and the scroll bar of a column lower than its buttons need it.
    const double scale = FontScale(font);
    const QFontMetrics metrics(ControlFont(font));
    const int sideRoom = 2 * (1 + FocusMarkWidth);
    int widest = 0;
    // The captions of the full-width text buttons that TranslateCaptions sets. A new button of
    // that kind needs its number here, or a long translation will not widen the column.
    for (int32_t id : {6152, 6154, 6155, 6156, 6183})
        widest = std::max(widest, metrics.horizontalAdvance(ToQString(TranslateE(id))));
    const int scrollBar = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int column = std::max(ScaledPixels(118, scale), widest + sideRoom + 4 + scrollBar);
    return std::max(0, column - 118);
}

namespace {

// Buttons of one size in rows across a width: as many to a row as their
// caption leaves room for, up to the most.
struct TNtRows {
    // Width is the step from one button to the next; LayoutTools draws each button one pixel
    // narrower to leave a gap.
    int PerRow, Width, Rows;
};

TNtRows NtRowsFor(int count, int most, int room, int captionWidth)
{
    const int need = captionWidth + 2 * (1 + FocusMarkWidth) + 1;
    // With room 112, at most 4 to a row and a need of 30, three fit: each is 112 / 3 = 37 wide,
    // and 8 buttons take (8 + 3 - 1) / 3 = 3 rows. With a need of 25, four fit at 28 wide in 2
    // rows. Where not even one caption fits, one button per row is still placed, so the divisions
    // never meet a zero.
    const int perRow = std::clamp(room / std::max(1, need), 1, most);
    return {perRow, room / perRow, (count + perRow - 1) / perRow};
}

}  // namespace

void TMultiGridForm::LayoutTools()
{
    // The column left of the keyboard: track buttons, resolution, quantise,
    // step recording, in the form's font; rows of small buttons wrap where
    // their captions need it, and the column scrolls where the form is lower.
    const double s = FontScale(font());
    auto px = [s](int design) { return ScaledPixels(design, s); };
    const QFontMetrics metrics(ControlFont(font()));
    const int g = ToolColumnGrowth(font());
    const int columnWidth = 120 + g;
    const int available = std::max(0, height() - NtToolTop);
    const bool key = KeyView();
    const int row = px(18), rowStep = px(22);
    // The small quantise buttons are as high as their captions.
    const int small = std::max(px(10), metrics.height()), smallStep = small;
    const int textHeight = px(20), textStep = px(22);
    const int labelHeight = px(14);
    const int scrollBar = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    struct TPlaces {
        int Inner, GroupWidth;
        TNtRows Zoom, Small;
        int EndTop, ButtonsTop, GroupHeight, ContentHeight;
    };
    // Works out all sizes for a given inner width without touching a widget, so that it can be
    // tried twice: first for the full width, then for the width left beside a scroll bar.
    auto places = [&](int inner) {
        TPlaces p{};
        p.Inner = inner;
        p.GroupWidth = inner - 2;
        const int zoomCount = key ? int(KeyGridZoomBttn.size()) : int(DrumGridZoomBttn.size());
        p.Zoom = NtRowsFor(zoomCount, zoomCount, inner - 2, metrics.horizontalAdvance(QStringLiteral("16t")));
        p.Small = NtRowsFor(8, 4, p.GroupWidth - 2, metrics.horizontalAdvance(QStringLiteral("32t")));
        p.EndTop = labelHeight + p.Small.Rows * smallStep;
        // In the drum view the two quantise rows and their labels are hidden, so the text buttons
        // start near the top of the box.
        p.ButtonsTop = key ? p.EndTop + labelHeight + p.Small.Rows * smallStep + 2 : px(16);
        // The key view stacks four text buttons, which is three steps and one height; the drum
        // view has two, quantise and length. A further button must be counted here as well as
        // placed below.
        p.GroupHeight = key ? p.ButtonsTop + 3 * textStep + textHeight + 5 : p.ButtonsTop + textStep + textHeight + 6;
        p.ContentHeight = (1 + p.Zoom.Rows) * rowStep + p.GroupHeight + (key && !styleMaker_ ? px(4) + textHeight : 0) + 2;
        return p;
    };
    TPlaces p = places(columnWidth - 2);
    // Whether the column scrolls is decided with the full width. The narrower second pass can add
    // rows but never remove them, so the content stays too high and the decision holds.
    const bool scrolls = p.ContentHeight > available;
    if (scrolls)
        p = places(columnWidth - scrollBar - 2);
    toolScroll_->setGeometry(0, NtToolTop, columnWidth, available);
    toolPane_->resize(columnWidth - (scrolls ? scrollBar : 0), p.ContentHeight);
    SoloBttn->setGeometry(2, 0, px(22), row);
    MuteBttn->setGeometry(2 + px(24), 0, px(22), row);
    BoostBttn->setGeometry(2 + px(48), 0, px(22), row);
    std::vector<TC2_SpeedBttn *> &zoom = key ? KeyGridZoomBttn : DrumGridZoomBttn;
    // The remainder gives the column and the quotient the row. With three to a row and a width of
    // 38, button index 4 goes to column 1 at x = 2 + 38 = 40, and to the second zoom row. The
    // added 1 skips the row of track buttons.
    for (size_t i = 0; i < zoom.size(); ++i)
        zoom[i]->setGeometry(2 + int(i) % p.Zoom.PerRow * p.Zoom.Width, rowStep * (1 + int(i) / p.Zoom.PerRow),
                             p.Zoom.Width - 1, row);
    const int groupWidth = p.GroupWidth;
    QuantiseGroupBox->setGeometry(2, (1 + p.Zoom.Rows) * rowStep, groupWidth, p.GroupHeight);
    const int endTop = p.EndTop, buttonsTop = p.ButtonsTop;
    NoteOnLabel->setGeometry(2, 0, groupWidth - 6, labelHeight);
    NoteOffLabel->setGeometry(2, endTop, groupWidth - 6, labelHeight);
    for (size_t i = 0; i < 8; ++i) {
        const int x = 2 + int(i) % p.Small.PerRow * p.Small.Width, dy = int(i) / p.Small.PerRow * smallStep;
        QuantiseAnfangBttn[i]->setGeometry(x, labelHeight + dy, p.Small.Width - 1, small);
        QuantiseLengthBttn[i]->setGeometry(x, endTop + labelHeight + dy, p.Small.Width - 1, small);
    }
    // The drum view has no use for the note-on and note-off grids, swing or automatic quantise, so
    // they are hidden; the quantise and length buttons stay in both views.
    for (QWidget *w : {static_cast<QWidget *>(NoteOnLabel), static_cast<QWidget *>(NoteOffLabel),
                       static_cast<QWidget *>(SwingQuantiseButton), static_cast<QWidget *>(AutoQuantiseButton)})
        w->setVisible(key);
    for (size_t i = 0; i < 8; ++i) {
        QuantiseAnfangBttn[i]->setVisible(key);
        QuantiseLengthBttn[i]->setVisible(key);
    }
    const int textWidth = groupWidth - 4;
    QuantiseButton->setGeometry(2, buttonsTop, textWidth, textHeight);
    if (key) {
        SwingQuantiseButton->setGeometry(2, buttonsTop + textStep, textWidth, textHeight);
        AutoQuantiseButton->setGeometry(2, buttonsTop + 2 * textStep, textWidth, textHeight);
        LengthBttn->setGeometry(2, buttonsTop + 3 * textStep, textWidth, textHeight);
    } else
        LengthBttn->setGeometry(2, buttonsTop + textStep, textWidth, textHeight);
    for (TC2_SpeedBttn *b : KeyGridZoomBttn)
        b->setVisible(key);
    for (TC2_SpeedBttn *b : DrumGridZoomBttn)
        b->setVisible(!key);
    // Placed from the box's real bottom edge, so the box must have its geometry by now.
    StepRecordingButton->setGeometry(2, QuantiseGroupBox->geometry().bottom() + px(4), groupWidth, textHeight);
    StepRecordingButton->setVisible(key && !styleMaker_);
    LayoutBackgroundPatterns();
    const int bottom = gridHeight_ + NtToolTop;
    // Both buttons share one place, and the host's state decides which of them shows.
    OpenCtrlBtn->setGeometry(120 + g, bottom, 73, 16);
    CloseCtrlBtn->setGeometry(120 + g, bottom, 73, 16);
    OpenCtrlBtn->setVisible(!host_.CtrlLanesOpen());
    CloseCtrlBtn->setVisible(host_.CtrlLanesOpen());
    const int zoomButton = ZoomButtonWidth(font());
    // Set from its right edge, so a wider caption grows to the left and the button's end stays
    // put.
    HorzZoomBttn->setGeometry(gridWidth_ + 229 + g - zoomButton, bottom, zoomButton, 17);
    VertZoomBtn->setGeometry(CloseCtrlBtn->geometry().right() + 1, bottom, std::max(16, zoomButton - 1), 17);
}

// ---- The state the tools take from the track --------------------------------------

const TTrackHeader *TMultiGridForm::CurrentTrackHeader() const
{
    // Null when there is no song or part or the track number is outside 1 to TrackCount; Track is
    // not asked for a number beyond that range. Callers must test the result.
    return song_ && part_ && track_ >= 1 && track_ <= TTapeSong::TrackCount ? song_->Track(track_) : nullptr;
}

// Passes the tools' state to the grid in view. Both views share one length button but store
// separate settings, so the button is set from the right setting before its state goes to the
// grid; otherwise one view's mode would carry over into the other.
void TMultiGridForm::ApplyQuantiseGrids()
{
    if (KeyView()) {
        keyGrid_->SetQuantise(QuantiseStart(), QuantiseEnd());
        keyGrid_->AutoQuantise = AutoQuantiseButton->Down();
        LengthBttn->SetDown(SeqBoolSetting(sidKeyGridLengthMode));
        keyGrid_->SetLengthMode(LengthBttn->Down());
    } else {
        LengthBttn->SetDown(SeqBoolSetting(sidDrumGridLengthMode));
        drumGrid_->SetLengthMode(LengthBttn->Down());
    }
}

// A button number and not ticks: 1 stands for the button "-", and 0 means that no button is down.
int TMultiGridForm::QuantiseStart() const { return NtChecked(QuantiseAnfangBttn); }

int TMultiGridForm::QuantiseEnd() const { return NtChecked(QuantiseLengthBttn); }

// Takes the buttons' state from the song, so they also follow changes made elsewhere. Solo is a
// single track number in the song and not a flag of the track, so at most one track shows it.
// Without a track the buttons stay as they are.
void TMultiGridForm::UpdateTrackButtons()
{
    const TTrackHeader *track = CurrentTrackHeader();
    if (!track)
        return;
    BoostBttn->SetDown((track->Condition & NTC_BoostTrack) != 0);
    SoloBttn->SetDown(song_->SoloTrackNr == track_);
    MuteBttn->SetDown((track->Condition & NTC_SoloHide) != 0);
}

void TMultiGridForm::UpdateBackgroundPattern()
{
    const int32_t scheme = SeqIntSetting(sidGridColourScheme);
    // Only the key grid is asked, which is enough as long as both grids get the scheme together,
    // as below. An unchanged scheme costs no redraw.
    if (scheme == keyGrid_->BackgroundPattern())
        return;
    keyGrid_->SetPatternType(scheme);
    drumGrid_->SetPatternType(scheme);
    keyGrid_->NotesChanged();
    drumGrid_->NotesChanged();
}

// ---- Tool handlers ---------------------------------------------------------------------

void TMultiGridForm::QuantiseAnfangBttnClick(int button)
{
    if (!KeyView())
        return;
    NtCheck(QuantiseAnfangBttn, button);
    SetSeqIntSetting(sidNoteStartGrid, button);
    // The grid takes both numbers at once, so the one not clicked comes from the settings. The
    // clicked one is stored first, which keeps the settings and the grid the same.
    keyGrid_->SetQuantise(button, SeqIntSetting(sidNoteEndGrid));
}

void TMultiGridForm::QuantiseLengthBttnClick(int button)
{
    if (!KeyView())
        return;
    NtCheck(QuantiseLengthBttn, button);
    SetSeqIntSetting(sidNoteEndGrid, button);
    keyGrid_->SetQuantise(SeqIntSetting(sidNoteStartGrid), button);
}

void TMultiGridForm::AfterQuantise() { host_.SyncCtrlZoom(zoom_); }

void TMultiGridForm::QuantiseButtonClick()
{
    if (!part_)
        return;
    // True asks for plain quantise; SwingQuantiseButtonClick takes the same path with false.
    if (KeyView())
        keyGrid_->Quantise(true);
    else
        drumGrid_->Quantise(true);
    AfterQuantise();
}

void TMultiGridForm::SwingQuantiseButtonClick()
{
    if (!part_)
        return;
    if (KeyView())
        keyGrid_->Quantise(false);
    else
        drumGrid_->Quantise(false);
    AfterQuantise();
}

void TMultiGridForm::AutoQuantiseButtonClick()
{
    // The setting keeps the choice for later, and the grid's own flag makes it count for the
    // current one at once.
    SetSeqBoolSetting(sidAutoQuantise, AutoQuantiseButton->Down());
    keyGrid_->AutoQuantise = AutoQuantiseButton->Down();
}

void TMultiGridForm::LengthBttnClick()
{
    // Goes by the view on screen, matching ApplyQuantiseGrids, so switching the length mode for
    // drums leaves that of the key grid alone.
    if (!KeyView()) {
        SetSeqBoolSetting(sidDrumGridLengthMode, LengthBttn->Down());
        drumGrid_->SetLengthMode(LengthBttn->Down());
    } else {
        SetSeqBoolSetting(sidKeyGridLengthMode, LengthBttn->Down());
        keyGrid_->SetLengthMode(LengthBttn->Down());
    }
}

void TMultiGridForm::KeyGridZoomBttnClick(int button)
{
    if (!KeyView())
        return;
    NtCheck(KeyGridZoomBttn, button);
    // The style maker keeps its resolution under a setting of its own, so a choice made there does
    // not change the normal editor's.
    SetSeqIntSetting(styleMaker_ ? sidWideKeyGridResolution : sidKeyGridResolution, button);
    keyGrid_->ViewGrid = NtResolutionTicks(keyGrid_->Lengths(), button);
    keyGrid_->NotesChanged();
}

void TMultiGridForm::DrumGridZoomBttnClick(int button)
{
    if (KeyView())
        return;
    // The style maker's patterns know no thirty-second triplets.
    if (styleMaker_ && button == 6)
        button = 5;
    // The number is corrected before this point, so the checked button, the setting and the grid
    // all get 5 where 6 was clicked in the style maker.
    NtCheck(DrumGridZoomBttn, button);
    SetSeqIntSetting(styleMaker_ ? sidWideDrumGridResolution : sidDrumGridResolution, button);
    drumGrid_->SetResolution(button);
    LayoutControls(false);
    // Comes last so that the control lanes get the ticks per pixel the grid has after its new
    // resolution and layout, and their time axis matches.
    host_.SetCtrlZoom(drumGrid_->TicksPerPixel);
}

void TMultiGridForm::SoloBttnClick()
{
    if (!CurrentTrackHeader())
        return;
    // Down is already the new state when the click arrives, so a button now down means switching
    // on.
    host_.TrackCommand(SoloBttn->Down() ? NtSoloOn : NtSoloOff, track_);
}

void TMultiGridForm::MuteBttnClick()
{
    const TTrackHeader *track = CurrentTrackHeader();
    if (!track)
        return;
    if (MuteBttn->Down()) {
        host_.TrackCommand(NtSoloHideSet, track_);
        // Looks at the track again after the command: a condition still 0 means that the host did
        // not mute it, and the button comes back up rather than show a mute that is not there.
        if (track->Condition == 0)
            MuteBttn->SetDown(false);
    } else
        host_.TrackCommand(NtSoloHideClear, track_);
}

void TMultiGridForm::BoostBttnClick()
{
    const TTrackHeader *track = CurrentTrackHeader();
    if (!track)
        return;
    if (BoostBttn->Down()) {
        // A track with any condition flag is not boosted.
        if (track->Condition != 0) {
            // Unlike mute, this is decided before the command: the host is not asked, and the
            // button, already down from the click, is put back up.
            BoostBttn->SetDown(false);
            return;
        }
        host_.TrackCommand(NtBoostOn, track_);
    } else
        host_.TrackCommand(NtBoostOff, track_);
}

void TMultiGridForm::StepRecordingButtonClick()
{
    host_.SetStepRecording(StepRecordingButton->Down() ? 1 : 0);
    // Notes still held open for step input would wait for an end that no longer comes, so they are
    // dropped when the mode goes off.
    if (!StepRecordingButton->Down())
        CancelStepNotes();
}

// ---- Hot keys ----------------------------------------------------------------------------

bool TMultiGridForm::KeyCommand(int code)
{
    // Bit 7 carries Shift and the other seven bits the command: 0x9C is command 28 with Shift.
    const bool shift = code & 0x80;
    code &= 0x7F;
    // Tested before the view, so quantise works in the drum view too; the commands after it need
    // the key grid and a part.
    if (code == 11) {
        QuantiseButtonClick();
        return true;
    }
    if (!KeyView() || !part_)
        return false;
    // Nothing marked, or the cursor marking with Shift: the arrows move the cursor.
    if (code >= 28 && code <= 31 && (!keyGrid_->HasMarks() || (shift && keyGrid_->CursorShown()))) {
        // Up is +1 here but -1 in NudgeRows below, because the cursor counts keys upwards while
        // rows count downwards. Codes 30 and 31 move along the time axis, forwards and back.
        keyGrid_->MoveCursor(code == 30 ? 1 : code == 31 ? -1 : 0, code == 28 ? 1 : code == 29 ? -1 : 0, shift);
        return true;
    }
    switch (code) {
    // A row up is a semitone higher.
    case 28: keyGrid_->NudgeRows(-1); break;
    case 29: keyGrid_->NudgeRows(1); break;
    // By the note-end grid in ticks; nothing with the grid off.
    case 30: keyGrid_->NudgeTicks(1); break;
    case 31: keyGrid_->NudgeTicks(-1); break;
    // False tells the caller that the command was not used here; the marks are then not scrolled
    // into view either.
    default: return false;
    }
    keyGrid_->KeepMarksInView();
    return true;
}

// ---- Step recording ------------------------------------------------------------------------

void TMultiGridForm::StepInput(uint32_t packed, int32_t position, bool stepRecording,
                               const TMidiCmdInterpreter *patterns)
{
    if (!part_ || !KeyView())
        return;
    // The pattern table may turn certain keys into step commands, so it is asked before the
    // message is read as a note.
    uint8_t match = NtMatch(patterns, packed);
    if (!stepRecording && match != NtAnyNoteOn && match != NtAnyNoteOff) {
        // Off: the step keys play as notes.
        const uint8_t status = packed & 0xF0;
        // Decodes the message afresh, ignoring the table. If 0x643C90 was matched as a step
        // forward, it becomes a plain note-on of key 60; a message that is no note becomes 0xFF
        // and falls through the switch below.
        match = status == 0x90 && (packed >> 16 & 0x7F) > 0 ? NtAnyNoteOn
                : status == 0x80 || status == 0x90         ? NtAnyNoteOff
                                                           : 0xFF;
    }
    const int key = int(packed >> 8 & 0x7F);
    // Only the two step commands change p, so a p that differs from position later on means that a
    // step was asked for.
    int32_t p = position;
    const int32_t step = keyGrid_->LengthGrid;
    switch (match) {
    case NtStepBack: p -= step; break;
    case NtStepForward: p += step; break;
    case NtAnyNoteOn:
        ShowKey(key, true);
        // Notes go to the grid whether or not step recording is on.
        keyGrid_->StepInput(true, position, key);
        break;
    case NtAnyNoteOff:
        ShowKey(key, false);
        keyGrid_->StepInput(false, position, key);
        break;
    default: break;
    }
    // Both ends of the part are allowed, and a step beyond them is ignored rather than shortened.
    // From 960 with a step of 96 and a part end of 1000, 1056 is too far and the position stays.
    // With a step of 0 nothing moves.
    if (stepRecording && p != position && p >= part_->PartStart && p <= part_->PartEnd) {
        host_.MovePosition(p);
        StretchStepNotes(p);
    }
}

void TMultiGridForm::StretchStepNotes(int32_t position)
{
    if (part_ && KeyView())
        keyGrid_->UpdateStepNotes(position);
}

// Has no test for the view, so pending notes can still be dropped after a switch to the drum grid.
void TMultiGridForm::CancelStepNotes() { keyGrid_->CancelStepNotes(); }

// ---- Marks and note lists -------------------------------------------------------------------

void TMultiGridForm::HideMarks()
{
    if (KeyView())
        keyGrid_->HideMarks();
    else
        drumGrid_->HideMarks();
}

void TMultiGridForm::ShowMarks()
{
    if (KeyView())
        keyGrid_->ShowMarks();
    else
        drumGrid_->ShowMarks();
}

void TMultiGridForm::MarkNoteAt(int32_t tick, int key)
{
    if (KeyView())
        keyGrid_->MarkNoteAt(tick, key);
    else
        drumGrid_->MarkHitAt(tick, key);
}

bool TMultiGridForm::GetMarkedNotes(TNoteList &list) const
{
    if (!part_)
        return false;
    // Adds to the list without clearing it, and the result says whether the list holds anything at
    // all. A caller that wants to know about marked notes alone must pass an empty list.
    for (auto &note : VisibleGrid().MarkedNoteRecords())
        list.push_back(std::move(note));
    return !list.empty();
}

bool TMultiGridForm::GetPartNotes(TNoteList &list) const
{
    if (!part_)
        return false;
    for (auto &note : VisibleGrid().PartNoteRecords())
        list.push_back(std::move(note));
    return !list.empty();
}

void TMultiGridForm::SetInsertVelocity(int velocity)
{
    // Both grids get the value, so it stays the same when the view changes.
    keyGrid_->SetInsertVelocity(velocity);
    drumGrid_->SetInsertVelocity(velocity);
}

// ---- The drum list ------------------------------------------------------------------------

void TMultiGridForm::DrumRollClick(Qt::KeyboardModifiers modifiers)
{
    if (KeyView() || !part_)
        return;
    // The list may have scrolled by itself, so its top row is passed to the vertical scroll bar to
    // keep drum names and grid rows level. An empty list gives row -1 and is left out, as is a row
    // beyond the bar's end.
    const int top = drumList_->indexAt(QPoint(1, 1)).row();
    if (top >= 0 && top != vert_->Position() && top <= vert_->Max())
        vert_->SetPosition(top);
    const int row = drumList_->currentRow();
    const int key = drumGrid_->DrumKeyOfRow(row);
    if (key >= 0) {
        // The drum sounds for a moment: a note with its own end, not a note-on alone.
        const TTrackHeader *track = CurrentTrackHeader();
        // The sound needs a player, an output device, a track and the library; if one is missing
        // the click stays silent, but selecting and highlighting go on.
        if (TNotePlayer *player = NotePlayer(); player && drumGrid_->OutDevice && track && host_.Library())
            player->PlayNote(*track, *host_.Library(), drumGrid_->OutDevice->DevPort, uint8_t(key), 100, 0,
                             NtAuditionMs);
        host_.SelectDrumKey(key);
        // A click on the row already highlighted turns it off and clears the list's selection, so
        // the next click on it starts afresh. The same toggle call serves both cases.
        if (drumGrid_->HighlightRow == row) {
            drumGrid_->ToggleRowHighlight(row);
            drumList_->setCurrentRow(-1);
        } else
            drumGrid_->ToggleRowHighlight(row);
        // With Ctrl held the existing marks stay, so rows can be added to a selection.
        if (!(modifiers & Qt::ControlModifier))
            drumGrid_->UnmarkAll(false);
    }
    host_.NotifyMarksChanged();
}

void TMultiGridForm::DrumRollDblClick()
{
    if (KeyView() || !part_)
        return;
    // The first click of the pair has already gone through DrumRollClick, which without Ctrl
    // removes the old marks, so the hits of this drum are marked on their own.
    const int key = drumGrid_->DrumKeyOfRow(drumList_->currentRow());
    if (key >= 0) {
        drumGrid_->MarkKeyHits(key);
        host_.NotifyMarksChanged();
    }
}

void TMultiGridForm::DrumRollMoved(int fromRow, int toRow, bool copy)
{
    // A negative row means that the drag began or ended outside the rows, and a drop on the same
    // row changes nothing.
    if (KeyView() || !part_ || fromRow < 0 || toRow < 0 || fromRow == toRow)
        return;
    drumGrid_->MoveRowHits(fromRow, toRow, copy);
    const int key = drumGrid_->DrumKeyOfRow(toRow);
    if (key >= 0)
        drumGrid_->MarkKeyHits(key);
    FillDrumList();
    // Selected after the list is filled, since filling a list can lose its current row.
    drumList_->setCurrentRow(toRow);
    host_.NotifyMarksChanged();
}

// ---- Zoom pop-ups -----------------------------------------------------------------------

void TMultiGridForm::OpenZoomPopup(bool horizontal, QWidget &button, QPoint at, QPoint globalPoint)
{
    zoomPopup_ = new TC2_EasyScroller(this);
    zoomPopupHorizontal_ = horizontal;
    zoomPopup_->SetHorizStyle(horizontal);
    zoomPopup_->move(at);
    // 96 ticks per quarter stand in while no song is set, which keeps the range usable.
    const double ppq = song_ ? song_->ppQTickerRes : 96;
    if (horizontal) {
        // The value is ticks per pixel, so low is the closest zoom. With 96 ticks per quarter the
        // range is 0.48 to 19.2, and in the style maker about 1.19 to 3. The current zoom is
        // clamped so that the thumb starts inside the range.
        const double low = styleMaker_ ? ppq / 81 : ppq / 200;
        const double high = styleMaker_ ? ppq / 32 : ppq / 5;
        zoomPopup_->SetRangeFloat(low, high, std::clamp(VisibleGrid().TicksPerPixel, low, high));
    } else
        zoomPopup_->SetRangeInt(3, 28, KeyView() ? keyRoll_->RowHeight : drumGrid_->RowHeight);
    zoomPopup_->SetColors(0xD2D7DA, 0x6A6D6E, 0xFFFFFF, 0x6A6D6E);
    // The scroller takes its starting point relative to the button that was pressed, so the global
    // position is converted first.
    const QPoint inButton = button.mapFromGlobal(globalPoint);
    zoomPopup_->SetMouseStart(inButton.x(), inButton.y());
    connect(zoomPopup_, &TC2_EasyScroller::ThumbMessage, this, &TMultiGridForm::ZoomPopupValue);
    connect(zoomPopup_, &TC2_EasyScroller::EndMessage, this, &TMultiGridForm::ZoomPopupClosed);
    zoomPopup_->show();
    zoomPopup_->raise();
    // Passes on the press that opened the pop-up, so the user can drag without a second click. It
    // comes after the connections and show, so the first value already reaches ZoomPopupValue.
    zoomPopup_->MouseDown(Qt::LeftButton, globalPoint);
}

void TMultiGridForm::ZoomStep(bool in)
{
    // Within the horizontal pop-up's range.
    const double ppq = song_ ? song_->ppQTickerRes : 96;
    // These limits repeat those in OpenZoomPopup and must change with them, or the keys could
    // reach a zoom that the pop-up cannot show.
    const double low = styleMaker_ ? ppq / 81 : ppq / 200;
    const double high = styleMaker_ ? ppq / 32 : ppq / 5;
    const double now = VisibleGrid().TicksPerPixel;
    // Zooming in means fewer ticks per pixel, hence the division. At a limit further steps leave
    // the zoom where it is.
    SetZoomAll(std::clamp(in ? now / TFirstWindow::ZoomKeyFactor : now * TFirstWindow::ZoomKeyFactor, low, high));
}

void TMultiGridForm::HorzZoomBttnMouseDown(QPoint globalPoint)
{
    // A pop-up that is still open blocks another one; ZoomPopupClosed sets the pointer back to
    // null. The offsets place the horizontal one to the left of its button and slightly above it,
    // the vertical one 80 pixels above its own.
    if (!zoomPopup_)
        OpenZoomPopup(true, *HorzZoomBttn, QPoint(HorzZoomBttn->x() - 63, HorzZoomBttn->y() - 16), globalPoint);
}

void TMultiGridForm::VertZoomBtnMouseDown(QPoint globalPoint)
{
    if (!zoomPopup_)
        OpenZoomPopup(false, *VertZoomBtn, QPoint(VertZoomBtn->x(), VertZoomBtn->y() - 80), globalPoint);
}

void TMultiGridForm::ZoomPopupValue()
{
    if (!zoomPopup_)
        return;
    // Horizontal values are fractions and are used as they come, while row heights are whole
    // pixels and are rounded.
    if (zoomPopupHorizontal_)
        SetZoomAll(zoomPopup_->ScrollValue());
    else
        SetRowHeights(int32_t(std::lround(zoomPopup_->ScrollValue())));
}

void TMultiGridForm::ZoomPopupClosed()
{
    if (!zoomPopup_)
        return;
    zoomPopup_->hide();
    // Called from the pop-up's own EndMessage, so deleting it here at once would destroy the
    // sender while it is still running; deleteLater waits for the event loop. The pointer is
    // cleared right away so that a new pop-up can open before then.
    zoomPopup_->deleteLater();
    zoomPopup_ = nullptr;
}

bool TMultiGridForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && (watched == HorzZoomBttn || watched == VertZoomBtn)) {
        const QPoint global = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
        if (watched == HorzZoomBttn)
            HorzZoomBttnMouseDown(global);
        else
            VertZoomBtnMouseDown(global);
        // The press ends here and does not reach the button, which would otherwise react to it as
        // well while the pop-up takes over the mouse.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
