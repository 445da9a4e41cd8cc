#include "foundation/configfile.h"

#include "foundation/codepage.h"
#include "foundation/errors.h"

#include <QFile>

// ---- items ----

void TConfigBase::WriteTo(ValueWriter &writer) const
{
    writer.WriteByte(Kind);
    writer.WriteInteger(Id);
    WritePayload(writer);
}

std::unique_ptr<TConfigBase> TConfigBase::CreateFromReader(ValueReader &reader)
{
    const uint8_t kind = reader.ReadByte();
    if (kind < 1 || kind > 8)
        return nullptr;
    const int32_t id = reader.ReadInteger();
    switch (kind) {
    case 1: {
        int32_t v[4];
        for (auto &x : v)
            x = reader.ReadInteger();
        const bool max = reader.ReadBoolean();
        return std::make_unique<TConfigWindow>(id, v[0], v[1], v[2], v[3], max);
    }
    case 2: return std::make_unique<TConfigString>(id, reader.ReadString());
    case 3: return std::make_unique<TConfigInteger>(id, reader.ReadInteger());
    case 4: return std::make_unique<TConfigBoolean>(id, reader.ReadBoolean());
    case 5: return std::make_unique<TConfigReal>(id, reader.ReadFloat());
    case 6: return std::make_unique<TConfigLastFile>(id, reader.ReadString());
    case 7: return std::make_unique<TConfigDate>(id, reader.ReadDate());
    default: {
        TBoolArray value{};
        for (size_t k = 0; k < 8; ++k) {
            const uint32_t bits = uint32_t(reader.ReadInteger());
            for (size_t i = 0; i < 32; ++i)
                value[32 * k + i] = (bits >> i) & 1;
        }
        return std::make_unique<TConfigBoolArray>(id, value);
    }
    }
}

std::unique_ptr<TConfigBase> TConfigWindow::CreateCopy() const { return std::make_unique<TConfigWindow>(*this); }
std::unique_ptr<TConfigBase> TConfigString::CreateCopy() const { return std::make_unique<TConfigString>(*this); }
std::unique_ptr<TConfigBase> TConfigLastFile::CreateCopy() const { return std::make_unique<TConfigLastFile>(*this); }
std::unique_ptr<TConfigBase> TConfigInteger::CreateCopy() const { return std::make_unique<TConfigInteger>(*this); }
std::unique_ptr<TConfigBase> TConfigBoolean::CreateCopy() const { return std::make_unique<TConfigBoolean>(*this); }
std::unique_ptr<TConfigBase> TConfigReal::CreateCopy() const { return std::make_unique<TConfigReal>(*this); }
std::unique_ptr<TConfigBase> TConfigDate::CreateCopy() const { return std::make_unique<TConfigDate>(*this); }
std::unique_ptr<TConfigBase> TConfigBoolArray::CreateCopy() const { return std::make_unique<TConfigBoolArray>(*this); }

void TConfigWindow::WritePayload(ValueWriter &writer) const
{
    writer.WriteInteger(Left);
    writer.WriteInteger(Top);
    writer.WriteInteger(Width);
    writer.WriteInteger(Height);
    writer.WriteBoolean(Maximized);
}

void TConfigString::WritePayload(ValueWriter &writer) const { writer.WriteString(Value); }
void TConfigInteger::WritePayload(ValueWriter &writer) const { writer.WriteInteger(Value); }
void TConfigBoolean::WritePayload(ValueWriter &writer) const { writer.WriteBoolean(Value); }
void TConfigReal::WritePayload(ValueWriter &writer) const { writer.WriteFloat(Value); }
void TConfigDate::WritePayload(ValueWriter &writer) const { writer.WriteDate(Value); }

void TConfigBoolArray::WritePayload(ValueWriter &writer) const
{
    for (size_t k = 0; k < 8; ++k) {
        uint32_t bits = 0;
        for (size_t i = 0; i < 32; ++i)
            if (Value[32 * k + i])
                bits |= uint32_t(1) << i;
        writer.WriteInteger(int32_t(bits));
    }
}

// ---- the store ----

TConfigFile::TConfigFile(std::string path, int32_t version) : path_(std::move(path)), version_(version) {}

