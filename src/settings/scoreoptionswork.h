#pragma once
// The working data of the score options: copies of an arrangement's print
// section, line infos and page values, one record per used song track, the
// song key, and the staff operations the arrangement page runs on them.
// Nothing here touches the song; the dialog's TakeOver hands the copies to
// an edit. GUI thread only.
#include "layout/layoutpresets.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TConfigFile;
class TInstrLib;
class TLineInfoList;
class TNotenMapList;
class TPrintSectionData;
class TPrintTrackObject;
class TScoreData;
class TTapeSong;
class TTrackHeader;

// One used song track as the arrangement page edits it.
struct TArrangeTrackRec {
    std::string TrackName;
    int32_t TrackNr = 0;
    uint8_t MidiChannel = 0;
    uint8_t HdrVolume = 0;
    uint8_t Pan = 255, Reverb = 255, Chorus = 255;   // 255: no event
    std::string DeviceName, FamilyName, InstrumentName;
    uint8_t Condition = 0;
    bool NewInstrument = false;
    uint8_t KeyTyp = 0;
    uint8_t TrackType = 0;
    bool Changed = false;
    bool operator==(const TArrangeTrackRec &) const = default;
};

// The defaults of a staff added on the arrangement page.
struct TNewTrackDefaults {
    bool Lyrics = false, Chords = false, Strophen = false, GlobSymb = false, FromMeta = false, Volten = false;
    int32_t yFirst = 85, yNext = 140, ySec = 160, yText = 120, yChord = 45;
};

// Text ids of the refusals.
inline constexpr int32_t MsgCaption = 12150;
inline constexpr int32_t MsgNoStaff = 12227;
inline constexpr int32_t MsgNoFreeTrack = 12218;
inline constexpr int32_t MsgAlreadyPrinted = 12245;
inline constexpr int32_t MsgTrackInUse = 12246;

class TScoreOptionsWork {
public:
    TScoreOptionsWork();
    ~TScoreOptionsWork();

    // Copies of the score's section (its current distances the page set),
    // line infos and page values; the records of song tracks 2..64 in use
    // (the library gives the pan, reverb and chorus controllers).
    void Load(const TTapeSong &song, const TScoreData &score, int32_t arrangement, const TInstrLib *library);
    // The record of a song track as it is now.
    static TArrangeTrackRec RecordOf(const TTrackHeader &track, int32_t number, const TInstrLib *library);

    int FindTrackRecord(int32_t trackNr) const;
    int StaffCount() const;
    TPrintTrackObject *Staff(int index) const;

    // ---- Staff operations; each returns 0 or the text id of its refusal ----
    // The staff at index out (never the last one); neighbours stay joined
    // only when both were joined to it.
    int32_t RemoveStaff(int index);
    // A staff for the song track of record r at the end; in tape panel mode
    // a track already printed is refused.
    int32_t AddStaff(int r);
    // The staff at index prints the song track of record r.
    int32_t ExchangeStaff(int index, int r);
    // The staff from one place to another with its line entries.
    bool MoveStaff(int from, int to);
    // A new song track from number 7 up; its record is appended (refused
    // only when no track from 7 on is free).
    int32_t NewSongTrack();
    // The deletion mark of record r toggled; refused while an arrangement prints it.
    int32_t ToggleDeleteMark(int r);
    // Sound on clears the hide flags and the deletion mark; off sets NTC_Hide.
    void SetSound(int r, bool on);
    // Every join flag matches its neighbour's: a pair is joined only when
    // both halves say so; the first staff joins nothing above, the last
    // nothing below.
    void MatchPairs();

    // The working copy of the program's settings the detail windows edit,
    // made when first asked for; the dialog's OK commits it.
    TConfigFile &WorkingSettings();

    // The records differing from their song tracks get Changed; true when any.
    bool MarkChangedRecords(const TTapeSong &song) const;

    const TTapeSong *Song = nullptr;
    const TInstrLib *Library = nullptr;
    const TNotenMapList *NoteMaps = nullptr;   // the program's note maps
    int32_t Arrangement = 0;
    std::unique_ptr<TPrintSectionData> Section;
    std::unique_ptr<TLineInfoList> Lines;
    TLayoutPageValues Page;
    mutable std::vector<TArrangeTrackRec> Records;
    uint8_t SongKey = 0;
    uint16_t FirstBarStyle = 1028;   // time signature of bar 1
    TNewTrackDefaults Defaults;
    uint8_t DefaultSplitKey = 54;   // a print track's own default
    int32_t TrackIndex = -1;   // the staff pages 1 and 2 select next
    bool TapePanel = false;
    bool HasLineEditor = false;
    bool TracksEditable = true;   // false for a new extract: its track records are not applied
    bool DeletionAllowed = false;
    bool ChordSettingsChanged = false;
    std::unique_ptr<TConfigFile> Settings;   // none until a detail window asks
};

// The units of 0 sixteenth, 1 eighth triplet, 2 eighth, 3 quarter one bar
// of the signature holds.
std::array<int32_t, 4> UnitsPerBar(uint16_t fieldStyle);

// Algorithm of the number fields: text cleaned to a whole number, then cut
// to the maximum's digit count (one fewer when still above), then clamped.
int32_t ClampNumberText(const std::string &text, int32_t minimum, int32_t maximum);
