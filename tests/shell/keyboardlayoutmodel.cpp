// The computer keyboard as a note-entry instrument, without its window:
// Keyboard.ini as the loader reads it (edge cases as a table), the shipped
// keyboards' piano and push/pull accordion pitches, key states, hot keys,
// latched keys and how a key's label is drawn.
#include "notation/computerkeyboard.h"
#include "notation/harmonicalayout.h"
#include "notation/harmonicalibrary.h"
#include "foundation/codepage.h"
#include "platform/canvas/recordingcanvas.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace keyboardlayoutmodel_tests {

// A newline at the end adds no empty line, and an empty text gives no lines at all; blank lines in
// between stay as empty strings.
std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string ShippedKeyboards()
{
    return std::string(SONAVIA_SHIPPED_DATA) + "/Keyboard.ini";
}

// A file that cannot be opened gives an empty string, which the fault test would then see as an
// empty file instead of the shipped one.
std::string ReadShipped()
{
    QFile file(QString::fromStdString(ShippedKeyboards()));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return std::string(bytes.constData(), size_t(bytes.size()));
}

// A keyboard and its keys as one line: name, kind, size, then each key's
// row, x, length, height, code and label.
std::string Describe(const TKeyboardList &list)
{
    std::string out;
    for (int i = 0; i < list.KeyboardCount(); ++i) {
        const TKeyboardObj &k = *list.Keyboard(i);
        out += k.Name + " kind " + std::to_string(k.Kind) + " " + std::to_string(k.Width) + "x" +
               std::to_string(k.Height) + ":";
        for (int j = 0; j < k.KeyCount(); ++j) {
            const TKeyObj &key = *k.Key(j);
            // The numbers are pixels once the file has set them: a row is 40 high and the other
            // unit is 10 wide, so row 1, xpos 3, length 4, height 2 reads "40 30 40 80". Values
            // the file leaves out show unscaled, as in "0 0 4 1".
            out += " [" + std::to_string(key.Y) + " " + std::to_string(key.X) + " " + std::to_string(key.Length) +
                   " " + std::to_string(key.Height) + " " + std::to_string(key.KeyCode) + " " + key.Text + "]";
        }
        // The semicolon closes a keyboard even when it has no keys, so an empty one reads ":;" and
        // two in a row stay apart.
        out += ";";
    }
    return out;
}

// Writes "command=code " for each slot that has a command, in the order of the table and not of
// the file's lines. A list without commands gives an empty string, and the space after the last
// entry is part of the expected texts.
std::string DescribeHotKeys(const TKeyboardList &list)
{
    std::string out;
    for (size_t i = 0; i < list.HotKeys.size(); ++i)
        if (list.HotKeys[i].Command != 0)
            out += std::to_string(list.HotKeys[i].Command) + "=" + std::to_string(list.HotKeys[i].KeyCode) + " ";
    return out;
}

// One loader input and what has to come of it: Keyboards as Describe writes it, HotKeys as
// DescribeHotKeys writes it, and Problem for whether the loader has something to report.
struct LoaderCase {
    const char *Name;
    const char *File;
    const char *Keyboards;
    const char *HotKeys;
    bool Problem;
};

