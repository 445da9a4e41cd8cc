// The sequencer form on the orchestral song (36 tracks, 480 ticks a quarter)
// opened through the program's import: its layout, the wheel, the zoom
// popups, the horizontal range, markers, the master volume and track files,
// every change undone to the same song and redone; and playing.
#include "seqfixture.h"
#include "tapefixture.h"

#include "controls/sliders/alscrollbar.h"
#include "controls/buttons/bitbttn.h"
#include "controls/sliders/easyscroller.h"
#include "controls/sliders/scrollcomponent.h"
#include "controls/buttons/speedbttn.h"
#include "controls/buttons/textbttn.h"
#include "document/song.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/settingsids.h"
#include "foundation/tickresolution.h"
#include "mididevices/songplaysnapshot.h"
#include "platform/midi/midiapi.h"
#include "platform/midi/midiengine.h"
#include "sequencer/eventlist/eventdlg.h"
#include "sequencer/arrangement/partroll.h"
#include "sequencer/arrangement/sequenzerform.h"
#include "sequencer/tapeviewstate.h"
#include "song/events/counters.h"
#include "song/events/textcolls.h"
#include "song/instruments/instrlib.h"
#include "song/instruments/instrlibfiles.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

using namespace seqtest;
using namespace tapetest;

namespace {

// Drives the arrangement form inside a complete tape view and compares the song's saved text
// before and after. One song, opened once for the suite, serves the tests and keeps what they
// change, so a test that compares takes its own text first. SetUp swaps the settings, sets the
// global tick resolution to the song's and builds host, window and view in that order, since the
// view is given the other two. The tests then act through the form's widgets and handlers, and
// ExpectUndoRedo steps the host back and forth and leaves the song in its changed state.
class SequenzerFormTest : public ::testing::Test {
protected:
    // The suite owns the song through a raw pointer after release(), so TearDownTestSuite has to
    // delete it. A null result is caught by the assertion in SetUp.
    static void SetUpTestSuite() { orchestral_ = OpenScore("concerto_for_orchestra_1.mid").release(); }
    static void TearDownTestSuite()
    {
        delete orchestral_;
        orchestral_ = nullptr;
        // The tick resolution is global and SetUp left it at the song's value; tests that run
        // later in the same program would otherwise inherit it.
        TickerResolution.SetPPQ(96);
    }

    void SetUp() override
    {
        // The settings are moved aside before the new object is assigned, or the assignment would
        // destroy them. TearDown also runs when the assertion below fails, so they come back in
        // that case too.
        saved_ = std::move(SettingsFile);
        SettingsFile = std::make_unique<TConfigFile>("/nonexistent/sequenzer.cfd", SettingsFileVersion);
        ASSERT_NE(orchestral_, nullptr);
        TickerResolution.SetPPQ(orchestral_->ppQTickerRes);
        song_ = orchestral_;
        // The shared song still holds the undo steps and the open panes of the test before. Step
        // counts, such as the 2 expected in the master volume test, hold only from an empty store.
        song_->UndoStore.Clear();
        EventListOpen(song_->ViewState) = false;
        SplitOpen(song_->ViewState) = false;
        host_ = std::make_unique<THostLog>(*song_);
        window_ = std::make_unique<THost>(false, QSize(1200, 800));
        view_ = std::make_unique<TTapeView>(window_.get(), *host_, *song_);
        view_->resize(1200, 800);
        view_->show();
        view_->RestoreViewState(song_);
        form_ = &view_->Arrangement();
    }
    void TearDown() override
    {
        // The view is a child of the window, and a Qt parent deletes its children: with the window
        // gone first, view_ would delete the same object a second time. The settings return last,
        // so the view still meets the test's own while it is destroyed.
        view_.reset();
        window_.reset();
        SettingsFile = std::move(saved_);
    }

