#pragma once
// The band sheet: the song's band score laid out one page at a time by the
// score engine (chord sheet view), with the chord box that opens above a
// beat, the bar selection the section and repeat marks act on, and the play
// cursor. Every change is one edit of the song; the sheet rebuilds from the
// song's change report. GUI thread only.
#include <QPoint>
#include <QRect>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QImage;
class QLineEdit;
class QPaintDevice;
class QMenu;
class TTapeSong;
class TRecording_Canvas;

// What the sheet asks of the panel that holds it.
class TBandEditorOwner {
public:
    virtual ~TBandEditorOwner() = default;
    // The band panel becomes the tape view's active panel.
    virtual void BandActivate() = 0;
    // The band tool window at a screen point.
    virtual void ShowBandTool(QPoint screen) = 0;
    // The tool window shows the marks of the band bar index (-1: none).
    virtual void ShowBarMarks(int32_t barIndex) = 0;
    // One page toward the page index (from 0) while playing.
    virtual void TurnPageToward(int32_t pageIndex) = 0;
    virtual void UpdatePageButtons() = 0;
    // Scrolls the sheet by the amount (pixels), keeping the cursor visible.
    virtual void ScrollBy(int amount) = 0;
    // Whether to append bars after the last one (Yes).
    virtual bool AskAddBars() = 0;
};

class TBandEditor : public QWidget {
public:
    TBandEditor(QWidget *parent, TBandEditorOwner &owner);
    ~TBandEditor() override;

    // Attaches the song (null: shows nothing) with the chord display's
    // transposition in semitones; page 1 shown. The sheet holds the song
    // const: it makes and shows the band score through editing/bandsheet.h
    // and changes the band song only through edits.
    void SetSong(const TTapeSong *song, int transposition);
    const TTapeSong *Song() const;
    void SetBoundsAndZoom(int left, int top, int width, int height);
    // The band score built again from the band song, pages laid out again.
    void Rebuild();
    void Relayout();
    void SetTranspose(int semitones);

    // Pages, 1-based.
    int PageCount() const;
    int CurrentPage() const;
    void NextPage();
    void PreviousPage();
    // Index from 0.
    void ShowPage(int index);

    // The paper's height in layout units and the layout units per pixel's
    // inverse (the sheet's zoom), for the scroll bar's range.
    double PageHeightUnits() const;
    double Zoom() const;
    // Top offset in layout units; closes the chord box, except during a
    // scroll the play cursor asked for (the box moves with its beat).
    void SetScrollTop(double top);
    double ScrollTop() const;

    // The play cursor at the song tick.
    void FollowPosition(int32_t songTick);

    // The chord box.
    void CommitChord();
    bool IsEditing() const;

    // Selected band bars: the first index (from 0, -1 none); the first and
    // last selected index (false: none).
    int32_t SelectedBandBar() const;
    bool SelectedRange(int32_t &first, int32_t &last) const;

    // Mark commands on the first selected bar, set when down.
    void SetIntro(bool down);
    void SetSectionStart(bool down);
    void SetRepeatBegin(bool down);
    void SetRepeatEnd(bool down);
    void SetFirstEnding(bool down);
    void SetCoda(bool down);
    void SetEnd(bool down);
    void SetAlCoda(bool down);

    // What tests and the panel look at: the chord box, its popup, the band
    // score tick it edits (-1 none) and the instrument mask it offers; the
    // message of a text that is not a chord.
    QLineEdit *ChordBox() const;
    QMenu *ChordMenu() const;
    int32_t EditTick() const;
    uint16_t EditMask() const;
    std::string Message() const;
    // Opens the box at the band score tick as a click above its beat does;
    // false where no box opens.
    bool OpenChordAt(int32_t tick);
    // Control points above the beat slot (1-4) of a band bar (index from 0)
    // and inside its staff, on the shown page; none where it is not shown.
    std::optional<QPoint> BeatPoint(int32_t barIndex, int slot) const;
    std::optional<QPoint> StaffPoint(int32_t barIndex) const;
    // Overlays in control pixels: the selection frames, the play cursor.
    std::vector<QRect> SelectionFrames() const;
    std::optional<QRect> PlayCursor() const;
    // The shown page as printed (layout units) and then the overlays
    // (control pixels), for recordings.
    void PaintSheet(TRecording_Canvas &canvas);
    // The control as painted, at the pixel ratio.
    QImage Grab(double ratio);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void PaintOn(QPaintDevice *device, double ratio);
    struct TImpl;
    TImpl *impl_ = nullptr;
};
