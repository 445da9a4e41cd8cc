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
        // Removed bars: the parts of the other state and the starts of the
        // parts in the song that they replace.
        std::vector<int32_t> SongStarts;
        std::vector<std::unique_ptr<TPart>> Held;
        // Inserted bars: each part from the bars on, by its start before them.
        struct TShift {
            int32_t Start;
            int32_t Ticks;
            int32_t Bars;
            int32_t At;   // part-relative tick of the bars in a part that holds them; -1 for a part moved
        };
        std::vector<TShift> Shifts;
    };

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

// barCount empty bars of the signature (numerator + 256 x denominator) before
// bar (the bar after the song's last for the end). A compound (text 13260)
// holding the record; null for a bar below 1 or beyond the map, a count
// below 1, a signature without numerator or denominator or a song that would
// not fit 32-bit ticks (nothing changed then).
std::unique_ptr<TUndoBasisObject> DoInsertBars(TTapeSong &song, int32_t bar, int32_t barCount, uint16_t signature);
// Bars bar .. bar + barCount - 1 removed (text 13211); null as above.
std::unique_ptr<TUndoBasisObject> DoRemoveBars(TTapeSong &song, int32_t bar, int32_t barCount);
