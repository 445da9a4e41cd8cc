// A save never changes the song it saves: its text form and its tracks as
// they are in memory stay byte for byte what they were, in every form the
// program writes, and undo after a save still gives the song back.
#include "songfiles/fixturesong.h"
#include "support/golden.h"

#include "document/files/openanyfile.h"
#include "document/files/songfile.h"
#include "document/song.h"
#include "document/songscores.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "song/document/part.h"
#include "song/document/startglobals.h"
#include "song/document/track.h"
#include "song/events/collections.h"
#include "song/events/midimsg.h"
#include "song/events/textcolls.h"

#include <QCryptographicHash>
#include <QDir>

#include <gtest/gtest.h>

#include <array>
#include <functional>

namespace {

const std::string ScoresData = SONAVIA_TEST_DATA "/../../scores/data";

// Each track as it is in memory, taken before anything writes the song, then
// the text form: writing the text form takes the working score's settings into
// what it writes, never into the tracks.
std::string SongState(const TTapeSong &song)
{
    std::vector<std::string> lines;
    for (const auto &track : song.Tracks)
        track->WriteText(lines, "");
    return JoinLines(lines) + TextDump(song);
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
    for (const std::string &name : songs) {
        // Each save on a song imported afresh; the import gives the same
        // song each time, so its state is taken once.
        std::string before;
        for (const TSaveKind &kind : SaveKinds) {
            SCOPED_TRACE(name + ", " + kind.Name);
            TOpenedFile opened = OpenAnyFile(ScoresData + "/" + name);
            ASSERT_TRUE(opened.Song) << opened.Error;
            TTapeSong &song = *opened.Song;
            if (before.empty())
                before = SongState(song);
            kind.Save(song, folder.Path("song.tsn"));
            EXPECT_EQ(SongState(song), before);
        }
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

// Track 1: a piano played by two hands, the lower one holding notes over
// the next ones. Track 2: one hand holding every other note over the next.
// Some notes have an articulation of their own.
std::unique_ptr<TTapeSong> HeldNotesSong(const std::string &name)
{
    auto song = std::make_unique<TTapeSong>(name);
    const int32_t q = song->ppQTickerRes;
    for (int t = 1; t <= 2; ++t) {
        TTrackHeader &track = *song->Track(t);
        track.Setup("Piano", 2, uint8_t(t - 1), 0, 100, 0, nullptr, true);
        int index = -1;
        TPart *part = track.CreatePart("Part", 0, 48 * q - 1, song->BeatStyle, 12, 1, index);
        std::vector<TTimedMsg> notes;
        for (int i = 0; i < 40; ++i) {
            const int32_t tick = i * q;
            if (t == 1) {
                const uint8_t low = uint8_t(36 + i % 7), high = uint8_t(72 + i % 11);
                notes.push_back({tick, 0x90, low, 70, 0});
                notes.push_back({tick, 0x90, high, 70, 0});
                notes.push_back({tick + q / 2 + (i % 3) * q, 0x80, low, 0, 0});
                notes.push_back({tick + q - 4, 0x80, high, 0, 0});
            } else {
                const uint8_t key = uint8_t(60 + i % 5);
                notes.push_back({tick, 0x90, key, 70, 0});
                notes.push_back({tick + (i % 2 ? q / 2 : 3 * q), 0x80, key, 0, 0});
            }
        }
        std::stable_sort(notes.begin(), notes.end(),
                         [](const TTimedMsg &a, const TTimedMsg &b) { return a.Tick < b.Tick; });
        part->Notes->AddMsgsInTickOrder(notes);
        int n = 0;
        for (TMidiCounter *c : *part->Notes)
            for (int m = 0; m < c->Msgs.Count(); ++m)
                if (c->Msgs.Msg(m)->Status == 0x90 && ++n % 5 == 0)
                    c->Msgs.Msg(m)->SetArtik(0, 2);
    }
    return song;
}

// The arrangement a binary save stores is built on the song's own notes: the
// file holds the voices it gives them (the lower hand's staff, held notes in
// voices of their own), the song keeps its notes' attributes as they were.
TEST(SaveKeepsSong, ABinarySaveStoresTheVoicesOfItsArrangementAndLeavesTheNotesAsTheyWere)
{
    TTestFolder folder;
    const std::string path = folder.Path("song.tsn");
    auto song = HeldNotesSong(path);
    const std::string before = SongState(*song);
    SaveSongBinary(path, *song);
    EXPECT_EQ(SongState(*song), before);

    std::unique_ptr<TTapeSong> back;
    ASSERT_TRUE(OpenSongFile(path, back, false));
    std::array<int, 3> lower{}, held{};
    for (int t = 1; t <= 2; ++t)
        for (const TMidiCounter *c : *back->Track(t)->Parts->Part(0)->Notes)
            for (int m = 0; m < c->Msgs.Count(); ++m)
                if (const TMidiMsg &msg = *c->Msgs.Msg(m); msg.Status == 0x90) {
                    const int32_t voice = msg.GetVoice(0);
                    lower[size_t(t)] += voice >= 4;
                    held[size_t(t)] += voice % 4 != 0;
                }
    EXPECT_EQ(lower[1], 40);
    EXPECT_GT(held[1], 0);
    EXPECT_EQ(lower[2], 0);
    EXPECT_GT(held[2], 0);
}

// The working score shows track 2 otherwise than its header says: the text
// form stores the score's settings, and no writer takes them into the song.
TEST(SaveKeepsSong, TheWritersStoreTheWorkingScoresTrackSettingsWithoutTakingThemIntoTheSong)
{
    TTestFolder folder;
    const std::string path = folder.Path("song.tsn");
    auto song = HeldNotesSong(path);
    ASSERT_TRUE(BuildScoreData(*song, true, TSongScoreDefaults{}));
    TPrintTrackObject *shown = song->WorkScore->PrintSection->PrintTrackList->FindTrack(2);
    ASSERT_TRUE(shown);
    shown->LEyFirst = 321;
    shown->Transpose = 5;
    shown->SmallNote = true;
    const std::string before = SongState(*song);
    for (const TSaveKind &kind : SaveKinds) {
        SCOPED_TRACE(kind.Name);
        kind.Save(*song, path);
        EXPECT_EQ(SongState(*song), before);
    }
    EXPECT_TRUE(TextFormDifferences(*song, *song).empty());
    EXPECT_EQ(SongState(*song), before);

    SaveSongText(path, *song, 0);
    std::unique_ptr<TTapeSong> back;
    ASSERT_TRUE(OpenSongFile(path, back, false));
    const TTrackHeader &stored = *back->Track(2);
    EXPECT_EQ(stored.yFirst, 321);
    EXPECT_EQ(stored.Transpose, 5);
    EXPECT_TRUE(stored.SmallNoten);
    EXPECT_EQ(song->Track(2)->Transpose, 0);
}

// The bytes of the binary form, as size and digest, and what it lost, for
// songs with and without arrangements of their own (a save builds the
// default one on a song without), imported songs among them: the writer
// keeps writing what it wrote when these were recorded, from the song as it
// is (const), which stays as it was.
TEST(SaveKeepsSong, TheBinaryFormOfEachSongIsTheRecordedOne)
{
    struct TCase {
        const char *Name;
        std::function<std::unique_ptr<TTapeSong>(const std::string &path)> Song;
    };
    const auto imported = [](const char *file) {
        return [file](const std::string &) {
            TOpenedFile opened = OpenAnyFile(ScoresData + "/" + file);
            return std::move(opened.Song);
        };
    };
    const TCase cases[] = {
        {"fixture", [](const std::string &path) { return BuildFixtureSong(path); }},
        {"fixture without arrangements",
         [](const std::string &path) {
             auto song = BuildFixtureSong(path);
             song->ArrangeList.ClearItems();
             return song;
         }},
        {"held notes", [](const std::string &path) { return HeldNotesSong(path); }},
        {"held notes with a working score",
         [](const std::string &path) {
             auto song = HeldNotesSong(path);
             BuildScoreData(*song, true, TSongScoreDefaults{});
             song->WorkScore->PrintSection->PrintTrackList->FindTrack(2)->Transpose = 3;
             return song;
         }},
        {"empty", [](const std::string &path) { return std::make_unique<TTapeSong>(path); }},
        {"popsong.kar", imported("popsong.kar")},
        {"choir_hymn.mid", imported("choir_hymn.mid")},
        {"drum_groove.mid", imported("drum_groove.mid")},
    };
    TTestFolder folder;
    std::string digests;
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = folder.Path("song.tsn");
        std::unique_ptr<TTapeSong> song = c.Song(path);
        ASSERT_TRUE(song);
        song->SongName = "song.tsn";   // the record stores the name, not the folder
        const TTapeSong &written = *song;
        const std::string before = SongState(written);
        const std::string lost = SaveSongBinary(path, written);
        EXPECT_EQ(SongState(written), before);
        const std::string bytes = FileBytes(path);
        digests += std::string(c.Name) + ": " + std::to_string(bytes.size()) + " " +
                   QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha256)
                       .toHex()
                       .toStdString() +
                   "\n  " + (lost.empty() ? "nothing lost" : lost) + "\n";
    }
    EXPECT_TRUE(MatchesGoldenText(digests, SONAVIA_TEST_DATA "/binary_forms.txt"));
}

// A binary save of a song without arrangements stores the default
// arrangement built for it with the voices the build gives the notes of some
// tracks (piano staves split between the hands, held notes over others,
// drum kits) and not of others: the bytes are those of the same song saved
// after the arrangement was built on the song itself.
TEST(SaveKeepsSong, TheBinaryFormHoldsTheArrangementAsBuiltOnTheSongItself)
{
    const std::vector<std::string> songs = ScoreSongs();
    ASSERT_GE(songs.size(), 5u);
    TTestFolder folder;
    const std::string path = folder.Path("song.tsn");
    for (const std::string &name : songs) {
        SCOPED_TRACE(name);
        TOpenedFile saved = OpenAnyFile(ScoresData + "/" + name);
        TOpenedFile built = OpenAnyFile(ScoresData + "/" + name);
        ASSERT_TRUE(saved.Song && built.Song) << saved.Error << built.Error;
        ASSERT_EQ(saved.Song->ArrangeList.Count(), 0);
        // Both under one name: the arrangement's first title is taken from it.
        saved.Song->SongName = built.Song->SongName = path;
        SaveSongBinary(path, *saved.Song);
        const std::string bytes = FileBytes(path);
        BuildDefaultArrangement(*built.Song, built.Song->ArrangeList, path,
                                TSongScoreDefaults::FromPrintInfos(DefaultPrintInfos));
        SaveSongBinary(path, *built.Song);
        EXPECT_TRUE(FileBytes(path) == bytes);
    }
}

} // namespace
