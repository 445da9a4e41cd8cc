/*
 * Builds the bytes of songs in header types 1 to 3 in memory and returns them as strings. Each
 * builder sends a header, the song's own fields, the time signature map, any arrangements, the
 * tracks and then the event lists through one writer. The values carry no names in the bytes, so
 * their order, their width and the level numbers in the header must agree, or what follows is read
 * from the wrong place. The helpers write the pieces that several builders share.
 */
#include "songfiles/oldsongs.h"

#include "document/arrangement.h"
#include "document/files/songfile.h"
#include "foundation/recordtags.h"
#include "foundation/stream.h"
#include "foundation/valuestream.h"
#include "foundation/woxlist.h"
#include "layout/barranges.h"
#include "layout/scoredata.h"
#include "song/maps/keysigmap.h"
#include "song/maps/tempomap.h"
#include "song/maps/timesigmap.h"

#include <vector>

namespace {

// WriteTracks fills this struct with brace lists in member order, for example "Bass", type 2,
// channel 1, KeyTyp 2, volume 80, Condition 0, transpose -12. Moving a member would change what
// those lists mean.
struct TOldTrack {
    std::string Name;
    uint8_t Type = 2;
    uint8_t Channel = 0;
    uint8_t KeyTyp = 0;
    uint8_t Volume = 100;
    uint8_t Condition = 0;   // level 3: the flags; level 0: 3 unused, 1 hidden
    int32_t Transpose = 0;
};

// A track of level 3, or of level 0 (no staff byte).
void WriteOldTrack(ValueWriter &w, const TOldTrack &t, int level)
{
    WriteFormatString(w, t.Name, 31);
    w.WriteByte(t.Type);
    w.WriteByte(0);
    w.WriteByte(t.Channel);
    if (level >= 2)
        w.WriteByte(t.KeyTyp);
    w.WriteByte(t.Volume);
    w.WriteByte(t.Condition);
    WriteVersionedInt(w, t.Transpose);
    w.WriteByte(0);                       // set-up byte
    TWoxList::WriteHeaderCount(w, 0);     // no parts
}

void WriteTracks(ValueWriter &w, int count, int level)
{
    // The mark for an unused track depends on the level: 1 where the byte holds flags, 3 at level
    // 0. The first three tracks replace the whole struct, so they lose this mark again.
    const uint8_t unused = level >= 3 ? 1 : 3;
    for (int i = 0; i < count; ++i) {
        TOldTrack t;
        t.Condition = unused;
        if (i == 0) {
            t = {"Piano", 2, 0, 1, 90, 0, 0};
        } else if (i == 1) {
            t = {"Bass", 2, 1, 2, 80, 0, -12};
        } else if (i == 2) {
            t = {"Gone", 4, 2, 0, 70, 0, 0};   // type 4: replaced by an empty track
        }
        WriteOldTrack(w, t, level);
    }
}

void WriteThreeFourFromBarThree(ValueWriter &w)
{
    TTaktArtListe map;
    // Two bars of 384 ticks put the change at tick 768, the start of bar 3.
    map.SetSignatureAt(2 * 384, MakeFieldStyle(3, 4));
    // The ticks are worked out for 96 per quarter before the map is written. A 4/4 bar then has
    // 384 ticks and a 3/4 bar 288.
    map.RecalcTicks(96);
    map.WriteTo(w);
}

// A score arrangement as files of header type 2 hold it (score layout 2,
// string format 0), item by item.
void WriteOldScoreArrangement(ValueWriter &w, const std::string &name)
{
    w.WriteWord(rtRegisterObject);
    WriteFormatString(w, name, 51);
    w.WriteByte(rkScore);
    w.WriteWord(260);                              // score data tag
    w.WriteByte(5);                                // ScoreType
    w.WriteByte(1);                                // Portrait
    for (int32_t half : {118, 100, 177, 90})       // TM, BM, LM, RM in half units
        WriteVersionedInt(w, half);
    WriteVersionedInt(w, 60);                      // xFirstS
    for (int32_t half : {250, 100, 110})           // FirstHH, NextHH, FoodHigh
        WriteVersionedInt(w, half);
    // The stored 0.625 stands for a size of 1.25 after the doubling.
    WriteVersionedReal(w, 0.625);                  // NotSize, doubled by layout 2
    w.WriteByte(2);                                // NotSpace
    WriteVersionedInt(w, 50);                      // yToNextSys before scaling
    w.WriteByte(1);                                // FreeLDiv
    WriteVersionedInt(w, 6);                       // BarsPLine
    w.WriteByte(2);                                // NumTyp
    for (const char *text : {"Old Score", "[=90", "Tempo:", "Trad.", "arr. X", "Printed"})
        WriteCharArray(w, text, 51);
    WriteVersionedInt(w, 45);                      // CHigh
    WriteVersionedInt(w, 36);                      // LHigh
    TWoxList::WriteHeaderCount(w, 0);              // print tracks
    TFieldCollection bars;
    bars.AddBars(0, 12);
    bars.WriteTo(w);
    TWoxList::WriteHeaderCount(w, 0);              // symbols
    w.WriteByte(0);                                // PageNumOn
    w.WriteByte(1);                                // SwingOn
    // A value other than zero makes it visible when a reader takes this byte for the next field
    // instead of passing over it.
    w.WriteByte(77);                               // skipped
    w.WriteByte(3);                                // NoteMin
    w.WriteByte(2);                                // NoteBest
    for (const char *text : {"Second", "Third", "Next"})
        WriteCharArray(w, text, 51);
    for (uint8_t b : {2, 1, 1, 0, 1})              // TitelAllign, Auft, Schlussl, TFirstPage, TNextPage
        w.WriteByte(b);
    WriteVersionedInt(w, 120);                     // xNextPageS
    WriteCharArray(w, "Liberation Serif", 101);    // MFonts
    WriteVersionedInt(w, 100);                     // MTHigh
    // The filler is likewise not zero, so a reader that stops too early meets odd values rather
    // than harmless zeros.
    for (int i = 0; i < 100; ++i)                  // reserved
        w.WriteByte(0xEE);
}

// The length is passed along, because the data contains zero bytes that would otherwise end the
// string.
std::string Bytes(const TMemoryStream &stream)
{
    const std::vector<uint8_t> &data = stream.Bytes();
    return std::string(reinterpret_cast<const char *>(data.data()), data.size());
}

} // namespace

