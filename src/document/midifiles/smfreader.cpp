/*
 * Turns the bytes of a MIDI file, bare or wrapped in RIFF, into the tracks, parts, notes,
 * controllers, texts and time maps of a song. ReadMemory clears the state, Run takes the chunks
 * one after another, and ReadTrackChunk decodes the events, converts their ticks and hands them to
 * the channel, meta and system exclusive handlers. Format 1 gives a chunk its own track and splits
 * off further channels that play notes; the other formats give each channel a track. The per-track
 * arrays, targetTrack_ and currentPart_ carry the state from event to event. FinishSong must come
 * last, because it needs the final time map and makes event ticks relative to their part.
 */
#include "document/midifiles/smfreader.h"

#include "document/midifiles/casmreader.h"
#include "document/midifiles/smftext.h"
#include "document/song.h"
#include "document/stylesections.h"
#include "foundation/codepage.h"
#include "foundation/errors.h"
#include "foundation/stream.h"
#include "foundation/tickresolution.h"
#include "notation/chords.h"
#include "song/maps/timesigmap.h"
#include "song/partkinds.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// Song ticks stay below the tick that stands for "no tick".
constexpr int64_t MaxSongTick = NoTick - 1;

// The words come in whole phrases, verb included, so that the sentence agrees with the number: 1
// takes the first phrase, while 0 and 2 take the second.
std::string Count(int n, const char *one, const char *many) { return std::to_string(n) + " " + (n == 1 ? one : many); }

// The size is tested first because memcmp reads four bytes whatever the string holds; an id of
// another length simply does not match.
bool Is(const std::string &id, const char *name) { return id.size() == 4 && std::memcmp(id.data(), name, 4) == 0; }

// The buffer has room for "0x", the sixteen digits of a 64-bit offset and the closing zero; an
// offset of 34 comes out as 0x22.
std::string Hex(size_t offset)
{
    char text[32];
    std::snprintf(text, sizeof text, "0x%zX", offset);
    return text;
}

// The channel events of the track chunks, and how many of them begin a new
// tick: what the song's event collections will hold, counted by a quick
// pass over the bytes that stops where they are damaged.
struct EventCount {
    // Channel events alone are counted; meta and system exclusive events are stepped over.
    size_t Events = 0;
    // An estimate used for reserving memory: one for the start of a track chunk, and one more for
    // a channel event whose own delta time is not 0.
    size_t Ticks = 0;
};

// Walks the track chunks without building anything. The bytes 00 90 3C 64 60 3C 00 count as two
// events and two ticks: the chunk's start gives the first tick, and the delta of 0x60 before the
// second event, which uses running status, gives the other.
EventCount CountEvents(std::span<const uint8_t> bytes)
{
    EventCount count;
    TSmfByteReader file(bytes);
    std::string id;
    uint32_t length = 0;
    while (file.ReadChunkHeader(id, length)) {
        // A length that claims more than the file holds is cut to the file's end, so the seek
        // after the chunk stays within the bytes.
        const size_t end = std::min(file.Size(), file.Position() + size_t(length));
        if (!Is(id, "MTrk")) {
            file.Seek(end);
            continue;
        }
        uint8_t running = 0;
        ++count.Ticks;
        while (file.Position() < end) {
            uint32_t delta = 0;
            bool complete = false;
            file.ReadVarLen(delta, complete);
            uint8_t b = 0;
            if (!complete || !file.ReadByte(b))
                break;
            if (b == 0xFF) {
                uint8_t type = 0;
                file.ReadByte(type);
                file.ReadVarLen(length, complete);
                file.Skip(length);
                continue;
            }
            if (b >= 0xF0) {
                if (b == 0xF0 || b == 0xF7) {
                    file.ReadVarLen(length, complete);
                    file.Skip(length);
                } else {
                    running = 0;
                }
                continue;
            }
            // With a status byte the first data byte still has to be skipped; under running status
            // b was that data byte. Both ways lead to the second data byte, if the event has one.
            if (b & 0x80) {
                running = b;
                file.Skip(1);
            } else if (!running) {
                break;
            }
            // The mask joins the two kinds with one data byte: 0xC5 and 0xD5 both give 0xC0, while
            // 0x95 gives 0x80 and so has a second byte to skip.
            if ((running & 0xE0) != 0xC0)
                file.Skip(1);
            ++count.Events;
            count.Ticks += delta > 0;
        }
        file.Seek(end);
    }
    return count;
}

// The channels of a track chunk's note-ons, in the order their first notes
// come, by a quick pass that stops where the bytes are damaged.
std::vector<uint8_t> NoteChannels(std::span<const uint8_t> chunk)
{
    std::vector<uint8_t> channels;
    TSmfByteReader in(chunk);
    uint8_t running = 0;
    while (!in.AtEnd()) {
        uint32_t value = 0;
        bool complete = false;
        in.ReadVarLen(value, complete);
        uint8_t b = 0;
        if (!complete || !in.ReadByte(b))
            break;
        if (b == 0xFF || b == 0xF0 || b == 0xF7) {
            uint8_t type = 0;
            if (b == 0xFF && !in.ReadByte(type))
                break;
            in.ReadVarLen(value, complete);
            in.Skip(value);
            continue;
        }
        if (b > 0xF0)
            break;
        // Starts with b as the first data byte, which is right under running status; a status byte
        // replaces it with the byte that follows. The second stays 0 for kinds that carry one
        // byte.
        uint8_t data[2] = {b, 0};
        if (b & 0x80) {
            running = b;
            if (!in.ReadByte(data[0]))
                break;
        } else if (!running) {
            break;
        }
        if ((running & 0xE0) != 0xC0 && !in.ReadByte(data[1]))
            break;
        const uint8_t channel = running & 0x0F;
        // A note-on with velocity 0 is a note-off in MIDI, so it does not make its channel one
        // that plays notes.
        if ((running & 0xF0) == 0x90 && (data[1] & 0x7F) != 0 &&
            std::find(channels.begin(), channels.end(), channel) == channels.end())
            channels.push_back(channel);
    }
    return channels;
}

}   // namespace

// ApplyText keeps texts with these beginnings as meta events of the song and puts the remaining
// texts into the chord list.
bool IsKaraokeInfoText(std::string_view text)
{
    return text.starts_with('@') || text.starts_with("%-") || text.starts_with("%+");
}

TSmfReader::TSmfReader(TTapeSong &song, const TSmfReadOptions &options) : song_(song), options_(options)
{
    Reset();
}

// Defined here rather than in the header because trackNotes_ holds unique_ptrs to TrackNotes,
// whose definition stands in this source file.
TSmfReader::~TSmfReader() = default;

// Brings the reader back to the state before a first file, so one reader can read several in turn.
// The song and the options are not touched.
void TSmfReader::Reset()
{
    trackChannel_.fill(Unset);
    trackProgram_.fill(Unset);
    trackVolume_.fill(Unset);
    // -1 is a tick no event has. With 0 here, a program change at tick 0 would look as if a bank
    // select had come at the same tick and would be moved.
    bankSelectTick_.fill(-1);
    lastEventTick_.fill(-1);
    for (auto &notes : trackNotes_)
        notes.reset();
    for (auto &name : trackName_)
        name.clear();
    nextTrack_ = FirstTrack;
    // Track chunks take the number after this one, so the first chunk starts at track 2.
    targetTrack_ = 1;
    chunkTrack_ = 1;
    highestTrack_ = 1;
    chunkNoteChannels_.clear();
    chunkTracks_.clear();
    joinedNoteChannels_.clear();
    joinedOtherChannels_.clear();
    chunkNames_.clear();
    lyricSources_.clear();
    textSources_.clear();
    partName_.clear();
    tickFactor_ = 1.0;
    smfFormat_ = 0;
    firstTimeSig_ = true;
    limexSetup_ = false;
    keySignatureRead_ = false;
    timeCode_ = false;
    tooManyReported_ = false;
    currentPart_ = nullptr;
    chunkNumber_ = 0;
    result_ = TSmfReadResult{};
}

void TSmfReader::Message(TSmfIssue issue, std::string text)
{
    result_.Messages.push_back(TSmfMessage{issue, std::move(text)});
}

// A file that cannot be opened or loaded gives a refused result with a message instead of an
// exception. The bytes are owned by a variable outside the try block, since ReadMemory works on a
// view of them and they must live until it returns.
TSmfReadResult TSmfReader::ReadFile(const std::string &path)
{
    std::unique_ptr<TFileBytes> file;
    try {
        file = std::make_unique<TFileBytes>(path, MaxMidiFileBytes);
    } catch (const SonaviaError &e) {
        // ReadMemory, which normally clears the state, is not reached on this path; without this
        // call the result could still carry the messages of an earlier read.
        Reset();
        result_.Refused = true;
        Message(TSmfIssue::NotFound, std::string("The MIDI file cannot be read: ") + e.what());
        return result_;
    }
    return ReadMemory(file->Bytes());
}

// FinishSong is left out after a refusal or a cancel. The last progress call comes after it, so a
// callback that answers false to 1.0 still marks the read as cancelled although the song is built.
// Exceptions of other types than SonaviaError pass through to the caller.
TSmfReadResult TSmfReader::ReadMemory(std::span<const uint8_t> bytes)
{
    Reset();
    song_.FromMidiFile = true;
    try {
        Run(bytes);
        if (!result_.Refused && !result_.Cancelled) {
            FinishSong();
            if (OnProgress && !OnProgress(1.0))
                result_.Cancelled = true;
        }
    } catch (const SonaviaError &e) {
        // What the song cannot hold: the half-built song is discarded.
        result_.Refused = true;
        Message(TSmfIssue::NotReadable, std::string("The MIDI file cannot be read into a song: ") + e.what());
    }
    result_.Resolution = song_.ppQTickerRes;
    return result_;
}

