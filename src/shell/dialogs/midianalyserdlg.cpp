/*
 * Shows the analysis of one song in pages: the category list on the left picks a page, the upper
 * box lists its lines and the lower box explains the selected one. SetSong keeps the address of
 * the song and prepares the general lines, so the song must live as long as pages are shown. A new
 * category row runs ShowPage, and a new line row runs ShowLineInfo. The two boxes share the
 * panel's height by percent_, which a drag of the splitter changes and LayoutControls applies at
 * each resize. Placement and percentage go to the settings once, from done or else from the
 * destructor.
 */
#include "shell/dialogs/midianalyserdlg.h"

#include "controls/controlstyle.h"
#include "controls/dialogs/dialogcolours.h"
#include "controls/flatpaint.h"
#include "controls/panels/groupbox.h"
#include "controls/buttons/textbttn.h"
#include "controls/widgethelpers.h"
#include "foundation/codepage.h"
#include "foundation/colors.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/translate.h"
#include "platform/canvas/canvasdelegate.h"
#include "shell/dialogs/midianalyserpages.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

enum : int32_t {
    sidAnalyserPlacement = 1002,
    sidAnalyserDataPercent = 1901,
    txCaption = 13500,
    txDataBox = 13501,
    txInfoBox = 13502,
    txTakeOver = 13503,
    txAbort = 7101,
    txExplainFirst = 13710,   // explanations of lines 0..5
    txNoLyrics = 13716,
    txLyrics = 13717,
    txLyricSentences = 13718,
    txLongLyrics = 13719,
    txNoChords = 13720,
    txChords = 13721,
    txChordWords = 13722,
    txChordErrors = 13723,
    txBars = 13724,
    txDuration = 13725,
};

// The index is the row in the category list and the page number handed to MidiAnalyserPageLines,
// so the order matters. Each number is the list's text and the number after it the page's title:
// row 1 shows 13520 in the list and 13521 above the page.
constexpr int32_t CategoryTexts[TMIDIAnalyserDlg::CategoryCount] = {13505, 13520, 13540, 13550, 13580, 13590,
                                                                   13620, 13630, 13670, 13680, 13690};
const QColor SelectedColour(110, 109, 106);
constexpr int MinHeight = 280;

// A line: its label, the plain value and the highlighted part.
struct TLineParts {
    // Without a separator the whole line is in Value, and Label and Marked stay empty.
    QString Label, Value, Marked;
    // Told apart from an empty Label: a line that begins with the separator has a label of no
    // characters and is still drawn in columns.
    bool HasLabel = false;
};

// Cuts a line of the form label, byte A6, value, blank, "/$", remark. With the label "Tempo" and
// the rest "120 /$fast", the mark is found at 4, so Marked is "fast", and the remaining "120 "
// loses its blank to give the Value "120".
TLineParts SplitLine(const std::string &line)
{
    TLineParts parts;
    // The first separator counts; a later one stays in the value. The search is on the bytes,
    // before the conversion to QString.
    const size_t bar = line.find('\xA6');
    if (bar == std::string::npos) {
        parts.Value = ToQString(line);
        return parts;
    }
    parts.HasLabel = true;
    parts.Label = ToQString(line.substr(0, bar));
    std::string rest = line.substr(bar + 1);
    if (const size_t mark = rest.find("/$"); mark != std::string::npos) {
        parts.Marked = ToQString(rest.substr(mark + 2));
        rest.erase(mark);
        // A remark directly after the separator leaves nothing in front of it, and pop_back on an
        // empty string is undefined.
        if (!rest.empty())
            rest.pop_back();   // the blank before the mark
    }
    parts.Value = ToQString(rest);
    return parts;
}

