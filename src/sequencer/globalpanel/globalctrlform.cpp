/*
 * Runs the panel that shows one lane at a time for the whole song: mixer, tempo curve, karaoke
 * text or chord names. SelectLane tears down the old lane and builds the new one, handing it the
 * zoom, start bar and song the panel has kept meanwhile; the other methods ask the lane pointers
 * and textMode_ what is open. User changes go out through a song edit or the tape form. The song's
 * change report then reaches HearChange, which refreshes the open lane. The text lanes share one
 * memo window, and memo_ maps each list entry to its characters there, so it must be refilled
 * whenever the list or the chord shift changes.
 */
#include "sequencer/globalpanel/globalctrlform.h"

#include "controls/controlstyle.h"
#include "controls/dialogs/messagedlg.h"
#include "controls/buttons/speedbttn.h"
#include "document/song.h"
#include "document/songscores.h"
#include "editing/globaloperations.h"
#include "editing/songedit.h"
#include "editing/tape/sequencerstate.h"
#include "editing/tape/tracksettings.h"
#include "editing/windowstate.h"
#include "foundation/codepage.h"
#include "foundation/colors.h"
#include "foundation/settingsids.h"
#include "foundation/translate.h"
#include "notation/chords.h"
#include "platform/canvas/musicfaces.h"
#include "platform/canvas/surfaces.h"
#include "sequencer/noteeditor/ctrlroll.h"
#include "sequencer/seqsettings.h"
#include "sequencer/globalpanel/songtext.h"
#include "sequencer/globalpanel/tempofade.h"
#include "sequencer/tapeviewstate.h"
#include "song/events/midimsg.h"
#include "song/events/textcolls.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>

#include <algorithm>

