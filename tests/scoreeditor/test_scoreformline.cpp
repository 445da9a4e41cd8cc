// The score view form between its page and line views: the palette's view
// buttons pressed as a user presses them on real songs, the song's text form
// untouched by looking, the strips and panels each view shows, and what the
// song keeps of the line view.
#include "editorfixture.h"

#include "controls/sliders/alscrollbar.h"
#include "controls/edits/combobox.h"
#include "controls/panels/menutoolbox.h"
#include "controls/buttons/speedbttn.h"
#include "controls/panels/tabcontrol.h"
#include "controls/buttons/toolbttn.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "scoreeditor/editortools.h"
#include "scoreeditor/line/lineeditor.h"
#include "scoreeditor/forms/scoreeditorform.h"
#include "scoreeditor/forms/scoreform.h"
#include "scoreeditor/tools/scoreleftpalette.h"
#include "scoreeditor/tools/scoretoolboxes.h"
#include "scoreeditor/line/staffcolumn.h"
#include "song/document/undostore.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class TLineViewHost : public TScoreFormHost {
public:
    bool IsPlaying() const override { return false; }
    int32_t StartTick() const override { return 0; }
    void SetStartPosition(int32_t) override {}
    int32_t PlayPosition() const override { return 0; }
    void Locate(int32_t) override {}
    void UpdateEditMenus() override {}
    void SetStepRecording(int) override {}
    void UndoLastStep() override {}
    void BarCommand(int) override {}
    void EditorModeChanged(int mode) override { ExportModes.push_back(mode); }
    void UpdateLayoutMenus(int, bool) override {}
    void FocusMainPanel() override {}

    std::vector<int> ExportModes;
};

// Settings of a folder of the test's own, the music fonts loaded.
class ScoreFormLine : public ::testing::Test {
protected:
    void SetUp() override
    {
        editortest::UseMusicFonts();
        saved_ = std::move(SettingsFile);
        SettingsFile = std::make_unique<TConfigFile>(dir_.path().toStdString() + "/settings.cfd", SettingsFileVersion);
    }
    void TearDown() override { SettingsFile = std::move(saved_); }

    // A press in the middle of button n of a strip.
    static void PressLineViewButton(TC2_MultiToolBttn *strip, int n)
    {
        const int column = (n - 1) % strip->nColl(), row = (n - 1) / strip->nColl();
        QTest::mouseClick(strip, Qt::LeftButton, {},
                          QPoint(column * strip->CellWidth() + strip->CellWidth() / 2,
                                 row * strip->CellHeight() + strip->CellHeight() / 2));
    }

    QTemporaryDir dir_;
    std::unique_ptr<TConfigFile> saved_;
};

struct TLineViewForm {
    TLineViewForm(TTapeSong &song, bool pageMode) : form(nullptr, &host, pageMode ? 4 : 6)
    {
        form.resize(1100, 700);
        form.show();
        form.SetSong(&song, pageMode, false);
    }
    TScoreEditorForm &Editor() { return *form.EditorForm(); }
    TScoreLeftToolDlg &Palette() { return *form.EditorForm()->ToolBoxes().LeftToolDlg(); }
    TLineViewHost host;
    TScoreForm form;
};

// What a view shows of the palette and the panels, one line.
std::string LineViewLook(TLineViewForm &f)
{
    TScoreEditorForm &e = f.Editor();
    TScoreLeftToolDlg &p = f.Palette();
    const auto shown = [](const QWidget *w) { return w && !w->isHidden() ? "shown" : "hidden"; };
    std::string look = std::string("view ") + shown(p.ScoreEditorViewTool) +
                       (p.ScoreEditorViewTool->isEnabled() ? " enabled " : " disabled ") +
                       std::to_string(p.ScoreEditorViewTool->GetCheckedBttn());
    look += std::string(", modes ") + shown(p.ScoreEditorTool) + " " + std::to_string(p.ScoreEditorTool->GetCheckedBttn());
    look += std::string(", line modes ") + shown(p.LineEditorTool);
    look += std::string(", keyboard ") + shown(p.KeyboardBttn) + (p.KeyboardBttn->isEnabled() ? " enabled" : " disabled");
    look += std::string(", graphics ") + shown(e.ToolBoxes().Tool_Grafik);
    look += std::string(", tabs ") + shown(e.PageControl()) + ", arrangements " + shown(e.ArrangeWahlComboBox());
    look += std::string(", page editor ") + (e.PageEditor() ? "yes" : "no");
    look += std::string(", line editor ") + (e.LineEditor() ? "yes" : "no");
    look += std::string(", staff column ") + shown(e.TrackRoll());
    look += ", insert " + std::to_string(e.ToolBoxes().NotenModeToolBttn->GetCheckedBttn());
    return look;
}

