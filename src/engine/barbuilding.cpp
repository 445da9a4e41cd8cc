// Bar building: the events of each staff's track become, bar by bar and
// voice by voice, the notes, rests and tied pieces of the bar notes, with
// stems, spelling and the space the bar's notes need.
#include "engine/barbuilder.h"
#include "engine/layoutworkers.h"
#include "notation/chords.h"

#include "document/song.h"
#include "foundation/tickresolution.h"
#include "layout/pagelines.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "notation/harmonicalayout.h"
#include "notation/notemap.h"
#include "platform/canvas/canvas.h"
#include "render/codedtext.h"
#include "render/pitchsteps.h"
#include "song/events/attributekinds.h"
#include "song/events/attributes.h"
#include "song/events/collections.h"
#include "song/events/graficcollection.h"
#include "song/events/graficcounter.h"
#include "song/events/midimsg.h"
#include "song/maps/keysigmap.h"
#include "song/maps/timesigmap.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// MappedKey can hand this value back from a track's key map. FeedBarEvents, CarryNotesIn and
// CarryNotesOut leave such a note out, and EndDrumHits does not let such a hit end the one before
// it.
constexpr uint8_t NotShown = 254;
// The voice bars a staff's lists make room for when a line's first bar is built.
constexpr size_t LineBarRoom = 16;

// Appends a bar's object to a voice list's bars, with room for a line's bars
// at once rather than growing bar by bar.
template <typename T>
void AppendLineBar(std::vector<T> &bars, T bar)
{
    // A capacity of zero marks a list that has held nothing yet. A list with room keeps what it
    // has and, past sixteen bars, grows by the vector's own rule.
    if (bars.capacity() == 0)
        bars.reserve(LineBarRoom);
    bars.push_back(std::move(bar));
}

// The part ticks of a block of kept key counts.
constexpr int32_t KeyBlockTicks = 4096;
constexpr int StemBase = 4;   // the base voice value of the stem pass

// Pattern symbols and the content character each gives the bar.
bool IsPatternCode(uint8_t code) { return (code >= 110 && code <= 114) || code == 240; }

// The first symbol in list order with a tick from `from` to before `to`
// and an accepted code.
template <class TAccept>
const TGraficCharCounter *FirstSymbolIn(const TGraficCollection &list, int64_t from, int64_t to, TAccept accept)
{
    // The scan goes on past entries at or after `to`, since the list is not taken to be in tick
    // order here. The limits are 64-bit so that callers can pass a start tick plus one without
    // overflow.
    for (int i = 0; i < list.Count(); ++i) {
        const TGraficCharCounter &entry = *list.Entry(i);
        if (entry.Tick >= from && entry.Tick < to && accept(entry.Char))
            return &entry;
    }
    return nullptr;
}

// An index outside the list gives null, so CarryNotesIn may ask for barIndex - 1 in a line's first
// bar, where that is -1, and read the null as no bar before it on this line.
TBarNotes *VoiceBar(TPageLineTrackObject &staff, int list, int barIndex)
{
    auto &bars = staff.BarNotes(list);
    if (barIndex < 0 || size_t(barIndex) >= bars.size())
        return nullptr;
    return AsBarNotes(bars[size_t(barIndex)].get());
}

// Whole-note ticks / denominator x numerator, as the time map lays bars out;
// the beat-unit length of the map's bar query knows only x/2, x/4 and x/8.
int32_t BarTicks(uint16_t style, int32_t whole)
{
    // The low byte is the numerator and the high byte the denominator; a zero in either is read as
    // 4. With a whole note of 1536 ticks, style 2054 (8 and 6) gives 1536 / 8 * 6 = 1152. The
    // division comes first, so a remainder of the whole note is dropped before it can be
    // multiplied.
    const int32_t n = (style & 0xFF) ? (style & 0xFF) : 4;
    const int32_t d = (style >> 8) ? (style >> 8) : 4;
    return int32_t(int64_t(whole) / d * n);
}

// Items are matched by the address of their note-on message, not by key, so two strikes of the
// same key in one bar stay apart.
bool HasItemFrom(const TBarNoteObject &bar, const TMidiMsg *source)
{
    for (int i = 0; i < bar.Count(); ++i)
        if (bar.NoteItem(i)->Source == source)
            return true;
    return false;
}

bool IsNoteOn(const TMidiMsg &msg) { return msg.EffectiveStatus() == 0x90; }
bool IsNoteOff(const TMidiMsg &msg) { return msg.EffectiveStatus() == 0x80; }


} // namespace

// The arrays are cleared in full along with the count, so no pointer to an item of an earlier
// chord stays behind. SpellBarChords resets before its first chord and after each one it spells,
// because the items belong to the bar.
void TChordSlots::Reset()
{
    Count = 0;
    Items.fill(nullptr);
    Slots.fill(255);
    Flags.fill(0);
}

// A full chord answers false and keeps its entries as they are. The new entry's slot and flag are
// set back here too, so an entry does not depend on what stood at its place before.
bool TChordSlots::Add(TNoteItem *item)
{
    if (Count >= Capacity)
        return false;
    Items[Count] = item;
    Slots[Count] = 255;
    Flags[Count] = 0;
    ++Count;
    return true;
}

// One staff state exists from the start, so staff 0 can be asked for before a line's staff count
// is known.
TBarBuilder::TBarBuilder(TScoreSetup &setup) : setup_(setup), staves_(1) {}

// Outside a pass IndexOf returns null and the lookups search the notes directly; inside one an
// index is made at the first lookup of a part. An index describes the notes as they stood when it
// was made, so an edit during an open pass has to go through UpdatePartIndex.
void TBarBuilder::UsePartIndexes(bool use)
{
    inPass_ = use;
    if (!use)
        ForgetPartIndexes();
}

// The tables are moved, not copied: the other builder is left with empty ones and fills them again
// as it needs them. Key estimates, onsets and line groups name the song they were made for and are
// rejected at use for another song; indexes and key counts are looked up by the address of the
// note collection alone.
void TBarBuilder::TakeSongTablesFrom(TBarBuilder &other)
{
    if (&other == this)
        return;
    indexes_ = std::exchange(other.indexes_, {});
    partKeys_ = std::exchange(other.partKeys_, {});
    keyEstimates_ = std::exchange(other.keyEstimates_, {});
    trackOnsets_ = std::exchange(other.trackOnsets_, {});
    lineGroups_ = std::exchange(other.lineGroups_, {});
}

void TBarBuilder::UpdatePartIndex(const TMidiCounterColl *notes, int32_t from, int32_t to)
{
    const auto it = indexes_.find(notes);
    // An index that cannot take the change in place is dropped. The next lookup in a pass makes it
    // again from the notes.
    if (it != indexes_.end() && !it->second->Update(from, to))
        indexes_.erase(it);
    // The range is half open and in part ticks: a change from tick 4000 to before tick 9000
    // recounts blocks 0 to 2, because 4000 / 4096 is 0 and 8999 / 4096 is 2. An empty range gives
    // no blocks to recount, so the kept counts are dropped.
    const auto keys = partKeys_.find(notes);
    if (keys == partKeys_.end())
        return;
    // The key counts go with the index; the blocks of the range are counted again.
    if (!indexes_.contains(notes) || !notes || to <= from ||
        !CountKeyBlocks(*notes, keys->second, size_t(std::max(from, 0) / KeyBlockTicks),
                        size_t(std::max(to - 1, 0) / KeyBlockTicks)))
        partKeys_.erase(keys);
}

namespace {

// Adds the counter's note-ons to the counts by pitch class.
template <class Counts> void CountNoteOns(const TMidiCounter &counter, Counts &counts)
{
    // The remainder by twelve folds octaves together: keys 60 and 72 both count at 0, key 67 at 7.
    for (int m = 0, n = counter.Msgs.Count(); m < n; ++m)
        if (const TMidiMsg &msg = *counter.Msgs.Msg(m); IsNoteOn(msg))
            ++counts[size_t(msg.Data1 % 12)];
}

}   // namespace

// Recounts the blocks from `first` to `last` and keeps Total equal to the sum of the blocks, so
// that an edit costs a walk over the changed stretch rather than the whole part. False means that
// the part cannot be kept in blocks; the callers then drop the entry or count the notes without
// it.
bool TBarBuilder::CountKeyBlocks(const TMidiCounterColl &notes, TPartKeys &keys, size_t first, size_t last)
{
    // A tick before zero has no block of its own: -1 / 4096 rounds to 0 and -5000 / 4096 gives -1,
    // which is no index. The first note stands for the part here, as the notes are in tick order.
    if (notes.Count() > 0 && notes.First()->Tick < 0)
        return false;
    // Past the last block kept: the part's notes may reach further now.
    if (first >= keys.Blocks.size())
        first = keys.Blocks.empty() ? 0 : keys.Blocks.size() - 1;
    const int32_t lastTick = notes.Count() > 0 ? notes.Last()->Tick : 0;
    const size_t needed = size_t(lastTick / KeyBlockTicks) + 1;
    // A range that touches the last kept block, or notes that now reach past the blocks, widens
    // the recount to the end. With three blocks kept and the last note at tick 20000, five are
    // needed and `last` becomes 4. The larger of the two sizes is used so that blocks left behind
    // by removed notes are emptied as well.
    if (last + 1 >= keys.Blocks.size() || needed > keys.Blocks.size())
        last = std::max(needed, keys.Blocks.size()) - 1;
    if (keys.Blocks.size() <= last)
        keys.Blocks.resize(last + 1);
    // The old counts of the range leave the total before the blocks are emptied, and the new ones
    // are added after the walk. Emptying first would leave the old counts in the total for good.
    for (size_t b = first; b <= last; ++b) {
        for (size_t k = 0; k < 12; ++k)
            keys.Total[k] -= keys.Blocks[b][k];
        keys.Blocks[b].fill(0);
    }
    const int32_t from = int32_t(first) * KeyBlockTicks;
    // The end is 64-bit because the block that holds the largest 32-bit tick ends at 2147483648,
    // one past what int32_t can hold.
    const int64_t to = int64_t(last + 1) * KeyBlockTicks;
    const int start = notes.LowerBound(from);
    notes.WalkForward(start, notes.Count(), [&](int, const TMidiCounter &counter) {
        if (counter.Tick >= to)
            return false;
        CountNoteOns(counter, keys.Blocks[size_t(counter.Tick / KeyBlockTicks)]);
        return true;
    });
    for (size_t b = first; b <= last; ++b)
        for (size_t k = 0; k < 12; ++k)
            keys.Total[k] += keys.Blocks[b][k];
    return true;
}

// Counts are kept only for a part that has an index, since UpdatePartIndex, which brings both up
// to an edit, drops the counts of a part without one. Otherwise the part is counted anew and
// nothing is stored.
TBarBuilder::TKeyCounts TBarBuilder::PartKeyCounts(const TMidiCounterColl &notes)
{
    if (const auto kept = partKeys_.find(&notes); kept != partKeys_.end())
        return kept->second.Total;
    if (inPass_ && indexes_.contains(&notes)) {
        TPartKeys keys;
        // Asked for block 0 of an empty table, CountKeyBlocks widens the range up to the part's
        // last note, so this counts the whole part.
        if (CountKeyBlocks(notes, keys, 0, 0))
            return partKeys_.emplace(&notes, std::move(keys)).first->second.Total;
    }
    TKeyCounts counts{};
    notes.WalkForward(0, notes.Count(), [&](int, const TMidiCounter &counter) {
        CountNoteOns(counter, counts);
        return true;
    });
    return counts;
}

// Opens a pass for the lifetime of the object. `outer_` takes the state before the pass is
// switched on, so a pass opened inside another does not end the outer one when it goes.
TBarBuilder::TPass::TPass(TBarBuilder &builder) : builder_(builder), outer_(!builder.inPass_)
{
    builder_.UsePartIndexes(true);
}

TBarBuilder::TPass::~TPass()
{
    if (outer_)
        builder_.UsePartIndexes(false);
}

// Null outside a pass; the callers then search the notes themselves. The returned pointer belongs
// to the map and holds until the entry is dropped.
const TPartNoteIndex *TBarBuilder::IndexOf(TMidiCounterColl &notes)
{
    if (!inPass_)
        return nullptr;
    // Found without a change to the map: the staves of a bar look their
    // parts up together once the index is made.
    if (const auto it = indexes_.find(&notes); it != indexes_.end() && it->second)
        return it->second.get();
    // This changes the map, so it must not be reached while staves are built on several threads.
    // PrepareStaffBar asks for the part's index beforehand on the builder's own thread, and the
    // workers then leave through the lookup above.
    auto &index = indexes_[&notes];
    index = std::make_unique<TPartNoteIndex>(notes);
    return index.get();
}

void TBarBuilder::NotesSoundingAt(TMidiCounterColl &notes, int32_t tick, std::vector<TCarriedVoice::TNote> &out)
{
    if (const TPartNoteIndex *index = IndexOf(notes))
        index->NotesSoundingAt(tick, out);
    else
        NotesSoundingIn(notes, tick, out);
}

// The scratch list keeps its room from call to call. It is shared by the whole builder, so two
// threads must not ask this at the same time.
bool TBarBuilder::NothingSoundsAt(TMidiCounterColl &notes, int32_t tick)
{
    soundingScratch_.clear();
    NotesSoundingAt(notes, tick, soundingScratch_);
    return soundingScratch_.empty();
}

// `tick` and `offTick` are part ticks; callers that compare with bar ticks add the part's start.
// Null means that no such note was found.
TMidiMsg *TBarBuilder::NoteStartingAt(TMidiCounterColl &notes, int32_t tick, uint8_t key, int32_t &offTick)
{
    if (const TPartNoteIndex *index = IndexOf(notes))
        return index->NoteStartingAt(tick, key, offTick);
    return NoteStartingIn(notes, tick, key, offTick);
}

// A negative staff is read as staff 0. Growing the list may move the states it holds and end
// references to them, which is why BuildBars asks for the last staff before it starts: the workers
// then find the list at its full size.
TStaffState &TBarBuilder::StaffState(int staff)
{
    const size_t index = size_t(std::max(staff, 0));
    if (index >= staves_.size())
        staves_.resize(index + 1);
    return staves_[index];
}

void TBarBuilder::BuildKeyAccidentals(TKeyAccidentals &table, int staff, int32_t key)
{
    BuildKeyAccidentals(table, staff, key, setup_.PrintTrackOf(staff));
}

