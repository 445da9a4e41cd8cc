/*
 * Estimates a song's key and chords from its notes and turns the results into undoable edits or
 * text lines. AnalyseSong finds the key first, because its sharp or flat spelling goes into the
 * chord names, then weighs the pitch classes of each bar and its two halves, looks for a bass,
 * matches the heaviest classes against chord patterns and lets WriteBarChords decide which of the
 * three readings are written. The analysis only reads the song; the functions taking a TSongEdit
 * record the changes. The text counts stand apart: CountSongTexts fills the figures that
 * MidiAnalyserLines prints.
 */
#include "editing/song/songanalysis.h"

#include "document/song.h"
#include "document/songscores.h"
#include "editing/globaloperations.h"
#include "editing/scorelayoutoperations.h"
#include "editing/songedit.h"
#include "editing/undorecords.h"
#include "foundation/errors.h"
#include "foundation/configfile.h"
#include "foundation/generalfuncs.h"
#include "foundation/globals.h"
#include "foundation/translate.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "song/partkinds.h"
#include "notation/chords.h"
#include "notation/griplibrary.h"
#include "render/keytables.h"
#include "song/events/collections.h"
#include "song/events/counters.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace {

constexpr uint8_t DrumChannel = 9;    // channel 10 as musicians count
constexpr int NoRoot = 12;
constexpr int NoType = 29;
constexpr int ChordTracks = 20;       // tracks weighed for chords
constexpr int KeyBars = 16;           // bars weighed for the key

// One bit per pitch class, so that chords and scales compare as plain numbers: {0, 4, 7} sets bits
// 0, 4 and 7 and gives 0x91.
uint16_t PitchSet(std::initializer_list<int> classes)
{
    uint16_t set = 0;
    for (int c : classes)
        set = uint16_t(set | (1u << (c % 12)));
    return set;
}

// The index is the chord type used all through the recognition. Suffixes is read with it and the
// bass rules name types by it (10 major seventh, 14 minor seventh), so moving or inserting an
// entry means changing those too. Types 0 to 8 have three notes, 9 to 20 four and 21 to 25 five,
// which is why the three heaviest classes can only match the first nine.
const std::array<uint16_t, 26> ChordPatterns = {
    PitchSet({0, 4, 7}),        PitchSet({0, 3, 7}),        PitchSet({0, 5, 7}),       PitchSet({0, 3, 6}),
    PitchSet({0, 4, 8}),        PitchSet({0, 4, 11}),       PitchSet({0, 4, 10}),      PitchSet({0, 3, 10}),
    PitchSet({0, 2, 4}),        PitchSet({0, 2, 4, 7}),     PitchSet({0, 4, 7, 11}),   PitchSet({0, 4, 7, 9}),
    PitchSet({0, 4, 7, 10}),    PitchSet({0, 5, 7, 10}),    PitchSet({0, 3, 7, 10}),   PitchSet({0, 2, 3, 7}),
    PitchSet({0, 3, 6, 10}),    PitchSet({0, 3, 6, 9}),     PitchSet({0, 4, 8, 10}),   PitchSet({0, 4, 6, 11}),
    PitchSet({0, 2, 4, 10}),    PitchSet({0, 1, 4, 7, 10}), PitchSet({0, 3, 4, 7, 10}), PitchSet({0, 2, 5, 7, 10}),
    PitchSet({0, 2, 4, 7, 10}), PitchSet({0, 2, 4, 7, 11}),
};

// Tonic is a pitch class from 0 (C) to 11 (B). Key is the number compared with the tune list's
// first key and given to the key change; Flats picks the name table for the chord symbols.
struct TKeyPattern {
    int Tonic;
    bool Pentatonic;
    uint8_t Key;
    bool Flats;
};

// Major scales, then major pentatonic scales, each with its key number and spelling.
constexpr TKeyPattern KeyPatterns[] = {
    {1, false, 2, true},  {8, false, 10, true}, {3, false, 4, true},  {10, false, 12, true}, {5, false, 6, true},
    {0, false, 0, false}, {7, false, 9, false}, {2, false, 3, false}, {9, false, 11, false}, {4, false, 5, false},
    {11, false, 13, false}, {6, false, 8, true},
    {4, true, 5, true},   {11, true, 13, true}, {6, true, 8, true},   {1, true, 2, true},    {8, true, 10, true},
    {3, true, 4, false},  {10, true, 12, false}, {5, true, 6, false}, {0, true, 0, false},   {7, true, 9, false},
    {2, true, 3, false},  {9, true, 11, true},
};

// The steps wrap at the octave: for G major, Tonic 7, the step 11 gives (7 + 11) % 12 = 6, the F
// sharp.
uint16_t KeyPatternSet(const TKeyPattern &pattern)
{
    uint16_t set = 0;
    const std::initializer_list<int> major{0, 2, 4, 5, 7, 9, 11}, pentatonic{0, 2, 4, 7, 9};
    for (int step : pattern.Pentatonic ? pentatonic : major)
        set = uint16_t(set | (1u << ((pattern.Tonic + step) % 12)));
    return set;
}

// Suffixes by type for the modes 1, 2 and 0.
struct TSuffixes {
    const char *Sevenths, *Extended, *Plain;
};
// Rows run parallel to ChordPatterns. Type 24, a ninth chord, reads "7" in mode 1, "79" in mode 2
// and "7" in mode 0; type 10 loses its "j7" in mode 0 and prints as a bare root.
constexpr TSuffixes Suffixes[26] = {
    {"", "", ""},         {"m", "m", "m"},        {"sus", "sus", "sus"},    {"0", "0", "0"},
    {"#5", "#5", "#5"},   {"j7", "j7", ""},       {"7", "7", "7"},          {"m7", "m7", "m7"},
    {"9", "9", ""},       {"9", "9", ""},         {"j7", "j7", ""},         {"6", "6", ""},
    {"7", "7", "7"},      {"7sus", "7sus", "7sus"}, {"m7", "m7", "m7"},     {"m", "m9", "m"},
    {"m7b5", "m7b5", "m7b5"}, {"0", "0", "0"},    {"7", "7b13", "7"},       {"j7", "j7#11", ""},
    {"7", "79", "7"},     {"7", "7b9", "7"},      {"7", "7#9", "7"},        {"7sus", "7sus", "7sus"},
    {"7", "79", "7"},     {"j7", "j79", ""},
};

