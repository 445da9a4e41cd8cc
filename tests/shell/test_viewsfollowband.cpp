// The views follow the band: every view open on a song follows chords typed
// on the band panel, an accompaniment generated there, a second one in
// another style, and their undo and redo, from the song's change reports
// alone; and the style maker, run from the band panel, edits its own working
// song, whose grid and event list follow each edit, undo and redo, while the
// open song and its views stay as they were.
#include "memoryportfixture.h"
#include "modaldriver.h"
#include "viewsfollowfixture.h"

#include "controls/edits/combobox.h"
#include "document/song.h"
#include "editing/noteoperations.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/settingsids.h"
#include "foundation/textfile.h"
#include "foundation/translate.h"
#include "sequencer/arrangement/sequenzerform.h"
#include "sequencer/eventlist/eventform.h"
#include "sequencer/eventlist/eventrows.h"
#include "sequencer/noteeditor/editorform.h"
#include "sequencer/noteeditor/multigridform.h"
#include "sequencer/seqsettings.h"
#include "sequencer/tapepanel.h"
#include "shell/song/songform.h"
#include "shell/song/songview.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/events/midimsg.h"
#include "styles/model/stylefiles.h"
#include "styles/windows/bandeditor.h"
#include "styles/windows/bandform.h"
#include "styles/windows/stylemaker.h"

#include <QListWidget>
#include <QPushButton>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace viewsfollow;

namespace viewsfollowband {

// The notes of a part as (song tick, key) of each note-on, in order.
std::vector<std::pair<int32_t, int>> NotesOf(const TPart &part)
{
    std::vector<std::pair<int32_t, int>> notes;
    for (int i = 0; i < part.Notes->Count(); ++i) {
        const TMidiCounter &counter = *part.Notes->Counter(i);
        for (int k = 0; k < counter.Msgs.Count(); ++k) {
            const TMidiMsg &msg = *counter.Msgs.Msg(k);
            if ((msg.Status & 0xF0) == 0x90 && msg.Data2 > 0)
                notes.emplace_back(part.PartStart + counter.Tick, msg.Data1);
        }
    }
    std::sort(notes.begin(), notes.end());
    return notes;
}

// The note rows of an event list as (song tick, key), in order.
std::vector<std::pair<int32_t, int>> NoteRowsOf(TEventForm &list)
{
    std::vector<std::pair<int32_t, int>> rows;
    for (const TEditObj &row : list.Rows())
        if (row.Kind == erNote)
            rows.emplace_back(row.Tick, row.Data1);
    std::sort(rows.begin(), rows.end());
    return rows;
}

}   // namespace viewsfollowband

using namespace viewsfollowband;

class ViewsFollowBand : public MemoryPortShellTest {
protected:
    void TearDown() override
    {
        views.clear();
        SetSeqIntSetting(sidBandArrangement, 0);
        SetSeqIntSetting(sidBandPanelHeight, 320);
        window_.reset();
        MemoryPortShellTest::TearDown();
    }

