/*
 * Inserts or removes whole bars throughout a song: in the parts of the tracks, the time
 * signatures, keys, tempi, chords, karaoke, metas, system exclusive messages and the scores. The
 * two editing calls check their arguments, copy the lists and score data into a
 * TUndoSongBarsObject and only then change the song in place. Parts are recorded in two ways: an
 * insert keeps shifts that can be run backwards, a removal holds the old parts and notes which new
 * ones it placed. ApplyTimeLineUndo swaps the kept state with the song's, so one record serves
 * undo and redo in turn.
 */
#include "editing/songbars.h"

#include "document/arrangement.h"
#include "document/song.h"
#include "editing/globaloperations.h"
#include "editing/noteappliers.h"
#include "editing/partoperations.h"
#include "editing/undorecords.h"
#include "layout/barranges.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/events/graficcollection.h"
#include "song/maps/keysigmap.h"
#include "song/maps/tempomap.h"
#include "song/maps/timesigmap.h"

#include <algorithm>
#include <array>
#include <limits>
#include <type_traits>
#include <utility>

// The sub kind tells the two commands apart: 28 for inserted bars, 29 for removed ones.
TUndoSongBarsObject::TUndoSongBarsObject(int32_t textId, uint8_t subKind)
    : TUndoTaktObject(textId, ukGlobal, subKind) {}
TUndoSongBarsObject::~TUndoSongBarsObject() = default;

// Puts a part into the track and notes its start and serial, by which PlacedParts finds it again
// at the next exchange. Ownership passes to the track.
void TUndoSongBarsObject::TTrackSide::Place(TTapeSong &song, std::unique_ptr<TPart> part, int at)
{
    // Start and serial have to be read before the part is moved away below.
    SongStarts.push_back(part->PartStart);
    SongSerials.push_back(part->Serial);
    TTrackHeader *header = song.Track(Track);
    // Without a usable index AddPartToTrack chooses the place. A valid index restores the exact
    // list position, which matters where parts overlap or share a start.
    if (at < 0 || !header || at > header->Parts->Count()) {
        AddPartToTrack(song, Track, std::move(part));
        return;
    }
    MarkSongModified(song);
    header->Parts->Insert(at, std::move(part));
}

// Takes a part out of the track into the record, together with its index at that moment. Each
// index counts the list after the earlier removals: holding A and then B from A, B, C notes 0 and
// 0. They must therefore go back in reverse order, B at 0 and then A at 0. A part that is not in
// the track is ignored.
void TUndoSongBarsObject::TTrackSide::Hold(TTapeSong &song, TPart &part)
{
    TTrackHeader *header = song.Track(Track);
    const int at = header ? header->Parts->IndexOf(&part) : -1;
    if (at < 0)
        return;
    HeldAt.push_back(at);
    Held.push_back(RemovePartFromTrack(song, Track, part));
}

