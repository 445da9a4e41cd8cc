/*
 * Turns typed settings into the bytes of a store file and back, and looks them up by id and kind.
 * An item writes its kind byte and id and then a payload whose encoding its kind picks; reading
 * takes the same path backwards. The editable store holds its items in file order in a list, with
 * a hash index beside it, and its first item is a header whose id is the store's version and whose
 * value is the item count. The lookup-only store walks the same format but keeps just offsets of
 * strings into the file's bytes. Both must accept the same files, so a change to the format has to
 * reach both loading loops.
 */
#include "foundation/configfile.h"

#include "foundation/codepage.h"
#include "foundation/errors.h"
#include "foundation/fieldtable.h"


#include <algorithm>

// ---- items ----

namespace {

// The tagged encoding of each kind's value.
template <uint8_t K> struct TPayload;
template <> struct TPayload<2> {
    static std::string Read(ValueReader &reader) { return reader.ReadString(); }
    static void Write(ValueWriter &writer, const std::string &v) { writer.WriteString(v); }
};
template <> struct TPayload<3> {
    static int32_t Read(ValueReader &reader) { return reader.ReadInteger(); }
    static void Write(ValueWriter &writer, int32_t v) { writer.WriteInteger(v); }
};
template <> struct TPayload<4> {
    static bool Read(ValueReader &reader) { return reader.ReadBoolean(); }
    static void Write(ValueWriter &writer, bool v) { writer.WriteBoolean(v); }
};
template <> struct TPayload<5> {
    static double Read(ValueReader &reader) { return reader.ReadFloat(); }
    static void Write(ValueWriter &writer, double v) { writer.WriteFloat(v); }
};
// Kind 6 has the encoding of a string; only the kind byte tells the two apart in the file.
template <> struct TPayload<6> : TPayload<2> {};
template <> struct TPayload<7> {
    static double Read(ValueReader &reader) { return reader.ReadDate(); }
    static void Write(ValueWriter &writer, double v) { writer.WriteDate(v); }
};
// Element n is bit n % 32 of integer n / 32, lowest bit first: element 37 is bit 5 of the second
// integer.
template <> struct TPayload<8> {
    static TBoolArray Read(ValueReader &reader)
    {
        TBoolArray value{};
        for (size_t k = 0; k < 8; ++k) {
            const uint32_t bits = uint32_t(reader.ReadInteger());
            for (size_t i = 0; i < 32; ++i)
                value[32 * k + i] = (bits >> i) & 1;
        }
        return value;
    }
    static void Write(ValueWriter &writer, const TBoolArray &value)
    {
        for (size_t k = 0; k < 8; ++k) {
            uint32_t bits = 0;
            for (size_t i = 0; i < 32; ++i)
                if (value[32 * k + i])
                    bits |= uint32_t(1) << i;
            // The integer is signed in the file, so a set bit 31 makes it negative; the cast to
            // uint32_t in Read brings the same bits back.
            writer.WriteInteger(int32_t(bits));
        }
    }
};

using W = TConfigWindow;
constexpr TFieldRule Tagged = {.Binary = fbTagged};
// Reading and writing both go through this table, so its order is the order of the values in the
// file. Moving or inserting an entry makes existing files unreadable or swaps their values.
constexpr TField<W> WindowFields[] = {
    {"", &W::Left, Tagged}, {"", &W::Top, Tagged}, {"", &W::Width, Tagged}, {"", &W::Height, Tagged},
    {"", &W::Maximized, Tagged},
};

} // namespace

template <uint8_t K, class T>
std::unique_ptr<TConfigBase> TConfigItem<K, T>::CreateFromPayload(int32_t id, ValueReader &reader)
{
    return std::make_unique<TConfigItem>(id, TPayload<K>::Read(reader));
}

template <uint8_t K, class T> void TConfigItem<K, T>::WritePayload(ValueWriter &writer) const
{
    TPayload<K>::Write(writer, Value);
}

// The two members above are defined in this file alone, so each kind has to be instantiated here,
// after them, for other sources to link against it.
template class TConfigItem<2, std::string>;
template class TConfigItem<3, int32_t>;
template class TConfigItem<4, bool>;
template class TConfigItem<5, double>;
template class TConfigItem<6, std::string>;
template class TConfigItem<7, double>;
template class TConfigItem<8, TBoolArray>;

std::unique_ptr<TConfigBase> TConfigWindow::CreateCopy() const
{
    return std::make_unique<TConfigWindow>(*this);
}

