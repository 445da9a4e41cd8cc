#pragma once
// The score strip under the note editor: the notes of one track as a single
// line of notation whose bars stand on the note editor's time axis (a tick
// at (tick - start) / zoom pixels), the part being edited shaded white, and
// the play cursor. Read-only. Its one-staff score and render context are its
// own; the song is never touched. Below 16 pixels per quarter note it shows
// a diagonal line instead of notes.
#include "foundation/settingschange.h"
#include "sequencer/noteeditor/scorestripview.h"

#include <QImage>

#include <memory>
#include <string>

class TBitmap_Canvas;
class TRenderContext;
class TScoreData;
class TScoreLine;
class TWOX_Canvas;

class TFixScoreEditor : public TScoreStripView {
public:
    static constexpr uint32_t StripColour = 0xD8DEE0;   // RGB(224, 222, 216)
    // Pixels per line unit of the strip's staff.
    static constexpr double StaffZoom = 0.2;

    explicit TFixScoreEditor(QWidget *parent);
    ~TFixScoreEditor() override;
    // Makes the strip available to the note editor's forms.
    static void Register();

    void SetTrack(const TTapeSong *song, int track, const TPart *part, double zoom, bool reset) override;
    void SetZoom(double ticksPerPixel, bool repaint) override;
    void SetStartBar(int32_t bar, bool build) override;
    void SetPlayPosition(int32_t tick) override;
    void Rebuild() override;
    // After a settings commit: new render settings fill the line again.
    void ApplyScoreOptions();
    const TPart *Part() const override { return part_; }

    int32_t StartBar() const { return startBar_; }
    int32_t StartTick() const { return startTick_; }
    double Zoom() const { return zoom_; }
    // Notation is shown (more than 16 pixels per quarter note), else the diagonal.
    bool ShowsNotation() const;
    int32_t CursorColumn() const { return cursorColumn_; }
    int32_t CursorTick() const { return cursorTick_; }
    // How often the line was filled (tests).
    int Fills() const { return fills_; }
    // The pixel x of a tick on the strip's line; -1 when no bar shows it.
    int32_t NoteX(int32_t tick) const;
    void PaintView(TWOX_Canvas &canvas);
    QImage Grab(double ratio);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void FillLine();
    int32_t VisibleBars() const;

    const TTapeSong *song_ = nullptr;
    int track_ = -1;
    const TPart *part_ = nullptr;
    double zoom_ = 6.0;
    int32_t startBar_ = 1;
    int32_t startTick_ = 0;
    int32_t cursorTick_ = -1;
    int32_t cursorColumn_ = -1;
    int fills_ = 0;
    std::unique_ptr<TScoreData> score_;
    std::shared_ptr<TRenderContext> context_;
    std::unique_ptr<TScoreLine> line_;
    QImage measureImage_;
    std::unique_ptr<TBitmap_Canvas> measure_;
    TSettingsSubscription settingsHeard_;
};
