#include "engine/pitchspelling.h"

#include "layout/noteitem.h"
#include "song/events/attributekinds.h"
#include "song/events/attributes.h"
#include "song/events/midimsg.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int32_t C4 = 28;   // staff position of middle C

struct SpellRow {
    const char *what;
    int key;
    int staffKey;
    bool sign;
    int32_t position;
    uint8_t accidental;
};

// One note of a bar: its item, with a source note when it needs attributes.
struct BarNote {
    std::unique_ptr<TMidiMsg> source;
    std::unique_ptr<TNoteItem> item;
};

BarNote MakeNote(int key, uint16_t flags = nfNoteStart, bool sign = false, bool showSign = false)
{
    BarNote note;
    note.source = std::make_unique<TMidiMsg>(0x90, uint8_t(key), 100, 0, nullptr);
    if (sign)
        note.source->EnsureAttributes().ToggleSign(0);
    if (showSign)
        note.source->EnsureAttributes().ToggleShowSign(0);
    note.item = std::make_unique<TNoteItem>(uint8_t(key), 0, 0, 0, 8, flags, 0, 0);
    note.item->Source = note.source.get();
    return note;
}

// Spells the notes one after another as single-note chords, as the bar
// builder does for a melody, and returns the accidental codes.
std::vector<int> SpellMelody(std::vector<BarNote> &notes, TKeyAccidentals &working, const TSpellingContext &context)
{
    std::vector<int> codes;
    for (BarNote &note : notes) {
        TNoteItem *chord[] = {note.item.get()};
        uint8_t flags[1] = {};
        SpellChord(chord, flags, working, context);
        codes.push_back(note.item->Accidental);
    }
    return codes;
}

} // namespace

TEST(PitchSpelling, KeySignaturesMarkTheirStepsInEveryOctave)
{
    struct Row {
        int key;
        std::string steps;   // C D E F G A B of one octave: '#', 'b' or '.'
    } rows[] = {
        {0, "......."}, {9, "...#..."},  {3, "#..#..."},  {11, "#..##.."}, {5, "##.##.."},
        {13, "##.###."}, {14, "##.###."}, {7, "######."},  {1, "#######"}, {6, "......b"},
        {12, "..b...b"}, {4, "..b..bb"}, {10, ".bb..bb"}, {2, ".bb.bbb"}, {8, "bbb.bbb"},
        {15, "bbbbbbb"}, {16, "......."}, {255, "......."},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.key);
        TKeyAccidentals table;
        table.fill(9);
        FillKeyAccidentals(table, row.key);
        for (int octave = 0; octave < 10; ++octave)
            for (int step = 0; step < 7; ++step) {
                const uint8_t expected = row.steps[size_t(step)] == '#' ? acSharp
                                         : row.steps[size_t(step)] == 'b' ? acFlat
                                                                          : acNone;
                EXPECT_EQ(table[size_t(octave * 7 + step)], expected) << "octave " << octave << " step " << step;
            }
    }
}

TEST(PitchSpelling, PitchesAreSpeltAfterTheKeyWithTheSpecialNamesOfTheSharpestKeys)
{
    const SpellRow rows[] = {
        {"C#4 in C", 61, 0, false, C4, acSharp},
        {"C#4 in F, the leading tone of D minor, stays C#", 61, 6, false, C4, acSharp},
        {"F#4 in Bb, the leading tone of G minor, stays F#", 66, 12, false, C4 + 3, acSharp},
        {"Db4 in Eb is Db", 61, 4, false, C4 + 1, acFlat},
        {"Gb4 in F is Gb", 66, 6, false, C4 + 4, acFlat},
        {"Bb3 in D is A#", 58, 3, false, C4 - 2, acSharp},
        {"F4 in F# is E#", 65, 7, false, C4 + 2, acSharp},
        {"F4 in C# is E#", 65, 1, false, C4 + 2, acSharp},
        {"F4 in B stays F", 65, 13, false, C4 + 3, acNone},
        {"C4 in C# is B#3", 60, 1, false, C4 - 1, acSharp},
        {"B4 in Gb is Cb5", 71, 8, false, C4 + 7, acFlat},
        {"B4 in Db stays B", 71, 2, false, C4 + 6, acNone},
        {"G9, the highest key", 127, 0, false, 67, acNone},
        {"a key above 15 spells with sharps", 70, 16, false, C4 + 5, acSharp},
    };
    for (const SpellRow &row : rows) {
        SCOPED_TRACE(row.what);
        const TSpelledPitch spelled = SpellPitch(row.key, row.staffKey, row.sign);
        EXPECT_EQ(spelled.Position, row.position);
        EXPECT_EQ(spelled.Accidental, row.accidental);
        EXPECT_EQ(spelled.SpellingClass, IsFlatKey(row.staffKey) ? 2 : 1);
    }
}

