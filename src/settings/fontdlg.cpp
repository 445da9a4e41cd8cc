/*
 * Lets the user change one font as a face, a displayed size, four style toggles and an optional
 * line spacing, with a live sample. The caller runs Setup first, then SetStyle and whichever of
 * ShowSpacing or ShowSizeAndStyle it needs, executes the dialog, and reads the result through
 * Face, StoredSize, Style and SpacingValue once it was accepted. face_ and size_ carry the stored
 * values, while style and spacing live in the widgets alone. A cancelled dialog may already have
 * changed face_, so its results count only after OK.
 */
#include "settings/fontdlg.h"
#include "controls/edits/fontcombobox.h"
#include "foundation/codepage.h"
#include "foundation/fontsetting.h"
#include "foundation/globals.h"
#include "foundation/translate.h"
#include "platform/canvas/musicfaces.h"
#include "settings/scoreoptionpage.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

TFontV6Dlg::TFontV6Dlg(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FontV6Dlg"));
    auto *layout = new QVBoxLayout(this);
    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    layout->addWidget(GroupBox1);
    auto *grid = new QGridLayout(GroupBox1);
    FontComboBox2 = new TFontComboBox(GroupBox1);
    FontComboBox2->setObjectName(QStringLiteral("FontComboBox2"));
    FontComboBox2->CreateWnd();
    grid->addWidget(FontComboBox2, 0, 0, 1, 4);
    LSize = new QLabel(GroupBox1);
    LSize->setObjectName(QStringLiteral("LSize"));
    ValueSpin = new QSpinBox(GroupBox1);
    ValueSpin->setObjectName(QStringLiteral("ValueSpin"));
    // Setup's value is clamped to this range, so a stored size of 0 shows as 1.
    ValueSpin->setRange(1, 60);
    grid->addWidget(LSize, 1, 0);
    grid->addWidget(ValueSpin, 1, 1);
    LAbstand = new QLabel(GroupBox1);
    LAbstand->setObjectName(QStringLiteral("LAbstand"));
    AbstandSpin = new QSpinBox(GroupBox1);
    AbstandSpin->setObjectName(QStringLiteral("AbstandSpin"));
    // A spacing outside 20 to 1000 is clamped on the way in, and SpacingValue then returns the
    // clamped number.
    AbstandSpin->setRange(20, 1000);
    AbstandSpin->setValue(100);
    grid->addWidget(LAbstand, 1, 2);
    grid->addWidget(AbstandSpin, 1, 3);
    LStyle = new QLabel(GroupBox1);
    LStyle->setObjectName(QStringLiteral("LStyle"));
    grid->addWidget(LStyle, 2, 0);
    auto *styles = new QHBoxLayout;
    const auto toggle = [this, styles](const char *name, const QString &text) {
        auto *b = new QToolButton(GroupBox1);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setCheckable(true);
        b->setFocusPolicy(Qt::StrongFocus);
        b->setFixedSize(28, 24);
        styles->addWidget(b);
        // SetStyle also reaches this through setChecked, so each button it changes redraws the
        // sample; nothing may toggle a button before TestText exists.
        connect(b, &QToolButton::toggled, this, &TFontV6Dlg::UpdateSample);
        return b;
    };
    FettBtn = toggle("FettBtn", QStringLiteral("F"));
    KursivBtn = toggle("KursivBtn", QStringLiteral("K"));
    UnterBtn = toggle("UnterBtn", QStringLiteral("&U"));
    FrameBtn = toggle("FrameBtn", QStringLiteral("R"));
    QFont bold = FettBtn->font();
    bold.setBold(true);
    FettBtn->setFont(bold);
    QFont italic = KursivBtn->font();
    italic.setItalic(true);
    KursivBtn->setFont(italic);
    QFont underline = UnterBtn->font();
    underline.setUnderline(true);
    UnterBtn->setFont(underline);
    FettBtn->setAccessibleName(QStringLiteral("bold"));
    KursivBtn->setAccessibleName(QStringLiteral("italic"));
    UnterBtn->setAccessibleName(QStringLiteral("underline"));
    FrameBtn->setAccessibleName(QStringLiteral("frame"));
    styles->addStretch();
    grid->addLayout(styles, 2, 1, 1, 3);
    TestText = new QLabel(QStringLiteral("abcdefg   ABCDEFG"), GroupBox1);
    TestText->setObjectName(QStringLiteral("TestText"));
    TestText->setFrameShape(QFrame::StyledPanel);
    TestText->setMinimumHeight(70);
    TestText->setMaximumWidth(360);
    grid->addWidget(TestText, 3, 0, 1, 4);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    OKBtn = new QPushButton(this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    HelpBtn = new QPushButton(this);
    HelpBtn->setObjectName(QStringLiteral("HelpBtn"));
    HelpBtn->setAutoDefault(false);
    for (QPushButton *b : {OKBtn, CancelBtn, HelpBtn})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    connect(OKBtn, &QPushButton::clicked, this, &TFontV6Dlg::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpBtn, &QPushButton::clicked, this, &TFontV6Dlg::HelpBtnClick);
    // activated fires for a choice by the user and not for setCurrentIndex, so SelectFace cannot
    // overwrite face_ when the font is not installed.
    connect(FontComboBox2, &QComboBox::activated, this, [this] {
        face_ = FromQString(FontComboBox2->currentText());
        UpdateSample();
    });
    connect(ValueSpin, &QSpinBox::valueChanged, this, &TFontV6Dlg::UpdateSample);
    TranslateCaptions();
    LAbstand->hide();
    AbstandSpin->hide();
}

void TFontV6Dlg::TranslateCaptions()
{
    setWindowTitle(OptionText(7530));
    GroupBox1->setTitle(OptionText(7531));
    LSize->setText(OptionText(7533, ":"));
    LStyle->setText(OptionText(7535, ":"));
    LAbstand->setText(OptionText(7534, ":"));
    OKBtn->setText(OptionText(7100));
    CancelBtn->setText(OptionText(7101));
    HelpBtn->setText(OptionText(7106));
    QFont form = font();
    SetLanguageCharset(form, SettingsFile.get());
    setFont(form);
}

// Stored sizes are finer than the displayed ones: 168 with divisor 6 shows 28. The division drops
// the remainder, so 100 with divisor 6 shows 16, and OKBtnClick needs shownSize_ to tell an
// untouched spin from an edited one.
void TFontV6Dlg::Setup(const std::string &face, int32_t storedSize, int divisor)
{
    face_ = face;
    size_ = storedSize;
    // A divisor below 1 counts as 1, which rules out dividing by zero.
    divisor_ = std::max(1, divisor);
    SelectFace();
    ValueSpin->setValue(size_ / divisor_);
    // Read back from the spin, not computed, because the spin may have clamped the number.
    shownSize_ = ValueSpin->value();
    UpdateSample();
}

void TFontV6Dlg::SelectFace()
{
    // The entry of that very name; a face not installed selects none and is shown as it is.
    const int index = FontComboBox2->findText(ToQString(face_), Qt::MatchExactly | Qt::MatchCaseSensitive);
    // With index -1 the combo box displays this placeholder, so the missing face's name is still
    // visible.
    FontComboBox2->setPlaceholderText(ToQString(face_));
    FontComboBox2->setCurrentIndex(index);
}

// Called after Setup, this does not refresh the sample itself; showEvent does.
void TFontV6Dlg::ShowSizeAndStyle(bool shown)
{
    for (QWidget *w : std::initializer_list<QWidget *>{LSize, ValueSpin, LStyle, FettBtn, KursivBtn, UnterBtn, FrameBtn})
        w->setVisible(shown);
}

void TFontV6Dlg::ShowSpacing(int32_t percent)
{
    LAbstand->show();
    AbstandSpin->show();
    AbstandSpin->setValue(percent);
}

// The frame travels in the strikeout bit, here and in Style; UpdateSample leaves it out, so the
// sample has no line through it.
void TFontV6Dlg::SetStyle(uint8_t style)
{
    FettBtn->setChecked(style & fsBold);
    KursivBtn->setChecked(style & fsItalic);
    UnterBtn->setChecked(style & fsUnderline);
    FrameBtn->setChecked(style & fsStrikeOut);
}

uint8_t TFontV6Dlg::Style() const
{
    return uint8_t((FettBtn->isChecked() ? fsBold : 0) | (KursivBtn->isChecked() ? fsItalic : 0) |
                   (UnterBtn->isChecked() ? fsUnderline : 0) | (FrameBtn->isChecked() ? fsStrikeOut : 0));
}

int32_t TFontV6Dlg::SpacingValue() const
{
    return AbstandSpin->value();
}

// Builds the font anew from face_ and the controls each time, so no attribute of the previous
// sample lingers. With the size hidden, a 9-point dialog font gives max(14, 14) = 14 and a
// 12-point one gives 17.
void TFontV6Dlg::UpdateSample()
{
    // A music face shows the glyphs of the sample's codes.
    const bool music = IsMusicFace(face_);
    QFont sample = MakeCanvasFont(face_);
    TestText->setText(music ? MusicFontText("abcdefg   ABCDEFG") : QStringLiteral("abcdefg   ABCDEFG"));
    // Without a size to choose (a face alone), the sample shows at a size that reads.
    sample.setPointSize(ValueSpin->isVisibleTo(this) ? ValueSpin->value() : std::max(14, font().pointSize() + 5));
    sample.setBold(FettBtn->isChecked());
    sample.setItalic(KursivBtn->isChecked());
    sample.setUnderline(UnterBtn->isChecked());
    TestText->setFont(sample);
}

// isVisibleTo follows the size control's shown state, which ShowSizeAndStyle may have changed
// since Setup drew the sample, so it is drawn again here.
void TFontV6Dlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    UpdateSample();
}

// Index -1 means the stored face is not in the list and none was chosen, so face_ stays. A new
// size is the shown number times the divisor: 14 with divisor 3 stores 42.
void TFontV6Dlg::OKBtnClick()
{
    if (FontComboBox2->currentIndex() >= 0)
        face_ = FromQString(FontComboBox2->currentText());
    // A size left as shown keeps its stored value, which the division may not show exactly.
    if (ValueSpin->value() != shownSize_)
        size_ = ValueSpin->value() * divisor_;
    accept();
}

void TFontV6Dlg::keyPressEvent(QKeyEvent *event)
{
    // Escape closes without confirming, as Cancel.
    if (event->key() == Qt::Key_Escape) {
        done(QDialog::Rejected);
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFontV6Dlg::HelpBtnClick()
{
    ShowHelpPage("?13.1_1,a7,a71");
}
