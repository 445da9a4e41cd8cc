// Score data: construction, pages, and its binary forms (current and old)
// and text form.
#include "foundation/errors.h"
#include "foundation/stream.h"
#include "foundation/valuestream.h"
#include "layout/barranges.h"
#include "layout/freedraw.h"
#include "layout/linefixture.h"
#include "layout/pages.h"
#include "layout/printsection.h"
#include "layout/scoredata.h"
#include "song/document/part.h"
#include "song/document/track.h"

#include <gtest/gtest.h>

namespace {

// Header type 3 has no base format of its own here: it starts from format 5, as the other types
// except 2 do, and then gets its own header type and version table. Both assignments must follow
// Of(), or the base values would replace them.
TFileFormat FormatOfHeaderType(uint16_t type)
{
    TFileFormat format = TFileFormat::Of(type == 2 ? 2 : 5);
    format.HeaderType = type;
    format.Versions = type == 2 ? DefaultVersionTable2 : type == 3 ? DefaultVersionTable3 : CurrentVersionTable;
    return format;
}

// A page with a box and a grip diagram.
std::unique_ptr<TPageObject> DrawnPage(bool empty)
{
    auto page = std::make_unique<TPageObject>(0, 3, 0, 0, 0, 1535);
    page->Empty = empty;
    auto box = std::make_unique<TFreeDrawPaintBoxObject>(600, 900, 1200, 400, "");
    box->SetStyle(0x00C0FF, 0x0000FF, true, 0x000080, 30);
    page->FreeDrawings->Add(std::move(box));
    // The explicit length makes the name from raw bytes. It holds a backslash, a hash sign and a
    // control byte, so the text form can give it back unchanged only if it carries such characters
    // through one line of text.
    page->FreeDrawings->Add(std::make_unique<TFreeDrawGuitarObject>(2000, 900, 0, 0, std::string("D\\#\x02\x01", 4)));
    return page;
}

// Most settings here differ from those of a new score (Zoom 4 against 2, paper 7016 x 4960 against
// 4960 x 7016). A field that a form forgets to store therefore shows up as a difference after
// reading, instead of matching by default.
std::unique_ptr<TScoreData> SampleScore()
{
    auto score = std::make_unique<TScoreData>(5);
    score->Portrait = false;
    score->Layout = 2;
    score->TM = 300;
    score->BM = 250;
    score->LM = 400;
    score->RM = 200;
    score->PT = 1;
    score->Zoom = 4;
    score->PWith = 7016;
    score->PHeight = 4960;
    score->PrintSection->Ti1 = "Sample";
    score->PrintSection->BarsPLine = 5;
    score->FieldList->AddBars(0, 8);
    score->PageList->AddPage(DrawnPage(true));
    score->PageList->AddPage(DrawnPage(false));
    score->LineList->Add(std::make_unique<TLineInfoObject>());
    // Runs last because the pages were built before they knew the paper. They take their width and
    // margins from the score, so Layout, the margins, PWith and PHeight must already be set.
    score->RelayoutPages();
    return score;
}

// The format decides which fields are written, so the bytes can only be read back with the same
// format. The trailing word is a marker for the matching reader.
std::vector<uint8_t> WriteCurrent(TScoreData &score, const TFileFormat &format)
{
    TMemoryStream stream;
    {
        ValueWriter writer(stream, format);
        score.WriteTo(writer);
        writer.WriteWord(0xABCD);   // whatever follows
        // The bytes are taken from the stream after this flush and after the writer has left its
        // scope, so nothing is still held in the writer when the stream is copied out.
        writer.Flush();
    }
    return stream.Bytes();
}

std::unique_ptr<TScoreData> ReadCurrent(const std::vector<uint8_t> &bytes, const TFileFormat &format)
{
    TMemoryStream stream(bytes);
    ValueReader reader(stream, format);
    auto score = TScoreData::CreateFromReader(reader);
    // Reading the marker right after the score shows that the reader used exactly the bytes the
    // writer made. One byte too few or too many would give another word here, even if the fields
    // looked right.
    EXPECT_EQ(reader.ReadWord(), 0xABCD);
    return score;
}

// WriteText gives only the inner lines, so the enclosing tags are added here. That puts the first
// key at index 1, which the tests on single lines and ReadTextForm count on.
std::vector<std::string> Text(TScoreData &score)
{
    std::vector<std::string> lines{"<ScoreData>"};
    score.WriteText(lines, "  ");
    lines.push_back("</ScoreData>");
    return lines;
}

// The reader of an arrangement entry: a new score reset to the text defaults.
std::unique_ptr<TScoreData> ReadTextForm(const std::vector<std::string> &lines)
{
    auto score = std::make_unique<TScoreData>(5);
    // Keys at their default value are left out of the text, so the score has to hold the text
    // defaults before reading. The constructor's values are not the same: Zoom is 2 there and 0
    // after the reset.
    score->ResetToTextDefaults();
    // Starts behind the opening tag. ReadText moves the index on and must leave it on the closing
    // tag, the last line, which the check below confirms.
    int index = 1;
    score->ReadText(lines, index, "</ScoreData>");
    EXPECT_EQ(index, int(lines.size()) - 1);
    return score;
}

// The old binary form, item by item, as files of header types 2 and 3 hold it.
std::vector<uint8_t> OldFixture(uint16_t headerType, double noteSize = 1.0)
{
    const TFileFormat format = FormatOfHeaderType(headerType);
    // Header type 2 gives v = 2 and f = 0, header type 3 gives v = 4 and f = 2. The branches below
    // on v and f follow from these two pairs.
    const int v = format.Versions[15];
    const int f = format.Versions[18];
    TMemoryStream stream;
    {
        ValueWriter w(stream, format);
        // Strings have two stored forms. With f = 0 they fill a character array of size n; with a
        // higher f they go through WriteString and n is not used.
        const auto text = [&](const std::string &s, int n) {
            if (f > 0)
                w.WriteString(s);
            else
                WriteCharArray(w, s, n);
        };
        w.WriteWord(260);
        w.WriteByte(5);                                // ScoreType
        w.WriteByte(1);                                // Portrait
        // The reader doubles these: 118 comes back as a TM of 236 and 177 as an LM of 354.
        for (int32_t half : {118, 100, 177, 90})       // TM, BM, LM, RM in half units
            WriteVersionedInt(w, half);
        // Doubled on reading as well, so 60 becomes an xFirstS of 120.
        WriteVersionedInt(w, 60);                      // xFirstS
        for (int32_t half : {250, 100, 110})           // FirstHH, NextHH, FoodHigh
            WriteVersionedInt(w, half);
        WriteVersionedReal(w, noteSize);               // NotSize
        w.WriteByte(2);                                // NotSpace
        // The reader adds this distance once more, multiplied by the note size it has arrived at.
        // The result thus depends on NotSize, which stands earlier in the stream.
        WriteVersionedInt(w, 50);                      // yToNextSys before scaling
        w.WriteByte(1);                                // FreeLDiv
        WriteVersionedInt(w, 6);                       // BarsPLine
        w.WriteByte(2);                                // NumTyp
        for (const char *s : {"Old Song", "[=90", "Tempo:", "Trad.", "arr. X", "Printed"})
            text(s, 51);
        WriteVersionedInt(w, 45);                      // CHigh
        WriteVersionedInt(w, 36);                      // LHigh
        TWoxList::WriteHeaderCount(w, 0);              // print tracks
        TFieldCollection bars;
        bars.AddBars(0, 12);
        bars.WriteTo(w);
        TWoxList::WriteHeaderCount(w, 0);              // symbols
        // Version 2 has no page list at this place, not even an empty one, so a type 2 score comes
        // back with no pages.
        if (v >= 3) {
            TPageList pages;
            pages.AddPage(DrawnPage(false));
            pages.WriteTo(w);
        }
        w.WriteByte(0);                                // PageNumOn
        w.WriteByte(1);                                // SwingOn
        w.WriteByte(77);                               // skipped
        w.WriteByte(3);                                // NoteMin
        w.WriteByte(2);                                // NoteBest
        for (const char *s : {"Second", "Third", "Next"})
            text(s, 51);
        for (uint8_t b : {2, 1, 1, 0, 1})              // TitelAllign, Auft, Schlussl, TFirstPage, TNextPage
            w.WriteByte(b);
        if (v > 2) {
            w.WriteByte(1);                            // TAllways
            w.WriteByte(0);                            // FirstEmpty
        }
        WriteVersionedInt(w, 120);                     // xNextPageS
        text("Liberation Serif", 101);                 // MFonts
        WriteVersionedInt(w, 100);                     // MTHigh
        // The page word takes 30 of the 100 bytes that are plain filler in the older string
        // format, and the 70 filler bytes make up the rest. It is always a character array,
        // although the other strings of this format use WriteString.
        if (f > 1) {
            WriteCharArray(w, "Blatt", 30);
            for (int i = 0; i < 70; ++i)
                w.WriteByte(0xEE);
        } else {
            for (int i = 0; i < 100; ++i)
                w.WriteByte(0xEE);
        }
        // A version 2 score ends before this block. Its paper size and zoom therefore come from
        // the reader's defaults, and its list of line infos stays empty.
        if (v > 2) {
            for (int32_t high : {60, 24, 33})          // KHigh, TNrHigh, TkNHigh
                WriteVersionedInt(w, high);
            w.WriteByte(1);                            // TeL1WOXF
            w.WriteByte(0);                            // TeL2WOXF
            w.WriteByte(2);                            // MFontStyle
            for (int32_t value : {1, 3, 4961, 7016})   // PT, Zoom, PWith, PHeight
                w.WriteInt32Raw(value);
            TWoxList::WriteHeaderCount(w, 0);          // line infos
            w.WriteByte(1);                            // Schluss
            w.WriteInt32Raw(1);
            // Comes back as Schlussn.
            w.WriteInt32Raw(3);
        }
        w.WriteWord(0xABCD);
        w.Flush();
    }
    return stream.Bytes();
}

// Uses the separate reader for old forms, but makes the same check on the marker word, so a wrong
// size for any item of the old layout is noticed here.
std::unique_ptr<TScoreData> ReadOld(uint16_t headerType)
{
    TMemoryStream stream(OldFixture(headerType));
    ValueReader reader(stream, FormatOfHeaderType(headerType));
    auto score = TScoreData::CreateFromOldReader(reader);
    EXPECT_EQ(reader.ReadWord(), 0xABCD);
    return score;
}

}  // namespace

