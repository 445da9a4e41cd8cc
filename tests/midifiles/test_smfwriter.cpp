// The standard MIDI file writer: the bytes it writes for a song, its atomic
// write, and the round trip song -> file -> song.
#include "document/midifiles/smfreader.h"
#include "document/midifiles/smfwriter.h"
#include "document/song.h"
#include "foundation/errors.h"
#include "foundation/tickresolution.h"
#include "midifiles/smfbuilder.h"
#include "song/partkinds.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <iterator>
#include <map>
#include <unistd.h>

namespace {

// Track t on channel ch with one part over [start, end].
TPart &AddTrack(TTapeSong &song, int t, uint8_t ch, int32_t start, int32_t end, const std::string &name = "")
{
    // The song must already hold track t, because the pointer is used without a test. The same
    // goes for the part that CreatePart returns.
    TTrackHeader &track = *song.Track(t);
    track.Setup(name, 2, ch, 0, 100, 0, nullptr, true);
    int index = -1;
    return *track.CreatePart("Part", start, end, 2, 0, 0, index);
}

// Stores a note as a note-on and a separate note-off with velocity 0. Ticks count from the part's
// start, so tick 0 in a part that begins at 384 is written at 384. The status bytes carry no
// channel. The expected files show the track's channel in the low four bits, for example 0x93 on
// channel 3.
void AddNote(TPart &part, int32_t tick, uint8_t key, int32_t length, uint8_t velocity = 100)
{
    part.Notes->AddMsg(tick, 0x90, key, velocity, 0, nullptr);
    part.Notes->AddMsg(tick + length, 0x80, key, 0, 0, nullptr);
}

// Returns the payload of the chunk whose header starts at the given offset and sets next to the
// offset just behind it. The header is a four-byte tag, which is not compared here, and a
// big-endian length. The offset is passed by value, so a caller may hand in the same variable as
// start and as next to step through the file. The whole chunk has to lie inside the file.
Bytes Chunk(const Bytes &file, size_t at, size_t &next)
{
    const uint32_t length = ReadBE32(file.data() + at + 4);
    next = at + 8 + length;
    return Bytes(file.begin() + long(at + 8), file.begin() + long(at + 8 + length));
}

// Each byte holds seven bits, highest group first, and the top bit says that more follow. So 128
// is 1 * 128 + 0 and becomes 81 00. Four bytes hold at most 28 bits, and the larger 0x1FFFFFFF is
// expected to give the same bytes as 0x0FFFFFFF.
TEST(SmfWriter, VariableLengthQuantities)
{
    const std::vector<std::pair<uint32_t, Bytes>> cases = {
        {0, {0x00}}, {127, {0x7F}}, {128, {0x81, 0x00}}, {16384, {0x81, 0x80, 0x00}},
        {0x0FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}}, {0x1FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}}};
    for (const auto &[value, bytes] : cases) {
        Bytes out;
        AppendVarLen(out, value);
        EXPECT_EQ(out, bytes) << value;
    }
}

TEST(SmfWriter, Format0WithOneTrackAndNoTempoEntryStartsWithTheSongsTempo)
{
    TTapeSong song("w.sng");
    // No entry goes into the tempo list, so the tempo event at tick 0 has to come from these two
    // fields.
    song.MasterTempo = 100;
    song.GlobalCtrlColl.DefaultTempo = 100;
    TPart &part = AddTrack(song, 2, 3, 0, 383, "Piano");
    AddNote(part, 0, 60, 96);
    TSaveSMFObject writer(song);
    const Bytes file = writer.BuildFile(0, false);
    // The track length 44 is the sum of the rows below it: 7 + 4 + 3 + 4 + 6 + 8 + 4 + 4 + 4. It
    // has to change with any event added or removed here. The tempo is 60000000 / 100 = 600000, or
    // 09 27 C0. The track's name "Piano" does not appear in this format 0 file.
    const Bytes expected = {
        'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96,   // format 0, one track, 96 ticks
        'M', 'T', 'r', 'k', 0, 0, 0, 44,
        0x00, 0xFF, 0x51, 0x03, 0x09, 0x27, 0xC0,             // 600000 microseconds: 100 per minute
        0x00, 0xB3, 0x00, 0x00,                               // bank 0
        0x00, 0xC3, 0x00,                                     // program 0
        0x00, 0xB3, 0x07, 100,                                // volume
        0x00, 0xFF, 0x59, 0x02, 0x00, 0x00,                   // C major
        0x00, 0xFF, 0x58, 0x04, 4, 2, 24, 8,                  // 4/4
        0x00, 0x93, 60, 100,
        0x60, 0x83, 60, 0,
        0x00, 0xFF, 0x2F, 0x00};
    EXPECT_EQ(file, expected);
}

