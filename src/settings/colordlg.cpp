/*
 * A modal colour picker that combines a grid of fixed colours, three channel bars and a preview
 * panel. Callers use PickColour, which fills the dialog, places it beside the anchor, runs it and
 * hands back the colour only on acceptance. A grid choice or a bar movement ends in SetColor,
 * which holds the current colour and brings the bars, numbers and panel into line with it.
 * SetColor does not touch the grid's selection, so the marked cell is the last one picked there,
 * not necessarily the current colour.
 */
#include "settings/colordlg.h"

#include "controls/buttons/bitbttn.h"
#include "controls/edits/colorgrid.h"
#include "controls/controlstyle.h"
#include "foundation/codepage.h"
#include "foundation/colors.h"
#include "foundation/translate.h"
#include "platform/canvas/canvas.h"
#include "platform/canvas/surfaces.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace {

// Serves as the row count too: the size hint, the mouse test and the keys all assume a square
// grid. TColorGrid::CellCount therefore has to match 4 * 4 = 16 cells.
constexpr int GridColumns = 4;
constexpr int GridCell = 22;

// The range matches one colour byte, which lets BarChanged cast the value to uint8_t without loss.
QSlider *ChannelBar(QWidget *parent, const char *name)
{
    auto *bar = new QSlider(Qt::Horizontal, parent);
    bar->setObjectName(QLatin1String(name));
    bar->setRange(0, 255);
    bar->setPageStep(16);
    bar->setFocusPolicy(Qt::StrongFocus);
    bar->setMinimumWidth(160);
    return bar;
}

QLabel *ValueLabel(QWidget *parent, const char *name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Reserves four digits, one more than ChannelText normally produces, so the layout does not
    // shift as the numbers change.
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QStringLiteral("0000")));
    return label;
}

// The value right-aligned in three characters.
QString ChannelText(int value)
{
    return QStringLiteral("%1").arg(value, 3);
}

}  // namespace

TDlgColorGrid::TDlgColorGrid(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

uint32_t TDlgColorGrid::CellColor(int index)
{
    // The sixteen colours are those of the program's colour grid.
    return TColorGrid::ColorGridColor(index);
}

// An invalid index changes nothing and sends no signal. Choosing the cell already selected still
// emits Changed, so a click on it brings its colour back after the bars have been moved.
void TDlgColorGrid::SetForegroundIndex(int index)
{
    if (index < 0 || index >= TColorGrid::CellCount)
        return;
    index_ = index;
    update();
    emit Changed(index);
}

QSize TDlgColorGrid::sizeHint() const
{
    // The added pixel leaves room for the selection outline, which runs past its cell. For cell 3,
    // right() is 66 + 22 - 1 = 87 and the outline goes to 89, exactly the width 4 * 22 + 1.
    return {GridColumns * GridCell + 1, GridColumns * GridCell + 1};
}

QRect TDlgColorGrid::CellRect(int index) const
{
    // Cells run row by row: index 6 is column 2, row 1, so its corner is at (44, 22).
    return {(index % GridColumns) * GridCell, (index / GridColumns) * GridCell, GridCell, GridCell};
}

void TDlgColorGrid::paintEvent(QPaintEvent *)
{
    TVcl_Canvas canvas(this);
    Paint(canvas, ControlColors(this));
}

void TDlgColorGrid::Paint(TWOX_Canvas &canvas, const TControlColors &colours) const
{
    for (int i = 0; i < TColorGrid::CellCount; ++i) {
        const QRect cell = CellRect(i);
        canvas.SetPen(1, psSolid, colours.Frame);
        canvas.SetBrush(bsSolid, TColorGrid::ColorGridColor(i));
        canvas.Rectangle(cell.left() + 2, cell.top() + 2, cell.right(), cell.bottom());
    }
    // The clear brush keeps the outlines from filling over the colours. They come after all the
    // cells because the selection outline reaches into neighbouring cells, which would otherwise
    // paint over it.
    canvas.SetBrush(bsClear, colours.Window);
    if (index_ >= 0) {
        const QRect cell = CellRect(index_);
        canvas.SetPen(2, psSolid, colours.Highlight);
        canvas.Rectangle(cell.left() + 1, cell.top() + 1, cell.right() + 2, cell.bottom() + 2);
    }
    if (hasFocus()) {
        canvas.SetPen(1, psDot, colours.WindowText);
        canvas.Rectangle(0, 0, width(), height());
    }
}

void TDlgColorGrid::mousePressEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    const int column = p.x() / GridCell, row = p.y() / GridCell;
    // The sign tests are needed because integer division rounds toward zero, so x = -5 would count
    // as column 0. The upper limits reject the extra edge pixel: 88 / 22 is 4, past the last
    // column.
    if (p.x() >= 0 && p.y() >= 0 && column < GridColumns && row < GridColumns)
        SetForegroundIndex(row * GridColumns + column);
}

