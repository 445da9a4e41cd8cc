/*
 * Builds, copies, stores and restores the entries that sit at a tick: texts, meta events, MIDI
 * messages and system exclusive messages. Each class has two forms, a binary record of tag word,
 * tick and content, and lines of tagged text. Reader and writer of a form mirror each other field
 * by field, so a change to one needs the same change in the other. A text entry also keeps state
 * derived from its text, the suffix code and the macro, which the reading methods refresh once the
 * text is complete. A system exclusive entry passes its bytes on to the message it owns.
 */
#include "song/events/counters.h"

#include "foundation/codepage.h"
#include "foundation/errors.h"
#include "foundation/midibytes.h"
#include "foundation/textfuncs.h"
#include "notation/macro.h"
#include "song/events/attributes.h"
#include "song/filewidth.h"
#include "song/events/graficcounter.h"
#include "song/events/inlinecodes.h"
#include "song/keylines.h"

#include <cmath>
#include <cstring>

namespace {

// A null list stays null instead of becoming an empty one, because the writers test the pointer to
// decide whether an attribute part follows.
std::unique_ptr<TAttributeList> CopyAttributes(const TAttributeList *attributes)
{
    return attributes ? TAttributeList::CreateCopy(*attributes) : nullptr;
}

// Guards a length read from a file against the bytes that are really there.
void CheckAvailable(ValueReader &reader, int64_t count)
{
    // Callers convert the count to size_t to size a buffer, where -1 would become a huge number,
    // so negative counts throw too. The check has to come before the resize, or a damaged length
    // could cause a large allocation.
    if (count < 0 || count > reader.Remaining())
        throw EReadError();
}

// The tag line "<StrMsg=tick,[suffix,]'text'/>".
void ParseStrMsgLine(const std::string &line, TStrCounter &entry)
{
    static constexpr std::string_view tag = "<StrMsg=";
    size_t at = line.find(tag);
    // A line without the tag leaves the entry as it was. The suffix code is assigned below only
    // when one is found, which is why ReadText sets it to 0 beforehand.
    if (at == std::string::npos)
        return;
    std::string rest = line.substr(at + tag.size());
    size_t comma = rest.find(',');
    entry.Tick = StrToInt32(CleanIntText(rest.substr(0, comma)));
    rest = comma == std::string::npos ? std::string() : rest.substr(comma + 1);
    // A suffix code stands before the opening quote; a comma and quote inside
    // the text itself are no suffix code.
    size_t nextComma = rest.find(',');
    // For "<StrMsg=480,65,'la'/>" the rest is now "65,'la'/>": it does not begin with a quote and
    // a quote follows its first comma, so 65 is the suffix code. In "'a,'b'/>" the leading quote
    // shows that the comma belongs to the text.
    if (!rest.empty() && rest[0] != '\'' && nextComma != std::string::npos && nextComma + 1 < rest.size() &&
        rest[nextComma + 1] == '\'') {
        int32_t code = StrToInt32(CleanIntText(rest.substr(0, nextComma)));
        // WriteTo stores the code as one byte, so a value outside 0 to 255 counts as no code.
        entry.SuffixCode = code >= 0 && code <= 255 ? code : 0;
        rest = rest.substr(nextComma + 1);
    }
    // The closing "/>" is cut by count, not searched for, so it must be the very end of the line.
    // "'la'/>" becomes "'la'" here, and the next step takes off the quotes. An empty text, "''/>",
    // gives an empty string.
    if (rest.size() > 3)
        rest.erase(rest.size() - 2);
    entry.Text = rest.size() >= 2 ? rest.substr(1, rest.size() - 2) : std::string();
    entry.UpdateMacro();
}

}  // namespace

// ---- TStrCounter ---------------------------------------------------------------

TStrCounter::TStrCounter(int32_t tick) : TCounter(tick) {}

// Defined here because the header only forward-declares TAttributeList and TMacroObject, and
// unique_ptr needs the complete types to delete them.
TStrCounter::~TStrCounter() = default;

