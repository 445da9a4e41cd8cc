/*
 * Reads grips from a binary stream into a grid of roots and chord families, chooses one for a
 * chord, and cuts the grip code out of a chord text. The grid owns the grips; FindGripForChord
 * hands out a plain pointer that dangles once FreeGripLibrary or a new load clears the cells.
 * ClassifyChordForGrip supplies the cell and the preferred place in it, which the search uses only
 * when no grip matches by name. ReadGripRecord and WriteGripRecord share one field table and must
 * keep the same order.
 */
#include "notation/griplibrary.h"

#include "notation/deffile.h"
#include "foundation/errors.h"
#include "foundation/fieldtable.h"
#include "foundation/stream.h"

#include <QFileInfo>

#include <algorithm>
#include <cctype>

namespace {

constexpr int NameArraySize = 11;
constexpr int DefaultGripsPerCell = 4;

using G = TGitiObject;
// The stored grip after its record tag: the name (by the file's string
// layout: a tagged string, or in the old layout an 11-byte array) and the
// four bytes; the grip array follows, written beside the table.
constexpr TField<G> GripFields[] = {
    {"", &G::Name, {.Binary = fbVersioned, .Chars = NameArraySize}},
    {"", &G::Root},
    {"", &G::Family},
    {"", &G::FrameKind},
    {"", &G::Fret},
};

std::unique_ptr<TGitiObject> ReadGripRecord(ValueReader &reader)
{
    auto grip = std::make_unique<TGitiObject>();
    reader.ReadWord();   // record tag
    ReadFields(reader, *grip, GripFields);
    reader.Read(grip->Grip.data(), grip->Grip.size());
    // Entries and the drawing code look for a terminating zero, so one is forced here whatever the
    // file held.
    grip->Grip.back() = 0;
    return grip;
}

void FillDefaultGrid(TGripGrid &grid)
{
    for (int root = 0; root < GripRoots; ++root)
        for (int family = 0; family < GripFamilies; ++family)
            for (int i = 0; i < DefaultGripsPerCell; ++i) {
                auto grip = std::make_unique<TGitiObject>();
                grip->Root = uint8_t(root);
                grip->Family = uint8_t(family);
                grid.Cell(root, family).push_back(std::move(grip));
            }
}

// The second % brings negative differences into 0..11: root 9 with bass 7 gives -2, then 10.
int BassDistance(const TChordSymbolRec &rec)
{
    return ((rec.Bass - rec.Root) % 12 + 12) % 12;
}

}  // namespace

std::string TGitiObject::Entries() const
{
    const auto end = std::find(Grip.begin(), Grip.end(), uint8_t(0));
    return std::string(Grip.begin(), end);
}

std::string TGitiObject::GripCode() const
{
    std::string code;
    code += char(FrameKind);
    code += char(Fret);
    return code + Entries();
}

bool LoadGripLibrary(const std::string &fileName, TGripGrid &grid, std::string *problem)
{
    // Cleared first, so no old grip survives a missing or damaged file.
    FreeGripLibrary(grid);
    if (problem)
        problem->clear();
    if (!QFileInfo::exists(QString::fromLocal8Bit(fileName))) {
        FillDefaultGrid(grid);
        return false;
    }
    // The reader keeps the file's layout to itself.
    TFileStream stream(fileName, TFileStream::OpenRead);
    ValueReader reader(stream);
    int skipped = 0;
    try {
        // Header, word and list must be consumed in this order before the first record.
        const TFileHeader header(reader);
        reader.ReadWord();   // not used
        const TWoxList list(reader);
        for (int i = 0; i < list.StoredCount; ++i) {
            std::unique_ptr<TGitiObject> grip = ReadGripRecord(reader);
            // Cell does no range check of its own. The record has been read whole by now, so
            // skipping it leaves the reader at the next one.
            if (grip->Root >= GripRoots || grip->Family >= GripFamilies) {
                ++skipped;
                continue;
            }
            grid.Cell(grip->Root, grip->Family).push_back(std::move(grip));
        }
    } catch (const SonaviaError &error) {
        if (problem)
            *problem = fileName + ": " + error.what();
    }
    if (skipped > 0 && problem) {
        if (!problem->empty())
            *problem += "; ";
        *problem += ErrorText(17801, "%1 Griffe ohne Grundton oder Akkordfamilie übergangen", std::to_string(skipped));
    }
    // True also for a damaged file; only the problem text tells the difference.
    return true;
}

void FreeGripLibrary(TGripGrid &grid)
{
    for (auto &row : grid.Cells)
        for (TGripCell &cell : row)
            cell.clear();
}

