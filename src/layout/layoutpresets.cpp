/*
 * Keeps named page layouts as sections of the text file Layout.ini: a "[Name]" line, indented
 * "key=value" lines and a closing "[]". Loading finds a section by its number, gathers its lines
 * and sends each one through the PresetKeys table, where the matching action sets a field. Saving
 * goes the other way through WritePresetKeys, so a key changed in one of the two must be changed
 * in the other. Sections count from 0 in file order. Saving, renaming and deleting read the file
 * again, change the lines in memory and write it back whole.
 */
#include "layout/layoutpresets.h"
#include "layout/layoutsettings.h"

#include "foundation/configfile.h"
#include "foundation/errors.h"
#include "foundation/globals.h"
#include "foundation/pageunits.h"
#include "foundation/textfile.h"
#include "foundation/textfuncs.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>

namespace {

// Changes only a to z; other bytes pass through as they are, so the result does not depend on the
// locale.
std::string Upper(std::string_view text)
{
    std::string result(text);
    for (char &c : result)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return result;
}

// Key lines start with blanks, so a bracket inside a value, as in "  Titel.Comment1=[=60", does
// not make a header.
bool IsHeader(const std::string &line)
{
    return !line.empty() && line[0] == '[' && line != "[]";
}

// Needs a line that passed IsHeader, since substr(1) throws on an empty one. "[Standard Layout]"
// gives "Standard Layout"; a lone "[" gives an empty name, and the test keeps pop_back off the
// empty string.
std::string HeaderName(const std::string &line)
{
    std::string name = line.substr(1);
    if (!name.empty())
        name.pop_back();
    return name;
}

// What one key line does to the layout being loaded.
struct TLoadTarget {
    TPresetLayout &Layout;
    // Lyric font 1 and its factor are gathered apart from Section.SL[1], so that LoadLayoutPreset
    // can tell values that were read from missing ones before it merges them.
    TPresetFont &Lyric1;
    int32_t &Lyric1Factor;
    TLayoutSystemValues &Record;
    TPresetSectionValues &S() { return Layout.Section; }
    TLayoutPageValues &P() { return Layout.Page; }
};

using TKeyAction = std::function<void(TLoadTarget &, std::string &line)>;
struct TPresetKey {
    // Matched as a part of the upper-cased line. The leading blanks belong to the key, so a line
    // indented less than its key is not recognised.
    std::string Key;
    TKeyAction Apply;
};

// This maker and the ones below capture the member pointer by value, so the action can stay in the
// static table and write to whichever target it is given.
TKeyAction Mm(int32_t TLayoutPageValues::*field)
{
    return [field](TLoadTarget &t, std::string &line) { t.P().*field = ValueMm(line); };
}
TKeyAction SectionMm(int32_t TPresetSectionValues::*field)
{
    return [field](TLoadTarget &t, std::string &line) { t.S().*field = ValueMm(line); };
}
TKeyAction Flag(bool TPresetSectionValues::*field)
{
    return [field](TLoadTarget &t, std::string &line) { t.S().*field = ValueBool(line); };
}
TKeyAction Text(std::string TPresetSectionValues::*field)
{
    return [field](TLoadTarget &t, std::string &line) { t.S().*field = ValueText(line); };
}
TKeyAction Real(double TPresetSectionValues::*field)
{
    return [field](TLoadTarget &t, std::string &line) { t.S().*field = ValueReal(line); };
}
TKeyAction SystemFlag(bool TLayoutSystemValues::*field)
{
    return [field](TLoadTarget &t, std::string &line) { t.Record.*field = ValueBool(line); };
}
TKeyAction SystemInt(int32_t TLayoutSystemValues::*field)
{
    return [field](TLoadTarget &t, std::string &line) { t.Record.*field = ValueInt(line); };
}

// The section's fonts with their preset prefix and height factor.
struct TFontKey {
    const char *Prefix;   // "  Fonts.Titel"
    TPresetFont TPresetSectionValues::*Font;
    // Passed to ValueIntScaled on reading and divided out on writing: with a factor of 6, a High
    // of 216 is saved as 36.
    int32_t Factor;
};
constexpr TFontKey LeadingFonts[] = {
    {"  Fonts.Titel", &TPresetSectionValues::MT, 6},   {"  Fonts.Comment", &TPresetSectionValues::K, 6},
    {"  Fonts.Track", &TPresetSectionValues::TkN, 3},  {"  Fonts.Chord", &TPresetSectionValues::C, 3},
    {"  Fonts.Karaoke", &TPresetSectionValues::L, 3},
};
constexpr TFontKey TrailingFonts[] = {
    {"  Fonts.Part", &TPresetSectionValues::PN, 3},
    {"  Fonts.BarNr", &TPresetSectionValues::TNr, 3},
    {"  Fonts.FreeTrackText", &TPresetSectionValues::FTkT, 3},
    {"  Fonts.FreeText", &TPresetSectionValues::FT, 3},
    {"  Fonts.FingerSet", &TPresetSectionValues::FSet, 3},
    {"  Fonts.Harmonika", &TPresetSectionValues::Harm, 3},
    {"  Fonts.MHE", &TPresetSectionValues::MHE, 3},
    {"  Fonts.GuitarTab", &TPresetSectionValues::TAB, 3},
};

void AddFontKeys(std::vector<TPresetKey> &keys, const TFontKey &f)
{
    // The prefix, member pointer and factor are copied out of f, so the stored actions hold no
    // reference to it.
    const std::string prefix = f.Prefix;
    auto font = f.Font;
    const int32_t factor = f.Factor;
    keys.push_back({prefix + "Font", [font](TLoadTarget &t, std::string &line) { (t.S().*font).Name = ValueText(line); }});
    keys.push_back({prefix + "Size",
                    [font, factor](TLoadTarget &t, std::string &line) { (t.S().*font).High = ValueIntScaled(line, factor); }});
    keys.push_back({prefix + "Style",
                    [font](TLoadTarget &t, std::string &line) { (t.S().*font).Style = ValueFontStyle(line); }});
}

// The keys in the order they are tested; the first one found in a line wins.
const std::vector<TPresetKey> &PresetKeys()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<TPresetKey> keys = [] {
        using S = TPresetSectionValues;
        using P = TLayoutPageValues;
        using R = TLayoutSystemValues;
        std::vector<TPresetKey> k;
        k.push_back({"  Page.TopBorder=", Mm(&P::TM)});
        k.push_back({"  Page.BottomBorder=", Mm(&P::BM)});
        k.push_back({"  Page.LeftBorder=", Mm(&P::LM)});
        k.push_back({"  Page.RightBorder=", Mm(&P::RM)});
        k.push_back({"  Page.Orientation=", [](TLoadTarget &t, std::string &line) { t.P().Portrait = ValueBool(line); }});
        k.push_back({"  Page.Layout=", [](TLoadTarget &t, std::string &line) {
                         const int32_t v = ValueInt(line);
                         // The file counts from 1 and the field from 0: 1, 2 and 3 become 0, 1 and
                         // 2. Any other number also becomes 2.
                         t.P().Layout = v == 1 ? 0 : v == 2 ? 1 : 2;
                     }});
        k.push_back({"  Page.Type=", [](TLoadTarget &t, std::string &line) { t.P().PT = ValueInt(line); }});
        k.push_back({"  Page.Width=", Mm(&P::PWith)});
        k.push_back({"  Page.Height=", Mm(&P::PHeight)});
        k.push_back({"  Page.Header=", SectionMm(&S::FirstHH)});
        k.push_back({"  Page.NextHeader=", SectionMm(&S::NextHH)});
        k.push_back({"  Page.Fooder=", SectionMm(&S::FoodHigh)});
        k.push_back({"  Page.TitleDist=", SectionMm(&S::SpaceTop)});
        k.push_back({"  Page.CommentDist=", SectionMm(&S::SpaceBottom)});
        // Read as a plain integer, while the distances above go through ValueMm; the writer keeps
        // the same difference.
        k.push_back({"  Page.SystemDist=", [](TLoadTarget &t, std::string &line) { t.S().yToNextSys = ValueInt(line); }});
        k.push_back({"  Titel.Position=",
                     [](TLoadTarget &t, std::string &line) { t.S().TitelAllign = uint8_t(ValueInt(line)); }});
        k.push_back({"  Titel.Comment1=", Text(&S::TeL1)});
        k.push_back({"  Titel.Comment1WOXStyle=", Flag(&S::TeL1WOXF)});
        k.push_back({"  Titel.Comment2=", Text(&S::TeL2)});
        k.push_back({"  Titel.Comment2WOXStyle=", Flag(&S::TeL2WOXF)});
        k.push_back({"  Titel.Comment3=", Text(&S::TeR1)});
        k.push_back({"  Titel.Comment4=", Text(&S::TeR2)});
        k.push_back({"  Titel.PageNumber=", Flag(&S::PageNumOn)});
        // A word of either language is the program's own: it follows the language.
        k.push_back({"  Titel.PageText=", [](TLoadTarget &t, std::string &line) {
                         const std::string word = ValueText(line);
                         t.S().PageString = IsLanguagePageWord(word) ? PageWord() : word;
                     }});
        k.push_back({"  Titel.Fooder=", Text(&S::Fooder)});
        for (const TFontKey &f : LeadingFonts)
            AddFontKeys(k, f);
        k.push_back({"  Fonts.LyricsFont", [](TLoadTarget &t, std::string &line) { t.Lyric1.Name = ValueText(line); }});
        k.push_back({"  Fonts.LyricsSize",
                     [](TLoadTarget &t, std::string &line) { t.Lyric1.High = ValueIntScaled(line, 3); }});
        k.push_back({"  Fonts.LyricsStyle",
                     [](TLoadTarget &t, std::string &line) { t.Lyric1.Style = ValueFontStyle(line); }});
        k.push_back({"  Fonts.LyricsDistanceFactor",
                     [](TLoadTarget &t, std::string &line) { t.Lyric1Factor = ValueInt(line); }});
        // Fonts 2 to 5 go straight into the section, because their IsSet lines tell whether they
        // were given. Font 1 has no such key and takes the way through Lyric1.
        for (int n = 2; n <= 5; ++n) {
            const std::string p = "  Fonts.Lyrics_" + std::to_string(n) + "_";
            k.push_back({p + "Font", [n](TLoadTarget &t, std::string &line) { t.S().SL[n].Name = ValueText(line); }});
            k.push_back({p + "Size", [n](TLoadTarget &t, std::string &line) { t.S().SL[n].High = ValueIntScaled(line, 3); }});
            k.push_back({p + "Style", [n](TLoadTarget &t, std::string &line) { t.S().SL[n].Style = ValueFontStyle(line); }});
            k.push_back({p + "DistanceFactor", [n](TLoadTarget &t, std::string &line) { t.S().SLFactor[n] = ValueInt(line); }});
            k.push_back({p + "IsSet", [n](TLoadTarget &t, std::string &line) { t.S().SLIsSet[n] = ValueBool(line); }});
        }
        for (const TFontKey &f : TrailingFonts)
            AddFontKeys(k, f);
        k.push_back({"  Notation.FillLastLine=", Flag(&S::Schlussl)});
        k.push_back({"  Notation.FreeDivision=", Flag(&S::FreeLDiv)});
        k.push_back({"  Notation.BarPerLine=", [](TLoadTarget &t, std::string &line) { t.S().BarsPLine = ValueInt(line); }});
        k.push_back({"  Notation.BarNumberType=", [](TLoadTarget &t, std::string &line) {
                         // Clamped before the cast to eight bits; without that, 259 would wrap to
                         // 3 and -1 to 255.
                         t.S().NumTyp = uint8_t(std::clamp(ValueInt(line), 0, 3));
                     }});
        k.push_back({"  Notation.BarNumberFrame=", Flag(&S::NumFrame)});
        // The file holds fifty times the field: "104" becomes 2.08.
        k.push_back({"  Notation.Skale=", [](TLoadTarget &t, std::string &line) { t.S().NotSize = ValueReal(line) / 50; }});
        k.push_back({"  Notation.Compactness=",
                     [](TLoadTarget &t, std::string &line) { t.S().NotSpace = uint8_t(ValueInt(line)); }});
        k.push_back({"  Notation.NoteLength=", [](TLoadTarget &t, std::string &line) {
                         const int32_t v = ValueInt(line);
                         // 1, 2 and 3 in the file stand for 0, 1 and 2; other numbers fall back to
                         // 0.
                         t.S().NoteBest = v == 2 ? 1 : v == 3 ? 2 : 0;
                     }});
        k.push_back({"  Notation.MinNoteLength=",
                     [](TLoadTarget &t, std::string &line) { t.S().NoteMin = ValueInt(line) == 1 ? 2 : 3; }});
        k.push_back({"  Notation.Ext.EasyNotesOn=", Flag(&S::NEasy)});
        k.push_back({"  Notation.Ext.GroupNotesOn=", Flag(&S::NGroup)});
        k.push_back({"  Notation.Ext.BreakInBeamOn=", Flag(&S::NBInBeam)});
        k.push_back({"  Notation.Ext.SplitBreakInTripple=", Flag(&S::NSplit3)});
        k.push_back({"  Notation.Ext.DoubleDottedOn=", Flag(&S::NDouble)});
        k.push_back({"  Notation.Ext.SwingOn=", Flag(&S::SwingOn)});
        k.push_back({"  Notation.Ext.NoteLine=", Real(&S::LineW)});
        k.push_back({"  Notation.Ext.BarLine=", Real(&S::BarLW)});
        k.push_back({"  Notation.Ext.NeckLine=", Real(&S::NeckLW)});
        k.push_back({"  Notation.Ext.Stave=", Real(&S::BeamH)});
        k.push_back({"  Notation.Ext.PressStave=", Real(&S::PressH)});
        k.push_back({"  Notation.Ext.Note2=", Flag(&S::NEasy_Half)});
        k.push_back({"  Notation.Ext.NotePunktBeat=", Flag(&S::NEasy_P4B)});
        k.push_back({"  Notation.Ext.NotePunktOff=", Flag(&S::NEasy_P4O)});
        k.push_back({"  Notation.Ext.NoteMid4=", Flag(&S::NEasy_4M)});
        k.push_back({"  Notation.Ext.NoteMid8=", Flag(&S::NEasy_8M)});
        k.push_back({"  Notation.Ext.Group2Beat=", Flag(&S::NGroup_2B)});
        k.push_back({"  Notation.Ext.BreakInBeamMid=", Flag(&S::NBInMid)});
        k.push_back({"  Notation.Ext.BreakInBeamEnd=", Flag(&S::NBInStart)});
        k.push_back({"  Notation.Ext.AllaBreve=", Flag(&S::AllaBreveOn)});
        k.push_back({"    System.ShowNameFirst=", Flag(&S::TFirstPage)});
        k.push_back({"    System.ShowNameNext=", Flag(&S::TNextPage)});
        k.push_back({"    System.ShowNameAlways=", Flag(&S::TAllways)});
        k.push_back({"      System.Lines.BowEnds=", Flag(&S::EndRound)});
        k.push_back({"      System.Lines.ConnectLineEnds=", Flag(&S::EndAllays)});
        k.push_back({"      System.Lines.OpenLineStart=", Flag(&S::StartOpen)});
        k.push_back({"      System.Lines.GroupAllways=", Flag(&S::GroupAllways)});
        k.push_back({"    System.TopSpacing=", SystemInt(&R::TopSpacing)});
        k.push_back({"    System.BottomSpacing=", SystemInt(&R::BottomSpacing)});
        k.push_back({"    System.SplitSpacing=", SystemInt(&R::SplitSpacing)});
        k.push_back({"    System.ChordSpacing=", SystemInt(&R::ChordSpacing)});
        k.push_back({"    System.TextSpacing=", SystemInt(&R::TextSpacing)});
        k.push_back({"    System.DruckBalkenDelta=", SystemInt(&R::DruckBalkenDelta)});
        k.push_back({"    System.AkkordBassDelta=", SystemInt(&R::AkkordBassDelta)});
        k.push_back({"    System.ShowKaraoke=", SystemFlag(&R::ShowKaraoke)});
        k.push_back({"    System.ShowChords=", SystemFlag(&R::ShowChords)});
        k.push_back({"    System.ShowLyrics=", SystemFlag(&R::ShowLyrics)});
        k.push_back({"    System.ShowPart=", SystemFlag(&R::ShowPart)});
        k.push_back({"    System.TakePartFromMeta=", SystemFlag(&R::TakePartFromMeta)});
        k.push_back({"    System.ShowVolten=", SystemFlag(&R::ShowVolten)});
        k.push_back({"    System.ShowGuitarChords=", SystemFlag(&R::ShowGuitarChords)});
        // Done once here, since ApplyLayoutLine compares with an upper-cased line. This also lets
        // the "isSet=" that the writer puts out meet the "IsSet" key.
        for (TPresetKey &key : k)
            key.Key = Upper(key.Key);
        return k;
    }();
    return keys;
}

