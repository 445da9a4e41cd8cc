// Push/pull accordion layouts: defaults, derived values, the text, binary
// and legacy forms, the map library and the shipped HarmonicaMap.ini.
#include "foundation/errors.h"
#include "foundation/globals.h"
#include "foundation/stream.h"
#include "foundation/textfile.h"
#include "notation/harmonicalibrary.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <set>

namespace {

// The data folder is reached from the compiled-in test data path by going three levels up, so
// moving either folder breaks the path.
std::string SourceData(const char *name)
{
    return std::string(SONAVIA_TEST_DATA) + "/../../../data/" + name;
}

// Comparing these lines stands in for comparing layouts field by field. The last argument is false
// because a single layout here carries no version line; the shipped-map test passes true for the
// first layout of a file.
std::vector<std::string> TextOf(const THarmonicaLayout &layout)
{
    std::vector<std::string> lines;
    layout.WriteText(lines, "", false);
    return lines;
}

std::unique_ptr<THarmonicaLayout> FromText(const std::vector<std::string> &lines)
{
    auto layout = std::make_unique<THarmonicaLayout>();
    size_t index = 0;
    layout->ReadText(lines, index, "</HarmonicaLayout>");
    return layout;
}

// A song stream's layout: integer width 4 or 2, four voices a bass button
// or one (feature byte 26).
TFileFormat StreamFormat(int intWidth = 4, bool fourVoices = true)
{
    // Any width other than 2 selects format 5, the one with four-byte integers.
    TFileFormat format = TFileFormat::Of(intWidth == 2 ? 2 : 5);
    // Set after Of(), so the voice choice is independent of the integer width and both can be
    // combined freely.
    format.Versions[26] = fourVoices ? 1 : 0;
    return format;
}

// Writer and reader must be given the same format, since integer width and voice count change the
// byte positions.
std::vector<uint8_t> BinaryOf(const THarmonicaLayout &layout, const TFileFormat &format = StreamFormat())
{
    TMemoryStream stream;
    {
        ValueWriter writer(stream, format);
        layout.WriteBinary(writer);
        // The flush has to come before the bytes are fetched below, or values still held by the
        // writer could be missing from the result.
        writer.Flush();
    }
    return stream.Bytes();
}

std::unique_ptr<THarmonicaLayout> FromBinary(const std::vector<uint8_t> &bytes,
                                             const TFileFormat &format = StreamFormat())
{
    TMemoryStream stream(bytes);
    ValueReader reader(stream, format);
    auto layout = THarmonicaLayout::CreateFromReader(reader);
    // The reader must consume exactly what the writer produced; a field added to one side alone
    // shows up here even when the values before it agree. When reading throws, this check is not
    // reached.
    EXPECT_TRUE(reader.AtEnd());
    return layout;
}

// A layout with something in every field the forms hold.
std::unique_ptr<THarmonicaLayout> BusyLayout()
{
    auto h = std::make_unique<THarmonicaLayout>("Busy");
    h->nDiskantRow = 4;
    for (int r = 1; r <= 4; ++r)
        for (int b = 1; b <= 16; ++b) {
            // Rows and buttons count from 1. Push and pull always differ by one, so swapped tables
            // are noticed: button 16 of row 4 gets 60 on push and 61 on pull.
            h->Push(r, b) = 40 + r + b;
            h->Pull(r, b) = 41 + r + b;
        }
    for (size_t row = 0; row < 2; ++row)
        for (size_t b = 0; b < 6; ++b) {
            h->BassFlag[row][b] = uint8_t(b % 2);
            h->BassText[row][b] = "L" + std::to_string(row) + std::to_string(b);
            for (size_t voice = 0; voice < 4; ++voice) {
                // Voices lie in blocks of 20 within a row, unlike the treble tables with their
                // 1-based access. Button 5, voice 3 sits at 5 + 60 = 65 and gets 30 + 5 + 3 = 38
                // on push, 39 on pull.
                h->BassPush[row][b + 20 * voice] = int32_t(30 + b + voice);
                h->BassPull[row][b + 20 * voice] = int32_t(31 + b + voice);
            }
        }
    // The counts match the two rows of six buttons filled above.
    h->nBass = {6, 6, 0, 0, 0, 0};
    h->BassTextExt[1][2] = "ext";
    // The switches and numbers from here on are set away from what a fresh or reset layout holds,
    // so a form that drops one of them is told apart from one that keeps it.
    h->Pausen = false;
    h->Taktstriche = true;
    h->Michlbauer = true;
    h->CapitelLetterDown = true;
    h->SubName = "sub";
    h->Basschannel = 5;
    h->Velocitybase = 90;
    h->SpaceBassChord = 60;
    h->DruckBalkenDelta = 30;
    // Both updates come last because they derive their tables from Velocitybase and from the
    // buttons set above; called earlier, they would hold values of the empty layout.
    h->UpdateKeyTable();
    h->UpdateRowBounds();
    return h;
}

// The 256-byte record holding the bytes in its even, then its odd places.
std::array<uint8_t, HarmonicaRecordSize> Record(const std::vector<uint8_t> &sequence)
{
    // Starting from zeros leaves the unused tail empty, and places 254 and 255 stay zero because
    // at most 254 bytes are spread.
    std::array<uint8_t, HarmonicaRecordSize> record{};
    // The first 127 bytes go to places 0, 2, ... 252 and the rest to 1, 3, ... 253. Byte 126 lands
    // at 252, and byte 127 starts over at place 1.
    for (size_t k = 0; k < sequence.size() && k < 254; ++k)
        record[k < 127 ? 2 * k : 2 * (k - 127) + 1] = sequence[k];
    return record;
}

// Command numbers are shifted above the MIDI pitch range: command 16 becomes 143, command 108
// becomes 235. Numbers over 128 would no longer fit the byte.
constexpr uint8_t Command(int c)
{
    return uint8_t(c + 127);
}

}  // namespace

