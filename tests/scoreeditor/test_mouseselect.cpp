// Selecting, dragging and writing texts with the mouse on real songs opened
// through the real readers: what a click, Ctrl, Shift, a double click and a
// rubber band mark; drags of chords, karaoke texts, lyrics and notes to
// another beat, key or staff, each one step that undo takes back byte for
// byte; the text tool and the in-place edit.
#include "mousefixture.h"

#include "document/markedlist.h"
#include "editing/undoapply.h"
#include "layout/barspacing.h"
#include "layout/noteitem.h"
#include "layout/pagelines.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "platform/canvas/recordingcanvas.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/document/undostore.h"
#include "song/events/collections.h"
#include "song/events/midimsg.h"
#include "song/events/textcolls.h"
#include "song/maps/timesigmap.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

namespace {

using mousetest::TSession;

// Where the engine drew the objects of a kind on the page: object and the
// smallest ink box of it (page units; a note's head), in drawing order.
std::vector<std::pair<const void *, QRect>> InkOf(TScoreEditor &e, int page, uint8_t kind)
{
    // The page is painted into a recording, so the boxes come from the drawing operations and
    // their tagged items, with no pixels to search.
    TRecording_Canvas canvas(TScoreEditorBase::LayoutDpi);
    e.Pages()->PaintPages(page, page, [&](int) -> TWOX_Canvas & { return canvas; }, [](int) {});
    std::vector<std::pair<const void *, QRect>> found;
    std::map<const void *, size_t> index;
    for (const TRecordedOperation &op : canvas.Operations()) {
        // Operations under two units wide or high are passed over; otherwise a thin line of an
        // object would win as its smallest box and a click on its centre could miss the body.
        if (op.Item.Kind != kind || !op.Item.Object || op.Box.Right - op.Box.Left < 2 || op.Box.Bottom - op.Box.Top < 2)
            continue;
        // The recorded right and bottom edges lie just outside the box, while QRect counts its
        // corner points as inside, hence the minus one.
        const QRect box(QPoint(op.Box.Left, op.Box.Top), QPoint(op.Box.Right - 1, op.Box.Bottom - 1));
        // The map holds each object's place in the list. Inserting a known object changes nothing
        // and gives back its old place, so the list keeps the order of first drawing while the box
        // can still shrink.
        const auto [at, added] = index.insert({op.Item.Object, found.size()});
        if (added)
            found.push_back({op.Item.Object, box});
        else if (box.width() * box.height() < found[at->second].second.width() * found[at->second].second.height())
            found[at->second].second = box;
    }
    return found;
}

// Counts sounding note-ons over tracks 1 to 64. A note-on with velocity 0 is a note-off in MIDI
// and is left out, and a track number without a track is skipped.
int NoteOnCount(TTapeSong &song)
{
    int n = 0;
    for (int t = 1; t <= 64; ++t)
        for (int p = 0; song.Track(t) && p < song.Track(t)->Parts->Count(); ++p) {
            const TMidiCounterColl &notes = *song.Track(t)->Parts->Part(p)->Notes;
            for (int i = 0; i < notes.Count(); ++i)
                for (int j = 0; j < notes.Counter(i)->Msgs.Count(); ++j)
                    n += notes.Counter(i)->Msgs.Msg(j)->EffectiveStatus() == 0x90 && notes.Counter(i)->Msgs.Msg(j)->Data2 > 0;
        }
    return n;
}

int MarkedOfKind(TScoreEditor &e, uint8_t kind)
{
    int n = 0;
    for (int i = 0; i < e.Selection().Count(); ++i)
        n += e.Selection().Marked(i)->Kind == kind;
    return n;
}

// A view point inside the ink of the object (its box's centre).
QPoint InkPoint(TScoreEditor &e, int page, const QRect &box)
{
    // View points depend on scroll position and zoom, so take one after the page has been shown,
    // and again after any later scroll.
    return e.ViewPointOf(page, box.center().x(), box.center().y());
}

TEST(MouseSelect, ClicksCtrlShiftDoubleClickAndBand)
{
    TSession s("popsong.kar");
    TScoreEditor &e = s.E();
    e.SetZoom(0.2);
    // Objects 1 and 2 of the drawing order serve as the two texts below.
    const auto texts = InkOf(e, 1, pkText);
    ASSERT_GE(texts.size(), 4u);
    mousetest::Show(e, 1, texts[1].second.center());
    // These points are worked out once and reused by all the steps, which therefore rely on the
    // view staying where it is.
    const QPoint a = InkPoint(e, 1, texts[1].second), b = InkPoint(e, 1, texts[2].second);
    // An empty place of the first staff's second bar, and a bar on the second page.
    const QPoint empty = e.ViewPointOf(1, mousetest::PagePoint(e, {1, 0, 0, 1, 0.5, -3}).x(),
                                       mousetest::PagePoint(e, {1, 0, 0, 1, 0.5, -3}).y());
    struct TStep {
        const char *Name;
        std::function<void()> Do;
        // The counts expected after the step. Steps build on one another and cannot be reordered:
        // the click marks a, Ctrl adds b (2), Ctrl on a takes it away (1), and the plain click on
        // b then finds it marked already.
        int Karaoke, Bars;
    };
    const TStep steps[] = {
        {"click on a karaoke text", [&] { QTest::mouseClick(&e, Qt::LeftButton, {}, a); }, 1, 0},
        {"Ctrl-click a second", [&] { QTest::mouseClick(&e, Qt::LeftButton, Qt::ControlModifier, b); }, 2, 0},
        {"Ctrl-click the first again", [&] { QTest::mouseClick(&e, Qt::LeftButton, Qt::ControlModifier, a); }, 1, 0},
        {"plain click on the marked one keeps it", [&] { QTest::mouseClick(&e, Qt::LeftButton, {}, b); }, 1, 0},
        {"click beside the objects selects the bar", [&] { QTest::mouseClick(&e, Qt::LeftButton, {}, empty); }, 0, 1},
        {"click inside the range keeps it", [&] { QTest::mouseClick(&e, Qt::LeftButton, {}, empty); }, 0, 1},
        {"double click there: the bars of the system", [&] {
             QTest::mouseDClick(&e, Qt::LeftButton, {}, empty);
         }, 0, 1},
        {"a band around both texts", [&] {
             // The margin of 30 page units on every side makes the band enclose both ink boxes
             // whole, even after rounding to view pixels.
             const QRect both = texts[1].second.united(texts[2].second).adjusted(-30, -30, 30, 30);
             mousetest::Drag(e, e.ViewPointOf(1, both.left(), both.top()), e.ViewPointOf(1, both.right(), both.bottom()));
         }, 2, 0},
    };
    for (const TStep &step : steps) {
        step.Do();
        EXPECT_EQ(MarkedOfKind(e, mkKaraoke), step.Karaoke) << step.Name;
        EXPECT_EQ(e.BarSelection().BarCount(), step.Bars) << step.Name;
        // The marks laid over the page and the selection behind them must agree in number after
        // every step, also when bars are selected and both are empty.
        EXPECT_EQ(int(e.Marks().size()), e.Selection().Count()) << step.Name;
    }
    // Selecting is no edit, so none of these gestures may leave an undo step.
    EXPECT_EQ(s.Song->UndoStore.UndoList().Count(), 0);

    // Shift-click on the second page extends the bars over the page turn.
    QTest::mouseClick(&e, Qt::LeftButton, {}, empty);
    // The band left no bar selected, so the click just before sets the bar from which Shift
    // extends.
    const int32_t first = e.BarSelectionRange().First;
    // Showing this spot moves the view to the second page, so the earlier view points no longer
    // hold from here on.
    const QPoint late = mousetest::ShowSpot(e, mousetest::SpotOfStaff(e, 0, 1, 2, 2));
    int page = 0;
    int32_t x = 0, y = 0;
    ASSERT_TRUE(e.PageAtPoint(late, page, x, y));
    // Locating the staff fills in the hit, from which the bar number is read; the page number
    // checked below proves that the spot lies over the page turn.
    ASSERT_TRUE(e.LocateStaffAt(page, x, y));
    const int32_t lateBar = e.Hit().Bar;
    QTest::mouseClick(&e, Qt::LeftButton, Qt::ShiftModifier, late);
    EXPECT_EQ(page, 2);
    EXPECT_EQ(e.BarSelectionRange().First, first);
    // The hit numbers bars one higher than the selection range does. With first at 1 and a hit bar
    // of 40, the range ends at 39 and holds 39 bars, which is 40 - 1.
    EXPECT_EQ(e.BarSelectionRange().Last, lateBar - 1);
    EXPECT_EQ(e.BarSelection().BarCount(), lateBar - first);
}

// The chord symbol placed by the text tool, saved, then dragged two beats on.
TEST(MouseSelect, AChordPlacedThenDraggedTwoBeats)
{
    TSession s("popsong.kar");
    TScoreEditor &e = s.E();
    // Ticks of a quarter note at this song's resolution; two of them are the two beats of the
    // drag.
    const int32_t q = s.Song->ppQTickerRes;
    e.SetTextTool(8, 0);
    e.SetTextSyllable("Am7");
    const QPoint at = mousetest::ShowSpot(e, {1, 0, 0, 2, 0.05, 2});
    // Taken before the click, as the undo check compares the song against this text.
    std::string saved = s.Text();
    QTest::mouseClick(&e, Qt::LeftButton, {}, at);
    ASSERT_EQ(s.Song->ChordList.Count(), 1);
    // The tick is read back from the song because placing may snap it; the drag is measured from
    // here.
    const int32_t placed = s.Song->ChordList.Entry(0)->Tick;
    EXPECT_EQ(s.Song->ChordList.Entry(0)->GetText(), "Am7");
    EXPECT_TRUE(mousetest::OneStepUndone(*s.Song, saved, "chord placed"));

    // Saved: selected, then dragged by two beats.
    saved = s.Text();
    // Without clearing, the step that placed the chord would be counted together with the drag's.
    s.Song->UndoStore.Clear();
    e.SetWorkMode(swm_SelectMode);
    const auto chords = InkOf(e, 1, pkChordSymbol);
    // The song had no chord symbol of its own, so the one drawn must be the one placed.
    ASSERT_EQ(chords.size(), 1u);
    const QPoint chord = InkPoint(e, 1, chords[0].second);
    QTest::mouseClick(&e, Qt::LeftButton, {}, chord);
    ASSERT_EQ(MarkedOfKind(e, mkChordText), 1);
    // The bar the chord was placed in; its own spacing turns ticks into horizontal positions.
    TBarInfoObject &bar = *e.Pages()->Line(1, 0).Bars->Bar(2);
    // Positions in a bar are in note-size units: times the note size they become page units, times
    // the zoom view pixels.
    const double perUnit = e.Zoom() * e.Pages()->NoteSize();
    // The difference of two positions cancels the bar's left edge. Note spacing is not even, so
    // the distance is looked up for these two ticks and not scaled from a beat width.
    const int dx = int((bar.TickToX(placed + 2 * q, false) - bar.TickToX(placed, false)) * perUnit);
    mousetest::Drag(e, chord, chord + QPoint(dx, 0));
    // Still one entry: the drag moves the chord and leaves no copy behind.
    ASSERT_EQ(s.Song->ChordList.Count(), 1);
    EXPECT_EQ(s.Song->ChordList.Entry(0)->Tick, placed + 2 * q);
    EXPECT_TRUE(mousetest::OneStepUndone(*s.Song, saved, "chord dragged"));
}

TEST(MouseSelect, DragsOfTextsAndNotesAreOneStep)
{
    TSession s("popsong.kar");
    TScoreEditor &e = s.E();
    e.SetZoom(0.3);
    // A chord of three notes on one staff.
    std::map<std::pair<int32_t, int32_t>, std::vector<QRect>> byTick;
    // Groups note heads by tick and by a band 400 page units high, which keeps staves apart:
    // centres at 810 and 1190 share band 2, one at 1210 falls into band 3. A chord is found if its
    // heads share a band.
    for (const auto &[object, box] : InkOf(e, 1, pkNote)) {
        const auto *note = static_cast<const TNoteItem *>(object);
        byTick[{box.center().y() / 400, note->Tick}].push_back(box);
    }
    // The map is sorted by band, then tick, so this takes the earliest three-note chord in the
    // highest band that has one.
    std::vector<QRect> chord;
    for (const auto &[key, boxes] : byTick)
        if (boxes.size() == 3 && chord.empty())
            chord = boxes;
    ASSERT_EQ(chord.size(), 3u) << "no three-note chord on page 1";
    const auto texts = InkOf(e, 1, pkText);
    ASSERT_GE(texts.size(), 2u);

    struct TDrag {
        const char *Name;
        std::function<bool()> Do;   // false: refused, nothing may change
        // Note-ons the song must have gained after the gesture; zero also for a move.
        int MoreNotes = 0;
    };
    // The plain click replaces any earlier marking with the first note, and Ctrl adds the other
    // two. The ink boxes stay usable between drags because every change is undone and laid out
    // again.
    const auto markChord = [&] {
        mousetest::Show(e, 1, chord[0].center());
        QTest::mouseClick(&e, Qt::LeftButton, {}, InkPoint(e, 1, chord[0]));
        QTest::mouseClick(&e, Qt::LeftButton, Qt::ControlModifier, InkPoint(e, 1, chord[1]));
        QTest::mouseClick(&e, Qt::LeftButton, Qt::ControlModifier, InkPoint(e, 1, chord[2]));
        return MarkedOfKind(e, mkNote) == 3;
    };
    // Three steps: from wherever on the note the drag starts, the chord's
    // notes land on none of its own (up a third, its B would land on its D).
    const int fourth = int(std::lround(30 * e.Pages()->NoteSize() * e.Zoom()));
    const TDrag drags[] = {
        {"three notes up a fourth", [&] {
             if (!markChord()) {
                 // ASSERT macros return void and cannot stand in a lambda that returns bool, so
                 // the failure is added by hand.
                 ADD_FAILURE() << "the chord's notes were not marked";
                 return false;
             }
             const QPoint from = InkPoint(e, 1, chord[0]);
             // View y grows downwards, so raising the notes means subtracting.
             mousetest::Drag(e, from, from - QPoint(0, fourth));
             return true;
         }},
        {"three notes copied up a fourth with Ctrl", [&] {
             if (!markChord()) {
                 ADD_FAILURE() << "the chord's notes were not marked";
                 return false;
             }
             const QPoint from = InkPoint(e, 1, chord[0]);
             // Ctrl held through the drag leaves the three originals in place, which is why three
             // more note-ons are expected.
             mousetest::Drag(e, from, from - QPoint(0, fourth), Qt::ControlModifier);
             return true;
         }, 3},
        {"a karaoke syllable a beat on", [&] {
             mousetest::Show(e, 1, texts[1].second.center());
             const QPoint from = InkPoint(e, 1, texts[1].second);
             QTest::mouseClick(&e, Qt::LeftButton, {}, from);
             // Sixty view pixels are 200 page units at zoom 0.3. The check is that one step was
             // recorded, not which tick the syllable landed on.
             mousetest::Drag(e, from, from + QPoint(60, 0));
             return true;
         }},
        {"dropped where it was: nothing", [&] {
             mousetest::Show(e, 1, texts[1].second.center());
             const QPoint from = InkPoint(e, 1, texts[1].second);
             QTest::mouseClick(&e, Qt::LeftButton, {}, from);
             mousetest::Drag(e, from, from + QPoint(0, 1));
             return false;
         }},
        {"dropped beside every page: nothing", [&] {
             mousetest::Show(e, 1, texts[1].second.center());
             const QPoint from = InkPoint(e, 1, texts[1].second);
             QTest::mouseClick(&e, Qt::LeftButton, {}, from);
             // Far to the left of the view at the same height, where no page can take the drop.
             mousetest::Drag(e, from, QPoint(-4000, from.y()));
             return false;
         }},
    };
    for (const TDrag &d : drags) {
        const std::string saved = s.Text();
        s.Song->UndoStore.Clear();
        const int notes = NoteOnCount(*s.Song);
        const bool changes = d.Do();
        // Checked for refused drags as well, and before the undo check plays the step back.
        EXPECT_EQ(NoteOnCount(*s.Song), notes + d.MoreNotes) << d.Name;
        if (changes) {
            EXPECT_TRUE(mousetest::OneStepUndone(*s.Song, saved, d.Name));
            // Back to the saved song for the next drag.
            if (s.Song->UndoStore.CanUndo())
                ApplyUndoRecord(*s.Song->UndoStore.PopUndo(), *s.Song, *s.Song, true, {});
            // The undo check leaves the step applied, so it was taken back here; the layout must
            // then be rebuilt, or the next clicks would meet the notes where the drag had put
            // them.
            e.Relayout();
        } else {
            EXPECT_EQ(s.Song->UndoStore.UndoList().Count(), 0) << d.Name;
            EXPECT_TRUE(s.Text() == saved) << d.Name;
        }
        e.SetWorkMode(swm_SelectMode);
    }
}

TEST(MouseSelect, ALyricToAnotherStaffAndTheInPlaceEdit)
{
    TSession s("popsong.kar");
    TScoreEditor &e = s.E();
    // A lyric placed on the first staff, whose verses are shown (the staff's
    // own setting, set beforehand: placing records no staff flags).
    s.E().Score()->PrintSection->PrintTrackList->Track(0)->Strophen = true;
    // The flag was set directly on the track, so the page shows it after a new layout.
    e.Relayout();
    e.SetTextTool(2, 0);
    e.SetTextSyllable("la");
    const QPoint at = mousetest::ShowSpot(e, {1, 0, 0, 2, 0.05, 2});
    QTest::mouseClick(&e, Qt::LeftButton, {}, at);
    ASSERT_EQ(s.Song->UndoStore.UndoList().Count(), 1);
    // Placing the lyric was a step of its own and must not count towards the drag.
    s.Song->UndoStore.Clear();
    e.SetWorkMode(swm_SelectMode);
    const auto lyrics = InkOf(e, 1, pkLyricSyllable);
    // Exactly one syllable drawn: the song brings no lyrics that could be mistaken for it.
    ASSERT_EQ(lyrics.size(), 1u);
    // Dragged down onto the second staff.
    std::string saved = s.Text();
    const QPoint from = InkPoint(e, 1, lyrics[0].second);
    const QPoint to = e.ViewPointOf(1, mousetest::PagePoint(e, {1, 0, 1, 2, 0.05, 2}).x(),
                                    mousetest::PagePoint(e, {1, 0, 1, 2, 0.05, 2}).y());
    QTest::mouseClick(&e, Qt::LeftButton, {}, from);
    // Just the height comes from the target spot. Keeping the x leaves the time alone, so the
    // staff is what changes.
    mousetest::Drag(e, from, QPoint(from.x(), to.y()));
    EXPECT_TRUE(mousetest::OneStepUndone(*s.Song, saved, "lyric to the second staff"));

    // The in-place edit of a karaoke text: Escape, a change, emptied.
    s.Song->UndoStore.Clear();
    // The check above undid and redid the drag, so the page is laid out anew before ink boxes are
    // read.
    e.Relayout();
    const auto texts = InkOf(e, 1, pkText);
    ASSERT_GE(texts.size(), 2u);
    mousetest::Show(e, 1, texts[1].second.center());
    // One point serves all four edits, since each change is undone and laid out again before the
    // next.
    const QPoint text = InkPoint(e, 1, texts[1].second);
    struct TEdit {
        const char *Name;
        const char *Typed;   // nullptr: Escape
        bool Changes;
    };
    // Typed is empty for two cases: "unchanged" leaves the box as it opened, while "emptied" is
    // recognised by its name and cleared. Renaming that entry would turn it into a second
    // unchanged case.
    const TEdit edits[] = {{"Escape", nullptr, false}, {"typed", "Hey", true}, {"unchanged", "", false},
                           {"emptied", "", true}};
    for (const TEdit &edit : edits) {
        saved = s.Text();
        s.Song->UndoStore.Clear();
        // The single click marks the text, then the double click opens the edit on it.
        QTest::mouseClick(&e, Qt::LeftButton, {}, text);
        QTest::mouseDClick(&e, Qt::LeftButton, {}, text);
        ASSERT_TRUE(e.InplaceEditVisible()) << edit.Name;
        // Fetched after the box is known to be open; keys go to this widget and not to the editor.
        QLineEdit &box = *e.InplaceEdit();
        if (!edit.Typed) {
            QTest::keyClick(&box, Qt::Key_Escape);
        } else {
            if (std::string(edit.Name) == "emptied")
                box.clear();
            else if (*edit.Typed)
                box.setText(edit.Typed);
            // Return also closes an untouched box, and that must record no step.
            QTest::keyClick(&box, Qt::Key_Return);
        }
        EXPECT_FALSE(e.InplaceEditVisible()) << edit.Name;
        if (edit.Changes)
            EXPECT_TRUE(mousetest::OneStepUndone(*s.Song, saved, edit.Name));
        else
            EXPECT_TRUE(s.Text() == saved && s.Song->UndoStore.UndoList().Count() == 0) << edit.Name;
        if (edit.Changes) {
            // Puts the original text back, so the next edit opens on the same words at the same
            // place.
            ApplyUndoRecord(*s.Song->UndoStore.PopUndo(), *s.Song, *s.Song, true, {});
            e.Relayout();
        }
    }
}

}  // namespace
