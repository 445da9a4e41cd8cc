// The MIDI file fixtures under data/: each file is made here by the byte
// builder (so that it can be made again and reviewed), and each reads to its
// golden dump: the reader's messages, the style sections and the song's text
// form as `songtool dump` prints it. SONAVIA_UPDATE_GOLDEN=1 rewrites both
// the files and the dumps.
#include "document/files/songfile.h"
#include "document/midifiles/smfreader.h"
#include "document/song.h"
#include "document/stylesections.h"
#include "foundation/filetypes.h"
#include "midifiles/smfbuilder.h"
#include "support/golden.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <functional>

namespace {

// One test file: the name serves both as its path under the data directory and, with ".txt" added,
// as that of its golden dump, so two fixtures must not share a name.
struct Fixture {
    std::string name;
    Bytes bytes;
};

std::string DataPath(const std::string &name) { return std::string(SONAVIA_TEST_DATA) + "/" + name; }

Bytes Text(const std::string &text) { return Bytes(text.begin(), text.end()); }

Bytes FixtureJoin(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Returns the bytes of one chunk alone, without a file header, so a result can be nested in
// another chunk or appended after a whole MIDI file.
Bytes Chunk(const std::string &id, const Bytes &data, int64_t declared = -1)
{
    return SmfBuilder().Chunk(id, data, declared).bytes;
}

// A phrase of four notes on the channel, a quarter each, from the delta on.
TrackBuilder &Phrase(TrackBuilder &t, uint32_t delta, uint8_t ch, uint8_t key)
{
    // Each note-on falls on the tick of the note-off before it, so the phrase is 4 * 96 = 384
    // ticks long after the delta. Key 64 gives 64, 66, 68 and 70 with velocities 80 to 83. The 96
    // ticks make a quarter only in files with division 96.
    for (int i = 0; i < 4; ++i)
        t.Ev(i == 0 ? delta : 0, {uint8_t(0x90 | ch), uint8_t(key + 2 * i), uint8_t(80 + i)})
            .Ev(96, {uint8_t(0x80 | ch), uint8_t(key + 2 * i), 64});
    // No end-of-track event is added here; the caller chains End() or leaves it out on purpose.
    return t;
}

// The notes of two tracks used by the quirk files.
TrackBuilder Melody(uint8_t ch)
{
    // Still without its end of track, which the missing-end fixture relies on. Channel 0 starts at
    // key 60 and channel 1 at 61, so the two tracks can be told apart in a dump.
    TrackBuilder t;
    return Phrase(t, 0, ch, uint8_t(60 + ch));
}

// Hands two finished tracks to the callback and returns the bytes of the file it builds. The
// tracks arrive as const references, so a callback that wants to alter one must copy it first.
Bytes Quirk(const std::function<SmfBuilder(const TrackBuilder &, const TrackBuilder &)> &make)
{
    TrackBuilder first = Melody(0), second = Melody(1);
    first.End();
    second.End();
    return make(first, second).bytes;
}

Bytes StyleSectionChunk()
{
    // The fill gives every byte of a record its own value, so a printed field taken from a wrong
    // offset shows up as a change in the golden dump.
    Bytes ctab(27), ctb2(47);
    for (size_t i = 0; i < ctab.size(); ++i)
        ctab[i] = uint8_t(i + 1);
    for (size_t i = 0; i < ctb2.size(); ++i)
        ctb2[i] = uint8_t(0x30 + i);
    ctab[0] = 9;
    // Exactly eight characters are copied, padded with spaces and without a terminating zero, so
    // they fill bytes 1 to 8 and leave the rest of the record alone.
    std::copy_n("Bass    ", 8, ctab.begin() + 1);
    ctb2[0] = 10;
    std::copy_n("Chord 1 ", 8, ctb2.begin() + 1);
    const Bytes main = FixtureJoin({Chunk("Sdec", Text("Main A,Main B")), Chunk("Ctab", ctab), Chunk("Ctb2", ctb2),
                             Chunk("Cntt", {9, 0x80})});
    // The second section puts a chunk named Xtra between its names and its record, so the reader
    // has to step over it by its length to reach the Ctab.
    const Bytes intro = FixtureJoin({Chunk("Sdec", Text("Intro A")), Chunk("Xtra", {1, 2, 3}), Chunk("Ctab", ctab)});
    return Chunk("CASM", FixtureJoin({Chunk("CSEG", main), Chunk("CSEG", intro)}));
}

// Builds the whole list anew on each call. After a fixture is added or changed here, its file and
// its dump have to be written again with the update run, or both tests below fail.
std::vector<Fixture> Fixtures()
{
    std::vector<Fixture> f;

    {   // Format 0: three channels, programs, bank, controllers, pitch bend, maps.
        TrackBuilder t;
        t.Text(0, 0x03, "Format 0").Tempo(0, 500000).Meta(0, 0x58, {3, 2, 24, 8}).Meta(0, 0x59, {1, 0})
            .Ev(0, {0xB0, 0, 0}).Ev(0, {0xC0, 24}).Ev(0, {0xB0, 7, 110}).Ev(0, {0xC1, 32}).Ev(0, {0xB9, 10, 20});
        Phrase(t, 0, 0, 64);
        // The drum note ends after 48 ticks and the channel 1 note after 96, with the pitch bend
        // in between. The bend's data bytes 0 and 80 make 80 * 128 = 10240, which is 2048 above
        // the centre of 8192.
        t.Ev(0, {0x91, 40, 90}).Ev(0, {0x99, 36, 100}).Ev(48, {0x89, 36, 0}).Ev(0, {0xE1, 0, 80})
            .Ev(48, {0x81, 40, 0}).Ev(0, {0xB1, 64, 127}).Ev(96, {0xB1, 64, 0}).Tempo(0, 600000).End();
        f.push_back({"format0.mid", SmfBuilder().Header(0, 1, 96).Track(t).bytes});
    }
    {   // Format 1: a conductor and three tracks at 480 ticks per quarter.
        TrackBuilder conductor, a, b, c;
        // A 6/8 measure at 480 ticks per quarter has 6 * 240 = 1440 ticks, so the tempo change at
        // 2880, from 150 to 120 quarters a minute, falls on the start of the third measure.
        conductor.Text(0, 0x03, "Format 1").Tempo(0, 400000).Meta(0, 0x58, {6, 3, 24, 8}).Tempo(2880, 500000).End();
        a.Text(0, 0x03, "Piano").Ev(0, {0xC0, 0});
        for (int i = 0; i < 6; ++i)
            a.Ev(i ? 0 : 0, {0x90, uint8_t(60 + i), 90}).Ev(240, {0x80, uint8_t(60 + i), 0});
        a.End();
        b.Text(0, 0x03, "Bass").Ev(0, {0xC1, 33}).Ev(0, {0x91, 36, 100}).Ev(1440, {0x81, 36, 0}).End();
        c.Text(0, 0x03, "Drums").Ev(0, {0x99, 36, 100}).Ev(120, {0x89, 36, 0}).Ev(600, {0x99, 38, 90})
            .Ev(120, {0x89, 38, 0}).End();
        f.push_back({"format1.mid", SmfBuilder().Header(1, 4, 480).Track(conductor).Track(a).Track(b).Track(c).bytes});
    }
    {   // Running status, also continued after a meta event and a system exclusive message.
        TrackBuilder t;
        // Events that start with a data byte take the last status, 0x90, and velocity 0 makes them
        // note-offs. The standard ends running status at a meta event or system exclusive message,
        // yet key 67 is started after the one and released after the other without a status byte,
        // so the reader must keep 0x90 across both.
        t.Ev(0, {0x90, 60, 100}).Ev(0, {64, 100}).Ev(96, {60, 0}).Ev(0, {64, 0})
            .Text(0, 0x06, "Marker").Ev(0, {67, 100})
            .Sysex(48, {0x7E, 0x7F, 0x09, 0x01, 0xF7}).Ev(48, {67, 0})
            .Ev(0, {0xB0, 1, 10}).Ev(10, {1, 20}).Ev(10, {1, 30}).End();
        f.push_back({"runningstatus.mid", SmfBuilder().Header(0, 1, 96).Track(t).bytes});
    }
    {   // Every meta event.
        TrackBuilder t;
        // The first byte of the key signature is signed: 0xFE is -2, two flats, and the 1 makes it
        // minor. The denominator is a power of two, so {4, 2} is 4/4.
        t.Meta(0, 0x00, {0, 7}).Text(0, 0x01, "Text").Text(0, 0x02, "(c) 2026 Nobody").Text(0, 0x03, "Title")
            .Text(0, 0x04, "Organ").Text(0, 0x05, "La").Text(0, 0x06, "Verse").Text(0, 0x07, "Cue")
            .Meta(0, 0x20, {0}).Meta(0, 0x21, {0}).Tempo(0, 500000).Meta(0, 0x54, {96, 0, 0, 0, 0})
            .Meta(0, 0x58, {4, 2, 24, 8}).Meta(0, 0x59, {0xFE, 1}).Meta(0, 0x7F, {0x00, 0x00, 0x41, 0x01, 0x02})
            .Meta(0, 0x09, Text("Port A")).Meta(0, 0x4B, {1, 2});
        Phrase(t, 0, 0, 60);
        // The phrase has filled one 4/4 measure of 384 ticks, so the new tempo, the 5/8 time and
        // the new key all start with the second measure.
        t.Tempo(0, 750000).Meta(0, 0x58, {5, 3, 24, 8}).Meta(0, 0x59, {3, 0}).Text(0, 0x01, "End").End();
        f.push_back({"metaevents.mid", SmfBuilder().Header(0, 1, 96).Track(t).bytes});
    }
    {   // System exclusive: short, long (beyond any 2000-byte buffer) and a continued packet.
        Bytes big(2100);
        // The remainder keeps each value below 0x80, as data bytes of a system exclusive message
        // must be; only the last byte is then replaced by the 0xF7 that ends the message.
        for (size_t i = 0; i < big.size(); ++i)
            big[i] = uint8_t(i % 128);
        big.back() = 0xF7;
        TrackBuilder t;
        // The packet {0x43, 0x10, 0x4C} has no 0xF7 at its end and so stays open; the next one,
        // with status 0xF7 instead of 0xF0, continues and closes it.
        t.Sysex(0, {0x7E, 0x7F, 0x09, 0x01, 0xF7}).Sysex(0, big).Sysex(48, {0x43, 0x10, 0x4C}).Sysex(0, {0x00, 0xF7}, 0xF7);
        Phrase(t, 0, 0, 60).End();
        f.push_back({"sysex.mid", SmfBuilder().Header(0, 1, 96).Track(t).bytes});
    }
    {   // RIFF "RMID" wrappers: bare, and with a sound bank after the MIDI data.
        TrackBuilder t;
        t.Tempo(0, 500000);
        Phrase(t, 0, 0, 60).End();
        const Bytes midi = SmfBuilder().Header(0, 1, 96).Track(t).bytes;
        f.push_back({"wrapped.rmi", WrapRmid(midi, {})});
        // RIFF sizes are little-endian, so {12, 0, 0, 0} is 12. The chunk helper is for MIDI
        // chunks, whose lengths are big-endian, and can't be used here.
        const Bytes bank = FixtureJoin({Text("LIST"), {12, 0, 0, 0}, Text("INFOINAM"), {4, 0, 0, 0}, Text("DLS "),
                                 {4, 0, 0, 0}, Text("wave")});
        f.push_back({"soundbank.rmi", WrapRmid(midi, bank)});
    }
    {   // Karaoke: the file mark, information texts and lyrics with their line marks.
        TrackBuilder words, music;
        // The words come twice: as text events at ticks 0, 96 and 192, where a leading backslash
        // starts a paragraph and a slash a line, and as lyric events from tick 192 on, where a
        // carriage return or line feed at the end marks the break.
        words.Text(0, 0x01, "@KMIDI KARAOKE FILE").Text(0, 0x01, "@V0100").Text(0, 0x01, "@LENGL")
            .Text(0, 0x01, "@TSong title").Text(0, 0x01, "\\Hel").Text(96, 0x01, "lo ").Text(96, 0x01, "/world")
            .Text(0, 0x05, "Hel").Text(96, 0x05, "lo ").Text(96, 0x05, "world\r").Text(96, 0x05, "again\n").End();
        Phrase(music, 0, 0, 60).End();
        f.push_back({"karaoke.kar", SmfBuilder().Header(1, 2, 96).Track(words).Track(music).bytes});
    }
    {   // XF chord events and another XF event.
        TrackBuilder t;
        t.Meta(0, 0x7F, {0x43, 0x7B, 0x01, 0x31, 0x00, 0x7F, 0x7F})
            .Meta(0, 0x7F, {0x43, 0x7B, 0x0C, 0x01, 0x02});
        Phrase(t, 0, 0, 60);
        // After the phrase these chords fall on ticks 384 and 480, and the end of track at 576
        // leaves the last one a quarter to last.
        t.Meta(0, 0x7F, {0x43, 0x7B, 0x01, 0x36, 0x08, 0x35, 0x00}).Meta(96, 0x7F, {0x43, 0x7B, 0x01, 0x24, 0x13, 0x7F, 0x7F})
            .End(96);
        f.push_back({"xfchords.mid", SmfBuilder().Header(0, 1, 96).Track(t).bytes});
    }
    {   // A style: the MIDI data, the style-section chunk, and further chunks of the style.
        TrackBuilder t;
        t.Tempo(0, 500000).Text(0, 0x06, "Main A");
        Phrase(t, 0, 9, 36).End();
        // The style chunks follow the last track and are not counted in the header, which states
        // one track. With division 1920 the phrase of 384 ticks takes only a fifth of a quarter.
        f.push_back({"stylesections.mid", FixtureJoin({SmfBuilder().Header(0, 1, 1920).Track(t).bytes, StyleSectionChunk(),
                                                Chunk("OTSc", {0, 1, 2}), Chunk("MDBc", {4, 5})})});
    }

    // The quirks of real files.
    f.push_back({"quirk-missing-end-of-track.mid", SmfBuilder().Header(1, 2, 96).Track(Melody(0))
                                                        .Track(Melody(1).End()).bytes});
    f.push_back({"quirk-bytes-after-end-of-track.mid",
                 Quirk([](const TrackBuilder &a, const TrackBuilder &b) {
                     // The extra bytes are a complete note-on for key 64 and a lone delta time. A
                     // reader that went on past the end of track would get a note that is never
                     // released.
                     return SmfBuilder().Header(1, 2, 96).Track(TrackBuilder(a).Raw({0x00, 0x90, 0x40, 0x40, 0x12}))
                         .Track(b);
                 })});
    f.push_back({"quirk-track-longer-than-header.mid", Quirk([](const TrackBuilder &a, const TrackBuilder &b) {
                     // Nine bytes cover the first note, 4 for its note-on and 4 for its note-off,
                     // and the delta of the second note-on. The next chunk header is therefore not
                     // where the stated length puts it.
                     return SmfBuilder().Header(1, 2, 96).Track(a, 9).Track(b);
                 })});
    f.push_back({"quirk-track-shorter-than-header.mid", Quirk([](const TrackBuilder &a, const TrackBuilder &b) {
                     // Forty bytes too many reach over the 8-byte header of the second track and
                     // its 32 bytes of notes, so trusting the length would swallow that track.
                     return SmfBuilder().Header(1, 2, 96).Track(a, int64_t(a.data.size()) + 40).Track(b);
                 })});
    f.push_back({"quirk-zero-length-track.mid", Quirk([](const TrackBuilder &a, const TrackBuilder &b) {
                     return SmfBuilder().Header(1, 3, 96).Track(a).Track(TrackBuilder()).Track(b);
                 })});
    f.push_back({"quirk-chunk-between-tracks.mid", Quirk([](const TrackBuilder &a, const TrackBuilder &b) {
                     return SmfBuilder().Header(1, 2, 96).Track(a).Chunk("XFIH", Text("info")).Track(b);
                 })});
    f.push_back({"quirk-format2.mid", Quirk([](const TrackBuilder &a, const TrackBuilder &b) {
                     return SmfBuilder().Header(2, 2, 96).Track(a).Track(b);
                 })});
    {
        TrackBuilder t;
        t.Ev(0, {0x90, 60, 100}).Ev(96, {60, 0}).Ev(0, {0x90, 62, 100}).Ev(96, {0x90, 62, 0}).End();
        f.push_back({"quirk-note-on-velocity-0.mid", SmfBuilder().Header(0, 1, 96).Track(t).bytes});
    }
    {
        TrackBuilder t;
        // Key 60 starts at ticks 0 and 48 and is released at 96 and 144, so the golden dump fixes
        // which release ends which note. Key 62 starts twice at tick 144 with a single release,
        // and key 64 has none before the track ends.
        t.Ev(0, {0x90, 60, 100}).Ev(48, {0x90, 60, 90}).Ev(48, {0x80, 60, 0}).Ev(48, {0x80, 60, 0})
            .Ev(0, {0x90, 62, 100}).Ev(0, {0x90, 62, 100}).Ev(96, {0x80, 62, 0}).Ev(0, {0x90, 64, 100}).End(96);
        f.push_back({"quirk-overlapping-notes.mid", SmfBuilder().Header(0, 1, 96).Track(t).bytes});
    }
    {
        TrackBuilder t = Melody(0);
        t.Ev(0, {0x90, 70, 100});
        // The chunk length is written before the cut, so it states one byte more than the file
        // then holds; the lost byte is the velocity.
        Bytes bytes = SmfBuilder().Header(0, 1, 96).Track(t).bytes;
        bytes.pop_back();   // inside the last note-on
        f.push_back({"quirk-file-ends-inside-an-event.mid", bytes});
    }
    {
        TrackBuilder t;
        t.Ev(0, {0x90, 60, 100}).Ev(0, {0xF8}).Ev(0, {0xFE}).Ev(96, {0x80, 60, 0}).Ev(0, {0xFC}).End();
        f.push_back({"quirk-real-time-bytes.mid", SmfBuilder().Header(0, 1, 96).Track(t).bytes});
    }

    // Damaged files: messages, no crash.
    {
        Bytes bytes = SmfBuilder().Header(0, 1, 96).Track(Melody(0).End()).bytes;
        // The file has 14 bytes of header, 8 of track header and 36 of track data, 58 in all. Half
        // of it, 29, ends 7 bytes into the track, just before the velocity of the first note-off.
        bytes.resize(bytes.size() / 2);
        f.push_back({"corrupt-truncated.mid", bytes});
    }
    // The header holds only the format number, 2 bytes instead of the usual 6, so track count and
    // division are absent.
    f.push_back({"corrupt-header-only-part.mid", Chunk("MThd", {0, 1})});
    f.push_back({"corrupt-zero-division.mid", SmfBuilder().Header(0, 1, 0).Track(Melody(0).End()).bytes});
    // The text event claims 0x1FFFFFF bytes (33554431) and has one. The last track claims
    // 0xFFFFFFF0, which would wrap around if added to a position in 32 bits, and its system
    // exclusive message claims 0x0FFFFFFF, the largest length four such bytes can hold.
    f.push_back({"corrupt-giant-lengths.mid",
                 SmfBuilder().Header(1, 3, 96).Track(Melody(0).End())
                     .Track(TrackBuilder().Raw({0, 0xFF, 0x01, 0x8F, 0xFF, 0xFF, 0x7F, 'a'}))
                     .Raw({'M', 'T', 'r', 'k', 0xFF, 0xFF, 0xFF, 0xF0, 0, 0x90, 60, 1, 0x60, 0xF0, 0xFF, 0xFF, 0xFF,
                           0x7F, 1})
                     .bytes});
    {
        TrackBuilder t = Melody(0);
        // The denominator byte is an exponent of two, so 0 means 4/1 and 9 means 4/512.
        t.Tempo(0, 0).Meta(0, 0x58, {4, 0, 24, 8}).Meta(0, 0x58, {4, 9, 24, 8}).End();
        f.push_back({"corrupt-zero-tempo-and-denominator.mid", SmfBuilder().Header(0, 1, 96).Track(t).bytes});
    }
    return f;
}

std::string StyleSectionLines(const TTapeSong &song)
{
    // Both the flag and the list are needed; without either the dump gets no style heading at all.
    if (!song.HasStyleSections || !song.StyleSections)
        return {};
    const TCASM_CtabList &list = *song.StyleSections;
    std::string out = "# style sections (layout " + std::to_string(list.CtabType) + ")\n";
    for (int i = 0; i < list.Count(); ++i) {
        const TCtab_Data &e = *list.Entry(i);
        // The mask only keeps the name lookup within 16 entries. The index itself is printed
        // unmasked, so 17 would show as 17 beside the name of entry 1.
        out += std::string(e.IsCtb2 ? "Ctb2" : "Ctab") + " section " + std::to_string(e.SectionIndex) + " \"" +
               CasmSectionNames[e.SectionIndex & 15] + "\" channel " + std::to_string(e.SourceChn) + " name \"" +
               std::string(e.Name.begin(), e.Name.end()) + "\" out " + std::to_string(e.OutChn) + "\n";
    }
    return out;
}

// What songtool prints for the file, with the reader's messages and the
// song's style sections before it.
std::string Dump(const std::string &name, const Bytes &bytes)
{
    TTapeSong song(name);
    TSmfReadOptions options;
    // The karaoke option follows from the name alone, so renaming a fixture's extension can change
    // how it is read.
    options.KaraokeFile = FileTypeOfName(name) == ftKaraoke;
    TSmfReader reader(song, options);
    std::vector<std::string> log;
    // The callback has to be set before ReadMemory, since the lines are collected while the file
    // is read.
    reader.OnLog = [&](const std::string &line) { log.push_back(line); };
    const TSmfReadResult result = reader.ReadMemory(bytes);
    std::string out = "# " + name + ": format " + std::to_string(result.Format) + ", " +
                      std::to_string(result.TrackChunks) + " track chunks, division " +
                      std::to_string(result.Division) + (result.Truncated ? ", truncated" : "") +
                      (result.Refused ? ", refused" : "") + (reader.KaraokeFile() ? ", karaoke" : "") + "\n";
    for (const TSmfMessage &m : result.Messages)
        out += "# message: " + m.Text + "\n";
    for (const std::string &line : log)
        out += "# log: " + line + "\n";
    // A file that could not be read ends its dump here, with the summary, messages and log but no
    // song text.
    if (!result.Ok())
        return out;
    out += StyleSectionLines(song);
    out += "# songtool dump\n";
    std::vector<std::string> lines;
    WriteText(song, lines);
    for (const std::string &line : lines)
        out += line + "\n";
    return out;
}

Bytes ReadBytes(const std::string &path)
{
    // A file that can't be opened gives no bytes, so a missing fixture shows up as a mismatch in
    // the first test and stops the second at its check for empty bytes.
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = file.readAll();
    return Bytes(data.begin(), data.end());
}

TEST(SmfFixtures, TheFixtureFilesAreWhatTheirBuildersMake)
{
    for (const Fixture &f : Fixtures()) {
        SCOPED_TRACE(f.name);
        const std::string path = DataPath(f.name);
        // In an update run the file is written and nothing is compared. QSaveFile replaces the old
        // file only on commit, so a failed write leaves it as it was.
        if (UpdatingGoldenFiles()) {
            QDir().mkpath(QString::fromStdString(SONAVIA_TEST_DATA));
            QSaveFile file(QString::fromStdString(path));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(reinterpret_cast<const char *>(f.bytes.data()), qint64(f.bytes.size()));
            ASSERT_TRUE(file.commit());
            continue;
        }
        EXPECT_EQ(ReadBytes(path), f.bytes) << "SONAVIA_UPDATE_GOLDEN=1 writes the file again";
    }
}

TEST(SmfFixtures, EachFixtureReadsToItsGoldenDump)
{
    for (const Fixture &f : Fixtures()) {
        SCOPED_TRACE(f.name);
        // An update run dumps the builder's bytes, so the golden text doesn't depend on the files
        // having been written first.
        const Bytes bytes = UpdatingGoldenFiles() ? f.bytes : ReadBytes(DataPath(f.name));
        ASSERT_FALSE(bytes.empty());
        EXPECT_TRUE(MatchesGoldenText(Dump(f.name, bytes), DataPath(f.name + ".txt")));
    }
}

TEST(SmfFixtures, ReadingAFixtureFromItsFileGivesTheSameSong)
{
    // The file path of the reader (and so of songtool) against the bytes in memory.
    for (const char *name : {"format1.mid", "soundbank.rmi", "karaoke.kar", "stylesections.mid"}) {
        SCOPED_TRACE(name);
        // Both songs get the same bare name, so the path can't make their dumps differ.
        TTapeSong fromFile(name), fromMemory(name);
        const TSmfReadResult a = TSmfReader(fromFile, {}).ReadFile(DataPath(name));
        const TSmfReadResult b = TSmfReader(fromMemory, {}).ReadMemory(ReadBytes(DataPath(name)));
        EXPECT_TRUE(a.Ok());
        // Only the number of messages is compared here; their wording is covered by the golden
        // dumps.
        EXPECT_EQ(a.Messages.size(), b.Messages.size());
        EXPECT_EQ(DumpSong(fromFile), DumpSong(fromMemory));
    }
}

}   // namespace
