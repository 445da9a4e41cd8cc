/*
 * Takes macros from the library file into TGraficLibrary groups, through song text entries in
 * binary and text form, and on to drawing surfaces. SampleFile and SampleCodes describe the same
 * two macros, so loading the one must give the other. DrawingMacro feeds both a recording canvas,
 * compared as text, and a bitmap, compared as an image. Unlike the codes, the file form spreads
 * keys over lines and closes its blocks with short end lines, which may be missing.
 */
#include "deffixture.h"

#include "foundation/stream.h"
#include "foundation/woxlist.h"
#include "notation/macro.h"
#include "platform/canvas/recordingcanvas.h"
#include "platform/canvas/surfaces.h"
#include "song/events/counters.h"
#include "support/golden.h"
#include "support/renderfixtures.h"

#include <QImage>

namespace {

// Every item kind, the header keys, blanks, case and empty lines.
const std::vector<std::string> SampleFile = {
    "<!macro version=1!>",
    "ignored before a group",
    "{macrogroup=Signs}",
    "",
    "  [Fine]",
    "    MW=60  ",
    "    mh=30",
    "    mf=9",
    "    mr=true",
    "    mt=1",
    "    <TEXT>",
    "      x=2",
    "      y=4",
    "      ca=Fine, da capo",
    "      fn=Times New Roman",
    "      fh=24",
    "      fc=clMaroon",
    "      fs=bi",
    "    <>",
    "  []",
    "  [Shapes]",
    "    ml=3",
    "    mc=$00FF00FF",
    "    <line> x=0",
    "      x=0",
    "      y=0",
    "      x=40",
    "      y=10",
    "      lw=2",
    "      lc=clBlue",
    "    <>",
    "    <polyline>",
    "      x=0", "y=20", "x=10", "y=30", "x=20", "y=20",
    "      le=arrow",
    "    <>",
    "    <rect>",
    "      x=45", "y=0", "x=60", "y=15",
    "      bc=clYellow",
    "      bs=solid",
    "      lw=0",
    "    <>",
    "    <form>",
    "      x=65", "y=0", "x=75", "y=20", "x=85", "y=0",
    "      bc=$00C0C0C0",
    "    <>",
    "    <circle>",
    "      x=90", "y=0", "x=110", "y=20",
    "    <>",
    "    <bow>",
    "      x=0", "y=-20", "x=30", "y=-5", "x=90", "y=270",
    "    <>",
    "  []",
    "{}",
    "{macrogroup=Empty}",
    "{}",
    " {macrogroup=Indented}",
};

// Expected codes of SampleFile's two macros, in file order. Colours can change form: mc=$00FF00FF
// becomes the decimal 16711935, while the named item colours keep their names. In the file mr=true
// becomes mr=1, but mt=1 leaves no trace here. The form's bc is absent as well, since without
// bs=solid it stays unfilled.
const char *const SampleCodes[] = {
    "Fine@[m;mw=60;mh=30;mf=9;mr=1;<t;x=2;y=4;ca=Fine, da capo;fn=Times New Roman;fh=24;fc=clMaroon;fs=bi;>]",
    "Shapes@[m;mw=20;mh=20;ml=3;mc=16711935;<l;x=0;y=0;x=40;y=10;lw=2;lc=clBlue;>"
    "<p;x=0;y=20;x=10;y=30;x=20;y=20;le=arrow;><r;x=45;y=0;x=60;y=15;lw=0;bc=clYellow;>"
    "<f;x=65;y=0;x=75;y=20;x=85;y=0;><c;x=90;y=0;x=110;y=20;><b;x=0;y=-20;x=30;y=-5;x=90;y=270;>]",
};

// A macro with every kind of item, filled and not, for the drawings.
std::unique_ptr<TMacroObject> DrawingMacro()
{
    // In a code, bc= both sets the colour and fills, so the rectangle and the form are solid here,
    // while the circle and the bows are not.
    return TMacroObject::CreateFromCode(
        "Sample@[m;mw=120;mh=40;"
        "<t;x=0;y=22;ca=Fine;fn=Arial;fh=14;fs=b;>"
        "<l;x=0;y=0;x=40;y=10;lw=2;lc=clBlue;>"
        "<p;x=0;y=14;x=10;y=20;x=20;y=14;x=30;y=20;>"
        "<r;x=45;y=0;x=60;y=15;lw=0;bc=clYellow;>"
        "<f;x=65;y=0;x=75;y=20;x=85;y=0;lc=clGreen;bc=$00C0C0C0;>"
        "<c;x=90;y=0;x=110;y=20;lw=3;lc=clRed;>"
        "<b;x=45;y=20;x=85;y=40;x=90;y=270;>"
        "<b;x=90;y=22;x=110;y=40;x=0;y=180;lc=clPurple;>]");
}

}  // namespace

