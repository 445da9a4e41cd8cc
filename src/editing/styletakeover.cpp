/*
 * Turns recorded MIDI events into one new part on each of up to sixteen consecutive tracks. The
 * bar range is worked out once, before anything is changed, from the song's last tick and the
 * latest usable event, and the parts share it. For each track the header is recorded before it is
 * set up, the part is filled while it is still outside the song, and then it is added and recorded
 * as created.
 */
#include "editing/styletakeover.h"

#include "document/song.h"
#include "editing/partoperations.h"
#include "editing/trackoperations.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/maps/timesigmap.h"
#include "song/instruments/instrdef.h"
#include "song/partkinds.h"
#include "styles/model/bandgenerator.h"

#include <algorithm>
#include <string>

namespace {

constexpr int32_t TakeOverGapBars = 4;
constexpr int DrumChannel = 9;
constexpr int32_t TakeOverBars = 64;

// Both passes over the events use this test, so an event that is skipped cannot lengthen the parts
// either.
bool TakenOver(const TStyleRecordedEvent &event)
{
    return event.Status >= 0x80 && event.Status <= 0xEF && event.Data1 <= 127 && event.Data2 <= 127;
}

} // namespace

void DoStyleTakeOver(TUndoBasisObject &compound, TTapeSong &song, const std::vector<TStyleRecordedEvent> &events,
                     const TInstrLib *library)
{
    const TTaktArtListe &bars = song.TaktArtList;
    const int32_t last = song.LastTick();
    // An empty song keeps bar 1, so first becomes 1 - 1 + 4 = 4, the fifth bar. A last tick in bar
    // 10 gives 13, the fourteenth bar.
    int32_t lastBar = 1, lastBarStart = 0;
    if (last != TTapeSong::EmptySongLastTick)
        bars.TickToBar(last, lastBar, lastBarStart);
    // Bars from 0: the part's first bar and the bar after it.
    const int32_t first = lastBar - 1 + TakeOverGapBars;
    int32_t after = first + TakeOverBars;
    const int32_t start = bars.BarToTick(first + 1);
    int64_t reach = 0;
    for (const TStyleRecordedEvent &event : events)
        if (TakenOver(event))
            reach = std::max<int64_t>(reach, event.Tick);
    // Equality adds a bar too: a part of length L holds offsets 0 to L - 1, so an event at offset
    // L needs the next bar.
    while (after + 1 < TTaktArtListe::BarLimit && int64_t(bars.BarToTick(after + 1)) - start <= reach)
        ++after;
    const int32_t end = bars.BarToTick(after + 1) - 1;

    for (int channel = 0; channel < 16; ++channel) {
        const int track = StyleTakeOverTrack + channel;
        TTrackHeader *header = song.Track(track);
        if (!header)
            continue;
        RecordTrackHeader(compound, song, track);
        // The drum channel becomes a drum track with the output device's drum set.
        const bool drums = channel == DrumChannel;
        const std::unique_ptr<TInstrDef> drumSet = drums ? DrumSetInstrument(library) : nullptr;
        SetupTrack(song, track, "Instr " + std::to_string(channel + 1), true, drumSet.get(), uint8_t(channel), 100, 0,
                   drums ? DrumTrackType : 2);
        if (drums)
            header->KeyTyp = DrumKeyType;
        auto part = std::make_unique<TPart>("new", start, end, NormalPart, song.BeatStyle, after - first, first);
        for (const TStyleRecordedEvent &event : events) {
            if (!TakenOver(event) || (event.Status & 0x0F) != channel)
                continue;
            const auto status = uint8_t(event.Status & 0xF0);
            // Note-offs stay in one list with their note-ons; other messages, 0xA0 among them, go
            // to the controllers.
            const bool note = status == 0x80 || status == 0x90;
            TMidiCounterColl &list = note ? static_cast<TMidiCounterColl &>(*part->Notes) : *part->Ctrls;
            list.AddMsg(int32_t(event.Tick), status, event.Data1, event.Data2, 0, nullptr);
        }
        const TPart *added = part.get();
        AddPartToTrack(song, track, std::move(part));
        RecordCreatedPart(compound, track, *added);
    }
}
