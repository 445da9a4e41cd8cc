// Another program's MIDI ports as the MIDI set-up meets them: listed with
// their pictures (also when the program came later), played to by the test
// piano and time code, played from into the lamp, a recording and time code.
// Each case runs on memory ports and on real ALSA sequencer ports with a
// child process; without a sequencer the ALSA run is skipped.
#include "modaldriver.h"
#include "shellfixture.h"

#include "controls/displays/ledcontrols.h"
#include "controls/displays/testpiano.h"
#include "dialogs/devices/devicelistdlg.h"
#include "dialogs/midisetup/midiindlg.h"
#include "dialogs/midisetup/midisetupforms.h"
#include "dialogs/midisetup/timecodedlg.h"
#include "foundation/codepage.h"
#include "mididevices/librarysetup.h"
#include "mididevices/porttable.h"
#include "platform/midi/midiapi.h"
#include "platform/midi/timecode.h"
#include "shell/song/songform.h"
#include "shell/song/songwindow.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/instruments/devices.h"
#include "song/instruments/instrlib.h"
#include "support/alsapeer/midipeer.h"

#include <QComboBox>
#include <QListWidget>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// The peer is the outside program. A case starts it, calls StartSession, then usually
// LibraryOnPeer, which expects the peer's ports to exist already. The string parameter picks the
// kind of peer, and the cases talk to it only through TMidiPeer, so one body serves both.
class MidiPeers : public ShellTest, public ::testing::WithParamInterface<std::string> {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        if (GetParam() == "alsa")
            peer_ = std::make_unique<TAlsaPeer>();
        else
            peer_ = std::make_unique<TMemoryPeer>();
        // A non-empty text is the reason the ports cannot be had. Skipping in SetUp keeps the
        // case's body from running, while TearDown still runs.
        const std::string unavailable = peer_->Unavailable();
        if (!unavailable.empty())
            GTEST_SKIP() << unavailable;
    }
    void TearDown() override
    {
        // The base class tears down first, so the peer object still exists while that happens.
        ShellTest::TearDown();
        peer_.reset();
    }
    // Kept out of SetUp so that a case can start the peer before or after the program. The peer
    // adjusts the engine options before the session is built from them, and the window holds on to
    // that session.
    void StartSession()
    {
        TSessionOptions options;
        options.Engine.SynthAudio = false;
        peer_->Configure(options.Engine);
        session_ = std::make_unique<TProgramSession>(options);
        window_ = std::make_unique<TVanto>(*session_);
        window_->show();
        QTRY_VERIFY(window_->Ready());
    }
    // The engine's number of the peer's port; -1 when not listed.
    static int32_t PortNamed(const std::string &name, bool output)
    {
        const int32_t count = output ? MidiOutPortCount() : MidiInPortCount();
        for (int32_t port = 0; port < count; ++port) {
            TMidiPortCaps caps;
            // A port whose caps cannot be read is passed over, and the first port with the name
            // wins.
            if ((output ? MidiOutPortCaps(port, caps) : MidiInPortCaps(port, caps)) && caps.Name == name)
                return port;
        }
        return -1;
    }
    // Runs the menu item with one step for the dialog it shows.
    void Run(const std::string &item, TModalDriver::TStep step)
    {
        // The driver has to stand ready before the trigger, because a modal dialog holds up
        // trigger() until it closes. The step must therefore close the dialog itself; the steps
        // here end with Escape.
        TModalDriver driver({std::move(step)});
        QAction *action = window_->Action(item);
        ASSERT_NE(action, nullptr) << item;
        action->trigger();
        EXPECT_TRUE(driver.Done()) << item;
    }
    // The library's output and input devices on the peer's ports, opened.
    void LibraryOnPeer()
    {
        TInstrLib &library = *session_->Library();
        library.CurrentOutDevice()->DevSzPName = peer_->OutName();
        // A library without an input device gets one, which is looked up again by name to be
        // selected.
        if (!library.CurrentInDevice()) {
            std::unique_ptr<TDevice> in = std::make_unique<TInDevice>(CurrentInDeviceName);
            library.AddDevice(in);
            library.SelectInDevice(library.FindInDevice(CurrentInDeviceName));
        }
        library.CurrentInDevice()->DevSzPName = peer_->InName();
        // Devices name their port by text, so both names must be set before they are resolved
        // against the engine's ports. Only then is the set-up pushed, and the two checks confirm
        // that it opened the ports.
        library.ResolvePorts(EnginePorts());
        PushMidiPortSetup(true, -1);
        ASSERT_TRUE(MidiEngine()->IsOutPortOpen(PortNamed(peer_->OutName(), true)));
        ASSERT_TRUE(MidiEngine()->IsInPortOpen(PortNamed(peer_->InName(), false)));
    }
    // A real song through the session's open path, shown in the tape view.
    TTapeSong &OpenSong()
    {
        const TOpenResult opening = session_->OpenFile(MakeSongFile("bach_846.mid", "bach.tsn"));
        EXPECT_TRUE(opening.Song) << opening.Error;
        opening.Song->ViewState.ViewKind = 2;
        window_->ShowSong(*opening.Song);
        return *opening.Song;
    }
    // Messages the peer heard that are not active sensing or clock.
    TPeerMessages HeardMessages(size_t count, std::chrono::milliseconds timeout)
    {
        // The count goes to the peer before the filter, so fewer messages than asked for may come
        // back. Empty messages are dropped as well, which lets callers read message[0] without a
        // check.
        TPeerMessages heard;
        for (std::vector<uint8_t> &message : peer_->Heard(count, timeout))
            if (!message.empty() && message[0] != 0xFE && message[0] != 0xF8)
                heard.push_back(std::move(message));
        return heard;
    }
    std::unique_ptr<TMidiPeer> peer_;
};