TEST(SmfWriter, ConductorEventsTempoAndTimeSignatures)
{
    TTapeSong song("w.sng");
    song.GlobalCtrlColl.AddTempo(0, 120);
    song.GlobalCtrlColl.AddTempo(768, 90);
    song.TaktArtList.ClearItems();
    // The second signature stands at bar 3, and its tick has to agree with the first: a 6/8 bar is
    // 6 * 48 = 288 ticks, so two of them end at 576.
    song.TaktArtList.AddField(0, 1, 0, MakeFieldStyle(6, 8), 0);
    song.TaktArtList.AddField(576, 3, 0, MakeFieldStyle(2, 2), 0);
    song.TaktArtList.Renumber();
    TPart &part = AddTrack(song, 2, 0, 0, 1151, "Bass");
    // The program change has one data byte, so the 255 in the second place never reaches the
    // expected bytes. The program is added before the volume but expected after it, since messages
    // of one tick go out by falling first data byte, and 7 is above 5.
    part.Ctrls->AddMsg(0, 0xC0, 5, 255, 0, nullptr);
    part.Ctrls->AddMsg(0, 0xB0, 7, 90, 0, nullptr);
    AddNote(part, 0, 60, 48);
    TSaveSMFObject writer(song);
    const Bytes file = writer.BuildFile(1, false);
    // The track count sits at offset 10, behind the tag (4), the length (4) and the format (2).
    // The header chunk is 8 + 6 bytes long, which is why the first track chunk starts at 14.
    ASSERT_EQ(ReadBE16(file.data() + 10), 2);   // conductor and one track
    size_t next = 14;
    const Bytes conductor = Chunk(file, 14, next);
    // Time signatures store the denominator as a power of two, so 8 is written as 3 and 2 as 1.
    // The deltas take two bytes: 576 = 4 * 128 + 64 gives 84 40, and the 192 ticks from 576 to 768
    // give 81 40. Tempo 120 is 500000 microseconds, or 07 A1 20.
    EXPECT_EQ(conductor, (Bytes{0x00, 0xFF, 0x59, 0x02, 0x00, 0x00,
                                0x00, 0xFF, 0x58, 0x04, 6, 3, 24, 8,
                                0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,
                                0x84, 0x40, 0xFF, 0x58, 0x04, 2, 1, 48, 8,   // 576: a click each half
                                0x81, 0x40, 0xFF, 0x51, 0x03, 0x0A, 0x2C, 0x2B,   // 768: 666667
                                0x00, 0xFF, 0x2F, 0x00}));
    // The program and volume of the part stand for the start-up events;
    // the track name goes first.
    const Bytes track = Chunk(file, next, next);
    EXPECT_EQ(track, (Bytes{0x00, 0xFF, 0x03, 0x04, 'B', 'a', 's', 's',
                            0x00, 0xB0, 7, 90, 0x00, 0xC0, 5,
                            0x00, 0x90, 60, 100, 0x30, 0x80, 60, 0,
                            0x00, 0xFF, 0x2F, 0x00}));
    // The second chunk ends exactly at the end of the file, so nothing follows the one music
    // track.
    EXPECT_EQ(next, file.size());
}

// Four tracks get a part, but the hidden one (3) and the one with condition NTC_None (4) stay out
// although they hold notes. Tracks 2 and 5 remain.
TEST(SmfWriter, OnlyUsedVisibleTracksWithPartsAreExported)
{
    TTapeSong song("w.sng");
    AddNote(AddTrack(song, 2, 0, 0, 383), 0, 60, 10);
    AddNote(AddTrack(song, 3, 1, 0, 383), 0, 61, 10);
    song.Track(3)->Condition = NTC_Hide;
    AddNote(AddTrack(song, 4, 2, 0, 383), 0, 62, 10);
    song.Track(4)->Condition = NTC_None;
    AddTrack(song, 5, 3, 0, 383);   // a part without events still counts
    TSaveSMFObject writer(song);
    const Bytes file = writer.BuildFile(1, false);
    // Read after BuildFile. The count leaves out the conductor, so the file's header says one
    // more.
    EXPECT_EQ(writer.TrackCount(), 2);
    EXPECT_EQ(ReadBE16(file.data() + 10), 3);
}

