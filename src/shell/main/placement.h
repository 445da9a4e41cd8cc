#pragma once
// Where the main window opens: the stored rectangle when it lies wholly on
// one of the screens and was not maximised; otherwise maximised, with
// 1250 x 760 at (0, 0) as the size it returns to.
#include <QList>
#include <QRect>

struct TMainPlacement {
    QRect Normal;
    bool Maximized = true;
};

constexpr int MainMinWidth = 900, MainMinHeight = 500;

TMainPlacement ChooseMainPlacement(const QRect &stored, bool storedMaximized, const QList<QRect> &screens);