// Stores the text as given: neither a suffix code nor a macro is taken from it. A caller whose
// text may hold a macro code has to call UpdateMacro afterwards.
std::unique_ptr<TStrCounter> TStrCounter::CreateText(int32_t tick, std::string text, int32_t pos, int32_t xDelta,
                                                     bool pressChg)
{
    auto entry = std::make_unique<TStrCounter>(tick);
    entry->Text = std::move(text);
    entry->Pos = pos;
    entry->xDelta = xDelta;
    entry->PressChg = pressChg;
    return entry;
}

// CreateText covers only five of the fields and the others are copied one by one, so a new field
// must be added here or copies lose it. Attributes and macro are duplicated, since each entry owns
// its own.
std::unique_ptr<TStrCounter> TStrCounter::CreateCopy(const TStrCounter &source)
{
    auto entry = CreateText(source.Tick, source.Text, source.Pos, source.xDelta, source.PressChg);
    entry->yDelta = source.yDelta;
    entry->SuffixCode = source.SuffixCode;
    entry->Attributes = CopyAttributes(source.Attributes.get());
    if (source.Macro)
        entry->Macro = TMacroObject::CreateCopy(*source.Macro);
    return entry;
}

std::unique_ptr<TStrCounter> TStrCounter::CreateFromReader(ValueReader &reader)
{
    reader.ReadWord();   // record tag
    auto entry = std::make_unique<TStrCounter>(reader.ReadInt32Raw());
    entry->Text = ReadVersionedString(reader, reader.Format().Versions[18]);
    const uint8_t level = reader.Format().Versions[17];
    // The level decides which fields the record holds: at 0 only tick and text, from 1 on also
    // Pos, from 2 on also xDelta, PressChg and the attribute part. Reading a field the level does
    // not have would shift everything after it; absent fields keep their defaults.
    if (level >= 1)
        entry->Pos = ReadVersionedInt(reader, reader.Format().HeaderType);
    if (level >= 2) {
        entry->xDelta = ReadFileWidthRaw(reader, true);
        entry->PressChg = reader.ReadByte() != 0;
        // A presence word of 1 announces the attribute list; with another value no list is read
        // and the pointer stays null.
        if (reader.ReadWord() == 1)
            entry->Attributes = TAttributeList::CreateFromReader(reader);
    }
    // The macro is built while the text is still as stored. Then a suffix code moves from the text
    // to SuffixCode: "la@A" leaves the text "la" and the code 65, the reverse of what WriteTo
    // does.
    entry->UpdateMacro();
    if (entry->ReadSuffixCode() != 0)
        entry->Text.erase(SuffixCodePos(entry->Text));
    return entry;
}

std::unique_ptr<TCounter> TStrCounter::CreateAt(int32_t tick) const
{
    return std::make_unique<TStrCounter>(tick);
}

// The font code is tested first, so a text holding both codes counts as 108 and UpdateMacro builds
// no macro for it.
uint8_t TStrCounter::DisplayChar() const
{
    if (Text.find("@F") != std::string::npos)
        return 108;
    if (Text.find("@[m") != std::string::npos)
        return 241;
    return 48;
}

std::string TStrCounter::TextBeforeCode() const
{
    return TextBeforeAt(Text);
}

bool TStrCounter::HasInlineCode() const
{
    return HasAtCode(Text);
}

// The "@" itself is left out: "la@F1" yields the encoded form of "F1". ReadText puts the "@" back
// when it joins the line text and the data.
std::string TStrCounter::CodeDataText() const
{
    size_t at = Text.find('@');
    return at == std::string::npos ? std::string() : EncodeHashBytes(std::string_view(Text).substr(at + 1));
}

int32_t TStrCounter::ReadSuffixCode()
{
    size_t at = SuffixCodePos(Text);
    SuffixCode = at == std::string::npos ? 0 : int32_t(uint8_t(Text[at + 1]));
    return SuffixCode;
}

// Must run after each change of Text, since neither SetText nor a direct assignment touches Macro
// and it would go on describing the old text.
void TStrCounter::UpdateMacro()
{
    if (DisplayChar() == 241)
        Macro = TMacroObject::CreateFromCode(Text);
    else
        Macro.reset();
}

