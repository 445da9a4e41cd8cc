// The score form's main keys pressed on the song window as a user presses
// them (the default hot keys), on marked notes of a real song: each key is
// one undo step of the window, its undo gives the saved song byte for byte
// and its redo the edited one; the unmark key records nothing.
#include "shellfixture.h"

#include "document/files/songfile.h"
#include "document/markedlist.h"
#include "document/song.h"
#include "scoreeditor/commands/scorecommands.h"
#include "scoreeditor/page/scoreeditor.h"
#include "scoreeditor/forms/scoreeditorform.h"
#include "scoreeditor/forms/scoreform.h"
#include "shell/song/songform.h"
#include "shell/song/songscoreview.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/document/undostore.h"
#include "song/events/attributekinds.h"
#include "song/events/attributes.h"
#include "song/events/collections.h"
#include "song/events/midimsg.h"
#include "support/songtext.h"

#include <QTest>

#include <algorithm>
#include <functional>

namespace {

// The note-on of the track starting at the song tick with the key; null when none.
const TMidiMsg *NoteOnAt(TTapeSong &song, int32_t track, int32_t tick, int key)
{
    // PartAtTick fills part and index; a song tick that no part of the track covers gives null
    // here.
    TPart *part = nullptr;
    int index = -1;
    if (!song.Track(track)->PartAtTick(tick, part, index))
        return nullptr;
    const TMidiMsg *on = nullptr, *off = nullptr;
    int32_t onTick = 0, offTick = 0;
    // The notes of a part count their ticks from the part's start, so the song tick is made
    // relative first. Only a result of 1 hands the note-on back; every other result reads as no
    // such note.
    return part->Notes->FindNoteStartingAt(tick - part->PartStart, key, on, off, onTick, offTick) == 1 ? on : nullptr;
}

// Takes the result of NoteOnAt as it is: a null note, or one without attributes, gives null, so a
// case can chain the two calls and test once.
const TNotenAttribut *NoteAttributeOf(const TMidiMsg *on, int32_t arrangement)
{
    return on && on->Attributes ? on->Attributes->GetNotenAttribut(arrangement) : nullptr;
}

std::string Text(TTapeSong &song)
{
    return SongTextOf(song);
}

}  // namespace

class ScoreFormKeysWindow : public ShellTest {
protected:
    // Valid only once ShowSong has put a song window up, since the cast result is dereferenced
    // unchecked.
    TSongForm &Form() { return *qobject_cast<TSongForm *>(window_->SongWindow()); }
};