namespace {

// Red is the lowest byte: 0xE0, 0xDE, 0xD8 is red 224, green 222, blue 216.
constexpr uint32_t GlobalCtrlColour = 0xD8DEE0;

// A lane's number is its caption and the next number its tool tip, so 6121, 6123, 6125 and 6127
// are taken as well. The last three are tool tips themselves.
enum : int32_t {
    txMixerLane = 6120,
    txTempoLane = 6122,
    txKaraokeLane = 6124,
    txChordsLane = 6126,
    txTransposeUp = 6128,
    txTransposeDown = 6129,
    txSongText = 6132,
};

QColor GlobalCtrlQColor(uint32_t colour)
{
    return QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
}

// The lane buttons share group 1. SelectLane presses the new lane's button and raises none by
// hand, so it counts on the group to release the others.
TC2_SpeedBttn *GlobalCtrlButton(QWidget *parent, const char *name, int group, const std::string &caption)
{
    auto *button = new TC2_SpeedBttn(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->SetGroupIndex(group);
    button->SetCaption(caption);
    return button;
}

// A line break is stored in the karaoke list as an entry of its own whose text begins with a
// carriage return; an empty text is not a break.
bool StartsWithBreak(const TStrCounter &entry)
{
    return !entry.GetText().empty() && entry.GetText()[0] == '\r';
}

}  // namespace

// ---- Free helpers --------------------------------------------------------------------------

std::string ChordShiftLabel(int shift)
{
    // The half step between 6 and 7 gets a label of its own, so the numbers after it lag by one: 6
    // shows "6", 7 shows "6+", 8 shows "7" and 12 shows "11".
    if (shift <= 6)
        return std::to_string(shift);
    if (shift == 7)
        return "6+";
    return std::to_string(shift - 1);
}

TTextMemoLayout LayoutTextMemo(const TStrCounterColl &texts, bool chords)
{
    // Positions and Lengths get one element for each entry, in list order, so an index into the
    // list is also an index into them. They count QString characters, as the text cursor does.
    // Pieces "Hel" and "lo" followed by a break give positions 0, 3, 5 and lengths 3, 2, 1. In the
    // chord layout each name carries a trailing blank that counts in its length.
    TTextMemoLayout layout;
    for (int i = 0; i < texts.Count(); ++i) {
        const TStrCounter &entry = *texts.Entry(i);
        layout.Positions.push_back(int32_t(layout.Text.size()));
        if (!chords && StartsWithBreak(entry)) {
            layout.Text += QLatin1Char('\n');
            layout.Lengths.push_back(1);
            continue;
        }
        const QString piece = ToQString(chords ? ChordTextNamePart(entry.GetText()) + ' '
                                               : NormalizeChordSuffix(entry.GetText(), false));
        layout.Text += piece;
        layout.Lengths.push_back(int32_t(piece.size()));
    }
    return layout;
}

int32_t LineBreakTick(const TStrCounterColl &texts, int index, int32_t ticksPerQuarter)
{
    // At 480 ticks per quarter the break goes 60 ticks ahead of its syllable, but not before the
    // previous entry: a syllable at 960 gets 900, or 930 if the previous one stands at 930. A
    // first syllable at 30 has no room for 60 and gets 29. When both entries share a tick, the
    // break takes that tick too. The index must be valid; the caller checks it.
    const int32_t tick = texts.Entry(index)->Tick;
    const int32_t thirtySecond = std::max(1, ticksPerQuarter / 8);
    const int32_t before = index > 0 ? texts.Entry(index - 1)->Tick : 0;
    int32_t t = std::max(tick >= thirtySecond ? tick - thirtySecond : tick, before);
    // A break at the syllable's own tick would sort after it.
    if (before < tick)
        t = std::min(t, tick - 1);
    return t;
}

std::vector<TTempoRampEntry> TempoRamp(int32_t rangeStart, int32_t rangeEnd, int32_t startTempo,
                                       int32_t endTempo, int32_t step)
{
    std::vector<TTempoRampEntry> ramp;
    // A step of 0 would divide by zero below.
    step = std::max(1, step);
    // From 120 to 100 in steps of 5 the count is 4; from 100 to 120 it is -4, and turning both
    // signs lets the one formula below climb as well. Equal tempos, or a distance smaller than the
    // step, leave 0 and an empty ramp.
    int32_t count = (startTempo - endTempo) / step;
    if (count < 0) {
        count = -count;
        step = -step;
    }
    if (count < 1)
        return ramp;
    // Over ticks 0 to 1920 a count of 4 places entries at 0, 480, 960, 1440 and 1920. The division
    // rounds down, so the last entry may fall short of the end: 1000 ticks in 3 steps end at 999.
    // More steps than ticks give no ramp.
    const int32_t tickStep = (rangeEnd - rangeStart) / count;
    if (tickStep < 1)
        return ramp;
    for (int32_t m = 0; m <= count; ++m)
        ramp.push_back({rangeStart + m * tickStep, startTempo - m * step});
    // The step need not divide the distance: 100 to 93 by 3 yields 100, 97, 94, and the last
    // becomes 93.
    ramp.back().Tempo = endTempo;
    return ramp;
}

// ---- The panel -----------------------------------------------------------------------------

TGlobalCtrlForm::TGlobalCtrlForm(QWidget *parent, TTapeForm &tape)
    : QWidget(parent), tape_(tape), displayChords_(std::make_unique<TStrCounterColl>())
{
    setObjectName(QStringLiteral("GlobalCtrlForm"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, GlobalCtrlQColor(GlobalCtrlColour));
    setPalette(palette);
    MixerBttn = GlobalCtrlButton(this, "MixerBttn", 1, "Mixer");
    TempoBttn = GlobalCtrlButton(this, "TempoBttn", 1, "Tempo");
    KaraokeBttn = GlobalCtrlButton(this, "KaraokeBttn", 1, "Karaoke");
    ChordsBttn = GlobalCtrlButton(this, "ChordsBttn", 1, "Chords");
    // Stands for no lane at all. It is never shown, but pressing it within the group is how the
    // lane buttons are released.
    GlobalBttn = GlobalCtrlButton(this, "GlobalBttn", 1, "");
    GlobalBttn->hide();
    GlobalBttn->setEnabled(false);
    Func_InsBtn = GlobalCtrlButton(this, "Func_InsBtn", 0, ">");
    Func_DelBtn = GlobalCtrlButton(this, "Func_DelBtn", 0, "<");
    Func_GridBtn = GlobalCtrlButton(this, "Func_GridBtn", 0, "#");
    UpTransposeBttn = GlobalCtrlButton(this, "UpTransposeBttn", 0, "+");
    DownTransposeBttn = GlobalCtrlButton(this, "DownTransposeBttn", 0, "-");
    SaveTextBttn = GlobalCtrlButton(this, "SaveTextBttn", 0, "T");
    TextWin = new QPlainTextEdit(this);
    TextWin->setObjectName(QStringLiteral("TextWin"));
    TextWin->setReadOnly(true);
    // The memo takes no typing, yet keyboard selection gives it a caret, and TextWinKeyDown works
    // at that caret.
    TextWin->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    TextWin->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    TextWin->installEventFilter(this);
    TextWin->hide();
    connect(MixerBttn, &TC2_SpeedBttn::OnClick, this, [this] { LaneButtonClick(glMixer); });
    connect(TempoBttn, &TC2_SpeedBttn::OnClick, this, [this] { LaneButtonClick(glTempo); });
    connect(KaraokeBttn, &TC2_SpeedBttn::OnClick, this, [this] { LaneButtonClick(glKaraoke); });
    connect(ChordsBttn, &TC2_SpeedBttn::OnClick, this, [this] { LaneButtonClick(glChords); });
    connect(Func_InsBtn, &TC2_SpeedBttn::OnClick, this, [this] { Func_InsBtnClick(); });
    connect(Func_DelBtn, &TC2_SpeedBttn::OnClick, this, [this] { Func_DelBtnClick(); });
    connect(Func_GridBtn, &TC2_SpeedBttn::OnClick, this, [this] { Func_GridBtnClick(); });
    connect(UpTransposeBttn, &TC2_SpeedBttn::OnClick, this, [this] { TransposeClick(1); });
    connect(DownTransposeBttn, &TC2_SpeedBttn::OnClick, this, [this] { TransposeClick(-1); });
    connect(SaveTextBttn, &TC2_SpeedBttn::OnClick, this, [this] { SaveTextBttnClick(); });
    // The shift and the zoom must be read before SelectLane, which puts them into the lane it
    // builds. The clamp matches the range TransposeClick wraps in.
    chordShift_ = std::clamp(SeqIntSetting(sidChordShift), 0, 12);
    zoom_ = SeqIntSetting(sidTempoLaneZoom);
    // No layout yet: resizeEvent places the children once the panel gets its size.
    SelectLane(SeqIntSetting(sidGlobalCtrlLane), true);
    TranslateCaptions();
}

TGlobalCtrlForm::~TGlobalCtrlForm()
{
    CloseTextTool();
    // The lanes hold the panel as their owner: they go first.
    FreeLanes();
}

uint8_t TGlobalCtrlForm::Number() const
{
    // The same number the panel is registered under at the end.
    return tpGlobalCtrl;
}

void TGlobalCtrlForm::SetSong(const TTapeSong *song)
{
    // Setting the same song again keeps the subscription; another song replaces it, and no song
    // leaves an empty one.
    if (song != song_)
        heard_ = song ? song->Changes.Subscribe([this](const TSongChange &change) { HearChange(change); })
                      : TSongChangeSubscription();
    song_ = song;
    // The mixer's values are followed to tick 0 here, while a later change report follows them to
    // the play position.
    if (mixer_) {
        if (song_ && Library())
            FollowMixerValues(*song_, *Library(), 0);
        mixer_->SetSong(song);
    }
    if (tempoLane_)
        tempoLane_->SetSong(song);
    if (TextWin->isVisible() || textMode_ >= glKaraoke) {
        // FillTextWindow lays out the copied chords, so the copies must be renewed first.
        if (textMode_ == glChords)
            RefreshDisplayChords();
        FillTextWindow();
    }
}

void TGlobalCtrlForm::TranslateCaptions()
{
    // The caption a button already has goes along as the second argument of the lookup, and the
    // tool tip is the number after the caption's.
    const auto caption = [](TC2_SpeedBttn *button, int32_t id) {
        button->SetCaption(Translate(id, button->Caption()));
        button->setToolTip(ToQString(Translate(id + 1, "")));
    };
    caption(MixerBttn, txMixerLane);
    caption(TempoBttn, txTempoLane);
    caption(KaraokeBttn, txKaraokeLane);
    // The bare word is kept apart because the button shows it with the shift appended; building on
    // the button's own caption would add a number at each call.
    chordsCaption_ = Translate(txChordsLane, "Chords");
    ChordsBttn->setToolTip(ToQString(Translate(txChordsLane + 1, "")));
    UpTransposeBttn->setToolTip(ToQString(Translate(txTransposeUp, "")));
    DownTransposeBttn->setToolTip(ToQString(Translate(txTransposeDown, "")));
    SaveTextBttn->setToolTip(ToQString(Translate(txSongText, "") + "..."));
    UpdateChordsCaption();
}

void TGlobalCtrlForm::StoreState(const TTapeSong &song)
{
    const int lane = LaneMode();
    KeepViewState(song, [&](TSongViewState &state) { GlobalCtrlLane(state) = lane; });
}

// ---- Lanes ---------------------------------------------------------------------------------

void TGlobalCtrlForm::FreeLanes()
{
    // The pointers are also the panel's record of which lane is open, so each must be null once
    // its lane is gone.
    delete tempoLane_;
    tempoLane_ = nullptr;
    delete metric_;
    metric_ = nullptr;
    delete mixer_;
    mixer_ = nullptr;
}

void TGlobalCtrlForm::LaneButtonClick(int kind)
{
    // Only a click stores the lane as the user's setting; a call of SelectLane alone does not.
    SetSeqIntSetting(sidGlobalCtrlLane, kind);
    SelectLane(kind, false);
}

void TGlobalCtrlForm::SelectLane(int kind, bool noRelayout)
{
    // Everything returns to a neutral state first, so each case below switches on just what its
    // lane needs. A kind that matches no lane ends with the hidden button pressed and no lane
    // built.
    FreeLanes();
    TextWin->hide();
    UpTransposeBttn->setEnabled(false);
    DownTransposeBttn->setEnabled(false);
    SaveTextBttn->setEnabled(false);
    Func_GridBtn->hide();
    // Below glKaraoke means no text lane; the position and text refreshes test for that.
    textMode_ = -1;
    lastEntry_ = -1;
    memo_ = {};
    const auto functionButtons = [this](int group, const char *ins, const char *del) {
        for (TC2_SpeedBttn *button : {Func_InsBtn, Func_DelBtn}) {
            button->SetGroupIndex(group);
            // In group 0 the two act as plain push buttons, for scrolling the mixer. In group 2
            // they are the tempo lane's draw and erase modes, of which one stays down.
            button->SetAllowAllUp(group == 0);
            button->show();
        }
        Func_InsBtn->SetCaption(ins);
        Func_DelBtn->SetCaption(del);
    };
    switch (kind) {
    case glMixer:
        mixer_ = new TMixerWin(this, *this);
        mixer_->SetSong(song_);
        mixer_->show();
        MixerBttn->SetDown(true);
        functionButtons(0, ">", "<");
        Func_InsBtn->SetDown(false);
        Func_DelBtn->SetDown(false);
        break;
    case glTempo:
        tempoLane_ = new TCtrlRoll(this);
        tempoLane_->setObjectName(QStringLiteral("TempoLane"));
        tempoLane_->SetOwner(this);
        tempoLane_->SetTempoLane();
        tempoLane_->SetSong(song_);
        // A new lane knows nothing of what happened while it was closed, so it is given the zoom
        // and start bar the panel kept and the tape's present position.
        tempoLane_->SetZoom(zoom_);
        tempoLane_->SetStartBar(startBar_);
        tempoLane_->SetPlayPosition(tape_.GetPlayPosition());
        tempoLane_->show();
        metric_ = new TCtrlMetric(this);
        metric_->SetRangeKind(11);
        metric_->show();
        functionButtons(2, "/", "x");
        Func_DelBtn->SetDown(false);
        Func_InsBtn->SetDown(true);
        Func_GridBtn->show();
        TempoBttn->SetDown(true);
        break;
    case glKaraoke:
    case glChords:
        Func_InsBtn->hide();
        Func_DelBtn->hide();
        textMode_ = kind;
        // Must come before FillTextWindow, which looks at the window's font to decide how chord
        // characters are written.
        ApplyTextSettings(kind);
        TextWin->show();
        if (kind == glKaraoke) {
            KaraokeBttn->SetDown(true);
            SaveTextBttn->setEnabled(true);
        } else {
            ChordsBttn->SetDown(true);
            UpTransposeBttn->setEnabled(true);
            DownTransposeBttn->setEnabled(true);
            RefreshDisplayChords();
        }
        FillTextWindow();
        break;
    default:
        GlobalBttn->SetDown(true);
        functionButtons(2, "/", "x");
        break;
    }
    // A new lane has no bounds until Relayout gives it some; the constructor skips this and leaves
    // it to the first resize.
    if (!noRelayout)
        Relayout();
}

int TGlobalCtrlForm::LaneMode() const
{
    // The pressed button is the state; no field repeats it. With the hidden button down, or none,
    // the answer is glNone.
    if (MixerBttn->Down())
        return glMixer;
    if (TempoBttn->Down())
        return glTempo;
    if (KaraokeBttn->Down())
        return glKaraoke;
    if (ChordsBttn->Down())
        return glChords;
    return glNone;
}

void TGlobalCtrlForm::MarkLaneButton(int kind)
{
    // Presses the button without building the lane, so LaneMode, and StoreState through it,
    // already answer with the marked lane while the old one still shows.
    switch (kind) {
    case glMixer: MixerBttn->SetDown(true); break;
    case glTempo: TempoBttn->SetDown(true); break;
    case glKaraoke: KaraokeBttn->SetDown(true); break;
    case glChords: ChordsBttn->SetDown(true); break;
    default: GlobalBttn->SetDown(true); break;
    }
}

void TGlobalCtrlForm::Relayout()
{
    const int32_t H = height(), W = width();
    // A fifth of the height less 14 for each of the four rows: a panel 214 high has rows of 40 at
    // 0, 40, 80 and 120. The maxima here and below keep a very small panel from producing negative
    // sizes.
    const int32_t h = std::max(0, (H - 14) / 5);
    MixerBttn->setGeometry(2, 0, 168, h);
    TempoBttn->setGeometry(2, h, 168, h);
    KaraokeBttn->setGeometry(2, 2 * h, 143, h);
    SaveTextBttn->setGeometry(145, 2 * h, 25, h);
    ChordsBttn->setGeometry(26, 3 * h, 119, h);
    UpTransposeBttn->setGeometry(2, 3 * h, 25, h);
    DownTransposeBttn->setGeometry(145, 3 * h, 25, h);
    if (tempoLane_)
        tempoLane_->setGeometry(255, 0, std::max(0, W - 280), H);
    if (metric_)
        metric_->setGeometry(210, 0, 45, H);
    // Asks whether the memo would show with the panel, since isVisible is false as long as the
    // panel itself is hidden.
    if (TextWin->isVisibleTo(this))
        TextWin->setGeometry(211, 0, std::max(0, W - 212), std::max(0, H - 5));
    if (mixer_)
        mixer_->SetMixerBounds(211, 0, std::max(0, W - 232), H);
    // The three function buttons share the height at the right edge: 214 gives b = 69, with the
    // grid button 2 pixels lower at 140.
    const int32_t b = std::max(0, (H - 6) / 3);
    Func_InsBtn->setGeometry(W - 20, 0, 20, b);
    Func_DelBtn->setGeometry(W - 20, b, 20, b);
    Func_GridBtn->setGeometry(W - 20, 2 * b + 2, 20, b);
    update();
}

void TGlobalCtrlForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Relayout();
}

void TGlobalCtrlForm::paintEvent(QPaintEvent *)
{
    // Only the mixer needs painted headers; they fill the strip from 175 to 207, left of the
    // mixer's bounds at 211.
    if (!mixer_)
        return;
    TVcl_Canvas canvas(this);
    PaintRowHeaders(canvas);
    canvas.EndPaint();
}

// The row headers of the mixer, in the bands of its strips (not translated).
void TGlobalCtrlForm::PaintRowHeaders(TWOX_Canvas &canvas) const
{
    // All bands and baselines are measured from the bottom edge, so extra height goes into the top
    // band. At a height of 400 the bands run 0 to 19, 19 to 140, 140 to 196, 196 to 260 and 260 to
    // 400.
    const int32_t H = height();
    const auto band = [&](int32_t top, int32_t bottom, uint32_t colour) {
        canvas.SetBrush(bsSolid, colour);
        canvas.FillRect({175, top, 207, bottom});
    };
    band(0, H - 381, GlobalCtrlColour);
    band(H - 381, H - 260, 0xABB4B8);
    band(H - 260, H - 204, 0xC3CCD0);
    band(H - 204, H - 140, GlobalCtrlColour);
    band(H - 140, H, 0xC3CCD0);
    canvas.SetFont("Arial", 8, 0x000000, 0);
    canvas.SetBkMode(bkTransparent);
    const uint16_t align = canvas.SetTextAlign(taBaseline);
    // The numbers are the heights of the text baselines above the bottom edge.
    const std::pair<const char *, int32_t> rows[] = {{"Chs", 367}, {"Rev", 314},  {"Pan", 258}, {"Boost", 202},
                                                     {"Mute", 182}, {"Solo", 162}, {"Inst", 138}, {"Chn", 118},
                                                     {"Vol", 78},   {"On", 23}};
    for (const auto &[text, row] : rows)
        canvas.TextOut(180, H - row, text);
    canvas.SetTextAlign(align);
}

// ---- Positions -----------------------------------------------------------------------------

void TGlobalCtrlForm::SetSelectionRange(int32_t start, int32_t end)
{
    // Just kept for Func_GridBtnClick, which takes a start of -1 as no selection.
    rangeStart_ = start;
    rangeEnd_ = end;
}

void TGlobalCtrlForm::SetZoom(double ticksPerPixel)
{
    // Kept even while no tempo lane is open; SelectLane hands it to the next one.
    zoom_ = ticksPerPixel;
    if (tempoLane_)
        tempoLane_->SetZoom(ticksPerPixel);
}

void TGlobalCtrlForm::SetStartBar(int32_t bar)
{
    startBar_ = bar;
    if (tempoLane_)
        tempoLane_->SetStartBar(bar);
}

void TGlobalCtrlForm::SetPlayPosition(int32_t tick, bool)
{
    if (tempoLane_)
        tempoLane_->SetPlayPosition(tick);
    if (!song_ || textMode_ < glKaraoke || !TextWin->isVisibleTo(this))
        return;
    // memo_ was laid out from this same list, so the index found here can be passed to
    // SelectTextEntry.
    const TStrCounterColl &list = textMode_ == glKaraoke ? song_->KaraokeList : *displayChords_;
    const TStrCounter *entry = nullptr;
    int index = -1;
    // The search is given the tick after the position; at INT32_MAX that addition would overflow,
    // so there the tick goes unchanged.
    if (list.FindLastTextAtOrBefore(tick < INT32_MAX ? tick + 1 : tick, entry, index, false) < 0 || !entry)
        return;
    // An entry already marked is left alone, so repeated position reports within one syllable do
    // not move the user's caret or view.
    if (index == lastEntry_ || entry->GetText().empty())
        return;
    // A line break selects the syllable before it, in the lane's own list.
    if (StartsWithBreak(*entry) &&
        (list.FindLastTextAtOrBefore(entry->Tick - 1, entry, index, false) < 0 || !entry))
        return;
    SelectTextEntry(index);
}

void TGlobalCtrlForm::SelectTextEntry(int index)
{
    // Indexes come from a list while the positions come from the last fill, so one past the layout
    // is ignored.
    if (index < 0 || index >= int(memo_.Positions.size()))
        return;
    QTextCursor cursor = TextWin->textCursor();
    cursor.setPosition(memo_.Positions[size_t(index)]);
    // Moving the cursor with the anchor kept selects the entry's characters, which is how the
    // sounding syllable or chord is marked.
    cursor.setPosition(memo_.Positions[size_t(index)] + memo_.Lengths[size_t(index)], QTextCursor::KeepAnchor);
    TextWin->setTextCursor(cursor);
    lastEntry_ = index;
}

void TGlobalCtrlForm::MouseWheel(int delta, QPoint, Qt::KeyboardModifiers)
{
    if (!TextWin->isVisibleTo(this))
        return;
    QScrollBar *bar = TextWin->verticalScrollBar();
    // One scroll step for each call, whatever the size of the delta; only its sign counts.
    bar->triggerAction(delta > 0 ? QAbstractSlider::SliderSingleStepSub : QAbstractSlider::SliderSingleStepAdd);
}

// ---- Refreshes -----------------------------------------------------------------------------

void TGlobalCtrlForm::HearChange(const TSongChange &change)
{
    if (change.Has(saGlobalMaps | saSongEvents))
        RepaintLane();
    // Both are called because each returns at once unless its own lane is open.
    if (change.Has(saTexts)) {
        RefreshChordText();
        RefreshKaraokeText();
    }
    if (mixer_ && change.Has(saTracks | saParts | saPartEvents | saSongEvents)) {
        // SetSong subscribes only when there is a song, so song_ is not tested here. The library
        // can be null; the strips are then repainted with the values they have.
        if (const TInstrLib *library = Library())
            FollowMixerValues(*song_, *library, tape_.GetPlayPosition());
        mixer_->RepaintAll();
    }
}

void TGlobalCtrlForm::RepaintLane()
{
    if (tempoLane_)
        tempoLane_->update(), tempoLane_->SetSong(song_);
}

void TGlobalCtrlForm::RepaintMixer()
{
    if (mixer_)
        mixer_->RepaintAll();
}

void TGlobalCtrlForm::RepaintMixerStrip(int track, bool all)
{
    // Track -1 asks for all strips, as the flag does.
    if (mixer_)
        mixer_->RepaintStrip(track, false, all || track == -1);
}

void TGlobalCtrlForm::ShowTrackActivity(int track, int32_t level)
{
    // Levels may arrive whichever lane is open; without a mixer they are dropped, here and in the
    // meter calls below.
    if (mixer_)
        mixer_->ShowLevel(track, level);
}

void TGlobalCtrlForm::ShowInputLevel(int32_t level)
{
    if (mixer_)
        mixer_->ShowInputLevel(level);
}

void TGlobalCtrlForm::DecayMixerMeters()
{
    if (mixer_)
        mixer_->DecayMeters();
}

void TGlobalCtrlForm::ResetMixerMeters()
{
    if (mixer_)
        mixer_->ResetMeters();
}

void TGlobalCtrlForm::SelectMixerTrack(int track)
{
    if (mixer_)
        mixer_->SelectTrack(track);
}

// ---- Text lanes ----------------------------------------------------------------------------

void TGlobalCtrlForm::ApplyTextSettings(int kind)
{
    // The window's font block: face, size in sixths of a point, style flags,
    // then the text and background colours.
    const SettingId base = kind == glChords ? sidChordWindowFont : sidKaraokeWindowFont;
    // The settings of a text window follow one another from its font setting on, so an offset
    // selects one: 0 the face, 1 the size, 2 to 4 the styles, 6 and 7 the colours.
    const auto id = [base](int offset) { return SettingId(int32_t(base) + offset); };
    QFont font(ToQString(SeqStringSetting(base)));
    // A stored 72 gives 12 points. The lower limit of 1 is there because a font size must be above
    // zero.
    font.setPointSizeF(std::max(1, SeqIntSetting(id(1))) / 6.0);
    font.setBold(SeqBoolSetting(id(2)));
    font.setItalic(SeqBoolSetting(id(3)));
    font.setUnderline(SeqBoolSetting(id(4)));
    if (kind == glChords) {
        // Chord names are drawn with the score's chord font.
        const std::string face = SeqStringSetting(sidChordFont);
        // A music face replaces the whole font, and with it the styles set above; another face
        // only changes the family and keeps them. Both end at 22 points, not at the stored size.
        if (IsMusicFace(face))
            font = MakeCanvasFont(face);
        else
            font.setFamily(ToQString(face));
        font.setPointSize(22);
    }
    TextWin->setFont(font);
    // Colours the user chose; the stored pair of black on white (or a pair
    // that cannot be read) leaves the window in the desktop's colours.
    uint32_t text = uint32_t(SeqIntSetting(id(6))) & 0xFFFFFF, back = uint32_t(SeqIntSetting(id(7))) & 0xFFFFFF;
    // Karaoke and chords share the window, so a palette is set in either case: an empty one takes
    // away colours the other lane left.
    QPalette palette;
    if (text != back && !(text == 0 && back == 0xFFFFFF)) {
        palette.setColor(QPalette::Text, ColorFromWin(text));
        palette.setColor(QPalette::Base, ColorFromWin(back));
    }
    TextWin->setPalette(palette);
    UpdateChordsCaption();
}

void TGlobalCtrlForm::UpdateChordsCaption()
{
    // A shift of 8 reads "Chords 7" in English.
    ChordsBttn->SetCaption(chordsCaption_ + " " + ChordShiftLabel(chordShift_));
}

void TGlobalCtrlForm::FillTextWindow()
{
    // New text carries no selection, so the next position report must mark its entry again even if
    // the index is the same.
    lastEntry_ = -1;
    if (!song_ || textMode_ < glKaraoke) {
        memo_ = {};
        TextWin->clear();
        return;
    }
    memo_ = LayoutTextMemo(textMode_ == glKaraoke ? song_->KaraokeList : *displayChords_, textMode_ == glChords);
    // Characters are exchanged one for one in this copy, so the positions in memo_ hold for the
    // shown text as well, and memo_.Text keeps the plain names.
    QString shown = memo_.Text;
    // A music face holds its glyphs at U+F000 + code; blanks and line ends
    // stay, so the text still wraps between chords.
    if (textMode_ == glChords && IsMusicFace(FromQString(TextWin->font().family())))
        for (QChar &c : shown)
            if (c != QLatin1Char(' ') && c != QLatin1Char('\n') && c.unicode() < 256)
                c = MusicFontChar(uint8_t(c.unicode()));
    TextWin->setPlainText(shown);
}

void TGlobalCtrlForm::RefreshDisplayChords()
{
    if (!song_)
        return;
    // Built anew from the song's chords at every change: the entries stand
    // at the chords' ticks, under the names of the shift.
    displayChords_->ClearItems();
    displayChords_->AddCopiesOf(song_->ChordList);
    // The shift changes the copies only; the song's own chords keep their names.
    if (chordShift_ != 0)
        TransposeDisplayChords(*song_, *displayChords_, chordShift_, true);
}

void TGlobalCtrlForm::RefreshChordText()
{
    if (textMode_ != glChords)
        return;
    RefreshDisplayChords();
    // Refilling puts the caret back at the start, so it is saved and restored, limited to the new
    // text, which may be shorter.
    const int caret = TextWin->textCursor().position();
    FillTextWindow();
    QTextCursor cursor = TextWin->textCursor();
    cursor.setPosition(std::min(caret, int(memo_.Text.size())));
    TextWin->setTextCursor(cursor);
}

void TGlobalCtrlForm::RefreshKaraokeText()
{
    if (textMode_ != glKaraoke)
        return;
    const int caret = TextWin->textCursor().position();
    const int scroll = TextWin->verticalScrollBar()->value();
    FillTextWindow();
    QTextCursor cursor = TextWin->textCursor();
    cursor.setPosition(std::min(caret, int(memo_.Text.size())));
    TextWin->setTextCursor(cursor);
    // Comes last, because setting the cursor can scroll the memo to bring the caret into view.
    TextWin->verticalScrollBar()->setValue(scroll);
}

void TGlobalCtrlForm::TransposeClick(int delta)
{
    // The shift runs round its 13 values: up from 12 gives 0, down from 0 gives 12.
    chordShift_ += delta;
    if (chordShift_ > 12)
        chordShift_ = 0;
    if (chordShift_ < 0)
        chordShift_ = 12;
    SetSeqIntSetting(sidChordShift, chordShift_);
    UpdateChordsCaption();
    if (textMode_ == glChords) {
        RefreshDisplayChords();
        FillTextWindow();
    }
}

bool TGlobalCtrlForm::eventFilter(QObject *watched, QEvent *event)
{
    // A line break goes in or out on the key's press, once.
    if (watched == TextWin && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (!key->isAutoRepeat())
            TextWinKeyDown(key->key(), key->modifiers());
    }
    // The key still goes on to the memo, so arrow keys and copying work as usual; being read only,
    // the memo does not write the break itself.
    return QWidget::eventFilter(watched, event);
}

// Enter inserts a line break before the syllable at the caret; Backspace
// removes the break before the caret, Delete the one after it. Each is one
// undo step, and the memo stays scrolled where it was.
void TGlobalCtrlForm::TextWinKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    if (textMode_ != glKaraoke || !song_)
        return;
    const int32_t caret = TextWin->textCursor().position();
    const TStrCounterColl &list = song_->KaraokeList;
    // With positions 0 and 3 and lengths 3 and 2, caret 3 belongs to entry 1, and caret 5, behind
    // the text, to none. An empty entry claims one position, where the later entry wins because
    // the loop runs to the end.
    const auto entryAt = [&](int32_t position) {
        int found = -1;
        for (size_t i = 0; i < memo_.Positions.size(); ++i)
            if (memo_.Positions[i] <= position && position < memo_.Positions[i] + std::max(1, memo_.Lengths[i]))
                found = int(i);
        return found;
    };
    // The line break put in or taken out, found before the edit opens.
    std::unique_ptr<TStrCounter> lineBreak;
    int removed = -1;
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Enter anywhere inside a syllable puts the break before the whole syllable. On an
        // existing break, or behind the last character, it does nothing.
        const int index = entryAt(caret);
        if (index < 0 || index >= list.Count() || StartsWithBreak(*list.Entry(index)))
            return;
        lineBreak = TStrCounter::CreateText(LineBreakTick(list, index, song_->ppQTickerRes), std::string(1, '\r'), 0,
                                            0, false);
    } else if ((key == Qt::Key_Backspace && !(modifiers & Qt::ShiftModifier)) || key == Qt::Key_Delete) {
        // Backspace looks at the character before the caret; at caret 0 that is -1, which matches
        // no entry.
        removed = entryAt(key == Qt::Key_Delete ? caret : caret - 1);
        if (removed < 0 || removed >= list.Count() || !StartsWithBreak(*list.Entry(removed)))
            return;
    } else {
        return;
    }
    // Read before the edit, because the commit refills the memo and moves its view.
    const int scroll = TextWin->verticalScrollBar()->value();
    // The edit opens without an undo record and adopts the one DoKaraokeEdit returns. Without a
    // record the method leaves before the commit.
    TSongEdit edit(*song_, std::unique_ptr<TUndoBasisObject>());
    std::unique_ptr<TUndoBasisObject> record =
        lineBreak ? DoKaraokeEdit(edit.Song(), leInsert, *lineBreak, nullptr, nullptr)
                  : DoKaraokeEdit(edit.Song(), leDelete, *list.Entry(removed), nullptr, nullptr);
    if (!record)
        return;
    edit.Adopt(std::move(record));
    edit.Commit();
    // The change report refilled the memo; the view stays where it was.
    TextWin->verticalScrollBar()->setValue(scroll);
    QTextCursor cursor = TextWin->textCursor();
    // memo_ already holds the new layout here. Enter moves the caret past the new line end,
    // Backspace one back, and Delete leaves it.
    cursor.setPosition(std::clamp(key == Qt::Key_Backspace ? caret - 1 : caret + (key == Qt::Key_Delete ? 0 : 1), 0,
                                  int(memo_.Text.size())));
    TextWin->setTextCursor(cursor);
    // Set a second time, since placing the cursor may have scrolled the memo again.
    TextWin->verticalScrollBar()->setValue(scroll);
}