// Writes the full set of fields, in the order CreateFromReader expects from level 2 on. yDelta is
// not stored and is 0 again after reading.
void TStrCounter::WriteTo(ValueWriter &writer) const
{
    writer.WriteWord(RecordTag);
    writer.WriteInt32Raw(Tick);
    std::string text = Text;
    // The suffix code goes back behind an "@" in a local copy, so the entry itself is unchanged.
    // Text "la" with code 65 is stored as "la@A".
    if (SuffixCode != 0) {
        text += '@';
        text += char(uint8_t(SuffixCode));
    }
    WriteVersionedString(writer, text);
    WriteVersionedInt(writer, Pos);
    WriteVersionedInt(writer, xDelta);
    writer.WriteByte(PressChg ? 1 : 0);
    writer.WriteWord(Attributes ? 1 : 0);
    if (Attributes)
        Attributes->WriteTo(writer);
}

namespace {

bool HasLineBreak(std::string_view text)
{
    return text.find_first_of("\r\n") != std::string_view::npos;
}

}  // namespace

void TStrCounter::ReadText(const std::vector<std::string> &lines, int &index, std::string_view endTag,
                           bool singleLine, bool replaceByData)
{
    // Cleared before the index check, so the code is 0 even when the index is out of range and
    // nothing else is read.
    SuffixCode = 0;
    const int n = int(lines.size());
    if (index < 0 || index >= n)
        return;
    if (singleLine) {
        ParseStrMsgLine(lines[size_t(index)], *this);
        return;
    }
    bool hasData = false;
    bool hasWholeText = false;
    // The data value is only collected in the loop. What it means depends on the line text and on
    // whether an hText line exists, and both are known for certain only after the end tag.
    std::string data;
    int i = index + 1;
    for (; i < n; ++i) {
        const std::string &line = lines[size_t(i)];
        if (line.find(endTag) != std::string::npos)
            break;
        // The tag line is tested before the keys, so that a text which itself contains something
        // like " data=" is not taken for a data line.
        if (LineHas(line, "<StrMsg=")) {
            ParseStrMsgLine(line, *this);
        } else if (LineHas(line, " hText=")) {
            Text = DecodeHashBytes(KeyQuotedText(line, " hText="));
            hasWholeText = true;
        } else if (LineHas(line, " data=")) {
            data = KeyQuotedText(line, " data=");
            hasData = true;
        } else if (LineHas(line, " <Attr>")) {
            if (!Attributes)
                Attributes = std::make_unique<TAttributeList>();
            Attributes->ReadText(lines, i, " </Attr>");
        } else {
            // All four keys are tried on each remaining line, so one line may carry several. This
            // relies on the helpers leaving a field alone when its key is absent.
            GetIntKey(line, " Pos=", Pos);
            GetIntKey(line, " xDelta=", xDelta);
            GetIntKey(line, " yDelta=", yDelta);
            GetBoolKey(line, " PressChg=", PressChg);
        }
    }
    // Blocks of skipped kinds leave no attribute: the entry may write as a single line.
    if (Attributes && Attributes->Count() == 0)
        Attributes.reset();
    // Without an end tag the loop runs to n, and the index is brought back to the last line so
    // that it stays valid for the caller.
    index = std::min(i, n - 1);
    // A whole text outranks a data line, as it already contains any inline code; appending the
    // data as well would double it.
    if (hasWholeText) {
        UpdateMacro();
    } else if (hasData) {
        std::string decoded = DecodeHashBytes(data);
        // The data replaces only the empty line text of a karaoke return: a
        // code's data follows the text before its "@", which would be lost.
        const bool replaces = replaceByData && Text.empty() && decoded == "\r";
        // Line text "la" with the decoded data "F1" becomes "la@F1". An empty line text with "#13"
        // becomes a lone carriage return if replaceByData is set, otherwise "@" followed by the
        // return.
        Text = replaces ? decoded : Text + "@" + decoded;
        // The code came back with the data: the macro is built from the whole text.
        UpdateMacro();
    }
}