// Returns the MIDI data inside a RIFF file, or the bytes unchanged when there is none. fileBase_
// is added to positions in the messages so that they count from the start of the whole file: with
// data at offset 20, position 14 is reported as 0x22.
std::span<const uint8_t> TSmfReader::SkipRiffHeader(std::span<const uint8_t> bytes)
{
    fileBase_ = 0;
    size_t offset = 0;
    uint32_t length = 0;
    if (!FindRiffMidiData(bytes, offset, length))
        return bytes;
    fileBase_ = offset;
    // Compared by subtraction, so a huge length cannot overflow a sum; the data then runs to the
    // end of the file.
    if (length > bytes.size() - offset) {
        Message(TSmfIssue::ChunkBeyondFile, "The RIFF data chunk reaches past the end of the file.");
        return bytes.subspan(offset);
    }
    return bytes.subspan(offset, length);
}

void TSmfReader::Run(std::span<const uint8_t> bytes)
{
    fileSize_ = bytes.size();
    const std::span<const uint8_t> midi = SkipRiffHeader(bytes);
    // Progress is reported about every two hundredth of the data, and the step is at least one
    // byte so that the mark moves on for tiny files too.
    progressStep_ = std::max<size_t>(midi.size() / 200, 1);
    nextProgressAt_ = progressStep_;
    // The messages and the counters of the song come in one piece of fresh
    // memory rather than page by page. An event takes two bytes at least:
    // when the pool has room for that many, nothing is counted.
    const size_t most = midi.size() / 2;
    if (EventPool::Available(sizeof(TMidiMsg)) < most || EventPool::Available(sizeof(TMidiCounter)) < most) {
        const EventCount count = CountEvents(midi);
        EventPool::Reserve({{sizeof(TMidiMsg), count.Events}, {sizeof(TMidiCounter), count.Ticks}});
    }
    // A file without a header never reaches ReadHeader, so the limit has to be set from the song's
    // present time map before the first chunk.
    UpdateTickLimit();
    TSmfByteReader file(midi);
    while (!result_.Refused && !result_.Cancelled && ReadChunk(file)) {
    }
    if (result_.Refused || result_.Cancelled)
        return;
    // A file needs a header or a track chunk to be accepted. Track chunks alone are enough because
    // Reset left the format at 0 and the tick factor at 1, so their ticks are taken as song ticks.
    // A wrong track count in the header leads to a message and no more.
    if (!result_.HeaderRead && result_.TrackChunks == 0) {
        result_.Refused = true;
        Message(TSmfIssue::NoMidiData, "The file holds no MIDI data (no header and no track chunk).");
    } else if (!result_.HeaderRead) {
        Message(TSmfIssue::NoHeader, "The file has no header chunk (MThd): its " + std::to_string(result_.TrackChunks) +
                                         " track chunk" + (result_.TrackChunks == 1 ? " is" : "s are") + " read as format 0 at " +
                                         std::to_string(song_.ppQTickerRes) + " ticks per quarter.");
    } else if (result_.TrackChunks != result_.DeclaredTracks) {
        const bool fewer = result_.TrackChunks < result_.DeclaredTracks;
        Message(TSmfIssue::TrackCount, "The header declares " + std::to_string(result_.DeclaredTracks) +
                                           " track chunk" + (result_.DeclaredTracks == 1 ? "" : "s") + ", but the file holds " +
                                           std::to_string(result_.TrackChunks) +
                                           (fewer ? ": the missing tracks are not in the song." : ": all of them are read."));
    }
}

// The limit is the first tick of the bar after the last one that can be imported, so events must
// lie below it. It depends on the resolution and on the time signatures, and has to be worked out
// again after a change to either. A result that is not positive, or too large for a song tick,
// gives way to MaxSongTick.
void TSmfReader::UpdateTickLimit()
{
    tickLimit_ = song_.TaktArtList.BarToTick(TTaktArtListe::LastImportBar + 1);
    if (tickLimit_ <= 0 || tickLimit_ > MaxSongTick)
        tickLimit_ = MaxSongTick;
}

// Sets the next mark before calling out, then passes on the share of the file read so far, counted
// from the start of the file and held to 1. A callback that answers false sets Cancelled, which
// the loops in Run and ReadTrackChunk act upon.
bool TSmfReader::ReportProgress(size_t position)
{
    nextProgressAt_ = position + progressStep_;
    const double fraction = std::min(1.0, double(fileBase_ + position) / double(std::max<size_t>(fileSize_, 1)));
    if (OnProgress && !OnProgress(fraction)) {
        result_.Cancelled = true;
        return false;
    }
    return true;
}

void TSmfReader::Log(const std::string &line)
{
    if (OnLog)
        OnLog(line);
}

// Takes one chunk and leaves the reader behind it. False means that no further chunk can be read;
// true says nothing about success, so Run looks at Refused and Cancelled as well.
bool TSmfReader::ReadChunk(TSmfByteReader &file)
{
    if (file.AtEnd())
        return false;
    const size_t at = file.Position();
    std::string id;
    uint32_t length = 0;
    if (!file.ReadChunkHeader(id, length)) {
        // Zero bytes after the last chunk pass as padding and end the reading silently. Anything
        // else there is taken for a header that was cut off.
        bool zeros = true;
        for (size_t i = 0; i < file.Left(); ++i)
            zeros = zeros && file.Here()[i] == 0;
        if (!zeros) {
            result_.Truncated = true;
            Message(TSmfIssue::Truncated, "The file ends inside a chunk header at byte " + Hex(fileBase_ + at) + ".");
        }
        return false;
    }
    // From here on, length is what the header claims and size what the file really holds; a size
    // below length marks a chunk cut off by the end of the file.
    size_t size = length;
    if (Is(id, "MThd") && length != 6 && file.Left() >= 6 + 8 && std::memcmp(file.Here() + 6, "MTrk", 4) == 0) {
        // A wrong length: the six bytes every header holds, then a track chunk.
        Message(TSmfIssue::HeaderLength, "The header chunk gives a length of " + std::to_string(length) +
                                             " bytes, but a track chunk follows after 6: the header is read from "
                                             "those 6 bytes.");
        length = 6;
        size = 6;
    }
    // The chunk is cut to the bytes left. The result counts as truncated only when a kind of chunk
    // that is read here loses bytes; for other kinds a message is enough.
    if (length > file.Left()) {
        size = file.Left();
        if (Is(id, "MTrk") || Is(id, "MThd") || Is(id, "CASM")) {
            result_.Truncated = true;
            Message(TSmfIssue::ChunkBeyondFile, "Chunk \"" + id + "\" at byte " + Hex(fileBase_ + at) + " claims " +
                                                    std::to_string(length) + " bytes, but only " +
                                                    std::to_string(size) + " are left: the file is truncated.");
        } else {
            Message(TSmfIssue::ChunkBeyondFile, "Chunk \"" + id + "\" at byte " + Hex(fileBase_ + at) +
                                                    " reaches past the end of the file; skipped.");
        }
    }
    const size_t start = file.Position();
    if (Is(id, "MThd")) {
        // A header is accepted only before the first track chunk. One that came later would change
        // the format and the tick factor for part of the song, while events already placed kept
        // the old ones.
        if (result_.HeaderRead || result_.TrackChunks > 0)
            Message(TSmfIssue::SkippedChunk, "A further header chunk at byte " + Hex(fileBase_ + at) +
                                                 " is skipped: the file's format and division stand.");
        else
            ReadHeader({file.Here(), size});
        file.Skip(size);
    } else if (Is(id, "MTrk")) {
        // This branch does not skip by size as the others do: ReadTrackChunk moves the reader
        // itself, because events may run on past the length in the header or end before it.
        ReadTrackChunk(file, start + size, size < length);
    } else if (Is(id, "CASM")) {
        ReadStyleSectionChunk({file.Here(), size});
        file.Skip(size);
    } else {
        Message(TSmfIssue::SkippedChunk,
                "Chunk \"" + BytesToText(reinterpret_cast<const uint8_t *>(id.data()), 4) + "\" at byte " +
                    Hex(fileBase_ + at) + " (" + std::to_string(length) + " bytes) skipped.");
        file.Skip(size);
    }
    if (OnProgress && file.Position() >= nextProgressAt_)
        ReportProgress(file.Position());
    return true;
}

// The list is made for the first such chunk, and a further one is read into the same list. What
// the chunk reader has to leave out arrives through the callback and becomes a message of this
// read.
void TSmfReader::ReadStyleSectionChunk(std::span<const uint8_t> data)
{
    song_.HasStyleSections = true;
    if (!song_.StyleSections)
        song_.StyleSections = std::make_unique<TCASM_CtabList>();
    TCasmChunkReader reader(*song_.StyleSections, OnLog,
                            [this](const std::string &text) { Message(TSmfIssue::StyleSectionSkipped, text); });
    reader.Read(data);
}

