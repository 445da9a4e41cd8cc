/*
 * Holds a score's page setup, pages, line settings and print section, and converts them from and
 * to the binary and text forms. One field table drives reading, writing, copying and comparing the
 * page fields, and the nested lists follow it in a fixed order. New page sizes and margins reach
 * the pages through RelayoutPages. Line settings form one flat list across pages, so a line's
 * number depends on the line counts of the pages before it. Slurs pass between lines in two steps:
 * CollectOpenSlurs fills a line's pending list, and CarrySlursFromPreviousLine then hands it to
 * the next line.
 */
#include "layout/scoredata.h"

#include "foundation/errors.h"
#include "foundation/fieldtable.h"
#include "foundation/globals.h"
#include "foundation/pageunits.h"
#include "foundation/textfuncs.h"
#include "layout/barranges.h"
#include "layout/layoutkeys.h"
#include "layout/layoutsettings.h"
#include "layout/lineinfos.h"
#include "layout/pagelines.h"
#include "layout/pages.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredefaults.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/events/collections.h"
#include "song/events/graficcollection.h"
#include "song/events/midimsg.h"
#include "song/maps/timesigmap.h"
#include "song/events/textcolls.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>

namespace {

constexpr uint16_t ScoreDataTag = 260;
constexpr int ScoreVersionEntry = 15;
constexpr int StringFormatEntry = 18;

// The page fields in binary order; the text form writes them in the same
// order with Layout after Portrait (Layout is stored last in the binary form).
using SD = TScoreData;
// A row inserted or moved here shifts every later field in the binary stream. The table also
// serves CreateCopy and SameStoredData, so a member without a row is copied there by hand, as
// ScrollX is, and left out of the field comparison.
constexpr TField<SD> ScoreFields[] = {
    {"ScoreType=", &SD::ScoreType, {.Always = true}},
    {"Portrait=", &SD::Portrait, {.Default = 1}},
    {"Layout=", &SD::Layout, {.Binary = fbNone, .Default = 1}},
    {"TM=", &SD::TM, {.Binary = fbFileInt, .Range = frThrow, .Min = 0, .Max = MaxPageUnits, .Default = 354}},
    {"BM=", &SD::BM, {.Binary = fbFileInt, .Range = frThrow, .Min = 0, .Max = MaxPageUnits, .Default = 236}},
    {"LM=", &SD::LM, {.Binary = fbFileInt, .Range = frThrow, .Min = 0, .Max = MaxPageUnits, .Default = 236}},
    {"RM=", &SD::RM, {.Binary = fbFileInt, .Range = frThrow, .Min = 0, .Max = MaxPageUnits, .Default = 236}},
    {"PT=", &SD::PT, {.Range = frThrow, .Min = 0, .Max = 5, .Default = 2}},
    {"Zoom=", &SD::Zoom, {.Range = frThrow, .Min = 0, .Max = 10, .Default = 0}},
    {"PWith=", &SD::PWith, {.Range = frThrow, .Min = 1, .Max = MaxPageUnits, .Default = 4960}},
    {"PHeight=", &SD::PHeight, {.Range = frThrow, .Min = 1, .Max = MaxPageUnits, .Default = 7016}},
};

int32_t ReadI(ValueReader &reader)
{
    return ReadFileWidthInt(reader);
}

// Old files count page distances in half units; a damaged value saturates.
int32_t ReadScoreDoubledInt(ValueReader &reader)
{
    // The doubling runs in 64 bits because the result may not fit the field: a stored 2000000000
    // becomes 4000000000 and is held at 2147483647.
    return int32_t(std::clamp<int64_t>(2 * int64_t(ReadI(reader)), INT32_MIN, INT32_MAX));
}

double ReadR(ValueReader &reader)
{
    return ReadVersionedReal(reader, reader.Format().HeaderType > 2 ? 3 : 2);
}

std::string ReadS(ValueReader &reader, int n)
{
    return ReadFormatString(reader, reader.Format().Versions[StringFormatEntry], n);
}

bool ReadFlag(ValueReader &reader)
{
    return reader.ReadByte() != 0;
}

bool HasScoreKey(std::string_view line, std::string_view key)
{
    // The key may stand anywhere in the line, so the indentation that WriteText puts in front does
    // not matter.
    return line.find(key) != std::string_view::npos;
}

// Packs the boolean settings at offsets 2, 3, 4 and 5 from base into the bits 1, 2, 4 and 8. With
// offsets 2 and 4 switched on the result is 1 + 4 = 5. It relies on the order of the setting ids,
// so an id inserted within such a group would change which setting feeds which bit.
uint8_t StyleBits(SettingId base, bool withStrikeOut)
{
    const auto flag = [base](int offset) { return LayoutBoolean(SettingId(int32_t(base) + offset)); };
    return uint8_t((flag(2) ? 1 : 0) | (flag(3) ? 2 : 0) | (flag(4) ? 4 : 0) |
                   (withStrikeOut && flag(5) ? 8 : 0));
}

}  // namespace

// Builds an empty score with the default settings. The lists and the print section are created
// first because the calls further down dereference them.
TScoreData::TScoreData(uint8_t scoreType, double noteSizeFactor) : ScoreType(scoreType)
{
    PageList = std::make_unique<TPageList>();
    FieldList = std::make_unique<TFieldCollection>();
    GlobalGraficList = std::make_unique<TGraficCollection>();
    GlobalTexts = std::make_unique<TStrCounterColl>();
    LineList = std::make_unique<TLineInfoList>();
    PrintSection = std::make_unique<TPrintSectionData>("Main");
    PrintSection->PrintTrackList = std::make_unique<TPrintTrackList>();
    PrintSection->xFirstS = 0;
    PrintSection->xNextPageS = 0;
    TScorePageSetup page;
    // The defaults for margins and paper arrive in a separate setup object and are copied into the
    // score's own fields, while those for the print section are applied to it directly.
    ApplyScoreDefaultSettings(noteSizeFactor, page, *PrintSection);
    TM = page.TM;
    BM = page.BM;
    LM = page.LM;
    RM = page.RM;
    Portrait = page.Portrait;
    PT = page.PT;
    Layout = uint8_t(page.Layout);
    PWith = 4960;
    PHeight = 7016;
    // Must follow the assignments above, since it hands the size, margins and Layout to the page
    // list.
    RelayoutPages();
    LayoutReady = false;
}

