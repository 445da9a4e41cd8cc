// The band sheet as a user meets it: chords typed into the box above a beat
// with the keys, bars selected with the mouse and marked, the play cursor
// following; every edit one undo step that gives the band song and the song
// back; the sheet as a recording and as pictures.
#include "stylemodel/bandfixture.h"

#include "desktoppalettes.h"
#include "document/bandscore.h"
#include "document/songscores.h"
#include "editing/songedit.h"
#include "editing/undowindow.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "song/document/undostore.h"
#include "layout/scoredata.h"
#include "platform/canvas/recordingcanvas.h"
#include "song/maps/timesigmap.h"
#include "styles/windows/bandeditor.h"
#include "support/golden.h"
#include "support/songtext.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <sstream>
#include <span>

namespace {

using bandfixture::BandBarSpec;
using bandfixture::MakeBandSong;

// Stands in for the panel around the sheet: it records what the editor asks for so that tests can
// check the calls, and carries out the two requests the sheet needs answered, turning a page and
// scrolling. Editor must be set before the sheet can make such a request, since both handlers go
// through it.
class SheetOwner : public TBandEditorOwner {
public:
    TBandEditor *Editor = nullptr;
    // The answer given to the question about appending bars; it stays No unless a test sets it.
    bool AddBars = false;
    int Asked = 0;
    int Activated = 0;
    int PageButtons = 0;
    std::vector<int32_t> Marks;
    std::vector<int32_t> Turns;
    std::vector<int> Scrolls;
    std::vector<QPoint> Tools;

    void BandActivate() override { ++Activated; }
    void ShowBandTool(QPoint screen) override { Tools.push_back(screen); }
    void ShowBarMarks(int32_t barIndex) override { Marks.push_back(barIndex); }
    // The index counts from 0 while CurrentPage counts from 1, hence the added one: asked for
    // index 1 with page 1 shown, 2 > 1 goes forward. One call moves one page, whatever the
    // distance, and an index that is not beyond the shown page goes back.
    void TurnPageToward(int32_t pageIndex) override
    {
        Turns.push_back(pageIndex);
        if (pageIndex + 1 > Editor->CurrentPage())
            Editor->NextPage();
        else
            Editor->PreviousPage();
    }
    void UpdatePageButtons() override { ++PageButtons; }
    // The amount comes in window pixels and ScrollTop is kept in unzoomed units, so it is divided
    // by the zoom: 50 pixels at zoom 2 move the top by 25. The top is held at 0 or below the
    // page's upper edge.
    void ScrollBy(int amount) override
    {
        Scrolls.push_back(amount);
        Editor->SetScrollTop(std::max(0.0, Editor->ScrollTop() + amount / Editor->Zoom()));
    }
    bool AskAddBars() override
    {
        ++Asked;
        return AddBars;
    }
};

// Undo and redo as the song window runs them.
class SheetUndo : public TUndoWindow {
public:
    explicit SheetUndo(TTapeSong &song) : song_(song) {}
    TTapeSong *WindowSong() override { return &song_; }
    // Undo is always asked for on a stopped song here, and the display callbacks do nothing
    // because no song window exists. An error message, in contrast, fails the running test.
    bool Playing() override { return false; }
    void ShowCaptions(const TUndoCaptions &) override {}
    void SelectionsHidden() override {}
    void ReturnToPosition(int32_t) override {}
    void ShowError(const std::string &text) override { ADD_FAILURE() << text; }

private:
    TTapeSong &song_;
};

// The band song and the whole song as text, so that one comparison covers both. An undo that
// restored the bars but left a trace elsewhere in the song would still differ in Song.
struct TSheetState {
    std::string Bars, Song;
    bool operator==(const TSheetState &) const = default;
};

TSheetState StateOf(TTapeSong &song)
{
    return {BandSongDump(song), SongTextOf(song)};
}

class BandSheet : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The static local registers the fonts once per process, even if the suite is set up
        // again. It has to happen before a sheet is laid out, as chord widths and the pictures
        // depend on these fonts.
        static const int fonts = RegisterProgramFonts(std::string(SONAVIA_SHIPPED_DATA) + "/");
        (void)fonts;
    }

    // A song in the meter with a band song of the bars (more empty ones up
    // to count), shown in a sheet of the size.
    void Open(uint16_t style, const std::vector<BandBarSpec> &bars, int count, QSize size = {700, 1000})
    {
        {
            // Every step kept, for the seeded edits.
            std::unique_ptr<TConfigFile> saved = std::move(SettingsFile);
            // The settings are swapped only while the song is built and put back right after, so
            // the undo depth has to be in place for the constructor. A depth of 400 covers the 200
            // seeded edits, each of which may push one step.
            SettingsFile = std::make_unique<TConfigFile>("/nonexistent/bandsheet.cfd", SettingsFileVersion);
            SettingsFile->SetInteger(UndoDepthSettingId, 400);
            song_ = std::make_unique<TTapeSong>("sheet");
            SettingsFile = std::move(saved);
        }
        song_->TaktArtList.SetSignatureAt(0, style);
        std::vector<BandBarSpec> all = bars;
        // Pads the list with default bars up to count but does not cut it: 1 bar with a count of 8
        // gives 8, while 6 bars with a count of 4 stay 6.
        all.resize(size_t(std::max<int>(count, int(bars.size()))));
        MakeBandSong(*song_, all, StyleNumerator(style) == 3 ? 1 : 0);
        edits_ = 0;
        // Subscribed after the band song is made and the count is zeroed, so building the song
        // does not count. The comparison adds 1 only for changes caused by an edit; other causes
        // add 0.
        heard_ = song_->Changes.Subscribe([this](const TSongChange &change) {
            edits_ += change.Cause == TSongChangeCause::Edit;
        });
        owner_ = std::make_unique<SheetOwner>();
        editor_ = std::make_unique<TBandEditor>(nullptr, *owner_);
        // The owner needs the editor and the editor's constructor needs the owner, so the back
        // pointer can only be filled in here, before the first song is set.
        owner_->Editor = editor_.get();
        editor_->SetSong(song_.get(), 0);
        editor_->SetBoundsAndZoom(0, 0, size.width(), size.height());
        editor_->show();
        // Qt delivers focus events only within an active window, and the chord box commits when it
        // loses the focus. Waiting for the exposed window also gives the mouse clicks and pictures
        // a real size to work with.
        editor_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(editor_.get()));
        undo_ = std::make_unique<SheetUndo>(*song_);
    }

    // Tests count bars from 0, the time signature map from 1. In 4/4 with 96 ticks to a quarter,
    // index 1 is bar 2 and starts at tick 384.
    int32_t BarTick(int32_t barIndex) const { return song_->TaktArtList.BarToTick(barIndex + 1); }
    // Takes the bar from 0 but the slot from 1, as the beats are spoken of: Slot(1, 3) is the
    // third beat of bar 2, stored at Chords[2]. A slot of 0 would wrap to a huge index.
    const TChordData &Slot(int32_t barIndex, int slot) const
    {
        return song_->BandSong->Bar(barIndex)->Chords[size_t(slot - 1)];
    }
    // Edits committed: undo steps pushed.
    int Steps() const { return edits_; }

    void ClickAbove(int32_t barIndex, int slot)
    {
        // No point is given for a bar that is not on the shown page, so a test must show the right
        // page first. The fatal assertion leaves only this helper; the calling test runs on with a
        // recorded failure.
        const std::optional<QPoint> at = editor_->BeatPoint(barIndex, slot);
        ASSERT_TRUE(at) << "bar " << barIndex << " slot " << slot;
        QTest::mouseClick(editor_.get(), Qt::LeftButton, {}, *at);
    }
    void ClickStaff(int32_t barIndex, Qt::KeyboardModifiers modifiers = {})
    {
        const std::optional<QPoint> at = editor_->StaffPoint(barIndex);
        ASSERT_TRUE(at) << "bar " << barIndex;
        QTest::mouseClick(editor_.get(), Qt::LeftButton, modifiers, *at);
    }
    void Type(const char *text)
    {
        QLineEdit &box = *editor_->ChordBox();
        // Selecting everything first makes the typed text replace what the box holds. With an
        // empty text no key is sent and Return would commit the old chord, so deleting needs the
        // Delete key instead. After Return the box may already stand on another beat.
        box.selectAll();
        QTest::keyClicks(&box, text);
        QTest::keyClick(&box, Qt::Key_Return);
    }
    std::vector<int32_t> Selected() const
    {
        std::vector<int32_t> bars;
        int32_t first = 0, last = 0;
        // The range includes both ends, so a single bar gives first equal to last. Without a
        // selection the list stays empty.
        if (editor_->SelectedRange(first, last))
            for (int32_t i = first; i <= last; ++i)
                bars.push_back(i);
        return bars;
    }
    // Passing false redoes instead. The result tells whether a step was taken, which tests assert
    // before comparing states.
    bool Undo(bool undo = true) { return UndoRedo(*undo_, undo); }

    // The order of these members matters: they are destroyed from the last to the first, so the
    // undo window and the editor go before the owner and the song they refer to, and the
    // subscription ends before its song.
    std::unique_ptr<TTapeSong> song_;
    TSongChangeSubscription heard_;
    int edits_ = 0;
    std::unique_ptr<SheetOwner> owner_;
    std::unique_ptr<TBandEditor> editor_;
    std::unique_ptr<SheetUndo> undo_;
};

