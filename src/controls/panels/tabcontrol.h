/*
 * Declares a widget that keeps its tabs as captions alone; tab n is entry n - 1 of the list. Most
 * setters store a value and ask for a repaint. The tab size they store is a request, which
 * painting and mouse handling fit to the real control size and write back. A change of tab by the
 * user is reported through OnTabChanged, one made by the program is not.
 */
#pragma once
// Flat, owner-drawn row of tabs without pages of their own: the form reacts
// to OnTabChanged and shows what belongs to the chosen tab.
#include "controls/accessiblecontrol.h"
#include <QImage>
#include <QWidget>

#include <cstdint>
#include <string>
#include <vector>

class TWOX_Canvas;

// Top and bottom lay the tabs out from left to right, left and right from top to bottom;
// SettleTabSize, TabAt and Paint branch on this.
enum TWOXTabPosition { tpTop, tpBottom, tpLeft, tpRight };

class TC2_WOXTabControl : public QWidget, public TAccessibleControl {
    Q_OBJECT
public:
    explicit TC2_WOXTabControl(QWidget *parent = nullptr);

    // Also the fixed length of elided_, which is indexed by tab, so a list longer than this would
    // run past its end.
    static constexpr int MaxTabs = 255;

    int FirstShift() const { return firstShift_; }
    void SetFirstShift(int shift) { firstShift_ = shift; }
    // Colours $00BBGGRR; each setter repaints.
    uint32_t ActivTabColor() const { return activTabColor_; }
    void SetActivTabColor(uint32_t colour) { Set(activTabColor_, colour); }
    uint32_t ActivTabBorderColor() const { return activTabBorderColor_; }
    void SetActivTabBorderColor(uint32_t colour) { Set(activTabBorderColor_, colour); }
    bool ActivTab3D() const { return activTab3D_; }
    void SetActivTab3D(bool on) { activTab3D_ = on; }
    uint32_t TabColor() const { return tabColor_; }
    void SetTabColor(uint32_t colour) { Set(tabColor_, colour); }
    uint32_t TabBorderColor() const { return tabBorderColor_; }
    void SetTabBorderColor(uint32_t colour) { Set(tabBorderColor_, colour); }
    bool Tab3D() const { return tab3D_; }
    void SetTab3D(bool on);
    uint32_t OverColor() const { return overColor_; }
    void SetOverColor(uint32_t colour) { Set(overColor_, colour); }
    uint32_t OverBorderColor() const { return overBorderColor_; }
    void SetOverBorderColor(uint32_t colour) { Set(overBorderColor_, colour); }
    uint32_t BackgroundColor() const { return backgroundColor_; }
    void SetBackgroundColor(uint32_t colour) { Set(backgroundColor_, colour); }
    TWOXTabPosition TabPosition() const { return tabPosition_; }
    void SetTabPosition(TWOXTabPosition position);
    TWOXTabPosition ImagePosition() const { return imagePosition_; }
    void SetImagePosition(TWOXTabPosition position) { imagePosition_ = position; }
    // Stored only; a new bitmap takes over the transparent colour and raises OnChange.
    const QImage &Bitmap() const { return bitmap_; }
    void SetBitmap(const QImage &bitmap, uint32_t transparentColour);
    uint32_t TransparentColor() const { return transparentColor_; }
    void SetTransparentColor(uint32_t colour) { Set(transparentColor_, colour); }

    // Captions in the program's code page; at most MaxTabs.
    const std::vector<std::string> &Tabs() const { return tabs_; }
    void SetTabs(const std::vector<std::string> &tabs);
    void AddTab(const std::string &caption);
    void ResetTabs();
    int TabCount() const { return int(tabs_.size()); }

    int ActivTab() const { return activTab_; }
    // Accepted for 1 .. number of tabs; repaints in any case.
    void SetActivTab(int tab);
    // -1 means automatic; every paint settles them to the control's size.
    int TabWidth() const { return tabWidth_; }
    // The next SettleTabSize may replace the value, so TabWidth can return less than was set.
    void SetTabWidth(int width);
    int TabHeight() const { return tabHeight_; }
    void SetTabHeight(int height);
    // The tab size as the next paint settles it.
    void SettleTabSize();

    bool MouseInside() const { return mouseInside_; }
    // Counts from 1. It is -1 where no tab was hit and 0 once the mouse has left, and it can
    // exceed TabCount beyond the last tab.
    int HoveredTab() const { return hovered_; }
    // The tab at a client point, -1 for none; may exceed the count.
    int TabAt(int x, int y) const;

    // Not const, because it settles the tab size and records which captions were shortened.
    void Paint(TWOX_Canvas &canvas);

    QAccessible::Role AccessibleRole() const override { return QAccessible::PageTabList; }
    QString AccessibleName() const override { return {}; }
    // The active tab's caption.
    QString AccessibleValue() const override;

signals:
    // Raised after a click or key has changed the active tab, with ActivTab already new;
    // SetActivTab and ResetTabs stay silent.
    void OnTabChanged();
    // Raised by SetBitmap, also when the same bitmap is set again.
    void OnChange();
    void OnDblClick();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    // The field is one of this object's own colours, passed by reference so that the colour
    // setters share the store and the repaint.
    void Set(uint32_t &field, uint32_t colour);
    void Choose(int tab);
    uint32_t FaceOf(int tab) const;
    void UseColours(TWOX_Canvas &canvas, int tab) const;
    void GradientFace(TWOX_Canvas &canvas, int left, int top, int right, int bottom) const;
    void Caption(TWOX_Canvas &canvas, int tab, int left, int height);
    void PaintTopTab(TWOX_Canvas &canvas, int tab);
    void PaintBottomTab(TWOX_Canvas &canvas, int tab);

    int firstShift_ = 10;
    uint32_t activTabColor_ = 0xA1A3BE;
    uint32_t activTabBorderColor_ = 0x5F549A;
    bool activTab3D_ = false;
    uint32_t tabColor_ = 0xA1A3BE;
    uint32_t tabBorderColor_ = 0x5F549A;
    bool tab3D_ = false;
    // No default here: the constructor sets a desktop colour, which FaceOf resolves at the time of
    // drawing.
    uint32_t overColor_;
    uint32_t overBorderColor_ = 0x000000;
    uint32_t backgroundColor_ = 0xDADDDF;
    TWOXTabPosition tabPosition_ = tpTop;
    TWOXTabPosition imagePosition_ = tpLeft;
    QImage bitmap_;
    uint32_t transparentColor_ = 0xC0C0C0;
    std::vector<std::string> tabs_;
    // May point past the list while that is empty or after SetTabs has shortened it, so check it
    // before indexing.
    int activTab_ = 1;
    // Set in the constructor after its resize, so both sizes start at the control's full extent.
    int tabWidth_;
    int tabHeight_;
    // The hover colours need this to be true as well as a matching hovered_.
    bool mouseInside_ = false;
    int hovered_ = -1;
    std::vector<bool> elided_ = std::vector<bool>(MaxTabs);
};
