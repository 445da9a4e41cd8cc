/*
 * Checks the one-line macro code, from text to TMacroObject and back through ToCode, and the
 * colour texts used inside it. Codes in the form ToCode writes must return character for
 * character, while looser input is read by its keys and broken input must still end with a usable
 * object. A copy has to duplicate the items, not share them.
 */
#include "notation/colortext.h"
#include "notation/macro.h"

#include <gtest/gtest.h>

TEST(MacroCode, DefaultHeaderWritesOnlyTheSize)
{
    TMacroObject macro("Fine");
    EXPECT_EQ(macro.ToCode(), "Fine@[m;mw=20;mh=20;]");
    auto text = std::make_unique<TGraficItem>();
    text->Kind = gikText;
    text->Caption = "Fine";
    text->FontName = "Arial";
    macro.Append(std::move(text));
    // The item's position and font height are written though nothing set them; its colour and
    // style are left out because they are still at their defaults.
    EXPECT_EQ(macro.ToCode(), "Fine@[m;mw=20;mh=20;<t;x=0;y=0;ca=Fine;fn=Arial;fh=20;>]");
}

TEST(MacroCode, CodesRoundTripExactly)
{
    // The last code holds extremes: coordinates at both ends of 32 bits, and mc=-2147483643, the
    // signed reading of 0x80000005, which an item colour writes as clWindow.
    const char *codes[] = {
        "Fine@[m;mw=20;mh=20;]",
        "@[m;mw=0;mh=-5;]",
        "Coda@[m;mw=40;mh=30;mm=2;mf=6;mr=1;ml=3;mc=255;mt=1;"
        "<t;x=1;y=-2;ca=Coda;fn=Times New Roman;fh=24;fc=clRed;fs=bi;>"
        "<t;x=0;y=0;ca=;fn=;fh=0;fs=i;>"
        "<l;x=0;y=0;x=40;y=10;lw=2;lc=$00123456;>"
        "<p;x=0;y=0;x=5;y=5;x=10;y=0;>"
        "<r;x=0;y=0;x=10;y=10;lw=0;bc=clBlack;>"
        "<f;x=0;y=0;x=5;y=9;x=9;y=0;lc=clBlue;bc=$00ABCDEF;>"
        "<c;x=0;y=0;x=20;y=20;>"
        "<b;x=0;y=0;x=20;y=20;x=90;y=270;le=arrow;ls=dash;>]",
        "Segno@[m;mw=20;mh=20;mc=-2147483643;<l;x=-2147483648;y=2147483647;x=1;y=1;lc=clWindow;>]",
    };
    for (const char *code : codes) {
        auto macro = TMacroObject::CreateFromCode(code);
        EXPECT_EQ(macro->ToCode(), code);
        EXPECT_EQ(TMacroObject::CreateCopy(*macro)->ToCode(), code);
    }
}

TEST(MacroCode, ReadingFollowsTheKeys)
{
    // Keys and item letters match in either case. The text "yes" does not count as true, and mf=13
    // falls back to 0.
    auto macro = TMacroObject::CreateFromCode(
        "Solid@[m;MW=30;mr=TRUE;mt=yes;mf=13;<R;X=1;y=2;x=3;y=4;bc=clBlack;><b;x=0;y=0;x=9;y=9;x=45;y=180;>"
        "<t;x=5;y=6;ca=a;b;fn=Arial;>]");
    EXPECT_EQ(macro->Name, "Solid");
    EXPECT_EQ(macro->Width, 30);
    EXPECT_TRUE(macro->Mr);
    EXPECT_FALSE(macro->Mt);
    EXPECT_EQ(macro->Function, 0);
    ASSERT_EQ(macro->Count(), 3);
    const TGraficItem *rect = macro->GraficItem(0);
    EXPECT_EQ(rect->Kind, gikRect);
    EXPECT_FALSE(rect->BrushClear);
    EXPECT_EQ(rect->BrushColor, 0);
    EXPECT_EQ(rect->Points[1], (TGraficPoint{3, 4}));
    const TGraficItem *bow = macro->GraficItem(1);
    EXPECT_EQ(bow->Kind, gikBow);
    // A bow's third pair holds two angles, not a point, but is stored in the same array.
    EXPECT_EQ(bow->Points[2], (TGraficPoint{45, 180}));
    EXPECT_EQ(macro->GraficItem(2)->Caption, "a");   // a ";" ends the caption
    EXPECT_EQ(macro->GraficItem(2)->Points[0], (TGraficPoint{5, 6}));
    // Text without the macro mark still gives an object, with no name and no items.
    auto none = TMacroObject::CreateFromCode("just a text");
    EXPECT_EQ(none->Name, "");
    EXPECT_EQ(none->Count(), 0);
}

