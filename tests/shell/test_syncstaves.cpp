// The score's staves follow the song's tracks: a track that comes into use
// through an edit gets a staff in the working score, and undo takes it away;
// an arrangement keeps the staves it has.
#include "shellfixture.h"

#include "document/song.h"
#include "foundation/codepage.h"
#include "editing/noteoperations.h"
#include "editing/partoperations.h"
#include "editing/structureoperations.h"
#include "editing/tape/songarrangementedits.h"
#include "editing/songedit.h"
#include "editing/trackoperations.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "scoreeditor/forms/scoreeditorform.h"
#include "scoreeditor/forms/scoreform.h"
#include "scoreeditor/line/lineeditor.h"
#include "shell/main/mainwindow.h"
#include "shell/song/songform.h"
#include "song/events/midimsg.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "support/songtext.h"

#include <QFile>

#include <functional>

namespace {

// Stands in for the owner of a score form: it reports a stopped transport at tick 0 and ignores
// what the form asks of it, so the form can run on its own and the staves change only through the
// song.
class TQuietFormHost : public TScoreFormHost {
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
    void EditorModeChanged(int) override {}
    void UpdateLayoutMenus(int, bool) override {}
    void FocusMainPanel() override {}
};

// Takes the lowest unused track from 2 up; track 1 is skipped because it is the record track. With
// no unused track it returns -1, which the callers catch by asserting a result above 0.
int FirstUnusedTrack(TTapeSong &song)
{
    for (int t = 2; t <= TTapeSong::TrackCount; ++t)
        if (song.Track(t)->IsUnused())
            return t;
    return -1;
}

// A new track with a part of two bars holding two notes, as one edit.
void FillTrack(TTapeSong &song, int track)
{
    // Header, part and notes all go into this edit's record, so a single undo has to take back the
    // whole track.
    TSongEdit edit(song, 13282);
    // The header is recorded before SetupTrack changes it; otherwise undo would have no unused
    // state to return to.
    RecordTrackHeader(edit.Record(), song, track);
    SetupTrack(song, track, "Flute", true, nullptr, song.FreeMidiChannel(), 100, 0, 2);
    // Bars count from 1, so this is the last tick of bar 2: if bar 3 began at tick 768, the part
    // would end at 767.
    const int32_t end = song.TaktArtList.BarToTick(3) - 1;
    TPart *part = DoNewPart(edit.Record(), song, 0, "Flute", 2, 0, track, end);
    // ASSERT_NE returns from the function it stands in, so this helper must stay void; on failure
    // it leaves before Commit.
    ASSERT_NE(part, nullptr);
    TNoteList notes;
    notes.push_back(std::make_unique<TNoteMsg>(72, 90, 0, 0, 96, 0, nullptr, 0));
    notes.push_back(std::make_unique<TNoteMsg>(74, 90, 0, 96, 96, 0, nullptr, 0));
    // The new part is addressed as the last in the track's list; being the first part on a track
    // that had none, its index is 1 - 1 = 0.
    DoInsertNotes(edit.Record(), notes, song, *part, song.Track(track)->Parts->Count() - 1, track);
    edit.Commit();
}

} // namespace

TEST_F(ShellTest, AWorkingScoreGainsAStaffForATrackThatComesIntoUseAndUndoTakesItAway)
{
    Start();
    // An imported song has a working score beside its arrangement.
    const std::string midi = FromQString(Home("fugue.mid"));
    QFile::copy(ToQString(ScoresData("bach_846.mid")), ToQString(midi));
    const TOpenResult opening = session_->OpenFile(midi);
    TTapeSong *song = opening.Song;
    ASSERT_TRUE(song) << opening.Error;
    window_->show();
    window_->ShowSong(*song);
    auto *songWindow = dynamic_cast<TSongForm *>(window_->SongWindow());
    ASSERT_NE(songWindow, nullptr);
    // Chosen once for both cases, which works because the undo closing each pass makes the track
    // unused again.
    const int track = FirstUnusedTrack(*song);
    ASSERT_GT(track, 0);

    struct TCase {
        bool Working;
        bool Gains;
    };
    for (const TCase c : {TCase{true, true}, TCase{false, false}}) {
        SCOPED_TRACE(c.Working);
        // Declared before the form, so it is destroyed after the form that was given its address.
        TQuietFormHost host;
        TScoreForm form(nullptr, &host, 6);
        form.resize(900, 500);
        form.SetSongForPanel(song, false, c.Working);
        form.show();
        TLineEditor &line = *form.EditorForm()->LineEditor();
        const TScoreData *shown = c.Working ? song->GetScoreData(-1) : form.CurrentScoreData();
        ASSERT_NE(shown, nullptr);
        // The same score object is read before the edit, after it and after undo, so the counts
        // below are comparable.
        const TScoreData &score = *shown;
        const int staves = line.StaffCount();
        const int printTracks = score.PrintSection->PrintTrackList->Count();

        FillTrack(*song, track);
        EXPECT_EQ(score.PrintSection->PrintTrackList->FindTrack(track) != nullptr, c.Gains);
        // Starting from 2 staves, the working score goes to 3 and back to 2 on undo, while the
        // arrangement stays at 2 throughout.
        EXPECT_EQ(line.StaffCount(), staves + (c.Gains ? 1 : 0));

        songWindow->UndoRedo(true);
        // Fatal, because the next pass would otherwise fill a track already in use.
        ASSERT_TRUE(song->Track(track)->IsUnused());
        EXPECT_EQ(score.PrintSection->PrintTrackList->FindTrack(track), nullptr);
        EXPECT_EQ(score.PrintSection->PrintTrackList->Count(), printTracks);
        EXPECT_EQ(line.StaffCount(), staves);
    }
}

