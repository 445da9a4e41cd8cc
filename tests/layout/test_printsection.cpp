/*
 * Checks how the settings of a print section are written as text lines and as bytes, how they come
 * back, and what the section works out from them. Most round trips start from a section whose
 * values differ from the defaults, pass it through one of the two forms and compare the text of
 * the result with the text of the source. The binary form holds less than the text form, so a
 * helper first brings the source to what a binary reader would produce. Two stored text files
 * serve as fixed references for key names and order. The program-wide TextFontName is shared state
 * that has to be put back after use.
 */
#include "layout/printsection.h"
#include "layouttestutil.h"

#include "foundation/errors.h"
#include "foundation/fontsetting.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

std::unique_ptr<TPrintSectionData> DefaultSection()
{
    // The order matters to callers: the defaults are set first and the section then gets an empty
    // track list, ready for tracks to be added.
    auto s = std::make_unique<TPrintSectionData>("x");
    s->SetDefaults();
    s->PrintTrackList = std::make_unique<TPrintTrackList>();
    return s;
}

// Every stored value away from its default; the binary form holds all of it.
std::unique_ptr<TPrintSectionData> FilledSection()
{
    auto s = DefaultSection();
    s->Name = "Solo";
    s->PartNr = 3;
    s->Ti1 = "Title";
    s->TeL1 = "Tempo 120";
    s->TeL2 = "";
    s->TeR1 = "Music: 'me'";
    s->TeR2 = "Arr.";
    s->Ti2 = "Sub";
    s->Ti3 = "Third";
    s->TiNext = "&ct&tNext";
    s->TitelAllign = 2;
    s->xFirstS = 120;
    s->xNextPageS = 80;
    s->FirstHH = 600;
    s->NextHH = 200;
    s->FoodHigh = 180;
    s->Fooder = "&rb&tFoot";
    s->PageString = "Blatt";   // a word of the user's own: written and read as it is
    s->PageNumOn = true;
    s->SpaceTop = 100;
    s->SpaceBottom = 90;
    s->NotSize = 1.5;
    s->NotSpace = 3;
    s->yToNextSys = 150;   // stored as 60: 60 + round(60 x 1.5)
    s->FreeLDiv = true;
    s->BarsPLine = 6;
    s->NumTyp = 2;
    s->NumFrame = true;
    s->MFonts = "Liberation Serif";
    s->MFontStyle = fsBold;
    s->MTStyle = fsItalic;
    s->MTHigh = 200;
    s->CFontName = "Vanto6";
    s->TkNStyle = fsUnderline | fsStrikeOut;
    // The five lyric lines get equal values because the binary form keeps one font, style and
    // height for them. Different values here would not survive a binary round trip.
    s->SLFontNameArray = {"Times", "Times", "Times", "Times", "Times"};
    s->SLStyleArray = {fsBold, fsBold, fsBold, fsBold, fsBold};
    s->SLHighArray = {33, 33, 33, 33, 33};
    s->FTkTHigh = 40;
    s->FSetStyle = fsBold;
    s->HarmFontName = "Accordion";
    s->TABHigh = 30;
    s->TABStyle = fsItalic;
    s->TeL1WOXF = s->TeL2WOXF = true;
    s->SwingOn = true;
    s->SwingTyp = 2;
    s->NoteMin = 3;
    s->NoteBest = 0;
    s->Auft = true;
    s->Aufte = 1;
    s->Auftn = 3;
    s->Schluss = true;
    s->Schlusse = 3;
    s->Schlussn = 1;
    s->Schlussl = s->TFirstPage = s->TNextPage = s->TAllways = s->FirstEmpty = true;
    s->EndRound = s->EndAllays = s->StartOpen = s->GroupAllways = true;
    s->NEasy = s->NEasy_Half = s->NEasy_P4B = s->NEasy_P4O = s->NEasy_4M = s->NEasy_8M = true;
    s->NGroup = s->NGroup_2B = s->NBInBeam = s->NBInMid = s->NBInStart = s->NSplit3 = s->NDouble = true;
    s->AllaBreveOn = true;
    s->AllaBreve = 1;
    s->LineW = 1.25;
    s->NeckLW = 2.5;
    s->BarLW = 4;
    s->BeamH = 12;
    s->PressH = 6.5;
    // Staff type 1 with these distances has a height of 90 + 140 + 145 = 375, the figure the round
    // trip test later puts into a copy.
    auto track = std::make_unique<TPrintTrackObject>(nullptr, 1, 90, 140, 145, 132, 79);
    track->TrackNr = 2;
    track->TrackTitle = "Piano";
    s->PrintTrackList->Add(std::move(track));
    return s;
}

