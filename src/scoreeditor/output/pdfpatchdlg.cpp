/*
 * Shows the score arrangements of one song as rows with check boxes, draws the current row as a
 * preview and writes the checked rows as a PDF. ListArrangements must come first: it stores the
 * song's address and gives each row its list position, which preview, check and export later read
 * back. OK runs CheckSelection, then AskFileName, then ExportPdf, and closes the dialog only when
 * all three succeed. Messages, progress and failures share the one InfoLabel. The preview keeps
 * its drawn picture and renders anew when layout, size or pixel ratio changes.
 */
#include "scoreeditor/output/pdfpatchdlg.h"

#include "controls/dialogs/filedialogs.h"
#include "controls/lists/checkrows.h"
#include "controls/panels/groupbox.h"
#include "controls/buttons/textbttn.h"
#include "controls/widgethelpers.h"
#include "document/arrangement.h"
#include "document/song.h"
#include "foundation/codepage.h"
#include "foundation/filetypes.h"
#include "foundation/generalfuncs.h"
#include "foundation/translate.h"
#include "layout/scoredata.h"
#include "scoreeditor/output/pageoutput.h"
#include "scoreeditor/page/pagepictures.h"
#include "platform/canvas/surfaces.h"
#include "platform/canvas/zoomedcanvas.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QScreen>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <exception>

namespace {

constexpr uint32_t PdfPanelBorder = 0x949DA0;
constexpr int PdfFormWidth = 971, PdfFormHeight = 685, PdfPanelWidth = 268;
// The paper type of A4.
constexpr int32_t PdfPaperA4 = 2;

// The list item's text: the name as shown, then paper and orientation.
std::string PdfItemText(const TRegisterObject &entry)
{
    const TScoreData &score = *entry.Score;
    std::string text = ArrangementShownName(entry.Name);
    // Paper type 2 gives "Name  (A4 - " and then the orientation; any other type shows its bare
    // number, such as "Name  (Type: 5 - ".
    text += score.PT == PdfPaperA4 ? "  (A4 - " : "  (Type: " + std::to_string(score.PT) + " - ";
    text += TranslateE(score.Portrait ? 9325 : 9326);
    return text + ")";
}

}  // namespace

// ---- The preview ----

