// The standard MIDI file reader: the song a file becomes (tracks, parts,
// events, maps and lists), the quirks of real files, and the damaged files
// that must give messages instead of crashes.
#include "document/midifiles/smfreader.h"
#include "document/song.h"
#include "midifiles/smfbuilder.h"
#include "foundation/tickresolution.h"
#include "notation/chords.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <tuple>
#include <fstream>

namespace {

// Reads the bytes into a song of its own in the constructor, so a test can go straight to its
// checks. The reader is a local there and is gone afterwards; just the song and the result stay.
// Tests that need the reader itself, for its callbacks or its karaoke flag, make one themselves.
struct Read {
    std::unique_ptr<TTapeSong> song = std::make_unique<TTapeSong>("test.mid");
    TSmfReadResult result;
    Read(const Bytes &bytes, TSmfReadOptions options = {})
    {
        TSmfReader reader(*song, options);
        // Nothing is asserted here, since several tests expect a refused or damaged file. Whether
        // the reading went well is for the caller to check on the result.
        result = reader.ReadMemory(bytes);
    }
    // True as soon as one message carries the issue; other messages may stand beside it. A test
    // that wants a reading without messages has to look at the list itself.
    bool Has(TSmfIssue issue) const
    {
        for (const TSmfMessage &m : result.Messages)
            if (m.Issue == issue)
                return true;
        return false;
    }
    // One message text per line, for the output of a failed check.
    std::string Messages() const
    {
        std::string all;
        for (const TSmfMessage &m : result.Messages)
            all += m.Text + "\n";
        return all;
    }
};

// Note on and off of one key, 96 ticks apart, on channel ch.
TrackBuilder &Note(TrackBuilder &t, uint32_t delta, uint8_t ch, uint8_t key)
{
    // The delta belongs to the note-on, and the note-off follows 96 ticks later, so the next event
    // with delta 0 falls where this note ends: two calls with delta 0 give notes at 0-96 and
    // 96-192. Both events carry their status byte, so neither leans on running status. The release
    // velocity 64 is what ends the note-off entries in the expected dumps.
    return t.Ev(delta, {uint8_t(0x90 | ch), key, 100}).Ev(96, {uint8_t(0x80 | ch), key, 64});
}

// Channels 0, 9 and 1 come in that order in the file and become tracks 2, 3 and 4, so the order is
// that of the events and not of the channel numbers.
TEST(SmfReader, Format0GivesOneTrackPerChannelInTheOrderChannelsFirstOccur)
{
    TrackBuilder t;
    // 500000 microseconds per quarter are 60000000 / 500000 = 120 beats per minute, the "tempo
    // 0=120" of the dump.
    t.Tempo(0, 500000)
        .Ev(0, {0xC0, 5})
        .Ev(0, {0x90, 60, 100})
        .Ev(0, {0x99, 36, 90})
        .Ev(0, {0x91, 64, 80})
        .Ev(96, {0x80, 60, 0})
        .Ev(0, {0x89, 36, 0})
        .Ev(0, {0x81, 64, 0})
        .Ev(0, {0xB1, 7, 90})
        .End();
    Read r(SmfBuilder().Header(0, 1, 96).Track(t).bytes);
    ASSERT_TRUE(r.result.Ok()) << r.Messages();
    // The notes end at tick 96, but each part is filled up to its bar line: four quarters of 96
    // ticks give 0-383. The volume of channel 1 comes at tick 96, after its note has begun, and
    // still gives the track its volume 90 while staying in the controller list as well.
    EXPECT_EQ(DumpSong(*r.song),
              "ppq 96\n"
              "T2 ch0 cond0 vol100 prg5 \"\"\n"
              " P 0-383 bars1 from0\n"
              "  N 0:90.60.100 96:80.60.0\n"
              "  C 0:C0.5.255\n"
              "T3 ch9 cond0 vol100 prg0 \"\"\n"
              " P 0-383 bars1 from0\n"
              "  N 0:90.36.90 96:80.36.0\n"
              "T4 ch1 cond0 vol90 prg0 \"\"\n"
              " P 0-383 bars1 from0\n"
              "  N 0:90.64.80 96:80.64.0\n"
              "  C 96:B0.7.90\n"
              "tempo 0=120\n"
              "time bar1@0=4/4\n"
              "keys bar1@0=0\n");
    EXPECT_TRUE(r.song->FromMidiFile);
}

// The first chunk has no notes, so its track 2 gets condition 2 and no part, while the tempo and
// the signature it holds go to the song's own maps. The chunks with notes follow as tracks 3 to 5,
// whatever their channels are.
TEST(SmfReader, Format1GivesOneTrackPerChunkAndHidesTheTempoTrack)
{
    TrackBuilder conductor;
    // 400000 microseconds make 150 beats per minute. The signature bytes 3 and 2 mean 3 over 2 to
    // the power 2, so 3/4 with bars of 288 ticks, which is why the parts below end at 287 or 575.
    conductor.Text(0, 0x03, "Song").Tempo(0, 400000).Meta(0, 0x58, {3, 2, 24, 8}).End();
    TrackBuilder a, b, c;
    a.Text(0, 0x03, "Lead").Ev(0, {0xC2, 40});
    Note(a, 0, 2, 72).End();
    // The note starts at 384, in the second bar, so the part runs over two bars, to 575. The
    // controller of channel 4 lands at 384 + 96 = 480 and sets the volume of the track of channel
    // 3; this is what the ChannelsJoined message reports.
    Note(b, 384, 3, 48).Ev(0, {0xB4, 7, 50}).End();   // a second channel without notes: on the chunk's track
    Note(c, 0, 9, 38).End();
    Read r(SmfBuilder().Header(1, 4, 96).Track(conductor).Track(a).Track(b).Track(c).bytes);
    ASSERT_TRUE(r.result.Ok()) << r.Messages();
    EXPECT_EQ(DumpSong(*r.song),
              "ppq 96\n"
              "T2 ch0 cond2 vol100 prg0 \"Song\"\n"
              "T3 ch2 cond0 vol100 prg40 \"Lead\"\n"
              " P 0-287 bars1 from0\n"
              "  N 0:90.72.100 96:80.72.64\n"
              "  C 0:C0.40.255\n"
              "T4 ch3 cond0 vol50 prg0 \"\"\n"
              " P 0-575 bars2 from0\n"
              "  N 384:90.48.100 480:80.48.64\n"
              "  C 480:B0.7.50\n"
              "T5 ch9 cond0 vol100 prg0 \"\"\n"
              " P 0-287 bars1 from0\n"
              "  N 0:90.38.100 96:80.38.64\n"
              "tempo 0=150\n"
              "time bar1@0=3/4\n"
              "keys bar1@0=0\n"
              "meta 0 03 \"Song\"\n");   // a track's name is its track name, not a song-wide text
    EXPECT_TRUE(r.Has(TSmfIssue::ChannelsJoined)) << r.Messages();
}

// Two sides of one rule: after meta and system exclusive events the last channel status goes on,
// while a system byte that starts no event ends it.
TEST(SmfReader, RunningStatusContinuesAfterMetaAndSystemExclusiveEvents)
{
    // A scale whose note-offs after a system exclusive message go on in
    // running status, as players read it: no note is lost.
    TrackBuilder t;
    t.Ev(0, {0x90, 60, 100})
        .Ev(0, {62, 100})
        .Text(0, 0x06, "Marker")
        .Ev(48, {64, 100})   // running status after a meta event
        .Sysex(0, {0x7E, 0x7F, 0x09, 0x01, 0xF7})
        .Ev(48, {60, 0})     // running status after a system exclusive message
        .Ev(0, {62, 0})
        .Sysex(0, {0x43, 0x10, 0x4C, 0xF7})
        .Ev(0, {64, 0})
        .End();
    Read r(SmfBuilder().Header(0, 1, 96).Track(t).bytes);
    ASSERT_TRUE(r.result.Ok()) << r.Messages();
    EXPECT_FALSE(r.Has(TSmfIssue::DataWithoutStatus)) << r.Messages();
    EXPECT_TRUE(r.Has(TSmfIssue::RunningStatusAfterSysex)) << r.Messages();
    // The messages at one tick stand in the reverse of the file's order here, as these are
    // different keys: 62 before 60 at tick 0, and 64, 62, 60 at tick 96. What matters is that
    // every note-on has its note-off.
    EXPECT_EQ(DumpTracks(*r.song),
              "T2 ch0 cond0 vol100 prg0 \"\"\n"
              " P 0-383 bars1 from0\n"
              "  N 0:90.62.100 0:90.60.100 48:90.64.100 96:80.64.0 96:80.62.0 96:80.60.0\n");
    ASSERT_EQ(r.song->SysExColl.Count(), 2);
    EXPECT_EQ(r.song->SysExColl.Item(0)->Tick, 48);
    EXPECT_EQ(r.song->MetaEvents.Count(), 1);

    // Data bytes after a system byte that cannot start an event still have
    // no status: they are skipped up to the next status byte.
    TrackBuilder u;
    // The raw bytes are a delta of 0 and the status 0xF6. The event after it has no status byte of
    // its own, so its data bytes 62 and 100 are skipped until 0x80 comes and ends key 60.
    u.Ev(0, {0x90, 60, 100}).Raw({0, 0xF6}).Ev(48, {62, 100}).Ev(0, {0x80, 60, 0}).End();
    Read skipped(SmfBuilder().Header(0, 1, 96).Track(u).bytes);
    ASSERT_TRUE(skipped.result.Ok()) << skipped.Messages();
    EXPECT_TRUE(skipped.Has(TSmfIssue::DataWithoutStatus)) << skipped.Messages();
    EXPECT_FALSE(skipped.Has(TSmfIssue::RunningStatusAfterSysex)) << skipped.Messages();
    // The count is of ticks that hold messages, not of messages. Two of them are the start and the
    // end of key 60; a kept note on key 62 would have brought a further one.
    EXPECT_EQ(skipped.song->Track(2)->Parts->Part(0)->Notes->Count(), 2);
}

// One event of nearly every meta type, each followed to its list. The sequence number (type 0x00),
// types 0x20 and 0x21 and the SMPTE offset (0x54) leave no trace in the dump, and the zero byte
// inside the text event is taken out, giving "TextX".
TEST(SmfReader, EveryMetaEventGoesWhereItBelongs)
{
    TrackBuilder t;
    t.Meta(0, 0x00, {0, 1})
        .Text(0, 0x01, std::string("Text\0X", 6))
        .Text(0, 0x02, "(c) Us")
        .Text(0, 0x03, "Name")
        .Text(0, 0x04, "Organ")
        .Text(0, 0x05, "Ly-")
        .Text(0, 0x05, "line\r")
        .Text(0, 0x05, "tab\there")
        .Text(0, 0x06, "Verse")
        .Text(0, 0x07, "Cue")
        .Meta(0, 0x20, {0})
        .Meta(0, 0x21, {0})
        .Tempo(0, 500000)
        .Tempo(0, 600000)   // a second tempo at one tick: it is the one that sounds
        .Meta(0, 0x54, {96, 0, 0, 0, 0})
        .Meta(0, 0x58, {6, 3, 24, 8})
        .Meta(0, 0x59, {0xFD, 0})   // three flats
        .Meta(0, 0x7F, {0x00, 0x00, 0x41, 0x01})
        .Meta(0, 0x7F, {0x00, 0x41, 0x01})   // three bytes: dropped
        .Ev(0, {0x90, 60, 100})
        .Ev(96, {0x80, 60, 0})
        .Tempo(288, 1000000)
        .Meta(0, 0x58, {2, 2, 24, 8})   // at 384, a third into bar 2 of 6/8
        .Meta(0, 0x59, {2, 0})
        .End();
    Read r(SmfBuilder().Header(0, 1, 96).Track(t).bytes);
    ASSERT_TRUE(r.result.Ok()) << r.Messages();
    // 6/8 at 96 ticks per quarter has bars of 6 x 48 = 288 ticks, so bar 2 begins at 288. The 2/4
    // at tick 384 moves back to that bar line, but the key signature of the same tick stays at
    // 384, a beat line inside the bar. The 2/4 bar adds 192 ticks, so the part ends at 288 + 192 -
    // 1 = 479. The second tempo of tick 0 wins: 60000000 / 600000 = 100.
    EXPECT_EQ(DumpSong(*r.song),
              "ppq 96\n"
              "T2 ch0 cond0 vol100 prg0 \"\"\n"
              " P 0-479 bars2 from0\n"
              "  N 0:90.60.100 96:80.60.0\n"
              "tempo 0=100 384=60\n"
              "time bar1@0=6/8 bar2@288=2/4\n"   // within bar 2: moved to its bar line
              "keys bar1@0=4 bar2@384=3\n"
              "lyric 0 \"Ly-\"\n"
              "lyric 0 \"line\\x0D\"\n"
              "lyric 0 \"tab\\x09here\"\n"
              "text 0 \"TextX\"\n"
              "meta 0 02 \"(c) Us\"\n"
              "meta 0 03 \"Name\"\n"
              "meta 0 04 \"Organ\"\n"
              "meta 0 06 \"Verse\"\n"
              "meta 0 07 \"Cue\"\n"
              "meta 0 7F \"\\x00\\x00A\\x01\"\n");
}

// A later track's signature that changes the bars before a change already
// read moves that change onto the new bar lines: the song saves and reads
// back with its changes where they were.
TEST(SmfReader, ASignatureOfALaterTrackKeepsTheChangesAfterItOnBarLines)
{
    TrackBuilder first;
    // In 4/4 tick 1536 is the start of bar 5, since 1536 / 384 = 4 full bars. The second chunk
    // then makes the bars 288 ticks long, and 1536 / 288 = 5.33 is no bar line any more, so the
    // change goes to the nearest one, 5 x 288 = 1440, the start of bar 6.
    first.Meta(0, 0x58, {4, 2, 24, 8}).Meta(1536, 0x58, {6, 3, 24, 8}).End();
    TrackBuilder second;
    second.Meta(0, 0x58, {3, 2, 24, 8}).Ev(0, {0x90, 60, 100}).Ev(96, {0x80, 60, 0}).End();
    Read r(SmfBuilder().Header(1, 2, 96).Track(first).Track(second).bytes);
    ASSERT_TRUE(r.result.Ok()) << r.Messages();
    const std::string dump = DumpSong(*r.song);
    EXPECT_NE(dump.find("time bar1@0=3/4 bar6@1440=6/8\n"), std::string::npos) << dump;
}

TEST(SmfReader, WithoutLyricTabsALyricWithALineEndIsDroppedAndATabBecomesABlank)
{
    TrackBuilder t;
    t.Text(0, 0x05, "line\r").Text(0, 0x05, "tab\there").Ev(0, {0x90, 60, 1}).End(96);
    TSmfReadOptions options;
    options.LyricTabs = false;
    Read r(SmfBuilder().Header(0, 1, 96).Track(t).bytes, options);
    // The first lyric is gone because of its line end, so item 0 is the file's second one. The
    // assertion comes first because the next line reads that item.
    ASSERT_EQ(r.song->KaraokeList.Count(), 1);
    EXPECT_EQ(r.song->KaraokeList.Item(0)->Text, "tab here");
}

// Checks both places a system exclusive message can go to: the song's list in format 0 and the
// list of the track's part in format 1.
TEST(SmfReader, SystemExclusiveMessagesShortAndLongAreKeptWhole)
{
    // 70000 is more than 16 bits can hold and takes three bytes as a variable-length number, so a
    // length cut short on the way would show. Taking i modulo 128 keeps the filling below 0x80,
    // and the 0xF7 at the end closes the message.
    Bytes big(70000);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = uint8_t(i % 128);
    big.back() = 0xF7;
    TrackBuilder t0;
    t0.Sysex(0, {0x41, 0x10, 0x42, 0x12, 0xF7}).Sysex(10, big).Ev(0, {0x90, 60, 1}).End(96);
    Read r0(SmfBuilder().Header(0, 1, 96).Track(t0).bytes);
    ASSERT_TRUE(r0.result.Ok()) << r0.Messages();
    ASSERT_EQ(r0.song->SysExColl.Count(), 2);
    EXPECT_EQ(r0.song->SysExColl.Item(0)->Msg->Data, (Bytes{0xF0, 0x41, 0x10, 0x42, 0x12, 0xF7}));
    const TSysexMsg &long0 = *r0.song->SysExColl.Item(1)->Msg;
    // The file gives the length without the leading 0xF0, but the message is kept with it: 70000 +
    // 1 bytes. The comparison below therefore starts one byte in.
    ASSERT_EQ(long0.Size(), 70001);
    EXPECT_EQ(Bytes(long0.Data.begin() + 1, long0.Data.end()), big);

    // In format 1 they go to the part of the chunk's track.
    TrackBuilder t1;
    t1.Ev(0, {0x93, 60, 1}).Sysex(0, big).End(96);
    Read r1(SmfBuilder().Header(1, 1, 96).Track(t1).bytes);
    EXPECT_TRUE(r1.song->SysExColl.Empty());
    const TPart &part = *r1.song->Track(2)->Parts->Part(0);
    ASSERT_EQ(part.Sysex->Count(), 1);
    EXPECT_EQ(part.Sysex->Item(0)->Msg->Size(), 70001);
}

TEST(SmfReader, MetaEventsOfAnyLengthAreKeptWhole)
{
    std::string text(5000, 'x');
    // A different last letter shows that the end of the text has arrived and not just its length.
    // 5000 is above 127, so the length takes more than one byte in the file.
    text.back() = 'y';
    TrackBuilder t;
    t.Text(0, 0x06, text).Text(0, 0x05, text).Ev(0, {0x90, 60, 1}).End(96);
    Read r(SmfBuilder().Header(0, 1, 96).Track(t).bytes);
    ASSERT_TRUE(r.result.Ok()) << r.Messages();
    ASSERT_EQ(r.song->MetaEvents.Count(), 1);
    EXPECT_EQ(r.song->MetaEvents.Item(0)->Data.size(), 5000u);
    ASSERT_EQ(r.song->KaraokeList.Count(), 1);
    EXPECT_EQ(r.song->KaraokeList.Item(0)->Text, text);
}

// The same MIDI data is read bare, wrapped, and wrapped with an odd size. Comparing the dumps
// covers the tracks, the maps and the lists at once.
TEST(SmfReader, ARiffFileReadsLikeTheBareFileWhateverFollowsTheMidiData)
{
    TrackBuilder t;
    Note(t, 0, 0, 60).End();
    const Bytes midi = SmfBuilder().Header(0, 1, 96).Track(t).bytes;
    Read bare(midi);
    // A sound bank after the MIDI data, and an odd data size padded to even.
    Bytes bank = {'L', 'I', 'S', 'T', 8, 0, 0, 0, 'I', 'N', 'F', 'O', 'I', 'N', 'A', 'M'};
    Read wrapped(WrapRmid(midi, bank));
    Bytes odd = midi;
    odd.push_back(0);   // a stray byte after the last chunk
    Read padded(WrapRmid(odd, bank));
    EXPECT_EQ(DumpSong(*wrapped.song), DumpSong(*bare.song));
    EXPECT_EQ(DumpSong(*padded.song), DumpSong(*bare.song));
    EXPECT_TRUE(wrapped.result.Messages.empty()) << wrapped.Messages();

    // A RIFF file of another kind holds no MIDI data.
    Bytes wave = WrapRmid(midi, {});
    // In a RIFF file the four letters at offset 8, after "RIFF" and the size, name the kind of
    // content. Changing just these leaves good MIDI data inside, which must still not be read.
    std::copy_n("WAVE", 4, wave.begin() + 8);
    Read other(wave);
    EXPECT_TRUE(other.result.Refused);
    EXPECT_TRUE(other.Has(TSmfIssue::NoMidiData));
}

TEST(SmfReader, KaraokeTextsAndXfChordEvents)
{
    TrackBuilder t;
    t.Text(0, 0x01, "@KMIDI KARAOKE FILE")
        .Text(0, 0x01, "@LENGLISH")
        .Text(0, 0x05, "Hel")
        .Text(48, 0x05, "lo")
        .Meta(0, 0x7F, {0x43, 0x7B, 0x01, 0x31, 0x00, 0x7F, 0x7F})   // C major
        .Meta(96, 0x7F, {0x43, 0x7B, 0x01, 0x36, 0x0A, 0x35, 0x00})   // A minor over G
        .Meta(0, 0x7F, {0x43, 0x7B, 0x00, 0x58, 0x46, 0x30, 0x32})   // another XF event
        .Ev(0, {0x90, 60, 1})
        .End(96);
    const Bytes file = SmfBuilder().Header(0, 1, 96).Track(t).bytes;
    TSmfReadOptions options;
    // Meta events are switched off here, yet the information texts and the further XF event have
    // to be kept, as the checks on MetaEvents show.
    options.LoadMetaEvents = false;
    TTapeSong song("k.kar");
    TSmfReader reader(song, options);
    // The flag depends on the reading: it is false for a reader just made, even though the song is
    // named k.kar, and true once the file's texts have been read.
    EXPECT_FALSE(reader.KaraokeFile());
    reader.ReadMemory(file);
    EXPECT_TRUE(reader.KaraokeFile());
    ASSERT_EQ(song.KaraokeList.Count(), 2);
    EXPECT_EQ(song.KaraokeList.Item(1)->Tick, 48);
    ASSERT_EQ(song.ChordList.Count(), 2);   // the information texts are the song's text events
    EXPECT_EQ(song.ChordList.Item(0)->Text, XfChordText(std::string("\x31\x00\x7F\x7F", 4)));
    // The second lyric and the first chord are at tick 48, and the next chord comes 96 ticks
    // later, so at 144. Its last two data bytes name the bass, which gives the chord text its
    // slash.
    EXPECT_EQ(song.ChordList.Item(1)->Tick, 144);
    EXPECT_EQ(song.ChordList.Item(1)->Text, XfChordText(std::string("\x36\x0A\x35\x00", 4)));
    EXPECT_NE(song.ChordList.Item(1)->Text.find('/'), std::string::npos);
    ASSERT_EQ(song.MetaEvents.Count(), 3);   // kept even without meta events
    EXPECT_EQ(song.MetaEvents.Item(0)->GetDataText(), "@KMIDI KARAOKE FILE");
    EXPECT_EQ(song.MetaEvents.Item(1)->GetDataText(), "@LENGLISH");
    // The third byte is 0x00 for the event kept here and 0x01 for the two chord events, so this
    // tells that the right one was kept.
    EXPECT_EQ(song.MetaEvents.Item(2)->Data[2], 0x00);

    // With chords off and the other options left at their defaults, the information texts and the
    // further XF event are dropped along with the chords.
    TSmfReadOptions noChords;
    noChords.LoadChords = false;
    Read without(file, noChords);
    EXPECT_TRUE(without.song->ChordList.Empty());
    EXPECT_TRUE(without.song->MetaEvents.Empty());
}

// Two notes, the second 96 ticks after the first, in one track chunk.
TrackBuilder TwoNotes(uint8_t ch)
{
    // No end-of-track event is added, so a caller can use the chunk as it is for the case without
    // one, or add the end itself.
    TrackBuilder t;
    Note(t, 0, ch, 60);
    Note(t, 0, ch, 62);
    return t;
}

// One damaged or unusual file with the tracks it must still give. The name is there for the trace
// of a failed check.
struct QuirkCase {
    const char *name;
    Bytes file;
    std::string tracks;    // DumpTracks
    TSmfIssue issue;       // expected message, or NotFound for none
};

std::vector<QuirkCase> QuirkCases()
{
    // Both notes of TwoNotes, at 0-96 and 96-192, in one 4/4 bar of 384 ticks. Most cases differ
    // in the bytes around the same two tracks, so they share these strings.
    const std::string twoNotes = " P 0-383 bars1 from0\n  N 0:90.60.100 96:90.62.100 96:80.60.64 192:80.62.64\n";
    const std::string track2 = "T2 ch0 cond0 vol100 prg0 \"\"\n" + twoNotes;
    const std::string track3 = "T3 ch1 cond0 vol100 prg0 \"\"\n" + twoNotes;
    TrackBuilder withEnd = TwoNotes(0);
    withEnd.End();
    TrackBuilder second = TwoNotes(1);
    second.End();
    std::vector<QuirkCase> cases;
    cases.push_back({"missing end-of-track", SmfBuilder().Header(1, 2, 96).Track(TwoNotes(0)).Track(second).bytes,
                     track2 + track3, TSmfIssue::NotFound});
    // The builder is copied before the bytes are added, as the cases below need withEnd unchanged.
    // Read as events, the extra bytes would begin a note on key 64; since they follow the end of
    // the track, they give neither a note nor a message.
    cases.push_back({"bytes after end-of-track",
                     SmfBuilder().Header(1, 2, 96).Track(TrackBuilder(withEnd).Raw({0x00, 0x90, 0x40, 0x40, 0x12}))
                         .Track(second).bytes,
                     track2 + track3, TSmfIssue::NotFound});
    // The empty chunk still takes track 3, hidden with condition 2 and without a part, so the
    // chunk after it lands on track 4 and not on 3.
    cases.push_back({"zero-length track",
                     SmfBuilder().Header(1, 3, 96).Track(withEnd).Track(TrackBuilder()).Track(second).bytes,
                     track2 + "T3 ch0 cond2 vol100 prg0 \"\"\nT4 ch1 cond0 vol100 prg0 \"\"\n" + twoNotes,
                     TSmfIssue::NotFound});
    cases.push_back({"non-MIDI chunk between tracks",
                     SmfBuilder().Header(1, 2, 96).Track(withEnd).Chunk("XFIH", {1, 2, 3, 4, 5}).Track(second).bytes,
                     track2 + track3, TSmfIssue::SkippedChunk});
    // The length says 100 bytes more than there are, which would swallow the whole second chunk.
    // Both tracks are expected, so the end-of-track event decides where the chunk ends and not the
    // length.
    cases.push_back({"track chunk shorter than its header says",
                     SmfBuilder().Header(1, 2, 96).Track(withEnd, int64_t(withEnd.data.size()) + 100).Track(second)
                         .bytes,
                     track2 + track3, TSmfIssue::TrackShorter});
    // Nine bytes reach just past the first note, whose two events take eight, into the delta time
    // of the second. The reading must go on to the end-of-track event or the second note is lost.
    cases.push_back({"track chunk longer than its header says",
                     SmfBuilder().Header(1, 2, 96).Track(withEnd, 9).Track(second).bytes, track2 + track3,
                     TSmfIssue::TrackLonger});
    cases.push_back({"header length beyond the end of the file",
                     SmfBuilder().Header(1, 2, 96).Track(withEnd).Track(second, 100000).bytes, track2 + track3,
                     TSmfIssue::ChunkBeyondFile});
    // Six is the right length. With 0 or 4 the next chunk would be sought too early, with 10
    // inside the track chunk's own header and with 300 past the end of the file, so the track
    // chunk must be found right after the six bytes that were read.
    for (const int64_t length : {0, 4, 10, 300}) {
        SmfBuilder file;
        file.Chunk("MThd", {0, 1, 0, 2, 0, 96}, length).Track(withEnd).Track(second);
        cases.push_back({"a header chunk of a wrong length followed by a track chunk after six bytes", file.bytes,
                         track2 + track3, TSmfIssue::HeaderLength});
    }
    // Obeying the second header would change the format to 0 and the division to 1000 halfway
    // through the file. The expected tracks show that the second chunk keeps the format and the
    // times of the first header.
    cases.push_back({"a further header chunk is skipped",
                     SmfBuilder().Header(1, 2, 96).Track(withEnd).Header(0, 1, 1000).Track(second).bytes,
                     track2 + track3, TSmfIssue::SkippedChunk});
    // The three single bytes come between complete events and cost nothing but a message. The last
    // event has no status of its own and ends key 62 as a note-on with velocity 0, hence the
    // 80.62.0 in the listing.
    cases.push_back({"real-time status bytes are skipped",
                     SmfBuilder().Header(0, 1, 96)
                         .Track(TrackBuilder().Ev(0, {0x90, 60, 100}).Ev(0, {0xF8}).Ev(0, {0xFE})
                                    .Ev(96, {0x80, 60, 64}).Ev(0, {0xFC}).Ev(0, {0x90, 62, 100})
                                    .Ev(96, {62, 0}).End())
                         .bytes,
                     "T2 ch0 cond0 vol100 prg0 \"\"\n P 0-383 bars1 from0\n"
                     "  N 0:90.60.100 96:90.62.100 96:80.60.64 192:80.62.0\n",
                     TSmfIssue::IllegalByte});
    cases.push_back({"note-on with velocity 0 is a note-off",
                     SmfBuilder().Header(0, 1, 96).Track(TrackBuilder().Ev(0, {0x95, 60, 100}).Ev(96, {60, 0}).End())
                         .bytes,
                     "T2 ch5 cond0 vol100 prg0 \"\"\n P 0-383 bars1 from0\n  N 0:90.60.100 96:80.60.0\n",
                     TSmfIssue::NotFound});
    cases.push_back({"data bytes before the first status byte are skipped",
                     SmfBuilder().Header(0, 1, 96)
                         .Track(TrackBuilder().Ev(0, {60}).Ev(0, {0x90, 60, 100}).Ev(96, {60, 0}).End())
                         .bytes,
                     "T2 ch0 cond0 vol100 prg0 \"\"\n P 0-383 bars1 from0\n  N 0:90.60.100 96:80.60.0\n",
                     TSmfIssue::DataWithoutStatus});
    return cases;
}

// A quirk may give a message but must not fail the reading, so Ok is expected in every case.
TEST(SmfReader, TheQuirksOfRealFilesReadTheWayPlayersReadThem)
{
    for (const QuirkCase &c : QuirkCases()) {
        SCOPED_TRACE(c.name);
        Read r(c.file);
        EXPECT_TRUE(r.result.Ok()) << r.Messages();
        EXPECT_EQ(DumpTracks(*r.song), c.tracks);
        // NotFound is never the issue of a file read from memory here, so it can stand for no
        // message at all. In the other cases the wanted message is enough, and further ones are
        // not looked at.
        if (c.issue == TSmfIssue::NotFound)
            EXPECT_TRUE(r.result.Messages.empty()) << r.Messages();
        else
            EXPECT_TRUE(r.Has(c.issue)) << r.Messages();
    }
}

// Unlike format 1, the chunks are laid over each other, each from tick 0, and then split by
// channel. Track 2 takes key 64 at 0-96 from the second chunk before key 60 at 192-288 from the
// first.
TEST(SmfReader, Format2AndSeveralFormat0ChunksShareTheChannelTracksInTickOrder)
{
    TrackBuilder a, b;
    Note(a, 192, 0, 60).End();
    Note(b, 0, 0, 64).Ev(0, {0x91, 67, 90}).Ev(96, {0x81, 67, 0}).End();
    for (uint16_t format : {uint16_t(0), uint16_t(2)}) {
        SCOPED_TRACE(format);
        Read r(SmfBuilder().Header(format, 2, 96).Track(a).Track(b).bytes);
        EXPECT_TRUE(r.result.Ok());
        EXPECT_EQ(DumpTracks(*r.song), "T2 ch0 cond0 vol100 prg0 \"\"\n"
                                       " P 0-383 bars1 from0\n"
                                       "  N 0:90.64.100 96:80.64.64 192:90.60.100 288:80.60.64\n"
                                       "T3 ch1 cond0 vol100 prg0 \"\"\n"
                                       " P 0-383 bars1 from0\n"
                                       "  N 96:90.67.90 192:80.67.0\n");
    }
}

// The notes of track 2 as "key:start-end/velocity", each note-on paired
// with the next note-off of its key in list order (the song's own pairing).
std::string NotesOf(const TTapeSong &song)
{
    // Looks at the first part of track 2 and nowhere else, so the song must have that part, and
    // notes on other tracks do not show in the result.
    const TPart &part = *song.Track(2)->Parts->Part(0);
    std::vector<std::tuple<int32_t, int, int, int32_t>> notes;   // start, key, velocity, end
    // For each key the index in notes of the note still sounding, or -1 for none. The array has
    // 128 places because a data byte goes from 0 to 127.
    std::array<int, 128> open;
    open.fill(-1);
    for (const TMidiCounter *c : *part.Notes)
        for (int j = 0; j < c->Msgs.Count(); ++j) {
            const TMidiMsg &m = *c->Msgs.Msg(j);
            // Ticks in the list count from the start of the part, so the start is added to get
            // song ticks.
            const int32_t tick = c->Tick + part.PartStart;
            if (m.Status == 0x90) {
                // A second note-on for a sounding key takes over this place, and the earlier note
                // keeps its end of -1. It would come out as "0--1" and fail the comparison, which
                // is how a wrong order in the list is noticed.
                open[m.Data1] = int(notes.size());
                notes.emplace_back(tick, m.Data1, m.Data2, -1);
            } else if (open[m.Data1] >= 0) {
                std::get<3>(notes[size_t(open[m.Data1])]) = tick;
                // Freeing the key makes a further note-off for it do nothing, so a stray one
                // cannot move the end of a note already closed.
                open[m.Data1] = -1;
            }
        }
    // Sorting by start and then key makes the text independent of the order in which different
    // keys stand at one tick.
    std::sort(notes.begin(), notes.end());
    std::string out;
    for (const auto &[start, key, velocity, end] : notes)
        out += (out.empty() ? "" : " ") + std::to_string(key) + ":" + std::to_string(start) + "-" +
               std::to_string(end) + "/" + std::to_string(velocity);
    return out;
}

// Each case is a small track with the notes it must give and whether the reader has to say that it
// changed something. Pairs that merely touch must pass without a message; overlaps, stray
// note-offs and notes left open need one.
TEST(SmfReader, NotesArePairedAsTheFilePlaysThemAndNoneIsInvented)
{
    struct Case {
        const char *name;
        TrackBuilder track;
        const char *notes;
        bool adjusted;   // a NotesAdjusted message
    };
    std::vector<Case> cases;
    cases.push_back({"a key struck again where it ends",
                     TrackBuilder().Ev(0, {0x90, 60, 90}).Ev(96, {0x80, 60, 64}).Ev(0, {0x90, 60, 91})
                         .Ev(96, {0x80, 60, 64}).Ev(0, {0x90, 60, 92}).Ev(96, {0x80, 60, 64}),
                     "60:0-96/90 60:96-192/91 60:192-288/92", false});
    cases.push_back({"the same with note-ons of velocity 0",
                     TrackBuilder().Ev(0, {0x90, 60, 90}).Ev(96, {60, 0}).Ev(0, {60, 91}).Ev(96, {60, 0}),
                     "60:0-96/90 60:96-192/91", false});
    cases.push_back({"one tick apart",
                     TrackBuilder().Ev(0, {0x90, 60, 90}).Ev(95, {0x80, 60, 0}).Ev(1, {0x90, 60, 91})
                         .Ev(95, {0x80, 60, 0}),
                     "60:0-95/90 60:96-191/91", false});
    cases.push_back({"a chord whose keys end and start again",
                     TrackBuilder().Ev(0, {0x90, 60, 90}).Ev(0, {0x90, 64, 90}).Ev(96, {0x80, 60, 0})
                         .Ev(0, {0x80, 64, 0}).Ev(0, {0x90, 64, 91}).Ev(0, {0x90, 60, 91}).Ev(96, {0x80, 60, 0})
                         .Ev(0, {0x80, 64, 0}),
                     "60:0-96/90 64:0-96/90 60:96-192/91 64:96-192/91", false});
    // The note-ons are at 0 and 48, the note-offs at 96 and 144. The first note is cut at 48, and
    // the note-off at 96 still belongs to it, so the second note sounds on to 144. Giving it the
    // next note-off would end it at 96.
    cases.push_back({"struck again while sounding: the first ends at the second",
                     TrackBuilder().Ev(0, {0x90, 60, 90}).Ev(48, {0x90, 60, 91}).Ev(48, {0x80, 60, 0})
                         .Ev(48, {0x80, 60, 0}),
                     "60:0-48/90 60:48-144/91", true});
    // NotesOf reads track 2, so just the note of channel 0 is listed, with its full length 0-96.
    // The note-on of channel 1 at 48 neither cuts it nor leads to a message.
    cases.push_back({"overlapping on two channels of one track chunk: each channel a track of its own",
                     TrackBuilder().Ev(0, {0x90, 60, 90}).Ev(48, {0x91, 60, 91}).Ev(48, {0x80, 60, 0})
                         .Ev(48, {0x81, 60, 0}),
                     "60:0-96/90", false});
    // The velocity is that of the first note-on, 90, and the end that of the later note-off, 96.
    cases.push_back({"two note-ons at one tick make one note to the later end",
                     TrackBuilder().Ev(0, {0x90, 62, 90}).Ev(0, {0x90, 62, 91}).Ev(48, {0x80, 62, 0})
                         .Ev(48, {0x80, 62, 0}),
                     "62:0-96/90", true});
    // Key 64 starts first, so the early note-off of key 60 is not the first event of the track. It
    // must not close the note that begins after it at the same tick, which lasts to 96.
    cases.push_back({"a note-off before its note-on at one tick",
                     TrackBuilder().Ev(0, {0x90, 64, 1}).Ev(0, {0x80, 60, 0}).Ev(0, {0x90, 60, 90})
                         .Ev(96, {0x80, 60, 0}).Ev(0, {0x80, 64, 0}),
                     "60:0-96/90 64:0-96/1", true});
    // A note without length could not be told from a note-off before its note-on, so it is given
    // one tick: 0-1 and 96-97.
    cases.push_back({"a note ending where it begins",
                     TrackBuilder().Ev(0, {0x99, 36, 90}).Ev(0, {0x89, 36, 0}).Ev(96, {0x99, 36, 91})
                         .Ev(0, {0x89, 36, 0}),
                     "36:0-1/90 36:96-97/91", true});
    // A quarter is 96 ticks, so key 60 from tick 0 ends at 96 - 6 = 90, although the track itself
    // goes on to 192.
    cases.push_back({"a note left sounding ends a quarter less 6 ticks on",
                     TrackBuilder().Ev(0, {0x90, 60, 90}).Ev(0, {0x90, 62, 90}).Ev(96, {0x80, 62, 0}),
                     "60:0-90/90 62:0-96/90", true});
    // The cases are taken by plain reference because End adds the closing event to the builder
    // itself.
    for (Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The track is a format 1 track chunk: all its channels in one track.
        Read r(SmfBuilder().Header(1, 1, 96).Track(c.track.End(96)).bytes);
        ASSERT_TRUE(r.result.Ok()) << r.Messages();
        EXPECT_EQ(NotesOf(*r.song), c.notes);
        // Compared both ways, so an adjustment made without a message fails and so does a message
        // without a reason.
        EXPECT_EQ(r.Has(TSmfIssue::NotesAdjusted), c.adjusted) << r.Messages();
        EXPECT_TRUE(r.song->Track(2)->Parts->Part(0)->Notes->InTickOrder());
    }
}

TEST(SmfReader, ATruncatedFileImportsWhatItHoldsAndSaysSo)
{
    TrackBuilder t;
    Note(t, 0, 0, 60);
    t.Ev(0, {0x90, 62, 100}).Ev(96, {0x80, 62, 0}).End();
    const Bytes whole = SmfBuilder().Header(0, 1, 96).Track(t).bytes;
    // Cut inside the last note-off, inside its delta time and in the header.
    for (size_t cut : {whole.size() - 5, whole.size() - 6, size_t(30), size_t(10)}) {
        SCOPED_TRACE(cut);
        Read r(Bytes(whole.begin(), whole.begin() + long(cut)));
        // Ten bytes end inside the 14-byte header chunk, so there is no division to read by and
        // the file is refused. Thirty bytes are the header chunk, the 8 bytes that open the track
        // chunk and the 8 bytes of the first note: enough for a song.
        if (cut == 10) {
            EXPECT_TRUE(r.result.Refused);
            continue;
        }
        EXPECT_TRUE(r.result.Truncated);
        EXPECT_TRUE(r.result.Ok());
        EXPECT_TRUE(r.Has(TSmfIssue::Truncated) || r.Has(TSmfIssue::ChunkBeyondFile)) << r.Messages();
        if (cut >= whole.size() - 6) {
            // The first note and the second note-on are kept; the note
            // left sounding is ended by the repair.
            const TMidiCounterColl &notes = *r.song->Track(2)->Parts->Part(0)->Notes;
            // Three ticks hold messages: 0 with the first note-on, 96 with the end of key 60 and
            // the start of key 62, and the added end of key 62. At 96 the note-on stands first,
            // which the next check relies on.
            ASSERT_EQ(notes.Count(), 3);
            EXPECT_EQ(notes.Item(1)->Msgs.Msg(0)->Status, 0x90);
            EXPECT_EQ(notes.Last()->Msgs.Msg(0)->Status, 0x80);
            EXPECT_EQ(notes.Last()->Msgs.Msg(0)->Data1, 62);
        }
    }
}

TEST(SmfReader, ZeroDivisionTempoAndDenominatorAreRefusedWithAMessage)
{
    TrackBuilder t;
    Note(t, 0, 0, 60).End();
    Read zeroDivision(SmfBuilder().Header(0, 1, 0).Track(t).bytes);
    EXPECT_TRUE(zeroDivision.result.Refused);
    EXPECT_TRUE(zeroDivision.Has(TSmfIssue::ZeroDivision));
    // A refused file must leave the song without parts, not half filled.
    EXPECT_EQ(zeroDivision.song->Track(2)->Parts->Count(), 0);

    TrackBuilder u;
    // In order: a tempo of 0, a tempo of 1 microsecond (60 million beats per minute), a tempo
    // event with one byte in place of three, and the signatures 4/1 and 4/128, whose second byte
    // is the power of two.
    u.Tempo(0, 0).Tempo(0, 1).Meta(0, 0x51, {1}).Meta(0, 0x58, {4, 0, 24, 8}).Meta(0, 0x58, {4, 7, 24, 8});
    Note(u, 0, 0, 60).End();
    Read r(SmfBuilder().Header(0, 1, 96).Track(u).bytes);
    EXPECT_TRUE(r.result.Ok());
    EXPECT_TRUE(r.Has(TSmfIssue::ZeroTempo));
    EXPECT_TRUE(r.Has(TSmfIssue::TempoOutOfRange));
    EXPECT_TRUE(r.Has(TSmfIssue::BadTimeSignature));
    // None of the tempos may reach the map, and the one signature left is the 4/4 a song starts
    // with. The note after the bad events is read as usual.
    EXPECT_TRUE(r.song->GlobalCtrlColl.Empty());
    ASSERT_EQ(r.song->TaktArtList.Count(), 1);
    EXPECT_EQ(r.song->TaktArtList.Field(0)->Denominator, 4);
    EXPECT_EQ(r.song->Track(2)->Parts->Part(0)->Notes->Count(), 2);
}

TEST(SmfReader, GiantLengthsGiveMessagesNotCrashes)
{
    // In order: a chunk length of all ones; a text event claiming 268435455 bytes with one there;
    // a system exclusive length that runs past the four bytes such a number may have; seven of the
    // longest delta times, adding up to 1879048185, close to the top of a signed 32-bit number; a
    // header of two bytes; and a whole header with a length of all ones.
    const std::vector<Bytes> files = {
        SmfBuilder().Header(0, 1, 96).Raw({'M', 'T', 'r', 'k', 0xFF, 0xFF, 0xFF, 0xFF, 0, 0x90, 60, 1}).bytes,
        SmfBuilder().Header(0, 1, 96).Track(TrackBuilder().Raw({0, 0xFF, 0x01, 0xFF, 0xFF, 0xFF, 0x7F, 'a'})).bytes,
        SmfBuilder().Header(0, 1, 96).Track(TrackBuilder().Raw({0, 0xF0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01})).bytes,
        SmfBuilder().Header(0, 1, 96).Track(TrackBuilder().Ev(0x0FFFFFFF, {0x90, 60, 1}).Ev(0x0FFFFFFF, {60, 0})
                                                .Ev(0x0FFFFFFF, {60, 0}).Ev(0x0FFFFFFF, {60, 0})
                                                .Ev(0x0FFFFFFF, {60, 0}).Ev(0x0FFFFFFF, {60, 0}).Ev(0x0FFFFFFF, {60, 0})
                                                .End())
            .bytes,
        SmfBuilder().Chunk("MThd", {0, 1}).bytes,
        SmfBuilder().Chunk("MThd", {0, 1, 0, 1, 0, 96}, 0xFFFFFFFF).bytes,
    };
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(i);
        Read r(files[i]);
        // What is kept of these files is left open. The test asks for at least one message and, in
        // whatever parts were made, for notes in tick order.
        EXPECT_FALSE(r.result.Messages.empty());
        for (int t = 2; t <= 46; ++t)
            for (int p = 0; p < r.song->Track(t)->Parts->Count(); ++p)
                EXPECT_TRUE(r.song->Track(t)->Parts->Part(p)->Notes->InTickOrder());
    }
}