Lines TextOf(const TPrintSectionData &s)
{
    // WriteText writes the contents without the surrounding tags, so they are added here. Index 0
    // is therefore the opening tag and index 1 the first line the section writes.
    Lines lines = {"<PrintSectionList>"};
    s.WriteText(lines, " ");
    lines.push_back("</PrintSectionList>");
    return lines;
}

std::unique_ptr<TPrintSectionData> SectionFromText(const Lines &lines)
{
    // Keys at their default are left out of the text, so the section that reads it must start from
    // the defaults. The index has to end on the closing tag, which is the last line.
    auto s = DefaultSection();
    int index = 0;
    s->ReadText(lines, index, "</PrintSectionList>");
    EXPECT_EQ(index, int(lines.size()) - 1);
    return s;
}

// The text form with the values the binary form does not keep set as its reader sets them.
Lines BinaryView(const TPrintSectionData &source)
{
    auto s = TPrintSectionData::CreateCopy(source);
    for (size_t i = 1; i < 5; ++i) {
        s->SLFontNameArray[i] = s->SLFontNameArray[0];
        s->SLStyleArray[i] = s->SLStyleArray[0];
        s->SLHighArray[i] = s->SLHighArray[0];
        s->SLFactorArray[i] = 100;
        s->SLIsSetArray[i] = false;
    }
    s->SLFactorArray[0] = 100;
    s->SLIsSetArray[0] = true;
    s->HarmCBDistance = 0;
    // CreateCopy leaves TrackH at 0, while a binary reader works the height out again. The heights
    // are taken from the source so that the two texts can match.
    for (int i = 0; i < s->PrintTrackList->Count(); ++i)
        s->PrintTrackList->Track(i)->TrackH = source.PrintTrackList->Track(i)->TrackH;
    return TextOf(*s);
}

}  // namespace

TEST(PrintSection, DefaultsWriteOnlyTheFontNames)
{
    const Lines text = TextOf(*DefaultSection());
    // GroupAllways is written even when off: reading keeps the value the
    // section had before, which may be on.
    EXPECT_EQ(text[1], " GroupAllways=FALSE");
    // The text section begins right after the one flag, so a default section writes no other
    // setting before it.
    EXPECT_EQ(text[2], " [TextSectionStart]");
    EXPECT_TRUE(MatchesLayoutGolden(text, "printsection-defaults.txt"));
}

TEST(PrintSection, AFilledSectionWritesItsKeysInOrder)
{
    auto s = FilledSection();
    // These three settings are lost in the binary form, so FilledSection leaves them alone. They
    // are set here to get their keys into the reference text.
    s->SLIsSetArray = {true, false, true, false, false};
    s->SLFactorArray = {100, 100, 80, 100, 100};
    s->HarmCBDistance = 12;
    EXPECT_TRUE(MatchesLayoutGolden(TextOf(*s), "printsection.txt"));
}

TEST(PrintSection, TextAndBinaryFormsRoundTrip)
{
    auto s = FilledSection();
    s->SLIsSetArray = {true, false, true, false, true};
    s->SLStyleArray[2] = fsBold | fsItalic;
    s->HarmCBDistance = 12;
    const Lines text = TextOf(*s);
    const auto fromText = SectionFromText(text);
    EXPECT_EQ(TextOf(*fromText), text);
    EXPECT_EQ(fromText->SLStyleArray[2], fsBold | fsItalic);
    EXPECT_EQ(fromText->TABHigh, 30);
    EXPECT_EQ(fromText->TABStyle, fsItalic);
    auto copy = TPrintSectionData::CreateCopy(*s);
    EXPECT_EQ(copy->PrintTrackList->Track(0)->TrackH, 0);   // until the next layout
    // A copy does not carry the height over. With 90 + 140 + 145 = 375 filled in, its text equals
    // the source's again.
    copy->PrintTrackList->Track(0)->TrackH = 375;
    EXPECT_EQ(TextOf(*copy), text);

    const auto bytes = Bytes(*s);
    bool atEnd = false;
    const auto back = ReadFromBytes<TPrintSectionData>(bytes, &atEnd);
    EXPECT_TRUE(atEnd);
    // Writing the result again must give the same bytes. The text comparison then uses BinaryView,
    // since a direct comparison with the source would fail on the settings the bytes do not hold.
    EXPECT_EQ(Bytes(*back), bytes);
    EXPECT_EQ(TextOf(*back), BinaryView(*s));
    EXPECT_EQ(back->yToNextSys, 150);
}