TEST(ScoreData, ANewScoreHasNoPagesAndAnA4Paper)
{
    TScoreData score(5);
    EXPECT_EQ(score.PageList->Count(), 0);
    EXPECT_EQ(score.PrintSection->Name, "Main");
    EXPECT_EQ(score.PrintSection->PrintTrackList->Count(), 0);
    EXPECT_EQ(score.Zoom, 2);
    EXPECT_EQ(score.LinesPerPage, 1);
    EXPECT_EQ(score.PWith, 4960);
    EXPECT_EQ(score.PHeight, 7016);
    EXPECT_TRUE(score.CenterView);
    EXPECT_FALSE(score.LayoutReady);
}

// The round trip is checked three ways: by comparing the stored data, by comparing the text form,
// and by writing the copy again and comparing bytes. The last one also catches a field that the
// comparison itself might pass over.
TEST(ScoreData, TheCurrentBinaryFormRoundTrips)
{
    auto score = SampleScore();
    const TFileFormat format = FormatOfHeaderType(5);
    const std::vector<uint8_t> bytes = WriteCurrent(*score, format);
    auto back = ReadCurrent(bytes, format);
    EXPECT_TRUE(score->SameStoredData(*back));
    EXPECT_EQ(back->Layout, 2);
    EXPECT_TRUE(back->PageList->Page(0)->Empty);
    EXPECT_EQ(back->GlobalTexts, nullptr);
    EXPECT_EQ(Text(*back), Text(*score));
    EXPECT_EQ(WriteCurrent(*back, format), bytes);
    // The pages take the geometry of the score again.
    EXPECT_EQ(back->PageList->Page(0)->PageWidth, 7016);
    // The sample has LM = 400 and RM = 200. Mirroring swaps them, so the left margin of page 0 is
    // RM.
    EXPECT_EQ(back->PageList->Page(0)->LeftMargin, 200);   // facing pages: the first page is mirrored
}