std::unique_ptr<TConfigFile> TConfigFile::CreateCopy(const TConfigFile &other)
{
    auto copy = std::make_unique<TConfigFile>(other.path_, other.version_);
    for (int i = 0; i < other.Count(); ++i) {
        const TConfigBase *item = other.Item(i);
        if (item->Kind >= 1 && item->Kind <= 7)
            copy->items_.Add(item->CreateCopy());
    }
    return copy;
}

void TConfigFile::AppendHeader()
{
    items_.Add(std::make_unique<TConfigInteger>(version_, 0));
}

// The first item must be the header; a store that was never loaded gets one.
void TConfigFile::EnsureHeader()
{
    const TConfigBase *first = items_.Count() > 0 ? Item(0) : nullptr;
    if (!first || first->Kind != 3 || first->Id != version_)
        items_.Insert(0, std::make_unique<TConfigInteger>(version_, 0));
}

void TConfigFile::Load()
{
    unreadable_ = false;
    if (PathKind(path_) == TPathKind::Missing) {
        items_.ClearItems();
        AppendHeader();
        return;
    }
    std::unique_ptr<TFileStream> stream;
    try {
        stream = std::make_unique<TFileStream>(path_, TFileStream::OpenRead);
    } catch (const SonaviaError &) {
        items_.ClearItems();
        AppendHeader();
        unreadable_ = true;
        throw;
    }
    LoadFrom(*stream);
}

void TConfigFile::LoadFrom(TStream &stream)
{
    items_.ClearItems();
    unreadable_ = false;
    ValueReader reader(stream);
    try {
        // The header item is an integer item: kind byte 3, version, count.
        if (reader.ReadByte() != 3)
            throw EInvalidValue();
        const int32_t fileVersion = reader.ReadInteger();
        const int32_t count = reader.ReadInteger();
        if (fileVersion != version_) {
            AppendHeader();
            return;
        }
        // An unknown kind byte is the shortest item.
        CheckItemCount(reader, count, 1);
        items_.Add(std::make_unique<TConfigInteger>(fileVersion, count));
        for (int32_t i = 0; i < count; ++i) {
            if (auto item = TConfigBase::CreateFromReader(reader))
                items_.Add(std::move(item));
        }
    } catch (const SonaviaError &) {
        // Nothing of a damaged file is kept; a store always starts with its header.
        items_.ClearItems();
        AppendHeader();
        unreadable_ = true;
        RethrowAtByte(path_, reader.Position());
    }
}

void TConfigFile::Save()
{
    if (items_.Count() == 0)
        return;
    if (unreadable_)
        throw EWriteError(ErrorText(1208, "Die Datei %1 wurde nicht überschrieben, weil sie nicht gelesen werden konnte.",
                                    CodePageToUtf8(path_)));
    EnsureHeader();
    static_cast<TConfigInteger *>(Item(0))->Value = items_.Count() - 1;
    TFileStream stream(path_, TFileStream::Create);
    ValueWriter writer(stream);
    for (int i = 0; i < items_.Count(); ++i)
        Item(i)->WriteTo(writer);
    writer.Flush();
    stream.Commit();
}

TConfigBase *TConfigFile::FindItem(int32_t id, uint8_t kind) const
{
    for (int i = 0; i < items_.Count(); ++i) {
        TConfigBase *item = Item(i);
        if (item->Id == id && item->Kind == kind)
            return item;
    }
    return nullptr;
}

// Window placement (kind 1)

void TConfigFile::AddWindow(int32_t id, int32_t l, int32_t t, int32_t w, int32_t h, bool max)
{
    items_.Add(std::make_unique<TConfigWindow>(id, l, t, w, h, max));
}

TConfigWindow *TConfigFile::GetWindow(int32_t id, int32_t l, int32_t t, int32_t w, int32_t h, bool max)
{
    if (auto *item = Find<TConfigWindow>(id, 1))
        return item;
    AddWindow(id, l, t, w, h, max);
    return static_cast<TConfigWindow *>(Item(items_.Count() - 1));
}