TEST(SmfWriter, PartEventsInTheirOrderAtOneTick)
{
    TTapeSong song("w.sng");
    // The part starts one 4/4 bar into the song, so every expected tick below is 384 plus the tick
    // used here. The first delta is 384 = 3 * 128, written as 83 00.
    TPart &part = AddTrack(song, 2, 1, 384, 767);
    part.Ctrls->AddMsg(0, 0xC0, 9, 255, 0, nullptr);
    part.Ctrls->AddMsg(0, 0xB0, 7, 80, 0, nullptr);
    part.Ctrls->AddMsg(10, 0xE0, 0, 70, 0, nullptr);
    AddNote(part, 0, 64, 20);
    const uint8_t marker[] = {'M'};
    int index = -1;
    // Meta type 6 is a marker. Tick 40 of the part is song tick 424, which is 20 (0x14) after the
    // note-off at 404.
    part.Metas->InsertEntry(std::make_unique<TMetaStrCounter>(40, 6, marker, 1), index);
    // At 300 bytes the message needs a length of two bytes. The length leaves out the leading F0,
    // so 299 = 2 * 128 + 43 is written as 82 2B.
    Bytes big(300, 0x11);
    big.front() = 0xF0;
    big.back() = 0xF7;
    part.Sysex->AddSysex(10, TSysexMsg::CreateFromBytes(big.data(), int32_t(big.size())), false);
    // The tick is relative and the part's end is a song tick: 384 + 500 = 884 lies behind 767.
    part.Notes->AddMsg(500, 0x90, 70, 1, 0, nullptr);   // beyond the part's end: not written
    TSaveSMFObject writer(song);
    writer.Options.WriteTrackName = false;
    const Bytes file = writer.BuildFile(1, false);
    size_t next = 14;
    // Called for its effect on next alone, which then points behind the conductor's chunk.
    Chunk(file, 14, next);
    Bytes expected = {0x83, 0x00, 0xC1, 9, 0x00, 0xB1, 7, 80, 0x00, 0x91, 64, 100,   // 384
                      0x0A, 0xE1, 0, 70,                                            // 394
                      0x00, 0xF0, 0x82, 0x2B};                                      // 299 bytes follow F0
    // Starts at the second byte, as the F0 is already in the expected bytes as the event's status,
    // ahead of the length.
    std::copy(big.begin() + 1, big.end(), std::back_inserter(expected));
    const Bytes tail = {0x0A, 0x81, 64, 0,           // 404
                        0x14, 0xFF, 0x06, 0x01, 'M',  // 424: the meta entry at its own tick
                        0x00, 0xFF, 0x2F, 0x00};
    std::copy(tail.begin(), tail.end(), std::back_inserter(expected));
    EXPECT_EQ(Chunk(file, next, next), expected);
}

TEST(SmfWriter, AFailedWriteIsReportedAndLeavesTheOldFile)
{
    TTapeSong song("w.sng");
    AddNote(AddTrack(song, 2, 0, 0, 383), 0, 60, 10);
    TSaveSMFObject writer(song);
    // The folder does not exist, so no file can be created in it.
    EXPECT_THROW(writer.WriteFile("/nonexistent-folder/x.mid", 1, false), EWriteError);

    QTemporaryDir dir;
    const std::string path = dir.filePath("old.mid").toStdString();
    {
        QFile old(QString::fromStdString(path));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    // The file already exists with other content, so this also covers replacing a file. The MThd
    // tag read below shows that the new bytes took its place.
    EXPECT_GT(writer.WriteFile(path, 1, false), 0);
    QFile written(QString::fromStdString(path));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.read(4), QByteArray("MThd"));
    written.close();
    // Root may write in spite of the permissions, so the expected exception would not come. The
    // block is left out for that user.
    if (geteuid() != 0) {
        // The folder loses its write permission, not the file: an atomic write has to create and
        // rename entries in the folder.
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        EXPECT_THROW(writer.WriteFile(path, 0, false), EWriteError);
        // The permission has to come back before the end of the test, or QTemporaryDir could not
        // remove the folder and its file.
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        // The failed write asked for format 0 and the file on disk was written as format 1. Its
        // size matching a format 1 build shows that the earlier file is still there.
        EXPECT_EQ(written.size(), qint64(writer.BuildFile(1, false).size()));
    }
}