// A keyboard's size follows from its keys. In the first case the key spans 30 + 40 across and 40 +
// 80 up, which gives 70x120. In the fourth, row 2 puts the key at 80 and its unset height of 1
// makes 81, while the width stays at the 40 a keyboard starts with.
const LoaderCase LoaderCases[] = {
    {"a keyboard grows to its keys", "[Keyboard]\nkeyboard.name=K\nkeyboard.type=2\n  {\n  Key.row=1\n  Key.xpos=3\n"
                                     "  key.length=4\n  key.height=2\n  key.text=7\\ganze\n  key.keycode=103\n  {}\n[]\n",
     "K kind 2 70x120: [40 30 40 80 103 7\\ganze];", "", false},
    {"defaults before the file sets them", "[Keyboard]\n  {\n  {}\n[]\n", "noname kind 0 40x40: [0 0 4 1 0 xx];", "",
     false},
    {"a type other than 1 or 2 is 0", "[Keyboard]\nkeyboard.type=7\n[]\n", "noname kind 0 40x40:;", "", false},
    {"keys and values without regard to case", "[Keyboard]\nKEYBOARD.NAME=Big\n  {\n  KEY.ROW=2\n  {}\n[]\n",
     "Big kind 0 40x81: [80 0 4 1 0 xx];", "", false},
    {"[Keyboard inside an open keyboard is ignored",
     "[Keyboard]\nkeyboard.name=A\n[Keyboard]\nkeyboard.name=B\n  {\n  key.keycode=65\n  {}\n[]\n",
     "B kind 0 40x40: [0 0 4 1 65 xx];", "", false},
    {"a key block outside a keyboard falls through to the hot keys",
     "  {\n  key.keycode=65\n  hotkey.Triole=98\n  {}\n", "", "8=98 ", false},
    {"a hot key defined twice: the later line wins", "hotkey.Punktiert=97\nhotkey.Punktiert=110\n", "", "7=110 ",
     false},
    {"a comment line is ignored even with a key", "<-- hotkey.undo=5\nhotkey.undo=109 <-- \n", "", "", false},
    {"a value that is no whole number is skipped and named", "hotkey.CleanUp=none\nhotkey.undo=1 2\n", "", "", true},
    {"a decimal value is skipped, named, and loading goes on",
     "[Keyboard]\n  {\n  Key.row=1.5\n  key.keycode=66\n  {}\n[]\nhotkey.NoteGanze=2,5\nhotkey.Delete=110\n",
     "noname kind 0 40x40: [0 0 4 1 66 xx];", "15=110 ", true},
    {"blocks left open at the end are dropped", "[Keyboard]\nkeyboard.name=Open\n  {\n  key.keycode=1\n", "", "",
     false},
    {"an open key is dropped with its keyboard's end", "[Keyboard]\n  {\n  key.keycode=1\n[]\n",
     "noname kind 0 40x40:;", "", false},
};

TEST(KeyboardFile, LoaderEdgeCases)
{
    for (const LoaderCase &c : LoaderCases) {
        SCOPED_TRACE(c.Name);
        // A new list for each case, since hot key codes outlive a later load and would carry over
        // from one case to the next.
        TKeyboardList list;
        list.LoadFromLines(Lines(c.File));
        EXPECT_EQ(Describe(list), c.Keyboards);
        EXPECT_EQ(DescribeHotKeys(list), c.HotKeys);
        // An exact match in both directions: a case without a problem also fails when the loader
        // complains.
        EXPECT_EQ(!list.Problems().empty(), c.Problem) << list.Problems();
    }
}

TEST(KeyboardFile, AMissingFileGivesNoKeyboardsAndClearsTheCommands)
{
    TKeyboardList list;
    // Gives the list a command first, so that there is something to clear; on a new list the check
    // for command 0 would pass without any clearing.
    list.LoadFromLines(Lines("hotkey.Note4tel=105\n"));
    list.LoadFromFile("/nonexistent/Keyboard.ini");
    EXPECT_EQ(list.KeyboardCount(), 0);
    EXPECT_EQ(list.HotKeyCommand(105), 0);
    EXPECT_EQ(list.HotKeys[2].KeyCode, 105);   // the code stays, only the command goes
}

// Files that give no keyboard say why; the reason names what is wrong with
// the file as a whole. Read from disk, as the window reads them.
TEST(KeyboardFile, AFileThatGivesNoKeyboardSaysWhy)
{
    const std::string shipped = ReadShipped();
    // The length is given because the two bytes are filled in below: FF FE, the mark of
    // little-endian UTF-16.
    std::string utf16(2, '\0');
    utf16[0] = '\xFF', utf16[1] = '\xFE';
    std::string bare;
    for (char c : shipped) {
        // A zero after each byte turns plain ASCII text into little-endian UTF-16: "K" becomes 4B
        // 00. The second copy differs only in lacking the mark, so the loader has to recognise it
        // by its contents.
        utf16 += c, utf16 += '\0';
        bare += c, bare += '\0';
    }
    using TFault = TKeyboardList::TFault;
    const struct {
        const char *Name;
        std::string Bytes;
        TFault Fault;
    } cases[] = {
        {"the shipped file", shipped, TFault::None},
        {"no byte at all", "", TFault::Empty},
        {"blank lines only", " \r\n\r\n\t\n", TFault::Empty},
        {"UTF-16 with its byte order mark", utf16, TFault::Utf16},
        {"UTF-16 without a mark", bare, TFault::Utf16},
        {"a picture", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\x01\0", 20) + std::string(200, '\x07'),
         TFault::NotText},
        {"text without any \"=\"", "[Keyboard]\nkeyboard.name US\n  {\n  Key.row 1\n", TFault::NoValues},
        {"keys and values but no keyboard block", "keyboard.name=US\nkey.row=1\n", TFault::NoKeyboard},
    };
    // Removed with its contents when the test ends; the cases all write to the same path in it,
    // each truncating the one before.
    const QTemporaryDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = FromQString(dir.path()) + "/Keyboard.ini";
        {
            // The inner block closes the file before the load, as written bytes may stay in
            // QFile's buffer until then.
            QFile file(ToQString(path));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(c.Bytes.data(), qint64(c.Bytes.size()));
        }
        TKeyboardList list;
        list.LoadFromFile(path);
        EXPECT_EQ(list.FaultKind(), c.Fault) << list.Fault();
        // Ties the three answers together: keyboards are there exactly when the fault kind is
        // None, and the fault text is empty exactly then.
        EXPECT_EQ(list.KeyboardCount() > 0, c.Fault == TFault::None);
        EXPECT_EQ(list.Fault().empty(), c.Fault == TFault::None) << "a fault is said";
    }
}