// A pitch class outside 0 to 11 gives a blank instead of reading past the table.
std::string PitchName(int pitchClass, bool flats)
{
    static const char *const sharpNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    static const char *const flatNames[12] = {"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"};
    if (pitchClass < 0 || pitchClass >= 12)
        return " ";
    return (flats ? flatNames : sharpNames)[pitchClass];
}

// ---- Chord recognition by candidates ----

struct TCandidates {
    // The readings of the three, four and five heaviest pitch classes. Four is also the place
    // where the bass rules put a renamed chord, even when the rule looked at Three.
    TRecognizedChord Three, Four, Five;
    // A pitch class when below 12; any larger value means no usable bass, and then none of the
    // rules below can hold, since they compare with a remainder of 12.
    int Bass = 127;
    bool HasBass() const { return Bass < 12; }
};

// A minor triad over the note a major third below its root is a major seventh without its root in
// the triad: E minor (4) over C, (4 + 8) % 12 = 0, becomes Cj7.
bool RuleA(const TCandidates &c) { return c.Three.Type == 1 && c.Bass == (c.Three.Root + 8) % 12; }
// A sus chord over its own fifth: C F G with G in the bass is read as G7sus.
bool RuleB(const TCandidates &c) { return c.Three.Type == 2 && c.Bass == (c.Three.Root + 7) % 12; }
// A diminished triad over the note a major third below: E G Bb over C becomes C7.
bool RuleC(const TCandidates &c) { return c.Three.Type == 3 && c.Bass == (c.Three.Root + 8) % 12; }
// A sixth chord over its sixth has the notes of a minor seventh: C6 over A becomes Am7.
bool RuleD(const TCandidates &c) { return c.Four.Type == 11 && c.Bass == (c.Four.Root + 9) % 12; }
// The reverse of rule (d), a minor seventh over its third: Am7 (9) over C, (9 + 3) % 12 = 0,
// becomes C6.
bool RuleE(const TCandidates &c)
{
    return (c.Four.Type == 7 || c.Four.Type == 14 || c.Four.Type == 27) && c.Bass == (c.Four.Root + 3) % 12;
}

// The four-note candidate becomes the bass's chord of the type.
void OnBass(TCandidates &c, int type)
{
    c.Four.Root = c.Bass;
    c.Four.Type = type;
}

// Rules (a), (b) and, with withC, (c) in order; true when one held.
bool ApplyThreeRules(TCandidates &c, bool withC)
{
    if (RuleA(c))
        OnBass(c, 10);
    else if (RuleB(c))
        OnBass(c, 13);
    else if (withC && RuleC(c))
        OnBass(c, 12);
    else
        return false;
    return true;
}

// Rules (d) then (e).
bool ApplyFourRules(TCandidates &c)
{
    bool held = false;
    if (RuleD(c)) {
        OnBass(c, 14);
        held = true;
    }
    // Rule (e) can't undo rule (d) here: after (d) the root is the bass itself, and (e) needs a
    // bass three semitones above the root.
    if (RuleE(c)) {
        OnBass(c, 11);
        held = true;
    }
    return held;
}

enum class TPick { None, Three, Four, Five };

// The candidate whose root is the bass: five, four, three in that order.
TPick CandidateOnBass(const TCandidates &c, bool three, bool four, bool five)
{
    if (five && c.Five.Root == c.Bass)
        return TPick::Five;
    if (four && c.Four.Root == c.Bass)
        return TPick::Four;
    if (three && c.Three.Root == c.Bass)
        return TPick::Three;
    return TPick::None;
}

// Settles three found candidates without help from the bass. Agreement on a root counts first, and
// the fuller of the agreeing chords is taken; with three different roots the four-note chord is
// the usual answer.
TPick ThreeFourFive(const TCandidates &c)
{
    const int r3 = c.Three.Root, r4 = c.Four.Root, r5 = c.Five.Root;
    if (r3 == r4 && r4 == r5)
        return TPick::Five;
    if (r3 == r4)
        return TPick::Four;
    if (r3 == r5)
        return TPick::Five;
    if (c.Four.Type == 11 && c.Three.Type == 1)
        return (r3 - r4 + 12) % 12 != 3 ? TPick::Four : TPick::Three;
    return TPick::Four;
}

