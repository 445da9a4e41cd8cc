// The note editor container on the orchestral song opened through the
// import: opened by a double click in the real tape view, the splitter and
// the lanes' height, the controller form's views, sliders and strokes, the
// tools, hot keys and step recording of the piano-roll form, the drum list's
// row moves; every edit one undo step whose undo gives the saved song byte
// for byte.
#include "gridfixture.h"
#include "seqfixture.h"
#include "tapefixture.h"

#include "controls/sliders/alscrollbar.h"
#include "controls/buttons/bitbttn.h"
#include "controls/panels/farbverlauf.h"
#include "controls/sliders/easyscroller.h"
#include "controls/sliders/scrollcomponent.h"
#include "controls/lists/scrolllistbox.h"
#include "controls/panels/tabcontrol.h"
#include "controls/buttons/speedbttn.h"
#include "document/song.h"
#include "editing/songedit.h"
#include "editing/undoapply.h"
#include "foundation/settingschange.h"
#include "foundation/codepage.h"
#include "foundation/translate.h"
#include "foundation/configfile.h"
#include "foundation/midibytes.h"
#include "foundation/settingsids.h"
#include "sequencer/noteeditor/ctrlpicker.h"
#include "sequencer/noteeditor/ctrlroll.h"
#include "sequencer/noteeditor/drumgrid.h"
#include "sequencer/noteeditor/editorform.h"
#include "sequencer/noteeditor/grafikctrlform.h"
#include "scoreeditor/line/scorestrip.h"
#include "sequencer/noteeditor/keygrid.h"
#include "sequencer/noteeditor/keyroll.h"
#include "sequencer/notegridundo.h"
#include "sequencer/arrangement/partroll.h"
#include "sequencer/seqsettings.h"
#include "sequencer/arrangement/sequenzerform.h"
#include "sequencer/tapepanel.h"
#include "editing/tape/tapeundo.h"
#include "sequencer/tapeviewstate.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/document/undostore.h"
#include "song/events/midimsg.h"
#include "song/instruments/instrdef.h"
#include "song/instruments/instrlibfiles.h"
#include "song/partkinds.h"
#include "platform/midi/memoryport.h"
#include "platform/midi/midiapi.h"
#include "platform/midi/midiengine.h"
#include "shell/main/enginenoteplayer.h"
#include "song/instruments/devices.h"
#include "song/instruments/instrcontrol.h"
#include "song/instruments/instrlib.h"
#include "song/instruments/instrfamily.h"
#include "song/instruments/instrument.h"
#include "support/drawncontrast.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "mididevices/enginetestutil.h"   // after the song headers: Qt's "slots" macro

using namespace seqtest;
using namespace gridtest;

namespace {

// The tape view's share: each edit one step of the song's store, the
// position and the track commands kept.
class TEdHost : public TNoteEditorHost {
public:
    // The host keeps a reference to the song, so the song must outlive it; the instrument library
    // belongs to the host and lasts as long as it does.
    explicit TEdHost(TTapeSong &song) : Song(song), library_(CreateGMInstrLib("", "test.lbr")) {}
    const TInstrLib *Library() const override { return library_.get(); }
    // The leading :: reaches the free function of the same name, which builds the undo record;
    // without it the call would resolve to this method.
    void ReplacePartNotes(uint8_t source, int track, const TPart &part, TNoteList newNotes, TNoteList oldNotes) override
    {
        Push(source, ::ReplacePartNotes(Song, track, part, newNotes, oldNotes));
    }
    void DoPartNoteEdit(int action, uint8_t source, int track, const TPart &part, TNoteList list) override
    {
        // Insert and delete are both replacements with one side empty: insert puts the list in
        // place of nothing, and an action that is neither insert nor change puts nothing in place
        // of the list. A change goes through its own function.
        Push(source, action == neInsert   ? ::ReplacePartNotes(Song, track, part, list, {})
                     : action == neChange ? ChangePartNotes(Song, track, part, list)
                                          : ::ReplacePartNotes(Song, track, part, {}, list));
    }
    void DoPartCtrlEdit(int type, uint8_t source, int track, const TPart &part, TCtrlList events) override
    {
        // Goes through the same commit as the note edits, so controller strokes and note edits are
        // counted in one row of steps.
        Push(source, EditPartCtrls(Song, track, part, type, events, library_.get()));
    }
    // The position is a plain number here, with no engine behind it. Step recording reads it
    // through EnginePosition and writes it back through this method, which lets a test set it
    // beforehand and compare it afterwards.
    void MovePosition(int32_t tick) override { Position = tick; }
    int32_t EnginePosition() const override { return Position; }
    void TrackCommand(uint8_t command, int track) override { Commands.push_back({command, track}); }
    void SetStepRecording(int mode) override { StepMode = mode; }
    // Writes down the request and leaves the song's selection as it is, so a test sees what the
    // editor asked for and not its effect.
    void DeselectPart(const TPart *part, int track) override { Deselected.push_back({track, part}); }
    // The same object that Library returns as const, here open to changes: tests rename and hide
    // controllers in it, or set the port of its output device.
    TInstrLib &OwnLibrary() { return *library_; }
    // Undo and redo as the song window runs them: the record applied, the change published.
    bool Undo() { return Step(true); }
    bool Redo() { return Step(false); }

    TTapeSong &Song;
    // Counts committed edits. Undo and redo leave it alone, so a test that checks a second edit
    // sets it back to 0 first.
    int Steps = 0;
    // One source number for each committed step, in the order of the steps. It isn't emptied
    // between checks, which is why tests look at its last entry.
    std::vector<uint8_t> Sources;
    int32_t Position = 0;
    std::vector<std::pair<uint8_t, int>> Commands;
    int StepMode = 0;
    std::vector<std::pair<int, const TPart *>> Deselected;

private:
    // One edit of the song, as the tape view's panel commits it.
    void Push(uint8_t source, std::unique_ptr<TUndoBasisObject> record)
    {
        // A null record or a commit that reports failure adds neither a step nor a source. That
        // makes "Steps is still 0" the proof that an action didn't edit the song.
        if (!record || !TSongEdit(Song, std::move(record)).Commit())
            return;
        ++Steps;
        Sources.push_back(source);
    }
    bool Step(bool undo)
    {
        // The store hands out a plain pointer, which is used here and not deleted. An empty undo
        // or redo list gives null, and the caller gets false.
        TUndoBasisObject *record = undo ? Song.UndoStore.PopUndo() : Song.UndoStore.PopRedo();
        if (!record)
            return false;
        // The record is applied before the change is published, so that listeners who read the
        // song on the message find its new state.
        ApplyUndoRecord(*record, Song, Song, undo, {});
        Song.Changes.Publish(ChangeOfRecord(Song, *record, undo ? TSongChangeCause::Undo : TSongChangeCause::Redo));
        return true;
    }
    std::unique_ptr<TInstrLib> library_;
};

// Opens the score, picks one melodic and one drum part from it and builds an editor on them with
// TEdHost as its host. A test first calls Open to show one of the parts, then drives the forms'
// handlers directly and compares the song's bytes. The part called violins_ is simply the one with
// the most notes outside the drum channel.
class EditorFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The settings are a global that the forms read and write. Each test gets an unsaved file
        // object of its own, so one test's clicks don't become the next one's starting values.
        saved_ = std::move(SettingsFile);
        SettingsFile = std::make_unique<TConfigFile>("/nonexistent/editorform.cfd", SettingsFileVersion);
        song_ = tapetest::OpenScore("concerto_for_orchestra_1.mid");
        ASSERT_TRUE(song_);
        // Starts below zero so that a part with no notes can still be taken when there is nothing
        // better. With counts of 0, 120 and 120 the second part wins: a later part needs more
        // notes, not as many.
        int most = -1;
        // Tracks are numbered from 1, and a number may have no track behind it.
        for (int t = 1; t <= TTapeSong::TrackCount; ++t) {
            TTrackHeader *track = song_->Track(t);
            if (!track || track->IsUnused())
                continue;
            for (int i = 0; i < track->Parts->Count(); ++i) {
                TPart *p = track->Parts->Part(i);
                // A part may have no note list at all; it counts as a part with 0 notes.
                const int count = p->Notes ? p->Notes->Count() : 0;
                // Channel 9, counted from 0, is the General MIDI percussion channel. The first
                // drum part that has notes is kept; later ones fail both conditions and are passed
                // over.
                if (track->MidiChannel == 9 && !drums_ && count > 0) {
                    drums_ = p;
                    drumTrack_ = t;
                } else if (track->MidiChannel != 9 && count > most) {
                    most = count;
                    violins_ = p;
                    violinTrack_ = t;
                }
            }
        }
        ASSERT_TRUE(violins_ && drums_);
        // Written straight into the track header, without an undo record. It is part of the
        // starting state against which the byte comparisons are made, so it has to happen before
        // any test takes its first bytes.
        song_->Track(drumTrack_)->InstrDef = TInstrDef::CreateDrums();
        song_->Track(drumTrack_)->TrackType = 1;
        // Leaves the store empty, so that the first record a test undoes is one of its own edits.
        song_->UndoStore.Clear();
        host_ = std::make_unique<TEdHost>(*song_);
        window_ = std::make_unique<THost>(false, QSize(1250, 760));
        // The editor is a child widget of the window and keeps a reference to the host, which is
        // why both are made first.
        editor_ = new TEditorForm(window_.get(), *host_);
        editor_->setGeometry(0, 0, 1250, 760);
        editor_->show();
    }
    void TearDown() override
    {
        // The editor goes before its window. The window deletes the children it still has, so in
        // the other order editor_ would already be gone when it is deleted here.
        delete editor_;
        window_.reset();
        // Put back after the windows are gone, so whatever they store while closing lands in the
        // test's own file.
        SettingsFile = std::move(saved_);
    }
    // Shows one part in the editor. Both parts go into the selection whichever is shown, so the
    // form has two tabs. It may be called again in the same test: the selection is emptied first
    // and doesn't grow. A failed ASSERT here leaves this helper but not the calling test.
    void Open(TPart *part, int track)
    {
        song_->SelectedParts.ClearItems();
        song_->SelectedParts.Add(std::make_unique<TSelListObject>(violinTrack_, violins_));
        song_->SelectedParts.Add(std::make_unique<TSelListObject>(drumTrack_, drums_));
        violins_->Selected = drums_->Selected = true;
        // The accessor returns a reference into the song's view state, from which the editor
        // learns which track to show. The part's index is then found by comparing pointers.
        CurrentTrackNr(song_->ViewState) = track;
        for (int i = 0; i < song_->Track(track)->Parts->Count(); ++i)
            if (song_->Track(track)->Parts->Part(i) == part)
                CurrentPartIndex(song_->ViewState) = i;
        song_->ViewState.Byte3 = 1;
        // The view state above has to be complete before this call, since the checks below expect
        // the form to show exactly that track and part. The view starts at the part's first tick.
        editor_->SetSong(song_.get(), part->PartStart, -1, -1, false);
        ASSERT_TRUE(editor_->GridForm() && editor_->CtrlForm());
        ASSERT_EQ(editor_->GridForm()->CurrentPart(), part);
        ASSERT_EQ(editor_->GridForm()->CurrentTrack(), track);
        ASSERT_EQ(editor_->CtrlForm()->CurrentPart(), part);
    }
    // Usable once Open has run. Ctrl has one more condition: while the lanes are closed there is
    // no controller form, and the pointer behind it is null.
    TMultiGridForm &Grid() const { return *editor_->GridForm(); }
    TGraficCtrlForm &Ctrl() const { return *editor_->CtrlForm(); }
    // Checks that the last step undoes to the bytes and redoes to the after-state.
    void ExpectOneUndoableStep(const std::string &before, int steps = 1)
    {
        // Counts from the last reset of Steps, so a test with several edits sets the counter to 0
        // before each one it checks.
        EXPECT_EQ(host_->Steps, steps);
        const std::string after = KgBytes(*song_);
        // Without this check an edit that did nothing would pass, since undoing it would give
        // equal bytes too.
        EXPECT_TRUE(after != before) << "nothing changed";
        ASSERT_TRUE(host_->Undo());
        EXPECT_EQ(KgDiff(KgBytes(*song_), before), "same");
        ASSERT_TRUE(host_->Redo());
        EXPECT_EQ(KgDiff(KgBytes(*song_), after), "same");
        // The song is left undone, equal to the bytes passed in. The next check in the same test
        // can therefore start from the state it knew before the edit.
        ASSERT_TRUE(host_->Undo());
        // The undo went through the host, so the views are brought up to date here; tests read the
        // grid's spans right afterwards.
        editor_->RefreshViews(0, false);
    }

    // Holds the program's settings object while the test's own one is in place.
    std::unique_ptr<TConfigFile> saved_;
    std::unique_ptr<TTapeSong> song_;
    // Plain pointers into the song, which owns the parts. They are valid as long as song_ is and
    // no edit replaces the part objects.
    TPart *violins_ = nullptr, *drums_ = nullptr;
    int violinTrack_ = -1, drumTrack_ = -1;
    // Declared after the song and thus destroyed before it, as its reference to the song needs.
    std::unique_ptr<TEdHost> host_;
    std::unique_ptr<THost> window_;
    TEditorForm *editor_ = nullptr;
};

