/*
 * Turns the entries of an instrument family into lines of text and builds new entries from such
 * lines. ReadEntryText hands each line it does not skip to ReadEntryLine, which splits it at "=",
 * has EntryFields parse six numbers, and then checks or maps them into their fields. ReadSysexText
 * walks blocks instead and carries one open definition from line to line. Errors found here leave
 * through ThrowAtTextLine with path and line, and results stay in a local vector until the end, so
 * a failing text yields no entries. The Unreadable functions mirror the readers' splitting rules
 * and must change with them.
 */
#include "song/instruments/entrytext.h"

#include "foundation/codepage.h"
#include "foundation/errors.h"
#include "foundation/textfuncs.h"
#include "song/instruments/instrcontrol.h"
#include "song/instruments/instrfamily.h"
#include "song/instruments/instrsysex.h"
#include "song/instruments/instrument.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace {

constexpr int32_t ValueRangeText = 14680;
constexpr int32_t NoEntryLineText = 14681;
constexpr int32_t SysexTwiceText = 14682;
constexpr int32_t SysexUnclosedText = 14683;
constexpr int32_t NoTextLineText = 14684;
constexpr int32_t NoHexByteText = 14685;
constexpr int32_t NoWholeNumberText = 14190;
constexpr int32_t NoneOfText = 14191;

// RethrowAtLine gets only path and line, so the error has to be in flight when it is called; that
// is why it is thrown and caught on the spot. The template keeps the concrete class: with a base
// class parameter the throw would copy only the base part, and an ERangeError would stop being
// one. E must derive from SonaviaError, or the handler is passed by and the line is not added.
template <class E> [[noreturn]] void ThrowAtTextLine(const E &error, const std::string &path, int line)
{
    try {
        throw error;
    } catch (const SonaviaError &) {
        RethrowAtLine(path, line);
    }
}

[[noreturn]] void ThrowOutOfRange(int64_t value, int64_t low, int64_t high, const std::string &path, int line)
{
    ThrowAtTextLine(ERangeError(ErrorText(ValueRangeText, "Der Wert %1 liegt nicht im Bereich %2 bis %3",
                                          std::to_string(value), std::to_string(low), std::to_string(high))),
                    path, line);
}

// Control bytes other than the tab are not text: a binary file stops here.
void CheckTextLine(const std::string &line, const std::string &path, int lineNr)
{
    // The cast matters where char is signed: a code-page umlaut such as 0xFC would be negative
    // there, count as below 0x20 and be refused. A carriage return is refused too, so lines must
    // arrive without their line ends.
    for (const char c : line)
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t')
            ThrowAtTextLine(
                EConvertError(ErrorText(NoTextLineText, "Die Zeile enthält Bytes, die kein Text sind", {})), path,
                lineNr);
}

// A field that is wholly a signed decimal number, blanks around it allowed;
// an empty field gives 0. Long digit runs saturate, so that they fail the
// range check instead of wrapping; anything else is refused at the line.
int64_t FieldNumber(std::string_view field, const std::string &path, int line)
{
    const size_t first = field.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return 0;
    // Only blanks are trimmed; a tab stays in the number and makes it fail below. From here number
    // holds at least one character, so number[0] may be read.
    const std::string_view number = field.substr(first, field.find_last_not_of(' ') + 1 - first);
    size_t at = 0;
    bool negative = false;
    if (number[at] == '-' || number[at] == '+')
        negative = number[at++] == '-';
    int64_t value = 0;
    // The cap of 2^40 lies far above every range checked here, and ten times it still fits in 64
    // bits, so no digit run can overflow. The loop goes on counting digits after the cap is
    // reached, because the test below needs to see the end of the field.
    for (; at < number.size() && number[at] >= '0' && number[at] <= '9'; ++at)
        value = std::min<int64_t>(value * 10 + (number[at] - '0'), int64_t(1) << 40);
    // Digits must have run to the end: "12a" stops with at 2 of 3 and is refused. A lone "-" does
    // reach the end, with at 1 of 1, and fails only because its last character is no digit.
    if (at == number.size() && at > 0 && std::isdigit(static_cast<unsigned char>(number.back())))
        return negative ? -value : value;
    ThrowAtTextLine(EConvertError(ErrorText(NoWholeNumberText, "„%1“ ist keine ganze Zahl",
                                            CodePageToUtf8(std::string(number)))),
                    path, line);
}

