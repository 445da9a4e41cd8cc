#pragma once
// What the tests of the edit operations share: real songs prepared with the
// material every operation needs (a score arrangement with a line, chords,
// lyrics, symbols, staff texts, meta and system exclusive events, a key
// change and tempo entries), the table of every operation and type, and
// marked items built from song entries.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TCounter;
class TMarkedList;
class TNoteMsg;
class TPart;
class TTapeSong;
class TUndoBasisObject;

namespace opfixtures {

struct TPartRef {
    int32_t Track = 0;
    int32_t Index = -1;
    TPart *Part = nullptr;
};

// The part with the most note counters; the next part with notes after it.
TPartRef BusiestPart(TTapeSong &song);
TPartRef OtherPartWithNotes(TTapeSong &song, const TPartRef &not_);

// Adds what the operations work on, before the song's text form is taken.
void PrepareSong(TTapeSong &song);

using TEdit = std::function<std::unique_ptr<TUndoBasisObject>(TTapeSong &song)>;
struct TOperationCase {
    std::string Name;
    TEdit Edit;
    bool MayDoNothing = false;   // on some songs nothing qualifies
};
// Every operation and type, each building its compound on the prepared song.
std::vector<TOperationCase> AllOperations();

// Marked items of song entries, as the score editors mark them.
void MarkNote(TMarkedList &list, int32_t track, int32_t partIndex, int32_t songTick, uint8_t key);
void MarkLyric(TMarkedList &list, TCounter &entry, int32_t track, int32_t partIndex);
void MarkKaraoke(TMarkedList &list, TCounter &entry);
void MarkPartSymbol(TMarkedList &list, TCounter &symbol, int32_t track, int32_t partIndex);

}   // namespace opfixtures