void TSmfReader::ReadHeader(std::span<const uint8_t> data)
{
    // Six bytes are needed for the three fields; bytes beyond them are not looked at.
    if (data.size() < 6) {
        result_.Refused = true;
        Message(TSmfIssue::HeaderTooShort,
                "The MIDI header holds " + std::to_string(data.size()) + " bytes instead of 6: the file is not read.");
        return;
    }
    // The fields are big-endian: 00 01 00 03 01 E0 is format 1 with 3 tracks and 480 ticks per
    // quarter.
    const uint16_t format = ReadBE16(data.data());
    const uint16_t tracks = ReadBE16(data.data() + 2);
    const uint16_t division = ReadBE16(data.data() + 4);
    if (division == 0) {
        result_.Refused = true;
        Message(TSmfIssue::ZeroDivision, "The MIDI header gives a division of 0 ticks: the file is not read.");
        return;
    }
    result_.HeaderRead = true;
    result_.Format = format;
    result_.DeclaredTracks = tracks;
    result_.Division = division;
    // The value 1 selects one track per chunk. Formats 0 and 2 and unknown numbers share the way
    // of one track per channel; they part in ReadSysexEvent, which keeps messages in the song for
    // 0 and in the parts for the rest.
    smfFormat_ = format;
    if (format > 2)
        Message(TSmfIssue::UnknownFormat, "The header gives format " + std::to_string(format) +
                                              ", which is not a MIDI file format (0, 1 or 2): the tracks are "
                                              "read one track per channel, as in format 0.");
    // Time-code files keep this resolution, whatever their frame rate.
    int32_t ppq = 1920;
    double fileTicksPerQuarter = division;
    if (division & 0x8000) {
        // Time code: frames per second (negative) and ticks per frame. The
        // song runs at 120 beats per minute, a quarter every half second.
        const int fps = -int(int8_t(division >> 8));
        // The high byte is a negative number in two's complement. A division of 0xE728 gives 25
        // frames of 40 ticks, thus 1000 ticks per second and 500 per quarter, and a tick factor of
        // 1920 / 500 = 3.84. The top bit is known to be set, so the rate lies between 1 and 128
        // and cannot be 0.
        const int perFrame = division & 0xFF;
        if (perFrame == 0) {
            result_.Refused = true;
            Message(TSmfIssue::ZeroDivision, "The MIDI header gives a time code of " + std::to_string(fps) +
                                                 " frames per second and " + std::to_string(perFrame) +
                                                 " ticks per frame, which cannot be used: the file is not read.");
            return;
        }
        timeCode_ = true;
        // 29 stands for the 29.97 frames of drop-frame time code; any other
        // rate counts whole frames, a usual one or not.
        const bool usual = fps == 24 || fps == 25 || fps == 29 || fps == 30;
        fileTicksPerQuarter = (fps == 29 ? 29.97 : double(fps)) * perFrame / 2.0;
        Message(TSmfIssue::TimeCodeDivision,
                "The file counts time in frames (" + std::to_string(fps) + " per second" +
                    (usual ? "" : ", an unusual rate") + ", " + std::to_string(perFrame) +
                    " ticks each): it is read at 120 beats per minute and its tempo events are ignored.");
    } else {
        // Resolutions in the first row are taken over unchanged, with a factor of 1. The next two
        // rows scale by whole numbers: 24 becomes 96 (factor 4) and 120 becomes 480 (factor 4).
        // Others are fitted to 1920, where ticks may need rounding: with a division of 100 the
        // factor is 19.2, and tick 7 lands on 134.
        switch (division) {
        case 96: case 192: case 384: case 480: case 768: case 960: case 1536: case 1920: ppq = division; break;
        case 24: case 48: ppq = 96; break;
        case 60: case 120: case 240: ppq = 480; break;
        default: ppq = 1920; break;
        }
    }
    // The order matters: the time map is recalculated for the new resolution first, and the tick
    // limit is then read from that map.
    tickFactor_ = double(ppq) / fileTicksPerQuarter;
    song_.ppQTickerRes = ppq;
    song_.TaktArtList.RecalcTicks(ppq);
    UpdateTickLimit();
    song_.BeatStyle = 2;
    // The fixed tempo matches the half second per quarter used for the factor above; Tempo ignores
    // the tempo events of such a file.
    if (timeCode_)
        song_.GlobalCtrlColl.AddTempo(0, 120);
}

// Sets tick_ from fileTick_, or returns false and leaves tick_ alone when the event lies at or
// past the limit. ReadTrackChunk relies on that: after an event out of range, tick_ is still the
// tick of the last event that fitted.
bool TSmfReader::ConvertTick()
{
    if (tickFactor_ == 1.0) {
        if (fileTick_ >= tickLimit_)
            return false;
        tick_ = int32_t(fileTick_);
        return true;
    }
    // The sum of the file's ticks is converted, not each delta, so rounding errors do not add up.
    // At a factor of 1.92 ten steps of one tick give 19.2, thus 19; rounding each step to 2 would
    // give 20. The comparison comes before the cast, which then fits 32 bits.
    const double t = std::nearbyint(double(fileTick_) * tickFactor_);
    if (t >= double(tickLimit_))
        return false;
    tick_ = int32_t(t);
    return true;
}

// Decides whether events go on after a chunk's declared length. The end of the data counts as a
// proper end. Fewer than eight bytes cannot hold a chunk header, and an id must be four printable
// characters, so a delta time of 00 at this place speaks for further events.
bool TSmfReader::LooksLikeChunkStart(const TSmfByteReader &file) const
{
    if (file.AtEnd())
        return true;
    if (file.Left() < 8)
        return false;
    for (int i = 0; i < 4; ++i)
        if (file.Here()[i] < 0x20 || file.Here()[i] > 0x7E)
            return false;
    return true;
}

// Reads the events of one track chunk and leaves the reader where the next chunk is to be sought.
// declaredEnd is already cut to the file, and chunkCut tells that the header claimed more. Damage
// is stepped over where a status byte gives a new start; otherwise the chunk ends with the events
// kept so far.
void TSmfReader::ReadTrackChunk(TSmfByteReader &file, size_t declaredEnd, bool chunkCut)
{
    ++chunkNumber_;
    ++result_.TrackChunks;
    // Format 1 gives each chunk the track after the last one given out, to
    // a chunk or to one of its channels.
    const int previous = smfFormat_ == 1 ? highestTrack_ : targetTrack_;
    // In formats other than 1 this number is provisional, since SelectTrackForChannel looks up the
    // track by channel at the first channel event.
    if (previous < LastTrack) {
        targetTrack_ = previous + 1;
    } else if (smfFormat_ == 1) {
        targetTrack_ = LastTrack;
        if (!tooManyReported_) {
            tooManyReported_ = true;
            Message(TSmfIssue::TooManyTracks, "Track chunk " + std::to_string(chunkNumber_) +
                                                  " and all later ones are joined into track " +
                                                  std::to_string(LastTrack) + ".");
        }
    }
    highestTrack_ = std::max(highestTrack_, targetTrack_);
    chunkTrack_ = targetTrack_;
    chunkTracks_.assign(1, chunkTrack_);
    joinedNoteChannels_.clear();
    joinedOtherChannels_.clear();
    chunkNoteChannels_.clear();
    if (smfFormat_ == 1)
        chunkNoteChannels_ = NoteChannels({file.Here(), std::min(file.Left(), declaredEnd - file.Position())});
    chunkNames_.clear();
    song_.Track(targetTrack_)->KeyTyp = 0;
    fileTick_ = 0;
    tick_ = 0;
    // With no part selected, the first event that needs a track has to go through the full
    // selection and cannot keep the part of the chunk before.
    partCreated_ = false;
    currentPart_ = nullptr;
    skipsReported_ = 0;
    skipsLeft_ = 0;
    uint8_t running = 0;
    bool afterSysex = false;   // a system exclusive message came since the last status byte
    bool sysexRunningReported = false;
    bool endOfTrack = false;
    bool beyondHeader = false;
    // After skipping to a status byte, the event there is read without a
    // delta time of its own.
    bool atStatusByte = false;
    const std::string where = "track chunk " + std::to_string(chunkNumber_);
    // An event the bytes do not hold: within a chunk that the file holds
    // whole, the rest of the chunk is skipped and the next chunk read;
    // otherwise the file ends there.
    auto truncated = [&](size_t at) {
        if (!chunkCut && at < declaredEnd) {
            Message(TSmfIssue::EventBeyondChunk, "An event of " + where + " at byte " + Hex(fileBase_ + at) +
                                                     " reaches past the end of its chunk; the rest of the chunk "
                                                     "is skipped.");
            file.Seek(declaredEnd);
            return;
        }
        result_.Truncated = true;
        Message(TSmfIssue::Truncated, "The file ends inside an event of " + where + " at byte " +
                                          Hex(fileBase_ + at) + "; the events before it are kept.");
        file.Seek(file.Size());
    };

    for (;;) {
        if (file.Position() >= declaredEnd && !beyondHeader) {
            if (LooksLikeChunkStart(file))
                break;   // the end of the chunk, with or without end-of-track
            beyondHeader = true;
            Message(TSmfIssue::TrackLonger,
                    "The events of " + where + " run on past the length its header gives; read to their end.");
        }
        // Once the events have run past the declared length, that length no longer stops the loop;
        // end-of-track, the end of the data or an event that cannot be placed or read does.
        if (file.AtEnd())
            break;
        // Skipping stops at the chunk's end, unless its events run on.
        const size_t skipEnd = beyondHeader ? file.Size() : declaredEnd;
        const size_t eventStart = file.Position();
        uint32_t delta = 0;
        bool complete = true;
        if (!atStatusByte)
            file.ReadVarLen(delta, complete);
        atStatusByte = false;
        uint8_t b = 0;
        if (!complete || !file.ReadByte(b)) {
            truncated(eventStart);
            break;
        }
        // The delta time counts even if the event itself is then skipped, so later events keep
        // their place. After a skip to a status byte it is 0.
        fileTick_ += delta;
        if (!ConvertTick()) {
            Message(TSmfIssue::TickOutOfRange, "The events of " + where + " from byte " + Hex(fileBase_ + eventStart) +
                                                   " lie beyond bar " + std::to_string(TTaktArtListe::LastImportBar) +
                                                   ", the song's last, and are left out.");
            // Events that ran on may have carried the reader past the declared end already; the
            // larger position keeps the seek from going back.
            file.Seek(std::max(declaredEnd, file.Position()));
            break;
        }
        uint8_t status;
        bool present;
        // Channel status bytes become the running status. Meta events leave it as it is, system
        // exclusive messages leave it too but are remembered in afterSysex, and the other system
        // bytes end it.
        if (b & 0x80) {
            status = b;
            present = true;
            if (b < 0xF0)
                running = b, afterSysex = false;
            else if (b == 0xF0 || b == 0xF7)
                afterSysex = running != 0;
            else if (b != 0xFF)
                running = 0;   // no running status across a system byte that cannot start an event
        } else if (running) {
            // Here b is the first data byte, not a status byte; ReadChannelEvent is told so
            // through present. After 90 3C 64, the bytes 3C 00 with their delta time make a second
            // event of status 0x90.
            status = running;
            present = false;
            // Players keep the running status across a system exclusive
            // message, though the file format ends it there.
            if (afterSysex && !sysexRunningReported) {
                sysexRunningReported = true;
                Message(TSmfIssue::RunningStatusAfterSysex,
                        "The running status of " + where + " continues after a system exclusive message (byte " +
                            Hex(fileBase_ + eventStart) + "); its events are read as players read them.");
            }
            afterSysex = false;
        } else {
            // A data byte that no status byte explains: it and every byte up
            // to the next status byte are skipped.
            const size_t at = file.Position() - 1;
            // b has been consumed already, so at lies one byte back and the reported number
            // includes it.
            SkipToStatusByte(file, skipEnd);
            ReportSkip(TSmfIssue::DataWithoutStatus,
                       "Data bytes without a status byte in " + where + " at byte " + Hex(fileBase_ + at) + " (" +
                           std::to_string(file.Position() - at) + " bytes) skipped up to the next status byte.");
            // When the skip ran to its end without finding a status byte, the next pass goes back
            // to reading a delta time or ends the chunk.
            atStatusByte = file.Position() < skipEnd;
            continue;
        }
        bool ok = true;
        if (status == 0xFF) {
            ok = ReadMetaEvent(file, endOfTrack);
        } else if (status == 0xF0 || status == 0xF7) {
            ok = ReadSysexEvent(file);
        } else if (status > 0xF0) {
            const size_t at = file.Position() - 1;
            const size_t data = SkipIllegalByte(file, status, skipEnd);
            char byte[8];
            std::snprintf(byte, sizeof byte, "%02X", status);
            ReportSkip(TSmfIssue::IllegalByte,
                       "Byte " + std::string(byte) + " at byte " + Hex(fileBase_ + at) + " of " + where +
                           " cannot start an event; skipped" +
                           (data == 0 ? std::string(".")
                                      : " with its " + std::to_string(data) + (data == 1 ? " data byte." : " data bytes.")));
        } else {
            ok = ReadChannelEvent(file, status, b, present);
        }
        // The position where the event began, before its delta time, is the one reported and
        // compared with the chunk's end.
        if (!ok) {
            truncated(eventStart);
            break;
        }
        if (endOfTrack)
            break;
        // On a cancel the closing steps below are left out too, since ReadMemory does not finish a
        // cancelled song.
        if (file.Position() >= nextProgressAt_ && OnProgress && !ReportProgress(file.Position()))
            return;
    }
    if (skipsLeft_ > 0)
        Message(TSmfIssue::IllegalByte, std::to_string(skipsLeft_) + " more bytes of " + where +
                                            " that cannot start an event were skipped in the same way.");
    if (endOfTrack && file.Position() < declaredEnd) {
        // Bytes after end-of-track are left, unless the next track chunk
        // starts right there (a header length too large).
        if (file.Left() >= 8 && std::memcmp(file.Here(), "MTrk", 4) == 0) {
            Message(TSmfIssue::TrackShorter, "The events of " + where +
                                                 " end before the length its header gives; the next track chunk "
                                                 "follows right after them.");
        } else {
            file.Seek(declaredEnd);
        }
    }
    if (smfFormat_ == 1) {
        // tick_ includes the delta time of the end-of-track event, so silence after the last note
        // counts towards the part's length. Formats other than 1 keep a single value for the whole
        // song in element 0.
        for (const int t : chunkTracks_)
            lastEventTick_[size_t(t)] = std::max(lastEventTick_[size_t(t)], tick_);
        // Names are settled before FinishTrackChunk, because it hands trackName_ to the tracks'
        // setup.
        PlaceChunkNames();
        ReportChunkChannels();
        // Events of other channels may have left targetTrack_ on a track split off from the chunk.
        targetTrack_ = chunkTrack_;
    } else {
        lastEventTick_[0] = std::max(lastEventTick_[0], tick_);
    }
    FinishTrackChunk();
}

