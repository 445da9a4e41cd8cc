#pragma once
// How one printed track is shown in a score: which song track, the kind of
// staff (KeyType), the extras drawn, two sets of vertical offsets (page view
// and line editor), an optional note map or push/pull accordion layout and
// the free symbols and texts placed on the staff.
#include "foundation/woxlist.h"
#include "song/events/graficcollection.h"
#include "song/events/textcolls.h"
#include "song/instruments/tabtuning.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class THarmonicaLayout;
class TNotenMap;
class TTrackHeader;

// What a new print track takes from its song track.
struct TPrintTrackSource {
    uint8_t TrackNr = 1;
    bool LyricsOn = false;
    bool ChordsOn = false;
    bool GitiChordsOn = false;
    std::string Name;
    TabArray Tuning = DefaultTabArray;
    int32_t TabIdx = -1;
    uint8_t Voices = 0;
};

// The values a new print track takes from the song track.
TPrintTrackSource PrintTrackSourceOf(const TTrackHeader &track);

// The offsets in force, in the order yFirst, yNext, ySec, yText, yChord.
using TTrackOffsets = std::array<int32_t, 5>;

// Staff types whose height counts the second staff (ySec).
bool StaffHasSecondStaff(uint8_t keyType);   // 1, 9, 10, 15
bool StaffHasTablature(uint8_t keyType);     // 9, 10, 11, 15
// The short name of a staff shown after the first system: the usual
// abbreviations of instrument names ("Violin 1" "Vln. 1", "Horn in F"
// "Hn. in F"), other words of more than four letters cut to three and a dot.
std::string AbbreviatedStaffName(std::string_view name);

class TPrintTrackObject : public TWoxObject {
public:
    // A drum staff (type 8) takes a copy of the first map of the note-map library.
    TPrintTrackObject(const TPrintTrackSource *source, uint8_t staffType, int32_t y1, int32_t y2, int32_t y3,
                      int32_t y4, int32_t y5);
    ~TPrintTrackObject() override;
    static std::unique_ptr<TPrintTrackObject> CreateCopy(const TPrintTrackObject &source);
    void Reset();

    // Stream forms.
    static std::unique_ptr<TPrintTrackObject> CreateFromReader(ValueReader &reader);
    static std::unique_ptr<TPrintTrackObject> CreateFromOldReader(ValueReader &reader);
    void WriteTo(ValueWriter &writer) const;
    // Index on the opening line on entry, on the closing line on return.
    void ReadText(const std::vector<std::string> &lines, int &index);
    // omit: symbol lists left out (see TGraficTextOmit).
    void WriteText(std::vector<std::string> &lines, const std::string &indent,
                   const TGraficTextOmit *omit = nullptr) const;

    uint8_t ClefAtTick(bool withShift, bool lowerStaff, bool exactOnly, int32_t tick, uint8_t defaultClef,
                       int32_t &shiftOrTick, bool &onLowerStaff) const;
    uint8_t MapNotationKey(int32_t midiKey) const;
    uint8_t MapKeyFlag(int32_t midiKey) const;
    uint8_t MapMidiKey(int32_t notationKey) const;
    uint8_t AlternateScoreFlag() const;
    bool IsBrindoTrack() const;
    void SetLegacyNoteMap(const std::array<uint8_t, 256> &table, int32_t nLines, bool noSign);
    // TabIdx from TabArray for staves with tablature, else -1.
    void UpdateTabIdx();

    uint8_t TrackNr = 1;
    uint8_t SecTrackNr = 0;
    uint8_t KeyType = 0;
    uint8_t Voices = 0;
    uint8_t SplitKey = 54;
    int32_t Transpose = 0;
    bool Lyrics = false;
    bool Chords = false;
    bool Strophen = false;
    bool GlobSymb = false;
    bool FromMeta = false;
    bool Volten = false;
    bool GitCH = false;
    bool AllArr = true;
    uint8_t ShowNoteSymb = 0;
    TTrackOffsets ActiveOffsets{};
    bool FromLast = false;
    bool ToNext = false;
    std::string TrackTitle;
    ::TabArray TabArray = DefaultTabArray;
    int32_t TabIdx = -1;   // tablature set of TabArray; 99 none matches; -1 no tablature
    int32_t AbsTrans = 0;
    std::string ShortTitle;
    int32_t LegacyMapId = 0;
    int32_t nMapLine = 5;
    bool WithHarmFont = false;
    bool NoSign = false;
    uint8_t MapTyp = 0;    // 0 none, 2 accordion layout, 1, 3, 4 the note map
    std::unique_ptr<TNotenMap> NoteMap;
    bool Brindo = false;
    bool SmallNote = false;
    bool SingleNote = false;
    bool RFromLast = false;
    bool RToNext = false;
    bool Enharm = false;
    std::unique_ptr<TGraficCollection> TrackGraficList = std::make_unique<TGraficCollection>();
    std::unique_ptr<TStrCounterColl> FreeTrackTextList = std::make_unique<TStrCounterColl>();
    int32_t yDruckBDelta = 0;
    int32_t HarmChordBassDelta = 80;
    int32_t LEyFirst = 126, LEyNext = 196, LEySec = 160, LEyText = 132, LeyChord = 79;
    int32_t yFirst = 90, yNext = 140, ySec = 145, yText = 132, yChord = 79;
    int32_t TrackTop = 0;
    int32_t TrackH = 230;
    bool ShowTrack = true;
    bool NewInDialog = false;   // added in the current run of the score options; never stored
    std::unique_ptr<THarmonicaLayout> HarmonicaLayout;   // of a push/pull accordion staff

private:
    TPrintTrackObject() = default;
    void SetLineEditorOffsets();
    void ReadDeltas(bool accordionBarLines);
};

class TPrintTrackList : public TWoxList {
public:
    TPrintTrackList() = default;
    static std::unique_ptr<TPrintTrackList> CreateCopy(const TPrintTrackList &source);
    static std::unique_ptr<TPrintTrackList> CreateFromReader(ValueReader &reader);
    static std::unique_ptr<TPrintTrackList> CreateFromOldReader(ValueReader &reader);
    void WriteTo(ValueWriter &writer) const;
    // From the line after index up to the closing tag, index left on it.
    void ReadText(const std::vector<std::string> &lines, int &index, const std::string &closingTag);
    void WriteText(std::vector<std::string> &lines, const std::string &indent,
                   const TGraficTextOmit *omit = nullptr) const;

    TPrintTrackObject *Track(int index) const { return SharedItemAs<TPrintTrackObject>(index); }
    TPrintTrackObject *TrackAt(int index) const;   // nullptr outside 0..Count-1
    TPrintTrackObject *FindTrack(int32_t trackNr) const;
    bool HasTrack(int32_t trackNr) const { return FindTrack(trackNr) != nullptr; }
    bool HasNoteStaff() const;
    bool HasNonAccordionStaff() const;
    bool HasBrindoTrack() const;
    void ShiftSymbols(int32_t tick, int32_t delta);
    void ScaleTicks(double factor);
    void LayoutTrackHeights(int32_t startY);
    void MoveGlobalSymbols(TGraficCollection &arrangementSymbols);
};

bool PrintTrackListHasTrack(const TPrintTrackList &list, int32_t trackNr);

// The clipboard of a print track's free symbols and texts.
struct TPrintTrackClip {
    std::unique_ptr<TGraficCollection> Symbols = std::make_unique<TGraficCollection>();
    std::unique_ptr<TStrCounterColl> Texts = std::make_unique<TStrCounterColl>();
};
