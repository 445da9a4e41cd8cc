/*
 * Holds a part of a track, with its six event collections, and the list of a track's parts. Event
 * ticks count from PartStart, so a part can move without touching its events; the list searches
 * turn a song tick into a part tick and turn the hit back. One field table drives copying, the
 * binary record and the text form. Queries that fill a caller's vector append to it and return the
 * number added. Copying a range goes through a TPartClip, which PasteClip puts into a part.
 */
#include "song/document/part.h"

#include "foundation/errors.h"
#include "foundation/fieldtable.h"
#include "foundation/recordtags.h"
#include "foundation/textfuncs.h"
#include "foundation/tickresolution.h"
#include "song/document/clips.h"
#include "song/events/attributes.h"
#include "song/fontblock.h"
#include "song/listheader.h"
#include "song/partkinds.h"

#include <algorithm>
#include <utility>

namespace {

// The record in binary order; the collections stand between Condition and
// MainTrackNr. BeatStyle and Condition have text forms of their own.
constexpr TField<TPart> PartFields[] = {
    {" PartName=", &TPart::PartName, {.Binary = fbVersioned, .Chars = 31}},
    {"", &TPart::BeatStyle},
    {" PartStart=", &TPart::PartStart, {.Range = frThrow, .Min = 0, .Max = LastSongTick, .Always = true}},
    {" PartEnd=", &TPart::PartEnd, {.Range = frThrow, .Min = 0, .Max = LastSongTick, .Always = true}},
    {" LoopEnd=", &TPart::LoopEnd, {.Range = frThrow, .Min = 0, .Max = LastSongTick, .TextGroup = 2}},
    {" TaktNum=", &TPart::TaktNum,
     {.Binary = fbFileInt, .Range = frThrow, .Min = 0, .Max = LastSongBarNumber, .Always = true}},
    {" DoLoop=", &TPart::DoLoop, {.TextGroup = 1}},
    {" StartTaktNr=", &TPart::StartTaktNr,
     {.Binary = fbFileInt, .Range = frThrow, .Min = 0, .Max = LastSongBarNumber, .Always = true, .TextGroup = 3}},
    {"", &TPart::Condition},
    {" MainTrackNr=", &TPart::MainTrackNr, {.Binary = fbFileInt, .Default = -1}},
    {" nChilds=", &TPart::nChilds, {.Binary = fbFileInt, .Default = -1}},
    {" MainPartNr=", &TPart::MainPartNr, {.Binary = fbFileInt, .Default = -1}},
    {" PartColor=", &TPart::PartColor, {.Default = DefaultPartColor}},
};
constexpr auto NameFields = FieldsBefore(PartFields, "");
// The spans pick rows of PartFields by position, so adding or moving a row means adjusting them.
// PartStart is row 2, Condition row 8 and MainTrackNr row 9; the 9 head rows and the 4 child rows
// make up the 13 rows of the table.
constexpr std::span<const TField<TPart>> HeadFields(PartFields, 9);        // name .. Condition
constexpr std::span<const TField<TPart>> RangeFields(PartFields + 2, 6);   // PartStart .. StartTaktNr
constexpr std::span<const TField<TPart>> ChildFields(PartFields + 9, 4);   // MainTrackNr .. PartColor
constexpr std::span<const TField<TPart>> OldRangeFields(PartFields + 2, 7);   // PartStart .. Condition

// The six collections in the order of both forms, with their text tags.
constexpr std::string_view NoteTag = " <NoteList>", CtrlTag = " <CtrlList>", GraficTag = " <GraficList>",
                           SysexTag = " <SysexList>", MetaTag = " <MetaList>", LyricsTag = " <LyricsList>";

std::string Closing(std::string_view tag)
{
    return " </" + std::string(tag.substr(2));
}

// The writer's file format word holds the child numbers and the colour.
bool FormatHasChildFields(int format)
{
    return format == 4 || format == 5;
}

template <class Coll> std::unique_ptr<Coll> ReadColl(ValueReader &reader)
{
    auto coll = std::make_unique<Coll>();
    coll->ReadFrom(reader);
    return coll;
}

std::unique_ptr<TStrCounterColl> ReadTexts(ValueReader &reader)
{
    auto coll = std::make_unique<TStrCounterColl>();
    coll->ReadFrom(reader, true);
    return coll;
}

void ClearNoteFlags(TMidiCounterColl &notes)
{
    for (TMidiCounter *c : notes)
        for (int i = 0; i < c->Msgs.Count(); ++i)
            c->Msgs.Msg(i)->Flags = 0;
}

template <class Coll> int32_t LastTickOf(const Coll &coll)
{
    // Relies on the collection being sorted by tick, so that the last entry is the latest.
    return coll.Empty() ? 0 : coll.Last()->Tick;
}

int32_t LastSymbolTick(const TGraficCollection &symbols)
{
    return symbols.Count() == 0 ? 0 : symbols.Entry(symbols.Count() - 1)->Tick;
}

// The events of a part read from a file lie within the song: their ticks
// and the part's start make ticks of the song.
void CheckEventTicks(const TPart &part)
{
    CheckEntryTicks(*part.Notes, part.PartStart, "Notes.Tick");
    CheckEntryTicks(*part.Ctrls, part.PartStart, "Ctrls.Tick");
    CheckEntryTicks(*part.Sysex, part.PartStart, "Sysex.Tick");
    CheckEntryTicks(*part.Metas, part.PartStart, "Meta-Tick");
    CheckEntryTicks(*part.Lyrics, part.PartStart, "Liedtext-Tick");
    if (part.OldTexts)
        CheckEntryTicks(*part.OldTexts, part.PartStart, "Text-Tick");
    for (int i = 0; i < part.Symbols->Count(); ++i) {
        const int64_t tick = int64_t(part.PartStart) + part.Symbols->Entry(i)->Tick;
        if (part.Symbols->Entry(i)->Tick < 0 || tick > LastSongTick)
            CheckedValue(tick, 0, LastSongTick, "Symbol-Tick");
    }
}

// The part-relative tick of a song tick, checked.
int32_t Relative(const TPart &part, int32_t tick)
{
    return AddTicks(tick, -int64_t(part.PartStart));
}

} // namespace

