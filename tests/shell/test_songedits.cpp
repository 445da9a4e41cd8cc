// The song window's edit entry points: the volume and other controllers of a
// track at the play position, a track's instrument, part notes replaced,
// tempo and part splits.
#include "shellfixture.h"
#include "partnoteedits.h"
#include "recordingview.h"

#include "document/files/songlist.h"
#include "document/song.h"
#include "editing/songedit.h"
#include "foundation/tickresolution.h"
#include "shell/song/songform.h"
#include "song/document/undostore.h"
#include "song/instruments/instrlib.h"

// Each test opens a real score in a song window, calls the window's edit entry points and checks
// two things: the song model afterwards and the kinds of undo items the edit recorded. The
// recording views write what they are told into the log, and the host supplies the play position.
class SongEdits : public ShellTest {
protected:
    // The view kind goes into the song's view state before the form is built on it, and the views
    // are registered before the song is opened. The method returns void because ASSERT_TRUE leaves
    // through a plain return.
    void MakeForm(int viewKind = 2)
    {
        Start(false);
        session_->StartEngine();
        session_->LoadLibrary();
        views = std::make_unique<TRecordingViews>(log, std::set<int>{2, 3}, true);
        const TOpenResult opening = session_->OpenFile(ScoresData("bach_846.mid"));
        song = opening.Song;
        ASSERT_TRUE(song) << opening.Error;
        song->ViewState.ViewKind = uint8_t(viewKind);
        form = std::make_unique<TSongForm>(*song, host);
        form->AttachSong("bach.mid", false);
        // Drops what opening and attaching wrote, so that a test sees only the entries of its own
        // edits.
        log.clear();
    }
    void TearDown() override
    {
        // The form goes first, since it works on the session's song, and the base class ends last.
        // The tests that build several forms keep the same order before End.
        form.reset();
        views.reset();
        ShellTest::TearDown();
    }
    // The first track with parts whose first part starts at the song's start.
    int TrackWithParts() const
    {
        // Tracks count from 1 and parts from 0. A result of -1 means that no track fits.
        for (int n = 1; n <= TTapeSong::TrackCount; ++n)
            if (song->GetPart(n, 0) && song->GetPart(n, 0)->PartStart == 0)
                return n;
        return -1;
    }
    // Searches from the last track down. A track that has been given a part no longer matches, so
    // a later call finds another one.
    int UnusedTrack() const
    {
        for (int n = TTapeSong::TrackCount; n >= 1; --n)
            if (song->Track(n)->Parts->Count() == 0)
                return n;
        return -1;
    }
    // Lists the kinds of the step's direct items in recorded order, so one comparison checks their
    // number, kind and sequence.
    std::vector<uint8_t> Kinds(const TUndoBasisObject &step) const
    {
        std::vector<uint8_t> kinds;
        for (int i = 0; i < step.Items.Count(); ++i)
            kinds.push_back(step.Items.ItemAs<TUndoBasisObject>(i)->Kind);
        return kinds;
    }

    // The views write into this log, so it is declared before them and outlives them when members
    // are destroyed in reverse order.
    std::vector<std::string> log;
    std::unique_ptr<TRecordingViews> views;
    TRecordingHost host;
    TTapeSong *song = nullptr;
    std::unique_ptr<TSongForm> form;
};

