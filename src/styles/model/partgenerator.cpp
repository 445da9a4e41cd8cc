/*
 * Fills the parts of a song with an accompaniment made from a style's one-bar patterns.
 * GenerateDrumPart and GenerateHarmonyPart walk the bars of a part and turn the generator kind and
 * the bar's position into a place and a section. Drums then choose and write one pattern per bar,
 * while harmony divides each bar into chord slots and hands these to the bass or chord writer.
 * TGenInfo carries reference notes and voicing state from slot to slot and between parts, and the
 * drum choice draws from the source's random generator, so the order of calls affects the result.
 */
#include "styles/model/partgenerator.h"

#include "notation/chordfunction.h"
#include "song/document/banddata.h"
#include "song/document/part.h"
#include "song/events/textcolls.h"
#include "song/maps/timesigmap.h"
#include "styles/model/ownstyle.h"
#include "styles/model/voicing.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Searches change their request a bounded number of times; this guards the
// loops against a request that would cycle.
constexpr int MaxPatternSearchSteps = 64;

// The next bar rule of the fallbacks: 4 -> 1, 3 -> 2, 2 -> 1, 1 -> 0, 0 -> 5.
int32_t NextRule(int32_t rule)
{
    // The steps lead from a special bar rule to more general ones: a fourth bar goes from 3 to 2,
    // 1 and 0. Rule 5 marks the end of the chain.
    switch (rule) {
    case 4: return 1;
    case 3: return 2;
    case 2: return 1;
    case 1: return 0;
    default: return 5;
    }
}

// The state slot of TGenInfo for a part's section kind.
size_t StateSlotOf(uint8_t sectionKind)
{
    // Both endings share slot 3, and every other kind not named here shares slot 1 with the first
    // pass. A section thus resumes from the notes it last used itself, not from those of another
    // kind of section.
    switch (sectionKind) {
    case skIntro: return 0;
    case skRepeatPass: return 2;
    case skEndingFirst:
    case skEndingRepeat: return 3;
    default: return 1;
    }
}

// How many quarter slots a song bar holds: at most four.
int32_t BarSlots(int32_t barLength, int32_t quarter)
{
    // A 5/4 bar gives 5 and is held at 4; a 3/8 bar gives 1 by integer division. Without a usable
    // quarter length 4 is taken.
    return std::clamp(quarter > 0 ? barLength / quarter : 4, 1, 4);
}

struct TBarGeometry {
    int32_t Start = 0;    // song tick
    int32_t Length = 0;
};

// Expects the bar number counted from 1: callers add 1 to their song bar, which counts from 0 and
// indexes the band structure directly.
TBarGeometry SongBar(const TTaktArtListe &bars, int32_t bar)
{
    TBarGeometry geometry;
    geometry.Start = bars.BarToTick(bar);
    // At least 1, so that a bar without extent still has a positive length.
    geometry.Length = std::max(1, bars.BarToTick(bar + 1) - geometry.Start);
    return geometry;
}

// The band bar a song bar plays, by the band structure; nullptr when the
// structure or the band song holds none.
const TBandBar *BandBarOfSongBar(const TGenSource &source, int32_t songBar)
{
    if (!source.Band || songBar < 0 || songBar >= source.Structure.Count())
        return nullptr;
    return source.Band->BarByNumber(source.Structure.Item(songBar).BandBarNr);
}

// Bit i stands for instrument i. An index outside the mask's 16 bits counts as disabled and is
// never shifted by.
bool InstrumentEnabled(uint16_t mask, int instrumentIndex)
{
    return instrumentIndex >= 0 && instrumentIndex < 16 && ((mask >> instrumentIndex) & 1u) != 0;
}

// The part's end counted from its own start, as the note positions in a part are; a part with its
// end before its start gives 0.
int32_t PartLastTick(const TPart &part)
{
    return std::max(0, part.PartEnd - part.PartStart);
}

// ---- Drums ----