// Uses the one-line form as long as tick, suffix code and text say everything; any other value
// that is set, a separate data part or a line break in the text calls for the block form. With
// splitAllCodes every text with an "@" is divided, without it only font codes are, and a macro
// stays in the tag line.
void TStrCounter::WriteText(std::vector<std::string> &lines, const std::string &indent, bool splitAllCodes) const
{
    bool block = Pos != 0 || xDelta != 0 || yDelta != 0 || PressChg || Attributes;
    std::string lineText = Text;
    std::string dataText;
    bool hasData = false;
    if (splitAllCodes) {
        if (HasInlineCode()) {
            lineText = TextBeforeCode();
            dataText = CodeDataText();
            hasData = true;
        }
    } else {
        switch (DisplayChar()) {
        case 108:
            lineText = TextBeforeCode();
            dataText = CodeDataText();
            hasData = true;
            break;
        case 241:
            break;
        default:
            // A lone carriage return goes out as an empty line text with the data "#13". Only the
            // branch without splitAllCodes does this; with it, the same text is written as hText.
            if (Text == "\r") {
                lineText.clear();
                dataText = "#13";
                hasData = true;
            }
            break;
        }
    }
    // A line break would end the tag line: a text whose tag line would hold
    // one goes whole, hash-coded. The data line holds any byte of a code.
    const bool wholeText = HasLineBreak(lineText);
    if (wholeText) {
        lineText.clear();
        // The hText line encodes all of Text including its code, so the separate data is dropped.
        hasData = false;
    }
    block = block || hasData || wholeText;
    std::string tail = (SuffixCode != 0 ? std::to_string(SuffixCode) + "," : std::string()) + QuotedText(lineText) +
                       "/>";
    std::string tagLine = "<StrMsg=" + std::to_string(Tick) + "," + tail;
    if (!block) {
        lines.push_back(indent + tagLine);
        return;
    }
    lines.push_back(indent + "<StrMsg>");
    lines.push_back(indent + " " + tagLine);
    if (hasData)
        lines.push_back(indent + " " + " data=" + QuotedText(dataText));
    if (wholeText)
        lines.push_back(indent + " " + " hText=" + QuotedText(EncodeHashBytes(Text)));
    if (Pos != 0)
        lines.push_back(indent + " Pos=" + std::to_string(Pos));
    if (xDelta != 0)
        lines.push_back(indent + " " + " xDelta=" + std::to_string(xDelta));
    if (yDelta != 0)
        lines.push_back(indent + " " + " yDelta=" + std::to_string(yDelta));
    if (PressChg)
        lines.push_back(indent + " " + " PressChg=TRUE");
    if (Attributes)
        Attributes->WriteText(lines, indent, " <Attr>", " </Attr>");
    lines.push_back(indent + "</StrMsg>");
}

// ---- TMetaStrCounter -------------------------------------------------------------

TMetaStrCounter::TMetaStrCounter(int32_t tick, uint8_t metaType, const uint8_t *bytes, int32_t count)
    : TCounter(tick), MetaType(metaType)
{
    // SetData accepts a null pointer or a count below 1 and then leaves the data empty.
    SetData(bytes, count);
}

std::unique_ptr<TMetaStrCounter> TMetaStrCounter::CreateCopy(const TMetaStrCounter &source)
{
    auto entry = std::make_unique<TMetaStrCounter>(source.Tick);
    entry->MetaType = source.MetaType;
    entry->Data = source.Data;
    return entry;
}

std::unique_ptr<TMetaStrCounter> TMetaStrCounter::CreateFromReader(ValueReader &reader)
{
    reader.ReadWord();   // record tag
    auto entry = std::make_unique<TMetaStrCounter>(reader.ReadInt32Raw());
    entry->MetaType = reader.ReadByte();
    int32_t length = reader.ReadInt32Raw();
    // The length is a signed 32-bit value from the file and has to pass this check before it sizes
    // the buffer.
    CheckAvailable(reader, length);
    entry->Data.resize(size_t(length));
    if (length > 0)
        reader.Read(entry->Data.data(), size_t(length));
    return entry;
}

