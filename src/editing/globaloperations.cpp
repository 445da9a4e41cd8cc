/*
 * Carries out and undoes edits of what belongs to the whole song: tempo, keys, chords, karaoke
 * texts, meta events and some settings. The Do functions make the change at once while they fill
 * items whose sub kind names the action and whose payload keeps what is needed to go back.
 * ApplyGlobalUndo later reads the sub kind and runs the same helpers in the direction asked for.
 * Many helpers swap song and payload, so the same record serves undo and redo in turn; applying
 * one twice in the same direction would break that alternation.
 */
#include "editing/globaloperations.h"

#include "document/song.h"
#include "document/songscores.h"
#include "editing/editsender.h"
#include "editing/entryappliers.h"
#include "editing/noteappliers.h"
#include "editing/partoperations.h"
#include "editing/scorelayoutoperations.h"
#include "editing/undoapply.h"
#include "editing/undorecords.h"
#include "layout/printsection.h"
#include "layout/scoredata.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/events/attributes.h"
#include "song/partkinds.h"

#include <algorithm>
#include <utility>

namespace globaloperations {

// Passed as the end of a range to have a transposition reach through the whole song.
constexpr int32_t WholeSong = NoTick;

// ---- Items ----

TUndoGlobalEdit &AddItem(TUndoBasisObject &compound, int32_t textId, uint8_t subKind)
{
    // The compound owns the item, and the reference returned stays valid when the pointer is moved
    // in and when further items follow. Callers therefore fill the item after it has been added.
    auto item = std::make_unique<TUndoGlobalEdit>(textId, subKind);
    TUndoGlobalEdit &added = *item;
    compound.Items.Add(std::move(item));
    return added;
}

TUndoPlace *PlaceOf(TUndoGlobalObject &record, int index)
{
    // Only a TUndoGlobalEdit keeps places for its values. For another global record the result is
    // null, and the appliers are called without a place.
    auto *edit = dynamic_cast<TUndoGlobalEdit *>(&record);
    return edit ? &edit->PlaceOf(index) : nullptr;
}

// ---- The key map ----

std::unique_ptr<TTonartListe> CopyOfKeyMap(const TTonartListe &map)
{
    auto copy = std::make_unique<TTonartListe>();
    // Emptied first, so that the copy holds exactly the entries of the map, whatever a new list
    // starts out with.
    copy->ClearItems();
    for (int i = 0; i < map.Count(); ++i)
        copy->Add(TTonartObj::CreateCopy(*map.Entry(i)));
    return copy;
}

void SwapKeyMaps(TTonartListe &a, TTonartListe &b)
{
    // Both lists are emptied before either is refilled, otherwise the entries of one would mix
    // with those of the other. Taking index 0 each time keeps the order, and the entries
    // themselves are handed over, not copied.
    std::vector<std::unique_ptr<TWoxObject>> fromA, fromB;
    while (a.Count() > 0)
        fromA.push_back(a.Extract(0));
    while (b.Count() > 0)
        fromB.push_back(b.Extract(0));
    for (auto &entry : fromB)
        a.Add(std::move(entry));
    for (auto &entry : fromA)
        b.Add(std::move(entry));
}

// A key-map item: the map as it is kept, the change made, the map before it
// held. The map is left as reading the saved song builds it: a change to the
// key before it is dropped.
template <class Change>
void KeyMapItem(TTapeSong &song, TUndoGlobalEdit &item, Change change)
{
    // The whole map is kept, not just the changed entry: MakeAsRead may drop further entries,
    // which reversing the one change would not bring back. The copy must be taken before change
    // runs.
    auto before = CopyOfKeyMap(song.TuneList);
    MarkSongModified(song);
    change();
    song.TuneList.MakeAsRead();
    item.KeyMap = std::move(before);
}

void InsertTonart(TTapeSong &song, const TTonartObj &entry)
{
    MarkSongModified(song);
    song.TuneList.SetKeyAtBar(entry.BarNr, entry.Tick, entry.Tonart);
}

void RemoveTonart(TTapeSong &song, const TTonartObj &entry)
{
    MarkSongModified(song);
    const int index = song.TuneList.IndexOfTick(entry);
    // Index 0 is the initial key, which has to stay, and a negative index means that the entry was
    // not found. Both leave the map as it is.
    if (index > 0)
        song.TuneList.DeleteItem(index);
}

// ---- Tempo ----

TMidiMsg *TempoEntryAt(TTapeSong &song, int32_t tick)
{
    TMidiMsg *msg = nullptr;
    song.GlobalCtrlColl.FindMsgAtTick(tick, TGlobalCtrlColl::TempoStatus, 0, 0, msg);
    return msg;
}

// Inserted: an entry at the tick takes the tempo and Spare keeps the one it had.
void InsertTempo(TTapeSong &song, TGlobalObj &payload)
{
    // Spare records which of two things happened. With 100 at the tick and 120 inserted, Spare
    // becomes 100 and the entry is overwritten; with no entry there, Spare is 0 and a new one is
    // added.
    MarkSongModified(song);
    if (TMidiMsg *entry = TempoEntryAt(song, payload.Tick)) {
        payload.Spare = entry->Flags;
        entry->Flags = uint16_t(payload.Value);
    } else {
        payload.Spare = 0;
        song.GlobalCtrlColl.AddTempo(payload.Tick, payload.Value, payload.Micros);
    }
}

void UninsertTempo(TTapeSong &song, const TGlobalObj &payload)
{
    MarkSongModified(song);
    // The counterpart of InsertTempo: a Spare above 0 is the overwritten tempo and is written
    // back, while 0 means that the insertion created the entry, which is then deleted.
    if (payload.Spare > 0) {
        if (TMidiMsg *entry = TempoEntryAt(song, payload.Tick))
            entry->Flags = uint16_t(payload.Spare);
    } else {
        song.GlobalCtrlColl.DeleteTempoAt(payload.Tick);
    }
}

// The entry's exact value goes into the payload, to come back with it.
void RemoveTempo(TTapeSong &song, TGlobalObj &payload)
{
    MarkSongModified(song);
    if (TMidiMsg *entry = TempoEntryAt(song, payload.Tick)) {
        // Read before the deletion, after which entry must not be used. The tempo the song really
        // had replaces the one the caller passed.
        payload.Value = entry->Flags;
        payload.Micros = song.GlobalCtrlColl.DeleteTempoAt(payload.Tick);
    }
}

void RestoreTempo(TTapeSong &song, const TGlobalObj &payload)
{
    MarkSongModified(song);
    // Restores only where no entry stands, so that a tick does not get two tempos.
    if (!TempoEntryAt(song, payload.Tick))
        song.GlobalCtrlColl.AddTempo(payload.Tick, payload.Value, payload.Micros);
}

// ---- Texts of the chord and karaoke lists ----

TStrCounterColl &TextList(TTapeSong &song, uint8_t subKind)
{
    // Works because the chord sub kinds lie at 10 to 13 and the karaoke ones at 17 to 19.
    return subKind >= 17 ? song.KaraokeList : song.ChordList;
}

void ApplyTextItem(TTapeSong &song, TUndoGlobalObject &record, int index, bool undo)
{
    TStrCounterColl &list = TextList(song, record.SubKind);
    TWoxObject *payload = record.Values.Item(index);
    TUndoPlace *place = PlaceOf(record, index);
    const uint8_t sub = record.SubKind;
    // Changes are handled apart: the direction is not passed on, as the same exchange of old and
    // new text serves undo and redo.
    if (sub == 13 || sub == 19) {
        if (auto *change = dynamic_cast<TChangeStrCounter *>(payload); change && change->Entry && change->Other)
            ChangeTextRecord(song, list, *change, place);
        return;
    }
    auto *entry = dynamic_cast<TStrCounter *>(payload);
    if (!entry)
        return;
    const bool inserted = sub == 11 || sub == 17;
    // One comparison covers four cases: an insertion done or a deletion undone inserts, an
    // insertion undone or a deletion done deletes.
    if (inserted != undo)
        InsertTextRecord(song, list, *entry, place);
    else
        DeleteTextRecord(song, list, *entry, place);
}

// The chord list and the payload list exchange their entries.
void SwapChordList(TTapeSong &song, TUndoGlobalObject &record)
{
    MarkSongModified(song);
    // Both sides are emptied before they are refilled. Afterwards the payload holds the chords the
    // song had, so the next call brings them back.
    std::vector<std::unique_ptr<TStrCounter>> chords;
    while (song.ChordList.Count() > 0)
        chords.push_back(song.ChordList.Extract(0));
    std::vector<std::unique_ptr<TWoxObject>> kept;
    while (record.Values.Count() > 0)
        kept.push_back(record.Values.Extract(0));
    for (auto &entry : kept)
        if (auto *text = dynamic_cast<TStrCounter *>(entry.get())) {
            // Ownership is given up only after the cast has succeeded. A payload of another type
            // stays with kept and is freed there.
            entry.release();
            song.ChordList.Add(std::unique_ptr<TStrCounter>(text));
        }
    for (auto &chord : chords)
        record.Values.Add(std::move(chord));
}

// ---- Meta events ----

void ApplyMetaItem(TTapeSong &song, TUndoGlobalObject &record, int index, bool undo)
{
    auto *entry = dynamic_cast<TMetaStrCounter *>(record.Values.Item(index));
    if (!entry)
        return;
    // The same comparison as for texts, with 21 as the insertion and 22 as the deletion.
    if ((record.SubKind == 21) != undo)
        InsertMetaRecord(song, song.MetaEvents, *entry, PlaceOf(record, index));
    else
        DeleteMetaRecord(song, song.MetaEvents, *entry, PlaceOf(record, index));
}

void ApplyMetaChange(TTapeSong &song, TUndoGlobalObject &record)
{
    // The two payloads are a pair with a fixed meaning: the second is the event now in the song,
    // the first the one to take its place.
    if (record.Values.Count() != 2)
        return;
    auto *first = dynamic_cast<TMetaStrCounter *>(record.Values.Item(0));
    auto *second = dynamic_cast<TMetaStrCounter *>(record.Values.Item(1));
    if (!first || !second)
        return;
    ChangeMetaRecord(song, song.MetaEvents, *second, *first, PlaceOf(record, 0));
    // The pair changes places after the exchange, so the second again names what the song holds
    // and the next call runs the other way. Index 1 is taken out first, so index 0 stays valid.
    auto a = record.Values.Extract(1);
    auto b = record.Values.Extract(0);
    record.Values.Add(std::move(a));
    record.Values.Add(std::move(b));
}

// ---- Swapped values ----

// Payload 0: the song's offset; then per track (Tick) its percentage (Second) and current volume (Value).
void SwapMasterDelta(TTapeSong &song, TUndoGlobalObject &record)
{
    MarkSongModified(song);
    for (int i = 0; i < record.Values.Count(); ++i) {
        auto *value = dynamic_cast<TGlobalObj *>(record.Values.Item(i));
        if (!value)
            continue;
        // The meaning hangs on the position in the list: the first value is the song's offset, the
        // following ones belong to tracks. DoSetMasterDelta fills it in this order.
        if (i == 0) {
            std::swap(song.MasterDelta, value->Value);
            continue;
        }
        if (TTrackHeader *track = song.Track(value->Tick)) {
            std::swap(track->VolumePercent, value->Second);
            // Exchanged by hand, because the volume is 8 bits wide and the payload value wider, so
            // std::swap does not fit.
            const uint8_t volume = track->CurVolume;
            track->CurVolume = uint8_t(value->Value);
            value->Value = volume;
        }
    }
}

// Tick: the arrangement; Value the flag (0 or 1), Second the sign.
void SwapAllaBreve(TTapeSong &song, TGlobalObj &value)
{
    TScoreData *score = ArrangementScore(song, value.Tick);
    // Without a print section neither the song nor the payload changes, so the two still belong
    // together.
    if (!score || !score->PrintSection)
        return;
    MarkSongModified(song);
    // The old state is read before it is overwritten and then goes into the payload, which makes
    // the next call the way back.
    const bool flag = score->PrintSection->AllaBreveOn;
    const uint8_t sign = score->PrintSection->AllaBreve;
    score->PrintSection->AllaBreveOn = value.Value == 1;
    score->PrintSection->AllaBreve = uint8_t(value.Second);
    value.Value = flag ? 1 : 0;
    value.Second = sign;
}

// Value the grouping, Second the rest display.
void SwapBarGrouping(TTapeSong &song, TGlobalObj &value)
{
    MarkSongModified(song);
    // Only the first field carries these settings here; with an empty list the payload stays as it
    // was.
    if (song.TaktArtList.Count() == 0)
        return;
    TTaktArtFeld &field = *song.TaktArtList.Field(0);
    std::swap(field.Aufteilung, value.Value);
    std::swap(field.Pausen, value.Second);
}

// Applies one value of a record. The helpers that swap ignore undo, since the payload already
// holds the other state; insertions and deletions need the direction.
void ApplyValue(TTapeSong &song, TUndoGlobalObject &record, int index, bool undo)
{
    TWoxObject *payload = record.Values.Item(index);
    auto *value = dynamic_cast<TGlobalObj *>(payload);
    switch (record.SubKind) {
    // Key items that carry a whole map do not come here, as ApplyGlobalUndo swaps the maps
    // instead. This branch serves records without one.
    case 0:
    case 1:
        if (auto *key = dynamic_cast<TTonartObj *>(payload))
            ((record.SubKind == 0) != undo) ? InsertTonart(song, *key) : RemoveTonart(song, *key);
        break;
    case 2:
        if (auto *key = dynamic_cast<TTonartObj *>(payload))
            key->Tonart = SwapTonart(song, key->BarNr, key->Tick, key->Tonart);
        break;
    case 4:
        // Value is the transposition now in the song. With 3 stored, undo transposes by -3 and
        // stores -3, from which redo gets back to 3.
        if (value) {
            MarkSongModified(song);
            song.TuneList.TransposeRange(-value->Value, value->Tick, value->Second);
            value->Value = -value->Value;
        }
        break;
    case 5:
        if (value)
            undo ? UninsertTempo(song, *value) : InsertTempo(song, *value);
        break;
    case 6:
        if (value)
            undo ? RestoreTempo(song, *value) : RemoveTempo(song, *value);
        break;
    case 7:
        // Spare says whether the edit wrote the tempo into the song. It was fixed when the edit
        // was made, so undo does the same even if the song's setting has changed since.
        if (value)
            value->Value = SwapTempo(song, value->Tick, value->Value, value->Spare != 0);
        break;
    case 11:
    case 12:
    case 13:
    case 17:
    case 18:
    case 19:
        ApplyTextItem(song, record, index, undo);
        break;
    case 21:
    case 22:
        ApplyMetaItem(song, record, index, undo);
        break;
    case 33:
        if (value)
            SwapAllaBreve(song, *value);
        break;
    case 34:
        if (value)
            SwapBarGrouping(song, *value);
        break;
    default:
        break;
    }
}

// ---- Chords transposed ----

bool Transposable(const TTrackHeader &track)
{
    // A track is left out for type 1 or if just one of the three condition flags is set.
    return track.TrackType != 1 && (track.Condition & (NTC_None | NTC_Hide | NTC_DeleteTrack)) == 0;
}

}   // namespace globaloperations