void WriteDrumBar(TGenSource &source, TPart &part, int32_t barOffset, int32_t barLength, const TPattern &pattern,
                  const std::array<uint8_t, 128> &keyTable)
{
    const int32_t ppq = source.TicksPerQuarter;
    // The length of a drum hit: a quarter divided by 16, so 6 ticks at 96 per quarter, and 1 tick
    // at the coarsest resolutions.
    const int32_t sixtyFourth = std::max(1, ppq / 16);
    const int32_t last = PartLastTick(part);
    for (const TMidiCounter *counter : pattern.Notes) {
        const int32_t scaled = ScalePatternTick(counter->Tick, ppq);
        const int32_t start = scaled + barOffset;
        // Drops notes beyond the song bar, as when a 4/4 pattern plays in a 3/4 bar, and notes at
        // or after the part's end. What remains starts before the end, so its length is positive.
        if (scaled >= barLength || start >= last)
            continue;
        for (int i = 0; i < counter->Msgs.Count(); ++i) {
            const TMidiMsg &msg = *counter->Msgs.Msg(i);
            // Other messages are left out, and the limit on the key keeps the key table access
            // inside its 128 entries.
            if (msg.EffectiveStatus() != 0x90 || msg.Data1 > 127)
                continue;
            // The table holds signed velocity changes in unsigned bytes: entry 250 means -6 and
            // turns velocity 100 into 94. The lower limit is 1 because MIDI takes a note-on with
            // velocity 0 for a note-off.
            const int velocity = std::clamp(int(msg.Data2) + int(int8_t(keyTable[msg.Data1])), 1, 127);
            TMidiMsg *on = nullptr;
            TMidiMsg *off = nullptr;
            // The note length of the pattern is not used; every hit gets the short fixed length,
            // cut at the part's end.
            part.Notes->PlaceNote(start, std::min(start + sixtyFourth, last), 0x90, msg.Data1, uint8_t(velocity), 0,
                                  0, 0, on, off, false, nullptr, nullptr);
        }
    }
    TSlotTarget target{part, barOffset, barLength, last, ppq};
    AddPatternControllers(pattern, target);
}

// Tells whether a drum pattern's DetailCode suits the place. Places 1 and 6 go by bar rule, 2, 4,
// 5, 9 and 10 want one special detail, and 18 with rule 5 takes every pattern of the section.
bool DrumDetailFits(int32_t place, int32_t rule, uint8_t detail)
{
    switch (place) {
    case 1:
    case 6: return rule <= 4 && detail == rule;
    case 2:
    case 4: return detail == 6;
    case 5: return detail == 7;
    case 9: return detail == 10;
    case 10: return detail == 11;
    case 18: return rule == 5 || detail == rule;
    default: return false;
    }
}

// ---- Harmony ----

// A bar of the part with its four slot chords and what the band bar enables.
struct TGenSlot {
    // Empty where no chord starts on this beat; WriteBarSlots then lets the previous chord go on.
    std::string Text;
    uint16_t Mask = TChordData::DefaultFlags;
    uint8_t ScaleCode = 0;
};

struct TGenBar {
    std::array<TGenSlot, 4> Slots;
};

std::vector<TGenBar> BuildPartBars(TGenSource &source, const TPart &part, uint8_t timeCode)
{
    const int32_t quarter = source.TicksPerQuarter;
    // A negative bar count gives an empty list.
    std::vector<TGenBar> bars(size_t(std::max(0, part.TaktNum)));
    for (size_t i = 0; i < bars.size(); ++i) {
        const int32_t songBar = part.StartTaktNr + int32_t(i);
        const TBarGeometry bar = SongBar(source.Bars, songBar + 1);
        // Taken from the song bar's real length, so beats the bar does not have keep an empty
        // text.
        const int32_t slotCount = BarSlots(bar.Length, quarter);
        TGenBar &target = bars[i];
        target.Slots[0].Text = i == 0 ? source.Chords.TextAt(bar.Start) : source.Chords.TextAtTick(bar.Start);
        for (int32_t s = 1; s < slotCount; ++s)
            target.Slots[size_t(s)].Text = source.Chords.TextAtTick(bar.Start + s * quarter);
        // A beat without a chord keeps the default mask. WriteBarSlots tests the mask of the beat
        // it stands on, also when the chord there is held over.
        if (const TBandBar *band = BandBarOfSongBar(source, songBar))
            for (size_t s = 0; s < 4; ++s)
                if (!target.Slots[s].Text.empty())
                    target.Slots[s].Mask = band->Chords[s].Flags;
    }
    // Scale codes from the function analysis of the chords in order; each
    // step may revise the previous chord's code.
    int32_t tonic = NoTonic;
    int32_t candidate = NoTonic;
    TChordSymbolRec previous;
    // Marks that nothing has been analysed yet, so the first chord has no predecessor to revise.
    previous.NoChord = true;
    TGenSlot *previousSlot = nullptr;
    // Codes 2 and 3 visit that many beats; larger codes such as 24 for 6/8 visit four.
    const size_t walked = std::min<size_t>(timeCode, 4);
    for (TGenBar &bar : bars)
        for (size_t s = 0; s < walked; ++s) {
            TGenSlot &slot = bar.Slots[s];
            // An "x" keeps scale code 0 and does not interrupt the chain: the next chord is
            // analysed against the last real one.
            if (slot.Text.empty() || slot.Text == "x")
                continue;
            TChordSymbolRec current;
            AnalyseChordFunction(slot.Text, tonic, candidate, current, previous, false);
            slot.ScaleCode = current.FunctionCode;
            // The analysis of the current chord can alter the function of the one before it, so
            // that code is stored again in the earlier slot, which may lie in the previous bar.
            if (previousSlot && !previous.NoChord)
                previousSlot->ScaleCode = previous.FunctionCode;
            previous = current;
            previousSlot = &slot;
        }
    return bars;
}