TScoreData::~TScoreData() = default;

// Makes a deep copy: each owned list is cloned, so the two scores can change independently. The
// global graphics and texts may be null in the source, hence their checks; CreateFromReader, for
// one, leaves the texts null.
std::unique_ptr<TScoreData> TScoreData::CreateCopy(const TScoreData &source)
{
    std::unique_ptr<TScoreData> copy(new TScoreData);
    copy->ScoreType = source.ScoreType;
    copy->PageList = TPageList::CreateCopy(*source.PageList);
    copy->FieldList = TFieldCollection::CreateCopy(*source.FieldList);
    if (source.GlobalGraficList)
        copy->GlobalGraficList = TGraficCollection::CreateCopy(*source.GlobalGraficList);
    if (source.GlobalTexts)
        copy->GlobalTexts = TStrCounterColl::CreateCopy(*source.GlobalTexts);
    copy->LineList = TLineInfoList::CreateCopy(*source.LineList);
    copy->PrintSection = TPrintSectionData::CreateCopy(*source.PrintSection);
    CopyFields(*copy, source, TFields<TScoreData>(ScoreFields));
    copy->LinesPerPage = source.LinesPerPage;
    copy->ScrollX = source.ScrollX;
    copy->ScrollY = source.ScrollY;
    copy->xNoNameS = source.xNoNameS;
    copy->BaseZoom = source.BaseZoom;
    // The source's pointer refers to a page owned by the source's list, so it must not be taken
    // over. The copy has no current page until one is selected.
    copy->CurrentPage = nullptr;
    // Zero means not yet known; SelectPageForLayout then puts in its own starting value.
    copy->LineHeight = 0;
    copy->LineEditorStaff = 0;
    copy->LayoutReady = false;
    copy->CenterView = false;   // a copy keeps its source's scroll position
    return copy;
}

// ---- Stored forms ----

void TScoreData::WriteTo(ValueWriter &writer) const
{
    // The order of the writes from here on is the file layout. CreateFromReader makes the matching
    // reads in the same order, so a change here needs the same change there.
    writer.WriteWord(ScoreDataTag);
    WriteFields(writer, *this, TFields<TScoreData>(ScoreFields));
    PrintSection->WriteTo(writer);
    FieldList->WriteTo(writer);
    GlobalGraficList->WriteToArrangement(writer);
    PageList->WriteTo(writer);
    LineList->WriteTo(writer);
    // Layout is appended from version 5 on. The reader uses the same limit and takes 1 for older
    // versions; if the two checks differed, what follows the score would be read one byte off.
    if (writer.Format().Versions[ScoreVersionEntry] >= 5)
        writer.WriteByte(Layout);
}

std::unique_ptr<TScoreData> TScoreData::CreateFromReader(ValueReader &reader)
{
    std::unique_ptr<TScoreData> score(new TScoreData);
    // The word is consumed without being compared; the caller has to know that a score comes next.
    reader.ReadWord();   // the tag
    ReadFields(reader, *score, TFields<TScoreData>(ScoreFields));
    score->PrintSection = TPrintSectionData::CreateFromReader(reader);
    score->FieldList = TFieldCollection::CreateFromReader(reader);
    score->GlobalGraficList = TGraficCollection::CreateFromReader(reader);
    score->GlobalGraficList->RemoveEmptyBarEntries();
    score->PageList = TPageList::CreateFromReader(reader);
    score->LineList = TLineInfoList::CreateFromReader(reader);
    score->Layout = reader.Format().Versions[ScoreVersionEntry] >= 5 ? reader.ReadByte() : 1;
    // The stream holds no global texts, so the score is left without a list instead of with an
    // empty one.
    score->GlobalTexts.reset();
    // Has to wait for Layout, which comes last in the stream and takes part in the page geometry.
    score->RelayoutPages();
    return score;
}

std::unique_ptr<TScoreData> TScoreData::CreateFromOldReader(ValueReader &reader)
{
    reader.ReadWord();   // the tag
    // The score type comes before the body because the constructor needs it. The constructor also
    // supplies defaults, which stay in place for fields that an old version does not store.
    const uint8_t scoreType = reader.ReadByte();
    auto score = std::make_unique<TScoreData>(scoreType);
    score->ReadOldBody(reader);
    return score;
}

