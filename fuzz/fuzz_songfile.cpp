// Feeds the song readers: the binary forms of every header type and the
// text form. A damaged song, or one past its last bar, is refused with a read
// error that says why. A
// song that read makes the full round trip of the text form: its text read
// again gives the same text (what a text save checks before it writes; for a
// binary song, from its first text form read on); and
// what the binary writer writes (it may refuse a song it cannot hold) must
// read again.
//
// Every cut and every changed byte of a binary song is searched here, not in
// the tests: the seeds hold a whole binary song of each header type (and a
// few cut ones), and libFuzzer's own mutations cut, erase and change bytes.
#include "document/files/songbounds.h"
#include "document/files/songfile.h"
#include "document/song.h"
#include "foundation/errors.h"
#include "foundation/stream.h"
#include "foundation/valuestream.h"
#include "foundation/woxlist.h"
#include "textform.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::vector<std::string> LinesOf(const uint8_t *data, size_t size)
{
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\n') {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            lines.push_back(std::move(line));
            line.clear();
        } else {
            line += char(data[i]);
        }
    }
    if (!line.empty())
        lines.push_back(std::move(line));
    return lines;
}

// A refusal that does not say why is a fault too.
void SaysWhy(const SonaviaError &e)
{
    if (std::string(e.what()).empty())
        abort();
}

// Why the last text read was refused.
std::string refusal;

std::unique_ptr<TTapeSong> ReadText(const std::vector<std::string> &lines)
{
    auto song = std::make_unique<TTapeSong>("fuzz.tsn");
    try {
        ReadSongTextLines(*song, lines, "fuzz.tsn");
    } catch (const SonaviaError &e) {
        SaysWhy(e);
        refusal = e.what();
        return nullptr;
    }
    return song;
}

// A song's own text form must read.
std::unique_ptr<TTapeSong> ReadBack(const std::vector<std::string> &text)
{
    std::unique_ptr<TTapeSong> song = ReadText(text);
    if (!song) {
        std::fprintf(stderr, "the text form does not read: %s\n", refusal.c_str());
        abort();
    }
    return song;
}

std::unique_ptr<TTapeSong> ReadBinary(const uint8_t *data, size_t size)
{
    TMemoryStream stream(data, size);
    try {
        return ReadBinarySong(stream, "fuzz.tsn");
    } catch (const EReadError &e) {
        SaysWhy(e);
        return nullptr;
    }
}

// The binary reader keeps a stored number outside its field's range (or
// refuses it), where the text reader sets it to 0 or leaves the field as it
// was: the text form of a song read from bytes must read, and from then on
// read back as written.
void TextRoundTrips(TTapeSong &song, bool fromText)
{
    std::vector<std::string> text = TextForm(song);
    std::unique_ptr<TTapeSong> again = ReadBack(text);
    if (!fromText) {
        text = TextForm(*again);
        again = ReadBack(text);
    }
    SameText(text, TextForm(*again));
}

// The binary round trip only for a song the open path takes: the binary form
// numbers bars up to the last one only.
void RoundTrips(TTapeSong &song, bool fromText, bool opens)
{
    TextRoundTrips(song, fromText);
    if (!opens)
        return;

    TMemoryStream bytes;
    try {
        ValueWriter writer(bytes, TFileFormat::Of(4));
        TFileHeader header(SongFileKind, 4);
        header.WriteTo(writer);
        WriteBinary(song, writer);
        writer.Flush();
    } catch (const SonaviaError &) {
        return;   // a song the binary form cannot hold
    }
    bytes.Seek(0);
    try {
        ReadBinarySong(bytes, "fuzz.tsn");
    } catch (const EReadError &) {
        abort();
    }
}

} // namespace

// First byte: bit 0 the text form; the rest is the file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const bool text = data[0] & 1;
    std::unique_ptr<TTapeSong> song = text ? ReadText(LinesOf(data + 1, size - 1)) : ReadBinary(data + 1, size - 1);
    if (!song)
        return 0;
    // The open path's last check: a song past its last bar is refused, saying why.
    bool opens = true;
    try {
        CheckSongWithinLastBar(*song, "fuzz.tsn");
    } catch (const EReadError &e) {
        SaysWhy(e);
        opens = false;
    }
    RoundTrips(*song, text, opens);
    return 0;
}