TEST(PitchSpelling, TheEnharmonicSignGivesTheOtherNameOfTheNote)
{
    const SpellRow rows[] = {
        {"Ab4 becomes G#4", 68, 4, true, C4 + 4, acSharp},
        {"Db4 becomes C#4", 61, 4, true, C4, acSharp},
        {"C#4 in F becomes Db4", 61, 6, true, C4 + 1, acFlat},
        {"C#4 becomes Db4", 61, 0, true, C4 + 1, acFlat},
        {"A#3 becomes Bb3", 58, 0, true, C4 - 1, acFlat},
        {"E4 becomes Fb4", 64, 0, true, C4 + 3, acFlat},
        {"B4 becomes Cb5", 71, 0, true, C4 + 7, acFlat},
        {"C4 becomes B#3", 60, 0, true, C4 - 1, acSharp},
        {"F4 becomes E#4", 65, 0, true, C4 + 2, acSharp},
        {"G4 has no other name", 67, 0, true, C4 + 4, acNone},
        // E sharp and B sharp are F and C, not F flat and C flat.
        {"E#4 in F# becomes F4", 65, 7, true, C4 + 3, acNone},
        {"B#3 in C# becomes C4", 60, 1, true, C4, acNone},
        {"Cb5 in Gb stays Cb5", 71, 8, true, C4 + 7, acFlat},
        {"C in the lowest octave keeps its name", 12, 0, true, 0, acNone},
    };
    for (const SpellRow &row : rows) {
        SCOPED_TRACE(row.what);
        const TSpelledPitch spelled = SpellPitch(row.key, row.staffKey, row.sign);
        EXPECT_EQ(spelled.Position, row.position);
        EXPECT_EQ(spelled.Accidental, row.accidental);
    }
}

TEST(PitchSpelling, BSharpOfTheLowestOctavesStaysOnTheStaff)
{
    // An octave down from the lowest octave has no staff position: the note
    // is written as C.
    for (int key : {0, 1, 11, 12, 23}) {
        SCOPED_TRACE(key);
        const TSpelledPitch spelled = SpellPitch(key - key % 12, 1, false);
        EXPECT_GE(spelled.Position, 0);
        EXPECT_EQ(spelled.Position, 0);
        EXPECT_EQ(spelled.Accidental, acNone);
    }
    EXPECT_EQ(SpellPitch(24, 1, false), (TSpelledPitch{6, acSharp, 1}));   // B#0 above C1's octave
}

TEST(PitchSpelling, AccidentalsAgainstTheStateInForce)
{
    struct Row {
        uint8_t state, accidental;
        bool forced;
        uint8_t shown;
    } rows[] = {
        {acNone, acSharp, false, acSharp},      {acNone, acFlat, false, acFlat},
        {acNone, acNone, false, acNone},        {acNone, acNone, true, acNatural},
        {acSharp, acSharp, false, acNone},      {acSharp, acSharp, true, acSharp},
        {acSharp, acFlat, false, acFlat},       {acSharp, acNone, false, acNatural},
        {acFlat, acSharp, false, acSharp},      {acFlat, acFlat, false, acNone},
        {acFlat, acFlat, true, acFlat},         {acFlat, acNone, false, acNatural},
        {acNatural, acSharp, false, acSharp},   {acNatural, acFlat, false, acFlat},
        {acNatural, acNone, false, acNone},     {acNatural, acNone, true, acNatural},
    };
    for (const Row &row : rows)
        EXPECT_EQ(AccidentalAgainst(row.state, row.accidental, row.forced), row.shown)
            << int(row.state) << " " << int(row.accidental) << " " << row.forced;
}

