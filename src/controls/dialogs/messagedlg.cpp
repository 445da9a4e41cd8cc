/*
 * Shows a modal message box whose picture and buttons follow from a kind number and whose size
 * follows from its text. Each show function makes a box, notes it in the global pointer, prepares
 * it and runs it; the run returns the result and deletes the box. Preparing sets the font first,
 * then lays out the text, then the buttons below it, since each step measures what the one before
 * it set. Positions are design pixels multiplied by the font's factor.
 */
#include "controls/dialogs/messagedlg.h"

#include "controls/buttons/bitbttn.h"
#include "controls/pictures/controlpictures.h"
#include "controls/controlstyle.h"
#include "controls/pictures/messagepictures.h"
#include "foundation/codepage.h"
#include "foundation/colors.h"
#include "foundation/globals.h"
#include "foundation/translate.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>

#include <algorithm>

// The box made last; a box opened over another takes its place. The pointer becomes null by itself
// when that box is deleted.
QPointer<TWOXMessageDlg> WOXMessageDlg;

namespace {

constexpr int DesignWidth = 356;
constexpr int DesignHeight = 94;
constexpr int TextLeft = 61;
// Paths shorter than this stay in their sentence.
constexpr int LongPath = 24;
// A zero-width space: the label may wrap the line there, yet nothing is seen.
constexpr QChar BreakChance(0x200B);

QLabel *MakePicture(QWidget *parent, int left, int top, const QImage &image)
{
    auto *label = new QLabel(parent);
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->setPixmap(QPixmap::fromImage(image));
    // The image can hold more pixels than it covers on the form: 64 pixels at a ratio of 2 take up
    // 32.
    const QSize size = (QSizeF(image.size()) / image.devicePixelRatio()).toSize();
    label->setGeometry(left, top, size.width(), size.height());
    // Starts hidden, as Prepare shows the one picture that fits the kind.
    label->hide();
    return label;
}

QLabel *MakeTextLine(QWidget *parent, int top)
{
    auto *label = new QLabel(parent);
    // Plain text, so that a "<" in a message or file name is shown and not read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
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

// Shows the line, wrapped at the readable width, and returns the width it takes.
int SetLine(QLabel *label, const std::string &line, int top, double scale)
{
    const QString text = BreakableMessage(ToQString(line));
    const QFontMetrics metrics(label->font());
    int widest = 0;
    // Each part between forced line breaks is measured alone and without the invisible break
    // marks; the widest sets the width.
    for (const QString &part : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(QString(part).remove(BreakChance)));
    // The 4 spare pixels keep a line that just fits from wrapping; the returned width leaves them
    // out again.
    const int width = std::min(widest, MessageLineWidth(scale)) + 4;
    // The text must be set before heightForWidth is asked, since the height depends on it.
    label->setText(text);
    label->setGeometry(ScaledPixels(TextLeft, scale), top, width, label->heightForWidth(width));
    label->show();
    return width - 4;
}

std::string ButtonText(int32_t id)
{
    return Translate(id, ".E.");
}

}  // namespace

int MessageBoxWidth(int firstLineWidth, int secondLineWidth, double scale)
{
    // The 91 pixels are the 61 left of the text and 30 to its right. At factor 1 a widest line of
    // 350 gives 441, and lines up to 289 give the minimum of 380.
    return std::max(std::max(firstLineWidth, secondLineWidth) + ScaledPixels(91, scale), ScaledPixels(380, scale));
}

int MessageLineWidth(double scale)
{
    // With the margins of MessageBoxWidth, a box is at most 571 pixels wide at factor 1.
    return ScaledPixels(480, scale);
}

QString BreakableMessage(const QString &text)
{
    QStringList words = text.split(QLatin1Char(' '));
    QString shown;
    for (qsizetype i = 0; i < words.size(); ++i) {
        QString word = words[i];
        // A word counts as a long path from 25 characters on. The text is split at spaces, so a
        // path with spaces is judged piece by piece.
        const bool path = word.contains(QLatin1Char('/')) && word.size() > LongPath;
        if (path)
            word.replace(QLatin1Char('/'), QString(QLatin1Char('/')) + BreakChance);
        // A long path gets a line of its own: the break comes before it and again before the word
        // that follows. The words in the list stay unchanged, so the test on the previous one does
        // not count its break marks.
        if (i > 0)
            shown += path || (i > 0 && words[i - 1].contains(QLatin1Char('/')) && words[i - 1].size() > LongPath)
                         ? QLatin1Char('\n')
                         : QLatin1Char(' ');
        shown += word;
    }
    return shown;
}

int MessageBoxTopAt(int y, int height)
{
    // The box goes above y when more than its own height stays free over it: height 120 at y 300
    // gives 180, while at y 200 just 80 would be left and the box opens downward from 200.
    return y - height > height ? y - height : y;
}

TWOXMessageDlg::TWOXMessageDlg(QWidget *owner) : QDialog(owner)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(DesignWidth, DesignHeight);

