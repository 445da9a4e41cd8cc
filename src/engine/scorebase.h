#pragma once
// The score engine: the setup a view gives it (scoresetup.h) and its parts,
// each in files of its own: the bar builder (barbuilder.h), the line filler
// (linefiller.h) and the painters of a laid-out line. It is a plain class,
// not a widget: the score views hold it and do the widget work, so the
// engine lays out and paints headless on any drawing surface (PDF, printing,
// tools, tests).
//
// A view sets the references and geometry, calls UpdateLineWidth, fills each
// line, and paints the lines it shows. User-interface thread only.
#include "engine/barbuilder.h"
#include "engine/linedrawing.h"
#include "engine/linefiller.h"
#include "engine/linestarts.h"
#include "engine/notelayout.h"
#include "engine/scoreobserver.h"
#include "engine/scoresetup.h"

#include <array>
#include <climits>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TMidiMsg;
class TAttributeList;
class TBarInfoAttribut;
class TMidiCounterColl;
class TBarInfoObject;
class TGraficCollection;
class TLineInfoObject;
class TNoteItem;
class TPageLineObject;
class TPageLineTrackObject;
class TPart;
class TMidiCounter;
class TPrintTrackObject;
class TScoreData;
class TStrCounterColl;
class TStrCounter;
class TGraficCharCounter;
class TTaktArtListe;
class TTapeSong;
class TTonartListe;
class TWOX_Canvas;
class TRecording_Canvas;
class TWoxObject;
class TLineInfoObject;
class TPrintSectionData;
struct TNotePaint;
struct TChordShape;
struct TStemGroupRec;

class TScoreBase : public TScoreSetup {
public:
    // ---- Span symbols, text lines under and above a staff, verse syllables ----
    // What the bar-element painter shares with the text and verse painters
    // for one staff in one bar (pixels unless stated).
    struct TBarTextCall {
        const TPrintTrackObject *Track = nullptr;
        TBarInfoObject *Bar = nullptr;
        int32_t XOffset = 0;        // the line's x origin
        int32_t StaffTop = 0;
        double Scale = 1.0;         // the staff scale: zoom, x 0.7 on small staves
        uint8_t Position = bpMiddle;
        int32_t Number = 0;         // song bar
        int32_t SecondOffset = 0;   // units: the line's second-staff offset
        // The top of the next system; rows are kept above it. 0: no limit.
        int32_t Bottom = 0;
        // Marked (selected) entries, drawn in $FF0000; nil: none is marked.
        std::function<bool(const TStrCounter &)> IsMarked;
    };
    // A tick rounded to a whole multiple of the exact sixty-fourth (ticks per
    // quarter / 16 as a fraction), half to even.
    int32_t RoundToSixtyFourth(int32_t tick) const;
    // One span symbol (line, hairpin, octave line, trill, arrow, dashes,
    // slide, bend, hammer-on, pull-off) of the line being painted; startX is
    // the x of its tick. Writes the entry's drawn width. An octave line
    // stands at y (units from the staff's top line) where given, and a
    // piece running on from an earlier line shows its label in brackets.
    void PaintSpanSymbol(TWOX_Canvas &canvas, int32_t lineX, int32_t startX, int32_t staffTop, int32_t tickOffset,
                         TBarInfoObject &bar, TGraficCharCounter &entry, double scale, int32_t y = INT32_MIN,
                         bool continued = false);
    // The karaoke line (kind 0) or the chord line (kind 1) of a staff in the
    // bar; fh the font height in units, yOffset in units.
    void PaintTextLine(TWOX_Canvas &canvas, const TBarTextCall &call, const TStrCounterColl &list, int32_t fh,
                       int32_t yOffset, uint8_t kind);
    // The index of the first entry of the bar by its rounded tick; -1 none.
    int FindFirstEntryInBar(const TStrCounterColl &list, const TBarInfoObject &bar) const;
    // The entry after or, failing that, before the one at index shares its
    // tick and has a shown text.
    static bool HasTextAtSameTick(const TStrCounterColl &list, int index);
    // The font on the canvas, and on the measuring surface for a printer.
    void SetTextLineFont(TWOX_Canvas &canvas, const std::string &name, int32_t size, uint32_t colour, uint8_t style);
    // The verse syllables of a part in the bar, one row per verse line;
    // partStart is the list's tick offset, offset in units.
    void PaintVerseSyllables(TWOX_Canvas &canvas, const TBarTextCall &call, const TStrCounterColl &list,
                             int32_t partStart, int32_t offset);
    // The top of the rows of verse lines 1..5 (index 0 unused), kept above
    // the next system: moved up together, or squeezed under the staff with
    // a font of Size times its height.
    struct TVerseRows {
        std::array<int32_t, 6> Top{};
        double Size = 1.0;
    };
    TVerseRows VerseRowTops(TWOX_Canvas &canvas, const TBarTextCall &call, const TStrCounterColl &list,
                            int32_t offset);

