/*
 * Checks how ApplyScoreDefaultSettings turns the settings store into a page setup and the print
 * data of one section. The function reads its input from the globals SettingsFile and
 * TextFontName, so each test prepares those first, then calls it and compares both output objects.
 * One test leaves the store as the fixture provides it and expects the defaults, which must also
 * be written back; the other stores values first and expects them converted.
 */
#include "layout/scoredefaults.h"
#include "layouttestutil.h"

#include "foundation/settingsids.h"

#include <gtest/gtest.h>

using ScoreDefaults = FreshSettings;

TEST_F(ScoreDefaults, AFreshStoreGivesTheDefaults)
{
    // TextFontName is a global that supplies both MFonts and MTFontName below. It is put back
    // right after the call, before the first check, so the checks cannot disturb the restoring.
    const std::string saved = TextFontName;
    TextFontName = "Times New Roman";
    TScorePageSetup page;
    TPrintSectionData s("Main");
    ApplyScoreDefaultSettings(1.0, page, s);
    TextFontName = saved;

    EXPECT_EQ(page.TM, 236);
    EXPECT_EQ(page.BM, 236);
    EXPECT_EQ(page.RM, 236);
    EXPECT_EQ(page.LM, 354);   // the catalogue's choice for the left margin
    EXPECT_TRUE(page.Portrait);
    EXPECT_EQ(page.PT, 2);
    EXPECT_EQ(page.Layout, 1);

    // The labels of the array entries count from one while the indexes count from zero, so
    // "SLHighArray5" is SLHighArray[4].
    struct IntCase { const char *what; int32_t actual, expected; };
    const IntCase ints[] = {
        {"FirstHH", s.FirstHH, 590},   {"NextHH", s.NextHH, 236},       {"FoodHigh", s.FoodHigh, 236},
        {"yToNextSys", s.yToNextSys, 100}, {"SpaceTop", s.SpaceTop, 0},  {"SpaceBottom", s.SpaceBottom, 0},
        {"BarsPLine", s.BarsPLine, 4}, {"TitelAllign", s.TitelAllign, 1}, {"NumTyp", s.NumTyp, 1},
        {"NoteBest", s.NoteBest, 1},   {"NoteMin", s.NoteMin, 2},        {"NotSpace", s.NotSpace, 1},
        {"Aufte", s.Aufte, 2},         {"Schlusse", s.Schlusse, 2},      {"MTHigh", s.MTHigh, 168},
        {"CHigh", s.CHigh, 42},        {"KHigh", s.KHigh, 72},           {"TNrHigh", s.TNrHigh, 28},
        {"PNHigh", s.PNHigh, 36},      {"TkNHigh", s.TkNHigh, 36},       {"FSetHigh", s.FSetHigh, 24},
        {"TABHigh", s.TABHigh, 24},    {"SLHighArray5", s.SLHighArray[4], 30},
        {"SLFactorArray1", s.SLFactorArray[0], 100}, {"HarmCBDistance", s.HarmCBDistance, 0},
    };
    for (const IntCase &c : ints)
        EXPECT_EQ(c.actual, c.expected) << c.what;

    // One wrong flag is enough to fail a joined check: a false one in the && chain or a true one
    // in the || chains. The failure does not name the flag.
    EXPECT_TRUE(s.FreeLDiv && s.Schlussl && s.NEasy && s.NEasy_Half && s.NEasy_P4B && s.GroupAllways);
    EXPECT_FALSE(s.NEasy_P4O || s.NEasy_4M || s.NEasy_8M || s.NGroup_2B || s.NBInMid || s.NBInStart);
    EXPECT_FALSE(s.TFirstPage || s.TNextPage || s.TAllways || s.NumFrame || s.EndRound || s.StartOpen);
    EXPECT_TRUE(s.NGroup && s.NBInBeam && s.SwingOn && s.EndAllays);   // the catalogue's choices
    EXPECT_EQ(s.PageString, "Seite");
    EXPECT_EQ(s.Ti1, "Noname");
    EXPECT_EQ(s.TeL2, "Tempo:");
    EXPECT_EQ(s.TeR1, "Words and Music by");
    EXPECT_EQ(s.Fooder, "Printed by Sonavia");
    EXPECT_EQ(s.MFonts, "Times New Roman");
    EXPECT_EQ(s.MTFontName, "Times New Roman");
    EXPECT_EQ(s.CFontName, "Vanto5a Chords");
    EXPECT_EQ(s.HarmFontName, "Vanto6 Harmonika");
    EXPECT_EQ(s.MHEFontName, "Vanto6 Veldo");
    EXPECT_EQ(s.TABFontName, "Arial");
    EXPECT_EQ(s.SLIsSetArray, (std::array<bool, 5>{true, false, false, false, false}));
    EXPECT_DOUBLE_EQ(s.NotSize, 1.0);
    EXPECT_DOUBLE_EQ(s.LineW, 1.5);
    EXPECT_DOUBLE_EQ(s.NeckLW, 2.0);
    EXPECT_DOUBLE_EQ(s.BarLW, 3.0);
    EXPECT_DOUBLE_EQ(s.BeamH, 10.0);
    EXPECT_DOUBLE_EQ(s.PressH, 7.0);
    // Every read stored its default.
    EXPECT_EQ(SettingsFile->GetInteger(sidBarsPerLine, -1), 4);
    // The fallback "?" differs from the default, so "Seite" can only come from an entry that the
    // call stored.
    EXPECT_EQ(SettingsFile->GetString(sidPageWord, "?"), "Seite");
}