using MacroLibrary = DataFolderTest;

TEST_F(MacroLibrary, TheFileGivesGroupsOfMacrosWithTheirItems)
{
    Write("Macros.ini", SampleFile);
    ASSERT_TRUE(IsMacroFile(PathOf("Macros.ini")));
    std::unique_ptr<TGraficLibrary> library;
    LoadGraficLibrary(PathOf("Macros.ini"), library);
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->FileName, PathOf("Macros.ini"));
    // The indented group header at the end of the sample opens no group, so two remain: Signs with
    // two macros and Empty with none.
    ASSERT_EQ(library->Count(), 2);
    EXPECT_EQ(library->Group(0)->Name, "Signs");
    EXPECT_EQ(library->Group(1)->Count(), 0);
    ASSERT_EQ(library->Group(0)->Count(), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(library->GetMacro(0, i)->ToCode(), SampleCodes[i]);
    // "bc=" in the file sets the colour only; "bs=solid" fills.
    const TGraficItem &form = *library->GetMacro(0, 1)->GraficItem(3);
    EXPECT_TRUE(form.BrushClear);
    EXPECT_EQ(form.BrushColor, 0xC0C0C0);
    // Past the end, negative, in a missing group or in an empty one: bad indexes give nullptr
    // instead of an error.
    for (auto [group, index] : {std::pair{0, 2}, {0, -1}, {2, 0}, {-1, 0}, {1, 0}})
        EXPECT_EQ(library->GetMacro(group, index), nullptr);
    EXPECT_TRUE(DefinitionWarnings().empty());
}

TEST_F(MacroLibrary, OnlyAMacroFileLoadsAndLoadingAgainRefills)
{
    std::unique_ptr<TGraficLibrary> library;
    // A missing file leaves the pointer null; no empty library is made.
    LoadGraficLibrary(PathOf("Macros.ini"), library);   // missing
    EXPECT_EQ(library, nullptr);
    Write("Macros.ini", SampleFile);
    LoadGraficLibrary(PathOf("Macros.ini"), library);
    Write("Other.ini", {"[not a macro file]", "{macrogroup=A}", "{}"});
    LoadGraficLibrary(PathOf("Other.ini"), library);
    EXPECT_EQ(library->Count(), 2);   // a foreign file leaves the library as it was
    // Version 2 is accepted. The count of one afterwards shows that a reload drops the earlier
    // groups.
    Write("Macros.ini", {"<!macro version=2!>", "{macrogroup=Only}", "[One]", "[]", "{}"});
    LoadGraficLibrary(PathOf("Macros.ini"), library);
    ASSERT_EQ(library->Count(), 1);
    EXPECT_EQ(library->GetMacro(0, 0)->ToCode(), "One@[m;mw=20;mh=20;]");
}

TEST(MacroSongForms, MacrosTravelInTextEntriesThroughBothSongForms)
{
    for (const char *code : SampleCodes) {
        auto entry = TStrCounter::CreateText(480, code, 0, 0, false);
        // UpdateMacro turns the entry's text into Macro. The entries read back below get no such
        // call, so reading has to build the macro by itself.
        entry->UpdateMacro();
        ASSERT_NE(entry->Macro, nullptr);

        TMemoryStream stream;
        {
            ValueWriter writer(stream);
            entry->WriteTo(writer);
        }
        TMemoryStream input(stream.Bytes());
        ValueReader reader(input);
        auto fromBinary = TStrCounter::CreateFromReader(reader);
        ASSERT_NE(fromBinary->Macro, nullptr);
        EXPECT_EQ(fromBinary->Macro->ToCode(), code);

        std::vector<std::string> lines;
        entry->WriteText(lines, " ", false);
        auto fromText = TStrCounter::CreateText(0, "", 0, 0, false);
        int index = 0;
        // WriteText may use a one-line or a block form. The first line tells which, and ReadText
        // needs the matching end text and flag.
        const bool single = lines[0].find("<StrMsg=") != std::string::npos;
        fromText->ReadText(lines, index, single ? "/>" : "</StrMsg>", single, false);
        ASSERT_NE(fromText->Macro, nullptr);
        EXPECT_EQ(fromText->Macro->ToCode(), code);
    }
}