TEST(PrintSection, TheSystemDistanceIsStoredAsNearlyAsIntegersAllow)
{
    struct Case { double noteSize; int32_t value; int32_t read; };
    // The stored number d stands for d + round(d x NotSize). At size 2.0 that is 3d: 99 is stored
    // as 33 and comes back whole, while 100 also becomes 33 and reads as 99. At size 0.5, 7 is
    // stored as 5, and 5 + round(2.5) gives 7 because the half rounds to the even number.
    for (Case c : {Case{2.0, 99, 99}, Case{2.0, 100, 99}, Case{1.0, 100, 100}, Case{0.5, 7, 7}}) {
        auto s = DefaultSection();
        s->NotSize = c.noteSize;
        s->yToNextSys = c.value;
        EXPECT_EQ(ReadFromBytes<TPrintSectionData>(Bytes(*s))->yToNextSys, c.read) << c.noteSize << " " << c.value;
    }
    auto negative = DefaultSection();
    // At -1.0 the factor 1 + NotSize is 0, so no stored number could express the distance. The
    // round trip must throw instead of dividing by it.
    negative->NotSize = -1.0;
    EXPECT_THROW(ReadFromBytes<TPrintSectionData>(Bytes(*negative)), ERangeError) << "no note size below 0";
}

TEST(PrintSection, OldBinaryVersionsResetTheDistances)
{
    for (uint8_t version : {0, 1, 2}) {
        TFileFormat format;
        // Entry 25 selects the section's record version, and the same format must serve for
        // writing and reading. Below version 2 the top and bottom space come back as 212 and 188
        // instead of 100 and 90; version 0 also loses SwingTyp.
        format.Versions[25] = version;
        auto s = FilledSection();
        const auto back = ReadFromBytes<TPrintSectionData>(Bytes(*s, format), nullptr, format);
        EXPECT_EQ(back->SpaceTop, version < 2 ? 212 : 100) << int(version);
        EXPECT_EQ(back->SpaceBottom, version < 2 ? 188 : 90) << int(version);
        EXPECT_EQ(back->SwingTyp, version > 0 ? 2 : 0) << int(version);
    }
}

TEST(PrintSection, AllaBreveReadsItsKind)
{
    struct Case { const char *line; bool wasOn; bool on; uint8_t kind; };
    // Kinds 0 and 1 switch AllaBreveOn on. A kind such as 5 is stored but leaves the switch as it
    // was, hence the two cases with different start states.
    for (Case c : {Case{"AllaBreve=1", false, true, 1}, Case{"AllaBreve=0", false, true, 0},
                   Case{"AllaBreve=5", false, false, 5}, Case{"AllaBreve=5", true, true, 5}}) {
        auto s = DefaultSection();
        s->AllaBreveOn = c.wasOn;
        s->ReadSettingLine(c.line);
        EXPECT_EQ(s->AllaBreveOn, c.on) << c.line;
        EXPECT_EQ(s->AllaBreve, c.kind) << c.line;
    }
    auto s = DefaultSection();
    EXPECT_THROW(s->ReadSettingLine("AllaBreve=256"), ERangeError);
    EXPECT_THROW(s->ReadSettingLine("AllaBreve=-1"), ERangeError);
    // Cut to a byte, 258 would turn into 2, a value that looks valid, so the reader has to refuse
    // it. A text that is no number, as in SpaceTop=abc below, reads as 0 without an error.
    EXPECT_THROW(s->ReadSettingLine("NumTyp=258"), ERangeError) << "no byte";
    s->ReadSettingLine("NumDown=7");
    s->ReadSettingLine("SpaceTop=abc");
    EXPECT_EQ(s->SpaceTop, 0);

    for (auto [on, kind, code] : {std::tuple{false, 1, 8}, std::tuple{true, 1, 2}, std::tuple{true, 0, 1}}) {
        auto a = DefaultSection();
        a->AllaBreveOn = on;
        a->AllaBreve = uint8_t(kind);
        const auto back = ReadFromBytes<TPrintSectionData>(Bytes(*a));
        EXPECT_EQ(back->AllaBreveOn, on);
        // The binary form keeps the kind just while the switch is on: kind 1 with the switch off
        // comes back as 0.
        EXPECT_EQ(back->AllaBreve, on ? kind : 0);
    }
}

