/*
 * Exchanges the part of a song that a band generation sets beside its chords, and whole tracks,
 * with the contents of undo records. A state is taken from the song by value, the record's state
 * is put in and the taken one goes into the record, so the same call serves undo and redo.
 * DoSetBandState and DoReplaceTrack build a record holding the new content and run the exchange
 * once, after which the record holds the old content.
 */
#include "editing/bandstate.h"

#include "document/song.h"
#include "editing/trackoperations.h"
#include "editing/undorecords.h"

#include <algorithm>

namespace {

// Compares tick and band bar number item by item; the order counts.
bool SameStructure(const TBandStructCollection &a, const TBandStructCollection &b)
{
    if (a.Count() != b.Count())
        return false;
    for (int i = 0; i < a.Count(); ++i)
        if (a.Item(i).Tick != b.Item(i).Tick || a.Item(i).BandBarNr != b.Item(i).BandBarNr)
            return false;
    return true;
}

// Lists of different length differ, even where the shorter one matches the start of the longer.
bool SameState(const TBandState &a, const TBandState &b)
{
    return SameStructure(a.Structure, b.Structure) && a.SectionNumbers == b.SectionNumbers &&
           a.StartMarks == b.StartMarks && a.LoopStart == b.LoopStart && a.LoopEnd == b.LoopEnd &&
           a.LoopCount == b.LoopCount && a.BeatStyle == b.BeatStyle && a.BandMeter == b.BandMeter;
}

void PutBandState(TTapeSong &song, TBandState &state)
{
    song.BandStruct = state.Structure;
    if (song.BandSong) {
        // The shortest of the three lengths limits the writing: 12 bars with 10 section numbers
        // and 8 marks change bars 0 to 7 only.
        const size_t bars = std::min({size_t(song.BandSong->BarCount()), state.SectionNumbers.size(),
                                      state.StartMarks.size()});
        for (size_t i = 0; i < bars; ++i) {
            TBandBar &bar = *song.BandSong->Bar(int(i));
            bar.Reserved = state.SectionNumbers[i];
            bar.StartMarks = state.StartMarks[i];
        }
        song.BandSong->Meter = state.BandMeter;
    }
    song.PlayBlock.LoopStart = state.LoopStart;
    song.PlayBlock.LoopEnd = state.LoopEnd;
    song.PlayBlock.LoopCount = state.LoopCount;
    song.BeatStyle = state.BeatStyle;
}

} // namespace

TBandState TakeBandState(const TTapeSong &song)
{
    // Without a band song both lists stay empty and the meter 0; putting such a state back writes
    // no band bar.
    TBandState state;
    state.Structure = song.BandStruct;
    if (song.BandSong) {
        for (int i = 0; i < song.BandSong->BarCount(); ++i) {
            state.SectionNumbers.push_back(song.BandSong->Bar(i)->Reserved);
            state.StartMarks.push_back(song.BandSong->Bar(i)->StartMarks);
        }
        state.BandMeter = song.BandSong->Meter;
    }
    state.LoopStart = song.PlayBlock.LoopStart;
    state.LoopEnd = song.PlayBlock.LoopEnd;
    state.LoopCount = song.PlayBlock.LoopCount;
    state.BeatStyle = song.BeatStyle;
    return state;
}

TUndoBandStateObject::TUndoBandStateObject(int32_t textId, TBandState state)
    : TUndoBasisObject(textId, ukBand, BandStateSubKind), State(std::move(state))
{
}

TUndoBandStateObject::~TUndoBandStateObject() = default;

size_t BandStateBytes(const TUndoBandStateObject &record)
{
    const TBandState &state = record.State;
    // The basis part of the record is left out by the subtraction. The vectors count by capacity,
    // the memory they really hold, with one byte an element.
    return sizeof(TUndoBandStateObject) - sizeof(TUndoBasisObject) +
           size_t(state.Structure.Count()) * sizeof(TBandStructItem) + state.SectionNumbers.capacity() +
           state.StartMarks.capacity();
}

void SwapBandState(TTapeSong &song, TUndoBandStateObject &record)
{
    // The song's state must be copied before PutBandState overwrites it, or there would be nothing
    // to undo to.
    TBandState now = TakeBandState(song);
    PutBandState(song, record.State);
    record.State = std::move(now);
}

std::unique_ptr<TUndoBandStateObject> DoSetBandState(TTapeSong &song, int32_t textId, TBandState state)
{
    // Tested before a record exists, so an unchanged state leaves no empty undo step.
    if (SameState(state, TakeBandState(song)))
        return nullptr;
    auto record = std::make_unique<TUndoBandStateObject>(textId, std::move(state));
    SwapBandState(song, *record);
    return record;
}

std::unique_ptr<TUndoBasisObject> DoReplaceTrack(TTapeSong &song, int32_t trackNr,
                                                 std::unique_ptr<TTrackHeader> track, int32_t textId)
{
    if (!song.Track(trackNr) || !track)
        return nullptr;
    // The header takes the number of the place it goes to, whatever number it came with.
    track->TrackNr = uint8_t(trackNr);
    auto record = std::make_unique<TUndoTrackSwapObject>(textId, 6);
    // Reads the new header's fields, so it has to stand before the header is moved into the
    // record.
    record->AddTrack(trackNr, track->TrackName, -1, track->TrackType, track->KeyTyp, track->Condition,
                     track->HdrVolume, track->MidiChannel, track->InstrDef.get(), track->ShowInMainScore);
    record->TrackNr = trackNr;
    record->Other = std::move(track);
    // Until here the song is unchanged and Other holds the new track; the exchange puts it in.
    SwapWholeTrack(song, *record);
    return record;
}
