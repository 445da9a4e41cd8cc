#pragma once
// Named byte elements shared by system exclusive definitions and meta-event
// templates, the meta-event template and the meta-event library kept in
// Metas.ini.
#include "foundation/recordtags.h"
#include "foundation/woxlist.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TMetaEvent;

// One named byte with its display options.
class TExtendetInfo : public TWoxObject {
public:
    static constexpr uint16_t RecordTag = rtExtendetInfo;

    TExtendetInfo() = default;
    // The value is the hexadecimal text's low 8 bits; a text that is empty or
    // not hexadecimal throws EConvertError.
    static std::unique_ptr<TExtendetInfo> CreateFromHex(std::string name, std::string_view hex, bool isHex,
                                                        uint8_t range);
    static std::unique_ptr<TExtendetInfo> CreateCopy(const TExtendetInfo &source);
    static std::unique_ptr<TExtendetInfo> CreateFromReader(ValueReader &reader);
    void WriteTo(ValueWriter &writer) const;
    // Reads from the "<ExtInfo>" line at start up to "</ExtInfo>"; an unclosed
    // block ends before the next element or the list's closing line.
    static std::unique_ptr<TExtendetInfo> CreateFromText(const std::vector<std::string> &lines, int start);
    void WriteText(std::vector<std::string> &lines, const std::string &indent) const;
    // 0 constant, 1 variable, 2 range "+ 128", 3 range "+/- 64"; others nothing.
    void ApplyChoice(int choice);

    std::string Name = "Info";
    uint8_t Value = 0;
    uint8_t Range = 1;   // 1 or 5
    bool IsHex = true;   // a constant byte shown in hexadecimal; false: a variable byte
};

class TExtendetInfoList : public TWoxList {
public:
    TExtendetInfoList() = default;
    static std::unique_ptr<TExtendetInfoList> CreateCopy(const TExtendetInfoList &source);
    static std::unique_ptr<TExtendetInfoList> CreateFromReader(ValueReader &reader);
    // Appends the elements of a list in binary form (header, then each element).
    void ReadElements(ValueReader &reader);
    void WriteTo(ValueWriter &writer) const;
    // From the line at index up to the closing tag (index left on it) or the end.
    void ReadText(const std::vector<std::string> &lines, int &index, std::string_view closingTag);
    void WriteText(std::vector<std::string> &lines, const std::string &indent) const;

    TExtendetInfo *Element(int index) const { return SharedItemAs<TExtendetInfo>(index); }
    void Append(std::unique_ptr<TExtendetInfo> element) { Add(std::move(element)); }
    void CopyElementsFrom(const TExtendetInfoList &source);
    // The values as two upper-case hex digits separated by single blanks.
    std::string HexText() const;
    void BuildHexText(TMetaEvent &event) const;
};

// One meta-event template: element 0 the meta status, 1 the type, 2 the
// length, 3 and up the data bytes.
class TMetaEvent : public TWoxObject {
public:
    static constexpr const char *NewTemplate = "FF[MetaEvent]00[Element Type]00[Length]";

    // Throws EConvertError for a template whose hexadecimal parts are not hexadecimal.
    static std::unique_ptr<TMetaEvent> Create(std::string name, uint8_t type, std::string templateText);
    static std::unique_ptr<TMetaEvent> CreateCopy(const TMetaEvent &source);

    void SetMetaType(uint8_t type);
    // The new element's position; -1 without elements (the caller keeps the element).
    int InsertElement(int index, std::unique_ptr<TExtendetInfo> &element);
    // The index to select afterwards; -1 when nothing could be deleted.
    int DeleteElement(int index);
    // Template text rebuilt from the elements (also kept in Template).
    std::string RebuildTemplate();

    std::string Name;
    std::string HexText;
    std::string Template;
    uint8_t MetaType = 0;
    TExtendetInfoList Elements;

private:
    void ParseTemplate();
};

class TMetaLibrary {
public:
    // Empty list; loads the file when anything lies at its path (a folder or
    // an unreadable file throws, naming it).
    explicit TMetaLibrary(std::string fileName);
    static std::unique_ptr<TMetaLibrary> CreateCopy(const TMetaLibrary &source);

    // Appends the templates of the file. A line that is no template (type text
    // without digits, hexadecimal part that is empty or not hexadecimal) is
    // skipped and counted in SkippedLines. A binary file, a file whose lines
    // are all no template, and a value out of range throw, naming the file and
    // line; nothing is kept then.
    void Load();
    // Writes every template as one line, creating the file when it is missing.
    void Save();

    int Count() const { return Events.Count(); }
    TMetaEvent *Event(int index) const { return Events.SharedItemAs<TMetaEvent>(index); }

    std::string FileName;
    TWoxList Events;
    int SkippedLines = 0;
};

extern std::unique_ptr<TMetaLibrary> MetaLibrary;   // DataFolder + "Metas.ini"
constexpr const char *MetaLibraryFileName = "Metas.ini";