// A staff type that keeps its keys, or a track without signs, gets a table without accidentals
// whatever the key is. The result also becomes the staff's working table, so that marks made under
// the former key do not outlast the change.
void TBarBuilder::BuildKeyAccidentals(TKeyAccidentals &table, int staff, int32_t key, const TPrintTrackObject *track)
{
    if (track && (StaffTypeKeepsKeys(track->KeyType) || track->NoSign))
        table.fill(acNone);
    else
        FillKeyAccidentals(table, key);
    StaffState(staff).WorkKeys = table;
}

// There is at least one staff state, and one for each print track where the score has them. The
// base keys stay; the working keys go back to them and the pending chord is emptied.
void TBarBuilder::ResetStaffState()
{
    int count = 1;
    if (setup_.Score && setup_.Score->PrintSection && setup_.Score->PrintSection->PrintTrackList)
        count = std::max(count, setup_.Score->PrintSection->PrintTrackList->Count());
    StaffState(count - 1);
    for (TStaffState &staff : staves_) {
        staff.WorkKeys = staff.BaseKeys;
        staff.Chord.Reset();
    }
}

// The arrangement's stored row and bellows go into the search as its starting point; without an
// attribute that is row 0 and no push. The button takes the place of the key in MappedKey, and
// `marking` becomes the note head.
uint8_t TBarBuilder::NoteHarmonicaButton(const TPrintTrackObject &track, int pitch, int &marking, TMidiMsg *note)
{
    const TNotenAttribut *attribute =
        note && note->Attributes ? note->Attributes->GetNotenAttribut(setup_.ArrangementNr) : nullptr;
    const int storedRow = attribute ? attribute->Tab : 0;
    int row = storedRow;
    bool push = attribute && attribute->ChgPress;
    // The row and bellows found stay the layout's (the spelling pass keeps
    // them in the items): showing a song leaves it as it is.
    return HarmonicaButtonForPitch(track.HarmonicaLayout.get(), pitch, row, marking, push);
}

// True for a note struck at most a thirty-second before the bar line and sounding past it. With a
// thirty-second of 48 ticks and the bar line at 1536, a note from 1500 to 1700 qualifies; one that
// ends at 1536 or starts at 1480 does not.
bool TBarBuilder::StartsOnNextBarLine(int32_t start, int32_t end, int32_t barLine) const
{
    return start < barLine && barLine - start <= setup_.Ticks().ThirtySecond && end > barLine;
}

// The result is a distance from `partTick`, not a tick, and -1 stands for no further note-on.
// TieOnsetAfter keeps to the same form.
int32_t TBarBuilder::NextOnsetAfter(const TMidiCounterColl &notes, int32_t partTick)
{
    const TMidiMsg *msg = nullptr;
    int32_t tick = 0;
    return notes.FindNextMsg(0x90, -1, partTick, msg, tick) == 1 ? tick - partTick : -1;
}

// Type 8 takes the written position and head from the track's key map, type 12 the harmonica
// button and its marking; other staves keep the key with head 0. On types 8 and 12 the result need
// not be the key played, which is why FeedBarEvents finds their open notes by source.
uint8_t TBarBuilder::MappedKey(const TPrintTrackObject &track, uint8_t key, TMidiMsg *note, uint8_t &head)
{
    head = 0;
    switch (track.KeyType) {
    case 8:
        head = track.MapKeyFlag(key);
        return track.MapNotationKey(key);
    case 12: {
        int marking = 0;
        const uint8_t button = NoteHarmonicaButton(track, key, marking, note);
        head = uint8_t(marking);
        return button;
    }
    default:
        return key;
    }
}

// Asks in a fixed order and takes the first answer: the print track's own symbol at the bar's
// start, a 114 on its last tick, a 114 in the bar before, then the song's symbols at the start.
// Where none is found, a track with ShowNoteSymb set answers with code 115.
bool TBarBuilder::FindPatternSymbol(const TPrintTrackObject &track, const TBarInfoObject &bar, int barIndex,
                                    uint8_t &code) const
{
    const int32_t start = bar.StartTick, end = bar.EndTick();
    const TGraficCharCounter *symbol = nullptr;
    const auto pieceEnd = [](uint8_t c) { return c == 114; };
    if (track.TrackGraficList) {
        const TGraficCollection &list = *track.TrackGraficList;
        symbol = FirstSymbolIn(list, start, int64_t(start) + 1, IsPatternCode);
        if (!symbol)
            symbol = FirstSymbolIn(list, end - 1, int64_t(end - 1) + 1, pieceEnd);
        // The bar before is read from the current line, so a line's first bar skips this step, as
        // does a call made when no line is being built.
        if (!symbol && barIndex > 0 && CurrentLine && CurrentLine->Bars) {
            const TBarInfoObject &previous = *CurrentLine->Bars->Bar(barIndex - 1);
            symbol = FirstSymbolIn(list, previous.StartTick, previous.EndTick(), pieceEnd);
        }
    }
    if (!symbol && setup_.Symbols)
        symbol = FirstSymbolIn(*setup_.Symbols, start, int64_t(start) + 1, IsPatternCode);
    if (symbol) {
        code = symbol->Char;
        return true;
    }
    if (track.ShowNoteSymb != 0) {
        code = 115;
        return true;
    }
    return false;
}

bool TBarBuilder::BuildsSeveralBarsFaster() const
{
    return workers_ && workers_->Threads() > 1;
}

int TBarBuilder::BarIndexOf(const TPageLineObject &line, int32_t scoreBar)
{
    // A line's bars follow each other: the bar is looked for where it would
    // stand first, so that a line of many bars is built in linear time.
    const int count = line.Bars->Count();
    // With a first ordinal of 9, bar 12 is tried at index 3. The difference is taken in 64 bits,
    // so numbers far apart cannot overflow.
    if (count > 0) {
        const int64_t at = int64_t(scoreBar) - line.Bars->Bar(0)->Ordinal;
        if (at >= 0 && at < count && line.Bars->Bar(int(at))->Ordinal == scoreBar)
            return int(at);
    }
    // Reached where the ordinals do not run on from the first bar, or where the line does not hold
    // the bar at all; then the answer is -1 and the callers pass over that bar.
    for (int i = 0; i < count; ++i)
        if (line.Bars->Bar(i)->Ordinal == scoreBar)
            return i;
    return -1;
}

// Sets the bar, signature and position that PrepareStaffBar reads, so it has to run first. The
// entries are emptied because a bar may be built more than once and its space would add up. A line
// of a single bar counts as first, not last.
void TBarBuilder::BeginBar(TPageLineObject &line, TBarInfoObject &bar, int barIndex)
{
    CurrentBar = &bar;
    TimeSignature = bar.Signature;
    bar.Entries.ClearItems();
    BarPosition = barIndex == 0 ? bpFirst : barIndex == line.Bars->Count() - 1 ? bpLast : bpMiddle;
    if (barIndex == 0)
        bar.ShowClef = 1;
}

// Brings the space a staff collected into the bar, on the builder's own thread and in staff order.
// ApplySymbolSpacing works on CurrentBar, so that has to be this same bar when the call is made.
void TBarBuilder::AddStaffSpace(const TStaffBar &staffBar, TBarInfoObject &bar, int32_t scoreBar)
{
    if (!staffBar.Staff)
        return;
    for (const TSpaceNeed &n : staffBar.Space)
        bar.AddSpaceNeed(n.Tick, n.NoteClass, n.LastTickOffset, n.Accidentals, n.SignKind, n.Extent, n.MarkFlag,
                         n.TrailingMark);
    // The print track's own symbols carry song ticks, as they are painted.
    const TPrintTrackObject &track = *staffBar.Staff->PrintTrack;
    if (track.TrackGraficList && track.TrackGraficList->Count() > 0)
        ApplySymbolSpacing(*track.TrackGraficList, 0, scoreBar == 1);
}

// Asked before a line is built staff by staff. A symbol 138 within one of the bars sends the line
// to the bar-by-bar route, where the symbols of one staff have been applied before the next staff
// is prepared.
bool TBarBuilder::StaffSettingsIn(const TPageLineObject &line, int32_t firstBar, int32_t lastBar)
{
    for (int32_t s = firstBar; s <= lastBar; ++s) {
        const int barIndex = BarIndexOf(line, s);
        if (barIndex < 0)
            continue;
        const TBarInfoObject &bar = *line.Bars->Bar(barIndex);
        for (int m = 0; m < line.StaffCount(); ++m) {
            const TPrintTrackObject *track = line.Staff(m)->PrintTrack;
            if (!track || !track->TrackGraficList)
                continue;
            const TGraficCollection &list = *track->TrackGraficList;
            for (int i = 0; i < list.Count(); ++i)
                if (const TGraficCharCounter &symbol = *list.Entry(i);
                    symbol.Char == 138 && symbol.Tick >= bar.StartTick && symbol.Tick < bar.EndTick())
                    return true;
        }
    }
    return false;
}

void TBarBuilder::FinishBar(TWOX_Canvas *canvas, TPageLineObject &line, TBarInfoObject &bar, int32_t scoreBar,
                            int32_t firstBar)
{
    uint8_t lastStaffType = 0;
    for (int m = 0; m < line.StaffCount(); ++m)
        if (line.Staff(m)->PrintTrack)
            lastStaffType = line.Staff(m)->PrintTrack->KeyType;
    // The staves must have added their space by now, since the entry widths are worked out from
    // it. Texts are then measured against those widths, their list is emptied, and the song's
    // symbols come last. In the other spacing modes the bar's width is not measured here; the
    // first bar of the call may get the line start as its lead.
    if (setup_.SpacingMode == 0) {
        bar.ExtraWidth = 0;
        bar.ComputeEntryWidths(lastStaffType);
        MeasureBarTexts(canvas, line);
        bar.Texts.ClearItems();
        if (setup_.Symbols)
            ApplySymbolSpacing(*setup_.Symbols, 0, scoreBar == 1);
    } else if (setup_.ViewMode != vmBandSheet && setup_.ViewMode != vmStrip && scoreBar == firstBar) {
        bar.Lead = setup_.LineStartWidth;
    }
}

// Builds the bars numbered firstBar to lastBar, both included, that the line holds. It either
// hands each staff's bars to a worker or goes bar by bar, staff by staff, where a staff's bar may
// be taken over from an earlier build instead of being made. Both routes prepare, build, add
// space, record and finish in the same order for a given bar.
void TBarBuilder::BuildBars(TWOX_Canvas *canvas, int32_t firstBar, TPageLineObject &line, int32_t lastBar)
{
    if (!line.Bars || !setup_.TimeSignatures || !setup_.Song)
        return;
    // A line is built from its first bar on, in one call or bar by bar:
    // the symbol lists stay as they are while it is built.
    if (sortedFor_ != &line || BarIndexOf(line, firstBar) <= 0)
        sortedLists_.clear();
    sortedFor_ = &line;
    CurrentLine = &line;
    const int staves = line.StaffCount();
    if (staves > 0)
        StaffState(staves - 1);   // sized before any staff is built
    // Several bars: each staff's bars on one thread, a round for the line;
    // a line built again takes bars over on this thread.
    bool byStaff = !takeFrom_ && !cache_ && BuildsSeveralBarsFaster() && staves > 1 && firstBar < lastBar;
    for (int32_t s = firstBar; byStaff && s <= lastBar; ++s)
        byStaff = StavesApart(line, s);
    byStaff = byStaff && !StaffSettingsIn(line, firstBar, lastBar);
    if (byStaff) {
        BuildBarsByStaff(canvas, firstBar, line, lastBar);
        CurrentLine = nullptr;
        CurrentStaff = -1;
        return;
    }
    std::vector<TStaffBar> &work = barWork_;
    // The work entries only grow in number and keep the room of their vectors; a line with fewer
    // staves leaves the rest unused. They are reset before each bar, so nothing of the last bar
    // shows in the next.
    if (work.size() < size_t(std::max(staves, 0)))
        work.resize(size_t(staves));
    for (int32_t s = firstBar; s <= lastBar; ++s) {
        const int barIndex = BarIndexOf(line, s);
        if (barIndex < 0)
            continue;
        TBarInfoObject &bar = *line.Bars->Bar(barIndex);
        BeginBar(line, bar, barIndex);
        for (int m = 0; m < staves; ++m)
            work[size_t(m)].Reset();
        // A staff's bar settings may decide what the next staff's bar shows.
        for (int m = 0; m < staves; ++m) {
            PrepareStaffBar(work[size_t(m)], *line.Staff(m), m, barIndex, s == firstBar, false);
            // The earlier build is asked first, then the cache, then the bar kept from the line
            // before, and only then is the bar built. A staff bar that was taken already has its
            // notes, space and carries in place, so BuildStaffBar must not run on it.
            bool taken = (takeFrom_ && TakeStaffBar(work[size_t(m)], *line.Staff(m), m, barIndex)) ||
                         (cache_ && TakeCachedStaffBar(work[size_t(m)], *line.Staff(m), m, barIndex));
            // A first build takes the bar kept after the line before.
            if (!taken && (!takeFrom_ || changes_) && barIndex == 0 && keptScoreBar_ == s)
                taken = TakeBarAfterLine(work[size_t(m)], *line.Staff(m), m);
            if (!taken) {
                // A staff without a print track left its work entry empty; it is not counted, and
                // BuildStaffBar returns at once for it.
                built_ += work[size_t(m)].Staff != nullptr;
                BuildStaffBar(work[size_t(m)], m, barIndex, s);
            }
            AddStaffSpace(work[size_t(m)], bar, s);
            // A bar taken over is recorded like one built here, so the record covers the line
            // either way and can serve the next build.
            if (recordInto_)
                RecordStaffBar(work[size_t(m)], m, barIndex);
        }
        FinishBar(canvas, line, bar, s, firstBar);
    }
    // The line belongs to the caller. Without this, FindPatternSymbol could later read the bars of
    // a line that is no longer being built.
    CurrentLine = nullptr;
    CurrentStaff = -1;
}

