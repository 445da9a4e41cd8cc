/*
 * Fills one form from either a grip or a picture on the page and carries the edits back. A set-up
 * call shows the group box for its kind and records the texts it displayed; the matching apply
 * call compares the fields with those records and converts the ones that differ. In between, the
 * grip picker or the file button changes gripCode_ or fileChosen_ and redraws the preview, while
 * the object stays as it is. Apply relies on those records, so set-up has to come first and be of
 * the same kind.
 */
#include "dialogs/scoredialogs/globalsymbol2.h"

#include "controls/controlstyle.h"
#include "controls/dialogs/filedialogs.h"
#include "controls/panels/groupbox.h"
#include "controls/buttons/textbttn.h"
#include "dialogs/pickers/gitidlg.h"
#include "foundation/codepage.h"
#include "foundation/pageunits.h"
#include "foundation/translate.h"
#include "layout/freedraw.h"
#include "notation/gripdiagram.h"

#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QSpinBox>

#include <algorithm>

std::function<bool(std::string &path)> TGlobalSymbol2::AskPictureFile;

namespace {

constexpr uint32_t Symbol2Border = 9739680;

TC2_WOXGroupBox *Symbol2Group(QWidget *parent, int x, int y, int w, int h)
{
    auto *group = new TC2_WOXGroupBox(parent);
    group->SetBorderColor(Symbol2Border);
    group->setGeometry(x, y, w, h);
    return group;
}

TC2_TextBttn *Symbol2Button(QWidget *parent, const char *name, int x, int y, int w)
{
    auto *button = new TC2_TextBttn(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(x, y, w, 25);
    return button;
}

}   // namespace

TGlobalSymbol2::TGlobalSymbol2(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("GlobalSymbol2"));
    resize(442, 224);
    GroupBox1 = Symbol2Group(this, 3, 8, 169, 177);
    // The three arrays run in step: index i gives the member, object name and caption id of one
    // row. Rows lie 26 pixels apart, so the last field sits at y = 20 + 78 = 98, clear of the spin
    // box at 128.
    QLineEdit **edits[] = {&LeftEdit, &TopEdit, &WidthEdit, &HeightEdit};
    const char *names[] = {"LeftEdit", "TopEdit", "WidthEdit", "HeightEdit"};
    const int ids[] = {8708, 8709, 8710, 8711};
    for (int i = 0; i < 4; ++i) {
        *edits[i] = new QLineEdit(GroupBox1);
        (*edits[i])->setObjectName(QString::fromLatin1(names[i]));
        (*edits[i])->setGeometry(80, 20 + 26 * i, 70, 21);
        auto *label = new QLabel(ToQString(TranslateE(ids[i]) + ":"), GroupBox1);
        label->setGeometry(10, 22 + 26 * i, 66, 17);
        label->setBuddy(*edits[i]);
        if (i == 2)
            WidthLabel = label;
        if (i == 3)
            HeightLabel = label;
    }
    TextSizeSpin = new QSpinBox(GroupBox1);
    TextSizeSpin->setObjectName(QStringLiteral("TextSizeSpin"));
    TextSizeSpin->setRange(10, 60);
    TextSizeSpin->setValue(15);
    TextSizeSpin->setGeometry(80, 128, 70, 22);
    Label1 = new QLabel(ToQString(TranslateE(8722)), GroupBox1);
    Label1->setGeometry(10, 130, 66, 17);
    Label1->setBuddy(TextSizeSpin);

    // This box and PictureGroupBox take the same rectangle and both start hidden. Neither set-up
    // hides the other's box, so one dialog instance serves one kind of object.
    ChordGroupBox = Symbol2Group(this, 176, 8, 249, 177);
    ChordGroupBox->SetCaption(TranslateE(1132));
    auto *akkord = new QLabel(ToQString(TranslateE(7503)), ChordGroupBox);
    akkord->setGeometry(10, 20, 60, 17);
    AkkordEdit = new QLineEdit(ChordGroupBox);
    AkkordEdit->setObjectName(QStringLiteral("AkkordEdit"));
    AkkordEdit->setGeometry(70, 18, 100, 21);
    akkord->setBuddy(AkkordEdit);
    GitiImage = new QLabel(ChordGroupBox);
    GitiImage->setObjectName(QStringLiteral("GitiImage"));
    GitiImage->setGeometry(10, 46, 92, 95);
    ChordChangeButton = Symbol2Button(ChordGroupBox, "ChordChangeButton", 120, 110, 100);
    ChordChangeButton->SetCaption(TranslateE(7982) + "...");
    ChordGroupBox->hide();

