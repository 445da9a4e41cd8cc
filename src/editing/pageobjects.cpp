/*
 * Edits the free drawing objects on score pages and records each edit so that it can be undone and
 * redone. An operation looks its objects up by pointer, notes their page and index in a record,
 * changes the page and puts the record into a compound. ApplyPageObjectRecord later replays a
 * record in either direction by index alone, so records have to be undone in the reverse of the
 * order they were made in. An object that is off its page is owned by its record and moves between
 * the two without being copied.
 */
#include "editing/pageobjects.h"

#include "document/markedlist.h"
#include "document/song.h"
#include "editing/noteappliers.h"
#include "editing/scorelayoutoperations.h"
#include "editing/undorecords.h"
#include "foundation/errors.h"
#include "layout/freedraw.h"
#include "layout/pages.h"
#include "layout/scoredata.h"

#include <cmath>
#include <utility>

namespace pageobjects {

// The kinds that can be copied. Inserting and copying refuse the others, and CopyFreeDrawObject
// gives null for them, so a resize passes them over.
bool CopiedKind(uint8_t kind)
{
    return kind == fdText || kind == fdPaintBox || kind == fdPicture || kind == fdGuitar || kind == fdPicturePercent;
}

int PageCount(TTapeSong &song, int32_t arrangement)
{
    TScoreData *score = ArrangementScore(song, arrangement);
    return score && score->PageList ? score->PageList->Count() : 0;
}

// Compares addresses, not contents, so a copy of an object on the page is not found; -1 when
// absent.
int IndexOnPage(const TFreeDrawList &list, const TFreeDrawMainObject *object)
{
    for (int i = 0; i < list.Count(); ++i)
        if (list.Object(i) == object)
            return i;
    return -1;
}

// The list hands the object out as its base type; release and the cast pass the ownership on under
// the drawing type. The index has to be valid, which the callers check.
std::unique_ptr<TFreeDrawMainObject> TakeOut(TFreeDrawList &list, int index)
{
    return std::unique_ptr<TFreeDrawMainObject>(static_cast<TFreeDrawMainObject *>(list.Extract(index).release()));
}

std::unique_ptr<TUndoPageObject> NewPageRecord(int32_t textId, uint8_t subKind, int32_t arrangement, int32_t page)
{
    auto record = std::make_unique<TUndoPageObject>(textId, ukScore, subKind);
    record->Arrangement = arrangement;
    record->Page = page;
    return record;
}

// Empty stored pages appended until the page (from 0) exists, when it lies
// within the limit (the pages laid out); the count appended.
int32_t AddStoredPages(TTapeSong &song, int32_t arrangement, int64_t page, int32_t limit)
{
    TScoreData *score = ArrangementScore(song, arrangement);
    // The page comes in as 64 bits because callers add a page delta to it; the limit keeps a wild
    // number from appending pages without end.
    if (!score || !score->PageList || page < 0 || page >= limit)
        return 0;
    TPageList &pages = *score->PageList;
    int32_t added = 0;
    // With 2 pages stored and page 4 wanted, pages 2, 3 and 4 are appended and 3 is returned; a
    // page already stored gives 0.
    while (pages.Count() <= page) {
        auto stored = std::make_unique<TPageObject>(0, 0, 0, 0, 0, 0);
        stored->SetGeometry(pages.PageWidth, pages.PageHeight, pages.TopMargin, pages.BottomMargin,
                            pages.LeftMargin, pages.RightMargin);
        pages.AddPage(std::move(stored));
        ++added;
    }
    return added;
}

// The record's appended pages added again (redo) or taken away (undo):
// only empty pages at the end go.
void RestoreStoredPages(TTapeSong &song, const TUndoPageObject &record, int32_t page, bool undo)
{
    TScoreData *score = ArrangementScore(song, record.Arrangement);
    if (record.PagesAdded <= 0 || !score || !score->PageList)
        return;
    TPageList &pages = *score->PageList;
    if (!undo) {
        // The limit page + 1 lets the wanted page through, whatever is laid out now. PagesAdded
        // stays as recorded, so the next undo takes away the same number.
        AddStoredPages(song, record.Arrangement, page, page + 1);
        return;
    }
    // Takes at most the recorded number from the end and stops at the first page that holds a
    // drawing, so no object is lost with its page.
    for (int32_t i = 0; i < record.PagesAdded && pages.Count() > 0; ++i) {
        if (pages.Page(pages.Count() - 1)->FreeDrawings->Count() > 0)
            break;
        pages.DeleteItem(pages.Count() - 1);
    }
    pages.NumberPages();
}

// Inserted (6) or deleted (7): the record's object goes in at its index.
bool PutPageObjectIn(TTapeSong &song, TUndoPageObject &record)
{
    TFreeDrawList *list = PageObjects(song, record.Arrangement, record.Page);
    // An index equal to the count is allowed and appends. The record must hold an object, which
    // the insert moves out of it, so putting in and taking out can only alternate.
    if (!list || !record.ObjectCopy || record.ObjectIndex < 0 || record.ObjectIndex > list->Count())
        return false;
    list->Insert(record.ObjectIndex, std::move(record.ObjectCopy));
    MarkSongModified(song);
    return true;
}

// The object at the record's index goes out into the record.
bool TakePageObjectOut(TTapeSong &song, TUndoPageObject &record)
{
    TFreeDrawList *list = PageObjects(song, record.Arrangement, record.Page);
    // A record already holding an object is refused, as the one taken out would overwrite it.
    if (!list || record.ObjectCopy || record.ObjectIndex < 0 || record.ObjectIndex >= list->Count())
        return false;
    record.ObjectCopy = TakeOut(*list, record.ObjectIndex);
    MarkSongModified(song);
    return true;
}

// Its own inverse: the record ends up holding what was on the page, so undo and redo both just
// call it again.
bool SwapPageObject(TTapeSong &song, TUndoPageObject &record)
{
    TFreeDrawList *list = PageObjects(song, record.Arrangement, record.Page);
    if (!list || !record.ObjectCopy || record.ObjectIndex < 0 || record.ObjectIndex >= list->Count())
        return false;
    auto current = TakeOut(*list, record.ObjectIndex);
    list->Insert(record.ObjectIndex, std::move(record.ObjectCopy));
    record.ObjectCopy = std::move(current);
    MarkSongModified(song);
    return true;
}

// The object at (from page, from index) goes to (to page, to index), moved by the offsets.
bool MovePageObject(TTapeSong &song, int32_t arrangement, int32_t fromPage, int32_t fromIndex, int32_t toPage,
                    int32_t toIndex, int32_t dx, int32_t dy)
{
    TFreeDrawList *from = PageObjects(song, arrangement, fromPage);
    TFreeDrawList *to = PageObjects(song, arrangement, toPage);
    if (!from || !to || fromIndex < 0 || fromIndex >= from->Count())
        return false;
    auto object = TakeOut(*from, fromIndex);
    object->x += dx;
    object->y += dy;
    // The index counts in the target list after the object was taken out, which matters when both
    // pages are the same: an object going back to its own index keeps its place. An index past the
    // end appends.
    to->Insert(std::min(std::max(toIndex, 0), to->Count()), std::move(object));
    MarkSongModified(song);
    return true;
}

bool ExchangePageObjects(TTapeSong &song, int32_t arrangement, int32_t page, int32_t a, int32_t b)
{
    TFreeDrawList *list = PageObjects(song, arrangement, page);
    if (!list || a < 0 || b < 0 || a >= list->Count() || b >= list->Count() || a == b)
        return false;
    // The higher index goes out first so that the lower one still holds, and the lower goes in
    // first. Exchanging 1 and 3 in A B C D leaves A C, then A D C, then A D C B.
    const int low = std::min(a, b), high = std::max(a, b);
    auto later = TakeOut(*list, high);
    auto earlier = TakeOut(*list, low);
    list->Insert(low, std::move(later));
    list->Insert(high, std::move(earlier));
    MarkSongModified(song);
    return true;
}

// Scales the distance from the anchor and rounds it to a whole unit: anchor 100, factor 1.5 and
// value 120 give 100 + 30 = 130. The subtraction is done in double, so it cannot overflow.
int32_t ScaledAbout(int32_t anchor, double factor, int32_t value)
{
    return int32_t(anchor + std::nearbyint(factor * (double(value) - anchor)));
}

void CheckFactor(double factor)
{
    // A NaN fails comparisons and would pass the range test alone, hence the test for a finite
    // number.
    if (!std::isfinite(factor) || std::fabs(factor) > 1000.0)
        throw ERangeError(ErrorText(17776, "Ein Seitenobjekt wird mit einem Faktor von -1000 bis 1000 skaliert.", {}));
}

}   // namespace pageobjects

