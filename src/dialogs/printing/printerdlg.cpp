/*
 * Lets the user choose a printer and, in print mode, the page range, the number of copies and
 * collating. The constructor builds and connects the controls and ends with FormCreate; Setup then
 * lists the printers, selects the stored one and fits the dialog to its mode. SetPrintSettings and
 * GetPrintSettings carry a job's values into the fields and back out, with limits applied on both
 * ways. The chosen printer lives in the shared PlatformPrinter object, which ComboBoxChange
 * switches at once, while the settings file is written only when the print button is pressed.
 */
#include "dialogs/printing/printerdlg.h"

#include "controls/buttons/checkbox.h"
#include "controls/edits/combobox.h"
#include "controls/panels/groupbox.h"
#include "controls/buttons/radiobttn.h"
#include "controls/buttons/speedbttn.h"
#include "controls/buttons/textbttn.h"
#include "dialogs/printing/printers.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/translate.h"
#include "platform/canvas/surfaces.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QRegularExpressionValidator>

#include <algorithm>
#include <cmath>
#include <exception>

namespace {

constexpr uint32_t PrinterPanelBorder = 0x949DA0;
constexpr int32_t PrinterSetupTitle = 1016;
// Page numbers up to this many digits; copies up to three.
constexpr int PrinterPageDigits = 5;

QString PrinterDlgText(int32_t id, const char *def = "E..")
{
    return ToQString(Translate(id, def));
}

// The number in a field of digits (an empty field reads 0).
int32_t DigitsValue(const QLineEdit *edit)
{
    // toInt fails on an empty text, which is how a cleared field comes to read 0. The callers
    // raise that to 1.
    bool ok = false;
    const int32_t value = edit->text().toInt(&ok);
    return ok ? value : 0;
}

QLineEdit *DigitsEdit(QWidget *parent, int digits)
{
    auto *edit = new QLineEdit(parent);
    // The pattern allows zero digits so that a field can be cleared while typing. The validator
    // limits what the user types, not what setText puts in, and it belongs to the edit, which
    // deletes it.
    edit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(digits)), edit));
    edit->setAlignment(Qt::AlignRight);
    return edit;
}

// An arrow of the copies buttons in the text colour of the palette.
QByteArray ArrowSvg(bool up, const QColor &colour)
{
    const QByteArray fill = colour.name().toLatin1();
    return "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 8 5'><path d='" +
           QByteArray(up ? "M0 5 L4 1 L8 5 Z" : "M0 0 L8 0 L4 4 Z") + "' fill='" + fill + "'/></svg>";
}

}  // namespace

