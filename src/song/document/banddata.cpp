/*
 * Stores the chord sheet of a band song, copies bars to a clip and maps song ticks to band-bar
 * numbers. Songs, bars and chord slots are read and written in nested order, each level calling
 * the next, so the field order of a reader and its writer must stay the same. Bars are looked up
 * by position in the list, while each also carries a stored number, which RenumberBars brings back
 * in line after the list changes. The tick map stays sorted by tick and remembers its last place,
 * which makes rising look-ups cheap.
 */
#include "song/document/banddata.h"

#include "foundation/errors.h"
#include "foundation/recordtags.h"
#include "foundation/tickresolution.h"
#include "song/events/ticklist.h"

#include <algorithm>

namespace {

// A string stored as a length byte and a fixed field of size - 1 characters.
std::string ReadShortString(ValueReader &reader, int size)
{
    // The whole field is consumed whatever the length byte says, which keeps the reader aligned. A
    // length beyond the field is cut: with size 21, a stored 200 gives 20 characters.
    std::vector<uint8_t> bytes(size_t(size), 0);
    reader.Read(bytes.data(), bytes.size());
    const size_t length = std::min<size_t>(bytes[0], size_t(size - 1));
    return std::string(bytes.begin() + 1, bytes.begin() + 1 + std::ptrdiff_t(length));
}

void WriteShortString(ValueWriter &writer, const std::string &text, int size)
{
    // The buffer starts zeroed, so the unused rest of the field is written as zeros. The length
    // must fit one byte, so size may be at most 256.
    std::vector<uint8_t> bytes(size_t(size), 0);
    const size_t length = std::min(text.size(), size_t(size - 1));
    bytes[0] = uint8_t(length);
    std::copy_n(text.begin(), length, bytes.begin() + 1);
    writer.Write(bytes.data(), bytes.size());
}

constexpr std::array<uint8_t, 4> SlotKinds(uint8_t meter)
{
    // Meter 1 gives its first three slots kind 3, meter 0 gives slots 1 and 3 kind 1. Any other
    // value, such as the 255 used for copying and reading, leaves all kinds 0.
    if (meter == 1)
        return {3, 3, 3, 0};
    if (meter == 0)
        return {1, 0, 1, 0};
    return {0, 0, 0, 0};
}

} // namespace

// ---- TChordData ----

TChordData TChordData::FromReader(ValueReader &reader)
{
    TChordData slot;
    slot.Kind = reader.ReadByte();
    slot.ChordText = ReadShortString(reader, 21);
    slot.ShortText = ReadShortString(reader, 6);
    // The version entry decides how many bytes follow the texts, so a wrong case would shift
    // everything read after this slot.
    switch (reader.Format().Versions[13]) {
    case 0:
        slot.Flags = DefaultFlags;
        // Each string that differs from the marker clears its own bit. If the first and third
        // differ, 31 becomes 26. All three must be read even though their text is dropped.
        for (int i = 0; i < 3; ++i)
            if (ReadShortString(reader, 21) != "[Strategie]")
                slot.Flags &= uint16_t(~(1u << i));
        break;
    case 1: {
        slot.Flags = reader.ReadWord();
        uint8_t reserved[8];
        reader.Read(reserved, sizeof reserved);
        break;
    }
    default: slot.Flags = 0; break;
    }
    return slot;
}

void TChordData::WriteTo(ValueWriter &writer) const
{
    // Writes 38 bytes: 1 for the kind, 21 and 6 for the texts, 2 for the flags and 8 reserved.
    // This matches version entry 1 in FromReader.
    writer.WriteByte(Kind);
    WriteShortString(writer, ChordText, 21);
    WriteShortString(writer, ShortText, 6);
    writer.WriteWord(Flags);
    const uint8_t reserved[8] = {};
    writer.Write(reserved, sizeof reserved);
}

// ---- TBandBar ----

TBandBar::TBandBar(uint16_t barNr, uint8_t meter) : BarNr(barNr), StartMarks(barNr == 1 ? bmPartStart : 0)
{
    const auto kinds = SlotKinds(meter);
    for (size_t i = 0; i < 4; ++i)
        Chords[i].Kind = kinds[i];
}

std::unique_ptr<TBandBar> TBandBar::CreateCopy(const TBandBar &source)
{
    // The marks are assigned even when 0, because the constructor gives bar 1 a part start that
    // the source may not have.
    auto copy = std::make_unique<TBandBar>(source.BarNr, 255);
    copy->StartMarks = source.StartMarks;
    copy->EndMarks = source.EndMarks;
    copy->Chords = source.Chords;
    return copy;
}

std::unique_ptr<TBandBar> TBandBar::CreateFromReader(ValueReader &reader)
{
    // Skips the record tag that WriteTo puts first; its value is not checked.
    reader.ReadWord();
    auto bar = std::make_unique<TBandBar>(0, 255);
    bar->BarNr = reader.ReadWord();
    bar->StartMarks = reader.ReadByte();
    bar->EndMarks = reader.ReadByte();
    bar->Reserved = reader.ReadByte();
    for (TChordData &slot : bar->Chords)
        slot = TChordData::FromReader(reader);
    return bar;
}

void TBandBar::WriteTo(ValueWriter &writer) const
{
    writer.WriteWord(rtBandBar);
    writer.WriteWord(BarNr);
    writer.WriteByte(StartMarks);
    writer.WriteByte(EndMarks);
    writer.WriteByte(Reserved);
    for (const TChordData &slot : Chords)
        slot.WriteTo(writer);
}