// QIcon has no comparison of its own, so both icons are drawn at one size and their pixels
// compared.
bool SamePicture(const QIcon &icon, bool hardware)
{
    const QSize size(20, 18);
    return icon.pixmap(size).toImage() == midisetup::PortIcon(hardware).pixmap(size).toImage();
}

// Null when the name is missing and also when it stands there twice, so a port listed double fails
// the caller's check.
QListWidgetItem *RowNamed(QListWidget &list, const std::string &name)
{
    const QList<QListWidgetItem *> found = list.findItems(ToQString(name), Qt::MatchExactly);
    return found.size() == 1 ? found.front() : nullptr;
}

} // namespace

TEST_P(MidiPeers, ThePeersPortsAreListedWithTheirPicturesAlsoWhenItStartsLater)
{
    // Both rounds use the same peer object, stopped near the end of the first and started again in
    // the second, each time with a new session and window.
    for (const bool later : {false, true}) {
        SCOPED_TRACE(later ? "started after the program" : "started before");
        if (!later)
            ASSERT_TRUE(peer_->Start());
        StartSession();
        if (later)
            ASSERT_TRUE(peer_->Start());
        // The name is kept so that the same device can be found again after the dialogs have
        // closed.
        const std::string device = session_->Library()->CurrentOutDevice()->DevName;
        TBoxAnswers portQuestion({1});
        Run("MIDIOut", [this](QWidget &widget) {
            auto &dialog = static_cast<TMIDIOutChangeDlg &>(widget);
            QListWidgetItem *peerRow = RowNamed(*dialog.PortBox, peer_->OutName());
            ASSERT_NE(peerRow, nullptr);
            EXPECT_TRUE(SamePicture(peerRow->icon(), true));   // typed hardware: a socket
            // The main device moves to the peer's port.
            dialog.DeviceListBox->setCurrentRow(0);
            // An item view takes its mouse events on the viewport, and visualItemRect is in the
            // viewport's coordinates.
            QTest::mouseClick(dialog.PortBox->viewport(), Qt::LeftButton, {},
                              dialog.PortBox->visualItemRect(peerRow).center());
            QListWidgetItem *synthRow = RowNamed(*dialog.PortBox, TSynthMidiPort::PortName);
            ASSERT_NE(synthRow, nullptr);
            EXPECT_TRUE(SamePicture(synthRow->icon(), false));
            EXPECT_EQ(dialog.PortBox->row(synthRow), 0);
            QTest::keyClick(&dialog, Qt::Key_Escape);
        });
        Run("SetupMTC", [this](QWidget &widget) {
            auto &dialog = static_cast<TMidiTimeCodeDlg &>(widget);
            // findText gives -1 for a missing name. The output box must also hold some entry ahead
            // of the peer's port, hence at least 1; for the input any row will do.
            EXPECT_GE(dialog.MidiOutComboBox->findText(ToQString(peer_->OutName())), 1);
            EXPECT_GE(dialog.MidiInComboBox->findText(ToQString(peer_->InName())), 0);
            QTest::keyClick(&dialog, Qt::Key_Escape);
        });
        EXPECT_EQ(portQuestion.Shown().size(), 1u);
        // The dialog was left with Escape, yet the device stays on the peer's port: the click on
        // the row counts, and closing does not take it back.
        EXPECT_EQ(session_->Library()->FindOutDevice(device)->DevSzPName, peer_->OutName());
        EXPECT_TRUE(MidiEngine()->IsOutPortOpen(PortNamed(peer_->OutName(), true)));
        // Gone again: listed under its name, greyed, and the device on it
        // chooses no row and keeps the name.
        peer_->Stop();
        Run("MIDIOut", [this](QWidget &widget) {
            auto &dialog = static_cast<TMIDIOutChangeDlg &>(widget);
            QListWidgetItem *peerRow = RowNamed(*dialog.PortBox, peer_->OutName());
            ASSERT_NE(peerRow, nullptr);
            EXPECT_EQ(peerRow->foreground().color(), QColor(128, 128, 128));
            dialog.DeviceListBox->setCurrentRow(0);
            EXPECT_TRUE(dialog.PortBox->selectedItems().isEmpty());
            QTest::keyClick(&dialog, Qt::Key_Escape);
        });
        EXPECT_EQ(session_->Library()->FindOutDevice(device)->DevSzPName, peer_->OutName());
        End();
    }
}

