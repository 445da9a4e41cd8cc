#pragma once
// The selection of the score and MIDI editors: marked notes, MIDI events,
// texts, symbols and page objects, kept in ascending position key, with the
// selection frame and its resize handles. Items keep the layout's hit record
// of what they mark and refer to song and layout objects they do not own.
//
// Frames and control points are in layout units relative to the line the
// item was found on; drawing scales them by the zoom and shifts them by the
// offsets the editor passes. Marking sets the marked byte of a note's layout
// item and the marked flag of a symbol, so that painters show them; texts
// carry no flag, the painters ask IsTextMarked. GUI thread only.
#include "foundation/generalfuncs.h"
#include "foundation/woxlist.h"
#include "layout/elementhits.h"
#include "song/events/counters.h"
#include "song/events/eventpool.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

class TFreeDrawMainObject;
class TGraficCharCounter;
class TMidiMsg;
class TNoteItem;
class TPart;
class TStrCounter;
class TWOX_Canvas;

// Item kinds: 1 page object, 2 MIDI event, 3 note, 4 to 6, 9, 10 texts,
// 7, 8, 11 symbols, 12 to 16 controller events.
enum TMarkedKind : uint8_t {
    mkFreeObject = 1, mkMidi = 2, mkNote = 3, mkChordText = 4, mkLyric = 5, mkKaraoke = 6,
    mkPartSymbol = 7, mkTrackSymbol = 8, mkTrackText = 9, mkMacroText = 10, mkScoreSymbol = 11,
    mkFirstCtrl = 12, mkLastCtrl = 16,
};

bool IsTextKind(uint8_t kind);     // 4, 5, 6, 9, 10
bool IsSymbolKind(uint8_t kind);   // 7, 8, 11

// The colour of the inverted outlines of marks and drag feedback.
inline constexpr uint32_t MarkOutlineColour = 0xFF0000;

class TMarkedObjBase : public TWoxObject {
public:
    SONAVIA_POOLED_ALLOCATION
    TMarkedObjBase(uint8_t kind, int32_t positionKey) : Kind(kind), PositionKey(positionKey) {}
    virtual void DrawMark(TWOX_Canvas &, int32_t /*xOffset*/, double /*zoom*/, int32_t /*yOffset*/) const {}
    // The item as it would be after a resize by the scales about the anchor.
    virtual void DrawDragged(TWOX_Canvas &, int32_t /*xOffset*/, double /*zoom*/, double /*xScale*/,
                             double /*yScale*/, int32_t /*anchorX*/, int32_t /*anchorY*/, int32_t /*yOffset*/) const
    {
    }
    virtual bool GetFrameRect(TRect &) const { return false; }
    virtual bool PtInFrame(int32_t, int32_t) const { return false; }

    uint8_t Kind;
    int32_t PositionKey;
    int32_t LineIndex = -1;
    int32_t BarIndex = -1;
    int32_t Spare = -1;
    int32_t GroupKey = -1;   // the page of a page object
    int32_t State = 0;       // 1 once the frame has been computed
};

// A MIDI event of the piano roll, drum grid and event list (kind 2), or a
// controller event of the controller roll (kinds 12 to 16).
class TMarkedMidiObj : public TMarkedObjBase {
public:
    TMarkedMidiObj(uint8_t kind, int32_t positionKey, const TMidiMsg *event, int32_t owner, int32_t tick,
                   int32_t trackKey = -1);
    uint8_t Status = 0;
    uint8_t Data1 = 0;
    uint8_t Data2 = 0;
    const TMidiMsg *Event;   // not owned; names the event, never written through
    int32_t Owner;     // track or part key
    int32_t Tick;
    int32_t TrackKey;
    std::array<int32_t, 4> Values{-1, -1, -1, -1};
};

// A control point of a note's slur or tie; -1, -1 when unset.
struct TControlPoint {
    int32_t X = -1;
    int32_t Y = -1;
    bool operator==(const TControlPoint &) const = default;
};

// A note of a score (kind 3).
class TMarkedNotenObj : public TMarkedObjBase {
public:
    explicit TMarkedNotenObj(const TScoreHitRec &hit);
    bool GetFrameRect(TRect &rect) const override;

    int32_t Track() const { return Hit.Track; }
    int32_t PartIndex() const { return Hit.PartIndex; }
    int32_t Tick() const { return Hit.Tick; }
    TNoteItem *NoteItem() const { return Hit.NoteItem; }

