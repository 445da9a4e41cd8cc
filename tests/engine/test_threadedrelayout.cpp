// Pages laid out with the layout threads, where each staff's bars of a line
// are built on a thread of their own and a line refilled after a change is
// first built with the bars it had, give the pages of one thread: real files
// at 96 and 480 ticks a quarter, laid out whole and again after edits that
// keep, shorten and lengthen the lines. The same files and edits show that
// the lines come out the same when staves' bars built once are taken over
// rather than built again.
#include "document/files/songfile.h"
#include "document/midifiles/smfimport.h"
#include "document/song.h"
#include "engine/partnotes.h"
#include "engine/scorepages.h"
#include "layout/barranges.h"
#include "layout/pagelines.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/events/collections.h"
#include "song/maps/timesigmap.h"
#include "support/fixedmetrics.h"
#include "support/pagespictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using TThreadedScore = TLaidOutScore;

// The file read at the resolution once, as the lines of the song's text
// form: reading them again costs far less than the import.
const std::vector<std::string> &ThreadedSongLines(const std::string &name, int32_t ppq)
{
    static std::map<std::pair<std::string, int32_t>, std::vector<std::string>> read;
    std::vector<std::string> &lines = read[{name, ppq}];
    if (lines.empty()) {
        const std::string path = std::string(SONAVIA_TEST_DATA) + "/../../scores/data/" + name;
        TTapeSong song(path);
        TSmfImport reader(song, TSmfImportOptions{}, nullptr);
        if (!reader.ImportFile(path).Ok())
            throw std::runtime_error("cannot read " + name);
        song.EnsureScoreData();
        if (!song.GetScoreData(0))
            throw std::runtime_error("cannot read " + name);
        int lost = 0;
        song.ChangeResolution(ppq, lost);
        WriteText(song, lines);
    }
    return lines;
}

// The file's first bars on paper half as wide and high (more lines and
// pages), with key changes within lines where asked.
std::unique_ptr<TThreadedScore> ThreadedScore(const std::string &name, int32_t ppq, int32_t bars, bool keyChanges,
                                              int threads, bool takeOver = true)
{
    auto s = std::make_unique<TThreadedScore>();
    s->Song = std::make_unique<TTapeSong>(name);
    ReadSongTextLines(*s->Song, ThreadedSongLines(name, ppq), s->Song->SongName);
    s->Song->EnsureScoreData();
    if (!(s->Score = s->Song->GetScoreData(0)))
        throw std::runtime_error(name + " has no score");
    if (keyChanges)
        for (const auto &[bar, key] : {std::pair<int32_t, uint8_t>{4, 5}, {8, 4}, {13, 3}})
            s->Song->TuneList.SetKeyAtBar(bar, s->Song->TaktArtList.BarToTick(bar), key);
    s->Score->FieldList->SetSingleRange(0, bars);
    s->Score->PWith /= 2;
    s->Score->PHeight /= 2;
    s->Pages = std::make_unique<TScorePages>(*s->Song, *s->Score, 96, s->Measure, nullptr, TScorePages::TFill::Whole);
    s->Pages->SetLayoutThreads(threads);
    s->Pages->SetStaffBarTakeOver(takeOver);
    s->Pages->Relayout(1, bars);   // laid out whole with the threads
    return s;
}

struct TThreadedNote {
    int32_t Tick, Off;   // part ticks
    uint8_t Key;
};

