/*
 * Turns a raw recording into events in the parts of a song. PrepareTake filters the events, moves
 * them to song ticks and sorts them into one share or one per channel. FindRecordTarget then
 * chooses a place without changing the song, ApplyRecordTarget lengthens or creates the part, and
 * MergeTake tidies the share and adds it. TakeOverRecording runs these steps in that order and
 * gives each further share a new part on an unused track. Shares keep absolute song ticks until
 * MergeTake subtracts the part's start.
 */
#include "document/recordtake.h"

#include "document/song.h"
#include "song/instruments/instrlib.h"
#include "song/partkinds.h"

#include <algorithm>
#include <bitset>
#include <cmath>

namespace {

constexpr uint8_t StandardVolumeController = 7;
constexpr uint8_t PairedVelocity = 80;

// The filter holds one bit per status byte from 0x80 up: 0x91 is bit 17, so byte 2, bit 1. A null
// filter passes every status byte, and values below 0x80 fail with or without a filter.
bool Passes(const TStatusFilter *filter, uint8_t status)
{
    if (!filter || status < 0x80)
        return status >= 0x80;
    const int bit = status - 0x80;
    return ((*filter)[size_t(bit / 8)] >> (bit % 8)) & 1;
}

bool IsNoteStatus(uint8_t status)
{
    return status >= 0x80 && status < 0xA0;
}

// Walks the live collection, so the callback must not add to it or delete from it. Callers that
// need to do so gather their changes first.
template <class F>
void ForEachMsg(const TMidiCounterColl &coll, F f)
{
    for (const TMidiCounter *c : coll)
        for (int j = 0; j < c->Msgs.Count(); ++j)
            f(c->Tick, *c->Msgs.Msg(j));
}

// Every note-off gets a note-on: one without gets it at the frame's start.
void PairNoteOffs(TMidiCounterColl &notes, int32_t frameStart)
{
    // One bit per channel and key, set while a note is sounding.
    std::array<std::bitset<128>, 16> open;
    std::vector<TTimedMsg> added;
    ForEachMsg(notes, [&](int32_t, const TMidiMsg &m) {
        const uint8_t channel = m.Status & 0x0F, key = m.Data1 & 0x7F;
        // A note-on with velocity 0 counts as a note-off, so it falls through to the branches
        // below.
        if ((m.Status & 0xF0) == 0x90 && m.Data2 > 0) {
            open[channel].set(key);
        } else if (open[channel].test(key)) {
            open[channel].reset(key);
        } else {
            // The key was already down when recording began. With frameStart 1920, a lone note-off
            // at 2000 gets a note-on at 1920 with velocity 80.
            added.push_back({frameStart, uint8_t(0x90 | channel), key, PairedVelocity, 0});
        }
    });
    for (const TTimedMsg &m : added)
        notes.AddMsg(m.Tick, m.Status, m.Data1, m.Data2, 0, nullptr);
}

// An empty collection gives NoTick, which is above any prepared tick, so it drops out of a
// std::min.
int32_t FirstOf(const TMidiCounterColl &coll)
{
    return coll.Empty() ? NoTick : coll.Counter(0)->Tick;
}

// The counterpart for std::max: an empty collection gives 0 and cannot raise the result.
int32_t LastOf(const TMidiCounterColl &coll)
{
    return coll.Empty() ? 0 : coll.Counter(coll.Count() - 1)->Tick;
}

// The messages of one channel, without the channel in their status.
template <class Coll>
std::unique_ptr<Coll> ChannelShare(const TMidiCounterColl &source, int channel)
{
    auto share = std::make_unique<Coll>();
    ForEachMsg(source, [&](int32_t tick, const TMidiMsg &m) {
        // A negative channel takes the messages of all channels.
        if (channel < 0 || (m.Status & 0x0F) == channel)
            share->AddMsg(tick, uint8_t(m.Status & 0xF0), m.Data1, m.Data2, 0, nullptr);
    });
    return share;
}

// Bit n stands for channel n, so status 0x92 sets bit 2.
uint16_t ChannelsOf(const TMidiCounterColl &coll)
{
    uint16_t channels = 0;
    ForEachMsg(coll, [&](int32_t, const TMidiMsg &m) { channels |= uint16_t(1u << (m.Status & 0x0F)); });
    return channels;
}

// The end tick belongs to the range, hence end + 1. With bars of 1920 ticks, 0 to 3839 compares
// the bars at 3840 and 0 and gives 2. The result is at least 1.
int32_t BarCount(const TTapeSong &song, int32_t start, int32_t end)
{
    return std::max(1, song.TaktArtList.BarAtTick(end + 1) - song.TaktArtList.BarAtTick(start));
}

int32_t LastEventTick(const TChannelTake &share)
{
    int32_t last = std::max(LastOf(*share.Notes), LastOf(*share.Ctrls));
    if (share.Sysex && !share.Sysex->Empty())
        last = std::max(last, share.Sysex->Last()->Tick);
    return last;
}

// Merges one share into its part (the further steps of the take-over).
void MergeShare(TTapeSong &song, int trackNr, TPart &part, TChannelTake &share, const TPreparedTake &take,
                const TTakeOverOptions &options)
{
    const bool occupied = !part.RangeIsEmpty(take.FirstTick, take.LastTick + 1, true);
    // The callback is asked only when the range holds something. Without a callback, or on a
    // refusal, the old events stay and the take is mixed in.
    const bool replace = occupied && options.ReplaceExisting && options.ReplaceExisting();
    // Must run before events are removed or added. For a lengthened part this is the second call,
    // as ApplyRecordTarget has already made one.
    if (options.Hooks.BeforePartChange)
        options.Hooks.BeforePartChange(trackNr, part);
    if (replace)
        ClearPartRange(part, take.FirstTick, take.LastTick);
    // With a negative channel the track keeps its volume, program and MIDI channel.
    if (share.Channel >= 0) {
        if (options.Hooks.BeforeTrackChange)
            options.Hooks.BeforeTrackChange(trackNr);
        ApplyTakeVolumeAndProgram(song, options.Library, trackNr, *share.Ctrls);
        song.Track(trackNr)->MidiChannel = uint8_t(share.Channel);
    }
    MergeTake(song, trackNr, part, share, take, options.Settings);
}

} // namespace

