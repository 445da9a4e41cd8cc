// A score lays out and paints the same wherever the program was started:
// the song is imported by its full path, laid out whole, painted, edited in
// one bar and laid out again there, once from each of several working
// folders, and every page, the lines the edit refilled and the staves' bars
// it built are compared.
#include "document/midifiles/smfimport.h"
#include "document/song.h"
#include "engine/scorepages.h"
#include "layout/pagelines.h"
#include "layout/scoredata.h"
#include "platform/canvas/recordingcanvas.h"
#include "song/document/part.h"
#include "song/events/collections.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <climits>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// The pages of the song laid out from the folder, then the same after a
// note added in bar 3 of the first part and that bar laid out again.
std::string LaidOutFrom(const std::filesystem::path &folder, const std::string &path)
{
    std::filesystem::current_path(folder);
    TTapeSong song(path);
    TSmfImport reader(song, TSmfImportOptions{}, nullptr);
    if (!reader.ImportFile(path).Ok())
        return "cannot read " + path;
    song.EnsureScoreData();
    TScoreData *score = song.GetScoreData(0);
    if (!score)
        return "no score";
    TRecording_Canvas measure(96);
    TScorePages pages(song, *score, 96, measure);
    pages.LayOutThroughPage(INT_MAX);
    const auto pictures = [&] {
        TRecording_Canvas canvas(96);
        std::string text = pages.Summary();
        for (int p = 1; p <= pages.PageCount(); ++p) {
            pages.PaintPrintedPage(canvas, p);
            text += "-- page " + std::to_string(p) + "\n" + canvas.Text();
            canvas.Clear();
        }
        return text;
    };
    std::string text = pictures();
    TPart *part = nullptr;
    for (int t = 1; t <= TTapeSong::TrackCount && !part; ++t)
        if (song.Track(t)->Parts->Count() > 0)
            part = song.Track(t)->Parts->Part(0);
    if (!part)
        return text + "no part";
    const int32_t bar = 3, at = song.TaktArtList.BarToTick(bar) - part->PartStart;
    part->Notes->AddMsg(at, 0x90, 100, 90, 0, nullptr);
    part->Notes->AddMsg(at + song.ppQTickerRes, 0x80, 100, 0, 0, nullptr);
    const int64_t built = pages.StaffBarsBuilt();
    pages.RelayoutSongBars(bar, bar);
    text += "-- after the edit: " + std::to_string(pages.LinesRefilled()) + " lines refilled, " +
            std::to_string(pages.StaffBarsBuilt() - built) + " staves' bars built\n";
    return text + pictures();
}

TEST(WorkingFolder, AScoreLaysOutAndPaintsTheSameFromAnyFolder)
{
    const std::filesystem::path started = std::filesystem::current_path();
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    const std::string path = std::string(SONAVIA_TEST_DATA) + "/hymn_two_staves.mid";
    const std::vector<std::filesystem::path> folders = {SONAVIA_TEST_DATA, empty.path().toStdString(), "/",
                                                        std::string(SONAVIA_TEST_DATA) + "/.."};
    const std::string first = LaidOutFrom(folders[0], path);
    EXPECT_NE(first.find("-- page 1"), std::string::npos);
    for (size_t f = 1; f < folders.size(); ++f)
        EXPECT_EQ(LaidOutFrom(folders[f], path), first) << "from " << folders[f];
    std::filesystem::current_path(started);
}

}   // namespace
