#pragma once
// Notation attributes of one event (note, text entry, symbol): an owning list
// of attributes, each for one part number or, with part 0, the general entry
// every part falls back to. Binary form inside the binary song files, text
// form as " <Attr>" blocks inside the owners' text blocks.
#include "foundation/recordtags.h"
#include "foundation/woxlist.h"
#include "song/events/eventpool.h"
#include "song/events/textcompare.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

enum TAttributKind : uint8_t {
    akMain = 0,            // position offset (DeltaX, DeltaY)
    akKind1 = 1,           // no class; skipped
    akBogen = 2,           // slur
    akMark = 3,            // note mark
    akNoten = 4,           // note display settings
    akArtikulation = 5,
    akChord = 6,           // chord-symbol settings of a chord text entry
    akText = 7,            // text with font
    akGraficSymbol = 8,    // spacing of a symbol
    akRuntimeBogen = 9,    // slur state during layout, never stored
    akBalken = 10,         // beam settings
    akKind11 = 11,
    akKind12 = 12,
    akTie = 13,
    akBarInfo = 14,        // bar settings of a bar-settings symbol
};

class TAttributeList;
class TNotenAttribut;
class TNotenArtikulationAttribut;
class TChordAttribut;
class TBarInfoAttribut;
class TBogenAttribut;
class TNoteMsg;
class TStrCounter;

// Base of every attribute; a plain attribute of kinds 0, 3 (and 1, 11, 12 when
// a binary file holds them).
class TMainAttribut : public TWoxObject {
public:
    SONAVIA_POOLED_ALLOCATION
    static constexpr uint16_t RecordTag = rtMainAttribut;

    TMainAttribut() = default;
    TMainAttribut(uint8_t type, int32_t partNr, int32_t deltaX = 0, int32_t deltaY = 0)
        : Type(type), PartNr(partNr), DeltaX(deltaX), DeltaY(deltaY) {}

    // A copy of everything the attribute holds (layout values excluded), for
    // the given part number.
    virtual std::unique_ptr<TMainAttribut> CreateCopy(int32_t partNr) const;
    // Record tag of the binary form; 0 for kinds that have no binary record.
    virtual uint16_t BinaryTag() const;
    // Tag, base and kind data; nothing for kinds without a record.
    virtual void WriteTo(ValueWriter &writer) const;
    // Kind data after the base (the reader has read tag and base).
    virtual void ReadKindData(ValueReader &reader);
    // Kind keys of the text form (the base keys are written by WriteText).
    virtual void WriteKindText(std::vector<std::string> &lines, const std::string &prefix) const;
    // Offers a line without a base key to the kind keys. The font block of a
    // text attribute spans several lines, hence the index.
    virtual void ReadKindLine(const std::vector<std::string> &lines, int &index);

    void WriteBase(ValueWriter &writer) const;
    void ReadBase(ValueReader &reader);
    // The whole block: prefix + openTag, base keys, kind keys, prefix + closeTag.
    void WriteText(std::vector<std::string> &lines, const std::string &prefix, std::string_view openTag,
                   std::string_view closeTag) const;
    // The blocks WriteText writes for this and other with one prefix and
    // tags, compared from their fields (see CompareFieldKeys).
    TTextVerdict CompareText(const TMainAttribut &other) const;
    // The kind keys of this and other (of this class); Unknown for kinds
    // whose keys are not a field table.
    virtual TTextVerdict CompareKindText(const TMainAttribut &other) const;

    // Kind 3: the mark is on for a part when the attribute is the general
    // entry or its DeltaX is 0.
    void CopyBaseFrom(const TMainAttribut &source, int32_t partNr);

    uint8_t Type = akMain;
    int32_t PartNr = 0;
    int32_t DeltaX = 0;
    int32_t DeltaY = 0;
};

// A copy of the whole attribute for the given part number.
template <class Kind> std::unique_ptr<TMainAttribut> CopyForPart(const Kind &source, int32_t partNr)
{
    auto copy = std::make_unique<Kind>(source);
    copy->PartNr = partNr;
    return copy;
}

// An attribute of the given kind with every value at its default: the class
// that belongs to the kind (TMainAttribut for kinds without a class).
std::unique_ptr<TMainAttribut> CreateAttributeOfKind(uint8_t kind, int32_t partNr);

class TAttributeList : public TWoxList {
public:
    SONAVIA_POOLED_ALLOCATION
    TAttributeList() = default;
    // Binary form: list header, then one record per counted attribute.
    explicit TAttributeList(ValueReader &reader);

    static std::unique_ptr<TAttributeList> CreateCopy(const TAttributeList &source);
    static std::unique_ptr<TAttributeList> CreateFromReader(ValueReader &reader);
    // The packed note bits of old song files (all attributes general).
    static std::unique_ptr<TAttributeList> CreateFromBits(uint16_t word1, uint16_t word2);

