// The style maker: its controls, the working song, the pattern selection
// with its write-back, the placement codes, the pattern commands and the
// edits of the hosted note editor and event list on the working song's own
// undo store.
#include "styles/windows/stylemaker.h"

#include "controls/controlstyle.h"
#include "controls/dialogs/dialogcolours.h"
#include "controls/displays/ledcontrols.h"
#include "controls/dialogs/messagedlg.h"
#include "controls/widgethelpers.h"
#include "document/song.h"
#include "editing/noteoperations.h"
#include "editing/events/eventoperations.h"
#include "editing/songedit.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/settingsids.h"
#include "foundation/translate.h"
#include "sequencer/noteeditor/editorform.h"
#include "sequencer/eventlist/eventform.h"
#include "sequencer/notegridundo.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/document/undostore.h"
#include "song/instruments/instrlib.h"
#include "song/partkinds.h"
#include "styles/model/stylepreviewplayer.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace {

// Tracks 1..5: MIDI channels and program numbers before the instruments are set.
// Names screen readers speak for the instrument and pattern lists.
constexpr int32_t MakerInstrumentsText = 17401, MakerPatternsText = 17402;
constexpr std::array<uint8_t, 5> MakerTrackChannels = {9, 1, 2, 3, 4};

const char *const MakerSectionNames[] = {"Intro", "First/Last", "Repeat"};

struct TMakerRule {
    const char *Drum;
    const char *Harmony;
};
const TMakerRule MakerRules[] = {
    {"1,2,3,4..", "1,2,3,4.."},   {"1,3,5,7..", "1,3,5,7.."}, {"2,4,6,8..", "2,4,6,8.."},
    {"4,8,12..", "4,8,12.."},     {"5,9,13..", "5,9,13.."},   {"pre Part", "Akkord/Bass"},
    {"to Part", "to Part"},       {"first in Part", "last in Chorus"},
    {"first in Chorus", "to pre Fine"}, {"last in Chorus", "to Fine"},
    {"to pre Fine", nullptr},     {"to Fine", nullptr},
};

QPushButton *MakerButton(QWidget *parent, const char *name)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    return button;
}

// A list at least the given number of rows high: the rows a user needs to
// choose among its items without scrolling at every step.
class TMakerList : public QListWidget {
public:
    TMakerList(QWidget *parent, int rows) : QListWidget(parent), rows_(rows) {}
    QSize minimumSizeHint() const override
    {
        return {QListWidget::minimumSizeHint().width(), rows_ * RowHeight() + 2 * frameWidth()};
    }
    // Grows from there only by the room its layout gives it.
    QSize sizeHint() const override { return {QListWidget::sizeHint().width(), minimumSizeHint().height()}; }

protected:
    void changeEvent(QEvent *event) override
    {
        QListWidget::changeEvent(event);
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
            updateGeometry();
    }

private:
    // As high as a row of its items: an empty list asks its delegate for a
    // row of one line of text.
    int RowHeight() const
    {
        if (count() > 0)
            return sizeHintForRow(0);
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        option.text = QStringLiteral("Xg");
        option.features |= QStyleOptionViewItem::HasDisplay;
        return itemDelegate()->sizeHint(option, QModelIndex()).height();
    }
    int rows_;
};

QListWidget *MakerList(QWidget *parent, const char *name, int rows)
{
    auto *list = new TMakerList(parent, rows);
    list->setObjectName(QString::fromLatin1(name));
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    return list;
}

// Scrolls the panel of the style's controls; it and the column that holds
// it are as wide as the panel, and the scroll bar beside it when the dialog
// is lower than the panel needs.
class TPanelScroller : public QScrollArea {
public:
    explicit TPanelScroller(QWidget *column) : QScrollArea(column)
    {
        setObjectName(QStringLiteral("StylePanelScroller"));
        setWidgetResizable(true);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    void FitWidth()
    {
        const QWidget *pane = widget();
        if (!pane)
            return;
        const bool scrolls = height() < pane->minimumSizeHint().height();
        const int width = pane->minimumWidth() + 2 * frameWidth() +
                          (scrolls ? verticalScrollBar()->sizeHint().width() : 0);
        if (minimumWidth() != width || maximumWidth() != width) {
            setFixedWidth(width);
            parentWidget()->setFixedWidth(width);
        }
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QScrollArea::resizeEvent(event);
        FitWidth();
    }
};

int RowOr(const QListWidget *list, int fallback)
{
    const int row = list->currentRow();
    return row >= 0 ? row : fallback;
}

}  // namespace

// ---- Free helpers -----------------------------------------------------------------------

TTickResolutionGuard::TTickResolutionGuard(int32_t ticksPerQuarter) : saved_(TickerResolution)
{
    TickerResolution.SetPPQ(ticksPerQuarter);
}

TTickResolutionGuard::~TTickResolutionGuard() { TickerResolution = saved_; }

std::vector<std::string> StyleRuleTexts(uint8_t kind, int section)
{
    // Rules 0..6 always; drums 7..9 for sections 1 and 2 and 10..11 for
    // section 1; harmony 7 for sections 1 and 2 and 8..9 for section 1.
    const int last = kind == 1 ? (section == 1 ? 11 : section == 2 ? 9 : 6)
                               : (section == 1 ? 9 : section == 2 ? 7 : 6);
    std::vector<std::string> texts;
    for (int rule = 0; rule <= last; ++rule)
        texts.push_back(kind == 1 ? MakerRules[rule].Drum : MakerRules[rule].Harmony);
    return texts;
}

std::string StyleFileNameFor(const std::string &name)
{
    std::string file;
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        const bool plain = std::isalnum(u) || c == ' ' || c == '-' || c == '_' || c == '.' || u >= 0x80;
        file += plain ? c : '_';
    }
    file.erase(0, file.find_first_not_of(". "));
    while (!file.empty() && (file.back() == ' ' || file.back() == '.'))
        file.pop_back();
    if (file.empty())
        file = "Style";
    std::string lower = file;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return char(std::tolower(c)); });
    if (lower.size() < 4 || lower.compare(lower.size() - 4, 4, ".sty") != 0)
        file += ".sty";
    return file;
}

