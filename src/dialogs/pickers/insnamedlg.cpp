/*
 * Builds a small form that asks for a name, with an optional strip of pictures and optional
 * choices for how a new group is filled. The constructor places the controls in unscaled pixels,
 * wires their signals and then scales the form to the font. The caller sets the public fields and
 * calls SetMode before showing it, because showEvent reads those fields to fill the strip and fix
 * the height. Enter or OK ends it with result 1, Escape or Cancel with 2, and the answers stay in
 * the controls and SymbolIndex.
 */
#include "dialogs/pickers/insnamedlg.h"

#include "controls/edits/combobox.h"
#include "controls/controlstyle.h"
#include "controls/dialogs/dialogcolours.h"
#include "controls/panels/groupbox.h"
#include "controls/buttons/radiobttn.h"
#include "controls/buttons/textbttn.h"
#include "controls/widgethelpers.h"
#include "foundation/codepage.h"
#include "foundation/colors.h"
#include "foundation/globals.h"
#include "foundation/translate.h"
#include "platform/resources/symbolres.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>

namespace {

// Red sits in the lowest byte: 0xA0 is 160, 0x9D is 157 and 0x94 is 148.
constexpr uint32_t NameBorderColour = 0x949DA0;   // RGB 160, 157, 148
constexpr int NameFormWidth = 386;
constexpr int NameFormHeight = 224;
constexpr int GroupBox1Top = 6, GroupBox1Height = 107;
constexpr int CopyChoiceTop = 121, CopyChoiceHeight = 96;
constexpr int SymbolColumns = 10;
constexpr int SymbolRowHeight = 30;
constexpr int FamilySymbolCount = 17;
constexpr int DrumSetSymbolCount = 5;

// Window captions by mode.
constexpr int32_t NameModeCaptions[] = {7793, 8603, 8604, 8607, 8608, 8605, 8609};

}  // namespace

TInsNameDlg::TInsNameDlg(QWidget *owner) : QDialog(owner)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    ApplyDialogColours(*this);
    setFixedSize(NameFormWidth, NameFormHeight);

    GroupBox1 = new TC2_WOXGroupBox(this);
    GroupBox1->setGeometry(6, GroupBox1Top, 290, GroupBox1Height);
    GroupBox1->SetBorderColor(NameBorderColour);
    NameEdit = new QLineEdit(GroupBox1);
    NameEdit->setObjectName(QStringLiteral("NameEdit"));
    NameEdit->setGeometry(10, 20, 270, 21);
    SymbolListBox = new QListWidget(GroupBox1);
    SymbolListBox->setObjectName(QStringLiteral("SymbolListBox"));
    SymbolListBox->setGeometry(10, 45, 270, 42);
    SymbolListBox->setFlow(QListView::LeftToRight);
    SymbolListBox->setWrapping(false);
    SymbolListBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    SymbolListBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SymbolListBox->setUniformItemSizes(true);
    QPalette symbols = SymbolListBox->palette();
    symbols.setColor(QPalette::Base, palette().color(QPalette::Window));
    symbols.setColor(QPalette::Highlight, QColor(128, 128, 128));
    SymbolListBox->setPalette(symbols);
    // Any change of the row, by click or by key, is the chosen symbol.
    connect(SymbolListBox, &QListWidget::currentRowChanged, this, [this](int row) {
        // Row -1 is passed over, so clearing the list or selecting nothing keeps the caller's
        // SymbolIndex.
        if (row >= 0)
            SymbolIndex = row;
    });

    CopyChoice = new TC2_WOXGroupBox(this);
    CopyChoice->setGeometry(6, CopyChoiceTop, 290, CopyChoiceHeight);
    CopyChoice->SetBorderColor(NameBorderColour);
    leer = new TC2_RadioBttn(CopyChoice);
    leer->setObjectName(QStringLiteral("leer"));
    leer->setGeometry(12, 18, 200, 17);
    leer->SetChecked(true);
    GMBasis = new TC2_RadioBttn(CopyChoice);
    GMBasis->setObjectName(QStringLiteral("GMBasis"));
    GMBasis->setGeometry(12, 40, 200, 17);
    CopyFrom = new TC2_RadioBttn(CopyChoice);
    CopyFrom->setObjectName(QStringLiteral("CopyFrom"));
    CopyFrom->setGeometry(12, 64, 110, 17);
    ActGroup = new TC2_ComboBox(CopyChoice);
    ActGroup->setObjectName(QStringLiteral("ActGroup"));
    ActGroup->setGeometry(110, 62, 170, 21);
    connect(CopyFrom, &TC2_RadioBttn::OnClick, this, [this] {
        if (ActGroup->ItemIndex() >= 0 && ActGroup->ItemIndex() < int32_t(ActGroup->Items().size()))
            NameEdit->setText(ToQString(ActGroup->Items()[size_t(ActGroup->ItemIndex())]));
    });
    connect(ActGroup, &TC2_ComboBox::OnChange, this, [this] { ActGroupChange(); });

    OKBtn = new TC2_TextBttn(this);
    OKBtn->setGeometry(304, 12, 75, 25);
    CancelBtn = new TC2_TextBttn(this);
    CancelBtn->setGeometry(304, 44, 75, 25);
    CancelBtn->SetCancel(true);
    HelpBtn = new TC2_TextBttn(this);
    HelpBtn->setGeometry(304, 76, 75, 25);
    // OK gives 1, which is also QDialog::Accepted, but Cancel gives 2 and not QDialog::Rejected,
    // which is 0. A caller should therefore test for 1.
    connect(OKBtn, &TC2_TextBttn::OnClick, this, [this] { done(1); });
    connect(CancelBtn, &TC2_TextBttn::OnClick, this, [this] { done(2); });
    connect(HelpBtn, &TC2_TextBttn::OnClick, this, [] { ShowHelpPage("?11.4.1,a11,a11.4"); });
    scale_ = FontScale(font());
    // Must follow the last setGeometry, as the positions above are unscaled. scale_ is kept
    // because FillSymbols and showEvent work out sizes again later.
    ScaleForm(this, scale_);
    QWidget *const order[] = {NameEdit, SymbolListBox, leer, GMBasis, CopyFrom, ActGroup, OKBtn, CancelBtn, HelpBtn};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