    const TMainAttribut *Attr(int index) const { return ItemAs<TMainAttribut>(index); }
    TMainAttribut *Attr(int index) { return ItemAs<TMainAttribut>(index); }
    void Append(std::unique_ptr<TMainAttribut> attribute) { Add(std::move(attribute)); }

    // Writes the header with the number of attributes that have a binary
    // record, then those records.
    void WriteTo(ValueWriter &writer) const;
    // Reads one attribute block; index is on the opening line and is left on
    // the line holding the closing tag (or the last line).
    void ReadText(const std::vector<std::string> &lines, int &index, std::string_view closingTag);
    // One block per attribute in list order.
    void WriteText(std::vector<std::string> &lines, const std::string &prefix, std::string_view openTag,
                   std::string_view closeTag) const;
    // The blocks WriteText writes for two lists (null: none), compared from
    // their attributes' fields.
    static TTextVerdict CompareText(const TAttributeList *a, const TAttributeList *b);

    // ---- Lookups ----
    // The first attribute of the kind with PartNr p; otherwise the last general
    // one (PartNr 0); otherwise none.
    // A const list gives const attributes.
    const TMainAttribut *Find(int32_t p, uint8_t kind) const;
    TMainAttribut *Find(int32_t p, uint8_t kind);
    // As Find; isGeneral tells whether a general entry stands in for p.
    const TMainAttribut *FindOwn(int32_t p, uint8_t kind, bool &isGeneral) const;
    TMainAttribut *FindOwn(int32_t p, uint8_t kind, bool &isGeneral);
    const TMainAttribut *GetAttribut(int32_t p, bool generalAllowed, uint8_t kind) const;
    TMainAttribut *GetAttribut(int32_t p, bool generalAllowed, uint8_t kind);
    const TNotenAttribut *GetNotenAttribut(int32_t p) const;
    TNotenAttribut *GetNotenAttribut(int32_t p);
    const TNotenArtikulationAttribut *GetArtikulation(int32_t p) const;
    TNotenArtikulationAttribut *GetArtikulation(int32_t p);
    const TChordAttribut *GetChord(int32_t p) const;
    TChordAttribut *GetChord(int32_t p);
    int32_t GetVoice(int32_t p) const;
    // The first attribute of kind 14, whatever its part.
    const TBarInfoAttribut *GetBarInfo() const;
    TBarInfoAttribut *GetBarInfo();

    // ---- Setters (copy-on-write of the general entry for part p) ----
    void SetHeader(int32_t p, uint8_t v);
    void SetArtik(int32_t p, uint8_t v);
    void ToggleSign(int32_t p);
    void ToggleShowSign(int32_t p);
    void ToggleChgDir(int32_t p, bool clear);
    void ToggleChgTriDir(int32_t p);
    void ToggleChgArtDir(int32_t p);
    void ToggleSingle(int32_t p);
    void ToggleInClamp(int32_t p);
    void SetChgPress(int32_t p, bool flag);
    void SetVor(int32_t p, int32_t v);
    void SetTab(int32_t p, int32_t v, bool absolute);
    void CyclexDelta(int32_t p);
    void SetVoice(int32_t p, int32_t v, bool keep);
    void FlipVoice(int32_t p);
    void ToggleChordFlag(int32_t p);
    void MoveBy(int32_t p, int32_t dx, int32_t dy);
    void ToggleMark(int32_t p, int type);
    void CopyPartAttributes(int32_t fromPart, int32_t toPart);

    // ---- Slurs and ties ----
    void SetBow(int32_t p, int32_t endTick, int32_t tickDelta, int32_t endKey, int shape, bool isSlur,
                uint8_t style);
    void DeleteSlur(int32_t p);
    void DeleteTie(int32_t p);

    // ---- Bar settings ----
    // Empties the list, then adds the bar-info attribute built from the packed
    // values when any of them is not 0.
    void SetBarInfoFromBits(int32_t part, uint32_t valueBits, uint32_t presenceBits, uint32_t numbers);

    void DeleteAttribute(const TMainAttribut *attribute);
private:
    // The index of FindOwn's attribute and of the first bar info; -1 when none.
    int FindOwnIndex(int32_t p, uint8_t kind, bool &isGeneral) const;
    int BarInfoIndex() const;
    // The part's own attribute of the kind: the one found, a copy of the
    // general entry for p, or a new one; created tells which of the last two.
    template <class T> T *OwnForWrite(int32_t p, uint8_t kind, bool *created = nullptr, bool *copied = nullptr);
};

// Edits applied to a list of events (each event's attribute list is created
// when missing).
void ApplyAttributToMsgList(int code, std::span<TNoteMsg *const> notes, int32_t p, int32_t value);
void ApplyAttributToStrList(int code, std::span<TStrCounter *const> entries, int32_t p, int32_t dx, int32_t dy);