TWOXPrinterDlg::TWOXPrinterDlg(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("WOXPrinterDlg"));
    // With CustomizeWindowHint the title bar gets just the hints listed here instead of the
    // platform's defaults.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    MainPanel = new TC2_WOXPanel(this);
    ComboBox = new TC2_ComboBox(MainPanel);
    EigenschaftenBtn = new TC2_TextBttn(MainPanel);
    StatusText = new QLabel(MainPanel);
    TypText = new QLabel(MainPanel);
    StandortText = new QLabel(MainPanel);
    StatusLabel = new QLabel(QStringLiteral("..."), MainPanel);
    PrinterLabel = new QLabel(QStringLiteral("..."), MainPanel);
    StandortLabel = new QLabel(QStringLiteral("..."), MainPanel);
    // The driver and port names come from the printer. Without PlainText a QLabel guesses the
    // format, and a name that looks like markup would be shown as rich text.
    for (QLabel *label : {StatusLabel, PrinterLabel, StandortLabel})
        label->setTextFormat(Qt::PlainText);

    PrintPanel = new TC2_WOXGroupBox(this);
    PrintAllCheck = new TC2_RadioBttn(PrintPanel);
    PrintPageCheck = new TC2_RadioBttn(PrintPanel);
    FromPageEdit = DigitsEdit(PrintPanel, PrinterPageDigits);
    ToPageEdit = DigitsEdit(PrintPanel, PrinterPageDigits);
    BisLabel = new QLabel(PrintPanel);

    NumPanel = new TC2_WOXGroupBox(this);
    AnzahlText = new QLabel(NumPanel);
    PrintNumberEdit = DigitsEdit(NumPanel, 3);
    AnzahlText->setBuddy(PrintNumberEdit);
    nPageUpBttn = new TC2_SpeedBttn(NumPanel);
    nPageDownBttn = new TC2_SpeedBttn(NumPanel);
    SortCheckBox = new TC2_CheckBox(NumPanel);
    SortedImage = new TPrintStackPicture(NumPanel, true);
    UnSortedImage = new TPrintStackPicture(NumPanel, false);

    PrintBtn = new TC2_TextBttn(this);
    PrintBtn->SetDefault(true);
    AbortBttn = new TC2_TextBttn(this);
    AbortBttn->SetCancel(true);
    HelpBttn = new TC2_TextBttn(this);

    for (TC2_WOXPanel *panel : {MainPanel})
        panel->SetBorderColor(PrinterPanelBorder);
    for (TC2_WOXGroupBox *group : {PrintPanel, NumPanel})
        group->SetBorderColor(PrinterPanelBorder);

    // The exception is caught inside the slot because Qt does not support exceptions thrown
    // through a signal's emission.
    connect(ComboBox, &TC2_ComboBox::OnChange, this, [this] {
        try {
            ComboBoxChange();
        } catch (const std::exception &e) {
            // The printer cannot be opened: the state line says why.
            StatusLabel->setText(PrinterDlgText(12969).replace(QStringLiteral("%1"), ToQString(e.what())));
        }
    });
    connect(EigenschaftenBtn, &TC2_TextBttn::OnClick, this, &TWOXPrinterDlg::EigenschaftenBtnClick);
    // Switching one radio button on can switch the other off, so each handler acts only when its
    // own button is the checked one.
    connect(PrintAllCheck, &TC2_RadioBttn::OnChange, this, [this] {
        if (PrintAllCheck->Checked())
            PrintAllCheckClick();
    });
    connect(PrintPageCheck, &TC2_RadioBttn::OnChange, this, [this] {
        if (PrintPageCheck->Checked())
            PrintPageCheckClick();
    });
    connect(SortCheckBox, &TC2_CheckBox::OnChange, this, &TWOXPrinterDlg::SortCheckBoxClick);
    connect(nPageUpBttn, &TC2_SpeedBttn::OnClick, this, &TWOXPrinterDlg::nPageUpBttnClick);
    connect(nPageDownBttn, &TC2_SpeedBttn::OnClick, this, &TWOXPrinterDlg::nPageDownBttnClick);
    // Follows typed digits as well as the arrow buttons: collating has a meaning only from two
    // copies up.
    connect(PrintNumberEdit, &QLineEdit::textChanged, this,
            [this] { SortCheckBox->setEnabled(CopiesValue() > 1); });
    // The printer is stored before accept, so the settings are already written when a modal caller
    // gets control back.
    connect(PrintBtn, &TC2_TextBttn::OnClick, this, [this] {
        PrintBtnChange();
        accept();
    });
    connect(AbortBttn, &TC2_TextBttn::OnClick, this, &QDialog::reject);
    // Has to come last: it sets values in all the controls made above, and changes it makes
    // already reach the connected handlers.
    FormCreate();
}

TWOXPrinterDlg::~TWOXPrinterDlg() = default;

