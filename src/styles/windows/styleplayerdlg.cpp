/*
 * Plays a song as a keyboard style and lets the user steer it live. LoadSong writes the song into
 * a style stream, reads it back and builds the voice engine and the player; until then the play,
 * command and chord controls stay disabled. Buttons and the chord grid send requests straight to
 * the player, while its section lines, recorded notes and end reports come back as posted events
 * that event() handles on the window's thread. A timer polls the player for position, tempo and
 * channel use. Stopping has two steps: Stop asks, and the posted report leads to Finished;
 * EndPlayer joins the thread before the dialog closes.
 */
#include "styles/windows/styleplayerdlg.h"

#include "controls/buttons/checkbox.h"
#include "controls/controlstyle.h"
#include "controls/sliders/scrollcomponent.h"
#include "controls/buttons/speedbttn.h"
#include "controls/widgethelpers.h"
#include "document/song.h"
#include "foundation/codepage.h"
#include "foundation/colors.h"
#include "foundation/globals.h"
#include "foundation/translate.h"
#include "platform/canvas/surfaces.h"
#include "song/document/track.h"
#include "styles/model/stylereader.h"
#include "styles/model/stylesound.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t txStylePlayerCaption = 1141;
constexpr int32_t txPlayedJumps = 17400;
// Painting and hit testing both use these sizes, so a clicked pixel maps to the cell drawn there.
constexpr int GridCellWidth = 40;
constexpr int GridCellHeight = 20;

// One name per semitone in German spelling, where H is the note above A#. Caption swaps the last
// name for B when the setting asks for it.
const char *const RootNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "H"};
const char *const ColumnSuffixes[9] = {"", "m", "7", "o7", "j7", "m7", "+7", "sus", "9"};

// The section a cell of the columns m7 to 9 in the rows C to D# chooses;
// scNone for the other cells there.
uint8_t SectionOfCell(int row, int column)
{
    // Indexed by column first, then row: the column picks the variation, the row the part. Row 1,
    // column 6 (the cell C#+7) reads sections[1][1], which is Main B.
    static constexpr uint8_t sections[4][4] = {
        {scIntroA, scMainA, scFillInAA, scEndingA},
        {scIntroB, scMainB, scFillInBB, scEndingB},
        {scIntroC, scMainC, scFillInCC, scEndingC},
        {scNone, scMainD, scFillInDD, scBreak},
    };
    // Column 4 (j7) also arrives here from ChordCellPressed and is turned away, as are the rows
    // from E down. The check has to come before the subtraction, which would otherwise index
    // outside the table.
    if (row < 0 || row > 3 || column < 5 || column > 8)
        return scNone;
    return sections[column - 5][row];
}

const char *SectionName(uint8_t code)
{
    // Indexed by the section code, so the order has to follow the numeric values of the codes.
    // Break sits between the C and the D group, at 12.
    static constexpr const char *names[] = {"Intro A", "Main A", "Fill In AA", "Ending A", "Intro B",
                                            "Main B",  "Fill In BB", "Ending B", "Intro C", "Main C",
                                            "Fill In CC", "Ending C", "Break", "Main D", "Fill In DD"};
    return code < 15 ? names[code] : "";
}

// The variation text of a request code and the part text of a part kind.
std::string VariationPartText(uint8_t code, uint8_t partKind)
{
    // The first three variations have four codes each, so dropping the remainder gives the group:
    // code 6 becomes 4, variation B. Main D and the codes above it count as D, and Break is shown
    // with A.
    const int base = code >= scMainD ? 12 : code == scBreak ? 0 : code - code % 4;
    std::string line;
    switch (base) {
    case 0: line = "V_A - "; break;
    case 4: line = "V_B - "; break;
    case 8: line = "V_C - "; break;
    case 12: line = "V_D - "; break;
    default: line = "V_not set - "; break;
    }
    static constexpr const char *parts[] = {"V_intro", "V_main", "V_fill_in", "V_ending"};
    return line + (partKind < 4 ? parts[partKind] : "not set");
}

QString Latin(const std::string &text)
{
    // Each byte becomes one character, so the conversion cannot fail on bytes that are not valid
    // UTF-8. The explicit length keeps text after a zero byte.
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

} // namespace

// ---- Chord grid ----

