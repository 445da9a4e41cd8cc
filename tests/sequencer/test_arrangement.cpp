// The arrangement inside the real tape view on the orchestral song (36
// tracks) opened through the program's import: the track column's buttons
// and volume as undo steps, the palettes' enable tables and every button
// number dispatched, and the part view's gestures reaching the song edits.
#include "foundation/codepage.h"
#include "foundation/translate.h"
#include "seqfixture.h"
#include "tapefixture.h"

#include "controls/flatpaint.h"
#include "controls/sliders/scrollcomponent.h"
#include "controls/buttons/speedbttn.h"
#include "controls/buttons/textbttn.h"
#include "dialogs/pickers/prgchgwahldlg.h"
#include "document/song.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/settingsids.h"
#include "foundation/tickresolution.h"
#include "editing/tape/arrangementedits.h"
#include "sequencer/midichannel.h"
#include "sequencer/arrangement/partroll.h"
#include "sequencer/seqsettings.h"
#include "sequencer/arrangement/seqpalettes.h"
#include "sequencer/arrangement/sequenzerform.h"
#include "sequencer/tapeviewstate.h"
#include "sequencer/arrangement/trackdialog.h"
#include "song/instruments/instrdef.h"
#include "song/instruments/instrument.h"
#include "song/instruments/midisetup.h"
#include "song/partkinds.h"

#include <QAccessible>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>

#include <functional>
#include <set>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace seqtest;
using namespace tapetest;

namespace {

// Writes each edit the form asks for as a line of text and returns null in place of an undo
// record, leaving the song as it was. Tests that need real edits pass null to SetArrangementEdits
// instead.
class TEditsLog : public TArrangementEdits {
public:
    std::vector<std::string> Calls;
    // What HasTrackClip and ClipPartLength answer. Tests set this to true and PartClip to a length
    // before they click the insert buttons; with PartClip at -1 the part palette's insert is
    // expected to be disabled.
    bool TrackClip = false;
    int32_t PartClip = -1;
    std::unique_ptr<TUndoBasisObject> MoveSelectedParts(TTapeSong &, int dt, int32_t db, bool copy) override
    {
        // Tracks come first, then bars: "Move 2 1" is two tracks down and one bar later.
        Calls.push_back(std::string(copy ? "Copy " : "Move ") + std::to_string(dt) + " " + std::to_string(db));
        return nullptr;
    }
    std::unique_ptr<TUndoBasisObject> NewPart(TTapeSong &, int track, int32_t, int32_t, int32_t bar,
                                              int32_t bars) override
    {
        // The two unnamed arguments are left out of the log; it holds track, bar and number of
        // bars.
        Calls.push_back("NewPart " + std::to_string(track) + " " + std::to_string(bar) + " " + std::to_string(bars));
        return nullptr;
    }
    std::unique_ptr<TUndoBasisObject> ResizeSelectedParts(TTapeSong &, int32_t db) override
    {
        Calls.push_back("Resize " + std::to_string(db));
        return nullptr;
    }
    std::unique_ptr<TUndoBasisObject> PasteClip(TTapeSong &, int32_t bar, int track) override
    {
        Calls.push_back("Paste " + std::to_string(bar) + " " + std::to_string(track));
        return nullptr;
    }
    int32_t ClipPartLength() const override { return PartClip; }
    std::unique_ptr<TUndoBasisObject> MoveTrack(TTapeSong &, int s, int t, bool copy) override
    {
        Calls.push_back(std::string(copy ? "CopyTrack " : "MoveTrack ") + std::to_string(s) + " " +
                        std::to_string(t));
        return nullptr;
    }
    std::unique_ptr<TUndoBasisObject> PartCommand(TTapeSong &, int button, const std::string &name) override
    {
        // The name is added only when there is one, so a command without a name reads "Part 7"
        // with no trailing space.
        Calls.push_back("Part " + std::to_string(button) + (name.empty() ? "" : " " + name));
        return nullptr;
    }
    std::unique_ptr<TUndoBasisObject> TrackCommand(TTapeSong &, int button, int track) override
    {
        Calls.push_back("Track " + std::to_string(button) + " " + std::to_string(track));
        return nullptr;
    }
    bool HasTrackClip() const override { return TrackClip; }
};

// One song, loaded once, serves all tests of the suite, since importing it for each would repeat
// the work. SetUp resets the undo store, two view flags and the selection but not the music, so an
// edit a test leaves in place is there for the next one. A test that adds parts or tracks should
// therefore undo its steps at the end.
class ArrangementTest : public ::testing::Test {
protected:
    // The static pointer owns the song until TearDownTestSuite deletes it. If the import fails it
    // is null, which SetUp catches.
    static void SetUpTestSuite() { orchestral_ = OpenScore("concerto_for_orchestra_1.mid").release(); }
    static void TearDownTestSuite()
    {
        delete orchestral_;
        orchestral_ = nullptr;
        // SetUp gave the whole program this song's resolution; tests of other suites in the same
        // process get 96 back.
        TickerResolution.SetPPQ(96);
    }
    void SetUp() override
    {
        // The global settings are put aside before anything below can fail, because googletest
        // runs TearDown even after a failed SetUp, and TearDown moves saved_ back.
        saved_ = std::move(SettingsFile);
        // Nothing is loaded into this object, so the form starts from default settings whatever
        // the machine has stored.
        SettingsFile = std::make_unique<TConfigFile>("/nonexistent/arrangement.cfd", SettingsFileVersion);
        ASSERT_NE(orchestral_, nullptr);
        TickerResolution.SetPPQ(orchestral_->ppQTickerRes);
        song_ = orchestral_;
        // Steps left by the previous test would otherwise be counted and undone in this one.
        song_->UndoStore.Clear();
        // The view state lives in the song, so both flags are cleared before the view is built and
        // restores it.
        EventListOpen(song_->ViewState) = false;
        SplitOpen(song_->ViewState) = false;
        host_ = std::make_unique<THostLog>(*song_);
        window_ = std::make_unique<THost>(false, QSize(1200, 800));
        view_ = std::make_unique<TTapeView>(window_.get(), *host_, *song_);
        view_->resize(1200, 800);
        view_->show();
        view_->RestoreViewState(song_);
        form_ = &view_->Arrangement();
        // The form gets a plain pointer. edits_ is a member of the fixture and outlives the view,
        // which TearDown destroys first.
        form_->SetArrangementEdits(&edits_);
        form_->SetTopTrack(1);   // the song keeps the row the last test showed
        // Writing the song settles the tracks' score settings once.
        SongText(*song_);
        // Tracks count from 1, parts within a track from 0. Selections are stored in the song and
        // would carry over from the last test.
        for (int t = 1; t <= TTapeSong::TrackCount; ++t) {
            song_->Track(t)->Selected = false;
            for (int i = 0; i < song_->Track(t)->Parts->Count(); ++i)
                song_->Track(t)->Parts->Part(i)->Selected = false;
        }
    }
    void TearDown() override
    {
        // The view is a child of the window and is also owned by view_. It has to go first: a
        // window destroyed before it would delete its child, and view_ would then delete it again.
        view_.reset();
        window_.reset();
        // The settings come back only after the widgets that used the replacement are gone.
        SettingsFile = std::move(saved_);
    }
    // The middle of the track's row at a given x, in the column's coordinates. With TopRow 1 and
    // rows of 20 pixels, track 3 gives y = 2 * 20 + 10 = 50. The result is outside the widget for
    // a track that is scrolled away.
    QPoint Row(int track, int32_t x) const
    {
        return {x, (track - form_->TrackColumn->TopRow) * form_->RowHeight() + form_->RowHeight() / 2};
    }
    // A point inside the first part of the track.
    QPoint InPart(int track, int index = 0) const
    {
        // Six pixels in from the left edge keeps the point off the border of the part.
        const TRect box = form_->PartView->PartBox(*song_->Track(track)->Parts->Part(index), track);
        return {box.Left + 6, box.Top + form_->RowHeight() / 2};
    }

