/*
 * Keeps a system exclusive message in two shapes, the hex text and a list of byte elements, and
 * converts them to and from the binary, text and export forms. The constructor splits the text
 * into elements, as does reading older binary data, while newer binary data and text blocks bring
 * their own list. Afterwards the two are not synchronised: GetBytes and the placeholder checks use
 * the text, whereas inserting, deleting and copying values work on the elements.
 */
#include "song/instruments/instrsysex.h"

#include "foundation/errors.h"
#include "foundation/midibytes.h"
#include "foundation/textfuncs.h"

#include <algorithm>
#include <cstdio>

TSysex::TSysex(std::string name, std::string data) : SysexName(std::move(name)), SysexData(std::move(data))
{
    // Splits the member, because the parameter has already been moved from when the body runs.
    SplitIntoElements(SysexData);
}

std::unique_ptr<TSysex> TSysex::CreateCopy(const TSysex &source)
{
    // Built without data so that the constructor splits nothing. The elements are then taken from
    // the source's list, since a new split of its text would lose edits made to them.
    auto sysex = std::make_unique<TSysex>(source.SysexName, std::string());
    sysex->SysexData = source.SysexData;
    sysex->SysexFlag = source.SysexFlag;
    sysex->Elements.CopyElementsFrom(source.Elements);
    return sysex;
}

void TSysex::SplitIntoElements(std::string data)
{
    // A group that cannot be converted still yields an element, so later elements keep their
    // positions. IsHex tells the two cases apart: false for a placeholder, true for a damaged
    // group.
    auto element = [this](std::string_view hex) {
        std::unique_ptr<TExtendetInfo> info;
        try {
            info = TExtendetInfo::CreateFromHex("Info", hex, true, 1);
        } catch (const EConvertError &) {
            // A placeholder ("xx") is a variable byte; a damaged group reads as 0.
            info = std::make_unique<TExtendetInfo>();
            info->IsHex = hex.find_first_of("xX") == std::string_view::npos;
        }
        Elements.Append(std::move(info));
    };
    // Groups of two digits and a blank while a blank follows, then the rest.
    const std::string_view text(data);
    const size_t lastBlank = text.rfind(' ');
    size_t at = 0;
    // In "F0 43 F7" the last blank is at 5, so groups are taken at 0 and 3 and the rest from 6 is
    // F7. A trailing blank leaves no rest, and text without blanks is handed over as one group.
    while (lastBlank != std::string_view::npos && at <= lastBlank) {
        element(text.substr(at, 2));
        at += 3;
    }
    if (at < text.size())
        element(text.substr(at));
}

// Counts the letters from the first x on, stepping over blanks and stopping at another character:
// "F0 xx F7" has 2 and gives 7, "F0 xx xx F7" has 4 and gives 8. A placeholder starting with a
// capital X, or with another count, gives 0 although HasPlaceholder is true.
int TSysex::PlaceholderKind() const
{
    const size_t first = SysexData.find_first_of("xX");
    if (first == std::string::npos || SysexData[first] == 'X')
        return 0;
    int letters = 0;
    for (size_t i = first; i < SysexData.size(); ++i) {
        const char c = SysexData[i];
        if (c == 'x' || c == 'X')
            ++letters;
        else if (c != ' ')
            break;
    }
    return letters == 2 ? 7 : letters == 4 ? 8 : 0;
}

bool TSysex::HasPlaceholder() const
{
    return SysexData.find_first_of("xX") != std::string::npos;
}

std::vector<uint8_t> TSysex::GetBytes() const
{
    if (HasPlaceholder())
        return {};
    return SysExTextToBytes(SysexData);
}

int TSysex::InsertElement(int index, std::unique_ptr<TExtendetInfo> element)
{
    // With up to two elements index is ignored: the new one goes between the two, or to the end of
    // a shorter list. Otherwise it goes behind index: among 5 elements, index 2 gives position 3
    // and -1 gives the front.
    const int position = Elements.Count() <= 2 ? std::min(1, Elements.Count())
                                               : std::clamp(index + 1, 0, Elements.Count());
    Elements.Insert(position, std::move(element));
    return position;
}

