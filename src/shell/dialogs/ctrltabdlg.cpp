/*
 * Shows recovery entries in a list that paints its own rows, and lets the user pick some of them.
 * SetSongList fills the list and selects the first row; paintEvent sends each visible row to
 * DrawItem, which splits the entry at its percent sign and asks PathColumn where the second part
 * begins. The dialog's result tells which answer was given, and SelectedRows tells which entries
 * it applies to.
 */
#include "shell/dialogs/ctrltabdlg.h"
#include "controls/dialogs/dialogcolours.h"

#include "controls/controlstyle.h"
#include "controls/flatpaint.h"
#include "controls/buttons/textbttn.h"
#include "controls/widgethelpers.h"
#include "foundation/codepage.h"
#include "foundation/generalfuncs.h"
#include "foundation/globals.h"
#include "foundation/translate.h"
#include "platform/canvas/surfaces.h"

#include <QApplication>
#include <QLabel>
#include <QPaintEvent>

#include <algorithm>

// Set by showEvent; being a QPointer, it turns null by itself when the dialog is destroyed.
QPointer<TCtrlTabDlg> CtrlTabDlg;

// Uniform item sizes let Qt measure one item for all, which holds because SetSongList gives each
// item the same height.
TRecoveryListBox::TRecoveryListBox(QWidget *parent) : TWOXScrollListBox(parent)
{
    setObjectName(QStringLiteral("SongListBox"));
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setUniformItemSizes(true);
}

void TRecoveryListBox::DrawItem(TWOX_Canvas &canvas, int index, const TRect &rect, bool selected)
{
    if (index < 0 || index >= count())
        return;
    const TControlColors colours = ControlColors(this);
    const uint32_t back = selected ? colours.Highlight : colours.Base;
    canvas.SetBrush(bsSolid, back);
    canvas.FillRect(rect);
    // The font must be set before PathColumn is called below, since that measures with the
    // canvas's current font.
    SetControlFont(canvas, ControlFont(font()), ReadableOn(selected ? colours.HighlightedText : colours.Text, back));
    canvas.SetBrush(bsClear, back);
    canvas.SetBkMode(bkTransparent);
    canvas.SetTextAlign(taLeft | taBaseline);
    const std::string entry = FromQString(item(index)->text());
    // The split is at the first percent sign, so later ones stay in the path. An entry without one
    // is drawn whole at the left.
    const size_t mark = entry.find('%');
    const int32_t baseline = rect.Bottom - 4;
    canvas.TextOut(rect.Left + 4, baseline, entry.substr(0, mark));
    if (mark != std::string::npos)
        canvas.TextOut(rect.Left + PathColumn(canvas), baseline, entry.substr(mark + 1));
}

int32_t TRecoveryListBox::PathColumn(TWOX_Canvas &canvas) const
{
    // The paths start after the widest date of the list, at 120 at least.
    int32_t widest = 0;
    // Measures all rows, not just the visible ones, so the column does not shift while scrolling.
    for (int row = 0; row < count(); ++row) {
        const std::string entry = FromQString(item(row)->text());
        widest = std::max(widest, canvas.TextWidth(std::string_view(entry).substr(0, entry.find('%'))));
    }
    // Left margin 4, widest date, gap 12: a width of 100 gives 116 and is raised to 120, while 130
    // gives 146.
    return std::max<int32_t>(120, 4 + widest + 12);
}

void TRecoveryListBox::paintEvent(QPaintEvent *event)
{
    TVcl_Canvas canvas(viewport());
    const TControlColors colours = ControlColors(this);
    const QRect area = event->rect();
    canvas.SetBrush(bsSolid, colours.Base);
    // QRect's right and bottom lie inside the area while TRect's lie just past it, hence the added
    // 1. The ground is filled first because the rows may not cover the whole area.
    canvas.FillRect(TRect{area.left(), area.top(), area.right() + 1, area.bottom() + 1});
    for (int row = 0; row < count(); ++row) {
        const QRect r = visualItemRect(item(row));
        if (r.intersects(area))
            DrawItem(canvas, row, TRect{r.left(), r.top(), r.right() + 1, r.top() + ItemHeight},
                     item(row)->isSelected());
    }
}

