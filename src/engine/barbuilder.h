#pragma once
// The bar builder of the score engine: the events of each staff's track
// become, bar by bar and voice by voice, the notes, rests and tied pieces of
// the bar notes of a line, with the beat analysis, note values, stems,
// spelling and the space the bar's notes need. It keeps the key tables and
// chord records of the staves, and the notes that sound across the last bar
// it built.
#include "engine/barnotes.h"
#include "engine/linedrawing.h"
#include "engine/partnotes.h"
#include "engine/pitchspelling.h"
#include "engine/scoresetup.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <utility>
#include <tuple>
#include <unordered_map>
#include <vector>

class TBarCache;
class TBarInfoObject;
class TGraficCollection;
class TLayoutWorkers;
class TMidiCounter;
class TMidiCounterColl;
class TMidiMsg;
class TNoteItem;
class TPageLineObject;
class TPageLineTrackObject;
class TPart;
class TTrackHeader;
class TPrintTrackObject;
class TStrCounterColl;
class TWOX_Canvas;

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

// Numerators whose bars cannot be grouped in half-note and quarter-note
// triplets: 3, 5, 6, 7, 9 and 12, whatever the denominator.
bool IsCompoundMeter(int32_t numerator);

// The beat pass over one bar of a voice, writing the marks of its bar
// structure (reset by the caller before the bar). Positions are ticks from
// the bar start; triplet grids are the exact rational ones, so any
// resolution gives the marks of 96.
class TBeatAnalysis {
public:
    TBeatAnalysis(const TNoteValues &values, TBarStructObject &marks, const TBarInfoObject &bar,
                  uint16_t timeSignature, bool swing, bool drumStaff);
    const TNoteValues &Values() const { return values_; }

    // A note-on at position d (snapped to sixteenths unless on the
    // sixteenth-triplet grid) of a counter at counterTick from the part start;
    // nextOn: the position of the next note-on in the part after this
    // counter, or NoNext.
    void NoteOn(int32_t d, int32_t counterTick, int32_t nextOn);
    // A note-off at position w; its note-on at start with its length when
    // found; nextOn: the position of the next note-on after that start.
    void NoteOff(int32_t w, bool onFound, int32_t start, int32_t length, int32_t nextOn);
    // After the pass: compound meters turn a quarter-triplet bar into
    // eighth-triplet beats, and x/8 bars write eighth-triplet beats as
    // sixteenth figures.
    void FinishBar();

    int32_t BeatIndex(int32_t position) const;
    int32_t GroupIndex(int32_t position) const;

    static constexpr int32_t NoNext = INT32_MIN;

private:
    void SixteenthMarks(int32_t d, int32_t counterTick);
    void MarkBeatRange(uint32_t first, uint32_t other);
    void ClearBeatMark();
    // Groups 0 to g - 1 become quarter-triplet groups.
    void MarkGroupsBefore(int32_t g);
    int32_t GroupStart(int32_t g) const;
    int32_t GroupLength(int32_t g) const;
    int32_t BeatStart(int32_t b) const;
    // The fraction of (position + the lead) over a quarter triplet.
    double QuarterTripletFraction(int32_t position) const;

    const TNoteValues &values_;
    TBarStructObject &marks_;
    const TBarInfoObject &bar_;
    int32_t numerator_;
    int32_t denominator_;
    bool swing_;
    bool drum_;
    int32_t q_;   // ticks per quarter
    int32_t b_ = 0;
    int32_t g_ = 0;
};

// What the beat pass of a bar reads: the part's notes (ticks from its
// start), the bar's ticks, and which note-ons belong to the voice list.
struct TBeatPassInput {
    const TMidiCounterColl *Notes = nullptr;
    int32_t PartStart = 0;
    int32_t BarStart = 0;
    int32_t BarEnd = 0;
    // The voice filter, given a note-on (or a note-off without one); nil takes every note.
    std::function<bool(const TMidiMsg &)> Accept;
};