TEST(ScoreData, ACurrentFormBeforeVersionFiveHasNoLayoutByte)
{
    auto score = SampleScore();
    TFileFormat format = FormatOfHeaderType(5);
    // Version 4 is the last one without the layout byte. The sample's Layout of 2 is lost in
    // writing, and the reader falls back to 1.
    format.Versions[15] = 4;
    format.Versions[24] = 0;   // pages without their Empty mark too
    const std::vector<uint8_t> bytes = WriteCurrent(*score, format);
    auto back = ReadCurrent(bytes, format);
    EXPECT_EQ(back->Layout, 1);
    EXPECT_FALSE(back->PageList->Page(0)->Empty);
    // A reader that still expected the layout byte would take it from the data behind it and shift
    // the later fields. An intact TM shows that the two sides agree.
    EXPECT_EQ(back->TM, 300);
}

TEST(ScoreData, TheTextFormRoundTrips)
{
    auto score = SampleScore();
    const std::vector<std::string> lines = Text(*score);
    EXPECT_EQ(lines[1], "  ScoreType=5");
    EXPECT_EQ(lines[2], "  Portrait=FALSE");
    EXPECT_EQ(lines[3], "  Layout=2");
    auto back = ReadTextForm(lines);
    EXPECT_TRUE(score->SameStoredData(*back));
    EXPECT_EQ(Text(*back), lines);
    EXPECT_EQ(back->PageList->Page(1)->FreeDrawings->Object(1)->Name, std::string("D\\#\x02\x01", 4));
}

