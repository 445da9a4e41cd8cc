// Layout.ini: listing, loading, saving, renaming and deleting presets, and the
// standard preset following the program settings.
#include "foundation/configfile.h"
#include "foundation/textfile.h"
#include "layout/layoutpresets.h"
#include "layout/layoutsettings.h"
#include "layout/printsection.h"
#include "layout/scoredata.h"
#include "layout/scorepresets.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Gives every test its own temporary folder and its own settings object, so no test sees another's
// presets. The members must stay in this order: file is built from the path of dir and from
// settings, and members are initialised in the order they are declared. No Layout.ini exists until
// a test writes one or calls a method that creates it.
class LayoutPresets : public testing::Test {
protected:
    QTemporaryDir dir;
    TConfigFile settings{"", 0};
    TLayoutPresetFile file{dir.path().toStdString() + "/", settings};

    void Write(const std::vector<std::string> &lines) { WriteTextLines(file.Path(), lines); }
    std::vector<std::string> Lines() { return ReadTextLines(file.Path()); }
    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        file.ListLayoutPresets(names);
        return names;
    }
    // A small preset: its name and one distinguishing key line.
    static std::vector<std::string> Preset(const std::string &name, const std::string &line)
    {
        // A preset runs from its name in brackets to the closing "[]", and its key lines stand
        // between the two.
        return {"[" + name + "]", line, "[]"};
    }
    // Joins several presets into one list of lines with no empty lines between them. Their order
    // here gives the index the other methods take, starting at 0.
    std::vector<std::string> Presets(std::initializer_list<std::pair<const char *, const char *>> list)
    {
        std::vector<std::string> lines;
        for (const auto &[name, line] : list)
            for (const std::string &l : Preset(name, line))
                lines.push_back(l);
        return lines;
    }
};

// A layout away from every default, in values that survive the file's units.
TPresetLayout SampleLayout()
{
    TPresetLayout layout;
    // Page measures count 600 to the inch, while the file holds millimetres. The top margin of 472
    // is 20 mm, since 20 * 600 / 25.4 = 472.4, rounded to 472. A new value here has to survive
    // that rounding in both directions, or the comparison after loading fails.
    layout.Page = {0, 4724, 7087, 2, false, 472, 236, 354, 591};
    TPresetSectionValues &s = layout.Section;
    s.FirstHH = 709;
    s.NextHH = 118;
    s.FoodHigh = 354;
    s.SpaceTop = 236;
    s.SpaceBottom = 189;
    s.yToNextSys = 140;
    s.TitelAllign = 2;
    s.TeL1 = "[=72";
    s.TeL2 = "Swing";
    s.TeR1 = "Text: A";
    s.TeR2 = "Musik: B";
    s.TeL1WOXF = true;
    s.TeL2WOXF = true;
    s.PageNumOn = true;
    s.PageString = "p.";
    s.Fooder = "Footer";
    s.MT = {"Liberation Serif", 9, 180};
    s.K = {"Liberation Sans", 0, 60};
    s.TkN = {"Arial", 2, 33};
    s.C = {"Vanto5a Chords", 1, 45};
    s.L = {"Times New Roman", 4, 27};
    s.PN = {"Arial", 8, 36};
    s.TNr = {"Arial", 0, 21};
    s.FTkT = {"Arial", 0, 30};
    // Style is a sum of bits, and 15 sets the four of them together, so a lost bit shows up after
    // loading.
    s.FT = {"Courier New", 15, 24};
    s.FSet = {"Times New Roman", 0, 24};
    s.Harm = {"Vanto6 Harmonika", 0, 33};
    s.MHE = {"Vanto6 Veldo", 0, 30};
    s.TAB = {"Arial", 1, 24};
    s.SL[1] = {"Liberation Serif", 8, 33};
    s.SLFactor[1] = 90;
    s.SL[2] = {"Arial", 2, 30};
    s.SLFactor[2] = 120;
    s.SLIsSet[2] = true;
    for (int n = 3; n <= 5; ++n) {   // lines without their own font take line 1's
        s.SL[n] = s.SL[1];
        s.SLFactor[n] = s.SLFactor[1];
    }
    s.Schlussl = true;
    s.FreeLDiv = true;
    s.BarsPLine = 6;
    s.NumTyp = 2;
    s.NumFrame = true;
    // The file keeps this scale as a number fifty times as large: 1.8 becomes 90, just as 104 is
    // read as 2.08.
    s.NotSize = 1.8;
    s.NotSpace = 3;
    s.NoteBest = 2;
    s.NoteMin = 3;
    s.NEasy = s.NGroup = s.NBInBeam = s.NSplit3 = s.NDouble = s.SwingOn = true;
    s.LineW = 2.5;
    s.BarLW = 4.0;
    s.NeckLW = 1.5;
    s.BeamH = 12.0;
    s.PressH = 6.5;
    s.NEasy_P4O = s.NEasy_4M = s.NGroup_2B = s.NBInStart = s.AllaBreveOn = true;
    s.TFirstPage = s.TAllways = s.EndRound = s.StartOpen = s.GroupAllways = true;
    layout.FirstTrack = TPresetTrackValues{70, 150, 170, 110, 30, 5, 120, true, false, true, false, true, false, true};
    return layout;
}

}  // namespace

