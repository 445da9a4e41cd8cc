#pragma once
// The start state of a line (linedrawing.h) from the line before it: what
// the line takes over from the lines before it, so that it is laid out and
// painted alone. Lines taken in score order reuse the scan of the song's
// slurs; any other order goes on from the open slurs the line before
// started with, or scans afresh, with the same result.
#include "engine/linedrawing.h"

#include <climits>
#include <cstdint>
#include <vector>

class TBarInfoObject;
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
    // The same for a line whose first bar is first: a line's start reads
    // nothing else of the line itself.
    TLineStart StartOf(const TBarInfoObject &first, const TPageLineObject *previous, const TLineStart *previousStart,
                       const TNoteLayout &layout);
    // The next lines are not taken in order. Without resume, the start
    // states of the lines before are not those of the song now.
    void Restart(bool resume = true)
    {
        scans_.clear();
        resume_ = resume;
    }
    // The song's notes the scans have gone through.
    int64_t NotesScanned() const { return notesScanned_; }

private:
    // The slur-starting notes of a print track that start before Frontier
    // and end at or after it (song ticks).
    struct TScan {
        const TPrintTrackObject *Track = nullptr;
        int32_t Frontier = INT32_MIN;
        std::vector<TOpenSlur> Open;
    };
    // Moves the scan's frontier on to tick (afresh when tick lies before it).
    void ScanOpenSlurs(TScan &scan, const TPrintTrackObject &track, int32_t tick);
    // A scan that would start afresh before tick takes over the slurs open
    // at the start of the line before, where it holds them all.
    void ResumeScan(TScan &scan, const TPageLineObject &previous, const TLineStart *previousStart,
                    int32_t tick) const;

    const TScoreSetup &setup_;
    std::vector<TScan> scans_;
    bool resume_ = true;
    int64_t notesScanned_ = 0;
};