// The six numbers behind the name: each ends at the next ",", the last at
// ";"; a missing field reads as 0.
std::array<int64_t, 6> EntryFields(std::string rest, const std::string &path, int line)
{
    // For "5,2" the first pass takes 5 and leaves "2", the second takes 2 and leaves nothing, and
    // the other four passes read the empty rest as 0. Whatever follows the ";" of the sixth field
    // is dropped.
    std::array<int64_t, 6> fields{};
    for (size_t i = 0; i < fields.size(); ++i) {
        const char separator = i + 1 < fields.size() ? ',' : ';';
        const size_t end = rest.find(separator);
        fields[i] = FieldNumber(std::string_view(rest).substr(0, end), path, line);
        rest = end == std::string::npos ? std::string() : rest.substr(end + 1);
    }
    return fields;
}

// Mirrors ReadEntryText and ReadEntryLine: the line is cut at its first "=", and a line starting
// with a blank or "/" is skipped. An empty name passes, since its line then starts with "=" and is
// still read.
bool EntryNameReadsBack(const std::string &name)
{
    return name.find('=') == std::string::npos && (name.empty() || (name[0] != ' ' && name[0] != '/'));
}

// Searches the whole list before adding, so names keep the order in which they were first met.
void AddOnce(std::vector<std::string> &names, const std::string &name)
{
    if (std::find(names.begin(), names.end(), name) == names.end())
        names.push_back(name);
}

// The field order is the one ReadEntryLine takes apart: patch, key, bank MSB, bank LSB, volume,
// flag. A change here needs the same change there.
std::string InstrumentLine(const TInstrument &instrument)
{
    return instrument.Name + "=" + std::to_string(instrument.PatchNr) + "," + std::to_string(instrument.KeyNr) + "," +
           std::to_string(instrument.BankMsb()) + "," + std::to_string(instrument.BankLsb()) + "," +
           std::to_string(int(instrument.Vol)) + "," + std::to_string(instrument.Flag) + ";";
}

// The second field is the opposite of the stored bit: "1" means offered in the graphic editor,
// that is, bit 0 of CtrlFlag clear. Types above 5 are written as 6, the value the reader also
// gives them. CtrlText is not written.
std::string ControllerLine(const TController &ctrl)
{
    const int type = ctrl.CtrlType <= 5 ? ctrl.CtrlType : 6;
    return ctrl.Name + "=" + std::to_string(ctrl.CtrlNr) + "," + (ctrl.InGraphEditor() ? "1" : "0") + "," +
           std::to_string(ctrl.MsbController()) + "," + std::to_string(ctrl.LsbController()) + "," +
           std::to_string(type) + "," + std::to_string(ctrl.CtrlRange) + ";";
}

// Carries the place of the line so that each check needs only value and bounds. It returns the
// value unchanged, which lets a check stand inside the assignment, before the narrowing cast could
// wrap it. It keeps a reference to path and must not outlive that string.
class TFieldChecker {
public:
    TFieldChecker(const std::string &path, int line) : path_(path), line_(line) {}
    int64_t operator()(int64_t value, int64_t low, int64_t high) const
    {
        if (value < low || value > high)
            ThrowOutOfRange(value, low, high, path_, line_);
        return value;
    }

private:
    const std::string &path_;
    int line_;
};

// Instruments and drum sounds share the second half; only Controllers takes the first. For a
// controller, "Volume=7,1,7,39,1,1;" gives CtrlNr 7, shown in the graphic editor, CtrlRPN 7 * 256
// + 39 = 1831, type 1 and range 1.
std::unique_ptr<TInstrItem> ReadEntryLine(const std::string &line, TEntryTextKind kind, const std::string &path,
                                          int lineNr)
{
    const size_t equals = line.find('=');
    if (equals == std::string::npos)
        ThrowAtTextLine(EConvertError(ErrorText(NoEntryLineText, "Die Zeile enthält kein \"=\"", {})), path, lineNr);
    std::string name = line.substr(0, equals);
    const std::array<int64_t, 6> f = EntryFields(line.substr(equals + 1), path, lineNr);
    const TFieldChecker check(path, lineNr);
    if (kind == TEntryTextKind::Controllers) {
        auto ctrl = std::make_unique<TController>(std::move(name), uint8_t(0));
        ctrl->CtrlNr = uint8_t(check(f[0], 0, 255));
        ctrl->SetGraphHidden(f[1] == 0);
        ctrl->CtrlRPN = uint16_t(check(f[2], 0, 255) * 256 + check(f[3], 0, 255));
        // Type and range are mapped rather than refused: a type outside 0 to 5 becomes 6, a range
        // outside 0 to 8 becomes 0.
        ctrl->CtrlType = f[4] >= 0 && f[4] <= 5 ? uint8_t(f[4]) : uint8_t(6);
        ctrl->SetRangeKind(f[5] >= 0 && f[5] <= 8 ? uint8_t(f[5]) : uint8_t(0));
        return ctrl;
    }
    auto instrument = std::make_unique<TInstrument>();
    instrument->Name = std::move(name);
    instrument->PatchNr = uint8_t(check(f[0], 0, 255));
    instrument->KeyNr = uint8_t(check(f[1], 0, 255));
    const int64_t msb = check(f[2], 0, 255);
    const int64_t lsb = check(f[3], 0, 255);
    // The bank is a 14-bit number of two 7-bit halves: MSB 1 and LSB 2 give 130. Fields up to 255
    // are accepted, but only their low seven bits count, so an MSB of 129 acts as 1.
    instrument->BankNr = uint16_t((msb % 128) * 128 + lsb % 128);
    instrument->Vol = int8_t(check(f[4], -128, 127));
    instrument->Flag = uint8_t(check(f[5], 0, 255));
    return instrument;
}

