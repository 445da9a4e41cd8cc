/*
 * Wraps MIDI bytes in a RIFF container and turns a song into plain text that a test can compare as
 * one string. DumpSong writes the resolution, appends what DumpTracks makes of the tracks and
 * their parts, and then adds the song-wide lists. The small helpers format single messages, so a
 * change to one of them alters the expected text wherever a dump is compared.
 */
#include "midifiles/smfbuilder.h"

#include "document/song.h"

#include <cstdio>

namespace {

// RIFF lengths put the lowest byte first, unlike the big-endian lengths of MIDI chunks: 0x0102
// becomes 02 01 00 00.
void LE32(Bytes &out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

std::string Hex2(uint8_t b)
{
    char t[4];
    std::snprintf(t, sizeof t, "%02X", b);
    return t;
}

// A note-on for key 60 with velocity 90 at tick 96 gives " 96:90.60.90", the status in hex and the
// rest decimal. Ticks are printed as stored, without adding the part's start.
std::string Msgs(const TMidiCounterColl &list)
{
    std::string line;
    for (const TMidiCounter *c : list)
        for (int j = 0; j < c->Msgs.Count(); ++j) {
            const TMidiMsg &m = *c->Msgs.Msg(j);
            line += " " + std::to_string(c->Tick) + ":" + Hex2(m.Status) + "." + std::to_string(m.Data1) + "." +
                    std::to_string(m.Data2);
        }
    return line;
}

std::string SysexText(const TSysexMsg &msg)
{
    std::string text;
    const int n = msg.Size();
    for (int i = 0; i < n && i < 8; ++i)
        text += (i ? " " : "") + Hex2(msg.Data[size_t(i)]);
    // A ten-byte message shows eight bytes, then "...(10)" and its last byte. The last byte is
    // read only on this path, so an empty message is never asked for one.
    if (n > 8)
        text += " ...(" + std::to_string(n) + ") " + Hex2(msg.Data.back());
    return text;
}

std::string Printable(const std::string &text)
{
    std::string out;
    // The unsigned type matters: as signed values, bytes from 0x80 up would be negative and be
    // escaped as control characters.
    for (unsigned char c : text)
        out += c < 0x20 ? "\\x" + Hex2(c) : std::string(1, char(c));
    return out;
}

}   // namespace

Bytes WrapRmid(const Bytes &midi, const Bytes &following)
{
    Bytes body = {'R', 'M', 'I', 'D', 'd', 'a', 't', 'a'};
    LE32(body, uint32_t(midi.size()));
    body.insert(body.end(), midi.begin(), midi.end());
    // The pad byte keeps the next chunk on an even offset. It counts in the RIFF length but not in
    // the "data" length: five MIDI bytes with nothing following give a data length of 5 and a RIFF
    // length of 18.
    if (midi.size() & 1)
        body.push_back(0);
    body.insert(body.end(), following.begin(), following.end());
    Bytes riff = {'R', 'I', 'F', 'F'};
    LE32(riff, uint32_t(body.size()));
    riff.insert(riff.end(), body.begin(), body.end());
    return riff;
}

std::string DumpTracks(const TTapeSong &song)
{
    std::string out;
    for (int t = 2; t <= TTapeSong::TrackCount; ++t) {
        const TTrackHeader &track = *song.Track(t);
        // Both conditions must hold, so a track with parts is listed whatever its condition.
        if (track.Condition == 1 && track.Parts->Count() == 0)
            continue;
        out += "T" + std::to_string(t) + " ch" + std::to_string(track.MidiChannel) + " cond" +
               std::to_string(track.Condition) + " vol" + std::to_string(track.HdrVolume) + " prg" +
               std::to_string(track.SetupByte) + " \"" + track.TrackName + "\"\n";
        for (int p = 0; p < track.Parts->Count(); ++p) {
            const TPart &part = *track.Parts->Part(p);
            out += " P " + std::to_string(part.PartStart) + "-" + std::to_string(part.PartEnd) + " bars" +
                   std::to_string(part.TaktNum) + " from" + std::to_string(part.StartTaktNr) + "\n";
            if (!part.Notes->Empty())
                out += "  N" + Msgs(*part.Notes) + "\n";
            if (!part.Ctrls->Empty())
                out += "  C" + Msgs(*part.Ctrls) + "\n";
            for (const TSysexCounter *s : *part.Sysex)
                out += "  X " + std::to_string(s->Tick) + ": " + SysexText(*s->Msg) + "\n";
        }
    }
    return out;
}

std::string DumpSong(TTapeSong &song)
{
    std::string out = "ppq " + std::to_string(song.ppQTickerRes) + "\n" + DumpTracks(song);
    if (!song.GlobalCtrlColl.Empty()) {
        out += "tempo";
        // The value comes from the Flags of the first message at each tick, so every entry needs
        // at least one message.
        for (const TMidiCounter *c : song.GlobalCtrlColl)
            out += " " + std::to_string(c->Tick) + "=" + std::to_string(c->Msgs.Msg(0)->Flags);
        out += "\n";
    }
    out += "time";
    for (int i = 0; i < song.TaktArtList.Count(); ++i) {
        const TTaktArtFeld &f = *song.TaktArtList.Field(i);
        out += " bar" + std::to_string(f.FirstNum) + "@" + std::to_string(f.beginC) + "=" +
               std::to_string(f.Numerator) + "/" + std::to_string(f.Denominator);
    }
    out += "\nkeys";
    for (int i = 0; i < song.TuneList.Count(); ++i) {
        const TTonartObj &k = *song.TuneList.Entry(i);
        out += " bar" + std::to_string(k.BarNr) + "@" + std::to_string(k.Tick) + "=" + std::to_string(k.Tonart);
    }
    out += "\n";
    // Control characters are escaped, so a line break inside a lyric, shown as \x0D, cannot split
    // the row.
    for (const TStrCounter *s : song.KaraokeList)
        out += "lyric " + std::to_string(s->Tick) + " \"" + Printable(s->Text) + "\"\n";
    for (const TStrCounter *s : song.ChordList)
        out += "text " + std::to_string(s->Tick) + " \"" + Printable(s->Text) + "\"\n";
    for (const TMetaStrCounter *m : song.MetaEvents)
        out += "meta " + std::to_string(m->Tick) + " " + Hex2(m->MetaType) + " \"" + Printable(m->GetDataText()) +
               "\"\n";
    for (const TSysexCounter *s : song.SysExColl)
        out += "sysex " + std::to_string(s->Tick) + ": " + SysexText(*s->Msg) + "\n";
    return out;
}
