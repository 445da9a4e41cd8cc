// The arrangement's part and track commands on the song, each as the user
// answers its questions: what is refused (and with which message), what
// changes, and that each change is one step whose undo gives the saved song
// back byte for byte and whose redo the change.
#include "seqfixture.h"
#include "tapefixture.h"

#include "document/song.h"
#include "editing/undowindow.h"
#include "sequencer/arrangement/seqpalettes.h"
#include "editing/tape/songarrangementedits.h"
#include "song/document/clips.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/document/undostore.h"
#include "song/maps/timesigmap.h"

#include <gtest/gtest.h>

#include <array>
#include <random>

using namespace seqtest;
using namespace tapetest;

namespace {

// Runs part and track commands on small songs and on a full score, and checks the messages, the
// result and the undo record each command returns. This window gives the undo functions a song and
// ignores everything they would display. CommandSong builds the small song, a table of cases names
// the preparation, the command, the answers and the expected outcome, and one loop runs them all.
// A command hands back its record without storing it, so the tests push it themselves before they
// can undo. The random test does the same over long sequences.
class TPlainUndoWindow : public TUndoWindow {
public:
    explicit TPlainUndoWindow(TTapeSong &song) : song_(song) {}
    TTapeSong *WindowSong() override { return &song_; }
    bool Playing() override { return false; }
    void ShowCaptions(const TUndoCaptions &) override {}
    void SelectionsHidden() override {}
    void ReturnToPosition(int32_t) override {}
    void ShowError(const std::string &) override {}

private:
    TTapeSong &song_;
};

// Gives the track a name and a channel and the same settings otherwise, and marks it as used. The
// commands treat unused tracks differently: these take over the settings of what is put into them.
void UseTrack(TTapeSong &song, int track, const std::string &name, uint8_t channel)
{
    song.Track(track)->Setup(name, 2, channel, 0, 100, 0, nullptr, true);
}

// Bars count from 1, and the end is the last tick inside the part: two bars from bar 1 at 384
// ticks a bar run from 0 to 767. The note ticks count from the start of the part, so B's note at
// 10 sounds at 778 in the song. A part must fit where it is put, as nothing is checked here.
TPart &AddPart(TTapeSong &song, int track, const std::string &name, int32_t firstBar, int32_t bars,
               std::vector<int32_t> noteTicks = {})
{
    auto part = std::make_unique<TPart>(name, BarTick(song, firstBar), BarTick(song, firstBar + bars) - 1, 0, 2,
                                        bars, firstBar - 1);
    for (int32_t tick : noteTicks) {
        // A note is two messages, on and off, and the part's count includes both: three notes give
        // the 6 expected in the merge cases.
        part->Notes->AddMsg(tick, 0x90, 60, 100, 0, nullptr);
        part->Notes->AddMsg(tick + 90, 0x80, 60, 0, 0, nullptr);
    }
    // The reference is taken before the move leaves the pointer empty.
    TPart &added = *part;
    song.Track(track)->InsertPart(std::move(part));
    return added;
}

// 4/4 at 96 ticks per quarter (384 a bar). Track 2: "A" bars 1-2 (notes in
// both), "B" bars 3-4; track 3: "C" bars 1-8; track 4: "D" bars 5-6; tracks
// 1 to 4 used and printed in the score, the others unused.
std::unique_ptr<TTapeSong> CommandSong(int32_t ticksPerQuarter = 96)
{
    auto song = PlainSong(ticksPerQuarter, MakeFieldStyle(4, 4));
    for (int t = 1; t <= 4; ++t)
        UseTrack(*song, t, "T" + std::to_string(t), uint8_t(t));
    // The second note lies at 96 * 4 + 16 = 400, 16 ticks into bar 2, so shortening A to one bar
    // has to cut it off.
    AddPart(*song, 2, "A", 1, 2, {0, ticksPerQuarter * 4 + 16});
    AddPart(*song, 2, "B", 3, 2, {10});
    AddPart(*song, 3, "C", 1, 8, {20});
    AddPart(*song, 4, "D", 5, 2, {30});
    // Comes after the four tracks are set up, which makes them the printed ones. A track that a
    // case adds later is not in the score, and the deletion cases depend on that.
    song->EnsureScoreData();
    return song;
}

// Finds the first part of that name and throws when there is none, which fails the test instead of
// leaving a null to be used. Checks look parts up again after a command, since a command may have
// replaced them.
TPart &PartOf(TTapeSong &song, int track, const std::string &name)
{
    for (int i = 0; i < song.Track(track)->Parts->Count(); ++i)
        if (song.Track(track)->Parts->Part(i)->PartName == name)
            return *song.Track(track)->Parts->Part(i);
    throw std::runtime_error("no part " + name);
}

std::vector<std::string> PartNames(TTapeSong &song, int track)
{
    std::vector<std::string> names;
    for (int i = 0; i < song.Track(track)->Parts->Count(); ++i)
        names.push_back(song.Track(track)->Parts->Part(i)->PartName);
    return names;
}

// One row of the table. Prepare runs before the song's text is taken, so what it does is no part
// of the change under test. Command returns the undo record, or null when nothing changed, which
// must agree with Changes. Check looks at the edited song and may be null.
struct TCommandCase {
    const char *Name;
    std::function<void(TTapeSong &, TSongArrangementEdits &)> Prepare;
    std::function<std::unique_ptr<TUndoBasisObject>(TTapeSong &, TSongArrangementEdits &)> Command;
    // The buttons as the cases use them: 1 is Yes or OK, 7 is No, 3 is Cancel. They are handed out
    // in order.
    std::vector<int> Answers;
    std::vector<int32_t> Shown;   // the message texts, in order
    bool Changes;
    std::function<void(TTapeSong &)> Check;
};

void Select(TTapeSong &song, int track, const std::string &name)
{
    PartOf(song, track, name).Selected = true;
}

std::vector<TCommandCase> CommandCases()
{
    const auto move = [](int tracks, int32_t bars, bool copy) {
        // The inner function captures by value because it runs long after the arguments of this
        // call are gone.
        return [=](TTapeSong &s, TSongArrangementEdits &e) { return e.MoveSelectedParts(s, tracks, bars, copy); };
    };
    const auto none = [](TTapeSong &, TSongArrangementEdits &) {};
    return {
        {"two parts moved, one collides: Yes moves the other",
         [](TTapeSong &s, TSongArrangementEdits &) { Select(s, 2, "A"), Select(s, 4, "D"); }, move(1, 0, false),
         {1}, {4030}, true,
         [](TTapeSong &s) {
             // A would land on track 3, where C fills bars 1 to 8, so it stays where it is. D goes
             // from track 4 to track 5, which was unused.
             EXPECT_EQ(PartNames(s, 2), (std::vector<std::string>{"A", "B"}));
             EXPECT_EQ(PartNames(s, 5), (std::vector<std::string>{"D"}));
             EXPECT_EQ(s.Track(5)->TrackName, "T4");   // the unused track took the settings
             EXPECT_FALSE(s.Track(5)->IsUnused());
         }},
        {"two parts moved, one collides: No changes nothing",
         [](TTapeSong &s, TSongArrangementEdits &) { Select(s, 2, "A"), Select(s, 4, "D"); }, move(1, 0, false),
         {7}, {4030}, false, nullptr},
        {"one part moved onto part of another: refused",
         [](TTapeSong &s, TSongArrangementEdits &) { Select(s, 2, "B"); }, move(2, 1, false), {1}, {4029}, false,
         nullptr},
        {"a copy that collides: refused", [](TTapeSong &s, TSongArrangementEdits &) { Select(s, 2, "B"); },
         move(1, 5, true), {1}, {4032}, false, nullptr},
        {"moved parts pass each other's places",
         [](TTapeSong &s, TSongArrangementEdits &) { Select(s, 2, "A"), Select(s, 2, "B"); }, move(0, 2, false), {},
         {}, true,
         [](TTapeSong &s) {
             // Both move by two bars, 768 ticks: A to where B began, B from 768 to 1536. B is
             // selected as well, so its old place does not count as taken.
             EXPECT_EQ(PartOf(s, 2, "A").PartStart, 768);
             EXPECT_EQ(PartOf(s, 2, "B").PartStart, 1536);
         }},
        {"dropped inside a part: Yes merges, the source goes",
         [](TTapeSong &s, TSongArrangementEdits &) { Select(s, 2, "A"); }, move(1, 2, false), {1}, {4027}, true,
         [](TTapeSong &s) {
             // A goes to bars 3 and 4 of track 3, wholly inside C, which makes this a merge and
             // not a collision.
             EXPECT_EQ(PartNames(s, 2), (std::vector<std::string>{"B"}));
             ASSERT_EQ(PartNames(s, 3), (std::vector<std::string>{"C"}));
             EXPECT_EQ(PartOf(s, 3, "C").Notes->Count(), 6);   // its note and A's two
             // C keeps its length: eight bars of 384 end at tick 3071.
             EXPECT_EQ(PartOf(s, 3, "C").PartEnd, 3071);
         }},
        {"a copy dropped inside a part: merged, the source stays",
         [](TTapeSong &s, TSongArrangementEdits &) { Select(s, 2, "A"); }, move(1, 2, true), {1}, {4027}, true,
         [](TTapeSong &s) {
             // The merge is the same as above, but as a copy it leaves A on track 2.
             EXPECT_EQ(PartNames(s, 2), (std::vector<std::string>{"A", "B"}));
             EXPECT_EQ(PartOf(s, 3, "C").Notes->Count(), 6);
         }},
        {"dropped inside a part: No changes nothing",
         [](TTapeSong &s, TSongArrangementEdits &) { Select(s, 2, "A"); }, move(1, 0, false), {7}, {4027}, false,
         nullptr},
        {"lengthened up to an unselected part: OK swallows it",
         [](TTapeSong &s, TSongArrangementEdits &) { Select(s, 2, "A"); },
         [](TTapeSong &s, TSongArrangementEdits &e) { return e.ResizeSelectedParts(s, 2); }, {1}, {4036}, true,
         [](TTapeSong &s) {
             ASSERT_EQ(PartNames(s, 2), (std::vector<std::string>{"A"}));
             // Two bars more make A four bars long, so it ends at 4 * 384 - 1 = 1535, where B
             // ended, and holds B's note besides its own two.
             EXPECT_EQ(PartOf(s, 2, "A").PartEnd, 1535);
             EXPECT_EQ(PartOf(s, 2, "A").Notes->Count(), 6);
         }},
        {"lengthened up to an unselected part: Cancel",
         [](TTapeSong &s, TSongArrangementEdits &) { Select(s, 2, "A"); },
         [](TTapeSong &s, TSongArrangementEdits &e) { return e.ResizeSelectedParts(s, 2); }, {3}, {4036}, false,
         nullptr},
        {"lengthened where there is room", [](TTapeSong &s, TSongArrangementEdits &) { Select(s, 4, "D"); },
         [](TTapeSong &s, TSongArrangementEdits &e) { return e.ResizeSelectedParts(s, 3); }, {}, {}, true,
         [](TTapeSong &s) { EXPECT_EQ(PartOf(s, 4, "D").TaktNum, 5); }},
        {"shortened into its events: OK splits the rest off",
         [](TTapeSong &s, TSongArrangementEdits &) { Select(s, 2, "A"); },
         [](TTapeSong &s, TSongArrangementEdits &e) { return e.ResizeSelectedParts(s, -1); }, {1}, {4039}, true,
         [](TTapeSong &s) {
             // A now ends at 383, and its note at 400 would lie outside. The rest becomes a part
             // of its own, called New, between A and B, so no event is lost.
             EXPECT_EQ(PartNames(s, 2), (std::vector<std::string>{"A", "New", "B"}));
             EXPECT_EQ(PartOf(s, 2, "A").PartEnd, 383);
         }},
        {"shortened into its events: Cancel",
         [](TTapeSong &s, TSongArrangementEdits &) { Select(s, 2, "A"); },
         [](TTapeSong &s, TSongArrangementEdits &e) { return e.ResizeSelectedParts(s, -1); }, {3}, {4039}, false,
         nullptr},
        {"the part clip where bars are taken: refused",
         [](TTapeSong &s, TSongArrangementEdits &e) { Select(s, 2, "B"), e.PartCommand(s, ppbCopy, ""); },
         [](TTapeSong &s, TSongArrangementEdits &e) { return e.PasteClip(s, 2, 3); }, {1}, {4034}, false, nullptr},
        {"the part clip into an unused track: set up from the clip",
         [](TTapeSong &s, TSongArrangementEdits &e) { Select(s, 2, "B"), e.PartCommand(s, ppbCopy, ""); },
         [](TTapeSong &s, TSongArrangementEdits &e) { return e.PasteClip(s, 3, 9); }, {}, {}, true,
         [](TTapeSong &s) {
             // An unused track takes its name from the track the part was copied from, with its
             // own number added.
             EXPECT_EQ(s.Track(9)->TrackName, "T2 9");
             EXPECT_EQ(PartOf(s, 9, "B").PartStart, 768);
         }},
        {"the part clip of another resolution: refused",
         [](TTapeSong &s, TSongArrangementEdits &e) {
             auto other = CommandSong(480);
             // The part is copied from a song with 480 ticks a quarter, whose ticks would mean
             // other lengths in this one. That song is gone when Prepare returns, while the clip
             // lives on.
             PartOf(*other, 2, "B").Selected = true;
             e.PartCommand(*other, ppbCopy, "");
             // Building the second song may leave the global resolution at 480, so it is set back
             // to that of the song under test before the paste.
             TickerResolution.SetPPQ(s.ppQTickerRes);
         },
         [](TTapeSong &s, TSongArrangementEdits &e) { return e.PasteClip(s, 3, 9); }, {1}, {12247}, false, nullptr},
        {"cut outside every selected part", [](TTapeSong &s, TSongArrangementEdits &) { Select(s, 4, "D"); },
         [](TTapeSong &s, TSongArrangementEdits &e) {
             // Tick 100 is in bar 1, while D covers bars 5 and 6, ticks 1536 to 2303, so the
             // position hits no selected part.
             e.PlayPosition = [] { return 100; };
             return e.PartCommand(s, ppbCut, "");
         },
         {1}, {4026}, false, nullptr},
        {"cut at the play position", [](TTapeSong &s, TSongArrangementEdits &) { Select(s, 3, "C"); },
         [](TTapeSong &s, TSongArrangementEdits &e) {
             // Tick 1540 is just behind the start of bar 5 at 1536 and inside C, which runs from 0
             // to 3071.
             e.PlayPosition = [] { return 1540; };
             return e.PartCommand(s, ppbCut, "");
         },
         {}, {}, true, [](TTapeSong &s) { EXPECT_EQ(PartNames(s, 3), (std::vector<std::string>{"C", "New"})); }},
        {"parts of two tracks and bars copied: pasted, they keep their places beside each other",
         [](TTapeSong &s, TSongArrangementEdits &e) { Select(s, 2, "B"), Select(s, 4, "D"), e.PartCommand(s, ppbCopy, ""); },
         [](TTapeSong &s, TSongArrangementEdits &e) { return e.PasteClip(s, 9, 7); }, {}, {}, true,
         [](TTapeSong &s) {
             // The clip is placed by its first track and first bar. B came from track 2, bar 3 and
             // goes to track 7, bar 9; D was two tracks and two bars further on and so reaches
             // track 9, bar 11.
             EXPECT_EQ(PartOf(s, 7, "B").PartStart, BarTick(s, 9));
             EXPECT_EQ(PartOf(s, 9, "D").PartStart, BarTick(s, 11));
             EXPECT_EQ(s.Track(9)->TrackName, "T4 9");
         }},
        {"parts copied where one of them finds its bars taken: none goes in",
         [](TTapeSong &s, TSongArrangementEdits &e) { Select(s, 2, "B"), Select(s, 4, "D"), e.PartCommand(s, ppbCopy, ""); },
         [](TTapeSong &s, TSongArrangementEdits &e) { return e.PasteClip(s, 3, 1); }, {1}, {4034}, false, nullptr},
        {"selected parts cut to the clip: gone in one step, the clip pastes them",
         [](TTapeSong &s, TSongArrangementEdits &) { Select(s, 2, "B"), Select(s, 3, "C"); },
         [](TTapeSong &s, TSongArrangementEdits &e) {
             auto cut = e.PartCommand(s, ppbClipCut, "");
             // Looked at here because Check is given the song but not the edits. 768 ticks are the
             // two bars of B, not the eight of C.
             EXPECT_EQ(e.ClipPartLength(), BarTick(s, 3));
             return cut;
         },
         {}, {}, true,
         [](TTapeSong &s) {
             // Both parts go with a single record, which the loop later brings back with one undo.
             EXPECT_EQ(PartNames(s, 2), (std::vector<std::string>{"A"}));
             EXPECT_TRUE(PartNames(s, 3).empty());
         }},
        {"selected parts deleted",
         [](TTapeSong &s, TSongArrangementEdits &) { Select(s, 2, "B"), Select(s, 3, "C"); },
         [](TTapeSong &s, TSongArrangementEdits &e) { return e.PartCommand(s, ppbDelete, ""); }, {}, {}, true,
         [](TTapeSong &s) {
             EXPECT_EQ(PartNames(s, 2), (std::vector<std::string>{"A"}));
             EXPECT_TRUE(PartNames(s, 3).empty());
         }},
        {"selected parts renamed",
         [](TTapeSong &s, TSongArrangementEdits &) { Select(s, 2, "B"), Select(s, 3, "C"); },
         [](TTapeSong &s, TSongArrangementEdits &e) { return e.PartCommand(s, ppbRename, "Chorus"); }, {}, {},
         true, [](TTapeSong &s) { EXPECT_EQ(PartNames(s, 3), (std::vector<std::string>{"Chorus"})); }},
        {"transposed by 0 semitones: no step", [](TTapeSong &s, TSongArrangementEdits &) { Select(s, 2, "A"); },
         [](TTapeSong &s, TSongArrangementEdits &e) {
             // The comma sets the number first and then returns true, the answer of a user who
             // accepted the dialog. With 0 semitones there is nothing to undo, so no record may
             // come back.
             e.AskTransposition = [](int32_t &semitones) { return semitones = 0, true; };
             return e.PartCommand(s, ppbTranspose, "");
         },
         {}, {}, false, nullptr},
        {"a track transposed", none,
         [](TTapeSong &s, TSongArrangementEdits &e) {
             // Three semitones up turn the notes of 60 into 63. No part is selected: the command
             // is told the track and reaches B through it.
             e.AskTransposition = [](int32_t &semitones) { return semitones = 3, true; };
             return e.TrackCommand(s, tpbTranspose, 2);
         },
         {}, {}, true,
         [](TTapeSong &s) { EXPECT_EQ(PartOf(s, 2, "B").Notes->Counter(0)->Msgs.Msg(0)->Data1, 63); }},
        {"a track moved onto a used track: refused", none,
         [](TTapeSong &s, TSongArrangementEdits &e) { return e.MoveTrack(s, 2, 3, false); }, {1}, {4033}, false,
         nullptr},
        {"a track copied onto an unused track with parts: refused",
         [](TTapeSong &s, TSongArrangementEdits &) { AddPart(s, 8, "Left", 1, 1); },
         [](TTapeSong &s, TSongArrangementEdits &e) { return e.MoveTrack(s, 2, 8, true); }, {1}, {4032}, false,
         nullptr},
        {"a track moved to an unused track", none,
         [](TTapeSong &s, TSongArrangementEdits &e) { return e.MoveTrack(s, 2, 7, false); }, {}, {}, true,
         [](TTapeSong &s) {
             // Parts and settings go along together, and the old track is left unused and empty.
             EXPECT_EQ(PartNames(s, 7), (std::vector<std::string>{"A", "B"}));
             EXPECT_EQ(s.Track(7)->TrackName, "T2");
             EXPECT_TRUE(s.Track(2)->IsUnused());
             EXPECT_TRUE(PartNames(s, 2).empty());
         }},
        {"a track copied to an unused track", none,
         [](TTapeSong &s, TSongArrangementEdits &e) { return e.MoveTrack(s, 4, 7, true); }, {}, {}, true,
         [](TTapeSong &s) {
             EXPECT_EQ(PartNames(s, 7), (std::vector<std::string>{"D"}));
             // The source keeps its part, which is what sets the copy apart from the move.
             EXPECT_EQ(PartNames(s, 4), (std::vector<std::string>{"D"}));
         }},
        {"tracks deleted, one of them printed: refused",
         [](TTapeSong &s, TSongArrangementEdits &) {
             // Track 7 is added after the score data was made and so is not printed, but track 3
             // is. One printed track in the selection is enough to refuse the whole command, track
             // 7 included.
             UseTrack(s, 7, "Extra", 9);
             AddPart(s, 7, "E", 1, 1);
             s.Track(7)->Selected = s.Track(3)->Selected = true;
         },
         [](TTapeSong &s, TSongArrangementEdits &e) { return e.TrackCommand(s, tpbDelete, 7); }, {1}, {12246},
         false, nullptr},
        {"a track not printed deleted",
         [](TTapeSong &s, TSongArrangementEdits &) {
             // The same extra track, this time selected alone, so no printed track stands in the
             // way.
             UseTrack(s, 7, "Extra", 9);
             AddPart(s, 7, "E", 1, 1);
             s.Track(7)->Selected = true;
         },
         [](TTapeSong &s, TSongArrangementEdits &e) { return e.TrackCommand(s, tpbDelete, 7); }, {}, {}, true,
         [](TTapeSong &s) { EXPECT_TRUE(s.Track(7)->IsUnused()); }},
        {"the track clip into a track with parts: refused",
         [](TTapeSong &s, TSongArrangementEdits &e) {
             // The copy takes the selected track and the insert works on the track selected
             // afterwards, so the selection has to change between the two.
             s.Track(4)->Selected = true, e.TrackCommand(s, tpbCopy, 4);
             s.Track(4)->Selected = false, s.Track(3)->Selected = true;
         },
         [](TTapeSong &s, TSongArrangementEdits &e) { return e.TrackCommand(s, tpbInsert, 3); }, {1}, {4043}, false,
         nullptr},
        {"the track clip into an unused track",
         [](TTapeSong &s, TSongArrangementEdits &e) {
             s.Track(4)->Selected = true, e.TrackCommand(s, tpbCopy, 4);
             s.Track(4)->Selected = false, s.Track(12)->Selected = true;
         },
         [](TTapeSong &s, TSongArrangementEdits &e) { return e.TrackCommand(s, tpbInsert, 12); }, {}, {}, true,
         [](TTapeSong &s) {
             EXPECT_EQ(PartNames(s, 12), (std::vector<std::string>{"D"}));
             // The track clip brings the name along unchanged, unlike the part clip, which adds
             // the number of the new track.
             EXPECT_EQ(s.Track(12)->TrackName, "T4");
         }},
    };
}

}  // namespace

