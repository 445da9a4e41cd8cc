// The grip libraries: loading (shipped, missing and damaged files), the
// classification of chords into the picker's cells and the choice of a grip.
#include "foundation/errors.h"
#include "foundation/filetypes.h"
#include "foundation/stream.h"
#include "foundation/globals.h"
#include "notation/griplibrary.h"
#include "notation/shippedfiles.h"
#include "support/golden.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>

namespace {

// An empty name gives the library folder itself with its closing slash, which the copying test
// uses as the program folder.
std::string ShippedLibrary(const char *name)
{
    return std::string(SONAVIA_TEST_DATA) + "/../../../data/" + name;
}

// Names are read with H naming. The check does not stop the test, because a function that returns
// a value cannot use ASSERT.
TChordSymbolRec Parsed(const std::string &chord)
{
    TChordSymbolRec rec;
    std::string text = chord;
    EXPECT_TRUE(ParseChordSymbol(rec, text, true)) << chord;
    return rec;
}

// The frets of a grip, leftmost string first ("x" not played, "o" open),
// read back from its entries: row 1 is the position's fret.
std::string Frets(const TGitiObject &grip, int strings)
{
    // A string that no usable entry mentions stays "?", so an incomplete grip cannot match an
    // expected text.
    std::string frets(size_t(strings), '?');
    // Only the low digit of the fret byte is the position. With 0x13 the position is 3, and a dot
    // in row 2 is fret 3 + 2 - 1 = 4.
    const int position = grip.Fret > 1 ? grip.Fret & 0x0F : 1;
    const std::string entries = grip.Entries();
    for (size_t i = 0; i + 2 < entries.size(); i += 3) {
        // Marks such as gmDot, 0xE5, lie above 127. Without the cast to unsigned they could turn
        // negative and match none of the constants.
        const int string = uint8_t(entries[i]), row = uint8_t(entries[i + 1]), mark = uint8_t(entries[i + 2]);
        if (string < 1 || string > strings)
            continue;
        char &f = frets[size_t(string - 1)];
        // Barre marks fall through all branches, so a string under a barre counts only by its own
        // dot. One character per string is enough for frets up to 9.
        if (mark == gmCross)
            f = 'x';
        else if (mark == gmRing)
            f = 'o';
        else if (mark == gmDot)
            f = char('0' + position + row - 1);
    }
    return frets;
}

// A library file: header, unused word, list header and the grips; header
// type 3 stores names as tagged strings, type 2 as 11-byte arrays.
void WriteLibrary(const std::string &path, const std::vector<TGitiObject> &grips, size_t cutAt = 0,
                  uint16_t headerType = 3)
{
    TMemoryStream stream;
    {
        ValueWriter writer(stream, TFileFormat::Of(headerType == 2 ? 2 : 3));
        TFileHeader header(uint8_t(ftGuitarLibrary), headerType);
        header.WriteTo(writer);
        writer.WriteWord(0);
        // The count in the list header has to agree with the records that follow it.
        TWoxList::WriteHeaderCount(writer, uint16_t(grips.size()));
        for (const TGitiObject &grip : grips)
            WriteGripRecord(writer, grip);
        // The writer is flushed before the stream's bytes are taken; otherwise the end of the file
        // could be missing.
        writer.Flush();
    }
    std::vector<uint8_t> bytes = stream.Bytes();
    // A cut of 0 means the whole file. Any other value is the length that remains, not the number
    // of bytes taken away.
    if (cutAt > 0)
        bytes.resize(cutAt);
    // The stream is a temporary, so the file is closed at the end of this statement and can be
    // loaded as soon as the function returns.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

// One dot on string 1 in row 2 is enough content to see whether the entries survive. Frame kind
// and fret keep their defaults.
TGitiObject Grip(const std::string &name, uint8_t root, uint8_t family)
{
    TGitiObject grip;
    grip.Name = name;
    grip.Root = root;
    grip.Family = family;
    grip.Grip[0] = 1;
    grip.Grip[1] = 2;
    grip.Grip[2] = gmDot;
    return grip;
}

}  // namespace

TEST(GripLibrary, MissingFileGivesFourBlankGripsInEveryCell)
{
    TGripGrid grid;
    // The result reports the failure, yet the grid is usable afterwards: each cell is filled with
    // blanks that carry its own root and family.
    EXPECT_FALSE(LoadGripLibrary("/nonexistent/GitLib.glb", grid));
    for (int root = 0; root < GripRoots; ++root)
        for (int family = 0; family < GripFamilies; ++family) {
            const TGripCell &cell = grid.Cell(root, family);
            ASSERT_EQ(cell.size(), 4u);
            for (const auto &grip : cell) {
                EXPECT_EQ(grip->Name, " ");
                EXPECT_EQ(grip->FrameKind, '#');
                EXPECT_EQ(grip->Fret, 1);
                EXPECT_EQ(grip->Root, root);
                EXPECT_EQ(grip->Family, family);
                EXPECT_EQ(grip->Entries(), "");
            }
        }
    FreeGripLibrary(grid);
    EXPECT_TRUE(grid.Cell(3, 3).empty());
}

TEST(GripLibrary, ShippedGuitarLibraryChoosesCommonGrips)
{
    TGripGrid grid;
    std::string problem;
    ASSERT_TRUE(LoadGripLibrary(ShippedLibrary("GitLib.glb"), grid, &problem));
    EXPECT_EQ(problem, "");
    // Frets run from the leftmost string: "x32o1o" for C leaves the first silent, then has frets 3
    // and 2, an open string, fret 1 and another open string. C9 finds the added ninth, while C79
    // is the chord with the seventh.
    struct Case {
        const char *chord;
        const char *name;
        const char *frets;
    } cases[] = {
        {"C", "C", "x32o1o"},          {"Am", "Am", "xo221o"},       {"G7", "G7", "32ooo1"},
        {"F", "F", "133211"},          {"Hm", "Hm", "x24432"},       {"Cmaj7", "Cmaj7", "x32ooo"},
        {"Cj7", "Cmaj7", "x32ooo"},    {"Em7", "Em7", "o2oooo"},     {"Dsus4", "Dsus4", "xxo233"},
        {"Bb", "Bb", "x13331"},        {"F#m", "F#m", "244222"},     {"Cdim", "Cdim", "x3424x"},
        {"E7#9", "E7#9", "oxo1o3"},    {"A6", "A6", "xo2222"},       {"C9", "Cadd9", "x32o3o"},
        {"G/H", "G/H", "x2ooo3"},      {"C/G", "C/G", "332o1o"},     {"D/F#", "D/F#", "2oo232"},
        {"Am/G", "Am/G", "3o221o"},    {"Cm7b5", "Cm7b5", "x3434x"}, {"C79", "C79", "x32333"},
        {"Eb", "Eb", "xx1343"},
    };
    for (const Case &c : cases) {
        const TGitiObject *grip = FindGripForChord(Parsed(c.chord), grid);
        ASSERT_NE(grip, nullptr) << c.chord;
        EXPECT_EQ(grip->Name, c.name) << c.chord;
        EXPECT_EQ(Frets(*grip, 6), c.frets) << c.chord;
    }
    // Every cell of every root holds grips of its own root and family.
    for (int root = 0; root < GripRoots; ++root)
        for (int family = 0; family < GripFamilies; ++family) {
            // A cell must be filled before the loop, since an empty one would pass the inner
            // checks without testing anything.
            ASSERT_FALSE(grid.Cell(root, family).empty()) << root << "/" << family;
            for (const auto &grip : grid.Cell(root, family)) {
                EXPECT_EQ(grip->Root, root);
                EXPECT_EQ(grip->Family, family);
                // Guitar grips use the frames "#" and "$", ukulele grips "%" and "&".
                EXPECT_TRUE(grip->FrameKind == '#' || grip->FrameKind == '$');
            }
        }
}

TEST(GripLibrary, ShippedUkuleleLibraryChoosesCommonGrips)
{
    TGripGrid grid;
    ASSERT_TRUE(LoadGripLibrary(ShippedLibrary("Ukulele.glb"), grid));
    // Four characters per chord, one for each ukulele string, in the same notation as the guitar
    // cases.
    std::pair<const char *, const char *> cases[] = {
        {"C", "ooo3"}, {"Am", "2ooo"}, {"F", "2o1o"},  {"G7", "o212"},
        {"Dm", "221o"}, {"E7", "12o2"}, {"Bb", "3211"}, {"Cmaj7", "ooo2"},
    };
    for (auto [chord, frets] : cases) {
        const TGitiObject *grip = FindGripForChord(Parsed(chord), grid);
        ASSERT_NE(grip, nullptr) << chord;
        EXPECT_EQ(Frets(*grip, 4), frets) << chord;
        EXPECT_TRUE(grip->FrameKind == '%' || grip->FrameKind == '&');
    }
}

TEST(GripLibrary, ClassificationOfChords)
{
    // The root counts semitones from C and wraps, so Cb is 11 and H# is 0. A foreign bass sends
    // major chords to family 7 and minor ones to family 12, where the index depends on the bass
    // interval: in family 7 the minor seventh gives 1, the sixth 2, the fifth 3, the third 4 and
    // others 0. In family 12 the fifth gives 4. Am/C stays plain Am, as its bass is the minor
    // third.
    struct Case {
        const char *chord;
        int root, family, index;
    } cases[] = {
        {"C", 0, 0, 0},      {"C6", 0, 1, 0},     {"C69", 0, 1, 1},    {"C9", 0, 1, 1},
        {"C7", 0, 2, 0},     {"C79", 0, 3, 0},    {"C7b9", 0, 3, 1},   {"C7#9", 0, 3, 2},
        {"C7#11", 0, 3, 3},  {"C713", 0, 3, 4},   {"Cj7", 0, 4, 0},    {"Cj79", 0, 4, 1},
        {"Cj7#11", 0, 4, 2}, {"Csus4", 0, 5, 0},  {"C7sus4", 0, 5, 1}, {"C5", 0, 6, 0},
        {"C/E", 0, 7, 4},    {"C/G", 0, 7, 3},    {"C/A", 0, 7, 2},    {"C/Bb", 0, 7, 1},
        {"C/D", 0, 7, 0},    {"Am", 9, 8, 0},     {"Am6", 9, 9, 0},    {"Amj7", 9, 9, 1},
        {"Am9", 9, 9, 2},    {"Am7", 9, 10, 0},   {"Am79", 9, 10, 1},  {"Adim", 9, 11, 0},
        {"Am/E", 9, 12, 4},  {"Am/F#", 9, 12, 2}, {"Am/G", 9, 12, 1},  {"Am/G#", 9, 12, 0},
        {"Am/C", 9, 8, 0},   {"Cb", 11, 0, 0},    {"H#", 0, 0, 0},
        // A bass C is a bass like any other.
        {"G/C", 7, 7, 0},    {"C/C", 0, 7, 0},    {"F/C", 5, 7, 3},    {"Ab/C", 8, 7, 4},
        {"Dm/C", 2, 12, 1},
    };
    for (const Case &c : cases) {
        const TGripClass k = ClassifyChordForGrip(Parsed(c.chord));
        EXPECT_EQ(k.Root, c.root) << c.chord;
        EXPECT_EQ(k.Family, c.family) << c.chord;
        EXPECT_EQ(k.Index, c.index) << c.chord;
    }
}

TEST(GripLibrary, NameMatchWinsAndIndexFallsBackToTheFirstGrip)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("grips.glb").toStdString();
    // The "am7" in family 3 is deliberately in the wrong cell, so only a name search that ignores
    // case can find it. The two "bad" grips lie just past the valid ranges, roots 0 to 11 and
    // families 0 to 12.
    WriteLibrary(path, {Grip("C", 0, 0), Grip("C7-a", 0, 2), Grip("am7", 9, 3), Grip("Am7", 9, 10),
                        Grip("Am7-b", 9, 10), Grip("bad", 12, 0), Grip("bad", 0, 13)});
    TGripGrid grid;
    std::string problem;
    ASSERT_TRUE(LoadGripLibrary(path, grid, &problem));
    // Grips outside the ranges are left out and counted in the message, but loading still
    // succeeds.
    EXPECT_NE(problem.find(ErrorText(17801, "%1 Griffe ohne Grundton oder Akkordfamilie übergangen", "2")),
              std::string::npos)
        << problem;
    // The first grip whose name equals the text, family 0 first.
    EXPECT_EQ(FindGripForChord(Parsed("Am7"), grid)->Family, 3);
    // An index past the end of the cell takes its first grip.
    EXPECT_EQ(FindGripForChord(Parsed("Am79"), grid)->Name, "Am7-b");
    // Neither Am79 nor Am75 is a stored name, so both are looked up in the cell of root 9 and
    // family 10. Index 1 leads Am79 to the second grip there, while Am75 ends at the first.
    EXPECT_EQ(FindGripForChord(Parsed("Am75"), grid)->Name, "Am7");
    // "C7-a" is not equal to "C7", so this grip is found through its cell and not by its name.
    EXPECT_EQ(FindGripForChord(Parsed("C7"), grid)->Name, "C7-a");
    // An empty cell has no grip to give.
    EXPECT_EQ(FindGripForChord(Parsed("D"), grid), nullptr);
}

