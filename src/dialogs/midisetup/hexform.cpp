/*
 * Edits a message of raw bytes through a hex view and a character view of one shared buffer.
 * THexBuffer holds the bytes and the caret and knows nothing of widgets; THexForm owns it and the
 * two THexView objects that read it. A key or click in either view changes the buffer first, then
 * THexForm::Rebuild refreshes both views and emits Changed, for a mere caret move too. Code that
 * changes the buffer through Buffer() must call Rebuild itself, or the views keep the old text and
 * scroll range.
 */
#include "dialogs/midisetup/hexform.h"

#include "controls/controlstyle.h"
#include "controls/dialogs/dialogcolours.h"
#include "foundation/codepage.h"
#include "foundation/colors.h"
#include "foundation/errors.h"
#include "foundation/generalfuncs.h"
#include "foundation/midibytes.h"
#include "platform/canvas/surfaces.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>

namespace {

constexpr uint8_t EndMarker = '>';
constexpr int HexViewMargin = 2;

void AppendHex(std::string &text, uint8_t byte)
{
    // The high four bits come first: 0xF0 gives "F0", and 0x0A gives "0A" with its leading zero,
    // so a byte takes two columns.
    static constexpr char Digits[] = "0123456789ABCDEF";
    text += Digits[byte >> 4];
    text += Digits[byte & 15];
}

// The character a byte shows as; control bytes as ".".
char ShownChar(uint8_t byte)
{
    // A control byte would upset the fixed columns of the character view, so a dot takes its
    // place; the buffer keeps the real value.
    return byte < 0x20 || byte == 0x7F ? '.' : char(byte);
}

// A typed character as one byte of the code page; false for any other.
bool CodePageByte(const QString &typed, uint8_t &byte)
{
    // One typed character is one UTF-16 unit or a surrogate pair; longer input is refused.
    if (typed.size() != 1 && !(typed.size() == 2 && typed.at(0).isHighSurrogate()))
        return false;
    if (typed.at(0).unicode() < 0x20) {
        byte = uint8_t(typed.at(0).unicode());
        return true;
    }
    const std::string bytes = FromQString(typed);
    // Converting back must give the typed character again, so a character that the code page
    // merely replaces by another is refused.
    if (bytes.size() != 1 || ToQString(bytes) != typed)
        return false;
    byte = uint8_t(bytes[0]);
    return true;
}

// A message longer than the buffer holds.
std::string MessageTooLongText(size_t bytes)
{
    return ErrorText(17799, "Eine Nachricht von %1 Bytes ist länger als %2 Bytes", std::to_string(bytes),
                     std::to_string(THexBuffer::MaxBytes));
}

}  // namespace

// ---- THexBuffer ----

void THexBuffer::Load(std::span<const uint8_t> bytes)
{
    // The size is tested before the bytes are touched, so a refused load leaves both the old bytes
    // and the caret as they were.
    if (bytes.size() > size_t(MaxBytes))
        throw ERangeError(MessageTooLongText(bytes.size()));
    bytes_.assign(bytes.begin(), bytes.end());
    SetCaret(0, 0);
}

void THexBuffer::Clear()
{
    bytes_.clear();
    SetCaret(0, 0);
}

void THexBuffer::NewSysex()
{
    bytes_ = {0xF0, 0xF7};
    SetCaret(0, 0);
}

void THexBuffer::CloseWithF7()
{
    // With no byte or a single one there is nothing to close, so the content is replaced by the
    // empty message F0 F7. Otherwise 41 42 becomes 41 42 F7; a first byte other than F0 is not
    // corrected.
    if (Count() < 2) {
        bytes_ = {0xF0, 0xF7};
    } else if (bytes_.back() != 0xF7) {
        if (Count() >= MaxBytes)
            throw ERangeError(MessageTooLongText(size_t(Count()) + 1));
        bytes_.push_back(0xF7);
    }
    // The count may have changed under the caret. A caret that stood on the end marker now stands
    // on the new F7, since its index stays the same.
    SetCaret(caretByte_, caretDigit_);
}

std::string THexBuffer::HexText() const
{
    return BytesToHexText(std::string_view(reinterpret_cast<const char *>(bytes_.data()), bytes_.size()));
}

void THexBuffer::SetCaret(int32_t byte, int digit)
{
    // Count() is a valid place, the end marker. This clamp keeps caretByte_ within 0 to Count(),
    // on which the indexing in TypeDigit, TypeByte and DeleteAtCaret relies. The byte is set
    // before the digit because OnEndMarker reads it.
    caretByte_ = std::clamp(byte, 0, Count());
    caretDigit_ = OnEndMarker() ? 0 : std::clamp(digit, 0, 1);
}

