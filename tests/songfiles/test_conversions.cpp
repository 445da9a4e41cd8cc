// The conversions of old score data, the layout variants of header type 4,
// and the songs behind left-over work files.
#include "layout/scoredata.h"
#include "songfiles/fixturesong.h"

#include "document/files/songfile.h"
#include "document/song.h"
#include "foundation/stream.h"
#include "foundation/valuestream.h"
#include "foundation/woxlist.h"
#include "layout/printsection.h"
#include "song/events/inlinecodes.h"

#include <gtest/gtest.h>

namespace {

// Arrangements count from 0, while the track goes by its number. The entry must have a score that
// prints this track, because the whole chain is followed unchecked.
TPrintTrackObject &PrintTrackOf(TTapeSong &song, int arrangement, int trackNr)
{
    return *song.ArrangeList.Entry(arrangement)->Score->PrintSection->PrintTrackList->FindTrack(trackNr);
}

TEST(OldScoreData, RepeatSymbolsBecomeTextsOfThePrintTrack)
{
    auto song = BuildFixtureSong("old.tsn");
    TPart &part = *song->Track(2)->Parts->Part(0);
    // The code 'k' must turn into the text "Fine", keeping the tick 96, the position 12 and the
    // offset 3.
    part.Symbols->AddSymbol(96, 12, 0, 'k', 0, 10, 3, 0, nullptr);
    part.OldTexts = std::make_unique<TStrCounterColl>();
    part.OldTexts->AddText(48, 0, "free", false);
    TPrintTrackObject &printTrack = PrintTrackOf(*song, 0, 2);
    // This symbol is on the print track from the start: 'f' becomes "D.C. al Fine" there, without
    // a move.
    printTrack.TrackGraficList->AddSymbol(384, 20, 0, 'f', 0, 10, 4, 0, nullptr);
    printTrack.TrackGraficList->AddSymbol(400, 20, 0, '?', 0, 10, 4, 0, nullptr);

    ConvertOldRepeatSymbols(*song);

    const TStrCounterColl &texts = *printTrack.FreeTrackTextList;
    // The texts come from three places, the part's old texts, its symbols and the print track's
    // symbols, and must end up in tick order: 48, 96, 384.
    ASSERT_EQ(texts.Count(), 3);
    TFontCode code;
    EXPECT_EQ(texts.Entry(0)->Tick, 48);
    EXPECT_EQ(texts.Entry(0)->GetText(), "free");
    // The converted text carries its font inside a code. It must parse before the checks below, as
    // they read the fields filled in here.
    ASSERT_TRUE(ParseFontCode(texts.Entry(1)->GetText(), code));
    EXPECT_EQ(texts.Entry(1)->Tick, 96);
    EXPECT_EQ(code.Before, "Fine");
    EXPECT_EQ(code.FontIndex, 2);
    EXPECT_TRUE(code.Italic);
    EXPECT_EQ(code.Size, 6);
    EXPECT_EQ(code.After, "Times New Roman");
    EXPECT_EQ(texts.Entry(1)->Pos, 12);
    EXPECT_EQ(texts.Entry(1)->xDelta, 3);
    ASSERT_TRUE(ParseFontCode(texts.Entry(2)->GetText(), code));
    EXPECT_EQ(texts.Entry(2)->Tick, 384);
    EXPECT_EQ(code.Before, "D.C. al Fine");

    // "?" is a part-symbol code only: on the print track it stays a symbol;
    // the part's other symbol moves to the print track at its song tick.
    const TGraficCollection &symbols = *printTrack.TrackGraficList;
    ASSERT_EQ(symbols.Count(), 2);
    EXPECT_EQ(symbols.Entry(0)->Char, 'p');
    EXPECT_EQ(symbols.Entry(1)->Char, '?');
    // The part's lists are emptied, so nothing is held twice and a second conversion would find
    // nothing there to move.
    EXPECT_EQ(part.Symbols->Count(), 0);
    EXPECT_EQ(part.OldTexts->Count(), 0);
}

TEST(OldScoreData, VoicesOfTwoStaffTracksMoveUpByThree)
{
    auto song = BuildFixtureSong("old.tsn");
    TPrintTrackObject &printTrack = PrintTrackOf(*song, 1, 2);
    printTrack.KeyType = 1;
    TMidiMsg &note = *song->Track(2)->Parts->Part(0)->Notes->Counter(0)->Msgs.Msg(0);
    // A note has a voice for each arrangement. Voice 2 is set for arrangement 1 only and must
    // become 2 + 3 = 5 there.
    note.SetVoice(1, 2, true);
    ConvertOldVoices(*song);
    EXPECT_EQ(printTrack.Voices, 1);
    EXPECT_EQ(note.GetVoice(1), 5);
    EXPECT_EQ(note.GetVoice(0), 1) << "arrangement 0 prints the track on another staff";
}

// The fixture's binary form with the record layout of the header's table
// changed; extra bytes are appended after the record.
std::string BinaryWithLayout(uint8_t layout, int extraBytes, int32_t masterDelta)
{
    auto song = BuildFixtureSong("layout.tsn");
    song->SwingType = 1;
    song->MasterDelta = masterDelta;
    TMemoryStream bytes;
    {
        ValueWriter writer(bytes, TFileFormat::Of(4));
        TFileHeader header(SongFileKind, 4);
        // Only the table entry changes. WriteBinary is not told of it and writes the record as
        // usual, so the reader meets a record whose end differs from what an older layout
        // announces.
        header.VersionBlock[2] = layout;
        header.WriteTo(writer);
        WriteBinary(*song, writer);
        for (int i = 0; i < extraBytes; ++i)
            writer.WriteByte(0xEE);
        writer.Flush();
    }
    const std::vector<uint8_t> &data = bytes.Bytes();
    return std::string(reinterpret_cast<const char *>(data.data()), data.size());
}

TEST(BinaryLayouts, TheEndOfTheRecordFollowsTheLayoutEntry)
{
    // For layout 8 the reader skips 24 bytes after the swing type. The record already has the 4
    // bytes of the master delta there, so 20 extra bytes make up the rest, and the delta of -7
    // must come back as 0.
    struct {
        const char *Name;
        std::string Bytes;
        uint8_t SwingType;
        int32_t MasterDelta;
    } cases[] = {
        {"layout 9: swing and master delta", BinaryWithLayout(9, 0, -7), 1, -7},
        {"layout 8: swing and 24 skipped bytes", BinaryWithLayout(8, 20, -7), 1, 0},
    };
    for (const auto &c : cases) {
        TTestFolder folder;
        PutFileBytes(folder.Path("l.tsn"), c.Bytes);
        std::unique_ptr<TTapeSong> song;
        ASSERT_TRUE(OpenSongFile(folder.Path("l.tsn"), song, true)) << c.Name;
        EXPECT_EQ(song->SwingType, c.SwingType) << c.Name;
        EXPECT_EQ(song->MasterDelta, c.MasterDelta) << c.Name;
        // The name comes from the record, not from the path l.tsn, so it also shows that the
        // fields before the changed end were read properly.
        EXPECT_EQ(song->SongName, "layout.tsn") << c.Name;
    }
    // Layout 7 carries neither: the bytes written for them stay unread.
    TTestFolder folder;
    PutFileBytes(folder.Path("l.tsn"), BinaryWithLayout(7, 0, -7));
    std::unique_ptr<TTapeSong> song;
    ASSERT_TRUE(OpenSongFile(folder.Path("l.tsn"), song, true));
    EXPECT_EQ(song->SwingType, 0);
    EXPECT_EQ(song->MasterDelta, 0);
}

TEST(WorkFiles, OnlyWorkFilesWhoseSongFileExistsAreListed)
{
    TTestFolder folder;
    auto song = BuildFixtureSong(folder.Path("mine.tsn"));
    SaveSongText(folder.Path("mine.tsn"), *song, 0);
    SaveSongBinary(folder.Path("Temp01.tsn"), *song);
    SaveSongText(folder.Path("Temp02.tsn"), *song, 0);
    // Changed after the first two work files were saved, so only Temp03 names a song file that
    // does not exist.
    song->SongName = folder.Path("gone.tsn");
    SaveSongBinary(folder.Path("Temp03.tsn"), *song);
    PutFileBytes(folder.Path("Temp04.tsn"), "damaged");
    // Temp01 is binary and Temp02 is text, and both lead to mine.tsn. Temp04 is unreadable and
    // Temp05 was never written; they must be left out without an error.
    const std::vector<std::string> listed = ListWorkFileSources(
        {folder.Path("Temp01.tsn"), folder.Path("Temp02.tsn"), folder.Path("Temp03.tsn"), folder.Path("Temp04.tsn"),
         folder.Path("Temp05.tsn")});
    ASSERT_EQ(listed.size(), 2u);
    for (const std::string &line : listed) {
        // An entry is the date and time, a '%' and the path of the song file. The first '%' is the
        // separator, so one inside the path would do no harm.
        const size_t percent = line.find('%');
        ASSERT_NE(percent, std::string::npos) << line;
        EXPECT_GT(percent, 0u) << "the date and time come first: " << line;
        EXPECT_EQ(line.substr(percent + 1), folder.Path("mine.tsn"));
    }
    EXPECT_TRUE(ListWorkFileSources({folder.Path("Temp03.tsn")}).empty());
}

} // namespace