// Works in three rounds: the bars are prepared in order on this thread, then each staff's bars are
// built on one worker, then spaces, records and measuring follow in bar order on this thread
// again. What the bars and texts share is thus touched outside the middle round.
void TBarBuilder::BuildBarsByStaff(TWOX_Canvas *canvas, int32_t firstBar, TPageLineObject &line, int32_t lastBar)
{
    const int staves = line.StaffCount();
    struct TBarStep {
        TBarInfoObject *Bar;
        int Index;
        int32_t ScoreBar;
        std::vector<TStaffBar> Work;
    };
    std::vector<TBarStep> steps;
    // What each bar reads from the shared tables is looked up in bar order
    // on this thread; the key tables and transpositions, which a later bar
    // may change, are set by each staff's build as it reaches the bar.
    for (int32_t s = firstBar; s <= lastBar; ++s) {
        const int barIndex = BarIndexOf(line, s);
        if (barIndex < 0)
            continue;
        TBarInfoObject &bar = *line.Bars->Bar(barIndex);
        BeginBar(line, bar, barIndex);
        TBarStep &step = steps.emplace_back(TBarStep{&bar, barIndex, s, std::vector<TStaffBar>(size_t(staves))});
        for (int m = 0; m < staves; ++m)
            PrepareStaffBar(step.Work[size_t(m)], *line.Staff(m), m, barIndex, s == firstBar, true, true);
    }
    // One worker takes one staff through the bars in order, because the notes carried out of a bar
    // are the input of the next. The carries are held by staff and list, so two workers do not
    // write to the same entry.
    workers_->Run(staves, [&](int m) {
        for (TBarStep &step : steps) {
            TStaffBar &work = step.Work[size_t(m)];
            BuildStaffBar(work, m, step.Index, step.ScoreBar);
            // The carries change with the staff's next bar: kept now for the record.
            if (recordInto_ && work.Staff)
                for (const TVoiceList &voice : work.Lists)
                    work.CarriedAfter.push_back(carried_.find({m, voice.List})->second);
        }
    });
    // Counted after the run, so that the workers do not have to share a counter.
    for (const TBarStep &step : steps)
        for (const TStaffBar &work : step.Work)
            built_ += work.Staff != nullptr;
    // The bars are measured in order, each with the transpositions of its
    // own preparation, as when built one after another.
    for (TBarStep &step : steps) {
        // The run left each print track at the transposition of the last bar built. Chord texts
        // are transposed by this value in MeasureSongTexts, so each bar sets its own back before
        // it is measured.
        for (const TStaffBar &staffBar : step.Work)
            if (staffBar.Staff)
                staffBar.Staff->PrintTrack->AbsTrans = staffBar.AbsTrans;
        CurrentBar = step.Bar;
        TimeSignature = step.Bar->Signature;
        BarPosition = step.Index == 0 ? bpFirst : step.Index == line.Bars->Count() - 1 ? bpLast : bpMiddle;
        for (int m = 0; m < staves; ++m) {
            TStaffBar &staffBar = step.Work[size_t(m)];
            AddStaffSpace(staffBar, *step.Bar, step.ScoreBar);
            if (recordInto_)
                RecordStaffBar(staffBar, m, step.Index);
        }
        FinishBar(canvas, line, *step.Bar, step.ScoreBar, firstBar);
    }
}

void TBarBuilder::TStaffBar::Reset()
{
    // The vectors keep their room for the next bar.
    Staff = nullptr;
    Bar = nullptr;
    // 1028 is 4 in the high and 4 in the low byte, which BarTicks reads as four quarters.
    Signature = 1028;
    FirstOnLine = false;
    Lists.clear();
    Carries.clear();
    Part = nullptr;
    Clef = 0;
    Clefs.Start = 0;
    Clefs.Changes.clear();
    Deferred = false;
    KeysFor = -1;
    AbsTrans = 0;
    CarriedAfter.clear();
    Space.clear();
    StartedKnown = false;
    Started.clear();
    // These begin as true and are narrowed by each voice list in BuildVoiceBar, so that one voice
    // which differs decides for the whole staff bar.
    EnteredEmpty = EnteredUnknown = EnteredDistinct = true;
    ClearedBefore = false;
    Pattern = false;
}

// Without a record of the caller's the builder uses its own; `record` false ends recording. The
// carries are copied as they stand before the first bar. Bars of the former record lose their
// marks but keep their room, so a staff bar that is not built this time cannot be taken by
// mistake.
void TBarBuilder::RecordStaffBars(bool record, TLineRecord *into)
{
    recordInto_ = record ? into ? into : &own_ : nullptr;
    if (recordInto_)
        recordInto_->Carried = carried_;
    if (recordInto_) {
        for (auto &bars : recordInto_->Staves)
            for (TRecordedBar &bar : bars)
                bar.Recorded = bar.Takeable = false;
        recordInto_->ClearBars();
        recordInto_->Space.reserve(spaceRoom_);
        if (recordInto_->CarriedAfter.size() < carriesRoom_)
            recordInto_->CarriedAfter.resize(carriesRoom_);
    }
}

// The own record is moved out and `room` put in its place, so that its vectors can be used again.
// Recording into it ends first; otherwise the next bars would be written into the record just
// exchanged.
TBarBuilder::TLineRecord TBarBuilder::TakeOwnRecord(TLineRecord room)
{
    if (recordInto_ == &own_)
        recordInto_ = nullptr;
    return std::exchange(own_, std::move(room));
}

// Space and carries of the staff bars go into two common lists of the record, and each bar keeps
// where its stretch starts and how long it is. Positions are kept rather than pointers because the
// lists grow with later bars.
void TBarBuilder::RecordStaffBar(TStaffBar &work, int m, int barIndex)
{
    TLineRecord &record = *recordInto_;
    std::vector<std::vector<TRecordedBar>> &staves = record.Staves;
    if (staves.size() <= size_t(m)) {
        staves.reserve(std::max(size_t(m) + 1, CurrentLine ? size_t(std::max(CurrentLine->StaffCount(), 0)) : 0));
        staves.resize(size_t(m) + 1);
    }
    auto &bars = staves[size_t(m)];
    // Room at least doubles and is never less than sixteen bars, so recording a line bar by bar
    // does not move the entries each time.
    if (bars.capacity() <= size_t(barIndex))
        bars.reserve(std::max({size_t(barIndex) + 1, 2 * bars.capacity(), LineBarRoom}));
    if (bars.size() <= size_t(barIndex))
        bars.resize(size_t(barIndex) + 1);
    TRecordedBar &bar = bars[size_t(barIndex)];
    bar.Recorded = bar.Takeable = work.Staff != nullptr;
    bar.ClearedBefore = !bar.Takeable || work.ClearedBefore;
    bar.SpaceCount = bar.CarriedCount = 0;
    if (!bar.Takeable)
        return;
    bar.EnteredEmpty = work.EnteredEmpty;
    bar.EnteredUnknown = work.EnteredUnknown;
    bar.EnteredDistinct = work.EnteredDistinct;
    bar.Pattern = work.Pattern;
    bar.Part = work.Part;
    bar.SpaceFrom = uint32_t(record.Space.size());
    bar.SpaceCount = uint32_t(work.Space.size());
    record.Space.insert(record.Space.end(), work.Space.begin(), work.Space.end());
    // In the staff-by-staff route the live carries already belong to the staff's last bar, so the
    // copies made by the worker are used. In the other route the live carries are still those of
    // this bar.
    const size_t carries = work.Deferred ? work.CarriedAfter.size() : work.Lists.size();
    bar.CarriedFrom = record.AddCarries(carries);
    bar.CarriedCount = uint32_t(carries);
    spaceRoom_ = std::max(spaceRoom_, record.Space.size());
    carriesRoom_ = std::max(carriesRoom_, record.CarriedUsed);
    TCarriedVoice *const into = record.CarriedAfter.data() + bar.CarriedFrom;
    if (work.Deferred) {
        // Swapped rather than copied: the record gets the notes, and the work entry gets the old
        // buffers.
        for (size_t i = 0; i < carries; ++i)
            std::swap(into[i], work.CarriedAfter[i]);
        return;
    }
    for (size_t i = 0; i < carries; ++i)
        into[i] = *work.Carries[i];
}

// Sets the lines and records that later builds may take staff bars from; a null `first` ends
// taking. `changes` is set for a line built again after an edit and makes TakeStaffBar check how
// far the edit reaches. The lines must stay alive while this holds, since their bars are moved out
// later.
void TBarBuilder::TakeStaffBarsFrom(TPageLineObject *first, TLineRecord *record,
                                    const std::vector<TPartChange> *changes, TPageLineObject *firstBuild,
                                    TLineRecord *firstBuildRecord)
{
    takeFrom_ = first;
    takeRecord_ = first ? record ? record : &own_ : nullptr;
    changes_ = first ? changes : nullptr;
    takeFirstBuild_ = first && firstBuildRecord ? firstBuild : nullptr;
    takeFirstBuildRecord_ = takeFirstBuild_ ? firstBuildRecord : nullptr;
    takenStaves_.clear();
    lastTaken_.clear();
    if (!first)
        return;
    const auto add = [&](const TPageLineObject &line, bool inFirstBuild) {
        for (int m = 0; m < line.StaffCount(); ++m) {
            const TPrintTrackObject *track = line.Staff(m)->PrintTrack;
            if (!track)
                continue;
            auto same = std::find_if(takenStaves_.begin(), takenStaves_.end(),
                                     [&](const TTakenStaff &entry) { return entry.Track == track; });
            // A print track shown twice in one line gets -1 and is not taken, as it cannot be told
            // which of its staves is meant. A track found in the first line keeps that entry even
            // if the first build shows it as well.
            if (same == takenStaves_.end())
                takenStaves_.push_back({track, m, inFirstBuild});
            else if (same->InFirstBuild == inFirstBuild)
                same->Staff = -1;
        }
    };
    add(*first, false);
    if (takeFirstBuild_)
        add(*takeFirstBuild_, true);
}

// Checks one staff bar of the earlier build against what would be built now, and moves it over if
// they agree. A refusal leaves both lines as they were, and the caller goes on to the next source.
bool TBarBuilder::TakeStaffBar(TStaffBar &work, TPageLineTrackObject &staff, int m, int barIndex)
{
    // The score's last bar may be shortened by the first staff built.
    if (!work.Staff || work.Deferred || (setup_.Schluss && work.Bar->Ordinal == setup_.ScoreBarCount))
        return false;
    const auto entry = std::find_if(takenStaves_.begin(), takenStaves_.end(),
                                    [&](const TTakenStaff &e) { return e.Track == staff.PrintTrack; });
    if (entry == takenStaves_.end() || entry->Staff < 0)
        return false;
    const int from = entry->Staff;
    TPageLineObject &source = entry->InFirstBuild ? *takeFirstBuild_ : *takeFrom_;
    TLineRecord &record = entry->InFirstBuild ? *takeFirstBuildRecord_ : *takeRecord_;
    if (size_t(from) >= record.Staves.size())
        return false;
    auto &recordedBars = record.Staves[size_t(from)];
    if (recordedBars.size() <= size_t(barIndex) || !recordedBars[size_t(barIndex)].Takeable)
        return false;
    TRecordedBar &recorded = recordedBars[size_t(barIndex)];
    // There is one carry for each voice list. A different count means that the staff's voices were
    // set otherwise then.
    if (recorded.CarriedCount != work.Lists.size())
        return false;
    // A tie mark the bar after it cleared in the first build: that bar is
    // built here again (it clears the same marks, with no key carried in
    // twice), or taken over, or it was the bar after the line's last. In a
    // line built again after a change, the bar after it may come out
    // otherwise.
    if (size_t(barIndex) + 1 < recordedBars.size()) {
        const TRecordedBar &next = recordedBars[size_t(barIndex) + 1];
        if (next.Recorded && next.ClearedBefore &&
            (changes_ || barIndex + 1 >= CurrentLine->Bars->Count() || !next.EnteredDistinct))
            return false;
    }
    const int32_t songBar = work.Bar->BarNumber;
    if (changes_ && ChangeReaches(work.Part, songBar, record, recorded, *changes_))
        return false;
    if (lastTaken_.size() <= size_t(m))
        lastTaken_.resize(size_t(m) + 1, -1);
    // Built from what the first build built it from.
    if (barIndex == 0 || lastTaken_[size_t(m)] != barIndex - 1) {
        bool unknown = true, knownEmpty = true;
        for (const TVoiceList &voice : work.Lists) {
            const TCarriedVoice &carry = carried_.find({m, voice.List})->second;
            const bool known = carry.AfterSongBar == songBar - 1 && carry.Part == work.Part;
            unknown = unknown && !known;
            knownEmpty = knownEmpty && known && carry.Notes.empty();
        }
        // A line's first bar whose carry is looked up, then and now, reads
        // the notes sounding at its start: a change of its part before it
        // may have ended or lengthened one of them.
        if (!(recorded.EnteredEmpty && knownEmpty) &&
            !(barIndex == 0 && recorded.EnteredUnknown && unknown && !ChangedBefore(work.Part, songBar, changes_)))
            return false;
    }
    if (!MoveRecordedBar(work, *source.Staff(from), barIndex, staff, barIndex, record, recorded))
        return false;
    // Remembered so that the next bar can see that it follows a taken one and skip the check of
    // its carries.
    lastTaken_[size_t(m)] = barIndex;
    ++takenOver_;
    return true;
}

// Moves one staff bar, with its space and the notes it carries on, from the source line into this
// one. The source's slots are left empty, so a bar can be moved only once.
bool TBarBuilder::MoveRecordedBar(TStaffBar &work, TPageLineTrackObject &source, int from,
                                  TPageLineTrackObject &staff, int barIndex, const TLineRecord &record,
                                  const TRecordedBar &recorded)
{
    // Everything is checked before the first move, so a refusal cannot leave a bar half in each
    // line. The target lists must hold exactly barIndex bars, because the bar is appended and has
    // to land at that index.
    for (const TVoiceList &voice : work.Lists) {
        const auto &bars = source.BarNotes(voice.List);
        const auto &structs = source.BarStructs(voice.List);
        if (bars.size() <= size_t(from) || !AsBarNotes(bars[size_t(from)].get()) ||
            structs.size() <= size_t(from) || !structs[size_t(from)] ||
            staff.BarNotes(voice.List).size() != size_t(barIndex) ||
            staff.BarStructs(voice.List).size() != size_t(barIndex))
            return false;
    }
    const std::span<const TCarriedVoice> carried = record.CarriedOf(recorded);
    for (size_t i = 0; i < work.Lists.size(); ++i) {
        const int list = work.Lists[i].List;
        auto &bars = source.BarNotes(list);
        // The notes point to the bar info of the line they stand in; the old pointer would lead
        // back to the source line.
        static_cast<TBarNotes &>(*bars[size_t(from)]).BarInfo = work.Bar;
        AppendLineBar(staff.BarNotes(list), std::move(bars[size_t(from)]));
        AppendLineBar(staff.BarStructs(list), std::move(source.BarStructs(list)[size_t(from)]));
        *work.Carries[i] = carried[i];
    }
    const std::span<const TSpaceNeed> space = record.SpaceOf(recorded);
    work.Space.assign(space.begin(), space.end());
    // Recorded again as it was built.
    work.EnteredEmpty = recorded.EnteredEmpty;
    work.EnteredUnknown = recorded.EnteredUnknown;
    work.EnteredDistinct = recorded.EnteredDistinct;
    work.ClearedBefore = recorded.ClearedBefore;
    work.Pattern = recorded.Pattern;
    return true;
}