// ---- The mixer's services ------------------------------------------------------------------

const TInstrLib *TGlobalCtrlForm::Library() const
{
    return tape_.Library();
}

void TGlobalCtrlForm::MixerTrackCommand(uint8_t code, int track, bool refresh)
{
    // Codes from 15 on are not passed to the tape form.
    if (code < 15)
        tape_.TrackCommand(code, track, refresh);
}

void TGlobalCtrlForm::MixerSetController(int track, int controller, int value)
{
    tape_.SetTrackController(track, controller, value);
}

void TGlobalCtrlForm::MixerSwitchTrack(uint8_t code, int track)
{
    tape_.GotoPosition(tape_.GetPlayPosition());
    tape_.TrackCommand(code, track, true);
}

void TGlobalCtrlForm::MixerSetChannel(int track, int channel)
{
    if (!song_)
        return;
    // Unlike the other mixer commands, which the tape form carries out, this one edits the song
    // directly; the mixer then repaints through the change report.
    TSongEdit edit(*song_, std::unique_ptr<TUndoBasisObject>());
    edit.Adopt(SetTrackChannel(edit.Song(), track, channel));
    edit.Commit();
}

// ---- The tempo lane's services -------------------------------------------------------------

void TGlobalCtrlForm::CommitTempo(int mode, std::vector<TTempoItem> &items)
{
    // All tempo changes of the panel pass here, so a gesture that yields no items opens no edit.
    if (!song_ || items.empty())
        return;
    tape_.DoTempoListEdit(mode, items);
}