using namespace globaloperations;

// Chooses between two ways: some sub kinds exchange their whole payload in one step, the others go
// value by value through ApplyValue. A record that is not a global one is left untouched, and the
// result is a default one in every case.
TApplied ApplyGlobalUndo(TTapeSong &song, TUndoBasisObject &record, bool undo)
{
    auto *global = dynamic_cast<TUndoGlobalObject *>(&record);
    if (global) {
        auto *edit = dynamic_cast<TUndoGlobalEdit *>(global);
        const uint8_t sub = record.SubKind;
        // With a kept map the undo does not reverse the single change but swaps the complete maps,
        // in either direction.
        if (edit && edit->KeyMap && (sub <= 2 || sub == 4)) {
            MarkSongModified(song);
            SwapKeyMaps(song.TuneList, *edit->KeyMap);
            // The swap has already moved the keys; only the sign of the transposition is turned,
            // so that the payload agrees with the song as ApplyValue would leave it.
            if (sub == 4)
                for (int i = 0; i < global->Values.Count(); ++i)
                    if (auto *value = dynamic_cast<TGlobalObj *>(global->Values.Item(i)))
                        value->Value = -value->Value;
        } else if (sub == 10) {
            SwapChordList(song, *global);
        } else if (sub == 23) {
            ApplyMetaChange(song, *global);
        } else if (sub == 32) {
            SwapMasterDelta(song, *global);
        } else {
            // The function passed in has to use the direction it is handed, dir, and not the outer
            // undo.
            ApplyAllOrNothing(global->Values.Count(), undo,
                              [&](int index, bool dir) { ApplyValue(song, *global, index, dir); });
        }
    }
    return {};
}