TStyleChordGrid::TStyleChordGrid(QWidget *parent) : QWidget(parent)
{
    // Focus by Tab as well as by click; without it the arrow keys and Space would not reach the
    // grid.
    setFocusPolicy(Qt::StrongFocus);
    setObjectName(QStringLiteral("ChordGrid"));
    setAccessibleName(QStringLiteral("Chords"));
    resize(sizeHint());
}

// Row and column are used as indexes unchecked: rows 0 to 11, columns 0 to 8. Row 11, column 5
// gives "Hm7" or "Bm7", depending on the note name setting.
std::string TStyleChordGrid::Caption(int row, int column)
{
    const bool noteB = row == 11 && !NoteBNamedH();
    return std::string(noteB ? "B" : RootNames[row]) + ColumnSuffixes[column];
}

QRect TStyleChordGrid::CellRect(int row, int column) const
{
    return {column * GridCellWidth, row * GridCellHeight, GridCellWidth, GridCellHeight};
}

QSize TStyleChordGrid::sizeHint() const
{
    // The extra pixel holds the right and bottom frame line of the last column and row, which lie
    // just beyond their cells.
    return {Columns * GridCellWidth + 1, Rows * GridCellHeight + 1};
}

// Marks a cell without emitting CellPressed, so nothing is sent to the player; -1 marks none.
void TStyleChordGrid::SetDownCell(int cell)
{
    down_ = cell;
    update();
}

void TStyleChordGrid::Paint(TWOX_Canvas &canvas)
{
    const QPalette &colours = palette();
    const uint32_t face = WinFromColor(colours.color(QPalette::Button));
    const uint32_t pressed = WinFromColor(colours.color(QPalette::Mid));
    const uint32_t text = WinFromColor(colours.color(QPalette::ButtonText));
    const uint32_t frame = WinFromColor(colours.color(QPalette::Shadow));
    // Qt reports a point size of -1 for a font set in pixels, hence the lower limit of 1.
    canvas.SetFont(font().family().toStdString(), std::max(1, font().pointSize()), text, 0);
    for (int row = 0; row < Rows; ++row)
        for (int column = 0; column < Columns; ++column) {
            const QRect r = CellRect(row, column);
            const int cell = row * Columns + column;
            canvas.SetPen(1, 0, frame);
            canvas.SetBrush(0, cell == down_ ? pressed : face);
            // QRect::right() is the last pixel inside, so + 2 reaches one pixel into the neighbour
            // and adjoining cells share a frame line. Column 0 spans 0 to 41, with its right line
            // at pixel 40, where column 1 begins.
            canvas.Rectangle(r.left(), r.top(), r.right() + 2, r.bottom() + 2);
            const std::string caption = Caption(row, column);
            canvas.SetBkMode(1);
            canvas.TextOut(r.left() + (r.width() - canvas.TextWidth(caption)) / 2,
                           r.top() + (r.height() - canvas.TextHeight(caption)) / 2, caption);
        }
    // The focus frame follows focus_, which the arrow keys move without pressing anything; the
    // pressed shade follows down_. The two can therefore be on different cells.
    if (hasFocus()) {
        const QRect r = CellRect(focus_ / Columns, focus_ % Columns);
        canvas.FrameRectColor(r.left() + 2, r.top() + 2, r.width() - 3, r.height() - 3,
                              WinFromColor(colours.color(QPalette::Highlight)));
    }
}

void TStyleChordGrid::paintEvent(QPaintEvent *)
{
    TVcl_Canvas canvas(this);
    Paint(canvas);
}

// Mouse and keyboard both end here. The cell stays marked after the release, as the last choice.
// The state is set before the signal, so a slot that calls SetDownCell has the last word.
void TStyleChordGrid::Press(int cell)
{
    focus_ = cell;
    down_ = cell;
    update();
    Q_EMIT CellPressed(cell / Columns, cell % Columns);
}

void TStyleChordGrid::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint p = event->position().toPoint();
    const int column = p.x() / GridCellWidth, row = p.y() / GridCellHeight;
    // Negative positions are tested in pixels because integer division rounds towards zero: x = -5
    // would give column 0. The upper test also rejects the extra frame pixel at the right and
    // bottom edge.
    if (p.x() < 0 || p.y() < 0 || column >= Columns || row >= Rows)
        return;
    setFocus(Qt::MouseFocusReason);
    Press(row * Columns + column);
}

