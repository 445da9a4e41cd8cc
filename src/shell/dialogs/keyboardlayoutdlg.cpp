// The keyboard-layout tool window: choices, the picture, keys and mouse.
#include "shell/dialogs/keyboardlayoutdlg.h"

#include "controls/controlstyle.h"
#include "controls/dialogs/messagedlg.h"
#include "controls/edits/combobox.h"
#include "controls/buttons/textbttn.h"
#include "controls/flatpaint.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/settingsids.h"
#include "foundation/translate.h"
#include "notation/harmonicalibrary.h"
#include "platform/canvas/surfaces.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>

namespace {

// The least width and the highest picture position. ArrangeTopRow raises both when the font or the
// texts need more room; the picture height stays fixed.
constexpr int KbdWindowWidth = 840;
constexpr int KbdPictureTop = 60;
constexpr int KbdPictureHeight = 273;

// Step codes of the song window.
enum : int {
    kscPlay = 0,
    kscWhole = 14,
    kscHalf = 16,
    kscQuarter = 18,
    kscEighth = 20,
    kscSixteenth = 22,
    kscThirtySecond = 23,
    kscDot = 26,
    kscTriplet = 27,
    kscUndo = 46,
};
// Score commands.
enum : int { kscInsertSelect = 8, kscDelete = 10 };

// Indexed by the command's distance from hkcWhole, so the order must follow the hkc note values
// from whole to thirty-second.
constexpr int KbdNoteStepCodes[6] = {kscWhole, kscHalf, kscQuarter, kscEighth, kscSixteenth, kscThirtySecond};
// Texts of the status line: a key down and up, and what a command key did.
enum : int32_t {
    // The numbers run on from here: KbdWholeText is 8159 and the six note values take 8159 to
    // 8164, so KbdDottedText continues at 8165.
    KbdDownText = 8157,
    KbdUpText,
    KbdWholeText,   // to the thirty-second, in the order of KbdNoteStepCodes
    KbdDottedText = 8165,
    KbdTripletText,
    KbdPushPullText,
    KbdGoBackText,
    KbdGoNextText,
    KbdUndoAndBackText,
    KbdInsertSelectText,
    KbdPlayText,
    KbdDeleteText,
    KbdUndoText,
};
// Names of the keys that show no character, from Left Shift on.
constexpr int32_t KbdLeftShiftName = 18540;
constexpr int32_t KbdNumberBlockName = 18555;
constexpr int32_t KbdKeyCodeName = 18557;
constexpr const char *KbdNoteLabels[6] = {"whole note",   "half note",      "quarter note",
                                          "eighth note",  "sixteenth note", "thirty-second note"};

// The glyph of a note value 0..17 and what is added: 0 nothing, 1 a triplet "3", 2 a dot.
struct TKbdNoteGlyph {
    const char *Glyph;
    int Addition;
};
// Three entries for each note value, in the order plain, dotted, triplet, as RunKeyCommand
// computes the index. A dotted quarter is 2 * 3 + 1 = 7. Down to the eighth the dotted note has a
// glyph of its own; the sixteenth and thirty-second get a dot drawn beside the plain one.
constexpr TKbdNoteGlyph KbdNoteGlyphs[18] = {
    {"_", 0}, {"`", 0}, {"_", 1}, {"]", 0}, {"^", 0}, {"]", 1}, {"[", 0}, {"\\", 0}, {"[", 1},
    {"?", 0}, {"@", 0}, {"?", 1}, {"<", 0}, {"<", 2}, {"<", 1}, {";", 0}, {";", 2}, {";", 1},
};

// A translated text with its "%1" replaced.
std::string KbdNamed(int32_t id, const std::string &argument)
{
    // Only the first "%1" is replaced. A translation without one comes back unchanged, and the
    // argument is dropped.
    std::string text = TranslateE(id);
    if (const size_t at = text.find("%1"); at != std::string::npos)
        text.replace(at, 2, argument);
    return text;
}

// True for a key showing one of the two unlatched colours. KeyboardImageMouseUp uses it to tell a
// key that its press has just unlatched from one still to be released.
bool KbdIsPitchKeyColour(uint32_t colour)
{
    return colour == kcWhiteUnlatched || colour == kcBlackUnlatched;
}

int KbdSettingOr(int32_t id, int32_t fallback)
{
    return SettingsFile ? SettingsFile->GetInteger(id, fallback) : fallback;
}

} // namespace

TKeyboardLayoutOwner::~TKeyboardLayoutOwner() = default;

// ---- The picture ----