// ---- The chord box ----

TEST_F(BandSheet, CommittingStepsThroughTheBeatsOfEachMeter)
{
    // In 5/4 the box goes 0, 192, 288, 480: from 192 a half note would reach 384, past the fourth
    // slot at 288, so it stops there first and then crosses to the bar line at 480. In 3/4 the
    // second step is cut from 384 to the bar line at 288.
    struct Case {
        int numerator, denominator;
        std::vector<int32_t> offsets;   // the box's ticks from bar 2's start, after each commit
    };
    // A half note in quarter meters, a dotted quarter in compound ones, a
    // quarter otherwise; never past the fourth slot nor the bar line.
    const Case cases[] = {
        {4, 4, {0, 192, 384}},      {3, 4, {0, 192, 288}},        {6, 8, {0, 144, 288}},
        {7, 8, {0, 96, 192, 288, 336}}, {5, 4, {0, 192, 288, 480}}, {12, 8, {0, 144, 288, 576}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.numerator) + "/" + std::to_string(c.denominator));
        Open(MakeFieldStyle(uint8_t(c.numerator), uint8_t(c.denominator)), {}, 8);
        const int32_t start = BarTick(1);
        ASSERT_TRUE(editor_->OpenChordAt(start));
        // The first offset is read before anything is committed, which is why the loop starts at 1
        // and types one chord fewer than there are offsets.
        std::vector<int32_t> seen{editor_->EditTick() - start};
        for (size_t i = 1; i < c.offsets.size(); ++i) {
            Type("C");
            seen.push_back(editor_->EditTick() - start);
        }
        EXPECT_EQ(seen, c.offsets);
        // Nothing was written past the fourth slot or into bar 3.
        EXPECT_TRUE(Slot(2, 1).ChordText.empty());
    }
}

TEST_F(BandSheet, ABeatPastTheFourthSlotOpensNoBox)
{
    Open(MakeFieldStyle(5, 4), {{"", {"G"}}}, 4);
    // The band bar holds four chord slots, while 5/4 has five beats. Four quarters of 96 ticks
    // lead to beat 5, which has no slot to edit, so the call must refuse and leave no box behind.
    EXPECT_FALSE(editor_->OpenChordAt(BarTick(0) + 4 * 96));
    EXPECT_FALSE(editor_->IsEditing());
    // A click above the fifth beat neither: the first chord stays.
    ClickAbove(0, 1);
    ASSERT_TRUE(editor_->IsEditing());
    EXPECT_EQ(editor_->ChordBox()->text(), "G");
}

TEST_F(BandSheet, AChordTypedInLowerCaseLandsInNormalFormAndTheBoxMovesOn)
{
    Open(MakeFieldStyle(4, 4), {}, 8);
    ClickAbove(1, 1);
    ASSERT_TRUE(editor_->IsEditing());
    EXPECT_EQ(editor_->EditTick(), BarTick(1));
    // Return stores the chord, normalizes its case and advances by a half note, so the box stands
    // empty on beat 3 (tick 192 of the bar) and is still open for the next chord.
    Type("am7");
    EXPECT_EQ(Slot(1, 1).ChordText, "Am7");
    EXPECT_EQ(Steps(), 1);
    EXPECT_TRUE(editor_->IsEditing());
    EXPECT_EQ(editor_->EditTick(), BarTick(1) + 192);
    EXPECT_EQ(editor_->ChordBox()->text(), "");
    // The band score shows it at beat 1.
    const TStrCounterColl &texts = *song_->BandScore->GlobalTexts;
    // The band score is rebuilt from the band song by the same commit, so the normalized name has
    // to be there already, without any further call.
    ASSERT_GE(texts.Count(), 1);
    EXPECT_EQ(texts.Entry(0)->Tick, BarTick(1));
    EXPECT_EQ(texts.Entry(0)->GetText(), "Am7");
}

