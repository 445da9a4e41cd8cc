#pragma once
// The gallery: rows of controls, one cell per state, each cell a live
// control put into its state by prepare (and taken out of it by finish).
#include <QImage>
#include <QWidget>

#include <functional>
#include <map>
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
    // Long captions: German ones, too long for the controls' design sizes.
    explicit TGallery(bool longCaptions = false);
    // Every cell put into its state and grabbed, with the row titles and
    // state names, on one sheet at the device pixel ratio of the screen.
    QImage Sheet();

private:
    std::string Text(const char *shortText, const char *longText) const { return long_ ? longText : shortText; }
    // Controls that show text grow with the font, as forms do.
    void GrowWithFont();
    void Build();
    void BuildLargerControls();
    // The room of a cell whose control grows in its state (an unfolded
    // strip), and the room of any cell.
    QSize Room(const TGalleryCell &cell) const;
    std::vector<TGalleryRow> rows_;
    std::map<const QWidget *, QSize> grownRoom_;
    bool long_ = false;
};