// ---- TPart ----

TPart::TPart()
    : Notes(std::make_unique<TNoteCounterColl>()), Ctrls(std::make_unique<TCtrlCounterColl>()),
      Symbols(std::make_unique<TGraficCollection>()), Sysex(std::make_unique<TSysexCounterColl>()),
      Metas(std::make_unique<TMetaStrCounterColl>()), Lyrics(std::make_unique<TStrCounterColl>())
{
}

// Delegates to the default constructor so that the six collections exist. partEnd is the last tick
// inside the part, not the first one behind it.
TPart::TPart(std::string name, int32_t partStart, int32_t partEnd, uint8_t condition, uint8_t beatStyle,
             int32_t taktNum, int32_t startTaktNr)
    : TPart()
{
    PartName = std::move(name);
    PartStart = partStart;
    PartEnd = partEnd;
    Condition = condition;
    BeatStyle = beatStyle;
    TaktNum = taktNum;
    StartTaktNr = startTaktNr;
}

std::unique_ptr<TPart> TPart::CreateCopy(const TPart &source)
{
    std::unique_ptr<TPart> copy(new TPart());
    // Covers just the fields in the table; a member outside it, such as GridValues, needs its own
    // line here.
    CopyFields(*copy, source, TFields<TPart>(PartFields));
    copy->GridValues = source.GridValues;
    copy->Notes = TNoteCounterColl::CreateCopy(*source.Notes);
    copy->Ctrls = TCtrlCounterColl::CreateCopy(*source.Ctrls);
    copy->Symbols = TGraficCollection::CreateCopy(*source.Symbols);
    copy->Sysex = TSysexCounterColl::CreateCopy(*source.Sysex);
    copy->Metas = TMetaStrCounterColl::CreateCopy(*source.Metas);
    copy->Lyrics = TStrCounterColl::CreateCopy(*source.Lyrics);
    return copy;
}

std::unique_ptr<TPart> TPart::CreateTemplate()
{
    // PartEnd is inclusive, so with Whole at 1920 the part spans 0..1919. The list's ReadText
    // starts from such a part, which is why one written without a Condition line comes back as
    // NormalPart.
    return std::make_unique<TPart>("", 0, int32_t(TickerResolution.Whole) - 1, NormalPart, 2, 1, 0);
}

std::unique_ptr<TPart> TPart::CreateFromReader(ValueReader &reader)
{
    const int level = reader.Format().Versions[5];
    return level > 4 ? ReadCurrent(reader) : ReadOld(reader, level);
}

std::unique_ptr<TPart> TPart::ReadCurrent(ValueReader &reader)
{
    std::unique_ptr<TPart> part(new TPart());
    // Skips the rtPart tag that WriteTo puts first. From here on the order of reads has to mirror
    // WriteTo.
    reader.ReadWord();
    ReadFields(reader, *part, HeadFields);
    part->Notes = ReadColl<TNoteCounterColl>(reader);
    part->Ctrls = ReadColl<TCtrlCounterColl>(reader);
    part->Symbols = TGraficCollection::CreateFromReader(reader);
    part->Sysex = ReadColl<TSysexCounterColl>(reader);
    part->Metas = ReadColl<TMetaStrCounterColl>(reader);
    part->Lyrics = ReadTexts(reader);
    if (FormatHasChildFields(reader.Format().StringFormat))
        ReadFields(reader, *part, ChildFields);
    CheckEventTicks(*part);
    return part;
}