TEST_F(BandSheet, ATypoKeepsTheBoxAndItsTextAndChangesNothing)
{
    Open(MakeFieldStyle(4, 4), {{"", {"C"}}}, 4);
    const TSheetState before = StateOf(*song_);
    ASSERT_TRUE(editor_->OpenChordAt(BarTick(0)));
    // A text that is no chord must leave the box open on its beat with everything selected, so
    // that the next key replaces it. Neither the song nor the step count may move, although Return
    // was pressed.
    Type("Cq#zz");
    EXPECT_TRUE(editor_->IsEditing());
    EXPECT_EQ(editor_->ChordBox()->text(), "Cq#zz");
    EXPECT_EQ(editor_->ChordBox()->selectedText(), "Cq#zz");
    EXPECT_EQ(editor_->EditTick(), BarTick(0));
    EXPECT_FALSE(editor_->Message().empty());
    EXPECT_EQ(StateOf(*song_), before);
    EXPECT_EQ(Steps(), 0);
}

TEST_F(BandSheet, OnlyAnEmptiedBoxDeletesTheChord)
{
    Open(MakeFieldStyle(4, 4), {{"", {"C", "", "Am"}}}, 4);
    ASSERT_TRUE(editor_->OpenChordAt(BarTick(0) + 192));
    EXPECT_EQ(editor_->ChordBox()->text(), "Am");
    // One Delete clears the whole name because opening the box selects its text. The commit that
    // removes a chord closes the box, unlike the commit of a chord, which moves it on.
    QTest::keyClick(editor_->ChordBox(), Qt::Key_Delete);
    QTest::keyClick(editor_->ChordBox(), Qt::Key_Return);
    EXPECT_TRUE(Slot(0, 3).ChordText.empty());
    EXPECT_EQ(Slot(0, 1).ChordText, "C");
    EXPECT_FALSE(editor_->IsEditing());
    EXPECT_EQ(Steps(), 1);
    // An empty box on an empty slot stores nothing and moves on.
    ASSERT_TRUE(editor_->OpenChordAt(BarTick(1)));
    QTest::keyClick(editor_->ChordBox(), Qt::Key_Return);
    // The count is still 1 from the deletion above: a commit that changes nothing must not push a
    // step, or the user would meet undos without effect.
    EXPECT_EQ(Steps(), 1);
    EXPECT_EQ(editor_->EditTick(), BarTick(1) + 192);
}

TEST_F(BandSheet, EscapeDropsAndLeavingTheBoxCommits)
{
    Open(MakeFieldStyle(4, 4), {}, 4);
    ASSERT_TRUE(editor_->OpenChordAt(BarTick(0)));
    QTest::keyClicks(editor_->ChordBox(), "F");
    QTest::keyClick(editor_->ChordBox(), Qt::Key_Escape);
    EXPECT_FALSE(editor_->IsEditing());
    EXPECT_TRUE(Slot(0, 1).ChordText.empty());
    EXPECT_EQ(Steps(), 0);

    ASSERT_TRUE(editor_->OpenChordAt(BarTick(0)));
    QTest::keyClicks(editor_->ChordBox(), "F");
    // Taking the focus away must commit just as Return does, while Escape above threw the same
    // typed letter away without a step.
    editor_->setFocus();   // the focus leaves the box
    EXPECT_EQ(Slot(0, 1).ChordText, "F");
    EXPECT_EQ(Steps(), 1);
}

TEST_F(BandSheet, TheMaskReachesTheSlotWithTheTextUnchanged)
{
    Open(MakeFieldStyle(4, 4), {{"", {"C", "", "G"}}}, 4);
    ASSERT_TRUE(editor_->OpenChordAt(BarTick(0)));
    // One bit for each of the five instruments, so 31 has them all playing. Instrument 2 is the
    // bit of value 2, and 31 & ~2 gives 29.
    EXPECT_EQ(editor_->EditMask(), 31);
    QMenu &menu = *editor_->ChordMenu();
    // The menu is not popped up in the test, so its signal is sent by hand; the check marks and
    // enabled states are brought up to date in answer to it. Without the second signal below, the
    // old check mark would still be read.
    Q_EMIT menu.aboutToShow();
    const QList<QAction *> items = menu.actions();
    ASSERT_EQ(items.size(), 9);   // copy, paste, delete, a separator, five instruments
    // Entries 0 to 3 are copy, paste, delete and the separator, so instrument n is entry n + 3 and
    // entry 5 is instrument 2.
    EXPECT_TRUE(items[5]->isChecked());
    items[5]->trigger();          // instrument 2 off
    EXPECT_EQ(editor_->EditMask(), 31 & ~2);
    Q_EMIT menu.aboutToShow();
    EXPECT_FALSE(items[5]->isChecked());
    QTest::keyClick(editor_->ChordBox(), Qt::Key_Return);
    EXPECT_EQ(Slot(0, 1).ChordText, "C");
    // The changed mask alone makes the commit a step, with the chord name left as it was. The
    // other chord in the bar keeps its own mask.
    EXPECT_EQ(Slot(0, 1).Flags, 31 & ~2);
    EXPECT_EQ(Slot(0, 3).Flags, 31);
    EXPECT_EQ(Steps(), 1);
    // An empty slot offers the mask of the nearest chord before it.
    ASSERT_TRUE(editor_->OpenChordAt(BarTick(0) + 96));
    EXPECT_EQ(editor_->EditMask(), 31 & ~2);
    ASSERT_TRUE(editor_->OpenChordAt(BarTick(1)));
    EXPECT_EQ(editor_->EditMask(), 31);
}

TEST_F(BandSheet, TheClipboardIsKeptAndPasteIsOfferedWhileItHoldsText)
{
    QApplication::clipboard()->setText("Dm7");
    Open(MakeFieldStyle(4, 4), {{"", {"Bb"}}}, 4);
    // The clipboard is filled before the sheet opens, so this shows that opening a sheet does not
    // overwrite what the user copied elsewhere.
    EXPECT_EQ(QApplication::clipboard()->text(), "Dm7");
    ASSERT_TRUE(editor_->OpenChordAt(BarTick(1)));
    QMenu &menu = *editor_->ChordMenu();
    const QList<QAction *> items = menu.actions();
    Q_EMIT menu.aboutToShow();
    EXPECT_TRUE(items[1]->isEnabled());
    items[1]->trigger();
    EXPECT_EQ(editor_->ChordBox()->text(), "Dm7");
    // The menu's delete empties the box only; the slot changes when the box is committed.
    items[2]->trigger();
    EXPECT_EQ(editor_->ChordBox()->text(), "");

    QApplication::clipboard()->clear();
    // Paste follows the clipboard's state at the moment the menu opens, so the signal has to be
    // sent again after each change: disabled once cleared, enabled again after the copy below.
    Q_EMIT menu.aboutToShow();
    EXPECT_FALSE(items[1]->isEnabled());
    ASSERT_TRUE(editor_->OpenChordAt(BarTick(0)));
    items[0]->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "Bb");
    Q_EMIT menu.aboutToShow();
    EXPECT_TRUE(items[1]->isEnabled());
}

