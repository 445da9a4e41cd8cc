#pragma once
// The song state an accompaniment generation sets beside its chord list: the band structure, the section numbers and first marks of
// the band bars, the band song's meter, the loop range of the play block and the beat style. A
// Kind 13 record holds the other state whole and exchanges it with the
// song's at every application; the generated tracks are swapped whole
// too. GUI thread only.
#include "song/document/banddata.h"
#include "song/document/undostore.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class TTapeSong;
class TTrackHeader;

// The band state of a song, as taken from it or as a generation leaves it.
struct TBandState {
    TBandStructCollection Structure;
    std::vector<uint8_t> SectionNumbers;   // per band bar (its Reserved byte)
    std::vector<uint8_t> StartMarks;       // per band bar
    int32_t LoopStart = 0;
    int32_t LoopEnd = 0;
    int32_t LoopCount = 0;
    uint8_t BeatStyle = 0;
    uint8_t BandMeter = 0;                 // the band song's (0 4/4, 1 3/4)
};

TBandState TakeBandState(const TTapeSong &song);

class TUndoBandStateObject : public TUndoBasisObject {
public:
    static constexpr uint8_t BandStateSubKind = 10;
    TUndoBandStateObject(int32_t textId, TBandState state);
    ~TUndoBandStateObject() override;
    TBandState State;
};

// The heap bytes the record's state holds beyond the record itself.
size_t BandStateBytes(const TUndoBandStateObject &record);

// Exchanges the record's state with the song's. Band bars beyond the
// record's lists keep their bytes.
void SwapBandState(TTapeSong &song, TUndoBandStateObject &record);

// A record that puts the state into the song (applied already); null when
// the song holds that state.
std::unique_ptr<TUndoBandStateObject> DoSetBandState(TTapeSong &song, int32_t textId, TBandState state);

// The track replaced whole by the header given (applied); the record keeps
// the other track and swaps at every application. Null outside 1..64.
std::unique_ptr<TUndoBasisObject> DoReplaceTrack(TTapeSong &song, int32_t trackNr,
                                                 std::unique_ptr<TTrackHeader> track, int32_t textId);
