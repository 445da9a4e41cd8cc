#pragma once
// The song document: 64 tracks of parts, the song-wide maps and lists, band
// data, the score arrangements and working scores, the undo store, the
// selection, and the play snapshot the engine plays from. GUI thread only.
#include "document/arrangement.h"
#include "document/markedlist.h"
#include "document/songchange.h"
#include "document/stylesections.h"
#include "platform/midishared/activityring.h"
#include "platform/midishared/playsnapshot.h"
#include "song/document/banddata.h"
#include "song/document/songviewstate.h"
#include "song/document/track.h"
#include "song/document/undostore.h"
#include "song/events/textcolls.h"
#include "song/maps/keysigmap.h"
#include "song/maps/tempomap.h"
#include "song/maps/timesigmap.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TInstrLib;
class TPartClip;
class TPrintTrackObject;
class TScoreData;
class TTapeClip;

// What a track range copy takes (the edit commands fill it from the copy settings).
struct TRangeCopyOptions {
    bool Notes = true;      // notes, controllers and system exclusive
    bool Texts = true;      // lyric texts
    int32_t TextMode = 0;   // 0 every text, 2..7 the verse TextMode - 2, other values none
};

// What SelectedTrackInfo finds.
struct TSelectedTrackInfo {
    int Count = 0;                // selected tracks (up to the first one when it is printed)
    int FirstTrack = -1;          // the first selected track, -1 none
    bool UnusedSelected = false;  // a selected track counted is unused
    bool NotPrinted = true;       // the first selected track is printed in no score arrangement
};

class TTapeSong {
public:
    static constexpr int TrackCount = 64;
    static constexpr int32_t EmptySongLastTick = 1658879999;

    // An empty song; sets the program-wide resolution to 96 ticks per quarter.
    explicit TTapeSong(std::string name);
    ~TTapeSong();
    TTapeSong(const TTapeSong &) = delete;
    TTapeSong &operator=(const TTapeSong &) = delete;

    // Track 1..64; nullptr outside. A const song gives const tracks and parts.
    TTrackHeader *Track(int trackNr);
    const TTrackHeader *Track(int trackNr) const;

    int32_t LastTick() const;
    int32_t BarCount() const;
    int32_t UsedBarCount() const;
    int32_t TempoAt(int32_t tick) const;
    void SetTempo(int32_t tick, int32_t tempo);

    TPart *GetPart(int trackNr, int index);
    const TPart *GetPart(int trackNr, int index) const;
    TPart *GetPartAtTick(int trackNr, int32_t tick);
    const TPart *GetPartAtTick(int trackNr, int32_t tick) const;
    bool TrackRangeFree(int trackNr, int32_t from, int32_t to) const;
    bool TrackRangeFreeOfUnselected(int trackNr, int32_t from, int32_t to, bool ignoreSelected) const;
    bool PartInTrack(int trackNr, const TPart *part) const;
    int CountSelectedParts(TPart *&last);
    int CountSelectedParts(const TPart *&last) const;
    int CollectSelectedParts(TPart *&part, int &trackNr);
    TPart *GetSelectedPart(int n, int &trackNr);
    // Moves the cursor (track, part index) to the next selected part of a
    // used track; a track below 1 starts at track 1. False, part nullptr and
    // the cursor behind track 64 at the end.
    bool NextSelectedPart(int &trackNr, int &index, TPart *&part);
    // The first track at or after from whose selected flag is set; -1 for from = -1 or none.
    int NextSelectedTrack(int from) const;
    TSelectedTrackInfo SelectedTrackInfo() const;
    int NextUnusedTrack(int from) const;
    int FirstFreeTrack(int from, int32_t fromTick, int32_t toTick) const;
    int TrackWithChannelAndParts(uint8_t channel) const;
    TTrackHeader *FindTrackByChannel(int from, uint8_t channel, int &trackNr);
    uint8_t FreeMidiChannel() const;

    // The solo flags; silencing the other tracks is the sender's (mididevices).
    void SoloTrack(int trackNr);
    bool EndSolo(bool clearBoost);

    // Every tick of the song times newPPQ / ppQTickerRes; lostNotes counts notes that could not be kept.
    // The new resolution becomes the program's too (the song is the one being edited).
    void ChangeResolution(int32_t newPPQ, int &lostNotes);
    // Makes the song's resolution the program's, as when the song becomes the
    // one shown and played. A new song and the readers leave the program's
    // resolution alone.
    void MakeResolutionCurrent() const;
    static uint8_t ApplyPercent(uint8_t value, int32_t percent1, int32_t percent2);
    void SetMasterDelta(const TInstrLib &library, int32_t percent);
    void UpdateMixerValues(const TInstrLib &library, int32_t tick);