TKeyboardPicture::TKeyboardPicture(TKeyboardLayoutDLG &window) : QWidget(&window), window_(window)
{
    setObjectName(QStringLiteral("KeyboardImage"));
    // Qt no longer clears the background before painting, so paintEvent has to cover the whole
    // widget; the image has the widget's size for that reason.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Draws the whole picture anew into the stored image, which paintEvent then merely copies. The
// image is kept in device pixels: a widget of 838 by 273 at a ratio of 1.5 gives 1257 by 409, the
// fraction cut off. At least one pixel each way keeps the image valid for an empty widget.
void TKeyboardPicture::Rebuild()
{
    const qreal ratio = devicePixelRatioF();
    const QSize pixels(std::max(1, int(width() * ratio)), std::max(1, int(height() * ratio)));
    if (image_.size() != pixels || image_.devicePixelRatio() != ratio) {
        image_ = QImage(pixels, QImage::Format_RGB32);
        image_.setDevicePixelRatio(ratio);
    }
    TBitmap_Canvas canvas(&image_);
    window_.DrawPicture(canvas);
    // Painting on the image has to end before the widget paints from it.
    canvas.EndPaint();
    update();
}

void TKeyboardPicture::paintEvent(QPaintEvent *)
{
    // Catches the first paint and a move to a screen with another scale; a change of size comes
    // through resizeEvent.
    if (image_.isNull() || image_.devicePixelRatio() != devicePixelRatioF())
        Rebuild();
    TVcl_Canvas canvas(this);
    canvas.DrawImage(0, 0, image_);
}

void TKeyboardPicture::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Rebuild();
}

void TKeyboardPicture::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        window_.KeyboardImageMouseDown(event->position().toPoint());
}

void TKeyboardPicture::mouseMoveEvent(QMouseEvent *event)
{
    window_.KeyboardImageMouseMove(event->position().toPoint());
}

void TKeyboardPicture::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        window_.KeyboardImageMouseUp(event->position().toPoint());
}

// ---- The window ----

