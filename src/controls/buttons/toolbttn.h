#pragma once
// Tool-button strips: a grid of small bitmap buttons of which one is the
// checked one. TC2_MultiToolBttn always shows its grid; TC2_SingleToolBttn
// shows the chosen button and unfolds into the grid while a mouse button is
// held on it. Both are tab stops: in the grid the arrow keys move the
// keyboard's cursor and the space bar or Enter choose its button; the
// single strip's arrow keys choose the previous or next button at once.
#include "controls/accessiblecontrol.h"
#include <QImage>
#include <QWidget>

#include <cstdint>
#include <string>
#include <vector>

class TWOX_Canvas;

enum TToolBttnKind { bkPushBttn, bkCheckBttn };

// What both strips share: the properties, the cell layout, the faces of the
// buttons as last drawn and the hit test.
class TC2_ToolBttnBase : public QWidget, public TAccessibleControl {
    Q_OBJECT
public:
    explicit TC2_ToolBttnBase(QWidget *parent = nullptr);

    bool ShowHint() const { return showHint_; }
    void SetShowHint(bool show) { showHint_ = show; }
    TToolBttnKind ToolBttnKind() const { return kind_; }
    void SetToolBttnKind(TToolBttnKind kind);
    bool AllowAllUp() const { return allowAllUp_; }
    void SetAllowAllUp(bool allow);
    int nBttn() const { return nBttn_; }
    void SetnBttn(int count);
    int nColl() const { return nColl_; }
    void SetnColl(int columns);
    int Rows() const { return rows_; }
    // The icon bitmap: one cell per button from left to right (in the multi
    // strip several such rows). A picture of twice the size may come along
    // for a device pixel ratio of 2.
    const QImage &Bitmap() const { return bitmap_; }
    void SetBitmap(const QImage &bitmap, const QImage &doubled = {});
    // The button-state bitmap: normal, hover and pressed frames stacked.
    const QImage &BttnBitmap() const { return bttnBitmap_; }
    void SetBttnBitmap(const QImage &bitmap);
    uint32_t TransparentColor() const { return transparentColor_; }
    void SetTransparentColor(uint32_t colour);
    void SetHintList(const std::vector<std::string> &lines) { hintList_ = lines; }
    // Background of a cell ($00BBGGRR).
    uint32_t Color() const { return color_; }
    void SetColor(uint32_t colour);

    // A button of its own disabled: drawn faded, chosen by neither pointer
    // nor keyboard.
    void SetBttnEnabled(int n, bool enabled);
    bool BttnEnabled(int n) const;

    int CellWidth() const { return cellW_; }
    int CellHeight() const { return cellH_; }
    int HoveredBttn() const { return hovered_; }
    int GetCheckedBttn() const { return checked_; }
    virtual void SetCheckedBttn(int n) = 0;

    // After the form has set the properties: cell size from the state
    // bitmap, then the program's "GREENBTTN" faces take its place.
    virtual void Loaded();

    // The button (from 1) at the client point, -1 for none; points outside
    // count for the nearest cell on the grid's border.
    int HitTest(int x, int y) const;
    // The face frame a button was last drawn with: 0 normal, 1 hover, 2 pressed.
    int FaceOf(int n) const;

    virtual void Paint(TWOX_Canvas &canvas, int scale = 1) = 0;

    // A choice among the buttons: its value the chosen button's hint (or number).
    QAccessible::Role AccessibleRole() const override { return QAccessible::ButtonMenu; }
    QString AccessibleName() const override { return {}; }
    QString AccessibleValue() const override;

signals:
    void OnBttnChecked(int bttnNum);
    void OnClick();

protected:
    void paintEvent(QPaintEvent *event) override;

    // Cell size from the state bitmap; the strips add their sizing.
    virtual void Layout();
    // Properties changed: counts recomputed, the faces as a full paint draws them.
    virtual void Refresh() = 0;
    int IconTop() const { return iconTop_; }
    void SetIconTop(int top) { iconTop_ = top; }
    bool Drawable() const;
    // Button n in the frame at (x, y) of the canvas, a cell large.
    void PaintButton(TWOX_Canvas &canvas, int n, int frame, int x, int y, int scale) const;
    void SetFace(int n, int frame);
    void ResetFaces();
    void ShowHintOf(int n);
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    // The button the keyboard stands on (the checked one until an arrow
    // key moves it), and where a key moves it (-1 for another key).
    int KeyButton() const;
    int KeyTarget(int key) const;
    int keyButton_ = -1;

