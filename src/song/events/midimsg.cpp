/*
 * Holds the MIDI messages of a tick and the notes made from a key, velocities, start and length,
 * and moves messages between memory, the binary stream and the text form. A list owns its messages
 * as raw pointers in one slot or a pooled block and takes and returns them as unique pointers;
 * each message in turn owns an optional attribute list, created when a setter first needs it.
 * Reading tries a whole record at once and falls back to single fields near the end of the stream.
 * Two separate orders exist for inserting: one by data byte, one for sending bank selects before
 * program changes.
 */
#include "song/events/midimsg.h"

#include "foundation/errors.h"
#include "foundation/midibytes.h"
#include "foundation/textfuncs.h"
#include "song/events/attributekinds.h"
#include "song/listheader.h"
#include "song/events/slurs.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace {

std::unique_ptr<TAttributeList> CopyOf(const TAttributeList *attributes)
{
    // Copies the list itself, so no two messages share one; null stays null.
    return attributes ? TAttributeList::CreateCopy(*attributes) : nullptr;
}

[[noreturn]] void RefuseMsgLine(const std::string &line)
{
    throw EConvertError(
        ErrorText(14280, "Keine Nachrichtenzeile (Tick, Status, Daten 1, Daten 2, Flags): \"%1\"", line));
}

// A field of the line: a whole number, a minus allowed in front, blanks
// around it; anything else refuses the line. A number out of range takes the
// general reader's error.
int32_t MsgNumber(std::string_view field, const std::string &line)
{
    // Only the blank character is stripped; a tab counts as a wrong character and refuses the
    // line.
    while (!field.empty() && field.front() == ' ')
        field.remove_prefix(1);
    while (!field.empty() && field.back() == ' ')
        field.remove_suffix(1);
    const bool negative = !field.empty() && field.front() == '-';
    const std::string_view digits = field.substr(negative ? 1 : 0);
    if (digits.empty())
        RefuseMsgLine(line);
    int64_t value = 0;
    bool large = false;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            RefuseMsgLine(line);
        // Adding stops once the value is past 2147483648, so a long row of digits cannot overflow.
        // The loop still runs on, because a later letter has to refuse the line rather than end as
        // a range error.
        if (!large) {
            value = value * 10 + (c - '0');
            large = value > int64_t(std::numeric_limits<int32_t>::max()) + 1;
        }
    }
    if (large)
        return StrToInt32(field);
    if (negative)
        value = -value;
    // 2147483648 passes the loop because it is valid with a minus; without one it is caught here.
    if (value > std::numeric_limits<int32_t>::max())
        return StrToInt32(field);
    return int32_t(value);
}

// A byte of the line: a number of 0..255, or a range error.
uint8_t MsgByte(std::string_view field, const std::string &line)
{
    const int32_t value = MsgNumber(field, line);
    if (value < 0 || value > 255)
        throw ERangeError(ErrorText(14281, "Byte außerhalb des Bereichs in \"%1\"", line));
    return uint8_t(value);
}

// The "<Msg=" line: tick, status, data 1, data 2, flags, then "/>". A line
// with fewer or more fields, or a field that is no number, is refused.
void ParseMsgLine(const std::string &line, TMidiMsg &msg, int32_t &tick)
{
    static constexpr std::string_view tag = "<Msg=";
    size_t at = line.find(tag);
    // A line without the tag is no error: message and tick keep their values.
    if (at == std::string::npos)
        return;
    std::string_view rest = std::string_view(line).substr(at + tag.size());
    const size_t close = rest.find("/>");
    if (close == std::string_view::npos)
        RefuseMsgLine(line);
    rest = rest.substr(0, close);
    // One pass over the short line rather than a search per comma.
    std::string_view fields[5];
    size_t count = 0, start = 0;
    // Stops at the fourth comma, and everything behind it becomes the fifth field:
    // "480,144,60,100,0" gives tick 480, status 144, data 60 and 100, flags 0.
    for (size_t k = 0; k < rest.size() && count < 4; ++k)
        if (rest[k] == ',') {
            fields[count++] = rest.substr(start, k - start);
            start = k + 1;
        }
    if (count < 4)
        RefuseMsgLine(line);
    fields[4] = rest.substr(start);   // a fifth comma leaves no number here
    tick = MsgNumber(fields[0], line);
    msg.Status = MsgByte(fields[1], line);
    msg.Data1 = MsgByte(fields[2], line);
    msg.Data2 = MsgByte(fields[3], line);
    const int32_t flags = MsgNumber(fields[4], line);
    if (flags < 0 || flags > 0xFFFF)
        throw ERangeError(ErrorText(14282, "Flag-Wort außerhalb des Bereichs in \"%1\"", line));
    msg.Flags = uint16_t(flags);
}

