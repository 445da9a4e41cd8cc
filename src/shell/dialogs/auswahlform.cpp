/*
 * Runs the start form: a self-painted list of recent files, a list of open songs, a news box and
 * the buttons around them. The constructor creates the controls, then TranslateTexts sets texts
 * and font and calls LayoutControls, which runs again on each resize and showing. FillLists copies
 * FileHistory and openSongs_ into the lists row for row, so a row number is also the index into
 * its source; it must run after a change to either. Showing the form loads the news and may start
 * a fetch, which ends in NewsArrived. FileHistory and SettingsFile may be null.
 */
#include "shell/dialogs/auswahlform.h"

#include "controls/buttons/bitmapbttn.h"
#include "controls/controlstyle.h"
#include "controls/flatpaint.h"
#include "controls/panels/groupbox.h"
#include "controls/dialogs/messagedlg.h"
#include "controls/buttons/text2bttn.h"
#include "controls/buttons/textbttn.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/generalfuncs.h"
#include "foundation/globals.h"
#include "foundation/recentfiles.h"
#include "foundation/settingsids.h"
#include "foundation/translate.h"
#include "platform/canvas/surfaces.h"
#include "shell/dialogs/scanforfilesdlg.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPaintEvent>
#include <QSaveFile>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace {

// The news was asked for (or shown from the shipped page) in this run.
bool newsFetched = false;

constexpr uint32_t StartBorderColour = 0x949DA0;   // (160, 157, 148)
constexpr uint32_t MissingColour = 0x0000BF;       // (191, 0, 0)
constexpr uint32_t UncheckedColour = 0x808080;
constexpr uint32_t SearchMarkColour = 0xC0C0C0;
constexpr int StartButtonsTop = 24;
constexpr int GroupsTop = 190;
// Height of the open-song box; the news box starts 6 pixels below it, at 190 + 122 + 6 = 318.
constexpr int OpenSongHeight = 122;

QString UpperText(const std::string &text)
{
    return ToQString(text).toUpper();
}

QString NewsFilePath(const std::string &folder, const char *base)
{
    return ToQString(folder + base + NewsPageSuffix());
}

} // namespace

// From 1024 pixels on, the content is at most 1248 wide and the side panels share the rest; a
// narrower form has no side panels. Width 1920 gives SidePanel (1920 - 1248) / 2 = 336, a = 1225,
// LastFileWidth 637, OpenSongLeft 652 and OpenSongWidth 588, which ends 8 pixels before the
// content's edge.
TStartFormLayout StartFormLayout(int width, int height)
{
    TStartFormLayout layout;
    int content = width - 2;
    if (width >= 1024) {
        content = std::min(content, 1248);
        layout.SidePanel = (width - content) / 2;
    }
    layout.Content = width < 1024 ? width - 2 : content;
    const int a = layout.Content - 23;
    layout.LastFileWidth = int(std::nearbyint(a * 0.52));
    layout.OpenSongLeft = layout.LastFileWidth + 15;
    layout.OpenSongWidth = a - layout.LastFileWidth;
    // 227 is GroupsTop (190) plus 37 pixels kept for the bottom buttons; 355 is the news box's top
    // (318) plus the same 37.
    layout.LastFileHeight = height - 227;
    layout.InfoHeight = height - 355;
    layout.BottomRow = height - 33;
    return layout;
}

// Only the folder part loses characters; the file name stays whole, and a path without a slash
// comes back as it is.
std::string ShortenedRecentPath(const std::string &path, int limit)
{
    if (int(path.size()) <= limit)
        return path;
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return path;
    const std::string folder = path.substr(0, slash + 1);
    const std::string name = path.substr(slash + 1);
    if (folder.size() <= 4)
        return path;
    const int cut = int(name.size() + folder.size()) - limit - 3;
    if (cut > 3 && cut < int(folder.size()) - 4)
        return folder.substr(0, 6) + "..." + folder.substr(size_t(cut) + 6) + name;
    return path;
}

// Looks at the file name only, not the folder, and ignores case. One or two typed letters must
// begin the name; from three on they may stand anywhere in it, so "ALT" marks "Waltz" but "AL"
// does not.
bool RecentNameMarked(const QString &path, const QString &searchText)
{
    if (searchText.isEmpty())
        return false;
    const QString name = QFileInfo(path).fileName().toUpper();
    const QString search = searchText.toUpper();
    return search.size() >= 3 ? name.contains(search) : name.startsWith(search);
}

// ---- The recent list ----