// Runs the analysis over every note-on and note-off of the bar, in time
// order, then finishes the bar.
void RunBeatPass(TBeatAnalysis &analysis, const TBeatPassInput &input);

// The key-accidental tables and the chord record of one staff.
struct TStaffState {
    int32_t Key = -1;   // the key the base table was built for by the bar builder
    TKeyAccidentals BaseKeys{};
    TKeyAccidentals WorkKeys{};
    TChordSlots Chord;
};

class TBarBuilder {
public:
    explicit TBarBuilder(TScoreSetup &setup);
    TBarBuilder(const TBarBuilder &) = delete;
    TBarBuilder &operator=(const TBarBuilder &) = delete;

    // The space a note needs, kept by a staff's build and added to the bar
    // in staff order afterwards.
    struct TSpaceNeed {
        int32_t Tick, NoteClass, LastTickOffset, Accidentals, SignKind, Extent, MarkFlag, TrailingMark;
    };
    // A staff's bar of a recorded build, with its space and the carries it
    // left, kept in its line record's lists.
    struct TRecordedBar {
        bool Recorded = false;
        bool Takeable = false;
        bool EnteredEmpty = false;
        bool EnteredUnknown = false;
        bool EnteredDistinct = false;
        bool ClearedBefore = true;
        bool Pattern = true;
        const TPart *Part = nullptr;   // the staff's part at the bar (nil: none)
        uint32_t SpaceFrom = 0, SpaceCount = 0;       // in the record's Space
        uint32_t CarriedFrom = 0, CarriedCount = 0;   // in the record's CarriedAfter, by voice list
    };
    // What a recorded build keeps of its staves' bars, by the line's staff
    // position, then bar index.
    struct TLineRecord {
        std::vector<std::vector<TRecordedBar>> Staves;
        // The carries the recorded build started with, by the line's staff
        // position and voice list.
        TCarriedVoices Carried;
        // The bars' space and carries, one after another as recorded: a
        // record used again records into the room of its lists (the carries
        // past CarriedUsed are left over from before, kept for their room).
        std::vector<TSpaceNeed> Space;
        std::vector<TCarriedVoice> CarriedAfter;
        size_t CarriedUsed = 0;

        std::span<const TSpaceNeed> SpaceOf(const TRecordedBar &bar) const
        {
            return std::span<const TSpaceNeed>(Space).subspan(bar.SpaceFrom, bar.SpaceCount);
        }
        std::span<const TCarriedVoice> CarriedOf(const TRecordedBar &bar) const
        {
            return std::span<const TCarriedVoice>(CarriedAfter).subspan(bar.CarriedFrom, bar.CarriedCount);
        }
        // Empties the lists, keeping their room.
        void ClearBars()
        {
            Space.clear();
            CarriedUsed = 0;
        }
        // Room for count more carries after those used; their first index.
        uint32_t AddCarries(size_t count)
        {
            const size_t from = CarriedUsed;
            CarriedUsed += count;
            if (CarriedAfter.size() < CarriedUsed)
                CarriedAfter.resize(std::max(CarriedUsed, 2 * CarriedAfter.size()));
            return uint32_t(from);
        }
    };
    // A part whose notes a change touched, over its song bars.
    struct TPartChange {
        const TPart *Part = nullptr;
        int32_t FromSongBar = 0, ToSongBar = 0;
    };

    // ---- Staff state ----
    // Fills the table for the staff's print track and the key, then copies it
    // into the staff's working table. The state grows to hold the staff.
    void BuildKeyAccidentals(TKeyAccidentals &table, int staff, int32_t key);
    // The same for the staff at the position showing the print track: a
    // line that hides staves shows other tracks at a position than the
    // score's list of print tracks holds there.
    void BuildKeyAccidentals(TKeyAccidentals &table, int staff, int32_t key, const TPrintTrackObject *track);
    // The staff's base table (the views hand it to BuildKeyAccidentals).
    TKeyAccidentals &BaseKeys(int staff) { return StaffState(staff).BaseKeys; }
    TKeyAccidentals &WorkKeys(int staff) { return StaffState(staff).WorkKeys; }
    TChordSlots &ChordSlots(int staff) { return StaffState(staff).Chord; }
    // Every staff's working table from its base table, every chord record empty.
    void ResetStaffState();
    // The number of staves the state is kept for: the print tracks of the
    // score data (at least one record).
    int StaffStateCount() const { return int(staves_.size()); }