// Must be asked before the record is applied: until then the payload holds the tempo about to
// come, afterwards the one just replaced. Only tempo changes, sub kind 7, give an answer.
std::optional<int32_t> TempoSwappedIn(const TUndoBasisObject &record, bool undo)
{
    const auto *global = dynamic_cast<const TUndoGlobalObject *>(&record);
    if (!global || record.SubKind != 7 || global->Values.Count() == 0)
        return std::nullopt;
    // The values swap from the last to the first for undo, from the first on for redo.
    const auto *value = dynamic_cast<const TGlobalObj *>(global->Values.Item(undo ? 0 : global->Values.Count() - 1));
    return value ? std::optional<int32_t>(value->Value) : std::nullopt;
}

// Returns the tempo that held at the tick and, if write is set, puts the new one in its place.
// Storing the result in the payload makes a second call reverse the first: 120 over 100 returns
// 100, and 100 then returns 120.
int32_t SwapTempo(TTapeSong &song, int32_t tick, int32_t tempo, bool write)
{
    MarkSongModified(song);
    TMidiMsg *entry = nullptr;
    int32_t at = 0;
    song.GlobalCtrlColl.FindPrev(TGlobalCtrlColl::TempoStatus, 0, 0, tick, entry, at);
    // Where no entry precedes the tick, the song's master tempo is the one in force.
    const int32_t before = entry ? int32_t(entry->Flags) : song.MasterTempo;
    if (write) {
        if (entry) {
            entry->Flags = uint16_t(tempo);
        } else {
            // Master and default tempo are written together, so that the song and its tempo
            // collection agree on the starting value.
            song.MasterTempo = tempo;
            song.GlobalCtrlColl.DefaultTempo = tempo;
        }
    }
    return before;
}