TRecentListBox::TRecentListBox(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("LastFileListBox"));
    setFocusPolicy(Qt::StrongFocus);
    // Qt does not clear the background of an opaque widget, so paintEvent has to fill the whole
    // area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TRecentListBox::SetEntries(std::vector<TEntry> entries)
{
    entries_ = std::move(entries);
    if (current_ >= Count())
        current_ = -1;
    // The inner max keeps the upper bound at 0 for an empty list, since std::clamp needs a lower
    // bound that is not above the upper one.
    top_ = std::clamp(top_, 0, std::max(0, Count() - 1));
    update();
}

void TRecentListBox::SetCurrentIndex(int index)
{
    current_ = index >= 0 && index < Count() ? index : -1;
    EnsureShown();
    update();
}

// Scrolls without touching the selection, so the selected row may leave the view.
void TRecentListBox::SetTopIndex(int index)
{
    top_ = std::clamp(index, 0, std::max(0, Count() - 1));
    update();
}

// Follows the font but never goes below the design's 13 pixels; DrawItem and LayoutControls take
// their column scale from it.
int TRecentListBox::ItemHeight() const
{
    return std::max(13, fontMetrics().height() + 2);
}

// Counts whole rows and gives at least 1, so that the page keys still move in a very low list.
int TRecentListBox::RowsShown() const
{
    return std::max(1, height() / ItemHeight());
}

// Scrolls no further than needed: with 10 rows shown from row 0, selecting row 12 sets top_ to 12
// - 10 + 1 = 3.
void TRecentListBox::EnsureShown()
{
    if (current_ < 0)
        return;
    if (current_ < top_)
        top_ = current_;
    else if (current_ >= top_ + RowsShown())
        top_ = current_ - RowsShown() + 1;
}

void TRecentListBox::SetSearchText(const QString &upper)
{
    search_ = upper;
    update();
}

void TRecentListBox::SetShortening(bool on, int limit)
{
    shorten_ = on;
    limit_ = limit;
    update();
}

// Paints one row from back to front: background, search mark, then the three texts. A status
// colour wins over the selection's text colour, so the text goes through ReadableOn together with
// the background.
void TRecentListBox::DrawItem(TWOX_Canvas &canvas, int index, const TRect &rect, bool selected) const
{
    if (index < 0 || index >= Count())
        return;
    const TEntry &entry = entries_[size_t(index)];
    const TControlColors colours = ControlColors(this);
    const uint32_t back = selected ? colours.Highlight : colours.Base;
    canvas.SetBrush(bsSolid, back);
    canvas.FillRect(rect);
    // The colour says the status, whatever the status texts read in a language.
    uint32_t colour = selected ? colours.HighlightedText : colours.Text;
    if (entry.Status == fhsMissing)
        colour = MissingColour;
    else if (entry.Status == fhsBeyondLimit)
        colour = UncheckedColour;
    // Columns for the font: the design's 70 and 200 pixels at a 13-pixel row.
    const double scale = std::max(1.0, ItemHeight() / 13.0);
    // LayoutControls places the column headings with the same 70, 200 and scale, so both places
    // must change together. A 26-pixel row gives scale 2 and columns at 140 and 400.
    auto x = [&](int design) { return rect.Left + int(std::lround(design * scale)); };
    // The search mark stands just before the path, so that no text lies on it.
    if (RecentNameMarked(ToQString(entry.Path), search_)) {
        canvas.SetBrush(bsSolid, SearchMarkColour);
        canvas.FillRect(TRect{x(200) - 9, rect.Top + 1, x(200) - 3, rect.Bottom - 1});
    }
    SetControlFont(canvas, ControlFont(font()), ReadableOn(colour, back));
    canvas.SetBrush(bsClear, back);
    canvas.SetBkMode(bkTransparent);
    canvas.SetTextAlign(taLeft | taBaseline);
    // A taller row lifts the baseline by a third of its extra height: 2 pixels above the bottom in
    // a 13-pixel row, 2 + 9 / 3 = 5 in a 22-pixel one.
    const int32_t baseline = rect.Bottom - 2 - (ItemHeight() - 13) / 3;
    canvas.TextOut(rect.Left, baseline, entry.OpenDate);
    canvas.TextOut(x(70), baseline, entry.FileDate);
    canvas.TextOut(x(200), baseline, shorten_ ? ShortenedRecentPath(entry.Path, limit_) : entry.Path);
}