void TGlobalCtrlForm::InsertDrawnTempo(const TPointList &points, int32_t startTick, double ticksPerPixel,
                                       double pixelsPerValue)
{
    std::vector<TTempoItem> items = DrawnTempo({points, startTick, ticksPerPixel, pixelsPerValue});
    CommitTempo(leInsert, items);
}

void TGlobalCtrlForm::EraseTempoRange(const TPointList &points, int32_t startTick, double ticksPerPixel)
{
    // An erase has no values to convert, so the scale for them is a plain 1.0.
    std::vector<TTempoItem> items = ErasedTempoRange({points, startTick, ticksPerPixel, 1.0});
    // An erase drawn from right to left covers the same range.
    std::sort(items.begin(), items.end(), [](const TTempoItem &a, const TTempoItem &b) { return a.Tick < b.Tick; });
    CommitTempo(leDelete, items);
}

void TGlobalCtrlForm::ApplyTempoScale()
{
    if (!tempoLane_)
        return;
    // The lane fills lists for notes and controllers too; in the tempo lane only the tempo items
    // are taken on.
    TNoteList newNotes, oldNotes;
    TCtrlList events;
    std::vector<TTempoItem> items;
    tempoLane_->BuildScaleRecords(newNotes, oldNotes, events, items);
    CommitTempo(leChange, items);
}

