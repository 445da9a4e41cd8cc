#pragma once
// The bar notes of the score engine: what one staff voice list shows in one
// bar. TBarNotes is the layout's TBarNoteObject (items, cursor) together with
// the beat structure of its bar, the operations that turn the bar's note
// events into notes, rests and tied pieces (notevalues.cpp) and the beam and
// stem decisions (beamgroups.cpp). The note-length table by value code, the
// bar structure record and the one rule for ties across a bar line live here
// too. User-interface thread only.
//
// The items are the layout's TNoteItem: its Step is the staff position, its
// HeadMode the head kind, HeadXShift the sideways shift of a head in a chord
// of seconds, HeadShift the voice-collision shift, Selected the marked flag.
// Ticks are song ticks; an item's EndTick is its last tick (0 while open).
#include "foundation/tickresolution.h"
#include "layout/barspacing.h"
#include "layout/noteitem.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class TMidiMsg;
class TNoteCounterColl;
class TPrintSectionData;

// ---- Note value codes and their lengths ----

enum TNoteValueCode : uint8_t {
    vcDottedWhole = 0,
    vcWhole = 1,
    vcDoubleDottedHalf = 2,
    vcDottedHalf = 3,
    vcHalf = 4,
    vcDoubleDottedQuarter = 5,
    vcDottedQuarter = 6,
    vcHalfTriplet = 7,
    vcQuarter = 8,
    vcQuintuplet = 9,
    vcDottedEighth = 10,
    vcQuarterTriplet = 11,
    vcSeptuplet = 12,
    vcEighth = 13,
    vcNonuplet = 14,
    vcDecuplet = 15,
    vcDottedSixteenth = 16,
    vcUndecuplet = 17,
    vcEighthTriplet = 18,
    vcSixteenth = 19,
    vcDottedThirtySecond = 20,
    vcSixteenthTriplet = 21,
    vcThirtySecond = 22,
    vcSixtyFourth = 23,
    vc128th = 24,
    vcBarFiller = 25,
    vcNone = NoValueCode,   // 99
};

using TNoteValueTable = std::array<int32_t, 30>;

// The tick values of one resolution the bar notes work with: the resolution
// and the lengths of the value codes at it. Each render context holds one,
// for its song's own resolution.
class TNoteValues {
public:
    explicit TNoteValues(int32_t ticksPerQuarter = 96);

    const TTickerResolution Ticks;

    // The lengths of codes 0..29: codes 0..25 as the layout's note-length
    // table, 26..29 a quarter.
    const TNoteValueTable &Table() const { return table_; }
    // The length of a code; 0 outside 0..29.
    int32_t NoteValueLength(int code) const;
    // The written value of a length: the code whose length is exactly the
    // given one, searched from 22 (thirty-second) down to 1 (whole), the
    // double-dotted codes 2 and 5 only when allowed. 99 when there is none; a
    // dotted whole (code 0) is never returned, so a piece never exceeds a
    // whole note.
    uint8_t FindValueCode(int32_t length, bool allowDoubleDotted = false) const;
    // The longest code of the same search whose length is not longer than
    // the given one; 99 when even a thirty-second is longer.
    uint8_t LongestValueCodeWithin(int32_t length, bool allowDoubleDotted = false) const;

    // Tests on the exact rational tuplet grids (a sixteenth triplet is P/6,
    // an eighth triplet P/3, a quarter triplet 2P/3, a half triplet 4P/3), so
    // that they hold at resolutions that 3 does not divide.
    bool OnSixteenthTripletGrid(int32_t offset) const { return OnGrid(offset, 1, 6); }
    bool OnEighthTripletGrid(int32_t offset) const { return OnGrid(offset, 1, 3); }
    bool OnQuarterTripletGrid(int32_t offset) const { return OnGrid(offset, 2, 3); }
    bool OnHalfTripletGrid(int32_t offset) const { return OnGrid(offset, 4, 3); }
    // offset rounded (half to even) to the nearest point of the grid of
    // num/den quarters, the point itself rounded to a whole tick.
    int32_t RoundToGrid(int32_t offset, int32_t num, int32_t den) const;