// Calls edit with the notes of each part that start in song bars first..last
// (where bars gives them, the part's own bars instead: false leaves the part).
using TPartBars = std::function<bool(int32_t track, int32_t part, int32_t &first, int32_t &last)>;
void ForNotesIn(TTapeSong &song, int32_t first, int32_t last,
                const std::function<void(TNoteCounterColl &, const std::vector<TThreadedNote> &)> &edit,
                const TPartBars &bars = nullptr)
{
    for (int t = 1; t <= TTapeSong::TrackCount; ++t) {
        TTrackHeader *header = song.Track(t);
        for (int p = 0; header && header->Parts && p < header->Parts->Count(); ++p) {
            if (bars && !bars(t, p, first, last))
                continue;
            const int32_t from = song.TaktArtList.BarToTick(first), to = song.TaktArtList.BarToTick(last + 1);
            TPart &part = *header->Parts->Part(p);
            TNoteCounterColl &notes = *part.Notes;
            std::vector<TThreadedNote> found;
            for (int c = notes.LowerBound(from - part.PartStart); c < notes.Count(); ++c) {
                const TMidiCounter &counter = *notes.Counter(c);
                if (counter.Tick + part.PartStart >= to)
                    break;
                for (int m = 0; m < counter.Msgs.Count(); ++m) {
                    const TMidiMsg &on = *counter.Msgs.Msg(m);
                    int32_t off = 0;
                    if (on.EffectiveStatus() == 0x90 && on.Data2 > 0 &&
                        NoteStartingIn(notes, counter.Tick, on.Data1, off))
                        found.push_back({counter.Tick, off, on.Data1});
                }
            }
            edit(notes, found);
        }
    }
}

void PlaceThreadedNote(TNoteCounterColl &notes, int32_t tick, int32_t off, uint8_t key)
{
    TMidiMsg *onMsg = nullptr, *offMsg = nullptr;
    notes.PlaceNote(tick, off, 0x90, key, 90, 0, 0, 0, onMsg, offMsg, false, nullptr, nullptr);
}

// Every note starting in the bars a semitone up, its messages kept: the
// lines keep their bars.
void RaiseNotesIn(TTapeSong &song, int32_t first, int32_t last, const TPartBars &bars)
{
    ForNotesIn(song, first, last, [](TNoteCounterColl &notes, const std::vector<TThreadedNote> &found) {
        for (const TThreadedNote &note : found) {
            TMidiCounter *on = nullptr, *off = nullptr;
            int index = 0;
            if (note.Key >= 126 || notes.FindTick(note.Tick, on, index) != tsrAtTick ||
                notes.FindTick(note.Off, off, index) != tsrAtTick)
                continue;
            const auto raise = [&](TMidiCounter &counter, uint8_t status) {
                for (int m = 0; m < counter.Msgs.Count(); ++m)
                    if (TMidiMsg &msg = *counter.Msgs.Msg(m); msg.EffectiveStatus() == status && msg.Data1 == note.Key) {
                        msg.Data1 += 1;
                        return;
                    }
            };
            raise(*off, 0x80);
            raise(*on, 0x90);
        }
    }, bars);
}

void RaiseNotes(TTapeSong &song, int32_t first, int32_t last)
{
    RaiseNotesIn(song, first, last, nullptr);
}

// Every note starting in the bars taken away: the bars narrow, more join a line.
void DropNotes(TTapeSong &song, int32_t first, int32_t last)
{
    ForNotesIn(song, first, last, [](TNoteCounterColl &notes, const std::vector<TThreadedNote> &found) {
        for (const TThreadedNote &note : found)
            notes.DeleteNoteAt(note.Tick, note.Key);
    });
}

// Every note starting in the bars cut into thirty-seconds: the bars widen,
// fewer stay on a line.
void SplitNotes(TTapeSong &song, int32_t first, int32_t last)
{
    const int32_t piece = std::max(1, song.ppQTickerRes / 8);
    ForNotesIn(song, first, last, [&](TNoteCounterColl &notes, const std::vector<TThreadedNote> &found) {
        for (const TThreadedNote &note : found)
            notes.DeleteNoteAt(note.Tick, note.Key);
        for (const TThreadedNote &note : found)
            for (int32_t at = note.Tick; at + piece <= note.Off; at += piece)
                PlaceThreadedNote(notes, at, at + piece, note.Key);
    });
}