TEST(SmfReader, AHeaderAfterATrackChunkChangesNeitherTimesNorResolution)
{
    // A time signature far out, then a header that would rescale it beyond
    // the song's range.
    TrackBuilder t;
    t.Meta(0, 0x58, {4, 2, 24, 8}).Ev(0, {0x90, 60, 1}).Ev(96, {0x80, 60, 0})
        .Meta(0x0FFFFFFF, 0x58, {3, 2, 24, 8}).End();
    // The track chunk comes first, so it is read at 96 ticks per quarter without a header. The
    // header after it names 1000, which must change neither the resolution nor the times already
    // read.
    const Bytes file = SmfBuilder().Track(t).Header(0, 1, 1000).bytes;
    Read r(file);
    EXPECT_TRUE(r.result.Ok()) << r.Messages();
    EXPECT_TRUE(r.Has(TSmfIssue::SkippedChunk));
    EXPECT_EQ(r.song->ppQTickerRes, 96);
    EXPECT_EQ(r.song->Track(2)->Parts->Part(0)->Notes->Count(), 2);
}

// Files with few ticks per quarter are scaled by a whole factor, others to 1920: 24 becomes 96 and
// 120 becomes 480, both times 4, so tick 25 becomes 100. With 1000 the factor is 1.92 and 25
// becomes 48.
TEST(SmfReader, TheDivisionSetsTheResolutionAndTheTickFactor)
{
    struct Case {
        // With the top bit set, the high byte is the negative frame rate and the low byte the
        // ticks per frame. 0xE728 is 25 x 40 = 1000 ticks per second, so tick 1000 is one second
        // or 3840 song ticks. 0xE302 counts 29.97 frames, not 29: 5994 / 59.94 = 100 seconds, or
        // 384000 ticks.
        uint16_t division;
        int32_t ppq;
        uint32_t fileTick;
        int32_t songTick;
    } cases[] = {{96, 96, 25, 25}, {24, 96, 25, 100}, {120, 480, 25, 100}, {1000, 1920, 25, 48}, {480, 480, 7, 7},
                 // Time codes: a second is two quarters of 1920 ticks.
                 {0xE728, 1920, 1000, 3840}, {0xE850, 1920, 1920, 3840}, {0xE302, 1920, 5994, 384000},
                 // Unusual frame rates count frames x ticks per second too: 20, 100 and 128 frames.
                 {0xEC28, 1920, 800, 3840}, {0x9C0A, 1920, 1000, 3840}, {0x8001, 1920, 64, 1920}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.division);
        TrackBuilder t;
        t.Ev(c.fileTick, {0xB0, 10, 64}).End();
        Read r(SmfBuilder().Header(0, 1, c.division).Track(t).bytes);
        EXPECT_EQ(r.song->ppQTickerRes, c.ppq);
        const TPart &part = *r.song->Track(2)->Parts->Part(0);
        // The part need not begin at tick 0 when its first event comes late, so the check adds its
        // start.
        EXPECT_EQ(part.Ctrls->First()->Tick + part.PartStart, c.songTick);
    }
}