// In every key: the first accidental of the key signature is cancelled by a
// natural, the plain note then needs nothing, and the key's note takes its
// accidental again. C major does it the other way round with F sharp.
TEST(PitchSpelling, AccidentalsCarryThroughTheBarAndAreCancelledInEveryKey)
{
    struct Row {
        int key;
        int plain;       // the plain note of the first signature step (or F in C)
        int altered;     // the key's own note there
        uint8_t keyAccidental;
    } rows[] = {
        {0, 65, 66, acSharp},   // C: F, F#
        {9, 65, 66, acSharp},   // G: F#
        {3, 65, 66, acSharp},   {11, 65, 66, acSharp}, {5, 65, 66, acSharp},  {13, 65, 66, acSharp},
        {14, 65, 66, acSharp},
        {7, 67, 68, acSharp},   // F# and C#: F is E sharp there, so G and G#
        {1, 67, 68, acSharp},
        {6, 71, 70, acFlat},    // F: Bb
        {12, 71, 70, acFlat},   {4, 71, 70, acFlat},    {10, 71, 70, acFlat},  {2, 71, 70, acFlat},
        {15, 71, 70, acFlat},
        {8, 64, 63, acFlat},    // Gb: B is C flat there, so E and Eb
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.key);
        TKeyAccidentals working;
        FillKeyAccidentals(working, row.key);
        TSpellingContext context;
        context.StaffKey = row.key;
        std::vector<BarNote> notes;
        notes.push_back(MakeNote(row.plain));
        notes.push_back(MakeNote(row.plain));
        notes.push_back(MakeNote(row.altered));
        notes.push_back(MakeNote(row.altered));
        notes.push_back(MakeNote(row.altered + 12));   // another octave keeps the signature
        const std::vector<int> codes = SpellMelody(notes, working, context);
        if (row.key == 0)
            EXPECT_EQ(codes, (std::vector<int>{acNone, acNone, acSharp, acNone, acSharp}));
        else
            EXPECT_EQ(codes, (std::vector<int>{acNatural, acNone, row.keyAccidental, acNone, acNone}));
    }
}

// The sharpest keys use E sharp, B sharp and C flat: their cancellation and
// return within a bar.
TEST(PitchSpelling, TheSpecialNamesCarryLikeOtherAccidentals)
{
    struct Row {
        int key;
        std::vector<int> keys;
        std::vector<int> codes;
    } rows[] = {
        // F#: F4 is E#4 (in the signature), E4 needs a natural, E#4 its sharp again.
        {7, {65, 64, 65}, {acNone, acNatural, acSharp}},
        // C#: C4 is B#3, B3 is written with a natural.
        {1, {60, 59, 60}, {acNone, acNatural, acSharp}},
        // Gb: B4 is Cb5 (in the signature), C5 needs a natural.
        {8, {71, 72, 71}, {acNone, acNatural, acFlat}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.key);
        TKeyAccidentals working;
        FillKeyAccidentals(working, row.key);
        TSpellingContext context;
        context.StaffKey = row.key;
        std::vector<BarNote> notes;
        for (int key : row.keys)
            notes.push_back(MakeNote(key));
        EXPECT_EQ(SpellMelody(notes, working, context), row.codes);
    }
}

TEST(PitchSpelling, DMajorAndFMajorExamples)
{
    TSpellingContext context;
    TKeyAccidentals working;

    context.StaffKey = 3;   // D major
    FillKeyAccidentals(working, 3);
    std::vector<BarNote> d;
    for (int key : {66, 73, 65, 66})
        d.push_back(MakeNote(key));
    EXPECT_EQ(SpellMelody(d, working, context), (std::vector<int>{acNone, acNone, acNatural, acSharp}));

    context.StaffKey = 6;   // F major
    FillKeyAccidentals(working, 6);
    std::vector<BarNote> f;
    for (int key : {63, 64})
        f.push_back(MakeNote(key));
    EXPECT_EQ(SpellMelody(f, working, context), (std::vector<int>{acFlat, acNatural}));
}

