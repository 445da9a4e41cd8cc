#pragma once
// Named score layouts kept in Layout.ini in the data folder: the page set-up,
// most of the print section and a System block of spacings and show flags,
// and how the standard preset follows the program settings.
//
// The values a preset carries are held in the records below, under the
// field names of the score layout and its print section; the callers copy
// them to and from their layouts.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class TConfigFile;

// Page values of a score layout.
struct TLayoutPageValues {
    int32_t PT = 2;          // paper type
    int32_t PWith = 4960;    // page units
    int32_t PHeight = 7016;
    uint8_t Layout = 1;      // 0..2
    bool Portrait = true;
    int32_t TM = 236, BM = 236, LM = 354, RM = 236;
};

// One text font of the print section: heights in thirds of a point (sixths
// for the title and comment fonts).
struct TPresetFont {
    std::string Name;
    uint8_t Style = 0;   // 1 bold, 2 italic, 4 underline, 8 strike-out
    int32_t High = 0;
    bool operator==(const TPresetFont &) const = default;
};

// The print-section values a preset carries.
struct TPresetSectionValues {
    int32_t FirstHH = 591, NextHH = 236, FoodHigh = 236, SpaceTop = 212, SpaceBottom = 188, yToNextSys = 100;
    uint8_t TitelAllign = 1;
    std::string TeL1, TeL2 = "Tempo:", TeR1 = "Words and Music by", TeR2;
    bool TeL1WOXF = false, TeL2WOXF = false, PageNumOn = false;
    std::string PageString = "Seite", Fooder = "Printed by Sonavia";
    TPresetFont MT{"", 0, 168}, K{"", 0, 72}, TkN{"", 0, 36}, C{"Vanto5a Chords", 0, 42}, L{"", 0, 30},
        PN{"", 0, 36}, TNr{"", 0, 28}, FTkT{"", 0, 30}, FT{"", 0, 30}, FSet{"Times New Roman", 0, 24},
        Harm{"Vanto6 Harmonika", 0, 30}, MHE{"Vanto6 Veldo", 0, 30}, TAB{"Arial", 0, 24};
    // Lyric lines 1..5 (entry 0 unused).
    std::array<TPresetFont, 6> SL{};
    std::array<int32_t, 6> SLFactor{0, 100, 100, 100, 100, 100};
    std::array<bool, 6> SLIsSet{false, true, false, false, false, false};
    bool Schlussl = false, FreeLDiv = false;
    int32_t BarsPLine = 4;
    uint8_t NumTyp = 1;
    bool NumFrame = false;
    double NotSize = 2.0;
    uint8_t NotSpace = 1, NoteBest = 1, NoteMin = 2;
    bool NEasy = false, NGroup = false, NBInBeam = false, NSplit3 = false, NDouble = false, SwingOn = false;
    double LineW = 1.5, BarLW = 3.0, NeckLW = 2.0, BeamH = 10.0, PressH = 7.0;
    bool NEasy_Half = false, NEasy_P4B = false, NEasy_P4O = false, NEasy_4M = false, NEasy_8M = false,
         NGroup_2B = false, NBInMid = false, NBInStart = false, AllaBreveOn = false;
    bool TFirstPage = false, TNextPage = false, TAllways = false;
    bool EndRound = false, EndAllays = false, StartOpen = false, GroupAllways = false;

    bool operator==(const TPresetSectionValues &) const = default;
};

// The values of the first print track a preset carries; a section without
// print tracks has none.
struct TPresetTrackValues {
    int32_t yFirst = 0, yNext = 0, ySec = 0, yText = 0, yChord = 0;   // its ActiveOffsets
    int32_t yDruckBDelta = 0, HarmChordBassDelta = 80;
    bool Lyrics = false, Chords = false, Strophen = false, GlobSymb = false, FromMeta = false, Volten = false,
         GitCH = false;
};

// A score layout as far as presets see it.
struct TPresetLayout {
    TLayoutPageValues Page;
    TPresetSectionValues Section;
    std::optional<TPresetTrackValues> FirstTrack;
};

