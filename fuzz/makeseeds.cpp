// Writes the fuzzers' seed corpora with the libraries' own writers: a few
// small valid inputs per fuzzer, each led by the bytes the fuzzer reads first.
//   makeseeds <corpus folder>    (fuzz/corpus; one folder per fuzzer)
#include "foundation/configfile.h"
#include "foundation/errors.h"
#include "foundation/stream.h"
#include "foundation/valuestream.h"
#include "foundation/woxlist.h"
#include "song/events/collections.h"
#include "song/events/textcolls.h"
#include "song/instruments/devices.h"
#include "song/instruments/instrlib.h"
#include "song/maps/tempomap.h"
#include "../tests/song/binarytestutil.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using TBytes = std::vector<uint8_t>;

// Set by main before the first seed is written; Put places its files below it.
fs::path Root;

// Writes the lead bytes and then the body with no length or separator between them, so the lead
// must have exactly the number of bytes the fuzzer takes off the front. It may be empty, as for
// the settings file. An existing seed of the same name is replaced.
void Put(const std::string &fuzzer, const std::string &name, const TBytes &lead, const TBytes &body)
{
    // The output stream creates a file but no folders, so the fuzzer's folder has to exist first;
    // one that is already there is no error.
    fs::create_directories(Root / fuzzer);
    // Binary mode keeps the bytes as given; text mode would turn a 0x0A byte into two bytes on
    // Windows.
    std::ofstream out(Root / fuzzer / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(lead.data()), std::streamsize(lead.size()));
    out.write(reinterpret_cast<const char *>(body.data()), std::streamsize(body.size()));
}

// Ends each line with a line feed, the last one included; an empty list gives no bytes.
TBytes Text(const std::vector<std::string> &lines)
{
    TBytes bytes;
    for (const std::string &line : lines) {
        bytes.insert(bytes.end(), line.begin(), line.end());
        bytes.push_back('\n');
    }
    return bytes;
}

// Fills a collection with a program change, a note on, its note off at 96 and a controller 7
// message. SongEvents picks one of these by index, so reordering them can change which message
// that seed holds.
void MidiMessages(TMidiCounterColl &coll)
{
    coll.AddMsg(0, 0xC0, 19, 0, 0, nullptr);
    coll.AddMsg(0, 0x90, 60, 100, 0, nullptr);
    coll.AddMsg(96, 0x80, 60, 64, 0, nullptr);
    coll.AddMsg(96, 0xB0, 7, 90, 0, nullptr);
}

void StrTexts(TStrCounterColl &coll)
{
    coll.AddText(0, 0, "la", false);
    coll.AddText(48, 0, "lu-", false);
}

// Input: mode, layout levels, then the bytes of one collection.
void Collections()
{
    const uint8_t levels = 0x3E;   // the version levels written now, 4-byte integers
    // Choose the layout before anything is written: the bytes must match the levels given in the
    // lead.
    UseCurrentLayout();
    TMidiCounterColl midi;
    MidiMessages(midi);
    Put("fuzz_collections", "midi.bin", {0, levels}, Bytes(midi));
    TStrCounterColl texts;
    StrTexts(texts);
    Put("fuzz_collections", "texts.bin", {1, levels},
        BytesWrittenBy([&](ValueWriter &writer) { texts.WriteTo(writer, true); }));

    // WriteMsgs appends the messages to the lines, so the enclosing tags are added by hand around
    // the call.
    TGlobalCtrlColl global;
    MidiMessages(global);
    std::vector<std::string> lines{" <GlobalCtrlColl>"};
    global.WriteMsgs(lines, "  ");
    lines.push_back(" </GlobalCtrlColl>");
    Put("fuzz_collections", "global.txt", {4, 0}, Text(lines));
    // The vector is reused; without this the lyrics seed would begin with the global controller
    // text.
    lines.clear();
    texts.WriteText(lines, "  ", true);
    Put("fuzz_collections", "lyrics.txt", {5, 1}, Text(lines));
}

