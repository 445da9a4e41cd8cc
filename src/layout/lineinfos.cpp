/*
 * Loads, saves and edits the per-line staff adjustments, in a binary stream and as tagged text
 * lines. One table of fields per class serves both forms, so a key, its limits and its default are
 * stated once. Lists pass the work down to their entries, and the binary readers must take values
 * in exactly the order in which the writers put them. The text readers share one line index by
 * reference; each relies on where the one it called left it. The track edits at the end run over
 * every line, so that a position in Singles means the same track throughout.
 */
#include "layout/lineinfos.h"

#include "foundation/errors.h"
#include "foundation/fieldtable.h"
#include "foundation/recordtags.h"
#include "layout/layoutkeys.h"

#include <algorithm>

namespace {

using SI = TSingleLineInfoObject;
// StaffHeight is not in the table, so neither form stores it. Tck is limited to 0 to 64, the same
// limits that the short text form checks by hand.
constexpr TField<SI> SingleFields[] = {
    {" Visible=", &SI::Visible, {.Default = 1, .TextGroup = 1}},
    {" Tck=", &SI::Tck, {.Range = frThrow, .Min = 0, .Max = 64, .Always = true}},
    {" yFirst=", &SI::yFirst, {.Range = frThrow, .Min = -MaxPageUnits, .Max = MaxPageUnits, .TextGroup = 2}},
    {" ySec=", &SI::ySec, {.Range = frThrow, .Min = -MaxPageUnits, .Max = MaxPageUnits, .TextGroup = 2}},
    {" yNext=", &SI::yNext, {.Range = frThrow, .Min = -MaxPageUnits, .Max = MaxPageUnits, .TextGroup = 2}},
    {" yChord=", &SI::yChord, {.Range = frThrow, .Min = -MaxPageUnits, .Max = MaxPageUnits, .TextGroup = 2}},
    {" yText=", &SI::yText, {.Range = frThrow, .Min = -MaxPageUnits, .Max = MaxPageUnits, .TextGroup = 2}},
};

using LI = TLineInfoObject;
// The order matters: the stream has the singles in the middle of these fields, and the entry for
// Locked marks the split. Moving an entry across it changes the stream's layout.
constexpr TField<LI> LineInfoFields[] = {
    {" xLeft=", &LI::xLeft, {.Range = frThrow, .Min = -MaxPageUnits, .Max = MaxPageUnits}},
    {" xRight=", &LI::xRight, {.Range = frThrow, .Min = -MaxPageUnits, .Max = MaxPageUnits}},
    {" Locked=", &LI::Locked},
    {" BarDif=", &LI::BarDif, {.Range = frThrow, .Min = -LastSongBarNumber, .Max = LastSongBarNumber}},
};
constexpr auto LineEdgeFields = FieldsBefore(LineInfoFields, " Locked=");
constexpr auto LineLateFields = FieldsBetween(LineInfoFields, " Locked=", "");

// A list header whose count the stream cannot hold is a damaged file.
int ReadCount(ValueReader &reader, const char *what)
{
    // Building the list from the reader consumes the header, so the reader then stands at the
    // first entry.
    const TWoxList header(reader);
    // Checked before any entry is made: a count of 5000 with 200 remaining throws here instead of
    // starting a long loop.
    if (header.StoredCount > reader.Remaining())
        throw EReadError(std::string("Zu viele Einträge: ") + what + " " + std::to_string(header.StoredCount));
    return header.StoredCount;
}

} // namespace

// ---- TSingleLineInfoObject ----

std::unique_ptr<TSingleLineInfoObject> TSingleLineInfoObject::CreateCopy(const TSingleLineInfoObject &source)
{
    // Copies the whole object, so StaffHeight comes along although no field table has it.
    return std::make_unique<TSingleLineInfoObject>(source);
}

std::unique_ptr<TSingleLineInfoObject> TSingleLineInfoObject::CreateFromReader(ValueReader &reader)
{
    // Steps over the type word that WriteTo puts before the fields.
    reader.ReadWord();
    auto single = std::make_unique<TSingleLineInfoObject>(0);
    ReadFields(reader, *single, SingleFields);
    return single;
}

void TSingleLineInfoObject::WriteTo(ValueWriter &writer) const
{
    writer.WriteWord(rtSingleLineInfoObject);
    WriteFields(writer, *this, SingleFields);
}

// The short form carries just the track number and leaves all other fields as they are; the block
// form reads keys line by line.
void TSingleLineInfoObject::ReadText(const std::vector<std::string> &lines, int &index, const std::string &closingTag,
                                     bool oneLine)
{
    const int n = int(lines.size());
    if (oneLine) {
        if (index < 0 || index >= n)
            return;
        const std::string &line = lines[size_t(index)];
        const size_t pos = line.find(" <Single=");
        if (pos == std::string::npos)
            return;
        std::string rest = line.substr(pos + 9);
        // The 9 characters of the tag are cut off and the rest is read up to the slash: "
        // <Single=3/>" leaves "3/>" and gives Tck 3. A number outside 0 to 64 is refused.
        Tck = CheckedValue(TextToInt(CleanIntText(rest.substr(0, rest.find('/')))), 0, 64, "Single");
        return;
    }
    // Counts up first, as the index still stands on the opening line.
    while (++index < n) {
        const std::string &line = lines[size_t(index)];
        if (line.find(closingTag) != std::string::npos)
            return;
        ReadLayoutKeys(line, *this, SingleFields);
    }
    // Without a closing tag the index stops on the last line, so the caller's next step up ends
    // its loop too.
    index = n - 1;
}