TGripClass ClassifyChordForGrip(const TChordSymbolRec &rec)
{
    TGripClass c;
    // Cb (-1) and H# (12) are the pitch classes H and C.
    c.Root = ((rec.Root % 12) + 12) % 12;
    // A bass note is one whenever the chord names one; C (value 0) included.
    const bool hasBass = !rec.BassName.empty();
    auto set = [&c](int family, int index) {
        c.Family = family;
        c.Index = index;
    };
    // The first test that holds wins, so their order is the rule: a minor seventh with a ninth is
    // (10, 1), and a bass note counts only after diminished, sevenths and sixth have failed.
    if (rec.Minor) {
        if (rec.Diminished)
            set(11, rec.Seventh ? 1 : 0);
        else if (rec.Seventh)
            set(10, rec.PowerChord ? 2 : rec.HasNinth ? 1 : 0);
        else if (rec.Sixth)
            set(9, 0);
        else if (rec.MajorSeventh)
            set(9, 1);
        else if (hasBass) {
            switch (BassDistance(rec)) {
            case 7: set(12, 4); break;
            case 9: set(12, 2); break;
            case 10: set(12, 1); break;
            case 11: set(12, 0); break;
            // Distances without a place of their own fall back to plain minor, while the major
            // branch below keeps them in family 7.
            default: set(8, 0); break;
            }
        } else if (rec.HasNinth)
            set(9, 2);
        else
            set(8, 0);
        return c;
    }
    // Power chord and sus4 come before the seventh, so a sus4 with a seventh is (5, 1) and not (2,
    // 0).
    if (rec.PowerChord)
        set(6, rec.Seventh ? 1 : 0);
    else if (rec.Sus4)
        set(5, rec.Seventh ? 1 : 0);
    else if (rec.Seventh) {
        if (rec.HasNinth)
            set(3, rec.NinthAlteration < 0 ? 1 : rec.NinthAlteration > 0 ? 2 : 0);
        else if (rec.HasEleventh)
            set(3, 3);
        else if (rec.HasThirteenth)
            set(3, 4);
        else
            set(2, 0);
    } else if (rec.Sixth)
        set(1, rec.HasNinth ? 1 : 0);
    else if (rec.MajorSeventh)
        set(4, rec.HasNinth ? 1 : rec.HasEleventh ? 2 : 0);
    else if (rec.HasNinth)
        set(1, 1);
    else if (hasBass) {
        switch (BassDistance(rec)) {
        case 4: set(7, 4); break;
        case 7: set(7, 3); break;
        case 9: set(7, 2); break;
        case 10: set(7, 1); break;
        default: set(7, 0); break;
        }
    } else
        set(0, 0);
    return c;
}

const TGitiObject *FindGripForChord(const TChordSymbolRec &rec, const TGripGrid &grid)
{
    TGripClass c = ClassifyChordForGrip(rec);
    if (c.Root < 0 || c.Root >= GripRoots)
        c.Root = 0;
    if (c.Family < 0 || c.Family >= GripFamilies)
        c.Family = 0;
    const std::string name = UpperText(rec.Text);
    // Each family of the root is searched, so a name match may lie outside the classified family.
    for (int family = 0; family < GripFamilies; ++family)
        for (const auto &grip : grid.Cell(c.Root, family))
            if (UpperText(grip->Name) == name)
                return grip.get();
    const TGripCell &cell = grid.Cell(c.Root, c.Family);
    if (cell.empty())
        return nullptr;
    // A dominant thirteenth asks for index 4; in a cell of four grips it gets index 0.
    return cell[size_t(c.Index) < cell.size() ? size_t(c.Index) : 0].get();
}

std::string GripCodeOfText(std::string_view text)
{
    const size_t at = text.find('@');
    // An "@" at the very end gives an empty code, since substr accepts a start equal to the size.
    return at == std::string_view::npos ? std::string() : std::string(text.substr(at + 1));
}

uint8_t GripFrameKind(std::string_view text)
{
    if (text.empty())
        return '#';
    const std::string code = GripCodeOfText(text);
    if (text.size() < 4 || code.size() < 4)
        return 0;
    return uint8_t(code[0]);
}

void WriteGripRecord(ValueWriter &writer, const TGitiObject &grip)
{
    // A placeholder for the record tag, which ReadGripRecord reads and discards.
    writer.WriteWord(0);
    WriteFields(writer, grip, GripFields);
    writer.Write(grip.Grip.data(), grip.Grip.size());
}
