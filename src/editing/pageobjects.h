#pragma once
// Undoable edits of the free drawing objects on the pages of a score
// arrangement (text boxes, painted boxes, pictures, guitar grips):
// inserted, deleted, moved to another page, copied, resized, edited by the
// caller, moved one place in a page's paint order; with the applier of their
// records (Kind 11 SubKinds 6 to 11, TUndoPageObject).
//
// Records address pages and objects by index. An object taken out is held
// by its record and goes back at the index it had, so a page's order of
// objects comes back exactly and later records by index meet the objects
// they were made for. Operations return a compound (Kind 0) holding their
// records, null when nothing was recorded. GUI thread only.
#include "editing/undokinds.h"

#include <cstdint>
#include <memory>
#include <vector>

class TFreeDrawList;
class TFreeDrawMainObject;
class TMarkedList;
class TTapeSong;
class TUndoBasisObject;
class TWOX_Canvas;

// Kind 11 SubKinds 6 to 11: inserted (6), deleted (7), swapped with the
// record's copy (8), moved (9), exchanged with the next (10) or previous
// (11) object.
TApplied ApplyPageObjectRecord(TTapeSong &song, TUndoBasisObject &record, bool undo);

// The object list of page (from 0) of the arrangement; null when the
// arrangement has no score or no such page.
TFreeDrawList *PageObjects(TTapeSong &song, int32_t arrangement, int32_t page);
const TFreeDrawList *PageObjects(const TTapeSong &song, int32_t arrangement, int32_t page);
// A copy made by the object's kind (1 to 4 and 6); null for another kind.
std::unique_ptr<TFreeDrawMainObject> CopyFreeDrawObject(const TFreeDrawMainObject *object);

// The page takes the object, appended (text 13250). A page the arrangement
// keeps nothing for yet but that lies within the pages laid out gets its
// stored page (and the empty ones before it) in the same record; undone,
// they go again. Throws ERangeError (the page keeps its objects) without the
// page or for an object of another kind.
std::unique_ptr<TUndoBasisObject> DoInsertPageObject(TTapeSong &song, int32_t arrangement, int32_t page,
                                                     std::unique_ptr<TFreeDrawMainObject> object,
                                                     int32_t pagesLaidOut = 0);
// The objects found on the page deleted, in the given order (text 13251).
std::unique_ptr<TUndoBasisObject> DoDeletePageObjects(TTapeSong &song, int32_t arrangement, int32_t page,
                                                      const std::vector<const TFreeDrawMainObject *> &objects);
// The marked page objects (kind 1, page in the group key) moved by the
// pages and the offsets; with grid the offsets snap the first object's
// left and top onto their grid and the snapped offsets serve the following
// objects. A target page outside the arrangement's pages (stored or laid
// out) leaves the object where it is; a laid-out page without its stored
// page gets it as the insert does. The marked items follow their objects
// (text 13252).
std::unique_ptr<TUndoBasisObject> DoMovePageObjects(TTapeSong &song, int32_t arrangement, int32_t pageDelta,
                                                    int32_t dy, int32_t dx, bool grid, TMarkedList &marked,
                                                    int32_t pagesLaidOut = 0);
// Copies of the marked page objects, moved by the pages and the offsets,
// appended to their target pages, stored pages added as the insert adds
// them (text 13250).
std::unique_ptr<TUndoBasisObject> DoCopyPageObjects(TTapeSong &song, int32_t arrangement, int32_t pageDelta,
                                                    int32_t dy, int32_t dx, const TMarkedList &marked,
                                                    int32_t pagesLaidOut = 0);
// The objects found on the page scaled about the anchor (a factor 0 leaves
// its axis), the box kept positive; text boxes wrapped again on the canvas
// when one is given (text 13253).
std::unique_ptr<TUndoBasisObject> DoResizePageObjects(TTapeSong &song, TWOX_Canvas *canvas, int32_t arrangement,
                                                      double yFactor, double xFactor, int32_t anchorY,
                                                      int32_t anchorX,
                                                      const std::vector<TFreeDrawMainObject *> &objects,
                                                      int32_t page);
// The edited copy takes the object's place on the page; the record holds
// the object as it was (text 13253), as RecordPageObjectEdit records an
// object changed in place. Null (nothing changed) when the object is not on
// the page or there is no copy.
std::unique_ptr<TUndoBasisObject> DoReplacePageObject(TTapeSong &song, int32_t arrangement, int32_t page,
                                                      const TFreeDrawMainObject *object,
                                                      std::unique_ptr<TFreeDrawMainObject> edited);
// The caller changed the object on the page; former holds it as it was
// (the record takes it). Null when the object is not on the page.
std::unique_ptr<TUndoBasisObject> RecordPageObjectEdit(TTapeSong &song, int32_t arrangement, int32_t page,
                                                       const TFreeDrawMainObject *object,
                                                       std::unique_ptr<TFreeDrawMainObject> former);
// Each object found on the page changes places with the object step places
// later (step >= 1) or earlier (step <= 0, one place); nothing past either
// end (text 13253).
std::unique_ptr<TUndoBasisObject> DoReorderPageObjects(TTapeSong &song, int32_t arrangement, int32_t page,
                                                       int32_t step,
                                                       const std::vector<const TFreeDrawMainObject *> &objects);
