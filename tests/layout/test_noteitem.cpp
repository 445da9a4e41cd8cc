/*
 * Checks how a bar keeps its notes sorted and walks them with a cursor, and how a note item works
 * out what to display. An item takes its values from the attributes of the note-on it points to:
 * Source is set first, CacheAttributes then picks the attributes for one part, and the getters
 * read what was cached. Without a usable attribute they fall back to the item's own values. The
 * item's flags can still suppress a cached sign, grace note or slur, because a tied note is split
 * into several pieces.
 */
#include "layout/noteitem.h"
#include "song/events/attributekinds.h"
#include "song/events/attributes.h"
#include "song/events/midimsg.h"
#include "song/events/slurs.h"

#include <gtest/gtest.h>

namespace {

std::unique_ptr<TNoteItem> Note(uint8_t key, int32_t tick, int32_t endTick, uint8_t valueCode = 8)
{
    return std::make_unique<TNoteItem>(key, tick, tick, endTick, valueCode, nfNoteStart, 0, 0);
}

// A note-on whose attribute list holds a general note attribute and one for part 2.
std::unique_ptr<TMidiMsg> NoteOnWithAttributes()
{
    auto msg = std::make_unique<TMidiMsg>(0x90, 60, 100, 0, nullptr);
    TAttributeList &list = msg->EnsureAttributes();
    // The constructor argument is the part, with 0 for general. Only the general attribute sets
    // Vor, ShowSign and InClamp, which lets the tests see which of the two was picked.
    auto general = std::make_unique<TNotenAttribut>(0);
    general->Header = 5;
    general->Vor = 3;
    general->ShowSign = 1;
    general->InClamp = true;
    list.Append(std::move(general));
    auto own = std::make_unique<TNotenAttribut>(2);
    own->Header = 7;
    list.Append(std::move(own));
    list.Append(std::make_unique<TNotenArtikulationAttribut>(0, 4));
    list.Append(std::make_unique<TBogenAttribut>(akBogen, 0));
    return msg;
}

}  // namespace

TEST(BarNoteObject, ItemsAreOrderedByTickThenByDescendingKey)
{
    TBarNoteObject bar(0, 384);
    bar.AddItem(Note(60, 96, 191));
    bar.AddItem(Note(60, 0, 95));
    bar.AddItem(Note(64, 0, 95));
    bar.AddItem(Note(62, 0, 95));
    ASSERT_EQ(bar.Count(), 4);
    EXPECT_EQ(bar.NoteItem(0)->Key, 64);
    EXPECT_EQ(bar.NoteItem(1)->Key, 62);
    EXPECT_EQ(bar.NoteItem(2)->Key, 60);
    EXPECT_EQ(bar.NoteItem(3)->Tick, 96);
    EXPECT_EQ(bar.NoteItem(0)->Step, 64);   // the step starts as the key
}

TEST(BarNoteObject, AnEmptyBarHasNoCurrentItem)
{
    TBarNoteObject bar(0, 384);
    EXPECT_EQ(bar.First(), nullptr);
    EXPECT_EQ(bar.Index(), -1);
    EXPECT_EQ(bar.CurrentLength(), 0);
    // 8 is the value code reported when there is no current item, and CurrentLength is then 0.
    EXPECT_EQ(bar.CurrentValueCode(), 8);
}

TEST(BarNoteObject, TheCursorWalksTheItemsAndDropsItsIndexAtTheEnd)
{
    TBarNoteObject bar(96, 480);
    bar.AddItem(Note(60, 0, 95, 8));      // lies before the bar start
    bar.AddItem(Note(62, 96, 143, 13));
    bar.AddItem(Note(64, 144, 191, 13));
    ASSERT_NE(bar.First(), nullptr);
    // First skips the item at tick 0 because the bar starts at 96, so the cursor begins at index
    // 1.
    EXPECT_EQ(bar.Index(), 1);
    // End ticks are inclusive, so the length is 143 - 96 = 47, one less than the distance to the
    // next note.
    EXPECT_EQ(bar.CurrentLength(), 47);
    EXPECT_EQ(bar.CurrentValueCode(), 13);
    EXPECT_EQ(bar.Next()->Key, 64);
    // Running off the end sets the index to -1 but leaves Current on the last item.
    // CurrentValueCode follows the index and returns 8 again, not the 13 of that item.
    EXPECT_EQ(bar.Next(), nullptr);
    EXPECT_EQ(bar.Index(), -1);
    EXPECT_EQ(bar.Current->Key, 64);
    EXPECT_EQ(bar.CurrentValueCode(), 8);
    // Three items allow the indices 0 to 2. SetIndex accepts 0 although that item lies before the
    // bar start, which First would skip.
    EXPECT_FALSE(bar.SetIndex(3));
    EXPECT_TRUE(bar.SetIndex(0));
    EXPECT_EQ(bar.CurrentItem()->Key, 60);
}

