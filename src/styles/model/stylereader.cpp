/*
 * Turns the bytes of a style file into a TKeyboardStyle, or throws EReadError naming the byte
 * where reading failed. ReadStyleFile checks the header and finds the first MTrk chunk; ScanTrack
 * then reads that track through ReadStyleEvent, and WalkCasm collects the channel tables from the
 * chunks behind it. Division and the track bounds must be set before the scan, since bar lengths
 * and event limits depend on them. Positions in the result are offsets into its own Bytes.
 * BuildStyleStream goes the other way, from a song to bytes.
 */
#include "styles/model/stylereader.h"

#include "document/midifiles/smfwriter.h"
#include "foundation/errors.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

struct TSectionName {
    const char *Name;
    uint8_t Code;
};

constexpr TSectionName SectionNames[] = {
    {"Intro A", scIntroA},  {"Main A", scMainA},         {"Fill In AA", scFillInAA}, {"Ending A", scEndingA},
    {"Intro B", scIntroB},  {"Main B", scMainB},         {"Fill In BB", scFillInBB}, {"Ending B", scEndingB},
    {"Intro C", scIntroC},  {"Main C", scMainC},         {"Fill In CC", scFillInCC}, {"Ending C", scEndingC},
    {"Fill In BA", scBreak}, {"Main D", scMainD},        {"Fill In DD", scFillInDD}, {"SETUP", scSetup},
};

std::string Hex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%02X", value);
    return text;
}

[[noreturn]] void Refuse(size_t at, const std::string &why)
{
    throw EReadError("Style file, byte " + std::to_string(at) + ": " + why);
}

uint32_t BigEndian(const uint8_t *p, size_t n)
{
    uint32_t value = 0;
    for (size_t i = 0; i < n; ++i)
        value = value << 8 | p[i];
    return value;
}

// A variable-length quantity of at most 4 bytes before end.
uint32_t ReadQuantity(const std::vector<uint8_t> &bytes, size_t &pos, size_t end)
{
    const size_t start = pos;
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        if (pos >= end)
            Refuse(start, "a variable-length quantity runs past the end of the track");
        const uint8_t b = bytes[pos++];
        // Each byte adds 7 bits, high part first: 0x83 0x60 gives 3, then 3 x 128 + 96 = 480.
        value = value << 7 | (b & 0x7F);
        if (!(b & 0x80))
            return value;
    }
    Refuse(start, "a variable-length quantity is longer than 4 bytes");
}

uint8_t ReadDataByte(const std::vector<uint8_t> &bytes, size_t &pos, size_t end)
{
    if (pos >= end)
        Refuse(pos, "an event runs past the end of the track");
    const uint8_t b = bytes[pos];
    if (b & 0x80)
        Refuse(pos, "status byte " + Hex(b) + " where a data byte belongs");
    ++pos;
    return b;
}

// The chunk header at pos: false when fewer than 8 bytes are left.
bool ChunkHeader(const std::vector<uint8_t> &bytes, size_t pos, std::string &id, uint32_t &length)
{
    if (bytes.size() - pos < 8 || pos > bytes.size())
        return false;
    id.assign(reinterpret_cast<const char *>(bytes.data() + pos), 4);
    length = BigEndian(bytes.data() + pos + 4, 4);
    return true;
}

// Needs a header that ChunkHeader accepted at pos: with fewer than 8 bytes left the subtraction
// would wrap.
void CheckFits(const std::vector<uint8_t> &bytes, size_t pos, uint32_t length, const std::string &id)
{
    if (uint64_t(length) > bytes.size() - pos - 8)
        Refuse(pos, "chunk \"" + id + "\" claims " + std::to_string(length) + " bytes, only " +
                        std::to_string(bytes.size() - pos - 8) + " follow");
}

void AddNotice(TKeyboardStyle &file, const std::string &text)
{
    for (const std::string &notice : file.Notices)
        if (notice == text)
            return;
    file.Notices.push_back(text);
}

// The meta events the scan applies: markers set section positions, tempo
// and time signature the values the player starts from.
void ScanMeta(TKeyboardStyle &file, const TStyleEvent &event, size_t after, uint8_t runningStatus)
{
    const uint8_t *data = file.Bytes.data() + event.DataAt;
    switch (event.MetaType) {
    case 0x06: {
        const std::string text(reinterpret_cast<const char *>(data), event.DataLength);
        const int slot = StyleSlotOf(SectionCodeOfMarker(text));
        // A later marker of the same section replaces the earlier one. The slot is in range
        // because an unknown text becomes Main A, not scNone. The running status is stored with
        // the position so that reading can start here even if the next event omits its status
        // byte.
        file.SectionPos[size_t(slot)] = after;
        file.SectionStatus[size_t(slot)] = runningStatus;
        break;
    }
    case 0x51:
        if (event.DataLength > 4)
            Refuse(event.DataAt, "a tempo event of " + std::to_string(event.DataLength) + " bytes");
        file.Tempo = StyleTempoOf(BigEndian(data, event.DataLength));
        break;
    case 0x58:
        if (event.DataLength < 2)
            Refuse(event.DataAt, "a time signature of " + std::to_string(event.DataLength) + " bytes");
        file.BarLength = StyleBarLength(file.Division, data[0], data[1]);
        break;
    default: break;
    }
}