    // The one decision whether a note that sounds past a bar line is tied
    // into the next bar, used by the closing of the leaving bar and by the
    // carrying into the arriving bar: tied when it overruns the bar line by
    // more than a sixteenth, or by more than a sixty-fourth when the next
    // note-on (rounded to sixteenths) follows less than an eighth after the
    // bar line. nextOnset is that note-on's distance after the bar line, -1
    // when none.
    bool TieCrossesBarLine(int32_t overrun, int32_t nextOnset) const;

private:
    bool OnGrid(int32_t offset, int32_t num, int32_t den) const { return RoundToGrid(offset, num, den) == offset; }

    TNoteValueTable table_{};
};

bool IsDoubleDotted(uint8_t code);
bool IsTupletCode(uint8_t code);

// ---- Note attributes of an item ----
// Read from the item's cached note attributes (valid after CacheAttributes);
// 0, false or 1 (TabRow) when the attribute is missing.
bool ItemChgDir(const TNoteItem &item);
bool ItemChgArtDir(const TNoteItem &item);
bool ItemChgTriDir(const TNoteItem &item);
bool ItemHasBow(const TNoteItem &item);        // a slur attribute and no tie from before
bool ItemHasFreeMark(const TNoteItem &item);   // a mark whose PartNr or DeltaX is 0
uint8_t ItemSign(const TNoteItem &item);       // enharmonic change
bool ItemSingle(const TNoteItem &item);
uint8_t ItemTab(const TNoteItem &item);
// 1 when Tab < n, 2 when Tab < 2n - 1, else 3.
int ItemTabRow(const TNoteItem &item, int n);
int32_t ItemXDelta(const TNoteItem &item);
int32_t ItemAttrHeadShift(const TNoteItem &item);

// ---- Bar structure ----

// Bits of the beat entries of a TBarStructObject (bit numbers 0..15).
enum TBeatMark : uint32_t {
    bmUntouched = 1u << 0,              // reset value; figure still open
    bmShortFigure = 1u << 1,            // dotted 16th, dotted 32nd or 32nd written: blocks joined beams
    bmSixteenthTriplets = 1u << 2,      // sixteenth triplets allowed in the beat
    bmTripletsAtEighth1 = 1u << 3,      // ... at the beat's first, second, third eighth
    bmTripletsAtEighth2 = 1u << 4,
    bmTripletsAtEighth3 = 1u << 5,
    bmSixteenthAtEighth1 = 1u << 6,     // a plain sixteenth seen at the first, second, third eighth
    bmSixteenthAtEighth2 = 1u << 7,
    bmSixteenthAtEighth3 = 1u << 8,
    bmDottedFigure = 1u << 9,           // 512: dotted eighth, sixteenth or short rest written
    bmEighthTriplets = 1u << 10,        // 1024: the beat is in eighth-note triplets
    bmJoinable = 1u << 11,              // 2048: may join longer beams; eighth figure
    bmFigureOpen = 1u << 12,            // 4096
    bmKind15 = 1u << 15,
};
// Bits of the group entries.
enum TGroupMark : uint32_t {
    gmQuarterTriplets = 1u << 13,       // the group is written in quarter-note triplets
    gmHalfTripletBar = 1u << 14,
    gmFigureRecorded = 1u << 15,
};
// Bits of the bar word.
enum TBarMark : uint32_t {
    bwHalfTriplets = 1u << 14,          // the whole bar is in half-note triplets
    bwTripletFigure = 1u << 15,
};

// The per-bar beat and triplet structure of a staff voice list: written by
// the beat analysis, read and written by the note builder. The page line
// holds it (TPageLineTrackObject::BarStructs).
class TBarStructObject : public TWoxObject, public TLayoutStored {
public:
    static constexpr int BeatEntries = 12;
    static constexpr int GroupEntries = 5;

    // Every beat entry (all twelve), every group entry and the bar word back
    // to the reset value {0}.
    void Reset();
    void SetTimeSignature(uint16_t word);
    uint16_t TimeSignature() const { return uint16_t(Numerator | (Denominator << 8)); }
    // Entries by index, the index clamped into the table.
    uint32_t &Beat(int index);
    uint32_t Beat(int index) const;
    uint32_t &Group(int index);
    uint32_t Group(int index) const;

    std::array<uint32_t, BeatEntries> Beats{};
    std::array<uint32_t, GroupEntries> Groups{};
    uint32_t BarWord = 0;
    uint8_t Numerator = 4;
    uint8_t Denominator = 4;
};