TEST(HarmonicaLayout, CreateSetsTheDefaults)
{
    const THarmonicaLayout h("Test");
    EXPECT_EQ(h.Name, "Test");
    // Eleven, ten and nine buttons for the three rows in use; rows four and five are unused and
    // hold zeros.
    EXPECT_EQ(h.RowLast, (std::array<int32_t, 5>{11, 10, 9, 0, 0}));
    EXPECT_EQ(h.RowOffset, (std::array<int32_t, 5>{5, 4, 4, 0, 0}));
    // The first ten values fall by one from Velocitybase 100, a pull and a push value for each of
    // five treble rows. The last four start again at Velocitybase - 4, so they repeat the values
    // of treble rows three and four.
    EXPECT_EQ(h.KeyTable, (std::array<uint8_t, 14>{100, 99, 98, 97, 96, 95, 94, 93, 92, 91, 96, 95, 94, 93}));
    EXPECT_EQ(h.BassText[0][0], "g");
    EXPECT_EQ(h.BassText[0][9], "E");
    EXPECT_EQ(h.BassText[0][10], " ");
    EXPECT_EQ(h.BassText[1][9], "?");
    EXPECT_EQ(h.BassText[4][3], " ");
    EXPECT_EQ(h.DiskantDevice, "General Midi");
    EXPECT_EQ(h.BassInstr, "Tango Accordion");
    EXPECT_TRUE(h.Pausen);

    THarmonicaLayout low;
    // The lowest table entry is Velocitybase - 9, which would be -1 here and does not fit a byte.
    // Assigning the field checks nothing; the error comes from the update.
    low.Velocitybase = 8;
    EXPECT_THROW(low.UpdateKeyTable(), ERangeError);
}

TEST(HarmonicaLayout, RowBoundsFollowTheUsedButtons)
{
    // A fresh layout uses three treble rows, so row 3 is measured although it has no buttons,
    // while row 4 stays outside the calculation.
    THarmonicaLayout h;
    // The first button comes from the push table and the last from the pull table, so both must be
    // searched to get the bounds.
    h.Push(1, 3) = 60;
    h.Pull(1, 16) = 70;   // button 16 used: the span is one less
    h.Push(2, 1) = 50;
    h.Push(2, 5) = 55;
    h.UpdateRowBounds();
    // The bounds subtract the unused places before the first button, 2 here. The place after the
    // last button is normally taken as the end but stops at 16.
    EXPECT_EQ(h.RowLast[0], 16 - 2 - 1);
    EXPECT_EQ(h.RowOffset[0], 7 - 2);
    // Buttons 1 to 5 are the span although 2 to 4 are empty: the end is 6, nothing is skipped in
    // front, and 6 - 0 - 1 gives 5.
    EXPECT_EQ(h.RowLast[1], 6 - 0 - 1);
    EXPECT_EQ(h.RowOffset[1], 6);
    // With no button found, the first-button search ends at 16 and the end stays at 1, which gives
    // -16. Code using the bounds has to cope with negative values.
    EXPECT_EQ(h.RowLast[2], 1 - 16 - 1);   // an empty row in use
    EXPECT_EQ(h.RowOffset[2], 6 - 16);
    EXPECT_EQ(h.RowLast[3], 0);
}

