// The event list and the global-controller panel hold their song const:
// what they show of their own (the chord lane's transposed chords, the
// mixer's values at the play position) changes no music, and what they
// change goes through edits.
#include "seqfixture.h"
#include "tapefixture.h"

#include "document/markedlist.h"
#include "document/song.h"
#include "editing/globaloperations.h"
#include "editing/tape/sequencerstate.h"
#include "editing/songedit.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/tickresolution.h"
#include "sequencer/eventlist/eventform.h"
#include "sequencer/eventlist/eventrows.h"
#include "sequencer/globalpanel/globalctrlform.h"
#include "sequencer/seqsettings.h"
#include "sequencer/tapeviewstate.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/document/undostore.h"
#include "song/events/collections.h"
#include "song/events/textcolls.h"
#include "song/instruments/instrdef.h"
#include "song/instruments/instrlib.h"
#include "song/instruments/instrlibfiles.h"

#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <utility>

using namespace seqtest;
using namespace tapetest;

// What the windows hand out of the song, and what a row points at, is read only.
static_assert(std::is_same_v<decltype(std::declval<const TEventForm &>().Song()), const TTapeSong *>);
static_assert(std::is_same_v<decltype(TEditObj::Part), const TPart *>);
static_assert(std::is_same_v<decltype(TEditObj::Msg), const TMidiMsg *>);
static_assert(std::is_same_v<decltype(TEditObj::Text), const TStrCounter *>);
static_assert(std::is_same_v<decltype(TEditObj::Meta), const TMetaStrCounter *>);
static_assert(std::is_same_v<decltype(TMarkedMidiObj::Event), const TMidiMsg *>);
// Checked at compile time with a const song: the assertion fails as soon as BuildEventRows asks
// for a song it may change.
static_assert(std::is_invocable_v<decltype(&BuildEventRows), const TTapeSong &, const TEventFilters &>);
static_assert(std::is_same_v<decltype(std::declval<const TGlobalCtrlForm &>().DisplayChords()),
                             const TStrCounterColl &>);

namespace {

// Counts the change reports the song publishes.
struct TChangeCount {
    // The callback holds this object's address, so a counter must stay where it was made. count is
    // declared before subscription, so it is already 0 when the subscription starts and is
    // destroyed after it.
    explicit TChangeCount(const TTapeSong &song)
        : subscription(song.Changes.Subscribe([this](const TSongChange &) { ++count; }))
    {
    }
    int count = 0;
    TSongChangeSubscription subscription;
};

// Writes the list as "tick text;" per chord, so ticks, names and order are compared in one string,
// such as "0 C;384 G7;".
std::string ChordTexts(const TStrCounterColl &chords)
{
    std::string texts;
    for (const TStrCounter *entry : chords)
        texts += std::to_string(entry->Tick) + " " + entry->GetText() + ";";
    return texts;
}

class ConstSongPanels : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The settings are a global. They are set aside here and put back in TearDown, so lane and
        // shift settings written by a test do not reach other tests.
        saved_ = std::move(SettingsFile);
        SettingsFile = std::make_unique<TConfigFile>("/nonexistent/constsongpanels.cfd", SettingsFileVersion);
        RegisterLoggingPanels({tpGlobalCtrl});
        // OpenPanel casts the lower panel to TGlobalCtrlForm, so the real panel has to be
        // registered before a view is built.
        RegisterGlobalCtrlPanel();
        song_ = MarkSong(96);
        host_ = std::make_unique<THostLog>(*song_);
    }
    void TearDown() override
    {
        // The view was created with the window as its parent, and a Qt parent deletes its
        // children. Resetting the window first would leave view_ to delete the view a second time.
        view_.reset();
        window_.reset();
        UnregisterPanels();
        SettingsFile = std::move(saved_);
        TickerResolution.SetPPQ(96);
    }

    // The tape view with its lower split showing the global-controller panel in the lane.
    TGlobalCtrlForm &OpenPanel(int lane)
    {
        // The lane setting and the split's state are written before the view exists, since
        // RestoreViewState brings up the lower panel from them.
        SetSeqIntSetting(sidGlobalCtrlLane, lane);
        TSongViewState &state = song_->ViewState;
        SplitOpen(state) = true;
        SplitKind(state) = skGlobalCtrl;
        window_ = std::make_unique<THost>(false, QSize(1200, 700));
        view_ = std::make_unique<TTapeView>(window_.get(), *host_, *song_);
        view_->resize(1200, 700);
        view_->show();
        view_->RestoreViewState(song_.get());
        auto *panel = dynamic_cast<TGlobalCtrlForm *>(view_->LowerPanel());
        EXPECT_NE(panel, nullptr);
        return *panel;
    }

    std::unique_ptr<TConfigFile> saved_;
    std::unique_ptr<TTapeSong> song_;
    std::unique_ptr<THostLog> host_;
    std::unique_ptr<THost> window_;
    std::unique_ptr<TTapeView> view_;
};