// Beat kinds returned by BeatKindAt and beside the beam codes.
inline constexpr uint8_t bkSixteenthTriplets = 2, bkPlain = 9, bkEighthTriplets = 10, bkQuarterTriplets = 13,
                         bkHalfTriplets = 14, bkKind15 = 15;
// Drawing codes of BeamCode.
inline constexpr uint8_t dcRest = 1, dcSingle = 2, dcBeamStart = 3, dcTupletStart = 4, dcFiller = 5;
// Stem directions.
inline constexpr uint8_t sdUp = 1, sdDown = 2, sdUpInverted = 3, sdDownInverted = 4;

// The staff position of the middle line of a staff type: 22 for the
// bass-clef types 2, 5 and 10, 28 for 6, 26 for 7, 34 for the others.
int32_t MiddleLinePosition(int32_t staffType);

// The clef a one-clef staff's notes stand in over a bar: the clef at the
// bar's start and the changes inside it by tick, each a small clef before a
// note that holds for the notes after it.
struct TBarClefs {
    uint8_t Start = 0;
    std::vector<std::pair<int32_t, uint8_t>> Changes;
    TBarClefs() = default;
    explicit TBarClefs(uint8_t start) : Start(start) {}
    uint8_t At(int32_t tick) const
    {
        uint8_t clef = Start;
        for (const auto &[at, type] : Changes)
            if (at <= tick)
                clef = type;
        return clef;
    }
};

class TBarNotes : public TBarNoteObject {
public:
    // Create: empty; Grid, MinLength and EndUnit a sixteenth; Tolerance a
    // thirty-second minus one; RestStart the bar start. The bar works with
    // the tick values, which outlive it.
    TBarNotes(const TNoteValues &values, TNoteCounterColl *partNotes, int32_t barStart, int32_t barEnd,
              int32_t barNumber);

    TNoteItem *Item(int index) const { return NoteItem(index); }

    // ---- Preparation ----
    // unitKind is the NoteBest value (0 quarter, an eighth in x/8; 1 eighth;
    // 3 thirty-second; others sixteenth). Takes the beat and group tables of
    // barInfo when they describe the bar, else tables made for the time
    // signature (never an empty table, never a beat of 0 ticks).
    void PrepareBar(uint8_t swing, uint8_t beamRests, TBarStructObject *barStruct, const TBarInfoObject *barInfo,
                    int32_t gridTicks, uint8_t unitKind, uint16_t timeSignature);
    // In the first score bar with Auft: RestStart = BarEnd - Auftn units of Aufte.
    void SetPickupStart(const TPrintSectionData *section);
    bool IsFirstBar() const { return ScoreBarNumber == 1; }

