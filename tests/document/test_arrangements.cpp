// Score arrangements: the entries' binary and text forms and the list's
// deleting, tick scaling and printed-track queries.
#include "document/arrangement.h"
#include "foundation/recordtags.h"
#include "foundation/stream.h"
#include "foundation/valuestream.h"
#include "layout/barranges.h"
#include "layout/printsection.h"
#include "layout/scoredata.h"

#include <gtest/gtest.h>

namespace {

// Type 2 gets the old layout with its default version table; other types are read and written as
// format 5 with the current table. HeaderType keeps the type that was passed in.
TFileFormat FormatOfHeaderType(uint16_t type)
{
    TFileFormat format = TFileFormat::Of(type == 2 ? 2 : 5);
    format.HeaderType = type;
    format.Versions = type == 2 ? DefaultVersionTable2 : CurrentVersionTable;
    return format;
}

// A score printing the given tracks, with bars to scale.
std::unique_ptr<TScoreData> ScoreOf(std::initializer_list<int> tracks, const std::string &title)
{
    // The title tells the scores apart after reading. A text at tick 480 on each track gives the
    // scaling test something to measure.
    auto score = std::make_unique<TScoreData>(rkScore);
    score->PrintSection->Ti1 = title;
    for (int t : tracks) {
        auto track = std::make_unique<TPrintTrackObject>(nullptr, 0, 90, 140, 145, 132, 79);
        track->TrackNr = uint8_t(t);
        track->FreeTrackTextList->AddText(480, 0, "Solo", false);
        score->PrintSection->PrintTrackList->Add(std::move(track));
    }
    score->FieldList->AddBars(0, 8);
    return score;
}

// Two arrangements with a marker entry between them.
std::unique_ptr<TRegisterCollection> SampleList()
{
    // Entries 0 and 2 are scores printing tracks 1, 3 and 2; entry 1 is a marker without a score.
    // The tests rely on these positions.
    auto list = std::make_unique<TRegisterCollection>();
    list->Add(std::make_unique<TRegisterObject>("Arrange", ScoreOf({1, 3}, "Full"), rkScore));
    list->Add(std::make_unique<TRegisterObject>("Tape", nullptr, rkMarker));
    list->Add(std::make_unique<TRegisterObject>("Lead sheet", ScoreOf({2}, "Lead"), rkScore));
    return list;
}

// WriteText() gives just the entries, so the enclosing tags are added here: the opening one at
// index 0, the closing one as the last line.
std::vector<std::string> ListText(TRegisterCollection &list)
{
    std::vector<std::string> lines{" <ArrangeList>"};
    list.WriteText(lines, "  ");
    lines.push_back(" </ArrangeList>");
    return lines;
}

// Puts the word 0xABCD behind the list. ReadBack() expects it next, so an entry that reads too few
// or too many bytes is noticed even when its fields look right.
std::vector<uint8_t> Written(TRegisterCollection &list, const TFileFormat &format)
{
    TMemoryStream stream;
    {
        ValueWriter writer(stream, format);
        list.WriteTo(writer);
        writer.WriteWord(0xABCD);
        // The bytes are taken from the stream afterwards, so what the writer still holds has to be
        // flushed first.
        writer.Flush();
    }
    return stream.Bytes();
}

std::unique_ptr<TRegisterCollection> ReadBack(const std::vector<uint8_t> &bytes, const TFileFormat &format)
{
    TMemoryStream stream(bytes);
    ValueReader reader(stream, format);
    // The list is made from the reader and owned by the caller; the stream and the reader end with
    // this function.
    auto list = TRegisterCollection::CreateFromReader(reader);
    EXPECT_EQ(reader.ReadWord(), 0xABCD);
    return list;
}

} // namespace

