/*
 * Runs the band generator and puts its result into the song as one edit. BuildBand first computes
 * the result, then applies tracks, chord list and band state in turn, gathering their undo records
 * in a TSongEdit that it hands back uncommitted. GenerateBand is the short way that commits at
 * once. A fault ends the work before the edit is created, so no record is made for it.
 */
#include "editing/bandgeneration.h"

#include "document/song.h"
#include "editing/bandstate.h"
#include "editing/globaloperations.h"
#include "editing/songedit.h"

namespace {

// Moves the lists out of the result, so their contents must not be read from it afterwards; Tracks
// and Chords are not touched here.
TBandState BandStateOf(TBandResult &result)
{
    TBandState state;
    state.Structure = std::move(result.Structure);
    state.SectionNumbers = std::move(result.SectionNumbers);
    state.StartMarks = std::move(result.StartMarks);
    state.LoopStart = result.LoopStart;
    state.LoopEnd = result.LoopEnd;
    state.LoopCount = result.LoopCount;
    state.BeatStyle = result.BeatStyle;
    state.BandMeter = result.BandMeter;
    return state;
}

} // namespace

// These are defined here because the header only declares TSongEdit, and destroying a unique_ptr
// needs the complete type.
TBandGeneration::TBandGeneration() = default;
TBandGeneration::TBandGeneration(TBandGeneration &&) noexcept = default;
TBandGeneration &TBandGeneration::operator=(TBandGeneration &&) noexcept = default;
TBandGeneration::~TBandGeneration() = default;

TBandGeneration BuildBand(TTapeSong &song, const TStyleObject &style, uint8_t mode, TGenRandom &random,
                          const TInstrLib *library, const std::vector<int> &emptyTracks)
{
    TBandGeneration generation;
    TBandResult result = GenerateBandResult(song, style, mode, random, library, emptyTracks);
    generation.Fault = result.Fault;
    // Edit stays null on this path, which is how GenerateBand knows there is nothing to commit.
    if (result.Fault != bfNone)
        return generation;
    auto edit = std::make_unique<TSongEdit>(song, BandGenerateText);
    // The Do functions change the song as they run; the edit only collects what they return. Each
    // header is moved out of the result.
    for (TGeneratedTrack &track : result.Tracks)
        edit->AddAlways(DoReplaceTrack(song, track.TrackNr, std::move(track.Header), BandGenerateText));
    edit->AddAlways(DoReplaceChordList(song, std::move(result.Chords)));
    // Comes last because BandStateOf empties the result's lists. DoSetBandState returns null when
    // the song already holds this state.
    edit->AddAlways(DoSetBandState(song, BandGenerateText, BandStateOf(result)));
    generation.Edit = std::move(edit);
    return generation;
}

int GenerateBand(TTapeSong &song, const TStyleObject &style, uint8_t mode, TGenRandom &random,
                 const TInstrLib *library)
{
    TBandGeneration generation = BuildBand(song, style, mode, random, library);
    if (generation.Edit)
        generation.Edit->Commit();
    return generation.Fault;
}