// The copy differs only in Continues, which makes ChooseHarmonyPattern look for held rhythms
// first.
TGenChord ContinuingCopy(const TGenChord &chord)
{
    TGenChord copy = chord;
    copy.Continues = true;
    return copy;
}

// The state the chord walk carries from slot to slot and bar to bar.
struct THarmonyWalk {
    // Previous holds the last chord written in the sheet, never a held copy. Both members start
    // afresh for each part.
    TGenChord Previous;
    bool Started = false;
};

void WriteBarSlots(TGenSource &source, const TStyleObject &style, const TStyleInstr &instrument, TGenInfo &info,
                   TSlotTarget &target, const TGenBar &bar, const TGenBar &next, int32_t place, int32_t section,
                   int32_t barIndex, int instrumentIndex, uint8_t sectionKind, THarmonyWalk &walk)
{
    // Time codes above 4 are held at four slots, in line with the beats BuildPartBars analyses.
    const int32_t slotCount = std::clamp<int32_t>(style.TimeCode, 1, 4);
    for (int32_t b = 1; b <= slotCount;) {
        const TGenSlot &slot = bar.Slots[size_t(b - 1)];
        // The slot first reaches to the next chord or the bar's end. In 4/4, chords on beats 1 and
        // 3 give two slots of 2 beats.
        int32_t len = slotCount + 1 - b;
        for (int32_t s = b + 1; s <= slotCount; ++s)
            if (!bar.Slots[size_t(s - 1)].Text.empty()) {
                len = s - b;
                break;
            }
        TGenChord current = slot.Text.empty() ? ContinuingCopy(walk.Previous) : ParseSlotChord(slot.Text, slot.ScaleCode);
        // Splits lengths so that no two-beat slot starts on beat 2. In 4/4 a chord on beat 2 held
        // to the bar's end has length 3, which becomes 1, and a held slot of 2 follows on beat 3.
        // A chord on beat 1 followed by one on beat 4 becomes 2 and 1. A whole 3/4 bar stays 3.
        if (len == 2 && b == 2)
            len = 1;
        else if (len == 3)
            len = b == 1 ? (style.TimeCode == 3 ? 3 : 2) : 1;
        // The slot that follows may lie in the next bar. It can also be the held remainder of the
        // split above, whose text is empty and which therefore counts as the current chord going
        // on.
        const TGenSlot &nextSlot = b + len <= slotCount ? bar.Slots[size_t(b + len - 1)] : next.Slots[0];
        TGenChord nextChord = ParseSlotChord(nextSlot.Text, nextSlot.ScaleCode);
        if (nextChord.Chord.NoChord)
            nextChord = ContinuingCopy(current);
        current.SlotBeats = len;
        if (!slot.Text.empty()) {
            walk.Started = true;
            walk.Previous = current;
        }
        // Beats before the part's first chord stay silent, since there is nothing to hold over.
        if (walk.Started) {
            int32_t slotPlace = place;
            // Chords with their own bass note move to places with separate patterns: 3 for the
            // intro places 1 and 2, and 21 for the other places below it.
            if (current.HasBass())
                slotPlace = (place == 1 || place == 2) ? 3 : place < 21 ? 21 : place;
            const size_t state = StateSlotOf(sectionKind);
            // The state is loaded before writing and saved afterwards, so it survives in info
            // between calls. A disabled slot saves nothing and leaves the section's state as it
            // was.
            info.Reference = info.SavedReference[state];
            info.Closed = info.SavedClosed[state];
            info.SectionKind = sectionKind;
            if (instrument.Active && InstrumentEnabled(slot.Mask, instrumentIndex)) {
                const TSlotRequest request{current, nextChord, style.TimeCode, section, barIndex, slotPlace, b - 1};
                if (instrument.GeneratorType == 4) {
                    WriteChordSlot(source, target, request, instrument, info);
                    info.SavedClosed[state] = info.Closed;
                } else {
                    WriteBassSlot(source, target, request, instrument, info);
                }
                info.SavedReference[state] = info.Reference;
            }
        }
        // The length is at least 1 here, so the loop moves on every time.
        b += len;
    }
}

} // namespace

