/*
 * Builds a modal message box, fits it to its text and returns the number of the chosen answer.
 * Each entry function creates a box, fills it through Prepare or PrepareById and passes it to
 * RunBox, which shows and frees it. The constructor creates all pictures, lines and buttons once;
 * Prepare then only shows, hides, captions and places them according to kind. Closing without a
 * button gives 2.
 */
#include "controls/messagedlg.h"

#include "controls/bitbttn.h"
#include "controls/messagepictures.h"
#include "foundation/codepage.h"
#include "foundation/colors.h"
#include "foundation/globals.h"
#include "foundation/translate.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>

#include <algorithm>

// The box created last; the pointer turns null by itself when that box is deleted.
QPointer<TWOXMessageDlg> WOXMessageDlg;

namespace {

constexpr int DesignWidth = 356;
constexpr int DesignHeight = 94;
constexpr int TextLeft = 61;

QLabel *MakePicture(QWidget *parent, int left, int top, const QImage &image)
{
    auto *label = new QLabel(parent);
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->setPixmap(QPixmap::fromImage(image));
    label->setGeometry(left, top, image.width(), image.height());
    label->hide();
    return label;
}

QLabel *MakeTextLine(QWidget *parent, int top)
{
    auto *label = new QLabel(parent);
    // Plain text keeps a message containing angle brackets from being read as markup.
    label->setTextFormat(Qt::PlainText);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(12);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(palette);
    label->move(TextLeft, top);
    return label;
}

TC2_BitBttn *MakeButton(QWidget *parent, int left, int result, bool cancel)
{
    auto *button = new TC2_BitBttn(parent);
    button->setGeometry(left, 62, 80, 25);
    button->SetModalResult(result);
    button->SetCancel(cancel);
    return button;
}

// Shows the line and returns its width in pixels.
int SetLine(QLabel *label, const std::string &line, int top)
{
    const QString text = ToQString(line);
    const int width = QFontMetrics(label->font()).horizontalAdvance(text);
    label->setText(text);
    // The label is 4 pixels wider than the text, but the returned width leaves these out.
    label->setGeometry(TextLeft, top, width + 4, QFontMetrics(label->font()).height() + 2);
    label->show();
    return width;
}

std::string ButtonText(int32_t id)
{
    return Translate(id, ".E.");
}

}  // namespace

int MessageBoxWidth(int firstLineWidth, int secondLineWidth)
{
    // The text starts at TextLeft, 61, so 91 leaves 30 pixels to the right of the longer line. A
    // line of 300 gives 391; lines up to 289 give the minimum of 380.
    return std::max(std::max(firstLineWidth, secondLineWidth) + 91, 380);
}

int MessageBoxTopAt(int y, int height)
{
    // The box goes above y only when y is more than twice its height. With a height of 120, y 300
    // gives 180, while y 200 stays 200.
    return y - height > height ? y - height : y;
}

TWOXMessageDlg::TWOXMessageDlg(QWidget *owner) : QDialog(owner)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    QFont formFont(QStringLiteral("MS Sans Serif"));
    formFont.setPixelSize(11);
    setFont(formFont);
    setFixedSize(DesignWidth, DesignHeight);

    Info = MakePicture(this, 20, 12, MessagePicture(TMessagePicture::Information));
    Text1 = MakeTextLine(this, 14);
    Text2 = MakeTextLine(this, 33);
    Frage = MakePicture(this, 17, 13, MessagePicture(TMessagePicture::Question));
    Ausrufe = MakePicture(this, 20, 12, MessagePicture(TMessagePicture::Exclamation));
    BandBMP = MakePicture(this, 20, 12, MessagePicture(TMessagePicture::Band));
    TapeBmp = MakePicture(this, 20, 20, MessagePicture(TMessagePicture::Tape));
    OKBtn = MakeButton(this, 60, 1, false);
    OKBtn->SetDefault(true);
    NoBtn = MakeButton(this, 160, 7, true);
    CancelBtn = MakeButton(this, 260, 3, true);
    OKBtn->setFocus();
    // Must come last: it runs Prepare, which uses all the labels and buttons created above.
    FormCreate();
}

void TWOXMessageDlg::FormCreate()
{
    PrepareById(0, 0, 0);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, ColorFromWin(PanelColor));
    setPalette(colours);
}

void TWOXMessageDlg::PrepareById(int32_t captionId, int32_t textId, uint8_t kind)
{
    const std::string caption = Translate(captionId, ".E.");
    Prepare(caption, Translate(textId, ".E."), kind);
}

