#pragma once
// A small fixture builder for the bar-note tests: a voice written as a
// compact text of notes in quarters ("0+1/2:60 1/2+3/2:62 ..."), fed bar by
// bar into TBarNotes at a chosen resolution, the way the bar builder feeds
// its events, and dumped in quarters so that one expected text holds at
// every resolution.
#include "engine/barnotes.h"
#include "layout/printsection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace barfixture {

inline constexpr int Resolutions[] = {96, 120, 480, 960};

// The tick values the fixture's functions work with: those of the
// TResolution alive, 96 ticks per quarter without one.
inline const TNoteValues *&CurrentValues()
{
    static const TNoteValues *current = nullptr;
    return current;
}
inline const TNoteValues &V()
{
    static const TNoteValues standard(96);
    return CurrentValues() ? *CurrentValues() : standard;
}

// The tick values of a resolution for the fixture's functions, for the life
// of the object.
class TResolution {
public:
    explicit TResolution(int ppq) : values_(ppq) { CurrentValues() = &values_; }
    ~TResolution() { CurrentValues() = nullptr; }
    TResolution(const TResolution &) = delete;
    TResolution &operator=(const TResolution &) = delete;
    const TNoteValues &Values() const { return values_; }

private:
    const TNoteValues values_;
};

// "3", "1/2", "3/2" quarters in ticks, rounded to the nearest tick.
inline int32_t Ticks(const std::string &quarters)
{
    const auto slash = quarters.find('/');
    const int64_t num = std::stoll(quarters.substr(0, slash));
    const int64_t den = slash == std::string::npos ? 1 : std::stoll(quarters.substr(slash + 1));
    return int32_t((2 * num * V().Ticks.PPQ + den) / (2 * den));
}

struct TNoteSpec {
    int32_t Start = 0;
    int32_t End = 0;   // tick after the note
    uint8_t Key = 60;
};

// "start+length:key" separated by blanks; start and length in quarters.
inline std::vector<TNoteSpec> ParseNotes(const std::string &text)
{
    std::vector<TNoteSpec> notes;
    std::istringstream in(text);
    std::string token;
    while (in >> token) {
        const auto plus = token.find('+');
        const auto colon = token.find(':');
        TNoteSpec n;
        n.Start = Ticks(token.substr(0, plus));
        n.End = n.Start + Ticks(token.substr(plus + 1, colon - plus - 1));
        n.Key = uint8_t(std::stoi(token.substr(colon + 1)));
        notes.push_back(n);
    }
    return notes;
}

struct TOptions {
    int Bars = 1;
    uint8_t UnitKind = 2;   // NoteBest: sixteenth ends
    int32_t StaffType = 0;
    int Voice = 9;          // stem rule automatic
    bool Stems = true;
    bool WithBeams = true;
    std::vector<std::pair<int, uint32_t>> BeatMarks = {}; // beat entries as the beat analysis leaves them
    uint32_t GroupMark = 0;                             // given to the first group entry
    uint32_t BarWord = 0;                               // bar word, when not 0
};

// The diatonic staff position of a key in C major (C4 = 28), as the
// position pass would give it.
inline uint8_t StepOf(uint8_t key)
{
    static constexpr int Steps[12] = {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};
    return uint8_t((key / 12 - 1) * 7 + Steps[key % 12]);
}

// Each bar's items after building, closing and the stem pass.
struct TBuiltBar {
    std::unique_ptr<TBarStructObject> Struct;
    std::unique_ptr<TBarNotes> Notes;
};

inline int32_t BarTicks(uint16_t ts)
{
    const int32_t n = ts & 0xFF, d = ts >> 8;
    return V().Ticks.Whole / d * n;
}

