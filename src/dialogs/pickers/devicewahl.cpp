/*
 * Shows output devices as painted rows and couples the picked row with a typed name. The
 * constructor filters the library into RowDevice, and the list box keeps no rows of its own: it
 * paints, scrolls and hit-tests from that vector through its reference to the form. A click or an
 * arrow key goes through PickRow, which moves the selection and emits RowClicked; the form then
 * sets ChosenDevice and refreshes the OK button. A caller that wants a preselected row sets
 * ChosenDevice before the dialog is shown, because showEvent looks it up.
 */
#include "dialogs/pickers/devicewahl.h"

#include "controls/controlstyle.h"
#include "controls/dialogs/dialogcolours.h"
#include "controls/panels/groupbox.h"
#include "controls/dialogs/messagedlg.h"
#include "controls/buttons/textbttn.h"
#include "foundation/codepage.h"
#include "foundation/colors.h"
#include "foundation/generalfuncs.h"
#include "foundation/globals.h"
#include "foundation/translate.h"
#include "platform/canvas/surfaces.h"
#include "song/instruments/instrfamily.h"
#include "song/instruments/instrlib.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>

namespace {

// Colours hold blue in the high byte and red in the low one: 0xD8 is the blue 216, 0xE0 the red
// 224.
constexpr uint32_t ChooserColour = 0xD8DEE0;   // RGB 224, 222, 216
constexpr uint32_t ChooserBorder = 0x949DA0;   // RGB 160, 157, 148
// In design pixels; code that needs the real height asks RowHeight, which scales it with the font.
constexpr int DeviceRowHeight = 70;
constexpr size_t PortNameShown = 22;

}  // namespace

// The offsets are plain pixels and do not follow the font scale; the caller scales the position
// alone. Pen and brush stay changed afterwards.
void DrawPortPicture(TWOX_Canvas &canvas, int picture, int x, int y)
{
    canvas.SetPen(1, psSolid, 0);
    if (picture == 0) {
        // An external port: a five-pin socket.
        canvas.SetBrush(bsSolid, 0x404040);
        canvas.Ellipse(x + 6, y + 2, x + 37, y + 33);
        canvas.SetBrush(bsSolid, 0xFFFFFF);
        const int pins[5][2] = {{9, 17}, {12, 9}, {21, 7}, {30, 9}, {33, 17}};
        // Each pair is a pin's place before a shift of two pixels down: {21, 7} fills x + 19 to x
        // + 24 and y + 8 to y + 13, a dot five pixels wide.
        for (const auto &pin : pins)
            canvas.Ellipse(x + pin[0] - 2, y + pin[1] + 2, x + pin[0] + 3, y + pin[1] + 7);
        canvas.Rectangle(x + 18, y + 26, x + 25, y + 30);
    } else {
        // Any other output: a chip with its legs.
        canvas.SetBrush(bsSolid, 0x303030);
        canvas.Rectangle(x + 8, y + 6, x + 32, y + 30);
        // The legs sit at y + 10, 15, 20 and 25, inside the body's span of y + 6 to y + 30.
        for (int leg = 0; leg < 4; ++leg) {
            const int ly = y + 10 + leg * 5;
            canvas.DrawLine(x + 3, ly, x + 8, ly, 0);
            canvas.DrawLine(x + 32, ly, x + 37, ly, 0);
        }
        canvas.SetBrush(bsSolid, 0xFFFFFF);
        canvas.Ellipse(x + 11, y + 9, x + 15, y + 13);
    }
}

// ---- TDeviceListBox ----

TDeviceListBox::TDeviceListBox(TDeviceWahl &form, QWidget *parent) : QAbstractScrollArea(parent), form_(form)
{
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // update is overloaded, so qOverload<> selects the form without arguments, which repaints the
    // whole viewport.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(), qOverload<>(&QWidget::update));
}

// Painting, scrolling and the mouse hit test all divide or multiply by this height, so a row is
// found where it was drawn.
int TDeviceListBox::RowHeight() const
{
    return ScaledPixels(DeviceRowHeight, FontScale(font()));
}