    // The last steps undone give the song of before, redone the song as it is now.
    void ExpectUndoRedo(const std::string &before, int steps)
    {
        // The number of steps must be the number of undo steps made since the text in before was
        // taken. The texts are compared inside EXPECT_TRUE so that a failure prints the first
        // difference instead of two whole songs.
        const std::string after = SongText(*song_);
        for (int i = 0; i < steps; ++i)
            host_->UndoRedo(true);
        const std::string undone = SongText(*song_);
        EXPECT_TRUE(undone == before) << FirstDifference(undone, before);
        for (int i = 0; i < steps; ++i)
            host_->UndoRedo(false);
        const std::string redone = SongText(*song_);
        EXPECT_TRUE(redone == after) << FirstDifference(redone, after);
    }

    static TTapeSong *orchestral_;
    std::unique_ptr<TConfigFile> saved_;
    TTapeSong *song_ = nullptr;
    std::unique_ptr<THostLog> host_;
    std::unique_ptr<THost> window_;
    std::unique_ptr<TTapeView> view_;
    TSequenzerForm *form_ = nullptr;
};

TTapeSong *SequenzerFormTest::orchestral_ = nullptr;

}  // namespace

TEST_F(SequenzerFormTest, LayoutKeepsWholeRowsAndNothingNegative)
{
    // The rows start at y 40 and the scrollbar below them is 17 high, so a height of 700 leaves at
    // most 643 pixels: 33 rows of 19 make 627 and 16 rows of 40 make 640. The scrollbar follows 2
    // pixels below the last whole row, at 40 + 627 + 2 = 669. In the tiny form the same sums would
    // go below zero, and the sizes stop at 0.
    struct {
        const char *Name;
        QSize Size;
        int32_t RowHeight;
        QRect Tracks, Parts, Vert, Horz, HorzZoom, Ruler, OpenEvent, ShowBand, OpenSplit, VertZoom;
    } const cases[] = {
        {"a partial row is cut", {1000, 700}, 19, {1, 40, 252, 627}, {255, 40, 726, 627}, {983, 40, 17, 628},
         {255, 669, 728, 17}, {983, 669, 17, 17}, {255, 1, 726, 38}, {983, 0, 16, 40}, {154, 669, 51, 17},
         {205, 669, 34, 17}, {239, 669, 17, 17}},
        {"rows of 40", {1000, 700}, 40, {1, 40, 252, 640}, {255, 40, 726, 640}, {983, 40, 17, 641},
         {255, 682, 728, 17}, {983, 682, 17, 17}, {255, 1, 726, 38}, {983, 0, 16, 40}, {154, 682, 51, 17},
         {205, 682, 34, 17}, {239, 682, 17, 17}},
        {"a tiny form", {100, 50}, 19, {1, 40, 252, 0}, {255, 40, 0, 0}, {83, 40, 17, 1}, {255, 42, 0, 17},
         {255, 42, 17, 17}, {255, 1, 0, 38}, {83, 0, 16, 40}, {154, 42, 51, 17}, {205, 42, 34, 17},
         {239, 42, 17, 17}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // A form of its own for each case, so that no geometry carries over from the case before;
        // it has no part in the view's form.
        TSequenzerForm form(window_.get());
        form.SetRowHeight(c.RowHeight);
        form.resize(c.Size);
        form.LayoutForm();
        EXPECT_EQ(form.TrackColumn->geometry(), c.Tracks);
        EXPECT_EQ(form.PartView->geometry(), c.Parts);
        EXPECT_EQ(form.VertScrollbar->geometry(), c.Vert);
        EXPECT_EQ(form.HorzScrollbar->geometry(), c.Horz);
        EXPECT_EQ(form.HorzZoomBttn->geometry(), c.HorzZoom);
        EXPECT_EQ(form.BarRuler->geometry(), c.Ruler);
        EXPECT_EQ(form.OpenEventBtn->geometry(), c.OpenEvent);
        EXPECT_EQ(form.ShowBandBttn->geometry(), c.ShowBand);
        EXPECT_EQ(form.OpenSplitBtn->geometry(), c.OpenSplit);
        EXPECT_EQ(form.VertZoomBtn->geometry(), c.VertZoom);
    }
}

TEST_F(SequenzerFormTest, TheWheel)
{
    // Zoom is in ticks per pixel, so a smaller number is a closer view. At 480 ticks a quarter q /
    // 4 is 120, or 4 pixels a quarter, and one step of the wheel changes it by q / 60 = 8: in to
    // 112, out to 128.
    const double q = song_->ppQTickerRes;
    const QPoint overTracks = form_->TrackColumn->geometry().center();
    const QPoint overParts = form_->PartView->geometry().center();
    const QPoint overRuler = form_->BarRuler->geometry().center();
    struct {
        const char *Name;
        QPoint At;
        // A step needs 120 units in total, which may arrive in small pieces: seven of 15 make 105
        // and move nothing, the eighth reaches 120.
        std::vector<int> Deltas;
        Qt::KeyboardModifiers Modifiers;
        int Row, Bar;       // vertical and horizontal scroll positions afterwards
        int32_t RowHeight;
        double Zoom;
    } const cases[] = {
        {"up: one row up", overParts, {120}, Qt::NoModifier, 4, 10, 19, q / 4},
        {"down over the track column", overTracks, {-120, -120}, Qt::NoModifier, 7, 10, 19, q / 4},
        {"seven of 15 are not yet a step", overParts, {15, 15, 15, 15, 15, 15, 15}, Qt::NoModifier, 5, 10, 19, q / 4},
        {"eight of 15 make a step", overParts, {15, 15, 15, 15, 15, 15, 15, 15}, Qt::NoModifier, 4, 10, 19, q / 4},
        {"Shift over the parts: bars", overParts, {-120}, Qt::ShiftModifier, 5, 11, 19, q / 4},
        {"Shift over the track column: nothing", overTracks, {-120}, Qt::ShiftModifier, 5, 10, 19, q / 4},
        {"Ctrl over the track column: taller rows", overTracks, {120}, Qt::ControlModifier, 5, 10, 20, q / 4},
        {"Ctrl over the parts: zoom in", overParts, {120}, Qt::ControlModifier, 5, 10, 19, q / 4 - q / 60},
        {"Ctrl over the parts: zoom out", overParts, {-120}, Qt::ControlModifier, 5, 10, 19, q / 4 + q / 60},
        {"Alt: nothing", overParts, {120}, Qt::AltModifier, 5, 10, 19, q / 4},
        {"over the ruler: nothing", overRuler, {120}, Qt::NoModifier, 5, 10, 19, q / 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // The cases share one form, so the row height, the zoom and both positions are set again
        // before each one.
        form_->SetRowHeight(19);
        form_->SetZoom(q / 4);
        // Tracks and bars count from 1 and the scrollbars from 0: track 6 is position 5 and bar 11
        // position 10, the values expected wherever the wheel does nothing.
        form_->SetTopTrack(6);
        form_->ScrollToBar(11);
        for (int delta : c.Deltas)
            Wheel(*form_, c.At, delta, c.Modifiers);
        EXPECT_EQ(form_->VertScrollbar->Position(), c.Row);
        EXPECT_EQ(form_->HorzScrollbar->Position(), c.Bar);
        EXPECT_EQ(form_->RowHeight(), c.RowHeight);
        EXPECT_DOUBLE_EQ(form_->Zoom(), c.Zoom);
    }
    // The wheel reaches both row-height limits and stops there.
    form_->SetRowHeight(39);
    // The first step goes from 39 to 40, the second has to leave it there; below, 20 goes to 19
    // and stays in the same way.
    Wheel(*form_, overTracks, 120, Qt::ControlModifier);
    Wheel(*form_, overTracks, 120, Qt::ControlModifier);
    EXPECT_EQ(form_->RowHeight(), 40);
    form_->SetRowHeight(20);
    Wheel(*form_, overTracks, -120, Qt::ControlModifier);
    Wheel(*form_, overTracks, -120, Qt::ControlModifier);
    EXPECT_EQ(form_->RowHeight(), 19);
    // The default of 0 is no possible row height, so a value that was not stored fails here.
    EXPECT_EQ(SettingsFile->GetInteger(sidTrackRowHeight, 0), 19);
}

TEST_F(SequenzerFormTest, ZoomPopupsFollowTheHeldPointer)
{
    const double q = song_->ppQTickerRes;
    form_->SetZoom(q / 4);
    for (bool horizontal : {true, false}) {
        SCOPED_TRACE(horizontal ? "horizontal" : "vertical");
        QWidget *button = horizontal ? static_cast<QWidget *>(form_->HorzZoomBttn) : form_->VertZoomBtn;
        QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));
        TC2_EasyScroller *popup = form_->ZoomPopup();
        ASSERT_NE(popup, nullptr);
        popup->SetMovesPointer(false);
        // The press went to the button, but the popup tracks the pointer in its own coordinates,
        // so the point is converted through the screen position.
        const QPoint pressed = popup->mapFromGlobal(button->mapToGlobal(QPoint(8, 8)));
        // The track is 68 pixels long: 17 to the right is a quarter of it, 34 upwards is half.
        const QPoint moved = horizontal ? pressed + QPoint(17, 0) : pressed + QPoint(0, -34);
        Move(*popup, moved);
        Release(*popup, moved);
        // Pending events are handled first, so that a popup which closes through the event loop is
        // gone when the form is asked for it.
        QApplication::processEvents();
        EXPECT_EQ(form_->ZoomPopup(), nullptr);
        if (horizontal) {
            // A quarter of the track: a quarter of the range from q / 50 to q.
            EXPECT_NEAR(form_->Zoom(), q / 4 + (q - q / 50) / 4, (q - q / 50) / 68);
            // The settings hold the inverse measure, pixels per quarter: a zoom of 237.6 is stored
            // as about 2.02.
            EXPECT_NEAR(SettingsFile->GetReal(sidArrangementPixelsPerQuarter, 0), q / form_->Zoom(), 1e-9);
        } else {
            EXPECT_EQ(form_->RowHeight(), 30);   // half the track: 19 + 10.5, rounded to even
        }
    }
}

