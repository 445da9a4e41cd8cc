/*
 * Fills a page setup and a print section with the values a new score layout starts from, nearly
 * all read from the program settings. ApplyScoreDefaultSettings does the whole job and calls
 * ApplyNoteWritingSettings for the note switches, which can also be applied alone. Numeric setting
 * codes are translated into the section's own codes on the way, with a fixed choice for codes that
 * are not known. Fonts go through two ReadFont overloads, the table-driven one handing its fields
 * on to the other.
 */
#include "layout/scoredefaults.h"

#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "layout/layoutsettings.h"
#include "layout/sectionfonts.h"

namespace {

// TextFontName wins when it is set; otherwise the text of the title font setting serves as the
// font name.
std::string TextFont()
{
    return TextFontName.empty() ? std::string(SettingOf(sidTitleFont, SettingType::String).text) : TextFontName;
}

// A null defaultName makes TextFont() the default name. The scale starts at 100 and is read in
// every case, but reaches the caller only when factor is given, as for the lyric lines.
void ReadFont(SettingId base, const char *defaultName, int32_t defaultSize, std::string &name, uint8_t &style,
              int32_t &size, int32_t *factor = nullptr)
{
    int32_t scale = 100;
    ReadFontSettingIds(base, name, defaultName ? std::string(defaultName) : TextFont(), style, size, defaultSize,
                       scale);
    if (factor)
        *factor = scale;
}

// The row's member pointers select the three fields of s to fill, so a further font needs a table
// row and no new code here.
void ReadFont(TPrintSectionData &s, SettingId base, const TSectionFontRow &row)
{
    ReadFont(base, row.DefaultName, row.DefaultHigh, s.*row.Name, s.*row.Style, s.*row.High);
}

} // namespace

// Touches only the thirteen note switches, so titles, fonts and sizes of a section already in use
// stay as they are.
void ApplyNoteWritingSettings(TPrintSectionData &s)
{
    s.NEasy = LayoutBoolean(sidEasyNotes);
    s.NEasy_Half = LayoutBoolean(sidEasyHalf);
    s.NEasy_P4B = LayoutBoolean(sidEasyDottedBeat);
    s.NEasy_P4O = LayoutBoolean(sidEasyDottedOff);
    s.NEasy_4M = LayoutBoolean(sidEasyMid4);
    s.NEasy_8M = LayoutBoolean(sidEasyMid8);
    s.NGroup = LayoutBoolean(sidGroupNotes);
    s.NGroup_2B = LayoutBoolean(sidGroupTwoBeats);
    s.NBInBeam = LayoutBoolean(sidBreakInBeam);
    s.NBInMid = LayoutBoolean(sidBreakInBeamMid);
    s.NBInStart = LayoutBoolean(sidBreakInBeamEnd);
    s.NSplit3 = LayoutBoolean(sidSplitTripletRest);
    s.NDouble = LayoutBoolean(sidDoubleDotted);
}

