/*
 * Builds, copies, names, reads and writes accompaniment styles as a tree: a style, its instruments
 * and their patterns. Reading and writing go down the tree in the same order, with field tables
 * for plain members and list headers for the children, so a change to a writer needs the same
 * change in its reader. The reader's version table selects the layout, while the writers put out
 * instruments, controllers and tempo every time. Counts, lengths and names are checked or cut
 * during reading. Pattern names are derived from the pattern's codes and time signatures from the
 * style's time code.
 */
#include "styles/model/ownstyle.h"

#include "foundation/errors.h"
#include "foundation/fieldtable.h"
#include "foundation/translate.h"
#include "song/listheader.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace {

// Each writer puts its tag in front of its record. The readers consume that word without comparing
// it, so a wrong tag goes unnoticed but a missing one would shift every field after it.
enum : uint16_t { OwnStyleTag = 250, OwnPatternTag = 252, OwnInstrTag = 256 };

constexpr TFieldRule OwnStyleName31 = {.Binary = fbVersioned, .Chars = 31};

using OwnPatternRec = TPattern;
// One table serves reading, writing and copying, so a member missing here is lost in all three.
// Notes and Controllers are not plain fields and are handled by hand beside each use.
constexpr TField<OwnPatternRec> PatternFields[] = {
    {"Name", &OwnPatternRec::Name, OwnStyleName31}, {"Kind", &OwnPatternRec::Kind},         {"SectionCode", &OwnPatternRec::SectionCode},
    {"DetailCode", &OwnPatternRec::DetailCode},   {"Reserved1", &OwnPatternRec::Reserved1}, {"Priority", &OwnPatternRec::Priority},
    {"Reserved2", &OwnPatternRec::Reserved2},
};

// The instrument record around its instrument reference.
using OwnInstrRec = TStyleInstr;
// The instrument's fields are split into two tables because the instrument reference stands
// between them in the record.
constexpr TField<OwnInstrRec> InstrNameFields[] = {
    {"Name", &OwnInstrRec::Name, {.Binary = fbVersioned}},
    {"GeneratorType", &OwnInstrRec::GeneratorType, {.Range = frThrow, .Min = 1, .Max = 4}},
};
constexpr TField<OwnInstrRec> InstrSettingFields[] = {
    {"Active", &OwnInstrRec::Active},
    {"Transpose", &OwnInstrRec::Transpose, {.Binary = fbFileInt}},
    {"Volume", &OwnInstrRec::Volume},
    {"SplitMode", &OwnInstrRec::SplitMode},
    {"Channel", &OwnInstrRec::Channel, {.Range = frThrow, .Min = 0, .Max = 15}},
};

using OwnStyleRec = TStyleObject;
// Numerator and Denominator are not stored; CreateFromReader derives them again from TimeCode.
constexpr TField<OwnStyleRec> StyleHeadFields[] = {
    {"Name", &OwnStyleRec::Name, OwnStyleName31},
    {"TimeCode", &OwnStyleRec::TimeCode},
    {"BeatStyle", &OwnStyleRec::BeatStyle},
};

// The smallest records a count in the file can announce: a pattern with
// empty lists and the shortest name form, an instrument with one of them.
constexpr int64_t MinOwnPatternBytes = 2 + 6 + 2 + 6;
// Tag 2, list header 6 and one smallest pattern of 16 make 24 bytes, so a count of 3 instruments
// needs at least 72 bytes left in the file.
constexpr int64_t MinOwnInstrBytes = 2 + 6 + MinOwnPatternBytes;
constexpr int MaxOwnInstrNameLength = 254;
// The characters the writer stores of a 31-byte name field.
constexpr size_t MaxOwnFieldNameLength = 30;

// A name read as the writer can write it back: up to its first NUL (the
// writer's fields end there) and no longer than its field.
void KeepStorableName(std::string &name, size_t limit)
{
    // The cut at the NUL comes before the length test, so a short name followed by padding loses
    // just the padding.
    if (const size_t nul = name.find('\0'); nul != std::string::npos)
        name.resize(nul);
    if (name.size() > limit)
        name.resize(limit);
}

// Reports the value, its field and the allowed range, and does not return. An empty pattern list,
// for example, is reported as value 0 of Patterns outside 1..65535.
[[noreturn]] void RefuseOwnStyleValue(const char *field, int64_t value, int64_t lo, int64_t hi)
{
    throw ERangeError(ErrorText(14198, "Wert %1 von %2 liegt außerhalb von %3", std::to_string(value), field,
                                std::to_string(lo) + ".." + std::to_string(hi)));
}

