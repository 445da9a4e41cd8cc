/*
 * Turns a song in memory into the bytes of a standard MIDI file, and stores them once they have
 * proved readable. BuildFile collects a cursor for each track it will write, emits the header and
 * has WriteChunk fill each track chunk; there the conductor lists and the track cursors are merged
 * by tick. The writing methods share out_, eventTick_ and lastTick_, so a tick has to be announced
 * with Delta before the event is written, and these methods work only while BuildFile has a buffer
 * set. WriteFile reads the finished bytes back before it creates the file on disk.
 */
#include "document/midifiles/smfwriter.h"

#include "document/midifiles/smfbytes.h"
#include "document/midifiles/smfreader.h"
#include "document/midifiles/smftext.h"
#include "document/song.h"
#include "document/stylesections.h"
#include "foundation/errors.h"
#include "foundation/stream.h"
#include "notation/chords.h"
#include "song/instruments/instrfamily.h"
#include "song/instruments/instrlib.h"
#include "song/instruments/instrument.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// The values index TrackCursor's arrays, so StreamCount has to stay last: it sizes those arrays
// and bounds the loops over the streams.
enum Stream { sCtrls, sNotes, sSysex, sMetas, StreamCount };

// Brings a stored value into the seven bits a MIDI data byte may have, since a set top bit would
// read as a status byte. 255 becomes 0 instead of the 127 that masking alone would give; 200
// becomes 72.
uint8_t DataByte(uint8_t value) { return value == 255 ? 0 : uint8_t(value & 0x7F); }

// The meta events holding text: text, copyright, names, lyric, marker, cue point.
bool IsTextMeta(uint8_t type) { return type >= 0x01 && type <= 0x07; }

// The power of two of a denominator: 1 half, 2 quarter, 3 eighth ...
uint8_t DenominatorPower(uint8_t denominator)
{
    // Halves until 1 is left: 8 goes 4, 2, 1 and gives 3. A value that is no power of two rounds
    // down (6 gives 2), and 0 gives 0.
    uint8_t power = 0;
    while (denominator > 1) {
        denominator >>= 1;
        ++power;
    }
    return power;
}

// MIDI clocks (24 a quarter) per metronome click: a half-note metre counts
// halves, as the song's metronome does; every other metre counts quarters.
uint8_t MetronomeClocks(uint8_t denominator)
{
    return denominator == 2 ? 48 : 24;
}

}   // namespace

// A track's place in its parts. Index holds the next entry of each stream in the current part, and
// Tick that entry's song tick, or NoTick when the stream has no more entries within the part. Next
// is the smallest of the Tick values; it is NoTick, with Part null, once PrepareCursor finds no
// further part with events.
struct TSaveSMFObject::TrackCursor {
    const TTrackHeader *Track = nullptr;
    uint8_t Channel = 0;
    int PartIndex = 0;
    const TPart *Part = nullptr;
    std::array<int, StreamCount> Index{};
    std::array<int32_t, StreamCount> Tick{};
    int32_t Next = NoTick;
};

// The next unwritten entry of each song-wide list. The four flags switch off lists that the
// options exclude or that are empty; keys, time signatures and tempos have no flag and go out
// whatever the options say.
struct TSaveSMFObject::Conductor {
    int Sysex = 0, Karaoke = 0, Chord = 0, Meta = 0, Key = 0, TimeSig = 0, Tempo = 0;
    bool SysexOn = false, KaraokeOn = false, ChordOn = false, MetaOn = false;
};

// The library may be null: the start-up events are then looked for in a track's first part only,
// and the bank select mode stays 0.
TSaveSMFObject::TSaveSMFObject(const TTapeSong &song, const TInstrLib *library) : song_(song), library_(library) {}

// Defined here because destroying tracks_ needs the complete TrackCursor, which is declared only
// above.
TSaveSMFObject::~TSaveSMFObject() = default;

// Counts the tracks the last BuildFile collected, without the conductor chunk; it is 0 before the
// first build.
int TSaveSMFObject::TrackCount() const
{
    return int(tracks_.size());
}

// Adds the style sections behind the last track chunk. They are not counted in the header's number
// of tracks. Returns false and leaves the buffer alone when the song holds none.
bool TSaveSMFObject::AppendStyleSectionChunk(std::vector<uint8_t> &out)
{
    if (!song_.StyleSections)
        return false;
    TMemoryStream chunk;
    WriteCasmSection(*song_.StyleSections, chunk);
    out.insert(out.end(), chunk.Bytes().begin(), chunk.Bytes().end());
    return true;
}

