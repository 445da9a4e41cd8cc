/*
 * Keeps the history of undoable commands and fills the records it consists of. A new record enters
 * at the front of the undo list and empties the redo list; undo and redo then pass the front
 * record from one list to the other, which stays its owner while the caller works with a plain
 * pointer. Records pushed out by the depth limit wait in a separate list, so that the cost of
 * freeing them can be paid later. The remaining functions build payloads from copied or moved-in
 * values and hand them to a record's list, often returning a pointer through which the caller can
 * complete them.
 */
#include "song/document/undostore.h"

#include "foundation/configfile.h"
#include "foundation/errors.h"
#include "foundation/translate.h"
#include "song/document/banddata.h"
#include "song/document/part.h"
#include "song/events/attributes.h"
#include "song/events/counters.h"
#include "song/events/graficcounter.h"
#include "song/events/midimsg.h"
#include "song/instruments/instrdef.h"
#include "song/maps/keysigmap.h"

#include <algorithm>

int32_t ReadUndoDepth(TConfigFile *settings)
{
    return settings ? settings->GetInteger(UndoDepthSettingId, DefaultUndoDepth) : DefaultUndoDepth;
}

std::string GetUndoText(int32_t textId)
{
    return " - " + Translate(textId, ".E.");
}

TUndoBasisObject::TUndoBasisObject(int32_t textId, uint8_t kind, uint8_t subKind)
    : Kind(kind), SubKind(subKind), Description(GetUndoText(textId))
{
}

// Takes the items out from the back and adds them again in that order: a, b, c becomes c, b, a.
// The separate vector is needed because the loop runs until Items is empty. The places of a
// TUndoNotenObject go by index and do not move along.
void TUndoBasisObject::ReverseItems()
{
    std::vector<std::unique_ptr<TWoxObject>> taken;
    while (Items.Count() > 0)
        taken.push_back(Items.Extract(Items.Count() - 1));
    for (auto &item : taken)
        Items.Add(std::move(item));
}

TUndoContainer::TUndoContainer(int32_t maxDepth) : maxDepth_(std::max(maxDepth, 0)) {}

namespace {

// Freeing an old record walks its objects one by one, each read from memory
// in turn. They are fetched level by level first (the records it holds,
// their notes, the notes' attribute lists and their first attributes), so
// that the reads of one level overlap. Changes nothing.
void FetchBeforeFreeing(const TUndoBasisObject &record)
{
    // Visits just those items that are records themselves; notes lying directly in the outer
    // record get no further fetching than the first pass.
    const auto nestedRecords = [&record](const auto &visit) {
        for (int i = 0; i < record.Items.Count(); ++i)
            if (const auto *nested = dynamic_cast<const TUndoBasisObject *>(record.Items.Item(i)))
                visit(*nested);
    };
    const auto notesOf = [](const TUndoBasisObject &nested, const auto &visit) {
        for (int j = 0; j < nested.Items.Count(); ++j)
            if (const auto *note = dynamic_cast<const TNoteMsg *>(nested.Items.Item(j)); note && note->Attributes)
                visit(*note->Attributes);
    };
    // A prefetch is only a hint and does not fault on a bad address, so null items need no check
    // here.
    for (int i = 0; i < record.Items.Count(); ++i)
        __builtin_prefetch(record.Items.Item(i));
    // Each level has its own pass, because finding the next addresses means reading the objects
    // requested by the pass before. Merged into one loop, each read would have to wait for the
    // previous one.
    nestedRecords([](const TUndoBasisObject &nested) {
        for (int j = 0; j < nested.Items.Count(); ++j)
            __builtin_prefetch(nested.Items.Item(j));
    });
    nestedRecords([&](const TUndoBasisObject &nested) {
        notesOf(nested, [](const TAttributeList &attributes) { __builtin_prefetch(&attributes); });
    });
    nestedRecords([&](const TUndoBasisObject &nested) {
        notesOf(nested, [](const TAttributeList &attributes) {
            if (attributes.Count() > 0)
                __builtin_prefetch(attributes.Attr(0));
        });
    });
}

}   // namespace

