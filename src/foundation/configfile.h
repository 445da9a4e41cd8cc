#pragma once
// The settings store: typed items keyed by integer ids, kept in a ".cfd"
// file. The settings file and the language files are instances of it.
#include "woxlist.h"

#include <array>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class TConfigBase : public TWoxObject {
public:
    TConfigBase(uint8_t kind, int32_t id) : Kind(kind), Id(id) {}
    virtual std::unique_ptr<TConfigBase> CreateCopy() const = 0;
    // Takes the value of an item of the same kind.
    virtual void AssignValue(const TConfigBase &other) = 0;
    virtual void WriteTo(ValueWriter &writer) const;   // kind byte, id, payload
    // Reads kind byte and id, then the payload; nullptr for an unknown kind byte.
    static std::unique_ptr<TConfigBase> CreateFromReader(ValueReader &reader);
    // The item of a kind byte from 1 to 8 and id whose payload comes next.
    static std::unique_ptr<TConfigBase> CreateFromPayload(uint8_t kind, int32_t id, ValueReader &reader);
    uint8_t Kind;
    int32_t Id;
protected:
    virtual void WritePayload(ValueWriter &writer) const = 0;
};

// Kind 1: a window's place and size.
class TConfigWindow : public TConfigBase {
public:
    static constexpr uint8_t ItemKind = 1;
    TConfigWindow(int32_t id, int32_t l, int32_t t, int32_t w, int32_t h, bool max)
        : TConfigBase(ItemKind, id), Left(l), Top(t), Width(w), Height(h), Maximized(max) {}
    std::unique_ptr<TConfigBase> CreateCopy() const override;
    void AssignValue(const TConfigBase &other) override;
    static std::unique_ptr<TConfigBase> CreateFromPayload(int32_t id, ValueReader &reader);
    int32_t Left, Top, Width, Height;
    bool Maximized;
protected:
    void WritePayload(ValueWriter &writer) const override;
};

// An item of one value: its kind byte chooses the tagged encoding of the
// value (configfile.cpp holds one per kind).
template <uint8_t K, class T> class TConfigItem : public TConfigBase {
public:
    static constexpr uint8_t ItemKind = K;
    using ValueType = T;
    TConfigItem(int32_t id, T v) : TConfigBase(K, id), Value(std::move(v)) {}
    std::unique_ptr<TConfigBase> CreateCopy() const override { return std::make_unique<TConfigItem>(*this); }
    void AssignValue(const TConfigBase &other) override { Value = static_cast<const TConfigItem &>(other).Value; }
    static std::unique_ptr<TConfigBase> CreateFromPayload(int32_t id, ValueReader &reader);
    T Value;
protected:
    void WritePayload(ValueWriter &writer) const override;
};

using TBoolArray = std::array<bool, 256>;

using TConfigString = TConfigItem<2, std::string>;
using TConfigInteger = TConfigItem<3, int32_t>;
using TConfigBoolean = TConfigItem<4, bool>;
using TConfigReal = TConfigItem<5, double>;
using TConfigLastFile = TConfigItem<6, std::string>;   // a file name, read, kept and written back unchanged
using TConfigDate = TConfigItem<7, double>;            // a date-time, read, kept and written back unchanged
using TConfigBoolArray = TConfigItem<8, TBoolArray>;   // 8 tagged integers of 32 bits each

class TConfigFile {
public:
    TConfigFile(std::string path, int32_t version);
    static std::unique_ptr<TConfigFile> CreateCopy(const TConfigFile &other);   // every item

    // A missing file gives the header alone. A file that cannot be read (a
    // folder, no access, not a store, fewer items than its header counts, an
    // item of an unknown kind, damage) leaves the header alone too, marks the
    // store Unreadable and throws an error naming the file and the byte
    // offset where reading stopped.
    void Load();
    void LoadFrom(TStream &stream);   // Load from an open stream
    // Write errors travel to the caller; the old file stays. A store whose
    // file could not be read is never saved over it (EWriteError).
    void Save();
    bool Unreadable() const { return unreadable_; }