// Works on the caller's candidates and may rewrite Four through the bass rules, so the chord must
// be read from c after this call. The general order with a bass is: a candidate whose root is the
// bass, then renaming by a rule, then agreement between roots.
TPick ChooseCandidate(TCandidates &c)
{
    const bool three = c.Three.Found(), four = c.Four.Found(), five = c.Five.Found(), bass = c.HasBass();
    const int r3 = c.Three.Root, r4 = c.Four.Root, r5 = c.Five.Root;
    // Without a bass only the roots and types can decide. With just three and four found, Three
    // wins unless it is a known fragment of Four: the heaviest notes C D G read as Gsus, but with
    // E added they are C with a ninth, so Four is taken. The same goes for E G Bb inside C7.
    if (!bass || (!three && !four && !five)) {
        if (five && !three && !four)
            return TPick::Five;
        if (three && four && five)
            return ThreeFourFive(c);
        if (three && four)
            return r3 == r4 ? TPick::Three
                   : (c.Three.Type == 2 && c.Four.Type == 9) || (c.Three.Type == 3 && c.Four.Type == 12)
                       ? TPick::Four
                       : TPick::Three;
        if (three && five)
            return r3 == r5 ? TPick::Five : TPick::Three;
        if (four && five)
            return r4 == r5 ? TPick::Five : TPick::Four;
        return three ? TPick::Three : four ? TPick::Four : TPick::None;
    }
    const TPick onBass = CandidateOnBass(c, three, four, five);
    if (three && four && five) {
        if (r3 == r4 && r4 == r5)
            return TPick::Five;
        if (onBass != TPick::None)
            return onBass;
        // The test comes before the call because rule (c) is left out here; ApplyThreeRules then
        // fills Four with the renamed chord.
        if (RuleA(c) || RuleB(c)) {
            ApplyThreeRules(c, false);
            return TPick::Four;
        }
        // Three confirms Four's root, so Four is returned whether or not a rule renames it.
        if (r3 == r4) {
            ApplyFourRules(c);
            return TPick::Four;
        }
        if (r3 == r5 || r4 == r5)
            return TPick::Five;
        if (ApplyFourRules(c))
            return TPick::Four;
        return ThreeFourFive(c);
    }
    if (four && five) {
        if (onBass == TPick::Five || r4 == r5)
            return TPick::Five;
        ApplyFourRules(c);
        return TPick::Four;
    }
    if (three && five) {
        if (onBass == TPick::Three || onBass == TPick::Five)
            return onBass;
        // Four was not found in this branch; OnBass gives it a root and type, which makes
        // returning Four valid.
        if (RuleA(c)) {
            OnBass(c, 10);
            return TPick::Four;
        }
        return r3 == r5 ? TPick::Five : TPick::Three;
    }
    if (three && four) {
        if (onBass == TPick::Three || onBass == TPick::Four)
            return onBass;
        if (RuleA(c) || RuleB(c)) {
            ApplyThreeRules(c, false);
            return TPick::Four;
        }
        if (ApplyFourRules(c))
            return TPick::Four;
        if (r3 == r4 || (c.Three.Type == 2 && c.Four.Type == 9))
            return TPick::Four;
        return TPick::Three;
    }
    if (five)
        return TPick::Five;
    // Only here, with nothing but a triad to go on, is rule (c) allowed to turn a diminished triad
    // into a seventh chord.
    if (three)
        return ApplyThreeRules(c, true) ? TPick::Four : TPick::Three;
    ApplyFourRules(c);
    return TPick::Four;
}

// ---- The song's notes ----

// The notes of every part of the song, collected once.
class TSongNotes {
public:
    // Keeps a reference to the song and caches by part address, so the song must outlive this
    // object and its parts and notes must not change meanwhile.
    explicit TSongNotes(const TTapeSong &song) : song_(song) {}
    // The part's notes that may sound at or after the tick.
    std::span<const TAnalysedNote> From(const TPart &part, int32_t tick)
    {
        auto found = cache_.find(&part);
        if (found == cache_.end()) {
            // The longest note bounds how far back a search must reach to catch notes still held.
            TPartNotes notes{CollectNotes(*part.Notes), 0};
            for (const TAnalysedNote &note : notes.Notes)
                notes.Longest = std::max(notes.Longest, note.Off - note.On);
            found = cache_.emplace(&part, std::move(notes)).first;
        }
        const TPartNotes &notes = found->second;
        // Needs notes sorted by start. With a longest note of 480 and tick 1920 the span begins at
        // the first note starting at 1439 or later; one starting at 1438 has ended by 1918. Short
        // notes that ended earlier may still be in the span, so users check Off themselves.
        const auto first = std::lower_bound(
            notes.Notes.begin(), notes.Notes.end(), tick - notes.Longest - 1,
            [](const TAnalysedNote &note, int32_t t) { return note.On < t; });
        return {first, notes.Notes.end()};
    }
    // The first part of the track covering [start, end); null when none.
    const TPart *CoveringPart(int track, int32_t start, int32_t end) const
    {
        const TTrackHeader *header = song_.Track(track);
        if (!header)
            return nullptr;
        for (int i = 0; i < header->Parts->Count(); ++i) {
            const TPart *part = header->Parts->Part(i);
            // A part that ends one tick early still covers the range: for 1920 to 3840 an end of
            // 3839 is enough, but a start of 1921 is too late.
            if (part->PartStart <= start && part->PartEnd >= end - 1)
                return part;
        }
        return nullptr;
    }

private:
    struct TPartNotes {
        std::vector<TAnalysedNote> Notes;
        int32_t Longest;
    };
    const TTapeSong &song_;
    std::map<const TPart *, TPartNotes> cache_;
};

bool WeighedForChords(const TTrackHeader &track)
{
    return track.Parts->Count() > 0 && track.MidiChannel != DrumChannel && track.Condition != NTC_Hide;
}

// Weights of [start, end) over the chord tracks; the bass of the record's
// track when its lowest note lies below 55.
void WeighRange(const TTapeSong &song, TSongNotes &notes, int32_t start, int32_t end, TPitchWeights &weights,
                TLowestNote &lowest)
{
    // Clears first, so AnalyseSong can use one array for the bar and then for each half. The
    // lowest note is not reset here; the caller brings a fresh one.
    weights.fill(0);
    const int32_t quarter = song.ppQTickerRes;
    for (int t = 1; t <= ChordTracks; ++t) {
        const TTrackHeader *track = song.Track(t);
        if (!track || !WeighedForChords(*track))
            continue;
        const TPart *part = notes.CoveringPart(t, start, end);
        if (!part)
            continue;
        // Notes are kept relative to their part, so both ends of the range are shifted by the
        // part's start.
        const int32_t from = start - part->PartStart;
        WeighNotesInRange(notes.From(*part, from), from, end - part->PartStart, quarter, t, weights, lowest);
    }
}