// Reads the old record into a score that already has defaults. Here v is the score version and f
// the string format version. The fields carry no names, so each branch has to consume exactly what
// its version stored; what a version lacks is set to fixed or derived values in the else branches.
void TScoreData::ReadOldBody(ValueReader &reader)
{
    const int v = reader.Format().Versions[ScoreVersionEntry];
    const int f = reader.Format().Versions[StringFormatEntry];
    TPrintSectionData &s = *PrintSection;

    Portrait = ReadFlag(reader);
    TM = ReadScoreDoubledInt(reader);
    BM = ReadScoreDoubledInt(reader);
    LM = ReadScoreDoubledInt(reader);
    RM = ReadScoreDoubledInt(reader);
    s.xFirstS = ReadScoreDoubledInt(reader);
    s.FirstHH = ReadScoreDoubledInt(reader);
    s.NextHH = ReadScoreDoubledInt(reader);
    s.FoodHigh = ReadScoreDoubledInt(reader);
    s.NotSize = ReadR(reader);
    // Versions below 3 store half the size: 0.7 becomes 1.4. The doubling must come before
    // yToNextSys, which is computed from the final size.
    if (v < 3)
        s.NotSize *= 2;
    s.NotSpace = reader.ReadByte();
    const int32_t gap = ReadI(reader);
    // The stored gap is widened by its own multiple of the note size: a gap of 40 at size 1.5
    // gives 40 + 60 = 100.
    s.yToNextSys = gap + RoundToInt(gap * s.NotSize);
    s.FreeLDiv = ReadFlag(reader);
    s.BarsPLine = ReadI(reader);
    s.NumTyp = reader.ReadByte();
    s.Ti1 = ReadS(reader, 51);
    s.TeL1 = ReadS(reader, 51);
    s.TeL2 = ReadS(reader, 51);
    s.TeR1 = ReadS(reader, 51);
    s.TeR2 = ReadS(reader, 51);
    s.Fooder = ReadS(reader, 51);
    s.CHigh = ReadI(reader);
    s.LHigh = ReadI(reader);
    // A provisional value, which the string format check further down replaces when the stream
    // holds a page string of its own.
    s.PageString = PageWord();

    s.PrintTrackList = TPrintTrackList::CreateFromOldReader(reader);
    FieldList = TFieldCollection::CreateFromReader(reader);
    GlobalGraficList = TGraficCollection::CreateFromReader(reader);
    GlobalGraficList->RemoveEmptyBarEntries();
    // Versions below 3 hold no page list, so nothing may be read for it and an empty list is made.
    // Their symbols are settled between the track list and the global graphics, both of which must
    // have been read by then.
    if (v >= 3) {
        PageList = TPageList::CreateFromReader(reader);
    } else {
        s.PrintTrackList->MoveGlobalSymbols(*GlobalGraficList);
        PageList = std::make_unique<TPageList>();
    }

    if (v > 0) {
        s.PageNumOn = ReadFlag(reader);
        s.SwingOn = ReadFlag(reader);
        // A byte without a field here; reading it keeps the following ones in step.
        reader.ReadByte();
        s.NoteMin = reader.ReadByte();
        s.NoteBest = reader.ReadByte();
        s.Ti2 = ReadS(reader, 51);
        s.Ti3 = ReadS(reader, 51);
        s.TiNext = ReadS(reader, 51);
        s.TitelAllign = reader.ReadByte();
        s.Auft = ReadFlag(reader);
        s.Schlussl = ReadFlag(reader);
        s.TFirstPage = ReadFlag(reader);
        s.TNextPage = ReadFlag(reader);
        // Versions 1 and 2 do not store these two flags, which therefore keep the values set by
        // the constructor.
        if (v > 2) {
            s.TAllways = ReadFlag(reader);
            s.FirstEmpty = ReadFlag(reader);
        }
        s.xNextPageS = ReadI(reader);
    } else {
        s.PageNumOn = true;
        s.SwingOn = false;
        s.NoteMin = 2;
        s.NoteBest = 1;
        s.Ti2.clear();
        s.Ti3.clear();
        s.TiNext.clear();
        s.TitelAllign = 1;
        s.Auft = false;
        s.Schlussl = false;
        s.TFirstPage = true;
        s.TNextPage = false;
        s.TAllways = false;
        s.FirstEmpty = false;
        s.xNextPageS = 0;
    }
    if (v > 1) {
        s.MFonts = ReadS(reader, 101);
        const int32_t high = ReadI(reader);
        // Within this branch just version 2 is below 3, so it alone is scaled: a stored 80 becomes
        // 120, the same height that versions 0 and 1 are given.
        s.MTHigh = v < 3 ? RoundToInt(high * 1.5) : high;
    } else {
        s.MFonts = "Arial";
        s.MTHigh = 120;
    }
    s.MFontStyle = 0;
    // With a string format above 1 this block starts with the page string and the rest is skipped.
    // Otherwise the whole block is skipped and PageString keeps the word set above.
    if (f > 1) {
        s.PageString = ReadCharArray(reader, 30);
        for (int i = 0; i < 70; ++i)
            reader.ReadByte();
    } else {
        for (int i = 0; i < 100; ++i)
            reader.ReadByte();
    }
    // Drops the list made by the constructor, since the old record has no global texts either.
    GlobalTexts.reset();
    if (v > 2) {
        s.KHigh = ReadI(reader);
        s.TNrHigh = ReadI(reader);
        s.TkNHigh = ReadI(reader);
        s.TeL1WOXF = ReadFlag(reader);
        s.TeL2WOXF = ReadFlag(reader);
        s.MFontStyle = reader.ReadByte();
        PT = reader.ReadInt32Raw();
        Zoom = reader.ReadInt32Raw();
        PWith = reader.ReadInt32Raw();
        PHeight = reader.ReadInt32Raw();
        LineList = TLineInfoList::CreateFromReader(reader);
        s.Schluss = ReadFlag(reader);
        s.Schlusse = reader.ReadInt32Raw();
        s.Schlussn = reader.ReadInt32Raw();
    } else {
        // Versions up to 2 count these heights larger by half: a stored LHigh of 45 becomes 30.
        // KHigh and TkNHigh derive from the converted value, here 60 and 30, so the order of these
        // lines matters.
        s.CHigh = RoundToInt(s.CHigh / 1.5);
        s.LHigh = RoundToInt(s.LHigh / 1.5);
        s.KHigh = 2 * s.LHigh;
        s.TNrHigh = 30;
        s.TkNHigh = s.LHigh;
        s.TeL1WOXF = s.TeL2WOXF = false;
        s.MFontStyle = 0;
        PT = 2;
        Zoom = 2;
        LineList = std::make_unique<TLineInfoList>();
        // No page size is stored in these versions. It follows from the orientation read at the
        // start, with the longer side as the height in portrait and as the width otherwise.
        PWith = Portrait ? 4960 : 7016;
        PHeight = Portrait ? 7016 : 4960;
        s.Schluss = false;
        s.Schlusse = 2;
        s.Schlussn = 0;
    }

    // The fonts of the old layouts derive from the main text font and the settings.
    s.MTFontName = s.MFonts;
    s.MTStyle = s.MFontStyle;
    s.CFontName = LayoutString(sidChordFont);
    s.CStyle = StyleBits(sidChordFont, false);
    s.LFontName = s.KFontName = s.TNrFontName = s.TkNFontName = s.MFonts;
    s.LStyle = s.KStyle = s.TNrStyle = s.TkNStyle = s.MFontStyle;
    // Without a settings file the part labels take the main text font and the height of TkNHigh.
    // Both must have their final values by now.
    s.PNFontName = SettingsFile ? SettingsFile->GetString(sidPartLabelFont, s.MFonts) : s.MFonts;
    s.PNHigh = SettingsFile ? SettingsFile->GetInteger(FontSettingId(sidPartLabelFont, fspSize), s.TkNHigh) : s.TkNHigh;
    s.PNStyle = StyleBits(sidPartLabelFont, true);
    s.FTkTFontName = s.FTFontName = s.MFonts;
    s.FTkTStyle = s.FTStyle = s.MFontStyle;
    s.FTkTHigh = s.FTHigh = s.LHigh;
    int32_t scale = 100;
    ReadFontSettingIds(sidFingeringFont, s.FSetFont, "Times New Roman", s.FSetStyle, s.FSetHigh, 24, scale);
    ReadFontSettingIds(sidAccordionFont, s.HarmFontName, "Vanto6 Harmonika", s.HarmStyle, s.HarmHigh, 30, scale);
    ReadFontSettingIds(sidMheFont, s.MHEFontName, "Vanto6 Veldo", s.MHEStyle, s.MHEHigh, 30, scale);
    ReadFontSettingIds(sidTablatureFont, s.TABFontName, "Arial", s.TABStyle, s.TABHigh, 24, scale);
    // Just the first slot of the three arrays is filled, from the L font; the other slots are not
    // touched here.
    s.SLFontNameArray[0] = s.LFontName;
    s.SLStyleArray[0] = s.LStyle;
    s.SLHighArray[0] = s.LHigh;

    // Whatever the stream held for Auft ends here. The read above still has to happen, to move
    // past its byte.
    s.Auft = false;
    s.Aufte = 0;
    s.Auftn = 0;
    s.EndRound = LayoutBoolean(sidLineEndsRound);
    s.EndAllays = LayoutBoolean(sidLineEndsConnected);
    s.StartOpen = LayoutBoolean(sidLineStartOpen);
    s.LineW = LayoutReal(sidStaffLineWidth);
    s.NeckLW = LayoutReal(sidStemWidth);
    s.BarLW = LayoutReal(sidBarLineWidth);
    s.BeamH = LayoutReal(sidBeamHeight);
    s.PressH = LayoutReal(sidPushBarHeight);
    ApplyNoteWritingSettings(s);

    s.SpaceTop = 212;
    s.SpaceBottom = 188;
    s.NumFrame = false;
    Layout = 1;
    s.HarmCBDistance = 0;
    RelayoutPages();
    BaseZoom = 1.0;
    LinesPerPage = 1;
    CenterView = true;
    CurrentPage = nullptr;
    ScrollX = ScrollY = 0;
    // The old record is read member by member, not through the field table, so the ranges of
    // ScoreFields are applied here, once all fields are set.
    CheckFields(*this, TFields<TScoreData>(ScoreFields));
    s.CheckRanges();
}