TEST_F(ScoreDefaults, SettingsAreConverted)
{
    // The language letter has to be stored before the call, which picks the page word by it:
    // "Page" here, "Seite" in the fresh store. The chosen word is stored as well.
    SettingsFile->SetString(sidLanguageLetter, "e");
    SettingsFile->SetInteger(sidNoteBest, 4);
    // NoteMin does not share NoteBest's conversion: a stored 2 becomes 3 here, while NoteBest
    // turns a stored 4 into 3.
    SettingsFile->SetInteger(sidNoteMin, 2);
    SettingsFile->SetInteger(sidBarNumberType, 7);
    SettingsFile->SetInteger(sidSpacingStyle, 5);
    SettingsFile->SetBoolean(LyricLineSetId(3), true);
    SettingsFile->SetInteger(sidLyricFont3 + 1, 45);
    SettingsFile->SetBoolean(sidLyricFont3 + 3, true);
    SettingsFile->SetInteger(sidLyricFont3 + 6, 80);
    TScorePageSetup page;
    TPrintSectionData s("Main");
    ApplyScoreDefaultSettings(1.3, page, s);
    EXPECT_EQ(s.PageString, "Page");
    EXPECT_EQ(SettingsFile->GetString(sidPageWord, "?"), "Page");
    EXPECT_EQ(s.NoteBest, 3);
    EXPECT_EQ(s.NoteMin, 3);
    EXPECT_EQ(s.NumTyp, 3);
    EXPECT_EQ(s.NotSpace, 1);
    EXPECT_TRUE(s.SLIsSetArray[2]);
    EXPECT_EQ(s.SLHighArray[2], 45);
    EXPECT_EQ(s.SLStyleArray[2], 2);
    EXPECT_EQ(s.SLFactorArray[2], 80);
    EXPECT_DOUBLE_EQ(s.NotSize, 1.3);

    // The stored layout counts from one: 1, 2 and 3 become 0, 1 and 2. A stored 0 does not become
    // -1 but gives 2 as well.
    for (auto [stored, layout] : {std::pair{1, 0}, std::pair{2, 1}, std::pair{3, 2}, std::pair{0, 2}}) {
        SettingsFile->SetInteger(sidPageLayout, stored);
        ApplyScoreDefaultSettings(1.0, page, s);
        EXPECT_EQ(page.Layout, layout) << stored;
    }
}
