/*
 * Turns lines of the form name=type,template into meta-event templates and back, and moves their
 * named byte elements through binary records, tagged text and copies. Loading cuts a line at "="
 * and then at ",", and the template parser splits the rest into pairs of hex text and label, one
 * element per pair. From then on the elements are the data: saving rebuilds the template text from
 * them, so an edited element reaches the file without a change to the template string. A bad hex
 * part raises EConvertError, which the loader turns into a skipped line.
 */
#include "song/instruments/metalib.h"

#include "foundation/errors.h"
#include "foundation/fieldtable.h"
#include "foundation/midibytes.h"
#include "foundation/textfuncs.h"
#include "song/instruments/instritem.h"
#include "foundation/textfile.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

std::unique_ptr<TMetaLibrary> MetaLibrary;

namespace {

std::string HexByte(uint8_t value)
{
    // Two digits and the terminator; 10 gives "0A".
    char text[3];
    std::snprintf(text, sizeof text, "%02X", value);
    return text;
}

// The name's text form (left out while it is "Info") is written and read by hand.
using Info = TExtendetInfo;
// One table serves both the binary and the text form, so a changed row affects both. The defaults
// of 1 match the member initialisers of the class.
constexpr TField<Info> InfoFields[] = {
    {"", &Info::Name, {.Binary = fbVersioned, .Chars = 31}},
    {"Value=", &Info::Value, {.Range = frThrow}},
    {"Range=", &Info::Range, {.Range = frThrow, .Default = 1}},
    {"IsHex=", &Info::IsHex, {.Default = 1}},
};

} // namespace

// ---- TExtendetInfo ----

std::unique_ptr<TExtendetInfo> TExtendetInfo::CreateFromHex(std::string name, std::string_view hex, bool isHex,
                                                             uint8_t range)
{
    // Without this test the loop would not run and an empty text would pass as 0.
    if (hex.empty())
        throw EConvertError(NoIntegerText({}));
    uint8_t value = 0;
    for (char c : hex) {
        const int digit = HexDigitValue(c);
        if (digit < 0)
            throw EConvertError(NoIntegerText("$" + std::string(hex)));
        // "1FF" runs through 1 and 31 to 511, which is stored as 255.
        value = uint8_t(value * 16 + digit);   // only the low 8 bits are kept
    }
    auto info = std::make_unique<TExtendetInfo>();
    info->Name = std::move(name);
    info->Value = value;
    info->IsHex = isHex;
    info->Range = range;
    return info;
}

std::unique_ptr<TExtendetInfo> TExtendetInfo::CreateCopy(const TExtendetInfo &source)
{
    return std::make_unique<TExtendetInfo>(source);
}

std::unique_ptr<TExtendetInfo> TExtendetInfo::CreateFromReader(ValueReader &reader)
{
    ReadRecordTag(reader, RecordTag);
    auto info = std::make_unique<TExtendetInfo>();
    ReadFields(reader, *info, InfoFields);
    return info;
}

void TExtendetInfo::WriteTo(ValueWriter &writer) const
{
    writer.WriteWord(RecordTag);
    WriteFields(writer, *this, InfoFields);
}

std::unique_ptr<TExtendetInfo> TExtendetInfo::CreateFromText(const std::vector<std::string> &lines, int start)
{
    auto info = std::make_unique<TExtendetInfo>();
    for (int i = start; i >= 0 && i < int(lines.size()); ++i) {
        const std::string &line = lines[size_t(i)];
        // The start line holds "<ExtInfo>" itself, so only later lines may end the block this way.
        if (i > start && (HasKey(line, "<ExtInfo>") || HasKey(line, "</ExtInfoList>")))
            break;   // an unclosed block
        if (HasKey(line, "Name="))
            info->Name = Unquote(TextAfterFirst(line, "Name="));
        ReadFieldKeys(line, *info, InfoFields);
        // Tested after the keys, so values on the same line as the closing tag still count.
        if (HasKey(line, "</ExtInfo>"))
            break;
    }
    return info;
}

void TExtendetInfo::WriteText(std::vector<std::string> &lines, const std::string &indent) const
{
    lines.push_back(indent + "<ExtInfo>");
    // A new element already has this name, so reading restores it when the line is missing.
    if (Name != "Info")
        lines.push_back(indent + " Name=" + QuotedText(Name));
    WriteFieldKeys(lines, indent + " ", *this, InfoFields);
    lines.push_back(indent + "</ExtInfo>");
}

// Two independent settings share one number: 0 and 1 touch only IsHex, 2 and 3 only Range.
void TExtendetInfo::ApplyChoice(int choice)
{
    switch (choice) {
    case 0: IsHex = true; break;
    case 1: IsHex = false; break;
    case 2: Range = 1; break;
    case 3: Range = 5; break;
    default: break;
    }
}

// ---- TExtendetInfoList ----

std::unique_ptr<TExtendetInfoList> TExtendetInfoList::CreateCopy(const TExtendetInfoList &source)
{
    auto list = std::make_unique<TExtendetInfoList>();
    list->CopyElementsFrom(source);
    return list;
}

