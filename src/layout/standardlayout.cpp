// The standard layout and the program settings: layouts stored into the
// settings, the System defaults and the standard preset rebuilt from them.
#include "layout/layoutpresets.h"
#include "layout/layoutsettings.h"

#include "foundation/configfile.h"
#include "foundation/errors.h"
#include "foundation/pageunits.h"
#include "foundation/settingsids.h"
#include "foundation/textfile.h"

#include <cmath>
#include <stdexcept>

namespace {

// A default of the settings catalogue.
struct TLayoutDefault {
    double Value;
    const char *Text;
};

// Lyric lines 2..5: font block (name, height, four style flags), factor, set flag.
constexpr int32_t LyricLineBase[6] = {0, 3110, 3168, 3176, 3184, 3192};
constexpr int32_t PageStringId = 1610;

// Reads settings with the catalogue's default as the fallback, so callers name just the id. The
// default is looked up before the store is asked, so an id that is unknown or read with the wrong
// type throws std::logic_error even when a value is stored; the page word alone bypasses this
// lookup. The store is held by reference and must outlive the object.
class TSettingsAccess {
public:
    explicit TSettingsAccess(TConfigFile &store) : store_(store) {}

    int32_t Int(int32_t id) { return store_.GetInteger(id, int32_t(Default(id, SettingType::Integer).Value)); }
    bool Bool(int32_t id) { return store_.GetBoolean(id, Default(id, SettingType::Boolean).Value != 0); }
    double Real(int32_t id) { return store_.GetReal(id, Default(id, SettingType::Real).Value); }
    std::string Str(int32_t id)
    {
        if (id == PageStringId)
            return PageWordOf(store_);
        return store_.GetString(id, Default(id, SettingType::String).Text);
    }

private:
    static TLayoutDefault Default(int32_t id, SettingType type)
    {
        const SettingDef *def = FindSetting(id);
        if (!def)
            throw std::logic_error("settings id " + std::to_string(id) + " has no default");
        if (def->type != type)
            throw std::logic_error("settings id " + std::to_string(id) + " has another type");
        return {type == SettingType::Real ? def->real : double(def->integer), def->text};
    }

    TConfigFile &store_;
};

std::string MmText(int32_t units)
{
    return UnitsToMmText(units);
}

}  // namespace

// A setting missing from the store yields its catalogue default. Ids 1645 and 1646 are the ones
// StoreLayoutSettings writes for the same two fields, so the numbers must change in both places.
void TLayoutPresetFile::LoadSystemDefaults(TLayoutSystemValues &record)
{
    TSettingsAccess s(settings_);
    record.ShowKaraoke = s.Bool(sidShowKaraoke);
    record.ShowChords = s.Bool(sidShowChords);
    record.ShowLyrics = s.Bool(sidShowVerses);
    record.ShowPart = s.Bool(sidShowPartLabels);
    record.TakePartFromMeta = s.Bool(sidPartLabelsFromMeta);
    record.ShowVolten = s.Bool(sidShowVoltas);
    record.ShowGuitarChords = s.Bool(sidShowGuitarChords);
    record.TopSpacing = s.Int(sidStaffTopDist);
    record.BottomSpacing = s.Int(sidStaffBottomDist);
    record.SplitSpacing = s.Int(sidStaffSplitDist);
    record.TextSpacing = s.Int(sidLyricsDist);
    record.ChordSpacing = s.Int(sidChordDist);
    record.DruckBalkenDelta = s.Int(1645);
    record.AkkordBassDelta = s.Int(1646);
}

// The record counts only when layout.FirstTrack is empty; otherwise StoreLayoutSettings takes the
// System values from the track.
void TLayoutPresetFile::StoreLayoutOfScore(const TPresetLayout &layout, const TLayoutSystemValues &record)
{
    StoreLayoutSettings(layout.Page, layout.Section, layout.FirstTrack, record);
}

// A font takes six ids in a row: name, height, then one boolean for each of the style bits 1, 2, 4
// and 8. With base 3010 and style 5, ids 3012 and 3014 become true, 3013 and 3015 false.
// WritePresetFontFromSettings reads the same arrangement back.
void TLayoutPresetFile::StoreFontSetting(const std::string &name, int32_t base, uint8_t style, int32_t height)
{
    settings_.SetString(base, name);
    settings_.SetInteger(base + 1, height);
    settings_.SetBoolean(base + 2, style & 1);
    settings_.SetBoolean(base + 3, style & 2);
    settings_.SetBoolean(base + 4, style & 4);
    settings_.SetBoolean(base + 5, style & 8);
}