// Returns the key that was replaced, or the key passed in when there was nothing to replace, so a
// payload that takes the result keeps its value in that case.
uint8_t SwapTonart(TTapeSong &song, int32_t bar, int32_t tick, uint8_t key)
{
    MarkSongModified(song);
    if (song.TuneList.Count() == 0)
        return key;
    // Tick -1 addresses the initial key, which belongs to no change at a bar.
    if (tick == -1) {
        const uint8_t before = song.TuneList.GetFirstKey();
        song.TuneList.SetFirstKey(key);
        return before;
    }
    TTonartObj *change = song.TuneList.KeyChangeAtBar(bar);
    // The change found may belong to another bar than the one asked for, so the bar is compared
    // before its key is touched.
    if (!change || change->BarNr != bar)
        return key;
    // With a change to key 3 and 5 passed in, the map now has 5 and the function returns 3.
    std::swap(change->Tonart, key);
    return key;
}

// ---- Tempo ----

std::unique_ptr<TUndoBasisObject> DoGlobalCtrlEdit(TTapeSong &song, int type, int32_t tick, int32_t tempo,
                                                   int32_t newTick, int32_t newTempo, TEditSender *sender)
{
    MarkSongModified(song);
    std::unique_ptr<TUndoBasisObject> compound;
    switch (type) {
    case 1: {
        compound = NewCompound(13200);
        TUndoGlobalEdit &item = AddItem(*compound, 13200, 5);
        InsertTempo(song, *item.AddGlobal(tick, tempo));
        break;
    }
    case 2: {
        // Checked before the compound is made: a deletion that finds nothing gives null and no
        // step to undo.
        if (!TempoEntryAt(song, tick))
            return nullptr;
        compound = NewCompound(13201);
        TUndoGlobalEdit &item = AddItem(*compound, 13201, 6);
        RemoveTempo(song, *item.AddGlobal(tick, tempo));
        break;
    }
    case 3: {
        compound = NewCompound(13203);
        TUndoGlobalEdit &item = AddItem(*compound, 13203, 7);
        // A change is addressed by newTick and newTempo; tick and tempo are not read for this
        // type.
        TGlobalObj &value = *item.AddGlobal(newTick, newTempo);
        value.Spare = song.UpdateTempo ? 1 : 0;
        value.Value = SwapTempo(song, newTick, newTempo, song.UpdateTempo);
        // The sender gets the new tempo even if the song itself is not written, so playing follows
        // the change in both cases.
        if (sender)
            sender->SetTempo(newTempo);
        break;
    }
    case 4: {
        if (!TempoEntryAt(song, tick))
            return nullptr;
        compound = NewCompound(13202);
        // Removal before insertion matters when both ticks are equal: the insertion then finds the
        // place free and adds an entry instead of overwriting the old one.
        TGlobalObj &removed = *AddItem(*compound, 13201, 6).AddGlobal(tick, tempo);
        RemoveTempo(song, removed);
        // An entry moved with its tempo keeps its exact value.
        TGlobalObj &moved = *AddItem(*compound, 13200, 5).AddGlobal(newTick, newTempo);
        // Compared with the tempo RemoveTempo has read from the song, not with the argument. If
        // only the tick changes, the finer Micros value moves along instead of being lost in the
        // rounded tempo.
        if (newTempo == removed.Value)
            moved.Micros = removed.Micros;
        InsertTempo(song, moved);
        break;
    }
    default:
        return nullptr;
    }
    return compound;
}

