#pragma once
// What an editor observes of the score engine it holds, rather than deriving
// from it: the selectable elements as they are painted, with their geometry,
// so that it enters them in its selection and draws their marks. Hit tests
// ask the laid-out pages (TScorePages::ItemsAt), where lines and pages stand
// is read from them too (TScorePages::LineBox).
#include <array>
#include <cstdint>

class TWoxObject;

// Points x and y in canvas pixels.
struct TElementGeometry {
    std::array<int32_t, 8> Points{};
};

class TScoreObserver {
public:
    virtual ~TScoreObserver() = default;
    // A selectable element was painted; kind 100 for slurs and ties, with
    // the line the slur started on (value), whether it was carried in (a),
    // whether it is selected (b), its start and end ticks (c, d).
    virtual void AfterPaintElement(TWoxObject *element, int32_t value, int32_t a, int32_t b, int32_t kind,
                                   const TElementGeometry &geometry, int32_t c, int32_t d) = 0;
    // The layout starts over: the lines laid out so far, and the items they
    // hold, go now. Nothing the observer keeps of them is used after.
    virtual void LinesLetGo() {}
};