TEST(PitchSpelling, ANaturalTiedIntoTheBarCancelsTheKeyForTheRestOfTheBar)
{
    TSpellingContext context;
    context.StaffKey = 9;   // G major
    TKeyAccidentals working;
    FillKeyAccidentals(working, 9);
    std::vector<BarNote> notes;
    notes.push_back(MakeNote(65, nfNoteStart | nfTiedFromPrevious | nfCarriedOver));   // F natural tied in
    notes.push_back(MakeNote(65));   // F natural again: nothing to print
    notes.push_back(MakeNote(66));   // F sharp: the key's sharp must be shown again
    EXPECT_EQ(SpellMelody(notes, working, context), (std::vector<int>{acNone, acNone, acSharp}));
    EXPECT_EQ(working[size_t(C4 + 3)], acSharp);
}

TEST(PitchSpelling, ACarriedAccidentalShowsAgainOnlyAtTheLineStart)
{
    for (bool lineStart : {false, true}) {
        SCOPED_TRACE(lineStart);
        TSpellingContext context;
        context.FirstBarOfLine = lineStart;
        TKeyAccidentals working;
        FillKeyAccidentals(working, 0);
        std::vector<BarNote> notes;
        notes.push_back(MakeNote(66, nfNoteStart | nfTiedFromPrevious | nfCarriedOver));
        notes.push_back(MakeNote(66));
        EXPECT_EQ(SpellMelody(notes, working, context),
                  (std::vector<int>{lineStart ? acSharp : acNone, acNone}));
    }
}

TEST(PitchSpelling, SplitPiecesNeitherShowNorEnterTheirAccidental)
{
    TSpellingContext context;
    TKeyAccidentals working;
    FillKeyAccidentals(working, 0);
    std::vector<BarNote> notes;
    notes.push_back(MakeNote(66, nfNoteStart | nfTiedToNext));                   // F#, first piece
    notes.push_back(MakeNote(66, nfNoteStart | nfContinuation | nfLastPiece, false, true));   // forced, but a piece
    notes.push_back(MakeNote(65));                                               // F: natural
    EXPECT_EQ(SpellMelody(notes, working, context), (std::vector<int>{acSharp, acNone, acNatural}));
}

TEST(PitchSpelling, AForcedAccidentalShowsEvenWhenInForce)
{
    TSpellingContext context;
    context.StaffKey = 3;
    TKeyAccidentals working;
    FillKeyAccidentals(working, 3);
    std::vector<BarNote> notes;
    notes.push_back(MakeNote(66, nfNoteStart, false, true));   // F# in D, forced
    notes.push_back(MakeNote(67, nfNoteStart, false, true));   // G, forced: natural
    EXPECT_EQ(SpellMelody(notes, working, context), (std::vector<int>{acSharp, acNatural}));
}