// A change that begins in the bar itself does not count here; ChangeReaches deals with that one.
bool TBarBuilder::ChangedBefore(const TPart *part, int32_t songBar, const std::vector<TPartChange> *changes)
{
    if (!changes || !part)
        return false;
    return std::any_of(changes->begin(), changes->end(),
                       [&](const TPartChange &change) { return change.Part == part && change.FromSongBar < songBar; });
}

// True sends the bar to a new build, so the doubtful cases answer true: another part than before,
// a part without notes, or a carry that belongs to another part. What is left is a comparison of
// each change with the bar and with the notes that sound on from it.
bool TBarBuilder::ChangeReaches(const TPart *part, int32_t songBar, const TLineRecord &record,
                                const TRecordedBar &recorded, const std::vector<TPartChange> &changes) const
{
    const std::span<const TCarriedVoice> carriedAfter = record.CarriedOf(recorded);
    // A bar of no part, then and now, has no notes to change.
    if (recorded.Part != part)
        return true;
    if (!part)
        return false;
    if (!part->Notes)
        return true;
    for (const TCarriedVoice &carry : carriedAfter)
        if (carry.Part != part)
            return true;
    const TTaktArtListe &bars = setup_.Song->TaktArtList;
    for (const TPartChange &change : changes) {
        if (change.Part != part || change.ToSongBar < songBar - 1)
            continue;   // before the bar before: what it carries in is checked by the take
        // Changes that touch the bar or a neighbour reach it: for song bar 10 that is a change
        // ending in bar 9 or later and starting in bar 11 or earlier. The next bar counts because
        // its first note-ons decide how notes are held over the bar line.
        if (change.FromSongBar <= songBar + 1)
            return true;
        // After the bar: its notes read whether a note-on follows them at
        // all, and where the notes sounding on from it end.
        const int32_t from = bars.BarToTick(songBar + 1) - part->PartStart;
        const int32_t to = bars.BarToTick(change.FromSongBar) - part->PartStart;
        for (const TCarriedVoice &carry : carriedAfter)
            for (const TCarriedVoice::TNote &note : carry.Notes)
                if (note.End >= to)
                    return true;
        const TMidiCounterColl &notes = *part->Notes;
        bool onBefore = false;
        for (int i = notes.LowerBound(from); i < notes.Count() && !onBefore; ++i) {
            const TMidiCounter &counter = *notes.Counter(i);
            if (counter.Tick >= to)
                break;
            for (int k = 0; k < counter.Msgs.Count() && !onBefore; ++k)
                onBefore = IsNoteOn(*counter.Msgs.Msg(k));
        }
        // With no note-on in between, the next one would have to be looked for inside the changed
        // stretch, so the old answer cannot be relied on.
        if (!onBefore)
            return true;
    }
    return false;
}

// Sets aside the staff bars at barIndex so that the next line can start with them. What an earlier
// call kept is dropped first. Staves that do not qualify are passed over one by one, and the next
// line then builds them.
void TBarBuilder::KeepBarAfterLine(TPageLineObject &line, int barIndex)
{
    ForgetBarAfterLine();
    if (!recordInto_ || barIndex < 0 || !line.Bars || barIndex >= line.Bars->Count())
        return;
    const TLineRecord &record = *recordInto_;
    std::vector<std::vector<TRecordedBar>> &staves = recordInto_->Staves;
    for (int m = 0; m < line.StaffCount() && size_t(m) < staves.size(); ++m) {
        TPageLineTrackObject &staff = *line.Staff(m);
        if (!staff.PrintTrack || staves[size_t(m)].size() <= size_t(barIndex))
            continue;
        TRecordedBar &recorded = staves[size_t(m)][size_t(barIndex)];
        // Only a bar no note was carried into, and without a pattern.
        if (!recorded.Takeable || !recorded.EnteredEmpty || recorded.Pattern)
            continue;
        const std::vector<TVoiceList> lists = setup_.VoiceListsOf(*staff.PrintTrack);
        // A staff's voice bars are kept together or not at all: a list without its notes or
        // structure would leave the next line with an incomplete first bar.
        bool whole = lists.size() == recorded.CarriedCount;
        for (const TVoiceList &voice : lists)
            whole = whole && size_t(barIndex) < staff.BarNotes(voice.List).size() &&
                    AsBarNotes(staff.BarNotes(voice.List)[size_t(barIndex)].get()) &&
                    size_t(barIndex) < staff.BarStructs(voice.List).size() &&
                    staff.BarStructs(voice.List)[size_t(barIndex)];
        if (!whole)
            continue;
        TKeptBar &kept = kept_.emplace_back();
        kept.Track = staff.PrintTrack;
        for (const TVoiceList &voice : lists) {
            kept.Notes.push_back(std::move(staff.BarNotes(voice.List)[size_t(barIndex)]));
            kept.Structs.push_back(std::move(staff.BarStructs(voice.List)[size_t(barIndex)]));
        }
        const std::span<const TSpaceNeed> space = record.SpaceOf(recorded);
        const std::span<const TCarriedVoice> carried = record.CarriedOf(recorded);
        kept.Space.assign(space.begin(), space.end());
        kept.CarriedAfter.assign(carried.begin(), carried.end());
        // The bars have left this line, so its record must not offer them to TakeStaffBar any
        // more.
        recorded.Takeable = false;
    }
    // With nothing kept the number stays at the 0 set by ForgetBarAfterLine, and BuildBars finds
    // no match for it.
    if (!kept_.empty())
        keptScoreBar_ = line.Bars->Bar(barIndex)->Ordinal;
}

void TBarBuilder::ForgetBarAfterLine()
{
    keptScoreBar_ = 0;
    kept_.clear();
}

// Puts a bar set aside by KeepBarAfterLine in as the line's first. The kept bar had no notes
// carried in, so the same must hold here before anything is moved; otherwise false, and the bar is
// built.
bool TBarBuilder::TakeBarAfterLine(TStaffBar &work, TPageLineTrackObject &staff, int m)
{
    if (!work.Staff || work.Deferred || !work.Part || !work.Part->Notes ||
        (setup_.Schluss && work.Bar->Ordinal == setup_.ScoreBarCount))
        return false;
    TKeptBar *kept = nullptr;
    for (TKeptBar &k : kept_)
        if (k.Track == staff.PrintTrack) {
            if (kept)
                return false;   // a print track shown twice
            kept = &k;
        }
    if (!kept || kept->Notes.size() != work.Lists.size())
        return false;
    // Asked with index 0, since the bar now stands first on its line. A pattern symbol would
    // replace the notes, so the kept bar is not used then.
    uint8_t pattern = 0;
    if (FindPatternSymbol(*staff.PrintTrack, *work.Bar, 0, pattern))
        return false;
    // No note carried in here either: none known, or none looked up.
    const int32_t songBar = work.Bar->BarNumber;
    std::vector<bool> knownLists;
    bool lookedUp = false;
    for (const TVoiceList &voice : work.Lists) {
        const TCarriedVoice &carry = carried_.find({m, voice.List})->second;
        const bool known = carry.AfterSongBar == songBar - 1 && carry.Part == work.Part;
        if (known && !carry.Notes.empty())
            return false;
        // The lookup asks for notes of the part, whatever their voice, so one lookup serves all
        // voice lists whose carry is not known.
        if (!known && !lookedUp) {
            std::vector<TCarriedVoice::TNote> sounding;
            NotesSoundingAt(*work.Part->Notes, work.Bar->StartTick - work.Part->PartStart, sounding);
            if (!sounding.empty())
                return false;
            lookedUp = true;
        }
        // The bar is appended and has to become index 0, so lists that already hold something rule
        // it out.
        if (!staff.BarNotes(voice.List).empty() || !staff.BarStructs(voice.List).empty())
            return false;
        knownLists.push_back(known);
    }
    for (size_t i = 0; i < work.Lists.size(); ++i) {
        const int list = work.Lists[i].List;
        static_cast<TBarNotes &>(*kept->Notes[i]).BarInfo = work.Bar;
        AppendLineBar(staff.BarNotes(list), std::move(kept->Notes[i]));
        AppendLineBar(staff.BarStructs(list), std::move(kept->Structs[i]));
        TCarriedVoice &carry = carried_.find({m, list})->second;
        // The carry becomes the one the kept bar left behind, but whether the tied keys were known
        // is decided by this line's own state. The two flags below are narrowed in the same way,
        // so that the record describes the bar as it was entered here.
        carry = kept->CarriedAfter[i];
        carry.TiedOutKnown = knownLists[i];
        work.EnteredEmpty = work.EnteredEmpty && knownLists[i];
        work.EnteredUnknown = work.EnteredUnknown && !knownLists[i];
    }
    work.Space.swap(kept->Space);
    // Marks the kept bar as used. Its lists are empty now, and a null track matches no staff.
    kept->Track = nullptr;
    ++takenOver_;
    return true;
}

bool TBarBuilder::StavesApart(const TPageLineObject &line, int32_t scoreBar) const
{
    // The score's last bar may be shortened by the first staff built, which
    // the staves after it read.
    if (setup_.Schluss && scoreBar == setup_.ScoreBarCount)
        return false;
    // Each staff sets its print track's transposition for its own notes.
    std::vector<const TPrintTrackObject *> tracks;
    for (int m = 0; m < line.StaffCount(); ++m)
        if (const TPrintTrackObject *track = line.Staff(m)->PrintTrack)
            tracks.push_back(track);
    // Sorting brings equal pointers together, so one pass over neighbours finds a track shown
    // twice. Such a track would have its AbsTrans written by two workers at once.
    std::sort(tracks.begin(), tracks.end());
    return std::adjacent_find(tracks.begin(), tracks.end()) == tracks.end();
}

// Collects what the build of one staff bar needs from the shared state, after BeginBar has set the
// bar. With `deferred`, the key table and the track's transposition are noted in the work entry
// instead of being applied, because the bars prepared next would overwrite them before the build.
// A staff without a print track leaves `work.Staff` null, which the later steps read as nothing to
// do.
void TBarBuilder::PrepareStaffBar(TStaffBar &work, TPageLineTrackObject &staff, int m, int barIndex, bool firstBar,
                                  bool parallel, bool deferred)
{
    if (!staff.PrintTrack)
        return;
    work.Staff = &staff;
    work.Bar = CurrentBar;
    work.Signature = TimeSignature;
    work.FirstOnLine = BarPosition == bpFirst;
    work.Deferred = deferred;
    TPrintTrackObject &track = *staff.PrintTrack;
    const int32_t songBar = CurrentBar->BarNumber;
    // A key change rebuilds the table even where the bar does not show it.
    const uint8_t staffKey = setup_.StaffKeyAtBar(track, songBar);
    work.KeysFor = -1;
    if (CurrentBar->ShowKeySignature || firstBar || StaffState(m).Key != staffKey) {
        if (deferred)
            work.KeysFor = staffKey;
        else
            BuildKeyAccidentals(BaseKeys(m), m, staffKey, &track);
        // Set at once even when the table is deferred, since the next bar is prepared before this
        // one is built and compares its key with this value.
        StaffState(m).Key = staffKey;
    }
    // Notes stand by the clef in force at the bar (a clef change on the staff),
    // and after a clef change inside it by that clef.
    work.Clefs = StaffClefsIn(track, CurrentBar->StartTick, CurrentBar->EndTick());
    work.Clef = work.Clefs.Start;
    work.AbsTrans = track.Transpose + StaffTypePitchShift(work.Clef);
    if (!deferred)
        track.AbsTrans = work.AbsTrans;
    setup_.VoiceListsOf(track, work.Lists);
    // One part lookup for every voice list of the staff's bar.
    const TTrackHeader *header = setup_.Song->Track(track.TrackNr);
    work.Part = header ? header->PartAtBar(songBar) : nullptr;
    // The shared tables get their entries here, so that the staves' builds
    // only read them: the carries, and for builds on several threads the
    // part's index and the spelling key.
    work.Carries.clear();
    for (const TVoiceList &voice : work.Lists) {
        // The access makes the entry if there is none. The later steps look it up with `find` and
        // use the result unchecked, so they rely on this line having run.
        work.Carries.push_back(&carried_[{m, voice.List}]);
        // The voice bar's slot is emptied here: what it held goes back to
        // the store on this thread.
        auto &bars = staff.BarNotes(voice.List);
        if (size_t(barIndex) < bars.size())
            bars[size_t(barIndex)].reset();
        auto &structs = staff.BarStructs(voice.List);
        // A structure object of the right type is left in place; BuildVoiceBar resets it and uses
        // it again.
        if (size_t(barIndex) < structs.size() && !dynamic_cast<TBarStructObject *>(structs[size_t(barIndex)].get()))
            structs[size_t(barIndex)].reset();
    }
    // The results are not used here. EstimatedSpellingKey leaves its estimate in the table, so
    // that SpellBarChords, asking again on a worker, finds it there and does not change the table.
    if (parallel) {
        if (work.Part && work.Part->Notes)
            IndexOf(*work.Part->Notes);
        (void)EstimatedSpellingKey(track);
        (void)setup_.RenderContext();
    }
}

// Builds the staff's voice bars first and sets the stems afterwards, because the stem rule of one
// voice depends on which of the others hold notes. Unisons between the voices are resolved last,
// when the stems are known.
void TBarBuilder::BuildStaffBar(TStaffBar &work, int m, int barIndex, int32_t scoreBar)
{
    if (!work.Staff)
        return;
    TPageLineTrackObject &staff = *work.Staff;
    TPrintTrackObject &track = *staff.PrintTrack;
    TPrintSectionData *section = setup_.Score ? setup_.Score->PrintSection.get() : nullptr;
    if (work.Deferred) {
        if (work.KeysFor >= 0)
            BuildKeyAccidentals(BaseKeys(m), m, work.KeysFor, &track);
        track.AbsTrans = work.AbsTrans;
    }
    // Each voice starts from the staff's base keys, so an accidental written in one voice does not
    // count as already shown in another.
    for (const TVoiceList &voice : work.Lists) {
        WorkKeys(m) = BaseKeys(m);
        BuildVoiceBar(staff, m, barIndex, voice, scoreBar, work);
    }
    for (const TVoiceList &voice : work.Lists) {
        TBarNotes *notes = VoiceBar(staff, voice.List, barIndex);
        if (!notes)
            continue;
        // The voices holding notes take turns from the top: up, down.
        const int rule = track.Voices ? staff.VoiceStemRule(voice.List, barIndex, StemBase) : 9;
        const bool groups = section && (section->NGroup || section->NGroup_2B);
        const bool beamsJoined = section && section->NBInBeam && section->NBInMid;
        // The lower staff of a two-staff system is a bass staff: its
        // stems turn at the bass middle line, as its clef is painted.
        const int32_t stemStaffType = track.KeyType != 1 ? work.Clef : voice.List >= 5 ? 2 : 0;
        notes->AssignStems(setup_.ArrangementNr, stemStaffType, rule, StemBase, work.Signature, section,
                           track.SingleNote, groups, beamsJoined,
                           track.KeyType != 1 && !work.Clefs.Changes.empty() ? &work.Clefs : nullptr);
        if (setup_.SpacingMode == 0)
            RecordNoteSpace(*notes, work.Space, track.KeyType);
    }
    // A staff of key type 1 has two groups of voice lists, from list 1 and from list 5. They are
    // resolved apart, since notes on different staves of the system do not meet.
    if (track.Voices) {
        staff.ResolveUnisons(setup_.ArrangementNr, barIndex, 1);
        if (track.KeyType == 1)
            staff.ResolveUnisons(setup_.ArrangementNr, barIndex, 5);
    }
}