TEST_F(LayoutPresets, AMissingFileIsWrittenAsTheStandardPreset)
{
    EXPECT_TRUE(file.EnsureLayoutFile());
    EXPECT_EQ(Lines(), DefaultLayoutFileLines());
    EXPECT_EQ(Names(), std::vector<std::string>{"Standard Layout"});
}

TEST_F(LayoutPresets, AnUnavailableFileListsOnlyTheStandardPresetAndChangesNothing)
{
    // Folders cannot be created under /proc, so writing the file fails even when the test runs
    // with full rights.
    TLayoutPresetFile missing("/proc/no-such-folder/", settings);
    EXPECT_FALSE(missing.EnsureLayoutFile());
    std::vector<std::string> names;
    missing.ListLayoutPresets(names);
    EXPECT_EQ(names, std::vector<std::string>{"Standard Layout"});
    missing.RenameLayoutPreset("X", 0);
    missing.DeleteLayoutPreset(0);
    TPresetLayout layout;
    TLayoutSystemValues record;
    missing.LoadLayoutPreset(1, layout, record);
    EXPECT_EQ(layout.Page.TM, TLayoutPageValues{}.TM);
    EXPECT_TRUE(layout.Section.SLIsSet[1]);
}

TEST_F(LayoutPresets, TheDefaultPresetLoadsItsValuesAndIsStoredIntoTheSettings)
{
    TPresetLayout layout;
    TLayoutSystemValues record;
    // The file does not exist yet, so the load has to create it before it can read preset 0.
    file.LoadLayoutPreset(0, layout, record);
    EXPECT_EQ(layout.Page.TM, 354);
    EXPECT_EQ(layout.Page.LM, 472);
    EXPECT_EQ(layout.Page.PWith, 4961);
    EXPECT_EQ(layout.Page.Layout, 1);
    EXPECT_EQ(layout.Section.MT.High, 216);   // "Fonts.TitelSize=36"
    EXPECT_EQ(layout.Section.K.High, 72);
    EXPECT_EQ(layout.Section.TNr.High, 21);
    EXPECT_DOUBLE_EQ(layout.Section.NotSize, 2.08);
    EXPECT_EQ(layout.Section.NumTyp, 3);
    EXPECT_EQ(layout.Section.NotSpace, 3);
    EXPECT_EQ(layout.Section.NoteBest, 1);
    EXPECT_EQ(layout.Section.NoteMin, 2);
    EXPECT_EQ(layout.Section.TeL1, "[=60");
    EXPECT_DOUBLE_EQ(layout.Section.BarLW, 3.0);
    EXPECT_EQ(layout.Section.SL[1].High, 30);
    EXPECT_EQ(layout.Section.SL[4].Name, "Times New Roman");
    EXPECT_EQ(layout.Section.SLFactor[1], 100);
    EXPECT_EQ(record.ChordSpacing, 45);
    EXPECT_TRUE(record.ShowVolten);
    // Loading the standard preset also writes its values into the program settings. The numbers
    // match the loaded layout: 354 is the top margin, 216 the title height and 45 the chord
    // spacing, while the scale 2.08 is stored as 104.
    EXPECT_EQ(settings.GetInteger(1602, 0), 354);
    EXPECT_EQ(settings.GetInteger(1614, 0), 2);
    EXPECT_EQ(settings.GetInteger(4005, 0), 104);
    EXPECT_EQ(settings.GetInteger(3011, 0), 216);
    EXPECT_EQ(settings.GetInteger(1633, 0), 45);
}

