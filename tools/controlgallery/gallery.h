#pragma once
// The gallery: rows of controls, one cell per state, each cell a live
// control put into its state by prepare (and taken out of it by finish).
#include <QImage>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

struct TGalleryCell {
    std::string State;
    QWidget *Control = nullptr;
    std::function<void()> Prepare;
    std::function<void()> Finish;
};

struct TGalleryRow {
    std::string Title;
    std::vector<TGalleryCell> Cells;
};

class TGallery : public QWidget {
public:
    TGallery();
    // Every cell put into its state and grabbed, with the row titles and
    // state names, on one sheet at the device pixel ratio of the screen.
    QImage Sheet();

private:
    void Build();
    std::vector<TGalleryRow> rows_;
};
