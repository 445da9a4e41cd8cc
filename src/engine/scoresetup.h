#pragma once
// What every part of the score engine shares: the document a view shows
// (song, lists, arrangement), its render context, the view's geometry and
// display options, and the lookups on them that bar building, line filling
// and painting all make. The view sets it up before any layout; the parts
// read it. User-interface thread only, one per score.
#include "engine/barnotes.h"
#include "engine/rendercontext.h"

#include <array>
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TAttributeList;
class TBarInfoColl;
class TBarInfoObject;
class TGraficCollection;
class TPrintTrackObject;
class TScoreData;
class TStrCounter;
class TStrCounterColl;
class TTaktArtListe;
class TTapeSong;
class TTonartListe;
class TWOX_Canvas;

// View modes of the engine.
enum : uint8_t {
    vmBandSheet = 0,
    vmPageEditor = 3,
    vmStrip = 4,
    vmLineEditor = 5,
};

// Position of the current bar on its line.
enum : uint8_t { bpFirst = 0, bpLast = 1, bpMiddle = 2 };

// One voice list of a staff: the list (1..8), the voice its notes carry (9
// all) and whether the voice match is loose.
struct TVoiceList {
    int List;
    int32_t Voice;
    bool Loose;
};

// The staff type a header at a tick is drawn for: a staff-type change
// exactly at the tick, unless a later clef symbol overrides it; the clefs of
// a two-part staff.
struct THeaderClefs {
    uint8_t Type = 0;
    uint8_t Upper = 0;
    uint8_t Lower = 2;
};
THeaderClefs HeaderClefsAt(const TPrintTrackObject &track, int32_t tick);
// The clef the notes of a one-part staff stand in at the tick: its staff
// type, changed by the last clef symbol at or before the tick to another
// clef of one staff. Grand, drum, tablature, accordion and two-part staves
// keep their type.
uint8_t StaffClefAt(const TPrintTrackObject &track, int32_t tick);
// StaffClefAt over the ticks from..to-1: the clef at from and the clef
// symbols after it that change it, those that keep the written octave (a
// change to another octave is taken at the next bar).
TBarClefs StaffClefsIn(const TPrintTrackObject &track, int32_t from, int32_t to);
// Semitones from sounding to written that the staff's octave lines add at
// the tick: -12 under an 8va line, +12 under an 8vb line, 0 elsewhere and on
// staves whose notes are mapped.
int32_t OctaveLineShiftAt(const TPrintTrackObject &track, int32_t tick);
// Whether an octave line of the staff covers a tick of [from, to].
bool OctaveLineWithin(const TPrintTrackObject &track, int32_t from, int32_t to);

struct TScoreSetup {
    TScoreSetup() = default;
    TScoreSetup(const TScoreSetup &) = delete;
    TScoreSetup &operator=(const TScoreSetup &) = delete;

    // ---- Document references (set by the view before any layout) ----
    const TTapeSong *Song = nullptr;
    const TTaktArtListe *TimeSignatures = nullptr;
    const TTonartListe *Keys = nullptr;          // may be nil: every bar takes DefaultKey
    const TStrCounterColl *KaraokeTexts = nullptr;
    const TStrCounterColl *ChordTexts = nullptr;
    TStrCounterColl *TextList3 = nullptr;
    TStrCounterColl *TextList4 = nullptr;
    TGraficCollection *Symbols = nullptr;  // the arrangement's symbol list
    const TScoreData *Score = nullptr;
    int32_t ArrangementNr = 0;
    uint8_t DefaultKey = 0;                // the key of every bar without a key list

    // ---- The render context ----
    // The score's render context; without one from the view the engine
    // makes one for the song's own resolution with the default settings (a
    // view that changes the song's resolution lays its lines out anew).
    std::shared_ptr<TRenderContext> Context;
    const TRenderContext &RenderContext() const;
    const TTickerResolution &Ticks() const { return RenderContext().Ticks(); }
    // The counts that are fixed for 96 ticks per quarter, scaled to the
    // song's resolution: the overrun tolerance (11 at 96), the fraction lead
    // of the triplet tests (6 at 96).
    int32_t ScaledTicks(int32_t ticksAt96) const;
    // An empty bar list for a line, in the spacing mode, its bars reading the
    // render context's metrics.
    std::unique_ptr<TBarInfoColl> NewBarInfos() const;

