// Undo and redo routing of the song window: seeded random edits through the
// edit entry points on an imported MIDI song undone to the saved bytes and
// redone to the after-state, nothing while playing, the captions and hints,
// the change report each view hears, and the play position of Kind 16.
#include "shellfixture.h"
#include "partnoteedits.h"
#include "recordingview.h"

#include "controls/buttons/speedbttn.h"
#include "document/files/bandsongfiles.h"
#include "document/files/songfile.h"
#include "document/files/songlist.h"
#include "document/song.h"
#include "editing/songedit.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/translate.h"
#include "editing/tape/tapeedits.h"
#include "shell/main/menuaccel.h"
#include "shell/song/songform.h"
#include "shell/song/tapeview.h"
#include "song/document/undostore.h"
#include "song/instruments/instrdef.h"

#include <QAction>
#include <QSignalSpy>
#include <QTest>

#include <random>

namespace {

// A track of the song with parts and the volume events the random edits may change.
struct TEditTarget {
    // Counted from 1, as GetPart and the track calls take it, while Part counts from 0 within the
    // track.
    int Track;
    int Part;
    // Borrowed from the song, so it is good only until an edit replaces or removes the part.
    TPart *PartPtr;
};

// Lists the parts track by track. The inner loop ends at the first index for which GetPart gives
// null, so a track without parts adds nothing.
std::vector<TEditTarget> Targets(TTapeSong &song)
{
    std::vector<TEditTarget> targets;
    for (int n = 1; n <= TTapeSong::TrackCount; ++n)
        for (int i = 0; song.GetPart(n, i); ++i)
            targets.push_back({n, i, song.GetPart(n, i)});
    return targets;
}

// The list owns its notes through unique_ptr and cannot be copied, so each edit gets a list of its
// own.
TNoteList OneNote(uint8_t key, uint8_t velocity, int32_t start, int32_t length)
{
    TNoteList notes;
    notes.push_back(std::make_unique<TNoteMsg>(key, velocity, 0, start, length, 0, nullptr, 0));
    return notes;
}

} // namespace

// ShowImported fills the song and form pointers that SavedBytes and the tests use, so it, or the
// same steps done by hand, must come first.
class UndoRouting : public ShellTest {
protected:
    // The main window with a recording view of the kind, showing a song
    // imported from a real MIDI file; the undo store deep enough for every step.
    void ShowImported(int viewKind = 2)
    {
        Start();
        // The random test makes 80 rounds and counts at most one step for each, so a depth of 1000
        // drops none of them.
        SettingsFile->SetInteger(UndoDepthSettingId, 1000);
        // A test may call this more than once. Assignment alone would build the new recorder
        // before destroying the old one, and the two would overlap.
        views.reset();
        views = std::make_unique<TRecordingViews>(log, std::set<int>{2, 3}, true);
        const TOpenResult opening = session_->OpenFile(ScoresData("bach_846.mid"));
        song = opening.Song;
        ASSERT_TRUE(song) << opening.Error;
        // Set before ShowSong, so that the window opens in this view: the cases below use 2 for
        // the tape view and 3 for the score view.
        song->ViewState.ViewKind = uint8_t(viewKind);
        window_->show();
        window_->ShowSong(*song);
        form = dynamic_cast<TSongForm *>(window_->SongWindow());
        ASSERT_NE(form, nullptr);
        // What the views wrote while the song was opening is dropped, and a test starts from an
        // empty log.
        log.clear();
    }
    void TearDown() override
    {
        // The window goes before the recorder and both go before the fixture's own teardown, so
        // views that close with the window still have the recorder there.
        window_.reset();
        views.reset();
        ShellTest::TearDown();
    }
    // Each call overwrites the same file and returns its contents, so states are compared as
    // strings held in memory and not as files.
    std::string SavedBytes()
    {
        const std::string path = FromQString(Home("saved.tsn"));
        SaveSongText(path, *song, 0);
        return ReadFileBytes(path);
    }
    // Looks for a menu action first and clicks the button of that name if there is none:
    // "UndoMenu" goes through the action, "RedoBttn" through the mouse. Qt ignores both when they
    // are disabled, so a wrongly disabled command shows up as a missing undo.
    void Trigger(const char *command)
    {
        if (QAction *action = window_->Action(command))
            action->trigger();
        else
            QTest::mouseClick(window_->Button(command), Qt::LeftButton);
    }