TEST(SmfReader, ATimeCodeFileIsReadAt120BeatsPerMinuteWithoutItsTempoEvents)
{
    TrackBuilder t;
    // The tempo event would mean 60 beats per minute. It must not count, because the division
    // already fixes the length of a tick in seconds.
    t.Tempo(0, 1000000).Ev(0, {0x90, 60, 1}).Ev(1000, {0x80, 60, 0}).End();
    Read r(SmfBuilder().Header(0, 1, 0xE728).Track(t).bytes);   // 25 frames of 40 ticks
    EXPECT_TRUE(r.result.Ok());
    EXPECT_TRUE(r.Has(TSmfIssue::TimeCodeDivision));
    const std::string dump = DumpSong(*r.song);
    EXPECT_EQ(dump.substr(dump.find("tempo")), "tempo 0=120\ntime bar1@0=4/4\nkeys bar1@0=0\n");
    // A low byte of 0 would make a second zero ticks long, so no time could be worked out and the
    // file is refused.
    for (uint16_t division : {uint16_t(0xE700), uint16_t(0x8000)}) {   // no ticks per frame
        SCOPED_TRACE(division);
        Read bad(SmfBuilder().Header(0, 1, division).Track(t).bytes);
        EXPECT_TRUE(bad.result.Refused);
    }
}