void ScanTrack(TKeyboardStyle &file)
{
    file.SectionPos.fill(file.TrackStart);
    file.SectionStatus.fill(0);
    uint8_t running = 0;
    size_t pos = file.TrackStart;
    // Runs to the end of the chunk: an end-of-track event gets no special treatment, so damage
    // behind one is refused too.
    while (pos < file.TrackEnd) {
        const TStyleEvent event = ReadStyleEvent(file, pos, running);
        if ((event.Status & 0xF0) == 0x90)
            file.HasNotes = true;
        else if (event.Status == 0xFF)
            ScanMeta(file, event, pos, running);
    }
}

// Reads up to data[25], so the caller must have checked for 26 bytes.
TStyleTable TableOf(const uint8_t *data)
{
    TStyleTable table;
    table.SourceChn = data[0];
    table.OutChn = data[9];
    table.ChordType = data[19];
    table.Rules = TCtabRange{data[20], data[21], data[22], data[23], data[24], data[25]};
    return table;
}

// The channel tables of the style section: each section an Sdec names gets
// the Ctab chunks that follow that Sdec in its segment. The walk ends at a
// chunk of any other kind (Ctb2 included).
void WalkCasm(TKeyboardStyle &file)
{
    const std::vector<uint8_t> &bytes = file.Bytes;
    std::vector<uint8_t> pending;
    std::vector<TStyleTable> tables;
    size_t tablePos = 0;
    // Gives the tables collected so far to the sections of the last Sdec, then empties both lists.
    // The call after the loop is needed for the final Sdec, which no other chunk settles. Tables
    // met before any Sdec are dropped, and a section named twice keeps the later set.
    auto settle = [&] {
        for (uint8_t code : pending) {
            file.TablePos[code] = tablePos;
            file.Tables[code] = tables;
        }
        pending.clear();
        tables.clear();
    };
    size_t pos = file.TrackEnd;
    std::string id;
    uint32_t length = 0;
    while (ChunkHeader(bytes, pos, id, length)) {
        CheckFits(bytes, pos, length, id);
        const size_t body = pos + 8;
        // CASM and CSEG are containers: only their 8-byte header is stepped over, so the next turn
        // reads the first chunk inside.
        if (id == "CASM") {
            file.HasCasm = true;
            pos = body;
        } else if (id == "CSEG") {
            settle();
            pos = body;
        } else if (id == "Sdec") {
            settle();
            const std::string text(reinterpret_cast<const char *>(bytes.data() + body), length);
            size_t from = 0;
            while (from <= text.size()) {
                size_t comma = text.find(',', from);
                if (comma == std::string::npos)
                    comma = text.size();
                const uint8_t code = SectionCodeOfName(std::string_view(text).substr(from, comma - from));
                // Lets codes 0 to 14 through. SETUP (21) and unknown names (255) would index past
                // the 16 slots.
                if (code < StyleSlotCount - 1)
                    pending.push_back(code);
                from = comma + 1;
            }
            pos = body + length;
            tablePos = pos;
        } else if (id == "Ctab") {
            if (length < 26)
                Refuse(pos, "a channel table of " + std::to_string(length) + " bytes");
            const TStyleTable table = TableOf(bytes.data() + body);
            if (table.SourceChn > 15)
                AddNotice(file, "Channel tables with a source channel above 16 are left out.");
            else
                tables.push_back(table);
            pos = body + length;
        } else {
            break;
        }
    }
    settle();
    if (!file.HasCasm)
        return;
    // Position 0 marks a section no Sdec named, as a real one lies behind the track. A section
    // that was named but got no tables keeps its empty list. Copies made earlier in the loop do no
    // harm: if only Main B has tables, Main A takes them first and later sections get the same set
    // from Main A.
    for (uint8_t code = 0; code < StyleSlotCount - 1; ++code) {
        if (file.TablePos[code] != 0)
            continue;
        for (uint8_t main : {scMainA, scMainB, scMainC})
            if (file.TablePos[main] != 0) {
                file.TablePos[code] = file.TablePos[main];
                file.Tables[code] = file.Tables[main];
                break;
            }
    }
    for (size_t code = 0; code < StyleSlotCount; ++code)
        file.TableCount[code] = uint16_t(std::min<size_t>(file.Tables[code].size(), UINT16_MAX));
}

} // namespace

uint8_t SectionCodeOfName(std::string_view name)
{
    for (const TSectionName &section : SectionNames)
        if (name == section.Name)
            return section.Code;
    return scNone;
}

uint8_t SectionCodeOfMarker(std::string_view text)
{
    // Text behind the tenth byte is ignored, but a shorter name must be the whole text: "Fill In
    // AA x" is Fill In AA, while "Main B x" matches nothing and becomes Main A.
    const uint8_t code = SectionCodeOfName(text.substr(0, std::min<size_t>(text.size(), 10)));
    return code == scNone ? uint8_t(scMainA) : code;
}

