/*
 * Turns one bar of a song, repeated, into a byte stream of timed records, one bank for each
 * FillBank call. Prepare must run first: it sets the tempo, chords and loop markers and puts the
 * actions into a list sorted by NextTick. FillBank then keeps taking the front action, lets Emit
 * write its records, asks Next for the following tick and sorts it in again. The actions share
 * ScheduleMs and LastTick: the first moves on by the distance from the second, so play-out time
 * keeps growing while the loop end sends the ticks back through Relocate.
 */
#include "styles/model/stylepreview.h"

#include "document/song.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/partkinds.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t PreviewPasses = 99;
constexpr double PreviewLeadMs = 50;
constexpr uint16_t ChordNoteFlag = 1u << 10;
constexpr uint16_t NextChordFlag = 1u << 11;
constexpr uint16_t ChromaticFlag = 1u << 13;

// Lowest byte first whatever the machine's own byte order: 0x0180 goes out as 80 01 00 00, and
// GetWord32 puts it together the same way.
void PutWord32(std::vector<uint8_t> &bank, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        bank.push_back(uint8_t(value >> shift));
}

uint32_t GetWord32(const std::vector<uint8_t> &bank, size_t pos)
{
    return uint32_t(bank[pos]) | uint32_t(bank[pos + 1]) << 8 | uint32_t(bank[pos + 2]) << 16 |
           uint32_t(bank[pos + 3]) << 24;
}

// The ten bytes that open a record: time at offset 0, tick at 4, port at 8, kind at 9.
// ReadPreviewHead reads by these offsets, so the two must change together.
void PutHead(std::vector<uint8_t> &bank, uint32_t time, int32_t tick, uint8_t port, uint8_t kind)
{
    PutWord32(bank, time);
    PutWord32(bank, uint32_t(tick));
    bank.push_back(port);
    bank.push_back(kind);
}

// Whole octaves keep the note's name: 130 becomes 118 and -3 becomes 9.
uint8_t FoldPreviewKey(int32_t key)
{
    while (key > 127)
        key -= 12;
    while (key < 0)
        key += 12;
    return uint8_t(key);
}

// ---- Actions ----

class TActionMarker final : public TActionObject {
public:
    bool Start(TStylePreview &, int32_t tick) override
    {
        NextTick = tick;
        return true;
    }
    bool Next(TStylePreview &preview, int32_t tick) override
    {
        // At least one tick, because a step of 0 would put the marker back at the same tick and
        // FillBank would never get past it. At 120 beats a minute and 96 ticks a quarter a tick
        // lasts 5.208 ms, so the step is 19 ticks.
        NextTick = tick + std::max<int32_t>(1, int32_t(std::nearbyint(100.0 / preview.MsPerTick)));
        return true;
    }
    bool Emit(TStylePreview &preview, std::vector<uint8_t> &bank, uint8_t) override
    {
        preview.AdvanceTo(NextTick);
        WritePositionRecord(bank, preview.TimeNow(), NextTick);
        preview.LastTick = NextTick;
        return true;
    }
};

class TActionPlayStruct final : public TActionObject {
public:
    // An index outside the markers parks the action at NoTick and returns false; FillBank then
    // moves it to the back and Relocate leaves it out.
    bool SetIndex(TStylePreview &preview, int index)
    {
        markerIndex_ = index;
        if (index < 0 || index >= preview.PlayStruct.Count()) {
            NextTick = NoTick;
            return false;
        }
        NextTick = preview.PlayStruct.Marker(index).Tick;
        return true;
    }
    bool Start(TStylePreview &preview, int32_t) override { return SetIndex(preview, 0); }
    bool Next(TStylePreview &preview, int32_t) override { return SetIndex(preview, markerIndex_ + 1); }
    bool Emit(TStylePreview &preview, std::vector<uint8_t> &bank, uint8_t) override;

private:
    int markerIndex_ = 0;
};

