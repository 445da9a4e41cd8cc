/*
 * Keeps a device's catalogue in three layers: a list of families, the family with its name,
 * symbol, type and flags, and the family's entries. The family type steers most of the work: it
 * picks the class built from binary data, filters what is written, and decides which additions and
 * lookups apply. Reading and writing descend from list to family to entry, either as binary
 * records or as tagged text lines. The text readers share one line index, which a family leaves on
 * its closing tag or at the end of the lines.
 */
#include "song/instruments/instrfamily.h"

#include "foundation/fieldtable.h"
#include "foundation/midibytes.h"
#include "foundation/textfuncs.h"
#include "platform/resources/symbolres.h"
#include "song/instruments/instrcontrol.h"
#include "song/instruments/instrdef.h"
#include "song/instruments/instrsysex.h"
#include "song/instruments/instrument.h"
#include "song/instruments/waves.h"

#include <algorithm>

bool EntryFitsType(const TInstrItem &entry, uint8_t famType)
{
    // The class is tested at run time because a list can hold entries that do not match its
    // family's type; the text reader adds whatever it finds. Numbers without a type, such as 5 and
    // 7, fit nothing.
    switch (famType) {
    case ftMelodic:
    case ftDrums: return dynamic_cast<const TInstrument *>(&entry) != nullptr;
    case ftControllers: return dynamic_cast<const TController *>(&entry) != nullptr;
    case ftSysex: return dynamic_cast<const TSysex *>(&entry) != nullptr;
    case ftWaves: return dynamic_cast<const TWave *>(&entry) != nullptr;
    case ftCombiControllers: return dynamic_cast<const TCombiControl *>(&entry) != nullptr;
    default: return false;
    }
}

// ---- TInstrList ----

namespace {

std::unique_ptr<TInstrItem> CopyEntry(const TInstrItem &entry)
{
    if (auto *instr = dynamic_cast<const TInstrument *>(&entry))
        return TInstrument::CreateCopy(*instr);
    if (auto *ctrl = dynamic_cast<const TController *>(&entry))
        return TController::CreateCopy(*ctrl);
    if (auto *sysex = dynamic_cast<const TSysex *>(&entry))
        return TSysex::CreateCopy(*sysex);
    if (auto *combi = dynamic_cast<const TCombiControl *>(&entry))
        return TCombiControl::CreateCopy(*combi);
    return nullptr;   // wave entries are not copied
}

std::unique_ptr<TInstrItem> ReadEntry(ValueReader &reader, uint8_t famType)
{
    switch (famType) {
    case ftMelodic:
    case ftDrums: return TInstrument::CreateFromReader(reader);
    case ftControllers: return TController::CreateFromReader(reader);
    case ftSysex: return TSysex::CreateFromReader(reader);
    case ftWaves: return TWave::CreateFromReader(reader);
    case ftCombiControllers: return TCombiControl::CreateFromReader(reader);
    default: return nullptr;
    }
}

// The types whose entries have a written form.
bool TypeIsWritten(uint8_t famType)
{
    // Relies on the written types being numbered 1 to 4 without a gap; waves (6) and combined
    // controllers (8) fall outside.
    return famType >= ftMelodic && famType <= ftSysex;
}

// The keys of the text form; the binary form holds the entries between the
// type and the flags.
using Fam = TInstrFamily;
// A FamType outside 0 to 8 is ignored, so a family read from text keeps the melodic type it was
// created with. A 5 passes the range but matches no entry class, and such a family is written with
// an empty list.
constexpr TField<Fam> FamilyKeys[] = {
    {"FamName=", &Fam::FamName, {.Binary = fbNone, .Always = true}},
    {"FamSymId=", &Fam::FamSymId, {.Binary = fbNone, .Always = true}},
    {"FamType=", &Fam::FamType, {.Binary = fbNone, .Range = frKeep, .Min = 0, .Max = FamTypeLimit - 1, .Always = true}},
    {"FamFlags=", &Fam::FamFlags, {.Binary = fbNone, .Range = frThrow}},
};

} // namespace

void TInstrList::CopyFrom(const TInstrList &source)
{
    for (int i = 0; i < source.Count(); ++i)
        if (auto copy = CopyEntry(*source.Entry(i)))
            Add(std::move(copy));
}

void TInstrList::ReadEntries(ValueReader &reader, uint8_t famType)
{
    const TWoxList header(reader);
    for (int i = 0; i < header.StoredCount; ++i) {
        // The type decides how an entry's bytes are parsed, so it must come from the same family
        // record. For an unknown type the loop stops with the reader just behind the list header.
        auto entry = ReadEntry(reader, famType);
        if (!entry)
            break;   // a type without entries reads nothing per entry
        Add(std::move(entry));
    }
}