TEST(KeyboardFile, TheShippedFileHasTwoKeyboardsANumberBlockAndNineteenHotKeys)
{
    TKeyboardList list;
    list.LoadFromFile(ShippedKeyboards());
    EXPECT_EQ(list.Problems(), "");
    // The first argument counts from 0 within one sort of keyboard, true for main keyboards and
    // false for number blocks; past the last of its sort the result is null. The null checks thus
    // fix the numbers at two and one.
    ASSERT_NE(list.KeyboardOfKind(0, true), nullptr);
    ASSERT_NE(list.KeyboardOfKind(1, true), nullptr);
    EXPECT_EQ(list.KeyboardOfKind(2, true), nullptr);
    ASSERT_NE(list.KeyboardOfKind(0, false), nullptr);
    EXPECT_EQ(list.KeyboardOfKind(1, false), nullptr);
    EXPECT_EQ(list.KeyboardOfKind(0, true)->Name, "US");
    EXPECT_EQ(list.KeyboardOfKind(1, true)->Name, "Deutsch");
    // The table has slots for commands a file does not name, with command 0. A slot that the
    // shipped file leaves without a key therefore fails here.
    for (const THotKeyEntry &entry : list.HotKeys)
        EXPECT_NE(entry.Command, 0);
    // Every keyboard fits the picture: above the base line, within 600 pixels.
    for (int i = 0; i < list.KeyboardCount(); ++i) {
        EXPECT_LE(list.Keyboard(i)->Width, 600);
        EXPECT_LE(list.Keyboard(i)->Height, 200);
    }
}

TEST(KeyboardFile, TwoEntriesWithOneCodeGiveTheFirstEntrysCommand)
{
    TKeyboardList list;
    // Delete stands first in the file but later in the table, so the result shows that the search
    // follows the table's order and not that of the lines.
    list.LoadFromLines(Lines("hotkey.Delete=77\nhotkey.NoteHalbe=77\n"));
    EXPECT_EQ(list.HotKeyCommand(77), hkcHalf);
    EXPECT_EQ(list.HotKeyCommand(78), 0);
    // Codes compare as 16 bits.
    EXPECT_EQ(list.HotKeyCommand(77 + 65536), hkcHalf);
}

// ---- Pitches ----

class ShippedKeyboard : public ::testing::Test {
protected:
    // Each test gets its own fixture object and so a freshly loaded list; layouts, base notes and
    // latched keys set in one test do not reach the next.
    void SetUp() override { list.LoadFromFile(ShippedKeyboards()); }
    // The index has to be 0 (US) or 1 (Deutsch), since the pointer is not checked here.
    TKeyboardObj &Main(int index) { return *list.KeyboardOfKind(index, true); }
    TKeyboardList list;
};

