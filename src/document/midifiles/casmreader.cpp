/*
 * Walks the chunk as one flat run of sub-chunks: a container gives up only its 8-byte header, so
 * what it holds is met next by the same loop, without recursion. An "Sdec" stores section names,
 * and the channel tables read after it are appended to the list and counted as pending. The next
 * "Sdec", or the end of the data, settles them: the pending entries get the first name's section,
 * and copies are appended for further names. Names and count carry over between loop steps, so
 * settling has to come before either is replaced.
 */
#include "document/midifiles/casmreader.h"

#include "document/midifiles/smfbytes.h"
#include "document/stylesections.h"

#include <algorithm>
#include <cstring>

namespace {

// The 20 bytes common to both layouts plus one 6-byte range make 26. Read compares against these
// sizes only to report a short table; ParseCtab fills the gap with zeros by itself.
constexpr size_t CtabKept = 26;
constexpr size_t Ctb2Kept = 47;

std::string Size(uint64_t n) { return std::to_string(n); }

// The bytes at [from, from + n) of data, zeros where data ends.
template <size_t N> void Take(std::span<const uint8_t> data, size_t from, std::array<uint8_t, N> &to)
{
    // Testing each byte lets a table end anywhere, even before from. With 22 bytes of data and
    // from 20, a 6-byte range gets two real bytes and four zeros.
    for (size_t i = 0; i < N; ++i)
        to[i] = from + i < data.size() ? data[from + i] : 0;
}

void TakeRange(std::span<const uint8_t> data, size_t from, TCtabRange &range)
{
    std::array<uint8_t, 6> b{};
    Take(data, from, b);
    range = TCtabRange{b[0], b[1], b[2], b[3], b[4], b[5]};
}

}   // namespace

TCasmKind CasmChunkKind(std::string_view id)
{
    static constexpr std::pair<const char *, TCasmKind> kinds[] = {
        {"CASM", TCasmKind::CASM}, {"CSEG", TCasmKind::CSEG}, {"Sdec", TCasmKind::Sdec},
        {"Ctab", TCasmKind::Ctab}, {"Ctb2", TCasmKind::Ctb2}, {"Cntt", TCasmKind::Cntt},
        {"OTSc", TCasmKind::OTSc}, {"MDBc", TCasmKind::MDBc}, {"MTrk", TCasmKind::MTrk},
    };
    // Has to precede the comparison, which reads four bytes from id whatever its length.
    if (id.size() != 4)
        return TCasmKind::Unknown;
    for (const auto &[name, kind] : kinds)
        if (std::memcmp(id.data(), name, 4) == 0)
            return kind;
    return TCasmKind::Unknown;
}

std::unique_ptr<TCtab_Data> ParseCtab(std::span<const uint8_t> data, bool extended)
{
    auto entry = std::make_unique<TCtab_Data>();
    entry->IsCtb2 = extended ? 1 : 0;
    std::array<uint8_t, 20> common{};
    Take(data, 0, common);
    entry->SourceChn = common[0];
    std::memcpy(entry->Name.data(), common.data() + 1, 8);
    entry->OutChn = common[9];
    entry->Editable = common[10];
    entry->NoteMute = {common[11], common[12]};
    entry->ChordMute = {common[13], common[14], common[15], common[16], common[17]};
    entry->ChordRoot = common[18];
    entry->ChordType = common[19];
    // The layouts part after byte 19. The short one has its single range at 20 to 25; the extended
    // one has two note bytes at 20 and 21, then ranges from 22 on, range r at 22 + 6 * r, so that
    // r = 2 covers 34 to 39, just before the extension at 40.
    if (extended) {
        entry->LoMidNote = data.size() > 20 ? data[20] : 0;
        entry->HiMidNote = data.size() > 21 ? data[21] : 0;
        for (size_t r = 0; r < entry->Ranges.size(); ++r)
            TakeRange(data, 22 + 6 * r, entry->Ranges[r]);
        Take(data, 40, entry->Extension);
    } else {
        TakeRange(data, 20, entry->Ctab);
    }
    entry->Cntt = 0;
    return entry;
}

TCasmChunkReader::TCasmChunkReader(TCASM_CtabList &list, std::function<void(const std::string &)> log,
                                   std::function<void(const std::string &)> problem)
    : list_(list), log_(std::move(log)), problem_(std::move(problem))
{
}

void TCasmChunkReader::Log(const std::string &line) const
{
    // Calling an empty std::function throws, so a callback that was not given is tested for first.
    if (log_)
        log_(line);
}

void TCasmChunkReader::Problem(const std::string &text) const
{
    if (problem_)
        problem_(text);
}

