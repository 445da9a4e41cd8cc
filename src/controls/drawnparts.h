#pragma once
// Buttons a window draws itself (a mixer strip's solo, mute and boost, a
// track row's buttons) as entries of their own for screen readers: each with
// its role, name, checked state and place, pressed through the window.
#include <QAccessible>
#include <QRect>
#include <QString>

#include <vector>

class QWidget;

struct TDrawnPart {
    int Id = 0;                // the window's own number for the part
    QRect Area;                // widget pixels
    QString Name;
    QAccessible::Role Role = QAccessible::Button;
    bool Checkable = false;
    bool Checked = false;
};

class TDrawnParts {
public:
    virtual ~TDrawnParts();
    // The parts shown now, in reading order.
    virtual std::vector<TDrawnPart> DrawnParts() const = 0;
    // A screen reader's press of the part: what a click on it does.
    virtual void PressDrawnPart(int id) = 0;
};

// Makes the window's drawn parts its accessible children; call once when the
// window is made (the window must derive from TDrawnParts).
void RegisterDrawnParts();
