// The binary song forms: the round trip of header type 4 and what its
// reader does with the marker entries and the control texts.
#include "layout/scoredata.h"
#include "songfiles/fixturesong.h"

#include "document/files/songfile.h"
#include "document/song.h"
#include "document/songscores.h"
#include "layout/printsection.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/events/collections.h"
#include "foundation/textfile.h"
#include "foundation/tickresolution.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace {

std::unique_ptr<TTapeSong> OpenBinary(const std::string &path, bool keepName = false)
{
    std::unique_ptr<TTapeSong> song;
    EXPECT_TRUE(OpenSongFile(path, song, keepName)) << path;
    return song;
}

// The dump without the arrangements, whose score layouts have their own
// round-trip tests.
std::string WithoutArrangements(const std::string &dump)
{
    const size_t from = dump.find(" <ArrangeList>");
    const size_t to = dump.find(" </ArrangeList>");
    if (from == std::string::npos || to == std::string::npos)
        return dump;
    return dump.substr(0, from) + dump.substr(to);
}

std::vector<std::string> ArrangementNames(const TTapeSong &song)
{
    std::vector<std::string> names;
    for (int i = 0; i < song.ArrangeList.Count(); ++i)
        names.push_back(song.ArrangeList.Entry(i)->Name);
    return names;
}

TEST(SongBinary, ABinarySongReadBackGivesTheSameTextDump)
{
    TTestFolder folder;
    const std::string path = folder.Path("fixture.tsn");
    auto song = BuildFixtureSong(path);
    song->ppQTickerRes = 192;
    song->TaktArtList.RecalcTicks(192);
    BuildScoreData(*song, true, {});
    // The save goes on and names in one message what the record cannot hold.
    const std::string lost = SaveSongBinary(path, *song);
    EXPECT_NE(lost.find("BeatStyle"), std::string::npos) << lost;
    EXPECT_EQ(lost.find("SongName"), std::string::npos) << lost;
    // The binary form keeps the working score's track list and the print
    // settings it gives the track headers, not the score itself: the dumps
    // compare the track headers as stored (the save itself leaves the song's
    // headers as they were).
    // Opening sets the record track up again, shown in the score.
    ApplyScoreTrackSettings(*song->WorkScore, *song, false);
    const std::unique_ptr<TScoreData> workScore = std::move(song->WorkScore);
    song->Track(1)->ShowInMainScore = true;
    const std::string expected = TextDump(*song);
    EXPECT_EQ(song->SaveFormat, 4);
    EXPECT_EQ(song->MetaEvents.Count(), 2) << "the control texts are taken out after writing";
    TickerResolution.SetPPQ(96);

    auto read = OpenBinary(path);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->SaveFormat, 4);
    EXPECT_EQ(read->ppQTickerRes, 192);
    EXPECT_EQ(TickerResolution.PPQ, 192);
    EXPECT_EQ(read->MetaEvents.Count(), 2) << "no control text is left in the meta list";
    EXPECT_EQ(ArrangementNames(*read), ArrangementNames(*song));
    ASSERT_TRUE(read->WorkScore) << "built from the stored track list";
    const TPrintTrackList &printTracks = *read->WorkScore->PrintSection->PrintTrackList;
    ASSERT_EQ(printTracks.Count(), workScore->PrintSection->PrintTrackList->Count());
    for (int i = 0; i < printTracks.Count(); ++i)
        EXPECT_EQ(printTracks.Track(i)->TrackNr, workScore->PrintSection->PrintTrackList->Track(i)->TrackNr);
    read->WorkScore.reset();
    // The record holds no BeatStyle: the reader leaves it at zero.
    EXPECT_EQ(read->BeatStyle, 0);
    read->BeatStyle = song->BeatStyle;
    EXPECT_EQ(WithoutArrangements(TextDump(*read)), WithoutArrangements(expected));
}

// The dump without the lines holding the given keys.
std::string WithoutKeys(const std::string &dump, std::initializer_list<const char *> keys)
{
    std::string result;
    size_t from = 0;
    while (from < dump.size()) {
        size_t end = dump.find('\n', from);
        end = end == std::string::npos ? dump.size() : end + 1;
        const std::string_view line(dump.data() + from, end - from);
        if (std::none_of(keys.begin(), keys.end(), [&](const char *key) { return line.find(key) != line.npos; }))
            result.append(line);
        from = end;
    }
    return result;
}