    // Declared before the recorder that is given it, and therefore destroyed after it.
    std::vector<std::string> log;
    std::unique_ptr<TRecordingViews> views;
    // Neither this nor the form is owned here; both are set anew by each opening.
    TTapeSong *song = nullptr;
    TSongForm *form = nullptr;
};

TEST_F(UndoRouting, SeededRandomEditsUndoToTheSavedBytesAndRedoToTheAfterState)
{
    ShowImported();
    const std::string before = SavedBytes();
    ASSERT_FALSE(Targets(*song).empty());
    // The standard fixes the values mt19937 gives for a seed, whereas the library's distributions
    // may differ between implementations; hence the plain remainder below.
    std::mt19937 random(4242);
    // Gives 0 to count - 1. The count must be at least 1, since a remainder by 0 is undefined; the
    // cases check for empty lists before they draw from them.
    auto pick = [&](int count) { return int(random() % uint32_t(count)); };
    // The spy can store the signal's song pointer only if the type is known to Qt's meta-type
    // system.
    qRegisterMetaType<TTapeSong *>();
    QSignalSpy changed(form, &TSongForm::SongChanged);
    int steps = 0;
    const auto piano = TInstrDef::CreatePiano();
    const auto drums = TInstrDef::CreateDrums();
    for (int i = 0; i < 80; ++i) {
        // Splits change the parts: the targets are read again for every edit.
        const std::vector<TEditTarget> targets = Targets(*song);
        const TEditTarget &t = targets[size_t(pick(int(targets.size())))];
        TPart &part = *t.PartPtr;
        // Notes and events are placed in ticks from the part's start, so this is the upper bound
        // for their positions; the split below adds PartStart to get a place in the song.
        const int32_t length = part.PartEnd - part.PartStart;
        std::vector<std::unique_ptr<TNoteMsg>> notes;
        part.NotesInRange(0, length, notes);
        std::vector<std::unique_ptr<TCtrlMsg>> ctrls;
        part.CtrlsInRange(0, length, ctrls);
        // Hides the saved bytes of the same name until the round ends; here it is the number of
        // steps before the edit.
        const int before = song->UndoStore.UndoList().Count();
        // Twelve draws for eleven kinds of edit: 1 and 2 share the velocity edit, which comes up
        // twice as often, and 7 has no case of its own and goes to the default.
        switch (pick(12)) {
        case 0:
            EditPartNotes(*song, 1, t.Track, t.Part, OneNote(uint8_t(30 + pick(70)), 90, pick(length), 120));
            break;
        case 1:
        case 2:
            if (!notes.empty()) {
                TNoteList list;
                list.push_back(std::move(notes[size_t(pick(int(notes.size())))]));
                // Gives 1 to 126. Zero is left out because MIDI reads a note-on with velocity 0 as
                // a note-off.
                list.back()->Velocity = uint8_t(1 + pick(126));
                EditPartNotes(*song, pick(2) == 0 ? 2 : 3, t.Track, t.Part, list);
            }
            break;
        case 3:
            if (!notes.empty()) {
                TNoteList old;
                old.push_back(std::move(notes[size_t(pick(int(notes.size())))]));
                // The same note a semitone higher: key 60 becomes 61, and 127 stays 127, the
                // highest MIDI key.
                TNoteList moved = OneNote(uint8_t(std::min(old[0]->Key + 1, 127)), old[0]->Velocity,
                                          old[0]->StartTick, old[0]->Length);
                (void)pick(2);   // the seed's sequence of draws stays as it was
                ReplacePartNotesStep(*song, t.Track, t.Part, old, moved);
            }
            break;
        case 4: {
            TCtrlList list;
            // The fourth and fifth values are the event's earlier data bytes, as the change below
            // shows. A new event has none and passes 255, which no MIDI data byte can be.
            list.push_back(std::make_unique<TCtrlMsg>(0xB0, 10, uint8_t(pick(128)), 255, 255, pick(length),
                                                      TCtrlMsg::ckInserted));
            form->Edits().DoPartCtrlEdit(1, *song, 11, std::move(list), t.Track, t.Part);
            break;
        }
        case 5:
            if (!ctrls.empty()) {
                TCtrlMsg &c = *ctrls[size_t(pick(int(ctrls.size())))];
                TCtrlList list;
                const bool remove = pick(2) == 0;
                list.push_back(std::make_unique<TCtrlMsg>(c.Status, c.Data1, uint8_t(pick(128)), c.Data1, c.Data2,
                                                          c.Tick, remove ? TCtrlMsg::ckDeleted : TCtrlMsg::ckChanged));
                // An event to be deleted must carry the value it has in the part, so the random
                // one is replaced; the draw itself is made either way.
                if (remove)
                    list.back()->Data2 = c.Data2;
                // The edit code and the event's mark go together: 1 with ckInserted, 2 with
                // ckDeleted, 3 with ckChanged.
                form->Edits().DoPartCtrlEdit(remove ? 2 : 3, *song, apEventList, std::move(list), t.Track, t.Part);
            }
            break;
        case 6:
            // Half of the messages go to track -1 instead of the part's own track. The bytes
            // between F0 and F7 must stay below 128, hence the draw from 128.
            form->Edits().DoSysexEdit(1, apEventList, pick(2) == 0 ? -1 : t.Track, t.Part, pick(length),
                              {0xF0, 0x43, 0x10, uint8_t(pick(128)), 0xF7});
            break;
        case 8:
            // The tempo lies between 40 and 199, set either at tick 0 or at the start of one of
            // the bars 1 to 8.
            form->Edits().SetTempoAt(pick(2) == 0 ? 0 : song->TaktArtList.BarToTick(1 + pick(8)), 40 + pick(160));
            break;
        case 9:
            if (pick(2) == 0)
                form->Edits().SetTrackInstrument(t.Track, {drums->DeviceName, drums->FamilyName, "", 2, -1, -1});
            else
                form->Edits().SetTrackInstrument(t.Track, {piano->DeviceName, piano->FamilyName, piano->InstrName, 1,
                                                   pick(128), pick(2) == 0 ? -1 : pick(16384)});
            break;
        case 10:
            // The split is told only a position, so the mark picks the part. It is taken off
            // afterwards, or a later split would find this part marked as well.
            part.Selected = true;
            // The maximum keeps the draw valid for a part of length 0; otherwise the offset runs
            // from 0 to length - 1.
            form->Edits().SplitPartsAtPosition(part.PartStart + pick(std::max(length, 1)));
            part.Selected = false;
            break;
        case 11: {
            // Another controller at the song's start, on a track without parts there too.
            TSongEdit edit(*song, 13295);
            form->Edits().SetTrackVolume(edit, pick(3) == 0 ? 1 + pick(TTapeSong::TrackCount) : t.Track, 91, pick(128));
            // SetTrackVolume works inside the edit it is handed, and the commit closes that edit
            // as a step.
            edit.Commit();
            break;
        }
        default: {
            // The volume in force at the song's start: an event of the part changes.
            int32_t tick = 0;
            TPart *found = nullptr;
            // Controller 7 is the channel volume. If no such event is found the round makes no
            // edit and is not counted.
            if (song->Track(t.Track)->FindLastCtrl(0xB0, 7, tick, found, 480)) {
                TSongEdit edit(*song, 13295);
                form->Edits().SetTrackVolume(edit, t.Track, 7, pick(128));
                edit.Commit();
            }
            break;
        }
        }
        // Some rounds change nothing, so the store's growth is counted and not the rounds. The
        // loops below undo and redo exactly this many.
        steps += song->UndoStore.UndoList().Count() > before ? 1 : 0;
    }
    // Guards against a run in which most rounds fell through and the comparison proved little.
    ASSERT_GT(steps, 30);
    // One signal for each step, and none for a round that left the store as it was.
    EXPECT_EQ(changed.count(), steps);
    const std::string after = SavedBytes();
    ASSERT_NE(after, before);
    for (int i = 0; i < steps; ++i)
        Trigger("UndoMenu");
    EXPECT_FALSE(song->UndoStore.CanUndo());
    // Compared inside EXPECT_TRUE so that a failure does not print two whole song files.
    EXPECT_TRUE(SavedBytes() == before) << "undo of every step gives the saved song byte for byte";
    for (int i = 0; i < steps; ++i)
        Trigger("RedoMenu");
    EXPECT_TRUE(SavedBytes() == after);
    // The edits, the undos and the redos each signal once per step: 40 steps would give 120
    // signals.
    EXPECT_EQ(changed.count(), 3 * steps);
}