class TActionMidiTrack final : public TActionObject {
public:
    void Init(const TTrackHeader *track, uint8_t generatorType)
    {
        track_ = track;
        generatorType_ = generatorType;
        partIndex_ = noteIndex_ = ctrlIndex_ = sysexIndex_ = 0;
        NextTick = 0;
    }
    bool Start(TStylePreview &, int32_t tick) override { return Find(tick); }
    // Find takes in its start tick, so the step of one keeps the events just emitted from being
    // found again.
    bool Next(TStylePreview &, int32_t tick) override { return Find(tick + 1); }
    bool Emit(TStylePreview &preview, std::vector<uint8_t> &bank, uint8_t port) override;

private:
    // The part index doubles as an off mark: Find sets it to -1 when the track cannot play, and
    // the track then stays silent until Init puts it back to 0.
    bool Plays() const
    {
        return track_ && (track_->Condition == 0 || track_->Condition == NTC_BoostTrack) && partIndex_ >= 0 &&
               partIndex_ < track_->Parts->Count();
    }
    bool Find(int32_t from);
    void WriteCounter(TStylePreview &preview, std::vector<uint8_t> &bank, uint8_t port, const TPart &part,
                      const TMidiCounterColl &list, int index, bool notes) const;

    const TTrackHeader *track_ = nullptr;
    uint8_t generatorType_ = 0;
    int partIndex_ = 0;
    int noteIndex_ = 0;
    int ctrlIndex_ = 0;
    int sysexIndex_ = 0;
};

bool TActionMidiTrack::Find(int32_t from)
{
    if (!Plays()) {
        partIndex_ = noteIndex_ = ctrlIndex_ = sysexIndex_ = -1;
        NextTick = NoTick;
        return false;
    }
    const TPartList &parts = *track_->Parts;
    // Each search gets its own copy of the start tick and overwrites it with its hit, so one
    // search does not move the start of the next.
    int32_t noteTick = from, ctrlTick = from, sysexTick = from;
    int notePart = 0, ctrlPart = 0, sysexPart = 0;
    parts.FindNextNote(noteTick, noteIndex_, notePart);
    parts.FindNextCtrl(ctrlTick, ctrlIndex_, ctrlPart);
    parts.FindNextSysex(sysexTick, sysexIndex_, sysexPart);
    bool note = false, ctrl = false, sysex = false;
    if (notePart < ctrlPart) {
        (notePart < sysexPart ? note : sysex) = true;
    } else {
        note = true;
        (ctrlPart < sysexPart ? ctrl : sysex) = true;
    }
    int32_t best = NoTick;
    int bestPart = NoTick;
    if (note) {
        best = noteTick;
        bestPart = notePart;
    }
    // A tie leaves the note's part chosen; Emit still writes a controller counter of that part due
    // at the same tick.
    if (ctrl && ctrlTick < best) {
        best = ctrlTick;
        bestPart = ctrlPart;
    }
    if (sysex && sysexTick < best) {
        best = sysexTick;
        bestPart = sysexPart;
    }
    NextTick = best;
    partIndex_ = bestPart;
    return NextTick != NoTick;
}

