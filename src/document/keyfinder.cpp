#include "document/keyfinder.h"

#include "document/song.h"

#include <algorithm>
#include <climits>
#include <deque>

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

int32_t TonicOfKey(int32_t key)
{
    for (int32_t tonic = 0; tonic < 12; ++tonic)
        if (MajorKeyOfTonic[size_t(tonic)] == key)
            return tonic;
    return 0;
}

// The notes of the song that start in [start, end) and lie outside the key's
// major scale.
int32_t NotesOutside(const std::vector<TKeyNote> &notes, int32_t start, int32_t end, int32_t key)
{
    const uint16_t scale = MajorScale(TonicOfKey(key));
    int32_t outside = 0;
    for (const TKeyNote &n : notes)
        if (n.On >= start && n.On < end && !(scale & (1u << (n.Key % 12))))
            ++outside;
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
            return MajorKeyOfTonic[size_t(tonic)];
    return -1;
}

std::vector<TKeyChange> FindKeys(const TTapeSong &song, const std::vector<TKeyNote> &notes)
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
    const auto tickOf = [&](int32_t bar) { return map.BarToTick(std::min(bar, TTaktArtListe::BarLimit - 1)); };
    const auto keyOf = [&](int32_t bar, int32_t bars) {
        return RecogniseKey(WeighKeyNotes(notes, tickOf(bar), tickOf(bar + bars), quarter));
    };

    // The opening's key, or that of the first stretch that names one.
    int32_t current = keyOf(1, OpeningBars);
    for (int32_t bar = 1; current < 0 && bar <= lastBar; bar += StretchStep)
        current = keyOf(bar, StretchBars);
    if (current < 0)
        current = 0;
    std::vector<TKeyChange> keys{{1, uint8_t(current)}};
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
        const int32_t from = tickOf(bar - StretchStep), to = tickOf(bar + StretchBars);
        for (int32_t at = std::max(keys.back().Bar + 1, bar - StretchStep + 1); at <= bar + StretchStep; ++at) {
            const int32_t misfits =
                NotesOutside(notes, from, tickOf(at), current) + NotesOutside(notes, tickOf(at), to, key);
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
    for (int t = 1; t <= TTapeSong::TrackCount; ++t) {
        const TTrackHeader &track = *song.Track(t);
        if (track.MidiChannel == KeyDrumChannel)
            continue;
        for (int p = 0; p < track.Parts->Count(); ++p) {
            const TPart &part = *track.Parts->Part(p);
            std::array<std::deque<int32_t>, 128> sounding;
            for (const TMidiCounter *c : *part.Notes)
                for (int i = 0; i < c->Msgs.Count(); ++i) {
                    const TMidiMsg &m = *c->Msgs.Msg(i);
                    const uint8_t key = m.Data1 & 0x7F;
                    const int32_t tick = int32_t(int64_t(c->Tick) + part.PartStart);
                    const uint8_t status = m.EffectiveStatus();
                    if (status == 0x90) {
                        sounding[key].push_back(tick);
                    } else if (status == 0x80 && !sounding[key].empty()) {
                        notes.push_back({sounding[key].front(), tick, key});
                        sounding[key].pop_front();
                    }
                }
        }
    }
    std::sort(notes.begin(), notes.end(), [](const TKeyNote &a, const TKeyNote &b) { return a.On < b.On; });
    return notes;
}