TKeyboardLayoutDLG::TKeyboardLayoutDLG(QWidget *owner, TKeyboardLayoutOwner *songWindow)
    : TToolFormBaseDlg(owner), songWindow_(songWindow)
{
    setObjectName(QStringLiteral("KeyboardLayoutDLG"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    FormCreate();
    LeftPanel->hide();
    SetCaption("Keyboard");
    // The positions set here are provisional. ArrangeTopRow replaces them once the captions are
    // known, because it measures the texts.
    KeyboardComboBox = new TC2_ComboBox(this);
    KeyboardComboBox->setObjectName(QStringLiteral("KeyboardComboBox"));
    KeyboardComboBox->setGeometry(10, 28, 150, 21);
    NumBlockComboBox = new TC2_ComboBox(this);
    NumBlockComboBox->setObjectName(QStringLiteral("NumBlockComboBox"));
    NumBlockComboBox->setGeometry(170, 28, 150, 21);
    ChangeRightLeftBttn = new TC2_TextBttn(this);
    ChangeRightLeftBttn->setObjectName(QStringLiteral("ChangeRightLeftBttn"));
    ChangeRightLeftBttn->setGeometry(330, 26, 170, 25);
    InstrumentLabel = new QLabel(this);
    InstrumentLabel->setObjectName(QStringLiteral("InstrumentLabel"));
    InstrumentLabel->setGeometry(515, 30, 90, 18);
    InstrumentLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    InstrMapComboBox = new TC2_ComboBox(this);
    InstrMapComboBox->setObjectName(QStringLiteral("InstrMapComboBox"));
    InstrMapComboBox->setGeometry(612, 28, 216, 21);
    KeyboardImage = new TKeyboardPicture(*this);
    KeyboardImage->setGeometry(1, KbdPictureTop, KbdWindowWidth - 2, KbdPictureHeight);
    HilfsLabel = new QLabel(this);
    HilfsLabel->setObjectName(QStringLiteral("HilfsLabel"));
    HilfsLabel->setGeometry(10, KbdPictureTop + KbdPictureHeight + 4, KbdWindowWidth - 20, 18);
    resize(KbdWindowWidth, HilfsLabel->y() + HilfsLabel->height() + 6);
    setTabOrder(KeyboardComboBox, NumBlockComboBox);
    setTabOrder(NumBlockComboBox, ChangeRightLeftBttn);
    setTabOrder(ChangeRightLeftBttn, InstrMapComboBox);

    // Loaded before the lists are filled. Kinds above 1 go to the number-block list, the others to
    // the main list, and a position in either list is the index KeyboardOfKind takes for that
    // kind.
    keyboards_.LoadProgramKeyboards();
    std::vector<std::string> mains, blocks;
    for (int i = 0; i < keyboards_.KeyboardCount(); ++i) {
        const TKeyboardObj &keyboard = *keyboards_.Keyboard(i);
        (keyboard.Kind > 1 ? blocks : mains).push_back(keyboard.Name);
    }
    KeyboardComboBox->SetItems(mains);
    NumBlockComboBox->SetItems(blocks);
    // An empty list is left alone, and a stored position outside the list falls back to the first
    // entry: 5 with three keyboards selects 0.
    auto restore = [](TC2_ComboBox &box, int32_t id) {
        if (box.Items().empty())
            return;
        const int index = KbdSettingOr(id, 0);
        box.SetItemIndex(index >= 0 && index < int(box.Items().size()) ? index : 0);
    };
    restore(*KeyboardComboBox, sidKeyboardLayoutMain);
    restore(*NumBlockComboBox, sidKeyboardLayoutNumBlock);
    // With no keyboard of a kind its pointer is not looked up, so the code below and the handlers
    // check mainKeyboard_ and numBlock_ before using them.
    if (!mains.empty())
        mainKeyboard_ = keyboards_.KeyboardOfKind(KeyboardComboBox->ItemIndex(), true);
    if (!blocks.empty())
        numBlock_ = keyboards_.KeyboardOfKind(NumBlockComboBox->ItemIndex(), false);
    keyboards_.PlaceNumBlock(KbdSettingOr(sidKeyboardLayoutNumBlockRight, 0) != 0);

    // Piano first, then the accordion layouts of the program's library.
    std::vector<std::string> maps{"Piano"};
    THarmonicaLibrary &library = HarmonicaLibrary();
    for (int i = 0; i < library.Count(); ++i)
        maps.push_back(library.GetLayout(i)->Name);
    InstrMapComboBox->SetItems(maps);
    const int map = KbdSettingOr(sidKeyboardLayoutInstrMap, 0);
    InstrMapComboBox->SetItemIndex(map >= 0 && map < int(maps.size()) ? map : 0);
    // Position 0 is the piano, which has no layout, so position 3 means library layout 2. From
    // here on a null accordion_ stands for the piano.
    accordion_ = InstrMapComboBox->ItemIndex() >= 1 ? library.GetLayout(InstrMapComboBox->ItemIndex() - 1) : nullptr;
    if (mainKeyboard_)
        mainKeyboard_->SetupLayout(accordion_);

    ChangeRightLeftBttn->SetCaption(TranslateE(8150));
    InstrumentLabel->setText(ToQString(TranslateE(8151)));
    noteValueText_ = TranslateE(8152) + ":";
    pushText_ = TranslateE(8153);
    pullText_ = TranslateE(8154);
    baseNoteText_ = TranslateE(8155) + ": ";

    // Connected after the stored choices are restored, so that restoring them does not run the
    // change handlers.
    connect(KeyboardComboBox, &TC2_ComboBox::OnChange, this, &TKeyboardLayoutDLG::KeyboardComboBoxChange);
    connect(NumBlockComboBox, &TC2_ComboBox::OnChange, this, &TKeyboardLayoutDLG::NumBlockComboBoxChange);
    connect(InstrMapComboBox, &TC2_ComboBox::OnChange, this, &TKeyboardLayoutDLG::InstrMapComboBoxChange);
    connect(ChangeRightLeftBttn, &TC2_TextBttn::OnClick, this, &TKeyboardLayoutDLG::ChangeRightLeftBttnClick);
    connect(this, &TToolFormBaseDlg::OnCloseToolDlg, this, [this] {
        if (songWindow_)
            songWindow_->CloseKeyboardLayout(true);
    });
    ArrangeTopRow();
    // Installed on the application, the filter sees the keys of every window in the program, which
    // lets the song window's keys reach this one. filtering_ remembers that it has to be taken off
    // again.
    qApp->installEventFilter(this);
    filtering_ = true;
    // A Keyboard.ini of the user's that gave no keyboard is named with what is wrong with it, once the window shows.
    if (!keyboards_.Notice().empty()) {
        // The notice is UTF-8, while ShowStatus and the message box take text in the code page.
        const std::string notice = Utf8ToCodePage(keyboards_.Notice());
        ShowStatus(notice);
        // The zero timer fires once the event loop runs again, after the constructor has returned.
        // With this window as its context the call is dropped if the window is destroyed first.
        QTimer::singleShot(0, this, [this, notice] { ShowMessageBox(this, Translate(1000, "Sonavia"), notice, 0); });
    }
}

void TKeyboardLayoutDLG::ArrangeTopRow()
{
    // The row under the caption bar grows with the font; the button and the
    // label take the width of their texts, the layout box what is left.
    const QFontMetrics metrics(ControlFont(font()));
    const int top = CaptionBarHeight() + 8;
    const int height = std::max(21, metrics.height() + 6);
    // The button is never narrower than 170: a caption 200 wide makes it 216, one 100 wide leaves
    // it at 170.
    const int button = std::max(170, metrics.horizontalAdvance(ToQString(ChangeRightLeftBttn->Caption())) + 16);
    const int label = InstrumentLabel->sizeHint().width();
    KeyboardComboBox->setGeometry(10, top, 150, height);
    NumBlockComboBox->setGeometry(170, top, 150, height);
    ChangeRightLeftBttn->setGeometry(330, top - 2, button, height + 4);
    InstrumentLabel->setGeometry(ChangeRightLeftBttn->geometry().right() + 12, top, label, height);
    const int mapLeft = InstrumentLabel->geometry().right() + 8;
    // The layout box keeps at least 150 with a margin of 10 on its right. If it starts at 700 the
    // window becomes 860 wide; up to 680 it stays at 840 and the box takes the rest.
    const int width = std::max(KbdWindowWidth, mapLeft + 150 + 10);
    InstrMapComboBox->setGeometry(mapLeft, top, width - 10 - mapLeft, height);
    const int pictureTop = std::max(KbdPictureTop, top + height + 8);
    KeyboardImage->setGeometry(1, pictureTop, width - 2, KbdPictureHeight);
    HilfsLabel->setGeometry(10, pictureTop + KbdPictureHeight + 4, width - 20, std::max(18, metrics.height() + 2));
    resize(width, HilfsLabel->y() + HilfsLabel->height() + 6);
}

TKeyboardLayoutDLG::~TKeyboardLayoutDLG()
{
    // No key event may arrive in eventFilter while the members are being destroyed.
    StopKeyFilter();
}

void TKeyboardLayoutDLG::StopKeyFilter()
{
    // May be called more than once, since filtering_ is false after the first call. qApp is null
    // when the application object is already gone.
    if (filtering_ && qApp)
        qApp->removeEventFilter(this);
    filtering_ = false;
}

void TKeyboardLayoutDLG::StoreSettings() const
{
    if (!SettingsFile)
        return;
    // The choices are stored as list positions, not names. Another set of keyboards or layouts can
    // make them point elsewhere, which is why the constructor checks their range.
    SettingsFile->SetInteger(sidKeyboardLayoutInstrMap, InstrMapComboBox->ItemIndex());
    SettingsFile->SetInteger(sidKeyboardLayoutNumBlock, NumBlockComboBox->ItemIndex());
    SettingsFile->SetInteger(sidKeyboardLayoutMain, KeyboardComboBox->ItemIndex());
    SettingsFile->SetInteger(sidKeyboardLayoutNumBlockRight, keyboards_.NumBlockRight() ? 1 : 0);
}

void TKeyboardLayoutDLG::PlaceWindow(int left, int top)
{
    move(left, top);
    resize(KbdWindowWidth, height());
    KeyboardImage->resize(width() - 2, KeyboardImage->height());
    Redraw();
}

// Finds the name shown in the status line by trying, in this order, the fixed names, the number
// block, the character on the chosen main keyboard, the letter or digit itself and finally the
// bare code number. The name of a character key therefore depends on the keyboard chosen in the
// window.
std::string TKeyboardLayoutDLG::KeyName(int code) const
{
    switch (code) {
    case LeftShiftKeyCode: return TranslateE(KbdLeftShiftName);
    case 16: return TranslateE(KbdLeftShiftName + 1);
    case LeftCtrlKeyCode: return TranslateE(KbdLeftShiftName + 2);
    case 17: return TranslateE(KbdLeftShiftName + 3);
    case 18: return TranslateE(KbdLeftShiftName + 4);
    case 32: return TranslateE(KbdLeftShiftName + 5);
    case 13: return TranslateE(KbdLeftShiftName + 6);
    case 8: return TranslateE(KbdLeftShiftName + 7);
    case 9: return TranslateE(KbdLeftShiftName + 8);
    case 20: return TranslateE(KbdLeftShiftName + 9);
    // Codes 37 to 40 map to texts 18550 to 18553.
    case 37: case 38: case 39: case 40: return TranslateE(KbdLeftShiftName + 10 + (code - 37));
    // Offset 15 is left out here because that text, 18555, is KbdNumberBlockName.
    case 144: return TranslateE(KbdLeftShiftName + 14);
    case 91: case 92: return TranslateE(KbdLeftShiftName + 16);
    default: break;
    }
    // Number-block keys by their character.
    static constexpr std::pair<int, const char *> NumberBlock[] = {{106, "*"}, {107, "+"}, {109, "-"}, {110, ","}, {111, "/"}};
    // Code 98 becomes "2" and is put into the number-block text.
    if (code >= 96 && code <= 105)
        return KbdNamed(KbdNumberBlockName, std::to_string(code - 96));
    for (const auto &[number, character] : NumberBlock)
        if (code == number)
            return KbdNamed(KbdNumberBlockName, character);
    // A character key: the character its place shows on the main keyboard.
    if (mainKeyboard_)
        for (int i = 0; i < mainKeyboard_->KeyCount(); ++i) {
            const TKeyObj &key = *mainKeyboard_->Key(i);
            if (!key.HasCode(code) || key.Text.empty())
                continue;
            // A key text can hold two parts divided by a backslash. The second is taken when it is
            // a single character, otherwise the first: "!\1" gives "1", and "Q\ab" gives "Q".
            const size_t slash = key.Text.find('\\');
            if (slash == std::string::npos)
                return key.Text;
            const std::string plain = key.Text.substr(slash + 1);
            return plain.size() == 1 ? plain : key.Text.substr(0, slash);
        }
    // Reached when there is no main keyboard or none of its keys with this code has a text. For
    // these ranges the code equals the character.
    if ((code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9'))
        return std::string(1, char(code));
    return KbdNamed(KbdKeyCodeName, std::to_string(code));
}

QString TKeyboardLayoutDLG::StatusText() const
{
    return HilfsLabel->text();
}

void TKeyboardLayoutDLG::ShowStatus(const std::string &text)
{
    HilfsLabel->setText(ToQString(text));
}

// Applies a small change to the stored image instead of drawing everything again. When there is no
// image yet, Rebuild draws the full picture from the current state and draw is not called. Calls
// must not be nested, because only one painter can be active on an image.
template <class F> void TKeyboardLayoutDLG::OnPicture(F &&draw)
{
    QImage &image = KeyboardImage->Image();
    if (image.isNull()) {
        KeyboardImage->Rebuild();
    } else {
        TBitmap_Canvas canvas(&image);
        draw(canvas);
        canvas.EndPaint();
        KeyboardImage->update();
    }
    emit PictureChanged();
}

// ---- Drawing ----

void TKeyboardLayoutDLG::changeEvent(QEvent *event)
{
    // Change events can arrive while the constructor is still at work, before the picture exists,
    // hence the check of KeyboardImage.
    TToolFormBaseDlg::changeEvent(event);
    // A palette switch redraws the picture in the new colours.
    if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) &&
        KeyboardImage)
        Redraw();
}

// The full redraw for changes that touch the whole picture, such as another keyboard, layout or
// colour scheme. Single keys and the two text areas go through OnPicture.
void TKeyboardLayoutDLG::Redraw()
{
    KeyboardImage->Rebuild();
    emit PictureChanged();
}

// White paper with black writing on a light desktop; the window's colours on
// a dark one. The keys keep their own colours.
TKeyboardLayoutDLG::TPictureInk TKeyboardLayoutDLG::PictureInk() const
{
    const TControlColors colours = ControlColors(this);
    if (!colours.Dark)
        return {0xFFFFFF, 0x000000};
    return {colours.Window, colours.WindowText};
}

// Paints from back to front: the ground, the keyboards, then the two text areas. These clear their
// own background first, so they can also be repainted alone over an older picture.
void TKeyboardLayoutDLG::DrawPicture(TWOX_Canvas &canvas)
{
    const TPictureInk ink = PictureInk();
    canvas.SetBrush(0, ink.Ground);
    canvas.FillRect({0, 0, KeyboardImage->width(), KeyboardImage->height()});
    for (TKeyboardObj *keyboard : {mainKeyboard_, numBlock_})
        if (keyboard) {
            keyboard->MarkHotKeys(keyboards_);
            keyboard->Draw(canvas);
        }
    DrawInfoArea(canvas);
    DrawNoteValue(canvas);
}

// Draws the strip above the main keyboard: push or pull with its bar when an accordion layout is
// chosen, the base note and two octave arrows for the piano. RunKeyCommand and ToggleDirection
// call it alone after changing what it shows.
void TKeyboardLayoutDLG::DrawInfoArea(TWOX_Canvas &canvas)
{
    const TPictureInk ink = PictureInk();
    const int32_t x0 = keyboards_.MainKeyboardX;
    canvas.SetFont("MS Sans Serif", 10, ink.Text, 0);
    canvas.SetPen(1, 0, ink.Text);
    const int32_t mode = canvas.SetBkMode(1);
    if (accordion_) {
        canvas.SetBrush(0, ink.Ground);
        canvas.FillRect({x0, 4, x0 + 60, 35});
        canvas.TextOut(x0, 16, direction_ ? pullText_ : pushText_);
        // direction_ true means pull, shown by a hollow bar; false means push, shown by a filled
        // one.
        canvas.SetBrush(0, direction_ ? ink.Ground : ink.Text);
        canvas.Rectangle(x0 + 50, 21, x0 + 600, 31);
    } else {
        // The piano has no push and pull, so the direction is held at true, the same value
        // ToggleDirection gives without a layout. PitchOfKey and CollectLatchedKeys receive it.
        direction_ = true;
        canvas.SetBrush(0, ink.Ground);
        canvas.FillRect({x0, 4, x0 + 600, 31});
        if (mainKeyboard_)
            canvas.TextOut(x0 + 130, 16, baseNoteText_ + std::to_string(mainKeyboard_->BaseNote));
        canvas.TextOut(x0 + 50, 16, "8");
        canvas.TextOut(x0 + 90, 16, "8");
        // Each arrow is an outline of seven corners. As y grows downwards, the first has its tip
        // at the bottom, at y 32, and the second at the top, at y 14.
        const TPoint down[] = {{x0 + 64, 14}, {x0 + 70, 14}, {x0 + 70, 24}, {x0 + 74, 24},
                               {x0 + 67, 32}, {x0 + 60, 24}, {x0 + 64, 24}};
        const TPoint up[] = {{x0 + 104, 32}, {x0 + 110, 32}, {x0 + 110, 22}, {x0 + 114, 22},
                             {x0 + 107, 14}, {x0 + 100, 22}, {x0 + 104, 22}};
        canvas.Polygon(down);
        canvas.Polygon(up);
    }
    canvas.SetBkMode(mode);
}

void TKeyboardLayoutDLG::DrawNoteValue(TWOX_Canvas &canvas)
{
    const TPictureInk ink = PictureInk();
    const int32_t x1 = keyboards_.NumBlockX;
    canvas.SetBrush(0, ink.Ground);
    canvas.FillRect({x1, 0, x1 + 90, 33});
    const int32_t mode = canvas.SetBkMode(1);
    canvas.SetFont("MS Sans Serif", 10, ink.Text, 0);
    canvas.TextOut(x1, 16, noteValueText_);
    // Clamped so that no value can read outside the 18 entries.
    const TKbdNoteGlyph &glyph = KbdNoteGlyphs[std::clamp(noteValue_, 0, 17)];
    // The characters of the glyph table are meant for this font; in a text font they would show as
    // plain punctuation.
    canvas.SetFont("Vanto5a Chords", 24, ink.Text, 0);
    canvas.TextOut(x1 + 70, -2, glyph.Glyph);
    if (glyph.Addition == 1) {
        canvas.SetFontSize(14);
        canvas.TextOut(x1 + 68, -2, "3");
    } else if (glyph.Addition == 2) {
        canvas.TextOut(x1 + 80, -2, ".");
    }
    canvas.SetFont("MS Sans Serif", 10, ink.Text, 0);
    canvas.SetBkMode(mode);
}

// ---- Keys ----

void TKeyboardLayoutDLG::KeyDown(int code)
{
    // Handles a press from the keyboard filter and from a mouse click on the main keyboard alike.
    // A key with a pitch and no command is played and pressed on the main keyboard; otherwise the
    // press is shown on both keyboards and a command, if there is one, runs afterwards.
    ShowStatus(KeyName(code) + " " + Translate(KbdDownText, "down"));
    // Each keyboard works without the other: the main keyboard plays, the list's hot keys act.
    const uint8_t command = keyboards_.HotKeyCommand(code);
    // Pitch 0 means that the key plays nothing, which is also the result without a main keyboard.
    // A pitch other than 0 thus proves that mainKeyboard_ is set, and the code below uses it
    // without a check.
    const uint8_t pitch = mainKeyboard_ ? mainKeyboard_->PitchOfKey(code, direction_) : 0;
    // The command stays outside this call because RunKeyCommand paints the same image through
    // OnPicture itself.
    OnPicture([&](TWOX_Canvas &canvas) {
        if (command == 0 && songWindow_ && pitch != 0) {
            songWindow_->PlayLayoutKey(currentTrack_, pitch);
            mainKeyboard_->PressKeyCode(canvas, code);
            return;
        }
        for (TKeyboardObj *keyboard : {mainKeyboard_, numBlock_})
            if (keyboard)
                keyboard->PressKeyCode(canvas, code);
    });
    // A key's command runs on its press; its release only lets the key go.
    if (command != 0 && (mainKeyboard_ || numBlock_))
        RunKeyCommand(code);
}

void TKeyboardLayoutDLG::KeyUp(int code)
{
    // The status keeps what the press of a command key did.
    if (keyboards_.HotKeyCommand(code) == 0)
        ShowStatus(KeyName(code) + " " + Translate(KbdUpText, "up"));
    OnPicture([&](TWOX_Canvas &canvas) {
        for (TKeyboardObj *keyboard : {mainKeyboard_, numBlock_})
            if (keyboard)
                keyboard->ReleaseKeyCode(canvas, code);
    });
}

// Carries out the command of a hot key, called by KeyDown for a press and by KeyboardImageMouseUp
// for a click on the number block. The switch changes the state and tells the song window; the
// status, the note value and the latched keys follow below for all commands together.
void TKeyboardLayoutDLG::RunKeyCommand(int code)
{
    // The top bit is masked off before comparing, so 0x85 and 0x05 select the same command. A key
    // without a command gives 0.
    const int command = keyboards_.HotKeyCommand(code) & 0x7F;
    bool release = false;
    std::string label;
    switch (command) {
    case hkcWhole:
    case hkcHalf:
    case hkcQuarter:
    case hkcEighth:
    case hkcSixteenth:
    case hkcThirtySecond: {
        const int index = command - hkcWhole;
        // A dot or triplet chosen beforehand is used up by this one value: triplet and then eighth
        // gives 3 * 3 + 2 = 11, and the next eighth is plain again with 9.
        noteValue_ = index * 3 + (dotted_ ? 1 : triplet_ ? 2 : 0);
        dotted_ = triplet_ = false;
        label = Translate(KbdWholeText + index, KbdNoteLabels[index]);
        // The thirty-second releases the latched keys like the other values.
        release = true;
        // The song window is told while the keys are still latched, so CollectChord still finds
        // the chord during this call. The latches are reset only after the switch.
        if (songWindow_)
            songWindow_->PrepareStepFunktions(KbdNoteStepCodes[index], true);
        break;
    }
    case hkcDotted:
        // Dot and triplet exclude each other. Pressing one does not change the displayed note
        // value; it takes effect with the next note value key.
        dotted_ = true;
        triplet_ = false;
        label = Translate(KbdDottedText, "dotted");
        if (songWindow_)
            songWindow_->PrepareStepFunktions(kscDot, true);
        break;
    case hkcTriplet:
        triplet_ = true;
        dotted_ = false;
        label = Translate(KbdTripletText, "triplet");
        if (songWindow_)
            songWindow_->PrepareStepFunktions(kscTriplet, true);
        break;
    case hkcPushPull:
        label = Translate(KbdPushPullText, "push/pull");
        ToggleDirection();
        break;
    case hkcGoBack:
        label = Translate(KbdGoBackText, "go back") + " " + TranslateE(8156);
        break;
    case hkcGoNext:
        label = Translate(KbdGoNextText, "go next") + " " + TranslateE(8156);
        break;
    case hkcUndoAndBack:
        label = Translate(KbdUndoAndBackText, "undo and back");
        if (songWindow_)
            songWindow_->PrepareStepFunktions(kscUndo, true);
        break;
    case hkcInsertSelect:
        label = Translate(KbdInsertSelectText, "insert/select");
        if (songWindow_)
            songWindow_->ScoreStepCommand(kscInsertSelect);
        break;
    case hkcPlay:
        label = Translate(KbdPlayText, "play");
        if (songWindow_)
            songWindow_->PrepareStepFunktions(kscPlay, true);
        break;
    case hkcDelete:
        label = Translate(KbdDeleteText, "delete");
        if (songWindow_)
            songWindow_->ScoreStepCommand(kscDelete);
        break;
    case hkcUndo:
        label = Translate(KbdUndoText, "undo") + " " + TranslateE(8156);
        break;
    case hkcRelease:
        release = true;
        break;
    case hkcOctaveDown:
    case hkcOctaveUp:
        // The octave moves by 12 semitones, for the piano only, as an accordion layout fixes the
        // pitches of its keys. The strip is redrawn because it shows the base note.
        if (!accordion_ && mainKeyboard_) {
            mainKeyboard_->ShiftOctave(command == hkcOctaveUp ? 12 : -12);
            OnPicture([&](TWOX_Canvas &canvas) { DrawInfoArea(canvas); });
        }
        break;
    default:
        break;
    }
    // Replaces the plain text KeyDown has set and adds what the command did. A command without a
    // label, such as hkcRelease, leaves just the key's name and state.
    ShowStatus(KeyName(code) + " " + Translate(KbdDownText, "down") + (label.empty() ? "" : " " + label));
    OnPicture([&](TWOX_Canvas &canvas) {
        DrawNoteValue(canvas);
        if (release && mainKeyboard_)
            mainKeyboard_->ResetLatchedKeys(canvas);
    });
    if (release && songWindow_)
        songWindow_->RefreshScore();
}

// Flips between push and pull only with an accordion layout; for the piano the direction stays
// true.
void TKeyboardLayoutDLG::ToggleDirection()
{
    direction_ = accordion_ ? !direction_ : true;
    OnPicture([&](TWOX_Canvas &canvas) { DrawInfoArea(canvas); });
}

// Gathers the latched keys of the main keyboard with the pitches of the current direction. The
// chord is empty when there is no main keyboard.
std::vector<TLatchedKey> TKeyboardLayoutDLG::CollectChord() const
{
    return mainKeyboard_ ? mainKeyboard_->CollectLatchedKeys(direction_) : std::vector<TLatchedKey>{};
}

// Keys followed even when another window of the program has the focus: Shift and Ctrl on press and
// release, the codes 37 to 40 on press only.
bool TKeyboardLayoutDLG::WatchedKey(int code, bool press) const
{
    if (code == 16 || code == 17 || code == LeftShiftKeyCode || code == LeftCtrlKeyCode)
        return true;
    return press && code >= 37 && code <= 40;
}

bool TKeyboardLayoutDLG::eventFilter(QObject *watched, QEvent *event)
{
    // Only key events sent to widgets matter, and without a song window there is nobody to
    // translate the key into a code.
    const QEvent::Type type = event->type();
    if ((type != QEvent::KeyPress && type != QEvent::KeyRelease) || !watched->isWidgetType() || !songWindow_)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    // A key event not taken passes every parent of its widget: act on it once.
    if (event == lastEvent_ && int(type) == lastType_ && key->key() == lastKey_ && key->timestamp() == lastTime_)
        return lastConsumed_;
    // The address alone does not identify an event, since a later one can be created in the same
    // place. Type, key and time are therefore remembered with it.
    lastEvent_ = event;
    lastType_ = int(type);
    lastKey_ = key->key();
    lastTime_ = key->timestamp();
    // Set before the early return below, so that a repeat of an ignored event is passed on as
    // well.
    lastConsumed_ = false;
    QWidget *top = static_cast<QWidget *>(watched)->window();
    QWidget *songWindow = songWindow_->KeyWindow();
    const bool own = top == this;
    // A key of this window is never counted as a song window key, even if both should share a
    // top-level window.
    const bool songKey = !own && songWindow && top == songWindow->window();
    const bool press = type == QEvent::KeyPress;
    const int code = songWindow_->KeyCodeOf(*key);
    if (!own && !songKey && !WatchedKey(code, press))
        return false;
    // A held key acts once per press.
    if (!key->isAutoRepeat())
        press ? KeyDown(code) : KeyUp(code);
    // The song window's keys are the tool window's; other windows keep theirs.
    lastConsumed_ = songKey;
    // True stops Qt from delivering the key, so the song window does not act on it a second time.
    // This also holds for the repeats of a held key, which play nothing but are still taken.
    return lastConsumed_;
}

void TKeyboardLayoutDLG::keyPressEvent(QKeyEvent *event)
{
    // The application filter has handed the key on already.
    if (event->key() == Qt::Key_Escape)
        TToolFormBaseDlg::keyPressEvent(event);
}

void TKeyboardLayoutDLG::keyReleaseEvent(QKeyEvent *event)
{
    event->accept();
}

// ---- Choices ----

void TKeyboardLayoutDLG::KeyboardComboBoxChange()
{
    if (keyboards_.KeyboardCount() == 0)
        return;
    // The newly chosen keyboard has to receive the current layout, because SetupLayout was applied
    // only to the one chosen before.
    mainKeyboard_ = keyboards_.KeyboardOfKind(KeyboardComboBox->ItemIndex(), true);
    if (mainKeyboard_)
        mainKeyboard_->SetupLayout(accordion_);
    Redraw();
}

void TKeyboardLayoutDLG::NumBlockComboBoxChange()
{
    numBlock_ = keyboards_.KeyboardOfKind(NumBlockComboBox->ItemIndex(), false);
    Redraw();
}

void TKeyboardLayoutDLG::ChangeRightLeftBttnClick()
{
    keyboards_.PlaceNumBlock(!keyboards_.NumBlockRight());
    Redraw();
    // Dropping the focus keeps the next key press from being delivered to the button just clicked.
    if (QWidget *focus = focusWidget())
        focus->clearFocus();
}

void TKeyboardLayoutDLG::InstrMapComboBoxChange()
{
    const int index = InstrMapComboBox->ItemIndex();
    // The same mapping as in the constructor: position 0 gives null for the piano, position 1 the
    // first library layout.
    accordion_ = index >= 1 ? HarmonicaLibrary().GetLayout(index - 1) : nullptr;
    if (mainKeyboard_)
        mainKeyboard_->SetupLayout(accordion_);
    Redraw();
}

// ---- Mouse ----

void TKeyboardLayoutDLG::KeyboardImageMouseDown(QPoint at)
{
    // Hit tests use the keyboard's own coordinates: x counted from its Offset, y upwards from
    // KeyboardBaseLine, so a point 10 above that line has y 10.
    const int32_t x = at.x(), y = at.y();
    OnPicture([&](TWOX_Canvas &canvas) {
        if (numBlock_) {
            // The number block only shows the press here; its command waits for the release in
            // KeyboardImageMouseUp. A press elsewhere resets its current key.
            if (numBlock_->Contains(x, y))
                numBlock_->PressAt(canvas, x - numBlock_->Offset(), KeyboardBaseLine - y);
            else
                numBlock_->ResetCurrent(canvas);
        }
    });
    if (!mainKeyboard_)
        return;
    if (mainKeyboard_->Contains(x, y)) {
        // A click goes through KeyDown with the key's code, so it plays, latches or runs a command
        // as the real key would. No key at this point means nothing happens.
        if (TKeyObj *key = mainKeyboard_->KeyAt(x - mainKeyboard_->Offset(), KeyboardBaseLine - y))
            KeyDown(key->KeyCode);
    } else {
        OnPicture([&](TWOX_Canvas &canvas) { mainKeyboard_->ResetCurrent(canvas); });
    }
}

// Follows a drag on a keyboard that has a current key. Inside the keyboard the press moves with
// the pointer; once the pointer leaves it, the current key is reset.
void TKeyboardLayoutDLG::KeyboardImageMouseMove(QPoint at)
{
    const int32_t x = at.x(), y = at.y();
    OnPicture([&](TWOX_Canvas &canvas) {
        for (TKeyboardObj *keyboard : {numBlock_, mainKeyboard_}) {
            if (!keyboard || !keyboard->CurrentKey)
                continue;
            if (keyboard->Contains(x, y)) {
                keyboard->DragTo(canvas, x - keyboard->Offset(), KeyboardBaseLine - y);
                // A drag on the number block ends the handling.
                if (keyboard == numBlock_)
                    return;
            } else {
                keyboard->ResetCurrent(canvas);
            }
        }
    });
}

// Ends a click. The number block is looked at first, and a key released on it finishes the
// handling; otherwise the main keyboard releases or resets its current key.
void TKeyboardLayoutDLG::KeyboardImageMouseUp(QPoint at)
{
    const int32_t x = at.x(), y = at.y();
    if (numBlock_) {
        if (numBlock_->Contains(x, y) && numBlock_->CurrentKey) {
            // Read before CurrentKey is cleared, as both calls below still need the code.
            const int32_t code = numBlock_->CurrentKey->KeyCode;
            numBlock_->CurrentKey = nullptr;
            // A click on a number-block key acts as a button does, on its release.
            KeyUp(code);
            RunKeyCommand(code);
            return;
        }
        // Releasing outside the block cancels the click: the key is reset and its command does not
        // run.
        if (!numBlock_->Contains(x, y))
            OnPicture([&](TWOX_Canvas &canvas) { numBlock_->ResetCurrent(canvas); });
    }
    if (!mainKeyboard_)
        return;
    if (mainKeyboard_->Contains(x, y)) {
        if (TKeyObj *key = mainKeyboard_->CurrentKey) {
            // A pitch key the press has just unlatched stays as it is.
            if (!KbdIsPitchKeyColour(key->Colour)) {
                // The local pointer keeps the key for KeyUp, whatever ReleaseCurrent does with
                // CurrentKey.
                OnPicture([&](TWOX_Canvas &canvas) { mainKeyboard_->ReleaseCurrent(canvas); });
                KeyUp(key->KeyCode);
            }
        }
        // Cleared in either case, so that later mouse moves no longer count as a drag.
        mainKeyboard_->CurrentKey = nullptr;
    } else {
        OnPicture([&](TWOX_Canvas &canvas) { mainKeyboard_->ResetCurrent(canvas); });
    }
}
