/*
 * Edits the bars, marks and chords of the song's band song and applies the undo records of those
 * edits. Each Do function checks its arguments, creates items holding the new state, and runs them
 * through the same swap, put and take helpers that undo and redo use; afterwards an item holds
 * what the song gave up. Items sit in a container inside a compound, and ApplyBandUndo takes the
 * container, a single item or a whole-state record. The band score is rebuilt once, after all
 * items of a step are done.
 */
#include "editing/bandbars.h"

#include "document/bandscore.h"
#include "document/song.h"
#include "editing/bandstate.h"
#include "editing/undoapply.h"
#include "editing/undorecords.h"
#include "foundation/errors.h"
#include "notation/chords.h"
#include "song/document/banddata.h"
#include "song/document/undostore.h"
#include "song/maps/keysigmap.h"

#include <cmath>

namespace bandbars {

// Both limits count bytes of a std::string, because the texts are cut with substr.
constexpr size_t ChordTextLimit = 20;
constexpr size_t ShortTextLimit = 5;

// Takes an index from 0 and answers null for a missing band song or an index outside it, so the
// item helpers can refuse a record that does not fit instead of throwing.
TBandBar *BandBarAt(TTapeSong &song, int32_t index)
{
    if (!song.BandSong || index < 0 || index >= song.BandSong->BarCount())
        return nullptr;
    return song.BandSong->Bar(index);
}

// ---- Items ----

// Chord items: the slot's text and style and the item's change places.
bool SwapBandChord(TTapeSong &song, TUndoBandObject &item)
{
    // ChordSlot counts from 1 to 4 and the array from 0. A swap is its own inverse, so undo and
    // redo run the same code and need no direction.
    TBandBar *bar = BandBarAt(song, item.BandBarIndex);
    if (!bar || item.ChordSlot < 1 || item.ChordSlot > 4)
        return false;
    TChordData &slot = bar->Chords[size_t(item.ChordSlot - 1)];
    std::swap(slot.ChordText, item.ChordText);
    std::swap(slot.Flags, item.ChordStyle);
    song.BandModified = true;
    return true;
}

// Mark items: both mark bytes of the bar and of the item's copy change places.
bool SwapBandMarks(TTapeSong &song, TUndoBandObject &item)
{
    TBandBar *bar = BandBarAt(song, item.BandBarIndex);
    if (!bar || !item.BandBarCopy)
        return false;
    // Both bytes are exchanged whichever mark was edited, since changing one mark in the first
    // byte can change a second one there.
    std::swap(bar->StartMarks, item.BandBarCopy->StartMarks);
    std::swap(bar->EndMarks, item.BandBarCopy->EndMarks);
    song.BandModified = true;
    return true;
}

// The item's bar goes in at its index.
bool PutBandBarIn(TTapeSong &song, TUndoBandObject &item)
{
    // An index equal to the bar count is allowed and appends the bar. The item gives up its bar
    // here, and that empty BandBarCopy is what TakeBandBarOut requires before it takes the bar out
    // again.
    TBandSong *band = song.BandSong.get();
    if (!band || !item.BandBarCopy || item.BandBarIndex < 0 || item.BandBarIndex > band->BarCount())
        return false;
    band->Bars.Insert(item.BandBarIndex, std::move(item.BandBarCopy));
    band->RenumberBars();
    return true;
}

// The bar at the item's index goes out into the item.
bool TakeBandBarOut(TTapeSong &song, TUndoBandObject &item)
{
    // An item that already holds a bar is refused, because the reset below would destroy that bar.
    // The BandBarAt test also proves that the band song exists before it is dereferenced.
    if (!BandBarAt(song, item.BandBarIndex) || item.BandBarCopy)
        return false;
    TBandSong &band = *song.BandSong;
    item.BandBarCopy.reset(static_cast<TBandBar *>(band.Bars.Extract(item.BandBarIndex).release()));
    band.RenumberBars();
    return true;
}

// Transposition items: every held bar's chords and those of the song's bar
// of its number change places.
bool SwapBandChords(TTapeSong &song, TUndoBandObject &item)
{
    // Only bars with a changed chord are held, so each is found by its own number, which counts
    // from 1. The whole chord array is exchanged, short texts included. A number outside the song
    // is skipped, and the result is true when at least one bar was exchanged.
    bool any = false;
    for (int i = 0; i < item.Items.Count(); ++i) {
        auto *held = item.Items.ItemAs<TBandBar>(i);
        if (TBandBar *bar = BandBarAt(song, int32_t(held->BarNr) - 1)) {
            std::swap(bar->Chords, held->Chords);
            any = true;
        }
    }
    if (any)
        song.BandModified = true;
    return any;
}

// The sub kind selects the helper. Only 7 (bars put in) and 8 (bars taken out) depend on the
// direction, and they mirror each other: undoing one does what redoing the other does.
bool ApplyBandItem(TTapeSong &song, TUndoBandObject &item, bool undo)
{
    switch (item.SubKind) {
    case 0:
    case 1:
    case 2:
        return SwapBandChord(song, item);
    case 3:
    case 4:
    case 5:
    case 6:
        return SwapBandMarks(song, item);
    case 7:
        return undo ? TakeBandBarOut(song, item) : PutBandBarIn(song, item);
    case 8:
        return undo ? PutBandBarIn(song, item) : TakeBandBarOut(song, item);
    case 9:
        return SwapBandChords(song, item);
    default:
        return false;
    }
}

// ---- Operations ----

TBandSong &BandSongOf(TTapeSong &song)
{
    if (!song.BandSong)
        throw ERangeError(ErrorText(17760, "Der Song hat keinen Band-Song.", {}));
    return *song.BandSong;
}

std::string NoBandBarText(int64_t bar, int64_t bars)
{
    return ErrorText(17761, "Bandtakt %1 gibt es nicht (der Band-Song hat %2 Takte).", std::to_string(bar),
                     std::to_string(bars));
}

TBandBar &CheckedBandBar(TTapeSong &song, int32_t index)
{
    TBandSong &band = BandSongOf(song);
    // The index counts from 0 but the message names the bar from 1; widening to 64 bits before
    // adding 1 keeps the largest index from overflowing.
    if (index < 0 || index >= band.BarCount())
        throw ERangeError(NoBandBarText(int64_t(index) + 1, band.BarCount()));
    return *band.Bar(index);
}

// The message (textId, its German form) names what is counted and takes the
// most as %1: "The number of ... must lie between 1 and %1."
void CheckBandCount(int64_t count, int64_t most, int32_t textId, const char *germanUtf8)
{
    // With most at 0 every count is refused, which is how a band song already holding MaxBandBars
    // rejects an insertion.
    if (count < 1 || count > most)
        throw ERangeError(ErrorText(textId, germanUtf8, std::to_string(most)));
}

// The compound and its Kind 13 container; the container is returned.
std::pair<std::unique_ptr<TUndoBasisObject>, TUndoBasisObject *> NewBandRecord(int32_t compoundText,
                                                                              int32_t containerText)
{
    auto compound = NewCompound(compoundText);
    auto container = std::make_unique<TUndoBasisObject>(containerText, ukBand, 0);
    // The plain pointer is taken before the move empties the unique_ptr. The compound owns the
    // container, so the pointer is valid only as long as the compound lives.
    TUndoBasisObject *inner = container.get();
    compound->Items.Add(std::move(container));
    return {std::move(compound), inner};
}

// The first byte's marks after setting (set) or clearing code 0 to 4.
uint8_t FirstMarksAfter(const TBandBar &bar, bool set, int32_t code)
{
    // The code is used as an index unchecked; BandFlagEdit has limited it to 0 to 4.
    static constexpr uint8_t bits[] = {TBandBar::bmIntro, TBandBar::bmRepeatBegin, TBandBar::bmPartStart,
                                       TBandBar::bmFirstEnding, TBandBar::bmCoda};
    uint8_t marks = bar.StartMarks;
    const uint8_t bit = bits[code];
    marks = set ? uint8_t(marks | bit) : uint8_t(marks & ~bit);
    // Codes 0 and 2 exclude each other. Setting bmIntro drops bmPartStart and clearing it sets
    // bmPartStart; setting bmPartStart drops bmIntro. Clearing bmPartStart brings bmIntro back
    // only in bar 1, while a later bar is left with neither.
    if (code == 0)
        marks = set ? uint8_t(marks & ~TBandBar::bmPartStart) : uint8_t(marks | TBandBar::bmPartStart);
    if (code == 2) {
        if (set)
            marks = uint8_t(marks & ~TBandBar::bmIntro);
        else if (bar.BarNr == 1)
            marks = uint8_t(marks | TBandBar::bmIntro);
    }
    return marks;
}

uint8_t SecondMarksAfter(const TBandBar &bar, bool set, int32_t code)
{
    // These three marks are independent of one another, so only the bit of the code changes. The
    // code must be 0 to 2, as the caller ensures.
    static constexpr uint8_t bits[] = {TBandBar::bmFine, TBandBar::bmRepeatEnd, TBandBar::bmAlCoda};
    return set ? uint8_t(bar.EndMarks | bits[code]) : uint8_t(bar.EndMarks & ~bits[code]);
}

std::unique_ptr<TUndoBasisObject> BandFlagEdit(TTapeSong &song, int type, int32_t barIndex, int32_t code,
                                               bool second)
{
    if (type != 1 && type != 2)
        throw ERangeError(ErrorText(17765, "Eine Bandmarke kann nur gesetzt oder gelöscht werden.", {}));
    if (code < 0 || code > (second ? 2 : 4))
        throw ERangeError(ErrorText(17766, "Unbekannte Bandmarke %1.", std::to_string(code)));
    TBandBar &bar = CheckedBandBar(song, barIndex);
    const bool set = type == 1;
    const uint8_t start = second ? bar.StartMarks : FirstMarksAfter(bar, set, code);
    const uint8_t end = second ? SecondMarksAfter(bar, set, code) : bar.EndMarks;
    // Setting a mark that is there, or clearing one that is not, gives no record unless a coupled
    // mark changes too.
    if (start == bar.StartMarks && end == bar.EndMarks)
        return nullptr;
    const int32_t text = set ? 13364 : 13365;
    auto [compound, container] = NewBandRecord(text, 13364);
    // Gives 3 for setting and 4 for clearing a mark of the first byte, 5 and 6 for the second.
    const uint8_t subKind = uint8_t((second ? 5 : 3) + (set ? 0 : 1));
    auto item = TUndoBandObject::CreateFlag(text, subKind, barIndex, code);
    // The copy starts with the new marks; the swap hands them to the bar and leaves the old ones
    // in the item, ready for undo. The score is not rebuilt here but by the two callers.
    item->BandBarCopy = TBandBar::CreateCopy(bar);
    item->BandBarCopy->StartMarks = start;
    item->BandBarCopy->EndMarks = end;
    SwapBandMarks(song, *item);
    container->Items.Add(std::move(item));
    // The move must be written out: a structured binding is not moved implicitly on return, and a
    // unique_ptr cannot be copied.
    return std::move(compound);
}

// The semitones as the row of the step table (the tritone takes row 7).
int32_t BandChordStep(int32_t semitones)
{
    // Brings the interval into 0 to 11, negative ones included: -1 gives 23, then 11. Steps up to
    // 6 stay as they are and higher ones go up by one, so -1 ends as 12 and a fifth of 7 as 8; the
    // result is never 7.
    const int32_t up = int32_t(std::lround(std::fmod(std::fmod(semitones + 24.0, 12.0) + 12.0, 12.0)));
    return up > 6 ? up + 1 : up;
}

}   // namespace bandbars