// Numbers the section kinds for the two part generators. Kinds 3 and 4 both close a part; 3 uses
// the repeat section's patterns until the closing bars, 4 those of the first pass.
int GeneratorKindOf(uint8_t sectionKind)
{
    switch (sectionKind) {
    case skIntro: return 0;
    case skRepeatPass: return 2;
    case skEndingRepeat: return 3;
    case skEndingFirst: return 4;
    default: return 1;
    }
}

TGenInfo CreateGenInfo(const TStyleInstr &instrument)
{
    TGenInfo info;
    const int32_t t = instrument.Transpose;
    // Chords get a range of eight half tones: 53 to 61 with reference 55 at transpose 0. In the
    // single note branch each transpose step moves the range by three half tones, so 2 gives 44 to
    // 73. Bass keeps the defaults of TGenInfo.
    if (instrument.GeneratorType == 4) {
        info.LowKey = t + 53;
        info.HighKey = t + 61;
        info.SavedReference.fill(info.LowKey + 2);
    } else if (instrument.GeneratorType == 3) {
        info.LowKey = 3 * t + 38;
        info.HighKey = 3 * t + 67;
    }
    return info;
}

TGenChord ParseSlotChord(const std::string &text, uint8_t scaleCode)
{
    TGenChord chord;
    std::string name = text;
    ParseChordSymbol(chord.Chord, name, false);
    // A text that yields no chord counts as the previous one going on. WriteBarSlots uses the same
    // sign to replace a missing next chord.
    chord.Continues = chord.Chord.NoChord;
    chord.ScaleCode = scaleCode;
    return chord;
}

int32_t ScalePatternTick(int32_t tick, int32_t ticksPerQuarter)
{
    // Patterns count 96 ticks per quarter, so tick 48 becomes 240 at 480. The product is formed as
    // a double and cannot overflow an integer; under the default rounding mode exact halves go to
    // the even tick.
    return int32_t(std::nearbyint(double(tick) * ticksPerQuarter / 96.0));
}

// Gives the half tones above the root, folded into one octave, for a degree the chord symbol
// leaves open. A slot without analysis has scale code 0 and gets 10, 1, 5 and 8 for degrees 7, 9,
// 11 and 13.
int32_t ScaleDegreeInterval(int32_t degree, int32_t scaleCode)
{
    auto in = [scaleCode](std::initializer_list<int32_t> codes) {
        return std::find(codes.begin(), codes.end(), scaleCode) != codes.end();
    };
    switch (degree) {
    case 7: return in({1, 5}) ? 11 : 10;
    case 9: return in({1, 3, 5, 6, 7, 11, 15}) ? 2 : 1;
    case 11: return in({5, 11, 13, 14}) ? 6 : 5;
    case 13: return in({1, 3, 5, 6}) ? 9 : 8;
    default: return 0;
    }
}