// ---- The tape view -------------------------------------------------------------------

TEST(EditorInTapeView, ADoubleClickOnAPartOpensTheEditorUnderTheArrangement)
{
    // This test stands outside the fixture because it needs the real tape view as host, so it
    // swaps and restores the settings by itself.
    auto saved = std::move(SettingsFile);
    SettingsFile = std::make_unique<TConfigFile>("/nonexistent/editortape.cfd", SettingsFileVersion);
    // Panels are registered for the whole program. Clearing them first leaves the note editor as
    // the one panel that this view can open.
    tapetest::UnregisterPanels();
    RegisterNoteEditorPanel();
    auto song = tapetest::OpenScore("concerto_for_orchestra_1.mid");
    ASSERT_TRUE(song);
    song->UndoStore.Clear();
    tapetest::THostLog host(*song);
    THost window(false, QSize(1250, 900));
    // The saved view state decides what RestoreViewState opens. With the lower split and the event
    // list closed, a panel found later can only come from the double click.
    SplitOpen(song->ViewState) = false;
    EventListOpen(song->ViewState) = false;
    {
        // The inner block ends the view's life before the panels are unregistered and the settings
        // swapped back.
        TTapeView view(&window, host, *song);
        view.resize(1250, 900);
        view.show();
        view.RestoreViewState(song.get());
        EXPECT_EQ(view.LowerPanel(), nullptr);
        // The first track with notes, its first part, double clicked in the part view.
        int track = -1;
        TPart *part = nullptr;
        // The search stops at the first track whose first part has notes; a track that begins with
        // an empty part is skipped even if later parts have some.
        for (int t = 1; t <= TTapeSong::TrackCount && !part; ++t)
            if (song->Track(t) && song->Track(t)->Parts->Count() > 0 && song->Track(t)->Parts->Part(0)->Notes &&
                song->Track(t)->Parts->Part(0)->Notes->Count() > 0) {
                track = t;
                part = song->Track(t)->Parts->Part(0);
            }
        ASSERT_TRUE(part);
        TPartRoll &parts = *view.Arrangement().PartView;
        const int32_t row = parts.RowHeight;
        // Four pixels inside the part's left edge and halfway down its row. With rows of 20
        // pixels, track 3 and a top row of 1, the height is (3 - 1) * 20 + 10 = 50.
        const QPoint at(int32_t((part->PartStart - parts.StartTick) / parts.TicksPerPixel) + 4,
                        (track - parts.TopRow) * row + row / 2);
        // The four events come in the order in which Qt delivers a real double click: press,
        // release, double click, release.
        Press(parts, at);
        Release(parts, at);
        DoubleClick(parts, at);
        Release(parts, at);
        TTapePanel *panel = view.LowerPanel();
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->Number(), tpNoteEditor);
        EXPECT_EQ(SplitKind(song->ViewState), skNoteEditor);
        auto *editor = dynamic_cast<TEditorForm *>(panel->Widget());
        ASSERT_NE(editor, nullptr);
        EXPECT_GT(editor->y(), view.Arrangement().y());
        ASSERT_TRUE(editor->GridForm());
        EXPECT_EQ(editor->GridForm()->CurrentPart(), part);
        EXPECT_EQ(editor->GridForm()->CurrentTrack(), track);
        EXPECT_EQ(view.ActivePanel(), tpNoteEditor);
        // An edit through the real host is one step of the song's store; undo gives the saved song.
        ASSERT_TRUE(editor->CtrlForm());
        const std::string before = KgBytes(*song);
        editor->GridForm()->VisibleGrid().MarkAllNotes();
        // Setting the value and letting go of the mouse are separate calls, as in a drag. The pair
        // must leave exactly one record in the store.
        editor->CtrlForm()->InsertVelScroller->SetValue(33);
        editor->CtrlForm()->InsertVelScrollerMouseUp();
        EXPECT_EQ(song->UndoStore.UndoList().Count(), 1);
        EXPECT_NE(KgBytes(*song), before);
        // True stands for undo. It runs through the tape view and not through the store, so the
        // view's own path is what gets tested.
        view.UndoRedo(true);
        EXPECT_EQ(KgDiff(KgBytes(*song), before), "same");
    }
    tapetest::UnregisterPanels();
    SettingsFile = std::move(saved);
}

// ---- The container ---------------------------------------------------------------------

TEST_F(EditorFormTest, TheSplitterAndTheLanesHeight)
{
    // A stored height below the minimum has to be in place before the editor is built, hence a new
    // editor. It goes into editor_ again, because TearDown deletes what that points to.
    SetSeqIntSetting(sidCtrlPanelHeight, 60);
    delete editor_;
    editor_ = new TEditorForm(window_.get(), *host_);
    editor_->setGeometry(0, 0, 1250, 760);
    editor_->show();
    Open(violins_, violinTrack_);
    // Raised to 110 at the first layout and written back.
    EXPECT_EQ(editor_->CtrlHeight(), 110);
    EXPECT_EQ(SeqIntSetting(sidCtrlPanelHeight), 110);
    EXPECT_EQ(Grid().height(), 760 - 110);
    // The lower form starts 6 pixels under the grid form, the room of the splitter: 760 - 110 =
    // 650, plus 6 gives 656.
    EXPECT_EQ(Ctrl().y(), 760 - 110 + 6);
    EXPECT_EQ(Ctrl().width(), Grid().GridFormWidth());
    struct Case {
        // Drag is the mouse's distance from the splitter, Top the grid form's height afterwards.
        int32_t Drag, Top;
    };
    // The splitter stops 50 pixels from the top and 110 from the bottom
    // (the splitter lies one pixel below the grid form).
    const Case cases[] = {{-100, 551}, {-2000, 50}, {2000, 650}, {-40, 611}};
    // The cases build on one another. The splitter starts at 651, so -100 gives 551. Then -2000 is
    // held at 50 and 2000 at 760 - 110 = 650. That puts the splitter at 651 again, and -40 gives
    // 611.
    for (const Case &c : cases) {
        editor_->SplitterPanelMouseMove(c.Drag, Qt::LeftButton);
        EXPECT_EQ(editor_->SplitterPanel()->y(), c.Top + 1) << c.Drag;
        EXPECT_EQ(editor_->CtrlHeight(), 760 - c.Top) << c.Drag;
    }
    // A drag with another button is ignored: the splitter stays at 612, one below the 611 of the
    // last case.
    editor_->SplitterPanelMouseMove(-100, Qt::RightButton);
    EXPECT_EQ(editor_->SplitterPanel()->y(), 612);
    // Closed lanes: the grid form takes the height but one pixel, no splitter.
    editor_->CloseCtrlForm();
    EXPECT_EQ(editor_->CtrlForm(), nullptr);
    EXPECT_EQ(Grid().height(), 759);
    EXPECT_FALSE(editor_->SplitterPanel()->isVisible());
    // Reopening makes a new controller form, so pointers to the old one must not be kept across a
    // close.
    editor_->OpenCtrlForm();
    ASSERT_NE(editor_->CtrlForm(), nullptr);
    EXPECT_TRUE(editor_->SplitterPanel()->isVisible());
    // A container shorter than 160 pixels: no negative heights, the limits hold.
    editor_->resize(1250, 120);
    EXPECT_GE(Grid().height(), 1);
    EXPECT_GE(Ctrl().height(), 0);
    editor_->SplitterPanelMouseMove(-30, Qt::LeftButton);
    // The two limits of 50 and 110 add up to 160 and can't both be met in 120 pixels. The lanes
    // keep their minimum of 110 and the grid form gives way, though not below one pixel.
    EXPECT_GE(Grid().height(), 1);
    EXPECT_GE(editor_->CtrlHeight(), TEditorForm::MinCtrlHeight);
}