using namespace bandbars;

TApplied ApplyBandUndo(TTapeSong &song, TUndoBasisObject &record, bool undo)
{
    bool applied = false;
    if (auto *state = dynamic_cast<TUndoBandStateObject *>(&record)) {
        SwapBandState(song, *state);
        applied = true;
    } else if (auto *item = dynamic_cast<TUndoBandObject *>(&record)) {
        applied = ApplyBandItem(song, *item, undo);
    } else {
        ApplyAllOrNothing(record.Items.Count(), undo, [&](int index, bool dir) {
            // The item is applied before applied is looked at; the other way round, the first
            // success would skip all later items. The direction comes from the helper's argument,
            // not from undo.
            if (auto *item = dynamic_cast<TUndoBandObject *>(record.Items.Item(index)))
                applied = ApplyBandItem(song, *item, dir) || applied;
        });
    }
    // When nothing was applied the score still matches the bars, so the rebuild is saved.
    if (!applied)
        return {};
    BuildBandScore(song);
    return {};
}

size_t BandRecordBytes(const TUndoBasisObject &record)
{
    size_t bytes = sizeof(TUndoBasisObject) + record.Description.capacity() +
                   size_t(record.Items.Count()) * sizeof(void *);
    // The sum above already counts the base class, so only the part a band item adds to it is
    // counted here, plus its chord text and the bar it holds.
    if (auto *band = dynamic_cast<const TUndoBandObject *>(&record))
        bytes += sizeof(TUndoBandObject) - sizeof(TUndoBasisObject) + band->ChordText.capacity() +
                 (band->BandBarCopy ? sizeof(TBandBar) : 0);
    else if (auto *state = dynamic_cast<const TUndoBandStateObject *>(&record))
        bytes += BandStateBytes(*state);
    // Nested records are measured recursively, which covers compound, container and items; the
    // bars held by a transposition item count with their plain size.
    for (int i = 0; i < record.Items.Count(); ++i) {
        const TWoxObject *item = record.Items.Item(i);
        if (auto *nested = dynamic_cast<const TUndoBasisObject *>(item))
            bytes += BandRecordBytes(*nested);
        else if (dynamic_cast<const TBandBar *>(item))
            bytes += sizeof(TBandBar);
    }
    return bytes;
}

