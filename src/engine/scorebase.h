#pragma once
// The score engine: the working state with which a page line is laid out,
// the notes of its bars are built from the song's events and the line is
// painted. It is a plain class, not a widget: the score views hold it (or
// derive from it) and do the widget work, so the engine lays out and paints
// headless on any drawing surface (PDF, printing, tools, tests).
//
// A view drives it in a fixed order: set the references and geometry,
// UpdateLineWidth, fill each line, and to paint, ResetStaffState once and
// then paint the lines in page order (key signatures, accidentals and open
// ties carry from line to line). User-interface thread only.
#include "engine/pitchspelling.h"
#include "render/tablist.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TMidiMsg;
class TBarInfoObject;
class TGraficCollection;
class TNoteItem;
class TPageLineObject;
class TPrintTrackObject;
class TScoreData;
class TStrCounterColl;
class TTaktArtListe;
class TTapeSong;
class TTonartListe;
class TWOX_Canvas;
class TWoxObject;
class TBarNoteObject;
struct TTickerResolution;

// View modes of the engine.
enum : uint8_t {
    vmBandSheet = 0,
    vmPageEditor = 3,
    vmStrip = 4,
    vmLineEditor = 5,
};

// Position of the current bar on its line.
enum : uint8_t { bpFirst = 0, bpLast = 1, bpMiddle = 2 };

// The notes that start together on a staff while a bar's chords are
// spelled: item references (higher keys first), slot bytes (255 free) and
// flag bytes (the spelling class of a note: 1 sharp table, 2 flat table).
struct TChordSlots {
    static constexpr int Capacity = 40;
    uint8_t Count = 0;
    std::array<TNoteItem *, Capacity> Items{};
    std::array<uint8_t, Capacity> Slots{};
    std::array<uint8_t, Capacity> Flags{};

    TChordSlots() { Reset(); }
    void Reset();
    // False, and nothing added, when the record is full.
    bool Add(TNoteItem *item);
};

// The key-accidental tables and the chord record of one staff.
struct TStaffState {
    TKeyAccidentals BaseKeys{};
    TKeyAccidentals WorkKeys{};
    TChordSlots Chord;
};

class TScoreBase {
public:
    TScoreBase();
    virtual ~TScoreBase();
    TScoreBase(const TScoreBase &) = delete;
    TScoreBase &operator=(const TScoreBase &) = delete;

    virtual std::string WindowKindName() const { return "NotionsWindow"; }
    // Called after a selectable element was painted; kind 100 for slurs and
    // ties, points x and y in canvas pixels. The editors enter the element in
    // their selection list.
    struct TElementGeometry {
        std::array<int32_t, 8> Points{};
    };
    virtual void AfterPaintElement(TWoxObject *element, int32_t value, int32_t a, int32_t b, int32_t kind,
                                   const TElementGeometry &geometry, int32_t c, int32_t d);

    void SetCanvas(TWOX_Canvas *canvas) { Canvas = canvas; }
    TScoreData *ScoreData() const { return Score; }

    // ---- Staff state ----
    // Fills the table for the staff's print track and the key, then copies it
    // into the staff's working table. The state grows to hold the staff.
    void BuildKeyAccidentals(TKeyAccidentals &table, int staff, int32_t key);
    // The staff's base table (the views hand it to BuildKeyAccidentals).
    TKeyAccidentals &BaseKeys(int staff) { return StaffState(staff).BaseKeys; }
    TKeyAccidentals &WorkKeys(int staff) { return StaffState(staff).WorkKeys; }
    TChordSlots &ChordSlots(int staff) { return StaffState(staff).Chord; }
    // Every staff's working table from its base table, every chord record empty.
    void ResetStaffState();
    // The number of staves the state is kept for: the print tracks of the
    // score data (at least one record).
    int StaffStateCount() const { return int(staves_.size()); }

    // Line width and the vertical layout of the print tracks for the view mode.
    void UpdateLineWidth();

    // The key of a staff at a song bar, for its key signature, its spelling
    // and its chord texts alike: the key list's key (DefaultKey without a
    // list) transposed by the print track's Transpose, spelt by its Enharm.
    uint8_t StaffKeyAtBar(const TPrintTrackObject &track, int32_t songBar) const;

    // The harmonica button of a pitch through the staff's layout. The row
    // and push/pull of the note's attribute for the arrangement are handed
    // in; when the lookup changes the row, or push/pull is set, both are
    // written back into the note (its attributes created when missing).
    // 255 = not playable.
    uint8_t NoteHarmonicaButton(const TPrintTrackObject &track, int pitch, int &marking, TMidiMsg *note);

    // ---- Tick counts of the current resolution ----
    // The counts that are fixed for 96 ticks per quarter, scaled to the
    // resolution: the overrun tolerance (11 at 96), the fraction lead of the
    // triplet tests (6 at 96).
    static int32_t ScaledTicks(int32_t ticksAt96);

    // ---- Document references (set by the view before any layout) ----
    TTapeSong *Song = nullptr;
    TTaktArtListe *TimeSignatures = nullptr;
    TTonartListe *Keys = nullptr;          // may be nil: every bar takes DefaultKey
    TStrCounterColl *KaraokeTexts = nullptr;
    TStrCounterColl *ChordTexts = nullptr;
    TStrCounterColl *TextList3 = nullptr;
    TStrCounterColl *TextList4 = nullptr;
    TGraficCollection *Symbols = nullptr;  // the arrangement's symbol list
    TScoreData *Score = nullptr;
    int32_t ArrangementNr = 0;
    uint8_t DefaultKey = 0;                // the key of every bar without a key list

    // ---- Build cursor ----
    TPageLineObject *CurrentLine = nullptr;
    int CurrentStaff = -1;
    TBarInfoObject *CurrentBar = nullptr;
    TWoxObject *CurrentBarStruct = nullptr;
    TBarNoteObject *CurrentBarNotes = nullptr;
    uint8_t BarPosition = bpMiddle;
    uint16_t TimeSignature = 1028;
    int32_t NoteOffsetX = 0;
    int32_t CurrentPartStart = 0;
    TGraficCollection *PartSymbols = nullptr;

    // ---- Geometry ----
    double Zoom = 1.0;
    double Scale2 = 1.0;
    int32_t PageWidth = 0;
    int32_t PageHeight = 0;
    uint8_t SpacingMode = 0;
    int32_t LineWidth = 0;
    uint8_t ViewMode = vmPageEditor;
    int32_t LineStartWidth = 0;
    int32_t ScoreBarCount = 0;
    int32_t FilledBarCount = 0;
    int32_t FirstStaffOffset = 0;   // vertical offset of the first print track

    // ---- Display options ----
    uint8_t SwingOn = 0;
    uint8_t NoteMin = 2;
    // The end-grid unit kind handed to every bar note object: 0 the beat
    // unit, 1 an eighth, 3 a thirty-second, others a sixteenth.
    uint8_t NoteBest = 1;
    uint8_t Auft = 0;
    uint8_t Schluss = 0;
    double TextFactor = 2.0;
    int32_t FirstPaintBar = 1;

    std::array<int32_t, 5> Colors{};
    TWOX_Canvas *Canvas = nullptr;
    std::unique_ptr<TTABList> TabList;

protected:
    TStaffState &StaffState(int staff);
    TPrintTrackObject *PrintTrackOf(int staff) const;

private:
    std::vector<TStaffState> staves_;
};
