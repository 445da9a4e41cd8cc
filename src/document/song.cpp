/*
 * Creates and tears down the song and answers the questions that editing, playing and the mixer
 * put to it: where parts lie, which tracks are selected, free or on a channel, and which tempo
 * holds. Most queries go through Track(), which turns a number from 1 into a slot of the track
 * table, and the non-const lookups reuse the const ones. Part selection lives as a flag in each
 * part, and SelectedParts is a snapshot that CollectSelectedParts must refresh before
 * GetSelectedPart reads it. Changes of resolution or part attributes have to reach the tracks and
 * the song-wide lists together, or their ticks and numbers drift apart.
 */
#include "document/song.h"

#include "document/songscores.h"
#include "foundation/errors.h"
#include "foundation/globals.h"
#include "foundation/tickresolution.h"
#include "layout/scoredata.h"
#include "layout/spacingtables.h"
#include "notation/chords.h"
#include "song/document/startglobals.h"
#include "song/instruments/instrlib.h"
#include "song/partkinds.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

// Members are initialised in the order the class declares them, and SongName comes before
// DisplayTitle, so the name is copied before it is moved from.
TTapeSong::TTapeSong(std::string name)
    : SongName(name), DisplayTitle(std::move(name)), UndoStore(ReadUndoDepth(SettingsFile.get()))
{
    // Every slot gets a header, numbered from 1. The loops over 1..TrackCount rely on this and use
    // Track(t) without a null check.
    for (int i = 0; i < TrackCount; ++i)
        Tracks[size_t(i)] = std::make_unique<TTrackHeader>(uint8_t(i + 1));
    Tracks[0]->Setup("RECORD", 2, 0, 0, 100, 0, nullptr, true);
    // Keeps the tempo map's default equal to MasterTempo from the start; SetTempo changes the two
    // together as well.
    GlobalCtrlColl.DefaultTempo = MasterTempo;
}

TTapeSong::~TTapeSong()
{
    // The marked objects live in the tracks and scores freed below; marked
    // layout items may be gone already.
    MarkedList.ReleaseNoteLinks();
    MarkedList.UnmarkAll();
    BandStruct = TBandStructCollection();
    TaktArtList.ClearItems();
    GlobalCtrlColl.ClearItems();
    ArrangeList.ClearItems();
    // The entries hold plain pointers to parts owned by the tracks, so the list is emptied while
    // those parts still exist.
    SelectedParts.ClearItems();
    BandScore.reset();
    KaraokeList.ClearItems();
    ChordList.ClearItems();
    DisplayChordList.ClearItems();
    MetaEvents.ClearItems();
    SysExColl.ClearItems();
    StyleSections.reset();
    TuneList.ClearItems();
    // Only the pointers are reset, the table keeps its slots: from here on Track() gives nullptr
    // for every number.
    for (auto &track : Tracks)
        track.reset();
    BandSong.reset();
    UndoStore.Clear();
    WorkScore.reset();
}

TTrackHeader *TTapeSong::Track(int trackNr)
{
    return trackNr >= 1 && trackNr <= TrackCount ? Tracks[size_t(trackNr - 1)].get() : nullptr;
}

const TTrackHeader *TTapeSong::Track(int trackNr) const
{
    return trackNr >= 1 && trackNr <= TrackCount ? Tracks[size_t(trackNr - 1)].get() : nullptr;
}

bool TTapeSong::Used(int trackNr) const
{
    const TTrackHeader *track = Track(trackNr);
    return track && track->Condition != NTC_None;
}

// Takes the largest PartEnd over all tracks, which is the last tick inside a part and not the one
// after it. A song without parts gives EmptySongLastTick, so callers must test for that value
// before they use the result as a position.
int32_t TTapeSong::LastTick() const
{
    bool any = false;
    int32_t last = 0;
    for (const auto &track : Tracks)
        for (int i = 0; i < track->Parts->Count(); ++i) {
            // The first part found sets the value outright, so the starting 0 never competes with
            // a real part end.
            last = any ? std::max(last, track->Parts->Part(i)->PartEnd) : track->Parts->Part(i)->PartEnd;
            any = true;
        }
    return any ? last : EmptySongLastTick;
}

