#include "foundation/errors.h"
#include "instrtestutil.h"
#include "foundation/textfile.h"
#include "song/instruments/metalib.h"

#include <gtest/gtest.h>

namespace {

std::vector<std::string> Labels(const TMetaEvent &event)
{
    std::vector<std::string> labels;
    for (int i = 0; i < event.Elements.Count(); ++i)
        labels.push_back(event.Elements.Element(i)->Name);
    return labels;
}

std::unique_ptr<TMetaEvent> EventWithData(int dataBytes)
{
    std::string templ = TMetaEvent::NewTemplate;
    for (int i = 0; i < dataBytes; ++i)
        templ += "0" + std::to_string(i + 1) + "[Data]";
    return TMetaEvent::Create("Event", 0, templ);
}

} // namespace

TEST(MetaEvent, NewTemplateGivesStatusTypeAndLengthElements)
{
    auto event = TMetaEvent::Create("Marker", 6, TMetaEvent::NewTemplate);
    EXPECT_EQ(Labels(*event), (std::vector<std::string>{"MetaEvent", "Element Type", "Length"}));
    EXPECT_EQ(event->HexText, "FF 00 00");
    EXPECT_EQ(event->Template, "");
    EXPECT_EQ(event->MetaType, 6);
}

TEST(MetaEvent, TextAfterTheLastBracketStaysInTheTemplate)
{
    auto event = TMetaEvent::Create("x", 1, "FF[a]1FF[b]rest");
    ASSERT_EQ(event->Elements.Count(), 2);
    EXPECT_EQ(event->Elements.Element(1)->Value, 0xFF);   // only the low 8 bits
    EXPECT_EQ(event->Template, "rest");
    EXPECT_EQ(event->RebuildTemplate(), "FF[a]FF[b]");
}

TEST(MetaEvent, SetMetaTypeChangesElementOneButNotTheHexText)
{
    auto event = TMetaEvent::Create("Text", 0, TMetaEvent::NewTemplate);
    event->SetMetaType(5);
    EXPECT_EQ(event->MetaType, 5);
    EXPECT_EQ(event->Elements.Element(1)->Value, 5);
    EXPECT_EQ(event->Elements.Element(1)->Range, 5);
    EXPECT_EQ(event->HexText, "FF 00 00");

    auto shortEvent = TMetaEvent::Create("Short", 0, "FF[a]");
    shortEvent->SetMetaType(5);
    EXPECT_EQ(shortEvent->MetaType, 0);
}

TEST(MetaEvent, DeleteElementKeepsTheHeaderElements)
{
    struct Case {
        int dataBytes, index, result, countAfter;
    };
    const Case cases[] = {
        {1, 3, 2, 3},    // the only data byte: the one before is selected
        {2, 3, 3, 4},    // not the last: the same index
        {0, 3, -1, 3},   // fewer than four elements
        {2, 2, 2, 5},    // header elements stay
        {2, 9, -1, 5},   // outside the list
    };
    for (const Case &c : cases) {
        auto event = EventWithData(c.dataBytes);
        EXPECT_EQ(event->DeleteElement(c.index), c.result) << c.dataBytes << " " << c.index;
        EXPECT_EQ(event->Elements.Count(), c.countAfter);
    }
}

TEST(MetaEvent, InsertElementGoesBehindTheLengthAtTheEarliest)
{
    auto event = EventWithData(2);
    auto element = std::make_unique<TExtendetInfo>();
    element->Name = "New";
    EXPECT_EQ(event->InsertElement(0, element), 3);
    EXPECT_EQ(event->Elements.Element(3)->Name, "New");
    EXPECT_EQ(element, nullptr);

    auto beyond = std::make_unique<TExtendetInfo>();
    const int position = event->InsertElement(40, beyond);
    EXPECT_EQ(position, event->Elements.Count() - 1);

    TMetaEvent empty;
    auto kept = std::make_unique<TExtendetInfo>();
    EXPECT_EQ(empty.InsertElement(3, kept), -1);
    EXPECT_NE(kept, nullptr);
}

TEST(MetaEvent, CopyKeepsNamesAndValuesOnly)
{
    auto event = EventWithData(1);
    event->Elements.Element(3)->Range = 5;
    event->Elements.Element(3)->IsHex = false;
    auto copy = TMetaEvent::CreateCopy(*event);
    EXPECT_EQ(Labels(*copy), Labels(*event));
    EXPECT_EQ(copy->Elements.Element(3)->Value, 1);
    EXPECT_EQ(copy->Elements.Element(3)->Range, 1);
    EXPECT_TRUE(copy->Elements.Element(3)->IsHex);
    EXPECT_EQ(copy->HexText, "");
}

TEST(ExtendetInfo, DefaultElementIsWrittenAsTwoLines)
{
    std::vector<std::string> lines;
    TExtendetInfo().WriteText(lines, "  ");
    EXPECT_EQ(lines, (std::vector<std::string>{"  <ExtInfo>", "  </ExtInfo>"}));
}

TEST(ExtendetInfo, TextFormRoundTripsEveryField)
{
    TExtendetInfoList list;
    auto e = std::make_unique<TExtendetInfo>();
    e->Name = "Device Id";
    e->Value = 0x10;
    e->Range = 5;
    e->IsHex = false;
    list.Append(std::move(e));
    list.Append(std::make_unique<TExtendetInfo>());
    std::vector<std::string> lines;
    list.WriteText(lines, "");
    ASSERT_EQ(lines.front(), "<ExtInfoList>");

    TExtendetInfoList read;
    int index = 0;
    read.ReadText(lines, index, "</ExtInfoList>");
    EXPECT_EQ(index, int(lines.size()) - 1);
    ASSERT_EQ(read.Count(), 2);
    EXPECT_EQ(read.Element(0)->Name, "Device Id");
    EXPECT_EQ(read.Element(0)->Value, 0x10);
    EXPECT_EQ(read.Element(0)->Range, 5);
    EXPECT_FALSE(read.Element(0)->IsHex);
    EXPECT_EQ(read.Element(1)->Name, "Info");
}