void WritePresetFont(std::vector<std::string> &lines, const std::string &prefix, const TPresetFont &font,
                     int32_t divisor)
{
    lines.push_back(prefix + "Font=" + font.Name);
    // The integer division drops a remainder: a High of 20 with divisor 3 is saved as 6 and does
    // not come back as 20.
    lines.push_back(prefix + "Size=" + std::to_string(font.High / divisor));
    // A font with none of the four low style bits gets no Style line, as in the default file.
    if (font.Style & 15)
        lines.push_back(prefix + "Style=" + PresetStyleLetters(font.Style));
}

// The key lines of a layout as SaveLayoutPreset writes them.
void WritePresetKeys(std::vector<std::string> &out, TPresetSectionValues section,
                     const std::optional<TPresetTrackValues> &track, const TLayoutPageValues &page)
{
    const auto mm = [](int32_t units) { return UnitsToMmText(units); };
    // The two blanks put in front are part of the keys that PresetKeys looks for.
    const auto add = [&out](const std::string &key, const std::string &value) { out.push_back("  " + key + value); };
    const TPresetSectionValues &s = section;
    add("Page.TopBorder=", mm(page.TM));
    add("Page.BottomBorder=", mm(page.BM));
    add("Page.LeftBorder=", mm(page.LM));
    add("Page.RightBorder=", mm(page.RM));
    add("Page.Orientation=", PresetBool(page.Portrait));
    // A value above 2 has no number in the file. The line is then left out, and a later load keeps
    // whatever the layout already holds in that field.
    if (page.Layout <= 2)
        add("Page.Layout=", std::to_string(page.Layout + 1));
    add("Page.Type=", std::to_string(page.PT));
    add("Page.Width=", mm(page.PWith));
    add("Page.Height=", mm(page.PHeight));
    add("Page.Header=", mm(s.FirstHH));
    add("Page.NextHeader=", mm(s.NextHH));
    add("Page.Fooder=", mm(s.FoodHigh));
    add("Page.TitleDist=", mm(s.SpaceTop));
    add("Page.CommentDist=", mm(s.SpaceBottom));
    add("Page.SystemDist=", std::to_string(s.yToNextSys));
    add("Titel.Position=", std::to_string(s.TitelAllign));
    add("Titel.Comment1=", s.TeL1);
    add("Titel.Comment1WOXStyle=", PresetBool(s.TeL1WOXF));
    add("Titel.Comment2=", s.TeL2);
    add("Titel.Comment2WOXStyle=", PresetBool(s.TeL2WOXF));
    add("Titel.Comment3=", s.TeR1);
    add("Titel.Comment4=", s.TeR2);
    add("Titel.PageNumber=", PresetBool(s.PageNumOn));
    add("Titel.PageText=", s.PageString);
    add("Titel.Fooder=", s.Fooder);
    for (const TFontKey &f : LeadingFonts)
        WritePresetFont(out, f.Prefix, s.*f.Font, f.Factor);
    // Font 1 is written whatever its flag says. The change stays inside this function, because
    // section is a copy; s refers to that copy, so the loop below sees it.
    section.SLIsSet[1] = true;
    for (int n = 1; n <= 5; ++n) {
        // Unset fonts are left out and get font 1 on loading: with only font 3 set, fonts 1 and 3
        // are written, and 2, 4 and 5 come back as copies of 1.
        if (!s.SLIsSet[n])
            continue;
        const std::string prefix = "  Fonts.Lyrics" + (n == 1 ? std::string() : "_" + std::to_string(n) + "_");
        WritePresetFont(out, prefix, s.SL[n], 3);
        // For font 1 this line has no key in PresetKeys and is passed over on loading;
        // LoadLayoutPreset sets that flag itself.
        out.push_back(prefix + "isSet=" + PresetBool(s.SLIsSet[n]));
        out.push_back(prefix + "DistanceFactor=" + std::to_string(s.SLFactor[n]));
    }
    for (const TFontKey &f : TrailingFonts)
        WritePresetFont(out, f.Prefix, s.*f.Font, f.Factor);
    add("Notation.FillLastLine=", PresetBool(s.Schlussl));
    add("Notation.FreeDivision=", PresetBool(s.FreeLDiv));
    add("Notation.BarPerLine=", std::to_string(s.BarsPLine));
    add("Notation.BarNumberType=", std::to_string(s.NumTyp));
    add("Notation.BarNumberFrame=", PresetBool(s.NumFrame));
    // Rounded rather than cut off, since the product can land just below the whole number: 2.08
    // has to come out as 104.
    add("Notation.Skale=", std::to_string(int32_t(std::nearbyint(s.NotSize * 50))));
    add("Notation.Compactness=", std::to_string(s.NotSpace));
    // Left out above 2, as with Page.Layout, because the reader knows only 1 to 3.
    if (s.NoteBest <= 2)
        add("Notation.NoteLength=", std::to_string(s.NoteBest + 1));
    // Only 2 and 3 have a number in the file, written as 1 and 2.
    if (s.NoteMin == 2 || s.NoteMin == 3)
        add("Notation.MinNoteLength=", std::to_string(s.NoteMin - 1));
    add("Notation.Ext.EasyNotesOn=", PresetBool(s.NEasy));
    add("Notation.Ext.GroupNotesOn=", PresetBool(s.NGroup));
    add("Notation.Ext.BreakInBeamOn=", PresetBool(s.NBInBeam));
    add("Notation.Ext.SplitBreakInTripple=", PresetBool(s.NSplit3));
    add("Notation.Ext.DoubleDottedOn=", PresetBool(s.NDouble));
    add("Notation.Ext.SwingOn=", PresetBool(s.SwingOn));
    add("Notation.Ext.NoteLine=", PresetReal(s.LineW));
    add("Notation.Ext.BarLine=", PresetReal(s.BarLW));
    add("Notation.Ext.NeckLine=", PresetReal(s.NeckLW));
    add("Notation.Ext.Stave=", PresetReal(s.BeamH));
    add("Notation.Ext.PressStave=", PresetReal(s.PressH));
    add("Notation.Ext.Note2=", PresetBool(s.NEasy_Half));
    add("Notation.Ext.NotePunktBeat=", PresetBool(s.NEasy_P4B));
    add("Notation.Ext.NotePunktOff=", PresetBool(s.NEasy_P4O));
    add("Notation.Ext.NoteMid4=", PresetBool(s.NEasy_4M));
    add("Notation.Ext.NoteMid8=", PresetBool(s.NEasy_8M));
    add("Notation.Ext.Group2Beat=", PresetBool(s.NGroup_2B));
    add("Notation.Ext.BreakInBeamMid=", PresetBool(s.NBInMid));
    add("Notation.Ext.BreakInBeamEnd=", PresetBool(s.NBInStart));
    add("Notation.Ext.AllaBreve=", PresetBool(s.AllaBreveOn));
    // This line and the closing "  {}" match no key, so loading ignores them; they only group the
    // lines for a reader of the file.
    out.push_back("  {System}");
    out.push_back("    System.ShowNameFirst=" + PresetBool(s.TFirstPage));
    out.push_back("    System.ShowNameNext=" + PresetBool(s.TNextPage));
    out.push_back("    System.ShowNameAlways=" + PresetBool(s.TAllways));
    // Without a track the spacing lines here and the switches below are missing, and a load then
    // keeps what LoadSystemDefaults put into the record.
    if (track) {
        out.push_back("    System.TopSpacing=" + std::to_string(track->yFirst));
        out.push_back("    System.BottomSpacing=" + std::to_string(track->yNext));
        out.push_back("    System.SplitSpacing=" + std::to_string(track->ySec));
        out.push_back("    System.ChordSpacing=" + std::to_string(track->yChord));
        out.push_back("    System.TextSpacing=" + std::to_string(track->yText));
        out.push_back("    System.DruckBalkenDelta=" + std::to_string(track->yDruckBDelta));
        out.push_back("    System.AkkordBassDelta=" + std::to_string(track->HarmChordBassDelta));
    }
    out.push_back("      System.Lines.GroupAllways=" + PresetBool(s.GroupAllways));
    out.push_back("      System.Lines.BowEnds=" + PresetBool(s.EndRound));
    out.push_back("      System.Lines.ConnectLineEnds=" + PresetBool(s.EndAllays));
    out.push_back("      System.Lines.OpenLineStart=" + PresetBool(s.StartOpen));
    if (track) {
        // Field names and key words cross here: ShowKaraoke carries the track's Lyrics, while
        // ShowLyrics two lines down carries Strophen. Pairing them by name would swap the two
        // switches in saved files.
        out.push_back("    System.ShowKaraoke=" + PresetBool(track->Lyrics));
        out.push_back("    System.ShowChords=" + PresetBool(track->Chords));
        out.push_back("    System.ShowLyrics=" + PresetBool(track->Strophen));
        out.push_back("    System.ShowPart=" + PresetBool(track->GlobSymb));
        out.push_back("    System.TakePartFromMeta=" + PresetBool(track->FromMeta));
        out.push_back("    System.ShowVolten=" + PresetBool(track->Volten));
        out.push_back("    System.ShowGuitarChords=" + PresetBool(track->GitCH));
    }
}

}  // namespace