TEST(SmfWriter, SystemExclusiveMessagesOfTheSongAndOfItsPartsAreWrittenWhole)
{
    TTapeSong song("w.sng");
    TPart &part = AddTrack(song, 2, 0, 0, 383);
    AddNote(part, 0, 60, 96);
    Bytes reset = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    // The modulo keeps the data bytes below 0x80, as MIDI asks of them. The F7 put at 1000
    // afterwards is the exception: a writer or reader that stopped at the first F7 instead of
    // going by the length would cut the message there.
    Bytes dump(3000);   // beyond any 255-byte buffer, and bytes after an inner F7
    for (size_t i = 0; i < dump.size(); ++i)
        dump[i] = uint8_t(i % 128);
    dump[0] = 0xF0;
    dump[1000] = 0xF7;
    dump.back() = 0xF7;
    song.SysExColl.AddSysex(0, TSysexMsg::CreateFromBytes(reset.data(), int32_t(reset.size())), false);
    song.SysExColl.AddSysex(48, TSysexMsg::CreateFromBytes(dump.data(), int32_t(dump.size())), false);
    part.Sysex->AddSysex(96, TSysexMsg::CreateFromBytes(dump.data(), int32_t(dump.size())), false);
    for (int format : {0, 1}) {
        SCOPED_TRACE(format);
        const Bytes file = TSaveSMFObject(song).BuildFile(format, false);
        TTapeSong back("w.mid");
        ASSERT_TRUE(TSmfReader(back, {}).ReadMemory(file).Ok());
        // Gathers the messages from the song's own list and from the parts, because either may
        // hold them after reading. Part ticks get the part's start added, and sorting makes the
        // comparison independent of where a message was found.
        std::vector<std::pair<int32_t, Bytes>> read;
        for (const TSysexCounter *s : back.SysExColl)
            read.emplace_back(s->Tick, s->Msg->Data);
        for (int t = 2; t <= 46; ++t)
            for (int p = 0; p < back.Track(t)->Parts->Count(); ++p) {
                const TPart &q = *back.Track(t)->Parts->Part(p);
                for (const TSysexCounter *s : *q.Sysex)
                    read.emplace_back(s->Tick + q.PartStart, s->Msg->Data);
            }
        std::sort(read.begin(), read.end());
        EXPECT_EQ(read, (std::vector<std::pair<int32_t, Bytes>>{{0, reset}, {48, dump}, {96, dump}}));
    }
    // With the option off, the same song has to come back without any message in the song's own
    // list.
    TSaveSMFObject without(song);
    without.Options.WriteSysex = false;
    TTapeSong none("n.mid");
    TSmfReader(none, {}).ReadMemory(without.BuildFile(0, false));
    EXPECT_TRUE(none.SysExColl.Empty());
}

// The channel messages of a written track chunk as "status.data1" (the
// writer never uses running status).
std::vector<std::string> ChannelMessages(const Bytes &chunk)
{
    // Walks the chunk event by event: delta time, status, then a body whose length depends on the
    // status. The delta is read to move on and then dropped.
    std::vector<std::string> out;
    TSmfByteReader in(chunk);
    while (!in.AtEnd()) {
        uint32_t value = 0;
        bool complete = false;
        in.ReadVarLen(value, complete);
        uint8_t status = 0, data1 = 0, data2 = 0;
        in.ReadByte(status);
        // A meta event has a type byte before its length and a system exclusive message has none.
        // Both bodies are skipped by that length.
        if (status == 0xFF) {
            in.ReadByte(data1);
            in.ReadVarLen(value, complete);
            in.Skip(value);
        } else if (status == 0xF0) {
            in.ReadVarLen(value, complete);
            in.Skip(value);
        } else {
            in.ReadByte(data1);
            // The mask matches 0xC0 to 0xDF, the program changes and channel pressures, which
            // carry one data byte. Reading a second one would swallow the next delta. For these
            // the third number in the text stays 0.
            if ((status & 0xE0) != 0xC0)
                in.ReadByte(data2);
            // The channel is masked off, so 0xB0 shows as 176 on any channel.
            out.push_back(std::to_string(status & 0xF0) + "." + std::to_string(data1) + "." + std::to_string(data2));
        }
    }
    return out;
}