TEST(SongArrangementEdits, CommandsAndAnswers)
{
    for (const TCommandCase &c : CommandCases()) {
        SCOPED_TRACE(c.Name);
        // Each case gets a fresh song, fresh clips and fresh edits, so the order of the table does
        // not matter.
        auto song = CommandSong();
        TArrangementClips clips;
        TSongArrangementEdits edits(clips);
        std::vector<int32_t> shown;
        size_t answer = 0;
        // Keeps the number of each message and gives the next answer. When the answers run out it
        // returns 3, Cancel, so an unexpected question ends the command and shows up in the
        // comparison with Shown. Questions asked during Prepare would be counted too.
        edits.Ask = [&](int32_t, int32_t text, uint8_t) {
            shown.push_back(text);
            return answer < c.Answers.size() ? c.Answers[answer++] : 3;
        };
        c.Prepare(*song, edits);
        // Taken after Prepare, since undo has to lead back to the prepared song and not to the
        // fresh one.
        const std::string before = SongText(*song);
        auto record = c.Command(*song, edits);
        EXPECT_EQ(shown, c.Shown);
        EXPECT_EQ(record != nullptr, c.Changes);
        // Without a record the song must be untouched, because a change made anyway could not be
        // undone.
        if (!record) {
            EXPECT_EQ(SongText(*song), before);
            continue;
        }
        const std::string after = SongText(*song);
        // The other way round, a record without a change would give the user an undo step that
        // does nothing.
        EXPECT_NE(after, before);
        if (c.Check)
            c.Check(*song);
        TPlainUndoWindow window(*song);
        // The push takes over the record. The flag true means undo and false redo, and the result
        // tells whether there was a step to take.
        PushUndo(window, std::move(record));
        ASSERT_TRUE(UndoRedo(window, true));
        EXPECT_TRUE(SongText(*song) == before) << FirstDifference(SongText(*song), before);
        ASSERT_TRUE(UndoRedo(window, false));
        EXPECT_TRUE(SongText(*song) == after) << FirstDifference(SongText(*song), after);
    }
}

