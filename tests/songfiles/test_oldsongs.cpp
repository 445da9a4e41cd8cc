// The older binary layouts read into the expected dumps, and what their
// readers do with tracks, keys, markers and the version table.
#include "songfiles/fixturesong.h"
#include "songfiles/oldsongs.h"

#include "document/files/songfile.h"
#include "document/song.h"
#include "foundation/tickresolution.h"
#include "support/golden.h"

#include <gtest/gtest.h>

namespace {

// The song of the bytes, opened with its stored name so that dumps do not
// depend on the folder.
std::unique_ptr<TTapeSong> OpenBytes(const TTestFolder &folder, const std::string &bytes,
                                     const std::string &name = "old.tsn")
{
    const std::string path = folder.Path(name);
    PutFileBytes(path, bytes);
    std::unique_ptr<TTapeSong> song;
    // EXPECT is used because ASSERT cannot return from a function that yields a value. A failed
    // open can therefore hand back a null pointer, which each caller checks with ASSERT_TRUE
    // before using the song.
    EXPECT_TRUE(OpenSongFile(path, song, true));
    return song;
}

// Name serves twice, as the trace label and as the base name of the expected dump, so "old-type3"
// is compared with old-type3.txt.
struct TOldCase {
    const char *Name;
    std::string (*Bytes)();
    int32_t SaveFormat;
};

// A plain function pointer carries no arguments, so these wrappers fix the layout number that the
// builders take.
std::string Type1() { return OldSongType1(); }
std::string Type2v2() { return OldSongType2(2); }
std::string Type2v3() { return OldSongType2(3); }
std::string Type2v5() { return OldSongType2(5); }
std::string Type3() { return OldSongType3(); }
std::string Type2v6Score() { return OldSongType2WithScore(); }

const TOldCase OldCases[] = {
    {"old-type1", Type1, 2},     {"old-type2-v2", Type2v2, 2}, {"old-type2-v3", Type2v3, 2},
    {"old-type2-v5", Type2v5, 2}, {"old-type3", Type3, 3},   {"old-type2-v6-score", Type2v6Score, 2},
};

TEST(OldSongs, EachOldLayoutReadsIntoItsExpectedDump)
{
    for (const TOldCase &c : OldCases) {
        SCOPED_TRACE(c.Name);
        TTestFolder folder;
        // The bytes are built at 96 ticks per quarter and read at 480. A reader that took the
        // global resolution for the song's, or wrote the song's into the global, would fail one of
        // the two checks below.
        TickerResolution.SetPPQ(96);
        const std::string bytes = c.Bytes();
        TickerResolution.SetPPQ(480);
        auto song = OpenBytes(folder, bytes);
        ASSERT_TRUE(song);
        EXPECT_EQ(song->SaveFormat, c.SaveFormat);
        EXPECT_EQ(song->ppQTickerRes, 96);
        EXPECT_EQ(TickerResolution.PPQ, 480) << "the old layouts leave the program's resolution alone";
        EXPECT_FALSE(song->Untitled);
        EXPECT_TRUE(MatchesGoldenText(TextDump(*song), std::string(SONAVIA_TEST_DATA "/") + c.Name + ".txt"));
    }
    // The resolution is global and outlives this test, so it goes back to 96 for the tests that
    // follow.
    TickerResolution.SetPPQ(96);
}

TEST(OldSongs, LayoutTwoAndBelowStoreTheirTracksFromTrackTwoOn)
{
    TTestFolder folder;
    auto song = OpenBytes(folder, OldSongType2(2));
    ASSERT_TRUE(song);
    // The first stored track lands in track 2 and the next in track 3, while track 1 stays the
    // record track. The loop at the end checks that this shift leaves every track's number equal
    // to its position.
    EXPECT_EQ(song->Track(2)->TrackName, "Piano");
    EXPECT_EQ(song->Track(3)->TrackName, "Bass");
    EXPECT_EQ(song->Track(3)->Transpose, -12);
    EXPECT_EQ(song->Track(4)->TrackType, 0) << "a stored track of type 4 becomes an empty track";
    EXPECT_EQ(song->Track(1)->TrackName, "RECORD");
    for (int t = 1; t <= 64; ++t)
        EXPECT_EQ(song->Track(t)->TrackNr, t);
}

TEST(OldSongs, TheInitialKeyIsUpgradedIntoTheKeyMap)
{
    TTestFolder folder;
    auto song = OpenBytes(folder, OldSongType2(3));
    ASSERT_TRUE(song);
    EXPECT_EQ(song->TuneList.GetFirstKey(), UpgradeKeyIndex(7));
    EXPECT_EQ(song->Track(2)->TrackName, "Bass") << "layout 3 stores track 1 itself";
}

TEST(OldSongs, AHeaderOfTypeOneIsReadWithTheZeroTableWhateverWasReadBefore)
{
    TTestFolder folder;
    // This dump is the reference, taken before the newer file is read. The second reading uses the
    // same file name, so only state left over from the file in between could make the dumps
    // differ.
    auto alone = OpenBytes(folder, OldSongType1(), "alone.tsn");
    ASSERT_TRUE(alone);
    const std::string expected = TextDump(*alone);

    auto newer = BuildFixtureSong(folder.Path("newer.tsn"));
    SaveSongBinary(folder.Path("newer.tsn"), *newer);
    std::unique_ptr<TTapeSong> other;
    ASSERT_TRUE(OpenSongFile(folder.Path("newer.tsn"), other, true));
    auto after = OpenBytes(folder, OldSongType1(), "alone.tsn");
    ASSERT_TRUE(after);
    EXPECT_EQ(TextDump(*after), expected);
}

TEST(OldSongs, TypeThreeMarkersNameArrangementZero)
{
    TTestFolder folder;
    auto song = OpenBytes(folder, OldSongType3());
    ASSERT_TRUE(song);
    // Entry(0) below needs an entry to exist, so a wrong count ends the test here.
    ASSERT_EQ(song->ArrangeList.Count(), 1);
    EXPECT_EQ(song->ArrangeList.Entry(0)->Name, "Chorus");
    EXPECT_EQ(song->ArrangeList.Entry(0)->RegTyp, 1);
}

TEST(OldSongs, VersionLabelsNameEachLayout)
{
    TTestFolder folder;
    struct {
        std::string Bytes;
        const char *Label;
    } cases[] = {
        {OldSongType1(), "Version 1"},
        {OldSongType2(2), "Version 2"},
        {OldSongType2(5), "Version 2.5"},
        {OldSongType3(), "Version 5"},
    };
    for (const auto &c : cases) {
        const std::string path = folder.Path("label.tsn");
        PutFileBytes(path, c.Bytes);
        EXPECT_EQ(SongFileVersionText(path), c.Label);
    }
    auto song = BuildFixtureSong("f.tsn");
    SaveSongBinary(folder.Path("six.tsn"), *song);
    EXPECT_EQ(SongFileVersionText(folder.Path("six.tsn")), "Version 6");
    SaveSongText(folder.Path("seven.tsn"), *song, 0);
    EXPECT_EQ(SongFileVersionText(folder.Path("seven.tsn")), "Version 7");
    // The same bytes that gave "Version 7" give an empty label under a .mid name, so the extension
    // counts as well as the contents.
    PutFileBytes(folder.Path("seven.mid"), FileBytes(folder.Path("seven.tsn")));
    EXPECT_EQ(SongFileVersionText(folder.Path("seven.mid")), "");
    EXPECT_EQ(HeaderVersionText(folder.Path("six.tsn")), "") << "only band-song files";
}

} // namespace
