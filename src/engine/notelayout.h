#pragma once
// The note layout of the score engine: for a line placed on its page, the
// walk over every shown staff's bars and voices that decides how the notes
// are drawn (linedrawing.h). Which items make rests, single chords, beamed
// and tuplet groups; the stems, the beams with their slants; the ties and
// their ends; the slurs, from the notes that start them to the notes they
// end on, those carried in from the line before and those still open at the
// line's end; the bellows bars of accordion staves; the tablature numbers
// and where the tablature lines break. It reads the line, its start state,
// the setup and the render context, and writes only the line's drawing
// (and the layout choices a Part keeps in the song: an accordion note's row
// and bellows direction are written by the bar builder).
#include "engine/linedrawing.h"
#include "engine/painting.h"
#include "engine/scoresetup.h"
#include "render/scorelines.h"
#include "render/tablist.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TBarInfoObject;
class TNoteItem;
class TPageLineObject;
class TPageLineTrackObject;
class TPrintSectionData;
class TRuntimeBogen;
class TBogenAttribut;

// Whether a rest of a third or fourth voice (restVoice 0-based, as the voice
// lists count) only pauses inside one beat of the bar while another voice
// of its staff half sounds a note there: the other voice's notes show the
// time, and the rest is left out.
bool ExtraVoicePausesInBeat(const TPageLineTrackObject &staff, int restVoice, int barIndex, const TNoteItem &rest);

class TNoteLayout {
public:
    explicit TNoteLayout(const TScoreSetup &setup);
    ~TNoteLayout();
    TNoteLayout(const TNoteLayout &) = delete;
    TNoteLayout &operator=(const TNoteLayout &) = delete;

    // Lays the line's notes out for its origin (xOffset, yOffset) in pixels,
    // leaving out the bars that start beyond clipRight, with what the line
    // takes over from the lines before it; fills drawing.
    void LayOut(TPageLineObject &line, int32_t xOffset, int32_t yOffset, int32_t clipRight, const TLineStart &start,
                TLineDrawing &drawing);

    // Whether a line's accordion staff ends pushed: the bellows state it
    // starts with run through the chords and bellows texts of its first voice.
    bool BellowsAtLineEnd(const TPageLineTrackObject &staff, bool pushedAtStart) const;

    // Stem direction of a chord: 1 up, 2 down; with chgDir inverted and
    // marked (3, 4); voices other than 9..11 and 13..15 are forced up (the
    // base voice and base + 2) or down.
    static uint8_t StemDirection(int32_t highest, int32_t lowest, int32_t staffType, int baseVoice, int voiceValue,
                                 bool chgDir);

private:
    // The staff's bars, from the first to the last one shown.
    void LayOutStaff(TPageLineTrackObject &staff, int staffIndex, int32_t xOffset, int32_t yOffset,
                     int32_t clipRight, int shownStaves, const TLineStart &start);
    // The notes of every voice of a staff in the bar at barIndex.
    void LayOutBarVoices(TPageLineTrackObject &staff, int barIndex, int32_t top, int32_t lowerTop, int32_t xOffset);
    // One staff part of the bar: its rests, chords, beam and tuplet groups
    // with their ties and slurs.
    void LayOutNotes(TBarNotes &notes, int32_t staffY, int32_t startTick, int32_t endTick, uint8_t clefType,
                     int32_t secondPartOffset, int voiceCode, TPageLineTrackObject &staff);
    // The tablature lines of a bar, broken where numbers stand.
    void LayOutTabLines(const TPrintTrackObject &track, int32_t top, int32_t left, int32_t right, uint32_t colour);
    void LayOutRestItem(TNotePaint &paint);
    void LayOutChord(TNotePaint &paint);
    void LayOutBeamGroup(TNotePaint &paint);
    void LayOutTupletGroup(TNotePaint &paint, uint8_t groupKind);
    // The heads, ties and slurs of the chord at the cursor; the chord's items
    // are index first..last; flagged where its stem carries a flag.
    void LayOutChordHeads(TNotePaint &paint, int first, int last, int32_t headX, uint8_t direction,
                          bool flagged = false);
    void LayOutSlur(TNotePaint &paint, TNoteItem &item, int32_t noteX, uint8_t direction);
    void LayOutTieFromPrevious(TNotePaint &paint, const TNoteItem &item, int32_t noteX, uint8_t direction);
    void LayOutTieToNext(TNotePaint &paint, const TNoteItem &item, int32_t noteX, uint8_t direction, bool chord,
                         bool flagged = false);
    // x (pixels) where a tie leaving the item ends: the next piece of its
    // key, the first item of the next bar, or the bar line.
    int32_t TieEndX(const TNotePaint &paint, const TNoteItem &item) const;
    // The cursor to the first item at or after a tick; whether a rest of the
    // voice is shown (and its offset where two voices' rests meet); a rest
    // glyph; a chord's positions, x and stem direction; its ledger lines;
    // its articulation.
    void SeekTo(TNotePaint &paint, int32_t tick);
    bool RestShown(TNotePaint &paint, const TNoteItem &rest, int32_t &offset, int32_t &shift);
    int32_t RestBesideChord(TNotePaint &paint, const TNoteItem &rest, int barIndex, int32_t &offset);
    void AddRestGlyph(TNotePaint &paint, const TNoteItem &rest, int32_t offset, int32_t shift = 0);
    TChordShape ChordShapeAt(TNotePaint &paint, int first);
    void AddLedgers(TNotePaint &paint, const TChordShape &shape);
    void AddChordMarks(TNotePaint &paint, uint32_t group, int stem);
    // The stem length (units) of the chord starting at item first with its
    // own flags: longer where tremolo strokes need room below the flags.
    int32_t FlaggedChordStemLength(TNotePaint &paint, int first, uint8_t valueCode);
    // Tablature: the fret numbers of the chord at first..last (their extents
    // entered in the tablature list), its rhythm stem unless beamed.
    void AddTabNumbers(TNotePaint &paint, int first, int last, int32_t x, uint8_t direction, bool stem,
                       bool flagged);
    // The tuplet marks over the runs of triplet chords of a beamed group.
    void AddGroupTuplets(TNotePaint &paint, uint32_t group, size_t count);
    uint32_t AddGroup(const TStemGroupRec &group);

