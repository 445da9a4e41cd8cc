// Text entries read in an older binary layout are written in the current
// one: what was written reads back to the same bytes, whatever the text
// holds (a U+FEFF at its start, code-page bytes, a suffix code, zero bytes).
#include "foundation/codepage.h"
#include "foundation/errors.h"
#include "foundation/stream.h"
#include "foundation/valuestream.h"
#include "foundation/woxlist.h"
#include "song/events/counters.h"

#include "binarytestutil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

// The layout of the entry's fields: the entry's level (0 tick and text, 1
// also Pos, 2 all) and whether texts are tagged strings or length-word ones.
TFileFormat Layout(int level, bool tagged, int intWidth)
{
    TFileFormat format = TFileFormat::Of(intWidth == 2 ? 2 : 5);
    format.Versions[17] = uint8_t(level);
    format.Versions[18] = tagged ? 1 : 0;
    format.IntWidth = int16_t(intWidth);
    format.HeaderType = intWidth == 2 ? 2 : 5;
    return format;
}

// An entry's record as a writer of that layout made it; a tagged text is
// given as the string value's bytes (UTF-8 here).
std::vector<uint8_t> OldRecord(const TFileFormat &layout, int32_t tick, const std::string &text, int32_t pos)
{
    return BytesWrittenBy([&](ValueWriter &w) {
        w.WriteWord(TStrCounter::RecordTag);
        w.WriteInt32Raw(tick);
        if (layout.Versions[18] >= 1) {
            w.WriteByte(vaUTF8String);
            w.WriteInt32Raw(int32_t(text.size()));
            w.Write(text.data(), text.size());
        } else {
            WriteOldString(w, text);
        }
        if (layout.Versions[17] >= 1) {
            const uint8_t b[4] = {uint8_t(pos), uint8_t(pos >> 8), uint8_t(pos >> 16), uint8_t(pos >> 24)};
            w.Write(b, size_t(layout.IntWidth));
        }
        if (layout.Versions[17] >= 2) {
            w.Write("\0\0\0\0", size_t(layout.IntWidth));
            w.WriteByte(1);
            w.WriteWord(0);
        }
    }, layout);
}

std::vector<uint8_t> ReproBytes()
{
    QFile file(QDir::cleanPath(
        QStringLiteral(SONAVIA_TEST_DATA "/../../../fuzz/corpus/fuzz_songevents/regress-text-event-leading-bom.bin")));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray data = file.readAll();
    return {data.begin(), data.end()};
}

// Read in the layout, written, read and written again: the two writes agree
// and the second reading has the first one's text.
void ExpectStableRewrite(const std::vector<uint8_t> &record, const TFileFormat &layout)
{
    std::unique_ptr<TStrCounter> first;
    try {
        first = ReadFromBytes<TStrCounter>(record, nullptr, layout);
    } catch (const SonaviaError &error) {
        FAIL() << error.what();
    }
    const std::vector<uint8_t> written = Bytes(*first);
    bool atEnd = false;
    const auto second = ReadFromBytes<TStrCounter>(written, &atEnd);
    EXPECT_TRUE(atEnd);
    EXPECT_EQ(second->Text, first->Text);
    EXPECT_EQ(second->SuffixCode, first->SuffixCode);
    EXPECT_EQ(second->Pos, first->Pos);
    EXPECT_EQ(Bytes(*second), written);
}

}  // namespace

TEST(EventRecordForms, TextEntriesOfEveryLayoutWriteTheSameBytesWhenReadBack)
{
    const std::string bom = "\xEF\xBB\xBF";
    struct Case {
        const char *name;
        std::string text;   // UTF-8 for the tagged layouts, code-page bytes for the old one
    };
    const Case cases[] = {
        {"plain", "Verse 1"},
        {"a U+FEFF at the start", bom + "Intro"},
        {"two U+FEFF at the start", bom + bom + "=\0\0x"},
        {"a U+FEFF inside", "In" + bom + "tro"},
        {"a U+FEFF alone", bom},
        {"non-Latin characters", "\xE6\x98\xA5 \xCE\xB1"},
        {"bytes that are no UTF-8", "\xF7\xFF\xDC\xDD\xAB x"},
        {"a suffix code", "Em@\x03"},
        {"an at sign before the end", "a@b@c"},
        {"zero bytes", std::string("a\0b\0", 4)},
    };
    for (const int level : {0, 1, 2})
        for (const bool tagged : {true, false})
            for (const int intWidth : {2, 4})
                for (const Case &c : cases) {
                    SCOPED_TRACE(std::string(c.name) + ", level " + std::to_string(level) +
                                 (tagged ? ", tagged" : ", old strings") + ", " + std::to_string(intWidth) +
                                 "-byte integers");
                    const TFileFormat layout = Layout(level, tagged, intWidth);
                    ExpectStableRewrite(OldRecord(layout, 63968, c.text, -3), layout);
                }
}

// The record a fuzzer found: level 1, a UTF-8 text starting with two U+FEFF.
TEST(EventRecordForms, TheFuzzersLeadingByteOrderMarkRecordWritesTheSameBytesWhenReadBack)
{
    const std::vector<uint8_t> seed = ReproBytes();
    ASSERT_GT(seed.size(), 3u);
    ASSERT_EQ(seed[0] % 10, 3) << "a text entry";
    const uint8_t levels = seed[1];
    TFileFormat layout = Layout((levels >> 2) & 3, (levels >> 4) & 1, seed[2] & 1 ? 2 : 4);
    ExpectStableRewrite(std::vector<uint8_t>(seed.begin() + 3, seed.end()), layout);
    const auto entry = ReadFromBytes<TStrCounter>(std::vector<uint8_t>(seed.begin() + 3, seed.end()), nullptr, layout);
    EXPECT_EQ(CodePageToUtf8(entry->Text).rfind("\xEF\xBB\xBF\xEF\xBB\xBF=", 0), 0u)
        << "both U+FEFF are characters of the text";
}
