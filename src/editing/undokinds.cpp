/*
 * Describes each kind of undo record in one table row: which classes it may have, how it is run,
 * which bars it touches, how many bytes it takes and which aspects of the song it changes. Callers
 * fetch a row with UndoKindOf and must ask Accepts before using the rest, because many row
 * functions cast the record without a check. The byte estimate recurses from UndoRecordBytes
 * through ListBytes and PayloadBytes back to nested records. Score records have a second table,
 * indexed by SubKind, which ApplyScoreUndo reads through ScoreSubKindApplier.
 */
#include "editing/undokinds.h"

#include "document/song.h"
#include "document/songchange.h"
#include "editing/arrangementrecords.h"
#include "editing/bandbars.h"
#include "editing/entryappliers.h"
#include "editing/globaloperations.h"
#include "editing/noteappliers.h"
#include "editing/noteshift.h"
#include "editing/pageobjects.h"
#include "editing/partoperations.h"
#include "editing/scorelayoutoperations.h"
#include "editing/scoreoptionsrecord.h"
#include "editing/scoresymbols.h"
#include "editing/songbars.h"
#include "editing/staffspans.h"
#include "editing/stylesectionedit.h"
#include "editing/trackoperations.h"
#include "editing/undoapply.h"
#include "editing/undorecords.h"
#include "layout/barranges.h"
#include "layout/freedraw.h"
#include "layout/lineinfos.h"
#include "song/document/banddata.h"
#include "song/document/part.h"
#include "song/document/undostore.h"
#include "song/events/attributes.h"
#include "song/events/graficcollection.h"
#include "song/events/slurs.h"
#include "song/maps/keysigmap.h"

#include <algorithm>
#include <array>
#include <climits>

// NoTick marks a scan that has met no tick yet; RangeOf tests for it.
TBarRangeScan::TBarRangeScan() : MinTick(NoTick) {}

// Takes 64-bit ticks so that callers can add a part start and a tick without overflow, then
// clamps: 2000000000 + 500000000 becomes 2147483647. From moves only the minimum and to only the
// maximum, so widening 480 to 500 by 960 to 1440 gives 480 to 1440.
void TBarRangeScan::Widen(int64_t from, int64_t to)
{
    const auto clamp = [](int64_t tick) {
        return int32_t(std::clamp<int64_t>(tick, INT32_MIN, INT32_MAX));
    };
    MinTick = std::min(MinTick, clamp(from));
    MaxTick = std::max(MaxTick, clamp(to));
}

