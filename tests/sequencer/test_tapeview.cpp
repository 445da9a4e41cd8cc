// The tape view: its panels placed and sized, the splitters, the active
// panel, the view state kept in the song, the refreshes fanned out to the
// panels, the track commands and the edits it records.
#include "seqfixture.h"
#include "tapefixture.h"

#include "document/song.h"
#include "editing/songedit.h"
#include "editing/undokinds.h"
#include "controls/buttons/bitbttn.h"
#include "controls/buttons/speedbttn.h"
#include "foundation/configfile.h"
#include "foundation/settingsids.h"
#include "sequencer/arrangement/partroll.h"
#include "foundation/globals.h"
#include "foundation/tickresolution.h"
#include "sequencer/arrangement/sequenzerform.h"
#include "sequencer/tapepanel.h"
#include "sequencer/tapeviewstate.h"
#include "song/document/songviewstate.h"
#include "song/partkinds.h"

#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace seqtest;
using namespace tapetest;

namespace {

// Gives each test a marked song, a host that notes the calls made on it, and panels that write
// what they are told into one shared log. A test opens a view, acts on it and compares the two
// logs with the text expected.
class TapeViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The global settings are moved aside and come back in TearDown, so a test may write
        // widths and heights without the next one seeing them.
        saved_ = std::move(SettingsFile);
        SettingsFile = std::make_unique<TConfigFile>("/nonexistent/tapeview.cfd", SettingsFileVersion);
        // The panels have to be registered before a view opens, as the view gets its panels from
        // what is registered. The log is shared by the whole program and must start empty.
        RegisterLoggingPanels();
        PanelLog().clear();
        song_ = MarkSong(96);
        host_ = std::make_unique<THostLog>(*song_);
    }
    void TearDown() override
    {
        // The view goes first: it is built on the window and works on the host and the song, so it
        // must not outlive them.
        view_.reset();
        window_.reset();
        UnregisterPanels();
        SettingsFile = std::move(saved_);
        TickerResolution.SetPPQ(96);
    }

    // A view of the size with the event list and the split as the song's
    // view state says (split kind -1: closed).
    TTapeView &Open(QSize size, bool eventList, int splitKind)
    {
        // The state is written before the view exists, because RestoreViewState below reads from
        // the song which panels to open.
        TSongViewState &state = song_->ViewState;
        EventListOpen(state) = eventList;
        SplitOpen(state) = splitKind >= 0;
        // The closed kind -1 is stored as 0; cast directly to uint8_t it would become 255.
        SplitKind(state) = uint8_t(std::max(0, splitKind));
        // The window is made once per test and keeps its first size; a later call only gives the
        // view a new size.
        if (!window_)
            window_ = std::make_unique<THost>(false, size);
        // The new view is built before the assignment deletes the old one. A reference returned by
        // an earlier call is dead from here on.
        view_ = std::make_unique<TTapeView>(window_.get(), *host_, *song_);
        view_->resize(size);
        view_->show();
        view_->RestoreViewState(song_.get());
        // Opening makes calls of its own; they are dropped here, so a test sees just what its own
        // steps cause.
        PanelLog().clear();
        host_->Calls.clear();
        return *view_;
    }

    std::unique_ptr<TConfigFile> saved_;
    std::unique_ptr<TTapeSong> song_;
    std::unique_ptr<THostLog> host_;
    std::unique_ptr<THost> window_;
    std::unique_ptr<TTapeView> view_;
};

// A missing panel yields the empty rectangle, which lets the tables write {} for a panel that is
// closed.
QRect Geometry(const QWidget *w)
{
    return w ? w->geometry() : QRect();
}

}  // namespace

// ---- Layout and splitters ---------------------------------------------------------------