// Builds one voice list's bar. Notes carried in come first, then the bar's own events in tick
// order, then the notes that sound on; after that the bar is closed, spelt and filled up with
// rests. The list's carry is read at the start and rewritten for the next bar, so the bars of a
// voice must be built in order.
void TBarBuilder::BuildVoiceBar(TPageLineTrackObject &staff, int staffIndex, int barIndex, const TVoiceList &voice,
                                int32_t scoreBar, TStaffBar &work)
{
    const TPart *part = work.Part;
    TBarInfoObject &barInfo = *work.Bar;
    const uint16_t signature = work.Signature;
    TPrintTrackObject &track = *staff.PrintTrack;
    TPrintSectionData *section = setup_.Score ? setup_.Score->PrintSection.get() : nullptr;
    const int32_t songBar = barInfo.BarNumber;
    const int32_t S = barInfo.StartTick;
    const int32_t E = S + BarTicks(signature, setup_.Ticks().Whole);

    // Bar ticks count from the song's start and note ticks from the part's. With a part that
    // starts at 6144, the bar at 7680 begins at part tick 1536, hence the S - P and E - P below.
    const int32_t P = part ? part->PartStart : 0;

    // The voice list's bar objects at the bar's index, made fresh.
    auto &structs = staff.BarStructs(voice.List);
    auto &bars = staff.BarNotes(voice.List);
    // Room for a line's bars at once rather than growing bar by bar.
    if (structs.capacity() == 0)
        structs.reserve(LineBarRoom);
    if (bars.capacity() == 0)
        bars.reserve(LineBarRoom);
    while (structs.size() <= size_t(barIndex))
        structs.push_back(std::make_unique<TBarStructObject>());
    if (!dynamic_cast<TBarStructObject *>(structs[size_t(barIndex)].get()))
        structs[size_t(barIndex)] = std::make_unique<TBarStructObject>();
    // Bars left out before this one get empty objects, so that a position in the list stays equal
    // to the bar's index in the line.
    while (bars.size() < size_t(barIndex))
        bars.push_back(std::make_unique<TBarNotes>(setup_.RenderContext().Values, nullptr, S, E, songBar));
    auto fresh = std::make_unique<TBarNotes>(setup_.RenderContext().Values, part ? part->Notes.get() : nullptr, S, E, songBar);
    TBarNotes &notes = *fresh;
    if (bars.size() == size_t(barIndex))
        bars.push_back(std::move(fresh));
    else
        bars[size_t(barIndex)] = std::move(fresh);
    auto &barStruct = static_cast<TBarStructObject &>(*structs[size_t(barIndex)]);

    barStruct.Reset();
    notes.ScoreBarNumber = scoreBar;
    notes.DetachedNotes = track.KeyType != 8 && track.KeyType != 12;
    // Starts snap to the shortest note value of the settings: a sixteenth,
    // or a thirty-second where the score asks for it.
    const int32_t grid = setup_.NoteMin == 3 ? setup_.Ticks().ThirtySecond : setup_.Ticks().Sixteenth;
    notes.PrepareBar(setup_.SwingOn, section && section->NBInBeam, &barStruct, &barInfo, grid, setup_.NoteBest,
                     signature);
    notes.SetPickupStart(section);

    // The notes carried from the bar built before are known when that was the
    // song bar before this one, in the same part; else they are looked up.
    TCarriedVoice &carry = carried_.find({staffIndex, voice.List})->second;
    // Song bar 12 can use the carry only if it was left by song bar 11. Where the score jumps, say
    // from bar 12 back to bar 5, the test fails and the sounding notes are looked up.
    const bool known = carry.AfterSongBar == songBar - 1 && carry.Part == part;
    if (!known || !carry.Notes.empty())
        work.EnteredEmpty = false;
    if (known)
        work.EnteredUnknown = false;
    // Invalid until the bar's notes have been gone through. A pattern bar or a bar without a part
    // leaves it so, and the bar after it then looks its notes up instead of trusting an emptied
    // list.
    carry.AfterSongBar = -1;
    carry.TiedOutKnown = known;
    if (!known)
        carry.TiedOut.clear();
    std::vector<TCarriedVoice::TNote> &carried = carry.Notes;

    uint8_t pattern = 0;
    if (FindPatternSymbol(track, barInfo, barIndex, pattern)) {
        work.Pattern = true;
        if (track.ShowNoteSymb != 1)
            notes.AddDefaultContent(char(pattern), signature);
        carried.clear();
        carry.TiedOut.clear();
        return;
    }

    if (part) {
        const TNoteCounterColl &partNotes = *part->Notes;
        if (!known) {
            carried.clear();
            NotesSoundingAt(*part->Notes, S - P, carried);
        }
        // Drum hits end within their bar: none sounds on into the next, but
        // a hit played just before the bar line is written from it.
        if (track.KeyType == 8)
            std::erase_if(carried, [&](const TCarriedVoice::TNote &note) {
                return !StartsOnNextBarLine(note.Start + P, std::max(note.End + P, S + 1), S);
            });
        if (!carried.empty()) {
            // Two carried notes of the same key make this false. TakeStaffBar then does not take
            // the bar before this one when a tie mark was cleared in it.
            for (size_t i = 0; i < carried.size() && work.EnteredDistinct; ++i)
                for (size_t j = i + 1; j < carried.size() && work.EnteredDistinct; ++j)
                    work.EnteredDistinct = carried[i].Key != carried[j].Key;
            notes.LocateBeat(S);
            if (CarryNotesIn(notes, staff, staffIndex, barIndex, voice, P))
                work.ClearedBefore = true;
        }

        TBeatAnalysis analysis(setup_.RenderContext().Values, barStruct, barInfo, signature, setup_.SwingOn != 0,
                               track.KeyType == 8);
        TBeatPassInput input;
        input.Notes = &partNotes;
        input.PartStart = P;
        input.BarStart = S;
        input.BarEnd = E;
        // One pointer captured: the filter is kept without a heap block.
        struct TVoiceFilter {
            const TScoreSetup &Setup;
            const TPrintTrackObject &Track;
            const TVoiceList &Voice;
        } filter{setup_, track, voice};
        // The same voice and drum tests as in FeedBarEvents, so the beat pass judges the notes
        // that this voice will write. `filter` must outlive the pass, since its address is
        // captured.
        input.Accept = [f = &filter](const TMidiMsg &msg) {
            return VoiceMatches(msg.GetVoice(f->Setup.ArrangementNr), f->Voice.Voice, f->Voice.Loose) &&
                   f->Setup.DrumNoteMapped(f->Track, msg.Data1);
        };
        RunBeatPass(analysis, input);

        // The notes sounding at the bar end: those carried in that go on,
        // and those starting here that end after it.
        std::vector<TCarriedVoice::TNote> soundingOn;
        // The comparison is strict: a note that ends on the bar line is finished and is not
        // carried on. The notes go into a list of their own because `carried` is still being read.
        for (const TCarriedVoice::TNote &note : carried)
            if (note.End > E - P)
                soundingOn.push_back(note);
        for (int i = part->Notes->LowerBound(S - P); i < part->Notes->Count(); ++i) {
            TMidiCounter &counter = *part->Notes->Counter(i);
            if (counter.Tick + P >= E)
                break;
            FeedBarEvents(notes, track, counter, voice, P);
            // Started takes the notes of the part whatever their voice. The staff's first voice
            // list therefore finds them for the lists that follow, and the carry functions sort
            // out the voices later.
            for (int m = 0; m < counter.Msgs.Count() && !work.StartedKnown; ++m) {
                const TMidiMsg &msg = *counter.Msgs.Msg(m);
                int32_t offTick = 0;
                if (IsNoteOn(msg) && NoteStartingAt(*part->Notes, counter.Tick, msg.Data1, offTick) &&
                    offTick > E - P)
                    work.Started.push_back({counter.Tick, offTick, msg.Data1});
            }
        }
        work.StartedKnown = true;
        soundingOn.insert(soundingOn.end(), work.Started.begin(), work.Started.end());

        // The new list has to be in the carry before CarryNotesOut runs, which reads it from
        // there.
        carried = std::move(soundingOn);
        carry.AfterSongBar = songBar;
        carry.Part = part;
        if (!carried.empty()) {
            // The last tick of the bar; E itself already belongs to the next bar.
            notes.LocateBeat(E - 1);
            CarryNotesOut(notes, track, staffIndex, voice, P);
        }
    } else {
        carried.clear();
    }

    notes.CloseBar(section, track.SingleNote);
    // Taken after CloseBar, when the end ticks are final; an item that fills the bar ends at E -
    // 1. The next bar uses these keys when it stands on another line and cannot look at this bar
    // directly.
    carry.TiedOut.clear();
    for (int i = 0; i < notes.Count(); ++i) {
        const TNoteItem &item = *notes.NoteItem(i);
        if (item.EndTick == E - 1 && item.HasFlag(nfTiedToNext) && !item.HasFlag(nfHidden))
            carry.TiedOut.push_back(item.Key);
    }
    SpellBarChords(notes, track, staffIndex, songBar, work.FirstOnLine);

    int32_t shortening = 0;
    if (setup_.Schluss && section && scoreBar == setup_.ScoreBarCount) {
        int32_t unit;
        switch (section->Schlusse) {
        case 0: unit = setup_.Ticks().Sixteenth; break;
        case 1: unit = setup_.Ticks().EighthTriplet; break;
        case 2: unit = setup_.Ticks().Eighth; break;
        default: unit = setup_.Ticks().Quarter; break;
        }
        // With three quarters as count and unit in a 4/4 bar of 1536 ticks the shortening is 1152
        // and the bar keeps 384. A value below zero or longer than the bar is set to 0, so the bar
        // keeps its full length. Each staff starts from the signature's E, so the shortening does
        // not add up from staff to staff.
        shortening = section->Schlussn * unit;
        if (shortening > E - S || shortening < 0)
            shortening = 0;
        barInfo.Length = E - S - shortening;
        notes.FillRestsTo(setup_.Schluss, E - shortening, section);
    } else {
        notes.WriteShortNoteAsBeat(E);
        notes.FillRestsTo(0, E, section);
    }
}

// `from`, `to` and the result are song ticks, with `to` left out of the search. INT32_MAX means
// that the voice strikes nothing there; passed as `to`, it searches to the part's end.
int32_t TBarBuilder::NextVoiceOnset(const TNoteCounterColl &partNotes, int32_t partStart,
                                    const TPrintTrackObject &track, const TVoiceList &voice, int32_t from,
                                    int32_t to) const
{
    for (int i = partNotes.LowerBound(from - partStart); i < partNotes.Count(); ++i) {
        const TMidiCounter &counter = *partNotes.Counter(i);
        if (counter.Tick + partStart >= to)
            break;
        for (int m = 0; m < counter.Msgs.Count(); ++m) {
            const TMidiMsg &msg = *counter.Msgs.Msg(m);
            if (IsNoteOn(msg) && VoiceMatches(msg.GetVoice(setup_.ArrangementNr), voice.Voice, voice.Loose) &&
                setup_.DrumNoteMapped(track, msg.Data1))
                return counter.Tick + partStart;
        }
    }
    return INT32_MAX;
}

// A staff without separate voices counts the next note-on of the whole part, one with voices the
// next of its own. INT32_MAX is turned into the -1 of NextOnsetAfter, and a strike on the bar line
// gives 0.
int32_t TBarBuilder::TieOnsetAfter(const TNoteCounterColl &partNotes, int32_t partStart,
                                   const TPrintTrackObject &track, const TVoiceList &voice, int32_t barLine) const
{
    if (!track.Voices)
        return NextOnsetAfter(partNotes, barLine - partStart);
    const int32_t onset = NextVoiceOnset(partNotes, partStart, track, voice, barLine, INT32_MAX);
    return onset == INT32_MAX ? -1 : onset - barLine;
}

// Two things must hold: the voice strikes about the bar line, and then nothing more until a
// sixteenth before the note's end. With a whole note of 1536 ticks, a note from 768 to 2000 over
// the bar line at 1536 needs a strike from 1488 to before 1560 and none from 1560 to before 1904.
// A strike at 1800 makes it false, and the note may be tied.
bool TBarBuilder::RungOverBarLine(const TNoteCounterColl &partNotes, int32_t partStart, const TPrintTrackObject &track,
                                  const TVoiceList &voice, int32_t barLine, int32_t start, int32_t end) const
{
    const int32_t after = barLine + std::max<int32_t>(setup_.Ticks().SixtyFourth, 1);
    // `start + 1` keeps the strike of the note itself out of the search when it began just before
    // the bar line.
    if (NextVoiceOnset(partNotes, partStart, track, voice, std::max(barLine - setup_.Ticks().ThirtySecond, start + 1),
                       after) == INT32_MAX)
        return false;
    return NextVoiceOnset(partNotes, partStart, track, voice, after, end - setup_.Ticks().Sixteenth) == INT32_MAX;
}

