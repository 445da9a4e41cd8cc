#pragma once
// The recording surface (kind 6): it draws nothing, and writes one line per
// drawing operation instead, with the state that matters to the operation,
// and keeps the box each operation may ink. Tests compare the lines with
// golden files; tests and hit-testing ask the boxes where ink went. It needs
// no fonts and no display beyond text measuring: text is measured at the
// surface's resolution.
//
// Lines: the operation, its coordinates as the painter passed them ("x,y"),
// then its state as key=value fields, separated by single blanks. Colours
// are the program's values, "$BBGGRR" (so "$0000FF" is red), system colours
// "$800000NN".
//   LineTo 5,10 -> 20,10 pen=1,solid,$000000
//   Rectangle 5,5 15,12 pen=1,solid,$000000 brush=solid,$0000FF
//   RoundRect 0,6 200,100 corner=6,6 pen=1,solid,$808080 brush=solid,$F0F0F0
//   Ellipse 12,12 28,28 pen=1,solid,$000000 brush=clear,$FFFFFF
//   Arc 10,10 51,51 from=60,30 to=30,0 pen=2,solid,$000000
//   Polygon 10,10 20,10 15,20 pen=1,solid,$000000 brush=solid,$000000
//   FillPath 10,10 15,10 25,10 30,10 pen=1,solid,$000000 brush=solid,$000000   (the points it uses)
//   FillRect 1,1 20,20 brush=solid,$FFFFFF
//   FillPattern 4,4 40,20 tile=8x8#1A2B3C4D
//   SetPixel 3,4 $000000
//   StretchDraw 5,6 25,16 image=2x2#9F0E1234        (svg=WxH for a vector picture)
//   DrawImage 5,6 image=40x20#9F0E1234 ratio=2      (the ratio when not 1)
//   DrawImage 5,6 image=40x20#9F0E1234 part=0,4 40,12   (a part of it, cut to the picture)
//   TextOut 10,20 "Seite 2" font="Arial",20,bold,$000000 align=left+top bk=opaque,$FFFFFF
//   TextOut 20,60 codes=3D,45 font="Vanto6",7,plain,$000000 align=left+baseline bk=transparent
//   TextOutRotated 50,90 "HHHH" face="Arial" height=20 angle=90 colour=$000000 bk=transparent
//   BeginGroup System 0,0 20x20
//   EndGroup
// A font size in pixels (SetFontHeight) is written as "11px". A raster
// operation other than copying the pen adds rop=<name>. Text in a
// music face is written as its code bytes in hexadecimal; other text in UTF-8
// between double quotes, with \" \\ and control characters as \xNN. Pictures
// are named by their size and a checksum of their pixels. Nothing measured
// goes into a line, so recordings change only when the painters do. Calls
// that cannot draw by their arguments alone (a polygon without points, a path
// without a whole segment, rotated text without text) leave no line.
// Each operation also keeps the layout item it drew (SetPaintedItem), which
// tests and hit tests ask; the lines do not show it. A surface made for hit
// tests alone (rkBoxes) keeps each operation's item and box and leaves its
// line empty.
#include "platform/canvas/canvas.h"
#include "platform/canvas/canvasgeometry.h"

#include <memory>
#include <vector>

class QImage;

struct TRecordedOperation {
    std::string Line;
    // The pixels the operation may ink, right and bottom excluded; empty
    // (Right <= Left) when it inks nothing. A text's box is the box of its
    // glyph outlines, joined with its cell when the background is opaque; an
    // arc's the box of the part of the ellipse it takes.
    TRect Box;
    // The layout item the operation drew (not written into the line).
    TPaintedItem Item;
};

// What a recording keeps of each operation.
enum TRecordKeeps : uint8_t { rkLinesAndBoxes, rkBoxes };

class TRecording_Canvas : public TWOX_Canvas {
public:
    explicit TRecording_Canvas(int32_t pixelsPerInch = 96, TRecordKeeps keeps = rkLinesAndBoxes);
    ~TRecording_Canvas() override;

    uint8_t CanvasKind() override { return ckRecording; }
    void BeginGroup(uint8_t kind, int32_t x, int32_t y, int32_t width, int32_t height) override;
    void EndGroup() override;
    void TextOut(int32_t x, int32_t y, std::string_view text) override;
    void TextOutRotated(int32_t x, int32_t y, std::string_view face, std::string_view text, int32_t pixelHeight,
                        int32_t angle) override;
    void LineTo(int32_t x, int32_t y) override;
    void Rectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override;
    void RoundRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t ellipseWidth,
                   int32_t ellipseHeight) override;
    void Polygon(std::span<const TPoint> points) override;
    void FillPath(std::span<const TPoint> points, int32_t count) override;
    void Arc(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4,
             int32_t y4) override;
    void Ellipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override;
    void FillRect(const TRect &rect) override;
    void SetPixel(int32_t x, int32_t y, uint32_t colour) override;
    void FillPattern(const TRect &rect, const QImage &tile) override;
    void StretchDraw(const TRect &rect, const QImage &picture) override;
    void StretchDraw(const TRect &rect, QSvgRenderer &picture) override;
    void DrawImagePart(int32_t x, int32_t y, const QImage &picture, const TRect &part) override;

    // A comment line "# text" between the operations; it inks nothing.
    void Note(std::string_view text);
    void Clear();
    void Reserve(size_t operations) { operations_.reserve(operations); }
    // The memory of the operations handed over emptied, for another recording
    // to record on (Adopt) without faulting fresh memory in.
    std::vector<TRecordedOperation> TakeMemory();
    void Adopt(std::vector<TRecordedOperation> memory);

    const std::vector<TRecordedOperation> &Operations() const { return operations_; }
    // Every line, each ended by a line feed.
    std::string Text() const;
    // The union of all boxes; empty when nothing was inked.
    TRect InkBox() const;
    // The index of the last operation whose box holds the pixel; -1 for none.
    int FindOperationAt(int32_t x, int32_t y) const;
    // Where the layout item was drawn: the union of the boxes of the
    // operations that drew it; empty when none did.
    TRect WhereDrawn(const void *object) const;
    // The items drawn by operations whose boxes hold the pixel, last drawn first.
    std::vector<TPaintedItem> ItemsAt(int32_t x, int32_t y) const;

    // What the surfaces of a thread measured, per font and resolution.
    struct TFontMeasures;

protected:
    QPaintDevice *Device() override;

private:
    void Record(std::string line, const TRect &box);
    std::string PenField() const;
    std::string BrushField() const;
    std::string RopField() const;
    std::string BkField() const;
    // A closed shape in the box, outlined and filled: the box widened by a wide pen.
    TRect ShapeBox(const TRect &box, bool antialiased) const;
    bool Inks() const { return ROP2() != r2Nop; }

    // What a text measures in the current font: its advance, the font's
    // ascent and descent, and its outline's extent. Kept per font and text:
    // a page draws the same few glyphs thousands of times.
    struct TTextMeasure {
        int32_t Width = 0, Ascent = 0, Descent = 0;
        TOutlineExtent Outline;
    };
    const TTextMeasure &MeasureText(std::string_view text);
    // The measures of the current font, the latest used first from now on.
    TFontMeasures &CurrentFontMeasures();

    std::unique_ptr<QImage> device_;
    std::vector<TRecordedOperation> operations_;
    bool lines_ = true;
    // The measures of the current font, with the font generation and the
    // count of dropped fonts they were found at.
    TFontMeasures *fontMeasures_ = nullptr;
    uint64_t fontMeasuresGeneration_ = 0;
    uint64_t fontMeasuresDropped_ = 0;
};
