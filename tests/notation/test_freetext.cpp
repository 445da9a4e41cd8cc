/*
 * Checks how free text presets travel between objects, the INI file and the coded text that
 * carries a font code. The list tests save and load through a temporary data folder and compare
 * whole files line by line; the object tests feed single lines or coded strings to one preset.
 * Font sizes depend on a process-wide decimal separator, which the fixture fixes before each list
 * test and resets afterwards.
 */
#include "deffixture.h"

#include "foundation/textfuncs.h"
#include "notation/freetext.h"

// Holds the decimal separator at a point so that the expected file texts do not depend on the
// machine's locale.
class FreeTextPresets : public DataFolderTest {
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        SetLocaleDecimalSeparator('.');
    }
    // The setting outlives a test, so without this reset the comma chosen below would reach
    // whatever runs next in the process.
    void TearDown() override { SetLocaleDecimalSeparator(0); }
};

TEST_F(FreeTextPresets, AMissingFileGivesFineAndStaysEmptyWithoutChanges)
{
    std::unique_ptr<TFreeTextPresetList> list;
    LoadFreeTextPresets(PathOf("FreeTrackText.ini"), list);
    ASSERT_EQ(list->Count(), 1);
    EXPECT_EQ(list->Preset(0)->Name, "Fine");
    EXPECT_EQ(list->Preset(0)->Text, "Fine");
    EXPECT_EQ(Read("FreeTrackText.ini"), std::vector<std::string>{});
    // Loading the built-in preset must not mark the list as modified, so passing the flag as it
    // stands after loading writes nothing.
    SaveFreeTextPresets(PathOf("FreeTrackText.ini"), list.get(), FreeTextPresetsModified);
    EXPECT_EQ(Read("FreeTrackText.ini"), std::vector<std::string>{});
}

TEST_F(FreeTextPresets, SectionsWriteOnlyWhatDiffersAndReadBack)
{
    TFreeTextPresetList list;
    // This preset keeps every default. It shows the minimum of a section: font name, size and
    // colour are written even when unchanged, but Text is left out because it equals the name.
    auto plain = std::make_unique<TFreeTextObject>("Fine");
    auto styled = std::make_unique<TFreeTextObject>("D.C. al Fine");
    styled->Text = "Da capo";
    styled->FontName = "Arial";
    styled->FontSize = 12.5;
    styled->FontColor = 255;
    styled->FontStyle = ftBold | ftUnderline;
    styled->FontOrientation = 2;
    styled->FrameOn = true;
    styled->FrameWidth = 3;
    styled->FrameColor = 0x808080;
    styled->TextFunction = 9;
    list.Add(std::move(plain));
    list.Add(std::move(styled));
    Write("FreeTrackText.ini", {});
    SaveFreeTextPresets(PathOf("FreeTrackText.ini"), &list, false);
    EXPECT_EQ(Read("FreeTrackText.ini"), std::vector<std::string>{});   // not modified: not written
    SaveFreeTextPresets(PathOf("FreeTrackText.ini"), &list, true);
    // The colour 0x808080 appears in decimal as 8421504, and the two style bits become one line
    // each. A blank line closes each section, the last one too.
    const std::vector<std::string> expected = {
        "[Fine]", "FontName=Times New Roman", "FontSize=20.0", "FontColor=0", "",
        "[D.C. al Fine]", "Text=Da capo", "FontName=Arial", "FontSize=12.5", "FontColor=255", "FontBold=1",
        "FontUnderlined=1", "FontOrientation=2", "FrameOn=1", "FrameWidth=3", "FrameColor=8421504",
        "TextFunction=9", ""};
    EXPECT_EQ(Read("FreeTrackText.ini"), expected);

    std::unique_ptr<TFreeTextPresetList> loaded;
    LoadFreeTextPresets(PathOf("FreeTrackText.ini"), loaded);
    ASSERT_EQ(loaded->Count(), 2);
    EXPECT_EQ(loaded->Preset(0)->Text, "Fine");
    const TFreeTextObject &read = *loaded->Preset(1);
    EXPECT_EQ(read.Text, "Da capo");
    EXPECT_EQ(read.FontSize, 12.5);
    EXPECT_EQ(read.FontStyle, ftBold | ftUnderline);
    EXPECT_TRUE(read.FrameOn);
    EXPECT_EQ(read.FrameWidth, 3);
    EXPECT_EQ(read.TextFunction, 9);
    // Saving the loaded list must give the same lines, so nothing is lost or added on the way
    // through the objects.
    SaveFreeTextPresets(PathOf("FreeTrackText.ini"), loaded.get(), true);
    EXPECT_EQ(Read("FreeTrackText.ini"), expected);

    // A comma locale writes a comma; either separator reads back.
    SetLocaleDecimalSeparator(',');
    SaveFreeTextPresets(PathOf("FreeTrackText.ini"), loaded.get(), true);
    // Index 8 is the size in the second section: five lines belong to "Fine", then come the
    // header, Text and FontName.
    EXPECT_EQ(Read("FreeTrackText.ini")[8], "FontSize=12,5");
    LoadFreeTextPresets(PathOf("FreeTrackText.ini"), loaded);
    EXPECT_EQ(loaded->Preset(1)->FontSize, 12.5);
}