std::string PresetBool(bool value)
{
    return value ? "True" : "False";
}

// std::to_chars ignores the locale, so the decimal mark is a point on every system. One digit
// follows it: 2 gives "2.0" and 1.26 gives "1.3".
std::string PresetReal(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
    return std::string(buffer, result.ptr);
}

// Bits 1, 2, 4 and 8 become F, K, U and R, and higher bits are ignored. The first three letters
// bring a blank with them: 5 gives "F U " and 9 gives "F R".
std::string PresetStyleLetters(uint8_t style)
{
    std::string letters;
    if (style & 1)
        letters += "F ";
    if (style & 2)
        letters += "K ";
    if (style & 4)
        letters += "U ";
    if (style & 8)
        letters += "R";
    return letters;
}

// The header must contain "[Standard", which LoadLayoutPreset looks for when asked for preset -1,
// and the last line must be "[]", or IndexLayoutPresets would not count the section. There is no
// line for the lyrics distance factor, which therefore loads as 100, nor for the DruckBalkenDelta
// and AkkordBassDelta spacings, which keep their system defaults.
std::vector<std::string> DefaultLayoutFileLines()
{
    return {
        "[Standard Layout]",
        "  Page.TopBorder=15.0", "  Page.BottomBorder=10.0", "  Page.LeftBorder=20.0", "  Page.RightBorder=10.0",
        "  Page.Orientation=True", "  Page.Layout=2", "  Page.Type=2", "  Page.Width=210.0", "  Page.Height=297.0",
        "  Page.Header=25.0", "  Page.NextHeader=10.0", "  Page.Fooder=10.0", "  Page.TitleDist=10.0",
        "  Page.CommentDist=10.0", "  Page.SystemDist=236",
        "  Titel.Position=1", "  Titel.Comment1=[=60", "  Titel.Comment1WOXStyle=True", "  Titel.Comment2=Tempo:",
        "  Titel.Comment2WOXStyle=False", "  Titel.Comment3=Words and Music by", "  Titel.Comment4=",
        "  Titel.PageNumber=True", "  Titel.PageText=Seite", "  Titel.Fooder=Printed by Sonavia",
        "  Fonts.TitelFont=Times New Roman", "  Fonts.TitelSize=36", "  Fonts.CommentFont=Times New Roman",
        "  Fonts.CommentSize=12", "  Fonts.TrackFont=Times New Roman", "  Fonts.TrackSize=12",
        "  Fonts.KaraokeFont=Times New Roman", "  Fonts.KaraokeSize=10", "  Fonts.LyricsFont=Times New Roman",
        "  Fonts.LyricsSize=10", "  Fonts.PartFont=Times New Roman", "  Fonts.PartSize=12",
        "  Fonts.BarNrFont=Times New Roman", "  Fonts.BarNrSize=7", "  Fonts.FreeTrackTextFont=Times New Roman",
        "  Fonts.FreeTrackTextSize=10", "  Fonts.FreeTextFont=Times New Roman", "  Fonts.FreeTextSize=10",
        "  Fonts.FingerSetFont=Times New Roman", "  Fonts.FingerSetSize=8", "  Fonts.ChordFont=Vanto5a Chords",
        "  Fonts.ChordSize=14", "  Fonts.HarmonikaFont=Vanto6 Harmonika", "  Fonts.HarmonikaSize=10",
        "  Fonts.MHEFont=Vanto6 Veldo", "  Fonts.MHESize=10", "  Fonts.GuitarTabFont=Arial", "  Fonts.GuitarTabSize=8",
        "  Notation.FillLastLine=True", "  Notation.FreeDivision=True", "  Notation.BarPerLine=4",
        "  Notation.BarNumberType=3", "  Notation.BarNumberFrame=True", "  Notation.Skale=104",
        "  Notation.NoteLength=2", "  Notation.MinNoteLength=1", "  Notation.Compactness=3",
        "  Notation.Ext.EasyNotesOn=True", "  Notation.Ext.GroupNotesOn=False", "  Notation.Ext.BreakInBeamOn=False",
        "  Notation.Ext.SplitBreakInTripple=False", "  Notation.Ext.DoubleDottedOn=False",
        "  Notation.Ext.SwingOn=True", "  Notation.Ext.NoteLine=1.5", "  Notation.Ext.BarLine=3.0",
        "  Notation.Ext.NeckLine=2.0", "  Notation.Ext.Stave=10.0", "  Notation.Ext.PressStave=7.0",
        "  Notation.Ext.Note2=True", "  Notation.Ext.NotePunktBeat=True", "  Notation.Ext.NotePunktOff=False",
        "  Notation.Ext.NoteMid4=False", "  Notation.Ext.NoteMid8=False", "  Notation.Ext.Group2Beat=False",
        "  Notation.Ext.BreakInBeamMid=False", "  Notation.Ext.BreakInBeamEnd=False",
        "  {System}", "    System.ShowNameFirst=True", "    System.ShowNameNext=True",
        "    System.ShowNameAlways=False", "    System.TopSpacing=85", "    System.BottomSpacing=140",
        "    System.SplitSpacing=160", "    System.ChordSpacing=45", "    System.TextSpacing=120",
        "      System.Lines.GroupAllways=True", "      System.Lines.BowEnds=False",
        "      System.Lines.ConnectLineEnds=True", "      System.Lines.OpenLineStart=False",
        "    System.ShowKaraoke=True", "    System.ShowChords=True", "    System.ShowLyrics=False",
        "    System.ShowPart=True", "    System.TakePartFromMeta=True", "    System.ShowVolten=True",
        "    System.ShowGuitarChords=False", "  {}",
        "[]",
    };
}