TEST(HarmonicaLayout, TextFormRoundTripsEverythingItHolds)
{
    const auto busy = BusyLayout();
    const std::vector<std::string> text = TextOf(*busy);
    const auto back = FromText(text);
    // Equal text shows that whatever the form writes is read back, but not that it writes
    // everything. The direct field checks below cover that side for chosen fields, including the
    // last button and the last voice.
    EXPECT_EQ(TextOf(*back), text);
    EXPECT_FALSE(back->Pausen);
    EXPECT_EQ(back->Push(4, 16), busy->Push(4, 16));
    EXPECT_EQ(back->BassPush[1][5 + 60], busy->BassPush[1][5 + 60]);
    EXPECT_EQ(back->BassPull[1][5 + 60], busy->BassPull[1][5 + 60]);
    EXPECT_EQ(back->BassTextExt[1][2], "ext");
    EXPECT_EQ(back->KeyTable, busy->KeyTable);
    EXPECT_EQ(back->RowLast, busy->RowLast);

    // Embedded in a print track's block, behind the indent.
    std::vector<std::string> block = {"<PrintTrack>"};
    busy->WriteEmbedded(block, "  ");
    block.push_back("</PrintTrack>");
    // The embedded form adds one blank of its own to the two of the indent.
    EXPECT_EQ(block[1], "   <HarmonicaLayout>");
    THarmonicaLayout embedded;
    // The index points at the host block's opening line, so the reader has to find the layout's
    // tag itself.
    size_t index = 0;
    embedded.ReadEmbedded(block, index, "</HarmonicaLayout>");
    EXPECT_EQ(TextOf(embedded), text);
    // The index is left on the layout's closing tag, the last line before </PrintTrack>, not
    // behind it. A host reader has to step over that line itself.
    EXPECT_EQ(index, block.size() - 2);
}

TEST(HarmonicaLayout, TextReadingDefaultsAndLimits)
{
    // Without DruckBalkenDelta: 50 with bar lines, else 0.
    EXPECT_EQ(FromText({"<HarmonicaLayout>", "  Taktstriche=TRUE", "</HarmonicaLayout>"})->DruckBalkenDelta, 50);
    EXPECT_EQ(FromText({"<HarmonicaLayout>", "</HarmonicaLayout>"})->DruckBalkenDelta, 0);
    EXPECT_EQ(FromText({"<HarmonicaLayout>", "</HarmonicaLayout>"})->Name, "Name");
    // Values are kept to their digits; a missing value counts 0.
    const auto h = FromText({"<HarmonicaLayout>", "  Druck=0,6x0,,62", "  Zug=1", "</HarmonicaLayout>"});
    // The list starts at button 1, so the second value belongs to button 2; "6x0" loses its x and
    // becomes 60. The empty third place still takes up a button, which keeps 62 on button 4.
    EXPECT_EQ(h->Push(1, 2), 60);
    EXPECT_EQ(h->Push(1, 3), 0);
    EXPECT_EQ(h->Push(1, 4), 62);
    EXPECT_EQ(h->Pull(1, 1), 1);
    // A sixth treble row, a byte beyond 255 and a 21st bass button are range errors.
    std::vector<std::string> rows = {"<HarmonicaLayout>"};
    // Each Druck line fills the next treble row, so the sixth line runs past the five rows of the
    // table.
    for (int i = 0; i < 6; ++i)
        rows.push_back("  Druck=1");
    EXPECT_THROW(FromText(rows), ERangeError);
    EXPECT_THROW(FromText({"  Basschannel=256"}), ERangeError);
    std::vector<std::string> bass;
    // Repeated BassBttn1 lines append buttons to bass row 1. Its voices are 20 places apart, so a
    // 21st button would fall into the next voice's block if it were not refused.
    for (int i = 0; i < 21; ++i)
        bass.push_back("  BassBttn1=-,C,48,0,0,0,48,0,0,0");
    EXPECT_THROW(FromText(bass), ERangeError);
    // An embedded block that starts with the version line is not read.
    THarmonicaLayout kept("kept");
    size_t index = 0;
    // The version line sits directly after the host's opening line. The Name line behind it would
    // overwrite "kept" if reading went on.
    kept.ReadEmbedded({"<Track>", "// Version 2 //", "  Name='other'"}, index, "</HarmonicaLayout>");
    EXPECT_EQ(kept.Name, "kept");
}