// Where two text forms part: the first differing line with its number; empty when equal.
std::string LineViewTextDifference(const std::string &a, const std::string &b)
{
    if (a == b)
        return {};
    size_t start = 0;
    int line = 1;
    while (true) {
        const size_t endA = a.find('\n', start), endB = b.find('\n', start);
        const std::string lineA = a.substr(start, endA == std::string::npos ? std::string::npos : endA - start);
        const std::string lineB = b.substr(start, endB == std::string::npos ? std::string::npos : endB - start);
        if (lineA != lineB || endA == std::string::npos || endB == std::string::npos)
            return "line " + std::to_string(line) + ": '" + lineA + "' against '" + lineB + "'";
        start = endA + 1;
        ++line;
    }
}

} // namespace

// Looking at a song in either view and switching between them by the
// palette changes nothing the song saves.
TEST_F(ScoreFormLine, SwitchingViewsLeavesTheSavedSongAlone)
{
    for (const char *name : {"bach_846.mid", "concerto_for_orchestra_1.mid"}) {
        SCOPED_TRACE(name);
        // The default arrangement, as the first score view of an imported song builds it.
        auto song = editortest::ScoredSong(name);
        const std::string saved = editortest::SongText(*song);
        {
            TLineViewForm f(*song, true);
            const int pages = f.Editor().PageCount();
            ASSERT_GT(pages, 0);
            PressLineViewButton(f.Palette().ScoreEditorViewTool, 2);
            ASSERT_NE(f.Editor().LineEditor(), nullptr);
            TLineEditor &line = *f.Editor().LineEditor();
            EXPECT_TRUE(line.Active());
            EXPECT_GT(line.StaffCount(), 1);
            EXPECT_FALSE(ScoreViewIsPage(song->ViewState));
            EXPECT_EQ(f.form.ViewMode(), 6);
            // Scrolled, zoomed and a row down, as the bars and the wheel move it.
            int bar = 3;
            emit f.Editor().HorzScrollbar()->OnScroll(0, bar);
            EXPECT_EQ(line.FirstBar(), 4);
            f.form.ZoomStepIn();
            EXPECT_EQ(f.Editor().TrackRoll()->ZoomIndex(), line.ZoomIndex());
            f.form.WheelZoom(120, Qt::NoModifier);
            EXPECT_EQ(line.FirstStaff(), 1);
            EXPECT_EQ(f.Editor().VertScrollbar()->Position(), 1);
            EXPECT_EQ(f.Editor().TrackRoll()->TopRow, 1);
            EXPECT_EQ(LineViewTextDifference(editortest::SongText(*song), saved), "");
            if (editortest::WritingPictures())
                editortest::WritePicture(f.form.grab().toImage(), std::string("lineview_") + name);
            PressLineViewButton(f.Palette().ScoreEditorViewTool, 1);
            ASSERT_NE(f.Editor().PageEditor(), nullptr);
            EXPECT_EQ(f.Editor().LineEditor(), nullptr);
            EXPECT_TRUE(ScoreViewIsPage(song->ViewState));
            EXPECT_EQ(f.Editor().PageCount(), pages);
            EXPECT_EQ(f.host.ExportModes, (std::vector<int>{4, 6, 4}));
            f.form.SaveEditorState();
        }
        EXPECT_EQ(LineViewTextDifference(editortest::SongText(*song), saved), "");
    }
}

// The palette's view strip and the panels of each view, and the buttons
// showing the work mode the song keeps.
TEST_F(ScoreFormLine, EachViewShowsItsStrips)
{
    static std::unique_ptr<TTapeSong> bach = editortest::ImportSong("bach_846.mid");
    struct TCase {
        bool PageFirst;
        uint8_t WorkMode;
        std::vector<int> Presses;   // view buttons pressed
        std::string Look;
    };
    const std::string page = "view shown enabled 1, modes shown 1, line modes hidden, keyboard hidden disabled, "
                             "graphics shown, tabs shown, arrangements shown, page editor yes, line editor no, "
                             "staff column hidden, insert -1";
    const std::string line = "view shown enabled 2, modes shown 1, line modes hidden, keyboard shown enabled, "
                             "graphics hidden, tabs hidden, arrangements hidden, page editor no, line editor yes, "
                             "staff column shown, insert -1";
    const std::string lineInserting = "view shown enabled 2, modes shown -1, line modes hidden, keyboard shown enabled, "
                                      "graphics hidden, tabs hidden, arrangements hidden, page editor no, "
                                      "line editor yes, staff column shown, insert 1";
    const TCase cases[] = {
        {true, swm_SelectMode, {}, page},
        {true, swm_SelectMode, {2}, line},
        {true, swm_SelectMode, {2, 1}, page},
        {true, swm_SelectMode, {2, 2}, line},
        {false, swm_SelectMode, {}, line},
        {false, swm_InsertMode, {}, lineInserting},
        {false, swm_SelectMode, {1, 2}, line},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(std::to_string(c.PageFirst) + " " + std::to_string(c.WorkMode) + " " +
                     std::to_string(c.Presses.size()));
        bach->ViewState.Values6[0] = c.WorkMode;
        TLineViewForm f(*bach, c.PageFirst);
        for (int button : c.Presses)
            PressLineViewButton(f.Palette().ScoreEditorViewTool, button);
        EXPECT_EQ(LineViewLook(f), c.Look);
        TScoreEditorBase *editor = f.Editor().ActiveEditor();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->ScreenWorkMode(), c.Presses.empty() ? c.WorkMode : decltype(c.WorkMode)(swm_SelectMode));
    }
    bach->ViewState.Values6[0] = swm_SelectMode;
}