TEST_P(MidiPeers, ThePeerHearsTheTestPiano)
{
    ASSERT_TRUE(peer_->Start());
    StartSession();
    LibraryOnPeer();
    uint8_t key = 0;
    Run("MIDIOut", [&key](QWidget &widget) {
        auto &dialog = static_cast<TMIDIOutChangeDlg &>(widget);
        dialog.DeviceListBox->setCurrentRow(0);
        TTestPiano *piano = dialog.TestPiano;
        const QPoint at(10, piano->height() - 3);
        // The expected key is asked of the piano at the clicked spot, so the case does not depend
        // on how the keys are laid out.
        key = uint8_t(piano->KeyAtX(at.x()));
        QTest::mousePress(piano, Qt::LeftButton, {}, at);
        QTest::mouseRelease(piano, Qt::LeftButton, {}, at);
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    // Key and whether it sounds: a note-on with velocity 0 may arrive as a note-off.
    std::vector<std::pair<uint8_t, bool>> notes;
    // The mask 0xE0 leaves 0x80 for both note-off (0x8n) and note-on (0x9n), whatever the channel;
    // a controller, 0xB0, gives 0xA0 and is left out.
    for (const std::vector<uint8_t> &message : HeardMessages(4, 2s))
        if ((message[0] & 0xE0) == 0x80 && message.size() == 3)
            notes.emplace_back(message[1], (message[0] & 0xF0) == 0x90 && message[2] > 0);
    EXPECT_EQ(notes, (std::vector<std::pair<uint8_t, bool>>{{key, true}, {key, false}}));
}

TEST_P(MidiPeers, ThePeersNotesLightTheLampAndRecord)
{
    ASSERT_TRUE(peer_->Start());
    StartSession();
    LibraryOnPeer();
    TTapeSong &song = OpenSong();

    // With no answers prepared, the check after the click demands that recording starts without
    // asking anything.
    TBoxAnswers boxes({});
    window_->RecordBttnClick();
    EXPECT_TRUE(boxes.Shown().empty());
    ASSERT_EQ(window_->MainState(), 3);
    // The note is sent only once the engine plays, and the waits around the note-off give it a
    // length and let it arrive before the stop.
    QTRY_VERIFY(MidiEngine()->Playing());
    const uint8_t on[] = {0x90, 61, 100}, off[] = {0x80, 61, 0};
    ASSERT_TRUE(peer_->Play(on));
    QTest::qWait(80);
    ASSERT_TRUE(peer_->Play(off));
    QTest::qWait(80);
    window_->Transport().StopBttnClick();
    QTRY_VERIFY(window_->MainState() != 3);
    std::vector<uint8_t> recorded;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            // The lambda runs anew at each poll, so the list is emptied first or a note would be
            // counted again. Only parts named "Rec" are searched, which keeps the song's own notes
            // out; tracks count from 1, parts from 0.
            recorded.clear();
            for (int t = 1; t <= TTapeSong::TrackCount; ++t)
                for (int i = 0; i < song.Track(t)->Parts->Count(); ++i)
                    if (const TPart *part = song.Track(t)->Parts->Part(i); part->PartName == "Rec")
                        for (const TMidiCounter *c : *part->Notes)
                            for (int j = 0; j < c->Msgs.Count(); ++j)
                                if (c->Msgs.Msg(j)->EffectiveStatus() == 0x90)
                                    recorded.push_back(c->Msgs.Msg(j)->Data1);
            return !recorded.empty();
        }(),
        5000);
    EXPECT_EQ(recorded, std::vector<uint8_t>{61});

    int lit = 0;
    Run("MIDIIn", [&](QWidget &widget) {
        auto &dialog = static_cast<TMidiInDlg &>(widget);
        QListWidgetItem *row = RowNamed(*dialog.PortBox, peer_->InName());
        ASSERT_NE(row, nullptr);
        EXPECT_TRUE(row->isSelected());   // the library's port
        const uint8_t note[] = {0x90, 64, 90};
        // If the note cannot be sent or the lamp stays dark, lit remains 0 and the check after the
        // dialog fails. The limit of 70 leaves room below the velocity of 90.
        if (peer_->Play(note) && QTest::qWaitFor([&dialog] { return dialog.Lamp.Value() > 0; }, 5000))
            lit = dialog.Lamp.Value();
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    EXPECT_GE(lit, 70);
}

// 25 frames a second from the song's start: a full frame, then the quarter
// frames of 00:00:00:00 onwards.
TEST_P(MidiPeers, TimeCodeGoesToThePeer)
{
    ASSERT_TRUE(peer_->Start());
    StartSession();
    LibraryOnPeer();
    OpenSong();
    const int32_t out = PortNamed(peer_->OutName(), true);
    // The second argument is the input port and the third the output port; the 1 stands for 25
    // frames a second. Sending is switched on before play, so that the full frame at the start is
    // not missed.
    MtcSetup(1, 0, out, 0);
    MtcStartSend();
    window_->PlayBttnClick();
    QTRY_VERIFY(MidiEngine()->Playing());
    TPeerMessages codes;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            // Each poll collects afresh. Kept are quarter frames (0xF1) and ten-byte full frames;
            // eleven are needed, one full frame and ten quarter frames.
            codes.clear();
            for (std::vector<uint8_t> &message : HeardMessages(0, 0ms))
                if (message[0] == 0xF1 || (message.size() == 10 && message[0] == 0xF0 && message[1] == 0x7F &&
                                           message[3] == 0x01 && message[4] == 0x01))
                    codes.push_back(std::move(message));
            return codes.size() >= 11;
        }(),
        5000);
    window_->Transport().StopBttnClick();
    MtcStop();
    ASSERT_GE(codes.size(), 11u);
    // The hours byte carries the frame rate above its five hour bits: rate 1 shifted left by 5 is
    // 0x20, with hour 0.
    EXPECT_EQ(codes.front(), (std::vector<uint8_t>{0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x20, 0, 0, 0, 0xF7}));
    std::vector<uint8_t> pieces;
    for (size_t i = 1; i <= 10; ++i) {
        ASSERT_EQ(codes[i].size(), 2u);
        pieces.push_back(codes[i][1]);
    }
    // The high nibble is the piece's number, the low one its data. Piece 7 holds the rate, 1
    // shifted left by 1, so 0x72. Eight pieces take two frames, so the next set starts at frame 2:
    // 0x02, 0x10.
    EXPECT_EQ(pieces, (std::vector<uint8_t>{0x00, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x72, 0x02, 0x10}));
}