TEST_F(SequenzerFormTest, TheRangeGrowsAtItsEndUpTo9988Bars)
{
    const std::string text = SongText(*song_);
    // With 820 set, the minimum alone decides the scrollbar's maximum. The song's bar count must
    // be no higher for the assertion on Max() to hold.
    song_->MinBarCount = 820;
    form_->RecomputeHorzRange();
    ASSERT_EQ(form_->HorzScrollbar->Max(), 820);
    // Moving the scrollbar to its end is what extends the range, here by 11 bars to 831. Position
    // 820 shows bar 821 first.
    form_->HorzScrollbar->SetPosition(820);
    EXPECT_EQ(song_->MinBarCount, 831);
    EXPECT_EQ(form_->HorzScrollbar->Max(), 831);
    EXPECT_EQ(form_->BarRuler->StartBar, 821);
    EXPECT_TRUE(SongText(*song_) == text);   // the view's reach is no part of the song file
    // A scroll by the form itself, as following the play position, does not grow it.
    form_->ScrollToBar(832);
    EXPECT_EQ(song_->MinBarCount, 831);
    // This is already above the limit, so reaching the end adds nothing.
    song_->MinBarCount = 9990;
    form_->RecomputeHorzRange();
    form_->HorzScrollbar->SetPosition(9990);
    EXPECT_EQ(song_->MinBarCount, 9990);
    // The reach lives in the shared song and undo does not cover it here, so it is put back by
    // hand.
    song_->MinBarCount = 820;
    form_->RecomputeHorzRange();
    // The step follows the zoom in bars: at least one.
    form_->SetZoom(song_->ppQTickerRes / 4.0);
    EXPECT_EQ(form_->HorzScrollbar->SmallChange(), 4);
    EXPECT_EQ(form_->HorzScrollbar->LargeChange(), 16);
    form_->SetZoom(song_->ppQTickerRes / 50.0);
    EXPECT_EQ(form_->HorzScrollbar->SmallChange(), 1);
}