namespace songbars {

// ---- Exchanging a list's entries with a kept vector ----

template <class List, class Entry>
void ExchangeSongBarEntries(List &list, std::vector<std::unique_ptr<Entry>> &kept)
{
    // After the call the list owns what was kept, and kept owns what the list had. A second call
    // with the same vector brings the first state back, which is what lets undo and redo share the
    // code.
    std::vector<std::unique_ptr<Entry>> taken;
    taken.reserve(size_t(list.Count()));
    // Entries are taken from the end, so they arrive backwards and are reversed below to keep the
    // list's order.
    while (list.Count() > 0) {
        auto item = list.Extract(list.Count() - 1);
        taken.push_back(std::unique_ptr<Entry>(static_cast<Entry *>(item.release())));
    }
    std::reverse(taken.begin(), taken.end());
    for (auto &entry : kept) {
        using Stored = typename decltype(list.Extract(0))::element_type;
        // The list may store a base class of Entry, as TWoxList does, so ownership is handed over
        // through release and a cast, here and in the loop above.
        list.Add(std::unique_ptr<Stored>(static_cast<Stored *>(entry.release())));
    }
    kept = std::move(taken);
}

// The time-signature map takes its fields as they were kept (TTaktArtListe::Add
// would recompute their bar lengths).
void ExchangeSongBarFields(TTaktArtListe &map, std::vector<std::unique_ptr<TWoxObject>> &kept)
{
    TWoxList &list = map;
    ExchangeSongBarEntries(list, kept);
}

// Copies each entry in list order, so the song's own list can be changed in place afterwards
// without touching the record.
template <class T>
std::vector<std::unique_ptr<T>> CopiesOfSongBarList(const TTickList<T> &list)
{
    std::vector<std::unique_ptr<T>> copies;
    copies.reserve(size_t(list.Count()));
    for (const T *entry : list)
        copies.push_back(T::CreateCopy(*entry));
    return copies;
}

// The constructor takes neither Pausen nor TicksPerBar, so both are set by hand. The bar length is
// copied rather than computed again, so the copy matches the field exactly.
std::unique_ptr<TTaktArtFeld> CopyOfTimeField(const TTaktArtFeld &f)
{
    auto copy = std::make_unique<TTaktArtFeld>(f.beginC, f.endC, f.FieldStyle(), f.FirstNum, f.LastNum, f.Aufteilung);
    copy->Pausen = f.Pausen;
    copy->TicksPerBar = f.TicksPerBar;
    return copy;
}

// ---- The record's state taken before the song changes ----

void KeepSongLists(TTapeSong &song, TUndoSongBarsObject &record)
{
    using R = TUndoSongBarsObject;
    // Holds decides which lists are copied. ExchangeSongLists tests the same bits, so Holds must
    // not change once the record is filled: a list exchanged without having been kept would be
    // left empty in the song.
    if (record.Holds & R::hTimeFields)
        for (int i = 0; i < song.TaktArtList.Count(); ++i)
            record.TimeFields.push_back(CopyOfTimeField(*song.TaktArtList.Field(i)));
    if (record.Holds & R::hKeys)
        for (int i = 0; i < song.TuneList.Count(); ++i)
            record.Keys.push_back(TTonartObj::CreateCopy(*song.TuneList.Entry(i)));
    if (record.Holds & R::hTempi)
        record.Tempi = CopiesOfSongBarList(song.GlobalCtrlColl);
    if (record.Holds & R::hChords)
        record.Chords = CopiesOfSongBarList(song.ChordList);
    if (record.Holds & R::hKaraoke)
        record.Karaoke = CopiesOfSongBarList(song.KaraokeList);
    if (record.Holds & R::hMetas)
        record.Metas = CopiesOfSongBarList(song.MetaEvents);
    if (record.Holds & R::hSysex)
        record.Sysex = CopiesOfSongBarList(song.SysExColl);
}

// Swaps each held list with the song's. The bit is tested even though the vector may be empty,
// because an empty vector is also the right state for a list that had no entries.
void ExchangeSongLists(TTapeSong &song, TUndoSongBarsObject &record)
{
    using R = TUndoSongBarsObject;
    if (record.Holds & R::hTimeFields)
        ExchangeSongBarFields(song.TaktArtList, record.TimeFields);
    TWoxList &keys = song.TuneList;
    if (record.Holds & R::hKeys)
        ExchangeSongBarEntries(keys, record.Keys);
    if (record.Holds & R::hTempi)
        ExchangeSongBarEntries(song.GlobalCtrlColl, record.Tempi);
    if (record.Holds & R::hChords)
        ExchangeSongBarEntries(song.ChordList, record.Chords);
    if (record.Holds & R::hKaraoke)
        ExchangeSongBarEntries(song.KaraokeList, record.Karaoke);
    if (record.Holds & R::hMetas)
        ExchangeSongBarEntries(song.MetaEvents, record.Metas);
    if (record.Holds & R::hSysex)
        ExchangeSongBarEntries(song.SysExColl, record.Sysex);
}

// Returns null for an arrangement entry that is not a score; the callers skip those.
TScoreData *SongBarsScore(TTapeSong &song, int index)
{
    const TRegisterObject &entry = *song.ArrangeList.Entry(index);
    return entry.RegTyp == rkScore ? entry.Score.get() : nullptr;
}

// Returns null for a score without a print section, which then has no track lists to keep or
// shift.
TPrintTrackList *PrintTracksOf(TScoreData &score)
{
    return score.PrintSection ? score.PrintSection->PrintTrackList.get() : nullptr;
}

// Makes one side for each score, tied to it by its index in the arrangement list. Must run before
// the scores are changed.
void KeepScores(TTapeSong &song, TUndoSongBarsObject &record)
{
    if (!(record.Holds & TUndoSongBarsObject::hScores))
        return;
    for (int a = 0; a < song.ArrangeList.Count(); ++a) {
        TScoreData *score = SongBarsScore(song, a);
        if (!score)
            continue;
        TUndoSongBarsObject::TScoreSide side;
        side.Arrangement = a;
        if (score->FieldList)
            side.Fields = TFieldCollection::CreateCopy(*score->FieldList);
        if (score->GlobalGraficList)
            side.Symbols = TGraficCollection::CreateCopy(*score->GlobalGraficList);
        if (score->GlobalTexts)
            side.Texts = TStrCounterColl::CreateCopy(*score->GlobalTexts);
        if (TPrintTrackList *tracks = PrintTracksOf(*score))
            for (int i = 0; i < tracks->Count(); ++i) {
                TPrintTrackObject &track = *tracks->Track(i);
                // A null goes in for a track without the list, so that position i in both vectors
                // stays print track i for ExchangeScores.
                side.TrackSymbols.push_back(track.TrackGraficList ? TGraficCollection::CreateCopy(*track.TrackGraficList)
                                                                  : nullptr);
                side.TrackTexts.push_back(track.FreeTrackTextList ? TStrCounterColl::CreateCopy(*track.FreeTrackTextList)
                                                                  : nullptr);
            }
        record.Scores.push_back(std::move(side));
    }
}

// Swaps whole list objects between score and record. A raw pointer to one of these lists taken
// before the call refers to the record's list afterwards.
void ExchangeScores(TTapeSong &song, TUndoSongBarsObject &record)
{
    for (auto &side : record.Scores) {
        // The index may no longer lead to a score; such a side is left as it is.
        if (side.Arrangement >= song.ArrangeList.Count())
            continue;
        TScoreData *score = SongBarsScore(song, side.Arrangement);
        if (!score)
            continue;
        std::swap(score->FieldList, side.Fields);
        std::swap(score->GlobalGraficList, side.Symbols);
        std::swap(score->GlobalTexts, side.Texts);
        TPrintTrackList *tracks = PrintTracksOf(*score);
        // KeepScores fills TrackSymbols and TrackTexts in step, so one size bounds both. Print
        // tracks beyond the shorter of the two counts are left alone.
        const int count = tracks ? std::min<int>(tracks->Count(), int(side.TrackSymbols.size())) : 0;
        for (int i = 0; i < count; ++i) {
            std::swap(tracks->Track(i)->TrackGraficList, side.TrackSymbols[size_t(i)]);
            std::swap(tracks->Track(i)->FreeTrackTextList, side.TrackTexts[size_t(i)]);
        }
        // A layout built from the lists swapped out no longer fits the score.
        score->LayoutReady = false;
    }
}

// The parts of the track the side placed, each once: by serial, or, for a
// part that is no more the object placed, the first other part at its start
// (parts of a track may overlap, and two may start at one tick).
std::vector<TPart *> PlacedParts(TTapeSong &song, const TUndoSongBarsObject::TTrackSide &side)
{
    std::vector<TPart *> found;
    TTrackHeader *header = song.Track(side.Track);
    if (!header || !header->Parts)
        return found;
    const auto taken = [&](const TPart *part) { return std::find(found.begin(), found.end(), part) != found.end(); };
    // All serials are matched before any start is tried, so a match by start cannot take a part
    // that another serial names. With serials 7 and 8 placed at tick 0 and only 8 still there
    // beside a new part, 8 is found by serial and the new part stands in for 7.
    std::vector<size_t> unmatched;
    for (size_t s = 0; s < side.SongStarts.size(); ++s) {
        TPart *match = nullptr;
        for (int i = 0; s < side.SongSerials.size() && i < header->Parts->Count() && !match; ++i)
            if (TPart *part = header->Parts->Part(i); part->Serial == side.SongSerials[s])
                match = part;
        if (match)
            found.push_back(match);
        else
            unmatched.push_back(s);
    }
    for (size_t s : unmatched)
        for (int i = 0; i < header->Parts->Count(); ++i) {
            TPart *part = header->Parts->Part(i);
            if (part->PartStart == side.SongStarts[s] && !taken(part)) {
                found.push_back(part);
                break;
            }
        }
    return found;
}

// Changes each track side from one state to the other: the parts placed last time are taken out
// and held, the parts held until now go back in. A side with shifts only has neither and passes
// through unchanged.
void ExchangeTracks(TTapeSong &song, TUndoSongBarsObject &record)
{
    for (auto &side : record.Tracks) {
        const std::vector<TPart *> found = PlacedParts(song, side);
        // The held parts move to locals first, because Hold appends to the same two vectors of the
        // side.
        std::vector<std::unique_ptr<TPart>> held = std::move(side.Held);
        const std::vector<int> heldAt = std::move(side.HeldAt);
        side.Held.clear();
        side.HeldAt.clear();
        for (TPart *part : found)
            side.Hold(song, *part);
        // PlacedParts has used these already; they are emptied so that Place can note the parts
        // now going in for the next exchange.
        side.SongStarts.clear();
        side.SongSerials.clear();
        // Backwards, the reverse of the order Hold took them out, so that each index is right
        // again when it is used.
        for (size_t i = held.size(); i-- > 0;)
            side.Place(song, std::move(held[i]), heldAt.size() == held.size() ? heldAt[i] : -1);
    }
}

// ---- Lists of the song ----


void RemoveSymbolRange(TGraficCollection &symbols, int32_t from, int32_t to)
{
    // The range is half-open: a symbol on from goes, one on to stays. Running backwards keeps the
    // indices still to be visited valid after a deletion.
    for (int i = symbols.Count() - 1; i >= 0; --i)
        if (symbols.Entry(i)->Tick >= from && symbols.Entry(i)->Tick < to)
            symbols.DeleteItem(i);
}

void RemoveScoreRange(TTapeSong &song, int32_t from, int32_t to)
{
    for (int a = 0; a < song.ArrangeList.Count(); ++a) {
        TScoreData *score = SongBarsScore(song, a);
        if (!score)
            continue;
        if (score->GlobalGraficList)
            RemoveSymbolRange(*score->GlobalGraficList, from, to);
        if (score->GlobalTexts)
            RemoveSongBarRange(*score->GlobalTexts, from, to);
        if (TPrintTrackList *tracks = PrintTracksOf(*score))
            for (int i = 0; i < tracks->Count(); ++i) {
                TPrintTrackObject &track = *tracks->Track(i);
                if (track.TrackGraficList)
                    RemoveSymbolRange(*track.TrackGraficList, from, to);
                if (track.FreeTrackTextList)
                    RemoveSongBarRange(*track.FreeTrackTextList, from, to);
            }
        score->LayoutReady = false;
    }
}


// The sign of ticks chooses the direction: positive opens time at start, negative removes the
// symbols of the span and closes it. With start 1920 and ticks -1920 the symbols on 1920 to 3839
// go, and the shift back is called with 3839 and 1920. A null list is accepted.
void ShiftSymbols(TGraficCollection *symbols, int32_t start, int32_t ticks)
{
    if (!symbols)
        return;
    if (ticks > 0) {
        symbols->ShiftFrom(start, ticks);
    } else {
        RemoveSymbolRange(*symbols, start, start - ticks);
        symbols->ShiftBackAfter(start - ticks - 1, -ticks);
    }
}

// The bars [from, to) taken out of the shown ranges; a range counts its
// score bars after the shown bars before it (hidden bars removed before it
// change none).
void RemoveShownBars(TFieldCollection &ranges, int32_t from, int32_t to)
{
    ranges.DeleteBars(from, to);
    ranges.Renumber();
}

// One routine for both commands: ticks is positive for an insert and negative for a removal, while
// barCount is positive in both.
void ShiftScores(TTapeSong &song, int32_t bar, int32_t barCount, int32_t start, int32_t ticks)
{
    for (int a = 0; a < song.ArrangeList.Count(); ++a) {
        TScoreData *score = SongBarsScore(song, a);
        if (!score)
            continue;
        if (score->FieldList) {
            // Bars count from 1 here but from 0 in the shown ranges, and the end is exclusive: two
            // bars at bar 5 become 4 to 6.
            if (ticks > 0)
                score->FieldList->InsertBars(bar - 1, bar - 1 + barCount);
            else
                RemoveShownBars(*score->FieldList, bar - 1, bar - 1 + barCount);
        }
        ShiftSymbols(score->GlobalGraficList.get(), start, ticks);
        if (score->GlobalTexts)
            ShiftSongBarList(*score->GlobalTexts, start, ticks);
        if (TPrintTrackList *tracks = PrintTracksOf(*score))
            for (int i = 0; i < tracks->Count(); ++i) {
                TPrintTrackObject &track = *tracks->Track(i);
                ShiftSymbols(track.TrackGraficList.get(), start, ticks);
                if (track.FreeTrackTextList)
                    ShiftSongBarList(*track.FreeTrackTextList, start, ticks);
            }
        score->LayoutReady = false;
    }
}

// Leaves the map empty and returns its fields in order. Until the caller has put them back and
// renumbered, the map cannot answer questions about bars or ticks.
std::vector<std::unique_ptr<TTaktArtFeld>> TakeTimeFields(TTaktArtListe &map)
{
    std::vector<std::unique_ptr<TTaktArtFeld>> fields;
    while (map.Count() > 0)
        fields.push_back(std::unique_ptr<TTaktArtFeld>(static_cast<TTaktArtFeld *>(map.Extract(0).release())));
    return fields;
}

// A field of the map's resolution.
std::unique_ptr<TTaktArtFeld> NewTimeField(const TTaktArtListe &map, int32_t tick, uint16_t signature)
{
    // End and bar numbers are provisional; InsertTimeFields renumbers the map once it holds all
    // its fields again.
    auto field = std::make_unique<TTaktArtFeld>(tick, tick + 1, signature, 0, 0, 0);
    // Four quarters make the ticks of a whole note, 1920 at 480 ticks per quarter.
    field->ComputeTicksPerBar(4 * map.TicksPerQuarter());
    return field;
}

// Leaves the position out on purpose: two neighbouring fields that agree in these values can
// become one without changing the bars.
bool SameTimeField(const TTaktArtFeld &a, const TTaktArtFeld &b)
{
    return a.SameSignature(b) && a.Aufteilung == b.Aufteilung && a.Pausen == b.Pausen;
}

// Bars of the signature inserted at start: the bars after keep theirs.
void InsertTimeFields(TTaktArtListe &map, int32_t start, int32_t ticks, uint16_t signature)
{
    auto fields = TakeTimeFields(map);
    // The field in force is the last one beginning at or before start. Fields ahead of it stay and
    // fields after it move by ticks; only this one needs the cases below.
    int inForce = -1;
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i]->beginC <= start)
            inForce = int(i);
    std::vector<std::unique_ptr<TTaktArtFeld>> result;
    for (size_t i = 0; i < fields.size(); ++i) {
        std::unique_ptr<TTaktArtFeld> f = std::move(fields[i]);
        if (int(i) < inForce) {
            result.push_back(std::move(f));
        } else if (int(i) > inForce) {
            f->beginC = AddTicks(f->beginC, ticks);
            result.push_back(std::move(f));
        } else if (f->FieldStyle() == signature) {
            result.push_back(std::move(f));   // it holds the new bars too
        } else if (f->beginC < start) {
            // The new bars fall inside the field, so it is split around them. With 4/4 from 0 and
            // two 3/4 bars of 1440 ticks inserted at 3840, the result is 4/4 at 0, 3/4 at 3840 and
            // 4/4 again at 6720.
            std::unique_ptr<TTaktArtFeld> after = CopyOfTimeField(*f);
            after->beginC = AddTicks(start, ticks);
            result.push_back(std::move(f));
            result.push_back(NewTimeField(map, start, signature));
            result.push_back(std::move(after));
        } else {
            // The field begins exactly at start and moves behind the new bars. If the field before
            // already has the wanted signature it simply reaches over them, and no new field is
            // made.
            if (result.empty() || result.back()->FieldStyle() != signature)
                result.push_back(NewTimeField(map, start, signature));
            f->beginC = AddTicks(start, ticks);
            result.push_back(std::move(f));
        }
    }
    for (auto &f : result)
        map.TWoxList::Add(std::move(f));
    // Fields were moved and split without touching their bar numbers, so the map is renumbered as
    // a whole.
    map.Renumber();
}