TEST(ExtendetInfo, ValueAboveAByteIsARangeError)
{
    const std::vector<std::string> lines{"<ExtInfo>", " Value=300", "</ExtInfo>"};
    EXPECT_THROW(TExtendetInfo::CreateFromText(lines, 0), ERangeError);
}

TEST(ExtendetInfo, UnclosedElementEndsAtTheNextElement)
{
    const std::vector<std::string> lines{"<ExtInfoList>", " <ExtInfo>", "  Value=1", " <ExtInfo>", "  Value=2",
                                         " </ExtInfo>", "</ExtInfoList>"};
    TExtendetInfoList list;
    int index = 0;
    list.ReadText(lines, index, "</ExtInfoList>");
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Element(0)->Value, 1);
    EXPECT_EQ(list.Element(1)->Value, 2);
}

TEST(ExtendetInfo, BinaryFormRoundTripsInBothStringLayouts)
{
    InstrStateGuard guard;
    for (int16_t format : {int16_t(4), int16_t(2)}) {
        TFileFormat layout = TFileFormat::Of(format);
        layout.Versions[18] = format == 2 ? 0 : 2;
        TExtendetInfoList list;
        auto e = std::make_unique<TExtendetInfo>();
        e->Name = "Checksum";
        e->Value = 0x7F;
        e->IsHex = false;
        list.Append(std::move(e));
        const auto bytes = WriteBytes([&](ValueWriter &w) { list.WriteTo(w); }, layout);
        auto read = ReadBytes<std::unique_ptr<TExtendetInfoList>>(
            bytes, [](ValueReader &r) { return TExtendetInfoList::CreateFromReader(r); }, layout);
        ASSERT_EQ(read->Count(), 1) << format;
        EXPECT_EQ(read->Element(0)->Name, "Checksum");
        EXPECT_EQ(read->Element(0)->Value, 0x7F);
        EXPECT_FALSE(read->Element(0)->IsHex);
    }
}

TEST(ExtendetInfo, ChoicesSetFlagAndRange)
{
    TExtendetInfo e;
    e.ApplyChoice(1);
    EXPECT_FALSE(e.IsHex);
    e.ApplyChoice(3);
    EXPECT_EQ(e.Range, 5);
    e.ApplyChoice(7);
    e.ApplyChoice(0);
    e.ApplyChoice(2);
    EXPECT_TRUE(e.IsHex);
    EXPECT_EQ(e.Range, 1);
}

class MetaLibraryFile : public ::testing::Test {
protected:
    std::string Path() const { return dir.filePath("Metas.ini").toStdString(); }
    void Write(const std::vector<std::string> &lines) { WriteTextLines(Path(), lines); }
    QTemporaryDir dir;
};

TEST_F(MetaLibraryFile, LoadsTemplatesAndLimitsTheType)
{
    Write({"Tempo=81,FF[MetaEvent]51[Type]03[Length]07[a]A1[b]20[c]", "", "Big=200,FF[MetaEvent]7F[Type]00[Length]",
           "Negative=-4,FF[a]"});
    TMetaLibrary library(Path());
    ASSERT_EQ(library.Count(), 3);
    EXPECT_EQ(library.Event(0)->Name, "Tempo");
    EXPECT_EQ(library.Event(0)->MetaType, 81);
    EXPECT_EQ(library.Event(0)->HexText, "FF 51 03 07 A1 20");
    EXPECT_EQ(library.Event(1)->MetaType, 127);
    EXPECT_EQ(library.Event(2)->MetaType, 0);
    EXPECT_EQ(library.SkippedLines, 0);
}

TEST_F(MetaLibraryFile, DamagedLinesAreSkippedAndCounted)
{
    Write({"NoType=,FF[a]", "NoComma=5", "BadHex=1,ZZ[a]", "EmptyHex=1,[a]", "Good=1,FF[a]", "no equals at all"});
    TMetaLibrary library(Path());
    ASSERT_EQ(library.Count(), 1);
    EXPECT_EQ(library.Event(0)->Name, "Good");
    EXPECT_EQ(library.SkippedLines, 5);
}

TEST_F(MetaLibraryFile, MissingFileGivesAnEmptyLibraryAndSavingCreatesIt)
{
    TMetaLibrary library(Path());
    EXPECT_EQ(library.Count(), 0);
    library.Events.Add(TMetaEvent::Create("Marker", 6, "FF[MetaEvent]06[Type]01[Length]41[Char]"));
    library.Save();
    ASSERT_TRUE(TextFileExists(Path()));
    EXPECT_EQ(ReadTextLines(Path()), (std::vector<std::string>{"Marker=6,FF[MetaEvent]06[Type]01[Length]41[Char]"}));

    TMetaLibrary reread(Path());
    ASSERT_EQ(reread.Count(), 1);
    EXPECT_EQ(reread.Event(0)->HexText, "FF 06 01 41");
}

TEST_F(MetaLibraryFile, CopyKeepsFileNameAndEvents)
{
    Write({"A=1,FF[x]01[y]", "B=2,FF[x]02[y]"});
    TMetaLibrary library(Path());
    auto copy = TMetaLibrary::CreateCopy(library);
    EXPECT_EQ(copy->FileName, Path());
    ASSERT_EQ(copy->Count(), 2);
    EXPECT_EQ(copy->Event(1)->Name, "B");
    EXPECT_EQ(copy->Event(1)->Elements.Element(1)->Value, 2);
}