std::unique_ptr<TUndoBasisObject> DoBandChordEdit(TTapeSong &song, int32_t barIndex, int32_t slot,
                                                  const std::string &text, uint16_t style)
{
    TBandBar &bar = CheckedBandBar(song, barIndex);
    if (slot < 1 || slot > 4)
        throw ERangeError(ErrorText(17767, "Ein Bandtakt hat die Akkordplätze 1 bis 4.", {}));
    // The text is cut before it is compared, so a longer text whose first 20 bytes are already in
    // the slot counts as no change.
    const std::string cut = text.substr(0, ChordTextLimit);
    const TChordData &current = bar.Chords[size_t(slot - 1)];
    if (current.ChordText == cut && current.Flags == style)
        return nullptr;
    auto [compound, container] = NewBandRecord(13361, 13361);
    auto item = TUndoBandObject::CreateChord(13222, 2, barIndex, slot, cut, style);
    SwapBandChord(song, *item);
    container->Items.Add(std::move(item));
    BuildBandScore(song);
    return std::move(compound);
}

// Type 1 sets and 2 clears the mark; code is 0 to 4, and barIndex counts from 0. Null means that
// the marks stayed the same, and then no rebuild is needed.
std::unique_ptr<TUndoBasisObject> DoBandBarFlag(TTapeSong &song, int type, int32_t barIndex, int32_t code)
{
    auto record = BandFlagEdit(song, type, barIndex, code, false);
    if (record)
        BuildBandScore(song);
    return record;
}