using namespace pageobjects;

const TFreeDrawList *PageObjects(const TTapeSong &song, int32_t arrangement, int32_t page)
{
    const TScoreData *score = ArrangementScore(song, arrangement);
    if (!score || !score->PageList || page < 0 || page >= score->PageList->Count())
        return nullptr;
    return score->PageList->Page(page)->FreeDrawings.get();
}

TFreeDrawList *PageObjects(TTapeSong &song, int32_t arrangement, int32_t page)
{
    // The constant song selects the other overload; without it this function would call itself.
    // The cast only gives back the write access the caller's song already had.
    return const_cast<TFreeDrawList *>(PageObjects(std::as_const(song), arrangement, page));
}

std::unique_ptr<TFreeDrawMainObject> CopyFreeDrawObject(const TFreeDrawMainObject *object)
{
    return object && CopiedKind(object->Kind) ? object->CreateCopy() : nullptr;
}

TApplied ApplyPageObjectRecord(TTapeSong &song, TUndoBasisObject &record, bool undo)
{
    auto *page = dynamic_cast<TUndoPageObject *>(&record);
    if (!page)
        return {};
    switch (page->SubKind) {
    case 6:
        if (undo) {
            // The object leaves first, since RestoreStoredPages keeps a page that still holds a
            // drawing. Redo runs the other way round: the page has to exist before the object can
            // go in.
            TakePageObjectOut(song, *page);
            RestoreStoredPages(song, *page, page->Page, true);
        } else {
            RestoreStoredPages(song, *page, page->Page, false);
            PutPageObjectIn(song, *page);
        }
        break;
    case 7:
        // The mirror of an insert, without pages: a deletion leaves the page stored even when it
        // becomes empty.
        undo ? PutPageObjectIn(song, *page) : TakePageObjectOut(song, *page);
        break;
    case 8:
        SwapPageObject(song, *page);
        break;
    case 9:
        if (undo) {
            // Runs the move backwards, from the target's page and index to the first ones with
            // negated offsets, and only then drops the pages the move had added.
            MovePageObject(song, page->Arrangement, page->SecondPage, page->TargetIndex, page->Page,
                           page->ObjectIndex, -page->MoveX, -page->MoveY);
            RestoreStoredPages(song, *page, page->SecondPage, true);
        } else {
            RestoreStoredPages(song, *page, page->SecondPage, false);
            MovePageObject(song, page->Arrangement, page->Page, page->ObjectIndex, page->SecondPage,
                           page->TargetIndex, page->MoveX, page->MoveY);
        }
        break;
    case 10:
    case 11:
        // ObjectIndex is the place the object reached and ObjectIndex - MoveX the one it came
        // from. An exchange undoes itself, so the direction is not asked.
        ExchangePageObjects(song, page->Arrangement, page->Page, page->ObjectIndex, page->ObjectIndex - page->MoveX);
        break;
    default:
        break;
    }
    return {};
}

