/*
 * Gives a print section its default values and answers the layout's questions about staff offsets,
 * lyric fonts and lyric heights. The two offset methods are a pair: one loads a view's stored
 * offsets into each track's active set and stacks the staves from them, the other stores the
 * active set back. The lyric font getters share one rule, by which a line that is not set takes
 * its font from the nearest set line above it. The last two methods edit the heading texts in
 * place.
 */
#include "layout/printsection.h"

#include "layout/layoutsettings.h"
#include "layout/sectionfonts.h"

#include <cmath>

TPrintSectionData::TPrintSectionData(const std::string &name) : Name(name) {}

TPrintSectionData::~TPrintSectionData() = default;

// The text form leaves out most values that equal their default, and ReadText does not reset
// anything itself. These values must therefore agree with the defaults in the form tables, or an
// omitted key would read back as something else. The print-track list is left alone too.
void TPrintSectionData::SetDefaults()
{
    // The program-wide text font stays as it is: the section's own default
    // face stands in for it, so reading a score never changes other fonts.
    const std::string font = SectionDefaultFontName;
    Name = "Main";
    Ti1.clear();
    TeL1.clear();
    TeL2 = "Tempo:";
    TeR1 = "Words and Music by";
    TeR2.clear();
    Ti2.clear();
    Ti3.clear();
    TiNext.clear();
    TitelAllign = 1;
    xFirstS = 0;
    xNextPageS = 0;
    FirstHH = 591;
    NextHH = 236;
    FoodHigh = 236;
    Fooder = "Printed by Sonavia";
    PageString = PageWord();
    PageNumOn = false;
    SpaceTop = 212;
    SpaceBottom = 188;
    NotSize = 2.0;
    NotSpace = 1;
    yToNextSys = 100;
    FreeLDiv = false;
    BarsPLine = 4;
    NumTyp = 1;
    NumFrame = false;
    MFonts = font;
    MFontStyle = 0;
    for (const auto rows : {std::span<const TSectionFontRow>(SectionFontsFirst),
                            std::span<const TSectionFontRow>(SectionFontsLast)})
        for (const TSectionFontRow &r : rows) {
            this->*r.Name = r.DefaultName ? r.DefaultName : font;
            this->*r.Style = 0;
            this->*r.High = r.DefaultHigh;
        }
    for (int i = 0; i < LyricLineCount; ++i) {
        SLFontNameArray[size_t(i)] = font;
        SLStyleArray[size_t(i)] = 0;
        SLHighArray[size_t(i)] = LyricDefaultHigh;
        SLFactorArray[size_t(i)] = LyricDefaultFactor;
        SLIsSetArray[size_t(i)] = i == 0;
    }
    TeL1WOXF = TeL2WOXF = false;
    SwingOn = false;
    SwingTyp = 0;
    NoteMin = 2;
    NoteBest = 1;
    Auft = false;
    Aufte = 2;
    Auftn = 0;
    Schluss = false;
    Schlusse = 2;
    Schlussn = 0;
    Schlussl = TFirstPage = TNextPage = TAllways = FirstEmpty = false;
    EndRound = EndAllays = StartOpen = false;
    NEasy = NEasy_Half = NEasy_P4B = NEasy_P4O = NEasy_4M = NEasy_8M = false;
    NGroup = NGroup_2B = false;
    NBInBeam = NBInMid = NBInStart = false;
    NSplit3 = NDouble = false;
    AllaBreveOn = false;
    AllaBreve = 8;
    LineW = 1.5;
    NeckLW = 2.0;
    BarLW = 3.0;
    BeamH = 10.0;
    PressH = 7.0;
    HarmCBDistance = 0;
}

// Only one view's offsets are active at a time. Save under the current view's flag before
// ApplyTrackOffsets loads the other set, or changes made to the active offsets are lost.
void TPrintSectionData::SaveTrackOffsets(bool pageView)
{
    if (!PrintTrackList)
        return;
    for (int i = 0; i < PrintTrackList->Count(); ++i) {
        TPrintTrackObject &t = *PrintTrackList->Track(i);
        const TTrackOffsets &o = t.ActiveOffsets;
        if (pageView) {
            t.yFirst = o[0], t.yNext = o[1], t.ySec = o[2], t.yText = o[3], t.yChord = o[4];
        } else {
            t.LEyFirst = o[0], t.LEyNext = o[1], t.LEySec = o[2], t.LEyText = o[3], t.LeyChord = o[4];
        }
    }
}

