#pragma once
// Free drawing objects placed on a score page: text boxes, filled boxes,
// pictures, guitar grip diagrams and lines, in page units (1/600 inch) from
// the paper's top-left corner, with their binary and text forms, hit tests,
// selection frames and painting through the drawing surface.
#include "foundation/fontsetting.h"
#include "foundation/generalfuncs.h"
#include "foundation/woxlist.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TWOX_Canvas;
class ValueReader;
class ValueWriter;

// Kind numbers; the kind decides class, stored form and behaviour.
enum : uint8_t {
    fdMain = 0,          // a rectangle and a name, never painted
    fdText = 1,          // text box
    fdPaintBox = 2,      // filled box with an optional frame
    fdPicture = 3,       // picture fitted into a box
    fdGuitar = 4,        // guitar grip diagram with its chord name
    fdLine = 5,          // stored and selectable, draws nothing
    fdPicturePercent = 6 // picture sized by a percentage of its pixel size
};

class TFreeDrawMainObject : public TWoxObject {
public:
    TFreeDrawMainObject(int32_t x, int32_t y, int32_t w, int32_t h, std::string name);
    // The object of a kind 0..6 set up as its constructor with an empty box
    // and name would; nullptr for any other kind.
    static std::unique_ptr<TFreeDrawMainObject> CreateOfKind(uint8_t kind);
    virtual std::unique_ptr<TFreeDrawMainObject> CreateCopy() const;

    // Draws the object with the page origin (X0, Y0) subtracted; the base draws nothing.
    virtual void Paint(TWOX_Canvas &canvas, int32_t X0, int32_t Y0, std::string_view text, double zoom) const;
    // The inverted selection outline at (DX, DY) plus the zoomed box.
    virtual void DrawSelection(TWOX_Canvas &canvas, int32_t DX, int32_t DY, double zoom) const;
    // The inverted outline of the box as it would be after a move or resize.
    void DrawDragFrame(TWOX_Canvas &canvas, int32_t DX, int32_t DY, int32_t fixX, int32_t fixY, double scaleX,
                       double scaleY, double zoom) const;
    TRect ScaledBounds(int32_t fixX, int32_t fixY, double scaleX, double scaleY) const;
    void NormalizeBounds();

    // Binary form: the common part (name and box), then the kind's fields.
    void ReadCommon(ValueReader &reader);
    void WriteTo(ValueWriter &writer) const;
    virtual void ReadKindData(ValueReader &) {}
    virtual void WriteKindData(ValueWriter &) const {}
    // Text form of one object, "<FreeDObj=kind/>" .. "</FreeDObj>" with the
    // prefix of its kind; the reader starts on the tag line and leaves the
    // index on the closing line.
    void WriteText(std::vector<std::string> &lines, const std::string &indent) const;
    void ReadText(const std::vector<std::string> &lines, int &index);

    // The stored fields are equal (text lines and font scale are not stored).
    virtual bool SameStoredData(const TFreeDrawMainObject &other) const;

    uint8_t Kind = fdMain;
    std::string Name;
    int32_t x = 0;
    int32_t y = 0;
    int32_t w = 0;
    int32_t h = 0;

protected:
    // One line of the object's text block besides the common keys; returns
    // the index of the last line it took (index unless a block follows).
    virtual int ReadKindTextLine(const std::vector<std::string> &lines, int index);
    virtual void WriteKindText(std::vector<std::string> &, const std::string &) const {}
    // The zoomed box less the origin: left, top, right, bottom in pixels.
    struct TPixelBox {
        int32_t L, T, Rt, B;
    };
    TPixelBox PixelBox(int32_t X0, int32_t Y0, double zoom) const;
    std::string NameText() const;
    void SetNameFromText(const std::string &value);
};

class TFreeDrawTextObject : public TFreeDrawMainObject {
public:
    TFreeDrawTextObject(int32_t x, int32_t y, int32_t w, int32_t h, std::string name);
    std::unique_ptr<TFreeDrawMainObject> CreateCopy() const override;
    void Paint(TWOX_Canvas &canvas, int32_t X0, int32_t Y0, std::string_view text, double zoom) const override;
    void ReadKindData(ValueReader &reader) override;
    void WriteKindData(ValueWriter &writer) const override;
    bool SameStoredData(const TFreeDrawMainObject &other) const override;

    // Background white; face, size, colour and style as given; the rest stays.
    void SetFont(const std::string &face, int32_t size, uint32_t colour, uint8_t style);
    void ApplyFontToSurface(TWOX_Canvas &canvas, double zoom) const;
    // Rebuilds TextLines and h from Name on the canvas (which only measures);
    // with setWidth, w becomes the widest line.
    void WrapText(TWOX_Canvas &canvas, bool setWidth, double zoom);

    TFontSetting Font;
    std::vector<std::string> TextLines;   // never stored

protected:
    int ReadKindTextLine(const std::vector<std::string> &lines, int index) override;
    void WriteKindText(std::vector<std::string> &lines, const std::string &prefix) const override;
};

class TFreeDrawPaintBoxObject : public TFreeDrawMainObject {
public:
    TFreeDrawPaintBoxObject(int32_t x, int32_t y, int32_t w, int32_t h, std::string name);
    std::unique_ptr<TFreeDrawMainObject> CreateCopy() const override;
    void Paint(TWOX_Canvas &canvas, int32_t X0, int32_t Y0, std::string_view text, double zoom) const override;
    void ReadKindData(ValueReader &reader) override;
    void WriteKindData(ValueWriter &writer) const override;
    bool SameStoredData(const TFreeDrawMainObject &other) const override;
    void SetStyle(int32_t fillC, int32_t fillC2, bool fillBox, int32_t frameC, int32_t frameLine);

