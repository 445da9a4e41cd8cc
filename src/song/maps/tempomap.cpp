/*
 * Stores tempo changes as messages in a tick-sorted collection and adds up playing time from them.
 * A tempo entry can have a second message at its tick with the exact microseconds per quarter.
 * AddTempo writes the pair, DeleteTempoAt removes it, and EntryMicros decides whether the exact
 * value still fits the tempo. TickToMs walks from entry to entry and times each stretch at the
 * tempo in force before the next change.
 */
#include "song/maps/tempomap.h"

#include "foundation/tickresolution.h"

#include <algorithm>
#include <cmath>

namespace {

// The tempo is stored in a 16-bit flag word, and 0 would later be a divisor.
void CheckTempo(int32_t tempo)
{
    if (tempo < 1 || tempo > 65535)
        throw ERangeError(ErrorText(14221, "Tempo %1 liegt außerhalb von 1..65535", std::to_string(tempo)));
}

// Milliseconds of a stretch of ticks at a tempo, or exactly at micros per
// quarter when not 0, rounded half to even.
int64_t SegmentMs(int64_t ticks, int32_t tempo, uint32_t micros)
{
    // At 480 ticks per quarter both forms give 500 ms for 480 ticks, one from tempo 120 and the
    // other from 500000 micros.
    const long double msPerTick = micros > 0 ? micros / (1000.0L * TickerResolution.PPQ)
                                             : (60000.0L / TickerResolution.PPQ) / tempo;
    return std::llrint(std::nearbyint(msPerTick * ticks));
}

}   // namespace

std::unique_ptr<TGlobalCtrlColl> TGlobalCtrlColl::CreateCopy(const TGlobalCtrlColl &source)
{
    auto copy = std::make_unique<TGlobalCtrlColl>();
    copy->AppendCopies(source);
    copy->DefaultTempo = source.DefaultTempo;
    return copy;
}

void TGlobalCtrlColl::AddTempo(int32_t tick, int32_t tempo, uint32_t exactMicros)
{
    CheckTempo(tempo);
    const TMidiMsg *entry = nullptr;
    // An entry already there wins, so a caller that wants to replace it must delete it first.
    if (FindMsgAtTick(tick, TempoStatus, 0, 0, entry) == 1)
        return;
    AddMsg(tick, TempoStatus, 0, 0, uint16_t(tempo), nullptr);
    // The value is split over Data1 and the flag word, which leaves room for 24 bits.
    exactMicros = std::min<uint32_t>(exactMicros, 0xFFFFFF);
    // A value that the tempo yields by itself is not stored. For tempo 120, 500000 adds no
    // message, while 500001 (0x7A121) is stored as 0x07 and 0xA121.
    if (exactMicros != 0 && exactMicros != TempoToMicros(tempo))
        AddMsg(tick, MicrosStatus, uint8_t(exactMicros >> 16), 0, uint16_t(exactMicros & 0xFFFF), nullptr);
}

uint32_t TGlobalCtrlColl::StoredMicros(int32_t tick) const
{
    const TMidiMsg *exact = nullptr;
    if (FindMsgAtTick(tick, MicrosStatus, -1, -1, exact) != 1)
        return 0;
    return uint32_t(exact->Data1) << 16 | exact->Flags;
}

uint32_t TGlobalCtrlColl::DeleteTempoAt(int32_t tick)
{
    const TMidiMsg *entry = nullptr;
    if (FindMsgAtTick(tick, TempoStatus, 0, 0, entry) != 1)
        return 0;
    // Must be read before the deletion below removes the message that holds it.
    const uint32_t exact = StoredMicros(tick);
    DeleteMsgsAt(tick, TempoStatus, 0, 0);
    DeleteMsgsAt(tick, MicrosStatus, -1, -1);
    return exact;
}

uint32_t TGlobalCtrlColl::MicrosAt(int32_t tick) const
{
    const TMidiMsg *msg = nullptr;
    int32_t at = 0;
    return FindPrev(TempoStatus, 0, 0, tick, msg, at) == 1 ? EntryMicros(at) : 0;
}

double TGlobalCtrlColl::MicrosToTempo(uint32_t micros)
{
    return micros == 0 ? 0.0 : std::nearbyint(60000000.0 / micros);
}

uint32_t TGlobalCtrlColl::TempoToMicros(int32_t tempo)
{
    return tempo < 1 ? 0 : uint32_t(std::nearbyint(60000000.0 / tempo));
}

void TGlobalCtrlColl::SetTempoMicros(int32_t tick, uint32_t micros)
{
    // The cap comes first, so the slowest value, 0xFFFFFF, rounds to tempo 4. Micros of 0 give
    // tempo 0 and are refused, before the old entry has been deleted.
    const int32_t tempo = int32_t(MicrosToTempo(std::min<uint32_t>(micros, 0xFFFFFF)));
    CheckTempo(tempo);
    micros = std::min<uint32_t>(micros, 0xFFFFFF);
    // Both messages must go, because AddTempo would return early at an existing entry.
    DeleteMsgsAt(tick, TempoStatus, 0, 0);
    DeleteMsgsAt(tick, MicrosStatus, -1, -1);
    AddTempo(tick, tempo, micros);
}