// The score is reset first because the text defaults, not the constructor's values, decide which
// keys are left out. With all of them at default, ScoreType and the print section list remain.
TEST(ScoreData, DefaultValuesLeaveTheirKeysOut)
{
    TScoreData score(5);
    score.ResetToTextDefaults();
    const std::vector<std::string> lines = Text(score);
    EXPECT_EQ(lines[1], "  ScoreType=5");
    EXPECT_EQ(lines[2], "  <PrintSectionList>");
    EXPECT_EQ(lines.back(), "</ScoreData>");
    EXPECT_EQ(lines[lines.size() - 2], "  </PrintSectionList>");
    auto back = ReadTextForm(lines);
    EXPECT_TRUE(score.SameStoredData(*back));
    EXPECT_EQ(back->TM, 354);
    // This is the text default. A reader that skipped the reset would leave the constructor's 2
    // here.
    EXPECT_EQ(back->Zoom, 0);
}

TEST(ScoreData, AnOldTypeThreeScoreReadsItsPagesAndLineInfos)
{
    auto score = ReadOld(3);   // score-data version 4, string format 2
    const TPrintSectionData &s = *score->PrintSection;
    EXPECT_EQ(score->TM, 236);
    EXPECT_EQ(score->LM, 354);
    EXPECT_EQ(s.xFirstS, 120);
    EXPECT_EQ(s.FirstHH, 500);
    EXPECT_DOUBLE_EQ(s.NotSize, 1.0);
    // 50 + 50 x 1.0, with the note size taken as stored.
    EXPECT_EQ(s.yToNextSys, 100);
    EXPECT_EQ(s.Ti1, "Old Song");
    EXPECT_EQ(s.Fooder, "Printed");
    EXPECT_EQ(s.TiNext, "Next");
    // Read from the 30-character array. The type 2 form has filler there, and that score gets the
    // default word instead.
    EXPECT_EQ(s.PageString, "Blatt");
    EXPECT_EQ(s.MTHigh, 100);
    EXPECT_EQ(s.CHigh, 45);
    EXPECT_EQ(s.KHigh, 60);
    EXPECT_TRUE(s.TAllways);
    EXPECT_TRUE(s.Schluss);
    EXPECT_EQ(s.Schlussn, 3);
    EXPECT_EQ(s.MTFontName, "Liberation Serif");
    EXPECT_EQ(s.MTStyle, 2);
    EXPECT_EQ(s.SpaceTop, 212);
    EXPECT_EQ(score->Layout, 1);
    EXPECT_EQ(score->PWith, 4961);
    EXPECT_EQ(score->Zoom, 3);
    ASSERT_EQ(score->PageList->Count(), 1);
    EXPECT_EQ(score->PageList->Page(0)->FreeDrawings->Count(), 2);
    EXPECT_EQ(score->FieldList->TotalBars(), 12);
}