void TConfigFile::SetWindow(int32_t id, int32_t l, int32_t t, int32_t w, int32_t h, bool max)
{
    if (auto *item = Find<TConfigWindow>(id, 1)) {
        item->Left = l;
        item->Top = t;
        item->Width = w;
        item->Height = h;
        item->Maximized = max;
    } else {
        AddWindow(id, l, t, w, h, max);
    }
}

// Text (kind 2)

void TConfigFile::AddString(int32_t id, const std::string &v)
{
    items_.Add(std::make_unique<TConfigString>(id, v));
}

std::string TConfigFile::GetString(int32_t id, const std::string &def)
{
    if (auto *item = Find<TConfigString>(id, 2))
        return item->Value;
    AddString(id, def);
    return def;
}

void TConfigFile::SetString(int32_t id, const std::string &v)
{
    if (auto *item = Find<TConfigString>(id, 2))
        item->Value = v;
    else
        AddString(id, v);
}

char TConfigFile::GetChar(int32_t id, char def)
{
    auto *item = Find<TConfigString>(id, 2);
    if (!item) {
        AddString(id, std::string(1, def));
        return def;
    }
    if (item->Value.empty())
        item->Value = std::string(1, def);
    return item->Value[0];
}

void TConfigFile::SetChar(int32_t id, char v)
{
    SetString(id, std::string(1, v));
}

// Integer (kind 3)

void TConfigFile::AddInteger(int32_t id, int32_t v)
{
    items_.Add(std::make_unique<TConfigInteger>(id, v));
}

int32_t TConfigFile::GetInteger(int32_t id, int32_t def)
{
    if (auto *item = Find<TConfigInteger>(id, 3))
        return item->Value;
    AddInteger(id, def);
    return def;
}

void TConfigFile::SetInteger(int32_t id, int32_t v)
{
    if (auto *item = Find<TConfigInteger>(id, 3))
        item->Value = v;
    else
        AddInteger(id, v);
}

// Boolean (kind 4)

void TConfigFile::AddBoolean(int32_t id, bool v)
{
    items_.Add(std::make_unique<TConfigBoolean>(id, v));
}

bool TConfigFile::GetBoolean(int32_t id, bool def)
{
    if (auto *item = Find<TConfigBoolean>(id, 4))
        return item->Value;
    AddBoolean(id, def);
    return def;
}

void TConfigFile::SetBoolean(int32_t id, bool v)
{
    if (auto *item = Find<TConfigBoolean>(id, 4))
        item->Value = v;
    else
        AddBoolean(id, v);
}

// Real (kind 5)

void TConfigFile::AddReal(int32_t id, double v)
{
    items_.Add(std::make_unique<TConfigReal>(id, v));
}

double TConfigFile::GetReal(int32_t id, double def)
{
    if (auto *item = Find<TConfigReal>(id, 5))
        return item->Value;
    AddReal(id, def);
    return def;
}

void TConfigFile::SetReal(int32_t id, double v)
{
    if (auto *item = Find<TConfigReal>(id, 5))
        item->Value = v;
    else
        AddReal(id, v);
}

// Boolean array (kind 8)

void TConfigFile::AddBoolArray(int32_t id, const TBoolArray &v)
{
    items_.Add(std::make_unique<TConfigBoolArray>(id, v));
}

void TConfigFile::GetBoolArray(int32_t id, TBoolArray &inOut)
{
    if (auto *item = Find<TConfigBoolArray>(id, 8))
        inOut = item->Value;
    else
        AddBoolArray(id, inOut);
}

void TConfigFile::SetBoolArray(int32_t id, const TBoolArray &v)
{
    if (auto *item = Find<TConfigBoolArray>(id, 8))
        item->Value = v;
    else
        AddBoolArray(id, v);
}

// ---- free functions ----

void OpenConfigFile(std::unique_ptr<TConfigFile> &store, int32_t version, const std::string &folder,
                    const std::string &baseName, const std::string &extension)
{
    const std::string path = folder + baseName + extension;
    if (store && store->Path() == path)
        return;
    store = std::make_unique<TConfigFile>(path, version);
    store->Load();
}

void SaveConfigFile(TConfigFile *store)
{
    if (store)
        store->Save();
}