    // ---- Building (notevalues.cpp) ----
    void NoteOn(uint8_t key, int32_t tick, TMidiMsg *source, uint8_t head, int32_t part,
                const TPrintSectionData *section, bool singleNote);
    // nextNote: the song tick of the voice's next note-on (at or after the
    // bar end for none in the bar), -1 unknown; a quantized end before it
    // is written as a reader expects it (see EndBeforeRest).
    void NoteOff(int32_t tick, bool quantize, bool matchKey, bool quantizeEnd, uint8_t key,
                 const TPrintSectionData *section, bool singleNote, int32_t nextNote = -1);
    // Closes the open items of key (all open items when key is 255) at end.
    // nextOnset: the next note-on after the bar line, for a note that
    // overruns the bar (-1 none); see TieCrossesBarLine.
    //
    // A note-on whose start snaps onto the bar end waits: when CloseNote
    // finds it sounding past the bar line it is left to the next bar (which
    // starts it at its bar line, as a note carried in that began at most a
    // thirty-second early); otherwise the next NoteOff, CloseNote or CloseBar
    // writes it into the bar's last grid step, so that no note is lost.
    void CloseNote(uint8_t key, int32_t end, bool tieAllowed, bool keepExact, const TPrintSectionData *section,
                   uint16_t extraFlags, bool quantize, int32_t nextOnset = -1);
    void FillRestsTo(uint8_t splitWholeBar, int32_t tick, const TPrintSectionData *section);
    void FillPickupRests(int32_t tick, bool toBarEnd);
    void CloseBar(const TPrintSectionData *section, bool singleNote);
    // The last note before next (a note or the bar line), released early and
    // silent at least to the end of the value it stands for, is written at
    // that value, with a staccato dot where it sounds less than three
    // quarters of it; a note entered on the grid keeps its value before a
    // rest as long as that, or where that value is not its beat.
    void WriteShortNoteAsBeat(int32_t next);
    // Whether a tick lies on the bar's sixteenths (within a tick at 480).
    bool OnSixteenth(int32_t tick) const;
    // The value a note starting at start that sounds for sounding ticks
    // stands for where it is detached; 0 for none.
    int32_t DetachedValueAt(int32_t start, int32_t sounding) const;
    // A piece carried in or split off. end is the tick after the piece (0
    // keeps it open; an end equal to start becomes start + MinLength); a
    // closed piece is written like a note, tied pieces where needed. A start
    // before the bar starts at the bar; the caller's flags decide the tie
    // arriving from the left (see TieCrossesBarLine). nullptr when dropped.
    TNoteItem *AddPiece(uint8_t key, int32_t start, const TPrintSectionData *section, uint8_t head, TMidiMsg *source,
                        uint16_t flags, int32_t end, int32_t sourceTick);
    void AddDefaultContent(char symbol, uint16_t timeSignature);
    // Clears the tied-to-next flag of the item of key at tick.
    static void ClearTieMark(TBarNoteObject &list, int32_t tick, uint8_t key);
    void ClearTieMark(int32_t tick, uint8_t key) { ClearTieMark(*this, tick, key); }
    void AddRests(uint8_t splitWholeBar, int32_t start, const TPrintSectionData *section, bool restInBeamAtStart,
                  bool restsInBeam, int32_t length, int32_t barEnd);

    // ---- Snapping (notevalues.cpp) ----
    int32_t QuantizeStart(int32_t tick);
    int32_t QuantizeEnd(int32_t barStart, int32_t noteStart, int32_t end);
    int32_t SnapToGrid(int32_t tick) const;
    // The last beat start not after tick.
    int32_t BeatFloor(int32_t tick) const;

    // ---- Position in the bar ----
    void LocateBeat(int32_t tick);
    uint8_t BeatKindAt(int32_t tick) const;
    bool GroupCrossed(int32_t start, int32_t length) const;
    int BeatCount() const { return Tables.BeatCount + 1; }
    int GroupCount() const { return Tables.GroupCount + 1; }
    int BeatIndexOf(int32_t tick) const;    // clamped to the table
    int GroupIndexOf(int32_t tick) const;   // clamped to the table
    int32_t BeatStartOf(int index) const;   // tick
    int32_t BeatLengthOf(int index) const;
    int32_t GroupStartOf(int index) const;  // tick
    int32_t GroupLengthOf(int index) const;
    bool OnBeat(int32_t tick) const { return BeatStartOf(BeatIndexOf(tick)) == tick; }
    bool CompoundBeat() const;              // the located beat is a dotted quarter

    // ---- Cursor ----
    int32_t Prev();
    int32_t CurrentTick();
    int32_t CurrentEnd() const;
    int32_t CurrentSpan() const;
    int32_t CurrentLengthOrQuarter() const;   // EndTick - Tick, a quarter without cursor
    uint8_t CurrentTiedFromPrevious() const;
    bool CurrentTiedToNext() const;
    int32_t NextTick() const;
    uint8_t ValueCodeIn(int32_t from, int32_t to) const;

    // ---- Chord queries ----
    bool ChordMarks(bool &chgArtDir, uint8_t &articulation) const;
    int32_t ChordSize(int32_t staffType, int32_t &headShift) const;
    static TNoteItem *FindRestAt(const TBarNoteObject &list, int32_t tick, uint8_t valueCode);
    // The highest (lowest) step of the list's notes from the tick within the
    // length and less than a dotted quarter after it.
    int32_t HighestKeyIn(const TBarNoteObject &list, int32_t from, int32_t length) const;
    int32_t LowestKeyIn(const TBarNoteObject &list, int32_t from, int32_t length) const;
    // The first open item of key that starts before tick. Also true, with
    // item nullptr, for a note-on of key still waiting at the bar end (see
    // CloseNote): its note-off and its closing belong to this bar.
    // True when a note of key is open before tick: item is its piece, or null while its start
    // waits at the bar end; shownKey is the key it is written with.
    bool FindOpenItem(int32_t tick, uint8_t key, bool bySourceKey, TNoteItem *&item,
                      uint8_t *shownKey = nullptr) const;
    // True when a piece of key ends on the bar's last tick with a tie to the
    // next bar: the next bar carries the note in tied only then.
    bool LeavesTie(uint8_t key) const;
    bool PrevIsTiedRest(int index) const;