TEST_F(UndoRouting, NothingIsUndoneWhilePlaying)
{
    ShowImported();
    TEditTarget t = Targets(*song).front();
    EditPartNotes(*song, 1, t.Track, t.Part, OneNote(33, 80, 0, 60));
    const std::string edited = SavedBytes();
    form->Playback().SetPlaying(true);
    // True asks for undo and false for redo.
    form->UndoRedo(true);
    EXPECT_TRUE(song->UndoStore.CanUndo());
    EXPECT_TRUE(SavedBytes() == edited);
    form->Playback().SetPlaying(false);
    // The same call now takes the step back, which shows that playing alone held it up before.
    form->UndoRedo(true);
    EXPECT_FALSE(song->UndoStore.CanUndo());
}

TEST_F(UndoRouting, TheCaptionsAndHintsFollowTheStore)
{
    ShowImported();
    // A caption is the command's word followed by the step's text, or the word alone when there is
    // nothing to undo or redo.
    const std::string undo = TranslateE(1101), redo = TranslateE(1102), edit = GetUndoText(13310);
    struct Case {
        const char *what;
        std::function<void()> act;
        std::string undoCaption;
        bool undoOn;
        std::string redoCaption;
        bool redoOn;
    };
    TEditTarget t = Targets(*song).front();
    // The order matters, as each case starts from the state the one before left: the edit is
    // undone by the third and redone by the fourth.
    const Case cases[] = {
        {"empty", [] {}, undo, false, redo, false},
        {"an edit",
         [&] { EditPartNotes(*song, 1, t.Track, t.Part, OneNote(34, 80, 0, 60)); },
         undo + edit, true, redo, false},
        {"undone", [&] { Trigger("UndoMenu"); }, undo, false, redo + edit, true},
        {"redone", [&] { Trigger("RedoBttn"); }, undo + edit, true, redo, false},
    };
    for (const Case &c : cases) {
        c.act();
        EXPECT_EQ(FromQString(WithoutAccelerators(window_->Action("UndoMenu")->text())), c.undoCaption) << c.what;
        EXPECT_EQ(FromQString(window_->Button("UndoBttn")->toolTip()), c.undoCaption) << c.what;
        EXPECT_EQ(window_->Action("UndoMenu")->isEnabled(), c.undoOn) << c.what;
        EXPECT_EQ(window_->Button("UndoBttn")->isEnabled(), c.undoOn) << c.what;
        EXPECT_EQ(FromQString(WithoutAccelerators(window_->Action("RedoMenu")->text())), c.redoCaption) << c.what;
        EXPECT_EQ(FromQString(window_->Button("RedoBttn")->toolTip()), c.redoCaption) << c.what;
        EXPECT_EQ(window_->Action("RedoMenu")->isEnabled(), c.redoOn) << c.what;
    }
    // While the style maker runs, the captions describe its store.
    TTapeSong style("style.tsn");
    form->SetUndoSong(&style);
    EXPECT_EQ(FromQString(WithoutAccelerators(window_->Action("UndoMenu")->text())), undo);
    EXPECT_FALSE(window_->Action("UndoMenu")->isEnabled());
    // Back to the window's own song, whose redone edit can still be undone. This also lets go of
    // the local style song before it is destroyed.
    form->SetUndoSong(nullptr);
    EXPECT_TRUE(window_->Action("UndoMenu")->isEnabled());
}