// The System block in memory; the caller hands it on to its print tracks.
struct TLayoutSystemValues {
    bool ShowKaraoke = false, ShowChords = false, ShowLyrics = false, ShowPart = false, TakePartFromMeta = false,
         ShowVolten = false, ShowGuitarChords = false;
    int32_t TopSpacing = 0, BottomSpacing = 0, SplitSpacing = 0, TextSpacing = 0, ChordSpacing = 0,
            DruckBalkenDelta = 0, AkkordBassDelta = 0;
    bool operator==(const TLayoutSystemValues &) const = default;
};

struct TLayoutPresetIndex {
    std::vector<std::string> Names;
    std::vector<int> Starts;   // line of each header (from 0)
    std::vector<int> Ends;     // line of each "[]"; -1 while none was seen
    int Count = 0;
};

constexpr const char *StandardLayoutName = "Standard Layout";
constexpr int MaxIndexedPresets = 101;

// Layout.ini of one folder, with the settings store the standard preset follows.
class TLayoutPresetFile {
public:
    TLayoutPresetFile(std::string folder, TConfigFile &settings);
    // The data folder and the program's settings file.
    static TLayoutPresetFile Program();

    const std::string &Path() const { return path_; }
    // Writes the default file when none exists; true when the file exists afterwards.
    bool EnsureLayoutFile();
    // The preset names in file order; only "Standard Layout" when the file is unavailable.
    void ListLayoutPresets(std::vector<std::string> &names);
    TLayoutPresetIndex IndexLayoutPresets();
    // Applies preset n (from 0; -1 the standard preset when it comes first).
    void LoadLayoutPreset(int n, TPresetLayout &layout, TLayoutSystemValues &record);
    // One key line of a preset.
    static void ApplyLayoutLine(const std::string &line, TPresetLayout &layout, TPresetFont &lyric1,
                                int32_t &lyric1Factor, TLayoutSystemValues &record);
    // Over preset n, or as a new preset at the end.
    void SaveLayoutPreset(std::string name, bool append, int n, const TPresetSectionValues &section,
                          const std::optional<TPresetTrackValues> &firstTrack, const TLayoutPageValues &page);
    void RenameLayoutPreset(const std::string &newName, int n);
    void DeleteLayoutPreset(int n);

    // ---- The standard layout and the settings ----
    void LoadSystemDefaults(TLayoutSystemValues &record);
    void StoreLayoutOfScore(const TPresetLayout &layout, const TLayoutSystemValues &record);
    void StoreLayoutSettings(const TLayoutPageValues &page, const TPresetSectionValues &section,
                             const std::optional<TPresetTrackValues> &firstTrack,
                             const TLayoutSystemValues &record);
    void StoreFontSetting(const std::string &name, int32_t base, uint8_t style, int32_t height);
    // Rebuilds the standard preset from the settings and moves it to the top.
    void RewriteStandardPreset();
    // The start-up step: preset 0 into a layout from the page defaults, then into the settings.
    void InitDefaultLayout(const TPresetLayout &startLayout);

private:
    std::vector<std::string> ReadLines();
    // prefix + "Font=", "Size=" (height / divisor) and "Style=" from the font block at base.
    void WritePresetFontFromSettings(std::vector<std::string> &lines, const std::string &prefix, int32_t base,
                                     int32_t divisor);
    std::string path_;
    TConfigFile &settings_;
};

// The default file (the key reference).
std::vector<std::string> DefaultLayoutFileLines();
// The key lines of a layout as a saved preset holds them.
std::vector<std::string> PresetKeyLines(const TPresetSectionValues &section,
                                        const std::optional<TPresetTrackValues> &firstTrack,
                                        const TLayoutPageValues &page);
// "True" / "False".
std::string PresetBool(bool value);
// A real with one decimal and a point.
std::string PresetReal(double value);
// "F ", "K ", "U ", "R" for the set style bits.
std::string PresetStyleLetters(uint8_t style);
