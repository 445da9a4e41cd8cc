#pragma once
// Reading the style-section chunk "CASM" of a keyboard style file: its
// channel tables ("Ctab", "Ctb2"), each marked with the sections its
// segment's "Sdec" names, go to the song's style-section list; every other
// sub-chunk is logged and skipped by its length.
//
// The chunk is outside input: every length is checked against the bytes
// left; what does not fit or is not known is skipped and reported.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class TCASM_CtabList;
class TCtab_Data;

enum class TCasmKind : uint8_t {
    Unknown = 0,
    CASM = 1,
    CSEG = 2,
    Sdec = 3,
    Ctab = 4,
    Ctb2 = 5,
    Cntt = 6,
    OTSc = 7,
    MDBc = 8,
    MTrk = 9,
};

// The kind of a four-letter identifier, compared exactly.
TCasmKind CasmChunkKind(std::string_view id);

// A new entry from the data of a "Ctab" (26 bytes kept) or "Ctb2" (47 bytes
// kept) sub-chunk; further bytes are not kept, missing ones stay 0.
std::unique_ptr<TCtab_Data> ParseCtab(std::span<const uint8_t> data, bool extended);

class TCasmChunkReader {
public:
    // Fills list (emptied first, its layout marker reset); log receives the
    // import-log lines, problem a sentence for each thing skipped. Both
    // callbacks are optional.
    TCasmChunkReader(TCASM_CtabList &list, std::function<void(const std::string &)> log,
                     std::function<void(const std::string &)> problem);

    // The data of the chunk, after its 8-byte header.
    void Read(std::span<const uint8_t> data);

private:
    void AssignCtabSections();
    uint8_t NextSectionIndex();
    void Log(const std::string &line) const;
    void Problem(const std::string &text) const;

    TCASM_CtabList &list_;
    std::function<void(const std::string &)> log_;
    std::function<void(const std::string &)> problem_;
    std::string sectionText_;   // the last "Sdec" names, consumed from the front
    int pending_ = 0;           // entries read since the last "Sdec"
};
