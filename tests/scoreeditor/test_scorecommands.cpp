// The score editors' commands on real songs opened through the MIDI import:
// attribute codes on notes with and without attributes (track 64 too), the
// staff's voices switched in the same step, slurs and ties, slur shapes,
// chord texts at one tick, the arrow keys in both editors, hidden bars, and
// seeded random command sequences undone and redone byte for byte.
#include "test_scorecommandsfixture.h"
#include "mousefixture.h"

#include "document/markedlist.h"
#include "editing/noteoperations.h"
#include "editing/undoapply.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/settingsids.h"
#include "foundation/tickresolution.h"
#include "layout/barranges.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "scoreeditor/commands/commandsupport.h"
#include "scoreeditor/line/lineeditor.h"
#include "scoreeditor/page/scoreeditor.h"
#include "scoreeditor/commands/scorecommands.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/document/undostore.h"
#include "song/events/attributekinds.h"
#include "song/events/attributes.h"
#include "song/events/midimsg.h"
#include "song/events/slurs.h"
#include "song/events/textcolls.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <functional>
#include <random>

namespace {

using cmdtest::TNoteRef;
using cmdtest::TPlainNote;

constexpr int32_t CmdArrangement = 0;

// Null for a note without an attribute list as well as for one whose list has nothing for
// arrangement p, so callers have to test the result or know that a command has just written one.
const TNotenAttribut *NoteAttr(const TNoteMsg &note, int32_t p)
{
    return note.Attributes ? note.Attributes->GetNotenAttribut(p) : nullptr;
}

// A general attribute on the song's note-on, as files bring them.
void GiveAttribute(TTapeSong &song, const TNoteRef &ref)
{
    // ref.Tick is a song tick while a part's notes count from PartStart, hence the subtraction in
    // the search below.
    TPart *part = song.GetPart(ref.Track, ref.Part);
    TMidiMsg *on = nullptr, *off = nullptr;
    int32_t onTick = 0, offTick = 0;
    ASSERT_EQ(part->Notes->FindNoteStartingAt(ref.Tick - part->PartStart, ref.Key, on, off, onTick, offTick), 1);
    // The start values that the Attributed column of AttrCases is worked out from. Tab 32 and
    // xDelta 3 sit at the top of their ranges, so a step up shows the clamp of the one and the
    // wrap of the other.
    auto attribute = std::make_unique<TNotenAttribut>(0);
    attribute->Voice = 1;
    attribute->Sign = 1;
    attribute->Tab = 32;
    attribute->xDelta = 3;
    attribute->ChgDir = true;
    on->EnsureAttributes().Append(std::move(attribute));
}

// Replaces the global SettingsFile for one scope and puts the old one back in the destructor, also
// when a failed assertion leaves the test early. The four steps differ from one another, so an
// offset in a result shows which setting was used.
struct TCmdSettings {
    TCmdSettings() : saved(std::move(SettingsFile))
    {
        SettingsFile = std::make_unique<TConfigFile>("/nonexistent/scorecommands.cfd", SettingsFileVersion);
        SettingsFile->SetInteger(sidSymbolShiftStep, 13);
        SettingsFile->SetInteger(sidSymbolStep, 7);
        SettingsFile->SetInteger(sidFreeObjectShiftStep, 23);
        SettingsFile->SetInteger(sidFreeObjectStep, 11);
    }
    ~TCmdSettings() { SettingsFile = std::move(saved); }
    std::unique_ptr<TConfigFile> saved;
};

// ---- Attribute codes ----

struct TAttrCase {
    int Code;
    int32_t Value;
    // The value read, for the plain note and for the one with attributes.
    std::function<int(const TNoteMsg &)> Read;
    int Plain, Attributed;
};

template <class T> std::function<int(const TNoteMsg &)> Field(T TNotenAttribut::*field)
{
    // -99 occurs in no row of the table, so a missing attribute fails the comparison instead of
    // being dereferenced. The int() lets the same reader serve flags and numbers.
    return [field](const TNoteMsg &n) {
        const TNotenAttribut *a = NoteAttr(n, CmdArrangement);
        return a ? int(a->*field) : -99;
    };
}

const std::vector<TAttrCase> &AttrCases()
{
    // Rows that need working out: code 8 adds 1 to Tab, giving 1 from 0 but 32 from 32, the upper
    // limit; code 9 adds -2, giving 0 from 0, the lower limit, and 30 from 32. Code 15 takes
    // xDelta from 0 to 1 and wraps 3 to -3. Code 17 takes voice 0 to 4 and voice 1 to 5. Code 3
    // turns Sign over, 0 to 1 and 1 to 0.
    static const std::vector<TAttrCase> cases = {
        {0, 2, Field(&TNotenAttribut::Voice), 2, 2},
        {1, 0, Field(&TNotenAttribut::ChgDir), 1, 0},   // the first toggles, further ones are cleared
        {2, 3, Field(&TNotenAttribut::Header), 3, 3},
        {3, 0, Field(&TNotenAttribut::Sign), 1, 0},
        {4, 0, Field(&TNotenAttribut::ShowSign), 1, 1},
        {5, 0, Field(&TNotenAttribut::Single), 1, 1},
        {6, 5, Field(&TNotenAttribut::Vor), 5, 5},
        {7, 4,
         [](const TNoteMsg &n) {
             const auto *a = n.Attributes ? n.Attributes->GetArtikulation(CmdArrangement) : nullptr;
             return a ? int(a->Artik) : -99;
         },
         4, 4},
        {8, 1, Field(&TNotenAttribut::Tab), 1, 32},
        {9, -2, Field(&TNotenAttribut::Tab), 0, 30},
        {14, 1, Field(&TNotenAttribut::ChgPress), 1, 1},
        {15, 0, Field(&TNotenAttribut::xDelta), 1, -3},
        {16, 0, Field(&TNotenAttribut::ChgTriDir), 1, 1},
        {17, 0, Field(&TNotenAttribut::Voice), 4, 5},
        {18, 0, Field(&TNotenAttribut::ChgArtDir), 1, 1},
        {19, 0, Field(&TNotenAttribut::InClamp), 1, 1},
    };
    return cases;
}

// The attribute table on both songs; the other behaviours on the smaller one.
class ScoreCommandSongs : public ::testing::TestWithParam<const char *> {};
class ScoreCommandBach : public ::testing::TestWithParam<const char *> {};

TEST_P(ScoreCommandSongs, AttributeCodesOnPlainAndAttributedNotesAndTrack64)
{
    mousetest::TSession s(GetParam());
    TTapeSong &song = *s.Song;
    const int32_t track = cmdtest::TrackWithNotes(s.E(), 2);
    ASSERT_GT(track, 0);
    // Track 64 holds a copy of the track's first part; both are changed in one step.
    song.Track(64)->Parts->Add(TPart::CreateCopy(*song.Track(track)->Parts->Part(0)));
    // Filled as plain, attributed, plain, attributed, so an odd index means the prepared note. The
    // part for track 64 is copied before any attribute is given, and each track then gets its own.
    std::vector<TNoteRef> notes;
    for (const int32_t t : {track, int32_t(64)}) {
        const auto two = cmdtest::NotesOf(song, t, 2);
        ASSERT_EQ(two.size(), 2u);
        GiveAttribute(song, two[1]);
        notes.insert(notes.end(), two.begin(), two.end());
    }
    // The song was changed without the editor's commands, so the layout is built again and the
    // undo store emptied before the text to compare with is taken.
    s.E().Relayout();
    song.UndoStore.Clear();
    // Each case ends undone: every one starts from the same saved song.
    const std::string saved = s.Text();
    for (const TAttrCase &c : AttrCases()) {
        SCOPED_TRACE("code " + std::to_string(c.Code));
        for (const TNoteRef &n : notes)
            cmdtest::MarkNote(s.E(), n);
        // All four notes are marked, two on each track, and one call changes them; the single undo
        // step has to cover both tracks.
        ApplyNoteAttribute(s.E(), c.Code, c.Value);
        for (size_t i = 0; i < notes.size(); ++i)
            EXPECT_EQ(c.Read(*cmdtest::NoteNow(song, notes[i])), i % 2 ? c.Attributed : c.Plain) << "track " << notes[i].Track;
        // OneStepUndone leaves the step done, so UndoLast has to take it back for the next case.
        EXPECT_TRUE(mousetest::OneStepUndone(song, saved, "code " + std::to_string(c.Code)));
        cmdtest::UndoLast(song);
        s.E().UnmarkAll(false);
    }
    // Codes outside the table change nothing and record nothing.
    EXPECT_EQ(cmdtest::FirstDifference(s.Text(), saved), "") << "after the table's cases";
    // 10 to 13 lie in a gap of the table, and 11 to 13 are slur codes that EditSlurOfMarkedNote
    // takes; 20 is past the table's end.
    for (const int code : {10, 11, 12, 13, 20}) {
        cmdtest::MarkNote(s.E(), notes[0]);
        ApplyNoteAttribute(s.E(), code, 1);
        EXPECT_FALSE(song.UndoStore.CanUndo()) << code;
        s.E().UnmarkAll(false);
    }
    EXPECT_EQ(cmdtest::FirstDifference(s.Text(), saved), "");
}

TEST_P(ScoreCommandBach, ShiftCodeSevenTimesAndTabClampReturnOrStay)
{
    mousetest::TSession s(GetParam());
    TTapeSong &song = *s.Song;
    const auto notes = cmdtest::NotesOf(song, cmdtest::TrackWithNotes(s.E(), 1), 1);
    // xDelta goes round the seven values from -3 to 3: 0, 1, 2, 3, -3, -2, -1 and back to 0. The
    // note is marked anew for each press because the marks are dropped after it.
    for (int i = 0; i < 7; ++i) {
        cmdtest::MarkNote(s.E(), notes[0]);
        ApplyNoteAttribute(s.E(), 15, 0);
        s.E().UnmarkAll(false);
    }
    EXPECT_EQ(NoteAttr(*cmdtest::NoteNow(song, notes[0]), CmdArrangement)->xDelta, 0);
    // From 0, a step of 40 stops at 32, -100 stops at 0 and 7 gives 7. Without the lower limit the
    // sum would end at 32 - 100 + 7 = -61.
    for (const int32_t step : {40, -100, 7}) {
        cmdtest::MarkNote(s.E(), notes[0]);
        ApplyNoteAttribute(s.E(), 8, step);
        s.E().UnmarkAll(false);
    }
    EXPECT_EQ(NoteAttr(*cmdtest::NoteNow(song, notes[0]), CmdArrangement)->Tab, 7);
}

TEST_P(ScoreCommandBach, VoiceSwitchesTheStaffVoicesInTheSameStep)
{
    mousetest::TSession s(GetParam());
    TTapeSong &song = *s.Song;
    const int32_t track = cmdtest::TrackWithNotes(s.E(), 1);
    const auto notes = cmdtest::NotesOf(song, track, 1);
    TPrintTrackObject *staff = s.E().Score()->PrintSection->PrintTrackList->FindTrack(track);
    ASSERT_NE(staff, nullptr);
    staff->Voices = 0;
    song.UndoStore.Clear();
    const std::string saved = s.Text();
    cmdtest::MarkNote(s.E(), notes[0]);
    ApplyNoteAttribute(s.E(), 0, 3);
    // The staff is fetched from the list again rather than read through the pointer from before
    // the command. Putting a note in voice 3 has to turn the staff's voices on.
    EXPECT_EQ(s.E().Score()->PrintSection->PrintTrackList->FindTrack(track)->Voices, 1);
    EXPECT_TRUE(mousetest::OneStepUndone(song, saved, "voice"));
    cmdtest::UndoLast(song);
    EXPECT_EQ(s.E().Score()->PrintSection->PrintTrackList->FindTrack(track)->Voices, 0);
}

// ---- Slurs and ties ----

struct TSlurCase {
    const char *Name;
    std::vector<TPlainNote> Notes;   // part-relative to the bar used
    std::vector<int> Marked;         // indexes into Notes
    // What the part holds afterwards: notes (start, key, length) and the
    // slur ends found (start index, end index); messages shown.
    std::vector<TPlainNote> After;
    std::vector<std::pair<int, int>> Slurs;
    std::vector<std::string> Messages;
};

TEST_P(ScoreCommandBach, SlursAndTiesOverMarkedNotes)
{
    mousetest::TSession s(GetParam());
    TTapeSong &song = *s.Song;
    const int32_t q = song.ppQTickerRes;
    const int32_t track = cmdtest::TrackWithNotes(s.E(), 1);
    const TPart &part = *song.GetPart(track, 0);
    // The middle of the part rounded down to a multiple of four quarters; the division must come
    // before the multiplication. With q = 480 and a part of 20000 ticks: 20000 / 2 / 1920 = 5,
    // times 1920 = 9600.
    const int32_t base = (part.PartEnd - part.PartStart) / 2 / (4 * q) * (4 * q);
    // With q = 480 the close pair is 0 to 480 and 600 to 840; the gap of 120 is bridged and one
    // note of 840 is left. In the chain the gaps are 4 ticks, and the note ends with the third at
    // 488 + 480 = 968. At a gap of two quarters the same key is slurred instead. A chord or a
    // single note has no later partner, so a message is shown and nothing is changed.
    const std::vector<TSlurCase> cases = {
        {"close pair ties", {{0, 60, q}, {q + q / 4, 60, q / 2}}, {0, 1}, {{0, 60, q + q / 4 + q / 2}}, {}, {}},
        {"far pair slurs", {{0, 60, q}, {3 * q, 60, q}}, {0, 1}, {{0, 60, q}, {3 * q, 60, q}}, {{0, 1}}, {}},
        {"chain of three is one note", {{0, 62, q / 2}, {q / 2 + 4, 62, q / 2}, {q + 8, 62, q}}, {0, 1, 2},
         {{0, 62, 2 * q + 8}}, {}, {}},
        {"far pair of keys slurs", {{0, 60, q}, {8 * q, 67, q}}, {0, 1}, {{0, 60, q}, {8 * q, 67, q}}, {{0, 1}}, {}},
        {"chord alone", {{0, 60, q}, {0, 64, q}}, {0, 1}, {{0, 60, q}, {0, 64, q}}, {}, {"message 12150 12209"}},
        {"one note", {{0, 60, q}}, {0}, {{0, 60, q}}, {}, {"message 12150 12209"}},
    };
    for (const TSlurCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // A copy is shifted, so that c.Notes stay relative to the bar and put holds part ticks.
        std::vector<TPlainNote> put = c.Notes;
        for (TPlainNote &n : put)
            n.Tick += base;
        // The range of 12 quarters covers the longest case, whose second note ends at 9 quarters,
        // and clears what the case before left there.
        cmdtest::PutNotes(song, track, 0, base, base + 12 * q, put);
        s.E().Relayout();
        s.Host.Calls.clear();
        const std::string saved = s.Text();
        for (const int i : c.Marked)
            cmdtest::MarkNote(s.E(), {track, 0, part.PartStart + put[size_t(i)].Tick, put[size_t(i)].Key});
        SlurMarkedNotes(s.E(), 0);
        std::vector<std::string> messages;
        // rfind with position 0 tests whether the call begins with the word; other host calls are
        // passed over.
        for (const std::string &call : s.Host.Calls)
            if (call.rfind("message", 0) == 0)
                messages.push_back(call);
        EXPECT_EQ(messages, c.Messages);
        std::vector<TPlainNote> held;
        TNoteList inRange;
        part.NotesInRange(base, base + 12 * q, inRange);
        for (const auto &n : inRange)
            held.push_back({n->StartTick - base, n->Key, n->Length});
        ASSERT_EQ(held.size(), c.After.size());
        for (size_t i = 0; i < held.size(); ++i) {
            EXPECT_EQ(held[i].Tick, c.After[i].Tick) << i;
            EXPECT_EQ(held[i].Key, c.After[i].Key) << i;
            EXPECT_EQ(held[i].Length, c.After[i].Length) << i;
        }
        for (const auto &[from, to] : c.Slurs) {
            const TNoteMsg &a = *inRange[size_t(from)], &b = *inRange[size_t(to)];
            const TBogenAttribut *start = a.FindBowAttr(CmdArrangement, true);
            const TBogenAttribut *end = b.FindBowAttr(CmdArrangement, false);
            ASSERT_TRUE(start && end);
            // Each side holds the key of its partner, and the start also the distance to it. For
            // the far pair at 0 and 3 * 480 that distance is 1440.
            EXPECT_EQ(start->TickDelta, b.StartTick - a.StartTick);
            EXPECT_EQ(start->EndRelKey, b.Key);
            EXPECT_EQ(end->EndRelKey, a.Key);
            EXPECT_EQ(start->TickEnd, -1);
        }
        if (c.Messages.empty())
            EXPECT_TRUE(mousetest::OneStepUndone(song, saved, c.Name));
        else
            EXPECT_FALSE(song.UndoStore.CanUndo());
        s.E().UnmarkAll(false);
    }
}

TEST_P(ScoreCommandBach, SlurShapesRemovalAndANewSlurFromAStartNote)
{
    mousetest::TSession s(GetParam());
    TTapeSong &song = *s.Song;
    const int32_t q = song.ppQTickerRes;
    const int32_t track = cmdtest::TrackWithNotes(s.E(), 1);
    const TPart &part = *song.GetPart(track, 0);
    const int32_t base = (part.PartEnd - part.PartStart) / 2 / (4 * q) * (4 * q);
    const std::vector<TPlainNote> put = {{base, 60, q}, {base + 2 * q, 64, q}, {base + 4 * q, 67, q}};
    cmdtest::PutNotes(song, track, 0, base, base + 8 * q, put);
    s.E().Relayout();
    auto ref = [&](int i) { return TNoteRef{track, 0, part.PartStart + put[size_t(i)].Tick, put[size_t(i)].Key}; };
    auto bow = [&](int i, bool start) {
        // -1 stands for no such slur end on the note, any other value is its shape. The flag picks
        // the start or the end of a slur, as FindBowAttr takes it.
        auto n = cmdtest::NoteNow(song, ref(i));
        const TBogenAttribut *b = n->FindBowAttr(CmdArrangement, start);
        return b ? int(b->BowChg) : -1;
    };
    auto slur = [&](int a, int b) {
        cmdtest::MarkNote(s.E(), ref(a));
        cmdtest::MarkNote(s.E(), ref(b));
        SlurMarkedNotes(s.E(), 0);
        s.E().UnmarkAll(false);
    };
    slur(0, 1);
    // A new slur from the same start: the old end note loses its end.
    slur(0, 2);
    // A new slur has to clean up the old partner, or the end left on note 1 would refer to a start
    // whose slur now leads to note 2.
    EXPECT_EQ(bow(1, false), -1);
    EXPECT_EQ(bow(2, false), 0);
    song.UndoStore.Clear();
    // Shape codes on the end note reach the start note's slur.
    struct TShape {
        int Code, Marked;
        int StartChg, EndPresent;
    };
    // The shape is carried from case to case, since no case is undone at its end: code 11 takes 0
    // to 2 and, used again, back to 0; code 13 sets 3; code 12 removes the slur, and both sides
    // are gone. The marked note is the slur's end in the first and last case and its start in the
    // others.
    for (const TShape &c : {TShape{11, 2, 2, 1}, TShape{11, 0, 0, 1}, TShape{13, 0, 3, 1}, TShape{12, 2, -1, 0}}) {
        SCOPED_TRACE("code " + std::to_string(c.Code));
        const std::string saved = s.Text();
        cmdtest::MarkNote(s.E(), ref(c.Marked));
        EditSlurOfMarkedNote(s.E(), c.Code);
        s.E().UnmarkAll(false);
        EXPECT_EQ(bow(0, true), c.StartChg);
        EXPECT_EQ(bow(2, false) >= 0, c.EndPresent == 1);
        EXPECT_TRUE(mousetest::OneStepUndone(song, saved, "shape"));
        song.UndoStore.Clear();
    }
    // A lone end note (its start is gone) loses its end with code 12.
    slur(1, 2);
    {
        // Takes the start away directly, without an undo step, which leaves note 2 with an end and
        // no start. put holds part ticks, so the search needs no subtraction. The block keeps on
        // and off from being used after the next command.
        TPart *edited = song.GetPart(track, 0);
        TMidiMsg *on = nullptr, *off = nullptr;
        int32_t onTick = 0, offTick = 0;
        ASSERT_EQ(edited->Notes->FindNoteStartingAt(put[1].Tick, put[1].Key, on, off, onTick, offTick), 1);
        on->Attributes->DeleteSlur(CmdArrangement);
    }
    song.UndoStore.Clear();
    ASSERT_GE(bow(2, false), 0);
    const std::string saved = s.Text();
    cmdtest::MarkNote(s.E(), ref(2));
    EditSlurOfMarkedNote(s.E(), 12);
    EXPECT_EQ(bow(2, false), -1);
    EXPECT_TRUE(mousetest::OneStepUndone(song, saved, "lone end"));
}

TEST_P(ScoreCommandBach, ChordTextAttributesChangeTheMarkedOfTwoAtOneTick)
{
    mousetest::TSession s(GetParam());
    TTapeSong &song = *s.Song;
    const int32_t tick = 4 * song.ppQTickerRes;
    song.ChordList.AddText(tick, 0, "C", false);
    song.ChordList.AddText(tick, 0, "G7", false);
    s.E().Relayout();
    song.UndoStore.Clear();
    // Code 3 comes with no offsets, code 21 with 4 and -6; both must touch the marked entry and
    // leave the other one at the same tick alone.
    for (const auto &[code, dx, dy] : {std::tuple{3, 0, 0}, std::tuple{21, 4, -6}}) {
        const std::string saved = s.Text();
        // Looked up again in each round by tick and text, because the tick alone does not tell the
        // two entries apart and no pointer should be held across an undo.
        TStrCounter *second = nullptr;
        for (int i = 0; i < song.ChordList.Count(); ++i)
            if (song.ChordList.Entry(i)->Tick == tick && song.ChordList.Entry(i)->GetText() == "G7")
                second = song.ChordList.Entry(i);
        ASSERT_NE(second, nullptr);
        TScoreHitRec hit;
        hit.Element = second;
        hit.List = &song.ChordList;
        hit.Text = second->GetText();
        hit.Tick = hit.PositionKey = tick;
        s.E().Selection().InsertMarked(std::make_unique<TMarkedStringObj>(mkChordText, hit));
        ApplyChordAttribute(s.E(), code, dx, dy);
        s.E().UnmarkAll(false);
        // An attribute on C as well would make the count 2; one on C alone would fail the text
        // comparison.
        int changed = 0;
        for (int i = 0; i < song.ChordList.Count(); ++i) {
            const TStrCounter &e = *song.ChordList.Entry(i);
            if (e.Tick == tick && e.Attributes && e.Attributes->Count() > 0) {
                ++changed;
                EXPECT_EQ(e.GetText(), "G7");
            }
        }
        EXPECT_EQ(changed, 1);
        EXPECT_TRUE(mousetest::OneStepUndone(song, saved, "chord code " + std::to_string(code)));
        cmdtest::UndoLast(song);
    }
}

// ---- The arrow keys ----

struct TArrowCase {
    const char *Kind;   // "note", "chord", "karaoke"
    bool Vertical;
    int Direction;
    bool Shift;
    // Expected change: key and tick of a note, or DeltaX / DeltaY / tick of a text.
    int Key, Tick, DeltaX, DeltaY;
    bool Recorded;
};

// Runs the same table in the page and the line editor, so it uses just what both classes offer.
// The cases share one note and, a quarter later, one chord text and one karaoke text; each
// recorded change is undone at the end of its case.
template <class Editor> void RunArrowCases(Editor &editor, TTapeSong &song)
{
    TCmdSettings settings;
    const int32_t q = song.ppQTickerRes;
    const int32_t half = editor.NoteLength() / 2;
    // An editor grid of 0 falls back to an eighth, and a coarser grid is cut to it. With q = 480:
    // 0 gives 240, 480 gives 240, 120 stays 120.
    const int32_t grid = std::min<int32_t>(editor.Grid() > 0 ? editor.Grid() : q / 2, q / 2);
    // For texts Shift changes the offset and leaves the tick alone: up is -13 in y, right is 13 in
    // x, the sidSymbolShiftStep set above. Without it a sideways key moves the tick by the grid.
    // For notes Shift makes no difference in these rows: a vertical key is one semitone, a
    // horizontal one half the editor's note length.
    const std::vector<TArrowCase> cases = {
        {"note", true, 1, false, 1, 0, 0, 0, true},    {"note", true, -1, true, -1, 0, 0, 0, true},
        {"note", false, 1, false, 0, half, 0, 0, true}, {"note", false, -1, true, 0, -half, 0, 0, true},
        {"chord", true, 1, true, 0, 0, 0, -13, true},  {"chord", true, -1, true, 0, 0, 0, 13, true},
        {"chord", true, 1, false, 0, 0, 0, 0, false},  {"chord", false, 1, true, 0, 0, 13, 0, true},
        {"chord", false, 1, false, 0, grid, 0, 0, true}, {"chord", false, -1, false, 0, -grid, 0, 0, true},
        {"karaoke", false, -1, true, 0, 0, -13, 0, true}, {"karaoke", false, 1, false, 0, grid, 0, 0, true},
        {"karaoke", true, 1, true, 0, 0, 0, 0, false},
    };
    const int32_t track = cmdtest::TrackWithNotes(editor, 1);
    const TPart &part = *song.GetPart(track, 0);
    const int32_t base = (part.PartEnd - part.PartStart) / 2 / (4 * q) * (4 * q);
    // Leaves this note alone in its bar and in those around it, so that a move by half a note
    // length meets no other note of the part.
    cmdtest::PutNotes(song, track, 0, base - 4 * q, base + 8 * q, {{base, 60, q}});
    const TNoteRef note{track, 0, part.PartStart + base, 60};
    const int32_t textTick = note.Tick + q;
    song.ChordList.AddText(textTick, 0, "Am", false);
    song.KaraokeList.AddText(textTick, 0, "la", false);
    editor.Relayout();
    song.UndoStore.Clear();
    for (const TArrowCase &c : cases) {
        SCOPED_TRACE(std::string(c.Kind) + (c.Vertical ? " vertical " : " horizontal ") + std::to_string(c.Direction) +
                     (c.Shift ? " shift" : ""));
        const std::string saved = editortest::SongText(song);
        const bool karaoke = std::string(c.Kind) == "karaoke";
        TStrCounterColl &texts = karaoke ? song.KaraokeList : song.ChordList;
        if (std::string(c.Kind) == "note") {
            cmdtest::MarkNote(editor, note);
        } else {
            TStrCounter *entry = nullptr;
            for (int i = 0; i < texts.Count(); ++i)
                if (texts.Entry(i)->Tick == textTick)
                    entry = texts.Entry(i);
            ASSERT_NE(entry, nullptr);
            TScoreHitRec hit;
            hit.Element = entry;
            hit.List = &texts;
            hit.Text = entry->GetText();
            hit.Tick = hit.PositionKey = textTick;
            editor.Selection().InsertMarked(std::make_unique<TMarkedStringObj>(karaoke ? mkKaraoke : mkChordText, hit));
        }
        if (c.Vertical)
            MoveMarkedVertical(editor, c.Direction, c.Shift ? 1 : 0);
        else
            MoveMarkedHorizontal(editor, c.Direction, c.Shift ? 1 : 0);
        editor.UnmarkAll(false);
        EXPECT_EQ(song.UndoStore.CanUndo(), c.Recorded);
        if (!c.Recorded) {
            EXPECT_EQ(cmdtest::FirstDifference(editortest::SongText(song), saved), "");
            continue;
        }
        if (std::string(c.Kind) == "note") {
            const TNoteRef moved{note.Track, note.Part, note.Tick + c.Tick, note.Key + c.Key};
            // The part index is found anew from the tick, since a note moved sideways may come to
            // lie in another part.
            TPart *part = nullptr;
            int index = -1;
            song.Track(track)->PartAtTick(moved.Tick, part, index);
            EXPECT_NE(cmdtest::NoteNow(song, {moved.Track, index, moved.Tick, moved.Key}), nullptr);
        } else {
            const TStrCounter *found = nullptr;
            for (int i = 0; i < texts.Count(); ++i)
                if (texts.Entry(i)->Tick == textTick + c.Tick)
                    found = texts.Entry(i);
            ASSERT_NE(found, nullptr);
            const TMainAttribut *offset = found->Attributes ? found->Attributes->Find(editor.CurrentArrangement(), akMain)
                                                            : nullptr;
            EXPECT_EQ(offset ? offset->DeltaX : 0, c.DeltaX);
            EXPECT_EQ(offset ? offset->DeltaY : 0, c.DeltaY);
        }
        EXPECT_TRUE(mousetest::OneStepUndone(song, saved, "arrow"));
        cmdtest::UndoLast(song);
    }
}

TEST_P(ScoreCommandBach, ArrowKeysInThePageEditor)
{
    mousetest::TSession s(GetParam());
    RunArrowCases(s.E(), *s.Song);
}

TEST_P(ScoreCommandBach, ArrowKeysInTheLineEditor)
{
    editortest::UseMusicFonts();
    auto song = editortest::ScoredSong(GetParam());
    song->UndoStore.Clear();
    editortest::TRecordingHost host(song.get());
    QWidget window;
    window.resize(900, 400);
    // The window is the Qt parent and deletes the editor. Song and host are declared before the
    // window and so outlive it.
    auto *editor = new TLineEditor(&window, host);
    editor->setGeometry(0, 0, 900, 400);
    window.show();
    editor->SetSong(song.get(), 0, 0);
    RunArrowCases(*editor, *song);
}

// A single lyric moved by a sixteenth, and a single karaoke text stepped by
// the grid (an eighth), land on the bar's spacing position next to them when
// it lies closer than an eighth; further off they move as usual.
TEST_P(ScoreCommandBach, SingleTextsSnapToTheBarsSpacing)
{
    mousetest::TSession s(GetParam());
    TTapeSong &song = *s.Song;
    const TTickerResolution ticks(song.ppQTickerRes);
    ASSERT_TRUE(s.E().Grid() == 0 || s.E().Grid() >= ticks.Eighth);   // the text grid is an eighth note
    const int32_t q = song.ppQTickerRes;
    // Multiplies first, as 160 / 480 would be 0 in whole numbers. With q = 120, at(160) is 160 *
    // 120 / 480 = 40.
    const auto at = [q](int32_t ticks480) { return ticks480 * q / 480; };   // ticks written at 480 per quarter
    const int32_t track = cmdtest::TrackWithNotes(s.E(), 1);
    const TPart &part = *song.GetPart(track, 0);
    // The third bar, on the first page the editor lays out: quarters around
    // triplet eighths in the second beat (spacing at 0, 480, 640, 800, 960,
    // 1440); the other staves are emptied.
    const int32_t base = 8 * q;
    const TPrintTrackList &staves = *CommandScore(s.E())->PrintSection->PrintTrackList;
    // The tested track and tracks without a first part are passed over. Notes left on other staves
    // would add spacing positions of their own, and the distances in the table would no longer
    // hold.
    for (int i = 0; i < staves.Count(); ++i)
        if (const int32_t t = staves.Track(i)->TrackNr; t != track && song.GetPart(t, 0))
            cmdtest::PutNotes(song, t, 0, base - 4 * q, base + 8 * q, {});
    cmdtest::PutNotes(song, track, 0, base - 4 * q, base + 8 * q,
                      {{base, 60, q},
                       {base + q, 62, at(160)},
                       {base + at(640), 64, at(160)},
                       {base + at(800), 65, at(160)},
                       {base + 2 * q, 67, q},
                       {base + 3 * q, 69, q}});
    s.E().Relayout();
    struct TCase {
        const char *Name;
        bool Karaoke;
        int32_t From;   // ticks at 480 per quarter into the bar
        int Direction;
        int32_t To;
    };
    const TCase cases[] = {
        {"lyric left onto the triplet before", false, 700, -1, 640},
        {"lyric right onto the triplet after", false, 700, 1, 800},
        {"lyric left, the note an eighth away", false, 1200, -1, 1080},
        {"karaoke back onto the triplet before", true, 700, -1, 640},
        {"karaoke forward onto the triplet after", true, 700, 1, 800},
        {"karaoke forward, the note far", true, 1000, 1, 1200},
        {"karaoke back, the note far", true, 1250, -1, 1200},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const int32_t tick = part.PartStart + base + at(c.From);
        // Lyrics belong to the part and count from its start; karaoke texts belong to the song and
        // use song ticks. AddText gets the tick in the list's own terms, while the hit below
        // carries the song tick for both.
        TStrCounterColl &texts = c.Karaoke ? song.KaraokeList : *song.GetPart(track, 0)->Lyrics;
        TStrCounter *entry = texts.AddText(c.Karaoke ? tick : tick - part.PartStart, 0, "la", false);
        song.UndoStore.Clear();
        s.E().Relayout();
        const std::string saved = s.Text();
        TScoreHitRec hit;
        hit.Element = entry;
        hit.List = &texts;
        hit.Track = c.Karaoke ? 0 : track;
        hit.PartIndex = c.Karaoke ? -1 : 0;
        hit.Tick = hit.PositionKey = tick;
        s.E().Selection().InsertMarked(std::make_unique<TMarkedStringObj>(c.Karaoke ? mkKaraoke : mkLyric, hit));
        MoveMarkedHorizontal(s.E(), c.Direction, 0);
        s.E().UnmarkAll(false);
        const int32_t wanted = (c.Karaoke ? part.PartStart : 0) + base + at(c.To);
        int found = 0;
        for (int i = 0; i < texts.Count(); ++i)
            if (texts.Entry(i)->Text == "la") {
                EXPECT_EQ(texts.Entry(i)->Tick, wanted);
                ++found;
            }
        EXPECT_EQ(found, 1);
        EXPECT_TRUE(mousetest::OneStepUndone(song, saved, "text step"));
        cmdtest::UndoLast(song);
        // The text was added without an undo step, so UndoLast leaves it in the list; it is
        // removed here, or the next case on this list would find two. Going backwards keeps the
        // indexes of the entries still to be visited.
        for (int i = texts.Count() - 1; i >= 0; --i)
            if (texts.Entry(i)->Text == "la")
                texts.DeleteItem(i);
    }
}

// The page editor keeps marked notes marked across the rebuild a command
// makes: a second arrow press moves the same note again, each press one
// step. A note marked by MarkNoteNear shows its mark.
TEST_P(ScoreCommandBach, MarkedNotesStayMarkedAcrossRebuilds)
{
    mousetest::TSession s(GetParam());
    TTapeSong &song = *s.Song;
    TScoreEditor &e = s.E();
    const int32_t q = song.ppQTickerRes;
    const int32_t track = cmdtest::TrackWithNotes(e, 1);
    const int32_t base = 4 * q;   // the second bar, on the first page
    cmdtest::PutNotes(song, track, 0, base - 4 * q, base + 8 * q, {{base, 60, q}, {base + 2 * q, 67, q}});
    e.Relayout();
    const int32_t start = song.GetPart(track, 0)->PartStart;
    ASSERT_TRUE(MarkNoteNear(e, start + base, track, 0));
    ASSERT_EQ(e.Marks().size(), 1u);
    const std::string saved = s.Text();
    // Tick and Key are the position after all presses so far: up twice to 62, right by an eighth,
    // then down to 61.
    const struct {
        bool Vertical;
        int Direction;
        int32_t Tick;   // after the press, from the bar's start
        int Key;
    } presses[] = {{true, 1, 0, 61}, {true, 1, 0, 62}, {false, 1, q / 2, 62}, {true, -1, q / 2, 61}};
    int steps = 0;
    for (const auto &p : presses) {
        if (p.Vertical)
            MoveMarkedVertical(e, p.Direction, 0);
        else
            MoveMarkedHorizontal(e, p.Direction, 0);
        ++steps;
        EXPECT_NE(cmdtest::NoteNow(song, {track, 0, start + base + p.Tick, p.Key}), nullptr) << steps;
        EXPECT_EQ(e.Selection().Count(), 1) << steps;
        EXPECT_EQ(e.Marks().size(), 1u) << steps;
        EXPECT_EQ(song.UndoStore.UndoList().Count(), steps);
    }
    // The other note never moved; every step undone gives the saved song.
    EXPECT_NE(cmdtest::NoteNow(song, {track, 0, start + base + 2 * q, 67}), nullptr);
    while (song.UndoStore.CanUndo())
        ApplyUndoRecord(*song.UndoStore.PopUndo(), song, song, true, {});
    EXPECT_EQ(cmdtest::FirstDifference(s.Text(), saved), "");
}

// A command's rebuild finds at once the marks of the marked notes on the
// pages in view; a note on a page out of view stays marked and gets its
// mark when its page is shown.
TEST_P(ScoreCommandBach, MarksOutOfViewFollowWhenShown)
{
    mousetest::TSession s(GetParam());
    TScoreEditor &e = s.E();
    e.LayOutAll();
    ASSERT_GE(e.Pages()->PageCount(), 2);
    const int far = 2;   // out of view with page 1 shown
    mousetest::Show(e, 1, QPoint(0, 0));
    const int32_t track = cmdtest::TrackWithNotes(e, 1);
    // Marks by building the object directly, as the note on the far page is not in view. An
    // assertion that fails inside leaves the lambda but not the test.
    const auto mark = [&](int page) {
        const int32_t tick = e.Pages()->Line(page, 0).Bars->Bar(0)->StartTick;
        // The track's first note starting there or after.
        int32_t noteTick = -1;
        int key = 0;
        const TTrackHeader &header = *s.Song->Track(track);
        for (int p = 0; p < header.Parts->Count() && noteTick < 0; ++p) {
            const TPart &part = *header.Parts->Part(p);
            // Notes count from the part's start. The noteTick < 0 in each loop condition ends all
            // three loops at the first note found.
            for (int c = part.Notes->LowerBound(tick - part.PartStart); c < part.Notes->Count() && noteTick < 0; ++c) {
                const TMidiCounter &at = *part.Notes->Counter(c);
                // In MIDI a note-on with velocity 0 means note-off, so Data2 has to be above 0.
                for (int m = 0; m < at.Msgs.Count() && noteTick < 0; ++m)
                    if (at.Msgs.Msg(m)->EffectiveStatus() == 0x90 && at.Msgs.Msg(m)->Data2 > 0) {
                        noteTick = part.PartStart + at.Tick;
                        key = at.Msgs.Msg(m)->Data1;
                    }
            }
        }
        ASSERT_GE(noteTick, tick);
        TScoreHitRec hit;
        TPart *part = nullptr;
        ASSERT_TRUE(s.Song->Track(track)->PartAtTick(noteTick, part, hit.PartIndex));
        hit.Track = track;
        hit.Tick = hit.PositionKey = noteTick;
        hit.Key = uint8_t(key);
        auto note = std::make_unique<TMarkedNotenObj>(hit);
        note->Key = uint8_t(key);
        note->SourceTick = noteTick;
        e.Selection().InsertMarked(std::move(note));
    };
    mark(1);
    mark(far);
    // The attribute change makes the editor rebuild, which is the event under test. Both notes
    // must stay in the selection, but just the one on page 1 has a drawn mark so far.
    ApplyNoteAttribute(e, 2, 1);
    EXPECT_EQ(e.Selection().Count(), 2);
    ASSERT_EQ(e.Marks().size(), 1u);
    EXPECT_EQ(e.Marks()[0].Page, 1);
    for (int i = 0; i < 100; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(e.Marks().size(), 1u) << "idle time paints no page out of view";
    mousetest::Show(e, far, QPoint(0, 0));
    (void)e.Grab(1);
    EXPECT_EQ(e.Selection().Count(), 2);
    ASSERT_EQ(e.Marks().size(), 2u);
    EXPECT_EQ(e.Marks()[1].Page, far);
}

// ---- Hidden bars ----

TEST_P(ScoreCommandBach, HiddenBarsHiddenShownAtMarkersAndAfterTheEnd)
{
    mousetest::TSession s(GetParam());
    TTapeSong &song = *s.Song;
    TScoreEditor &e = s.E();
    auto fields = [&] { return e.Score()->FieldList.get(); };
    auto ranges = [&] {
        std::string out;
        for (int i = 0; i < fields()->Count(); ++i)
            out += std::to_string(fields()->Range(i)->BarStart) + "+" + std::to_string(fields()->Range(i)->BarNum) + " ";
        return out;
    };
    const int32_t total = fields()->EndSongBar();
    ASSERT_GT(total, 30);
    // Two entries are enough for a range: selecting 2 and 11 hides the bars between as well, as
    // the ranges below show.
    auto select = [&](int32_t first, int32_t last) {
        e.BarSelection().Clear();
        e.BarSelection().Append({first, first + 1, 1});
        e.BarSelection().Append({last, last + 1, 1});
    };
    // Song bars 2..11 hidden (score bars from 0 equal song bars here).
    std::string saved = s.Text();
    select(2, 11);
    EXPECT_TRUE(HideSelectedBars(e));
    EXPECT_EQ(ranges(), "0+2 12+" + std::to_string(total - 12) + " ");
    EXPECT_TRUE(mousetest::OneStepUndone(song, saved, "hide"));
    song.UndoStore.Clear();
    const std::string hidden = s.Text();
    struct TShowCase {
        int32_t Mark, Count;
        std::string After;
        bool Done;
    };
    const std::string rest = std::to_string(total - 12);
    // The hidden bars 2 to 11 lie before the range at 12. Showing 4 from mark 13 adds bars 2 to 5
    // to the first range, 0+6; 8 makes 0+10; a count of -1 shows them all, and the two ranges join
    // into one. Without a mark, or with a mark at 2, nothing is shown.
    for (const TShowCase &c : {TShowCase{13, 4, "0+6 12+" + rest + " ", true},
                               TShowCase{13, 8, "0+10 12+" + rest + " ", true},
                               TShowCase{13, -1, "0+" + std::to_string(total) + " ", true},
                               TShowCase{-1, -1, "0+2 12+" + rest + " ", false},
                               TShowCase{2, -1, "0+2 12+" + rest + " ", false}}) {
        SCOPED_TRACE(std::to_string(c.Mark) + " " + std::to_string(c.Count));
        e.SetHiddenBarsMark(c.Mark);
        EXPECT_EQ(ShowHiddenBars(e, c.Count), c.Done);
        // The mark is used up by the call, whether bars were shown or not.
        EXPECT_EQ(e.HiddenBarsMark(), -1);
        EXPECT_EQ(ranges(), c.After);
        if (c.Done) {
            EXPECT_TRUE(mousetest::OneStepUndone(song, hidden, "show"));
            cmdtest::UndoLast(song);
        }
        EXPECT_EQ(cmdtest::FirstDifference(s.Text(), hidden), "");
    }
    // After the end: the last ten bars hidden, then 4 and 8 shown there.
    select(fields()->SongBarToScoreBar(total - 10), fields()->SongBarToScoreBar(total - 1));
    // The selection counts score bars, which skip the ten hidden ones, so the song bars were
    // converted first: with 35 song bars, 25 to 34 are score bars 15 to 24.
    ASSERT_TRUE(HideSelectedBars(e));
    song.UndoStore.Clear();
    const std::string cut = s.Text();
    for (const int32_t count : {4, 8}) {
        e.SetHiddenBarsMark(total - 10);
        EXPECT_TRUE(ShowHiddenBars(e, count));
        EXPECT_EQ(fields()->EndSongBar(), total - 10 + count);
        EXPECT_TRUE(mousetest::OneStepUndone(song, cut, "after end"));
        cmdtest::UndoLast(song);
        // The other way in: ShowBarsAfterEnd is called without a mark being set and has to reach
        // the same end. It starts from the state that UndoLast has just restored.
        EXPECT_TRUE(ShowBarsAfterEnd(e, nullptr, count));
        EXPECT_EQ(fields()->EndSongBar(), total - 10 + count);
        cmdtest::UndoLast(song);
    }
    // Every shown bar at once is refused: no marker would be left.
    select(0, fields()->TotalBars() - 1);
    EXPECT_FALSE(HideSelectedBars(e));
    EXPECT_EQ(cmdtest::FirstDifference(s.Text(), cut), "");
}

// ---- Random sequences ----

TEST(ScoreCommandRandom, SequencesUndoneAndRedoneByteForByte)
{
    mousetest::TSession s("concerto_for_orchestra_1.mid");
    TTapeSong &song = *s.Song;
    song.UndoStore.Clear();
    // Sequences shorter than the undo store's depth, so that all of them can be undone.
    for (const unsigned seed : {90210u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // The same seed gives the same numbers, so a failing run can be repeated from the seed
        // shown in the trace.
        std::mt19937 random(seed);
        const std::string saved = s.Text();
        // Tracks with fewer than six notes are left out, as each step picks from six.
        std::vector<int32_t> tracks;
        for (int32_t t = 1; t <= 64; ++t)
            if (cmdtest::NotesOf(song, t, 6).size() == 6)
                tracks.push_back(t);
        ASSERT_FALSE(tracks.empty());
        for (int step = 0; step < DefaultUndoDepth - 1; ++step) {
            const int32_t track = tracks[random() % tracks.size()];
            const auto notes = cmdtest::NotesOf(song, track, 6);
            // first is 0 to 3 and count 1 to 3, so the highest index is 3 + 3 - 1 = 5, the last of
            // the six notes fetched.
            const size_t first = random() % 4, count = 1 + random() % 3;
            for (size_t i = first; i < first + count; ++i)
                cmdtest::MarkNote(s.E(), notes[i]);
            const unsigned op = random() % 6;
            switch (op) {
            // Codes 10 to 13 are among those drawn and record nothing; the value runs from -1 to
            // 3.
            case 0: ApplyNoteAttribute(s.E(), int(random() % 20), int32_t(random() % 5) - 1); break;
            case 1: SlurMarkedNotes(s.E(), int(random() % 2)); break;
            case 2: MoveMarkedVertical(s.E(), random() % 2 ? 1 : -1, 0); break;
            case 3: MoveMarkedHorizontal(s.E(), random() % 2 ? 1 : -1, 0); break;
            case 4: EditSlurOfMarkedNote(s.E(), 11 + int(random() % 3)); break;
            default: {
                const int32_t bar = 1 + int32_t(random() % 20);
                s.E().BarSelection().Clear();
                s.E().BarSelection().Append({bar, bar + 1, 1});
                HideSelectedBars(s.E());
            }
            }
            s.E().UnmarkAll(false);
        }
        const std::string after = s.Text();
        int steps = 0;
        while (song.UndoStore.CanUndo()) {
            ApplyUndoRecord(*song.UndoStore.PopUndo(), song, song, true, {});
            ++steps;
        }
        EXPECT_EQ(cmdtest::FirstDifference(s.Text(), saved), "") << steps << " steps undone";
        while (song.UndoStore.CanRedo())
            ApplyUndoRecord(*song.UndoStore.PopRedo(), song, song, false, {});
        EXPECT_EQ(cmdtest::FirstDifference(s.Text(), after), "");
        while (song.UndoStore.CanUndo())
            ApplyUndoRecord(*song.UndoStore.PopUndo(), song, song, true, {});
        song.UndoStore.Clear();
        s.E().Relayout();
    }
}

// The first four letters name the test, bach and conc: GoogleTest wants letters, digits or
// underscores there, so the dot of the file name has to go, and the names must differ.
INSTANTIATE_TEST_SUITE_P(RealSongs, ScoreCommandSongs,
                         ::testing::Values("bach_846.mid", "concerto_for_orchestra_1.mid"),
                         [](const auto &info) { return std::string(info.param).substr(0, 4); });
INSTANTIATE_TEST_SUITE_P(RealSongs, ScoreCommandBach, ::testing::Values("bach_846.mid"),
                         [](const auto &info) { return std::string(info.param).substr(0, 4); });

}  // namespace