    static TTapeSong *orchestral_;
    std::unique_ptr<TConfigFile> saved_;
    TTapeSong *song_ = nullptr;
    std::unique_ptr<THostLog> host_;
    std::unique_ptr<THost> window_;
    std::unique_ptr<TTapeView> view_;
    TSequenzerForm *form_ = nullptr;
    TEditsLog edits_;
};

TTapeSong *ArrangementTest::orchestral_ = nullptr;

}  // namespace

TEST_F(ArrangementTest, ColumnVolumeIsOneStepRecordedFromThePress)
{
    TTrackHeader &track = *song_->Track(3);
    ASSERT_FALSE(track.IsUnused());
    const std::string before = SongText(*song_);
    // Counted before the press, so that two moves and a release must add up to exactly one step.
    const int steps = song_->UndoStore.UndoList().Count();
    TTrackRoll &column = *form_->TrackColumn;
    // The volume zone starts at x 178 and is 26 pixels wide, so x 180 is already inside it.
    Press(column, Row(3, 180));
    Move(column, Row(3, 191));
    Move(column, Row(3, 200));
    Release(column, Row(3, 200));
    EXPECT_EQ(song_->UndoStore.UndoList().Count(), steps + 1);
    // The last position decides: (200 - 178) * 127 / 26 = 107.46, cut to 107.
    EXPECT_EQ(track.HdrVolume, uint8_t(std::trunc((200 - 178) * 127.0 / 26)));
    const std::string after = SongText(*song_);
    // Undo must go back to the value before the press, not to one the drag passed through.
    host_->UndoRedo(true);
    EXPECT_TRUE(SongText(*song_) == before) << FirstDifference(SongText(*song_), before);
    host_->UndoRedo(false);
    EXPECT_TRUE(SongText(*song_) == after) << FirstDifference(SongText(*song_), after);
}

TEST_F(ArrangementTest, ColumnFaderLeavesTheSongAloneUntilTheRelease)
{
    const TTrackHeader &track = *song_->Track(3);
    const uint8_t atPress = track.CurVolume;
    const std::string before = SongText(*song_);
    const int steps = song_->UndoStore.UndoList().Count();
    TTrackRoll &column = *form_->TrackColumn;
    // The target is chosen far from the present value, so the drag must change something: x 182
    // gives 19 for a volume above 60, x 200 gives 107 for the others.
    const int32_t x = atPress > 60 ? 182 : 200;
    const uint8_t moved = uint8_t(std::trunc((x - 178) * 127.0 / 26));
    ASSERT_NE(moved, atPress);
    // The press at 190 alone stands for 58, so the value checked after the move can only come from
    // the move.
    Press(column, Row(3, 190));
    Move(column, Row(3, x));
    // The fader shows its value; the track keeps its own until the release.
    EXPECT_EQ(column.CurVolumeOf(3), moved);
    // The track is read directly here, while CurVolumeOf asks the column for the value it shows.
    // The two may differ only during the drag.
    EXPECT_EQ(track.CurVolume, atPress);
    EXPECT_TRUE(SongText(*song_) == before) << FirstDifference(SongText(*song_), before);
    Release(column, Row(3, x));
    EXPECT_EQ(song_->UndoStore.UndoList().Count(), steps + 1);
    EXPECT_EQ(track.CurVolume, moved);
    EXPECT_EQ(column.CurVolumeOf(3), moved);
    host_->UndoRedo(true);
    EXPECT_EQ(track.CurVolume, atPress);
    // The column must drop its own dragged value too, and show the track's again once the step is
    // undone.
    EXPECT_EQ(column.CurVolumeOf(3), atPress);
    EXPECT_TRUE(SongText(*song_) == before) << FirstDifference(SongText(*song_), before);
}

TEST_F(ArrangementTest, ColumnButtonsSwitchMuteSoloAndBoost)
{
    TTrackRoll &column = *form_->TrackColumn;
    struct TCase {
        int32_t X;
        uint8_t Flag;   // 0: the solo track
    };
    // The x positions pick the switches along the row. Three set a bit in the track's Condition;
    // solo is a single track number kept in the song, so it has no flag and is checked by itself.
    for (const TCase &c : {TCase{10, NTC_Hide}, TCase{230, NTC_SoloHide}, TCase{245, NTC_BoostTrack}, TCase{215, 0}}) {
        SCOPED_TRACE(c.X);
        // Two clicks on each switch, the first turning it on and the second off, leave the track
        // as it was for the next case.
        for (bool on : {true, false}) {
            Press(column, Row(4, c.X));
            Release(column, Row(4, c.X));
            if (c.Flag)
                EXPECT_EQ(bool(song_->Track(4)->Condition & c.Flag), on);
            else
                EXPECT_EQ(song_->SoloTrackNr == 4, on);
        }
    }
}

TEST_F(ArrangementTest, RowsGrowWithALargeFontAndTheStoredHeightStays)
{
    const int32_t stored = SeqIntSetting(sidTrackRowHeight);
    // The comparisons below only make sense when the stored height starts at the minimum.
    ASSERT_EQ(stored, TSequenzerForm::MinRowHeight);
    const QFont before = form_->font();
    // The small size after the large one shows that rows shrink back, not only grow.
    const struct {
        int Points;
        bool Grows;
    } cases[] = {{8, false}, {14, true}, {9, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Points);
        form_->setFont(QFont(QStringLiteral("Liberation Sans"), c.Points));
        const int32_t rows = form_->RowHeight();
        EXPECT_EQ(rows > stored, c.Grows);
        // The column and the part view draw the same tracks side by side, so their rows must have
        // one height or they drift apart.
        EXPECT_EQ(form_->TrackColumn->RowHeight, rows);
        EXPECT_EQ(form_->PartView->RowHeight, rows);
        // A name's text fits its row.
        EXPECT_LE(QFontMetrics(ControlFont(form_->font())).height(), rows - 1);
        // The font changes only the height in use. Writing it to the settings would keep large
        // rows after the font is small again.
        EXPECT_EQ(SeqIntSetting(sidTrackRowHeight), stored);
    }
    // Below the font's rows the row height goes no lower.
    form_->setFont(QFont(QStringLiteral("Liberation Sans"), 14));
    // Asking for the minimum under a 14 point font gives the font's row height, the greater of the
    // two.
    form_->SetRowHeight(TSequenzerForm::MinRowHeight);
    EXPECT_EQ(form_->RowHeight(), form_->FontRowHeight());
    form_->setFont(before);
}