TEST_F(UndoRouting, TheViewShownHearsWhatEachUndoChanged)
{
    struct Case {
        const char *what;
        int view;
        std::function<void(TSongForm &, TTapeSong &, const TEditTarget &)> edit;
        std::string heard;   // the view's line after "hide selection", on undo
    };
    auto notes = [](TSongForm &, TTapeSong &s, const TEditTarget &t) {
        EditPartNotes(s, 1, t.Track, t.Part, OneNote(35, 80, 0, 60));
    };
    auto ctrls = [](TSongForm &f, TTapeSong &s, const TEditTarget &t) {
        TCtrlList list;
        list.push_back(std::make_unique<TCtrlMsg>(0xB0, 10, 12, 255, 255, 7, TCtrlMsg::ckInserted));
        f.Edits().DoPartCtrlEdit(1, s, 11, std::move(list), t.Track, t.Part);
    };
    auto sysex = [](TSongForm &f, TTapeSong &, const TEditTarget &t) {
        f.Edits().DoSysexEdit(1, apEventList, t.Track, t.Part, 5, {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7});
    };
    const Case cases[] = {
        {"notes, tape view", 2, notes, "tape: heard notes"},
        {"notes, score view", 3, notes, "score: heard notes"},
        {"controllers, tape view", 2, ctrls, "tape: heard part events"},
        {"controllers, score view", 3, ctrls, "score: heard part events"},
        {"system exclusive, tape view", 2, sysex, "tape: heard part events"},
    };
    for (const Case &c : cases) {
        // Each case gets a freshly opened song and window, so no step or log line carries over.
        ShowImported(c.view);
        const TEditTarget t = Targets(*song).front();
        c.edit(*form, *song, t);
        // Drops what the view heard of the edit itself; only the undo is judged.
        log.clear();
        form->UndoRedo(true);
        // The selection goes first, then the view hears the undo once.
        const std::string hidden = std::string(c.view == 2 ? "tape: " : "score: ") + "hide selection";
        const auto hide = std::find(log.begin(), log.end(), hidden);
        ASSERT_NE(hide, log.end()) << c.what;
        std::vector<std::string> heard;
        for (auto it = log.begin(); it != log.end(); ++it)
            if (it->find("heard ") != std::string::npos) {
                EXPECT_GT(it, hide) << c.what;
                heard.push_back(*it);
            }
        // Comparing the whole list catches a missing report, a second one and one of the wrong
        // kind alike.
        EXPECT_EQ(heard, std::vector<std::string>{c.heard}) << c.what;
        End();
    }
}

