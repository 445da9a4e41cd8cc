#pragma once
// The part view of the sequencer form and the track header column beside it,
// as the form places, scrolls and zooms them. What they show and how they are
// edited comes with their own windows; here they paint their ground.
#include "sequencer/editorbase.h"

class TPartRoll : public TFirstPlayWindow {
    Q_OBJECT
public:
    TPartRoll(QWidget *owner, int32_t rowHeight, double ticksPerPixel, bool transparent);

    void SetRowHeight(int32_t rowHeight);
    // Parts drawn with their contents.
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool transparent);
    // The selected parts changed: painted again.
    void RefreshParts();
    // A dotted frame over the tracks and ticks of a range; track -1 removes it.
    void ShowRangeMarker(int32_t track, int32_t trackCount, int32_t fromTick, int32_t toTick);

protected:
    void PaintPicture(TWOX_Canvas &canvas, const TRect &area) override;

private:
    bool transparent_ = true;
};

class TTrackRoll : public TFirstWindow {
    Q_OBJECT
public:
    TTrackRoll(QWidget *owner, int32_t rowHeight);

    void SetRowHeight(int32_t rowHeight);
    // Every track deselected, the track (1..64) selected; -1 none.
    void SelectTrack(int32_t track);
    void RepaintTrack(int32_t track);
    void RepaintRows();

protected:
    void PaintPicture(TWOX_Canvas &canvas, const TRect &area) override;
};
