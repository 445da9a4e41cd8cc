/*
 * Changes the time signatures of a song and shifts its global lists in time, each as one undoable
 * step. Both signature functions first refuse what does not fit, then keep the old lists and
 * scores in a record, remember the old bar numbers in a TBarNumbers, empty the time-signature map
 * and fill it again. Only after that can parts and keys be moved, because their shift is the
 * difference between the bar a tick has in the new map and the one remembered. DoShiftGlobalCtrl
 * leaves that map alone and shifts the other lists directly, once the record has kept them.
 */
#include "editing/song/songtimeline.h"

#include "document/arrangement.h"
#include "document/song.h"
#include "editing/noteappliers.h"
#include "editing/partoperations.h"
#include "editing/songbars.h"
#include "editing/undorecords.h"
#include "layout/barranges.h"
#include "layout/scoredata.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/maps/keysigmap.h"
#include "song/maps/tempomap.h"
#include "song/maps/timesigmap.h"

#include <algorithm>
#include <limits>
#include <map>

namespace timeline {

// Must hold before TimeLineBarTicks or FieldFrom is used: a denominator of 0 would be a division
// by zero there, and a numerator of 0 would give bars without length.
bool ValidTimeSignature(uint16_t signature)
{
    return StyleNumerator(signature) > 0 && StyleDenominator(signature) > 0;
}

int64_t TimeLineBarTicks(const TTaktArtListe &map, uint16_t signature)
{
    // At 480 ticks per quarter a 6/8 bar is 1920 / 8 * 6 = 1440 ticks. The division comes first,
    // so a denominator that does not divide the whole note evenly is rounded down before the
    // multiplication.
    return int64_t(4 * map.TicksPerQuarter()) / StyleDenominator(signature) * StyleNumerator(signature);
}

std::vector<std::unique_ptr<TTaktArtFeld>> TakeAllFields(TTaktArtListe &map)
{
    // Taking index 0 each time keeps the fields in their order. The map is empty afterwards, so no
    // bar can be looked up in it until PutFields has run.
    std::vector<std::unique_ptr<TTaktArtFeld>> fields;
    while (map.Count() > 0)
        fields.push_back(std::unique_ptr<TTaktArtFeld>(static_cast<TTaktArtFeld *>(map.Extract(0).release())));
    return fields;
}

std::unique_ptr<TTaktArtFeld> FieldFrom(const TTaktArtListe &map, int32_t tick, uint16_t signature)
{
    auto field = std::make_unique<TTaktArtFeld>(tick, tick + 1, signature, 0, 0, 0);
    field->ComputeTicksPerBar(4 * map.TicksPerQuarter());
    return field;
}

void PutFields(TTaktArtListe &map, std::vector<std::unique_ptr<TTaktArtFeld>> &fields)
{
    // The fields must come in ascending order of their start, as they are simply appended. The
    // call goes to the base list's Add and the numbering is done once, after the last field is in.
    // The vector is left holding null pointers.
    for (auto &field : fields)
        map.TWoxList::Add(std::move(field));
    map.Renumber();
}

// The bar numbers at the ticks of everything bar-numbered from a tick on,
// taken before the map changes and moved by the change afterwards.
class TBarNumbers {
public:
    TBarNumbers(TTapeSong &song, int32_t from) : song_(song), from_(from)
    {
        // Has to run while the map still holds the old fields. Parts that end before the first
        // changed tick keep their numbers and are left out; of the others both ends are
        // remembered, since MoveParts needs a delta for each.
        for (int t = 1; t <= TTapeSong::TrackCount; ++t)
            for (int i = 0; i < song.Track(t)->Parts->Count(); ++i) {
                const TPart &part = *song.Track(t)->Parts->Part(i);
                if (part.PartEnd >= from) {
                    Remember(part.PartStart);
                    Remember(part.PartEnd);
                }
            }
        for (int i = 0; i < song.TuneList.Count(); ++i)
            Remember(song.TuneList.Entry(i)->Tick);
    }
    void Remember(int32_t tick) { old_.emplace(tick, song_.TaktArtList.BarAtTick(tick)); }
    int32_t Old(int32_t tick) const
    {
        // A tick that was not remembered falls back to the map as it is now, so after the change
        // its Delta is 0. Ticks needed later must therefore go through Remember first.
        const auto found = old_.find(tick);
        return found != old_.end() ? found->second : song_.TaktArtList.BarAtTick(tick);
    }
    int32_t Delta(int32_t tick) const { return song_.TaktArtList.BarAtTick(tick) - Old(tick); }