void TActionMidiTrack::WriteCounter(TStylePreview &preview, std::vector<uint8_t> &bank, uint8_t port,
                                    const TPart &part, const TMidiCounterColl &list, int index, bool notes) const
{
    // Notes and controllers are searched separately, so this index may point at a counter that is
    // due later or lies in another part. Only one that falls on NextTick is written: in a part
    // starting at 384, a counter at 96 matches tick 480.
    if (index < 0 || index >= list.Count())
        return;
    const TMidiCounter &counter = *list.Counter(index);
    if (part.PartStart + counter.Tick != NextTick)
        return;
    const auto channel = uint8_t(track_->MidiChannel & 0x0F);
    const auto trackNr = track_->TrackNr;
    const uint32_t time = preview.TimeNow();
    // Prepare keeps generator types for the first five tracks and 0 for the rest, so tracks from 6
    // on play their keys as stored.
    const bool harmony = preview.Harmonise && generatorType_ >= 2 && generatorType_ <= 4;
    for (int i = 0; i < counter.Msgs.Count(); ++i) {
        const TMidiMsg &msg = *counter.Msgs.Msg(i);
        const uint8_t kind = msg.Status & 0xF0;
        const auto status = uint8_t(kind | channel);
        if (!notes || !harmony || (kind != 0x80 && kind != 0x90)) {
            WriteMidiRecord(bank, time, NextTick, port, status, msg.Data1, msg.Data2, trackNr);
            continue;
        }
        // The note-on the message belongs to decides its keys.
        const TMidiMsg *on = &msg;
        // A note-on with velocity 0 ends a note too. An ending message takes key and flags from
        // the note-on it closes, so both map to the same sounding key and no note is left hanging.
        if (kind == 0x80 || msg.Data2 == 0) {
            // Its own note-on: earlier in this counter, else before this tick;
            // a note-on of the key after it at this tick starts the next note.
            on = nullptr;
            for (int j = i - 1; j >= 0 && !on; --j) {
                const TMidiMsg &earlier = *counter.Msgs.Msg(j);
                if ((earlier.Status & 0xF0) == 0x90 && earlier.Data2 > 0 && earlier.Data1 == msg.Data1)
                    on = &earlier;
            }
            int32_t onTick = 0;
            if (!on && list.FindPrev(0x90, msg.Data1, -1, counter.Tick - 1, on, onTick) != 1)
                on = nullptr;
        }
        // Without its note-on there are no flags to map by, so the message keeps its stored key.
        if (!on) {
            WriteMidiRecord(bank, time, NextTick, port, status, msg.Data1, msg.Data2, trackNr);
            continue;
        }
        const TPreviewNote mapped = MapPreviewNote(on->Data1, generatorType_, preview.Current, preview.Next, on->Flags);
        WriteMidiRecord(bank, time, NextTick, port, status, mapped.Key, msg.Data2, trackNr);
        // The tones follow from the note-on's key and flags, so while Current and Next stay the
        // same the note-off ends the very tones that the note-on started.
        if (generatorType_ == 4 && (on->Flags & ChordNoteFlag))
            for (uint8_t added : mapped.Added)
                if (added != 0)
                    WriteMidiRecord(bank, time, NextTick, port, status, added, msg.Data2, trackNr);
    }
}

bool TActionMidiTrack::Emit(TStylePreview &preview, std::vector<uint8_t> &bank, uint8_t port)
{
    if (!Plays())
        return true;
    preview.AdvanceTo(NextTick);
    const TPart &part = *track_->Parts->Part(partIndex_);
    WriteCounter(preview, bank, port, part, *part.Notes, noteIndex_, true);
    WriteCounter(preview, bank, port, part, *part.Ctrls, ctrlIndex_, false);
    preview.LastTick = NextTick;
    return true;
}

bool TActionPlayStruct::Emit(TStylePreview &preview, std::vector<uint8_t> &bank, uint8_t)
{
    preview.AdvanceTo(NextTick);
    TPlayMarker &marker = preview.PlayStruct.Marker(markerIndex_);
    // Only the end marker makes an Emit return false, which tells FillBank to stop at once and
    // report the last bank.
    if (marker.Kind == TPlayMarker::End) {
        preview.LastTick = NextTick;
        PutHead(bank, preview.TimeNow(), NextTick, 0, prEnd);
        preview.EndWritten = true;
        return false;
    }
    // Count starts at 99 and drops before the test, so 98 jumps back give 99 passes. The last time
    // it reaches 0, and the end marker follows.
    if (marker.Kind == TPlayMarker::LoopEnd && --marker.Count > 0) {
        const int target = marker.Target;
        NextTick = preview.PlayStruct.Marker(target).Tick;
        // Only the tick goes back, not ScheduleMs. The next AdvanceTo counts from the loop start,
        // so at 5.208 ms a tick a bar of 384 ticks adds 2000 ms on each pass and the jump itself
        // takes no time.
        preview.LastTick = NextTick;
        // The loop start's own Target is 0, the marker before it: FillBank calls Next right after
        // this Emit, and that steps on to index 1, the loop start.
        preview.Relocate(NextTick, preview.PlayStruct.Marker(target).Target);
        return true;
    }
    preview.LastTick = NextTick;
    return true;
}

} // namespace

