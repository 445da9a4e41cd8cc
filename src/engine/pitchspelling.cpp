/*
 * Turns key numbers into staff positions with accidentals, and works out which accidentals a chord
 * has to print. SpellChord is the main path: each note goes through SpellPitch for its written
 * name, then through AccidentalAgainst, which compares that name with the working table, and a
 * newly shown accidental is written back to the table. The working table is therefore shared
 * state, and the chords of a bar must be passed in time order for later notes to see earlier
 * accidentals. Staff type 12 leaves this path at once and gets button, marking and row codes
 * instead. EstimateKey stands apart and picks a key number from pitch-class weights.
 */
#include "engine/pitchspelling.h"

#include "layout/noteitem.h"
#include "notation/harmonicalayout.h"
#include "song/events/attributekinds.h"

#include "song/events/midimsg.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

enum : int32_t { stepC = 0, stepD = 1, stepE = 2, stepF = 3, stepG = 4, stepA = 5, stepB = 6 };

// The order in which signatures gain their accidentals; a signature of n takes the first n
// entries. FlatOrder is the same list reversed.
constexpr std::array<int32_t, 7> SharpOrder{stepF, stepC, stepG, stepD, stepA, stepE, stepB};
constexpr std::array<int32_t, 7> FlatOrder{stepB, stepE, stepA, stepD, stepG, stepC, stepF};

// Accidentals of the key signatures 0..15: positive sharps, negative flats.
constexpr std::array<int32_t, 16> SignatureCount{0, 7, -5, 2, -3, 4, -1, 6, -6, 1, -4, 3, -2, 5, 5, -7};

struct TTableEntry {
    int32_t Step;
    uint8_t Accidental;
};

// Indexed by pitch class, so each table needs exactly twelve entries starting at C. The two differ
// only at the five pitch classes that carry an accidental.
constexpr std::array<TTableEntry, 12> SharpTable{{{stepC, acNone}, {stepC, acSharp}, {stepD, acNone},
                                                   {stepD, acSharp}, {stepE, acNone}, {stepF, acNone},
                                                   {stepF, acSharp}, {stepG, acNone}, {stepG, acSharp},
                                                   {stepA, acNone}, {stepA, acSharp}, {stepB, acNone}}};
constexpr std::array<TTableEntry, 12> FlatTable{{{stepC, acNone}, {stepD, acFlat}, {stepD, acNone},
                                                  {stepE, acFlat}, {stepE, acNone}, {stepF, acNone},
                                                  {stepG, acFlat}, {stepG, acNone}, {stepA, acFlat},
                                                  {stepA, acNone}, {stepB, acFlat}, {stepB, acNone}}};

constexpr int32_t KeyCSharp = 1, KeyF = 6, KeyFSharp = 7, KeyGFlat = 8, KeyBFlat = 12;

struct TWritten {
    int32_t Octave;
    int32_t Step;
    uint8_t Accidental;
};

// The other name of a written note (a note attribute's Sign). A name that
// would leave the lowest octave stays as it is.
TWritten Enharmonic(TWritten w)
{
    // Crossing from C to B also changes the octave: C in octave 5 (position 35) becomes B sharp in
    // octave 4 (position 34). In octave 0 this would give a negative position, so the note is
    // returned unchanged.
    const auto stepDown = [&](uint8_t accidental) {
        if (w.Step == stepC) {
            if (w.Octave == 0)
                return w;
            return TWritten{w.Octave - 1, stepB, accidental};
        }
        return TWritten{w.Octave, w.Step - 1, accidental};
    };
    const auto stepUp = [&](uint8_t accidental) {
        if (w.Step == stepB)
            return TWritten{w.Octave + 1, stepC, accidental};
        return TWritten{w.Octave, w.Step + 1, accidental};
    };
    switch (w.Accidental) {
    case acFlat:
        // C flat and F flat keep their name.
        return w.Step == stepC || w.Step == stepF ? w : stepDown(acSharp);
    case acSharp:
        // E sharp is F and B sharp is C: a half step, no flat needed.
        if (w.Step == stepE || w.Step == stepB)
            return stepUp(acNone);
        return stepUp(acFlat);
    // Plain notes. E, B, C and F have a neighbour a half step away and can borrow its name; D, G
    // and A fall through unchanged.
    default:
        if (w.Step == stepE || w.Step == stepB)
            return stepUp(acFlat);
        if (w.Step == stepC || w.Step == stepF)
            return stepDown(acSharp);
        return w;
    }
}