// A row filled in the selection's colour or the list's ground, the row that
// has the keyboard's focus framed in the highlight colour, and the font and
// colour of its text, drawn on the baseline from the left.
void BeginRow(TWOX_Canvas &canvas, const QStyleOptionViewItem &option, bool selected, uint32_t text)
{
    const QRect &r = option.rect;
    // QRect's right and bottom are the last pixels inside, while this box ends one past them: a
    // row from 0, 100 wide, has right() 99 and gives 100.
    const TRect box{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
    canvas.SetBrush(bsSolid, WinFromColor(selected ? SelectedColour : option.palette.color(QPalette::Base)));
    canvas.FillRect(box);
    // Framed after the fill, which would otherwise cover the frame.
    if (option.state & QStyle::State_HasFocus)
        DrawFocusMark(canvas, box, WinFromColor(option.palette.color(QPalette::Highlight)));
    SetControlFont(canvas, option.font, text);
    canvas.SetBkMode(bkTransparent);
    canvas.SetTextAlign(taLeft | taBaseline);
}

class TDataLineDelegate : public TCanvasItemDelegate {
public:
    using TCanvasItemDelegate::TCanvasItemDelegate;
    // Where the values start: 100, or after the widest label.
    int ValueX = 100;
    void PaintItem(TWOX_Canvas &canvas, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        BeginRow(canvas, option, selected, selected ? clWhite : WinFromColor(option.palette.color(QPalette::Text)));
        // The unsplit line is kept under UserRole; the item's display text has blanks in place of
        // the separators and could not be split again.
        const TLineParts parts = SplitLine(FromQString(index.data(Qt::UserRole).toString()));
        // Half the ascent below the middle centres the text: a row 24 high with an ascent of 14
        // has its baseline at 12 + 7 = 19.
        const int base = option.rect.top() + option.rect.height() / 2 + option.fontMetrics.ascent() / 2;
        const int left = option.rect.left();
        if (!parts.HasLabel) {
            canvas.TextOut(left + 12, base, FromQString(parts.Value));
            return;
        }
        canvas.TextOut(left + 8, base, FromQString(parts.Label));
        canvas.TextOut(left + ValueX, base, FromQString(parts.Value));
        if (!parts.Marked.isEmpty()) {
            // The remark in red, darkened or lightened until it reads on the row.
            const uint32_t ground = WinFromColor(selected ? SelectedColour : option.palette.color(QPalette::Base));
            canvas.SetFontColor(ReadableOn(selected ? RgbColor(255, 170, 170) : clRed, ground));
            // Remarks line up 80 after the values unless the value is too long. With ValueX 100, a
            // value 50 wide puts the remark at 180, one 90 wide at 198.
            const int markX = std::max(ValueX + 80, ValueX + option.fontMetrics.horizontalAdvance(parts.Value) + 8);
            canvas.TextOut(left + markX, base, FromQString(parts.Marked));
        }
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        return {100, option.fontMetrics.height() + 6};
    }
};

class TCategoryDelegate : public TCanvasItemDelegate {
public:
    using TCanvasItemDelegate::TCanvasItemDelegate;
    // A slash in the category's text breaks it into two lines and is not drawn itself. In a row 40
    // high h is 24: a single line has its baseline at 24, two lines at 14 and 34.
    void PaintItem(TWOX_Canvas &canvas, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        BeginRow(canvas, option, selected, selected ? clWhite : WinFromColor(option.palette.color(QPalette::Text)));
        const QString text = index.data().toString();
        const int slash = int(text.indexOf(QLatin1Char('/')));
        const int h = option.rect.height() / 2 + 4;
        const int left = option.rect.left() + 12, top = option.rect.top();
        if (slash < 0) {
            canvas.TextOut(left, top + h, FromQString(text));
            return;
        }
        canvas.TextOut(left, top + h - 10, FromQString(text.left(slash)));
        canvas.TextOut(left, top + h + 10, FromQString(text.mid(slash + 1)));
    }
    // The height is not worked out here: LayoutControls stores it in each item, so that the rows
    // share the height of the list.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        return index.data(Qt::SizeHintRole).toSize();
    }
};

// Rounds by the current floating-point mode, by default halves to the even number: 2.5 gives 2,
// 3.5 gives 4.
int RoundInt(double value)
{
    return int(std::nearbyint(value));
}

} // namespace