// [start, end) removed: the field in force at end begins at start unless the
// field before start is the same.
void RemoveTimeFields(TTaktArtListe &map, int32_t start, int32_t end)
{
    auto fields = TakeTimeFields(map);
    // The last field beginning at or before end rules the first bar that remains, so it must
    // survive even when it begins inside the removed span.
    int atEnd = -1;
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i]->beginC <= end)
            atEnd = int(i);
    std::vector<std::unique_ptr<TTaktArtFeld>> result;
    for (size_t i = 0; i < fields.size(); ++i) {
        auto &f = fields[i];
        // A field beginning before start stays where it is, also when it is the one in force at
        // end; then the signature does not change at the cut.
        if (f->beginC < start) {
            result.push_back(std::move(f));
        } else if (int(i) == atEnd) {
            // Removing 3840 to 6720 from 4/4 at 0, 3/4 at 3840 and 4/4 at 6720 finds the last
            // field equal to the first, so it is dropped and one 4/4 field remains.
            if (!result.empty() && SameTimeField(*result.back(), *f))
                continue;
            f->beginC = start;
            result.push_back(std::move(f));
        } else if (f->beginC > end) {
            // Fields that match none of the branches began inside the removed bars and are not in
            // force at end; they are dropped with them.
            f->beginC -= end - start;
            result.push_back(std::move(f));
        }
    }
    for (auto &f : result)
        map.TWoxList::Add(std::move(f));
    map.Renumber();
}