    // ---- Beams and stems (beamgroups.cpp) ----
    uint8_t BeamCode(uint8_t &groupKind, const TPrintSectionData *section, bool singleNotes);
    int32_t BeamSpan(int beat, int32_t beatLength, bool restsInBeams, int32_t tick) const;
    bool BeatFree(int beat, int kind) const;
    int32_t CountGroupNotes(int32_t from, int32_t to, uint8_t limit, bool stopAtSingle, bool countRests) const;
    int CountNotesInBeat(int index, int32_t beatEnd, const TPrintSectionData *section) const;
    void ChordRange(int32_t part, int32_t &headShift, int32_t &xDelta, bool &chgDir, int32_t staffType,
                    int32_t &lowest, int32_t &highest, int32_t endTick);
    // Returns the direction code stored for the chord.
    uint8_t ChordStemDirection(int32_t part, uint8_t &direction, int32_t &headShift, int32_t &xDelta, int rule,
                               int32_t endTick, int32_t startTick, int32_t staffType, int32_t &stemEnd,
                               int32_t &headEnd);
    void SecondOffsets(uint8_t direction, int32_t staffType);
    // clefs, when given, changes the staff type inside the bar: each chord or
    // beam group turns by the clef in force where it starts.
    void AssignStems(int32_t part, int32_t staffType, int voiceValue, int baseVoiceValue, uint16_t timeSignature,
                     const TPrintSectionData *section, bool singleNotes, bool groupsOn, bool beamsJoined,
                     const TBarClefs *clefs = nullptr);
    // The stem direction given to the item at index by the last AssignStems.
    uint8_t StemOf(int index) const;

    // A readable line per item: tick, length, code, flags, and after
    // AssignStems the drawing code and stem. For tests and diagnostics.
    std::string Dump(bool withBeams = false) const;

