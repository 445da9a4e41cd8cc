/*
 * Finds a track's entry in a line's start state, and the engine state a page line owns.
 */
#include "engine/linedrawing.h"

#include "layout/pagelines.h"

const TTrackStart *TLineStart::Of(const TPrintTrackObject *track) const
{
    for (const TTrackStart &t : Tracks)
        if (t.Track == track)
            return &t;
    return nullptr;
}

TLineState &LineStateOf(TPageLineObject &line)
{
    if (auto *state = dynamic_cast<TLineState *>(line.EngineState.get()))
        return *state;
    // Reached when the state is missing or of another type, which is then replaced.
    auto made = std::make_unique<TLineState>();
    // Taken before the move empties made.
    TLineState &state = *made;
    line.EngineState = std::move(made);
    return state;
}

const TLineState *FindLineState(const TPageLineObject &line)
{
    // Null when no state was made yet.
    return dynamic_cast<const TLineState *>(line.EngineState.get());
}