TEST(GripLibrary, DamagedFileKeepsWhatWasRead)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("cut.glb").toStdString();
    // The first, uncut file serves only to learn the full length, which depends on the record
    // layout.
    WriteLibrary(path, {Grip("C", 0, 0), Grip("D", 2, 0)}, 0);
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    const size_t full = size_t(in.tellg());
    // Ten bytes less ends the file inside the second record, so the first grip is complete and the
    // second is not.
    WriteLibrary(path, {Grip("C", 0, 0), Grip("D", 2, 0)}, full - 10);
    TGripGrid grid;
    std::string problem;
    // A damaged file still counts as loaded. The caller learns of the damage only from the problem
    // text, and the half-read grip is dropped instead of being kept with partial data.
    EXPECT_TRUE(LoadGripLibrary(path, grid, &problem));
    EXPECT_FALSE(problem.empty());
    EXPECT_EQ(grid.Cell(0, 0).size(), 1u);
    EXPECT_TRUE(grid.Cell(2, 0).empty());
}

TEST(GripLibrary, LoadingLeavesTheFileFormatOfOtherReadersAlone)
{
    // A reader of another file in the old layout, open while a library is read.
    TMemoryStream other(std::vector<uint8_t>(16, 0));
    TFileFormat old = TFileFormat::Of(2);
    // The values are set apart from those a library load would use, so any write into a format
    // shared between readers would show in the comparison.
    old.Versions[5] = 77;
    old.HeaderType = 2;
    ValueReader reader(other, old);
    TGripGrid grid;
    ASSERT_TRUE(LoadGripLibrary(ShippedLibrary("GitLib.glb"), grid));
    EXPECT_EQ(reader.Format(), old);
}