// Blocks for empty lists are left out altogether. ReadText leaves a list alone when its block is
// absent, so an exact reload needs a score whose lists start empty.
void TScoreData::WriteText(std::vector<std::string> &lines, const std::string &d, const TGraficTextOmit *omit) const
{
    WriteFieldKeys(lines, d, *this, TFields<TScoreData>(ScoreFields));
    lines.push_back(d + "<PrintSectionList>");
    PrintSection->WriteText(lines, d + " ", omit);
    lines.push_back(d + "</PrintSectionList>");
    if (FieldList->Count() > 0) {
        lines.push_back(d + "<FieldList>");
        FieldList->WriteText(lines, d + " ");
        lines.push_back(d + "</FieldList>");
    }
    // The omit object can hold back the global graphics as a whole, and the tags then go as well,
    // so no empty block is left behind.
    if (GlobalGraficList && GlobalGraficList->Count() > 0 && !(omit && omit->Leaves(GlobalGraficList.get()))) {
        lines.push_back(d + "<GlobalGraficList>");
        GlobalGraficList->WriteText(lines, d + " ");
        lines.push_back(d + "</GlobalGraficList>");
    }
    if (PageList->Count() > 0) {
        lines.push_back(d + "<PageList>");
        PageList->WriteText(lines, d + " ");
        lines.push_back(d + "</PageList>");
    }
    if (LineList->Count() > 0) {
        lines.push_back(d + "<LineList>");
        LineList->WriteText(lines, d + " ");
        lines.push_back(d + "</LineList>");
    }
}

// Repeats the Default column of ScoreFields and has to be kept equal to it. ReadText changes just
// the fields whose keys occur in the text, so calling this first gives the missing ones a known
// value. ScoreType is not reset.
void TScoreData::ResetToTextDefaults()
{
    TM = 354;
    BM = 236;
    LM = 236;
    RM = 236;
    Zoom = 0;
    PT = 2;
    Layout = 1;
    PWith = 4960;
    PHeight = 7016;
    Portrait = true;
    PrintSection->SetDefaults();
}