void THexBuffer::CaretRight()
{
    // From the first digit the caret goes to the second, from there to the next byte's first. On
    // the marker SetCaret clamps the step, so the caret stays.
    if (caretDigit_ == 0 && !OnEndMarker())
        caretDigit_ = 1;
    else
        SetCaret(caretByte_ + 1, 0);
}

void THexBuffer::CaretLeft()
{
    // The mirror of CaretRight: the second digit goes to the first, the first to the second digit
    // of the byte before. On the first digit of byte 0 nothing happens.
    if (caretDigit_ == 1)
        caretDigit_ = 0;
    else if (caretByte_ > 0)
        SetCaret(caretByte_ - 1, 1);
}

void THexBuffer::ByteRight()
{
    SetCaret(caretByte_ + 1, caretDigit_);
}

void THexBuffer::ByteLeft()
{
    SetCaret(caretByte_ - 1, caretDigit_);
}

void THexBuffer::LineUp()
{
    if (caretByte_ >= BytesPerLine)
        SetCaret(caretByte_ - BytesPerLine, caretDigit_);
}

void THexBuffer::LineDown()
{
    // With 7 bytes there are two lines. From byte 4 on the first line the target is 9, which
    // SetCaret limits to 7, the marker; from byte 5 or 6 nothing moves.
    if (caretByte_ / BytesPerLine < LineCount() - 1)
        SetCaret(caretByte_ + BytesPerLine, caretDigit_);
}

bool THexBuffer::TypeDigit(char digit)
{
    const int value = HexDigitValue(digit);
    if (value < 0)
        return false;
    if (OnEndMarker()) {
        if (Count() >= MaxBytes)
            return false;
        // The digit becomes the high half of a new byte. Typing 4 at the marker appends 40, and
        // CaretRight then stands on its second digit, so a following 1 makes it 41 and leads back
        // to the marker.
        bytes_.push_back(uint8_t(value << 4));
    } else {
        uint8_t &byte = bytes_[size_t(caretByte_)];
        // Only the half under the caret is replaced: with F0 in the buffer, 4 on the first digit
        // gives 40, on the second F4.
        byte = caretDigit_ == 0 ? uint8_t((value << 4) | (byte & 0x0F)) : uint8_t((byte & 0xF0) | value);
    }
    CaretRight();
    return true;
}

bool THexBuffer::TypeByte(uint8_t byte)
{
    if (OnEndMarker()) {
        if (Count() >= MaxBytes)
            return false;
        bytes_.push_back(byte);
    } else {
        bytes_[size_t(caretByte_)] = byte;
    }
    SetCaret(caretByte_ + 1, 0);
    return true;
}

bool THexBuffer::InsertBlank()
{
    if (Count() >= MaxBytes)
        return false;
    // The caret index is unchanged and so stands on the new blank; the bytes from there on move up
    // by one. On the marker this appends.
    bytes_.insert(bytes_.begin() + caretByte_, uint8_t(0x20));
    return true;
}

bool THexBuffer::DeleteAtCaret()
{
    if (OnEndMarker())
        return false;
    bytes_.erase(bytes_.begin() + caretByte_);
    // The next byte slides under the caret. If the last byte was removed, the caret is now on the
    // marker and its digit must fall back to 0.
    SetCaret(caretByte_, caretDigit_);
    return true;
}

std::string THexBuffer::HexLine(int32_t line) const
{
    std::string text;
    const int32_t first = line * BytesPerLine;
    // The bound i <= Count() lets the marker take a cell after the last byte. With 5 bytes the
    // second line therefore holds the marker alone, which is why LineCount adds one.
    for (int32_t i = first; i < first + BytesPerLine && i <= Count(); ++i) {
        if (i == Count())
            text += ">>";
        else
            AppendHex(text, bytes_[size_t(i)]);
        text += ' ';
    }
    return text;
}

std::string THexBuffer::CharLine(int32_t line) const
{
    std::string text;
    const int32_t first = line * BytesPerLine;
    for (int32_t i = first; i < first + BytesPerLine && i <= Count(); ++i) {
        // A cell here is two characters wide, against three in HexLine; paintEvent and
        // mousePressEvent calculate with these same widths.
        text += i == Count() ? char(EndMarker) : ShownChar(bytes_[size_t(i)]);
        text += ' ';
    }
    return text;
}

// ---- THexView ----