void TInstrList::WriteTo(ValueWriter &writer, uint8_t famType) const
{
    // The entries are gathered first because the header in front of them carries their count, as a
    // 16-bit number. More than 65535 throws before this list has written anything. Types without a
    // written form still get a header with count 0, so the reader finds a list in every family.
    std::vector<const TInstrItem *> written;
    if (TypeIsWritten(famType))
        for (int i = 0; i < Count(); ++i)
            if (EntryFitsType(*Entry(i), famType))
                written.push_back(Entry(i));
    if (written.size() > 0xFFFF)
        throw ERangeError(TooManyEntriesText(written.size()));
    WriteHeaderCount(writer, uint16_t(written.size()));
    for (const TInstrItem *entry : written) {
        if (auto *instr = dynamic_cast<const TInstrument *>(entry))
            instr->WriteTo(writer);
        else if (auto *ctrl = dynamic_cast<const TController *>(entry))
            ctrl->WriteTo(writer);
        else if (auto *sysex = dynamic_cast<const TSysex *>(entry))
            sysex->WriteTo(writer);
    }
}

void TInstrList::WriteText(std::vector<std::string> &lines, const std::string &indent, uint8_t famType) const
{
    if (!TypeIsWritten(famType))
        return;
    for (int i = 0; i < Count(); ++i) {
        const TInstrItem *entry = Entry(i);
        if (!EntryFitsType(*entry, famType))
            continue;
        if (auto *instr = dynamic_cast<const TInstrument *>(entry))
            instr->WriteText(lines, indent);
        else if (auto *ctrl = dynamic_cast<const TController *>(entry))
            ctrl->WriteText(lines, indent);
        else if (auto *sysex = dynamic_cast<const TSysex *>(entry))
            sysex->WriteText(lines, indent);
    }
}

// ---- TInstrFamily ----

TInstrFamily::TInstrFamily(std::string name, int32_t symbolId, uint8_t famType)
    : FamName(std::move(name)), FamSymId(symbolId), FamType(famType)
{
}

std::unique_ptr<TInstrFamily> TInstrFamily::CreateCopy(const TInstrFamily &source)
{
    auto family = std::make_unique<TInstrFamily>(source.FamName, source.FamSymId, source.FamType);
    family->FamFlags = source.FamFlags;
    // A wave family therefore copies to one with the same name, symbol, type and flags but no
    // entries.
    family->Items.CopyFrom(source.Items);
    return family;
}

int TInstrFamily::FindByName(std::string_view name, TInstrItem **entry) const
{
    for (int i = 0; i < Count(); ++i)
        if (Items.Entry(i)->ItemName() == name) {
            if (entry)
                *entry = Items.Entry(i);
            return i;
        }
    if (entry)
        *entry = nullptr;
    return -1;
}

int TInstrFamily::FindByKey(uint8_t key, TInstrObj **entry) const
{
    // Entries that are not a TInstrObj have no key and are passed over, yet they still count in
    // the index returned.
    for (int i = 0; i < Count(); ++i)
        if (auto *keyed = dynamic_cast<TInstrObj *>(Items.Entry(i)); keyed && keyed->KeyNr == key) {
            if (entry)
                *entry = keyed;
            return i;
        }
    if (entry)
        *entry = nullptr;
    return -1;
}

TController *TInstrFamily::FindController(uint8_t number) const
{
    if (FamType != ftControllers)
        return nullptr;
    for (int i = 0; i < Count(); ++i)
        if (auto *ctrl = dynamic_cast<TController *>(Items.Entry(i)); ctrl && ctrl->CtrlNr == number)
            return ctrl;
    return nullptr;
}

TInstrItem *TInstrFamily::GetItem(int index) const
{
    return index >= 0 && index < Count() ? Items.Entry(index) : nullptr;
}

TInstrument *TInstrFamily::GetInstrument(int index) const
{
    return dynamic_cast<TInstrument *>(GetItem(index));
}

TInstrument *TInstrFamily::FindInstrument(std::string_view name) const
{
    TInstrItem *entry = nullptr;
    // FindByName sets entry to nullptr on failure, and the cast passes that on. Only the first
    // entry of the name counts: if it is no instrument, the result is nullptr even when an
    // instrument of that name follows.
    FindByName(name, &entry);
    return dynamic_cast<TInstrument *>(entry);
}

std::unique_ptr<TInstrDef> TInstrFamily::FindByProgram(uint8_t program, uint8_t bankMsb, uint8_t bankLsb) const
{
    for (int i = 0; i < Count(); ++i) {
        const TInstrument *instr = GetInstrument(i);
        // Program and both bank bytes must match, and the earliest such instrument wins. The
        // result holds names instead of a pointer to the instrument, and the caller owns it.
        if (instr && instr->PatchNr == program && instr->BankMsb() == bankMsb && instr->BankLsb() == bankLsb)
            return TInstrDef::Create(std::string(), FamName, instr->Name);
    }
    return nullptr;
}