TEST(PrintSection, KeysInsideQuotedTextsAreText)
{
    const Lines lines = {"<PrintSectionList>", " Name='Ti1=x PartNr=5'", " [TextSectionStart]",
                         " TeR1='Ti1=abc'", " Fooder='MTFontName=Courier'", " Ti2='x' TiNext='y'",
                         "</PrintSectionList>"};
    const auto s = SectionFromText(lines);
    EXPECT_EQ(s->Name, "Ti1=x PartNr=5");
    EXPECT_EQ(s->PartNr, 0);
    EXPECT_EQ(s->Ti1, "");
    EXPECT_EQ(s->TeR1, "Ti1=abc");
    EXPECT_EQ(s->Fooder, "MTFontName=Courier");
    EXPECT_EQ(s->MTFontName, "Arial");
    // A quoted value runs to the last quote on its line, not to the next one. The second key
    // therefore becomes part of Ti2, and TiNext stays empty. It also lets a text contain quotes,
    // as TeR1 in FilledSection does.
    EXPECT_EQ(s->Ti2, "x' TiNext='y");
    EXPECT_EQ(s->TiNext, "");
}

TEST(PrintSection, TheNameIsComparedCaseSensitively)
{
    auto s = DefaultSection();
    const Lines defaults = TextOf(*s);
    EXPECT_EQ(std::count(defaults.begin(), defaults.end(), " Name='Main'"), 0);
    s->Name = "main";
    const Lines text = TextOf(*s);
    // The default name is left out of the text. One that differs from it in case alone is written,
    // as the first line after the opening tag.
    EXPECT_EQ(text[1], " Name='main'");
}

TEST(PrintSection, SetDefaultsKeepsThePartAndTheProgramFont)
{
    // TextFontName outlives the test, so its value is saved here and put back at the end. The
    // checks in between are EXPECTs, which go on after a failure and so still reach the last line.
    const std::string saved = TextFontName;
    TextFontName = "Liberation Serif";
    auto s = FilledSection();
    s->SetDefaults();
    EXPECT_EQ(s->PartNr, 3);
    // SetDefaults leaves PartNr and GroupAllways as they were but puts MFonts back to Arial,
    // whatever the program font is.
    EXPECT_TRUE(s->GroupAllways);
    EXPECT_EQ(s->MFonts, "Arial");
    EXPECT_EQ(TextFontName, "Liberation Serif");
    SectionFromText(TextOf(*FilledSection()));
    EXPECT_EQ(TextFontName, "Liberation Serif");
    TextFontName = saved;
}

TEST(PrintSection, LyricLinesFallBackToTheLastLineSet)
{
    auto s = DefaultSection();
    s->SLFontNameArray = {"One", "Two", "Three", "Four", "Five"};
    s->SLHighArray = {30, 40, 50, 60, 70};
    s->SLFactorArray = {100, 150, 100, 100, 100};
    EXPECT_EQ(s->GetLyricFontName(3), "One");
    s->SLIsSetArray[1] = true;
    EXPECT_EQ(s->GetLyricFontName(3), "Two");
    EXPECT_EQ(s->GetLyricFontName(0), "Arial");
    EXPECT_EQ(s->GetLyricFontHeight(6), 30);
    EXPECT_EQ(s->GetLyricFontStyle(9), 0);
    EXPECT_DOUBLE_EQ(s->LyricLineFactor(2), 2.0);
    EXPECT_DOUBLE_EQ(s->LyricLineFactor(7), 1.5);
    // Line 1: 30 x 1.5; lines 2..5 take line 2's 40 x 2.0.
    EXPECT_EQ(s->LyricLinesHeight(1, 1.0), 45);
    EXPECT_EQ(s->LyricLinesHeight(3, 1.0), 45 + 80 + 80);
    // The sum stops at five lines: 45 + 4 x 80 = 365 for seven lines as for five.
    EXPECT_EQ(s->LyricLinesHeight(7, 1.0), s->LyricLinesHeight(5, 1.0));
    EXPECT_EQ(s->LyricLinesHeight(0, 1.0), 0);
}

