#pragma once
// The selection of an editor: marked notes, MIDI events, texts, symbols and
// page objects, kept in ascending position key, with the selection frame and
// its resize handles. The items refer to song data they do not own.
// GUI thread only.
#include "foundation/generalfuncs.h"
#include "foundation/woxlist.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class TGraficCharCounter;

// Item kinds: 1 page object, 2 MIDI event, 3 note, 4 to 6, 9, 10 texts,
// 7, 8, 11 symbols, 12 to 16 controller events.
enum TMarkedKind : uint8_t {
    mkFreeObject = 1, mkMidi = 2, mkNote = 3, mkChordText = 4, mkLyric = 5, mkKaraoke = 6,
    mkPartSymbol = 7, mkTrackSymbol = 8, mkTrackText = 9, mkMacroText = 10, mkScoreSymbol = 11,
};

class TMarkedObjBase : public TWoxObject {
public:
    TMarkedObjBase(uint8_t kind, int32_t positionKey) : Kind(kind), PositionKey(positionKey) {}
    virtual bool GetFrameRect(TRect &) const { return false; }
    virtual bool PtInFrame(int32_t, int32_t) const { return false; }

    uint8_t Kind;
    int32_t PositionKey;
    int32_t LineIndex = -1;
    int32_t BarIndex = -1;
    int32_t Spare = -1;
    int32_t GroupKey = -1;
    int32_t State = 0;   // 1 once the frame has been computed
};

// A control point of a note's slur or tie; -1, -1 when unset.
struct TControlPoint {
    int32_t X = -1;
    int32_t Y = -1;
};

class TMarkedNotenObj : public TMarkedObjBase {
public:
    TMarkedNotenObj(int32_t positionKey, int32_t track, int32_t partIndex, int32_t tick, int32_t key)
        : TMarkedObjBase(mkNote, positionKey), Track(track), PartIndex(partIndex), Tick(tick), Key(key)
    {
    }
    bool GetFrameRect(TRect &rect) const override;

    int32_t Track;       // 1 to 64
    int32_t PartIndex;   // 0 to 100
    int32_t Tick;
    int32_t Key;
    bool HasEvent = false;
    std::array<TControlPoint, 8> Points;   // handles 9 to 12, then 13 to 16
    TRect Frame;
};

// A marked graphic symbol; its frame holds left, top, width and height.
class TMarkedSymbolObj : public TMarkedObjBase {
public:
    TMarkedSymbolObj(uint8_t kind, int32_t positionKey, TGraficCharCounter *symbol)
        : TMarkedObjBase(kind, positionKey), Symbol(symbol)
    {
    }
    bool GetFrameRect(TRect &rect) const override;
    bool PtInFrame(int32_t x, int32_t y) const override;

    TGraficCharCounter *Symbol;   // not owned
    TRect Frame{10, 10, 10, 10};
    int32_t Group = -1;           // -1: the symbol belongs to no group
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
    TMarkedObjBase *Marked(int index) const { return ItemAs<TMarkedObjBase>(index); }
    // Inserts in position order (page objects take no part in it); returns the index.
    int InsertMarked(std::unique_ptr<TMarkedObjBase> item);
    void UnmarkAll();
    void UnmarkKind(uint8_t kind);
    void UnmarkAllButKind(uint8_t kind);
    void UnmarkAt(int index);

    bool HasItems() const { return Count() > 0; }
    bool ContainsKind(uint8_t kind) const;
    uint8_t CommonKind() const;   // 0 for mixed or empty
    int CountMarkedTracks() const;
    int32_t NextMarkedTrack(int32_t after) const;   // -1 when none
    int CountMarkedParts(int32_t track) const;
    int32_t NextMarkedPart(int32_t track, int32_t after) const;   // -1 when none
    int32_t FirstItemGroup() const;
    std::vector<TMarkedObjBase *> ItemsOfFirstGroup(uint8_t kind) const;
    TMarkedObjBase *ItemAt(int32_t x, int32_t y) const;
    // The item kind a symbol type code looks for.
    static uint8_t KindOfTypeCode(int32_t typeCode);
    // Marks a symbol as an item of the kind, or with remove takes a marked one
    // out; the insert index, or -1 when it was marked already.
    int ToggleSymbol(TGraficCharCounter *symbol, int32_t positionKey, bool remove, uint8_t kind);
    void UnmarkSymbol(const TGraficCharCounter *symbol, uint8_t kind);
    // The item of the type code's kind that marks the symbol; null when none.
    TMarkedSymbolObj *FindSymbol(const TGraficCharCounter *symbol, int32_t typeCode) const;
    // The marked note with the smallest position key, and with the largest
    // (the later one winning ties); null without marked notes.
    TMarkedNotenObj *FirstMarkedNoteByPosition() const;
    TMarkedNotenObj *LastMarkedNoteByPosition() const;

    void UpdateFrame();
    void UpdateSymbolFrame();
    int HitTestHandles(int32_t x, int32_t y, bool reduce, int32_t size);
    TResize CalcResize(int32_t dx, int32_t dy, int handle) const;

    TRect FrameRect;   // in score units
    TRect ScreenFrame;
    bool FramePresent = false;
    int32_t GroupA = 0;
    int32_t GroupB = 0;
    uint16_t FrameState = fsPlain;
    TMarkedObjBase *Focus = nullptr;
private:
    void RemoveAt(int index);
    int IndexOfSymbol(const TGraficCharCounter *symbol, uint8_t kind) const;
    int HitTestFrame(int32_t x, int32_t y, int32_t size) const;
};