// The folder must end with its path separator, because the file name is appended directly.
TLayoutPresetFile::TLayoutPresetFile(std::string folder, TConfigFile &settings)
    : path_(std::move(folder) + "Layout.ini"), settings_(settings)
{
}

TLayoutPresetFile TLayoutPresetFile::Program()
{
    // Stands in while SettingsFile is null. It is static so that a reference to it stays good
    // after the return.
    static TConfigFile fallback("", 0);
    return TLayoutPresetFile(DataFolder, SettingsFile ? *SettingsFile : fallback);
}

// Writes the default section when the file is missing; an existing file is left alone whatever it
// holds. A SonaviaError from writing becomes false, so callers can go on without a file.
bool TLayoutPresetFile::EnsureLayoutFile()
{
    if (TextFileExists(path_))
        return true;
    try {
        WriteTextLines(path_, DefaultLayoutFileLines());
    } catch (const SonaviaError &) {
        return false;
    }
    // Looks at the disk again, so true means that the file is really there.
    return TextFileExists(path_);
}

std::vector<std::string> TLayoutPresetFile::ReadLines()
{
    return ReadTextLines(path_);
}

// Appends to names without clearing it. With no file to be had, the caller still gets the standard
// name. Headers are listed even if their section has no closing line, unlike in the index, which
// counts closed sections.
void TLayoutPresetFile::ListLayoutPresets(std::vector<std::string> &names)
{
    if (!EnsureLayoutFile()) {
        names.push_back(StandardLayoutName);
        return;
    }
    for (const std::string &line : ReadLines())
        if (IsHeader(line))
            names.push_back(HeaderName(line));
}

