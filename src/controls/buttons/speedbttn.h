#pragma once
// Speed button of the tool bars and toggle groups: glyph and caption on the
// bitmap button face. Buttons of the same parent and GroupIndex (not 0) form
// a group in which one is down; AllowAllUp lets the down one be raised again.
// Tool bar buttons are not reached by Tab (the keyboard reaches their
// commands through the menus) unless a form makes them tab stops; a focused
// one is pressed by the space bar, and any by its caption's accelerator, as
// by a click.
#include "controls/accessiblecontrol.h"
#include "controls/buttons/bitbttn.h"

#include <QWidget>

#include <string>

class TC2_SpeedBttn : public QWidget, public TAccessibleControl {
    Q_OBJECT
public:
    explicit TC2_SpeedBttn(QWidget *parent = nullptr);

    void SetCaption(const std::string &caption);   // code-page text
    std::string Caption() const;
    const QImage &Glyph() const { return glyph_.Picture(); }
    void SetGlyph(const QImage &glyph);
    // The strip as an SVG drawing of the size in screen pixels.
    bool SetGlyphSvg(const QByteArray &svg, QSize size);
    int NumGlyphs() const { return numGlyphs_; }
    void SetNumGlyphs(int count);
    TButtonLayout Layout() const { return layout_; }
    void SetLayout(TButtonLayout layout);
    int Margin() const { return margin_; }
    void SetMargin(int margin);
    int Spacing() const { return spacing_; }
    void SetSpacing(int spacing);
    int GroupIndex() const { return groupIndex_; }
    void SetGroupIndex(int index);
    bool AllowAllUp() const { return allowAllUp_; }
    void SetAllowAllUp(bool allow) { allowAllUp_ = allow; }
    bool Down() const { return down_; }
    // Only buttons of a group go down; the others of the group come up.
    // Raising the down button is refused unless AllowAllUp.
    void SetDown(bool down);
    void SetTabStop(bool tabStop) { setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::NoFocus); }
    bool Flat() const { return flat_; }
    void SetFlat(bool flat);
    // Stored only.
    uint32_t DownColor() const { return downColor_; }
    void SetDownColor(uint32_t colour) { downColor_ = colour; }

    bool MouseOver() const { return mouseOver_; }
    // Held by a mouse button that went down on it.
    bool Held() const { return held_; }
    int GlyphCell() const;

    void Paint(TWOX_Canvas &canvas, int pictureScale = 1);

    QAccessible::Role AccessibleRole() const override { return QAccessible::Button; }
    QString AccessibleName() const override { return CaptionForReaders(caption_); }
    void AddAccessibleState(QAccessible::State &state) const override;
    QStringList AccessibleActions() const override;
    void DoAccessibleAction(const QString &name) override;

signals:
    void OnClick();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    bool ShownDown() const { return down_ || (held_ && pressInside_); }
    // The end of a press on the button: its group state, then OnClick.
    void Press();

    QString caption_;
    QString captionTip_;   // the tip the button set to show its shortened caption whole
    TGlyphStrip glyph_;
    int numGlyphs_ = 1;
    TButtonLayout layout_ = blGlyphLeft;
    int margin_ = -1;
    int spacing_ = 4;
    int groupIndex_ = 0;
    bool allowAllUp_ = false;
    bool down_ = false;
    bool flat_ = false;
    uint32_t downColor_;
    bool mouseOver_ = false;
    bool held_ = false;
    bool pressInside_ = false;
    bool keyHeld_ = false;
    int accelerator_ = 0;
};
