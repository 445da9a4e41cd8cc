#pragma once
// The band sheet with its vertical scroll bar, to the right of the band
// panel's tool column. What the sheet asks of its owner goes on to the band
// panel, but scrolling, which this form does itself. GUI thread only.
#include "styles/windows/bandeditor.h"

#include <QWidget>

#include <cstdint>

class TALScrollBar;
class TTapeSong;

class TBandEditForm : public QWidget, public TBandEditorOwner {
    Q_OBJECT
public:
    static constexpr int ScrollBarWidth = 17;
    // The paper's height plus this margin is the scroll range's whole.
    static constexpr int PageMargin = 30;

    TBandEditForm(QWidget *parent, TBandEditorOwner &panel);

    TBandEditor *Editor() const { return editor_; }
    TALScrollBar *VertScrollbar() const { return scrollBar_; }

    // The song and the chord display's transposition in the panel's steps
    // (0..12, where 7 stands for a second 6): above 6 the sheet gets one less.
    void SetSong(const TTapeSong *song, int displayTranspose);
    void SetTranspose(int displayTranspose);
    static int SheetTranspose(int displayTranspose) { return displayTranspose > 6 ? displayTranspose - 1 : displayTranspose; }

    // The scroll bar's range from the paper's height and the visible height.
    void UpdateScrollRange();

    // ---- TBandEditorOwner ----
    void BandActivate() override { panel_.BandActivate(); }
    void ShowBandTool(QPoint screen) override { panel_.ShowBandTool(screen); }
    void ShowBarMarks(int32_t barIndex) override { panel_.ShowBarMarks(barIndex); }
    void TurnPageToward(int32_t pageIndex) override { panel_.TurnPageToward(pageIndex); }
    void UpdatePageButtons() override { panel_.UpdatePageButtons(); }
    void ScrollBy(int amount) override;
    bool AskAddBars() override { return panel_.AskAddBars(); }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void ScrollBarScrolled();
    void UpdateScrollColours();

    TBandEditorOwner &panel_;
    TBandEditor *editor_;
    TALScrollBar *scrollBar_;
};