    // The harmonica button of a pitch through the staff's layout. The row
    // and push/pull of the note's attribute for the arrangement are handed
    // in; when the lookup changes the row, or push/pull is set, both are
    // written back into the note (its attributes created when missing).
    // 255 = not playable.
    uint8_t NoteHarmonicaButton(const TPrintTrackObject &track, int pitch, int &marking, TMidiMsg *note);

    // Builds the score bars firstBar..lastBar of the line (bars without a bar
    // info on the line are skipped): every staff's voices, their stems, the
    // space the notes need and the staff's key state. Bars are built in order:
    // the notes sounding at a bar's end carry into the next one.
    void BuildBars(TWOX_Canvas *canvas, int32_t firstBar, TPageLineObject &line, int32_t lastBar);

    // A note whose start snaps onto the bar line and that sounds past it is
    // written from the bar line: the bar it starts in leaves it out, and the
    // next bar writes it when the previous bar holds nothing of it. At the
    // first bar of a line, where the previous bar is on another line, the
    // same snap is asked directly: a start at most a thirty-second early.
    bool StartsOnNextBarLine(int32_t start, int32_t end, int32_t barLine) const;

    // Where several bars of a line are built in one call, each staff's bars
    // are built on a thread of the workers (nil: all on the calling thread),
    // unless they are taken over from a first build; the bars come out the
    // same either way.
    void SetWorkers(TLayoutWorkers *workers) { workers_ = workers; }
    // Whether building several bars of a line in one call takes less time
    // than building them one by one: each staff's bars on a thread of the workers.
    bool BuildsSeveralBarsFaster() const;

    // The notes sounding where the last bar built for each staff voice list
    // ends: kept with a line's start state, so that building the line again
    // carries in what building the score in order carries.
    const TCarriedVoices &Carried() const { return carried_; }
    void SetCarried(const TCarriedVoices &carried) { carried_ = carried; }
    void SetCarried(TCarriedVoices &&carried) { carried_ = std::move(carried); }
    // The carry, leaving none.
    TCarriedVoices TakeCarried() { return std::exchange(carried_, {}); }
    // Whether no note of the part's notes sounds at the tick (from the
    // part's start): a bar that looks its carry up there takes none, as one
    // whose known carry holds no note.
    bool NothingSoundsAt(TMidiCounterColl &notes, int32_t tick);