// The arrows stop at the edges instead of wrapping. Space and Enter press the focused cell and are
// consumed, so Enter does not reach the dialog; other keys go to the base class, which passes them
// on, so Esc still closes the window.
void TStyleChordGrid::keyPressEvent(QKeyEvent *event)
{
    int row = focus_ / Columns, column = focus_ % Columns;
    switch (event->key()) {
    case Qt::Key_Left: column = std::max(0, column - 1); break;
    case Qt::Key_Right: column = std::min(Columns - 1, column + 1); break;
    case Qt::Key_Up: row = std::max(0, row - 1); break;
    case Qt::Key_Down: row = std::min(Rows - 1, row + 1); break;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter: Press(focus_); return;
    default: QWidget::keyPressEvent(event); return;
    }
    focus_ = row * Columns + column;
    update();
}

// ---- Lamps ----

TStyleLamp::TStyleLamp(QWidget *parent) : QWidget(parent)
{
    resize(14, 14);
}

void TStyleLamp::SetColour(uint32_t colour)
{
    // ShowChannels sets the lamps again on each call; an unchanged colour costs no repaint.
    if (colour_ == colour)
        return;
    colour_ = colour;
    update();
}

void TStyleLamp::paintEvent(QPaintEvent *)
{
    TVcl_Canvas canvas(this);
    Paint(canvas);
}

void TStyleLamp::Paint(TWOX_Canvas &canvas)
{
    canvas.SetPen(1, 0, WinFromColor(palette().color(QPalette::Shadow)));
    canvas.SetBrush(0, colour_);
    canvas.Rectangle(0, 0, width(), height());
}

// ---- What the player thread posts ----

class TSTYPlayerDialog::TRecordPoster final : public TStyleRecorder {
public:
    explicit TRecordPoster(QObject *window) : window_(window) {}
    // Widgets may be touched only on the window's thread, so the note is packed into an event with
    // its finished text line and posted. postEvent may be called from any thread and takes
    // ownership of the event, which is why it is allocated with new and not deleted here.
    void Recorded(const TStyleRecordedEvent &note) override
    {
        auto *event = new TStylePlayerEvent(TStylePlayerEvent::RecordedNote, StyleRecordLine(note));
        event->Note = note;
        QCoreApplication::postEvent(window_, event);
    }

private:
    // Not owned. The window owns this poster and ends the player before it goes away itself.
    QObject *window_;
};

// ---- The dialog ----

const std::array<uint32_t, 16> &TSTYPlayerDialog::LampPalette()
{
    static constexpr std::array<uint32_t, 16> lamps{
        0x00FFFF, 0x008080, 0xFF0000, 0x008000, 0x00FF00, 0x0000FF, 0x000080, 0xC0C0C0,
        0x808080, 0x800080, 0xFF00FF, 0xFFFF00, 0xC0DCC0, 0xF0CAA6, 0x800000, 0x000000,
    };
    return lamps;
}

TSTYPlayerDialog::TSTYPlayerDialog(std::shared_ptr<TStyleSound> sound, int32_t port, QWidget *parent)
    : QDialog(parent), sound_(std::move(sound)), port_(port), poster_(std::make_unique<TRecordPoster>(this))
{
    setObjectName(QStringLiteral("STYPlayerDialog"));
    setWindowTitle(ToQString(TranslateE(txStylePlayerCaption)));
    BuildControls();
    // Scaling follows BuildControls because it needs the controls to exist; the positions there
    // are unscaled.
    ScaleForm(this, FontScaleOnScreen(*this, width(), height()));
    displayTimer_.setInterval(250);
    connect(&displayTimer_, &QTimer::timeout, this, &TSTYPlayerDialog::DisplayTimerTimer);
}

TSTYPlayerDialog::~TSTYPlayerDialog()
{
    // Called here rather than left to the members' destructors: the events still waiting are
    // delivered to this class's event(), which needs the controls and lists intact.
    EndPlayer();
}