    // ---- Slurs carried into the line and open at its end ----
    void CarrySlursIn(const TTrackStart *start, TPageLineTrackObject &staff, int32_t x, int32_t top,
                      int32_t lowerTop);
    // The slurs of a staff still open at the line end, drawn to xEnd.
    void AddOpenSlurs(TPageLineTrackObject &staff, int32_t xEnd);

    // ---- Bellows bars of push/pull accordion staves ----
    // A change point: a pushed chord or text opens the bar (18 units before
    // it, or at the range start), a released one closes it 23 units before it.
    void BellowsChange(TNotePaint &paint, int32_t x, bool pushed, bool atStart);
    // The change points of the chords and, over rests, of the bellows texts
    // from fromTick to before toTick.
    void BellowsRange(TNotePaint &paint, int32_t fromTick, int32_t toTick);
    // The whole bar of the voice: state in, change points, the open bar to
    // the bar's end.
    void BarBellows(TNotePaint &paint);
    void BeginBellowsBar(TNotePaint &paint);
    void EndBellowsBar(TNotePaint &paint);
    void AddBellowsBar(TNotePaint &paint, int32_t x1, int32_t x2);
    // The bellows bars of a bar that shows a repeat or beat-mark symbol
    // instead of notes, from the staff's bellows texts alone.
    void SymbolBellows(TPageLineTrackObject &staff, TBarInfoObject &bar, int32_t lineX, int32_t staffTop);
    // Whether the symbol painters show such a symbol in the bar of the staff.
    bool BarShowsNoteSymbol(const TPageLineTrackObject &staff, const TBarInfoObject &bar,
                            const TPreviousLineBar &previous, bool firstOnLine) const;

    void Add(TNoteDrawing drawing);
    // The drawings added since first, as a range.
    TRange RangeFrom(uint32_t first) const;
    TStaffDrawing &StaffOut() { return out_->Staves[size_t(staffIndex_)]; }

    const TScoreSetup &setup_;
    TLineDrawing *out_ = nullptr;
    // Drawings and stem groups per note item of the line laid out last: the
    // next line's lists are made for as many.
    double drawingsPerItem_ = 1.5, groupsPerItem_ = 0.5;
    TScoreLineWidths widths_;
    TTABList tabList_;

    // The line and bar being laid out.
    TPageLineObject *line_ = nullptr;
    int staffIndex_ = 0;
    int32_t lineX_ = 0;
    int32_t lineId_ = 0;           // the line's first score bar, marking where slurs start
    uint32_t colour_ = 0;          // the staff's note colour
    uint32_t lineColour_ = 0;      // the staff's line colour
    TBarInfoObject *bar_ = nullptr;
    uint16_t timeSignature_ = 1028;
    TBarNotes *nextNotes_ = nullptr;
    TBarInfoObject *nextBar_ = nullptr;
    const TBarClefs *barClefs_ = nullptr;   // the bar's clef changes, while it has any
    bool firstOnLine_ = false;
    bool tieBeforeJump_ = false;
    bool tieAfterJump_ = false;
    // The top line of the staff whose open slurs are closed at the line end;
    // a grand staff's slurs starting elsewhere belong to its lower staff.
    int32_t upperTop_ = 0;
    // The slurs open on the staff being laid out: the runtime slur with its
    // start, the attribute it was made from, and the note that starts it (an
    // item of the line, or the source note of a slur carried in).
    struct TRunningSlur {
        std::unique_ptr<TRuntimeBogen> Slur;
        const TBogenAttribut *Source = nullptr;
        TDrawnItem Start;
    };
    std::vector<TRunningSlur> openSlurs_;

    // The bellows state while a staff's bars are laid out.
    struct TBellowsRun {
        bool Begun = false;      // a bar of the staff was laid out
        bool Pushed = false;
        int32_t StartX = 0;      // pixels where the open bar starts
        int32_t BarStartX = 0;   // where a bar open from before starts in the current bar
        const TBarInfoObject *CoveredBar = nullptr;   // drawn with the bar's symbol
    };
    TBellowsRun bellows_;
    bool bellowsIn_ = false;     // the staff's state at the line start
};