    TScoreBase();
    virtual ~TScoreBase();
    TScoreBase(const TScoreBase &) = delete;
    TScoreBase &operator=(const TScoreBase &) = delete;

    virtual std::string WindowKindName() const { return "NotionsWindow"; }
    // The editor that observes what is painted (nil: none); it outlives the
    // engine or is set back to nil first.
    void SetObserver(TScoreObserver *observer) { observer_ = observer; }
    // Called after a selectable element was painted: handed to the observer.
    void AfterPaintElement(TWoxObject *element, int32_t value, int32_t a, int32_t b, int32_t kind,
                           const TElementGeometry &geometry, int32_t c, int32_t d);

    // ---- The parts ----
    TBarBuilder Builder;
    TLineFiller Filler;

    // ---- Bar building (TBarBuilder) ----
    void BuildKeyAccidentals(TKeyAccidentals &table, int staff, int32_t key)
    {
        Builder.BuildKeyAccidentals(table, staff, key);
    }
    TKeyAccidentals &BaseKeys(int staff) { return Builder.BaseKeys(staff); }
    TKeyAccidentals &WorkKeys(int staff) { return Builder.WorkKeys(staff); }
    TChordSlots &ChordSlots(int staff) { return Builder.ChordSlots(staff); }
    int StaffStateCount() const { return Builder.StaffStateCount(); }
    // Every staff's working table from its base table, every chord record
    // empty; and the painters' scan of open slurs starts afresh.
    void ResetStaffState();
    uint8_t NoteHarmonicaButton(const TPrintTrackObject &track, int pitch, int &marking, TMidiMsg *note)
    {
        return Builder.NoteHarmonicaButton(track, pitch, marking, note);
    }
    void BuildBars(TWOX_Canvas *canvas, int32_t firstBar, TPageLineObject &line, int32_t lastBar)
    {
        Builder.BuildBars(canvas, firstBar, line, lastBar);
    }
    bool StartsOnNextBarLine(int32_t start, int32_t end, int32_t barLine) const
    {
        return Builder.StartsOnNextBarLine(start, end, barLine);
    }

    // ---- Line filling (TLineFiller) ----
    void UpdateLineWidth() { Filler.UpdateLineWidth(); }
    int32_t FillLine(TWOX_Canvas *canvas, int32_t startBar, int32_t endBar, TPageLineObject &line,
                     const TLineInfoObject *lineInfo, int32_t trackNumber, bool byWidth, bool ignoreWidth,
                     int32_t expectedBars = 0, bool measureInk = true)
    {
        return Filler.FillLine(canvas, startBar, endBar, line, lineInfo, trackNumber, byWidth, ignoreWidth,
                               expectedBars, measureInk);
    }
    void RebuildLineBars(TWOX_Canvas *canvas, TPageLineObject &line) { Filler.RebuildLineBars(canvas, line); }
    static void ClearLineBars(TPageLineObject *line) { TLineFiller::ClearLineBars(line); }

