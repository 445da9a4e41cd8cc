/*
 * Checks how header and footer strings with & codes become a two-level list and how that list is
 * read back in order. ParseHeaderFooterCodes returns true and fills the list, or returns false and
 * leaves the pointer null. Walk calls Next until it returns false and writes each element as code,
 * value and text, so a whole parse is compared as a few strings. The last test fills a record
 * through InitStringCtrlRec, without a parse.
 */
#include "layout/headercodes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The walk of the parsed list as "code:value:text" items, sub-elements after ">".
std::vector<std::string> Walk(TStringCtrlList &list)
{
    std::vector<std::string> items;
    TStringCTRLObject *element = nullptr;
    while (list.Next(element)) {
        // CurrentIndex belongs to the element Next has just returned, so it must be read after the
        // call; zero or more marks a sub-element.
        const bool sub = list.CurrentIndex >= 0;
        items.push_back(std::string(sub ? ">" : "") + std::to_string(element->Code) + ":" +
                        std::to_string(element->Value) + ":" + element->Text);
    }
    return items;
}

}  // namespace

TEST(HeaderCodes, TextsParseIntoPositionedElements)
{
    struct Case {
        std::string text;
        std::vector<std::string> walk;   // empty: no list
    };
    // A position code such as &ct opens an element, and the size and text codes after it become
    // its sub-elements. Without a position code before them they stand on the top level, as 16 and
    // 17 do for "Page &pn". An & before a space stays text, and a number too large stops at
    // 2147483647.
    const Case cases[] = {
        {"&ct&fs40&tMy Song", {"2:0:", ">11:40:", ">17:0:My Song"}},
        {"&ctMy Song", {}},
        {"Page &pn", {"17:0:Page ", "16:0:"}},
        {"Rock & Roll&rb", {"17:0:Rock & Roll", "8:0:"}},
        {"&pn1", {"16:1:"}},
        {"&fs-4", {"11:-4:"}},
        {"&fb&fi", {"12:0:", "13:0:"}},
        {"&lrt&mx12&my-3&rlb&t x", {"4:0:", ">14:12:", ">15:-3:", "10:0:", ">17:0: x"}},
        {"&lb&t A&cb&t B&rb&t C", {"6:0:", ">17:0: A", "7:0:", ">17:0: B", "8:0:", ">17:0: C"}},
        {"Footer", {}},
        {"", {}},
        {"&", {}},
        {"&xyz", {}},
        {"&fs1.5", {"11:1:"}},       // a decimal part is cut off
        {"&pn-", {"16:0:"}},
        {"&fs99999999999", {"11:2147483647:"}},
    };
    for (const Case &c : cases) {
        std::unique_ptr<TStringCtrlList> list;
        const bool parsed = ParseHeaderFooterCodes(c.text, list);
        EXPECT_EQ(parsed, !c.walk.empty()) << c.text;
        if (!parsed) {
            EXPECT_EQ(list, nullptr) << c.text;
            continue;
        }
        EXPECT_EQ(list->CurrentElement, nullptr);
        EXPECT_EQ(Walk(*list), c.walk) << c.text;
    }
}

TEST(HeaderCodes, TheWalkEndsAndStartsAgain)
{
    std::unique_ptr<TStringCtrlList> list;
    ASSERT_TRUE(ParseHeaderFooterCodes("&lt&tA", list));
    TStringCTRLObject *element = nullptr;
    EXPECT_TRUE(list->Next(element));
    EXPECT_EQ(element->Code, hfLeftTop);
    EXPECT_TRUE(list->Next(element));
    EXPECT_EQ(element->Text, "A");
    EXPECT_FALSE(list->Next(element));
    // The call that returned false also reset the walk, so the next one delivers the first element
    // again.
    EXPECT_TRUE(list->Next(element));
    EXPECT_EQ(element->Code, hfLeftTop);
    TStringCtrlList empty;
    EXPECT_FALSE(empty.Next(element));
}

TEST(HeaderCodes, TheRecordTakesItsValues)
{
    TStringCtrlRec record;
    // Filled beforehand to show that the call clears this field, which has no argument of its own.
    record.SecondText = "old";
    InitStringCtrlRec("Arial", 72, uint8_t(1), true, 0, 10, 20, record);
    EXPECT_EQ(record.FontName, "Arial");
    EXPECT_EQ(record.FontHeight, 72);
    EXPECT_EQ(record.FontStyle, uint8_t(1));
    EXPECT_TRUE(record.Top);
    EXPECT_EQ(record.X, 10);
    EXPECT_EQ(record.Y, 20);
    EXPECT_EQ(record.SecondText, "");
}