TEST_F(LayoutPresets, TheStandardPresetIsFoundOnlyWhenItComesFirst)
{
    Write(Presets({{"Mine", "  Page.TopBorder=30.0"}, {"Standard Layout", "  Page.TopBorder=5.0"}}));
    TPresetLayout standard, first;
    TLayoutSystemValues record;
    // Index -1 asks for the standard preset. It stands second in this file, so it is not found and
    // the layout keeps its default margin. By its plain index 1 the same preset loads normally.
    file.LoadLayoutPreset(-1, standard, record);
    EXPECT_EQ(standard.Page.TM, TLayoutPageValues{}.TM);
    file.LoadLayoutPreset(0, first, record);
    // The border of 30.0 mm gives 30 * 600 / 25.4 = 708.7, rounded to 709; the 5.0 mm of the
    // second preset give 118.
    EXPECT_EQ(first.Page.TM, 709);
    TPresetLayout second;
    file.LoadLayoutPreset(1, second, record);
    EXPECT_EQ(second.Page.TM, 118);
}

TEST_F(LayoutPresets, KeyLinesConvertTheirValues)
{
    // Each case feeds one line to ApplyLayoutLine without a file. Key names match in either case,
    // and a decimal comma works like a point: 12,5 mm gives 295. Values out of range are pulled
    // back, so Page.Layout=7 ends at 2, while Page.Layout=1 becomes 0 because the file counts from
    // one. Style letters add up, K as 2 and R as 8, to 10.
    const std::pair<const char *, std::function<bool(const TPresetLayout &)>> cases[] = {
        {"  Notation.BarNumberType=7", [](const TPresetLayout &l) { return l.Section.NumTyp == 3; }},
        {"  Notation.Skale=104", [](const TPresetLayout &l) { return l.Section.NotSize == 2.08; }},
        {"  FONTS.TITELSIZE=36", [](const TPresetLayout &l) { return l.Section.MT.High == 216; }},
        {"  Page.Layout=1", [](const TPresetLayout &l) { return l.Page.Layout == 0; }},
        {"  Page.Layout=7", [](const TPresetLayout &l) { return l.Page.Layout == 2; }},
        {"  Page.LeftBorder=12,5", [](const TPresetLayout &l) { return l.Page.LM == 295; }},
        {"  Notation.NoteLength=4", [](const TPresetLayout &l) { return l.Section.NoteBest == 0; }},
        {"  Notation.MinNoteLength=2", [](const TPresetLayout &l) { return l.Section.NoteMin == 3; }},
        {"  Fonts.GuitarTabStyle=K R", [](const TPresetLayout &l) { return l.Section.TAB.Style == 10; }},
        {"  Page.Orientation=true", [](const TPresetLayout &l) { return l.Page.Portrait; }},
        {"  Page.Orientation=yes", [](const TPresetLayout &l) { return !l.Page.Portrait; }},
        // A page word of either language is the program's own; a word of the user's stays.
        {"  Titel.PageText=Page", [](const TPresetLayout &l) { return l.Section.PageString == PageWord(); }},
        {"  Titel.PageText=Seite", [](const TPresetLayout &l) { return l.Section.PageString == PageWord(); }},
        {"  Titel.PageText=p.", [](const TPresetLayout &l) { return l.Section.PageString == "p."; }},
    };
    for (const auto &[line, check] : cases) {
        TPresetLayout layout;
        // Starting from false makes the Orientation=true case show that the line really sets the
        // field.
        layout.Page.Portrait = false;
        TPresetFont lyric;
        int32_t factor = 0;
        TLayoutSystemValues record;
        TLayoutPresetFile::ApplyLayoutLine(line, layout, lyric, factor, record);
        EXPECT_TRUE(check(layout)) << line;
    }
}