[[noreturn]] void ThrowNoneOf(const std::string &value, const char *allowed, const std::string &path, int line)
{
    ThrowAtTextLine(EConvertError(ErrorText(NoneOfText, "„%1“ ist keiner der Werte %2", CodePageToUtf8(value),
                                            allowed)),
                    path, line);
}

// "  43;1;+;ID;": value, constant flag (0 or 1), range ("+" or "+-"), name.
std::unique_ptr<TExtendetInfo> ReadElementLine(const std::string &line, const std::string &path, int lineNr)
{
    // Skipping two characters relies on IsElementLine having accepted the line, which ensures its
    // length. Each cut takes the next field off rest, so the order of the cuts is the order of the
    // fields.
    std::string rest = line.substr(2);
    const std::string hex = CutAtText(rest, ";");
    const std::string constant = CutAtText(rest, ";");
    const std::string range = CutAtText(rest, ";");
    const size_t nameEnd = rest.find(';');
    std::string name = nameEnd == std::string::npos ? rest : rest.substr(0, nameEnd);
    if (constant != "0" && constant != "1")
        ThrowNoneOf(constant, "0, 1", path, lineNr);
    if (range != "+" && range != "+-")
        ThrowNoneOf(range, "+, +-", path, lineNr);
    // The conversion error is replaced by one that shows the offending digits and the line. The
    // handler may use hex but not name, which has been moved from by then.
    try {
        return TExtendetInfo::CreateFromHex(std::move(name), hex, constant == "1", range == "+" ? 1 : 5);
    } catch (const EConvertError &) {
        ThrowAtTextLine(EConvertError(ErrorText(NoHexByteText, "\"%1\" ist kein hexadezimales Byte",
                                                CodePageToUtf8(hex))),
                        path, lineNr);
    }
}

// The message of a definition: bytes of two hexadecimal digits, or "xx"
// where a value goes, apart by blanks.
void CheckSysexMessage(const std::string &text, const std::string &path, int lineNr)
{
    // "F0 43 xx F7" gives four groups. Two blanks in a row give an empty group, which is allowed.
    // After the last group at becomes size + 1, which ends the loop.
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = std::min(text.find(' ', at), text.size());
        const std::string group = text.substr(at, end - at);
        const auto digit = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) || c == 'x' || c == 'X'; };
        if (!group.empty() && (group.size() != 2 || !digit(group[0]) || !digit(group[1])))
            ThrowAtTextLine(EConvertError(ErrorText(NoHexByteText, "\"%1\" ist kein hexadezimales Byte",
                                                    CodePageToUtf8(group))),
                            path, lineNr);
        at = end + 1;
    }
}

// The position of the first ";" marks an element: two blanks, two hex digits, then ";" at index 4.
// The length test comes first, so that index exists. "  43;1;+;" has 9 characters and is no
// element line; at least one more must follow.
bool IsElementLine(const std::string &line)
{
    return line.size() > 9 && line[4] == ';';
}

} // namespace

std::vector<std::string> UnreadableEntryNames(const TInstrFamily &family)
{
    std::vector<std::string> names;
    for (int i = 0; i < family.Count(); ++i)
        if (const TInstrItem *entry = family.GetItem(i); entry && !EntryNameReadsBack(entry->ItemName()))
            AddOnce(names, entry->ItemName());
    return names;
}

// Checks both levels of a block: the definition name against the ">" that ends it in
// ReadSysexText, and element names against the ";" at which ReadElementLine stops.
std::vector<std::string> UnreadableSysexNames(const TInstrFamily &family)
{
    std::vector<std::string> names;
    for (int i = 0; i < family.Count(); ++i) {
        const auto *sysex = dynamic_cast<const TSysex *>(family.GetItem(i));
        if (!sysex)
            continue;
        if (sysex->SysexName.find('>') != std::string::npos)
            AddOnce(names, sysex->SysexName);
        for (int e = 0; e < sysex->Elements.Count(); ++e)
            if (const std::string &name = sysex->Elements.Element(e)->Name; name.find(';') != std::string::npos)
                AddOnce(names, name);
    }
    return names;
}