    TScoreHitRec Hit;
    TMidiMsg *Event = nullptr;   // the note-on, set by the caller; not owned
    uint8_t Key;
    int32_t Value = 100;
    int32_t ValueA = 0;
    int32_t ValueB = 0;
    int32_t Owner = 0;
    int32_t Length = 0;   // the note's length as ResolveMarks found it
    int32_t SourceTick = 0;   // the song tick of the note-on the layout item came from
    std::array<TControlPoint, 8> Points;   // handles 9 to 12, then 13 to 16
    std::array<int32_t, 4> SlurValues{-1, -1, -1, -1};
    std::vector<TNoteItem *> LinkedNotes;  // the tied pieces, owned by their bars
    TRect Frame;
};

// A text of a score (kinds 4, 5, 6, 9, 10). Frames hold left, top, width and
// height.
class TMarkedStringObj : public TMarkedObjBase {
public:
    TMarkedStringObj(uint8_t kind, const TScoreHitRec &hit);
    TMarkedStringObj(const TMarkedStringObj &other);
    void DrawMark(TWOX_Canvas &canvas, int32_t xOffset, double zoom, int32_t yOffset) const override;
    bool GetFrameRect(TRect &rect) const override;
    bool PtInFrame(int32_t x, int32_t y) const override;
    // The frame from the entry, measured with the canvas's font (set by the
    // caller at the zoom); without measure the measured frame comes back.
    void CalcFrame(TWOX_Canvas &canvas, bool measure, double zoom);
    TStrCounter *Entry() const;

    TScoreHitRec Hit;
    TRect Frame{10, 10, 10, 10};
    TRect Measured{10, 10, 10, 10};
    // The entry as it was marked, to find it again: tick in its list, text,
    // x offset, position and suffix code.
    int32_t EntryTick = 0;
    std::string EntryText;
    int32_t EntryXDelta = 0;
    int32_t EntryPos = 0;
    int32_t EntrySuffix = 0;
};

// A graphic symbol of a score (kinds 7, 8, 11). Frames hold left, top,
// width and height.
class TMarkedSymbolObj : public TMarkedObjBase {
public:
    TMarkedSymbolObj(uint8_t kind, const TScoreHitRec &hit);
    TMarkedSymbolObj(const TMarkedSymbolObj &other);
    void DrawMark(TWOX_Canvas &canvas, int32_t xOffset, double zoom, int32_t yOffset) const override;
    void DrawDragged(TWOX_Canvas &canvas, int32_t xOffset, double zoom, double xScale, double yScale,
                     int32_t anchorX, int32_t anchorY, int32_t yOffset) const override;
    bool GetFrameRect(TRect &rect) const override;
    bool PtInFrame(int32_t x, int32_t y) const override;
    // The glyph's box at the symbol's place (the hit's position and the
    // symbol's offsets), with its extra height.
    void CalcFrame(double zoom);
    TGraficCharCounter *Symbol() const;

    TScoreHitRec Hit;
    TRect Frame{10, 10, 10, 10};
    TRect Measured{10, 10, 10, 10};
    int32_t Group = -1;   // -1: the symbol belongs to no group
    // The symbol as it was marked, to find it again: tick in its list, glyph, position.
    int32_t SymbolTick = 0;
    uint8_t SymbolChar = 0;
    int32_t SymbolYPos = 0;
};

// A free drawing object of a score page (kind 1).
class TMarkedFreeGlobalObj : public TMarkedObjBase {
public:
    TMarkedFreeGlobalObj(TFreeDrawMainObject *object, int32_t page);
    void DrawMark(TWOX_Canvas &canvas, int32_t xOffset, double zoom, int32_t yOffset) const override;
    void DrawDragged(TWOX_Canvas &canvas, int32_t xOffset, double zoom, double xScale, double yScale,
                     int32_t anchorX, int32_t anchorY, int32_t yOffset) const override;
    bool GetFrameRect(TRect &rect) const override;
    bool PtInFrame(int32_t x, int32_t y) const override;
    TFreeDrawMainObject *Object;   // not owned
};

// Frame state bits.
enum : uint16_t {
    fsPlain = 1, fsAllHandles = 2, fsCorners = 4, fsEdgeMiddles = 8, fsTopBottom = 0x10, fsLeftRight = 0x20,
    fsLeft = 0x40, fsRight = 0x80, fsTop = 0x100, fsBottom = 0x200,
};

