#pragma once
// The staves' bars of lines laid out before, by score bar, for lines filled
// anew from the same song: after a change to a setting that only places the
// bars (note spacing, chord texts), a line takes over the bars it holds
// wherever they stood before, and only bars whose notes would come out
// otherwise are built again (see TBarBuilder::TakeStaffBarsFromCache).
//
// What a bar's notes are does not depend on the line it stands on, except
// where notes are carried into it from the bar before: then the bar is taken
// only at a line's start as before, or after its own bar before taken from
// the same line. What the line adds (the clef, key and time signatures at
// its start, courtesy signs, the header width, the bar's texts and the
// space) is made when the line is filled.
#include "engine/barbuilder.h"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

class TPageLineObject;
class TPrintTrackObject;

class TBarCache {
public:
    // A bar of a cached line: the line, what the builder recorded of it and
    // the bar's index on it.
    struct TSource {
        TPageLineObject *Line = nullptr;
        TBarBuilder::TLineRecord *Record = nullptr;
        int Index = -1;
        int LineIndex = -1;   // into the cache's lines
    };

    // Adds a line with the record of its build, and for a line that hides
    // staves its first build with every staff; lines come in score order, a
    // score bar on several lines is taken from the first.
    void Add(TPageLineObject &line, TBarBuilder::TLineRecord &record, TPageLineObject *hidden = nullptr,
             TBarBuilder::TLineRecord *hiddenRecord = nullptr);
    // The cached line holding the score bar that shows the print track's
    // staff (the line itself, else its first build), with the staff's
    // position there (StaffOf); nil: none.
    const TSource *Find(int32_t scoreBar, const TPrintTrackObject *track, int &staff) const;
    // Whether every score bar the line holds is lent by a line added before:
    // added, the line would lend nothing.
    bool Covers(const TPageLineObject &line) const;
    // The staff position of the print track on a cached line; -1 where it
    // shows no staff or more than one.
    int StaffOf(int lineIndex, const TPrintTrackObject *track) const;
    bool Empty() const { return lines_.empty(); }

private:
    // The staves of each cached line by print track.
    std::vector<std::vector<std::pair<const TPrintTrackObject *, int>>> lines_;
    // By score bar (from 1): the line and its first build.
    std::vector<std::array<TSource, 2>> bars_;
    int AddLine(TPageLineObject &line);
};
