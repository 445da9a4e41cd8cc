// Every view open on one song follows each edit, undo and redo from the
// song's change reports alone, and so do they each play state the song
// reports (a solo) and recording's clearing of the record track: after each
// step each view draws what the same view opened afresh on the song draws. The song is a real MIDI file opened
// through the program's open path; the views are the tape view with its
// event list and note editor, the tape view with its mixer, the tape view
// with its line editor, the score view's page editor and a second line
// editor, each in a window of its own.
#include "shellfixture.h"
#include "viewsfollowfixture.h"

#include "document/song.h"
#include "editing/events/eventoperations.h"
#include "editing/globaloperations.h"
#include "editing/scorelayoutoperations.h"
#include "editing/songbars.h"
#include "editing/songedit.h"
#include "editing/structureoperations.h"
#include "editing/tape/tapeformedits.h"
#include "editing/tape/tracksettings.h"
#include "editing/undorecords.h"
#include "scoreeditor/forms/scoreeditorform.h"
#include "scoreeditor/forms/scoreform.h"
#include "scoreeditor/page/scoreeditor.h"
#include "sequencer/notegridundo.h"
#include "sequencer/tapeform.h"
#include "sequencer/tapepanel.h"
#include "sequencer/tapeviewstate.h"
#include "shell/song/songform.h"
#include "shell/song/tapeview.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/events/midimsg.h"
#include "song/instruments/instrlib.h"
#include "song/instruments/instrlibfiles.h"

#include <QDir>
#include <QImage>
#include <QTest>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace viewsfollow {

// The note every note step works on: a key the part never plays, in its first bar.
struct TWorkNote {
    int Track = -1;
    TPart *Part = nullptr;
    uint8_t Key = 0;
    int32_t Start = 0;
};

std::unique_ptr<TNoteMsg> Note(const TWorkNote &n, int32_t start)
{
    return std::make_unique<TNoteMsg>(n.Key, 90, 0, start, 96, 0, nullptr, 0);
}

}   // namespace viewsfollow

using namespace viewsfollow;

class ViewsFollow : public ShellTest {
protected:
    void TearDown() override
    {
        views.clear();
        window_.reset();
        ShellTest::TearDown();
    }
    TOpenViews views;
};

