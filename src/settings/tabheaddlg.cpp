/*
 * Lets the user pick one character from the fixed set Chars, each row showing it as a glyph and as
 * a code. A caller can preselect with SelectChar and read the choice with SelectedChar. List rows
 * and Chars share their index, which painting and both of these methods rely on.
 */
#include "settings/tabheaddlg.h"
#include "controls/widgethelpers.h"
#include "dialogs/pickers/libraryrows.h"
#include "foundation/colors.h"
#include "foundation/generalfuncs.h"
#include "platform/canvas/canvas.h"
#include "settings/scoreoptionpage.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <string>

// The fill comes first because the line and texts are drawn over it. The separator sits at Bottom
// - 1 to stay inside the row.
void DrawHeadRow(TWOX_Canvas &canvas, const TRect &r, char c, bool selected, uint32_t background, uint32_t text)
{
    canvas.SetBrush(bsSolid, selected ? 0x006A6D6E : background);   // RGB 110, 109, 106
    canvas.FillRect(r);
    canvas.DrawLine(r.Left, r.Bottom - 1, r.Right, r.Bottom - 1, clBlack);
    canvas.SetBkMode(bkTransparent);
    canvas.SetTextAlign(taLeft | taBaseline);
    const QFont font = QApplication::font();
    // pointSize is -1 for a font sized in pixels, hence the lower limit of 1.
    canvas.SetFont(font.family().toStdString(), std::max(1, font.pointSize()), selected ? clWhite : text, 0);
    // The cast keeps codes above 127 positive where char is signed; 'n' gives "= n : 110".
    canvas.TextOut(r.Left + 20, r.Bottom - 4, "= " + std::string(1, c) + " : " + std::to_string(int(uint8_t(c))));
    canvas.SetFont("Vanto6", 14, selected ? clWhite : text, 0);
    canvas.TextOut(r.Left + 2, r.Bottom - 8, std::string(1, c));
}

TGriffschriftKopfDlg::TGriffschriftKopfDlg(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("GriffschriftKopfDlg"));
    auto *layout = new QVBoxLayout(this);
    HeaderList = new QListWidget(this);
    HeaderList->setObjectName(QStringLiteral("HeaderList"));
    for (char c : Chars)
        HeaderList->addItem(QString(QLatin1Char(c)));
    HeaderList->setItemDelegate(new TLibraryRowDelegate(
        HeaderList, RowHeight, [this](TWOX_Canvas &canvas, int row, const TRect &rect, bool selected) {
            // The palette is read at each painting, so a changed colour scheme is picked up.
            const QPalette &p = HeaderList->palette();
            DrawHeadRow(canvas, rect, Chars[size_t(row)], selected, WinFromColor(p.color(QPalette::Base)),
                        WinFromColor(p.color(QPalette::Text)));
        }));
    HeaderList->setFixedWidth(160);
    HeaderList->setMinimumHeight(8 * RowHeight);
    layout->addWidget(HeaderList);
    auto *buttons = new QHBoxLayout;
    OkBtn = new QPushButton(this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    CancelBtn = new QPushButton(this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    for (QPushButton *b : {OkBtn, CancelBtn}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // Keys go to the focused child first, so each child gets the filter. Controls added after this
    // loop would not have it.
    for (QWidget *child : findChildren<QWidget *>())
        child->installEventFilter(this);
    TranslateCaptions();
}

void TGriffschriftKopfDlg::TranslateCaptions()
{
    setWindowTitle(OptionText(13043));
    NameForReaders(*HeaderList, 13043);
    OkBtn->setText(OptionText(7100));
    CancelBtn->setText(OptionText(7101));
}

// A character outside Chars leaves the selection as it was.
void TGriffschriftKopfDlg::SelectChar(char c)
{
    const auto at = std::find(Chars.begin(), Chars.end(), c);
    if (at != Chars.end())
        HeaderList->setCurrentRow(int(at - Chars.begin()));
}

// Falls back to 'n' when no row is current or the current row is not selected, as the two states
// are separate in a list.
char TGriffschriftKopfDlg::SelectedChar() const
{
    const int row = HeaderList->currentRow();
    return row >= 0 && row < int(Chars.size()) && HeaderList->item(row)->isSelected() ? Chars[size_t(row)] : 'n';
}

// Returning true ends the key's handling, so Enter never reaches a button or the dialog's default
// handling. Shift+Enter moves the focus backwards.
bool TGriffschriftKopfDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter moves on as Tab does; the buttons stay for Space.
            focusNextPrevChild(!(key->modifiers() & Qt::ShiftModifier));
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            reject();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
