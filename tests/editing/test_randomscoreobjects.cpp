// Seeded random sequences of the score-symbol, staff-text, span, page-object,
// band-bar and note-shift edits mixed with the other edit operations and
// bars inserted and removed across the song, some undone on the way: after
// each edit the song saves in both forms and reads back (after every 4th on
// the nine-eight song, every 20th on the orchestral one), undoing all gives
// the song's text form and its band bars back byte for byte, redoing all the
// state after the edits. A failure names its seed.
#include "editharness.h"
#include "operationfixtures.h"

#include "document/bandscore.h"
#include "document/markedlist.h"
#include "document/rangeclips.h"
#include "document/song.h"
#include "document/songscores.h"
#include "editing/bandbars.h"
#include "editing/noteshift.h"
#include "editing/pageobjects.h"
#include "editing/scoresymbols.h"
#include "editing/songbars.h"
#include "editing/staffspans.h"
#include "editing/undorecords.h"
#include "foundation/errors.h"
#include "layout/freedraw.h"
#include "layout/pages.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "song/document/banddata.h"
#include "song/document/clips.h"
#include "song/document/part.h"
#include "song/document/undostore.h"
#include "song/events/graficcollection.h"
#include "song/events/textcolls.h"
#include "song/maps/timesigmap.h"

#include <gtest/gtest.h>

#include <random>

namespace randomscoreobjects {

// Mixes edits of score symbols, staff texts, page objects and band bars with the shared operation
// cases and checks that undo and redo restore the full state. Next draws a kind, Edit applies it
// to the live song, and the record that comes back goes to the undo store if it holds items.
// RunScoreObjectSequences first gives the song the pages and band data that the edits rely on,
// then runs each seed on the song as the one before left it. Draws by the loop and by the edits
// come from one generator, so their order decides the sequence.
class TRandomScoreEdits {
public:
    TRandomScoreEdits(TTapeSong &song, uint32_t seed) : song_(song), rng_(seed), others_(opfixtures::AllOperations())
    {
    }

    int Int(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }

    std::unique_ptr<TUndoBasisObject> Next()
    {
        try {
            // Only range errors count as a refusal; any other exception ends the test. Since no
            // record is returned, this holds only for operations that check their input before
            // their first change: a change made before the throw could not be undone. The draws
            // already made stay used up, so the sequence still follows from the seed.
            return Edit(Int(0, 22));
        } catch (const ERangeError &) {
            return nullptr;   // refused: nothing changed
        }
    }

private:
    TScoreData &Score() { return *song_.GetScoreData(0); }
    int Staves() { return Score().PrintSection->PrintTrackList->Count(); }
    TPrintTrackObject &Staff(int i) { return *Score().PrintSection->PrintTrackList->Track(i); }
    int32_t BarTick(int bar) { return song_.TaktArtList.BarToTick(bar); }
    // The offset is counted in quarters whatever the time signature: in a 4/4 bar 3 quarters reach
    // the last beat, in a 3/4 bar they already reach the start of the next bar.
    int32_t SomeTick() { return BarTick(Int(1, 16)) + Int(0, 3) * song_.ppQTickerRes; }
    int Pages() { return Score().PageList->Count(); }
    // Dereferences without a check, so the page must be one that exists in score 0.
    TFreeDrawList &Objects(int page) { return *PageObjects(song_, 0, page); }

    // Runs the callback at once, before returning, so callers may capture their locals by
    // reference. If the callback throws, the compound is destroyed on the way out and Next returns
    // null.
    std::unique_ptr<TUndoBasisObject> Into(const std::function<void(TUndoBasisObject &)> &fill)
    {
        auto compound = NewCompound(13240);
        fill(*compound);
        return compound;
    }