TEST_F(ScoreFormKeysWindow, TheMainKeysChangeTheMarkedNotesAsOneStepEach)
{
    Start();
    window_->show();
    QTRY_VERIFY(window_->Ready());
    const TOpenResult opening = session_->OpenFile(MakeSongFile("bach_846.mid", "bach.tsn"));
    TTapeSong *opened = opening.Song;
    ASSERT_TRUE(opened) << opening.Error;
    TTapeSong &song = *opened;
    song.ViewState.ViewKind = 3;
    window_->ShowSong(song);
    TScoreForm *scoreForm = ScoreFormOf(Form().View());
    ASSERT_NE(scoreForm, nullptr);
    TScoreEditorBase &editor = *scoreForm->EditorForm()->ActiveEditor();
    // Attributes are looked up per arrangement, so the checks below must ask for the one the
    // editor shows.
    const int32_t arrangement = editor.CurrentArrangement();
    // Two notes of a track in the middle of the song, at two ticks; the
    // first with no other note of its key within a half note, so that the
    // moves have room.
    const int32_t q = song.ppQTickerRes;
    // Both positions are song ticks, with -1 for not found. Tracks count from 1, so a staffTrack
    // of 0 means none was found yet and keeps the search going.
    int32_t staffTrack = 0, first = -1, second = -1;
    int firstKey = 0;
    for (int t = 1; t <= TTapeSong::TrackCount && !staffTrack; ++t) {
        const TTrackHeader *header = song.Track(t);
        if (!header || header->Parts->Count() == 0)
            continue;
        const TPart &part = *header->Parts->Part(0);
        // Takes a tick relative to the part and looks from two quarters before it to three after.
        // With q = 480 and tick 1920 that is 960 to 3360. The note's own tick is left out, or the
        // note would rule itself out.
        const auto lonely = [&](int32_t tick, int key) {
            for (int i = part.Notes->LowerBound(std::max(0, tick - 2 * q)); i < part.Notes->Count(); ++i) {
                const TMidiCounter &c = *part.Notes->Counter(i);
                if (c.Tick > tick + 3 * q)
                    break;
                for (int j = 0; j < c.Msgs.Count(); ++j)
                    if (c.Msgs.Msg(j)->EffectiveStatus() == 0x90 && c.Msgs.Msg(j)->Data1 == key && c.Tick != tick)
                        return false;
            }
            return true;
        };
        // Starts afresh on each track; otherwise a first note from one track could be paired with
        // a second one from the next.
        first = second = -1;
        // Begins at the first event in the later half of the part, which leaves music on both
        // sides for the moves to the left and right.
        for (int i = part.Notes->LowerBound((part.PartEnd - part.PartStart) / 2); i < part.Notes->Count() && second < 0;
             ++i) {
            const TMidiCounter &c = *part.Notes->Counter(i);
            for (int j = 0; j < c.Msgs.Count(); ++j) {
                const TMidiMsg &m = *c.Msgs.Msg(j);
                // A note-on with velocity 0 is a release in MIDI, not a note to mark.
                if (m.EffectiveStatus() != 0x90 || m.Data2 == 0)
                    continue;
                // The first note must also be the first message at its tick. Its tick is stored as
                // a song tick, because MarkNoteNear and NoteOnAt are called with those.
                if (first < 0 && j == 0 && lonely(c.Tick, m.Data1)) {
                    first = part.PartStart + c.Tick;
                    firstKey = m.Data1;
                } else if (first >= 0 && part.PartStart + c.Tick > first && second < 0) {
                    // Only a strictly later tick counts, so another note of the same chord is
                    // never taken as the second one.
                    second = part.PartStart + c.Tick;
                }
            }
        }
        if (second >= 0)
            staffTrack = t;
    }
    ASSERT_GT(staffTrack, 0);
    // The distance the Left and Right cases expect a note to move, taken from the note value that
    // is set in the editor.
    const int32_t half = editor.NoteLength() / 2;
    // An ASSERT in a lambda leaves only the lambda, not the test. The selection count checked
    // after each call is what stops the test when marking failed.
    const auto mark = [&](int count) {
        editor.UnmarkAll(false);
        ASSERT_TRUE(MarkNoteNear(editor, first, staffTrack, 0));
        if (count > 1)
            ASSERT_TRUE(MarkNoteNear(editor, second, staffTrack, 0));
    };
    // Done runs right after the key press and looks at the song or the selection. The lambdas
    // capture by reference, so first, firstKey and half must stay unchanged while the cases run.
    const struct {
        const char *Name;
        Qt::Key Key;
        int Marked;
        bool Recorded;
        std::function<bool()> Done;
        Qt::KeyboardModifiers Modifiers = Qt::NoModifier;
    } cases[] = {
        {"Up: a semitone higher", Qt::Key_Up, 1, true, [&] { return NoteOnAt(song, staffTrack, first, firstKey + 1); }},
        {"Down: a semitone lower", Qt::Key_Down, 1, true,
         [&] { return NoteOnAt(song, staffTrack, first, firstKey - 1); }},
        {"Right: half a note value later", Qt::Key_Right, 1, true,
         [&] { return NoteOnAt(song, staffTrack, first + half, firstKey); }},
        {"Left: half a note value earlier", Qt::Key_Left, 1, true,
         [&] { return NoteOnAt(song, staffTrack, first - half, firstKey); }},
        // F10 alone opens the menu bar.
        {"Shift+F10: the second voice", Qt::Key_F10, 1, true,
         [&] {
             // Voices count from 0, so the second voice is 1.
             const TNotenAttribut *a = NoteAttributeOf(NoteOnAt(song, staffTrack, first, firstKey), arrangement);
             return a && a->Voice == 1;
         },
         Qt::ShiftModifier},
        {"B: a slur over two notes", Qt::Key_B, 2, true,
         [&] {
             // The attribute is looked for on the first note; a slur or a tie passes, as the
             // second note is picked without regard to its key.
             const TMidiMsg *on = NoteOnAt(song, staffTrack, first, firstKey);
             return on && on->Attributes &&
                    (on->Attributes->Find(arrangement, akBogen) || on->Attributes->Find(arrangement, akTie));
         }},
        {"A: unmark all", Qt::Key_A, 2, false, [&] { return editor.Selection().Count() == 0; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        mark(c.Marked);
        ASSERT_EQ(editor.Selection().Count(), c.Marked);
        const std::string saved = Text(song);
        // Read anew for each case, so the count is compared with the state just before this key
        // and not with the start of the test.
        const int steps = song.UndoStore.UndoList().Count();
        QTest::keyClick(window_.get(), c.Key, c.Modifiers);
        EXPECT_TRUE(c.Done());
        EXPECT_EQ(song.UndoStore.UndoList().Count(), steps + (c.Recorded ? 1 : 0));
        // A key without an undo step has nothing of its own to take back, so the undo and redo
        // checks are skipped.
        if (!c.Recorded) {
            EXPECT_EQ(Text(song), saved);
            continue;
        }
        const std::string edited = Text(song);
        // Without this a key that changed nothing could still pass the comparisons after undo and
        // redo.
        EXPECT_TRUE(edited != saved);
        Form().UndoRedo(true);
        EXPECT_EQ(Text(song), saved);
        Form().UndoRedo(false);
        EXPECT_EQ(Text(song), edited);
        // Leaves the song as saved, because the next case again looks for the note at first with
        // firstKey.
        Form().UndoRedo(true);
    }
}
