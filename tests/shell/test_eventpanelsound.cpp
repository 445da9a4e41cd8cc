// A note clicked in the event list sounds on its track's device, read back
// from the engine's memory port: the note-on with the track's channel, the
// note's key and velocity, its end 100 ms later; a track whose instrument
// does not resolve stays silent while the panel still shows the note.
#include "memoryportfixture.h"

#include "controls/buttons/bitbttn.h"
#include "controls/sliders/scrollcomponent.h"
#include "document/song.h"
#include "sequencer/eventlist/eventform.h"
#include "sequencer/arrangement/sequenzerform.h"
#include "sequencer/tapepanel.h"
#include "shell/song/songform.h"
#include "shell/song/songview.h"
#include "shell/song/tapeview.h"
#include "song/document/part.h"
#include "song/document/track.h"

#include <QLineEdit>
#include <QListView>
#include <QTest>

namespace eventpanelsound_tests {

// Clicks a note in the event list and checks which note messages reach the engine's memory port,
// and when. SetUp opens the file through the session, shows it in the tape view, opens the list
// and fills it from the first part found. A test clears the port, calls ClickFirstNote, moves
// clock_ by hand and reads the result through Notes(). Clearing has to come before the click, or
// earlier messages would be counted too.
class EventPanelSound : public MemoryPortShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        StartOnClock();
        const TOpenResult opening = session_->OpenFile(ScoresData("bach_846.mid"));
        song_ = opening.Song;
        ASSERT_TRUE(song_) << opening.Error;
        // Set before ShowSong, so that the form comes up with the tape view the cast below
        // expects.
        song_->ViewState.ViewKind = 2;
        window_->resize(1250, 900);
        window_->show();
        window_->ShowSong(*song_);
        auto *form = dynamic_cast<TSongForm *>(window_->SongWindow());
        ASSERT_TRUE(form);
        auto *tape = dynamic_cast<TTapeView *>(form->View()->Widget());
        ASSERT_TRUE(tape);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        // The button is clicked only if the song did not come up with its list already open.
        if (!tape->EventList())
            QTest::mouseClick(tape->Arrangement().OpenEventBtn, Qt::LeftButton, {}, QPoint(4, 4));
        ASSERT_TRUE(tape->EventList());
        list_ = dynamic_cast<TEventForm *>(tape->EventList()->Widget());
        ASSERT_TRUE(list_);
        for (int t = 1; t <= TTapeSong::TrackCount && !part_; ++t)
            if (!song_->Track(t)->IsUnused() && song_->Track(t)->Parts->Count() > 0) {
                track_ = t;
                part_ = song_->Track(t)->Parts->Part(0);
            }
        ASSERT_TRUE(part_);
        song_->SelectedParts.ClearItems();
        song_->SelectedParts.Add(std::make_unique<TSelListObject>(track_, part_));
        part_->Selected = true;
        // The selection was written straight into the song after the list had opened, so the rows
        // have to be built again from the selected part.
        list_->RebuildList();
    }
    // The first note row clicked; its row.
    TEditObj ClickFirstNote()
    {
        for (size_t i = 0; i < list_->Rows().size(); ++i)
            if (list_->Rows()[i].Kind == erNote) {
                QListView *view = list_->ListBox();
                view->scrollTo(view->model()->index(int(i), 0));
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                                  view->visualRect(view->model()->index(int(i), 0)).center());
                // Returned as a copy, so the caller's note doesn't depend on the list's rows
                // staying as they are.
                return list_->Rows()[i];
            }
        // ASSERT can't be used in a function that returns a value, so the failure is recorded and
        // an empty row returned.
        ADD_FAILURE() << "no note row";
        return {};
    }
    // The note messages the port took.
    std::vector<std::vector<uint8_t>> Notes()
    {
        std::vector<std::vector<uint8_t>> notes;
        // The mask drops the channel, so 0x93 counts as a note-on (0x90) on any channel, while
        // controller messages (0xB0) are left out.
        for (const auto &bytes : Sent())
            if (bytes.size() == 3 && ((bytes[0] & 0xF0) == 0x90 || (bytes[0] & 0xF0) == 0x80))
                notes.push_back(bytes);
        return notes;
    }

    TTapeSong *song_ = nullptr;
    TEventForm *list_ = nullptr;
    TPart *part_ = nullptr;
    int track_ = 0;
};

TEST_F(EventPanelSound, AClickedNoteSoundsOnItsTracksChannelFor100Ms)
{
    MidiEngine()->MemoryPort()->Clear();
    const TEditObj note = ClickFirstNote();
    const uint8_t channel = song_->Track(track_)->MidiChannel & 0x0F;
    // The channel fills the low four bits of the status: channel value 3 gives 0x93, followed by
    // key and velocity.
    const std::vector<uint8_t> on{uint8_t(0x90 | channel), note.Data1, note.Data2};
    ASSERT_EQ(Notes().size(), 1u) << "the note-on alone before its time is up";
    EXPECT_EQ(Notes()[0], on);
    // 99 ms and then 1 ms more pin the end to the 100th millisecond, neither sooner nor later.
    clock_.Advance(std::chrono::milliseconds(99));
    EXPECT_EQ(Notes().size(), 1u);
    clock_.Advance(std::chrono::milliseconds(1));
    const std::vector<std::vector<uint8_t>> sent = Notes();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1][0] & 0x0F, channel);
    EXPECT_EQ(sent[1][1], note.Data1);
    // MIDI lets a note end by a note-off or by a note-on with velocity 0, and either is accepted.
    EXPECT_TRUE((sent[1][0] & 0xF0) == 0x80 || sent[1][2] == 0) << "the note ends";
}

TEST_F(EventPanelSound, ANoteOfAnUnresolvedInstrumentIsSilentButShownInThePanel)
{
    ASSERT_TRUE(song_->Track(track_)->InstrDef);
    // With no device of this name, the track's instrument can't be resolved to an output.
    song_->Track(track_)->InstrDef->DeviceName = "No such device";
    MidiEngine()->MemoryPort()->Clear();
    const TEditObj note = ClickFirstNote();
    // 200 ms is past the 100 ms note length, so a late note-on or a lone note-off would show up as
    // well.
    clock_.Advance(std::chrono::milliseconds(200));
    EXPECT_TRUE(Notes().empty());
    // The key in the panel proves that the click did reach the row, so the silence isn't that of a
    // missed click.
    EXPECT_EQ(list_->ScrollFunction(0)->GetValue(), note.Data1) << "the panel shows the clicked note";
    EXPECT_EQ(list_->PosEdit(0)->isEnabled(), true);
}

}  // namespace eventpanelsound_tests
