#pragma once
// The small picture of a staff start in the option dialogs: staff lines, an
// optional start bar line, the clef of the staff type, the key signature,
// the time signature and, optionally, the key name. One painter per paint:
// Setup, SetFlags, Paint.
#include <cstdint>

class TWOX_Canvas;

class TBarHeader {
public:
    TBarHeader() = default;

    // Origin (top left) and lower limit of bar lines that reach the bottom;
    // a kind of 2 gives the divisor 1.0, 3 gives 2.0, any other 1.5.
    void Setup(TWOX_Canvas *canvas, int32_t x, int32_t y, int32_t bottom, int32_t horizontalKind,
               int32_t verticalKind);
    void SetFlags(bool startLine, bool noIndent, bool startLineFromTop, bool startLineToBottom, bool thickBarFromTop,
                  bool thickBarToBottom);
    // Stores the values (numerator and denominator looked up from the
    // time-signature index) and draws.
    void Paint(uint8_t key, uint8_t stored, int32_t staffType, int32_t lineCount, int32_t timeSignatureIndex,
               uint8_t showKeyName, uint8_t showTimeSignature, int32_t timeSignatureStyle);
    void Draw();

    uint8_t Key = 0;
    int32_t StaffType = 0;
    int32_t TimeSignatureIndex = 0;
    int32_t Numerator = 0;
    int32_t Denominator = 0;
    bool ShowTimeSignature = false;
    bool ShowKeyName = true;
    bool Stored = true;
    int32_t LineCount = 5;
    int32_t X = 0;
    int32_t Y = 0;
    int32_t Bottom = 0;
    TWOX_Canvas *Canvas = nullptr;
    double VerticalDivisor = 2.0;
    double HorizontalDivisor = 2.0;
    bool StartLine = false;
    bool NoIndent = false;
    bool StartLineFromTop = false;
    bool StartLineToBottom = false;
    bool ThickBarFromTop = false;
    bool ThickBarToBottom = false;
    int32_t TimeSignatureStyle = 0;   // 0 digits, 1 the glyph "B", other values "A"
};
