// Feeds the binary and text readers of the song's events: attribute lists,
// MIDI messages, text, meta and system exclusive entries, symbol collections,
// graphic macros and chord symbols. Binary input that reads is written, read
// and written again; both writes must agree.
#include "foundation/errors.h"
#include "foundation/stream.h"
#include "foundation/valuestream.h"
#include "foundation/woxlist.h"
#include "notation/chords.h"
#include "notation/macro.h"
#include "song/events/attributes.h"
#include "song/events/counters.h"
#include "song/events/graficcollection.h"
#include "../tests/song/binarytestutil.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The layout the fuzzed bytes are read in.
TFileFormat Layout;

// Spreads the bits of levels over the version entries: 0xC9 gives 1 for entry 16, 2 for 17, 0 for
// 18 and 22, and 3 for both 7 and 1.
void SetLayout(uint8_t levels, uint8_t widths)
{
    // Starts from the defaults, so nothing set for the previous input stays behind.
    Layout = TFileFormat{};
    Layout.Versions[16] = levels & 3;
    Layout.Versions[17] = (levels >> 2) & 3;
    Layout.Versions[18] = (levels >> 4) & 1;
    Layout.Versions[22] = (levels >> 5) & 1;
    Layout.Versions[7] = uint8_t(2 + ((levels >> 6) & 1));
    Layout.Versions[1] = uint8_t(2 + ((levels >> 7) & 1));
    // Integer width and header type change together, 2 with 2 or 4 with 5; the other bits of
    // widths have no effect.
    const bool narrow = widths & 1;
    Layout.IntWidth = narrow ? 2 : 4;
    Layout.HeaderType = narrow ? 2 : 5;
}

// Only the first read may refuse its input. The second read takes bytes the program wrote itself,
// so it stands outside any try: an error there leaves the target and ends the run.
template <class T, class Read> void BinaryRoundTrip(const uint8_t *data, size_t size, Read read)
{
    std::unique_ptr<T> first;
    try {
        TMemoryStream stream(data, size);
        ValueReader reader(stream, Layout);
        first = read(reader);
    } catch (const SonaviaError &) {
        return;
    }
    std::vector<uint8_t> bytes;   // written and read back in the current layout
    try {
        bytes = Bytes(*first);
    } catch (const ERangeError &) {
        return;   // a value the current layout cannot hold is refused, not cut
    }
    TMemoryStream again(bytes);
    ValueReader reader(again);
    auto second = read(reader);
    // Compares bytes, so T needs no equality operator. Bytes left over mean that the reader takes
    // less than the writer puts out, which equal output alone would not show.
    if (!reader.AtEnd() || Bytes(*second) != bytes)
        std::abort();
}

// Keeps '\r' as part of the line, so the readers meet it too. There is at least one line even for
// empty input, so index 0 exists.
std::vector<std::string> Lines(const uint8_t *data, size_t size)
{
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\n')
            lines.emplace_back();
        else
            lines.back() += char(data[i]);
    }
    return lines;
}

// A refusal ends only the block passed in; the readers after it still get the same lines.
template <class F> void Guarded(F f)
{
    try {
        f();
    } catch (const SonaviaError &) {
    }
}

void TextReaders(const uint8_t *data, size_t size)
{
    const std::vector<std::string> lines = Lines(data, size);
    const int last = int(lines.size()) - 1;
    // A reader that succeeds must leave its index on an existing line, not one past the end. After
    // a refusal this is not reached, as the exception leaves the block first.
    auto check = [&](int index) {
        if (index < 0 || index > last)
            std::abort();
    };
    Guarded([&] {
        TAttributeList list;
        int index = 0;
        list.ReadText(lines, index, " </Attr>");
        check(index);
        std::vector<std::string> out;
        list.WriteText(out, " ", " <Attr>", " </Attr>");
        Bytes(list);
    });
    Guarded([&] {
        TMidiMsg msg(0x90, 60, 0, 0, nullptr);
        int index = 0;
        int32_t tick = 0;
        msg.ReadText(lines, index, "</Msg>", false, tick);
        check(index);
    });
    // Writes with the opposite of the flag it read with, so that the writer meets entries read in
    // the other mode.
    for (bool flag : {false, true}) {
        Guarded([&] {
            TStrCounter entry;
            int index = 0;
            entry.ReadText(lines, index, "</StrMsg>", flag, flag);
            check(index);
            std::vector<std::string> out;
            entry.WriteText(out, "", !flag);
            Bytes(entry);
        });
    }
    Guarded([&] {
        TMetaStrCounter meta;
        int index = 0;
        meta.ReadText(lines, index, "</MetaMsg>");
        check(index);
        std::vector<std::string> out;
        meta.WriteText(out, "");
    });
    Guarded([&] {
        auto sysex = TSysexCounter::CreateEmpty();
        int index = 0;
        sysex.get()->ReadText(lines, index);
        check(index);
        std::vector<uint8_t> event;
        // The event bytes are built from a message that came from text, before it is written as
        // text again.
        sysex->Msg->WriteEventBytes(event);
        std::vector<std::string> out;
        sysex->WriteText(out, "");
    });
    for (bool dropEmpty : {false, true}) {
        Guarded([&] {
            TGraficCollection coll;
            int index = 0;
            coll.ReadText(lines, index, dropEmpty, "</Symbols>");
            check(index);
            coll.RemoveEmptyBarEntries();
            std::vector<std::string> out;
            coll.WriteText(out, " ");
            Bytes(coll);
        });
    }
}