// The edits a relayout follows, on bars of the file's first ones.
struct TRelayoutEdit {
    const char *Name;
    void (*Apply)(TTapeSong &, int32_t, int32_t);
    int32_t First, Last;
    bool ToEnd;         // notes taken away or made anew change the bars their old notes sounded into too
    bool MovesBreaks;   // the lines surely take other bars after it
};

const std::vector<TRelayoutEdit> &RelayoutEdits()
{
    static const std::vector<TRelayoutEdit> edits = {
        {"raise", RaiseNotes, 3, 9, false, false},
        {"drop", DropNotes, 4, 7, true, true},
        {"split", SplitNotes, 2, 5, true, true},
    };
    return edits;
}

TEST(ThreadedRelayout, GivesThePagesOfOneThreadAfterEdits)
{
    struct TFile {
        const char *Name;
        int32_t Bars;
        bool KeyChanges;
    };
    const std::vector<TFile> files = {{"concerto_for_orchestra_1.mid", 16, true}, {"chamber_septet.mid", 20, false}};
    for (const TFile &file : files)
        for (const int32_t ppq : {96, 480}) {
            // Every edit starts from the same pages: the pages laid out whole
            // by one thread and by three are compared once.
            std::string whole;
            bool threadsCompared = false;
            for (const TRelayoutEdit &edit : RelayoutEdits()) {
                SCOPED_TRACE(std::string(file.Name) + " at " + std::to_string(ppq) + ", " + edit.Name);
                std::string edited;
                for (const int threads : {1, 3}) {
                    SCOPED_TRACE("threads " + std::to_string(threads));
                    auto score = ThreadedScore(file.Name, ppq, file.Bars, file.KeyChanges, threads);
                    if (whole.empty())
                        whole = PagesPictures(*score->Pages);
                    else if (threads != 1 && !threadsCompared) {
                        EXPECT_EQ(PagesPictures(*score->Pages), whole);
                        threadsCompared = true;
                    }
                    const std::string summary = score->Pages->Summary();
                    edit.Apply(*score->Song, edit.First, edit.Last);
                    score->Pages->Relayout(edit.First, edit.ToEnd ? file.Bars : edit.Last);
                    score->Pages->LayOutMore(INT_MAX);
                    const std::string after = PagesPictures(*score->Pages);
                    if (threads == 1) {
                        ASSERT_GE(score->Pages->PageCount(), 2) << summary;
                        ASSERT_NE(after, whole);
                        if (edit.MovesBreaks)
                            EXPECT_NE(score->Pages->Summary(), summary);
                        edited = after;
                        continue;
                    }
                    EXPECT_EQ(after, edited);
                }
            }
        }
}

}  // namespace

namespace {

// A line that hides its empty staves is built twice, and a line filled by
// width builds the next line's first bar; taking over the staves' bars built
// once where they come out the same gives the pages of building them all
// again, laid out whole and after the edits.
TEST(StaffBarTakeOver, TakingOverBarsBuiltOnceGivesThePagesOfBuildingThemAgain)
{
    struct TFile {
        const char *Name;
        int32_t Bars;
        bool KeyChanges;
    };
    const std::vector<TFile> files = {{"concerto_for_orchestra_1.mid", 16, true},
                                      {"concerto_for_orchestra_1.mid", 24, false},
                                      {"chamber_septet.mid", 20, false},
                                      {"bach_846.mid", 16, false}};
    for (const TFile &file : files)
        for (const int32_t ppq : {96, 480}) {
            // Each edit starts from the same pages: they are compared once.
            bool compared = false;
            for (const TRelayoutEdit &edit : RelayoutEdits()) {
                SCOPED_TRACE(std::string(file.Name) + " at " + std::to_string(ppq) + ", " + edit.Name);
                auto built = ThreadedScore(file.Name, ppq, file.Bars, file.KeyChanges, 1, false);
                auto taken = ThreadedScore(file.Name, ppq, file.Bars, file.KeyChanges, 1, true);
                if (!compared)
                    EXPECT_EQ(PagesPictures(*taken->Pages), PagesPictures(*built->Pages));
                compared = true;
                for (TThreadedScore *score : {built.get(), taken.get()}) {
                    edit.Apply(*score->Song, edit.First, edit.Last);
                    score->Pages->Relayout(edit.First, edit.ToEnd ? file.Bars : edit.Last);
                    score->Pages->LayOutMore(INT_MAX);
                }
                EXPECT_EQ(PagesPictures(*taken->Pages), PagesPictures(*built->Pages));
                // Both took over bars when the pages were made; only one since.
                EXPECT_GT(taken->Pages->StaffBarsTakenOver(), built->Pages->StaffBarsTakenOver());
            }
        }
}

}  // namespace