// As DoBandBarFlag, but for the second mark byte with codes 0 to 2.
std::unique_ptr<TUndoBasisObject> DoBandBarFlag2(TTapeSong &song, int type, int32_t barIndex, int32_t code)
{
    auto record = BandFlagEdit(song, type, barIndex, code, true);
    if (record)
        BuildBandScore(song);
    return record;
}

// Unlike barIndex in the other edits, bar counts from 1. Everything is checked before the first
// bar moves, so a refused call leaves the song as it was.
std::unique_ptr<TUndoBasisObject> DoBandBarsInsertDelete(TTapeSong &song, int type, int32_t bar, int32_t count)
{
    TBandSong &band = BandSongOf(song);
    if (type != 1 && type != 2)
        throw ERangeError(ErrorText(17768, "Bandtakte können nur eingefügt oder gelöscht werden.", {}));
    const int32_t bars = band.BarCount();
    if (type == 1) {
        if (bar < 1 || bar > bars + 1)
            throw ERangeError(ErrorText(17769, "Takte werden vor Bandtakt 1 bis %1 eingefügt.", std::to_string(bars + 1)));
        CheckBandCount(count, int64_t(MaxBandBars) - bars, 17762,
                       "Die Zahl der einzufügenden Bandtakte muss zwischen 1 und %1 liegen.");
        auto [compound, container] = NewBandRecord(13362, 13362);
        // Each index counts on the bars before it being in already: two bars before bar 4 go to
        // indexes 3 and 4. Undo therefore has to take them out from the last item back.
        for (int32_t index = bar - 1; index < bar - 1 + count; ++index) {
            auto item = TUndoBandObject::CreateBar(13362, 7, index, std::make_unique<TBandBar>(uint16_t(0), band.Meter));
            PutBandBarIn(song, *item);
            container->Items.Add(std::move(item));
        }
        BuildBandScore(song);
        return std::move(compound);
    }
    if (bar < 1 || bar > bars)
        throw ERangeError(NoBandBarText(bar, bars));
    // From bar 8 of 10 at most 10 - 8 + 1 = 3 bars can go.
    CheckBandCount(count, int64_t(bars) - bar + 1, 17763,
                   "Die Zahl der zu löschenden Bandtakte muss zwischen 1 und %1 liegen.");
    auto [compound, container] = NewBandRecord(13363, 13362);
    // Runs from the last bar down, so that taking one out does not shift those still to go: three
    // bars from bar 4 leave at indexes 5, 4 and 3. Read backwards, the items put them in at 3, 4
    // and 5.
    for (int32_t index = bar + count - 2; index >= bar - 1; --index) {
        auto item = TUndoBandObject::CreateBar(13363, 8, index, nullptr);
        TakeBandBarOut(song, *item);
        container->Items.Add(std::move(item));
    }
    BuildBandScore(song);
    return std::move(compound);
}