TEST_F(ShippedKeyboard, PianoKeysPlayOneAndAHalfOctavesOnBothLayouts)
{
    // White keys along the second row from the bottom from the key at the
    // place of the US Z, each black key in the row above over the gap between
    // its two white keys, as on a piano: the same places on both layouts.
    const std::vector<std::pair<int, int>> us = {
        {90, 0},  {83, 1},   {88, 2},  {68, 3},   {67, 4},   {86, 5},  {71, 6},   {66, 7},  {72, 8},  {78, 9},
        {74, 10}, {77, 11},  {188, 12}, {76, 13}, {190, 14}, {186, 15}, {191, 16}, {16, 17}, {13, 18}, {38, 19},
    };
    // Pairs of key code and semitones above the base note. Only step 18 differs from the US table:
    // code 220 here, 13 there.
    const std::vector<std::pair<int, int>> german = {
        {90, 0},  {83, 1},   {88, 2},  {68, 3},   {67, 4},   {86, 5},  {71, 6},   {66, 7},  {72, 8},  {78, 9},
        {74, 10}, {77, 11},  {188, 12}, {76, 13}, {190, 14}, {186, 15}, {191, 16}, {16, 17}, {220, 18}, {38, 19},
    };
    for (const auto &[index, keys] : {std::pair{0, us}, std::pair{1, german}}) {
        SCOPED_TRACE(Main(index).Name);
        // No accordion layout means the piano.
        Main(index).SetupLayout(nullptr);
        EXPECT_TRUE(Main(index).PianoLayout);
        for (const auto &[code, step] : keys) {
            // The base note is 60 here, so code 38 with step 19 has to give 79. On the piano the
            // direction does not matter, hence the same pitch for true and false.
            EXPECT_EQ(Main(index).PitchOfKey(code, true), 60 + step) << code;
            EXPECT_EQ(Main(index).PitchOfKey(code, false), 60 + step) << code;
        }
        // Keys beside the octave play nothing: A left of the Z place, the German "<" left of Y.
        for (int code : {65, 226, 70, 75, 81, 49, 32, 316})
            EXPECT_EQ(Main(index).PitchOfKey(code, true), 0) << code;
    }
}

TEST_F(ShippedKeyboard, OctaveShiftsStayWithinTheRange)
{
    TKeyboardObj &k = Main(0);
    k.SetupLayout(nullptr);
    // The base note is held within 0 and 106, even when that makes the shift less than an octave:
    // 100 + 12 stops at 106, and 5 - 12 at 0. With the top key 19 semitones above the base, 106 is
    // low enough to keep it under MIDI's 127.
    const struct {
        int32_t From, Delta, To;
    } cases[] = {{100, 12, 106}, {5, -12, 0}, {0, -12, 0}, {60, 12, 72}, {106, 12, 106}};
    for (const auto &c : cases) {
        // Set directly, without another SetupLayout: the pitches follow the base note by
        // themselves, as the check on X shows after each shift.
        k.BaseNote = c.From;
        k.ShiftOctave(c.Delta);
        EXPECT_EQ(k.BaseNote, c.To) << c.From << " " << c.Delta;
        EXPECT_EQ(k.PitchOfKey(88, true), c.To + 2);   // X, the second white key
    }
    // Relies on the last case leaving the base at 106: 106 + 19 = 125.
    EXPECT_EQ(k.PitchOfKey(38, true), 125);   // the highest key at the highest base
}

TEST_F(ShippedKeyboard, AGcfAccordionPlaysItsPullAndPushPitches)
{
    THarmonicaLibrary library(std::string(SONAVIA_SHIPPED_DATA) + "/HarmonicaMap.ini");
    const THarmonicaLayout *gcf = library.GetLayout(0);
    ASSERT_EQ(gcf->Name, "Steirische G-C-F");
    TKeyboardObj &k = Main(0);
    k.SetupLayout(gcf);
    EXPECT_FALSE(k.PianoLayout);
    struct Row {
        // The three lists go together by index: in the first row code 88 gives 50 when pulled and
        // 47 when pushed. The loop below runs over Codes, so Pull and Push must be at least as
        // long.
        std::vector<int> Codes, Pull, Push;
    };
    // Each row's first key plays the row's first button with a pitch.
    const Row rows[] = {
        {{88, 67, 86, 66, 78, 77, 188, 190, 191, 16, 38},
         {50, 54, 57, 60, 64, 66, 69, 72, 76, 78, 81},
         {47, 50, 55, 59, 62, 67, 71, 74, 79, 83, 86}},
        {{83, 68, 70, 71, 72, 74, 75, 76, 186, 222},
         {55, 59, 62, 65, 69, 71, 74, 77, 81, 83},
         {52, 55, 60, 64, 67, 72, 76, 79, 84, 88}},
        {{69, 82, 84, 89, 85, 73, 79, 80, 219},
         {60, 64, 67, 70, 74, 76, 79, 82, 86},
         {57, 60, 65, 69, 72, 77, 81, 84, 89}},
    };
    for (const Row &row : rows)
        for (size_t i = 0; i < row.Codes.size(); ++i) {
            // True asks for the pull pitch, false for the push pitch.
            EXPECT_EQ(k.PitchOfKey(row.Codes[i], true), row.Pull[i]) << row.Codes[i];
            EXPECT_EQ(k.PitchOfKey(row.Codes[i], false), row.Push[i]) << row.Codes[i];
        }
    // Keys outside the rows' buttons stay silent and are not pitch keys.
    for (int code : {90, 65, 81, 87, 49})
        EXPECT_EQ(k.PitchOfKey(code, true), 0) << code;
    // Back to the piano: every key gets its piano pitch again.
    k.SetupLayout(nullptr);
    // Two keys that change roles: 90 was silent on the accordion and plays again, while 69, which
    // had pitch 60 there, has to lose it.
    EXPECT_EQ(k.PitchOfKey(90, false), 60);
    EXPECT_EQ(k.PitchOfKey(69, true), 0);
}