// The buttons of a chord on a push/pull accordion staff: one direction of
// the bellows for the chord, neighbouring buttons and markings, and the
// markers of the rows the chord uses.
// The row and bellows the button lookup settles on for a note, kept in the
// item's own note attribute where they differ from the stored ones.
void KeepHarmonicaButtonChoice(TNoteItem &item, const TSpellingContext &context)
{
    const TNotenAttribut *stored = item.NoteAttr;
    const int storedRow = stored ? stored->Tab : 0;
    int row = storedRow, marking = 0;
    bool push = stored && stored->ChgPress;
    // Row, marking and push are handed over as variables and read back afterwards. The button
    // itself is not needed here, so the result is dropped.
    HarmonicaButtonForPitch(context.Layout, item.Source->Data1, row, marking, push);
    if (row == storedRow && !push)
        return;
    TNotenAttribut &own = item.OwnNoteAttribute(context.Part);
    own.SetTab(row);
    own.ChgPress = push;
}

// The first note decides the bellows direction for the whole chord. The passes depend on their
// order: buttons and markings first, then neighbouring pairs, then single markings, and the row
// markers last, once it is known which rows are used.
void SpellHarmonicaChord(std::span<TNoteItem *const> chord, const TSpellingContext &context)
{
    const int32_t limit = context.Layout ? 24 : 6;
    std::array<bool, 5> rows{};
    bool push = false;
    for (size_t i = 0; i < chord.size(); ++i) {
        TNoteItem &item = *chord[i];
        item.CacheAttributes(context.Part);
        if (context.Layout && item.Source)
            KeepHarmonicaButtonChoice(item, context);
        const TNotenAttribut *attribute = item.NoteAttr;
        // Rows above 4 count as row 4, which keeps the index inside the five entries. A note
        // without an attribute counts as row 0.
        const int row = attribute ? std::min<int>(attribute->Tab, 4) : 0;
        rows[size_t(row)] = true;
        if (i == 0) {
            push = attribute && attribute->ChgPress;
        } else if (item.Source && (!attribute || attribute->ChgPress != push)) {
            int lookupRow = row, marking = 0;
            bool chordPush = push;
            // A later note whose bellows differ from the first note's, or that has no attribute,
            // is looked up again with the chord's direction. When the lookup gives 0, the note
            // keeps its source key number.
            const uint8_t button =
                HarmonicaButtonForPitch(context.Layout, item.Source->Data1, lookupRow, marking, chordPush);
            item.Key = button == 0 ? item.Source->Data1 : button;
            item.HeadMode = uint8_t(marking);
            if (!attribute)
                item.OwnNoteAttribute(context.Part).SetTab(lookupRow);
        }
        // Spelt in key 0, so the position comes from the sharp table whatever the staff key. A Key
        // of 255 stands for no button, and the source key is used if there is one.
        item.Step = uint8_t(SpellPitch(item.Key == 255 && item.Source ? item.Source->Data1 : item.Key, 0, false).Position);
        item.Accidental = acNone;
    }

    // Cleared before the early return below, so a chord on a single row keeps no old marker. With
    // three or more rows, the lowest row also relies on this 0.
    for (TNoteItem *item : chord)
        if (item->NoteAttr)
            item->NoteAttr->LayoutValue = 0;
    // Compares each note with the one before it, which is the higher one. Code 4 goes to both
    // notes of a pair one apart, and the next loop leaves those alone.
    for (size_t i = 1; i < chord.size(); ++i) {
        TNoteItem &item = *chord[i], &previous = *chord[i - 1];
        const auto marked = [](const TNoteItem &n) { return n.HeadMode == 1 || n.HeadMode == 2; };
        if (item.Key + 1 == previous.Key && item.ValueCode < limit && previous.ValueCode < limit &&
            context.AlternateScore && marked(item) && marked(previous))
            item.Accidental = previous.Accidental = 4;
    }
    for (TNoteItem *item : chord)
        if (item->ValueCode < limit && item->HeadMode >= 1 && item->HeadMode <= 3 && context.AlternateScore &&
            item->Accidental != 4)
            item->Accidental = 1;

    int used = 0, lowest = -1, second = -1;
    for (int r = 0; r < 5; ++r)
        if (rows[size_t(r)]) {
            ++used;
            if (lowest < 0)
                lowest = r;
            else if (second < 0)
                second = r;
        }
    // With rows 1 and 3 in use, their notes get 0 and 1. With rows 0, 2 and 3, they get 0, 1 and
    // -1.
    if (used < 2)
        return;
    for (TNoteItem *item : chord) {
        if (!item->NoteAttr)
            continue;
        const int row = std::min<int>(item->NoteAttr->Tab, 4);
        if (used == 2)
            item->NoteAttr->LayoutValue = row == lowest ? 0 : 1;
        else if (row != lowest)
            item->NoteAttr->LayoutValue = row == second ? 1 : -1;
    }
}

} // namespace

bool IsFlatKey(int32_t key)
{
    // Bit n is set when key n is flat: for key 6 the shift leaves 0x255, whose lowest bit is 1.
    // The range test comes first because shifting by a negative or too large amount is undefined.
    return key >= 0 && key <= 15 && ((0x9554 >> key) & 1) != 0;
}