    PictureGroupBox = Symbol2Group(this, 176, 8, 249, 177);
    StaticText = new QLabel(PictureGroupBox);
    StaticText->setObjectName(QStringLiteral("StaticText"));
    StaticText->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    StaticText->setGeometry(10, 18, 200, 19);
    LoadBttn = Symbol2Button(PictureGroupBox, "LoadBttn", 214, 16, 26);
    LoadBttn->SetCaption("...");
    PictureImage = new QLabel(PictureGroupBox);
    PictureImage->setObjectName(QStringLiteral("PictureImage"));
    PictureImage->setGeometry(10, 42, 229, 127);
    PictureImage->setScaledContents(true);
    PictureGroupBox->hide();

    OKBtn = Symbol2Button(this, "OKBtn", 182, 192, 80);
    OKBtn->SetDefault(true);
    OKBtn->SetModalResult(1);
    CancelBtn = Symbol2Button(this, "CancelBtn", 266, 192, 80);
    CancelBtn->SetCancel(true);
    CancelBtn->SetModalResult(2);
    HelpBtn = Symbol2Button(this, "HelpBtn", 350, 192, 80);
    setWindowTitle(ToQString(TranslateE(8701)));
    GroupBox1->SetCaption(TranslateE(8707));
    PictureGroupBox->SetCaption(TranslateE(8723));
    OKBtn->SetCaption(TranslateE(7100));
    CancelBtn->SetCaption(TranslateE(7101));
    HelpBtn->SetCaption(TranslateE(7106));
    connect(ChordChangeButton, &QPushButton::clicked, this, &TGlobalSymbol2::ChordChangeButtonClick);
    connect(LoadBttn, &QPushButton::clicked, this, &TGlobalSymbol2::LoadBttnClick);
    connect(HelpBtn, &QPushButton::clicked, this, [] { ShowHelpPage("?3.5.7_0,a3,a3.5"); });
    ScaleForm(this, FontScale(font()));
}

void TGlobalSymbol2::SetupGrip(const TFreeDrawGuitarObject &grip, int32_t rememberedSize)
{
    Label1->setText(ToQString(TranslateE(8724) + ":"));
    TextSizeSpin->setValue(rememberedSize);
    ChordGroupBox->show();
    // ApplyGrip does not read width and height, so these fields and their labels go.
    for (QWidget *widget : {static_cast<QWidget *>(WidthEdit), static_cast<QWidget *>(WidthLabel),
                            static_cast<QWidget *>(HeightEdit), static_cast<QWidget *>(HeightLabel)})
        widget->hide();
    leftText_ = UnitsToMmText(grip.x);
    topText_ = UnitsToMmText(grip.y);
    LeftEdit->setText(ToQString(leftText_));
    TopEdit->setText(ToQString(topText_));
    TextSizeSpin->setValue(grip.s);
    // Without "\" the whole text is the chord's name.
    const size_t slash = grip.Name.find('\\');
    // Name and grip code share one string, split at the first backslash: for "Am\123" slash is 2,
    // giving "Am" and "123". Without a backslash the code is empty and no grip is drawn.
    nameShown_ = slash == std::string::npos ? grip.Name : grip.Name.substr(0, slash);
    codeShown_ = slash == std::string::npos ? std::string() : grip.Name.substr(slash + 1);
    AkkordEdit->setText(ToQString(nameShown_));
    gripCode_ = codeShown_;
    ShowGrip();
}

void TGlobalSymbol2::ShowGrip()
{
    // Sized in device pixels and then marked with the ratio, so the grip is sharp on a scaled
    // screen yet fits the label: 92 by 95 at ratio 2 gives 184 by 190 pixels.
    QImage image(GitiImage->size() * devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatioF());
    // On paper as the page shows it: the grip's black reads on any palette.
    image.fill(gripCode_.empty() ? QColor(Qt::transparent) : QColor(Qt::white));
    if (!gripCode_.empty())
        DrawGuitarGripOnCanvas(&image, 18, 85, gripCode_, 0.7);
    GitiImage->setPixmap(QPixmap::fromImage(image));
}

void TGlobalSymbol2::ChordChangeButtonClick()
{
    TGitiDlg picker(this);
    if (picker.Execute() != 1)
        return;
    const std::string code = picker.GetGripCode();
    if (code.empty())
        return;
    // Code and name are replaced together, even over a name the user typed. codeShown_ and
    // nameShown_ are left alone, so ApplyGrip sees the change.
    gripCode_ = code;
    AkkordEdit->setText(ToQString(picker.GetGripName()));
    ShowGrip();
}