namespace undokinds {

// Passes when the record is one of the classes or derived from one, so a subclass needs no entry
// of its own in the table.
template <class... Classes>
bool IsOneOf(const TUndoBasisObject &record)
{
    return (... || (dynamic_cast<const Classes *>(&record) != nullptr));
}

bool AnyRecord(const TUndoBasisObject &)
{
    return true;
}

// Used for kinds that are never run: since nothing is accepted, the walks pass over such a record,
// and its size is counted by PlainBytes.
bool NoRecord(const TUndoBasisObject &)
{
    return false;
}

// ---- Bytes ----

// An attribute takes a few dozen bytes; the estimate counts 64.
constexpr size_t AttributeBytes = 64;

// A list of three attributes counts its own size plus 192 bytes; no list counts 0.
size_t AttributesBytes(const TAttributeList *list)
{
    return list ? sizeof(TAttributeList) + size_t(list->Count()) * AttributeBytes : 0;
}

size_t MsgBytes(const TMidiMsg *msg)
{
    return msg ? sizeof(TMidiMsg) + AttributesBytes(msg->Attributes.get()) : 0;
}

// Multiplies the number of messages at each tick by the size of a plain message without walking
// them, so their attributes are not in the estimate.
size_t MidiCollBytes(const TMidiCounterColl *list)
{
    size_t bytes = 0;
    if (list)
        for (const TMidiCounter *counter : *list)
            bytes += sizeof(TMidiCounter) + size_t(counter->Msgs.Count()) * sizeof(TMidiMsg);
    return bytes;
}

// Strings and data count by capacity, which is what they keep allocated, rather than by length. An
// entry of a class not tested here counts as a bare TCounter, and null counts 0.
size_t EntryBytes(const TWoxObject *item)
{
    if (!item)
        return 0;
    if (auto *text = dynamic_cast<const TStrCounter *>(item))
        return sizeof(TStrCounter) + text->Text.capacity() + AttributesBytes(text->Attributes.get());
    if (auto *symbol = dynamic_cast<const TGraficCharCounter *>(item))
        return sizeof(TGraficCharCounter) + AttributesBytes(symbol->Attributes.get());
    if (auto *meta = dynamic_cast<const TMetaStrCounter *>(item))
        return sizeof(TMetaStrCounter) + meta->Data.capacity();
    if (auto *sysex = dynamic_cast<const TSysexCounter *>(item))
        return sizeof(TSysexCounter) + (sysex->Msg ? sizeof(TSysexMsg) + sysex->Msg->Data.capacity() : 0);
    return sizeof(TCounter);
}

// Adds up a whole part copy: notes, controllers, both text lists, meta events, system exclusive
// data and symbols. Lists the part does not have are skipped.
size_t PartCopyBytes(const TPart *part)
{
    if (!part)
        return 0;
    size_t bytes = sizeof(TPart) + MidiCollBytes(part->Notes.get()) + MidiCollBytes(part->Ctrls.get());
    for (const auto *list : {part->Lyrics.get(), part->OldTexts.get()})
        if (list)
            for (const TStrCounter *entry : *list)
                bytes += EntryBytes(entry);
    if (part->Metas)
        for (const TMetaStrCounter *entry : *part->Metas)
            bytes += EntryBytes(entry);
    if (part->Sysex)
        for (const TSysexCounter *entry : *part->Sysex)
            bytes += EntryBytes(entry);
    if (part->Symbols)
        for (int i = 0; i < part->Symbols->Count(); ++i)
            bytes += EntryBytes(part->Symbols->Entry(i));
    return bytes;
}

// The tests run from the specific class to the general one, and the first match decides. A nested
// record goes back to UndoRecordBytes, so its own kind counts it, and whatever matches nothing
// here is left to EntryBytes.
size_t PayloadBytes(const TWoxObject *item)
{
    if (!item)
        return 0;
    if (auto *record = dynamic_cast<const TUndoBasisObject *>(item))
        return UndoRecordBytes(*record);
    if (auto *note = dynamic_cast<const TNoteMsg *>(item))
        return sizeof(TNoteMsg) + AttributesBytes(note->Attributes.get());
    if (dynamic_cast<const TCtrlMsg *>(item))
        return sizeof(TCtrlMsg);
    if (auto *change = dynamic_cast<const TChangeStrCounter *>(item))
        return sizeof(TChangeStrCounter) + EntryBytes(change->Entry.get()) + EntryBytes(change->Other.get());
    if (auto *sysex = dynamic_cast<const TUndoSysexMsg *>(item))
        return sizeof(TUndoSysexMsg) + EntryBytes(sysex->Entry.get());
    if (auto *bow = dynamic_cast<const TUndoBogenAttribut *>(item))
        return sizeof(TUndoBogenAttribut) + (bow->Bow ? AttributeBytes : 0);
    // TPartSwapInfos and TPartKeyInfos are asked for before TPartInfos, so that the held parts and
    // the keys are counted as well as the part copy.
    if (auto *swap = dynamic_cast<const TPartSwapInfos *>(item)) {
        size_t bytes = sizeof(TPartSwapInfos) + PartCopyBytes(swap->PartCopy.get());
        // An empty place in Held still costs its pointer, while PartCopyBytes adds 0 for it.
        for (const auto &part : swap->Held)
            bytes += sizeof(void *) + PartCopyBytes(part.get());
        return bytes;
    }
    if (auto *keys = dynamic_cast<const TPartKeyInfos *>(item))
        return sizeof(TPartKeyInfos) + keys->Keys.capacity() * sizeof(int32_t) + PartCopyBytes(keys->PartCopy.get());
    if (auto *infos = dynamic_cast<const TPartInfos *>(item))
        return sizeof(TPartInfos) + PartCopyBytes(infos->PartCopy.get());
    // Settings entries are also TTrackInfos, so only the object size differs and the four names
    // are added for both.
    if (auto *track = dynamic_cast<const TTrackInfos *>(item))
        return (dynamic_cast<const TTrackSettingsInfos *>(item) ? sizeof(TTrackSettingsInfos) : sizeof(TTrackInfos)) +
               track->TrackName.capacity() + track->DeviceName.capacity() + track->FamilyName.capacity() +
               track->InstrName.capacity();
    if (dynamic_cast<const TGlobalObj *>(item))
        return sizeof(TGlobalObj);
    if (dynamic_cast<const TTonartObj *>(item))
        return sizeof(TTonartObj);
    return EntryBytes(item);
}

// Counts one pointer per entry plus what the entry holds; a null entry costs only its pointer.
size_t ListBytes(const TWoxList &list)
{
    size_t bytes = size_t(list.Count()) * sizeof(void *);
    for (int i = 0; i < list.Count(); ++i)
        bytes += PayloadBytes(list.Item(i));
    return bytes;
}

// The caller passes the size of the record's real class, because sizeof on the reference would
// give only that of the base class. The description and the items are added here for every kind.
size_t BaseBytes(const TUndoBasisObject &record, size_t ownSize)
{
    return ownSize + record.Description.capacity() + ListBytes(record.Items);
}

size_t PlainBytes(const TUndoBasisObject &record)
{
    return BaseBytes(record, sizeof(TUndoBasisObject));
}

// Reserved but unused places count through the capacity; the messages and entries that the used
// ones own come on top, with 0 for those that are null.
size_t PlaceBytes(const std::vector<TUndoPlace> &places)
{
    size_t bytes = places.capacity() * sizeof(TUndoPlace);
    for (const TUndoPlace &place : places)
        bytes += MsgBytes(place.On.get()) + MsgBytes(place.Off.get()) + EntryBytes(place.Entry.get());
    return bytes;
}

size_t GlobalBytes(const TUndoBasisObject &record)
{
    if (dynamic_cast<const TUndoStyleSectionsObject *>(&record))
        return StyleSectionsRecordBytes(record);
    // A result of 0 means the record is left to the tests below.
    if (const size_t bars = SongBarsBytes(record))
        return bars;
    // Asked before TUndoGlobalObject, so that the places and the key map are counted and not just
    // the values.
    if (auto *edit = dynamic_cast<const TUndoGlobalEdit *>(&record))
        return BaseBytes(record, sizeof(TUndoGlobalEdit)) + ListBytes(edit->Values) + PlaceBytes(edit->Places()) +
               (edit->KeyMap ? sizeof(TTonartListe) + size_t(edit->KeyMap->Count()) * (sizeof(TTonartObj) + 8) : 0);
    if (auto *global = dynamic_cast<const TUndoGlobalObject *>(&record))
        return BaseBytes(record, sizeof(TUndoGlobalObject)) + ListBytes(global->Values);
    // Bar and time signature records share one estimate, the larger of the two sizes. The play
    // position of Kind 16 ends here too.
    return BaseBytes(record, std::max(sizeof(TUndoTaktObject), sizeof(TUndoTaktartObject)));
}

size_t TrackBytes(const TUndoBasisObject &record)
{
    size_t held = 0;
    if (auto *swap = dynamic_cast<const TUndoTrackSwapObject *>(&record); swap && swap->Other) {
        // BaseBytes below already counts a TUndoTrackObject, so only the extra size of the swap
        // record is added, then the held track with each of its parts. A swap record that holds no
        // track counts as a plain track record.
        held = sizeof(TUndoTrackSwapObject) - sizeof(TUndoTrackObject) + sizeof(TTrackHeader);
        for (int i = 0; i < swap->Other->Parts->Count(); ++i)
            held += sizeof(void *) + PartCopyBytes(swap->Other->Parts->Part(i));
    }
    return BaseBytes(record, sizeof(TUndoTrackObject)) + held +
           ListBytes(static_cast<const TUndoTrackObject &>(record).TrackInfos);
}

size_t PartBytes(const TUndoBasisObject &record)
{
    const auto &part = static_cast<const TUndoPartObject &>(record);
    return BaseBytes(record, sizeof(TUndoPartObject)) + part.PartName.capacity() + ListBytes(part.PartInfos);
}

size_t NotenBytes(const TUndoBasisObject &record)
{
    auto *notes = dynamic_cast<const TUndoNotenObject *>(&record);
    if (!notes)
        return BaseBytes(record, sizeof(TUndoPageObject));
    return BaseBytes(record, sizeof(TUndoNotenObject)) + PlaceBytes(notes->Places());
}

size_t PrintSectionBytes(const TUndoBasisObject &record)
{
    return BaseBytes(record, sizeof(TUndoPrintSectionObject)) +
           static_cast<const TUndoPrintSectionObject &>(record).Text.capacity();
}

// The span and arrangement functions return 0 for records that are not theirs, which passes the
// record on to the next test. What is left at the end is a bar or margin record and takes the
// larger of the two sizes.
size_t ScoreBytes(const TUndoBasisObject &record)
{
    if (const size_t span = SpanRecordBytes(record))
        return span;
    if (const size_t saved = ArrangementRecordBytes(record))
        return saved;
    if (dynamic_cast<const TUndoScoreOptionsObject *>(&record))
        return BaseBytes(record, ScoreOptionsRecordBytes(record));
    if (auto *infos = dynamic_cast<const TUndoLineInfosObject *>(&record))
        return BaseBytes(record, sizeof(TUndoLineInfosObject)) +
               infos->Held.size() * (sizeof(TLineInfoObject) + sizeof(void *));
    if (auto *page = dynamic_cast<const TUndoPageObject *>(&record))
        return BaseBytes(record, sizeof(TUndoPageObject)) + (page->ObjectCopy ? sizeof(TFreeDrawMainObject) : 0);
    if (dynamic_cast<const TUndoNotenObject *>(&record))
        return NotenBytes(record);
    if (auto *bars = dynamic_cast<const TUndoShowHideBars *>(&record))
        return BaseBytes(record, sizeof(TUndoShowHideBars)) +
               (bars->Other ? sizeof(TFieldCollection) + size_t(bars->Other->Count()) * 48 : 0);
    return BaseBytes(record, std::max(sizeof(TUndoShowHideBarObject), sizeof(TUndoMarginObject)));
}

size_t ShiftBytes(const TUndoBasisObject &record)
{
    return BaseBytes(record, sizeof(TUndoShiftObject));
}

// ---- Shares of GetUndoBarRange ----

void GlobalRange(TTapeSong &song, const TUndoBasisObject &record, TBarRangeScan &scan)
{
    // SubKinds 0 to 4 ask for a full refresh, whatever else the record holds.
    if (record.SubKind < 5) {
        scan.Result = 1;
        return;
    }
    // These take the whole song, from the start of bar 0 to the last tick.
    if (record.SubKind >= 25 && record.SubKind <= 27) {
        scan.Widen(song.TaktArtList.BarToTick(0), song.LastTick());
        return;
    }
    // Only these SubKinds are read value by value; any other, such as 5 to 7, adds nothing to the
    // range.
    const bool ticked = (record.SubKind >= 10 && record.SubKind <= 14) || (record.SubKind >= 16 && record.SubKind <= 20);
    auto *global = dynamic_cast<const TUndoGlobalObject *>(&record);
    if (!ticked || !global)
        return;
    for (int i = 0; i < global->Values.Count(); ++i) {
        const TWoxObject *value = global->Values.Item(i);
        int32_t tick = 0;
        // Each class keeps its tick in a different field. A changed text counts by its Entry, and
        // a value with no known tick is left out, so that it does not pull the range down to tick
        // 0.
        if (auto *g = dynamic_cast<const TGlobalObj *>(value))
            tick = g->Tick;
        else if (auto *k = dynamic_cast<const TTonartObj *>(value))
            tick = k->BarNr;   // the first field
        else if (auto *c = dynamic_cast<const TCounter *>(value))
            tick = c->Tick;
        else if (auto *ch = dynamic_cast<const TChangeStrCounter *>(value); ch && ch->Entry)
            tick = ch->Entry->Tick;
        else
            continue;
        scan.Widen(tick, tick);
    }
}

void PartRange(TTapeSong &, const TUndoBasisObject &record, TBarRangeScan &scan)
{
    const auto &part = static_cast<const TUndoPartObject &>(record);
    const uint8_t sub = record.SubKind;
    // Without part entries there are no ticks to read, so SubKinds 3, 13 and 14 ask for a full
    // refresh and the others add nothing.
    if (part.PartInfos.Count() == 0) {
        if (sub == 3 || sub == 13 || sub == 14)
            scan.Result = 1;
        return;
    }
    for (int i = part.PartInfos.Count() - 1; i >= 0; --i) {
        const auto *infos = part.PartInfos.ItemAs<TPartInfos>(i);
        if ((sub >= 1 && sub <= 5) || sub == 10 || sub == 11 || sub == 13 || sub == 14)
            scan.Result = 1;
        // With First 960 and Second 480 the scan widens to 960 to 1440. Result is already 1 for
        // these SubKinds, and RangeOf then returns no bars, so the full refresh wins.
        if (sub == 13 || sub == 14)
            scan.Widen(infos->First, int64_t(infos->First) + infos->Second);
    }
}

// Kind 15: the shifted note's start.
void ShiftRange(TTapeSong &, const TUndoBasisObject &record, TBarRangeScan &scan)
{
    const auto &shift = static_cast<const TUndoShiftObject &>(record);
    // The sum is made in 64 bits, and Widen clamps it.
    const int64_t tick = int64_t(shift.PartStart) + shift.Tick;
    scan.Widen(tick, tick);
}

// Message ticks count from the start of the part, so partStart turns them into song ticks. In a
// part starting at 1920, a note at 480 of length 240 widens the scan to 2400 to 2640. Items of
// other classes are ignored.
void WidenByNotes(const TUndoNotenObject &record, int32_t partStart, TBarRangeScan &scan)
{
    for (int i = 0; i < record.Items.Count(); ++i)
        if (auto *note = dynamic_cast<const TNoteMsg *>(record.Items.Item(i))) {
            const int64_t from = int64_t(partStart) + note->StartTick;
            scan.Widen(from, from + note->Length);
        } else if (auto *msg = dynamic_cast<const TCtrlMsg *>(record.Items.Item(i))) {
            // A lone message of the note list.
            scan.Widen(int64_t(partStart) + msg->Tick, int64_t(partStart) + msg->Tick + 1);
        }
}

// A record of SubKind 0 holds nested records, any other holds the messages themselves. Nested
// records are placed by the part of the outer record; their own track and part index are not read.
// Without the part there is no start to count from, so nothing is added.
void NotesRange(TTapeSong &song, const TUndoBasisObject &record, TBarRangeScan &scan)
{
    const auto &notes = static_cast<const TUndoNotenObject &>(record);
    const TPart *part = RecordPart(song, notes.Track, notes.PartIndex);
    if (!part)
        return;
    if (notes.SubKind != 0) {
        WidenByNotes(notes, part->PartStart, scan);
        return;
    }
    for (int i = notes.Items.Count() - 1; i >= 0; --i)
        if (auto *nested = dynamic_cast<const TUndoNotenObject *>(notes.Items.Item(i)))
            WidenByNotes(*nested, part->PartStart, scan);
}

// Each text counts as a single tick from the start of its part. A change counts by its Entry, and
// one without an Entry adds nothing.
void TextRange(TTapeSong &song, const TUndoBasisObject &record, TBarRangeScan &scan)
{
    const auto &texts = static_cast<const TUndoNotenObject &>(record);
    const TPart *part = RecordPart(song, texts.Track, texts.PartIndex);
    if (!part)
        return;
    for (int i = 0; i < texts.Items.Count(); ++i) {
        const TStrCounter *entry = dynamic_cast<const TStrCounter *>(texts.Items.Item(i));
        if (auto *change = dynamic_cast<const TChangeStrCounter *>(texts.Items.Item(i)))
            entry = change->Entry.get();
        if (entry) {
            const int64_t tick = int64_t(part->PartStart) + entry->Tick;
            scan.Widen(tick, tick);
        }
    }
}

// Glyph codes of arrangement symbols that reach across staves.
bool IsArrangementRangeSymbol(uint8_t code)
{
    static constexpr std::array<int, 9> offsets = {6, 7, 22, 23, 26, 27, 34, 49, 56};
    return std::find(offsets.begin(), offsets.end(), int(code) - 104) != offsets.end();
}

void ScoreRange(TTapeSong &, const TUndoBasisObject &record, TBarRangeScan &scan)
{
    // These SubKinds refresh everything, so the nested records need not be read.
    if (record.SubKind == 1 || record.SubKind == 12 || record.SubKind == 13) {
        scan.Result = 1;
        return;
    }
    for (int i = 0; i < record.Items.Count(); ++i) {
        auto *nested = dynamic_cast<const TUndoNotenObject *>(record.Items.Item(i));
        if (nested && (nested->SubKind == 12 || nested->SubKind == 13)) {
            scan.Result = 1;   // everything from the span on moved
            return;
        }
        // Only nested entry records of SubKind 4 carry ticks that are read here; other nested
        // records add nothing.
        if (!nested || nested->SubKind != 4)
            continue;
        const bool staffTexts = nested->PartIndex == -1 && nested->ActionCode >= 13 && nested->ActionCode <= 16;
        for (int j = 0; j < nested->Items.Count(); ++j) {
            const TWoxObject *item = nested->Items.Item(j);
            auto *symbol = dynamic_cast<const TGraficCharCounter *>(item);
            // The order of the cases matters: for track -1 only symbols that reach across staves
            // count, whatever the action code. Otherwise staff texts count for any entry with a
            // tick, and the remaining records only for symbols. The ticks are used as they stand,
            // with no part start added.
            if (nested->Track == -1) {
                if (symbol && IsArrangementRangeSymbol(symbol->Char))
                    scan.Widen(symbol->Tick, int64_t(symbol->Tick) + 1);
            } else if (staffTexts) {
                if (auto *entry = dynamic_cast<const TCounter *>(item))
                    scan.Widen(entry->Tick, int64_t(entry->Tick) + 1);
            } else if (symbol) {
                scan.Widen(symbol->Tick, int64_t(symbol->Tick) + 1);
            }
        }
    }
}

// Kind 11: records run by SubKind through the table below.
TApplied ApplyScoreUndo(TTapeSong &song, TUndoBasisObject &record, bool undo)
{
    TApplied applied{-1};
    const auto runOne = [&](TUndoBasisObject &item, bool dir) {
        // A SubKind beyond the table gives null, and the item is passed over.
        if (TUndoApplier apply = ScoreSubKindApplier(item.SubKind)) {
            const TApplied result = apply(song, item, dir);
            if (result.Arrangement != TApplied::NotReported)
                applied.Arrangement = result.Arrangement;
        }
    };
    if (record.Items.Count() == 0) {
        runOne(record, undo);
        return applied;
    }
    // If an item throws, the items done before it are run the other way, so the record is applied
    // as a whole or not at all.
    ApplyAllOrNothing(record.Items.Count(), undo, [&](int index, bool dir) {
        if (auto *item = dynamic_cast<TUndoBasisObject *>(record.Items.Item(index)))
            runOne(*item, dir);
    });
    return applied;
}

// Kind 1: the style-section list by its own record, the rest by the time line's appliers.
TApplied ApplyGlobalDataUndo(TTapeSong &song, TUndoBasisObject &record, bool undo)
{
    // Tested by class, not by SubKind, in the same way as in GlobalBytes and GlobalAspects.
    if (dynamic_cast<TUndoStyleSectionsObject *>(&record))
        return ApplyStyleSectionsRecord(song, record, undo);
    return ApplyTimeLineUndo(song, record, undo);
}

// ---- What a record changes ----

uint32_t NothingChanged(const TUndoBasisObject &)
{
    return 0;
}

// Turns a fixed set of aspects into a function, so that kinds whose answer does not depend on the
// record fit the same table column.
template <uint32_t Aspects>
uint32_t Changes(const TUndoBasisObject &)
{
    return Aspects;
}

// Kind 1: the time line's lists by the SubKind; a bar operation moves all of them.
uint32_t GlobalAspects(const TUndoBasisObject &record)
{
    if (dynamic_cast<const TUndoStyleSectionsObject *>(&record))
        return saStyleSections;
    if (dynamic_cast<const TUndoSongBarsObject *>(&record))
        return saTimeLine;
    switch (record.SubKind) {
    case 0: case 1: case 2: case 4: return saKey;
    case 5: case 6: case 7: return saTempo;
    case 10: case 11: case 12: case 13: case 17: case 18: case 19: return saTexts;
    case 21: case 22: case 23: return saSongEvents;
    case 25: case 26: case 27: case 28: case 29: case 30: case 31: return saTimeLine;
    case 32: return saSongEvents | saTracks;          // the master volume and every track's volume
    case 33: return saScore;                          // an arrangement's alla-breve sign
    case 34: return saTimeSignature | saScoreLayout;  // bar grouping and rests
    default: return 0;
    }
}

// Kind 2: a track's header; a track set up anew or cleared brings or takes its parts.
uint32_t TrackAspects(const TUndoBasisObject &record)
{
    const bool parts = (record.SubKind >= 1 && record.SubKind <= 4) || record.SubKind == 6;
    return parts ? saTracks | saParts : saTracks;
}

// Kind 3: the part list; records nested in it change the parts' notes, and
// SubKind 10 shifts the keys of the parts' notes alone.
uint32_t PartAspects(const TUndoBasisObject &record)
{
    if (record.SubKind == 10)
        return saNotes;
    return record.Items.Count() > 0 ? saParts | saNotes : saParts;
}

// Kinds 9 and 12: a part's own events, or the song's.
uint32_t PartOrSongEvents(const TUndoBasisObject &record)
{
    const auto *events = dynamic_cast<const TUndoNotenObject *>(&record);
    return events && events->Track >= 1 ? saPartEvents : saSongEvents;
}

// Kind 11: by the SubKind, a container by its items.
uint32_t ScoreAspects(const TUndoBasisObject &record)
{
    uint32_t what = 0;
    bool nested = false;
    for (int i = 0; i < record.Items.Count(); ++i)
        if (auto *item = dynamic_cast<const TUndoBasisObject *>(record.Items.Item(i))) {
            nested = true;
            what |= ScoreAspects(*item);
        }
    if (nested)
        return what;
    // A rename leaves the layout as it is; any other change to an arrangement reports the layout
    // too.
    if (auto *arrangement = dynamic_cast<const TUndoArrangementObject *>(&record))
        return arrangement->Change == TUndoArrangementObject::Renamed ? saArrangements
                                                                      : saArrangements | saScoreLayout;
    // A negative arrangement means the options belong to no arrangement of the list, so
    // saArrangements is left out.
    if (auto *options = dynamic_cast<const TUndoScoreOptionsObject *>(&record))
        return options->Arrangement < 0 ? saScore | saScoreLayout : saArrangements | saScore | saScoreLayout;
    switch (record.SubKind) {
    case 1: case 2: case 3: case 5: case 14: return saScoreLayout;
    // Entries always change the score, and the layout only when EntriesFillLines says so.
    case 4: return EntriesFillLines(record) ? saScore | saScoreLayout : saScore;
    case 6: case 7: case 8: case 9: case 10: case 11: return saScorePages;
    case 12: case 13: {
        auto *span = dynamic_cast<const TUndoSpanObject *>(&record);
        const bool bars = span && std::any_of(span->Sides.begin(), span->Sides.end(),
                                              [](const TUndoSpanObject::TSide &side) { return side.Bars; });
        // The condition groups as a whole before the question mark: the layout is reported if any
        // side holds bars, or for SubKind 12 with a negative arrangement. SubKind 13 without bars
        // reports saScore alone.
        return bars || (span && span->SubKind == 12 && span->Arrangement < 0) ? saScore | saScoreLayout : saScore;
    }
    default: return 0;
    }
}

// Kind 14: a staff's global symbols, volta flag, chord symbols and grips, or its display flags.
uint32_t PrintSectionAspects(const TUndoBasisObject &record)
{
    return record.SubKind >= 1 && record.SubKind <= 3 ? saScore : saScore | saScoreLayout;
}

using D = TUndoDispatch;

// The position of a row is its kind number, so rows must not be moved. The columns are Accepts,
// Dispatch, Apply, BarRange, Bytes and What. Apply and BarRange may be null: the first is tested
// before the call, and a null BarRange means the kind adds nothing to the refreshed bars. Accepts,
// Bytes and What are called without a test and must be set in every row; a larger UndoKindCount
// without a new row would leave them null.
const std::array<TUndoKindEntry, UndoKindCount> Kinds = {{
    /* 0 compound */ {AnyRecord, D::Container, nullptr, nullptr, PlainBytes, NothingChanged},
    /* 1 global data */
    {IsOneOf<TUndoGlobalObject, TUndoTaktObject, TUndoTaktartObject, TUndoStyleSectionsObject>, D::Applier,
     ApplyGlobalDataUndo, GlobalRange, GlobalBytes, GlobalAspects},
    /* 2 tracks */
    {IsOneOf<TUndoTrackObject>, D::Applier, ApplyTrackUndo, nullptr, TrackBytes, TrackAspects},
    /* 3 parts */ {IsOneOf<TUndoPartObject>, D::Applier, ApplyPartUndo, PartRange, PartBytes, PartAspects},
    /* 4 notes */
    {IsOneOf<TUndoNotenObject>, D::Applier, ApplyNotesUndo, NotesRange, NotenBytes, Changes<saNotes>},
    /* 5 controllers */
    {IsOneOf<TUndoNotenObject>, D::Applier, ApplyCtrlUndo, nullptr, NotenBytes, Changes<saPartEvents>},
    /* 6 empty */ {AnyRecord, D::Applier, ApplyEmptyUndo, nullptr, PlainBytes, NothingChanged},
    /* 7 texts */
    {IsOneOf<TUndoNotenObject>, D::Applier, ApplyTextUndo, TextRange, NotenBytes, Changes<saLyrics>},
    /* 8 symbols */
    {IsOneOf<TUndoNotenObject>, D::Applier, ApplySymbolUndo, nullptr, NotenBytes, Changes<saScore>},
    /* 9 meta events */
    {IsOneOf<TUndoNotenObject>, D::Applier, ApplyMetaUndo, nullptr, NotenBytes, PartOrSongEvents},
    /* 10 */ {NoRecord, D::Skip, nullptr, nullptr, PlainBytes, NothingChanged},
    /* 11 score */
    {IsOneOf<TUndoNotenObject, TUndoPageObject, TUndoShowHideBarObject, TUndoMarginObject, TUndoLineInfosObject,
              TUndoScoreOptionsObject>,
     D::Applier,
     ApplyScoreUndo, ScoreRange, ScoreBytes, ScoreAspects},
    /* 12 system exclusive */
    {IsOneOf<TUndoNotenObject>, D::Applier, ApplySysexUndo, nullptr, NotenBytes, PartOrSongEvents},
    /* 13 band */ {AnyRecord, D::Applier, ApplyBandUndo, nullptr, BandRecordBytes, Changes<saBand>},
    /* 14 print section */
    {IsOneOf<TUndoPrintSectionObject>, D::Applier, ApplyPrintSectionUndo, nullptr, PrintSectionBytes, PrintSectionAspects},
    /* 15 note key shift */
    {IsOneOf<TUndoShiftObject>, D::Applier, ApplyShiftUndo, ShiftRange, ShiftBytes, Changes<saNotes>},
    /* 16 play position */ {IsOneOf<TUndoTaktObject>, D::Window, nullptr, nullptr, GlobalBytes, NothingChanged},
}};

// Stands in for kind numbers past the table, so that callers get a row in any case and simply see
// the record refused.
const TUndoKindEntry Unknown = {NoRecord, D::Skip, nullptr, nullptr, PlainBytes, NothingChanged};

// Kind 11 SubKinds 0 to 15.
const std::array<TUndoApplier, 16> ScoreSubKinds = {
    ApplyArrangementRecord, ApplyMarginUndo, ApplyLineLayoutUndo, ApplyLineBarCountUndo, ApplyScoreEntryRecord, ApplyShowHideBarsUndo,
    ApplyPageObjectRecord, ApplyPageObjectRecord, ApplyPageObjectRecord, ApplyPageObjectRecord,
    ApplyPageObjectRecord, ApplyPageObjectRecord,
    ApplySpanRecord, ApplySpanRecord, ApplyLineInfosUndo, ApplyScoreOptionsRecord,
};

}   // namespace undokinds

