// Ctrl+X, Ctrl+C and Ctrl+V cut, copy and paste what is marked in each view,
// on a song opened through the main window, pressed on the real widgets;
// each cut and paste is one undo step, and no other command sits on those keys.
#include "shellfixture.h"

#include "document/markedlist.h"
#include "document/song.h"
#include "editing/events/noteclip.h"
#include "foundation/translate.h"
#include "layout/barranges.h"
#include "layout/scoredata.h"
#include "scoreeditor/commands/scorecommands.h"
#include "scoreeditor/forms/scoreeditorform.h"
#include "scoreeditor/forms/scoreform.h"
#include "scoreeditor/page/scoreeditor.h"
#include "shell/song/songscoreview.h"
#include "song/events/collections.h"
#include "song/events/midimsg.h"
#include "song/maps/timesigmap.h"
#include "editing/tape/arrangementedits.h"
#include "sequencer/arrangement/partroll.h"
#include "sequencer/arrangement/seqpalettes.h"
#include "sequencer/arrangement/sequenzerform.h"
#include "controls/buttons/textbttn.h"
#include "shell/song/songform.h"
#include "shell/song/tapeview.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/document/undostore.h"
#include "support/songtext.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QCursor>
#include <QTest>

namespace {

// Each track's parts as "track:start-end".
std::vector<std::string> PartPlaces(TTapeSong &song)
{
    // Tracks come in rising number and parts in list order, so comparing two of these lists also
    // checks that no part changed its index. A part on track 2 from 1920 to 3840 gives
    // "2:1920-3840".
    std::vector<std::string> places;
    // Track numbers start at 1. A track can have no part list at all: the null test stands in the
    // inner loop's condition, so such a track adds nothing.
    for (int t = 1; t <= TTapeSong::TrackCount; ++t)
        for (int i = 0; song.Track(t)->Parts && i < song.Track(t)->Parts->Count(); ++i) {
            const TPart &part = *song.Track(t)->Parts->Part(i);
            places.push_back(std::to_string(t) + ":" + std::to_string(part.PartStart) + "-" +
                             std::to_string(part.PartEnd));
        }
    return places;
}

// The call wants a part pointer as its argument; only the count it returns is used here.
int MarkedParts(TTapeSong &song)
{
    TPart *last = nullptr;
    return song.CountSelectedParts(last);
}

} // namespace

// SetUp opens the song; a test then picks its view, focuses a widget and sends keys through Key().
// Undo steps, song text and places read before and after tell what a key did.
class ClipKeys : public ShellTest {
protected:
    // A fatal failure here keeps the test body from running, so the tests may use song without a
    // null check.
    void SetUp() override
    {
        ShellTest::SetUp();
        song = OpenInWindow("bach_846.mid", "clip.tsn");
        ASSERT_NE(song, nullptr);
    }
    TSongForm &Form() { return *qobject_cast<TSongForm *>(window_->SongWindow()); }
    // Switches only when another view is shown, so repeated calls leave the tape view as it is.
    // The view is asked for again after the switch, since the widget tested before it was not the
    // tape view.
    TTapeView &Tape()
    {
        if (!dynamic_cast<TTapeView *>(Form().View()->Widget()))
            Form().SwitchView(2);
        return *dynamic_cast<TTapeView *>(Form().View()->Widget());
    }
    // Only the difference between two readings matters: one more entry after a key means one undo
    // step.
    int Steps() const { return song->UndoStore.UndoList().Count(); }
    // The key goes to whatever has the focus, so a test must focus its view first. Without an
    // active window Qt may report no focus widget, hence the activation before each key.
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QApplication::setActiveWindow(window_.get());
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }

    TTapeSong *song = nullptr;
};

TEST_F(ClipKeys, CtrlXInThePartViewCutsTheMarkedPartsAndCtrlVPastesThemWhileTheScissorsStillSplit)
{
    TSequenzerForm &arrangement = Tape().Arrangement();
    TPartRoll &parts = *arrangement.PartView;
    QApplication::setActiveWindow(window_.get());
    parts.setFocus(Qt::OtherFocusReason);
    // The first part of the first track with parts and the one below it.
    Key(Qt::Key_Home);
    // Kept because Shift+Down may move the current track; the paste below needs the upper track
    // again.
    const int firstTrack = parts.CurrentTrack;
    Key(Qt::Key_Down, Qt::ShiftModifier);
    ASSERT_EQ(MarkedParts(*song), 2);
    // The places check the paste, the whole text checks the undo: the text also catches changes
    // that leave all parts where they were.
    const std::vector<std::string> before = PartPlaces(*song);
    const std::string text = SongTextOf(*song);
    const int steps = Steps();

    // Has to exist before the first key whose boxes it is to record; with no answers listed, the
    // test expects no box to come up at all.
    TBoxAnswers boxes({});
    Key(Qt::Key_X, Qt::ControlModifier);
    EXPECT_TRUE(boxes.Shown().empty());
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_EQ(PartPlaces(*song).size(), before.size() - 2) << "cut, not split";
    EXPECT_GT(arrangement.ClipPartLength(), 0);

    // Pasted back at the first part's bar and track, both go back where they were.
    parts.CurrentTrack = firstTrack;
    // The paste takes its track from CurrentTrack, which is why that is set back just before.
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Steps(), steps + 2);
    EXPECT_EQ(PartPlaces(*song), before);
    // Two undos, one for the paste and one for the cut; the text then has to equal the one taken
    // before the cut.
    Form().UndoRedo(true);
    Form().UndoRedo(true);
    EXPECT_EQ(SongTextOf(*song), text);

    // The palette's scissors split the marked part at the play position.
    Key(Qt::Key_Home);
    const TPart &marked = *parts.CurrentPart;
    // The middle lies strictly inside the part: one from 1920 to 5760 is split at 3840.
    window_->LocatePlayer(*song, marked.PartStart + (marked.PartEnd - marked.PartStart) / 2);
    arrangement.ShowPartPalette(QCursor::pos());
    ASSERT_NE(arrangement.PartPalette(), nullptr);
    QTest::mouseClick(arrangement.PartPalette()->Button(ppbCut), Qt::LeftButton);
    EXPECT_TRUE(boxes.Shown().empty());
    // A split turns one part into two, so the count rises by one, where the cut above lowered it
    // by two.
    EXPECT_EQ(PartPlaces(*song).size(), before.size() + 1);
}

