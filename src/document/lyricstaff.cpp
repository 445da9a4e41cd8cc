/*
 * Chooses the staff under which the karaoke line is printed by comparing syllable ticks with the
 * note onsets of each candidate staff. MoveKaraokeLine scores the staves with FitOf and moves the
 * Lyrics flag; if the line is shown at all, ShowVoicesOwnWords then turns on the verses of the
 * other staves that hold words. That second step has to follow the move, because it passes over
 * the staff that carries the flag.
 */
#include "document/lyricstaff.h"

#include "document/song.h"
#include "layout/printtrack.h"

#include <algorithm>
#include <vector>

namespace {

constexpr int LyricDrumChannel = 9;

bool IsSyllable(const std::string &text)
{
    // Text made only of blanks, hyphens and underscores merely carries a syllable on, so it must
    // not ask for an onset.
    return text.find_first_not_of(" -\t\r\n_") != std::string::npos;
}

bool IsDrumStaff(const TTapeSong &song, const TPrintTrackObject &staff)
{
    const TTrackHeader *track = song.Track(staff.TrackNr);
    // A staff without a track counts as a drum staff too, which keeps it from being given lyrics.
    return staff.KeyType == 8 || !track || track->MidiChannel == LyricDrumChannel;
}

// The song ticks of the staff's note-ons, sorted, each once.
std::vector<int32_t> OnsetTicks(const TTapeSong &song, const TPrintTrackObject &staff)
{
    const TTrackHeader *track = song.Track(staff.TrackNr);
    if (!track)
        return {};
    std::vector<int32_t> ticks = TrackOnsetTicks(*track);
    // Two parts can strike at one tick; unique drops only neighbours, so it relies on the sorted
    // order.
    ticks.erase(std::unique(ticks.begin(), ticks.end()), ticks.end());
    return ticks;
}

struct LyricFit {
    int Met = 0;        // syllables on an onset
    int Unsung = 0;     // onsets within the lyrics' span without a syllable
};

// Both lists must be sorted for the binary search, and syllables must not be empty, as its first
// and last entries bound the span.
LyricFit FitOf(const std::vector<int32_t> &syllables, const std::vector<int32_t> &onsets, int32_t tolerance)
{
    LyricFit fit;
    const auto near = [&](const std::vector<int32_t> &in, int32_t tick) {
        // One lookup is enough: for tick 480 and tolerance 120 the first entry from 360 on is met
        // if it is at most 600.
        const auto at = std::lower_bound(in.begin(), in.end(), tick - tolerance);
        return at != in.end() && *at <= tick + tolerance;
    };
    for (const int32_t tick : syllables)
        fit.Met += near(onsets, tick) ? 1 : 0;
    for (const int32_t tick : onsets)
        if (tick >= syllables.front() - tolerance && tick <= syllables.back() + tolerance && !near(syllables, tick))
            ++fit.Unsung;
    return fit;
}

bool HasOwnWords(const TTapeSong &song, const TPrintTrackObject &staff)
{
    const TTrackHeader *track = song.Track(staff.TrackNr);
    for (int p = 0; track && p < track->Parts->Count(); ++p)
        if (!track->Parts->Part(p)->Lyrics->Empty())
            return true;
    return false;
}

// Beside the karaoke line, the other voices of a choir or duet sing words of
// their own, held by their parts: their staves print them.
void ShowVoicesOwnWords(const TTapeSong &song, TPrintTrackList &tracks)
{
    for (int i = 0; i < tracks.Count(); ++i) {
        TPrintTrackObject &staff = *tracks.Track(i);
        if (!staff.Lyrics && !IsDrumStaff(song, staff) && HasOwnWords(song, staff))
            staff.Strophen = true;
    }
}

// The staff of the karaoke line: the one whose Lyrics flag is on, moved to
// the melody. False where no staff shows the line or it has no syllables.
bool MoveKaraokeLine(const TTapeSong &song, TPrintTrackList &tracks)
{
    int shown = -1;
    for (int i = 0; i < tracks.Count() && shown < 0; ++i)
        if (tracks.Track(i)->Lyrics)
            shown = i;
    std::vector<int32_t> syllables;
    for (const TStrCounter *entry : song.KaraokeList)
        if (IsSyllable(entry->Text))
            syllables.push_back(entry->Tick);
    if (shown < 0 || syllables.empty())
        return false;
    std::sort(syllables.begin(), syllables.end());
    syllables.erase(std::unique(syllables.begin(), syllables.end()), syllables.end());

    // A sixteenth is a quarter of ppQTickerRes: 480 gives 120 ticks.
    const int32_t tolerance = std::max<int32_t>(1, song.ppQTickerRes / 4);
    int best = -1;
    LyricFit bestFit;
    for (int i = 0; i < tracks.Count(); ++i) {
        const TPrintTrackObject &staff = *tracks.Track(i);
        if (IsDrumStaff(song, staff) || HasOwnWords(song, staff))
            continue;
        const LyricFit fit = FitOf(syllables, OnsetTicks(song, staff), tolerance);
        // Both comparisons are strict, so of equal fits the staff nearest the top of the list
        // stays chosen.
        if (best < 0 || fit.Met > bestFit.Met || (fit.Met == bestFit.Met && fit.Unsung < bestFit.Unsung)) {
            best = i;
            bestFit = fit;
        }
    }
    // True although nothing moved: the line is still shown, so the other voices get their words.
    if (best < 0)
        return true;
    // Doubling avoids a rounded half: 3 of 5 syllables are enough, 2 are not.
    const bool sung = bestFit.Met * 2 >= int(syllables.size());
    if (!sung && !IsDrumStaff(song, *tracks.Track(shown)))
        return true;
    tracks.Track(shown)->Lyrics = false;
    tracks.Track(best)->Lyrics = true;
    return true;
}

}   // namespace

std::vector<int32_t> TrackOnsetTicks(const TTrackHeader &track)
{
    std::vector<int32_t> ticks;
    for (int p = 0; p < track.Parts->Count(); ++p) {
        const TPart &part = *track.Parts->Part(p);
        for (const TMidiCounter *c : *part.Notes)
            for (int i = 0; i < c->Msgs.Count(); ++i)
                if (c->Msgs.Msg(i)->EffectiveStatus() == 0x90) {
                    ticks.push_back(int32_t(int64_t(c->Tick) + part.PartStart));
                    // One tick per counter, so that a chord counts as a single onset.
                    break;
                }
    }
    std::sort(ticks.begin(), ticks.end());
    return ticks;
}

void PlaceLyricsUnderMelody(const TTapeSong &song, TPrintTrackList &tracks)
{
    if (MoveKaraokeLine(song, tracks))
        ShowVoicesOwnWords(song, tracks);
}