TEST_F(SongEdits, TheVolumeAtTheSongsStartChangesTheEventInForceAHalfNoteIn)
{
    MakeForm();
    const int track = TrackWithParts();
    ASSERT_GT(track, 0);
    TPart &part = *song->GetPart(track, 0);
    // Events of the volume at tick 10 and after the half note.
    TCtrlList setup;
    setup.push_back(std::make_unique<TCtrlMsg>(0xB0, 7, 100, 255, 255, 10, TCtrlMsg::ckInserted));
    setup.push_back(
        std::make_unique<TCtrlMsg>(0xB0, 7, 90, 255, 255, TickerResolution.Half + 1, TCtrlMsg::ckInserted));
    form->Edits().DoPartCtrlEdit(1, *song, apEventList, std::move(setup), track, 0);
    // From position 0 the event at tick 10 is the one changed, from 100 to 55, while the one a
    // tick past the half note keeps 90. The single ukCtrl item shows that the part's controllers
    // alone were recorded.
    host.Position = 0;
    TSongEdit edit(*song, 13295);
    form->Edits().SetTrackVolume(edit, track, 7, 55);
    const TMidiMsg *at10 = nullptr, *later = nullptr;
    // The -1 leaves the data value open, so the event is found whatever its volume; the count of 1
    // also shows that no second event was added at that tick.
    ASSERT_EQ(part.Ctrls->FindMsgAtTick(10, 0xB0, 7, -1, at10), 1);
    ASSERT_EQ(part.Ctrls->FindMsgAtTick(TickerResolution.Half + 1, 0xB0, 7, -1, later), 1);
    EXPECT_EQ(at10->Data2, 55);
    EXPECT_EQ(later->Data2, 90);
    EXPECT_EQ(Kinds(edit.Record()), std::vector<uint8_t>{ukCtrl});
    EXPECT_EQ(song->Track(track)->CurVolume, 55);
    EXPECT_EQ(log.back(), "tape: select track " + std::to_string(track));
}

TEST_F(SongEdits, AVolumeOnATrackWithoutPartsIsTheTracksOwn)
{
    MakeForm();
    const int track = UnusedTrack();
    TSongEdit edit(*song, 13295);
    // With no part to hold an event, controller 7 lands in the track header, and no part is made
    // for it.
    form->Edits().SetTrackVolume(edit, track, 7, 64);
    EXPECT_EQ(Kinds(edit.Record()), std::vector<uint8_t>{ukTrack});
    EXPECT_EQ(song->Track(track)->HdrVolume, 64);
    EXPECT_EQ(song->Track(track)->Parts->Count(), 0);
}

TEST_F(SongEdits, AnotherControllerOnATrackWithoutPartsGoesIntoANewPartAtThePosition)
{
    struct Case {
        int32_t position;
        int32_t bar;   // of the part made
    };
    MakeForm();
    // Bars count from 1, so the start of bar 2 is the length of bar 1. Position 2 * barTicks + 7
    // then lies 7 ticks into bar 3: the new part starts at bar 3, its StartTaktNr is 2, and the
    // controller sits at tick 7 relative to the part.
    const int32_t barTicks = song->TaktArtList.BarToTick(2);
    for (const Case &c : {Case{0, 1}, Case{2 * barTicks + 7, 3}}) {
        // Looked up anew in each round, because the round before has put a part into the track it
        // used.
        const int track = UnusedTrack();
        host.Position = c.position;
        TSongEdit edit(*song, 13295);
        form->Edits().SetTrackVolume(edit, track, 10, 30);
        // The unused track is set up first, its header kept for undo.
        EXPECT_EQ(Kinds(edit.Record()), (std::vector<uint8_t>{ukTrack, ukPart, ukCtrl})) << c.position;
        ASSERT_EQ(song->Track(track)->Parts->Count(), 1) << c.position;
        TPart &part = *song->GetPart(track, 0);
        EXPECT_EQ(part.PartStart, song->TaktArtList.BarToTick(c.bar)) << c.position;
        EXPECT_EQ(part.StartTaktNr, c.bar - 1) << c.position;
        const TMidiMsg *pan = nullptr;
        EXPECT_EQ(part.Ctrls->FindMsgAtTick(c.position - part.PartStart, 0xB0, 10, 30, pan), 1) << c.position;
        EXPECT_FALSE(song->Track(track)->IsUnused());
    }
}