TEST_F(ArrangementTest, ColumnButtonsAreScreenReaderEntriesThatSwitchAsAClickDoes)
{
    TTrackRoll &column = *form_->TrackColumn;
    QAccessibleInterface *view = QAccessible::queryAccessibleInterface(&column);
    ASSERT_NE(view, nullptr);
    // Finds a child by its spoken name, or null when there is none. It searches afresh at each
    // call, so the state read after a toggle belongs to the present entry.
    const auto entry = [&](const std::string &name) -> QAccessibleInterface * {
        for (int i = 0; i < view->childCount(); ++i)
            if (QAccessibleInterface *child = view->child(i); child->text(QAccessible::Name).toStdString() == name)
                return child;
        return nullptr;
    };
    // Each switch of row 4 pressed through its entry: the flag as a click sets it, the state it reports.
    const struct {
        // The entry named Mute belongs to NTC_SoloHide, the flag the click at x 230 switches, and
        // not to NTC_Hide at x 10.
        const char *Name;
        uint8_t Flag;   // 0: the solo track
    } cases[] = {{"Mute, Track 4", NTC_SoloHide}, {"Boost, Track 4", NTC_BoostTrack}, {"Solo, Track 4", 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        QAccessibleInterface *button = entry(c.Name);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->role(), QAccessible::CheckBox);
        // Accessible rectangles are in screen coordinates and are mapped back to the column before
        // comparing.
        const QPoint centre = column.mapFromGlobal(button->rect().center());
        // The same sum as Row, backwards: with TopRow 1, a centre in the fourth visible row
        // divides to 3, and 3 + 1 is track 4.
        EXPECT_EQ(column.mapFromGlobal(button->rect().center()).y() / column.RowHeight + column.TopRow, 4);
        EXPECT_TRUE(QRect(0, 0, column.width(), column.height()).contains(centre));
        for (bool on : {true, false}) {
            // The action must reach the song just as a click does, so both the song's value and
            // the reported check mark are compared.
            button->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
            const bool set = c.Flag ? bool(song_->Track(4)->Condition & c.Flag) : song_->SoloTrackNr == 4;
            EXPECT_EQ(set, on);
            EXPECT_EQ(entry(c.Name)->state().checked, on);
        }
    }
    EXPECT_NE(entry("Channel, Track 4"), nullptr);
    EXPECT_NE(entry("Instrument, Track 4"), nullptr);
}

TEST_F(ArrangementTest, PalettesEnableForTheSelection)
{
    TPartRoll &parts = *form_->PartView;
    // Two parts selected: copy and the one-part commands are disabled.
    Press(parts, InPart(2));
    Release(parts, InPart(2));
    // Ctrl adds track 3's part to the selection, so the palette opens for two parts.
    Press(parts, InPart(3), Qt::LeftButton, Qt::ControlModifier);
    Release(parts, InPart(3), Qt::LeftButton, Qt::ControlModifier);
    Press(parts, InPart(3), Qt::RightButton);
    Release(parts, InPart(3), Qt::RightButton);
    TSeqPartToolDlg *palette = form_->PartPalette();
    ASSERT_NE(palette, nullptr);
    EXPECT_TRUE(palette->isVisible());
    // One row per button, with the enabled state expected for two selected parts, one part and
    // none. Cut, copy, delete, transpose and rename need at least one part. Insert stays off in
    // all three because the fixture offers no part clip.
    struct TState {
        int Button;
        bool TwoParts, OnePart, NoPart;
    };
    const TState states[] = {
        {ppbCopy, true, true, false},      {ppbSplitVoices, false, false, false}, {ppbGenerator, false, false, false},
        {ppbHarmoniser, false, false, false}, {ppbDelete, true, true, false},       {ppbTranspose, true, true, false},
        {ppbCut, true, true, false},        {ppbInsert, false, false, false},     {ppbRename, true, true, false},
    };
    for (const TState &s : states)
        EXPECT_EQ(palette->Button(s.Button)->isEnabled(), s.TwoParts) << s.Button;
    // A click on a selected part keeps the selection; Ctrl takes one away.
    Press(parts, InPart(3), Qt::LeftButton, Qt::ControlModifier);
    Release(parts, InPart(3), Qt::LeftButton, Qt::ControlModifier);
    // With only this part still selected, a plain click on it must not clear the selection, which
    // would make the middle column of the table fail.
    Press(parts, InPart(2));
    Release(parts, InPart(2));
    for (const TState &s : states)
        EXPECT_EQ(palette->Button(s.Button)->isEnabled(), s.OnePart) << s.Button;
    // The palette's name field follows the selection and now shows the one part left in it.
    EXPECT_EQ(FromQString(palette->PTool_NameEdit->text()), song_->Track(2)->Parts->Part(0)->PartName);
    form_->PartView->DeselectAllParts(true);
    // The selection was changed by a direct call and not by a gesture, so the test updates the
    // palette itself.
    form_->UpdatePartPalette();
    for (const TState &s : states)
        EXPECT_EQ(palette->Button(s.Button)->isEnabled(), s.NoPart) << s.Button;

    // The track palette: a used track, then only an unused one selected.
    edits_.TrackClip = true;
    TTrackRoll &column = *form_->TrackColumn;
    Press(column, Row(5, 40), Qt::RightButton);
    Release(column, Row(5, 40), Qt::RightButton);
    TSeqTrackToolDlg *tracks = form_->TrackPalette();
    ASSERT_NE(tracks, nullptr);
    // Listed from button 1, so button b is at b - 1. On a used track everything except button 3 is
    // available.
    const std::vector<bool> used = {true, true, false, true, true, true, true};
    for (int b = 1; b <= 7; ++b)
        EXPECT_EQ(tracks->Button(b)->isEnabled(), used[size_t(b - 1)]) << b;
    const int unused = song_->NextUnusedTrack(2);
    column.DeselectAllTracks();
    // The flag is set on the track itself to get a selection holding just the unused track, then
    // the palette is asked to update.
    song_->Track(unused)->Selected = true;
    form_->UpdateTrackPalette();
    // Copy, delete and transpose (4, 6 and 7) have nothing to work on in an unused track, while
    // insert (5) stays available because TrackClip is set.
    const std::vector<bool> onlyUnused = {true, false, true, false, true, false, false};
    for (int b = 1; b <= 7; ++b)
        EXPECT_EQ(tracks->Button(b)->isEnabled(), onlyUnused[size_t(b - 1)]) << b;
}

TEST_F(ArrangementTest, NoEnabledPaletteButtonOnlySaysItIsNotOffered)
{
    // Clips are offered so that the insert buttons are enabled and get clicked as well.
    edits_.PartClip = 480;
    edits_.TrackClip = true;
    TPartRoll &parts = *form_->PartView;
    const std::string notOffered = TranslateE(12217);
    struct TPalette {
        const char *Name;
        // A function and not a widget, because each palette depends on the selection and has to be
        // brought up for its own case just before its buttons are clicked.
        std::function<QWidget *()> Show;
    };
    const TPalette palettes[] = {
        {"part palette, one part",
         [&] {
             Press(parts, InPart(2));
             Release(parts, InPart(2));
             form_->ShowPartPalette(QPoint(10, 10));
             return static_cast<QWidget *>(form_->PartPalette());
         }},
        {"part palette, two parts",
         [&] {
             Press(parts, InPart(2));
             Release(parts, InPart(2));
             Press(parts, InPart(3), Qt::LeftButton, Qt::ControlModifier);
             Release(parts, InPart(3), Qt::LeftButton, Qt::ControlModifier);
             form_->ShowPartPalette(QPoint(10, 10));
             return static_cast<QWidget *>(form_->PartPalette());
         }},
        {"track palette, a used track",
         [&] {
             Press(*form_->TrackColumn, Row(5, 40), Qt::RightButton);
             Release(*form_->TrackColumn, Row(5, 40), Qt::RightButton);
             return static_cast<QWidget *>(form_->TrackPalette());
         }},
    };
    for (const TPalette &p : palettes) {
        QWidget *palette = p.Show();
        ASSERT_NE(palette, nullptr) << p.Name;
        ASSERT_TRUE(palette->isVisible()) << p.Name;
        // The palette commands end in edits_, which only logs, so clicking delete or cut here
        // takes nothing out of the song. The message is searched for inside the box text, since
        // that may hold a second part after "#".
        for (const std::string &box : BoxesOfEveryEnabledButton(*palette))
            EXPECT_EQ(box.find(CodePageToUtf8(notOffered)), std::string::npos) << p.Name << ": " << box;
    }
}

