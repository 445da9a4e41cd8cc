#include "document/keyfinder.h"

#include "document/song.h"

#include <algorithm>
#include <climits>

namespace {

constexpr int KeyDrumChannel = 9;
constexpr int32_t OpeningBars = 16;
constexpr int32_t StretchBars = 8;
constexpr int32_t StretchStep = 4;

// The key number of the major key on each tonic (C = 0; F sharp as G flat).
constexpr std::array<int32_t, 12> MajorKeyOfTonic = {0, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13};

uint16_t ScaleSet(int32_t tonic, std::initializer_list<int32_t> steps)
{
    uint16_t set = 0;
    for (const int32_t step : steps)
        set = uint16_t(set | (1u << ((tonic + step) % 12)));
    return set;
}

uint16_t MajorScale(int32_t tonic) { return ScaleSet(tonic, {0, 2, 4, 5, 7, 9, 11}); }
uint16_t HarmonicMinorScale(int32_t tonic) { return ScaleSet(tonic, {0, 2, 3, 5, 7, 8, 11}); }
uint16_t MajorPentatonic(int32_t tonic) { return ScaleSet(tonic, {0, 2, 4, 7, 9}); }

// The n heaviest pitch classes with weight; of equal weights the lower.
uint16_t HeaviestPitchClasses(std::array<int32_t, 12> weights, int n)
{
    uint16_t set = 0;
    for (int i = 0; i < n; ++i) {
        const auto heaviest = std::max_element(weights.begin(), weights.end());
        if (*heaviest <= 0)
            break;
        set = uint16_t(set | (1u << (heaviest - weights.begin())));
        *heaviest = 0;
    }
    return set;
}

// Whether the pitch classes of the set hold clearly the most of the weight:
// music on a scale does, atonal music spreads it over all twelve.
bool HoldsMostWeight(const std::array<int32_t, 12> &weights, uint16_t set)
{
    constexpr int64_t SharePercent = 75;
    int64_t in = 0, all = 0;
    for (int pc = 0; pc < 12; ++pc) {
        all += weights[size_t(pc)];
        in += (set >> pc) & 1 ? weights[size_t(pc)] : 0;
    }
    return all > 0 && in * 100 >= all * SharePercent;
}

int32_t ScaleWeight(const std::array<int32_t, 12> &weights, uint16_t scale)
{
    int32_t weight = 0;
    for (int pc = 0; pc < 12; ++pc)
        weight += (scale >> pc) & 1 ? weights[size_t(pc)] : 0;
    return weight;
}

// The key of a major pentatonic tune on the tonic. Its five notes lie on
// the major scales a fourth and a fifth above too; the scale that holds the
// most of the notes played wins, of equal ones the tonic's own: a tune whose
// fourth degree never sounds while its raised fourth sounds often is in the
// key a fifth above.
int32_t PentatonicKey(const std::array<int32_t, 12> &weights, int32_t tonic)
{
    const uint16_t five = MajorPentatonic(tonic);
    int32_t best = tonic, most = ScaleWeight(weights, MajorScale(tonic));
    for (int32_t other = 0; other < 12; ++other)
        if (const uint16_t scale = MajorScale(other); (scale & five) == five && ScaleWeight(weights, scale) > most) {
            best = other;
            most = ScaleWeight(weights, scale);
        }
    return MajorKeyOfTonic[size_t(best)];
}

int32_t TonicOfKey(int32_t key)
{
    for (int32_t tonic = 0; tonic < 12; ++tonic)
        if (MajorKeyOfTonic[size_t(tonic)] == key)
            return tonic;
    return 0;
}

// The notes filed by the bars of the song's time map, so that a stretch of
// whole bars is weighed from the notes of its own bars and sums kept per bar
// line: each note is looked at by the few stretches around it, not by every
// stretch of the song.
class TBarWeights {
public:
    TBarWeights(const TTaktArtListe &map, const std::vector<TKeyNote> &notes, int32_t lastBar, int32_t quarter);
    // WeighKeyNotes over bars [bar, bar + bars).
    std::array<int32_t, 12> Weigh(int32_t bar, int32_t bars) const;
    // The notes that start in bars [fromBar, toBar) and lie outside the
    // key's major scale.
    int32_t NotesOutside(int32_t fromBar, int32_t toBar, int32_t key) const;

private:
    using TCounts = std::array<int32_t, 12>;
    // The index of a bar's start into bounds_.
    size_t Bound(int32_t bar) const
    {
        return size_t(std::clamp<int32_t>(bar, 1, int32_t(bounds_.size())) - 1);
    }

