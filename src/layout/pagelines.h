#pragma once
// The system lines of a score page: each line (TPageLineObject) with its bar
// layout and one staff (TPageLineTrackObject) per shown print track; a staff
// keeps its vertical geometry, the per-voice note layouts the score engine
// fills while it builds the line, and the slurs and ties that cross line
// boundaries. Also the hit tests on a line and its staves, the margin guides
// painted over it, and the voice-collision operations of a staff.
//
// Vertical offsets kept in staves are score units; rectangles of lines,
// staves and bars are pixels of the view they were built for. Lines live as
// long as their page and are never stored. User-interface thread only.
#include "foundation/woxlist.h"
#include "layout/barspacing.h"
#include "song/events/slurs.h"

#include <array>
#include <climits>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class TBarNoteObject;
class THelpLineLayout;
class TLineInfoObject;
class TMidiMsg;
class TNoteCounterColl;
class TNoteItem;
class TPrintTrackList;
class TPrintTrackObject;
class TWOX_Canvas;

// Base of lines and pages: a rectangle.
class TPrintBaseObject : public TWoxObject {
public:
    TPrintBaseObject(int32_t left, int32_t right, int32_t top, int32_t bottom)
        : Left(left), Top(top), Right(right), Bottom(bottom) {}
    int32_t Left, Top, Right, Bottom;
};

// Margin handle codes of the editors' margin mode.
enum : uint8_t {
    mhNone = 0,
    mhLineBottom = 8,
    mhStaffTop = 9,
    mhSecondStaff = 10,
    mhNextStaff = 11,
    mhChordLine = 12,
    mhTextLine = 13,
    mhFirstBarLeft = 14,
    mhBarLine = 15,
    mhLastBarRight = 16,
};

// Zones of a bar under the pointer.
enum : uint8_t { bzNone = 0, bzHead = 1, bzNotes = 2, bzTail = 3 };

// Staff types with a second staff line system (grand staff, staff with tablature).
bool StaffTypeHasSecondStaff(uint8_t staffType);

class TPageLineTrackObject : public TWoxObject {
public:
    static constexpr int Voices = 8;   // 1..4 upper staff, 5..8 lower staff of a grand staff

    TPageLineTrackObject(bool visible, TPrintTrackObject *printTrack, int32_t top, int32_t y2, int32_t y3,
                         int32_t bottom, int32_t tick);
    ~TPageLineTrackObject() override;

    // The voice lists, voice 1..8.
    std::vector<std::unique_ptr<TWoxObject>> &BarStructs(int voice) { return barStructs_.at(size_t(voice - 1)); }
    std::vector<std::unique_ptr<TBarNoteObject>> &BarNotes(int voice) { return barNotes_.at(size_t(voice - 1)); }
    const std::vector<std::unique_ptr<TBarNoteObject>> &BarNotes(int voice) const
    {
        return barNotes_.at(size_t(voice - 1));
    }
    // Made when first asked for.
    TNoteCounterColl &VoiceNotes(int voice);

    bool VoiceBarIsHidden(int voice, int barIndex) const;
    bool VoiceBarIsHiddenFor(const TBarNoteObject *voice1BarNotes, int voice) const;
    void SetStaffType(uint8_t staffType, bool voices);
    bool EndsWithTie() const;
    void CollectOpenSlurs(TBindeBogenListe &slurs, int32_t lineEndTick) const;

    // ---- Voice collisions ----
    TNoteItem *FindUnisonPartner(int32_t part, int barIndex, int32_t step, int32_t tick, int voice);
    void ResolveUnisons(int32_t part, int barIndex, int voice);
    // Voices 0-based; offset in pixels, negative moves the rest up. The
    // other voice's notes count up to reach (a dotted quarter) after the tick.
    bool RestOffset(int restVoice, int otherVoice, double zoom, uint8_t clefType, int32_t &offset, int32_t tick,
                    TBarNoteObject *restBarNotes, int32_t reach);
    // The same for a rest of the value code and length at the tick in the
    // staff's bar n (its index in the voice lists).
    bool RestOffsetInBar(int restVoice, int otherVoice, double zoom, uint8_t clefType, int32_t &offset, int32_t tick,
                         size_t n, uint8_t code, int32_t length, int32_t reach) const;
    // The offset of a rest of a third or fourth voice (0-based restVoice) of
    // a staff half in the staff's bar n, clear of the other voices' notes
    // there: between the voices stemmed up and those stemmed down where it
    // fits, else beyond them on its own stem's side, past the stems of the
    // notes struck with it. False where a voice before it that shows its
    // rests rests there with the same value (one rest stands for both).
    // beside: the place beside the chord struck with the rest, minding the
    // notes held into it and struck after it only.
    bool InnerRestOffset(int restVoice, double zoom, uint8_t clefType, int32_t &offset, int32_t tick, size_t n,
                         uint8_t code, int32_t length, int32_t reach, bool beside = false) const;
    // Whether voice list voice (1..8) shows a note, not only rests, in the bar.
    bool VoiceHoldsNotes(int voice, int barIndex) const;
    // The voice value the stems of voice list voice follow in the bar (base
    // and base + 2 up, base + 1 and base + 3 down, 9 or 13 by position): the
    // voices of its staff half that hold notes take turns from the top, the
    // first voice counting always, as its rests stand at the top; the first
    // voice alone turns by position.
    int VoiceStemRule(int voice, int barIndex, int base) const;
    // The 0-based voice a rest of the 0-based first voice of a staff half
    // keeps clear of: the next voice of the half with notes in the bar, the
    // second voice when none has.
    int RestPartnerOf(int firstVoice, int barIndex) const;