struct TResize {
    double XScale = 1.0;
    double YScale = 1.0;
    int32_t AnchorX = 0;
    int32_t AnchorY = 0;
    bool HasAnchor = false;
    int32_t DX = 0;
    int32_t DY = 0;
};

class TMarkedList : public TWoxList {
public:
    const TMarkedObjBase *Marked(int index) const { return ItemAs<TMarkedObjBase>(index); }
    TMarkedObjBase *Marked(int index) { return ItemAs<TMarkedObjBase>(index); }
    // Inserts in position order (page objects take no part in it); returns the index.
    int InsertMarked(std::unique_ptr<TMarkedObjBase> item);

    // ---- Marking ----
    // The item of the note: null without a note; a marked note's item, or
    // null once remove took it out; else a new item with every tied piece marked.
    TMarkedNotenObj *ToggleNote(const TScoreHitRec &hit, bool remove);
    // The insert index, or -1 for a text marked already (taken out with
    // remove). The canvas gets the font (size round(round(size x zoom) x 96 /
    // its pixels per inch)) and the frame is measured.
    int ToggleText(TWOX_Canvas &canvas, const TScoreHitRec &hit, uint8_t kind, double zoom, bool remove,
                   int32_t fontSize, uint8_t fontStyle, const std::string &fontName);
    // The same for a symbol of the kind; its frame is computed.
    int ToggleSymbol(const TScoreHitRec &hit, double zoom, bool remove, uint8_t kind);
    // 255 after marking the object, 1 after taking a marked one out with remove.
    int ToggleFreeObject(int32_t page, bool remove, TFreeDrawMainObject *object);
    void UnmarkAll();
    void UnmarkKind(uint8_t kind);
    void UnmarkAllButKind(uint8_t kind);
    void UnmarkAt(int index);
    // The items at the indexes (ascending) out in one pass, as UnmarkAt takes each.
    void UnmarkAt(std::span<const int> indexes);
    // Notes of another track or part, texts and symbols of another owner.
    void UnmarkOutside(int32_t key, int32_t partKey);
    void UnmarkNote(const TScoreHitRec &hit);
    void UnmarkText(const TScoreHitRec &hit, uint8_t kind);
    void UnmarkSymbol(const TScoreHitRec &hit, uint8_t kind);
    // Before the layout's note items are rebuilt or freed.
    void ReleaseNoteLinks();
    // The layout note items (and their tied pieces) of every marked note
    // shown highlighted, or no longer; the notes stay marked in the list.
    void HighlightNotes();
    void ClearNoteHighlights();
    // The marked note at the position (the note item's tick and key with
    // byNote, else the position key and voice) takes the points as its first
    // or second group and the slur values.
    bool SetNoteHandles(const TNoteItem *noteItem, int32_t position, bool secondGroup, bool byNote,
                        const std::array<TControlPoint, 4> &points, const std::array<int32_t, 4> &slurValues,
                        int32_t voice);
    // Controller items of the key whose bytes equal the event's point at it.
    void RelinkMarkedMidiEvents(int32_t key, const TMidiMsg *event);