TEST(NoteItem, WithoutAttributesTheItemsOwnValuesApply)
{
    TNoteItem item(60, 0, 0, 95, 8, nfNoteStart, 0, 4);
    item.CacheAttributes(1);
    EXPECT_EQ(item.GetHeader(), 4);
    EXPECT_EQ(item.GetShowSign(), 0);
    EXPECT_EQ(item.GetInClamp(), 0);
    EXPECT_EQ(item.GetVor(), 0);
    EXPECT_FALSE(item.HasOpenSlur());
}

TEST(NoteItem, CachesThePartsOwnAttributeOrTheGeneralOne)
{
    auto msg = NoteOnWithAttributes();
    TNoteItem item(60, 0, 0, 95, 8, nfNoteStart, 0, 4);
    item.Source = msg.get();
    item.CacheAttributes(2);
    EXPECT_EQ(item.GetHeader(), 7);
    // The part's own attribute replaces the general one as a whole: InClamp is 0 here although the
    // general attribute sets it, so the fields are not merged.
    EXPECT_EQ(item.GetInClamp(), 0);
    item.CacheAttributes(1);
    EXPECT_EQ(item.GetHeader(), 5);
    EXPECT_EQ(item.GetInClamp(), 1);
    EXPECT_EQ(item.GetArticulation(), 4);
    EXPECT_TRUE(item.HasOpenSlur());
    EXPECT_EQ(item.BowAttr13, nullptr);
    item.Source = nullptr;
    // Caching again without a source has to clear the pointers left from the previous call, or the
    // item would go on showing attributes of a note-on it no longer has.
    item.CacheAttributes(1);
    EXPECT_EQ(item.NoteAttr, nullptr);
    EXPECT_EQ(item.BowAttr, nullptr);
}

TEST(NoteItem, AHeaderOfZeroFallsBackToTheHeadMode)
{
    auto msg = NoteOnWithAttributes();
    TNoteItem item(60, 0, 0, 95, 8, nfNoteStart, 0, HeadHidden);
    item.Source = msg.get();
    item.CacheAttributes(1);
    // Changed after caching because the getter reads through NoteAttr. A header of 0 counts as not
    // set, so the head mode given to the constructor applies.
    item.NoteAttr->Header = 0;
    EXPECT_EQ(item.GetHeader(), HeadHidden);
}

TEST(NoteItem, FlagsOfTiedPiecesHideSignsGraceNotesAndSlurs)
{
    auto msg = NoteOnWithAttributes();
    // Each row gives flags and a stored Vor, then what the getters should return. A continuation
    // or a piece tied from the previous one hides the sign, but only the latter hides the open
    // slur. Vor 3 disappears when the note is tied onward, while 5 disappears on pieces that are
    // not the start of the note. A carried-over piece hides 5 but keeps 20.
    const struct {
        uint16_t flags;
        uint8_t vor;
        uint8_t showSign;
        uint8_t vorShown;
        bool openSlur;
    } cases[] = {
        {nfNoteStart, 3, 1, 3, true},
        {nfNoteStart | nfTiedToNext, 3, 1, 0, true},           // after-sign needs the last piece
        {nfNoteStart | nfContinuation, 3, 0, 3, true},
        {nfNoteStart | nfTiedFromPrevious, 3, 0, 3, false},
        {nfNoteStart, 5, 1, 5, true},
        {nfNoteStart | nfTiedToNext, 5, 1, 5, true},
        {nfNoteStart | nfContinuation, 5, 0, 0, true},
        {nfNoteStart | nfTiedFromPrevious, 5, 0, 0, false},
        {nfNoteStart | nfLastPiece, 5, 1, 0, true},
        {nfNoteStart | nfCarriedOver, 5, 1, 0, true},
        {nfNoteStart | nfCarriedOver, 20, 1, 20, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags << " vor " << int(c.vor));
        TNoteItem item(60, 0, 0, 95, 8, c.flags, 0, 0);
        item.Source = msg.get();
        item.CacheAttributes(1);
        // Overrides the 3 of the general attribute. It has to follow CacheAttributes, which
        // chooses the attribute NoteAttr points to.
        item.NoteAttr->Vor = c.vor;
        EXPECT_EQ(item.GetShowSign(), c.showSign);
        EXPECT_EQ(item.GetVor(), c.vorShown);
        EXPECT_EQ(item.HasOpenSlur(), c.openSlur);
    }
}