void ApplyScoreDefaultSettings(double noteSizeFactor, TScorePageSetup &page, TPrintSectionData &s)
{
    page.TM = LayoutInteger(sidTopBorder);
    page.BM = LayoutInteger(sidBottomBorder);
    page.LM = LayoutInteger(sidLeftBorder);
    page.RM = LayoutInteger(sidRightBorder);
    page.Portrait = LayoutBoolean(sidPortrait);
    page.PT = LayoutInteger(sidPaperFormat);
    const int32_t layout = LayoutInteger(sidPageLayout);
    // Setting 1 becomes 0 and 2 becomes 1; any other value, such as 0 or 7, ends as 2, facing
    // pages.
    page.Layout = layout == 1 ? 0 : layout == 2 ? 1 : 2;

    s.FirstHH = LayoutInteger(sidHeader);
    s.NextHH = LayoutInteger(sidNextHeader);
    s.FoodHigh = LayoutInteger(sidFooter);
    s.yToNextSys = LayoutInteger(sidSystemDist);
    s.SpaceTop = LayoutInteger(sidTitleDist);
    s.SpaceBottom = LayoutInteger(sidCommentDist);
    s.FreeLDiv = LayoutBoolean(sidFreeDivision);
    s.BarsPLine = LayoutInteger(sidBarsPerLine);
    s.Schlussl = LayoutBoolean(sidFillLastLine);

    s.PageString = PageWord();
    s.Ti1 = "Noname";
    s.Ti2.clear();
    s.Ti3.clear();
    s.TitelAllign = uint8_t(LayoutInteger(sidTitleAlign));
    s.TiNext.clear();
    s.TeL1 = LayoutString(sidCommentLeft1);
    s.TeL1WOXF = LayoutBoolean(sidCommentLeft1Coded);
    s.TeL2 = LayoutString(sidCommentLeft2);
    s.TeL2WOXF = LayoutBoolean(sidCommentLeft2Coded);
    s.TeR1 = LayoutString(sidCommentRight1);
    s.TeR2 = LayoutString(sidCommentRight2);
    s.Fooder = LayoutString(sidFooterText);
    s.PageNumOn = LayoutBoolean(sidPageNumber);

    s.MFonts = TextFont();
    s.MFontStyle = 0;
    // Entry i is paired with row i of SectionFontsFirst, so both lists must keep the same order
    // and the table needs at least as many rows.
    constexpr SettingId firstBases[] = {sidTitleFont,     sidChordFont,     sidKaraokeFont, sidCommentFont,
                                        sidBarNumberFont, sidPartLabelFont, sidTrackNameFont};
    for (size_t i = 0; i < std::size(firstBases); ++i)
        ReadFont(s, firstBases[i], SectionFontsFirst[i]);
    // Indexed up to LyricLineCount below, so it needs an entry for every lyric line.
    constexpr SettingId lyricBases[] = {sidLyricFont, sidLyricFont2, sidLyricFont3, sidLyricFont4, sidLyricFont5};
    for (int i = 0; i < LyricLineCount; ++i) {
        const size_t k = size_t(i);
        ReadFont(lyricBases[k], nullptr, LyricDefaultHigh, s.SLFontNameArray[k], s.SLStyleArray[k],
                 s.SLHighArray[k], &s.SLFactorArray[k]);
        s.SLIsSetArray[k] = i == 0 || LayoutBoolean(LyricLineSetId(i + 1));
    }
    // Paired by position with SectionFontsLast, under the same rule as the first list.
    constexpr SettingId lastBases[] = {sidTrackTextFont, sidFreeTextFont, sidFingeringFont,
                                       sidAccordionFont, sidMheFont,      sidTablatureFont};
    for (size_t i = 0; i < std::size(lastBases); ++i)
        ReadFont(s, lastBases[i], SectionFontsLast[i]);

    const int32_t numTyp = LayoutInteger(sidBarNumberType);
    // The range is tested before the cast to a byte; otherwise 256 would wrap to 0 and pass as a
    // valid type. Both -1 and 3 give 3.
    s.NumTyp = numTyp >= 0 && numTyp <= 2 ? uint8_t(numTyp) : 3;
    s.NumFrame = LayoutBoolean(sidBarNumberFrame);
    s.NotSize = noteSizeFactor;
    const int32_t best = LayoutInteger(sidNoteBest);
    // The setting counts from 1 and the section from 0: 3 becomes 2, while 1 and unknown values
    // become 0.
    s.NoteBest = best == 2 ? 1 : best == 3 ? 2 : best == 4 ? 3 : 0;
    s.NoteMin = LayoutInteger(sidNoteMin) == 1 ? 2 : 3;
    const int32_t space = LayoutInteger(sidSpacingStyle);
    // Only 0, 2 and 3 pass through unchanged; anything else becomes 1.
    s.NotSpace = space == 0 || space == 2 || space == 3 ? uint8_t(space) : 1;
    // These six values are fixed and do not come from the settings.
    s.Auft = false;
    s.Aufte = 2;
    s.Auftn = 0;
    s.Schluss = false;
    s.Schlusse = 2;
    s.Schlussn = 0;
    s.TFirstPage = LayoutBoolean(sidTrackNamesFirst);
    s.TNextPage = LayoutBoolean(sidTrackNamesNext);
    s.TAllways = LayoutBoolean(sidTrackNamesAlways);
    s.FirstEmpty = false;
    ApplyNoteWritingSettings(s);
    s.SwingOn = LayoutBoolean(sidSwing);
    s.EndRound = LayoutBoolean(sidLineEndsRound);
    s.EndAllays = LayoutBoolean(sidLineEndsConnected);
    s.StartOpen = LayoutBoolean(sidLineStartOpen);
    s.GroupAllways = LayoutBoolean(sidGroupAlways);
    s.LineW = LayoutReal(sidStaffLineWidth);
    s.NeckLW = LayoutReal(sidStemWidth);
    s.BarLW = LayoutReal(sidBarLineWidth);
    s.BeamH = LayoutReal(sidBeamHeight);
    s.PressH = LayoutReal(sidPushBarHeight);
    s.HarmCBDistance = 0;
}