    std::unique_ptr<TUndoBasisObject> Edit(int which)
    {
        // Staff and page are drawn for every kind, also for those that use neither, and need at
        // least one staff and one page. The references lead to the song's live lists, not to
        // copies.
        const int staff = Int(0, Staves() - 1);
        TGraficCollection &symbols = *Staff(staff).TrackGraficList;
        TStrCounterColl &texts = *Staff(staff).FreeTrackTextList;
        const int page = Int(0, Pages() - 1);
        TFreeDrawList &objects = Objects(page);
        switch (which) {
        case 0: {
            TGraficCharCounter symbol(SomeTick(), Int(-20, 40), 0, uint8_t(Int(50, 60)), 0, 0, 0);
            return DoStaffSymbolEdit(song_, 6, 0, symbol, staff);
        }
        case 1:
            if (symbols.Count() == 0)
                return nullptr;
            return DoStaffSymbolEdit(song_, 7, 0, *symbols.Entry(Int(0, symbols.Count() - 1)), staff);
        case 2: {
            auto text = TStrCounter::CreateText(SomeTick(), "t" + std::to_string(Int(0, 9)), Int(0, 30), 0, false);
            return DoFreeTrackText(song_, 13, 0, *text, staff);
        }
        case 3: {
            if (texts.Count() == 0)
                return nullptr;
            const TStrCounter &entry = *texts.Entry(Int(0, texts.Count() - 1));
            if (Int(0, 1) == 0)
                return DoFreeTrackText(song_, 14, 0, entry, staff);
            // The change is made on a copy, because the entry itself tells the operation which
            // text to replace.
            auto changed = TStrCounter::CreateCopy(entry);
            changed->SetText(entry.GetText() + "!");
            return DoFreeTrackText(song_, 15, 0, entry, staff, changed.get());
        }
        case 4: {
            TGraficCharCounter symbol(SomeTick(), 10, 0, 113, 0, 0, 0);
            return DoSymbolEventEdit(song_, 6, 0, nullptr, symbol);
        }
        case 5: {
            TGraficCollection &own = *Score().GlobalGraficList;
            if (own.Count() == 0)
                return nullptr;
            return DoSymbolEventEdit(song_, 7, 0, nullptr, *own.Entry(Int(0, own.Count() - 1)));
        }
        case 6: {
            const int32_t from = BarTick(Int(1, 12));
            // The start lies in bars 1 to 12 and the end in bars 13 to 16, so the length is always
            // positive: from one bar (12 to 13) up to 15 bars (1 to 16).
            return Into([&](TUndoBasisObject &r) { DeleteStaffContentInRange(r, song_, from, BarTick(Int(13, 16)) - from); });
        }
        case 7: {
            auto clip = std::make_unique<TTapeClip>(TTapeSong::TrackCount);
            // Adds a clip for each staff of the score, in staff order, each with a symbol and a
            // text 0 to 50 ticks in, so whichever staff the paste starts from, the clip has
            // content.
            for (int i = 0; i < Staves(); ++i) {
                auto staffClip = std::make_unique<TPrintTrackRangeClip>();
                staffClip->Clip.Symbols->AddSymbol(Int(0, 50), 30, 0, 53, 0, 0, 0, 0, nullptr);
                staffClip->Clip.Texts->AddInOrder(TStrCounter::CreateText(Int(0, 50), "p", 5, 0, false));
                clip->OtherList.Add(std::move(staffClip));
            }
            return Into([&](TUndoBasisObject &r) {
                PasteStaffContent(r, song_, 0, Int(1, 3), BarTick(2), BarTick(Int(1, 10)), staff, *clip);
            });
        }
        case 8:
        case 9: {
            const int bar = Int(1, 14);
            // Taking the length as the difference of two bar starts makes it span whole bars even
            // where the time signature changes. Bar 14 plus 2 gives 16 as the furthest end.
            const int32_t tick = BarTick(bar), length = BarTick(bar + Int(1, 2)) - tick;
            const int32_t arrangement = Int(0, 1) == 0 ? -1 : 0;
            return Into([&](TUndoBasisObject &r) {
                which == 8 ? DoInsertScoreSpan(r, song_, length, tick, arrangement)
                           : DoRemoveScoreSpan(r, song_, length, tick, arrangement);
            });
        }
        case 10:
            // Unlike the two kinds above, the length is any number of ticks from 1 to 200, so
            // these spans need not fall on bar lines.
            return Into([&](TUndoBasisObject &r) {
                Int(0, 1) == 0 ? DoInsertStaffSpan(r, song_, 0, Int(1, 200), SomeTick(), staff)
                               : DoRemoveStaffSpan(r, song_, 0, Int(1, 200), SomeTick(), staff);
            });
        case 11: {
            TMarkedList marked;
            // Marks at most the first three texts. The marks point at the live entries, so they
            // are built right before the move and used for nothing else. On a staff without texts
            // the move runs with an empty list.
            for (int i = 0; i < texts.Count() && i < 3; ++i) {
                TScoreHitRec hit;
                hit.Element = texts.Entry(i);
                hit.Track = staff;
                marked.InsertMarked(std::make_unique<TMarkedStringObj>(mkTrackText, hit));
            }
            return Into([&](TUndoBasisObject &r) {
                MoveMarkedStaffTexts(r, song_, 0, 10, Int(-10, 10), Int(-200, 200), Int(0, 1) == 0, Int(0, 1) == 0,
                                     marked);
            });
        }
        case 12: {
            TMarkedList marked;
            // The same scheme as for the texts, but a symbol needs its own mark class and kind.
            for (int i = 0; i < symbols.Count() && i < 3; ++i) {
                TScoreHitRec hit;
                hit.Element = symbols.Entry(i);
                hit.Track = staff;
                marked.InsertMarked(std::make_unique<TMarkedSymbolObj>(mkTrackSymbol, hit));
            }
            return Into([&](TUndoBasisObject &r) {
                MoveMarkedStaffSymbols(r, song_, 0, 10, Int(-10, 10), Int(-200, 200), Int(0, 1) == 0, Int(0, 1) == 0,
                                       marked);
            });
        }
        case 13:
            return DoInsertPageObject(song_, 0, page,
                                      std::make_unique<TFreeDrawPaintBoxObject>(Int(0, 900), Int(0, 900), 50, 50, "b"));
        case 14:
            if (objects.Count() == 0)
                return nullptr;
            return DoDeletePageObjects(song_, 0, page, {objects.Object(Int(0, objects.Count() - 1))});
        case 15: {
            if (objects.Count() == 0)
                return nullptr;
            TMarkedList marked;
            // The mark carries the page along with the object, since neither the copy nor the move
            // below gets the page as an argument of its own.
            marked.InsertMarked(std::make_unique<TMarkedFreeGlobalObj>(objects.Object(Int(0, objects.Count() - 1)), page));
            if (Int(0, 1) == 0)
                return DoCopyPageObjects(song_, 0, Int(-1, 1), Int(-50, 50), Int(-50, 50), marked);
            return DoMovePageObjects(song_, 0, Int(-1, 1), Int(-50, 50), Int(-50, 50), Int(0, 1) == 0, marked);
        }
        case 16:
            if (objects.Count() == 0)
                return nullptr;
            if (Int(0, 1) == 0)
                return DoReorderPageObjects(song_, 0, page, Int(0, 1) == 0 ? 1 : -1,
                                            {objects.Object(Int(0, objects.Count() - 1))});
            // Both values run from -1.0 to 2.0 in steps of 0.5, so zero and negative ones occur
            // too: a draw of -2 gives -1.0, a draw of 4 gives 2.0.
            return DoResizePageObjects(song_, nullptr, 0, 0.5 * Int(-2, 4), 0.5 * Int(-2, 4), Int(0, 500), Int(0, 500),
                                       {objects.Object(Int(0, objects.Count() - 1))}, page);
        case 17:
            // Bars count from 0 here but from 1 in the insertions and deletions further down. With
            // 8 bars this draws 0 to 7, a deletion 1 to 8.
            return DoBandChordEdit(song_, Int(0, song_.BandSong->BarCount() - 1), Int(1, 4),
                                   Int(0, 1) == 0 ? "Am" : "F#7", uint16_t(Int(0, 31)));
        case 18:
            return Int(0, 1) == 0 ? DoBandBarFlag(song_, Int(1, 2), Int(0, 6), Int(0, 4))
                                  : DoBandBarFlag2(song_, Int(1, 2), Int(0, 6), Int(0, 2));
        case 19: {
            // Read anew each time, because earlier edits change the number of bars. Pasting and
            // inserting go up to bars + 1, the place behind the last bar, while deleting stops at
            // the last one. Each of the three comes up in a third of the draws.
            const int bars = song_.BandSong->BarCount();
            if (Int(0, 2) == 0) {
                TBandClip clip;
                song_.BandSong->CopyBarsToClip(1, 2, clip);
                return DoPasteBandBars(song_, Int(1, bars + 1), Int(1, 3), clip);
            }
            return Int(0, 1) == 0 ? DoBandBarsInsertDelete(song_, 1, Int(1, bars + 1), Int(1, 3))
                                  : DoBandBarsInsertDelete(song_, 2, Int(1, bars), 1);
        }
        case 20:
            return DoTransposeBand(song_, Int(-5, 5), true);
        case 21: {
            const auto parts = PartsWithNotes(song_);
            if (parts.empty())
                return nullptr;
            const auto [track, index] = parts[size_t(Int(0, int(parts.size()) - 1))];
            TPart &part = *song_.GetPart(track, index);
            const auto notes = JoinedNotes(part);
            // Needs no check for an empty list, because the part comes from PartsWithNotes. The
            // note's tick stays relative to the part and is passed next to the part's start.
            const TNoteMsg &note = *notes[size_t(Int(0, int(notes.size()) - 1))];
            return DoShiftNoteKey(song_, track, part.PartStart, note.StartTick, note.Key, Int(-3, 3));
        }
        default:
            // One draw in four inserts or removes bars across the song. The signature packs the
            // numerator into the low byte and the denominator into the high byte, so 4/4 is 4 +
            // 256 * 4 = 1028.
            if (Int(0, 3) == 0)
                return Int(0, 1) == 0 ? DoInsertBars(song_, Int(1, 16), Int(1, 2), 4 + 256 * 4)
                                      : DoRemoveBars(song_, Int(1, 16), 1);
            // A shared case may look for entries that earlier edits have removed; the range error
            // this raises ends in Next as a refused edit.
            return others_[size_t(Int(0, int(others_.size()) - 1))].Edit(song_);
        }
    }

