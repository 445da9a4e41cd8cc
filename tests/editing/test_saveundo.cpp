// A save leaves the song and its undo history as they were: an edit saved in
// each form is undone to the song before it byte for byte and redone.
#include "editharness.h"

#include "document/files/songfile.h"
#include "document/song.h"
#include "editing/globaloperations.h"
#include "song/document/track.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The text form, then each track as it is in memory.
std::string SavedAndHeldState(TTapeSong &song)
{
    std::string state = SongText(song);
    std::vector<std::string> lines;
    for (const auto &track : song.Tracks)
        track->WriteText(lines, "");
    for (const std::string &line : lines)
        state += line + "\n";
    return state;
}

}  // namespace

TEST(SaveAndUndo, UndoAfterASaveInEachFormGivesTheSongBackByteForByte)
{
    struct Kind {
        const char *Name;
        std::function<void(TTapeSong &, const std::string &)> Save;
    };
    const Kind kinds[] = {
        {"binary", [](TTapeSong &s, const std::string &path) { SaveSongBinary(path, s); }},
        {"binary check", [](TTapeSong &s, const std::string &) { BinaryFormLosses(s); }},
        {"text", [](TTapeSong &s, const std::string &path) { SaveSongText(path, s, 0); }},
        {"work file", [](TTapeSong &s, const std::string &path) { SaveSongText(path, s, 1); }},
    };
    QTemporaryDir folder;
    for (const Kind &kind : kinds) {
        SCOPED_TRACE(kind.Name);
        std::unique_ptr<TTapeSong> song = ImportSong("bach_846.mid");
        ASSERT_TRUE(song);
        TRecordingUndoWindow window(song.get());
        const std::string before = SavedAndHeldState(*song);
        PushUndo(window, DoGlobalCtrlEdit(*song, 1, 1920, 100, 0, 0));
        const std::string edited = SavedAndHeldState(*song);
        ASSERT_NE(edited, before);
        kind.Save(*song, folder.filePath("song.tsn").toStdString());
        EXPECT_EQ(SavedAndHeldState(*song), edited);
        ASSERT_TRUE(UndoRedo(window, true));
        EXPECT_EQ(SavedAndHeldState(*song), before);
        ASSERT_TRUE(UndoRedo(window, false));
        EXPECT_EQ(SavedAndHeldState(*song), edited);
    }
}