    // The staff's area top y in pixels of a line at lineTop.
    int32_t AreaTop(int32_t lineTop, double zoom) const;

    uint8_t Visible = 1;
    int32_t Top = 0;
    int32_t Y2 = 0;
    int32_t Y3 = 0;
    int32_t Bottom = 0;
    int32_t yOffset = 0;
    int32_t yFirst = 0, ySec = 0, yNext = 0, yText = 0, yChord = 0;
    int32_t StaffHeight = 0;
    // The ink of the staff's notes and texts over and under its top line
    // (score units, InkAbove upward), set by the line filler of a page once
    // the line's bars are built; ArrangeStaves keeps them apart by a staff
    // space. Without them the stored distances stand.
    bool InkKnown = false;
    int32_t InkAbove = 0;
    int32_t InkBelow = 0;
    // The least distance from the staff's top line to the next staff's by
    // the ink both painted where they face each other (score units); 0 when
    // not measured.
    int32_t PaintedDistance = 0;
    // The least room a line's first staff takes over its top line for the
    // ink it painted there (score units), where no line stands above to keep
    // apart from; 0 when not measured.
    int32_t PaintedAbove = 0;
    // How far a grand staff's lower staff moves down for the notes of the
    // two to keep a staff space apart (score units), set with the ink.
    int32_t SecondGrow = 0;
    // How far the staff's lyric rows move down on the line to stand clear
    // under its notes and stems (score units), set with the ink.
    int32_t TextDrop = 0;
    // Where the staff's octave lines stand on the line (score units from its
    // top line, by their symbol's tick): each piece clear of the notes it
    // covers here, set with the ink. A line not listed stands at its own y;
    // one running on from an earlier line over no note of this one is not
    // drawn here (OctaveLineNotHere).
    static constexpr int32_t OctaveLineNotHere = INT32_MAX;
    std::vector<std::pair<int32_t, int32_t>> OctaveLineYs;
    // The y of the octave line of the symbol tick on the line, else its own.
    int32_t OctaveLineY(int32_t symbolTick, int32_t own) const
    {
        for (const auto &[tick, y] : OctaveLineYs)
            if (tick == symbolTick)
                return y;
        return own;
    }
    int32_t TrackNr = 0;
    uint8_t ClefType = 0;
    TPrintTrackObject *PrintTrack = nullptr;   // not owned
    TBindeBogenListe LineSlurs;
    TBindeBogenListe CarriedSlurs;
    TBindeBogenListe PendingSlurs;
    uint8_t EngineFlag = 0;
    int32_t EngineIndexA = -1;
    int32_t EngineIndexB = -1;

private:
    std::array<std::vector<std::unique_ptr<TWoxObject>>, Voices> barStructs_;
    std::array<std::vector<std::unique_ptr<TBarNoteObject>>, Voices> barNotes_;
    std::array<std::unique_ptr<TNoteCounterColl>, Voices> voiceNotes_;
};

class TPageLineObject : public TPrintBaseObject {
public:
    // One staff per print track whose line-info entry is visible. printTracks
    // stays referenced for the staff arrangement; bars may be absent.
    TPageLineObject(int32_t firstBar, int32_t tick, std::unique_ptr<TBarInfoColl> bars,
                    const TPrintTrackList *printTracks, const TLineInfoObject *lineInfo, int32_t left, int32_t top,
                    int32_t height, double zoom);
    ~TPageLineObject() override;

    TPageLineTrackObject *Staff(int index) const { return Staves.SharedItemAs<TPageLineTrackObject>(index); }
    int StaffCount() const { return Staves.Count(); }
    int StaffIndexOf(const TPageLineTrackObject *staff) const;

    // Stacks the staves by their distances: the print track's own plus the
    // line info's offsets. Where the staves' ink is known and the line info
    // moves no staff, a staff's distance to the next grows until their ink
    // keeps InkGap apart, and to its PaintedDistance; the distances stored
    // never change.
    void ArrangeStaves(const TLineInfoObject *lineInfo, int32_t gap, bool useLastBottom, double zoom);
    static constexpr int32_t InkGap = 20;
    // The ink of the first staff over its top line and of the last staff
    // under its top line, as the line painted it: per column of InkColumn
    // page units from the line's left edge, the page units from the staff's
    // top line to its highest (lowest) ink, NoInk in a column without any.
    // Empty when not measured.
    static constexpr int32_t InkColumn = 20;
    static constexpr int32_t NoInk = INT32_MIN;
    std::vector<int32_t> TopInk, BottomInk;
    // Where the measured ink places each bar's number: score units from the
    // first staff's top line up to the number's baseline, by bar index on
    // the line; NoInk for a bar without one. Empty when not measured.
    std::vector<int32_t> NumberRise;
    // How far the first staff's notes (heads, stems, beams, rests, ties and
    // slurs) reach over its top line as the line painted them, page units
    // (negative where they stay under it); NoInk when not measured.
    int32_t NotesAbove = NoInk;
    // How far the ink under the upper line's last staff reaches past the ink
    // over the lower line's first staff, both from their top lines, where
    // they share a column (page units); the lower line's left edge stands
    // shift page units right of the upper one's. INT64_MIN when no column
    // holds ink of both.
    static int64_t FacingInk(const TPageLineObject &upper, const TPageLineObject &lower, int64_t shift);
    void MoveTo(int32_t newTop, int32_t barHeight, double zoom, int32_t extraBottom);

