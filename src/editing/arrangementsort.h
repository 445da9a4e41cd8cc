#pragma once
// The song's score arrangements put into another order and renamed as one
// undo step (Kind 11 SubKind 0, a sorted arrangement record): every
// attribute naming an arrangement follows it to its new position, and so
// does the arrangement the score view shows. Undo puts order, names and
// numbers back, so older records meet the numbering they were made with.
// GUI thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TTapeSong;
class TUndoArrangementObject;
class TUndoBasisObject;
struct TApplied;

// order[p]: the position before of the arrangement that goes to position p
// (a permutation of 0..count-1); names[p] its name afterwards (an empty name
// keeps the old one). A compound (text 8445) holding the record; null when
// order is no permutation of the list or nothing would change.
std::unique_ptr<TUndoBasisObject> DoSortArrangements(TTapeSong &song, const std::vector<int32_t> &order,
                                                     const std::vector<std::string> &names);
TApplied ApplyArrangementSort(TTapeSong &song, TUndoArrangementObject &record, bool undo);
