#pragma once
// What the note layout shares while one staff part of one bar is laid out:
// the staff and its print track, the scales, the clef and where the bar
// lies; the vertical geometry of a staff on a placed line; and the rules of
// stems, heads and tablature strings that the layout and its tests use.
#include "render/stems.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

class TBarNotes;
class TPageLineObject;
class TTapeSong;
struct TRecordedOperation;
class TBarInfoObject;
class TNoteItem;
class TPageLineTrackObject;
class TPrintSectionData;
class TPrintTrackObject;

// Two print tracks of one keyboard (piano or organ programs, named for the
// right and the left hand) joined on the line, both shown, and a third
// staff of their program joined to them: 1 for the top staff, 2 for the
// bottom one, 3 for the one between, 0 for any other; other receives the
// index of the staff at the brace's other end. They take a brace, not a bracket.
uint8_t KeyboardBracePart(const TTapeSong *song, const TPageLineObject &line, int staffIndex, int *other = nullptr);

// The colour of every staff of a Brindo track.
inline constexpr int32_t BrindoGrey = 0x999999;

struct TNotePaint {
    TPageLineTrackObject *Staff = nullptr;
    TPrintTrackObject *Track = nullptr;
    const TPrintSectionData *Section = nullptr;
    TBarNotes *Notes = nullptr;          // the bar being painted
    TBarNotes *NextNotes = nullptr;      // the same voice in the next bar of the line; nil at a line end
    TBarInfoObject *Bar = nullptr;
    TBarInfoObject *NextBar = nullptr;   // the next bar of the line; nil at a line end
    bool Proportional = false;
    int32_t LineX = 0;                   // pixels of the line origin; bar x positions count from it
    int32_t StaffY = 0;                  // top line of the staff (part) in pixels
    int32_t StartTick = 0;
    int32_t EndTick = 0;
    uint8_t ClefType = 0;                // staff kind of the painters: 2 for the lower staff of a grand staff
    uint8_t StaffType = 0;               // the print track's KeyType
    int32_t SecondOffset = 0;            // pixels from the note staff down to its tablature
    int32_t HalfTab = 0;
    int VoiceCode = 9;
    double Zoom = 1.0;
    double G = 1.0;                      // the staff scale: 0.7 x zoom on small staves
    bool Small = false;
    uint32_t Colour = 0;
    bool RestsShown = true;              // the voice shows rests of its own
    int LowerPartCode = 0;               // 4 on the lower staff of a grand staff
    bool FirstOnLine = false;            // the bar is the first of its line
    bool TieBeforeJump = false;          // the next bar on the line does not follow in the song
    bool TieAfterJump = false;           // this bar does not follow the bar before it on the line
    int32_t StemLength = 70;
    bool ShortStems = false;
    int32_t Position = 0;                // the tick the walk has reached

    bool Tablature() const { return StaffType == 11; }
    // A note staff with its tablature below (SecondOffset down).
    bool MultiPart() const { return StaffType == 9 || StaffType == 10 || StaffType == 15; }
    // x in pixels of a tick of the bar, less the 10 units by which heads
    // stand left of their tick.
    int32_t TickX(int32_t tick) const;
};

// One chord (or a rest) of a bar: its items, positions, head x and stem.
struct TChordShape {
    int First = 0, Last = 0;             // item indexes
    int32_t End = 0;                     // last tick
    uint8_t ValueCode = 99;
    int32_t Highest = 0, Lowest = 0;     // staff positions
    bool HighestDisplaced = false, LowestDisplaced = false, Displaced = false;
    bool ChgDir = false;
    bool IsRest = false;
    int32_t X = 0;                       // head x in pixels
    int32_t StemX = 0;                   // X, or one head width right when the voice's heads are shifted (HeadShift 2)
    uint8_t Direction = 1;
};

// The string (1 = the first, highest) and fret of a note on a tablature of
// the tuning (string count, then the open pitches from the first string):
// the first string whose open pitch is not above the key, moved on by the
// note's row (Tab); string the last and fret -1 when none fits.
void TabStringAndFret(const std::array<uint8_t, 9> &tuning, const TNoteItem &item, int32_t transpose,
                      int32_t &string, int32_t &fret);

// The colour of a note: blue when marked, red for key 255, else the note colour.
uint32_t NoteColour(const TNoteItem &item, uint32_t colour);

// The stem direction of a chord from its highest and lowest position on a
// staff type (see TNoteLayout::StemDirection).
uint8_t StemDirectionFor(int32_t highest, int32_t lowest, int32_t staffType, int baseVoice, int voiceValue,
                         bool chgDir);

// The stem of chord i: head end and tip in pixels, from the chord's
// highest and lowest position at the clef of the staff.
void StemExtent(TStemGroupRec &group, int i, int32_t staffY, int32_t stemLength, double g, uint8_t clefType);

// Vertical geometry of a staff on a line placed at yOffset, pixels.
struct TStaffGeometry {
    int32_t AreaTop = 0;      // upper edge of the staff's area
    int32_t AreaBottom = 0;
    int32_t Top = 0;          // top line
    int32_t LowerTop = 0;     // top line of the lower staff of a grand staff or of the tablature
    int32_t Bottom = 0;       // bottom line
    int32_t BarTop = 0;       // bar lines, joined with the connected staves
    int32_t BarBottom = 0;
};
// g is the staff scale (0.7 x zoom on small staves).
TStaffGeometry StaffGeometryOf(const TPageLineTrackObject &staff, int32_t yOffset, double zoom, double g);
// The bottom of the line's lowest shown staff, in score units from the line's top.
int64_t ShownStavesHeight(const TPageLineObject &line);
// The lines of a tablature-like staff: its strings (1..8).
int32_t TablatureLines(const TPrintTrackObject &track);

// The ink a line's staves painted on a box recording, per column of `column`
// pixels: for each staff the highest ink from its top line (topLines, one a
// staff), then the lowest, downward positive; NoInk where a column holds
// none. Bar lines join staves and what stands left of the line faces no
// other staff's ink: neither counts. The lists live in store, kept by the
// caller from line to line.
class TStaffInk {
public:
    TStaffInk(std::span<const TRecordedOperation> operations, std::span<const int32_t> topLines, int32_t column,
              std::vector<int32_t> &store);
    std::span<const int32_t> Top(int staff) const { return Column(size_t(staff) * 2); }
    std::span<const int32_t> Bottom(int staff) const { return Column(size_t(staff) * 2 + 1); }
    // The page units the upper staff's top line needs above the lower one's
    // for the ink of the two to keep the ink gap apart, at `scale` pixels a
    // unit; -1 when no column holds ink of both.
    int32_t NeededDistance(int upper, double scale) const;

private:
    std::span<const int32_t> Column(size_t list) const
    {
        return std::span<const int32_t>(store_).subspan(list * columns_, columns_);
    }
    const std::vector<int32_t> &store_;
    size_t columns_ = 0;
};