std::string PreviewChordText(int item)
{
    static const char *const chords[] = {"C",   "Cm",  "Cj7",  "C7",    "Cm7",  "Csus", "C9",
                                         "Cm9", "Cj79", "C79", "Cm7b5", "C7b9", "C7#9"};
    return chords[std::clamp(item, 0, int(std::size(chords)) - 1)];
}

std::string PreviewNextChordText(int item, int degree)
{
    static const char *const roots[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "Bb"};
    std::string text = PreviewChordText(item);
    return roots[std::clamp(degree, 0, int(std::size(roots)) - 1)] + text.substr(1);
}

bool StyleMakerPlacementFits(const QRect &placement, const QList<QRect> &screens)
{
    return std::any_of(screens.begin(), screens.end(), [&](const QRect &screen) {
        return placement.left() >= screen.left() && placement.top() >= screen.top() &&
               placement.width() <= screen.width() && placement.height() <= screen.height() &&
               placement.left() < screen.left() + screen.width();
    });
}

// ---- The dialog ---------------------------------------------------------------------------

TStyleMakerDlg::TStyleMakerDlg(QWidget *parent, const TStyleObject &style, TStyleMakerServices services)
    : QDialog(parent),
      services_(std::move(services)),
      resolution_(WorkTicksPerQuarter),
      workSong_(std::make_unique<TTapeSong>("Sylte"))
{
    setObjectName(QStringLiteral("StyleMakerDlg"));
    // Its design size at the least, where the screen holds it with the frame.
    setMinimumSize(QSize(1074, 650).boundedTo(WindowRoomOnScreen(*this)));
    workSong_->UpdateTempo = true;
    workSong_->SetTempo(0, 120);
    for (int track = 1; track <= InstrumentTracks; ++track) {
        int index = 0;
        workSong_->Track(track)->CreatePart("Instr " + std::to_string(track), 0, 383, 2, 1, 0, index);
    }
    BuildControls();
    heard_ = workSong_->Changes.Subscribe([this](const TSongChange &change) { HearChange(change); });
    ApplyDialogColours(*this);
    TranslateCaptions();
    RestoreSettings();
    LoadStyleIntoSong(style);
    FillInstrumentList();
    ShowPreviewPosition(0);
    qApp->installEventFilter(this);
}

TStyleMakerDlg::~TStyleMakerDlg()
{
    qApp->removeEventFilter(this);
    if (player_ && player_->Playing())
        player_->Stop();
    player_.reset();
    preview_.reset();
    // The hosted forms hear the working song: they go before it.
    delete editor_;
    editor_ = nullptr;
    delete events_;
    events_ = nullptr;
    heard_.Reset();
}

TStyleInstr *TStyleMakerDlg::CurrentInstr() const
{
    const int index = currentInstrNo_ - 1;
    if (!workStyle_ || index < 0 || index >= int(workStyle_->Instruments.size()))
        return nullptr;
    return workStyle_->Instruments[size_t(index)].get();
}

int TStyleMakerDlg::CurrentPatternIndex() const
{
    const TStyleInstr *instrument = CurrentInstr();
    if (!instrument || !currentPattern_)
        return -1;
    for (size_t i = 0; i < instrument->Patterns.size(); ++i)
        if (instrument->Patterns[i].get() == currentPattern_)
            return int(i);
    return -1;
}

TPart *TStyleMakerDlg::WorkPart() const
{
    TTrackHeader *track = workSong_->Track(currentInstrNo_);
    return track && track->Parts->Count() > 0 ? track->Parts->Part(0) : nullptr;
}

// ---- Controls --------------------------------------------------------------------------------