std::optional<TPreparedTake> PrepareTake(const TTapeSong &song, const TRecordedTake &take, int32_t recordStart,
                                         const TTakeSettings &settings, const TStatusFilter *filter)
{
    // The latency in ticks at the tempo the recording started with.
    int64_t latency = 0;
    // 10 ms at tempo 120 and 480 ticks per quarter is 10 * 120 * 480 / 60000 = 9.6, rounded to 10
    // ticks.
    if (settings.CompensateLatency && settings.LatencyMs > 0)
        latency = std::llround(double(settings.LatencyMs) * song.TempoAt(recordStart) * song.ppQTickerRes / 60000.0);
    auto songTick = [&](int32_t takeTick) {
        const int64_t tick = int64_t(recordStart) + takeTick - latency;
        // Latency can push an event before the recording: start 1920, take tick 4 and latency 10
        // give 1914, which becomes 1920. The upper limit keeps events below the NoTick marker that
        // FirstOf uses.
        return int32_t(std::clamp<int64_t>(tick, recordStart, NoTick - 1));
    };

    auto notes = std::make_unique<TNoteCounterColl>();
    auto ctrls = std::make_unique<TCtrlCounterColl>();
    auto sysex = std::make_unique<TSysexCounterColl>();
    std::vector<TTimedMsg> timed;
    // Notes, unlike the controllers and sysex below, are not tested for a negative tick. One
    // played just before the start is moved onto it.
    for (const TRecordedEvent &e : take.Notes)
        if (IsNoteStatus(e.Status) && Passes(filter, e.Status))
            timed.push_back({songTick(e.Tick), e.Status, e.Data1, e.Data2, 0});
    notes->AddMsgsInTickOrder(timed);
    // Has to come before FirstTick is worked out, since an added note-on at recordStart can become
    // the earliest event.
    PairNoteOffs(*notes, recordStart);
    timed.clear();
    for (const TRecordedEvent &e : take.Controllers)
        if (e.Tick >= 0 && e.Status >= 0xA0 && e.Status < 0xF0 && Passes(filter, e.Status))
            timed.push_back({songTick(e.Tick), e.Status, e.Data1, e.Data2, 0});
    ctrls->AddMsgsInTickOrder(timed);
    for (const TRecordedSysex &e : take.Sysex)
        if (e.Tick >= 0 && e.Bytes.size() >= 2 && Passes(filter, 0xF0))
            sysex->AddSysex(songTick(e.Tick), TSysexMsg::CreateFromBytes(e.Bytes.data(), int32_t(e.Bytes.size())),
                            false);
    // Past this point there is at least one event, so a returned take has at least one share.
    // TakeOverRecording relies on that when it takes the front one.
    if (notes->Empty() && ctrls->Empty() && sysex->Empty())
        return std::nullopt;

    TPreparedTake prepared;
    prepared.FirstTick = std::min(FirstOf(*notes), FirstOf(*ctrls));
    prepared.LastTick = std::max(LastOf(*notes), LastOf(*ctrls));
    if (!sysex->Empty()) {
        prepared.FirstTick = std::min(prepared.FirstTick, sysex->First()->Tick);
        prepared.LastTick = std::max(prepared.LastTick, sysex->Last()->Tick);
    }
    const TTaktArtListe &map = song.TaktArtList;
    int32_t bar = 0, barStart = 0;
    map.SnapTick(prepared.FirstTick, true, bar, prepared.StartTick);
    // The smaller tick is used so that FirstBar still covers the first event if snapping put
    // StartTick after it.
    map.TickToBar(std::min(prepared.FirstTick, prepared.StartTick), prepared.FirstBar, barStart);
    map.TickToBar(prepared.LastTick, bar, barStart);
    // EndBar and EndTick are exclusive. With bars of 1920 ticks, a last event at 5000 gives
    // EndTick 5760.
    prepared.EndBar = bar + 1;
    prepared.EndTick = map.BarToTick(prepared.EndBar);

    // Controllers are counted only when there are no notes. Notes on one channel with controllers
    // on another are therefore not split for their channel count.
    int channelCount = notes->CountNoteChannels();
    if (channelCount == 0)
        channelCount = ctrls->CountChannels();
    prepared.ChannelCoded = channelCount >= 2 || notes->HasVelocityCoding();
    if (!prepared.ChannelCoded) {
        TChannelTake whole;
        whole.Notes = ChannelShare<TNoteCounterColl>(*notes, -1);
        whole.Notes->NormalizeNoteStatus();
        whole.Ctrls = ChannelShare<TCtrlCounterColl>(*ctrls, -1);
        whole.Sysex = std::move(sysex);
        prepared.Channels.push_back(std::move(whole));
        return prepared;
    }
    // A channel with controllers but no notes still gets a share, and so a track of its own.
    const uint16_t channels = ChannelsOf(*notes) | ChannelsOf(*ctrls);
    for (int channel = 0; channel < 16; ++channel) {
        if (!(channels & (1u << channel)))
            continue;
        TChannelTake share;
        share.Channel = channel;
        share.Notes = ChannelShare<TNoteCounterColl>(*notes, channel);
        share.Notes->NormalizeNoteStatus();
        share.Notes->RepairNotes(0, prepared.StartTick, NoTick);
        share.Ctrls = ChannelShare<TCtrlCounterColl>(*ctrls, channel);
        // Sysex carries no channel in its status, so all of it goes to the first share. The others
        // get an empty collection, not a null pointer.
        share.Sysex = prepared.Channels.empty() ? std::move(sysex) : std::make_unique<TSysexCounterColl>();
        prepared.Channels.push_back(std::move(share));
    }
    return prepared;
}