std::unique_ptr<TUndoBasisObject> DoChangeTempoAt(TTapeSong &song, int32_t tick, int32_t tempo, TEditSender *sender)
{
    auto compound = NewCompound(13203);
    TUndoGlobalEdit &item = AddItem(*compound, 13203, 7);
    TGlobalObj &value = *item.AddGlobal(tick, tempo);
    value.Spare = song.UpdateTempo ? 1 : 0;
    // After the swap the payload holds the old tempo; Spare must be set as well, since it decides
    // whether undo writes to the song.
    value.Value = SwapTempo(song, tick, tempo, song.UpdateTempo);
    if (sender)
        sender->SetTempo(tempo);
    return compound;
}

// ---- Keys ----

std::unique_ptr<TUndoBasisObject> DoTonartEdit(TTapeSong &song, int type, const TTonartObj &entry, int32_t newBar,
                                               int32_t newTick, uint8_t newKey)
{
    // The item gets its payload first, then KeyMapItem makes the change and stores the map from
    // before it.
    const auto insertItem = [&](TUndoBasisObject &compound, int32_t textId, const TTonartObj &key) {
        TUndoGlobalEdit &item = AddItem(compound, textId, 0);
        item.Values.Add(TTonartObj::CreateCopy(key));
        KeyMapItem(song, item, [&] { InsertTonart(song, key); });
    };
    const auto removeItem = [&](TUndoBasisObject &compound) {
        TUndoGlobalEdit &item = AddItem(compound, 13206, 1);
        item.Values.Add(TTonartObj::CreateCopy(entry));
        KeyMapItem(song, item, [&] { RemoveTonart(song, entry); });
    };
    // The initial key is never removed: nothing to do is no step.
    const bool removable = song.TuneList.IndexOfTick(entry) > 0;
    std::unique_ptr<TUndoBasisObject> compound;
    switch (type) {
    case 1:
        compound = NewCompound(13205);
        insertItem(*compound, 13205, entry);
        break;
    case 2:
        if (!removable)
            return nullptr;
        compound = NewCompound(13206);
        removeItem(*compound);
        break;
    case 4:
        if (!removable)
            return nullptr;
        // Each of the two items keeps the map as it stood just before its own change. They
        // therefore lead back to the starting map only when undone in reverse order.
        compound = NewCompound(13208);
        removeItem(*compound);
        insertItem(*compound, 13205, TTonartObj(newBar, newTick, newKey));
        break;
    default:
        return nullptr;
    }
    return compound;
}

namespace globaloperations {

std::unique_ptr<TUndoBasisObject> KeyChange(TTapeSong &song, int32_t bar, int32_t tick, uint8_t key)
{
    auto compound = NewCompound(13207);
    TUndoGlobalEdit &item = AddItem(*compound, 13207, 2);
    auto payload = std::make_unique<TTonartObj>(bar, tick, key);
    // The payload is handed to the item before the change, so this reference is needed to write
    // the replaced key into it.
    TTonartObj &swap = *payload;
    item.Values.Add(std::move(payload));
    KeyMapItem(song, item, [&] { swap.Tonart = SwapTonart(song, bar, tick, key); });
    return compound;
}

}   // namespace globaloperations

