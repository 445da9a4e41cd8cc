#pragma once
// Reading a keyboard style file held in memory: the file header, the one
// track with its section markers, and the channel tables of its style
// section. Everything is checked here, once, at load: a stream that passes
// can be played without another check, and a damaged one is refused with
// the place and the reason.
#include "document/stylesections.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TInstrLib;
class TTapeSong;

// Section codes of markers, Sdec names and the player's requests.
enum TStyleSectionCode : uint8_t {
    scIntroA = 0, scMainA = 1, scFillInAA = 2, scEndingA = 3,
    scIntroB = 4, scMainB = 5, scFillInBB = 6, scEndingB = 7,
    scIntroC = 8, scMainC = 9, scFillInCC = 10, scEndingC = 11,
    scBreak = 12, scMainD = 13, scFillInDD = 14,
    scSetup = 21,
    scNone = 255,
};

// Sections 0..14, then the slot of SETUP.
inline constexpr int StyleSlotCount = 16;
inline constexpr int SetupSlot = 15;

// The code of a section name, exactly; scNone for any other text.
uint8_t SectionCodeOfName(std::string_view name);
// A marker's section: its first 10 bytes compared; a text that names no
// section counts as Main A.
uint8_t SectionCodeOfMarker(std::string_view text);
// SectionPos slot of a code (SETUP: SetupSlot).
inline int StyleSlotOf(uint8_t code) { return code == scSetup ? SetupSlot : code; }

// One channel table as the sequencer applies it (the bytes of a Ctab chunk
// that matter for playing).
struct TStyleTable {
    uint8_t SourceChn = 0;
    uint8_t OutChn = 0;
    uint8_t ChordType = 0;
    TCtabRange Rules;   // NTR, NTT, highest key, limits, RTR
};

// One event of the track: its delta, its status (running status resolved)
// and, for meta events and system exclusive, where its data lies.
struct TStyleEvent {
    uint32_t Delta = 0;
    uint8_t Status = 0;
    uint8_t Data1 = 0;
    uint8_t Data2 = 0;
    bool ExplicitStatus = false;
    uint8_t MetaType = 0;
    size_t DataAt = 0;
    uint32_t DataLength = 0;
};

struct TKeyboardStyle {
    std::vector<uint8_t> Bytes;
    uint16_t Division = 0;
    int32_t BarLength = 0;      // after the scan: the last time signature's
    double Tempo = 0;           // after the scan: the last tempo event's; 0 without one
    size_t TrackStart = 0;      // the first event
    size_t TrackEnd = 0;        // behind the last byte of the track
    bool HasNotes = false;      // a note-on was parsed
    // Per slot: the position just after the section's marker (the track
    // start when no marker names it), and the running status there.
    std::array<size_t, StyleSlotCount> SectionPos{};
    std::array<uint8_t, StyleSlotCount> SectionStatus{};
    bool HasCasm = false;
    // Per section code 0..15: where the section's channel tables start
    // (0: none) and their count and contents: the Ctab chunks after the Sdec
    // that names it. Without tables of its own a section has those of Main
    // A, else Main B, else Main C.
    std::array<size_t, StyleSlotCount> TablePos{};
    std::array<uint16_t, StyleSlotCount> TableCount{};
    std::array<std::vector<TStyleTable>, StyleSlotCount> Tables;
    // What the reader left out, each kind named once (UTF-8).
    std::vector<std::string> Notices;
};

// Reads the event at pos (advanced behind it) within the track; EReadError
// on damage, which a file ReadStyleFile returned never has.
TStyleEvent ReadStyleEvent(const TKeyboardStyle &file, size_t &pos, uint8_t &runningStatus);
// A meta event's data read as one big-endian number (the tempo's
// microseconds per quarter).
uint32_t StyleMetaValue(const TKeyboardStyle &file, const TStyleEvent &event);

// The whole style: file header, track scan and channel tables. Throws
// EReadError naming the byte and what is wrong: no MThd, a division of 0,
// no track, an event running past its track, a variable-length quantity of
// more than 4 bytes, a data byte where a status belongs, a chunk of the
// style section longer than the file.
std::shared_ptr<const TKeyboardStyle> ReadStyleFile(std::vector<uint8_t> bytes);

// Ticks per bar: Division x 4 x numerator / 2^power, at least 1.
int32_t StyleBarLength(uint16_t division, uint8_t numerator, uint8_t power);
// The beats per minute of a tempo event: outside 20..240 (and 0) it is 120.
double StyleTempoOf(uint32_t microsPerQuarter);

// The song as a style file, in memory, as the export writes it: format 0,
// the chord flag set, the style section after the track.
std::vector<uint8_t> BuildStyleStream(const TTapeSong &song, const TInstrLib *library);
