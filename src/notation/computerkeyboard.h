#pragma once
// The computer keyboard as a note-entry instrument: the keys of a keyboard
// picture (a main keyboard or a number block) read from Keyboard.ini, which
// keys play which pitch (a piano octave and a half, or the treble buttons of
// a push/pull accordion), the note-entry hot keys, the key states kept in
// the key colours, and the drawing of a key. No widgets: the keyboard-layout
// window draws these through a surface. GUI thread only.
#include "foundation/woxlist.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class TWOX_Canvas;
class THarmonicaLayout;

// Key colours ($00BBGGRR); each also names the key's kind and state.
enum : uint32_t {
    kcOrdinaryUp = 14212832,
    kcHotKeyUp = 11922943,
    kcWhiteUnlatched = 16448250,
    kcBlackUnlatched = 5066061,
    kcOrdinaryPressed = 16028465,
    kcHotKeyPressed = 16028468,
    kcWhiteLatched = 16028466,
    kcBlackLatched = 16028467,
};

// What drawing a key does to its state first.
enum TKeyChange : int { kchNone = 0, kchPress = 1, kchRelease = 2, kchReset = 3 };

// Codes of the left Shift and Ctrl keys (the right ones keep 16 and 17).
constexpr uint16_t LeftShiftKeyCode = 316;
constexpr uint16_t LeftCtrlKeyCode = 317;

// The y of the picture's base line; key rows count upwards from it.
constexpr int32_t KeyboardBaseLine = 240;

constexpr int KeyLayers = 5;
constexpr int HotKeyCount = 19;

// Hot-key commands 1..19.
enum THotKeyCommand : uint8_t {
    hkcNone = 0,
    hkcWhole = 1,
    hkcHalf,
    hkcQuarter,
    hkcEighth,
    hkcSixteenth,
    hkcThirtySecond,
    hkcDotted,
    hkcTriplet,
    hkcPushPull,
    hkcGoBack,
    hkcGoNext,
    hkcUndoAndBack,
    hkcInsertSelect,
    hkcPlay,
    hkcDelete,
    hkcUndo,
    hkcRelease,
    hkcOctaveDown,
    hkcOctaveUp,
};

// The new colour of a key of the colour after a change.
uint32_t ChangedKeyColour(uint32_t colour, int change);

class TKeyObj : public TWoxObject {
public:
    int32_t Y = 0;        // lower edge above the base line (row x 40)
    int32_t X = 0;        // left edge from the keyboard's offset (xpos x 10)
    int32_t Length = 4;
    int32_t Height = 1;
    std::string Text = "xx";   // code page; "a\b" is two lines, a word after the backslash a symbol
    int32_t KeyCode = 0;       // compared as 16 bits
    uint32_t Colour = kcOrdinaryUp;
    std::array<uint8_t, KeyLayers> FirstPitch{};    // 0 none; the layer-0 pitch plays
    std::array<uint8_t, KeyLayers> SecondPitch{};

    bool Latched() const { return Colour == kcWhiteLatched || Colour == kcBlackLatched; }
    bool HasCode(int32_t code) const { return uint16_t(KeyCode) == uint16_t(code); }
    // Applies the change to the colour and draws the key at the offset.
    void Draw(TWOX_Canvas &canvas, int32_t offset, bool pianoLayout, int change);
};

class TKeyboardList;

// One collected latched key: pitch, the constant 105, direction 0/1, row class 0..3.
struct TLatchedKey {
    uint8_t Pitch = 0;
    uint8_t Velocity = 105;
    uint8_t Direction = 0;
    uint8_t RowClass = 0;
};
constexpr int MaxLatchedKeys = 40;

class TKeyboardObj : public TWoxObject, public TWoxList {
public:
    explicit TKeyboardObj(const TKeyboardList *owner = nullptr) : owner_(owner) {}

    std::string Name = "noname";
    uint8_t Kind = 0;          // 0, 1 main keyboard; 2 number block
    uint8_t Orientation = 1;   // read, without a use
    int32_t Width = 40;
    int32_t Height = 40;
    TKeyObj *CurrentKey = nullptr;   // held by the mouse
    int32_t BaseNote = 60;           // 0..106
    bool PianoLayout = false;

    int KeyCount() const { return Count(); }
    TKeyObj *Key(int index) const { return SharedItemAs<TKeyObj>(index); }
    bool IsNumberBlock() const { return Kind == 2; }
    // The x offset the keyboard is drawn at (its list's offsets; 0 without one).
    int32_t Offset() const;
    void SetOwner(const TKeyboardList *owner) { owner_ = owner; }

