// A const song hands out only const data: its track table, the song's own
// lists and their lookups; a mutable song keeps mutable access, and the
// track table moves and trades headers as the undo records do.
#include "document/song.h"

#include <gtest/gtest.h>

#include <memory>
#include <type_traits>
#include <utility>

namespace {

using ConstSong = const TTapeSong &;
using MutableSong = TTapeSong &;

template <class Pointer> constexpr bool PointsToConst = std::is_const_v<std::remove_pointer_t<Pointer>>;

// What a const song reaches is const...
static_assert(PointsToConst<decltype(std::declval<ConstSong>().Tracks[0].operator->())>);
static_assert(PointsToConst<decltype(std::declval<ConstSong>().Tracks[0].get())>);
static_assert(std::is_const_v<std::remove_reference_t<decltype(*std::declval<ConstSong>().Tracks[0])>>);
static_assert(PointsToConst<decltype(std::declval<ConstSong>().BandSong->Bar(0))>);
static_assert(PointsToConst<decltype(std::declval<ConstSong>().BandSong->BarByNumber(1))>);
static_assert(PointsToConst<decltype(std::declval<ConstSong>().StyleSections->Entry(0))>);
static_assert(PointsToConst<decltype(std::declval<ConstSong>().TaktArtList.Field(0))>);
static_assert(PointsToConst<decltype(std::declval<ConstSong>().TaktArtList.FieldAtTick(0))>);
static_assert(PointsToConst<decltype(std::declval<ConstSong>().TuneList.KeyChangeAtBar(1))>);
static_assert(PointsToConst<decltype(std::declval<ConstSong>().ArrangeList.Entry(0))>);
static_assert(PointsToConst<decltype(std::declval<ConstSong>().MarkedList.Marked(0))>);
static_assert(PointsToConst<decltype(std::declval<const TWoxList &>().Item(0))>);
static_assert(PointsToConst<decltype(std::declval<const TWoxList &>().ItemAs<TWoxObject>(0))>);
static_assert(PointsToConst<decltype(std::declval<ConstSong>().Track(1)->Parts->Part(0))>);
// ... and a mutable song keeps its mutable forms.
static_assert(!PointsToConst<decltype(std::declval<MutableSong>().Tracks[0].operator->())>);
static_assert(!PointsToConst<decltype(std::declval<MutableSong>().BandSong->Bar(0))>);
static_assert(!PointsToConst<decltype(std::declval<MutableSong>().TaktArtList.FieldAtTick(0))>);
static_assert(!PointsToConst<decltype(std::declval<MutableSong>().TuneList.KeyChangeAtBar(1))>);
static_assert(!PointsToConst<decltype(std::declval<MutableSong>().MarkedList.Marked(0))>);
static_assert(!PointsToConst<decltype(std::declval<TWoxList &>().ItemAs<TWoxObject>(0))>);

}  // namespace

TEST(SongConst, TheTrackTableTradesAndTakesHeadersAsTheUndoDoes)
{
    TTapeSong song("s.tsn");
    TTrackHeader *third = song.Track(3);
    third->TrackName = "Bass";
    // An undo record holds a fresh header; trading puts it in the song and
    // hands the old one to the record, and trading again brings it back.
    std::unique_ptr<TTrackHeader> other = std::make_unique<TTrackHeader>(uint8_t(3));
    const TTrackHeader *fresh = other.get();
    song.Tracks[2].Swap(other);
    EXPECT_EQ(song.Track(3), fresh);
    EXPECT_EQ(other.get(), third);
    song.Tracks[2].Swap(other);
    EXPECT_EQ(song.Track(3), third);
    EXPECT_EQ(other.get(), fresh);

    std::unique_ptr<TTrackHeader> taken = song.Tracks[2].Take();
    EXPECT_EQ(taken.get(), third);
    EXPECT_TRUE(song.Tracks[2] == nullptr);
    EXPECT_EQ(song.Track(3), nullptr);
    song.Tracks[2] = std::move(taken);
    EXPECT_EQ(song.Track(3)->TrackName, "Bass");

    const TTapeSong &shown = song;
    int named = 0;
    for (const auto &track : shown.Tracks)
        named += track->TrackName == "Bass";
    EXPECT_EQ(named, 1);
}