TEST_F(SequenzerFormTest, Markers)
{
    const int32_t at = BarTick(*song_, 10);
    host_->Position = at;
    QAction *choose = nullptr;
    // Replaces the popup, which would wait for a user. The action is read through the reference
    // when the menu is shown, so the test picks an entry by assigning choose beforehand; a
    // disabled entry is left alone, as a click on it would be.
    form_->PopupMarkerMenu = [&](QMenu &, QPoint) {
        if (choose && choose->isEnabled())
            choose->trigger();
    };
    std::string typed;
    int32_t movedTo = -1;
    // Plays the user in the event dialog: enters the text, moves the event when movedTo is not
    // negative, and returns 1 to accept.
    form_->RunEventDialog = [&](TEventDlg &dialog) {
        dialog.EditTextChord->setText(QString::fromStdString(typed));
        if (movedTo >= 0)
            dialog.ShowPosition(movedTo);
        return 1;
    };
    // Gives an empty string when no marker lies at the tick, which is how the moved and the
    // deleted marker are recognised below.
    const auto markerAt = [&](int32_t tick) -> std::string {
        for (const TMetaStrCounter *m : song_->MetaEvents)
            if (m->MetaType == TMetaStrCounterColl::MarkerType && m->Tick == tick)
                return m->GetDataText();
        return {};
    };
    const std::string before = SongText(*song_);
    // Inserted at the play position.
    typed = "Fanfare";
    choose = form_->InsertMetaMarker;
    form_->ShowMarkerMenu(10, 30);
    EXPECT_EQ(markerAt(at), "Fanfare");
    // A marker right at the position: no second one there.
    form_->ShowMarkerMenu(10, 30);
    EXPECT_FALSE(form_->InsertMetaMarker->isEnabled());
    EXPECT_EQ(form_->EditMetaMarker->text().toStdString(), ".E. \"Fanfare\"...");
    // Its text changed, then moved a bar on.
    typed = "Tutti";
    choose = form_->EditMetaMarker;
    form_->ShowMarkerMenu(10, 30);
    EXPECT_EQ(markerAt(at), "Tutti");
    // The play position stays at bar 10, where the marker still is when the menu opens; the dialog
    // then carries it to bar 11.
    movedTo = BarTick(*song_, 11);
    form_->ShowMarkerMenu(10, 30);
    EXPECT_EQ(markerAt(movedTo), "Tutti");
    EXPECT_EQ(markerAt(at), "");
    // Deleted after the question; No keeps it.
    host_->Position = movedTo;
    choose = form_->DeleteMetaMarker;
    {
        TBoxAnswers answers({7});
        form_->ShowMarkerMenu(10, 30);
        ASSERT_EQ(answers.Shown().size(), 1u);
    }
    EXPECT_EQ(markerAt(movedTo), "Tutti");
    {
        TBoxAnswers answers({1});
        form_->ShowMarkerMenu(10, 30);
    }
    EXPECT_EQ(markerAt(movedTo), "");
    // Four steps: inserted, text changed, moved, deleted. The disabled insert and the deletion
    // answered with No must not have added one.
    ExpectUndoRedo(before, 4);
    // Nothing while the song plays.
    host_->IsPlaying = true;
    const size_t calls = host_->Calls.size();
    // Called directly, past the menu and its disabled entries, so the handler itself has to
    // refuse. An unchanged call count shows that the host was not asked for anything.
    form_->InsertMetaMarkerClick();
    EXPECT_EQ(host_->Calls.size(), calls);
    host_->IsPlaying = false;
}

