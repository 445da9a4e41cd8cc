#pragma once
// One line of a score laid out and painted alone, for the views that show a
// single line instead of pages: the line editor (every staff of the score,
// bars added from a first bar while they fit a width) and the one-staff
// strip under the note editor (bars spaced in proportion to their ticks).
//
// The line works on the score it is given and on its own render context;
// the caller hands it a score of its own (a copy of an arrangement, or a
// score made for the strip), so that laying the line out never touches the
// song's arrangements. Positions are line units (the engine's score units)
// unless stated; the zoom is pixels per line unit.
#include <cstdint>
#include <memory>
#include <vector>

class TPageLineObject;
class TBarInfoObject;
class TRenderContext;
class TScoreBase;
class TScoreData;
class TTapeSong;
class TWOX_Canvas;
struct TChangedPartBars;

class TScoreLine {
public:
    // viewMode: the engine's vmLineEditor or vmStrip.
    TScoreLine(std::shared_ptr<TRenderContext> context, uint8_t viewMode);
    ~TScoreLine();
    TScoreLine(const TScoreLine &) = delete;
    TScoreLine &operator=(const TScoreLine &) = delete;

    // The song and score shown (nil song or score: none); arrangementNr is
    // the place of the note attributes. Text is measured on measure, which
    // outlives the line. The line is emptied.
    void Bind(const TTapeSong *song, const TScoreData *score, int32_t arrangementNr, TWOX_Canvas &measure);
    bool Bound() const { return song_ && score_; }
    TScoreBase &Engine() { return *engine_; }
    // Takes over what the other line learnt from the song's notes (part
    // indexes, key estimates, the tracks' onsets), for a line of the same
    // unchanged song with other settings; the other line forgets them.
    void TakeSongTablesFrom(TScoreLine &other);
    const TRenderContext &Context() const { return *context_; }
    // Score bars of the score's bar ranges.
    int32_t ScoreBarCount() const;

    // Fills the line from the score bar, adding bars while they fit the
    // width (line units), or bars first..lastBar whatever their width
    // (lastBar > 0); staves arranged from line top `top` (line units) with
    // the gap between systems. A width of 100 units or less gives no bars.
    // Returns the bar count.
    int Fill(int32_t firstBar, int32_t lastBar, int32_t width, double zoom, int32_t top);
    // The notes of the parts given changed in their song bars, and no other
    // notes did: the bars read them afresh, and the next Fill from the same
    // first bar takes over the staff bars no change reaches from the line
    // filled before.
    void NotesChanged(const std::vector<TChangedPartBars> &parts);
    // Staves arranged again (offsets changed) without filling the bars anew.
    void ArrangeStaves(int32_t top);
    TPageLineObject *Line() const { return line_.get(); }
    int BarCount() const;
    TBarInfoObject *Bar(int index) const;
    // First and last tick of the line; -1 without bars.
    int32_t StartTick() const;
    int32_t EndTick() const;
    // Song bar after the line's last bar; 0 without bars.
    int32_t EndSongBar() const;

    // Paints the line with its origin at (x, y) pixels at zoom pixels per
    // line unit (the fill's zoom times the surface's pixel ratio).
    void Paint(TWOX_Canvas &canvas, int32_t x, int32_t y, int32_t clipRight, double zoom);

    // The line x (units, from the line's left) of a song tick in a bar of
    // the line; -1 when no bar holds it.
    int32_t TickToX(int32_t tick) const;
    // The bar index at a line x (the nearest bar beside the line); -1 none.
    int BarAtX(int32_t x) const;
    // The song tick at a line x, snapped to the grid within its bar (grid 0:
    // not snapped); -1 without bars.
    int32_t XToTick(int32_t x, int32_t grid) const;

private:
    std::shared_ptr<TRenderContext> context_;
    std::unique_ptr<TScoreBase> engine_;
    std::unique_ptr<TPageLineObject> line_;
    // What the last fill built (to take its bars over) and the changes since.
    struct TTakeOver;
    std::unique_ptr<TTakeOver> takeOver_;
    const TTapeSong *song_ = nullptr;
    const TScoreData *score_ = nullptr;
    double zoom_ = 1.0;
    int32_t top_ = 0;
};