TEST_F(LayoutPresets, ASavedLayoutLoadsBackUnchanged)
{
    const TPresetLayout original = SampleLayout();
    // Puts the standard preset into the file first, so the new preset lands at index 1.
    file.EnsureLayoutFile();
    file.SaveLayoutPreset("Mine", true, 0, original.Section, original.FirstTrack, original.Page);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Standard Layout", "Mine"}));
    TPresetLayout loaded;
    loaded.FirstTrack = original.FirstTrack;
    TLayoutSystemValues record;
    file.LoadLayoutPreset(1, loaded, record);
    EXPECT_EQ(loaded.Page.TM, original.Page.TM);
    EXPECT_EQ(loaded.Page.PWith, original.Page.PWith);
    EXPECT_EQ(loaded.Page.Layout, original.Page.Layout);
    EXPECT_EQ(loaded.Page.Portrait, original.Page.Portrait);
    // This compares the whole section at once but does not tell which field differs; the single
    // checks after it name a few fields directly.
    EXPECT_TRUE(loaded.Section == original.Section);
    EXPECT_TRUE(loaded.Section.TeL2WOXF);
    EXPECT_TRUE(loaded.Section.NEasy_P4O);
    EXPECT_TRUE(loaded.Section.NEasy_4M);
    EXPECT_EQ(loaded.Section.FT.Style, 15);
    // The system values in the record come from the track handed to the save: 70, 30, 110 and 120
    // are the numbers SampleLayout gives its FirstTrack.
    EXPECT_EQ(record.TopSpacing, 70);
    EXPECT_EQ(record.ChordSpacing, 30);
    EXPECT_EQ(record.TextSpacing, 110);
    EXPECT_EQ(record.AkkordBassDelta, 120);
    EXPECT_TRUE(record.ShowKaraoke);
    EXPECT_FALSE(record.ShowChords);
    EXPECT_TRUE(record.ShowGuitarChords);
}

TEST_F(LayoutPresets, ANewPresetNameGetsOnesAppendedWhileItMeetsEqualNames)
{
    // The name is compared with the presets in file order. "A" meets A and becomes "A1", then
    // meets A1 and becomes "A11". In the second file A1 is passed while the name is still "A", so
    // a single 1 is appended.
    Write(Presets({{"A", "  x"}, {"A1", "  x"}}));
    file.SaveLayoutPreset("A", true, 0, {}, {}, {});
    EXPECT_EQ(Names().back(), "A11");
    Write(Presets({{"A1", "  x"}, {"A", "  x"}}));
    file.SaveLayoutPreset("A", true, 0, {}, {}, {});
    EXPECT_EQ(Names().back(), "A1");
}

TEST_F(LayoutPresets, SavingOverAPresetKeepsItsNameAndPlace)
{
    Write(Presets({{"P0", "  a"}, {"P1", "  b"}, {"P2", "  c"}, {"P3", "  d"}}));
    TPresetSectionValues section;
    section.TeL1 = "new";
    // With false as the second argument the index picks the preset to replace. The name "Other" is
    // not used, and P2 keeps its own.
    file.SaveLayoutPreset("Other", false, 2, section, {}, {});
    EXPECT_EQ(Names(), (std::vector<std::string>{"P0", "P1", "P2", "P3"}));
    TPresetLayout layout;
    TLayoutSystemValues record;
    file.LoadLayoutPreset(2, layout, record);
    EXPECT_EQ(layout.Section.TeL1, "new");
    const std::vector<std::string> lines = Lines();
    EXPECT_EQ(lines.back(), "");   // the lines after the preset are followed by an empty line
}