    // Parts whose bar numbers change are exchanged for copies with the new
    // numbers (the record holds the old ones); widen() may first give a part
    // new ticks.
    template <class Widen>
    void MoveParts(TUndoSongBarsObject &record, Widen widen)
    {
        for (int t = 1; t <= TTapeSong::TrackCount; ++t) {
            TTrackHeader &track = *song_.Track(t);
            const bool single = track.Parts->Count() == 1;
            TUndoSongBarsObject::TTrackSide side;
            side.Track = t;
            std::vector<TPart *> changed;
            std::vector<std::unique_ptr<TPart>> copies;
            for (int i = 0; i < track.Parts->Count(); ++i) {
                TPart &part = *track.Parts->Part(i);
                if (part.PartEnd < from_)
                    continue;
                auto copy = TPart::CreateCopy(part);
                const int32_t startDelta = Delta(part.PartStart);
                // A part moved by ticks alone counts fewer bars before it
                // than lie there: it starts at the first bar at least.
                copy->StartTaktNr = std::max(0, AddTicks(part.StartTaktNr, startDelta));
                // The length changes by what the end moves more than the start. If four 4/4 bars
                // become eight 2/4 bars, a part spanning them has deltas 0 and 4 and gains 4 bars,
                // while a part behind them has 4 and 4 and keeps its count.
                copy->TaktNum = std::max<int32_t>(1, AddTicks(part.TaktNum, int64_t(Delta(part.PartEnd)) - startDelta));
                if (single)
                    widen(*copy);
                // A part that comes out the same stays in the track and the record does not hold
                // it; the copy is dropped.
                if (copy->StartTaktNr == part.StartTaktNr && copy->TaktNum == part.TaktNum &&
                    copy->PartStart == part.PartStart && copy->PartEnd == part.PartEnd)
                    continue;
                changed.push_back(&part);
                copies.push_back(std::move(copy));
            }
            if (changed.empty())
                continue;
            // The exchange waits until the loop above is done, so the part list is not altered
            // while it is being indexed.
            for (TPart *part : changed)
                side.Hold(song_, *part);
            for (auto &copy : copies)
                side.Place(song_, std::move(copy));
            record.Tracks.push_back(std::move(side));
        }
    }

    void MoveKeys()
    {
        // The first key entry is passed over and keeps its bar number. The others are edited in
        // place, which undo can take back only because the callers kept the key list (hKeys)
        // beforehand.
        for (int i = 1; i < song_.TuneList.Count(); ++i) {
            TTonartObj &key = *song_.TuneList.Entry(i);
            if (key.Tick >= from_)
                key.BarNr = AddTicks(key.BarNr, Delta(key.Tick));
        }
    }

private:
    TTapeSong &song_;
    int32_t from_;
    std::map<int32_t, int32_t> old_;
};

// The arrangements' shown bars follow a bar count that changed at the bar
// (0-based index of the first bar after the range).
void MoveShownBars(TTapeSong &song, int32_t barIndex, int32_t delta)
{
    for (int a = 0; a < song.ArrangeList.Count(); ++a) {
        const TRegisterObject &entry = *song.ArrangeList.Entry(a);
        if (entry.RegTyp != rkScore || !entry.Score)
            continue;
        TScoreData &score = *entry.Score;
        // Bars are added or taken at the end of the range. With barIndex 8, a delta of 4 calls
        // InsertBars(8, 12) and a delta of -2 calls RemoveShownBars with 6 and 8. The layout is
        // marked stale even when the count stays the same.
        if (score.FieldList && delta > 0)
            score.FieldList->InsertBars(barIndex, barIndex + delta);
        else if (score.FieldList && delta < 0)
            songbars::RemoveShownBars(*score.FieldList, std::max(0, barIndex + delta), barIndex);
        score.LayoutReady = false;
    }
}

std::unique_ptr<TUndoBasisObject> WrapTimeLine(std::unique_ptr<TUndoSongBarsObject> record)
{
    auto compound = NewCompound(13210);
    compound->Items.Add(std::move(record));
    return compound;
}

}   // namespace timeline