// Each level adds to the record: up to 1 it has notes only, 2 adds controllers, symbols and sysex,
// 3 adds the old texts, and 4 adds metas and lyrics behind them. The notes are brought into the
// current form on the way.
std::unique_ptr<TPart> TPart::ReadOld(ValueReader &reader, int level)
{
    std::unique_ptr<TPart> part(new TPart());
    TPart &p = *part;
    reader.ReadWord();
    ReadFields(reader, p, NameFields);
    if (level <= 1) {
        // Up to level 1 a word stands before BeatStyle and an integer after it. Neither is kept,
        // but both must be read to stay in step with the record.
        reader.ReadWord();
        p.BeatStyle = reader.ReadByte();
        ReadFileWidthInt(reader);
    } else {
        p.BeatStyle = reader.ReadByte();
    }
    ReadFields(reader, p, OldRangeFields);
    p.Notes = ReadColl<TNoteCounterColl>(reader);
    const bool clearFlags = level <= 1 || reader.Format().Versions[7] <= 1;
    if (level >= 2) {
        p.Ctrls = ReadColl<TCtrlCounterColl>(reader);
        p.Symbols = TGraficCollection::CreateFromReader(reader);
        p.Sysex = ReadColl<TSysexCounterColl>(reader);
    }
    p.Notes->NormalizeNoteStatus();
    // Clearing comes before the conversion because both run when Versions[7] is 1 or less, and the
    // conversion must then find zeros, not the bits from the file.
    if (clearFlags)
        ClearNoteFlags(*p.Notes);
    if (reader.Format().Versions[7] < 3)
        p.Notes->ConvertLegacyNoteFlags();
    p.Notes->RemoveEmptyCounters();
    if (level == 3 || level == 4)
        p.OldTexts = ReadTexts(reader);
    if (level == 4) {
        p.Metas = ReadColl<TMetaStrCounterColl>(reader);
        p.Lyrics = ReadTexts(reader);
    }
    CheckEventTicks(p);
    return part;
}

void TPart::WriteTo(ValueWriter &writer) const
{
    writer.WriteWord(rtPart);
    WriteFields(writer, *this, HeadFields);
    Notes->WriteTo(writer);
    Ctrls->WriteTo(writer);
    Symbols->WriteTo(writer);
    Sysex->WriteTo(writer);
    Metas->WriteTo(writer);
    Lyrics->WriteTo(writer, true);
    if (FormatHasChildFields(writer.Format().StringFormat))
        WriteFields(writer, *this, ChildFields);
}

void TPart::WriteText(std::vector<std::string> &lines, const std::string &indent, TPartTextOmit omit) const
{
    lines.push_back(indent + "<PartData>");
    WriteFieldKeys(lines, indent, *this, NameFields);
    lines.push_back(indent + " BeatStyle=" + BeatStyleText(BeatStyle));
    WriteFieldKeys(lines, indent, *this, RangeFields);
    if (Condition != 0 && Condition <= ChildPart)   // a kind without a name reads back as a normal part
        lines.push_back(indent + " Condition=" + PartKindText(Condition));
    WriteFieldKeys(lines, indent, *this, ChildFields);

    const std::string inner = indent + " ";
    auto block = [&](std::string_view tag, bool empty, auto write) {
        if (empty)
            return;
        lines.push_back(indent + std::string(tag));
        write();
        lines.push_back(indent + Closing(tag));
    };
    block(NoteTag, omit.Notes || Notes->Empty(), [&] { Notes->WriteMsgs(lines, inner); });
    block(CtrlTag, omit.Ctrls || Ctrls->Empty(), [&] { Ctrls->WriteMsgs(lines, inner); });
    block(GraficTag, Symbols->Count() == 0, [&] { Symbols->WriteText(lines, inner); });
    block(SysexTag, Sysex->Empty(), [&] { Sysex->WriteText(lines, inner); });
    block(MetaTag, Metas->Empty(), [&] { Metas->WriteText(lines, inner); });
    block(LyricsTag, Lyrics->Empty(), [&] { Lyrics->WriteText(lines, inner, true); });
    lines.push_back(indent + "</PartData>");
}

void TPart::ReadText(const std::vector<std::string> &lines, int &index)
{
    const int n = int(lines.size());
    // index comes in on the opening line and is left on the closing one, so the list's own loop
    // goes on with the line after the part.
    for (++index; index < n; ++index) {
        const std::string &line = lines[size_t(index)];
        if (line.find("</PartData>") != std::string::npos) {
            // Checked here rather than per block, because PartStart and all collections are known
            // only at the closing tag.
            CheckEventTicks(*this);
            return;
        }
        if (line.find(NoteTag) != std::string::npos) {
            Notes->ReadMsgs(lines, index, Closing(NoteTag));
        } else if (line.find(CtrlTag) != std::string::npos) {
            Ctrls->ReadMsgs(lines, index, Closing(CtrlTag));
        } else if (line.find(GraficTag) != std::string::npos) {
            Symbols->ReadText(lines, index, false, Closing(GraficTag));
        } else if (line.find(SysexTag) != std::string::npos) {
            Sysex->ReadText(lines, index, Closing(SysexTag));
        } else if (line.find(MetaTag) != std::string::npos) {
            Metas->ReadText(lines, index, Closing(MetaTag));
        } else if (line.find(LyricsTag) != std::string::npos) {
            Lyrics->ReadText(lines, index, false, Closing(LyricsTag));
        } else {
            ReadFieldKeys(line, *this, TFields<TPart>(PartFields));
            if (line.find(" BeatStyle=") != std::string::npos)
                BeatStyle = ReadBeatStyle(line, " BeatStyle=");
            if (line.find(" Condition=") != std::string::npos)
                Condition = ReadPartKind(line);
        }
    }
}

int32_t TPart::LastEventTick() const
{
    // Metas and lyrics do not count. With PartStart 1920, a last note at 480 and a last controller
    // at 960 the result is 2880; a part without such events gives PartStart.
    int32_t last = std::max({LastTickOf(*Notes), LastTickOf(*Ctrls), LastSymbolTick(*Symbols), LastTickOf(*Sysex)});
    return AddTicks(PartStart, last);
}

bool TPart::HasLyricVerse(int32_t verse) const
{
    for (const TStrCounter *e : *Lyrics)
        if (e->GetSuffixCode() == verse)
            return true;
    return false;
}