void TExtendetInfoList::CopyElementsFrom(const TExtendetInfoList &source)
{
    // Each element is duplicated, so the two lists share none; the copies go behind elements
    // already present.
    for (int i = 0; i < source.Count(); ++i)
        Append(TExtendetInfo::CreateCopy(*source.Element(i)));
}

std::unique_ptr<TExtendetInfoList> TExtendetInfoList::CreateFromReader(ValueReader &reader)
{
    auto list = std::make_unique<TExtendetInfoList>();
    list->ReadElements(reader);
    return list;
}

void TExtendetInfoList::ReadElements(ValueReader &reader)
{
    const TWoxList header(reader);
    // Two bytes, the size of the record tag, are the least that an element takes up in the data.
    CheckItemCount(reader, header.StoredCount, sizeof(uint16_t));
    for (int i = 0; i < header.StoredCount; ++i)
        Append(TExtendetInfo::CreateFromReader(reader));
}

void TExtendetInfoList::WriteTo(ValueWriter &writer) const
{
    TWoxList::WriteHeaderCount(writer, uint16_t(Count()));
    for (int i = 0; i < Count(); ++i)
        Element(i)->WriteTo(writer);
}

// The element parser gets index by value, so this loop still walks over the block's own lines
// afterwards. Without a closing tag, index ends at the number of lines.
void TExtendetInfoList::ReadText(const std::vector<std::string> &lines, int &index, std::string_view closingTag)
{
    for (; index < int(lines.size()); ++index) {
        const std::string &line = lines[size_t(index)];
        if (HasKey(line, closingTag))
            return;
        if (HasKey(line, "<ExtInfo>"))
            Append(TExtendetInfo::CreateFromText(lines, index));
    }
}

void TExtendetInfoList::WriteText(std::vector<std::string> &lines, const std::string &indent) const
{
    lines.push_back(indent + "<ExtInfoList>");
    for (int i = 0; i < Count(); ++i)
        Element(i)->WriteText(lines, indent + " ");
    lines.push_back(indent + "</ExtInfoList>");
}

// Values 240 and 5 give "F0 05"; an empty list gives an empty text.
std::string TExtendetInfoList::HexText() const
{
    std::string text;
    for (int i = 0; i < Count(); ++i) {
        if (i > 0)
            text += ' ';
        text += HexByte(Element(i)->Value);
    }
    return text;
}

void TExtendetInfoList::BuildHexText(TMetaEvent &event) const
{
    event.HexText = HexText();
}

// ---- TMetaEvent ----

std::unique_ptr<TMetaEvent> TMetaEvent::Create(std::string name, uint8_t type, std::string templateText)
{
    auto event = std::make_unique<TMetaEvent>();
    event->Name = std::move(name);
    event->MetaType = type;
    event->Template = std::move(templateText);
    // The order matters: parsing needs Template and fills the elements from which the hex text is
    // built. Later edits to the elements do not change HexText until BuildHexText runs again.
    event->ParseTemplate();
    event->Elements.BuildHexText(*event);
    return event;
}

// Each round takes the text before "[" as hex and the text up to the next "]" as label.
// "FF[MetaEvent]00[Length]" gives 255 "MetaEvent" and 0 "Length" and leaves Template empty. A text
// without "]" gives no elements and stays as it is.
void TMetaEvent::ParseTemplate()
{
    // Reads with a cursor: the template is cut once, at the end.
    size_t at = 0;
    bool openAhead = true;   // once no "[" is left, none is searched for again
    while (Template.find(']', at) != std::string::npos) {
        std::string hex;
        // With no "[" ahead hex stays empty, and CreateFromHex then throws, so "AB]" is no valid
        // template.
        const size_t open = openAhead ? Template.find('[', at) : std::string::npos;
        if (open != std::string::npos) {
            hex = Template.substr(at, open - at);
            at = open + 1;
        } else {
            openAhead = false;
        }
        const size_t close = Template.find(']', at);
        std::string label = Template.substr(at, close == std::string::npos ? std::string::npos : close - at);
        if (close != std::string::npos)
            at = close + 1;
        Elements.Append(TExtendetInfo::CreateFromHex(std::move(label), hex, true, 1));
    }
    Template.erase(0, at);
}

std::unique_ptr<TMetaEvent> TMetaEvent::CreateCopy(const TMetaEvent &source)
{
    auto event = std::make_unique<TMetaEvent>();
    event->Name = source.Name;
    event->MetaType = source.MetaType;
    for (int i = 0; i < source.Elements.Count(); ++i) {
        auto element = std::make_unique<TExtendetInfo>();
        element->Name = source.Elements.Element(i)->Name;
        element->Value = source.Elements.Element(i)->Value;
        event->Elements.Append(std::move(element));
    }
    return event;
}

void TMetaEvent::SetMetaType(uint8_t type)
{
    // The type is held in MetaType and in element 1, and Save writes both. With fewer than three
    // elements neither is changed.
    if (Elements.Count() < 3)
        return;
    MetaType = type;
    Elements.Element(1)->Value = type;
    Elements.Element(1)->Range = type;
}