void TDlgColorGrid::keyPressEvent(QKeyEvent *event)
{
    // With nothing selected, the keys start from cell 0, so Right then selects cell 1. Movement
    // stops at the edges and does not wrap to the next row.
    const int current = std::max(index_, 0);
    int column = current % GridColumns, row = current / GridColumns;
    switch (event->key()) {
    case Qt::Key_Left: column = std::max(column - 1, 0); break;
    case Qt::Key_Right: column = std::min(column + 1, GridColumns - 1); break;
    case Qt::Key_Up: row = std::max(row - 1, 0); break;
    case Qt::Key_Down: row = std::min(row + 1, GridColumns - 1); break;
    case Qt::Key_Home: row = column = 0; break;
    case Qt::Key_End: row = column = GridColumns - 1; break;
    // Other keys go to the base class, which ignores them, so they travel on to the dialog and
    // Enter and Escape keep working there.
    default: QWidget::keyPressEvent(event); return;
    }
    SetForegroundIndex(row * GridColumns + column);
}

// When set, it replaces exec() in PickColour. It receives the dialog already filled and
// positioned, and must return QDialog::Accepted for the colour to be taken.
std::function<int(TDlg_Color &)> TDlg_Color::RunDialog;

TDlg_Color::TDlg_Color(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Dlg_Color"));
    setWindowTitle(ToQString(TranslateE(7470)));
    auto *layout = new QVBoxLayout(this);

    BackColorFrame = new QGroupBox(ToQString(TranslateE(7471)), this);
    BackColorFrame->setObjectName(QStringLiteral("BackColorFrame"));
    auto *frame = new QHBoxLayout(BackColorFrame);
    ColorGrid = new TDlgColorGrid(BackColorFrame);
    ColorGrid->setObjectName(QStringLiteral("ColorGrid"));
    ColorGrid->setAccessibleName(ToQString(TranslateE(7471)));
    frame->addWidget(ColorGrid, 0, Qt::AlignTop);

    auto *bars = new QGridLayout;
    ScrollRed = ChannelBar(BackColorFrame, "ScrollRed");
    ScrollGreen = ChannelBar(BackColorFrame, "ScrollGreen");
    ScrollBlue = ChannelBar(BackColorFrame, "ScrollBlue");
    LabelRed = ValueLabel(BackColorFrame, "LabelRed");
    LabelGreen = ValueLabel(BackColorFrame, "LabelGreen");
    LabelBlue = ValueLabel(BackColorFrame, "LabelBlue");
    redLabel = new QLabel(ToQString(TranslateE(7474)), BackColorFrame);
    redLabel->setObjectName(QStringLiteral("redLabel"));
    greenLabel = new QLabel(ToQString(TranslateE(7473)), BackColorFrame);
    greenLabel->setObjectName(QStringLiteral("greenLabel"));
    blueLabel = new QLabel(ToQString(TranslateE(7472)), BackColorFrame);
    blueLabel->setObjectName(QStringLiteral("blueLabel"));
    // Each row is caption, bar, value. The loop casts the first entry to QLabel, so the caption
    // must stay in front.
    const std::array<std::array<QWidget *, 3>, 3> rows = {{{redLabel, ScrollRed, LabelRed},
                                                            {greenLabel, ScrollGreen, LabelGreen},
                                                            {blueLabel, ScrollBlue, LabelBlue}}};
    for (int r = 0; r < 3; ++r) {
        static_cast<QLabel *>(rows[size_t(r)][0])->setBuddy(rows[size_t(r)][1]);
        // The bar takes its caption as accessible name, without the & that marks the shortcut
        // letter.
        rows[size_t(r)][1]->setAccessibleName(static_cast<QLabel *>(rows[size_t(r)][0])->text().remove(u'&'));
        for (int c = 0; c < 3; ++c)
            bars->addWidget(rows[size_t(r)][size_t(c)], r, c);
    }
    ColorPanel = new QWidget(BackColorFrame);
    ColorPanel->setObjectName(QStringLiteral("ColorPanel"));
    // Without this the panel would not paint its Window palette colour, which is how SetColor
    // shows the preview.
    ColorPanel->setAutoFillBackground(true);
    ColorPanel->setMinimumHeight(28);
    bars->addWidget(ColorPanel, 3, 0, 1, 3);
    frame->addLayout(bars);
    layout->addWidget(BackColorFrame);

    auto *buttons = new QHBoxLayout;
    OkBtn = new TC2_BitBttn(this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    OkBtn->SetCaption(Translate(7100, "OK"));
    OkBtn->setDefault(true);
    CancelBtn = new TC2_BitBttn(this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->SetCaption(Translate(7101, "&Cancel"));
    buttons->addStretch();
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);

    connect(OkBtn, &TC2_BitBttn::OnClick, this, [this] { done(QDialog::Accepted); });
    connect(CancelBtn, &TC2_BitBttn::OnClick, this, [this] { done(QDialog::Rejected); });
    connect(ScrollRed, &QSlider::valueChanged, this, [this] { ScrollRedChange(); });
    connect(ScrollGreen, &QSlider::valueChanged, this, [this] { ScrollGreenChange(); });
    connect(ScrollBlue, &QSlider::valueChanged, this, [this] { ScrollBlueChange(); });
    connect(ColorGrid, &TDlgColorGrid::Changed, this, [this] { ColorGridChange(); });
    setTabOrder(ColorGrid, ScrollRed);
    setTabOrder(ScrollRed, ScrollGreen);
    setTabOrder(ScrollGreen, ScrollBlue);
    setTabOrder(ScrollBlue, OkBtn);
    setTabOrder(OkBtn, CancelBtn);
    // Gives the bars, numbers and panel a common starting state; it needs all of them to exist
    // already.
    SetColor(RgbColor(0, 0, 0));
}

void TDlg_Color::SetColor(uint32_t colour)
{
    // System colours are resolved to a plain RGB value first, since the mask below keeps only the
    // low 24 bits.
    if (IsSystemColor(colour))
        colour = WinFromColor(ColorFromWin(colour));
    colour_ = colour & 0xFFFFFF;
    QPalette p = ColorPanel->palette();
    p.setColor(QPalette::Window, ColorFromWin(colour_));
    ColorPanel->setPalette(p);
    const std::array<std::pair<QSlider *, QLabel *>, 3> channels = {
        {{ScrollRed, LabelRed}, {ScrollGreen, LabelGreen}, {ScrollBlue, LabelBlue}}};
    const std::array<int, 3> values = {RedOf(colour_), GreenOf(colour_), BlueOf(colour_)};
    for (size_t i = 0; i < channels.size(); ++i) {
        // Unblocked, setValue would call back into SetColor through BarChanged while the other
        // bars still hold old values: going from black to (10, 20, 30), the first step would set
        // (10, 0, 0).
        const QSignalBlocker block(channels[i].first);
        channels[i].first->setValue(values[i]);
        channels[i].second->setText(ChannelText(values[i]));
    }
}

// Rebuilds the colour from all three bars, so it makes no difference which one moved.
void TDlg_Color::BarChanged()
{
    SetColor(RgbColor(uint8_t(ScrollRed->value()), uint8_t(ScrollGreen->value()), uint8_t(ScrollBlue->value())));
}

void TDlg_Color::ScrollRedChange() { BarChanged(); }
void TDlg_Color::ScrollGreenChange() { BarChanged(); }
void TDlg_Color::ScrollBlueChange() { BarChanged(); }

void TDlg_Color::ColorGridChange()
{
    SetColor(TDlgColorGrid::CellColor(ColorGrid->ForegroundIndex()));
}

// Puts the dialog's bottom right corner at the anchor's top left, then shifts it onto the screen.
// An empty screen rectangle means no limits are known, and the position stays as computed.
QPoint TDlg_Color::PositionAtAnchor(const QRect &anchor, const QSize &size, const QRect &screen)
{
    QPoint p(anchor.left() - size.width(), anchor.top() - size.height());
    if (screen.isEmpty())
        return p;
    // right() is the last pixel inside, hence the + 1: on a screen from 0 to 1919, a dialog 300
    // wide gets at most x = 1620. The outer max wins, so a dialog larger than the screen keeps its
    // top left corner visible.
    p.setX(std::max(screen.left(), std::min(p.x(), screen.right() + 1 - size.width())));
    p.setY(std::max(screen.top(), std::min(p.y(), screen.bottom() + 1 - size.height())));
    return p;
}

// The colour passed in is the starting value and is overwritten only on acceptance; after a cancel
// it is unchanged and the result is false. A null anchor gives a dialog without parent or
// placement.
bool TDlg_Color::PickColour(QWidget *anchor, uint32_t &colour)
{
    TDlg_Color dlg(anchor ? anchor->window() : nullptr);
    dlg.SetColor(colour);
    // The size must be settled before the move, because the position is calculated from it.
    dlg.adjustSize();
    if (anchor) {
        const QRect at(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
        const QScreen *screen = anchor->screen();
        dlg.move(PositionAtAnchor(at, dlg.size(), screen ? screen->availableGeometry() : QRect()));
    }
    const int result = RunDialog ? RunDialog(dlg) : dlg.exec();
    if (result != QDialog::Accepted)
        return false;
    colour = dlg.Color();
    return true;
}