// Takes ownership of the record and makes it the next one to be undone.
void TUndoContainer::Push(std::unique_ptr<TUndoBasisObject> record)
{
    // Leftovers of the previous push go first, so the waiting list never holds more than one push
    // has dropped.
    FreeDropped();
    undo_.Insert(0, std::move(record));
    // The redo records describe changes to the song as it was before this command, so they no
    // longer apply.
    redo_.ClearItems();
    // The oldest records are at the end: with a depth of 9, a tenth record moves the one at index
    // 9 out. With a depth of 0 the new record itself goes straight to the waiting list.
    while (undo_.Count() > maxDepth_)
        dropped_.push_back(undo_.Extract(undo_.Count() - 1));
}

void TUndoContainer::FreeDropped()
{
    while (!dropped_.empty()) {
        // The list holds plain TWoxObjects, so the type is checked; an object of another type is
        // freed without the fetching.
        if (const auto *record = dynamic_cast<const TUndoBasisObject *>(dropped_.back().get()))
            FetchBeforeFreeing(*record);
        dropped_.pop_back();
    }
}

// Moving the unique_ptr does not move the record, so the pointer taken beforehand remains valid.
// The static_cast relies on both lists holding nothing but undo records, which the parameter type
// of Push ensures.
TUndoBasisObject *TUndoContainer::MoveFirst(TWoxList &from, TWoxList &to)
{
    if (from.Count() == 0)
        return nullptr;
    auto record = from.Extract(0);
    auto *result = static_cast<TUndoBasisObject *>(record.get());
    to.Insert(0, std::move(record));
    return result;
}

// The record is already in the redo list when the caller applies it. The pointer must not be kept
// past the next Push or Clear, which empty that list. Undoing c and then b leaves b at the front,
// so redo brings back b before c.
TUndoBasisObject *TUndoContainer::PopUndo()
{
    return MoveFirst(undo_, redo_);
}

TUndoBasisObject *TUndoContainer::PopRedo()
{
    return MoveFirst(redo_, undo_);
}

// Index 0 is the newest record. It is freed here at once rather than through the waiting list, and
// the redo list stays as it is.
void TUndoContainer::DeleteUndoAt(int index)
{
    if (index < 0 || index >= undo_.Count())
        return;
    if (const auto *record = dynamic_cast<const TUndoBasisObject *>(undo_.Item(index)))
        FetchBeforeFreeing(*record);
    undo_.DeleteItem(index);
}

void TUndoContainer::Clear()
{
    undo_.ClearItems();
    redo_.ClearItems();
    // The waiting records are freed too, so HasDropped is false afterwards.
    FreeDropped();
}

// Both entries are copied, so the record does not depend on the lifetime of the entries passed in.
TChangeStrCounter::TChangeStrCounter(const TStrCounter &entry, const TStrCounter &other)
    : Entry(TStrCounter::CreateCopy(entry)), Other(TStrCounter::CreateCopy(other))
{
}

TChangeStrCounter::~TChangeStrCounter() = default;

TUndoSysexMsg::TUndoSysexMsg(int32_t index, std::unique_ptr<TSysexCounter> entry)
    : Index(index), Entry(std::move(entry))
{
}

TUndoSysexMsg::~TUndoSysexMsg() = default;

void AddStrCounterTo(TWoxList &list, const TStrCounter &entry)
{
    list.Add(TStrCounter::CreateCopy(entry));
}

void AddChangedStrTo(TWoxList &list, const TStrCounter &entry, const TStrCounter &other)
{
    list.Add(std::make_unique<TChangeStrCounter>(entry, other));
}

void TUndoGlobalObject::AddMetaStr(const TMetaStrCounter &entry)
{
    Values.Add(TMetaStrCounter::CreateCopy(entry));
}

TUndoNotenObject::~TUndoNotenObject() = default;

