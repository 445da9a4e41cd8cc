#pragma once
// The song's undo store and the undo records of song data. A record stands
// for one user command; its Items hold typed sub-records, whose payloads keep
// what is needed to reverse their piece of the change. Undo and redo swap
// values between song and record, so one record serves both directions.
// GUI thread only.
#include "foundation/woxlist.h"
#include "song/events/counters.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TPart;
class TBandBar;
class TTapeSong;
class TInstrDef;
class TConfigFile;
class TGraficCharCounter;

// Settings id and default of the undo depth, read once when a song is made.
constexpr int32_t UndoDepthSettingId = 1013;
constexpr int32_t DefaultUndoDepth = 9;

// The depth a new song's store gets: setting 1013, default 9 (also without a store).
int32_t ReadUndoDepth(TConfigFile *settings);

// " - " followed by the text of the id (".E." when the language file lacks it).
std::string GetUndoText(int32_t textId);

// Kinds of undo records: 0 compound, 1 to 16 select the applier.
enum TUndoKind : uint8_t {
    ukCompound = 0, ukGlobal = 1, ukTrack = 2, ukPart = 3, ukNotes = 4, ukCtrl = 5, ukEmpty = 6,
    ukText = 7, ukSymbol = 8, ukMeta = 9, ukScore = 11, ukSysex = 12, ukBand = 13, ukPrintSection = 14,
    ukShift = 15, ukPosition = 16,
};

class TUndoBasisObject : public TWoxObject {
public:
    TUndoBasisObject(int32_t textId, uint8_t kind, uint8_t subKind);
    void ReverseItems();

    uint8_t Kind;
    uint8_t SubKind;
    std::string Description;
    TWoxList Items;
    TTapeSong *Song = nullptr;   // not owned; null: the song of the window that undoes
};

// The store: newest record first in both lists.
class TUndoContainer {
public:
    explicit TUndoContainer(int32_t maxDepth);   // a negative depth counts as 0
    // The records beyond the depth leave the list; they are freed by
    // FreeDropped (idle time), else by the next push.
    void Push(std::unique_ptr<TUndoBasisObject> record);
    bool HasDropped() const { return !dropped_.empty(); }
    void FreeDropped();
    TUndoBasisObject *PopUndo();   // moves record 0 to the redo list; null when empty
    TUndoBasisObject *PopRedo();   // the mirror of PopUndo
    void DeleteUndoAt(int index);  // an index outside the list is ignored
    void Clear();
    int MaxDepth() const { return maxDepth_; }
    const TWoxList &UndoList() const { return undo_; }
    const TWoxList &RedoList() const { return redo_; }
    bool CanUndo() const { return undo_.Count() > 0; }
    bool CanRedo() const { return redo_.Count() > 0; }
private:
    static TUndoBasisObject *MoveFirst(TWoxList &from, TWoxList &to);
    TWoxList undo_;
    TWoxList redo_;
    std::vector<std::unique_ptr<TWoxObject>> dropped_;   // left the list, not freed yet
    int32_t maxDepth_;
};

// Payload of global records: a tick or index, a second integer, the value to
// restore and the current value (equal after creation), a spare.
class TGlobalObj : public TWoxObject {
public:
    TGlobalObj(int32_t tick, int32_t second, int32_t value)
        : Tick(tick), Second(second), Value(value), Current(value)
    {
    }
    int32_t Tick;
    int32_t Second;
    int32_t Value;
    int32_t Current;
    int32_t Spare = 0;
    // A tempo entry's exact microseconds per quarter, kept while the entry is
    // out of the song (0: none).
    uint32_t Micros = 0;
};

// A changed text entry: Entry holds the values to put back, Other the entry
// as it stands in the song; applying the change exchanges the two.
class TChangeStrCounter : public TWoxObject {
public:
    TChangeStrCounter(const TStrCounter &entry, const TStrCounter &other);
    ~TChangeStrCounter() override;
    std::unique_ptr<TStrCounter> Entry;
    std::unique_ptr<TStrCounter> Other;
};

// Payload of system exclusive records: the message and its list position
// (0 or -1 when the operation does not give it).
class TUndoSysexMsg : public TWoxObject {
public:
    TUndoSysexMsg(int32_t index, std::unique_ptr<TSysexCounter> entry);
    ~TUndoSysexMsg() override;
    int32_t Index;
    std::unique_ptr<TSysexCounter> Entry;
};

// Appenders of text payloads shared by the global and the note records.
void AddStrCounterTo(TWoxList &list, const TStrCounter &entry);
void AddChangedStrTo(TWoxList &list, const TStrCounter &entry, const TStrCounter &other);