TInsNameDlg::~TInsNameDlg() = default;

void TInsNameDlg::SetMode(uint8_t mode)
{
    // TranslateCaptions reads DialogMode, so it is stored first. Nothing else sets the captions:
    // assigning DialogMode directly leaves the old title.
    DialogMode = mode;
    TranslateCaptions();
}

void TInsNameDlg::TranslateCaptions()
{
    // A mode past the table's seven entries takes the first caption, the one for renaming.
    setWindowTitle(ToQString(TranslateE(NameModeCaptions[DialogMode < std::size(NameModeCaptions) ? DialogMode : 0])));
    GroupBox1->SetCaption(TranslateE(7792));
    NameForReaders(*SymbolListBox, 7792);
    CopyChoice->SetCaption(TranslateE(7794));
    leer->SetCaption(TranslateE(7795));
    GMBasis->SetCaption(TranslateE(7796));
    CopyFrom->SetCaption(TranslateE(7797) + ":");
    OKBtn->SetCaption(TranslateE(7100));
    CancelBtn->SetCaption(TranslateE(7101));
    HelpBtn->SetCaption(TranslateE(7106));
    QFont formFont = font();
    SetLanguageCharset(formFont, SettingsFile.get());
    setFont(formFont);
}

std::string TInsNameDlg::Name() const
{
    return FromQString(NameEdit->text());
}

bool TInsNameDlg::NameTyped() const
{
    // Qt sets this flag when the user edits the text and clears it in setText, so a name copied
    // from ActGroup does not count as typed.
    return NameEdit->isModified();
}

void TInsNameDlg::FillSymbols()
{
    SymbolListBox->clear();
    const int count = SymbolKind == 1 ? DrumSetSymbolCount : FamilySymbolCount;
    const int pictureScale = devicePixelRatio() > 1.0 ? 2 : 1;
    // At scale 1 the 270 pixel list gives 27 pixels a column, so the 5 drum-set pictures fit while
    // the 17 family ones need 459 and scroll sideways.
    const int columnWidth = SymbolListBox->width() / SymbolColumns;
    const int rowHeight = ScaledPixels(SymbolRowHeight, scale_);
    for (int i = 0; i < count; ++i) {
        const std::string name = SymbolKind == 1 ? DrumSymbName(i) : FamSymbName(i);
        auto *item = new QListWidgetItem(SymbolListBox);
        try {
            const QImage picture = LoadSymbolBitmap(name, pictureScale);
            item->setIcon(QIcon(QPixmap::fromImage(picture)));
            // The icon size belongs to the whole list, so the last picture loaded decides it for
            // every row.
            SymbolListBox->setIconSize(picture.deviceIndependentSize().toSize());
        } catch (const EResNotFound &) {
            // A missing picture leaves its row empty.
        }
        // Set even when the picture is missing, so that row i still stands for symbol i.
        item->setSizeHint(QSize(columnWidth, rowHeight));
    }
}

void TInsNameDlg::showEvent(QShowEvent *event)
{
    if (ShowSymbols) {
        FillSymbols();
        // Worked out from the unscaled 55 and 22 or 42, not from the present position, so showing
        // the dialog again does not shift the list.
        SymbolListBox->setGeometry(SymbolListBox->x(), ScaledPixels(55, scale_), SymbolListBox->width(),
                                   ScaledPixels(SymbolKind == 1 ? 22 : 42, scale_));
        SymbolListBox->show();
        // A preselection beyond the rows selects none and stays until the user picks one.
        const int32_t preselected = SymbolIndex;
        SymbolListBox->setCurrentRow(preselected >= 0 && preselected < SymbolListBox->count() ? preselected : -1);
        SymbolIndex = preselected;
        if (SymbolListBox->currentItem())
            SymbolListBox->scrollToItem(SymbolListBox->currentItem());
    } else {
        SymbolListBox->hide();
    }
    CopyChoice->setVisible(ShowCopyChoice);
    // At scale 1 this is 121 + 96 + 6 = 223 with the copy choices and 2 * 6 + 107 = 119 without
    // them.
    const int height = ShowCopyChoice ? CopyChoice->y() + CopyChoice->height() + GroupBox1->y()
                                      : 2 * GroupBox1->y() + GroupBox1->height();
    setFixedSize(width(), height);
    // Each showing goes back to the first group, so the caller must fill ActGroup beforehand and
    // cannot preselect another one.
    if (!ActGroup->Items().empty())
        ActGroup->SetItemIndex(0);
    NameEdit->setFocus();
    QDialog::showEvent(event);
}

void TInsNameDlg::ActGroupChange()
{
    if (!CopyFrom->Checked())
        CopyFrom->SetChecked(true);
    // The group's name replaces the text in NameEdit; a negative index leaves it alone.
    if (ActGroup->ItemIndex() >= 0 && ActGroup->ItemIndex() < int32_t(ActGroup->Items().size()))
        NameEdit->setText(ToQString(ActGroup->Items()[size_t(ActGroup->ItemIndex())]));
}

void TInsNameDlg::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        done(1);
        return;
    }
    // QDialog's own Escape handling would end with 0, while this matches CancelBtn.
    if (event->key() == Qt::Key_Escape) {
        done(2);
        return;
    }
    QDialog::keyPressEvent(event);
}