TEST_F(BandSheet, AChordInTheLastBarAsksToAppendBarsInTheSheetsMeter)
{
    for (bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        Open(MakeFieldStyle(3, 4), {}, 4);
        owner_->AddBars = yes;
        const TSheetState before = StateOf(*song_);
        const int pages = editor_->PageCount();
        // Index 3 is the last of four bars, the one place where a commit raises the question. The
        // chord itself is stored whichever answer is given.
        ASSERT_TRUE(editor_->OpenChordAt(BarTick(3)));
        Type("G");
        EXPECT_EQ(owner_->Asked, 1);
        EXPECT_EQ(Slot(3, 1).ChordText, "G");
        EXPECT_EQ(Steps(), 1);
        if (yes) {
            // Yes adds four bars, 4 to 8. The new bars must look like the existing empty ones, and
            // the meter value 1 that Open gave the 3/4 song has to survive.
            ASSERT_EQ(song_->BandSong->BarCount(), 8);
            for (int i = 4; i < 8; ++i)
                EXPECT_EQ(song_->BandSong->Bar(i)->Chords[0].Kind, song_->BandSong->Bar(0)->Chords[0].Kind) << i;
            EXPECT_EQ(song_->BandSong->Meter, 1);
            // The box went on to the next beat.
            EXPECT_EQ(editor_->EditTick(), BarTick(3) + 192);
            EXPECT_GE(editor_->PageCount(), pages);
        } else {
            EXPECT_EQ(song_->BandSong->BarCount(), 4);
            // After No there is no further bar to lead into, so the box stays on the beat just
            // committed instead of moving on.
            EXPECT_EQ(editor_->EditTick(), BarTick(3));
            EXPECT_TRUE(editor_->IsEditing());
        }
        // The chord and the bars are one step.
        ASSERT_TRUE(Undo());
        EXPECT_EQ(StateOf(*song_), before);
    }
}

TEST(BandSheetSong, ASongWithoutABandSongGetsOneFromItsChords)
{
    TTapeSong song("chords");
    // The chord is placed on beat 3 of bar 2: the map counts bars from 1, the half bar adds 192
    // ticks, and so it is expected in bar index 1, Chords[2]. Setting the song on the editor is
    // what creates the band song and its score.
    song.ChordList.AddText(song.TaktArtList.BarToTick(2) + 192, 0, "Gm", false);
    SheetOwner owner;
    TBandEditor editor(nullptr, owner);
    owner.Editor = &editor;
    editor.SetSong(&song, 0);
    ASSERT_TRUE(song.BandSong);
    ASSERT_TRUE(song.BandScore);
    EXPECT_EQ(song.BandSong->Bar(1)->Chords[2].ChordText, "Gm");
    EXPECT_EQ(editor.PageCount(), 1);
    // A sheet without a song has no pages, and detaching it must work while the song still lives.
    editor.SetSong(nullptr, 0);
    EXPECT_EQ(editor.PageCount(), 0);
}

// ---- Bars and marks ----