namespace {

// A change that names the parts it touched, each with its own bars, has only
// those parts' indexes brought up to date over those bars: the pages are
// those of bringing every part's index up to date over all the changed bars.
// The list serves one relayout: the next change, named by bars only, again
// brings every part up to date.
TEST(ChangedParts, UpdatingOnlyTheChangedPartsOverTheirBarsGivesThePagesOfUpdatingEveryPart)
{
    struct TFile {
        const char *Name;
        int32_t Bars;
        int32_t Ppq;
    };
    // Each part changed in bars of its own, the ranges overlapping and
    // apart; then every part in a range none of them took.
    const TPartBars ownBars = [](int32_t track, int32_t part, int32_t &first, int32_t &last) {
        if (track % 3 == 0)
            return false;
        first = 2 + (track + part) % 5;
        last = first + track % 3;
        return true;
    };
    for (const TFile &file : {TFile{"concerto_for_orchestra_1.mid", 16, 96}, TFile{"chamber_septet.mid", 20, 480}}) {
            const int32_t ppq = file.Ppq;
            SCOPED_TRACE(std::string(file.Name) + " at " + std::to_string(ppq));
            auto every = ThreadedScore(file.Name, ppq, file.Bars, false, 1);
            auto named = ThreadedScore(file.Name, ppq, file.Bars, false, 1);
            // A part's change reaches to the bar of its last note-off raised.
            std::vector<TScorePages::TChangedPart> changed;
            TTapeSong &song = *named->Song;
            ForNotesIn(
                song, 0, 0,
                [&](TNoteCounterColl &, const std::vector<TThreadedNote> &found) {
                    TScorePages::TChangedPart &part = changed.back();
                    const int32_t start = song.GetPart(part.Track, part.PartIndex)->PartStart;
                    for (const TThreadedNote &note : found) {
                        int32_t bar = 0, barStart = 0;
                        song.TaktArtList.TickToBar(start + note.Off, bar, barStart);
                        part.ToSongBar = std::max(part.ToSongBar, bar);
                    }
                },
                [&](int32_t t, int32_t p, int32_t &from, int32_t &to) {
                    if (!ownBars(t, p, from, to))
                        return false;
                    changed.push_back({t, p, from, to});
                    return true;
                });
            int32_t first = INT32_MAX, last = INT32_MIN;
            for (const TScorePages::TChangedPart &part : changed) {
                first = std::min(first, part.FromSongBar);
                last = std::max(last, part.ToSongBar);
            }
            ASSERT_GT(changed.size(), 1u);
            const std::string before = PagesPictures(*every->Pages);
            for (TThreadedScore *score : {every.get(), named.get()}) {
                RaiseNotesIn(*score->Song, 0, 0, ownBars);
                if (score == named.get())
                    score->Pages->SetChangedParts(changed);
                score->Pages->RelayoutSongBars(first, last);
                score->Pages->LayOutMore(INT_MAX);
            }
            const std::string after = PagesPictures(*every->Pages);
            EXPECT_NE(after, before);
            EXPECT_EQ(PagesPictures(*named->Pages), after);
            for (TThreadedScore *score : {every.get(), named.get()}) {
                RaiseNotes(*score->Song, 12, 13);
                score->Pages->RelayoutSongBars(12, 13);
                score->Pages->LayOutMore(INT_MAX);
            }
            EXPECT_NE(PagesPictures(*every->Pages), after);
            EXPECT_EQ(PagesPictures(*named->Pages), PagesPictures(*every->Pages));
        }
}

}  // namespace