// Only the tick is taken over: the new entry has type 0 and no data.
std::unique_ptr<TCounter> TMetaStrCounter::CreateAt(int32_t tick) const
{
    return std::make_unique<TMetaStrCounter>(tick);
}

void TMetaStrCounter::SetData(const uint8_t *bytes, int32_t count)
{
    if (!bytes || count < 1)
        Data.clear();
    else
        Data.assign(bytes, bytes + count);
}

bool TMetaStrCounter::SameData(const TMetaStrCounter &a, const TMetaStrCounter &b)
{
    return a.Data == b.Data;
}

std::string TMetaStrCounter::GetDataText() const
{
    return std::string(Data.begin(), Data.end());
}

void TMetaStrCounter::SetDataText(std::string_view text)
{
    Data.assign(text.begin(), text.end());
}

std::string TMetaStrCounter::GetText() const
{
    std::string text = GetDataText();
    size_t at = text.find('@');
    return at == std::string::npos ? text : text.substr(at + 1);
}

void TMetaStrCounter::WriteTo(ValueWriter &writer) const
{
    writer.WriteWord(RecordTag);
    writer.WriteInt32Raw(Tick);
    writer.WriteByte(MetaType);
    writer.WriteInt32Raw(DataLen());
    if (!Data.empty())
        writer.Write(Data.data(), Data.size());
}

void TMetaStrCounter::ReadText(const std::vector<std::string> &lines, int &index, std::string_view endTag)
{
    const int n = int(lines.size());
    if (index < 0 || index >= n)
        return;
    int i = index + 1;
    for (; i < n; ++i) {
        const std::string &line = lines[size_t(i)];
        if (line.find(endTag) != std::string::npos)
            break;
        if (LineHas(line, " data=")) {
            std::string data = KeyQuotedText(line, " data=");
            // Type 127 data is hash-coded and other types are plain, so the type line has to come
            // before the data line. WriteText keeps that order.
            SetDataText(MetaType == 127 ? DecodeHashBytes(data) : data);
        } else if (LineHas(line, " hdata=")) {
            SetDataText(DecodeHashBytes(KeyQuotedText(line, " hdata=")));
        } else if (LineHas(line, " Tck=")) {
            Tick = KeyInt(line, " Tck=");
        } else if (LineHas(line, " type=")) {
            // The check comes before the narrowing, since the cast alone would turn 256 into 0.
            MetaType = uint8_t(CheckedValue(KeyIntRange(line, " type=", INT32_MIN, INT32_MAX, 0), 0, 255, "type"));
        }
    }
    index = std::min(i, n - 1);
}

void TMetaStrCounter::WriteText(std::vector<std::string> &lines, const std::string &indent) const
{
    lines.push_back(indent + "<MetaMsg>");
    lines.push_back(indent + " Tck=" + std::to_string(Tick));
    // Type 0 is left out, because it is what a new entry already has when the lines are read back.
    if (MetaType != 0)
        lines.push_back(indent + " type=" + std::to_string(MetaType));
    std::string data = GetDataText();
    // A line break inside plain data would split the line, so such data goes hash-coded under its
    // own key. Type 127 needs no second key, as its data line is always encoded.
    if (MetaType != 127 && HasLineBreak(data))
        lines.push_back(indent + " hdata=" + QuotedText(EncodeHashBytes(data)));
    else if (!data.empty())
        lines.push_back(indent + " data=" + QuotedText(MetaType == 127 ? EncodeHashBytes(data) : data));
    lines.push_back(indent + "</MetaMsg>");
}

// ---- TMidiCounter ----------------------------------------------------------------

std::unique_ptr<TMidiCounter> TMidiCounter::CreateWithMsg(int32_t tick, uint8_t status, uint8_t data1,
                                                          uint8_t data2, uint16_t flags,
                                                          const TAttributeList *attributes)
{
    auto counter = std::make_unique<TMidiCounter>(tick);
    counter->Msgs.Append(std::make_unique<TMidiMsg>(status, data1, data2, flags, attributes));
    return counter;
}