void TSTYPlayerDialog::BuildControls()
{
    setFixedSize(700, 430);
    auto button = [this](const char *name, const char *caption, int x, int y, int w) {
        auto *b = new TC2_SpeedBttn(this);
        b->setObjectName(QString::fromLatin1(name));
        b->SetCaption(caption);
        b->setGeometry(x, y, w, 24);
        b->SetTabStop(true);
        return b;
    };
    playBttn_ = button("PlayBttn", "Play", 8, 8, 64);
    stopBttn_ = button("StopBttn", "Stop", 76, 8, 64);
    closeBttn_ = button("C2_SpeedBttn1", "Close", 628, 8, 64);
    stopBttn_->setEnabled(false);
    connect(playBttn_, &TC2_SpeedBttn::OnClick, this, &TSTYPlayerDialog::PlayBttnClick);
    connect(stopBttn_, &TC2_SpeedBttn::OnClick, this, &TSTYPlayerDialog::StopBttnClick);
    connect(closeBttn_, &TC2_SpeedBttn::OnClick, this, [this] { done(1); });

    tempoScroll_ = new TScrollComponent(this);
    tempoScroll_->setObjectName(QStringLiteral("TempoScroll"));
    // The same limits as the clamp of the start tempo in LoadSong; change both together.
    tempoScroll_->SetMaxValue(240);
    tempoScroll_->SetMinValue(30);
    tempoScroll_->SetLEDVisible(true);
    tempoScroll_->setGeometry(150, 8, 240, 28);
    tempoScroll_->SetValue(startTempo_);
    connect(tempoScroll_, &TScrollComponent::OnMouseMove, this, &TSTYPlayerDialog::TempoMoved);
    connect(tempoScroll_, &TScrollComponent::OnMouseUp, this, &TSTYPlayerDialog::TempoMoved);

    // The position in commandBttns_ is the command number the player receives: the four mains are
    // 0 to 3, Break is 4, Start is 7 and trans+ is 14. Inserting or reordering buttons changes
    // what they send.
    static constexpr const char *mains[][2] = {
        {"MainABttn", "A"}, {"MainBBttn", "B"}, {"MainCBttn", "C"}, {"MainDBttn", "D"}};
    for (int i = 0; i < 4; ++i) {
        TC2_SpeedBttn *b = button(mains[i][0], mains[i][1], 8 + 36 * i, 44, 32);
        b->SetGroupIndex(1);
        commandBttns_.push_back(b);
    }
    commandBttns_[0]->SetDown(true);
    static constexpr const char *commands[][2] = {
        {"BreakBttn", "Break"}, {"ShiftBttn", "Shift"}, {"IntroEndBttn", "I/E"}, {"StartBttn", "Start"},
        {"LoadBttn", "Load"}, {"BassOnOffBttn", "Bass"}, {"ChordOnOffBttn", "Chord"}, {"KeyStartBttn", "Key"},
        {"OctBttn", "oct"}, {"TransMinusBttn", "trans-"}, {"TransPlusBttn", "trans+"}};
    for (int i = 0; i < 11; ++i)
        commandBttns_.push_back(button(commands[i][0], commands[i][1], 8 + 52 * (i % 6), 72 + 28 * (i / 6), 48));
    for (size_t i = 0; i < commandBttns_.size(); ++i)
        connect(commandBttns_[i], &TC2_SpeedBttn::OnClick, this, [this, i] { StyleSectionCommand(int(i)); });

    recordBttn_ = button("RecordBttn", "Record", 8, 136, 72);
    // A group of its own that may be all up makes the button a toggle, independent of ShowJump;
    // the handlers read its state with Down().
    recordBttn_->SetGroupIndex(3);
    recordBttn_->SetAllowAllUp(true);
    connect(recordBttn_, &TC2_SpeedBttn::OnClick, this, &TSTYPlayerDialog::RecordBttnClick);
    showJumpBttn_ = button("ShowJumpBttn", "ShowJump", 84, 136, 80);
    showJumpBttn_->SetGroupIndex(4);
    showJumpBttn_->SetAllowAllUp(true);
    connect(showJumpBttn_, &TC2_SpeedBttn::OnClick, this, &TSTYPlayerDialog::ShowJumpBttnClick);

    chordGrid_ = new TStyleChordGrid(this);
    chordGrid_->move(330, 44);
    connect(chordGrid_, &TStyleChordGrid::CellPressed, this, &TSTYPlayerDialog::ChordCellPressed);

    showListBox_ = new QListWidget(this);
    showListBox_->setObjectName(QStringLiteral("ShowListBox"));
    NameForReaders(*showListBox_, txPlayedJumps);
    showListBox_->setGeometry(8, 168, 310, 160);

    for (int c = 0; c < 16; ++c) {
        shapes_[size_t(c)] = new TStyleLamp(this);
        shapes_[size_t(c)]->setObjectName(QStringLiteral("Shape%1").arg(c + 1));
        shapes_[size_t(c)]->move(8 + 18 * c, 340);
    }
    // The eight output voices stand below the lamps of channels 9 to 16: voice 0 is at x = 152,
    // the same as the ninth channel lamp. Object names count from 1, indexes from 0.
    for (int v = 0; v < 8; ++v) {
        outShapes_[size_t(v)] = new TStyleLamp(this);
        outShapes_[size_t(v)]->setObjectName(QStringLiteral("OutShape%1").arg(v + 9));
        outShapes_[size_t(v)]->move(8 + 18 * (v + 8), 358);
        chnChecks_[size_t(v)] = new TC2_CheckBox(this);
        chnChecks_[size_t(v)]->setObjectName(QStringLiteral("Chn%1Check").arg(v + 9));
        chnChecks_[size_t(v)]->setGeometry(8 + 18 * (v + 8), 376, 14, 14);
        chnChecks_[size_t(v)]->SetChecked(true);
    }

    auto label = [this](const char *name, const char *text, int x, int y, int w) {
        auto *l = new QLabel(QString::fromLatin1(text), this);
        l->setObjectName(QString::fromLatin1(name));
        l->setGeometry(x, y, w, 18);
        return l;
    };
    label("AbsTimeCaption", "AbsTime:", 330, 300, 70);
    absTimeLabel_ = label("AbsTimeLabel", "", 400, 300, 120);
    label("BarPosCaption", "BarPos:", 330, 318, 70);
    barPosLabel_ = label("BarPosLabel", "", 400, 318, 290);
    label("InfosCaption", "Infos:", 330, 336, 70);
    infosLabel_ = label("InfosLabel", "", 400, 336, 290);
    label("ChangePosCaption", "ChangePos:", 330, 354, 70);
    changePosLabel_ = label("ChangePosLabel", "", 400, 354, 290);
    label("RecFilterCaption", "RecFilter", 330, 372, 70);
    barLengthLabel_ = label("BarLengthmsekLabel", "", 400, 372, 290);
    label("PartsCaption", "Intro - Main - FillIn - Ending", 8, 400, 200);
    label("BreakCaption", "Main D - FillIn - Break", 330, 400, 200);
    actPartLabel_ = label("ActPartLabel", "", 200, 136, 120);

    // Nothing plays before a style is loaded.
    playBttn_->setEnabled(false);
    for (TC2_SpeedBttn *b : commandBttns_)
        b->setEnabled(false);
    chordGrid_->setEnabled(false);
    ShowChannels();
}