    // The key at a row and position (list order from the row's first key); null when none.
    TKeyObj *KeyAtRow(int32_t row, int position) const;
    void SetKeyPitch(int32_t row, int position, int layer, int first, int second);
    void SetKeyColour(int32_t row, int position, uint32_t colour);

    // Every key up and without pitches; then the piano, or the accordion's treble rows.
    void SetupLayout(const THarmonicaLayout *accordion);
    void AssignPianoPitches(int32_t base);
    // The keys the piano plays, with their semitones above the base note:
    // twelve white keys along the second row from the bottom, from the key at
    // the place of the US Z, and a black key in the row above over each gap
    // between two white keys a whole tone apart.
    struct TPianoKey {
        TKeyObj *Key;
        int Step;
        bool Black;
    };
    std::vector<TPianoKey> PianoKeys() const;
    void ShiftOctave(int32_t delta);

    // The layer-0 pitch a key of the code plays (first with the flag set, else second); 0 none.
    uint8_t PitchOfKey(int32_t code, bool direction) const;
    std::vector<TLatchedKey> CollectLatchedKeys(bool direction) const;
    void MarkHotKeys(const TKeyboardList &list);

    void Draw(TWOX_Canvas &canvas);
    void PressKeyCode(TWOX_Canvas &canvas, int32_t code);
    void ReleaseKeyCode(TWOX_Canvas &canvas, int32_t code);
    void ResetLatchedKeys(TWOX_Canvas &canvas);
    // Mouse: points relative to the offset, y upwards from the base line.
    TKeyObj *KeyAt(int32_t x, int32_t y);
    TKeyObj *PressAt(TWOX_Canvas &canvas, int32_t x, int32_t y);
    void DragTo(TWOX_Canvas &canvas, int32_t x, int32_t y);
    void ReleaseCurrent(TWOX_Canvas &canvas);
    void ResetCurrent(TWOX_Canvas &canvas);
    void DrawKey(TWOX_Canvas &canvas, TKeyObj &key, int change);

    // Whether a picture point (y downwards) lies on the keyboard at its offset.
    bool Contains(int32_t x, int32_t y) const;

private:
    TKeyObj *FirstKeyOfCode(int32_t code) const;
    const TKeyboardList *owner_;
};

struct THotKeyEntry {
    uint8_t Command = 0;   // 1..19; 0 not defined
    int32_t KeyCode = 0;
};

class TKeyboardList : public TWoxList {
public:
    TKeyboardList();

    std::string FileName;
    std::array<THotKeyEntry, HotKeyCount> HotKeys{};
    int32_t NumBlockX = 20;
    int32_t MainKeyboardX = 220;

    // Reads the file; a missing file leaves the list empty. Lines that
    // cannot be read are skipped and named in Problems(); a file that gives
    // no keyboard says why in Fault() (empty, not text, UTF-16, no "=", no
    // keyboard block, or the read error).
    void LoadFromFile(const std::string &path);
    void LoadFromLines(const std::vector<std::string> &lines);
    const std::string &Problems() const { return problems_; }
    // Why a file that exists gave no keyboard, and that as the user reads it (UTF-8).
    enum class TFault { None, Unreadable, Empty, Utf16, NotText, NoValues, NoKeyboard };
    TFault FaultKind() const { return faultKind_; }
    const std::string &Fault() const { return fault_; }
    // The user's Keyboard.ini in the data folder, else the shipped one; a
    // user's file that gives no keyboard is named with its fault in Notice()
    // (UTF-8) and the shipped file is read instead.
    void LoadProgramKeyboards();
    const std::string &Notice() const { return notice_; }

    int KeyboardCount() const { return Count(); }
    TKeyboardObj *Keyboard(int index) const { return SharedItemAs<TKeyboardObj>(index); }
    // The index-th keyboard among the main keyboards (main) or number blocks; null when fewer.
    TKeyboardObj *KeyboardOfKind(int index, bool main) const;
    uint8_t HotKeyCommand(int32_t code) const;
    // The number block stands right of the main keyboard.
    bool NumBlockRight() const { return NumBlockX != 20; }
    void PlaceNumBlock(bool right);

private:
    std::string problems_;
    TFault faultKind_ = TFault::None;
    std::string fault_;
    std::string notice_;
};

constexpr const char *KeyboardFileName = "Keyboard.ini";

// Keyboard.ini: the user's copy in the data folder, else the shipped one.
std::string KeyboardFilePath();