    // A line that hides its empty staves is built twice: with every staff to
    // find its bars, then with the staves it shows. While recording, a build
    // keeps for each staff's bar built or taken over what a later build needs
    // to take the bar over (its space, the carries it leaves, how it was
    // entered): in the builder's own record (into nil), which the second
    // build takes from and which stays until recording there starts again,
    // or in the record given, such as the one a line keeps.
    void RecordStaffBars(bool record, TLineRecord *into = nullptr);
    // The builder's own record, handed out (recording stopped): a line built
    // once keeps it. The room given (a record no line keeps any more) takes
    // its place, so that the next build records into lists made before.
    TLineRecord TakeOwnRecord(TLineRecord room);
    // The second build takes over the bars of the first build's line first
    // (nil: builds every bar) where they come out the same: a staff's bar
    // built from what the first build built it from (the bar before taken
    // over too, or no note carried in, or at the line's first bar the notes
    // looked up in both), with the staff's key tables built alike, that no
    // bar after it changed but one built here again alike. The bars taken
    // leave first. The record is the builder's own unless given.
    //
    // With the changes given, the first build of a line built again after
    // them takes over the bars of the line it replaces (with that line's
    // record) the same way, from the same part where no change reaches
    // them: none near the bar, and one after it only behind an unchanged
    // note-on and past every note sounding on from the bar. A bar whose
    // marks the bar after it cleared is built again. A replaced line that
    // hid staves gives its first build (with its record) too: the staves
    // the line did not show are taken from there.
    void TakeStaffBarsFrom(TPageLineObject *first, TLineRecord *record = nullptr,
                           const std::vector<TPartChange> *changes = nullptr, TPageLineObject *firstBuild = nullptr,
                           TLineRecord *firstBuildRecord = nullptr);
    // While a cache is given (nil: none), a line's first build takes over
    // the staves' bars of the lines the cache holds, wherever those lines
    // started, where a bar comes out as building it here would make it: the
    // same part and carries in, and where notes are carried in, the same
    // place at the line's start or after the bar before taken from the same
    // line. The bars taken leave the cache's lines. With changes given (the
    // song changed in those parts since the cache's lines were built), the
    // bars they reach are built, and so is the first bar of a cached line:
    // the lines from the first one a fresh line starts with stay.
    void TakeStaffBarsFromCache(TBarCache *cache, const std::vector<TPartChange> *changes = nullptr);
    // While recording, a line's build by width keeps the bar it built past
    // the line's end (barIndex, the only bar cut off), to be taken over as
    // the next line's first bar where it comes out the same: no note carried
    // into it in either build, no pattern in either. Forgotten when the
    // next line starts elsewhere, and by ForgetBarAfterLine (the song may
    // change).
    void KeepBarAfterLine(TPageLineObject &line, int barIndex);
    void ForgetBarAfterLine();
    // The keys estimated for staves of a song without a key list are taken
    // from the tracks' notes again (only those of the tracks given, where
    // given): true when one of them changed, which spells every bar of its
    // staff anew; those tracks are added to movedTracks where given.
    // Forgetting them makes the next bars estimate them afresh.
    bool RefreshKeyEstimates(const std::vector<int32_t> *tracks, std::vector<int32_t> *movedTracks = nullptr);
    // Before RefreshKeyEstimates after a change that touched the track's
    // notes only from song tick from to before tick to (its parts where and
    // as long as they were): the track's onsets and what they share with
    // the other tracks are brought up to the notes in that stretch alone.
    // Otherwise (parts added, removed or moved) they are taken afresh.
    void TrackNotesChanged(int32_t trackNr, int32_t from, int32_t to);
    // The other tracks that play the track's line (a line group found from
    // the tracks' onsets), in track order.
    std::vector<int32_t> LinePartners(int32_t trackNr);
    void ForgetKeyEstimates()
    {
        keyEstimates_.clear();
        trackOnsets_.clear();
        lineGroups_ = {};
    }
    // How many staff bars were taken over so far.
    int64_t StaffBarsTakenOver() const { return takenOver_; }
    // How many staves' bars were built (not taken over).
    int64_t StaffBarsBuilt() const { return built_; }
    // Takes over what another builder of the same song learnt from its notes
    // (the part indexes, the key counts and estimates, the tracks' onsets
    // and line groups), for a layout of the unchanged song with other
    // settings; the other builder forgets them.
    void TakeSongTablesFrom(TBarBuilder &other);

    // While the part indexes are used, each part's notes are indexed once
    // and the bars ask that index instead of searching the part again for
    // every bar. The parts must not change while they are used, or their
    // indexes must be forgotten after the change; otherwise the parts are
    // searched directly.
    void UsePartIndexes(bool use);
    void ForgetPartIndexes()
    {
        indexes_.clear();
        partKeys_.clear();
    }
    // Brings the index of the part's notes up to them where they may have
    // changed from tick from to before tick to (part ticks), or forgets it.
    void UpdatePartIndex(const TMidiCounterColl *notes, int32_t from, int32_t to);
    // Uses the part indexes for its lifetime (unless already used).
    class TPass {
    public:
        explicit TPass(TBarBuilder &builder);
        TPass(const TPass &) = delete;
        TPass &operator=(const TPass &) = delete;
        ~TPass();