// Names and kinds have to survive for all three entries, and the stored data for the two scores.
// The marker comes back without a score, not with an empty one.
TEST(Arrangements, BinaryListRoundTripsEntriesAndMarkers)
{
    auto sample = SampleList();
    TRegisterCollection &list = *sample;
    const TFileFormat format = FormatOfHeaderType(5);
    auto back = ReadBack(Written(list, format), format);
    ASSERT_EQ(back->Count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(back->Entry(i)->Name, list.Entry(i)->Name);
        EXPECT_EQ(back->Entry(i)->RegTyp, list.Entry(i)->RegTyp);
    }
    ASSERT_NE(back->Entry(0)->Score, nullptr);
    EXPECT_TRUE(back->Entry(0)->Score->SameStoredData(*list.Entry(0)->Score));
    EXPECT_TRUE(back->Entry(2)->Score->SameStoredData(*list.Entry(2)->Score));
    EXPECT_EQ(back->Entry(1)->Score, nullptr);
}

TEST(Arrangements, MarkerEntryInOldLayoutIgnoresItsFourBytes)
{
    // Header type 2: the name as a 51-byte character array.
    const TFileFormat format = FormatOfHeaderType(2);
    TMemoryStream stream;
    {
        ValueWriter w(stream, format);
        // The record is written by hand, since its tag word, the fixed name field, the kind and
        // four more bytes have to be in exactly this order.
        w.WriteWord(rtRegisterObject);
        WriteCharArray(w, "Tape", 51);
        w.WriteByte(rkMarker);
        // A value other than zero, so that taking it for something meaningful would show. The
        // marker must still have no score, and the reader must stand right behind these bytes.
        w.WriteInt32Raw(0x12345678);
        w.WriteWord(0xABCD);
        w.Flush();
    }
    TMemoryStream in(stream.Bytes());
    ValueReader reader(in, format);
    auto entry = TRegisterObject::CreateFromReader(reader);
    EXPECT_EQ(entry->Name, "Tape");
    EXPECT_EQ(entry->RegTyp, rkMarker);
    EXPECT_EQ(entry->Score, nullptr);
    EXPECT_EQ(reader.ReadWord(), 0xABCD);
}

// The binary form does not keep a missing score: an entry of kind rkScore written with a null
// score comes back with a score object. The closing word in ReadBack() checks that both sides
// agree on the length.
TEST(Arrangements, ScoreEntryWithoutScoreDataStaysReadable)
{
    TRegisterCollection list;
    list.Add(std::make_unique<TRegisterObject>("Empty", nullptr, rkScore));
    const TFileFormat format = FormatOfHeaderType(5);
    auto back = ReadBack(Written(list, format), format);
    ASSERT_EQ(back->Count(), 1);
    EXPECT_EQ(back->Entry(0)->Name, "Empty");
    EXPECT_NE(back->Entry(0)->Score, nullptr);
}

// The separator belongs between two blocks and not behind the last one, so two scores give two
// closing tags and one line of a single blank.
TEST(Arrangements, TextListWritesScoreBlocksSeparatedByOneBlank)
{
    auto sample = SampleList();
    TRegisterCollection &list = *sample;
    const std::vector<std::string> lines = ListText(list);
    EXPECT_EQ(lines[1], "  <ScoreData>");
    EXPECT_EQ(lines[2], "   Name='Arrange'");
    EXPECT_EQ(lines[3], "   RegTyp=5");
    int closes = 0, separators = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] == "  </ScoreData>") {
            ++closes;
            if (closes == 1) {
                EXPECT_EQ(lines[i + 1], " ");
                EXPECT_EQ(lines[i + 2], "  <ScoreData>");
            }
        }
        // Adds 1 for a line that is exactly one blank, anywhere in the text.
        separators += lines[i] == " ";
    }
    EXPECT_EQ(closes, 2);   // the marker entry writes nothing
    EXPECT_EQ(separators, 1);
}

