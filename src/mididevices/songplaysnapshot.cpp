// The play snapshot: what the engine plays, copied from the song on the GUI
// thread.
#include "mididevices/songplaysnapshot.h"

#include "document/song.h"

#include "mididevices/deviceops.h"
#include "song/instruments/instrlib.h"
#include "song/instruments/instrument.h"
#include "song/instruments/midisetup.h"
#include "song/partkinds.h"

#include <algorithm>
#include <limits>

namespace {

// One of these bits is enough to keep a track out of the snapshot.
constexpr uint8_t SilencedTrack = NTC_Hide | NTC_SoloHide | NTC_BandHide | NTC_DeleteTrack;
// Used when there is no library, and given to the device lookup as its default.
constexpr uint8_t DefaultVolumeController = 7;

bool Sounds(const TTrackHeader &track)
{
    // NTC_None marks an unused track and is tested apart from the silencing bits.
    return track.Condition != NTC_None && (track.Condition & SilencedTrack) == 0;
}

// Where the events of one list go: the song tick of its tick 0, the last
// tick taken (a part's length), the track (none for the song's own lists)
// and the port.
struct TEventSource {
    int32_t Offset = 0;
    // Held in 64 bits because it comes from a difference of two ticks; the default sets no limit,
    // which suits the song's own lists.
    int64_t LastTick = std::numeric_limits<int64_t>::max();
    const TTrackHeader *Track = nullptr;
    int32_t Port = -1;
    uint8_t VolumeController = DefaultVolumeController;