int32_t TTapeSong::UsedBarCount() const
{
    const int32_t last = LastTick();
    // The marker for an empty song is no real position, so it is caught before it reaches the time
    // signature map.
    if (last == EmptySongLastTick)
        return 100;
    int32_t bar = 0, snapped = 0;
    TaktArtList.SnapTick(last, false, bar, snapped);
    return bar;
}

int32_t TTapeSong::BarCount() const
{
    if (LastTick() == EmptySongLastTick)
        return MinBarCount;
    // With MinBarCount at 820, a song using 12 bars reports 820 and one using 1000 reports 1000.
    // MinBarCount must not exceed 9999, because std::clamp needs its lower bound at or below the
    // upper one.
    return std::clamp(UsedBarCount(), MinBarCount, int32_t(9999));
}

int32_t TTapeSong::TempoAt(int32_t tick) const
{
    const int32_t tempo = GlobalCtrlColl.TempoAt(tick);
    // A tempo of zero or less from the map is not passed on; MasterTempo stands in for it.
    return tempo > 0 ? tempo : MasterTempo;
}

void TTapeSong::SetTempo(int32_t tick, int32_t tempo)
{
    // Without UpdateTempo the call changes nothing, neither the map nor the master tempo.
    if (!UpdateTempo)
        return;
    // When the map does not take the tempo at this tick, it becomes the tempo of the song as a
    // whole, in both places that hold it.
    if (!GlobalCtrlColl.SetTempoAt(tick, tempo)) {
        GlobalCtrlColl.DefaultTempo = tempo;
        MasterTempo = tempo;
    }
}

TPart *TTapeSong::GetPart(int trackNr, int index)
{
    // std::as_const selects the const overload; without it the method would call itself without
    // end. Casting the const away is sound because this song is not const here.
    return const_cast<TPart *>(std::as_const(*this).GetPart(trackNr, index));
}

const TPart *TTapeSong::GetPart(int trackNr, int index) const
{
    const TTrackHeader *track = Track(trackNr);
    if (!track || index < 0 || index >= track->Parts->Count())
        return nullptr;
    return track->Parts->Part(index);
}

TPart *TTapeSong::GetPartAtTick(int trackNr, int32_t tick)
{
    return const_cast<TPart *>(std::as_const(*this).GetPartAtTick(trackNr, tick));
}

const TPart *TTapeSong::GetPartAtTick(int trackNr, int32_t tick) const
{
    const TTrackHeader *track = Track(trackNr);
    const TPart *part = nullptr;
    // A track number out of range leaves part at nullptr, the same answer as for a tick that no
    // part holds.
    if (track)
        track->Parts->FindPartAtTick(tick, part);
    return part;
}

bool TTapeSong::TrackRangeFree(int trackNr, int32_t from, int32_t to) const
{
    const TTrackHeader *track = Track(trackNr);
    // A track number out of range counts as not free, so a caller never gets leave to place a part
    // there.
    return track && track->RangeIsFree(from, to);
}

bool TTapeSong::TrackRangeFreeOfUnselected(int trackNr, int32_t from, int32_t to, bool ignoreSelected) const
{
    const TTrackHeader *track = Track(trackNr);
    // RangeIsFreeExceptSelected takes the flag in the opposite sense, hence the negation.
    return track && track->RangeIsFreeExceptSelected(from, to, !ignoreSelected);
}

bool TTapeSong::PartInTrack(int trackNr, const TPart *part) const
{
    const TTrackHeader *track = Track(trackNr);
    return track && track->Parts->IndexOf(part) >= 0;
}

int TTapeSong::CountSelectedParts(const TPart *&last) const
{
    int count = 0;
    last = nullptr;
    for (int t = 1; t <= TrackCount; ++t) {
        if (!Used(t))
            continue;
        const TPartList &parts = *Track(t)->Parts;
        for (int i = 0; i < parts.Count(); ++i)
            if (parts.Part(i)->Selected) {
                ++count;
                last = parts.Part(i);
            }
    }
    return count;
}

