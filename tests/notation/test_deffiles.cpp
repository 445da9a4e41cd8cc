/*
 * Loads all notation definition files of a data folder at once and checks the files written, the
 * libraries filled and the warnings collected. Every test prepares the folder, calls
 * LoadNotationLibraries, inspects the result and ends with FreeNotationLibraries. The libraries
 * are globals shared by the whole process, so they can be inspected only between those two calls.
 * The cases run from an empty folder over damaged lines to paths that cannot be read as files.
 */
#include "deffixture.h"

#include "notation/freetext.h"
#include "notation/helplines.h"
#include "notation/libraries.h"
#include "notation/macro.h"
#include "notation/midimapini.h"
#include "notation/pickpatterns.h"
#include "notation/tabtunings.h"
#include "notation/valvemaps.h"
#include "support/golden.h"

#include <QDir>
#include <QFile>

namespace {

// The file is opened without text mode, so line ends arrive as they are stored. A file that cannot
// be opened yields "<missing>", which then shows up in the failed comparison.
std::string Bytes(const std::string &path)
{
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string("<missing>");
}

}  // namespace

using DefinitionFiles = DataFolderTest;

TEST_F(DefinitionFiles, AnEmptyDataFolderGetsTheDefaultFilesByteForByte)
{
    LoadNotationLibraries(Folder(), "");
    for (const char *name : {"MidiMap.ini", "Ventil.ini", "GuitarTAB.ini", "FreeTrackText.ini"}) {
        const std::string golden = std::string(SONAVIA_TEST_DATA "/default_") + name;
        const std::string written = Bytes(PathOf(name));
        EXPECT_TRUE(MatchesGoldenText(written, golden)) << name;
        EXPECT_EQ(written, Bytes(golden)) << name << " differs in its bytes (line ends)";
    }
    // These three have no default content: loading must leave them absent rather than create empty
    // files.
    EXPECT_FALSE(TextFileExists(PathOf("GuitarPicks.ini")));
    EXPECT_FALSE(TextFileExists(PathOf("Macros.ini")));
    EXPECT_FALSE(TextFileExists(PathOf("helplines.ini")));
    EXPECT_TRUE(DefinitionWarnings().empty());
    FreeNotationLibraries(Folder());
}

TEST_F(DefinitionFiles, TheDefaultLibrariesHoldWhatTheFilesSay)
{
    LoadNotationLibraries(Folder(), "");
    ASSERT_EQ(NoteMapLibrary->Count(), 1);
    const TNotenMap &drums = *NoteMapLibrary->GetMap(0);
    EXPECT_EQ(drums.MapName, "GMDrumset");
    EXPECT_EQ(drums.Kind, nmkColorDrum);
    EXPECT_EQ(drums.Values->Count(), 128);
    EXPECT_EQ(drums.NotationKeyOf(38), 72);   // acoustic Snare on the staff's snare line
    EXPECT_EQ(drums.KeyFlagOf(37), 4);
    EXPECT_EQ(drums.FindMapValue(42)->Name, "closed Hi-Hat");
    EXPECT_EQ(drums.FindMapValue(0)->Name, "Key 0");
    ASSERT_EQ(ValveMapList->Count(), 5);
    // Entries are indexed by MIDI key, so this is the fingering text of key 54, with the quotes of
    // the file already removed.
    EXPECT_EQ(ValveMapList->Map(0)->Entries[54], "123");
    EXPECT_EQ(ValveMapList->Map(4)->Entries[65], "\"");
    EXPECT_EQ(ValveMapList->Map(4)->Entries[71], "$");
    // Only a closing bracket leaves a section name: this one has none at its end.
    EXPECT_EQ(ValveMapList->Map(1)->Name, "Trombone Violin] Bb-Notiert");
    ASSERT_EQ(FreeTextPresetList->Count(), 1);
    EXPECT_EQ(FreeTextPresetList->Preset(0)->Name, "Fine");
    EXPECT_EQ(PickStyleList->Count(), 0);
    // The two libraries treat a missing file differently: macros leave a null pointer, while help
    // lines give an empty list that still knows the path it belongs to.
    EXPECT_EQ(GraficLibrary, nullptr);
    EXPECT_EQ(HelpLineLibrary->Count(), 0);
    EXPECT_EQ(HelpLineLibrary->FileName, PathOf("helplines.ini"));
    EXPECT_EQ(TabSets[0].Name, "Standard Guitar (E-A-D-G-B-E)");
    EXPECT_EQ(TabSets[12].Name, "Baritone Ukulele (D-G-B-E)");
    // The defaults fill slots 0 to 12, and the slot after them has to read as empty.
    EXPECT_TRUE(TabSets[13].Empty());
    FreeNotationLibraries(Folder());
    EXPECT_EQ(NoteMapLibrary, nullptr);
}