// A row outside the list becomes -1. Otherwise the view scrolls just far enough to show the whole
// row: with 70-pixel rows and a viewport of 210 at offset 0, row 3 ends at 280 and the bar moves
// to 70. RowClicked is not emitted, so the form has to update itself after calling this.
void TDeviceListBox::SetCurrentRow(int row)
{
    current_ = row >= 0 && row < int(form_.RowDevice.size()) ? row : -1;
    if (current_ >= 0) {
        const int top = current_ * RowHeight();
        QScrollBar *bar = verticalScrollBar();
        if (top < bar->value())
            bar->setValue(top);
        else if (top + RowHeight() > bar->value() + viewport()->height())
            bar->setValue(top + RowHeight() - viewport()->height());
    }
    viewport()->update();
}

// Five rows of 70 in a viewport of 210 give a range of 0 to 140; rows that all fit give 0 to 0.
// This runs from resizeEvent alone, so a change to RowDevice while the list is visible would leave
// the old range standing.
void TDeviceListBox::UpdateScrollRange()
{
    const int total = int(form_.RowDevice.size()) * RowHeight();
    verticalScrollBar()->setRange(0, std::max(0, total - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(RowHeight());
}

void TDeviceListBox::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollRange();
}

// The ground and the dividing lines are drawn before the device is looked up, so a row without an
// output device still covers its area. Vertical places are relative to top, which may be negative
// for a row partly scrolled out.
void TDeviceListBox::PaintRow(TWOX_Canvas &canvas, int row, int top, int width)
{
    const double scale = FontScale(font());
    auto px = [scale](int design) { return ScaledPixels(design, scale); };
    const int height = RowHeight();
    // The chooser's grey on a light desktop; a dark one's fields and
    // selection. The names read on either.
    const TControlColors colours = ControlColors(this);
    const bool current = row == current_;
    const uint32_t ground = colours.Dark ? (current ? colours.Highlight : colours.Base)
                                         : (current ? clBtnShadow : ChooserColour);
    const uint32_t line = colours.Dark ? colours.Frame : 0;
    const uint32_t ink = colours.Dark ? (current ? colours.HighlightedText : colours.Text) : 0;
    canvas.SetPen(1, psSolid, 0);
    canvas.SetBrush(bsSolid, ground);
    canvas.FillRect({0, top, width, top + height});
    canvas.DrawLine(0, top + height - 1, width, top + height - 1, line);
    canvas.DrawLine(width - 1, top, width - 1, top + height, line);
    const TOutDevice *device = form_.DeviceOfRow(row);
    if (!device || !device->IsOutputType())
        return;
    // The target is 40 by 29 design pixels, the same as the piece copied, so at scale 1 the symbol
    // is not stretched.
    const QImage symbol = device->CreateSymbolBitmap();
    if (!symbol.isNull())
        canvas.StretchDraw({px(5), top + px(4), px(45), top + px(33)}, symbol.copy(0, 0, 40, 29));
    // Placed right below the symbol; at scale 1 the socket ends at 31 + 33 = 64, within the row's
    // 70 pixels.
    DrawPortPicture(canvas, form_.PortPicture(*device), px(5), top + px(31));
    canvas.SetFont(FromQString(font().family()), std::max(1, font().pointSize()),
                   ReadableOn(ink, ResolvedColor(ground, colours)), 0);
    canvas.SetBkMode(bkTransparent);
    // With bottom alignment the heights 22, 50 and 64 below are the lower edges of the three
    // texts.
    canvas.SetTextAlign(taLeft | taBottom);
    canvas.TextOut(px(48), top + px(22), device->DevName);
    canvas.TextOut(px(48), top + px(50), form_.PortLabel + ": ");
    canvas.TextOut(px(48), top + px(64), form_.PortName(*device).substr(0, PortNameShown));
    // The same canvas goes on to the next row, so the alignment is put back to left and top.
    canvas.SetTextAlign(taLeft | taTop);
}

// The area is filled first because the rows may end above the viewport's bottom edge.
void TDeviceListBox::paintEvent(QPaintEvent *)
{
    TVcl_Canvas canvas(viewport());
    const TControlColors colours = ControlColors(this);
    const uint32_t ground = colours.Dark ? colours.Base : ChooserColour;
    canvas.SetBrush(bsSolid, ground);
    canvas.SetPen(1, psClear, ground);
    canvas.FillRect({0, 0, viewport()->width(), viewport()->height()});
    const int offset = verticalScrollBar()->value();
    // Starts at the first row that is at least partly visible: at offset 100 with 70-pixel rows
    // that is row 1, drawn at top -30.
    for (int row = offset / RowHeight(); row < int(form_.RowDevice.size()); ++row) {
        const int top = row * RowHeight() - offset;
        if (top > viewport()->height())
            break;
        PaintRow(canvas, row, top, viewport()->width());
    }
}

// The common path for mouse and keys, and the one place that emits RowClicked. A row outside the
// list is ignored, so a click below the last row, Up on the first row or End in an empty list
// keeps the present choice.
void TDeviceListBox::PickRow(int row)
{
    if (row < 0 || row >= int(form_.RowDevice.size()))
        return;
    SetCurrentRow(row);
    emit RowClicked(row);
}

void TDeviceListBox::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    // The position is relative to the viewport, so the scroll offset is added first: y 50 at
    // offset 100 gives 150 / 70, row 2.
    PickRow((int(event->position().y()) + verticalScrollBar()->value()) / RowHeight());
}