TRecordTarget FindRecordTarget(const TTapeSong &song, const TRecordQuery &query, const TPreparedTake &take)
{
    const int track = query.Track == -1 ? query.CurrentTrack : query.Track;
    const int32_t first = take.StartTick;
    // Part ends are inclusive, while EndTick is the start of the next bar.
    const int32_t last = take.EndTick - 1;
    TRecordTarget target;
    TPart *current = query.CurrentPart;
    // The current part is used only if the note editor shows, its track is the wanted one, and it
    // starts no later than the take.
    if (track != -1 && current && query.NoteEditorShown && query.CurrentTrack == track &&
        song.PartInTrack(track, current) && current->PartStart <= first) {
        target.Track = track;
        target.Part = current;
        if (current->PartEnd >= last) {
            target.Kind = TRecordTarget::CurrentPart;
            return target;
        }
        const TPart *next = nullptr;
        song.Track(track)->Parts->NextPart(current, next);
        // Lengthening is refused when a following part begins before the take's last tick.
        if (!next || next->PartStart >= last) {
            target.Kind = TRecordTarget::LengthenCurrentPart;
            target.PartStart = current->PartStart;
            target.PartEnd = last;
            return target;
        }
    }
    // Drops the track and part set above when the current part could not be lengthened.
    target = TRecordTarget{};
    const int32_t start = song.TaktArtList.BarToTick(take.FirstBar);
    // The search starts at the wanted track if that is 1 to 63, otherwise at track 1. If it finds
    // nothing, it is repeated from track 1.
    int free = song.FirstFreeTrack(track >= 1 && track <= 63 ? track : 1, start, last + 1);
    if (free == -1)
        free = song.FirstFreeTrack(1, start, last + 1);
    if (free == -1)
        return target;
    target.Kind = TRecordTarget::NewPart;
    target.Track = free;
    target.PartStart = start;
    target.PartEnd = last;
    return target;
}

