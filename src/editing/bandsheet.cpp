/*
 * Keeps the derived band score of a song in step with its band song and sets how its one staff is
 * shown. EnsureBandScore has to run before ShowBandSheet can have an effect, since the latter
 * returns when score or band song is missing. The functions take a const song and write to it
 * through Own.
 */
#include "editing/bandsheet.h"

#include "document/bandscore.h"
#include "document/song.h"
#include "document/songscores.h"
#include "layout/barranges.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "song/document/banddata.h"

namespace {

// Every song is made mutable; the sheet holds it const. The band score is
// what these operations change, and only as its band song implies.
TTapeSong &Own(const TTapeSong &song)
{
    return const_cast<TTapeSong &>(song);
}

} // namespace

bool EnsureBandScore(const TTapeSong &song)
{
    TTapeSong &own = Own(song);
    // Noted before the creation, since afterwards both exist and the answer would be lost. The
    // build below runs in either case, so an existing score is refreshed too.
    const bool make = !own.BandScore || !own.BandSong;
    if (make)
        CreateBandScore(own, TSongScoreDefaults{});
    BuildBandScore(own);
    return make;
}

void RebuildBandScore(const TTapeSong &song)
{
    BuildBandScore(Own(song));
}

void ShowBandSheet(const TTapeSong &song, const TBandSheetView &view)
{
    TTapeSong &own = Own(song);
    if (!own.BandScore || !own.BandSong)
        return;
    TScoreData &score = *own.BandScore;
    score.FieldList->SetSingleRange(0, own.BandSong->BarCount());
    // A score without a staff has only its bar range set.
    if (score.PrintSection->PrintTrackList->Count() == 0)
        return;
    TPrintTrackObject &track = *score.PrintSection->PrintTrackList->Track(0);
    // The shown offsets are computed from the stored distances and not from their last values, so
    // repeated calls do not add up: yFirst 100 and ChordRise 20 give 120 every time.
    track.Transpose = view.Transpose;
    track.ActiveOffsets[0] = track.yFirst + view.ChordRise;
    track.ActiveOffsets[1] = track.yNext + view.LineGrowth;
    track.ActiveOffsets[4] = track.yChord + view.ChordRise;
}