// Writes the messages of one tick into the voice's bar. It is called for the bar's ticks in rising
// order, so a note-off meets the items its note-on opened earlier. Drum staves ignore note-offs
// and get their ends from EndDrumHits once the tick's hits are all in.
void TBarBuilder::FeedBarEvents(TBarNotes &bar, const TPrintTrackObject &track, TMidiCounter &counter,
                               const TVoiceList &voice, int32_t partStart)
{
    TNoteCounterColl &partNotes = *bar.PartNotes;
    TPrintSectionData *section = setup_.Score ? setup_.Score->PrintSection.get() : nullptr;
    const int32_t t = counter.Tick + partStart;
    const bool bySource = track.KeyType == 8 || track.KeyType == 12;
    // A hit on a drum staff is written to the next hit of its voice, at most
    // to the end of its beat, whatever its sounding length: its note-off
    // plays no part.
    const bool drum = track.KeyType == 8;
    bool hit = false;
    // Another note of the open note's chord sounds past this tick.
    auto ChordPartnerSounds = [&](const TNoteItem &open) {
        // A partner started at the same tick, is shown, and has an end tick of 0, which marks it
        // as still open. Its own note-off is looked up in the part, so the answer does not depend
        // on the order of messages.
        for (int i = 0; i < bar.Count(); ++i) {
            const TNoteItem &item = *bar.NoteItem(i);
            if (&item == &open || item.Tick != open.Tick || item.EndTick != 0 || !item.Source ||
                item.HasFlag(nfHidden) || item.HasFlag(nfNoHitTest))
                continue;
            int32_t offTick = 0;
            if (NoteStartingAt(partNotes, item.SourceTick - partStart, item.Source->Data1, offTick) &&
                offTick + partStart > t)
                return true;
        }
        return false;
    };
    // Note-offs first: a note ending where another starts closes before it.
    for (int pass = 0; pass < 2; ++pass)
        for (int m = 0; m < counter.Msgs.Count(); ++m) {
            TMidiMsg &msg = *counter.Msgs.Msg(m);
            const bool off = IsNoteOff(msg);
            // The first pass takes the note-offs, the second the note-ons; other messages match
            // neither.
            if (off != (pass == 0) || (!off && !IsNoteOn(msg)))
                continue;
            if (!setup_.DrumNoteMapped(track, msg.Data1))
                continue;
            if (off && drum)
                continue;
            if (off) {
                // A note-off belongs to this voice when its note is open here.
                TNoteItem *open = nullptr;
                // Where the staff maps its keys, the open item may carry another key than the
                // message. FindOpenItem gives that key back, and NoteOff is then called with it.
                uint8_t shownKey = msg.Data1;
                if (!bar.FindOpenItem(t, msg.Data1, bySource, open, &shownKey))
                    continue;
                // A chord ends with the last of its notes: one voice shows
                // it as long as any of them sounds.
                if (!bySource && open && ChordPartnerSounds(*open))
                    continue;
                // The outer minimum turns the INT32_MAX of a voice with no further strike into the
                // bar's end.
                const int32_t nextNote =
                    std::min(NextVoiceOnset(partNotes, partStart, track, voice, t, bar.BarEnd), bar.BarEnd);
                bar.LocateBeat(t);
                bar.NoteOff(t, true, true, true, bySource ? shownKey : msg.Data1, section, track.SingleNote,
                            nextNote);
                continue;
            }
            if (!VoiceMatches(msg.GetVoice(setup_.ArrangementNr), voice.Voice, voice.Loose))
                continue;
            uint8_t head = 0;
            const uint8_t key = MappedKey(track, msg.Data1, &msg, head);
            if (key == NotShown)
                continue;
            bar.LocateBeat(t);
            int32_t offTick = 0;
            // Such a note is in the list of notes sounding on, and CarryNotesIn writes it at the
            // next bar line, where it finds no item for it in this bar. A note that ends by the
            // bar line would appear nowhere if it were left out here, so it is still written.
            if (bar.QuantizeStart(t) >= bar.BarEnd && NoteStartingAt(partNotes, counter.Tick, msg.Data1, offTick) &&
                offTick + partStart > bar.BarEnd)
                continue;   // snapped onto the bar line and sounding on: the next bar writes it
            bar.NoteOn(key, t, &msg, head, setup_.ArrangementNr, section, track.SingleNote);
            hit = true;
        }
    if (!hit || !drum)
        return;
    // Done once for the tick, so hits struck together end together. The search begins one tick
    // later, which leaves out the hits just written.
    EndDrumHits(bar, track, counter.Tick + 1, bar.QuantizeStart(t), voice, partStart);
}

// `from` is a part tick, `start` a song tick. With beats of 384 ticks, a hit at 96 ends at 384, or
// at 192 if the voice's next shown hit snaps to 192.
void TBarBuilder::EndDrumHits(TBarNotes &bar, const TPrintTrackObject &track, int32_t from, int32_t start,
                              const TVoiceList &voice, int32_t partStart)
{
    const TNoteCounterColl &partNotes = *bar.PartNotes;
    TPrintSectionData *section = setup_.Score ? setup_.Score->PrintSection.get() : nullptr;
    const int beat = bar.BeatIndexOf(start);
    int32_t end = std::min(bar.BarEnd, bar.BeatStartOf(beat) + bar.BeatLengthOf(beat));
    // Without this a start at or after the end of its beat would give a hit of no length or less.
    if (end <= start)
        end = bar.BarEnd;
    for (int i = partNotes.LowerBound(from); i < partNotes.Count(); ++i) {
        const TMidiCounter &next = *partNotes.Counter(i);
        if (next.Tick + partStart >= end)
            break;
        bool starts = false;
        for (int m = 0; m < next.Msgs.Count() && !starts; ++m) {
            const TMidiMsg &msg = *next.Msgs.Msg(m);
            starts = IsNoteOn(msg) && VoiceMatches(msg.GetVoice(setup_.ArrangementNr), voice.Voice, voice.Loose) &&
                     setup_.DrumNoteMapped(track, msg.Data1) && track.MapNotationKey(msg.Data1) != NotShown;
        }
        // A hit that snaps to the same start belongs to the same chord and does not end it; the
        // search goes on to the next tick.
        if (starts && bar.QuantizeStart(next.Tick + partStart) > start) {
            end = std::min(end, bar.QuantizeStart(next.Tick + partStart));
            break;
        }
    }
    bar.LocateBeat(start);
    bar.NoteOff(end, false, false, false, 0, section, track.SingleNote);
}

// Writes the notes that sound into the bar, each in one of three ways: as a new note at the bar
// line if the bar before left it out, as a piece tied from before, or not at all. The result tells
// whether a tie mark in the bar before was cleared, which matters to TakeStaffBar when that bar is
// taken alone.
bool TBarBuilder::CarryNotesIn(TBarNotes &bar, TPageLineTrackObject &staff, int staffIndex, int barIndex,
                              const TVoiceList &voice, int32_t partStart)
{
    bool cleared = false;
    TPrintTrackObject &track = *staff.PrintTrack;
    TNoteCounterColl &partNotes = *bar.PartNotes;
    TPrintSectionData *section = setup_.Score ? setup_.Score->PrintSection.get() : nullptr;
    const int32_t S = bar.BarStart;
    const int32_t nextOnset = TieOnsetAfter(partNotes, partStart, track, voice, S);
    for (const TCarriedVoice::TNote &note : carried_.find({staffIndex, voice.List})->second.Notes) {
        int32_t offTick = 0;
        TMidiMsg *on = NoteStartingAt(partNotes, note.Start, note.Key, offTick);
        const bool found = on != nullptr;
        if (found && !VoiceMatches(on->GetVoice(setup_.ArrangementNr), voice.Voice, voice.Loose))
            continue;
        if (!setup_.DrumNoteMapped(track, note.Key))
            continue;
        uint8_t head = 0;
        const uint8_t key = MappedKey(track, note.Key, on, head);
        if (key == NotShown)
            continue;
        const int32_t start = note.Start + partStart, end = note.End + partStart;
        // A note the previous bar left out starts at this bar line.
        const TBarNotes *previous = VoiceBar(staff, voice.List, barIndex - 1);
        // Where the bar before is on this line, its items show whether it wrote the note. At the
        // start of a line there is no such bar to ask, and the note's distance from the bar line
        // decides.
        const bool leftToThisBar =
            previous ? found && !HasItemFrom(*previous, on) : StartsOnNextBarLine(start, end, S);
        if (leftToThisBar) {
            bar.AddPiece(key, S, section, head, on, nfNoteStart, 0, start);
            // A hit struck just before the bar line is written as the hits
            // at the bar line are: to the voice's next hit or its beat's end.
            if (track.KeyType == 8)
                EndDrumHits(bar, track, note.Start + 1, S, voice, partStart);
            continue;
        }
        // The note-on is not at the stored place, so the piece is added without a source message
        // and as tied from before.
        if (!found) {
            bar.AddPiece(key, S, section, head, nullptr, uint16_t(nfTiedFromPrevious | nfCarriedOver), 0, start);
            continue;
        }
        // A tie arrives only where the bar before lets one leave; that bar
        // may end the line before.
        const TCarriedVoice &carry = carried_.find({staffIndex, voice.List})->second;
        const bool leftTied = previous ? previous->LeavesTie(key)
                                       : !carry.TiedOutKnown || std::find(carry.TiedOut.begin(), carry.TiedOut.end(),
                                                                          key) != carry.TiedOut.end();
        // A note that only rings on over the one the voice strikes at the bar
        // line, ending by the voice's note after that, is not held over.
        if (leftTied && setup_.RenderContext().Values.TieCrossesBarLine(end - S, nextOnset) &&
            !RungOverBarLine(partNotes, partStart, track, voice, S, start, end)) {
            bar.AddPiece(key, S, section, head, on, uint16_t(nfTiedFromPrevious | nfCarriedOver), 0, start);
        } else if (TBarNotes *before = VoiceBar(staff, voice.List, barIndex - 1)) {
            // The note is not written here, so a tie leaving the bar before would lead to nothing.
            // At the start of a line VoiceBar gives null, and there is no mark within reach to
            // clear.
            before->ClearTieMark(start, key);
            cleared = true;
        }
    }
    return cleared;
}

// Closes at the bar's end the notes that sound past it and marks the ties that leave. It goes
// through the carry's new list, which holds the notes of the part, so voice and drum map are
// tested again for each.
void TBarBuilder::CarryNotesOut(TBarNotes &bar, const TPrintTrackObject &track, int staffIndex,
                               const TVoiceList &voice, int32_t partStart)
{
    // A drum hit never ties: it ends at its beat or its bar line.
    if (track.KeyType == 8)
        return;
    TNoteCounterColl &partNotes = *bar.PartNotes;
    TPrintSectionData *section = setup_.Score ? setup_.Score->PrintSection.get() : nullptr;
    const int32_t E = bar.BarEnd;
    const int32_t nextOnset = TieOnsetAfter(partNotes, partStart, track, voice, E);
    const bool lastBar = setup_.ScoreBarCount > 0 && bar.ScoreBarNumber >= setup_.ScoreBarCount;
    for (const TCarriedVoice::TNote &note : carried_.find({staffIndex, voice.List})->second.Notes) {
        int32_t offTick = 0;
        TMidiMsg *on = NoteStartingAt(partNotes, note.Start, note.Key, offTick);
        if (on && !VoiceMatches(on->GetVoice(setup_.ArrangementNr), voice.Voice, voice.Loose))
            continue;
        if (!setup_.DrumNoteMapped(track, note.Key))
            continue;
        uint8_t head = 0;
        const uint8_t key = MappedKey(track, note.Key, on, head);
        if (key == NotShown)
            continue;
        // Ringing on over the note the voice strikes at the bar line only, or
        // less than an eighth over the score's end: it ends there.
        const auto struck = [&] {
            return (lastBar && note.End + partStart - E < setup_.Ticks().Eighth) ||
                   RungOverBarLine(partNotes, partStart, track, voice, E, note.Start + partStart,
                                   note.End + partStart);
        };
        TNoteItem *open = nullptr;
        if (!bar.FindOpenItem(E, key, false, open)) {
            // Closed at the bar end with the notes it started with, it still
            // sounds on: the tie leaves by the same rule by which it arrives.
            if (on && setup_.RenderContext().Values.TieCrossesBarLine(note.End + partStart - E, nextOnset) &&
                !struck())
                for (int i = 0; i < bar.Count(); ++i) {
                    TNoteItem &piece = *bar.NoteItem(i);
                    if (piece.Source == on && piece.Key == key && piece.EndTick == E - 1 && !piece.HasFlag(nfHidden))
                        piece.Flags |= nfTiedToNext;
                }
            continue;
        }
        bar.CloseNote(key, struck() ? E : note.End + partStart, true, track.SingleNote, section, nfNoteStart, false,
                      nextOnset);
    }
}

namespace {

// The note count of a track's parts.
int64_t TrackNoteCount(const TTrackHeader &header)
{
    // This counts the tick entries of the collections, not the note-ons: a chord struck on one
    // tick adds one. It serves as a quick sign of change, and an edit that only alters a pitch
    // leaves it the same.
    int64_t count = 0;
    for (int p = 0; header.Parts && p < header.Parts->Count(); ++p)
        count += header.Parts->Part(p)->Notes ? header.Parts->Part(p)->Notes->Count() : 0;
    return count;
}

// The onsets two sorted lists share.
int64_t SharedOnsets(std::vector<int64_t>::const_iterator a, std::vector<int64_t>::const_iterator aEnd,
                     std::vector<int64_t>::const_iterator b, std::vector<int64_t>::const_iterator bEnd)
{
    // Both lists must be sorted and free of duplicates, as SortOnsets leaves them. From 12, 24, 31
    // and 24, 30, 31 the result is 2, in one walk over both.
    int64_t shared = 0;
    while (a != aEnd && b != bEnd) {
        if (*a < *b) {
            ++a;
        } else if (*b < *a) {
            ++b;
        } else {
            ++shared, ++a, ++b;
        }
    }
    return shared;
}

// Whether two tracks play one line: half or more of the note-ons of the one
// with fewer start with a note of the same pitch class (in any octave) in
// the other.
bool PlayOneLine(int64_t shared, size_t a, size_t b)
{
    // Too few notes to call a line.
    constexpr size_t LineNotes = 8;
    // Of 20 and 50 onsets, 10 shared are enough; if one track has 7, the answer is no however many
    // are shared.
    const size_t fewer = std::min(a, b);
    return fewer >= LineNotes && 2 * shared >= int64_t(fewer);
}

// Adds the note-ons of the track's parts from song tick from to before tick
// to, as tick and pitch class.
void AddTrackOnsets(const TTrackHeader &header, int64_t from, int64_t to, std::vector<int64_t> &onsets)
{
    for (int p = 0; header.Parts && p < header.Parts->Count(); ++p) {
        const TPart &part = *header.Parts->Part(p);
        if (!part.Notes)
            continue;
        // The start is brought into the 32-bit range of note ticks, because TrackOnsets passes
        // limits far outside it to get the whole track.
        const int64_t first = std::clamp<int64_t>(from - part.PartStart, INT32_MIN, INT32_MAX);
        part.Notes->WalkForward(part.Notes->LowerBound(int32_t(first)), part.Notes->Count(),
                                [&](int, const TMidiCounter &counter) {
                                    const int64_t tick = int64_t(part.PartStart) + counter.Tick;
                                    if (tick >= to)
                                        return false;
                                    // Tick 100 with key 64 becomes 100 * 12 + 4 = 1204. Sorted by
                                    // this number the onsets are in tick order, and the ticks from
                                    // a to before b take up the values from a * 12 to before b *
                                    // 12.
                                    for (int m = 0, n = counter.Msgs.Count(); m < n; ++m)
                                        if (const TMidiMsg &msg = *counter.Msgs.Msg(m); IsNoteOn(msg))
                                            onsets.push_back(tick * 12 + msg.Data1 % 12);
                                    return true;
                                });
    }
}

void SortOnsets(std::vector<int64_t> &onsets)
{
    // Octaves struck together give the same number, such as keys 60 and 72 on tick 100, and are
    // left as one onset.
    std::sort(onsets.begin(), onsets.end());
    onsets.erase(std::unique(onsets.begin(), onsets.end()), onsets.end());
}

}   // namespace