// Reading and writing the macro is not guarded: arbitrary text must give a macro without an
// exception.
void CodeReaders(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    auto macro = TMacroObject::CreateFromCode(text);
    // The check starts from the code written, not from the input, since arbitrary text need not be
    // in the form the writer uses.
    const std::string code = macro->ToCode();
    // The code the program writes reads back to itself.
    if (TMacroObject::CreateFromCode(code)->ToCode() != code)
        std::abort();

    for (bool showH : {false, true}) {
        TChordSymbolRec rec;
        std::string name = ChordTextNamePart(text);
        // Text that does not parse, or that parses as no chord, has nothing to format or
        // transpose.
        if (ParseChordSymbol(rec, name, showH) && !rec.NoChord) {
            std::string shown = name;
            FormatChordSymbol(rec, shown, showH);
            Guarded([&] {
                std::string moved;
                // The size supplies the numbers: -12 to 12, 0 to 16 and -3 to 3. Size 30 gives -7,
                // 13 and -1. The casts come before the subtractions, as an unsigned difference
                // would wrap instead of going below zero.
                TransposeChord(rec, moved, 0, int32_t(size % 25) - 12, showH, size & 1, uint8_t(size % 17),
                               int32_t(size % 7) - 3, showH);
                FormatChordSymbol(rec, moved, false);
            });
        }
        std::string payload = ChordToXFEvent(text, showH);
        // Passes on what follows the first three bytes of the payload; with three bytes or fewer
        // the raw text goes in instead, so the reader also runs when there is no such payload.
        XFEventToChord(payload.size() > 3 ? payload.substr(3) : text);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Three control bytes come first: the selector, then the two for the layout. What follows may
    // be empty.
    if (size < 3)
        return 0;
    const uint8_t selector = data[0];
    SetLayout(data[1], data[2]);
    data += 3;
    size -= 3;
    // Remainders 0 to 6 read one binary type each, 7 and 8 the text readers, 9 the code readers:
    // selector 27 goes to text. Only the binary cases use the layout set above.
    switch (selector % 10) {
    case 0:
        BinaryRoundTrip<TAttributeList>(data, size, [](ValueReader &r) { return TAttributeList::CreateFromReader(r); });
        break;
    case 1:
        BinaryRoundTrip<TMidiList>(data, size, [](ValueReader &r) { return TMidiList::CreateFromReader(r); });
        break;
    case 2:
        BinaryRoundTrip<TMidiCounter>(data, size, [](ValueReader &r) { return TMidiCounter::CreateFromReader(r); });
        break;
    case 3:
        BinaryRoundTrip<TStrCounter>(data, size, [](ValueReader &r) { return TStrCounter::CreateFromReader(r); });
        break;
    case 4:
        BinaryRoundTrip<TMetaStrCounter>(data, size,
                                         [](ValueReader &r) { return TMetaStrCounter::CreateFromReader(r); });
        break;
    case 5:
        BinaryRoundTrip<TSysexCounter>(data, size, [](ValueReader &r) { return TSysexCounter::CreateFromReader(r); });
        break;
    case 6:
        BinaryRoundTrip<TGraficCollection>(data, size,
                                           [](ValueReader &r) { return TGraficCollection::CreateFromReader(r); });
        break;
    case 7:
    case 8:
        TextReaders(data, size);
        break;
    default:
        CodeReaders(data, size);
        break;
    }
    return 0;
}