TEST_F(BandSheet, ShiftClicksExtendBeforeAndAfterAndCutInside)
{
    Open(MakeFieldStyle(4, 4), {}, 12);
    // The selection goes {4}, {2..4}, {2..7}, then {2..4}: a shift click outside extends the
    // nearer end, one inside cuts the end back to the clicked bar. The owner is told the bar's
    // index while a single bar is selected and -1 once there are several.
    ClickStaff(4);
    EXPECT_EQ(Selected(), (std::vector<int32_t>{4}));
    EXPECT_EQ(owner_->Marks.back(), 4);
    ClickStaff(2, Qt::ShiftModifier);
    EXPECT_EQ(Selected(), (std::vector<int32_t>{2, 3, 4}));
    EXPECT_EQ(owner_->Marks.back(), -1);
    ClickStaff(7, Qt::ShiftModifier);
    EXPECT_EQ(Selected(), (std::vector<int32_t>{2, 3, 4, 5, 6, 7}));
    ClickStaff(4, Qt::ShiftModifier);
    EXPECT_EQ(Selected(), (std::vector<int32_t>{2, 3, 4}));
    // One frame is drawn for each selected bar, so bars 2 to 4 give three.
    EXPECT_EQ(editor_->SelectionFrames().size(), 3u);
    // A click beside every bar clears it.
    QTest::mouseClick(editor_.get(), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_TRUE(Selected().empty());
    EXPECT_EQ(editor_->SelectedBandBar(), -1);
}

TEST_F(BandSheet, AClickIntoTheStaffSelectsAndAClickAboveOpensTheBox)
{
    Open(MakeFieldStyle(4, 4), {}, 6);
    // Slot 3 is beat 3, which lies 2 × 96 = 192 ticks into the bar.
    ClickAbove(1, 3);
    EXPECT_TRUE(editor_->IsEditing());
    EXPECT_EQ(editor_->EditTick(), BarTick(1) + 192);
    // A click above another beat commits what was typed and moves the box.
    QTest::keyClicks(editor_->ChordBox(), "D");
    ClickAbove(2, 1);
    EXPECT_EQ(Slot(1, 3).ChordText, "D");
    EXPECT_EQ(editor_->EditTick(), BarTick(2));
    EXPECT_EQ(Steps(), 1);
    ClickStaff(1);
    EXPECT_FALSE(editor_->IsEditing());
    EXPECT_EQ(editor_->SelectedBandBar(), 1);
    // The right click asks the owner once to show its tool, and the owner records the point.
    QTest::mouseClick(editor_.get(), Qt::RightButton, {}, *editor_->StaffPoint(1));
    EXPECT_EQ(owner_->Tools.size(), 1u);
    EXPECT_GT(owner_->Activated, 0);
}

TEST_F(BandSheet, ArrowsMoveTheSelectionShiftExtendsEnterOpensTheFirstBeat)
{
    Open(MakeFieldStyle(4, 4), {}, 12);
    ClickStaff(1);
    // Arrow keys must reach the sheet itself; with the focus in the chord box they would move the
    // text cursor there.
    editor_->setFocus();
    QTest::keyClick(editor_.get(), Qt::Key_Right);
    EXPECT_EQ(Selected(), (std::vector<int32_t>{2}));
    QTest::keyClick(editor_.get(), Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(Selected(), (std::vector<int32_t>{2, 3}));
    QTest::keyClick(editor_.get(), Qt::Key_Left);
    EXPECT_EQ(Selected(), (std::vector<int32_t>{2}));
    // From bar index 2 three presses ask for 1, 0 and -1; the last is held at 0, so the selection
    // neither vanishes nor wraps.
    QTest::keyClick(editor_.get(), Qt::Key_Left);
    QTest::keyClick(editor_.get(), Qt::Key_Left);
    QTest::keyClick(editor_.get(), Qt::Key_Left);
    EXPECT_EQ(Selected(), (std::vector<int32_t>{0}));
    QTest::keyClick(editor_.get(), Qt::Key_Return);
    EXPECT_TRUE(editor_->IsEditing());
    EXPECT_EQ(editor_->EditTick(), BarTick(0));
}

TEST_F(BandSheet, EachMarkCommandIsOneStepOnBarOneAndBarNine)
{
    // Each row names the command, the mark bit it sets, and whether that bit lives in the bar's
    // end marks (second is true) or in its start marks. Begin marks and end marks reuse one range
    // of bits, so the field must be chosen before the bit is tested.
    struct Case {
        const char *name;
        void (TBandEditor::*command)(bool);
        bool second;
        uint8_t mark;
    };
    const Case cases[] = {
        {"intro", &TBandEditor::SetIntro, false, TBandBar::bmIntro},
        {"section start", &TBandEditor::SetSectionStart, false, TBandBar::bmPartStart},
        {"repeat begin", &TBandEditor::SetRepeatBegin, false, TBandBar::bmRepeatBegin},
        {"first ending", &TBandEditor::SetFirstEnding, false, TBandBar::bmFirstEnding},
        {"coda", &TBandEditor::SetCoda, false, TBandBar::bmCoda},
        {"end", &TBandEditor::SetEnd, true, TBandBar::bmFine},
        {"repeat end", &TBandEditor::SetRepeatEnd, true, TBandBar::bmRepeatEnd},
        {"al coda", &TBandEditor::SetAlCoda, true, TBandBar::bmAlCoda},
    };
    Open(MakeFieldStyle(4, 4), {{"S", {"C"}}}, 12);
    // Without a selection nothing happens.
    editor_->SetCoda(true);
    EXPECT_EQ(Steps(), 0);
    for (int32_t bar : {0, 8}) {
        ClickStaff(bar);
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + " on bar " + std::to_string(bar + 1));
            auto marks = [&] {
                const TBandBar &b = *song_->BandSong->Bar(bar);
                return (c.second ? b.EndMarks : b.StartMarks) & c.mark;
            };
            for (bool down : {true, false}) {
                const TSheetState before = StateOf(*song_);
                const int steps = Steps();
                (editor_.get()->*c.command)(down);
                const TSheetState after = StateOf(*song_);
                // Clearing the section start of bar 1 sets the intro: the
                // mark stays one of the two.
                const bool cleared = !down && !(bar == 0 && c.mark == TBandBar::bmPartStart && !c.second);
                // Clearing is checked everywhere but for the section start of bar 1, where the
                // result is the intro mark instead of nothing.
                if (down || cleared)
                    EXPECT_EQ(marks() != 0, down);
                // A command that finds the mark already as wanted leaves the state equal and must
                // not push a step. There is then nothing to undo either, so the round trip is
                // skipped.
                if (before == after) {
                    EXPECT_EQ(Steps(), steps);
                    continue;
                }
                EXPECT_EQ(Steps(), steps + 1);
                ASSERT_TRUE(Undo());
                EXPECT_EQ(StateOf(*song_), before);
                // The redo ends on the changed state again, so the next command starts from where
                // this one left off.
                ASSERT_TRUE(Undo(false));
                EXPECT_EQ(StateOf(*song_), after);
            }
        }
    }
}

TEST_F(BandSheet, IntroAndSectionStartExcludeEachOther)
{
    Open(MakeFieldStyle(4, 4), {}, 12);
    // Bar 9 can be without both marks, unlike bar 1, so what is seen here comes from the two
    // commands replacing each other's mark.
    ClickStaff(8);
    editor_->SetSectionStart(true);
    editor_->SetIntro(true);
    const TBandBar &bar = *song_->BandSong->Bar(8);
    EXPECT_TRUE(bar.StartMarks & TBandBar::bmIntro);
    EXPECT_FALSE(bar.StartMarks & TBandBar::bmPartStart);
    editor_->SetSectionStart(true);
    EXPECT_FALSE(bar.StartMarks & TBandBar::bmIntro);
    EXPECT_TRUE(bar.StartMarks & TBandBar::bmPartStart);
}

TEST_F(BandSheet, SeededChordAndMarkEditsUndoneRestoreTheBandSongAndTheSong)
{
    Open(MakeFieldStyle(4, 4), {{"I", {"C"}}, {"S", {"F", "", "G"}}}, 16);
    const TSheetState start = StateOf(*song_);
    // The output of this generator is fixed by the standard, so a seed replays the same edits on
    // each run and platform.
    std::mt19937 random(20261215);
    const char *chords[] = {"C", "am", "G7", "dm7", "Bb", "F#m7b5", "", "Esus4", "x"};
    void (TBandEditor::*marks[])(bool) = {&TBandEditor::SetIntro,       &TBandEditor::SetSectionStart,
                                          &TBandEditor::SetRepeatBegin, &TBandEditor::SetRepeatEnd,
                                          &TBandEditor::SetFirstEnding, &TBandEditor::SetCoda,
                                          &TBandEditor::SetEnd,         &TBandEditor::SetAlCoda};
    int steps = 0;
    for (int i = 0; i < 200; ++i) {
        // Indexes 0 to 14 leave out the last of the 16 bars, where a chord would raise the
        // question about appending bars.
        const int32_t bar = int32_t(random() % 15);
        const int before = Steps();
        if (random() % 2) {
            if (!editor_->OpenChordAt(BarTick(bar) + int32_t(random() % 4) * 96))
                continue;
            editor_->ChordBox()->setText(chords[random() % std::size(chords)]);
            editor_->CommitChord();
        } else {
            ClickStaff(bar);
            (editor_.get()->*marks[random() % std::size(marks)])(random() % 2);
        }
        // An edit may turn out to change nothing, by a repeated mark or an empty text on an empty
        // slot, but it may not push two steps. Counting the real steps tells how many undos lead
        // back to the start.
        ASSERT_LE(Steps(), before + 1);
        steps += Steps() - before;
    }
    // Guards the test itself: if most edits were refused, the way back and forth would prove
    // little.
    ASSERT_GT(steps, 50);
    const TSheetState end = StateOf(*song_);
    for (int i = 0; i < steps; ++i)
        ASSERT_TRUE(Undo()) << i;
    EXPECT_EQ(StateOf(*song_), start);
    for (int i = 0; i < steps; ++i)
        ASSERT_TRUE(Undo(false)) << i;
    EXPECT_EQ(StateOf(*song_), end);
}

