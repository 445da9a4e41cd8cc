/*
 * Turns the song's flat list of channel tables into one nested CASM chunk, and copies and compares
 * those tables. WriteCasmSection groups the entries by section in a temporary TCASM_CSEGList,
 * folds sections with equal tables into one segment, computes the sizes and then writes. The sizes
 * come first because a chunk header holds the length of its content and goes out before it. The
 * segments only point at the song's entries, so the list must stay unchanged while they are in
 * use.
 */
#include "document/stylesections.h"

#include "foundation/errors.h"
#include "foundation/midibytes.h"
#include "foundation/stream.h"

#include <algorithm>
#include <cstring>
#include <limits>

const std::array<const char *, 3> NTRNames = {"Trans", "Fixed", "Guitar"};

namespace {

void WriteBytes(TStream &stream, const std::vector<uint8_t> &bytes) { stream.Write(bytes.data(), bytes.size()); }

// A chunk header: four letters and the content length, big-endian.
void WriteChunkHeader(TStream &stream, const char (&id)[5], uint32_t length)
{
    uint8_t header[8];
    std::memcpy(header, id, 4);
    PutBigEndian32(length, header + 4);
    stream.Write(header, sizeof header);
}

void AppendRange(std::vector<uint8_t> &bytes, const TCtabRange &r)
{
    bytes.insert(bytes.end(), {r.NTR, r.NTT, r.HighestKey, r.LowLimit, r.HighLimit, r.RTR});
}

// Adds in 64 bits, so that a sum past 4294967295 is seen instead of wrapping: 4294967290 + 5 still
// passes, 4294967290 + 6 throws.
uint32_t CheckedAdd(uint32_t a, uint64_t b)
{
    const uint64_t sum = uint64_t(a) + b;
    if (sum > std::numeric_limits<uint32_t>::max())
        throw ERangeError(ErrorText(14209, "Stilabschnitt zu groß für eine 32-Bit-Länge", {}));
    return uint32_t(sum);
}

} // namespace

std::unique_ptr<TCtab_Data> TCtab_Data::CreateCopy(const TCtab_Data &source)
{
    auto copy = std::make_unique<TCtab_Data>();
    copy->IsCtb2 = source.IsCtb2;
    copy->SourceChn = source.SourceChn;
    copy->Name = source.Name;
    copy->OutChn = source.OutChn;
    copy->Editable = source.Editable;
    copy->NoteMute = source.NoteMute;
    copy->ChordMute = source.ChordMute;
    copy->ChordRoot = source.ChordRoot;
    copy->ChordType = source.ChordType;
    if (source.IsCtb2) {
        copy->LoMidNote = source.LoMidNote;
        copy->HiMidNote = source.HiMidNote;
        copy->Ranges = source.Ranges;
        copy->Extension = source.Extension;
    } else {
        copy->Ctab = source.Ctab;
    }
    copy->SectionIndex = source.SectionIndex;
    copy->Cntt = source.Cntt;
    return copy;
}

bool TCtab_Data::SameAs(const TCtab_Data &a, const TCtab_Data &b)
{
    // A Ctb2 table written in place of a Ctab one would change the style.
    if (a.IsCtb2 != b.IsCtb2)
        return false;
    // Cntt counts here although WriteTo leaves it out, so sections that differ only in it stay
    // separate segments. SectionIndex does not count, because the segments compared belong to
    // different sections.
    const bool common = a.SourceChn == b.SourceChn && a.Name == b.Name && a.OutChn == b.OutChn &&
                        a.Editable == b.Editable && a.NoteMute == b.NoteMute && a.ChordMute == b.ChordMute &&
                        a.ChordRoot == b.ChordRoot && a.ChordType == b.ChordType && a.Cntt == b.Cntt;
    if (!common)
        return false;
    if (a.IsCtb2)
        return a.LoMidNote == b.LoMidNote && a.HiMidNote == b.HiMidNote && a.Ranges == b.Ranges &&
               a.Extension == b.Extension;
    return a.Ctab == b.Ctab;
}

// Writes 20 common bytes (1 + 8 + 1 + 1 + 2 + 5 + 1 + 1), the block of the layout and a closing
// zero: 20 + 6 + 1 = 27 for Ctab, 20 + 2 + 18 + 6 + 1 = 47 for Ctb2. These sums must match
// CtabLength and Ctb2Length, from which ComputeSizes gets the lengths of the enclosing chunks.
void TCtab_Data::WriteTo(TStream &stream) const
{
    std::vector<uint8_t> bytes{SourceChn};
    bytes.insert(bytes.end(), Name.begin(), Name.end());
    bytes.insert(bytes.end(), {OutChn, Editable});
    bytes.insert(bytes.end(), NoteMute.begin(), NoteMute.end());
    bytes.insert(bytes.end(), ChordMute.begin(), ChordMute.end());
    bytes.insert(bytes.end(), {ChordRoot, ChordType});
    if (IsCtb2) {
        bytes.insert(bytes.end(), {LoMidNote, HiMidNote});
        for (const TCtabRange &range : Ranges)
            AppendRange(bytes, range);
        bytes.insert(bytes.end(), Extension.begin(), Extension.begin() + 6);
    } else {
        AppendRange(bytes, Ctab);
    }
    bytes.push_back(0);
    WriteChunkHeader(stream, IsCtb2 ? "Ctb2" : "Ctab", uint32_t(bytes.size()));
    WriteBytes(stream, bytes);
}