void TRecentListBox::paintEvent(QPaintEvent *event)
{
    TVcl_Canvas canvas(this);
    const TControlColors colours = ControlColors(this);
    const QRect area = event->rect();
    canvas.SetBrush(bsSolid, colours.Base);
    canvas.FillRect(TRect{area.left(), area.top(), area.right() + 1, area.bottom() + 1});
    const int h = ItemHeight();
    // The height test lets a partly visible last row be drawn too, which RowsShown does not count.
    for (int row = top_; row < Count() && (row - top_) * h < height(); ++row) {
        const int top = (row - top_) * h;
        DrawItem(canvas, row, TRect{0, top, width(), top + h}, row == current_);
    }
    if (hasFocus()) {
        const int top = current_ >= top_ ? (current_ - top_) * h : 0;
        // Without a selected row the focus mark goes round the whole list.
        DrawFocusMark(canvas, TRect{0, top, width(), current_ >= 0 ? top + h : height()}, colours.Highlight);
    }
}

// Clicked is sent even when the press falls below the last row; the selection then stays as it
// was.
void TRecentListBox::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    const int row = top_ + int(event->position().y()) / ItemHeight();
    if (row < Count())
        SetCurrentIndex(row);
    emit Clicked();
}

// The first press of a double click has already selected its row. The second must hit that same
// row, so a double click in the empty space below the entries chooses nothing.
void TRecentListBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    const int row = top_ + int(event->position().y()) / ItemHeight();
    if (row < Count() && row == current_)
        emit Chosen();
}

// Works out the target row first and selects it at the end, so a key that stays on the same row
// sends no Clicked. In a filled list without a selection (-1), Up and Down both lead to row 0.
void TRecentListBox::keyPressEvent(QKeyEvent *event)
{
    const int page = RowsShown();
    int row = current_;
    switch (event->key()) {
    case Qt::Key_Up: row = std::max(0, current_ - 1); break;
    case Qt::Key_Down: row = std::min(Count() - 1, current_ + 1); break;
    case Qt::Key_PageUp: row = std::max(0, current_ - page); break;
    case Qt::Key_PageDown: row = std::min(Count() - 1, current_ + page); break;
    case Qt::Key_Home: row = Count() > 0 ? 0 : -1; break;
    case Qt::Key_End: row = Count() - 1; break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (current_ >= 0 && (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0)
            emit Chosen();
        return;
    default: QWidget::keyPressEvent(event); return;
    }
    if (row != current_ && row >= 0) {
        SetCurrentIndex(row);
        emit Clicked();
    }
}

void TRecentListBox::wheelEvent(QWheelEvent *event)
{
    SetTopIndex(top_ + (event->angleDelta().y() > 0 ? -1 : 1));
}

void TRecentListBox::focusInEvent(QFocusEvent *)
{
    update();
}

void TRecentListBox::focusOutEvent(QFocusEvent *)
{
    update();
}

// ---- The news page ----

TNewsBrowser::TNewsBrowser(QWidget *parent) : QTextBrowser(parent)
{
    setObjectName(QStringLiteral("InfoListBox"));
    // With link opening off, the browser does not leave the news by itself; a click only arrives
    // as anchorClicked.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl &url) {
        const QString scheme = url.scheme().toLower();
        // Only web links go on to the desktop; others, such as file links, do nothing.
        if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
            return;
        OpenedLinks.push_back(url);
        QDesktopServices::openUrl(url);
    });
}

QVariant TNewsBrowser::loadResource(int, const QUrl &)
{
    // Nothing a page names is fetched: no pictures, no style sheets.
    return {};
}

// ---- The form ----

QString TAuswahlForm::NewsAddress;

// newsFetched is shared by all forms of the run; once it is false, the next ShowNews may fetch
// again.
void TAuswahlForm::ResetNewsFlag()
{
    newsFetched = false;
}