std::unique_ptr<TMidiCounter> TMidiCounter::CreateCopy(const TMidiCounter &source)
{
    auto counter = std::make_unique<TMidiCounter>(source.Tick);
    counter->Msgs.AppendCopiesOf(source.Msgs);
    return counter;
}

std::unique_ptr<TMidiCounter> TMidiCounter::CreateFromReader(ValueReader &reader)
{
    int32_t tick = 0;
    // When six bytes can be looked at together, tag and tick are taken in one step; otherwise they
    // are read singly. Both ways must use up the same six bytes. The tick is stored low byte
    // first: E0 01 00 00 gives 480.
    if (const uint8_t *p = reader.Look(6)) {   // record tag, tick
        tick = int32_t(uint32_t(p[2]) | uint32_t(p[3]) << 8 | uint32_t(p[4]) << 16 | uint32_t(p[5]) << 24);
        reader.Consume(6);
    } else {
        reader.ReadWord();
        tick = reader.ReadInt32Raw();
    }
    auto counter = std::make_unique<TMidiCounter>(tick);
    counter->Msgs.ReadFrom(reader);
    return counter;
}

std::unique_ptr<TCounter> TMidiCounter::CreateAt(int32_t tick) const
{
    return std::make_unique<TMidiCounter>(tick);
}

void TMidiCounter::WriteTo(ValueWriter &writer) const
{
    if (Msgs.Count() > 0xFFFF) {
        writer.WriteWord(RecordTag);
        writer.WriteInt32Raw(Tick);
        Msgs.WriteTo(writer);   // refuses the count
        return;
    }
    // Record tag, tick and the list header in one piece, then the messages.
    const auto count = uint16_t(Msgs.Count());
    const auto tick = uint32_t(Tick);
    uint8_t *p = writer.Room(12);
    // The count is written twice, low byte first, so 300 messages give 2C 01 2C 01. These bytes
    // replace the list's own header and must stay in step with what Msgs.ReadFrom expects.
    const uint8_t head[12] = {uint8_t(RecordTag), uint8_t(RecordTag >> 8), uint8_t(tick), uint8_t(tick >> 8),
                              uint8_t(tick >> 16), uint8_t(tick >> 24), uint8_t(count), uint8_t(count >> 8),
                              uint8_t(count), uint8_t(count >> 8), 8, 0};
    std::memcpy(p, head, sizeof head);
    writer.Advance(sizeof head);
    Msgs.WriteMsgs(writer);
}

void TMidiCounter::WriteText(std::vector<std::string> &lines, const std::string &indent) const
{
    Msgs.WriteText(lines, indent, Tick);
}

// ---- TSysexMsg -------------------------------------------------------------------

TSysexMsg::TSysexMsg() : Data{0xF0}, Length(1) {}

// The bytes given include the leading F0, so they replace the one the constructor put in. Bytes
// after the first F7 are held but lie outside Length: F0 01 F7 00 has Size 4 and Length 3.
std::unique_ptr<TSysexMsg> TSysexMsg::CreateFromBytes(const uint8_t *bytes, int32_t count)
{
    auto msg = std::make_unique<TSysexMsg>();
    if (bytes && count > 0)
        msg->Data.assign(bytes, bytes + count);
    else
        msg->Data.clear();
    msg->Length = msg->MessageLength();
    return msg;
}

std::unique_ptr<TSysexMsg> TSysexMsg::CreateFromEventData(const uint8_t *bytes, int32_t count)
{
    auto msg = std::make_unique<TSysexMsg>();
    // Appends behind the F0 from the constructor: 7E 7F F7 becomes F0 7E 7F F7. Length then covers
    // all held bytes, even if an F7 stands earlier among them.
    if (bytes && count > 0)
        msg->Data.insert(msg->Data.end(), bytes, bytes + count);
    msg->Length = msg->Size();
    return msg;
}