class TUndoGlobalObject : public TUndoBasisObject {
public:
    TUndoGlobalObject(int32_t textId, uint8_t kind, uint8_t subKind) : TUndoBasisObject(textId, kind, subKind) {}
    void AddTonart(int32_t barNr, int32_t tick, uint8_t tonart);
    void AddStrCounter(const TStrCounter &entry) { AddStrCounterTo(Values, entry); }
    void AddChangedStr(const TStrCounter &entry, const TStrCounter &other) { AddChangedStrTo(Values, entry, other); }
    void AddMetaStr(const TMetaStrCounter &entry);
    TGlobalObj *AddGlobal(int32_t tick, int32_t value);
    TGlobalObj *AddGlobalValue(int32_t tick, int32_t value);
    TGlobalObj *AddGlobalFlag(int32_t value, bool flag, uint8_t code);
    TGlobalObj *AddGlobalPair(int32_t first, int32_t second);

    int32_t Index = 0;   // the meta operations keep the meta event's position here
    TWoxList Values;
};

// Bars inserted or removed (Kind 1 SubKinds 28, 29); the play position (Kind 16).
class TUndoTaktObject : public TUndoBasisObject {
public:
    TUndoTaktObject(int32_t textId, uint8_t kind, uint8_t subKind) : TUndoBasisObject(textId, kind, subKind) {}
    int32_t Bar = 0;
    int32_t Ticks = 0;
};

class TUndoTaktartObject : public TUndoBasisObject {
public:
    TUndoTaktartObject(int32_t textId, uint8_t kind, uint8_t subKind) : TUndoBasisObject(textId, kind, subKind) {}
    int32_t Tick = 0;
    uint8_t Numerator = 4;
    uint8_t Denominator = 4;
    int32_t Bar = 0;
};

// Where the entry of a payload stood in the song when it was last taken out,
// and what was taken out, so that putting it back restores the song exactly.
struct TUndoPlace {
    int32_t Slot = -1;      // its place among the entries (messages) of its tick; -1 after them
    int32_t OffSlot = -1;   // a note's note-off likewise
    int32_t SongLength = -1;    // a note's length in the song as its note-off stands (-1 not known)
    bool Skipped = false;       // the last application found nothing to do: the next one does nothing
    std::unique_ptr<TMidiMsg> On;    // a note's note-on or a controller message taken out
    std::unique_ptr<TMidiMsg> Off;   // a note's note-off taken out
    std::unique_ptr<TCounter> Entry; // a text, symbol, meta or system exclusive entry taken out
};

// True once when the application before found nothing to do: the reverse of
// nothing is nothing.
inline bool SkipOnce(TUndoPlace *place)
{
    if (!place || !place->Skipped)
        return false;
    place->Skipped = false;
    return true;
}

inline void MarkSkipped(TUndoPlace *place)
{
    if (place)
        place->Skipped = true;
}

// Contents of a part and score symbols; Items hold saved events or nested records.
class TUndoNotenObject : public TUndoBasisObject {
public:
    TUndoNotenObject(int32_t textId, uint8_t kind, uint8_t subKind) : TUndoBasisObject(textId, kind, subKind) {}
    ~TUndoNotenObject() override;
    void AddStrCounter(const TStrCounter &entry) { AddStrCounterTo(Items, entry); }
    void AddChangedStr(const TStrCounter &entry, const TStrCounter &other) { AddChangedStrTo(Items, entry, other); }
    void AddGraficChar(const TGraficCharCounter &symbol);
    // The place of payload index, one per item of Items (made on first use).
    TUndoPlace &PlaceOf(int index);
    // Room for the places of a record that will hold the number of payloads.
    void ReservePlaces(int payloads) { places_.reserve(size_t(std::max(payloads, 0))); }
    const std::vector<TUndoPlace> &Places() const { return places_; }

    uint8_t ActionCode = 0;
    int32_t Track = -1;
    int32_t PartIndex = -1;
    int32_t Arrangement = -1;
    int32_t Offset = 0;
    int32_t Spare = 0;
private:
    std::vector<TUndoPlace> places_;
};

// Band chord sheet records, all of Kind 13.
class TUndoBandObject : public TUndoBasisObject {
public:
    static constexpr uint16_t AllChordStyles = 31;
    static std::unique_ptr<TUndoBandObject> CreateChord(int32_t textId, uint8_t subKind, int32_t bandBarIndex,
                                                        int32_t chordSlot, std::string chordText,
                                                        uint16_t chordStyle);
    static std::unique_ptr<TUndoBandObject> CreateBar(int32_t textId, uint8_t subKind, int32_t bandBarIndex,
                                                      std::unique_ptr<TBandBar> bandBarCopy);
    static std::unique_ptr<TUndoBandObject> CreateFlag(int32_t textId, uint8_t subKind, int32_t bandBarIndex,
                                                       int32_t flagCode);
    static std::unique_ptr<TUndoBandObject> CreateFlag2(int32_t textId, uint8_t subKind, int32_t bandBarIndex,
                                                        int32_t flagCode);
    static std::unique_ptr<TUndoBandObject> CreateTranspose(int32_t textId, uint8_t subKind, int32_t semitones);
    ~TUndoBandObject() override;