// Returns the part to merge into, or null if the track is missing, the kind is None or no part
// could be created.
TPart *ApplyRecordTarget(TTapeSong &song, const TRecordTarget &target, int channel, const TTakeHooks &hooks)
{
    TTrackHeader *track = song.Track(target.Track);
    if (!track)
        return nullptr;
    switch (target.Kind) {
    case TRecordTarget::None:
        return nullptr;
    case TRecordTarget::CurrentPart:
        return target.Part;
    case TRecordTarget::LengthenCurrentPart:
        if (hooks.BeforePartChange)
            hooks.BeforePartChange(target.Track, *target.Part);
        target.Part->PartEnd = target.PartEnd;
        // Counted after PartEnd is set, so that the bar count and the length agree.
        target.Part->TaktNum = BarCount(song, target.Part->PartStart, target.PartEnd);
        return target.Part;
    case TRecordTarget::NewPart:
        break;
    }
    // Only an unused track is set up, with the share's channel or, if that is negative, a free
    // one. A track in use keeps its settings here.
    if (track->Condition & NTC_None) {
        if (hooks.BeforeTrackChange)
            hooks.BeforeTrackChange(target.Track);
        const uint8_t trackChannel = channel >= 0 ? uint8_t(channel) : song.FreeMidiChannel();
        track->Setup("Rec", 2, trackChannel, 0, 100, 0, nullptr, true);
    }
    int index = -1;
    TPart *part = track->CreatePart("Rec", target.PartStart, target.PartEnd, song.BeatStyle,
                                    BarCount(song, target.PartStart, target.PartEnd),
                                    song.TaktArtList.BarAtTick(target.PartStart) - 1, index);
    if (part && hooks.PartCreated)
        hooks.PartCreated(target.Track, *part);
    return part;
}

// Both ends are inclusive song ticks. A note goes if it starts in the range, together with its
// note-off wherever that lies. With PartStart 0 and range 1920 to 3839, a note from 3800 to 4000
// goes, and one from 1900 to 2000 stays.
void ClearPartRange(TPart &part, int32_t from, int32_t to)
{
    const int64_t low = int64_t(from) - part.PartStart, high = int64_t(to) - part.PartStart;
    struct TNote {
        int32_t Tick;
        uint8_t Key;
    };
    std::vector<TNote> starts;
    ForEachMsg(*part.Notes, [&](int32_t tick, const TMidiMsg &m) {
        if (tick >= low && tick <= high && m.EffectiveStatus() == 0x90)
            starts.push_back({tick, m.Data1});
    });
    for (const TNote &note : starts) {
        const TMidiMsg *off = nullptr;
        int32_t offTick = 0;
        // The note-off is looked up before the note-on is deleted, because the search starts from
        // the note's own tick.
        const bool ended = part.Notes->FindNextMsg(0x80, note.Key, note.Tick, off, offTick) == 1;
        part.Notes->DeleteMsgsAt(note.Tick, 0x90, note.Key, -1);
        if (ended)
            part.Notes->DeleteMsgsAt(offTick, 0x80, note.Key, -1);
    }
    // Ticks are gathered first so that deleting does not disturb the walk. Each deletion takes the
    // whole counter at that tick.
    std::vector<int32_t> ticks;
    for (const TMidiCounter *c : *part.Ctrls)
        if (c->Tick >= low && c->Tick <= high)
            ticks.push_back(c->Tick);
    for (int32_t tick : ticks)
        part.Ctrls->DeleteCounterAt(tick);
}