// The list header (count, count, 8); a count the bytes left cannot hold is
// refused, naming the list.
int ReadOwnListCount(ValueReader &reader, int64_t minItemBytes, const char *field)
{
    // Only the first of the three header words is used; the other two are read to bring the
    // position to the first item.
    const int count = reader.ReadWord();
    reader.ReadWord();
    reader.ReadWord();
    // The error is caught and thrown again to add the count and the list's name, which
    // CheckItemCount is not given.
    try {
        CheckItemCount(reader, count, minItemBytes);
    } catch (const EReadError &e) {
        throw EReadError(std::string(e.what()) + ": " +
                         ErrorText(14275, "%1 %2 reichen über das Dateiende", std::to_string(count), field));
    }
    return count;
}

std::vector<std::unique_ptr<TPattern>> ReadOwnPatternList(ValueReader &reader)
{
    const int count = ReadOwnListCount(reader, MinOwnPatternBytes, "Patterns");
    // An instrument keeps at least one pattern: the constructor creates one, and the drum pattern
    // search falls back to the first in the list.
    if (count == 0)
        RefuseOwnStyleValue("Patterns", count, 1, 0xFFFF);
    std::vector<std::unique_ptr<TPattern>> patterns;
    // The count comes from one word and has passed the check against the bytes left, so a damaged
    // file cannot ask for an unbounded reservation here.
    patterns.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        patterns.push_back(TPattern::CreateFromReader(reader));
    return patterns;
}

void WriteOwnPatternList(ValueWriter &writer, const std::vector<std::unique_ptr<TPattern>> &patterns)
{
    WriteListHeader(writer, int(patterns.size()));
    for (const auto &pattern : patterns)
        pattern->WriteTo(writer);
}

// An old string's length word, looked at before the string is read.
void CheckOwnNameLength(ValueReader &reader, const char *field)
{
    const int64_t start = reader.Position();
    const int length = reader.ReadWord();
    if (length > MaxOwnInstrNameLength)
        RefuseOwnStyleValue(field, length, 0, MaxOwnInstrNameLength);
    // The length word was only peeked at. The position goes back so that ReadFields finds the
    // whole string, length included.
    reader.SetPosition(start);
}

// The bar-rule fragments of kind-1 patterns, by DetailCode.
constexpr const char *OwnDrumRuleFragments[] = {"1,2,3--", "1,3,5--", "2,4,6--",  "4,8,12-", "5,9,13-",  "pPart--",
                                             "tPart---", "1inPart-", "fiC-",     "liC-",    "pFine--", "tFine---"};
// Indexed by the section code of a drum pattern, the same 0, 1 and 2 that ChooseDrumPattern
// searches for.
constexpr const char *OwnDrumSectionPrefixes[] = {"Intro-", "first-", "rep.-"};
constexpr const char *OwnHarmonySectionPrefixes[] = {"In-", "FL-", "Re-"};
// Indexed by the bar rule 0..4, the number BarRule gives for a bar.
constexpr const char *OwnHarmonyRuleFragments[] = {"1,2-", "1,3-", "2,4-", "4,8-", "5,9-"};

std::string OwnHarmonyPlaceFragment(uint8_t sectionCode)
{
    // Takes off the base of the section group: 0 below 20, 20 up to 39, 40 from there on. Code 23
    // gives rule 3 and so "4,8-"; code 46 gives 6, which is no rule and goes on to the switch.
    const int barRule = sectionCode >= 40 ? sectionCode - 40 : sectionCode < 20 ? sectionCode : sectionCode - 20;
    if (barRule >= 0 && barRule <= 4)
        return OwnHarmonyRuleFragments[barRule];
    // These are the codes for special places, which ChooseHarmonyPattern asks for by the same
    // numbers. Any other code, such as UnplacedSection, adds no text.
    switch (sectionCode) {
    case 5: case 25: case 45: return "A/B";
    case 6: case 26: case 46: return "tP-";
    case 27: case 47: return "liC-";
    case 28: return "pF-";
    case 29: return "tF-";
    default: return {};
    }
}

} // namespace

void LoadChordRhythmTexts(TChordRhythmTexts &texts)
{
    // The five texts have consecutive numbers, 9880 to 9884, in the order of the chord rhythm
    // codes.
    for (size_t i = 0; i < texts.size(); ++i)
        texts[i] = TranslateE(9880 + int32_t(i));
}