int TTapeSong::CountSelectedParts(TPart *&last)
{
    // A TPart pointer cannot be bound to the const overload's reference parameter, so the result
    // passes through a local of the const type.
    const TPart *found = nullptr;
    const int count = std::as_const(*this).CountSelectedParts(found);
    last = const_cast<TPart *>(found);
    return count;
}

// Rebuilds SelectedParts from the parts' flags, in track order. The part passed in is kept if it
// is itself selected, and trackNr is set to its track; otherwise both become those of the first
// selected part, or nullptr and -1 when nothing is selected. Returns the number collected.
int TTapeSong::CollectSelectedParts(TPart *&part, int &trackNr)
{
    SelectedParts.ClearItems();
    int givenTrack = -1;
    for (int t = 1; t <= TrackCount; ++t) {
        if (!Used(t))
            continue;
        TPartList &parts = *Track(t)->Parts;
        for (int i = 0; i < parts.Count(); ++i) {
            TPart *p = parts.ItemAs<TPart>(i);
            if (!p->Selected)
                continue;
            SelectedParts.Add(std::make_unique<TSelListObject>(t, p));
            if (p == part)
                givenTrack = t;
        }
    }
    if (givenTrack >= 0) {
        trackNr = givenTrack;
    } else if (SelectedParts.Count() > 0) {
        part = SelectedParts.Entry(0)->Part;
        trackNr = SelectedParts.Entry(0)->TrackNr;
    } else {
        part = nullptr;
        trackNr = -1;
    }
    return SelectedParts.Count();
}

TPart *TTapeSong::GetSelectedPart(int n, int &trackNr)
{
    // n counts from 1 in the order of the last CollectSelectedParts. Later changes of the flags do
    // not show here, and trackNr stays untouched when n is out of range.
    if (n < 1 || n > SelectedParts.Count())
        return nullptr;
    trackNr = SelectedParts.Entry(n - 1)->TrackNr;
    return SelectedParts.Entry(n - 1)->Part;
}

bool TTapeSong::NextSelectedPart(int &trackNr, int &index, TPart *&part)
{
    if (trackNr < 1) {
        trackNr = 1;
        index = -1;
    }
    // The index is reset with each step to another track, also after a continue, so the next track
    // is searched from its first part. Only the track the cursor stood on resumes behind the last
    // hit.
    for (; trackNr <= TrackCount; ++trackNr, index = -1) {
        if (!Used(trackNr))
            continue;
        TPartList &parts = *Track(trackNr)->Parts;
        for (int i = std::max(index + 1, 0); i < parts.Count(); ++i)
            if (parts.Part(i)->Selected) {
                index = i;
                part = parts.ItemAs<TPart>(i);
                return true;
            }
    }
    index = -1;
    part = nullptr;
    return false;
}

int TTapeSong::NextSelectedTrack(int from) const
{
    // -1 is the answer for nothing found. Without this test, passing it back in would be raised to
    // 1 and start the search over.
    if (from == -1)
        return -1;
    for (int t = std::max(from, 1); t <= TrackCount; ++t)
        if (Track(t)->Selected)
            return t;
    return -1;
}

TSelectedTrackInfo TTapeSong::SelectedTrackInfo() const
{
    TSelectedTrackInfo info;
    for (int t = 1; t <= TrackCount; ++t) {
        const TTrackHeader &track = *Track(t);
        if (!track.Selected)
            continue;
        ++info.Count;
        if (track.Condition == NTC_None)
            info.UnusedSelected = true;
        if (info.FirstTrack < 0) {
            info.FirstTrack = t;
            // A printed first track settles the answer, so the scan stops. With tracks 3, 5 and 7
            // selected, Count is 1 if track 3 is shown in an arrangement and 3 if it is not.
            if (ArrangeList.TrackShown(t)) {
                info.NotPrinted = false;
                break;
            }
        }
    }
    return info;
}

int TTapeSong::NextUnusedTrack(int from) const
{
    for (int t = std::max(from, 1); t <= TrackCount; ++t)
        if (Track(t)->Condition & NTC_None)
            return t;
    return -1;
}