// Moves note starts to the grid and keeps note lengths. At 480 ticks per quarter the grid is 240
// for mode 0, 120 for mode 1, 160 for mode 2 and 480 otherwise.
void QuantizeTake(const TTapeSong &song, const TPart &part, TMidiCounterColl &notes, int32_t mode)
{
    const int32_t quarter = std::max(1, song.ppQTickerRes);
    int32_t grid = quarter;
    switch (mode) {
    case 0: grid = quarter / 2; break;
    case 1: grid = quarter / 4; break;
    case 2: grid = quarter / 2 * 2 / 3; break;
    default: break;
    }
    grid = std::max(1, grid);
    // The loop's message references point into this copy, so it must outlive the rebuilding of the
    // cleared collection.
    const std::unique_ptr<TMidiCounterColl> played = TMidiCounterColl::CreateCopy(notes);
    notes.ClearItems();
    for (const TMidiCounter *c : *played)
        for (int j = 0; j < c->Msgs.Count(); ++j) {
            const TMidiMsg &on = *c->Msgs.Msg(j);
            if (on.EffectiveStatus() != 0x90)
                continue;
            const TMidiMsg *off = nullptr;
            int32_t offTick = 0;
            // A note without a note-off is not carried over, which is why MergeTake calls
            // RepairNotes beforehand.
            if (played->FindNextMsg(0x80, on.Data1, c->Tick, off, offTick) != 1)
                continue;
            // The grid counts from the part's start. With PartStart 1920 and grid 240, a note at
            // 2050 is 0.54 steps in and moves to 2160. In the default rounding mode halves go to
            // the even step, so 2040 moves back to 1920.
            const double steps = double(int64_t(c->Tick) - part.PartStart) / grid;
            const int64_t start = part.PartStart + int64_t(std::nearbyint(steps)) * grid;
            const int32_t s = int32_t(std::max<int64_t>(start, 0));
            // A note from 2050 to 2150 that moves to 2160 ends at 2260. The length is at least one
            // tick.
            const int32_t e = s + std::max(1, offTick - c->Tick);
            TMidiMsg *placedOn = nullptr, *placedOff = nullptr;
            notes.PlaceNote(s, e, 0x90, on.Data1, on.Data2, off->Data2, on.Flags, off->Flags, placedOn, placedOff,
                            true, on.Attributes.get(), off->Attributes.get());
        }
}

void ApplyTakeVolumeAndProgram(TTapeSong &song, const TInstrLib *library, int trackNr, const TMidiCounterColl &ctrls)
{
    TTrackHeader *track = song.Track(trackNr);
    if (!track)
        return;
    // The volume controller is looked up by name for this track, with controller 7 as the fallback
    // and as the answer without a library.
    const uint8_t volume = library ? track->CtrlNumberByName(*library, "Volume", StandardVolumeController)
                                   : StandardVolumeController;
    bool volumeSet = false, programSet = false;
    ForEachMsg(ctrls, [&](int32_t, const TMidiMsg &m) {
        const uint8_t kind = m.Status & 0xF0;
        // Only the first volume and the first program change set the track header. Later ones take
        // effect just as events in the part.
        if (kind == 0xB0 && m.Data1 == volume && !volumeSet) {
            track->HdrVolume = track->CurVolume = m.Data2;
            volumeSet = true;
        } else if (kind == 0xC0 && !programSet) {
            // Set even when no device is found, so a later program change is not tried instead.
            programSet = true;
            if (const TOutDevice *device = library ? track->OutDevice(*library) : nullptr)
                track->AssignInstrumentFromProgram(m.Data1, *device);
        }
    });
}

