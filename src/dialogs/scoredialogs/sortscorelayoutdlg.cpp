/*
 * Lets the user reorder and rename a song's arrangements on a private copy, which the caller reads
 * back through Order and Names; the song itself is not written here. Fill loads items_ and the
 * list box together. From then on row n of the list stands for items_[n], so a move has to change
 * both in the same way. Dragging, Ctrl with an arrow key and the name field all end in items_.
 */
#include "dialogs/scoredialogs/sortscorelayoutdlg.h"

#include "controls/controlstyle.h"
#include "controls/panels/groupbox.h"
#include "controls/lists/scrolllistbox.h"
#include "controls/buttons/textbttn.h"
#include "controls/widgethelpers.h"
#include "document/arrangement.h"
#include "document/song.h"
#include "foundation/codepage.h"
#include "foundation/translate.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

// The constructor points this at the newest dialog; being a QPointer, it turns null by itself when
// that dialog is destroyed.
QPointer<TSortScoreLayoutDlg> SortScoreLayoutDlg;

namespace {

constexpr uint32_t SortPanelBorder = 0x949DA0;
constexpr int32_t NameLabelText = 18900;

}   // namespace

TSortScoreLayoutDlg::TSortScoreLayoutDlg(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("SortScoreLayoutDlg"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(371, 409);
    MainPanel = new TC2_WOXPanel(this);
    MainPanel->SetBorderColor(SortPanelBorder);
    MainPanel->setGeometry(5, 5, 361, 401);
    ArrangeListBox = new TWOXScrollListBox(MainPanel);
    ArrangeListBox->setObjectName(QStringLiteral("ArrangeListBox"));
    NameForReaders(*ArrangeListBox, 8445);
    ArrangeListBox->setGeometry(8, 8, 153, 385);
    // The dialog sees the list's keys first, so Ctrl with an arrow can move an entry before the
    // list takes the key for itself.
    ArrangeListBox->installEventFilter(this);
    Label1 = new QLabel(ToQString(TranslateE(NameLabelText) + ":"), MainPanel);
    Label1->setGeometry(176, 8, 169, 16);
    NameEdit = new QLineEdit(MainPanel);
    NameEdit->setObjectName(QStringLiteral("NameEdit"));
    NameEdit->setGeometry(176, 24, 169, 21);
    Label1->setBuddy(NameEdit);
    OKBtn = new TC2_TextBttn(MainPanel);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setGeometry(253, 304, 92, 25);
    OKBtn->SetDefault(true);
    OKBtn->SetModalResult(QDialog::Accepted);
    CancelBtn = new TC2_TextBttn(MainPanel);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setGeometry(253, 334, 92, 25);
    CancelBtn->SetCancel(true);
    CancelBtn->SetModalResult(2);
    HelpBtn = new TC2_TextBttn(MainPanel);
    HelpBtn->setObjectName(QStringLiteral("HelpBtn"));
    HelpBtn->setGeometry(253, 364, 92, 25);
    setWindowTitle(ToQString(Translate(8445, "Notenauszüge sortieren")));
    OKBtn->SetCaption(TranslateE(7100));
    CancelBtn->SetCaption(TranslateE(7101));
    HelpBtn->SetCaption(Translate(7106, ".E."));
    connect(ArrangeListBox, &QListWidget::currentRowChanged, this, &TSortScoreLayoutDlg::ArrangeListBoxClick);
    connect(ArrangeListBox, &TWOXScrollListBox::OnItemMoved, this, &TSortScoreLayoutDlg::ArrangeListBoxItemMoved);
    // textEdited fires for typing but not for setText, so showing a row's name does not write the
    // shown form back into the item.
    connect(NameEdit, &QLineEdit::textEdited, this, &TSortScoreLayoutDlg::NameEditChange);
    connect(HelpBtn, &QPushButton::clicked, this, [] { ShowHelpPage("?3.3.13,a3,a3.3"); });
    SortScoreLayoutDlg = this;
    ScaleForm(this, FontScale(font()));
}

TSortScoreLayoutDlg::~TSortScoreLayoutDlg() = default;

void TSortScoreLayoutDlg::Fill(const TTapeSong &song)
{
    items_.clear();
    ArrangeListBox->clear();
    const int count = song.ArrangeList.Count();
    // With fewer than two there is nothing to sort, and Order and Names come back empty.
    if (count < 2)
        return;
    for (int i = 0; i < count; ++i) {
        const std::string &name = song.ArrangeList.Entry(i)->Name;
        // The first name takes the edits, the index remembers the place in the song, and the last
        // keeps the name as loaded.
        items_.push_back({name, i, name});
        ArrangeListBox->addItem(ToQString(ArrangementShownName(name)));
    }
}

std::vector<int32_t> TSortScoreLayoutDlg::Order() const
{
    // Entry n is the old song index of the arrangement now in row n: with the third of three moved
    // to the front the result is 2, 0, 1.
    std::vector<int32_t> order;
    for (const TArrangeItem &item : items_)
        order.push_back(item.SongIndex);
    return order;
}

std::vector<std::string> TSortScoreLayoutDlg::Names() const
{
    std::vector<std::string> names;
    for (const TArrangeItem &item : items_)
        names.push_back(item.Name);
    return names;
}

void TSortScoreLayoutDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (ArrangeListBox->count() > 0) {
        ArrangeListBox->setCurrentRow(0);
        // Called directly too, since currentRowChanged is not sent when row 0 is already current.
        ArrangeListBoxClick();
    }
}

