/*
 * Pastes the bars of a clip into a song at a given bar, a number of times over, either pushing the
 * song apart or overwriting what lies there, and hands back one compound undo object.
 * CheckPasteBarsToSong keeps the sums within 32 bits, and DoPasteBarsToSong runs it first because
 * the helpers multiply ticks in int32_t. Insertion opens the gap, then unused tracks are set up
 * and the song's lists are kept for undo. Only then do signatures, track parts, tempi, keys and
 * the remaining lists change, in that order, as parts and keys take their bar numbers from the
 * signature map.
 */
#include "editing/song/songbarpaste.h"

#include "document/song.h"
#include "editing/noteappliers.h"
#include "editing/partoperations.h"
#include "editing/songbars.h"
#include "editing/trackoperations.h"
#include "editing/undorecords.h"
#include "song/document/clips.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/maps/keysigmap.h"
#include "song/maps/tempomap.h"
#include "song/maps/timesigmap.h"
#include "foundation/tickresolution.h"

#include <algorithm>
#include <limits>

namespace barpaste {

// The length of one note of the denominator is worked out first and then multiplied: 6/8 at 480
// ticks per quarter gives 1920 / 8 = 240, times 6 = 1440. A denominator of 0 yields 0, which
// callers must test before dividing by the result.
int64_t SignatureBarTicks(uint16_t signature, int32_t ticksPerQuarter)
{
    const int denominator = StyleDenominator(signature);
    return denominator ? int64_t(4 * ticksPerQuarter) / denominator * StyleNumerator(signature) : 0;
}

// Sysex is asked for separately, so a track clip with nothing but sysex still counts as holding
// something and gets pasted.
bool ClipTrackHolds(const TPartClip &clip)
{
    return clip.ContentCount() > 0 || !clip.Sysex->Empty();
}

// Parts may overlap or end in any order, so each one is looked at. A song without parts gives 0.
int64_t LastPartTick(TTapeSong &song)
{
    int64_t last = 0;
    for (int t = 1; t <= TTapeSong::TrackCount; ++t)
        if (TTrackHeader *track = song.Track(t))
            for (int i = 0; i < track->Parts->Count(); ++i)
                last = std::max<int64_t>(last, track->Parts->Part(i)->PartEnd);
    return last;
}

// The part's bar numbers from its ticks on the song's map.
void SetPasteBars(const TTaktArtListe &map, TPart &part)
{
    const int32_t first = map.BarAtTick(part.PartStart);
    // StartTaktNr counts from 0 and TaktNum includes both end bars: a part reaching from bar 3
    // into bar 5 gets 2 and 3.
    part.StartTaktNr = first - 1;
    part.TaktNum = std::max<int32_t>(1, map.BarAtTick(part.PartEnd) - first + 1);
}

// The part's events of the part-relative range [from, to) as a clip.
std::unique_ptr<TPartClip> PartPiece(const TPart &part, int32_t from, int32_t to)
{
    // An empty or reversed range gives an empty clip, not null, so callers may dereference the
    // result unchecked.
    auto piece = std::make_unique<TPartClip>();
    if (to > from)
        part.CopyRangeToClip(from, to - from, *piece, false, TPartCopyFilter());
    return piece;
}

// The controllers count times as RepeatInto puts them, except that one goes
// in only where no message of its status and data 1 stands at its tick.
void AddPastedCtrls(TPart &part, int32_t at, int32_t period, int32_t count, const TMidiCounterColl &ctrls)
{
    for (int32_t r = 0; r < count; ++r)
        for (const TMidiCounter *counter : ctrls) {
            // The shift is summed in 64 bits before AddTicks: at 960 with period 1920, a
            // controller at clip tick 10 lands in the third repetition on 960 + 3840 + 10 = 4810.
            const int32_t tick = AddTicks(counter->Tick, int64_t(at) + int64_t(r) * period);
            for (int j = 0; j < counter->Msgs.Count(); ++j) {
                const TMidiMsg &msg = *counter->Msgs.Msg(j);
                // Data 2 is not compared, so a controller already standing at the tick keeps its
                // value even where the clip brings another.
                if (!HoldsCtrlAt(part, tick, msg.Status, msg.Data1))
                    part.Ctrls->AddMsg(tick, msg.Status, msg.Data1, msg.Data2, msg.Flags, msg.Attributes.get());
            }
        }
}

// The clip's events count times from the part-relative tick, period apart;
// the notes are repaired once by RepairPastedNotes. A pasted clip keeps the
// controllers standing in the part (see AddPastedCtrls); a piece of a part
// comes back whole.
void AddClipEvents(TPart &part, int32_t at, int32_t period, int32_t count, const TPartClip &clip, bool pasted)
{
    const auto times = uint16_t(count);
    part.Notes->RepeatInto(at, period, *clip.Notes, times);
    if (pasted)
        AddPastedCtrls(part, at, period, count, *clip.Ctrls);
    else
        part.Ctrls->RepeatInto(at, period, *clip.Ctrls, times);
    part.Symbols->PasteRepeated(at, period, *clip.Symbols, count);
    part.Sysex->RepeatInto(at, period, *clip.Sysex, times);
    part.Lyrics->RepeatInto(at, period, *clip.Lyrics, times);
    part.Metas->RepeatInto(at, period, *clip.Metas, times);
}

// The limit is relative to the part and lies a 32nd of a quarter before its end: a part from 0 to
// 1919 at 480 ticks per quarter gives 1919 - 15 = 1904. Call it once PartStart and PartEnd are
// final and all clips are in.
void RepairPastedNotes(TPart &part, int32_t ticksPerQuarter)
{
    const int32_t limit = AddTicks(AddTicks(part.PartEnd, -int64_t(part.PartStart)), -int64_t(ticksPerQuarter / 32));
    part.Notes->RepairNotes(0, 0, limit);
}

// The entries of the list from the tick on, taken out in order.
template <class Entry, class List>
std::vector<std::unique_ptr<Entry>> TakeEntriesFrom(List &list, int64_t from)
{
    // Relies on the list being sorted by tick: it takes from the back and stops at the first entry
    // before the tick. The entries come out last first, hence the reversal. Ownership passes to
    // the returned vector.
    std::vector<std::unique_ptr<Entry>> taken;
    while (list.Count() > 0 && list.Item(list.Count() - 1)->Tick >= from)
        taken.push_back(list.Extract(list.Count() - 1));
    std::reverse(taken.begin(), taken.end());
    return taken;
}

// Empties [from, to) of a sorted list. Everything from the start of the range is taken out and
// only entries at or after its end go back; the others are freed with the vector.
template <class Entry, class List>
void DropTickRange(List &list, int32_t from, int32_t to)
{
    for (auto &entry : TakeEntriesFrom<Entry>(list, from))
        if (entry->Tick >= to)
            list.Add(std::move(entry));
}

// The part-relative range [from, to) emptied in place: a note sounding into
// it ends before it, a note-off after it whose note-on went goes too.
void EmptyPartRange(TPart &part, int32_t from, int32_t to)
{
    // The notes behind the range are set aside so that closing and orphan removal each see one
    // side only. With the range [480, 960), a note from 100 to 1000 is closed at 479, and its old
    // note-off at 1000, now alone in the tail, is dropped.
    TNoteCounterColl tail;
    for (auto &entry : TakeEntriesFrom<TMidiCounter>(*part.Notes, from))
        if (entry->Tick >= to)
            tail.Add(std::move(entry));
    songbars::CloseNotesAtCut(*part.Notes, from - 1);
    songbars::DropOrphanNoteOffs(tail);
    // The lowest possible tick as start takes out the whole tail, in order, to be appended behind
    // the closed notes.
    for (auto &entry : TakeEntriesFrom<TMidiCounter>(tail, std::numeric_limits<int64_t>::min()))
        part.Notes->Add(std::move(entry));
    DropTickRange<TMidiCounter>(*part.Ctrls, from, to);
    DropTickRange<TSysexCounter>(*part.Sysex, from, to);
    DropTickRange<TStrCounter>(*part.Lyrics, from, to);
    DropTickRange<TMetaStrCounter>(*part.Metas, from, to);
    // Walked backwards so that deleting an entry does not shift those still to be visited.
    for (int i = part.Symbols->Count() - 1; i >= 0; --i)
        if (part.Symbols->Entry(i)->Tick >= from && part.Symbols->Entry(i)->Tick < to)
            part.Symbols->DeleteItem(i);
}

// The clip's time-signature fields at every repetition; what was in force
// after the pasted bars stays in force there.
void PasteClipFields(TTaktArtListe &map, const TTapeClip &clip, int32_t start, int32_t length, int32_t repetitions)
{
    // The values in force at the end are copied out before anything is placed, because place may
    // overwrite the very field that after points to.
    const int32_t end = start + length * repetitions;
    const TTaktArtFeld *after = map.FieldAtTick(end);
    const uint16_t afterStyle = after ? after->FieldStyle() : 0;
    const int32_t afterGrouping = after ? after->Aufteilung : 0;
    const int32_t afterRests = after ? after->Pausen : 0;
    const auto place = [&](int32_t tick, uint16_t style, int32_t grouping, int32_t rests) {
        TTaktArtFeld *inForce = map.FieldAtTick(tick);
        // A signature already in force with the same grouping needs no field of its own, so
        // repeating a clip in one metre adds none after the first.
        if (inForce && inForce->FieldStyle() == style && inForce->Aufteilung == grouping)
            return;
        // A field that begins exactly at the tick is changed in place, which avoids two fields at
        // one tick. Its bar length has to be computed again for the new style.
        if (inForce && inForce->beginC == tick) {
            inForce->SetFieldStyle(style);
            inForce->Aufteilung = grouping;
            inForce->Pausen = rests;
            inForce->ComputeTicksPerBar(4 * map.TicksPerQuarter());
            return;
        }
        auto field = std::make_unique<TTaktArtFeld>(tick, tick + 1, style, 0, 0, grouping);
        field->Pausen = rests;
        map.InsertSorted(std::move(field));
    };
    for (int32_t r = 0; r < repetitions; ++r)
        for (int i = 0; i < clip.TaktArtList.Count(); ++i) {
            const TTaktArtFeld &f = *clip.TaktArtList.Field(i);
            // A clip field that begins before the clip counts from the clip's start, so a beginC
            // of -960 is placed at the first tick of each repetition.
            const int64_t tick = int64_t(start) + int64_t(r) * length + std::max(0, f.beginC);
            if (tick < end)
                place(int32_t(tick), f.FieldStyle(), f.Aufteilung, f.Pausen);
        }
    if (afterStyle)
        place(end, afterStyle, afterGrouping, afterRests);
    // Bar numbers depend on all the signatures before them, so they are renumbered once the last
    // field is in place.
    map.Renumber();
}

// One track: the parts meeting [start, end) and, with a track clip, the
// clip's repetitions go into one part covering them; in replace mode what
// lay in the range goes first.
void PasteIntoTrack(TTapeSong &song, TUndoSongBarsObject &record, int32_t track, const TPartClip *trackClip,
                    int32_t start, int32_t length, int32_t repetitions, TBarPasteMode mode)
{
    // The range ends before end, whereas PartEnd is the last tick belonging to a part. Hence the
    // differing comparisons below and the + 1 in the span.
    const int32_t end = start + length * repetitions;
    TTrackHeader *header = song.Track(track);
    std::vector<TPart *> met;
    for (int i = 0; i < header->Parts->Count(); ++i) {
        TPart *part = header->Parts->Part(i);
        if (part->PartStart < end && part->PartEnd >= start)
            met.push_back(part);
    }
    // Nothing to paste and nothing to clear: the track gets no entry in the undo record.
    if (!trackClip && met.empty())
        return;
    const TTaktArtListe &map = song.TaktArtList;
    const bool replace = mode == TBarPasteMode::Replace;
    std::vector<std::unique_ptr<TPart>> made;
    // The pieces of a met part that stay, with their part-relative starts.
    const auto pieces = [&](const TPart &part, auto &&take) {
        const int32_t span = part.PartEnd - part.PartStart + 1;
        if (!replace) {
            take(0, PartPiece(part, 0, span));
            return;
        }
        // A part can leave a head, a tail, both or neither. For the range [1920, 3840), a part
        // from 0 to 7679 keeps a head up to 1919 and a tail from 3840; a part lying wholly inside
        // the range leaves nothing.
        if (part.PartStart < start) {
            auto head = PartPiece(part, 0, start - part.PartStart);
            songbars::CloseNotesAtCut(*head->Notes, start - 1 - part.PartStart);
            take(0, std::move(head));
        }
        if (part.PartEnd >= end) {
            auto tail = PartPiece(part, end - part.PartStart, span);
            songbars::DropOrphanNoteOffs(*tail->Notes);
            take(end - part.PartStart, std::move(tail));
        }
    };
    if (trackClip && met.size() == 1 && met.front()->PartStart <= start && met.front()->PartEnd >= end - 1) {
        // The part holds the pasted bars: a copy of it takes the clip.
        auto whole = TPart::CreateCopy(*met.front());
        // The met part itself stays as it is, since the undo record holds it; only the copy is
        // emptied and filled.
        if (replace)
            EmptyPartRange(*whole, start - whole->PartStart, end - whole->PartStart);
        AddClipEvents(*whole, start - whole->PartStart, length, repetitions, *trackClip, true);
        RepairPastedNotes(*whole, song.ppQTickerRes);
        made.push_back(std::move(whole));
    } else if (trackClip) {
        // The new part spans the pasted range and every met part: for the range [1920, 3840) and a
        // part from 960 to 2879 it runs from 960 to 3839.
        int32_t first = start, last = end - 1;
        for (const TPart *part : met) {
            first = std::min(first, part->PartStart);
            last = std::max(last, part->PartEnd);
        }
        std::unique_ptr<TPart> whole =
            met.empty() ? std::make_unique<TPart>("Clip", first, last, 0, song.BeatStyle, 1, 0)
                        : songbars::EmptyPartLike(*met.front());
        whole->PartStart = first;
        whole->PartEnd = last;
        // Reads PartStart and PartEnd, so both must be set before.
        SetPasteBars(map, *whole);
        for (const TPart *part : met)
            pieces(*part, [&](int32_t at, std::unique_ptr<TPartClip> piece) {
                // The piece's start is turned from its old part's ticks into those of the new one:
                // a part at 2880 whose tail begins at 960, in a new part starting at 960, gives
                // 2880 - 960 + 960 = 2880.
                AddClipEvents(*whole, part->PartStart - first + at, 0, 1, *piece, false);
            });
        // The clip goes in after the pieces, because AddPastedCtrls can only spare controllers
        // that already stand in the part.
        AddClipEvents(*whole, start - first, length, repetitions, *trackClip, true);
        RepairPastedNotes(*whole, song.ppQTickerRes);
        made.push_back(std::move(whole));
    } else {
        // Reached in replace mode only, as the caller passes a missing clip in no other case.
        // Heads and tails become parts of their own and the range between them stays empty.
        for (TPart *part : met)
            pieces(*part, [&](int32_t at, std::unique_ptr<TPartClip> piece) {
                auto rest = songbars::EmptyPartLike(*part);
                rest->PartStart = part->PartStart + at;
                // A start of 0 marks the head. The tail's start is end - PartStart, which is above
                // 0 because a met part begins before end.
                rest->PartEnd = at == 0 ? start - 1 : part->PartEnd;
                rest->PasteClip(0, 0, *piece);
                SetPasteBars(map, *rest);
                made.push_back(std::move(rest));
            });
    }
    // The side is recorded even when no new part was made, so that clearing a part which lay
    // wholly in the range can be undone.
    TUndoSongBarsObject::TTrackSide side;
    side.Track = track;
    for (TPart *part : met)
        side.Hold(song, *part);
    for (auto &part : made)
        side.Place(song, std::move(part));
    record.Tracks.push_back(std::move(side));
}

// Only adds copies; in replace mode the caller must have cleared the range before. Ticks are
// worked out from the clip's unchanged entry each time, so repetitions do not build on one
// another.
template <class List, class Source>
void PasteEntries(List &list, const Source &source, int32_t start, int32_t length, int32_t repetitions)
{
    for (int32_t r = 0; r < repetitions; ++r)
        for (const auto *entry : source) {
            auto copy = std::remove_cvref_t<decltype(*entry)>::CreateCopy(*entry);
            copy->Tick = AddTicks(entry->Tick, int64_t(start) + int64_t(r) * length);
            list.AddInOrder(std::move(copy));
        }
}

void PasteTempi(TGlobalCtrlColl &tempi, const TTapeClip &clip, int32_t start, int32_t length, int32_t repetitions,
                bool replace)
{
    // The tempo in force at the end is read before the range is cleared, as it may stem from an
    // entry inside the range.
    const int32_t end = start + length * repetitions;
    const int32_t after = tempi.TempoAt(end);
    const uint32_t afterMicros = tempi.MicrosAt(end);
    if (replace)
        songbars::RemoveSongBarRange(tempi, start, end);
    for (int32_t r = 0; r < repetitions; ++r)
        for (const TMidiCounter *entry : clip.TempoMap) {
            const int32_t tick = AddTicks(entry->Tick, int64_t(start) + int64_t(r) * length);
            // Clears the tick first, so that the clip's tempo replaces one standing there instead
            // of joining it.
            tempi.DeleteTempoAt(tick);
            auto copy = TMidiCounter::CreateCopy(*entry);
            copy->Tick = tick;
            tempi.AddInOrder(std::move(copy));
        }
    int32_t tempo = 0, tick = 0;
    // An entry standing exactly at the end sets the tempo from there on by itself, so none is
    // added. Otherwise a difference in microseconds alone is enough to restore the earlier tempo.
    const bool entryAtEnd = tempi.FindNextTempo(end, tempo, tick) == 1 && tick == end;
    // The tempo in force after the pasted bars, to the microsecond.
    if (!entryAtEnd && after > 0 && (tempi.TempoAt(end) != after || tempi.MicrosAt(end) != afterMicros))
        tempi.AddTempo(end, after, afterMicros);
}

void PasteKeys(TTapeSong &song, const TTapeClip &clip, int32_t start, int32_t length, int32_t repetitions,
               bool replace)
{
    TTonartListe &keys = song.TuneList;
    const TTaktArtListe &map = song.TaktArtList;
    if (keys.Count() == 0)
        return;
    const int32_t end = start + length * repetitions;
    // The map must already hold the pasted signatures, or this bar number and those below would be
    // wrong. The key is read before the deletions, which may remove the entry it comes from.
    const int32_t endBar = map.BarAtTick(end);
    const uint8_t after = keys.KeyAtBar(endBar);
    // Stops at index 1: the first entry, the song's initial key, is never deleted, even when the
    // range begins at its tick.
    if (replace)
        for (int i = keys.Count() - 1; i >= 1; --i)
            if (keys.Entry(i)->Tick >= start && keys.Entry(i)->Tick < end)
                keys.DeleteItem(i);
    for (int32_t r = 0; r < repetitions; ++r)
        for (int i = 0; i < clip.TuneList.Count(); ++i) {
            const TTonartObj &key = *clip.TuneList.Entry(i);
            const int32_t tick = AddTicks(key.Tick, int64_t(start) + int64_t(r) * length);
            if (tick < end)
                keys.SetKeyAtBar(map.BarAtTick(tick), tick, key.Tonart);
        }
    // Puts the earlier key back after the pasted bars, but only if the paste changed what is in
    // force there.
    if (keys.KeyAtBar(endBar) != after)
        keys.SetKeyAtBar(endBar, end, after);
}

}   // namespace barpaste