TEST(MacroCode, CopiesAreDeep)
{
    auto macro = TMacroObject::CreateFromCode("M@[m;mw=20;mh=20;<l;x=0;y=0;x=1;y=1;>]");
    auto copy = TMacroObject::CreateCopy(*macro);
    // Writing through the copy would reach the original if the two shared items.
    copy->GraficItem(0)->Points[0].x = 99;
    EXPECT_EQ(macro->GraficItem(0)->Points[0].x, 0);
}

TEST(MacroCode, MalformedCodeEnds)
{
    struct Case {
        std::string code;
        int items;
    } cases[] = {
        {"@[m;", 0},
        {"@[m;<", 0},
        {"@[m;<x;x=1;>]", 1},                       // unknown prefix: an empty item, the rest is dropped
        {"@[m;<l;x=1;y=1;><x;>]", 2},
        {"@[m;mw", 0},
        {"@[m;a;b;<t;", 0},                         // a one-character token ends the parse
        {"@[m;<l;x=1", 1},
        {"@[m;<l;x=1;>junk<l;>]", 1},
        {"@[m;mw=99999999999;fh=;]", 0},
        {"@[m;mc=nonsense;<r;bc=???;>]", 1},
        {"@[m;;;;;<t;>>>>]", 0},
        {std::string("@[m;<p;") + std::string(400, ';') + "x=1;>]", 1},
    };
    // An item cut off in mid-key still counts, and ToCode must cope with such half-filled items.
    for (const Case &c : cases) {
        auto macro = TMacroObject::CreateFromCode(c.code);
        EXPECT_EQ(macro->Count(), c.items) << c.code;
        EXPECT_NO_THROW(macro->ToCode());
    }
    std::string many = "@[m;<p;";
    // 40 pairs reach the point limit: XCount stops at MaxPoints, and pair 30 is still stored as
    // (30, -30).
    for (int i = 0; i < 40; ++i)
        many += "x=" + std::to_string(i) + ";y=" + std::to_string(-i) + ";";
    many += ">]";
    auto macro = TMacroObject::CreateFromCode(many);
    EXPECT_EQ(macro->GraficItem(0)->XCount, TGraficItem::MaxPoints);
    EXPECT_EQ(macro->GraficItem(0)->Points[30], (TGraficPoint{30, -30}));
}

TEST(ColorText, NamesHexAndNumbers)
{
    // Blue sits in the highest of the three colour bytes, so 0xFF0000 is clBlue. clWindow has the
    // top bit set and is negative as an int32_t.
    std::pair<int32_t, const char *> written[] = {{0xFF0000, "clBlue"},        {0xC0C0C0, "clSilver"},
                                                  {0x000000, "clBlack"},       {0x123456, "$00123456"},
                                                  {int32_t(0x80000005u), "clWindow"}, {0x1FFFFFFF, "clNone"}};
    for (auto [colour, text] : written) {
        EXPECT_EQ(ColorToText(colour), text);
        EXPECT_EQ(TextToColor(text), colour) << text;
    }
    EXPECT_EQ(TextToColor("CLSILVER"), 0xC0C0C0);
    EXPECT_EQ(TextToColor("$ff"), 255);
    EXPECT_EQ(TextToColor("123"), 123);
    EXPECT_EQ(TextToColor("-1"), -1);
    // Nine hex digits and 99999999999 do not fit 32 bits; they give no value rather than a wrapped
    // one.
    for (const char *bad : {"", "$", "xyz", "12a", "$123456789", "99999999999"})
        EXPECT_FALSE(TextToColor(bad).has_value()) << bad;
}
