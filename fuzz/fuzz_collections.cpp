// Feeds the binary and text readers of the tick-sorted collections: MIDI
// message collections (and the tempo map), texts, meta events and system
// exclusive messages. Whatever reads must stay in tick order, and a
// collection that read must write and read again to the same form.
#include "foundation/errors.h"
#include "foundation/stream.h"
#include "foundation/valuestream.h"
#include "foundation/woxlist.h"
#include "song/events/collections.h"
#include "song/maps/tempomap.h"
#include "song/events/textcolls.h"
#include "../tests/song/binarytestutil.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The layout the fuzzed bytes are read in.
TFileFormat LayoutOf(uint8_t levels)
{
    TFileFormat layout;
    layout.Versions[17] = levels & 3;
    layout.Versions[18] = (levels >> 2) & 1;
    layout.Versions[22] = (levels >> 3) & 1;
    layout.Versions[7] = uint8_t(2 + ((levels >> 4) & 1));
    layout.Versions[1] = uint8_t(2 + ((levels >> 5) & 1));
    const bool narrow = (levels >> 6) & 1;
    layout.IntWidth = narrow ? 2 : 4;
    layout.HeaderType = narrow ? 2 : 5;
    return layout;
}

void Check(bool condition)
{
    if (!condition)
        abort();
}

template <class List>
void WriteList(List &list, ValueWriter &writer)
{
    if constexpr (std::is_same_v<List, TStrCounterColl>)
        list.WriteTo(writer, true);
    else
        list.WriteTo(writer);
}

template <class List>
void ReadList(List &list, ValueReader &reader)
{
    if constexpr (std::is_same_v<List, TStrCounterColl>)
        list.ReadFrom(reader, true);
    else
        list.ReadFrom(reader);
}

template <class List>
std::vector<uint8_t> Write(List &list)
{
    return BytesWrittenBy([&list](ValueWriter &writer) { WriteList(list, writer); });
}

// Binary form: read; when that succeeds, write, read back and write again.
template <class List>
void FuzzBinary(const uint8_t *data, size_t size, uint8_t levels)
{
    List list;
    try {
        TMemoryStream in(data, size);
        ValueReader reader(in, LayoutOf(levels));
        ReadList(list, reader);
    } catch (const SonaviaError &) {
        Check(list.InTickOrder());   // what was read stays, in order
        return;
    }
    Check(list.InTickOrder());
    try {
        std::vector<uint8_t> first = Write(list);   // the current layout
        List back;
        TMemoryStream in(first);
        ValueReader reader(in);
        ReadList(back, reader);
        Check(back.Count() == list.Count());
        Check(Write(back) == first);
    } catch (const SonaviaError &) {
        // Values the file format cannot hold (counts, lengths) are refused on writing.
    }
}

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

template <class List, class Read>
void FuzzText(const std::vector<std::string> &lines, Read read)
{
    List list;
    int index = -1;
    try {
        read(list, index);
    } catch (const SonaviaError &) {
        // Numbers beyond 32 bits and flag words beyond 16 bits are reported.
    }
    Check(list.InTickOrder());
    Check(index <= int(lines.size()));
    std::vector<std::string> out;
    if constexpr (std::is_same_v<List, TStrCounterColl>) {
        list.WriteText(out, "  ", true);
        list.WriteText(out, "  ", false);
    } else {
        list.WriteText(out, "  ");
    }
}

void FuzzMidiText(const std::vector<std::string> &lines)
{
    TGlobalCtrlColl list;
    int index = -1;
    try {
        list.ReadMsgs(lines, index, "</GlobalCtrlColl>");
    } catch (const SonaviaError &) {
    }
    Check(list.InTickOrder());
    std::vector<std::string> out{" <GlobalCtrlColl>"};
    list.WriteMsgs(out, "  ");
    out.push_back(" </GlobalCtrlColl>");
    TGlobalCtrlColl back;
    index = 0;
    back.ReadMsgs(out, index, "</GlobalCtrlColl>");   // what was written reads without error
    Check(back.Count() <= list.Count());
    (void)back.TickToMs(120, back.LastTick());
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const uint8_t mode = data[0] % 8;
    const uint8_t levels = data[1];
    data += 2;
    size -= 2;
    switch (mode) {
    case 0: FuzzBinary<TMidiCounterColl>(data, size, levels); break;
    case 1: FuzzBinary<TStrCounterColl>(data, size, levels); break;
    case 2: FuzzBinary<TMetaStrCounterColl>(data, size, levels); break;
    case 3: FuzzBinary<TSysexCounterColl>(data, size, levels); break;
    case 4: FuzzMidiText(Lines(data, size)); break;
    case 5: {
        auto lines = Lines(data, size);
        FuzzText<TStrCounterColl>(lines, [&](TStrCounterColl &l, int &i) {
            l.ReadText(lines, i, levels & 1, "</LyricsList>");
        });
        break;
    }
    case 6: {
        auto lines = Lines(data, size);
        FuzzText<TMetaStrCounterColl>(lines, [&](TMetaStrCounterColl &l, int &i) {
            l.ReadText(lines, i, "</MetaList>");
        });
        break;
    }
    case 7: {
        auto lines = Lines(data, size);
        FuzzText<TSysexCounterColl>(lines, [&](TSysexCounterColl &l, int &i) {
            l.ReadText(lines, i, "</SysexList>");
        });
        break;
    }
    }
    return 0;
}