// The message record field by field.
std::unique_ptr<TMidiMsg> ReadMsgByFields(ValueReader &reader)
{
    reader.ReadWord();   // record tag
    auto msg = TMidiMsg::CreateEmpty();
    msg->Status = reader.ReadByte();
    msg->Data1 = reader.ReadByte();
    msg->Data2 = reader.ReadByte();
    msg->Flags = reader.ReadWord();
    // Three layouts: an attribute word that announces a list with the value 1, a word that is read
    // and dropped, or nothing after the flags. CreateFromReader tests the same versions, so both
    // have to change together.
    if (reader.Format().Versions[7] > 2) {
        if (reader.ReadWord() == 1)
            msg->Attributes = TAttributeList::CreateFromReader(reader);
    } else if (reader.Format().Versions[1] > 2) {
        reader.ReadWord();
    }
    return msg;
}

}  // namespace

// ---- TMidiMsg ----------------------------------------------------------------

TMidiMsg::TMidiMsg(uint8_t status, uint8_t data1, uint8_t data2, uint16_t flags, const TAttributeList *attributes)
    : Status(status), Data1(data1), Data2(data2), Flags(flags), Attributes(CopyOf(attributes))
{
}

TMidiMsg::~TMidiMsg() = default;

std::unique_ptr<TMidiMsg> TMidiMsg::CreateEmpty()
{
    // Status 0 and data 255 lie outside what IsValid accepts, so an unfilled message can be told
    // from a real one.
    return std::make_unique<TMidiMsg>(0, 255, 255, 0, nullptr);
}

std::unique_ptr<TMidiMsg> TMidiMsg::CreateCopy(const TMidiMsg &source)
{
    return std::make_unique<TMidiMsg>(source.Status, source.Data1, source.Data2, source.Flags,
                                      source.Attributes.get());
}

std::unique_ptr<TMidiMsg> TMidiMsg::CreateFromReader(ValueReader &reader)
{
    // The record's fixed fields: tag, status, data 1 and 2, flags, and the
    // attribute word where the layout has one, taken in one piece.
    const TFileFormat &format = reader.Format();
    const bool attributeWord = format.Versions[7] > 2;
    // Tag 2, status and data 3, flags 2 make 7 bytes; the word behind them makes 9. The older
    // layout has that word too, but its value is ignored.
    const size_t size = attributeWord || format.Versions[1] > 2 ? 9 : 7;
    const uint8_t *p = reader.Look(size);
    if (!p)
        return ReadMsgByFields(reader);   // the end of the stream: fails where the fields end
    // Words are stored low byte first; p[0] and p[1] are the tag, which is passed over.
    auto msg = std::make_unique<TMidiMsg>(p[2], p[3], p[4], uint16_t(p[5] | p[6] << 8), nullptr);
    const bool withAttributes = attributeWord && (p[7] | p[8] << 8) == 1;
    // The fixed fields must be consumed before the attribute list is read, since the list begins
    // right behind them. What is needed from p has been taken out by now.
    reader.Consume(size);
    if (withAttributes)
        msg->Attributes = TAttributeList::CreateFromReader(reader);
    return msg;
}