// The song keeps the line view's first row and the view itself; tool group
// 1 (page objects) shows as group 2 in the line and comes back on the page.
TEST_F(ScoreFormLine, TheSongKeepsTheLineView)
{
    auto song = editortest::ImportSong("concerto_for_orchestra_1.mid");
    song->ViewState.ScoreToolGroup = 1;
    {
        TLineViewForm f(*song, true);
        EXPECT_EQ(f.Editor().ToolBoxes().ToolWahlBttn->GetCheckedBttn(), 1);
        PressLineViewButton(f.Palette().ScoreEditorViewTool, 2);
        EXPECT_EQ(f.Editor().ToolBoxes().ToolWahlBttn->GetCheckedBttn(), 2);
        int row = 3;
        emit f.Editor().VertScrollbar()->OnScroll(0, row);
        EXPECT_EQ(f.Editor().LineEditor()->FirstStaff(), 3);
        f.form.SaveToolState();
    }
    EXPECT_FALSE(ScoreViewIsPage(song->ViewState));
    EXPECT_EQ(LineEditorTopRow(song->ViewState), 3);
    {
        // Opened again: the line view at its row.
        TLineViewForm f(*song, ScoreViewIsPage(song->ViewState));
        ASSERT_NE(f.Editor().LineEditor(), nullptr);
        EXPECT_EQ(f.Editor().LineEditor()->FirstStaff(), 3);
        EXPECT_EQ(f.Editor().VertScrollbar()->Position(), 3);
        EXPECT_EQ(f.Editor().TrackRoll()->TopRow, 3);
    }
    // A stored row past the staves is the last one.
    LineEditorTopRow(song->ViewState) = 500;
    TLineViewForm f(*song, false);
    EXPECT_EQ(f.Editor().LineEditor()->FirstStaff(), f.Editor().LineEditor()->StaffCount() - 1);
}

// The services the line view adds, and the passage start both views give.
TEST_F(ScoreFormLine, LineViewServices)
{
    auto song = editortest::ImportSong("bach_846.mid");
    song->EnsureScoreData();
    TLineViewForm f(*song, true);
    const int32_t tick = 80000;   // in the fugue, past the marker at 67200
    const int32_t pageStart = f.form.PassageStartTick(tick);
    EXPECT_EQ(f.form.EditorArrangement(), 0);
    PressLineViewButton(f.Palette().ScoreEditorViewTool, 2);
    TLineEditor &line = *f.Editor().LineEditor();
    EXPECT_EQ(f.form.EditorArrangement(), 0);
    EXPECT_EQ(f.form.PassageStartTick(tick), pageStart);
    const int32_t third = line.Rows()[2].Track;
    f.form.ShowTrack(third, -1);
    EXPECT_EQ(line.FirstStaff(), 2);
    EXPECT_EQ(f.Editor().TrackRoll()->TopRow, 2);
    EXPECT_EQ(f.form.VertScrollPosition(), 2);
    f.form.ScrollLineView(5);
    EXPECT_EQ(line.FirstBar(), 6);
    EXPECT_EQ(f.Editor().HorzScrollbar()->Position(), 5);
    // A first staff that follows the markers starts its passage at the last one.
    song->GetScoreData(0)->PrintSection->PrintTrackList->TrackAt(0)->FromMeta = true;
    f.form.RefreshLineView();
    EXPECT_EQ(f.form.PassageStartTick(tick), 67200);
    PressLineViewButton(f.Palette().ScoreEditorViewTool, 1);
    EXPECT_EQ(f.form.PassageStartTick(tick), 67200);
    EXPECT_EQ(f.form.VertScrollPosition(), f.Editor().VertScrollbar()->Position());
}