// For the lines "[A]", a key, "[]", "[B]", "[]" the result is Starts 0 and 3, Ends 2 and 4, and
// Count 2. A missing file gives an empty index and is not created here.
TLayoutPresetIndex TLayoutPresetFile::IndexLayoutPresets()
{
    TLayoutPresetIndex index;
    if (!TextFileExists(path_))
        return index;
    const std::vector<std::string> lines = ReadLines();
    // Returns the current section's entry in the list, growing the list first if needed. New
    // entries hold -1 for a line not found yet.
    auto slot = [&index](std::vector<int> &list) -> int & {
        if (int(list.size()) <= index.Count)
            list.resize(size_t(index.Count) + 1, -1);
        return list[size_t(index.Count)];
    };
    for (int i = 0; i < int(lines.size()) && index.Count < MaxIndexedPresets; ++i) {
        const std::string &line = lines[size_t(i)];
        if (line == "[]") {
            // Called only to grow the list, so that Starts and Ends keep the same length even when
            // no header came before this closing line.
            slot(index.Starts);
            slot(index.Ends) = i;
            // Count moves only at a closing line. An unclosed last section therefore has a start,
            // but its number is not below Count, and renaming and deleting refuse it.
            ++index.Count;
        } else if (IsHeader(line)) {
            index.Names.push_back(HeaderName(line));
            slot(index.Ends);
            slot(index.Starts) = i;
        }
    }
    return index;
}

