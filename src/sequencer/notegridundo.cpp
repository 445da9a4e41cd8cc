#include "sequencer/notegridundo.h"

#include "document/song.h"
#include "editing/noteappliers.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/document/undostore.h"
#include "song/events/midimsg.h"

std::unique_ptr<TUndoBasisObject> ReplacePartNotes(TTapeSong &song, int track, TPart &part, const TNoteList &newNotes,
                                                   const TNoteList &oldNotes)
{
    const TTrackHeader *header = song.Track(track);
    const int index = header ? header->Parts->IndexOf(&part) : -1;
    if (index < 0 || (newNotes.empty() && oldNotes.empty()))
        return nullptr;
    auto record = std::make_unique<TUndoNotenObject>(ReplacePartNotesText, ukNotes, 0);
    record->Track = track;
    record->PartIndex = index;
    auto deleted = std::make_unique<TUndoNotenObject>(ReplacePartNotesText, ukNotes, 2);
    for (const auto &note : oldNotes)
        DeleteNoteInto(song, *deleted, part, *note);
    auto inserted = std::make_unique<TUndoNotenObject>(ReplacePartNotesText, ukNotes, 1);
    for (const auto &note : newNotes)
        InsertNoteInto(song, *inserted, part, *note);
    record->Items.Add(std::move(deleted));
    record->Items.Add(std::move(inserted));
    // The store's records are compounds of their steps.
    auto step = std::make_unique<TUndoBasisObject>(ReplacePartNotesText, ukCompound, 0);
    step->Items.Add(std::move(record));
    return step;
}

std::unique_ptr<TUndoBasisObject> EditPartCtrls(TTapeSong &song, int track, TPart &part, const TCtrlList &events)
{
    const TTrackHeader *header = song.Track(track);
    const int index = header ? header->Parts->IndexOf(&part) : -1;
    if (index < 0 || events.empty())
        return nullptr;
    auto record = std::make_unique<TUndoNotenObject>(ReplacePartNotesText, ukCtrl, 1);
    record->Track = track;
    record->PartIndex = index;
    for (const auto &event : events)
        CtrlEditInto(song, *record, part, *event);
    auto step = std::make_unique<TUndoBasisObject>(ReplacePartNotesText, ukCompound, 0);
    step->Items.Add(std::move(record));
    return step;
}
