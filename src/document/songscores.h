#pragma once
// How a song builds its default score arrangement and its working score from
// its tracks, hands print settings back to the track headers, prints a
// chord sheet for the Brindo service, and the operations on its chord and
// lyric texts: transposing chords, attaching grips, lyrics as running text.
#include "document/arrangement.h"
#include "layout/printtrack.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class TAttributeList;
struct TGripGrid;
class TLayoutPresetFile;
class TMidiMsg;
class TPart;
class TStrCounterColl;
class TTapeSong;
class TTonartListe;
class TTrackHeader;
struct TPrintInfos;

// The default print offsets and the lyric, chord and verse switches of a
// new print track.
struct TSongScoreDefaults {
    int32_t yFirst = 85, yNext = 140, ySec = 160, yText = 100, yChord = 25;
    bool Lyrics = true, Chords = true, Strophen = false;
    // The presets whose standard layout a new score takes; none keeps the
    // settings defaults.
    TLayoutPresetFile *Presets = nullptr;
    static TSongScoreDefaults FromPrintInfos(const TPrintInfos &infos);
};

// Appends a print track for the track (1..64) to the score's main print
// section and gives every line info an entry for it.
TPrintTrackObject &AddPrintTrack(TScoreData &score, const TTrackHeader &track, uint8_t keyType, int32_t yFirst,
                                 int32_t yChord, int32_t yText, int32_t ySec, int32_t yNext, bool brindoSong,
                                 const TSongScoreDefaults &defaults);

// The notes an arrangement build gives voices. By default their attributes
// are kept, so that the notes get them back (Restore). With lent part lists
// (a copy of a song's track headers that reads the song's own parts, which
// must stay as they are), a track's parts are copied before the first of
// its notes changes, and the build changes the copy's notes.
class TKeptNoteAttributes {
public:
    TKeptNoteAttributes() = default;
    // lent[t - 1]: track t of the song built on reads parts it must not
    // change; set false when the track gets its own copy.
    explicit TKeptNoteAttributes(std::array<bool, 64> &lent);
    TKeptNoteAttributes(const TKeptNoteAttributes &) = delete;
    TKeptNoteAttributes &operator=(const TKeptNoteAttributes &) = delete;
    ~TKeptNoteAttributes();
    // The track of the song built on whose notes the build goes on to.
    void EnterTrack(TTrackHeader &track);
    // Before a note of the entered track changes its attributes: the note to
    // change (the note itself, or its copy's).
    TMidiMsg &Keep(TMidiMsg &note);
    // Before the entered track's parts change otherwise (a part added).
    void BeforePartsChange();
    // The note that stands for the given one since the track's parts were
    // copied (else the note itself).
    TMidiMsg *Current(TMidiMsg *note) const;
    // Every note kept gets its own attributes back, the last kept first.
    void Restore() noexcept;

private:
    void CopyLentParts();

    std::vector<std::pair<TMidiMsg *, std::unique_ptr<TAttributeList>>> kept_;
    std::array<bool, 64> *lent_ = nullptr;
    TTrackHeader *track_ = nullptr;
    std::unordered_map<const TMidiMsg *, TMidiMsg *> copies_;
};

// Staff type and offsets from the part's notes; false without notes. A
// track keeps a grand staff it has; otherwise it gets one only where its
// notes sound more than an octave and a fifth apart at a tenth of its
// note-ons or more (two hands; never for a guitar, bass or solo string),
// split at middle C. Any other track gets one staff with the clef that
// needs the fewest ledger lines: treble, bass, treble an octave down for a
// guitar or tenor, alto for a viola. kept, when given, keeps the attributes
// of the notes a split gives voices.
bool StaffFromNoteRange(TTrackHeader &track, const TPart &part, int32_t &yNext, int32_t &yFirst,
                        TKeptNoteAttributes *kept = nullptr);