// Keys: the entries from start on move; the first entry stays.
void InsertKeys(TTonartListe &keys, int32_t start, int32_t ticks, int32_t barCount)
{
    keys.ShiftKeysFrom(start, ticks, barCount);
}

// Must run while the map still has the removed bars, because the bar number of the surviving key
// is worked out from it.
void RemoveKeys(TTonartListe &keys, int32_t start, int32_t end, int32_t bar, int32_t barCount, const TTaktArtListe &map)
{
    if (keys.Count() == 0)
        return;
    int atEnd = 0;
    for (int i = 0; i < keys.Count(); ++i)
        if (keys.Entry(i)->Tick <= end)
            atEnd = i;
    // Only a key change inside the removed bars or exactly at their end has to be carried to the
    // cut. Otherwise the key from before start still holds at end, and kept stays null.
    TTonartObj *kept = atEnd > 0 && keys.Entry(atEnd)->Tick >= start ? keys.Entry(atEnd) : nullptr;
    // The distance between the entry's own bar number and the map's is kept, so the entry counts
    // the same way at its new place. An entry with BarNr 4 where the map says 5 gives -1; moved to
    // bar 3 it gets 2.
    const int32_t barBase = kept ? kept->BarNr - map.BarAtTick(kept->Tick) : 0;
    // Stops at index 1, because the first entry is never deleted.
    for (int i = keys.Count() - 1; i >= 1; --i) {
        TTonartObj *e = keys.Entry(i);
        if (e != kept && e->Tick >= start && e->Tick < end)
            keys.DeleteItem(i);
    }
    // If kept stood at end it may be pulled back here too; that does no harm, as its tick and bar
    // number are set afresh below.
    keys.PullKeysBack(end - 1, end - start, barCount);
    if (!kept)
        return;
    // The key in force at the end begins where the removed bars began.
    kept->Tick = start;
    kept->BarNr = bar + barBase;
    // The deletions may have changed the index of kept, so it is looked up again. It was never
    // entry 0, hence the start at 1.
    int index = 1;
    while (keys.Entry(index) != kept)
        ++index;
    // At the start of the song the first entry takes over the key and kept becomes superfluous.
    // Elsewhere kept goes only when the entry before it has the same key, so no change to the same
    // key is left behind.
    if (start == 0)
        keys.Entry(0)->Tonart = kept->Tonart;
    if (start == 0 || keys.Entry(index - 1)->Tonart == kept->Tonart)
        keys.DeleteItem(index);
}