uint8_t TInstrFamily::NextKeyNr() const
{
    // Starting at -1 lets a family without keyed entries give 0. Keys 36 and 40 give 41; gaps
    // below the highest are not filled. From 127, the top MIDI key, the highest key itself comes
    // back, so a new entry can then share a key.
    int highest = -1;
    for (int i = 0; i < Count(); ++i)
        if (auto *keyed = dynamic_cast<const TInstrObj *>(Items.Entry(i)))
            highest = std::max<int>(highest, keyed->KeyNr);
    if (highest < 0)
        return 0;
    return highest >= 127 ? uint8_t(highest) : uint8_t(highest + 1);
}

int TInstrFamily::AddInstrumentCopy(std::string name, const TInstrument *templ, TInstrument **added)
{
    if (added)
        *added = nullptr;
    if (!templ || (FamType != ftMelodic && FamType != ftDrums))
        return -1;
    auto instr = std::make_unique<TInstrument>(std::move(name), templ->PatchNr, templ->KeyNr, templ->BankNr, templ->Vol);
    // The pointer is taken before the move empties instr; the object stays in place and belongs to
    // the list afterwards.
    if (added)
        *added = instr.get();
    Items.Add(std::move(instr));
    return Count() - 1;
}

int TInstrFamily::AddNew(std::string name, TInstrItem **added)
{
    if (added)
        *added = nullptr;
    if (FindByName(name) >= 0)
        return -1;
    std::unique_ptr<TInstrItem> entry;
    switch (FamType) {
    case ftMelodic: entry = std::make_unique<TInstrument>(std::move(name), 0, 0, 0, 0); break;
    case ftDrums: entry = std::make_unique<TInstrument>(std::move(name), 0, NextKeyNr(), 0, 0); break;
    case ftWaves: entry = std::make_unique<TWave>(std::move(name), NextKeyNr()); break;
    default: return -1;
    }
    if (added)
        *added = entry.get();
    Items.Add(std::move(entry));
    return Count() - 1;
}

int TInstrFamily::RemoveItem(const TInstrItem *entry)
{
    for (int i = 0; i < Count(); ++i)
        if (Items.Entry(i) == entry) {
            Items.DeleteItem(i);
            // Count() has already dropped by one here. Removing index 1 of 4 gives 1, now the
            // following entry; removing index 3 gives 2, the new last one. Removing the only entry
            // gives -1, the same value as for an absent entry.
            return i < Count() ? i : i - 1;
        }
    return -1;
}

int32_t TInstrFamily::GetDrumBank() const
{
    const TInstrument *first = GetInstrument(0);
    return first ? first->BankNr : 255;
}

int32_t TInstrFamily::GetDrumProgram() const
{
    const TInstrument *first = GetInstrument(0);
    return first ? first->PatchNr : 255;
}

void TInstrFamily::SetDrumBank(uint16_t bank)
{
    // Only the first entry changes, the one GetDrumBank reads; the others keep their own bank. An
    // empty family stays as it is.
    if (TInstrument *first = GetInstrument(0))
        first->BankNr = bank;
}

void TInstrFamily::SetDrumProgram(uint8_t program)
{
    if (TInstrument *first = GetInstrument(0))
        first->PatchNr = program;
}

QImage TInstrFamily::CreateSymbolBitmap() const
{
    std::string name;
    // Each type has its own function from symbol number to picture name, so one number can mean
    // different pictures. A name without a bitmap gives a null image.
    switch (FamType) {
    case ftMelodic: name = FamSymbName(FamSymId); break;
    case ftDrums: name = DrumSymbName(FamSymId); break;
    case ftWaves: name = WaveFamSymbName(FamSymId); break;
    default: return QImage();
    }
    return HasSymbolBitmap(name) ? LoadSymbolBitmap(name) : QImage();
}

std::unique_ptr<TInstrFamily> TInstrFamily::CreateFromReader(ValueReader &reader)
{
    // The order is fixed and mirrors WriteTo: tag, name, type, symbol, entries, flags, six
    // reserved bytes. The type must be known before the entries can be parsed, and the reserved
    // bytes must be consumed so that the next family starts at its tag.
    ReadRecordTag(reader, RecordTag);
    std::string name = ReadItemString(reader);
    const uint8_t famType = reader.ReadByte();
    int32_t symbol = ReadFileWidthInt(reader);
    // Numbers above 16 are replaced: 17 becomes 12, while 16 stays. Negative numbers pass
    // unchanged.
    if (symbol > 16)
        symbol = 12;
    auto family = std::make_unique<TInstrFamily>(std::move(name), symbol, famType);
    family->Items.ReadEntries(reader, famType);
    family->FamFlags = reader.ReadWord();
    uint8_t reserved[6];
    reader.Read(reserved, sizeof reserved);
    return family;
}

