#pragma once
// What the sweep checks in a window: that it fits the screen and shows its
// controls whole, and that its texts and marks read on what they are drawn
// on, measured from the drawn pixels.
#include <QImage>
#include <QRect>
#include <QString>

#include <string>
#include <vector>

class QWidget;

// What does not fit: the window beyond the screen, a button off the screen
// or cut by what holds it, a control reaching out of its parent, a caption
// or label whose text is cut without an ellipsis, a scroll area whose
// contents its bar cannot reach. One line each, naming the control.
std::vector<std::string> FitTroubles(QWidget &window, const QRect &screen);

// What a screen reader would meet wrongly: a name holding a mnemonic's "&",
// a list, table or tree without a name. One line each, naming the control.
std::vector<std::string> ReaderTroubles(QWidget &window);

// The contrast of a text or mark: its most contrasting pixel against the
// same pixel drawn without it.
struct TContrast {
    std::string Item;
    double Ratio = 0;
    QString Ink, Ground;
    bool Mark = false;   // a mark (3:1), else a text (4.5:1)
};

// Every enabled, shown text of the window (labels, captions, buttons, group
// titles, fields, list and tree rows, combo boxes, tabs) and the marks of
// its check boxes, each drawn with and without it.
std::vector<TContrast> WindowContrasts(QWidget &window);
// The lowest contrast among the rows of a view that draws its rows itself:
// each row's most contrasting pixel against the row's most common colour.
TContrast RowContrast(QWidget &view, const std::vector<QRect> &rows, const std::string &item);
// The pixels of the mark against the ground without it.
TContrast MeasureDrawn(const QImage &with, const QImage &without, const std::string &item, bool mark);

// With SONAVIA_SAVE_GRABS naming a folder: the window at ratio 1 and 2 as
// <folder>/<name>-x1.png and -x2.png, and the texts a reader meets in it as
// <folder>/<name>.txt.
void SaveWindowGrabs(QWidget &window, const QString &name);