    bool FindBar(int32_t barNumber, int staffIndex, TPageLineTrackObject *&staff, TBarInfoObject *&bar) const;
    void FindBarAtTick(int32_t tick, TBarInfoObject *&bar, TPageLineTrackObject *&staff) const;
    int32_t XToTick(int32_t x, int32_t grid) const;
    TNoteItem *FindNote(int32_t trackNr, int staffIndex, const TMidiMsg &note, int32_t tick, int32_t sourceTick,
                        TPrintTrackObject *&printTrack) const;
    void ClearNotes();
    void DeleteBarNotes(int barIndex);
    int32_t PlaceBarAt(int32_t barIndex, int32_t &delta, int32_t &end, double zoom);
    void CopyMergedBarPositions();
    void JustifyLine(int32_t width, double zoom);
    void UpdateRight();
    bool AllStavesDrumOrHarmonica() const;
    int32_t StaffTrackNumber(int index) const;

    // ---- Hit tests and margin guides ----
    void HitTestBar(int32_t x, int32_t y, double zoom, bool loose, bool extendAbove, bool extendBelow,
                    TBarInfoObject *&bar, TPageLineTrackObject *&staff, uint8_t &zone) const;
    void HitTestBarKeepStaff(int32_t x, int32_t y, double zoom, bool loose, uint8_t &zone,
                             TPageLineTrackObject *&staff, TBarInfoObject *&bar, bool previous) const;
    TPageLineTrackObject *HitTestStaffArea(int32_t y, double zoom, uint8_t &handle) const;
    TBarInfoObject *HitTestBarLines(double x, double zoom, uint8_t &handle) const;
    // The staff help lines of a help-line layout (nil: none).
    // width: of the lines (1 unless a zoomed surface needs wider ones).
    void PaintHelpLines(TWOX_Canvas &canvas, int32_t x0, int32_t y0, int32_t d, double zoom, double staffScale,
                        const THelpLineLayout *layout, int32_t width = 1) const;
    void PaintStaffGuides(TWOX_Canvas &canvas, int32_t x1, int32_t x2, int32_t y0, double zoom,
                          double staffScale) const;
    void PaintMarginGuides(TWOX_Canvas &canvas, int32_t x0, int32_t y0, double zoom, double staffScale) const;
    void PaintMarginGuidesScrolled(TWOX_Canvas &canvas, int32_t x0, int32_t y0, double zoom,
                                   double staffScale) const;

    int32_t FirstBar = 0;
    int32_t StartTick = 0;
    int32_t EndTick = 0;
    TWoxList Staves;                     // TPageLineTrackObject, top to bottom
    std::unique_ptr<TBarInfoColl> Bars;  // may be absent
    uint8_t HasCarriedSlurs = 0;
    uint8_t HasOpenSlurs = 0;
    int32_t StavesHeight = 0;
    const TPrintTrackList *PrintTracks = nullptr;   // not owned
    // What the score engine keeps with the line (its start state and how its
    // notes are drawn); emptied whenever the line is filled or built anew.
    std::unique_ptr<TWoxObject> EngineState;

private:
    int PrintTrackIndex(const TPrintTrackObject *track) const;
    void PaintGuides(TWOX_Canvas &canvas, double zoom, double staffScale, bool scrolled, int32_t x0,
                     int32_t y0) const;
};

// The lines of a page, top to bottom.
class TPageLineList : public TWoxList {
public:
    TPageLineObject *Line(int index) const { return SharedItemAs<TPageLineObject>(index); }
};

void FindLineAtTick(const TPageLineList &lines, int32_t tick, TPageLineObject *&line, TPageLineTrackObject *&staff,
                    TBarInfoObject *&bar);
void FindBarInLines(const TPageLineList &lines, int32_t barNumber, int staffIndex, TPageLineObject *&line,
                    TPageLineTrackObject *&staff, TBarInfoObject *&bar);

// ---- The bar notes lookups the collision operations use ----
TNoteItem *HiddenItemAt(const TBarNoteObject &notes, int32_t tick, uint8_t valueCode);
int32_t HighestStepFrom(const TBarNoteObject &notes, int32_t tick, int32_t length, int32_t reach);
int32_t LowestStepFrom(const TBarNoteObject &notes, int32_t tick, int32_t length, int32_t reach);