// On failure returns false with the reason in why. Everything that can be refused comes before the
// first member is changed, so a failed load leaves the dialog's state as it was.
bool TSTYPlayerDialog::LoadSong(const TTapeSong &song, const TInstrLib *library, std::string &why)
{
    if (!sound_) {
        why = "no MIDI engine";
        return false;
    }
    std::shared_ptr<const TKeyboardStyle> file;
    try {
        // The player works on a style that went through the same reader as a stored style, so a
        // song is held to the same format.
        file = ReadStyleFile(BuildStyleStream(song, library));
    } catch (const std::exception &error) {
        why = error.what();
        return false;
    }
    division_ = file->Division;
    // The fraction is cut off and the slider's range enforced: 120.7 becomes 120, and 300 becomes
    // 240.
    startTempo_ = std::clamp(int(song.TempoAt(0)), 30, 240);
    tempoScroll_->SetValue(startTempo_);
    voices_ = std::make_unique<TStyleVoiceEngine>(poster_.get());
    player_ = std::make_unique<TStylePlayer>(file, *sound_, port_, *voices_, this);
    // The slider reports only mouse movement and release to TempoMoved, so the player is given the
    // start tempo explicitly.
    player_->Tempo(startTempo_);
    infosLabel_->setText(QStringLiteral("BarLength: %1 TickerRes: %2 Tempo: %3")
                             .arg(file->BarLength)
                             .arg(file->Division)
                             .arg(startTempo_));
    for (int t = 1; t <= 16; ++t)
        if (const TTrackHeader *track = song.Track(t); track && track->MidiChannel >= 8 && track->MidiChannel <= 15)
            chnChecks_[size_t(track->MidiChannel - 8)]->SetChecked(track->Condition == 0);
    playBttn_->setEnabled(true);
    for (TC2_SpeedBttn *b : commandBttns_)
        b->setEnabled(true);
    chordGrid_->setEnabled(true);
    return true;
}