std::unique_ptr<TUndoBasisObject> DoInsertPageObject(TTapeSong &song, int32_t arrangement, int32_t page,
                                                     std::unique_ptr<TFreeDrawMainObject> object,
                                                     int32_t pagesLaidOut)
{
    if (!object || !CopiedKind(object->Kind))
        throw ERangeError(
            ErrorText(17777, "Auf eine Seite kommen nur Textfelder, Rahmen, Bilder und Gitarrengriffe.", {}));
    // A page passes if it is stored already, or if it is laid out and the arrangement has a score
    // to store it in. The message counts pages from 1, the code from 0.
    if (!PageObjects(song, arrangement, page) && (page < 0 || page >= pagesLaidOut || !ArrangementScore(song, arrangement)))
        throw ERangeError(ErrorText(17778, "Seite %1 gibt es in diesem Arrangement nicht.", std::to_string(int64_t(page) + 1)));
    // Before the list is fetched, as the page may only come into being here.
    const int32_t added = AddStoredPages(song, arrangement, page, pagesLaidOut);
    TFreeDrawList *list = PageObjects(song, arrangement, page);
    auto compound = NewCompound(13250);
    auto record = NewPageRecord(13250, 6, arrangement, page);
    record->PagesAdded = added;
    record->SecondPage = page;
    // The count before the insert is the index of the appended object, which undo needs to find
    // it.
    record->ObjectIndex = list->Count();
    record->ObjectCopy = std::move(object);
    PutPageObjectIn(song, *record);
    compound->Items.Add(std::move(record));
    return compound;
}