bool TBandBar::HasDefaultFlags(int slot) const
{
    // Slots count from 1 here but from 0 in the array, and a number outside 1 to 4 throws.
    if (slot < 1 || slot > 4)
        throw ERangeError(ErrorText(14211, "Akkordplatz außerhalb von 1..4: %1", std::to_string(slot)));
    return Chords[size_t(slot - 1)].Flags == TChordData::DefaultFlags;
}

// ---- TBandSong ----

TBandSong::TBandSong(uint8_t meter) : Meter(meter)
{
    for (int i = 1; i <= NewBarCount; ++i)
        Bars.Add(std::make_unique<TBandBar>(uint16_t(i), meter));
}

std::unique_ptr<TBandSong> TBandSong::CreateFromReader(ValueReader &reader)
{
    auto song = std::make_unique<TBandSong>(0);
    // The constructor has already added 48 new bars, which must go before the stored ones are
    // added.
    song->Bars.ClearItems();
    reader.ReadWord();
    song->Meter = reader.ReadByte();
    const TWoxList header(reader);
    // A bar holds at least its 7 bytes and four slots of 28.
    CheckItemCount(reader, header.StoredCount, 7 + 4 * 28);
    for (int i = 0; i < header.StoredCount; ++i)
        song->Bars.Add(TBandBar::CreateFromReader(reader));
    return song;
}

void TBandSong::WriteTo(ValueWriter &writer) const
{
    writer.WriteWord(rtBandSong);
    writer.WriteByte(Meter);
    // The count is stored in 16 bits, so the form holds at most 65535 bars.
    TWoxList::WriteHeaderCount(writer, uint16_t(BarCount()));
    for (int i = 0; i < BarCount(); ++i)
        Bar(i)->WriteTo(writer);
}

const TBandBar *TBandSong::BarByNumber(int number) const
{
    // Goes by position and does not look at the bar's own BarNr.
    return number >= 1 && number <= BarCount() ? Bar(number - 1) : nullptr;
}

TBandBar *TBandSong::BarByNumber(int number)
{
    return number >= 1 && number <= BarCount() ? Bar(number - 1) : nullptr;
}

void TBandSong::RenumberBars()
{
    for (int i = 0; i < BarCount(); ++i)
        Bar(i)->BarNr = uint16_t(i + 1);
}

void TBandSong::CopyBarsToClip(int firstBarNr, int count, TBandClip &clip) const
{
    clip.Clear();
    // Numbers without a bar are skipped: in a song of 48 bars, asking for 4 from bar 47 copies
    // two.
    for (int n = firstBarNr; n < firstBarNr + count; ++n)
        if (const TBandBar *bar = BarByNumber(n))
            clip.AddBarCopy(*bar);
    // Set here as well as in AddBarCopy, so the clip is also consistent when no bar was copied.
    clip.BarCount = clip.Bars.Count();
    clip.TicksPerQuarter = TickerResolution.PPQ;
}

// ---- TBandClip ----

TBandClip::TBandClip() : TicksPerQuarter(TickerResolution.PPQ) {}

void TBandClip::Clear()
{
    Bars.ClearItems();
    BarCount = 0;
}

void TBandClip::AddBarCopy(const TBandBar &bar)
{
    Bars.Add(TBandBar::CreateCopy(bar));
    BarCount = Bars.Count();
    TicksPerQuarter = TickerResolution.PPQ;
}

// ---- TBandStructCollection ----

void TBandStructCollection::AddItem(int32_t tick, int32_t bandBarNr)
{
    // Inserting at the upper bound keeps the list sorted and leaves items of equal tick in the
    // order they were added.
    auto at = std::upper_bound(items_.begin(), items_.end(), tick,
                               [](int32_t t, const TBandStructItem &item) { return t < item.Tick; });
    items_.insert(at, TBandStructItem{tick, bandBarNr});
    // The insertion may have shifted the item the cursor stood on.
    cursor_ = 0;
}

bool TBandStructCollection::CopyItems(int fromIndex, int toIndex, int32_t targetTick)
{
    if (fromIndex < 0 || fromIndex >= toIndex || Count() < toIndex)
        return false;
    const int32_t origin = items_[size_t(fromIndex)].Tick;
    // Copied out first, because AddItem inserts into the same vector, which shifts indices and can
    // invalidate iterators. Items at 1920 and 3840 copied to 7680 land on 7680 and 9600.
    std::vector<TBandStructItem> copies(items_.begin() + fromIndex, items_.begin() + toIndex);
    for (const TBandStructItem &item : copies)
        AddItem(AddTicks(targetTick, int64_t(item.Tick) - origin), item.BandBarNr);
    return true;
}

int32_t TBandStructCollection::BandBarAt(int32_t tick)
{
    if (items_.empty())
        return 1;
    // Rising look-ups go on from the cursor; any other starts from the front.
    if (cursor_ >= items_.size() || items_[cursor_].Tick > tick)
        cursor_ = 0;
    // The tick lies before the first item. With items (1920, bar 5) and (3840, bar 6), tick 0
    // gives 5; with only the first item it gives 1.
    if (items_[cursor_].Tick > tick)
        return items_.size() >= 2 ? items_.front().BandBarNr : 1;
    // Stops at the last item at or before the tick, so among equal ticks the one added last wins.
    while (cursor_ + 1 < items_.size() && items_[cursor_ + 1].Tick <= tick)
        ++cursor_;
    return items_[cursor_].BandBarNr;
}

void TBandStructCollection::ScalePositions(double factor)
{
    for (const TBandStructItem &item : items_)
        ScaleTick(item.Tick, factor);   // every tick checked before any changes
    for (TBandStructItem &item : items_)
        item.Tick = ScaleTick(item.Tick, factor);
    // Any valid place will do, since BandBarAt starts again from the front when the cursor's item
    // lies after the tick.
    cursor_ = items_.empty() ? 0 : items_.size() - 1;
}