bool TPart::KeyRange(int &lowest, int &highest) const
{
    // The start values are the wrong way round so that the first key replaces both. With no
    // messages they stay and the result is false.
    lowest = 127;
    highest = 0;
    bool any = false;
    for (const TMidiCounter *c : *Notes)
        for (int i = 0; i < c->Msgs.Count(); ++i) {
            const int key = c->Msgs.Msg(i)->Data1;
            lowest = std::min(lowest, key);
            highest = std::max(highest, key);
            any = true;
        }
    return any;
}

bool TPart::RangeIsEmpty(int32_t from, int32_t to, bool withControllers) const
{
    const int32_t a = Relative(*this, from), b = Relative(*this, to);
    auto empty = [&](const TMidiCounterColl &coll) {
        // from and to are song ticks, and to is excluded: with PartStart 1920 the range 2400..2880
        // looks at part ticks 480 to 959. A counter left without messages does not make the range
        // occupied.
        for (int i = coll.LowerBound(a); i < coll.Count() && coll.Counter(i)->Tick < b; ++i)
            if (coll.Counter(i)->Msgs.Count() > 0)
                return false;
        return true;
    };
    return empty(*Notes) && (!withControllers || empty(*Ctrls));
}

bool TPart::CanPasteAt(int32_t offset, int32_t count, int32_t length, int mode) const
{
    // 64 bits, as length times count can exceed 32. The last pasted tick must not pass PartEnd: in
    // a part 0..3839, offset 1920 with 2 times 960 ends on 3839 and fits, a third repeat does not.
    const int64_t span = int64_t(length) * count;
    if (int64_t(PartStart) + offset + span - 1 > PartEnd)
        return false;
    if (mode != 0)
        return true;
    // In mode 0 the last event behind offset must still be inside the part when moved by span. In
    // a part 0..3839, with offset 960 and span 1920, one at 1900 would land on 3820 and fits, one
    // at 2000 would land on 3920 and does not.
    auto fits = [&](bool empty, int32_t lastTick) {
        return empty || lastTick <= offset || int64_t(PartStart) + lastTick + span <= PartEnd;
    };
    return fits(Notes->Empty(), LastTickOf(*Notes)) && fits(Ctrls->Empty(), LastTickOf(*Ctrls)) &&
           fits(Symbols->Count() == 0, LastSymbolTick(*Symbols)) && fits(Sysex->Empty(), LastTickOf(*Sysex)) &&
           fits(Metas->Empty(), LastTickOf(*Metas)) && fits(Lyrics->Empty(), LastTickOf(*Lyrics));
}

int TPart::NotesInRange(int32_t from, int32_t to, std::vector<std::unique_ptr<TNoteMsg>> &list) const
{
    const int before = int(list.size());
    // from and to are part ticks here. The loop has no upper bound on the start because the end
    // decides: a note starting at or after to has its note off behind to and is passed over below.
    for (int i = Notes->LowerBound(from); i < Notes->Count(); ++i) {
        const TMidiCounter *c = Notes->Counter(i);
        for (int j = 0; j < c->Msgs.Count(); ++j) {
            const TMidiMsg *on = c->Msgs.Msg(j);
            if (on->EffectiveStatus() != 0x90)
                continue;
            const TMidiMsg *off = nullptr;
            int32_t offTick = 0;
            // Looking from one tick later skips the note off that ends an earlier note on the same
            // tick and keeps lengths at 1 or more. A note on at 100 with offs at 100 and 220 gets
            // length 120, and is left out when to is 200.
            if (Notes->FindNextMsg(0x80, on->Data1, AddTicks(c->Tick, 1), off, offTick) != 1 || offTick > to)
                continue;
            list.push_back(std::make_unique<TNoteMsg>(on->Data1, on->Data2, off->Data2, c->Tick, offTick - c->Tick,
                                                      on->Flags, on->Attributes.get(), -1));
        }
    }
    return int(list.size()) - before;
}

int TPart::CtrlsInRange(int32_t from, int32_t to, std::vector<std::unique_ptr<TCtrlMsg>> &list) const
{
    const int before = int(list.size());
    // to is included here, unlike in the sysex, symbol and lyrics queries below, which stop before
    // it.
    for (int i = Ctrls->LowerBound(from); i < Ctrls->Count() && Ctrls->Counter(i)->Tick <= to; ++i) {
        const TMidiCounter *c = Ctrls->Counter(i);
        for (int j = 0; j < c->Msgs.Count(); ++j) {
            const TMidiMsg *m = c->Msgs.Msg(j);
            list.push_back(std::make_unique<TCtrlMsg>(m->Status, m->Data1, m->Data2, 255, 255, c->Tick,
                                                      TCtrlMsg::ckCopy));
        }
    }
    return int(list.size()) - before;
}