// The cast is unchecked: other must be a window item. TakeItems ensures it by looking the target
// up under the other item's kind. The id stays as it is.
void TConfigWindow::AssignValue(const TConfigBase &other)
{
    const auto &window = static_cast<const TConfigWindow &>(other);
    Left = window.Left;
    Top = window.Top;
    Width = window.Width;
    Height = window.Height;
    Maximized = window.Maximized;
}

std::unique_ptr<TConfigBase> TConfigWindow::CreateFromPayload(int32_t id, ValueReader &reader)
{
    // The zeros are placeholders that ReadFields overwrites.
    auto window = std::make_unique<TConfigWindow>(id, 0, 0, 0, 0, false);
    ReadFields(reader, *window, WindowFields);
    return window;
}

void TConfigWindow::WritePayload(ValueWriter &writer) const
{
    WriteFields(writer, *this, WindowFields);
}

// CreateFromReader takes the parts in this order; the kind must come first because it decides how
// the payload is read.
void TConfigBase::WriteTo(ValueWriter &writer) const
{
    writer.WriteByte(Kind);
    writer.WriteInteger(Id);
    WritePayload(writer);
}

// The kind is used as an index without a check, so callers test for 1 to 8 first. The table must
// stay in the order of the kind bytes: kind 3 takes readers[2], the integer.
std::unique_ptr<TConfigBase> TConfigBase::CreateFromPayload(uint8_t kind, int32_t id, ValueReader &reader)
{
    using Read = std::unique_ptr<TConfigBase> (*)(int32_t, ValueReader &);
    static constexpr Read readers[] = {
        TConfigWindow::CreateFromPayload,  TConfigString::CreateFromPayload, TConfigInteger::CreateFromPayload,
        TConfigBoolean::CreateFromPayload, TConfigReal::CreateFromPayload,   TConfigLastFile::CreateFromPayload,
        TConfigDate::CreateFromPayload,    TConfigBoolArray::CreateFromPayload,
    };
    return readers[kind - 1](id, reader);
}

std::unique_ptr<TConfigBase> TConfigBase::CreateFromReader(ValueReader &reader)
{
    const uint8_t kind = reader.ReadByte();
    // The length of an unknown payload can't be known, so reading can't skip to the next item; the
    // caller has to give up on the stream.
    if (kind < 1 || kind > 8)
        return nullptr;
    const int32_t id = reader.ReadInteger();
    return CreateFromPayload(kind, id, reader);
}

// ---- the store ----

TConfigFile::TConfigFile(std::string path, int32_t version) : path_(std::move(path)), version_(version) {}

std::unique_ptr<TConfigFile> TConfigFile::CreateCopy(const TConfigFile &other)
{
    auto copy = std::make_unique<TConfigFile>(other.path_, other.version_);
    // AddItem builds the copy's own index, which points at the new objects and not at those of the
    // source.
    for (int i = 0; i < other.Count(); ++i)
        copy->AddItem(other.Item(i)->CreateCopy());
    return copy;
}

namespace {

// The item as it would stand in a file. Comparing these bytes lets TakeItems detect a changed
// value of any kind without a comparison per type.
std::vector<uint8_t> ItemBytes(const TConfigBase &item)
{
    TMemoryStream stream;
    {
        ValueWriter writer(stream);
        item.WriteTo(writer);
        // The bytes are taken from the stream, so what the writer still holds must reach it first.
        writer.Flush();
    }
    return stream.Bytes();
}

}  // namespace

std::vector<int32_t> TConfigFile::TakeItems(const TConfigFile &copy)
{
    std::vector<int32_t> changed;
    for (int i = 0; i < copy.Count(); ++i) {
        const TConfigBase &item = *copy.Item(i);
        if (i == 0 && item.Kind == TConfigInteger::ItemKind && item.Id == copy.version_)
            continue;   // the header counts the items; it is no setting
        TConfigBase *found = FindItem(item.Id, item.Kind);
        if (!found) {
            // Without this the first setting taken into an empty store would stand where the
            // header belongs.
            if (items_.Count() == 0)
                AppendHeader();
            AddItem(item.CreateCopy());
        } else if (ItemBytes(*found) != ItemBytes(item)) {
            // The value is changed inside the existing object, so the index and pointers handed
            // out earlier stay valid.
            found->AssignValue(item);
        } else {
            continue;
        }
        changed.push_back(item.Id);
    }
    // An id can be listed twice when items of two kinds changed under it. std::unique drops only
    // neighbours, hence the sort: 9, 4, 9 becomes 4, 9.
    std::sort(changed.begin(), changed.end());
    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
    return changed;
}

