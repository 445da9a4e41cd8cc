// Page objects of a score arrangement on real songs: every edit undoes to
// the saved text form byte for byte (the objects back at their places in
// each page's order) and redoes to the edited one; the edge cases of
// moving, resizing, copying and reordering; records by index that outlive
// other records.
#include "editharness.h"
#include "operationfixtures.h"

#include "document/markedlist.h"
#include "document/song.h"
#include "editing/pageobjects.h"
#include "editing/undowindow.h"
#include "foundation/errors.h"
#include "layout/freedraw.h"
#include "layout/pages.h"
#include "layout/scoredata.h"
#include "song/document/undostore.h"

#include <gtest/gtest.h>

namespace pagetest {

// Pages are indexed from 0, so the made ones are 0 to 2 and PageCountMade itself is the index just
// past the last; the edge cases use it for a page that does not exist.
constexpr int PageCountMade = 3;

// Three pages; page 1 holds five objects of the kinds copied, page 2 one.
void AddPagesAndObjects(TTapeSong &song)
{
    TScoreData &score = *song.GetScoreData(0);
    // Tops the list up rather than adding three, so pages the song already has count towards the
    // total.
    while (score.PageList->Count() < PageCountMade)
        score.AddPage(1, 4, 0, 0);
    // The places in this list are relied on by index below: 0 Title, 1 Box, 2 the guitar object, 3
    // Composer, 4 Frame. The arguments are left, top, width, height and name, and the expected
    // numbers in the tests are worked out from them, so a change here changes those too.
    TFreeDrawList &first = *score.PageList->Page(0)->FreeDrawings;
    first.Add(std::make_unique<TFreeDrawTextObject>(110, 200, 20, 50, "Title"));
    first.Add(std::make_unique<TFreeDrawPaintBoxObject>(130, 300, 400, 60, "Box"));
    first.Add(std::make_unique<TFreeDrawGuitarObject>(600, 400, 0, 0, "C\\x32010"));
    first.Add(std::make_unique<TFreeDrawTextObject>(800, 500, 300, 40, "Composer"));
    first.Add(std::make_unique<TFreeDrawPaintBoxObject>(50, 900, 100, 100, "Frame"));
    score.PageList->Page(1)->FreeDrawings->Add(std::make_unique<TFreeDrawTextObject>(70, 80, 90, 30, "Page two"));
}

std::unique_ptr<TTapeSong> SongWithPageObjects(const std::string &file)
{
    auto song = ImportSong(file);
    opfixtures::PrepareSong(*song);
    AddPagesAndObjects(*song);
    return song;
}

// The page must already be stored in the song, because the list is returned by reference.
TFreeDrawList &Objects(TTapeSong &song, int page)
{
    return *PageObjects(song, 0, page);
}

// The list keeps ownership of the object. The index is its place in the present order, so after a
// delete, a move or a reorder the same index can mean another object.
TFreeDrawMainObject *ObjectAt(TTapeSong &song, int page, int index)
{
    return Objects(song, page).Object(index);
}

// Joins the names in list order, so one string comparison checks both which objects are on the
// page and their order.
std::string Names(TTapeSong &song, int page)
{
    std::string names;
    const TFreeDrawList &list = Objects(song, page);
    for (int i = 0; i < list.Count(); ++i)
        names += (i ? "," : "") + list.Object(i)->Name;
    return names;
}

// The objects are looked up inside the lambdas, when an edit runs, so the same cases work on a
// fresh song and one after another. In sequence the order matters: the delete leaves three of the
// five objects on the first page, just enough for the last case to find index 2.
std::vector<TNamedEdit> PageCases()
{
    return {
        {"a text box inserted",
         [](TTapeSong &s) {
             return DoInsertPageObject(s, 0, 1, std::make_unique<TFreeDrawTextObject>(1, 2, 300, 40, "New"));
         }},
        {"moved on its page on the grid",
         [](TTapeSong &s) {
             TMarkedList marked;
             marked.InsertMarked(std::make_unique<TMarkedFreeGlobalObj>(ObjectAt(s, 0, 0), 0));
             // The distance down comes before the distance across: 25 down, 40 to the right. The
             // resize takes its factors and its anchor in the same order, vertical first.
             return DoMovePageObjects(s, 0, 0, 25, 40, true, marked);
         }},
        {"copied two pages on",
         [](TTapeSong &s) {
             TMarkedList marked;
             marked.InsertMarked(std::make_unique<TMarkedFreeGlobalObj>(ObjectAt(s, 0, 2), 0));
             return DoCopyPageObjects(s, 0, 2, 10, 10, marked);
         }},
        {"resized about an anchor",
         [](TTapeSong &s) {
             return DoResizePageObjects(s, nullptr, 0, 1.5, 2.0, 0, 100, {ObjectAt(s, 0, 0), ObjectAt(s, 0, 3)}, 0);
         }},
        {"edited by the caller",
         [](TTapeSong &s) {
             TFreeDrawMainObject *object = ObjectAt(s, 0, 3);
             // The copy has to be taken before the name changes, since it is the state that undo
             // brings back. RecordPageObjectEdit only records; the edit itself is made here by the
             // caller.
             auto former = CopyFreeDrawObject(object);
             object->Name = "Arranger";
             return RecordPageObjectEdit(s, 0, 0, object, std::move(former));
         }},
        {"brought forward", [](TTapeSong &s) { return DoReorderPageObjects(s, 0, 0, 1, {ObjectAt(s, 0, 1)}); }},
        {"sent back", [](TTapeSong &s) { return DoReorderPageObjects(s, 0, 0, -1, {ObjectAt(s, 0, 4)}); }},
        {"second and fourth of five deleted",
         [](TTapeSong &s) { return DoDeletePageObjects(s, 0, 0, {ObjectAt(s, 0, 1), ObjectAt(s, 0, 3)}); }},
        {"two moved to the next page",
         [](TTapeSong &s) {
             // Objects 0 and 2 are not neighbours, so undo has to put them back on either side of
             // the one that stayed.
             TMarkedList marked;
             marked.InsertMarked(std::make_unique<TMarkedFreeGlobalObj>(ObjectAt(s, 0, 0), 0));
             marked.InsertMarked(std::make_unique<TMarkedFreeGlobalObj>(ObjectAt(s, 0, 2), 0));
             return DoMovePageObjects(s, 0, 1, -50, 100, false, marked);
         }},
    };
}

// Each edit alone on the song: undo gives the text form before it, redo the one after.
void CheckPagesOn(const std::string &file)
{
    for (const TNamedEdit &c : PageCases()) {
        // A fresh import for each case keeps one edit from changing the starting point of the
        // next, at the price of an import per case.
        auto song = SongWithPageObjects(file);
        TRecordingUndoWindow window(song.get());
        EXPECT_TRUE(ExactEdit(CheckEdit(window, c.Edit))) << file << ": " << c.Name;
    }
}

// The edits one after another on one song, undone all and redone all.
void CheckPageSequenceOn(const std::string &file)
{
    const auto cases = PageCases();
    // Undoing all the edits needs all their records kept, so the depth is set to the number of
    // cases and one more.
    TUndoDepthSetting depth(int32_t(cases.size()) + 1);
    auto song = SongWithPageObjects(file);
    TRecordingUndoWindow window(song.get());
    const TSequenceCheck check = CheckEditSequence(window, cases);
    EXPECT_TRUE(ExactSequence(check)) << file;
}

TEST(PageObjects, EditsInSequenceUndoAndRedoOnTheOrchestralSong)
{
    // The sequence imports the song once, where CheckPagesOn would import it again for each case.
    CheckPageSequenceOn("concerto_for_orchestra_1.mid");
}

TEST(PageObjects, EditsInSequenceUndoAndRedoOnTheNineEightSong)
{
    CheckPageSequenceOn("clair_de_lune.mid");
}

TEST(PageObjects, UndoAndRedoExactlyOnTheKaraokeSong)
{
    CheckPagesOn("popsong.kar");
}

TEST(PageObjects, DeletedObjectsComeBackAtTheirPlaces)
{
    auto song = SongWithPageObjects("bach_846.mid");
    TRecordingUndoWindow window(song.get());
    const std::string names = Names(*song, 0);
    // Both objects are looked up before the delete runs, so index 3 still means Composer. Undo
    // must fill the lower place first: Box at 1, then Composer at 3. The other way round, Composer
    // put at 3 in the three left would land behind Frame.
    PushUndo(window, DoDeletePageObjects(*song, 0, 0, {ObjectAt(*song, 0, 1), ObjectAt(*song, 0, 3)}));
    EXPECT_EQ(Names(*song, 0), "Title,C\\x32010,Frame");
    UndoRedo(window, true);
    EXPECT_EQ(Names(*song, 0), names);
}

// Resize B, delete A, undo both: B gets its own box back, never another object's.
TEST(PageObjects, RecordsByIndexMeetTheirObjectsAfterOtherUndos)
{
    auto song = SongWithPageObjects("bach_846.mid");
    TRecordingUndoWindow window(song.get());
    const std::string before = SongText(*song);
    PushUndo(window, DoResizePageObjects(*song, nullptr, 0, 2, 2, 0, 0, {ObjectAt(*song, 0, 1)}, 0));
    // With Title gone, Box slides from index 1 to 0. The resize record is right about index 1 only
    // once the delete has been undone, which is why the undos must run newest first.
    PushUndo(window, DoDeletePageObjects(*song, 0, 0, {ObjectAt(*song, 0, 0)}));
    UndoRedo(window, true);
    UndoRedo(window, true);
    EXPECT_TRUE(SongText(*song) == before) << FirstDifference(SongText(*song), before);
    // Width 400 is Box's own; Title, the neighbour a wrong index would hit, is 20 wide.
    EXPECT_EQ(ObjectAt(*song, 0, 1)->w, 400);
}

TEST(PageObjects, MovesAcrossPagesAndTheGrid)
{
    auto song = SongWithPageObjects("bach_846.mid");
    TRecordingUndoWindow window(song.get());
    // The test reads through this pointer after the move, the undo and the redo, so the move must
    // hand over the object itself and not a copy.
    TFreeDrawMainObject *box = ObjectAt(*song, 0, 1);
    TMarkedList marked;
    marked.InsertMarked(std::make_unique<TMarkedFreeGlobalObj>(box, 0));
    // 50 up and 100 to the right: top 300 - 50 = 250, left 130 + 100 = 230. The object joins the
    // end of the target page's list.
    PushUndo(window, DoMovePageObjects(*song, 0, 1, -50, 100, false, marked));
    EXPECT_EQ(Names(*song, 1), "Page two,Box");
    EXPECT_EQ(box->x, 230);
    EXPECT_EQ(box->y, 250);
    // The mark follows its object: the key, given as page 0 when the mark was made, now holds the
    // new page.
    EXPECT_EQ(marked.Marked(0)->GroupKey, 1);
    UndoRedo(window, true);
    EXPECT_EQ(Names(*song, 0), "Title,Box,C\\x32010,Composer,Frame");
    EXPECT_EQ(box->x, 130);
    EXPECT_EQ(box->y, 300);
    UndoRedo(window, false);
    EXPECT_EQ(Names(*song, 1), "Page two,Box");
    EXPECT_EQ(box->x, 230);

    // On the grid of 40 the first object (left 130) moves by 30; the next is snapped with 30.
    auto fresh = SongWithPageObjects("bach_846.mid");
    TMarkedList two;
    two.InsertMarked(std::make_unique<TMarkedFreeGlobalObj>(ObjectAt(*fresh, 0, 1), 0));
    two.InsertMarked(std::make_unique<TMarkedFreeGlobalObj>(ObjectAt(*fresh, 0, 4), 0));
    // Box would come to 130 + 40 = 170 and lands on 160, a multiple of 40, so its real step is 30.
    // Frame would come to 50 + 30 = 80 and goes up to 90, not down to 60.
    ASSERT_TRUE(DoMovePageObjects(*fresh, 0, 0, 0, 40, true, two));
    EXPECT_EQ(ObjectAt(*fresh, 0, 1)->x, 160);
    EXPECT_EQ(ObjectAt(*fresh, 0, 4)->x, 90);   // snapped with 30: 50 + 30 onto the grid of 30
}

TEST(PageObjects, EdgeCasesRecordNothingAndChangeNothing)
{
    struct Case {
        const char *Name;
        std::function<std::unique_ptr<TUndoBasisObject>(TTapeSong &)> Edit;
    };
    const Case cases[] = {
        {"the last object one place later",
         [](TTapeSong &s) { return DoReorderPageObjects(s, 0, 0, 1, {ObjectAt(s, 0, 4)}); }},
        {"the first object one place earlier",
         [](TTapeSong &s) { return DoReorderPageObjects(s, 0, 0, -1, {ObjectAt(s, 0, 0)}); }},
        {"copied to a page before the first",
         [](TTapeSong &s) {
             TMarkedList marked;
             marked.InsertMarked(std::make_unique<TMarkedFreeGlobalObj>(ObjectAt(s, 0, 0), 0));
             // Page -1 is refused by returning no record, not by throwing.
             return DoCopyPageObjects(s, 0, -1, 0, 0, marked);
         }},
        {"moved to the page after the last",
         [](TTapeSong &s) {
             TMarkedList marked;
             marked.InsertMarked(std::make_unique<TMarkedFreeGlobalObj>(ObjectAt(s, 0, 0), 0));
             // No number of laid out pages is passed here, so the index past the last stored page
             // is refused instead of bringing a new page.
             return DoMovePageObjects(s, 0, PageCountMade, 0, 0, false, marked);
         }},
        {"an object of another page deleted",
         [](TTapeSong &s) { return DoDeletePageObjects(s, 0, 1, {ObjectAt(s, 0, 0)}); }},
        {"a page that does not exist",
         [](TTapeSong &s) { return DoDeletePageObjects(s, 0, PageCountMade, {ObjectAt(s, 0, 0)}); }},
        {"an edit of an object not on the page",
         [](TTapeSong &s) { return RecordPageObjectEdit(s, 0, 1, ObjectAt(s, 0, 0), CopyFreeDrawObject(ObjectAt(s, 0, 0))); }},
    };
    for (const Case &c : cases) {
        auto song = SongWithPageObjects("bach_846.mid");
        const std::string before = SongText(*song);
        // An empty pointer is the sign that nothing was recorded; the text comparison after it
        // shows that nothing was changed either.
        EXPECT_FALSE(c.Edit(*song)) << c.Name;
        EXPECT_TRUE(SongText(*song) == before) << c.Name;
    }
    auto song = SongWithPageObjects("bach_846.mid");
    const std::string before = SongText(*song);
    // Inserting on a missing page throws, while deleting, moving or copying there just returns no
    // record.
    EXPECT_THROW(DoInsertPageObject(*song, 0, PageCountMade, std::make_unique<TFreeDrawTextObject>(0, 0, 1, 1, "x")),
                 ERangeError);
    // The page exists this time; it is the line object that is refused.
    EXPECT_THROW(DoInsertPageObject(*song, 0, 0, std::make_unique<TFreeDrawLineObject>(0, 0, 1, 1, "x")), ERangeError);
    // NAN stands in the place of the horizontal factor.
    EXPECT_THROW(DoResizePageObjects(*song, nullptr, 0, 1, NAN, 0, 0, {ObjectAt(*song, 0, 0)}, 0), ERangeError);
    EXPECT_TRUE(SongText(*song) == before);
}

TEST(PageObjects, ResizingScalesAboutTheAnchor)
{
    struct Case {
        double XFactor;
        int32_t Left, Width;
    };
    // The text box at left 110, width 20; anchor x 100.
    const Case cases[] = {
        {2.0, 120, 40},
        {0.0, 110, 20},
        {-1.0, 70, 20},   // flipped: the box stays positive
        {0.5, 105, 10},
        {0.25, 102, 6},   // 102.5 and 107.5 round to the even neighbours
    };
    for (const Case &c : cases) {
        auto song = SongWithPageObjects("bach_846.mid");
        TFreeDrawMainObject *box = ObjectAt(*song, 0, 0);
        // Both edges are scaled from the anchor and rounded, and the width is the distance between
        // them. Factor 2 takes 110 and 130 to 120 and 160, width 40. Factor -1 gives 90 and 70,
        // which are swapped to left 70, width 20. Factor 0.25 gives 102 and 108, so width 6, not
        // 20 / 4 = 5.
        ASSERT_TRUE(DoResizePageObjects(*song, nullptr, 0, 0, c.XFactor, 0, 100, {box}, 0));
        EXPECT_EQ(box->x, c.Left) << c.XFactor;
        EXPECT_EQ(box->w, c.Width) << c.XFactor;
        // The vertical factor passed is 0, which leaves that direction alone, as the 0.0 case
        // shows for the horizontal one.
        EXPECT_EQ(box->y, 200) << c.XFactor;
        EXPECT_EQ(box->h, 50) << c.XFactor;
    }
}

}   // namespace pagetest