TEST(SmfReader, TimeSignaturesAreKeptAsWritten)
{
    // numerator 0 in a case: the event is refused and bar 1 stays in 4/4.
    struct Case {
        // The denominator is 2 to the power dd: 3 gives 8 and 4 gives 16. The cases take
        // numerators from 1 to 64, while 0, 65 and a denominator of 32 are refused.
        uint8_t nn, dd;
        int numerator, denominator;
    } cases[] = {{2, 1, 2, 2}, {3, 1, 3, 2}, {4, 1, 4, 2}, {5, 2, 5, 4}, {9, 2, 9, 4}, {14, 2, 14, 4},
                 {6, 3, 6, 8}, {9, 3, 9, 8}, {12, 3, 12, 8}, {8, 3, 8, 8}, {11, 3, 11, 8}, {6, 4, 6, 16},
                 {15, 4, 15, 16}, {64, 2, 64, 4}, {1, 2, 1, 4}, {0, 2, 0, 0}, {65, 2, 0, 0}, {4, 5, 0, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.nn) + "/" + std::to_string(c.dd));
        TrackBuilder t;
        t.Ev(0, {0x90, 60, 1}).Meta(500, 0x58, {c.nn, c.dd, 24, 8}).End();
        Read r(SmfBuilder().Header(0, 1, 96).Track(t).bytes);
        // The signature is at tick 500, yet the list has one entry and not two: the file's first
        // signature replaces the 4/4 of bar 1, and a refused one leaves that 4/4 in place.
        ASSERT_EQ(r.song->TaktArtList.Count(), 1);   // the first one is put at bar 1
        if (c.numerator == 0) {
            EXPECT_TRUE(r.Has(TSmfIssue::BadTimeSignature));
            EXPECT_EQ(r.song->TaktArtList.Field(0)->FieldStyle(), MakeFieldStyle(4, 4));
            continue;
        }
        EXPECT_EQ(r.song->TaktArtList.Field(0)->Numerator, c.numerator);
        EXPECT_EQ(r.song->TaktArtList.Field(0)->Denominator, c.denominator);
    }
}