void TStyleMakerDlg::BuildControls()
{
    editor_ = new TEditorForm(this, *this);
    editor_->setObjectName(QStringLiteral("NoteEditor"));
    editor_->SetStyleMakerMode();
    events_ = new TEventForm(this, *this);
    events_->setObjectName(QStringLiteral("EventList"));
    events_->SetStyleMakerMode();

    // The style's lists and codes scroll where the screen is lower than
    // they need; play, files and OK stay below them.
    auto *side = new QWidget(this);
    side->setObjectName(QStringLiteral("StylePanel"));
    auto *sideColumn = new QVBoxLayout(side);
    sideColumn->setContentsMargins(0, 0, 0, 0);
    sideColumn->setSpacing(0);
    auto *panel = new QWidget(side);
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(3);
    auto *lower = new QVBoxLayout;
    lower->setContentsMargins(4, 3, 4, 4);
    lower->setSpacing(3);

    auto *info = new QGroupBox(panel);
    info->setObjectName(QStringLiteral("StyleInfoGroupBox"));
    auto *infoColumn = new QVBoxLayout(info);
    styleLabel_ = new QLabel(info);
    // The five instruments whole; the lists below share what room is left.
    instrumentList_ = MakerList(info, "StyleInstrumentListe", InstrumentTracks);
    instrumentList_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    instrumentsBttn_ = MakerButton(info, "EditStyleInstrumentBttn");
    instrumentsBttn_->setEnabled(bool(services_.EditInstruments));
    infoColumn->addWidget(styleLabel_);
    infoColumn->addWidget(instrumentList_);
    infoColumn->addWidget(instrumentsBttn_);
    column->addWidget(info);

    patternList_ = MakerList(panel, "PatternList", 6);
    column->addWidget(patternList_, 2);
    auto *patternRow = new QHBoxLayout;
    insNewBttn_ = MakerButton(panel, "InsNewPatternBttn");
    insCopyBttn_ = MakerButton(panel, "InsCopyPatternBttn");
    deleteBttn_ = MakerButton(panel, "DeletePatternBttn");
    insNewBttn_->setText(QStringLiteral("+"));
    insCopyBttn_->setText(QStringLiteral("++"));
    deleteBttn_->setText(QStringLiteral("-"));
    for (QPushButton *b : {insNewBttn_, insCopyBttn_, deleteBttn_})
        patternRow->addWidget(b);
    column->addLayout(patternRow);

    auto *codes = new QHBoxLayout;
    auto listColumn = [&](QLabel *&label, QListWidget *&list, const char *name, int rows) {
        auto *box = new QVBoxLayout;
        label = new QLabel(panel);
        list = MakerList(panel, name, rows);
        box->addWidget(label);
        box->addWidget(list);
        codes->addLayout(box);
    };
    listColumn(sectionLabel_, sectionList_, "GenerierBereichList", int(std::size(MakerSectionNames)));
    listColumn(ruleLabel_, ruleList_, "AnwendungsList", 5);
    listColumn(rhythmLabel_, rhythmList_, "ChordRhythmList", 5);
    column->addLayout(codes, 2);
    for (const char *name : MakerSectionNames)
        sectionList_->addItem(QString::fromLatin1(name));

    priorityLabel_ = new QLabel(panel);
    priorityScroll_ = new QSlider(Qt::Horizontal, panel);
    priorityScroll_->setObjectName(QStringLiteral("PriorityScroll"));
    priorityScroll_->setRange(0, 10);
    priorityScroll_->setPageStep(1);
    priorityScroll_->setFocusPolicy(Qt::StrongFocus);
    column->addWidget(priorityLabel_);
    column->addWidget(priorityScroll_);

    auto *notes = new QGroupBox(panel);
    notes->setObjectName(QStringLiteral("NotenGroupBox"));
    notesGroup_ = notes;
    auto *noteGrid = new QVBoxLayout(notes);
    static const char *const flagNames[] = {"ActChordCheck", "NextChordCheck", "diatonicCheck",
                                            "chromaticCheck", "chordCheck",   "singleNoteCheck"};
    // Each pair is one choice: bit 11, bit 13, bit 10 (set by the chord button).
    static const std::array<std::pair<int, bool>, 6> flagBits = {
        {{11, false}, {11, true}, {13, false}, {13, true}, {10, true}, {10, false}}};
    for (int pair = 0; pair < 3; ++pair) {
        auto *row = new QHBoxLayout;
        auto *group = new QButtonGroup(notes);
        for (int k = 0; k < 2; ++k) {
            const int i = pair * 2 + k;
            flagButtons_[size_t(i)] = new QRadioButton(notes);
            flagButtons_[size_t(i)]->setObjectName(QString::fromLatin1(flagNames[i]));
            group->addButton(flagButtons_[size_t(i)]);
            row->addWidget(flagButtons_[size_t(i)]);
            connect(flagButtons_[size_t(i)], &QRadioButton::clicked, this, [this, i] {
                SetNoteFlag(flagBits[size_t(i)].first, flagBits[size_t(i)].second);
            });
        }
        noteGrid->addLayout(row);
    }
    actChordBox_ = new QComboBox(notes);
    nextChordBox_ = new QComboBox(notes);
    nextChordDelta_ = new QComboBox(notes);
    actChordBox_->setObjectName(QStringLiteral("ActChordBox"));
    nextChordBox_->setObjectName(QStringLiteral("NextChordBox"));
    nextChordDelta_->setObjectName(QStringLiteral("NextChordDelta"));
    for (const char *chord : {"major", "minor", "j7", "7", "m7", "sus4", "9", "m9", "j79", "79", "m7b5", "7b9", "7#9"}) {
        actChordBox_->addItem(QString::fromLatin1(chord));
        nextChordBox_->addItem(QString::fromLatin1(chord));
    }
    for (const char *degree : {"I", "bII", "II", "bIII", "III", "IV", "bV", "V", "bVI", "VI", "bVII"})
        nextChordDelta_->addItem(QString::fromLatin1(degree));
    nextChordDelta_->setCurrentIndex(6);
    harmoniseBttn_ = MakerButton(notes, "ChordHarmoniseBttn");
    noteToNextBttn_ = MakerButton(notes, "NoteToNextChordBttn");
    for (QPushButton *b : {harmoniseBttn_, noteToNextBttn_})
        b->setCheckable(true);
    noteToNextBttn_->hide();
    auto *chords = new QHBoxLayout;
    for (QComboBox *box : {actChordBox_, nextChordBox_, nextChordDelta_})
        chords->addWidget(box);
    chords->addWidget(harmoniseBttn_);
    chords->addWidget(noteToNextBttn_);
    noteGrid->addLayout(chords);
    column->addWidget(notes);

    auto *play = new QHBoxLayout;
    playBttn_ = MakerButton(panel, "PlayBttn");
    stopBttn_ = MakerButton(panel, "StopBttn");
    playBttn_->setText(QStringLiteral("\u25B6"));
    stopBttn_->setText(QStringLiteral("\u25A0"));
    stopBttn_->setEnabled(false);
    tempoPanel_ = new QLabel(panel);
    tempoPanel_->setObjectName(QStringLiteral("TempoPanel"));
    tempoPanel_->setFrameShape(QFrame::Panel);
    tempoPanel_->setFrameShadow(QFrame::Sunken);
    tempoPanel_->setAlignment(Qt::AlignCenter);
    tempoPanel_->setMinimumWidth(48);
    tempoPanel_->setText(QString::number(previewTempo_));
    tempoPanel_->installEventFilter(this);
    undoBttn_ = MakerButton(panel, "UndoBttn");
    redoBttn_ = MakerButton(panel, "RedoBttn");
    undoBttn_->setEnabled(false);
    redoBttn_->setEnabled(false);
    for (QWidget *w : {static_cast<QWidget *>(playBttn_), static_cast<QWidget *>(stopBttn_),
                       static_cast<QWidget *>(tempoPanel_), static_cast<QWidget *>(undoBttn_),
                       static_cast<QWidget *>(redoBttn_)})
        play->addWidget(w);
    lower->addLayout(play);

    // The lamps of the five instruments and the preview's position.
    auto *positionRow = new QHBoxLayout;
    positionRow->setSpacing(3);
    for (size_t i = 0; i < lamps_.size(); ++i) {
        lamps_[i] = new TLEDComponent(panel);
        lamps_[i]->setObjectName(QStringLiteral("LEDInstr_%1").arg(i + 1));
        lamps_[i]->setFixedSize(30, 12);
        positionRow->addWidget(lamps_[i]);
    }
    barPosLabel_ = new QLabel(panel);
    barPosLabel_->setObjectName(QStringLiteral("BarPosLabel"));
    timePosLabel_ = new QLabel(panel);
    timePosLabel_->setObjectName(QStringLiteral("TimePosLabel"));
    for (QLabel *label : {barPosLabel_, timePosLabel_}) {
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        label->setAlignment(Qt::AlignCenter);
        positionRow->addWidget(label);
    }
    lower->addLayout(positionRow);
    lampTimer_ = new QTimer(this);
    lampTimer_->setInterval(200);
    connect(lampTimer_, &QTimer::timeout, this, [this] { LampTimerTick(); });
    lampTimer_->start();

    auto *files = new QHBoxLayout;
    newBttn_ = MakerButton(panel, "NewStyleBtn");
    loadBttn_ = MakerButton(panel, "LoadStyleBtn");
    saveBttn_ = MakerButton(panel, "SaveStyleBtn");
    saveAsBttn_ = MakerButton(panel, "SaveStyleAsBtn");
    saveBttn_->setEnabled(false);
    for (QPushButton *b : {newBttn_, loadBttn_, saveBttn_, saveAsBttn_})
        files->addWidget(b);
    lower->addLayout(files);
    auto *bottom = new QHBoxLayout;
    statusLabel_ = new QLabel(panel);
    statusLabel_->setObjectName(QStringLiteral("PreviewStatus"));
    statusLabel_->setWordWrap(true);
    okBttn_ = MakerButton(panel, "OkBtn");
    bottom->addWidget(statusLabel_, 1);
    bottom->addWidget(okBttn_);
    lower->addLayout(bottom);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    layout->addWidget(editor_, 3);
    layout->addWidget(events_, 1);
    // The panel grows with the font, and as far as its controls' texts need;
    // it scrolls where the screen is lower than its controls and lists.
    panel->setFixedWidth(std::max({ScaledPixels(330, FontScale(font())), panel->minimumSizeHint().width(),
                                   lower->minimumSize().width()}));
    auto *scroller = new TPanelScroller(side);
    scroller->setWidget(panel);
    scroller->FitWidth();
    sideColumn->addWidget(scroller, 1);
    sideColumn->addLayout(lower);
    layout->addWidget(side, 0);

    connect(instrumentList_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!filling_ && row >= 0)
            SelectInstrument(row);
    });
    connect(patternList_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!filling_ && row >= 0)
            SelectPattern(row);
    });
    connect(sectionList_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!filling_ && row >= 0)
            SectionListClick(row);
    });
    connect(ruleList_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!filling_ && row >= 0)
            RuleListClick(row);
    });
    connect(rhythmList_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!filling_ && row >= 0)
            RhythmListClick(row);
    });
    // Every change of the slider counts, from the mouse or the keys.
    connect(priorityScroll_, &QSlider::valueChanged, this, [this](int value) {
        if (!filling_)
            SetPriority(value);
    });
    connect(insNewBttn_, &QPushButton::clicked, this, [this] { InsNewPatternBttnClick(); });
    connect(insCopyBttn_, &QPushButton::clicked, this, [this] { InsCopyPatternBttnClick(); });
    connect(deleteBttn_, &QPushButton::clicked, this, [this] { DeletePatternBttnClick(); });
    connect(undoBttn_, &QPushButton::clicked, this, [this] { Undo(); });
    connect(redoBttn_, &QPushButton::clicked, this, [this] { Redo(); });
    connect(playBttn_, &QPushButton::clicked, this, [this] { PlayBttnClick(); });
    connect(stopBttn_, &QPushButton::clicked, this, [this] { StopBttnClick(); });
    connect(harmoniseBttn_, &QPushButton::clicked, this, [](bool down) {
        if (SettingsFile)
            SettingsFile->SetBoolean(sidStyleMakerHarmonise, down);
    });
    connect(noteToNextBttn_, &QPushButton::clicked, this, [](bool down) {
        if (SettingsFile)
            SettingsFile->SetBoolean(sidStyleMakerNoteToNext, down);
    });
    connect(saveBttn_, &QPushButton::clicked, this, [this] { SaveStyle(); });
    connect(saveAsBttn_, &QPushButton::clicked, this, [this] { SaveStyleAs(); });
    connect(newBttn_, &QPushButton::clicked, this, [this] { PopNewMenu(); });
    connect(loadBttn_, &QPushButton::clicked, this, [this] { PopLoadMenu(); });
    connect(instrumentsBttn_, &QPushButton::clicked, this, [this] { EditStyleInstruments(); });
    connect(okBttn_, &QPushButton::clicked, this, [this] { accept(); });
}

