#pragma once
// Guitar and ukulele grip libraries (GitLib.glb, Ukulele.glb): named
// fretboard grips sorted by root and chord family, the choice of a grip for
// a parsed chord, and the grip code a chord text carries after its "@".
//
// Grip code: byte 1 the frame kind ("#", "$", "%", "&"), byte 2 the fret
// byte (bits 0-3 the position numeral 1-13, bits 4-7 the row it stands
// beside, 0 for the first fret row), then up to ten entries of three bytes:
// string (1 = leftmost), row (1 = top fret row of the diagram) and mark
// (229-232 the glyphs "'", "(", ")", "*"; 237-241 a barre over 1-5 string
// spacings). The shipped libraries mark open and silent strings in row 1.
#include "foundation/woxlist.h"
#include "notation/chords.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

constexpr int GripRoots = 12;
constexpr int GripFamilies = 13;
constexpr size_t GripArraySize = 31;   // zero-terminated; at most 30 entry bytes
using TGripArray = std::array<uint8_t, GripArraySize>;

// Marks of a grip entry.
enum : uint8_t {
    gmDot = 229,      // "'": a fretted note
    gmRing = 230,     // "(": an open string
    gmCross = 231,    // ")": a string not played
    gmDiamond = 232,  // "*"
    gmBarre1 = 237,   // 237 + k - 1: a barre over k string spacings (k = 1..5)
};

class TGitiObject : public TWoxObject {
public:
    TGitiObject() = default;
    std::unique_ptr<TGitiObject> CreateCopy() const { return std::make_unique<TGitiObject>(*this); }

    // The entry bytes up to the terminating zero.
    std::string Entries() const;
    // Frame kind, fret byte and entries: the text after a chord text's "@".
    std::string GripCode() const;

    std::string Name = " ";
    uint8_t Root = 0;
    uint8_t Family = 0;
    uint8_t FrameKind = '#';
    uint8_t Fret = 1;
    TGripArray Grip{};
};

using TGripCell = std::vector<std::unique_ptr<TGitiObject>>;

// The picker's grid of 12 roots x 13 chord families.
struct TGripGrid {
    std::array<std::array<TGripCell, GripFamilies>, GripRoots> Cells;
    TGripCell &Cell(int root, int family) { return Cells[size_t(root)][size_t(family)]; }
    const TGripCell &Cell(int root, int family) const { return Cells[size_t(root)][size_t(family)]; }
};

// Fills the grid from the library file, grips in file order. False when the
// file does not exist: every cell then holds four blank "#" grips (callers
// that want the shipped library in a new data folder call CopyShippedFile of
// notation/shippedfiles.h first). A grip whose root or family has no cell is
// skipped; a damaged file keeps what was read before the damage. Either is
// described in problem when given. The reader keeps the file's layout to
// itself.
bool LoadGripLibrary(const std::string &fileName, TGripGrid &grid, std::string *problem = nullptr);
void FreeGripLibrary(TGripGrid &grid);

struct TGripClass {
    int Root = 0;
    int Family = 0;
    int Index = 0;   // preferred grip in the cell
};
TGripClass ClassifyChordForGrip(const TChordSymbolRec &rec);

// The grip of the root whose name equals the chord text (case-blind, family
// 0 first, list order), else the cell's grip at the preferred index (the
// first one when the index is past the end); nullptr for an empty cell.
const TGitiObject *FindGripForChord(const TChordSymbolRec &rec, const TGripGrid &grid);

// The text after the first "@"; empty without one.
std::string GripCodeOfText(std::string_view text);
// "#" for an empty text; 0 when the text or its grip code is shorter than
// four characters; else the first character of the grip code.
uint8_t GripFrameKind(std::string_view text);

// The binary form shared with the library tool: one grip as stored in the
// file (after the list header), in the writer's string layout.
void WriteGripRecord(ValueWriter &writer, const TGitiObject &grip);