// Returns a reference into a vector that grows on demand, so a later call that enlarges it can
// invalidate the reference. Items added after the first call get their places when one of them is
// first asked for.
TUndoPlace &TUndoNotenObject::PlaceOf(int index)
{
    if (index < 0 || index >= Items.Count())
        throw ERangeError("undo payload " + std::to_string(index) + " outside the record");
    // Grows to the full item count in one step: asking for index 2 of 5 items makes 5 places.
    // Existing places keep their contents.
    if (size_t(index) >= places_.size())
        places_.resize(size_t(Items.Count()));
    return places_[size_t(index)];
}

void TUndoNotenObject::AddGraficChar(const TGraficCharCounter &symbol)
{
    Items.Add(TGraficCharCounter::CreateCopy(symbol));
}

void TUndoGlobalObject::AddTonart(int32_t barNr, int32_t tick, uint8_t tonart)
{
    Values.Add(std::make_unique<TTonartObj>(barNr, tick, tonart));
}

TGlobalObj *TUndoGlobalObject::AddGlobal(int32_t tick, int32_t value)
{
    auto entry = std::make_unique<TGlobalObj>(tick, 0, value);
    auto *result = entry.get();
    Values.Add(std::move(entry));
    return result;
}

TGlobalObj *TUndoGlobalObject::AddGlobalValue(int32_t tick, int32_t value)
{
    return AddGlobal(tick, value);
}

// The arguments do not go to the fields their names suggest: value lands in Tick, the flag in
// Second as 1 or 0, and code in Value. AddGlobalFlag(12, true, 3) gives Tick 12, Second 1, Value
// 3.
TGlobalObj *TUndoGlobalObject::AddGlobalFlag(int32_t value, bool flag, uint8_t code)
{
    auto entry = std::make_unique<TGlobalObj>(value, flag ? 1 : 0, code);
    // The constructor has set Current to the code; a flag entry starts with 0 instead.
    entry->Current = 0;
    auto *result = entry.get();
    Values.Add(std::move(entry));
    return result;
}

// The pair fills Tick and Second, while Value and Current are both 0.
TGlobalObj *TUndoGlobalObject::AddGlobalPair(int32_t first, int32_t second)
{
    auto entry = std::make_unique<TGlobalObj>(first, second, 0);
    auto *result = entry.get();
    Values.Add(std::move(entry));
    return result;
}

TUndoBandObject::TUndoBandObject(int32_t textId, uint8_t subKind) : TUndoBasisObject(textId, ukBand, subKind) {}

// Defined here because BandBarCopy points to a type the header only declares, and deleting it
// needs the full definition.
TUndoBandObject::~TUndoBandObject() = default;

std::unique_ptr<TUndoBandObject> TUndoBandObject::CreateChord(int32_t textId, uint8_t subKind, int32_t bandBarIndex,
                                                              int32_t chordSlot, std::string chordText,
                                                              uint16_t chordStyle)
{
    // The constructor is private, which make_unique cannot reach, hence the plain new. The same
    // holds for the other Create functions.
    std::unique_ptr<TUndoBandObject> record(new TUndoBandObject(textId, subKind));
    record->BandBarIndex = bandBarIndex;
    record->ChordSlot = chordSlot;
    record->ChordText = std::move(chordText);
    record->ChordStyle = chordStyle;
    return record;
}

std::unique_ptr<TUndoBandObject> TUndoBandObject::CreateBar(int32_t textId, uint8_t subKind, int32_t bandBarIndex,
                                                            std::unique_ptr<TBandBar> bandBarCopy)
{
    std::unique_ptr<TUndoBandObject> record(new TUndoBandObject(textId, subKind));
    record->BandBarIndex = bandBarIndex;
    record->BandBarCopy = std::move(bandBarCopy);
    return record;
}