// ---- Pages and the play cursor ----

TEST_F(BandSheet, PagesLaidOutAfterEditsMatchTheSheetLaidOutAnew)
{
    Open(MakeFieldStyle(4, 4), {{"S", {"C"}}}, 120);
    // Walks through the pages and joins their recordings, so a wrong page count, line break or
    // position shows up as a difference in the text. It leaves the editor on its last page.
    auto pictures = [](TBandEditor &editor) {
        std::string text = std::to_string(editor.PageCount()) + " pages\n";
        for (int p = 0; p < editor.PageCount(); ++p) {
            editor.ShowPage(p);
            TRecording_Canvas canvas;
            editor.PaintSheet(canvas);
            text += canvas.Text();
        }
        return text;
    };
    // Wide chords widen their lines; marks break them.
    for (int32_t bar : {3, 40, 41, 100}) {
        editor_->ShowPage(0);
        // Steps forward from the first page until the bar has a point on the shown one, since the
        // later staff click needs the bar in view and earlier edits may have moved it to another
        // page.
        for (int p = 0; p < editor_->PageCount() && !editor_->BeatPoint(bar, 1); ++p)
            editor_->ShowPage(p);
        ASSERT_TRUE(editor_->OpenChordAt(BarTick(bar)));
        Type("F#m7b5/C#");
        Type("Gsus4");
        ClickStaff(bar);
        editor_->SetCoda(true);
    }
    // Undoing the last mark makes the layout shrink back as well, so the comparison covers lines
    // joined again and not only lines broken.
    ASSERT_TRUE(Undo());
    SheetOwner owner;
    TBandEditor fresh(nullptr, owner);
    owner.Editor = &fresh;
    fresh.SetSong(song_.get(), 0);
    // Both sheets need the same width and height, because lines and pages are broken to fit them.
    fresh.SetBoundsAndZoom(0, 0, editor_->width(), editor_->height());
    EXPECT_EQ(pictures(*editor_), pictures(fresh));
}

TEST_F(BandSheet, AChordEditPaintsThePageAsASheetPaintedAnew)
{
    Open(MakeFieldStyle(4, 4), {{"S", {"C"}}}, 40);
    // Builds a sheet that has no earlier layout or painting to reuse, so its picture is the
    // reference for what the edited sheet shows after repainting only what changed.
    const auto paintedAnew = [this](double ratio) {
        SheetOwner owner;
        TBandEditor fresh(nullptr, owner);
        owner.Editor = &fresh;
        fresh.SetSong(song_.get(), 0);
        fresh.SetBoundsAndZoom(0, 0, editor_->width(), editor_->height());
        return fresh.Grab(ratio);
    };
    // Each edit in the first, a middle and a later line, the page shown in
    // between: the page as a sheet laid out and painted from scratch.
    const std::pair<int32_t, const char *> edits[] = {{0, "G7"},  {5, "F#m7b5/C#"}, {9, "Dm"}, {5, "E7"},
                                                       {0, "Bb"}, {5, "A7"},        {9, "Gm"}, {5, "C"}};
    // The first four edits run at ratio 1 and the last four at 2. Bar index 5 goes through
    // F#m7b5/C#, E7, A7 and C, so each edit really changes the page.
    for (double ratio : {1.0, 2.0})
        for (const auto &[bar, chord] : ratio == 1.0 ? std::span(edits).first(4) : std::span(edits).last(4)) {
            const QImage before = editor_->Grab(ratio);
            ASSERT_TRUE(editor_->OpenChordAt(BarTick(bar)));
            Type(chord);
            const QImage edited = editor_->Grab(ratio);
            // The box is open on the next beat at this point, yet the picture must equal that of a
            // sheet without one. The second check rules out that both pictures simply miss the
            // edit.
            EXPECT_TRUE(edited == paintedAnew(ratio)) << "ratio " << ratio << " bar " << bar;
            EXPECT_FALSE(edited == before) << "ratio " << ratio << " bar " << bar;
        }
}

