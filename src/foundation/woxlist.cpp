/*
 * Keeps an owning list of TWoxObject items and reads and writes the fields whose form differs
 * between file layouts. The file header has to come first: reading it sets the integer and real
 * widths and the version table in the reader's TFileFormat, while writing it sets the integer
 * width and three version entries in the writer's. The versioned functions then choose a field's
 * form from that state or from a version passed in. Fields carry no mark of their layout in the
 * old forms, so both sides must agree on it.
 */
#include "foundation/woxlist.h"

#include "foundation/errors.h"
#include "foundation/realconv.h"

#include <algorithm>
#include <cstring>

// ---- TWoxList ----

namespace {

void CheckIndex(int index, size_t count)
{
    if (index < 0 || size_t(index) >= count)
        throw ERangeError(ListIndexText(index));
}

} // namespace

void TWoxList::ThrowIndex(int index)
{
    CheckIndex(index, 0);
    throw ERangeError(ListIndexText(index));
}

// Reads just the three header words: items_ stays empty, and StoredCount holds the number of items
// the file announces.
TWoxList::TWoxList(ValueReader &reader)
{
    StoredCount = reader.ReadWord();
    reader.ReadWord();   // the capacity; the vector manages its own
    reader.ReadWord();
}

TWoxList::~TWoxList()
{
    ClearItems();
}

void TWoxList::Insert(int index, std::unique_ptr<TWoxObject> item)
{
    // An index equal to the size is allowed and appends.
    if (index < 0 || size_t(index) > items_.size())
        CheckIndex(index, items_.size());
    items_.insert(items_.begin() + index, std::move(item));
}

std::unique_ptr<TWoxObject> TWoxList::Extract(int index)
{
    CheckIndex(index, items_.size());
    // Moved out before the erase, which would otherwise destroy the item; the caller owns it from
    // here on.
    auto item = std::move(items_[size_t(index)]);
    items_.erase(items_.begin() + index);
    return item;
}

void TWoxList::DeleteItem(int index)
{
    // The item has left the list before its destructor runs.
    Extract(index).reset();
}

void TWoxList::ClearItems()
{
    // Destroys the items from last to first, an order that clear() would not promise.
    while (!items_.empty())
        items_.pop_back();
}

std::unique_ptr<TWoxObject> TWoxList::ListPut(int index, std::unique_ptr<TWoxObject> item)
{
    CheckIndex(index, items_.size());
    // The former item goes back to the caller, who then owns it; the other items keep their
    // places.
    std::swap(items_[size_t(index)], item);
    return item;
}

void TWoxList::WriteHeader(ValueWriter &writer) const
{
    // A count the 16-bit header cannot hold would make the file unreadable.
    if (items_.size() > 0xFFFF)
        throw ERangeError(TooManyEntriesText(items_.size()));
    StoredCount = int32_t(items_.size());
    WriteHeaderCount(writer, uint16_t(StoredCount));
    // After a write StoredCount is 8 and no longer the number of items; items_.size() gives that.
    StoredCount = 8;
}

void TWoxList::WriteHeaderCount(ValueWriter &writer, uint16_t count)
{
    writer.WriteWord(count);
    writer.WriteWord(count);
    writer.WriteWord(8);
}

// ---- versioned functions ----

namespace {

// The longest texts the old layouts hold; anything longer marks a damaged file.
constexpr int MaxOldStringLength = 500;
constexpr int MaxCharArray = 256;

std::string TextBeforeZero(const char *bytes, size_t n)
{
    const void *zero = std::memchr(bytes, 0, n);
    return std::string(bytes, zero ? size_t(static_cast<const char *>(zero) - bytes) : n);
}

} // namespace

std::string ReadOldString(ValueReader &reader)
{
    // The stored length leaves out the closing zero, so one byte more is read. A length of 500
    // fills the 501-byte array exactly.
    const int length = reader.ReadWord();
    if (length > MaxOldStringLength)
        throw EReadError();
    char bytes[MaxOldStringLength + 1];
    reader.Read(bytes, size_t(length) + 1);
    return TextBeforeZero(bytes, size_t(length) + 1);
}