THexView::THexView(THexForm &form, bool hexDigits, QWidget *parent)
    : QAbstractScrollArea(parent), form_(form), hexDigits_(hexDigits)
{
    // Caret and clicks are placed by multiples of one character width, which fits the text only in
    // a fixed-pitch font.
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setFocusPolicy(Qt::ClickFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Both views scroll together, so the character view alone shows a bar. The hidden bar of the
    // hex view still holds its scroll position.
    setVerticalScrollBarPolicy(hexDigits ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
    setAttribute(Qt::WA_InputMethodEnabled, false);
}

int THexView::LineHeight() const
{
    return QFontMetrics(font()).height();
}

int THexView::CharWidth() const
{
    return QFontMetrics(font()).horizontalAdvance(QLatin1Char('0'));
}

QString THexView::LineText(int32_t line) const
{
    const THexBuffer &buffer = form_.Buffer();
    return ToQString(hexDigits_ ? buffer.HexLine(line) : buffer.CharLine(line));
}

int32_t THexView::FirstVisibleLine() const
{
    return verticalScrollBar()->value();
}

void THexView::Rebuild()
{
    // The number of whole lines that fit, at least one even in a tiny view. A height of 100 with
    // lines of 16 gives (100 - 4) / 16 = 6; 12 lines of text then scroll from 0 to 6.
    const int visible = std::max(1, (viewport()->height() - 2 * HexViewMargin) / std::max(1, LineHeight()));
    verticalScrollBar()->setRange(0, std::max(0, form_.Buffer().LineCount() - visible));
    verticalScrollBar()->setPageStep(visible);
    // The range must be set first, because the scroll bar limits the value given here to its
    // range.
    KeepCaretVisible();
    viewport()->update();
}

void THexView::KeepCaretVisible()
{
    const int visible = std::max(1, (viewport()->height() - 2 * HexViewMargin) / std::max(1, LineHeight()));
    const int32_t line = form_.Buffer().CaretByte() / THexBuffer::BytesPerLine;
    QScrollBar *bar = verticalScrollBar();
    if (line < bar->value())
        bar->setValue(line);
    else if (line >= bar->value() + visible)
        bar->setValue(line - visible + 1);
}

void THexView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    Rebuild();
}

void THexView::paintEvent(QPaintEvent *)
{
    const THexBuffer &buffer = form_.Buffer();
    TVcl_Canvas canvas(viewport());
    canvas.SetPen(1, psClear, clWindow);
    canvas.SetBrush(bsSolid, clWindow);
    canvas.FillRect({0, 0, viewport()->width(), viewport()->height()});
    canvas.SetFont(FromQString(font().family()), font().pointSize() > 0 ? font().pointSize() : 9, clWindowText, 0);
    canvas.SetBkMode(bkTransparent);
    const int lineHeight = LineHeight(), charWidth = CharWidth();
    const int cell = hexDigits_ ? 3 : 2;
    const int32_t first = FirstVisibleLine();
    // One line more than fits is drawn, so that a line cut off at the lower edge still appears.
    const int32_t last = std::min(buffer.LineCount() - 1, first + viewport()->height() / lineHeight + 1);
    const int32_t caretLine = buffer.CaretByte() / THexBuffer::BytesPerLine;
    const int caretColumn = buffer.CaretByte() % THexBuffer::BytesPerLine;
    for (int32_t line = first; line <= last; ++line) {
        const int y = HexViewMargin + (line - first) * lineHeight;
        if (line == caretLine) {
            // The caret's byte is marked in both views; the caret's digit in the hex view.
            const int x = HexViewMargin + caretColumn * cell * charWidth;
            const bool focused = hasFocus();
            canvas.SetBrush(bsSolid, focused ? clHighlight : clBtnShadow);
            // With the focus, the hex view marks just the digit that typing will replace; without
            // it, both digits of the byte. The mark is painted before the text, whose transparent
            // background leaves it visible.
            const int width = hexDigits_ && !focused ? 2 * charWidth : charWidth;
            const int offset = hexDigits_ && focused ? buffer.CaretDigit() * charWidth : 0;
            canvas.FillRect({x + offset, y, x + offset + width, y + lineHeight});
        }
        const std::string text = hexDigits_ ? buffer.HexLine(line) : buffer.CharLine(line);
        canvas.TextOut(HexViewMargin, y, text);
    }
}

void THexView::keyPressEvent(QKeyEvent *event)
{
    THexBuffer &buffer = form_.Buffer();
    switch (event->key()) {
    case Qt::Key_Right:
        hexDigits_ ? buffer.CaretRight() : buffer.ByteRight();
        break;
    case Qt::Key_Left:
        hexDigits_ ? buffer.CaretLeft() : buffer.ByteLeft();
        break;
    case Qt::Key_Up:
        buffer.LineUp();
        break;
    case Qt::Key_Down:
        buffer.LineDown();
        break;
    case Qt::Key_Home:
        buffer.CaretHome();
        break;
    case Qt::Key_End:
        buffer.CaretEnd();
        break;
    case Qt::Key_Backtab:
    case Qt::Key_Tab:
        buffer.ByteLeft();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        buffer.ByteRight();
        break;
    case Qt::Key_Insert:
        buffer.InsertBlank();
        break;
    case Qt::Key_Delete:
        buffer.DeleteAtCaret();
        break;
    default: {
        const QString typed = event->text();
        // Escape stays the owner's: it cancels the dialog.
        if (typed.isEmpty() || event->key() == Qt::Key_Escape ||
            (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            // The key is left to the parent widgets, and the buffer and views are not touched.
            event->ignore();
            return;
        }
        if (hexDigits_) {
            if (typed.size() == 1)
                buffer.TypeDigit(char(typed.at(0).toLatin1()));
        } else {
            uint8_t byte = 0;
            if (CodePageByte(typed, byte))
                buffer.TypeByte(byte);
        }
        break;
    }
    }
    // The key counts as handled even when the buffer refused it, for example a letter that is no
    // hex digit.
    event->accept();
    form_.Rebuild();
}

void THexView::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    THexBuffer &buffer = form_.Buffer();
    const int cell = hexDigits_ ? 3 : 2;
    const int32_t line = FirstVisibleLine() + std::max(0, int(event->position().y()) - HexViewMargin) / LineHeight();
    const int column = std::max(0, int(event->position().x()) - HexViewMargin) / CharWidth();
    // A click to the right of the fifth byte counts as one on that byte. In the hex view column 5
    // gives byte 5 / 3 = 1 and digit 5 - 3 = 2, limited to 1.
    const int byteInLine = std::min(column / cell, THexBuffer::BytesPerLine - 1);
    const int32_t byte = line * THexBuffer::BytesPerLine + byteInLine;
    // A click on the blank after a byte stands on its second digit; beyond the text on the marker.
    const int digit = hexDigits_ ? std::min(column - byteInLine * cell, 1) : 0;
    buffer.SetCaret(std::min(byte, buffer.Count()), digit);
    form_.Rebuild();
}

bool THexView::focusNextPrevChild(bool)
{
    // Tab is a caret key here.
    return false;
}

// ---- THexForm ----

THexForm::THexForm(QWidget *parent) : QWidget(parent)
{
    setFixedSize(247, 108);
    ApplyDialogColours(*this);
    HexMemo = new THexView(*this, true, this);
    HexMemo->setObjectName(QStringLiteral("HexMemo"));
    HexMemo->setGeometry(1, 0, 128, 105);
    CharMemo = new THexView(*this, false, this);
    CharMemo->setObjectName(QStringLiteral("CharMemo"));
    CharMemo->setGeometry(136, 0, 105, 105);
    // Scrolling one view scrolls the other.
    connect(CharMemo->verticalScrollBar(), &QScrollBar::valueChanged, HexMemo->verticalScrollBar(),
            &QScrollBar::setValue);
    // The two connections form a circle that ends by itself, as a scroll bar emits valueChanged
    // only when its value really changes.
    connect(HexMemo->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        CharMemo->verticalScrollBar()->setValue(value);
        HexMemo->viewport()->update();
    });
    // This must follow the creation of both views, since Rebuild uses them.
    Clear();
}

