// The global-controller panel's lanes on real songs: the lane a setting
// chooses, the chord lane's shift and caption, the karaoke text following
// the play position and its line breaks set by keys (one undo step each,
// the view kept), tempo strokes and erases in the tempo lane, and the tempo
// fade from its button.
#include "globalctrlfixture.h"
#include "modaldriver.h"

#include "controls/buttons/speedbttn.h"
#include "sequencer/noteeditor/ctrlroll.h"
#include "sequencer/globalpanel/tempofade.h"
#include "controls/sliders/scrollcomponent.h"
#include "song/events/textcolls.h"
#include "song/maps/tempomap.h"
#include "foundation/codepage.h"

#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollBar>

namespace globalctrlpanel_tests {

// ---- Helpers without a window --------------------------------------------------------------

TEST(GlobalCtrlHelpers, ChordShiftLabelsNameTheShownStep)
{
    // The shift counts thirteen steps, 0 to 12, and its label repeats the six: shift 6 reads "6",
    // shift 7 reads "6+", and from 8 on the label is one less than the shift, so 8 reads "7" and
    // 12 reads "11".
    const std::pair<int, const char *> cases[] = {{0, "0"}, {6, "6"}, {7, "6+"}, {8, "7"}, {12, "11"}};
    for (const auto &[shift, label] : cases)
        EXPECT_EQ(ChordShiftLabel(shift), label) << shift;
}

TEST(GlobalCtrlHelpers, ALineBreakStandsBetweenThePreviousSyllableAndItsOwn)
{
    // The ticks are the syllables in list order, and index picks the one that the break goes in
    // front of.
    struct Case {
        const char *name;
        std::vector<int32_t> ticks;
        int index;
        int32_t expected;
    };
    // With the 96 passed below, a thirty-second is 12 ticks. A syllable at 100 gets its break at
    // 100 - 12 = 88. At 105, after one at 100, 93 would fall before that earlier syllable, so the
    // result is held at 100. For a syllable at 5 the subtraction would go below zero, and the
    // break lands one tick before it, at 4.
    const Case cases[] = {
        {"a thirty-second earlier", {0, 100}, 1, 88},
        {"not before the syllable before it", {100, 105}, 1, 100},
        {"before a syllable within the first thirty-second", {5}, 0, 4},
        {"at tick 0 nothing lies before", {0}, 0, 0},
        {"a syllable at the tick of the one before keeps that tick", {50, 50}, 1, 50},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TStrCounterColl list;
        for (int32_t tick : c.ticks)
            list.AddText(tick, 0, "la", false);
        EXPECT_EQ(LineBreakTick(list, c.index, 96), c.expected);
    }
}

TEST(GlobalCtrlHelpers, TheTempoRampEndsOnTheEndTempo)
{
    struct Case {
        const char *name;
        int32_t from, to, start, end, step;
        std::vector<std::pair<int32_t, int32_t>> expected;
    };
    // The number of steps is the tempo difference divided by the step size, rounded down, and the
    // range is split evenly over it. From 120 to 100 by 3 gives 20 / 3 = 6 steps of 1920 / 6 = 320
    // ticks; the last entry takes 100 itself instead of 120 - 18 = 102. The ramp is empty when no
    // whole step fits (4 / 5 = 0) or when a step would be shorter than a tick (3 ticks over 10
    // steps).
    const Case cases[] = {
        {"down in steps of 3",
         0, 1920, 120, 100, 3,
         {{0, 120}, {320, 117}, {640, 114}, {960, 111}, {1280, 108}, {1600, 105}, {1920, 100}}},
        {"up in steps of 5", 0, 400, 100, 120, 5, {{0, 100}, {100, 105}, {200, 110}, {300, 115}, {400, 120}}},
        {"equal tempos", 0, 1920, 100, 100, 1, {}},
        {"a step beyond the difference", 0, 1920, 100, 104, 5, {}},
        {"a range shorter than the steps", 0, 3, 100, 90, 1, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<int32_t, int32_t>> got;
        for (const TTempoRampEntry &entry : TempoRamp(c.from, c.to, c.start, c.end, c.step))
            got.emplace_back(entry.Tick, entry.Tempo);
        EXPECT_EQ(got, c.expected);
    }
}

// ---- The lanes -----------------------------------------------------------------------------

class GlobalCtrlPanel : public GlobalCtrlTest {};

TEST_F(GlobalCtrlPanel, TheStoredLaneChoosesWhatThePanelShows)
{
    OpenPanel(glMixer, "popsong.kar");
    ASSERT_FALSE(HasFatalFailure());
    struct Case {
        int setting, mode;
        bool mixer, tempo, text, grid;
    };
    // Setting 5 is past the last lane and has to fall back to glNone, so a stored number out of
    // range shows an empty panel instead of a wrong lane.
    const Case cases[] = {
        {0, glNone, false, false, false, false},    {1, glMixer, true, false, false, false},
        {2, glTempo, false, true, false, true},     {3, glKaraoke, false, false, true, false},
        {4, glChords, false, false, true, false},   {5, glNone, false, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.setting);
        panel->SelectLane(c.setting, false);
        EXPECT_EQ(panel->LaneMode(), c.mode);
        // The mixer and the tempo lane are told by their pointers, which must be null while
        // another lane shows. The text window and the grid button exist throughout, so for them
        // isVisibleTo is asked, which answers for the panel's layout even if the panel itself is
        // not on screen.
        EXPECT_EQ(panel->Mixer() != nullptr, c.mixer);
        EXPECT_EQ(panel->TempoLane() != nullptr, c.tempo);
        EXPECT_EQ(panel->TextWin->isVisibleTo(panel), c.text);
        EXPECT_EQ(panel->Func_GridBtn->isVisibleTo(panel), c.grid);
        EXPECT_EQ(panel->ShowsControllerLane(), c.tempo);
    }
    // The lane buttons store their lane for the next panel.
    QTest::mouseClick(panel->TempoBttn, Qt::LeftButton);
    // The loop ended on setting 5 with no lane, so both this stored value and the tempo lane below
    // come from the click.
    EXPECT_EQ(SeqIntSetting(sidGlobalCtrlLane), glTempo);
    EXPECT_NE(panel->TempoLane(), nullptr);
}

TEST_F(GlobalCtrlPanel, TheTextWindowsTakeTheirStoredFontsAndChosenColours)
{
    OpenPanel(glMixer, "popsong.kar");
    ASSERT_FALSE(HasFatalFailure());
    // A text window's font settings lie at consecutive ids after the font name: 1 is the size, 2
    // bold, 3 italic, 6 the text colour and 7 the background. Renumbering the ids between them
    // would break this arithmetic.
    const auto at = [](SettingId base, int offset) { return SettingId(int32_t(base) + offset); };
    SetSeqStringSetting(sidKaraokeWindowFont, "DejaVu Sans");
    SetSeqIntSetting(at(sidKaraokeWindowFont, 1), 72);
    SetSeqBoolSetting(at(sidKaraokeWindowFont, 2), true);
    SetSeqBoolSetting(at(sidKaraokeWindowFont, 3), true);
    // Chosen colours for the karaoke window; the chord window keeps black on
    // white, which leaves it in the desktop's colours.
    SetSeqIntSetting(at(sidKaraokeWindowFont, 6), 0x800000);   // blue, as stored
    SetSeqIntSetting(at(sidKaraokeWindowFont, 7), 0xE0E0E0);
    // The panel is already open on the mixer when the settings are written, so switching the lane
    // is what must read them.
    panel->SelectLane(glKaraoke, false);
    QFont font = panel->TextWin->font();
    EXPECT_EQ(font.family(), QStringLiteral("DejaVu Sans"));
    // The stored size is not in points: 72 comes out as 12 points.
    EXPECT_DOUBLE_EQ(font.pointSizeF(), 12.0);
    EXPECT_TRUE(font.bold());
    EXPECT_TRUE(font.italic());
    EXPECT_FALSE(font.underline());
    // Stored colours hold blue in the high byte and red in the low one, so 0x800000 becomes red 0,
    // green 0, blue 0x80. Reading it as RGB would give a dark red.
    EXPECT_EQ(panel->TextWin->palette().color(QPalette::Text), QColor(0, 0, 0x80));
    EXPECT_EQ(panel->TextWin->palette().color(QPalette::Base), QColor(0xE0, 0xE0, 0xE0));
    // One TextWin serves both text lanes, so the switch must replace the karaoke font and also
    // take back the karaoke colours. Comparing with the panel's own palette keeps the check
    // independent of the desktop's colours.
    panel->SelectLane(glChords, false);
    font = panel->TextWin->font();
    EXPECT_EQ(font.family(), ToQString(SeqStringSetting(sidChordFont)));
    EXPECT_EQ(font.pointSize(), 22);
    EXPECT_EQ(panel->TextWin->palette().color(QPalette::Base), panel->palette().color(QPalette::Base));
    EXPECT_EQ(panel->TextWin->palette().color(QPalette::Text), panel->palette().color(QPalette::Text));
}

TEST_F(GlobalCtrlPanel, TheChordShiftWrapsAndShowsInTheCaption)
{
    // Set before the panel opens, so that the caption it starts with shows a known shift.
    SetSeqIntSetting(sidChordShift, 0);
    OpenPanel(glChords, "popsong.kar");
    ASSERT_FALSE(HasFatalFailure());
    const std::string caption = panel->ChordsBttn->Caption();
    EXPECT_EQ(caption.substr(caption.size() - 2), " 0");
    // One step down from 0 wraps to 12, whose label is "11"; the step up from 12 wraps back to 0.
    QTest::mouseClick(panel->DownTransposeBttn, Qt::LeftButton);
    EXPECT_EQ(panel->ChordShift(), 12);
    EXPECT_EQ(SeqIntSetting(sidChordShift), 12);
    // The cut stays at the offset found for " 0", because only the label behind the lane's name
    // changes length.
    EXPECT_EQ(panel->ChordsBttn->Caption().substr(caption.size() - 2), " 11");
    QTest::mouseClick(panel->UpTransposeBttn, Qt::LeftButton);
    EXPECT_EQ(panel->ChordShift(), 0);
    // The shown chords move; the song's own stay.
    const std::string chords = SongState(*song);
    QTest::mouseClick(panel->UpTransposeBttn, Qt::LeftButton);
    QTest::mouseClick(panel->UpTransposeBttn, Qt::LeftButton);
    // Two steps up leave the shift at 2. Only the panel's display list may be transposed; a change
    // here would mean that looking at shifted chords edits the song.
    EXPECT_EQ(SongState(*song), chords);
    // A song without chords has no first entry to compare.
    if (song->ChordList.Count() > 0)
        EXPECT_NE(panel->DisplayChords().Entry(0)->GetText(), song->ChordList.Entry(0)->GetText());
}

TEST_F(GlobalCtrlPanel, TheKaraokeTextFollowsThePlayPosition)
{
    OpenPanel(glKaraoke, "popsong.kar");
    ASSERT_FALSE(HasFatalFailure());
    const TStrCounterColl &list = song->KaraokeList;
    ASSERT_GT(list.Count(), 10);
    // Positions holds the text position of each list entry under the entry's own index, which ties
    // a syllable in the song to a place in the window.
    const TTextMemoLayout layout = LayoutTextMemo(list, false);
    int checked = 0;
    for (int i = 0; i < list.Count() && checked < 5; ++i) {
        const TStrCounter &entry = *list.Entry(i);
        // Line breaks and empty entries have no text to select. An entry that shares its tick with
        // the next is passed over too, since the play position alone can't tell which of the two
        // is meant.
        if (entry.GetText().empty() || entry.GetText()[0] == '\r' || (i + 1 < list.Count() && list.Entry(i + 1)->Tick == entry.Tick))
            continue;
        tape->SetPlayPosition(entry.Tick, false);
        const QTextCursor cursor = panel->TextWin->textCursor();
        EXPECT_EQ(cursor.selectionStart(), layout.Positions[size_t(i)]) << entry.GetText();
        // Both sides are trimmed, so blanks at the ends of a syllable don't matter for the
        // comparison.
        EXPECT_EQ(cursor.selectedText().trimmed(), ToQString(entry.GetText()).trimmed());
        ++checked;
    }
    // Without this count the test would pass even if the loop had skipped every entry.
    EXPECT_EQ(checked, 5);
}

TEST_F(GlobalCtrlPanel, EnterAndBackspaceSetAndRemoveLineBreaksAsOneStepEach)
{
    OpenPanel(glKaraoke, "popsong.kar");
    ASSERT_FALSE(HasFatalFailure());
    QPlainTextEdit &memo = *panel->TextWin;
    const TStrCounterColl &list = song->KaraokeList;
    // A syllable in the middle of a line.
    int index = -1;
    // Both the syllable and the entry before it must be real text, so no break stands there yet.
    // Taking one from the second half of the list leaves text above it, and a view that jumps back
    // to the top would be noticed.
    for (int i = 1; i + 1 < list.Count() && index < 0; ++i)
        if (!list.Entry(i)->GetText().empty() && list.Entry(i)->GetText()[0] != '\r' &&
            !list.Entry(i - 1)->GetText().empty() && list.Entry(i - 1)->GetText()[0] != '\r' && i > list.Count() / 2)
            index = i;
    ASSERT_GT(index, 0);
    const int32_t tick = list.Entry(index)->Tick;
    const int count = list.Count();
    const TTextMemoLayout layout = LayoutTextMemo(list, false);
    memo.setFocus();
    memo.verticalScrollBar()->setValue(memo.verticalScrollBar()->maximum() / 2);
    const int scroll = memo.verticalScrollBar()->value();
    QTextCursor cursor = memo.textCursor();
    cursor.setPosition(layout.Positions[size_t(index)]);
    memo.setTextCursor(cursor);
    const int steps = UndoSteps();
    const std::string before = Saved();
    QTest::keyClick(&memo, Qt::Key_Return);
    ASSERT_EQ(list.Count(), count + 1);
    // The break takes over the syllable's index and pushes the syllable to index + 1, which the
    // caret position for Backspace relies on further down.
    EXPECT_EQ(list.Entry(index)->GetText(), "\r") << "the break stands before the syllable";
    // The break may share the syllable's tick but not come after it, as LineBreakTick allows when
    // the syllable before stands at that same tick.
    EXPECT_LT(list.Entry(index)->Tick, tick + 1);
    EXPECT_EQ(memo.verticalScrollBar()->value(), scroll) << "the view stays";
    ExpectOneStep(steps, before);
    // Backspace at the start of the new line takes the break out again.
    const std::string withBreak = Saved();
    // The new break has moved the text behind it, so the positions have to be worked out again;
    // the older layout would put the caret in the wrong place.
    const TTextMemoLayout broken = LayoutTextMemo(list, false);
    cursor.setPosition(broken.Positions[size_t(index) + 1]);
    memo.setTextCursor(cursor);
    QTest::keyClick(&memo, Qt::Key_Backspace);
    EXPECT_EQ(list.Count(), count);
    EXPECT_EQ(Saved(), before);
    // The step for Enter stays on the undo list, so Backspace counts from steps + 1, and undoing
    // it must lead back to the song with the break.
    ExpectOneStep(steps + 1, withBreak);
    // Backspace where no break stands before the caret, and Shift+Backspace, change nothing.
    const int now = UndoSteps();
    // The first layout holds again because the break is gone. One character past the syllable's
    // start, the caret has text before it instead of a break, and Backspace must not delete that
    // text.
    cursor.setPosition(layout.Positions[size_t(index)] + 1);
    memo.setTextCursor(cursor);
    QTest::keyClick(&memo, Qt::Key_Backspace);
    QTest::keyClick(&memo, Qt::Key_Backspace, Qt::ShiftModifier);
    EXPECT_EQ(UndoSteps(), now);
}

TEST_F(GlobalCtrlPanel, DeleteRemovesTheBreakAfterTheCaret)
{
    OpenPanel(glKaraoke, "popsong.kar");
    ASSERT_FALSE(HasFatalFailure());
    const TStrCounterColl &list = song->KaraokeList;
    int index = -1;
    // The search starts at 1, so the break found has an entry before it and the caret stands at
    // the end of a line.
    for (int i = 1; i < list.Count() && index < 0; ++i)
        if (list.Entry(i)->GetText() == "\r")
            index = i;
    ASSERT_GT(index, 0);
    const TTextMemoLayout layout = LayoutTextMemo(list, false);
    QTextCursor cursor = panel->TextWin->textCursor();
    cursor.setPosition(layout.Positions[size_t(index)]);
    panel->TextWin->setTextCursor(cursor);
    const int steps = UndoSteps();
    const std::string before = Saved();
    const int count = list.Count();
    QTest::keyClick(panel->TextWin, Qt::Key_Delete);
    EXPECT_EQ(list.Count(), count - 1);
    ExpectOneStep(steps, before);
}

TEST_F(GlobalCtrlPanel, TheWheelOverTheKaraokeTextScrollsItAndChangesNothing)
{
    OpenPanel(glKaraoke, "popsong.kar");
    ASSERT_FALSE(HasFatalFailure());
    // A text of nine lines, in a window too low for it.
    panel->TextWin->setFixedHeight(panel->TextWin->fontMetrics().lineSpacing() * 4);
    // Lets the new height reach the layout, so that the scroll bar's range is up to date before
    // its maximum is read.
    QApplication::processEvents();
    QScrollBar *bar = panel->TextWin->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << panel->TextWin->document()->blockCount() << " lines in "
                                 << panel->TextWin->viewport()->height() << " px; " << "the text is longer than its window";
    bar->setValue(0);
    const std::string before = Saved();
    const int steps = UndoSteps();
    const auto wheel = [&](int delta) {
        QWidget *viewport = panel->TextWin->viewport();
        const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
        // The last QPoint is the angle delta, where 120 is one notch of a usual wheel and a
        // negative value scrolls down. The pixel delta is left empty, as a plain mouse wheel
        // reports it.
        QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // The event goes to the viewport, since a scroll area gets its wheel input there.
        // sendEvent handles it before it returns, so the bar can be read at once and the event may
        // live on the stack.
        QApplication::sendEvent(viewport, &event);
    };
    wheel(-120);
    const int down = bar->value();
    EXPECT_GT(down, 0) << "a notch down scrolls the text down";
    wheel(120);
    EXPECT_LT(bar->value(), down);
    EXPECT_EQ(UndoSteps(), steps);
    EXPECT_EQ(Saved(), before);
}

// ---- The tempo lane ------------------------------------------------------------------------

class TempoLane : public GlobalCtrlTest {
protected:
    void SetUp() override
    {
        GlobalCtrlTest::SetUp();
        OpenPanel(glTempo);
        // A fatal assertion inside OpenPanel leaves only that function, so without this check the
        // next line could use a panel that was not opened.
        if (HasFatalFailure())
            return;
        lane = panel->TempoLane();
        ASSERT_NE(lane, nullptr);
        // RowOf works from this height, read once, so a test must not resize the lane. Tempo 0
        // lies on row h - 5 and tempo 240 on row 10; with h = 255, tempo 100 lies on row 250 - 100
        // = 150.
        h = lane->height();
    }
    // The lane's row of a tempo.
    int RowOf(int tempo) const { return h - 5 - int(tempo * (h - 15) / 240.0); }
    // Draws as a user does: press on the first point, move through the rest, release on the last.
    // The list must hold at least one point; with just one, it is a click without a move.
    void Stroke(const std::vector<QPoint> &points)
    {
        Press(*lane, points.front());
        for (size_t i = 1; i < points.size(); ++i)
            Move(*lane, points[i]);
        Release(*lane, points.back());
    }
    // Borrowed from the panel. TempoLane() is null while another lane shows, so a test that uses
    // this pointer has to stay in the tempo lane.
    TCtrlRoll *lane = nullptr;
    int h = 0;
};

TEST_F(TempoLane, AStrokeIsOneTempoStepAndItsUndoGivesTheSavedSong)
{
    const int steps = UndoSteps();
    const std::string before = Saved();
    Stroke({{40, RowOf(100)}, {60, RowOf(110)}, {80, RowOf(130)}, {100, RowOf(130)}});
    ExpectOneStep(steps, before);
    // Turns x = 80 into a tick the way the lane lays out time. The stroke stays at tempo 130 from
    // there to x = 100, and the tolerance of 1 covers the tempo being rounded to a whole pixel
    // row.
    const int32_t tick = lane->StartTickValue() + int32_t(std::nearbyint(80 * lane->TicksPerPixel));
    EXPECT_NEAR(song->TempoAt(tick), 130, 1);
}

TEST_F(TempoLane, AnEraseCoversTheSameRangeDrawnEitherWay)
{
    Stroke({{40, RowOf(100)}, {60, RowOf(140)}, {80, RowOf(90)}, {100, RowOf(150)}});
    const std::string drawn = Saved();
    std::vector<std::string> erased;
    for (bool leftToRight : {true, false}) {
        QTest::mouseClick(panel->Func_DelBtn, Qt::LeftButton);
        ASSERT_TRUE(lane->Erasing());
        const int steps = UndoSteps();
        // The eraser runs from x = 30 to 110, wider than the drawn 40 to 100, and keeps to one
        // row, so the two rounds differ only in direction.
        Stroke(leftToRight ? std::vector<QPoint>{{30, 20}, {70, 20}, {110, 20}}
                           : std::vector<QPoint>{{110, 20}, {70, 20}, {30, 20}});
        // Stops here if the erase made no step, because the undo below would then take back the
        // drawing itself.
        ASSERT_EQ(UndoSteps(), steps + 1);
        erased.push_back(Saved());
        // The second round needs the same drawn song to start from, or the two results could not
        // be compared.
        form->UndoRedo(true);
        EXPECT_EQ(Saved(), drawn);
    }
    EXPECT_EQ(erased[0], erased[1]);
    // Two erases that did nothing would also be equal, so the result must differ from the drawing
    // as well.
    EXPECT_NE(erased[0], drawn);
}

TEST_F(TempoLane, TheFadeNeedsARangeAndReplacesItByARamp)
{
    {
        TBoxAnswers answers({1});
        QTest::mouseClick(panel->Func_GridBtn, Qt::LeftButton);
        ASSERT_EQ(answers.Shown().size(), 1u) << "no range: the user hears why";
    }
    const int32_t from = song->TaktArtList.BarToTick(3), to = song->TaktArtList.BarToTick(5);
    tape->SetLocatorsFromSequencer(from, to);
    const int steps = UndoSteps();
    const std::string before = Saved();
    // Set up before the click, because the click does not return until the modal dialog has been
    // closed, and the driver's step is what fills it in and closes it.
    TModalDriver driver({[](QWidget &dialog) {
        auto *fade = qobject_cast<TTempoFunktDlg *>(&dialog);
        ASSERT_NE(fade, nullptr);
        fade->AnfangsTempoScroll->SetValue(120);
        fade->EndTempoScroll->SetValue(100);
        fade->PitchDeltaListBox->setCurrentRow(2);
        QTest::keyClick(fade, Qt::Key_Return);
    }});
    QTest::mouseClick(panel->Func_GridBtn, Qt::LeftButton);
    ASSERT_TRUE(driver.Done());
    EXPECT_EQ(song->TempoAt(from), 120);
    // Row 2 of the list means steps of 3, so 120 to 100 takes 20 / 3 = 6 steps, and the second
    // entry is 117. The end is checked at from + 6 * tickStep instead of at the range end, because
    // the division may leave a remainder.
    const int32_t tickStep = (to - from) / 6;
    EXPECT_EQ(song->TempoAt(from + tickStep), 117);
    EXPECT_EQ(song->TempoAt(from + 6 * tickStep), 100) << "the last entry carries the end tempo";
    ExpectOneStep(steps, before);
}

TEST_F(TempoLane, TheFadesLastEntryReplacesATempoStandingAtTheRangeEnd)
{
    // The fade ends on the tempo chosen for the range end, in its one step.
    const int32_t from = song->TaktArtList.BarToTick(3), to = song->TaktArtList.BarToTick(5);
    // With no remainder the sixth step falls exactly on the range end, where the other tempo
    // stands; otherwise the two would not meet.
    ASSERT_EQ((to - from) % 6, 0);
    // Added straight to the list before the undo steps are counted and the song is saved, so it
    // belongs to the state that undo must restore.
    song->GlobalCtrlColl.AddTempo(to, 140);
    ASSERT_EQ(song->TempoAt(to), 140);
    tape->SetLocatorsFromSequencer(from, to);
    const int steps = UndoSteps();
    const std::string before = Saved();
    TModalDriver driver({[](QWidget &dialog) {
        auto *fade = qobject_cast<TTempoFunktDlg *>(&dialog);
        ASSERT_NE(fade, nullptr);
        fade->AnfangsTempoScroll->SetValue(120);
        fade->EndTempoScroll->SetValue(100);
        fade->PitchDeltaListBox->setCurrentRow(2);
        QTest::keyClick(fade, Qt::Key_Return);
    }});
    QTest::mouseClick(panel->Func_GridBtn, Qt::LeftButton);
    ASSERT_TRUE(driver.Done());
    EXPECT_EQ(song->TempoAt(to), 100);
    ExpectOneStep(steps, before);
    form->UndoRedo(true);
    EXPECT_EQ(song->TempoAt(to), 140) << "undo gives the tempo back";
}

TEST_F(TempoLane, MarkedTempiAreScaledByTheirValueHandleAndMovedByTheirTimeHandleAsOneStepEach)
{
    Stroke({{40, RowOf(100)}, {70, RowOf(100)}, {100, RowOf(100)}});
    // Shift and a frame over the drawn tempi mark them.
    const auto frame = [&] {
        // Each event names the button that changed and then those still held, as Qt reports them:
        // a move changes none while the left one is down, and a release leaves none down.
        Mouse(*lane, QEvent::MouseButtonPress, {30, 20}, Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
        Mouse(*lane, QEvent::MouseMove, {110, 20}, Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier);
        Mouse(*lane, QEvent::MouseButtonRelease, {110, 20}, Qt::LeftButton, Qt::NoButton, Qt::ShiftModifier);
        return lane->LaneMarks();
    };
    // The lambda returns by value, so these marks are a snapshot that the later drags don't alter.
    const std::vector<TCtrlRoll::TLaneMark> marks = frame();
    ASSERT_FALSE(marks.empty());
    const TCtrlRoll::TLaneMark first = marks.front();
    // The reverse of the lane's pixel-to-tick conversion, giving the column where the first marked
    // tempo is drawn.
    const int x = int(std::lround((first.Tick - lane->StartTickValue()) / lane->TicksPerPixel));
    // The value handle dragged up: every marked tempo scaled alike.
    {
        const int steps = UndoSteps();
        const std::string before = Saved();
        Press(*lane, {x + 1, RowOf(first.Value) - 1});
        // Makes sure the press caught the value handle, found one pixel right of the mark and one
        // row above its value; a press that missed it would make the drag test something else.
        ASSERT_EQ(lane->DragMode, dmHover16);
        // Drags to one and a half times the value, in whole numbers: 100 goes to 150. The check
        // allows 2 either way, as the pointer moves in whole rows.
        Move(*lane, {x + 1, RowOf(first.Value * 3 / 2)});
        Release(*lane, {x + 1, RowOf(first.Value * 3 / 2)});
        EXPECT_NEAR(song->TempoAt(first.Tick), first.Value * 3 / 2, 2);
        ExpectOneStep(steps, before);
    }
    // The time handle dragged right: the marked tempi move later.
    {
        const std::vector<TCtrlRoll::TLaneMark> again = frame();
        ASSERT_FALSE(again.empty());
        const int steps = UndoSteps();
        const std::string before = Saved();
        // The value drag changed tempos but not their ticks, so x still fits. The time handle sits
        // on the row RefLine instead of at the value's height.
        Press(*lane, {x + 1, lane->RefLine});
        ASSERT_EQ(lane->DragMode, dmHover17);
        Move(*lane, {x + 41, lane->RefLine});
        Release(*lane, {x + 41, lane->RefLine});
        // Forty pixels later in ticks is where the scaled tempo should now stand, so the old place
        // and the new one must no longer read the same.
        EXPECT_NE(song->TempoAt(first.Tick), song->TempoAt(first.Tick + int32_t(40 * lane->TicksPerPixel)));
        ExpectOneStep(steps, before);
    }
}

}  // namespace globalctrlpanel_tests