    const int scale = PictureScaleFor(devicePixelRatioF());
    Info = MakePicture(this, 20, 12, MessagePicture(TMessagePicture::Information, scale));
    Text1 = MakeTextLine(this, 14);
    Text2 = MakeTextLine(this, 33);
    Frage = MakePicture(this, 17, 13, MessagePicture(TMessagePicture::Question, scale));
    Ausrufe = MakePicture(this, 20, 12, MessagePicture(TMessagePicture::Exclamation, scale));
    BandBMP = MakePicture(this, 20, 12, MessagePicture(TMessagePicture::Band, scale));
    TapeBmp = MakePicture(this, 20, 20, MessagePicture(TMessagePicture::Tape, scale));
    ErrorBmp = MakePicture(this, 18, 14, MessagePicture(TMessagePicture::Error, scale));
    OKBtn = MakeButton(this, 60, 1, false);
    OKBtn->SetDefault(true);
    // No is never the answer of a key: Escape and the close box press
    // Cancel where it is shown and leave the box unanswered otherwise.
    NoBtn = MakeButton(this, 160, 7, false);
    CancelBtn = MakeButton(this, 260, 3, true);
    OKBtn->setFocus();
    // Comes last, because preparing the box touches the labels, pictures and buttons made above.
    FormCreate();
}

void TWOXMessageDlg::FormCreate()
{
    // Leaves a new box in the state of kind 0 until the caller prepares it with its own text.
    PrepareById(0, 0, 0);
    setAutoFillBackground(true);
}

void TWOXMessageDlg::PrepareById(int32_t captionId, int32_t textId, uint8_t kind)
{
    const std::string caption = Translate(captionId, ".E.");
    Prepare(caption, Translate(textId, ".E."), kind);
}