std::unique_ptr<TUndoBasisObject> DoChangeTaktartRange(TTapeSong &song, int32_t startTick, int32_t length,
                                                       uint16_t signature)
{
    using namespace timeline;
    TTaktArtListe &map = song.TaktArtList;
    // Keeping the end within half the 32-bit range lets the plain int32_t addition below run
    // without overflow.
    if (!ValidTimeSignature(signature) || map.Count() == 0 || startTick < 0 || length <= 0 ||
        int64_t(startTick) + length > std::numeric_limits<int32_t>::max() / 2)
        return nullptr;
    const int32_t end = startTick + length;
    const int64_t barTicks = TimeLineBarTicks(map, signature);
    // A tick lies on a bar line when converting it to its bar and back gives the same tick. The
    // length must also divide evenly: two 4/4 bars (3840 ticks at 480 per quarter) can become four
    // 2/4 bars, but not 3/4 bars of 1440 ticks.
    if (barTicks <= 0 || length % barTicks != 0 || map.BarToTick(map.BarAtTick(startTick)) != startTick ||
        map.BarToTick(map.BarAtTick(end)) != end)
        return nullptr;
    const TTaktArtFeld *inForce = map.FieldAtTick(startTick);
    if (inForce && inForce->FieldStyle() == signature && map.CountFieldsInRange(startTick + 1, end) == 0)
        return nullptr;   // the bars have the signature already

    auto record = std::make_unique<TUndoSongBarsObject>(13210, 25);
    // The flags come before KeepSongLists and KeepScores, and both calls before the first change,
    // so that the record holds the old state.
    record->Holds = TUndoSongBarsObject::hTimeFields | TUndoSongBarsObject::hKeys | TUndoSongBarsObject::hScores;
    record->Bar = map.BarAtTick(startTick);
    record->Ticks = length;
    songbars::KeepSongLists(song, *record);
    songbars::KeepScores(song, *record);
    TBarNumbers bars(song, startTick);
    // No part or key need lie at the end of the range. Without this entry Old(end) would give the
    // new bar number, Delta(end) would be 0 and the shown bars would not follow.
    bars.Remember(end);
    MarkSongModified(song);

    auto fields = TakeAllFields(map);
    // Finds the last field starting at or before the end, which is the one in force for the bars
    // behind the range.
    int atEnd = -1;
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i]->beginC <= end)
            atEnd = int(i);
    // The bars after the range keep their signature and grouping; a field
    // at the end with the new signature goes.
    std::unique_ptr<TTaktArtFeld> after;
    if (atEnd >= 0 && fields[size_t(atEnd)]->FieldStyle() != signature) {
        TTaktArtFeld &f = *fields[size_t(atEnd)];
        if (f.beginC == end) {
            after = std::move(fields[size_t(atEnd)]);
        } else {
            after = std::make_unique<TTaktArtFeld>(end, end + 1, f.FieldStyle(), 0, 0, f.Aufteilung);
            after->Pausen = f.Pausen;
            after->ComputeTicksPerBar(4 * map.TicksPerQuarter());
        }
    }
    // For bars 3 and 4 of a 4/4 song changed to 2/4, at 480 ticks per quarter, this gives 4/4 at
    // 0, 2/4 at 3840 and 4/4 at 7680. Fields that began inside the range are not carried over. The
    // end moves from bar 5 to bar 7, so the shown bars get index 4 and delta 2.
    std::vector<std::unique_ptr<TTaktArtFeld>> result;
    for (auto &f : fields)
        if (f && f->beginC < startTick)
            result.push_back(std::move(f));
    // When the signature before the range is already the new one, that field simply runs on and no
    // second one is added.
    if (result.empty() || result.back()->FieldStyle() != signature)
        result.push_back(FieldFrom(map, startTick, signature));
    if (after)
        result.push_back(std::move(after));
    for (auto &f : fields)
        if (f && f->beginC > end)
            result.push_back(std::move(f));
    PutFields(map, result);

    bars.MoveParts(*record, [](TPart &) {});
    bars.MoveKeys();
    MoveShownBars(song, bars.Old(end) - 1, bars.Delta(end));
    return WrapTimeLine(std::move(record));
}