inline std::vector<TBuiltBar> BuildBars(uint16_t ts, const std::vector<TNoteSpec> &notes,
                                        const TPrintSectionData *section, const TOptions &options = {})
{
    const int32_t length = BarTicks(ts);
    std::vector<TBuiltBar> bars;
    auto nextOnsetAfter = [&](int32_t tick) {
        int32_t best = -1;
        for (const TNoteSpec &n : notes)
            if (n.Start >= tick && (best < 0 || n.Start < best))
                best = n.Start;
        return best < 0 ? -1 : best - tick;
    };
    for (int b = 0; b < options.Bars; ++b) {
        const int32_t start = b * length, end = start + length;
        TBuiltBar built;
        built.Struct = std::make_unique<TBarStructObject>();
        built.Struct->Reset();
        for (const auto &[beat, mark] : options.BeatMarks)
            built.Struct->Beat(beat) = mark;
        if (options.GroupMark)
            built.Struct->Group(0) = options.GroupMark;
        if (options.BarWord)
            built.Struct->BarWord = options.BarWord;
        built.Notes = std::make_unique<TBarNotes>(V(), nullptr, start, end, b + 1);
        TBarNotes &bar = *built.Notes;
        bar.ScoreBarNumber = b + 1;
        bar.PrepareBar(section && section->SwingOn, section && section->NBInBeam, built.Struct.get(), nullptr,
                       V().Ticks.Sixteenth, options.UnitKind, ts);
        bar.SetPickupStart(section);
        // Notes carried over the bar line: one that began at most a
        // thirty-second early and snaps onto the bar line starts here; others
        // arrive tied by the same decision that tied them.
        for (const TNoteSpec &n : notes) {
            if (n.Start >= start || n.End <= start)
                continue;
            const int32_t early = start - n.Start;
            const int32_t sixteenth = V().Ticks.Sixteenth;
            const bool snapsOnto = early <= V().Ticks.ThirtySecond &&
                                   (2 * early < sixteenth || (2 * early == sixteenth && ((start / sixteenth) % 2) == 0));
            if (snapsOnto)
                bar.AddPiece(n.Key, start, section, 0, nullptr, nfNoteStart, 0, n.Start);
            else if (V().TieCrossesBarLine(n.End - start, nextOnsetAfter(start)) &&
                     (bars.empty() || bars.back().Notes->LeavesTie(n.Key)))
                bar.AddPiece(n.Key, start, section, 0, nullptr, uint16_t(nfTiedFromPrevious | nfCarriedOver), 0,
                             n.Start);
        }
        struct TEvent { int32_t Tick; bool On; uint8_t Key; };
        std::vector<TEvent> events;
        for (const TNoteSpec &n : notes) {
            if (n.Start >= start && n.Start < end)
                events.push_back({n.Start, true, n.Key});
            if (n.End >= start && n.End < end && n.Start < n.End)
                events.push_back({n.End, false, n.Key});
        }
        std::stable_sort(events.begin(), events.end(), [](const TEvent &a, const TEvent &c) {
            return a.Tick != c.Tick ? a.Tick < c.Tick : (!a.On && c.On);
        });
        for (const TEvent &e : events) {
            bar.LocateBeat(e.Tick);
            if (e.On) {
                bar.NoteOn(e.Key, e.Tick, nullptr, 0, 0, section, false);
            } else {
                TNoteItem *open = nullptr;
                if (bar.FindOpenItem(e.Tick + 1, e.Key, false, open))
                    bar.NoteOff(e.Tick, true, true, true, e.Key, section, false);
            }
        }
        // Notes sounding at the bar end are closed with their real end.
        for (const TNoteSpec &n : notes) {
            TNoteItem *open = nullptr;
            if (n.Start < end && n.End > end && bar.FindOpenItem(end, n.Key, false, open))
                bar.CloseNote(n.Key, n.End, true, false, section, nfNoteStart, false, nextOnsetAfter(end));
        }
        bar.FillRestsTo(0, end, section);
        bar.CloseBar(section, false);
        for (int i = 0; i < bar.Count(); ++i)
            if (!bar.Item(i)->HasFlag(nfHidden))
                bar.Item(i)->Step = StepOf(bar.Item(i)->Key);
        if (options.Stems)
            bar.AssignStems(0, options.StaffType, options.Voice, 4, ts, section, false, true, false);
        bars.push_back(std::move(built));
    }
    return bars;
}

inline std::string DumpBars(std::vector<TBuiltBar> &bars, bool withBeams = true)
{
    std::string out;
    for (size_t i = 0; i < bars.size(); ++i) {
        if (bars.size() > 1)
            out += "bar " + std::to_string(i + 1) + "\n";
        out += bars[i].Notes->Dump(withBeams);
    }
    return out;
}

inline std::string Build(uint16_t ts, const std::string &notes, const TPrintSectionData *section = nullptr,
                         const TOptions &options = {})
{
    auto bars = BuildBars(ts, ParseNotes(notes), section, options);
    return DumpBars(bars, options.WithBeams);
}

