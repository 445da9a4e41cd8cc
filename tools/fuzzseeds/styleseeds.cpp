/*
 * Builds small input files in memory and hands each, with its target and file name, to the
 * caller's callback. Own styles are made as TStyleObject and turned into bytes by StyleFileBytes.
 * Keyboard styles are put together by hand: Event and Marker append to a track, Chunk adds an id
 * and a length, and KeyboardStyle joins header, track and, on request, a style section.
 */
#include "styleseeds.h"

#include "styles/model/ownstyle.h"
#include "styles/model/stylefiles.h"

#include <string>

namespace {

using Bytes = std::vector<uint8_t>;

const TChordRhythmTexts SeedRhythms = {"1-", "1,3-", "1,2,3,4-", "1L-", "1,3L-"};

// A style with something in every field: patterns of every section, place
// and chord rhythm, notes with the generator flags, controllers.
std::unique_ptr<TStyleObject> RichStyle(uint8_t timeCode)
{
    auto style = std::make_unique<TStyleObject>("Seed", timeCode, uint8_t(1), SeedRhythms);
    style->Tempo = 132;
    for (size_t i = 0; i < style->Instruments.size(); ++i) {
        TStyleInstr &instrument = *style->Instruments[i];
        instrument.Active = true;
        // Patterns already there are dropped, so a drum instrument ends up with 3 x 4 = 12
        // patterns and another one with 3 x 4 x 3 = 36.
        instrument.Patterns.clear();
        const bool drum = instrument.GeneratorType == 1;
        for (uint8_t section = 0; section < 3; ++section)
            for (uint8_t place : {0, 3, 6, 9})
                for (uint8_t rhythm : {0, 1, 2}) {
                    if (drum && rhythm > 0)
                        continue;
                    // Drum patterns take section and place apart; the others take them folded into
                    // one byte, so section 2, place 9 becomes 49.
                    auto pattern = drum ? std::make_unique<TPattern>(1, section, place, 0, 10, SeedRhythms)
                                        : std::make_unique<TPattern>(2, uint8_t(20 * section + place), rhythm, 0, 10,
                                                                     SeedRhythms);
                    for (int32_t step = 0; step < 4; ++step) {
                        // The step's two bits go to bits 10 and 11, and an odd rhythm sets bit 13.
                        // Step 3 of rhythm 1 gives 0x0400 | 0x0800 | 0x2000 = 0x2C00.
                        const uint16_t flags = uint16_t((step & 1) << 10 | (step & 2) << 10 | (rhythm & 1) << 13);
                        pattern->Notes.AddMsg(step * 96, 0x90, uint8_t(drum ? 36 + 2 * step : 60 + step), 100,
                                              drum ? 0 : flags, nullptr);
                        // The key has to be worked out as in the note-on, or the two would not
                        // pair. Each note ends 42 ticks after its start, well before the next one
                        // at 96.
                        pattern->Notes.AddMsg(step * 96 + 42, 0x80, uint8_t(drum ? 36 + 2 * step : 60 + step), 0, 0,
                                              nullptr);
                    }
                    pattern->Controllers.AddMsg(0, 0xB0, 7, 100, 0, nullptr);
                    instrument.Patterns.push_back(std::move(pattern));
                }
    }
    return style;
}

void AppendBE32(Bytes &out, uint32_t value)
{
    // Highest byte first, as MIDI chunk lengths need: 6 becomes 0 0 0 6. The shift is signed
    // because the loop ends at -8.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(value >> shift));
}

// The length counts the data alone, not the id and length before it. The result can be the data of
// an outer chunk. Nothing pads the id, so it must have four characters.
Bytes Chunk(const std::string &id, const Bytes &data)
{
    Bytes out(id.begin(), id.end());
    AppendBE32(out, uint32_t(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// A track event: the delta time (one byte, below 128), then the bytes.
void Event(Bytes &track, uint8_t delta, const Bytes &bytes)
{
    // From 128 on, the top bit would tell a MIDI reader that the delta time goes on in the next
    // byte.
    track.push_back(delta);
    track.insert(track.end(), bytes.begin(), bytes.end());
}

void Marker(Bytes &track, uint8_t delta, const std::string &name)
{
    Bytes meta = {0xFF, 0x06, uint8_t(name.size())};
    meta.insert(meta.end(), name.begin(), name.end());
    Event(track, delta, meta);
}

// A "Ctab" channel table of the source channel onto the destination.
Bytes Ctab(uint8_t source, uint8_t destination)
{
    // Bytes 0 to 25 are filled below: source, eight of name, eleven of tail from 9, six of rules
    // from 20. Byte 26 stays zero.
    Bytes data(27);
    data[0] = source;
    const char name[] = "Voice   ";
    for (size_t i = 0; i < 8; ++i)
        data[1 + i] = uint8_t(name[i]);
    const Bytes tail = {destination, 0, 0x0F, 0xFF, 3, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0};
    for (size_t i = 0; i < tail.size(); ++i)
        data[9 + i] = tail[i];
    const Bytes rules = {1, 0, 6, 40, 70, 3};
    for (size_t i = 0; i < rules.size(); ++i)
        data[20 + i] = rules[i];
    return Chunk("Ctab", data);
}

// A keyboard style of one-bar sections at 96 ticks a quarter: each section
// four beats of drums (channel 10) and of a chord channel (channel 12).
Bytes KeyboardStyle(const std::vector<std::string> &sections, bool styleSection, bool tempo)
{
    Bytes track;
    Marker(track, 0, "SFF1");
    Marker(track, 0, "SInt");
    Event(track, 0, {0xFF, 0x58, 4, 4, 2, 24, 8});
    Event(track, 0, {0xC9, 0});
    Event(track, 0, {0xCB, 0});
    uint8_t pending = 0;
    for (const std::string &section : sections) {
        Marker(track, pending, section);
        // 07 A1 20 is 500000 microseconds a quarter, or 120 beats a minute; it is repeated in each
        // section.
        if (tempo)
            Event(track, 0, {0xFF, 0x51, 3, 0x07, 0xA1, 0x20});
        for (int beat = 0; beat < 4; ++beat) {
            // Each later beat starts 48 ticks after the last note-off, which itself came 48 after
            // its note-on, so beats start 96 ticks apart.
            Event(track, beat == 0 ? 0 : 48, {0x99, uint8_t(beat % 2 ? 38 : 36), 100});
            Event(track, 0, {0x9B, uint8_t(60 + 4 * (beat % 2)), 90});
            Event(track, 48, {0x89, uint8_t(beat % 2 ? 38 : 36), 0});
            Event(track, 0, {0x8B, uint8_t(60 + 4 * (beat % 2)), 0});
        }
        pending = 0;
    }
    Event(track, pending, {0xFF, 0x2F, 0});
    // Format 0, one track, 96 ticks a quarter, each as a two-byte number.
    Bytes file = Chunk("MThd", {0, 0, 0, 1, 0, 96});
    const Bytes trackChunk = Chunk("MTrk", track);
    file.insert(file.end(), trackChunk.begin(), trackChunk.end());
    if (styleSection) {
        Bytes segments;
        // One segment for each list. Sections such as "Main C" or "Fill In BA" stand in neither,
        // so every-section.sty also has markers that no segment names.
        for (const std::string &names : {std::string("Main A,Fill In AA,Intro A,Ending A"),
                                         std::string("Main B,Fill In BB,Intro B,Ending B")}) {
            Bytes body = Chunk("Sdec", Bytes(names.begin(), names.end()));
            for (const Bytes &table : {Ctab(9, 9), Ctab(11, 11)})
                body.insert(body.end(), table.begin(), table.end());
            const Bytes segment = Chunk("CSEG", body);
            segments.insert(segments.end(), segment.begin(), segment.end());
        }
        const Bytes casm = Chunk("CASM", segments);
        file.insert(file.end(), casm.begin(), casm.end());
    }
    return file;
}

} // namespace

void StyleSeeds(const TPutSeed &put)
{
    for (uint8_t timeCode : {uint8_t(2), uint8_t(3), uint8_t(4), uint8_t(24)}) {
        TStyleObject plain("Plain", timeCode, 1, SeedRhythms);
        put("fuzz_ownstyle", "plain-" + std::to_string(timeCode) + ".sty", StyleFileBytes(plain));
    }
    put("fuzz_ownstyle", "rich-4.sty", StyleFileBytes(*RichStyle(4)));
    put("fuzz_ownstyle", "rich-3.sty", StyleFileBytes(*RichStyle(3)));

    const std::vector<std::string> every = {"Intro A", "Main A", "Fill In AA", "Main B", "Fill In BB",
                                            "Main C", "Fill In CC", "Main D", "Fill In DD", "Fill In BA",
                                            "Intro B", "Ending A", "Ending B"};
    put("fuzz_keyboardstyle", "every-section.sty", KeyboardStyle(every, true, false));
    put("fuzz_keyboardstyle", "mains-no-table.sty", KeyboardStyle({"Main A", "Main B"}, false, false));
    put("fuzz_keyboardstyle", "tempo.sty", KeyboardStyle({"Intro A", "Main A", "Ending A"}, true, true));
}
