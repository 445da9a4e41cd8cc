// A score arrangement deleted as one undo step on real songs: undo gives the
// saved text form back byte for byte (the arrangement at its place, every
// note attribute of it and of the later arrangements as it was), redo the
// song without it; records of other arrangements made before and after the
// deletion undo and redo across it.
#include "editharness.h"
#include "operationfixtures.h"

#include "document/arrangement.h"
#include "document/song.h"
#include "editing/arrangementrecords.h"
#include "editing/scorelayoutoperations.h"
#include "editing/scoresymbols.h"
#include "editing/undowindow.h"
#include "layout/scoredata.h"
#include "song/document/part.h"
#include "song/document/undostore.h"
#include "song/events/graficcollection.h"
#include "song/maps/timesigmap.h"

#include <gtest/gtest.h>

namespace arrangementtest {

// Three score arrangements; the first note of every part with notes has a
// voice in arrangements 1 and 2, a chord text one in arrangement 2.
std::unique_ptr<TTapeSong> SongWithArrangements(const std::string &file)
{
    auto song = ImportSong(file);
    opfixtures::PrepareSong(*song);
    for (const char *name : {"second", "third"})
        song->ArrangeList.Add(std::make_unique<TRegisterObject>(name, TScoreData::CreateCopy(*song->GetScoreData(0)),
                                                                uint8_t(rkScore)));
    for (const auto &[track, index] : PartsWithNotes(*song)) {
        TPart &part = *song->GetPart(track, index);
        for (int m = 0; m < part.Notes->Counter(0)->Msgs.Count(); ++m)
            if (TMidiMsg &on = *part.Notes->Counter(0)->Msgs.Msg(m); on.EffectiveStatus() == 0x90) {
                on.SetVoice(1, 2, true);
                on.SetVoice(2, 3, true);
                break;
            }
    }
    return song;
}

void CheckDeletionOn(const std::string &file)
{
    for (int32_t index : {0, 1, 2}) {
        auto song = SongWithArrangements(file);
        TRecordingUndoWindow window(song.get());
        EXPECT_TRUE(ExactEdit(CheckEdit(window, [&](TTapeSong &s) { return DoDeleteArrangement(s, index); })))
            << file << " " << index;
        EXPECT_EQ(song->ArrangeList.Count(), 2);
    }
}

TEST(ArrangementRecords, DeletionUndoesExactlyOnTheBachPrelude)
{
    CheckDeletionOn("bach_846.mid");
}

TEST(ArrangementRecords, DeletionUndoesExactlyOnTheKaraokeSong)
{
    CheckDeletionOn("popsong.kar");
}

TEST(ArrangementRecords, LaterArrangementsTakeTheNumbersAndGetThemBack)
{
    auto song = SongWithArrangements("bach_846.mid");
    TRecordingUndoWindow window(song.get());
    const auto [track, index] = PartsWithNotes(*song).front();
    TMidiMsg *on = nullptr;
    TMidiList &msgs = song->GetPart(track, index)->Notes->Counter(0)->Msgs;
    for (int m = 0; m < msgs.Count() && !on; ++m)
        if (msgs.Msg(m)->EffectiveStatus() == 0x90)
            on = msgs.Msg(m);
    ASSERT_TRUE(on);
    const std::string before = SongText(*song);
    // A symbol in the third arrangement, the second deleted, a symbol in the
    // third again (now the second).
    TGraficCharCounter symbol(song->TaktArtList.BarToTick(2), 10, 0, 113, 0, 0, 0);
    PushUndo(window, DoSymbolEventEdit(*song, 6, 2, nullptr, symbol));
    PushUndo(window, DoDeleteArrangement(*song, 1));
    EXPECT_EQ(on->GetVoice(1), 3);
    EXPECT_EQ(song->ArrangeList.Entry(1)->Name, "third");
    PushUndo(window, DoSymbolEventEdit(*song, 7, 1, nullptr, symbol));
    const std::string after = SongText(*song);
    while (UndoRedo(window, true)) {
    }
    EXPECT_TRUE(SongText(*song) == before) << FirstDifference(SongText(*song), before);
    EXPECT_EQ(on->GetVoice(1), 2);
    EXPECT_EQ(on->GetVoice(2), 3);
    while (UndoRedo(window, false)) {
    }
    EXPECT_TRUE(SongText(*song) == after) << FirstDifference(SongText(*song), after);
    EXPECT_FALSE(DoDeleteArrangement(*song, 2));
    EXPECT_FALSE(DoDeleteArrangement(*song, -1));
}

}   // namespace arrangementtest