    // What the header of one staff at one bar is painted from; LineStartValuesOf
    // takes them from a filled line.
    struct TLineStartValues {
        int32_t Y = 0;                  // top of the staff's area in pixels, before the staff's own offsets
        // The staff's top line in pixels when the caller knows it; otherwise
        // Y + trunc((the track's yFirst + the line's first offset) x zoom).
        std::optional<int32_t> StaffTop;
        bool ShowClef = false;
        bool ShowTimeSignature = false;
        bool ShowName = false;
        bool FirstBar = false;          // first bar of the line: braces are drawn
        bool ShowKey = false;
        uint16_t TimeSignature = 1028;
        const TPrintTrackObject *Track = nullptr;
        std::array<int32_t, 5> Offsets{};   // the staff's line offsets: first, second, next, text, chord
        int32_t BarNumber = 1;          // song bar
        int32_t HeaderWidth = 0;        // units reserved before the first note
        int32_t PreviousBarNumber = -1; // song bar of the bar before on the line; -1 none
        uint8_t BarPosition = bpFirst;
        int32_t BarLineTop = 0;
        int32_t BarLineBottom = 0;
        bool InGroup = false;           // several staves and the track joins the one above or below
        int32_t NameIndent = 0;         // units
        std::string Name;
        int32_t StartTick = 0;
        bool PreviousGap = false;       // the bar before leaves a gap
        bool OnlyDrumOrHarmonica = false;
        uint8_t PairBrace = 0;          // a keyboard's staves: 1 the upper, 2 the lower half of the brace, 3 between
        int32_t PairBraceHalf = 0;      // units from a staff top to the brace's middle, as a grand staff's
        const TBarInfoAttribut *BarSettings = nullptr;   // the bar's own settings, if any
    };
    TLineStartValues LineStartValuesOf(const TPageLineObject &line, int staffIndex, int barIndex, int32_t y,
                                       int32_t barLineTop, int32_t barLineBottom, bool showName,
                                       const TLineInfoObject *lineInfo) const;
    // The header of one staff before a bar's notes: start bar line, clefs and
    // brace, track name, key signature (or naturals cancelling the previous
    // key) and time signature. x is the bar's left edge in pixels.
    void PaintLineStart(TWOX_Canvas &canvas, int32_t x, const TLineStartValues &values);
    // The time signature of one staff at (x, y = staff top); secondOffset is
    // the line's second-staff offset. Common time for 4/4 and cut time for 2/2
    // when the print section asks for symbols, or the bar's own settings do.
    void PaintTimeSignature(TWOX_Canvas &canvas, int32_t x, int32_t y, int32_t secondOffset,
                            const TPrintTrackObject &track, uint8_t barPosition, uint16_t timeSignature,
                            bool atLineStart, const TBarInfoAttribut *barSettings = nullptr);
    // The flag of the arrangement's bar range: 0 start, 1 jump inside a line,
    // 2 end, 3 jump at a line start; (x, y) is its tip or base on the staff's top line.
    void PaintRangeMarker(TWOX_Canvas &canvas, int32_t x, int32_t y, uint8_t kind);