TEST(GripLibrary, OldLayoutStoresNamesAsCharacterArrays)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("old.glb").toStdString();
    WriteLibrary(path, {Grip("Am7", 9, 10), Grip("Hm", 11, 8)}, 0, 2);
    TGripGrid grid;
    std::string problem;
    ASSERT_TRUE(LoadGripLibrary(path, grid, &problem));
    EXPECT_EQ(problem, "");
    ASSERT_EQ(grid.Cell(9, 10).size(), 1u);
    EXPECT_EQ(grid.Cell(9, 10)[0]->Name, "Am7");
    // The entries are checked as well as the names, because a name read with the wrong length
    // would shift every field after it.
    EXPECT_EQ(grid.Cell(11, 8)[0]->Entries(), std::string("\x01\x02\xE5"));
}

TEST(GripLibrary, GripCodesOfChordTexts)
{
    // A code is everything after the "@": the frame sign, the fret byte and then triples of
    // string, row and mark.
    EXPECT_EQ(GripCodeOfText("Am7@#\x01\x01\x02\xE5"), "#\x01\x01\x02\xE5");
    EXPECT_EQ(GripCodeOfText("Am7"), "");
    // No text at all gives the guitar frame "#", but a text whose code is empty or too short gives
    // 0. Two bytes after the sign are too few, three are enough.
    EXPECT_EQ(GripFrameKind(""), '#');
    EXPECT_EQ(GripFrameKind("C@"), 0);
    EXPECT_EQ(GripFrameKind("C@$\x01\x02"), 0);
    EXPECT_EQ(GripFrameKind("C@%\x01\x02\x03"), '%');
    TGitiObject grip = Grip("C", 0, 0);
    grip.FrameKind = '$';
    grip.Fret = 0x15;
    // The fret byte goes into the code whole, with both digits of 0x15, although only the low one
    // is the position.
    EXPECT_EQ(grip.GripCode(), std::string("$\x15\x01\x02\xE5"));
}