TEST_F(UndoRouting, AStepPositionMovesTheScoreViewAndThePlayerOnUndoAndRedo)
{
    Start(false);
    std::vector<std::string> lines;
    TRecordingViews recording(lines);
    const TOpenResult opening = session_->OpenFile(MakeSongFile("bach_846.mid", "bach.tsn"));
    TTapeSong *opened = opening.Song;
    ASSERT_TRUE(opened) << opening.Error;
    opened->ViewState.ViewKind = 3;
    // The window keeps working with this host, so it is declared first and destroyed last.
    TRecordingHost host;
    TSongForm window(*opened, host);
    window.AttachSong("bach.tsn", false);
    // The step is built by hand: a compound record whose single item is a position at tick 960,
    // with no change to the notes.
    auto record = std::make_unique<TUndoBasisObject>(13307, ukCompound, 0);
    auto position = std::make_unique<TUndoTaktObject>(13307, ukPosition, 0);
    position->Ticks = 960;
    record->Items.Add(std::move(position));
    TSongEdit(*opened, std::move(record)).Commit();
    // Undo must come first, as redo needs an undone step. After the loop the step is done again
    // and ready for the last undo below.
    for (const bool undo : {true, false}) {
        lines.clear();
        host.Calls.clear();
        // Reset each time, so that the 960 of the undo cannot pass for that of the redo.
        host.Start = 0;
        window.UndoRedo(undo);
        EXPECT_EQ(host.Start, 960) << undo;
        EXPECT_NE(std::find(lines.begin(), lines.end(), "score: song position 960"), lines.end()) << undo;
        EXPECT_NE(std::find(host.Calls.begin(), host.Calls.end(), "locate 960"), host.Calls.end()) << undo;
    }
    // In the score view's tape-panel mode the player stays where it is.
    recording.Last()->Mode = 3;
    host.Calls.clear();
    window.UndoRedo(true);
    EXPECT_EQ(std::find(host.Calls.begin(), host.Calls.end(), "locate 960"), host.Calls.end());
}