// The type 2 form is read with conversions that type 3 does not need: the note size is doubled,
// MTHigh grows by 1.5, and CHigh and LHigh shrink by 1.5.
TEST(ScoreData, AnOldTypeTwoScoreTakesItsPaperAndPageWordFromTheDefaults)
{
    auto score = ReadOld(2);   // score-data version 2, string format 0
    const TPrintSectionData &s = *score->PrintSection;
    EXPECT_DOUBLE_EQ(s.NotSize, 2.0);   // stored 1.0 under version 2
    EXPECT_EQ(s.yToNextSys, 150);       // 50 + 50 x 2
    EXPECT_EQ(s.Ti1, "Old Song");
    EXPECT_EQ(s.MFonts, "Liberation Serif");
    EXPECT_EQ(s.MTHigh, 150);           // 100 x 1.5
    EXPECT_EQ(s.CHigh, 30);             // 45 / 1.5
    // 36 / 1.5.
    EXPECT_EQ(s.LHigh, 24);
    EXPECT_EQ(s.KHigh, 48);
    EXPECT_EQ(s.PageString, "Seite");
    EXPECT_EQ(score->PageList->Count(), 0);
    EXPECT_EQ(score->LineList->Count(), 0);
    EXPECT_EQ(score->PWith, 4960);
    EXPECT_EQ(score->PHeight, 7016);
    EXPECT_EQ(score->Zoom, 2);
}

// With a note size of 1e30 the distance 50 + 50 x 1e30 is about 5e31, far above the 32-bit limit
// of 2147483647. The reader has to throw before converting, because converting such a value to an
// integer is undefined in C++.
TEST(ScoreData, AnOldScoreWhoseSystemDistanceLeavesThirtyTwoBitsIsRefused)
{
    for (uint16_t headerType : {2, 3}) {
        SCOPED_TRACE(headerType);
        TMemoryStream stream(OldFixture(headerType, 1e30));
        ValueReader reader(stream, FormatOfHeaderType(headerType));
        EXPECT_THROW(TScoreData::CreateFromOldReader(reader), ERangeError);
    }
}

TEST(ScoreData, PagesTakeTheirHeadHeightAndGeometryFromTheScore)
{
    TScoreData score(5);
    score.PrintSection->FirstHH = 600;
    score.PrintSection->NextHH = 200;
    // The head heights and the facing-page layout are set before the pages are added, since
    // AddPage gives each page its top and side at once. The first page uses FirstHH, the second
    // NextHH.
    score.Layout = 2;
    score.AddPage(0, 3, 0, 100);
    TPageObject *second = score.AddPage(4, 7, 101, 200);
    EXPECT_EQ(score.PageList->Page(0)->Top, score.TM + 600);
    EXPECT_EQ(second->Top, score.TM + 200);
    EXPECT_FALSE(score.PageList->Page(0)->NormalSide);
    EXPECT_TRUE(second->NormalSide);
    EXPECT_EQ(score.PageIndexOfTick(150), 1);
    // The last page ends at tick 200, so a tick behind it belongs to no page and gives -1 instead
    // of the nearest page.
    EXPECT_EQ(score.PageIndexOfTick(201), -1);
    // The result is the height left for music: the given page height less both margins, the head
    // of this page and the footer. For page 1 the head is NextHH, hence the 200.
    EXPECT_EQ(score.SetCurrentPage(1, 7016), 7016 - (score.TM + score.BM + 200 + score.PrintSection->FoodHigh));
    EXPECT_EQ(score.LineHeight, 20);
    EXPECT_EQ(score.ContentTop(), score.TM + 200);
    int staff = 0;
    // The box goes onto the second page because SetCurrentPage(1) has made that page the one
    // HitZone looks at.
    second->FreeDrawings->Add(std::make_unique<TFreeDrawPaintBoxObject>(100, 10, 50, 50, ""));
    EXPECT_EQ(score.HitZone(120, 20, staff), 5);   // a free drawing object even inside the top margin
    // The same height as before but right of the box, so the top margin (1) is found. Further
    // down, TM + 100 lies within the head of 200 and gives 2; neither place is on a staff, so
    // staff becomes -1.
    EXPECT_EQ(score.HitZone(500, 20, staff), 1);
    EXPECT_EQ(score.HitZone(500, score.TM + 100, staff), 2);
    EXPECT_EQ(staff, -1);
}