    // ---- Laying a placed line out and painting it ----
    // The start state of the line after previousLine (nil for the first
    // line of the score), kept with the line; previousLine's own start state
    // is read when it has one.
    const TLineStart &StartLine(TPageLineObject &line, const TPageLineObject *previousLine);
    // Gives the line a start state found before (its carry stays the one
    // kept with the line); the next line started scans the slurs afresh.
    void TakeLineStart(TPageLineObject &line, const TLineStart &start);
    // The line's drawing for its origin (xOffset, yOffset) in pixels, bars
    // starting beyond clipRight left out, kept with the line: the note
    // layout over its start state, made when the line has none for that place.
    const TLineDrawing &LayOutLine(TPageLineObject &line, int32_t xOffset, int32_t yOffset, int32_t clipRight);
    // Paints a laid-out line at the place of its drawing: per shown staff its
    // bracket and opening bar line, then bar by bar the line start or bar
    // header (PaintLineHeader), the bar elements (PaintBarElementsHook), the
    // drawn notes and the tablature lines; at the end the slurs still open.
    // A line paints alone: it reads only its own start state and drawing.
    // With a band, only the staves whose ink may reach into it are painted:
    // those whose area and bar lines, widened by the band's margin, meet
    // Top..Bottom (pixels).
    struct TPaintBand {
        int32_t Top = 0, Bottom = 0, Margin = 0;
    };
    void PaintLaidOutLine(TWOX_Canvas &canvas, TPageLineObject &line, bool firstLineOfPage, bool printing,
                          bool exporting, const TPaintBand *band = nullptr);
    // All three: the line after previousLine (nil for the first line of the
    // score) started, laid out at (xOffset, yOffset) and painted.
    void PaintLine(TWOX_Canvas &canvas, int32_t xOffset, int32_t yOffset, int32_t clipRight, bool firstLineOfPage,
                   bool printing, bool exporting, TPageLineObject &line, const TLineInfoObject *lineInfo,
                   const TPageLineObject *previousLine = nullptr);
    // How many lines were laid out (note layout) and painted since the engine
    // was made.
    struct TLineCounts {
        int64_t LaidOut = 0;
        int64_t Painted = 0;
    };
    TLineCounts Counts;
    TNoteLayout NoteLayout;
    TLineStarts LineStarts;
    // A line of pages or of the band sheet placed and started: its staves
    // painted on a surface that keeps only boxes, at one pixel a page unit
    // (noteSize: the page units of a score unit). Sets each staff's
    // PaintedDistance to the next one and the line's TopInk, BottomInk and
    // NotesAbove; true when a staff must move further from the one above it
    // than it stands. The line's drawing is made again when next painted.
    bool MeasurePaintedInk(TPageLineObject &line, double noteSize);
    // Places the bar numbers measured with a line's ink over the ink of its
    // first staff, whose top line stood at topLine (ink pixels), and joins
    // them to the line's TopInk.
    void PlaceBarNumbers(TPageLineObject &line, double noteSize, int32_t topLine);

protected:
    // The style of the painting under way, made from the render context for
    // the surface's resolution, the zoom and the print section when the
    // outermost painter starts, and installed on the painting thread (for
    // the glyph painters) until it ends.
    class TPaintScope {
    public:
        TPaintScope(TScoreBase &engine, TWOX_Canvas &canvas);
        ~TPaintScope();
        TPaintScope(const TPaintScope &) = delete;
        TPaintScope &operator=(const TPaintScope &) = delete;

    private:
        TScoreBase &engine_;
        std::optional<TScoreStyleScope> installed_;
    };
    TScoreObserver *observer_ = nullptr;
    std::unique_ptr<TRecording_Canvas> inkCanvas_;   // measures the ink of page lines
    // The lists a line is laid out into for measuring its ink, kept with
    // their room from line to line.
    TLineDrawing inkDrawing_;
    std::vector<int32_t> inkColumns_;
    // The bar numbers painted while a line's ink is measured: the bar's
    // index on the line, the number's box and its baseline (ink pixels).
    struct TNumberInk {
        int Bar = 0;
        TRect Box;
        int32_t Baseline = 0;
    };
    std::vector<TNumberInk> numberInk_;
    // Set while a line is painted to measure its ink: the painters may leave
    // out what lies within the ink of what they paint anyway.
    bool measuringInk_ = false;
    const TScoreStyle &PaintStyle() const { return paintStyle_; }
    TScoreStyle paintStyle_;
    int paintDepth_ = 0;

