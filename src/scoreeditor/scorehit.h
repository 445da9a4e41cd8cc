#pragma once
// What lies under a point of the score, as identities in the current layout:
// page, line, staff and score bar, and the track and part the staff shows
// there. None of them outlives a relayout as a pointer: a hit is found again
// from its identities.
#include <cstdint>

struct TScoreHit {
    int Page = 0;            // 1-based; 0 none
    int Line = -1;           // line index on the page
    int Staff = -1;          // staff index on the line
    int32_t Bar = 0;         // score bar (from 1); 0 none
    int BarIndex = -1;       // the bar's index on the line
    int32_t Track = -1;      // track number of the staff's print track
    int PrintTrack = -1;     // index of the print track in the arrangement
    int32_t PartStart = -1;  // start tick of the part holding the bar; -1 none
    bool Found() const { return Page > 0 && Line >= 0 && Staff >= 0 && Bar > 0; }
    bool operator==(const TScoreHit &) const = default;
};