void TConfigFile::AppendHeader()
{
    // The count of 0 is provisional; Save sets the real one.
    AddItem(std::make_unique<TConfigInteger>(version_, 0));
}

// The first item must be the header; a store that was never loaded gets one.
void TConfigFile::EnsureHeader()
{
    const TConfigBase *first = items_.Count() > 0 ? Item(0) : nullptr;
    if (!first || first->Kind != 3 || first->Id != version_) {
        // AddItem would append at the end, and its try_emplace would leave an existing index entry
        // for this key in place. So the item is inserted and indexed by hand.
        items_.Insert(0, std::make_unique<TConfigInteger>(version_, 0));
        index_[Key(version_, TConfigInteger::ItemKind)] = Item(0);   // now the first of its key
    }
}

namespace {

// The smallest item: kind byte, an 8-bit id and a boolean.
constexpr int64_t SmallestItemBytes = 4;

// The header item, an integer item (kind byte 3, version, count): the count of
// the items that follow, or -1 for a store of another version.
int32_t ReadHeader(ValueReader &reader, int32_t version)
{
    if (reader.ReadByte() != 3)
        throw EInvalidValue();
    const int32_t fileVersion = reader.ReadInteger();
    const int32_t count = reader.ReadInteger();
    // The version is compared before the count is checked, so the count of another version's file
    // is never judged.
    if (fileVersion != version)
        return -1;
    CheckItemCount(reader, count, SmallestItemBytes);
    return count;
}

}  // namespace

void TConfigFile::Load()
{
    // A new attempt clears the mark of an earlier failure, so Save works again once a load
    // succeeds.
    unreadable_ = false;
    if (PathKind(path_) == TPathKind::Missing) {
        ClearAll();
        AppendHeader();
        return;
    }
    std::unique_ptr<TFileStream> stream;
    // Only the opening is guarded here, since LoadFrom deals with its own errors. The store is
    // brought to its header-only state before the error goes on, so a caller that catches it can
    // still use the store.
    try {
        stream = std::make_unique<TFileStream>(path_, TFileStream::OpenRead);
    } catch (const SonaviaError &) {
        ClearAll();
        AppendHeader();
        unreadable_ = true;
        throw;
    }
    LoadFrom(*stream);
}

void TConfigFile::LoadFrom(TStream &stream)
{
    ClearAll();
    unreadable_ = false;
    ValueReader reader(stream);
    try {
        const int32_t count = ReadHeader(reader, version_);
        // Another version is not damage: the store starts with its header alone and stays
        // saveable, so the next Save replaces that file.
        if (count < 0) {
            AppendHeader();
            return;
        }
        // One more than the count, for the header.
        index_.reserve(size_t(count) + 1);
        AddItem(std::make_unique<TConfigInteger>(version_, count));
        // Every item the header counts must be there, each of a known kind:
        // anything else is damage, however many items came before it.
        for (int32_t i = 0; i < count; ++i) {
            auto item = TConfigBase::CreateFromReader(reader);
            if (!item)
                throw EInvalidValue();
            AddItem(std::move(item));
        }
    } catch (const SonaviaError &) {
        // Nothing of a damaged file is kept; a store always starts with its header.
        ClearAll();
        AppendHeader();
        unreadable_ = true;
        // This throws, so the store must already be reset and marked. The reader is declared
        // outside the try block to keep its position available here.
        RethrowAtByte(path_, reader.Position());
    }
}

void TConfigFile::Save()
{
    // A store with no items at all, not even a header, leaves the disk untouched.
    if (items_.Count() == 0)
        return;
    if (unreadable_)
        throw EWriteError(ErrorText(1208, "Die Datei %1 wurde nicht überschrieben, weil sie nicht gelesen werden konnte.",
                                    CodePageToUtf8(path_)));
    EnsureHeader();
    // The header doesn't count itself: with three settings the list holds 4 items and the value is
    // 3. EnsureHeader has made sure that item 0 is an integer item, which the cast relies on.
    static_cast<TConfigInteger *>(Item(0))->Value = items_.Count() - 1;
    TFileStream stream(path_, TFileStream::Create);
    ValueWriter writer(stream);
    for (int i = 0; i < items_.Count(); ++i)
        Item(i)->WriteTo(writer);
    writer.Flush();
    // Commit comes last, after the flush, so a write error before it leaves the old file in place.
    stream.Commit();
}