    int32_t FillC = 0;       // fill colour, left colour of a gradient
    int32_t FillC2 = 0;      // right colour of a gradient; FillC for a plain fill
    bool FillBox = true;     // solid brush; false: clear brush
    int32_t FrameC = 0;
    int32_t FrameLine = 20;  // tenths of a page unit; 0 or less: no frame

protected:
    int ReadKindTextLine(const std::vector<std::string> &lines, int index) override;
    void WriteKindText(std::vector<std::string> &lines, const std::string &prefix) const override;
};

class TFreeDrawPictureObject : public TFreeDrawMainObject {
public:
    // Fits the picture of the file named by name into the requested box (kind 3).
    TFreeDrawPictureObject(int32_t x, int32_t y, int32_t w, int32_t h, std::string name);
    // An empty one of the kind (fdPicture or fdPicturePercent) for a reader to fill.
    explicit TFreeDrawPictureObject(uint8_t kind);
    std::unique_ptr<TFreeDrawMainObject> CreateCopy() const override;
    // Decodes the file at every paint; a missing or unreadable file draws nothing.
    void Paint(TWOX_Canvas &canvas, int32_t X0, int32_t Y0, std::string_view text, double zoom) const override;
    void ReadKindData(ValueReader &reader) override;
    void WriteKindData(ValueWriter &writer) const override;
    bool SameStoredData(const TFreeDrawMainObject &other) const override;
    // One page unit per pixel at 100 percent; a missing file changes nothing.
    void LoadSize(int32_t percent);

    int32_t PicPercent = 100;

protected:
    int ReadKindTextLine(const std::vector<std::string> &lines, int index) override;
    void WriteKindText(std::vector<std::string> &lines, const std::string &prefix) const override;
};

class TFreeDrawGuitarObject : public TFreeDrawMainObject {
public:
    // Name: the chord name, "\" and the grip code. The box follows s.
    TFreeDrawGuitarObject(int32_t x, int32_t y, int32_t w, int32_t h, std::string name);
    std::unique_ptr<TFreeDrawMainObject> CreateCopy() const override;
    void Paint(TWOX_Canvas &canvas, int32_t X0, int32_t Y0, std::string_view text, double zoom) const override;
    void ReadKindData(ValueReader &reader) override;
    void WriteKindData(ValueWriter &writer) const override;
    bool SameStoredData(const TFreeDrawMainObject &other) const override;
    void UpdateSize();
    std::string ChordPart() const;
    std::string GripPart() const;

    int32_t s = 15;   // diagram size

protected:
    int ReadKindTextLine(const std::vector<std::string> &lines, int index) override;
    void WriteKindText(std::vector<std::string> &lines, const std::string &prefix) const override;
};

class TFreeDrawLineObject : public TFreeDrawMainObject {
public:
    TFreeDrawLineObject(int32_t x, int32_t y, int32_t w, int32_t h, std::string name);
    std::unique_ptr<TFreeDrawMainObject> CreateCopy() const override;
    void DrawSelection(TWOX_Canvas &, int32_t, int32_t, double) const override {}
    void ReadKindData(ValueReader &reader) override;
    void WriteKindData(ValueWriter &writer) const override;
    bool SameStoredData(const TFreeDrawMainObject &other) const override;

    int32_t FillC = 0;
    int32_t FrameLine = 20;

protected:
    int ReadKindTextLine(const std::vector<std::string> &lines, int index) override;
    void WriteKindText(std::vector<std::string> &lines, const std::string &prefix) const override;
};

// The objects of one page in paint order: a later object is painted over an
// earlier one and wins hit tests.
class TFreeDrawList : public TWoxList {
public:
    TFreeDrawList() = default;
    // Copies every object of a kind 0..6; PageIndex 0.
    static std::unique_ptr<TFreeDrawList> CreateCopy(const TFreeDrawList &source);
    // The binary form; an object of an unknown kind stops the read with a read error.
    static std::unique_ptr<TFreeDrawList> CreateFromReader(ValueReader &reader);
    void WriteTo(ValueWriter &writer) const;
    // From the line after index up to the line holding endTag (index left
    // there); blocks of an unknown kind are passed over.
    void ReadText(const std::vector<std::string> &lines, int &index, std::string_view endTag);
    void WriteText(std::vector<std::string> &lines, const std::string &indent) const;

    TFreeDrawMainObject *Object(int index) const { return SharedItemAs<TFreeDrawMainObject>(index); }
    int Add(std::unique_ptr<TFreeDrawMainObject> object);
    // The last object whose box holds the point, edges included.
    TFreeDrawMainObject *FindAt(int32_t px, int32_t py) const;
    // The objects lying wholly inside the rectangle, last first; they stay
    // owned by the list.
    std::vector<TFreeDrawMainObject *> ObjectsInRect(int32_t left, int32_t top, int32_t right,
                                                     int32_t bottom) const;
    void Paint(TWOX_Canvas &canvas, int32_t X0, int32_t Y0, std::string_view text, double zoom) const;
    bool SameStoredData(const TFreeDrawList &other) const;

    int32_t PageIndex = -1;   // the owning page's index once the pages are numbered
};

// ---- Text wrapping routines (positions count from 1, 0 for none) ----
// The first word (up to and including the first blank), or the text before a
// "\#" that comes first; forced tells whether it ended at such a break.
void NextWrapWord(std::string &text, bool &forced, std::string &word);
void SplitAtLineBreak(std::string &text, bool &forced, std::string &head);
size_t LineBreakPos(std::string_view text);
void TrimLeadingBlanks(std::string &text);

// One-pixel columns from colour 1 to (one step short of) colour 2.
void DrawHorizontalGradient(TWOX_Canvas &canvas, uint32_t colour1, uint32_t colour2, int32_t left, int32_t top,
                            int32_t right, int32_t bottom);