    // The session in English with the program's shipped styles, the file
    // opened through the open path into the tape view with its band panel.
    void OpenWithBandPanel(const char *file)
    {
        StartOnClock();
        SettingsFile->SetString(sidLanguageLetter, "e");
        LoadLanguage();
        SetSeqIntSetting(sidBandPanelHeight, 700);
        TStyleDirList shipped =
            ParseStyleDirList(ReadTextLines(ProgramFolder + StyleFolderName + "/" + StyleDirFileName));
        for (TStyleDir &dir : shipped)
            for (TStyleFile &styleFile : dir.Files)
                styleFile.FileName = ProgramFolder + StyleFolderName + "/" + styleFile.FileName;
        session_->StyleDirList() = std::make_unique<TStyleDirList>(shipped);
        SetSeqIntSetting(sidBandStyleFolder, 0);
        SetSeqIntSetting(sidBandStyle, 0);
        window_->resize(1400, 1000);
        window_->show();
        const TOpenResult opening = session_->OpenFile(ScoresData(file));
        song = opening.Song;
        ASSERT_TRUE(song) << opening.Error;
        song->ViewState.ViewKind = 2;
        window_->ShowSong(*song);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        form = dynamic_cast<TSongForm *>(window_->SongWindow());
        ASSERT_TRUE(form);
        auto *tape = dynamic_cast<TTapeView *>(form->View()->Widget());
        ASSERT_TRUE(tape);
        TTapePanel *lower = tape->LowerPanel();
        if (!lower || lower->Number() != tpBand) {
            QTest::mouseClick(tape->Arrangement().ShowBandBttn, Qt::LeftButton);
            QApplication::processEvents();
            lower = tape->LowerPanel();
        }
        ASSERT_TRUE(lower && lower->Number() == tpBand);
        panel = qobject_cast<TBandForm *>(lower->Widget());
        ASSERT_TRUE(panel);
    }
    void ChooseStyle(const std::string &name)
    {
        for (int folder = 0; folder < int(panel->StyleDirCombo->Items().size()); ++folder) {
            panel->StyleDirCombo->SetItemIndex(folder);
            panel->StyleDirComboChange();
            for (int row = 0; row < panel->StyleList->count(); ++row)
                if (FromQString(panel->StyleList->item(row)->text()) == name) {
                    panel->StyleListClick(row);
                    ASSERT_EQ(session_->CurrentStyle()->Name, name);
                    return;
                }
        }
        FAIL() << "no style " << name;
    }
    // The chords typed into the sheet above the first beat of the bars, one a bar.
    void TypeChords(const std::vector<std::string> &chords)
    {
        for (size_t bar = 0; bar < chords.size(); ++bar) {
            const std::optional<QPoint> at = panel->Editor()->BeatPoint(int32_t(bar), 1);
            ASSERT_TRUE(at) << bar;
            QTest::mouseClick(panel->Editor(), Qt::LeftButton, {}, *at);
            ASSERT_TRUE(panel->IsEditing());
            QTest::keyClicks(panel->Editor()->ChordBox(), QString::fromStdString(chords[bar]));
            QTest::keyClick(panel->Editor()->ChordBox(), Qt::Key_Return);
        }
        if (panel->IsEditing())
            QTest::keyClick(panel->Editor()->ChordBox(), Qt::Key_Escape);
    }
    void OpenViews()
    {
        for (const TViewKind kind : {TViewKind::NotesAndEvents, TViewKind::Mixer, TViewKind::LineInTape,
                                     TViewKind::PageEditor, TViewKind::SecondLine})
            views.emplace_back(kind, OpenView(kind, *song, tapeHost, scoreHost));
    }
    int Steps() const { return song->UndoStore.UndoList().Count(); }

    TTapeSong *song = nullptr;
    TSongForm *form = nullptr;
    TBandForm *panel = nullptr;
    TViewsTapeHost tapeHost;
    TViewsScoreHost scoreHost;
    TOpenViews views;
};