void MergeTake(TTapeSong &song, int trackNr, TPart &part, TChannelTake &share, const TPreparedTake &take,
               const TTakeSettings &settings)
{
    TMidiCounterColl &notes = *share.Notes;
    if (settings.RemoveShortNotes)
        notes.RemoveShortNotes(settings.ShortNoteKind != 0);
    // The repair comes after short notes are removed and before quantizing, which needs complete
    // note pairs.
    notes.RepairNotes(0, take.StartTick, take.EndTick);
    if (settings.Quantize)
        QuantizeTake(song, part, notes, settings.QuantizeMode);
    const TTrackHeader *track = song.Track(trackNr);
    if (track && track->KeyTyp == 1)
        notes.AssignVoicesBySplit(0, track->SplitKey);

    // Measured after quantizing, because rounding up can push a note past the part's end.
    const int32_t last = LastEventTick(share);
    if (last > part.PartEnd) {
        int32_t bar = 0, snapped = 0;
        song.TaktArtList.SnapTick(last, false, bar, snapped);
        int32_t end = song.TaktArtList.BarToTick(bar + 1) - 1;
        // Snapping may have landed in an earlier bar. The part then ends with the bar that holds
        // the last event: with bars of 1920 ticks, 5000 gives 5759.
        if (end < last)
            end = song.TaktArtList.BarToTick(song.TaktArtList.BarAtTick(last) + 1) - 1;
        part.PartEnd = end;
        part.TaktNum = BarCount(song, part.PartStart, end);
    }
    // Events are stored relative to the part: with PartStart 1920, tick 2160 becomes 240. Anything
    // earlier than the part lands on 0.
    auto partTick = [&](int32_t tick) { return std::max(0, tick - part.PartStart); };
    ForEachMsg(*share.Ctrls, [&](int32_t tick, const TMidiMsg &m) {
        part.Ctrls->AddMsg(partTick(tick), m.Status, m.Data1, m.Data2, m.Flags, m.Attributes.get());
    });
    ForEachMsg(notes, [&](int32_t tick, const TMidiMsg &m) {
        part.Notes->AddMsg(partTick(tick), m.Status, m.Data1, m.Data2, m.Flags, m.Attributes.get());
    });
    if (share.Sysex)
        for (const TSysexCounter *e : *share.Sysex)
            if (e->Msg)
                part.Sysex->AddSysex(partTick(e->Tick), TSysexMsg::CreateCopy(*e->Msg), false);
}

TTakeResult TakeOverRecording(TTapeSong &song, const TRecordedTake &take, int32_t recordStart,
                              const TTakeOverOptions &options)
{
    std::optional<TPreparedTake> prepared = PrepareTake(song, take, recordStart, options.Settings, options.Filter);
    if (!prepared)
        return TTakeResult::NothingRecorded;
    const TRecordTarget target = FindRecordTarget(song, options.Query, *prepared);
    // Nothing in the song has been changed up to here.
    if (target.Kind == TRecordTarget::None)
        return TTakeResult::NoTrackFree;
    TChannelTake &first = prepared->Channels.front();
    TPart *part = ApplyRecordTarget(song, target, first.Channel, options.Hooks);
    if (!part)
        return TTakeResult::NoTrackFree;
    MergeShare(song, target.Track, *part, first, *prepared, options);

    TTakeResult result = TTakeResult::TakenOver;
    for (size_t i = 1; i < prepared->Channels.size(); ++i) {
        TChannelTake &share = prepared->Channels[i];
        TRecordTarget further;
        further.Kind = TRecordTarget::NewPart;
        // Asked anew on each pass, after the earlier shares have taken their tracks. The search
        // starts behind the first share's track and then wraps to track 1.
        further.Track = song.NextUnusedTrack(target.Track + 1);
        if (further.Track == -1)
            further.Track = song.NextUnusedTrack(1);
        // Further parts cover the take's own bars, even if the first share went into an existing
        // part that starts earlier.
        further.PartStart = song.TaktArtList.BarToTick(prepared->FirstBar);
        further.PartEnd = prepared->EndTick - 1;
        TPart *own = further.Track == -1 ? nullptr : ApplyRecordTarget(song, further, share.Channel, options.Hooks);
        if (!own) {
            // Shares already merged stay in the song and the remaining ones are still tried.
            // NoTrackFree can therefore also mean that only some of the channels were taken over.
            result = TTakeResult::NoTrackFree;
            continue;
        }
        MergeShare(song, further.Track, *own, share, *prepared, options);
    }
    return result;
}
