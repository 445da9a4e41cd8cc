// The hex editor: keys and typing on both views checked on the bytes, the
// caret and the lines each view shows; loading, closing with F7 and the size
// limit.
#include "dialogs/midisetup/hexform.h"

#include "foundation/codepage.h"
#include "foundation/errors.h"
#include "englishforms.h"
#include "support/golden.h"

#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <variant>

namespace {

using Bytes = std::vector<uint8_t>;
// A key, or text typed character by character.
using HexStep = std::variant<Qt::Key, const char *>;

// Types into the hex and the character view of one form and checks the buffer they share: its
// bytes and a caret made of a byte index and a digit. A test loads bytes, sets the caret, sends
// keys, then reads the buffer or the lines of both views. The caret may stand one past the last
// byte, on the marker, where typing appends. Play sends a Qt::Key as a key click, and a string
// character by character as events that carry the text without a real key code, so characters
// outside the keyboard's layout can be typed too.
void Play(THexView *view, const std::vector<HexStep> &steps)
{
    for (const HexStep &step : steps) {
        if (const Qt::Key *key = std::get_if<Qt::Key>(&step))
            QTest::keyClick(view, *key);
        else
            for (QChar c : QString::fromUtf8(std::get<const char *>(step)))
                QTest::sendKeyEvent(QTest::Click, view, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Values wrap at 256, so in Counting(300) byte 256 is 0 again and byte 295 is 0x27.
Bytes Counting(int count)
{
    Bytes bytes(size_t(count), 0);
    for (int i = 0; i < count; ++i)
        bytes[size_t(i)] = uint8_t(i);
    return bytes;
}

}  // namespace

TEST(HexFormTest, ANewMessageShowsItsBytesAndTheMarkerInBothViews)
{
    THexForm form;
    form.NewSysex();
    EXPECT_EQ(form.Buffer().Bytes(), (Bytes{0xF0, 0xF7}));
    // Each byte takes two digits and a blank, and the marker follows the last byte. GetHexText
    // gives the same text without the marker.
    EXPECT_EQ(form.HexMemo->LineText(0), "F0 F7 >> ");
    EXPECT_EQ(form.CharMemo->LineText(0), ToQString("\xF0 \xF7 > "));
    EXPECT_EQ(form.GetHexText(), "F0 F7 ");
    form.Clear();
    EXPECT_EQ(form.HexMemo->LineText(0), ">> ");
    EXPECT_EQ(form.GetHexText(), "");
}

TEST(HexFormTest, KeySequencesOnTheViews)
{
    // A caret byte equal to the number of bytes is the marker, which has digit 0 alone. In the hex
    // view digit 0 is a byte's upper half and digit 1 its lower half; the cases for the character
    // view stay at digit 0.
    struct Case {
        const char *what;
        bool hexView;
        Bytes start;
        int32_t caretByte;
        int caretDigit;
        std::vector<HexStep> steps;
        Bytes bytes;
        int32_t endByte;
        int endDigit;
    };
    const Bytes sysex{0xF0, 0xF7};
    // A line holds five bytes, so Down adds 5 and Up takes 5 away. In 12 bytes, Down from byte 3
    // reaches 8; a second Down would reach 13, past the marker at 12, so the caret stops there
    // with digit 0, and Up then gives 7. On the last line Down leaves the caret alone. On the
    // marker, typing "4" appends a byte and "1" completes it to 41, after which the caret stands
    // on the marker again.
    const Case cases[] = {
        {"4 and 1 on the marker append 41", true, sysex, 2, 0, {"41"}, {0xF0, 0xF7, 0x41}, 3, 0},
        {"a lower-case digit is stored upper-case", true, sysex, 0, 0, {"a"}, {0xA0, 0xF7}, 0, 1},
        {"the second digit", true, sysex, 0, 1, {"3"}, {0xF3, 0xF7}, 1, 0},
        {"a letter beyond F is ignored", true, sysex, 0, 1, {"gG"}, sysex, 0, 1},
        {"Right from the fifth byte's second digit to the next line", true, Counting(6), 4, 1, {Qt::Key_Right},
         Counting(6), 5, 0},
        {"Right stops on the marker", true, sysex, 1, 1, {Qt::Key_Right, Qt::Key_Right, Qt::Key_Right}, sysex, 2,
         0},
        {"Left from the first digit to the previous second", true, sysex, 1, 0, {Qt::Key_Left}, sysex, 0, 1},
        {"Left stops at the start", true, sysex, 0, 0, {Qt::Key_Left}, sysex, 0, 0},
        {"Up on the first line does nothing", true, Counting(7), 3, 1, {Qt::Key_Up}, Counting(7), 3, 1},
        {"Down and Up by a line", true, Counting(12), 3, 1, {Qt::Key_Down, Qt::Key_Up, Qt::Key_Down},
         Counting(12), 8, 1},
        {"Down beyond the last byte and Up", true, Counting(12), 3, 1, {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up},
         Counting(12), 7, 0},
        {"Down beyond the bytes goes to the marker", true, Counting(7), 3, 1, {Qt::Key_Down}, Counting(7), 7, 0},
        {"Down on the last line does nothing", true, Counting(7), 6, 0, {Qt::Key_Down}, Counting(7), 6, 0},
        {"End and Home", true, Counting(7), 3, 0, {Qt::Key_End}, Counting(7), 7, 0},
        {"Home", true, Counting(7), 6, 1, {Qt::Key_Home}, Counting(7), 0, 0},
        {"Tab one byte back, Return one on", true, Counting(7), 3, 1, {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Return},
         Counting(7), 2, 1},
        {"Delete on the marker does nothing", true, sysex, 2, 0, {Qt::Key_Delete}, sysex, 2, 0},
        {"Delete removes the caret's byte", true, sysex, 0, 1, {Qt::Key_Delete}, {0xF7}, 0, 1},
        {"Insert adds a byte 20 before the caret", true, sysex, 1, 0, {Qt::Key_Insert}, {0xF0, 0x20, 0xF7}, 1, 0},
        {"a character on the marker is appended", false, sysex, 2, 0, {"A"}, {0xF0, 0xF7, 0x41}, 3, 0},
        {"a character overwrites its byte", false, sysex, 0, 0, {"xy"}, {'x', 'y'}, 2, 0},
        {"a code-page character is its byte", false, sysex, 1, 0, {"\xE2\x82\xAC"}, {0xF0, 0x80}, 2, 0},
        {"a character outside the code page is refused", false, sysex, 1, 0, {"\xD0\xB6"}, sysex, 1, 0},
        {"Right and Left by a byte in the character view", false, Counting(7), 4,
         0, {Qt::Key_Right, Qt::Key_Right, Qt::Key_Left}, Counting(7), 5, 0},
        {"Escape is left to the owner", false, sysex, 1, 0, {Qt::Key_Escape}, sysex, 1, 0},
        {"Insert and Delete in the character view", false, sysex, 0, 0, {Qt::Key_Insert, Qt::Key_End,
         Qt::Key_Delete}, {0x20, 0xF0, 0xF7}, 3, 0},
    };
    for (const Case &c : cases) {
        // A new form for each case, so that neither bytes nor caret carry over from the one
        // before.
        THexForm form;
        form.LoadBytes(c.start);
        form.Buffer().SetCaret(c.caretByte, c.caretDigit);
        Play(c.hexView ? form.HexMemo : form.CharMemo, c.steps);
        EXPECT_EQ(form.Buffer().Bytes(), c.bytes) << c.what;
        EXPECT_EQ(form.Buffer().CaretByte(), c.endByte) << c.what;
        EXPECT_EQ(form.Buffer().CaretDigit(), c.endDigit) << c.what;
    }
}

TEST(HexFormTest, BothViewsShowTheSameBytesLineByLine)
{
    THexForm form;
    form.LoadBytes(Counting(6));
    form.Buffer().SetCaret(4, 1);
    // The caret is on the second digit of byte 4, which is already 4: the byte keeps its value and
    // the caret moves on to byte 5. The "A" typed in the other view therefore overwrites byte 5,
    // and the "B" lands on the marker and is appended.
    QTest::keyClicks(form.HexMemo, "4");
    EXPECT_EQ(form.HexMemo->LineText(0), "00 01 02 03 04 ");
    EXPECT_EQ(form.HexMemo->LineText(1), "05 >> ");
    QTest::keyClicks(form.CharMemo, "AB");
    EXPECT_EQ(form.Buffer().Bytes(), (Bytes{0, 1, 2, 3, 4, 'A', 'B'}));
    EXPECT_EQ(form.HexMemo->LineText(1), "41 42 >> ");
    EXPECT_EQ(form.CharMemo->LineText(0), ". . . . . ");
    EXPECT_EQ(form.CharMemo->LineText(1), "A B > ");
}

TEST(HexFormTest, ClicksPutTheCaretOnAByteOfBothViews)
{
    THexForm form;
    form.LoadBytes(Counting(12));
    form.show();
    // Clicks are worked out from the view's own character size, so the test does not depend on the
    // font.
    const int w = form.HexMemo->CharWidth(), h = form.HexMemo->LineHeight();
    struct Click {
        THexView *view;
        int column, line;
        int32_t byte;
        int digit;
    };
    const Click clicks[] = {
        {form.HexMemo, 3, 1, 6, 0},    // first digit of the second byte on line 2
        {form.HexMemo, 5, 0, 1, 1},    // the blank after a byte: its second digit
        {form.HexMemo, 7, 2, 12, 0},   // the marker has one place
        {form.HexMemo, 2, 9, 12, 0},   // below the text: the marker
        {form.CharMemo, 4, 1, 7, 0},
    };
    for (const Click &click : clicks) {
        QTest::mouseClick(click.view->viewport(), Qt::LeftButton, {},
                          QPoint(2 + click.column * w + w / 2, 2 + click.line * h + h / 2));
        EXPECT_EQ(form.Buffer().CaretByte(), click.byte) << click.column << "," << click.line;
        EXPECT_EQ(form.Buffer().CaretDigit(), click.digit) << click.column << "," << click.line;
    }
}

TEST(HexFormTest, CloseWithF7)
{
    // F7 is appended unless it is already the last byte, and an empty buffer gets the F0 as well.
    const std::pair<Bytes, Bytes> cases[] = {
        {{0xF0, 0x41}, {0xF0, 0x41, 0xF7}},
        {{}, {0xF0, 0xF7}},
        {{0xF0}, {0xF0, 0xF7}},
        {{0xF0, 0x41, 0xF7}, {0xF0, 0x41, 0xF7}},
    };
    for (const auto &[start, closed] : cases) {
        THexForm form;
        form.LoadBytes(start);
        form.CloseWithF7();
        EXPECT_EQ(form.Buffer().Bytes(), closed);
    }
}

TEST(HexFormTest, LongMessagesLoadWholeUpToTheLimit)
{
    THexForm form;
    const Bytes long300 = Counting(300);
    form.LoadBytes(long300);
    EXPECT_EQ(form.Buffer().Bytes(), long300);
    EXPECT_EQ(form.HexMemo->LineText(59), "27 28 29 2A 2B ");
    EXPECT_EQ(form.HexMemo->LineText(60), ">> ");
    // The caret's line is scrolled into view in both views.
    QTest::keyClick(form.HexMemo, Qt::Key_End);
    EXPECT_GT(form.HexMemo->FirstVisibleLine(), 50);
    EXPECT_EQ(form.CharMemo->FirstVisibleLine(), form.HexMemo->FirstVisibleLine());
    // Typed on the marker: the "7" appends a byte and the "F" completes it, so two keys make the
    // count 301 and not 302.
    QTest::keyClicks(form.HexMemo, "7F");
    EXPECT_EQ(form.Buffer().Count(), 301);

    Bytes full(size_t(THexBuffer::MaxBytes), 0x11);
    // The last byte differs from the rest, so a lost or shifted end would show. It is also not F7,
    // so CloseWithF7 would need room for one byte more.
    full.back() = 0x22;
    form.LoadBytes(full);
    EXPECT_EQ(form.Buffer().Count(), THexBuffer::MaxBytes);
    // A full buffer takes no more bytes and cannot grow by its F7.
    QTest::keyClick(form.HexMemo, Qt::Key_End);
    QTest::keyClicks(form.HexMemo, "4");
    QTest::keyClick(form.HexMemo, Qt::Key_Insert);
    EXPECT_EQ(form.Buffer().Bytes(), full);
    // The refusal must come before any change, as the bytes are compared again right after it.
    EXPECT_THROW(form.CloseWithF7(), ERangeError);
    EXPECT_EQ(form.Buffer().Bytes(), full);

    // Puts known bytes in first, so the last check can tell that a refused load leaves the earlier
    // content in place.
    form.LoadBytes(long300);
    Bytes tooLong(size_t(THexBuffer::MaxBytes) + 1, 0);
    // Caught by hand because the text is checked as well: it has to name the size that was
    // refused.
    try {
        form.LoadBytes(tooLong);
        ADD_FAILURE() << "65,537 bytes were taken";
    } catch (const ERangeError &error) {
        EXPECT_NE(std::string(error.what()).find("65537"), std::string::npos) << error.what();
    }
    EXPECT_EQ(form.Buffer().Bytes(), long300);
}

TEST(HexFormTest, LooksAsRecorded)
{
    THexForm form;
    form.LoadBytes(Counting(12));
    form.Buffer().SetCaret(6, 1);
    form.Rebuild();
    std::string text;
    // Sets the two views side by side, one text line for each buffer line, so a difference between
    // them shows in the recording.
    for (int32_t line = 0; line < form.Buffer().LineCount(); ++line)
        text += FromQString(form.HexMemo->LineText(line)) + "| " + FromQString(form.CharMemo->LineText(line)) + "\n";
    EXPECT_TRUE(MatchesGoldenText(text, SONAVIA_TEST_DATA "/hex_editor.txt"));
    SaveFormGrabs(QStringLiteral("hex_editor"), [] {
        auto shown = std::make_unique<THexForm>();
        // A hex escape runs on as long as hex digits follow. The "S" ends the escape before it; a
        // word starting with A to F would be swallowed there.
        shown->LoadText("\xF0\x41Sonavia\x10\x42\xF7");
        shown->Buffer().SetCaret(3, 1);
        shown->Rebuild();
        return shown;
    });
}