// A print section with the named switches set ("NEasy NEasy_4M ...").
inline std::unique_ptr<TPrintSectionData> Section(const std::string &switches)
{
    auto section = std::make_unique<TPrintSectionData>("test");
    std::istringstream in(switches);
    std::string s;
    while (in >> s) {
        if (s == "NEasy") section->NEasy = true;
        else if (s == "NEasy_Half") section->NEasy_Half = true;
        else if (s == "NEasy_P4B") section->NEasy_P4B = true;
        else if (s == "NEasy_P4O") section->NEasy_P4O = true;
        else if (s == "NEasy_4M") section->NEasy_4M = true;
        else if (s == "NGroup") section->NGroup = true;
        else if (s == "NGroup_2B") section->NGroup_2B = true;
        else if (s == "NBInBeam") section->NBInBeam = true;
        else if (s == "NBInMid") section->NBInMid = true;
        else if (s == "NBInStart") section->NBInStart = true;
        else if (s == "NSplit3") section->NSplit3 = true;
        else if (s == "NDouble") section->NDouble = true;
        else if (s == "SwingOn") section->SwingOn = true;
        else if (s == "Auft") section->Auft = true;
        else if (s.rfind("Aufte=", 0) == 0) section->Aufte = std::stoi(s.substr(6));
        else if (s.rfind("Auftn=", 0) == 0) section->Auftn = std::stoi(s.substr(6));
    }
    return section;
}

}  // namespace barfixture

namespace barfixture {

// What every built bar must be: no open item, every item a written value
// whose length agrees with its item (tuplets within a tick of the grid's
// rounding; a whole-bar rest covers the bar), the chords follow one another
// without overlap and fill the bar up to gaps within the tolerance, and every
// tie leaving an item reaches a piece of the same key or the bar line.
inline ::testing::AssertionResult WellFormed(TBarNotes &bar, int32_t from = -1)
{
    int32_t expected = from < 0 ? bar.BarStart : from;
    int32_t chordTick = -1, chordEnd = -1;
    for (int i = 0; i < bar.Count(); ++i) {
        const TNoteItem &item = *bar.Item(i);
        const std::string where = "item " + std::to_string(i) + " at " + std::to_string(item.Tick - bar.BarStart);
        if (item.EndTick == 0)
            return ::testing::AssertionFailure() << where << " is still open";
        if (item.ValueCode == NoValueCode)
            return ::testing::AssertionFailure() << where << " has no written value";
        const int32_t length = item.EndTick - item.Tick + 1;
        const bool wholeBarRest = item.HasFlag(nfHidden) && item.ValueCode == vcWhole &&
                                  item.Tick == bar.BarStart && item.EndTick == bar.BarEnd - 1;
        const int32_t slack = IsTupletCode(item.ValueCode) ? 1 : 0;
        if (!wholeBarRest && std::abs(length - bar.Values.NoteValueLength(item.ValueCode)) > slack)
            return ::testing::AssertionFailure() << where << " lasts " << length << " ticks but is written as code "
                                                 << int(item.ValueCode);
        if (item.Tick != chordTick) {
            if (item.Tick < expected || item.Tick - expected > bar.Tolerance)
                return ::testing::AssertionFailure() << where << " starts away from the end of the chord before";
            chordTick = item.Tick;
            chordEnd = item.EndTick;
            expected = item.EndTick + 1;
        } else if (item.EndTick != chordEnd) {
            return ::testing::AssertionFailure() << where << " ends apart from its chord";
        }
        if (item.HasFlag(nfTiedToNext) && item.EndTick + 1 != bar.BarEnd) {
            bool found = false;
            for (int j = i + 1; j < bar.Count() && !found; ++j)
                found = bar.Item(j)->Key == item.Key && bar.Item(j)->Tick == item.EndTick + 1;
            if (!found)
                return ::testing::AssertionFailure() << where << " has a tie that reaches nothing";
        }
        if (item.Tick >= bar.BarEnd || item.EndTick >= bar.BarEnd)
            return ::testing::AssertionFailure() << where << " leaves the bar";
    }
    if (bar.BarEnd - expected > bar.Tolerance)
        return ::testing::AssertionFailure() << "the bar is filled only up to " << expected - bar.BarStart;
    return ::testing::AssertionSuccess();
}

}  // namespace barfixture
