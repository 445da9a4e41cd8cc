#pragma once
// A score arrangement deleted as one undo step (Kind 11 SubKind 0 holding
// the saved arrangement): the record keeps the arrangement and the
// attribute lists of the notes, karaoke texts and chords that named it or a
// later arrangement, and exchanges both with the song's at every
// application, so undo puts the arrangement back at its place with every
// attribute as it was, and redo takes it out again. Records of the other
// arrangements name them by number; in the undo order they meet the
// numbering they were made with. GUI thread only.
#include "editing/undokinds.h"
#include "song/document/undostore.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TAttributeList;
class TRegisterObject;
class TTapeSong;

class TUndoArrangementObject : public TUndoNotenObject {
public:
    explicit TUndoArrangementObject(int32_t arrangement);
    ~TUndoArrangementObject() override;

    // An attribute list of the other state, by where it belongs.
    struct TAttrSlot {
        enum : uint8_t { Notes, Karaoke, Chords } List = Notes;
        int32_t Track = 0, Part = 0, Counter = 0, Msg = 0;   // Counter: the entry of a text list
        std::unique_ptr<TAttributeList> Other;
    };
    std::unique_ptr<TRegisterObject> Saved;   // held while the arrangement is out of the song
    std::vector<TAttrSlot> Slots;
    // Deleted: undo puts the saved arrangement back, redo takes it out.
    // Added: the other way round. Renamed: each application exchanges Name
    // with the arrangement's (no arrangement is held). Sorted: the list
    // reordered (editing/arrangementsort.h).
    enum TChange : uint8_t { Deleted, Added, Renamed, Sorted } Change = Deleted;
    std::string Name;
    // Sorted: the old position of the arrangement at each new position, and
    // the names exchanged with the arrangements' at each application.
    std::vector<int32_t> Order;
    std::vector<std::string> Names;
};

// Kind 11 SubKind 0 without items: undo puts the saved arrangement back,
// redo takes it out (the reverse for an added one), reporting the
// arrangement to show. A rename exchanges the names.
TApplied ApplyArrangementRecord(TTapeSong &song, TUndoBasisObject &record, bool undo);
size_t ArrangementRecordBytes(const TUndoBasisObject &record);

// Deletes the arrangement and its attributes (later arrangements' numbers go
// down by one): a compound (text 13240) holding the record; null for an
// index outside the list.
std::unique_ptr<TUndoBasisObject> DoDeleteArrangement(TTapeSong &song, int32_t index);

// The arrangement added at the end of the list; with copyFrom >= 0 the notes'
// and chords' attributes of that arrangement are copied to it for the
// tracks of its staves. A compound (the text) holding the record: undo takes
// the arrangement and those attributes out, redo puts them back.
std::unique_ptr<TUndoBasisObject> DoAddArrangement(TTapeSong &song, std::unique_ptr<TRegisterObject> arrangement,
                                                   int32_t copyFrom, int32_t textId);
// The arrangement's name changed (text 13259); null for an index outside the
// list or the same name.
std::unique_ptr<TUndoBasisObject> DoRenameArrangement(TTapeSong &song, int32_t index, const std::string &name);