void TSingleLineInfoObject::WriteText(std::vector<std::string> &lines, const std::string &indent) const
{
    // The short form is enough only if all but the track number has its default. A hidden staff
    // without offsets needs the block, or it would be visible when read back.
    if (Visible && !HasOffsets()) {
        lines.push_back(indent + " <Single=" + std::to_string(Tck) + "/>");
        return;
    }
    lines.push_back(indent + " <Single>");
    WriteFieldKeys(lines, indent, *this, SingleFields);
    lines.push_back(indent + " </Single>");
}

void TSingleLineInfoObject::SetStaffHeight(int32_t base)
{
    // Base 500 with yFirst 10, ySec 0 and yNext -20 gives 490. The chord and text offsets don't
    // change the height.
    StaffHeight = int32_t(int64_t(base) + yFirst + ySec + yNext);
}

// ---- TSingleLineInfoList ----

std::unique_ptr<TSingleLineInfoList> TSingleLineInfoList::CreateFromReader(ValueReader &reader)
{
    const int count = ReadCount(reader, "Zeilenspuren");
    auto list = std::make_unique<TSingleLineInfoList>();
    for (int i = 0; i < count; ++i)
        list->Add(TSingleLineInfoObject::CreateFromReader(reader));
    return list;
}

void TSingleLineInfoList::WriteTo(ValueWriter &writer) const
{
    WriteHeader(writer);
    for (int i = 0; i < Count(); ++i)
        Single(i)->WriteTo(writer);
}

// Starts on the current line, not the one after it, because the caller has already found the first
// single there.
void TSingleLineInfoList::ReadText(const std::vector<std::string> &lines, int &index, const std::string &closingTag)
{
    const int n = int(lines.size());
    for (; index < n; ++index) {
        const std::string &line = lines[size_t(index)];
        if (line.find(closingTag) != std::string::npos) {
            --index;
            return;
        }
        if (line.find(" <Single=") != std::string::npos) {
            auto single = std::make_unique<TSingleLineInfoObject>(1);
            single->ReadText(lines, index, "/>", true);
            Add(std::move(single));
        } else if (line.find(" <Single>") != std::string::npos) {
            auto single = std::make_unique<TSingleLineInfoObject>(1);
            // Leaves the index on the single's closing line; the loop's step then moves past it.
            single->ReadText(lines, index, " </Single>", false);
            Add(std::move(single));
        }
    }
    index = n - 1;
}

void TSingleLineInfoList::WriteText(std::vector<std::string> &lines, const std::string &indent) const
{
    for (int i = 0; i < Count(); ++i)
        Single(i)->WriteText(lines, indent);
}

void ClearLineOffsets(TLineOffsets &offsets)
{
    offsets.fill(0);
}

// ---- TLineInfoObject ----

std::unique_ptr<TLineInfoObject> TLineInfoObject::CreateCopy(const TLineInfoObject &source)
{
    auto copy = std::make_unique<TLineInfoObject>();
    // Takes over the fields of the table only. Singles is an owned pointer and not among them, so
    // its entries are copied one by one below and the two lines share nothing.
    CopyFields(*copy, source, TFields<LI>(LineInfoFields));
    for (int i = 0; i < source.Singles->Count(); ++i)
        copy->Singles->Add(TSingleLineInfoObject::CreateCopy(*source.Singles->Single(i)));
    return copy;
}

std::unique_ptr<TLineInfoObject> TLineInfoObject::CreateFromReader(ValueReader &reader)
{
    reader.ReadWord();
    auto line = std::make_unique<TLineInfoObject>();
    ReadFields(reader, *line, LineEdgeFields);
    line->Singles = TSingleLineInfoList::CreateFromReader(reader);
    // Streams without this version mark end after the singles, and Locked and BarDif keep their 0.
    // WriteTo makes the same test; if the two differed, everything read afterwards would be
    // shifted.
    if (reader.Format().Versions[23] > 0)
        ReadFields(reader, *line, LineLateFields);
    return line;
}

void TLineInfoObject::WriteTo(ValueWriter &writer) const
{
    writer.WriteWord(rtLineInfoObject);
    WriteFields(writer, *this, LineEdgeFields);
    Singles->WriteTo(writer);
    if (writer.Format().Versions[23] > 0)
        WriteFields(writer, *this, LineLateFields);
}