TEST_F(EditorFormTest, TheWheelOverTheLaneActsOnTheGrid)
{
    Open(violins_, violinTrack_);
    TCtrlRoll &lane = Ctrl().Lane();
    const int32_t top = Grid().VertScrollbar().Position();
    // The wheel handler gets a screen position, so the middle of the lane is converted to global
    // coordinates.
    const QPoint overLane = lane.mapToGlobal(QPoint(lane.width() / 2, lane.height() / 2));
    editor_->MouseWheel(-1, overLane, Qt::NoModifier);
    // One step towards the user scrolls three rows down and stops at the end of the bar. With a
    // position of 50 and a maximum of 52 the result is 52.
    EXPECT_EQ(Grid().VertScrollbar().Position(), std::min(top + 3, Grid().VertScrollbar().Max()));
    const double zoom = Grid().Zoom();
    editor_->MouseWheel(1, overLane, Qt::ControlModifier);
    // One step finer on the zoom ladder.
    EXPECT_LT(Grid().Zoom(), zoom);
    // A negative rung means that the zoom isn't on the ladder, so this says that the wheel lands
    // on a ladder value even if it started between two.
    EXPECT_GE(ZoomRung(Grid().Zoom(), song_->ppQTickerRes), 0);
    // The starting zoom may lie off the ladder, and then there is no rung to count from. If it is
    // on one, the new rung must be the very next; a higher rung means fewer ticks to the pixel.
    if (ZoomRung(zoom, song_->ppQTickerRes) >= 0)
        EXPECT_EQ(ZoomRung(Grid().Zoom(), song_->ppQTickerRes), ZoomRung(zoom, song_->ppQTickerRes) + 1);
    // Grid, ruler and lane share zoom and start bar.
    EXPECT_DOUBLE_EQ(lane.TicksPerPixel, Grid().Zoom());
    EXPECT_EQ(lane.StartBar, Grid().StartBar());
    // Moves the bar itself and not the form, to see that scrolling by hand reaches the lane as
    // well.
    Grid().HorzScrollbar().SetPosition(Grid().HorzScrollbar().Position() + 1);
    EXPECT_EQ(lane.StartBar, Grid().StartBar());
}

// ---- The controller form ----------------------------------------------------------------

TEST_F(EditorFormTest, EveryViewAndItsLane)
{
    Open(violins_, violinTrack_);
    struct Case {
        uint8_t Kind;
        TLaneKind Lane;
        int RangeKind;
        // A pointer to the form's button member, so the table can name the button expected to be
        // down. The two pressure views share one button and differ in their lane.
        TC2_SpeedBttn *TGraficCtrlForm::*Button;
        bool Sliders, ChangeCtrl, ChangePressure;
    };
    const Case cases[] = {
        {cvPitchBend, TLaneKind::PitchBend, 6, &TGraficCtrlForm::PitchBttn, false, false, false},
        {cvController, TLaneKind::Controller, 1, &TGraficCtrlForm::CtrlBttn, false, true, false},
        {cvChannelPressure, TLaneKind::ChannelPressure, 1, &TGraficCtrlForm::KeyPressBttn, false, false, true},
        {cvKeyPressure, TLaneKind::KeyPressure, 1, &TGraficCtrlForm::KeyPressBttn, false, false, true},
        {cvVelocity, TLaneKind::Velocity, 1, &TGraficCtrlForm::KeyVolBttn, true, false, false},
    };
    for (const Case &c : cases) {
        Ctrl().SetView(c.Kind, false);
        EXPECT_EQ(Ctrl().View(), c.Kind);
        EXPECT_EQ(Ctrl().Lane().Lane(), c.Lane) << int(c.Kind);
        EXPECT_EQ(Ctrl().Scale().RangeKind(), c.RangeKind) << int(c.Kind);
        EXPECT_TRUE((Ctrl().*c.Button)->Down()) << int(c.Kind);
        EXPECT_EQ(Ctrl().InsertVelScroller->isVisible(), c.Sliders) << int(c.Kind);
        EXPECT_EQ(Ctrl().ChangeCtrlBttn->isEnabled(), c.ChangeCtrl) << int(c.Kind);
        EXPECT_EQ(Ctrl().ChangePressureBtn->isEnabled(), c.ChangePressure) << int(c.Kind);
        // Each view chosen through SetView is also stored as the setting for the next editor.
        EXPECT_EQ(SeqIntSetting(sidControlView), c.Kind);
    }
    // The pressure switch changes the lane, not the stored setting.
    Ctrl().SetView(cvChannelPressure, false);
    // The handler reads the button's state and doesn't toggle it. Calling it directly therefore
    // means setting the button down first, as a real click would have done.
    Ctrl().ChangePressureBtn->SetDown(true);
    Ctrl().ChangePressureBtnClick();
    EXPECT_EQ(Ctrl().Lane().Lane(), TLaneKind::KeyPressure);
    EXPECT_EQ(SeqIntSetting(sidControlView), cvChannelPressure);
    // The score strip is not offered yet; an unknown kind changes nothing.
    Ctrl().SetView(cvScore, false);
    Ctrl().SetView(77, false);
    // Still key pressure, because the switch above changed the view itself and neither refused
    // kind replaced it. The score view is refused here since no strip has been registered.
    EXPECT_EQ(Ctrl().View(), cvKeyPressure);
    // The view is kept in the song for the next opening.
    Ctrl().SetView(cvPitchBend, false);
    // The setting holds the view for the program, this call writes it into the song's view state.
    // The two are stored separately.
    editor_->SaveCtrlView();
    EXPECT_EQ(ControlView1(song_->ViewState), cvPitchBend);
}

TEST_F(EditorFormTest, NoEnabledLaneButtonOnlySaysItIsNotOffered)
{
    Open(violins_, violinTrack_);
    // The grid function is not built: shown beside the draw and erase functions, disabled.
    Ctrl().SetView(cvPitchBend, false);
    EXPECT_TRUE(Ctrl().Func_InsBtn->isEnabled());
    EXPECT_TRUE(Ctrl().Func_GridBtn->isVisible());
    EXPECT_FALSE(Ctrl().Func_GridBtn->isEnabled());
    const std::string notOffered = CodePageToUtf8(TranslateE(12217));
    // The views enable different buttons, so each one is tried in turn and its boxes are searched
    // for the message.
    for (uint8_t view : {cvVelocity, cvPitchBend, cvController, cvChannelPressure, cvKeyPressure}) {
        Ctrl().SetView(view, false);
        for (const std::string &box : tapetest::BoxesOfEveryEnabledButton(Ctrl()))
            EXPECT_EQ(box.find(notOffered), std::string::npos) << int(view) << ": " << box;
    }
}