// The peer's quarter frames from 00:00:02:00 start the song there; when they
// end, the song stops.
TEST_P(MidiPeers, ThePeersTimeCodeStartsAndStopsTheSong)
{
    ASSERT_TRUE(peer_->Start());
    StartSession();
    LibraryOnPeer();
    TTapeSong &song = OpenSong();
    const int32_t in = PortNamed(peer_->InName(), false);
    MtcSetup(1, in, 0, 0);
    MtcStartReceive();
    window_->PlayBttnClick();   // waits for the time code
    // Frames 50, 52 and 54 are 00:00:02:00, :02 and :04 at 25 a second. A set of eight pieces
    // spans two frames, 80 ms, which is why each piece is followed by a 10 ms wait.
    for (int set = 0; set < 3; ++set) {
        const TTimeCode code = FramesToTimeCode(50 + 2 * set, 1);
        for (int piece = 0; piece < 8; ++piece) {
            const uint8_t message[] = {0xF1, QuarterFrameData(code, piece, 1)};
            ASSERT_TRUE(peer_->Play(message));
            QTest::qWait(10);
        }
    }
    QTRY_VERIFY(MidiEngine()->Playing());
    // Read while the song still plays; the wait after it sees the song stop because no more
    // quarter frames come.
    const int32_t position = SeqGetPosition();
    QTRY_VERIFY_WITH_TIMEOUT(!MidiEngine()->Playing(), 5000);
    MtcStop();
    // From 2 seconds into the song on (the sets' own time and the polling add a little).
    const int64_t ms = song.GlobalCtrlColl.TickToMs(song.MasterTempo, position);
    EXPECT_GE(ms, 2000);
    EXPECT_LT(ms, 3000);
}

// The parameter doubles as the suffix of the test's name, so it may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(OnPorts, MidiPeers, ::testing::Values("memory", "alsa"),
                         [](const ::testing::TestParamInfo<std::string> &info) { return info.param; });