void TWOXPrinterDlg::FormCreate()
{
    ComboBox->SetItems({});
    PrinterName_.clear();
    PrintMode_ = 0;
    // Until Setup runs, the current printer counts as the stored one, so PrintBtnChange finds no
    // difference to write.
    StoredPrinterIndex_ = PlatformPrinter().Index();
    FromPageEdit->setText(QStringLiteral("1"));
    ToPageEdit->setText(QStringLiteral("1"));
    PrintNumberEdit->setText(QStringLiteral("1"));
    PrintAllCheck->SetChecked(true);
    EnablePageRange(true);
    SortCheckBox->setEnabled(false);
    SortedImage->hide();
    const QColor arrows = palette().color(QPalette::ButtonText);
    nPageUpBttn->SetGlyphSvg(ArrowSvg(true, arrows), QSize(8, 5));
    nPageDownBttn->SetGlyphSvg(ArrowSvg(false, arrows), QSize(8, 5));

    setWindowTitle(PrinterDlgText(12950));
    MainPanel->setTitle(QString());
    StatusText->setText(PrinterDlgText(12952) + QStringLiteral(":"));
    ComboBox->setAccessibleName(PrinterDlgText(12951));
    TypText->setText(PrinterDlgText(12953, "E..l:"));
    StandortText->setText(PrinterDlgText(12954, "E..:"));
    EigenschaftenBtn->SetCaption(Translate(12955, "E.."));
    PrintPanel->SetCaption(Translate(12956, "E.."));
    PrintAllCheck->SetCaption(Translate(12957, "E.."));
    PrintPageCheck->SetCaption(Translate(12958, "E.."));
    BisLabel->setText(PrinterDlgText(12959));
    NumPanel->SetCaption(Translate(12960, "E.."));
    AnzahlText->setText(PrinterDlgText(12961));
    SortCheckBox->SetCaption(Translate(12962, "E.."));
    HelpBttn->SetCaption(Translate(7106, "E.."));
    AbortBttn->SetCaption(Translate(7101, "E.."));
    // Both captions of the print button are fetched here; Setup picks one by the mode.
    PrintButtonText_ = Translate(12963, "E..");
    SetupButtonText_ = Translate(12964, "E..");
    PlaceControls();
}

void TWOXPrinterDlg::PlaceControls()
{
    // The form's places at the font's size (they are given for a 13-pixel font).
    const double scale = std::max(1.0, fontMetrics().height() / 15.0);
    const auto s = [scale](int v) { return int(std::lround(v * scale)); };
    const auto place = [&](QWidget *w, int x, int y, int width, int height) {
        w->setGeometry(s(x), s(y), s(width), s(height));
    };
    place(MainPanel, 8, 8, 425, 129);
    place(ComboBox, 16, 16, 265, 21);
    place(EigenschaftenBtn, 296, 16, 121, 25);
    place(StatusText, 16, 48, 62, 17);
    place(TypText, 16, 72, 62, 17);
    place(StandortText, 16, 96, 62, 17);
    place(StatusLabel, 80, 48, 337, 17);
    place(PrinterLabel, 80, 72, 337, 17);
    place(StandortLabel, 80, 96, 337, 17);
    place(PrintPanel, 8, 144, 209, 105);
    place(PrintAllCheck, 8, 32, 113, 17);
    place(PrintPageCheck, 8, 58, 70, 17);
    place(FromPageEdit, 80, 56, 41, 19);
    place(BisLabel, 128, 58, 22, 17);
    place(ToPageEdit, 152, 56, 41, 19);
    place(NumPanel, 224, 144, 209, 105);
    place(AnzahlText, 8, 24, 118, 17);
    place(PrintNumberEdit, 128, 24, 41, 19);
    place(nPageUpBttn, 169, 23, 23, 12);
    place(nPageDownBttn, 169, 35, 23, 12);
    place(SortCheckBox, 128, 64, 73, 17);
    // Both pictures share one place; SortCheckBoxClick shows one and hides the other.
    place(SortedImage, 8, 56, 105, 41);
    place(UnSortedImage, 8, 56, 105, 41);
    // isHidden tells whether the panel itself was hidden. isVisible would not do, as it is false
    // for every child until the dialog is shown. During FormCreate the mode is 0 too, but the
    // panel is not hidden yet, so the full layout is used.
    const bool setup = PrintMode_ == 0 && PrintPanel->isHidden();
    // Without the two groups the buttons move up to just below MainPanel, which ends at 8 + 129 =
    // 137, and the form shrinks from 288 to 180 in height.
    const int buttons = setup ? 146 : 256;
    place(PrintBtn, 120, buttons, 153, 25);
    place(AbortBttn, 280, buttons, 75, 25);
    place(HelpBttn, 360, buttons, 75, 25);
    setFixedSize(s(445), s(setup ? 180 : 288));
}

