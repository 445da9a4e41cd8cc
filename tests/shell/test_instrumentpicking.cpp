// The instrument picker in a running program: popsong.kar opened by the
// session, the track column's instrument zone, the picker's previews and
// keyboard on the engine's memory port, the choice as one undo step that
// undo takes back to the saved bytes.
#include "memoryportfixture.h"

#include "controls/displays/testpiano.h"
#include "dialogs/pickers/prgchgwahldlg.h"
#include "document/song.h"
#include "platform/midi/memoryport.h"
#include "platform/midi/midiapi.h"
#include "platform/midishared/midiclock.h"
#include "platform/midi/midiengine.h"
#include "shell/song/songform.h"
#include "shell/song/tapeview.h"
#include "song/document/track.h"
#include "song/document/undostore.h"
#include "song/instruments/devices.h"
#include "song/instruments/instrdef.h"
#include "song/instruments/instrlib.h"
#include "song/instruments/instrument.h"
#include "support/songtext.h"

#include <QListWidget>
#include <QTest>

#include <chrono>

namespace {

using InstrumentPicking = MemoryPortShellTest;

TEST_F(InstrumentPicking, TheInstrumentZonePreviewsOnThePortAndTakesTheChoiceAsOneStep)
{
    StartOnClock();
    const TOpenResult opening = session_->OpenFile(ScoresData("popsong.kar"));
    TTapeSong *song = opening.Song;
    ASSERT_TRUE(song) << opening.Error;
    // Has to be set before ShowSong, as the cast below needs the form to come up with a TTapeView.
    song->ViewState.ViewKind = 2;
    window_->show();
    window_->ShowSong(*song);
    auto *form = dynamic_cast<TSongForm *>(window_->SongWindow());
    ASSERT_NE(form, nullptr);
    auto *tape = dynamic_cast<TTapeView *>(form->View()->Widget());
    ASSERT_NE(tape, nullptr);
    int track = 1;
    // Stops at the first track that has parts and is not on channel 9, the drum channel of General
    // MIDI when counted from 0.
    while (song->Track(track)->Parts->Count() == 0 || song->Track(track)->MidiChannel == 9)
        ++track;
    const uint8_t channel = song->Track(track)->MidiChannel;
    const std::string before = SongTextOf(*song);
    const int steps = song->UndoStore.UndoList().Count();
    std::string chosen;
    std::vector<std::vector<uint8_t>> preview, keyboard;
    // Takes the place of the picker's modal run and works its controls directly. It holds the
    // test's locals by reference, so it is removed right after the command.
    TPrgChgWahlDlg::RunModal = [&](TPrgChgWahlDlg &picker) {
        MidiEngine()->MemoryPort()->Clear();
        picker.InstrumentButtonClick();
        picker.FamilyListBox->setCurrentRow(3);
        // Drops whatever opening the list and choosing the family sent, so the preview holds only
        // what the instrument's row causes.
        MidiEngine()->MemoryPort()->Clear();
        picker.InstrumentListBox->setCurrentRow(1);
        // Just past the one second the key sounds, so its end is on the port as well.
        clock_.Advance(std::chrono::milliseconds(1001));
        preview = Sent();
        MidiEngine()->MemoryPort()->Clear();
        picker.show();
        QTest::mousePress(picker.TestPiano, Qt::LeftButton, {}, QPoint(30, 10));
        QTest::mouseRelease(picker.TestPiano, Qt::LeftButton, {}, QPoint(30, 10));
        keyboard = Sent();
        chosen = picker.Family->FamName + "/" + picker.Entry->Name;
        picker.done(QDialog::Accepted);
        return picker.result();
    };
    tape->TrackCommand(9, track, true);
    TPrgChgWahlDlg::RunModal = nullptr;
    const TInstrument *entry = nullptr;
    const TInstrDef &reference = *song->Track(track)->InstrDef;
    // Finds the instrument again by the names stored in the track; entry stays null if one of them
    // is unknown to the library.
    if (const TOutDevice *device = session_->Library()->FindOutDevice(reference.DeviceName))
        if (const TInstrFamily *family = device->FindFamily(reference.FamilyName, 1))
            entry = family->FindInstrument(reference.InstrName);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(reference.FamilyName + "/" + reference.InstrName, chosen);
    // The preview: the patch, then key 64 for one second.
    ASSERT_GE(preview.size(), 3u);
    // The channel is the low half of the status byte: channel 2 gives 0x92 and 0x82, and 0xC2 for
    // the patch.
    const uint8_t on = uint8_t(0x90 | channel), off = uint8_t(0x80 | channel);
    EXPECT_EQ(preview[preview.size() - 3], (std::vector<uint8_t>{uint8_t(0xC0 | channel), entry->PatchNr}));
    EXPECT_EQ(preview[preview.size() - 2], (std::vector<uint8_t>{on, 64, 64}));
    // MIDI lets a key end in two ways, with a note-off or with a note-on of velocity 0; both are
    // accepted.
    EXPECT_TRUE(preview.back()[0] == off || (preview.back()[0] == on && preview.back()[2] == 0));
    // The keyboard: the patch, the last key ended, the pressed key sounded and released.
    ASSERT_GE(keyboard.size(), 3u);
    EXPECT_EQ(keyboard[keyboard.size() - 3], (std::vector<uint8_t>{on, 60, 0}));
    // Only the velocity is checked, not which key lies under the clicked point.
    EXPECT_EQ(keyboard[keyboard.size() - 2][2], 100);
    EXPECT_EQ(keyboard.back()[2], 0);
    EXPECT_EQ(song->UndoStore.UndoList().Count(), steps + 1);
    form->UndoRedo(true);
    // Compared inside EXPECT_TRUE, so a failure does not print both song texts.
    EXPECT_TRUE(SongTextOf(*song) == before);
}

} // namespace