void TDeviceListBox::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Up:
        // With nothing selected both Up and Down pick row 0; Down gets there by -1 + 1.
        PickRow(current_ < 0 ? 0 : current_ - 1);
        break;
    case Qt::Key_Down:
        PickRow(current_ + 1);
        break;
    case Qt::Key_Home:
        PickRow(0);
        break;
    case Qt::Key_End:
        PickRow(int(form_.RowDevice.size()) - 1);
        break;
    default:
        // Return and Escape are not used here and pass on to the dialog's keyPressEvent.
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

// ---- TDeviceWahl ----

TDeviceWahl::TDeviceWahl(const TInstrLib &library, const TPortList &ports, QWidget *owner)
    : QDialog(owner), library_(library), ports_(ports)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(349, 347);
    ApplyDialogColours(*this);
    C2_WOXPanel1 = new TC2_WOXPanel(this);
    C2_WOXPanel1->setGeometry(8, 8, 333, 296);
    C2_WOXPanel1->SetBorderColor(ChooserBorder);
    LabelSysexname = new QLabel(C2_WOXPanel1);
    LabelSysexname->setGeometry(10, 10, 310, 17);
    Sysexname = new QLineEdit(C2_WOXPanel1);
    Sysexname->setObjectName(QStringLiteral("Sysexname"));
    Sysexname->setGeometry(10, 28, 310, 21);
    Label2 = new QLabel(C2_WOXPanel1);
    Label2->setGeometry(10, 56, 310, 17);
    DeviceListBox = new TDeviceListBox(*this, C2_WOXPanel1);
    DeviceListBox->setObjectName(QStringLiteral("DeviceListBox"));
    DeviceListBox->setGeometry(10, 74, 310, 212);
    OKBtn = new TC2_TextBttn(this);
    OKBtn->setGeometry(100, 314, 75, 25);
    CancelBtn = new TC2_TextBttn(this);
    CancelBtn->setGeometry(183, 314, 75, 25);
    CancelBtn->SetCancel(true);
    HelpBtn = new TC2_TextBttn(this);
    HelpBtn->setGeometry(266, 314, 75, 25);
    connect(OKBtn, &TC2_TextBttn::OnClick, this, &TDeviceWahl::OKBtnClick);
    // The result is 3, as for Escape, while OK gives 1. The title bar's close button goes through
    // QDialog's reject and gives 0, so success is told by the 1.
    connect(CancelBtn, &TC2_TextBttn::OnClick, this, [this] { done(3); });
    connect(HelpBtn, &TC2_TextBttn::OnClick, this, [] { ShowHelpPage("?7.10.3_4,a7,a7.10"); });
    connect(DeviceListBox, &TDeviceListBox::RowClicked, this, &TDeviceWahl::DeviceListBoxClick);

    // Rows and library indices part as soon as a device is skipped: if the second of three is a
    // wave device, RowDevice is {0, 2}. The indices stay right as long as the library's device
    // list is not reordered while the dialog exists.
    for (int i = 0; i < library.DeviceCount(); ++i)
        if (const TDevice *device = library.Devices.Device(i); device && device->DevType < dtWave)
            RowDevice.push_back(i);

    setWindowTitle(ToQString(TranslateE(7520)));
    LabelSysexname->setText(ToQString(TranslateE(7521)));
    Label2->setText(ToQString(TranslateE(7522)));
    PortLabel = TranslateE(7523);
    OKBtn->SetCaption(TranslateE(7100));
    CancelBtn->SetCaption(TranslateE(7101));
    HelpBtn->SetCaption(TranslateE(7106));
    QFont formFont = font();
    SetLanguageCharset(formFont, SettingsFile.get());
    setFont(formFont);
    // All geometry above is in design pixels. The scale is read from the form's font, so the font
    // has to be set before this call.
    ScaleForm(this, FontScale(font()));
    setTabOrder(Sysexname, DeviceListBox);
    setTabOrder(DeviceListBox, OKBtn);
    setTabOrder(OKBtn, CancelBtn);
    setTabOrder(CancelBtn, HelpBtn);
}