// Changes the meaning of lowest.Key: a MIDI key goes in, a pitch class or 127 comes out. Key 36
// becomes 0, for instance. Track is left as it was.
void FindBassPitchClass(const TTapeSong &song, TSongNotes &notes, TLowestNote &lowest, int32_t start, int32_t end)
{
    // A key of 55 or more stays as it is; being above 11, it later counts as no bass.
    if (lowest.Key >= 55)
        return;
    // The track's part is looked up again because the lowest note alone may be a passing one;
    // BassKeyInRange weighs the line of that track.
    const TPart *part = notes.CoveringPart(lowest.Track, start, end);
    const int32_t from = part ? start - part->PartStart : 0;
    const uint8_t key =
        part ? BassKeyInRange(notes.From(*part, from), from, end - part->PartStart, song.ppQTickerRes) : 127;
    lowest.Key = key < 127 ? uint8_t(key % 12) : 127;
}

// Looks for a y of type 7 (root, minor third, seventh) whose root lies so that x's root is the
// interval above it. Diminished and augmented kinds of x are left out.
bool HalvesRelate(const TRecognizedChord &x, const TRecognizedChord &y, int interval)
{
    const bool plainX = x.Type != 3 && x.Type != 4 && x.Type != 16 && x.Type != 17 && x.Type != 18;
    return y.Type == 7 && plainX && (x.Root - y.Root + 12) % 12 == interval;
}
// C then A C G: (0 - 9 + 12) % 12 = 3, so the second half only adds a sixth to C.
bool HalvesShareChord(const TRecognizedChord &x, const TRecognizedChord &y) { return HalvesRelate(x, y, 3); }
// C then D F C: (0 - 2 + 12) % 12 = 10; the F is the fourth of C, so the pair is named Csus.
bool HalvesFormSus(const TRecognizedChord &x, const TRecognizedChord &y) { return HalvesRelate(x, y, 10); }

TRecognizedChord SusOf(const TRecognizedChord &x) { return {x.Root, 2, x.Bass}; }

class TChordWriter {
public:
    // Appends to the caller's vector, which must outlive the writer. Chords come out in tick order
    // only because bars are written in order and each bar's start before its half.
    TChordWriter(int mode, bool flats, std::vector<std::unique_ptr<TStrCounter>> &out)
        : mode_(mode), flats_(flats), out_(out) {}
    void Add(int32_t tick, const TRecognizedChord &chord)
    {
        out_.push_back(TStrCounter::CreateText(tick, ChordSymbolText(chord.Root, chord.Type, mode_, flats_, chord.Bass),
                                               0, 0, false));
    }
    // The second half after a first chord x: nothing when both belong to one
    // chord, a sus chord of x when they form one, else the second.
    void SecondHalf(int32_t tick, const TRecognizedChord &x, const TRecognizedChord &second)
    {
        if (HalvesShareChord(x, second))
            return;
        Add(tick, HalvesFormSus(x, second) ? SusOf(x) : second);
    }

private:
    int mode_;
    bool flats_;
    std::vector<std::unique_ptr<TStrCounter>> &out_;
};

// Chooses between the whole bar's reading w and the halves h1 and h2. A bar without usable halves
// yields w alone, and h1 without h2 is dropped in favour of w when w was found.
void WriteBarChords(TChordWriter &writer, int32_t s, int32_t half, const TRecognizedChord &w,
                    const TRecognizedChord &h1, const TRecognizedChord &h2)
{
    const bool hasW = w.Found(), has1 = h1.Found(), has2 = h2.Found();
    if (hasW && has1 && has2) {
        // The first half agrees with the bar, so h1 is written; a second chord is considered only
        // when its root differs. C then C7 with a whole bar on C therefore stays C.
        if (w.Root == h1.Root) {
            writer.Add(s, h1);
            if (h1.Root != h2.Root)
                writer.SecondHalf(half, h1, h2);
        } else if (w.Root == h2.Root) {
            // The first half differs from the bar but may still belong to its chord, alone or as a
            // sus. An h1 standing on the bar's root in the bass also gives way to w.
            if (HalvesShareChord(w, h1))
                writer.Add(s, w);
            else if (HalvesFormSus(w, h1))
                writer.Add(s, SusOf(w));
            else
                writer.Add(s, h1.Bass == w.Root ? w : h1);
            if (h1.Bass != w.Root && w.Type != h2.Type)
                writer.Add(half, h2);
        } else if (h1.Root == h2.Root && h1.Bass == h1.Root) {
            // Both halves agree on a root and the first has it in the bass, which outweighs a
            // differing reading of the whole bar. The second is added only for a change of type or
            // bass.
            writer.Add(s, h1);
            if (h1.Type != h2.Type || h1.Bass != h2.Bass)
                writer.Add(half, h2);
        } else {
            // Halves of one chord name the whole bar's chord.
            writer.Add(s, HalvesShareChord(w, h1) ? w : HalvesFormSus(w, h1) ? SusOf(w) : h1);
            writer.Add(half, h2);
        }
    } else if (hasW && has2) {
        writer.Add(s, w);
        if (w.Root != h2.Root)
            writer.SecondHalf(half, w, h2);
    } else if (has1 && has2) {
        writer.Add(s, h1);
        if (h1.Root == h2.Root) {
            if (h1.Type != h2.Type)
                writer.Add(half, h2);
        } else {
            writer.SecondHalf(half, h1, h2);
        }
    } else if (hasW) {
        writer.Add(s, w);
    } else if (has1) {
        writer.Add(s, h1);
    } else if (has2) {
        writer.Add(half, h2);
    }
}

} // namespace

// ---- Recognition ----