TEST_F(ShippedKeyboard, SurplusButtonsOfTheFirstRowAllGoToOneKeyAndTheLastWins)
{
    THarmonicaLayout full("Full");
    full.nDiskantRow = 1;
    // Buttons count from 1, and each pitch tells its button, so the checks below can see which one
    // a key took: 56 pulled and 86 pushed both mean button 16.
    for (int b = 1; b <= HarmonicaTrebleButtons; ++b) {
        full.Pull(1, b) = 40 + b;
        full.Push(1, b) = 70 + b;
    }
    TKeyboardObj &k = Main(0);
    k.SetupLayout(&full);
    // The bottom row's eighth key (Down) takes button 16.
    EXPECT_EQ(k.PitchOfKey(40, true), 56);
    EXPECT_EQ(k.PitchOfKey(40, false), 86);
    // The row is given by its lower edge in pixels and the key by an index from 0, so 7 is the
    // eighth key. Its colour shows that it has become a note key.
    EXPECT_EQ(k.KeyAtRow(0, 7)->Colour, kcWhiteUnlatched);
    // Buttons 2..13 on the row's keys 1..12.
    EXPECT_EQ(k.PitchOfKey(90, true), 42);
    EXPECT_EQ(k.PitchOfKey(38, true), 53);
}

// ---- States ----

TEST(KeyStates, ChangesByKindAndState)
{
    // A key's colour is also its state. Pressing a white or black key toggles its latch, and
    // releasing it changes nothing; ordinary and hot keys are down only between press and release.
    // A reset brings both sorts back up, and kchNone leaves the state alone.
    const struct {
        uint32_t From;
        int Change;
        uint32_t To;
    } cases[] = {
        {kcOrdinaryUp, kchPress, kcOrdinaryPressed},       {kcHotKeyUp, kchPress, kcHotKeyPressed},
        {kcWhiteUnlatched, kchPress, kcWhiteLatched},      {kcWhiteLatched, kchPress, kcWhiteUnlatched},
        {kcBlackUnlatched, kchPress, kcBlackLatched},      {kcBlackLatched, kchPress, kcBlackUnlatched},
        {kcOrdinaryPressed, kchRelease, kcOrdinaryUp},     {kcHotKeyPressed, kchRelease, kcHotKeyUp},
        {kcWhiteLatched, kchRelease, kcWhiteLatched},      {kcBlackLatched, kchRelease, kcBlackLatched},
        {kcWhiteLatched, kchReset, kcWhiteUnlatched},      {kcBlackLatched, kchReset, kcBlackUnlatched},
        {kcOrdinaryPressed, kchReset, kcOrdinaryUp},       {kcHotKeyPressed, kchReset, kcHotKeyUp},
        {kcOrdinaryPressed, kchNone, kcOrdinaryPressed},   {kcOrdinaryUp, kchRelease, kcOrdinaryUp},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ChangedKeyColour(c.From, c.Change), c.To) << c.From << " " << c.Change;
}

TEST_F(ShippedKeyboard, LatchedKeysAreCollectedInKeyOrderWithTheirRowClass)
{
    TKeyboardObj &k = Main(0);
    k.SetupLayout(nullptr);
    TRecording_Canvas canvas;
    // C, D sharp (black row) and E latched; D pressed twice is latched no more.
    for (int code : {90, 68, 88, 88, 67})
        k.PressKeyCode(canvas, code);
    k.ReleaseKeyCode(canvas, 67);   // a release leaves a latched key latched
    // The result follows the keyboard's own key order, with the row of white keys before the row
    // above it. That is why E (64) comes before D sharp (63), although D sharp was pressed
    // earlier.
    const std::vector<TLatchedKey> keys = k.CollectLatchedKeys(true);
    // An ASSERT, as the lines below index the vector.
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0].Pitch, 60);
    EXPECT_EQ(keys[1].Pitch, 64);
    EXPECT_EQ(keys[2].Pitch, 63);
    EXPECT_EQ(keys[2].RowClass, 1);
    EXPECT_EQ(keys[0].RowClass, 0);
    EXPECT_EQ(keys[0].Velocity, 105);
    EXPECT_EQ(keys[0].Direction, 1);
    k.ResetLatchedKeys(canvas);
    EXPECT_TRUE(k.CollectLatchedKeys(true).empty());
}