TEST_F(EditorFormTest, TheVelocitySliders)
{
    Open(violins_, violinTrack_);
    Ctrl().SetView(cvVelocity, false);
    // Without marks the slider sets the velocity of new notes.
    Ctrl().InsertVelScroller->SetValue(77);
    Ctrl().InsertVelScrollerMouseUp();
    EXPECT_EQ(SeqIntSetting(sidInsertVelocity), 77);
    // The value has to reach the open grid as well as the settings, or the next note drawn would
    // still have the old velocity.
    EXPECT_EQ(Grid().KeyGrid().InsertVelocity, 77);
    EXPECT_EQ(host_->Steps, 0);
    // With marks it sets theirs, as one step.
    const std::string before = KgBytes(*song_);
    // Starting at the first note and not at tick 0 makes sure that the range has something to
    // mark, even when the part begins with rests.
    const int32_t firstNote = Grid().KeyGrid().Spans().All().front().Start;
    // Spans hold ticks counted from the part's start. The range covers eight quarters and the
    // whole MIDI key range.
    Grid().KeyGrid().MarkNotesInRange(firstNote, firstNote + 8 * song_->ppQTickerRes, 0, 127);
    Ctrl().InsertVelScroller->SetValue(12);
    Ctrl().InsertVelScrollerMouseUp();
    for (const TNoteSpan &s : Grid().KeyGrid().Spans().All())
        if (Grid().KeyGrid().IsMarked(s.Start, s.Key))
            EXPECT_EQ(s.Velocity, 12);
    ASSERT_FALSE(host_->Sources.empty());
    // Source 11 marks the edit as coming from the velocity slider. The source is passed along with
    // the edit and takes no part in the undo check.
    EXPECT_EQ(host_->Sources.back(), 11);
    ExpectOneUndoableStep(before);

    // The delta slider: +50 on 100 gives 127 at most, -50 on 1 stays 1; on
    // the marked notes, or every note of the part without marks.
    struct Case {
        int Percent, From, To;
        bool Marked;
    };
    // Percentages are taken from the old velocity and held to 1..127: 100 + 50 would be 150 and
    // becomes 127, 60 + 30 is 90, half of 1 stays at 1, and half of 3, being 1.5, ends as 2. The
    // last case has no marks and must change the whole part.
    const Case cases[] = {{50, 100, 127, true}, {50, 60, 90, true}, {-50, 1, 1, true}, {-50, 3, 2, true},
                          {-50, 100, 50, false}};
    TMultiGrid &grid = Grid().KeyGrid();
    for (const Case &c : cases) {
        host_->Steps = 0;
        // Removes the marks of the case before, without which the unmarked case would still act on
        // a few notes.
        grid.UnmarkAll(false);
        const int32_t first = grid.Spans().All().front().Start;
        if (c.Marked)
            grid.MarkNotesInRange(first, first + 8 * song_->ppQTickerRes, 0, 127);
        // The notes to the start velocity, then the change of the slider.
        TNoteList notes;
        if (c.Marked)
            Grid().GetMarkedNotes(notes);
        else
            Grid().GetPartNotes(notes);
        ASSERT_FALSE(notes.empty());
        for (auto &note : notes)
            note->Velocity = uint8_t(c.From);
        (void)ChangePartNotes(*song_, violinTrack_, *violins_, notes);
        // The velocities were written straight into the song, past the host, so no step was
        // counted and the grid doesn't know of them yet. The refresh gives the slider the new
        // starting values to work from.
        Grid().RefreshGrids(true);
        // Taken after the preparation, since undoing the slider's step must lead back to the
        // prepared velocities and not to the saved ones.
        const std::string start = KgBytes(*song_);
        Ctrl().DeltaScroller->SetValue(c.Percent);
        Ctrl().DeltaScrollerMouseUp();
        for (const TNoteSpan &s : grid.Spans().All())
            if (!c.Marked || grid.IsMarked(s.Start, s.Key))
                EXPECT_EQ(s.Velocity, c.To) << c.Percent << " " << c.From;
        // Where the limit leaves the velocity at its old value there is nothing to record, and an
        // empty step in the undo list would be wrong.
        if (c.From != c.To)
            ExpectOneUndoableStep(start);
        else
            EXPECT_EQ(host_->Steps, 0);
    }
}

TEST_F(EditorFormTest, StrokesAndErasesOfTheLanes)
{
    Open(violins_, violinTrack_);
    TCtrlRoll &lane = Ctrl().Lane();
    const double zoom = lane.TicksPerPixel;
    // The strokes begin ten columns right of the part's start. With the part at tick 1920, the
    // window at 0 and 10 ticks to a pixel that is column 202, which leads back to tick 2020, or
    // 100 inside the part.
    const int32_t start = violins_->PartStart;
    // Columns from the lane's window start: part-relative ticks = column x zoom + start - part start.
    const int32_t x0 = int32_t((start - lane.StartTick) / zoom) + 10;
    const int32_t h = lane.height();
    struct Case {
        uint8_t View;
        TPointList Points;
        std::vector<uint8_t> Status;   // the statuses inserted
    };
    Ctrl().SetView(cvPitchBend, false);
    // One point inserts nothing.
    Ctrl().InsertDrawnChannelEvents({{x0, 10}}, lane.StartTick, zoom, 1, 0xE0);
    // A stroke is a line between points, so a single point has no extent and must not leave a
    // record.
    EXPECT_EQ(host_->Steps, 0);
    // Pitch bend at the top and the bottom edge stays within 0..16383.
    std::string before = KgBytes(*song_);
    // The last argument is the MIDI status of the events to write: 0xE0 is pitch bend, 0xD0
    // channel pressure and 0xA0 key pressure.
    Ctrl().InsertDrawnChannelEvents({{x0, h}, {x0 + 40, -h}}, lane.StartTick, zoom, 1, 0xE0);
    ExpectOneUndoableStep(before);
    // Two points of one value four ticks apart keep only the first.
    Ctrl().SetView(cvChannelPressure, false);
    host_->Steps = 0;
    before = KgBytes(*song_);
    // Four ticks expressed in columns, but at least one. At 2 ticks to a pixel this is 2; at 10 it
    // would round down to 0 and both points would share a column.
    const int32_t four = std::max(1, int32_t(4 / zoom));
    Ctrl().InsertDrawnChannelEvents({{x0, 50}, {x0 + four, 50}}, lane.StartTick, zoom, 1, 0xD0);
    ASSERT_EQ(host_->Steps, 1);
    ExpectOneUndoableStep(before);
    // The controller view: values beyond the lane clamp to 0..127, then the range is erased.
    Ctrl().SetView(cvController, false);
    host_->Steps = 0;
    before = KgBytes(*song_);
    // The heights lie far above and below the lane on purpose, as when the mouse leaves it during
    // a stroke. The controller drawn is number 7.
    Ctrl().InsertDrawnControllers({{x0, 3 * h}, {x0 + 40, -3 * h}}, lane.StartTick, zoom, 1, 7, 5);
    std::vector<std::unique_ptr<TCtrlMsg>> drawnEvents;
    // The range is counted from the part's start, so 0 up to the part's length takes in all its
    // events. Other controllers may be among them, hence the filter on status and number.
    violins_->CtrlsInRange(0, violins_->PartEnd - violins_->PartStart, drawnEvents);
    for (const auto &e : drawnEvents)
        if ((e->Status & 0xF0) == 0xB0 && e->Data1 == 7)
            EXPECT_LE(e->Data2, 127);
    ExpectOneUndoableStep(before);
    // Drawn a second time because the check above ended with an undo, and the erase needs
    // something to remove.
    Ctrl().InsertDrawnControllers({{x0, 3 * h}, {x0 + 40, -3 * h}}, lane.StartTick, zoom, 1, 7, 5);
    host_->Steps = 0;
    const std::string drawn = KgBytes(*song_);
    // The erased range reaches 5 columns before the stroke and 20 past its end, so the events at
    // both ends fall inside it.
    Ctrl().EraseLaneRange({{x0 - 5, 0}, {x0 + 60, 0}}, lane.StartTick, zoom, 0xB0, 7);
    ExpectOneUndoableStep(drawn);
    // The check has already undone the erase; this undo takes back the drawing before it, and the
    // part is as it was before the stroke.
    ASSERT_TRUE(host_->Undo());
    // No erase in the velocity view; a velocity stroke keeps each note's length.
    Ctrl().SetView(cvVelocity, false);
    host_->Steps = 0;
    // Run on the untouched part, so a step counted here could only come from an erase of its
    // notes.
    Ctrl().EraseLaneRange({{x0, 0}, {x0 + 60, 0}}, lane.StartTick, zoom, 0x90, 0);
    EXPECT_EQ(host_->Steps, 0);
    // Each note becomes a text such as 60@480:120 for key, start and length. Velocity is left out,
    // as it is the one thing that the stroke may change.
    std::vector<std::string> lengths;
    for (const TNoteSpan &s : Grid().KeyGrid().Spans().All())
        lengths.push_back(std::to_string(s.Key) + "@" + std::to_string(s.Start) + ":" + std::to_string(s.End - s.Start));
    before = KgBytes(*song_);
    const int32_t x1 = int32_t((start + violins_->PartEnd) / 2 / zoom);
    // The scale is pixels per unit of velocity, with 15 pixels of the lane left out. A lane 142
    // pixels high gives 127 / 127 = 1.
    Ctrl().ApplyDrawnVelocities({{x0, 20}, {x1, 20}}, lane.StartTick, zoom, (h - 15) / 127.0, -1);
    std::vector<std::string> after;
    for (const TNoteSpan &s : Grid().KeyGrid().Spans().All())
        after.push_back(std::to_string(s.Key) + "@" + std::to_string(s.Start) + ":" + std::to_string(s.End - s.Start));
    // The loop reads both lists by the same index, so the test must stop here if a note was lost
    // or added.
    ASSERT_EQ(after.size(), lengths.size());
    for (size_t i = 0; i < after.size(); ++i)
        EXPECT_EQ(after[i], lengths[i]) << i;
    ExpectOneUndoableStep(before);
}

TEST_F(EditorFormTest, PolyPressureWithoutMarksIsForKeySixty)
{
    Open(violins_, violinTrack_);
    Ctrl().SetView(cvKeyPressure, false);
    TCtrlRoll &lane = Ctrl().Lane();
    const int32_t x0 = int32_t((violins_->PartStart - lane.StartTick) / lane.TicksPerPixel) + 10;
    // Nothing is marked, so no note tells which key the pressure is for; polyphonic pressure can't
    // be written without one, and key 60 is used.
    Ctrl().InsertDrawnChannelEvents({{x0, 30}, {x0 + 30, 60}}, lane.StartTick, lane.TicksPerPixel, 1, 0xA0);
    ASSERT_EQ(host_->Steps, 1);
    std::vector<std::unique_ptr<TCtrlMsg>> events;
    violins_->CtrlsInRange(0, violins_->PartEnd - violins_->PartStart, events);
    bool found = false;
    for (const auto &e : events)
        if ((e->Status & 0xF0) == 0xA0) {
            EXPECT_EQ(e->Data1, 60);
            found = true;
        }
    // Without this the loop would also pass on a part in which no pressure event was written at
    // all.
    EXPECT_TRUE(found);
}

// ---- Tools, hot keys and step recording -----------------------------------------------