TEST_F(SongEdits, ADrumFamilyThenAMelodicInstrumentSetAndResetTheDrumKeyTypeAndTrackType)
{
    MakeForm();
    ASSERT_TRUE(InstrLib);
    const int track = TrackWithParts();
    TTrackHeader &header = *song->Track(track);
    // Starts from the melodic values, so that the drum choice has to change both fields and the
    // piano has to bring both back.
    header.KeyTyp = 0;
    header.TrackType = 2;
    const auto drums = TInstrDef::CreateDrums();
    form->Edits().SetTrackInstrument(track, {drums->DeviceName, drums->FamilyName, "", 2, -1, -1});
    EXPECT_EQ(header.KeyTyp, 8);
    EXPECT_EQ(header.TrackType, 1);
    EXPECT_EQ(header.InstrDef->InstrName, "");
    // Adjusting the channel again must return the same number, which shows that the stored channel
    // already suits the instrument.
    EXPECT_EQ(header.MidiChannel, InstrLib->AdjustChannel(*header.InstrDef, header.MidiChannel));
    const auto piano = TInstrDef::CreatePiano();
    form->Edits().SetTrackInstrument(track, {piano->DeviceName, piano->FamilyName, piano->InstrName, 1, 0, -1});
    EXPECT_EQ(header.KeyTyp, 0);
    EXPECT_EQ(header.TrackType, 2);
    EXPECT_EQ(header.InstrDef->InstrName, piano->InstrName);
    // Each choice is one step holding the track's settings before it.
    ASSERT_EQ(song->UndoStore.UndoList().Count(), 2);
    EXPECT_EQ(Kinds(*song->UndoStore.UndoList().ItemAs<TUndoBasisObject>(0)).front(), ukTrack);
}

TEST_F(SongEdits, ReplacingPartNotesIsOneStepWhoseReportTheShownViewFollowsAndAnEmptyOldListInserts)
{
    // Whichever panel asks, the shown view hears the step's change report: notes changed.
    struct Case {
        int view;
        int caller;
        const char *refresh;
    };
    for (const Case &c : {Case{2, 23, "tape: heard notes"}, Case{2, apNoteEditor, "tape: heard notes"},
                          Case{3, 23, "score: heard notes"}}) {
        MakeForm(c.view);
        const int track = TrackWithParts();
        TNoteList none, fresh;
        fresh.push_back(std::make_unique<TNoteMsg>(21, 70, 0, 0, 30, 0, nullptr, 0));
        // The empty old list leaves nothing to remove, so the step holds a single insert item.
        TUndoBasisObject *step = ReplacePartNotesStep(*song, track, 0, none, fresh);
        ASSERT_NE(step, nullptr) << c.caller;
        ASSERT_EQ(step->Items.Count(), 1);
        EXPECT_EQ(step->Items.ItemAs<TUndoBasisObject>(0)->SubKind, 1);   // inserted
        EXPECT_EQ(song->UndoStore.UndoList().Count(), 1);
        const TMidiMsg *on = nullptr, *off = nullptr;
        int32_t onTick = 0, offTick = 0;
        EXPECT_EQ(song->GetPart(track, 0)->Notes->FindNoteStartingAt(0, 21, on, off, onTick, offTick), 1);
        bool refreshed = false;
        // The whole log is searched, not just its last line, since the refresh need not be the
        // final entry.
        for (const std::string &line : log)
            refreshed = refreshed || line.find(c.refresh) != std::string::npos;
        EXPECT_TRUE(refreshed) << c.view << " " << c.caller;
        // Every round starts its own session through MakeForm, so form and views must be gone
        // before End closes the current one.
        form.reset();
        views.reset();
        End();
    }
}

TEST_F(SongEdits, ATempoAndASplitAreOneStepEach)
{
    MakeForm();
    form->Edits().SetTempoAt(0, 77);
    EXPECT_EQ(song->TempoAt(0), 77);
    ASSERT_EQ(song->UndoStore.UndoList().Count(), 1);
    EXPECT_EQ(Kinds(*song->UndoStore.UndoList().ItemAs<TUndoBasisObject>(0)), std::vector<uint8_t>{ukGlobal});
    const int track = TrackWithParts();
    TPart &part = *song->GetPart(track, 0);
    // The split call is given only a position, so the part to cut is marked as selected
    // beforehand.
    part.Selected = true;
    const int parts = song->Track(track)->Parts->Count();
    form->Edits().SplitPartsAtPosition(song->TaktArtList.BarToTick(3));
    EXPECT_EQ(song->Track(track)->Parts->Count(), parts + 1);
    ASSERT_EQ(song->UndoStore.UndoList().Count(), 2);
    // Index 0 is the newest step: it held the tempo's ukGlobal before the split and holds ukPart
    // after it.
    EXPECT_EQ(Kinds(*song->UndoStore.UndoList().ItemAs<TUndoBasisObject>(0)), std::vector<uint8_t>{ukPart});
}