namespace {

// A note put into a long note of its key ends the long note there. The
// change names only the part's bar of the note put in; laid out again from
// the long note's start, the lines take over from the lines they replace
// only the bars no change reaches: the bars the long note sounds through
// are built again, as they are when every part is brought up to date.
TEST(ChangedParts, LinesLaidOutAgainTakeOverOnlyTheBarsNoChangeReaches)
{
    struct TFile {
        const char *Name;
        int32_t Bars;
        int32_t Ppq;
    };
    for (const TFile &file : {TFile{"concerto_for_orchestra_1.mid", 16, 96}, TFile{"concerto_for_orchestra_1.mid", 16, 480}}) {
        SCOPED_TRACE(std::string(file.Name) + " at " + std::to_string(file.Ppq));
        auto every = ThreadedScore(file.Name, file.Ppq, file.Bars, false, 1);
        auto named = ThreadedScore(file.Name, file.Ppq, file.Bars, false, 1);
        TTapeSong &song = *named->Song;
        // Notes held over two bar lines, one on each track of the first ones.
        struct TLongNote {
            int32_t Track, Part, Bar;   // the song bar it starts in
            uint8_t Key;
        };
        std::vector<TLongNote> held;
        std::vector<TScorePages::TChangedPart> changed;
        for (int t = 1; t <= TTapeSong::TrackCount && held.size() < 4; ++t) {
            const TTrackHeader *header = song.Track(t);
            bool found = false;
            for (int p = 0; header && header->Parts && p < header->Parts->Count() && !found; ++p) {
                const TPart &part = *header->Parts->Part(p);
                TNoteCounterColl &notes = *part.Notes;
                for (int c = 0; c < notes.Count() && !found; ++c) {
                    const TMidiCounter &counter = *notes.Counter(c);
                    for (int m = 0; m < counter.Msgs.Count() && !found; ++m) {
                        const TMidiMsg &on = *counter.Msgs.Msg(m);
                        int32_t off = 0, bar = 0, offBar = 0, barStart = 0;
                        if (on.EffectiveStatus() != 0x90 || on.Data2 == 0 ||
                            !NoteStartingIn(notes, counter.Tick, on.Data1, off))
                            continue;
                        song.TaktArtList.TickToBar(part.PartStart + counter.Tick, bar, barStart);
                        song.TaktArtList.TickToBar(part.PartStart + off, offBar, barStart);
                        // Sounding on past the note put in two bars later.
                        const int32_t putIn = song.TaktArtList.BarToTick(bar + 2) + file.Ppq / 4;
                        if (bar >= 2 && part.PartStart + off > putIn && offBar <= file.Bars) {
                            held.push_back({t, p, bar, on.Data1});
                            changed.push_back({t, p, bar + 2, bar + 2});
                            found = true;
                        }
                    }
                }
            }
        }
        ASSERT_GE(held.size(), 2u);
        int32_t first = INT32_MAX, last = INT32_MIN;
        for (const TLongNote &note : held) {
            first = std::min(first, note.Bar);
            last = std::max(last, note.Bar + 2);
        }
        const std::string before = PagesPictures(*every->Pages);
        const int64_t takenBefore = named->Pages->StaffBarsTakenOver() - every->Pages->StaffBarsTakenOver();
        for (TThreadedScore *score : {every.get(), named.get()}) {
            for (const TLongNote &note : held) {
                TPart &part = *score->Song->GetPart(note.Track, note.Part);
                const int32_t at = score->Song->TaktArtList.BarToTick(note.Bar + 2) - part.PartStart;
                PlaceThreadedNote(*part.Notes, at, at + std::max(1, file.Ppq / 4), note.Key);
            }
            if (score == named.get())
                score->Pages->SetChangedParts(changed);
            score->Pages->RelayoutSongBars(first, last);
            score->Pages->LayOutMore(INT_MAX);
        }
        EXPECT_NE(PagesPictures(*every->Pages), before);
        EXPECT_EQ(PagesPictures(*named->Pages), PagesPictures(*every->Pages));
        // The lines laid out again took over bars of the lines they replaced.
        EXPECT_GT(named->Pages->StaffBarsTakenOver() - every->Pages->StaffBarsTakenOver(), takenBefore);
    }
}

}  // namespace