TEST_F(TapeViewTest, PanelsArePlacedByTheViewsSize)
{
    struct {
        const char *Name;
        QSize Size;
        bool EventList;
        int Split;
        // Rectangles are x, y, width, height. With the note editor, 700 less its 320 leaves the
        // arrangement 380, and the widget is 2 lower than the panel: 318. At 400 only 80 would be
        // left, so the arrangement stays at 57 + 2 * 19 + 1 = 96 and the widget gets 400 - 96 - 2
        // = 302. The list leaves 250 to its left: 400 wide gives it 150, 100 wide gives it 0.
        QRect Arrangement, Lower, Splitter, List, ListSplitter;
    } const cases[] = {
        {"arrangement alone", {1000, 700}, false, -1, {1, 1, 999, 698}, {}, {}, {}, {}},
        {"event list", {1000, 700}, true, -1, {1, 1, 732, 698}, {}, {}, {738, 1, 262, 698}, {734, 1, 4, 698}},
        {"note editor", {1000, 700}, false, skNoteEditor, {1, 1, 999, 380}, {1, 386, 1000, 318}, {0, 381, 1000, 4},
         {}, {}},
        {"a low view keeps two track rows", {1000, 400}, false, skNoteEditor, {1, 1, 999, 96}, {1, 102, 1000, 302},
         {0, 97, 1000, 4}, {}, {}},
        {"global controllers and the list", {1000, 700}, true, skGlobalCtrl, {1, 1, 732, 311}, {1, 317, 733, 387},
         {0, 312, 733, 4}, {738, 1, 262, 698}, {734, 1, 4, 698}},
        {"a narrow view narrows the list", {400, 700}, true, -1, {1, 1, 244, 698}, {}, {}, {250, 1, 150, 698},
         {246, 1, 4, 698}},
        // The arrangement keeps its head and two rows of 19: the panel gives up the rest.
        {"a tiny view: nothing negative", {100, 100}, true, skBand, {1, 1, 94, 96}, {1, 102, 95, 2}, {0, 97, 95, 4},
         {100, 1, 0, 98}, {96, 1, 4, 98}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // Set again for each row, as the settings outlive the view. In a view 1000 wide this puts
        // the list at 738 and its splitter at 734.
        SettingsFile->SetInteger(sidEventListWidth, 262);
        TTapeView &view = Open(c.Size, c.EventList, c.Split);
        EXPECT_EQ(view.Arrangement().geometry(), c.Arrangement);
        EXPECT_EQ(Geometry(view.LowerPanel() ? view.LowerPanel()->Widget() : nullptr), c.Lower);
        // The splitters exist even when their panel is closed, so visibility decides here, while a
        // closed panel is a null pointer.
        EXPECT_EQ(view.SplitterPanel()->isVisible() ? view.SplitterPanel()->geometry() : QRect(), c.Splitter);
        EXPECT_EQ(Geometry(view.EventList() ? view.EventList()->Widget() : nullptr), c.List);
        EXPECT_EQ(view.SplitterPanelEventList()->isVisible() ? view.SplitterPanelEventList()->geometry() : QRect(),
                  c.ListSplitter);
        // The squeezed widths 150 and 0 must not reach the settings, or the list would stay narrow
        // once the view is wide again.
        if (c.EventList)
            EXPECT_EQ(SettingsFile->GetInteger(sidEventListWidth, 0), 262) << "a squeezed list keeps the width chosen";
    }
}

TEST_F(TapeViewTest, StoredHeightsBelowTheLeastAreRaised)
{
    // 200 lies below the 389 the global controllers need. The raised height has to show in the
    // view and be written back to the settings as well.
    SettingsFile->SetInteger(sidGlobalCtrlHeight, 200);
    TTapeView &view = Open({1000, 800}, false, skGlobalCtrl);
    EXPECT_EQ(view.GlobalCtrlHeight(), 389);
    EXPECT_EQ(SettingsFile->GetInteger(sidGlobalCtrlHeight, 0), 389);
}

TEST_F(TapeViewTest, SplittersStopAtTheirLimits)
{
    struct {
        const char *Name;
        int Split;
        int SplitterY;   // the pointer's y in the view
        // The height is the view's 800 less the pointer's y, held within the limits: y 300 gives
        // 500, y 700 would give 100 and is raised to 320 or 389, y 10 would give 790 and is cut to
        // 704.
        int Height;      // the lower panel's height afterwards
    } const horizontal[] = {
        {"above the head and two rows of 19 stops there", skNoteEditor, 10, 800 - 57 - 2 * 19 - 1},
        {"a note editor keeps 320", skNoteEditor, 700, 320},
        {"the global controllers keep 389", skGlobalCtrl, 700, 389},
        {"in between", skBand, 300, 500},
    };
    for (const auto &c : horizontal) {
        SCOPED_TRACE(c.Name);
        TTapeView &view = Open({1000, 800}, true, c.Split);
        QWidget &splitter = *view.SplitterPanel();
        // The handler takes a position relative to the splitter, so the splitter's own y is taken
        // off the wanted y in the view.
        view.SplitterPanelMouseMove(QPoint(5, c.SplitterY - splitter.y()), Qt::LeftButton, Qt::NoModifier);
        EXPECT_EQ(view.LowerPanel()->Widget()->height(), c.Height - 2);
        // Only the left button alone drags.
        view.SplitterPanelMouseMove(QPoint(5, 200 - splitter.y()), Qt::LeftButton, Qt::ShiftModifier);
        // Had this second move counted, the height would be 800 - 200 = 600, which no row expects.
        EXPECT_EQ(view.LowerPanel()->Widget()->height(), c.Height - 2);
    }
    struct {
        int X;
        // The list takes what lies right of the pointer, from 262 to 500: x 520 gives 480, x 100
        // would give 900 and stops at 500, x 990 would give 10 and is raised to 262.
        int Width;
    } const vertical[] = {{100, 500}, {520, 480}, {990, 262}};
    for (const auto &c : vertical) {
        SCOPED_TRACE(c.X);
        TTapeView &view = Open({1000, 800}, true, -1);
        QWidget &splitter = *view.SplitterPanelEventList();
        view.SplitterPanelEventListMouseMove(QPoint(c.X - splitter.x(), 5), Qt::LeftButton, Qt::NoModifier);
        EXPECT_EQ(view.EventListWidth(), c.Width);
    }
    // Without a lower panel the horizontal drag changes nothing.
    TTapeView &view = Open({1000, 800}, false, -1);
    const QRect before = view.Arrangement().geometry();
    view.SplitterPanelMouseMove(QPoint(5, 100), Qt::LeftButton, Qt::NoModifier);
    EXPECT_EQ(view.Arrangement().geometry(), before);
}

// ---- Panels: opening, closing, the active panel --------------------------------------------

TEST_F(TapeViewTest, SplitKindsOpenTheirPanels)
{
    TTapeView &view = Open({1000, 800}, false, -1);
    // A stored kind 4 opened by the button becomes the global controllers ...
    SplitKind(song_->ViewState) = skScore4;
    // The button opens the kind stored in the song, not one of its own, which is why the kind is
    // set by hand just before.
    view.Arrangement().OpenSplitBtnClick();
    ASSERT_NE(view.LowerPanel(), nullptr);
    EXPECT_EQ(view.LowerPanel()->Number(), tpGlobalCtrl);
    // The stored kind is rewritten too, so the state names the panel really shown. Opening by the
    // button leaves the arrangement active.
    EXPECT_EQ(SplitKind(song_->ViewState), skGlobalCtrl);
    EXPECT_EQ(view.ActivePanel(), tpArrangement);
    // ... while restored from the song it opens the note editor.
    view.CloseSplitView(true);
    EXPECT_EQ(view.LowerPanel(), nullptr);
    // This replaces the view opened above; from here on only the new reference may be used.
    TTapeView &restored = Open({1000, 800}, false, skScore4);
    ASSERT_NE(restored.LowerPanel(), nullptr);
    EXPECT_EQ(restored.LowerPanel()->Number(), tpNoteEditor);
    // The kind shown again only updates the edit menus.
    restored.ShowSplitView(skNoteEditor);
    // An exact match of the host's calls together with an empty panel log shows that the panel is
    // neither built again nor refreshed.
    EXPECT_EQ(host_->Calls, (std::vector<std::string>{"EditMenus"}));
    EXPECT_TRUE(PanelLog().empty());
    restored.ShowSplitView(skBand);
    EXPECT_EQ(restored.LowerPanel()->Number(), tpBand);
}

TEST_F(TapeViewTest, APanelThatIsNotBuiltIsNotOffered)
{
    // The kinds listed are the ones left out of the registration; the call without arguments
    // further down registers them all again.
    RegisterLoggingPanels({tpScore, tpEventList});
    TTapeView &view = Open({1000, 800}, true, skScore);   // restored: quietly left out
    EXPECT_EQ(view.LowerPanel(), nullptr);
    EXPECT_EQ(view.EventList(), nullptr);
    // Visibility is asked relative to the arrangement, so the answer does not hang on the window
    // being on screen. With no lower panel the button to open one must be there.
    EXPECT_TRUE(view.Arrangement().OpenSplitBtn->isVisibleTo(&view.Arrangement()));
    // The score button says so; the button of the split kind shown stays down.
    SplitKind(song_->ViewState) = skBand;
    {
        // Holds the answer for the message box that the click brings up; exactly one box may be
        // shown.
        TBoxAnswers answers({1});
        QTest::mouseClick(view.Arrangement().ShowScoreBttn, Qt::LeftButton);
        ASSERT_EQ(answers.Shown().size(), 1u);
    }
    // The click on the score button must not leave that button down, because the kind in the song
    // is still the band.
    EXPECT_TRUE(view.Arrangement().ShowBandBttn->Down());
    EXPECT_EQ(view.LowerPanel(), nullptr);
    // Built, the score panel opens as the other kinds do.
    RegisterLoggingPanels();
    QTest::mouseClick(view.Arrangement().ShowScoreBttn, Qt::LeftButton);
    ASSERT_NE(view.LowerPanel(), nullptr);
    EXPECT_EQ(view.LowerPanel()->Number(), tpScore);
}

TEST_F(TapeViewTest, TheActivePanel)
{
    TTapeView &view = Open({1000, 800}, true, skNoteEditor);
    view.SetActivePanel(tpNoteEditor);
    host_->Calls.clear();
    PanelLog().clear();
    // Making the active panel active again must not reach the host, hence the logs cleared just
    // before.
    view.SetActivePanel(tpNoteEditor);
    EXPECT_TRUE(host_->Calls.empty());
    view.SetActivePanel(tpGlobalCtrl);   // no caption of its own: all others inactive
    EXPECT_EQ(host_->Calls, (std::vector<std::string>{"Menus 6"}));
    // The number before the colon is the panel's: 5 is the event list, 8 the note editor. Both
    // open panels lose their caption, and the host hears the number 6 of the global controllers.
    EXPECT_EQ(PanelLog(), (std::vector<std::string>{"5:Caption off", "8:Caption off"}));
    EXPECT_FALSE(view.Arrangement().CaptionActive());
    // Closing the split while the note editor is active gives the arrangement the focus.
    view.SetActivePanel(tpNoteEditor);
    view.CloseSplitView(true);
    EXPECT_EQ(view.ActivePanel(), tpArrangement);
    EXPECT_TRUE(view.Arrangement().CaptionActive());
    view.SetActivePanel(tpEventList);
    // Hiding the list while it is active must hand the focus back just as closing the split does.
    view.HideEventList(true);
    EXPECT_EQ(view.ActivePanel(), tpArrangement);
}

TEST_F(TapeViewTest, TheViewStateSurvivesAViewSwitchAndASaveAndReopen)
{
    {
        TTapeView &view = Open({1000, 800}, false, -1);
        view.Arrangement().OpenEventBtnClick();
        view.ShowSplitView(skBand);
        view.Arrangement().SetTopTrack(5);
        // The song is the only link between the two views, so the top track has to be stored
        // before the first view is deleted.
        view.StoreViewState(song_.get());
    }
    view_.reset();   // the song window switches to the score view and back
    // Built by hand and not with Open, which would overwrite the stored state with its own
    // arguments and leave nothing to test.
    auto &again = *(view_ = std::make_unique<TTapeView>(window_.get(), *host_, *song_));
    again.resize(1000, 800);
    again.RestoreViewState(song_.get());
    ASSERT_NE(again.EventList(), nullptr);
    ASSERT_NE(again.LowerPanel(), nullptr);
    EXPECT_EQ(again.LowerPanel()->Number(), tpBand);
    EXPECT_EQ(again.Arrangement().PartView->TopRow, 5);
    // The song is closed as the last one and opened again: the settings carry it.
    SaveSongViewState(song_->ViewState, *SettingsFile);
    // A fresh song knows nothing of the earlier view, so the values checked below can only have
    // come through the settings.
    auto reopened = MarkSong(96);
    InitSongViewState(reopened->ViewState, SettingsFile.get());
    EXPECT_TRUE(EventListOpen(reopened->ViewState));
    EXPECT_TRUE(SplitOpen(reopened->ViewState));
    EXPECT_EQ(SplitKind(reopened->ViewState), skBand);
}

// ---- Refreshes -------------------------------------------------------------------------------

TEST_F(TapeViewTest, ThePanelsHearChangeReportsThemselves)
{
    // The view forwards no change report: each panel hears its song itself.
    const auto publish = [this](uint32_t what) {
        // Publishes through the song's own change list, the way an edit reports, without calling
        // the view.
        TSongChange change;
        change.Song = song_.get();
        change.What = what;
        song_->Changes.Publish(change);
    };
    for (const uint8_t split : {skGlobalCtrl, skNoteEditor, skScore, skBand}) {
        SCOPED_TRACE(int(split));
        Open({1000, 800}, true, split);
        PanelLog().clear();
        publish(saEverything);
        // The logging panels note what is called on them, so a report passed on by the view would
        // show up here, whichever lower panel is open.
        EXPECT_TRUE(PanelLog().empty());
    }
    // Direct rebuilds of one panel.
    TTapeView &view = Open({1000, 800}, true, skGlobalCtrl);
    PanelLog().clear();
    view.RefreshSequencerAndList();
    view.RefreshTrackVolume(4);
    // Each call reaches one panel only: the list is rebuilt by the first, the strip of track 4 by
    // the second.
    EXPECT_EQ(PanelLog(), (std::vector<std::string>{"5:RebuildList -1 none", "6:MixerStrip 4"}));
}

TEST_F(TapeViewTest, PositionsReachEveryPanel)
{
    TTapeView &view = Open({1000, 800}, true, skNoteEditor);
    // A position before the start is raised to 0, and the host and both panels get the raised
    // value.
    view.SetPlayPosition(-1, false);
    EXPECT_EQ(host_->Calls, (std::vector<std::string>{"Locate 0"}));
    EXPECT_EQ(PanelLog(), (std::vector<std::string>{"5:Position 0", "8:Position 0"}));
    host_->Calls.clear();
    PanelLog().clear();
    // While the host plays, a new position goes to the host alone; the panels get none from this
    // call.
    host_->IsPlaying = true;
    view.SetPositionAll(500);
    EXPECT_EQ(host_->Calls, (std::vector<std::string>{"Locate 500"}));
    EXPECT_TRUE(PanelLog().empty());
    PanelLog().clear();
    view.SetLocatorsFromSequencer(96, 384);
    // The locators reach the note editor but not the event list, though both are open.
    EXPECT_EQ(PanelLog(), (std::vector<std::string>{"8:Locators 96 384"}));
    EXPECT_EQ(view.LoopCount(), 65535);
}

TEST_F(TapeViewTest, KeysHotKeysAndStepKeysReachTheActivePanel)
{
    struct Case {
        uint8_t Split;
        uint8_t Active;
        // Key and hot key go to the active panel, but a step note goes to the open note editor or
        // score even when the arrangement is active, as the second row shows. The note arrives as
        // 144, which is 0x90. Kind skScore4 is restored as the note editor, so its row matches the
        // first.
        std::vector<std::string> Expected;
    };
    const Case cases[] = {
        {skNoteEditor, tpNoteEditor, {"8:KeyDown 65", "8:HotKey 11", "8:Step 144 recording"}},
        {skNoteEditor, tpArrangement, {"8:Step 144 recording"}},
        {skScore4, tpNoteEditor, {"8:KeyDown 65", "8:HotKey 11", "8:Step 144 recording"}},
        {skScore, tpScore, {"15:KeyDown 65", "15:KeyUp 65", "15:HotKey 11", "15:Step 144 recording"}},
        {skGlobalCtrl, tpArrangement, {}},
    };
    for (const Case &c : cases) {
        TTapeView &view = Open({1000, 800}, false, c.Split);
        view.SetActivePanel(c.Active);
        PanelLog().clear();
        view.ForwardKeyDown(65, Qt::NoModifier);
        view.ForwardKeyUp(65, Qt::NoModifier);
        view.ForwardStepCommand(1, Qt::NoModifier);   // no command
        view.ForwardStepCommand(11, Qt::NoModifier);
        view.StepInputNote(0x90, true, nullptr);
        EXPECT_EQ(PanelLog(), c.Expected) << int(c.Split) << " " << int(c.Active);
    }
}

// ---- Track commands ------------------------------------------------------------------------------

TEST_F(TapeViewTest, TrackCommands)
{
    // Tracks 2 to 5 get the channels 0 to 3; track 5 is then moved to channel 1, so that boost has
    // two tracks on one channel to work on.
    for (int t = 2; t <= 5; ++t)
        song_->Track(t)->Setup("T", 2, uint8_t(t - 2), 0, 100, 0, nullptr, true);
    song_->Track(5)->MidiChannel = 1;   // shares track 3's channel
    const auto condition = [&](int t) { return int(song_->Track(t)->Condition); };
    const int B = NTC_BandHide;   // track 4 is hidden from the band
    struct {
        const char *Name;
        // Pairs of command and track, run in order: 0 toggles mute, 2 and 3 set and clear m, 4 and
        // 5 start and end a solo, 6 and 7 switch boost on and off.
        std::vector<std::pair<uint8_t, int>> Commands;
        // The flags add up, so track 4 keeps its band flag throughout. Solo on track 3 hides 2, 4
        // and 5 and leaves 3 at 0. Boost on track 3 marks track 5 too, and boost off given on 5
        // clears both, since they share a channel.
        std::vector<int> Conditions;   // tracks 2 to 5 afterwards
    } const cases[] = {
        {"-1 does nothing", {{0, -1}}, {0, 0, B, 0}},
        {"1 does nothing", {{1, 2}}, {0, 0, B, 0}},
        {"mute", {{0, 2}}, {NTC_Hide, 0, B, 0}},
        {"mute twice", {{0, 2}, {0, 2}}, {0, 0, B, 0}},
        {"mute keeps the band's flag", {{0, 4}}, {0, 0, NTC_Hide | B, 0}},
        {"m", {{2, 2}}, {NTC_SoloHide, 0, B, 0}},
        {"m off touches only its track", {{2, 2}, {2, 3}, {3, 2}}, {0, NTC_SoloHide, B, 0}},
        {"solo", {{4, 3}}, {NTC_SoloHide, 0, NTC_SoloHide | B, NTC_SoloHide}},
        {"solo on a muted track changes nothing", {{0, 2}, {4, 2}}, {NTC_Hide, 0, B, 0}},
        {"solo off on the solo track ends it", {{4, 3}, {5, 3}}, {0, 0, B, 0}},
        {"the m mutes stay when a solo ends", {{2, 2}, {4, 3}, {5, 3}}, {NTC_SoloHide, 0, B, 0}},
        {"boost on a channel", {{6, 3}}, {0, NTC_BoostTrack, B, NTC_BoostTrack}},
        {"boost on a muted track ends the solo only", {{4, 2}, {0, 3}, {6, 3}}, {0, NTC_Hide, B, 0}},
        {"boost off", {{6, 3}, {7, 5}}, {0, 0, B, 0}},
        {"a solo clears every boost", {{6, 3}, {4, 2}, {5, 2}}, {0, 0, B, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // All rows use one song, and a row may leave a solo running. It is ended first and the
        // flags are set afterwards, so nothing that ending it writes can remain.
        song_->EndSolo(true);
        for (int t = 2; t <= 5; ++t)
            song_->Track(t)->Condition = t == 4 ? NTC_BandHide : 0;
        TTapeView &view = Open({1000, 800}, false, -1);
        for (const auto &[command, track] : c.Commands)
            view.TrackCommand(command, track, true);
        EXPECT_EQ((std::vector<int>{condition(2), condition(3), condition(4), condition(5)}), c.Conditions);
    }
}

TEST_F(TapeViewTest, TrackCommandsRefreshThePanels)
{
    TTapeView &view = Open({1000, 800}, true, skGlobalCtrl);
    song_->Track(2)->Setup("T", 2, 0, 0, 100, 0, nullptr, true);
    struct {
        uint8_t Command;
        // The flag matters only for some commands: 0 and 10 refresh even without it, 8 refreshes
        // only with it, 1 and 15 do nothing even with it.
        bool RefreshFlag;
        std::vector<std::string> Log;
    } const cases[] = {
        {0, false, {"5:RefreshList", "6:MixerStrip 2"}},
        {1, true, {}},
        {4, true, {"5:RefreshList", "6:MixerStrip 2 all"}},
        {8, false, {}},
        {8, true, {"5:RefreshList", "6:MixerStrip 2"}},
        {10, false, {"5:RebuildList -1 none"}},
        {12, true, {"5:RebuildList -1 none"}},
        {15, true, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.Command));
        song_->EndSolo(true);
        song_->Track(2)->Condition = 0;
        // Cleared after the solo is ended and the flags are reset, so that only the command itself
        // is logged.
        PanelLog().clear();
        view.TrackCommand(c.Command, 2, c.RefreshFlag);
        EXPECT_EQ(PanelLog(), c.Log);
    }
}

// ---- Edits ---------------------------------------------------------------------------------------

TEST_F(TapeViewTest, TempoListEditsUndoToTheSameSong)
{
    // Four quarters of 96 ticks each.
    const int32_t bar = 384;
    struct {
        const char *Name;
        int Mode;
        // Each item holds a tick, the target tick used by mode 4, and the tempo. In mode 1 the
        // first and last item bound the range: 384 to 2304 replaces the entry at 2304 and spares
        // the one at 0. In mode 3 the item at 2314 meets no entry of its own and changes the one
        // at 2304.
        std::vector<TTempoItem> Items;
        std::vector<std::pair<int32_t, int32_t>> After;   // the tempo entries afterwards
    } const cases[] = {
        {"1 replaces the range", 1, {{bar, 0, 100, 0}, {bar + 96, 0, 110, 0}, {6 * bar, 0, 90, 0}},
         {{0, 120}, {bar, 100}, {bar + 96, 110}, {6 * bar, 90}}},
        {"2 removes the range", 2, {{0, 0, 0, 0}, {8 * bar, 0, 0, 0}}, {}},
        {"3 changes values", 3, {{0, 0, 140, 0}, {6 * bar + 10, 0, 60, 0}}, {{0, 140}, {6 * bar, 60}}},
        {"4 moves, one onto the next", 4, {{0, bar * 6, 0, 0}, {6 * bar, 7 * bar, 0, 0}},
         {{6 * bar, 120}, {7 * bar, 96}}},
    };
    // Taken before the loop from the fixture's song; each pass makes the same song anew, so the
    // tick holds for all of them.
    const int32_t secondTempo = BarTick(*song_, 6);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // The view has to go before the song it works on is replaced. The host is renewed below
        // for the same reason, before Open builds a view on it.
        view_.reset();
        song_ = MarkSong(96);
        // The second tempo entry of the song stands at 6 bars of 4/4 here.
        song_->GlobalCtrlColl.DeleteTempoAt(secondTempo);
        song_->GlobalCtrlColl.AddTempo(6 * bar, 96);
        host_ = std::make_unique<THostLog>(*song_);
        TTapeView &v = Open({1000, 800}, false, -1);
        // Taken after the tempo entries are rearranged, so undo is measured against the state just
        // before the edit.
        const std::string before = SongText(*song_);
        // The table is const, so the edit is given a list of its own.
        std::vector<TTempoItem> items = c.Items;
        v.DoTempoListEdit(c.Mode, items);
        std::vector<std::pair<int32_t, int32_t>> tempos;
        // The tempo stands in the flags of each entry's first message.
        for (int i = 0; i < song_->GlobalCtrlColl.Count(); ++i)
            tempos.emplace_back(song_->GlobalCtrlColl.Counter(i)->Tick,
                                song_->GlobalCtrlColl.Counter(i)->Msgs.Msg(0)->Flags);
        EXPECT_EQ(tempos, c.After);
        const std::string after = SongText(*song_);
        // True undoes, false redoes. Comparing the text of the whole song also catches a change
        // outside the tempo entries.
        host_->UndoRedo(true);
        EXPECT_EQ(SongText(*song_), before) << FirstDifference(SongText(*song_), before);
        host_->UndoRedo(false);
        EXPECT_EQ(SongText(*song_), after) << FirstDifference(SongText(*song_), after);
    }
    std::vector<TTempoItem> none;
    const size_t pushed = host_->Calls.size();
    // An empty list must not reach the host at all, so no undo step appears for an edit that
    // changes nothing.
    view_->DoTempoListEdit(1, none);
    EXPECT_EQ(host_->Calls.size(), pushed);
}

TEST_F(TapeViewTest, TheRecordingGoesIntoThePartThatHoldsIt)
{
    TTrackHeader &track2 = *song_->Track(2);
    track2.Setup("T", 2, 0, 0, 100, 0, nullptr, true);
    int index = -1;
    // The part ends on the last tick before bar 7, hence the -1.
    TPart *current = track2.CreatePart("P", BarTick(*song_, 3), BarTick(*song_, 7) - 1, 2, 4, 2, index);
    TTapeView &view = Open({1000, 800}, false, skNoteEditor);
    // The part must be made current, as the first search below is answered from the part shown in
    // the note editor.
    view.SetCurrentPart(2, current);
    const std::string before = SongText(*song_);
    // A take inside the current part shown in the note editor: that part, nothing made.
    {
        TUndoBasisObject record(13280, 0, 0);
        TPart *part = nullptr;
        // Both results start with values that are no answer, so the checks show that the search
        // filled them in.
        int track = -1;
        ASSERT_TRUE(view.FindRecordPart(record, *song_, part, track, BarTick(*song_, 3) + 96, BarTick(*song_, 4), 3,
                                        4));
        EXPECT_EQ(part, current);
        EXPECT_EQ(track, 2);
        // With a part already there the undo record has to stay empty.
        EXPECT_EQ(record.Items.Count(), 0);
    }
    // A take that starts before it: a new part "Rec" in the next track free over the take.
    auto record = std::make_unique<TUndoBasisObject>(13280, 0, 0);
    TPart *part = nullptr;
    int track = -1;
    // The take runs from 0 to bar 4 and so begins before the part at bar 3. Track 2 is occupied
    // for part of that time, so the new part goes to track 3 and starts with the take at 0.
    ASSERT_TRUE(view.FindRecordPart(*record, *song_, part, track, 0, BarTick(*song_, 4), 1, 4));
    EXPECT_EQ(part->PartName, "Rec");
    EXPECT_EQ(track, 3);
    EXPECT_EQ(part->PartStart, 0);
    // Read before the commit: the search has already put the part into the song, and the record
    // only carries what undo needs.
    const std::string after = SongText(*song_);
    // The edit takes over the record, which is why this one is on the heap while the one above
    // could live on the stack.
    TSongEdit(*song_, std::move(record)).Commit();
    host_->UndoRedo(true);
    EXPECT_EQ(SongText(*song_), before) << FirstDifference(SongText(*song_), before);
    host_->UndoRedo(false);
    EXPECT_EQ(SongText(*song_), after) << FirstDifference(SongText(*song_), after);
}
