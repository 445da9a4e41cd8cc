/*
 * Helpers for tests that run score editor commands on a song: they find notes to work on, mark
 * them in the editor, replace a stretch of a part with known notes, and read the result back. A
 * note is passed around as a TNoteRef holding track, part index, song-based tick and key, so it
 * can be looked up again after an edit. PutNotes is the exception, as it works in ticks counted
 * from the part start. It also empties the undo store, so a command run afterwards starts with no
 * older records, and UndoLast can then take that command back.
 */
#include "test_scorecommandsfixture.h"

#include "document/markedlist.h"
#include "editing/noteoperations.h"
#include "editing/undoapply.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "scoreeditor/commands/commandsupport.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/document/undostore.h"
#include "song/events/collections.h"
#include "song/events/midimsg.h"

#include <gtest/gtest.h>

namespace cmdtest {

// Walks parts and counters in stored order and stops once count notes are found. A missing track
// gives an empty list, and a track with too few notes gives a shorter one, so callers must check
// the size.
std::vector<TNoteRef> NotesOf(const TTapeSong &song, int32_t track, size_t count)
{
    std::vector<TNoteRef> out;
    const TTrackHeader *header = song.Track(track);
    for (int p = 0; header && p < header->Parts->Count() && out.size() < count; ++p) {
        const TPart &part = *header->Parts->Part(p);
        for (int i = 0; i < part.Notes->Count() && out.size() < count; ++i) {
            const TMidiCounter &c = *part.Notes->Counter(i);
            for (int j = 0; j < c.Msgs.Count() && out.size() < count; ++j) {
                const TMidiMsg &m = *c.Msgs.Msg(j);
                // A note-on with velocity 0 is a note-off in MIDI, hence the test on Data2.
                if (m.EffectiveStatus() == 0x90 && m.Data2 > 0)
                    out.push_back({track, p, part.PartStart + c.Tick, m.Data1});
            }
        }
    }
    return out;
}

// Returns 0 when none of tracks 1 to 64 has enough notes.
int32_t TrackWithNotes(TTapeSong &song, size_t count)
{
    for (int32_t t = 1; t <= 64; ++t)
        if (NotesOf(song, t, count).size() >= count)
            return t;
    return 0;
}

// Searches just the tracks shown as staves, in staff order, and returns the track number, not the
// staff index.
int32_t TrackWithNotes(TScoreEditorBase &editor, size_t count)
{
    const TPrintTrackList &staves = *CommandScore(editor)->PrintSection->PrintTrackList;
    for (int i = 0; i < staves.Count(); ++i)
        if (NotesOf(*CommandSong(editor), staves.Track(i)->TrackNr, count).size() >= count)
            return staves.Track(i)->TrackNr;
    return 0;
}

void MarkNote(TScoreEditorBase &editor, const TNoteRef &note)
{
    TScoreHitRec hit;
    hit.Track = note.Track;
    hit.PartIndex = note.Part;
    hit.Tick = hit.PositionKey = note.Tick;
    hit.Key = uint8_t(note.Key);
    // Stays -1 if the track has no staff; the loop below also uses the negative value to stop at
    // the first match.
    hit.EditorE = -1;
    if (const TScoreData *score = CommandScore(editor); score && score->PrintSection && score->PrintSection->PrintTrackList) {
        const TPrintTrackList &staves = *score->PrintSection->PrintTrackList;
        for (int i = 0; i < staves.Count() && hit.EditorE < 0; ++i)
            if (staves.Track(i)->TrackNr == note.Track)
                hit.EditorE = i;
    }
    auto item = std::make_unique<TMarkedNotenObj>(hit);
    item->Key = uint8_t(note.Key);
    item->SourceTick = note.Tick;
    editor.Selection().InsertMarked(std::move(item));
}

// The returned note's tick is relative to the part: with PartStart 1920, a reference at 2400 is
// looked up and returned at 480. Null means the part is gone or the lookup did not return 1. A
// note without its note-off gets length 0.
std::unique_ptr<TNoteMsg> NoteNow(TTapeSong &song, const TNoteRef &note)
{
    const TPart *part = song.GetPart(note.Track, note.Part);
    if (!part)
        return nullptr;
    const TMidiMsg *on = nullptr, *off = nullptr;
    int32_t onTick = 0, offTick = 0;
    if (part->Notes->FindNoteStartingAt(note.Tick - part->PartStart, note.Key, on, off, onTick, offTick) != 1 || !on)
        return nullptr;
    return std::make_unique<TNoteMsg>(uint8_t(note.Key), on->Data2, off ? off->Data2 : 0, note.Tick - part->PartStart,
                                      off ? offTick - onTick : 0, on->Flags, on->Attributes.get(), 0);
}

void PutNotes(TTapeSong &song, int32_t track, int32_t part, int32_t from, int32_t to,
              const std::vector<TPlainNote> &notes)
{
    TPart *target = song.GetPart(track, part);
    ASSERT_NE(target, nullptr);
    TNoteList old;
    target->NotesInRange(from, to, old);
    // Notes sounding into the range go too.
    for (int i = 0; i < target->Notes->Count(); ++i) {
        const TMidiCounter &c = *target->Notes->Counter(i);
        // Counters are taken to be in rising tick order; notes from here on are left to
        // NotesInRange.
        if (c.Tick >= from)
            break;
        for (int j = 0; j < c.Msgs.Count(); ++j)
            if (c.Msgs.Msg(j)->EffectiveStatus() == 0x90 && c.Msgs.Msg(j)->Data2 > 0) {
                const TMidiMsg *on = nullptr, *off = nullptr;
                int32_t onTick = 0, offTick = 0;
                if (target->Notes->FindNoteStartingAt(c.Tick, c.Msgs.Msg(j)->Data1, on, off, onTick, offTick) == 1 &&
                    offTick > from)
                    old.push_back(std::make_unique<TNoteMsg>(on->Data1, on->Data2, off ? off->Data2 : 0, c.Tick,
                                                             offTick - onTick, on->Flags, on->Attributes.get(), 0));
            }
    }
    // Edits wait until the scan is over, since they change the list being walked.
    if (!old.empty())
        DoNoteListEdit(song, 2, old, target, track);
    TNoteList fresh;
    for (const TPlainNote &n : notes)
        fresh.push_back(std::make_unique<TNoteMsg>(uint8_t(n.Key), uint8_t(90), uint8_t(64), n.Tick, n.Length,
                                                   uint16_t(0), nullptr, -1));
    if (!fresh.empty())
        DoNoteListEdit(song, 1, fresh, target, track);
    song.UndoStore.Clear();
}

std::string FirstDifference(const std::string &a, const std::string &b)
{
    if (a == b)   // the usual answer, without walking the texts byte by byte
        return "";
    size_t at = 0, line = 1;
    while (at < a.size() && at < b.size() && a[at] == b[at]) {
        if (a[at] == '\n')
            ++line;
        ++at;
    }
    if (at == a.size() && at == b.size())
        return "";
    auto lineOf = [&](const std::string &t) {
        const size_t from = t.rfind('\n', at == 0 ? 0 : at - 1);
        const size_t start = from == std::string::npos ? 0 : from + 1;
        return t.substr(start, t.find('\n', start) - start);
    };
    return "line " + std::to_string(line) + ": '" + lineOf(a) + "' / '" + lineOf(b) + "'";
}

void UndoLast(TTapeSong &song)
{
    // A fatal assertion leaves just this helper, so the calling test runs on unless it checks for
    // failure.
    ASSERT_TRUE(song.UndoStore.CanUndo());
    ApplyUndoRecord(*song.UndoStore.PopUndo(), song, song, true, {});
    song.UndoStore.Clear();
}

}  // namespace cmdtest