void TWOXMessageDlg::Prepare(const std::string &caption, const std::string &text, uint8_t kind)
{
    setWindowTitle(ToQString(caption));
    // The font is set before the lines are laid out, because SetLine measures with the font the
    // labels take over from the box.
    QFont formFont = font();
    SetLanguageCharset(formFont, SettingsFile.get());
    setFont(formFont);
    const double k = FontScale(formFont);

    // The lines at their design places; wrapped lines push what follows down.
    int firstWidth = 0;
    int secondWidth = 0;
    int textBottom = 0;
    // The first "#" divides the text into two lines; a later one is shown as part of the second.
    const size_t hash = text.find('#');
    if (hash == std::string::npos) {
        firstWidth = SetLine(Text1, text, ScaledPixels(19, k), k);
        Text2->hide();
        textBottom = Text1->geometry().bottom() + 1;
    } else {
        firstWidth = SetLine(Text1, text.substr(0, hash), ScaledPixels(17, k), k);
        // The second line starts at 33, or 2 pixels below the first when that has wrapped further
        // down. QRect's bottom is the last row inside, so adding 1 gives the first free row.
        const int top = std::max(ScaledPixels(33, k), Text1->geometry().bottom() + 1 + ScaledPixels(2, k));
        secondWidth = SetLine(Text2, text.substr(hash + 1), top, k);
        textBottom = Text2->geometry().bottom() + 1;
    }
    const int w = MessageBoxWidth(firstWidth, secondWidth, k);
    const int buttonTop = std::max(ScaledPixels(62, k), textBottom + ScaledPixels(10, k));
    const int buttonW = ScaledPixels(80, k), buttonH = ScaledPixels(25, k);
    // The last term is the design's margin below the buttons: 94 - 62 - 25 = 7 pixels.
    setFixedSize(w, buttonTop + buttonH + ScaledPixels(DesignHeight - 62 - 25, k));

    // A box can be prepared more than once, and the constructor's pass with kind 0 has hidden both
    // buttons. Without this, a question would open without its No.
    NoBtn->show();
    CancelBtn->show();
    for (QLabel *picture : {Info, Frage, Ausrufe, BandBMP, TapeBmp, ErrorBmp})
        picture->hide();

    auto place = [&](TC2_BitBttn *button, int left) { button->setGeometry(left, buttonTop, buttonW, buttonH); };
    // At factor 1 and a width of 380 the two buttons start at 90 and 230.
    const int pair = (w - ScaledPixels(200, k)) / 2;
    switch (kind) {
    case 0:
    case MessageKindError:
        OKBtn->SetCaption(ButtonText(12160));
        place(OKBtn, (w - buttonW) / 2);
        NoBtn->hide();
        CancelBtn->hide();
        (kind == 0 ? Info : ErrorBmp)->show();
        break;
    case 1:
        OKBtn->SetCaption(ButtonText(12160));
        place(OKBtn, pair);
        CancelBtn->SetCaption(ButtonText(12162));
        place(CancelBtn, pair + ScaledPixels(140, k));
        NoBtn->hide();
        Ausrufe->show();
        break;
    case 3: {
        // At factor 1 and a width of 380 the three buttons start at 60, 165 and 270.
        const int left = (w - ScaledPixels(200, k)) / 3;
        OKBtn->SetCaption(ButtonText(12163));
        place(OKBtn, left);
        NoBtn->SetCaption(ButtonText(12161));
        place(NoBtn, left + ScaledPixels(105, k));
        CancelBtn->SetCaption(ButtonText(12162));
        place(CancelBtn, left + ScaledPixels(210, k));
        Frage->show();
        break;
    }
    default:   // 4, 127, 255 and anything else: Yes/No
        OKBtn->SetCaption(ButtonText(12163));
        place(OKBtn, pair);
        NoBtn->SetCaption(ButtonText(12161));
        place(NoBtn, pair + ScaledPixels(140, k));
        CancelBtn->hide();
        (kind == 127 ? BandBMP : kind == 255 ? TapeBmp : Frage)->show();
        break;
    }
}

// QDialog also comes here from its close box. Clicking the button gives a key the same result as
// the mouse; the 2 differs from the 1, 7 and 3 given to the buttons, so callers can tell an
// unanswered box.
void TWOXMessageDlg::reject()
{
    if (TC2_BitBttn *cancel = FindCancelButton(this))
        cancel->click();
    else
        done(2);
}

void TWOXMessageDlg::keyPressEvent(QKeyEvent *event)
{
    // Escape with a modifier held goes on to QDialog like other keys.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

namespace {

// Takes over the box, which must come from new; the caller must not use it afterwards.
int RunBox(TWOXMessageDlg *box)
{
    // exec runs an event loop in which the owner can be destroyed and the box with it. The guard
    // then turns null, so the box is neither read nor deleted a second time.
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
    // Moved after Prepare, since the height depends on the text. x is used as given.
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