void TWOXPrinterDlg::Setup(uint8_t printMode)
{
    TPlatformPrinter &printer = PlatformPrinter();
    printer.Refresh();
    const int current = printer.Index();
    // The saved index wins over the current printer; without a settings file the current one is
    // used.
    StoredPrinterIndex_ = SettingsFile ? SettingsFile->GetInteger(sidPrinterIndex, current) : current;
    if (StoredPrinterIndex_ != current && printer.Count() < StoredPrinterIndex_)
        StoredPrinterIndex_ = current;
    if (printer.Count() > 0) {
        ComboBox->SetItems(printer.Names());
        // An index outside the list selects the first row, for example a stored -1.
        // StoredPrinterIndex_ keeps its value, so PrintBtnChange sees the difference and saves the
        // printer then in use.
        const int selected =
            StoredPrinterIndex_ < 0 || StoredPrinterIndex_ >= printer.Count() ? 0 : StoredPrinterIndex_;
        ComboBox->SetItemIndex(selected);
        // Called directly so that the labels do not depend on SetItemIndex raising OnChange. If
        // the printer cannot be queried, the dialog still opens, and another printer can be
        // chosen.
        try {
            ComboBoxChange();
        } catch (const std::exception &e) {
            StatusLabel->setText(PrinterDlgText(12969).replace(QStringLiteral("%1"), ToQString(e.what())));
        }
    }
    PrintMode_ = printMode;
    if (printMode == 1) {
        setWindowTitle(PrinterDlgText(12950));
        PrintBtn->SetCaption(PrintButtonText_);
    } else {
        // Titled as the item that opens it: only the printer is set up here.
        setWindowTitle(PrinterDlgText(PrinterSetupTitle));
        PrintBtn->SetCaption(SetupButtonText_);
        PrintPanel->hide();
        NumPanel->hide();
    }
    // Must follow the mode and the hiding of the panels, because the layout is chosen from both.
    PlaceControls();
}

void TWOXPrinterDlg::ComboBoxChange()
{
    TPlatformPrinter &printer = PlatformPrinter();
    const int index = ComboBox->ItemIndex();
    if (index < 0 || index >= printer.Count())
        return;
    // The switch takes effect right away, not at the print button, and it comes before the query,
    // so it also holds when the query throws.
    printer.SetIndex(index);
    // Cleared before the query so that a printer that fails leaves the name empty, which keeps
    // EigenschaftenBtnClick from opening the page setup for it.
    PrinterName_.clear();
    const TPrinterStatus status = printer.Query(index);   // throws: the labels stay
    PrinterName_ = status.Name;
    StatusLabel->setText(ToQString(PrinterStatusText(status)));
    PrinterLabel->setText(ToQString(status.Driver));
    StandortLabel->setText(ToQString(status.Port));
}

void TWOXPrinterDlg::EigenschaftenBtnClick()
{
    if (PrinterName_.empty())
        return;
    // The page setup works on the shared printer device itself, not on a copy held by this dialog.
    QPageSetupDialog properties(&PlatformPrinter().Device(), this);
    properties.exec();
}

void TWOXPrinterDlg::EnablePageRange(bool all)
{
    FromPageEdit->setEnabled(!all);
    ToPageEdit->setEnabled(!all);
}

void TWOXPrinterDlg::SetPrintSettings(const TPrintJobSettings &settings)
{
    // GetPrintSettings writes -1 for both pages when all are printed; brought back here, that
    // shows as 1.
    FromPageEdit->setText(QString::number(std::max(1, settings.FromPage)));
    ToPageEdit->setText(QString::number(std::max(1, settings.ToPage)));
    if (settings.PrintAll) {
        PrintAllCheck->SetChecked(true);
        EnablePageRange(true);
    } else {
        PrintPageCheck->SetChecked(true);
        EnablePageRange(false);
    }
    SetCopies(settings.Copies);
    SortCheckBox->SetChecked(settings.Collate != 0);
    SortCheckBox->setEnabled(CopiesValue() > 1);
    // Sets the pictures even when SetChecked changed nothing and so might not signal.
    SortCheckBoxClick();
}

void TWOXPrinterDlg::GetPrintSettings(TPrintJobSettings &settings, int32_t lastPage)
{
    PlatformPrinter().SyncDevMode();
    settings.PrintAll = PrintAllCheck->Checked() ? 1 : 0;
    if (settings.PrintAll) {
        // With all pages chosen, -1 stands in both fields and the typed numbers are ignored.
        settings.FromPage = -1;
        settings.ToPage = -1;
    } else {
        settings.FromPage = std::max(1, DigitsValue(FromPageEdit));
        // std::clamp needs its upper bound not below the lower one, hence at least 1 even for a
        // lastPage of 0.
        settings.ToPage = std::clamp(DigitsValue(ToPageEdit), 1, std::max(1, lastPage));
        // The first page never passes the last. With 8 to 12 typed and a lastPage of 5, ToPage
        // becomes 5 and FromPage follows from 8 to 5, so one page is printed.
        settings.FromPage = std::min(settings.FromPage, settings.ToPage);
    }
    settings.Copies = CopiesValue();
    settings.Collate = SortCheckBox->Checked() ? 1 : 0;
}