// Covers a score without print tracks: the note size still gets a valid value, and the lookups
// answer -1 or an empty name instead of reaching into the empty list.
TEST(ScoreData, NoteSizeFollowsTheTrackCount)
{
    TScoreData score(5);
    score.SetNoteSizeForTrackCount();
    EXPECT_DOUBLE_EQ(score.PrintSection->NotSize, 1.0);
    EXPECT_EQ(score.PrintTrackNumber(0), -1);
    EXPECT_EQ(score.PrintTrackIndexOf(3), -1);
    EXPECT_EQ(score.PrintTrackName(-1), "");
}

TEST(ScoreData, ACopyKeepsTheStoredDataAndItsScrollPosition)
{
    auto score = SampleScore();
    score->ScrollX = 40;
    auto copy = TScoreData::CreateCopy(*score);
    EXPECT_TRUE(score->SameStoredData(*copy));
    EXPECT_EQ(copy->ScrollX, 40);
    // A new score has CenterView set. The copy has it off while carrying ScrollX over.
    EXPECT_FALSE(copy->CenterView);
    EXPECT_EQ(Text(*copy), Text(*score));
}

namespace {

std::string MetaText(const TMetaStrCounterColl &metas, int index)
{
    return metas.Entry(index)->GetDataText();
}

// InsertEntry chooses the place itself and reports it through index, which is not needed here. The
// list takes ownership of the entry.
void AddText(TMetaStrCounterColl &metas, const std::string &text)
{
    auto entry = std::make_unique<TMetaStrCounter>(0);
    entry->MetaType = 1;
    entry->SetDataText(text);
    int index = -1;
    metas.InsertEntry(std::move(entry), index);
}

}  // namespace

TEST(ScoreMetaTexts, TrackOrderAndOptionsTravelThroughTheControlTexts)
{
    TScoreData score(5);
    for (uint8_t track : {3, 1}) {
        TPrintTrackSource source;
        source.TrackNr = track;
        score.PrintSection->PrintTrackList->Add(
            std::make_unique<TPrintTrackObject>(&source, 0, 90, 140, 145, 132, 79));
    }
    TPrintTrackObject *first = score.PrintSection->PrintTrackList->Track(0);
    ASSERT_EQ(first->TrackNr, 3);
    TPrintSectionData &s = *score.PrintSection;
    s.SwingOn = true;
    s.SwingTyp = 1;
    s.NoteBest = 3;
    s.NoteMin = 3;
    s.NEasy = true;
    s.NGroup_2B = true;
    s.NDouble = true;
    s.NBInMid = false;
    TMetaStrCounterColl metas;
    AddText(metas, "Marker");
    score.WriteSongMetaTexts(metas);
    // Both control texts were inserted in front of "Marker": options at 0, track order at 1, the
    // marker pushed to 2.
    ASSERT_EQ(metas.Count(), 3);
    EXPECT_EQ(MetaText(metas, 1), "$TS:3,1,");
    const std::string options = MetaText(metas, 0);
    // The prefix has 4 characters, followed by 17 items of one character and a comma each, 34 in
    // all.
    EXPECT_EQ(options.size(), 4u + 34u);
    // NoteBest and NoteMin are both 3, yet the text holds 4 and 2. The stored numbers are not the
    // field values, and reading must undo the conversion to arrive at 3 for both again.
    EXPECT_EQ(options.substr(0, 12), "$VS:t,1,4,2,");

    TScoreData back(5);
    // Set against the stored value, so that the true expected below can only come from the text.
    back.PrintSection->NGroup_2B = false;
    std::string tracks;
    // The result is false when a track text was found and true when there was none. It does not
    // report whether options were read.
    EXPECT_FALSE(back.ReadSongMetaTexts(metas, tracks));
    EXPECT_EQ(tracks, "3,1,");
    const TPrintSectionData &b = *back.PrintSection;
    EXPECT_TRUE(b.SwingOn);
    EXPECT_EQ(b.SwingTyp, 1);
    EXPECT_EQ(b.NoteBest, 3);
    EXPECT_EQ(b.NoteMin, 3);
    EXPECT_EQ(b.NEasy, s.NEasy);
    EXPECT_TRUE(b.NGroup_2B);
    EXPECT_TRUE(b.NDouble);
    EXPECT_EQ(b.NBInMid, s.NBInMid);
}