    const std::vector<TKeyNote> &notes_;
    int32_t quarter_;
    std::vector<int32_t> bounds_;     // [i]: the first tick of bar i + 1
    // The notes by the bar they start in (bucket j: bounds_[j - 1] <= On <
    // bounds_[j]) and by the bar they end in (bounds_[j - 1] < Off <=
    // bounds_[j]); bucket j's notes are order[start[j]..start[j + 1]).
    std::vector<uint32_t> byOn_, onStart_, byOff_, offStart_;
    std::vector<TCounts> onsBefore_;   // [i]: the notes with On < bounds_[i]
    std::vector<TCounts> crossing_;    // [i]: the notes with On < bounds_[i] < Off
};

TBarWeights::TBarWeights(const TTaktArtListe &map, const std::vector<TKeyNote> &notes, int32_t lastBar,
                         int32_t quarter)
    : notes_(notes), quarter_(quarter)
{
    // The stretches reach at most the opening's length past the last bar
    // with a note; bars from the limit on count as the bar before it, as
    // BarToTick gives them.
    const int32_t bars = std::clamp<int32_t>(lastBar + OpeningBars, 1, TTaktArtListe::BarLimit - 1);
    bounds_.resize(size_t(bars));
    for (int32_t bar = 1; bar <= bars; ++bar)
        bounds_[size_t(bar - 1)] = std::max(map.BarToTick(bar), bar > 1 ? bounds_[size_t(bar - 2)] : INT32_MIN);
    const size_t buckets = bounds_.size() + 1;
    std::vector<uint32_t> onBucket(notes.size()), offBucket(notes.size());
    onStart_.assign(buckets + 1, 0);
    offStart_.assign(buckets + 1, 0);
    std::vector<TCounts> onCounts(buckets, TCounts{}), crossingChange(buckets + 1, TCounts{});
    // A part's notes come in the order of time: the bar of the note before
    // is mostly the note's own or the next.
    const auto near = [&](size_t &hint, int32_t tick, bool endsBar) {
        const auto before = [&](size_t i) { return endsBar ? bounds_[i] < tick : bounds_[i] <= tick; };
        // The bucket: the first bound the tick lies before (or at, for an end).
        if ((hint == 0 || before(hint - 1)) && (hint == bounds_.size() || !before(hint)))
            return hint;
        if (hint < bounds_.size() && before(hint) && (hint + 1 == bounds_.size() || !before(hint + 1)))
            return ++hint;
        const auto at = endsBar ? std::lower_bound(bounds_.begin(), bounds_.end(), tick)
                                : std::upper_bound(bounds_.begin(), bounds_.end(), tick);
        return hint = size_t(at - bounds_.begin());
    };
    size_t onHint = 0, offHint = 0;
    for (size_t n = 0; n < notes.size(); ++n) {
        const TKeyNote &note = notes[n];
        const size_t on = near(onHint, note.On, false);
        const size_t off = near(offHint, note.Off, true);
        onBucket[n] = uint32_t(on);
        offBucket[n] = uint32_t(off);
        ++onStart_[on + 1];
        ++offStart_[off + 1];
        const size_t pc = note.Key % 12;
        ++onCounts[on][pc];
        // The note crosses the bar lines bounds_[on..off - 1].
        if (off > on) {
            ++crossingChange[on][pc];
            --crossingChange[off][pc];
        }
    }
    for (size_t j = 1; j <= buckets; ++j) {
        onStart_[j] += onStart_[j - 1];
        offStart_[j] += offStart_[j - 1];
    }
    byOn_.resize(notes.size());
    byOff_.resize(notes.size());
    std::vector<uint32_t> onNext(onStart_.begin(), onStart_.end() - 1), offNext(offStart_.begin(), offStart_.end() - 1);
    for (size_t n = 0; n < notes.size(); ++n) {
        byOn_[onNext[onBucket[n]]++] = uint32_t(n);
        byOff_[offNext[offBucket[n]]++] = uint32_t(n);
    }
    onsBefore_.assign(bounds_.size(), TCounts{});
    crossing_.assign(bounds_.size(), TCounts{});
    TCounts ons{}, crossing{};
    for (size_t i = 0; i < bounds_.size(); ++i) {
        for (size_t pc = 0; pc < 12; ++pc) {
            ons[pc] += onCounts[i][pc];
            crossing[pc] += crossingChange[i][pc];
        }
        onsBefore_[i] = ons;
        crossing_[i] = crossing;
    }
}

std::array<int32_t, 12> TBarWeights::Weigh(int32_t bar, int32_t bars) const
{
    const size_t first = Bound(bar), last = std::max(first, Bound(bar + bars));
    const int32_t start = bounds_[first], end = bounds_[last], eighth = quarter_ / 2;
    TCounts weights{};
    // The notes that start within the range.
    for (uint32_t i = onStart_[first + 1]; i < onStart_[last + 1]; ++i) {
        const TKeyNote &n = notes_[byOn_[i]];
        if (n.Off <= end)
            weights[n.Key % 12] += 1;
        else if (end - n.On > quarter_)
            weights[n.Key % 12] += 2;
    }
    // The notes from before the start: those that end within the range by
    // how much of them lies within, the others, sounding through, 2.
    TCounts endingWithin{};
    for (uint32_t i = offStart_[first + 1]; i < offStart_[last + 1]; ++i) {
        const TKeyNote &n = notes_[byOff_[i]];
        if (n.On >= start || n.Off >= end)
            continue;
        ++endingWithin[n.Key % 12];
        const int32_t inside = n.Off - start, before = start - n.On;
        if (inside > before || inside > eighth)
            weights[n.Key % 12] += 2;
    }
    for (size_t pc = 0; pc < 12; ++pc)
        weights[pc] += 2 * (crossing_[first][pc] - endingWithin[pc]);
    return weights;
}

int32_t TBarWeights::NotesOutside(int32_t fromBar, int32_t toBar, int32_t key) const
{
    const size_t from = Bound(fromBar), to = Bound(toBar);
    if (to <= from)
        return 0;
    const uint16_t scale = MajorScale(TonicOfKey(key));
    int32_t outside = 0;
    for (size_t pc = 0; pc < 12; ++pc)
        if (!(scale & (1u << pc)))
            outside += onsBefore_[to][pc] - onsBefore_[from][pc];
    return outside;
}

}   // namespace