// The store keeps ownership of the result, which is valid until the items are cleared, as both
// loading methods do. The same id under another kind is a different item.
TConfigBase *TConfigFile::FindItem(int32_t id, uint8_t kind) const
{
    const auto found = index_.find(Key(id, kind));
    return found == index_.end() ? nullptr : found->second;
}

void TConfigFile::AddItem(std::unique_ptr<TConfigBase> item)
{
    // The pointer is taken before the move, which empties item.
    TConfigBase *added = item.get();
    items_.Add(std::move(item));
    // try_emplace keeps an existing entry, so the first item of a key wins. A later duplicate
    // stays in the list and is saved, but lookups don't reach it.
    index_.try_emplace(Key(added->Id, added->Kind), added);
}

// List and index are emptied together; an index left behind would point at destroyed items.
void TConfigFile::ClearAll()
{
    items_.ClearItems();
    index_.clear();
}

// Reading can change the store: a missing item is added with the default, so the next Save writes
// it out. An item with this id but another kind counts as missing.
template <class Item> typename Item::ValueType TConfigFile::Get(int32_t id, const typename Item::ValueType &def)
{
    if (auto *item = Find<Item>(id))
        return item->Value;
    AddItem(std::make_unique<Item>(id, def));
    return def;
}

template <class Item> void TConfigFile::Set(int32_t id, const typename Item::ValueType &v)
{
    if (auto *item = Find<Item>(id))
        item->Value = v;
    else
        AddItem(std::make_unique<Item>(id, v));
}

// Window placement (kind 1)

void TConfigFile::AddWindow(int32_t id, int32_t l, int32_t t, int32_t w, int32_t h, bool max)
{
    AddItem(std::make_unique<TConfigWindow>(id, l, t, w, h, max));
}

// Hands out the stored item itself, so changes made through the pointer are changes to the store.
TConfigWindow *TConfigFile::GetWindow(int32_t id, int32_t l, int32_t t, int32_t w, int32_t h, bool max)
{
    if (auto *item = Find<TConfigWindow>(id))
        return item;
    AddWindow(id, l, t, w, h, max);
    // AddWindow has just appended the item, so it is the last one.
    return static_cast<TConfigWindow *>(Item(items_.Count() - 1));
}

void TConfigFile::SetWindow(int32_t id, int32_t l, int32_t t, int32_t w, int32_t h, bool max)
{
    if (auto *item = Find<TConfigWindow>(id))
        *item = TConfigWindow(id, l, t, w, h, max);
    else
        AddWindow(id, l, t, w, h, max);
}

// Values of one kind each

void TConfigFile::AddString(int32_t id, const std::string &v) { AddItem(std::make_unique<TConfigString>(id, v)); }
std::string TConfigFile::GetString(int32_t id, const std::string &def) { return Get<TConfigString>(id, def); }
void TConfigFile::SetString(int32_t id, const std::string &v) { Set<TConfigString>(id, v); }

// A character is kept as a string item. Of a longer string only the first byte is returned and the
// rest stays stored; an empty one is replaced by the default, so that Value[0] exists.
char TConfigFile::GetChar(int32_t id, char def)
{
    auto *item = Find<TConfigString>(id);
    if (!item) {
        AddString(id, std::string(1, def));
        return def;
    }
    if (item->Value.empty())
        item->Value = std::string(1, def);
    return item->Value[0];
}

void TConfigFile::SetChar(int32_t id, char v) { SetString(id, std::string(1, v)); }

void TConfigFile::AddInteger(int32_t id, int32_t v) { AddItem(std::make_unique<TConfigInteger>(id, v)); }
int32_t TConfigFile::GetInteger(int32_t id, int32_t def) { return Get<TConfigInteger>(id, def); }
void TConfigFile::SetInteger(int32_t id, int32_t v) { Set<TConfigInteger>(id, v); }

void TConfigFile::AddBoolean(int32_t id, bool v) { AddItem(std::make_unique<TConfigBoolean>(id, v)); }
bool TConfigFile::GetBoolean(int32_t id, bool def) { return Get<TConfigBoolean>(id, def); }
void TConfigFile::SetBoolean(int32_t id, bool v) { Set<TConfigBoolean>(id, v); }