TEST(MacroDrawing, EveryItemKindThroughTheRecordingSurface)
{
    auto macro = DrawingMacro();
    TRecording_Canvas canvas;
    canvas.Note("plain at (10, 60), scale 1");
    macro->Draw(canvas, 10, false, 1.0, 60);
    canvas.Note("selected at (20, 150), scale 1.5");
    macro->Draw(canvas, 20, true, 1.5, 150);
    EXPECT_TRUE(MatchesGoldenText(canvas.Text(), SONAVIA_TEST_DATA "/macro_items.txt"));
}

TEST(MacroDrawing, BowRaysPointByTheirAngles)
{
    // The start ray of a bow in a 40 x 40 box around (20, 20): 0 up, 90
    // left, 180 down, 270 right, each 10 units from the centre.
    const std::pair<int, TPoint> cases[] = {{0, {20, -30}},  {45, {13, -27}}, {90, {10, -20}}, {135, {13, -13}},
                                            {180, {20, -10}}, {270, {30, -20}}, {360, {20, -30}}, {400, {20, -30}}};
    // The centre lands at (20, -20), as item y points up and canvas y down. An angle a gives x =
    // 20 - 10 sin a and y = -20 - 10 cos a, rounded: 45 gives (12.9, -27.1), so (13, -27). 400
    // gives the same point as 360, not the one for 40.
    for (auto [angle, expected] : cases) {
        TGraficItem bow;
        bow.Kind = gikBow;
        bow.Points[1] = {40, 40};
        bow.Points[2] = {angle, 0};
        TRecording_Canvas canvas;
        bow.Draw(canvas, 0, false, 1.0, 0);
        ASSERT_EQ(canvas.Operations().size(), 1u);
        const std::string from = " from=" + std::to_string(expected.X) + "," + std::to_string(expected.Y) + " ";
        EXPECT_NE(canvas.Operations()[0].Line.find(from), std::string::npos) << angle << ": " << canvas.Text();
    }
}

TEST(MacroDrawing, ThePictureOfEveryItemKind)
{
    ASSERT_TRUE(RegisterTestFonts());
    QImage image = ImageAtDpi(200, 160, 96);
    {
        TBitmap_Canvas canvas(&image);
        auto macro = DrawingMacro();
        macro->Draw(canvas, 10, false, 1.0, 60);
        // Item y goes up from the given base. The first drawing's points span y 60 - 40 = 20 to
        // 60, this one's 150 - 1.5 * 40 = 90 to 150, so the two keep apart. Its rightmost point is
        // at 20 + 1.5 * 110 = 185 of 200 pixels.
        macro->Draw(canvas, 20, true, 1.5, 150);
        canvas.EndPaint();
    }
    EXPECT_TRUE(MatchesGoldenImage(image, SONAVIA_TEST_DATA "/macro_items.png"));
}

TEST_F(MacroLibrary, MissingClosingLinesEndTheirBlocksWithAWarning)
{
    Write("Macros.ini", {"<!macro version=1!>", "{macrogroup=A}", "[One]", "<line>", "x=1", "y=1",
                         "<rect>", "x=2", "[Two]", "mw=5", "{macrogroup=B}", "[Three]", "[]", "{}"});
    std::unique_ptr<TGraficLibrary> library;
    LoadGraficLibrary(PathOf("Macros.ini"), library);
    ASSERT_EQ(library->Count(), 2);
    EXPECT_EQ(library->Group(0)->Count(), 2);
    // Items cut short are kept, and both of their points are written, with 0 for the coordinates
    // that were not given.
    EXPECT_EQ(library->GetMacro(0, 0)->ToCode(), "One@[m;mw=20;mh=20;<l;x=1;y=1;x=0;y=0;><r;x=2;y=0;x=0;y=0;>]");
    EXPECT_EQ(library->GetMacro(0, 1)->Width, 5);
    EXPECT_EQ(library->GetMacro(1, 0)->Name, "Three");
    EXPECT_EQ(WarnedLines(), (std::vector<int>{7, 9, 11}));
}
