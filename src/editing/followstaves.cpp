#include "editing/followstaves.h"

#include "document/arrangement.h"
#include "document/song.h"
#include "editing/scorelayoutoperations.h"
#include "editing/scoreoptionsrecord.h"
#include "editing/songedit.h"
#include "editing/trackoperations.h"
#include "layout/barranges.h"
#include "layout/lineinfos.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "song/document/part.h"
#include "song/document/track.h"

#include <algorithm>
#include <vector>

namespace followstaves {

std::vector<int32_t> StaffTracks(const TScoreData &score)
{
    std::vector<int32_t> tracks;
    const TPrintTrackList &staves = *score.PrintSection->PrintTrackList;
    for (int i = 0; i < staves.Count(); ++i)
        tracks.push_back(staves.Track(i)->TrackNr);
    return tracks;
}

// The tracks out of use that still have a staff, or their main-score flag
// (which would give tracks after the first a staff): following the tracks
// takes both.
std::vector<int32_t> TracksFallenOutOfUse(const TTapeSong &song, const TScoreData &score)
{
    std::vector<int32_t> tracks;
    const TPrintTrackList &staves = *score.PrintSection->PrintTrackList;
    for (int32_t number = 1; number <= TTapeSong::TrackCount; ++number)
        if (const TTrackHeader *track = song.Track(number);
            track && track->IsUnused() && ((number > 1 && track->ShowInMainScore) || staves.FindTrack(number)))
            tracks.push_back(number);
    return tracks;
}

// A track shown in the main score without a staff yet (the first track never gets one here).
bool TrackWantsStaff(const TTapeSong &song, const TScoreData &score)
{
    const TPrintTrackList &staves = *score.PrintSection->PrintTrackList;
    for (int32_t number = 2; number <= TTapeSong::TrackCount; ++number)
        if (const TTrackHeader *track = song.Track(number); track->ShowInMainScore && !track->IsUnused() &&
                                                            !staves.FindTrack(number))
            return true;
    return false;
}

}   // namespace followstaves

using namespace followstaves;

void FollowTracksWithStaves(TSongEdit &edit)
{
    TTapeSong &song = edit.Song();
    TScoreData *work = song.WorkScore.get();
    if (!work || !work->PrintSection || !work->PrintSection->PrintTrackList || !work->LineList || !work->FieldList)
        return;
    // Most edits leave the staves as they are; the bars shown are then the user's.
    const std::vector<int32_t> fallen = TracksFallenOutOfUse(song, *work);
    if (fallen.empty() && !TrackWantsStaff(song, *work))
        return;
    // Their headers are recorded before their flags are cleared.
    for (const int32_t number : fallen)
        RecordTrackHeader(edit.Record(), song, number);
    // What the staves become, worked out on a copy of the working score.
    std::unique_ptr<TScoreData> followed = TScoreData::CreateCopy(*work);
    followed->UpdatePrintTracks(song.Tracks, true);
    if (StaffTracks(*followed) != StaffTracks(*work)) {
        auto staves = std::make_unique<TUndoScoreOptionsObject>(-1);
        staves->Section = std::move(followed->PrintSection);
        staves->Lines = std::move(followed->LineList);
        staves->Page = PageValuesOf(*work);
        ApplyScoreOptionsRecord(song, *staves, false);
        edit.AddAlways(std::move(staves));
    }
    const int32_t shown = work->FieldList->TotalBars(), needed = followed->FieldList->TotalBars();
    std::unique_ptr<TUndoBasisObject> bars;
    if (shown < needed)
        DoShowHideBars(song, bars, -1, true, shown, needed - 1);
    else if (needed < shown)
        DoShowHideBars(song, bars, -1, false, needed, shown);
    edit.Take(std::move(bars));
}

std::vector<int32_t> MainScoreTracks(const TTapeSong &song)
{
    const TScoreData *main = song.ArrangeList.Count() > 0 ? song.ArrangeList.Entry(0)->Score.get() : nullptr;
    if (!main || !main->PrintSection || !main->PrintSection->PrintTrackList)
        return {};
    return StaffTracks(*main);
}

void FollowMainScoreWithFlags(TSongEdit &edit, const std::vector<int32_t> &shownBefore)
{
    TTapeSong &song = edit.Song();
    const std::vector<int32_t> shown = MainScoreTracks(song);
    for (const int32_t t : shownBefore) {
        TTrackHeader *track = song.Track(t);
        if (!track || !track->ShowInMainScore || std::find(shown.begin(), shown.end(), t) != shown.end())
            continue;
        RecordTrackHeader(edit.Record(), song, t);
        track->ShowInMainScore = false;
    }
}