    private:
        TBarBuilder &builder_;
        bool outer_;
    };

private:
    // One staff's share of building a bar: what the calling thread looks up
    // before the staves are built, and the space the staff's notes need.
    struct TStaffBar {
        TPageLineTrackObject *Staff = nullptr;   // nil: a staff without a print track
        // The bar built, its time signature and whether it starts the line.
        TBarInfoObject *Bar = nullptr;
        uint16_t Signature = 1028;
        bool FirstOnLine = false;
        std::vector<TVoiceList> Lists;
        // The builder's carry of each voice list (set by the preparation).
        std::vector<TCarriedVoice *> Carries;
        const TPart *Part = nullptr;
        uint8_t Clef = 0;   // at the bar's start
        TBarClefs Clefs;
        // Set by the build rather than by the preparation when the staff's
        // bars are built one after another on one thread (BuildBarsByStaff):
        // the key table to build (-1: none) and the print track's transposition.
        bool Deferred = false;
        int32_t KeysFor = -1;
        int32_t AbsTrans = 0;
        // While recording: the carries the staff's build left after the bar,
        // by voice list.
        std::vector<TCarriedVoice> CarriedAfter;
        std::vector<TSpaceNeed> Space;
        // The notes starting in the bar that sound past its end, the same
        // for every voice list: found for the first list built.
        bool StartedKnown = false;
        std::vector<TCarriedVoice::TNote> Started;
        // How the voice lists started: each with a carry known to hold no
        // note, each with the notes looked up, and with no key carried in
        // twice in a list; whether one cleared a tie mark in the bar before.
        bool EnteredEmpty = true;
        bool EnteredUnknown = true;
        bool EnteredDistinct = true;
        bool ClearedBefore = false;
        bool Pattern = false;   // a voice list was written as a pattern

        // Back to a fresh record, its vectors keeping their room.
        void Reset();
    };
    // Right after the bar was built on the calling thread, or after a
    // staff's bars were built apart (Deferred: its carries kept in work).
    void RecordStaffBar(TStaffBar &work, int m, int barIndex);
    // Takes staff m's bar over from the recorded line; false: to be built.
    // Whether a change reaches the part's bar after the record of a bar
    // taken over from before.
    bool ChangeReaches(const TPart *part, int32_t songBar, const TLineRecord &record, const TRecordedBar &recorded,
                       const std::vector<TPartChange> &changes) const;
    // Whether one of the changes (nil: none) is to the part before the song bar.
    static bool ChangedBefore(const TPart *part, int32_t songBar, const std::vector<TPartChange> *changes);
    bool TakeStaffBar(TStaffBar &work, TPageLineTrackObject &staff, int m, int barIndex);
    // Takes staff m's bar over from the cache's lines; false: to be built.
    bool TakeCachedStaffBar(TStaffBar &work, TPageLineTrackObject &staff, int m, int barIndex);
    // Takes staff m's first bar of a line over from the bar kept after the line before.
    bool TakeBarAfterLine(TStaffBar &work, TPageLineTrackObject &staff, int m);
    // Moves bar `from` of every voice of source into staff as its bar barIndex, with the
    // carries and findings recorded when it was built; false (nothing moved): no whole bar there.
    bool MoveRecordedBar(TStaffBar &work, TPageLineTrackObject &source, int from, TPageLineTrackObject &staff,
                         int barIndex, const TLineRecord &record, const TRecordedBar &recorded);