TEST(HarmonicaLayout, BinaryFormRoundTripsItsFields)
{
    const auto busy = BusyLayout();
    // Both integer widths run the same checks, since width changes each stored integer but must
    // not change the values.
    for (int width : {4, 2}) {
        const TFileFormat format = StreamFormat(width);
        const std::vector<uint8_t> bytes = BinaryOf(*busy, format);
        const auto back = FromBinary(bytes, format);
        // Writing the result again and comparing bytes covers the stored fields in one step; the
        // comparisons below also catch a field that is dropped the same way on both sides.
        EXPECT_EQ(BinaryOf(*back, format), bytes) << width;
        EXPECT_EQ(back->Druck, busy->Druck);
        EXPECT_EQ(back->Zug, busy->Zug);
        EXPECT_EQ(back->BassPush, busy->BassPush);
        EXPECT_EQ(back->BassPull, busy->BassPull);
        EXPECT_EQ(back->KeyTable, busy->KeyTable);
        // Not in the binary form.
        EXPECT_FALSE(back->Michlbauer);
        // BusyLayout set 60 here and 30 for DruckBalkenDelta, so the zeros show that neither value
        // travelled through the stream. Reading a binary layout does not fill in the 80 that Reset
        // gives.
        EXPECT_EQ(back->SpaceBassChord, 0);
        EXPECT_EQ(back->DruckBalkenDelta, 0);
        EXPECT_EQ(back->BassTextExt[1][2], "");
    }
    // With one voice per bass button only voice 0 (20 values a row) is stored.
    const TFileFormat oneVoice = StreamFormat(4, false);
    const auto back = FromBinary(BinaryOf(*busy, oneVoice), oneVoice);
    EXPECT_EQ(back->BassPush[0][3], busy->BassPush[0][3]);
    // The source held 30 + 3 + 1 = 34 in this voice, so the zero comes from the format and not
    // from the test data.
    EXPECT_EQ(back->BassPush[0][3 + 20], 0);
    // Stored dimensions beyond the tables are refused.
    std::vector<uint8_t> bytes = BinaryOf(*busy);
    // The offset holds for four-byte integers only: the count starts at byte 10 here, but would
    // start at byte 8 with two-byte ones. The treble tables have five rows, so 6 is the smallest
    // count that must fail.
    bytes[6 + 4] = 6;   // the stored treble row count, after the name (6 bytes) and nDiskantRow
    EXPECT_THROW(FromBinary(bytes), ERangeError);
}

TEST(HarmonicaLayout, CopyLeavesOutBassRowSixAndTheExtendedLabels)
{
    auto busy = BusyLayout();
    // The sixth bass row and the flag are given values first; otherwise the zeros expected in the
    // copy would prove nothing.
    busy->nBass[5] = 3;
    busy->BassPush[5][0] = 77;
    busy->StoredFlag = true;
    const auto copy = busy->CreateCopy();
    EXPECT_EQ(copy->nBass[5], 0);
    EXPECT_EQ(copy->BassPush[5][0], 0);
    EXPECT_EQ(copy->BassTextExt[1][2], "");
    EXPECT_FALSE(copy->StoredFlag);
    EXPECT_EQ(copy->Druck, busy->Druck);
    EXPECT_EQ(copy->KeyTable, busy->KeyTable);
}