TEST_F(BandSheet, EditsOnTwoLinesBeforeThePageIsPaintedAgainBothReachThePage)
{
    struct TCase {
        const char *Name;
        std::vector<BandBarSpec> Bars;
        std::vector<std::pair<int32_t, const char *>> Typed;
    };
    const TCase cases[] = {
        {"a sheet with chords", {{"S", {"C"}}}, {{0, "G7"}, {9, "Dm"}}},
        {"an empty sheet, a chord a bar", {{"S", {}}}, {{0, "G"}, {1, "Em"}, {2, "C"}, {3, "D"}}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        Open(MakeFieldStyle(4, 4), c.Bars, 12);
        // The page painted, then chords typed as a quick hand types them,
        // before it is painted again.
        editor_->Grab(1.0);
        for (const auto &[bar, chord] : c.Typed) {
            ClickAbove(bar, 1);
            Type(chord);
        }
        SheetOwner owner;
        TBandEditor fresh(nullptr, owner);
        owner.Editor = &fresh;
        fresh.SetSong(song_.get(), 0);
        fresh.SetBoundsAndZoom(0, 0, editor_->width(), editor_->height());
        EXPECT_TRUE(editor_->Grab(1.0) == fresh.Grab(1.0));
    }
}

TEST_F(BandSheet, PagesThatShrinkShowTheLastPage)
{
    Open(MakeFieldStyle(4, 4), {}, 240);
    const int pages = editor_->PageCount();
    ASSERT_GE(pages, 3);
    // ShowPage counts from 0 and CurrentPage from 1, so showing index pages - 1 reads back as
    // pages.
    editor_->ShowPage(pages - 1);
    EXPECT_EQ(editor_->CurrentPage(), pages);
    // This edit goes straight to the song and not through the sheet, which must notice the change
    // by itself. The page it shows no longer exists afterwards, so it has to fall back to the new
    // last one.
    TSongEdit edit(*song_, 13363);
    edit.Take(DoBandBarsInsertDelete(*song_, 2, 10, 220));
    ASSERT_TRUE(edit.Commit());
    EXPECT_LT(editor_->PageCount(), pages - 1);
    EXPECT_EQ(editor_->CurrentPage(), editor_->PageCount());
    ASSERT_TRUE(Undo());
    EXPECT_EQ(editor_->PageCount(), pages);
}

TEST_F(BandSheet, TheCursorFollowsTurnsPagesAndScrollsWithoutClosingTheBox)
{
    // A window only 300 high is shorter than the page, so the cursor runs off its lower edge and
    // forces a scroll.
    Open(MakeFieldStyle(4, 4), {}, 240, {600, 300});
    ASSERT_GE(editor_->PageCount(), 2);
    editor_->FollowPosition(0);
    const std::optional<QRect> first = editor_->PlayCursor();
    ASSERT_TRUE(first);
    editor_->FollowPosition(96);
    ASSERT_TRUE(editor_->PlayCursor());
    EXPECT_GT(editor_->PlayCursor()->x(), first->x());

    // Typing in bar 2 while the cursor runs down the page.
    ClickAbove(1, 1);
    QTest::keyClicks(editor_->ChordBox(), "Em");
    const int boxY = editor_->ChordBox()->y();
    int32_t bar = 1;
    // Moves bar by bar until the first scroll request. The second condition ends the loop at the
    // end of the page, so a sheet that does not scroll fails the assertion below instead of
    // looping on.
    while (owner_->Scrolls.empty() && editor_->BeatPoint(bar, 1)) {
        editor_->FollowPosition(BarTick(bar));
        ++bar;
    }
    ASSERT_FALSE(owner_->Scrolls.empty());
    EXPECT_GT(editor_->ScrollTop(), 0);
    EXPECT_TRUE(editor_->IsEditing());
    EXPECT_EQ(editor_->ChordBox()->text(), "Em");
    // The box is bound to its beat on the paper and must move up with it, keeping the text that is
    // not yet committed.
    EXPECT_LT(editor_->ChordBox()->y(), boxY);
    ASSERT_TRUE(editor_->PlayCursor());
    EXPECT_LE(editor_->PlayCursor()->bottom(), editor_->height());

    // A bar on the next page turns it through the panel.
    int32_t later = bar;
    // Finds the first bar that has no place on the shown page, which is where the next page
    // begins.
    while (editor_->StaffPoint(later))
        ++later;
    editor_->FollowPosition(BarTick(later));
    // The owner is asked for page index 1, and its handler turns forward, so the page number reads
    // 2. A page turned by the sheet alone would leave this list empty.
    ASSERT_EQ(owner_->Turns, (std::vector<int32_t>{1}));
    EXPECT_EQ(editor_->CurrentPage(), 2);
    editor_->FollowPosition(BarTick(later));
    EXPECT_TRUE(editor_->PlayCursor());
    // Drops the text still in the box, so it is not committed to the song.
    QTest::keyClick(editor_->ChordBox(), Qt::Key_Escape);
}

// ---- Notes on the sheet's staff ----

// The vertical extents (page units) of what a sheet's recording draws: the
// chord names, and the staves' ink (lines, stems, ledger lines, glyphs).
struct TSheetInk {
    std::vector<std::pair<int, int>> Chords, Staff;
    int FirstStaffLine = -1;   // the top line of the first staff
};

// Reads the recording line by line and keeps just the vertical extents. Thin lines match neither
// branch and are passed over. The first staff line is taken as the first level line longer than
// 1000 units, which leaves out stems and ledger lines.
TSheetInk InkOf(const std::string &recording)
{
    TSheetInk ink;
    std::istringstream lines(recording);
    for (std::string line; std::getline(lines, line);) {
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        if (std::sscanf(line.c_str(), "LineTo %d,%d -> %d,%d", &x1, &y1, &x2, &y2) == 4 &&
            line.find("pen=1,") == std::string::npos) {   // the marks' frames are thin
            ink.Staff.push_back({std::min(y1, y2), std::max(y1, y2)});
            if (ink.FirstStaffLine < 0 && y1 == y2 && x2 - x1 > 1000)
                ink.FirstStaffLine = y1;
        }
        else if (std::sscanf(line.c_str(), "TextOut %d,%d", &x1, &y1) == 2) {
            // A chord name is recorded by its top, so it reaches from y to y + 108, the font's
            // height. A music glyph is recorded by its baseline and reaches to both sides of it.
            if (line.find("\"Vanto5a Chords\",108") != std::string::npos)
                ink.Chords.push_back({y1, y1 + 108});
            else if (line.find("font=\"Vanto6\"") != std::string::npos)
                ink.Staff.push_back({y1 - 24, y1 + 24});   // a head's height about its baseline
        }
    }
    return ink;
}

TEST_F(BandSheet, NotesOfTheRecordTrackStayClearOfEveryLinesChordNames)
{
    struct TCase {
        const char *Name;
        std::vector<uint8_t> Keys;   // half notes from bar 1 on
        bool LinesMove;              // the lines stand apart from the plain sheet's
        bool ChordsRise;             // the chord names stand higher over their staff
    };
    const TCase cases[] = {
        {"inside the staff", {64, 67, 72, 77}, false, false},
        {"a bass line far below", {28, 31, 33, 35, 40, 43, 36, 38}, true, false},
        {"a melody far above", {84, 88, 91, 96, 100, 93}, true, true},
        {"both, on every line", {28, 96, 31, 100, 33, 91, 35, 88, 40, 84, 36, 98}, true, true},
    };
    const std::vector<BandBarSpec> bars = {{"I", {"C", "", "Am7"}}, {"S", {"Dm7", "", "G7"}}, {"", {"C"}},
                                           {"", {"F", "B7"}},     {"", {"Em"}},              {"F", {"C", "G"}}};
    // How far the chord box stands over bar 5's staff (a point at a fixed
    // height over it).
    const auto boxLift = [this] {
        EXPECT_TRUE(editor_->OpenChordAt(BarTick(4)));
        const std::optional<QPoint> staff = editor_->BeatPoint(4, 1);
        const int lift = staff ? staff->y() - editor_->ChordBox()->geometry().bottom() : 0;
        QTest::keyClick(editor_->ChordBox(), Qt::Key_Escape);
        return lift;
    };
    Open(MakeFieldStyle(4, 4), bars, 9, {500, 700});
    TRecording_Canvas plainRecording;
    editor_->PaintSheet(plainRecording);
    const TSheetInk plainInk = InkOf(plainRecording.Text());
    const std::vector<std::pair<int, int>> &plain = plainInk.Chords;
    // The bars hold 2 + 2 + 1 + 2 + 1 + 2 = 10 chords. A wrong number would mean the recording was
    // misread, and the comparisons below would prove nothing.
    ASSERT_EQ(plain.size(), 10u);
    ASSERT_GT(plainInk.FirstStaffLine, 0);
    const int plainLift = boxLift();
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        Open(MakeFieldStyle(4, 4), bars, 9, {500, 700});
        // The part spans six bars, ticks 0 to 2303. Twelve half notes of 192 ticks fill it
        // exactly, so the last case puts low and high notes on each bar.
        auto part = std::make_unique<TPart>("Tune", 0, BarTick(6) - 1, NormalPart, 1, 6, 0);
        for (size_t i = 0; i < c.Keys.size(); ++i) {
            part->Notes->AddMsg(int32_t(i) * 192, 0x90, c.Keys[i], 100, 0, nullptr);
            // Each note ends 12 ticks before the next begins, so neighbours do not overlap.
            part->Notes->AddMsg(int32_t(i) * 192 + 180, 0x80, c.Keys[i], 0, 0, nullptr);
        }
        song_->Track(1)->Parts->Add(std::move(part));
        // The notes were put straight into the track and not through an edit, so the song is taken
        // out of the sheet and set again to have it laid out with them.
        editor_->SetSong(nullptr, 0);
        editor_->SetSong(song_.get(), 0);
        TRecording_Canvas recording;
        editor_->PaintSheet(recording);
        const TSheetInk ink = InkOf(recording.Text());
        ASSERT_EQ(ink.Chords.size(), plain.size());
        // Two extents are apart when one ends above the other's top or begins below its bottom.
        // Each name is held against the ink of the whole sheet, whatever its horizontal place, so
        // a name may not touch the line above either.
        for (const auto &[top, bottom] : ink.Chords)
            for (const auto &[from, to] : ink.Staff)
                EXPECT_TRUE(to < top || from > bottom)
                    << "a chord name over " << top << ".." << bottom << " meets ink over " << from << ".." << to;
        // Low notes push the following lines down but leave the first names at their usual height
        // over the staff, so only the melody above makes them rise. Comparing the gap to the
        // staff, not the position on the page, tells the two apart.
        EXPECT_EQ(ink.Chords != plain, c.LinesMove) << testing::PrintToString(ink.Chords);
        EXPECT_EQ(ink.FirstStaffLine - ink.Chords[0].second > plainInk.FirstStaffLine - plain[0].second,
                  c.ChordsRise)
            << "the first line's chord names over its staff";
        // The box opens where the chord names stand.
        const int lift = boxLift();
        // Window pixels are rounded, so a rise has to exceed 2 pixels to count, and a loss of 1 is
        // let through.
        EXPECT_EQ(lift > plainLift + 2, c.ChordsRise) << lift << " over " << plainLift;
        EXPECT_GE(lift, plainLift - 1) << "rounding aside";
    }
}