// Joins section, place or bar rule, chord rhythm and priority. Drum codes 0, 4 with priority 5
// give "Intro-5,9,13- 5"; harmony codes 23, 5 with priority 12 give "FL-4,8-1,3L-12".
std::string PatternName(uint8_t kind, uint8_t sectionCode, uint8_t detailCode, uint8_t priority,
                        const TChordRhythmTexts &rhythms)
{
    std::string name;
    if (kind == 1) {
        // Codes beyond a table add nothing, so an unplaced drum pattern has no section prefix.
        if (sectionCode < std::size(OwnDrumSectionPrefixes))
            name += OwnDrumSectionPrefixes[sectionCode];
        if (detailCode < std::size(OwnDrumRuleFragments))
            name += OwnDrumRuleFragments[detailCode];
    } else {
        // Harmony patterns get a prefix for every code: UnplacedSection is 10, below 20, and
        // therefore takes "In-".
        name += OwnHarmonySectionPrefixes[sectionCode >= 40 ? 2 : sectionCode < 20 ? 0 : 1];
        name += OwnHarmonyPlaceFragment(sectionCode);
        // The translated texts cover rhythms 0..4; rhythm 5 has a fixed text here, and higher
        // codes add none.
        if (detailCode < rhythms.size())
            name += rhythms[detailCode];
        else if (detailCode == 5)
            name += "1,3L-";
    }
    // A priority has at most three digits, so the buffer has room to spare. Single digits are
    // padded to two places.
    char number[8];
    std::snprintf(number, sizeof number, "%2u", unsigned(priority));
    return name + number;
}

void StyleTimeSignature(uint8_t timeCode, uint8_t &numerator, uint8_t &denominator)
{
    // The codes for eighths are the numerator plus 18, as 24 for 6/8. The gaps 22 and 26 are not
    // assigned and end in the default like any unknown code.
    switch (timeCode) {
    case 2: numerator = 2, denominator = 4; break;
    case 3: numerator = 3, denominator = 4; break;
    case 5: numerator = 5, denominator = 4; break;
    case 21: numerator = 3, denominator = 8; break;
    case 23: numerator = 5, denominator = 8; break;
    case 24: numerator = 6, denominator = 8; break;
    case 25: numerator = 7, denominator = 8; break;
    case 27: numerator = 9, denominator = 8; break;
    default: numerator = 4, denominator = 4; break;
    }
}

// ---- TPattern ----------------------------------------------------------------

TPattern::TPattern(uint8_t kind, uint8_t sectionCode, uint8_t detailCode, uint8_t reserved1, uint8_t priority,
                   const TChordRhythmTexts &rhythms)
{
    SetCodes(kind, sectionCode, detailCode, reserved1, priority, rhythms);
}

std::unique_ptr<TPattern> TPattern::CreateCopy(const TPattern &source)
{
    // The default constructor is private, which rules out std::make_unique here and in the other
    // factories.
    std::unique_ptr<TPattern> copy(new TPattern());
    CopyFields(*copy, source, TFields<TPattern>(PatternFields));
    copy->Notes.AppendCopies(source.Notes);
    copy->Controllers.AppendCopies(source.Controllers);
    return copy;
}

// Name follows the codes only through this call; assigning a code member directly leaves the old
// name standing. Reserved1 does not show in the name.
void TPattern::SetCodes(uint8_t kind, uint8_t sectionCode, uint8_t detailCode, uint8_t reserved1, uint8_t priority,
                        const TChordRhythmTexts &rhythms)
{
    Kind = kind;
    SectionCode = sectionCode;
    DetailCode = detailCode;
    Reserved1 = reserved1;
    Priority = priority;
    Name = PatternName(kind, sectionCode, detailCode, priority, rhythms);
}

std::unique_ptr<TPattern> TPattern::CreateFromReader(ValueReader &reader)
{
    std::unique_ptr<TPattern> pattern(new TPattern());
    reader.ReadWord();   // record tag, not checked
    pattern->Notes.ReadFrom(reader);
    // Older files have no controller list. Reading one anyway would take the pattern's fields for
    // a list header.
    if (reader.Format().Versions[1] > 1)
        pattern->Controllers.ReadFrom(reader);
    ReadFields(reader, *pattern, TFields<TPattern>(PatternFields));
    KeepStorableName(pattern->Name, MaxOwnFieldNameLength);
    // Kinds above 2 become harmony patterns. Kind 0 stays as read, and PatternName treats it as
    // harmony too.
    if (pattern->Kind > 2)
        pattern->Kind = 2;
    return pattern;
}