TEST(SmfWriter, TheOptionsLeaveOutTheirKindOfMessage)
{
    TTapeSong song("o.sng");
    // A change of -50 % halves the volumes: 100 becomes 50 at the start and 90 becomes 45 at tick
    // 2000.
    song.MasterDelta = -50;
    TPart &part = AddTrack(song, 2, 0, 0, 3839);
    // Beyond the two bars that the start-up events look at.
    for (auto [status, data1, data2] : std::vector<std::array<uint8_t, 3>>{
             {0xB0, 0, 1}, {0xB0, 32, 2}, {0xC0, 5, 255}, {0xB0, 7, 90}, {0xB0, 10, 30}, {0xE0, 0, 70},
             {0xD0, 20, 0}, {0xA0, 60, 9}})
        part.Ctrls->AddMsg(2000, status, data1, data2, 0, nullptr);
    AddNote(part, 2000, 60, 96);
    // The start-up bank, program and volume (the song's master change of
    // -50 % on 100), then the messages of the tick by falling data byte 1
    // (equal ones in the order they were added), the bank selects MSB and LSB
    // among them ahead of the program change, the volume changed alike.
    const std::vector<std::string> all = {"176.0.0",   "192.0.0",  "176.7.50", "160.60.9", "176.0.1",
                                          "176.32.2",  "208.20.0", "176.10.30", "176.7.45", "192.5.0",
                                          "224.0.70",  "144.60.100", "128.60.0"};
    // Each case names one option by a pointer to member and lists the messages that have to vanish
    // with it. Start-up messages do not all follow the option of their kind: the bank select
    // 176.0.0 goes with the bank selects, while 192.0.0 stays without programs and 176.7.50 stays
    // without controllers.
    struct Case {
        const char *name;
        bool TSmfWriteOptions::*option;
        std::vector<std::string> left;
    } cases[] = {
        {"notes", &TSmfWriteOptions::WriteNotes, {"144.60.100", "128.60.0"}},
        {"programs", &TSmfWriteOptions::WriteProgram, {"192.5.0"}},
        {"bank selects", &TSmfWriteOptions::WriteBankSelect, {"176.0.0", "176.0.1", "176.32.2"}},
        {"pitch bends", &TSmfWriteOptions::WritePitchBend, {"224.0.70"}},
        {"controllers", &TSmfWriteOptions::WriteControllers, {"176.0.1", "176.32.2", "176.7.45", "176.10.30"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TSaveSMFObject writer(song);
        writer.Options.WriteTrackName = false;
        // Just the one option is off, and a new writer per case keeps the cases apart.
        writer.Options.*c.option = false;
        const Bytes file = writer.BuildFile(1, false);
        size_t next = 14;
        Chunk(file, 14, next);
        std::vector<std::string> expected;
        // Copies the full list without the case's messages, so the order of those that remain is
        // checked as well.
        for (const std::string &m : all)
            if (std::find(c.left.begin(), c.left.end(), m) == c.left.end())
                expected.push_back(m);
        EXPECT_EQ(ChannelMessages(Chunk(file, next, next)), expected);
    }
}

// Per channel, every note and controller message at its song tick.
std::map<int, std::string> EventsByChannel(const TTapeSong &song)
{
    std::map<int, std::string> out;
    for (int t = 2; t <= 64; ++t) {
        const TTrackHeader &track = *song.Track(t);
        for (int p = 0; p < track.Parts->Count(); ++p) {
            const TPart &part = *track.Parts->Part(p);
            // Parts on the same channel add to one text, whichever track holds them. That lets a
            // format 0 file, which has a single track, be compared with the song it came from.
            std::string &text = out[track.MidiChannel];
            for (const TMidiCounterColl *list : {static_cast<const TMidiCounterColl *>(part.Notes.get()),
                                                 static_cast<const TMidiCounterColl *>(part.Ctrls.get())}) {
                for (const TMidiCounter *c : *list)
                    for (int j = 0; j < c->Msgs.Count(); ++j) {
                        const TMidiMsg &m = *c->Msgs.Msg(j);
                        // Adding the part's start gives song ticks, so a part that begins
                        // elsewhere after reading still compares equal if its events sound at the
                        // same time.
                        text += std::to_string(c->Tick + part.PartStart) + ":" + std::to_string(m.Status) + "." +
                                std::to_string(m.Data1) + "." + std::to_string(m.Data2) + " ";
                    }
                // Closes each list, even an empty one, so a different number of parts on a channel
                // shows up as a difference too.
                text += "| ";
            }
        }
    }
    return out;
}

std::string Maps(TTapeSong &song)
{
    // Cuts out the dump from the first "tempo" to the end of the line with the first "keys". This
    // compares the maps without the rest of the song. If the dump had no "tempo", substr would
    // throw.
    const std::string dump = DumpSong(song);
    const size_t tempo = dump.find("tempo");
    return dump.substr(tempo, dump.find('\n', dump.find("keys")) - tempo);
}

TEST(SmfWriter, ASongWrittenAndReadBackKeepsItsMusic)
{
    for (int format : {0, 1}) {
        SCOPED_TRACE(format);
        TTapeSong song("rt.sng");
        int lost = 0;
        // Done before anything is added, so the ticks below count 480 to the quarter: a 4/4 bar is
        // 1920 and a 3/4 bar 1440.
        song.ChangeResolution(480, lost);
        song.GlobalCtrlColl.AddTempo(0, 132);
        song.GlobalCtrlColl.AddTempo(3840, 96);
        song.TaktArtList.ClearItems();
        song.TaktArtList.AddField(0, 1, 0, MakeFieldStyle(4, 4), 0);
        song.TaktArtList.AddField(3840, 3, 0, MakeFieldStyle(3, 4), 0);
        song.TaktArtList.Renumber();
        song.TuneList.SetFirstKey(9);
        // Bar 5 lies two 3/4 bars behind the change at bar 3: 3840 + 2 * 1440 = 6720.
        song.TuneList.SetKeyAtBar(5, 3840 + 2 * 1440, 6);
        for (int t = 2; t <= 4; ++t) {
            const uint8_t ch = uint8_t(t == 2 ? 0 : t == 3 ? 5 : 9);
            TPart &part = AddTrack(song, t, ch, 1920, 1920 * 4 - 1);
            part.Ctrls->AddMsg(0, 0xB0, 0, 1, 0, nullptr);
            // The program and volume differ per track (14, 21, 28 and 92, 93, 94), so the header
            // checks at the end would notice tracks that were mixed up.
            part.Ctrls->AddMsg(1, 0xC0, uint8_t(t * 7), 255, 0, nullptr);
            part.Ctrls->AddMsg(1, 0xB0, 7, uint8_t(90 + t), 0, nullptr);
            part.Ctrls->AddMsg(100, 0xB0, 10, 30, 0, nullptr);
            part.Ctrls->AddMsg(200, 0xE0, 0, 80, 0, nullptr);
            part.Ctrls->AddMsg(300, 0xD0, 40, 0, 0, nullptr);
            for (int i = 0; i < 12; ++i)
                AddNote(part, 240 * i, uint8_t(50 + t + i), 200, uint8_t(60 + i));
            // Sounds from 240 to 1200, across the notes at 240, 480, 720 and 960. Its key is 82 or
            // more while the others stay at 65 or below, so no key is struck twice at once.
            // Velocity 1 is the lowest that still counts as a note-on.
            AddNote(part, 240, uint8_t(80 + t), 960, 1);   // overlaps others of the part
        }
        TSaveSMFObject writer(song);
        const Bytes file = writer.BuildFile(format, false);
        TTapeSong back("rt.mid");
        TSmfReader reader(back, {});
        const TSmfReadResult result = reader.ReadMemory(file);
        ASSERT_TRUE(result.Ok());
        EXPECT_TRUE(result.Messages.empty());
        EXPECT_EQ(back.ppQTickerRes, 480);
        EXPECT_EQ(EventsByChannel(back), EventsByChannel(song));
        EXPECT_EQ(Maps(back), Maps(song));
        for (int t = 2; t <= 4; ++t) {
            // Found by channel, since the reader need not put the music on the track number it had
            // in the song.
            const TTrackHeader *track = back.Track(back.TrackWithChannelAndParts(song.Track(t)->MidiChannel));
            ASSERT_NE(track, nullptr);
            // The program was an event in the part. After reading, it has to stand in the track's
            // header too, as does the volume below.
            EXPECT_EQ(track->SetupByte, t * 7);
            EXPECT_EQ(track->HdrVolume, 90 + t);
        }
    }
}

}   // namespace