void FillKeyAccidentals(TKeyAccidentals &table, int32_t key)
{
    // Emptied before the range check, so an unknown key leaves a clear table and not the previous
    // signature.
    table.fill(acNone);
    if (key < 0 || key > 15)
        return;
    const int32_t count = SignatureCount[size_t(key)];
    const auto &order = count > 0 ? SharpOrder : FlatOrder;
    const uint8_t mark = count > 0 ? acSharp : acFlat;
    // Key 3 has a count of 2, so F and C are marked sharp in all ten octaves. For key 0 the loop
    // does not run, and the order and mark chosen above do not matter.
    for (int32_t i = 0; i < std::abs(count); ++i)
        for (int32_t octave = 0; octave < 10; ++octave)
            table[size_t(octave * 7 + order[size_t(i)])] = mark;
}

TSpelledPitch SpellPitch(int32_t key, int32_t staffKey, bool enharmonic)
{
    key = std::clamp(key, 0, 127);
    const int32_t pitchClass = key % 12;
    const bool flats = IsFlatKey(staffKey);
    const TTableEntry entry = flats ? FlatTable[size_t(pitchClass)] : SharpTable[size_t(pitchClass)];
    // Key 60 gives octave 4 and position 28. Keys 0 to 11 would give octave -1 and are held at 0,
    // so they share positions with keys 12 to 23.
    TWritten w{std::max(0, key / 12 - 1), entry.Step, entry.Accidental};

    // Exceptions to the tables, at most one per pitch. B sharp belongs to the octave below and C
    // flat to the one above: key 60 in C sharp is position 27, and key 71 in G flat is position
    // 35. The octave test stops B sharp from going below position 0, since SpellChord uses the
    // position as a table index.
    if (!flats && (staffKey == KeyFSharp || staffKey == KeyCSharp) && pitchClass == 5)
        w = {w.Octave, stepE, acSharp};
    else if (!flats && staffKey == KeyCSharp && pitchClass == 0 && w.Octave > 0)
        w = {w.Octave - 1, stepB, acSharp};
    else if (flats && staffKey == KeyGFlat && pitchClass == 11)
        w = {w.Octave + 1, stepC, acFlat};
    // The raised leading tone of the relative minor is a sharp: C# in D
    // minor (F), F# in G minor (Bb); in the other flat keys it is a plain
    // note already.
    else if (staffKey == KeyF && pitchClass == 1)
        w = {w.Octave, stepC, acSharp};
    else if (staffKey == KeyBFlat && pitchClass == 6)
        w = {w.Octave, stepF, acSharp};

    // Applied after the key's exceptions, so it swaps the name the key really gives: E sharp in F
    // sharp major turns back into F.
    if (enharmonic)
        w = Enharmonic(w);

    TSpelledPitch result;
    result.Position = std::min(w.Octave * 7 + w.Step, HighestPosition);
    result.Accidental = w.Accidental;
    result.SpellingClass = flats ? 2 : 1;
    return result;
}

int32_t EstimateKey(const std::array<double, 12> &weights)
{
    // Entry i belongs to the pitch class i semitones above the tonic, so one profile serves all
    // twelve tonics by rotation.
    static constexpr std::array<double, 12> Major = {6.35, 2.23, 3.48, 2.33, 4.38, 4.09,
                                                     2.52, 5.19, 2.39, 3.66, 2.29, 2.88};
    static constexpr std::array<double, 12> Minor = {6.33, 2.68, 3.52, 5.38, 2.60, 3.53,
                                                     2.54, 4.75, 3.98, 2.69, 3.34, 3.17};
    // The key number of a major key by its tonic's pitch class.
    static constexpr std::array<int32_t, 12> MajorKeys = {0, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 14};
    double sum = 0;
    for (double w : weights)
        sum += w;
    if (sum <= 0)
        return -1;
    // The Pearson correlation of the weights, rotated to the tonic, with a profile. Equal weights
    // have no spread and would divide by zero, so they score 0.
    auto correlation = [&](const std::array<double, 12> &profile, int tonic) {
        double mw = sum / 12, mp = 0;
        for (double v : profile)
            mp += v / 12;
        double num = 0, dw = 0, dp = 0;
        for (int i = 0; i < 12; ++i) {
            const double a = weights[size_t((i + tonic) % 12)] - mw, b = profile[size_t(i)] - mp;
            num += a * b;
            dw += a * a;
            dp += b * b;
        }
        return dw > 0 && dp > 0 ? num / std::sqrt(dw * dp) : 0;
    };
    int32_t best = 0;
    // Below the lowest possible correlation of -1, so the first candidate is always taken. Ties
    // keep the earlier candidate; equal weights therefore end as key 0.
    double bestScore = -2;
    for (int tonic = 0; tonic < 12; ++tonic) {
        const double major = correlation(Major, tonic), minor = correlation(Minor, tonic);
        if (major > bestScore) {
            bestScore = major;
            best = MajorKeys[size_t(tonic)];
        }
        if (minor > bestScore) {
            bestScore = minor;
            // The relative major lies three semitones above the minor tonic: A minor (9) wraps to
            // 0 and gives C, and D minor (2) gives 5, which is key 6, F.
            best = MajorKeys[size_t((tonic + 3) % 12)];
        }
    }
    return best;
}