// Reads the pattern key as a degree over C and bends it to the chord: key 64 becomes 63 for a
// minor chord, and 67 becomes 66 with a lowered fifth. Both keys of a degree, such as 63 and 64,
// land on the same note. The chord's own extensions come before the scale. The chord's root is not
// added here.
int32_t MapPatternKeyToChord(int32_t key, const TGenChord &slot)
{
    const TChordSymbolRec &c = slot.Chord;
    const int32_t octave = (key / 12) * 12;
    switch (key % 12) {
    case 0: return key;
    case 1:
    case 2: return octave + (c.HasNinth ? 2 + c.NinthAlteration : ScaleDegreeInterval(9, slot.ScaleCode));
    case 3:
    case 4: return octave + (c.Minor ? 3 : c.Sus4 ? 5 : 4);
    case 5:
    case 6: return octave + (c.HasEleventh ? 5 + c.EleventhAlteration : ScaleDegreeInterval(11, slot.ScaleCode));
    case 7: return octave + 7 + c.FifthAlteration;
    case 8:
    case 9:
        return octave + (c.HasThirteenth ? 9 + c.ThirteenthAlteration : ScaleDegreeInterval(13, slot.ScaleCode));
    default:
        // The order decides when several flags are set: key 70 becomes 70 with a seventh, 69 with
        // a sixth, 71 with a major seventh, and otherwise follows the scale.
        return octave + (c.Seventh        ? 10
                         : c.Sixth        ? 9
                         : c.MajorSeventh ? 11
                                          : ScaleDegreeInterval(7, slot.ScaleCode));
    }
}

// Repeats every four bars of the part: indexes 0, 1, 2, 3 give rules 4, 2, 1, 3, and index 4 gives
// 4 again. The absolute value keeps the table index from going negative.
int32_t BarRule(int32_t barIndex)
{
    static constexpr int32_t rules[] = {4, 2, 1, 3};
    return rules[std::abs(barIndex) % 4];
}

int PickWeighted(const std::vector<const TPattern *> &candidates, TGenRandom &random)
{
    if (candidates.empty())
        return -1;
    // A single candidate uses no random number, so the patterns a style holds also influence the
    // later draws.
    if (candidates.size() == 1)
        return 0;
    uint32_t total = 0;
    for (const TPattern *pattern : candidates)
        total += pattern->Priority;
    // With all priorities 0 every candidate has the same chance. Beside a higher priority, a
    // pattern with 0 is not chosen.
    if (total == 0)
        return int(std::uniform_int_distribution<size_t>(0, candidates.size() - 1)(random));
    // Priorities 2, 0 and 3 total 5: draws 0 and 1 choose the first pattern, draws 2 to 4 the
    // third.
    const uint32_t r = std::uniform_int_distribution<uint32_t>(0, total - 1)(random);
    uint32_t sum = 0;
    for (size_t k = 0; k < candidates.size(); ++k) {
        sum += candidates[k]->Priority;
        if (sum > r)
            return int(k);
    }
    return int(candidates.size() - 1);
}

const TPattern *ChooseDrumPattern(const TStyleInstr &instrument, int32_t place, int32_t selector, int32_t barIndex,
                                  TGenRandom &random)
{
    int32_t rule = BarRule(barIndex);
    const int32_t firstRule = rule;
    // Sections are 0 intro, 1 first pass and 2 repeat pass. Selector 2 takes precedence over an
    // intro place.
    int32_t section = selector == 2 ? 2 : (place == 1 || place == 2) ? 0 : 1;
    std::vector<const TPattern *> candidates;
    for (int step = 0; step < MaxPatternSearchSteps; ++step) {
        candidates.clear();
        for (const auto &pattern : instrument.Patterns)
            if (pattern->SectionCode == section && DrumDetailFits(place, rule, pattern->DetailCode))
                candidates.push_back(pattern.get());
        if (!candidates.empty())
            return candidates[size_t(PickWeighted(candidates, random))];
        switch (place) {
        case 1:
            // After rule 0 the place becomes 18 and the rule 5, which accepts any pattern of the
            // section.
            if (rule == 0)
                place = 18;
            rule = NextRule(rule);
            break;
        case 2:
        case 10: place = 1; break;
        // The special places fall back to the ordinary bars of the same section, still with the
        // bar's first rule.
        case 4:
        case 5:
        case 9: place = 6; break;
        case 6:
            if (rule == 0) {
                // When the repeat section has nothing, the search starts again in the first pass
                // section with the bar's own rule. After that, place 1 leads to accepting any
                // pattern there; the section is not changed to the intro.
                if (section == 2)
                    section = 1;
                else
                    place = 1;
                rule = firstRule;
            } else {
                rule = NextRule(rule);
            }
            break;
        // Place 18 has already accepted everything in the section, so the loop is ended here.
        default: step = MaxPatternSearchSteps; break;
        }
    }
    // The last resort ignores section and detail, so the result is null only for an instrument
    // without patterns.
    return instrument.Patterns.empty() ? nullptr : instrument.Patterns.front().get();
}