int TMetaEvent::InsertElement(int index, std::unique_ptr<TExtendetInfo> &element)
{
    if (Elements.Count() == 0)
        return -1;
    // The new element goes behind the given index, but not among the first three elements and not
    // past the end. With five elements, index 0 gives 3, index 3 gives 4 and index 9 gives 5.
    const int position = std::min(std::max(index, 2) + 1, Elements.Count());
    Elements.Insert(position, std::move(element));
    return position;
}

int TMetaEvent::DeleteElement(int index)
{
    // Fewer than four elements means that there is no data byte to delete.
    if (Elements.Count() < 4)
        return -1;
    // Status, type and length have fixed places and stay; the unchanged index keeps the selection
    // where it was.
    if (index <= 2)
        return index;
    if (index >= Elements.Count())
        return -1;
    Elements.DeleteItem(index);
    // The element that moved up is selected next, or the new last one: of five elements, deleting
    // 3 returns 3 and deleting 4 returns 3.
    return index < Elements.Count() ? index : index - 1;
}

// The inverse of ParseTemplate, with every value as two upper-case digits: an element read from
// "5[a]" comes out as "05[a]".
std::string TMetaEvent::RebuildTemplate()
{
    Template.clear();
    for (int i = 0; i < Elements.Count(); ++i)
        Template += HexByte(Elements.Element(i)->Value) + "[" + Elements.Element(i)->Name + "]";
    return Template;
}

// ---- TMetaLibrary ----

TMetaLibrary::TMetaLibrary(std::string fileName) : FileName(std::move(fileName))
{
    if (PathKind(FileName) != TPathKind::Missing)
        Load();
}

std::unique_ptr<TMetaLibrary> TMetaLibrary::CreateCopy(const TMetaLibrary &source)
{
    auto library = std::make_unique<TMetaLibrary>(std::string());
    // Set only after construction, so that the constructor does not load the source's file in
    // addition to the copied templates.
    library->FileName = source.FileName;
    for (int i = 0; i < source.Count(); ++i)
        library->Events.Add(TMetaEvent::CreateCopy(*source.Event(i)));
    return library;
}

namespace {

// The type of a Metas.ini line: its digits, limited to 0..127; false when
// the text holds no digit.
bool ParseMetaType(const std::string &text, uint8_t &type)
{
    const std::string cleaned = CleanIntText(text);
    bool digits = false;
    for (char c : text)
        digits = digits || std::isdigit(static_cast<unsigned char>(c));
    if (!digits)
        return false;
    const bool negative = !cleaned.empty() && cleaned[0] == '-';
    int64_t value = 0;
    // Digits are ignored once the value is above 127, so it cannot overflow: "99999" stops at 999
    // and is then limited to 127. A negative number gives 0.
    for (char c : cleaned)
        if (std::isdigit(static_cast<unsigned char>(c)) && value <= 127)
            value = value * 10 + (c - '0');
    type = negative ? 0 : uint8_t(std::min<int64_t>(value, 127));
    return true;
}

} // namespace

void TMetaLibrary::Load()
{
    const std::vector<std::string> lines = ReadTextLines(FileName);
    int usable = 0, firstSkipped = 0;
    // Counted from 1, so that errors name the line as an editor shows it.
    for (size_t number = 1; number <= lines.size(); ++number) {
        std::string rest = lines[number - 1];
        if (rest.empty())
            continue;
        // A NUL byte marks a binary file, not a damaged line.
        if (rest.find('\0') != std::string::npos)
            ThrowAtLine<EInvalidValue>(FileName, int(number));
        // A line can be skipped in two places below; comparing the counter afterwards covers both.
        const int skippedBefore = SkippedLines;
        const std::string name = CutAtChar(rest, '=');
        const std::string typeText = CutAtChar(rest, ',');
        uint8_t type = 0;
        if (ParseMetaType(typeText, type)) {
            try {
                Events.Add(TMetaEvent::Create(name, type, rest));
            } catch (const EConvertError &) {
                // A bad hex part costs only its own line; the handler below instead empties the
                // library and passes the error on with its place.
                ++SkippedLines;
            } catch (const SonaviaError &) {
                Events.ClearItems();
                RethrowAtLine(FileName, int(number));
            }
        } else {
            ++SkippedLines;
        }
        if (SkippedLines == skippedBefore)
            ++usable;
        else if (firstSkipped == 0)
            firstSkipped = int(number);
    }
    // Lines of which none is a template: not a meta-event library.
    if (usable == 0 && firstSkipped != 0) {
        Events.ClearItems();
        ThrowAtLine<EInvalidValue>(FileName, firstSkipped);
    }
}

void TMetaLibrary::Save()
{
    std::vector<std::string> lines;
    for (int i = 0; i < Count(); ++i) {
        TMetaEvent &event = *Event(i);
        // The type is written in decimal, the template bytes in hex. Loading cuts the line at "=",
        // so a name must not contain that character.
        lines.push_back(event.Name + "=" + std::to_string(event.MetaType) + "," + event.RebuildTemplate());
    }
    WriteTextLines(FileName, lines);
}