// The placement, the two buttons and the three chord boxes as they were left.
void TStyleMakerDlg::RestoreSettings()
{
    if (!SettingsFile)
        return;
    const TConfigWindow &stored = *GetWindowSetting(*SettingsFile, sidStyleMakerPlacement);
    const QRect normal(stored.Left, stored.Top, stored.Width, stored.Height);
    // A placement kept lies in a screen's available area; showing keeps its
    // frame on the screen.
    QList<QRect> screens;
    for (const QScreen *screen : QGuiApplication::screens())
        screens.push_back(screen->availableGeometry());
    if (!stored.Maximized && StyleMakerPlacementFits(normal, screens)) {
        setGeometry(normal);
    } else {
        setGeometry(0, 0, 1084, 917);
        setWindowState(windowState() | Qt::WindowMaximized);
    }
    noteToNextBttn_->setChecked(GetBooleanSetting(*SettingsFile, sidStyleMakerNoteToNext));
    harmoniseBttn_->setChecked(GetBooleanSetting(*SettingsFile, sidStyleMakerHarmonise));
    const auto choose = [](QComboBox *box, SettingId id) {
        const int item = GetIntegerSetting(*SettingsFile, id);
        if (item >= 0 && item < box->count())
            box->setCurrentIndex(item);
    };
    choose(actChordBox_, sidStyleMakerActChord);
    choose(nextChordBox_, sidStyleMakerNextChord);
    choose(nextChordDelta_, sidStyleMakerNextDegree);
}