// Seeded random commands on the orchestral song, the questions answered at
// random: undoing all gives the saved song back byte for byte, redoing all
// the edited one. A failure names its seed.
TEST(SongArrangementEdits, RandomCommandsOnTheOrchestralSongUndoExactly)
{
    auto song = OpenScore("concerto_for_orchestra_1.mid");
    ASSERT_NE(song, nullptr);
    // Both seeds work on the same song: the second starts from what the first has left, not from
    // the score as it was opened.
    for (uint32_t seed : {11u, 2024u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        // Both ends are included. The standard fixes the numbers of the generator but not those of
        // the distribution, so a seed repeats its sequence only with the same standard library.
        const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); };
        TArrangementClips clips;
        TSongArrangementEdits edits(clips);
        // Yes, No and Cancel with equal odds, whether or not the question at hand offers that
        // button.
        edits.Ask = [&](int32_t, int32_t, uint8_t) { return std::array<int, 3>{1, 7, 3}[size_t(pick(0, 2))]; };
        // The picks of one call are taken one by one: the order in which a
        // call's arguments are evaluated differs between compilers.
        edits.PlayPosition = [&] {
            const int bar = pick(1, 40);
            return song->TaktArtList.BarToTick(bar) + pick(0, 300);
        };
        edits.AskTransposition = [&](int32_t &semitones) { return semitones = pick(-3, 3), true; };
        TPlainUndoWindow window(*song);
        // Taken anew for each seed, as the song already carries the edits of the seed before.
        const std::string before = SongText(*song);
        int pushed = 0;
        for (int i = 0; i < 24; ++i) {
            for (int t = 1; t <= TTapeSong::TrackCount; ++t) {
                song->Track(t)->Selected = false;
                // Each part is selected with odds of one in ten, so that commands meet several
                // parts as well as none.
                for (int p = 0; p < song->Track(t)->Parts->Count(); ++p)
                    song->Track(t)->Parts->Part(p)->Selected = pick(0, 9) == 0;
            }
            // One track is selected each round. The range ends at 44, while the targets below go
            // up to 48 and so can fall on tracks beyond it.
            const int track = pick(1, 44);
            song->Track(track)->Selected = true;
            std::unique_ptr<TUndoBasisObject> record;
            switch (pick(0, 8)) {
            case 0: {
                // Two declarations in one statement are evaluated from left to right, so the order
                // of these picks is fixed; the call below then holds a single one.
                const int tracks = pick(-2, 3), bars = pick(-2, 4);
                record = edits.MoveSelectedParts(*song, tracks, bars, pick(0, 1) == 1);
                break;
            }
            case 1: record = edits.ResizeSelectedParts(*song, pick(-3, 3)); break;
            case 2: {
                // The clip is filled from the current selection first, then pasted at a bar and a
                // track picked at random.
                edits.PartCommand(*song, ppbCopy, "");
                const int bar = pick(1, 60);
                record = edits.PasteClip(*song, bar, pick(1, 48));
                break;
            }
            case 3: {
                const int to = pick(1, 48);
                record = edits.MoveTrack(*song, track, to, pick(0, 1) == 1);
                break;
            }
            case 4:
                // The name is passed with all four commands and matters to the renaming; the
                // round's number tells the names apart.
                record = edits.PartCommand(*song, std::array<int, 4>{ppbCut, ppbDelete, ppbTranspose, ppbRename}
                                                      [size_t(pick(0, 3))],
                                           "R" + std::to_string(i));
                break;
            case 5:
            {
                edits.TrackCommand(*song, tpbCopy, track);
                // The track is deselected before the target is selected, because both may be the
                // same track, from 42 to 44. The other way round it would end up unselected.
                song->Track(track)->Selected = false;
                const int target = pick(42, 48);
                song->Track(target)->Selected = true;
                record = edits.TrackCommand(*song, tpbInsert, target);
            }
                break;
            case 6: record = edits.TrackCommand(*song, tpbTranspose, track); break;
            default:
                // Mixes undo into the sequence, in about a quarter of these rounds, so that later
                // commands also start from an undone song. The counter keeps it from running on an
                // empty list.
                if (pick(0, 3) == 0 && pushed > 0) {
                    UndoRedo(window, true);   // the next push ends its redo
                    --pushed;
                }
                break;
            }
            // Refused and empty commands return no record and leave nothing to push.
            if (record) {
                PushUndo(window, std::move(record));
                ++pushed;
            }
        }
        // With many refusals the checks below could pass on a song that was hardly edited, so a
        // least number of steps is required.
        EXPECT_GE(song->UndoStore.UndoList().Count(), 6);   // the sequence changes the song
        // If the last rounds were undone, steps are still waiting to be redone. They are taken
        // first, so that the text kept as the edited song is the one that redoing everything leads
        // to.
        while (UndoRedo(window, false)) {
        }
        const std::string after = SongText(*song);
        // Goes back until no step is left. This ends at the text taken for this seed because the
        // store was empty when the seed began.
        while (UndoRedo(window, true)) {
        }
        ASSERT_TRUE(SongText(*song) == before) << FirstDifference(SongText(*song), before);
        while (UndoRedo(window, false)) {
        }
        ASSERT_TRUE(SongText(*song) == after) << FirstDifference(SongText(*song), after);
        // The song stays edited, so the steps of this seed must go, or undoing all for the next
        // seed would run past its own starting text.
        song->UndoStore.Clear();
    }
}