int TPart::SoundingNotesAt(int32_t tick, std::vector<std::unique_ptr<TNoteMsg>> &list) const
{
    const int before = int(list.size());
    for (int key = 0; key < 128; ++key) {
        const TMidiMsg *off = nullptr;
        int32_t offTick = 0;
        // Works backwards from the end: for each key a note off at or after tick is looked up
        // first, then the message that precedes it.
        if (Notes->FindNextMsg(0x80, key, tick - 1, off, offTick) != 1 || offTick < tick)
            continue;
        const TMidiMsg *on = nullptr;
        int32_t onTick = 0;
        // The search accepts any message of the key, so another note off in between is found and
        // the key dropped, instead of pairing with a note on further back. A note from 100 to 300
        // sounds at 101 and at 300, but not at 100.
        if (Notes->FindPrev(-1, key, -1, offTick - 1, on, onTick) != 1 || on->EffectiveStatus() != 0x90 ||
            onTick >= tick)
            continue;
        list.push_back(std::make_unique<TNoteMsg>(uint8_t(key), on->Data2, off->Data2, onTick, offTick - onTick,
                                                  on->Flags, on->Attributes.get(), -1));
    }
    return int(list.size()) - before;
}

namespace {

template <class List, class Entry, class Take>
int EntriesInRange(const List &coll, int32_t from, int32_t to, std::vector<const Entry *> &list, Take take)
{
    const int before = int(list.size());
    for (const Entry *e : coll)
        if (e->Tick >= from && e->Tick < to && take(*e))
            list.push_back(e);
    return int(list.size()) - before;
}

} // namespace

int TPart::SysexInRange(int32_t from, int32_t to, std::vector<const TSysexCounter *> &list) const
{
    return EntriesInRange(*Sysex, from, to, list, [](const TSysexCounter &) { return true; });
}

int TPart::SymbolsInRange(int32_t from, int32_t to, std::vector<const TGraficCharCounter *> &list) const
{
    const int before = int(list.size());
    for (int i = 0; i < Symbols->Count(); ++i)
        if (Symbols->Entry(i)->Tick >= from && Symbols->Entry(i)->Tick < to)
            list.push_back(Symbols->Entry(i));
    return int(list.size()) - before;
}

int TPart::LyricsInRange(int32_t from, int32_t to, int32_t verse, std::vector<const TStrCounter *> &list) const
{
    // Verse 0 takes the lyrics of every verse.
    return EntriesInRange(*Lyrics, from, to, list,
                          [verse](const TStrCounter &e) { return verse == 0 || e.GetSuffixCode() == verse; });
}

void TPart::MarkStatusesInRange(std::array<bool, 256> &table, int32_t from, int32_t to) const
{
    table.fill(false);
    // from and to are song ticks, unlike in SysexInRange and its neighbours above.
    const int64_t a = int64_t(from) - PartStart, b = int64_t(to) - PartStart;
    for (const TMidiCounter *c : *Ctrls)
        if (c->Tick >= a && c->Tick < b)
            for (int i = 0; i < c->Msgs.Count(); ++i)
                table[c->Msgs.Msg(i)->Status] = true;
}

// Mode 1 counts the keys not yet set in keys and sets them, so calls over several parts with one
// table count each key once: with 60 already set, a part with 60, 64 and 67 gives 2. Mode 2 gives
// the most note ons in a single counter, 4 for chords of 3 and 4, and leaves keys alone.
uint8_t TPart::NoteStats(int mode, std::array<bool, 128> &keys, int32_t from, int32_t to) const
{
    if (Notes->Empty() || (mode != 1 && mode != 2))
        return 0;
    const int64_t a = int64_t(from) - PartStart, b = int64_t(to) - PartStart;
    int result = 0;
    for (const TMidiCounter *c : *Notes) {
        if (c->Tick < a || c->Tick >= b)
            continue;
        int onsHere = 0;
        for (int i = 0; i < c->Msgs.Count(); ++i) {
            const TMidiMsg *m = c->Msgs.Msg(i);
            if (mode == 1 && m->Data1 < 128) {
                if (!keys[m->Data1])
                    ++result;
                keys[m->Data1] = true;
            } else if (mode == 2 && m->EffectiveStatus() == 0x90) {
                ++onsHere;
            }
        }
        result = mode == 2 ? std::max(result, onsHere) : result;
    }
    return uint8_t(std::min(result, 255));
}

bool TPart::NoteOffsNotMixed(int32_t from, int32_t to) const
{
    // Takes part ticks. False needs both kinds in the range; an empty range, or one with note offs
    // alone, gives true.
    bool offs = false, others = false;
    for (const TMidiCounter *c : *Notes)
        if (c->Tick >= from && c->Tick < to)
            for (int i = 0; i < c->Msgs.Count(); ++i)
                (c->Msgs.Msg(i)->EffectiveStatus() == 0x80 ? offs : others) = true;
    return !(offs && others);
}

TPartCopyFilter::TPartCopyFilter()
{
    std::fill_n(Keys.begin(), 128, uint8_t(1));
    Statuses.fill(1);
}