    TTapeSong &song_;
    std::mt19937 rng_;
    std::vector<opfixtures::TOperationCase> others_;
};

// The state before, after, undone and redone must all come from this one function, with the band
// bars behind the song text, so that a band edit left standing after undo shows up in the
// comparison.
std::string StateText(TTapeSong &song)
{
    return SongText(song) + BandSongDump(song);
}

// Every checkEvery-th edit the song saves in both forms and reads back.
void RunScoreObjectSequences(const std::string &file, std::initializer_list<uint32_t> seeds, int checkEvery = 1)
{
    constexpr int Edits = 40;
    // Leaves room for every edit of one seed, so undoing all can get back to the seed's first
    // state.
    TUndoDepthSetting depth(Edits);
    auto song = ImportSong(file);
    opfixtures::PrepareSong(*song);
    TScoreData &score = *song->GetScoreData(0);
    // Ends only because each call adds a page. This setup is not recorded for undo, so it has to
    // be complete before the first state text is taken.
    while (score.PageList->Count() < 3)
        score.AddPage(1, 4, 0, 0);
    score.PageList->Page(0)->FreeDrawings->Add(std::make_unique<TFreeDrawTextObject>(100, 100, 300, 40, "Title"));
    // The band edits use BandSong without a null check, so the band score must be set up before
    // the first edit.
    CreateBandScore(*song, TSongScoreDefaults{});
    TRecordingUndoWindow window(song.get());
    std::string before = StateText(*song);
    for (uint32_t seed : seeds) {
        SCOPED_TRACE(file + " seed " + std::to_string(seed));
        TRandomScoreEdits edits(*song, seed);
        for (int i = 0; i < Edits; ++i) {
            // Refused edits and records without items are not pushed, but still count as one of
            // the 40 rounds. A seed may therefore leave fewer than 40 undo steps.
            if (auto record = edits.Next(); record && record->Items.Count() > 0)
                PushUndo(window, std::move(record));
            // When no push follows, a later undo here goes back one step further, so several steps
            // can be open for redo at once.
            if (edits.Int(0, 7) == 0)
                UndoRedo(window, true);   // the next push ends its redo
            if ((i + 1) % checkEvery == 0) {
                ASSERT_TRUE(SavesAndReadsBack(*song)) << "after edit " << i + 1;
            }
        }
        // Brings back the steps still undone at the end of the loop, so that the state taken next
        // stands for the whole chain.
        while (UndoRedo(window, false)) {
        }
        const std::string after = StateText(*song);
        while (UndoRedo(window, true)) {
        }
        const std::string undone = StateText(*song);
        // Compares with == inside ASSERT_TRUE so that a failure prints only the first difference
        // and not two complete song texts.
        ASSERT_TRUE(undone == before) << FirstDifference(undone, before);
        while (UndoRedo(window, false)) {
        }
        const std::string redone = StateText(*song);
        ASSERT_TRUE(redone == after) << FirstDifference(redone, after);
        // The next seed goes on from this state. Clearing the store right after keeps its undo
        // from running past that point into the steps of this seed.
        before = redone;
        song->UndoStore.Clear();
    }
}

TEST(RandomScoreObjects, UndoingAllRestoresTheOrchestralSongAndRedoingAllTheEdits)
{
    RunScoreObjectSequences("concerto_for_orchestra_1.mid", {11u, 2026u}, 20);   // a save of the large song takes long
}

TEST(RandomScoreObjects, UndoingAllRestoresTheBachPreludeAndRedoingAllTheEdits)
{
    RunScoreObjectSequences("bach_846.mid", {4u});
}

TEST(RandomScoreObjects, UndoingAllRestoresTheSeptetAndRedoingAllTheEdits)
{
    RunScoreObjectSequences("chamber_septet.mid", {6u});
}

TEST(RandomScoreObjects, UndoingAllRestoresTheKaraokeSongAndRedoingAllTheEdits)
{
    RunScoreObjectSequences("popsong.kar", {9u});
}

TEST(RandomScoreObjects, UndoingAllRestoresTheNineEightSongAndRedoingAllTheEdits)
{
    // Each seed gets ten checks, after edits 4, 8 and so on up to 40. Seed 17 works on the song as
    // seed 5 left it, so running it alone gives different edits.
    RunScoreObjectSequences("clair_de_lune.mid", {5u, 17u}, 4);
}

}   // namespace randomscoreobjects
