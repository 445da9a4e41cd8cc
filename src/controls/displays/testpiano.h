#pragma once
// A small keyboard picture; the dialogs play the note under the mouse, which
// KeyAtX gives them.
#include "controls/accessiblecontrol.h"
#include <QWidget>

#include <cstdint>

class TWOX_Canvas;

class TTestPiano : public QWidget, public TAccessibleControl {
    Q_OBJECT
public:
    QAccessible::Role AccessibleRole() const override { return QAccessible::Graphic; }
    QString AccessibleName() const override { return {}; }

    explicit TTestPiano(QWidget *parent = nullptr);

    // The MIDI note under the horizontal client position: x div (width div
    // 80) + 30, from 30 to 126. A piano narrower than 80 pixels counts one
    // pixel a note; positions left of the keyboard give the lowest note.
    int32_t KeyAtX(int32_t x) const;

    void Paint(TWOX_Canvas &canvas, int pictureScale = 1);

signals:
    void OnMouseDown(Qt::MouseButton button, int32_t x, int32_t y);
    void OnMouseMove(Qt::MouseButtons buttons, int32_t x, int32_t y);
    void OnMouseUp(Qt::MouseButton button, int32_t x, int32_t y);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
};