std::string ReadCharArray(ValueReader &reader, int n)
{
    if (n < 0 || n > MaxCharArray)
        throw EReadError();
    char bytes[MaxCharArray];
    // The field takes n bytes in the file however short its text is, so all of them are consumed
    // before the text is cut at the first zero.
    reader.Read(bytes, size_t(n));
    return TextBeforeZero(bytes, size_t(n));
}

// The format's IntWidth decides how many bytes are consumed, the version how they are understood.
// The bytes FF FF at width 2 give -1 for version 2 but 65535 for version 3, and at width 4 a
// version below 3 drops the upper two bytes.
int32_t ReadVersionedInt(ValueReader &reader, int version)
{
    uint8_t b[4] = {0, 0, 0, 0};
    reader.Read(b, size_t(std::clamp<int>(reader.Format().IntWidth, 0, 4)));
    if (version < 3)
        return int16_t(uint16_t(b[0] | (b[1] << 8)));
    return int32_t(uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24));
}

int32_t ReadFileWidthInt(ValueReader &reader)
{
    // Derives the version from the width, so that a two-byte field keeps its sign.
    return ReadVersionedInt(reader, reader.Format().IntWidth >= 4 ? 3 : 2);
}

double ReadVersionedReal(ValueReader &reader, int version)
{
    if (version >= 3)
        return reader.ReadFloat();
    uint8_t b[6];
    reader.Read(b, 6);
    return Real48ToDouble(b);
}

std::string ReadVersionedString(ValueReader &reader, int version)
{
    return version >= 1 ? reader.ReadString() : ReadOldString(reader);
}

std::string ReadFormatString(ValueReader &reader, int version, int n)
{
    return version >= 1 ? reader.ReadString() : ReadCharArray(reader, n);
}

void WriteOldString(ValueWriter &writer, const std::string &text)
{
    // Longer text is cut to 254 bytes. "abc" becomes the word 3, the three letters and a zero, six
    // bytes in all.
    const size_t length = std::min<size_t>(text.size(), 254);
    writer.WriteWord(uint16_t(length));
    writer.Write(text.data(), length);
    writer.WriteByte(0);
}

void WriteCharArray(ValueWriter &writer, const std::string &text, int n)
{
    if (n <= 0)
        return;
    // One byte stays free for the closing zero: a field of 51 holds at most 50 bytes of text, and
    // the rest is padded with zeros.
    const size_t length = std::min(text.size(), size_t(n - 1));
    writer.Write(text.data(), length);
    for (size_t i = length; i < size_t(n); ++i)
        writer.WriteByte(0);
}

void WriteVersionedString(ValueWriter &writer, const std::string &text)
{
    if (writer.Format().StringFormat == 2)
        WriteOldString(writer, text);
    else
        writer.WriteString(text);
}

void WriteFormatString(ValueWriter &writer, const std::string &text, int n)
{
    if (writer.Format().StringFormat == 2)
        WriteCharArray(writer, text, n);
    else
        writer.WriteString(text);
}

void WriteVersionedInt(ValueWriter &writer, int32_t value)
{
    if (writer.Format().IntWidth == 2) {
        // Throws instead of dropping the high bytes: 40000 would be read back as -25536.
        if (value < -32768 || value > 32767)
            throw ERangeError(ErrorText(14228, "Wert %1 passt nicht in ein 16-Bit-Feld", std::to_string(value)));
        writer.WriteWord(uint16_t(int16_t(value)));
    } else {
        writer.WriteInt32Raw(value);
    }
}

void WriteVersionedReal(ValueWriter &writer, double value)
{
    // Six raw bytes without a tag, or a tag and ten bytes; ReadVersionedReal tells them apart by
    // its version argument alone.
    if (writer.Format().RealWidth == 6) {
        uint8_t b[6];
        DoubleToReal48(value, b);
        writer.Write(b, 6);
    } else {
        writer.WriteFloat(value);
    }
}

// ---- TFileHeader ----

TFileHeader::TFileHeader(uint8_t kind, uint16_t type) : FileKind(kind), HeaderType(type)
{
    switch (type) {
    case 2: VersionBlock = DefaultVersionTable2; break;
    case 3: VersionBlock = DefaultVersionTable3; break;
    case 4:
    case 5: VersionBlock = CurrentVersionTable; break;
    default: break;
    }
}

namespace {

constexpr uint16_t NewestHeaderType = 5;

} // namespace