    // ---- Part editing (partediting.cpp) ----
    // Splits at the bar line nearest the tick: the old part ends and the new
    // part starts on that bar line, and the events from there move into the
    // new part. nullptr when the bar line is not inside the part. The caller
    // inserts the new part.
    std::unique_ptr<TPart> SplitPart(TPart &part, int32_t tick, const std::string &name);
    // Appends b to a; b's lists end empty.
    void JoinParts(TPart &a, TPart &b);
    int32_t MaxPartExtension(int trackNr, const TPart &part, int32_t bars);
    int32_t LimitPartShrink(const TPart &part, int32_t barDelta) const;

    // Adds the events of the track in [from, to) to the part clip, relative
    // to from (the caller empties the clip first).
    void CopyTrackRangeToPartClip(int trackNr, int32_t from, int32_t to, const TRangeCopyOptions &options,
                                  TPartClip &clip) const;
    // The same with the copy settings of the mode (copy mode 18 takes the
    // one-track settings when settingsFlag is set).
    void CopyTrackRangeToPartClip(int trackNr, int32_t from, int32_t to, int copyMode, bool settingsFlag,
                                  TPartClip &clip) const;
    // Appends a print-track clip with the print track's symbols and texts in
    // [from, to), relative to from.
    void CopyPrintTrackRange(int32_t from, int32_t to, int copyMode, const TPrintTrackObject &printTrack,
                             TTapeClip &clip) const;
    // Bars firstBar .. firstBar + barCount - 1 (from 1) of every print track of
    // the score and the score's own symbols there.
    void CopyArrangementRange(int32_t firstBar, int32_t barCount, int copyMode, const TScoreData &score,
                              TTapeClip &clip) const;
    // One track's range into its part clip, with the print track's symbols and
    // texts and, with a score, the song's karaoke and chord texts and the
    // score's own symbols there. Throws ERangeError outside tracks 1..64.
    void CopyTrackRangeToClip(int trackNr, int32_t from, int32_t to, int copyMode, const TPrintTrackObject *printTrack,
                              const TScoreData *score, TTapeClip &clip) const;
    // Empties the clip and copies bars firstBar .. firstBar + barCount - 1
    // (from 1) of the whole song into it, as the song bar copy settings choose.
    void CopyBarsToClip(int32_t firstBar, int32_t barCount, int copyMode, bool settingsFlag, TTapeClip &clip) const;

    // The part of the track that holds the part's bars moved by barDelta;
    // nullptr when none does or outside tracks 1..64.
    TPart *PartCoveringMovedRange(const TPart &part, int trackNr, int32_t barDelta);
    const TPart *PartCoveringMovedRange(const TPart &part, int trackNr, int32_t barDelta) const;
    // The part's bars moved by barDelta are free in the track (selected parts
    // do not count with ignoreSelected); false outside tracks 1..64.
    bool PartFitsInTrack(const TPart &part, int trackNr, bool ignoreSelected, int32_t barDelta) const;
    // count: the selected parts of the used tracks. True when every one, moved
    // by the deltas, lies inside one part of its target track.
    bool AllSelectedPartsCovered(int trackDelta, int32_t barDelta, int &count) const;
    // True when some selected part does not fit at its moved place.
    bool AnySelectedPartBlocked(int trackDelta, int32_t barDelta, bool ignoreSelected, int &count) const;
    // True when the next part limits some selected part below the bars asked for.
    bool AnySelectedPartExtensionLimited(int32_t bars, int &count);
    // True when some selected part cannot lose the bars: it is not longer than
    // them, or its content reaches into them.
    bool AnySelectedPartTooShort(int32_t bars, int &count) const;
    // After a MIDI file import: the song's system exclusive messages become
    // the sysex list of the first part of the last track with parts (a part
    // "SysexMSG" from tick 0 is inserted before it when it starts later).
    void MoveSongSysexToPart();

    // The tracks whose notes editing asked to add to the score (index 0 for track 1).
    std::array<bool, TrackCount> ScorePending{};

    // After a load: every track's instrument resolves in the library (drum
    // channels to a drum family, others to a melodic instrument), with the
    // kind, key type and colour that go with it.
    void ValidateTrackInstruments(const TInstrLib &library);
    // Tracks (-1 every track) whose instrument is not found move to the
    // library's current output device.
    void RemapMissingInstruments(const TInstrLib &library, int trackNr);
    // After reading a song file, which stores each track's instrument by
    // name: the program of every melodic track's instrument as resolved in
    // the library, as the import set it from the file's program change (the
    // score reads it: voices, keyboards, guitars). Tracks whose instrument
    // does not resolve keep theirs.
    void TakeTrackProgramsFromInstruments(const TInstrLib &library);