const TPattern *ChooseHarmonyPattern(const TStyleInstr &instrument, uint8_t timeCode, int32_t place,
                                     int32_t section, int32_t barIndex, const TGenChord &chord, TGenRandom &random)
{
    // Rhythm 0 is a whole bar, 1 a half bar and 2 a single beat. Three beats fill a 3/4 bar and
    // count as 0 there, as 1 otherwise. A held chord adds 3, so a held single beat is 5.
    int32_t rhythm = chord.SlotBeats == 4   ? 0
                     : chord.SlotBeats == 3 ? (timeCode == 3 ? 0 : 1)
                     : chord.SlotBeats == 2 ? 1
                                            : 2;
    if (chord.Continues)
        rhythm += 3;
    int32_t rule = BarRule(barIndex);
    // Place 5, a part's first bar, has no code of its own here and is treated like 6. In the
    // repeat section, 6 becomes 8 and the last bar's 4 becomes 7, which lead to codes from 40 up.
    if (place == 4 && section == 2)
        place = 7;
    else if (place == 5 || place == 6)
        place = section == 2 ? 8 : 6;
    std::vector<const TPattern *> candidates;
    for (int step = 0; step < MaxPatternSearchSteps; ++step) {
        // Places 1 and 18 use the bare rule, which is the code range of the intro patterns.
        int32_t code = rule;
        switch (place) {
        case 2: code = 6; break;
        case 3: code = 5; break;
        case 4: code = 26; break;
        case 6: code = 20 + rule; break;
        case 7: code = 46; break;
        case 8: code = 40 + rule; break;
        case 9: code = 28; break;
        case 10: code = 29; break;
        case 11: code = 27; break;
        case 12: code = 47; break;
        case 21: code = 25; break;
        case 22: code = 45; break;
        default: break;
        }
        // All rhythms leading to 2 are tried for one section code before the code changes. A held
        // whole bar goes 3, 0, 1, 2, from its own rhythm through those of new chords.
        for (int32_t wanted = rhythm;;) {
            candidates.clear();
            for (const auto &pattern : instrument.Patterns)
                if (pattern->SectionCode == code && pattern->DetailCode == wanted)
                    candidates.push_back(pattern.get());
            if (!candidates.empty())
                return candidates[size_t(PickWeighted(candidates, random))];
            if (wanted == 2)
                break;
            static constexpr int32_t nextRhythm[] = {1, 2, 2, 0, 1, 2};
            wanted = wanted >= 0 && wanted < 6 ? nextRhythm[wanted] : 2;
        }
        // Loosens the place once no rhythm fits, from repeat to first pass to intro. Place 8 with
        // rule 2 asks for codes 42, 41, 40, 20 and 0; the rule stays at 0 after the section
        // changes.
        switch (place) {
        case 1:
            if (rule == 0)
                place = 18;
            else
                rule = NextRule(rule);
            break;
        case 6:
            if (rule == 0)
                place = 1;
            else
                rule = NextRule(rule);
            break;
        case 8:
            if (rule == 0)
                place = 6;
            else
                rule = NextRule(rule);
            break;
        case 2:
        case 3:
        case 10: place = 1; break;
        case 4:
        case 9:
        case 21: place = 6; break;
        case 7:
        case 22: place = 8; break;
        case 11: place = 4; break;
        case 12: place = 7; break;
        // Unlike the drum search there is no arbitrary last pattern: the result is null and the
        // caller has to expect it.
        case 18: return nullptr;
        default: place = 18; break;
        }
    }
    return nullptr;
}