    // ---- Queries ----
    bool HasItems() const { return Count() > 0; }
    bool ContainsKind(uint8_t kind) const;
    uint8_t CommonKind() const;   // 0 for mixed or empty
    const TMarkedNotenObj *SingleMarkedNote() const;
    const TMarkedNotenObj *LastMarkedNote() const;
    const TMarkedFreeGlobalObj *SingleFreeObject() const;
    TMarkedFreeGlobalObj *SingleFreeObject();
    bool IsTextPair(int32_t owner) const;   // exactly two lyrics of the owner and nothing else
    bool IsTextMarked(const TStrCounter &entry) const;
    int CountMarkedTracks() const;
    int32_t NextMarkedTrack(int32_t after) const;   // -1 when none
    int CountMarkedParts(int32_t track) const;
    int32_t NextMarkedPart(int32_t track, int32_t after) const;   // -1 when none
    // The tracks and part indexes of the marked notes in the order NextMarkedTrack
    // and NextMarkedPart step through them, each pair once, found in one pass.
    std::vector<std::pair<int32_t, int32_t>> MarkedNoteParts() const;
    // The same pairs with the marked notes of each, in list order: one walk
    // of the list for all parts.
    struct TPartNotes {
        int32_t Track = 0, PartIndex = -1;
        std::vector<TMarkedNotenObj *> Items;
    };
    std::vector<TPartNotes> MarkedNotesByPart();
    const TMarkedNotenObj *FindNote(const TScoreHitRec &hit) const;
    const TMarkedStringObj *FindTextItem(const TScoreHitRec &hit) const;
    const TMarkedFreeGlobalObj *FindFreeObject(const TFreeDrawMainObject *object) const;
    // The last marked note of the position key, voice and key.
    const TMarkedNotenObj *FindNoteAt(int32_t position, int32_t voice, uint8_t key) const;
    // The marked MIDI event of the track key, of the owner unless the item's owner is 0.
    const TMarkedMidiObj *FindMarkedMidiObj(int32_t trackKey, const TMidiMsg *event, int32_t owner) const;
    // A marked MIDI event of the key whose tick T has T - tolerance <= tick <= T + length.
    bool IsMarkedMidiEventAt(int32_t tick, uint8_t key, int32_t length, int32_t tolerance) const;
    // The item of the type code's kind that marks the hit's element or note; null when none.
    const TMarkedObjBase *FindSymbol(const TScoreHitRec &hit, int32_t typeCode) const;
    // The item kind a symbol type code looks for.
    static uint8_t KindOfTypeCode(int32_t typeCode);
    const TMarkedObjBase *ItemAt(int32_t x, int32_t y) const;
    int32_t FirstItemGroup() const;
    std::vector<TMarkedObjBase *> ItemsOfFirstGroup(uint8_t kind);
    // The marked note with the smallest position key, and with the largest
    // (the later one winning ties); null without marked notes.
    const TMarkedNotenObj *FirstMarkedNoteByPosition() const;
    const TMarkedNotenObj *LastMarkedNoteByPosition() const;

    // ---- Copies ----
    // The marked notes of the part as notes (ticks from the part's start),
    // each item linked to its note-on; empty when none matches.
    std::vector<std::unique_ptr<TNoteMsg>> CopyMarkedNotes(int32_t track, int32_t partIndex, const TPart &part);
    // The same of the items, marked notes of the part.
    static std::vector<std::unique_ptr<TNoteMsg>> CopyNotes(std::span<TMarkedNotenObj *const> items, const TPart &part);
    // Copies of the marked karaoke texts, or of the marked chord texts.
    std::vector<std::unique_ptr<TStrCounter>> CopyMarkedTexts(bool karaoke) const;
    // Copies of the marked lyrics of the owner.
    std::vector<std::unique_ptr<TMarkedStringObj>> CopyMarkedStrings(int32_t owner) const;

    // ---- Frame and handles ----
    void UpdateFrame();
    void UpdateSymbolFrame();
    void RezoomSymbols(double zoom);
    // The frame on the screen: the frame in layout units at the zoom and offsets.
    void PlaceScreenFrame(int32_t xOffset, double zoom, int32_t yOffset);
    void DrawFrame(TWOX_Canvas &canvas) const;
    // Every item's mark.
    void DrawMarks(TWOX_Canvas &canvas, int32_t xOffset, double zoom, int32_t yOffset) const;
    int HitTestHandles(int32_t x, int32_t y, bool reduce, int32_t size);
    TResize CalcResize(int32_t dx, int32_t dy, int handle) const;
    // dx and dy in pixels of the zoom.
    void DrawDragFeedback(TWOX_Canvas &canvas, int32_t xOffset, int handle, double zoom, int32_t dy, int32_t dx,
                          int32_t yOffset) const;

    TRect FrameRect;   // in layout units
    TRect ScreenFrame;
    bool FramePresent = false;
    int32_t GroupA = 0;
    int32_t GroupB = 0;
    uint16_t FrameState = fsPlain;
    uint16_t FrameValue = 0;
    TMarkedObjBase *Focus = nullptr;
    int32_t FocusA = 0;
    int32_t FocusB = 0;

private:
    // Lets go of an item leaving the list: its focus and its note's mark.
    void Release(TMarkedObjBase &item);
    void RemoveAt(int index);
    void SetFlags(TMarkedObjBase &item, bool marked);
    void ClearFocus();
    int IndexOfSymbol(const TGraficCharCounter *symbol, uint8_t kind) const;
    int IndexOfText(const TCounter *entry, uint8_t kind) const;
    int IndexOfNote(const TScoreHitRec &hit) const;
    int HitTestFrame(int32_t x, int32_t y, int32_t size) const;
};

// Note matching: the note items agree in tick, voice and key and the records
// in track and position (or one of the item's tied pieces does).
bool MarkedNoteMatches(const TMarkedNotenObj &item, const TScoreHitRec &hit);
