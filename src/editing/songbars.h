#pragma once
// Bars inserted into and removed from the whole song. The time-signature,
// tempo and key maps, the chords, karaoke texts, meta events and system
// exclusive messages of the song, the shown bars, symbols and free texts of
// every score arrangement and the parts of every track move with the bars.
// Each operation keeps the state it replaced in one record (Kind 1, SubKind
// 28 bars inserted, 29 bars removed) that exchanges it with the song's at
// every application: undo gives the song back exactly and redo the edited
// one, nothing reckoned again from bars.
//
// Bars count from 1. Ranges are half-open: removing bars b .. b + n - 1
// removes what lies in [start of b, start of b + n). The time signature, key
// and tempo in force at the end of the removed bars stay in force after them.
// GUI thread only.
#include "editing/undokinds.h"
#include "song/document/undostore.h"

#include <cstdint>
#include <memory>
#include <vector>

class TFieldCollection;
class TGlobalCtrlColl;
class TMidiCounterColl;
class TGraficCollection;
class TMetaStrCounter;
class TMidiCounter;
class TPart;
class TStrCounter;
class TStrCounterColl;
class TSysexCounter;
class TTapeSong;

// The other state of a bar operation: the entries of the song's lists, the
// bar-bound data of the score arrangements and the parts of each track from
// the changed bar on (inserted bars only move or grow parts, which the record
// undoes exactly in place).
class TUndoSongBarsObject : public TUndoTaktObject {
public:
    TUndoSongBarsObject(int32_t textId, uint8_t subKind);
    ~TUndoSongBarsObject() override;

    struct TScoreSide {
        int32_t Arrangement = -1;
        std::unique_ptr<TFieldCollection> Fields;
        std::unique_ptr<TGraficCollection> Symbols;
        std::unique_ptr<TStrCounterColl> Texts;
        std::vector<std::unique_ptr<TGraficCollection>> TrackSymbols;   // by print track
        std::vector<std::unique_ptr<TStrCounterColl>> TrackTexts;
    };
    struct TTrackSide {
        int32_t Track = 0;
        // Removed bars: the parts of the other state and the parts in the
        // song that they replace, by their serials (a part of the track may
        // start where another does) and, for a part no more the same object,
        // by their starts.
        std::vector<int32_t> SongStarts;
        std::vector<uint64_t> SongSerials;
        std::vector<std::unique_ptr<TPart>> Held;
        // Where each held part stood in the track's list as it was taken
        // out, one after another: put back in the other order there, the
        // list is as it was (parts of one start keep their order).
        std::vector<int> HeldAt;
        // Inserted bars: each part from the bars on, by its serial, or by its
        // start before them.
        struct TShift {
            int32_t Start;
            int32_t Ticks;
            int32_t Bars;
            int32_t At;   // part-relative tick of the bars in a part that holds them; -1 for a part moved
            uint64_t Serial = 0;
        };
        std::vector<TShift> Shifts;
        // The part goes into the song's track (at its list index, else after
        // the parts starting before or with it), noted as one the side replaces.
        void Place(TTapeSong &song, std::unique_ptr<TPart> part, int at = -1);
        // The part of the song's track goes into Held.
        void Hold(TTapeSong &song, TPart &part);
    };

    // What the record holds besides its tracks: the song's lists and the
    // score arrangements, by these bits (bar operations hold everything).
    enum THolds : uint32_t {
        hTimeFields = 0x1, hKeys = 0x2, hTempi = 0x4, hChords = 0x8, hKaraoke = 0x10, hMetas = 0x20,
        hSysex = 0x40, hScores = 0x80, hAll = 0xFF,
    };
    uint32_t Holds = hAll;

    std::vector<std::unique_ptr<TWoxObject>> TimeFields;
    std::vector<std::unique_ptr<TWoxObject>> Keys;
    std::vector<std::unique_ptr<TMidiCounter>> Tempi;
    std::vector<std::unique_ptr<TStrCounter>> Chords;
    std::vector<std::unique_ptr<TStrCounter>> Karaoke;
    std::vector<std::unique_ptr<TMetaStrCounter>> Metas;
    std::vector<std::unique_ptr<TSysexCounter>> Sysex;
    std::vector<TScoreSide> Scores;
    std::vector<TTrackSide> Tracks;
};

// The Kind 1 applier: bar records exchange their state, the others go to
// the global-track applier.
TApplied ApplyTimeLineUndo(TTapeSong &song, TUndoBasisObject &record, bool undo);
// The heap bytes of a bar record (0 for other records).
size_t SongBarsBytes(const TUndoBasisObject &record);

// ---- For the other operations on the song's form (songbarpaste.cpp) ----
namespace songbars {
// The record's held lists and scores taken from the song as they are now.
void KeepSongLists(TTapeSong &song, TUndoSongBarsObject &record);
void KeepScores(TTapeSong &song, TUndoSongBarsObject &record);
template <class List>
void RemoveSongBarRange(List &list, int32_t from, int32_t to)
{
    for (int i = list.Count() - 1; i >= 0; --i)
        if (list.Item(i)->Tick >= from && list.Item(i)->Tick < to)
            list.DeleteItem(i);
}
// Time [start, start + ticks) inserted (ticks > 0) or removed (ticks < 0) in a list.
template <class List>
void ShiftSongBarList(List &list, int32_t start, int32_t ticks)
{
    if (ticks > 0) {
        list.InsertTime(start, ticks);
    } else {
        RemoveSongBarRange(list, start, start - ticks);
        list.DeleteTime(start - ticks - 1, -ticks);
    }
}
// The tempo in force at end begins at start after [start, end) went.
void RemoveTempi(TGlobalCtrlColl &tempi, int32_t start, int32_t end);
// Part-relative time [at, at + ticks) opened in the part's lists.
void ShiftPartTime(TPart &part, int32_t at, int32_t ticks);
// The part without its events.
std::unique_ptr<TPart> EmptyPartLike(TPart &part);
// A note of the list sounding past lastTick ends there; note-offs without a note-on go.
void CloseNotesAtCut(TMidiCounterColl &notes, int32_t lastTick);
void DropOrphanNoteOffs(TMidiCounterColl &notes);
// The bars [from, to) (from 0) taken out of the shown ranges of an arrangement.
void RemoveShownBars(TFieldCollection &ranges, int32_t from, int32_t to);
// The symbols and free texts of every arrangement in [from, to) removed (held by hScores).
void RemoveScoreRange(TTapeSong &song, int32_t from, int32_t to);
}   // namespace songbars

// ticks of bars (barCount bars of the song's form, the first of the
// signature) before bar: the bar record of DoInsertBars with the ticks
// given. Null as DoInsertBars.
std::unique_ptr<TUndoSongBarsObject> InsertSongBarTicks(TTapeSong &song, int32_t bar, int32_t barCount, int64_t ticks,
                                                        uint16_t signature, int32_t textId);

// barCount empty bars of the signature (numerator + 256 x denominator) before
// bar (the bar after the song's last for the end). A compound (text 13260)
// holding the record; null for a bar below 1 or beyond the map, a count
// below 1, a signature without numerator or denominator or a song that would
// not fit 32-bit ticks (nothing changed then).
std::unique_ptr<TUndoBasisObject> DoInsertBars(TTapeSong &song, int32_t bar, int32_t barCount, uint16_t signature);
// Bars bar .. bar + barCount - 1 removed (text 13211); null as above.
std::unique_ptr<TUndoBasisObject> DoRemoveBars(TTapeSong &song, int32_t bar, int32_t barCount);