TEST(HarmonicaLayout, ResetClearsThePitchesAndKeepsNameChannelsAndUpperLabels)
{
    auto h = BusyLayout();
    // Labels of the upper rows survive a reset, while the first row goes back from BusyLayout's
    // "L00" to the default "g" below.
    h->BassText[3][0] = "row4";
    h->Reset();
    EXPECT_EQ(h->Name, "Busy");
    EXPECT_EQ(h->Basschannel, 5);
    EXPECT_EQ(h->Velocitybase, 90);
    EXPECT_EQ(h->BassText[3][0], "row4");
    EXPECT_EQ(h->BassText[0][0], "g");
    EXPECT_EQ(h->nDiskantRow, 3);
    // Row 4 is cleared too, although the reset layout uses just three rows, so raising nDiskantRow
    // afterwards brings no old pitches back.
    EXPECT_EQ(h->Push(4, 16), 0);
    EXPECT_EQ(h->Pull(1, 16), 0);
    EXPECT_EQ(h->BassPush[1][5], 0);
    // The count returns to eight buttons although their pitches are now zero, so a counted button
    // need not sound.
    EXPECT_EQ(h->nBass[0], 8);
    EXPECT_TRUE(h->Pausen);
    EXPECT_FALSE(h->Taktstriche);
    EXPECT_EQ(h->DiskantInstr, "Harmonica");
    EXPECT_EQ(h->SpaceBassChord, 80);
}

TEST(HarmonicaLayout, LegacyRecordDecodes)
{
    // The bytes form a command stream: a command selects a row or button kind and the data bytes
    // behind it fill consecutive places until the next command.
    const auto record = Record({
        0,                               // record kind
        2,                               // nDiskantRow in state 0
        Command(16), 60, 62, 64,         // push row 1 from button 8
        Command(17), 65,                 // push row 2 from button 6
        Command(18), 61, 63,             // pull row 1 from button 6
        Command(32 + 2),                 // two bass rows
        Command(65), 48, 52, 55, 47, 50, 53, 99,   // bass row 1: a chord button, three voices each way
        Command(64), 36, 43,             // a single bass
        Command(81), 41, 40,             // the first button of row 2 restarts the count
        Command(96), Command(99),        // bar lines on, rests off
        Command(106), Command(108), 90,  // channels swapped, Velocitybase 90
    });
    const auto h = THarmonicaLayout::CreateFromRecord(record);
    EXPECT_EQ(h->Name, "SongLayout");
    EXPECT_EQ(h->nDiskantRow, 2);
    EXPECT_EQ(h->Push(1, 8), 60);
    // The third data byte after the row command lands on button 8 + 2 = 10.
    EXPECT_EQ(h->Push(1, 10), 64);
    EXPECT_EQ(h->Push(2, 6), 65);
    EXPECT_EQ(h->Pull(1, 6), 61);
    EXPECT_EQ(h->Pull(1, 7), 63);
    EXPECT_EQ(h->nBassRow, 2);
    EXPECT_EQ(h->BassFlag[0][0], 1);
    // Voice 2 of button 0 sits at index 40. The push triple 48, 52, 55 comes before the pull
    // triple 47, 50, 53, so the third of each is expected here.
    EXPECT_EQ(h->BassPush[0][0 + 40], 55);
    EXPECT_EQ(h->BassPull[0][0 + 40], 53);
    EXPECT_EQ(h->BassFlag[0][1], 0);
    // A single bass takes one byte for push and one for pull, and counts on as button 1 of the
    // same row.
    EXPECT_EQ(h->BassPush[0][1], 36);
    EXPECT_EQ(h->BassPull[0][1], 43);
    EXPECT_EQ(h->nBass[0], 2);
    // The row 2 command ends row 1 at two buttons and begins counting anew, so 41 and 40 go to
    // index 0 of the second row.
    EXPECT_EQ(h->nBass[1], 1);
    EXPECT_EQ(h->BassPush[1][0], 41);
    EXPECT_TRUE(h->Taktstriche);
    EXPECT_FALSE(h->Pausen);
    EXPECT_TRUE(h->ShowSpezHeader);
    EXPECT_EQ(h->Basschannel, 1);
    EXPECT_EQ(h->Velocitybase, 90);
    // The key table has to follow the Velocitybase read late in the record; with a table left from
    // creation this would be 100.
    EXPECT_EQ(h->KeyTable[0], 90);

    // Kind 2 labels: the bytes up to a zero, the last non-zero one.
    const auto labelled = THarmonicaLayout::CreateFromRecord(Record({2, Command(64), 'x', 'G', 0, 43, 43}));
    // Of 'x', 'G', 0 the label keeps "G". The zero ends the label, so the 43 after it is already
    // the push pitch.
    EXPECT_EQ(labelled->BassText[0][0], "G");
    EXPECT_EQ(labelled->BassPush[0][0], 43);
    // Other kinds leave the reset layout.
    const auto other = THarmonicaLayout::CreateFromRecord(Record({1, 3, Command(16), 60}));
    EXPECT_EQ(other->nDiskantRow, 3);
    EXPECT_EQ(other->Push(1, 8), 0);
    EXPECT_EQ(other->DiskantInstr, "Harmonica");
}