// Both kinds of skipped bytes share one count per chunk. With twelve skips, eight are named and
// the remaining four come in one closing message.
void TSmfReader::ReportSkip(TSmfIssue issue, std::string text)
{
    // A damaged chunk can hold thousands: the first few are named.
    constexpr int Named = 8;
    if (skipsReported_ < Named) {
        ++skipsReported_;
        Message(issue, std::move(text));
    } else {
        ++skipsLeft_;
    }
}

// Stops early at a byte with the top bit set, so that a status byte is not swallowed when the data
// bytes are missing. Returns how many were skipped.
size_t TSmfReader::SkipIllegalByte(TSmfByteReader &in, uint8_t status, size_t end)
{
    // The data bytes the byte's kind carries on the wire: a time-code
    // quarter frame and a song select one, a song position two, the others
    // none. The next event's delta time follows them.
    const size_t carried = status == 0xF2 ? 2 : status == 0xF1 || status == 0xF3 ? 1 : 0;
    size_t skipped = 0;
    while (skipped < carried && in.Position() < end && !(*in.Here() & 0x80)) {
        in.Skip(1);
        ++skipped;
    }
    return skipped;
}

void TSmfReader::SkipToStatusByte(TSmfByteReader &in, size_t end)
{
    while (in.Position() < end && !(*in.Here() & 0x80))
        in.Skip(1);
}

// Points targetTrack_ and currentPart_ at the track for an event of this channel and makes its
// part when needed. It must run before AddNote or AddCtrl, which write to the current part. Unset
// is allowed and stands for an event that has no channel of its own.
void TSmfReader::SelectTrackForChannel(uint8_t channel)
{
    if (smfFormat_ == 1) {
        if (!partCreated_) {
            // The chunk's track plays its first channel of notes.
            targetTrack_ = chunkTrack_;
            CreatePart();
            partCreated_ = true;
            // The first channel with notes owns the track even if a controller of another channel
            // comes earlier. Without notes the first event's channel is taken; if that is Unset,
            // SelectChunkTrack fills it in at the first channel event.
            trackChannel_[size_t(targetTrack_)] = chunkNoteChannels_.empty() ? channel : chunkNoteChannels_.front();
            if (nextTrack_ < LastTrack)
                ++nextTrack_;
        }
        SelectChunkTrack(channel);
        return;
    }
    // An event without a channel that comes before the first channel event goes to the track of
    // channel 0.
    if (channel == Unset)
        channel = 0;
    // The common case of consecutive events on one channel. The part is tested too, because a new
    // chunk moves targetTrack_ while it clears currentPart_.
    if (currentPart_ && channel == trackChannel_[size_t(targetTrack_)])
        return;
    int found = -1;
    // nextTrack_ is normally the first free track, but it stops at LastTrack and may then be in
    // use, so the search includes it.
    for (int t = FirstTrack; t <= nextTrack_; ++t)
        if (trackChannel_[size_t(t)] == channel)
            found = t;
    if (found >= 0) {
        targetTrack_ = found;
        currentPart_ = song_.Track(found)->Parts->Part(0);
        return;
    }
    // When the numbers are used up, further channels share LastTrack: the part there is kept, and
    // its recorded channel becomes the newest one.
    targetTrack_ = nextTrack_;
    if (nextTrack_ < LastTrack)
        ++nextTrack_;
    CreatePart();
    trackChannel_[size_t(targetTrack_)] = channel;
    if (OnLog) {
        char line[16];
        std::snprintf(line, sizeof line, "Track:%3d", targetTrack_);
        Log(line);
    }
}