TEST(PrintSection, TempoAndTexts)
{
    auto s = DefaultSection();
    s->TeL1 = "120 and 120";
    s->InsertTempo(96);
    // The first 120 is replaced and the second stays. A section without a 120 gets no number put
    // in, as TeL2 shows below.
    EXPECT_EQ(s->TeL1, "96 and 120");
    auto plain = DefaultSection();
    plain->InsertTempo(96);
    EXPECT_EQ(plain->TeL2, "Tempo:");
    plain->TeL2 = "q = 120";
    plain->InsertTempo(80);
    EXPECT_EQ(plain->TeL2, "q = 80");
    auto f = FilledSection();
    f->ClearTexts();
    EXPECT_EQ(f->Ti1, "Title");
    EXPECT_EQ(f->Name, "Solo");
    EXPECT_TRUE(f->TeR1.empty() && f->Fooder.empty() && f->PageString.empty() && f->TiNext.empty());
}

TEST(PrintSection, TrackOffsetsInTwoSets)
{
    auto s = DefaultSection();
    // Staff 15 counts all three distances, 90 + 140 + 145 = 375. Staff 12 leaves out the third and
    // has 230; here its height is set although the track is not shown.
    for (uint8_t staff : {15, 12}) {
        auto t = std::make_unique<TPrintTrackObject>(nullptr, staff, 90, 140, 145, 132, 79);
        t->ShowTrack = staff != 12;
        s->PrintTrackList->Add(std::move(t));
    }
    s->ApplyTrackOffsets(true);
    EXPECT_EQ(s->PrintTrackList->Track(0)->TrackTop, 0);
    EXPECT_EQ(s->PrintTrackList->Track(0)->TrackH, 375);
    EXPECT_EQ(s->PrintTrackList->Track(1)->TrackTop, 375);
    EXPECT_EQ(s->PrintTrackList->Track(1)->TrackH, 230);
    s->ApplyTrackOffsets(false);
    // False selects the line editor's set, which the constructor derives from the page distances:
    // 90 x 1.4 = 126, 140 x 1.4 = 196 and 145 x 1.1 = 159.5, rounded to 160. Text and chord
    // distances are taken over unchanged.
    EXPECT_EQ(s->PrintTrackList->Track(1)->ActiveOffsets, (TTrackOffsets{126, 196, 160, 132, 79}));
    s->PrintTrackList->Track(1)->ActiveOffsets = {1, 2, 3, 4, 5};
    s->SaveTrackOffsets(false);
    // Saving writes the active offsets back to the chosen set alone, so yFirst of the page set
    // keeps its 90 until the call with true.
    EXPECT_EQ(s->PrintTrackList->Track(1)->LEyFirst, 1);
    EXPECT_EQ(s->PrintTrackList->Track(1)->yFirst, 90);
    s->SaveTrackOffsets(true);
    EXPECT_EQ(s->PrintTrackList->Track(1)->yChord, 5);
}

TEST(PrintSection, DamagedStreamsFailCleanly)
{
    const auto bytes = Bytes(*FilledSection());
    // The cuts fall near the start, in the middle and one byte before the end, so even a single
    // missing byte has to be noticed.
    for (size_t cut : {size_t(3), bytes.size() / 2, bytes.size() - 1}) {
        auto shorter = bytes;
        shorter.resize(cut);
        EXPECT_THROW(ReadFromBytes<TPrintSectionData>(shorter), EReadError) << cut;
    }
}

TEST(PrintSection, GarbledStreamsNeverCrash)
{
    const auto bytes = Bytes(*FilledSection());
    // A fixed seed repeats the same random sequence on each run, so a failing round can be found
    // again. A garbled stream may also read without an error; just an exception outside
    // SonaviaError fails the test.
    std::mt19937 random(15);
    for (int round = 0; round < 300; ++round) {
        const auto garbled = Garbled(bytes, random);
        try {
            ReadFromBytes<TPrintSectionData>(garbled);
        } catch (const SonaviaError &) {
            // a clean refusal
        }
    }
}

TEST(PrintSection, ABlockWithoutItsEndTagEndsOnTheLastLine)
{
    const Lines lines = {"<PrintSectionList>", " PartNr=2", " [TextSectionStart]", " Ti1='x'"};
    auto s = DefaultSection();
    int index = 0;
    s->ReadText(lines, index, "</PrintSectionList>");
    // With no closing tag the index stops on the last line, 3, and not behind it, so it stays a
    // valid index. The values read so far are kept.
    EXPECT_EQ(index, 3);
    EXPECT_EQ(s->PartNr, 2);
    EXPECT_EQ(s->Ti1, "x");
}