TEST_F(EditorFormTest, QuantiseSwingAndTheHotKeys)
{
    Open(violins_, violinTrack_);
    TMultiGrid &grid = Grid().KeyGrid();
    // The notes of four bars from the first one: enough for every tool, quick under the sanitizers.
    auto MarkSome = [this](TMultiGrid &g) {
        // Sixteen quarters are four bars of 4/4. The range starts at the first note, so it can't
        // come out empty.
        const int32_t first = g.Spans().All().front().Start;
        g.MarkNotesInRange(first, first + 16 * song_->ppQTickerRes, 0, 127);
        ASSERT_TRUE(g.HasMarks());
    };
    // The strips write their settings.
    Grid().QuantiseAnfangBttnClick(5);
    // The two strips number their buttons independently; each stores the number and gives the grid
    // the matching length in ticks.
    Grid().QuantiseLengthBttnClick(1);
    EXPECT_EQ(SeqIntSetting(sidNoteStartGrid), 5);
    EXPECT_EQ(SeqIntSetting(sidNoteEndGrid), 1);
    // Button 5 stands for a sixteenth: at 480 ticks to the quarter the grid is 120. Button 1 of
    // the other strip means off, which the grid keeps as 0.
    EXPECT_EQ(grid.StartGrid, song_->ppQTickerRes / 4);
    EXPECT_EQ(grid.LengthGrid, 0);
    Grid().AutoQuantiseButton->SetDown(true);
    Grid().AutoQuantiseButtonClick();
    EXPECT_TRUE(SeqBoolSetting(sidAutoQuantise));
    EXPECT_TRUE(grid.AutoQuantise);
    // With the note-end grid off, 30 and 31 move nothing.
    MarkSome(grid);
    std::string before = KgBytes(*song_);
    editor_->KeyCommand(30);
    editor_->KeyCommand(31);
    // The shift commands move by the end grid. With that at 0 there is no distance to move, and no
    // step may be recorded.
    EXPECT_EQ(host_->Steps, 0);
    // A semitone up, as one step.
    editor_->KeyCommand(28);
    // Steps is still 0 from the check above, so the single step counted here is the semitone.
    ExpectOneUndoableStep(before);
    // Later by the end grid in ticks.
    Grid().QuantiseLengthBttnClick(3);
    host_->Steps = 0;
    MarkSome(grid);
    before = KgBytes(*song_);
    // The starts before the move, kept as plain numbers because the spans change with the command.
    std::vector<int32_t> starts;
    for (const TNoteSpan &s : grid.Spans().All())
        starts.push_back(s.Start);
    editor_->KeyCommand(30);
    ASSERT_EQ(host_->Steps, 1);
    int moved = 0;
    // Button 3 is an eighth. At 480 ticks to the quarter a note moved from 960 now starts at 1200,
    // and 1200 - 240 = 960 is found among the old starts.
    for (const TNoteSpan &s : grid.Spans().All())
        moved += std::count(starts.begin(), starts.end(), s.Start - song_->ppQTickerRes / 2) > 0;
    EXPECT_GT(moved, 0);
    ExpectOneUndoableStep(before);
    // Quantise (hot key 11) and swing, each one step.
    for (bool swing : {false, true}) {
        // Both passes begin with the same notes, since each check ends with an undo.
        host_->Steps = 0;
        MarkSome(grid);
        before = KgBytes(*song_);
        if (swing)
            Grid().SwingQuantiseButtonClick();
        else
            editor_->KeyCommand(11);
        ExpectOneUndoableStep(before);
    }
}

TEST_F(EditorFormTest, TrackButtonsGoThroughTheTrackCommands)
{
    Open(violins_, violinTrack_);
    TTrackHeader &track = *song_->Track(violinTrack_);
    // The handlers send a command according to the button's state: solo down is 4, solo up is 5,
    // boost down is 6.
    Grid().SoloBttn->SetDown(true);
    Grid().SoloBttnClick();
    Grid().SoloBttn->SetDown(false);
    Grid().SoloBttnClick();
    // Cleared first because a set flag would keep the boost command from being sent.
    track.Condition = 0;
    Grid().BoostBttn->SetDown(true);
    Grid().BoostBttnClick();
    // A track with any condition flag is not boosted.
    track.Condition = NTC_Hide;
    Grid().BoostBttn->SetDown(true);
    Grid().BoostBttnClick();
    // The refused button comes up again by itself, so it doesn't show a boost that isn't there. No
    // command goes out either: the list below ends with the one 6 from before.
    EXPECT_FALSE(Grid().BoostBttn->Down());
    const std::vector<std::pair<uint8_t, int>> expected = {
        {4, violinTrack_}, {5, violinTrack_}, {6, violinTrack_}};
    EXPECT_EQ(host_->Commands, expected);
    Grid().StepRecordingButton->SetDown(true);
    Grid().StepRecordingButtonClick();
    EXPECT_EQ(host_->StepMode, 1);
}

TEST_F(EditorFormTest, StepRecording)
{
    Open(violins_, violinTrack_);
    Grid().QuantiseLengthBttnClick(3);
    TMultiGrid &grid = Grid().KeyGrid();
    // One step forward is the length chosen on the note-end strip, here an eighth. The gap is what
    // a written note is shortened by at its end.
    const int32_t step = grid.LengthGrid;
    const int32_t gap = grid.NoteGap();
    // Step keys: back = key 21, forward = key 23 on channel 1.
    TMidiCmdInterpreter keys(9);
    // Slots 0 and 2 hold the keys for back and forward. MIDI data bytes end at 127, so the 0xFF in
    // slots 7 and 8 names no particular key, and these two take the ordinary note-ons and
    // note-offs.
    keys.SetEntry(0, 0x90, 21, 0xFF);
    keys.SetEntry(2, 0x90, 23, 0xFF);
    keys.SetEntry(7, 0x90, 0xFF, 0xFF);
    keys.SetEntry(8, 0x80, 0xFF, 0xFF);
    editor_->SetRemoteKeys(&keys);
    // Packs a message with the status in the lowest byte, then the key, then the velocity. Key 23
    // at velocity 100 gives 0x641790.
    auto on = [](int key) { return uint32_t(0x90 | key << 8 | 100 << 16); };
    auto off = [](int key) { return uint32_t(0x80 | key << 8); };
    // A free key and a free place in the part.
    const int key = 2;
    const int32_t at = violins_->PartStart;
    struct Case {
        const char *Name;
        std::vector<uint32_t> Events;
        bool Recording;
        int Notes;               // notes written
        int32_t Length;          // of the written note
        int32_t Position;        // the position afterwards
    };
    // A held key grows by one step for each press of the forward key and is written on release. At
    // 480 ticks to the quarter two steps are 480, the note is 480 less the gap, and the position
    // has moved by 480. Without a step in between there is no length and so no note.
    const std::vector<Case> cases = {
        {"two steps", {on(key), on(23), on(23), off(key)}, true, 1, 2 * step - gap, at + 2 * step},
        {"released before a step", {on(key), off(key)}, true, 0, 0, at},
        {"a stray note-off", {off(key + 1)}, true, 0, 0, at},
        {"step back stays in the part", {on(21)}, true, 0, 0, at},
        {"step keys play when off", {on(23), off(23)}, false, 0, 0, at},
    };
    for (const Case &c : cases) {
        host_->Steps = 0;
        // Each case starts at the part's first tick, which is also what makes the step back a test
        // of the lower limit.
        host_->Position = at;
        const std::string before = KgBytes(*song_);
        for (uint32_t event : c.Events)
            editor_->StepInput(event, c.Recording);
        // A written note is one step, and a case that writes none must leave no record.
        EXPECT_EQ(host_->Steps, c.Notes) << c.Name;
        EXPECT_EQ(host_->Position, c.Position) << c.Name;
        if (c.Notes) {
            const TNoteSpans &spans = grid.Spans();
            // The position counts from the start of the song while spans count from the start of
            // the part, hence the subtraction.
            const int found = spans.NoteStartingAt(at - violins_->PartStart, uint8_t(key));
            ASSERT_GE(found, 0) << c.Name;
            EXPECT_EQ(spans[found].End - spans[found].Start, c.Length) << c.Name;
            ExpectOneUndoableStep(before);
        } else
            EXPECT_EQ(KgDiff(KgBytes(*song_), before), "same") << c.Name;
    }
    // With recording off the step key lit the keyboard column as a note.
    editor_->StepInput(on(23), false);
    // The key was pressed and not released, so it is still held in the grid. Cancelling drops it
    // without writing a note.
    EXPECT_EQ(grid.StepNotes().size(), 1u);
    editor_->CancelStepNotes();
    EXPECT_TRUE(grid.StepNotes().empty());
}

// ---- The drum list -----------------------------------------------------------------------