void TConfigFile::AddReal(int32_t id, double v) { AddItem(std::make_unique<TConfigReal>(id, v)); }
double TConfigFile::GetReal(int32_t id, double def) { return Get<TConfigReal>(id, def); }
void TConfigFile::SetReal(int32_t id, double v) { Set<TConfigReal>(id, v); }

void TConfigFile::AddBoolArray(int32_t id, const TBoolArray &v)
{
    AddItem(std::make_unique<TConfigBoolArray>(id, v));
}
// The array passed in serves as the default and then receives the result.
void TConfigFile::GetBoolArray(int32_t id, TBoolArray &inOut) { inOut = Get<TConfigBoolArray>(id, inOut); }
void TConfigFile::SetBoolArray(int32_t id, const TBoolArray &v) { Set<TConfigBoolArray>(id, v); }

// ---- the string items for lookup ----

TConfigStrings::TConfigStrings(std::string path, int32_t version) : path_(std::move(path)), version_(version) {}

// Defined here because the header only declares TFileBytes, and unique_ptr needs the complete type
// to destroy it.
TConfigStrings::~TConfigStrings() = default;

void TConfigStrings::Load()
{
    // The old contents go first and the new ones are moved in only at the end, so an error in
    // between leaves nothing to find.
    file_.reset();
    index_.clear();
    if (PathKind(path_) == TPathKind::Missing)
        return;
    auto file = std::make_unique<TFileBytes>(path_, UINT32_MAX);   // offsets of 32 bits
    std::vector<std::pair<int32_t, uint32_t>> index;
    TByteViewStream stream(file->Bytes());
    ValueReader reader(stream);
    // Walks the items as TConfigFile::LoadFrom reads them.
    try {
        // For another version the count is -1, the loop doesn't run and the index stays empty.
        const int32_t count = ReadHeader(reader, version_);
        for (int32_t i = 0; i < count; ++i) {
            const uint8_t kind = reader.ReadByte();
            if (kind < 1 || kind > 8)
                throw EInvalidValue();
            const int32_t id = reader.ReadInteger();
            if (kind == TConfigString::ItemKind) {
                // The position is that of the encoded string just after the id, where Find starts
                // reading.
                index.emplace_back(id, uint32_t(reader.Position()));
                reader.SkipString();
            } else {
                // The item is dropped at once; it is built only to move the reader past the
                // payload and to meet the same damage as the store would.
                TConfigBase::CreateFromPayload(kind, id, reader);
            }
        }
    } catch (const SonaviaError &) {
        RethrowAtByte(path_, reader.Position());
    }
    // The first item of an id counts, as in the store.
    const auto byId = [](const auto &a, const auto &b) { return a.first < b.first; };
    const auto sameId = [](const auto &a, const auto &b) { return a.first == b.first; };
    // The sort must be stable: equal ids keep their file order, and std::unique then keeps the
    // first. Ids 7, 3, 7 at offsets 20, 40, 120 become 3 at 40 and 7 at 20.
    std::stable_sort(index.begin(), index.end(), byId);
    index.erase(std::unique(index.begin(), index.end(), sameId), index.end());
    index_ = std::move(index);
    file_ = std::move(file);
}

bool TConfigStrings::Find(int32_t id, std::string &value) const
{
    const auto found = std::lower_bound(index_.begin(), index_.end(), id,
                                        [](const auto &entry, int32_t key) { return entry.first < key; });
    // lower_bound gives the first id not below the one sought, which may be a larger one.
    if (found == index_.end() || found->first != id)
        return false;
    // An index entry exists only when file_ is set. Each call has its own stream and reader, so
    // lookups share no position.
    TByteViewStream stream(file_->Bytes());
    stream.Seek(found->second);
    ValueReader reader(stream);
    value = reader.ReadString();
    return true;
}

// ---- free functions ----

void OpenConfigFile(std::unique_ptr<TConfigFile> &store, int32_t version, const std::string &folder,
                    const std::string &baseName, const std::string &extension)
{
    const std::string path = folder + baseName + extension;
    // A store already on this path is kept with its unsaved changes and isn't read again.
    if (store && store->Path() == path)
        return;
    // The previous store is destroyed here without being saved. The new one is in place before
    // Load, so if that throws, the caller holds a store with its header alone.
    store = std::make_unique<TConfigFile>(path, version);
    store->Load();
}

void SaveConfigFile(TConfigFile *store)
{
    if (store)
        store->Save();
}