    // Both ends are included: with LastTick 480 an event at tick 480 is taken and one at 481 is
    // not.
    bool Takes(int32_t tick) const { return tick >= 0 && tick <= LastTick; }
    // Expects a tick that Takes has accepted. For a part the sum then stays at or below PartEnd,
    // so it cannot overflow. Track number 0 stands for the song's own lists.
    TPlayEvent Event(int32_t tick, TPlayEventKind kind) const
    {
        TPlayEvent event;
        event.Tick = Offset + tick;
        event.TrackNr = Track ? Track->TrackNr : 0;
        event.Port = Port;
        event.Kind = kind;
        return event;
    }
};

// A key moved by the track's transposition; a key that would leave 1..127
// stays, as when the notes themselves are transposed.
uint8_t TransposedKey(uint8_t key, int32_t semitones)
{
    // Added in 64 bits so that no transposition can overflow. Key 60 moved by -12 becomes 48; key
    // 120 moved by 12 would be 132 and stays 120.
    const int64_t moved = int64_t(key) + semitones;
    return moved >= 1 && moved <= 127 ? uint8_t(moved) : key;
}

// The channel messages of one collection, with the track's channel,
// transposition and volume percentages.
void AddChannelMessages(const TMidiCounterColl &coll, const TEventSource &source, std::vector<TPlayEvent> &events)
{
    // The source must have a track here, so the song's own lists cannot go through this function.
    const TTrackHeader &track = *source.Track;
    for (const TMidiCounter *c : coll) {
        if (!source.Takes(c->Tick))
            continue;
        for (int i = 0; i < c->Msgs.Count(); ++i) {
            const TMidiMsg *m = c->Msgs.Msg(i);
            // Only statuses 0x80 to 0xEF carry a channel; the rest is dropped.
            if (m->Status < 0x80 || m->Status >= 0xF0)
                continue;
            const uint8_t kind = m->Status & 0xF0;
            TPlayEvent event = source.Event(c->Tick, TPlayEventKind::Channel);
            // The channel stored in the message is replaced by the track's: status 0x93 on a track
            // whose MidiChannel is 5 goes out as 0x95.
            event.Status = uint8_t(kind | (track.MidiChannel & 0x0F));
            event.Data1 = m->Data1;
            event.Data2 = m->Data2;
            // Note off, note on and key pressure hold a key in their first data byte. All three
            // are moved alike, so a note off still meets the key its note on started.
            if (kind == 0x80 || kind == 0x90 || kind == 0xA0)
                event.Data1 = TransposedKey(m->Data1, track.Transpose);
            else if (kind == 0xB0 && m->Data1 == source.VolumeController)
                event.Data2 = track.VolumeToSend(m->Data2);
            events.push_back(std::move(event));
        }
    }
}

// Complete messages only (F0 up to the first F7).
void AddSysex(const TSysexCounterColl &coll, const TEventSource &source, std::vector<TPlayEvent> &events)
{
    for (const TSysexCounter *c : coll) {
        if (!source.Takes(c->Tick) || !c->Msg)
            continue;
        const std::vector<uint8_t> &data = c->Msg->Data;
        const auto length = size_t(c->Msg->MessageLength());
        // The length is checked against the data before the first and last bytes are read, so an
        // empty or cut-off message is skipped without reading past its end.
        if (length < 2 || length > data.size() || data[0] != 0xF0 || data[length - 1] != 0xF7)
            continue;
        TPlayEvent event = source.Event(c->Tick, TPlayEventKind::Sysex);
        event.Status = 0xF0;
        event.Bytes.assign(data.begin(), data.begin() + std::ptrdiff_t(length));
        events.push_back(std::move(event));
    }
}

void AddMetas(const TMetaStrCounterColl &coll, const TEventSource &source, std::vector<TPlayEvent> &events)
{
    for (const TMetaStrCounter *c : coll) {
        if (!source.Takes(c->Tick))
            continue;
        TPlayEvent event = source.Event(c->Tick, TPlayEventKind::Meta);
        event.Status = 0xFF;
        event.Data1 = c->MetaType;
        event.Bytes = c->Data;
        events.push_back(std::move(event));
    }
}


// What the track's header selects before its own events: its instrument
// (bank and program as its device sends them) and its volume.
std::vector<std::array<uint8_t, 3>> TrackSetup(const TTrackHeader &track, const TInstrLib &library,
                                               uint8_t volumeController)
{
    std::vector<std::array<uint8_t, 3>> setup;
    const uint8_t channel = track.MidiChannel & 0x0F;
    TInstrResolution record;
    // The record is used only for a melodic or drum result; with another code the setup holds at
    // most the volume.
    const TInstrResolveCode code = library.ResolveInstrDef(*track.InstrDef, record);
    if (track.SendProgram && (code == irMelodic || code == irDrums))
        setup = PatchSelectMessages(record, channel);
    // The volume follows bank and program, and goes out with the track's percentages applied, as
    // the volume events do.
    if (track.SendVolume && track.HdrVolumeUsed)
        setup.push_back({uint8_t(0xB0 | channel), volumeController, track.VolumeToSend(track.HdrVolume)});
    return setup;
}

// The metronome's drum key on its device; a key that is not found clicks
// on the current output device.
TMetronomeSound MetronomeSound(const TMetronome &metronome, const TInstrLib &library)
{
    TMetronomeSound sound;
    sound.Channel = metronome.Channel & 0x0F;
    sound.FirstBeatVelocity = metronome.FirstBeatVelocity;
    sound.NextBeatVelocity = metronome.NextBeatVelocity;
    sound.CountInBars = metronome.CountInBars;
    TInstrResolution record;
    // Only a drum instrument that is found sets both port and key. In the fallback the key keeps
    // the default of TMetronomeSound, and without a current device the port does too.
    if (library.ResolveInstrDef(metronome.Instr, record) == irDrums && record.Device && record.Instrument) {
        sound.Port = record.Device->DevPort;
        sound.Key = record.Instrument->KeyNr & 0x7F;
    } else if (const TOutDevice *current = library.CurrentOutDevice()) {
        sound.Port = current->DevPort;
    }
    return sound;
}

// Makes one point for each field, in the map's order. The beat length is the distance from beat 1
// to beat 2 of the field's first bar, so beats at ticks 1920 and 2400 give 480. Bar and beat
// lengths are at least 1.
std::vector<TTimeSigPoint> TimeSignatures(const TTaktArtListe &map)
{
    std::vector<TTimeSigPoint> points;
    for (int i = 0; i < map.Count(); ++i) {
        const TTaktArtFeld &field = *map.Field(i);
        TTimeSigPoint point;
        point.Tick = field.beginC;
        point.Numerator = field.Numerator;
        point.Denominator = field.Denominator;
        point.BarTicks = std::max(1, field.TicksPerBar);
        // The beat by which the position is counted.
        point.BeatTicks = std::max(1, map.BarBeatTickToTick(field.FirstNum, 2, 0) - map.BarBeatTickToTick(field.FirstNum, 1, 0));
        points.push_back(point);
    }
    return points;
}

std::vector<int32_t> EntryTicks(const TStrCounterColl &texts)
{
    std::vector<int32_t> ticks;
    ticks.reserve(size_t(texts.Count()));
    for (int i = 0; i < texts.Count(); ++i)
        ticks.push_back(texts.Entry(i)->Tick);
    return ticks;
}

size_t MessageCount(const TMidiCounterColl &coll)
{
    size_t count = 0;
    for (const TMidiCounter *c : coll)
        count += size_t(c->Msgs.Count());
    return count;
}

} // namespace