TDeviceWahl::~TDeviceWahl() = default;

// Goes from the row to the library index and then to the device; a row of -1 gives nullptr, which
// clears the choice.
TOutDevice *TDeviceWahl::DeviceOfRow(int row) const
{
    if (row < 0 || row >= int(RowDevice.size()))
        return nullptr;
    return library_.Devices.OutDevice(RowDevice[size_t(row)]);
}

// A port number that is negative or past the end of the port list counts as not external and gets
// the chip.
int TDeviceWahl::PortPicture(const TOutDevice &device) const
{
    const bool known = device.DevPort >= 0 && size_t(device.DevPort) < ports_.Out.size();
    return known && !ports_.Out[size_t(device.DevPort)].Synthesizer ? 0 : 1;
}

// When the device's port number does not lead into the port list, the port name stored with the
// device is shown instead.
std::string TDeviceWahl::PortName(const TOutDevice &device) const
{
    if (device.DevPort >= 0 && size_t(device.DevPort) < ports_.Out.size())
        return ports_.Out[size_t(device.DevPort)].Name;
    return device.DevSzPName;
}

std::string TDeviceWahl::SysexName() const
{
    return FromQString(Sysexname->text());
}

void TDeviceWahl::showEvent(QShowEvent *event)
{
    int row = -1;
    // The preselection is matched by name, not by pointer, and the first row of that name wins.
    // ChosenDevice itself keeps the caller's pointer until a row is picked.
    for (size_t i = 0; i < RowDevice.size() && ChosenDevice; ++i)
        if (DeviceOfRow(int(i))->DevName == ChosenDevice->DevName) {
            row = int(i);
            break;
        }
    DeviceListBox->SetCurrentRow(row);
    // SetCurrentRow emits nothing, so the button has to be refreshed here.
    UpdateOk();
    Sysexname->setFocus();
    QDialog::showEvent(event);
}

void TDeviceWahl::DeviceListBoxClick(int row)
{
    ChosenDevice = DeviceOfRow(row);
    UpdateOk();
}

// Has to be called after the row or ChosenDevice changes, since neither change reaches the button
// by itself.
void TDeviceWahl::UpdateOk()
{
    // A preselected device that is not listed is no choice.
    OKBtn->setEnabled(DeviceListBox->CurrentRow() >= 0 && ChosenDevice);
}

void TDeviceWahl::OKBtnClick()
{
    // The Return key calls this directly, past the disabled button. An enabled button also means
    // that a device is chosen, which the checks below rely on when they use the pointer.
    if (!OKBtn->isEnabled())
        return;
    const std::string name = SysexName();
    int32_t refusal = 0;
    if (name.empty())
        refusal = 7524;
    else if (ChosenDevice->CountFamiliesOfType(ftSysex) == 0)
        refusal = 7525;
    else if (ChosenDevice->FindItemByName(ftSysex, name))
        refusal = 7526;
    // The checks run in order and the first failure is the one reported. The name is selected
    // whole, so typing replaces it.
    if (refusal) {
        ShowMessageBox(this, TranslateE(12150), TranslateE(refusal), 0);
        Sysexname->setFocus();
        Sysexname->selectAll();
        return;
    }
    done(1);
}

// Handled here before QDialog sees the keys: its own Escape would end with 0 instead of 3, and
// Return has to run the checks in OKBtnClick.
void TDeviceWahl::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        OKBtnClick();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        done(3);
        return;
    }
    QDialog::keyPressEvent(event);
}