// Can be called again on the same box, and is: the constructor prepares it once with kind 0 before
// the caller's own text arrives.
void TWOXMessageDlg::Prepare(const std::string &caption, const std::string &text, uint8_t kind)
{
    setWindowTitle(ToQString(caption));

    int firstWidth = 0;
    int secondWidth = 0;
    // Only the first "#" breaks the line; a later one stays in the second line as text. A single
    // line sits at 19, between the two positions used for a pair.
    const size_t hash = text.find('#');
    if (hash == std::string::npos) {
        firstWidth = SetLine(Text1, text, 19);
        Text2->hide();
    } else {
        firstWidth = SetLine(Text1, text.substr(0, hash), 17);
        secondWidth = SetLine(Text2, text.substr(hash + 1), 33);
    }
    const int w = MessageBoxWidth(firstWidth, secondWidth);
    setFixedSize(w, height());

    // Undoes what an earlier call hid or showed, so the cases below need only hide the buttons
    // they do not use and show one picture.
    NoBtn->show();
    CancelBtn->show();
    for (QLabel *picture : {Info, Frage, Ausrufe, BandBMP, TapeBmp})
        picture->hide();

    // At the minimum width of 380, pair is 90 and the two buttons stand at 90 and 230; a single
    // button stands at 150.
    const int pair = (w - 200) / 2;
    switch (kind) {
    case 0:
        OKBtn->SetCaption(ButtonText(12160));
        OKBtn->move((w - 80) / 2, OKBtn->y());
        NoBtn->hide();
        CancelBtn->hide();
        Info->show();
        break;
    case 1:
        OKBtn->SetCaption(ButtonText(12160));
        OKBtn->move(pair, OKBtn->y());
        CancelBtn->SetCaption(ButtonText(12162));
        CancelBtn->move(pair + 140, CancelBtn->y());
        NoBtn->hide();
        Ausrufe->show();
        break;
    case 3: {
        // At width 380 left is 60, which puts the three buttons at 60, 165 and 270.
        const int left = (w - 200) / 3;
        OKBtn->SetCaption(ButtonText(12163));
        OKBtn->move(left, OKBtn->y());
        NoBtn->SetCaption(ButtonText(12161));
        NoBtn->move(left + 105, NoBtn->y());
        CancelBtn->SetCaption(ButtonText(12162));
        CancelBtn->move(left + 210, CancelBtn->y());
        Frage->show();
        break;
    }
    default:   // 4, 127, 255 and anything else: Yes/No
        // The first button keeps its result 1 whatever caption it gets, so callers test the same
        // number for each kind.
        OKBtn->SetCaption(ButtonText(12163));
        OKBtn->move(pair, OKBtn->y());
        NoBtn->SetCaption(ButtonText(12161));
        NoBtn->move(pair + 140, NoBtn->y());
        CancelBtn->hide();
        (kind == 127 ? BandBMP : kind == 255 ? TapeBmp : Frage)->show();
        break;
    }

    // font() gives read-only access, so a copy is changed and set again.
    QFont formFont = font();
    SetLanguageCharset(formFont, SettingsFile.get());
    setFont(formFont);
}

// The title bar's close button also ends here, so it yields 2 instead of QDialog's usual 0.
void TWOXMessageDlg::reject()
{
    done(2);
}

void TWOXMessageDlg::keyPressEvent(QKeyEvent *event)
{
    // Handled before QDialog sees the key, so that Escape returns the cancel button's own result
    // where there is one.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (TC2_BitBttn *cancel = FindCancelButton(this))
            cancel->click();
        else
            done(2);
        return;
    }
    QDialog::keyPressEvent(event);
}

namespace {

// Takes ownership of the box, which must be on the heap. The guard is needed because exec() runs
// an event loop in which the owner can be destroyed together with its child; deleting the box
// again would then be a double free.
int RunBox(TWOXMessageDlg *box)
{
    const QPointer<TWOXMessageDlg> guard(box);
    const int result = box->exec();
    if (!guard)   // the owner freed the box while it was shown
        return 2;
    delete box;
    return result;
}

}  // namespace

int ShowMessageBox(QWidget *owner, const std::string &caption, const std::string &text, uint8_t kind)
{
    auto *box = new TWOXMessageDlg(owner);
    WOXMessageDlg = box;
    box->Prepare(caption, text, kind);
    return RunBox(box);
}

int ShowMessageBoxAt(QWidget *owner, const std::string &caption, const std::string &text, uint8_t kind, int x,
                     int y)
{
    auto *box = new TWOXMessageDlg(owner);
    WOXMessageDlg = box;
    box->Prepare(caption, text, kind);
    // Prepare has to run before the move so that the height is measured on the finished box.
    box->move(x, MessageBoxTopAt(y, box->frameGeometry().height()));
    return RunBox(box);
}

int ShowMessageBoxById(QWidget *owner, int32_t captionId, int32_t textId, uint8_t kind)
{
    auto *box = new TWOXMessageDlg(owner);
    WOXMessageDlg = box;
    box->PrepareById(captionId, textId, kind);
    return RunBox(box);
}