// Every definition file with damaged lines: each bad line is skipped with a
// warning naming the file and the line, and the good lines around it load.
TEST_F(DefinitionFiles, DamagedLinesAreSkippedAndTheRestLoads)
{
    Write("MidiMap.ini", {"[Kit]", "type=Drum", "36=62,0,Bass", "37=x,0,Bad", "38=72", "200=1,1,Far", "39",
                          "40=65,0,Clap,300", "nLines=12.5", "41=65,0,Tom"});
    Write("Ventil.ini", {"[Horn]", "60=\"1\"", "6.5=\"x\"", "61=\"$abc\"", "62=\"2\""});
    Write("FreeTrackText.ini", {"[Fine]", "FontSize=big", "FontColor=255", "[Coda]", "FontColor=1.5"});
    Write("GuitarTAB.ini", {"[Set]", "nStrings=4", "String_1=300", "String_2=x7.5", "String_3=55"});
    Write("helplines.ini", {"<!helpline version=1!>", "{helpline-layout=A}", "  width=99999999999",
                            "  height=700", "  <line>", "    pos=12", "    color=nonsense", "  <>", "{}"});
    Write("Macros.ini", {"<!macro version=1!>", "{macrogroup=G}", "[M]", "mw=abc", "mh=30", "<line>",
                         "x=1", "y=zz9999999999", "lc=nocolour", "<>", "[]", "{}"});
    LoadNotationLibraries(Folder(), "");

    const TNotenMap &map = *NoteMapLibrary->GetMap(0);
    ASSERT_EQ(map.Values->Count(), 2);
    EXPECT_EQ(map.Values->Row(1)->Name, "Tom");
    EXPECT_EQ(map.nLines, 5);
    EXPECT_EQ(ValveMapList->Map(0)->Entries[60], "1");
    EXPECT_EQ(ValveMapList->Map(0)->Entries[62], "2");
    EXPECT_EQ(FreeTextPresetList->Preset(0)->FontColor, 255);
    // The unreadable size leaves the default of 20 in place, while the colour on the next line is
    // still taken.
    EXPECT_EQ(FreeTextPresetList->Preset(0)->FontSize, 20.0);
    // Slot 0 of a tuning holds the number of strings and slot n the pitch of String_n, so String_3
    // lands in slot 3 even though strings 1 and 2 were rejected.
    EXPECT_EQ(TabSets[0].Tuning[0], 4);
    EXPECT_EQ(TabSets[0].Tuning[3], 55);
    EXPECT_EQ(HelpLineLibrary->Layout(0)->Height, 700);
    EXPECT_EQ(HelpLineLibrary->Layout(0)->Line(0)->Pos, 12);
    const TMacroObject *macro = GraficLibrary->GetMacro(0, 0);
    ASSERT_NE(macro, nullptr);
    EXPECT_EQ(macro->Height, 30);
    EXPECT_EQ(macro->GraficItem(0)->XCount, 1);

    std::vector<std::pair<std::string, int>> warned;
    for (const TDefinitionWarning &warning : DefinitionWarnings())
        warned.emplace_back(warning.FileName.substr(Folder().size()), warning.Line);
    // The comparison includes order: files appear in the order they are loaded, not the order
    // written above, and lines count from 1 with section headers included. Loading the files in
    // another order breaks this list.
    const std::vector<std::pair<std::string, int>> expected = {
        {"MidiMap.ini", 4},   {"MidiMap.ini", 5},       {"MidiMap.ini", 6},       {"MidiMap.ini", 7},
        {"MidiMap.ini", 8},   {"MidiMap.ini", 9},       {"FreeTrackText.ini", 2}, {"FreeTrackText.ini", 5},
        {"Ventil.ini", 3},    {"Ventil.ini", 4},        {"Macros.ini", 4},        {"Macros.ini", 8},
        {"Macros.ini", 9},    {"helplines.ini", 3},     {"helplines.ini", 7},     {"GuitarTAB.ini", 3},
        {"GuitarTAB.ini", 4}};
    EXPECT_EQ(warned, expected);
    FreeNotationLibraries(Folder());
}

TEST_F(DefinitionFiles, UnreadableFilesNeverStopTheStart)
{
    // Folders where files are expected: nothing can be read or written.
    for (const char *name : {"MidiMap.ini", "Ventil.ini", "FreeTrackText.ini", "GuitarTAB.ini", "helplines.ini",
                             "Macros.ini", "GuitarPicks.ini"})
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(PathOf(name))));
    EXPECT_NO_THROW(LoadNotationLibraries(Folder(), ""));
    // A folder in place of the file is not the same as a missing file: the list exists but stays
    // empty, without the built-in GMDrumset.
    EXPECT_EQ(NoteMapLibrary->Count(), 0);
    EXPECT_EQ(ValveMapList->Count(), 0);
    EXPECT_FALSE(DefinitionWarnings().empty());
    FreeNotationLibraries(Folder());
}