void TMidiMsg::WriteTo(ValueWriter &writer) const
{
    // Writes the nine-byte layout whatever format was read. An existing but empty list is still
    // announced with 1 and written, unlike in WriteText.
    uint8_t *p = writer.Room(9);
    p[0] = uint8_t(RecordTag);
    p[1] = uint8_t(RecordTag >> 8);
    p[2] = Status;
    p[3] = Data1;
    p[4] = Data2;
    p[5] = uint8_t(Flags);
    p[6] = uint8_t(Flags >> 8);
    p[7] = Attributes ? 1 : 0;
    p[8] = 0;
    writer.Advance(9);
    if (Attributes)
        Attributes->WriteTo(writer);
}

bool TMidiMsg::SameEvent(const TMidiMsg &a, const TMidiMsg &b)
{
    // Flags and attributes do not count, so two messages that differ only there are the same
    // event.
    return a.Status == b.Status && a.Data1 == b.Data1 && a.Data2 == b.Data2;
}

bool TMidiMsg::IsValid() const
{
    return Status >= 0x80 && Data1 < 0x80 && Data2 < 0x80;
}

bool TMidiMsg::FlagIs(int bit, bool state) const
{
    // A bit outside 0..15 gives false for either state, so a false answer for "set" does not by
    // itself mean "clear".
    if (bit < 0 || bit > 15)
        return false;
    return ((Flags >> bit) & 1) == (state ? 1 : 0);
}

int TMidiMsg::ChannelOf() const
{
    if (Status < 0x80)
        return -1;
    // System messages have no channel and map to 16..31, clear of the channels 0..15: 0xF8 gives
    // 24, while 0x93 gives channel 3 below.
    if (Status >= 0xF0)
        return Status - 0xE0;
    return Status & 0x0F;
}

TAttributeList &TMidiMsg::EnsureAttributes()
{
    if (!Attributes)
        Attributes = std::make_unique<TAttributeList>();
    // The reference is into a list this message owns; it ends with the message or when ReadText
    // drops an empty list.
    return *Attributes;
}

int32_t TMidiMsg::GetVoice(int32_t part) const
{
    return Attributes ? Attributes->GetVoice(part) : 0;
}

void TMidiMsg::SetVoice(int32_t part, int32_t voice, bool exact)
{
    EnsureAttributes().SetVoice(part, voice, exact);
}

bool TMidiMsg::GetChgPress(int32_t part) const
{
    if (!Attributes)
        return false;
    TNotenAttribut *note = Attributes->GetNotenAttribut(part);
    return note && note->ChgPress;
}

void TMidiMsg::SetChgPress(int32_t part, bool value)
{
    // Clearing what was never set must not create an empty list.
    if (!Attributes && !value)
        return;
    EnsureAttributes().SetChgPress(part, value);
}

void TMidiMsg::SetArtik(int32_t part, uint8_t value)
{
    EnsureAttributes().SetArtik(part, value);
}

void TMidiMsg::SetTab(int32_t part, int32_t value)
{
    EnsureAttributes().SetTab(part, value, true);
}

void TMidiMsg::ReadText(const std::vector<std::string> &lines, int &index, std::string_view endTag,
                        bool singleLine, int32_t &tick)
{
    if (index < 0 || index >= int(lines.size()))
        return;
    if (singleLine) {
        ParseMsgLine(lines[size_t(index)], *this, tick);
        return;
    }
    // The line at index is the opening one and is not looked at. The end tag is tested first, so a
    // line holding it is not read for content.
    int i = index + 1;
    for (; i < int(lines.size()); ++i) {
        const std::string &line = lines[size_t(i)];
        if (line.find(endTag) != std::string::npos)
            break;
        if (line.find("<Msg=") != std::string::npos) {
            index = i;   // a refused line is reported at its own place
            ParseMsgLine(line, *this, tick);
        } else if (line.find(" <Attr>") != std::string::npos) {
            EnsureAttributes().ReadText(lines, i, " </Attr>");
        }
    }
    // Blocks of skipped kinds leave no attribute: the message writes as a single line.
    if (Attributes && Attributes->Count() == 0)
        Attributes.reset();
    // Index ends on the end tag, or on the last line when the tag is absent, so it stays a valid
    // position.
    index = std::min(i, int(lines.size()) - 1);
}