std::unique_ptr<TSysexMsg> TSysexMsg::CreateCopy(const TSysexMsg &source)
{
    auto msg = std::make_unique<TSysexMsg>();
    msg->Data = source.Data;
    msg->Length = source.Length;
    return msg;
}

std::unique_ptr<TSysexMsg> TSysexMsg::CreateFromReader(ValueReader &reader)
{
    auto msg = std::make_unique<TSysexMsg>();
    uint16_t length = reader.ReadWord();
    CheckAvailable(reader, length);
    msg->Data.resize(length);
    if (length > 0)
        reader.Read(msg->Data.data(), length);
    msg->Length = length;
    return msg;
}

void TSysexMsg::WriteTo(ValueWriter &writer) const
{
    // Length is a public field and may disagree with the bytes held, so it is limited to them
    // before it is used as a read size.
    int32_t length = std::clamp(Length, 0, Size());
    if (length > 0xFFFF)
        throw ERangeError(ErrorText(14283,
                                    "Systemexklusive Nachricht von %1 Bytes übersteigt, was das Dateiformat fasst "
                                    "(65535)",
                                    std::to_string(length)));
    writer.WriteWord(uint16_t(length));
    if (length > 0)
        writer.Write(Data.data(), size_t(length));
}

int32_t TSysexMsg::MessageLength() const
{
    for (size_t i = 0; i < Data.size(); ++i)
        if (Data[i] == 0xF7)
            return int32_t(i + 1);
    return Size();
}

std::string TSysexMsg::GetHexText() const
{
    return SysExBytesToText(std::span<const uint8_t>(Data.data(), Data.size()));
}

int32_t TSysexMsg::SetHexText(std::string_view text)
{
    Data = SysExTextToBytes(text);
    Length = MessageLength();
    return Length;
}

void TSysexMsg::ReadDataText(std::string_view text)
{
    const size_t n = text.size();
    // Each byte takes two digits and a blank, and the last blank may be missing. "F0 01 F7" has 8
    // characters, and 9 / 3 gives 3; with a trailing blank 10 / 3 still rounds to 3. An empty text
    // gives 1 / 3, which rounds to 0.
    const size_t count = size_t(std::nearbyint(double(n + 1) / 3.0));
    if (count == 0)
        return;
    // The bytes are gathered in a separate vector, so a group that fails to parse throws while
    // Data and Length still hold the old message.
    std::vector<uint8_t> bytes(count, 0);
    for (size_t i = 0; i < count; ++i) {
        std::string_view part = text.substr(std::min(3 * i, n), 3);
        uint32_t value = 0;
        if (!ParseHexDigits(part, 0, 2, value))
            throw EConvertError(NoIntegerText(CodePageToUtf8(part)));
        bytes[i] = uint8_t(value);
    }
    Data = std::move(bytes);
    Length = MessageLength();
}

bool TSysexMsg::SameBytes(const TSysexMsg &a, const TSysexMsg &b)
{
    for (int32_t position = 1; position < a.Length && position < b.Length; ++position) {
        size_t i = size_t(position - 1);
        if (i >= a.Data.size() || i >= b.Data.size())
            return a.Data.size() == b.Data.size();
        if (a.Data[i] != b.Data[i])
            return false;
    }
    return true;
}

void TSysexMsg::WriteEventBytes(std::vector<uint8_t> &out) const
{
    const int32_t length = std::clamp(Length, 0, Size());
    const uint32_t following = uint32_t(std::max(length - 1, 0));
    out.push_back(0xF0);
    // Variable-length quantity, most significant group first.
    uint8_t groups[5];
    int count = 0;
    uint32_t v = following;
    do {
        groups[count++] = uint8_t(v & 0x7F);
        v >>= 7;
    } while (v != 0);
    for (int i = count - 1; i >= 0; --i)
        out.push_back(uint8_t(groups[i] | (i > 0 ? 0x80 : 0)));
    // Starts at the second byte because F0 is already written. The limited length ensures that
    // this many bytes are held.
    if (following > 0)
        out.insert(out.end(), Data.begin() + 1, Data.begin() + 1 + following);
}