TEST(SmfReader, ALaterTimeSignatureAndKeySnapToTheNearestBeat)
{
    TrackBuilder t;
    // Bar 2 begins at 384, so the signature at 394 moves back by 10 ticks. From there a 3/4 bar is
    // 288 ticks long, which puts bar 3 at 384 + 288 = 672, where the key signature already is and
    // stays.
    t.Meta(0, 0x58, {4, 2, 24, 8}).Meta(0, 0x59, {1, 0}).Ev(0, {0x90, 60, 1})
        .Meta(394, 0x58, {3, 2, 24, 8})   // 10 ticks after bar 2
        .Meta(672 - 394, 0x59, {0xFF, 0}) // on bar 3 of 3/4 plus 0
        .End();
    Read r(SmfBuilder().Header(0, 1, 96).Track(t).bytes);
    EXPECT_EQ(DumpSong(*r.song).substr(DumpSong(*r.song).find("time")),
              "time bar1@0=4/4 bar2@384=3/4\nkeys bar1@0=9 bar3@672=6\n");
}

TEST(SmfReader, ProgramChangesAndBankSelects)
{
    TrackBuilder t;
    t.Ev(0, {0xB0, 0, 1})
        .Ev(0, {0xB0, 32, 2})
        .Ev(0, {0xC0, 10})   // at the bank select's tick: one tick later
        .Ev(0, {0xB0, 10, 20})
        .Ev(0, {0x90, 60, 1})
        .Ev(96, {0x80, 60, 0})
        .Ev(0, {0xD0, 33})
        .Ev(0, {0xE0, 0, 64})
        .Ev(0, {0xA0, 60, 5})
        .End();
    Read r(SmfBuilder().Header(0, 1, 96).Track(t).bytes);
    // The program change moves to tick 1 so that the bank selects come before it, and it still
    // becomes the track's program 10. The other controller of tick 0 stays where it was.
    EXPECT_EQ(DumpTracks(*r.song), "T2 ch0 cond0 vol100 prg10 \"\"\n"
                                   " P 0-383 bars1 from0\n"
                                   "  N 0:90.60.1 96:80.60.0\n"
                                   "  C 0:B0.0.1 0:B0.32.2 0:B0.10.20 1:C0.10.255 96:A0.60.5 96:D0.33.0"
                                   " 96:E0.0.64\n");

    // Format 1: a bank select of another channel is dropped; its program goes
    // to an earlier track of that channel without one.
    TrackBuilder a, b;
    a.Ev(0, {0x91, 60, 1}).Ev(96, {0x81, 60, 0}).End();
    b.Ev(0, {0x92, 62, 1}).Ev(0, {0xB1, 0, 3}).Ev(0, {0xC1, 7}).Ev(96, {0x82, 62, 0}).End();
    Read f1(SmfBuilder().Header(1, 2, 96).Track(a).Track(b).bytes);
    // The second chunk's track belongs to channel 2, but its program change is for channel 1.
    // Track 2 plays channel 1 and has no program yet, so it gets 7, and track 3 keeps no
    // controller at all.
    EXPECT_EQ(f1.song->Track(2)->SetupByte, 7);
    EXPECT_EQ(f1.song->Track(3)->Parts->Part(0)->Ctrls->Count(), 0);
}

