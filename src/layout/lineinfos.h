#pragma once
// Per-line adjustments of the staves: one TLineInfoObject per system line of
// the score (over all pages), each with one TSingleLineInfoObject per print
// track. Offsets are page units added to the print track's own values.
#include "foundation/woxlist.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TSingleLineInfoObject : public TWoxObject {
public:
    explicit TSingleLineInfoObject(int32_t trackNr) : Tck(trackNr) {}
    static std::unique_ptr<TSingleLineInfoObject> CreateCopy(const TSingleLineInfoObject &source);
    static std::unique_ptr<TSingleLineInfoObject> CreateFromReader(ValueReader &reader);
    void WriteTo(ValueWriter &writer) const;
    // Index on the opening line; the block form reads up to the closing tag
    // and leaves the index on it.
    void ReadText(const std::vector<std::string> &lines, int &index, const std::string &closingTag, bool oneLine);
    void WriteText(std::vector<std::string> &lines, const std::string &indent) const;
    void SetStaffHeight(int32_t base);
    bool HasOffsets() const { return yFirst != 0 || ySec != 0 || yNext != 0 || yChord != 0 || yText != 0; }

    bool Visible = true;
    int32_t Tck = 0;           // track number of the print track
    int32_t yFirst = 0;
    int32_t ySec = 0;
    int32_t yNext = 0;
    int32_t yChord = 0;
    int32_t yText = 0;
    int32_t StaffHeight = 0;   // set when the layout creates the entry; not stored
};

class TSingleLineInfoList : public TWoxList {
public:
    static std::unique_ptr<TSingleLineInfoList> CreateFromReader(ValueReader &reader);
    void WriteTo(ValueWriter &writer) const;
    // From the current line up to the closing tag; the index is left on the
    // line before it.
    void ReadText(const std::vector<std::string> &lines, int &index, const std::string &closingTag);
    void WriteText(std::vector<std::string> &lines, const std::string &indent) const;
    TSingleLineInfoObject *Single(int index) const { return SharedItemAs<TSingleLineInfoObject>(index); }
};

// The offsets in the order the score engine asks for: first, second, next,
// text, chord.
using TLineOffsets = std::array<int32_t, 5>;
void ClearLineOffsets(TLineOffsets &offsets);

class TLineInfoObject : public TWoxObject {
public:
    TLineInfoObject() = default;
    static std::unique_ptr<TLineInfoObject> CreateCopy(const TLineInfoObject &source);
    static std::unique_ptr<TLineInfoObject> CreateFromReader(ValueReader &reader);
    void WriteTo(ValueWriter &writer) const;
    void ReadText(const std::vector<std::string> &lines, int &index, const std::string &closingTag);
    void WriteText(std::vector<std::string> &lines, const std::string &indent, int index) const;
    int32_t TotalOffset() const;
    void GetSingleOffsets(int index, TLineOffsets &offsets) const;

    int32_t xLeft = 0;
    int32_t xRight = 0;
    std::unique_ptr<TSingleLineInfoList> Singles = std::make_unique<TSingleLineInfoList>();
    int32_t Locked = 0;
    int32_t BarDif = 0;
};

class TLineInfoList : public TWoxList {
public:
    static std::unique_ptr<TLineInfoList> CreateCopy(const TLineInfoList &source);
    static std::unique_ptr<TLineInfoList> CreateFromReader(ValueReader &reader);
    void WriteTo(ValueWriter &writer) const;
    // From the line after the opening line up to the closing tag, index left on it.
    void ReadText(const std::vector<std::string> &lines, int &index, const std::string &closingTag);
    void WriteText(std::vector<std::string> &lines, const std::string &indent) const;
    TLineInfoObject *Line(int index) const { return SharedItemAs<TLineInfoObject>(index); }

    void AddTrack(int32_t trackNr);
    void RemoveTrack(int index);
    void MoveTrack(int from, int to);
};