// Counts the bars of one repetition. signatureAtBar matters only for a clip without signature
// fields of its own. An empty clip gives 0, and the result is capped at BarLimit.
int32_t ClipBarCount(const TTapeClip &clip, uint16_t signatureAtBar, int32_t ticksPerQuarter)
{
    if (clip.ClipLength <= 0)
        return 0;
    const auto barsOf = [&](int64_t span, uint16_t signature) {
        const int64_t barTicks = barpaste::SignatureBarTicks(signature, ticksPerQuarter);
        // Rounds up, so a begun bar counts as a whole one: 5000 ticks in bars of 1920 make 3.
        return barTicks > 0 ? (span + barTicks - 1) / barTicks : 0;
    };
    const TTaktArtListe &fields = clip.TaktArtList;
    if (fields.Count() == 0)
        return int32_t(std::min<int64_t>(barsOf(clip.ClipLength, signatureAtBar), TTaktArtListe::BarLimit));
    int64_t bars = 0;
    for (int i = 0; i < fields.Count(); ++i) {
        const int64_t from = std::max(0, fields.Field(i)->beginC);
        // A field reaches to the next one or to the clip's end, and each stretch is rounded up
        // separately. At 480 ticks per quarter, 4/4 from 0 and 3/4 from 3840 in a clip of 6720
        // ticks give 2 + 2 = 4 bars.
        int64_t to = i + 1 < fields.Count() ? fields.Field(i + 1)->beginC : clip.ClipLength;
        to = std::min<int64_t>(to, clip.ClipLength);
        if (to > from)
            bars += barsOf(to - from, fields.Field(i)->FieldStyle());
    }
    return int32_t(std::min<int64_t>(bars, TTaktArtListe::BarLimit));
}