void TPart::CopyRangeToClip(int32_t from, int32_t length, TPartClip &clip, bool withKeyFilter,
                            const TPartCopyFilter &filter) const
{
    clip.Clear();
    const int32_t to = AddTicks(from, length);
    if (filter.Notes) {
        if (withKeyFilter)
            Notes->CopyNotesInRangeByKey(from, to, filter.Keys, *clip.Notes);
        else
            Notes->CopyNotesInRange(from, to, *clip.Notes);
    }
    CopyCountersInRange(*Ctrls, from, to, filter.Statuses, *clip.Ctrls);
    if (filter.Sysex)
        Sysex->CopyRange(from, to, *clip.Sysex);
    if (filter.Lyrics)
        Lyrics->CopyRange(from, to, 0, *clip.Lyrics);
    Symbols->CopyRangeTo(from, to, *clip.Symbols);
    Metas->CopyRange(from, to, *clip.Metas);
    const bool any = !clip.Notes->Empty() || !clip.Ctrls->Empty() || clip.Symbols->Count() > 0 ||
                     !clip.Lyrics->Empty() || !clip.Metas->Empty();
    // The full length is kept, not the last event's tick, so silence at the end survives: a range
    // of 1920 with its last note at 480 gives 1920. Sysex alone leaves the length at 0, in line
    // with TPartClip::ContentCount.
    clip.ClipLength = any ? length : 0;
}

// Adds the clip's ticks as they are, so a clip with another ClipTicksPerQuarter needs
// TPartClip::Rescale first. Room is not tested here; CanPasteAt answers that, and PartEnd stays.
void TPart::PasteClip(int32_t at, int32_t period, const TPartClip &clip)
{
    Notes->RepeatInto(at, period, *clip.Notes, 1);
    // The part's last tick counted from its start, less a 32nd of a quarter: with PPQ 480 a part
    // of 1920..5759 gives 3839 - 15 = 3824.
    const int32_t limit = AddTicks(AddTicks(PartEnd, -int64_t(PartStart)), -int64_t(TickerResolution.PPQ / 32));
    Notes->RepairNotes(0, 0, limit);
    Ctrls->RepeatInto(at, period, *clip.Ctrls, 1);
    Symbols->PasteRepeated(at, period, *clip.Symbols, 1);
    Sysex->RepeatInto(at, period, *clip.Sysex, 1);
    Lyrics->RepeatInto(at, period, *clip.Lyrics, 1);
    Metas->RepeatInto(at, period, *clip.Metas, 1);
}

void TPart::ScaleTicks(double factor, int &lostNotes)
{
    // All three are worked out before any is stored, so a throw on the way leaves the bounds as
    // they were.
    const int32_t start = ScaleTick(PartStart, factor);
    // PartEnd is inclusive, so the boundary after it is scaled and one tick taken off again: 1919
    // at factor 0.5 becomes 1920 * 0.5 - 1 = 959, and a part starting at 1920, now at 960, still
    // follows without gap or overlap.
    const int32_t end = AddTicks(ScaleTick(AddTicks(PartEnd, 1), factor), -1);
    const int32_t loopEnd = ScaleTick(LoopEnd, factor);
    PartStart = start;
    PartEnd = end;
    LoopEnd = loopEnd;
    Lyrics->ScaleTicks(factor);
    Sysex->ScaleTicks(factor);
    Symbols->ScaleTicks(factor);
    Metas->ScaleTicks(factor);
    Ctrls->ScaleTicksMerge(factor);
    // Counted per part and added, because lostNotes is a running total over the parts of a list.
    int lost = 0;
    Notes->ScaleTicks(lost, factor);
    lostNotes += lost;
}

// ---- TPartList ----

std::unique_ptr<TPartList> TPartList::CreateCopy(const TPartList &source)
{
    auto copy = std::make_unique<TPartList>();
    for (int i = 0; i < source.Count(); ++i)
        copy->Add(TPart::CreateCopy(*source.Part(i)));
    return copy;
}

std::unique_ptr<TPartList> TPartList::CreateFromReader(ValueReader &reader)
{
    auto list = std::make_unique<TPartList>();
    const TWoxList header(reader);
    CheckItemCount(reader, header.StoredCount, 2);
    for (int i = 0; i < header.StoredCount; ++i)
        list->Add(TPart::CreateFromReader(reader));
    return list;
}

void TPartList::WriteTo(ValueWriter &writer) const
{
    WriteListHeader(writer, Count());
    for (int i = 0; i < Count(); ++i)
        Part(i)->WriteTo(writer);
}

void TPartList::ReadText(const std::vector<std::string> &lines, int &index, std::string_view closingText)
{
    const int n = int(lines.size());
    for (++index; index < n; ++index) {
        const std::string &line = lines[size_t(index)];
        if (line.find(closingText) != std::string::npos)
            return;
        if (line.find("<PartData>") != std::string::npos) {
            auto part = TPart::CreateTemplate();
            part->ReadText(lines, index);
            Add(std::move(part));
        }
    }
}

void TPartList::WriteText(std::vector<std::string> &lines, const std::string &indent,
                          std::span<const TPartTextOmit> omit) const
{
    // omit is either empty, which leaves nothing out, or has an entry for each part in list order.
    for (int i = 0; i < Count(); ++i)
        Part(i)->WriteText(lines, indent, omit.empty() ? TPartTextOmit{} : omit[size_t(i)]);
}

int TPartList::IndexOf(const TPart *part) const
{
    for (int i = 0; i < Count(); ++i)
        if (Part(i) == part)
            return i;
    return -1;
}

void TPartList::ScaleTicks(double factor, int &lostNotes)
{
    for (int i = 0; i < Count(); ++i)
        Part(i)->ScaleTicks(factor, lostNotes);
}