// Reads lines up to the closing tag and leaves index on that line, so the caller steps past it.
// Each line either opens a nested block or is offered to the field table as a key.
void TScoreData::ReadText(const std::vector<std::string> &lines, int &index, const std::string &closingTag)
{
    const int n = int(lines.size());
    int i = std::max(index, 0);
    for (; i < n; ++i) {
        const std::string &line = lines[size_t(i)];
        // Tested before the block tags, so the end of the score wins over any other match in the
        // line.
        if (HasScoreKey(line, closingTag))
            break;
        if (HasScoreKey(line, "<PrintSectionList>")) {
            // The nested readers get i by reference and move it through their block. The loop's
            // own step then goes past the line on which they stop.
            PrintSection->ReadText(lines, i, "</PrintSectionList>");
        } else if (HasScoreKey(line, "<FieldList>")) {
            FieldList->ReadText(lines, i, "</FieldList>");
        } else if (HasScoreKey(line, "<GlobalGraficList>")) {
            // A score from the binary readers or a copy may come without this list, so it is made
            // on demand.
            if (!GlobalGraficList)
                GlobalGraficList = std::make_unique<TGraficCollection>();
            GlobalGraficList->ReadText(lines, i, false, "</GlobalGraficList>");
        } else if (HasScoreKey(line, "<PageList>")) {
            PageList->ReadText(lines, i, "</PageList>");
        } else if (HasScoreKey(line, "<LineList>")) {
            LineList->ReadText(lines, i, "</LineList>");
        } else {
            ReadFieldKeys(line, *this, TFields<TScoreData>(ScoreFields));
        }
    }
    // With no closing tag i has reached n, and index is held at the last line: 9 for ten lines,
    // and -1 for an empty text.
    index = std::min(i, n - 1);
    RelayoutPages();
}

// ---- Pages ----

void TScoreData::RelayoutPages()
{
    // The pages keep their own geometry, so each change of these values needs this call. That
    // includes FirstEmpty, which lives in the print section.
    PageList->Relayout(PWith, PHeight, TM, BM, LM, RM, Layout, PrintSection->FirstEmpty);
}

TPageObject *TScoreData::GetPage(int index) const
{
    return index >= 0 && index < PageList->Count() ? PageList->Page(index) : nullptr;
}

// Finds the current page by identity. The output parameter doubles as the loop counter, so it is
// set to -1 on failure instead of being left at the page count.
bool TScoreData::CurrentPageIndex(int &index) const
{
    for (index = 0; index < PageList->Count(); ++index)
        if (CurrentPage && PageList->Page(index) == CurrentPage)
            return true;
    index = -1;
    return false;
}

int32_t TScoreData::HeadHeight(int index) const
{
    // An empty first page passes the first-page head on to the page after it: with FirstEmpty,
    // pages 0 and 1 get FirstHH and page 2 gets NextHH.
    const bool first = index == 0 || (index == 1 && PrintSection->FirstEmpty);
    return first ? PrintSection->FirstHH : PrintSection->NextHH;
}

TPageObject *TScoreData::AddPage(int32_t firstBar, int32_t lastBar, int32_t firstTick, int32_t lastTick)
{
    const int count = PageList->Count();
    // The count before adding is the index the new page will have, so this is the rule of
    // HeadHeight and must change together with it.
    const bool firstHead = count == 0 || (count == 1 && PrintSection->FirstEmpty);
    const int32_t head = firstHead ? PrintSection->FirstHH : PrintSection->NextHH;
    auto page = std::make_unique<TPageObject>(firstBar, lastBar, LM, head + TM, firstTick, lastTick);
    // Taken before the move, after which the local pointer is empty. The page list owns the page;
    // the caller gets a plain pointer that is good as long as the page stays in the list.
    TPageObject *added = page.get();
    PageList->AddPage(std::move(page));
    RelayoutPages();
    return added;
}

int32_t TScoreData::ContentTop() const
{
    // Without a current page the answer is that of a first page. A current page that is not in the
    // list gives the fixed 40 below.
    if (!CurrentPage)
        return TM + PrintSection->FirstHH;
    int index = -1;
    if (!CurrentPageIndex(index))
        return 40;
    return TM + HeadHeight(index);
}

int32_t TScoreData::SetCurrentPage(int index, int32_t pageHeight)
{
    // The notes of the page being left are cleared while the pointer still refers to it.
    // SelectPageForLayout alone leaves them in place, so it is no substitute for this call when
    // the old page's notes should go.
    if (CurrentPage) {
        CurrentPage->ClearLineNotes();
        CurrentPage = nullptr;
    }
    return SelectPageForLayout(index, pageHeight);
}

int32_t TScoreData::SelectPageForLayout(int index, int32_t pageHeight)
{
    // An index outside the list falls back to the first page, or to none in an empty list.
    // LinesPerPage and the page's notes stay as they are in that case, and the full height is
    // returned.
    if (index < 0 || index >= PageList->Count()) {
        CurrentPage = PageList->Count() > 0 ? PageList->Page(0) : nullptr;
        return pageHeight;
    }
    CurrentPage = PageList->Page(index);
    CurrentPage->ClearLineNotes();
    if (ScoreType == 1) {
        LinesPerPage = 1;
        return pageHeight;
    }
    // What remains after margins, head and foot: 7016 - (354 + 236 + 300 + 126) = 6000. With a
    // LineHeight of 20 that makes 300 lines.
    const int32_t available = pageHeight - (TM + BM + HeadHeight(index) + PrintSection->FoodHigh);
    // Guards the division below, as a copied score starts with a LineHeight of 0.
    if (LineHeight == 0)
        LineHeight = 20;
    LinesPerPage = available / LineHeight;
    return available;
}

int TScoreData::PageIndexOfTick(int32_t tick) const
{
    // Both ends of a page's range count as inside and the first match wins. If one page ends and
    // the next begins at tick 3840, that tick belongs to the earlier page.
    for (int i = 0; i < PageList->Count(); ++i)
        if (PageList->Page(i)->FirstTick <= tick && tick <= PageList->Page(i)->LastTick)
            return i;
    return -1;
}

// Tests from the most specific to the most general: a drawing gives 5, the top margin 1, then the
// page's own zones, and at last the head 2. With TM 354 and a head of 200, y = 354 gives 1, while
// y = 500 gives 2 if the page reports no zone there. Without a listed current page the result is
// 0.
int TScoreData::HitZone(int32_t x, int32_t y, int &staffIndex) const
{
    staffIndex = -1;
    int index = -1;
    if (!CurrentPage || !CurrentPageIndex(index))
        return 0;
    if (CurrentPage->FreeDrawings->FindAt(x, y))
        return 5;
    if (y <= TM)
        return 1;
    const int zone = CurrentPage->HitZone(x, y, staffIndex);
    if (zone != 0)
        return zone;
    return y <= TM + HeadHeight(index) ? 2 : 0;
}