void TPattern::WriteTo(ValueWriter &writer)
{
    writer.WriteWord(OwnPatternTag);
    Notes.WriteTo(writer);
    // Written even when empty, so the file's version table must have a value above 1 in entry 1
    // for CreateFromReader to look for it.
    Controllers.WriteTo(writer);
    WriteFields(writer, *this, TFields<TPattern>(PatternFields));
}

// ---- TStyleInstr -------------------------------------------------------------

TStyleInstr::TStyleInstr(uint8_t firstPatternKind, std::string name, uint8_t generatorType,
                         std::unique_ptr<TInstrDef> instrument, bool active, int32_t transpose, uint8_t volume,
                         uint8_t channel, uint8_t splitMode, const TChordRhythmTexts &rhythms)
    : Name(std::move(name)), GeneratorType(generatorType), Instrument(std::move(instrument)), Active(active),
      Transpose(transpose), Volume(volume), Channel(channel), SplitMode(splitMode)
{
    // No pattern search asks for section 10. A new drum instrument still plays this pattern as the
    // last fallback, while a new harmony instrument finds none until a pattern is placed.
    Patterns.push_back(std::make_unique<TPattern>(firstPatternKind, UnplacedSection, 0, 0, 0, rhythms));
}

std::unique_ptr<TStyleInstr> TStyleInstr::CreateCopy(const TStyleInstr &source)
{
    std::unique_ptr<TStyleInstr> copy(new TStyleInstr());
    CopyFields(*copy, source, TFields<TStyleInstr>(InstrNameFields));
    CopyFields(*copy, source, TFields<TStyleInstr>(InstrSettingFields));
    // A missing instrument reference stays missing in the copy; WriteTo copes with null.
    copy->Instrument = source.Instrument ? TInstrDef::CreateCopy(*source.Instrument) : nullptr;
    for (const auto &pattern : source.Patterns)
        copy->Patterns.push_back(TPattern::CreateCopy(*pattern));
    return copy;
}

std::unique_ptr<TStyleInstr> TStyleInstr::CreateFromReader(ValueReader &reader)
{
    std::unique_ptr<TStyleInstr> instr(new TStyleInstr());
    reader.ReadWord();   // record tag, not checked
    instr->Patterns = ReadOwnPatternList(reader);
    // With version entry 18 at 0 the name starts with a length word, which is tested before
    // ReadFields acts on it.
    if (reader.Format().Versions[18] == 0)
        CheckOwnNameLength(reader, "Name");
    ReadFields(reader, *instr, TFields<TStyleInstr>(InstrNameFields));
    KeepStorableName(instr->Name, MaxOwnInstrNameLength);
    instr->Instrument = TInstrDef::CreateFromReader(reader);
    // The names inside the instrument reference are cut to the same 30 characters as pattern and
    // style names.
    for (std::string *name : {&instr->Instrument->DeviceName, &instr->Instrument->FamilyName,
                              &instr->Instrument->InstrName})
        KeepStorableName(*name, MaxOwnFieldNameLength);
    ReadFields(reader, *instr, TFields<TStyleInstr>(InstrSettingFields));
    return instr;
}

void TStyleInstr::WriteTo(ValueWriter &writer)
{
    writer.WriteWord(OwnInstrTag);
    WriteOwnPatternList(writer, Patterns);
    // The reference follows these fields and the settings come last, as CreateFromReader expects.
    // A null reference is written as a default TInstrDef, which keeps the record complete.
    WriteFields(writer, *this, TFields<TStyleInstr>(InstrNameFields));
    (Instrument ? *Instrument : TInstrDef()).WriteTo(writer);
    WriteFields(writer, *this, TFields<TStyleInstr>(InstrSettingFields));
}

// ---- TStyleObject ------------------------------------------------------------

TStyleObject::TStyleObject(std::string name, uint8_t timeCode, uint8_t beatStyle, const TChordRhythmTexts &rhythms)
    : Name(std::move(name)), TimeCode(timeCode), BeatStyle(beatStyle)
{
    // The signature is computed once; code that later assigns TimeCode has to derive it again.
    StyleTimeSignature(TimeCode, Numerator, Denominator);
    AddDefaultInstruments(rhythms);
}

// The members are listed by hand, so a new one has to be added here as well.
std::unique_ptr<TStyleObject> TStyleObject::CreateCopy(const TStyleObject &source)
{
    std::unique_ptr<TStyleObject> copy(new TStyleObject());
    copy->Name = source.Name;
    copy->TimeCode = source.TimeCode;
    copy->Numerator = source.Numerator;
    copy->Denominator = source.Denominator;
    copy->BeatStyle = source.BeatStyle;
    for (const auto &instr : source.Instruments)
        copy->Instruments.push_back(TStyleInstr::CreateCopy(*instr));
    copy->Tempo = source.Tempo;
    copy->FileName = source.FileName;
    return copy;
}

