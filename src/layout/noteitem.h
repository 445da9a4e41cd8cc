#pragma once
// The notes and rests of one bar of one voice as laid out for painting: each
// a TNoteItem, held in time order by a TBarNoteObject.
#include "foundation/woxlist.h"
#include "layout/layoutstore.h"

#include <cstdint>
#include <memory>

class TMidiMsg;
class TMainAttribut;
class TNotenAttribut;
class TNotenArtikulationAttribut;
class TBogenAttribut;

// Bits of TNoteItem::Flags. The high byte is the item's second flag byte.
enum TNoteItemFlag : uint16_t {
    nfNoteStart = 0x0001,        // the item shows a note
    nfContinuation = 0x0004,     // continues an earlier piece; no accidental shown
    nfTiedFromPrevious = 0x0008, // a tie arrives from the previous item
    nfTiedToNext = 0x0010,       // a tie leaves to the next item
    nfLastPiece = 0x0020,        // last piece of a split note
    nfHidden = 0x0040,           // rest; not shown where another voice stands
    nfNoHitTest = 0x0080,        // filler item, not hit-testable
    nfRestInBeam = 0x0100,       // rest inside the beam group around it
    nfCarriedOver = 0x0200,      // note carried over from the previous bar
};

enum : uint8_t {
    HeadHidden = 11,      // HeadMode of a head that is left out
    NoValueCode = 99,
    StaccatoArticulation = 3,   // the articulation code of the staccato dot
};

class TNoteItem : public TWoxObject, public TLayoutStored {
public:
    TNoteItem() = default;
    // Step takes the key until the position pass sets it; everything else is cleared.
    TNoteItem(uint8_t key, int32_t tick, int32_t sourceTick, int32_t endTick, uint8_t valueCode, uint16_t flags,
              uint8_t accidental, uint8_t head);

    // Clears the five cached attributes and refills them from the source
    // note's attribute list for the part; nothing more without one. The
    // item's own note attribute, once made, stays the cached one.
    void CacheAttributes(int32_t part);
    // The item's own copy of its note attribute for the part (a new one when
    // the note has none), cached from now on: what the layout settles for the
    // note, such as an accordion button's row and bellows, without changing
    // the song.
    TNotenAttribut &OwnNoteAttribute(int32_t part);

    // The cached note attribute's Header when set, else HeadMode.
    uint8_t GetHeader() const;
    // The cached ShowSign; 0 on a continuation or a piece tied from before.
    uint8_t GetShowSign() const;
    uint8_t GetInClamp() const;
    // The grace or ornament sign: the after-signs 3, 4, 7, 8, 19 and 20 unless
    // a tie leaves the item; any other sign only on a note's first piece.
    uint8_t GetVor() const;
    // A slur starts here: the slur attribute is cached and no tie arrives.
    bool HasOpenSlur() const;
    // The articulation code, 0 on a piece tied from before.
    uint8_t GetArticulation() const;

    bool HasFlag(uint16_t flag) const { return (Flags & flag) != 0; }
    uint8_t SecondFlags() const { return uint8_t(Flags >> 8); }
    int32_t Length() const { return EndTick - Tick; }

    uint8_t Key = 0;          // MIDI key (69 for rests, 0 for fillers)
    uint8_t Step = 0;         // diatonic step of the head; larger is higher
    int32_t Tick = 0;         // start after quantization
    int32_t SourceTick = 0;   // start before quantization
    int32_t EndTick = 0;      // last tick covered; 0 while the note is open
    uint16_t Flags = 0;       // TNoteItemFlag bits
    // 0 none; else (code - 1) mod 3 is sharp, flat, natural and (code - 1) div 3 the column.
    uint8_t Accidental = 0;
    uint8_t ValueCode = NoValueCode;
    uint8_t HeadMode = 0;     // the item's own head code; HeadHidden leaves the head out
    // 1 or 2 on the two heads of a unison pair of different values; 2 moves the head right.
    uint8_t HeadShift = 0;
    // Horizontal displacement of the head in layout units, for seconds in a chord.
    int32_t HeadXShift = 0;
    uint8_t Selected = 0;     // marked in the editor, painted blue
    // An articulation the layout gives the item where its note has none: the
    // staccato of a short note written at its beat's value.
    uint8_t WrittenArtik = 0;
    TMidiMsg *Source = nullptr;   // the note-on the item came from; not owned

    // Cached for the part being drawn; they point into the source's attribute
    // list and are valid only after CacheAttributes.
    TNotenAttribut *NoteAttr = nullptr;              // kind 4
    TNotenArtikulationAttribut *ArtikAttr = nullptr; // kind 5
    TBogenAttribut *BowAttr = nullptr;               // kind 2, slur
    TBogenAttribut *BowAttr13 = nullptr;             // kind 13, tie
    TMainAttribut *MainAttr3 = nullptr;              // kind 3, mark

private:
    std::shared_ptr<TNotenAttribut> ownNoteAttr_;   // a copied item shares it
};

// One bar of one voice: an owning list of note items ordered by tick, items
// at one tick by descending key, with a cursor for the painters.
class TBarNoteObject : public TWoxList, public TLayoutStored {
public:
    TBarNoteObject(int32_t barStart, int32_t barEnd, int32_t barNumber = 0);

    [[gnu::always_inline]] TNoteItem *NoteItem(int index) const { return SharedItemAs<TNoteItem>(index); }
    // Inserts before the first item with a later tick, or the same tick and a lower key.
    TNoteItem *AddItem(std::unique_ptr<TNoteItem> item);

    // Cursor. First: the first item at or after BarStart; none gives index -1.
    TNoteItem *First();
    // The next item; at the end the index becomes -1 and Current stays.
    TNoteItem *Next();
    bool SetIndex(int index);   // false and no change outside the list
    int Index() const { return CurrentIndex; }
    TNoteItem *CurrentItem() const { return CurrentIndex < 0 ? nullptr : Current; }

    // EndTick - Tick of the current item, 0 without one.
    int32_t CurrentLength() const;
    // The current item's value code, 8 (quarter) without one.
    uint8_t CurrentValueCode() const;

    int32_t BarStart = 0;
    int32_t BarEnd = 0;
    int32_t BarNumber = 0;
    TNoteItem *Current = nullptr;
    int CurrentIndex = -1;
    // Set for the bars the score engine builds (a kind of its own), which
    // it tells from a bare list by this rather than by a type query.
    const bool Built = false;

protected:
    TBarNoteObject(int32_t barStart, int32_t barEnd, int32_t barNumber, bool built);
};