// ---- Records ----

TPreviewRecord ReadPreviewHead(const std::vector<uint8_t> &bank, size_t pos)
{
    return {GetWord32(bank, pos), int32_t(GetWord32(bank, pos + 4)), bank[pos + 8], bank[pos + 9]};
}

void WriteMidiRecord(std::vector<uint8_t> &bank, uint32_t time, int32_t tick, uint8_t port, uint8_t status,
                     uint8_t data1, uint8_t data2, uint8_t track)
{
    PutHead(bank, time, tick, port, prMidi);
    bank.push_back(status);
    bank.push_back(data1);
    bank.push_back(data2);
    bank.push_back(track);
}

void WritePositionRecord(std::vector<uint8_t> &bank, uint32_t time, int32_t tick)
{
    PutHead(bank, time, tick, 0, prPosition);
}

void WriteBankEndRecord(std::vector<uint8_t> &bank, uint32_t time, int32_t tick)
{
    PutHead(bank, time, tick, 0, prBankEnd);
}

// ---- Play structure ----

void TPlayStruct::Setup(int32_t startTick, int32_t endTick)
{
    markers_.clear();
    markers_.push_back({startTick, TPlayMarker::Start, 0, 0});
    // With the start tick at 0, as Prepare passes it, this lands at index 1. For a bar longer than
    // 0 the later markers go in behind it, so the index kept as the loop end's target stays right.
    // A bar of 384 gives start 0, loop start 0, loop end 384, end 384.
    InsertMarker(0, TPlayMarker::LoopStart, 0, 0);
    const int loopStart = [&] {
        for (int i = 0; i < Count(); ++i)
            if (markers_[size_t(i)].Kind == TPlayMarker::LoopStart)
                return i;
        return 0;
    }();
    InsertMarker(endTick, TPlayMarker::LoopEnd, PreviewPasses, loopStart);
    InsertMarker(endTick, TPlayMarker::End, 0, 0);
    // The end marker goes after the loop end at the same tick.
    for (int i = 0; i + 1 < Count(); ++i)
        if (markers_[size_t(i)].Kind == TPlayMarker::End && markers_[size_t(i + 1)].Kind == TPlayMarker::LoopEnd &&
            markers_[size_t(i)].Tick == markers_[size_t(i + 1)].Tick)
            std::swap(markers_[size_t(i)], markers_[size_t(i + 1)]);
    loopEnd_ = endTick;
}

int TPlayStruct::InsertMarker(int32_t tick, uint8_t kind, int32_t count, int32_t target)
{
    size_t at = 0;
    while (at < markers_.size() &&
           (markers_[at].Tick < tick || (markers_[at].Tick == tick && markers_[at].Kind == TPlayMarker::Start)))
        ++at;
    markers_.insert(markers_.begin() + std::ptrdiff_t(at), TPlayMarker{tick, kind, count, target});
    return int(at);
}

// ---- Pattern notes fitted to the chord ----