bool TSTYPlayerDialog::Recording() const
{
    return recordBttn_->Down();
}

void TSTYPlayerDialog::PlayBttnClick()
{
    if (!player_ || playing_)
        return;
    stopBttn_->setEnabled(true);
    playBttn_->setEnabled(false);
    // 255 stands for nothing shown yet, so the first timer tick writes the section line and
    // colours the lamps.
    lastCode_ = lastPart_ = 255;
    chordGrid_->SetDownCell(-1);
    commandBttns_[0]->SetDown(true);
    playing_ = true;
    playStartMs_ = QDateTime::currentMSecsSinceEpoch();
    player_->Play();
    displayTimer_.start();
}

// playing_ stays true until the posted report reaches Finished. The Play button is enabled at
// once, but a click before that report is ignored by PlayBttnClick.
void TSTYPlayerDialog::StopBttnClick()
{
    displayTimer_.stop();
    if (player_ && playing_)
        player_->Stop();   // the thread's report finishes the stop
    stopBttn_->setEnabled(false);
    playBttn_->setEnabled(player_ != nullptr);
}

void TSTYPlayerDialog::Finished()
{
    // End reached and stopped both lead here; the first to arrive does the work and a second finds
    // playing_ false.
    if (!playing_)
        return;
    playing_ = false;
    displayTimer_.stop();
    // Silences notes still sounding on all 16 channels of the port.
    if (sound_)
        for (uint8_t channel = 0; channel < 16; ++channel)
            sound_->ChannelNotesOff(port_, channel);
    stopBttn_->setEnabled(false);
    playBttn_->setEnabled(player_ != nullptr);
    for (const std::string &line : recordList_)
        showListBox_->addItem(Latin(line));
    // Emptied so that the next run does not list these lines again; the notes in recorded_ are
    // kept.
    recordList_.clear();
    // The timer has stopped, so the last position is shown by hand. When called from EndPlayer the
    // player is already gone and this does nothing.
    DisplayTimerTimer();
}

// May be called repeatedly: done() and the destructor both do so, and the second call finds no
// player.
void TSTYPlayerDialog::EndPlayer()
{
    displayTimer_.stop();
    if (!player_)
        return;
    // Joining the thread ends its notes; what it posted comes in before the lines are shown.
    player_.reset();
    QCoreApplication::sendPostedEvents(this, TStylePlayerEvent::EventType());
    // Reached with playing_ still true when no end report was among the delivered events; the
    // cleanup then runs from here.
    if (playing_)
        Finished();
}

void TSTYPlayerDialog::done(int result)
{
    // Close, Esc and the window's close box all pass through done(), so the thread has ended
    // before the dialog reports its result.
    EndPlayer();
    QDialog::done(result);
}

bool TSTYPlayerDialog::event(QEvent *event)
{
    if (event->type() != TStylePlayerEvent::EventType())
        return QDialog::event(event);
    // The type test above makes this cast valid, as QEvent itself does not tell its class.
    const auto *posted = static_cast<const TStylePlayerEvent *>(event);
    switch (posted->Kind) {
    case TStylePlayerEvent::SectionLine:
        recordList_.push_back(posted->Line);
        if (posted->ShowJump)
            showListBox_->addItem(Latin(posted->Line));
        break;
    case TStylePlayerEvent::RecordedNote:
        // Tested again on arrival: a note posted just before the button was released is dropped
        // instead of filling the lists that were just cleared.
        if (recordBttn_->Down()) {
            recordList_.push_back(posted->Line);
            recorded_.push_back(posted->Note);
        }
        break;
    case TStylePlayerEvent::EndReached:
    case TStylePlayerEvent::Stopped: Finished(); break;
    }
    return true;
}

void TSTYPlayerDialog::SendFlags()
{
    if (player_)
        player_->Flags(recordBttn_->Down(), showJumpBttn_->Down());
}

// Releasing the button discards the shown lines, the pending lines and the recorded notes;
// pressing it only tells the player. ShowJumpBttnClick clears the same three.
void TSTYPlayerDialog::RecordBttnClick()
{
    if (!recordBttn_->Down()) {
        showListBox_->clear();
        recordList_.clear();
        recorded_.clear();
    }
    SendFlags();
}