namespace {

// The entry count and the part-relative tick of entry i of a stream.
int StreamCountOf(const TPart &part, int stream)
{
    switch (stream) {
    case sCtrls: return part.Ctrls->Count();
    case sNotes: return part.Notes->Count();
    case sSysex: return part.Sysex->Count();
    default: return part.Metas->Count();
    }
}

int32_t StreamTickOf(const TPart &part, int stream, int index)
{
    switch (stream) {
    case sCtrls: return part.Ctrls->Item(index)->Tick;
    case sNotes: return part.Notes->Item(index)->Tick;
    case sSysex: return part.Sysex->Item(index)->Tick;
    default: return part.Metas->Item(index)->Tick;
    }
}

// Index of the first entry at or after a part-relative tick; it equals the stream's count when
// there is none, which is why PrepareCursor checks the index before it reads the entry.
int StreamLowerBound(const TPart &part, int stream, int32_t tick)
{
    switch (stream) {
    case sCtrls: return part.Ctrls->LowerBound(tick);
    case sNotes: return part.Notes->LowerBound(tick);
    case sSysex: return part.Sysex->LowerBound(tick);
    default: return part.Metas->LowerBound(tick);
    }
}

}   // namespace

// Moves the cursor to the first part, from PartIndex on, that has an event at or after the song
// tick, and sets up all its streams. PartIndex stays on that part, so a later call goes on from
// there.
void TSaveSMFObject::PrepareCursor(TrackCursor &cursor, int32_t tick) const
{
    const TPartList &parts = *cursor.Track->Parts;
    for (; cursor.PartIndex < parts.Count(); ++cursor.PartIndex) {
        const TPart &part = *parts.Part(cursor.PartIndex);
        // A part that ends exactly at the tick is still searched, because an event on the end tick
        // belongs to the part.
        if (part.PartEnd < tick)
            continue;
        // The tick as seen from the part's start, 0 when the part starts later: for a part
        // starting at 960, tick 1200 gives 240 and tick 0 gives 0. The subtraction is done in 64
        // bits so that it can't overflow.
        const int32_t relative = std::max<int64_t>(int64_t(tick) - part.PartStart, 0) > INT32_MAX
                                     ? INT32_MAX
                                     : int32_t(std::max<int64_t>(int64_t(tick) - part.PartStart, 0));
        // Entries past the part's end stay in its lists but are not written. For a part from 960
        // to 1920 the limit is 960: an entry at relative tick 960 goes out, one at 961 does not.
        const int64_t limit = int64_t(part.PartEnd) - part.PartStart;
        int32_t next = NoTick;
        for (int s = 0; s < StreamCount; ++s) {
            const int i = StreamLowerBound(part, s, relative);
            cursor.Index[size_t(s)] = i;
            if (i < StreamCountOf(part, s) && StreamTickOf(part, s, i) <= limit) {
                // Capped one below NoTick, so that a real event can't be mistaken for an exhausted
                // stream.
                cursor.Tick[size_t(s)] = int32_t(std::min<int64_t>(int64_t(StreamTickOf(part, s, i)) + part.PartStart,
                                                                   NoTick - 1));
                next = std::min(next, cursor.Tick[size_t(s)]);
            } else {
                cursor.Tick[size_t(s)] = NoTick;
            }
        }
        if (next != NoTick) {
            cursor.Part = &part;
            cursor.Next = next;
            return;
        }
    }
    cursor.Part = nullptr;
    cursor.Next = NoTick;
}

// Steps past the events at cursor.Next. Part must not be null, which holds when WriteTrackEvents
// calls it, since WriteChunk gets there only with a real tick in Next.
void TSaveSMFObject::AdvanceCursor(TrackCursor &cursor) const
{
    const TPart &part = *cursor.Part;
    const int64_t limit = int64_t(part.PartEnd) - part.PartStart;
    const int32_t at = cursor.Next;
    int32_t next = NoTick;
    for (int s = 0; s < StreamCount; ++s) {
        // Only streams with an entry at this tick move, by one entry each. If the following entry
        // has the same tick, Next stays as it is and WriteChunk's inner loop calls
        // WriteTrackEvents again.
        if (cursor.Tick[size_t(s)] == at) {
            const int i = ++cursor.Index[size_t(s)];
            if (i < StreamCountOf(part, s) && StreamTickOf(part, s, i) <= limit)
                cursor.Tick[size_t(s)] =
                    int32_t(std::min<int64_t>(int64_t(StreamTickOf(part, s, i)) + part.PartStart, NoTick - 1));
            else
                cursor.Tick[size_t(s)] = NoTick;
        }
        next = std::min(next, cursor.Tick[size_t(s)]);
    }
    cursor.Next = next;
    if (next == NoTick) {
        // The part is used up. Without this step PrepareCursor would search the same part again
        // and could find events already written.
        ++cursor.PartIndex;
        PrepareCursor(cursor, lastTick_);
    }
}