// Gives the reason of the first test that fails; an empty result means the paste may go ahead. The
// song is only read.
TBarPasteCheck CheckPasteBarsToSong(TTapeSong &song, const TTapeClip &clip, int32_t repetitions, int32_t bar,
                                    TBarPasteMode mode)
{
    TTaktArtListe &map = song.TaktArtList;
    if (clip.ClipLength <= 0 || !clip.HasContent())
        return {"the clip holds no bars"};
    if (clip.ClipTicksPerQuarter != song.ppQTickerRes)
        return {"the clip was copied at another resolution"};
    if (repetitions < 1)
        return {"the count is below 1"};
    if (map.Count() == 0)
        return {"the song has no time signature"};
    const int64_t last = barpaste::LastPartTick(song);
    // Half the int32_t range, so that two ticks within the limit can be added without overflow.
    // Ticks are also cut down to it before being narrowed for the map.
    const int64_t limit = std::numeric_limits<int32_t>::max() / 2;
    // The bar right after the last one with a part is still allowed, which appends the clip to the
    // song.
    if (bar < 1 || bar >= TTaktArtListe::BarLimit || bar > int64_t(map.BarAtTick(int32_t(std::min(last, limit)))) + 1)
        return {"the bar lies outside the song"};
    uint16_t signature = 0;
    int32_t start = 0;
    map.BarInfo(bar, signature, start);
    const int64_t length = int64_t(clip.ClipLength) * repetitions;
    const int64_t bars = int64_t(ClipBarCount(clip, signature, map.TicksPerQuarter())) * repetitions;
    // Inserting moves the song's end by the whole length, so last + length counts there; replacing
    // reaches no further than start + length. DoPasteBarsToSong and its helpers rely on this test
    // when they compute start + length * repetitions in int32_t.
    if (length > limit || start + length > limit || (mode == TBarPasteMode::Insert && last + length > limit) ||
        int64_t(map.BarAtTick(int32_t(std::min(last, limit)))) + bars >= TTaktArtListe::BarLimit)
        return {"the song would grow too long"};
    return {};
}

