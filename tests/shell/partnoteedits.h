#pragma once
// A part's notes edited as the editors edit them, each one edit of the song.
#include "document/song.h"
#include "editing/noteoperations.h"
#include "editing/songedit.h"
#include "song/events/midimsg.h"

#include <memory>
#include <vector>

using TPartNotes = std::vector<std::unique_ptr<TNoteMsg>>;

inline TPartNotes CopyOfPartNotes(const TPartNotes &notes)
{
    TPartNotes copy;
    for (const auto &note : notes)
        if (note)
            copy.push_back(TNoteMsg::CreateCopy(*note));
    return copy;
}

// Action 1 inserts the notes (part-relative ticks), 2 deletes them, 3 gives
// them their values. The step committed, null when nothing changed.
inline TUndoBasisObject *EditPartNotes(TTapeSong &song, int action, int track, int part, const TPartNotes &notes)
{
    TPartNotes list = CopyOfPartNotes(notes);
    std::unique_ptr<TUndoBasisObject> step = DoNoteListEdit(song, action, list, song.GetPart(track, part), track);
    if (!step || step->Items.Count() == 0)
        return nullptr;
    TUndoBasisObject *pushed = step.get();
    return TSongEdit(song, std::move(step)).Commit() ? pushed : nullptr;
}

// The old notes deleted and the new ones inserted as one step.
inline TUndoBasisObject *ReplacePartNotesStep(TTapeSong &song, int track, int part, const TPartNotes &oldNotes,
                                              const TPartNotes &newNotes)
{
    TPart *target = song.GetPart(track, part);
    TPartNotes old = CopyOfPartNotes(oldNotes), fresh = CopyOfPartNotes(newNotes);
    TSongEdit edit(song, DoNoteListEdit(song, 2, old, target, track));
    if (edit.Empty())
        edit.Take(DoNoteListEdit(song, 1, fresh, target, track));
    else
        DoNoteListEditInto(song, edit.Record(), 1, fresh, target, track);
    if (edit.Empty())
        return nullptr;
    TUndoBasisObject *pushed = &edit.Record();
    return edit.Commit() ? pushed : nullptr;
}