TEST_F(SequenzerFormTest, TheMasterVolume)
{
    const std::string before = SongText(*song_);
    // The knob's change is one undo step.
    form_->VolumeIncScroller->SetNumber(-20);
    EXPECT_EQ(song_->MasterDelta, -20);
    EXPECT_TRUE(form_->SetMasterDeltaBtn->isVisibleTo(form_));
    // Starts at 2, since track 1 is the recording track and takes no part in the check.
    for (int t = 2; t <= TTapeSong::TrackCount; ++t)
        if (!song_->Track(t)->IsUnused())
            EXPECT_EQ(song_->Track(t)->VolumePercent, -20);
    // Baked: every volume controller and header volume 20 percent lower, the
    // change back to 0 and applied once.
    int tracks = 0;
    for (int t = 1; t <= TTapeSong::TrackCount; ++t)
        tracks += !song_->Track(t)->IsUnused();
    const int track = song_->Track(2)->IsUnused() ? 3 : 2;
    // Kept now, because baking overwrites it and the expected value is worked out from the old
    // one.
    const uint8_t header = song_->Track(track)->HdrVolume;
    form_->SetMasterDeltaBtnClick();
    EXPECT_EQ(song_->MasterDelta, 0);
    EXPECT_EQ(form_->VolumeIncScroller->GetValue(), 0);
    EXPECT_FALSE(form_->SetMasterDeltaBtn->isVisibleTo(form_));
    EXPECT_EQ(song_->Track(track)->HdrVolume, TTapeSong::ApplyPercent(header, -20, 0));
    EXPECT_EQ(song_->Track(track)->VolumePercent, 0);
    // One step for the knob and one for baking; the count relies on SetUp having cleared the
    // store.
    ASSERT_EQ(song_->UndoStore.UndoList().Count(), 2);
    const auto *record = song_->UndoStore.UndoList().ItemAs<TUndoBasisObject>(0);
    EXPECT_GT(record->Items.Count(), tracks);   // the change, the headers and the controllers
    ExpectUndoRedo(before, 2);
}