TEST(SmfReader, AMissingFileIsReported)
{
    TTapeSong song("x.mid");
    TSmfReader reader(song, {});
    const TSmfReadResult r = reader.ReadFile("/nonexistent/folder/x.mid");
    EXPECT_TRUE(r.Refused);
    // Exactly one message, and the assertion guards the access to it on the next line.
    ASSERT_EQ(r.Messages.size(), 1u);
    EXPECT_EQ(r.Messages[0].Issue, TSmfIssue::NotFound);
}

TEST(SmfReader, ProgressIsReportedAndCancelStopsTheReading)
{
    TrackBuilder t;
    for (int i = 0; i < 2000; ++i)
        Note(t, 0, 0, uint8_t(40 + i % 40));
    t.End();
    const Bytes file = SmfBuilder().Header(0, 1, 96).Track(t).bytes;
    TTapeSong song("p.mid");
    TSmfReader reader(song, {});
    int calls = 0;
    double last = 0;
    reader.OnProgress = [&](double fraction) {
        ++calls;
        EXPECT_GE(fraction, last);
        EXPECT_LE(fraction, 1.0);
        last = fraction;
        // Returning false asks the reader to stop, here at the first report of one half or more.
        return fraction < 0.5;
    };
    const TSmfReadResult r = reader.ReadMemory(file);
    EXPECT_TRUE(r.Cancelled);
    EXPECT_FALSE(r.Ok());
    EXPECT_GT(calls, 1);
    // The last report seen is the one that asked for the stop, or one close behind it. A reader
    // that went on would have reported values near 1.
    EXPECT_LT(last, 0.6);   // stopped at once

    // A read to the end reports the whole file last.
    TTapeSong whole("w.mid");
    TSmfReader complete(whole, {});
    std::vector<double> seen;
    complete.OnProgress = [&](double fraction) {
        seen.push_back(fraction);
        return true;
    };
    EXPECT_TRUE(complete.ReadMemory(file).Ok());
    ASSERT_GT(seen.size(), 10u);
    // The number of reports is bounded, so a caller may redraw at every one. The lower bound makes
    // sure that progress is visible in a file of this size.
    EXPECT_LE(seen.size(), 210u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), 1.0);
}