void TStyleMakerDlg::StoreSettings()
{
    if (!SettingsFile)
        return;
    SettingsFile->SetInteger(sidStyleMakerActChord, actChordBox_->currentIndex());
    SettingsFile->SetInteger(sidStyleMakerNextChord, nextChordBox_->currentIndex());
    SettingsFile->SetInteger(sidStyleMakerNextDegree, nextChordDelta_->currentIndex());
    const bool maximised = windowState() & Qt::WindowMaximized;
    const QRect normal = maximised ? normalGeometry() : geometry();
    SettingsFile->SetWindow(sidStyleMakerPlacement, normal.x(), normal.y(), normal.width(), normal.height(), maximised);
}

void TStyleMakerDlg::TranslateCaptions()
{
    auto text = [](int32_t id) { return ToQString(TranslateE(id)); };
    setWindowTitle(QStringLiteral("Stylemaker"));
    sectionLabel_->setText(text(9330) + QLatin1Char(':'));
    NameForReaders(*sectionList_, 9330);
    ruleLabel_->setText(text(9331) + QLatin1Char(':'));
    NameForReaders(*ruleList_, 9331);
    rhythmLabel_->setText(text(9332) + QLatin1Char(':'));
    NameForReaders(*rhythmList_, 9332);
    NameForReaders(*instrumentList_, MakerInstrumentsText);
    NameForReaders(*patternList_, MakerPatternsText);
    static_cast<QGroupBox *>(notesGroup_)->setTitle(text(9334));
    for (int i = 0; i < 6; ++i)
        flagButtons_[size_t(i)]->setText(text(9335 + i));
    priorityLabel_->setText(text(9341));
    rhythmList_->clear();
    for (int i = 0; i < 6; ++i)
        rhythmList_->addItem(text(9342 + i));
    insNewBttn_->setToolTip(text(9350));
    deleteBttn_->setToolTip(text(9351));
    insCopyBttn_->setToolTip(text(9352));
    instrumentsBttn_->setText(text(12166));
    okBttn_->setText(text(9356));
    saveBttn_->setText(text(9357));
    saveAsBttn_->setText(text(9359));
    newBttn_->setText(text(9360));
    loadBttn_->setText(text(9361));
    harmoniseBttn_->setText(text(9369));
    undoBttn_->setText(text(1101));
    redoBttn_->setText(text(1102));
}

// ---- The working song ------------------------------------------------------------------------

void TStyleMakerDlg::LoadStyleIntoSong(const TStyleObject &style)
{
    StopBttnClick();
    patternEdited_ = false;
    currentPattern_ = nullptr;
    workSong_->UndoStore.Clear();
    workStyle_ = TStyleObject::CreateCopy(style);
    workStyle_->FileName = style.FileName;
    // Styles of the User folder save in place, all others into User.
    workStyle_->Origin = style.FileName.empty() || style.Origin == 3 ? style.Origin
                         : InUserFolder(style.FileName)              ? 1
                                                                     : 2;
    workStyle_->Modified = false;
    SetupWorkSong();
    UpdateUndoButtons();
    saveBttn_->setEnabled(false);
}

void TStyleMakerDlg::SetupWorkSong()
{
    TStyleObject &style = *workStyle_;
    if (style.Denominator == 0) {
        style.Numerator = 4;
        style.Denominator = 4;
    }
    TickerResolution.SetPPQ(WorkTicksPerQuarter);
    workSong_->ppQTickerRes = WorkTicksPerQuarter;
    const int32_t beat = style.Denominator == 8 ? WorkTicksPerQuarter / 2 : WorkTicksPerQuarter;
    patternBarLength_ = std::max<int32_t>(1, style.Numerator) * beat;
    workSong_->BeatStyle = style.BeatStyle;
    workSong_->TaktArtList.ResetFrom(0, style.Numerator, style.Denominator);
    workSong_->SelectedParts.ClearItems();
    for (int nr = 1; nr <= InstrumentTracks; ++nr) {
        TTrackHeader &track = *workSong_->Track(nr);
        TPart &part = *track.Parts->Part(0);
        part.PartEnd = patternBarLength_ - 1;
        part.Notes->ClearItems();
        part.Ctrls->ClearItems();
        part.Selected = false;
        track.MidiChannel = MakerTrackChannels[size_t(nr - 1)];
        track.CurVolume = track.HdrVolume = 100;
        track.Condition = NTC_None;
        track.TrackType = 2;
        track.KeyTyp = 0;
        if (nr - 1 >= int(style.Instruments.size()))
            continue;
        const TStyleInstr &instrument = *style.Instruments[size_t(nr - 1)];
        if (instrument.Instrument)
            track.InstrDef = TInstrDef::CreateCopy(*instrument.Instrument);
        track.MidiChannel = instrument.Channel;
        track.CurVolume = track.HdrVolume = instrument.Volume;
        track.Condition = 0;
        track.TrackType = instrument.GeneratorType == 1 ? 1 : 2;
        track.KeyTyp = instrument.GeneratorType == 1 ? 8 : instrument.GeneratorType == 2 ? 2 : 0;
        track.TrackName = instrument.Name;
    }
}