void TMidiMsg::WriteText(std::vector<std::string> &lines, const std::string &indent, int32_t tick) const
{
    // One allocation per line: the text form of a song is mostly these lines.
    char buffer[64];
    // The longest line is 36 characters: 5 for the tag, 11 for the tick, 9 for three bytes, 5 for
    // the flags, 4 commas and the closing two.
    char *const end = buffer + sizeof buffer - 2;   // room for a separator and the closing '>'
    char *at = std::copy_n("<Msg=", 5, buffer);
    // A number takes at most 20 characters, so the buffer always has room;
    // the check is for compilers that cannot see it.
    const auto number = [&](int64_t value, char after) {
        at = std::to_chars(at, end - 1, value).ptr;
        if (at < end - 1)
            *at++ = after;
    };
    number(tick, ',');
    number(Status, ',');
    number(Data1, ',');
    number(Data2, ',');
    // The slash and the next character form the "/>" that ParseMsgLine searches for.
    number(Flags, '/');
    *at++ = '>';
    const std::string_view msg(buffer, size_t(at - buffer));
    const auto joined = [](const std::string &a, std::string_view b, std::string_view c) {
        std::string line;
        line.reserve(a.size() + b.size() + c.size());
        line.append(a).append(b).append(c);
        return line;
    };
    // An empty attribute list reads back as none: it writes as none.
    if (!Attributes || Attributes->Count() == 0) {
        lines.push_back(joined(indent, {}, msg));
        return;
    }
    // "<Msg>" has no equals sign, so ReadText does not take it for the message line, which follows
    // one blank deeper.
    lines.push_back(joined(indent, "<Msg>", {}));
    lines.push_back(joined(indent, " ", msg));
    Attributes->WriteText(lines, indent, " <Attr>", " </Attr>");
    lines.push_back(joined(indent, "</Msg>", {}));
}

// ---- TMidiList ---------------------------------------------------------------

TMidiList::~TMidiList()
{
    // The messages go first, because their pointers lie in the block freed next. With capacity 1
    // the pointer sits in the list itself and there is no block.
    ClearItems();
    if (capacity_ > 1)
        EventPool::Free(many_, capacity_ * sizeof(TMidiMsg *));
}

void TMidiList::ThrowIndex(int index)
{
    throw ERangeError(ListIndexText(index));
}

void TMidiList::Insert(int index, std::unique_ptr<TMidiMsg> msg)
{
    // The limit of size_ + 1 lets index equal size_, which appends.
    uint32_t at = CheckIndex(index, size_ + 1);
    if (size_ == 0 && capacity_ == 1) {   // the usual single message
        one_ = msg.release();
        size_ = 1;
        return;
    }
    if (size_ == capacity_) {
        // Capacity runs 1, 2, 4, 8. Copying and freeing still depend on the old capacity_, so
        // many_ and capacity_ are changed last.
        uint32_t capacity = capacity_ * 2;
        auto block = static_cast<TMidiMsg **>(EventPool::Allocate(capacity * sizeof(TMidiMsg *)));
        std::copy(Slots(), Slots() + size_, block);
        if (capacity_ > 1)
            EventPool::Free(many_, capacity_ * sizeof(TMidiMsg *));
        many_ = block;
        capacity_ = capacity;
    }
    TMidiMsg **items = Slots();
    // Source and target overlap one place apart, so the copy has to run from the end.
    std::copy_backward(items + at, items + size_, items + size_ + 1);
    items[at] = msg.release();
    ++size_;
}

std::unique_ptr<TMidiMsg> TMidiList::Extract(int index)
{
    uint32_t at = CheckIndex(index, size_);
    TMidiMsg **items = Slots();
    // Takes ownership before the following pointers close the gap over this slot. The capacity is
    // not reduced.
    std::unique_ptr<TMidiMsg> msg(items[at]);
    std::copy(items + at + 1, items + size_, items + at);
    --size_;
    return msg;
}

void TMidiList::ClearItems()
{
    // Deletes from the back and keeps the capacity, so the list can be filled again without a new
    // block.
    TMidiMsg **items = Slots();
    while (size_ > 0)
        delete items[--size_];
}