int TTapeSong::FirstFreeTrack(int from, int32_t fromTick, int32_t toTick) const
{
    for (int t = std::max(from, 1); t <= TrackCount; ++t)
        if (!Used(t) || Track(t)->RangeIsFree(fromTick, toTick))
            return t;
    return -1;
}

int TTapeSong::TrackWithChannelAndParts(uint8_t channel) const
{
    for (int t = 1; t <= TrackCount; ++t)
        if (Track(t)->MidiChannel == channel && Track(t)->Parts->Count() > 0)
            return t;
    return -1;
}

TTrackHeader *TTapeSong::FindTrackByChannel(int from, uint8_t channel, int &trackNr)
{
    for (int t = std::max(from, 1); t <= TrackCount; ++t)
        if (Track(t)->MidiChannel == channel) {
            trackNr = t;
            return Track(t);
        }
    // One past the last track, so a caller that continues from trackNr finds nothing more.
    trackNr = 65;
    return nullptr;
}

// Gives the lowest channel that no track from 2 on with a clear condition byte occupies. Channels
// count from 0 and 9, the General MIDI drum channel, is never offered: with 0, 1 and 3 taken the
// answer is 2. When all the others are taken the result is 0, which is then a shared channel.
uint8_t TTapeSong::FreeMidiChannel() const
{
    std::array<bool, 16> taken{};
    // The test against 16 also keeps the index inside the array.
    for (int t = 2; t <= TrackCount; ++t)
        if (Track(t)->Condition == 0 && Track(t)->MidiChannel < 16)
            taken[Track(t)->MidiChannel] = true;
    for (uint8_t channel = 0; channel < 16; ++channel)
        if (channel != 9 && !taken[channel])
            return channel;
    return 0;
}

// Leaves exactly one track without the hide flag, whatever solo was set before, and drops the
// boost flag everywhere. Calling it again for another track therefore needs no EndSolo in between.
void TTapeSong::SoloTrack(int trackNr)
{
    SoloTrackNr = trackNr;
    for (int t = 1; t <= TrackCount; ++t) {
        TTrackHeader &track = *Track(t);
        track.Condition &= uint8_t(~NTC_BoostTrack);
        if (t == trackNr)
            track.Condition &= uint8_t(~NTC_SoloHide);
        else
            track.Condition |= NTC_SoloHide;
    }
}

bool TTapeSong::EndSolo(bool clearBoost)
{
    SoloTrackNr = -1;
    int cleared = 0;
    for (int t = 1; t <= TrackCount; ++t) {
        TTrackHeader &track = *Track(t);
        if (track.Condition & NTC_SoloHide) {
            track.Condition &= uint8_t(~NTC_SoloHide);
            ++cleared;
        }
        if (clearBoost && (track.Condition & NTC_BoostTrack)) {
            track.Condition &= uint8_t(~NTC_BoostTrack);
            ++cleared;
        }
    }
    // Flags are counted, not tracks: one track losing both its hide and boost flags counts two and
    // gives true, while a single cleared flag gives false.
    return cleared > 1;
}

void TTapeSong::MakeResolutionCurrent() const
{
    // The note length table is rebuilt only when the resolution really differs.
    if (TickerResolution.Quarter == ppQTickerRes)
        return;
    TickerResolution.SetPPQ(ppQTickerRes);
    UpdateNoteLengthTable();
}