TEST(HarmonicaLibrary, OldFormatSections)
{
    // The files live in a temporary folder that is deleted with this object, so it must outlive
    // the library calls below.
    QTemporaryDir dir;
    const std::string path = dir.filePath("old.ini").toStdString();
    WriteTextLines(path, {
                             "ignored before the first section",
                             "[First]",
                             "nDiskantRow=0",
                             "Druck=0,0,55,59,62",
                             "Zug=0,0,57,60,64",
                             "SpezHeader=1",
                             "Pausen=2",
                             "BassBttn1=+,g,55,59,62,0,55,59,62,0",
                             "BassBttn1=G,43,0,0,0,43",
                             "Bass1TextExt=Gbass",
                             "BassDelta=7",
                             "DiskantInstr=Accordion",
                             "Velocitybase=90",
                             "[]",
                             "",
                             "[Second]",
                             "Taktstriche=1",
                         });
    std::string problem;
    THarmonicaLibrary library(path, &problem);
    EXPECT_EQ(problem, "");
    ASSERT_EQ(library.Count(), 2);
    const THarmonicaLayout *first = library.GetLayout(0);
    EXPECT_EQ(first->Name, "First");
    // The old form counts rows from 0, so a stored 0 means one row.
    EXPECT_EQ(first->nDiskantRow, 1);
    // Leading zeros in the list keep the places of unused buttons: 55 is the third value and
    // belongs to button 3.
    EXPECT_EQ(first->Push(1, 3), 55);
    EXPECT_EQ(first->Pull(1, 5), 64);
    EXPECT_TRUE(first->ShowSpezHeader);
    // The file says 2, which reads as off, whereas the 1 of SpezHeader reads as on.
    EXPECT_FALSE(first->Pausen);
    EXPECT_EQ(first->BassText[0][1], "?");
    // This button's line has no leading + or - field, and 43 is still found as its push pitch,
    // although the G does not become its label.
    EXPECT_EQ(first->BassPush[0][1], 43);
    // The extended label line names a row but no button; it goes to the button read last, index 1.
    EXPECT_EQ(first->BassTextExt[0][1], "Gbass");
    // A stored 7 is not kept as 7 but comes back as 1.
    EXPECT_EQ(first->BassDelta, 1);
    EXPECT_EQ(first->DiskantInstr, "Accordion");
    EXPECT_EQ(first->KeyTable[0], 90);
    // The last section has no "[]" and still counts.
    EXPECT_EQ(library.GetLayout(1)->Name, "Second");
    // The section gives no DruckBalkenDelta, so bar lines bring in 50, the same rule as in the
    // newer text form.
    EXPECT_EQ(library.GetLayout(1)->DruckBalkenDelta, 50);
    // -1 and Count() are answered with a null pointer, so callers must test the result; -2 is
    // refused with an exception instead.
    EXPECT_EQ(library.GetLayout(-1), nullptr);
    EXPECT_EQ(library.GetLayout(2), nullptr);
    EXPECT_THROW(library.GetLayout(-2), ERangeError);
    EXPECT_EQ(THarmonicaLibrary::FileVersion(path), 1);
}

