#pragma once
// The program's own clips: the events of a range of one part, a range of a
// whole song, and a whole part with the settings of its track. Each keeps
// the tick resolution it was filled at. GUI thread only.
#include "foundation/woxlist.h"
#include "song/events/collections.h"
#include "song/events/graficcollection.h"
#include "song/events/textcolls.h"
#include "song/instruments/instrdef.h"
#include "song/maps/keysigmap.h"
#include "song/maps/tempomap.h"
#include "song/maps/timesigmap.h"

#include <cstdint>
#include <memory>
#include <string>

class TPart;
class TTrackHeader;

class TPartClip : public TWoxObject {
public:
    TPartClip();
    // The collections emptied, ClipLength 0, TrackType 0 and Condition 1;
    // the other track settings, Used and InstrDef stay.
    void Clear();
    // Every tick times newTicksPerQuarter / ClipTicksPerQuarter; ClipLength stays.
    void Rescale(int32_t newTicksPerQuarter);
    // The entry count of the first non-empty collection among notes,
    // controllers, symbols, lyrics and metas; 0 when all are empty.
    int ContentCount() const;

    int32_t ClipLength = 0;
    // The settings of the track a range was copied from.
    uint8_t TrackType = 0;
    uint8_t SecondByte = 12;
    std::unique_ptr<TNoteCounterColl> Notes;
    std::unique_ptr<TCtrlCounterColl> Ctrls;
    std::unique_ptr<TSysexCounterColl> Sysex;
    std::unique_ptr<TGraficCollection> Symbols;
    std::unique_ptr<TStrCounterColl> Lyrics;
    std::unique_ptr<TMetaStrCounterColl> Metas;
    uint8_t MidiChannel = 0;
    uint8_t HdrVolume = 100;
    std::unique_ptr<TInstrDef> InstrDef;
    uint8_t Condition = 1;
    bool Used = false;
    std::string TrackName;
    int32_t ClipTicksPerQuarter = 0;
};

class TTapeClip {
public:
    explicit TTapeClip(int32_t trackCount);
    // New part clips, every list empty (the time signatures without any field); ClipLength stays.
    void Clear();
    bool HasContent() const;
    int UsedPartClipCount() const;
    // From index on, the first part clip with Used set; index moves past it.
    const TPartClip *NextUsedPartClip(int &index) const;
    int VerseCount() const;

    const TPartClip *PartClip(int index) const { return PartClips.ItemAs<TPartClip>(index); }
    TPartClip *PartClip(int index) { return PartClips.ItemAs<TPartClip>(index); }

    int32_t ClipLength = 0;
    int32_t TrackCount = 0;
    TTaktArtListe TaktArtList;
    TWoxList PartClips;
    TWoxList OtherList;
    TGlobalCtrlColl TempoMap;
    TGraficCollection Symbols;
    TStrCounterColl KaraokeTexts;
    TStrCounterColl ChordTexts;
    TMetaStrCounterColl Metas;
    TTonartListe TuneList;
    TSysexCounterColl Sysex;
    int32_t ClipTicksPerQuarter = 0;

private:
    void AddPartClips();
};

class TInPartClip {
public:
    // The track's settings and a copy of the part moved to tick 0 and bar 0.
    TInPartClip(const TTrackHeader &track, const TPart &part);
    ~TInPartClip();

    std::string TrackName;
    uint8_t TrackType = 0;
    uint8_t KeyTyp = 0;
    uint8_t Condition = 0;
    std::unique_ptr<TInstrDef> InstrDef;
    uint8_t HdrVolume = 0;
    uint8_t MidiChannel = 0;
    std::unique_ptr<TPart> Part;
    int32_t ClipTicksPerQuarter = 0;
};
