#pragma once
// The owning list from which the data model's lists derive, with its binary
// list header (count, count, 8), the common file header and the global
// file-format state of the binary readers and writers.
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
    TWoxObject *Item(int index) const;   // ERangeError outside 0..Count-1
    template <class T> T *ItemAs(int index) const { return static_cast<T *>(Item(index)); }
    void Add(std::unique_ptr<TWoxObject> item) { items_.push_back(std::move(item)); }
    void Insert(int index, std::unique_ptr<TWoxObject> item);
    std::unique_ptr<TWoxObject> Extract(int index);   // removes without freeing
    void DeleteItem(int index);                       // removes and frees
    void ClearItems();                                // frees all, last to first
    // Replaces the item at index and hands the old one back to the caller.
    std::unique_ptr<TWoxObject> ListPut(int index, std::unique_ptr<TWoxObject> item);
    void WriteHeader(ValueWriter &writer);   // more than 65535 items throws ERangeError
    static void WriteHeaderCount(ValueWriter &writer, uint16_t count);  // for writers that skip items
    int32_t StoredCount = 0;
protected:
    std::vector<std::unique_ptr<TWoxObject>> items_;
};

// Global file-format state.
extern int16_t FileStringFormat;   // 2 old layout; 3, 4, 5 current layouts
extern int16_t FileIntWidth;       // 2 or 4
extern int16_t FileRealWidth;      // 6 or 8
using TVersionTable = std::array<uint8_t, 34>;
extern TVersionTable WriteVersionTable;
extern const TVersionTable DefaultVersionTable2;
extern const TVersionTable DefaultVersionTable3;
struct TReadVersionState {
    TVersionTable table{};   // entries 0..31 versions, 32 flag byte
    uint16_t headerType = 0;
};
extern TReadVersionState ReadVersionTable;
void ResetFileFormatState();   // the values at program start (tests)

void SetFileFormat(int16_t format);
std::string ReadOldString(ValueReader &reader);
std::string ReadCharArray(ValueReader &reader, int n);
int32_t ReadVersionedInt(ValueReader &reader, int version);
double ReadVersionedReal(ValueReader &reader, int version);
std::string ReadVersionedString(ValueReader &reader, int version);
std::string ReadFormatString(ValueReader &reader, int version, int n);
void WriteOldString(ValueWriter &writer, const std::string &text);
void WriteCharArray(ValueWriter &writer, const std::string &text, int n);
void WriteVersionedString(ValueWriter &writer, int format, const std::string &text);
void WriteFormatString(ValueWriter &writer, int format, const std::string &text, int n);
// The writer side of ReadVersionedInt / ReadVersionedReal.
void WriteVersionedInt(ValueWriter &writer, int32_t value);
void WriteVersionedReal(ValueWriter &writer, double value);

enum : uint16_t { FileHeaderMagic = 400 };

class TFileHeader {
public:
    TFileHeader(uint8_t kind, uint16_t type);
    explicit TFileHeader(ValueReader &reader);
    void WriteTo(ValueWriter &writer);
    // Copies the version block into ReadVersionTable (loading protocol).
    void ApplyToReadVersionTable() const;

    uint8_t FileKind = 0;
    uint16_t HeaderType = 0;
    std::string Name = " ";
    std::string Comment = " ";
    std::array<uint8_t, 35> ReservedBlock{};
    TVersionTable VersionBlock{};
};

// True when the stream starts with the header's leading word; the reader is
// set back to where it was.
bool PeekFileHeader(ValueReader &reader);