int32_t StyleBarLength(uint16_t division, uint8_t numerator, uint8_t power)
{
    // Keeps the shift below 64 bits, where it would be undefined. The product stays under 2 to the
    // 26th, so such a power would give 0 ticks, clamped to 1, anyway. Division 480 in 6/8 (power
    // 3) gives 480 x 4 x 6 / 8 = 1440.
    if (power > 40)
        return 1;
    const uint64_t ticks = (uint64_t(division) * 4 * numerator) >> power;
    return int32_t(std::clamp<uint64_t>(ticks, 1, INT32_MAX));
}

double StyleTempoOf(uint32_t microsPerQuarter)
{
    if (microsPerQuarter == 0)
        return 120;
    // 250000 microseconds give 240, which is kept; 200000 give 300, which becomes 120.
    const double bpm = 6e7 / microsPerQuarter;
    return bpm > 240 || bpm < 20 ? 120 : bpm;
}

uint32_t StyleMetaValue(const TKeyboardStyle &file, const TStyleEvent &event)
{
    return BigEndian(file.Bytes.data() + event.DataAt, event.DataLength);
}

TStyleEvent ReadStyleEvent(const TKeyboardStyle &file, size_t &pos, uint8_t &runningStatus)
{
    const std::vector<uint8_t> &bytes = file.Bytes;
    const size_t end = file.TrackEnd;
    TStyleEvent event;
    event.Delta = ReadQuantity(bytes, pos, end);
    if (pos >= end)
        Refuse(pos, "an event runs past the end of the track");
    const uint8_t first = bytes[pos];
    // A data byte here means running status. It is not stepped over, because it is the event's
    // Data1 and ReadDataByte takes it below.
    if (first < 0x80) {
        if (runningStatus == 0)
            Refuse(pos, "data byte " + Hex(first) + " without a status before it");
        event.Status = runningStatus;
    } else {
        event.Status = first;
        event.ExplicitStatus = true;
        ++pos;
    }
    const uint8_t status = event.Status;
    if (status < 0xF0) {
        // Only channel statuses are remembered. Meta, system exclusive and real-time events leave
        // runningStatus alone, so a data byte after them still takes the channel status from
        // before them.
        runningStatus = status;
        event.Data1 = ReadDataByte(bytes, pos, end);
        const uint8_t kind = status & 0xF0;
        // Program change and channel pressure carry one data byte, the other channel messages two.
        if (kind != 0xC0 && kind != 0xD0)
            event.Data2 = ReadDataByte(bytes, pos, end);
        return event;
    }
    if (status == 0xFF) {
        if (pos >= end)
            Refuse(pos, "a meta event runs past the end of the track");
        event.MetaType = bytes[pos++];
    } else if (status != 0xF0 && status != 0xF7) {
        if (status < 0xF8)
            Refuse(pos - 1, "status byte " + Hex(status) + " is not known");
        return event;   // system real time: no data
    }
    event.DataLength = ReadQuantity(bytes, pos, end);
    // Compared with what is left before pos moves, so DataLength bytes from DataAt can be read
    // later without another check.
    if (event.DataLength > end - pos)
        Refuse(pos, "an event of " + std::to_string(event.DataLength) + " bytes runs past the end of the track");
    event.DataAt = pos;
    pos += event.DataLength;
    return event;
}

std::shared_ptr<const TKeyboardStyle> ReadStyleFile(std::vector<uint8_t> bytes)
{
    auto file = std::make_shared<TKeyboardStyle>();
    file->Bytes = std::move(bytes);
    const std::vector<uint8_t> &data = file->Bytes;
    std::string id;
    uint32_t length = 0;
    if (!ChunkHeader(data, 0, id, length) || id != "MThd")
        Refuse(0, "no MThd header");
    CheckFits(data, 0, length, id);
    if (length < 6)
        Refuse(4, "a header of " + std::to_string(length) + " bytes");
    const uint32_t division = BigEndian(data.data() + 12, 2);
    // The top bit marks SMPTE time instead of ticks per quarter note, which the bar length is
    // computed from.
    if (division == 0 || division >= 0x8000)
        Refuse(12, "a division of " + std::to_string(division));
    file->Division = uint16_t(division);
    // 4/4 until the scan meets a time signature; with division 480 that is 1920 ticks.
    file->BarLength = StyleBarLength(file->Division, 4, 2);
    size_t pos = 8 + size_t(length);
    for (;;) {
        if (!ChunkHeader(data, pos, id, length))
            Refuse(pos, "no track");
        CheckFits(data, pos, length, id);
        if (id == "MTrk")
            break;
        pos += 8 + size_t(length);
    }
    file->TrackStart = pos + 8;
    file->TrackEnd = file->TrackStart + length;
    ScanTrack(*file);
    WalkCasm(*file);
    return file;
}

std::vector<uint8_t> BuildStyleStream(const TTapeSong &song, const TInstrLib *library)
{
    TSaveSMFObject writer(song, library);
    // Defaults go in first; assigned later, they would undo the chord settings.
    writer.Options = TSmfWriteOptions{};
    writer.Options.ChordFlag = true;
    writer.Options.ChordMode = 0;
    return writer.BuildFile(0, true);
}
