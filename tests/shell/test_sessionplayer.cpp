// What the editor windows sound goes through the player the program session
// installs: on the engine's memory port, on the track's channel, for as long
// as the session lives. A play state switched in the tape view reaches the
// song window (and so playback) without an undo step.
#include "memoryportfixture.h"

#include "document/song.h"
#include "editing/noteplayer.h"
#include "platform/midi/memoryport.h"
#include "platform/midi/midiapi.h"
#include "platform/midishared/midiclock.h"
#include "platform/midi/midiengine.h"
#include "shell/song/songform.h"
#include "shell/song/tapeview.h"
#include "song/document/track.h"
#include "song/document/undostore.h"
#include "song/instruments/devices.h"
#include "song/instruments/instrlib.h"
#include "song/partkinds.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <chrono>
#include <functional>

namespace {

using SessionPlayer = MemoryPortShellTest;

TEST_F(SessionPlayer, TheSessionInstallsItsPlayerWhileItLives)
{
    EXPECT_EQ(NotePlayer(), nullptr);
    Start(false);
    // Compares addresses: the global player must be the session's own object, and it must be gone
    // again after End.
    EXPECT_EQ(NotePlayer(), &session_->NotePlayer());
    End();
    EXPECT_EQ(NotePlayer(), nullptr);
}

TEST_F(SessionPlayer, KeysNotesAndVolumeReachTheEngineOnTheTracksChannel)
{
    StartOnClock();
    const TInstrLib &library = *session_->Library();
    const int32_t port = MidiEngine()->MemoryPortNumber();
    TTrackHeader track(3);
    // The channel counts from 0 and forms the low half of the status byte: 0x90 with channel 4 is
    // sent as 0x94, 0x80 as 0x84 and a controller as 0xB4.
    track.MidiChannel = 4;
    track.CurVolume = 90;
    TNotePlayer &player = *NotePlayer();
    struct Case {
        const char *Name;
        std::function<void()> Play;
        std::vector<std::vector<uint8_t>> Sent;
    };
    // Each case lists the complete messages expected on the port, in order. Controller 7 is the
    // channel volume, which PlayNote sends ahead of its note.
    const Case cases[] = {
        {"a key held", [&] { player.SendOnPort(track, library, port, 0x90, 60, 70); }, {{0x94, 60, 70}}},
        {"a key released", [&] { player.SendOnPort(track, library, port, 0x80, 60, 0); }, {{0x84, 60, 0}}},
        {"a note with its own end",
         [&] {
             // The note lasts 150 ms. Moving the clock on by 151 passes its end, so the release is
             // among the messages without any real waiting.
             player.PlayNote(track, library, port, 64, 100, 0, 150);
             clock_.Advance(std::chrono::milliseconds(151));
         },
         {{0xB4, 7, 100}, {0x94, 64, 100}, {0x84, 64, 0}}},
        {"the volume", [&] { player.SendVolume(track, library, 77); }, {{0xB4, 7, 77}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        // Empties the port first, so that messages of the case before are not counted in this one.
        MidiEngine()->MemoryPort()->Clear();
        c.Play();
        EXPECT_EQ(Sent(), c.Sent);
    }
}

TEST_F(SessionPlayer, AMuteInTheTapeViewReachesTheSongWindowWithoutAnUndoStep)
{
    Start();
    const TOpenResult opening = session_->OpenFile(ScoresData("bach_846.mid"));
    TTapeSong *song = opening.Song;
    ASSERT_TRUE(song) << opening.Error;
    // Set before ShowSong, which opens the view by this kind; the cast to the tape view below
    // depends on it.
    song->ViewState.ViewKind = 2;
    window_->show();
    window_->ShowSong(*song);
    auto *form = dynamic_cast<TSongForm *>(window_->SongWindow());
    ASSERT_NE(form, nullptr);
    auto *tape = dynamic_cast<TTapeView *>(form->View()->Widget());
    ASSERT_NE(tape, nullptr);
    int used = 1;
    // Finds the first track that holds a part, so the command acts on a track with music.
    while (song->Track(used)->Parts->Count() == 0)
        ++used;
    const int steps = song->UndoStore.UndoList().Count();
    // Cleared so that the flag seen at the end can only come from the track command.
    song->Modified = false;
    // QSignalSpy can record a signal's argument only if its type is known to Qt's meta-type
    // system.
    qRegisterMetaType<TTapeSong *>();
    QSignalSpy changed(form, &TSongForm::SongChanged);
    tape->TrackCommand(0, used, true);
    // The switched state shows as a bit in the track's Condition. The window must report it
    // exactly once and mark the song modified, while the undo list keeps its length.
    EXPECT_TRUE(song->Track(used)->Condition & NTC_Hide);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(song->Modified);
    EXPECT_EQ(song->UndoStore.UndoList().Count(), steps);
}

}  // namespace