// Appends without clearing the list, so it belongs on a style that has no instruments yet.
void TStyleObject::AddDefaultInstruments(const TChordRhythmTexts &rhythms)
{
    struct Row {
        const char *name;
        uint8_t generator;
        bool drums, active;
        int32_t transpose;
        uint8_t channel, splitMode, kind;
    };
    // Columns follow Row: name, generator type, drums, active, transpose, channel, split mode,
    // pattern kind. The first three rows, active at the start, are also the ones a version 1 file
    // fills.
    static constexpr Row rows[] = {
        {"Drum  ", 1, true, true, 0, 9, 0, 1},   {"Bass  ", 2, false, true, -4, 0, 2, 2},
        {"Piano ", 4, false, true, 0, 1, 1, 2},  {"Instr1", 4, false, false, 0, 2, 0, 2},
        {"Instr2", 4, false, false, 0, 3, 0, 2},
    };
    for (const Row &r : rows)
        Instruments.push_back(std::make_unique<TStyleInstr>(
            r.kind, r.name, r.generator, r.drums ? TInstrDef::CreateDrums() : TInstrDef::CreatePiano(), r.active,
            r.transpose, uint8_t(100), r.channel, r.splitMode, rhythms));
}

std::unique_ptr<TStyleObject> TStyleObject::CreateFromReader(ValueReader &reader, const TChordRhythmTexts &rhythms)
{
    std::unique_ptr<TStyleObject> style(new TStyleObject());
    const TVersionTable &versions = reader.Format().Versions;
    reader.ReadWord();   // record tag, not checked
    ReadFields(reader, *style, TFields<TStyleObject>(StyleHeadFields));
    KeepStorableName(style->Name, MaxOwnFieldNameLength);
    if (versions[0] > 1) {
        const int count = ReadOwnListCount(reader, MinOwnInstrBytes, "Instruments");
        // The byte check lets a large file announce more instruments than a style may hold, so the
        // limit is tested separately.
        if (count > MaxStyleInstruments)
            RefuseOwnStyleValue("Instruments", count, 0, MaxStyleInstruments);
        for (int i = 0; i < count; ++i)
            style->Instruments.push_back(TStyleInstr::CreateFromReader(reader));
    } else {
        // Version 1 stored only the patterns of the first three default instruments.
        style->AddDefaultInstruments(rhythms);
        // The lists replace the default patterns of drum, bass and piano; the last two instruments
        // keep theirs and stay inactive.
        for (size_t i = 0; i < 3; ++i)
            style->Instruments[i]->Patterns = ReadOwnPatternList(reader);
    }
    // A file of wider integers holds a tempo the style file this program
    // writes (whose readers take two bytes) could not give back.
    style->Tempo = versions[0] > 2 ? std::clamp<int32_t>(ReadFileWidthInt(reader), INT16_MIN, INT16_MAX) : 120;
    // Has to come after the head fields, which bring in TimeCode.
    StyleTimeSignature(style->TimeCode, style->Numerator, style->Denominator);
    style->Origin = 1;
    return style;
}

void TStyleObject::WriteTo(ValueWriter &writer)
{
    writer.WriteWord(OwnStyleTag);
    WriteFields(writer, *this, TFields<TStyleObject>(StyleHeadFields));
    WriteListHeader(writer, int(Instruments.size()));
    for (const auto &instr : Instruments)
        instr->WriteTo(writer);
    // The tempo ends the record, and CreateFromReader takes it from there when version entry 0 is
    // above 2.
    writer.WriteInt32Raw(Tempo);
}

// A result of 0 does not prove that instrument 0 is active or exists, so check the list before
// indexing with it.
int TStyleObject::FirstActiveInstrument() const
{
    for (size_t i = 0; i < Instruments.size(); ++i)
        if (Instruments[i]->Active)
            return int(i);
    return 0;
}

int32_t TStyleObject::InstrumentTranspose(int index) const
{
    if (index < 0 || size_t(index) >= Instruments.size())
        return 0;
    return Instruments[size_t(index)]->Transpose;
}

void TStyleObject::CopyInstrumentKeyTable(int index, std::array<uint8_t, 128> &buffer) const
{
    // The buffer keeps its old contents in this case; the caller should fill it beforehand.
    if (index < 0 || size_t(index) >= Instruments.size())
        return;
    buffer = Instruments[size_t(index)]->KeyTable;
}