int TSysex::DeleteElement(int index)
{
    // Two elements are the least that deletion leaves; a refusal returns -1. Otherwise the result
    // is a valid index near the gap: of 5 elements, deleting 2 returns 2, the follower, and
    // deleting 4 returns 3, the new last one.
    if (Elements.Count() <= 2 || index < 0 || index >= Elements.Count())
        return -1;
    Elements.DeleteItem(index);
    return index < Elements.Count() ? index : index - 1;
}

std::vector<uint8_t> TSysex::CopyValues() const
{
    std::vector<uint8_t> values;
    for (int i = 0; i < Elements.Count(); ++i)
        values.push_back(Elements.Element(i)->Value);
    return values;
}

void TSysex::ExportText(std::vector<std::string> &lines) const
{
    lines.push_back("<Sysex " + SysexName + ">");
    lines.push_back("Msg=" + SysexData);
    lines.push_back("Flags=" + std::to_string(SysexFlag));
    for (int i = 0; i < Elements.Count(); ++i) {
        const TExtendetInfo &e = *Elements.Element(i);
        // Room for two digits and the terminating zero. A value of 67 with IsHex set, range 1 and
        // the name Info becomes 43;1;+;Info; after the two leading blanks.
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", e.Value);
        lines.push_back(std::string("  ") + hex + ";" + (e.IsHex ? "1;" : "0;") + (e.Range == 1 ? "+;" : "+-;") +
                        e.Name + ";");
    }
    lines.push_back("</Sysex>");
    lines.push_back("");
}

std::unique_ptr<TSysex> TSysex::CreateFromReader(ValueReader &reader)
{
    ReadRecordTag(reader, RecordTag);
    auto sysex = std::make_unique<TSysex>(std::string(), std::string());
    sysex->SysexName = ReadItemString(reader);
    sysex->SysexData = ReadItemString(reader);
    sysex->SysexFlag = reader.ReadWord();
    if (CatalogueLevelRead(reader) >= 3) {
        sysex->Elements.ReadElements(reader);
    } else {
        // The number must still be consumed to keep the reader aligned with what follows; WriteTo
        // puts a 0 there below level 3.
        reader.ReadInt32Raw();   // no element list in older files
        sysex->SplitIntoElements(sysex->SysexData);
    }
    return sysex;
}

void TSysex::WriteTo(ValueWriter &writer) const
{
    writer.WriteWord(RecordTag);
    WriteItemString(writer, SysexName);
    WriteItemString(writer, SysexData);
    writer.WriteWord(SysexFlag);
    if (LibraryLevelWrite(writer) >= 3)
        Elements.WriteTo(writer);
    else
        writer.WriteInt32Raw(0);
}

std::unique_ptr<TSysex> TSysex::CreateFromText(const std::vector<std::string> &lines, int &index,
                                               std::string_view closingTag)
{
    auto sysex = std::make_unique<TSysex>("Sysex", std::string());
    for (; index < int(lines.size()); ++index) {
        const std::string &line = lines[size_t(index)];
        if (HasKey(line, "<ExtInfoList>")) {
            sysex->Elements.ReadText(lines, index, "</ExtInfoList>");
            // A list without its closing tag uses up the lines. Leaving here keeps index at the
            // line count, where continue would push it one further.
            if (index >= int(lines.size()))
                break;
            continue;
        }
        if (HasKey(line, "SysexName="))
            sysex->SysexName = KeyQuotedText(line, "SysexName=");
        if (HasKey(line, "Flag="))
            sysex->SysexFlag = KeyWord(line, "Flag=");
        if (HasKey(line, "SysexData="))
            sysex->SysexData = KeyQuotedText(line, "SysexData=");
        if (HasKey(line, closingTag))
            break;
    }
    return sysex;
}

void TSysex::WriteText(std::vector<std::string> &lines, const std::string &indent) const
{
    const std::string key = indent + " ";
    lines.push_back(indent + "<Sysex>");
    if (!SysexName.empty())
        lines.push_back(key + "SysexName=" + QuotedText(SysexName));
    if (SysexFlag != 0)
        lines.push_back(key + "SysexFlag=" + std::to_string(SysexFlag));
    if (!SysexData.empty())
        lines.push_back(key + "SysexData=" + QuotedText(SysexData));
    Elements.WriteText(lines, key);
    lines.push_back(indent + "</Sysex>");
}