// Both library and metronome may be null. Without a library the ports are -1, the tracks get no
// setup and the volume controller is the default. Events are collected list by list and put in
// tick order only at the end.
TPlaySnapshotPtr BuildPlaySnapshot(const TTapeSong &song, const TPlayRange &range, const TInstrLib *library,
                                   const TMetronome *metronome)
{
    auto snapshot = std::make_shared<TPlaySnapshot>();
    snapshot->Range = range;
    snapshot->TicksPerQuarter = song.ppQTickerRes;
    // A default tempo of zero or less counts as not set, and the master tempo takes its place.
    snapshot->DefaultTempo = song.GlobalCtrlColl.DefaultTempo > 0 ? song.GlobalCtrlColl.DefaultTempo : song.MasterTempo;
    int32_t tick = 0, tempo = 0;
    // The variable tick is both the start of the search and the place of the entry found. It has
    // to move on by one after each entry, or the next search would begin at the same one.
    while (song.GlobalCtrlColl.FindNextTempo(tick, tempo, tick) == 1) {
        // The exact microseconds are kept only where they differ from what the tempo value
        // converts to; 0 means the tempo value says it all.
        const uint32_t micros = song.GlobalCtrlColl.EntryMicros(tick);
        snapshot->Tempos.push_back(
            TTempoPoint{tick, tempo, 0, micros != TGlobalCtrlColl::TempoToMicros(tempo) ? micros : 0});
        // Adding one to the largest tick would overflow.
        if (tick == std::numeric_limits<int32_t>::max())
            break;
        ++tick;
    }
    // Needs the complete tempo list, so it comes after the loop.
    ComputeTempoTimes(*snapshot);
    snapshot->TimeSigs = TimeSignatures(song.TaktArtList);
    snapshot->KaraokeTicks = EntryTicks(song.KaraokeList);
    // The chord lane shows the song's chords (moved by its shift) at their own ticks.
    snapshot->DisplayChordTicks = EntryTicks(song.ChordList);
    snapshot->Activity = song.ActivityRing.Shared();
    if (library && metronome)
        snapshot->Metronome = MetronomeSound(*metronome, *library);

    std::vector<TPlayEvent> &events = snapshot->Events;
    // An estimate for reserving memory only. It also counts hidden parts and messages that are
    // later skipped, and leaves out the parts' metas and system exclusive messages.
    size_t expected = size_t(song.MetaEvents.Count()) + size_t(song.SysExColl.Count());
    for (const auto &track : song.Tracks)
        if (Sounds(*track))
            for (int i = 0; i < track->Parts->Count(); ++i)
                expected += MessageCount(*track->Parts->Part(i)->Notes) + MessageCount(*track->Parts->Part(i)->Ctrls);
    events.reserve(expected);

    // The song's own lists belong to no track and go to the current output device, with their
    // ticks taken as song ticks.
    TEventSource songLists;
    const TOutDevice *current = library ? library->CurrentOutDevice() : nullptr;
    songLists.Port = current ? current->DevPort : -1;
    AddMetas(song.MetaEvents, songLists, events);
    AddSysex(song.SysExColl, songLists, events);
    for (const auto &track : song.Tracks) {
        if (!Sounds(*track))
            continue;
        const TOutDevice *device = library ? track->Device(*library) : nullptr;
        TEventSource source;
        source.Track = track.get();
        source.Port = device ? device->DevPort : -1;
        if (library)
            source.VolumeController = track->CtrlNumberByName(*library, "Volume", DefaultVolumeController);
        TPlayTrack played;
        played.TrackNr = track->TrackNr;
        played.Port = source.Port;
        played.Channel = track->MidiChannel & 0x0F;
        if (library)
            played.Setup = TrackSetup(*track, *library, source.VolumeController);
        // A sounding track gets its entry even when it has no events, so its setup is still there.
        snapshot->Tracks.push_back(std::move(played));
        for (int i = 0; i < track->Parts->Count(); ++i) {
            const TPart &part = *track->Parts->Part(i);
            if (part.Condition == HidePart)
                continue;
            // Ticks in a part count from its start. A part from 960 to 2880 has offset 960 and
            // last tick 1920, so its event at tick 1920 lands on 2880.
            source.Offset = part.PartStart;
            source.LastTick = int64_t(part.PartEnd) - part.PartStart;
            AddMetas(*part.Metas, source, events);
            AddSysex(*part.Sysex, source, events);
            // Controllers must be added before notes. Both are channel events, and the stable sort
            // keeps this order within a tick, so a part's controller comes before its note at the
            // same tick.
            AddChannelMessages(*part.Ctrls, source, events);
            AddChannelMessages(*part.Notes, source, events);
        }
    }
    // Sorts by tick, then by the order of the kinds. The sort must be stable, since events equal
    // in both rely on the order in which they were added.
    std::stable_sort(events.begin(), events.end(), [](const TPlayEvent &a, const TPlayEvent &b) {
        return a.Tick != b.Tick ? a.Tick < b.Tick : a.Kind < b.Kind;
    });
    return snapshot;
}