std::unique_ptr<TUndoBasisObject> DoChangeTonart(TTapeSong &song, int32_t bar, int32_t tick, uint8_t key)
{
    // An empty map has no key to exchange, and null spares the caller a step without effect.
    if (song.TuneList.Count() == 0)
        return nullptr;
    return KeyChange(song, bar, tick, key);
}

std::unique_ptr<TUndoBasisObject> DoChangeTonartAtBar(TTapeSong &song, int32_t bar, int32_t tick, uint8_t key)
{
    const TTonartObj *change = song.TuneList.KeyChangeAtBar(bar);
    // Only a change standing exactly at this bar is altered; one that merely still holds there
    // does not count.
    if (!change || change->BarNr != bar)
        return nullptr;
    return KeyChange(song, bar, tick, key);
}

// ---- Chords and karaoke texts ----

namespace globaloperations {

// Adds the payload and applies it at once through the code that redo uses, so doing and redoing
// cannot drift apart. Whether it inserts or deletes follows from the item's sub kind.
void TextItem(TTapeSong &song, TUndoGlobalEdit &item, const TStrCounter &entry)
{
    item.AddStrCounter(entry);
    ApplyTextItem(song, item, item.Values.Count() - 1, false);
}

// The entry with the fields a change writes taken from other.
std::unique_ptr<TStrCounter> Changed(const TStrCounter &entry, const TStrCounter &other)
{
    auto changed = TStrCounter::CreateCopy(entry);
    changed->Text = other.Text;
    changed->Pos = other.Pos;
    changed->PressChg = other.PressChg;
    // The attributes are copied deeply, as each text owns its own. If other has none, the changed
    // text loses those of entry.
    changed->Attributes = other.Attributes ? TAttributeList::CreateCopy(*other.Attributes) : nullptr;
    return changed;
}

void ChangeItem(TTapeSong &song, TUndoGlobalEdit &item, const TStrCounter &entry, const TStrCounter &newValues)
{
    item.AddChangedStr(newValues, entry);
    ApplyTextItem(song, item, item.Values.Count() - 1, false);
}

// Texts of the chord (11 to 13) or karaoke (17 to 19) list.
std::unique_ptr<TUndoBasisObject> TextEdit(TTapeSong &song, uint8_t base, int type, const TStrCounter &entry,
                                           const std::vector<const TStrCounter *> *list, const TStrCounter *other)
{
    // The base is the insertion's sub kind; deletion is base + 1 and change base + 2, so karaoke
    // texts use 17, 18 and 19, chords 11, 12 and 13.
    const bool karaoke = base == 17;
    const int32_t insertText = karaoke ? 13223 : 13220, removeText = karaoke ? 13224 : 13221;
    const int32_t changeText = karaoke ? 13225 : 13222;
    std::unique_ptr<TUndoBasisObject> compound;
    switch (type) {
    case 1: {
        compound = NewCompound(insertText);
        TUndoGlobalEdit &item = AddItem(*compound, insertText, base);
        // A list replaces the single entry, which is then not inserted. All its texts go into one
        // item and are undone together.
        if (list)
            for (const TStrCounter *text : *list)
                TextItem(song, item, *text);
        else
            TextItem(song, item, entry);
        break;
    }
    case 2:
        compound = NewCompound(removeText);
        TextItem(song, AddItem(*compound, removeText, uint8_t(base + 1)), entry);
        break;
    case 3:
        if (!other)
            return nullptr;
        compound = NewCompound(changeText);
        ChangeItem(song, AddItem(*compound, changeText, uint8_t(base + 2)), entry, *Changed(entry, *other));
        break;
    case 4:
        // Replacing, unlike changing, takes the whole entry from other, its tick included; the old
        // text goes before the new one comes.
        if (!other)
            return nullptr;
        compound = NewCompound(karaoke ? 13226 : 13220);
        TextItem(song, AddItem(*compound, removeText, uint8_t(base + 1)), entry);
        TextItem(song, AddItem(*compound, insertText, base), *other);
        break;
    default:
        return nullptr;
    }
    return compound;
}

// Returns a bare item for callers that gather several in a compound of their own. The insertion
// has already been made in the song by then.
std::unique_ptr<TUndoGlobalEdit> NewTextUndo(TTapeSong &song, uint8_t subKind, int32_t textId, const TStrCounter &entry)
{
    auto item = std::make_unique<TUndoGlobalEdit>(textId, subKind);
    TextItem(song, *item, entry);
    return item;
}

}   // namespace globaloperations

void GlobalTextEditInto(TTapeSong &song, TUndoGlobalEdit &item, const TStrCounter &entry, const TStrCounter *newValues)
{
    // Sub kinds 13 and 19 need the new values; without them nothing is added and the song stays as
    // it is. The others ignore newValues.
    if (item.SubKind == 13 || item.SubKind == 19) {
        if (newValues)
            ChangeItem(song, item, entry, *newValues);
        return;
    }
    TextItem(song, item, entry);
}