namespace {

// A line that hides staves, laid out again after a change to one part in
// its middle bar: the staves it hides take over their bars from the first
// build of the line it replaces, as the staves it shows take over theirs;
// only the bars the change reaches and the bar tried after the line (one a
// staff) are built again. The pages are those of building every bar.
TEST(ChangedParts, ALineThatHidesStavesTakesOverTheBarsOfTheStavesItHides)
{
    for (const int32_t ppq : {96, 480}) {
        SCOPED_TRACE("at " + std::to_string(ppq));
        auto every = ThreadedScore("concerto_for_orchestra_1.mid", ppq, 16, false, 1, false);
        auto named = ThreadedScore("concerto_for_orchestra_1.mid", ppq, 16, false, 1);
        TScorePages &pages = *named->Pages;
        TTapeSong &song = *named->Song;
        const int staves = named->Score->PrintSection->PrintTrackList->Count();
        // The line, its middle bar and a shown staff's part with a note starting there.
        int hidden = 0, bars = 0;
        int32_t bar = 0;
        std::vector<TScorePages::TChangedPart> changed;
        for (int p = 1; p <= pages.PageCount() && changed.empty(); ++p)
            for (int l = 0; l < pages.LineCount(p) && changed.empty(); ++l) {
                const TPageLineObject &line = pages.Line(p, l);
                hidden = staves - line.StaffCount();
                bars = line.Bars->Count();
                if (hidden == 0 || bars < 3)
                    continue;
                bar = line.Bars->Bar(bars / 2)->BarNumber;
                const int32_t from = song.TaktArtList.BarToTick(bar), to = song.TaktArtList.BarToTick(bar + 1);
                for (int m = 0; m < line.StaffCount() && changed.empty(); ++m) {
                    const int32_t t = line.Staff(m)->PrintTrack ? line.Staff(m)->PrintTrack->TrackNr : 0;
                    const TTrackHeader *header = song.Track(t);
                    for (int q = 0; header && header->Parts && q < header->Parts->Count() && changed.empty(); ++q) {
                        const TPart &part = *header->Parts->Part(q);
                        const int c = part.Notes->LowerBound(from - part.PartStart);
                        if (c < part.Notes->Count() && part.Notes->Counter(c)->Tick < to - part.PartStart)
                            changed.push_back({t, q, bar, bar});
                    }
                }
            }
        ASSERT_EQ(changed.size(), 1u);
        const TPartBars thatPart = [&](int32_t t, int32_t p, int32_t &first, int32_t &last) {
            first = last = bar;
            return t == changed[0].Track && p == changed[0].PartIndex;
        };
        const std::string before = PagesPictures(*every->Pages);
        const int64_t built = pages.StaffBarsBuilt();
        for (TThreadedScore *score : {every.get(), named.get()}) {
            RaiseNotesIn(*score->Song, bar, bar, thatPart);
            if (score == named.get())
                score->Pages->SetChangedParts(changed);
            score->Pages->RelayoutSongBars(bar, bar);
            score->Pages->LayOutMore(INT_MAX);
        }
        EXPECT_NE(PagesPictures(*every->Pages), before);
        EXPECT_EQ(PagesPictures(*named->Pages), PagesPictures(*every->Pages));
        // Built afresh, every bar of a hidden staff would be built again.
        EXPECT_LT(pages.StaffBarsBuilt() - built, staves + int64_t(hidden) * bars);
    }
}

}  // namespace