// Input: kind, layout levels, integer width, then the bytes of one event.
void SongEvents()
{
    const uint8_t levels = 0xFB;   // the version levels written now
    UseCurrentLayout();
    TMidiCounterColl midi;
    MidiMessages(midi);
    Put("fuzz_songevents", "counter.bin", {2, levels, 0}, Bytes(*midi.Item(1)));
    TStrCounterColl texts;
    StrTexts(texts);
    Put("fuzz_songevents", "text.bin", {3, levels, 0}, Bytes(*texts.Item(0)));
    // The chord goes in as bare characters, without the line feed that Text would add.
    const std::string chord = "Cmaj7/E";
    Put("fuzz_songevents", "chord.txt", {9, 0, 0}, TBytes(chord.begin(), chord.end()));
}

// Input: format byte (1 whole library, 2 text, 4 two-byte integers), then a
// library or one output device.
void Libraries()
{
    // The format is settled before the writers run, because both binary seeds put FileStringFormat
    // into their header.
    ResetFileFormatState();
    SetFileFormat(4);
    TInstrLib library("seed.lbr", TextLibraryVersion);
    // The lead adds up the flags named above: 3 is 1 + 2, a whole library as text; 1 is a binary
    // library, 2 a device as text and 0 a binary device.
    Put("fuzz_instrlib", "library.txt", {3}, Text(library.TextLines()));
    Put("fuzz_instrlib", "library.bin", {1}, BytesWrittenBy([&](ValueWriter &writer) {
            TFileHeader header(LibraryFileKind, uint16_t(FileStringFormat));
            header.WriteTo(writer);
            library.WriteTo(writer);
        }));
    TOutDevice device("GM Synth", 0, 1, false);
    std::vector<std::string> lines;
    device.WriteText(lines, "");
    Put("fuzz_instrlib", "device.txt", {2}, Text(lines));
    Put("fuzz_instrlib", "device.bin", {0}, BytesWrittenBy([&](ValueWriter &writer) {
            TFileHeader header(LibraryFileKind, uint16_t(FileStringFormat));
            header.WriteTo(writer);
            device.WriteTo(writer);
        }));
}

// Input: the bytes of a settings file.
void Settings()
{
    // The store saves to a path, so the seed is made as a temporary file, read back whole and then
    // removed.
    const fs::path path = fs::temp_directory_path() / "sonavia-seed.cfd";
    {
        // The inner block destroys the store before the file is opened for reading.
        TConfigFile store(path.string(), 998);
        store.AddWindow(1, 10, 20, 640, 480, false);
        store.AddString(2, "Sonavia");
        store.AddInteger(3, 42);
        store.AddBoolean(4, true);
        store.AddReal(5, 2.5);
        store.Save();
    }
    std::ifstream in(path, std::ios::binary);
    Put("fuzz_configfile", "store.cfd", {}, TBytes(std::istreambuf_iterator<char>(in), {}));
    fs::remove(path);
}

// Input: format byte, then read operations, each a byte and what it reads.
void Values()
{
    // Format 5 has to agree with the lead byte: the fuzzer takes format 5 for an even first byte,
    // such as the 0 here, and format 2 for an odd one.
    ResetFileFormatState();
    SetFileFormat(5);
    // Each WriteByte is an operation number that ReadOne reduces modulo 20, and the value after it
    // is what that operation reads: 0 an integer, 1 a string, 2 a boolean, 3 a float, 4 a date. A
    // value of another kind would put the reader out of step with the operations that follow.
    Put("fuzz_valuereader", "values.bin", {0}, BytesWrittenBy([](ValueWriter &writer) {
            writer.WriteByte(0);
            // Lies outside the 16-bit range, which ends at -32768, so the seed holds an integer
            // that two bytes could not carry.
            writer.WriteInteger(-70000);
            writer.WriteByte(1);
            writer.WriteString("text");
            writer.WriteByte(2);
            writer.WriteBoolean(true);
            writer.WriteByte(3);
            writer.WriteFloat(0.25);
            writer.WriteByte(4);
            writer.WriteDate(45000.5);
        }));
    Put("fuzz_valuereader", "header.bin", {0}, BytesWrittenBy([](ValueWriter &writer) {
            // Operation 15 constructs a TFileHeader from the reader, so a complete header follows.
            writer.WriteByte(15);
            TFileHeader header(LibraryFileKind, 5);
            header.WriteTo(writer);
        }));
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: makeseeds <corpus folder>\n");
        return 2;
    }
    // Must come before the calls below, which all write through Put. Libraries leaves format 4
    // set; Values resets the state and chooses 5 for itself.
    Root = argv[1];
    Collections();
    SongEvents();
    Libraries();
    Settings();
    Values();
    return 0;
}