std::array<int32_t, 12> WeighKeyNotes(const std::vector<TKeyNote> &notes, int32_t start, int32_t end,
                                      int32_t quarter)
{
    std::array<int32_t, 12> weights{};
    const int32_t eighth = quarter / 2;
    for (const TKeyNote &n : notes) {
        int32_t weight = 0;
        if (n.On >= start && n.On < end) {
            if (n.Off <= end)
                weight = 1;
            else if (end - n.On > quarter)
                weight = 2;
        } else if (n.On < start && n.Off > start) {
            const int32_t inside = std::min(n.Off, end) - start, before = start - n.On;
            if (n.Off >= end || inside > before || inside > eighth)
                weight = 2;
        }
        weights[n.Key % 12] += weight;
    }
    return weights;
}

int32_t RecogniseKey(const std::array<int32_t, 12> &weights)
{
    const uint16_t seven = HeaviestPitchClasses(weights, 7);
    if (!HoldsMostWeight(weights, seven))
        return -1;
    for (int32_t tonic = 0; tonic < 12; ++tonic)
        if (seven == MajorScale(tonic))
            return MajorKeyOfTonic[size_t(tonic)];
    for (int32_t tonic = 0; tonic < 12; ++tonic)
        if (seven == HarmonicMinorScale(tonic))
            return MajorKeyOfTonic[size_t((tonic + 3) % 12)];
    const uint16_t five = HeaviestPitchClasses(weights, 5);
    if (!HoldsMostWeight(weights, five))
        return -1;
    for (int32_t tonic = 0; tonic < 12; ++tonic)
        if (five == MajorPentatonic(tonic))
            return PentatonicKey(weights, tonic);
    return -1;
}