std::unique_ptr<TUndoBasisObject> DoPasteBandBars(TTapeSong &song, int32_t bar, int32_t repetitions,
                                                  const TBandClip &clip)
{
    TBandSong &band = BandSongOf(song);
    const int32_t bars = band.BarCount();
    if (bar < 1 || bar > bars + 1)
        throw ERangeError(ErrorText(17770, "Takte aus der Ablage kommen vor Bandtakt 1 bis %1.", std::to_string(bars + 1)));
    if (clip.Bars.Count() == 0)
        throw ERangeError(ErrorText(17771, "Die Band-Ablage ist leer.", {}));
    CheckBandCount(repetitions, MaxBandPasteRepetitions, 17764,
                   "Die Zahl der Wiederholungen muss zwischen 1 und %1 liegen.");
    // The product is formed in 64 bits, and the bars already there count against the limit.
    if (int64_t(clip.Bars.Count()) * repetitions > int64_t(MaxBandBars) - bars)
        throw ERangeError(ErrorText(17772, "Der Band-Song fasst höchstens %1 Takte.", std::to_string(MaxBandBars)));
    auto [compound, container] = NewBandRecord(13360, 13362);
    const int32_t clipBars = clip.Bars.Count();
    for (int32_t r = 0; r < repetitions; ++r)
        for (int32_t j = 0; j < clipBars; ++j) {
            // Every insertion gives its bar away, so each repetition needs a copy of its own. A
            // clip of two bars pasted twice before bar 3 lands at indexes 2, 3, 4 and 5.
            auto item = TUndoBandObject::CreateBar(13360, 7, bar - 1 + j + r * clipBars,
                                                   TBandBar::CreateCopy(*clip.Bar(j)));
            PutBandBarIn(song, *item);
            container->Items.Add(std::move(item));
        }
    BuildBandScore(song);
    return std::move(compound);
}