TEST(FreeTextObject, IniLinesTakeTheFirstKeyTheyHold)
{
    TFreeTextObject preset("x");
    // The lines act on one object in this order, so the order matters: italic is set first and
    // then lost to FontBold, while FontUnderlined adds to bold. Orientation 7, colour "abc" and
    // FrameOn=2 leave the defaults, and Text is split at its first equals sign only.
    for (const char *line : {"FontItaly=1", "FontBold=1", "FontUnderlined=1", "FontOrientation=7", "Text=a=b",
                             "FontColor=abc", "FrameOn=2", "FontSize=9,5"})
        preset.ReadIniLine(line);
    EXPECT_EQ(preset.FontStyle, ftBold | ftUnderline);   // bold replaces what came before
    EXPECT_EQ(preset.FontOrientation, 0);
    EXPECT_EQ(preset.Text, "a=b");
    EXPECT_EQ(preset.FontColor, 0);
    EXPECT_FALSE(preset.FrameOn);
    EXPECT_EQ(preset.FontSize, 9.5);
}

TEST(FreeTextObject, CodedTextCarriesTheFontCode)
{
    TFreeTextObject preset("Fine");
    preset.FontName = "Arial";
    preset.FontSize = 13.5;   // rounds half to even
    preset.FontStyle = ftItalic | ftUnderline;
    preset.FrameOn = true;
    preset.FontOrientation = 1;
    preset.BuildCodedText();
    // The size byte is one more than the rounded size: 13.5 becomes 14 and is stored as 15. The
    // font name stays a separate literal because its A is a hex digit and would be swallowed by an
    // escape right before it.
    EXPECT_EQ(preset.CodedText, std::string("Fine@F\x02\x01") + char(4 + 8 + 16 + 1) + char(15) + "Arial");
    TFreeTextObject parsed("");
    parsed.CodedText = preset.CodedText;
    parsed.ParseCodedText();
    EXPECT_EQ(parsed.Name, "Fine");
    EXPECT_EQ(parsed.Text, "Fine");
    EXPECT_EQ(parsed.FontName, "Arial");
    // The fraction does not survive the code, so 14 comes back rather than 13.5.
    EXPECT_EQ(parsed.FontSize, 14.0);
    EXPECT_EQ(parsed.FontStyle, ftItalic | ftUnderline);
    EXPECT_TRUE(parsed.FrameOn);
    EXPECT_EQ(parsed.FontOrientation, 1);
    TFreeTextObject shortCode("keep");
    // The code breaks off after one byte, and such a text must leave the preset untouched, name
    // included.
    shortCode.CodedText = "ab@F\x01";
    shortCode.ParseCodedText();
    EXPECT_EQ(shortCode.Name, "keep");
}