TEST_F(LayoutPresets, SavingOverTheFirstPresetMovesLeadingLinesBehindIt)
{
    Write({"; notes", "[P0]", "  a", "[]", "[P1]", "  b", "[]"});
    file.SaveLayoutPreset("P0", false, 0, {}, {}, {});
    const std::vector<std::string> lines = Lines();
    // The replaced preset is written at the top, so the note that stood before it now follows it,
    // still ahead of P1.
    EXPECT_EQ(lines.front(), "[P0]");
    const auto notes = std::find(lines.begin(), lines.end(), "; notes");
    const auto p1 = std::find(lines.begin(), lines.end(), "[P1]");
    ASSERT_NE(notes, lines.end());
    EXPECT_LT(notes, p1);
    EXPECT_EQ(Names(), (std::vector<std::string>{"P0", "P1"}));
}

TEST_F(LayoutPresets, SavingOverTheStandardLayoutStoresItIntoTheSettings)
{
    file.EnsureLayoutFile();
    const TPresetLayout layout = SampleLayout();
    // Index 0 is the standard preset here, so the save also updates the settings: 1602 takes the
    // top margin 472 and 1615 the text of TeL1. The name passed in has no effect.
    file.SaveLayoutPreset("ignored", false, 0, layout.Section, {}, layout.Page);
    EXPECT_EQ(Names(), std::vector<std::string>{"Standard Layout"});
    EXPECT_EQ(settings.GetInteger(1602, 0), 472);
    EXPECT_EQ(settings.GetString(1615, ""), "[=72");
    EXPECT_EQ(settings.GetInteger(3151, 0), 24);
    EXPECT_TRUE(settings.GetBoolean(3152, false));
}

TEST_F(LayoutPresets, RenameAndDeleteChangeOnlyTheirPreset)
{
    Write({"[P0]", "  a", "[]", "", "[P1]", "  b", "[]", "", "[P2]", "  c", "[]"});
    file.RenameLayoutPreset("Renamed", 1);
    EXPECT_EQ(Names(), (std::vector<std::string>{"P0", "Renamed", "P2"}));
    file.DeleteLayoutPreset(0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Renamed", "P2"}));
    EXPECT_EQ(Lines().front(), "");   // the empty line behind the deleted preset stays
    // An index past the last preset changes nothing, for deleting as well as for renaming.
    file.DeleteLayoutPreset(5);
    file.RenameLayoutPreset("X", 7);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Renamed", "P2"}));
}

TEST_F(LayoutPresets, LyricLinesWithoutKeysTakeLineOnesFont)
{
    Write({"[P]", "  Fonts.LyricsFont=Arial", "  Fonts.LyricsSize=12", "  Fonts.LyricsStyle=F",
           "  Fonts.Lyrics_2_Font=Courier New", "  Fonts.Lyrics_2_Size=8", "  Fonts.Lyrics_2_IsSet=True", "[]",
           "[Q]", "  Page.Type=1", "[]"});
    TPresetLayout layout;
    TLayoutSystemValues record;
    file.LoadLayoutPreset(0, layout, record);
    EXPECT_EQ(layout.Section.SL[3].Name, "Arial");
    EXPECT_EQ(layout.Section.SL[3].High, 36);
    EXPECT_EQ(layout.Section.SL[3].Style, 1);
    EXPECT_EQ(layout.Section.SL[2].Name, "Courier New");
    EXPECT_EQ(layout.Section.SL[2].High, 24);

    TPresetLayout plain;
    // Preset Q has no lyric keys, so the name and height already in the caller's layout stay and
    // are passed on to the later lines. The style is not kept: it goes from 4 to 0.
    plain.Section.SL[1] = {"Kept", 4, 33};
    file.LoadLayoutPreset(1, plain, record);
    EXPECT_EQ(plain.Section.SL[1].Name, "Kept");
    EXPECT_EQ(plain.Section.SL[1].High, 33);
    EXPECT_EQ(plain.Section.SL[1].Style, 0);
    EXPECT_EQ(plain.Section.SL[5].Name, "Kept");
}

TEST_F(LayoutPresets, SystemDefaultsComeFromTheSettingsCatalogue)
{
    TLayoutSystemValues record;
    // Nothing has been set before, so the record is filled from the catalogue's defaults, and
    // reading them also creates the entries in the settings. The two checks at the end rely on
    // that.
    file.LoadSystemDefaults(record);
    const TLayoutSystemValues expected{true, true, false, false, false, false, false, 85, 140, 160, 100, 25, 0, 80};
    EXPECT_EQ(record, expected);
    EXPECT_TRUE(settings.GetBoolean(1670, false));   // created with its default
    EXPECT_EQ(settings.GetInteger(1632, 0), 160);
}

TEST_F(LayoutPresets, AFontStoredWithBoldAndStrikeOutIsWrittenWithFAndR)
{
    // The font's settings follow its base number 3010: the height is at 3011 and the four style
    // bits are at 3012 to 3015. Style 9 is 1 + 8, which sets the first and the last of them.
    file.StoreFontSetting("Serif", 3010, 1 | 8, 120);
    // The default passed to each read is the opposite of the expected value, so a setting that was
    // never stored fails the check.
    EXPECT_TRUE(settings.GetBoolean(3012, false));
    EXPECT_FALSE(settings.GetBoolean(3013, true));
    EXPECT_FALSE(settings.GetBoolean(3014, true));
    EXPECT_TRUE(settings.GetBoolean(3015, false));
    file.RewriteStandardPreset();
    const std::vector<std::string> lines = Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "  Fonts.TitelStyle=F R"), lines.end());
    // The height 120 is divided by six again for the file, which gives size 20.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "  Fonts.TitelSize=20"), lines.end());
}