void TLayoutPresetFile::ApplyLayoutLine(const std::string &line, TPresetLayout &layout, TPresetFont &lyric1,
                                        int32_t &lyric1Factor, TLayoutSystemValues &record)
{
    // Used for matching only. The action gets the line as it was written, so font names and texts
    // keep their case.
    const std::string upper = Upper(line);
    for (const TPresetKey &key : PresetKeys()) {
        if (upper.find(key.Key) == std::string::npos)
            continue;
        TLoadTarget target{layout, lyric1, lyric1Factor, record};
        // A copy, because the actions take a string they may change and line is const.
        std::string rest = line;
        key.Apply(target, rest);
        // Stops after one action, which is what gives the table its order of precedence. A line
        // without a known key falls out of the loop and changes nothing.
        return;
    }
}

void TLayoutPresetFile::LoadLayoutPreset(int n, TPresetLayout &layout, TLayoutSystemValues &record)
{
    // The record starts from the system defaults, while layout is filled on top of what the caller
    // passed in: a field without a line in the section keeps its old value there.
    LoadSystemDefaults(record);
    TPresetFont lyric1;
    int32_t lyric1Factor = 100;
    bool readLyric1Factor = false;
    TPresetSectionValues &s = layout.Section;
    if (EnsureLayoutFile()) {
        // The file marks only the fonts that are set. A flag left over from the previous layout
        // would keep an old font in place instead of the copy of font 1 made below.
        for (int i = 2; i <= 5; ++i)
            s.SLIsSet[size_t(i)] = false;
        std::string wanted = "[";
        // -1 asks for the standard layout. It is found only as the first section, since n becomes
        // 0 and the header must also contain "[Standard"; otherwise nothing is collected.
        if (n == -1) {
            wanted = "[Standard";
            n = 0;
        }
        std::vector<std::string> collected;
        int counter = 0;
        bool collecting = false;
        for (const std::string &line : ReadLines()) {
            if (!line.empty() && line[0] == '[') {
                if (line.rfind("[]", 0) == 0) {
                    // Counts closing lines, so a header's number is the count of sections closed
                    // before it: with n at 2, collecting starts at the header that follows the
                    // second "[]".
                    ++counter;
                    collecting = false;
                } else if (line.find(wanted) != std::string::npos && counter == n) {
                    collecting = true;
                }
            } else if (collecting && !line.empty()) {
                collected.push_back(line);
            }
        }
        // -1 marks that no factor was read; a file value of -1 therefore counts as missing too,
        // and 100 is used.
        lyric1Factor = -1;
        for (const std::string &line : collected) {
            // Each line has its own try block, so one bad value does not keep the following lines
            // from being applied.
            try {
                ApplyLayoutLine(line, layout, lyric1, lyric1Factor, record);
            } catch (const SonaviaError &) {
                // A value that cannot be taken leaves the field as it was.
            }
        }
        readLyric1Factor = lyric1Factor != -1;
    }
    // An empty name or a zero height counts as not given and leaves font 1 as it was. The style is
    // taken over without such a test.
    if (!lyric1.Name.empty())
        s.SL[1].Name = lyric1.Name;
    s.SL[1].Style = lyric1.Style;
    if (lyric1.High != 0)
        s.SL[1].High = lyric1.High;
    s.SLFactor[1] = readLyric1Factor ? lyric1Factor : 100;
    s.SLIsSet[1] = true;
    // Has to come after font 1 is complete, since the unset fonts copy it. Their flags stay false,
    // so a later save leaves them out again.
    for (size_t i = 2; i <= 5; ++i) {
        if (s.SLIsSet[i])
            continue;
        s.SL[i] = s.SL[1];
        s.SLFactor[i] = s.SLFactor[1];
    }
    // Preset 0 is also stored as the layout of the score. A request for -1 gets here only if the
    // file was available, because n is set to 0 inside that branch.
    if (n == 0)
        StoreLayoutOfScore(layout, record);
}