std::vector<TAnalysedNote> CollectNotes(const TMidiCounterColl &notes)
{
    // Notes are listed in the order of their note-ons. The binary searches and early breaks over
    // this list need rising start ticks, so the collection has to be in tick order.
    std::vector<TAnalysedNote> out;
    std::array<std::vector<size_t>, 128> open;
    for (int i = 0; i < notes.Count(); ++i) {
        const TMidiCounter &counter = *notes.Counter(i);
        for (int m = 0; m < counter.Msgs.Count(); ++m) {
            const TMidiMsg &msg = *counter.Msgs.Msg(m);
            const uint8_t status = msg.EffectiveStatus();
            // The key check also protects the array of 128 waiting lists.
            if ((status != 0x90 && status != 0x80) || msg.Data1 > 127)
                continue;
            std::vector<size_t> &waiting = open[msg.Data1];
            if (status == 0x90) {
                waiting.push_back(out.size());
                // Off stays -1 until a note-off is found; that marks the note as open.
                out.push_back({counter.Tick, -1, msg.Data1});
                continue;
            }
            // A note-off ends every earlier note of its key still sounding.
            std::erase_if(waiting, [&](size_t index) {
                // A note struck at the same tick as the note-off stays open, so a repeated key
                // works whichever of the two messages comes first.
                if (out[index].On >= counter.Tick)
                    return false;
                out[index].Off = counter.Tick;
                return true;
            });
        }
    }
    // Notes that never got a note-off have no length and are dropped.
    std::erase_if(out, [](const TAnalysedNote &note) { return note.Off < 0; });
    return out;
}

// Adds up to 2 per note to its pitch class and lowers the lowest key with its track. Both are
// added to what the caller passes in, so several tracks can be gathered into one result.
void WeighNotesInRange(std::span<const TAnalysedNote> notes, int32_t start, int32_t end, int32_t quarter,
                       int32_t track, TPitchWeights &weights, TLowestNote &lowest)
{
    const int32_t eighth = quarter / 2;
    for (const TAnalysedNote &note : notes) {
        // Relies on the start order: no later note can reach into the range.
        if (note.On >= end)
            break;
        if (note.Off < start)
            continue;
        if (note.Key < lowest.Key) {
            lowest.Key = note.Key;
            lowest.Track = track;
        }
        int32_t &weight = weights[note.Key % 12];
        // With a quarter of 480 and the range 0 to 1920: a note 0 to 480 adds 2, one from 1440 to
        // exactly 1920 adds 1, one from 960 to 2400 adds 2, and one from 1680 to 2400 adds nothing
        // because only 240 ticks lie inside.
        if (note.On >= start) {
            if (note.Off <= end)
                weight += 1;
            else if (end - note.On > quarter)
                weight += 2;
            if (note.Off < end)
                weight += 1;
        } else if (note.Off < end) {
            // A note carried over counts only if most of it, or more than an eighth, lies inside.
            // For a start at 1920, 1800 to 2000 has 80 inside against 120 before and adds nothing;
            // 1900 to 2000 adds 2.
            const int32_t inside = note.Off - start, before = start - note.On;
            if (inside > before || inside > eighth)
                weight += 2;
        } else {
            weight += 2;   // held through the whole range
        }
    }
}

// Takes the n + 1 heaviest classes, fewer when less sounded. The weights are a copy, so each class
// found can be zeroed. On equal weight the lower pitch class goes first.
uint16_t TopPitchClassSet(TPitchWeights weights, int n)
{
    uint16_t set = 0;
    for (int i = 0; i <= n; ++i) {
        const auto top = std::max_element(weights.begin(), weights.end());
        if (*top <= 0)
            break;
        set = uint16_t(set | (1u << (top - weights.begin())));
        *top = 0;
    }
    return set;
}

// Turns the set upward one semitone at a time until it equals a pattern; after r turns the root is
// 12 - r. C D G becomes {0, 5, 7} after five turns, so the root is 7: Gsus.
TRecognizedChord FindChordPattern(const TPitchWeights &weights, int n)
{
    uint16_t set = TopPitchClassSet(weights, n);
    // Sets with two names go to the first turn that fits. D F# A B matches after one turn as Bm7,
    // not D6; a bass on D can rename it by rule (e).
    for (int r = 0; r < 12; ++r) {
        for (int type = 0; type < int(ChordPatterns.size()); ++type)
            if (ChordPatterns[size_t(type)] == set)
                return {r == 0 ? 0 : 12 - r, type, 127};
        // Bit 11 re-enters at bit 0 and the mask keeps twelve bits.
        set = uint16_t(((set << 1) | (set >> 11)) & 0xFFF);
    }
    return {};
}

// The bass is expected as a pitch class; 12 and above mean none. It is used both to choose the
// candidate and, at the end, for the slash in the chord name.
TRecognizedChord RecognizeChord(const TPitchWeights &weights, int bass)
{
    TCandidates c;
    c.Five = FindChordPattern(weights, 4);
    c.Four = FindChordPattern(weights, 3);
    c.Three = FindChordPattern(weights, 2);
    c.Bass = bass;
    TRecognizedChord result;
    // The choice runs before any candidate is copied, since it may have renamed Four.
    switch (ChooseCandidate(c)) {
    case TPick::Three:
        result = {c.Three.Root, c.Three.Type < 9 ? c.Three.Type : NoType, 127};
        break;
    case TPick::Four:
        result = c.Four;
        break;
    case TPick::Five:
        result = c.Five;
        break;
    case TPick::None:
        return {};
    }
    result.Bass = bass < 12 ? bass : 127;
    return result;
}

