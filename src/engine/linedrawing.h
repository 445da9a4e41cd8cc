#pragma once
// What the score engine keeps with a laid-out line beyond its bars and notes:
// the state the line takes over from the lines before it (its start state),
// and how its notes are drawn at its place on the page (its drawing): rests,
// chords and their stems, beamed and tuplet groups with their slants, ties
// and slurs with their ends, tablature numbers and the breaks of the
// tablature lines, bellows bars. Every drawn thing carries the layout item
// it draws. The note layout decides them all; the painters only draw them.
#include "foundation/woxlist.h"
#include "render/noteheads.h"
#include "render/slurs.h"
#include "render/stems.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <variant>
#include <vector>

class TBogenAttribut;
class TMidiMsg;
class TNoteItem;
class TPageLineObject;
class TPart;
class TPageLineTrackObject;
class TPrintTrackObject;

// ---- Start state ----

// A slur that started before a line and ends on it or after it.
struct TOpenSlur {
    int32_t Start = 0, End = 0;   // song ticks
    const TBogenAttribut *Bow = nullptr;
    const TMidiMsg *Note = nullptr;
    bool operator==(const TOpenSlur &) const = default;
};

// The last bar of a print track on the line before, for the marks that
// continue on the next line; Ordinal -1 when the track was not shown there.
struct TPreviousLineBar {
    int32_t Ordinal = -1;
    int32_t StartTick = 0;
    int32_t Length = 0;
    bool operator==(const TPreviousLineBar &) const = default;
};

// The notes that sound across the bar line into a line, as the bar builder
// carries them, per staff and voice list: ticks from their part's start,
// the keys that left the bar before tied, and whether that bar was the one
// built just before.
struct TCarriedVoice {
    struct TNote {
        int32_t Start = 0, End = 0;
        uint8_t Key = 0;
        bool operator==(const TNote &) const = default;
    };
    int32_t AfterSongBar = -1;
    const TPart *Part = nullptr;
    std::vector<TNote> Notes;
    std::vector<uint8_t> TiedOut;
    bool TiedOutKnown = false;
    bool operator==(const TCarriedVoice &) const = default;
};
using TCarriedVoices = std::map<std::pair<int, int>, TCarriedVoice>;

struct TTrackStart {
    const TPrintTrackObject *Track = nullptr;
    uint8_t Key = 0;                  // the staff's key at the line's first bar
    uint8_t Clef = 0;                 // the staff type its header starts with
    std::vector<TOpenSlur> Slurs;     // open at the line start and carried on (after a jump only those from the line before)
    bool BellowsPushed = false;       // accordion staves: the bellows pushed at the line start
    TPreviousLineBar PreviousBar;
    bool operator==(const TTrackStart &) const = default;
};

struct TLineStart {
    int32_t FirstBar = 0;             // score bar
    std::vector<TTrackStart> Tracks;  // one per print track, in their order
    // The line follows on from the bar before it on the line before: its
    // tracks' Slurs are every slur open at its start.
    bool FollowsOn = false;
    TCarriedVoices Carried;           // the bar builder's carry when the line's first bar is built
    const TTrackStart *Of(const TPrintTrackObject *track) const;
    bool operator==(const TLineStart &) const = default;
    // Equal in every field but the carry.
    bool SameButCarry(const TLineStart &other) const
    {
        return FirstBar == other.FirstBar && FollowsOn == other.FollowsOn && Tracks == other.Tracks;
    }
};

// ---- Drawing ----

// The layout item a drawing draws: a note item, or the source note of a slur
// carried in from an earlier line.
struct TDrawnItem {
    const TNoteItem *Item = nullptr;
    const TMidiMsg *Note = nullptr;
};

