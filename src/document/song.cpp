#include "document/song.h"

#include "foundation/errors.h"
#include "foundation/globals.h"
#include "foundation/tickresolution.h"
#include "song/instruments/instrlib.h"
#include "song/partkinds.h"

#include <algorithm>
#include <cmath>

TTapeSong::TTapeSong(std::string name)
    : SongName(name), DisplayTitle(std::move(name)), UndoStore(ReadUndoDepth(SettingsFile.get()))
{
    TickerResolution.SetPPQ(96);
    for (int i = 0; i < TrackCount; ++i)
        Tracks[size_t(i)] = std::make_unique<TTrackHeader>(uint8_t(i + 1));
    Tracks[0]->Setup("RECORD", 2, 0, 0, 100, 0, nullptr, true);
    GlobalCtrlColl.DefaultTempo = MasterTempo;
}

TTapeSong::~TTapeSong()
{
    MarkedList.UnmarkAll();
}

TTrackHeader *TTapeSong::Track(int trackNr) const
{
    return trackNr >= 1 && trackNr <= TrackCount ? Tracks[size_t(trackNr - 1)].get() : nullptr;
}

bool TTapeSong::Used(int trackNr) const
{
    const TTrackHeader *track = Track(trackNr);
    return track && track->Condition != NTC_None;
}

int32_t TTapeSong::LastTick() const
{
    bool any = false;
    int32_t last = 0;
    for (const auto &track : Tracks)
        for (int i = 0; i < track->Parts->Count(); ++i) {
            last = any ? std::max(last, track->Parts->Part(i)->PartEnd) : track->Parts->Part(i)->PartEnd;
            any = true;
        }
    return any ? last : EmptySongLastTick;
}

int32_t TTapeSong::UsedBarCount() const
{
    const int32_t last = LastTick();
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
    return std::clamp(UsedBarCount(), MinBarCount, int32_t(9999));
}

int32_t TTapeSong::TempoAt(int32_t tick) const
{
    const int32_t tempo = GlobalCtrlColl.TempoAt(tick);
    return tempo > 0 ? tempo : MasterTempo;
}

void TTapeSong::SetTempo(int32_t tick, int32_t tempo)
{
    if (!UpdateTempo)
        return;
    if (!GlobalCtrlColl.SetTempoAt(tick, tempo)) {
        GlobalCtrlColl.DefaultTempo = tempo;
        MasterTempo = tempo;
    }
}

TPart *TTapeSong::GetPart(int trackNr, int index) const
{
    const TTrackHeader *track = Track(trackNr);
    if (!track || index < 0 || index >= track->Parts->Count())
        return nullptr;
    return track->Parts->Part(index);
}

TPart *TTapeSong::GetPartAtTick(int trackNr, int32_t tick) const
{
    const TTrackHeader *track = Track(trackNr);
    TPart *part = nullptr;
    if (track)
        track->Parts->FindPartAtTick(tick, part);
    return part;
}

bool TTapeSong::TrackRangeFree(int trackNr, int32_t from, int32_t to) const
{
    const TTrackHeader *track = Track(trackNr);
    return track && track->RangeIsFree(from, to);
}

bool TTapeSong::TrackRangeFreeOfUnselected(int trackNr, int32_t from, int32_t to, bool ignoreSelected) const
{
    const TTrackHeader *track = Track(trackNr);
    return track && track->RangeIsFreeExceptSelected(from, to, !ignoreSelected);
}

bool TTapeSong::PartInTrack(int trackNr, const TPart *part) const
{
    const TTrackHeader *track = Track(trackNr);
    return track && track->Parts->IndexOf(part) >= 0;
}

int TTapeSong::CountSelectedParts(TPart *&last) const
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
                last = parts.ItemAs<TPart>(i);
            }
    }
    return count;
}

int TTapeSong::CollectSelectedParts(TPart *&part, int &trackNr)
{
    SelectedParts.ClearItems();
    int givenTrack = -1;
    for (int t = 1; t <= TrackCount; ++t) {
        if (!Used(t))
            continue;
        const TPartList &parts = *Track(t)->Parts;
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

TPart *TTapeSong::GetSelectedPart(int n, int &trackNr) const
{
    if (n < 1 || n > SelectedParts.Count())
        return nullptr;
    trackNr = SelectedParts.Entry(n - 1)->TrackNr;
    return SelectedParts.Entry(n - 1)->Part;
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

TTrackHeader *TTapeSong::FindTrackByChannel(int from, uint8_t channel, int &trackNr) const
{
    for (int t = std::max(from, 1); t <= TrackCount; ++t)
        if (Track(t)->MidiChannel == channel) {
            trackNr = t;
            return Track(t);
        }
    trackNr = 65;
    return nullptr;
}

uint8_t TTapeSong::FreeMidiChannel() const
{
    std::array<bool, 16> taken{};
    for (int t = 2; t <= TrackCount; ++t)
        if (Track(t)->Condition == 0 && Track(t)->MidiChannel < 16)
            taken[Track(t)->MidiChannel] = true;
    for (uint8_t channel = 0; channel < 16; ++channel)
        if (channel != 9 && !taken[channel])
            return channel;
    return 0;
}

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
    return cleared > 1;
}

void TTapeSong::ChangeResolution(int32_t newPPQ, int &lostNotes)
{
    if (newPPQ < 1 || newPPQ > 65535)
        throw ERangeError("Auflösung außerhalb von 1..65535: " + std::to_string(newPPQ));
    const double factor = double(newPPQ) / ppQTickerRes;
    TickerResolution.SetPPQ(newPPQ);
    ppQTickerRes = newPPQ;
    BandStruct.ScalePositions(factor);
    TaktArtList.RecalcTicks(newPPQ);
    TuneList.ScaleTicks(factor);
    GlobalCtrlColl.ScaleTicks(factor);
    KaraokeList.ScaleTicks(factor);
    ChordList.ScaleTicks(factor);
    DisplayChordList.ScaleTicks(factor);
    MetaEvents.ScaleTicks(factor);
    SysExColl.ScaleTicks(factor);
    for (const auto &track : Tracks)
        track->Parts->ScaleTicks(factor, lostNotes);
    ArrangeList.ScaleTicks(factor);
}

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
        track.CurVolume = ApplyPercent(track.VolumeAt(library, 0), percent, 0);
    }
}