// Only notes the tick; no byte is written until an event follows. A caller may therefore announce
// a tick and then write nothing, as happens when WriteText drops a text.
void TSaveSMFObject::Delta(int32_t tick)
{
    eventTick_ = tick;
}

void TSaveSMFObject::WriteDelta()
{
    // An event earlier than the last one gets delta 0 and leaves lastTick_ alone, so the ticks
    // after it stay right: after 480, an event at 470 is written with 0 and one at 500 with 20.
    int64_t delta = int64_t(eventTick_) - lastTick_;
    if (delta < 0)
        delta = 0;
    else
        lastTick_ = eventTick_;
    // 0x0FFFFFFF is the largest value the format's four-byte variable-length number can hold.
    AppendVarLen(*out_, uint32_t(std::min<int64_t>(delta, 0x0FFFFFFF)));
}

// The status has to come with its low four bits clear, because the channel is put there by OR.
// Every message carries its own status byte; running status is not used.
void TSaveSMFObject::WriteChannelMsg(uint8_t status, uint8_t data1, uint8_t data2, uint8_t channel)
{
    WriteDelta();
    out_->push_back(uint8_t(status | channel));
    out_->push_back(DataByte(data1));
    // Program change and channel pressure have a single data byte; a second one would be read as
    // the next delta time.
    if ((status & 0xF0) != 0xC0 && (status & 0xF0) != 0xD0)
        out_->push_back(DataByte(data2));
}

void TSaveSMFObject::WriteMeta(uint8_t type, const uint8_t *data, size_t length)
{
    WriteDelta();
    out_->push_back(0xFF);
    out_->push_back(type);
    AppendVarLen(*out_, uint32_t(length));
    out_->insert(out_->end(), data, data + length);
}

// Writes plain text (1), lyrics (5) and chord data (127); a call with another type writes nothing.
void TSaveSMFObject::WriteText(uint8_t type, const std::string &text)
{
    if (type != 1 && type != 5 && type != 127)
        return;
    // A plain text that starts with a dot is left out, and this holds for chord texts too, as
    // WriteConductorAt sends them through here.
    if (type == 1 && !text.empty() && text[0] == '.')
        return;
    // Chord data is binary and goes out byte for byte; the conversion in WriteTextMeta could
    // change it.
    if (type == 127) {
        WriteMeta(type, reinterpret_cast<const uint8_t *>(text.data()), text.size());
        return;
    }
    WriteTextMeta(type, text);
}