TEST_F(UndoRouting, TheTapeViewShowsInTheSongWindowAndItsOwnStepsUndoAmongTheSongWindows)
{
    Start();
    const TOpenResult opening = session_->OpenFile(ScoresData("bach_846.mid"));
    song = opening.Song;
    ASSERT_TRUE(song) << opening.Error;
    song->ViewState.ViewKind = 2;
    window_->show();
    window_->ShowSong(*song);
    form = dynamic_cast<TSongForm *>(window_->SongWindow());
    ASSERT_NE(form, nullptr);
    ASSERT_NE(form->View(), nullptr);
    auto *tape = dynamic_cast<TTapeView *>(form->View()->Widget());
    ASSERT_NE(tape, nullptr);
    EXPECT_EQ(tape->objectName(), QStringLiteral("TapeForm"));
    EXPECT_EQ(tape->geometry(), QRect(1, 0, form->width() - 4, form->height() - 4));

    const std::string before = SavedBytes();
    // Searches down from the last track for one without parts. The loop has no lower bound and
    // relies on the song having such a track.
    int unused = TTapeSong::TrackCount;
    while (song->Track(unused)->Parts->Count() > 0)
        --unused;
    form->Edits().SetTempoAt(0, 99);
    // The tape view's own edits between the song window's steps: a tempo
    // list edit and a track read from a track file.
    std::vector<TTempoItem> items{{song->TaktArtList.BarToTick(3), 0, 70, 0}};
    tape->DoTempoListEdit(1, items);
    const std::string trackFile = FromQString(Home("track.trk"));
    int used = 1;
    while (song->Track(used)->Parts->Count() == 0)
        ++used;
    SaveTrackFile(trackFile, *song, used);
    // The import is given the track's number less one, while the volume edits below take the
    // number itself. It returns the undo record, which the commit puts in the store.
    TSongEdit(*song, ImportTrackWithUndo(*song, unused - 1, trackFile)).Commit();
    // Each controller has an edit and a commit of its own and so makes a separate step.
    for (const int controller : {7, 10}) {
        TSongEdit edit(*song, 13295);
        form->Edits().SetTrackVolume(edit, unused, controller, 33);
        edit.Commit();
    }
    // The tempo, the tempo list, the imported track and the two controllers: 1 + 1 + 1 + 2 = 5.
    ASSERT_EQ(song->UndoStore.UndoList().Count(), 5);
    const std::string after = SavedBytes();
    ASSERT_NE(after, before);
    for (int i = 0; i < 5; ++i)
        Trigger("UndoMenu");
    EXPECT_TRUE(SavedBytes() == before);
    for (int i = 0; i < 5; ++i)
        Trigger("RedoMenu");
    EXPECT_TRUE(SavedBytes() == after);
}