TPreviewNote MapPreviewNote(int32_t key, uint8_t generatorType, const TGenChord &current, const TGenChord &next,
                            uint16_t flags)
{
    // The flag picks the chord for the whole note: fitting, root and added tones all use the same
    // one.
    const TGenChord &gen = flags & NextChordFlag ? next : current;
    const TChordSymbolRec &chord = gen.Chord;
    // A chromatic note skips the fitting but is still moved by the chord's root.
    if (!(flags & ChromaticFlag))
        key = MapPatternKeyToChord(key, gen);
    key += chord.Root;
    TPreviewNote note;
    note.Key = FoldPreviewKey(key);
    if (generatorType != 4 || !(flags & ChordNoteFlag) || chord.ExtensionCount > 2)
        return note;
    const int n = chord.ExtensionCount;
    // The tones are built on the key before folding and then folded one by one, so near the top
    // they can land below it: key 120 has its fifth at 127, but a major seventh of 131 becomes
    // 119.
    const int32_t third = key + (chord.Sus4 ? 5 : chord.Minor ? 3 : 4);
    const int32_t fifth = key + 7 + chord.FifthAlteration;
    int32_t seventh = 0;
    // One slot serves four chord members, and the later test wins: major seventh over seventh,
    // over sixth, over ninth.
    if (chord.HasNinth)
        seventh = key + 14 + chord.NinthAlteration;
    if (chord.Sixth)
        seventh = key + 9;
    if (chord.Seventh)
        seventh = key + 10;
    if (chord.MajorSeventh)
        seventh = key + 11;
    const bool plain = !chord.HasEleventh && !chord.HasThirteenth;
    note.Added[0] = FoldPreviewKey(third);
    if (n == 0) {
        // With one extension, minor and seventh set and the fifth unaltered, key 60 gets 63, 67
        // and 70. An eleventh or thirteenth drops the fifth, except in the one-extension case when
        // PowerChord is set.
        note.Added[1] = FoldPreviewKey(fifth);
    } else if (n == 1) {
        note.Added[2] = seventh ? FoldPreviewKey(seventh) : 0;
        if (plain || chord.PowerChord)
            note.Added[1] = FoldPreviewKey(fifth);
    } else {
        note.Added[2] = seventh ? FoldPreviewKey(seventh) : 0;
        if (plain)
            note.Added[1] = FoldPreviewKey(fifth);
        // A major seventh together with an eleventh or thirteenth fills the ninth slot even when
        // the chord has no ninth of its own.
        const bool ninth = chord.HasNinth || (!plain && chord.MajorSeventh);
        if (ninth)
            note.Added[3] = FoldPreviewKey(key + 14 + chord.NinthAlteration);
    }
    return note;
}

// ---- The producer ----

TStylePreview::TStylePreview(const TTapeSong &song) : Song(song)
{
    // owned_ keeps the objects alive and the other pointers only refer to them. They stay valid
    // while owned_ grows, since the vector moves the unique_ptrs and not the objects.
    owned_.push_back(std::make_unique<TActionMarker>());
    marker_ = owned_.back().get();
    owned_.push_back(std::make_unique<TActionPlayStruct>());
    play_ = owned_.back().get();
    for (auto &track : tracks_) {
        owned_.push_back(std::make_unique<TActionMidiTrack>());
        track = owned_.back().get();
    }
}

TStylePreview::~TStylePreview() = default;

// LastTick must still hold the old tick here. The step may be negative: when Prepare starts at
// tick 96, the start markers at tick 0 take 96 ticks off and the first action at 96 adds them
// again.
void TStylePreview::AdvanceTo(int32_t tick)
{
    ScheduleMs += double(tick - LastTick) * MsPerTick;
}

uint32_t TStylePreview::TimeNow() const
{
    // Fractions are cut only here, so they add up in ScheduleMs instead of getting lost. The floor
    // at 0 comes before the cast because converting a negative double such as -450 to unsigned is
    // undefined.
    return uint32_t(std::max(0.0, std::trunc(ScheduleMs)));
}

void TStylePreview::InsertSorted(TActionObject *action)
{
    // Among equal ticks the latest one in comes first. A track that reaches the loop end's tick
    // after the play action was sorted in there is therefore emitted before the jump back.
    const auto at = std::find_if(actions_.begin(), actions_.end(),
                                 [&](const TActionObject *a) { return a->NextTick >= action->NextTick; });
    actions_.insert(at, action);
}

