/*
 * Edits either an object of a free drawing, a text or a filled box, or a free staff text whose
 * font is coded into the string. One setup call comes first and decides which groups are visible;
 * SetupFromObject pairs with ApplyToObject, SetupFreeText and SetupFreeTrackText with
 * GetCodedText. The setups note what the controls show after loading, so that an untouched control
 * later leaves the stored value alone, even where the control could not show it exactly. All
 * colours share one set of scroll bars, and colorMode_ tells which colour field they currently
 * edit.
 */
#include "dialogs/scoredialogs/globalsymbdlg.h"

#include "controls/buttons/checkbox.h"
#include "controls/edits/colorgrid.h"
#include "controls/controlstyle.h"
#include "controls/panels/farbverlauf.h"
#include "controls/edits/fontcombobox.h"
#include "controls/panels/groupbox.h"
#include "controls/buttons/textbttn.h"
#include "foundation/codepage.h"
#include "song/events/inlinecodes.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/pageunits.h"
#include "foundation/translate.h"
#include "layout/freedraw.h"

#include <QButtonGroup>
#include <QFont>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>

#include <algorithm>

namespace {

constexpr uint32_t SymbGroupBorder = 9739680;
// Two characters, a backslash and a "#", that separate the lines of a text object inside its
// single string. ShowTextPart steps over exactly these two.
constexpr const char *LineSeparator = "\\#";

// The list's entry for a face: the face itself, else the family the font
// system draws it with (a substitute for a face not installed), else the first.
int FaceIndex(const QComboBox &faces, const std::string &name)
{
    // The exact search respects case; the one for the substitute family does not.
    int index = faces.findText(ToQString(name), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0 && !name.empty())
        index = faces.findText(QFontInfo(QFont(ToQString(name))).family(), Qt::MatchExactly);
    // The entry found may differ from the face asked for, so the callers read the shown text back
    // into faceShown_ and keep the original name. An empty list gives 0 too.
    return std::max(index, 0);
}

// Red is in the lowest byte: red 255, green 128 and blue 0 give 255 + 128 * 256 = 33023.
// SetCurrentColor takes the value apart in the same order.
uint32_t RgbOf(int red, int green, int blue) { return uint32_t(red) | uint32_t(green) << 8 | uint32_t(blue) << 16; }

TC2_WOXGroupBox *SymbGroup(QWidget *parent, int x, int y, int w, int h)
{
    auto *group = new TC2_WOXGroupBox(parent);
    group->SetBorderColor(SymbGroupBorder);
    group->setGeometry(x, y, w, h);
    return group;
}

QPushButton *SymbToggle(QWidget *parent, const char *name, const QString &text, int x, int y)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setCheckable(true);
    button->setGeometry(x, y, 26, 22);
    return button;
}

QLineEdit *SymbEdit(QWidget *parent, const char *name, int x, int y)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setGeometry(x, y, 70, 21);
    return edit;
}

}   // namespace