TEST_F(LayoutPresets, TheStandardPresetFollowsTheSettingsAndMovesToTheTop)
{
    Write({"[A]", "  Page.Type=1", "[]", "", "[Standard Layout]", "  Page.TopBorder=5.0", "[]"});
    // These four settings must reappear in the rewritten preset as TM, TFirstPage, TeL2 and BeamH.
    // The old border of 5.0 in the file is dropped, because the settings win over the file here.
    settings.SetInteger(1602, 472);
    settings.SetBoolean(1640, true);
    settings.SetString(1616, "Zeitmass:");
    settings.SetReal(4011, 12.5);
    file.RewriteStandardPreset();
    const std::vector<std::string> lines = Lines();
    EXPECT_EQ(lines.front(), "[Standard Layout]");
    // Preset A keeps its lines unchanged and now closes the file, and the empty line that followed
    // it is gone.
    EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
              (std::vector<std::string>{"[A]", "  Page.Type=1", "[]"}));
    EXPECT_EQ(std::count(lines.begin(), lines.end(), ""), 0);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "  Notation.Ext.AllaBreve=False"), 0);

    TPresetLayout layout;
    TLayoutSystemValues record;
    // Index -1 finds the standard preset now, since the rewrite has moved it to the top.
    file.LoadLayoutPreset(-1, layout, record);
    EXPECT_EQ(layout.Page.TM, 472);
    EXPECT_TRUE(layout.Section.TFirstPage);
    EXPECT_EQ(layout.Section.TeL2, "Zeitmass:");
    EXPECT_DOUBLE_EQ(layout.Section.BeamH, 12.5);
}

TEST_F(LayoutPresets, AStandardPresetIsAddedWhenTheFileHasNone)
{
    Write(Presets({{"A", "  Page.Type=1"}}));
    file.RewriteStandardPreset();
    EXPECT_EQ(Names(), (std::vector<std::string>{"Standard Layout", "A"}));
}