void TGlobalCtrlForm::ApplyTempoMove()
{
    if (!tempoLane_)
        return;
    TCtrlList events;
    std::vector<TTempoItem> items;
    tempoLane_->BuildMoveRecords(events, items);
    CommitTempo(leMove, items);
}

// ---- Function buttons ----------------------------------------------------------------------

void TGlobalCtrlForm::Func_InsBtnClick()
{
    // One button serves both lanes, and the open lane decides: ">" scrolls the mixer, "/" switches
    // the tempo lane to drawing.
    if (mixer_)
        mixer_->ScrollRight();
    else if (tempoLane_)
        tempoLane_->SetDrawMode();
}

void TGlobalCtrlForm::Func_DelBtnClick()
{
    if (mixer_)
        mixer_->ScrollLeft();
    else if (tempoLane_)
        tempoLane_->SetEraseMode();
}

void TGlobalCtrlForm::Func_GridBtnClick()
{
    // The ramp needs a selected range of at least one tick, the tempo lane and a song; without any
    // one of them the user gets a message and nothing changes.
    if (rangeStart_ == -1 || rangeEnd_ <= rangeStart_ || !tempoLane_ || !song_) {
        ShowMessageBoxById(this, 12150, 12173, 0);
        return;
    }
    TTempoFunktDlg dialog(this);
    dialog.SetUp(*song_, rangeStart_, rangeEnd_);
    // The place depends on the dialog's own size, so it is worked out after SetUp: left of the
    // grid button, with the lower edge 20 pixels below the button's top.
    const QPoint at = mapToGlobal(QPoint(Func_GridBtn->x() - dialog.width() - 20,
                                         Func_GridBtn->y() - dialog.height() + 20));
    dialog.move(at);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const std::vector<TTempoRampEntry> ramp =
        TempoRamp(rangeStart_, rangeEnd_, dialog.StartTempo(), dialog.EndTempo(), dialog.Step());
    std::vector<TTempoItem> items;
    // The tick goes into the first two fields alike. If the ramp is empty, as with equal start and
    // end tempos, CommitTempo returns without an edit.
    for (const TTempoRampEntry &entry : ramp)
        items.push_back({entry.Tick, entry.Tick, entry.Tempo, 0});
    CommitTempo(leInsert, items);
}