std::unique_ptr<TCASM_CtabList> TCASM_CtabList::CreateCopy(const TCASM_CtabList *source)
{
    auto copy = std::make_unique<TCASM_CtabList>();
    if (!source)
        return copy;
    copy->CtabType = source->CtabType;
    for (int i = 0; i < source->Count(); ++i)
        copy->Add(TCtab_Data::CreateCopy(*source->Entry(i)));
    return copy;
}

void TCASM_CtabList::AddEntry(std::unique_ptr<TCtab_Data> entry)
{
    const uint8_t kind = entry->IsCtb2 ? 1 : 0;
    // The first entry replaces 127, an equal kind stays and a different one gives 255. As 255
    // equals neither 0 nor 1, a mixed list stays mixed: Ctab, Ctb2, Ctab goes 127, 0, 255, 255.
    CtabType = CtabType == NoKindYet || CtabType == kind ? kind : MixedKinds;
    Add(std::move(entry));
}

void TCASM_CtabList::WriteTo(TStream &stream) const
{
    for (int i = 0; i < Count(); ++i)
        Entry(i)->WriteTo(stream);
}

uint8_t SectionIndexOfName(std::string_view name)
{
    for (uint8_t i = 0; i < NoSection; ++i)
        if (name == CasmSectionNames[i])
            return i;
    return NoSection;
}

bool TCSEG_Data::ContainsEqual(const TCtab_Data &entry) const
{
    return std::any_of(Ctabs.begin(), Ctabs.end(), [&](const TCtab_Data *a) { return TCtab_Data::SameAs(*a, entry); });
}

// Segments stand in the order in which their sections first appear, and entries keep their list
// order within them, which SameTables depends on.
void TCASM_CSEGList::AddCtab(const TCtab_Data &entry)
{
    auto found = std::find_if(Segments.begin(), Segments.end(),
                              [&](const auto &segment) { return segment->SectionIndex == entry.SectionIndex; });
    if (found == Segments.end()) {
        auto segment = std::make_unique<TCSEG_Data>();
        segment->SectionIndex = entry.SectionIndex;
        if (entry.SectionIndex < CasmSectionNames.size())
            segment->Sdec = CasmSectionNames[entry.SectionIndex];
        Segments.push_back(std::move(segment));
        found = Segments.end() - 1;
    }
    (*found)->Ctabs.push_back(&entry);
}

bool TCASM_CSEGList::SameTables(const TCSEG_Data &a, const TCSEG_Data &b)
{
    // Entry by entry: the order of a section's tables counts (a later table
    // for a channel replaces an earlier one), and one entry of a must not
    // stand for two of b.
    return a.Ctabs.size() == b.Ctabs.size() &&
           std::equal(a.Ctabs.begin(), a.Ctabs.end(), b.Ctabs.begin(),
                      [](const TCtab_Data *x, const TCtab_Data *y) { return TCtab_Data::SameAs(*x, *y); });
}

// Goes from the last segment down to the second and folds each into the first equal one before it.
// With equal segments A, B and C, first C and then B goes into A, whose Sdec becomes A,C,B.
// Whatever equals B also equals A, so B has collected no further names when it is dropped, and
// adding its own is enough.
void TCASM_CSEGList::MergeEqualSegments()
{
    for (size_t i = Segments.size(); i-- > 1;) {
        const TCSEG_Data &later = *Segments[i];
        for (size_t j = 0; j < i; ++j) {
            TCSEG_Data &earlier = *Segments[j];
            if (!SameTables(earlier, later))
                continue;
            earlier.Sdec += ',';
            if (later.SectionIndex < CasmSectionNames.size())
                earlier.Sdec += CasmSectionNames[later.SectionIndex];
            // This destroys the segment that later refers to, so its name is added before and the
            // inner loop ends here.
            Segments.erase(Segments.begin() + std::ptrdiff_t(i));
            break;
        }
    }
}

void TCASM_CSEGList::ComputeSizes()
{
    TotalSize = 0;
    for (const auto &segment : Segments) {
        // Starts with the 8 bytes of the Sdec header; the CSEG header is counted only in
        // TotalSize. A 6-letter name and one Ctab table give Size 8 + 6 + 35 = 49 and add 57 to
        // TotalSize.
        uint32_t size = 8;
        size = CheckedAdd(size, segment->Sdec.size());
        for (const TCtab_Data *entry : segment->Ctabs)
            size = CheckedAdd(size, entry->ChunkSize());
        segment->Size = size;
        TotalSize = CheckedAdd(TotalSize, uint64_t(size) + 8);
    }
}

void TCASM_CSEGList::WriteTo(TStream &stream) const
{
    for (const auto &segment : Segments) {
        WriteChunkHeader(stream, "CSEG", segment->Size);
        WriteChunkHeader(stream, "Sdec", uint32_t(segment->Sdec.size()));
        stream.Write(segment->Sdec.data(), segment->Sdec.size());
        for (const TCtab_Data *entry : segment->Ctabs)
            entry->WriteTo(stream);
    }
}

void WriteCasmSection(const TCASM_CtabList &list, TStream &stream)
{
    TCASM_CSEGList segments;
    for (int i = 0; i < list.Count(); ++i)
        segments.AddCtab(*list.Entry(i));
    segments.MergeEqualSegments();
    // Must follow the merge, which drops segments and lengthens Sdec.
    segments.ComputeSizes();
    WriteChunkHeader(stream, "CASM", segments.TotalSize);
    segments.WriteTo(stream);
}