// Follows the line of one track to find the note that carries the range: the lower of a note held
// from before and the walk through the notes starting inside. Of notes struck together only the
// first in the list is followed. 127 means nothing suitable was found.
uint8_t BassKeyInRange(std::span<const TAnalysedNote> notes, int32_t start, int32_t end, int32_t quarter)
{
    const int32_t dottedEighth = quarter * 3 / 4;
    uint8_t held = 127;
    for (const TAnalysedNote &note : notes) {
        if (note.On >= start)
            break;
        // A held note counts only with a key below 55 and more than a quarter left after the
        // start.
        if (note.Off > start && note.Key < 55 && note.Off - start > quarter)
            held = std::min(held, note.Key);
    }
    const auto first = std::lower_bound(notes.begin(), notes.end(), start,
                                        [](const TAnalysedNote &note, int32_t tick) { return note.On < tick; });
    uint8_t walk = 127;
    // A first note too close to the end can't serve as the bass.
    if (first != notes.end() && end - first->On > dottedEighth) {
        auto current = first;
        walk = current->Key;
        int32_t length = current->Off - current->On;
        for (;;) {
            const int32_t currentOn = current->On;
            const auto next = std::find_if(current, notes.end(),
                                           [&](const TAnalysedNote &note) { return note.On > currentOn; });
            if (next == notes.end() || end - next->On <= dottedEighth)
                break;
            const int32_t nextLength = next->Off - next->On;
            // After a long note, another takes over only if it comes within a quarter, is lower
            // and is at least as long. In a line of quarters (480 ticks each) the distance is
            // exactly 480, so neither branch applies and the first note remains the bass.
            if (length > dottedEighth) {
                if (next->On - current->On < quarter && next->Key < walk && nextLength >= length) {
                    length = nextLength;
                    walk = next->Key;
                } else if (next->On - current->On > quarter) {
                    break;
                }
            } else if (next->On - current->Off < quarter) {
                // Short notes form one figure: the lowest key is kept, and repeats of one key add
                // up their lengths. Eighths on 36 and 31 therefore give 31.
                length = next->Key == current->Key ? length + nextLength : nextLength;
                walk = std::min(walk, next->Key);
            } else {
                break;
            }
            current = next;
        }
    }
    return held < walk ? held : walk;
}

// Ticks from the bar's start to its second half; 0 means the bar is not divided. With a quarter of
// 480, 4/4 gives 2 beats or 960, 3/4 also 960, and 6/8 gives 3 eighths or 720.
int32_t HalfBarSplit(int numerator, int denominator, int32_t quarter)
{
    static constexpr int quarterSplits[] = {1, 2, 2, 3, 3, 4};                  // numerators 2..7
    static constexpr int otherSplits[] = {1, 2, 2, 3, 3, 4, 4, 6, 6, 6, 6};    // numerators 2..12
    if (denominator <= 0 || numerator < 2)
        return 0;
    int beats = 0;
    if (denominator == 4 && numerator <= 7)
        beats = quarterSplits[numerator - 2];
    else if (denominator != 4 && numerator <= 12)
        beats = otherSplits[numerator - 2];
    // Multiplying before dividing keeps the rounding to one final step.
    return beats * quarter * 4 / denominator;
}

// Root 0, type 10 and bass 4 give "Cj7/E " in mode 1 and "C " in mode 0. The closing blank is part
// of the text; readers that parse the name strip it.
std::string ChordSymbolText(int root, int type, int mode, bool flats, int bass)
{
    std::string text = PitchName(root, flats);
    if (type >= 0 && type < int(std::size(Suffixes))) {
        const TSuffixes &s = Suffixes[type];
        text += mode == 0 ? s.Plain : mode == 2 ? s.Extended : s.Sevenths;
    }
    if (root != bass && bass >= 0 && bass < 12 && mode != 0)
        text += "/" + PitchName(bass, flats);
    return text + " ";
}

// Only the first part of each track is weighed, with ticks counted from that part's start. Hidden
// tracks count here, unlike for the chords.
TFoundKey FindSongKey(const TTapeSong &song)
{
    TPitchWeights weights{};
    // The start of bar 17, so sixteen bars lie before it.
    const int32_t end = song.TaktArtList.BarToTick(KeyBars + 1);
    for (int t = 1; t <= TTapeSong::TrackCount; ++t) {
        const TTrackHeader *track = song.Track(t);
        if (!track || track->Parts->Count() == 0 || track->MidiChannel == DrumChannel)
            continue;
        const TPart &part = *track->Parts->Part(0);
        TLowestNote unused;
        WeighNotesInRange(CollectNotes(*part.Notes), 0, end, song.ppQTickerRes, t, weights, unused);
    }
    // First the seven heaviest classes, then the five heaviest. A song with only five sounding
    // classes can match a pentatonic scale in the first round already, because the set stops at
    // weight zero.
    for (int n : {6, 4}) {
        const uint16_t set = TopPitchClassSet(weights, n);
        for (const TKeyPattern &pattern : KeyPatterns)
            if (set && KeyPatternSet(pattern) == set)
                return {true, pattern.Key, pattern.Flats};
    }
    return {};
}

// An empty song gives 0, which makes the loop over bars run zero times.
int32_t SongLastBar(const TTapeSong &song)
{
    const int32_t last = song.LastTick();
    if (last == TTapeSong::EmptySongLastTick)
        return 0;
    int32_t bar = 1, barStart = 0;
    // One tick back, because an end exactly on a bar line belongs to the bar before: in 4/4 with
    // 480 to the quarter, a last tick of 1920 is bar 1.
    song.TaktArtList.TickToBar(std::max(0, last - 1), bar, barStart);
    return std::max(1, bar);
}