namespace {

// A track name is one line: the song's text form cannot hold a line break in it.
std::string OneLineName(std::string name)
{
    // Characters are replaced one for one, so a carriage return with a line feed leaves two
    // spaces.
    std::replace_if(name.begin(), name.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return name;
}

} // namespace

// The track must have a part already. The callers pass the chunk's own track or one from
// chunkTracks_, for which CreatePart has run by then.
void TSmfReader::SelectTrack(int track)
{
    targetTrack_ = track;
    currentPart_ = song_.Track(track)->Parts->Part(0);
}

// Divides a format 1 chunk by channel. A channel that has a track in this chunk goes there; a new
// one that plays notes gets a track of its own while enough are left; the others stay in the
// chunk's track and are noted for ReportChunkChannels.
void TSmfReader::SelectChunkTrack(uint8_t channel)
{
    if (channel == Unset)
        return;   // a system exclusive message stays with the events before it
    if (trackChannel_[size_t(chunkTrack_)] == Unset)
        trackChannel_[size_t(chunkTrack_)] = channel;
    for (const int t : chunkTracks_)
        if (trackChannel_[size_t(t)] == channel) {
            SelectTrack(t);
            return;
        }
    const bool notes = std::find(chunkNoteChannels_.begin(), chunkNoteChannels_.end(), channel) !=
                       chunkNoteChannels_.end();
    // One track is held back for each chunk still to come. With 5 free tracks and 5 later chunks
    // the channel is joined, with 6 free tracks it is split off. A header that declares too few
    // tracks gives 0, not a negative number.
    const int laterChunks = std::max(0, int(result_.DeclaredTracks) - chunkNumber_);
    if (!notes || LastTrack - highestTrack_ <= laterChunks) {
        std::vector<uint8_t> &joined = notes ? joinedNoteChannels_ : joinedOtherChannels_;
        if (std::find(joined.begin(), joined.end(), channel) == joined.end())
            joined.push_back(channel);
        SelectTrack(chunkTrack_);
        return;
    }
    // Raising highestTrack_ makes the next chunk start behind the split-off track. The test above
    // left at least one number free, so LastTrack is not passed.
    targetTrack_ = ++highestTrack_;
    song_.Track(targetTrack_)->KeyTyp = 0;
    CreatePart();
    trackChannel_[size_t(targetTrack_)] = channel;
    chunkTracks_.push_back(targetTrack_);
    if (nextTrack_ < LastTrack)
        ++nextTrack_;
}

namespace {

// The last two numbers are joined by "and", the others by commas: 1, 2 and 3. A single number
// stands alone.
std::string ListOf(const std::vector<int> &numbers)
{
    std::string text;
    for (size_t i = 0; i < numbers.size(); ++i)
        text += (i == 0 ? "" : i + 1 == numbers.size() ? " and " : ", ") + std::to_string(numbers[i]);
    return text;
}

}   // namespace

// Tells the user where the chunk's channels went. Channels are stored from 0 and shown from 1.
void TSmfReader::ReportChunkChannels()
{
    const std::string chunk = "Track chunk " + std::to_string(chunkNumber_);
    if (chunkTracks_.size() > 1) {
        std::vector<int> channels, tracks;
        for (const int t : chunkTracks_) {
            channels.push_back(trackChannel_[size_t(t)] + 1);
            tracks.push_back(t);
        }
        Message(TSmfIssue::ChannelsSplit, chunk + " plays on channels " + ListOf(channels) +
                                              ": each channel's events are in a track of their own, tracks " +
                                              ListOf(tracks) + ".");
    }
    const auto joined = [&](const std::vector<uint8_t> &joinedChannels, const std::string &why) {
        if (joinedChannels.empty())
            return;
        std::vector<int> channels;
        for (const uint8_t c : joinedChannels)
            channels.push_back(c + 1);
        Message(TSmfIssue::ChannelsJoined, chunk + ": the events of channel" + (channels.size() == 1 ? " " : "s ") +
                                               ListOf(channels) + ", " + why + ", are in track " +
                                               std::to_string(chunkTrack_) + " and play on its channel " +
                                               std::to_string(trackChannel_[size_t(chunkTrack_)] + 1) + ".");
    };
    joined(joinedNoteChannels_, "for which no track is left");
    joined(joinedOtherChannels_, "which play no notes in the chunk");
}

// Moves a chunk's name events from the song to the chunk's part, and gives its track name to the
// tracks split off from it. It runs after the last event, when it is known whether the chunk has a
// part and plays notes.
void TSmfReader::PlaceChunkNames()
{
    for (const int t : chunkTracks_)
        if (t != chunkTrack_)
            trackName_[size_t(t)] = trackName_[size_t(chunkTrack_)];
    const std::vector<NameEvent> names = std::move(chunkNames_);
    chunkNames_.clear();
    if (!partCreated_ || chunkNoteChannels_.empty())
        return;   // the names of a chunk that plays no notes (the conductor's) stay the song's
    TPart &part = *song_.Track(chunkTrack_)->Parts->Part(0);
    TMetaStrCounterColl &song = song_.MetaEvents;
    for (const NameEvent &name : names) {
        // Entries are looked up by address, since an entry inserted later can shift the index of
        // an earlier one. One that is not found is passed over.
        int at = song.Count() - 1;
        while (at >= 0 && song.Item(at) != name.Entry)
            --at;
        if (at < 0)
            continue;
        // The entry now belongs to this pass of the loop: it is either moved into the part below
        // or freed at the end of the pass, which is how the track's name leaves the meta events.
        std::unique_ptr<TMetaStrCounter> entry = song.Extract(at);
        // The track's name is its track name, which the writer writes.
        if (!name.IsTrackName) {
            int index = -1;
            part.Metas->InsertEntry(std::move(entry), index);
        }
    }
}

// The part begins with zero positions and lengths; SetPartSpan works out the real ones once the
// events are in.
void TSmfReader::CreatePart()
{
    TPartList &parts = *song_.Track(targetTrack_)->Parts;
    // A track shared by several chunks keeps one part.
    if (parts.Count() == 0)
        parts.Add(std::make_unique<TPart>(partName_, 0, 0, 0, song_.BeatStyle, 0, 0));
    currentPart_ = parts.Part(0);
}

// ---- Notes ----

namespace {

// Appends note messages in tick order: a message at the last counter's tick
// joins it after the messages of its key, a later one opens a counter.
class NoteAppender {
public:
    explicit NoteAppender(TNoteCounterColl &notes) : notes_(notes), last_(notes.Empty() ? nullptr : notes.Last()) {}
    // last_ spares a search in the usual case of rising ticks. The last branch is needed for
    // TrackNotes::Finish, which goes through the keys and not the ticks: the end for key 60 may
    // lie after the end for key 64 written next.
    void Add(int32_t tick, uint8_t status, uint8_t key, uint8_t velocity)
    {
        if (last_ && last_->Tick == tick) {
            last_->Msgs.AddUnique(status, key, velocity, 0, nullptr);
        } else if (!last_ || tick > last_->Tick) {
            auto counter = TMidiCounter::CreateWithMsg(tick, status, key, velocity, 0, nullptr);
            // The address is taken before ownership moves to the collection.
            last_ = counter.get();
            notes_.Add(std::move(counter));
        } else {
            notes_.AddMsg(tick, status, key, velocity, 0, nullptr);
        }
    }

private:
    TNoteCounterColl &notes_;
    TMidiCounter *last_;
};

}   // namespace

// The notes of one track, built as the note events come in tick order (the
// rules are at FinishSong in the header).
class TSmfReader::TrackNotes {
public:
    explicit TrackNotes(TNoteCounterColl &notes) : out_(notes) { sounding_.fill(0); }

    int32_t LastTick() const { return lastTick_; }

    // Events must come with ticks that do not fall; AddNote and BuildNotes see to that. The file
    // may have several notes of one key sounding, on one channel or more, but the song holds one
    // open note per key, so sounding_ follows the file and open_ follows the song.
    void Add(const RawNote &n)
    {
        // Ends postponed at the previous tick are written before anything later. A note that began
        // and ended at 100 gets its note-off at 101, ahead of an event at 101 or beyond.
        if (n.Tick > lastTick_) {
            CloseDue();
            lastTick_ = n.Tick;
        }
        // One counter per channel and key: channel 2 and key 60 use element 316. The key has to be
        // below 128, which AddNote ensures.
        uint16_t &count = sounding_[size_t(n.Channel & 15) * 128 + n.Key];
        OpenNote &k = open_[n.Key];
        if (n.Status == 0x90) {
            ++count;
            if (k.CloseAt >= 0) {   // a note that ended where it began: one note with this one
                std::erase(closing_, n.Key);
                k.CloseAt = -1;
                k.Channel = n.Channel;
                ++joined;
            } else if (k.Start == n.Tick) {
                // A second note-on at the same tick adds to the file's count but not to the song;
                // the note keeps the first velocity and takes the later channel.
                k.Channel = n.Channel;
                ++joined;
            } else {
                // The old note's end is written before the new start at the same tick, so the key
                // is free when it is struck again.
                if (k.Start >= 0) {
                    out_.Add(n.Tick, 0x80, n.Key, 0);
                    ++cut;
                }
                out_.Add(n.Tick, 0x90, n.Key, n.Velocity);
                k.Start = n.Tick;
                k.Channel = n.Channel;
                k.Covered = -1;
            }
            return;
        }
        if (count == 0) {
            ++stray;
            return;
        }
        // Nothing further happens when the song has no note of this key open or when its end is
        // already waiting.
        --count;
        // The oldest note of the key and channel ends: the song's open note
        // only when it is that channel's last one sounding.
        if (k.Start < 0 || k.CloseAt >= 0)
            return;
        // With note-ons of one channel at 0 and 240 and note-offs at 480 and 720, the song's first
        // note is cut at 240. The note-off at 480 leaves one sounding and is merely remembered in
        // Covered; the one at 720 ends the song's second note.
        if (k.Channel != n.Channel || count > 0) {
            k.Covered = n.Tick;
            return;
        }
        // The end is not written yet, because another note-on at this tick would turn the two into
        // one note. CloseDue writes it once a later tick comes.
        if (k.Start == n.Tick) {
            k.CloseAt = n.Tick + 1;
            k.CloseVelocity = n.Velocity;
            closing_.push_back(n.Key);
            ++lengthened;
            return;
        }
        out_.Add(n.Tick, 0x80, n.Key, n.Velocity);
        lastOff = std::max(lastOff, n.Tick);
        k = OpenNote{};
    }

    // Ends the notes still sounding: a quarter less 6 ticks after their
    // start, at the part's end when that comes sooner, and not before the
    // end of a note they took over.
    void Finish(int32_t partEnd, int32_t quarter)
    {
        CloseDue();
        for (int key = 0; key < 128; ++key) {
            const OpenNote &k = open_[size_t(key)];
            if (k.Start < 0)
                continue;
            // At 480 ticks per quarter and a part end of 1919, a note from 960 ends at 1434 and
            // one from 1600 ends at 1919. If the first had taken over a note that ended at 1500,
            // it would last until 1500. The sum is made in 64 bits so that a late start cannot
            // overflow.
            int32_t end = int64_t(k.Start) + quarter <= partEnd ? k.Start + quarter - 6 : partEnd;
            end = std::max(end, k.Covered);
            // A note that starts at the part's end would otherwise have no length.
            if (end <= k.Start)
                end = k.Start + 1;
            out_.Add(end, 0x80, uint8_t(key), 0);
            lastOff = std::max(lastOff, end);
            ++unended;
        }
    }

    // Gives one sentence part per kind of change, joined by semicolons. It is empty when the notes
    // went in as they were, and BuildNotes then sends no message.
    std::string Report() const
    {
        std::vector<std::string> said;
        if (cut)
            said.push_back(Count(cut, "note struck again while it sounded ends",
                                 "notes struck again while they sounded end") + " at the new note-on");
        if (joined)
            said.push_back(Count(joined, "pair of note-ons", "pairs of note-ons") + " of one key at one tick made one note");
        if (lengthened)
            said.push_back(Count(lengthened, "note", "notes") + " ending where it began got one tick of length");
        if (stray)
            said.push_back(Count(stray, "note-off", "note-offs") + " without a sounding note left out");
        if (unended)
            said.push_back(Count(unended, "note", "notes") + " still sounding at the end ended");
        std::string text;
        for (size_t i = 0; i < said.size(); ++i)
            text += (i ? "; " : "") + said[i];
        return text;
    }

    // The latest note-off of a finished note, -1 while there is none. FinishSong uses it to make
    // the part long enough.
    int32_t lastOff = -1;
    int cut = 0, joined = 0, lengthened = 0, stray = 0, unended = 0;
    // Events of a later chunk before the last one built (format 2, or a
    // track shared beyond the last track number): kept, and the track's
    // notes built again in tick order at the end.
    std::vector<RawNote> late;

private:
    struct OpenNote {
        // -1 while the song has no open note of the key.
        int32_t Start = -1;
        // The tick of a postponed end, -1 without one. While it is set the key is also in
        // closing_, and the two have to be changed together.
        int32_t CloseAt = -1;
        int32_t Covered = -1;   // the last end of a note the open one took over
        // The channel that struck the key last; a note-off from another channel does not end the
        // note.
        uint8_t Channel = 0;
        uint8_t CloseVelocity = 0;
    };

    // Writes the postponed ends and frees their keys. They all lie one tick after the last tick
    // handled, so they keep the order when called before a later event or at the finish.
    void CloseDue()
    {
        for (uint8_t key : closing_) {
            OpenNote &k = open_[key];
            out_.Add(k.CloseAt, 0x80, key, k.CloseVelocity);
            lastOff = std::max(lastOff, k.CloseAt);
            k = OpenNote{};
        }
        closing_.clear();
    }