TEST(HarmonicaLibrary, MissingFileIsCreated)
{
    QTemporaryDir dir;
    // ProgramFolder is a global shared with other tests, so its value is kept here and put back at
    // the end.
    const std::string saved = ProgramFolder;
    // Without a program folder there is no shipped map to start from, which forces the fallback
    // layout.
    ProgramFolder.clear();
    const std::string path = dir.filePath("HarmonicaMap.ini").toStdString();
    THarmonicaLibrary library(path);
    ASSERT_EQ(library.Count(), 1);
    EXPECT_EQ(library.GetLayout(0)->Name, "NewLayout");
    // The file gets a placeholder line and not the layout itself; "NewLayout" exists in memory
    // only.
    EXPECT_EQ(ReadTextLines(path), std::vector<std::string>{"NoMap"});
    EXPECT_EQ(THarmonicaLibrary::FileVersion(dir.filePath("none.ini").toStdString()), 1);

    // With the shipped map in the program folder, that map is the start.
    ProgramFolder = SourceData("");
    const std::string seeded = dir.filePath("seeded/HarmonicaMap.ini").toStdString();
    // The temporary folder has no subfolders yet, so this one is made before the library writes
    // its file there.
    QDir().mkpath(dir.filePath("seeded"));
    THarmonicaLibrary shipped(seeded);
    EXPECT_EQ(shipped.Count(), 5);
    // The new file repeats the shipped one line for line, so the user starts with an unchanged
    // map.
    EXPECT_EQ(ReadTextLines(seeded), ReadTextLines(SourceData("HarmonicaMap.ini")));
    ProgramFolder = saved;
}

TEST(HarmonicaLibrary, VersionTwoSkipsDamagedBlocks)
{
    // A damaged block costs just that block: the text between blocks is passed over, Velocitybase
    // 300 exceeds a byte and ends the second block, and reading picks up again at the next opening
    // tag.
    QTemporaryDir dir;
    const std::string path = dir.filePath("v2.ini").toStdString();
    WriteTextLines(path, {"// Version 2 //", "<HarmonicaLayout>", "  Name='One'", "</HarmonicaLayout>",
                          "between blocks", "<HarmonicaLayout>", "  Velocitybase=300", "  Name='Bad'",
                          "</HarmonicaLayout>", "<HarmonicaLayout>", "  Name='Two'", "</HarmonicaLayout>"});
    std::string problem;
    THarmonicaLibrary library(path, &problem);
    ASSERT_EQ(library.Count(), 2);
    EXPECT_EQ(library.GetLayout(0)->Name, "One");
    EXPECT_EQ(library.GetLayout(1)->Name, "Two");
    EXPECT_NE(problem.find(ErrorText(17802, "Layout in Zeile %1 übergangen: %2", "6", "")), std::string::npos) << problem;
    EXPECT_EQ(THarmonicaLibrary::FileVersion(path), 2);
}

TEST(HarmonicaLibrary, ShippedMapReadsAndWritesBackAsItIs)
{
    std::string problem;
    const std::string path = SourceData("HarmonicaMap.ini");
    THarmonicaLibrary library(path, &problem);
    EXPECT_EQ(problem, "");
    ASSERT_EQ(library.Count(), 5);
    // The order matters as well as the names, because layouts are fetched by index here and in
    // other tests.
    const char *names[] = {"Steirische G-C-F", "Steirische A-D-G", "Steirische B-Es-As", "Steirische G-C-F-B",
                           "Steirische B-Es-As-Des"};
    // Declared outside the loop so that each layout appends its lines; the version line is
    // requested for the first one only, as it stands once at the top of the file.
    std::vector<std::string> written;
    for (int i = 0; i < library.Count(); ++i) {
        const THarmonicaLayout &h = *library.GetLayout(i);
        EXPECT_EQ(h.Name, names[i]);
        h.WriteText(written, "", i == 0);
        // The binary form keeps every pitch.
        const auto back = FromBinary(BinaryOf(h));
        EXPECT_EQ(back->Druck, h.Druck);
        EXPECT_EQ(back->Zug, h.Zug);
        EXPECT_EQ(back->BassPush, h.BassPush);
        EXPECT_EQ(back->BassText, h.BassText);
    }
    // The comparison is exact, so an edit of the shipped map must use the writer's own spacing,
    // field order and defaults, or this fails even when the values are right.
    EXPECT_EQ(written, ReadTextLines(path));
    // The default shape of a three-row layout: eleven, ten and nine buttons from button 3.
    EXPECT_EQ(library.GetLayout(0)->RowLast, THarmonicaLayout().RowLast);
    EXPECT_EQ(library.GetLayout(0)->RowOffset, THarmonicaLayout().RowOffset);
}