    // Looks up and sets on the calling thread what building staff m of the
    // bar reads or adds to the builder's shared tables (parallel: all of it,
    // for builds on several threads). With deferred, the key table and the
    // print track's transposition are left to BuildStaffBar.
    void PrepareStaffBar(TStaffBar &work, TPageLineTrackObject &staff, int m, int barIndex, bool firstBar,
                         bool parallel, bool deferred = false);
    // Builds the voices of staff m in the bar: it writes only the staff, the
    // staff's state and carries, and its own TStaffBar.
    void BuildStaffBar(TStaffBar &work, int m, int barIndex, int32_t scoreBar);
    // Whether the staves of the bar may be built on several threads: no two
    // show one print track, and the score's last bar is not shortened.
    bool StavesApart(const TPageLineObject &line, int32_t scoreBar) const;
    // The bar info of the line's score bar and its index (-1: none).
    static int BarIndexOf(const TPageLineObject &line, int32_t scoreBar);
    // Sets the build cursor to the bar and empties its entries.
    void BeginBar(TPageLineObject &line, TBarInfoObject &bar, int barIndex);
    // Adds the space a staff's notes need to the bar, and its track's symbols'.
    void AddStaffSpace(const TStaffBar &staffBar, TBarInfoObject &bar, int32_t scoreBar);
    // Whether a staff's own symbols set bar settings in the bars: those
    // decide what the staves after it show, so its staves are built in order.
    static bool StaffSettingsIn(const TPageLineObject &line, int32_t firstBar, int32_t lastBar);
    // Once the staves' space is added: the bar's entry widths, its texts and
    // the song's symbols.
    void FinishBar(TWOX_Canvas *canvas, TPageLineObject &line, TBarInfoObject &bar, int32_t scoreBar,
                   int32_t firstBar);
    // Builds bars firstBar..lastBar with each staff's bars on one thread, the
    // staves on the workers' threads: as the bars are built one after another.
    void BuildBarsByStaff(TWOX_Canvas *canvas, int32_t firstBar, TPageLineObject &line, int32_t lastBar);
    // part: the staff track's part at the bar (nil: none).
    void BuildVoiceBar(TPageLineTrackObject &staff, int staffIndex, int barIndex, const TVoiceList &voice,
                       int32_t scoreBar, TStaffBar &work);
    // The notation key of a sounding key on the staff (254 leaves the note
    // out) and its head.
    uint8_t MappedKey(const TPrintTrackObject &track, uint8_t key, TMidiMsg *note, uint8_t &head);
    bool FindPatternSymbol(const TPrintTrackObject &track, const TBarInfoObject &bar, int barIndex,
                           uint8_t &code) const;
    void FeedBarEvents(TBarNotes &bar, const TPrintTrackObject &track, TMidiCounter &counter,
                       const TVoiceList &voice, int32_t partStart);
    // Closes the open hits of a drum voice struck at start (a song tick in
    // the bar) at the voice's next hit, from the part tick from on, or at
    // the end of their beat, whichever comes first.
    void EndDrumHits(TBarNotes &bar, const TPrintTrackObject &track, int32_t from, int32_t start,
                     const TVoiceList &voice, int32_t partStart);
    // True when it cleared a tie mark in the bar before.
    bool CarryNotesIn(TBarNotes &bar, TPageLineTrackObject &staff, int staffIndex, int barIndex,
                      const TVoiceList &voice, int32_t partStart);
    void CarryNotesOut(TBarNotes &bar, const TPrintTrackObject &track, int staffIndex, const TVoiceList &voice,
                       int32_t partStart);
    void SpellBarChords(TBarNotes &bar, const TPrintTrackObject &track, int staffIndex, int32_t songBar,
                        bool firstOnLine);
    // Where the song has no key list (one entry, C): the key the track's
    // notes suggest, written as the staff writes keys; -1 to spell in the
    // staff's key.
    int32_t EstimatedSpellingKey(const TPrintTrackObject &track);
    struct TKeyEstimate;
    TKeyEstimate EstimateTrackKey(int32_t trackNr, const TTrackHeader &header);
    // The note-ons of a part by pitch class: kept for an indexed part and
    // brought up to a change with its index, counted afresh for the others.
    using TKeyCounts = std::array<int64_t, 12>;
    TKeyCounts PartKeyCounts(const TMidiCounterColl &notes);
    void RecordNoteSpace(TBarNotes &bar, std::vector<TSpaceNeed> &space, uint8_t staffType) const;
    void ApplySymbolSpacing(TGraficCollection &list, int32_t tickOffset, bool firstScoreBar);
    // Whether the list's symbols stand in tick order, found once for a
    // build of bars (kept for the lists of the calling thread's build).
    bool SortedByTick(const TGraficCollection &list);
    std::unordered_map<const TGraficCollection *, std::pair<int, bool>> sortedLists_;
    const TPageLineObject *sortedFor_ = nullptr;   // the line whose build they were found for
    // Text widths under the bar's notes: a staff's verse n (kind 50, 53 on a
    // Brindo staff) and the song's karaoke texts (kind 50).
    void MeasureVerses(TWOX_Canvas &canvas, const TStrCounterColl &verses, int32_t partStart, int32_t verse,
                       char kind);
    void MeasureSongTexts(TWOX_Canvas &canvas, const TStrCounterColl &texts, char kind,
                          const TPrintTrackObject *chordTrack);
    void MeasureBarTexts(TWOX_Canvas *canvas, TPageLineObject &line);
    // The first note-on at or after the part tick, as ticks after it; -1 none.
    static int32_t NextOnsetAfter(const TMidiCounterColl &notes, int32_t partTick);
    // The next note-on after a bar line (song tick) that a note carried over
    // it is measured against, as ticks after it (-1 none): on a staff of
    // voices the voice's own, else the part's.
    int32_t TieOnsetAfter(const TNoteCounterColl &partNotes, int32_t partStart, const TPrintTrackObject &track,
                          const TVoiceList &voice, int32_t barLine) const;
    // The first note-on of the voice list from one tick to before another
    // (song ticks); INT32_MAX for none.
    int32_t NextVoiceOnset(const TNoteCounterColl &partNotes, int32_t partStart, const TPrintTrackObject &track,
                           const TVoiceList &voice, int32_t from, int32_t to) const;
    // Whether a note from start to end only rings on over a later note the
    // voice strikes at the bar line: no other note of the voice starts before its end (a
    // sixteenth's allowance).
    bool RungOverBarLine(const TNoteCounterColl &partNotes, int32_t partStart, const TPrintTrackObject &track,
                         const TVoiceList &voice, int32_t barLine, int32_t start, int32_t end) const;