TMIDIAnalyserDlg::TMIDIAnalyserDlg(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("MIDIAnalyserDlg"));
    ApplyDialogColours(*this);
    setMinimumSize(400, MinHeight);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(6, 6, 6, 6);
    auto *row = new QHBoxLayout;
    outer->addLayout(row, 1);
    MainMsgListBox = new QListWidget(this);
    MainMsgListBox->setObjectName(QStringLiteral("MainMsgListBox"));
    // The category list, the buttons and the first size grow with the font.
    const double scale = FontScale(font());
    MainMsgListBox->setFixedWidth(ScaledPixels(200, scale));
    // A view does not own its delegate, so the list is made its parent to have it deleted.
    MainMsgListBox->setItemDelegate(new TCategoryDelegate(MainMsgListBox));
    // No bar is needed as long as LayoutControls can fit the rows into the list's height.
    MainMsgListBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    row->addWidget(MainMsgListBox);

    MainPanel = new QWidget(this);
    row->addWidget(MainPanel, 1);
    auto *mainLayout = new QVBoxLayout(MainPanel);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setSpacing(3);
    TitelPanel = new QWidget(MainPanel);
    // A plain QWidget does not paint its Window colour over its parent unless this is set.
    TitelPanel->setAutoFillBackground(true);
    QPalette titlePalette = TitelPanel->palette();
    titlePalette.setColor(QPalette::Window, SelectedColour);
    titlePalette.setColor(QPalette::WindowText, QColor(240, 240, 240));
    TitelPanel->setPalette(titlePalette);
    TitelPanel->setFixedHeight(36);
    PageTitel = new QLabel(TitelPanel);
    PageTitel->setObjectName(QStringLiteral("PageTitel"));
    QFont titleFont = PageTitel->font();
    titleFont.setBold(true);
    titleFont.setPixelSize(16);
    PageTitel->setFont(titleFont);
    auto *titleLayout = new QHBoxLayout(TitelPanel);
    titleLayout->setContentsMargins(10, 0, 10, 0);
    titleLayout->addWidget(PageTitel);
    mainLayout->addWidget(TitelPanel);

    Splitter = new QSplitter(Qt::Vertical, MainPanel);
    Splitter->setObjectName(QStringLiteral("Splitter"));
    Splitter->setChildrenCollapsible(false);
    mainLayout->addWidget(Splitter, 1);
    DataGroupBox = new TC2_WOXGroupBox(Splitter);
    DataGroupBox->SetBorderColor(0x949DA0);
    EventListBox = new QListWidget(DataGroupBox);
    EventListBox->setObjectName(QStringLiteral("EventListBox"));
    // ShowLines casts this delegate back to TDataLineDelegate without a check, so the type here
    // and there must change together.
    EventListBox->setItemDelegate(new TDataLineDelegate(EventListBox));
    EventListBox->setFrameShape(QFrame::NoFrame);
    EventListBox->hide();
    InfoGroupBox = new TC2_WOXGroupBox(Splitter);
    InfoGroupBox->SetBorderColor(0x949DA0);
    MemoBox = new QPlainTextEdit(InfoGroupBox);
    MemoBox->setObjectName(QStringLiteral("MemoBox"));
    MemoBox->setReadOnly(true);
    QPalette memoPalette = MemoBox->palette();
    memoPalette.setColor(QPalette::Base, memoPalette.color(QPalette::ToolTipBase));
    memoPalette.setColor(QPalette::Text, memoPalette.color(QPalette::ToolTipText));
    MemoBox->setPalette(memoPalette);
    // The data box comes first, because LayoutControls gives the splitter its sizes in this order.
    Splitter->addWidget(DataGroupBox);
    Splitter->addWidget(InfoGroupBox);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    AbortBttn = new TC2_TextBttn(this);
    AbortBttn->setObjectName(QStringLiteral("AbortBttn"));
    AbortBttn->setFixedSize(ScaledPixels(90, scale), ScaledPixels(28, scale));
    TakeItBttn = new TC2_TextBttn(this);
    TakeItBttn->setObjectName(QStringLiteral("TakeItBttn"));
    TakeItBttn->setFixedSize(ScaledPixels(90, scale), ScaledPixels(28, scale));
    TakeItBttn->setEnabled(false);
    bottom->addWidget(AbortBttn);
    bottom->addWidget(TakeItBttn);
    outer->addLayout(bottom);

    // Closes with 3, as Escape does, which is neither QDialog::Accepted nor QDialog::Rejected.
    connect(AbortBttn, &TC2_TextBttn::OnClick, this, [this] { done(3); });
    connect(MainMsgListBox, &QListWidget::currentRowChanged, this, [this] { ShowPage(); });
    connect(EventListBox, &QListWidget::currentRowChanged, this, [this] { ShowLineInfo(); });
    // Sent when the handle is dragged, not by setSizes, so LayoutControls does not come back here.
    // The new share is kept in percent_ for the next resize, and the lists are fitted by hand
    // because the boxes have no layout for them.
    connect(Splitter, &QSplitter::splitterMoved, this, [this] {
        percent_ = std::clamp(DataPercent(), 10, 90);
        FitLists();
    });

    for (int32_t id : CategoryTexts)
        MainMsgListBox->addItem(ToQString(TranslateE(id)));
    setWindowTitle(ToQString(TranslateE(txCaption)));
    DataGroupBox->SetCaption(TranslateE(txDataBox));
    InfoGroupBox->SetCaption(TranslateE(txInfoBox));
    // Each list named for a screen reader as its box is captioned.
    MainMsgListBox->setAccessibleName(ToQString(TranslateE(txCaption)));
    EventListBox->setAccessibleName(ToQString(TranslateE(txDataBox)));
    MemoBox->setAccessibleName(ToQString(TranslateE(txInfoBox)));
    TakeItBttn->SetCaption(TranslateE(txTakeOver));
    AbortBttn->SetCaption(TranslateE(txAbort));

    // The placement is the window's own rectangle, without the frame the
    // window manager puts around it; by default the framed window is centred.
    QRect placement(0, 0, ScaledPixels(886, scale), ScaledPixels(690, scale));
    bool maximized = false;
    const QScreen *screen = QApplication::primaryScreen();
    const QMargins frame = WindowFrameMargins(*this);
    if (screen) {
        const QRect area = screen->availableGeometry().marginsRemoved(frame);
        placement.setSize(placement.size().boundedTo(area.size()));
        placement.moveCenter(area.center());
    }
    if (SettingsFile) {
        // A null result leaves the centred default as it is.
        if (const TConfigWindow *stored = SettingsFile->GetWindow(sidAnalyserPlacement, placement.left(),
                                                                   placement.top(), placement.width(),
                                                                   placement.height(), false)) {
            placement = QRect(stored->Left, stored->Top, stored->Width, stored->Height);
            maximized = stored->Maximized;
        }
        percent_ = SettingsFile->GetInteger(sidAnalyserDataPercent, 30);
    }
    // Must be settled before the window gets its size, as a resize divides the panel by it.
    percent_ = std::clamp(percent_, 10, 90);
    // Never larger than the screen with the frame, nor off it.
    if (screen) {
        const QRect room = screen->availableGeometry().marginsRemoved(frame);
        // The minimum is applied last and wins on a small screen: a room 360 wide first gives 360,
        // then 400. For the position the left and top edges win in the same way. In a room from 0
        // to 1919, a window 886 wide stored at 1500 moves to 1920 - 886 = 1034.
        placement.setSize(placement.size().boundedTo(room.size()).expandedTo(QSize(400, MinHeight)));
        placement.moveLeft(
            std::max(room.left(), std::min(placement.left(), room.right() + 1 - placement.width())));
        placement.moveTop(std::max(room.top(), std::min(placement.top(), room.bottom() + 1 - placement.height())));
    }
    // Set before maximizing, so that the window has this rectangle to return to.
    setGeometry(placement);
    if (maximized)
        setWindowState(Qt::WindowMaximized);
}