    // ---- Geometry ----
    double Zoom = 1.0;
    double Scale2 = 1.0;
    int32_t PageWidth = 0;
    int32_t PageHeight = 0;
    uint8_t SpacingMode = 0;
    int32_t LineWidth = 0;
    // How much wider than the line width the bars of a line filled by width
    // may be at their natural spacing (their notes then stand closer): a
    // bar joins a line where it overflows it by less than SqueezedSpacing,
    // the score's last bar where by less than LastBarSpacing (it is not
    // left alone on a line). Bars with words or chord symbols keep their
    // spacing. 1 fills at natural spacing.
    double SqueezedSpacing = 1.1;
    // Up to DenseSpacing where every note still keeps the room it needs:
    // bars of short notes, whose natural spacing is looser than they need.
    double DenseSpacing = 1.3;
    double LastBarSpacing = 1.2;
    uint8_t ViewMode = vmPageEditor;
    int32_t LineStartWidth = 0;
    int32_t ScoreBarCount = 0;
    int32_t FilledBarCount = 0;
    int32_t FirstStaffOffset = 0;   // vertical offset of the first print track

    // ---- Display options ----
    uint8_t SwingOn = 0;
    uint8_t NoteMin = 2;
    // The room for the staff names left of the first and of later lines
    // (units), as the page layout measured it; -1: the print section's.
    int32_t NameIndentFirst = -1, NameIndentNext = -1;
    // The end-grid unit kind handed to every bar note object: 0 the beat
    // unit, 1 an eighth, 3 a thirty-second, others a sixteenth.
    uint8_t NoteBest = 1;
    uint8_t Auft = 0;
    uint8_t Schluss = 0;
    double TextFactor = 2.0;
    // Chord texts: in the chord music font (setting 1726) and with the note
    // name H (setting 1727); the views copy both from the settings.
    bool ChordMusicFont = true;
    bool ChordShowH = true;
    int32_t FirstPaintBar = 1;
    // Bar numbers one less than the score's (an upbeat bar carries none).
    bool BarNumberShift = false;
    // The karaoke, chord and verse texts an editor has selected (drawn in
    // $FF0000); nil: none.
    std::function<bool(const TStrCounter &)> MarkedText;

    std::array<int32_t, 5> Colors{};
    // The screen reference surface: text is measured on it for a printer or
    // PDF page, so that a page breaks into the same lines as on screen.
    TWOX_Canvas *Canvas = nullptr;
    void SetCanvas(TWOX_Canvas *canvas) { Canvas = canvas; }
    const TScoreData *ScoreData() const { return Score; }

    // ---- Lookups shared by the parts ----
    TPrintTrackObject *PrintTrackOf(int staff) const;
    // The key of a staff at a song bar, for its key signature, its spelling
    // and its chord texts alike: the key list's key (DefaultKey without a
    // list) transposed by the print track's Transpose, spelt by its Enharm.
    uint8_t StaffKeyAtBar(const TPrintTrackObject &track, int32_t songBar) const;
    // The song's key at the bar (DefaultKey without a key list), and the
    // staff's key from it.
    uint8_t SongKeyAtBar(int32_t songBar) const;
    uint8_t StaffKey(const TPrintTrackObject &track, uint8_t songKey) const;
    // Chord texts of the staff at the song bar are spelt with sharps: the
    // staff's key uses sharps, or there is no key list.
    bool ChordSharpsAt(const TPrintTrackObject &track, int32_t songBar) const;
    // The display text of a chord symbol transposed by the semitones, spelt
    // after the song's first key (sharps or flats by sharpFlag, the chord
    // attribute's spelling choice of the arrangement) and formatted for the
    // chord font (fontCoding); an unparsable text is returned unchanged.
    std::string TransposedChordText(const std::string &text, const TAttributeList *attributes, int32_t semitones,
                                    bool fontCoding, bool sharpFlag, bool showH) const;
    // The voice lists of a staff: one (all voices) or, with several voices
    // shown, four (eight on a grand staff).
    std::vector<TVoiceList> VoiceListsOf(const TPrintTrackObject &track) const;
    // The same into lists, which keeps its room.
    void VoiceListsOf(const TPrintTrackObject &track, std::vector<TVoiceList> &lists) const;
    // A key shows on a drum staff when its map writes it.
    bool DrumNoteMapped(const TPrintTrackObject &track, uint8_t key) const;
    // The name of the staff's part when it starts in the bar ("Part" on the
    // band sheet where no part is).
    std::string PartNameAt(const TPrintTrackObject &track, const TBarInfoObject &bar) const;
    // The staff's bellows texts: the karaoke line it shows; nil for none.
    const TStrCounterColl *BellowsTexts(const TPrintTrackObject &track) const;
    // The one stretch rule of every line: modes 4 and 5 keep natural widths;
    // the last line of the score is stretched in mode 3 only with the print
    // section's Schlussl and where its bars take two thirds of the line at
    // their natural widths (naturalEnd; a short last line keeps the spacing
    // its notes need), in mode 0 only when it holds four bars or more; every
    // other line is stretched.
    bool LineIsStretched(bool reachesLastBar, int32_t barCount, int32_t naturalEnd = INT32_MAX) const;

private:
    mutable std::shared_ptr<TRenderContext> madeContext_;
};
