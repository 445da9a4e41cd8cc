#pragma once
// The hex editor of system exclusive and meta-event data: one byte buffer
// with a caret (byte, digit), shown twice side by side, as two-digit hex
// numbers and as characters, five bytes a line, with the end marker ">" after
// the last byte. Typing at the end marker appends; Insert and Delete insert a
// blank byte and remove one. The buffer grows as needed up to MaxBytes.
#include <QAbstractScrollArea>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

class QKeyEvent;

// The model: the message bytes and the caret. Index Count() is the end marker.
class THexBuffer {
public:
    static constexpr int32_t MaxBytes = 65536;
    static constexpr int BytesPerLine = 5;

    int32_t Count() const { return int32_t(bytes_.size()); }
    const std::vector<uint8_t> &Bytes() const { return bytes_; }
    int32_t CaretByte() const { return caretByte_; }
    int CaretDigit() const { return caretDigit_; }
    bool OnEndMarker() const { return caretByte_ == Count(); }
    int32_t LineCount() const { return Count() / BytesPerLine + 1; }   // the marker's line included

    // Replaces the bytes and puts the caret on the first; above MaxBytes
    // throws ERangeError naming the size and keeps what was there.
    void Load(std::span<const uint8_t> bytes);
    void Clear();
    void NewSysex();   // F0 F7
    // The message made to end with F7: F0 F7 for fewer than two bytes, else an
    // F7 appended when the last byte is none. Throws when it cannot grow.
    void CloseWithF7();
    // Every byte as two hex digits and a blank; empty without bytes.
    std::string HexText() const;

    // The caret, limited to the bytes and the marker (which has digit 0 only).
    void SetCaret(int32_t byte, int digit);
    void CaretRight();   // by one digit
    void CaretLeft();
    void ByteRight();    // by one byte, same digit
    void ByteLeft();
    void LineUp();       // nothing on the first line
    void LineDown();     // nothing on the last; to the marker when beyond the bytes
    void CaretHome() { SetCaret(0, 0); }
    void CaretEnd() { SetCaret(Count(), 0); }

    // A hex digit (0-9, A-F, a-f) in place of the caret's digit; at the marker a
    // byte is appended. Then the caret moves one digit on. False when ignored.
    bool TypeDigit(char digit);
    // The byte in place of the caret's byte, appended at the marker; the caret
    // moves to the next byte.
    bool TypeByte(uint8_t byte);
    bool InsertBlank();    // 0x20 before the caret's byte
    bool DeleteAtCaret();  // nothing on the marker

    // The view texts of one line: "F0 41 >> " and "ð A > " (a zero byte ".").
    std::string HexLine(int32_t line) const;
    std::string CharLine(int32_t line) const;

private:
    std::vector<uint8_t> bytes_;
    int32_t caretByte_ = 0;
    int caretDigit_ = 0;
};

class THexForm;

// One of the two views: draws the lines of the buffer around the caret in the
// system's fixed-pitch font and turns keys and clicks into caret moves and edits.
class THexView : public QAbstractScrollArea {
    Q_OBJECT
public:
    THexView(THexForm &form, bool hexDigits, QWidget *parent);

    bool HexDigits() const { return hexDigits_; }
    int LineHeight() const;
    int CharWidth() const;
    // The text of a line as shown.
    QString LineText(int32_t line) const;
    int32_t FirstVisibleLine() const;
    // Rereads the buffer: scroll range and the caret's line in view.
    void Rebuild();

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void KeepCaretVisible();

    THexForm &form_;
    bool hexDigits_;
};

class THexForm : public QWidget {
    Q_OBJECT
public:
    explicit THexForm(QWidget *parent = nullptr);

    THexBuffer &Buffer() { return buffer_; }
    const THexBuffer &Buffer() const { return buffer_; }

    // The buffer operations with both views rebuilt.
    void Clear();
    void NewSysex();
    void LoadBytes(std::span<const uint8_t> bytes);
    void LoadText(const std::string &text);
    void CloseWithF7();
    std::string GetHexText() const { return buffer_.HexText(); }

    // Both views after a change of the buffer or of its caret.
    void Rebuild();
    // The form and its fixed-pitch text grown by the factor of its owner's font.
    void ScaleWith(double scale);

    THexView *HexMemo;
    THexView *CharMemo;

signals:
    void Changed();

private:
    THexBuffer buffer_;
};
