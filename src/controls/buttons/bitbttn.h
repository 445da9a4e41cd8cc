#pragma once
// Push button with a glyph and a caption on the bitmap button face. Keeps the
// push button's behaviour: click, default and cancel buttons, modal results;
// the space bar and the caption's accelerator press it and raise OnClick
// and OnChange as a click does.
#include <QByteArray>
#include <QImage>
#include <QPushButton>

#include <string>

class TWOX_Canvas;

enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };

struct TGlyphPlacement {
    int gx = 0, gy = 0;   // glyph
    int tx = 0, ty = 0;   // caption
};

// Positions of glyph and caption on a w x h face: caption size tw x th, glyph
// cell gw x gh (0 x 0 without glyph), margin -1 to centre; with a glyph the
// caption moves away from it by spacing pixels.
TGlyphPlacement PlaceGlyphAndCaption(TButtonLayout layout, int w, int h, int tw, int th, int gw, int gh,
                                     int margin, int spacing);

// The glyph cell of the index from a strip of numGlyphs cells, its
// bottom-left pixel's colour transparent unless the strip has an alpha
// channel; a disabled single-cell glyph in greys from 96 to 223. The cell
// keeps the strip's device pixel ratio.
QImage GlyphCellImage(const QImage &glyph, int numGlyphs, int index, bool disabled);

// A glyph strip as a button holds it: a picture, whose device pixel ratio
// says how many of its pixels make one pixel on the screen (2 for a strip
// drawn at twice its size), or an SVG drawing of a size in screen pixels,
// drawn at the ratio the button is shown at.
class TGlyphStrip {
public:
    void SetPicture(const QImage &picture);
    // False for data that is no SVG drawing; the strip is then empty.
    bool SetSvg(const QByteArray &svg, QSize size);
    bool Empty() const { return picture_.isNull() && svg_.isEmpty(); }
    // The strip for a device pixel ratio: the picture as given, or the
    // drawing rendered at the ratio (kept until the next ratio).
    QImage At(double ratio) const;
    // The picture as given (null for a drawing).
    const QImage &Picture() const { return picture_; }

private:
    QImage picture_;
    QByteArray svg_;
    QSize svgSize_;
    mutable QImage rendered_;
};

class TC2_BitBttn : public QPushButton {
    Q_OBJECT
public:
    explicit TC2_BitBttn(QWidget *parent = nullptr);

    void SetCaption(const std::string &caption);   // code-page text; "&" marks the accelerator
    std::string Caption() const;

    // The glyph strip: NumGlyphs cells side by side (up, disabled, clicked, down).
    // Without an alpha channel, the colour of a cell's bottom-left pixel is transparent.
    const QImage &Glyph() const { return glyph_.Picture(); }
    void SetGlyph(const QImage &glyph);
    // The strip as an SVG drawing of the size in screen pixels; false (and
    // no glyph) for data that is no SVG drawing.
    bool SetGlyphSvg(const QByteArray &svg, QSize size);
    int NumGlyphs() const { return numGlyphs_; }
    void SetNumGlyphs(int count);
    TButtonLayout Layout() const { return layout_; }
    void SetLayout(TButtonLayout layout);
    int Margin() const { return margin_; }
    void SetMargin(int margin);

    // Pressing a button with a modal result other than 0 closes its dialog with
    // that result, after the OnClick handlers ran.
    int ModalResult() const { return modalResult_; }
    void SetModalResult(int result) { modalResult_ = result; }
    // Default: pressed by Enter while no other button has the focus.
    void SetDefault(bool isDefault) { setDefault(isDefault); }
    // Cancel: pressed by Esc; the first visible one in creation order takes the key.
    bool Cancel() const { return cancel_; }
    void SetCancel(bool cancel) { cancel_ = cancel; }

    bool MouseOver() const { return mouseOver_; }
    // The glyph cell shown in the current state.
    int GlyphCell() const;

    // Paints the button on the surface; paintEvent paints it on the widget
    // with the pictures of its device pixel ratio.
    virtual void Paint(TWOX_Canvas &canvas, int pictureScale = 1);

signals:
    void OnClick();
    // Raised at the end of every mouse release on the button, after OnClick.
    void OnChange();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    // A double click is a second press of the button.
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

    // The face cell row: 50 down, 25 under the mouse, else 0.
    int FaceCell() const { return isDown() ? 50 : mouseOver_ ? 25 : 0; }
    // The focus mark inside the face of a focused button.
    void DrawFocusOutline(TWOX_Canvas &canvas);
    // The caption (with a glyph of glyphWidth beside it) shortened to the
    // face with an ellipsis; the whole caption becomes the tool tip.
    QString ShownText(const QFontMetrics &metrics, int glyphWidth);

private:
    void HandleClicked();
    QImage GlyphImage(double ratio) const;

    TGlyphStrip glyph_;
    int numGlyphs_ = 1;
    TButtonLayout layout_ = blGlyphLeft;
    int margin_ = -1;
    int modalResult_ = 0;
    bool cancel_ = false;
    bool mouseOver_ = false;
    bool inRelease_ = false;
};

// The first visible, enabled cancel button among the form's buttons in
// creation order; nullptr when there is none.
TC2_BitBttn *FindCancelButton(const QWidget *form);