// A plain note against a sharp or flat in force prints a natural; a sharp against a sharp prints
// nothing. A forced plain note also prints a natural, even with nothing in force.
uint8_t AccidentalAgainst(uint8_t state, uint8_t accidental, bool forced)
{
    const uint8_t shown = accidental == acNone ? acNatural : accidental;
    bool inForce;
    switch (state) {
    case acSharp:
    case acFlat:
        inForce = accidental == state;
        break;
    default:   // nothing or a natural in force: the plain note needs nothing
        inForce = accidental == acNone;
        break;
    }
    return inForce && !forced ? acNone : shown;
}

bool StaffTypeKeepsKeys(uint8_t staffType)
{
    return staffType == 8 || staffType == 11 || staffType == 12;
}

void SpellChord(std::span<TNoteItem *const> chord, std::span<uint8_t> flags, TKeyAccidentals &working,
                const TSpellingContext &context)
{
    // Returns before the working table and flags are touched, so both stay as the caller passed
    // them.
    if (context.StaffType == 12) {
        SpellHarmonicaChord(chord, context);
        return;
    }
    const bool mapped = StaffTypeKeepsKeys(context.StaffType);
    const bool noAccidentals = mapped || context.NoSign;
    // Mapped staves are spelt as in C. Otherwise a SpellingKey of 0 or more wins over the staff
    // key; it changes only the names, while the working table still decides what is printed.
    const int32_t staffKey = mapped ? 0 : context.SpellingKey >= 0 ? context.SpellingKey : context.StaffKey;
    int32_t previousPosition = -1;
    uint8_t previousCode = 0;

    for (size_t i = 0; i < chord.size(); ++i) {
        TNoteItem &item = *chord[i];
        item.CacheAttributes(context.Part);

        const int32_t key = mapped ? item.Key : std::clamp(int32_t(item.Key) + context.AbsTrans, 0, 127);
        const bool sign = item.NoteAttr && item.NoteAttr->Sign != 0;
        const TSpelledPitch spelled = SpellPitch(key, staffKey, sign);
        const size_t position = size_t(spelled.Position);

        const bool carried = item.HasFlag(nfCarriedOver);
        // The last piece of a split note continues it: its accidental was
        // shown and entered by the first piece.
        const bool fresh = !item.HasFlag(nfTiedFromPrevious) && !item.HasFlag(nfContinuation);
        // Entered before the comparison below, so a carried note finds its own accidental in force
        // and prints nothing unless it is forced at the start of a line.
        if (carried) {
            if (i < flags.size())
                flags[i] = spelled.SpellingClass;
            // A plain note tied in cancels the key's accidental for the bar.
            working[position] = spelled.Accidental == acNone ? acNatural : spelled.Accidental;
        } else if (!item.HasFlag(nfTiedToNext) && i < flags.size()) {
            flags[i] = spelled.SpellingClass;
        }

        const bool forced = (fresh && item.NoteAttr && item.NoteAttr->ShowSign != 0) ||
                            (carried && spelled.Accidental != acNone && context.FirstBarOfLine);
        uint8_t code = noAccidentals ? acNone : AccidentalAgainst(working[position], spelled.Accidental, forced);
        // Must store the code while it is still 1 to 3, because the shift further down would make
        // it unrecognisable to AccidentalAgainst. In C, a first F sharp prints 1 and later ones
        // nothing; a plain F then prints 3.
        if (fresh && code != acNone)
            working[position] = code;

        if (code != acNone) {
            // Accidentals fewer than five positions below the last printed one move to another
            // code range: 1 to 3, then 4 to 6, then 7 to 9, then back to the first. Sharps at
            // positions 33, 31, 29 and 27 get 1, 4, 7 and 1. Notes that print nothing do not count
            // as the previous one.
            if (previousPosition >= 0 && previousPosition - spelled.Position >= 0 &&
                previousPosition - spelled.Position < 5) {
                if (previousCode <= 3)
                    code = uint8_t(code + 3);
                else if (previousCode <= 6)
                    code = uint8_t(code + 6);
            }
            previousPosition = spelled.Position;
            previousCode = code;
        }
        item.Step = uint8_t(spelled.Position);
        item.Accidental = code;
    }
}