int32_t TWOXPrinterDlg::CopiesValue() const
{
    // An empty field reads 0 and counts as one copy; a number above MaxPrintCopies counts as that
    // limit, though the field goes on showing what was typed.
    return std::clamp(DigitsValue(PrintNumberEdit), 1, MaxPrintCopies);
}

void TWOXPrinterDlg::SetCopies(int32_t copies)
{
    // Limiting here lets the arrow buttons simply add or subtract 1: at one copy the down arrow
    // leaves 1, at the maximum the up arrow leaves the maximum.
    copies = std::clamp(copies, 1, MaxPrintCopies);
    PrintNumberEdit->setText(QString::number(copies));
    SortCheckBox->setEnabled(copies > 1);
}

void TWOXPrinterDlg::nPageUpBttnClick()
{
    SetCopies(CopiesValue() + 1);
}

void TWOXPrinterDlg::nPageDownBttnClick()
{
    SetCopies(CopiesValue() - 1);
}

void TWOXPrinterDlg::SortCheckBoxClick()
{
    SortedImage->setVisible(SortCheckBox->Checked());
    UnSortedImage->setVisible(!SortCheckBox->Checked());
}

void TWOXPrinterDlg::PrintBtnChange()
{
    const int current = PlatformPrinter().Index();
    // Written only when the printer differs from the stored index; without a settings file the
    // choice lasts only in PlatformPrinter.
    if (current != StoredPrinterIndex_ && SettingsFile)
        SettingsFile->SetInteger(sidPrinterIndex, current);
}

void TWOXPrinterDlg::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

// ---- The page stacks ----

TPrintStackPicture::TPrintStackPicture(QWidget *parent, bool collated) : QWidget(parent), collated_(collated)
{
    // Clicks pass through the picture to the widget beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TPrintStackPicture::paintEvent(QPaintEvent *)
{
    // Three stacks of two sheets each, the sheets' numbers on them.
    TVcl_Canvas canvas(this);
    // The sheets are drawn in fixed colours, so the window colour decides between a light and a
    // dark pair.
    const bool dark = palette().color(QPalette::Window).lightness() < 128;
    const uint32_t ink = dark ? 0xE0E0E0 : 0x000000, paper = dark ? 0x505050 : 0xFFFFFF;
    const int w = width(), h = height();
    // The fractions refer to the unscaled size of 105 by 41, where a sheet is 22 by 28 and the
    // stacks are 36 apart. Multiplying before dividing keeps the integer results from collapsing
    // to 0.
    const int sheetW = w * 22 / 105, sheetH = h * 28 / 41, step = w * 36 / 105;
    canvas.SetFont("Arial", std::max(6, sheetH / 3), ink, 0);
    canvas.SetTextAlign(taCenter);
    canvas.SetBkMode(bkTransparent);
    for (int stack = 0; stack < 3; ++stack)
        for (int sheet = 1; sheet >= 0; --sheet) {
            // At the unscaled size the rear sheet sits 6 to the right of the front one and 6
            // higher, at y 4 against 10. The last stack's rear sheet ends at x 72 + 6 + 22 = 100,
            // inside the width of 105.
            const int x = stack * step + sheet * w * 6 / 105, y = (1 - sheet) * h * 6 / 41 + h * 4 / 41;
            canvas.SetPen(1, psSolid, ink);
            canvas.SetBrush(bsSolid, paper);
            canvas.Rectangle(x, y, x + sheetW, y + sheetH);
            // A collated stack is a copy (1 over 2), an uncollated one a page.
            const int number = collated_ ? sheet + 1 : stack + 1;
            canvas.TextOut(x + sheetW / 2, y + sheetH / 3, std::to_string(number));
        }
    canvas.EndPaint();
}