void TTapeSong::ChangeResolution(int32_t newPPQ, int &lostNotes)
{
    // Checked before anything is touched, so a refused value leaves the song as it was.
    if (newPPQ < 1 || newPPQ > 65535)
        throw ERangeError(ErrorText(14210, "Auflösung außerhalb von 1..65535: %1", std::to_string(newPPQ)));
    // Must be computed before ppQTickerRes is overwritten below. Going from 96 to 480 gives 5.0,
    // so tick 384 moves to 1920.
    const double factor = double(newPPQ) / ppQTickerRes;
    // Records hold ticks of the old resolution; selections point at events that move.
    UndoStore.Clear();
    MarkedList.ReleaseNoteLinks();
    MarkedList.UnmarkAll();
    TickerResolution.SetPPQ(newPPQ);
    UpdateNoteLengthTable();
    ppQTickerRes = newPPQ;
    BandStruct.ScalePositions(factor);
    // The time signature map recalculates its ticks from the new resolution, while the other lists
    // are multiplied by the factor.
    TaktArtList.RecalcTicks(newPPQ);
    TuneList.ScaleTicks(factor);
    GlobalCtrlColl.ScaleTicks(factor);
    KaraokeList.ScaleTicks(factor);
    ChordList.ScaleTicks(factor);
    DisplayChordList.ScaleTicks(factor);
    MetaEvents.ScaleTicks(factor);
    SysExColl.ScaleTicks(factor);
    // All tracks share one counter that is not set to zero here, so the caller provides its
    // starting value.
    for (auto &track : Tracks)
        track->Parts->ScaleTicks(factor, lostNotes);
    ArrangeList.ScaleTicks(factor);
}

// Changes the value by the sum of both percentages, rounding the difference and not the result. 80
// with 25 and 0 gives 80 + 20 = 100; 80 with -50 gives 40; 100 with 30 and 20 would be 150 and is
// held at 127.
uint8_t TTapeSong::ApplyPercent(uint8_t value, int32_t percent1, int32_t percent2)
{
    const double p = double(percent1) + percent2;
    const double d = std::nearbyint(value / 100.0 * std::abs(p));
    const double result = p < 0 ? value - d : value + d;
    return uint8_t(std::clamp(result, 0.0, 127.0));
}

void TTapeSong::SetMasterDelta(const TInstrLib &library, int32_t percent)
{
    MasterDelta = percent;
    for (int t = 1; t <= TrackCount; ++t) {
        if (!Used(t))
            continue;
        TTrackHeader &track = *Track(t);
        track.VolumePercent = percent;
        // The base is what VolumeAt returns, not the CurVolume left by an earlier call.
        track.CurVolume = ApplyPercent(track.VolumeAt(library, 0), percent, 0);
    }
}

void TTapeSong::UpdateMixerValues(const TInstrLib &library, int32_t tick)
{
    for (auto &track : Tracks)
        track->ExamineControllers(library, uint8_t(MixerCtrl), tick);
}

namespace {

bool WholeBars(int64_t offset, int64_t barLength)
{
    // A bar length of 0, from a style without denominator or numerator, would make the remainder
    // undefined; then only an offset of 0 passes.
    return barLength > 0 ? offset % barLength == 0 : offset == 0;
}

} // namespace

bool TTapeSong::CanChangeBars(int32_t start, int32_t length, uint16_t fieldStyle) const
{
    const uint8_t denominator = StyleDenominator(fieldStyle);
    // The division comes first and gives the ticks of one beat: with 384 ticks to the whole note,
    // 3/4 is 384 / 4 * 3 = 288.
    const int64_t barLength =
        denominator ? int64_t(TickerResolution.Whole / denominator) * StyleNumerator(fieldStyle) : 0;
    const int64_t rangeEnd = int64_t(start) + length;
    for (const auto &track : Tracks) {
        const TPartList &parts = *track->Parts;
        if (parts.Count() == 0 || (parts.Count() == 1 && length != AllTracksLength))
            continue;
        for (int i = 0; i < parts.Count(); ++i) {
            const TPart &part = *parts.Part(i);
            // PartEnd is the part's last tick: its boundary is the tick after it.
            const int64_t partEnd = int64_t(part.PartEnd) + 1;
            // Parts wholly outside the range do not matter. One whose boundary falls exactly on
            // start is outside, one that begins exactly on rangeEnd is still checked.
            if (part.PartStart > rangeEnd || partEnd <= start)
                continue;
            // Only boundaries inside the range must lie on bar lines; a part reaching in from
            // before start is not tested at its beginning. With start 0 and bars of 288 ticks, a
            // start at 288 passes and one at 300 fails.
            if (part.PartStart > start && !WholeBars(int64_t(part.PartStart) - start, barLength))
                return false;
            // A part that runs to rangeEnd or beyond is not tested at its end. With the same bars,
            // PartEnd 863 gives the boundary 864, three whole bars, and passes.
            if (partEnd < rangeEnd && !WholeBars(partEnd - start, barLength))
                return false;
        }
    }
    return true;
}