    int32_t BandBarIndex = 0;   // SubKind 9: the semitones of the transposition
    int32_t ChordSlot = 1;
    std::string ChordText;
    uint16_t ChordStyle = AllChordStyles;
    int32_t FlagCode = 0;
    std::unique_ptr<TBandBar> BandBarCopy;
private:
    TUndoBandObject(int32_t textId, uint8_t subKind);
};

// Payload of part records; what each position means depends on the SubKind.
class TPartInfos : public TWoxObject {
public:
    TPartInfos();
    ~TPartInfos() override;
    int32_t TrackNr = 0;
    int32_t First = -1;
    int32_t Second = -1;
    int32_t Third = -1;
    int32_t PartStart = 0;
    int32_t StartDelta = 0;   // PartStart minus First
    std::unique_ptr<TPart> PartCopy;
    uint8_t Spare = 0;
    uint8_t PositionsOnly = 0;
};

class TUndoPartObject : public TUndoBasisObject {
public:
    TUndoPartObject(int32_t textId, uint8_t kind, uint8_t subKind) : TUndoBasisObject(textId, kind, subKind) {}
    TPartInfos *AddPart(int32_t trackNr, int32_t first, int32_t second, int32_t third, int32_t partStart,
                        std::unique_ptr<TPart> partCopy, std::string partName);
    TPartInfos *AddPartRange(int32_t trackNr, int32_t first, int32_t second, int32_t third);

    TWoxList PartInfos;
    std::string PartName;
    int32_t Spare = 0;
    int32_t Value = 0;   // SubKind 10: the transposition
    uint8_t Flag = 0;    // SubKind 10: the chord list is transposed too
};

// Payload of track records: a track header's values.
class TTrackInfos : public TWoxObject {
public:
    int32_t TrackNr = 0;
    int32_t Tag = -1;
    std::string TrackName;
    uint8_t TrackType = 0;
    uint8_t KeyTyp = 0;
    uint8_t Condition = 0;
    int32_t HdrVolume = 0;
    int32_t MidiChannel = 0;
    std::string DeviceName;
    std::string FamilyName;
    std::string InstrName;
    uint8_t ShowInMainScore = 0;
};

class TUndoTrackObject : public TUndoBasisObject {
public:
    TUndoTrackObject(int32_t textId, uint8_t kind, uint8_t subKind) : TUndoBasisObject(textId, kind, subKind) {}
    // Without an instrument definition the names are those of the piano on
    // the current output device.
    TTrackInfos *AddTrack(int32_t trackNr, std::string trackName, int32_t tag, uint8_t trackType, uint8_t keyTyp,
                          uint8_t condition, int32_t hdrVolume, int32_t midiChannel, const TInstrDef *instrDef,
                          uint8_t showInMainScore);
    TWoxList TrackInfos;
};

// The global-symbol state of a staff (0 off, 1 GlobSymb, 2 GlobSymb and FromMeta).
class TUndoPrintSectionObject : public TUndoBasisObject {
public:
    TUndoPrintSectionObject(int32_t textId, uint8_t kind, uint8_t subKind)
        : TUndoBasisObject(textId, kind, subKind)
    {
    }
    int32_t Arrangement = -1;
    int32_t SectionIndex = -1;
    uint8_t Spare = 0;
    int32_t State = 0;
    std::string Text;
};

class TUndoShowHideBarObject : public TUndoBasisObject {
public:
    TUndoShowHideBarObject(int32_t textId, uint8_t kind, uint8_t subKind, int32_t arrangement, int32_t firstBar,
                           int32_t lastBar, uint8_t show)
        : TUndoBasisObject(textId, kind, subKind), Arrangement(arrangement), FirstBar(firstBar), LastBar(lastBar),
          Show(show)
    {
    }
    int32_t Arrangement;
    int32_t FirstBar;
    int32_t LastBar;
    uint8_t Show;   // 1 the bars were added to the score, 0 taken out
};

// A margin or spacing value to put back; the two further integers come from a spacing entry.
class TUndoMarginObject : public TUndoBasisObject {
public:
    TUndoMarginObject(int32_t textId, uint8_t kind, uint8_t subKind, uint8_t itemCode, int32_t arrangement,
                      int32_t value, int32_t furtherA, int32_t furtherB, int32_t lineIndex, int32_t itemIndex)
        : TUndoBasisObject(textId, kind, subKind), ItemCode(itemCode), Arrangement(arrangement), Value(value),
          LineIndex(lineIndex), ItemIndex(itemIndex), FurtherA(furtherA), FurtherB(furtherB)
    {
    }
    uint8_t ItemCode;
    int32_t Arrangement;
    int32_t Value;
    int32_t LineIndex;
    int32_t ItemIndex;
    int32_t FurtherA;
    int32_t FurtherB;
};