// Which hand of a keyboard a track's name says it plays: 1 the upper staff
// (right hand, upper manual, an accordion's melody), 2 the lower one (left
// hand, lower manual, an accordion's bass), 0 neither.
int KeyboardHandOf(const TTrackHeader &track, bool accordion);
// Whether two tracks are one keyboard's two hands, the upper one's first:
// one keyboard program (an accordion's bass may have its own), no name of
// another instrument, and names that say right and left hand, or no names,
// no third unnamed track on the program, and (byNotes) the upper one's
// notes above the lower one's about middle C.
bool AreKeyboardHands(const TTapeSong &song, const TTrackHeader &upper, const TTrackHeader &lower, bool byNotes);
// The instrument family a track's name says it belongs to, for the bracket
// of a large score: 1 strings, 2 voices, 3 brass, 4 woodwinds, 0 none. The
// name decides (it is stored; an unnamed track is named after its program),
// but a voice program (choir aahs, voice oohs, synth voice) makes a voice of
// a track no other family names, and alto, tenor, bass and baritone are
// voices where the track carries words of its own.
int InstrumentFamilyOf(const TTrackHeader &track);
// Clef changes where the notes of a one-clef staff (treble or bass) move for
// a stretch of bars: each stretch of four bars or more in the clef with the
// fewest ledger lines, written as clef symbols at its first bar (the
// staff's type stays the clef of its whole range).
void AddStretchClefChanges(const TTapeSong &song, TTrackHeader &track, TPrintTrackObject &printTrack);

// Gives each note of the track the voice (arrangement 0) that keeps its
// value on its staff: a chord that still sounds, by more than a sixteenth,
// when later notes start goes to another voice than they do, the upper line
// taking the lower voice number (voices 0-3 on the upper staff, 4-7 on the
// lower staff of a split track). Notes starting within half a sixteenth of
// each other with about one length are one chord. True when a staff uses
// more than one voice; a track whose notes have other voices already is
// left alone (false). On a guitar-like staff a held melody over an
// accompaniment takes voice 0, the accompaniment voice 1 with the basses held
// under an arpeggio, and the notes struck over such a bass voice 2. kept,
// when given, keeps the notes' attributes first.
bool AssignHeldVoices(TTrackHeader &track, int32_t sixteenth, TKeptNoteAttributes *kept = nullptr);

// The bar that holds the song's last note-off (one up to a sixteenth after a
// bar line counts to the bar before, never before the last note-on's bar);
// 0 for a song without notes.
int32_t LastSoundingBar(const TTapeSong &song);

// Builds the default arrangement "Arrange" from the song's tracks (a chord
// sheet for a Brindo song), appends it to the list and returns its score.
// fileName: the song file, whose name without folder and extension becomes
// the first title. kept, when given, keeps the attributes of the notes the
// build gives voices.
TScoreData &BuildDefaultArrangement(TTapeSong &song, TRegisterCollection &arrangements, const std::string &fileName,
                                    const TSongScoreDefaults &defaults, TKeptNoteAttributes *kept = nullptr);
// Whether BuildDefaultArrangement changes nothing of the song's parts but
// note attributes: not so for a song whose arrangement would print no track
// (it gets a part to write into) nor for a Brindo song (lyrics from chords).
bool BuildKeepsParts(const TTapeSong &song);

// Range mode: every ChordList entry with from <= tick < to is transposed
// within the key in force at its bar. Otherwise every DisplayChordList entry
// is transposed, spelt for the key at its bar moved by the semitones. Entries
// whose chord name is empty or does not parse are left alone; a grip suffix
// is dropped.
void TransposeChords(TTapeSong &song, int32_t semitones, int32_t from, bool showH, bool rangeMode, int32_t to);
// Every DisplayChordList entry moved by a row of the chord lane's shift:
// rows 0..6 are as many semitones, 7 the tritone spelt the other way ("6+"),
// 8..12 seven to eleven semitones.
void TransposeDisplayChords(TTapeSong &song, int32_t row, bool showH);
// The same on a copy of the song's chords that a view shows.
void TransposeDisplayChords(const TTapeSong &song, TStrCounterColl &chords, int32_t row, bool showH);

// The grip library file: the ukulele file when useUkulele, else the guitar
// file; a missing file falls back to defaultGuitarFile; empty when that is
// missing too.
std::string GripLibraryFile(const std::string &guitarFile, const std::string &ukuleleFile, bool useUkulele,
                            const std::string &defaultGuitarFile);