namespace pagetest {

// An imported song keeps no pages: an object put on a page the layout has
// brings the stored pages up to it, and undo takes them away again.
TEST(PageObjects, StoredPagesComeWithTheFirstObjectAndGoWithItsUndo)
{
    // A count, so the valid page indexes are 0 to 5.
    constexpr int32_t LaidOut = 6;
    // StoredAfter is the target page's index plus one, because the pages before it must be stored
    // too. BoxOnFirstPage is for the cases that need an object to copy or move.
    struct Case {
        const char *Name;
        std::function<std::unique_ptr<TUndoBasisObject>(TTapeSong &)> Edit;
        int StoredAfter;
        bool BoxOnFirstPage = false;
    };
    // Runs before the edit is checked, so the page and box it adds belong to the starting state
    // and undo must leave them in place.
    const auto oneOnFirstPage = [](TTapeSong &s) {
        TScoreData &score = *s.GetScoreData(0);
        score.AddPage(1, 4, 0, 0);
        score.PageList->Page(0)->FreeDrawings->Add(std::make_unique<TFreeDrawPaintBoxObject>(50, 60, 70, 80, "Box"));
    };
    const auto mark = [](TTapeSong &s, TMarkedList &list) {
        list.InsertMarked(std::make_unique<TMarkedFreeGlobalObj>(ObjectAt(s, 0, 0), 0));
    };
    const Case cases[] = {
        {"a text box on page 3",
         [](TTapeSong &s) {
             // Index 2 on a song without pages: two empty pages come along before the one that
             // gets the text, three in all.
             return DoInsertPageObject(s, 0, 2, std::make_unique<TFreeDrawTextObject>(100, 200, 300, 40, "Title"), LaidOut);
         },
         3},
        {"a box on the first page",
         [](TTapeSong &s) {
             return DoInsertPageObject(s, 0, 0, std::make_unique<TFreeDrawPaintBoxObject>(1, 2, 3, 4, "Box"), LaidOut);
         },
         1},
        {"a box on the last page laid out",
         [](TTapeSong &s) {
             return DoInsertPageObject(s, 0, LaidOut - 1, std::make_unique<TFreeDrawPaintBoxObject>(1, 2, 3, 4, "B"),
                                       LaidOut);
         },
         LaidOut},
        {"copied onto page 4",
         [&](TTapeSong &s) {
             TMarkedList list;
             mark(s, list);
             // One page is stored already, so the copy to index 3 brings three more.
             return DoCopyPageObjects(s, 0, 3, 10, 10, list, LaidOut);
         },
         4, true},
        {"moved onto page 2",
         [&](TTapeSong &s) {
             TMarkedList list;
             mark(s, list);
             return DoMovePageObjects(s, 0, 1, 10, 10, false, list, LaidOut);
         },
         2, true},
    };
    for (const Case &c : cases) {
        auto song = ImportSong("bach_846.mid");
        opfixtures::PrepareSong(*song);
        // The expected counts start from no stored pages and would mean nothing otherwise, so a
        // failure here ends the test.
        ASSERT_EQ(song->GetScoreData(0)->PageList->Count(), 0) << "an imported song keeps no pages";
        if (c.BoxOnFirstPage)
            oneOnFirstPage(*song);
        TRecordingUndoWindow window(song.get());
        const TEditCheck check = CheckEdit(window, c.Edit);
        EXPECT_TRUE(ExactEdit(check)) << c.Name;
        // CheckEdit leaves the song with the edit redone, so this counts the pages that redo
        // brought back.
        EXPECT_EQ(song->GetScoreData(0)->PageList->Count(), c.StoredAfter) << c.Name << " (redone)";
    }
    // Past the pages laid out nothing is added and nothing changes.
    auto song = ImportSong("bach_846.mid");
    opfixtures::PrepareSong(*song);
    const std::string before = SongText(*song);
    // Index 6 is the first past the six laid out and -1 lies before the first; both throw.
    EXPECT_THROW(DoInsertPageObject(*song, 0, LaidOut, std::make_unique<TFreeDrawTextObject>(0, 0, 1, 1, "x"), LaidOut),
                 ERangeError);
    EXPECT_THROW(DoInsertPageObject(*song, 0, -1, std::make_unique<TFreeDrawTextObject>(0, 0, 1, 1, "x"), LaidOut),
                 ERangeError);
    // Shows that no stored pages were added on the way before the throw.
    EXPECT_TRUE(SongText(*song) == before);
}

}   // namespace pagetest
