#pragma once
// The options of one score arrangement taken over as one undo step (Kind 11
// SubKind 15). The record holds the other state of the arrangement's print
// section, line infos and page values and exchanges it with the
// arrangement's at every application; the score data and its section stay
// the objects the views hold. GUI thread only.
#include "editing/undokinds.h"
#include "layout/layoutpresets.h"
#include "song/document/undostore.h"

#include <cstdint>
#include <memory>
#include <string>

class TLineInfoList;
class TPrintSectionData;
class TScoreData;
class TSongEdit;
class TTapeSong;

class TUndoScoreOptionsObject : public TUndoBasisObject {
public:
    explicit TUndoScoreOptionsObject(int32_t arrangement);
    ~TUndoScoreOptionsObject() override;
    int32_t Arrangement;
    std::unique_ptr<TPrintSectionData> Section;
    std::unique_ptr<TLineInfoList> Lines;
    TLayoutPageValues Page;
};

// The nine page values of a score and back.
TLayoutPageValues PageValuesOf(const TScoreData &score);
void SetPageValues(TScoreData &score, const TLayoutPageValues &page);

// Upbeat and final bar switched on with a count of 0 are switched off.
void NormalizeBarCounts(TPrintSectionData &section);
// True when the section (with its print tracks, maps by content), the line
// infos and the page values equal the score's in their song-file text form,
// and no staff was inserted by the options dialog.
bool SameScoreOptions(const TScoreData &score, const TPrintSectionData &section, const TLineInfoList &lines,
                      const TLayoutPageValues &page);

// The edited state into the arrangement, recorded into the edit, when it
// differs from the arrangement's (or force is set). The section is
// normalised and its distances become the page set first. A staff whose
// staff type became 1 gives the notes of its track below its split key
// voice 4 in this arrangement, in the same edit. True when recorded.
bool TakeOverScoreOptions(TSongEdit &edit, int32_t arrangement, std::unique_ptr<TPrintSectionData> section,
                          std::unique_ptr<TLineInfoList> lines, const TLayoutPageValues &page, bool force = false);

// A song track's settings as the score options' arrangement page leaves them.
struct TTrackSettingsChange {
    int32_t Track = 0;
    std::string Name;
    uint8_t Channel = 0, Volume = 0, Condition = 0, KeyTyp = 0, TrackType = 0;
    std::string Device, Family, Instrument;
    bool NewTrack = false;   // an unused track taken into use
};
// The track's name, channel, volume, instrument, condition, staff type and
// track type recorded into the edit and set; a condition with the deletion
// mark deletes the track instead (its parts and header kept by the step).
void DoChangeTrackSettings(TSongEdit &edit, const TTrackSettingsChange &change);

// Kind 11 SubKind 15: exchanges the held state with the arrangement's and
// reports the arrangement.
TApplied ApplyScoreOptionsRecord(TTapeSong &song, TUndoBasisObject &record, bool undo);
size_t ScoreOptionsRecordBytes(const TUndoBasisObject &record);