TAuswahlForm::TAuswahlForm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("AuswahlForm"));
    PanelLeft = new QWidget(this);
    PanelLeft->setObjectName(QStringLiteral("PanelLeft"));
    PanelRight = new QWidget(this);
    PanelRight->setObjectName(QStringLiteral("PanelRight"));
    PanelMid = new QWidget(this);
    PanelMid->setObjectName(QStringLiteral("PanelMid"));

    auto makeButton = [this](const char *name, const char *picture, int left) {
        auto *button = new TC2_BitmapBttn(PanelMid);
        button->setObjectName(QLatin1String(name));
        button->SetBitName(picture);
        button->setGeometry(left, StartButtonsTop, 64, 66);
        return button;
    };
    auto makeLabel = [this](const char *name) {
        auto *label = new QLabel(PanelMid);
        label->setObjectName(QLatin1String(name));
        return label;
    };
    NeuBttn = makeButton("NeuBttn", "START_NEW", 20);
    LoadBttn = makeButton("LoadBttn", "START_LOAD", 150);
    LastBttn = makeButton("LastBttn", "START_LAST", 280);
    LayoutBttn = makeButton("LayoutBttn", "START_LAYOUT", 410);
    NeuLabel = makeLabel("NeuLabel");
    LoadLabel = makeLabel("LoadLabel");
    LastLabel = makeLabel("LastLabel");
    LayoutLabel = makeLabel("LayoutLabel");
    VersionLabel = makeLabel("VersionLabel");
    ScoreLabel = makeLabel("ScoreLabel");
    LogoLabel = makeLabel("LogoLabel");
    // Both labels show their picture as one large character of a symbol font. The accessible name
    // gives screen readers a word in place of that character.
    for (auto [label, glyph, colour] : {std::tuple{ScoreLabel, "y", QColor(77, 77, 77)},
                                        std::tuple{LogoLabel, "{", QColor(77, 126, 69)}}) {
        QFont logo(QStringLiteral("Vanto6 Symbole"));
        logo.setPixelSize(110);
        label->setFont(logo);
        label->setText(QLatin1String(glyph));
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, colour);
        label->setPalette(palette);
        label->setAccessibleName(QStringLiteral("Sonavia"));
    }

    LastFileGroupBox = new TC2_WOXGroupBox(PanelMid);
    LastFileGroupBox->setObjectName(QStringLiteral("LastFileGroupBox"));
    LastDateLabel = new QLabel(LastFileGroupBox);
    FileDateLabel = new QLabel(LastFileGroupBox);
    FileNameLabel = new QLabel(LastFileGroupBox);
    LastFileListBox = new TRecentListBox(LastFileGroupBox);
    OpenSongGroupBox = new TC2_WOXGroupBox(PanelMid);
    OpenSongGroupBox->setObjectName(QStringLiteral("OpenSongGroupBox"));
    OpenSongListBox = new QListWidget(OpenSongGroupBox);
    OpenSongListBox->setObjectName(QStringLiteral("OpenSongListBox"));
    InfoGroupBox = new TC2_WOXGroupBox(PanelMid);
    InfoGroupBox->setObjectName(QStringLiteral("InfoGroupBox"));
    InfoListBox = new TNewsBrowser(InfoGroupBox);
    for (TC2_WOXGroupBox *box : {LastFileGroupBox, OpenSongGroupBox, InfoGroupBox})
        box->SetBorderColor(StartBorderColour);

    SearchLabel = makeLabel("SearchLabel");
    SearchEdit = new QLineEdit(PanelMid);
    SearchEdit->setObjectName(QStringLiteral("SearchEdit"));
    SearchLabel->setBuddy(SearchEdit);
    ScanForTSNBttn = new TC2_Text2Bttn(PanelMid);
    ScanForTSNBttn->setObjectName(QStringLiteral("ScanForTSNBttn"));
    ScanForTSNBttn->hide();
    CheckAllFiles = new TC2_TextBttn(PanelMid);
    CheckAllFiles->setObjectName(QStringLiteral("CheckAllFiles"));
    DeleteFilesBttn = new TC2_TextBttn(PanelMid);
    DeleteFilesBttn->setObjectName(QStringLiteral("DeleteFilesBttn"));
    DeleteFilesBttn->hide();
    ActVersionLabel = makeLabel("ActVersionLabel");

    connect(NeuBttn, &TC2_BitmapBttn::OnClick, this, &TAuswahlForm::NeuBttnClick);
    connect(LoadBttn, &TC2_BitmapBttn::OnClick, this, &TAuswahlForm::LoadBttnClick);
    connect(LastBttn, &TC2_BitmapBttn::OnClick, this, &TAuswahlForm::LastBttnClick);
    connect(LayoutBttn, &TC2_BitmapBttn::OnClick, this, &TAuswahlForm::LayoutBttnClick);
    connect(LastFileListBox, &TRecentListBox::Clicked, this, &TAuswahlForm::LastFileListBoxClick);
    connect(LastFileListBox, &TRecentListBox::Chosen, this, [this] {
        if (LastFileListBox->CurrentIndex() >= 0)
            emit Command(2, 0);
    });
    connect(OpenSongListBox, &QListWidget::itemClicked, this, &TAuswahlForm::LastFileListBoxClick);
    connect(OpenSongListBox, &QListWidget::itemDoubleClicked, this, &TAuswahlForm::OpenSongListBoxDblClick);
    connect(OpenSongListBox, &QListWidget::itemActivated, this, &TAuswahlForm::OpenSongListBoxDblClick);
    // textChanged also fires for text set by the program, so a search begun by StartSearchFromKey
    // reaches the list too.
    connect(SearchEdit, &QLineEdit::textChanged, this,
            [this](const QString &text) { LastFileListBox->SetSearchText(text.toUpper()); });
    connect(DeleteFilesBttn, &TC2_TextBttn::OnClick, this, &TAuswahlForm::DeleteFilesBttnClick);
    connect(CheckAllFiles, &TC2_TextBttn::OnClick, this, &TAuswahlForm::CheckAllFilesClick);
    connect(ScanForTSNBttn, &TC2_Text2Bttn::OnClick, this, &TAuswahlForm::ScanForTSNBttnClick);

    setTabOrder(NeuBttn, LoadBttn);
    setTabOrder(LoadBttn, LastBttn);
    setTabOrder(LastBttn, LayoutBttn);
    setTabOrder(LayoutBttn, SearchEdit);
    setTabOrder(SearchEdit, LastFileListBox);
    setTabOrder(LastFileListBox, OpenSongListBox);
    setTabOrder(OpenSongListBox, InfoListBox);
    setTabOrder(InfoListBox, CheckAllFiles);
    setTabOrder(CheckAllFiles, DeleteFilesBttn);
    setTabOrder(DeleteFilesBttn, ScanForTSNBttn);
    // Typing anywhere on the form starts a search.
    for (QWidget *child : findChildren<QWidget *>())
        child->installEventFilter(this);

    TranslateTexts();
    // FillLists counts the missing files, so it must come before missing_ decides whether
    // DeleteFilesBttn shows.
    FillLists();
    LastBttn->setEnabled(false);
    DeleteFilesBttn->setVisible(missing_ > 0);
    SearchEdit->clear();
}