// Every parsable chord text becomes name + "@" + the grip code of the best
// grip of the grid for it.
void AttachChordGrips(TStrCounterColl &chords, const TGripGrid &grid, bool showH);
// The same on the song's chord list with the grip library the settings
// choose (guitar or ukulele, falling back to the data folder's guitar
// file); false, nothing changed, when there is no grip file. A file that
// cannot be read throws EReadError and leaves the chords as they were.
bool AttachChordGrips(TTapeSong &song, bool showH);

// The tracks' pending flags (editing sets one on a track whose notes should
// be added to the score), index 0 for track 1.
using TPendingTracks = std::array<bool, 64>;

// True when one of tracks 2..64 is pending and not printed in arrangement 0;
// false when arrangement 0 is missing or no score arrangement.
bool AnyPendingUnprinted(const TRegisterCollection &arrangements, const TPendingTracks &pending);
// Clears the flag of every track not printed in arrangement 0 (nothing
// without a score arrangement 0).
void ClearPendingUnprinted(const TRegisterCollection &arrangements, TPendingTracks &pending);

// Copies the working score's print tracks into the track headers; every
// other track leaves the main score. lineEditor takes the line-editor
// offsets instead of the current ones. A print track of a track number
// outside 1..64 throws ERangeError.
void ApplyScoreTrackSettings(const TScoreData &workScore, TTapeSong &song, bool lineEditor);

// The same for one track, a track header or a writer's copy of one.
void ApplyScoreTrackSettings(const TScoreData &workScore, TTrackHeader &track, bool lineEditor);

// Sets BrindoSong when a meta text contains "Brindo" in any case.
void DetectBrindoSong(TTapeSong &song);

// Adds the pending tracks of 2..64 not yet printed to arrangement 0 (their
// flags cleared) and extends its bars to their last parts; nullptr when the
// song has no score arrangement 0.
TScoreData *UpdateArrangementZero(TTapeSong &song, TRegisterCollection &arrangements, TPendingTracks &pending,
                                  const TSongScoreDefaults &defaults);

// ---- The same on the song's own arrangements, working score and pending flags ----

// Arrangement (workingScore false): arrangement 0 updated with the pending
// tracks, or the default arrangement built and appended when the song has
// none; nullptr when arrangement 0 is no score. Working score: WorkScore,
// built from the tracks (or their "$TS:" list) when missing. A "$TS:" item
// that is no number throws EConvertError, one outside 1..64 ERangeError.
TScoreData *BuildScoreData(TTapeSong &song, bool workingScore, const TSongScoreDefaults &defaults);
bool AnyPendingUnprinted(const TTapeSong &song);
void ClearPendingUnprinted(TTapeSong &song);
// Nothing without a working score.
void ApplyScoreTrackSettings(TTapeSong &song, bool lineEditor);
TScoreData *UpdateArrangementZero(TTapeSong &song, const TSongScoreDefaults &defaults);

// ---- Chord sheets for the Brindo service ----

// The web address the Brindo layout prints in its footer.
extern const char *const BrindoServiceAddress;
// Arrangement 0's print track of the track becomes a chord-sheet staff (the
// Brindo note map) and the chords played on MIDI channel index 1 become
// lyric texts of the track's parts. Nothing without the map (in
// NoteMapLibrary), the print track or a source track.
void BrindoChordTexts(TTapeSong &song, int trackNr);
// The same on the given score's print track.
void BrindoChordTexts(TTapeSong &song, TScoreData &score, int trackNr);
// Landscape page and the fonts, sizes and footer of a chord sheet.
void BrindoLayout(TScoreData &score);

// ---- Lyrics as running text ----

struct TLyricMemo {
    std::vector<std::string> Lines;
};
// oneLine: every entry's text before "@" and a blank on one line, each
// entry's Pos set to the character position it starts at. Otherwise an
// entry starting with a carriage return ends a line, the others are joined
// with their syllable dash normalised.
TLyricMemo LyricsToMemo(TStrCounterColl &list, bool oneLine);