std::unique_ptr<TUndoBasisObject> DoDeletePageObjects(TTapeSong &song, int32_t arrangement, int32_t page,
                                                      const std::vector<const TFreeDrawMainObject *> &objects)
{
    TFreeDrawList *list = PageObjects(song, arrangement, page);
    if (!list)
        return nullptr;
    auto compound = NewCompound(13251);
    for (const TFreeDrawMainObject *object : objects) {
        const int index = IndexOnPage(*list, object);
        if (index < 0)
            continue;
        auto record = NewPageRecord(13251, 7, arrangement, page);
        // The index is the one at the moment of removal, in a list that shrinks with each object.
        // Deleting A and C from A B C records 0 and 1; undone last first, C goes to 1 behind B and
        // then A to 0. An object not on the page, or named a second time, is skipped.
        record->ObjectIndex = index;
        TakePageObjectOut(song, *record);
        compound->Items.Add(std::move(record));
    }
    return compound->Items.Count() > 0 ? std::move(compound) : nullptr;
}

std::unique_ptr<TUndoBasisObject> DoMovePageObjects(TTapeSong &song, int32_t arrangement, int32_t pageDelta,
                                                    int32_t dy, int32_t dx, bool grid, TMarkedList &marked,
                                                    int32_t pagesLaidOut)
{
    // The target pages may be stored or only laid out, so the larger count is the bound. Pages
    // added in the loop stay below it, and it need not be counted again.
    const int pages = std::max(PageCount(song, arrangement), pagesLaidOut);
    auto compound = NewCompound(13252);
    for (int i = 0; i < marked.Count(); ++i) {
        auto *item = dynamic_cast<TMarkedFreeGlobalObj *>(marked.Marked(i));
        if (!item)
            continue;
        const int32_t page = item->GroupKey;
        const int64_t target = int64_t(page) + pageDelta;
        TFreeDrawList *list = PageObjects(song, arrangement, page);
        const int index = list ? IndexOnPage(*list, item->Object) : -1;
        if (index < 0 || target < 0 || target >= pages)
            continue;
        // The snapped offsets overwrite dx and dy, so the next object's snap starts from them and
        // not from the caller's values. Skipped objects have no influence, as they were sorted out
        // above.
        if (grid) {
            dx = SnapDelta(item->Object->x, dx);
            dy = SnapDelta(item->Object->y, dy);
        }
        auto record = NewPageRecord(13252, 9, arrangement, page);
        // The target page has to be stored before its object count is read for the target index.
        record->PagesAdded = AddStoredPages(song, arrangement, target, pages);
        record->SecondPage = int32_t(target);
        record->ObjectIndex = index;
        // On its own page the object keeps its place in the paint order; on another page it is
        // appended.
        record->TargetIndex = target == page ? index : PageObjects(song, arrangement, int32_t(target))->Count();
        record->MoveX = dx;
        record->MoveY = dy;
        // Goes through the applier as a redo; it finds the pages stored already and adds none.
        ApplyPageObjectRecord(song, *record, false);
        // The mark has to name the new page, or the next edit would look for the object on the
        // page it left.
        item->GroupKey = int32_t(target);
        compound->Items.Add(std::move(record));
    }
    return compound->Items.Count() > 0 ? std::move(compound) : nullptr;
}