// Kept onsets are used while song and note count agree; otherwise they are taken from the track
// again. LinePartners holds two of these references at once, so the table has to keep its entries
// in place when another track is added.
const std::vector<int64_t> &TBarBuilder::TrackOnsets(int32_t trackNr, const TTrackHeader &header, int64_t notes)
{
    TTrackOnsets &kept = trackOnsets_[trackNr];
    if (kept.Song == setup_.Song && kept.Notes == notes)
        return kept.Onsets;
    kept.Song = setup_.Song;
    kept.Notes = notes;
    kept.Onsets.clear();
    kept.Parts.clear();
    for (int p = 0; header.Parts && p < header.Parts->Count(); ++p) {
        const TPart &part = *header.Parts->Part(p);
        kept.Parts.emplace_back(part.Notes.get(), part.PartStart, part.PartEnd);
    }
    // The limits stand for no limit. They are cut down by 24 so that a part's start can be
    // subtracted without 64-bit overflow.
    AddTrackOnsets(header, INT64_MIN / 24, INT64_MAX / 24, kept.Onsets);
    SortOnsets(kept.Onsets);
    return kept.Onsets;
}

// Brings a track's onsets up to an edit between two song ticks, `to` left out, and adjusts the
// shared counts with the other tracks instead of comparing whole tracks again. It needs the onsets
// from before the edit; without them it does nothing, and they are taken afresh when next asked
// for.
void TBarBuilder::TrackNotesChanged(int32_t trackNr, int32_t from, int32_t to)
{
    const TTrackHeader *header = setup_.Song ? setup_.Song->Track(trackNr) : nullptr;
    const auto kept = trackOnsets_.find(trackNr);
    if (!header || kept == trackOnsets_.end() || kept->second.Song != setup_.Song || kept->second.Notes < 0)
        return;
    TTrackOnsets &track = kept->second;
    // Parts added, removed or moved: the onsets are taken afresh.
    bool sameParts = header->Parts && size_t(header->Parts->Count()) == track.Parts.size();
    for (int p = 0; sameParts && p < header->Parts->Count(); ++p) {
        const TPart &part = *header->Parts->Part(p);
        sameParts = track.Parts[size_t(p)] ==
                    std::tuple<const void *, int32_t, int32_t>(part.Notes.get(), part.PartStart, part.PartEnd);
    }
    if (!sameParts || from >= to) {
        ForgetTrackOnsets(trackNr);
        return;
    }
    std::vector<int64_t> &onsets = track.Onsets;
    // Ticks 100 to before 200 are the values 1200 to 2399, so two searches find the old onsets of
    // the stretch.
    const int64_t low = int64_t(from) * 12, high = int64_t(to) * 12;
    const auto oldFrom = std::lower_bound(onsets.begin(), onsets.end(), low);
    const auto oldTo = std::lower_bound(oldFrom, onsets.end(), high);
    std::vector<int64_t> now;
    AddTrackOnsets(*header, from, to, now);
    SortOnsets(now);
    // The pairs of the track: what they share outside the stretch stays.
    TLineGroups &groups = lineGroups_;
    const size_t row = size_t(TTapeSong::TrackCount) + 1;
    const bool counted = groups.Song == setup_.Song && groups.Shared.size() == row * row &&
                         groups.Plays.size() == row * row && size_t(trackNr) < row;
    const size_t sizeNow = onsets.size() - size_t(oldTo - oldFrom) + now.size();
    for (size_t other = 1; counted && other < row; ++other) {
        if (other == size_t(trackNr))
            continue;
        // A pair is stored once, under the smaller track number first: tracks 2 and 5 stand at 2 *
        // row + 5 whichever of them changed.
        const size_t pair = std::min(size_t(trackNr), other) * row + std::max(size_t(trackNr), other);
        int64_t &shared = groups.Shared[pair];
        const auto partner = trackOnsets_.find(int32_t(other));
        // A partner whose onsets are missing or out of date gives no basis for the sum. The -1
        // makes LinePartners compare the pair in full.
        if (shared < 0 || partner == trackOnsets_.end() || partner->second.Song != setup_.Song ||
            partner->second.Notes < 0 || partner->second.Notes != groups.Notes[other]) {
            shared = -1;
            groups.Plays[pair] = -1;
            continue;
        }
        const std::vector<int64_t> &theirs = partner->second.Onsets;
        const auto theirFrom = std::lower_bound(theirs.begin(), theirs.end(), low);
        const auto theirTo = std::lower_bound(theirFrom, theirs.end(), high);
        // Adds what the new stretch shares with the partner and takes off what the old one shared.
        // This has to come before the onsets are replaced, as oldFrom and oldTo point into the old
        // list.
        shared += SharedOnsets(now.begin(), now.end(), theirFrom, theirTo) -
                  SharedOnsets(oldFrom, oldTo, theirFrom, theirTo);
        groups.Plays[pair] = PlayOneLine(shared, sizeNow, theirs.size()) ? 1 : 0;
    }
    // Kept as a number, because erasing and inserting make the iterators invalid.
    const std::ptrdiff_t at = oldFrom - onsets.begin();
    onsets.erase(oldFrom, oldTo);
    onsets.insert(onsets.begin() + at, now.begin(), now.end());
    // The new count makes TrackOnsets accept the list as current, and the mark keeps
    // RefreshKeyEstimates from dropping it.
    track.Notes = TrackNoteCount(*header);
    track.Updated = true;
    if (counted && size_t(trackNr) < groups.Notes.size() && groups.Notes[size_t(trackNr)] >= 0) {
        // Channel 9 counts as 0 here as in LinePartners, so the comparison of note counts there
        // agrees. Regroup makes it form the groups again from the pairs already known.
        groups.Notes[size_t(trackNr)] = header->MidiChannel != 9 ? track.Notes : 0;
        groups.Regroup = true;
    } else if (size_t(trackNr) < groups.Notes.size()) {
        groups.Notes[size_t(trackNr)] = -1;
    }
}

// Returns the other tracks in the track's group. Groups are joined through shared partners: if 1
// and 2 play one line, and 2 and 3 do, then 1 and 3 are partners without being compared. A track
// without notes, or a number out of range, is in group 0 and has none.
std::vector<int32_t> TBarBuilder::LinePartners(int32_t trackNr)
{
    // Drums play no line a key spells.
    constexpr uint8_t DrumsChannel = 9;
    const int tracks = TTapeSong::TrackCount;
    const size_t row = size_t(tracks) + 1;
    std::vector<int64_t> notes(row, 0);
    for (int t = 1; t <= tracks; ++t)
        if (const TTrackHeader *track = setup_.Song->Track(t);
            track && track->Parts && track->MidiChannel != DrumsChannel)
            notes[size_t(t)] = TrackNoteCount(*track);
    TLineGroups &groups = lineGroups_;
    if (groups.Song != setup_.Song || groups.Notes != notes || groups.Regroup) {
        // Only the pairs of a track whose notes changed are compared again.
        std::vector<int8_t> plays = std::move(groups.Plays);
        std::vector<int64_t> shared = std::move(groups.Shared);
        if (groups.Song != setup_.Song || groups.Notes.size() != row || plays.size() != row * row ||
            shared.size() != row * row) {
            plays.assign(row * row, -1);
            shared.assign(row * row, -1);
        } else {
            for (size_t t = 1; t < row; ++t)
                if (groups.Notes[t] != notes[t])
                    for (size_t other = 0; other < row; ++other) {
                        const size_t pair = std::min(t, other) * row + std::max(t, other);
                        plays[pair] = -1;
                        shared[pair] = -1;
                    }
        }
        groups = {setup_.Song, notes, std::vector<int32_t>(row, 0), std::move(plays), std::move(shared), false};
        // Each pair that plays one line joins its groups.
        std::vector<int32_t> root(row);
        for (int t = 0; t <= tracks; ++t)
            root[size_t(t)] = t;
        const auto find = [&](int32_t t) {
            // Follows the links to the group's root and shortens them on the way: with 4 leading
            // to 3 and 3 to 2, a search from 4 leaves 4 leading straight to 2.
            while (root[size_t(t)] != t)
                t = root[size_t(t)] = root[size_t(root[size_t(t)])];
            return t;
        };
        const auto playOneLine = [&](int a, int b) {
            const size_t pair = size_t(a) * row + size_t(b);
            int8_t &known = groups.Plays[pair];
            // Below zero the pair has not been compared since its notes changed; 0 and 1 are kept
            // answers.
            if (known < 0) {
                const std::vector<int64_t> &x = TrackOnsets(a, *setup_.Song->Track(a), notes[size_t(a)]);
                const std::vector<int64_t> &y = TrackOnsets(b, *setup_.Song->Track(b), notes[size_t(b)]);
                groups.Shared[pair] = SharedOnsets(x.begin(), x.end(), y.begin(), y.end());
                known = PlayOneLine(groups.Shared[pair], x.size(), y.size()) ? 1 : 0;
            }
            return known == 1;
        };
        // Tracks already in one group are not compared, since the answer could not change the
        // grouping.
        for (int a = 1; a <= tracks; ++a)
            for (int b = a + 1; notes[size_t(a)] > 0 && b <= tracks; ++b)
                if (notes[size_t(b)] > 0 && find(a) != find(b) && playOneLine(a, b))
                    root[size_t(find(b))] = find(a);
        for (int t = 1; t <= tracks; ++t)
            if (notes[size_t(t)] > 0)
                groups.Group[size_t(t)] = find(t);
    }
    std::vector<int32_t> partners;
    const int32_t group = trackNr >= 1 && trackNr <= tracks ? groups.Group[size_t(trackNr)] : 0;
    for (int t = 1; group != 0 && t <= tracks; ++t)
        if (t != trackNr && groups.Group[size_t(t)] == group)
            partners.push_back(t);
    return partners;
}

void TBarBuilder::ForgetTrackOnsets(int32_t trackNr)
{
    trackOnsets_.erase(trackNr);
    // No track has -1 notes, so the next LinePartners finds a difference and compares this track's
    // pairs anew.
    if (trackNr >= 1 && size_t(trackNr) < lineGroups_.Notes.size())
        lineGroups_.Notes[size_t(trackNr)] = -1;
}

// Adds up the pitch classes of the track and its line partners and estimates a key from them. The
// partners are stored with the result, so that RefreshKeyEstimates can tell when a change to one
// of them concerns this track too.
TBarBuilder::TKeyEstimate TBarBuilder::EstimateTrackKey(int32_t trackNr, const TTrackHeader &header)
{
    TKeyEstimate estimate{setup_.Song, TrackNoteCount(header), -1, LinePartners(trackNr)};
    // Each track of a line group weighs its pitch classes by its share of
    // its note-ons, so that one playing the line and much alone besides does
    // not outweigh the others. One track alone keeps its counts.
    std::array<double, 12> weights{};
    const auto weighTrack = [&](const TTrackHeader &track, bool shares) {
        TKeyCounts notes{};   // counted as integers: the weights are the same sums of ones
        int64_t total = 0;
        // Parts is used without a check: the callers test it for the track itself, and a partner
        // has a note count above zero.
        for (int p = 0; p < track.Parts->Count(); ++p)
            if (const TPart &part = *track.Parts->Part(p); part.Notes) {
                const TKeyCounts counts = PartKeyCounts(*part.Notes);
                for (size_t k = 0; k < 12; ++k)
                    notes[k] += counts[k], total += counts[k];
            }
        // A track with 10 of its 40 note-ons on one pitch class adds 0.25 there within a group,
        // and 10 when it stands alone. A track with no note-ons adds zeros, and the test of the
        // total avoids a division by zero.
        for (size_t k = 0; k < 12; ++k)
            weights[k] += shares && total > 0 ? double(notes[k]) / double(total) : double(notes[k]);
    };
    // The group's tracks count alike, so that a doubled line is spelt alike
    // on every staff.
    weighTrack(header, !estimate.With.empty());
    for (const int32_t other : estimate.With)
        weighTrack(*setup_.Song->Track(other), true);
    estimate.Key = EstimateKey(weights);
    return estimate;
}

// Gives an estimated key only for a song whose key map has at most one entry and key 0 at bar 1;
// otherwise, and on staves that keep their keys, it returns -1.
int32_t TBarBuilder::EstimatedSpellingKey(const TPrintTrackObject &track)
{
    if (!setup_.Song || !setup_.Keys || setup_.Keys->Count() > 1 || setup_.Keys->KeyAtBar(1) != 0 ||
        StaffTypeKeepsKeys(track.KeyType))
        return -1;
    const TTrackHeader *header = setup_.Song->Track(track.TrackNr);
    if (!header || !header->Parts)
        return -1;
    // Within one layout the count of note ticks tells an estimate still
    // holds; an edit that keeps it is caught by RefreshKeyEstimates.
    const int64_t count = TrackNoteCount(*header);
    auto found = keyEstimates_.find(track.TrackNr);
    if (found == keyEstimates_.end())
        found = keyEstimates_.emplace(track.TrackNr, TKeyEstimate{}).first;
    TKeyEstimate &estimate = found->second;
    // The estimate belongs to the untransposed track, so staves showing the same track share it
    // and transpose it for themselves below.
    if (estimate.Song != setup_.Song || estimate.Notes != count)
        estimate = EstimateTrackKey(track.TrackNr, *header);
    if (estimate.Key < 0)
        return -1;
    // The remainder is brought into 0 to 11, because in C++ it keeps the sign: a transposition by
    // -3 gives (-3 + 12) % 12 = 9.
    return TransposeKey(estimate.Key, ((track.Transpose % 12) + 12) % 12, track.Enharm);
}

