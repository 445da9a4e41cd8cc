/*
 * Draws a laid-out line's note drawings on a canvas: PaintNoteDrawings walks a range of the line's
 * drawing list and visits each variant twice. The first visit, by TItemOfDrawing, tells which
 * layout item the drawing belongs to; the second, by TNoteDrawer, hands the stored positions to
 * the glyph painter for that kind. Stems, beams, tuplets and articulations carry only an index
 * into the line's Groups, so list and groups must come from the same TLineDrawing. The list order
 * is the painting order. A new drawing kind must get an overload in TNoteDrawer to compile, while
 * TItemOfDrawing's template accepts it silently as belonging to no item.
 */
#include "engine/notepainter.h"

#include "layout/noteitem.h"

#include "platform/canvas/canvas.h"
#include "render/articulations.h"
#include "render/beams.h"
#include "render/rests.h"
#include "render/tabnumbers.h"
#include "render/triplets.h"
#include "song/events/slurs.h"

#include <type_traits>

namespace {

// Holds references only, so the canvas, drawing, widths and selection callback must outlive it;
// PaintNoteDrawings keeps it on the stack for one call.
class TNoteDrawer {
public:
    TNoteDrawer(TWOX_Canvas &canvas, const TLineDrawing &drawing, const TScoreLineWidths &widths,
                const TSlurSelection &selected)
        : c_(canvas), d_(drawing), w_(widths), selected_(selected)
    {
    }

    void operator()(const TCopyPenDrawing &) { c_.SetROP2(r2CopyPen); }
    void operator()(const TRestDrawing &r)
    {
        // Any kind other than Drum and Tab is painted as a staff rest, so a new kind needs its own
        // case here.
        switch (r.Kind) {
        case TRestDrawing::Drum:
            DrawDrumRest(c_, r.X, r.Y, r.Code, r.NextX, r.Colour, r.Placement, r.Offset, r.G, r.MapLines, r.Small,
                         r.Centred, w_);
            break;
        case TRestDrawing::Tab:
            DrawTabRest(c_, r.X, r.Y, r.Code, r.NextX, r.Colour, r.Placement, r.G, r.Small, r.Centred);
            break;
        default:
            DrawStaffRest(c_, r.X, r.Y, r.Code, r.NextX, r.Colour, r.Placement, 0, r.Offset, r.G, r.Small, r.Centred,
                          w_);
            break;
        }
    }
    void operator()(const TLedgerDrawing &l)
    {
        DrawLedgerLines(c_, l.X, l.StaffY, l.Range, l.Above, l.Clef, l.G, l.Colour, w_);
    }
    void operator()(const TStemDrawing &s)
    {
        DrawStemAndFlag(c_, d_.Groups[s.Group], s.Stem, s.Small, s.Colour, s.Zoom, s.G, w_);
    }
    // The item is dereferenced without a test: a head drawing must carry Drawn.Item, and a
    // tablature number both Drawn.Item and Face.
    void operator()(const THeadDrawing &h) { DrawNoteHead(c_, h.X, h.StaffY, *h.Drawn.Item, h.ValueCode, h.Context); }
    void operator()(const TTieDrawing &t)
    {
        DrawTie(c_, t.Start, t.StaffY, t.EndX, t.EndStep, t.Direction, t.Clef, false, false, t.Zoom, t.Colour, false,
                t.Flip, t.HeadShift, t.Small);
    }
    void operator()(const TSlurDrawing &s)
    {
        // The slur as its runtime copy of the attribute draws it.
        const std::unique_ptr<TRuntimeBogen> shape = TRuntimeBogen::CreateFromBogen(*s.Bow);
        // DrawSlur gets the handles by name and they go on to the callback below, so the callback
        // can run only after the curve is drawn.
        TCurveHandles handles;
        DrawSlur(c_, *shape, s.Ends, s.Clef, s.Tablature, s.Small, s.Zoom, s.G, s.Colour, s.Highlight, handles);
        // The callback is optional: PaintNoteDrawings defaults it to an empty function, and
        // calling an empty std::function throws, hence the second test.
        if (s.Selected && selected_)
            selected_(s, handles);
    }
    void operator()(const TTabFretDrawing &f)
    {
        PaintTabFret(c_, f.X, f.Y, f.Fret, f.String, -1, f.ValueCode, f.G, *f.Drawn.Item, *f.Face, f.Size, f.Colour,
                     f.Style);
    }
    void operator()(const TTabStemDrawing &s)
    {
        PaintTabStem(c_, s.X, s.Y, s.Direction, s.ExtremeString, s.Strings, s.ValueCode, s.Flagged, s.G, s.Colour,
                     w_);
    }
    void operator()(const TArticulationDrawing &a)
    {
        DrawArticulation(c_, a.StaffY, d_.Groups[a.Group], a.Stem, a.ChgArtDir, a.Code, a.Clef, a.Colour, a.Zoom,
                         a.Small);
    }
    void operator()(const TBeamDrawing &b)
    {
        DrawLaidOutBeamGroup(c_, d_.Groups[b.Group], b.Zoom, b.Colour, w_);
    }
    void operator()(const TTabBeamDrawing &b)
    {
        DrawTabRhythmBeams(c_, b.StaffY, d_.Groups[b.Group], b.Strings, 1, b.G, b.Colour, w_);
    }
    void operator()(const TTupletDrawing &t)
    {
        const TStemGroupRec &group = d_.Groups[t.Group];
        // First and Last are stems within the one group, so a long beam group can carry several
        // tuplet marks, each its own drawing with the same Group index.
        if (t.Bracket)
            PaintTripletBracket(c_, t.StaffY, group, t.First, t.Last, t.Direction, 5, t.Zoom, true, *t.Face, t.Colour,
                                w_);
        else
            PaintBeamedTriplet(c_, t.StaffY, t.StaffBottom, group, t.First, t.Last, false, t.StaffType, t.Zoom, *t.Face,
                               t.Colour, w_);
    }
    void operator()(const TBellowsDrawing &b)
    {
        c_.SetPen(1, psSolid, b.Colour);
        c_.SetBrush(bsSolid, b.Colour);
        c_.Rectangle(b.X1, b.Top, b.X2, b.Top + b.Height);
        // The solid brush would stay set for whatever is drawn next, so it goes back to clear once
        // the bar is filled.
        c_.SetBrushStyle(bsClear);
    }
    void operator()(const TTabLineDrawing &l) { c_.DrawLineWidth(l.X1, l.Y, l.X2, l.Y, l.Colour, l.Width); }

private:
    TWOX_Canvas &c_;
    const TLineDrawing &d_;
    const TScoreLineWidths &w_;
    const TSlurSelection &selected_;
};

}  // namespace