struct TRestDrawing {
    enum : uint8_t { Staff, Drum, Tab };
    TDrawnItem Drawn;
    uint8_t Kind = Staff;
    int32_t X = 0, Y = 0, NextX = 0;
    uint8_t Code = 0, Placement = 0;
    int32_t Offset = 0;
    uint32_t Colour = 0;
    double G = 1.0;
    int32_t MapLines = 0;
    bool Small = false, Centred = false;
};
struct TLedgerDrawing {
    TDrawnItem Drawn;
    int32_t X = 0, StaffY = 0;
    TLedgerRange Range;
    bool Above = false;
    uint8_t Clef = 0;
    double G = 1.0;
    uint32_t Colour = 0;
};
// The stem and flag of a single chord: stem Stem of a group.
struct TStemDrawing {
    TDrawnItem Drawn;
    uint32_t Group = 0;
    int Stem = 1;
    bool Small = false;
    uint32_t Colour = 0;
    double Zoom = 1.0, G = 1.0;
};
struct THeadDrawing {
    TDrawnItem Drawn;
    int32_t X = 0, StaffY = 0;
    uint8_t ValueCode = 0;
    TNoteHeadContext Context;
};
struct TTieDrawing {
    TDrawnItem Drawn;
    TTieStart Start;
    int32_t StaffY = 0, EndX = 0;
    uint8_t EndStep = 0, Direction = 0, Clef = 0;
    double Zoom = 1.0;
    uint32_t Colour = 0;
    bool Flip = false, Small = false;
    int32_t HeadShift = 0;
};
struct TSlurDrawing {
    TDrawnItem Drawn;   // the note the slur ends on; the start note for one drawn to the line end
    const TBogenAttribut *Bow = nullptr;
    TSlurEnds Ends;
    uint8_t Clef = 0;
    bool Tablature = false, Small = false, Highlight = false;
    double Zoom = 1.0, G = 1.0;
    uint32_t Colour = 0;
    // An editor's selection: the element and what it enters with it.
    bool Selected = false;
    int32_t StartLine = 0, StartTick = 0, EndTick = 0;
    bool CarriedIn = false;
};
struct TTabFretDrawing {
    TDrawnItem Drawn;
    int32_t X = 0, Y = 0, Fret = 0, String = 0;
    uint8_t ValueCode = 0;
    double G = 1.0;
    const std::string *Face = nullptr;
    int32_t Size = 0;
    uint32_t Colour = 0;
    uint8_t Style = 0;
};
struct TTabStemDrawing {
    TDrawnItem Drawn;
    int32_t X = 0, Y = 0;
    uint8_t Direction = 0;
    int32_t ExtremeString = 0, Strings = 0;
    uint8_t ValueCode = 0;
    bool Flagged = false;
    double G = 1.0;
    uint32_t Colour = 0;
};
struct TArticulationDrawing {
    TDrawnItem Drawn;
    uint32_t Group = 0;
    int Stem = 1;
    int32_t StaffY = 0;
    bool ChgArtDir = false;
    uint8_t Code = 0, Clef = 0;
    uint32_t Colour = 0;
    double Zoom = 1.0;
    bool Small = false;
};
// A laid-out beamed group (its stems, slant and beams are in the group).
struct TBeamDrawing {
    TDrawnItem Drawn;   // the group's first note
    uint32_t Group = 0;
    double Zoom = 1.0;
    uint32_t Colour = 0;
};
struct TTabBeamDrawing {
    TDrawnItem Drawn;
    uint32_t Group = 0;
    int32_t StaffY = 0, Strings = 0;
    double G = 1.0;
    uint32_t Colour = 0;
};
struct TTupletDrawing {
    TDrawnItem Drawn;
    uint32_t Group = 0;
    bool Bracket = false;   // a bracket over a tuplet group; else the mark over a beamed run
    int32_t StaffY = 0, StaffBottom = 0;
    int First = 1, Last = 1;
    uint8_t StaffType = 0, Direction = 0;
    double Zoom = 1.0;
    const std::string *Face = nullptr;
    uint32_t Colour = 0;
};
// A filled bar under an accordion staff, from X1 to X2.
struct TBellowsDrawing {
    int32_t X1 = 0, X2 = 0, Top = 0, Height = 0;
    uint32_t Colour = 0;
};
// A piece of a tablature line between the numbers on it.
struct TTabLineDrawing {
    int32_t X1 = 0, X2 = 0, Y = 0, Width = 0;
    uint32_t Colour = 0;
};
// The pen goes back to copying before a voice's notes.
struct TCopyPenDrawing {};

using TNoteDrawing = std::variant<TCopyPenDrawing, TRestDrawing, TLedgerDrawing, TStemDrawing, THeadDrawing, TTieDrawing,
                                  TSlurDrawing, TTabFretDrawing, TTabStemDrawing, TArticulationDrawing, TBeamDrawing,
                                  TTabBeamDrawing, TTupletDrawing, TBellowsDrawing, TTabLineDrawing>;

// The drawings of one bar of a staff, ranges of the line's list: its notes
// (voice after voice), the bellows bar drawn with a repeat or beat-mark
// symbol instead of notes, and the pieces of the tablature lines.
struct TRange {
    uint32_t First = 0, Count = 0;
};
struct TBarDrawing {
    TRange Notes, SymbolBellows, TabLines;
};
struct TStaffDrawing {
    std::vector<TBarDrawing> Bars;   // by bar index; bars left out are empty
    TRange LineEnd;                  // the slurs still open at the line's end
};

struct TLineDrawing {
    // The place the line was laid out for: its origin in pixels and the
    // right edge beyond which bars are left out.
    int32_t X = 0, Y = 0, ClipRight = 0;
    std::vector<TNoteDrawing> Drawings;
    std::vector<TStemGroupRec> Groups;
    std::vector<TStaffDrawing> Staves;   // by staff index of the line
    // Accordion staves: the bellows pushed at the line's end, per print track.
    std::map<const TPrintTrackObject *, bool> BellowsAtEnd;
};

// What the engine keeps with a line (TPageLineObject::EngineState).
class TLineState : public TWoxObject {
public:
    bool HasStart = false;
    TLineStart Start;
    bool HasDrawing = false;
    TLineDrawing Drawing;
};

// The engine's state of a line, made when missing.
TLineState &LineStateOf(TPageLineObject &line);
const TLineState *FindLineState(const TPageLineObject &line);
