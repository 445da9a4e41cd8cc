#pragma once
// The start state of a line (linedrawing.h) from the line before it: what
// the line takes over from the lines before it, so that it is laid out and
// painted alone. Lines taken in score order reuse the scan of the song's
// slurs; any other order scans afresh, with the same result.
#include "engine/linedrawing.h"

#include <climits>
#include <cstdint>
#include <vector>

class TNoteLayout;
class TPageLineObject;
class TPrintTrackObject;
struct TScoreSetup;

class TLineStarts {
public:
    explicit TLineStarts(const TScoreSetup &setup);

    // The start state of the line after previous (nil: the score's first
    // line), whose own start state is previousStart (nil when it has none).
    // The bar builder's carry is not set here.
    TLineStart StartOf(const TPageLineObject &line, const TPageLineObject *previous, const TLineStart *previousStart,
                       const TNoteLayout &layout);
    // The next lines are not taken in order.
    void Restart() { scans_.clear(); }

private:
    // The slur-starting notes of a print track that start before Frontier
    // and end at or after it (song ticks).
    struct TScan {
        const TPrintTrackObject *Track = nullptr;
        int32_t Frontier = INT32_MIN;
        std::vector<TOpenSlur> Open;
    };
    // Moves the scan's frontier on to tick (afresh when tick lies before it).
    void ScanOpenSlurs(TScan &scan, const TPrintTrackObject &track, int32_t tick) const;

    const TScoreSetup &setup_;
    std::vector<TScan> scans_;
};