namespace {

// One part's notes cut into thirty-seconds over three bars of a line: the
// bars widen and the lines after start at other bars. Those lines take the
// bars no change reaches over from the old lines that held them; the pages
// are those of building every bar again, laid out whole or first through
// the line's page (the old lines after it kept for later) and the rest after.
TEST(ChangedParts, LinesThatStartAtOtherBarsTakeOverTheBarsOfTheOldLines)
{
    struct TFile {
        const char *Name;
        int32_t Bars;
        int32_t Ppq;
    };
    for (const TFile &file : {TFile{"chamber_septet.mid", 20, 96}, TFile{"chamber_septet.mid", 20, 480}})
        for (const bool wholeFirst : {true, false}) {
            SCOPED_TRACE(std::string(file.Name) + (wholeFirst ? " laid out whole" : " through its page first"));
            auto every = ThreadedScore(file.Name, file.Ppq, file.Bars, false, 1, false);
            auto named = ThreadedScore(file.Name, file.Ppq, file.Bars, false, 1);
            TTapeSong &song = *named->Song;
            // The first part with notes in the bars of the score's second line.
            const int page = named->Pages->LineCount(1) > 1 ? 1 : 2;
            const TPageLineObject &line = named->Pages->Line(page, page == 1 ? 1 : 0);
            const int32_t first = line.Bars->Bar(0)->BarNumber,
                          last = line.Bars->Bar(std::min(2, line.Bars->Count() - 1))->BarNumber;
            std::vector<TScorePages::TChangedPart> changed;
            for (int t = 1; t <= TTapeSong::TrackCount && changed.empty(); ++t)
                for (int p = 0; song.Track(t)->Parts && p < song.Track(t)->Parts->Count() && changed.empty(); ++p) {
                    const TPart &part = *song.Track(t)->Parts->Part(p);
                    const int32_t from = song.TaktArtList.BarToTick(first) - part.PartStart;
                    const int c = part.Notes->LowerBound(from);
                    if (c < part.Notes->Count() &&
                        part.Notes->Counter(c)->Tick < song.TaktArtList.BarToTick(last + 1) - part.PartStart)
                        changed.push_back({t, p, first, file.Bars});
                }
            ASSERT_EQ(changed.size(), 1u);
            const std::string summary = named->Pages->Summary();
            const int64_t builtNamed = named->Pages->StaffBarsBuilt(), builtEvery = every->Pages->StaffBarsBuilt();
            const int32_t piece = std::max(1, file.Ppq / 8);
            for (TThreadedScore *score : {every.get(), named.get()}) {
                ForNotesIn(*score->Song, first, last,
                           [&](TNoteCounterColl &notes, const std::vector<TThreadedNote> &found) {
                               for (const TThreadedNote &note : found)
                                   notes.DeleteNoteAt(note.Tick, note.Key);
                               for (const TThreadedNote &note : found)
                                   for (int32_t at = note.Tick; at + piece <= note.Off; at += piece)
                                       PlaceThreadedNote(notes, at, at + piece, note.Key);
                           },
                           [&](int32_t t, int32_t p, int32_t &from, int32_t &to) {
                               from = first, to = last;
                               return t == changed[0].Track && p == changed[0].PartIndex;
                           });
                if (score == named.get())
                    score->Pages->SetChangedParts(changed);
                score->Pages->Relayout(first, file.Bars, wholeFirst ? 0 : page);
                score->Pages->LayOutMore(INT_MAX);
            }
            EXPECT_NE(named->Pages->Summary(), summary);
            EXPECT_EQ(PagesPictures(*named->Pages), PagesPictures(*every->Pages));
            EXPECT_LT(named->Pages->StaffBarsBuilt() - builtNamed, every->Pages->StaffBarsBuilt() - builtEvery);
        }
}

}  // namespace