    // What the line painter decided for one staff at one bar, handed to the
    // line-start and bar-element painters (pixels unless stated).
    struct TBarPaintCall {
        TPageLineTrackObject *Staff = nullptr;
        TBarInfoObject *Bar = nullptr;
        int32_t XOffset = 0;          // the line's origin
        int32_t StaffTop = 0, StaffBottom = 0;
        int32_t BarTop = 0, BarBottom = 0;   // bar lines, joined with connected staves
        uint8_t Position = bpMiddle;  // first, last or middle bar of the line
        int32_t Number = 0;           // score bar (song bar in view modes 0 and 5)
        bool NumberShown = false;
        std::string PartName;         // when a part starts in the bar
        std::string Title;            // track title of a line's first bar; empty for none
        int32_t TitleIndent = 0;      // units: the first-line or next-line indent
        bool Printing = false, Exporting = false;
        int ShownIndex = -1;          // the staff among the line's shown staves; -1: counted by the painter
    };
    // The line start or bar header (clef, key and time signature, track
    // title) by PaintLineStart at the bar's left edge; true when it painted one.
    virtual bool PaintLineHeader(TWOX_Canvas &canvas, const TBarPaintCall &call);
    // Everything of a bar that is not a note. Until the bar-element painter
    // connects here, the staff lines of the bar and its closing bar line.
    virtual void PaintBarElementsHook(TWOX_Canvas &canvas, const TBarPaintCall &call);
    // Whether a bar shows its number by the print section's rule (0 none,
    // 1 every bar, 2 a line's first, 3 every fourth from the line start).
    static bool BarNumberShown(uint8_t numTyp, int barIndex, bool previous);
    void PaintBracket(TWOX_Canvas &canvas, const TPrintTrackObject &track, int32_t top, int32_t bottom,
                      int32_t xOffset, int shownStaves);
    // The bracket from top to bottom, its ends hooked where asked (with the
    // print section's round ends).
    void PaintBracketSpan(TWOX_Canvas &canvas, int32_t top, int32_t bottom, int32_t xOffset, bool hookTop,
                          bool hookBottom);
    // A system of several staves: one bar line joining them at its start and
    // a bracket over each run of staves of one instrument family.
    void PaintSystemStart(TWOX_Canvas &canvas, TPageLineObject &line, int32_t xOffset, int32_t yOffset,
                          const TPaintBand *band);
    // A layout item of the kind at the paint cursor (its staff and bar), for
    // the surfaces that keep what they draw; tick -1: the bar's start.
    TPaintedItem PaintedAt(uint8_t kind, const void *object, int32_t tick = -1) const;
    // The bellows bars drawn with a repeat or beat-mark symbol in the bar
    // instead of notes: the layout's, once a bar, whichever symbol asks.
    void PaintBellowsForSymbol(TWOX_Canvas &canvas, TPageLineTrackObject &staff, TBarInfoObject &bar);
    const TBarInfoObject *symbolBellowsBar_ = nullptr;
    // The colours of the staff being painted: the view's, grey for a Brindo staff.
    std::array<int32_t, 5> paintColors_{};
    // The line before the last one started (the slur scans follow on from it).
    const TPageLineObject *startedLine_ = nullptr;
    const TTapeSong *startedSong_ = nullptr;
    int32_t startedArrangement_ = 0;
    // While a laid-out line is painted: the line and the bottom of its
    // lowest shown staff (score units from its top), read by each staff's bars.
    const TPageLineObject *paintedSystem_ = nullptr;
    int64_t paintedSystemHeight_ = 0;
    // The keyboard brace part of each staff of the system being painted
    // (KeyboardBracePart) and the staff it pairs with, found once for the
    // painting; empty until asked.
    mutable std::vector<std::pair<uint8_t, int>> paintedBraces_;
    uint8_t BracePartOf(const TPageLineObject &line, int staffIndex, int *other = nullptr) const;

public:
    // ---- Paint cursor ----
    TPageLineObject *CurrentLine = nullptr;
    int CurrentStaff = -1;
    TBarInfoObject *CurrentBar = nullptr;
    TBarNoteObject *CurrentBarNotes = nullptr;
    uint8_t BarPosition = bpMiddle;
    uint16_t TimeSignature = 1028;
    int32_t NoteOffsetX = 0;