TAuswahlForm::~TAuswahlForm()
{
    // Ends a running fetch while the members still exist: NewsArrived may run within this call,
    // and it returns on the error.
    if (reply_)
        reply_->abort();
}

void TAuswahlForm::TranslateTexts()
{
    setWindowTitle(ToQString(TranslateE(8480)));
    const QString version = VersionLabel->property("version").toString();
    VersionLabel->setText(ToQString(TranslateE(8482)) + QStringLiteral(": ") + version);
    // A label with no version after it says nothing.
    VersionLabel->setVisible(!version.isEmpty());
    NeuLabel->setText(UpperText(TranslateE(8475) + "..."));
    LoadLabel->setText(UpperText(TranslateE(8476) + "..."));
    LastLabel->setText(UpperText(TranslateE(8477)));
    LayoutLabel->setText(UpperText(TranslateE(8478) + "..."));
    SearchLabel->setText(UpperText(TranslateE(8498)));
    LastFileGroupBox->SetCaption(TranslateE(8491));
    OpenSongGroupBox->SetCaption(TranslateE(8479));
    LastDateLabel->setText(ToQString(TranslateE(8492)));
    FileDateLabel->setText(ToQString(TranslateE(8493)));
    FileNameLabel->setText(ToQString(TranslateE(8494)));
    InfoGroupBox->SetCaption(TranslateE(8495));
    CheckAllFiles->SetCaption(TranslateE(8497));
    DeleteFilesBttn->SetCaption(TranslateE(8496));
    ScanForTSNBttn->SetCaption(TranslateE(8499) + "...");
    NeuBttn->setAccessibleName(NeuLabel->text());
    LoadBttn->setAccessibleName(LoadLabel->text());
    LastBttn->setAccessibleName(LastLabel->text());
    LayoutBttn->setAccessibleName(LayoutLabel->text());
    QFont formFont = font();
    SetLanguageCharset(formFont, SettingsFile.get());
    setFont(formFont);
    LayoutControls();
}

void TAuswahlForm::SetVersionText(const std::string &version)
{
    // TranslateTexts reads the version back from this property, because the label's text also
    // holds the translated word.
    VersionLabel->setProperty("version", ToQString(version));
    VersionLabel->setText(ToQString(TranslateE(8482) + ": " + version));
    VersionLabel->setVisible(!version.empty());
}