void TInstrFamily::WriteTo(ValueWriter &writer) const
{
    writer.WriteWord(RecordTag);
    WriteItemString(writer, FamName);
    writer.WriteByte(FamType);
    WriteVersionedInt(writer, FamSymId);
    Items.WriteTo(writer, FamType);
    writer.WriteWord(FamFlags);
    const uint8_t reserved[6] = {};
    writer.Write(reserved, sizeof reserved);
}

std::unique_ptr<TInstrFamily> TInstrFamily::CreateFromText(const std::vector<std::string> &lines, int &index,
                                                           std::string_view closingTag)
{
    auto family = std::make_unique<TInstrFamily>(std::string(), 0, ftMelodic);
    for (; index < int(lines.size()); ++index) {
        const std::string &line = lines[size_t(index)];
        if (HasKey(line, closingTag))
            break;
        std::unique_ptr<TInstrItem> entry;
        if (HasKey(line, "<Instr>"))
            entry = TInstrument::CreateFromText(lines, index, "</Instr>");
        else if (HasKey(line, "<Ctrl>"))
            entry = TController::CreateFromText(lines, index, "</Ctrl>");
        else if (HasKey(line, "<Sysex>"))
            entry = TSysex::CreateFromText(lines, index, "</Sysex>");
        if (entry) {
            // Added whatever the family's type, since "FamType=" may come later in the text; the
            // writers leave out entries that do not fit.
            family->Items.Add(std::move(entry));
            // The entry's own reader has moved the shared index through its lines. Skipping the
            // key search keeps the entry's text from being taken for family keys, and the loop
            // then steps to the next line.
            continue;
        }
        ReadFieldKeys(line, *family, FamilyKeys);
    }
    return family;
}

void TInstrFamily::WriteText(std::vector<std::string> &lines, const std::string &indent) const
{
    const std::string key = indent + " ";
    lines.push_back(indent + "<Family>");
    WriteFieldKeys(lines, key, *this, FamilyKeys);
    Items.WriteText(lines, key, FamType);
    lines.push_back(indent + "</Family>");
}

// ---- TInstrFamilyList ----

void TInstrFamilyList::CopyFrom(const TInstrFamilyList &source)
{
    for (int i = 0; i < source.Count(); ++i)
        Add(TInstrFamily::CreateCopy(*source.Family(i)));
}

void TInstrFamilyList::ReadFamilies(ValueReader &reader)
{
    const TWoxList header(reader);
    // Every family record begins with a 16-bit tag, so two bytes is the size per family handed to
    // the check, before any family is built.
    CheckItemCount(reader, header.StoredCount, sizeof(uint16_t));
    for (int i = 0; i < header.StoredCount; ++i)
        Add(TInstrFamily::CreateFromReader(reader));
}

void TInstrFamilyList::WriteTo(ValueWriter &writer) const
{
    const bool withCombi = LibraryLevelWrite(writer) > 2;
    std::vector<const TInstrFamily *> written;
    for (int i = 0; i < Count(); ++i)
        if (withCombi || Family(i)->FamType != ftCombiControllers)
            written.push_back(Family(i));
    // Header and loop share the limit of 65535, so the count matches the records that follow;
    // families beyond it are left out.
    WriteHeaderCount(writer, uint16_t(std::min<size_t>(written.size(), 0xFFFF)));
    for (size_t i = 0; i < written.size() && i < 0xFFFF; ++i)
        written[i]->WriteTo(writer);
}

void TInstrFamilyList::ReadText(const std::vector<std::string> &lines, int &index, std::string_view closingTag)
{
    for (++index; index < int(lines.size()); ++index) {
        const std::string &line = lines[size_t(index)];
        if (HasKey(line, closingTag))
            return;
        if (HasKey(line, "<Family>")) {
            ++index;
            Add(TInstrFamily::CreateFromText(lines, index, "</Family>"));
            // Without a closing tag the family reader ends at the size of lines; returning here
            // keeps the loop from raising index past it.
            if (index >= int(lines.size()))
                return;
        }
    }
}

void TInstrFamilyList::WriteText(std::vector<std::string> &lines, const std::string &indent) const
{
    lines.push_back(indent + "<FamList>");
    for (int i = 0; i < Count(); ++i)
        Family(i)->WriteText(lines, indent + " ");
    lines.push_back(indent + "</FamList>");
}