std::unique_ptr<TMidiMsg> TMidiList::ListPut(int index, std::unique_ptr<TMidiMsg> msg)
{
    // The index is checked before msg is released, so a refused index loses neither message. The
    // replaced one goes to the caller, and the size stays the same.
    uint32_t at = CheckIndex(index, size_);
    std::unique_ptr<TMidiMsg> old(Slots()[at]);
    Slots()[at] = msg.release();
    return old;
}

void TMidiList::ReadFrom(ValueReader &reader)
{
    // Of the three header words only the count is used; the list grows by itself. With fewer than
    // 6 bytes left, reading word by word fails at the word that is cut off.
    if (const uint8_t *p = reader.Look(6)) {   // count, capacity, 8
        StoredCount = uint16_t(p[0] | p[1] << 8);
        reader.Consume(6);
    } else {
        StoredCount = reader.ReadWord();
        reader.ReadWord();
        reader.ReadWord();
    }
    for (int32_t i = 0; i < StoredCount; ++i)
        Add(TMidiMsg::CreateFromReader(reader));
}

std::unique_ptr<TMidiList> TMidiList::CreateCopy(const TMidiList &source)
{
    auto list = std::make_unique<TMidiList>();
    list->AppendCopiesOf(source);
    return list;
}

std::unique_ptr<TMidiList> TMidiList::CreateFromReader(ValueReader &reader)
{
    return std::make_unique<TMidiList>(reader);
}

void TMidiList::AppendCopiesOf(const TMidiList &source)
{
    // Count() is asked anew on each round, so source has to be a different list from this one.
    for (int i = 0; i < source.Count(); ++i)
        Add(TMidiMsg::CreateCopy(*source.Msg(i)));
}

void TMidiList::WriteTo(ValueWriter &writer) const
{
    WriteListHeader(writer, Count());
    WriteMsgs(writer);
}

void TMidiList::WriteMsgs(ValueWriter &writer) const
{
    TMidiMsg *const *items = Slots();
    for (uint32_t i = 0; i < size_; ++i)
        items[i]->WriteTo(writer);
}

int TickOrderKey(uint8_t status, uint8_t data1)
{
    // Twice the data byte, so that the bank selects fit in just above the
    // program changes: MSB, then LSB, then any program change.
    const uint8_t kind = status & 0xF0;
    // MSB gets 65 and LSB, controller 32, gets 64 by the general rule. Program changes are capped
    // at 63, so program 100 gives 63 instead of 200. A note on key 60 gives 120.
    if (kind == 0xB0 && data1 == 0)
        return 65;
    if (kind == 0xC0)
        return std::min(2 * int(data1), 63);
    return 2 * int(data1);
}

namespace {

// 1 bank select MSB, 2 LSB, 3 program change, 0 any other message.
int SendingRank(uint8_t status, uint8_t data1)
{
    const uint8_t kind = status & 0xF0;
    // Controllers 0 and 32 on any channel; the channel bits were masked off above.
    if (kind == 0xB0 && (data1 == 0 || data1 == 32))
        return data1 == 0 ? 1 : 2;
    return kind == 0xC0 ? 3 : 0;
}

}  // namespace

int TMidiList::OrderedIndex(uint8_t status, uint8_t data1) const
{
    // The list runs from high keys to low, and the new message goes behind those of equal key.
    // With notes 67 and 60 (keys 134 and 120), note 64 has key 128 and gets position 1. The count
    // is a proper place only while the list keeps this order.
    const int key = TickOrderKey(status, data1);
    int position = 0;
    for (int i = 0; i < Count(); ++i)
        if (TickOrderKey(Msg(i)->Status, Msg(i)->Data1) >= key)
            ++position;
    return position;
}

int TMidiList::SendingIndex(uint8_t status, uint8_t data1) const
{
    const int rank = SendingRank(status, data1);
    // Other messages go to the end. A ranked one goes before the first of higher rank and passes
    // over the others: with a note and then a program change, a bank select MSB gets index 1.
    if (rank == 0)
        return Count();
    for (int i = 0; i < Count(); ++i)
        if (SendingRank(Msg(i)->Status, Msg(i)->Data1) > rank)
            return i;
    return Count();
}

