// What the song window's edits send goes through the program session to the
// engine: a changed controller on the track's device and channel, a tempo
// change and its undo to the player.
#include "shellfixture.h"

#include "document/song.h"
#include "editing/undowindow.h"
#include "platform/midi/memoryport.h"
#include "platform/midi/midiapi.h"
#include "platform/midi/midiengine.h"
#include "shell/song/songform.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/instruments/devices.h"
#include "song/instruments/instrlib.h"

#include <QCoreApplication>

namespace {

// Builds a session whose only output is the engine's memory port, so that a test can make an edit
// in the song window and read back the bytes sent. ShowSong must run first in each test, since it
// creates the session, the window and the song.
class EditSending : public ShellTest {
protected:
    TSongForm &ShowSong()
    {
        TSessionOptions options;
        options.Engine.UseAlsa = false;
        options.Engine.SynthAudio = false;
        options.Engine.MemoryPort = true;
        session_ = std::make_unique<TProgramSession>(options);
        window_ = std::make_unique<TVanto>(*session_);
        // The current device is pointed at the memory port before the song is opened, so what its
        // tracks send ends up in the log that Sent reads.
        session_->Library()->CurrentOutDevice()->DevPort = MidiEngine()->MemoryPortNumber();
        TMidiPortSet out{};
        MidiPortSetInclude(out, MidiEngine()->MemoryPortNumber());
        EXPECT_TRUE(MidiOpenPorts(out, {}, -1));
        const TOpenResult opened = session_->OpenFile(MakeSongFile("bach_846.mid", "sending.tsn"));
        song_ = opened.Song;
        EXPECT_TRUE(song_) << opened.Error;
        window_->ShowSong(*song_);
        QCoreApplication::processEvents();
        return *qobject_cast<TSongForm *>(window_->SongWindow());
    }
    std::vector<std::vector<uint8_t>> Sent() const
    {
        std::vector<std::vector<uint8_t>> sent;
        for (const TMidiLogEntry &entry : MidiEngine()->MemoryPort()->Entries())
            sent.push_back(entry.Bytes);
        return sent;
    }
    TTapeSong *song_ = nullptr;
};

}  // namespace

TEST_F(EditSending, AChangedControllerSoundsOnTheTracksChannel)
{
    TSongForm &form = ShowSong();
    ASSERT_TRUE(song_);
    int track = 1;
    // Stops at the first track with a part. The last track is not tested by the loop itself, hence
    // the assertion after it.
    while (track < TTapeSong::TrackCount && !song_->GetPart(track, 0))
        ++track;
    ASSERT_TRUE(song_->GetPart(track, 0));
    song_->Track(track)->MidiChannel = 5;
    TCtrlList inserted;
    // Puts in the controller event that the second edit changes: the 10 and 64 there, after the
    // new value 90, repeat this controller and value.
    inserted.push_back(std::make_unique<TCtrlMsg>(0xB0, 10, 64, 255, 255, 7, TCtrlMsg::ckInserted));
    form.Edits().DoPartCtrlEdit(1, *song_, apEventList, std::move(inserted), track, 0);
    // Drops whatever opening and inserting have sent, so the log holds the change alone.
    MidiEngine()->MemoryPort()->Clear();
    TCtrlList changed;
    changed.push_back(std::make_unique<TCtrlMsg>(0xB0, 10, 90, 10, 64, 7, TCtrlMsg::ckChanged));
    form.Edits().DoPartCtrlEdit(3, *song_, apEventList, std::move(changed), track, 0);
    // The edit was built with status 0xB0, and the track's channel 5 makes it 0xB5. Comparing the
    // whole list also fails on an extra message.
    EXPECT_EQ(Sent(), (std::vector<std::vector<uint8_t>>{{0xB5, 10, 90}}));
}

TEST_F(EditSending, ATempoChangeAndItsUndoReachThePlayer)
{
    TSongForm &form = ShowSong();
    ASSERT_TRUE(song_);
    const int32_t before = song_->TempoAt(0);
    form.Edits().SetTempoAt(0, before + 17);
    // Asks the player, not the song: from 120 it must report 137, and 120 again after the undo.
    EXPECT_EQ(SeqGetTempo(), before + 17);
    ASSERT_TRUE(UndoRedo(form, true));
    EXPECT_EQ(SeqGetTempo(), before);
}