// The staves follow the tracks inside the edit that changes them: the edit
// that takes a track's last part (the track deleted, or its parts moved to
// another track) takes its staff and main-score flag with it in the same
// step, and undo brings the parts, the staff and the flag back, the saved
// song byte for byte.
TEST_F(ShellTest, UndoOfAnEditTakingATracksLastPartBringsBackItsStaff)
{
    Start();
    const std::string midi = FromQString(Home("fugue.mid"));
    QFile::copy(ToQString(ScoresData("bach_846.mid")), ToQString(midi));
    const TOpenResult opening = session_->OpenFile(midi);
    TTapeSong *song = opening.Song;
    ASSERT_TRUE(song) << opening.Error;
    window_->show();
    window_->ShowSong(*song);
    auto *songWindow = dynamic_cast<TSongForm *>(window_->SongWindow());
    ASSERT_NE(songWindow, nullptr);
    TScoreData &work = *song->GetScoreData(-1);
    int track = -1;
    // Stops at the first track with both parts and a staff in the working score; without either,
    // losing the last part would have no staff to remove.
    for (int t = 1; t <= TTapeSong::TrackCount && track < 0; ++t)
        if (song->Track(t)->Parts->Count() > 0 && work.PrintSection->PrintTrackList->FindTrack(t))
            track = t;
    ASSERT_GT(track, 0) << "a track with parts and a staff";
    const int unused = FirstUnusedTrack(*song);
    ASSERT_GT(unused, 0);

    struct TCase {
        const char *Name;
        // Fills an edit that the loop opens and commits. It returns void so that a case can use
        // ASSERT macros, which then leave only the lambda.
        std::function<void(TSongEdit &)> Edit;
    };
    const TCase cases[] = {
        {"the track deleted", [&](TSongEdit &edit) { ASSERT_TRUE(DoDeleteTrack(edit.Record(), *song, track)); }},
        {"its parts moved to an unused track",
         [&](TSongEdit &edit) {
             TSongArrangementEdits arrangement;
             // The move is handed to the open edit, so it is committed and undone as one step,
             // just like the deletion.
             edit.Take(arrangement.MoveTrack(*song, track, unused, false));
         }},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string saved = SongTextOf(*song);
        const int staves = work.PrintSection->PrintTrackList->Count();
        {
            // The inner block destroys the edit before the undo and redo below run.
            TSongEdit edit(*song, 13270);
            c.Edit(edit);
            ASSERT_TRUE(edit.Commit());
        }
        ASSERT_EQ(song->Track(track)->Parts->Count(), 0);
        EXPECT_EQ(work.PrintSection->PrintTrackList->FindTrack(track), nullptr) << "the staff goes with the parts";
        EXPECT_FALSE(song->Track(track)->ShowInMainScore);
        // Kept as the state that redo must reproduce.
        const std::string edited = SongTextOf(*song);
        songWindow->UndoRedo(true);
        EXPECT_NE(work.PrintSection->PrintTrackList->FindTrack(track), nullptr) << "undo brings the staff back";
        EXPECT_EQ(work.PrintSection->PrintTrackList->Count(), staves);
        EXPECT_TRUE(song->Track(track)->ShowInMainScore);
        // Compared inside EXPECT_TRUE so that a failure prints the short message instead of two
        // whole song texts.
        EXPECT_TRUE(SongTextOf(*song) == saved) << "the saved song after undo";
        songWindow->UndoRedo(false);
        EXPECT_TRUE(SongTextOf(*song) == edited) << "the saved song after redo";
        // Undoes the redo so that the next case starts from the original song; after a redone
        // deletion the track would have no parts left to move.
        songWindow->UndoRedo(true);
    }
}