TEST_F(ArrangementTest, EveryPaletteButtonIsDispatched)
{
    TPartRoll &parts = *form_->PartView;
    edits_.PartClip = 480;
    Press(parts, InPart(2));
    Release(parts, InPart(2));
    form_->ShowPartPalette(QPoint(10, 10));
    TSeqPartToolDlg &palette = *form_->PartPalette();
    const std::string name = song_->Track(2)->Parts->Part(0)->PartName;
    // No part is really cut or deleted, so the selection and the enabled buttons stay the same
    // from click to click, and all five commands carry the same name.
    for (int b : {ppbCut, ppbCopy, ppbDelete, ppbTranspose, ppbRename})
        QTest::mouseClick(palette.Button(b), Qt::LeftButton);
    EXPECT_EQ(edits_.Calls, std::vector<std::string>({"Part 1 " + name, "Part 7 " + name, "Part 9 " + name,
                                                      "Part 10 " + name, "Part 11 " + name}));
    // Insert takes up the paste tool, which places the clip where the user clicks.
    QTest::mouseClick(palette.Button(ppbInsert), Qt::LeftButton);
    // Nothing is logged for insert yet; the click only changes the tool, and pasting waits for a
    // click in the part view.
    EXPECT_EQ(parts.DragMode, dmLineTrack);
    // Puts the paste tool away so that it doesn't stay active for the rest of the test.
    parts.SetDragMode(0);
    const bool transparent = parts.Transparent();
    QTest::mouseClick(palette.TransparentBttn, Qt::LeftButton);
    EXPECT_NE(parts.Transparent(), transparent);

    edits_.Calls.clear();
    edits_.TrackClip = true;
    form_->SelectTrack(4);
    form_->ShowTrackPalette(QPoint(10, 10), 4);
    TSeqTrackToolDlg &tracks = *form_->TrackPalette();
    for (int b : {tpbCopy, tpbInsert, tpbDelete, tpbTranspose})
        QTest::mouseClick(tracks.Button(b), Qt::LeftButton);
    // Each entry is the button number and then the track: copying track 4 gives "Track 4 4",
    // inserting there "Track 5 4".
    EXPECT_EQ(edits_.Calls, std::vector<std::string>({"Track 4 4", "Track 5 4", "Track 6 4", "Track 7 4"}));
    std::vector<std::string> opened;
    // Takes the place of the modal run, so no window waits for a user. It notes the track number
    // shown and cancels, which leaves the track unchanged.
    form_->RunTrackDialog = [&opened](TTrackDialog &dialog) {
        opened.push_back(FromQString(dialog.TrackNumPanel->text()));
        return int(QDialog::Rejected);
    };
    QTest::mouseClick(tracks.Button(tpbProperties), Qt::LeftButton);
    EXPECT_EQ(opened, std::vector<std::string>({"4"}));
}

TEST_F(ArrangementTest, PartGesturesReachTheSongEdits)
{
    TPartRoll &parts = *form_->PartView;
    const QPoint p = InPart(2);
    // The first click selects the part; the second press, two pixels further right, starts the
    // drag.
    Press(parts, p);
    Release(parts, p);
    Press(parts, p + QPoint(2, 0));
    // One bar in pixels at the present zoom. If a bar has 1920 ticks and a pixel stands for 20,
    // this is 96.
    const int32_t bar = int32_t(song_->TaktArtList.BarLengthTicks(1) / parts.TicksPerPixel);
    // A point halfway comes first, as in a real drag. It must not produce an edit of its own.
    Move(parts, p + QPoint(bar / 2, form_->RowHeight()));
    Move(parts, p + QPoint(bar + 2, 2 * form_->RowHeight()));
    Release(parts, p + QPoint(bar + 2, 2 * form_->RowHeight()));
    // The whole drag is one request made at the end: two rows down are two tracks, and a bar's
    // width to the right is one bar.
    EXPECT_EQ(edits_.Calls, std::vector<std::string>({"Move 2 1"}));
}

TEST(MIDIChannelTest, ChannelsButtonsAndMask)
{
    THost host;
    TMIDIChannel popup(&host, true);
    EXPECT_EQ(popup.GetChannel(), 0);   // none down reads as the first channel
    popup.SetChannel(9);
    EXPECT_EQ(popup.GetChannel(), 9);
    popup.SetChannel(16);
    // Channels run from 0 to 15, so 16 is ignored and the earlier choice stays.
    EXPECT_EQ(popup.GetChannel(), 9);
    popup.SetChannel(3);
    EXPECT_EQ(popup.GetChannel(), 3);
    // Only one button is down at a time; choosing 3 has released 9.
    EXPECT_FALSE(popup.Button(9)->Down());
    popup.EnableChannels(0);
    for (int c = 0; c < 16; ++c)
        EXPECT_FALSE(popup.Button(c)->isEnabled());
    // Disabling a button doesn't release it, so the chosen channel survives an empty mask.
    EXPECT_TRUE(popup.Button(3)->Down());
    // Bit c enables button c: 0x8001 has bits 0 and 15 set, the first and the last channel.
    popup.EnableChannels(0x8001);
    EXPECT_TRUE(popup.Button(0)->isEnabled());
    EXPECT_TRUE(popup.Button(15)->isEnabled());
    EXPECT_FALSE(popup.Button(1)->isEnabled());
    // Square buttons in two rows of eight: 18 pixels, larger where the font needs it for "16".
    const int size = popup.Button(0)->width();
    EXPECT_GE(size, 18);
    // The text "16" needs its own width plus a border of one pixel and the focus mark on both
    // sides.
    EXPECT_LE(QFontMetrics(ControlFont(popup.font())).horizontalAdvance(QStringLiteral("16")) +
                  2 * (1 + FocusMarkWidth),
              size);
    // Button 8 opens the second row directly under button 0, and button 7 ends the first, so the
    // grid has no gaps.
    EXPECT_EQ(popup.Button(8)->geometry(), QRect(0, size, size, size));
    EXPECT_EQ(popup.Button(7)->geometry(), QRect(7 * size, 0, size, size));
}