using namespace undokinds;

// Returns a reference that is valid for the whole run of the program, never null, even for a kind
// number outside the table.
const TUndoKindEntry &UndoKindOf(uint8_t kind)
{
    return kind < UndoKindCount ? Kinds[kind] : Unknown;
}

bool UndoKindAccepts(const TUndoBasisObject &record)
{
    return UndoKindOf(record.Kind).Accepts(record);
}

// Callers must test for null, which is returned from SubKind 16 on.
TUndoApplier ScoreSubKindApplier(uint8_t subKind)
{
    return subKind < ScoreSubKinds.size() ? ScoreSubKinds[subKind] : nullptr;
}

// Reports what the items of a record change, not the record's own kind. Items the table refuses
// are left out, just as they are when the record is run, and containers are followed to any depth.
uint32_t RecordAspects(const TUndoBasisObject &record)
{
    uint32_t what = 0;
    for (int i = 0; i < record.Items.Count(); ++i) {
        auto *item = dynamic_cast<const TUndoBasisObject *>(record.Items.Item(i));
        if (!item || !UndoKindAccepts(*item))
            continue;
        const TUndoKindEntry &kind = UndoKindOf(item->Kind);
        what |= kind.Dispatch == TUndoDispatch::Container ? RecordAspects(*item) : kind.What(*item);
    }
    return what;
}

// A record whose class does not fit its kind is counted by PlainBytes, since the row's own
// function may cast it to a class it does not have.
size_t UndoRecordBytes(const TUndoBasisObject &record)
{
    const TUndoKindEntry &entry = UndoKindOf(record.Kind);
    return entry.Accepts(record) ? entry.Bytes(record) : PlainBytes(record);
}

// Counts undo and redo records alike, each with its pointer in the list. Every entry is
// dereferenced without a test, so neither list may hold a null.
size_t UndoStoreBytes(const TUndoContainer &store)
{
    size_t bytes = sizeof(TUndoContainer);
    for (const TWoxList *list : {&store.UndoList(), &store.RedoList()})
        for (int i = 0; i < list->Count(); ++i)
            bytes += sizeof(void *) + UndoRecordBytes(*list->ItemAs<TUndoBasisObject>(i));
    return bytes;
}