// Makes the kept estimates again for the listed tracks, or for all when `tracks` is null, and
// tells whether a key came out differently. Track numbers are added to `movedTracks`, which is not
// emptied first.
bool TBarBuilder::RefreshKeyEstimates(const std::vector<int32_t> *tracks, std::vector<int32_t> *movedTracks)
{
    bool moved = false;
    const auto listed = [&](int32_t trackNr) {
        return !tracks || std::find(tracks->begin(), tracks->end(), trackNr) != tracks->end();
    };
    // A changed track's onsets are taken again, also where its note count
    // stayed as it was, unless brought up to the change in place.
    if (tracks)
        for (const int32_t trackNr : *tracks)
            if (const auto kept = trackOnsets_.find(trackNr); kept == trackOnsets_.end() || !kept->second.Updated)
                ForgetTrackOnsets(trackNr);
    // The mark holds for one refresh. If it stayed, a later change that was not brought up in
    // place would find old onsets kept.
    for (auto &[trackNr, onsets] : trackOnsets_)
        onsets.Updated = false;
    for (auto &[trackNr, estimate] : keyEstimates_) {
        // A track that plays the line of a changed one is estimated again too.
        if (estimate.Song != setup_.Song ||
            (!listed(trackNr) && std::none_of(estimate.With.begin(), estimate.With.end(), listed)))
            continue;
        const TTrackHeader *header = setup_.Song ? setup_.Song->Track(trackNr) : nullptr;
        if (!header || !header->Parts)
            continue;
        TKeyEstimate now = EstimateTrackKey(trackNr, *header);
        if (now.Key != estimate.Key && movedTracks)
            movedTracks->push_back(trackNr);
        moved = moved || now.Key != estimate.Key;
        estimate = std::move(now);
    }
    return moved;
}

// Gathers neighbouring items of one tick into a chord and spells the chords in bar order, handing
// the working accidentals on from one to the next. It relies on the items standing in tick order.
void TBarBuilder::SpellBarChords(TBarNotes &bar, const TPrintTrackObject &track, int staffIndex, int32_t songBar,
                                 bool firstOnLine)
{
    TChordSlots &chord = ChordSlots(staffIndex);
    TSpellingContext context;
    context.StaffType = track.KeyType;
    context.NoSign = track.NoSign;
    context.AbsTrans = track.AbsTrans;
    context.StaffKey = setup_.StaffKeyAtBar(track, songBar);
    context.SpellingKey = EstimatedSpellingKey(track);
    context.FirstBarOfLine = firstOnLine;
    context.Part = setup_.ArrangementNr;
    context.Layout = track.HarmonicaLayout.get();
    context.AlternateScore = track.AlternateScoreFlag() != 0;
    TKeyAccidentals &working = WorkKeys(staffIndex);
    // Notes under an octave line are written an octave from where they sound.
    const bool octaveLines = OctaveLineWithin(track, bar.BarStart, bar.BarEnd);
    const auto spell = [&] {
        // The shift is taken at the chord's first note and added to the track's own value each
        // time, so it does not build up over the bar.
        if (chord.Count > 0 && octaveLines)
            context.AbsTrans = track.AbsTrans + OctaveLineShiftAt(track, chord.Items[0]->Tick);
        if (chord.Count > 0)
            SpellChord(std::span<TNoteItem *const>(chord.Items.data(), chord.Count),
                       std::span<uint8_t>(chord.Flags.data(), chord.Count), working, context);
        chord.Reset();
    };
    chord.Reset();
    int32_t lastTick = -1;
    for (int i = 0; i < bar.Count(); ++i) {
        TNoteItem *item = bar.NoteItem(i);
        // An item that is not shown ends the chord before it and is not spelt. Its tick is
        // remembered, so shown notes that follow on the same tick gather in a chord of their own.
        if (item->HasFlag(nfHidden) || item->HasFlag(nfNoHitTest)) {
            spell();
            lastTick = item->Tick;
            continue;
        }
        if (item->Tick > lastTick) {
            spell();
            lastTick = item->Tick;
        }
        chord.Add(item);   // a chord spells its first forty notes
    }
    spell();
}

// Lists what room the notes of one voice bar need. The needs go into the staff's work entry and
// not into the bar, since this may run on a worker; AddStaffSpace passes them on later.
void TBarBuilder::RecordNoteSpace(TBarNotes &bar, std::vector<TSpaceNeed> &space, uint8_t staffType) const
{
    for (int i = 0; i < bar.Count(); ++i) {
        TNoteItem &item = *bar.NoteItem(i);
        item.CacheAttributes(setup_.ArrangementNr);
        const int32_t lastOffset = item.EndTick > item.Tick ? item.EndTick - item.Tick : 0;
        // A hidden item still reports its tick, value and length, with no accidental or head
        // shift, so its time has a place in the bar.
        if (item.HasFlag(nfHidden) || item.HasFlag(nfNoHitTest)) {
            space.push_back({item.Tick, item.ValueCode, lastOffset, 0, 0, 0, 0, 0});
            continue;
        }
        int32_t column = 0;
        // Accidentals 1 to 3 give column 1, 4 to 6 column 2 and 7 to 9 column 3; for 5 that is (5
        // - 1) / 3 + 1 = 2. Zero needs no column, and an item with another value adds no need at
        // all.
        if (item.Accidental >= 1 && item.Accidental <= 9)
            column = (item.Accidental - 1) / 3 + 1;
        else if (item.Accidental != 0)
            continue;
        if (item.HasFlag(nfContinuation) && staffType != 12)
            column = 0;
        bool flag = false;
        // Concerns a note that reaches the bar's last tick, as EndTick is the last tick it fills.
        // The item before it decides, so the first item of a bar does not get the mark.
        if (item.EndTick + 1 == bar.BarEnd && item.ValueCode > 12 && i > 0) {
            const TNoteItem &before = *bar.NoteItem(i - 1);
            flag = before.HasFlag(nfHidden) || (before.NoteAttr && before.NoteAttr->Single);
        }
        space.push_back({item.Tick, item.ValueCode, lastOffset, column, item.GetVor(), item.HeadXShift,
                         flag ? 1 : 0, 0});
    }
}

// Measures sung verses, karaoke texts and chord names one after another. Each kind fills the bar's
// text list alone and is fitted before the next begins, so that texts on different lines do not
// push each other apart.
void TBarBuilder::MeasureBarTexts(TWOX_Canvas *canvas, TPageLineObject &line)
{
    // A printer surface measures on the engine's canvas when there is one.
    TWOX_Canvas *measure = canvas && canvas->CanvasKind() == 0 && setup_.Canvas ? setup_.Canvas : canvas ? canvas : setup_.Canvas;
    if (!measure)
        return;
    TBarInfoObject &bar = *CurrentBar;
    TPrintSectionData *section = setup_.Score ? setup_.Score->PrintSection.get() : nullptr;
    if (!section)
        return;
    bool lyrics = false;
    for (int m = 0; m < line.StaffCount(); ++m) {
        const TPrintTrackObject *track = line.Staff(m)->PrintTrack;
        lyrics = lyrics || (track && track->Lyrics);
    }

    if (setup_.ViewMode != vmBandSheet)
        for (int m = 0; m < line.StaffCount(); ++m) {
            const TPrintTrackObject *track = line.Staff(m)->PrintTrack;
            if (!track || !track->Strophen)
                continue;
            const TTrackHeader *header = setup_.Song->Track(track->TrackNr);
            const TPart *part = header ? header->PartAtBar(bar.BarNumber) : nullptr;
            if (!part || !part->Lyrics || part->Lyrics->Count() == 0)
                continue;
            CurrentStaff = m;
            // The list is emptied for each verse, as the verses stand below one another and have
            // fonts of their own.
            for (int32_t verse = 1; verse <= 5; ++verse) {
                bar.Texts.ClearItems();
                measure->SetFont(section->GetLyricFontName(verse),
                                 int32_t(std::nearbyint(section->GetLyricFontHeight(verse) * setup_.TextFactor)),
                                 uint32_t(setup_.Colors[3]), section->GetLyricFontStyle(verse));
                MeasureVerses(*measure, *part->Lyrics, part->PartStart, verse, track->Brindo ? '5' : '2');
                if (bar.Texts.Count() > 0)
                    bar.FitTexts();
            }
        }

    if (lyrics && setup_.KaraokeTexts && setup_.KaraokeTexts->Count() > 0) {
        bar.Texts.ClearItems();
        measure->SetFont(section->KFontName, int32_t(std::nearbyint(section->KHigh * setup_.TextFactor)),
                         uint32_t(setup_.Colors[3]), section->KStyle);
        MeasureSongTexts(*measure, *setup_.KaraokeTexts, '2', nullptr);
        if (bar.Texts.Count() > 0)
            bar.FitTexts();
    }

    // If several staves show chords, the last one decides the transposition and spelling of the
    // chord names.
    const TPrintTrackObject *chordTrack = nullptr;
    for (int m = 0; m < line.StaffCount(); ++m) {
        const TPrintTrackObject *track = line.Staff(m)->PrintTrack;
        if (track && track->Chords)
            chordTrack = track;
    }
    if (chordTrack && setup_.ChordTexts && setup_.ChordTexts->Count() > 0) {
        bar.Texts.ClearItems();
        const int32_t size = int32_t(std::nearbyint(section->CHigh * setup_.TextFactor));
        if (setup_.ChordMusicFont)
            measure->SetFont(section->MFonts, size, uint32_t(setup_.Colors[4]), 0);
        else
            measure->SetFontDefaultCharset(section->CFontName, size, uint32_t(setup_.Colors[4]), section->CStyle);
        MeasureSongTexts(*measure, *setup_.ChordTexts, '3', chordTrack);
        if (bar.Texts.Count() > 0)
            bar.FitTexts();
    }
}

void TBarBuilder::MeasureVerses(TWOX_Canvas &canvas, const TStrCounterColl &verses, int32_t partStart, int32_t verse,
                               char kind)
{
    TBarInfoObject &bar = *CurrentBar;
    const int32_t margin = int32_t(10 * setup_.TextFactor);
    for (int i = 0; i < verses.Count(); ++i) {
        const TStrCounter &text = *verses.Entry(i);
        const int32_t tick = text.Tick + partStart;
        // Leaving the loop here relies on the verses being in tick order. MeasureSongTexts makes
        // no such demand and goes through its whole list.
        if (tick >= bar.EndTick())
            break;
        if (tick < bar.StartTick || text.GetSuffixCode() != verse)
            continue;
        const std::string syllable = text.TextBeforeCode();
        if (IsSingleBreakChar(syllable))
            continue;
        // Half of the text with its margin is reported: a syllable 40 wide at a text factor of 1
        // gives (40 + 10) / 2 = 25.
        bar.AddTextWidth(tick, (canvas.TextWidth(syllable) + margin) / 2, kind);
    }
}

void TBarBuilder::MeasureSongTexts(TWOX_Canvas &canvas, const TStrCounterColl &texts, char kind,
                                  const TPrintTrackObject *chordTrack)
{
    TBarInfoObject &bar = *CurrentBar;
    const int32_t unit = std::max<int32_t>(1, setup_.Ticks().SixtyFourth);
    const int32_t margin = int32_t((chordTrack ? 4 : 10) * setup_.TextFactor);
    for (int i = 0; i < texts.Count(); ++i) {
        const TStrCounter &text = *texts.Entry(i);
        // Ticks are rounded to the nearest sixty-fourth before the bar is tested. With 24 ticks to
        // the unit, a text at 1530 goes to 1536 and so counts to the bar that starts there.
        const int32_t tick = int32_t(std::nearbyint(double(text.Tick) / unit)) * unit;
        if (tick < bar.StartTick || tick >= bar.EndTick())
            continue;
        std::string shown;
        if (chordTrack) {
            // A text that names no chord is not shown on the chord line.
            if (!IsChordSymbolText(text.TextBeforeCode()))
                continue;
            // The transposed name is measured, since its width can differ from that of the text as
            // entered.
            shown = setup_.TransposedChordText(text.Text, text.Attributes.get(), chordTrack->AbsTrans, setup_.ChordMusicFont,
                                          setup_.ChordSharpsAt(*chordTrack, bar.BarNumber), setup_.ChordShowH);
        } else {
            shown = text.TextBeforeCode();
            if (IsSingleBreakChar(shown))
                continue;
        }
        const int32_t width = (canvas.TextWidth(shown) + margin) / 2;
        if (width > 0)
            bar.AddTextWidth(tick, width, kind);
    }
}

// The answer is kept with the list's count plus one, so the 0 of a new entry means not yet looked
// at, even for an empty list. A change that keeps the count is not noticed, so ticks must not
// change until BuildBars clears these answers.
bool TBarBuilder::SortedByTick(const TGraficCollection &list)
{
    auto &[count, sorted] = sortedLists_[&list];
    if (count != list.Count() + 1) {
        count = list.Count() + 1;
        sorted = true;
        for (int i = 1; i < list.Count() && sorted; ++i)
            sorted = list.Entry(i - 1)->Tick <= list.Entry(i)->Tick;
    }
    return sorted;
}

void TBarBuilder::ApplySymbolSpacing(TGraficCollection &list, int32_t tickOffset, bool firstScoreBar)
{
    TBarInfoObject &bar = *CurrentBar;
    // Symbols in tick order: only those from the bar's start to its end
    // tick act on it, in the same order.
    int first = 0;
    const bool sorted = SortedByTick(list);
    if (sorted) {
        int high = list.Count();
        // Finds the first symbol at or after the bar's start. An unsorted list skips this and is
        // gone through from its first entry.
        while (first < high) {
            const int middle = first + (high - first) / 2;
            if (int64_t(list.Entry(middle)->Tick) + tickOffset < bar.StartTick)
                first = middle + 1;
            else
                high = middle;
        }
    }
    for (int i = first; i < list.Count(); ++i) {
        TGraficCharCounter &symbol = *list.Entry(i);
        const int32_t tick = symbol.Tick + tickOffset;
        // A symbol exactly on the end tick is still let through, because a clef change there
        // belongs to this bar. For the other symbols the test at the end of the loop leaves that
        // tick to the next bar.
        if (sorted && int64_t(symbol.Tick) + tickOffset > bar.EndTick())
            break;
        // A clef change where a bar starts stands before its bar line, at the
        // end of the bar before (where the line starts, in its header too).
        if (symbol.Char == 157 || symbol.Char == 158) {
            if (tick == bar.StartTick)
                continue;
            if (tick == bar.EndTick()) {
                bar.AddClefChangeAtEnd();
                continue;
            }
        }
        if (tick >= bar.StartTick && tick < bar.EndTick())
            bar.ApplySpacingSymbol(symbol, firstScoreBar, false);
    }
}