std::unique_ptr<TUndoBasisObject> DoChordEdit(TTapeSong &song, int type, const TStrCounter &chord,
                                              const TStrCounter *other)
{
    return TextEdit(song, 11, type, chord, nullptr, other);
}

std::unique_ptr<TUndoBasisObject> DoKaraokeEdit(TTapeSong &song, int type, const TStrCounter &text,
                                                const std::vector<const TStrCounter *> *list,
                                                const TStrCounter *other)
{
    return TextEdit(song, 17, type, text, list, other);
}

std::unique_ptr<TUndoGlobalEdit> NewChordUndo(TTapeSong &song, const TStrCounter &chord)
{
    return NewTextUndo(song, 11, 13220, chord);
}

std::unique_ptr<TUndoGlobalEdit> NewKaraokeUndo(TTapeSong &song, const TStrCounter &text)
{
    return NewTextUndo(song, 17, 13223, text);
}

std::unique_ptr<TUndoBasisObject> DoReplaceChordList(TTapeSong &song, std::vector<std::unique_ptr<TStrCounter>> chords)
{
    auto compound = NewCompound(13221);
    TUndoGlobalEdit &item = AddItem(*compound, 13221, 10);
    // The new chords go into the payload first. The swap then brings them into the song and leaves
    // the old ones behind for undo.
    for (auto &chord : chords)
        item.Values.Add(std::move(chord));
    SwapChordList(song, item);
    return compound;
}

// ---- Meta events ----

void DoMetaEditInto(TTapeSong &song, TUndoBasisObject &compound, int type, int32_t index,
                    const TMetaStrCounter &event, const TMetaStrCounter *other)
{
    const auto single = [&](int32_t textId, uint8_t subKind, const TMetaStrCounter &entry) {
        TUndoGlobalEdit &item = AddItem(compound, textId, subKind);
        // The item holds a single value, so it is applied at index 0, while Index only keeps what
        // the caller passed.
        item.Index = index;
        item.AddMetaStr(entry);
        ApplyMetaItem(song, item, 0, false);
    };
    switch (type) {
    case 1:
        single(13230, 21, event);
        break;
    case 2:
        single(13231, 22, event);
        break;
    case 3: {
        if (!other)
            return;
        TUndoGlobalEdit &item = AddItem(compound, 13233, 23);
        item.Index = index;
        // The order counts: ApplyMetaChange expects the event in the song as the second value, and
        // after this edit that is other.
        item.AddMetaStr(event);
        item.AddMetaStr(*other);
        // Called directly, because ApplyMetaChange goes from the second value to the first and
        // would run backwards here.
        ChangeMetaRecord(song, song.MetaEvents, event, *other, &item.PlaceOf(0));
        break;
    }
    default:
        break;
    }
}

std::unique_ptr<TUndoBasisObject> DoMetaEdit(TTapeSong &song, int type, const TMetaStrCounter &event, int32_t index,
                                             const TMetaStrCounter *other)
{
    // Indexed by the type; the 0 in front is never reached, because the test below lets only 1 to
    // 4 through.
    static constexpr int32_t texts[] = {0, 13230, 13231, 13233, 13232};
    if (type < 1 || type > 4 || ((type == 3 || type == 4) && !other))
        return nullptr;
    auto compound = NewCompound(texts[type]);
    // Type 4 is put together from a deletion and an insertion, two items in one compound.
    // DoMetaEditInto itself does not know this type.
    if (type == 4) {
        DoMetaEditInto(song, *compound, 2, index, event, nullptr);
        DoMetaEditInto(song, *compound, 1, index, *other, nullptr);
    } else {
        DoMetaEditInto(song, *compound, type, index, event, other);
    }
    return compound;
}

// ---- The whole song transposed ----

std::unique_ptr<TUndoBasisObject> DoTransposeSong(TTapeSong &song, int32_t semitones, bool withChords, bool showH)
{
    auto compound = NewCompound(13204);
    TUndoGlobalEdit &keys = AddItem(*compound, 13204, 4);
    keys.Values.Add(std::make_unique<TGlobalObj>(0, WholeSong, semitones));
    KeyMapItem(song, keys, [&] { song.TuneList.TransposeRange(semitones, 0, WholeSong); });

    auto parts = std::make_unique<TUndoPartObject>(13204, ukPart, 10);
    parts->Value = semitones;
    // Records whether chords were to be transposed as well, even if the song has none and no chord
    // item follows.
    parts->Flag = withChords ? 1 : 0;
    for (int32_t t = 1; t <= TTapeSong::TrackCount; ++t) {
        TTrackHeader &track = *song.Track(t);
        if (!Transposable(track))
            continue;
        for (int i = 0; i < track.Parts->Count(); ++i) {
            TPart &part = *track.Parts->Part(i);
            auto entry = std::make_unique<TPartKeyInfos>();
            // Track number, part index and part start identify the part; TransposePartNotes gets
            // the same entry while it moves the notes.
            entry->TrackNr = t;
            entry->Third = i;
            entry->PartStart = part.PartStart;
            TransposePartNotes(song, part, semitones, *entry);
            parts->PartInfos.Add(std::move(entry));
        }
    }
    compound->Items.Add(std::move(parts));

    if (withChords && song.ChordList.Count() > 0) {
        TUndoGlobalEdit &chords = AddItem(*compound, 13204, 10);
        // The chords are copied before they are transposed, in an item of sub kind 10. Undo thus
        // swaps the old list back in, with its exact spelling, instead of transposing the names
        // back.
        for (const TStrCounter *chord : song.ChordList)
            chords.Values.Add(TStrCounter::CreateCopy(*chord));
        MarkSongModified(song);
        TransposeChords(song, semitones, 0, showH, true, WholeSong);
    }
    return compound;
}

