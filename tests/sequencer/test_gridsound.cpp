// Every note the grids and the keyboard column sound ends: presses, drags
// across keys, drawn notes, written and painted hits, keys slid over and a
// column hidden while a key is held, on an engine whose memory port logs
// every message.
#include "gridfixture.h"
#include "seqfixture.h"

#include "editing/noteappliers.h"
#include "platform/midi/memoryport.h"
#include "platform/midi/midiapi.h"
#include "platform/midi/midiengine.h"
#include "sequencer/noteeditor/drumgrid.h"
#include "sequencer/noteeditor/keygrid.h"
#include "sequencer/noteeditor/keyroll.h"
#include "shell/main/enginenoteplayer.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/instruments/instrdef.h"
#include "song/instruments/instrlib.h"

#include <QApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include "mididevices/enginetestutil.h"   // after the song headers: Qt's "slots" macro

using namespace seqtest;
using namespace gridtest;

namespace {

// The keys (channel x 128 + key) whose last message is a note-on. A key
// struck again while it sounds is one sounding note that one note-off ends
// (the engine moves a pending note-off to the later time).
std::map<int, int> SoundingKeys(const TMemoryMidiPort &port)
{
    std::map<int, int> sounding;
    for (const TMidiLogEntry &entry : port.Entries()) {
        if (entry.Bytes.size() < 3)
            continue;
        const int status = entry.Bytes[0] & 0xF0, id = (entry.Bytes[0] & 0x0F) * 128 + entry.Bytes[1];
        if (status == 0x90 && entry.Bytes[2] > 0)
            sounding[id] = 1;
        else if (status == 0x80 || status == 0x90)
            sounding[id] = 0;
    }
    std::erase_if(sounding, [](const auto &k) { return k.second <= 0; });
    return sounding;
}

TEST(GridSound, EveryNoteSoundedEnds)
{
    EngineStateGuard engineState;
    TMemoryMidiPort &port = StartMemoryEngine();
    TEngineNotePlayer player;
    TNotePlayerScope playing(player);

    auto song = PlainSong(96, MakeFieldStyle(4, 4));
    const auto piano = TInstrDef::CreatePiano();
    const auto drums = TInstrDef::CreateDrums();
    song->Track(1)->Setup("Piano", 2, 0, 0, 100, 0, piano.get(), true);
    song->Track(10)->Setup("Drums", 1, 9, 0, 100, 0, drums.get(), true);
    int index = -1;
    TPart *keys = song->Track(1)->CreatePart("K", 0, BarTick(*song, 5) - 1, 2, 4, 0, index);
    TPart *hits = song->Track(10)->CreatePart("D", 0, BarTick(*song, 5) - 1, 2, 4, 0, index);
    InsertNoteRecord(*song, *keys, TNoteMsg(60, 80, 0, 96, 96, 0, nullptr, -1));
    TKgOwner owner(*song);
    owner.OwnLibrary().CurrentOutDevice()->DevPort = MidiEngine()->MemoryPortNumber();
    {
        THost host(false, {640, 400});
        TMultiGrid grid(&host, 8);
        grid.setGeometry(0, 0, 640, 200);
        grid.SetOwner(&owner);
        owner.Grid = &grid;
        grid.SetPart(song.get(), 1, keys, 3.0, 55, 127);
        grid.show();
        ASSERT_NE(grid.OutDevice, nullptr);
        const int y60 = (127 - 60 - 55) * 8 + 4;
        // A press on the note, held into a move across keys, released.
        Press(grid, {40, y60});
        Release(grid, {40, y60});
        Press(grid, {40, y60});
        grid.TimerTick(HoldTimerId);
        for (int dy : {8, 16, 24, 8})
            Move(grid, {40, y60 - dy});
        Release(grid, {40, y60 - 8});
        // A note drawn, and a press cancelled by a lost release.
        Press(grid, {150, y60});
        Move(grid, {200, y60});
        Release(grid, {200, y60});
        Press(grid, {300, y60});
        Move(grid, {310, y60}, Qt::NoButton);

        TDrumGrid drumGrid(&host, 14);
        drumGrid.setGeometry(0, 200, 640, 200);
        drumGrid.SetOwner(&owner);
        owner.Grid = &drumGrid;
        drumGrid.SetPart(song.get(), 10, hits, 3.0, 0, 60);
        drumGrid.show();
        // A hit written, hits painted, a hit clicked away.
        Press(drumGrid, {40, 7});
        Release(drumGrid, {40, 7});
        Press(drumGrid, {100, 21});
        for (int x : {110, 120, 130, 140, 150})
            Move(drumGrid, {x, 21});
        Release(drumGrid, {150, 21});
        Press(drumGrid, {40, 7});
        Release(drumGrid, {40, 7});

        TKeyRoll roll(&host, 8);
        roll.setGeometry(0, 0, 60, 200);
        roll.SetOwner(&owner);
        roll.SetSong(song.get());
        roll.SetTopRow(55);
        roll.SetTrack(1);
        roll.show();
        Press(roll, {10, y60});
        for (int dy : {4, 12, 20})
            Move(roll, {10, y60 + dy});
        Release(roll, {10, y60 + 20});
        Press(roll, {10, y60});
        roll.hide();
    }
    // The auditions of a duration end by the engine's clock.
    QElapsedTimer waited;
    waited.start();
    while (!SoundingKeys(port).empty() && waited.elapsed() < 2000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    std::string left;
    for (const auto &[id, count] : SoundingKeys(port))
        left += " channel " + std::to_string(id / 128) + " key " + std::to_string(id % 128) + " x" + std::to_string(count);
    EXPECT_EQ(left, "");
    EXPECT_GT(port.Entries().size(), 10u);
}

}  // namespace