// Writes to the ids that RewriteStandardPreset reads, so an id changed here has to change there as
// well. Some values are shifted or scaled on the way. This step changes the settings and does not
// write the preset file.
void TLayoutPresetFile::StoreLayoutSettings(const TLayoutPageValues &p, const TPresetSectionValues &s,
                                            const std::optional<TPresetTrackValues> &track,
                                            const TLayoutSystemValues &r)
{
    TConfigFile &c = settings_;
    c.SetInteger(1602, p.TM);
    c.SetInteger(1603, p.BM);
    c.SetInteger(1600, p.LM);
    c.SetInteger(1601, p.RM);
    c.SetBoolean(1604, p.Portrait);
    // The setting counts layouts from 1, the page value from 0: Layout 0 is stored as 1.
    c.SetInteger(1614, p.Layout + 1);
    c.SetInteger(1611, p.PT);
    c.SetInteger(1612, p.PWith);
    c.SetInteger(1613, p.PHeight);

    c.SetInteger(1605, s.FirstHH);
    c.SetInteger(1606, s.NextHH);
    c.SetInteger(1607, s.FoodHigh);
    c.SetInteger(1624, s.SpaceTop);
    c.SetInteger(1623, s.SpaceBottom);
    c.SetInteger(1608, s.yToNextSys);
    c.SetInteger(1621, s.TitelAllign);
    c.SetString(1615, s.TeL1);
    c.SetBoolean(1619, s.TeL1WOXF);
    c.SetString(1616, s.TeL2);
    c.SetBoolean(1620, s.TeL2WOXF);
    c.SetString(1617, s.TeR1);
    c.SetString(1618, s.TeR2);
    c.SetBoolean(1609, s.PageNumOn);
    c.SetString(1610, s.PageString);
    c.SetString(1622, s.Fooder);

    const std::pair<const TPresetFont *, int32_t> fonts[] = {
        {&s.MT, 3010},   {&s.K, 3020},    {&s.TkN, 3030}, {&s.L, 3050},    {&s.SL[1], 3110},
        {&s.PN, 3120},   {&s.TNr, 3060},  {&s.FTkT, 3070}, {&s.FT, 3080},  {&s.C, 3040},
        {&s.FSet, 3130}, {&s.Harm, 3160}, {&s.MHE, 3140}, {&s.TAB, 3150},
    };
    for (const auto &[font, base] : fonts)
        StoreFontSetting(font->Name, base, font->Style, font->High);

    c.SetBoolean(4002, s.Schlussl);
    c.SetBoolean(4003, s.FreeLDiv);
    c.SetInteger(4004, s.BarsPLine);
    c.SetInteger(1643, s.NumTyp);
    c.SetBoolean(1644, s.NumFrame);
    // Stored as a whole number of fiftieths: a NotSize of 1.5 becomes 75. RewriteStandardPreset
    // writes that number unchanged as Notation.Skale.
    c.SetInteger(4005, int32_t(std::nearbyint(s.NotSize * 50)));
    c.SetInteger(2500, s.NotSpace);
    // Shifted by one, so 0..2 become 1..3; a value above 2 leaves the old setting standing.
    if (s.NoteBest <= 2)
        c.SetInteger(4000, s.NoteBest + 1);
    // NoteMin 2 and 3 are stored as 1 and 2; with another value the old setting stays.
    if (s.NoteMin == 2 || s.NoteMin == 3)
        c.SetInteger(4001, s.NoteMin - 1);
    c.SetBoolean(4050, s.NEasy);
    c.SetBoolean(4060, s.NGroup);
    c.SetBoolean(4071, s.NBInBeam);
    c.SetBoolean(4080, s.NSplit3);
    c.SetBoolean(4081, s.NDouble);
    c.SetBoolean(4082, s.SwingOn);
    c.SetReal(4008, s.LineW);
    c.SetReal(4009, s.BarLW);
    c.SetReal(4010, s.NeckLW);
    c.SetReal(4011, s.BeamH);
    c.SetReal(4012, s.PressH);
    c.SetBoolean(4051, s.NEasy_Half);
    c.SetBoolean(4052, s.NEasy_P4B);
    c.SetBoolean(4053, s.NEasy_P4O);
    c.SetBoolean(4054, s.NEasy_4M);
    c.SetBoolean(4055, s.NEasy_8M);
    c.SetBoolean(4061, s.NGroup_2B);
    c.SetBoolean(4072, s.NBInMid);
    c.SetBoolean(4073, s.NBInStart);
    c.SetBoolean(1640, s.TFirstPage);
    c.SetBoolean(1641, s.TNextPage);
    c.SetBoolean(1642, s.TAllways);
    c.SetBoolean(1635, s.GroupAllways);
    c.SetBoolean(1636, s.EndRound);
    c.SetBoolean(1637, s.EndAllays);
    c.SetBoolean(1638, s.StartOpen);

    // Both branches write the same ids, 1630 to 1634, 1645, 1646 and 1670 to 1676, so nothing from
    // an earlier layout is left among them. The first print track wins over the record when there
    // is one.
    if (!track) {
        c.SetInteger(1630, r.TopSpacing);
        c.SetInteger(1631, r.BottomSpacing);
        c.SetInteger(1632, r.SplitSpacing);
        c.SetInteger(1633, r.ChordSpacing);
        c.SetInteger(1634, r.TextSpacing);
        c.SetInteger(1645, r.DruckBalkenDelta);
        c.SetInteger(1646, r.AkkordBassDelta);
        // The position gives the id: ShowKaraoke goes to 1670, ShowGuitarChords to 1676.
        // Reordering the list would swap settings silently.
        const bool flags[] = {r.ShowKaraoke, r.ShowChords,  r.ShowLyrics,      r.ShowPart,
                              r.TakePartFromMeta, r.ShowVolten, r.ShowGuitarChords};
        for (int i = 0; i < 7; ++i)
            c.SetBoolean(1670 + i, flags[i]);
    } else {
        c.SetInteger(1630, track->yFirst);
        c.SetInteger(1631, track->yNext);
        c.SetInteger(1632, track->ySec);
        c.SetInteger(1633, track->yChord);
        c.SetInteger(1634, track->yText);
        c.SetInteger(1645, track->yDruckBDelta);
        c.SetInteger(1646, track->HarmChordBassDelta);
        // Must keep the order of the record's list above. The names differ between the two: the
        // track's Lyrics fills the id of ShowKaraoke, and Strophen that of ShowLyrics.
        const bool flags[] = {track->Lyrics,   track->Chords, track->Strophen, track->GlobSymb,
                              track->FromMeta, track->Volten, track->GitCH};
        for (int i = 0; i < 7; ++i)
            c.SetBoolean(1670 + i, flags[i]);
    }
}

