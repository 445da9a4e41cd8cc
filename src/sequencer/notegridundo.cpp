/*
 * Turns note and controller edits of a part into undo steps on the song. The Replace, Change and
 * Edit functions look the part up again in the song they may write to, hand copies of the caller's
 * events to the edit operations and return the record those filled, or null when it stayed empty.
 * The Commit functions take a const song and run the matching function inside CommitOperation,
 * which supplies the writable one.
 */
#include "sequencer/notegridundo.h"

#include "document/song.h"
#include "editing/events/eventoperations.h"
#include "editing/noteoperations.h"
#include "editing/songedit.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/document/undostore.h"
#include "song/events/midimsg.h"

namespace {

// Deep copies, so the edit operations work on notes of their own and the caller's list, which may
// belong to a window, stays as it is. The order is kept, and an empty list gives an empty list.
TNoteList CopiesOfNotes(const TNoteList &notes)
{
    TNoteList copies;
    for (const auto &note : notes)
        copies.push_back(TNoteMsg::CreateCopy(*note));
    return copies;
}

}  // namespace

std::unique_ptr<TUndoBasisObject> ReplacePartNotes(TTapeSong &song, int track, const TPart &source,
                                                   const TNoteList &newNotes, const TNoteList &oldNotes)
{
    // The source part is const, so the writable part is fetched from the song itself. Null means
    // the track does not hold it.
    TPart *part = HeldPart(song, track, source);
    if (!part || (newNotes.empty() && oldNotes.empty()))
        return nullptr;
    TNoteList olds = CopiesOfNotes(oldNotes), news = CopiesOfNotes(newNotes);
    std::unique_ptr<TUndoBasisObject> record = olds.empty() ? DoNoteListEdit(song, leInsert, news, part, track)
                                                            : DoNoteListEdit(song, leDelete, olds, part, track);
    if (record && !news.empty())
        DoNoteListEditInto(song, *record, leInsert, news, part, track);
    // A record without items would be an undo step that does nothing, so it is dropped and the
    // caller sees null.
    if (record && record->Items.Count() == 0)
        return nullptr;
    return record;
}

std::unique_ptr<TUndoBasisObject> ChangePartNotes(TTapeSong &song, int track, const TPart &source,
                                                  const TNoteList &notes)
{
    TPart *part = HeldPart(song, track, source);
    if (!part || notes.empty())
        return nullptr;
    // The notes in the list already carry their new values; leChange applies them to the part's
    // notes.
    TNoteList changed = CopiesOfNotes(notes);
    std::unique_ptr<TUndoBasisObject> record = DoNoteListEdit(song, leChange, changed, part, track);
    if (record && record->Items.Count() == 0)
        return nullptr;
    return record;
}

std::unique_ptr<TUndoBasisObject> EditPartCtrls(TTapeSong &song, int track, const TPart &source, int type,
                                                const TCtrlList &events, const TInstrLib *library)
{
    if (events.empty())
        return nullptr;
    TPart *part = HeldPart(song, track, source);
    // DoCtrlEdit takes the messages by value in one vector, so the pointed-to events are copied
    // out of the list first.
    std::vector<TCtrlMsg> requests;
    for (const auto &event : events)
        requests.push_back(*event);
    std::unique_ptr<TUndoBasisObject> record =
        DoCtrlEdit(song, ControllerRollEditor, type, requests, true, part, track, library);
    if (record && record->Items.Count() == 0)
        return nullptr;
    return record;
}

bool CommitPartNotes(const TTapeSong &song, int track, const TPart &part, const TNoteList &newNotes,
                     const TNoteList &oldNotes)
{
    // The lambda works on the song it is handed, not on the captured const one. The part reference
    // merely tells HeldPart which part to find there.
    return CommitOperation(song, [&](TTapeSong &own) { return ReplacePartNotes(own, track, part, newNotes, oldNotes); });
}

bool CommitChangedNotes(const TTapeSong &song, int track, const TPart &part, const TNoteList &notes)
{
    return CommitOperation(song, [&](TTapeSong &own) { return ChangePartNotes(own, track, part, notes); });
}

bool CommitPartCtrls(const TTapeSong &song, int track, const TPart &part, int type, const TCtrlList &events,
                     const TInstrLib *library)
{
    return CommitOperation(song, [&](TTapeSong &own) { return EditPartCtrls(own, track, part, type, events, library); });
}