void TSortScoreLayoutDlg::ArrangeListBoxClick()
{
    const int row = ArrangeListBox->currentRow();
    if (row >= 0 && row < int(items_.size()))
        NameEdit->setText(ToQString(ArrangementShownName(items_[size_t(row)].Name)));
}

void TSortScoreLayoutDlg::NameEditChange()
{
    const int row = ArrangeListBox->currentRow();
    if (row < 0 || row >= int(items_.size()))
        return;
    // An emptied name keeps the arrangement's old one; the full score's shown
    // name typed back is the name its file holds.
    TArrangeItem &item = items_[size_t(row)];
    const std::string text = FromQString(NameEdit->text());
    // The comparison uses Filled, which typing does not change, so the stored name returns even
    // after other text was typed in between.
    item.Name = text == ArrangementShownName(item.Filled) ? item.Filled : text;
    ArrangeListBox->item(row)->setText(NameEdit->text());
}

void TSortScoreLayoutDlg::ArrangeListBoxItemMoved()
{
    // A drag in copy mode moves too.
    if (!ArrangeListBox->Moved())
        return;
    const int from = ArrangeListBox->GetFromItem(), to = ArrangeListBox->GetToItem();
    if (from < 0 || to < 0 || from >= int(items_.size()) || to >= int(items_.size()))
        return;
    // The target is the final position, counted after the removal: moving 0 to 2 in A B C D gives
    // B C D, then B C A D. At most it is size - 1, the end of the shortened list, where inserting
    // is still valid.
    TArrangeItem moving = items_[size_t(from)];
    items_.erase(items_.begin() + from);
    items_.insert(items_.begin() + to, moving);
    // The rows follow after items_, so a row-change signal on the way reads the new order.
    ArrangeListBox->MoveItems();
}

void TSortScoreLayoutDlg::MoveEntry(int from, int to)
{
    if (from == to || from < 0 || to < 0 || from >= int(items_.size()) || to >= int(items_.size()))
        return;
    TArrangeItem moving = items_[size_t(from)];
    items_.erase(items_.begin() + from);
    items_.insert(items_.begin() + to, moving);
    // Taking the row out shifts the current row, and the signal would put a neighbour's name into
    // NameEdit. The moved entry is made current again below, so the field still fits it.
    const QSignalBlocker block(ArrangeListBox);
    QListWidgetItem *item = ArrangeListBox->takeItem(from);
    ArrangeListBox->insertItem(to, item);
    ArrangeListBox->setCurrentRow(to);
}

bool TSortScoreLayoutDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ArrangeListBox && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const int row = ArrangeListBox->currentRow();
        if (key->modifiers() == Qt::ControlModifier && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) &&
            row >= 0) {
            MoveEntry(row, key->key() == Qt::Key_Up ? row - 1 : row + 1);
            // Swallowed at either end of the list too, where MoveEntry refuses the target row and
            // nothing moves.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