    // ---- State ----
    const TNoteValues &Values;                 // not owned
    const TBarInfoObject *BarInfo = nullptr;   // not owned
    TBarStructObject *BarStruct = nullptr;     // not owned
    TNoteCounterColl *PartNotes = nullptr;     // not owned
    int32_t ScoreBarNumber = 0;                // the bar info's ordinal: 1 for the first bar of the score
    int32_t RestStart = 0;
    int32_t GroupStart = 0;
    uint8_t BeamRests = 0;
    int32_t BeatIndex = 0;
    int32_t GroupIndex = 0;
    int32_t BeatLength = 0;
    int32_t Grid = 0;
    int32_t MinLength = 0;
    int32_t EndUnit = 0;
    int32_t EighthTriplet = 0;
    int32_t Tolerance = 0;
    uint8_t Swing = 0;
    uint8_t UnitKind = 2;
    uint16_t TimeSignature = 0x0404;
    // A note released early is written at the value it stands for (not on
    // drum staves, whose hits have no length to read).
    bool DetachedNotes = true;
    TBeatTables Tables;   // the bar's beats and note groups, never empty

private:
    const TTickerResolution &R() const { return Values.Ticks; }
    int32_t NoteValueLength(int code) const { return Values.NoteValueLength(code); }
    uint8_t FindValueCode(int32_t length, bool allowDoubleDotted = false) const
    {
        return Values.FindValueCode(length, allowDoubleDotted);
    }
    uint8_t LongestValueCodeWithin(int32_t length, bool allowDoubleDotted = false) const
    {
        return Values.LongestValueCodeWithin(length, allowDoubleDotted);
    }
    int32_t RoundToGrid(int32_t offset, int32_t num, int32_t den) const { return Values.RoundToGrid(offset, num, den); }
    bool OnSixteenthTripletGrid(int32_t offset) const { return Values.OnSixteenthTripletGrid(offset); }
    bool OnEighthTripletGrid(int32_t offset) const { return Values.OnEighthTripletGrid(offset); }
    bool TieCrossesBarLine(int32_t overrun, int32_t nextOnset) const
    {
        return Values.TieCrossesBarLine(overrun, nextOnset);
    }
    bool HalfTripletBar() const;
    bool QuarterTripletGroup(int group) const;
    bool EighthTripletBeat(int beat) const;
    bool SixteenthTripletsIn(int beat) const;
    bool SixteenthTripletsAt(int beat, int eighth) const;
    int32_t Numerator() const { return TimeSignature & 0xFF; }
    int32_t Denominator() const { return TimeSignature >> 8; }
    int32_t BarLength() const { return BarEnd - BarStart; }
    // The item at an index known to be in the list, unchecked: for the
    // walks over the items that each note event makes.
    TNoteItem *At(int index) const { return static_cast<TNoteItem *>(items_[size_t(index)].get()); }
    int InsertIndexFor(int32_t tick, uint8_t key) const;
    // The first item at or after the tick (the items stand in tick order).
    int FirstAtTick(int32_t tick) const;
    void SetTables(const TBarInfoObject *barInfo);
    int32_t CutPointFor(int32_t start, int32_t end, bool keepExact, const TPrintSectionData *section);
    int32_t SplitAtBeats(int32_t start, int32_t end, bool keepExact, const TPrintSectionData *section,
                         uint8_t &code);
    int32_t FirstPiece(int32_t start, int32_t end, bool keepExact, const TPrintSectionData *section, uint8_t &code);
    void WriteNote(TNoteItem &item, int32_t end, bool continues, bool keepExact, const TPrintSectionData *section,
                   uint16_t extraFlags);
    void RecordFigure(int32_t endTick, uint8_t code);
    void CutSoundingAt(int32_t tick, const TPrintSectionData *section);
    void WriteNoteOn(uint8_t key, int32_t at, int32_t tick, TMidiMsg *source, uint8_t head, int32_t part,
                     const TPrintSectionData *section);
    void FlushPending();
    void CloseGaps(int32_t tick, int32_t floor, const TPrintSectionData *section);
    void SplitAtFloor(int32_t floor, const TPrintSectionData *section);
    int32_t RestPieceAt(int32_t pos, int32_t end, uint8_t splitWholeBar, const TPrintSectionData *section,
                        uint8_t &code);
    void AddRestItem(int32_t start, int32_t length, uint8_t code, uint16_t flags);
    int32_t LastClosedEnd(int32_t before) const;
    // The written end of a played note (the item), released at end and
    // quantized to written, that the voice's next note (at limit) or a rest
    // follows: up to the next beat or to the next note where the note nearly
    // fills the plain value it then has; back to the beat it overhangs by
    // less than a third of its value where the quantized end needs a tied
    // short piece.
    int32_t EndBeforeRest(const TNoteItem &item, int32_t end, int32_t written, int32_t limit,
                          const TPrintSectionData *section);
    bool PickupActive(const TPrintSectionData *section) const;

    // Note-ons whose start snapped onto the bar end, until their end is known.
    struct TPendingStart {
        uint8_t Key;
        int32_t Tick;
        TMidiMsg *Source;
        uint8_t Head;
        int32_t Part;
        const TPrintSectionData *Section;
    };
    std::vector<TPendingStart> pending_;
    // The notes whose release lay off the sixteenths: played, or shortened
    // by a gate, not entered at a written value (compared, never read).
    std::vector<const TNoteItem *> releasedOffGrid_;
    // Stem direction and drawing code per item index, by AssignStems.
    struct TItemStem {
        uint8_t Stem = 0;
        uint8_t Code = 0;
    };
    std::vector<TItemStem> stems_;
    mutable bool restsBreakBeams_ = false;   // set by BeamSpan for BeatFree
};

// The builder's bar behind a voice's bar list entry; nil for none or a bare list.
inline TBarNotes *AsBarNotes(TBarNoteObject *bar)
{
    return bar && bar->Built ? static_cast<TBarNotes *>(bar) : nullptr;
}
inline const TBarNotes *AsBarNotes(const TBarNoteObject *bar)
{
    return bar && bar->Built ? static_cast<const TBarNotes *>(bar) : nullptr;
}