// The prefix carries the indentation and the start of the key, to which Font=, Size= or Style= is
// added. The stored height is divided by divisor, 6 for the title and comment fonts and 3 for the
// others, and the remainder is cut off: 168 / 6 gives 28, 100 / 3 gives 33.
void TLayoutPresetFile::WritePresetFontFromSettings(std::vector<std::string> &lines, const std::string &prefix,
                                                    int32_t base, int32_t divisor)
{
    TSettingsAccess s(settings_);
    lines.push_back(prefix + "Font=" + s.Str(base));
    lines.push_back(prefix + "Size=" + std::to_string(s.Int(base + 1) / divisor));
    // Puts the four booleans back into bits 1, 2, 4 and 8, the reverse of StoreFontSetting. With
    // no bit set the Style line is left out.
    const uint8_t style = uint8_t((s.Bool(base + 2) ? 1 : 0) | (s.Bool(base + 3) ? 2 : 0) |
                                  (s.Bool(base + 4) ? 4 : 0) | (s.Bool(base + 5) ? 8 : 0));
    if (style)
        lines.push_back(prefix + "Style=" + PresetStyleLetters(style));
}

// Replaces the standard block of the preset file with one built from the settings and keeps the
// other non-empty lines. The file is read whole first and written at the very end, so an exception
// from a settings lookup in between ends the method before anything is written. When
// EnsureLayoutFile reports failure, the method returns at once.
void TLayoutPresetFile::RewriteStandardPreset()
{
    if (!EnsureLayoutFile())
        return;
    std::string header;
    std::vector<std::string> retained;
    bool dropping = false;
    for (const std::string &line : ReadLines()) {
        // Skips the old block up to and including the line that is exactly "[]". The block written
        // below must therefore end in the same mark, or the next rewrite would drop the presets
        // after it.
        if (dropping) {
            if (line == "[]")
                dropping = false;
            continue;
        }
        // Takes the first line that contains "[Standard", whatever follows it, and keeps that line
        // unchanged as the new header. The test for an empty header limits this to one block; a
        // later match is retained like other lines.
        if (header.empty() && line.find("[Standard") != std::string::npos) {
            header = line;
            dropping = true;
            continue;
        }
        if (!line.empty())
            retained.push_back(line);
    }
    if (header.empty())
        header = std::string("[") + StandardLayoutName + "]";

    TSettingsAccess s(settings_);
    std::vector<std::string> out{header};
    const auto key = [&out](const std::string &k, const std::string &value) { out.push_back(k + value); };
    key("  Page.TopBorder=", MmText(s.Int(1602)));
    key("  Page.BottomBorder=", MmText(s.Int(1603)));
    key("  Page.LeftBorder=", MmText(s.Int(1600)));
    key("  Page.RightBorder=", MmText(s.Int(1601)));
    key("  Page.Orientation=", PresetBool(s.Bool(1604)));
    key("  Page.Layout=", std::to_string(s.Int(1614)));
    key("  Page.Type=", std::to_string(s.Int(1611)));
    key("  Page.Width=", MmText(s.Int(1612)));
    key("  Page.Height=", MmText(s.Int(1613)));
    key("  Page.Header=", MmText(s.Int(1605)));
    key("  Page.NextHeader=", MmText(s.Int(1606)));
    key("  Page.Fooder=", MmText(s.Int(1607)));
    key("  Page.TitleDist=", MmText(s.Int(1624)));
    key("  Page.CommentDist=", MmText(s.Int(1623)));
    // Written as the raw stored number, unlike the distances above, which go through MmText.
    key("  Page.SystemDist=", std::to_string(s.Int(1608)));
    key("  Titel.Position=", std::to_string(s.Int(1621)));
    key("  Titel.Comment1=", s.Str(1615));
    key("  Titel.Comment1WOXStyle=", PresetBool(s.Bool(1619)));
    key("  Titel.Comment2=", s.Str(1616));
    key("  Titel.Comment2WOXStyle=", PresetBool(s.Bool(1620)));
    key("  Titel.Comment3=", s.Str(1617));
    key("  Titel.Comment4=", s.Str(1618));
    key("  Titel.PageNumber=", PresetBool(s.Bool(1609)));
    key("  Titel.PageText=", s.Str(1610));
    key("  Titel.Fooder=", s.Str(1622));
    WritePresetFontFromSettings(out, "  Fonts.Titel", 3010, 6);
    WritePresetFontFromSettings(out, "  Fonts.Comment", 3020, 6);
    WritePresetFontFromSettings(out, "  Fonts.Track", 3030, 3);
    WritePresetFontFromSettings(out, "  Fonts.Karaoke", 3050, 3);
    WritePresetFontFromSettings(out, "  Fonts.Lyrics", 3110, 3);
    key("  Fonts.LyricsDistanceFactor=", std::to_string(s.Int(3116)));
    for (int n = 2; n <= 5; ++n) {
        const std::string prefix = "  Fonts.Lyrics_" + std::to_string(n) + "_";
        const int32_t base = LyricLineBase[n];
        WritePresetFontFromSettings(out, prefix, base, 3);
        key(prefix + "DistanceFactor=", std::to_string(s.Int(base + 6)));
        key(prefix + "isSet=", PresetBool(s.Bool(base + 7)));
    }
    WritePresetFontFromSettings(out, "  Fonts.Part", 3120, 3);
    WritePresetFontFromSettings(out, "  Fonts.BarNr", 3060, 3);
    WritePresetFontFromSettings(out, "  Fonts.FreeTrackText", 3070, 3);
    WritePresetFontFromSettings(out, "  Fonts.FreeText", 3080, 3);
    WritePresetFontFromSettings(out, "  Fonts.FingerSet", 3130, 3);
    WritePresetFontFromSettings(out, "  Fonts.Chord", 3040, 3);
    WritePresetFontFromSettings(out, "  Fonts.Harmonika", 3160, 3);
    WritePresetFontFromSettings(out, "  Fonts.MHE", 3140, 3);
    WritePresetFontFromSettings(out, "  Fonts.GuitarTab", 3150, 3);
    key("  Notation.FillLastLine=", PresetBool(s.Bool(4002)));
    key("  Notation.FreeDivision=", PresetBool(s.Bool(4003)));
    key("  Notation.BarPerLine=", std::to_string(s.Int(4004)));
    key("  Notation.BarNumberType=", std::to_string(s.Int(1643)));
    key("  Notation.BarNumberFrame=", PresetBool(s.Bool(1644)));
    key("  Notation.Skale=", std::to_string(s.Int(4005)));
    key("  Notation.NoteLength=", std::to_string(s.Int(4000)));
    key("  Notation.MinNoteLength=", std::to_string(s.Int(4001)));
    key("  Notation.Compactness=", std::to_string(s.Int(2500)));
    const std::pair<const char *, int32_t> flags1[] = {
        {"  Notation.Ext.EasyNotesOn=", 4050},        {"  Notation.Ext.GroupNotesOn=", 4060},
        {"  Notation.Ext.BreakInBeamOn=", 4071},      {"  Notation.Ext.SplitBreakInTripple=", 4080},
        {"  Notation.Ext.DoubleDottedOn=", 4081},     {"  Notation.Ext.SwingOn=", 4082},
    };
    for (const auto &[k, id] : flags1)
        key(k, PresetBool(s.Bool(id)));
    const std::pair<const char *, int32_t> reals[] = {
        {"  Notation.Ext.NoteLine=", 4008}, {"  Notation.Ext.BarLine=", 4009}, {"  Notation.Ext.NeckLine=", 4010},
        {"  Notation.Ext.Stave=", 4011},    {"  Notation.Ext.PressStave=", 4012},
    };
    for (const auto &[k, id] : reals)
        key(k, PresetReal(s.Real(id)));
    const std::pair<const char *, int32_t> flags2[] = {
        {"  Notation.Ext.Note2=", 4051},          {"  Notation.Ext.NotePunktBeat=", 4052},
        {"  Notation.Ext.NotePunktOff=", 4053},   {"  Notation.Ext.NoteMid4=", 4054},
        {"  Notation.Ext.NoteMid8=", 4055},       {"  Notation.Ext.Group2Beat=", 4061},
        {"  Notation.Ext.BreakInBeamMid=", 4072}, {"  Notation.Ext.BreakInBeamEnd=", 4073},
    };
    for (const auto &[k, id] : flags2)
        key(k, PresetBool(s.Bool(id)));
    // Opens a nested part that the "{}" line closes; both have to stay inside the block, before
    // its "[]".
    out.push_back("  {System}");
    key("    System.ShowNameFirst=", PresetBool(s.Bool(1640)));
    key("    System.ShowNameNext=", PresetBool(s.Bool(1641)));
    key("    System.ShowNameAlways=", PresetBool(s.Bool(1642)));
    const std::pair<const char *, int32_t> spacings[] = {
        {"    System.TopSpacing=", 1630},       {"    System.BottomSpacing=", 1631},
        {"    System.SplitSpacing=", 1632},     {"    System.ChordSpacing=", 1633},
        {"    System.TextSpacing=", 1634},      {"    System.DruckBalkenDelta=", 1645},
        {"    System.AkkordBassDelta=", 1646},
    };
    for (const auto &[k, id] : spacings)
        key(k, std::to_string(s.Int(id)));
    const std::pair<const char *, int32_t> system[] = {
        {"      System.Lines.GroupAllways=", 1635}, {"      System.Lines.BowEnds=", 1636},
        {"      System.Lines.ConnectLineEnds=", 1637}, {"      System.Lines.OpenLineStart=", 1638},
        {"    System.ShowKaraoke=", 1670},        {"    System.ShowChords=", 1671},
        {"    System.ShowLyrics=", 1672},         {"    System.ShowPart=", 1673},
        {"    System.TakePartFromMeta=", 1674},   {"    System.ShowVolten=", 1675},
        {"    System.ShowGuitarChords=", 1676},
    };
    for (const auto &[k, id] : system)
        key(k, PresetBool(s.Bool(id)));
    out.push_back("  {}");
    out.push_back("[]");
    // The standard block goes first and the retained lines follow it, even those that stood before
    // it in the old file.
    out.insert(out.end(), retained.begin(), retained.end());
    WriteTextLines(Path(), out);
}

// Carries preset 0 into the settings, working on a copy so that the caller's startLayout stays as
// it is. The load must come before the store: its FirstTrack, when there is one, supplies the
// System values, and otherwise the record passed to the load does.
void TLayoutPresetFile::InitDefaultLayout(const TPresetLayout &startLayout)
{
    TPresetLayout layout = startLayout;
    TLayoutSystemValues record;
    LoadLayoutPreset(0, layout, record);
    StoreLayoutSettings(layout.Page, layout.Section, layout.FirstTrack, record);
}