    TStaffState &StaffState(int staff);
    // The part's searches, through its index while a pass lasts.
    void NotesSoundingAt(TMidiCounterColl &notes, int32_t tick, std::vector<TCarriedVoice::TNote> &out);
    TMidiMsg *NoteStartingAt(TMidiCounterColl &notes, int32_t tick, uint8_t key, int32_t &offTick);
    const TPartNoteIndex *IndexOf(TMidiCounterColl &notes);

    TScoreSetup &setup_;
    // The notes a take-over looks up at a bar line, kept with their room.
    std::vector<TCarriedVoice::TNote> soundingScratch_;
    // The estimated keys by track number, with the note count they were made from.
    struct TKeyEstimate {
        const void *Song = nullptr;
        int64_t Notes = -1;
        int32_t Key = -1;
        std::vector<int32_t> With;   // the tracks playing its line, whose notes it counts too
    };
    std::map<int32_t, TKeyEstimate> keyEstimates_;
    // The note-ons of each track as tick and pitch class, with the note
    // count they were taken from: what a doubled line shares.
    struct TTrackOnsets {
        const void *Song = nullptr;
        int64_t Notes = -1;
        std::vector<int64_t> Onsets;
        // The parts they were taken from: their notes and where they stood.
        std::vector<std::tuple<const void *, int32_t, int32_t>> Parts;
        // Brought up to a change in place: RefreshKeyEstimates keeps them.
        bool Updated = false;
    };
    std::map<int32_t, TTrackOnsets> trackOnsets_;
    const std::vector<int64_t> &TrackOnsets(int32_t trackNr, const TTrackHeader &header, int64_t notes);
    // The tracks that play one line, joined through the lines they share:
    // a group number per track (0 none), with the note counts they were
    // found from, and whether two tracks play one line by pair (a below b:
    // a * (TrackCount + 1) + b; -1 not compared yet), kept for the pairs of
    // tracks whose notes did not change.
    struct TLineGroups {
        const void *Song = nullptr;
        std::vector<int64_t> Notes;
        std::vector<int32_t> Group;
        std::vector<int8_t> Plays;
        // The onsets a pair shares (-1 not counted), kept with Plays, and
        // whether a pair changed in place since the groups were found.
        std::vector<int64_t> Shared;
        bool Regroup = false;
    };
    TLineGroups lineGroups_;
    // The track's onsets and its pairs are taken afresh at the next look.
    void ForgetTrackOnsets(int32_t trackNr);