std::vector<TKeyAtBar> FindKeys(const TTapeSong &song, const std::vector<TKeyNote> &notes)
{
    if (notes.empty())
        return {};
    const TTaktArtListe &map = song.TaktArtList;
    const int32_t quarter = std::max<int32_t>(1, song.ppQTickerRes);
    int32_t lastOn = 0;
    for (const TKeyNote &n : notes)
        lastOn = std::max(lastOn, n.On);
    int32_t lastBar = 1, lastBarStart = 0;
    map.TickToBar(lastOn, lastBar, lastBarStart);
    const TBarWeights bars(map, notes, lastBar, quarter);
    const auto keyOf = [&](int32_t bar, int32_t count) { return RecogniseKey(bars.Weigh(bar, count)); };

    // The opening's key, or that of the first stretch that names one.
    int32_t current = keyOf(1, OpeningBars);
    for (int32_t bar = 1; current < 0 && bar <= lastBar; bar += StretchStep)
        current = keyOf(bar, StretchBars);
    if (current < 0)
        current = 0;
    std::vector<TKeyAtBar> keys{{1, uint8_t(current)}};
    for (int32_t bar = 1 + StretchStep; bar + StretchStep <= lastBar; bar += StretchStep) {
        const int32_t key = keyOf(bar, StretchBars);
        if (key < 0 || key == current)
            continue;
        // A new key holds for two stretches; a return to the opening key
        // needs only that the stretch after it names no other key.
        const int32_t next = keyOf(bar + StretchStep, StretchBars);
        if (next != key && !(key == keys.front().Key && next < 0))
            continue;
        // The change lies where the notes before it fit the old key and
        // those after it the new one best.
        int32_t best = bar, fewest = INT32_MAX;
        const int32_t from = bar - StretchStep, to = bar + StretchBars;
        for (int32_t at = std::max(keys.back().Bar + 1, bar - StretchStep + 1); at <= bar + StretchStep; ++at) {
            const int32_t misfits = bars.NotesOutside(from, at, current) + bars.NotesOutside(at, to, key);
            if (misfits < fewest) {
                fewest = misfits;
                best = at;
            }
        }
        keys.push_back({best, uint8_t(key)});
        current = key;
        bar = best;
    }
    return keys;
}

std::vector<TKeyNote> PitchedNotesOf(const TTapeSong &song)
{
    std::vector<TKeyNote> notes;
    // The note-ons of each key still waiting for their note-off, first in
    // first out: [head, size) of its list.
    std::array<std::vector<int32_t>, 128> sounding;
    std::array<size_t, 128> head{};
    for (int t = 1; t <= TTapeSong::TrackCount; ++t) {
        const TTrackHeader &track = *song.Track(t);
        if (track.MidiChannel == KeyDrumChannel)
            continue;
        for (int p = 0; p < track.Parts->Count(); ++p) {
            const TPart &part = *track.Parts->Part(p);
            for (size_t key = 0; key < 128; ++key) {
                sounding[key].clear();
                head[key] = 0;
            }
            for (const TMidiCounter *c : *part.Notes)
                for (int i = 0; i < c->Msgs.Count(); ++i) {
                    const TMidiMsg &m = *c->Msgs.Msg(i);
                    const uint8_t key = m.Data1 & 0x7F;
                    const int32_t tick = int32_t(int64_t(c->Tick) + part.PartStart);
                    const uint8_t status = m.EffectiveStatus();
                    if (status == 0x90) {
                        sounding[key].push_back(tick);
                    } else if (status == 0x80 && head[key] < sounding[key].size()) {
                        notes.push_back({sounding[key][head[key]++], tick, key});
                    }
                }
        }
    }
    return notes;
}