TEST_F(ViewsFollow, EveryViewShowsTheSongAfterEachEditUndoAndRedo)
{
    Start();
    const TOpenResult opening = session_->OpenFile(ScoresData("bach_846.mid"));
    TTapeSong *song = opening.Song;
    ASSERT_TRUE(song) << opening.Error;
    window_->show();
    window_->ShowSong(*song);
    auto *form = dynamic_cast<TSongForm *>(window_->SongWindow());
    ASSERT_NE(form, nullptr);

    // The note editor opens on the first part of the first track with notes;
    // the track deleted is another one.
    TWorkNote work;
    int otherTrack = -1;
    for (int t = 1; t <= TTapeSong::TrackCount; ++t) {
        TTrackHeader &track = *song->Track(t);
        if (track.Parts->Count() == 0)
            continue;
        if (work.Track < 0) {
            work.Track = t;
            work.Part = track.Parts->ItemAs<TPart>(0);
        } else {
            otherTrack = t;
        }
    }
    ASSERT_GT(work.Track, 0);
    ASSERT_GT(otherTrack, 0) << "a second track to delete";
    for (uint8_t key = 100; key > 20 && work.Key == 0; --key) {
        bool played = false;
        for (int c = 0; c < work.Part->Notes->Count() && !played; ++c)
            for (int m = 0; m < work.Part->Notes->Counter(c)->Msgs.Count(); ++m)
                played = played || work.Part->Notes->Counter(c)->Msgs.Msg(m)->Data1 == key;
        if (!played)
            work.Key = key;
    }
    ASSERT_GT(work.Key, 0);
    const int32_t bar = song->TaktArtList.BarToTick(2) - song->TaktArtList.BarToTick(1);
    work.Start = bar / 2;
    song->SelectedParts.ClearItems();
    song->SelectedParts.Add(std::make_unique<TSelListObject>(work.Track, work.Part));
    work.Part->Selected = true;
    CurrentTrackNr(song->ViewState) = work.Track;
    CurrentPartIndex(song->ViewState) = 0;

    TViewsTapeHost tapeHost;
    TViewsScoreHost scoreHost;
    const TViewKind kinds[] = {TViewKind::NotesAndEvents, TViewKind::Mixer, TViewKind::LineInTape,
                               TViewKind::PageEditor, TViewKind::SecondLine};
    for (const TViewKind kind : kinds)
        views.emplace_back(kind, OpenView(kind, *song, tapeHost, scoreHost));

    // Recording's clearing of the record track, published before its step.
    std::unique_ptr<TSongEdit> clearing;
    const auto commit = [&](std::unique_ptr<TUndoBasisObject> record) {
        ASSERT_TRUE(record);
        TSongEdit edit(*song, std::move(record));
        ASSERT_TRUE(edit.Commit());
    };
    struct TStep {
        const char *Name;
        std::function<void()> Run;
    };
    const TStep steps[] = {
        {"note inserted",
         [&] {
             TNoteList notes;
             notes.push_back(Note(work, work.Start));
             commit(ReplacePartNotes(*song, work.Track, *work.Part, notes, {}));
         }},
        {"note moved",
         [&] {
             TNoteList moved, old;
             moved.push_back(Note(work, work.Start + bar / 4));
             old.push_back(Note(work, work.Start));
             commit(ReplacePartNotes(*song, work.Track, *work.Part, moved, old));
         }},
        {"note deleted",
         [&] {
             TNoteList old;
             old.push_back(Note(work, work.Start + bar / 4));
             commit(ReplacePartNotes(*song, work.Track, *work.Part, {}, old));
         }},
        {"controller changed",
         [&] {
             commit(DoCtrlEdit(*song, EventListEditor, 1,
                               {TCtrlMsg(0xB0, 10, 33, 255, 255, work.Start + 5, TCtrlMsg::ckInserted)}, false,
                               work.Part, work.Track));
         }},
        {"tempo changed",
         [&] { commit(DoGlobalCtrlEdit(*song, 1, song->TaktArtList.BarToTick(3) + 1, 77, 0, 0)); }},
        {"track deleted",
         [&] {
             auto compound = NewCompound(13270);
             ASSERT_TRUE(DoDeleteTrack(*compound, *song, otherTrack));
             commit(std::move(compound));
         }},
        {"bars inserted", [&] { commit(DoInsertBars(*song, 3, 2, 4 + 256 * 4)); }},
        {"score option changed", [&] { commit(DoChangeScoreMargin(*song, 9, 0, 40, 0)); }},
        {"track channel changed",
         [&] { commit(SetTrackChannel(*song, work.Track, song->Track(work.Track)->MidiChannel == 5 ? 6 : 5)); }},
        {"master volume changed", [&] { commit(SetMasterVolume(*song, -20)); }},
        {"master volume baked", [&] { commit(BakeMasterVolume(*song, tapeHost.Library())); }},
        {"track soloed", [&] { StartSolo(*song, work.Track); }},
        {"solo ended", [&] { EndTrackSolo(*song, true); }},
        {"record track cleared",
         [&] {
             clearing = std::make_unique<TSongEdit>(*song, 13330);
             ClearRecordTrack(clearing->Record(), *song, 1);
             clearing->Publish();
         }},
        {"record track given back",
         [&] {
             clearing->Abandon();
             clearing.reset();
         }},
        {"undo", [&] { form->UndoRedo(true); }},
        {"undo again", [&] { form->UndoRedo(true); }},
        {"redo", [&] { form->UndoRedo(false); }},
    };
    for (const TStep &step : steps) {
        SCOPED_TRACE(step.Name);
        step.Run();
        if (HasFatalFailure())
            return;
        ExpectViewsMatchFresh(views, *song, tapeHost, scoreHost, step.Name);
    }
}