// With append, the section goes behind all existing lines. Otherwise it takes the place of section
// n under the name already in the file, and the name passed in is used only if no such section is
// found. If the file cannot be made, nothing happens.
void TLayoutPresetFile::SaveLayoutPreset(std::string name, bool append, int n, const TPresetSectionValues &section,
                                         const std::optional<TPresetTrackValues> &firstTrack,
                                         const TLayoutPageValues &page)
{
    if (!EnsureLayoutFile())
        return;
    const TLayoutPresetIndex index = IndexLayoutPresets();
    if (append) {
        if (n > index.Count)
            return;
        // Goes through the names once in file order and compares with the name as changed so far:
        // with "A" and then "A1" in the file, a new "A" becomes "A1" and then "A11".
        for (const std::string &existing : index.Names)
            if (existing == name)
                name += "1";
    }
    const std::vector<std::string> lines = ReadLines();
    std::vector<std::string> before, after;
    int j = -1;
    for (int i = 0; i < int(lines.size()); ++i) {
        const std::string &line = lines[size_t(i)];
        // j is the number of the section the line belongs to, -1 before the first header. Lines
        // between a closing line and the next header still count as part of the section before
        // them.
        if (j + 1 < int(index.Starts.size()) && i == index.Starts[size_t(j + 1)]) {
            ++j;
            // Takes the name from the old header, so replacing a section does not rename it:
            // "[Wide]" gives "Wide".
            if (!append && j == n && line.size() > 1) {
                name = line.substr(1);
                const size_t close = name.find(']');
                if (close != std::string::npos)
                    name.erase(close, 1);
            }
        }
        // Sorts the lines around the new section. With three sections and n at 1, section 0 goes
        // to before, section 2 to after, and section 1 to neither, which is how the old text
        // disappears.
        if (append)
            before.push_back(line);
        else if (n == 0 && j != 0)
            after.push_back(line);
        else if (n > 0 && j < n)
            before.push_back(line);
        else if (n > 0 && j > n)
            after.push_back(line);
    }
    std::vector<std::string> out = std::move(before);
    // An empty name must not reach the file, since "[]" would read as a closing line.
    out.push_back("[" + (name.empty() ? std::string("New") : name) + "]");
    WritePresetKeys(out, section, firstTrack, page);
    out.push_back("  {}");
    out.push_back("[]");
    if (!after.empty()) {
        out.insert(out.end(), after.begin(), after.end());
        out.push_back("");
    }
    // An error from writing is not caught here and goes to the caller. The settings below are then
    // not touched, so they do not get ahead of the file.
    WriteTextLines(path_, out);
    // Replacing the standard layout also updates the stored layout settings; appending never does,
    // even under that name.
    if (name == StandardLayoutName && !append) {
        TLayoutSystemValues record;
        LoadSystemDefaults(record);
        StoreLayoutSettings(page, section, firstTrack, record);
    }
}