TEST_F(ArrangementTest, ChannelPopupFromTheColumnIsOneStep)
{
    TTrackRoll &column = *form_->TrackColumn;
    // Selecting the track arms it: the record track takes its settings first.
    Press(column, Row(3, 40));
    Release(column, Row(3, 40));
    const std::string before = SongText(*song_);
    const int steps = song_->UndoStore.UndoList().Count();
    const int channel = song_->Track(3)->MidiChannel;
    int shownChannel = -1;
    // Takes the place of the modal run: it notes the channel the popup opens with, clicks button
    // 11 and hands back the result that click produced.
    form_->RunChannelPopup = [&shownChannel](TMIDIChannel &popup) {
        shownChannel = popup.GetChannel();
        popup.show();
        QTest::mouseClick(popup.Button(11), Qt::LeftButton);
        return popup.result();
    };
    // A move without buttons comes first, as the pointer passes over the zone before a user
    // presses there.
    Move(column, Row(3, 90), Qt::NoButton);
    Press(column, Row(3, 90));
    Release(column, Row(3, 90));
    // The popup must open on the track's own channel, which was read before the press.
    EXPECT_EQ(shownChannel, channel);
    EXPECT_EQ(song_->Track(3)->MidiChannel, 11);
    EXPECT_EQ(song_->UndoStore.UndoList().Count(), steps + 1);
    const std::string after = SongText(*song_);
    host_->UndoRedo(true);
    EXPECT_TRUE(SongText(*song_) == before) << FirstDifference(SongText(*song_), before);
    host_->UndoRedo(false);
    EXPECT_TRUE(SongText(*song_) == after) << FirstDifference(SongText(*song_), after);
}

TEST_F(ArrangementTest, TrackDialogOnUsedAndUnusedTracks)
{
    TTrackRoll &column = *form_->TrackColumn;
    const int unused = song_->NextUnusedTrack(2);
    ASSERT_GT(unused, 0);
    form_->SetTopTrack(1);
    struct TCase {
        int Track;
        bool Ok;
        std::string ShownName;
    };
    // The names are copied before any dialog runs. Track 3 appears twice: its accepted change is
    // undone before the cancelled case, so both expect the original name. An unused track is
    // offered "Instr" and its number.
    const TCase cases[] = {
        {3, true, song_->Track(3)->TrackName},
        {3, false, song_->Track(3)->TrackName},
        {unused, true, "Instr " + std::to_string(unused)},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Track);
        // Brings the track to the top row, since a click on a row outside the view would miss it.
        form_->SetTopTrack(c.Track);
        // Selecting arms the track first (the record track takes its settings).
        Press(column, Row(c.Track, 40));
        Release(column, Row(c.Track, 40));
        const std::string before = SongText(*song_);
        const int steps = song_->UndoStore.UndoList().Count();
        std::string shown;
        // Plays the user: it notes the offered name, then changes name, volume, channel and key
        // type before answering. It captures by reference, which holds because the double click
        // below runs it within the same round.
        form_->RunTrackDialog = [&](TTrackDialog &dialog) {
            shown = FromQString(dialog.TrackNameEdit->text());
            dialog.show();
            // The text is typed without clearing the field. The name later has to be exactly
            // "Solo", so typing must replace the offered name and not add to it.
            QTest::keyClicks(dialog.TrackNameEdit, "Solo");
            dialog.VolScroller->SetValue(77);
            QTest::mouseClick(dialog.Channels->Button(6), Qt::LeftButton);
            dialog.KeyTypeChecked(3);
            return int(c.Ok ? QDialog::Accepted : QDialog::Rejected);
        };
        DoubleClick(column, Row(c.Track, 40));
        Release(column, Row(c.Track, 40));
        EXPECT_EQ(shown, c.ShownName);
        // A cancelled dialog must leave neither a change nor an empty undo step, although all its
        // fields were changed.
        if (!c.Ok) {
            EXPECT_EQ(SongText(*song_), before);
            EXPECT_EQ(song_->UndoStore.UndoList().Count(), steps);
            continue;
        }
        const TTrackHeader &track = *song_->Track(c.Track);
        EXPECT_EQ(track.TrackName, "Solo");
        EXPECT_EQ(track.HdrVolume, 77);
        EXPECT_EQ(track.MidiChannel, 6);
        EXPECT_EQ(track.KeyTyp, KeyTypFromButtonIndex(3));
        EXPECT_FALSE(track.IsUnused());
        // Four settings were changed, and one undo has to take them all back together.
        EXPECT_EQ(song_->UndoStore.UndoList().Count(), steps + 1);
        const std::string after = SongText(*song_);
        host_->UndoRedo(true);
        EXPECT_TRUE(SongText(*song_) == before) << FirstDifference(SongText(*song_), before);
        host_->UndoRedo(false);
        EXPECT_TRUE(SongText(*song_) == after) << FirstDifference(SongText(*song_), after);
        // Takes the change out of the shared song, so the next case meets the track as it was.
        host_->UndoRedo(true);
    }
}

TEST_F(ArrangementTest, TrackDialogKeyButtonsAreNamedByTheirClefs)
{
    // The language file is global. It is put aside here and moved back at the end so that later
    // tests keep their texts.
    auto savedLanguage = std::move(LanguageFile);
    LanguageFile = std::make_unique<TConfigFile>(std::string(SONAVIA_PROGRAM_DIR) + "/s_vanto_gb.cfd",
                                                 LanguageFileVersion);
    LanguageFile->Load();
    // Built after the language is loaded, so the captions and names it reads come from that file.
    TTrackDialog dialog(form_, nullptr);
    dialog.Setup(*song_->Track(3), 3);
    // Buttons by index, in the strip's order of key types.
    const std::pair<int, const char *> cases[] = {
        {1, "Treble clef"},      {3, "Bass clef"},  {4, "Treble clef, an octave lower"},
        {6, "Treble clef, two octaves lower"}, {9, "Alto clef"}, {11, "Percussion staff"},
        {13, "Treble staff with tablature"},   {16, "Push/pull accordion tablature"},
    };
    for (const auto &[button, name] : cases) {
        SCOPED_TRACE(button);
        // Buttons count from 1, the vector from 0.
        const TC2_SpeedBttn &b = *dialog.KeyButtons[size_t(button - 1)];
        EXPECT_EQ(b.accessibleName().toStdString(), name);
        EXPECT_EQ(b.toolTip().toStdString(), name);
    }
    // Every key type has a name of its own, never a bare number.
    std::set<std::string> names;
    // insert reports false in its second value when the name is already in the set, which is how a
    // duplicate shows up.
    for (uint8_t type = 0; type < 16; ++type) {
        const std::string name = KeyTypeName(type);
        EXPECT_TRUE(names.insert(name).second) << name;
        EXPECT_EQ(name.find_first_of("0123456789"), std::string::npos) << name;
    }
    LanguageFile = std::move(savedLanguage);
}

TEST_F(ArrangementTest, TrackDialogKeyTypesAndInstrumentPicker)
{
    TTrackDialog dialog(form_, nullptr);
    TTrackHeader &track = *song_->Track(3);
    // Answers for the picker with a device and a family but no instrument name, the result of
    // picking a whole drum family.
    dialog.PickInstrument = [](TInstrDef &names, int &kind, const std::string &, int, int) {
        names.DeviceName = "GM";
        names.FamilyName = "GM Drumset";
        kind = 2;
        return true;
    };
    dialog.Setup(track, 3);
    const int keyButton = dialog.CheckedKeyButton();
    // The key types from button 12 on are not built: disabled, and a call
    // keeps the checked one without a box.
    for (int b = 1; b <= 16; ++b)
        EXPECT_EQ(dialog.KeyButtons[size_t(b - 1)]->isEnabled(), b < 12) << b;
    {
        // An answer stands ready so that an unexpected box would be closed and fail the check,
        // instead of blocking the test.
        TBoxAnswers answers({1});
        dialog.KeyTypeChecked(13);
        EXPECT_TRUE(answers.Shown().empty());
    }
    EXPECT_EQ(dialog.CheckedKeyButton(), keyButton);
    // A drum family: the percussion key type at once, no instrument, the
    // typed name kept.
    dialog.NameUntouched = false;
    // NameUntouched is false from here on, as if the user had typed the name, so the pick must
    // leave it alone.
    const QString typed = dialog.TrackNameEdit->text();
    dialog.ChangeInstrument();
    // The key type changes as soon as the family is picked, before Apply.
    EXPECT_EQ(dialog.CheckedKeyButton(), KeyTypToButtonIndex(8));
    EXPECT_EQ(dialog.InstrName, "");
    EXPECT_EQ(dialog.TrackNameEdit->text(), typed);
    // The settings go into a separate header, so the shared song isn't changed and no step is
    // needed to take them back.
    TTrackHeader copy(3);
    dialog.Apply(copy);
    EXPECT_EQ(copy.TrackType, 1);
    EXPECT_EQ(copy.KeyTyp, 8);
    // Untouched, the name follows the pick.
    dialog.Setup(*song_->Track(song_->NextUnusedTrack(2)), 40);
    dialog.ChangeInstrument();
    // Without an instrument name, the family's name becomes the track's.
    EXPECT_EQ(FromQString(dialog.TrackNameEdit->text()), "GM Drumset");
    // The dialog is shown and saved as a picture only when a folder for pictures is set.
    if (WritingPictures()) {
        dialog.show();
        WritePicture(dialog.grab().toImage(), "trackdialog");
    }
}