// Catches a dialog destroyed without done; after done the call does nothing. The child widgets
// whose heights are read still exist in this body.
TMIDIAnalyserDlg::~TMIDIAnalyserDlg()
{
    StoreSettings();
}

// The figures come before the lines, which are built from them. A hidden dialog is not filled
// here, since showEvent does that.
void TMIDIAnalyserDlg::SetSong(const TTapeSong &song)
{
    song_ = &song;
    figures_ = CountSongTexts(song);
    lines_ = MidiAnalyserLines(song, figures_);
    if (isVisible())
        ShowPage();
}

// 99 means that there is no song or no chosen row, so callers that test for page 0 do not take
// that for the general page.
int TMIDIAnalyserDlg::CurrentPage() const
{
    const int row = MainMsgListBox->currentRow();
    return !song_ || row < 0 ? 99 : row;
}

// The data box's share of the height left under the title and the layout's spacing of 3. A panel
// of 639 with a title of 36 leaves 600, and a box 180 high is 30 percent. Before the panel has a
// height the kept value is returned.
int TMIDIAnalyserDlg::DataPercent() const
{
    const int available = MainPanel->height() - TitelPanel->height() - 3;
    if (available <= 0)
        return percent_;
    return RoundInt(double(DataGroupBox->height()) / (double(available) / 100.0));
}

void TMIDIAnalyserDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A row chosen earlier is kept. The ShowPage at the end brings in a song that was set while
    // the dialog was hidden.
    if (MainMsgListBox->currentRow() < 0)
        MainMsgListBox->setCurrentRow(0);
    LayoutControls();
    ShowPage();
}

void TMIDIAnalyserDlg::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    LayoutControls();
}

void TMIDIAnalyserDlg::LayoutControls()
{
    // A list 665 high gives eleven rows (665 - 2) / 11 = 60 each; 13 is the least.
    const int itemHeight = std::max(13, (MainMsgListBox->height() - 2) / CategoryCount);
    for (int i = 0; i < MainMsgListBox->count(); ++i)
        MainMsgListBox->item(i)->setSizeHint(QSize(MainMsgListBox->width() - 2, itemHeight));
    const int available = MainPanel->height() - TitelPanel->height() - 3;
    if (available > 0) {
        // The reverse of DataPercent: 600 at 30 percent gives 180 and 420. FitLists has to follow,
        // because it reads the heights the boxes get here.
        const int data = RoundInt(double(available) / 100.0 * percent_);
        Splitter->setSizes({data, std::max(1, available - data)});
    }
    FitLists();
}

// Leaves 5 at each side, 17 at the top and 3 at the bottom: in a box 180 high the list runs from
// 17 to 177. Boxes smaller than these margins give a size of 0, not a negative one.
void TMIDIAnalyserDlg::FitLists()
{
    EventListBox->setGeometry(5, 17, std::max(0, DataGroupBox->width() - 10), std::max(0, DataGroupBox->height() - 20));
    MemoBox->setGeometry(5, 17, std::max(0, InfoGroupBox->width() - 10), std::max(0, InfoGroupBox->height() - 20));
}

void TMIDIAnalyserDlg::ShowPage()
{
    // Hidden and cleared first, so that without a song or a row no lines or explanation of an
    // earlier page remain.
    EventListBox->hide();
    MemoBox->clear();
    const int page = CurrentPage();
    if (page == 0) {
        ShowGeneralData();
        return;
    }
    // Checked before use, as the row indexes CategoryTexts. These pages are built from the song
    // each time they are shown, while the general lines were prepared by SetSong.
    const int row = MainMsgListBox->currentRow();
    if (row < 0 || row >= CategoryCount || !song_)
        return;
    PageTitel->setText(ToQString(TranslateE(CategoryTexts[row] + 1)));
    ShowLines(MidiAnalyserPageLines(*song_, row));
}

void TMIDIAnalyserDlg::ShowGeneralData()
{
    PageTitel->setText(ToQString(TranslateE(CategoryTexts[0] + 1)));
    ShowLines(lines_);
}