// ---- Lines ----

int TScoreData::IndexOfPage(const TPageObject *page) const
{
    for (int i = 0; i < PageList->Count(); ++i)
        if (PageList->Page(i) == page)
            return i;
    return -1;
}

// Returns the settings of a line, creating them if needed; null for a page not in the list or a
// negative line. The list keeps ownership, so a pointer is lost once TrimLineInfos deletes its
// entry.
TLineInfoObject *TScoreData::GetLineInfo(const TPageObject *page, int lineIndex)
{
    const int pageIndex = IndexOfPage(page);
    if (pageIndex < 0 || lineIndex < 0)
        return nullptr;
    int number = lineIndex;
    for (int i = 0; i < pageIndex; ++i)
        number += PageList->Page(i)->Lines->Count();
    const TPrintTrackList &tracks = *PrintSection->PrintTrackList;
    // Fills every missing number up to the wanted one, since entries are found by position alone.
    // Each new entry gets one item per print track with that track's standard height.
    while (LineList->Count() <= number) {
        auto info = std::make_unique<TLineInfoObject>();
        for (int t = 0; t < tracks.Count(); ++t) {
            auto single = std::make_unique<TSingleLineInfoObject>(tracks.Track(t)->TrackNr);
            single->SetStaffHeight(tracks.Track(t)->TrackH);
            info->Singles->Add(std::move(single));
        }
        LineList->Add(std::move(info));
    }
    return LineList->Line(number);
}

void TScoreData::TrimLineInfos()
{
    int lines = 0;
    for (int i = 0; i < PageList->Count(); ++i)
        lines += PageList->Page(i)->Lines->Count();
    // Deletes from the end, so the remaining entries keep their numbers and stay with their lines.
    while (LineList->Count() > lines)
        LineList->DeleteItem(LineList->Count() - 1);
}

void TScoreData::ArrangeAllLines(double zoom)
{
    const bool gapBetweenSystems = PrintSection->PrintTrackList->Count() >= 2;
    for (int p = 0; p < PageList->Count(); ++p) {
        const TPageObject *page = PageList->Page(p);
        const int n = page->Lines->Count();
        for (int i = 0; i < n; ++i) {
            // The extra distance separates systems of two or more staves. The last line of a page
            // has no system below it and gets none.
            const int32_t gap = gapBetweenSystems && i < n - 1 ? PrintSection->yToNextSys : 0;
            page->Lines->Line(i)->ArrangeStaves(GetLineInfo(page, i), gap, true, zoom);
        }
    }
}

// Goes from page to line to bar. The result stays null when no page covers the tick or the line
// search finds no bar.
TBarInfoObject *TScoreData::FindBarAtTick(int32_t tick) const
{
    const int p = PageIndexOfTick(tick);
    if (p < 0)
        return nullptr;
    TPageLineObject *line = nullptr;
    TPageLineTrackObject *staff = nullptr;
    TBarInfoObject *bar = nullptr;
    FindLineAtTick(*PageList->Page(p)->Lines, tick, line, staff, bar);
    return bar;
}

TNoteItem *TScoreData::FindNoteItemAndTrack(int32_t trackNumber, int staffIndex, const TMidiMsg &note,
                                            int32_t tick, int32_t sourceTick, TPrintTrackObject *&printTrack) const
{
    const int p = PageIndexOfTick(tick);
    if (p < 0)
        return nullptr;
    TPageLineObject *line = nullptr;
    TPageLineTrackObject *staff = nullptr;
    TBarInfoObject *bar = nullptr;
    FindLineAtTick(*PageList->Page(p)->Lines, tick, line, staff, bar);
    // On this and the earlier exit printTrack is not written, so the caller should set it
    // beforehand, as FindNoteItem does.
    if (!line || !bar)
        return nullptr;
    return line->FindNote(trackNumber, staffIndex, note, tick, sourceTick, printTrack);
}

TNoteItem *TScoreData::FindNoteItem(int32_t trackNumber, int staffIndex, const TMidiMsg &note, int32_t tick,
                                    int32_t sourceTick) const
{
    TPrintTrackObject *printTrack = nullptr;
    return FindNoteItemAndTrack(trackNumber, staffIndex, note, tick, sourceTick, printTrack);
}

// The line before the line: on its page, or the last line of the page before
// when it is the page's first line; a line not on the page has the page's last
// line before it when notFoundIsLast.
const TPageLineObject *TScoreData::LineBefore(const TPageObject *page, const TPageLineObject *line,
                                              bool notFoundIsLast) const
{
    const int pageIndex = IndexOfPage(page);
    if (pageIndex < 0 || !line)
        return nullptr;
    const TPageLineList &lines = *page->Lines;
    // Three cases follow: above 0 the neighbour is on the same page, -1 means the line is not on
    // the page, and 0 leads to the page before.
    int at = -1;
    for (int i = 0; i < lines.Count(); ++i)
        if (lines.Line(i) == line)
            at = i;
    if (at > 0)
        return lines.Line(at - 1);
    if (at < 0)
        return notFoundIsLast && lines.Count() > 0 ? lines.Line(lines.Count() - 1) : nullptr;
    if (pageIndex == 0)
        return nullptr;
    // Looks back just one page: if that page has no lines the result is null, even when earlier
    // pages have some.
    const TPageLineList &previous = *PageList->Page(pageIndex - 1)->Lines;
    return previous.Count() > 0 ? previous.Line(previous.Count() - 1) : nullptr;
}

TBarInfoObject *TScoreData::PreviousLineLastBar(const TPageLineObject *line) const
{
    // Passing true lets this work for a line that is still being built and not yet on the current
    // page; the page's last line then counts as the one before.
    const TPageLineObject *before = LineBefore(CurrentPage, line, true);
    if (!before || !before->Bars || before->Bars->Count() == 0)
        return nullptr;
    return before->Bars->Bar(before->Bars->Count() - 1);
}