// Each staff starts where the one before ends. With yFirst 100 and yNext 80 the first staff has
// TrackH 180, so the second gets TrackTop 180; ySec adds to the height only for a staff with
// tablature.
void TPrintSectionData::ApplyTrackOffsets(bool pageView)
{
    if (!PrintTrackList)
        return;
    int64_t y = 0;
    for (int i = 0; i < PrintTrackList->Count(); ++i) {
        TPrintTrackObject &t = *PrintTrackList->Track(i);
        t.TrackTop = int32_t(y);
        if (pageView)
            t.ActiveOffsets = {t.yFirst, t.yNext, t.ySec, t.yText, t.yChord};
        else
            t.ActiveOffsets = {t.LEyFirst, t.LEyNext, t.LEySec, t.LEyText, t.LeyChord};
        const TTrackOffsets &o = t.ActiveOffsets;
        int64_t h = int64_t(o[0]) + o[1];
        if (StaffHasTablature(t.KeyType))
            h += o[2];
        t.TrackH = int32_t(h);
        y += h;
    }
}

int TPrintSectionData::EffectiveLyricLine(int line) const
{
    int result = 1;
    for (int i = 1; i <= line && i <= LyricLineCount; ++i)
        if (SLIsSetArray[size_t(i - 1)])
            result = i;
    return result;
}

std::string TPrintSectionData::GetLyricFontName(int line) const
{
    if (line < 1 || line > LyricLineCount)
        return SectionDefaultFontName;
    return SLFontNameArray[size_t(EffectiveLyricLine(line) - 1)];
}

uint8_t TPrintSectionData::GetLyricFontStyle(int line) const
{
    if (line < 1 || line > LyricLineCount)
        return 0;
    return SLStyleArray[size_t(EffectiveLyricLine(line) - 1)];
}

int32_t TPrintSectionData::GetLyricFontHeight(int line) const
{
    if (line < 1 || line > LyricLineCount)
        return LyricDefaultHigh;
    return SLHighArray[size_t(EffectiveLyricLine(line) - 1)];
}

double TPrintSectionData::LyricLineFactor(int line) const
{
    const int i = line >= 1 && line <= LyricLineCount ? line : 1;
    return (SLFactorArray[size_t(i - 1)] + 50) / 100.0;
}

// Height and factor carry over from the last set line until another set line replaces them. A
// count above LyricLineCount is cut to it, and zero or less gives 0.
int32_t TPrintSectionData::LyricLinesHeight(int count, double scale) const
{
    const int n = std::min(count, LyricLineCount);
    double h = 0;
    double f = 0;
    int64_t sum = 0;
    for (int i = 1; i <= n; ++i) {
        if (i == 1 || SLIsSetArray[size_t(i - 1)]) {
            h = SLHighArray[size_t(i - 1)];
            f = (SLFactorArray[size_t(i - 1)] + 50) / 100.0;
        }
        // Each line is rounded by itself before adding: two lines of 10.4 give 20, not 21.
        sum += int64_t(std::nearbyint(h * f * scale));
    }
    return int32_t(sum);
}

// Name and Ti1 keep their values.
void TPrintSectionData::ClearTexts()
{
    TeL1.clear();
    TeL2.clear();
    TeR1.clear();
    TeR2.clear();
    Ti2.clear();
    Ti3.clear();
    TiNext.clear();
    Fooder.clear();
    PageString.clear();
}

// Replaces the first "120" found, looking in TeL1 before TeL2, and then stops. With tempo 96,
// "Tempo: 120" becomes "Tempo: 96"; when neither text holds it, nothing changes.
void TPrintSectionData::InsertTempo(int32_t tempo)
{
    for (std::string *text : {&TeL1, &TeL2}) {
        const size_t pos = text->find("120");
        if (pos != std::string::npos) {
            text->replace(pos, 3, std::to_string(tempo));
            return;
        }
    }
}