TEST(SmfReader, ReadingGivesTheSongItsResolutionAndLeavesTheProgramsAlone)
{
    TrackBuilder t;
    for (int i = 0; i < 500; ++i)
        Note(t, 0, 0, uint8_t(40 + i % 40));
    t.End();
    const Bytes file = SmfBuilder().Header(0, 1, 480).Track(t).bytes;
    // Noted before the first reading and compared after the cancelled and after the complete one,
    // since either could leave the program's own resolution changed. The song carries its
    // resolution itself.
    const int32_t program = TickerResolution.Quarter;
    TTapeSong song("c.mid");
    TSmfReader reader(song, {});
    reader.OnProgress = [](double fraction) { return fraction < 0.3; };
    EXPECT_TRUE(reader.ReadMemory(file).Cancelled);
    EXPECT_EQ(TickerResolution.Quarter, program);
    TTapeSong whole("w.mid");
    const TSmfReadResult result = TSmfReader(whole, {}).ReadMemory(file);
    EXPECT_TRUE(result.Ok());
    EXPECT_EQ(result.Resolution, 480);
    EXPECT_EQ(whole.ppQTickerRes, 480);
    EXPECT_EQ(whole.TaktArtList.TicksPerQuarter(), 480);
    // Four quarters of 480 ticks: the bar map has to follow the new resolution too.
    EXPECT_EQ(whole.TaktArtList.Field(0)->TicksPerBar, 1920);
    EXPECT_EQ(TickerResolution.Quarter, program);
}

TEST(SmfReader, TheLogNamesEachTrackGivenToAChannel)
{
    TrackBuilder t;
    Note(t, 0, 4, 60);
    Note(t, 0, 9, 36);
    Note(t, 0, 4, 62).End();
    TTapeSong song("l.mid");
    TSmfReader reader(song, {});
    std::vector<std::string> log;
    reader.OnLog = [&](const std::string &line) { log.push_back(line); };
    reader.ReadMemory(SmfBuilder().Header(0, 1, 96).Track(t).bytes);
    // Channel 4 plays twice but is logged once, when it gets its track. The lines come in the
    // order the channels first occur.
    EXPECT_EQ(log, (std::vector<std::string>{"Track:  2", "Track:  3"}));
}

}   // namespace