void TMIDIAnalyserDlg::ShowLines(const std::vector<std::string> &lines)
{
    FitLists();
    EventListBox->clear();
    int widest = 0;
    for (const std::string &line : lines)
        widest = std::max(widest, EventListBox->fontMetrics().horizontalAdvance(SplitLine(line).Label));
    // Labels start at 8 and need a gap of 12: one 150 wide moves the values to 170, and up to 80
    // they stay at 100. This takes a pass of its own over the lines, as one column serves all
    // rows.
    static_cast<TDataLineDelegate *>(EventListBox->itemDelegate())->ValueX = std::max(100, 8 + widest + 12);
    for (const std::string &line : lines) {
        // Made with the list as parent, the item is appended to it and owned by it.
        auto *item = new QListWidgetItem(EventListBox);
        const TLineParts parts = SplitLine(line);
        item->setData(Qt::UserRole, ToQString(line));
        // Not drawn by the delegate; it serves the list's keyboard search and screen readers.
        item->setText(parts.Label + QLatin1Char(' ') + parts.Value + QLatin1Char(' ') + parts.Marked);
    }
    EventListBox->show();
}

// Rows are known by number alone, so these branches depend on the order of the lines
// MidiAnalyserLines returns. Other rows, and no row (-1), leave the box empty.
void TMIDIAnalyserDlg::ShowLineInfo()
{
    MemoBox->clear();
    if (CurrentPage() != 0)
        return;
    const int line = EventListBox->currentRow();
    std::vector<std::string> text;
    // Adds a line such as "12 " and the text, and nothing for a count of zero.
    const auto counted = [&](int count, int32_t id) {
        if (count > 0)
            text.push_back(std::to_string(count) + " " + TranslateE(id));
    };
    if (line >= 0 && line <= 5) {
        text.push_back(TranslateE(txExplainFirst + line));
    } else if (line == 6) {
        text.push_back(TranslateE(figures_.Lyrics == 0 ? txNoLyrics : txLyrics));
        if (figures_.Lyrics > 0) {
            counted(figures_.LyricSentences, txLyricSentences);
            counted(figures_.LongLyrics, txLongLyrics);
        }
    } else if (line == 7) {
        text.push_back(TranslateE(figures_.Chords == 0 ? txNoChords : txChords));
        if (figures_.Chords > 0) {
            counted(figures_.ChordWords, txChordWords);
            counted(figures_.ChordErrors, txChordErrors);
        }
    } else if (line == 11) {
        text.push_back(TranslateE(txBars));
    } else if (line == 12) {
        text.push_back(TranslateE(txDuration));
    }
    for (const std::string &paragraph : text)
        MemoBox->appendPlainText(ToQString(paragraph));
}

void TMIDIAnalyserDlg::keyPressEvent(QKeyEvent *event)
{
    // Handled here because QDialog would reject on Escape and return 0 in place of 3.
    if (event->key() == Qt::Key_Escape) {
        done(3);
        return;
    }
    QDialog::keyPressEvent(event);
}

// QDialog's accept and reject end here too, so the settings are stored on those ways out as well,
// before the window is hidden.
void TMIDIAnalyserDlg::done(int result)
{
    StoreSettings();
    QDialog::done(result);
}

void TMIDIAnalyserDlg::StoreSettings()
{
    // The first call that finds a settings file stores; later ones return here.
    if (stored_ || !SettingsFile)
        return;
    stored_ = true;
    // For a maximized window the rectangle it returns to is stored, with the state beside it, so
    // that the next dialog can restore both.
    const QRect normal = isMaximized() ? normalGeometry() : geometry();
    SettingsFile->SetWindow(sidAnalyserPlacement, normal.left(), normal.top(), normal.width(), normal.height(),
                            isMaximized());
    // A panel shrunk to nothing gives no percentage: the stored one stays.
    const int available = MainPanel->height() - TitelPanel->height() - 3;
    if (available > 0)
        SettingsFile->SetInteger(sidAnalyserDataPercent, std::clamp(DataPercent(), 10, 90));
}
