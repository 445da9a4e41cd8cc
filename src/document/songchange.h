#pragma once
// What one committed edit, undo or redo changed in a song, and the list of
// those who hear it. A song publishes one change per step; every view, the
// play snapshot, the autosave and the undo captions read from it what
// concerns them and rebuild that. Nobody names who is to rebuild.
// GUI thread only.
#include "foundation/changehub.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TTapeSong;

enum class TSongChangeCause : uint8_t { Edit, Undo, Redo };

// What a step changed, by what the song holds.
enum TSongAspect : uint32_t {
    saTracks = 1u << 0,          // track headers: name, instrument, channel, volume, key type, flags
    saParts = 1u << 1,           // parts made, removed, moved, resized, split, joined or renamed
    saNotes = 1u << 2,           // notes of parts
    saPartEvents = 1u << 3,      // controllers, programs, system exclusive and meta events of parts
    saLyrics = 1u << 4,          // the parts' lyrics
    saTempo = 1u << 5,           // the tempo map
    saTimeSignature = 1u << 6,   // the time-signature map and its display
    saKey = 1u << 7,             // the key map
    saTexts = 1u << 8,           // chord and karaoke texts
    saSongEvents = 1u << 9,      // the song's own meta events, system exclusive messages and master volume
    saArrangements = 1u << 10,   // the list of arrangements: added, removed, renamed, sorted
    saScore = 1u << 11,          // what a score draws in its bars: symbols, staff texts, staff settings
    saScoreLayout = 1u << 12,    // what lays a score's lines out: margins, distances, bars shown, options, staves
    saScorePages = 1u << 13,     // the objects on a score's pages
    saBand = 1u << 14,           // the band song
    saStyleSections = 1u << 15,  // the style-section list
};

inline constexpr uint32_t saGlobalMaps = saTempo | saTimeSignature | saKey;
// Bars inserted, removed or given another signature: every list on the time line moves.
inline constexpr uint32_t saTimeLine =
    saGlobalMaps | saTexts | saSongEvents | saParts | saScore | saScoreLayout;
inline constexpr uint32_t saEverything = (1u << 16) - 1;

// The bars of one part whose notes changed.
struct TChangedPartBars {
    int32_t Track = 0;
    int32_t PartIndex = 0;
    int32_t FromBar = 0;
    int32_t ToBar = 0;
};

struct TSongChange {
    const TTapeSong *Song = nullptr;
    TSongChangeCause Cause = TSongChangeCause::Edit;
    // TSongAspect bits.
    uint32_t What = 0;
    // The song bars the change reaches: 0 none, 1 all, 2 FromBar to ToBar.
    int32_t RangeResult = 0;
    int32_t FromBar = 0;
    int32_t ToBar = 0;
    // Where the step changed only notes of parts: the bars of each part.
    std::vector<TChangedPartBars> Parts;
    // The tracks the step's records name (ascending); empty when it names none.
    std::vector<int32_t> Tracks;
    // The arrangement an undo or redo reports, -1 none.
    int32_t Arrangement = -1;

    bool Has(uint32_t aspects) const { return (What & aspects) != 0; }
    // The arrangement an undo or redo of the arrangements brings to view (it
    // names one), else -1.
    int32_t ShownArrangement() const
    {
        return Cause != TSongChangeCause::Edit && Has(saArrangements) ? Arrangement : -1;
    }
    // Nothing changed but the aspects given.
    bool Only(uint32_t aspects) const { return What != 0 && (What & ~aspects) == 0; }
    // Only notes changed, and the bars of each part are known.
    bool NotesOnly() const { return !Parts.empty() && Only(saNotes); }
    bool NamesTrack(int32_t track) const;
};

inline bool TSongChange::NamesTrack(int32_t track) const
{
    for (const int32_t t : Tracks)
        if (t == track)
            return true;
    return false;
}

// A listener's place in a song's hub; the hub of a song's change reports.
using TSongChangeSubscription = TChangeSubscription;
using TSongChangeHub = TChangeHub<TSongChange>;