    NoteAppender out_;
    // Per channel and key the notes sounding by the file's rule; per key the
    // note the song holds open.
    std::array<uint16_t, 16 * 128> sounding_;
    std::array<OpenNote, 128> open_{};
    std::vector<uint8_t> closing_;
    int32_t lastTick_ = -1;
};

// Passes the note on at once while ticks rise. After the first event that falls back, everything
// for the track goes into late, even events that would fit again, so that the list stays in the
// order of arrival until BuildNotes sorts it. The current part must have been selected.
void TSmfReader::AddNote(int32_t tick, uint8_t status, uint8_t key, uint8_t velocity, uint8_t channel)
{
    std::unique_ptr<TrackNotes> &notes = trackNotes_[size_t(targetTrack_)];
    if (!notes)
        notes = std::make_unique<TrackNotes>(*currentPart_->Notes);
    const RawNote n{tick, status, uint8_t(key & 0x7F), velocity, channel};
    if (notes->late.empty() && tick >= notes->LastTick())
        notes->Add(n);
    else
        notes->late.push_back(n);
}

// Completes the notes of a track and returns the tick of the last note-off, or -1 for a track
// without note events. partEnd limits the notes still sounding. The builder is released
// afterwards, so this works once per track and read.
int32_t TSmfReader::BuildNotes(int track, TPart &part, int32_t partEnd)
{
    std::unique_ptr<TrackNotes> &notes = trackNotes_[size_t(track)];
    if (!notes)
        return -1;
    if (!notes->late.empty()) {
        // The notes built so far and the later events, in tick order (the
        // earlier chunk first within a tick), are built again.
        std::vector<RawNote> all;
        // The messages in the part do not carry a channel, so the notes read back get the track's
        // channel.
        const uint8_t channel = trackChannel_[size_t(track)] == Unset ? 0 : trackChannel_[size_t(track)];
        for (const TMidiCounter *c : *part.Notes)
            for (int j = 0; j < c->Msgs.Count(); ++j) {
                const TMidiMsg &m = *c->Msgs.Msg(j);
                all.push_back({c->Tick, m.Status, m.Data1, m.Data2, channel});
            }
        all.insert(all.end(), notes->late.begin(), notes->late.end());
        std::stable_sort(all.begin(), all.end(), [](const RawNote &a, const RawNote &b) { return a.Tick < b.Tick; });
        // The old builder remembers the last counter of this collection. It is replaced after the
        // clearing, so that the new one starts from an empty collection; its late events are
        // already copied.
        part.Notes->ClearItems();
        notes = std::make_unique<TrackNotes>(*part.Notes);
        for (const RawNote &n : all)
            notes->Add(n);
    }
    notes->Finish(partEnd, song_.ppQTickerRes);
    if (const std::string said = notes->Report(); !said.empty())
        Message(TSmfIssue::NotesAdjusted, "Track " + std::to_string(track) + ": " + said + ".");
    const int32_t lastOff = notes->lastOff;
    notes.reset();
    return lastOff;
}

void TSmfReader::AddCtrl(int32_t tick, uint8_t status, uint8_t data1, uint8_t data2)
{
    const TTimedMsg msg{tick, status, data1, data2, 0};
    currentPart_->Ctrls->AddMsgsInTickOrder({&msg, 1});
}

// Gives the program to tracks of this channel that have none yet and returns the last of them, or
// -1 if there was none. Programs already set are kept, so the first one met wins.
int TSmfReader::GiveProgramToTracks(uint8_t program, uint8_t channel)
{
    int taken = -1;
    for (int t = FirstTrack; t <= LastTrack; ++t)
        if (trackChannel_[size_t(t)] == channel && trackProgram_[size_t(t)] == Unset) {
            trackProgram_[size_t(t)] = program;
            taken = t;
        }
    return taken;
}

// Returns false when the bytes run out. first is the first data byte under running status; with a
// status byte present it is the status byte itself and is replaced by the next byte read.
bool TSmfReader::ReadChannelEvent(TSmfByteReader &in, uint8_t status, uint8_t first, bool statusPresent)
{
    const uint8_t channel = status & 0x0F;
    const uint8_t kind = status & 0xF0;
    uint8_t data1 = first, data2 = 0;
    if (kind == 0xC0 || kind == 0xD0) {
        if (statusPresent && !in.ReadByte(data1))
            return false;
    } else {
        if (statusPresent && !in.ReadByte(data1))
            return false;
        if (!in.ReadByte(data2))
            return false;
    }
    // Data bytes have seven bits; a damaged byte such as 0xFF is taken as 0x7F.
    data1 &= 0x7F;
    data2 &= 0x7F;
    // Comes after the data is complete, so that a cut-off event makes no track, and before the
    // options are asked, so that tracks are made even for events that are not loaded. The index t
    // is taken afterwards because this call moves targetTrack_.
    SelectTrackForChannel(channel);
    const size_t t = size_t(targetTrack_);
    switch (kind) {
    case 0x80:
        if (options_.LoadNotes)
            AddNote(tick_, 0x80, data1, data2, channel);
        break;
    case 0x90:
        // Velocity 0 is turned into a note-off here; TrackNotes relies on receiving no other form
        // of it.
        if (options_.LoadNotes)
            AddNote(tick_, data2 ? 0x90 : 0x80, data1, data2, channel);
        break;
    case 0xA0:
        if (options_.LoadCtrl)
            AddCtrl(tick_, 0xA0, data1, data2);
        break;
    case 0xB0:
        if (!options_.LoadCtrl)
            break;
        // Controllers 0 and 32 select the bank. A joined channel's bank select is not added,
        // because it would play on the track's own channel and change the bank there.
        if (data1 == 0 || data1 == 32) {
            bankSelectTick_[t] = tick_;
            if (channel == trackChannel_[t])
                AddCtrl(tick_, 0xB0, data1, data2);
        } else {
            // The first volume becomes the track's setup volume, and the event is kept in the part
            // as well.
            if (data1 == 7 && trackVolume_[t] == Unset)
                trackVolume_[t] = data2;
            AddCtrl(tick_, 0xB0, data1, data2);
        }
        break;
    case 0xE0:
        if (options_.LoadPitchWheel)
            AddCtrl(tick_, 0xE0, data1, data2);
        break;
    case 0xC0: {
        if (trackProgram_[t] == Unset)
            trackProgram_[t] = data1;
        // A channel split off a chunk gives its program to the earlier
        // tracks of its channel that have none, as a chunk of that channel would.
        if (smfFormat_ == 1 && targetTrack_ != chunkTrack_)
            GiveProgramToTracks(data1, channel);
        if (!options_.LoadPrgChange)
            break;
        // A program change at tick 960 together with a bank select goes to 961; otherwise it stays
        // at 960.
        int32_t tick = tick_;
        if (tick == bankSelectTick_[t])
            tick = tick_ + 1;   // after the bank select
        // A joined channel's program is first offered to tracks that play this channel and have no
        // program. It is written as an event into this track only if none takes it.
        if (channel == trackChannel_[t] || GiveProgramToTracks(data1, channel) < 0)
            AddCtrl(tick, 0xC0, data1, 255);
        break;
    }
    case 0xD0:
        if (options_.LoadPrgChange || options_.LoadCtrl)
            AddCtrl(tick_, 0xD0, data1, 0);
        break;
    default: break;
    }
    return true;
}

// False means the bytes are missing, which ends the chunk. Bad contents are no such case: they
// give a message and true.
bool TSmfReader::ReadMetaEvent(TSmfByteReader &in, bool &endOfTrack)
{
    uint8_t type = 0;
    if (!in.ReadByte(type))
        return false;
    uint32_t length = 0;
    bool complete = false;
    in.ReadVarLen(length, complete);
    if (!complete || length > in.Left())
        return false;
    const uint8_t *data = in.Here();
    // The reader moves past the data before it is used, so the next event is found even if the
    // handling throws; data still points into the file's bytes.
    in.Skip(length);
    if (type == 0x2F) {
        endOfTrack = true;
        return true;
    }
    try {
        ApplyMeta(type, data, length);
    } catch (const SonaviaError &e) {
        Message(TSmfIssue::BadEventData, "Meta event " + std::to_string(type) + " at tick " + std::to_string(tick_) +
                                             " left out: " + e.what());
    }
    return true;
}

// InsertEntry reports through index where the entry was placed. The pointer returned is kept in
// chunkNames_, and the song's collection owns the entry.
TMetaStrCounter *TSmfReader::AddMeta(uint8_t type, const uint8_t *data, uint32_t length)
{
    int index = -1;
    song_.MetaEvents.InsertEntry(std::make_unique<TMetaStrCounter>(tick_, type, data, int32_t(length)), index);
    return song_.MetaEvents.Item(index);
}

// Texts are converted to the song's code page first. Other types than those listed, such as 0x20
// or 0x54, are dropped without a message.
void TSmfReader::ApplyMeta(uint8_t type, const uint8_t *data, uint32_t length)
{
    if (type >= 0x01 && type <= 0x07) {
        ApplyText(type, MidiTextToCodePage(data, length).Text);
        return;
    }
    switch (type) {
    case 0x51: Tempo(data, length); break;
    case 0x58: TimeSignature(data, length); break;
    case 0x59: KeySignature(data, length); break;
    case 0x7F: SequencerEvent(type, data, length); break;
    default: break;
    }
}

void TSmfReader::ApplyText(uint8_t type, std::string text)
{
    // These point into the text as it came. The cases that alter the text do not use them and ask
    // it again for its data.
    const auto *bytes = reinterpret_cast<const uint8_t *>(text.data());
    const auto length = uint32_t(text.size());
    switch (type) {
    case 0x01: {
        if (!options_.LoadChords)
            break;
        if (const size_t zero = text.find('\0'); zero != std::string::npos)
            text.erase(zero, 1);
        // A text such as "@KMIDI KARAOKE FILE" marks the read as karaoke. As it begins with @, it
        // then goes to the song's meta events like other such texts.
        if (text.size() >= 2 && text[0] == '@' && text.find("@KMIDI") != std::string::npos)
            options_.KaraokeFile = true;
        if (IsKaraokeInfoText(text)) {
            AddMeta(type, reinterpret_cast<const uint8_t *>(text.data()), uint32_t(text.size()));
        } else {
            // In format 1 the entry is remembered with its chunk's track, since the chord list
            // gathers texts from several chunks. The other formats have no track per chunk to
            // record.
            const TStrCounter *entry = song_.ChordList.AddText(tick_, 0, text, false);
            if (smfFormat_ == 1)
                textSources_.push_back({entry, chunkTrack_});
        }
        break;
    }
    case 0x02: case 0x06: case 0x07:
        if (text == "SETUP_LIMEX_MUSIC")
            limexSetup_ = true;
        if (options_.LoadMetaEvents)
            AddMeta(type, bytes, length);
        break;
    case 0x03: {
        // A format 1 chunk's first name is its track's.
        const bool trackName = smfFormat_ == 1 && trackName_[size_t(chunkTrack_)].empty();
        // An empty name does not count: trackName_ stays empty and a later name of the chunk can
        // still fill it. A chunk joined into LastTrack finds the earlier chunk's name there and
        // keeps its own as an ordinary entry.
        if (trackName)
            trackName_[size_t(chunkTrack_)] = OneLineName(text);
        if (!options_.LoadMetaEvents)
            break;
        TMetaStrCounter *entry = AddMeta(type, bytes, length);
        if (smfFormat_ == 1)
            chunkNames_.push_back({entry, trackName});
        break;
    }
    case 0x04:
        partName_ = text;
        if (!options_.LoadMetaEvents)
            break;
        if (smfFormat_ == 1) {
            chunkNames_.push_back({AddMeta(type, bytes, length), false});
        } else {
            SelectTrackForChannel(trackChannel_[size_t(targetTrack_)]);
            AddMeta(type, bytes, length);
        }
        break;
    case 0x05: {
        if (!options_.LoadLyrics)
            break;
        std::erase(text, '\0');
        // Without LyricTabs the first tab turns into a space, and a lyric that holds a line break
        // is left out as a whole.
        if (!options_.LyricTabs) {
            if (const size_t tab = text.find('\t'); tab != std::string::npos)
                text[tab] = ' ';
            if (text.find_first_of("\r\n") != std::string::npos)
                break;
        }
        const TStrCounter *entry = song_.KaraokeList.AddText(tick_, 0, text, false);
        if (smfFormat_ == 1)
            lyricSources_.push_back({entry, chunkTrack_});
        break;
    }
    default: break;
    }
}

void TSmfReader::Tempo(const uint8_t *data, uint32_t length)
{
    if (timeCode_)
        return;
    // Three bytes, highest first: 07 A1 20 is 500000 microseconds per quarter, or 120 beats per
    // minute. Data that is too short gives 0 and is reported as a tempo of 0.
    const uint32_t micros = length >= 3 ? uint32_t(data[0]) << 16 | uint32_t(data[1]) << 8 | data[2] : 0;
    if (micros == 0) {
        Message(TSmfIssue::ZeroTempo, "A tempo event of 0 microseconds per quarter at tick " + std::to_string(tick_) +
                                          " is ignored.");
        return;
    }
    const double tempo = TGlobalCtrlColl::MicrosToTempo(micros);
    if (tempo < 1 || tempo > 65535) {
        Message(TSmfIssue::TempoOutOfRange, "A tempo of " + std::to_string(micros) +
                                                " microseconds per quarter at tick " + std::to_string(tick_) +
                                                " lies outside 1 to 65535 beats per minute and is ignored.");
        return;
    }
    // Kept exactly; a later change at the same tick is the one that sounds.
    song_.GlobalCtrlColl.SetTempoMicros(tick_, micros);
}

void TSmfReader::TimeSignature(const uint8_t *data, uint32_t length)
{
    if (length < 2) {
        Message(TSmfIssue::BadEventData, "A time signature at tick " + std::to_string(tick_) + " is too short; ignored.");
        return;
    }
    // Kept as written: halves, quarters, eighths and sixteenths, up to 64 of them.
    const int nn = data[0], dd = data[1];
    if (dd < 1 || dd > 4 || nn < 1 || nn > 64) {
        Message(TSmfIssue::BadTimeSignature, "A time signature of " + std::to_string(nn) + " over 2^" +
                                                 std::to_string(dd) + " at tick " + std::to_string(tick_) +
                                                 " cannot be used and is ignored.");
        return;
    }
    // The second byte is a power of two: 06 03 is 6 over 8. A byte of 5, for thirty-seconds, was
    // refused above.
    const int numerator = nn, denominator = 1 << dd;
    const uint16_t style = MakeFieldStyle(uint8_t(numerator), uint8_t(denominator));
    TTaktArtListe &map = song_.TaktArtList;
    // The first signature read replaces the map's contents and holds from bar 1, whatever tick it
    // stands at.
    if (firstTimeSig_) {
        map.ClearItems();
        map.AddField(0, 1, 0, style, 0);
        map.Renumber();
        firstTimeSig_ = false;
        UpdateTickLimit();
        return;
    }
    // A signature changes on a bar line: one within a bar moves to the
    // nearest (a field starting within a bar would not keep its place in
    // the saved song, whose forms count fields in bars).
    int32_t bar = 1, snapped = 0;
    map.SnapTick(tick_, false, bar, snapped);
    const bool later = map.Field(map.Count() - 1)->beginC > snapped;
    map.AddField(snapped, bar, 0, style, 0);
    map.Renumber();
    if (later) {
        // A signature read before changes already placed (another track's)
        // moves their bar lines: each later change goes onto the nearest bar
        // line of the fields before it, as one read within a bar does.
        std::vector<std::pair<int32_t, uint16_t>> changes;
        // The old ticks and styles are copied before the map is emptied. At 480 ticks per quarter,
        // suppose 4/4 with a change at 3840. If 3/4 is now added at 1920, bars begin at 1920, 3360
        // and 4800; the change at 3840 lies nearest to 3360 and moves there.
        for (int i = 0; i < map.Count(); ++i)
            changes.emplace_back(map.Field(i)->beginC, map.Field(i)->FieldStyle());
        map.ClearItems();
        map.AddField(0, 1, 0, changes.front().second, 0);
        map.Renumber();
        for (size_t i = 1; i < changes.size(); ++i) {
            // The snapping uses the fields placed so far, so the changes have to go in one by one
            // with the numbers renewed after each.
            map.SnapTick(changes[i].first, false, bar, snapped);
            map.AddField(snapped, bar, 0, changes[i].second, 0);
            map.Renumber();
        }
    }
    UpdateTickLimit();
}

// Adds a key to the song's key list. The data needs one byte; a second one is not read.
void TSmfReader::KeySignature(const uint8_t *data, uint32_t length)
{
    if (length < 1) {
        Message(TSmfIssue::BadEventData, "A key signature at tick " + std::to_string(tick_) + " is empty; ignored.");
        return;
    }
    keySignatureRead_ = true;
    // The byte is signed, counting sharps upwards and flats downwards: 0xFE is -2, two flats.
    const uint8_t key = AccidentalsToKey(int8_t(data[0]));
    // A key within the first four quarters, below tick 1920 at 480 per quarter, becomes the song's
    // first key; later ones are placed on a bar.
    if (int64_t(tick_) < 4 * int64_t(song_.ppQTickerRes)) {
        song_.TuneList.SetFirstKey(key);
        return;
    }
    int32_t bar = 1, snapped = 0;
    song_.TaktArtList.SnapTick(tick_, true, bar, snapped);
    song_.TuneList.SetKeyAtBar(bar, snapped, key);
}

void TSmfReader::SequencerEvent(uint8_t type, const uint8_t *data, uint32_t length)
{
    // At least four bytes are required, because three are looked at below and the rest is the
    // contents.
    if (length <= 3)
        return;
    // Events that begin with these two bytes follow LoadChords and not LoadMetaEvents. With a
    // third byte of 1 their contents become a chord text; with another value they are kept as raw
    // meta events.
    if (data[0] == 0x43 && data[1] == 0x7B) {
        if (!options_.LoadChords)
            return;
        if (data[2] == 1)
            song_.ChordList.AddText(tick_, 0, XfChordText(BytesToText(data + 3, length - 3)), false);
        else
            AddMeta(type, data, length);
        return;
    }
    if (options_.LoadMetaEvents)
        AddMeta(type, data, length);
}

// Returns false when the length or the data reaches past the bytes. The length is read even if the
// message is not wanted, as the reader must get past it.
bool TSmfReader::ReadSysexEvent(TSmfByteReader &in)
{
    // Makes sure there is a current part before the message is stored. The target track's own
    // channel is passed, so the message stays on the track of the events before it.
    if (smfFormat_ != 0)
        SelectTrackForChannel(trackChannel_[size_t(targetTrack_)]);
    uint32_t length = 0;
    bool complete = false;
    in.ReadVarLen(length, complete);
    if (!complete || length > in.Left())
        return false;
    const uint8_t *data = in.Here();
    in.Skip(length);
    if (!options_.LoadSysex)
        return true;
    auto msg = TSysexMsg::CreateFromEventData(data, int32_t(length));
    // Format 0 keeps the messages in one collection of the song, since they belong to no channel;
    // otherwise they go into the current part.
    if (smfFormat_ == 0)
        song_.SysExColl.AddSysex(tick_, std::move(msg), false);
    else
        currentPart_->Sysex->AddSysex(tick_, std::move(msg), false);
    return true;
}

// Sets up the tracks of a format 1 chunk, its own and those split off. Other formats wait for
// FinishSong, because a later event can still change a channel's track. The program may be Unset
// here; a later chunk can supply it, and FinishSong writes the final value.
void TSmfReader::FinishTrackChunk()
{
    if (smfFormat_ != 1)
        return;
    for (const int number : chunkTracks_) {
        const size_t t = size_t(number);
        if (trackVolume_[t] == Unset)
            trackVolume_[t] = 100;
        if (trackChannel_[t] == Unset)
            trackChannel_[t] = 0;
        TTrackHeader &track = *song_.Track(number);
        track.Setup(trackName_[t], 2, trackChannel_[t], 0, trackVolume_[t], trackProgram_[t], nullptr, true);
        // A chunk without channel or system exclusive events has no part, as is common for one
        // that holds just tempo and signatures; its track is hidden.
        if (track.Parts->Count() == 0)
            track.Condition = NTC_Hide;
    }
}

// A part ends one tick before the bar that follows its last event. In 4/4 at 480 ticks per
// quarter, tick 2000 lies in bar 2 and bar 3 begins at 3840, so the end is 3839. If the map gives
// no later bar, the last tick itself is used.
int32_t TSmfReader::PartEndFor(int32_t lastTick)
{
    TTaktArtListe &map = song_.TaktArtList;
    int32_t bar = 1, barStart = 0;
    map.TickToBar(lastTick, bar, barStart);
    uint16_t style = 0;
    int32_t start = 0;
    map.BarInfo(bar + 1, style, start);
    return start - 1 >= lastTick ? start - 1 : lastTick;
}

// Sets the part's place in bars and makes its event ticks relative to its start. It can run once
// per part, and after BuildNotes and LeaveOutFrom, which work with song ticks. PartEnd stays a
// song tick.
void TSmfReader::SetPartSpan(TPart &part, int32_t lastTick)
{
    TTaktArtListe &map = song_.TaktArtList;
    int32_t bar = 1, barStart = 0;
    map.TickToBar(lastTick, bar, barStart);
    ++bar;
    uint16_t style = 0;
    part.PartEnd = PartEndFor(lastTick);

    // NoTick is larger than a valid song tick, so it serves as the starting value for the minimum
    // and remains if the part is empty; such a part begins at tick 0.
    int32_t first = NoTick;
    if (!part.Notes->Empty())
        first = std::min(first, part.Notes->First()->Tick);
    if (!part.Ctrls->Empty())
        first = std::min(first, part.Ctrls->First()->Tick);
    if (!part.Sysex->Empty())
        first = std::min(first, part.Sysex->First()->Tick);
    if (!part.Metas->Empty())
        first = std::min(first, part.Metas->First()->Tick);
    part.PartStart = 0;
    part.StartTaktNr = 0;
    if (first != NoTick) {
        int32_t startBar = 1, snapped = 0;
        map.SnapTick(first, true, startBar, snapped);
        // The part starts one bar before the bar SnapTick names, if there is one. Should it name
        // bar 3 in 4/4 at 480 ticks per quarter, the part starts at 1920 with StartTaktNr 1, and
        // an event at 3900 becomes 1980.
        if (startBar > 1)
            --startBar;
        int32_t partStart = 0;
        map.BarInfo(startBar, style, partStart);
        // A start after the first event would make its tick negative, so the part then begins at
        // tick 0.
        if (partStart > first || startBar > LastSongBarNumber)   // bars beyond the map or the song's numbers
            partStart = 0, startBar = 1;
        part.StartTaktNr = startBar - 1;
        part.PartStart = partStart;
        for (TMidiCounter *c : *part.Notes)
            c->Tick -= partStart;
        for (TMidiCounter *c : *part.Ctrls)
            c->Tick -= partStart;
        for (TSysexCounter *c : *part.Sysex)
            c->Tick -= partStart;
        for (TMetaStrCounter *c : *part.Metas)
            c->Tick -= partStart;
    }
    // The song numbers no bar past its last: a part's bars end there.
    part.TaktNum = std::min(bar - part.StartTaktNr - 1, LastSongBarNumber - part.StartTaktNr);
    part.Condition = NormalPart;
    part.PartName = "Part";
}

// Removes what starts at or after limit and returns the number of messages gone. The ticks must
// still be song ticks in rising order, because the first three loops take entries off the end
// until one lies before the limit.
int TSmfReader::LeaveOutFrom(TPart &part, int32_t limit)
{
    int gone = 0;
    for (TMidiCounterColl &ctrls = *part.Ctrls; !ctrls.Empty() && ctrls.Item(ctrls.Count() - 1)->Tick >= limit;) {
        // One controller counter can hold several messages at its tick, and each is counted.
        gone += ctrls.Item(ctrls.Count() - 1)->Msgs.Count();
        ctrls.DeleteItem(ctrls.Count() - 1);
    }
    for (TSysexCounterColl &sysex = *part.Sysex; !sysex.Empty() && sysex.Item(sysex.Count() - 1)->Tick >= limit;) {
        ++gone;
        sysex.DeleteItem(sysex.Count() - 1);
    }
    for (TMetaStrCounterColl &metas = *part.Metas; !metas.Empty() && metas.Item(metas.Count() - 1)->Tick >= limit;) {
        ++gone;
        metas.DeleteItem(metas.Count() - 1);
    }
    // A note that starts past the limit goes with its end; one that starts
    // before keeps its end wherever it lies. The song holds one note of a
    // key open at a time.
    std::array<bool, 128> dropping{};
    struct Doomed {
        int32_t Tick;
        uint8_t Status, Key;
    };
    // Messages are gathered first and deleted after the walk, because deleting during it would
    // shift the indexes in use.
    std::vector<Doomed> doomed;
    TNoteCounterColl &notes = *part.Notes;
    for (int c = 0; c < notes.Count(); ++c) {
        const TMidiCounter &counter = *notes.Counter(c);
        for (int j = 0; j < counter.Msgs.Count(); ++j) {
            const TMidiMsg &m = *counter.Msgs.Msg(j);
            const uint8_t key = m.Data1 & 0x7F;
            if (m.Status == 0x90) {
                // With a limit of 1000, a note from 990 to 1010 stays complete, while one from
                // 1005 to 1050 loses both messages. The flag is set anew at each note-on, so a
                // note-off follows the fate of its own note.
                dropping[key] = counter.Tick >= limit;
                if (dropping[key])
                    doomed.push_back({counter.Tick, m.Status, key});
            } else if (m.Status == 0x80 && dropping[key]) {
                dropping[key] = false;
                doomed.push_back({counter.Tick, m.Status, key});
            }
        }
    }
    for (const Doomed &d : doomed)
        notes.DeleteMsgsAt(d.Tick, d.Status, d.Key, -1);
    gone += int(doomed.size());
    return gone;
}

// Does what needs the whole file. Track setups come first, then the time map is trimmed, and after
// that the parts are built against the final map: notes completed, events past the last bar
// removed, spans set. ReadMemory skips it for a refused or cancelled read.
void TSmfReader::FinishSong()
{
    if (smfFormat_ != 1) {
        for (int i = FirstTrack; i < nextTrack_; ++i) {
            const size_t t = size_t(i);
            if (trackProgram_[t] == Unset)
                trackProgram_[t] = 0;
            if (trackVolume_[t] == Unset)
                trackVolume_[t] = 100;
            if (trackChannel_[t] == Unset)
                trackChannel_[t] = 0;
            song_.Track(i)->Setup("", 2, trackChannel_[t], 0, trackVolume_[t], trackProgram_[t], nullptr, true);
        }
        // The last track may be shared once every track number is taken.
        if (nextTrack_ == LastTrack && song_.Track(LastTrack)->Parts->Count() > 0) {
            const size_t t = LastTrack;
            song_.Track(LastTrack)->Setup("", 2, trackChannel_[t] == Unset ? 0 : trackChannel_[t], 0,
                                          trackVolume_[t] == Unset ? 100 : trackVolume_[t],
                                          trackProgram_[t] == Unset ? 0 : trackProgram_[t], nullptr, true);
        }
    }
    // The program met (or 0) becomes the track's setup byte, also where a
    // later chunk gave it to the track.
    for (int i = FirstTrack; i <= nextTrack_; ++i) {
        if (trackProgram_[size_t(i)] == Unset)
            trackProgram_[size_t(i)] = 0;
        song_.Track(i)->SetupByte = trackProgram_[size_t(i)];
    }
    // Time signatures that a later header or signature moved past the last
    // bar go, as the events there do.
    TTaktArtListe &map = song_.TaktArtList;
    int signaturesGone = 0;
    // Goes from the end and leaves at least one field, as the song needs a time signature to count
    // bars by.
    for (; map.Count() > 1 && map.Field(map.Count() - 1)->FirstNum > TTaktArtListe::LastImportBar; ++signaturesGone)
        map.DeleteItem(map.Count() - 1);
    if (signaturesGone > 0) {
        map.Renumber();
        UpdateTickLimit();
        Message(TSmfIssue::TickOutOfRange, Count(signaturesGone, "time signature", "time signatures") +
                                               " beyond bar " + std::to_string(TTaktArtListe::LastImportBar) +
                                               ", the song's last, by the final time map, left out.");
    }
    for (int i = FirstTrack; i <= LastTrack; ++i) {
        TTrackHeader &track = *song_.Track(i);
        if (track.Parts->Count() == 0)
            continue;
        TPart &part = *track.Parts->Part(0);
        // In format 1 the track's own last tick counts; in the other formats the whole song's
        // does, so their parts end together unless a note lasts longer. A value of -1 becomes 0.
        int32_t last = std::max(smfFormat_ == 1 ? lastEventTick_[size_t(i)] : lastEventTick_[0], 0);
        // Caught for one track at a time, so a failure in one leaves the others to be finished.
        try {
            int32_t lastOff = BuildNotes(i, part, PartEndFor(last));
            // A header or time signature read later can shorten the bars
            // under events already placed: those past the last bar go, as
            // events read past it do.
            if (last >= tickLimit_) {
                const int gone = LeaveOutFrom(part, int32_t(tickLimit_));
                last = int32_t(std::min<int64_t>(last, tickLimit_ - 1));
                // Read anew because the last note-off may have been removed. It can still lie past
                // the limit, for a note that began before it.
                lastOff = part.Notes->Empty() ? -1 : part.Notes->LastTick();
                if (gone > 0)
                    Message(TSmfIssue::TickOutOfRange,
                            "Track " + std::to_string(i) + ": " + Count(gone, "event", "events") + " beyond bar " +
                                std::to_string(TTaktArtListe::LastImportBar) +
                                ", the song's last, by the final time map, left out.");
            }
            // A note may end after the last event, for instance when it was given one tick of
            // length, and the part has to cover it.
            SetPartSpan(part, std::max(last, lastOff));
        } catch (const SonaviaError &e) {
            Message(TSmfIssue::TickOutOfRange, "Track " + std::to_string(i) + ": " + e.what());
        }
    }
}