TEST_F(ArrangementTest, DrawingANewPartIsOneStep)
{
    form_->SetArrangementEdits(nullptr);   // the form's own edits on the song
    TPartRoll &parts = *form_->PartView;
    const int track = song_->NextUnusedTrack(2);
    ASSERT_GT(track, 0);
    form_->SetTopTrack(track);
    form_->ScrollToBar(1);
    TTaktArtListe &map = song_->TaktArtList;
    // Turns a bar and a track into a point in the part view: the bar's tick less the scrolled
    // start, divided by ticks per pixel, and two pixels more so that rounding can't land in the
    // bar before. The y is the middle of the row.
    auto at = [&](int32_t bar, int t) {
        return QPoint(int32_t((map.BarToTick(bar) - parts.StartTick) / parts.TicksPerPixel) + 2,
                      (t - parts.TopRow) * form_->RowHeight() + form_->RowHeight() / 2);
    };
    const std::string before = SongText(*song_);
    const int steps = song_->UndoStore.UndoList().Count();
    Press(parts, at(3, track));
    Move(parts, at(4, track));
    // The drag shows its outline during the moves, before the song holds a part.
    EXPECT_TRUE(parts.HasOverlay(TOverlayKind::DragFeedback));
    Move(parts, at(5, track));
    Release(parts, at(5, track));
    ASSERT_EQ(song_->UndoStore.UndoList().Count(), steps + 1);
    const TTrackHeader &header = *song_->Track(track);
    ASSERT_EQ(header.Parts->Count(), 1);
    const TPart &part = *header.Parts->Part(0);
    EXPECT_EQ(part.PartName, "New");
    // The drag from bar 3 to the start of bar 5 covers bars 3 and 4. StartTaktNr counts from 0, so
    // it is 2, while BarToTick counts from 1.
    EXPECT_EQ(part.StartTaktNr, 2);
    EXPECT_EQ(part.TaktNum, 2);
    EXPECT_EQ(part.PartStart, map.BarToTick(3));
    // A part ends on its last tick, one before the next bar begins.
    EXPECT_EQ(part.PartEnd, map.BarToTick(5) - 1);
    EXPECT_EQ(parts.CurrentPart, &part);
    // Over bars that hold a part nothing is drawn; the user is told.
    {
        // This drag starts in the free bar 2 but reaches bars 3 and 4, which are taken. The box it
        // opens is modal and needs the answer to let the release return.
        TBoxAnswers answers({1});
        Press(parts, at(2, track));
        Move(parts, at(4, track));
        Release(parts, at(4, track));
        EXPECT_EQ(answers.Shown().size(), 1u);
    }
    // The refused drag must not leave a step behind.
    EXPECT_EQ(song_->UndoStore.UndoList().Count(), steps + 1);
    const std::string after = SongText(*song_);
    host_->UndoRedo(true);
    EXPECT_TRUE(SongText(*song_) == before) << FirstDifference(SongText(*song_), before);
    host_->UndoRedo(false);
    EXPECT_TRUE(SongText(*song_) == after) << FirstDifference(SongText(*song_), after);
    host_->UndoRedo(true);
}