void RemoveTempi(TGlobalCtrlColl &tempi, int32_t start, int32_t end)
{
    // The tempo at end has to be read before the span is closed, since the change that set it may
    // lie inside the removed bars.
    const int32_t tempoAtEnd = tempi.TempoAt(end);
    const uint32_t microsAtEnd = tempi.MicrosAt(end);
    int32_t tempo = 0, tick = 0;
    // An entry exactly on end is not part of the removed span and comes to start with the shift,
    // so nothing has to be added for it.
    const bool entryAtEnd = tempi.FindNextTempo(end, tempo, tick) == 1 && tick == end;
    ShiftSongBarList(tempi, start, start - end);
    // The tempo in force at the end, to the microsecond.
    if (!entryAtEnd && tempoAtEnd > 0 &&
        (tempi.TempoAt(start) != tempoAtEnd || tempi.MicrosAt(start) != microsAtEnd))
        tempi.AddTempo(start, tempoAtEnd, microsAtEnd);
}

// ---- Parts ----

void ShiftPartBars(TPart &part, int32_t ticks, int32_t bars)
{
    // Only the part's position changes. Its events are timed from the part's start and move along
    // with it. Both amounts may be negative.
    part.PartStart = AddTicks(part.PartStart, ticks);
    part.PartEnd = AddTicks(part.PartEnd, ticks);
    part.StartTaktNr = AddTicks(part.StartTaktNr, bars);
}

// Part-relative time [at, at + ticks) opened in the part's lists (ticks >
// 0) or, the exact inverse, closed again (ticks < 0).
void ShiftPartTime(TPart &part, int32_t at, int32_t ticks)
{
    // A closing call hands over the last tick of the span rather than its first: at 960 with ticks
    // -1920 it passes 2879 and 1920. Notes and controllers are expected to exist; the other lists
    // may be null.
    const auto shift = [&](auto &list) {
        if (ticks > 0)
            list.InsertTime(at, ticks);
        else
            list.DeleteTime(at - ticks - 1, -ticks);
    };
    shift(*part.Notes);
    shift(*part.Ctrls);
    if (part.Sysex)
        shift(*part.Sysex);
    if (part.Metas)
        shift(*part.Metas);
    if (part.Lyrics)
        shift(*part.Lyrics);
    if (part.Symbols) {
        if (ticks > 0)
            part.Symbols->ShiftFrom(at, ticks);
        else
            part.Symbols->ShiftBackAfter(at - ticks - 1, -ticks);
    }
}

// The part a shift moves: the object it moved, else the part at its start.
TPart *PartOfShift(TTapeSong &song, int32_t track, const TUndoSongBarsObject::TTrackSide::TShift &shift, bool undo)
{
    if (TTrackHeader *header = song.Track(track); header && header->Parts)
        for (int i = 0; i < header->Parts->Count(); ++i)
            if (header->Parts->Part(i)->Serial == shift.Serial)
                return header->Parts->Part(i);
    // Without a matching serial the start decides. On undo a part that moved now stands later by
    // Ticks, for example at 5760 for a start of 3840 and 1920 ticks, while a part that only grew
    // (At not negative) still has its old start.
    return PartStartingAt(song, track, undo ? shift.Start + (shift.At < 0 ? shift.Ticks : 0) : shift.Start);
}

// Inserted bars: parts from the tick on move, a part holding it grows. Both
// have exact inverses, so the record keeps where and by how much.
void ApplyPartShifts(TTapeSong &song, TUndoSongBarsObject &record, bool undo)
{
    const int32_t sign = undo ? -1 : 1;
    for (auto &side : record.Tracks) {
        // All parts are looked up before the first one is changed. Otherwise a part already moved
        // could stand at the start noted for the next one and be shifted twice.
        std::vector<TPart *> parts;
        for (const auto &shift : side.Shifts)
            parts.push_back(PartOfShift(song, side.Track, shift, undo));
        for (size_t i = 0; i < parts.size(); ++i) {
            TPart *part = parts[i];
            const auto &shift = side.Shifts[i];
            if (!part)
                continue;
            // A negative At moves the whole part. Otherwise the part keeps its start, its events
            // open or close at At, and its end and bar count change by the same span.
            if (shift.At < 0) {
                ShiftPartBars(*part, sign * shift.Ticks, sign * shift.Bars);
            } else {
                ShiftPartTime(*part, shift.At, sign * shift.Ticks);
                part->PartEnd = AddTicks(part->PartEnd, sign * shift.Ticks);
                part->TaktNum = AddTicks(part->TaktNum, sign * shift.Bars);
            }
        }
    }
}