void TStyleMakerDlg::FillInstrumentList()
{
    styleLabel_->setText(ToQString(TranslateE(9355) + ": " + workStyle_->Name));
    {
        const QSignalBlocker block(instrumentList_);
        instrumentList_->clear();
        for (const auto &instrument : workStyle_->Instruments) {
            char volume[24];
            std::snprintf(volume, sizeof volume, "%3u  %2u  ", unsigned(instrument->Volume),
                          unsigned(instrument->Channel) + 1);
            instrumentList_->addItem(ToQString(volume + instrument->Name));
        }
        instrumentList_->setCurrentRow(instrumentList_->count() > 0 ? 0 : -1);
    }
    currentInstrNo_ = 1;
    if (!workStyle_->Instruments.empty())
        SelectInstrument(0);
}

void TStyleMakerDlg::SelectInstrument(int row)
{
    if (!workStyle_ || row < 0 || row >= int(workStyle_->Instruments.size()) || row >= InstrumentTracks)
        return;
    TakeOverPart();
    StopBttnClick();
    currentPattern_ = nullptr;
    patternEdited_ = false;
    currentInstrNo_ = row + 1;
    if (instrumentList_->currentRow() != row) {
        const QSignalBlocker block(instrumentList_);
        instrumentList_->setCurrentRow(row);
    }
    EnableNoteOptions();
    const TStyleInstr &instrument = *CurrentInstr();
    rhythmList_->setVisible(instrument.GeneratorType != 1);
    rhythmLabel_->setVisible(instrument.GeneratorType != 1);
    FillPatternList();
    if (patternList_->count() > 0) {
        for (int nr = 1; nr <= InstrumentTracks; ++nr)
            workSong_->Track(nr)->Parts->Part(0)->Selected = false;
        workSong_->SelectedParts.ClearItems();
        SelectPattern(0);
    }
}

void TStyleMakerDlg::FillPatternList()
{
    const QSignalBlocker block(patternList_);
    patternList_->clear();
    if (const TStyleInstr *instrument = CurrentInstr())
        for (const auto &pattern : instrument->Patterns)
            patternList_->addItem(ToQString(pattern->Name));
}

void TStyleMakerDlg::EnableNoteOptions()
{
    const TStyleInstr *instrument = CurrentInstr();
    const int type = instrument ? instrument->GeneratorType : 1;
    const bool harmony = type >= 2, chords = type >= 3;
    for (int i = 0; i < 4; ++i)
        flagButtons_[size_t(i)]->setEnabled(harmony);
    flagButtons_[4]->setEnabled(chords);
    flagButtons_[5]->setEnabled(chords);
    actChordBox_->setEnabled(harmony);
    nextChordBox_->setEnabled(harmony);
    nextChordDelta_->setEnabled(harmony);
    harmoniseBttn_->setEnabled(harmony);
    noteToNextBttn_->setEnabled(harmony);
}

void TStyleMakerDlg::SelectPattern(int row)
{
    TStyleInstr *instrument = CurrentInstr();
    if (!instrument || row < 0 || row >= int(instrument->Patterns.size()))
        return;
    StopBttnClick();
    workSong_->UndoStore.Clear();
    TakeOverPart();
    patternEdited_ = true;
    currentPattern_ = instrument->Patterns[size_t(row)].get();
    if (patternList_->currentRow() != row) {
        const QSignalBlocker block(patternList_);
        patternList_->setCurrentRow(row);
    }
    ShowPatternCodes();
    LoadPatternIntoPart();
    FillBackgroundPatterns();
    UpdateUndoButtons();
}

void TStyleMakerDlg::ShowPatternCodes()
{
    const TPattern &pattern = *currentPattern_;
    filling_ = true;
    priorityScroll_->setValue(std::min<int>(pattern.Priority, priorityScroll_->maximum()));
    int section = 0, rule = 0;
    if (pattern.Kind == 1) {
        section = pattern.SectionCode;
        rule = pattern.DetailCode;
    } else {
        rhythmList_->setCurrentRow(pattern.DetailCode < rhythmList_->count() ? pattern.DetailCode : -1);
        section = pattern.SectionCode < 20 ? 0 : pattern.SectionCode < 40 ? 1 : 2;
        rule = pattern.SectionCode - 20 * section;
    }
    sectionList_->setCurrentRow(section < sectionList_->count() ? section : -1);
    FillRuleList(pattern.Kind, section);
    ruleList_->setCurrentRow(rule < ruleList_->count() ? rule : -1);
    filling_ = false;
}

void TStyleMakerDlg::FillRuleList(uint8_t kind, int section)
{
    const QSignalBlocker block(ruleList_);
    ruleList_->clear();
    for (const std::string &text : StyleRuleTexts(kind, section))
        ruleList_->addItem(ToQString(text));
    ruleList_->setCurrentRow(0);
}

void TStyleMakerDlg::LoadPatternIntoPart()
{
    TPart &part = *WorkPart();
    part.Notes = TNoteCounterColl::CreateCopy(currentPattern_->Notes);
    part.Ctrls = TCtrlCounterColl::CreateCopy(currentPattern_->Controllers);
    part.Selected = true;
    workSong_->SelectedParts.ClearItems();
    workSong_->SelectedParts.Add(std::make_unique<TSelListObject>(currentInstrNo_, &part));
    workSong_->Track(currentInstrNo_)->Condition = 0;
    editor_->SetSong(workSong_.get(), 0, -1, -1, true);
    editor_->ReloadPart(&part, currentInstrNo_, 0);
    events_->SetSong(workSong_.get());
}

void TStyleMakerDlg::TakeOverPart()
{
    if (!currentPattern_ || !patternEdited_)
        return;
    const TPart *part = WorkPart();
    if (!part)
        return;
    currentPattern_->Notes.ClearItems();
    currentPattern_->Notes.AppendCopies(*part->Notes);
    currentPattern_->Controllers.ClearItems();
    currentPattern_->Controllers.AppendCopies(*part->Ctrls);
    currentPattern_->Priority = uint8_t(priorityScroll_->value());
}

// ---- Codes ------------------------------------------------------------------------------------