TScoreThumbNailView::TScoreThumbNailView(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TScoreThumbNailView::Show(std::shared_ptr<TPageOutput> output, double zoom)
{
    output_ = std::move(output);
    zoom_ = zoom;
    // A null picture has no size, so the next Picture call finds nothing to reuse and draws the
    // new layout.
    picture_ = QImage();
    update();
}

// Keeps the last picture and returns it while the size in device pixels and the ratio stay the
// same; a width of 700 at ratio 1.5 is 1050 pixels. Without a layout or a zoom above 0 the result
// is a plain area in the window colour.
QImage TScoreThumbNailView::Picture(double ratio)
{
    const QSize size(int(std::lround(width() * ratio)), int(std::lround(height() * ratio)));
    if (picture_.size() == size && pictureRatio_ == ratio)
        return picture_;
    QImage image(size, QImage::Format_RGB32);
    image.fill(palette().color(QPalette::Window));
    if (output_ && zoom_ > 0) {
        // The pages side by side from the top-left corner, as many as show.
        const double scale = zoom_ * ratio;
        // The gap is 4 page units. step stays unrounded and only each left edge is rounded, so
        // errors do not add up: 4960 units at scale 0.1 give a step of 496.4, and page index 3
        // starts at 1489, not at 3 x 496 = 1488.
        const double step = (output_->PageWidth() + 4) * scale;
        TVcl_Canvas desk(&image);
        for (int page = 0; page < output_->PageCount() && page * step < size.width(); ++page) {
            QImage sheet(int(std::lround(output_->PageWidth() * scale)), int(std::lround(output_->PageHeight() * scale)),
                         QImage::Format_RGB32);
            sheet.fill(Qt::white);
            {
                TZoomedBitmapCanvas canvas(&sheet, QTransform::fromScale(scale, scale));
                output_->PaintPageTo(canvas, page);
                canvas.EndPaint();
            }
            const int left = int(std::lround(page * step));
            desk.StretchDraw(TRect{left, 0, left + sheet.width(), sheet.height()}, sheet);
        }
        desk.EndPaint();
    }
    picture_ = image;
    pictureRatio_ = ratio;
    return image;
}

void TScoreThumbNailView::paintEvent(QPaintEvent *)
{
    const double ratio = devicePixelRatioF();
    const QImage picture = Picture(ratio);
    TVcl_Canvas canvas(this);
    canvas.StretchDraw(TRect{0, 0, width(), height()}, picture);
    canvas.EndPaint();
}

// ---- The dialog ----

TPDFPatchDLG::TPDFPatchDLG(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("PDFPatchDLG"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    MainPanel = new TC2_WOXPanel(this);
    MainPanel->SetBorderColor(PdfPanelBorder);
    InfoLabel = new QLabel(MainPanel);
    InfoLabel->setTextFormat(Qt::PlainText);
    InfoLabel->setWordWrap(true);
    InfoLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ArrangenListBox = new QListWidget(MainPanel);
    // A view does not own its delegate, so the list is given as the parent to have it deleted.
    ArrangenListBox->setItemDelegate(new TCheckRowDelegate(ArrangenListBox));
    NameForReaders(*ArrangenListBox, 9322);
    Score_SetAllBttn = new TC2_TextBttn(MainPanel);
    OKBtn = new TC2_TextBttn(MainPanel);
    OKBtn->SetDefault(true);
    HelpBtn = new TC2_TextBttn(MainPanel);
    CancelBtn = new TC2_TextBttn(MainPanel);
    CancelBtn->SetCancel(true);
    Preview = new TScoreThumbNailView(this);

    setWindowTitle(ToQString(Translate(9321, ".E.")));
    ShowInfo(Translate(9322, ".E."), false);
    Score_SetAllBttn->SetCaption(TranslateE(17100));
    OKBtn->SetCaption(Translate(7100, ".E."));
    CancelBtn->SetCaption(Translate(7101, ".E."));
    HelpBtn->SetCaption(Translate(7106, ".E."));

    AskFileName = [this](std::string &fileName) {
        int32_t filter = 1;
        return ShowFileDialog(this, "pdf", "PDF|*.PDF", "", TranslateE(12901) + " - PDF", fileName, filter, false,
                              true, false, false);
    };
    connect(ArrangenListBox, &QListWidget::currentRowChanged, this, [this] { ArrangenListBoxClick(); });
    connect(Score_SetAllBttn, &TC2_TextBttn::OnClick, this, &TPDFPatchDLG::Score_SetAllBttnChange);
    connect(OKBtn, &TC2_TextBttn::OnClick, this, &TPDFPatchDLG::OKBtnClick);
    connect(HelpBtn, &TC2_TextBttn::OnClick, this, &TPDFPatchDLG::HelpBtnClick);
    connect(CancelBtn, &TC2_TextBttn::OnClick, this, &QDialog::reject);
    PlaceControls();
}

TPDFPatchDLG::~TPDFPatchDLG() = default;

void TPDFPatchDLG::PlaceControls()
{
    // A font 15 pixels high gives scale 1, and smaller ones do not shrink the form; at 18 pixels
    // the scale is 1.2 and the width 971 becomes 1165.
    const double scale = std::max(1.0, fontMetrics().height() / 15.0);
    const auto s = [scale](int v) { return int(std::lround(v * scale)); };
    int w = s(PdfFormWidth), h = s(PdfFormHeight);
    const int panel = s(PdfPanelWidth);
    // Grown with a large font, the form keeps to its screen; the preview and
    // the list take what is left.
    if (const QScreen *screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen()) {
        const QSize room = screen->availableGeometry().size() - QSize(16, 40);
        w = std::min(w, room.width());
        h = std::min(h, room.height());
    }
    setFixedSize(w, h);
    MainPanel->setGeometry(0, 0, panel, h);
    // Room for an error of two lines.
    InfoLabel->setGeometry(s(3), s(4), panel - s(6), s(32));
    // At scale 1 and the full height of 685 the list runs from 38 to 631 and the buttons start at
    // 633. A lower form shortens the list, while the buttons keep their size and stay at the
    // bottom.
    ArrangenListBox->setGeometry(s(2), s(38), panel - s(4), h - s(38 + 54));
    Score_SetAllBttn->setGeometry(s(5), h - s(54) + s(2), s(46), s(20));
    OKBtn->setGeometry(s(5), h - s(54) + s(24), s(80), s(25));
    HelpBtn->setGeometry(s(93), h - s(54) + s(24), s(80), s(25));
    CancelBtn->setGeometry(s(182), h - s(54) + s(24), s(80), s(25));
    Preview->setGeometry(panel + s(3), 0, w - panel - s(8), h);
}

void TPDFPatchDLG::ShowInfo(const std::string &text, bool error)
{
    // The normal colour comes from the application's palette, because the label's own may still
    // hold the red of an earlier error. On a dark window the red is lighter.
    QPalette palette = InfoLabel->palette();
    const bool dark = palette.color(QPalette::Window).lightness() < 128;
    palette.setColor(QPalette::WindowText, error ? (dark ? QColor(255, 110, 110) : QColor(255, 0, 0))
                                                 : QApplication::palette().color(QPalette::WindowText));
    InfoLabel->setPalette(palette);
    InfoLabel->setText(ToQString(text));
}

// Keeps a pointer to the song, not a copy, and list positions in the rows: the song must outlive
// the dialog's use of it, and the list has to be filled again when the arrangements change places.
void TPDFPatchDLG::ListArrangements(const TTapeSong &song, const std::string &fileName)
{
    Song_ = &song;
    PdfFileName_ = fileName;
    ArrangenListBox->clear();
    // One arrangement is listed too: a song read from a MIDI file has one.
    for (const int index : ScoreArrangements(song)) {
        auto *item = new QListWidgetItem(ToQString(PdfItemText(*song.ArrangeList.Entry(index))), ArrangenListBox);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        item->setData(Qt::UserRole, index);
    }
}

int TPDFPatchDLG::ArrangementOfItem(int row) const
{
    const QListWidgetItem *item = ArrangenListBox->item(row);
    return item ? item->data(Qt::UserRole).toInt() : -1;
}

// The page with its 4-unit gap is fitted to the tighter side. A preview of 695 x 685 and a page of
// 4960 x 7016 compare 0.99 with 1.41, so the height decides: 685 / 7020 = 0.0976, at which the
// page is 484 pixels wide.
double TPDFPatchDLG::CalcFitZoom(int32_t pageWidth, int32_t pageHeight) const
{
    const double w = std::max(1, Preview->width()), h = std::max(1, Preview->height());
    const double pw = pageWidth + 4, ph = pageHeight + 4;
    return h / w >= ph / pw ? w / pw : h / ph;
}

void TPDFPatchDLG::ArrangenListBoxClick()
{
    const int arrangement = ArrangementOfItem(ArrangenListBox->currentRow());
    if (!Song_ || arrangement < 0)
        return;
    // Each row change builds a whole new layout. When that throws, Show is not reached and the
    // former preview stays beside the message.
    try {
        auto output = std::make_shared<TPageOutput>(*Song_, arrangement);
        PreviewZoom_ = CalcFitZoom(output->PageWidth(), output->PageHeight());
        Preview->Show(std::move(output), PreviewZoom_);
    } catch (const std::exception &e) {
        ShowInfo(e.what(), true);
    }
}

void TPDFPatchDLG::Score_SetAllBttnChange()
{
    if (ArrangenListBox->count() == 0)
        return;
    // The first row decides for all: unchecked, it checks every row; checked, it clears every row,
    // whatever the others hold.
    const bool check = ArrangenListBox->item(0)->checkState() != Qt::Checked;
    for (int i = 0; i < ArrangenListBox->count(); ++i)
        ArrangenListBox->item(i)->setCheckState(check ? Qt::Checked : Qt::Unchecked);
}

bool TPDFPatchDLG::CheckSelection()
{
    bool any = false, mixed = false;
    int32_t paper = 0;
    bool portrait = true;
    for (int i = 0; Song_ && i < ArrangenListBox->count(); ++i) {
        if (ArrangenListBox->item(i)->checkState() != Qt::Checked)
            continue;
        const TScoreData *score = Song_->GetScoreData(ArrangementOfItem(i));
        if (!score)
            continue;
        if (!any) {
            paper = score->PT;
            portrait = score->Portrait;
            any = true;
        } else if (score->PT != paper || score->Portrait != portrait) {
            mixed = true;
        }
    }
    if (!mixed && any)
        return true;
    ShowInfo(TranslateE(mixed ? 9223 : 9224), true);
    QApplication::beep();
    return false;
}

void TPDFPatchDLG::OKBtnClick()
{
    if (!CheckSelection())
        return;
    // The file question works on a copy, so a cancel keeps the old name; a name chosen before a
    // failed export stays for the next try.
    std::string fileName = PdfFileName_;
    if (!AskFileName || !AskFileName(fileName))
        return;
    PdfFileName_ = fileName;
    if (ExportPdf())
        accept();
}

bool TPDFPatchDLG::ExportPdf()
{
    if (!Song_)
        return false;
    PdfFileName_ = ForceFileTypeExt(PdfFileName_, ftPdf);
    // With nothing checked this stays empty and the writer throws, so the caller still gets false
    // and a message.
    std::vector<int> arrangements;
    for (int i = 0; i < ArrangenListBox->count(); ++i)
        if (ArrangenListBox->item(i)->checkState() == Qt::Checked)
            arrangements.push_back(ArrangementOfItem(i));
    try {
        WriteArrangementsPdf(*Song_, arrangements, PdfFileName_, [this](int done, int total) {
            ShowInfo(FromQString(ToQString(TranslateE(9327))
                                     .replace(QStringLiteral("%1"), QString::number(done))
                                     .replace(QStringLiteral("%2"), QString::number(total))),
                     false);
            // repaint draws the count at once, whereas update would only queue the painting behind
            // this running call.
            InfoLabel->repaint();
        });
    } catch (const std::exception &e) {
        ShowInfo(FromQString(
                     ToQString(TranslateE(9328)).replace(QStringLiteral("%1"), ToQString(Utf8ToCodePage(e.what())))),
                 true);
        return false;
    }
    return true;
}

void TPDFPatchDLG::HelpBtnClick()
{
    ShowHelpPage("?3.3.14,a3,a3.3");
}
