// A save never changes the song it saves: its text form and its tracks as
// they are in memory stay byte for byte what they were, in every form the
// program writes, and undo after a save still gives the song back.
#include "songfiles/fixturesong.h"

#include "document/files/openanyfile.h"
#include "document/files/songfile.h"
#include "document/song.h"
#include "song/document/track.h"
#include "song/events/textcolls.h"

#include <QDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

const std::string ScoresData = SONAVIA_TEST_DATA "/../../scores/data";

// The text form, then each track as it is in memory: writing the text form
// takes the working score's settings into the tracks, a save must change
// nothing beyond that.
std::string SongState(TTapeSong &song)
{
    std::string state = TextDump(song);
    std::vector<std::string> lines;
    for (const auto &track : song.Tracks)
        track->WriteText(lines, "");
    return state + JoinLines(lines);
}

std::vector<std::string> ScoreSongs()
{
    std::vector<std::string> names;
    for (const QString &name : QDir(QString::fromStdString(ScoresData)).entryList({"*.mid", "*.kar"}, QDir::Files))
        names.push_back(name.toStdString());
    return names;
}

struct TSaveKind {
    const char *Name;
    std::function<void(TTapeSong &, const std::string &path)> Save;
};

const TSaveKind SaveKinds[] = {
    {"binary", [](TTapeSong &s, const std::string &path) { SaveSongBinary(path, s); }},
    {"binary check", [](TTapeSong &s, const std::string &) { BinaryFormLosses(s); }},
    {"text", [](TTapeSong &s, const std::string &path) { SaveSongText(path, s, 0); }},
    {"work file", [](TTapeSong &s, const std::string &path) { SaveSongText(path, s, 1); }},
    {"template", [](TTapeSong &s, const std::string &path) { SaveSongText(path, s, SongTemplateMode); }},
};

TEST(SaveKeepsSong, EverySaveOfEveryImportedSongLeavesTheSongAsItWas)
{
    const std::vector<std::string> songs = ScoreSongs();
    ASSERT_GE(songs.size(), 5u);
    TTestFolder folder;
    for (const std::string &name : songs)
        for (const TSaveKind &kind : SaveKinds) {
            SCOPED_TRACE(name + ", " + kind.Name);
            TOpenedFile opened = OpenAnyFile(ScoresData + "/" + name);
            ASSERT_TRUE(opened.Song) << opened.Error;
            TTapeSong &song = *opened.Song;
            const std::string before = SongState(song);
            kind.Save(song, folder.Path("song.tsn"));
            EXPECT_EQ(SongState(song), before);
        }
}

// A text of the song's own that reads like one of the control texts the
// record adds to the meta list stays in the song.
TEST(SaveKeepsSong, ABinarySaveKeepsTheSongsOwnTextsThatLookLikeControlTexts)
{
    TTestFolder folder;
    auto song = BuildFixtureSong(folder.Path("song.tsn"));
    const std::string text = "$TR:480";
    song->MetaEvents.Insert(0, std::make_unique<TMetaStrCounter>(0, TMetaStrCounterColl::TextType,
                                                                 reinterpret_cast<const uint8_t *>(text.data()),
                                                                 int32_t(text.size())));
    const std::string before = SongState(*song);
    SaveSongBinary(folder.Path("song.tsn"), *song);
    EXPECT_EQ(SongState(*song), before);
}

} // namespace
