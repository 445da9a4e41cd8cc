// Showing a push/pull accordion staff leaves the song as it was: the rows and
// bellows the button lookup settles on stay in the layout's items, and every
// later layout paints the same.
#include "paintfixture.h"

#include "document/files/songfile.h"
#include "document/song.h"
#include "platform/canvas/recordingcanvas.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

std::string SavedSongBytes(TTapeSong &song, const std::string &name)
{
    // A folder of the process's own: test programs run side by side.
    static const QTemporaryDir folder;
    const std::string path = folder.filePath(QString::fromStdString(name)).toStdString();
    SaveSongBinary(path, song);
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return std::string(bytes.constData(), size_t(bytes.size()));
}

}  // namespace

TEST(AccordionShowing, LayingOutAndPaintingLeavesTheSongAsSaved)
{
    struct Case {
        const char *Name;
        const char *Table;
        std::vector<std::pair<int32_t, int>> Pushed;   // (quarters, key) played pushed
    } cases[] = {
        {"a chromatic line, nothing chosen", "track 2: C4 e, C#4 e, D4 e, D#4 e, E4 e, F4 e, F#4 e, G4 e, G#4 e, A4 e, "
                                             "A#4 e, B4 e, C5 h",
         {}},
        {"pushed notes and chords of mixed bellows", "track 2: C4 q, G4 q, C5/E5 q, F#4/A4 q, Bb4 h, C#5 h", {{0, 60}, {2, 72}, {3, 66}}},
    };
    for (const Case &c : cases)
        for (const int32_t ppq : {96, 480}) {
            SCOPED_TRACE(std::string(c.Name) + " at " + std::to_string(ppq));
            std::string before;
            TPaintOptions options;
            options.BarsPerLine = 2;
            options.PrepareSong = [&](TSongFixture &fixture) {
                GiveAccordionLayout(*fixture.Score);
                std::vector<std::pair<int32_t, int>> pushed;
                for (const auto &[quarters, key] : c.Pushed)
                    pushed.emplace_back(quarters * ppq, key);
                PushNotes(*fixture.Song, 2, pushed);
                before = SavedSongBytes(*fixture.Song, "before.song");
            };
            auto score = BuildPaintedScore(c.Table, ppq, options);
            ASSERT_FALSE(before.empty());
            TRecording_Canvas first, second;
            score->Paint(first);
            score->Paint(second);
            EXPECT_EQ(first.Text(), second.Text());
            EXPECT_EQ(SavedSongBytes(*score->Fixture.Song, "after.song"), before);
        }
}