// newName must not be empty, because "[]" would be taken for the end of a section. It is not
// compared with the other names, and a number outside the index is ignored.
void TLayoutPresetFile::RenameLayoutPreset(const std::string &newName, int n)
{
    const TLayoutPresetIndex index = IndexLayoutPresets();
    if (n < 0 || n >= index.Count)
        return;
    std::vector<std::string> lines = ReadLines();
    const int at = index.Starts[size_t(n)];
    // The file has been read a second time since the index was made, so the position is tested
    // again before the line is overwritten.
    if (at < 0 || at >= int(lines.size()) || lines[size_t(at)].empty() || lines[size_t(at)][0] != '[')
        return;
    lines[size_t(at)] = "[" + newName + "]";
    WriteTextLines(path_, lines);
}

// The sections behind the deleted one move up by one number, so an index or number obtained
// earlier is no longer valid.
void TLayoutPresetFile::DeleteLayoutPreset(int n)
{
    const TLayoutPresetIndex index = IndexLayoutPresets();
    if (n < 0 || n >= index.Count)
        return;
    std::vector<std::string> lines = ReadLines();
    const int start = index.Starts[size_t(n)];
    const int end = index.Ends[size_t(n)];
    // A section that was closed without a header has -1 as its start and is refused, as is a range
    // that no longer fits the lines just read.
    if (end < 0 || end >= int(lines.size()) || start < 0 || start > end)
        return;
    lines.erase(lines.begin() + start, lines.begin() + end + 1);
    WriteTextLines(path_, lines);
}

// Gives the same key lines that SaveLayoutPreset puts between the header and the closing "  {}",
// without reading or writing the file.
std::vector<std::string> PresetKeyLines(const TPresetSectionValues &section,
                                        const std::optional<TPresetTrackValues> &firstTrack,
                                        const TLayoutPageValues &page)
{
    std::vector<std::string> lines;
    WritePresetKeys(lines, section, firstTrack, page);
    return lines;
}
