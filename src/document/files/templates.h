#pragma once
// Song templates: the description of a new song the new-song wizard builds
// (title, meter, tempo, key, resolution, tracks with instrument, channel,
// volume, pan, reverb and staff kind, and the page and print settings of the
// first score arrangement), and how it is applied to a new empty song.
#include "foundation/woxlist.h"
#include "song/instruments/instrdef.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class TConfigFile;
class TInstrLib;
class TTapeSong;

// One track of a template; numbers start at 1.
class TLayoutTrackObject : public TWoxObject {
public:
    // name: "Instrument " + number when none is given. The channel is
    // number - 1 for numbers 1 to 14, else 0.
    explicit TLayoutTrackObject(int32_t number, std::optional<std::string> name = std::nullopt);

    std::string Name;
    std::unique_ptr<TInstrDef> Instrument = std::make_unique<TInstrDef>();
    uint8_t StaffKind = 0;   // the track's KeyTyp: 8 drum map, 12 push/pull accordion
    int32_t MapNr = 0;       // note map (staff kind 8) or accordion layout (12)
    int32_t Value = 5;       // kept for the wizard
    bool ChordsOn = false;   // chord symbols over the staff
    bool LyricsOn = false;   // lyrics under the staff
    uint8_t MidiChannel = 0;
    bool Shown = true;
    bool Grouped = true;     // bracketed with the next staff
    bool Flag = true;        // kept for the wizard
    int32_t Volume = 100;
    int32_t Pan = 64;
    int32_t Reverb = 0;
    int32_t Offset = 0;      // the wizard's transposition: the track transposes by its negation
};

class TLayoutTrackList : public TWoxList {
public:
    TLayoutTrackObject *Track(int index) const { return SharedItemAs<TLayoutTrackObject>(index); }
};

class TLayout {
public:
    // Page values from the settings, then Reset(folder/fileName).
    TLayout(const std::string &folder, const std::string &fileName, TConfigFile *settings,
            const TInstrLib *library);
    // The defaults of every field but the page values; TrackCount new tracks
    // on the library's current output device.
    void Reset(const std::string &path);

    std::string Folder;
    std::string FileName;
    std::string Title;   // "Title" in the language in use
    uint8_t Numerator = 4;
    uint8_t Denominator = 4;
    int32_t Subdivision = 0;   // Aufteilung of the first time-signature field
    int32_t OptionValue = 0;   // 1: the first score is written alla breve
    int32_t Key = 0;
    int32_t Tempo = 120;
    int32_t TrackCount = 1;
    int32_t BarCount = 32;
    TLayoutTrackList Tracks;
    int32_t Scale = 104;         // note scale in units of 1/50
    uint8_t Compactness = 1;     // 0, 2 and 3 as they are, any other value 1
    bool Swing = false;
    int32_t PageWidth = 4960;
    int32_t PageHeight = 7016;
    int32_t TopBorder = 236, BottomBorder = 236, LeftBorder = 256, RightBorder = 236;
    int32_t Header = 590, Footer = 236, NextHeader = 236;
    bool Portrait = true;        // kept for the wizard
    int32_t PageType = 2;        // 0 user, 1 A3, 2 A4, 3 A5, 4 Letter, 5 Legal
    std::string TitleFont = "Times New Roman";
    bool TitleItalic = false;
    bool TitleBold = false;
    int32_t Resolution = 96;

private:
    TConfigFile *settings_;
    const TInstrLib *library_;
};

// Applies the template to a new empty song: resolution, meter, tempo and key,
// template track i on song track i + 7 with a part "A" over the bar count,
// its instrument, volume, pan and reverb, and arrangement 0 with its print
// tracks, paper, page and print settings.
void ApplyLayoutToSong(const TLayout &layout, TTapeSong &song, const TInstrLib &library, TConfigFile *settings);
