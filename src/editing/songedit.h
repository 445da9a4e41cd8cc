#pragma once
// One edit of a song. The edit operations record into the transaction's
// compound record as they change the song; Commit makes it one step of the
// song's undo store, marks the song modified and publishes one change
// report (document/songchange.h) that every view hears. An edit that is not
// committed (abandoned, refused midway, left by an exception) applies what
// it recorded backwards: the song is as it was and nothing is pushed.
// Undo and redo publish their change the same way. An edit that must show
// before it is done (recording empties the record track until the take is
// known) publishes what it did so far. GUI thread only.
#include "document/songchange.h"

#include <cstdint>
#include <functional>
#include <memory>

class TPart;
class TTapeSong;
class TUndoBasisObject;

class TSongEdit {
public:
    // A new compound record with the text of the id.
    TSongEdit(TTapeSong &song, int32_t textId);
    // Adopts the record of an operation that made its own (already applied
    // to the song); a null record starts an empty compound.
    TSongEdit(TTapeSong &song, std::unique_ptr<TUndoBasisObject> record);
    // The same for a window, which holds its song const: the edit it opens
    // is its one way to change the song (every song is made mutable; the
    // edit alone lifts the const, and Song() hands the operations the song).
    TSongEdit(const TTapeSong &song, int32_t textId);
    TSongEdit(const TTapeSong &song, std::unique_ptr<TUndoBasisObject> record);
    ~TSongEdit();
    TSongEdit(const TSongEdit &) = delete;
    TSongEdit &operator=(const TSongEdit &) = delete;

    TTapeSong &Song() const { return song_; }
    // The compound the operations record into.
    TUndoBasisObject &Record();
    // A sub-record an operation made: added when it holds anything.
    void Add(std::unique_ptr<TUndoBasisObject> record);
    // A sub-record added whatever it holds (a record whose kind carries the change).
    void AddAlways(std::unique_ptr<TUndoBasisObject> record);
    // The items of an operation's compound moved into the edit's, the edit
    // taking its text; another record added whole; nothing for null.
    void Take(std::unique_ptr<TUndoBasisObject> record);
    // An edit opened without a record adopts the record of an operation that
    // made its own on Song(), as the constructor that takes a record does;
    // nothing for null.
    void Adopt(std::unique_ptr<TUndoBasisObject> record);
    bool Empty() const;
    bool Open() const { return record_ != nullptr; }

    // One undo step, the song modified, the change published; false (and
    // nothing pushed or published) when nothing was recorded. The working
    // score's staves follow the tracks in the step (editing/followstaves.h).
    bool Commit();
    // What was recorded so far, already applied, published as a change
    // while the edit stays open (the song is not marked modified): what a
    // later Commit makes one step with what follows, or Abandon takes back.
    void Publish();
    // Applies what was recorded backwards and drops it; after a Publish the
    // change of the taking back is published too.
    void Abandon();
    // What was recorded, still applied, handed to a caller that makes it part
    // of a larger edit; the edit is then closed (nothing pushed or published).
    std::unique_ptr<TUndoBasisObject> Release();

private:
    void TakeBack(bool publish);

    TTapeSong &song_;
    std::unique_ptr<TUndoBasisObject> record_;
    bool published_ = false;
};

// While it lives, every step committed on the song is named by the text of
// the id: a command that reaches its edits through general operations (a
// cut through the delete of the marked notes) names its step after itself.
// Scopes nest; the innermost names.
class TStepName {
public:
    TStepName(const TTapeSong &song, int32_t textId);
    ~TStepName();
    TStepName(const TStepName &) = delete;
    TStepName &operator=(const TStepName &) = delete;
    // The text id named for the song's steps now; 0 for none.
    static int32_t Current(const TTapeSong &song);

private:
    const TTapeSong &song_;
    int32_t textId_;
    TStepName *outer_;
};

// The change an applied record makes, for publishing.
TSongChange ChangeOfRecord(TTapeSong &song, const TUndoBasisObject &record, TSongChangeCause cause);
// The change an undo or redo made with the record: its bars as applying it
// found them in the window's song.
struct TUndoOutcome;
TSongChange ChangeOfUndo(TTapeSong &song, const TUndoBasisObject &record, const TUndoOutcome &outcome, bool undo);

// The part of the edit's song that a window read from the same song (const
// there): the edit is the one way to write it.
TPart &EditedPart(TSongEdit &edit, int32_t track, const TPart &part);
// One step of an operation that makes its own record: an edit opened on the
// song, the operation run on the edit's song, its record the step's. False
// when it made no step.
bool CommitOperation(const TTapeSong &song,
                     const std::function<std::unique_ptr<TUndoBasisObject>(TTapeSong &)> &operation);
// The song's own part that a window read const, for an operation that runs on
// the song; none when the track no longer holds it.
TPart *HeldPart(TTapeSong &song, int32_t track, const TPart &part);