TEST_F(ShippedKeyboard, HotKeysLightUpOnlyTheFirstKeyOfTheirCode)
{
    TKeyboardList own;
    // Code 316 stands on the first and the third key with another code between them, so the test
    // can tell marking the first match from marking each match.
    own.LoadFromLines(Lines("[Keyboard]\n  {\n  key.keycode=316\n  {}\n  {\n  key.keycode=16\n  {}\n"
                            "  {\n  key.keycode=316\n  {}\n[]\nhotkey.ZugDruck=316\n"));
    TKeyboardObj &k = *own.Keyboard(0);
    k.MarkHotKeys(own);
    EXPECT_EQ(k.Key(0)->Colour, kcHotKeyUp);
    EXPECT_EQ(k.Key(1)->Colour, kcOrdinaryUp);
    EXPECT_EQ(k.Key(2)->Colour, kcOrdinaryUp);
}

TEST_F(ShippedKeyboard, TheMouseFindsKeysByTheirRectangles)
{
    TKeyboardObj &k = Main(0);
    TRecording_Canvas canvas;
    // Z: x 90..130, rows 40..80 (y upwards, the top edge outside).
    const struct {
        int32_t X, Y, Code;
    } points[] = {{91, 40, 90}, {130, 79, 90}, {89, 40, 316}, {110, 80, 65}, {5, 199, 192}, {5, 200, -1}};
    for (const auto &p : points) {
        TKeyObj *key = k.KeyAt(p.X, p.Y);
        EXPECT_EQ(key ? key->KeyCode : -1, p.Code) << p.X << "," << p.Y;
    }
    // Makes Z and X white note keys; before it they are ordinary keys, which a press would show as
    // pressed and not as latched.
    k.SetupLayout(nullptr);
    // The press also sets CurrentKey, which the next line dereferences.
    ASSERT_NE(k.PressAt(canvas, 100, 50), nullptr);
    EXPECT_EQ(k.CurrentKey->Colour, kcWhiteLatched);
    // A drag to X presses it and resets Z.
    k.DragTo(canvas, 140, 50);
    EXPECT_EQ(k.CurrentKey->KeyCode, 88);
    // Index 0 in this row is the left Shift, so 1 is Z and 2 is X.
    EXPECT_EQ(k.KeyAtRow(40, 1)->Colour, kcWhiteUnlatched);
    EXPECT_EQ(k.KeyAtRow(40, 2)->Colour, kcWhiteLatched);
}

// ---- Labels ----

TEST(KeyLabels, OneCharacterIsRedOnAnAccordionButtonWithOnePitchBothWays)
{
    // Red takes three things at once: not the piano, the same pitch in both directions, and a
    // pitch other than 0. Each of the last three cases breaks just one of them.
    const struct {
        const char *Name;
        uint8_t First, Second;
        bool Piano;
        bool Red;
    } cases[] = {
        {"accordion, same pitch", 60, 60, false, true},
        {"accordion, two pitches", 60, 62, false, false},
        {"piano", 60, 60, true, false},
        {"no pitch", 0, 0, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // The backslash divides a label into two lines; here "1" is the second line, the one that
        // may turn red.
        for (const char *text : {"A", "!\\1"}) {
            TKeyObj key;
            key.Text = text;
            key.Length = 40, key.Height = 40;
            key.FirstPitch[0] = c.First;
            key.SecondPitch[0] = c.Second;
            TRecording_Canvas canvas;
            // kchNone draws the key in the state it is in.
            key.Draw(canvas, 0, c.Piano, kchNone);
            const std::string recording = canvas.Text();
            // Colours are written blue, green, red, so $0000FF is red. The pattern includes the
            // word that follows the colour in the text's entry, so that red used elsewhere in the
            // recording does not count.
            EXPECT_EQ(recording.find(",$0000FF align") != std::string::npos, c.Red) << recording;
            // The first line of a two-line label stays black.
            if (std::string(text).size() > 1)
                EXPECT_NE(recording.find(",$000000 align"), std::string::npos);
        }
    }
}

} // namespace keyboardlayoutmodel_tests