std::unique_ptr<TUndoBasisObject> DoCopyPageObjects(TTapeSong &song, int32_t arrangement, int32_t pageDelta,
                                                    int32_t dy, int32_t dx, const TMarkedList &marked,
                                                    int32_t pagesLaidOut)
{
    auto compound = NewCompound(13250);
    for (int i = 0; i < marked.Count(); ++i) {
        auto *item = dynamic_cast<const TMarkedFreeGlobalObj *>(marked.Marked(i));
        if (!item)
            continue;
        const int64_t target = int64_t(item->GroupKey) + pageDelta;
        TFreeDrawList *list = PageObjects(song, arrangement, item->GroupKey);
        const bool onPage = target >= 0 && target < std::max(PageCount(song, arrangement), pagesLaidOut);
        if (!list || !onPage || IndexOnPage(*list, item->Object) < 0 || !CopiedKind(item->Object->Kind))
            continue;
        // A target page that is stored already adds nothing here, even when it lies beyond the
        // pages laid out.
        const int32_t added = AddStoredPages(song, arrangement, target, pagesLaidOut);
        TFreeDrawList *targetList = PageObjects(song, arrangement, int32_t(target));
        auto copy = CopyFreeDrawObject(item->Object);
        copy->x += dx;
        copy->y += dy;
        auto record = NewPageRecord(13250, 6, arrangement, int32_t(target));
        record->PagesAdded = added;
        record->SecondPage = int32_t(target);
        // Read anew for each copy, so several copies on one page get consecutive indexes and keep
        // the order of their marks.
        record->ObjectIndex = targetList->Count();
        record->ObjectCopy = std::move(copy);
        PutPageObjectIn(song, *record);
        compound->Items.Add(std::move(record));
    }
    return compound->Items.Count() > 0 ? std::move(compound) : nullptr;
}

std::unique_ptr<TUndoBasisObject> DoResizePageObjects(TTapeSong &song, TWOX_Canvas *canvas, int32_t arrangement,
                                                      double yFactor, double xFactor, int32_t anchorY,
                                                      int32_t anchorX,
                                                      const std::vector<TFreeDrawMainObject *> &objects,
                                                      int32_t page)
{
    CheckFactor(xFactor);
    CheckFactor(yFactor);
    TFreeDrawList *list = PageObjects(song, arrangement, page);
    if (!list)
        return nullptr;
    auto compound = NewCompound(13253);
    for (TFreeDrawMainObject *object : objects) {
        const int index = IndexOnPage(*list, object);
        // The copy is made before the change and goes into the record, while the object itself is
        // changed in place, so the caller's pointers to it stay valid.
        auto copy = index >= 0 ? CopyFreeDrawObject(object) : nullptr;
        if (!copy)
            continue;
        auto record = NewPageRecord(13253, 8, arrangement, page);
        record->SecondPage = page;
        record->ObjectIndex = index;
        record->ObjectCopy = std::move(copy);
        if (xFactor != 0) {
            // Both edges are scaled and the width follows from them, so edges that met before
            // still meet after rounding. With anchor 100, factor 2, x 120 and width 40, the edges
            // 120 and 160 become 140 and 220 and the width 80.
            const int32_t left = ScaledAbout(anchorX, xFactor, object->x);
            const int32_t right = ScaledAbout(anchorX, xFactor, int32_t(int64_t(object->x) + object->w));
            object->x = left;
            object->w = right - left;
        }
        if (yFactor != 0) {
            const int32_t top = ScaledAbout(anchorY, yFactor, object->y);
            const int32_t bottom = ScaledAbout(anchorY, yFactor, int32_t(int64_t(object->y) + object->h));
            object->y = top;
            object->h = bottom - top;
        }
        // A negative factor swaps the edges: with factor -1 about 100 the edges 120 and 160 become
        // 80 and 40, a width of -40 to be normalized. The text is wrapped afterwards because it
        // needs the final box.
        object->NormalizeBounds();
        if (canvas && object->Kind == fdText)
            static_cast<TFreeDrawTextObject *>(object)->WrapText(*canvas, false, 1.0);
        MarkSongModified(song);
        compound->Items.Add(std::move(record));
    }
    return compound->Items.Count() > 0 ? std::move(compound) : nullptr;
}