// Returns null if the check fails or the bars cannot be inserted; in the first case nothing has
// been changed.
std::unique_ptr<TUndoBasisObject> DoPasteBarsToSong(TTapeSong &song, const TTapeClip &clip, int32_t repetitions,
                                                    int32_t bar, TBarPasteMode mode)
{
    if (!CheckPasteBarsToSong(song, clip, repetitions, bar, mode).Ok())
        return nullptr;
    TTaktArtListe &map = song.TaktArtList;
    uint16_t signature = 0;
    int32_t start = 0;
    map.BarInfo(bar, signature, start);
    const int32_t length = clip.ClipLength;
    const int32_t end = start + length * repetitions;
    const bool replace = mode == TBarPasteMode::Replace;

    auto compound = NewCompound(13213);
    if (mode == TBarPasteMode::Insert) {
        // The gap is opened in the clip's first signature, or in the one in force at the bar if
        // the clip brings none.
        const uint16_t first = clip.TaktArtList.Count() > 0 ? clip.TaktArtList.Field(0)->FieldStyle() : signature;
        const int32_t bars = ClipBarCount(clip, signature, map.TicksPerQuarter()) * repetitions;
        auto inserted = InsertSongBarTicks(song, bar, bars, int64_t(length) * repetitions, first, 13213);
        if (!inserted)
            return nullptr;
        compound->Items.Add(std::move(inserted));
    }
    // Song tracks count from 1, clip tracks from 0. Only unused tracks take name, instrument,
    // channel and volume from the clip; a track in use keeps its header.
    for (int t = 1; t <= TTapeSong::TrackCount && t <= clip.TrackCount; ++t) {
        const TPartClip *trackClip = clip.PartClip(t - 1);
        if (!trackClip || !barpaste::ClipTrackHolds(*trackClip) || !song.Track(t)->IsUnused())
            continue;
        // The header must be recorded before SetupTrack changes it.
        RecordTrackHeader(*compound, song, t);
        SetupTrack(song, t, trackClip->TrackName.empty() ? "Track " + std::to_string(t) : trackClip->TrackName, true,
                   trackClip->InstrDef.get(), trackClip->MidiChannel, trackClip->HdrVolume, 0, trackClip->TrackType);
    }

    auto record = std::make_unique<TUndoSongBarsObject>(13213, 25);
    record->Bar = bar;
    record->Ticks = end - start;
    // Past this point only replace mode alters the scores, through RemoveScoreRange.
    if (!replace)
        record->Holds &= ~uint32_t(TUndoSongBarsObject::hScores);
    // Kept after the gap was opened and before the first change below, so the record holds the
    // state between the two; the insertion has its own undo item ahead of it in the compound.
    songbars::KeepSongLists(song, *record);
    songbars::KeepScores(song, *record);
    MarkSongModified(song);
    // Must come before the tracks and keys, which ask the map for bar numbers. In replace mode the
    // song keeps its own signatures.
    if (mode == TBarPasteMode::Insert)
        barpaste::PasteClipFields(map, clip, start, length, repetitions);
    if (replace)
        songbars::RemoveScoreRange(song, start, end);
    for (int t = 1; t <= TTapeSong::TrackCount; ++t) {
        const TPartClip *trackClip = t <= clip.TrackCount ? clip.PartClip(t - 1) : nullptr;
        // An empty track clip is treated like a missing one: replace mode still clears the range
        // on that track, insert mode leaves the track alone.
        if (trackClip && !barpaste::ClipTrackHolds(*trackClip))
            trackClip = nullptr;
        if (trackClip || replace)
            barpaste::PasteIntoTrack(song, *record, t, trackClip, start, length, repetitions, mode);
    }
    barpaste::PasteTempi(song.GlobalCtrlColl, clip, start, length, repetitions, replace);
    barpaste::PasteKeys(song, clip, start, length, repetitions, replace);
    // Cleared before pasting, since PasteEntries would otherwise add the clip's entries to the old
    // ones.
    if (replace) {
        songbars::RemoveSongBarRange(song.MetaEvents, start, end);
        songbars::RemoveSongBarRange(song.SysExColl, start, end);
        songbars::RemoveSongBarRange(song.KaraokeList, start, end);
        songbars::RemoveSongBarRange(song.ChordList, start, end);
    }
    barpaste::PasteEntries(song.MetaEvents, clip.Metas, start, length, repetitions);
    barpaste::PasteEntries(song.SysExColl, clip.Sysex, start, length, repetitions);
    barpaste::PasteEntries(song.KaraokeList, clip.KaraokeTexts, start, length, repetitions);
    barpaste::PasteEntries(song.ChordList, clip.ChordTexts, start, length, repetitions);
    // Handed over last, because PasteIntoTrack has been adding each track's side to the record
    // until now.
    compound->Items.Add(std::move(record));
    return compound;
}