TEST_F(EditorFormTest, DrumRowsMoveAndCopyAsOneStep)
{
    Open(drums_, drumTrack_);
    // Dereferencing the drum grid's rows makes sense in drum view alone, so the test ends here if
    // the part opened with the keyboard.
    ASSERT_FALSE(Grid().KeyView());
    TDrumGrid &grid = Grid().DrumGrid();
    ASSERT_TRUE(grid.NoteFamily);
    // The row of the most used key, and a row without hits.
    std::map<int, int> hits;
    // Counts by key and not by row, because the order of the rows comes from the kit and needn't
    // follow the key numbers.
    for (const TNoteSpan &s : grid.Spans().All())
        ++hits[s.Key];
    int fromKey = -1, most = 0;
    // The map is sorted by key and the comparison is strict, so of two keys with the same number
    // of hits the lower one is taken.
    for (auto [k, n] : hits)
        if (n > most) {
            most = n;
            fromKey = k;
        }
    int fromRow = -1, emptyRow = -1;
    // Finds the row of that key and the first row whose key has no hits. An empty target row means
    // that all hits counted on it later must have come from the move.
    for (int row = 0; row < grid.NoteFamily->Count(); ++row) {
        const int k = grid.DrumKeyOfRow(row);
        if (k == fromKey)
            fromRow = row;
        else if (!hits.count(k) && emptyRow < 0)
            emptyRow = row;
    }
    ASSERT_GE(fromRow, 0);
    ASSERT_GE(emptyRow, 0);
    // Move and copy start from the same song, as the check at the end of each pass undoes it. The
    // source row is empty after a move and keeps its hits after a copy.
    for (bool copy : {false, true}) {
        host_->Steps = 0;
        const std::string before = KgBytes(*song_);
        Grid().DrumRollMoved(fromRow, emptyRow, copy);
        int onTarget = 0, onSource = 0;
        for (const TNoteSpan &s : grid.Spans().All()) {
            onTarget += s.Key == grid.DrumKeyOfRow(emptyRow);
            onSource += s.Key == fromKey;
        }
        EXPECT_EQ(onTarget, most) << copy;
        EXPECT_EQ(onSource, copy ? most : 0) << copy;
        ASSERT_FALSE(host_->Sources.empty());
        // Source 10 marks edits made in the drum list, as 11 does for the velocity slider.
        EXPECT_EQ(host_->Sources.back(), 10);
        ExpectOneUndoableStep(before);
    }
    // A double click marks the row's hits.
    Grid().DrumList().setCurrentRow(fromRow);
    Grid().DrumRollDblClick();
    // The last pass was undone, so the row has its original number of hits again, and the marks
    // are compared with that.
    EXPECT_EQ(int(grid.MarkedNotes().size()), most);
}

}  // namespace

namespace {

// What the editor shows: each window's place and recording.
std::string EditorRecorded(TEditorForm &editor)
{
    std::string text;
    TMultiGridForm &grid = *editor.GridForm();
    std::vector<TFirstWindow *> windows = {static_cast<TFirstWindow *>(&grid.Ruler()),
                                           static_cast<TFirstWindow *>(&grid.KeyColumn()),
                                           static_cast<TFirstWindow *>(&grid.VisibleGrid())};
    // The lane joins in when the controller form is open, so the function also works on an editor
    // with closed lanes.
    if (editor.CtrlForm())
        windows.push_back(&editor.CtrlForm()->Lane());
    for (TFirstWindow *w : windows)
        if (w->isVisible()) {
            // Positions are taken relative to the editor, which puts the layout into the
            // recording: a window that moves or changes size shows up as a difference even if it
            // draws the same.
            const QPoint at = w->mapTo(&editor, QPoint(0, 0));
            text += "== " + w->objectName().toStdString() + " " + std::to_string(at.x()) + "," +
                    std::to_string(at.y()) + " " + std::to_string(w->width()) + "x" + std::to_string(w->height()) +
                    "\n" + KgRecorded(*w);
        }
    // The drum list isn't among the windows recorded above, so its rows are written as plain text.
    if (grid.DrumList().isVisible())
        for (const std::string &item : grid.DrumList().Items())
            text += "drum " + item + "\n";
    return text;
}

}  // namespace

TEST_F(EditorFormTest, DrumRowsTakeTheColourOfTheirSoundsKind)
{
    Open(drums_, drumTrack_);
    // The kit's sounds are the library's: their kind byte is their flag.
    auto *kit = const_cast<TInstrFamily *>(Grid().DrumGrid().NoteFamily);
    ASSERT_NE(kit, nullptr);
    TWOXListBox &list = Grid().DrumList();
    // The first row in sight, found from a point just inside the corner. Four more must follow it
    // to hold all five flags.
    const int first = list.indexAt(QPoint(2, 2)).row();
    ASSERT_GE(first, 0);
    ASSERT_GE(list.count(), first + 5);
    struct Row {
        int Flag;
        QColor Fill;
    };
    const Row rows[] = {{0, QColor(224, 222, 216)}, {1, QColor(184, 180, 171)}, {2, QColor(115, 114, 111)},
                        {3, QColor(61, 60, 58)}, {7, QColor(224, 222, 216)}};
    // The list has been filled already and doesn't see these changes. Opening the part again
    // builds the rows from the new flags. Flag 7 is beyond the known kinds and is expected in the
    // colour of flag 0.
    for (int i = 0; i < 5; ++i)
        dynamic_cast<TInstrument *>(kit->GetItem(first + i))->Flag = uint8_t(rows[i].Flag);
    Open(drums_, drumTrack_);
    // A selected row has a colour of its own that would hide the one under test.
    list.setCurrentRow(-1);
    // The picture is taken from the visible part of the list, so the five rows are first brought
    // to the top.
    list.scrollToItem(list.item(first), QAbstractItemView::PositionAtTop);
    const auto fillOf = [&](int row) {
        const QRect r = list.visualItemRect(list.item(row));
        // Left of the key number, clear of any text.
        return list.viewport()->grab().toImage().pixelColor(r.left() + 1, r.center().y());
    };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(fillOf(first + i), rows[i].Fill) << "flag " << rows[i].Flag;
    // The row with flag 3, the darkest of the fills, shows that the selection takes precedence
    // over the sound's kind.
    list.setCurrentRow(first + 3);
    EXPECT_EQ(fillOf(first + 3), QColor(181, 118, 122)) << "the selected row";
}

TEST_F(EditorFormTest, ADoubleClickOnATabDeselectsItsPart)
{
    Open(violins_, violinTrack_);
    TC2_WOXTabControl &tabs = Grid().TrackControl();
    // Both parts selected by Open, the violins and the drums, have a tab each.
    ASSERT_EQ(tabs.TabCount(), 2);
    ASSERT_TRUE(tabs.isVisible());
    // The active tab (70 pixels each) is the shown part's.
    QTest::mouseDClick(&tabs, Qt::LeftButton, Qt::NoModifier, QPoint((tabs.ActivTab() - 1) * 70 + 35, 9));
    // Tabs are counted from 1 and the click goes to the middle of the active one: for tab 2 that
    // is (2 - 1) * 70 + 35 = 105.
    ASSERT_EQ(host_->Deselected.size(), 1u);
    EXPECT_EQ(host_->Deselected[0], std::make_pair(violinTrack_, static_cast<const TPart *>(violins_)));
}

TEST_F(EditorFormTest, TheWholeEditorInKeyAndDrumView)
{
    struct Case {
        TPart *Part;
        int Track;
        const char *Name;
    };
    const Case cases[] = {{violins_, violinTrack_, "keys"}, {drums_, drumTrack_, "drums"}};
    // One editor shows both parts in turn, so the second recording also covers the change from
    // keyboard to drum view.
    for (const Case &c : cases) {
        Open(c.Part, c.Track);
        EXPECT_TRUE(MatchesGoldenText(EditorRecorded(*editor_),
                                      std::string(SONAVIA_TEST_DATA) + "/editorform_" + c.Name + ".txt"));
    }
    // The recordings above are compared on each run; the pictures are made on request and aren't
    // checked here.
    if (!WritingPictures())
        return;
    for (bool dark : {false, true}) {
        THost window(dark, QSize(1250, 760));
        // Destroyed before the window, being declared after it; a child widget takes itself off
        // its parent, so the window doesn't delete it again.
        TEditorForm editor(&window, *host_);
        editor.setGeometry(0, 0, 1250, 760);
        window.show();
        for (const Case &c : cases) {
            Open(c.Part, c.Track);
            // Open prepared the song's selection and view state, but for the fixture's editor.
            // This one reads the same state and is given the song separately.
            editor.SetSong(song_.get(), c.Part->PartStart, -1, -1, false);
            for (double ratio : {1.0, 2.0})
                WritePicture(Grab(editor, ratio), std::string("editorform_") + c.Name + (dark ? "_dark" : "_light") +
                                                      (ratio > 1 ? "_x2" : "_x1"));
        }
    }
}