TEST_F(ConstSongPanels, TheChordLaneTransposesItsOwnChordsAndFollowsTheSongs)
{
    // Starts the lane without a shift, so that the first check sees the song's own chords.
    SetSeqIntSetting(sidChordShift, 0);
    song_->ChordList.AddText(0, 0, "C", false);
    song_->ChordList.AddText(384, 0, "G7", false);
    TGlobalCtrlForm &panel = OpenPanel(glChords);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(panel.LaneMode(), glChords);
    EXPECT_EQ(ChordTexts(panel.DisplayChords()), "0 C;384 G7;");

    const std::string before = SongText(*song_);
    const int steps = song_->UndoStore.UndoList().Count();
    const bool modified = song_->Modified;
    // Subscribed after the chords are in and the panel is open, so that count covers what the
    // transposing does and nothing of the setup.
    TChangeCount heard(*song_);
    panel.TransposeClick(2);
    // Two semitones up, at the chords' own ticks; the song is as it was and heard nothing.
    EXPECT_EQ(ChordTexts(panel.DisplayChords()), "0 D;384 A7;");
    EXPECT_EQ(SongText(*song_), before);
    // The shifted chords are the panel's own list; the song's list of displayed chords stays
    // empty.
    EXPECT_EQ(song_->DisplayChordList.Count(), 0);
    EXPECT_EQ(heard.count, 0);
    EXPECT_EQ(song_->UndoStore.UndoList().Count(), steps);
    EXPECT_EQ(song_->Modified, modified);

    // A chord the song takes shows at once, moved by the lane's shift.
    const QString shown = panel.TextWin->toPlainText();
    {
        auto chord = TStrCounter::CreateText(768, "F", 0, 0, false);
        // The edit starts with an empty undo record and adopts the one DoChordEdit returns. The
        // block ends it before the panel is looked at.
        TSongEdit edit(*song_, std::unique_ptr<TUndoBasisObject>());
        edit.Adopt(DoChordEdit(edit.Song(), leInsert, *chord, nullptr));
        ASSERT_TRUE(edit.Commit());
    }
    // F is stored at 768 and shown as G, two semitones up. D and A7 stay as they are: the shift is
    // applied to the song's C and G7, not again to the chords already shifted.
    EXPECT_EQ(ChordTexts(panel.DisplayChords()), "0 D;384 A7;768 G;");
    EXPECT_GT(panel.TextWin->toPlainText().size(), shown.size());
}

TEST_F(ConstSongPanels, TheMixerValuesFollowThePositionWithoutAStep)
{
    // Track 2 starts at volume 90 and turns to 40 at bar 2.
    TTrackHeader &track = *song_->Track(2);
    track.Condition = 0;
    track.InstrDef = TInstrDef::CreatePiano();
    track.HdrVolume = 90;
    int index = -1;
    // Ticks 0 to 1535 are four bars of 384. The part starts at 0, so the controller's tick 384 is
    // also its place in the song.
    TPart *part = track.CreatePart("", 0, 1535, 2, 1, 0, index);
    part->Ctrls->AddMsg(384, 0xB0, 7, 40, 0, nullptr);
    auto library = CreateGMInstrLib("", "t.lbr");
    const bool modified = song_->Modified;
    const std::string before = SongText(*song_);
    const int steps = song_->UndoStore.UndoList().Count();
    TChangeCount heard(*song_);

    // The const reference makes the calls below compile only while FollowMixerValues takes the
    // song const; track still reads the values it leaves.
    const TTapeSong &shown = *song_;
    FollowMixerValues(shown, *library, 0);
    EXPECT_EQ(track.CurVolume, 90);
    // Tick 400 is past the volume event at 384, so its 40 replaces the header's 90.
    FollowMixerValues(shown, *library, 400);
    EXPECT_EQ(track.CurVolume, 40);
    // 255 lies outside the data bytes' range of 0 to 127, so it cannot be mistaken for a pan
    // value.
    EXPECT_EQ(track.CtrlStates[0].Value, 255) << "no pan in force";
    EXPECT_EQ(heard.count, 0);
    EXPECT_EQ(song_->UndoStore.UndoList().Count(), steps);
    EXPECT_EQ(song_->Modified, modified);
    // CurVolume went from 90 to 40 and the text is still equal: the values followed are not part
    // of what SongText compares.
    EXPECT_EQ(SongText(*song_), before);
}

}  // namespace