uint32_t TGlobalCtrlColl::EntryMicros(int32_t tick) const
{
    const TMidiMsg *entry = nullptr;
    if (FindMsgAtTick(tick, TempoStatus, 0, 0, entry) != 1)
        return 0;
    for (int i = LowerBound(tick), last = UpperBound(tick); i < last; ++i) {
        const TMidiList &msgs = Item(i)->Msgs;
        for (int j = 0; j < msgs.Count(); ++j) {
            const TMidiMsg &exact = *msgs.Msg(j);
            const uint32_t micros = uint32_t(exact.Data1) << 16 | exact.Flags;
            // An exact value of 501000 rounds to 120 and counts while the entry says 120. After an
            // edit to 121 it is passed over and the result is 495868, from the whole tempo.
            if (exact.Status == MicrosStatus && MicrosToTempo(micros) == entry->Flags)
                return micros;
        }
    }
    return TempoToMicros(entry->Flags);
}

int32_t TGlobalCtrlColl::TempoAt(int32_t tick) const
{
    const TMidiMsg *msg = nullptr;
    int32_t at = 0;
    if (FindPrev(TempoStatus, 0, 0, tick, msg, at) == 1)
        return msg->Flags;
    return DefaultTempo;
}

bool TGlobalCtrlColl::SetTempoAt(int32_t tick, int32_t tempo)
{
    CheckTempo(tempo);
    TMidiMsg *msg = nullptr;
    int32_t at = 0;
    if (FindPrev(TempoStatus, 0, 0, tick, msg, at) == 1) {
        // Only the tempo changes here; a stored exact value stays, and EntryMicros tests it
        // against the new tempo.
        msg->Flags = uint16_t(tempo);
        return true;
    }
    DefaultTempo = tempo;
    return false;
}

int TGlobalCtrlColl::FindNextTempo(int32_t tick, int32_t &tempo, int32_t &entryTick) const
{
    const TMidiMsg *msg = nullptr;
    if (FindNext(TempoStatus, 0, 0, tick, msg, entryTick) == 1) {
        tempo = msg->Flags;
        return 1;
    }
    tempo = 0;
    return -1;
}

int TGlobalCtrlColl::FindTempoEntry(int32_t tick, int32_t tempo, const TMidiMsg *&msg) const
{
    int last = UpperBound(tick);
    for (int i = LowerBound(tick); i < last; ++i) {
        const TMidiList &msgs = Item(i)->Msgs;
        for (int j = 0; j < msgs.Count(); ++j)
            if (msgs.Msg(j)->Flags == tempo) {
                msg = msgs.Msg(j);
                return 1;
            }
    }
    msg = nullptr;
    return -1;
}

int64_t TGlobalCtrlColl::TickToMs(int32_t startTempo, int32_t tick) const
{
    // A map without a usable start tempo plays at the MIDI default of 120.
    int32_t tempo = startTempo >= 1 ? startTempo : 120;
    uint32_t micros = 0;
    int64_t sum = 0;
    int64_t previous = 0;
    int64_t from = 0;
    for (;;) {
        const TMidiMsg *msg = nullptr;
        int32_t at = 0;
        // Testing from against tick first keeps the cast in range, as from can be one above the
        // int32 maximum. A change at the tick itself is left out because it would affect no time
        // before it.
        if (from > tick || FindNext(TempoStatus, 0, 0, int32_t(from), msg, at) != 1 || at >= tick)
            break;
        // With 480 ticks per quarter, start tempo 120 and a change to 60 at 960, tick 1440 gives
        // 1000 ms here and 1000 ms in the final stretch.
        sum += SegmentMs(at - previous, tempo, micros);
        if (msg->Flags >= 1) {   // an entry of tempo 0 (damaged file) changes nothing
            tempo = msg->Flags;
            const uint32_t exact = EntryMicros(at);
            // Zero makes SegmentMs divide by the tempo itself, which is finer than its micros
            // rounded to a whole number. It also drops the exact value of the entry before.
            micros = exact != TempoToMicros(tempo) ? exact : 0;
        }
        previous = at;
        from = int64_t(at) + 1;
    }
    return sum + SegmentMs(tick - previous, tempo, micros);
}

void TGlobalCtrlColl::TickToSongPosition(int32_t tick, uint8_t &low, uint8_t &high)
{
    // Below 24 ticks per quarter a sixteenth has less than six clocks' worth of
    // ticks; one tick per clock keeps the division defined.
    int32_t sixteenth = std::max(1, TickerResolution.PPQ / 24) * 6;
    // At 480 ticks per quarter a sixteenth is 120 ticks, so tick 19200 is position 160, sent as
    // low 32 and high 1. The two 7-bit halves hold positions up to 16383.
    int32_t v = tick / sixteenth;
    low = uint8_t(v & 127);
    high = uint8_t((v >> 7) & 127);
}