// The tool column left of the keyboard as drawn, in English, light and dark:
// a golden recording of its buttons and labels, and the contrast of every
// caption with its face, measured from the drawn pixels with and without it.
TEST_F(EditorFormTest, TheToolColumnReadsInBothPalettes)
{
    using namespace drawncontrast;
    // The captions come from a global language file, replaced here so that the recording doesn't
    // depend on the language in use.
    auto savedLanguage = std::move(LanguageFile);
    LanguageFile = std::make_unique<TConfigFile>(std::string(SONAVIA_PROGRAM_DIR) + "/s_vanto_gb.cfd",
                                                 LanguageFileVersion);
    LanguageFile->Load();
    // Collects the rows of both palettes, so one file holds the whole contrast table; the drawings
    // are compared palette by palette.
    std::string table = TableHead;
    for (bool dark : {false, true}) {
        const char *palette = dark ? "dark" : "light";
        // The editor must go before the assignment below destroys its window, for the same reason
        // as in TearDown.
        delete editor_;
        window_ = std::make_unique<THost>(dark, QSize(1250, 760));
        editor_ = new TEditorForm(window_.get(), *host_);
        editor_->setGeometry(0, 0, 1250, 760);
        editor_->show();
        Open(violins_, violinTrack_);
        // Fetches the texts from the language file loaded above, before anything is drawn.
        Grid().TranslateCaptions();
        TRecording_Canvas canvas;
        for (QWidget *w : Grid().findChildren<QWidget *>()) {
            // The tool column is 122 pixels wide. What begins further right is the keyboard or the
            // grid and isn't part of this recording.
            if (!w->isVisible() || w->mapTo(&Grid(), QPoint(0, 0)).x() >= 122)
                continue;
            const QPoint at = w->mapTo(&Grid(), QPoint(0, 0));
            const std::string place = FromQString(w->objectName()) + " " + std::to_string(at.x()) + "," +
                                      std::to_string(at.y()) + " " + std::to_string(w->width()) + "x" +
                                      std::to_string(w->height());
            // Stays empty for a widget that is none of the four kinds below, which is how such a
            // widget is skipped later on.
            std::function<void(bool)> caption;
            if (auto *b = qobject_cast<TC2_SpeedBttn *>(w)) {
                canvas.Note(place);
                b->Paint(canvas);
                // The text is copied into the function, so it can be put back after the caption on
                // the widget has been emptied.
                caption = [b, text = b->Caption()](bool on) { b->SetCaption(on ? text : ""); };
            } else if (auto *b = qobject_cast<TC2_BitBttn *>(w)) {
                canvas.Note(place);
                b->Paint(canvas);
                caption = [b, text = b->Caption()](bool on) { b->SetCaption(on ? text : ""); };
            } else if (auto *b = qobject_cast<TWOXFarbverlauf *>(w)) {
                canvas.Note(place);
                b->Paint(canvas);
                caption = [b, text = b->Caption()](bool on) { b->SetCaption(on ? text : ""); };
            } else if (auto *label = qobject_cast<QLabel *>(w)) {
                const TControlColors colours = ControlColors(label);
                // A label is a Qt widget and can't draw on the recording canvas, so its text and
                // its two colours are noted instead.
                canvas.Note(place + " label \"" + FromQString(label->text()) + "\" " +
                            QColor(ColorFromWin(colours.WindowText)).name().toStdString() + " on " +
                            QColor(ColorFromWin(colours.Window)).name().toStdString());
                caption = [label, text = label->text()](bool on) { label->setText(on ? text : QString()); };
            }
            if (!caption)
                continue;
            // Two pictures of the same widget, with and without its text. The pixels that differ
            // are the text's, and the caption is put back before the next widget.
            const QImage with = w->grab().toImage();
            caption(false);
            const QImage without = w->grab().toImage();
            caption(true);
            const TInkOnGround m = Measure(with, without);
            // A ratio of 0 means that the pictures don't differ, as with a button that has just an
            // icon. It would fail the minimum although there is nothing to read.
            if (m.Ratio == 0)   // no caption
                continue;
            table += Row("note editor", FromQString(w->objectName()), palette, m);
            EXPECT_GE(m.Ratio, MinimumTextContrast) << FromQString(w->objectName()) << " " << palette;
        }
        EXPECT_TRUE(MatchesGoldenText(canvas.Text(), std::string(SONAVIA_TEST_DATA) + "/notetools_" + palette + ".txt"));
    }
    EXPECT_TRUE(MatchesGoldenText(table, SONAVIA_TEST_DATA "/notetools_contrast.txt"));
    LanguageFile = std::move(savedLanguage);
}

// ---- Through the engine's memory ports ---------------------------------------------------

TEST_F(EditorFormTest, ADrumListClickAuditionsAndEndsItsNote)
{
    EngineStateGuard engineState;
    TMemoryMidiPort &port = StartMemoryEngine();
    TEngineNotePlayer player;
    TNotePlayerScope playing(player);
    // Sends the notes of this device to the port in memory, where they can be read back.
    host_->OwnLibrary().CurrentOutDevice()->DevPort = MidiEngine()->MemoryPortNumber();
    Open(drums_, drumTrack_);
    ASSERT_NE(Grid().DrumGrid().OutDevice, nullptr);
    // Drops what starting up and opening may have sent, so the log holds what the click causes.
    port.Clear();
    const int row = 3;
    Grid().DrumList().setCurrentRow(row);
    Grid().DrumRollClick(Qt::NoModifier);
    const int key = Grid().DrumGrid().DrumKeyOfRow(row);
    EXPECT_EQ(Grid().SelectedDrumKey(), key);
    // The note-on at once, its note-off by the engine.
    std::vector<TMidiLogEntry> notes;
    // Waits for one entry more on each round, since messages for other keys may lie between the
    // two that matter. It ends with both notes found, after 63 rounds, or when nothing new comes
    // for two seconds.
    for (size_t count = 1; count < 64 && notes.size() < 2 && port.WaitForEntries(count, std::chrono::seconds(2));
         ++count) {
        // Each round reads the whole log again, so without this the note-on would be counted
        // twice.
        notes.clear();
        // The mask 0xE0 drops the channel and the bit that separates 0x80 from 0x90, so note-offs
        // and note-ons of any channel pass.
        for (const TMidiLogEntry &e : port.Entries())
            if (e.Bytes.size() == 3 && (e.Bytes[0] & 0xE0) == 0x80 && e.Bytes[1] == key)
                notes.push_back(e);
    }
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].Bytes[0] & 0xF0, 0x90);
    EXPECT_EQ(notes[0].Bytes[2], 100);
    // MIDI allows a note to be ended by a note-on with velocity 0, so both forms are accepted.
    EXPECT_TRUE((notes[1].Bytes[0] & 0xF0) == 0x80 || notes[1].Bytes[2] == 0);
    const auto held = std::chrono::duration_cast<std::chrono::milliseconds>(notes[1].Time - notes[0].Time);
    // The note has to sound for a moment and then stop. The limits are wide because the end comes
    // from the engine's timing and depends on the load of the machine.
    EXPECT_GE(held.count(), 150);
    EXPECT_LE(held.count(), 1000);
    StopMidiEngine();
}

TEST_F(EditorFormTest, StepKeysArriveThroughTheMemoryInputPort)
{
    EngineStateGuard engineState;
    TMidiEngineOptions options;
    // An engine without sound hardware: no ALSA ports, no audio from the synthesizer, only the
    // ports in memory.
    options.UseAlsa = false;
    options.MemoryPort = true;
    options.SynthAudio = false;
    options.SoundFontPath = "/nonexistent.sf2";
    StartMidiEngine(options);
    // The braces empty both sets. The input set stays empty, and the memory input is passed by its
    // own number.
    TMidiPortSet out{}, in{};
    MidiPortSetInclude(out, MidiEngine()->MemoryPortNumber());
    ASSERT_TRUE(MidiOpenPorts(out, in, MidiEngine()->MemoryInPortNumber()));
    MidiSetStepMode(1);
    Open(violins_, violinTrack_);
    Grid().QuantiseLengthBttnClick(3);
    const int32_t step = Grid().KeyGrid().LengthGrid;
    TMidiCmdInterpreter keys(9);
    keys.SetEntry(2, 0x90, 23, 0xFF);
    keys.SetEntry(7, 0x90, 0xFF, 0xFF);
    keys.SetEntry(8, 0x80, 0xFF, 0xFF);
    editor_->SetRemoteKeys(&keys);
    // The notes will be written from the host's position, so it is placed at the part's start,
    // which is tick 0 in the grid's spans.
    host_->Position = violins_->PartStart;
    const std::string before = KgBytes(*song_);
    TMemoryMidiInPort &input = *MidiEngine()->MemoryInPort();
    // Key 2 is held while the forward key 23 is pressed and released, then let go: the same course
    // as in the test of step recording, with one step.
    const std::vector<std::vector<uint8_t>> played = {{0x90, 2, 90}, {0x90, 23, 90}, {0x80, 23, 0}, {0x80, 2, 0}};
    size_t taken = 0;
    for (const auto &bytes : played) {
        ASSERT_TRUE(input.Inject(bytes));
        // Each key as the song window takes it on the engine's message.
        QElapsedTimer wait;
        wait.start();
        uint32_t packed = 0;
        // Runs the event loop until the engine hands over a key or two seconds are gone. Keys go
        // in one at a time, so each is handled before the next arrives.
        while (!MidiTakeStepKey(packed) && wait.elapsed() < 2000)
            QApplication::processEvents();
        ASSERT_LT(wait.elapsed(), 2000);
        editor_->StepInput(packed, true);
        ++taken;
    }
    EXPECT_EQ(taken, played.size());
    // Key 23 stepped forward once; its release is a note-off without a pending note.
    EXPECT_EQ(host_->Position, violins_->PartStart + step);
    EXPECT_EQ(host_->Steps, 1);
    const int found = Grid().KeyGrid().Spans().NoteStartingAt(0, 2);
    ASSERT_GE(found, 0);
    // The note starts at 0 in the part, so its end equals its length, one step less the gap.
    EXPECT_EQ(Grid().KeyGrid().Spans()[found].End, step - Grid().KeyGrid().NoteGap());
    ExpectOneUndoableStep(before);
    // The step mode was switched on in the engine and not through the host, so it is switched off
    // here before the engine stops.
    MidiSetStepMode(0);
    StopMidiEngine();
}

// ---- The controller picker, the zoom pop-ups and the style maker ----------------------