void GenerateDrumPart(TGenSource &source, const TStyleObject &style, TPart &part, int32_t fromBar, int32_t toBar,
                      bool muteByBand, int instrumentIndex, int generatorKind)
{
    if (instrumentIndex < 0 || instrumentIndex >= int(style.Instruments.size()))
        return;
    const TStyleInstr &instrument = *style.Instruments[size_t(instrumentIndex)];
    if (instrument.GeneratorType != 1 || instrument.Patterns.empty())
        return;
    const std::array<uint8_t, 128> keyTable = instrument.KeyTable;
    // This is the place of bar 0. Each later place is set at the end of the round before it.
    int32_t place = generatorKind == 0 ? 1 : 5;
    int32_t selector = generatorKind == 2 || generatorKind == 3 ? 2 : 1;
    const int32_t n = part.TaktNum;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t songBar = part.StartTaktNr + i;
        // Bars outside the range write nothing, but the loop still passes them to keep the place
        // in step with the bar's position in the part.
        if (songBar >= fromBar && songBar < toBar) {
            const TBarGeometry bar = SongBar(source.Bars, songBar + 1);
            bool muted = false;
            // Only the band bar's first chord decides, and only if it has text. A bar without one
            // plays on.
            if (muteByBand)
                if (const TBandBar *band = BandBarOfSongBar(source, songBar))
                    muted = !band->Chords[0].ChordText.empty() &&
                            !InstrumentEnabled(band->Chords[0].Flags, instrumentIndex);
            // The pattern is chosen by the bar's index in the part, so bar rules start again with
            // every part. Muted bars draw no random number.
            if (!muted)
                if (const TPattern *pattern = ChooseDrumPattern(instrument, place, selector, i, source.Random))
                    WriteDrumBar(source, part, bar.Start - part.PartStart, bar.Length, *pattern, keyTable);
        }
        // Sets the place of the next bar. Four bars give 1, 1, 1, 2 for the intro and 5, 6, 6, 4
        // for a pass; six bars give 5, 6, 6, 6, 9, 10 for an ending.
        if (generatorKind == 0) {
            place = i < n - 2 ? 1 : 2;
        } else if (generatorKind == 1 || generatorKind == 2) {
            place = i + 1 == n - 1 ? 4 : 6;
        } else if (i < n - 3) {
            place = 6;
        } else {
            // The last two bars of an ending use the first pass section even when the part began
            // with repeat patterns.
            selector = 1;
            place = i < n - 2 ? 9 : 10;
        }
    }
}

void GenerateHarmonyPart(TGenSource &source, const TStyleObject &style, TPart &part, TGenInfo &info,
                         int32_t fromBar, int32_t toBar, int instrumentIndex, int generatorKind)
{
    if (instrumentIndex < 0 || instrumentIndex >= int(style.Instruments.size()))
        return;
    const TStyleInstr &instrument = *style.Instruments[size_t(instrumentIndex)];
    if (instrument.GeneratorType == 1)
        return;
    // The whole part is analysed even when only some bars are written, so the scale codes do not
    // depend on the chosen range.
    const std::vector<TGenBar> bars = BuildPartBars(source, part, style.TimeCode);
    // Kinds 3 and 4 both pass on skEndingFirst. StateSlotOf gives the two endings the same slot,
    // so they continue each other's state.
    static constexpr uint8_t kinds[] = {skIntro, skFirstPass, skRepeatPass, skEndingFirst, skEndingFirst};
    const uint8_t sectionKind = kinds[std::clamp(generatorKind, 0, 4)];
    const int32_t n = int32_t(bars.size());
    THarmonyWalk walk;
    TSlotTarget target{part, 0, 0, PartLastTick(part), source.TicksPerQuarter};
    for (int32_t i = 0; i < n; ++i) {
        const int32_t songBar = part.StartTaktNr + i;
        // Skipped bars do not advance the chord walk: a range that begins on a held chord stays
        // silent until the next written chord.
        if (songBar < fromBar || songBar >= toBar)
            continue;
        int32_t section = generatorKind == 2 || generatorKind == 3 ? 2 : 1;
        int32_t place = 6;
        // The place follows from the bar index alone. An intro of one bar gets 2 and a pass of one
        // bar 5, because the tests run in this order.
        if (generatorKind == 0) {
            place = i == n - 1 ? 2 : 1;
        } else if (generatorKind == 1 || generatorKind == 2) {
            place = i == 0 ? 5 : i == n - 1 ? 4 : 6;
        } else if (i >= n - 2) {
            section = 1;
            place = i == 0 ? 5 : i < n - 1 ? 9 : 10;
        }
        const TBarGeometry bar = SongBar(source.Bars, songBar + 1);
        // The slot writers work in ticks from the part's start, while SongBar gives song ticks.
        target.BarOffset = bar.Start - part.PartStart;
        target.BarLength = bar.Length;
        // The last bar has no successor in the part and stands in for its own, so its last slot
        // looks ahead to its own first beat.
        const TGenBar &next = bars[size_t(std::min(i + 1, n - 1))];
        WriteBarSlots(source, style, instrument, info, target, bars[size_t(i)], next, place, section, i,
                      instrumentIndex, sectionKind, walk);
    }
}
