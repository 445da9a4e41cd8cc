#pragma once
// The score strip the note editor's controller form shows in its notes view:
// the notes of a track as one line of notation on the note editor's time
// axis. The score editors build it; they register a maker here at start, so
// that the sequencer's forms show it without reaching up to them. Without a
// maker the form offers no notes view.
#include <QWidget>

#include <cstdint>
#include <functional>

class TPart;
class TTapeSong;

class TScoreStripView : public QWidget {
public:
    using QWidget::QWidget;
    // Song, track (-1 none), part (nil: none) and zoom (ticks per pixel);
    // with reset the strip starts at bar 1.
    virtual void SetTrack(const TTapeSong *song, int track, const TPart *part, double zoom, bool reset) = 0;
    virtual void SetZoom(double ticksPerPixel, bool repaint) = 0;
    virtual void SetStartBar(int32_t bar, bool build) = 0;
    virtual void SetPlayPosition(int32_t tick) = 0;
    // The notes changed: the line filled again.
    virtual void Rebuild() = 0;
    virtual const TPart *Part() const = 0;
};

using TScoreStripMaker = std::function<TScoreStripView *(QWidget *parent)>;
// The maker of the strip (an empty function: none).
void RegisterScoreStrip(TScoreStripMaker maker);
TScoreStripView *MakeScoreStrip(QWidget *parent);
bool ScoreStripAvailable();