    TConfigBase *FindItem(int32_t id, uint8_t kind) const;
    // Takes an edited copy's items in place, every kind: an item the store
    // lacks is added, one whose value differs takes the copy's value; items
    // the copy lacks stay. The ids that changed, ascending, each once.
    std::vector<int32_t> TakeItems(const TConfigFile &copy);

    void AddWindow(int32_t id, int32_t l, int32_t t, int32_t w, int32_t h, bool max);
    TConfigWindow *GetWindow(int32_t id, int32_t l, int32_t t, int32_t w, int32_t h, bool max);
    void SetWindow(int32_t id, int32_t l, int32_t t, int32_t w, int32_t h, bool max);

    void AddString(int32_t id, const std::string &v);
    std::string GetString(int32_t id, const std::string &def);
    void SetString(int32_t id, const std::string &v);
    char GetChar(int32_t id, char def);
    void SetChar(int32_t id, char v);

    void AddInteger(int32_t id, int32_t v);
    int32_t GetInteger(int32_t id, int32_t def);
    void SetInteger(int32_t id, int32_t v);

    void AddBoolean(int32_t id, bool v);
    bool GetBoolean(int32_t id, bool def);
    void SetBoolean(int32_t id, bool v);

    void AddReal(int32_t id, double v);
    double GetReal(int32_t id, double def);
    void SetReal(int32_t id, double v);

    void AddBoolArray(int32_t id, const TBoolArray &v);
    void GetBoolArray(int32_t id, TBoolArray &inOut);
    void SetBoolArray(int32_t id, const TBoolArray &v);

    const std::string &Path() const { return path_; }
    int32_t Version() const { return version_; }
    int Count() const { return items_.Count(); }
    TConfigBase *Item(int index) const { return items_.SharedItemAs<TConfigBase>(index); }
private:
    void AppendHeader();
    void EnsureHeader();
    template <class Item> Item *Find(int32_t id) const { return static_cast<Item *>(FindItem(id, Item::ItemKind)); }
    // Every change of the items goes through these, which keep the index.
    void AddItem(std::unique_ptr<TConfigBase> item);
    void ClearAll();
    static uint64_t Key(int32_t id, uint8_t kind) { return uint64_t(uint32_t(id)) << 8 | kind; }
    // The item's value; a missing item is added with the default.
    template <class Item> typename Item::ValueType Get(int32_t id, const typename Item::ValueType &def);
    template <class Item> void Set(int32_t id, const typename Item::ValueType &v);
    std::string path_;
    int32_t version_;
    TWoxList items_;
    // The first item of each id and kind: the settings are looked up far
    // more often than they change, and a store holds a few thousand.
    std::unordered_map<uint64_t, TConfigBase *> index_;
    bool unreadable_ = false;
};

class TFileBytes;

// The string items of a store's file, for lookup alone: the file stays one
// block, mapped from the system's cache, and the first string item of each id
// is found through an index of offsets, without an object per item. A file
// that TConfigFile::Load refuses is refused alike, with the same error, and
// then holds nothing; so does a missing file or one of another version.
class TConfigStrings {
public:
    TConfigStrings(std::string path, int32_t version);
    ~TConfigStrings();
    void Load();
    // The value of the first string item of id; false when there is none.
    bool Find(int32_t id, std::string &value) const;
private:
    std::string path_;
    int32_t version_;
    std::unique_ptr<TFileBytes> file_;
    std::vector<std::pair<int32_t, uint32_t>> index_;   // id and the offset of its value, by id
};

void OpenConfigFile(std::unique_ptr<TConfigFile> &store, int32_t version, const std::string &folder,
                    const std::string &baseName, const std::string &extension);
void SaveConfigFile(TConfigFile *store);