TFileHeader::TFileHeader(ValueReader &reader, uint8_t expectedKind) : TFileHeader(reader, &expectedKind) {}

TFileHeader::TFileHeader(ValueReader &reader) : TFileHeader(reader, nullptr) {}

TFileHeader::TFileHeader(ValueReader &reader, const uint8_t *expectedKind)
{
    const uint16_t leading = reader.ReadWord();   // checked by the loaders that peek first
    if (expectedKind && leading != FileHeaderMagic)
        throw EInvalidValue();
    FileKind = reader.ReadByte();
    if (expectedKind && FileKind != *expectedKind)
        throw EInvalidValue();
    HeaderType = reader.ReadWord();
    if (HeaderType < 1 || HeaderType > NewestHeaderType)
        throw EInvalidValue();
    TFileFormat &format = reader.Format();
    // The narrow widths hold for header types 1 and 2; the newer types widen them once the header
    // has been read.
    format.IntWidth = 2;
    format.RealWidth = 6;
    format.HeaderType = HeaderType;
    // Type 1 ends after a 31-byte name. It brings no version table, so the header takes over the
    // one the format already holds.
    if (HeaderType == 1) {
        Name = ReadCharArray(reader, 31);
        Comment.clear();
        VersionBlock = format.Versions;
        return;
    }
    if (HeaderType == 2) {
        Name = ReadCharArray(reader, 51);
        Comment = ReadCharArray(reader, 201);
    } else {
        Name = reader.ReadString();
        Comment = reader.ReadString();
    }
    reader.Read(ReservedBlock.data(), ReservedBlock.size());
    reader.Read(VersionBlock.data(), VersionBlock.size());
    std::copy_n(VersionBlock.begin(), 33, format.Versions.begin());
    if (HeaderType != 2) {
        format.IntWidth = 4;
        format.RealWidth = 8;
    }
}

// StringFormat is not set here and must fit HeaderType beforehand: the reading constructor expects
// fixed fields of 51 and 201 bytes for type 2, but tagged strings from type 3 on. RealWidth is
// likewise left as the caller set it.
void TFileHeader::WriteTo(ValueWriter &writer)
{
    TFileFormat &format = writer.Format();
    uint8_t e10 = 2, e18 = 0, e19 = 0;
    format.IntWidth = 2;
    if (HeaderType == 3 || HeaderType == 4) {
        e10 = 3, e18 = 2;
        format.IntWidth = 4;
    } else if (HeaderType == 5) {
        e10 = 4, e18 = 2;
        format.IntWidth = 4;
    }
    // Both tables get the same three entries, so the block written to the file agrees with the
    // format that later fields of this writer follow.
    for (TVersionTable *table : {&format.Versions, &VersionBlock}) {
        (*table)[10] = e10;
        (*table)[18] = e18;
        (*table)[19] = e19;
    }
    writer.WriteWord(FileHeaderMagic);
    writer.WriteByte(FileKind);
    writer.WriteWord(HeaderType);
    WriteFormatString(writer, Name, 51);
    WriteFormatString(writer, Comment, 201);
    writer.Write(ReservedBlock.data(), ReservedBlock.size());
    writer.Write(VersionBlock.data(), VersionBlock.size());
}

void ReadRecordTag(ValueReader &reader, uint16_t expected)
{
    if (reader.ReadWord() != expected)
        throw EInvalidValue();
}

void CheckItemCount(ValueReader &reader, int64_t count, int64_t minItemBytes)
{
    if (count < 0)
        throw EInvalidValue();
    // Dividing avoids the overflow that count times minItemBytes could bring. With 100 bytes left
    // and 8 per item, 12 items pass and 13 fail; a minimum below 1 counts as 1.
    if (count > reader.Remaining() / std::max<int64_t>(minItemBytes, 1))
        throw EReadError();
}

bool PeekFileHeader(ValueReader &reader)
{
    const int64_t start = reader.Position();
    // Too short a rest answers false here, where ReadWord would throw.
    if (reader.Remaining() < 2)
        return false;
    const uint16_t word = reader.ReadWord();
    // Moves back, so the header can be read from its first byte whatever the answer.
    reader.SetPosition(start);
    return word == FileHeaderMagic;
}