    // ---- Bar elements and bar symbols: everything of a staff's bar that is not a note ----
protected:
    // A run of bars that repeat the bar before (bar-repeat signs 110 or 240,
    // continued by 111): the bar's place in it (0 none, 1 the first), the
    // number of bars in it, and whether the places are numbered.
    struct TRepeatGroup {
        int32_t Index = 0;
        int32_t Length = 0;
        bool Flag = false;
    };
    TRepeatGroup RepeatGroupOf(const TBarInfoObject &bar) const;
    // The working values shared by the bar-element and bar-symbol painters
    // for one staff and bar (pixels unless stated).
    struct TBarElementValues {
        const TBarPaintCall *Call = nullptr;
        TPrintTrackObject *Track = nullptr;
        const TPrintSectionData *Section = nullptr;
        int32_t X = 0, E = 0, T = 0;   // bar left, bar end, staff top
        int32_t LineX = 0;
        int32_t MapShift = 0;           // glyphs on a drum staff with few lines
        int32_t SecondOffset = 0;       // from the staff down to its second part
        int32_t CourtesyWidth = 0;      // pixels reserved for the courtesy signatures
        int32_t Gap = 0;                // pixels after the bar before the next one
        int32_t StartTick = 0, EndTick = 0;   // the bar's first and last tick
        uint8_t EndSign = 0;            // the bar-line sign of the arrangement in the bar
        uint8_t Key = 0;
        double S = 1.0;                 // the staff scale
        TRepeatGroup Group;
        bool FollowingBar = false;      // merged into the head of its repeat group
    };
    // Staff lines, bar number, closing bar line with the courtesy signatures
    // at a line end, gap line, bar-settings marks and the symbols of the
    // track, the part and the arrangement.
    void PaintBarElements(TWOX_Canvas &canvas, const TBarPaintCall &call);
    // The index of the first entry of a tick-sorted symbol list at or after the tick.
    static int FirstSymbolAtOrAfter(const TGraficCollection &list, int64_t tick);
    // Whether the arrangement holds a bar-repeat sign (110, 111, 240) in the ticks.
    bool BarHasRepeatSign(int32_t startTick, int32_t endTick) const;
    // The arrangement's bar-line sign (127, 130, 131) in the ticks; 0 none.
    uint8_t BarEndSignCode(int32_t startTick, int32_t endTick) const;
    // The number a bar shows: the score bar, or counted on from the last
    // restart of the numbering at or before the bar.
    int32_t ShownBarNumber(int32_t scoreBar, const TBarInfoObject &bar) const;
    // The octave lines that run on into the line's first bar from an earlier line.
    void PaintContinuedOctaveLines(TWOX_Canvas &canvas, const TBarElementValues &v, const TGraficCollection &list);
    // The symbols of a list with absolute ticks in the bar (arrangement or
    // print track): glyphs, bar-line signs, endings and editing marks.
    void PaintGlobalSymbols(TWOX_Canvas &canvas, const TBarElementValues &v, TGraficCollection &list,
                            uint8_t showNoteSymb, bool followingBar, bool group);
    // The flags of the arrangement's bar range (start, jumps, end) on the
    // first print track's staff, in the editors' screen views.
    void PaintRangeMarkers(TWOX_Canvas &canvas, const TBarPaintCall &call);
    // The closing bar line, or the courtesy signatures at a line end, and the
    // line after a gap.
    void PaintBarEnd(TWOX_Canvas &canvas, const TBarElementValues &v, int32_t barLineWidth);
    // What the text and verse painters share of the bar.
    TBarTextCall BarTextCallOf(const TBarElementValues &v) const;
    // The karaoke line and the chord line of the staff in the bar.
    void PaintBarTextLines(TWOX_Canvas &canvas, const TBarElementValues &v);
    // The free texts of a list whose ticks (plus offset) lie in fromTick..toTick.
    void PaintFreeTexts(TWOX_Canvas &canvas, const TStrCounterColl &list, bool small, int32_t y, int32_t lineX,
                        int32_t offset, int32_t fromTick, int32_t toTick, TBarInfoObject &bar);
    // Symbol helpers: the offset of a staff's second part for its signs; the
    // numbered place of a bar in its repeat group; the band chord sheet's
    // glyphs, words ("al Coda", "Fine"), boxed labels and section lines; the
    // y of the system a staff belongs to.
    int32_t BarSymSecondPart(const TBarElementValues &v, const TPageLineTrackObject &staff) const;
    void PaintRepeatGroupIndex(TWOX_Canvas &canvas, const TBarElementValues &v, int32_t second);
    void PaintBandSheetSymbol(TWOX_Canvas &canvas, const TBarElementValues &v, TGraficCharCounter &e, int32_t xe);
    void PaintBandSheetWord(TWOX_Canvas &canvas, const TBarElementValues &v, const std::string &word);
    void PaintBandSheetLabel(TWOX_Canvas &canvas, const TBarElementValues &v, const std::string &label);
    void PaintBandSheetMark(TWOX_Canvas &canvas, const TBarElementValues &v, uint8_t code);
    int32_t BarSymSystemY(const TBarElementValues &v) const;
    // The part's symbols in the bar that carry bar settings; ticks count from partStart.
    void PaintPartBarSymbols(TWOX_Canvas &canvas, const TBarElementValues &v, TGraficCollection &list,
                             uint8_t showNoteSymb, int32_t partStart);
};