void TStyleMakerDlg::SectionListClick(int section)
{
    if (!currentPattern_)
        return;
    // The kind the codes will be stored with: the instrument's.
    FillRuleList(CurrentInstr()->GeneratorType != 1 ? 2 : 1, section);
    StoreCodes();
}

void TStyleMakerDlg::RuleListClick(int) { StoreCodes(); }

void TStyleMakerDlg::RhythmListClick(int) { StoreCodes(); }

void TStyleMakerDlg::SetPriority(int) { StoreCodes(); }

void TStyleMakerDlg::StoreCodes()
{
    if (!currentPattern_ || !CurrentInstr())
        return;
    TPattern &pattern = *currentPattern_;
    const int section = RowOr(sectionList_, 0), rule = RowOr(ruleList_, 0);
    const uint8_t priority = uint8_t(priorityScroll_->value());
    if (CurrentInstr()->GeneratorType != 1)
        pattern.SetCodes(2, uint8_t(rule + 20 * section), uint8_t(RowOr(rhythmList_, 0)), pattern.Reserved1, priority,
                         services_.Rhythms);
    else
        pattern.SetCodes(1, uint8_t(section), uint8_t(rule), pattern.Reserved1, priority, services_.Rhythms);
    const int row = CurrentPatternIndex();
    if (QListWidgetItem *item = patternList_->item(row))
        item->setText(ToQString(pattern.Name));
    workStyle_->Modified = true;
    saveBttn_->setEnabled(true);
}

// ---- Pattern commands ---------------------------------------------------------------------

void TStyleMakerDlg::InsertPattern(std::unique_ptr<TPattern> pattern)
{
    TStyleInstr *instrument = CurrentInstr();
    const int at = CurrentPatternIndex() + 1;
    instrument->Patterns.insert(instrument->Patterns.begin() + at, std::move(pattern));
    FillPatternList();
    workStyle_->Modified = true;
    saveBttn_->setEnabled(true);
    SelectPattern(at);
}

void TStyleMakerDlg::InsNewPatternBttnClick()
{
    if (!currentPattern_)
        return;
    TakeOverPart();
    const TPattern &codes = *currentPattern_;
    InsertPattern(std::make_unique<TPattern>(codes.Kind, codes.SectionCode, codes.DetailCode, codes.Reserved1,
                                             codes.Priority, services_.Rhythms));
}

void TStyleMakerDlg::InsCopyPatternBttnClick()
{
    if (!currentPattern_)
        return;
    TakeOverPart();
    InsertPattern(TPattern::CreateCopy(*currentPattern_));
}

void TStyleMakerDlg::DeletePatternBttnClick()
{
    TStyleInstr *instrument = CurrentInstr();
    const int row = CurrentPatternIndex();
    if (!instrument || row < 0 || instrument->Patterns.size() < 2)
        return;
    // The deleted pattern takes nothing back.
    currentPattern_ = nullptr;
    patternEdited_ = false;
    instrument->Patterns.erase(instrument->Patterns.begin() + row);
    FillPatternList();
    workStyle_->Modified = true;
    saveBttn_->setEnabled(true);
    SelectPattern(std::min(row, int(instrument->Patterns.size()) - 1));
}

// ---- Edits of the working song ----------------------------------------------------------

void TStyleMakerDlg::Commit(std::unique_ptr<TUndoBasisObject> record)
{
    if (!record)
        return;
    TSongEdit edit(*workSong_, std::move(record));
    if (edit.Commit())
        Edited();
}

void TStyleMakerDlg::Edited()
{
    workStyle_->Modified = true;
    saveBttn_->setEnabled(true);
    UpdateUndoButtons();
}

void TStyleMakerDlg::ReplacePartNotes(uint8_t, int track, const TPart &part, TNoteList newNotes, TNoteList oldNotes)
{
    Commit(::ReplacePartNotes(*workSong_, track, part, newNotes, oldNotes));
}

void TStyleMakerDlg::DoPartNoteEdit(int action, uint8_t, int track, const TPart &part, TNoteList list)
{
    if (action == neInsert)
        Commit(::ReplacePartNotes(*workSong_, track, part, list, {}));
    else if (action == neDelete)
        Commit(::ReplacePartNotes(*workSong_, track, part, {}, list));
    else if (action == neChange)
        Commit(ChangePartNotes(*workSong_, track, part, list));
}

void TStyleMakerDlg::DoPartCtrlEdit(int type, uint8_t, int track, const TPart &part, TCtrlList events)
{
    Commit(EditPartCtrls(*workSong_, track, part, type, events, services_.Library));
}

void TStyleMakerDlg::StyleNoteEdit(int type, int track, const TPart &shown, TNoteList notes)
{
    TPart &part = *HeldPart(*workSong_, track, shown);
    if (type == 1)
        Commit(::ReplacePartNotes(*workSong_, track, part, notes, {}));
    else if (type == 2)
        Commit(::ReplacePartNotes(*workSong_, track, part, {}, notes));
    else if (type == 3)
        Commit(DoNoteListEdit(*workSong_, leChange, notes, &part, track));
}

void TStyleMakerDlg::StyleCtrlEdit(int type, int track, const TPart &shown, std::vector<TCtrlMsg> events)
{
    TPart &part = *HeldPart(*workSong_, track, shown);
    Commit(DoCtrlEdit(*workSong_, EventListEditor, type, events, true, &part, track, services_.Library));
}

void TStyleMakerDlg::SetNoteFlag(int bit, bool set)
{
    TPart *part = WorkPart();
    TNoteList notes;
    if (!part || !editor_->GetMarkedNotes(notes) || notes.empty())
        return;
    for (auto &note : notes)
        note->Flags = set ? uint16_t(note->Flags | (1u << bit)) : uint16_t(note->Flags & ~(1u << bit));
    Commit(DoNoteListEdit(*workSong_, leChange, notes, part, currentInstrNo_));
}