TEST_F(SequenzerFormTest, TrackFiles)
{
    QTemporaryDir dir;
    const std::string file = (dir.path() + "/strings.trk").toStdString();
    int asked = 0;
    std::string answer = file;
    // Answers the file question for both export and import, since the flag is ignored, and counts
    // how often it is asked.
    form_->AskTrackFile = [&](std::string &name, bool) {
        ++asked;
        name = answer;
        return true;
    };
    // Selects the given track and deselects the rest, so the palette commands have one track to
    // work on.
    const auto select = [&](int only) {
        for (int t = 1; t <= TTapeSong::TrackCount; ++t)
            song_->Track(t)->Selected = t == only;
    };
    // Track 1, the recording track, is neither written nor replaced.
    select(1);
    form_->ExportTrack();
    form_->ImportTrack();
    // No question at all: the refusal comes before a file name is asked for.
    EXPECT_EQ(asked, 0);
    select(5);
    form_->TrackPaletteButton(2);
    ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(file)));
    const std::string name5 = song_->Track(5)->TrackName;
    select(9);
    // Taken after track 9 is selected, so that the selection cannot show up as a difference after
    // undo.
    const std::string before = SongText(*song_);
    form_->TrackPaletteButton(3);
    EXPECT_EQ(song_->Track(9)->TrackName, name5);
    EXPECT_EQ(song_->Track(9)->Parts->Count(), song_->Track(5)->Parts->Count());
    ExpectUndoRedo(before, 1);
    const std::string after = SongText(*song_);
    // A damaged file says why and changes nothing.
    const std::string damaged = (dir.path() + "/damaged.trk").toStdString();
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // import reads it.
    std::ofstream(damaged) << "no track at all";
    answer = damaged;
    const size_t undoSteps = song_->UndoStore.UndoList().Count();
    {
        TBoxAnswers answers({1});
        form_->ImportTrack();
        ASSERT_EQ(answers.Shown().size(), 1u);
        EXPECT_NE(answers.Shown()[0].find("damaged.trk"), std::string::npos) << answers.Shown()[0];
    }
    EXPECT_TRUE(SongText(*song_) == after);
    // The text alone would not reveal an empty undo step left behind by the failed import, so the
    // count is checked as well.
    EXPECT_EQ(size_t(song_->UndoStore.UndoList().Count()), undoSteps);
}