// ---- The song text window ------------------------------------------------------------------

void TGlobalCtrlForm::SaveTextBttnClick()
{
    // Created at the first click and used again until it is closed, so the signal is connected
    // once for each window.
    if (!textTool_) {
        textTool_ = new TSongTextWindow(this);
        connect(textTool_, &TSongTextWindow::ButtonMessage, this, [this](int code) { TextToolButton(code); });
    }
    textTool_->move(mapToGlobal(QPoint(SaveTextBttn->x() + 10, SaveTextBttn->y() - 150)));
    textTool_->show();
    textTool_->raise();
    // Code 0 is the window's own request for fresh text; without a song the lines of an earlier
    // one are cleared instead.
    if (song_)
        TextToolButton(0);
    else
        textTool_->SetLines({});
}

void TGlobalCtrlForm::TextToolButton(int code)
{
    if (!textTool_)
        return;
    // Handled before the song is tested, so the window can be closed with no song loaded. Code 0
    // rebuilds the text and 1 saves it.
    if (code == 2) {
        CloseTextTool();
        return;
    }
    if (!song_)
        return;
    if (code == 0)
        textTool_->SetLines(BuildSongText(*song_, textTool_->WithChords()));
    else if (code == 1)
        textTool_->SaveToFile();
}

void TGlobalCtrlForm::CloseTextTool()
{
    if (!textTool_)
        return;
    textTool_->hide();
    // The close request comes from a signal of this very window, so it must outlive the handler;
    // the event loop deletes it later. With the pointer cleared, the next click makes a new
    // window.
    textTool_->deleteLater();
    textTool_ = nullptr;
}

std::vector<std::string> TGlobalCtrlForm::BuildSongText(const TTapeSong &song, bool withChords)
{
    return SongTextLines(song, withChords);
}

// ---- Registration --------------------------------------------------------------------------

void RegisterGlobalCtrlPanel()
{
    // Hands over a factory only; a panel is built when the factory is called with its parent and
    // tape form, and the caller owns it.
    RegisterTapePanel(tpGlobalCtrl, [](QWidget *parent, TTapeForm &tape) -> std::unique_ptr<TTapePanel> {
        return std::make_unique<TGlobalCtrlForm>(parent, tape);
    });
}