// ---- Swapped settings ----

void DoSetMasterDelta(TTapeSong &song, TUndoBasisObject &compound, int32_t offset, const TInstrLib *library)
{
    TUndoGlobalEdit &item = AddItem(compound, 13277, 32);
    // The song's offset has to be the first value, since SwapMasterDelta tells it from the track
    // values by its position alone.
    item.AddGlobal(0, song.MasterDelta);
    for (int32_t t = 1; t <= TTapeSong::TrackCount; ++t) {
        TTrackHeader &track = *song.Track(t);
        if (track.IsUnused())
            continue;
        auto &value = *item.AddGlobal(t, track.CurVolume);
        value.Second = track.VolumePercent;
    }
    MarkSongModified(song);
    // The second pass goes through the recorded values, so exactly the tracks whose old state was
    // kept are changed. Tick holds the track number here.
    for (int i = 0; i < item.Values.Count(); ++i) {
        auto &value = *item.Values.ItemAs<TGlobalObj>(i);
        if (i == 0) {
            song.MasterDelta = offset;
            continue;
        }
        TTrackHeader &track = *song.Track(value.Tick);
        track.VolumePercent = offset;
        // Without a library only the percentage changes; undo then swaps in a volume equal to the
        // present one.
        if (library)
            track.CurVolume = TTapeSong::ApplyPercent(track.VolumeAt(*library, 0), offset, 0);
    }
}

void DoSetAllaBreve(TTapeSong &song, TUndoBasisObject &compound, int32_t arrangement, bool flag, uint8_t sign)
{
    // Tested before the item is added, so an arrangement without a score leaves the compound
    // unchanged.
    if (!ArrangementScore(song, arrangement))
        return;
    TUndoGlobalEdit &item = AddItem(compound, 13266, 33);
    TGlobalObj &value = *item.AddGlobal(arrangement, flag ? 1 : 0);
    // Sign 1 draws the special sign, every other the alla breve sign: a
    // marking on keeps the sign as a saved song reads back.
    value.Second = flag && sign != 1 ? 0 : sign;
    // The payload goes in with the new flag and sign and comes out with the old ones, ready for
    // undo.
    SwapAllaBreve(song, value);
}

void DoSetBarGrouping(TTapeSong &song, TUndoBasisObject &compound, int32_t grouping, int32_t rests)
{
    TUndoGlobalEdit &item = AddItem(compound, 13267, 34);
    TGlobalObj &value = *item.AddGlobal(0, grouping);
    value.Second = rests;
    // The same swap as in undo: new grouping and rest display into the song, the old ones into the
    // payload.
    SwapBarGrouping(song, value);
}

// ---- Range removals ----

std::unique_ptr<TUndoGlobalEdit> RemoveGlobalCtrlRange(TTapeSong &song, int32_t from, int32_t to)
{
    auto item = std::make_unique<TUndoGlobalEdit>(13201, 6);
    int32_t tempo = 0, tick = 0;
    // The end is not included. With from 480, to 1920 and tempos at 960 and 1920, the first is
    // removed, the search goes on from 961, and 1920 ends the loop.
    for (int32_t at = from; song.GlobalCtrlColl.FindNextTempo(at, tempo, tick) == 1 && tick < to; at = tick + 1)
        RemoveTempo(song, *item->AddGlobal(tick, tempo));
    if (item->Values.Count() == 0)
        return nullptr;
    return item;
}

std::unique_ptr<TUndoGlobalEdit> RemoveKaraokeRange(TTapeSong &song, int32_t from, int32_t to)
{
    auto item = std::make_unique<TUndoGlobalEdit>(13224, 18);
    // Runs backwards, because each match is deleted at once and only entries already visited shift
    // their index.
    for (int i = song.KaraokeList.Count() - 1; i >= 0; --i) {
        const TStrCounter &entry = *song.KaraokeList.Entry(i);
        // A copy is handed over, since the entry itself leaves the list while TextItem is still
        // working with its argument.
        if (entry.Tick >= from && entry.Tick < to)
            TextItem(song, *item, *TStrCounter::CreateCopy(entry));
    }
    if (item->Values.Count() == 0)
        return nullptr;
    return item;
}