std::unique_ptr<TUndoBandObject> TUndoBandObject::CreateFlag(int32_t textId, uint8_t subKind, int32_t bandBarIndex,
                                                             int32_t flagCode)
{
    std::unique_ptr<TUndoBandObject> record(new TUndoBandObject(textId, subKind));
    record->BandBarIndex = bandBarIndex;
    record->FlagCode = flagCode;
    return record;
}

// Fills the same fields as CreateFlag; the record carries no mark of its own, so only the subKind
// passed in can tell the two apart.
std::unique_ptr<TUndoBandObject> TUndoBandObject::CreateFlag2(int32_t textId, uint8_t subKind,
                                                              int32_t bandBarIndex, int32_t flagCode)
{
    return CreateFlag(textId, subKind, bandBarIndex, flagCode);
}

std::unique_ptr<TUndoBandObject> TUndoBandObject::CreateTranspose(int32_t textId, uint8_t subKind,
                                                                  int32_t semitones)
{
    std::unique_ptr<TUndoBandObject> record(new TUndoBandObject(textId, subKind));
    record->BandBarIndex = semitones;
    record->ChordSlot = 0;
    return record;
}

// Both are defined here because PartCopy needs the complete TPart for its deletion, which a
// constructor may also have to generate.
TPartInfos::TPartInfos() = default;
TPartInfos::~TPartInfos() = default;

// The name is kept once for the whole record, so with several parts the last call decides it.
// StartDelta is the distance from first to partStart: 3840 and 1920 give 1920.
TPartInfos *TUndoPartObject::AddPart(int32_t trackNr, int32_t first, int32_t second, int32_t third,
                                     int32_t partStart, std::unique_ptr<TPart> partCopy, std::string partName)
{
    PartName = std::move(partName);
    auto infos = std::make_unique<TPartInfos>();
    infos->TrackNr = trackNr;
    infos->First = first;
    infos->Second = second;
    infos->Third = third;
    infos->PartStart = partStart;
    infos->StartDelta = partStart - first;
    infos->PartCopy = std::move(partCopy);
    auto *result = infos.get();
    PartInfos.Add(std::move(infos));
    return result;
}

// Stores positions without a part copy, and the arguments shift by one field: first becomes
// PartStart, second First and third Second. AddPartRange(3, 0, 1920, 3840) gives PartStart 0,
// First 1920, Second 3840. StartDelta stays 0 here, and PositionsOnly marks the entry as this
// kind.
TPartInfos *TUndoPartObject::AddPartRange(int32_t trackNr, int32_t first, int32_t second, int32_t third)
{
    auto infos = std::make_unique<TPartInfos>();
    infos->TrackNr = trackNr;
    infos->First = second;
    infos->Second = third;
    infos->Third = 0;
    infos->PartStart = first;
    infos->StartDelta = 0;
    infos->PositionsOnly = 1;
    auto *result = infos.get();
    PartInfos.Add(std::move(infos));
    return result;
}

TTrackInfos *TUndoTrackObject::AddTrack(int32_t trackNr, std::string trackName, int32_t tag, uint8_t trackType,
                                        uint8_t keyTyp, uint8_t condition, int32_t hdrVolume, int32_t midiChannel,
                                        const TInstrDef *instrDef, uint8_t showInMainScore)
{
    auto infos = std::make_unique<TTrackInfos>();
    infos->TrackNr = trackNr;
    infos->Tag = tag;
    infos->TrackName = std::move(trackName);
    infos->TrackType = trackType;
    infos->KeyTyp = keyTyp;
    infos->Condition = condition;
    infos->HdrVolume = hdrVolume;
    infos->MidiChannel = midiChannel;
    std::unique_ptr<TInstrDef> piano;
    if (!instrDef) {
        piano = TInstrDef::CreatePiano();
        instrDef = piano.get();
    }
    infos->DeviceName = instrDef->DeviceName;
    infos->FamilyName = instrDef->FamilyName;
    infos->InstrName = instrDef->InstrName;
    infos->ShowInMainScore = showInMainScore;
    auto *result = infos.get();
    TrackInfos.Add(std::move(infos));
    return result;
}