// The record keeps the score layouts whole but for two values: a print
// track's height, which the reader works out again, and the distance of the
// systems, stored in units of the note size and so rounded.
TEST(SongBinary, ArrangementsComeBackWholeButForDerivedHeightsAndTheRoundedSystemDistance)
{
    TTestFolder folder;
    const std::string path = folder.Path("fixture.tsn");
    auto song = BuildFixtureSong(path);
    SaveSongBinary(path, *song);
    song->WorkScore.reset();
    auto read = OpenBinary(path);
    ASSERT_TRUE(read);
    read->WorkScore.reset();
    read->BeatStyle = song->BeatStyle;
    ASSERT_EQ(read->ArrangeList.Count(), song->ArrangeList.Count());
    for (int i = 0; i < song->ArrangeList.Count(); ++i) {
        const int32_t written = song->ArrangeList.Entry(i)->Score->PrintSection->yToNextSys;
        const int32_t back = read->ArrangeList.Entry(i)->Score->PrintSection->yToNextSys;
        EXPECT_LE(std::abs(back - written), 1) << "arrangement " << i;
    }
    EXPECT_EQ(WithoutKeys(TextDump(*read), {"TrackH=", "yToNextSys="}),
              WithoutKeys(TextDump(*song), {"TrackH=", "yToNextSys="}));
}

// The values the binary form would lose are named before anything is
// written, as the save names them.
TEST(SongBinary, WhatTheBinaryFormWouldLoseIsKnownBeforeTheSave)
{
    TTestFolder folder;
    const std::string path = folder.Path("fixture.tsn");
    auto song = BuildFixtureSong(path);
    const std::vector<std::string> losses = BinaryFormLosses(*song);
    EXPECT_NE(std::find(losses.begin(), losses.end(), "BeatStyle"), losses.end());
    EXPECT_EQ(std::find(losses.begin(), losses.end(), "SongName"), losses.end());
    EXPECT_FALSE(TextFileExists(path)) << "nothing is written";
    EXPECT_EQ(SaveSongBinary(path, *song), BinaryLossMessage(losses));
}

// Two songs' text forms compared in order, piece by piece: a value changed,
// a line one side alone holds, and both, each named once in file order.
TEST(SongBinary, TextFormDifferencesNameTheKeysInFileOrder)
{
    struct Case {
        const char *What;
        void (*Change)(TTapeSong &);
        std::vector<std::string> Keys;
    };
    const Case cases[] = {
        {"the same song", [](TTapeSong &) {}, {}},
        {"a value", [](TTapeSong &s) { s.BeatStyle = uint8_t(s.BeatStyle + 1); }, {"BeatStyle"}},
        {"a line more", [](TTapeSong &s) { s.MasterDelta = 5; }, {"MasterDelta"}},
        {"both", [](TTapeSong &s) { s.MasterDelta = 5, s.BeatStyle = uint8_t(s.BeatStyle + 1); },
         {"BeatStyle", "MasterDelta"}},
        {"a track's value", [](TTapeSong &s) { s.Track(2)->Transpose += 2; }, {"Transpose"}},
        {"a note", [](TTapeSong &s) { (*s.Track(10)->Parts->Part(0)->Notes->begin())->Msgs.Msg(0)->Data2 = 99; },
         {"<Msg"}},
        {"a note's attribute",
         [](TTapeSong &s) { (*s.Track(2)->Parts->Part(0)->Notes->begin())->Msgs.Msg(0)->SetArtik(0, 3); },
         {"Artik"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        auto a = BuildFixtureSong("a.tsn"), b = BuildFixtureSong("a.tsn");
        c.Change(*b);
        const std::string before = TextDump(*a);
        EXPECT_EQ(TextFormDifferences(*a, *b), c.Keys);
        EXPECT_EQ(TextFormDifferences(*b, *a), c.Keys);
        EXPECT_EQ(TextDump(*a), before) << "the songs keep their events";
    }
}

} // namespace