void TLineInfoObject::ReadText(const std::vector<std::string> &lines, int &index, const std::string &closingTag)
{
    const int n = int(lines.size());
    while (++index < n) {
        const std::string &line = lines[size_t(index)];
        if (line.find(closingTag) != std::string::npos)
            return;
        if (line.find(" <Single=") != std::string::npos || line.find(" <Single>") != std::string::npos) {
            // The list gets this line's own closing tag and reads all that is left up to it. Keys
            // of the line itself must therefore come before the first single, as WriteText puts
            // them.
            Singles->ReadText(lines, index, closingTag);
            continue;
        }
        ReadLayoutKeys(line, *this, LineInfoFields);
    }
    index = n - 1;
}

void TLineInfoObject::WriteText(std::vector<std::string> &lines, const std::string &indent, int index) const
{
    // The number is for orientation only: reading ignores it and takes the lines in the order of
    // the text.
    lines.push_back(indent + "<LineObj=" + std::to_string(index) + ">");
    WriteFieldKeys(lines, indent, *this, LineInfoFields);
    Singles->WriteText(lines, indent);
    lines.push_back(indent + "</LineObj>");
}

// Adds up first, second and next offsets over all singles, hidden ones included: (10, 0, 5) and
// (-3, 0, 8) give 20. The sum is made in 64 bits, so an overflow is noticed and thrown instead of
// wrapping round.
int32_t TLineInfoObject::TotalOffset() const
{
    int64_t sum = 0;
    for (int i = 0; i < Singles->Count(); ++i) {
        const TSingleLineInfoObject *s = Singles->Single(i);
        sum += int64_t(s->yFirst) + s->ySec + s->yNext;
    }
    if (sum < INT32_MIN || sum > INT32_MAX)
        throw ERangeError("Zeilenversatz außerhalb des Bereichs");
    return int32_t(sum);
}

void TLineInfoObject::GetSingleOffsets(int index, TLineOffsets &offsets) const
{
    // An index without an entry means no adjustment, so the caller gets zeros, not values left
    // from an earlier call.
    if (index < 0 || index >= Singles->Count()) {
        ClearLineOffsets(offsets);
        return;
    }
    const TSingleLineInfoObject *s = Singles->Single(index);
    // Text comes before chord here, the reverse of the order in which the class declares them.
    offsets = {s->yFirst, s->ySec, s->yNext, s->yText, s->yChord};
}

// ---- TLineInfoList ----

std::unique_ptr<TLineInfoList> TLineInfoList::CreateCopy(const TLineInfoList &source)
{
    auto copy = std::make_unique<TLineInfoList>();
    for (int i = 0; i < source.Count(); ++i)
        copy->Add(TLineInfoObject::CreateCopy(*source.Line(i)));
    return copy;
}

std::unique_ptr<TLineInfoList> TLineInfoList::CreateFromReader(ValueReader &reader)
{
    const int count = ReadCount(reader, "Zeilen");
    auto list = std::make_unique<TLineInfoList>();
    for (int i = 0; i < count; ++i)
        list->Add(TLineInfoObject::CreateFromReader(reader));
    return list;
}

void TLineInfoList::WriteTo(ValueWriter &writer) const
{
    WriteHeader(writer);
    for (int i = 0; i < Count(); ++i)
        Line(i)->WriteTo(writer);
}

void TLineInfoList::ReadText(const std::vector<std::string> &lines, int &index, const std::string &closingTag)
{
    const int n = int(lines.size());
    while (++index < n) {
        const std::string &line = lines[size_t(index)];
        if (line.find(closingTag) != std::string::npos)
            return;
        // Each block is appended as it is met; its reader leaves the index on the closing tag, and
        // the loop goes on after it.
        if (line.find("<LineObj=") != std::string::npos) {
            auto info = std::make_unique<TLineInfoObject>();
            info->ReadText(lines, index, "</LineObj>");
            Add(std::move(info));
        }
    }
    index = n - 1;
}

void TLineInfoList::WriteText(std::vector<std::string> &lines, const std::string &indent) const
{
    for (int i = 0; i < Count(); ++i)
        Line(i)->WriteText(lines, indent, i);
}

// Appends a visible entry without offsets to each line, so the new track must also be the last of
// the print tracks for the positions to agree.
void TLineInfoList::AddTrack(int32_t trackNr)
{
    for (int i = 0; i < Count(); ++i)
        Line(i)->Singles->Add(std::make_unique<TSingleLineInfoObject>(trackNr));
}

void TLineInfoList::RemoveTrack(int index)
{
    for (int i = 0; i < Count(); ++i)
        if (index >= 0 && index < Line(i)->Singles->Count())
            Line(i)->Singles->DeleteItem(index);
}

void TLineInfoList::MoveTrack(int from, int to)
{
    for (int i = 0; i < Count(); ++i) {
        TSingleLineInfoList &singles = *Line(i)->Singles;
        const int n = singles.Count();
        if (from < 0 || from >= n || to < 0 || to >= n || from == to)
            continue;
        // The entry is taken out before it is put in, so to is its final position: A B C D from 0
        // to 2 becomes B C D, then B C A D. The range test above keeps to valid even after the
        // list has shrunk by one.
        singles.Insert(to, singles.Extract(from));
    }
}