// The argument is the song level, which decides the layout. Below 3 an extra byte precedes the
// tempo; up to 4 the tempo is one byte, later a versioned number. From 4 on, arrangements and a
// track count are stored. Level 1 ends after the tracks, and from 5 on three bytes, a key map and
// a tempo list follow. At level 2, for example, come the extra byte, a one-byte tempo, 18 tracks
// and two empty lists.
std::string OldSongType2(uint8_t v)
{
    TMemoryStream bytes;
    {
        // The writer lives in an inner block and is flushed at its end, so all values have reached
        // the stream before the bytes are taken.
        ValueWriter w(bytes, TFileFormat::Of(2));
        TFileHeader header(SongFileKind, 2);
        header.VersionBlock[2] = v;
        // This number and the level given to WriteTracks below must be the same, since it tells
        // the reader which track layout to expect.
        header.VersionBlock[3] = 3;   // track level
        header.VersionBlock[5] = 5;   // no old score data to convert
        header.WriteTo(w);
        w.WriteWord(rtTapeSong);
        WriteFormatString(w, "Old two", 31);
        w.WriteByte(7);               // initial key G in the old numbering
        if (v < 3)
            w.WriteByte(0);
        if (v <= 4)
            w.WriteByte(140);
        else
            WriteVersionedInt(w, 140);
        w.WriteWord(0);
        w.WriteByte(1);               // BeatStyle
        WriteThreeFourFromBarThree(w);
        // Before level 4 the number of tracks is not in the file and follows from the level: 64 at
        // level 3, otherwise 18. Later files state it, here as 5.
        int count = v == 3 ? 64 : 18;
        if (v >= 4) {
            TWoxList::WriteHeaderCount(w, 0);   // no arrangements
            count = 5;
            WriteVersionedInt(w, count);
        }
        WriteTracks(w, count, 3);
        if (v != 1) {
            TWoxList::WriteHeaderCount(w, 0);   // karaoke
            TWoxList::WriteHeaderCount(w, 0);   // chords
        }
        if (v >= 5) {
            w.WriteByte(1);
            w.WriteByte(3);
            w.WriteByte(2);
            TTonartListe keys;
            keys.SetKeyAtBar(4, 4 * 288, 5);
            keys.WriteTo(w);
            TGlobalCtrlColl tempo;
            tempo.AddTempo(0, 140);
            tempo.WriteTo(w);
        }
        w.Flush();
    }
    return Bytes(bytes);
}

