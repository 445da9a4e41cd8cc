// No view depends on hearing a song's change report before or after another:
// copies of one real song, each with the same views open (the tape view with
// its note editor and event list, with its mixer and with its line editor,
// the page editor and a line editor of the score), hear the same edits,
// undos and redos with their listeners in orders shuffled from different
// seeds; after every step each view of each copy draws what the same view
// of the copy heard in the order of subscribing draws.
#include "shellfixture.h"

#include "document/arrangement.h"
#include "document/song.h"
#include "editing/arrangementrecords.h"
#include "editing/events/eventoperations.h"
#include "editing/globaloperations.h"
#include "editing/scorelayoutoperations.h"
#include "editing/songbars.h"
#include "editing/songedit.h"
#include "editing/structureoperations.h"
#include "editing/tape/tapeformedits.h"
#include "editing/tape/tracksettings.h"
#include "editing/undorecords.h"
#include "editing/undowindow.h"
#include "layout/printsection.h"
#include "layout/scoredata.h"
#include "scoreeditor/forms/scoreeditorform.h"
#include "scoreeditor/forms/scoreform.h"
#include "sequencer/notegridundo.h"
#include "sequencer/tapeform.h"
#include "sequencer/tapepanel.h"
#include "sequencer/tapeviewstate.h"
#include "shell/main/menuaccel.h"
#include "shell/song/songform.h"
#include "shell/song/tapeview.h"
#include "controls/buttons/speedbttn.h"
#include "foundation/codepage.h"
#include "foundation/translate.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/events/midimsg.h"
#include "song/instruments/instrlib.h"
#include "song/instruments/instrlibfiles.h"
#include "song/document/undostore.h"

#include <QDir>
#include <QImage>
#include <QTest>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace listenerorder {

// Opens one imported song four times, gives each copy five views and an undo window, and shuffles
// that song's listeners with the copy's seed. A table of steps then runs on the copies one step at
// a time, and grabbed images of views 0 to 4 are compared with those of copy 0, the reference. The
// steps depend on their order, since the later ones undo what earlier ones committed. A second
// test drives one song in the real window and compares its undo items and buttons with the song's
// undo store. The host classes give fixed answers, so that nothing but listener order differs
// between copies.
class TOrderTapeHost : public TTapeViewHost {
public:
    TOrderTapeHost() : library_(CreateGMInstrLib("", "order.lbr")) {}
    void UndoRedo(bool) override {}
    bool Playing() const override { return false; }
    int32_t PlayPosition() const override { return 0; }
    void LocatePlayer(int32_t) override {}
    void SendLoopStart(int32_t) override {}
    // Lends the library; the host keeps ownership, so the pointer is good only while the host
    // lives.
    const TInstrLib *Library() const override { return library_.get(); }

private:
    std::unique_ptr<TInstrLib> library_;
};

