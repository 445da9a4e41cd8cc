// The program-wide clipboards, print state and default print-info records.
#include "song/document/startglobals.h"

#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "song/document/banddata.h"
#include "song/document/clips.h"
#include "song/document/hotkeys.h"
#include "song/document/track.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

// Runs each test from the uninitialised state and puts the program-wide settings store and hot
// keys back afterwards. Without the freeing before a test, an earlier initialisation would turn
// InitStartGlobals into a call without effect.
class StartGlobalsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Moving leaves both globals null. The hot keys have to be taken out before
        // FreeStartGlobals, which would otherwise destroy them.
        savedSettings = std::move(SettingsFile);
        savedHotKeys = std::move(HotKeys);
        FreeStartGlobals();
    }
    void TearDown() override
    {
        // Freeing comes before the restoring for the same reason: in the other order the hot keys
        // just put back would be lost. The assignments also destroy a store that a test has
        // installed itself.
        FreeStartGlobals();
        SettingsFile = std::move(savedSettings);
        HotKeys = std::move(savedHotKeys);
    }
    std::unique_ptr<TConfigFile> savedSettings;
    std::unique_ptr<THotKeys> savedHotKeys;
};

TEST_F(StartGlobalsTest, InitialisationCreatesTheClipboardsAndStartValues)
{
    // Values left over from an earlier use: they show that the initialisation sets these globals
    // and does not only create what is missing.
    PrintRange.Copies = 7;
    NewsPending = false;
    TextToolList = {"left over"};
    InitStartGlobals();
    ASSERT_NE(PartClipboard, nullptr);
    ASSERT_NE(SongBarsClipboard, nullptr);
    ASSERT_NE(TrackRangeClipboard, nullptr);
    ASSERT_NE(BandBarsClipboard, nullptr);
    EXPECT_EQ(SongBarsClipboard->TrackCount, 64);
    EXPECT_EQ(TrackRangeClipboard->TrackCount, 64);
    // These two start empty, unlike the four clipboards above, so code that uses them has to
    // expect null.
    EXPECT_EQ(TrackHeaderClipboard, nullptr);
    EXPECT_EQ(PartCopyClipboard, nullptr);
    EXPECT_TRUE(TextToolList.empty());
    EXPECT_TRUE(PrintRange.PrintAll);
    EXPECT_EQ(PrintRange.FirstPage, -1);
    EXPECT_EQ(PrintRange.LastPage, -1);
    EXPECT_EQ(PrintRange.Copies, 1);
    EXPECT_EQ(PrintRange.Collate, 1);
    EXPECT_TRUE(NewsPending);
}

// The pointer shows that the clipboard was not created anew, the changed length that it was not
// reset in place either. What a user has copied thus survives a repeated call.
TEST_F(StartGlobalsTest, OnlyTheFirstInitialisationActs)
{
    InitStartGlobals();
    TPartClip *clip = PartClipboard.get();
    PartClipboard->ClipLength = 960;
    InitStartGlobals();
    EXPECT_EQ(PartClipboard.get(), clip);
    EXPECT_EQ(PartClipboard->ClipLength, 960);
}

TEST_F(StartGlobalsTest, TheThreePrintInfoRecords)
{
    InitStartGlobals();
    // One spacing in the default, bar and strip record, in the column order of the expected
    // numbers.
    struct Row { const char *field; int32_t d, b, s; };
    const Row rows[] = {
        {"top", DefaultPrintInfos.TopSpacing, BarPrintInfos.TopSpacing, StripPrintInfos.TopSpacing},
        {"split", DefaultPrintInfos.SplitSpacing, BarPrintInfos.SplitSpacing, StripPrintInfos.SplitSpacing},
        {"chord", DefaultPrintInfos.ChordSpacing, BarPrintInfos.ChordSpacing, StripPrintInfos.ChordSpacing},
        {"bottom", DefaultPrintInfos.BottomSpacing, BarPrintInfos.BottomSpacing, StripPrintInfos.BottomSpacing},
        {"system", DefaultPrintInfos.SystemDistance, BarPrintInfos.SystemDistance, StripPrintInfos.SystemDistance},
        {"text", DefaultPrintInfos.TextSpacing, BarPrintInfos.TextSpacing, StripPrintInfos.TextSpacing},
        {"line", DefaultPrintInfos.LineHeight, BarPrintInfos.LineHeight, StripPrintInfos.LineHeight},
    };
    // Row for row in the order of the list above; the last one, 320, 150 and 200, belongs to
    // "line". The loop takes its end from the list of rows, so a field added there needs its
    // numbers here too.
    const int32_t expected[][3] = {{85, 140, 100}, {160, 210, 170}, {45, 85, 45}, {140, 140, 120},
                                   {100, 100, 200}, {120, 130, 180}, {320, 150, 200}};
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].field);
        EXPECT_EQ(rows[i].d, expected[i][0]);
        EXPECT_EQ(rows[i].b, expected[i][1]);
        EXPECT_EQ(rows[i].s, expected[i][2]);
    }
    EXPECT_EQ(DefaultPrintInfos.Name, "Noname");
    EXPECT_EQ(BarPrintInfos.Name, "Noname");
    // Only the strip record has no name.
    EXPECT_EQ(StripPrintInfos.Name, "");
    for (const TPrintInfos *r : {&DefaultPrintInfos, &BarPrintInfos, &StripPrintInfos})
        EXPECT_EQ(r->Scale, 1.0);
    EXPECT_TRUE(DefaultPrintInfos.ShowChords && DefaultPrintInfos.ShowKaraoke && !DefaultPrintInfos.ShowLyrics);
    EXPECT_TRUE(BarPrintInfos.ShowChords && !BarPrintInfos.ShowKaraoke && !BarPrintInfos.ShowLyrics);
    EXPECT_TRUE(!StripPrintInfos.ShowChords && !StripPrintInfos.ShowKaraoke && !StripPrintInfos.ShowLyrics);
}