bool TTapeSong::EnsureScoreData()
{
    if (ArrangeList.Count() > 0)
        return false;
    BuildDefaultArrangement(*this, ArrangeList, SongName, TSongScoreDefaults::FromPrintInfos(DefaultPrintInfos));
    return true;
}

TScoreData *TTapeSong::GetScoreData(int index)
{
    return const_cast<TScoreData *>(std::as_const(*this).GetScoreData(index));
}

const TScoreData *TTapeSong::GetScoreData(int index) const
{
    if (index == -1)
        return WorkScore.get();
    if (index < 0 || index >= ArrangeList.Count())
        return nullptr;
    const TRegisterObject &entry = *ArrangeList.Entry(index);
    return entry.RegTyp == rkScore ? entry.Score.get() : nullptr;
}

void TTapeSong::RefreshNoteLinks()
{
    for (const auto &track : Tracks)
        for (int i = 0; i < track->Parts->Count(); ++i)
            track->Parts->Part(i)->Notes->RelinkBowEnds();
}

void TTapeSong::ApplyMinNoteLength() const
{
    // A reference to the program-wide resolution, which is why a const method can change it. The
    // lengths are taken as they stand there, so the song's resolution has to be the current one
    // first.
    TTickerResolution &r = TickerResolution;
    switch (NotenMin) {
    case 1: r.MinNoteLength = r.Eighth; break;
    case 2: r.MinNoteLength = r.Sixteenth; break;
    case 3: r.MinNoteLength = r.ThirtySecond; break;
    case 7: r.MinNoteLength = r.EighthTriplet; break;
    case 8: r.MinNoteLength = r.SixteenthTriplet; break;
    default: break;
    }
}

std::vector<std::string> TTapeSong::LyricsToMemo(TStrCounterColl &texts, bool wordMode)
{
    std::vector<std::string> lines;
    std::string line;
    int32_t position = 0;   // in the memo's text, a line break counting two
    for (int i = 0; i < texts.Count(); ++i) {
        TStrCounter &entry = *texts.Entry(i);
        const std::string &text = entry.GetText();
        if (!wordMode && !text.empty() && text[0] == '\r') {
            lines.push_back(std::move(line));
            // A moved-from string has no guaranteed content, so it is cleared before the next line
            // is built in it.
            line.clear();
            position += 2;
            continue;
        }
        const std::string piece = wordMode ? ChordTextNamePart(text) + ' ' : NormalizeChordSuffix(text, false);
        // Positions count bytes of the pieces actually written, not of the stored texts. If the
        // first line holds 5 bytes, the text after the break starts at 5 + 2 = 7.
        entry.Pos = position;
        line += piece;
        position += int32_t(piece.size());
    }
    // The line still open is added even when it is empty, so the result has at least one line.
    lines.push_back(std::move(line));
    return lines;
}

// Part numbers are held in the tracks' parts and in the karaoke and chord lists. This method and
// the two after it cover the same three places, so that the numbers keep matching.
void TTapeSong::RemovePartAttrs(int32_t part)
{
    for (auto &track : Tracks)
        track->Parts->RemovePartAttrs(part);
    KaraokeList.RemovePartAttrs(part);
    ChordList.RemovePartAttrs(part);
}

void TTapeSong::RenumberPartAttrs(int32_t fromPart, int32_t toPart)
{
    for (auto &track : Tracks)
        track->Parts->RenumberPartAttrs(fromPart, toPart);
    KaraokeList.RenumberPartAttrs(fromPart, toPart);
    ChordList.RenumberPartAttrs(fromPart, toPart);
}

void TTapeSong::ShiftPartAttrs(int32_t delta)
{
    for (auto &track : Tracks)
        track->Parts->ShiftPartAttrs(delta);
    KaraokeList.ShiftPartAttrs(delta);
    ChordList.ShiftPartAttrs(delta);
}