// The text form loses the marker, so three entries become two and "Lead sheet" moves from index 2
// to index 1.
TEST(Arrangements, TextListReadsBack)
{
    auto sample = SampleList();
    TRegisterCollection &list = *sample;
    const std::vector<std::string> lines = ListText(list);
    TRegisterCollection back;
    int index = 0;
    back.ReadText(lines, index);
    // Reading starts on the opening tag and leaves the index on the closing tag, not behind it.
    EXPECT_EQ(index, int(lines.size()) - 1);
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.Entry(0)->Name, "Arrange");
    EXPECT_EQ(back.Entry(1)->Name, "Lead sheet");
    EXPECT_EQ(back.Entry(1)->RegTyp, rkScore);
    ASSERT_NE(back.Entry(1)->Score, nullptr);
    EXPECT_EQ(back.Entry(1)->Score->PrintSection->Ti1, "Lead");
    EXPECT_TRUE(back.TrackShown(3));
    EXPECT_TRUE(back.TrackShown(2));
}

TEST(Arrangements, TextEntryDefaultsSkipsEmptyLinesAndReadsToTheEnd)
{
    // No name line, an empty line, a malformed kind and no closing tag.
    auto score = ScoreOf({4}, "Solo");
    // The missing name becomes "Arrange" and the kind "abc" becomes 0. Without a closing tag the
    // index ends on the last line instead of running past it.
    std::vector<std::string> lines{" <ArrangeList>", "  <ScoreData>", "", "   RegTyp=abc"};
    score->WriteText(lines, "   ");
    TRegisterCollection list;
    int index = 0;
    list.ReadText(lines, index);
    EXPECT_EQ(index, int(lines.size()) - 1);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Entry(0)->Name, "Arrange");
    EXPECT_EQ(list.Entry(0)->RegTyp, 0);
    ASSERT_NE(list.Entry(0)->Score, nullptr);
    EXPECT_EQ(list.Entry(0)->Score->PrintSection->Ti1, "Solo");
    EXPECT_FALSE(list.TrackShown(4));   // kind 0: not a score arrangement
}

// Indexes 5 and -1 are out of range and index 1 is the marker, so these three leave the list
// alone; index 2 is a score and goes.
TEST(Arrangements, DeleteArrangement)
{
    struct Case {
        int index;
        bool result;
        int countAfter;
    };
    for (const Case &c : {Case{5, false, 3}, Case{-1, false, 3}, Case{1, false, 3}, Case{2, true, 2}}) {
        // A new list for each case, as a successful delete would shift the entries for the next
        // one.
        auto sample = SampleList();
        TRegisterCollection &list = *sample;
        EXPECT_EQ(list.DeleteArrangement(c.index), c.result) << c.index;
        EXPECT_EQ(list.Count(), c.countAfter) << c.index;
    }
    // A score arrangement without score data is removed; the result is false.
    TRegisterCollection list;
    list.Add(std::make_unique<TRegisterObject>("Empty", nullptr, rkScore));
    // The result does not tell whether an entry was removed: here it is false although the count
    // falls to 0.
    EXPECT_FALSE(list.DeleteArrangement(0));
    EXPECT_EQ(list.Count(), 0);
}

TEST(Arrangements, TrackShownLooksAtEveryScoreArrangement)
{
    auto sample = SampleList();
    TRegisterCollection &list = *sample;
    struct Case {
        int32_t track;
        bool shown;
    };
    for (const Case &c : {Case{1, true}, Case{3, true}, Case{2, true}, Case{4, false}, Case{0, false}})
        EXPECT_EQ(list.TrackShown(c.track), c.shown) << c.track;
    // Track 2 is printed in this entry alone, so it is no longer shown once the entry is gone.
    list.DeleteArrangement(2);
    EXPECT_FALSE(list.TrackShown(2));
}

TEST(Arrangements, ScaleTicksReachesEveryScore)
{
    auto sample = SampleList();
    sample->ScaleTicks(2.0);
    // Skips entry 1, whose score is null. The texts of both scores move from tick 480 to 480 * 2 =
    // 960.
    for (int entry : {0, 2}) {
        const TPrintTrackList &tracks = *sample->Entry(entry)->Score->PrintSection->PrintTrackList;
        for (int k = 0; k < tracks.Count(); ++k)
            EXPECT_EQ(tracks.Track(k)->FreeTrackTextList->Entry(0)->Tick, 960) << entry << " " << k;
    }
}
