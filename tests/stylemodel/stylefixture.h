#pragma once
// Keyboard style fixtures: a format-0 file of one-bar sections in 4/4, each
// with a note on every beat of its own key, then a style section. Made by
// the tests' own builder; no maker's style is used.
#include "midifiles/smfbuilder.h"
#include "styles/model/stylereader.h"

#include <optional>
#include <string>
#include <vector>

// The key of a section's notes: 40 + its code (SETUP and unknown names: 40).
inline uint8_t SectionKey(const std::string &marker)
{
    const uint8_t code = SectionCodeOfName(marker);
    return uint8_t(40 + (code < 16 ? code : 0));
}

struct StyleSpec {
    uint16_t Division = 96;
    std::vector<std::string> Markers = {"Main A", "Main B", "Fill In AA", "Fill In BB", "Main D",
                                        "Fill In DD", "Ending A", "Ending B"};
    std::optional<uint32_t> TempoMicros;   // a tempo event in every section, at its start
    Bytes Casm;                            // the whole style section chunk; empty: none
};

// The channel tables most fixtures use: source channel 8 to voice 0 in
// every section, and a second table per segment that tells them apart.
inline Bytes DefaultCasm()
{
    return CasmBuilder()
        .Segment("Main A", {CtabChunk(8, 8), CtabChunk(9, 9, 0, {1, 2, 6, 40, 70, 3})})
        .Segment("Main B", {CtabChunk(8, 8), CtabChunk(9, 10, 0, {1, 2, 6, 40, 70, 3})})
        .Segment("Fill In BB", {CtabChunk(8, 8), CtabChunk(9, 11, 0, {1, 2, 6, 40, 70, 3})})
        .Segment("Ending B", {CtabChunk(8, 8), CtabChunk(9, 12, 0, {1, 2, 6, 40, 70, 3})})
        .Chunk();
}

// The track: an "SInt" marker with the time signature and a program
// change, then each section: its marker, four notes on source channel 8
// (note-on on each beat, note-off half a beat later), and the next marker
// (or the end of the track) one bar after its own.
inline TrackBuilder StyleTrack(const StyleSpec &spec)
{
    const uint32_t beat = spec.Division;
    TrackBuilder track;
    track.Text(0, 0x06, "SInt").Meta(0, 0x58, {4, 2, 24, 8}).Ev(0, {0xC8, 5});
    uint32_t pending = 0;
    for (const std::string &marker : spec.Markers) {
        track.Text(pending, 0x06, marker);
        if (spec.TempoMicros)
            track.Tempo(0, *spec.TempoMicros);
        const uint8_t key = SectionKey(marker);
        for (int b = 0; b < 4; ++b)
            track.Ev(b == 0 ? 0 : beat / 2, {0x98, key, 100}).Ev(beat / 2, {0x88, key, 0});
        pending = beat / 2;
    }
    track.End(pending);
    return track;
}

inline Bytes KeyboardStyleBytes(const StyleSpec &spec)
{
    SmfBuilder smf;
    smf.Header(0, 1, spec.Division).Track(StyleTrack(spec));
    return smf.Raw(spec.Casm).bytes;
}

inline Bytes KeyboardStyleBytes(uint16_t division = 96)
{
    StyleSpec spec;
    spec.Division = division;
    spec.Casm = DefaultCasm();
    return KeyboardStyleBytes(spec);
}