TEST(HarmonicaLibrary, ShippedRowsAreDiatonicRowsOfTheirKeys)
{
    THarmonicaLibrary library(SourceData("HarmonicaMap.ini"));
    // The tonic of each row, by layout.
    const std::vector<std::vector<int>> keys = {{7, 0, 5}, {9, 2, 7}, {10, 3, 8}, {7, 0, 5, 10}, {10, 3, 8, 1}};
    for (int i = 0; i < library.Count(); ++i) {
        const THarmonicaLayout &h = *library.GetLayout(i);
        // This stops the test before a differing row count could index past the key list below.
        ASSERT_EQ(h.nDiskantRow, int(keys[size_t(i)].size()));
        for (int r = 1; r <= h.nDiskantRow; ++r) {
            const int tonic = keys[size_t(i)][size_t(r - 1)];
            // A major triad by semitones: for G = 7 it is 7, 11 and (7 + 7) % 12 = 2.
            const std::set<int> triad = {tonic, (tonic + 4) % 12, (tonic + 7) % 12};
            std::set<int> classes;
            int lastPush = 0, lastPull = 0, buttons = 0;
            for (int b = 1; b <= 16; ++b) {
                const int push = h.Push(r, b), pull = h.Pull(r, b);
                // A button has a pitch in both directions or in neither, which lets the push pitch
                // alone decide below whether the button is skipped.
                ASSERT_EQ(push == 0, pull == 0) << h.Name << " row " << r << " button " << b;
                if (push == 0)
                    continue;
                ++buttons;
                // Push sounds the tonic chord, pull the other notes of the scale.
                EXPECT_TRUE(triad.count(push % 12)) << h.Name << " row " << r << " button " << b;
                // The fifth is the one chord note allowed on pull. In a C row, G may appear there,
                // but C and E may not.
                EXPECT_FALSE(triad.count(pull % 12) && pull % 12 != (tonic + 7) % 12)
                    << h.Name << " row " << r << " button " << b;
                // Pitches rise strictly from button to button in each direction. Starting from 0
                // lets the first button pass, and skipped buttons leave the last values alone.
                EXPECT_GT(push, lastPush);
                EXPECT_GT(pull, lastPull);
                EXPECT_TRUE(push >= 40 && push <= 100 && pull >= 40 && pull <= 100);
                EXPECT_LE(std::abs(push - pull), 5) << h.Name << " row " << r << " button " << b;
                lastPush = push;
                lastPull = pull;
                classes.insert(push % 12);
                classes.insert(pull % 12);
            }
            EXPECT_GE(buttons, 9);
            std::set<int> scale;
            for (int step : {0, 2, 4, 5, 7, 9, 11})
                scale.insert((tonic + step) % 12);
            // Push and pull together must give exactly the seven notes of the major scale. For C,
            // push supplies 0, 4, 7 and pull adds 2, 5, 9, 11; a missing or foreign note fails.
            EXPECT_EQ(classes, scale) << h.Name << " row " << r;
        }
        // Chord buttons sound triads, bass buttons one note; both alike on push and pull.
        for (int row = 0; row < h.nBassRow; ++row)
            for (int b = 0; b < h.nBass[size_t(row)]; ++b) {
                // The flag marks a chord button, which must fill voices 0 to 2; a plain bass fills
                // voice 0.
                const int voices = h.BassFlag[size_t(row)][size_t(b)] ? 3 : 1;
                for (int v = 0; v < 4; ++v) {
                    const int32_t p = h.BassPush[size_t(row)][size_t(b + 20 * v)];
                    EXPECT_EQ(p, h.BassPull[size_t(row)][size_t(b + 20 * v)]);
                    // This checks both ways: the voices in use must sound and the remaining ones
                    // must be zero, so voice 3 is empty for chords too.
                    EXPECT_EQ(p != 0, v < voices) << h.Name << " bass " << row << "/" << b;
                }
            }
    }
}