void TStylePreview::Resort(TActionObject *action)
{
    std::erase(actions_, action);
    InsertSorted(action);
}

void TStylePreview::ClearActions()
{
    for (TActionObject *action : actions_)
        action->Finish();
    actions_.clear();
}

void TStylePreview::Prepare(const TPreviewSetup &setup)
{
    ClearActions();
    // Tempo and resolution below 1 count as 1, which keeps both divisors above zero.
    MsPerTick = 60000.0 / std::max(1.0, setup.Tempo) / std::max(1, setup.TicksPerQuarter);
    PlayStruct.Setup(0, setup.BarLength);
    Current = setup.Current;
    Next = setup.Next;
    Harmonise = setup.Harmonise;
    marker_->Start(*this, setup.StartTick);
    InsertSorted(marker_);
    for (int t = 0; t < 64; ++t) {
        auto *action = static_cast<TActionMidiTrack *>(tracks_[size_t(t)]);
        generatorTypes_[size_t(t)] = t < 5 ? setup.GeneratorTypes[size_t(t)] : 0;
        action->Init(Song.Track(t + 1), generatorTypes_[size_t(t)]);
        action->Start(*this, setup.StartTick);
        // Goes in even when Start found nothing: with NextTick at NoTick it sorts behind the play
        // markers.
        InsertSorted(action);
    }
    play_->Start(*this, setup.StartTick);
    InsertSorted(play_);
    ScheduleMs = PreviewLeadMs;
    LastTick = setup.StartTick;
    EndWritten = false;
}

void TStylePreview::Relocate(int32_t tick, int markerIndex)
{
    ClearActions();
    marker_->Next(*this, tick);
    InsertSorted(marker_);
    for (size_t t = 0; t < tracks_.size(); ++t) {
        auto *action = static_cast<TActionMidiTrack *>(tracks_[t]);
        // Init clears a part index that the last pass left unusable; without it a track that had
        // run out would stay silent in the next pass. Next with tick - 1 searches from the tick
        // itself, so events on the loop start play again.
        action->Init(Song.Track(int(t) + 1), generatorTypes_[t]);
        if (action->Next(*this, tick - 1))
            InsertSorted(action);
    }
    if (static_cast<TActionPlayStruct *>(play_)->SetIndex(*this, markerIndex))
        InsertSorted(play_);
}

bool TStylePreview::FillBank(std::vector<uint8_t> &bank, uint8_t port)
{
    bank.clear();
    const double start = ScheduleMs;
    while (!actions_.empty()) {
        // Held as a pointer, not as a place in the list, because Emit can clear and rebuild
        // actions_ through Relocate.
        TActionObject *action = actions_.front();
        if (action->NextTick == NoTick) {
            // Nothing is left to play: the end, as the end marker writes it.
            PutHead(bank, TimeNow(), LastTick, 0, prEnd);
            EndWritten = true;
            return true;
        }
        if (!action->Emit(*this, bank, port))
            return true;
        if (action->Next(*this, LastTick)) {
            Resort(action);
        } else {
            // A finished action waits at the back with NoTick instead of leaving the list, so
            // NoTick at the front means that no action has anything left.
            std::erase(actions_, action);
            actions_.push_back(action);
        }
        // A bank ends between ticks, never inside one.
        const int32_t next = actions_.empty() ? NoTick : actions_.front()->NextTick;
        // The limit is tested after a whole action, so a bank can run past it until the next gap
        // between ticks. Actions due at the loop start right after a jump share LastTick and still
        // go into this bank.
        if (ScheduleMs - start > PreviewBankMs && !EndWritten && next > LastTick) {
            WriteBankEndRecord(bank, TimeNow(), next);
            return false;
        }
    }
    return EndWritten;
}
