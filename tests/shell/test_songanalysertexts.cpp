// The song analyser started through its dialog on songs opened from MIDI
// files with texts: the chord symbols give way to the analysis, while the
// file's other texts, the lyrics and the remarks stay where they were, all
// in one undo step.
#include "modaldriver.h"
#include "shellfixture.h"

#include "controls/buttons/textbttn.h"
#include "document/song.h"
#include "editing/song/songanalysis.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/settingsids.h"
#include "notation/chords.h"
#include "shell/dialogs/analysesongdlg.h"
#include "shell/song/songform.h"
#include "song/document/undostore.h"
#include "song/events/textcolls.h"

#include <QAction>
#include <QTest>

namespace {

// The entries of a text list as "tick text" lines.
std::vector<std::string> AnalyserEntryLines(const TStrCounterColl &list, bool chords)
{
    std::vector<std::string> lines;
    for (int i = 0; i < list.Count(); ++i) {
        const TStrCounter &entry = *list.Entry(i);
        if (IsChordSymbolText(entry.GetText()) == chords)
            lines.push_back(std::to_string(entry.Tick) + " " + entry.GetText());
    }
    return lines;
}

} // namespace

class SongAnalyserTexts : public ShellTest {};

TEST_F(SongAnalyserTexts, StartReplacesOnlyTheChordSymbolsAndKeepsTextsLyricsAndRemarksInOneStep)
{
    Start(true);
    window_->show();
    for (const char *file : {"bach_846.mid", "popsong.kar", "clair_de_lune.mid"}) {
        SCOPED_TRACE(file);
        const TOpenResult opening = session_->OpenFile(ScoresData(file));
        TTapeSong *song = opening.Song;
        ASSERT_TRUE(song) << opening.Error;
        song->ViewState.ViewKind = 2;
        window_->ShowSong(*song);
        auto *form = dynamic_cast<TSongForm *>(window_->SongWindow());
        ASSERT_NE(form, nullptr);
        // A chord symbol of the user's among the file's texts, at a tick no
        // analysis writes.
        song->ChordList.AddText(7, 0, "Dm7 ", false);
        const std::vector<std::string> texts = AnalyserEntryLines(song->ChordList, false);
        const std::vector<std::string> lyrics = AnalyserEntryLines(song->KaraokeList, false);
        ASSERT_FALSE(texts.empty() && lyrics.empty()) << "the file brings texts or lyrics";
        const std::string before = SongState(*song);
        const int steps = song->UndoStore.UndoList().Count();
        // What the analysis finds, in the mode the dialog starts with.
        TSongAnalysis expected = AnalyseSong(*song, SettingsFile->GetInteger(1728, 1));
        std::vector<std::string> chords;
        for (const auto &chord : expected.Chords)
            chords.push_back(std::to_string(chord->Tick) + " " + chord->GetText());
        ASSERT_FALSE(chords.empty());

        TModalDriver driver({[](QWidget &widget) {
            auto *dialog = qobject_cast<TAnalyseSongDlg *>(&widget);
            ASSERT_NE(dialog, nullptr);
            QTest::mouseClick(dialog->OKBtn, Qt::LeftButton);
            QTest::mouseClick(dialog->CloseBtn, Qt::LeftButton);
        }});
        QAction *action = window_->Action("Songanalyser");
        ASSERT_TRUE(action && action->isEnabled());
        action->trigger();
        EXPECT_TRUE(driver.Done());

        EXPECT_EQ(AnalyserEntryLines(song->ChordList, false), texts) << "every text stays at its tick";
        EXPECT_EQ(AnalyserEntryLines(song->ChordList, true), chords) << "the chord symbols are the analysis's";
        EXPECT_EQ(AnalyserEntryLines(song->KaraokeList, false), lyrics);
        for (int i = 1; i < song->ChordList.Count(); ++i)
            EXPECT_LE(song->ChordList.Entry(i - 1)->Tick, song->ChordList.Entry(i)->Tick);

        ASSERT_EQ(song->UndoStore.UndoList().Count(), steps + 1) << "one undo step";
        const std::string after = SongState(*song);
        form->UndoRedo(true);
        EXPECT_TRUE(SongState(*song) == before);
        form->UndoRedo(false);
        EXPECT_TRUE(SongState(*song) == after);
    }
}