void TCasmChunkReader::Read(std::span<const uint8_t> data)
{
    const size_t length = data.size();
    Log("-------------------");
    Log("CASM (Size=" + Size(length) + ")");
    // List, names and count all start afresh, so a reader can be used again without entries of an
    // earlier chunk being taken for pending ones.
    list_.ClearItems();
    list_.CtabType = TCASM_CtabList::NoKindYet;
    sectionText_.clear();
    pending_ = 0;

    TSmfByteReader in(data);
    while (!in.AtEnd()) {
        const size_t at = in.Position();
        std::string id;
        uint32_t declared = 0;
        // Fewer than 8 bytes are left here. A failed header read consumes nothing, so Left() still
        // counts the whole remainder, and tables read before it are settled after the loop.
        if (!in.ReadChunkHeader(id, declared)) {
            Problem("The style-section chunk ends inside a sub-chunk header at its byte " + Size(at) + "; the " +
                    Size(in.Left()) + " bytes left are skipped.");
            break;
        }
        const TCasmKind kind = CasmChunkKind(id);
        const bool container = kind == TCasmKind::CSEG || kind == TCasmKind::OTSc || kind == TCasmKind::CASM;
        size_t n = declared;
        if (container && declared > in.Left())
            Problem("Style-section chunk \"" + BytesToText(reinterpret_cast<const uint8_t *>(id.data()), 4) +
                    "\" at byte " + Size(at) + " of the style-section chunk claims " + Size(declared) +
                    " bytes, but only " + Size(in.Left()) + " are left; its sub-chunks are read as far as they go.");
        // Cutting n here keeps the span below within the data. A container needs no cut, because
        // its declared length is only logged and reported.
        if (!container && declared > in.Left()) {
            n = in.Left();
            Problem("Style-section sub-chunk \"" + BytesToText(reinterpret_cast<const uint8_t *>(id.data()), 4) +
                    "\" at byte " + Size(at) + " of the style-section chunk claims " + Size(declared) +
                    " bytes, but only " + Size(n) + " are left; it is cut there.");
        }
        // An empty body for a container makes the Skip at the end of the loop move by 0, which
        // leaves the position on its first sub-chunk.
        const std::span<const uint8_t> body(in.Here(), container ? 0 : n);
        switch (kind) {
        case TCasmKind::CSEG:
            Log("  -------------------");
            Log("  CSEG (Size=" + Size(declared) + ")");
            break;
        case TCasmKind::Sdec:
            Log("    -Cdec(Size=" + Size(declared) + ")");
            // The pending tables belong to the names read before them, so they are settled while
            // sectionText_ still holds those. A "CSEG" header does not settle them.
            if (pending_ > 0) {
                AssignCtabSections();
                pending_ = 0;
            }
            sectionText_ = BytesToText(body.data(), body.size());
            Log("      StyleParts: " + sectionText_);
            break;
        case TCasmKind::Ctab:
        case TCasmKind::Ctb2: {
            Log("     -Ctab(Size=" + Size(declared) + ")");
            const bool extended = kind == TCasmKind::Ctb2;
            if (body.size() < (extended ? Ctb2Kept : CtabKept))
                Problem("Channel table at byte " + Size(at) + " holds " + Size(body.size()) +
                        " bytes instead of " + Size(extended ? Ctb2Kept : CtabKept) +
                        "; the missing bytes are taken as 0.");
            list_.AddEntry(ParseCtab(body, extended));
            ++pending_;
            break;
        }
        case TCasmKind::Cntt: Log("  -Cntt (Size=" + Size(declared) + ")"); break;
        case TCasmKind::OTSc:
            Log("-------------------");
            Log("OTSc (Size=" + Size(declared) + ")");
            break;
        case TCasmKind::MDBc:
            Log("MDBc-------------");
            Log("Size    : " + Size(declared));
            break;
        case TCasmKind::MTrk: Log("  MTrk (Size=" + Size(declared) + ")"); break;
        case TCasmKind::CASM:
            // A nested chunk is a container like the outer one: its
            // sub-chunks follow and are read in turn.
            Log("-------------------");
            Log("CASM (Size=" + Size(declared) + ")");
            Log("  LastByte  : " + Size(length));
            break;
        case TCasmKind::Unknown:
            Log("Error NoCASMType !!");
            Problem("Style-section sub-chunk \"" + BytesToText(reinterpret_cast<const uint8_t *>(id.data()), 4) +
                    "\" at byte " + Size(at) + " of the style-section chunk (" + Size(declared) +
                    " bytes) is not known; skipped.");
            break;
        }
        in.Skip(body.size());
    }
    // No further "Sdec" follows the last group of tables, so the end of the data settles it.
    if (pending_ > 0)
        AssignCtabSections();
    pending_ = 0;
}

// Takes one name off the front of sectionText_: "A,B" yields "A" and leaves "B", and the next call
// yields "B" and leaves nothing. Spaces around a comma stay part of the name.
uint8_t TCasmChunkReader::NextSectionIndex()
{
    const size_t comma = sectionText_.find(',');
    std::string name;
    if (comma == std::string::npos) {
        name = std::move(sectionText_);
        // A moved-from string has no specified content, so it is emptied explicitly.
        sectionText_.clear();
    } else {
        name = sectionText_.substr(0, comma);
        sectionText_.erase(0, comma + 1);
    }
    return SectionIndexOfName(name);
}

void TCasmChunkReader::AssignCtabSections()
{
    // The pending entries are the last ones in the list. This index is taken once, before copies
    // are appended behind them, and stays right since nothing is inserted in front.
    const int first = list_.Count() - pending_;
    for (int round = 0; round < int(NoSection); ++round) {
        const uint8_t section = NextSectionIndex();
        // The first name without a section ends the work, and names after it are not looked at.
        if (section == NoSection)
            return;
        if (round == 0) {
            for (int i = first; i < first + pending_; ++i)
                list_.Entry(i)->SectionIndex = section;
            continue;
        }
        // Copies come from the originals, not from earlier copies. With 5 entries, 3 of them
        // pending, and two known names, entries 2 to 4 get the first section and new entries 5 to
        // 7 the second.
        for (int i = first; i < first + pending_; ++i) {
            std::unique_ptr<TCtab_Data> copy = TCtab_Data::CreateCopy(*list_.Entry(i));
            copy->SectionIndex = section;
            list_.AddEntry(std::move(copy));
        }
    }
}
