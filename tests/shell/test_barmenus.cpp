// The Edit menu's bar, beat and key items, the page export and the print
// button are enabled as their commands say for the view and panel shown and
// what is marked in it; the main window asks them again when the panel, the
// view, the editor or the marked bars change; on a song opened through the
// main window.
#include "shellfixture.h"

#include "controls/buttons/speedbttn.h"
#include "document/song.h"
#include "scoreeditor/forms/scoreeditorform.h"
#include "scoreeditor/forms/scoreform.h"
#include "scoreeditor/line/lineeditor.h"
#include "scoreeditor/page/scoreeditor.h"
#include "shell/song/songform.h"
#include "shell/song/songscoreview.h"
#include "shell/song/tapeview.h"

#include <QAction>

#include <functional>

class BarMenus : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        song = OpenInWindow("hymn_two_staves.mid", "barmenus.tsn");
        ASSERT_NE(song, nullptr);
    }
    TSongForm &Form() { return *qobject_cast<TSongForm *>(window_->SongWindow()); }
    bool On(const char *item) const { return window_->Action(item)->isEnabled(); }
    TScoreEditorForm &Editors() { return *ScoreFormOf(Form().View())->EditorForm(); }
    // Bars of the page editor's first staff from the second bar on, or of its system.
    void MarkBars(bool system)
    {
        TScoreEditor &page = *Editors().PageEditor();
        page.LayOutAll();
        for (int32_t y = 0; y < 7000; y += 20)
            if (page.LocateStaffAt(1, 1500, y)) {
                const TScoreHit hit = page.Hit();
                page.SelectBars(hit, hit.Bar + 1, system);
                return;
            }
        ADD_FAILURE() << "no staff on the first page";
    }
    // Bars of every staff the line editor shows.
    void MarkLineBars()
    {
        TLineEditor &line = *Editors().LineEditor();
        for (int y = 0; y < line.height(); y += 4)
            if (line.LocateAt(QPoint(line.width() / 2, y))) {
                const TScoreHit hit = line.Hit();
                line.SelectScoreBars(hit, hit.Bar, true);
                return;
            }
        ADD_FAILURE() << "no staff in the line editor";
    }

    TTapeSong *song = nullptr;
};

TEST_F(BarMenus, TheBarItemsTheExportAndThePrintButtonFollowThePanelTheViewAndWhatIsMarked)
{
    Form().SwitchView(2);
    auto *tape = dynamic_cast<TTapeView *>(Form().View()->Widget());
    ASSERT_NE(tape, nullptr);
    int track = 1;
    while (track < TTapeSong::TrackCount && song->Track(track)->Parts->Count() == 0)
        ++track;
    TPart *part = song->GetPart(track, 0);
    ASSERT_NE(part, nullptr);

    struct Step {
        const char *what;
        std::function<void()> run;
        bool bars, barStyle, beats, keys, pdf, print;
    };
    const Step steps[] = {
        {"the note editor", [&] { tape->OpenPartInEditor(track, part), tape->SetActivePanel(apNoteEditor); }, true,
         false, true, true, false, false},
        {"the arrangement", [&] { tape->SetActivePanel(apArrangement); }, true, true, true, true, false, false},
        {"the event list", [&] { tape->SetActivePanel(apEventList); }, false, false, false, true, false, false},
        // Nothing marked on the pages: no bars to insert at, no beats to change.
        {"the page editor", [&] { Form().SwitchView(3), Editors().SwitchEditorFromPalette(4); }, false, false, false,
         true, true, true},
        {"bars of a staff marked", [&] { MarkBars(false); }, true, false, true, true, true, true},
        // The score view shows an arrangement, never the full score: bar
        // styles change in the tape view.
        {"bars of a system marked", [&] { MarkBars(true); }, true, false, true, true, true, true},
        {"the line editor", [&] { Editors().SwitchEditorFromPalette(6); }, false, false, false, true, false, true},
        {"bars of the line's staves marked", [&] { MarkLineBars(); }, true, false, true, true, false, true},
        {"the page editor again", [&] { Editors().SwitchEditorFromPalette(4); }, false, false, false, true, true,
         true},
        {"playing", [&] { window_->SetMainState(2); }, false, false, false, true, false, false},
        {"stopped", [&] { window_->SetMainState(1); }, false, false, false, true, true, true},
        {"the tape view", [&] { Form().SwitchView(2); }, true, true, true, true, false, false},
    };
    for (const Step &step : steps) {
        step.run();
        EXPECT_EQ(On("InsertEmptyBarsMenu"), step.bars) << step.what;
        EXPECT_EQ(On("DeleteBarsMenu"), step.bars) << step.what;
        EXPECT_EQ(On("ChangeBarStyleMenu"), step.barStyle) << step.what;
        EXPECT_EQ(On("InsertBeatsMenu"), step.beats) << step.what;
        EXPECT_EQ(On("DeleteBeatsMenu"), step.beats) << step.what;
        EXPECT_EQ(On("TonartInsert"), step.keys) << step.what;
        EXPECT_EQ(On("TonartDelete"), step.keys) << step.what;
        EXPECT_EQ(On("ExportPDF"), step.pdf) << step.what;
        EXPECT_EQ(window_->Button("ShowPrintBttn")->isEnabled(), step.print) << step.what;
    }
}