TEST_F(StartGlobalsTest, FinalisationFreesEverythingHeld)
{
    InitStartGlobals();
    // The initialisation leaves the text list, the track header clipboard and the hot keys empty,
    // so they are filled here to give the freeing something to do.
    TextToolList = {"a", "b"};
    TrackHeaderClipboard = std::make_unique<TTrackHeader>(3);
    CreateHotKeys();
    FreeStartGlobals();
    EXPECT_EQ(PartClipboard, nullptr);
    EXPECT_EQ(SongBarsClipboard, nullptr);
    EXPECT_EQ(TrackRangeClipboard, nullptr);
    EXPECT_EQ(BandBarsClipboard, nullptr);
    EXPECT_EQ(TrackHeaderClipboard, nullptr);
    EXPECT_EQ(PartCopyClipboard, nullptr);
    EXPECT_EQ(HotKeys, nullptr);
    EXPECT_TRUE(TextToolList.empty());
}

// The defaults of the settings are not the start values of the record: after a reload from an
// empty store the chord spacing goes from 45 to 25 and the text spacing from 120 to 100, while the
// other spacings keep their numbers.
TEST_F(StartGlobalsTest, ReloadPrintInfoDefaultsOnAFreshStore)
{
    InitStartGlobals();
    TConfigFile store(QDir::tempPath().toStdString() + "/startglobals-test-settings.cfd", SettingsFileVersion);
    ReloadPrintInfoDefaults(store);
    EXPECT_EQ(DefaultPrintInfos.TopSpacing, 85);
    EXPECT_EQ(DefaultPrintInfos.BottomSpacing, 140);
    EXPECT_EQ(DefaultPrintInfos.SplitSpacing, 160);
    EXPECT_EQ(DefaultPrintInfos.SystemDistance, 100);
    EXPECT_EQ(DefaultPrintInfos.ChordSpacing, 25);
    EXPECT_EQ(DefaultPrintInfos.TextSpacing, 100);
    EXPECT_EQ(DefaultPrintInfos.LineHeight, 320);   // not a setting
    EXPECT_TRUE(DefaultPrintInfos.ShowChords);
    EXPECT_TRUE(DefaultPrintInfos.ShowKaraoke);
    EXPECT_FALSE(DefaultPrintInfos.ShowLyrics);
    // The default of -1 would come back if the reload had only read the setting without creating
    // it.
    EXPECT_EQ(store.GetInteger(1633, -1), 25);   // created with its default
    EXPECT_EQ(BarPrintInfos.ChordSpacing, 85);   // the other records stay
}

TEST_F(StartGlobalsTest, ReloadPrintInfoDefaultsReadsTheStoredValues)
{
    InitStartGlobals();
    // Without an argument the reload takes the global store, so one is installed here; TearDown
    // replaces it again.
    SettingsFile = std::make_unique<TConfigFile>(
        QDir::tempPath().toStdString() + "/startglobals-test-settings2.cfd", SettingsFileVersion);
    // Six different numbers, so that two settings mixed up would show. The ids do not follow one
    // another: the system distance is 1608, between the split spacing's 1632 and the chord
    // spacing's 1633.
    const std::pair<int32_t, int32_t> values[] = {{1630, 11}, {1631, 12}, {1632, 13}, {1608, 14}, {1633, 15},
                                                  {1634, 16}};
    for (auto [id, value] : values)
        SettingsFile->SetInteger(id, value);
    // Karaoke and lyrics are the reverse of their start values; chords stay on.
    SettingsFile->SetBoolean(1670, false);   // karaoke
    SettingsFile->SetBoolean(1671, true);    // chords
    SettingsFile->SetBoolean(1672, true);    // lyrics
    ReloadPrintInfoDefaults();
    EXPECT_EQ(DefaultPrintInfos.TopSpacing, 11);
    EXPECT_EQ(DefaultPrintInfos.BottomSpacing, 12);
    EXPECT_EQ(DefaultPrintInfos.SplitSpacing, 13);
    EXPECT_EQ(DefaultPrintInfos.SystemDistance, 14);
    EXPECT_EQ(DefaultPrintInfos.ChordSpacing, 15);
    EXPECT_EQ(DefaultPrintInfos.TextSpacing, 16);
    EXPECT_FALSE(DefaultPrintInfos.ShowKaraoke);
    EXPECT_TRUE(DefaultPrintInfos.ShowChords);
    EXPECT_TRUE(DefaultPrintInfos.ShowLyrics);
}

}   // namespace