void TGlobalSymbol2::ApplyGrip(TFreeDrawGuitarObject &grip) const
{
    // Texts are compared, not numbers, so an untouched position skips the way through millimetres
    // and keeps its exact units.
    if (FromQString(LeftEdit->text()) != leftText_)
        grip.x = MmTextToUnits(FromQString(LeftEdit->text()));
    if (FromQString(TopEdit->text()) != topText_)
        grip.y = MmTextToUnits(FromQString(TopEdit->text()));
    grip.s = TextSizeSpin->value();
    const std::string name = FromQString(AkkordEdit->text());
    // A change in either part rewrites the whole string. A grip without a code then ends in a
    // backslash, which SetupGrip reads back as an empty code.
    if (name != nameShown_ || gripCode_ != codeShown_)
        grip.Name = name + "\\" + gripCode_;
}

void TGlobalSymbol2::SetupPicture(const TFreeDrawPictureObject &picture, int32_t rememberedZoom)
{
    // The picture's own zoom, above the usual largest too; the remembered one
    // stands for a picture without.
    TextSizeSpin->setMaximum(std::max(200, picture.PicPercent));
    // Must follow the raised maximum: the constructor's limit of 60 would cut a zoom of 150 down
    // to 60.
    TextSizeSpin->setValue(picture.PicPercent > 0 ? picture.PicPercent : rememberedZoom);
    // Read back from the spin box, since its minimum of 10 may have clamped the value: a zoom of 5
    // shows as 10, 10 is recorded, and an untouched OK leaves the 5.
    zoomShown_ = TextSizeSpin->value();
    PictureGroupBox->move(ChordGroupBox->pos());
    PictureGroupBox->show();
    leftText_ = UnitsToMmText(picture.x);
    topText_ = UnitsToMmText(picture.y);
    widthText_ = UnitsToMmText(picture.w);
    heightText_ = UnitsToMmText(picture.h);
    LeftEdit->setText(ToQString(leftText_));
    TopEdit->setText(ToQString(topText_));
    WidthEdit->setText(ToQString(widthText_));
    HeightEdit->setText(ToQString(heightText_));
    fileShown_ = picture.Name;
    ShowFileName(fileShown_);
    ShowPicture(fileShown_);
}

// Keeps the whole path in fileChosen_, because the label may hold a shortened one that is no use
// as a file name. The preview is not touched; callers follow with ShowPicture.
void TGlobalSymbol2::ShowFileName(const std::string &file)
{
    fileChosen_ = file;
    const QString whole = ToQString(file);
    const int room = StaticText->contentsRect().width() - 2 * StaticText->margin() - 4;
    // Cutting on the left keeps the file name itself visible. The lower bound of 0 covers a label
    // narrower than its margins.
    StaticText->setText(StaticText->fontMetrics().elidedText(whole, Qt::ElideLeft, std::max(room, 0)));
    StaticText->setToolTip(whole);
}

void TGlobalSymbol2::ShowPicture(const std::string &file)
{
    // An empty path, a folder or a missing file clears the preview.
    if (QFileInfo(ToQString(file)).isFile())
        PictureImage->setPixmap(QPixmap(ToQString(file)));
    else
        PictureImage->clear();
}

std::string TGlobalSymbol2::FileName() const
{
    return fileChosen_;
}

void TGlobalSymbol2::LoadBttnClick()
{
    std::string path = FileName();
    int32_t filter = 1;
    const bool chosen = AskPictureFile ? AskPictureFile(path)
                                       : ShowFileDialog(this, "", "Pictures|*.png;*.bmp;*.jpg;*.jpeg;*.svg",
                                                        QFileInfo(ToQString(path)).path().toStdString(),
                                                        TranslateE(8723), path, filter, true, false, false, true);
    // A name of no file keeps the picture shown.
    if (!chosen || !QFileInfo(ToQString(path)).isFile())
        return;
    // The picture object gets the new file in ApplyPicture, so cancelling the dialog drops the
    // choice.
    ShowFileName(path);
    ShowPicture(path);
}

void TGlobalSymbol2::ApplyPicture(TFreeDrawPictureObject &picture) const
{
    const auto taken = [](const QLineEdit *edit, const std::string &shown, int32_t &value) {
        if (FromQString(edit->text()) != shown)
            value = MmTextToUnits(FromQString(edit->text()));
    };
    taken(LeftEdit, leftText_, picture.x);
    taken(TopEdit, topText_, picture.y);
    taken(WidthEdit, widthText_, picture.w);
    taken(HeightEdit, heightText_, picture.h);
    // A picture without a zoom takes the displayed one even when untouched, so PicPercent is above
    // 0 afterwards.
    if (TextSizeSpin->value() != zoomShown_ || picture.PicPercent <= 0)
        picture.PicPercent = TextSizeSpin->value();
    picture.NormalizeBounds();
    // Needs no comparison, as fileChosen_ began as the picture's own name. Without SetupPicture
    // before it, this would empty the name.
    picture.Name = FileName();
}