bool TPartList::FindPartAtTick(int32_t tick, const TPart *&part) const
{
    // Walks from the end, so where two parts share a tick the later one in the list wins. Both
    // bounds belong to the part: 0..1919 contains 1919 but not 1920.
    for (int i = Count() - 1; i >= 0; --i) {
        const TPart *p = ItemAs<TPart>(i);
        if (p->PartStart <= tick && tick <= p->PartEnd) {
            part = p;
            return true;
        }
    }
    part = nullptr;
    return false;
}

bool TPartList::FindPartAtTick(int32_t tick, TPart *&part)
{
    const TPart *found = nullptr;
    const bool any = std::as_const(*this).FindPartAtTick(tick, found);
    part = const_cast<TPart *>(found);
    return any;
}

int TPartList::IndexOfPartStart(int32_t tick) const
{
    for (int i = 0; i < Count(); ++i)
        if (Part(i)->PartStart == tick)
            return i;
    return -1;
}

namespace {

// The shared walk of the FindNext searches; first(part, relative tick, index)
// gives the song tick found or NoTick.
template <class First> bool FindNextIn(const TPartList &list, int32_t &tick, int &entryIndex, int &partIndex,
                                       First first)
{
    // The first hit in list order wins, not the earliest tick, so the result is the next event
    // only while the parts are sorted and do not overlap.
    entryIndex = -1;
    for (int i = 0; i < list.Count(); ++i) {
        const TPart &p = *list.Part(i);
        if (tick >= p.PartEnd)
            continue;
        // For tick 2000 a part at 1920 is searched from 80, one at 3840 from 0 instead of -1840. A
        // hit at part tick 480 in the first comes back as 2400.
        int32_t relative = std::max(0, int32_t(int64_t(tick) - p.PartStart));
        int index = -1;
        if (first(p, relative, index)) {
            tick = AddTicks(p.PartStart, relative);
            entryIndex = index;
            partIndex = i;
            return true;
        }
    }
    tick = NoTick;
    partIndex = NoTick;
    return false;
}

bool FirstCounterWithMsgs(const TMidiCounterColl &coll, int32_t &relative, int &index)
{
    for (int i = 0; i < coll.Count(); ++i) {
        const TMidiCounter *c = coll.Counter(i);
        if (c->Tick >= relative && c->Msgs.Count() > 0) {
            relative = c->Tick;
            index = i;
            return true;
        }
    }
    return false;
}

} // namespace

bool TPartList::FindNextNote(int32_t &tick, int &entryIndex, int &partIndex) const
{
    return FindNextIn(*this, tick, entryIndex, partIndex,
                      [](const TPart &p, int32_t &t, int &i) { return FirstCounterWithMsgs(*p.Notes, t, i); });
}

bool TPartList::FindNextCtrl(int32_t &tick, int &entryIndex, int &partIndex) const
{
    return FindNextIn(*this, tick, entryIndex, partIndex,
                      [](const TPart &p, int32_t &t, int &i) { return FirstCounterWithMsgs(*p.Ctrls, t, i); });
}

bool TPartList::FindNextSysex(int32_t &tick, int &entryIndex, int &partIndex) const
{
    return FindNextIn(*this, tick, entryIndex, partIndex, [](const TPart &p, int32_t &t, int &i) {
        for (int k = 0; k < p.Sysex->Count(); ++k)
            if (p.Sysex->Entry(k)->Tick >= t) {
                t = p.Sysex->Entry(k)->Tick;
                i = k;
                return true;
            }
        return false;
    });
}

int TPartList::FindProgramBefore(int32_t tick, const TMidiMsg *&program, int32_t &programTick,
                                 const TMidiMsg *&bankMsb, const TMidiMsg *&bankLsb) const
{
    // A program stays in force until the next one, so the latest part that starts before tick is
    // asked first and earlier ones only when it has none. With parts at 0 and 3840, tick 5000 and
    // the only program at 10 in the first part, programTick becomes 10.
    for (int i = Count() - 1; i >= 0; --i) {
        const TPart &p = *Part(i);
        if (p.PartStart >= tick)
            continue;
        int32_t msbTick = 0, lsbTick = 0;
        p.Ctrls->FindProgramAt(AddTicks(tick, -int64_t(p.PartStart)), program, programTick, bankMsb, msbTick,
                               bankLsb, lsbTick);
        if (program) {
            programTick = AddTicks(p.PartStart, programTick);
            return 1;
        }
    }
    program = bankMsb = bankLsb = nullptr;
    programTick = NoTick;
    return -1;
}

bool TPartList::FindNextNoteOn(int32_t &tick, int key, TPart *&part)
{
    for (int i = 0; i < Count(); ++i) {
        TPart *p = ItemAs<TPart>(i);
        if (tick >= p->PartEnd)
            continue;
        const TMidiMsg *msg = nullptr;
        int32_t found = 0;
        // One less than the part tick and at least -1, so the search begins on the tick itself or
        // on 0: with PartStart 1920, tick 2400 gives 479 and a start at 480.
        const int32_t relative = int32_t(std::max<int64_t>(int64_t(tick) - p->PartStart - 1, -1));
        for (int32_t from = relative + 1; p->Notes->FindNextMsg(0x90, key, from, msg, found) == 1; from = found + 1)
            if (msg->Status == 0x90) {
                tick = AddTicks(p->PartStart, found);
                part = p;
                return true;
            }
    }
    part = nullptr;
    return false;
}