TEST(ScoreMetaTexts, ABarePrefixGivesNoTracksAndTheLaterTextWins)
{
    TScoreData score(5);
    TMetaStrCounterColl metas;
    score.WriteSongMetaTexts(metas);
    EXPECT_EQ(MetaText(metas, 1), "$TS:");
    // A bare prefix still counts as a track text: it clears the old content and gives false,
    // unlike a list without the text.
    std::string tracks = "stale";
    EXPECT_FALSE(score.ReadSongMetaTexts(metas, tracks));
    EXPECT_EQ(tracks, "");
    TMetaStrCounterColl two;
    AddText(two, "$TS:5,");
    AddText(two, "$TS:7,");   // goes after the entries of its tick
    ASSERT_EQ(MetaText(two, 1), "$TS:7,");
    EXPECT_FALSE(score.ReadSongMetaTexts(two, tracks));
    EXPECT_EQ(tracks, "7,");
    TMetaStrCounterColl none;
    EXPECT_TRUE(score.ReadSongMetaTexts(none, tracks));
}

TEST(ScoreMetaTexts, ShortOptionTextsAreIgnoredAndAShortLastItemKeepsTheRest)
{
    TScoreData score(5);
    score.PrintSection->SwingOn = false;
    score.PrintSection->NDouble = true;
    TMetaStrCounterColl metas;
    // The 31 characters are counted without the prefix, one below the 32 that are needed, so none
    // of the options is taken over and SwingOn stays false.
    AddText(metas, "$VS:" + std::string("t,0,1,2,") + std::string(23, 't'));   // 31 characters
    std::string tracks;
    EXPECT_TRUE(score.ReadSongMetaTexts(metas, tracks));
    EXPECT_FALSE(score.PrintSection->SwingOn);
    TMetaStrCounterColl shortLast;
    // Sixteen items of two characters just reach 32. They are applied, while NDouble, the
    // seventeenth, keeps the true set above.
    AddText(shortLast, "$VS:t,0,1,2,t,t,t,t,t,t,t,t,t,t,t,t,");   // 32: no seventeenth item
    score.ReadSongMetaTexts(shortLast, tracks);
    EXPECT_TRUE(score.PrintSection->SwingOn);
    EXPECT_TRUE(score.PrintSection->NSplit3);
    EXPECT_TRUE(score.PrintSection->NDouble);   // kept
}

TEST(ScoreLines, LineInfosAreCountedOverAllPagesAndTrimmed)
{
    TScoreData score(5);
    score.PrintSection->PrintTrackList = MakePrintTracks();
    score.AddPage(0, 3, 0, 100);
    score.AddPage(4, 7, 101, 200);
    std::vector<std::unique_ptr<TLineFixture>> fixtures;
    for (int i = 0; i < 3; ++i) {
        fixtures.push_back(std::make_unique<TLineFixture>());
        // The line moves from its fixture to the page, which owns it from here on.
        score.PageList->Page(0)->Lines->Add(std::move(fixtures.back()->Line));
    }
    for (int i = 0; i < 3; ++i)
        score.LineList->Add(std::make_unique<TLineInfoObject>());
    // Line infos form one list over all pages, so the index is the lines on earlier pages plus the
    // line's own: 3 + 4 = 7. The list holds 3 entries at this point and is extended to 8 to reach
    // it.
    TLineInfoObject *info = score.GetLineInfo(score.PageList->Page(1), 4);
    ASSERT_EQ(score.LineList->Count(), 8);
    EXPECT_EQ(info, score.LineList->Line(7));
    ASSERT_EQ(info->Singles->Count(), 3);
    EXPECT_EQ(info->Singles->Single(1)->Tck, 5);
    EXPECT_EQ(score.GetLineInfo(nullptr, 0), nullptr);
    score.TrimLineInfos();
    // Trimming cuts the list back to the number of lines that exist: three on page 0, none on page
    // 1.
    EXPECT_EQ(score.LineList->Count(), 3);
}