// Centres the label under its button by the width of its text; extra shifts it to the right, by 5
// for the labels that end in dots and by 1 for LastLabel. A 40-pixel text under NeuBttn starts at
// 20 + 32 - 20 + 5 = 37.
void TAuswahlForm::CentreLabel(QLabel *label, const QWidget *button, int extra)
{
    label->adjustSize();
    const int w = label->fontMetrics().horizontalAdvance(label->text());
    label->move(button->x() + button->width() / 2 - w / 2 + extra, button->y() + button->height() + 4);
}

// Places the controls from the form's size and the font's line height, so it must run after a
// change to either. The lower limits keep boxes and lists from getting negative sizes in a very
// small window.
void TAuswahlForm::LayoutControls()
{
    const TStartFormLayout layout = StartFormLayout(width(), height());
    PanelLeft->setGeometry(0, 0, layout.SidePanel, height());
    PanelRight->setGeometry(width() - layout.SidePanel, 0, layout.SidePanel, height());
    PanelMid->setGeometry(layout.SidePanel, 0, std::max(0, width() - 2 * layout.SidePanel), height());
    const int line = fontMetrics().height();
    CentreLabel(NeuLabel, NeuBttn, 5);
    CentreLabel(LoadLabel, LoadBttn, 5);
    CentreLabel(LastLabel, LastBttn, 1);
    CentreLabel(LayoutLabel, LayoutBttn, 5);
    VersionLabel->adjustSize();
    VersionLabel->move(20, StartButtonsTop + 66 + line + 16);
    for (QLabel *label : {ScoreLabel, LogoLabel})
        label->adjustSize();
    // Never left of 560, so that in a narrow form the logo stays clear of LayoutBttn, which ends
    // at 410 + 64 = 474.
    ScoreLabel->move(std::max(560, layout.Content - ScoreLabel->width() - LogoLabel->width() - 20), 4);
    LogoLabel->move(ScoreLabel->x() + ScoreLabel->width(), 4);
    SearchLabel->adjustSize();
    SearchLabel->move(20, GroupsTop - line - 14);
    SearchEdit->setGeometry(SearchLabel->x() + SearchLabel->width() + 8, GroupsTop - line - 18, 200, line + 8);

    LastFileGroupBox->setGeometry(0, GroupsTop, layout.LastFileWidth, std::max(60, layout.LastFileHeight));
    const double scale = std::max(1.0, LastFileListBox->ItemHeight() / 13.0);
    LastDateLabel->move(10, 18);
    FileDateLabel->move(10 + int(std::lround(70 * scale)), 18);
    FileNameLabel->move(10 + int(std::lround(200 * scale)), 18);
    for (QLabel *label : {LastDateLabel, FileDateLabel, FileNameLabel})
        label->adjustSize();
    const int listTop = 18 + line + 4;
    LastFileListBox->setGeometry(8, listTop, layout.LastFileWidth - 16,
                                 std::max(20, LastFileGroupBox->height() - listTop - 8));
    OpenSongGroupBox->setGeometry(layout.OpenSongLeft, GroupsTop, layout.OpenSongWidth, OpenSongHeight);
    OpenSongListBox->setGeometry(8, 20, layout.OpenSongWidth - 16, OpenSongHeight - 28);
    const int infoTop = GroupsTop + OpenSongHeight + 6;
    InfoGroupBox->setGeometry(layout.OpenSongLeft, infoTop, layout.OpenSongWidth,
                              std::max(60, height() - 37 - infoTop));
    InfoListBox->setGeometry(8, 20, layout.OpenSongWidth - 16, std::max(20, InfoGroupBox->height() - 28));

    const int buttonHeight = std::max(24, line + 10);
    const int bottom = height() - buttonHeight - 6;
    CheckAllFiles->setGeometry(0, bottom, std::max(140, CheckAllFiles->sizeHint().width()), buttonHeight);
    const int deleteWidth = std::max(160, DeleteFilesBttn->sizeHint().width());
    DeleteFilesBttn->setGeometry(layout.LastFileWidth - deleteWidth + 8, bottom, deleteWidth, buttonHeight);
    ScanForTSNBttn->setGeometry(CheckAllFiles->x() + CheckAllFiles->width() + 8, bottom,
                                std::max(150, ScanForTSNBttn->sizeHint().width()), buttonHeight);
    ActVersionLabel->setGeometry(layout.OpenSongLeft, bottom + 4, layout.OpenSongWidth, line);
}