bool TPartList::FindPrevNoteOn(int32_t &tick, int key, TPart *&part)
{
    // Parts are tried from the last one back. Without a hit part is null and tick keeps its value.
    for (int i = Count() - 1; i >= 0; --i) {
        TPart *p = ItemAs<TPart>(i);
        if (p->PartStart >= tick)
            continue;
        const TMidiMsg *msg = nullptr;
        int32_t found = 0;
        const int64_t relative = int64_t(tick) - p->PartStart - 1;
        for (int64_t from = relative - 1; from >= 0; from = int64_t(found) - 1) {
            if (p->Notes->FindPrev(0x90, key, -1, int32_t(from), msg, found) != 1)
                break;
            tick = AddTicks(p->PartStart, found);
            part = p;
            return true;
        }
    }
    part = nullptr;
    return false;
}

std::vector<std::string> TPartList::LyricLines(int32_t verse) const
{
    std::vector<std::string> lines;
    for (int i = 0; i < Count(); ++i) {
        std::string line;
        for (const TStrCounter *e : *Part(i)->Lyrics) {
            if (e->GetSuffixCode() != verse)
                continue;
            const std::string &syllable = e->GetText();
            if (syllable.empty())
                continue;
            line += syllable;
            const bool joined = syllable.find('_') != std::string::npos || syllable.find('-') != std::string::npos;
            if (!joined && syllable.size() >= 2 && syllable[syllable.size() - 2] == ' ')
                line += ' ';
            // The length is tested after adding, so lines break between syllables and can exceed
            // 50: 48 characters plus a syllable of 5 make a line of 53.
            if (line.size() > 50) {
                lines.push_back(line);
                line.clear();
            }
        }
        // The rest is written out per part, so a line never runs across two parts.
        if (!line.empty())
            lines.push_back(line);
    }
    return lines;
}

bool TPartList::NextPart(const TPart *part, const TPart *&next) const
{
    // Two outcomes leave next null: true means part is the last one, false that it is not in the
    // list.
    next = nullptr;
    const int i = IndexOf(part);
    if (i < 0)
        return false;
    if (i + 1 < Count())
        next = Part(i + 1);
    return true;
}

bool TPartList::NextPart(const TPart *part, TPart *&next)
{
    next = nullptr;
    const int i = IndexOf(part);
    if (i < 0)
        return false;
    if (i + 1 < Count())
        next = ItemAs<TPart>(i + 1);
    return true;
}

int32_t TPartList::EndBar() const
{
    if (Count() == 0)
        return 0;
    // The last list entry counts as the latest part. The result is the bar after it: start bar 4
    // with 4 bars makes 8.
    const TPart &last = *Part(Count() - 1);
    return AddTicks(last.StartTaktNr, last.TaktNum);
}

bool TPartList::BoundariesOnGrid(int32_t from, int32_t length, int32_t grid) const
{
    // No grid means nothing to violate, and the test keeps the remainders below from dividing by
    // 0.
    if (grid <= 0)
        return true;
    const int64_t to = int64_t(from) + length;
    for (int i = 0; i < Count(); ++i) {
        const TPart &p = *Part(i);
        if (p.PartEnd < from || p.PartStart > to)
            continue;
        // A boundary exactly at from needs no test. With from 0 and grid 480 a start at 960 passes
        // and one at 1000 does not; an end at 959 passes, as its boundary is 960.
        if (from < p.PartStart && p.PartStart <= to && (int64_t(p.PartStart) - from) % grid != 0)
            return false;
        // PartEnd is the last tick: the boundary lies after it.
        if (p.PartEnd < to && (int64_t(p.PartEnd) + 1 - from) % grid != 0)
            return false;
    }
    return true;
}

bool TPartList::HasLyricVerse(int32_t verse) const
{
    for (int i = 0; i < Count(); ++i)
        if (Part(i)->HasLyricVerse(verse))
            return true;
    return false;
}

void TPartList::RemovePartAttrs(int32_t part)
{
    // The part numbers sit on the notes, so a change goes through the notes of every part in the
    // list, here and in the three methods below.
    for (int i = 0; i < Count(); ++i)
        Part(i)->Notes->RemovePartAttrs(part);
}

void TPartList::RenumberPartAttrs(int32_t fromPart, int32_t toPart)
{
    for (int i = 0; i < Count(); ++i)
        Part(i)->Notes->RenumberPartAttrs(fromPart, toPart);
}

void TPartList::ShiftPartAttrs(int32_t delta)
{
    for (int i = 0; i < Count(); ++i)
        Part(i)->Notes->ShiftPartAttrs(delta);
}

void TPartList::CopyPartAttrs(int32_t fromPart, int32_t toPart)
{
    for (int i = 0; i < Count(); ++i)
        Part(i)->Notes->CopyPartAttrs(fromPart, toPart);
}

// ---- TSelectedPartList ----

bool TSelectedPartList::FindPartBars(const TPart *part, int32_t &firstBar, int32_t &endBar) const
{
    // firstBar and endBar are left alone when part is not selected. endBar is the bar after the
    // part, so bars 4 to 7 give 4 and 8.
    bool found = false;
    for (int i = 0; i < Count(); ++i) {
        const TSelListObject *e = Entry(i);
        if (e->Part != part)
            continue;
        firstBar = part->StartTaktNr;
        endBar = AddTicks(part->StartTaktNr, part->TaktNum);
        found = true;
    }
    return found;
}