// ---- Pictures ----

TEST_F(BandSheet, TheSheetMatchesItsRecordingAndItsPictures)
{
    Open(MakeFieldStyle(4, 4),
         {{"I", {"C", "", "Am7"}}, {"S[", {"Dm7", "", "G7"}}, {"1", {"C"}}, {"]", {"F#m7b5", "B7"}}, {"C", {"Em"}},
          {"F", {"C", "F", "G", "C"}}},
         9, {500, 700});
    // Two selected bars and a play cursor on beat 2 of bar 5 are set up first, so selection frames
    // and cursor are on the sheet when it is recorded and pictured.
    ClickStaff(1);
    ClickStaff(2, Qt::ShiftModifier);
    editor_->FollowPosition(BarTick(4) + 96);
    TRecording_Canvas recording;
    editor_->PaintSheet(recording);
    EXPECT_TRUE(MatchesGoldenText(recording.Text(), SONAVIA_TEST_DATA "/band_sheet.txt"));
    // Two palettes at two pixel ratios give four pictures, from band_sheet_light_x1 to
    // band_sheet_dark_x2, all of the same sheet state.
    for (auto [look, palette] : {std::pair{"light", LightDesktopPalette()}, std::pair{"dark", DarkDesktopPalette()}}) {
        editor_->setPalette(palette);
        for (int ratio : {1, 2}) {
            const QImage image = editor_->Grab(ratio);
            const std::string name = std::string("band_sheet_") + look + "_x" + std::to_string(ratio);
            EXPECT_TRUE(MatchesGoldenImage(image, SONAVIA_TEST_DATA "/" + name + ".png")) << name;
        }
    }
}

TEST_F(BandSheet, ThePaperLiesAsOnASheetPaintedAnewWhenAnEditPaintsABandAgain)
{
    // A paper picture whose rows and columns all differ: tiles laid from
    // another row in the band painted again would show.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Red falls with the row and green with the column, so each pixel of the tile has a colour of
    // its own, and a tile shifted by one row or column already differs.
    QImage paper(23, 37, QImage::Format_RGB32);
    for (int y = 0; y < paper.height(); ++y)
        for (int x = 0; x < paper.width(); ++x)
            paper.setPixel(x, y, qRgb(255 - y, 250 - x, 235 + (x + y) % 20));
    ASSERT_TRUE(paper.save(folder.path() + QStringLiteral("/paper.png")));
    // Takes over the program folder and settings on construction and puts them back in its
    // destructor, so later tests find them unchanged even when an assertion leaves this one early.
    // It is declared after the temporary folder and therefore restores before that folder is
    // removed.
    struct TRestore {
        std::string Folder = ProgramFolder;
        std::unique_ptr<TConfigFile> Settings = std::move(SettingsFile);
        ~TRestore()
        {
            ProgramFolder = Folder;
            SettingsFile = std::move(Settings);
        }
    } restore;
    SettingsFile = std::make_unique<TConfigFile>("/nonexistent/paper.cfd", SettingsFileVersion);
    SettingsFile->SetBoolean(1310, true);
    SettingsFile->SetString(1311, "paper.png");
    // The paper setting holds a bare file name, so the program folder is pointed at the place
    // where the picture was saved, with the slash at its end that joins the two.
    ProgramFolder = folder.path().toStdString() + "/";

    Open(MakeFieldStyle(4, 4), {{"S", {"C"}}}, 40);
    for (double ratio : {1.0, 2.0}) {
        const QImage before = editor_->Grab(ratio);
        // The paper shows around the staves.
        const QRgb ground = before.pixel(before.width() / 2, before.height() - 60);
        EXPECT_NE(ground, qRgb(255, 255, 255)) << ratio;
        ASSERT_TRUE(editor_->OpenChordAt(BarTick(5)));
        // The chord differs between the two rounds because the second works on the song the first
        // has edited; typing E7 again would change nothing, and the last check would fail.
        Type(ratio == 1.0 ? "E7" : "A7");
        SheetOwner owner;
        TBandEditor fresh(nullptr, owner);
        owner.Editor = &fresh;
        fresh.SetSong(song_.get(), 0);
        fresh.SetBoundsAndZoom(0, 0, editor_->width(), editor_->height());
        const QImage edited = editor_->Grab(ratio);
        EXPECT_TRUE(edited == fresh.Grab(ratio)) << "ratio " << ratio;
        EXPECT_FALSE(edited == before) << "ratio " << ratio;
    }
}

} // namespace