TSongAnalysis AnalyseSong(const TTapeSong &song, int mode, const std::function<void(int)> &progress)
{
    TSongAnalysis result;
    // Needed before the writer is built, which takes the spelling from it.
    result.Key = FindSongKey(song);
    TSongNotes notes(song);
    TChordWriter writer(mode, result.Key.Flats, result.Chords);
    const int32_t lastBar = SongLastBar(song);
    int shown = -1;
    for (int32_t m = 1; m <= lastBar; ++m) {
        const int32_t s = song.TaktArtList.BarToTick(m), e = song.TaktArtList.BarToTick(m + 1);
        const TTaktArtFeld *field = song.TaktArtList.FieldAtTick(s);
        const int32_t split =
            field ? HalfBarSplit(field->Numerator, field->Denominator, song.ppQTickerRes) : 0;
        TPitchWeights weights{};
        TLowestNote whole;
        WeighRange(song, notes, s, e, weights, whole);
        FindBassPitchClass(song, notes, whole, s, e);
        const TRecognizedChord w = RecognizeChord(weights, whole.Key);
        TRecognizedChord h1, h2;
        // A split outside the bar leaves both halves unfound.
        if (split > 0 && split < e - s) {
            // The halves take their bass from the track of the whole bar's lowest note.
            const auto half = [&](int32_t from, int32_t to) {
                TLowestNote lowest;
                WeighRange(song, notes, from, to, weights, lowest);
                // Each half's own lowest note still decides whether a bass is looked for at all,
                // as it must lie below 55.
                lowest.Track = whole.Track;
                FindBassPitchClass(song, notes, lowest, from, to);
                return RecognizeChord(weights, lowest.Key);
            };
            h1 = half(s, s + split);
            h2 = half(s + split, e);
        }
        // With no split the half tick equals the bar's start, but it isn't used then, since
        // neither half was found.
        WriteBarChords(writer, s, s + split, w, h1, h2);
        if (progress) {
            const int percent = int(std::lround(double(m) * 100.0 / double(lastBar)));
            // Reports each percentage once, however many bars share it.
            if (percent != shown && percent <= 100) {
                shown = percent;
                progress(percent);
            }
        }
    }
    // The last bar reports 100 by itself; this call serves the song without bars.
    if (progress && shown != 100)
        progress(100);
    return result;
}

// Takes the analysis by value because its chord entries are moved into the new list. They must be
// in tick order for the merge to work.
void RecordSongAnalysis(TSongEdit &edit, TSongAnalysis analysis, bool setKey)
{
    TTapeSong &song = edit.Song();
    // The analysis replaces the chord symbols; every other text of the list
    // (a remark, a title, a program's name) stays at its tick, before the
    // chords of its tick.
    std::vector<std::unique_ptr<TStrCounter>> entries;
    auto chord = analysis.Chords.begin();
    bool chordsBefore = false;
    for (int i = 0; i < song.ChordList.Count(); ++i) {
        const TStrCounter &entry = *song.ChordList.Entry(i);
        if (IsChordSymbolText(entry.GetText())) {
            chordsBefore = true;
            continue;
        }
        // Strictly earlier chords go first, so at an equal tick the kept text precedes the chord.
        for (; chord != analysis.Chords.end() && (*chord)->Tick < entry.Tick; ++chord)
            entries.push_back(std::move(*chord));
        entries.push_back(TStrCounter::CreateCopy(entry));
    }
    for (; chord != analysis.Chords.end(); ++chord)
        entries.push_back(std::move(*chord));
    // Moved-out entries leave null pointers behind but don't shorten the vector, so empty() still
    // tells whether chords were found. With no new chords and no old ones there is nothing to
    // record.
    if (!analysis.Chords.empty() || chordsBefore)
        edit.AddAlways(DoReplaceChordList(song, std::move(entries)));
    // A key equal to the present one adds no entry to the undo record.
    if (setKey && analysis.Key.Found && analysis.Key.Key != song.TuneList.GetFirstKey())
        edit.Add(DoChangeTonart(song, 0, -1, analysis.Key.Key));
}

// Does nothing and returns false when the score or its staves are missing, or when some staff
// already shows chords.
bool SwitchChordsOnForFirstStaff(TSongEdit &edit, int32_t arrangement)
{
    TTapeSong &song = edit.Song();
    TScoreData *score = ArrangementScore(song, arrangement);
    if (!score || !score->PrintSection || !score->PrintSection->PrintTrackList)
        return false;
    const TPrintTrackList &staves = *score->PrintSection->PrintTrackList;
    if (staves.Count() == 0)
        return false;
    for (int i = 0; i < staves.Count(); ++i)
        if (staves.Track(i)->Chords)
            return false;
    // The margins follow from this height by integer arithmetic: 15 gives 30 and 7.
    const int32_t height = score->PrintSection->CHigh;
    // Carries the first staff's GitCH over in the second bit: 3 when it is set, otherwise 1.
    const int32_t state = 1 | (staves.Track(0)->GitCH ? 2 : 0);
    edit.AddAlways(DoSetPrintSectionState(song, 3, arrangement, 0, {}, state, 0));
    edit.Add(DoChangeScoreMargin(song, 9, arrangement, 2 * height, 0));
    edit.Add(DoChangeScoreMargin(song, 12, arrangement, height / 2, 0));
    return true;
}

// On true, file names the library that was used; on false, the one that was asked for, and nothing
// is recorded. A library that can't be read throws before any edit is added.
bool RecordChordGrips(TSongEdit &edit, bool showH, std::string &file)
{
    TTapeSong &song = edit.Song();
    const std::string defaultGuitar = DataFolder + "GitLib.glb";
    std::string guitar = defaultGuitar, ukulele = DataFolder + "Ukulele.glb";
    bool useUkulele = false;
    if (SettingsFile) {
        guitar = SettingsFile->GetString(1443, guitar);
        if (guitar.empty())
            guitar = defaultGuitar;
        ukulele = SettingsFile->GetString(1447, ukulele);
        useUkulele = SettingsFile->GetInteger(1451, 0) == 1;
    }
    const std::string chosen = useUkulele ? ukulele : guitar;
    file = GripLibraryFile(guitar, ukulele, useUkulele, defaultGuitar);
    // A different file from the chosen one is accepted for the guitar but not for the ukulele.
    if (file.empty() || (file != chosen && useUkulele)) {
        // The ukulele library missing: guitar grips are not what was asked for.
        file = chosen;
        return false;
    }
    TGripGrid grid;
    std::string problem;
    if (!LoadGripLibrary(file, grid, &problem) || !problem.empty())
        throw EReadError(problem.empty() ? file : problem);
    // The grips are attached to a copy, so the song's list changes only through the recorded
    // replacement.
    auto chords = TStrCounterColl::CreateCopy(song.ChordList);
    AttachChordGrips(*chords, grid, showH);
    std::vector<std::unique_ptr<TStrCounter>> entries;
    for (int i = 0; i < chords->Count(); ++i)
        entries.push_back(TStrCounter::CreateCopy(*chords->Entry(i)));
    edit.AddAlways(DoReplaceChordList(song, std::move(entries)));
    return true;
}