std::string OldSongType1()
{
    TMemoryStream bytes;
    {
        TFileFormat format = TFileFormat::Of(2);
        // With all levels at zero, the helpers that depend on the format write their earliest
        // form. It matches the track level 0 used below.
        format.Versions.fill(0);
        ValueWriter w(bytes, format);
        // The header is put together by hand as magic number, kind, type and a fixed name field.
        // Unlike the later types it has no version block.
        w.WriteWord(FileHeaderMagic);
        w.WriteByte(SongFileKind);
        w.WriteWord(1);
        WriteCharArray(w, "header name", 31);
        w.WriteWord(rtTapeSong);
        WriteCharArray(w, "Old one", 31);
        w.WriteByte(3);   // initial key F in the old numbering
        w.WriteByte(0);
        w.WriteByte(100);
        w.WriteWord(0);
        w.WriteByte(2);
        WriteThreeFourFromBarThree(w);
        // No count precedes the tracks, so a reader has to expect exactly 18.
        WriteTracks(w, 18, 0);
        TWoxList::WriteHeaderCount(w, 0);
        TWoxList::WriteHeaderCount(w, 0);
        w.Flush();
    }
    return Bytes(bytes);
}

std::string OldSongType3()
{
    TMemoryStream bytes;
    {
        ValueWriter w(bytes, TFileFormat::Of(3));
        TFileHeader header(SongFileKind, 3);
        header.VersionBlock[3] = 3;   // track level
        header.VersionBlock[5] = 5;
        header.WriteTo(w);
        w.WriteWord(rtTapeSong);
        WriteFormatString(w, "Old three", 31);
        WriteVersionedInt(w, 96);
        WriteThreeFourFromBarThree(w);
        TRegisterCollection arrangements;
        // The arrangements carry null instead of score data, so each consists of a name and a kind
        // only.
        arrangements.Add(std::make_unique<TRegisterObject>("Old", nullptr, 1));
        arrangements.Add(std::make_unique<TRegisterObject>("Tape", nullptr, rkTape));
        arrangements.Add(std::make_unique<TRegisterObject>("Chorus", nullptr, rkMarker));
        arrangements.WriteTo(w);
        // The stored count must match the number of tracks written next, or the reader would take
        // the event lists for a track.
        WriteVersionedInt(w, 3);
        WriteTracks(w, 3, 3);
        TWoxList::WriteHeaderCount(w, 0);   // karaoke
        TWoxList::WriteHeaderCount(w, 0);   // chords
        // Type 3 adds a list of meta events between the chords and the three closing bytes.
        TWoxList::WriteHeaderCount(w, 0);   // meta events
        w.WriteByte(0);
        w.WriteByte(1);
        w.WriteByte(7);
        TTonartListe().WriteTo(w);
        TGlobalCtrlColl().WriteTo(w);
        w.Flush();
    }
    return Bytes(bytes);
}

std::string OldSongType2WithScore()
{
    TMemoryStream bytes;
    {
        ValueWriter w(bytes, TFileFormat::Of(2));
        TFileHeader header(SongFileKind, 2);
        // Level 6 takes the newer branches of OldSongType2: no extra byte before the tempo, a
        // versioned tempo, a stored track count, and the key and tempo lists at the end.
        header.VersionBlock[2] = 6;
        header.VersionBlock[3] = 3;   // track level
        header.VersionBlock[5] = 5;   // no old score data to convert
        header.WriteTo(w);
        w.WriteWord(rtTapeSong);
        WriteFormatString(w, "Old score", 31);
        w.WriteByte(0);               // initial key C
        WriteVersionedInt(w, 90);
        w.WriteWord(0);
        w.WriteByte(1);               // BeatStyle
        WriteThreeFourFromBarThree(w);
        // The count is written separately because the two arrangements take different routes: the
        // tape entry writes itself, the score goes out item by item in its older layout. The
        // number has to stay equal to the entries that follow.
        TWoxList::WriteHeaderCount(w, 2);
        TRegisterObject("Tape", nullptr, rkTape).WriteTo(w);
        WriteOldScoreArrangement(w, "Old arrangement");
        WriteVersionedInt(w, 2);
        // Two tracks take only the first two fixed ones, Piano and Bass, so the track of type 4
        // does not occur in this song.
        WriteTracks(w, 2, 3);
        TWoxList::WriteHeaderCount(w, 0);   // karaoke
        TWoxList::WriteHeaderCount(w, 0);   // chords
        w.WriteByte(0);
        w.WriteByte(2);
        w.WriteByte(1);
        TTonartListe().WriteTo(w);
        TGlobalCtrlColl().WriteTo(w);
        w.Flush();
    }
    return Bytes(bytes);
}