std::unique_ptr<TUndoBasisObject> DoTransposeBand(TTapeSong &song, int32_t semitones, bool showH)
{
    TBandSong &band = BandSongOf(song);
    const int32_t step = BandChordStep(semitones);
    // The key at the first bar decides the spelling for the whole band song.
    const uint8_t key = song.TuneList.KeyAtBar(0);
    auto item = TUndoBandObject::CreateTranspose(13366, 9, semitones);
    for (int index = 0; index < band.BarCount(); ++index) {
        const TBandBar &bar = *band.Bar(index);
        auto changed = TBandBar::CreateCopy(bar);
        bool any = false;
        for (TChordData &slot : changed->Chords) {
            if (slot.ChordText.empty())
                continue;
            TChordSymbolRec rec;
            std::string text = slot.ChordText;
            // Texts that cannot be parsed, and those marked as no chord, stay as they are.
            if (!ParseChordSymbol(rec, text, showH) || rec.NoChord)
                continue;
            TransposeChord(rec, text, 0, step, showH, KeyUsesSharps(key), key, 0, false);
            // The text left by TransposeChord becomes the short text; it is copied now because
            // FormatChordSymbol is given the same string next.
            const std::string root = text;
            FormatChordSymbol(rec, text, false);
            text = text.substr(0, ChordTextLimit);
            const std::string shortText = root.substr(0, ShortTextLimit);
            // Compares both texts, so a slot whose short text alone differs is still recorded.
            if (text == slot.ChordText && shortText == slot.ShortText)
                continue;
            slot.ChordText = text;
            slot.ShortText = shortText;
            any = true;
        }
        if (any) {
            // SwapBandChords finds the song's bar by this number, so it is set from the position
            // instead of relying on the copied one.
            changed->BarNr = uint16_t(index + 1);
            item->Items.Add(std::move(changed));
        }
    }
    if (item->Items.Count() == 0)
        return nullptr;
    auto [compound, container] = NewBandRecord(13366, 13366);
    // The item holds the transposed chords until this swap, and the former ones afterwards.
    SwapBandChords(song, *item);
    container->Items.Add(std::move(item));
    BuildBandScore(song);
    return std::move(compound);
}

std::string BandSongDump(const TTapeSong &song)
{
    if (!song.BandSong)
        return "no band song\n";
    std::string dump;
    const TBandSong &band = *song.BandSong;
    for (int i = 0; i < band.BarCount(); ++i) {
        const TBandBar &bar = *band.Bar(i);
        // One line for each bar: number 3 with mark bytes 2 and 0 begins "3 marks 2/0", and a
        // bracket for each chord slot follows, empty slots included.
        dump += std::to_string(bar.BarNr) + " marks " + std::to_string(bar.StartMarks) + "/" +
                std::to_string(bar.EndMarks);
        for (const TChordData &slot : bar.Chords)
            dump += " [" + std::to_string(slot.Kind) + " " + slot.ChordText + "|" + slot.ShortText + "|" +
                    std::to_string(slot.Flags) + "]";
        dump += "\n";
    }
    return dump;
}