std::unique_ptr<TUndoBasisObject> DoChangeTaktartSong(TTapeSong &song, uint16_t signature)
{
    using namespace timeline;
    TTaktArtListe &map = song.TaktArtList;
    if (!ValidTimeSignature(signature) || map.Count() == 0 ||
        (map.Count() == 1 && map.Field(0)->FieldStyle() == signature))
        return nullptr;

    auto record = std::make_unique<TUndoSongBarsObject>(13210, 25);
    record->Holds = TUndoSongBarsObject::hTimeFields | TUndoSongBarsObject::hKeys | TUndoSongBarsObject::hScores;
    record->Bar = 1;
    record->Ticks = WholeSongLength;
    songbars::KeepSongLists(song, *record);
    songbars::KeepScores(song, *record);
    TBarNumbers bars(song, 0);
    MarkSongModified(song);

    auto fields = TakeAllFields(map);
    std::vector<std::unique_ptr<TTaktArtFeld>> result;
    result.push_back(FieldFrom(map, 0, signature));
    PutFields(map, result);

    // A single part covers whole bars of the new signature: its events keep their song ticks.
    bars.MoveParts(*record, [&](TPart &part) {
        // The map has the new signature here. At 480 ticks per quarter and 3/4, a part from 1920
        // to 5759 falls into bars 2 to 4: it now starts at 1440, its events move 480 ticks later
        // inside it to stay in place in the song, and it gets StartTaktNr 1 and TaktNum 3. These
        // values replace the ones MoveParts worked out from the deltas.
        const int32_t first = map.BarAtTick(part.PartStart);
        const int32_t from = map.BarToTick(first);
        const int32_t last = map.BarAtTick(part.PartEnd);
        const int32_t to = AddTicks(map.BarToTick(last + 1), -1);
        if (from < part.PartStart)
            songbars::ShiftPartTime(part, 0, part.PartStart - from);
        part.PartStart = from;
        part.PartEnd = std::max(to, part.PartEnd);
        part.StartTaktNr = first - 1;
        part.TaktNum = last - first + 1;
    });
    bars.MoveKeys();
    for (int a = 0; a < song.ArrangeList.Count(); ++a)
        if (TScoreData *score = song.ArrangeList.Entry(a)->RegTyp == rkScore ? song.ArrangeList.Entry(a)->Score.get()
                                                                             : nullptr)
            score->LayoutReady = false;
    return WrapTimeLine(std::move(record));
}

std::unique_ptr<TUndoBasisObject> DoShiftGlobalCtrl(TTapeSong &song, int32_t tick, int32_t amount)
{
    const int64_t limit = std::numeric_limits<int32_t>::max() / 2;
    // The smallest int32_t is refused because its negation does not fit the type, and the removal
    // below computes tick - amount.
    if (amount == 0 || tick < 0 || amount == std::numeric_limits<int32_t>::min() || int64_t(tick) + std::abs(int64_t(amount)) > limit)
        return nullptr;
    // Relies on the lists being in tick order, so that the last entry is the latest. An empty list
    // counts as 0.
    const auto lastOf = [](const auto &list) { return list.Empty() ? int64_t(0) : int64_t(list.Last()->Tick); };
    const int64_t last = std::max({lastOf(song.GlobalCtrlColl), lastOf(song.ChordList), lastOf(song.KaraokeList),
                                   lastOf(song.MetaEvents), lastOf(song.SysExColl)});
    if (amount > 0 && last + amount > limit)
        return nullptr;
    using R = TUndoSongBarsObject;
    auto record = std::make_unique<R>(amount > 0 ? 13262 : 13261, amount > 0 ? 30 : 31);
    record->Holds = R::hTempi | R::hChords | R::hKaraoke | R::hMetas | R::hSysex;
    record->Bar = tick;
    record->Ticks = amount;
    songbars::KeepSongLists(song, *record);
    MarkSongModified(song);
    // Removing needs its own call for the tempo map, with the end of the removed time as a tick:
    // at 1000 with amount -480 that is 1000 to 1480. The other lists take the negative amount as
    // it is.
    if (amount > 0)
        songbars::ShiftSongBarList(song.GlobalCtrlColl, tick, amount);
    else
        songbars::RemoveTempi(song.GlobalCtrlColl, tick, tick - amount);
    songbars::ShiftSongBarList(song.ChordList, tick, amount);
    songbars::ShiftSongBarList(song.KaraokeList, tick, amount);
    songbars::ShiftSongBarList(song.MetaEvents, tick, amount);
    songbars::ShiftSongBarList(song.SysExColl, tick, amount);
    return record;
}