// The form's own edits on the song: a move, a copy with Ctrl pressed mid-drag,
// a new part and its length drag, the paste tool, track drags and palette
// commands are each one undo step; undoing them all gives the saved song back
// byte for byte, redoing them all the edited song.
TEST_F(ArrangementTest, GesturesOnTheSongAreOneStepEach)
{
    // Null switches the form back from the logging edits to its own, so the gestures really change
    // the song.
    form_->SetArrangementEdits(nullptr);
    TPartRoll &parts = *form_->PartView;
    TTrackRoll &column = *form_->TrackColumn;
    // The highest track that is used or holds parts; the six tracks after it are the empty ground
    // for the gestures below.
    int last = 0;
    for (int t = 1; t <= TTapeSong::TrackCount; ++t)
        if (!song_->Track(t)->IsUnused() || song_->Track(t)->Parts->Count() > 0)
            last = t;
    ASSERT_LE(last + 6, TTapeSong::TrackCount);
    const int free1 = last + 1, free2 = last + 2, free3 = last + 3, free4 = last + 4, free5 = last + 5,
              free6 = last + 6;
    // Puts the last used track in the second row and free6 in the eighth, so all the rows used
    // here can be clicked without scrolling.
    form_->SetTopTrack(last - 1);
    TTaktArtListe &map = song_->TaktArtList;
    // Like the helper of the test before, but from a tick, since some points lie inside a bar.
    const auto at = [&](int32_t tick, int t) {
        return QPoint(int32_t((tick - parts.StartTick) / parts.TicksPerPixel) + 2,
                      (t - parts.TopRow) * form_->RowHeight() + form_->RowHeight() / 2);
    };
    // Selecting a track arms it (the record track takes its settings), not an
    // edit: the song is taken with the first track armed, and compared so.
    const auto armLast = [&] {
        // StartTaktNr counts bars from 0 and ScrollToBar from 1.
        form_->ScrollToBar(song_->Track(last)->Parts->Part(0)->StartTaktNr + 1);
        const QPoint in = at(song_->Track(last)->Parts->Part(0)->PartStart + 10, last);
        Press(parts, in);
        Release(parts, in);
        parts.DeselectAllParts(true);
    };
    armLast();
    const std::string before = SongText(*song_);
    int steps = song_->UndoStore.UndoList().Count();
    // No box is expected. The answers only keep one from blocking the test, and the empty list is
    // checked after the last gesture.
    TBoxAnswers answers({1, 1, 1, 1, 1, 1, 1, 1});
    // Expects one step more than last time, then takes over the real count, so one wrong gesture
    // doesn't make all later ones fail too.
    const auto oneStep = [&](const char *what) {
        EXPECT_EQ(song_->UndoStore.UndoList().Count(), ++steps) << what;
        steps = song_->UndoStore.UndoList().Count();
    };

    // A part moved one track down into an unused track, which takes the settings.
    const int lastParts = song_->Track(last)->Parts->Count();
    // The reference stays good after the move, because the move hands the same part object to the
    // other track; the pointer comparison below checks this.
    TPart &moved = *song_->Track(last)->Parts->Part(0);
    form_->ScrollToBar(moved.StartTaktNr + 1);
    QPoint p = at(moved.PartStart + 10, last);
    Press(parts, p);
    Release(parts, p);
    Press(parts, p + QPoint(2, 0));
    Move(parts, p + QPoint(2, form_->RowHeight() / 2));
    Move(parts, p + QPoint(2, form_->RowHeight()));
    Release(parts, p + QPoint(2, form_->RowHeight()));
    oneStep("move");
    EXPECT_EQ(song_->Track(last)->Parts->Count(), lastParts - 1);
    ASSERT_EQ(song_->Track(free1)->Parts->Count(), 1);
    // The same object, not an equal copy, so pointers held by the editors remain valid.
    EXPECT_EQ(song_->Track(free1)->Parts->Part(0), &moved);
    EXPECT_EQ(parts.CurrentPart, &moved);   // the editors follow it
    EXPECT_EQ(parts.CurrentTrack, free1);
    EXPECT_EQ(song_->Track(free1)->TrackName, song_->Track(last)->TrackName);

    // Copied one track further, Ctrl pressed during the drag.
    p = at(moved.PartStart + 10, free1);
    Press(parts, p);
    Move(parts, p + QPoint(2, form_->RowHeight() / 2));
    // Ctrl is absent at the press and held from here to the release, so the keys during the drag
    // decide between move and copy.
    Move(parts, p + QPoint(2, form_->RowHeight()), Qt::LeftButton, Qt::ControlModifier);
    Release(parts, p + QPoint(2, form_->RowHeight()), Qt::LeftButton, Qt::ControlModifier);
    oneStep("copy");
    // The source keeps its part, which tells the copy from a second move.
    EXPECT_EQ(song_->Track(free1)->Parts->Count(), 1);
    EXPECT_EQ(song_->Track(free2)->Parts->Count(), 1);

    // A new part over bars 3 and 4, then two bars longer by its handle.
    form_->ScrollToBar(1);
    Press(parts, at(map.BarToTick(3), free3));
    Move(parts, at(map.BarToTick(4), free3));
    Release(parts, at(map.BarToTick(5), free3));
    oneStep("new part");
    ASSERT_EQ(song_->Track(free3)->Parts->Count(), 1);
    TPart &drawn = *song_->Track(free3)->Parts->Part(0);
    const TRect box = parts.PartBox(drawn, free3);
    // Three pixels inside the right edge lies the handle that changes the length; the same drag
    // begun further left would move the part.
    const QPoint handle(box.Right - 3, box.Top + form_->RowHeight() / 2);
    // The part is clicked once before the handle is used, so it is selected when the length drag
    // begins.
    Press(parts, at(drawn.PartStart + 10, free3));
    Release(parts, at(drawn.PartStart + 10, free3));
    Press(parts, handle);
    Move(parts, at(map.BarToTick(6), free3));
    Release(parts, at(map.BarToTick(7) - 2, free3));
    oneStep("length drag");
    // From bar 3 to the line of bar 7 are four bars, 3 to 6, ending one tick before bar 7.
    EXPECT_EQ(drawn.TaktNum, 4);
    EXPECT_EQ(drawn.PartEnd, map.BarToTick(7) - 1);

    // The part palette's copy, then insert: the paste tool places the clip at bar 9.
    form_->ShowPartPalette(QPoint(10, 10));
    TSeqPartToolDlg &palette = *form_->PartPalette();
    // Copies the selected part, the drawn one of four bars. Copying and taking up the tool add no
    // undo step, as the single step counted after the paste shows.
    QTest::mouseClick(palette.Button(ppbCopy), Qt::LeftButton);
    QTest::mouseClick(palette.Button(ppbInsert), Qt::LeftButton);
    ASSERT_EQ(parts.DragMode, dmLineTrack);
    Press(parts, at(map.BarToTick(9) + 5, free4));
    Release(parts, at(map.BarToTick(9) + 5, free4));
    oneStep("paste");
    ASSERT_EQ(song_->Track(free4)->Parts->Count(), 1);
    EXPECT_EQ(song_->Track(free4)->Parts->Part(0)->PartStart, map.BarToTick(9));
    EXPECT_EQ(song_->Track(free4)->Parts->Part(0)->TaktNum, 4);

    // The pasted track dragged by its name one row down, then copied a row further with Ctrl.
    for (bool ctrl : {false, true}) {
        // The first round moves the track from free4 to free5, so the second has to start from
        // free5 to copy it to free6.
        const int from = ctrl ? free5 : free4;
        const Qt::KeyboardModifiers mods = ctrl ? Qt::ControlModifier : Qt::KeyboardModifiers();
        Press(column, Row(from, 40));
        // A few pixels of movement within the row turn the press into a drag before it reaches the
        // next row.
        Move(column, Row(from, 40) + QPoint(0, 6));
        Move(column, Row(from + 1, 40));
        Move(column, Row(from + 1, 40) + QPoint(0, 1), Qt::LeftButton, mods);
        Release(column, Row(from + 1, 40) + QPoint(0, 1), Qt::LeftButton, mods);
        oneStep(ctrl ? "track copy" : "track move");
    }
    // After the move the old row is empty again; after the copy both free5 and free6 hold the
    // part.
    EXPECT_TRUE(song_->Track(free4)->IsUnused());
    EXPECT_EQ(song_->Track(free5)->Parts->Count(), 1);
    EXPECT_EQ(song_->Track(free6)->Parts->Count(), 1);

    // Renamed and deleted from the palette.
    Press(parts, at(map.BarToTick(9) + 5, free6));
    Release(parts, at(map.BarToTick(9) + 5, free6));
    // Done before the text is set, because the palette's name field follows the selected part.
    form_->UpdatePartPalette();
    palette.PTool_NameEdit->setText(QStringLiteral("Coda"));
    QTest::mouseClick(palette.Button(ppbRename), Qt::LeftButton);
    oneStep("rename");
    EXPECT_EQ(song_->Track(free6)->Parts->Part(0)->PartName, "Coda");
    QTest::mouseClick(palette.Button(ppbDelete), Qt::LeftButton);
    oneStep("delete");
    EXPECT_EQ(song_->Track(free6)->Parts->Count(), 0);
    EXPECT_EQ(parts.CurrentPart, nullptr);   // the editors let it go
    EXPECT_TRUE(answers.Shown().empty());

    const std::string after = SongText(*song_);
    // SetUp emptied the store, so the list holds just the steps of this test, and undoing them all
    // leads back to the start.
    while (song_->UndoStore.UndoList().Count() > 0)
        host_->UndoRedo(true);
    // Clicks have armed other tracks since the first text was taken, and the armed track shows in
    // the text, so the same track is armed again before comparing.
    armLast();
    EXPECT_TRUE(SongText(*song_) == before) << FirstDifference(SongText(*song_), before);
    while (song_->UndoStore.RedoList().Count() > 0)
        host_->UndoRedo(false);
    // The edited text was taken with free6 armed, so that track is selected again for the second
    // comparison.
    Press(column, Row(free6, 40));
    Release(column, Row(free6, 40));
    EXPECT_TRUE(SongText(*song_) == after) << FirstDifference(SongText(*song_), after);
    // The shared song goes back without the extra parts and tracks.
    while (song_->UndoStore.UndoList().Count() > 0)
        host_->UndoRedo(true);
}