    void RemovePartAttrs(int32_t part);
    void RenumberPartAttrs(int32_t fromPart, int32_t toPart);
    void ShiftPartAttrs(int32_t delta);

    // Whether the parts that reach into [start, start + length] begin and end
    // (at the tick after PartEnd) on bar lines of the time signature
    // (numerator + 256 x denominator) counted from start. Tracks with one part are checked only for the
    // length AllTracksLength.
    static constexpr int32_t AllTracksLength = -1658880001;
    bool CanChangeBars(int32_t start, int32_t length, uint16_t fieldStyle) const;

    // Arrangement index -> its score data (nullptr for marker entries and
    // indexes out of range), -1 -> WorkScore. Builds nothing: a song without
    // arrangements has no score data until EnsureScoreData.
    TScoreData *GetScoreData(int index);
    const TScoreData *GetScoreData(int index) const;
    // Gives a song without arrangements its default arrangement, from the
    // program's score defaults (DefaultPrintInfos); true when it built one.
    // Called where a score is first shown or needed.
    bool EnsureScoreData();

    // After a song was read: every part links its notes to their attributes again.
    void RefreshNoteLinks();
    // After a song was read: the resolution's shortest note from NotenMin
    // (1 eighth, 2 sixteenth, 3 thirty-second, 7 eighth triplet, 8 sixteenth
    // triplet; other codes leave it).
    void ApplyMinNoteLength() const;
    // The texts as the lines of a memo. wordMode: every text up to its first
    // "@" and a blank on one line; otherwise a text starting with a carriage
    // return ends a line and the others join with their syllable dash
    // removed. Each text's Pos becomes where it starts in the memo (a line
    // break counts two characters).
    static std::vector<std::string> LyricsToMemo(TStrCounterColl &texts, bool wordMode);

    std::string SongName;
    uint8_t BeatStyle = 2;
    TPlayRange PlayBlock;
    // What the engine's thread reports playing, drained by the windows: no
    // part of the document.
    mutable TActivityList ActivityRing;
    int32_t MinBarCount = 820;
    TBandStructCollection BandStruct;
    // At the song's own resolution (ppQTickerRes), whatever the program's.
    TTaktArtListe TaktArtList{1028, 96};
    TGlobalCtrlColl GlobalCtrlColl;
    TRegisterCollection ArrangeList;
    TStrCounterColl KaraokeList;
    TStrCounterColl ChordList;
    TStrCounterColl DisplayChordList;
    bool SwingOne = false;
    uint8_t SwingType = 0;
    uint8_t NotenMin = 2;
    uint8_t NotenIdeal = 1;
    TTonartListe TuneList;
    TTrackTable Tracks;
    uint8_t MasterVolume = 127;
    int32_t MasterTempo = 120;
    std::unique_ptr<TScoreData> BandScore;
    TMetaStrCounterColl MetaEvents;
    TSysexCounterColl SysExColl;
    int32_t MasterDelta = 0;
    int32_t ppQTickerRes = 96;
    bool Modified = false;
    bool Unsaved = false;
    bool BackupPending = true;
    bool BandModified = false;
    bool Untitled = true;
    bool UpdateTempo = false;
    bool UpdateVolume = false;
    bool UpdateCtrl = false;
    TSelectedPartList SelectedParts;
    int32_t SoloTrackNr = -1;
    // The tracks (bit track - 1) that carried the "m" mute when the solo
    // began, while a solo remembers them: its end gives those mutes back.
    uint64_t MutedBeforeSolo = 0;
    bool SoloRemembersMutes = false;
    int32_t SaveFormat = 4;
    TDeepPtr<TBandSong> BandSong;
    std::string DisplayTitle;
    bool BandFromFile = false;
    bool BrindoSong = false;
    std::string SongFolder = "C:\\";
    int32_t MixerCtrl = 255;
    bool FromMidiFile = false;
    bool HasStyleSections = false;
    TDeepPtr<TCASM_CtabList> StyleSections;
    bool AutoClose = false;
    std::string WorkFileName;
    TUndoContainer UndoStore;
    // Hears every committed edit, undo and redo of the song (editing/songedit.h).
    mutable TSongChangeHub Changes;
    // What the views show of the song (modes, the shown arrangement): the
    // views keep it on a const song; no edit records it.
    mutable TSongViewState ViewState;
    std::unique_ptr<TScoreData> WorkScore;
    TMarkedList MarkedList;
    int32_t DataVersion = 0;
    int32_t SubVersion = 0;
    int32_t DecVersion = 0;

private:
    bool Used(int trackNr) const;
};
