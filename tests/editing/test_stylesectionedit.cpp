// The song's style-section list replaced as one undo step: the section the
// song exports is the old one byte for byte after undo and the new one after
// redo; a list equal to the song's, or a song without one, makes no step.
#include "editharness.h"

#include "document/song.h"
#include "document/stylesections.h"
#include "editing/songedit.h"
#include "editing/stylesectionedit.h"
#include "editing/undokinds.h"
#include "foundation/stream.h"
#include "song/document/undostore.h"

#include <gtest/gtest.h>

namespace stylesectionedit_tests {

std::vector<uint8_t> Exported(const TTapeSong &song)
{
    TMemoryStream stream;
    WriteCasmSection(*song.StyleSections, stream);
    return stream.Bytes();
}

std::unique_ptr<TTapeSong> SongWithSections()
{
    auto song = ImportSong("stylesections.mid", true);
    EXPECT_TRUE(song->HasStyleSections && song->StyleSections);
    return song;
}

TEST(StyleSectionEdit, OneStepExchangesTheWholeListBothWays)
{
    auto song = SongWithSections();
    ASSERT_TRUE(song->StyleSections);
    song->Modified = false;
    const std::vector<uint8_t> before = Exported(*song);
    const TCASM_CtabList *original = song->StyleSections.get();
    auto edited = TCASM_CtabList::CreateCopy(original);
    edited->Entry(1)->Ranges[2].RTR = 4;
    edited->Entry(0)->OutChn = 3;
    std::vector<TSongChange> heard;
    auto subscription = song->Changes.Subscribe([&](const TSongChange &change) { heard.push_back(change); });
    {
        TSongEdit edit(*song, 1140);
        ASSERT_TRUE(DoReplaceStyleSections(edit, std::move(edited)));
        ASSERT_TRUE(edit.Commit());
    }
    EXPECT_TRUE(song->Modified);
    EXPECT_EQ(song->UndoStore.UndoList().Count(), 1);
    EXPECT_EQ(heard.size(), 1u);
    const std::vector<uint8_t> after = Exported(*song);
    EXPECT_NE(after, before);
    EXPECT_EQ(song->StyleSections->Entry(0)->OutChn, 3);

    TRecordingUndoWindow window(song.get());
    song->Modified = false;
    ASSERT_TRUE(UndoRedo(window, true));
    EXPECT_EQ(song->StyleSections.get(), original);   // the song's own list, not a copy of it
    EXPECT_EQ(Exported(*song), before);
    EXPECT_TRUE(song->Modified);
    ASSERT_TRUE(UndoRedo(window, false));
    EXPECT_EQ(Exported(*song), after);
    EXPECT_EQ(song->StyleSections->CtabType, TCASM_CtabList::MixedKinds);
}

TEST(StyleSectionEdit, NothingToReplaceMakesNoStep)
{
    auto song = SongWithSections();
    ASSERT_TRUE(song->StyleSections);
    {   // the same entries, only the unwritten block of another layout differs
        auto same = TCASM_CtabList::CreateCopy(song->StyleSections.get());
        same->Entry(0)->Ranges[0].NTR = 9;
        TSongEdit edit(*song, 1140);
        EXPECT_FALSE(DoReplaceStyleSections(edit, std::move(same)));
        EXPECT_FALSE(edit.Commit());
    }
    {   // the layout marker alone is a change
        auto marked = TCASM_CtabList::CreateCopy(song->StyleSections.get());
        marked->CtabType = 1;
        EXPECT_FALSE(SameStyleSections(*marked, *song->StyleSections));
    }
    auto plain = ImportSong("format1.mid", true);
    ASSERT_FALSE(plain->StyleSections);
    TSongEdit edit(*plain, 1140);
    EXPECT_FALSE(DoReplaceStyleSections(edit, std::make_unique<TCASM_CtabList>()));
    EXPECT_FALSE(edit.Commit());
    EXPECT_FALSE(plain->StyleSections);
    EXPECT_EQ(song->UndoStore.UndoList().Count(), 0);
    EXPECT_EQ(plain->UndoStore.UndoList().Count(), 0);
}

TEST(StyleSectionEdit, TheRecordRunsAsGlobalDataAndCountsItsList)
{
    auto song = SongWithSections();
    TUndoStyleSectionsObject record(TCASM_CtabList::CreateCopy(song->StyleSections.get()));
    EXPECT_EQ(record.Kind, ukGlobal);
    EXPECT_TRUE(UndoKindAccepts(record));
    EXPECT_GT(UndoRecordBytes(record), sizeof(TUndoStyleSectionsObject));
}

} // namespace stylesectionedit_tests
