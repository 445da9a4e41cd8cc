// Cut, copy and paste of notes in the score editors: the marked notes go to
// the program's note clip (the one the note grids share), and the clip's
// notes come back at the start of the last clicked bar, on that bar's staff.
#include "document/song.h"
#include "editing/events/noteclip.h"
#include "editing/noteoperations.h"
#include "editing/partoperations.h"
#include "editing/songedit.h"
#include "editing/undocaptions.h"
#include "layout/barranges.h"
#include "layout/scoredata.h"
#include "scoreeditor/scoreeditorbase.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/events/collections.h"
#include "song/events/midimsg.h"
#include "song/maps/timesigmap.h"

#include <algorithm>
#include <set>
#include <stdexcept>
#include <utility>

namespace {

constexpr int32_t NoteClipCutText = 15764, NoteClipPasteText = 15765;

}   // namespace

bool TScoreEditorBase::HasMarkedNotes() const
{
    for (int i = 0; i < FSelection.Count(); ++i)
        if (FSelection.Marked(i)->Kind == mkNote)
            return true;
    return false;
}

bool TScoreEditorBase::CanPasteNotes() const
{
    // The last click supplies the target, so pasting needs a hit on track 1 or higher as well as a
    // filled clip.
    return !NoteClip().Empty() && FHit.Found() && FHit.Track >= 1;
}

bool TScoreEditorBase::TakesClipKey(int key, Qt::KeyboardModifiers modifiers) const
{
    // Ctrl must be the only modifier, so Ctrl+Shift+C is not taken. During a gesture or an
    // in-place edit the keys are left alone too.
    if (modifiers != Qt::ControlModifier || !Song() || GestureActive() || InplaceEditVisible())
        return false;
    switch (key) {
    case Qt::Key_C:
    case Qt::Key_X: return HasMarkedNotes();
    case Qt::Key_V: return CanPasteNotes();
    default: return false;
    }
}

bool TScoreEditorBase::CopyMarkedNotes(bool cut)
{
    const TTapeSong *song = Song();
    if (!song || !HasMarkedNotes())
        return false;
    // Each note once: a note drawn in two voices or staves is marked twice.
    std::set<std::pair<int32_t, std::pair<int32_t, int>>> taken;
    TNoteList notes;
    for (int i = 0; i < FSelection.Count(); ++i) {
        if (FSelection.Marked(i)->Kind != mkNote)
            continue;
        const auto &marked = static_cast<const TMarkedNotenObj &>(*FSelection.Marked(i));
        if (!taken.insert({marked.Hit.Track, {marked.SourceTick, marked.Key}}).second)
            continue;
        const TPart *part = song->GetPart(marked.Hit.Track, marked.Hit.PartIndex);
        const TMidiMsg *on = nullptr, *off = nullptr;
        int32_t onTick = 0, offTick = 0;
        // The part's notes are looked up by part-relative ticks: a part starting at 1920 and a
        // mark at 2400 give 480. A mark whose note is no longer found, or has no end, is skipped.
        if (!part || !part->Notes->FindNoteStartingAt(marked.SourceTick - part->PartStart, marked.Key, on, off,
                                                       onTick, offTick) ||
            !on || !off)
            continue;
        // The copy keeps the song tick, both velocities and a length of at least 1, but no flags
        // and no attributes.
        notes.push_back(std::make_unique<TNoteMsg>(uint8_t(marked.Key), on->Data2, off->Data2, marked.SourceTick,
                                                   std::max<int32_t>(1, offTick - onTick), uint16_t(0), nullptr, -1));
    }
    if (notes.empty())
        return false;
    // The notes were gathered in selection order, so they are sorted by start before the clip
    // takes them.
    std::sort(notes.begin(), notes.end(), [](const auto &a, const auto &b) { return a->StartTick < b->StartTick; });
    NoteClip().Take(notes, song->ppQTickerRes);
    if (cut) {
        const TStepName name(*song, NoteClipCutText);
        // Deleting comes after the clip has been filled, since the notes are read from the song.
        DeleteSelection();
    }
    return true;
}

bool TScoreEditorBase::PasteNotes()
{
    const TTapeSong *song = Song();
    const TScoreData *score = Score();
    if (!song || !score || !score->FieldList || !CanPasteNotes())
        return false;
    // A copy, so the target bar and track stay the same while the song is edited, even if FHit
    // changes.
    const TScoreHit hit = FHit;
    const int32_t songBar = score->FieldList->ScoreBarToSongBar(hit.Bar);
    if (songBar < 1)
        return false;
    const int32_t tick = song->TaktArtList.BarToTick(songBar);
    TSongEdit edit(*song, NoteClipPasteText);
    std::unique_ptr<TUndoBasisObject> made;
    // The part lookup counts bars from one less than BarToTick: song bar 5 is looked up as 4.
    TPart *part = DoEnsurePartAtBar(made, edit.Song(), hit.Track, songBar - 1, songBar - 1, songBar - 1);
    // A part made for the paste joins the same edit, so one undo step takes back both the part and
    // the notes.
    edit.Take(std::move(made));
    if (!part) {
        if (!edit.Empty())
            throw std::logic_error("a part was changed for notes that found none");
        return false;
    }
    // The clip's notes are placed relative to the part's start, with the part's length as the room
    // they have.
    TNoteList notes = NoteClip().PlacedAt(tick - part->PartStart, song->ppQTickerRes,
                                          part->PartEnd - part->PartStart, *part->Notes);
    // Without notes to insert, the edit is still committed if a part was made or changed.
    if (notes.empty() && edit.Empty())
        return false;
    if (!notes.empty())
        DoNoteListEditInto(edit.Song(), edit.Record(), leInsert, notes, part, hit.Track);
    edit.Commit();
    return true;
}