    int checked_ = -1;
    int hovered_ = -1;
    int cellW_ = 24;
    int cellH_ = 24;
    std::vector<int> faces_;   // index n, frames 0..2

private:
    QImage Cell(int n, int frame, int scale) const;

    bool showHint_ = false;
    TToolBttnKind kind_ = bkPushBttn;
    bool allowAllUp_ = true;
    int nBttn_ = 1;
    int nColl_ = 1;
    int rows_ = 1;
    QImage bitmap_;
    QImage bitmap2_;
    QImage bttnBitmap_;
    bool bttnFromResource_ = false;
    uint32_t transparentColor_ = 0xC0C0C0;
    uint32_t color_;
    std::vector<std::string> hintList_;
    int iconTop_ = 0;
    std::vector<int> disabledBttns_;
};

// The strip that always shows its grid; several icon sets stacked in its
// bitmap, ActualToolNr choosing one.
class TC2_MultiToolBttn : public TC2_ToolBttnBase {
    Q_OBJECT
public:
    explicit TC2_MultiToolBttn(QWidget *parent = nullptr);

    int ActualToolNr() const { return actualToolNr_; }
    // Accepted for 1 .. number of icon sets; repaints in any case.
    void SetActualToolNr(int tool);
    int IconSets() const { return iconSets_; }
    void SetCheckedBttn(int n) override;
    void Setup(int tool, int count, int checked);
    void Loaded() override;
    bool MouseIsDown() const { return mouseDown_; }

    void Paint(TWOX_Canvas &canvas, int scale = 1) override;

protected:
    void Layout() override;
    void Refresh() override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void Track(QPoint p, bool release);
    void FitGrid();

    int actualToolNr_ = 1;
    int iconSets_ = 1;
    bool mouseDown_ = false;
};

class TToolGridPopup;

// The strip that shows one face and unfolds its grid while held. Where the
// pointer can be moved, the grid grows inside the parent from the face and
// the pointer is moved onto its checked cell; elsewhere (Wayland) the grid
// opens as a popup placed so that its checked cell lies under the pointer.
class TC2_SingleToolBttn : public TC2_ToolBttnBase {
    Q_OBJECT
public:
    explicit TC2_SingleToolBttn(QWidget *parent = nullptr);
    ~TC2_SingleToolBttn() override;

    bool Expanded() const { return expanded_; }
    QSize ExpandedSize() const { return {expandedW_, expandedH_}; }
    void SetCheckedBttn(int n) override;
    // True where the platform lets the program move the pointer.
    bool MovesPointer() const { return movesPointer_; }
    void SetMovesPointer(bool moves) { movesPointer_ = moves; }
    // The face frame of the collapsed strip.
    int FaceFrame() const { return faceFrame_; }
    // The popup of the unfolded grid; null until the first one opens.
    QWidget *GridPopup() const;

    void Paint(TWOX_Canvas &canvas, int scale = 1) override;
    // Every button of the unfolded grid.
    void PaintGrid(TWOX_Canvas &canvas, int scale = 1);

protected:
    void Layout() override;
    void Refresh() override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    friend class TToolGridPopup;
    void Track(QPoint p);
    void ShowCheckedHovered();
    void Collapse();
    // Pointer positions in the grid's own coordinates.
    QPoint ToGrid(QPoint p) const;
    void GridRelease(QPoint p, Qt::MouseButton button);
    // The popup closed without a release (Escape, a press elsewhere).
    void GridCancelled();

    bool expanded_ = false;
    int expandedW_ = 24;
    int expandedH_ = 24;
    int faceFrame_ = 0;
    bool movesPointer_;
    QPoint foldedPos_;
    int checkedAtPress_ = -1;
    TToolGridPopup *popup_ = nullptr;
    bool inPopup_ = false;
};