// Only notes the shifts, then lets ApplyPartShifts carry them out, so the first run and a later
// redo take the same path.
void InsertIntoParts(TTapeSong &song, TUndoSongBarsObject &record, int32_t start, int32_t ticks, int32_t barCount)
{
    for (int t = 1; t <= TTapeSong::TrackCount; ++t) {
        TTrackHeader *track = song.Track(t);
        if (!track || !track->Parts)
            continue;
        TUndoSongBarsObject::TTrackSide side;
        side.Track = t;
        for (int i = 0; i < track->Parts->Count(); ++i) {
            const TPart &part = *track->Parts->Part(i);
            // PartEnd is the part's last tick, so a part ending on start - 1 lies wholly before
            // the new bars and is left alone.
            if (part.PartEnd < start)
                continue;
            // Before the bars: the part's start; At -1 for a part that moves.
            side.Shifts.push_back({part.PartStart, ticks, barCount, part.PartStart >= start ? -1 : start - part.PartStart,
                                   part.Serial});
        }
        if (!side.Shifts.empty())
            record.Tracks.push_back(std::move(side));
    }
    ApplyPartShifts(song, record, false);
}

// The part without its events: every other value as the part has it.
std::unique_ptr<TPart> EmptyPartLike(TPart &part)
{
    // The part's lists are swapped for empty ones while it is copied and swapped back afterwards.
    // The events are thus not copied only to be thrown away, and the part is unchanged on return,
    // though it cannot be const.
    auto notes = std::make_unique<TNoteCounterColl>();
    auto ctrls = std::make_unique<TCtrlCounterColl>();
    auto symbols = std::make_unique<TGraficCollection>();
    auto sysex = std::make_unique<TSysexCounterColl>();
    auto metas = std::make_unique<TMetaStrCounterColl>();
    auto lyrics = std::make_unique<TStrCounterColl>();
    std::swap(part.Notes, notes);
    std::swap(part.Ctrls, ctrls);
    std::swap(part.Symbols, symbols);
    std::swap(part.Sysex, sysex);
    std::swap(part.Metas, metas);
    std::swap(part.Lyrics, lyrics);
    auto shell = TPart::CreateCopy(part);
    std::swap(part.Notes, notes);
    std::swap(part.Ctrls, ctrls);
    std::swap(part.Symbols, symbols);
    std::swap(part.Sysex, sysex);
    std::swap(part.Metas, metas);
    std::swap(part.Lyrics, lyrics);
    return shell;
}

// The events of [from, to) (part-relative) of the source, moved by -from.
void CopyPartEvents(const TPart &source, int32_t from, int32_t to, TPart &destination)
{
    // Takes copies and leaves the source as it was, because the source goes into the undo record.
    // The range excludes to, and the copied times count from the new beginning.
    const auto copyAll = [&](const auto &list, auto &target) {
        list.CopyRangeInto(from, to, target, [](const auto &entry) {
            return std::remove_cvref_t<decltype(entry)>::CreateCopy(entry);
        });
    };
    copyAll(*source.Notes, *destination.Notes);
    copyAll(*source.Ctrls, *destination.Ctrls);
    copyAll(*source.Sysex, *destination.Sysex);
    copyAll(*source.Metas, *destination.Metas);
    copyAll(*source.Lyrics, *destination.Lyrics);
    source.Symbols->CopyRangeTo(from, to, *destination.Symbols);
    // Has to follow the copying, when the notes that came along are all in the new list.
    destination.Notes->RelinkBowEnds();
}

// Notes cut by the removed bars: a note of the piece before them that
// sounds into them ends on the piece's last tick; a note-off of the piece
// after them whose note-on went with them goes too.
void CloseNotesAtCut(TMidiCounterColl &notes, int32_t lastTick)
{
    // One counter for each of 16 channels and 128 note numbers. It counts rather than flags, since
    // the same note can be started again before it ends.
    std::array<int, 16 * 128> open{};
    for (int i = 0; i < notes.Count(); ++i) {
        TMidiList &msgs = notes.Counter(i)->Msgs;
        for (int j = 0; j < msgs.Count(); ++j) {
            const TMidiMsg &m = *msgs.Msg(j);
            // Status gives the channel: note 60 on channel index 2 falls in slot 2 * 128 + 60 =
            // 316, and 316 is taken apart again below into status 0x82 and note 60.
            const size_t slot = size_t(m.Status & 0x0F) * 128 + (m.Data1 & 0x7F);
            if (m.EffectiveStatus() == 0x90)
                ++open[slot];
            else if (m.EffectiveStatus() == 0x80 && open[slot] > 0)
                --open[slot];
        }
    }
    // Adds as many note-offs as there are note-ons still open, so none sounds past the end of the
    // piece. lastTick counts from the start of the part.
    for (size_t slot = 0; slot < open.size(); ++slot)
        for (int n = 0; n < open[slot]; ++n)
            notes.AddMsg(lastTick, uint8_t(0x80 | (slot / 128)), uint8_t(slot % 128), 0, 0, nullptr);
}

// The counterpart of CloseNotesAtCut: a note held across the whole removed span is ended in the
// piece before, so its old note-off in the piece after has nothing left to end.
void DropOrphanNoteOffs(TMidiCounterColl &notes)
{
    std::array<int, 16 * 128> open{};
    for (int i = 0; i < notes.Count(); ++i) {
        TMidiList &msgs = notes.Counter(i)->Msgs;
        for (int j = 0; j < msgs.Count(); ++j) {
            const TMidiMsg &m = *msgs.Msg(j);
            const size_t slot = size_t(m.Status & 0x0F) * 128 + (m.Data1 & 0x7F);
            if (m.EffectiveStatus() == 0x90) {
                ++open[slot];
            } else if (m.EffectiveStatus() == 0x80) {
                if (open[slot] > 0) {
                    --open[slot];
                } else {
                    msgs.DeleteItem(j);
                    // The next message has moved into this index, so it must be looked at again.
                    --j;
                }
            }
        }
    }
    // Dropping note-offs can leave a tick without messages; such empty counters are taken out,
    // from the end so the indices hold.
    for (int i = notes.Count() - 1; i >= 0; --i)
        if (notes.Counter(i)->Msgs.Count() == 0)
            notes.DeleteItem(i);
}