TEST_F(LayoutPresets, PrintTracksSupplyTheSystemSettingsInsteadOfTheRecord)
{
    const TPresetLayout layout = SampleLayout();
    TLayoutSystemValues record;
    record.TopSpacing = 999;
    // When a track is given, its values go into the settings and the record's do not: 1630 becomes
    // 70 and not 999. Without a track, as in the second call, the record supplies them.
    file.StoreLayoutSettings(layout.Page, layout.Section, layout.FirstTrack, record);
    EXPECT_EQ(settings.GetInteger(1630, 0), 70);
    EXPECT_EQ(settings.GetInteger(1633, 0), 30);
    EXPECT_EQ(settings.GetInteger(1634, 0), 110);
    EXPECT_TRUE(settings.GetBoolean(1676, false));
    file.StoreLayoutSettings(layout.Page, layout.Section, std::nullopt, record);
    EXPECT_EQ(settings.GetInteger(1630, 0), 999);
}

TEST_F(LayoutPresets, StartUpStoresTheFirstPresetIntoTheSettings)
{
    // No file exists at this point, so the call has to write the standard preset first and then
    // store it. The settings therefore show that preset's values, such as "[=60" for 1615.
    file.InitDefaultLayout(TPresetLayout{});
    EXPECT_EQ(settings.GetInteger(1600, 0), 472);
    EXPECT_EQ(settings.GetInteger(2500, 0), 3);
    EXPECT_TRUE(settings.GetBoolean(1675, false));
    EXPECT_EQ(settings.GetString(1615, ""), "[=60");
}

TEST_F(LayoutPresets, AScoreLayoutSavesAndLoadsThroughAPreset)
{
    TScoreData score(5);
    ApplyPresetLayout(SampleLayout(), score);
    // The score counts lyric lines from 0 and the preset from 1, so the height 33 of SL[1] is
    // found at index 0. In the same way the flag of SL[2] appears at index 1 of SLIsSetArray.
    EXPECT_EQ(score.PrintSection->SLHighArray[0], 33);
    file.EnsureLayoutFile();
    SaveLayoutPreset(file, "Score", true, 0, score);
    TScoreData loaded(5);
    TLayoutSystemValues record;
    LoadLayoutPreset(file, 1, loaded, record);
    // Both scores are turned back into preset form, so one comparison covers the whole section.
    EXPECT_TRUE(PresetLayoutOf(loaded).Section == PresetLayoutOf(score).Section);
    EXPECT_EQ(loaded.TM, 472);
    EXPECT_FALSE(loaded.Portrait);
    EXPECT_EQ(loaded.Layout, 2);
    EXPECT_EQ(loaded.PrintSection->TeL1, "[=72");
    EXPECT_EQ(loaded.PrintSection->MTHigh, 180);
    EXPECT_TRUE(loaded.PrintSection->SLIsSetArray[1]);
    EXPECT_FALSE(loaded.PrintSection->SLIsSetArray[2]);
}

TEST_F(LayoutPresets, StartUpWithAScoreLayoutStoresTheStandardPreset)
{
    // This overload takes its layout from score data instead of a preset layout, and the standard
    // preset's margin of 354 and title height of 216 must still reach the settings.
    InitDefaultLayout(file);
    EXPECT_EQ(settings.GetInteger(1602, 0), 354);
    EXPECT_EQ(settings.GetInteger(3011, 0), 216);
    EXPECT_TRUE(settings.GetBoolean(1640, false));
}

TEST_F(LayoutPresets, RewritingTheFileLeavesOnlyTheFileBehind)
{
    file.EnsureLayoutFile();
    file.SaveLayoutPreset("A", true, 0, {}, {}, {});
    file.RenameLayoutPreset("B", 1);
    // The standard preset stays at the top through this rewrite, so index 1 still means B in the
    // delete that follows.
    file.RewriteStandardPreset();
    file.DeleteLayoutPreset(1);
    // Hidden files are listed too, so a temporary or backup file left by one of the rewrites would
    // fail the check.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Layout.ini"});
    EXPECT_EQ(Names(), std::vector<std::string>{"Standard Layout"});
}
