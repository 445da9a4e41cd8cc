// Score symbols, staff symbols and texts, part symbols in a score, and spans
// of score material on real songs: every operation undoes to the saved text
// form byte for byte and redoes to the edited one; the score laid out again
// only where the undo record says gives the pages of a whole layout; the
// edge cases of pastes, range deletions, moves on the grid and spans.
#include "editharness.h"
#include "operationfixtures.h"

#include "document/markedlist.h"
#include "document/rangeclips.h"
#include "document/song.h"
#include "editing/noteshift.h"
#include "editing/scoresymbols.h"
#include "editing/staffspans.h"
#include "editing/undoapply.h"
#include "editing/undorecords.h"
#include "editing/undowindow.h"
#include "engine/scorepages.h"
#include "foundation/errors.h"
#include "layout/barranges.h"
#include "layout/elementhits.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "song/document/clips.h"
#include "song/document/part.h"
#include "song/document/undostore.h"
#include "song/events/attributekinds.h"
#include "song/events/attributes.h"
#include "song/events/graficcollection.h"
#include "song/events/textcolls.h"
#include "song/maps/timesigmap.h"
#include "support/fixedmetrics.h"

#include <gtest/gtest.h>

namespace symboltest {

// Returns the live score of arrangement 0 without a null check, so the song must have been given
// score data first.
TScoreData &Score(TTapeSong &song)
{
    return *song.GetScoreData(0);
}

// The index is the staff's place in the print section, not a track number, and has to exist.
TPrintTrackObject &Staff(TTapeSong &song, int index)
{
    return *Score(song).PrintSection->PrintTrackList->Track(index);
}

// Takes positions from the song's own time signatures, so the same edits land on bar lines in
// songs of different meters.
int32_t BarTick(TTapeSong &song, int32_t bar)
{
    return song.TaktArtList.BarToTick(bar);
}

// The staff PrepareSong gave a symbol and a free text.
int StaffWithMaterial(TTapeSong &song)
{
    const TPrintTrackList &staves = *Score(song).PrintSection->PrintTrackList;
    for (int i = 0; i < staves.Count(); ++i)
        if (staves.Track(i)->FreeTrackTextList->Count() > 0)
            return i;
    return 0;
}

std::unique_ptr<TTapeSong> PreparedScoreSong(const std::string &file)
{
    auto song = ImportSong(file);
    opfixtures::PrepareSong(*song);
    // Material of the last staff in bars 2 and 6 for the ranges, spans and moves.
    const int last = Score(*song).PrintSection->PrintTrackList->Count() - 1;
    // Bars 2 and 6 are the start and the end of the range that the deletion tests use: what lies
    // at bar 2 is inside, what lies at bar 6 is just outside.
    Staff(*song, last).TrackGraficList->AddSymbol(BarTick(*song, 2), 20, 0, 50, 0, 0, 0, 0, nullptr);
    Staff(*song, last).TrackGraficList->AddSymbol(BarTick(*song, 6), 23, 0, 52, 0, 0, 0, 0, nullptr);
    Staff(*song, last).FreeTrackTextList->AddInOrder(TStrCounter::CreateText(BarTick(*song, 2), "cresc.", 30, 0, false));
    Staff(*song, last).FreeTrackTextList->AddInOrder(TStrCounter::CreateText(BarTick(*song, 6), "dolce", 9, 0, false));
    return song;
}

int LastStaff(TTapeSong &song)
{
    return Score(song).PrintSection->PrintTrackList->Count() - 1;
}

// Adapts operations that add to a record given to them to the form TNamedEdit wants, an edit that
// returns its record. The compound is made here, filled by the callback and handed to the caller.
std::unique_ptr<TUndoBasisObject> Into(const std::function<void(TUndoBasisObject &)> &fill)
{
    auto compound = NewCompound(13240);
    fill(*compound);
    return compound;
}

// Builds a clip whose ticks count from the paste position. Every staff gets a symbol at 10 and a
// text at 20, so a paste at 3840 puts them at 3850 and 3860. With no staves the clip holds only
// the arrangement symbol.
std::unique_ptr<TTapeClip> StaffClip(int staves)
{
    auto made = std::make_unique<TTapeClip>(TTapeSong::TrackCount);
    TTapeClip &clip = *made;
    for (int i = 0; i < staves; ++i) {
        auto staffClip = std::make_unique<TPrintTrackRangeClip>();
        staffClip->Clip.Symbols->AddSymbol(10, 30, 0, 53, 0, 0, 0, 0, nullptr);
        staffClip->Clip.Texts->AddInOrder(TStrCounter::CreateText(20, "pasted", 5, 0, false));
        // The entry's index is the staff number it is for, so a clip for staff n needs n + 1
        // entries.
        clip.OtherList.Add(std::move(staffClip));
    }
    clip.Symbols.AddSymbol(0, 10, 0, 113, 0, 0, 0, 0, nullptr);
    return made;
}

// The mark points at the text in the staff's list, not at a copy, so the text must still exist
// when the marks are used. The index counts in list order at the time of marking.
void MarkStaffText(TMarkedList &marked, TTapeSong &song, int staff, int index)
{
    TScoreHitRec hit;
    TStrCounter &entry = *Staff(song, staff).FreeTrackTextList->Entry(index);
    hit.Element = &entry;
    hit.Tick = entry.Tick;
    hit.Track = staff;
    marked.InsertMarked(std::make_unique<TMarkedStringObj>(mkTrackText, hit));
}

void MarkStaffSymbol(TMarkedList &marked, TTapeSong &song, int staff, int index)
{
    TScoreHitRec hit;
    TGraficCharCounter &symbol = *Staff(song, staff).TrackGraficList->Entry(index);
    hit.Element = &symbol;
    hit.Tick = symbol.Tick;
    hit.Track = staff;
    // The symbol comes from the staff's own list and not from a part, hence no part index.
    hit.PartIndex = -1;
    marked.InsertMarked(std::make_unique<TMarkedSymbolObj>(mkTrackSymbol, hit));
}

// Every edit works out its ticks and entries from the song it is given, at the moment it runs.
// This lets the same list serve single edits on fresh songs and a sequence where earlier edits
// have already moved or removed material. The order matters for the sequence: entries taken by
// index must still be there.
std::vector<TNamedEdit> SymbolCases()
{
    return {
        {"score symbol inserted",
         [](TTapeSong &s) {
             TGraficCharCounter symbol(BarTick(s, 5), 10, 0, 113, 0, 0, 0);
             // For symbols of the score, code 6 inserts, 7 deletes and 8 changes. The staff and
             // part calls below use 6 and 7 the same way.
             return DoSymbolEventEdit(s, 6, 0, nullptr, symbol);
         }},
        {"score symbol deleted",
         [](TTapeSong &s) { return DoSymbolEventEdit(s, 7, 0, nullptr, *Score(s).GlobalGraficList->Entry(0)); }},
        {"score symbol changed",
         [](TTapeSong &s) {
             // The change gets only the altered copy, so the stored symbol has to be found by what
             // the copy still shares with it, such as its tick. Only LengthT and Val2 differ.
             auto changed = TGraficCharCounter::CreateCopy(*Score(s).GlobalGraficList->Entry(1));
             changed->LengthT = 5;
             changed->Val2 = 2;
             return DoSymbolEventEdit(s, 8, 0, nullptr, *changed);
         }},
        {"staff symbol inserted",
         [](TTapeSong &s) {
             TGraficCharCounter symbol(BarTick(s, 3), 15, 0, 51, 0, 0, 0);
             return DoStaffSymbolEdit(s, 6, 0, symbol, LastStaff(s));
         }},
        {"staff symbol deleted",
         [](TTapeSong &s) {
             return DoStaffSymbolEdit(s, 7, 0, *Staff(s, LastStaff(s)).TrackGraficList->Entry(0), LastStaff(s));
         }},
        {"part symbol deleted in the score",
         [](TTapeSong &s) {
             // Needs a part with at least one symbol, which PrepareSong has to provide; Entry(0)
             // is read without a check.
             const auto busy = opfixtures::BusiestPart(s);
             return DoPartSymbolEdit(s, 7, 0, *busy.Part->Symbols->Entry(0), busy.Index, busy.Track);
         }},
        {"staff text inserted",
         [](TTapeSong &s) {
             auto text = TStrCounter::CreateText(BarTick(s, 4), "rit.", 12, 3, false);
             return DoFreeTrackText(s, 13, 0, *text, LastStaff(s));
         }},
        {"staff text deleted",
         [](TTapeSong &s) {
             return DoFreeTrackText(s, 14, 0, *Staff(s, LastStaff(s)).FreeTrackTextList->Entry(0), LastStaff(s));
         }},
        {"staff text changed",
         [](TTapeSong &s) {
             // In the sequence a text was inserted at bar 4 and the first one deleted before this
             // runs. If the staff held only the two prepared texts, "rit." and "dolce" are left
             // and entry 1 is "dolce".
             const TStrCounter &entry = *Staff(s, LastStaff(s)).FreeTrackTextList->Entry(1);
             auto changed = TStrCounter::CreateCopy(entry);
             changed->SetText("espressivo");
             changed->Pos = 40;
             // Code 15 takes two texts: the entry to be changed and, last, its new form. Codes 13
             // and 14 insert and delete with one.
             return DoFreeTrackText(s, 15, 0, entry, LastStaff(s), changed.get());
         }},
        {"staff content of bars 2 to 5 deleted",
         [](TTapeSong &s) {
             return Into([&](TUndoBasisObject &r) {
                 // The staff range is given as start and length, so the length of bars 2 to 5 is
                 // the tick of bar 6 less that of bar 2.
                 DeleteStaffContentInRange(r, s, BarTick(s, 2), BarTick(s, 6) - BarTick(s, 2));
             });
         }},
        {"score symbols of bars 3 and 4 deleted",
         [](TTapeSong &s) {
             return Into([&](TUndoBasisObject &r) {
                 // Here the end comes before the start, unlike the staff call above. The end, bar
                 // 5, is not included, which leaves bars 3 and 4.
                 DeleteArrangementSymbolsInRange(r, s, 0, BarTick(s, 5), BarTick(s, 3));
             });
         }},
        {"staff content pasted three times",
         [](TTapeSong &s) {
             // One entry more than the last staff's number, because the paste looks up its clip
             // entry by staff number.
             const auto clip = StaffClip(LastStaff(s) + 1);
             return Into([&](TUndoBasisObject &r) {
                 // Three repetitions, the first at bar 3 and each BarTick(s, 2) ticks after the
                 // one before.
                 PasteStaffContent(r, s, 0, 3, BarTick(s, 2), BarTick(s, 3), LastStaff(s), *clip);
             });
         }},
        {"score symbols pasted twice",
         [](TTapeSong &s) {
             // Without staves the clip carries just the arrangement symbol, which is all this
             // paste uses.
             const auto clip = StaffClip(0);
             return Into([&](TUndoBasisObject &r) { PasteArrangementSymbols(r, s, 0, 2, BarTick(s, 2), BarTick(s, 7), *clip); });
         }},
        {"marked staff texts moved",
         [](TTapeSong &s) {
             TMarkedList marked;
             MarkStaffText(marked, s, LastStaff(s), 0);
             MarkStaffText(marked, s, LastStaff(s), 1);
             return Into([&](TUndoBasisObject &r) {
                 // The numbers are a grid of 10, a vertical shift of 5 and a tick shift of
                 // ppQTickerRes. The flags say that the originals are not kept and that positions
                 // go onto the grid.
                 MoveMarkedStaffTexts(r, s, 0, 10, 5, s.ppQTickerRes, false, true, marked);
             });
         }},
        {"marked staff symbols copied",
         [](TTapeSong &s) {
             TMarkedList marked;
             MarkStaffSymbol(marked, s, LastStaff(s), 0);
             return Into([&](TUndoBasisObject &r) {
                 // The flags are the other way round here: the original stays, a copy goes in, and
                 // the shift of -10 is used without the grid.
                 MoveMarkedStaffSymbols(r, s, 0, 10, -10, s.ppQTickerRes, true, false, marked);
             });
         }},
        {"a bar's span inserted into every arrangement",
         [](TTapeSong &s) {
             // The length comes first, then the start. The last argument picks the arrangement,
             // and -1 stands for every one of them.
             return Into([&](TUndoBasisObject &r) { DoInsertScoreSpan(r, s, BarTick(s, 3) - BarTick(s, 2), BarTick(s, 2), -1); });
         }},
        {"a bar's span removed from every arrangement",
         [](TTapeSong &s) {
             return Into([&](TUndoBasisObject &r) { DoRemoveScoreSpan(r, s, BarTick(s, 4) - BarTick(s, 3), BarTick(s, 3), -1); });
         }},
        {"a span removed from the score symbols",
         [](TTapeSong &s) {
             // With arrangement 0 in place of -1 the span is limited to the symbols of that one
             // score.
             return Into([&](TUndoBasisObject &r) { DoRemoveScoreSpan(r, s, BarTick(s, 4) - BarTick(s, 3), BarTick(s, 3), 0); });
         }},
        {"a span inserted into a staff",
         [](TTapeSong &s) {
             return Into([&](TUndoBasisObject &r) { DoInsertStaffSpan(r, s, 0, 96, BarTick(s, 2), LastStaff(s)); });
         }},
        {"bars 2 and 3 removed from a staff",
         [](TTapeSong &s) {
             return Into([&](TUndoBasisObject &r) {
                 DoRemoveStaffSpan(r, s, 0, BarTick(s, 4) - BarTick(s, 2), BarTick(s, 2), LastStaff(s));
             });
         }},
        {"a note's key shifted",
         [](TTapeSong &s) {
             const auto busy = opfixtures::BusiestPart(s);
             const auto notes = JoinedNotes(*busy.Part);
             const TNoteMsg &note = *notes[notes.size() / 2];
             // A shift can be refused for the chosen note, so the candidates are tried in turn and
             // the first one accepted is returned. A refusal must leave the song unchanged for the
             // next try to be valid.
             for (int shift : {2, -2, 3, -3, 1})
                 try {
                     return DoShiftNoteKey(s, busy.Track, busy.Part->PartStart, note.StartTick, note.Key, shift);
                 } catch (const ERangeError &) {
                 }
             // The type is spelled out because both returns of the lambda must have the same type;
             // a bare nullptr would not compile.
             return std::unique_ptr<TUndoBasisObject>();
         }},
    };
}

// Each edit alone on the song: names the edits whose undo or redo is not exact.
void NameTheFaultySymbolEdits(const std::string &file)
{
    // A fresh song for each case keeps one faulty edit from spoiling the next. EXPECT_TRUE goes on
    // after a failure, so a single run names every faulty case.
    for (const TNamedEdit &c : SymbolCases()) {
        auto song = PreparedScoreSong(file);
        TRecordingUndoWindow window(song.get());
        EXPECT_TRUE(ExactEdit(CheckEdit(window, c.Edit))) << file << ": " << c.Name;
    }
}

// The edits one after another on one song, undone all and redone all.
void CheckSymbolSequenceOn(const std::string &file)
{
    const auto cases = SymbolCases();
    // The store has to hold every edit at once, or undoing all would not reach the first. The list
    // has 21 cases, which gives a depth of 22.
    TUndoDepthSetting depth(int32_t(cases.size()) + 1);
    auto song = PreparedScoreSong(file);
    TRecordingUndoWindow window(song.get());
    const TSequenceCheck check = CheckEditSequence(window, cases);
    EXPECT_TRUE(ExactSequence(check)) << file;
    // The single runs import the song again for each case, so they are made only when the sequence
    // has failed and the culprit is wanted.
    if (!ExactSequence(check))
        NameTheFaultySymbolEdits(file);
}

TEST(ScoreSymbols, EditsUndoAndRedoExactlyOnTheBachPrelude)
{
    CheckSymbolSequenceOn("bach_846.mid");
}

// A bar of nine-eight lasts four and a half quarters, so spans and pastes measured in bars get
// lengths that a four-four song never gives.
TEST(ScoreSymbols, EditsUndoAndRedoExactlyOnTheNineEightSong)
{
    CheckSymbolSequenceOn("clair_de_lune.mid");
}

TEST(ScoreSymbols, EditsUndoAndRedoExactlyOnTheOrchestralSong)
{
    CheckSymbolSequenceOn("concerto_for_orchestra_1.mid");
}

TEST(ScoreSymbols, EditsUndoAndRedoExactlyOnTheKaraokeSong)
{
    CheckSymbolSequenceOn("popsong.kar");
}

// ---- Relayout ----

// The bars of every line and the pictures of the first two pages, where the edits are.
std::string Pictures(TScorePages &pages)
{
    // One canvas serves both pages. Its text is appended after a page is painted and then cleared,
    // or the second page would repeat the drawing of the first.
    TFixedMetricsRecording canvas;
    std::string text = pages.Summary();
    // The first callback hands out the canvas for a page and the second collects the result. The
    // min keeps a song of one page from asking for a second.
    pages.PaintPages(
        1, std::min(2, pages.PageCount()), [&](int) -> TWOX_Canvas & { return canvas; },
        [&](int p) {
            text += "-- page " + std::to_string(p) + "\n" + canvas.Text();
            canvas.Clear();
        });
    return text;
}

// Laid out again where the record's bar range says (everything for result
// 1), the pages equal a whole layout of the edited song, after the edit and
// after its undo.
TEST(ScoreSymbols, RelayoutOfTheRecordsBarsGivesTheWholeLayout)
{
    // These must match names in SymbolCases exactly, since the loop passes over every case whose
    // name is not found here.
    const char *names[] = {"staff symbol inserted", "staff text changed", "staff content of bars 2 to 5 deleted"};
    for (const TNamedEdit &c : SymbolCases()) {
        if (std::find_if(std::begin(names), std::end(names), [&](const char *n) { return c.Name == n; }) ==
            std::end(names))
            continue;
        auto song = PreparedScoreSong("popsong.kar");
        TRecordingUndoWindow window(song.get());
        TFixedMetricsRecording measure;
        TScorePages pages(*song, Score(*song), 96, measure);
        // The text is dropped. The call paints the pages in their state before the edit, so the
        // relayout below starts from pages already in use.
        Pictures(pages);
        PushUndo(window, c.Edit(*song));
        // The only record pushed, so it is entry 0. The reference is used again after the undo,
        // which relies on the store keeping the same object when it moves it.
        const TUndoBasisObject &record = *song->UndoStore.UndoList().ItemAs<TUndoBasisObject>(0);
        // Step 0 looks at the song after the edit, step 1 after its undo, with the bar range asked
        // for anew each time.
        for (int step = 0; step < 2; ++step) {
            if (step > 0)
                UndoRedo(window, true);
            const TUndoBarRange range = GetUndoBarRange(*song, record);
            std::unique_ptr<TScorePages> relaid;
            // Result 2 names a range of bars and the existing pages are laid out again only there.
            // For other results a whole new layout is made and the old pages stay as they were.
            if (range.Result == 2)
                pages.RelayoutSongBars(range.FromBar, range.ToBar);
            else
                relaid = std::make_unique<TScorePages>(*song, Score(*song), 96, measure);
            TFixedMetricsRecording wholeMeasure;
            TScorePages whole(*song, Score(*song), 96, wholeMeasure);
            EXPECT_EQ(Pictures(relaid ? *relaid : pages), Pictures(whole)) << c.Name << " step " << step;
            // After a whole layout the old pages no longer match the song, so a partial relayout
            // of them in the undo step would prove nothing.
            if (relaid)
                break;
        }
    }
}

// ---- Edge cases ----

TEST(ScoreSymbols, PastesPlaceEveryRepetition)
{
    auto song = PreparedScoreSong("bach_846.mid");
    const int staff = LastStaff(*song);
    const auto clip = StaffClip(staff + 1);
    auto record = NewCompound(13243);
    // Three repetitions, 1920 ticks apart from 3840 on: the symbols land at 3850, 5770 and 7690,
    // the texts at 3860, 5780 and 7700.
    PasteStaffContent(*record, *song, 0, 3, 1920, 3840, staff, *clip);
    ASSERT_EQ(record->Items.Count(), 1);
    const auto &container = *record->Items.ItemAs<TUndoBasisObject>(0);
    // The paste adds a single container with one record for the symbols and one for the texts, in
    // that order. The loop's offsets, 10 and then 20, depend on it.
    ASSERT_EQ(container.Items.Count(), 2);
    for (int r = 0; r < 2; ++r) {
        const auto &items = container.Items.ItemAs<TUndoNotenObject>(r)->Items;
        ASSERT_EQ(items.Count(), 3);
        const int32_t offset = r == 0 ? 10 : 20;
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(static_cast<const TCounter *>(items.Item(k))->Tick, 3840 + 1920 * k + offset);
    }
    // A staff outside the clip or the score pastes nothing.
    auto none = NewCompound(13243);
    // Staff + 1 is one past both the clip's entries and the score's staves, and -1 is below both.
    // Neither call may add even an empty container.
    PasteStaffContent(*none, *song, 0, 1, 1920, 0, staff + 1, *clip);
    PasteStaffContent(*none, *song, 0, 1, 1920, 0, -1, *clip);
    EXPECT_EQ(none->Items.Count(), 0);
}

TEST(ScoreSymbols, RangeDeletionsAreHalfOpen)
{
    auto song = PreparedScoreSong("bach_846.mid");
    const int staff = LastStaff(*song);
    // Both edges fall exactly on prepared material; items a few ticks inside or outside would not
    // show whether the start is included and the end left out.
    const int32_t from = BarTick(*song, 2), end = BarTick(*song, 6);
    auto record = NewCompound(13246);
    DeleteStaffContentInRange(*record, *song, from, end - from);
    // The symbol and the text at the end tick (bar 6) stay, those at bar 2 go.
    EXPECT_EQ(Staff(*song, staff).TrackGraficList->Count(), 1);
    EXPECT_EQ(Staff(*song, staff).TrackGraficList->Entry(0)->Tick, end);
    EXPECT_EQ(Staff(*song, staff).FreeTrackTextList->Count(), 1);
    EXPECT_EQ(Staff(*song, staff).FreeTrackTextList->Entry(0)->Tick, end);
}

TEST(ScoreSymbols, RemovedSpansMoveWhatFollowsThem)
{
    struct Case {
        int32_t Tick;
        int32_t After;   // -1: taken out with the span
    };
    // T = 0, L = 1920.
    const Case cases[] = {{0, -1}, {100, -1}, {1919, -1}, {1920, 0}, {1921, 1}, {5000, 3080}};
    auto song = PreparedScoreSong("bach_846.mid");
    TScoreData &score = Score(*song);
    score.GlobalGraficList->ClearItems();
    for (const Case &c : cases)
        score.GlobalGraficList->AddSymbol(c.Tick, 10, 0, 113, 0, 0, c.Tick % 97, 0, nullptr);
    TRecordingUndoWindow window(song.get());
    // Taken after the test symbols are in, so the text to return to includes them.
    const std::string before = SongText(*song);
    auto record = NewCompound(13264);
    DoRemoveScoreSpan(*record, *song, 1920, 0, 0);
    // The removal has already changed the song; pushing its record makes the step available to
    // UndoRedo.
    PushUndo(window, std::move(record));
    std::vector<int32_t> ticks;
    for (int i = 0; i < score.GlobalGraficList->Count(); ++i)
        ticks.push_back(score.GlobalGraficList->Entry(i)->Tick);
    std::vector<int32_t> expected;
    for (const Case &c : cases)
        if (c.After >= 0)
            expected.push_back(c.After);
    // Compares the whole list, so a symbol that should be gone, one too many or a wrong order all
    // fail. The survivors are expected at 0, 1 and 3080.
    EXPECT_EQ(ticks, expected);
    UndoRedo(window, true);
    EXPECT_TRUE(SongText(*song) == before) << FirstDifference(SongText(*song), before);
}

TEST(ScoreSymbols, SpansOfEveryArrangementTakeTheShownBars)
{
    auto song = PreparedScoreSong("bach_846.mid");
    TRecordingUndoWindow window(song.get());
    TScoreData &score = Score(*song);
    score.FieldList->SetSingleRange(0, 20);
    const std::string before = SongText(*song);
    auto record = NewCompound(13264);
    // The span covers bars 3 and 4. With -1 the bars shown shrink as well, from 20 to 18, and undo
    // and redo must move that count both ways.
    DoRemoveScoreSpan(*record, *song, BarTick(*song, 5) - BarTick(*song, 3), BarTick(*song, 3), -1);
    // Tests one bit only, since the removal may report other aspects besides the layout.
    EXPECT_TRUE(RecordAspects(*record) & saScoreLayout);
    PushUndo(window, std::move(record));
    EXPECT_EQ(Score(*song).FieldList->TotalBars(), 18);
    UndoRedo(window, true);
    EXPECT_EQ(Score(*song).FieldList->TotalBars(), 20);
    EXPECT_TRUE(SongText(*song) == before) << FirstDifference(SongText(*song), before);
    UndoRedo(window, false);
    EXPECT_EQ(Score(*song).FieldList->TotalBars(), 18);
}

TEST(ScoreSymbols, BadSpansAreRefused)
{
    auto song = PreparedScoreSong("bach_846.mid");
    const std::string before = SongText(*song);
    auto record = NewCompound(13263);
    // A length of 0 and a negative start are refused.
    EXPECT_THROW(DoInsertScoreSpan(*record, *song, 0, 100, -1), ERangeError);
    EXPECT_THROW(DoInsertScoreSpan(*record, *song, 100, -1, -1), ERangeError);
    // The start alone is valid, but with the length of 100 added the end would lie 90 beyond
    // INT32_MAX. The check must not overflow while finding that out.
    EXPECT_THROW(DoRemoveScoreSpan(*record, *song, 100, INT32_MAX - 10, -1), ERangeError);
    EXPECT_THROW(DoInsertScoreSpan(*record, *song, INT32_MAX - 10, 0, -1), ERangeError);
    EXPECT_THROW(DoInsertStaffSpan(*record, *song, 0, -5, 0, 0), ERangeError);
    EXPECT_THROW(DoRemoveStaffSpan(*record, *song, 0, 0, 0, 0), ERangeError);
    // A missing staff is no error, unlike a bad length: the call returns without throwing and
    // without recording.
    DoInsertStaffSpan(*record, *song, 0, 96, 0, 99);   // no such staff: nothing
    DoRemoveStaffSpan(*record, *song, 0, 96, 0, -1);
    // All the calls share this record, so one check shows that none of them added an item before
    // refusing.
    EXPECT_EQ(record->Items.Count(), 0);
    EXPECT_TRUE(SongText(*song) == before);
}

// A staff span removed: what lies in it goes, what follows moves earlier,
// other staves stay; a span past the staff's material records nothing.
TEST(ScoreSymbols, StaffSpanRemovedTakesOutAndShifts)
{
    auto song = PreparedScoreSong("bach_846.mid");
    const int staff = LastStaff(*song);
    const int32_t from = BarTick(*song, 2), length = BarTick(*song, 4) - from;
    // Staff 0 stands for the staves that must not change. This says something only if the song has
    // at least two staves, so that staff 0 is not the edited one.
    const std::string otherStaff = std::to_string(Staff(*song, 0).TrackGraficList->Count());
    auto record = NewCompound(13264);
    DoRemoveStaffSpan(*record, *song, 0, length, from, staff);
    ASSERT_EQ(record->Items.Count(), 1);
    const TGraficCollection &symbols = *Staff(*song, staff).TrackGraficList;
    const TStrCounterColl &texts = *Staff(*song, staff).FreeTrackTextList;
    ASSERT_EQ(symbols.Count(), 1);
    // The symbol at bar 2 went with the span, and the one from bar 6 moved earlier by the length
    // of bars 2 and 3.
    EXPECT_EQ(symbols.Entry(0)->Tick, BarTick(*song, 6) - length);
    ASSERT_EQ(texts.Count(), 1);
    EXPECT_EQ(texts.Entry(0)->GetText(), "dolce");
    EXPECT_EQ(texts.Entry(0)->Tick, BarTick(*song, 6) - length);
    EXPECT_EQ(std::to_string(Staff(*song, 0).TrackGraficList->Count()), otherStaff);
    auto after = NewCompound(13264);
    // Bar 40 lies after the staff's material, so nothing is removed or moved and no empty record
    // may be left behind.
    DoRemoveStaffSpan(*after, *song, 0, 96, BarTick(*song, 40), staff);
    EXPECT_EQ(after->Items.Count(), 0);
}

TEST(ScoreSymbols, MovesOnTheGridAndBeforeTickZero)
{
    auto song = PreparedScoreSong("bach_846.mid");
    const int staff = LastStaff(*song);
    TGraficCollection &symbols = *Staff(*song, staff).TrackGraficList;
    symbols.ClearItems();
    symbols.AddSymbol(500, 23, 0, 50, 0, 0, 0, 0, nullptr);
    symbols.AddSymbol(600, 9, 0, 51, 0, 0, 0, 0, nullptr);
    TMarkedList marked;
    MarkStaffSymbol(marked, *song, staff, 0);
    MarkStaffSymbol(marked, *song, staff, 1);
    auto record = NewCompound(13254);
    // Grid 10, vertical shift 5, no tick shift, originals not kept, positions put on the grid. One
    // symbol settles the shift for all, and each result is then rounded to the grid by itself.
    MoveMarkedStaffSymbols(*record, *song, 0, 10, 5, 0, false, true, marked);
    std::vector<int32_t> positions;
    for (int i = 0; i < symbols.Count(); ++i)
        positions.push_back(symbols.Entry(i)->yPos);
    // Sorted because only the resulting positions matter here, not the order the move leaves in
    // the list.
    std::sort(positions.begin(), positions.end());
    EXPECT_EQ(positions, (std::vector<int32_t>{20, 30}));   // 23 + 5 -> 30 (dy 7); 9 + 7 -> 20

    // A text that would go before tick 0 stays; the other moves.
    TStrCounterColl &texts = *Staff(*song, staff).FreeTrackTextList;
    texts.ClearItems();
    texts.AddInOrder(TStrCounter::CreateText(50, "early", 0, 0, false));
    texts.AddInOrder(TStrCounter::CreateText(500, "late", 0, 0, false));
    TMarkedList markedTexts;
    MarkStaffText(markedTexts, *song, staff, 0);
    MarkStaffText(markedTexts, *song, staff, 1);
    auto moved = NewCompound(13245);
    // The tick shift is -100: 50 would become -50 and stays at 50, while 500 goes to 400. One text
    // that cannot move does not stop the others.
    MoveMarkedStaffTexts(*moved, *song, 0, 10, 0, -100, false, false, markedTexts);
    ASSERT_EQ(texts.Count(), 2);
    EXPECT_EQ(texts.Entry(0)->GetText(), "early");
    EXPECT_EQ(texts.Entry(0)->Tick, 50);
    EXPECT_EQ(texts.Entry(1)->Tick, 400);

    // Kept: copies go in, only the insertions are recorded.
    auto kept = NewCompound(13245);
    // The same marks are used again after the move, so they must still lead to the two texts. Two
    // originals and two copies make 4.
    MoveMarkedStaffTexts(*kept, *song, 0, 10, 0, 96, true, false, markedTexts);
    EXPECT_EQ(texts.Count(), 4);
    const auto &container = *kept->Items.ItemAs<TUndoBasisObject>(0);
    // Code 13 is the insertion of a text. A deletion among the records would mean that an original
    // had been taken out.
    for (int i = 0; i < container.Items.Count(); ++i)
        EXPECT_EQ(container.Items.ItemAs<TUndoNotenObject>(i)->ActionCode, 13);
}

TEST(ScoreSymbols, RepeatSignsOfTheFollowingBarsGoWithTheirSign)
{
    auto song = PreparedScoreSong("bach_846.mid");
    const int staff = LastStaff(*song);
    TGraficCollection &symbols = *Staff(*song, staff).TrackGraficList;
    symbols.ClearItems();
    // The gap at bar 8 is the point of the test: starting from the sign in bar 5, those in bars 6
    // and 7 go, and the run ends before the one in bar 9.
    for (int32_t bar : {5, 6, 7, 9})
        symbols.AddSymbol(BarTick(*song, bar), 0, 0, 111, 0, 0, 0, 0, nullptr);
    auto record = NewCompound(13246);
    RemoveFollowingRepeatSigns(*record, *song, 0, staff, 0);
    ASSERT_EQ(symbols.Count(), 2);
    EXPECT_EQ(symbols.Entry(0)->Tick, BarTick(*song, 5));
    EXPECT_EQ(symbols.Entry(1)->Tick, BarTick(*song, 9));
    // Staff records of repeat signs lay the score out again.
    EXPECT_EQ(RecordAspects(*record), uint32_t(saScore | saScoreLayout));
}

// The bar properties: the record keeps the stored settings, the symbol takes the given ones.
TEST(ScoreSymbols, BarSettingsChangeAndComeBack)
{
    auto song = PreparedScoreSong("bach_846.mid");
    TRecordingUndoWindow window(song.get());
    TAttributeList attributes;
    auto stored = std::make_unique<TBarInfoAttribut>(0);
    stored->ShowBarNr = 2;
    stored->NewStartBarNr = 7;
    attributes.Append(std::move(stored));
    TGraficCollection &symbols = *Score(*song).GlobalGraficList;
    // The symbol is added with settings 2 and 7 in its attributes. BarInfo has to be filled by
    // CacheBarInfo before it can be read.
    TGraficCharCounter &symbol =
        *symbols.AddSymbol(BarTick(*song, 3), 0, 0, TGraficCharCounter::BarSettingsChar, 0, 0, 0, 0, &attributes);
    symbol.CacheBarInfo();
    // Stops the test here if nothing was cached, since the checks below dereference BarInfo.
    ASSERT_TRUE(symbol.BarInfo);
    const std::string before = SongText(*song);
    TBarInfoAttribut settings(0);
    settings.ShowBarNr = 1;
    settings.NewStartBarNr = 12;
    // Code 8 is given the settings as a separate argument here, and the symbol passed along is the
    // stored one itself.
    PushUndo(window, DoSymbolEventEdit(*song, 8, 0, &settings, symbol));
    // Cached again, because the values read next must come from the edited attributes and not from
    // the earlier call.
    symbol.CacheBarInfo();
    EXPECT_EQ(symbol.BarInfo->ShowBarNr, 1);
    EXPECT_EQ(symbol.BarInfo->NewStartBarNr, 12);
    const std::string after = SongText(*song);
    UndoRedo(window, true);
    EXPECT_TRUE(SongText(*song) == before) << FirstDifference(SongText(*song), before);
    UndoRedo(window, false);
    EXPECT_TRUE(SongText(*song) == after) << FirstDifference(SongText(*song), after);
}

TEST(ScoreSymbols, RecordsOfMissingListsDoNothing)
{
    auto song = PreparedScoreSong("bach_846.mid");
    TGraficCharCounter symbol(0, 10, 0, 113, 0, 0, 0);
    // A null record tells the caller that there is nothing to push. Here arrangement 7 does not
    // exist; the calls after it use an unknown code, a missing staff and a missing part.
    EXPECT_FALSE(DoSymbolEventEdit(*song, 6, 7, nullptr, symbol));
    EXPECT_FALSE(DoSymbolEventEdit(*song, 9, 0, nullptr, symbol));
    EXPECT_FALSE(DoStaffSymbolEdit(*song, 6, 0, symbol, 99));
    EXPECT_FALSE(DoStaffSymbolEdit(*song, 8, 0, symbol, 0));
    EXPECT_FALSE(DoPartSymbolEdit(*song, 6, 0, symbol, 40, 64));
    auto text = TStrCounter::CreateText(0, "x", 0, 0, false);
    EXPECT_FALSE(DoFreeTrackText(*song, 13, 0, *text, -1));
    // A change needs the new text as well; without it nothing is done, even though the staff
    // exists.
    EXPECT_FALSE(DoFreeTrackText(*song, 15, 0, *text, 0, nullptr));
    EXPECT_FALSE(DoFreeTrackText(*song, 15, 0, *text, 0, text.get()));   // no such text
}

TEST(ScoreSymbols, NoteKeyShiftsAreRefusedOutsideTheKeys)
{
    auto song = SongWithPart();   // keys 60 to 63 at 0, 96, 192 and 288
    const std::string before = SongText(*song);
    // 60 + 70 = 130 is above the highest MIDI key, 127. The next call shows the lower limit: 60 -
    // 60 gives key 0, which is refused too.
    EXPECT_THROW(DoShiftNoteKey(*song, 2, 0, 0, 60, 70), ERangeError);
    EXPECT_THROW(DoShiftNoteKey(*song, 2, 0, 0, 60, -60), ERangeError);
    // The note is looked up by tick and key: none starts at tick 5, and track 3 has no such note
    // either. Both throw instead of returning null.
    EXPECT_THROW(DoShiftNoteKey(*song, 2, 0, 5, 60, 1), ERangeError);
    EXPECT_THROW(DoShiftNoteKey(*song, 3, 0, 0, 60, 1), ERangeError);
    // A shift of 0 is allowed but changes nothing, so it returns null where the calls above throw.
    EXPECT_FALSE(DoShiftNoteKey(*song, 2, 0, 0, 60, 0));
    EXPECT_TRUE(SongText(*song) == before);
    TRecordingUndoWindow window(song.get());
    // The second note, key 61 at tick 96, goes up to 66, well inside the limits, so this call
    // returns a record that can be undone and redone.
    PushUndo(window, DoShiftNoteKey(*song, 2, 0, 96, 61, 5));
    const std::string after = SongText(*song);
    UndoRedo(window, true);
    EXPECT_TRUE(SongText(*song) == before);
    UndoRedo(window, false);
    EXPECT_TRUE(SongText(*song) == after);
}

}   // namespace symboltest