void TTapeSong::UpdateMixerValues(const TInstrLib &library, int32_t tick)
{
    for (const auto &track : Tracks)
        track->ExamineControllers(library, uint8_t(MixerCtrl), tick);
}

void TTapeSong::RemovePartAttrs(int32_t part)
{
    for (const auto &track : Tracks)
        track->Parts->RemovePartAttrs(part);
    KaraokeList.RemovePartAttrs(part);
    ChordList.RemovePartAttrs(part);
}

void TTapeSong::RenumberPartAttrs(int32_t fromPart, int32_t toPart)
{
    for (const auto &track : Tracks)
        track->Parts->RenumberPartAttrs(fromPart, toPart);
    KaraokeList.RenumberPartAttrs(fromPart, toPart);
    ChordList.RenumberPartAttrs(fromPart, toPart);
}

void TTapeSong::ShiftPartAttrs(int32_t delta)
{
    for (const auto &track : Tracks)
        track->Parts->ShiftPartAttrs(delta);
    KaraokeList.ShiftPartAttrs(delta);
    ChordList.ShiftPartAttrs(delta);
}

// ---- The play snapshot ----

namespace {

constexpr uint8_t SilencedTrack = NTC_Hide | NTC_SoloHide | NTC_BandHide | NTC_DeleteTrack;

bool Sounds(const TTrackHeader &track)
{
    return track.Condition != NTC_None && (track.Condition & SilencedTrack) == 0;
}

// The channel messages of one collection that lie inside the part.
void AddEvents(const TMidiCounterColl &coll, const TPart &part, const TTrackHeader &track, int32_t port,
               std::vector<TPlayEvent> &events)
{
    const int64_t length = int64_t(part.PartEnd) - part.PartStart;
    for (const TMidiCounter *c : coll) {
        if (c->Tick < 0 || c->Tick > length)
            continue;
        for (int i = 0; i < c->Msgs.Count(); ++i) {
            const TMidiMsg *m = c->Msgs.Msg(i);
            if (m->Status < 0x80 || m->Status >= 0xF0)
                continue;
            events.push_back(TPlayEvent{part.PartStart + c->Tick, track.TrackNr, port,
                                        uint8_t((m->Status & 0xF0) | (track.MidiChannel & 0x0F)), m->Data1,
                                        m->Data2});
        }
    }
}

} // namespace

TPlaySnapshotPtr TTapeSong::BuildPlaySnapshot(const TPlayRange &range, const TInstrLib *library) const
{
    auto snapshot = std::make_shared<TPlaySnapshot>();
    snapshot->Range = range;
    snapshot->TicksPerQuarter = ppQTickerRes;
    snapshot->DefaultTempo = GlobalCtrlColl.DefaultTempo > 0 ? GlobalCtrlColl.DefaultTempo : MasterTempo;
    int32_t tick = 0, tempo = 0;
    while (GlobalCtrlColl.FindNextTempo(tick, tempo, tick) == 1) {
        snapshot->Tempos.push_back(TTempoPoint{tick, tempo});
        if (tick == std::numeric_limits<int32_t>::max())
            break;
        ++tick;
    }
    for (const auto &track : Tracks) {
        if (!Sounds(*track))
            continue;
        const TOutDevice *device = library ? track->Device(*library) : nullptr;
        const int32_t port = device ? device->DevPort : -1;
        for (int i = 0; i < track->Parts->Count(); ++i) {
            const TPart &part = *track->Parts->Part(i);
            if (part.Condition == HidePart)
                continue;
            AddEvents(*part.Ctrls, part, *track, port, snapshot->Events);
            AddEvents(*part.Notes, part, *track, port, snapshot->Events);
        }
    }
    std::stable_sort(snapshot->Events.begin(), snapshot->Events.end(),
                     [](const TPlayEvent &a, const TPlayEvent &b) { return a.Tick < b.Tick; });
    return snapshot;
}