TGlobalSymbDlg::TGlobalSymbDlg(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("GlobalSymbDlg"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    resize(485, 364);

    BezeichnungsBox = SymbGroup(this, 3, 0, 472, 46);
    BezeichnungsEdit = SymbEdit(BezeichnungsBox, "BezeichnungsEdit", 100, 16);
    BezeichnungsEdit->resize(362, BezeichnungsEdit->height());
    // Stays hidden unless SetupFreeTrackText shows it, as it lies over the top of the other
    // groups.
    BezeichnungsBox->hide();
    FontBox = SymbGroup(this, 3, 0, 472, 153);
    Schriften = new TFontComboBox(FontBox);
    Schriften->setObjectName(QStringLiteral("Schriften"));
    Schriften->setGeometry(10, 18, 180, 22);
    TextSizeSpin = new QSpinBox(FontBox);
    TextSizeSpin->setObjectName(QStringLiteral("TextSizeSpin"));
    // The spin box limits what it is given to this range, which is why the setups read the value
    // back after setting it.
    TextSizeSpin->setRange(5, 80);
    TextSizeSpin->setGeometry(196, 18, 56, 22);
    FettBtn = SymbToggle(FontBox, "FettBtn", QStringLiteral("B"), 258, 18);
    KursivBtn = SymbToggle(FontBox, "KursivBtn", QStringLiteral("I"), 286, 18);
    UnterBtn = SymbToggle(FontBox, "UnterBtn", QStringLiteral("U"), 314, 18);
    // Each letter in bold, the style it stands for added: strokes that read.
    for (QPushButton *button : {FettBtn, KursivBtn, UnterBtn}) {
        QFont letter = button->font();
        letter.setBold(true);
        letter.setItalic(button == KursivBtn);
        letter.setUnderline(button == UnterBtn);
        button->setFont(letter);
    }
    LeftBtn = SymbToggle(FontBox, "LeftBtn", QStringLiteral("\u2261"), 350, 18);
    CenterBtn = SymbToggle(FontBox, "CenterBtn", QStringLiteral("\u2263"), 378, 18);
    RightBtn = SymbToggle(FontBox, "RightBtn", QStringLiteral("\u2262"), 406, 18);
    // A button group is exclusive by default, so one alignment is checked at any time. The buttons
    // appear for text objects only.
    auto *alignment = new QButtonGroup(this);
    for (QPushButton *button : {LeftBtn, CenterBtn, RightBtn}) {
        alignment->addButton(button);
        button->hide();
    }
    LeftBtn->setChecked(true);
    TextRahmenCheck = new TC2_CheckBox(FontBox);
    TextRahmenCheck->setObjectName(QStringLiteral("TextRahmenCheck"));
    TextRahmenCheck->setGeometry(350, 44, 110, 17);
    OutText = new QPlainTextEdit(FontBox);
    OutText->setObjectName(QStringLiteral("OutText"));
    OutText->setGeometry(10, 46, 452, 98);
    // With no wrapping, a line on screen is a line of the text, which showEvent relies on to find
    // the end of the first one.
    OutText->setLineWrapMode(QPlainTextEdit::NoWrap);

    RectBox = SymbGroup(this, 184, 0, 291, 153);
    FillCheck = new TC2_CheckBox(RectBox);
    VerlaufCheck = new TC2_CheckBox(RectBox);
    FrameCheck = new TC2_CheckBox(RectBox);
    int row = 18;
    for (auto [box, name] : {std::pair{FillCheck, "FillCheck"}, {VerlaufCheck, "VerlaufCheck"}, {FrameCheck, "FrameCheck"}}) {
        box->setObjectName(QString::fromLatin1(name));
        box->setGeometry(10, row, 120, 17);
        row += 20;
    }
    FuellSpeedBttn = SymbToggle(RectBox, "FuellSpeedBttn", QString(), 140, 16);
    VerlaufSpeedBttn = SymbToggle(RectBox, "VerlaufSpeedBttn", QString(), 140, 40);
    RahmenSpeedBttn = SymbToggle(RectBox, "RahmenSpeedBttn", QString(), 140, 64);
    auto *modes = new QButtonGroup(this);
    for (QPushButton *button : {FuellSpeedBttn, VerlaufSpeedBttn, RahmenSpeedBttn}) {
        button->setFixedWidth(140);
        modes->addButton(button);
    }
    // Matches mode 0, which ShowBoxPart sets. Checking a button from code emits no clicked signal,
    // so SelectColorMode does not run here.
    FuellSpeedBttn->setChecked(true);
    WOXFarbverlauf = new TWOXFarbverlauf(RectBox);
    WOXFarbverlauf->setGeometry(10, 86, 271, 60);
    WOXFarbverlauf->OwnColors = true;
    // FontBox and RectBox overlap at the top of the dialog; both start hidden and a setup shows
    // the one it needs.
    RectBox->hide();

    WerteBox = SymbGroup(this, 3, 160, 169, 169);
    const char *valueNames[] = {"LeftEdit", "TopEdit", "WidthEdit", "HeightEdit"};
    // Pointers to the members, so the loop can create each edit and store it in its own field. The
    // rows lie 26 apart, as do the labels that Translate adds.
    QLineEdit **values[] = {&LeftEdit, &TopEdit, &WidthEdit, &HeightEdit};
    for (int i = 0; i < 4; ++i)
        *values[i] = SymbEdit(WerteBox, valueNames[i], 80, 20 + 26 * i);
    LineSpin = new QSpinBox(WerteBox);
    LineSpin->setObjectName(QStringLiteral("LineSpin"));
    // ShowBoxPart and ApplyToObject clamp to the same 0 to 50; a change of this range has to be
    // made there as well.
    LineSpin->setRange(0, 50);
    LineSpin->setValue(1);
    LineSpin->setGeometry(80, 128, 70, 22);

    BackColorFrame = SymbGroup(this, 178, 160, 297, 169);
    QScrollBar **bars[] = {&ScrollRed, &ScrollGreen, &ScrollBlue};
    QLabel **labels[] = {&LabelRed, &LabelGreen, &LabelBlue};
    const char *barNames[] = {"ScrollRed", "ScrollGreen", "ScrollBlue"};
    for (int i = 0; i < 3; ++i) {
        *bars[i] = new QScrollBar(Qt::Horizontal, BackColorFrame);
        (*bars[i])->setObjectName(QString::fromLatin1(barNames[i]));
        (*bars[i])->setRange(0, 255);
        (*bars[i])->setGeometry(70, 40 + 34 * i, 180, 17);
        *labels[i] = new QLabel(QStringLiteral("  0"), BackColorFrame);
        (*labels[i])->setGeometry(256, 40 + 34 * i, 34, 17);
        (*labels[i])->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // A bar that stays at 0 emits no signal, which is why the labels already start with a
        // right-aligned 0.
        connect(*bars[i], &QScrollBar::valueChanged, this, &TGlobalSymbDlg::ScrollChanged);
    }

    // The sixteen standard colours under the scroll bars; a click takes one.
    ColorGrid = new TColorGrid(BackColorFrame);
    ColorGrid->setGeometry(12, 138, 272, 20);
    // Goes through SetCurrentColor, so a click in the grid changes the same colour field as the
    // scroll bars do.
    connect(ColorGrid, &TColorGrid::Changed, this,
            [this](int index) { SetCurrentColor(TColorGrid::ColorGridColor(index)); });

    StandardButton = new TC2_TextBttn(this);
    StandardButton->setObjectName(QStringLiteral("StandardButton"));
    StandardButton->setGeometry(3, 334, 160, 25);
    OKBtn = new TC2_TextBttn(this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setGeometry(230, 334, 80, 25);
    OKBtn->SetDefault(true);
    OKBtn->SetModalResult(1);
    CancelBtn = new TC2_TextBttn(this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setGeometry(314, 334, 80, 25);
    CancelBtn->SetCancel(true);
    CancelBtn->SetModalResult(2);
    HelpBtn = new TC2_TextBttn(this);
    HelpBtn->setObjectName(QStringLiteral("HelpBtn"));
    HelpBtn->setGeometry(398, 334, 80, 25);
    FontBox->hide();

    connect(StandardButton, &QPushButton::clicked, this, &TGlobalSymbDlg::StandardButtonClick);
    connect(HelpBtn, &QPushButton::clicked, this, [] { ShowHelpPage("?3.5.7,a3,a3.5"); });
    connect(FuellSpeedBttn, &QPushButton::clicked, this, [this] { SelectColorMode(0); });
    connect(VerlaufSpeedBttn, &QPushButton::clicked, this, [this] { SelectColorMode(1); });
    connect(RahmenSpeedBttn, &QPushButton::clicked, this, [this] { SelectColorMode(2); });
    connect(VerlaufCheck, &TC2_CheckBox::OnChange, this, [this] { ShowPreview(); });
    // The line width counts only while the frame is switched on.
    connect(FrameCheck, &TC2_CheckBox::OnChange, this, [this] { LineSpin->setEnabled(FrameCheck->Checked()); });
    // Shows the chosen face in the text at once. Size and style are not previewed here.
    connect(Schriften, &QComboBox::currentTextChanged, this, [this](const QString &face) {
        QFont font = OutText->font();
        font.setFamily(face);
        OutText->setFont(font);
    });
    // Has to run before ScaleForm, because it also creates the labels, which need scaling like the
    // rest.
    Translate();
    ScaleForm(this, FontScale(font()));
}

// Creates new labels on each call besides setting captions, so it is meant to run once, from the
// constructor, after all the controls exist.
void TGlobalSymbDlg::Translate()
{
    setWindowTitle(ToQString(TranslateE(8701)));
    FontBox->SetCaption(TranslateE(8702));
    RectBox->SetCaption(TranslateE(8703));
    FillCheck->SetCaption(TranslateE(8704));
    VerlaufCheck->SetCaption(TranslateE(8705));
    FrameCheck->SetCaption(TranslateE(8712));
    FuellSpeedBttn->setText(ToQString(TranslateE(8704)));
    VerlaufSpeedBttn->setText(ToQString(TranslateE(8705)));
    RahmenSpeedBttn->setText(ToQString(TranslateE(8706)));
    WerteBox->SetCaption(TranslateE(8707));
    // Five rows: the four edits and, last, the line width. Each label becomes the buddy of the
    // control in its row.
    const int ids[] = {8708, 8709, 8710, 8711, 8712};
    for (int i = 0; i < 5; ++i) {
        auto *label = new QLabel(ToQString(TranslateE(ids[i]) + ":"), WerteBox);
        label->setGeometry(10, 22 + 26 * i, 66, 17);
        label->setBuddy(i < 4 ? static_cast<QWidget *>(std::array{LeftEdit, TopEdit, WidthEdit, HeightEdit}[size_t(i)])
                              : LineSpin);
    }
    // The text ids run downwards while the bars run red, green, blue.
    const int colourIds[] = {8716, 8715, 8714};
    QScrollBar *bars[] = {ScrollRed, ScrollGreen, ScrollBlue};
    for (int i = 0; i < 3; ++i) {
        auto *label = new QLabel(ToQString(TranslateE(colourIds[i]) + ":"), BackColorFrame);
        label->setGeometry(10, 40 + 34 * i, 58, 17);
        label->setBuddy(bars[i]);
    }
    BezeichnungsBox->SetCaption(TranslateE(8725));
    {
        auto *label = new QLabel(ToQString(TranslateE(8725) + ":"), BezeichnungsBox);
        label->setGeometry(10, 18, 86, 17);
        label->setBuddy(BezeichnungsEdit);
    }
    BackColorFrame->SetCaption(TranslateE(8713));
    ColorGrid->setAccessibleName(ToQString(TranslateE(8713)));
    TextRahmenCheck->SetCaption(TranslateE(8712));
    StandardButton->SetCaption(TranslateE(8717));
    OKBtn->SetCaption(TranslateE(7100));
    CancelBtn->SetCaption(TranslateE(7101));
    HelpBtn->SetCaption(TranslateE(7106));
}

// Meant for one call per dialog, since the extra room for a text object is added to the current
// sizes and a second call would add it again.
void TGlobalSymbDlg::SetupFromObject(const TFreeDrawMainObject &object)
{
    settingUp_ = true;
    // The shown texts are kept for ApplyToObject, which converts a field back to units only if its
    // text has changed.
    leftText_ = UnitsToMmText(object.x);
    topText_ = UnitsToMmText(object.y);
    widthText_ = UnitsToMmText(object.w);
    heightText_ = UnitsToMmText(object.h);
    LeftEdit->setText(ToQString(leftText_));
    TopEdit->setText(ToQString(topText_));
    WidthEdit->setText(ToQString(widthText_));
    HeightEdit->setText(ToQString(heightText_));
    if (object.Kind == fdText) {
        ShowTextPart(object);
        for (QPushButton *button : {LeftBtn, CenterBtn, RightBtn})
            button->show();
        // The frame of a text object is not offered here, and ApplyToObject leaves Font.Frame
        // untouched.
        TextRahmenCheck->hide();
        // 1 is centred, 2 is right, and any other value shows as left; ApplyToObject writes 0 for
        // left.
        const uint8_t adjust = static_cast<const TFreeDrawTextObject &>(object).Font.Adjust;
        (adjust == 1 ? CenterBtn : adjust == 2 ? RightBtn : LeftBtn)->setChecked(true);
        // A text box gets more room for its text.
        resize(width(), height() + 100);
        FontBox->resize(FontBox->width(), FontBox->height() + 100);
        OutText->resize(OutText->width(), OutText->height() + 100);
        for (QWidget *widget : {static_cast<QWidget *>(WerteBox), static_cast<QWidget *>(BackColorFrame),
                                static_cast<QWidget *>(StandardButton), static_cast<QWidget *>(OKBtn),
                                static_cast<QWidget *>(CancelBtn), static_cast<QWidget *>(HelpBtn)})
            widget->move(widget->x(), widget->y() + 100);
    } else if (object.Kind == fdPaintBox) {
        ShowBoxPart(object);
    }
    settingUp_ = false;
}

void TGlobalSymbDlg::SetupFreeText(const std::string &codedText, const TFontSetting &defaultFont)
{
    settingUp_ = true;
    TFontCode code;
    // A string without a font code is taken as plain text in the default font. In a parsed code,
    // Before is the text and After the name of the face.
    if (!ParseFontCode(codedText, code)) {
        code.Before = codedText;
        code.After = defaultFont.Name;
        code.Size = defaultFont.Size;
        code.Bold = defaultFont.Style & 1;
        code.Italic = defaultFont.Style & 2;
        code.Underline = defaultFont.Style & 4;
        code.Frame = defaultFont.Frame;
    }
    // The values as coded, kept beside what the controls show. FreeTextFont falls back on them,
    // and the font index goes back into the code unchanged.
    freeFace_ = code.After;
    freeSize_ = code.Size;
    freeFontIndex_ = code.FontIndex;
    // Only the text and its font: no place, size or colours.
    for (QWidget *widget : {static_cast<QWidget *>(WerteBox), static_cast<QWidget *>(BackColorFrame),
                            static_cast<QWidget *>(RectBox), static_cast<QWidget *>(StandardButton)})
        widget->hide();
    FontBox->show();
    TextRahmenCheck->show();
    Schriften->setCurrentIndex(FaceIndex(*Schriften, code.After));
    faceShown_ = FromQString(Schriften->currentText());
    TextSizeSpin->setValue(code.Size);
    // Read back after the range has been applied: a coded size of 4 shows as 5, sizeShown_ becomes
    // 5, and an untouched spin box still returns 4.
    sizeShown_ = TextSizeSpin->value();
    FettBtn->setChecked(code.Bold);
    KursivBtn->setChecked(code.Italic);
    UnterBtn->setChecked(code.Underline);
    TextRahmenCheck->SetChecked(code.Frame);
    QFont font = OutText->font();
    // Choosing the list entry may have put a substitute's name into the edit's font, so the coded
    // name is set after it.
    font.setFamily(ToQString(code.After));
    OutText->setFont(font);
    OutText->setPlainText(ToQString(code.Before));
    textShown_ = MemoText();
    CompactBelowFontBox();
    settingUp_ = false;
}

void TGlobalSymbDlg::SetupFreeTrackText(const std::string &codedText, const std::string &name,
                                        const TFontSetting &defaultFont)
{
    // The shared setup comes first; it already compacts the dialog, but for a FontBox at its old
    // place.
    SetupFreeText(codedText, defaultFont);
    BezeichnungsBox->move(FontBox->x(), 0);
    BezeichnungsBox->show();
    BezeichnungsEdit->setText(ToQString(name));
    FontBox->move(FontBox->x(), BezeichnungsBox->geometry().bottom() + 5);
    // Needed a second time because FontBox has moved down and the buttons have to follow it.
    CompactBelowFontBox();
}

void TGlobalSymbDlg::CompactBelowFontBox()
{
    // In unscaled numbers, FontBox at y 0 with height 153 has its bottom at 152, so the buttons go
    // to 158 and the dialog becomes 158 + 25 + 5 = 188 high.
    const int top = FontBox->geometry().bottom() + 6;
    for (QWidget *button : {static_cast<QWidget *>(OKBtn), static_cast<QWidget *>(CancelBtn),
                            static_cast<QWidget *>(HelpBtn)})
        button->move(button->x(), top);
    resize(width(), top + OKBtn->height() + 5);
}

std::string TGlobalSymbDlg::GetCodedText() const
{
    // A staff text is one line.
    std::string text = FromQString(OutText->toPlainText().split(QLatin1Char('\n')).join(QLatin1Char(' ')).trimmed());
    // An empty text returns an empty string, without a font code around nothing.
    if (text.empty())
        return {};
    const TFontSetting font = FreeTextFont();
    return BuildFontCode(text, freeFontIndex_, font.Style & 1, font.Style & 2, font.Style & 4, font.Frame, font.Size,
                         font.Name);
}

TFontSetting TGlobalSymbDlg::FreeTextFont() const
{
    TFontSetting font;
    const std::string face = FromQString(Schriften->currentText());
    // A face is taken from the list only if the selection differs from the one first shown.
    // Otherwise the coded name is returned, even when the list could show just a substitute for
    // it. The size follows the same rule.
    font.Name = face != faceShown_ || freeFace_.empty() ? face : freeFace_;
    font.Size = TextSizeSpin->value() != sizeShown_ ? TextSizeSpin->value() : freeSize_;
    // Bit 1 is bold, 2 italic and 4 underline, as in the setups: bold and underline together give
    // 5.
    font.Style = uint8_t((FettBtn->isChecked() ? 1 : 0) | (KursivBtn->isChecked() ? 2 : 0) |
                         (UnterBtn->isChecked() ? 4 : 0));
    font.Frame = TextRahmenCheck->Checked();
    return font;
}

void TGlobalSymbDlg::ShowTextPart(const TFreeDrawMainObject &object)
{
    const auto &box = static_cast<const TFreeDrawTextObject &>(object);
    FontBox->show();
    // Any mode outside 0 to 2 makes SetCurrentColor write to textColor_. It has to be set before
    // the colour is shown below.
    colorMode_ = 3;
    BackColorFrame->SetCaption(TranslateE(8719));
    Schriften->setCurrentIndex(FaceIndex(*Schriften, box.Font.Name));
    // A face the list lacks stays the object's unless another is chosen.
    faceShown_ = FromQString(Schriften->currentText());
    // A drawing object stores six times the size shown: 72 appears as 12. A stored 74 also appears
    // as 12 and stays 74 as long as the spin box is not changed.
    sizeShown_ = box.Font.Size / 6;
    TextSizeSpin->setValue(sizeShown_);
    // Read again because the spin box may have limited the value; a stored 24 gives 4 but shows 5.
    sizeShown_ = TextSizeSpin->value();
    FettBtn->setChecked(box.Font.Style & 1);
    KursivBtn->setChecked(box.Font.Style & 2);
    UnterBtn->setChecked(box.Font.Style & 4);
    TextRahmenCheck->SetChecked(box.Font.Frame);
    QFont font = OutText->font();
    font.setFamily(ToQString(box.Font.Name));
    OutText->setFont(font);
    textColor_ = box.Font.Color;
    SetCurrentColor(box.Font.Color);
    QStringList lines;
    std::string text = box.Name;
    // Cuts one line off the front on each pass, so a text "A\#B" ends up as the two lines A and B.
    for (size_t at; (at = text.find(LineSeparator)) != std::string::npos;) {
        lines << ToQString(text.substr(0, at));
        text.erase(0, at + 2);
    }
    // A separator at the very end adds no empty line. The string as stored still survives, since
    // ApplyToObject compares with textShown_, which is taken from the edit after loading.
    if (!text.empty())
        lines << ToQString(text);
    OutText->setPlainText(lines.join(QLatin1Char('\n')));
    textShown_ = MemoText();
}

void TGlobalSymbDlg::ShowBoxPart(const TFreeDrawMainObject &object)
{
    const auto &box = static_cast<const TFreeDrawPaintBoxObject &>(object);
    // Moved to the left edge, where FontBox would be, as the box object shows no font controls.
    RectBox->move(FontBox->x(), RectBox->y());
    RectBox->show();
    colorMode_ = 0;
    BackColorFrame->SetCaption(TranslateE(8718));
    // The colours are loaded before the check boxes are set, because a change of VerlaufCheck
    // redraws the preview from these fields.
    frameColor_ = uint32_t(box.FrameC);
    fillColor_ = uint32_t(box.FillC);
    gradientColor_ = uint32_t(box.FillC2);
    // No flag for the gradient is read: two different fill colours mean one, two equal colours
    // mean a plain fill.
    VerlaufCheck->SetChecked(box.FillC != box.FillC2);
    FillCheck->SetChecked(box.FillBox);
    FrameCheck->SetChecked(box.FrameLine >= 1);
    // A width of 60 shows as 50; ApplyToObject keeps the 60 if nothing is changed.
    LineSpin->setValue(std::clamp(box.FrameLine, 0, 50));
    LineSpin->setEnabled(box.FrameLine >= 1);
    SetCurrentColor(fillColor_);
}

std::string TGlobalSymbDlg::MemoText() const
{
    const QStringList lines = OutText->toPlainText().split(QLatin1Char('\n'));
    std::string text;
    // The reverse of the splitting in ShowTextPart: the separator goes before each line but the
    // first, and empty lines in between are kept.
    for (int i = 0; i < lines.size(); ++i)
        text += (i ? LineSeparator : "") + FromQString(lines[i]);
    return text;
}

uint32_t TGlobalSymbDlg::CurrentColor() const
{
    return RgbOf(ScrollRed->value(), ScrollGreen->value(), ScrollBlue->value());
}

// The one way in which a colour reaches its field: it stores the value for the current mode, then
// brings bars, grid and preview into line with it.
void TGlobalSymbDlg::SetCurrentColor(uint32_t colour)
{
    switch (colorMode_) {
    case 0: fillColor_ = colour; break;
    case 1: gradientColor_ = colour; break;
    case 2: frameColor_ = colour; break;
    default: textColor_ = colour; break;
    }
    // The previous state is restored at the end rather than cleared, so a call from within a setup
    // does not end the setup's own protection.
    const bool was = settingUp_;
    // Without the flag, moving the red bar would call back here through ScrollChanged with the new
    // red and the old green and blue, and store that mixture.
    settingUp_ = true;
    ScrollRed->setValue(int(colour & 0xFF));
    ScrollGreen->setValue(int(colour >> 8 & 0xFF));
    ScrollBlue->setValue(int(colour >> 16 & 0xFF));
    if (ColorGrid)
        ColorGrid->SetIndex(TColorGrid::IndexOfColor(colour));
    settingUp_ = was;
    ShowPreview();
}

void TGlobalSymbDlg::ScrollChanged()
{
    LabelRed->setText(QStringLiteral("%1").arg(ScrollRed->value(), 3));
    LabelGreen->setText(QStringLiteral("%1").arg(ScrollGreen->value(), 3));
    LabelBlue->setText(QStringLiteral("%1").arg(ScrollBlue->value(), 3));
    // The labels above follow every change, but only a bar moved by the user goes on to store a
    // colour.
    if (!settingUp_)
        SetCurrentColor(CurrentColor());
}

void TGlobalSymbDlg::ShowPreview()
{
    // For the frame both ends get the same colour, so the preview is a plain area.
    if (colorMode_ == 2) {
        WOXFarbverlauf->SetColor(frameColor_);
        WOXFarbverlauf->SetColor2(frameColor_);
        return;
    }
    // With a gradient the preview runs from fillColor_ to gradientColor_. Without one it shows the
    // colour being edited at both ends: fillColor_ in mode 0, gradientColor_ in mode 1.
    const bool gradient = VerlaufCheck->Checked();
    WOXFarbverlauf->SetColor(gradient || colorMode_ == 0 ? fillColor_ : gradientColor_);
    WOXFarbverlauf->SetColor2(gradient || colorMode_ == 1 ? gradientColor_ : fillColor_);
}

// Takes 0 for the fill, 1 for the gradient's second colour and 2 for the frame; the mode is used
// as an index into captions, so no other value may be passed.
void TGlobalSymbDlg::SelectColorMode(int mode)
{
    static constexpr int32_t captions[] = {8718, 8720, 8721};
    // Must precede SetCurrentColor, which would otherwise write the new mode's colour into the
    // field of the old mode.
    colorMode_ = mode;
    BackColorFrame->SetCaption(TranslateE(captions[mode]));
    SetCurrentColor(mode == 0 ? fillColor_ : mode == 1 ? gradientColor_ : frameColor_);
}

void TGlobalSymbDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only when there is a text to edit: the cursor goes to the end of its first line, ready for
    // typing.
    if (FontBox->isVisible()) {
        QTextCursor cursor = OutText->textCursor();
        cursor.movePosition(QTextCursor::Start);
        cursor.movePosition(QTextCursor::EndOfLine);
        OutText->setTextCursor(cursor);
        OutText->setFocus();
    }
}

void TGlobalSymbDlg::ApplyToObject(TFreeDrawMainObject &object) const
{
    // A text that is the same as at setup leaves the object's value as it was, so opening the
    // dialog and pressing OK moves nothing through conversion to text and back.
    const auto taken = [](const QLineEdit *edit, const std::string &shown, int32_t &value) {
        if (FromQString(edit->text()) != shown)
            value = MmTextToUnits(FromQString(edit->text()));
    };
    taken(LeftEdit, leftText_, object.x);
    taken(TopEdit, topText_, object.y);
    taken(WidthEdit, widthText_, object.w);
    taken(HeightEdit, heightText_, object.h);
    if (object.Kind == fdText) {
        auto &box = static_cast<TFreeDrawTextObject &>(object);
        // A face that the list could not offer keeps its stored name unless another entry was
        // chosen.
        if (FromQString(Schriften->currentText()) != faceShown_)
            box.Font.Name = FromQString(Schriften->currentText());
        box.Font.Color = textColor_;
        if (TextSizeSpin->value() != sizeShown_)
            box.Font.Size = TextSizeSpin->value() * 6;
        // Only the lowest three bits belong to the buttons; higher ones are kept. A style of 9
        // with bold switched off and italic on becomes 8 + 2 = 10.
        box.Font.Style = uint8_t((box.Font.Style & ~7) | (FettBtn->isChecked() ? 1 : 0) |
                                 (KursivBtn->isChecked() ? 2 : 0) | (UnterBtn->isChecked() ? 4 : 0));
        box.Font.Adjust = CenterBtn->isChecked() ? 1 : RightBtn->isChecked() ? 2 : 0;
        if (const std::string text = MemoText(); text != textShown_)
            box.Name = text;
    } else if (object.Kind == fdPaintBox) {
        auto &box = static_cast<TFreeDrawPaintBoxObject &>(object);
        box.FillC = int32_t(fillColor_);
        // Without a gradient both colours are stored equal, which is how ShowBoxPart recognises a
        // plain fill next time.
        box.FillC2 = int32_t(VerlaufCheck->Checked() ? gradientColor_ : fillColor_);
        box.FrameC = int32_t(frameColor_);
        box.FillBox = FillCheck->Checked();
        // A width of 0 stands for no frame, so unchecking a frame of width 3 stores 0.
        const int32_t line = FrameCheck->Checked() ? LineSpin->value() : 0;
        // A frame left as it was keeps its width, whatever the spin can show.
        if (FrameCheck->Checked() != (box.FrameLine >= 1) || (line >= 1 && line != std::clamp(box.FrameLine, 0, 50)))
            box.FrameLine = line;
    }
    // Comes last, so that it works on the position and size just taken from the edits.
    object.NormalizeBounds();
}

// Stores the present choices in the settings and leaves the object alone. It does nothing while no
// settings file exists.
void TGlobalSymbDlg::StandardButtonClick()
{
    if (!SettingsFile)
        return;
    // The visible group decides which set of keys is written, the one for texts or the one for
    // boxes, never both.
    if (FontBox->isVisible()) {
        SettingsFile->SetString(3080, FromQString(Schriften->currentText()));
        // Stored six times as large, in the same unit as the size of a text object.
        SettingsFile->SetInteger(3081, TextSizeSpin->value() * 6);
        SettingsFile->SetInteger(3087, int32_t(CurrentColor()));
        SettingsFile->SetBoolean(3082, FettBtn->isChecked());
        SettingsFile->SetBoolean(3083, KursivBtn->isChecked());
        SettingsFile->SetBoolean(3084, UnterBtn->isChecked());
        SettingsFile->SetInteger(3088, TextRahmenCheck->Checked() ? LineSpin->value() : 0);
        return;
    }
    SettingsFile->SetInteger(1425, int32_t(WOXFarbverlauf->Color()));
    SettingsFile->SetInteger(1426, int32_t(WOXFarbverlauf->Color2()));
    SettingsFile->SetBoolean(1427, FillCheck->Checked());
    SettingsFile->SetInteger(1428, int32_t(frameColor_));
    SettingsFile->SetInteger(1429, FrameCheck->Checked() ? LineSpin->value() : 0);
}