// Reports a stopped player at position 0 and ignores the commands sent to it. One instance serves
// the score views of all copies, so it must hold no state that one copy could change for another.
class TOrderScoreHost : public TScoreFormHost {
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

// Undo and redo of one copy, as the song window runs them.
class TOrderUndoWindow : public TUndoWindow {
public:
    // Keeps a reference: the song must outlive this window.
    explicit TOrderUndoWindow(TTapeSong &song) : song_(song) {}
    TTapeSong *WindowSong() override { return &song_; }
    bool Playing() override { return false; }
    void ShowCaptions(const TUndoCaptions &) override {}
    void SelectionsHidden() override {}
    void ReturnToPosition(int32_t) override {}
    // An error text becomes a non-fatal failure, so the step goes on and the images are still
    // compared.
    void ShowError(const std::string &text) override { ADD_FAILURE() << text; }

private:
    TTapeSong &song_;
};

enum class TViewKind { NotesAndEvents, Mixer, LineInTape, PageEditor, ScoreLine };
// The order here is the index of a view within each copy: the views are opened by walking this
// array, and the comparison uses one index for both the name and the view. A new kind must be
// added here as well as to the enum.
constexpr TViewKind ViewKinds[] = {TViewKind::NotesAndEvents, TViewKind::Mixer, TViewKind::LineInTape,
                                   TViewKind::PageEditor, TViewKind::ScoreLine};

// A kind without a case of its own gets the empty text at the end, which would leave a failure
// trace without the view's name.
const char *NameOf(TViewKind kind)
{
    switch (kind) {
    case TViewKind::NotesAndEvents: return "tape view with event list and note editor";
    case TViewKind::Mixer: return "tape view with mixer";
    case TViewKind::LineInTape: return "tape view with line editor";
    case TViewKind::PageEditor: return "page editor";
    case TViewKind::ScoreLine: return "line editor";
    }
    return "";
}

// Holds either Tape (the first three kinds) or Score (the last two); the other pointer stays null,
// and the test tells the two sorts apart by that. Members are destroyed in reverse order, so the
// form goes before the window it was built in.
struct TOpenView {
    TViewKind Kind;
    std::unique_ptr<QWidget> Window;
    std::unique_ptr<TTapeView> Tape;
    std::unique_ptr<TScoreForm> Score;
};

// One copy of the song with its views, its listeners heard in the seed's order.
struct TCopy {
    // Not owned: the song comes from the session that opened it.
    TTapeSong *Song = nullptr;
    std::unique_ptr<TOrderUndoWindow> Undo;
    std::vector<TOpenView> Views;
    // Lives across two steps: one creates and publishes it, the next abandons and drops it.
    // Outside that pair it is null.
    std::unique_ptr<TSongEdit> Clearing;   // recording's clearing of the record track
};

TOpenView OpenView(TViewKind kind, TTapeSong &song, TOrderTapeHost &tapeHost, TOrderScoreHost &scoreHost)
{
    constexpr int Width = 1000, Height = 700;
    TOpenView view{kind, std::make_unique<QWidget>(), nullptr, nullptr};
    view.Window->resize(Width, Height);
    // Twenty windows are shown (four copies with five views); none of them is to take the
    // activation from another.
    view.Window->setAttribute(Qt::WA_ShowWithoutActivating);
    switch (kind) {
    case TViewKind::NotesAndEvents:
    case TViewKind::Mixer:
    case TViewKind::LineInTape:
        // The three tape views of a song share its ViewState. Both flags are closed before each
        // view is built, so that what is open depends on the kind alone and not on the view opened
        // before it.
        EventListOpen(song.ViewState) = false;
        SplitOpen(song.ViewState) = false;
        view.Tape = std::make_unique<TTapeView>(view.Window.get(), tapeHost, song);
        view.Tape->resize(Width, Height);
        view.Window->show();
        view.Tape->RestoreViewState(&song);
        if (kind == TViewKind::NotesAndEvents) {
            view.Tape->ShowEventList(true, false);
            view.Tape->ShowSplitView(skNoteEditor);
        } else {
            // Reached by the mixer and the line editor, which differ only in the kind of split
            // view; neither asks for the event list.
            view.Tape->ShowSplitView(kind == TViewKind::Mixer ? skGlobalCtrl : skScore);
        }
        break;
    case TViewKind::PageEditor:
        view.Score = std::make_unique<TScoreForm>(view.Window.get(), &scoreHost, 4);
        view.Score->resize(Width, Height);
        view.Score->LayoutEditorForm(true);
        view.Score->SetSong(&song, true, false);
        view.Window->show();
        break;
    case TViewKind::ScoreLine:
        view.Score = std::make_unique<TScoreForm>(view.Window.get(), &scoreHost, 6);
        view.Score->resize(Width, Height);
        view.Score->SetSongForPanel(&song, false, false);
        view.Window->show();
        break;
    }
    // Delivers the pending show, resize and paint events before the next view is opened on the
    // same song.
    QApplication::processEvents();
    return view;
}

// The track and part the note steps work on, and a key the part never plays.
struct TWork {
    // -1 means that no track with a part was found.
    int Track = -1;
    int Other = -1;
    // 0 means that no free key was found; the test refuses to go on with it.
    uint8_t Key = 0;
    int32_t Start = 0;
};

// Looks the tracks up afresh on each call, because the steps change the song between calls. At
// least one track must have a part, or the lookup of the first part would use track -1.
TWork WorkOf(TTapeSong &song)
{
    TWork work;
    // The first track with a part becomes Track, and later ones overwrite Other, which therefore
    // ends as the last. With parts on tracks 2, 3 and 5, Track is 2 and Other is 5; with parts on
    // one track, Other stays -1.
    for (int t = 1; t <= TTapeSong::TrackCount; ++t)
        if (song.Track(t)->Parts->Count() > 0)
            (work.Track < 0 ? work.Track : work.Other) = t;
    TPart &part = *song.Track(work.Track)->Parts->Part(0);
    // Tries keys 100 down to 21 and stops at the first that is no message's Data1. If 100 and 99
    // occur, the key is 98. The kind of message is not looked at, so a controller's number rules
    // out a key too.
    for (uint8_t key = 100; key > 20 && work.Key == 0; --key) {
        bool played = false;
        for (int c = 0; c < part.Notes->Count() && !played; ++c)
            for (int m = 0; m < part.Notes->Counter(c)->Msgs.Count(); ++m)
                played = played || part.Notes->Counter(c)->Msgs.Msg(m)->Data1 == key;
        if (!played)
            work.Key = key;
    }
    // Half the length of the first bar: if bar 2 begins 384 ticks after bar 1, Start is 192.
    work.Start = (song.TaktArtList.BarToTick(2) - song.TaktArtList.BarToTick(1)) / 2;
    return work;
}

class ListenerOrder : public ShellTest {
protected:
    void TearDown() override
    {
        // The views and undo windows refer to songs the copies do not own, so they go before the
        // base class takes its part down. Keeping the copies in the fixture has this happen after
        // a fatal failure as well.
        copies.clear();
        ShellTest::TearDown();
    }
    std::vector<TCopy> copies;
};

TEST_F(ListenerOrder, EveryViewShowsTheSameWhateverOrderItsSongsListenersHearIn)
{
    Start();
    // Seed k belongs to copy k. The first is the reference that the other three are measured
    // against.
    const uint32_t seeds[] = {0, 7, 4242, 99991};
    TOrderTapeHost tapeHost;
    TOrderScoreHost scoreHost;
    for (const uint32_t seed : seeds) {
        // Each copy has its own folder but the same file name, so a view that shows the name would
        // show the same one.
        const std::string folder = "order" + std::to_string(seed);
        QDir().mkpath(Home(QString::fromStdString("Songs/" + folder)));
        const TOpenResult opening = session_->OpenFile(MakeSongFile("bach_846.mid", folder + "/bach.tsn"));
        ASSERT_TRUE(opening.Song) << opening.Error;
        TCopy copy;
        copy.Song = opening.Song;
        TTapeSong &song = *copy.Song;
        const TWork work = WorkOf(song);
        // Two different tracks with parts are needed: one step deletes Other, while the note steps
        // need Track.
        ASSERT_GT(work.Other, 0);
        ASSERT_GT(work.Key, 0);
        song.Track(work.Track)->Parts->Part(0)->Selected = true;
        song.SelectedParts.ClearItems();
        // The selection is set on the part and in the song's list, and the current track and part
        // are set to match. This comes before the views open, so that they start from the same
        // state.
        song.SelectedParts.Add(std::make_unique<TSelListObject>(work.Track, song.Track(work.Track)->Parts->Part(0)));
        CurrentTrackNr(song.ViewState) = work.Track;
        CurrentPartIndex(song.ViewState) = 0;
        for (const TViewKind kind : ViewKinds)
            copy.Views.push_back(OpenView(kind, song, tapeHost, scoreHost));
        copy.Undo = std::make_unique<TOrderUndoWindow>(song);
        copy.Undo->ListenTo({&song});
        // Comes after the views and the undo window are attached, so that the shuffle covers them
        // all.
        song.Changes.ShuffleListeners(seed);
        copies.push_back(std::move(copy));
    }

    // A null record is fatal, so an edit that yields nothing cannot pass as a step. The assertions
    // leave this lambda alone; the loop over the copies has to look for the failure itself.
    const auto commit = [](TTapeSong &song, std::unique_ptr<TUndoBasisObject> record) {
        ASSERT_TRUE(record);
        ASSERT_TRUE(TSongEdit(song, std::move(record)).Commit());
    };
    // Builds a fresh list per call, since the list owns its notes and cannot be shared between
    // copies.
    const auto note = [](const TWork &work, int32_t start) {
        TNoteList notes;
        notes.push_back(std::make_unique<TNoteMsg>(work.Key, 90, 0, start, 96, 0, nullptr, 0));
        return notes;
    };
    struct TStep {
        const char *Name;
        // Runs once per copy, and must do the same to each.
        std::function<void(TCopy &)> Run;
        int Shown = 0;   // the arrangement the score views show afterwards
    };
    // The undo steps at the end answer to the commits before them. Six undos and one redo take
    // back, in this order, the deleted arrangement, its copy, the margin, the bars and the deleted
    // track. The tempo and the earlier edits stay, so a commit added in between shifts what the
    // later names stand for.
    const TStep steps[] = {
        {"note inserted",
         [&](TCopy &c) {
             const TWork work = WorkOf(*c.Song);
             TPart &part = *c.Song->Track(work.Track)->Parts->Part(0);
             commit(*c.Song, ReplacePartNotes(*c.Song, work.Track, part, note(work, work.Start), {}));
         }},
        {"controller inserted",
         [&](TCopy &c) {
             const TWork work = WorkOf(*c.Song);
             TPart *part = c.Song->Track(work.Track)->Parts->Part(0);
             // Placed five ticks after the position of the inserted note, so the two do not share
             // a tick.
             commit(*c.Song, DoCtrlEdit(*c.Song, EventListEditor, 1,
                                        {TCtrlMsg(0xB0, 10, 33, 255, 255, work.Start + 5, TCtrlMsg::ckInserted)},
                                        false, part, work.Track));
         }},
        {"track channel changed",
         [&](TCopy &c) {
             const int track = WorkOf(*c.Song).Track;
             // Picks a channel that differs from the present one, so the edit has something to
             // change: 5 becomes 6, and anything else becomes 5.
             commit(*c.Song, SetTrackChannel(*c.Song, track, c.Song->Track(track)->MidiChannel == 5 ? 6 : 5));
         }},
        {"track soloed", [](TCopy &c) { StartSolo(*c.Song, WorkOf(*c.Song).Track); }},
        {"solo ended", [](TCopy &c) { EndTrackSolo(*c.Song, true); }},
        {"record track cleared",
         [](TCopy &c) {
             // Published without a commit: the views hear of the cleared track while the edit
             // stays open in the copy for the next step to take back.
             c.Clearing = std::make_unique<TSongEdit>(*c.Song, 13330);
             ClearRecordTrack(c.Clearing->Record(), *c.Song, 1);
             c.Clearing->Publish();
         }},
        {"record track given back",
         [](TCopy &c) {
             c.Clearing->Abandon();
             c.Clearing.reset();
         }},
        {"tempo inserted", [&](TCopy &c) {
             // One tick past the start of bar 3, so the tempo does not fall on the bar line.
             commit(*c.Song, DoGlobalCtrlEdit(*c.Song, 1, c.Song->TaktArtList.BarToTick(3) + 1, 77, 0, 0));
         }},
        {"track deleted",
         [&](TCopy &c) {
             auto compound = NewCompound(13270);
             // The deletion fills the compound; if it reports failure, the step ends before an
             // incomplete record is committed.
             ASSERT_TRUE(DoDeleteTrack(*compound, *c.Song, WorkOf(*c.Song).Other));
             commit(*c.Song, std::move(compound));
         }},
        {"bars inserted", [&](TCopy &c) { commit(*c.Song, DoInsertBars(*c.Song, 3, 2, 4 + 256 * 4)); }},
        {"score margin changed", [&](TCopy &c) { commit(*c.Song, DoChangeScoreMargin(*c.Song, 9, 0, 40, 0)); }},
        {"arrangement copied",
         [&](TCopy &c) {
             auto copy = std::make_unique<TRegisterObject>("Copy", TScoreData::CreateCopy(*c.Song->GetScoreData(0)),
                                                           rkScore);
             // The print section may be missing. Where there is one, it gets the index behind the
             // last arrangement: with one arrangement in the list that is 1, the index the next
             // step deletes.
             if (copy->Score->PrintSection)
                 copy->Score->PrintSection->PartNr = c.Song->ArrangeList.Count();
             commit(*c.Song, DoAddArrangement(*c.Song, std::move(copy), 0, 13258));
         }},
        {"arrangement deleted", [&](TCopy &c) { commit(*c.Song, DoDeleteArrangement(*c.Song, 1)); }},
        {"undo brings the arrangement back", [](TCopy &c) { UndoRedo(*c.Undo, true); }, 1},
        {"redo takes it out again", [](TCopy &c) { UndoRedo(*c.Undo, false); }},
        {"undo brings it back again", [](TCopy &c) { UndoRedo(*c.Undo, true); }, 1},
        {"the copy undone", [](TCopy &c) { UndoRedo(*c.Undo, true); }},
        {"margin undone", [](TCopy &c) { UndoRedo(*c.Undo, true); }},
        {"bars undone", [](TCopy &c) { UndoRedo(*c.Undo, true); }},
        {"track back", [](TCopy &c) { UndoRedo(*c.Undo, true); }},
    };
    const QString failures = QDir::tempPath() + "/sonavia-order";
    QDir().mkpath(failures);
    // A step runs on all copies before any view is compared, so that both images of a pair show
    // the same point in the history.
    for (const TStep &step : steps) {
        SCOPED_TRACE(step.Name);
        for (TCopy &c : copies) {
            step.Run(c);
            // A fatal assertion inside Run returns from its lambda only. Without this check the
            // later steps would run on copies that no longer match.
            if (HasFatalFailure())
                return;
        }
        QApplication::processEvents();
        for (size_t v = 0; v < std::size(ViewKinds); ++v) {
            SCOPED_TRACE(NameOf(ViewKinds[v]));
            // Starts at 1, since copy 0 is what the others are compared with: three comparisons
            // for each view, fifteen for each step.
            for (size_t k = 1; k < copies.size(); ++k) {
                SCOPED_TRACE("seed " + std::to_string(seeds[k]));
                // A score view's palettes keep the page last chosen in any
                // window: its editor is compared.
                const auto shownOf = [&](TOpenView &view) -> QWidget & {
                    if (view.Score)
                        return *view.Score->EditorForm()->ActiveEditor();
                    return *view.Window;
                };
                QWidget &heard = shownOf(copies[k].Views[v]);
                QWidget &ordered = shownOf(copies[0].Views[v]);
                QImage shown, expected;
                // Painting may come late, so both views are grabbed again on each try until they
                // agree, for up to three seconds. Waiting also lets the windows handle their
                // events.
                const bool same = QTest::qWaitFor(
                    [&] {
                        // The application has one focus widget at most, so a caret or focus frame
                        // could appear in one image of a pair and not in the other. It is cleared
                        // on each try, because the focus may have come back meanwhile.
                        if (QWidget *focus = QApplication::focusWidget())
                            focus->clearFocus();
                        shown = heard.grab().toImage();
                        expected = ordered.grab().toImage();
                        return shown == expected;
                    },
                    3000);
                if (!same) {
                    // Names the pair after step, view and seed, for example "note inserted - page
                    // editor - 7 shuffled.png" beside "note inserted - page editor - 7
                    // ordered.png".
                    const QString stem = failures + "/" + QString::fromUtf8(step.Name) + " - " +
                                         NameOf(ViewKinds[v]) + " - " + QString::number(seeds[k]);
                    shown.save(stem + " shuffled.png");
                    expected.save(stem + " ordered.png");
                }
                EXPECT_TRUE(same) << "the view differs from the one heard in subscribing order; see "
                                  << failures.toStdString();
                // The image shows the active editor alone; the page count also catches a
                // difference on pages out of sight.
                if (TScoreForm *score = copies[k].Views[v].Score.get())
                    EXPECT_EQ(score->PageCount(), copies[0].Views[v].Score->PageCount());
            }
            // An undo that brings an arrangement back shows it.
            for (TCopy &c : copies)
                if (TScoreForm *score = c.Views[v].Score.get())
                    EXPECT_EQ(score->EditorForm()->ActiveEditor()->CurrentArrangement(), step.Shown);
        }
    }
}

// The song window's undo and redo items read the song's undo store alone:
// whatever order the song's listeners hear a step in (the window before or
// after its views), the items and buttons name the newest step as soon as
// the step is published.
TEST_F(ListenerOrder, TheUndoItemsNameTheNewestStepWhateverOrderTheWindowHearsIn)
{
    TTapeSong *song = OpenInWindow("bach_846.mid", "captions.tsn");
    ASSERT_TRUE(song);
    auto *form = dynamic_cast<TSongForm *>(window_->SongWindow());
    ASSERT_NE(form, nullptr);
    // The view made anew subscribes after the window.
    form->SwitchView(3);
    form->SwitchView(2);
    // The accelerator marks are taken out, so the text can be compared with the plain expected
    // caption.
    const auto caption = [&](const char *item) {
        return FromQString(WithoutAccelerators(window_->Action(item)->text()));
    };
    // Entry 0 is the newest. An empty list gives an empty text, and the expected caption is then
    // the translated prefix alone.
    const auto newest = [](const TWoxList &list) {
        return list.Count() > 0 ? list.ItemAs<TUndoBasisObject>(0)->Description : std::string();
    };
    // Counts on across the seeds, so each set asks for a new tempo: 91 and 92 in the first round,
    // 97 and 98 in the fourth.
    int tempo = 90;
    for (const uint32_t seed : {0u, 7u, 4242u, 99991u}) {
        // The same song and undo store serve all four seeds; what one round leaves in the store is
        // where the next begins.
        song->Changes.ShuffleListeners(seed);
        struct TStep {
            const char *Name;
            std::function<void()> Run;
        };
        const TStep steps[] = {
            {"tempo set", [&] { form->Edits().SetTempoAt(0, ++tempo); }},
            {"tempo set again", [&] { form->Edits().SetTempoAt(0, ++tempo); }},
            {"undone", [&] { form->UndoRedo(true); }},
            {"redone", [&] { form->UndoRedo(false); }},
            {"undone twice", [&] { form->UndoRedo(true), form->UndoRedo(true); }},
        };
        for (const TStep &step : steps) {
            step.Run();
            // No event is processed: the items follow the report itself.
            const TUndoContainer &store = song->UndoStore;
            // The expected texts come from the store after the step and not from a fixed list, so
            // they hold whatever the earlier rounds left there.
            const std::string undo = TranslateE(1101) + newest(store.UndoList());
            const std::string redo = TranslateE(1102) + newest(store.RedoList());
            EXPECT_EQ(caption("UndoMenu"), undo) << step.Name << " " << seed;
            EXPECT_EQ(caption("RedoMenu"), redo) << step.Name << " " << seed;
            EXPECT_EQ(window_->Action("UndoMenu")->isEnabled(), store.CanUndo()) << step.Name << " " << seed;
            EXPECT_EQ(window_->Action("RedoMenu")->isEnabled(), store.CanRedo()) << step.Name << " " << seed;
            EXPECT_EQ(FromQString(window_->Button("UndoBttn")->toolTip()), undo) << step.Name << " " << seed;
            EXPECT_EQ(FromQString(window_->Button("RedoBttn")->toolTip()), redo) << step.Name << " " << seed;
        }
    }
    song->Changes.ShuffleListeners(0);
}

}   // namespace listenerorder