TMidiMsg *TMidiList::AddUnique(uint8_t status, uint8_t data1, uint8_t data2, uint16_t flags,
                               const TAttributeList *attributes)
{
    for (int i = 0; i < Count(); ++i) {
        const TMidiMsg *m = Msg(i);
        // The same three bytes make a duplicate even when flags or attributes differ; those of the
        // new message are then dropped and null tells the caller.
        if (m->Status == status && m->Data1 == data1 && m->Data2 == data2)
            return nullptr;
    }
    const int position = OrderedIndex(status, data1);
    auto msg = std::make_unique<TMidiMsg>(status, data1, data2, flags, attributes);
    // Taken before the move, since msg is empty afterwards; the list owns the message.
    TMidiMsg *result = msg.get();
    Insert(position, std::move(msg));
    return result;
}

int TMidiList::FindMsg(int status, int data1, int data2, const TMidiMsg *&msg, int &index) const
{
    for (int i = 0; i < Count(); ++i) {
        const TMidiMsg *m = Msg(i);
        // -1 matches any value: 144, -1, -1 finds the first message with status 144, whatever its
        // data.
        if ((status == -1 || m->Status == status) && (data1 == -1 || m->Data1 == data1) &&
            (data2 == -1 || m->Data2 == data2)) {
            msg = m;
            index = i;
            return 1;
        }
    }
    msg = nullptr;
    // The largest int marks "not found", so callers should test the result before using index.
    index = 2147483647;
    return -1;
}

int TMidiList::IndexOfMsg(const TMidiMsg *msg) const
{
    // Compares addresses, not contents: an equal copy gives -1.
    for (int i = 0; i < Count(); ++i)
        if (Msg(i) == msg)
            return i;
    return -1;
}

void TMidiList::WriteText(std::vector<std::string> &lines, const std::string &indent, int32_t tick) const
{
    for (int i = 0; i < Count(); ++i)
        Msg(i)->WriteText(lines, indent + " ", tick);
}

// ---- TNoteMsg ----------------------------------------------------------------

TNoteMsg::TNoteMsg(uint8_t key, uint8_t velocity, uint8_t offVelocity, int32_t startTick, int32_t length,
                   uint16_t flags, const TAttributeList *attributes, int32_t tag)
    : Key(key), Velocity(velocity), OffVelocity(offVelocity), StartTick(startTick), Length(length),
      Attributes(CopyOf(attributes)), Flags(flags), Tag(tag)
{
}

TNoteMsg::~TNoteMsg() = default;

std::unique_ptr<TNoteMsg> TNoteMsg::CreateCopy(const TNoteMsg &source)
{
    // The copy gets its own attributes, and Tag starts at 0 instead of being taken over.
    return std::make_unique<TNoteMsg>(source.Key, source.Velocity, source.OffVelocity, source.StartTick,
                                      source.Length, source.Flags, source.Attributes.get(), 0);
}

int32_t TNoteMsg::GetVoice(int32_t part) const
{
    return Attributes ? Attributes->GetVoice(part) : 0;
}

const TBogenAttribut *TNoteMsg::FindBowAttr(int32_t part, bool isStart) const
{
    if (!Attributes)
        return nullptr;
    const TAttributeList &attributes = *Attributes;
    // isStart chooses the kind: true looks for akBogen, false for akTie. The cast gives null both
    // when nothing is found and when the entry is of another type.
    return dynamic_cast<const TBogenAttribut *>(attributes.Find(part, isStart ? akBogen : akTie));
}

TBogenAttribut *TNoteMsg::FindBowAttr(int32_t part, bool isStart)
{
    if (!Attributes)
        return nullptr;
    // The attribute stays owned by the list, so the pointer is good only until it is removed, for
    // instance by RemoveBowAttr.
    return dynamic_cast<TBogenAttribut *>(Attributes->Find(part, isStart ? akBogen : akTie));
}

void TNoteMsg::RemoveBowAttr(int32_t part, bool isStart)
{
    if (!Attributes)
        return;
    // Uses the same meaning of isStart as FindBowAttr; the attribute list itself stays.
    if (isStart)
        Attributes->DeleteSlur(part);
    else
        Attributes->DeleteTie(part);
}