// ---- TSysexCounter ---------------------------------------------------------------

TSysexCounter::TSysexCounter(int32_t tick, std::unique_ptr<TSysexMsg> msg)
    : TCounter(tick), Msg(msg ? std::move(msg) : std::make_unique<TSysexMsg>())
{
}

// The message it holds is not without bytes: it has the single F0 of a new TSysexMsg and Length 1.
std::unique_ptr<TSysexCounter> TSysexCounter::CreateEmpty()
{
    return std::make_unique<TSysexCounter>(0, std::make_unique<TSysexMsg>());
}

std::unique_ptr<TSysexCounter> TSysexCounter::CreateCopy(const TSysexCounter &source)
{
    return std::make_unique<TSysexCounter>(source.Tick, TSysexMsg::CreateCopy(*source.Msg));
}

std::unique_ptr<TSysexCounter> TSysexCounter::CreateFromReader(ValueReader &reader)
{
    reader.ReadWord();   // record tag
    // The tick is read in a statement of its own because C++ does not fix the order in which call
    // arguments are evaluated; inside the call below, the message could be read first.
    int32_t tick = reader.ReadInt32Raw();
    return std::make_unique<TSysexCounter>(tick, TSysexMsg::CreateFromReader(reader));
}

std::unique_ptr<TCounter> TSysexCounter::CreateAt(int32_t tick) const
{
    return std::make_unique<TSysexCounter>(tick, std::make_unique<TSysexMsg>());
}

void TSysexCounter::WriteTo(ValueWriter &writer) const
{
    writer.WriteWord(RecordTag);
    writer.WriteInt32Raw(Tick);
    // Msg is used without a test here, in CreateCopy and in ReadText. The constructor guarantees
    // one by replacing a null message with a new one, so code that assigns Msg must not leave it
    // null.
    Msg->WriteTo(writer);
}

void TSysexCounter::ReadText(const std::vector<std::string> &lines, int &index)
{
    const int n = int(lines.size());
    if (index < 0 || index >= n)
        return;
    int i = index + 1;
    for (; i < n; ++i) {
        const std::string &line = lines[size_t(i)];
        if (LineHas(line, "</SysexMsg>"))
            break;
        if (LineHas(line, " data=")) {
            index = i;   // a refused text is reported at its own line
            Msg->ReadDataText(KeyQuotedText(line, " data="));
        } else if (LineHas(line, " Tck="))
            Tick = KeyInt(line, " Tck=");
    }
    // Like the other block readers, this stops on the end tag, or on the last line if the tag is
    // missing.
    index = std::min(i, n - 1);
}

void TSysexCounter::WriteText(std::vector<std::string> &lines, const std::string &indent) const
{
    lines.push_back(indent + "<SysexMsg>");
    lines.push_back(indent + " Tck=" + std::to_string(Tick));
    if (Msg && Msg->Length != 0)
        lines.push_back(indent + " data=" + QuotedText(Msg->GetHexText()));
    lines.push_back(indent + "</SysexMsg>");
}

// ---- Attribute offsets of text and symbol entries ----------------------------------

bool GetCounterAttrDelta(const TCounter &entry, int32_t part, int32_t &dx, int32_t &dy)
{
    // Both offsets are set before anything can return, so the caller gets 0 and 0 for other kinds
    // of entry, for an entry without attributes and for a part without a main attribute.
    dx = dy = 0;
    const TAttributeList *list = nullptr;
    if (auto *text = dynamic_cast<const TStrCounter *>(&entry))
        list = text->Attributes.get();
    else if (auto *symbol = dynamic_cast<const TGraficCharCounter *>(&entry))
        list = symbol->Attributes.get();
    if (!list)
        return false;
    const TMainAttribut *a = list->Find(part, akMain);
    if (!a)
        return false;
    dx = a->DeltaX;
    dy = a->DeltaY;
    // The result tells whether there is a shift to apply, not whether an attribute was found: one
    // with both offsets 0 gives false too.
    return dx != 0 || dy != 0;
}