void TSTYPlayerDialog::ShowJumpBttnClick()
{
    if (!showJumpBttn_->Down()) {
        showListBox_->clear();
        recordList_.clear();
        recorded_.clear();
    }
    SendFlags();
}

void TSTYPlayerDialog::StyleSectionCommand(int command)
{
    if (player_)
        player_->Section(command);
}

void TSTYPlayerDialog::SectionButton(uint8_t code)
{
    if (!player_)
        return;
    actPartLabel_->setText(QString::fromLatin1(SectionName(code)));
    player_->RequestSection(code);
}

void TSTYPlayerDialog::ChordCellPressed(int row, int column)
{
    // The first four columns are chords, with the column as the chord kind: row 0, column 2 sends
    // C7. From column 4 on a cell chooses a section, such as Fill In BB at row 2, column 6, or
    // does nothing.
    if (column < 4)
        SetChord(row, column);
    else if (const uint8_t code = SectionOfCell(row, column); code != scNone)
        SectionButton(code);
}

void TSTYPlayerDialog::SetChord(int root, int kind)
{
    if (!player_ || root < 0 || root > 11 || kind < 0 || kind > 3)
        return;
    // At least 1, as the bar length is the divisor of the position below.
    const int32_t bar = std::max(1, player_->BarLength());
    const qint64 since = playing_ ? QDateTime::currentMSecsSinceEpoch() - playStartMs_ : 0;
    // Shows the tick within the bar and the milliseconds since Play. With a bar of 384 ticks, tick
    // 1000 shows as 232. While stopped the time is 0.
    changePosLabel_->setText(QStringLiteral("%1   %2").arg(player_->TicksPlayed() % uint32_t(bar)).arg(since));
    player_->Chord(uint8_t(root), uint8_t(kind));
}

void TSTYPlayerDialog::TempoMoved()
{
    if (player_)
        player_->Tempo(tempoScroll_->GetValue());
}

void TSTYPlayerDialog::ShowChannels()
{
    // All lamps go white first, so channels no longer in use lose their colour. Repaints are only
    // scheduled, so the white does not flicker in between.
    for (TStyleLamp *lamp : shapes_)
        lamp->SetColour(0xFFFFFF);
    for (TStyleLamp *lamp : outShapes_)
        lamp->SetColour(0xFFFFFF);
    if (!player_)
        return;
    size_t counter = 0;
    for (int channel = 0; channel < 16; ++channel) {
        const uint8_t v = player_->ChannelVoice(channel);
        // A voice of 8 or more has no output lamp, so that channel stays white and uses up no
        // colour.
        if (v >= 8)
            continue;
        // The channel and its voice get the same colour, which shows the pairing. If channel 1
        // plays on voice 2 and channel 3 on voice 0, the first pair gets entry 0 and the second
        // entry 1.
        shapes_[size_t(channel)]->SetColour(LampPalette()[counter]);
        outShapes_[v]->SetColour(LampPalette()[counter]);
        counter = std::min<size_t>(counter + 1, 15);
    }
}

void TSTYPlayerDialog::DisplayTimerTimer()
{
    if (!player_)
        return;
    const uint8_t code = player_->RequestCode(), part = player_->PartKind();
    const double tempo = player_->CurrentTempo();
    // The section text and the lamps are redrawn only when the section or part changes, not four
    // times a second; the tempo in that text is therefore the one at the change. The labels below
    // are refreshed on every tick.
    if (code != lastCode_ || part != lastPart_) {
        barPosLabel_->setText(Latin(VariationPartText(code, part)) +
                              QStringLiteral(" Tempo:%1").arg(std::lround(tempo)));
        ShowChannels();
        lastCode_ = code;
        lastPart_ = part;
    }
    // arg() replaces both %1 markers, so the tick count appears twice.
    absTimeLabel_->setText(QStringLiteral("%1 %1").arg(player_->TicksPlayed()));
    // Milliseconds per quarter note divided by ticks per quarter note: tempo 120 and division 96
    // give 500 / 96, about 5.2 ms. Both lower limits prevent a division by zero.
    const double msPerTick = 60000.0 / std::max(1.0, tempo) / std::max<uint16_t>(division_, 1);
    barLengthLabel_->setText(QStringLiteral("Tempo: %1 MSTicker: %2 TicksMS: %3")
                                 .arg(std::lround(tempo))
                                 .arg(std::lround(msPerTick))
                                 .arg(std::lround(1.0 / msPerTick)));
}
