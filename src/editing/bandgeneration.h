#pragma once
// A generation of the band generator put into the song: the new tracks,
// chord list and band state as one edit, one undo step. GUI thread only.
#include "styles/model/bandgenerator.h"

#include <cstdint>
#include <memory>
#include <vector>

class TInstrLib;
class TSongEdit;
class TStyleObject;
class TTapeSong;

// Undo caption of a generation.
inline constexpr int32_t BandGenerateText = 5411;

struct TBandGeneration {
    int Fault = bfNone;
    // The applied edit of a generation; committing it makes the one undo
    // step, dropping it puts the song back. Null with a fault.
    std::unique_ptr<TSongEdit> Edit;
    TBandGeneration();
    TBandGeneration(TBandGeneration &&) noexcept;
    TBandGeneration &operator=(TBandGeneration &&) noexcept;
    ~TBandGeneration();
};

// GenerateBandResult applied to the song as an edit not yet committed; the
// tracks of emptyTracks become unused, empty tracks in the same edit.
TBandGeneration BuildBand(TTapeSong &song, const TStyleObject &style, uint8_t mode, TGenRandom &random,
                          const TInstrLib *library = nullptr, const std::vector<int> &emptyTracks = {});
// BuildBand and the commit: the fault code, 0 when the song now holds the
// generation as one undo step.
int GenerateBand(TTapeSong &song, const TStyleObject &style, uint8_t mode, TGenRandom &random,
                 const TInstrLib *library = nullptr);