// Removed bars: a part inside them goes, a part reaching into them keeps
// what lies before and after them (as two parts when it holds both sides),
// parts after them move back. The parts before are kept in the record.
void RemoveFromParts(TTapeSong &song, TUndoSongBarsObject &record, int32_t bar, int32_t start, int32_t end,
                     int32_t barCount)
{
    const int32_t ticks = end - start;
    for (int t = 1; t <= TTapeSong::TrackCount; ++t) {
        TTrackHeader *track = song.Track(t);
        if (!track || !track->Parts)
            continue;
        // The parts are collected first, because holding and placing below changes the list that
        // is being read here.
        std::vector<TPart *> affected;
        for (int i = 0; i < track->Parts->Count(); ++i)
            if (track->Parts->Part(i)->PartEnd >= start)
                affected.push_back(track->Parts->Part(i));
        if (affected.empty())
            continue;
        TUndoSongBarsObject::TTrackSide side;
        side.Track = t;
        // The new parts are made as copies and the originals stay untouched, so undo can put back
        // the very same objects.
        std::vector<std::unique_ptr<TPart>> changed;
        for (TPart *part : affected) {
            if (part->PartStart >= end) {
                auto moved = TPart::CreateCopy(*part);
                ShiftPartBars(*moved, -ticks, -barCount);
                // A part counting fewer bars before it than were removed
                // (moved by ticks alone) starts at the first bar.
                moved->StartTaktNr = std::max(0, moved->StartTaktNr);
                changed.push_back(std::move(moved));
                continue;
            }
            // Worked example with StartTaktNr 0 and TaktNum 8, bars 3 and 4 removed: lastBar is 8,
            // the piece before gets 2 - 0 = 2 bars, the piece after starts at 2 and gets 8 - (2 +
            // 2) = 4. A part wholly inside the span takes neither branch below and survives only
            // in the record.
            const int32_t lastBar = AddTicks(part->StartTaktNr, part->TaktNum);   // as the part counts them
            if (part->PartStart < start) {
                auto head = EmptyPartLike(*part);
                CopyPartEvents(*part, 0, start - part->PartStart, *head);
                head->PartEnd = start - 1;
                // The tick is relative to the part: its last one, just before the cut.
                CloseNotesAtCut(*head->Notes, start - 1 - head->PartStart);
                head->TaktNum = std::max(0, AddTicks(bar - 1, -int64_t(head->StartTaktNr)));
                changed.push_back(std::move(head));
            }
            if (part->PartEnd >= end) {
                auto rest = EmptyPartLike(*part);
                // PartEnd belongs to the part while the range excludes its end, hence the + 1.
                // Events on end come to lie on tick 0 of the new piece.
                CopyPartEvents(*part, end - part->PartStart, part->PartEnd - part->PartStart + 1, *rest);
                DropOrphanNoteOffs(*rest->Notes);
                rest->PartStart = start;
                rest->PartEnd = part->PartEnd - ticks;
                rest->StartTaktNr = bar - 1;
                // At least one bar, even when the part's own count ends before the cut.
                rest->TaktNum = std::max<int32_t>(1, AddTicks(lastBar, -int64_t(bar - 1 + barCount)));
                changed.push_back(std::move(rest));
            }
        }
        // The originals leave the track before the new parts enter, so old and new never stand in
        // it together.
        for (TPart *part : affected)
            side.Hold(song, *part);
        for (auto &part : changed)
            side.Place(song, std::move(part));
        record.Tracks.push_back(std::move(side));
    }
}

// ---- Checks ----

bool ValidSignature(uint16_t signature)
{
    // Also keeps the division by the denominator in DoInsertBars from dividing by zero.
    return StyleNumerator(signature) > 0 && StyleDenominator(signature) > 0;
}

// The largest end of all parts, 0 without parts. It is 64 bits wide so that callers can add to it
// before checking the range.
int64_t LastSongTick(TTapeSong &song)
{
    int64_t last = 0;
    for (int t = 1; t <= TTapeSong::TrackCount; ++t)
        if (TTrackHeader *track = song.Track(t))
            for (int i = 0; i < track->Parts->Count(); ++i)
                last = std::max<int64_t>(last, track->Parts->Part(i)->PartEnd);
    return last;
}

// Packs the record as the single item of a compound, the form in which both commands return their
// undo step.
std::unique_ptr<TUndoBasisObject> WrapSongBars(int32_t textId, std::unique_ptr<TUndoSongBarsObject> record)
{
    auto compound = NewCompound(textId);
    compound->Items.Add(std::move(record));
    return compound;
}

}   // namespace songbars

// The exchanges are their own inverse and ignore the direction; only the shifts need to know undo
// from redo. Records of another type go on to ApplyGlobalUndo.
TApplied ApplyTimeLineUndo(TTapeSong &song, TUndoBasisObject &record, bool undo)
{
    auto *bars = dynamic_cast<TUndoSongBarsObject *>(&record);
    if (!bars)
        return ApplyGlobalUndo(song, record, undo);
    MarkSongModified(song);
    // For one record only one of these two calls has work to do: removed bars hold parts and have
    // no shifts, inserted bars have shifts and hold none.
    songbars::ExchangeTracks(song, *bars);
    songbars::ApplyPartShifts(song, *bars, undo);
    songbars::ExchangeSongLists(song, *bars);
    songbars::ExchangeScores(song, *bars);
    return {};
}

