#pragma once
// The owning list from which the data model's lists derive, with its binary
// list header (count, count, 8), the common file header and the versioned
// reads and writes, which follow the layout of their reader or writer.
#include "valuestream.h"

#include <array>
#include <memory>
#include <vector>

// Base of every item kept in a TWoxList.
class TWoxObject {
public:
    virtual ~TWoxObject() = default;
};

class TWoxList {
public:
    TWoxList() = default;
    // Reads the list header: StoredCount and capacity; the third word is dropped.
    explicit TWoxList(ValueReader &reader);
    virtual ~TWoxList();   // frees the items, last to first
    TWoxList(const TWoxList &) = delete;
    TWoxList &operator=(const TWoxList &) = delete;

    int Count() const { return int(items_.size()); }
    // Inlined even unoptimised: the layout reads items by the million.
    // ERangeError outside 0..Count-1. A const list gives const items.
    [[gnu::always_inline]] const TWoxObject *Item(int index) const
    {
        if (index < 0 || size_t(index) >= items_.size()) [[unlikely]]
            ThrowIndex(index);
        return items_[size_t(index)].get();
    }
    [[gnu::always_inline]] TWoxObject *Item(int index)
    {
        if (index < 0 || size_t(index) >= items_.size()) [[unlikely]]
            ThrowIndex(index);
        return items_[size_t(index)].get();
    }
    template <class T> [[gnu::always_inline]] const T *ItemAs(int index) const
    {
        return static_cast<const T *>(Item(index));
    }
    template <class T> [[gnu::always_inline]] T *ItemAs(int index) { return static_cast<T *>(Item(index)); }
    // For lists whose items stay usable through a const owner: the program's
    // libraries and settings (devices that send, presets, recent files) and
    // the score layout's pages, lines and bars, which the engine lays out in
    // place. The song's own lists (parts, events, maps, band bars, marks)
    // never use it.
    template <class T> [[gnu::always_inline]] T *SharedItemAs(int index) const
    {
        if (index < 0 || size_t(index) >= items_.size()) [[unlikely]]
            ThrowIndex(index);
        return static_cast<T *>(items_[size_t(index)].get());
    }
    void Add(std::unique_ptr<TWoxObject> item) { items_.push_back(std::move(item)); }
    void Insert(int index, std::unique_ptr<TWoxObject> item);
    std::unique_ptr<TWoxObject> Extract(int index);   // removes without freeing
    void DeleteItem(int index);                       // removes and frees
    void ClearItems();                                // frees all, last to first
    // Replaces the item at index and hands the old one back to the caller.
    std::unique_ptr<TWoxObject> ListPut(int index, std::unique_ptr<TWoxObject> item);
    void WriteHeader(ValueWriter &writer) const;   // more than 65535 items throws ERangeError
    static void WriteHeaderCount(ValueWriter &writer, uint16_t count);  // for writers that skip items
    // The count of the header last read, 8 after a write: a mirror of the
    // stored header, not of the items, which writing leaves alone.
    mutable int32_t StoredCount = 0;
protected:
    std::vector<std::unique_ptr<TWoxObject>> items_;

private:
    [[noreturn]] static void ThrowIndex(int index);
};

std::string ReadOldString(ValueReader &reader);
std::string ReadCharArray(ValueReader &reader, int n);
int32_t ReadVersionedInt(ValueReader &reader, int version);
double ReadVersionedReal(ValueReader &reader, int version);
std::string ReadVersionedString(ValueReader &reader, int version);
std::string ReadFormatString(ValueReader &reader, int version, int n);
void WriteOldString(ValueWriter &writer, const std::string &text);
void WriteCharArray(ValueWriter &writer, const std::string &text, int n);
// Old strings or character arrays when the writer's string format is 2, else tagged strings.
void WriteVersionedString(ValueWriter &writer, const std::string &text);
void WriteFormatString(ValueWriter &writer, const std::string &text, int n);
// An integer of the reader's integer width, sign-extended.
int32_t ReadFileWidthInt(ValueReader &reader);
// The writer side of ReadVersionedInt / ReadVersionedReal, in the writer's widths.
void WriteVersionedInt(ValueWriter &writer, int32_t value);
void WriteVersionedReal(ValueWriter &writer, double value);

enum : uint16_t { FileHeaderMagic = 400 };

class TFileHeader {
public:
    TFileHeader(uint8_t kind, uint16_t type);
    // Reads a header and sets the reader's layout for the body: both widths,
    // the version table (entries 0..32) and the header type. A type-1 header
    // has no table and keeps the reader's. A header type other than 1..5
    // throws EInvalidValue before anything of the layout changes.
    explicit TFileHeader(ValueReader &reader);
    // The same for a file of one kind: the leading word and the file kind are
    // checked first (EInvalidValue, or EReadError for a file too short).
    TFileHeader(ValueReader &reader, uint8_t expectedKind);
    // Writes the header and sets the writer's integer width and entries 10,
    // 18 and 19 of its version table (and of VersionBlock) by HeaderType.
    void WriteTo(ValueWriter &writer);

    uint8_t FileKind = 0;
    uint16_t HeaderType = 0;
    std::string Name = " ";
    std::string Comment = " ";
    std::array<uint8_t, 35> ReservedBlock{};
    TVersionTable VersionBlock{};
private:
    TFileHeader(ValueReader &reader, const uint8_t *expectedKind);
};

// True when the stream starts with the header's leading word; the reader is
// set back to where it was.
bool PeekFileHeader(ValueReader &reader);

// Reads a record's 16-bit tag; another tag than expected throws EInvalidValue.
void ReadRecordTag(ValueReader &reader, uint16_t expected);
// Refuses a count that is negative or that the bytes left cannot hold, each
// item taking at least minItemBytes: EInvalidValue or EReadError.
void CheckItemCount(ValueReader &reader, int64_t count, int64_t minItemBytes);