namespace {

// The kind of layout item a drawing draws, and the item.
struct TItemOfDrawing {
    // Copied for each drawing: it supplies the staff and bar, and the fields that Of does not
    // overwrite.
    TPaintedItem Where;
    TPaintedItem Of(uint8_t kind, const TDrawnItem &drawn) const
    {
        TPaintedItem item = Where;
        item.Kind = kind;
        // The two pointers have different types, so both are cast to const void * to give the
        // conditional one type. Without an item the source note stands in, as with a slur carried
        // in from an earlier line.
        item.Object = drawn.Item ? static_cast<const void *>(drawn.Item) : static_cast<const void *>(drawn.Note);
        // A source note alone supplies no tick or key here; the item then keeps those of Where.
        if (drawn.Item) {
            item.Tick = drawn.Item->Tick;
            item.Key = drawn.Item->Key;
        }
        return item;
    }
    TPaintedItem operator()(const TRestDrawing &d) const { return Of(pkRest, d.Drawn); }
    TPaintedItem operator()(const TLedgerDrawing &d) const { return Of(pkNote, d.Drawn); }
    TPaintedItem operator()(const TStemDrawing &d) const { return Of(pkNote, d.Drawn); }
    TPaintedItem operator()(const THeadDrawing &d) const { return Of(pkNote, d.Drawn); }
    TPaintedItem operator()(const TTabFretDrawing &d) const { return Of(pkNote, d.Drawn); }
    TPaintedItem operator()(const TTabStemDrawing &d) const { return Of(pkNote, d.Drawn); }
    TPaintedItem operator()(const TArticulationDrawing &d) const { return Of(pkNote, d.Drawn); }
    TPaintedItem operator()(const TTieDrawing &d) const { return Of(pkTie, d.Drawn); }
    TPaintedItem operator()(const TSlurDrawing &d) const { return Of(pkSlur, d.Drawn); }
    TPaintedItem operator()(const TBeamDrawing &d) const { return Of(pkBeam, d.Drawn); }
    TPaintedItem operator()(const TTabBeamDrawing &d) const { return Of(pkBeam, d.Drawn); }
    TPaintedItem operator()(const TTupletDrawing &d) const { return Of(pkBeam, d.Drawn); }
    // Catches the kinds without an overload above, such as pen mode changes, bellows bars and
    // tablature lines. A plain overload wins over a template on an equal match, so the listed
    // kinds do not land here.
    template <class T> TPaintedItem operator()(const T &) const
    {
        TPaintedItem item = Where;
        item.Kind = pkNone;
        return item;
    }
};

}  // namespace

void PaintNoteDrawings(TWOX_Canvas &canvas, const TLineDrawing &drawing, TRange range,
                       const TScoreLineWidths &widths, const TSlurSelection &selected, const TPaintedItem &where)
{
    TNoteDrawer drawer(canvas, drawing, widths, selected);
    const TItemOfDrawing items{where};
    // The range is cut off at the end of the list: First 8 and Count 5 in a list of 10 draw
    // entries 8 and 9. An empty range draws nothing.
    for (uint32_t i = range.First; i < range.First + range.Count && i < drawing.Drawings.size(); ++i) {
        // Must be a named object: it lives until the end of this turn and so spans the draw call
        // below, where an unnamed temporary would be gone before it.
        const TPaintingItem item(canvas, std::visit(items, drawing.Drawings[i]));
        std::visit(drawer, drawing.Drawings[i]);
    }
}