TEST_F(ClipKeys, ThePageEditorCutsCopiesAndPastesNotesAndItsEditMenuSaysSo)
{
    Form().SwitchView(3);
    TScoreEditorForm &form = *ScoreFormOf(Form().View())->EditorForm();
    form.SwitchEditorFromPalette(4);
    TScoreEditor &page = *form.PageEditor();
    QApplication::setActiveWindow(window_.get());
    page.setFocus(Qt::OtherFocusReason);
    // A note clicked: marked, its bar and staff the place a paste goes to
    // (a click beside its head marks the bar: then marked again).
    ASSERT_TRUE(MarkNoteNear(page, song->TaktArtList.BarToTick(5), 3, 0));
    ASSERT_FALSE(page.Marks().empty());
    // Worked out anew at each call, since every scroll moves the mark's place in the view.
    const auto markCentre = [&page] {
        const TMarkPlace &mark = page.Marks().front();
        return page.ViewPointOf(mark.Page, mark.Area.center().x(), mark.Area.center().y());
    };
    // Brings the mark to the middle of the view: with the mark at y 900 and a page 600 high, the
    // scroll grows by 600 and the mark ends at 300.
    page.SetScrollY(page.Strip().ScrollY + markCentre().y() - page.height() / 2);
    page.SetScrollX(page.Strip().ScrollX + markCentre().x() - page.width() / 2);
    QTest::mouseClick(&page, Qt::LeftButton, {}, markCentre());
    ASSERT_TRUE(page.Hit().Found());
    if (page.Selection().Count() == 0)
        ASSERT_TRUE(MarkNoteNear(page, song->TaktArtList.BarToTick(5), 3, 0));
    ASSERT_EQ(page.Selection().Count(), 1);
    const auto &marked = static_cast<const TMarkedNotenObj &>(*page.Selection().Marked(0));
    const int key = marked.Key;
    const int32_t track = page.Hit().Track;
    // The hit gives a bar of the score; it is turned into a bar of the song before the time
    // signature map can give its tick.
    const int32_t barStart = song->TaktArtList.BarToTick(page.Score()->FieldList->ScoreBarToSongBar(page.Hit().Bar));
    // True if a note of the marked key starts exactly at this song tick. Notes are stored relative
    // to their part, so tick 5000 in a part starting at 3840 is looked up as 1160; without a part
    // there the answer is false.
    const auto noteAt = [&](int32_t tick) {
        TPart *part = nullptr;
        if (!song->Track(track)->Parts->FindPartAtTick(tick, part))
            return false;
        const TMidiMsg *on = nullptr, *off = nullptr;
        int32_t onTick = 0, offTick = 0;
        return part->Notes->FindNoteStartingAt(tick - part->PartStart, key, on, off, onTick, offTick) && on;
    };
    // Copied before the cut removes the note. The three checks below keep the later ones
    // meaningful: a note already at the bar's start would look like a successful paste.
    const int32_t noteTick = marked.SourceTick;
    ASSERT_NE(noteTick, barStart) << "a note after its bar's start";
    ASSERT_TRUE(noteAt(noteTick));
    ASSERT_FALSE(noteAt(barStart));

    // The Edit menu names notes and acts on them.
    emit window_->Menu("BearbeitenMenu")->aboutToShow();
    const std::pair<const char *, int> captions[] = {{"CopyMenu", 15763}, {"DeleteCopyMenu", 15764},
                                                     {"InsertMenu", 15765}};
    for (const auto &[item, text] : captions)
        EXPECT_EQ(window_->CommandCaption(item), TranslateE(text)) << item;
    EXPECT_TRUE(window_->Action("CopyMenu")->isEnabled());
    EXPECT_TRUE(window_->Action("DeleteCopyMenu")->isEnabled());

    const std::string text = SongTextOf(*song);
    const int steps = Steps();
    TBoxAnswers boxes({});
    Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(SongTextOf(*song), text) << "a copy changes nothing";
    EXPECT_EQ(NoteClip().Count(), 1);
    Key(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_FALSE(noteAt(noteTick)) << "cut";
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Steps(), steps + 2);
    EXPECT_TRUE(noteAt(barStart)) << "pasted at the start of the clicked bar";
    EXPECT_TRUE(boxes.Shown().empty()) << "no bar dialog";
    Form().UndoRedo(true);
    Form().UndoRedo(true);
    EXPECT_EQ(SongTextOf(*song), text);

    // The line editor's items name bars.
    form.SwitchEditorFromPalette(6);
    // The captions are refreshed when the menu is about to show, so the signal is sent again after
    // the change of editor.
    emit window_->Menu("BearbeitenMenu")->aboutToShow();
    EXPECT_EQ(window_->CommandCaption("CopyMenu"), TranslateE(1104) + "...");
    EXPECT_EQ(window_->CommandCaption("InsertMenu"), TranslateE(1106) + "...");
}