// Rebuilds both lists and counts missing_ afresh. It uses the statuses already stored in the
// history; CheckAllFilesClick has them renewed first.
void TAuswahlForm::FillLists()
{
    missing_ = 0;
    std::vector<TRecentListBox::TEntry> entries;
    if (FileHistory) {
        for (int i = 0; i < FileHistory->Count(); ++i) {
            const TFileItem *item = FileHistory->Entry(i);
            entries.push_back({item->LastOpenDate, item->FileDate, item->FileName, item->Status});
            if (item->Status == fhsMissing)
                ++missing_;
        }
    }
    LastFileListBox->SetEntries(std::move(entries));
    if (SettingsFile)
        LastFileListBox->SetShortening(GetBooleanSetting(*SettingsFile, sidRecentShortPaths),
                                         GetIntegerSetting(*SettingsFile, sidRecentPathLimit));
    OpenSongListBox->clear();
    for (const std::string &name : openSongs_)
        OpenSongListBox->addItem(ToQString(name));
}

void TAuswahlForm::SetOpenSongs(std::vector<std::string> names)
{
    openSongs_ = std::move(names);
    FillLists();
}

// With enabled false only the button changes; lastFile_ and the tooltip keep their earlier values.
void TAuswahlForm::SetLastFile(bool enabled, const std::string &fileName)
{
    LastBttn->setEnabled(enabled);
    if (enabled) {
        lastFile_ = fileName;
        LastBttn->setToolTip(ToQString(fileName));
    }
}

// Serves clicks in both lists but reads the recent list's selection alone. Without a selection or
// a history it empties lastFile_ together with the button's tooltip, so no old name stays behind.
void TAuswahlForm::LastFileListBoxClick()
{
    const int index = LastFileListBox->CurrentIndex();
    if (index < 0 || !FileHistory) {
        LastBttn->setEnabled(false);
        LastBttn->setToolTip(QString());
        lastFile_.clear();
        return;
    }
    lastFile_ = FileHistory->FileNameAt(index);
    LastBttn->setEnabled(true);
    LastBttn->setToolTip(ToQString(lastFile_));
    LastFileListBox->setToolTip(ToQString(lastFile_));
    LastLabel->setText(ToQString(TranslateE(8481)));
    LastLabel->adjustSize();
}

// A current row can remain after its selection is gone, so both are tested. Command 5 carries the
// index into openSongs_.
void TAuswahlForm::OpenSongListBoxDblClick()
{
    const int index = OpenSongListBox->currentRow();
    if (index >= 0 && OpenSongListBox->currentItem() && OpenSongListBox->currentItem()->isSelected())
        emit Command(5, index);
}

// Asks first, then removes the entries marked missing. The marks come from the last check; no
// status is renewed here.
void TAuswahlForm::DeleteFilesBttnClick()
{
    if (!FileHistory || missing_ <= 0)
        return;
    const std::string text = std::to_string(missing_) + " " + TranslateE(missing_ == 1 ? 12231 : 12232);
    if (BeforeModal)
        BeforeModal(*this);
    if (ShowMessageBox(this, TranslateE(12152), text, 4) != 1)
        return;
    // Runs backwards, because a deletion moves the later entries up: with 1 and 2 missing, a
    // forward run would delete 1 and then pass over the old 2.
    for (int i = FileHistory->Count() - 1; i >= 0; --i)
        if (FileHistory->Entry(i)->Status == fhsMissing)
            FileHistory->DeleteItem(i);
    FillLists();
    if (HistoryChanged)
        HistoryChanged();
}

void TAuswahlForm::CheckAllFilesClick()
{
    if (!FileHistory)
        return;
    // The order matters: the refresh renews the statuses that FillLists then counts into missing_.
    FileHistory->RefreshStatus();
    FillLists();
    if (missing_ > 0)
        DeleteFilesBttn->show();
}

void TAuswahlForm::ScanForTSNBttnClick()
{
    TScanForFilesDlg dialog(this);
    if (BeforeModal)
        BeforeModal(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return;
    dialog.AddSelectedToHistory();
    FillLists();
    dialog.SaveSettings();
    if (HistoryChanged)
        HistoryChanged();
}

// Scrolls the box under the pointer, whether or not it has the focus. The position is global, so
// each widget maps it to its own coordinates; both targets limit the new position themselves.
void TAuswahlForm::WheelScroll(QPoint globalPos, int delta)
{
    auto over = [&](QWidget *widget) { return widget->rect().contains(widget->mapFromGlobal(globalPos)); };
    if (over(LastFileListBox))
        LastFileListBox->SetTopIndex(LastFileListBox->TopIndex() + (delta > 0 ? -1 : 1));
    else if (over(InfoListBox))
        InfoListBox->verticalScrollBar()->setValue(InfoListBox->verticalScrollBar()->value() + (delta > 0 ? -20 : 20));
}

// ---- Showing, the news and keys ----

void TAuswahlForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    LayoutControls();
    ShowNews();
    ScanForTSNBttn->show();
}

void TAuswahlForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    LayoutControls();
}

void TAuswahlForm::ShowNewsText(const QString &html)
{
    InfoListBox->setHtml(html);
}

void TAuswahlForm::ShowNews()
{
    // The page saved by this run's fetch (the server's text), else the page
    // shipped with the program; without either the box stays empty.
    const QString saved = NewsFilePath(AppDataFolder, "news7");
    const QString shipped = NewsFilePath(ProgramFolder, "localnews");
    // It is enough that the file exists, so a page saved in an earlier run is shown until a fetch
    // replaces it. An empty NewsAddress turns the server's page off altogether.
    const bool fromServer = !NewsAddress.isEmpty() && QFileInfo::exists(saved);
    QFile page(fromServer ? saved : shipped);
    // The server's page goes in as plain text, so its markup is not rendered; the shipped page is
    // shown as HTML.
    if (!page.open(QIODevice::ReadOnly))
        InfoListBox->clear();
    else if (fromServer)
        InfoListBox->setPlainText(QString::fromUtf8(page.readAll()));
    else
        ShowNewsText(QString::fromUtf8(page.readAll()));
    if (!newsFetched && !NewsAddress.isEmpty())
        FetchNews();
    // Set even when there was no address to ask, so an address given later is not fetched before
    // ResetNewsFlag.
    newsFetched = true;
}

void TAuswahlForm::FetchNews()
{
    const QUrl address(NewsAddress + ToQString(NewsPageSuffix()));
    if (!network_)
        network_ = new QNetworkAccessManager(this);
    QNetworkRequest request(address);
    request.setTransferTimeout(NewsTimeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    reply_ = network_->get(request);
    QNetworkReply *reply = reply_;
    // Stops an oversized page during the download; abort finishes the reply with an error, and
    // NewsArrived then keeps the page shown.
    connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64) {
        if (received > NewsLimit)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { NewsArrived(reply); });
}

void TAuswahlForm::NewsArrived(QNetworkReply *reply)
{
    // The reply is still sending the signal that led here, so it may only be deleted later. reply_
    // is cleared before any return, so that the destructor does not touch a finished reply.
    reply->deleteLater();
    reply_ = nullptr;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status < 200 || status >= 300)
        return;   // a failure keeps the page shown
    const QByteArray text = reply->readAll();
    if (text.size() > NewsLimit)
        return;
    QDir().mkpath(ToQString(AppDataFolder));
    // QSaveFile writes to a temporary file that takes the old page's place only at commit, so a
    // broken write leaves the old page whole.
    QSaveFile file(NewsFilePath(AppDataFolder, "news7"));
    if (file.open(QIODevice::WriteOnly)) {
        file.write(text);
        file.commit();
    }
    // Unwritable, the page still shows from memory.
    InfoListBox->setPlainText(QString::fromUtf8(text));
}

// Returns true when the key was used to begin a search. With the focus in SearchEdit the key must
// go its normal way, or each letter would replace the text typed so far.
bool TAuswahlForm::StartSearchFromKey(QKeyEvent &key)
{
    if (SearchEdit->hasFocus())
        return false;
    // Shift may be held, for capitals; Ctrl, Alt and Meta stay free for shortcuts.
    if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString typed = key.text();
    // Takes exactly one printable character. Space is left out, as it is the usual key for
    // pressing a focused button.
    if (typed.size() != 1 || !typed[0].isPrint() || typed[0].isSpace())
        return false;
    SearchEdit->setFocus(Qt::OtherFocusReason);
    // The key event is used up, so its character is put in by hand. It replaces an earlier search
    // text, and textChanged hands it on to the list.
    SearchEdit->setText(typed);
    SearchEdit->setCursorPosition(int(typed.size()));
    return true;
}

// Returning true keeps the key from the child. InfoListBox gets its keys first; those it ignores
// go up to its parents, where a search can still begin. The constructor installs the filter on the
// children it has made, so a control added later needs its own installEventFilter.
bool TAuswahlForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && watched != SearchEdit && watched != InfoListBox)
        if (StartSearchFromKey(static_cast<QKeyEvent &>(*event)))
            return true;
    return QWidget::eventFilter(watched, event);
}

void TAuswahlForm::keyPressEvent(QKeyEvent *event)
{
    if (!StartSearchFromKey(*event))
        QWidget::keyPressEvent(event);
}