TEST_F(SequenzerFormTest, PlayingMovesTheCursorsAlone)
{
    // The engine plays into a port in memory, without ALSA and without audio, so the test needs no
    // sound hardware.
    TMidiEngineOptions options;
    options.UseAlsa = false;
    options.MemoryPort = true;
    options.SynthAudio = false;
    TMidiEngine engine(options);
    TMidiPortSet ports{};
    MidiPortSetInclude(ports, engine.MemoryPortNumber());
    engine.OpenPorts(ports, {}, -1);
    engine.SetTickResolution(song_->ppQTickerRes);
    auto library = CreateGMInstrLib("", "play.lbr");
    // The notes are sent to the port the engine has just opened; the device's own port number
    // would not lead there.
    library->CurrentOutDevice()->DevPort = engine.MemoryPortNumber();
    TPlayRange range;
    range.EndTick = song_->LastTick();
    form_->SetZoom(song_->ppQTickerRes / 16.0);
    form_->ScrollToBar(1);
    form_->BarRuler->RenderPictureNow();
    form_->PartView->RenderPictureNow();
    // Counted after both pictures have been drawn once at this zoom and position, so that a later
    // increase can come only from the playing.
    const int rulerRenders = form_->BarRuler->PictureRenders();
    const int partRenders = form_->PartView->PictureRenders();
    engine.PreparePlay(BuildPlaySnapshot(*song_, range, library.get()));
    engine.StartPlay();
    std::vector<int32_t> columns;
    for (int i = 0; i < 4; ++i) {
        // Until the play has begun, then until it has reached the next column.
        const auto moved = [&] {
            // The first round waits for any position above 0. Later rounds wait until the cursor
            // would stand in a new pixel column, which at 16 pixels a quarter is 30 ticks wide.
            const int32_t position = engine.Position();
            return columns.empty() ? position > 0 : form_->PartView->CursorColumnOf(position) > columns.back();
        };
        // An engine that stands still would otherwise hang the test; after ten seconds the checks
        // run with the position reached.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!moved() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // Read once and used for both views, because the engine plays on and a second call could
        // give a later tick.
        const int32_t tick = engine.Position();
        view_->SetPlayPosition(tick, false);
        form_->BarRuler->RenderPictureNow();
        form_->PartView->RenderPictureNow();
        // An assertion, since the next line takes the first overlay without looking whether there
        // is one.
        ASSERT_TRUE(form_->PartView->HasOverlay(TOverlayKind::PlayCursor));
        EXPECT_EQ(form_->PartView->Overlay()[0].Rects[0].Left, form_->PartView->CursorColumnOf(tick));
        EXPECT_EQ(form_->BarRuler->CursorTick, tick);
        columns.push_back(form_->PartView->CursorColumn);
    }
    engine.Stop();
    EXPECT_TRUE(std::is_sorted(columns.begin(), columns.end()));
    EXPECT_GT(columns.back(), columns.front());
    // The cursor has moved four times without either picture being drawn again: it lies over the
    // picture as an overlay.
    EXPECT_EQ(form_->BarRuler->PictureRenders(), rulerRenders);
    EXPECT_EQ(form_->PartView->PictureRenders(), partRenders);
    if (WritingPictures())
        WritePicture(Grab(*view_, 1.0), "tapeview_playing");
}