TEST(GripLibrary, ANewDataFolderStartsWithTheShippedLibrary)
{
    QTemporaryDir dir;
    // ProgramFolder is a global, so it is restored at the end. The checks in between are all
    // EXPECTs, since a failed ASSERT would return early and leave the changed folder to later
    // tests.
    const std::string saved = ProgramFolder;
    ProgramFolder = ShippedLibrary("");
    const std::string path = dir.filePath("GitLib.glb").toStdString();
    EXPECT_TRUE(CopyShippedFile(path));
    TGripGrid grid;
    EXPECT_TRUE(LoadGripLibrary(path, grid));
    EXPECT_EQ(grid.Cell(0, 0).front()->Name, "C");
    // A file that is there stays as it is; without a shipped file nothing is made.
    EXPECT_TRUE(CopyShippedFile(path));
    EXPECT_FALSE(CopyShippedFile(dir.filePath("Other.glb").toStdString()));
    ProgramFolder.clear();
    // Ukulele.glb is a shipped library, so it is the empty program folder that makes this copy
    // fail, not an unknown name.
    EXPECT_FALSE(CopyShippedFile(dir.filePath("Ukulele.glb").toStdString()));
    ProgramFolder = saved;
}

TEST(GripLibrary, ShippedLibrariesMatchTheGoldenListing)
{
    // The preferred grip of every cell, as frets from the leftmost string
    // (x not played, 0 open), with its position and barre.
    std::string listing;
    for (auto [file, strings] : {std::pair{"GitLib.glb", 6}, std::pair{"Ukulele.glb", 4}}) {
        TGripGrid grid;
        ASSERT_TRUE(LoadGripLibrary(ShippedLibrary(file), grid));
        listing += std::string("# ") + file + "\n";
        for (int root = 0; root < GripRoots; ++root)
            for (int family = 0; family < GripFamilies; ++family) {
                // Taking the front needs at least one grip in every cell of both libraries.
                const TGitiObject &grip = *grid.Cell(root, family).front();
                const int position = grip.Fret > 1 ? grip.Fret & 0x0F : 1;
                // Each fret is a text of its own, so frets of 10 and above have room, unlike in
                // Frets.
                std::vector<std::string> frets(size_t(strings), "?");
                std::string barre;
                const std::string entries = grip.Entries();
                for (size_t i = 0; i + 2 < entries.size(); i += 3) {
                    const int string = uint8_t(entries[i]), row = uint8_t(entries[i + 1]);
                    const int mark = uint8_t(entries[i + 2]);
                    // Barres are tested first, which relies on their marks lying above those for
                    // cross, ring and dot. A barre is listed by its fret alone: position 3 and row
                    // 1 give "barre 3".
                    if (mark >= gmBarre1)
                        barre = " barre " + std::to_string(position + row - 1);
                    else if (string >= 1 && string <= strings)
                        frets[size_t(string - 1)] = mark == gmCross  ? "x"
                                                    : mark == gmRing ? "0"
                                                                     : std::to_string(position + row - 1);
                }
                // The family number follows the name, so that a line can be traced to its cell
                // even where names repeat.
                listing += grip.Name + " (" + std::to_string(family) + "):";
                for (const std::string &f : frets)
                    listing += " " + f;
                listing += barre + "\n";
            }
    }
    EXPECT_TRUE(MatchesGoldenText(listing, SONAVIA_TEST_DATA "/shipped_grips.txt"));
}