// Gathers per visible staff the slurs still open at the line's end and reports whether anything
// continues. Run it for a line before CarrySlursFromPreviousLine is run for the next, which takes
// its slurs from these pending lists.
bool TScoreData::CollectOpenSlurs(TPageLineObject *line)
{
    if (!line)
        return false;
    line->HasOpenSlurs = 0;
    int count = 0;
    for (int i = 0; i < line->StaffCount(); ++i) {
        TPageLineTrackObject *staff = line->Staff(i);
        if (!staff->Visible)
            continue;
        staff->CollectOpenSlurs(staff->PendingSlurs, line->EndTick);
        count += staff->PendingSlurs.Count();
        // A tie adds to the count without entering the pending list, so two open slurs and one tie
        // count as 3 with two slurs pending.
        if (staff->EndsWithTie())
            ++count;
    }
    if (count > 0)
        line->HasOpenSlurs = 1;
    return count > 0;
}

bool TScoreData::CarrySlursFromPreviousLine(const TPageObject *page, TPageLineObject *line)
{
    if (!line)
        return false;
    line->HasCarriedSlurs = 0;
    // Unlike in PreviousLineLastBar, a line not yet on the page has no line before it here, so it
    // has to be added to its page first.
    const TPageLineObject *before = LineBefore(page, line, false);
    if (!before)
        return false;
    int carried = 0;
    // Staves are matched by position, so the shorter of the two lines sets the limit.
    for (int i = 0; i < line->StaffCount() && i < before->StaffCount(); ++i) {
        TPageLineTrackObject *staff = line->Staff(i);
        if (!staff->Visible)
            continue;
        TPageLineTrackObject *previous = before->Staff(i);
        for (int k = 0; k < previous->PendingSlurs.Count(); ++k) {
            // The next line gets its own runtime object made from the pending slur, because the
            // pending list is emptied right after the loop.
            staff->CarriedSlurs.AddBogen(TRuntimeBogen::CreateFromBogen(*previous->PendingSlurs.Bow(k)));
            ++carried;
        }
        // Hands each slur on once. A second call for the same line would find ties but no pending
        // slurs. For an invisible staff this step is not reached, and its pending slurs stay where
        // they are.
        previous->PendingSlurs.ClearItems();
        if (previous->EndsWithTie())
            ++carried;
    }
    if (carried > 0)
        line->HasCarriedSlurs = 1;
    return carried > 0;
}

// ---- Print tracks ----

int32_t TScoreData::PrintTrackNumber(int index) const
{
    const TPrintTrackObject *track = PrintSection->PrintTrackList->TrackAt(index);
    return track ? track->TrackNr : -1;
}

int TScoreData::PrintTrackIndexOf(int32_t trackNumber) const
{
    const TPrintTrackList &list = *PrintSection->PrintTrackList;
    for (int i = 0; i < list.Count(); ++i)
        if (list.Track(i)->TrackNr == trackNumber)
            return i;
    return -1;
}

// Builds a table from track number to the first staff showing it, the staff PrintTrackIndexOf
// finds by searching. Staves with tracks 3, 5, 3 give entry 3 the value 0 and entry 5 the value 1,
// with -1 in the gaps. It is a snapshot and must be rebuilt when the print tracks change.
TScoreData::TStaffOfTrack::TStaffOfTrack(const TScoreData &score)
{
    const TPrintTrackList &list = *score.PrintSection->PrintTrackList;
    for (int i = 0; i < list.Count(); ++i)
        if (const int32_t track = list.Track(i)->TrackNr; track >= 0) {
            if (size_t(track) >= first_.size())
                first_.resize(size_t(track) + 1, -1);
            if (first_[size_t(track)] < 0)
                first_[size_t(track)] = i;
        }
}

std::string TScoreData::PrintTrackName(int index) const
{
    const TPrintTrackObject *track = PrintSection->PrintTrackList->TrackAt(index);
    return track ? track->TrackTitle : std::string();
}

void TScoreData::SetNoteSizeForTrackCount() { SetNoteSizeForStaves(PrintSection->PrintTrackList->Count()); }