TEST_F(EditorFormTest, TheControllerPicker)
{
    TInstrLib &library = host_->OwnLibrary();
    TOutDevice *device = library.CurrentOutDevice();
    ASSERT_NE(device, nullptr);
    TControllerWahlDlg dialog(nullptr);
    // The null pointer means that there is no song to look in, so the list comes from the
    // library's current device. The last argument is the controller to select.
    dialog.Prepare(&library, nullptr, 1, 7);
    ASSERT_NE(dialog.List().currentItem(), nullptr);
    EXPECT_EQ(dialog.GetController(), 7);
    const std::string name = dialog.GetShortName();
    EXPECT_EQ(name, device->FindControllerByNumber(7)->Name.substr(0, 12));
    // Without a chosen row: 7 and "...".
    dialog.List().clearSelection();
    // Clearing the selection leaves Qt's current row in place, so the row has to be set to -1 as
    // well.
    dialog.List().setCurrentRow(-1);
    EXPECT_EQ(dialog.GetController(), 7);
    EXPECT_EQ(dialog.GetShortName(), "...");
    // A controller kept from the graphic editors is not listed; a long name is cut to 12 characters.
    const int listed = dialog.List().count();
    // The rows were counted just before, so that exactly one missing row can be shown after the
    // next Prepare.
    device->FindControllerByNumber(7)->SetGraphHidden(true);
    TController *pan = device->FindControllerByNumber(10);
    ASSERT_NE(pan, nullptr);
    pan->Name = "Panorama position left right";
    dialog.Prepare(&library, nullptr, 1, 10);
    EXPECT_EQ(dialog.List().count(), listed - 1);
    EXPECT_EQ(dialog.GetController(), 10);
    EXPECT_EQ(dialog.GetShortName(), "Panorama pos");
    // A name with code-page letters is found again, and is cut between characters.
    const struct {
        // Both names are in the program's code page. The first is cut after 12 letters. Of the
        // second, "Pan " and two of its four Cyrillic letters remain: the limit counts stored
        // bytes, and such a letter takes more than one.
        std::string Name, Short;
    } names[] = {
        {"Lautst\xE4rke rechts", "Lautst\xE4rke r"},
        {"Pan " + Utf8ToCodePage("\u041B\u0435\u0432\u043E"), "Pan " + Utf8ToCodePage("\u041B\u0435")},
    };
    for (const auto &c : names) {
        SCOPED_TRACE(c.Name);
        pan->Name = c.Name;
        // The list has to be built again after each change of name, because its rows hold the
        // texts.
        dialog.Prepare(&library, nullptr, 1, 10);
        EXPECT_EQ(dialog.GetController(), 10);
        EXPECT_EQ(dialog.GetShortName(), c.Short);
    }
    // The picker function below finds its row by this beginning of the name, so the last test name
    // must not stay.
    pan->Name = "Panorama position left right";
    // For a track of the song: its device's controllers; OK sets the lane's controller.
    Open(violins_, violinTrack_);
    Ctrl().SetView(cvController, false);
    // Takes the place of the modal dialog, which would wait for a user. It chooses the row and
    // returns 1, the value of an accepted Qt dialog.
    Ctrl().RunControllerPicker = [](TControllerWahlDlg &picker) {
        for (int i = 0; i < picker.List().count(); ++i)
            if (picker.List().item(i)->text().startsWith(QStringLiteral("Panorama")))
                picker.List().setCurrentRow(i);
        return 1;
    };
    Ctrl().ChangeCtrlBttnClick();
    // An accepted choice has to arrive in three places: the setting, the open lane and the caption
    // of the button.
    EXPECT_EQ(SeqIntSetting(sidCtrlNumber), 10);
    EXPECT_EQ(Ctrl().Lane().Controller, 10);
    EXPECT_EQ(Ctrl().CtrlBttn->Caption(), "Panorama pos");
}

TEST_F(EditorFormTest, TheZoomPopupsAndTheStyleMaker)
{
    Open(violins_, violinTrack_);
    const QPoint press = Grid().HorzZoomBttn->mapToGlobal(QPoint(5, 5));
    Grid().HorzZoomBttnMouseDown(press);
    TC2_EasyScroller *popup = Grid().ZoomPopup();
    ASSERT_NE(popup, nullptr);
    Grid().VertZoomBtnMouseDown(press);
    EXPECT_EQ(Grid().ZoomPopup(), popup);   // one at a time
    const double ppq = song_->ppQTickerRes;
    // The pop-up works in ticks per pixel: from 200 pixels to the quarter down to 5, with 10
    // chosen. At 480 ticks to the quarter that is 48 ticks to a pixel.
    popup->SetRangeFloat(ppq / 200, ppq / 5, ppq / 10);
    Grid().ZoomPopupValue();
    EXPECT_NEAR(Grid().KeyGrid().TicksPerPixel, ppq / 10, 0.01);
    EXPECT_DOUBLE_EQ(Ctrl().Lane().TicksPerPixel, Grid().KeyGrid().TicksPerPixel);
    // The setting is stored the other way round, as pixels per quarter, so that it doesn't depend
    // on the resolution of a song: 480 / 48 = 10.
    EXPECT_NEAR(SeqRealSetting(sidNotePixelsPerQuarter), 10, 0.01);
    // The form must forget the closed pop-up. As long as it holds one, the vertical button opens
    // no other.
    Grid().ZoomPopupClosed();
    EXPECT_EQ(Grid().ZoomPopup(), nullptr);
    Grid().VertZoomBtnMouseDown(press);
    ASSERT_NE(Grid().ZoomPopup(), nullptr);
    Grid().ZoomPopup()->SetRangeInt(3, 28, 12);
    Grid().ZoomPopupValue();
    EXPECT_EQ(Grid().KeyGrid().RowHeight, 12);
    EXPECT_EQ(SeqIntSetting(sidKeyRowHeight), 12);
    Grid().ZoomPopupClosed();

    // Style-maker mode: the thirty-second triplet of the drum grid becomes a thirty-second.
    SetSeqIntSetting(sidWideDrumGridResolution, 6);
    editor_->SetStyleMakerMode();
    // A value stored earlier is corrected as soon as the mode is set, before a part is opened.
    EXPECT_EQ(SeqIntSetting(sidWideDrumGridResolution), 5);
    Open(drums_, drumTrack_);
    Grid().DrumGridZoomBttnClick(6);
    EXPECT_EQ(SeqIntSetting(sidWideDrumGridResolution), 5);
    // The buttons are counted from 0 and the resolutions from 1, so button 4 belongs to the 5 that
    // has replaced the 6.
    EXPECT_TRUE(Grid().DrumGridZoomBttn[4]->Down());
    EXPECT_FALSE(Grid().StepRecordingButton->isVisible());
}

// ---- The score strip --------------------------------------------------------------------

TEST_F(EditorFormTest, TheScoreStripUnderTheNoteEditor)
{
    // The music fonts the strip draws with, for the pictures only: the other
    // tests of the program record without them.
    if (WritingPictures())
        RegisterProgramFonts(std::string(SONAVIA_SHIPPED_DATA) + "/");
    // The score editors register the strip; a controller form made afterwards shows it.
    TFixScoreEditor::Register();
    // The strip is registered for the whole program. A destructor removes it even when an ASSERT
    // leaves the test early, and later tests find the score view not offered again.
    struct TUnregister {
        ~TUnregister() { RegisterScoreStrip({}); }
    } unregister;
    // Built anew after the registration, so that the controller form of this editor gets a strip.
    delete editor_;
    editor_ = new TEditorForm(window_.get(), *host_);
    editor_->setGeometry(0, 0, 1250, 760);
    editor_->show();
    Open(violins_, violinTrack_);
    TGraficCtrlForm &ctrl = Ctrl();
    ASSERT_NE(ctrl.Strip(), nullptr);
    // The cast is unchecked; it holds because the strip registered above is a TFixScoreEditor.
    auto &strip = static_cast<TFixScoreEditor &>(*ctrl.Strip());
    EXPECT_TRUE(ctrl.NotenBttn->isEnabled());
    // The strip exists from the start but stays hidden until its view is chosen.
    EXPECT_FALSE(strip.isVisible());
    const std::string before = KgBytes(*song_);
    ctrl.NotenBttnClick();
    EXPECT_TRUE(strip.isVisible());
    EXPECT_FALSE(ctrl.Lane().isVisible());
    EXPECT_EQ(ctrl.View(), cvScore);
    EXPECT_EQ(SeqIntSetting(sidControlView), cvScore);
    EXPECT_EQ(strip.Part(), violins_);
    // Strip and lane share one place in the form, and the view decides which of the two is
    // visible.
    EXPECT_EQ(strip.geometry(), ctrl.Lane().geometry());
    if (WritingPictures())
        for (double ratio : {1.0, 2.0})
            WritePicture(Grab(*editor_, ratio), std::string("editorform_strip") + (ratio > 1 ? "_x2" : "_x1"));
    // The strip follows the grid's zoom, start bar and the play position.
    ctrl.SetZoom(4.0);
    EXPECT_DOUBLE_EQ(strip.Zoom(), 4.0);
    ctrl.SetStartBar(3);
    EXPECT_EQ(strip.StartBar(), 3);
    // 400 ticks after the start of bar 3 are 100 columns at 4 ticks to a pixel, and the cursor is
    // expected one column further, at 101.
    ctrl.SetPlayPosition(song_->TaktArtList.BarToTick(3) + 400);
    EXPECT_EQ(strip.CursorColumn(), 101);
    EXPECT_TRUE(strip.ShowsNotation());
    // Another view hides it; the stored view brings it back.
    ctrl.KeyVolBttnClick();
    EXPECT_FALSE(strip.isVisible());
    EXPECT_TRUE(ctrl.Lane().isVisible());
    // The same call that is refused while no strip is registered now shows the score.
    ctrl.SetView(cvScore, false);
    EXPECT_TRUE(strip.isVisible());
    // Switching views, zooming and scrolling are not edits and must leave the song's bytes alone.
    EXPECT_EQ(KgDiff(KgBytes(*song_), before), "same");
}

// A committed colour scheme reaches the open grids at once; other settings
// leave them as they are.
TEST_F(EditorFormTest, TheGridsFollowACommittedColourScheme)
{
    Open(violins_, violinTrack_);
    const int32_t before = Grid().KeyGrid().BackgroundPattern();
    // Picks a scheme that differs from the current one, whichever that is, so that a change can be
    // seen.
    const int32_t other = before == 2 ? 3 : 2;
    SetSeqIntSetting(sidGridColourScheme, other);
    // The new scheme is stored already, but the message names another setting. The grid has to
    // keep its old look, which shows that it goes by the settings named in the message.
    SettingsChanges().Publish(TSettingsChange{{sidCtrlPanelHeight}});
    EXPECT_EQ(Grid().KeyGrid().BackgroundPattern(), before);
    SettingsChanges().Publish(TSettingsChange{{sidGridColourScheme}});
    EXPECT_EQ(Grid().KeyGrid().BackgroundPattern(), other);
}