    // ---- Build cursor ----
    TPageLineObject *CurrentLine = nullptr;
    int CurrentStaff = -1;
    TBarInfoObject *CurrentBar = nullptr;
    uint8_t BarPosition = bpMiddle;
    uint16_t TimeSignature = 1028;

    std::vector<TStaffState> staves_;
    // The staves' records of the bar being built one after another, kept
    // with their room from bar to bar.
    std::vector<TStaffBar> barWork_;
    // The notes sounding where the last bar built for a staff voice list
    // ends, by staff index and voice list.
    TCarriedVoices carried_;
    bool inPass_ = false;
    std::map<const TMidiCounterColl *, std::unique_ptr<TPartNoteIndex>> indexes_;
    // The key counts of the indexed parts, by blocks of part ticks and in all.
    struct TPartKeys {
        std::vector<std::array<int32_t, 12>> Blocks;
        TKeyCounts Total{};
    };
    std::map<const TMidiCounterColl *, TPartKeys> partKeys_;
    // Counts the note-ons of the blocks first..last again; false when a
    // counter lies before the part's start (such parts are not kept).
    static bool CountKeyBlocks(const TMidiCounterColl &notes, TPartKeys &keys, size_t first, size_t last);
    TLayoutWorkers *workers_ = nullptr;
    TLineRecord own_;                       // the first build's
    // The most space needs and carries a line's record held: a record
    // recorded into takes that room at once.
    size_t spaceRoom_ = 0, carriesRoom_ = 0;
    TLineRecord *recordInto_ = nullptr;     // nil: not recording
    TPageLineObject *takeFrom_ = nullptr;
    TLineRecord *takeRecord_ = nullptr;
    // A replaced line's first build, for the staves takeFrom_ does not show.
    TPageLineObject *takeFirstBuild_ = nullptr;
    TLineRecord *takeFirstBuildRecord_ = nullptr;
    const std::vector<TPartChange> *changes_ = nullptr;
    int64_t takenOver_ = 0;
    int64_t built_ = 0;
    // The staff by print track (-1: none or more than one) of takeFrom_,
    // else of takeFirstBuild_ (InFirstBuild).
    struct TTakenStaff {
        const TPrintTrackObject *Track = nullptr;
        int Staff = -1;
        bool InFirstBuild = false;
    };
    std::vector<TTakenStaff> takenStaves_;
    // By staff of the line built again: the last bar index taken over.
    std::vector<int> lastTaken_;
    TBarCache *cache_ = nullptr;
    const std::vector<TPartChange> *cacheChanges_ = nullptr;
    // By staff of the line being built: the cache's line and bar index of
    // the last bar taken from it, and its index here.
    struct TCacheTaken {
        const void *Line = nullptr;
        int From = -1, Index = -1;
    };
    std::vector<TCacheTaken> cacheTaken_;
    // The bar kept after a line's end, by print track.
    struct TKeptBar {
        const TPrintTrackObject *Track = nullptr;
        std::vector<std::unique_ptr<TBarNoteObject>> Notes;   // by voice list
        std::vector<std::unique_ptr<TWoxObject>> Structs;
        std::vector<TSpaceNeed> Space;
        std::vector<TCarriedVoice> CarriedAfter;
    };
    int32_t keptScoreBar_ = 0;   // 0: none kept
    std::vector<TKeptBar> kept_;
};