namespace {

// The record of an object's properties (kind 8) holding copy, for the
// object on the page; null where the page does not hold it or there is no copy.
std::unique_ptr<TUndoPageObject> ObjectCopyRecord(TTapeSong &song, int32_t arrangement, int32_t page,
                                                  const TFreeDrawMainObject *object,
                                                  std::unique_ptr<TFreeDrawMainObject> copy)
{
    TFreeDrawList *list = PageObjects(song, arrangement, page);
    const int index = list ? IndexOnPage(*list, object) : -1;
    if (index < 0 || !copy)
        return nullptr;
    auto record = NewPageRecord(13253, 8, arrangement, page);
    record->SecondPage = page;
    record->ObjectIndex = index;
    record->ObjectCopy = std::move(copy);
    return record;
}

}   // namespace

std::unique_ptr<TUndoBasisObject> DoReplacePageObject(TTapeSong &song, int32_t arrangement, int32_t page,
                                                      const TFreeDrawMainObject *object,
                                                      std::unique_ptr<TFreeDrawMainObject> edited)
{
    auto record = ObjectCopyRecord(song, arrangement, page, object, std::move(edited));
    if (!record)
        return nullptr;
    // Puts the edited copy on the page and leaves the object as it was in the record, which now
    // owns it.
    SwapPageObject(song, *record);
    auto compound = NewCompound(13253);
    compound->Items.Add(std::move(record));
    return compound;
}

std::unique_ptr<TUndoBasisObject> RecordPageObjectEdit(TTapeSong &song, int32_t arrangement, int32_t page,
                                                       const TFreeDrawMainObject *object,
                                                       std::unique_ptr<TFreeDrawMainObject> former)
{
    auto record = ObjectCopyRecord(song, arrangement, page, object, std::move(former));
    if (!record)
        return nullptr;
    // No swap here: the page already shows the change and the record already holds the former
    // state, which is how DoReplacePageObject leaves its record too.
    MarkSongModified(song);
    auto compound = NewCompound(13253);
    compound->Items.Add(std::move(record));
    return compound;
}

std::unique_ptr<TUndoBasisObject> DoReorderPageObjects(TTapeSong &song, int32_t arrangement, int32_t page,
                                                       int32_t step,
                                                       const std::vector<const TFreeDrawMainObject *> &objects)
{
    TFreeDrawList *list = PageObjects(song, arrangement, page);
    if (!list)
        return nullptr;
    // Steps of 0 and below all mean one place earlier; only later moves can go further than one.
    const int32_t delta = step >= 1 ? step : -1;
    auto compound = NewCompound(13253);
    for (const TFreeDrawMainObject *object : objects) {
        // Looked up anew each round, as an earlier exchange may have moved the object. The given
        // order counts: with step 1, B and then A of A B C give A C B and then C A B.
        const int index = IndexOnPage(*list, object);
        const int64_t other = int64_t(index) + delta;
        if (index < 0 || other < 0 || other >= list->Count())
            continue;
        auto record = NewPageRecord(13253, delta > 0 ? 10 : 11, arrangement, page);
        record->SecondPage = page;
        // The place reached, not the one left: from index 2 with delta 1 the record holds 3 and 1,
        // and the applier exchanges 3 with 3 - 1 = 2.
        record->ObjectIndex = int32_t(other);
        record->MoveX = delta;
        ApplyPageObjectRecord(song, *record, false);
        compound->Items.Add(std::move(record));
    }
    return compound->Items.Count() > 0 ? std::move(compound) : nullptr;
}