void TSaveSMFObject::WriteTextMeta(uint8_t type, std::string_view text)
{
    // Converted before the length is taken, because UTF-8 can need more bytes than the code page
    // and the length field must count the bytes really written.
    const std::string bytes = CodePageToMidiText(text);
    WriteMeta(type, reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
}

// Text types pass through the code page conversion; the data of other types is kept exactly, since
// it need not be text.
void TSaveSMFObject::WriteSongMeta(const TMetaStrCounter &meta)
{
    if (IsTextMeta(meta.MetaType))
        WriteTextMeta(meta.MetaType, std::string_view(reinterpret_cast<const char *>(meta.Data.data()), meta.Data.size()));
    else
        WriteMeta(meta.MetaType, meta.Data.data(), meta.Data.size());
}

void TSaveSMFObject::WriteSysex(const TSysexMsg &msg)
{
    // Every byte the message holds after its F0, whatever its length.
    const std::vector<uint8_t> &data = msg.Data;
    // The F0 is written below, ahead of the length, so one stored in the data must not be
    // repeated: F0 43 10 F7 becomes F0 03 43 10 F7. Data without a leading F0 is taken whole.
    const size_t skip = !data.empty() && data[0] == 0xF0 ? 1 : 0;
    WriteDelta();
    out_->push_back(0xF0);
    AppendVarLen(*out_, uint32_t(data.size() - skip));
    out_->insert(out_->end(), data.begin() + std::ptrdiff_t(skip), data.end());
}

void TSaveSMFObject::WriteTempo(uint32_t micros)
{
    if (micros == 0)
        return;
    // The event has three bytes for the value, high byte first, so larger values are capped rather
    // than cut off. 500000 microseconds a quarter, 120 beats a minute, gives 07 A1 20.
    micros = std::min<uint32_t>(micros, 0xFFFFFF);
    const uint8_t data[3] = {uint8_t(micros >> 16), uint8_t(micros >> 8), uint8_t(micros)};
    WriteMeta(0x51, data, 3);
}

// Writes the track header's settings at tick 0, each only when the track's own events up to
// checkLimit_ don't already supply it. It has to run before the track's events are written. Format
// 0 passes withName as false, so no single track names the chunk they all share.
void TSaveSMFObject::WriteStartUp(const TrackCursor &cursor, bool withName)
{
    const TTrackHeader &track = *cursor.Track;
    const uint8_t c = cursor.Channel;
    bool hasProgram = false, hasVolume = false, hasReset = false, hasName = false;
    if (library_) {
        // With a library the track answers for itself; otherwise the first part is searched below
        // for a program change, volume (controller 7), reset (121) and the name.
        track.InitialEventsPresent(*library_, checkLimit_, hasProgram, hasVolume, hasReset, hasName);
    } else if (track.Parts->Count() > 0) {
        const TPart &first = *track.Parts->Part(0);
        const TMidiMsg *msg = nullptr;
        int32_t tick = 0;
        hasProgram = first.Ctrls->FindNext(0xC0, -1, -1, 0, msg, tick) == 1 && tick <= checkLimit_;
        hasVolume = first.Ctrls->FindNext(0xB0, 7, -1, 0, msg, tick) == 1 && tick <= checkLimit_;
        hasReset = first.Ctrls->FindNext(0xB0, 121, -1, 0, msg, tick) == 1 && tick <= checkLimit_;
        hasName = first.Metas->HasTrackNameUpTo(checkLimit_, track.TrackName);
    }
    // Only a name of the file's or of the user's: one the program made up
    // (after the instrument), or blanks, is no name of the track's.
    const bool named = track.TrackName.find_first_not_of(' ') != std::string::npos && !track.NameMadeUp();
    if (withName && Options.WriteTrackName && !hasName && named) {
        Delta(0);
        WriteTextMeta(3, track.TrackName);
    }
    if (Options.WriteResetCtrls && !hasReset) {
        Delta(0);
        WriteChannelMsg(0xB0, 121, 0, c);
    }
    if (!hasProgram && track.SendProgram) {
        // Bank and program stay 0 when there is no library, no instrument definition or no match,
        // and program 0 is then still sent.
        uint16_t bank = 0;
        uint8_t program = 0;
        if (library_ && track.InstrDef) {
            TInstrResolution resolved;
            const TInstrResolveCode code = library_->ResolveInstrDef(*track.InstrDef, resolved);
            if (code == irMelodic && resolved.Instrument) {
                bank = resolved.Instrument->BankNr;
                program = resolved.Instrument->PatchNr;
            } else if (code == irDrums && resolved.Family) {
                const int32_t drumBank = resolved.Family->GetDrumBank();
                const int32_t drumProgram = resolved.Family->GetDrumProgram();
                // A negative value or 255 counts as no setting and falls back to 0, for the bank
                // as for the program.
                bank = drumBank >= 0 && drumBank != 255 ? uint16_t(drumBank) : 0;
                program = drumProgram >= 0 && drumProgram != 255 ? uint8_t(drumProgram) : 0;
            }
        }
        // The bank goes ahead of the program change, because a device applies a bank select only
        // with the next program change. Bank 1025 is sent as 8 in controller 0 and, in modes 2 and
        // 3, 1 in controller 32.
        if (Options.WriteBankSelect) {
            Delta(0);
            WriteChannelMsg(0xB0, 0, uint8_t((bank >> 7) & 0x7F), c);
            if (bankSelectMode_ == 2 || bankSelectMode_ == 3) {
                Delta(0);
                WriteChannelMsg(0xB0, 32, uint8_t(bank & 0x7F), c);
            }
        }
        Delta(0);
        WriteChannelMsg(0xC0, program, 0, c);
    }
    if (!hasVolume && track.SendVolume) {
        Delta(0);
        // Scaled by the song's MasterDelta just as WriteTrackEvents scales controller 7, so the
        // starting volume and later volume changes keep their proportion.
        WriteChannelMsg(0xB0, 7, TTapeSong::ApplyPercent(track.HdrVolume, song_.MasterDelta, 0), c);
    }
}

// Writes everything the track has at cursor.Next and moves on. Controllers and program changes go
// before the notes, so that they already apply to notes on the same tick.
void TSaveSMFObject::WriteTrackEvents(TrackCursor &cursor)
{
    const TPart &part = *cursor.Part;
    const int32_t at = cursor.Next;
    const uint8_t c = cursor.Channel;
    if (cursor.Tick[sCtrls] == at) {
        const TMidiList &msgs = part.Ctrls->Item(cursor.Index[sCtrls])->Msgs;
        for (int j = 0; j < msgs.Count(); ++j) {
            const TMidiMsg &m = *msgs.Msg(j);
            // The channel nibble stored in the message is dropped; the track's own channel is used
            // for all its messages.
            const uint8_t kind = m.Status & 0xF0;
            bool write = false;
            uint8_t data2 = m.Data2;
            switch (kind) {
            case 0x80: case 0x90: case 0xA0: case 0xD0: write = true; break;
            case 0xE0: write = Options.WritePitchBend; break;
            case 0xC0: write = Options.WriteProgram; break;
            case 0xB0:
                // Controllers 0 and 32 are the two halves of a bank select, so they need
                // WriteBankSelect as well as WriteControllers.
                write = Options.WriteControllers && (Options.WriteBankSelect || (m.Data1 != 0 && m.Data1 != 32));
                // DataByte comes before the scaling, so that a stored 255 counts as 0 instead of
                // being scaled as a loud volume.
                if (m.Data1 == 7)
                    data2 = TTapeSong::ApplyPercent(DataByte(m.Data2), song_.MasterDelta, 0);
                break;
            default: break;   // no channel message
            }
            if (!write)
                continue;
            Delta(at);
            WriteChannelMsg(kind, m.Data1, data2, c);
        }
    }
    if (cursor.Tick[sNotes] == at && Options.WriteNotes) {
        const TMidiList &msgs = part.Notes->Item(cursor.Index[sNotes])->Msgs;
        for (int j = 0; j < msgs.Count(); ++j) {
            const TMidiMsg &m = *msgs.Msg(j);
            const uint8_t kind = m.Status & 0xF0;
            // Only channel messages pass; a value below 0x80 is no status, and 0xF0 to 0xFF are
            // system messages.
            if (kind < 0x80 || kind == 0xF0)
                continue;
            Delta(at);
            WriteChannelMsg(kind, m.Data1, m.Data2, c);
        }
    }
    if (cursor.Tick[sSysex] == at && Options.WriteSysex) {
        const TSysexCounter &entry = *part.Sysex->Item(cursor.Index[sSysex]);
        if (entry.Msg) {
            Delta(at);
            WriteSysex(*entry.Msg);
        }
    }
    if (cursor.Tick[sMetas] == at && Options.WriteMetas) {
        Delta(at);
        WriteSongMeta(*part.Metas->Item(cursor.Index[sMetas]));
    }
    // Must run even when the options kept everything back, or Next would stay at this tick and the
    // loop in WriteChunk would not end.
    AdvanceCursor(cursor);
}

namespace {

// The earliest tick among the unwritten conductor entries, or NoTick when all are done. A
// switched-off list must not count here: WriteConductorAt doesn't advance its index, so its tick
// would come back for ever.
int32_t ConductorNext(const TTapeSong &song, int sysex, bool sysexOn, int karaoke, bool karaokeOn, int chord,
                      bool chordOn, int meta, bool metaOn, int key, int timeSig, int tempo)
{
    int32_t next = NoTick;
    if (sysexOn && sysex < song.SysExColl.Count())
        next = std::min(next, song.SysExColl.Item(sysex)->Tick);
    if (karaokeOn && karaoke < song.KaraokeList.Count())
        next = std::min(next, song.KaraokeList.Item(karaoke)->Tick);
    if (chordOn && chord < song.ChordList.Count())
        next = std::min(next, song.ChordList.Item(chord)->Tick);
    if (metaOn && meta < song.MetaEvents.Count())
        next = std::min(next, song.MetaEvents.Item(meta)->Tick);
    if (key < song.TuneList.Count())
        next = std::min(next, song.TuneList.Entry(key)->Tick);
    if (timeSig < song.TaktArtList.Count())
        next = std::min(next, song.TaktArtList.Field(timeSig)->beginC);
    if (tempo < song.GlobalCtrlColl.Count())
        next = std::min(next, song.GlobalCtrlColl.Item(tempo)->Tick);
    // Entries before the song's start are treated as due at tick 0; NoTick passes unchanged.
    return std::max(next, 0);
}

}   // namespace

// Takes at most one due entry from each list per call. Entries of one list on the same tick are
// written in later passes, because ConductorNext returns that tick again: two lyrics at 960 need
// two passes. Each index moves on even if its entry wrote nothing, so the loop always makes
// progress.
void TSaveSMFObject::WriteConductorAt(Conductor &c, int32_t tick)
{
    const TTapeSong &s = song_;
    // The song's own system exclusive messages (a format 0 file's) first:
    // a reset at a tick precedes what it resets.
    if (c.SysexOn && c.Sysex < s.SysExColl.Count() && s.SysExColl.Item(c.Sysex)->Tick <= tick) {
        const TSysexCounter &entry = *s.SysExColl.Item(c.Sysex);
        if (entry.Msg) {
            Delta(entry.Tick);
            WriteSysex(*entry.Msg);
        }
        ++c.Sysex;
    }
    if (c.KaraokeOn && c.Karaoke < s.KaraokeList.Count() && s.KaraokeList.Item(c.Karaoke)->Tick <= tick) {
        const int32_t at = s.KaraokeList.Item(c.Karaoke)->Tick;
        // The break is written on the next syllable's tick, ahead of it. After syllables of 30 and
        // 6 characters the count is 36, so the third one starts a new line. The count is in bytes
        // of the normalised text.
        if (Options.KaraokeLineBreaks && karaokeChars_ > 35) {
            Delta(at);
            WriteText(5, "\r");
            karaokeChars_ = 0;
        }
        const std::string text = NormalizeChordSuffix(s.KaraokeList.Item(c.Karaoke)->Text, Options.KeepHyphens);
        Delta(at);
        WriteText(5, text);
        karaokeChars_ += int(text.size());
        ++c.Karaoke;
        // The last syllable is closed with a break of its own.
        if (c.Karaoke == s.KaraokeList.Count() && Options.KaraokeLineBreaks) {
            Delta(at);
            WriteText(5, "\r");
            karaokeChars_ = 0;
        }
    }
    if (c.ChordOn && c.Chord < s.ChordList.Count() && s.ChordList.Item(c.Chord)->Tick <= tick) {
        const int32_t at = s.ChordList.Item(c.Chord)->Tick;
        std::string text = s.ChordList.Item(c.Chord)->Text;
        if (text.empty())
            text = " ";
        // In mode 1 a chord goes out as encoded data, with plain text as the fallback when the
        // encoding yields nothing. In other modes it is written as text: whole for karaoke
        // information, otherwise just the name part, and not at all if that is empty.
        if (Options.ChordMode == 1) {
            const std::string data = EncodeChordEvent(text, Options.ChordFlag);
            Delta(at);
            if (!data.empty())
                WriteText(127, data);
            else
                WriteText(1, text);
        } else if (IsKaraokeInfoText(text)) {   // whole, not a chord with a grip after "@"
            Delta(at);
            WriteText(1, text);
        } else {
            const std::string name = ChordTextNamePart(text);
            if (!name.empty()) {
                Delta(at);
                WriteText(1, name);
            }
        }
        ++c.Chord;
    }
    if (c.MetaOn && c.Meta < s.MetaEvents.Count() && s.MetaEvents.Item(c.Meta)->Tick <= tick) {
        const TMetaStrCounter &meta = *s.MetaEvents.Item(c.Meta);
        Delta(meta.Tick);
        WriteSongMeta(meta);
        ++c.Meta;
    }
    if (c.Key < s.TuneList.Count() && s.TuneList.Entry(c.Key)->Tick <= tick) {
        const TTonartObj &key = *s.TuneList.Entry(c.Key);
        // The accidentals are a signed byte, negative for flats: two flats are stored as 0xFE. The
        // second byte is the mode, 0 for major.
        const uint8_t data[2] = {uint8_t(int8_t(KeyToAccidentals(key.Tonart))), 0};
        Delta(key.Tick);
        WriteMeta(0x59, data, 2);
        ++c.Key;
    }
    if (c.TimeSig < s.TaktArtList.Count() && s.TaktArtList.Field(c.TimeSig)->beginC <= tick) {
        const TTaktArtFeld &field = *s.TaktArtList.Field(c.TimeSig);
        // 6/8 is written as 6, 3, 24, 8; the final 8 is the number of thirty-second notes in a
        // quarter.
        const uint8_t data[4] = {field.Numerator, DenominatorPower(field.Denominator),
                                 MetronomeClocks(field.Denominator), 8};
        Delta(field.beginC);
        WriteMeta(0x58, data, 4);
        ++c.TimeSig;
    }
    if (c.Tempo < s.GlobalCtrlColl.Count() && s.GlobalCtrlColl.Item(c.Tempo)->Tick <= tick) {
        const TMidiCounter &entry = *s.GlobalCtrlColl.Item(c.Tempo);
        // An entry that yields 0 writes no tempo event but is still passed over.
        if (const uint32_t micros = s.GlobalCtrlColl.EntryMicros(entry.Tick)) {
            Delta(entry.Tick);
            WriteTempo(micros);
        }
        ++c.Tempo;
    }
}

// Writes one track chunk. Chunk 0 holds the conductor lists and, in format 0, all tracks as well;
// chunk n in format 1 holds tracks_[n - 1].
void TSaveSMFObject::WriteChunk(std::vector<uint8_t> &out, int chunk)
{
    out.insert(out.end(), {'M', 'T', 'r', 'k', 0, 0, 0, 0});
    // Kept as an offset, not a pointer, because the buffer may move as it grows; the four zero
    // bytes are filled in at the end.
    const size_t lengthAt = out.size() - 4;
    out_ = &out;
    lastTick_ = 0;
    eventTick_ = 0;
    karaokeChars_ = 0;

    const bool conductor = chunk == 0;
    std::vector<TrackCursor *> active;
    Conductor c;
    if (conductor) {
        c.SysexOn = Options.WriteSysex && !song_.SysExColl.Empty();
        c.KaraokeOn = Options.WriteKaraoke && !song_.KaraokeList.Empty();
        c.ChordOn = Options.WriteChords && !song_.ChordList.Empty();
        c.MetaOn = Options.WriteMetas && !song_.MetaEvents.Empty();
        // The tempo in force at tick 0 comes first when the map has no entry there.
        if (song_.GlobalCtrlColl.Empty() || song_.GlobalCtrlColl.First()->Tick != 0) {
            Delta(0);
            WriteTempo(TGlobalCtrlColl::TempoToMicros(song_.TempoAt(0)));
        }
        if (format_ == 0)
            for (TrackCursor &t : tracks_) {
                WriteStartUp(t, false);
                active.push_back(&t);
            }
    } else {
        TrackCursor &t = tracks_[size_t(chunk - 1)];
        WriteStartUp(t, true);
        active.push_back(&t);
    }
    // Sets Part and Next. Until then Next is NoTick, and the loop below would pass over the track.
    for (TrackCursor *t : active)
        PrepareCursor(*t, 0);

    int32_t tick = 0;
    // At each tick the conductor goes first, then the tracks in song order; then the time jumps to
    // the nearest event still waiting. It ends when neither the conductor nor a track has one.
    for (;;) {
        if (conductor)
            WriteConductorAt(c, tick);
        for (TrackCursor *t : active)
            while (t->Next == tick)
                WriteTrackEvents(*t);
        int32_t next = conductor ? ConductorNext(song_, c.Sysex, c.SysexOn, c.Karaoke, c.KaraokeOn, c.Chord,
                                                 c.ChordOn, c.Meta, c.MetaOn, c.Key, c.TimeSig, c.Tempo)
                                 : NoTick;
        for (TrackCursor *t : active)
            next = std::min(next, t->Next);
        if (next == NoTick)
            break;
        tick = std::max(next, tick);
    }
    const uint8_t none = 0;
    // Ends the track with delta 0, right on the last event written. eventTick_ may still hold the
    // tick of a text that was dropped.
    Delta(lastTick_);
    WriteMeta(0x2F, &none, 0);
    // Counts what follows the length field, without the eight header bytes. The end-of-track event
    // alone makes it 4.
    const uint32_t length = uint32_t(out.size() - lengthAt - 4);
    out[lengthAt] = uint8_t(length >> 24);
    out[lengthAt + 1] = uint8_t(length >> 16);
    out[lengthAt + 2] = uint8_t(length >> 8);
    out[lengthAt + 3] = uint8_t(length);
}

std::vector<uint8_t> TSaveSMFObject::BuildFile(int format, bool withStyleSections)
{
    // Anything but 1 is written as format 0.
    format_ = format == 1 ? 1 : 0;
    tracks_.clear();
    for (int i = 1; i <= TTapeSong::TrackCount; ++i) {
        const TTrackHeader &track = *song_.Track(i);
        // Only tracks with Condition 0 and at least one part are taken. The cursors are made anew
        // for each build, so a writer can be used again.
        if (track.Condition == 0 && track.Parts->Count() > 0) {
            TrackCursor cursor;
            cursor.Track = &track;
            cursor.Channel = uint8_t(track.MidiChannel & 0x0F);
            tracks_.push_back(cursor);
        }
    }
    bankSelectMode_ = 0;
    if (library_)
        if (const TOutDevice *device = library_->CurrentOutDevice())
            bankSelectMode_ = device->GetBankSelectMode();
    checkLimit_ = 0;
    if (song_.TaktArtList.Count() > 0) {
        const TTaktArtFeld &first = *song_.TaktArtList.Field(0);
        // Two bars of the first time signature, the span in which WriteStartUp looks for a track's
        // own settings: 4/4 at 480 ticks a quarter gives 1920 a bar and a limit of 3840. With no
        // time signature, or a denominator of 0, it stays 0.
        if (first.Denominator)
            checkLimit_ = int32_t(std::nearbyint(4.0 * song_.ppQTickerRes / first.Denominator * first.Numerator)) * 2;
    }

    std::vector<uint8_t> out;
    // Only a guess to save reallocations; the buffer grows if it falls short.
    size_t estimate = 64;
    for (const TrackCursor &t : tracks_)
        for (int p = 0; p < t.Track->Parts->Count(); ++p)
            estimate += size_t(t.Track->Parts->Part(p)->Notes->Count() + t.Track->Parts->Part(p)->Ctrls->Count()) * 4;
    out.reserve(estimate);
    out.insert(out.end(), {'M', 'T', 'h', 'd', 0, 0, 0, 6});
    AppendBE16(out, uint32_t(format_));
    // Format 1 counts the conductor chunk besides the tracks.
    AppendBE16(out, format_ == 1 ? uint32_t(tracks_.size() + 1) : 1u);
    // Kept within 15 bits, since a set top bit would make readers take the division as SMPTE time;
    // 0 would leave no ticks in a quarter.
    AppendBE16(out, uint32_t(std::clamp(song_.ppQTickerRes, 1, 0x7FFF)));
    WriteChunk(out, 0);
    if (format_ == 1)
        for (size_t i = 0; i < tracks_.size(); ++i)
            WriteChunk(out, int(i + 1));
    if (withStyleSections && song_.HasStyleSections)
        AppendStyleSectionChunk(out);
    // The buffer is local to this call, so the pointer must not outlive it.
    out_ = nullptr;
    return out;
}

int64_t TSaveSMFObject::WriteFile(const std::string &fileName, int format, bool withStyleSections)
{
    const std::vector<uint8_t> bytes = BuildFile(format, withStyleSections);
    // Has to come before the file is created: if it throws, a file already there under that name
    // has not been touched. Returns the number of bytes written.
    CheckReadsBack(bytes, fileName);
    TFileStream file(fileName, TFileStream::Create);
    file.Write(bytes.data(), bytes.size());
    file.Commit();
    return int64_t(bytes.size());
}

// Reads the bytes into a scratch song and throws EWriteError if the reader reports a loss; the
// song being saved is not involved.
void TSaveSMFObject::CheckReadsBack(const std::vector<uint8_t> &bytes, const std::string &fileName)
{
    TTapeSong back(fileName);
    TSmfReader reader(back, {});
    const TSmfReadResult result = reader.ReadMemory(bytes);
    // What the file would lose on reading: all of it, or events the reader
    // leaves out. Notes the reader pairs anew are the song's own.
    for (const TSmfMessage &message : result.Messages)
        if (message.Issue != TSmfIssue::NotesAdjusted && message.Issue != TSmfIssue::TooManyTracks)
            throw EWriteError(fileName + ": the MIDI file would not read back whole (" + message.Text +
                              "); nothing was written");
    // Catches a failed read that left none of the messages above; the messages are checked first
    // because their text tells the user more.
    if (!result.Ok())
        throw EWriteError(fileName + ": the MIDI file could not be read back; nothing was written");
}

// Saves as format 0, with the default options except for the chord settings. ChordMode 0 writes
// chords as text events. A file that would not read back whole ends in an EWriteError for the
// caller.
void SaveSongAsSMF(const TTapeSong &song, const std::string &fileName, bool chordFlag, bool withStyleSections,
                   const TInstrLib *library)
{
    TSaveSMFObject writer(song, library);
    writer.Options = TSmfWriteOptions{};
    writer.Options.ChordFlag = chordFlag;
    writer.Options.ChordMode = 0;
    writer.WriteFile(fileName, 0, withStyleSections);
}