// A rough size, not an exact one: each list entry counts as a flat 64 bytes, and of a held part
// only its notes and controllers are counted. Other record types give 0.
size_t SongBarsBytes(const TUndoBasisObject &record)
{
    auto *bars = dynamic_cast<const TUndoSongBarsObject *>(&record);
    if (!bars)
        return 0;
    constexpr size_t EntryBytes = 64;
    size_t bytes = sizeof(TUndoSongBarsObject);
    bytes += EntryBytes * (bars->TimeFields.size() + bars->Keys.size() + bars->Tempi.size() + bars->Chords.size() +
                           bars->Karaoke.size() + bars->Metas.size() + bars->Sysex.size());
    for (const auto &side : bars->Scores) {
        bytes += sizeof(side);
        if (side.Symbols)
            bytes += EntryBytes * size_t(side.Symbols->Count());
        if (side.Texts)
            bytes += EntryBytes * size_t(side.Texts->Count());
        for (const auto &symbols : side.TrackSymbols)
            bytes += symbols ? EntryBytes * size_t(symbols->Count()) : 0;
        for (const auto &texts : side.TrackTexts)
            bytes += texts ? EntryBytes * size_t(texts->Count()) : 0;
    }
    for (const auto &side : bars->Tracks) {
        // sizeof does not evaluate its operand, so an empty Shifts is no problem here.
        bytes += sizeof(side) + side.Shifts.size() * sizeof(side.Shifts[0]) + side.SongStarts.size() * 4 +
                 side.SongSerials.size() * 8;
        for (const auto &part : side.Held)
            bytes += sizeof(TPart) + EntryBytes * size_t(part->Notes->Count() + part->Ctrls->Count());
    }
    return bytes;
}

// Takes the length of all the new bars together in ticks. On null nothing in the song has changed,
// because the checks come before the first edit.
std::unique_ptr<TUndoSongBarsObject> InsertSongBarTicks(TTapeSong &song, int32_t bar, int32_t barCount, int64_t ticks,
                                                        uint16_t signature, int32_t textId)
{
    TTaktArtListe &map = song.TaktArtList;
    if (bar < 1 || bar >= TTaktArtListe::BarLimit || barCount < 1 || !songbars::ValidSignature(signature) ||
        map.Count() == 0)
        return nullptr;
    const int32_t start = map.BarToTick(bar);
    // Half the 32-bit range, 1073741823, so that even the sum of two allowed positions still fits
    // an int32_t.
    const int64_t limit = std::numeric_limits<int32_t>::max() / 2;
    if (ticks <= 0 || ticks > limit || songbars::LastSongTick(song) + ticks > limit ||
        int64_t(map.BarAtTick(int32_t(std::min<int64_t>(songbars::LastSongTick(song), limit)))) + barCount >=
            TTaktArtListe::BarLimit)
        return nullptr;
    const auto delta = int32_t(ticks);

    auto record = std::make_unique<TUndoSongBarsObject>(textId, 28);
    record->Bar = bar;
    record->Ticks = delta;
    // The copies must be complete before the first change, or undo would bring back a state that
    // is already altered. The parts need no copy here, since their shifts can be reversed.
    songbars::KeepSongLists(song, *record);
    songbars::KeepScores(song, *record);
    MarkSongModified(song);
    songbars::InsertIntoParts(song, *record, start, delta, barCount);
    songbars::InsertTimeFields(map, start, delta, signature);
    songbars::InsertKeys(song.TuneList, start, delta, barCount);
    songbars::ShiftSongBarList(song.GlobalCtrlColl, start, delta);
    songbars::ShiftSongBarList(song.ChordList, start, delta);
    songbars::ShiftSongBarList(song.KaraokeList, start, delta);
    songbars::ShiftSongBarList(song.MetaEvents, start, delta);
    songbars::ShiftSongBarList(song.SysExColl, start, delta);
    songbars::ShiftScores(song, bar, barCount, start, delta);
    return record;
}

std::unique_ptr<TUndoBasisObject> DoInsertBars(TTapeSong &song, int32_t bar, int32_t barCount, uint16_t signature)
{
    if (barCount < 1 || !songbars::ValidSignature(signature))
        return nullptr;
    // Divides before multiplying: at 480 ticks per quarter 3/4 gives 1920 / 4 * 3 = 1440 ticks and
    // 6/8 gives 1920 / 8 * 6 = 1440.
    const int64_t barTicks = int64_t(4 * song.TaktArtList.TicksPerQuarter()) / StyleDenominator(signature) *
                             StyleNumerator(signature);
    // The total is tested in 64 bits before it is passed on; InsertSongBarTicks then applies its
    // own tighter limit.
    if (barTicks <= 0 || barTicks * barCount > std::numeric_limits<int32_t>::max())
        return nullptr;
    auto record = InsertSongBarTicks(song, bar, barCount, barTicks * barCount, signature, 13260);
    return record ? songbars::WrapSongBars(13260, std::move(record)) : nullptr;
}

std::unique_ptr<TUndoBasisObject> DoRemoveBars(TTapeSong &song, int32_t bar, int32_t barCount)
{
    TTaktArtListe &map = song.TaktArtList;
    // The sum is taken in 64 bits, so large arguments cannot wrap around below the limit.
    if (bar < 1 || barCount < 1 || int64_t(bar) + barCount >= TTaktArtListe::BarLimit || map.Count() == 0)
        return nullptr;
    const int32_t start = map.BarToTick(bar);
    // The first tick after the removed bars; the span runs from start up to but not including it.
    const int32_t end = map.BarToTick(bar + barCount);
    if (end <= start)
        return nullptr;

    auto record = std::make_unique<TUndoSongBarsObject>(13211, 29);
    record->Bar = bar;
    record->Ticks = end - start;
    songbars::KeepSongLists(song, *record);
    songbars::KeepScores(song, *record);
    MarkSongModified(song);
    songbars::RemoveFromParts(song, *record, bar, start, end, barCount);
    // Keys come before the time signatures: RemoveKeys asks the map for a bar number in the old
    // count, which the next call changes.
    songbars::RemoveKeys(song.TuneList, start, end, bar, barCount, map);
    songbars::RemoveTimeFields(map, start, end);
    songbars::RemoveTempi(song.GlobalCtrlColl, start, end);
    // start - end is negative, which makes the shared shift routines close the span instead of
    // opening one.
    songbars::ShiftSongBarList(song.ChordList, start, start - end);
    songbars::ShiftSongBarList(song.KaraokeList, start, start - end);
    songbars::ShiftSongBarList(song.MetaEvents, start, start - end);
    songbars::ShiftSongBarList(song.SysExColl, start, start - end);
    songbars::ShiftScores(song, bar, barCount, start, start - end);
    return songbars::WrapSongBars(13211, std::move(record));
}