TEST(PitchSpelling, ChordAccidentalsCloseTogetherStandInColumns)
{
    struct Row {
        const char *what;
        std::vector<int> keys;   // higher keys first
        std::vector<int> codes;
    } rows[] = {
        // C#5 and A#4 a third apart take two columns; G4 has none; C#4 a
        // sixth below A#4 goes back to the first column.
        {"third, then a sixth lower", {73, 70, 67, 61}, {acSharp, 3 + acSharp, acNone, acSharp}},
        // Each a step or two below the last: after the third column the first again.
        {"four close accidentals", {68, 63, 61, 54}, {acSharp, 3 + acSharp, 6 + acSharp, acSharp}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        TSpellingContext context;
        TKeyAccidentals working;
        FillKeyAccidentals(working, 0);
        std::vector<BarNote> notes;
        std::vector<TNoteItem *> chord;
        for (int key : row.keys) {
            notes.push_back(MakeNote(key));
            chord.push_back(notes.back().item.get());
        }
        std::vector<uint8_t> flags(chord.size());
        SpellChord(chord, flags, working, context);
        std::vector<int> codes;
        for (const BarNote &n : notes)
            codes.push_back(n.item->Accidental);
        EXPECT_EQ(codes, row.codes);
        EXPECT_EQ(flags, std::vector<uint8_t>(chord.size(), 1));
    }
}

TEST(PitchSpelling, MappedStavesAndStavesWithoutSignsPrintNoAccidental)
{
    struct Row {
        uint8_t staffType;
        bool noSign;
    } rows[] = {{8, false}, {11, false}, {0, true}};
    for (const Row &row : rows) {
        SCOPED_TRACE(int(row.staffType));
        TSpellingContext context;
        context.StaffType = row.staffType;
        context.NoSign = row.noSign;
        context.StaffKey = 4;
        TKeyAccidentals working{};
        std::vector<BarNote> notes;
        notes.push_back(MakeNote(61));
        SpellMelody(notes, working, context);
        EXPECT_EQ(notes[0].item->Accidental, acNone);
        // Mapped staves spell with sharps in C; others keep the key.
        EXPECT_EQ(notes[0].item->Step, row.noSign ? C4 + 1 : C4);
    }
}

TEST(PitchSpelling, TheWrittenKeyFollowsTheStaffTransposition)
{
    TSpellingContext context;
    context.AbsTrans = 12;   // a staff written an octave up
    TKeyAccidentals working;
    FillKeyAccidentals(working, 0);
    std::vector<BarNote> notes;
    notes.push_back(MakeNote(48));
    notes.push_back(MakeNote(126));   // clamped to 127
    SpellMelody(notes, working, context);
    EXPECT_EQ(notes[0].item->Step, C4);
    EXPECT_EQ(notes[1].item->Step, 67);
}

namespace {

BarNote HarmonicaNote(int key, int row, bool pull, uint8_t head = 0, uint8_t valueCode = 4)
{
    BarNote note = MakeNote(key);
    TAttributeList &attributes = note.source->EnsureAttributes();
    attributes.SetTab(0, row, true);
    attributes.SetChgPress(0, pull);
    note.item->HeadMode = head;
    note.item->ValueCode = valueCode;
    return note;
}

int32_t RowMarker(const BarNote &note)
{
    note.item->CacheAttributes(0);
    return note.item->NoteAttr ? note.item->NoteAttr->LayoutValue : 99;
}

} // namespace

TEST(PitchSpelling, HarmonicaChordsMarkTheRowsTheyUse)
{
    struct Row {
        const char *what;
        std::vector<int> rows;
        std::vector<int32_t> markers;
    } rows[] = {
        {"one row", {1, 1}, {0, 0}},
        {"two rows", {0, 2, 0}, {0, 1, 0}},
        {"three rows", {1, 2, 3}, {0, 1, -1}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<BarNote> notes;
        std::vector<TNoteItem *> chord;
        for (size_t i = 0; i < row.rows.size(); ++i) {
            notes.push_back(HarmonicaNote(70 - int(i) * 5, row.rows[i], false));
            chord.push_back(notes.back().item.get());
        }
        TSpellingContext context;
        context.StaffType = 12;
        TKeyAccidentals working{};
        std::vector<uint8_t> flags(chord.size());
        SpellChord(chord, flags, working, context);
        std::vector<int32_t> markers;
        for (const BarNote &n : notes) {
            markers.push_back(RowMarker(n));
            EXPECT_EQ(n.item->Step, SpellPitch(n.item->Key, 0, false).Position);   // the button stands where its pitch would
        }
        EXPECT_EQ(markers, row.markers);
    }
}

TEST(PitchSpelling, HarmonicaNeighboursAndMarkingsOnTheAlternateScore)
{
    for (bool alternate : {false, true}) {
        SCOPED_TRACE(alternate);
        std::vector<BarNote> notes;
        notes.push_back(HarmonicaNote(61, 0, false, 1));
        notes.push_back(HarmonicaNote(60, 0, false, 2));   // one button below: neighbours
        notes.push_back(HarmonicaNote(50, 0, false, 3));   // marked alone
        notes.push_back(HarmonicaNote(45, 0, false, 3, 8));   // a quarter: beyond the value limit
        std::vector<TNoteItem *> chord;
        for (BarNote &n : notes)
            chord.push_back(n.item.get());
        TSpellingContext context;
        context.StaffType = 12;
        context.AlternateScore = alternate;
        TKeyAccidentals working{};
        std::vector<uint8_t> flags(chord.size());
        SpellChord(chord, flags, working, context);
        std::vector<int> codes;
        for (const BarNote &n : notes)
            codes.push_back(n.item->Accidental);
        const std::vector<int> expected = alternate ? std::vector<int>{4, 4, 1, 0} : std::vector<int>{0, 0, 0, 0};
        EXPECT_EQ(codes, expected);
    }
}