// The track dialog's instrument goes into the program change at the start of
// the track's first part, in the same step as the dialog's settings.
TEST_F(ArrangementTest, TrackDialogWritesTheInstrumentIntoTheFirstPart)
{
    form_->SetTopTrack(1);
    TTrackRoll &column = *form_->TrackColumn;
    Press(column, Row(3, 40));
    Release(column, Row(3, 40));
    TPart &first = *song_->Track(3)->Parts->Part(0);
    // Four quarter notes: 1920 ticks at a resolution of 480.
    const int32_t whole = song_->ppQTickerRes * 4;
    // Looks the program change up again at each call, since undo and redo may put another event in
    // its place. It returns null when there is none up to that tick.
    const auto program = [&]() -> const TMidiMsg * {
        const TMidiMsg *found = nullptr, *msb = nullptr, *lsb = nullptr;
        int32_t tick = 0, msbTick = 0, lsbTick = 0;
        song_->Track(3)->Parts->Part(0)->Ctrls->FindProgramAt(whole, found, tick, msb, msbTick, lsb, lsbTick);
        return found;
    };
    // A part without a program change gets one at its first tick. The status byte joins 0xC0 with
    // the channel, so channel 2 gives 0xC2.
    if (!program())
        first.Ctrls->AddMsg(0, uint8_t(0xC0 | song_->Track(3)->MidiChannel), 5, 0, 0, nullptr);
    // Sets a known program that differs from the one the dialog will pick. It is written directly,
    // without an undo step, and so before the first text is taken.
    const_cast<TMidiMsg *>(program())->Data1 = 5;
    const std::string before = SongText(*song_);
    const int steps = song_->UndoStore.UndoList().Count();
    form_->RunTrackDialog = [](TTrackDialog &dialog) {
        // Answers for the picker inside the dialog that is itself answered by the outer function,
        // so neither of them waits for a user.
        dialog.PickInstrument = [](TInstrDef &names, int &kind, const std::string &, int, int) {
            names.DeviceName = "General Midi";
            names.FamilyName = "Piano";
            names.InstrName = "acoustic Grand Piano";
            kind = 1;
            return true;
        };
        dialog.ChangeInstrument();
        return int(QDialog::Accepted);
    };
    DoubleClick(column, Row(3, 40));
    Release(column, Row(3, 40));
    EXPECT_EQ(song_->UndoStore.UndoList().Count(), steps + 1);
    ASSERT_NE(program(), nullptr);
    // The picked piano has program 0, so the 5 set above must be gone.
    EXPECT_EQ(program()->Data1, 0);
    const std::string after = SongText(*song_);
    host_->UndoRedo(true);
    EXPECT_TRUE(SongText(*song_) == before) << FirstDifference(SongText(*song_), before);
    // Undo has to bring back the event in the part as well as the track's settings, since both
    // belong to the same step.
    EXPECT_EQ(program()->Data1, 5);
    host_->UndoRedo(false);
    EXPECT_TRUE(SongText(*song_) == after) << FirstDifference(SongText(*song_), after);
    host_->UndoRedo(true);
}

// The track dialog's instrument button opens the instrument picker: the
// instrument picked there is the track's after OK, in one step.
TEST_F(ArrangementTest, TheTrackDialogsInstrumentButtonOpensThePicker)
{
    form_->SetTopTrack(1);
    TTrackRoll &column = *form_->TrackColumn;
    const std::string before = SongText(*song_);
    const int steps = song_->UndoStore.UndoList().Count();
    std::string picked;
    // RunModal is a static member shared by all pickers, so it is set back to null below; left in
    // place, it would refer to a local string that no longer exists.
    TPrgChgWahlDlg::RunModal = [&picked](TPrgChgWahlDlg &picker) {
        picker.InstrumentButtonClick();
        // The family has to be chosen before the instrument, because the instrument list belongs
        // to the chosen family.
        picker.FamilyListBox->setCurrentRow(4);
        picker.InstrumentListBox->setCurrentRow(2);
        picked = picker.Family->FamName + "/" + picker.Entry->Name;
        picker.accept();
        return int(QDialog::Accepted);
    };
    std::string shown;
    form_->RunTrackDialog = [&shown](TTrackDialog &dialog) {
        EXPECT_TRUE(dialog.BitBtn1->isEnabled());
        dialog.show();
        QTest::mouseClick(dialog.BitBtn1, Qt::LeftButton);
        // Both panels show two characters in front of the name, which are cut off before
        // comparing.
        shown = FromQString(dialog.FamilyPanel->text()).substr(2) + "/" +
                FromQString(dialog.InstrumentPanel->text()).substr(2);
        return int(QDialog::Accepted);
    };
    DoubleClick(column, Row(3, 40));
    Release(column, Row(3, 40));
    TPrgChgWahlDlg::RunModal = nullptr;
    ASSERT_FALSE(picked.empty());
    EXPECT_EQ(shown, picked);
    // The track refers to its instrument by names, so the family and instrument names are compared
    // with what the picker held.
    const TInstrDef &reference = *song_->Track(3)->InstrDef;
    EXPECT_EQ(reference.FamilyName + "/" + reference.InstrName, picked);
    EXPECT_EQ(song_->UndoStore.UndoList().Count(), steps + 1);
    host_->UndoRedo(true);
    EXPECT_TRUE(SongText(*song_) == before) << FirstDifference(SongText(*song_), before);
}

// The track column's instrument zone: a taken choice goes to the song window;
// a cancel after a device click gives the thru instrument back and changes nothing.
TEST_F(ArrangementTest, TheInstrumentZoneHandsATakenChoiceToTheSongWindow)
{
    // The thru instrument is global and is replaced by one with known names, so that the cancelled
    // case has something to compare with.
    std::unique_ptr<TThruInstr> savedThru = std::move(ThruInstrument);
    ThruInstrument = std::make_unique<TThruInstr>();
    ThruInstrument->Instr = TInstrDef("General Midi", "Organ", "Church Organ");
    // The cancel comes first, while the thru instrument still has the names set above; the
    // accepted choice may change them.
    for (const bool take : {false, true}) {
        host_->Calls.clear();
        TPrgChgWahlDlg::RunModal = [take](TPrgChgWahlDlg &picker) {
            // The rows are set from device to instrument, and even the cancelled round clicks
            // through them, so there is something to give back.
            picker.DeviceListBox->setCurrentRow(0);
            picker.FamilyListBox->setCurrentRow(1);
            picker.InstrumentListBox->setCurrentRow(3);
            picker.done(take ? QDialog::Accepted : QDialog::Rejected);
            return picker.result();
        };
        view_->TrackCommand(9, 2, true);
        TPrgChgWahlDlg::RunModal = nullptr;
        std::vector<std::string> instrumentCalls;
        // The host logs other calls too. rfind from position 0 matches only at the start, which
        // keeps just the instrument entries.
        for (const std::string &call : host_->Calls)
            if (call.rfind("Instrument ", 0) == 0)
                instrumentCalls.push_back(call);
        // An accepted choice is handed over exactly once, a cancelled one not at all.
        EXPECT_EQ(instrumentCalls.size(), take ? 1u : 0u);
        // The first 26 characters reach through the device and its slash: 11 for "Instrument ", 2
        // for the track number and a space, 12 for the device and 1 for the slash. Family and
        // instrument depend on the library's rows and are left out.
        if (take)
            EXPECT_EQ(instrumentCalls.front().substr(0, 26), "Instrument 2 General Midi/");
        else
            EXPECT_EQ(ThruInstrument->Instr, TInstrDef("General Midi", "Organ", "Church Organ"));
    }
    ThruInstrument = std::move(savedThru);
}