void TStyleMakerDlg::NotifyMarksChanged() { ShowSelectedNoteFlags(); }

void TStyleMakerDlg::ShowSelectedNoteFlags()
{
    const TStyleInstr *instrument = CurrentInstr();
    TNoteList notes;
    if (!instrument || instrument->GeneratorType == 1 || !editor_->GetMarkedNotes(notes) || notes.size() != 1)
        return;
    const uint16_t flags = notes.front()->Flags;
    flagButtons_[(flags & (1u << 11)) ? 1 : 0]->setChecked(true);
    flagButtons_[(flags & (1u << 13)) ? 3 : 2]->setChecked(true);
    if (instrument->GeneratorType >= 3)
        flagButtons_[(flags & (1u << 10)) ? 4 : 5]->setChecked(true);
}

// ---- Undo ---------------------------------------------------------------------------------------

bool TStyleMakerDlg::Undo() { return UndoRedo(*this, true); }

bool TStyleMakerDlg::Redo() { return UndoRedo(*this, false); }

void TStyleMakerDlg::HearChange(const TSongChange &change)
{
    UpdateUndoButtons();
    if (change.Cause == TSongChangeCause::Edit)
        return;
    // Undo and redo change the style; the note editor and the event list hear the change themselves.
    workStyle_->Modified = true;
    saveBttn_->setEnabled(true);
}

void TStyleMakerDlg::UpdateUndoButtons() { ShowCaptions(UndoCaptions(workSong_.get())); }

void TStyleMakerDlg::ShowCaptions(const TUndoCaptions &captions)
{
    undoBttn_->setEnabled(captions.UndoEnabled);
    redoBttn_->setEnabled(captions.RedoEnabled);
    undoBttn_->setToolTip(ToQString(captions.Undo));
    redoBttn_->setToolTip(ToQString(captions.Redo));
}

void TStyleMakerDlg::ShowError(const std::string &text) { Ask(12150, text, MessageKindError); }

int TStyleMakerDlg::Ask(int captionId, const std::string &text, uint8_t kind)
{
    if (services_.Ask)
        return services_.Ask(this, TranslateE(captionId), text, kind);
    return ShowMessageBox(this, TranslateE(captionId), text, kind);
}

// ---- Keys and closing ------------------------------------------------------------------------

bool TStyleMakerDlg::InTextField() const
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus)
        return false;
    if (qobject_cast<QLineEdit *>(focus) || qobject_cast<QAbstractSpinBox *>(focus) ||
        qobject_cast<QTextEdit *>(focus) || qobject_cast<QPlainTextEdit *>(focus))
        return true;
    auto *combo = qobject_cast<QComboBox *>(focus);
    return combo && combo->isEditable();
}

bool TStyleMakerDlg::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (watched == tempoPanel_ && (type == QEvent::MouseButtonPress || type == QEvent::MouseMove ||
                                   type == QEvent::MouseButtonRelease)) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        switch (type) {
        case QEvent::MouseButtonPress:
            if (mouse->button() == Qt::LeftButton) {
                tempoDragX_ = int(mouse->position().x());
                tempoDragValue_ = previewTempo_;
                return true;
            }
            break;
        case QEvent::MouseMove:
            if (tempoDragX_ >= 0) {
                if (!(mouse->buttons() & Qt::LeftButton))
                    tempoDragX_ = -1;
                else
                    SetTempo(tempoDragValue_ - (tempoDragX_ - int(mouse->position().x())) / 2, false);
                return true;
            }
            break;
        case QEvent::MouseButtonRelease:
            if (tempoDragX_ >= 0 && mouse->button() == Qt::LeftButton) {
                SetTempo(tempoDragValue_ - (tempoDragX_ - int(mouse->position().x())) / 2, true);
                tempoDragX_ = -1;
                return true;
            }
            break;
        default: break;
        }
        return QDialog::eventFilter(watched, event);
    }
    if (event->type() != QEvent::KeyPress || !isActiveWindow())
        return QDialog::eventFilter(watched, event);
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || (widget != this && !isAncestorOf(widget)))
        return QDialog::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    const Qt::KeyboardModifiers mods = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    if (key->key() == Qt::Key_Space && mods == Qt::NoModifier && !InTextField()) {
        if (Previewing())
            StopBttnClick();
        else
            PlayBttnClick();
        return true;
    }
    if ((key->key() == Qt::Key_Z && mods == Qt::ControlModifier) ||
        (key->key() == Qt::Key_Backspace && mods == Qt::AltModifier)) {
        Undo();
        return true;
    }
    if (key->key() == Qt::Key_Y && mods == Qt::ControlModifier) {
        Redo();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TStyleMakerDlg::done(int result)
{
    if (!ConfirmDiscard())
        return;
    StopBttnClick();
    StoreSettings();
    QDialog::done(result);
}

bool TStyleMakerDlg::ConfirmDiscard()
{
    TakeOverPart();
    while (workStyle_->Modified) {
        const int answer = Ask(12152, TranslateE(12250), 3);
        if (answer == 1) {
            SaveStyle();
            continue;
        }
        if (answer == 7) {
            workStyle_->Modified = false;
            return true;
        }
        return false;
    }
    return true;
}

void TStyleMakerDlg::EditStyleInstruments()
{
    if (!services_.EditInstruments)
        return;
    TakeOverPart();
    // The dialog edits a copy; OK hands it back.
    std::unique_ptr<TStyleObject> copy = TStyleObject::CreateCopy(*workStyle_);
    copy->FileName = workStyle_->FileName;
    copy->Origin = workStyle_->Origin;
    if (!services_.EditInstruments(this, *copy))
        return;
    LoadStyleIntoSong(*copy);
    workStyle_->Modified = true;
    FillInstrumentList();
    saveBttn_->setEnabled(true);
}

int RunStyleMakerDlg(QWidget *parent, const TStyleObject &style, const TStyleMakerServices &services)
{
    TStyleMakerDlg dialog(parent, style, services);
    return dialog.exec();
}