constexpr int32_t RecoveryCaption = 16301;

TCtrlTabDlg::TCtrlTabDlg(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("CtrlTabDlg"));
    ApplyDialogColours(*this);
    resize(560, 260);
    QFont font = this->font();
    SetLanguageCharset(font, SettingsFile.get());
    setFont(font);

    InfoLabel = new QLabel(this);
    InfoLabel->setObjectName(QStringLiteral("InfoLabel"));
    InfoLabel->setGeometry(12, 10, 536, 20);
    InfoLabel->setText(ToQString(Translate(14176, "The program did not end properly. Reconstruct the files?")));
    setWindowTitle(ToQString(TranslateE(RecoveryCaption)));
    SongListBox = new TRecoveryListBox(this);
    SongListBox->setGeometry(12, 36, 536, 170);
    InfoLabel->setBuddy(SongListBox);
    NameForReaders(*SongListBox, RecoveryCaption);
    OKBtn = new TC2_TextBttn(this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setGeometry(284, 218, 84, 28);
    // Open is 1 and Discard 2, while Cancel goes through reject, whose 0 equals Keep; the enum's
    // values must stay matched to Qt's results.
    OKBtn->SetModalResult(Open);
    OKBtn->SetDefault(true);
    OKBtn->SetCaption(Translate(7100, "OK"));
    CancelBtn = new TC2_TextBttn(this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setGeometry(374, 218, 84, 28);
    connect(CancelBtn, &TC2_BitBttn::OnClick, this, &QDialog::reject);
    CancelBtn->SetCaption(TranslateE(7101));
    HelpBtn = new TC2_TextBttn(this);
    HelpBtn->setObjectName(QStringLiteral("HelpBtn"));
    HelpBtn->setGeometry(464, 218, 84, 28);
    HelpBtn->SetCaption(TranslateE(7106));
    DiscardBtn = new TC2_TextBttn(this);
    DiscardBtn->setObjectName(QStringLiteral("DiscardBtn"));
    DiscardBtn->setGeometry(12, 218, 110, 28);
    DiscardBtn->SetModalResult(Discard);
    DiscardBtn->SetCaption(TranslateE(12996));
    // Each call places the second widget after the first, so the order is built as a chain;
    // Discard comes last although it stands at the far left.
    setTabOrder(SongListBox, OKBtn);
    setTabOrder(OKBtn, CancelBtn);
    setTabOrder(CancelBtn, HelpBtn);
    setTabOrder(HelpBtn, DiscardBtn);
}

void TCtrlTabDlg::SetSongList(const std::vector<std::string> &entries)
{
    SongListBox->SetItems(entries);
    // The hint must equal the height paintEvent draws with, or rows would overlap or leave gaps.
    for (int i = 0; i < SongListBox->count(); ++i)
        SongListBox->item(i)->setSizeHint(QSize(0, TRecoveryListBox::ItemHeight));
    if (SongListBox->count() > 0)
        SongListBox->setCurrentRow(0);
}

// Walks the rows from the top, so the numbers ascend whatever order the user clicked in; with
// nothing selected the result is empty.
std::vector<int> TCtrlTabDlg::SelectedRows() const
{
    std::vector<int> rows;
    for (int i = 0; i < SongListBox->count(); ++i)
        if (SongListBox->item(i)->isSelected())
            rows.push_back(i);
    return rows;
}

void TCtrlTabDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (parentWidget()) {
        const QRect owner = parentWidget()->window()->geometry();
        // Centres on the owner's window: for one at 100,100 sized 800 by 600 the centre is
        // 499,399, and a 560 by 260 dialog moves to 220,270.
        move(owner.center() - rect().center());
    }
    CtrlTabDlg = this;
    SongListBox->setFocus();
}