// The header starts with "/", so ReadEntryText skips it and the family name is not read back.
// Entries of another class than the kind asks for are left out by the casts.
std::vector<std::string> EntryTextLines(const TInstrFamily &family, TEntryTextKind kind)
{
    std::vector<std::string> lines{"// " + family.FamName};
    for (int i = 0; i < family.Count(); ++i) {
        const TInstrItem *entry = family.GetItem(i);
        if (kind == TEntryTextKind::Controllers) {
            if (const auto *ctrl = dynamic_cast<const TController *>(entry))
                lines.push_back(ControllerLine(*ctrl));
        } else if (const auto *instrument = dynamic_cast<const TInstrument *>(entry)) {
            lines.push_back(InstrumentLine(*instrument));
        }
    }
    return lines;
}

std::vector<std::string> SysexTextLines(const TInstrFamily &family)
{
    std::vector<std::string> lines;
    for (int i = 0; i < family.Count(); ++i)
        if (const auto *sysex = dynamic_cast<const TSysex *>(family.GetItem(i)))
            sysex->ExportText(lines);
    return lines;
}

std::vector<std::unique_ptr<TInstrItem>> ReadEntryText(const std::vector<std::string> &lines, TEntryTextKind kind,
                                                       const std::string &path)
{
    std::vector<std::unique_ptr<TInstrItem>> entries;
    // Line numbers count skipped lines too, so they match the file. The byte check comes before
    // the skipping, so comments must be text as well.
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string &line = lines[i];
        const int lineNr = int(i) + 1;
        CheckTextLine(line, path, lineNr);
        // Empty lines, comments and the header line.
        if (line.empty() || line[0] == ' ' || line[0] == '/')
            continue;
        entries.push_back(ReadEntryLine(line, kind, path, lineNr));
    }
    return entries;
}

std::vector<std::unique_ptr<TSysex>> ReadSysexText(const std::vector<std::string> &lines, const std::string &path)
{
    std::vector<std::unique_ptr<TSysex>> definitions;
    // A null pointer means outside a block, and this alone decides how the next line is read.
    std::unique_ptr<TSysex> open;
    int openedAt = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string &line = lines[i];
        const int lineNr = int(i) + 1;
        CheckTextLine(line, path, lineNr);
        if (!open) {
            // The name starts 7 characters after the tag: 6 for "<Sysex" and one separator, so
            // "<Sysex Reset>" gives "Reset". A line too short for that gives an empty name instead
            // of a substr past the end.
            const size_t tag = line.find("<Sysex");
            if (tag == std::string::npos)
                continue;   // text outside a block
            // The name ends at its ">": a name holding one would not read
            // back, and what follows it is no part of the name.
            std::string name = line.size() > tag + 7 ? line.substr(tag + 7) : std::string();
            if (const size_t close = name.find('>'); close != std::string::npos)
                name.erase(close);
            open = std::make_unique<TSysex>(std::move(name), std::string());
            openedAt = lineNr;
            continue;
        }
        // Element lines first: their names may hold any key text.
        if (IsElementLine(line)) {
            open->Elements.Append(ReadElementLine(line, path, lineNr));
        } else if (line.find("</Sysex>") != std::string::npos) {
            // The move leaves open null, so the following line is again read as outside a block.
            definitions.push_back(std::move(open));
        } else if (line.find("<Sysex") != std::string::npos) {
            ThrowAtTextLine(EConvertError(ErrorText(SysexTwiceText,
                                                    "Ein zweites \"<Sysex\" vor dem \"</Sysex>\" des offenen Blocks",
                                                    {})),
                            path, lineNr);
        } else if (const size_t msg = line.find("Msg="); msg != std::string::npos) {
            // The message is kept as text, with its "xx" places. A second "Msg=" line in the block
            // replaces the first.
            open->SysexData = line.substr(msg + 4);
            CheckSysexMessage(open->SysexData, path, lineNr);
        } else if (const size_t key = line.find("Flags="); key != std::string::npos) {
            const int64_t flags = FieldNumber(std::string_view(line).substr(key + 6), path, lineNr);
            // Called only for its throw; the check must precede the cast to 16 bits, which would
            // turn 65536 into 0.
            TFieldChecker(path, lineNr)(flags, 0, 65535);
            open->SysexFlag = uint16_t(flags);
        }
    }
    // The end of the text has no useful line to name, so the error points at the line that opened
    // the block.
    if (open)
        ThrowAtTextLine(EConvertError(ErrorText(SysexUnclosedText, "Der Block ist nicht mit \"</Sysex>\" geschlossen",
                                                {})),
                        path, openedAt);
    return definitions;
}