// Sizes a large score by the staves that hold notes over a few bars rather than by all its print
// tracks. The middle count picks the size and the highest count limits it. Small scores and scores
// without notes use the plain track count.
void TScoreData::SetNoteSizeForTrackCount(const TTrackTable &tracks, const TTaktArtListe &bars)
{
    // The bars in which each print track starts a note; a system of a few
    // bars shows the staves holding notes in it.
    constexpr int32_t Stretch = 4;
    const TPrintTrackList &printTracks = *PrintSection->PrintTrackList;
    if (printTracks.Count() <= LargeScoreStaves) {
        SetNoteSizeForTrackCount();
        return;
    }
    std::vector<std::vector<int32_t>> noteBars;
    int32_t lastBar = 0;
    for (int i = 0; i < printTracks.Count(); ++i) {
        const int32_t number = printTracks.Track(i)->TrackNr;
        // Track numbers start at 1 and the table at 0. A number out of range gives no track, and
        // its staff keeps an empty bar list that adds nothing to the counts.
        const TTrackHeader *track =
            number >= 1 && number <= int32_t(tracks.size()) ? tracks[size_t(number - 1)].get() : nullptr;
        std::vector<int32_t> &own = noteBars.emplace_back();
        if (!track || !track->Parts)
            continue;
        for (int p = 0; p < track->Parts->Count(); ++p) {
            const TPart &part = *track->Parts->Part(p);
            if (!part.Notes)
                continue;
            // The counters in tick order: past the first note of a bar, the
            // rest of the bar adds nothing, so a counter before the bar's
            // end is passed by its tick alone.
            int64_t barEnd = INT64_MIN;
            for (const TMidiCounter *c : *part.Notes) {
                // Summed in 64 bits, so a late part start plus a large tick cannot overflow.
                const int64_t at = int64_t(part.PartStart) + c->Tick;
                if (at < barEnd)
                    continue;
                bool starts = false;
                for (int m = 0; m < c->Msgs.Count() && !starts; ++m) {
                    const TMidiMsg &msg = *c->Msgs.Msg(m);
                    // The mask drops the MIDI channel, so 0x93 counts as a note-on like 0x90. A
                    // note-on with velocity 0 is a note-off in MIDI and starts nothing.
                    starts = (msg.Status & 0xF0) == 0x90 && msg.Data2 != 0;
                }
                if (!starts)
                    continue;
                const int32_t tick = int32_t(std::min<int64_t>(at, INT32_MAX));
                int32_t bar = 1, barStart = 0;
                bars.TickToBar(tick, bar, barStart);
                // Saves adjacent repeats; those from overlapping parts are removed after the loop.
                if (own.empty() || own.back() != bar)
                    own.push_back(bar);
                barEnd = bars.BarToTick(bar + 1);
            }
        }
        // Parts may add their bars in any order. Sorting makes unique catch all repeats and lets
        // the cursors in stavesOver move forward only.
        std::sort(own.begin(), own.end());
        own.erase(std::unique(own.begin(), own.end()), own.end());
        if (!own.empty())
            lastBar = std::max(lastBar, own.back());
    }
    // The staves of each stretch of bars that holds notes.
    const auto stavesOver = [&](int32_t stretch) {
        std::vector<int> counts;
        std::vector<size_t> next(noteBars.size(), 0);
        // Slides a window of stretch bars over the score. A staff with notes in bars 2 and 9 and a
        // stretch of 4 is counted for windows starting at 1, 2 and 6 to 9.
        for (int32_t first = 1; first <= lastBar; ++first) {
            int shown = 0;
            for (size_t t = 0; t < noteBars.size(); ++t) {
                const std::vector<int32_t> &own = noteBars[t];
                while (next[t] < own.size() && own[next[t]] < first)
                    ++next[t];
                shown += next[t] < own.size() && own[next[t]] < first + stretch ? 1 : 0;
            }
            // Windows without any note are left out, so that long rests do not pull the middle
            // count down.
            if (shown > 0)
                counts.push_back(shown);
        }
        return counts;
    };
    // A system typically shows the middle one of them.
    std::vector<int> counts = stavesOver(Stretch);
    if (counts.empty()) {
        SetNoteSizeForTrackCount();
        return;
    }
    const int most = *std::max_element(counts.begin(), counts.end());
    // For an even number of windows this is the upper middle: 2, 7, 3, 5 has index 2 of the sorted
    // 2, 3, 5, 7, which is 5.
    const auto middle = counts.begin() + std::ptrdiff_t(counts.size() / 2);
    std::nth_element(counts.begin(), middle, counts.end());
    SetNoteSizeForStaves(*middle);
    // No larger than lets the busiest system fit a page, with room for the
    // ink beyond the staves' distances: the page fill would otherwise make
    // the whole score smaller once it reaches that system.
    std::vector<int64_t> heights;
    for (int i = 0; i < printTracks.Count(); ++i) {
        const TPrintTrackObject &t = *printTracks.Track(i);
        heights.push_back(int64_t(t.yFirst) + t.yNext + (StaffTypeHasSecondStaff(t.KeyType) ? t.ySec : 0));
    }
    std::sort(heights.begin(), heights.end(), std::greater<>());
    int64_t busiest = 0;
    // Which staves meet in the busiest system is not recorded, so the tallest ones are assumed, an
    // upper limit for its height.
    for (int i = 0; i < most && i < int(heights.size()); ++i)
        busiest += heights[size_t(i)];
    // Uses the larger of the two heads, so the limit holds on first and later pages alike.
    const int64_t room = int64_t(PHeight) - TM - BM - std::max(PrintSection->FirstHH, PrintSection->NextHH) -
                         std::max(0, PrintSection->FoodHigh);
    if (busiest > 0 && room > 0) {
        // Keeps 15 percent in reserve and rounds down to steps of 0.05: room 6000 over 5000 is
        // 1.2, times 0.85 is 1.02, which becomes 1.0.
        const double fits = std::floor(double(room) / double(busiest) * 0.85 * 20) / 20;
        // The limit can lower the size chosen above but not raise it, and 0.5 remains the smallest
        // result even if the system then needs more room.
        PrintSection->NotSize = std::max(0.5, std::min(PrintSection->NotSize, fits));
    }
}

// Picks the size by steps: 4 staves give 1.8 and 7 give 1.4. A count that matches no step, such as
// 0, keeps 1.0.
void TScoreData::SetNoteSizeForStaves(int staves)
{
    const int n = staves;
    double size = 1.0;
    if (n == 1 || n == 2)
        size = 2.4;
    else if (n >= 3 && n <= 5)
        size = 1.8;
    else if (n >= 6 && n <= 8)
        size = 1.4;
    else if (n > LargeScoreStaves)
        size = 0.8;
    PrintSection->NotSize = size;
}

void TScoreData::ScaleTicks(double factor)
{
    // The tick ranges of the pages are not scaled here, so PageIndexOfTick works with the old ones
    // until the pages are set up again.
    if (GlobalGraficList)
        GlobalGraficList->ScaleTicks(factor);
    PrintSection->PrintTrackList->ScaleTicks(factor);
}

// Compares the table fields by value and the pages by their own comparison, but fields, lines and
// global graphics just by number. True therefore does not mean equal contents: an edited graphic
// goes unnoticed while the count stays the same. The print section takes no part.
bool TScoreData::SameStoredData(const TScoreData &other) const
{
    for (const TField<TScoreData> &f : ScoreFields) {
        bool same = true;
        // The members differ in type, so the visitor passes each one's member pointer to a generic
        // lambda, which compares it in its own type.
        VisitField(f, [&](auto member) { same = this->*member == other.*member; });
        if (!same)
            return false;
    }
    return PageList->SameStoredData(*other.PageList) && FieldList->Count() == other.FieldList->Count() &&
           LineList->Count() == other.LineList->Count() &&
           (GlobalGraficList ? GlobalGraficList->Count() : 0) ==
               (other.GlobalGraficList ? other.GlobalGraficList->Count() : 0);
}