// ---- The MIDI analyser's figures ----

bool TextHasSeveralWords(const std::string &text)
{
    // After a word and a blank, any further character but "-" (a second
    // blank too) makes several; the last character is not looked at.
    bool word = false, gap = false;
    // Written as i + 1 so that an empty text doesn't wrap below zero. Leading blanks open no gap
    // because no word came before them.
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        const char c = text[i];
        if (gap && c != '-')
            return true;
        if (c == ' ')
            gap = word;
        else
            word = true;
    }
    return false;
}

// A lyric goes into at most one figure, several words taking precedence over length. The limit of
// 20 counts bytes.
void CountTextEntry(const std::string &text, bool isChord, TTextFigures &figures)
{
    const bool several = TextHasSeveralWords(text);
    if (!isChord) {
        if (several)
            ++figures.LyricSentences;
        else if (text.size() > 20)
            ++figures.LongLyrics;
        return;
    }
    if (several) {
        // Several words count as an error at once, without trying to parse them.
        ++figures.ChordWords;
        ++figures.ChordErrors;
        return;
    }
    TChordSymbolRec rec;
    std::string name = text;
    // Chord symbols may end in a blank, as ChordSymbolText writes them; it is removed before
    // parsing.
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    if (!ParseChordSymbol(rec, name, true))
        ++figures.ChordErrors;
}

TTextFigures CountSongTexts(const TTapeSong &song)
{
    TTextFigures figures;
    for (int i = 0; i < song.KaraokeList.Count(); ++i) {
        const TStrCounter &entry = *song.KaraokeList.Entry(i);
        // A line or verse break of the lyrics is no syllable.
        if (entry.Text != "\r" && entry.Text != "\n")
            ++figures.Lyrics;
        CountTextEntry(entry.GetText(), false, figures);
    }
    // A remark among the chords ("creator: ...") is a text, no chord and no error.
    for (int i = 0; i < song.ChordList.Count(); ++i) {
        const std::string text = song.ChordList.Entry(i)->TextBeforeCode();
        if (IsRemarkText(text)) {
            ++figures.Texts;
            continue;
        }
        ++figures.Chords;
        CountTextEntry(text, true, figures);
    }
    return figures;
}

namespace {

enum : int32_t {
    txFirstLabel = 13507,   // the labels of lines 0..12
    txNo = 13700,
    txYesTotal = 13701,
    txSentences = 13702,
    txLongWords = 13703,
    txWords = 13704,
    txChordErrors = 13705,
};

// The count line of lyrics or chords: the total, then the highlighted extras.
std::string CountLine(int total, int firstCount, int32_t firstText, int secondCount, int32_t secondText)
{
    if (total == 0)
        return TranslateE(txNo);
    std::string line = TranslateE(txYesTotal) + " " + std::to_string(total) + " ";
    std::string extra;
    if (firstCount > 0)
        extra = "/$ " + TranslateE(firstText) + " " + std::to_string(firstCount);
    // The marker goes before whichever extra comes first: with no first count and a second of 3,
    // it stands before the second text.
    if (secondCount > 0)
        extra += (extra.empty() ? "/$ " : " / ") + TranslateE(secondText) + " " + std::to_string(secondCount);
    return line + extra;
}

} // namespace

std::vector<std::string> MidiAnalyserLines(const TTapeSong &song, const TTextFigures &figures)
{
    song.MakeResolutionCurrent();
    // Without a display title, the song name after its last slash is used; when there is no slash,
    // find_last_of gives npos, which plus 1 is 0 and keeps the whole name.
    const std::string title = !song.DisplayTitle.empty() ? song.DisplayTitle
                                                         : song.SongName.substr(song.SongName.find_last_of('/') + 1);
    std::string signature;
    if (const TTaktArtFeld *field = song.TaktArtList.FieldAtTick(0))
        signature = std::to_string(field->Numerator) + "/" + std::to_string(field->Denominator);
    const int32_t lastBar = SongLastBar(song);
    // An empty song's last tick is a special value, so 0 is used for its playing time.
    const int32_t lastTick = lastBar > 0 ? song.LastTick() : 0;
    const int64_t ms = song.GlobalCtrlColl.TickToMs(song.MasterTempo, lastTick);
    // The position decides the label: entry i gets text 13507 + i. The three empty entries hold
    // the places of labels 13515 to 13517, so leaving them out would shift the bar count and time
    // onto wrong labels.
    const std::vector<std::string> values = {
        song.SongName,
        title,
        std::to_string(song.ppQTickerRes),
        signature,
        std::to_string(song.TempoAt(0)),
        KeyNameOf(song.TuneList.GetFirstKey(), NoteBNamedH()),
        CountLine(figures.Lyrics, figures.LyricSentences, txSentences, figures.LongLyrics, txLongWords),
        CountLine(figures.Chords, figures.ChordWords, txWords, figures.ChordErrors, txChordErrors),
        {},
        {},
        {},
        std::to_string(lastBar),
        MsToTimeText(int32_t(std::min<int64_t>(ms, INT32_MAX))),
    };
    std::vector<std::string> lines;
    for (size_t i = 0; i < values.size(); ++i)
        lines.push_back(TranslateE(txFirstLabel + int32_t(i)) + "\xA6" + values[i]);
    return lines;
}