void THexForm::Rebuild()
{
    HexMemo->Rebuild();
    CharMemo->Rebuild();
    emit Changed();
}

void THexForm::ScaleWith(double scale)
{
    // The form is never shrunk; a factor of 1 or less leaves size and font alone.
    if (scale <= 1.0)
        return;
    ScaleForm(this, scale);
    for (THexView *view : {HexMemo, CharMemo}) {
        // The size is taken from the system font, not from the view's present one, so the font
        // does not grow further with a repeated call.
        QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        fixed.setPointSizeF(fixed.pointSizeF() * scale);
        view->setFont(fixed);
    }
    Rebuild();
}

void THexForm::Clear()
{
    buffer_.Clear();
    Rebuild();
}

void THexForm::NewSysex()
{
    buffer_.NewSysex();
    Rebuild();
}

void THexForm::LoadBytes(std::span<const uint8_t> bytes)
{
    // If Load throws, the views are not rebuilt and Changed is not emitted, which fits the
    // unchanged buffer.
    buffer_.Load(bytes);
    Rebuild();
}

void THexForm::LoadText(const std::string &text)
{
    // The characters are taken as raw bytes, not read as hex digits: the text "41" loads the two
    // bytes 34 31.
    LoadBytes(std::span(reinterpret_cast<const uint8_t *>(text.data()), text.size()));
}

void THexForm::CloseWithF7()
{
    buffer_.CloseWithF7();
    Rebuild();
}