TEST(ScoreLines, HitZoneWalksTheLinesOfTheCurrentPage)
{
    TScoreData score(5);
    TLineFixture fixture;
    // The plain pointer is taken before the line is moved to the page. It stays valid since the
    // move hands over ownership, not the object, whereas fixture.Line is empty afterwards.
    TPageLineObject *line = fixture.Line.get();
    TPageObject *page = score.AddPage(0, 3, 0, 1535);
    page->Lines->Add(std::move(fixture.Line));
    score.SetCurrentPage(0, 7016);
    int staff = -1;
    EXPECT_EQ(score.HitZone(line->Left, line->Staff(2)->Top + 3, staff), 4);
    EXPECT_EQ(staff, 2);
    EXPECT_EQ(score.HitZone(line->Left, line->Bottom + 3, staff), 3);
    // Bars are found by the tick range they cover, not by an exact start: this tick lies in the
    // second bar. A tick behind the last bar gives null.
    EXPECT_EQ(score.FindBarAtTick(5 * FixtureQ), line->Bars->Bar(1));
    EXPECT_EQ(score.FindBarAtTick(9999), nullptr);
    EXPECT_EQ(score.PreviousLineLastBar(line), nullptr);
}

TEST(ScorePrintTracks, ShownTracksGetPrintTracksAndTheBarsFollowTheirParts)
{
    TTrackTable tracks;
    // The array index is one below the track number, so tracks[2] is track 3 and tracks[4] is
    // track 5.
    for (int i = 0; i < 64; ++i)
        tracks[size_t(i)] = std::make_unique<TTrackHeader>(uint8_t(i + 1));
    TTrackHeader &melody = *tracks[2];
    melody.ShowInMainScore = true;
    melody.Condition = 2;
    melody.TrackName = "Melody";
    melody.KeyTyp = 1;
    int index = 0;
    // Six bars of 384 ticks, with an inclusive end: 6 x 384 - 1 = 2303.
    melody.CreatePart("A", 0, 6 * 384 - 1, 0, 6, 0, index);
    TTrackHeader &bass = *tracks[4];
    bass.ShowInMainScore = true;
    bass.Condition = 2;
    bass.CreatePart("B", 0, 4 * 384 - 1, 0, 4, 2, index);
    tracks[6]->ShowInMainScore = true;   // an unused track: made, then removed again
    tracks[0]->ShowInMainScore = true;   // track 1 is never printed

    TScoreData score(5);
    score.LineList->Add(std::make_unique<TLineInfoObject>());
    // With false as the second argument nothing is added, although several tracks are marked to be
    // shown.
    EXPECT_FALSE(score.UpdatePrintTracks(tracks, false));
    EXPECT_EQ(score.PrintSection->PrintTrackList->Count(), 0);
    EXPECT_TRUE(score.UpdatePrintTracks(tracks, true));
    // This reference is used again after the next update, which works as long as UpdatePrintTracks
    // changes the list in place and does not replace it.
    const TPrintTrackList &printTracks = *score.PrintSection->PrintTrackList;
    ASSERT_EQ(printTracks.Count(), 2);
    EXPECT_EQ(printTracks.Track(0)->TrackNr, 3);
    EXPECT_EQ(printTracks.Track(0)->TrackTitle, "Melody");
    EXPECT_EQ(printTracks.Track(0)->KeyType, 1);
    EXPECT_EQ(printTracks.Track(1)->TrackNr, 5);
    EXPECT_FALSE(printTracks.Track(1)->Lyrics);
    EXPECT_FALSE(tracks[6]->ShowInMainScore);
    // The line info existed before the tracks did, so the update has to give it one entry for each
    // print track.
    EXPECT_EQ(score.LineList->Line(0)->Singles->Count(), 2);
    // The longer part decides: six bars in "A" against four in "B".
    EXPECT_EQ(score.FieldList->TotalBars(), 6);

    melody.KeyTyp = 0;
    melody.SplitKey = 60;
    // The result tells whether the set of print tracks changed. Here the tracks are the same, so
    // it is false, but their key settings are still brought up to date.
    EXPECT_FALSE(score.UpdatePrintTracks(tracks, true));
    EXPECT_EQ(printTracks.Track(0)->KeyType, 0);
    EXPECT_EQ(printTracks.Track(0)->SplitKey, 60);
}