TEST_F(ViewsFollowBand, EveryViewShowsTheSongAfterEachBandStepUndoAndRedo)
{
    // A hymn: generating over its own voices asks first.
    OpenWithBandPanel("hymn_two_staves.mid");
    ChooseStyle("8-Beat Pop");
    OpenViews();
    const std::string hymn = SongState(*song);
    const int steps = Steps();
    struct TStep {
        const char *Name;
        std::function<void()> Run;
    };
    const auto generate = [&](std::vector<int> answers, size_t asked) {
        TBoxAnswers questions(std::move(answers));
        QTest::mouseClick(panel->GenerierenButton, Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_EQ(questions.Shown().size(), asked);
    };
    const TStep band[] = {
        {"chords typed", [&] { TypeChords({"G", "Em", "C", "D"}); }},
        {"accompaniment generated",
         [&] {
             const int before = Steps();
             generate({1}, 1);
             ASSERT_EQ(Steps(), before + 1);
             ASSERT_GT(song->BandStruct.Count(), 0);
         }},
        {"generated in another style",
         [&] {
             ChooseStyle("Rock");
             const int before = Steps();
             generate({}, 0);
             ASSERT_EQ(Steps(), before + 1);
         }},
        {"undo", [&] { form->UndoRedo(true); }},
        {"undo again", [&] { form->UndoRedo(true); }},
        {"redo", [&] { form->UndoRedo(false); }},
        {"redo again", [&] { form->UndoRedo(false); }},
    };
    for (const TStep &step : band) {
        SCOPED_TRACE(step.Name);
        step.Run();
        if (HasFatalFailure())
            return;
        ExpectViewsMatchFresh(views, *song, tapeHost, scoreHost, step.Name);
    }
    // Undone to the start, the song is the hymn as it was opened.
    for (int left = Steps() - steps; left > 0; --left)
        form->UndoRedo(true);
    EXPECT_EQ(SongState(*song), hymn);
    ExpectViewsMatchFresh(views, *song, tapeHost, scoreHost, "undone to the hymn");
}

TEST_F(ViewsFollowBand, TheStyleMakersViewsFollowItsWorkingSongAndTheOpenSongStaysAlone)
{
    OpenWithBandPanel("hymn_two_staves.mid");
    ChooseStyle("8-Beat Pop");
    OpenViews();
    const std::string before = SongState(*song);
    const int steps = Steps(), redoSteps = song->UndoStore.RedoList().Count();
    // The views laid out and drawn before the maker opens.
    ExpectViewsMatchFresh(views, *song, tapeHost, scoreHost, "before the style maker");
    std::vector<QImage> pictures;
    for (auto &view : views)
        pictures.push_back(Shown(view.first, view.second).grab().toImage());
    const auto openSongAlone = [&] {
        EXPECT_EQ(SongState(*song), before) << "the open song";
        EXPECT_EQ(Steps(), steps);
        EXPECT_EQ(song->UndoStore.RedoList().Count(), redoSteps);
    };
    const auto viewsAsBefore = [&] {
        for (size_t i = 0; i < views.size(); ++i)
            EXPECT_EQ(Shown(views[i].first, views[i].second).grab().toImage(), pictures[i]) << NameOf(views[i].first);
    };

    bool ran = false;
    TModalDriver driver({[&](QWidget &dialog) {
        ran = true;
        auto *maker = dynamic_cast<TStyleMakerDlg *>(&dialog);
        if (!maker) {
            ADD_FAILURE() << "no style maker but " << dialog.metaObject()->className();
            static_cast<QDialog &>(dialog).reject();
            return;
        }
        TBoxAnswers discard({7});
        TEventForm &events = *maker->EventList();
        // The grid drawn at a size of its own: on the test's small screen the
        // maker opens maximised, its lists leaving the grid no width.
        TFirstGridWindow &grid = maker->Editor()->GridForm()->VisibleGrid();
        const auto gridPicture = [&] {
            QApplication::processEvents();
            grid.resize(600, 400);
            return grid.grab().toImage();
        };
        const auto listFollows = [&] {
            EXPECT_EQ(NoteRowsOf(events), NotesOf(*maker->WorkPart())) << "the maker's event list";
        };
        listFollows();
        const QImage unedited = gridPicture();
        const std::string workSong = SongState(maker->WorkSong());
        const auto notes = NotesOf(*maker->WorkPart());
        if (notes.empty()) {
            ADD_FAILURE() << "the pattern has notes";
            maker->reject();
            return;
        }
        // A key the pattern plays, where it does not play it.
        const uint8_t key = uint8_t(notes.front().second);
        int32_t tick = maker->WorkPart()->PartStart;
        while (std::find(notes.begin(), notes.end(), std::make_pair(tick, int(key))) != notes.end())
            tick += 24;
        // A note added as the key grid adds one: one edit of the working song.
        {
            TNoteList added;
            added.push_back(
                std::make_unique<TNoteMsg>(key, 100, 0, tick - maker->WorkPart()->PartStart, 24, 0, nullptr, 0));
            maker->Editor()->DoPartNoteEdit(neInsert, 9, maker->CurrentInstrNo(), *maker->WorkPart(),
                                            std::move(added));
        }
        EXPECT_EQ(NotesOf(*maker->WorkPart()).size(), notes.size() + 1);
        const std::string editedSong = SongState(maker->WorkSong());
        EXPECT_NE(editedSong, workSong) << "the maker's working song";
        listFollows();
        const QImage edited = gridPicture();
        EXPECT_NE(edited, unedited) << "the maker's grid shows the note";
        openSongAlone();
        QTest::mouseClick(maker->UndoBttn(), Qt::LeftButton);
        EXPECT_EQ(NotesOf(*maker->WorkPart()), notes);
        EXPECT_EQ(SongState(maker->WorkSong()), workSong);
        listFollows();
        EXPECT_EQ(gridPicture(), unedited) << "the maker's grid after undo";
        openSongAlone();
        QTest::mouseClick(maker->RedoBttn(), Qt::LeftButton);
        EXPECT_EQ(SongState(maker->WorkSong()), editedSong);
        listFollows();
        EXPECT_EQ(gridPicture(), edited) << "the maker's grid after redo";
        openSongAlone();
        // The open song's views drew nothing of the maker's song meanwhile.
        viewsAsBefore();
        maker->reject();
        EXPECT_EQ(discard.Shown().size(), 1u) << "the discard question";
    }});
    QTest::mouseClick(panel->StylemakerBttn, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(ran);
    openSongAlone();
    viewsAsBefore();
    ExpectViewsMatchFresh(views, *song, tapeHost, scoreHost, "after the style maker");
}
