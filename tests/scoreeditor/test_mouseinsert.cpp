// Notes entered with the mouse on real songs: the key a staff position
// stands for (clefs, key signatures, transposition, octave lines, grand
// staves, drum maps) and the time (grid, bar ends, the edges of neighbouring
// notes), at two resolutions; a click is one step, a press that leaves the
// staff enters nothing.
#include "mousefixture.h"

#include "document/markedlist.h"

#include "editing/undoapply.h"
#include "layout/barspacing.h"
#include "layout/pagelines.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "notation/harmonicalayout.h"
#include "notation/notemap.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/document/undostore.h"
#include "song/events/attributekinds.h"
#include "song/events/attributes.h"
#include "song/events/collections.h"
#include "song/events/graficcollection.h"
#include "song/events/graficcounter.h"
#include "song/maps/keysigmap.h"
#include "song/maps/timesigmap.h"

#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

using mousetest::TSession;
using mousetest::TStaffSpot;

TPrintTrackObject &StaffTrack(TScoreEditor &e, const TStaffSpot &spot)
{
    return *e.Pages()->Line(spot.Page, spot.Line).Staff(spot.Staff)->PrintTrack;
}

// The length of the note at the song tick of the key on the hit's track; -1 when none.
int32_t SongNoteLength(TTapeSong &song, int32_t track, int32_t tick, int key)
{
    TPart *part = nullptr;
    if (!song.Track(track)->Parts->FindPartAtTick(tick, part))
        return -1;
    const TMidiMsg *on = nullptr, *off = nullptr;
    int32_t onTick = 0, offTick = 0;
    part->Notes->FindNoteStartingAt(tick - part->PartStart, key, on, off, onTick, offTick);
    return on && off ? offTick - onTick : -1;
}

bool SongHasNote(TTapeSong &song, int32_t track, int32_t tick, int key)
{
    return SongNoteLength(song, track, tick, key) >= 0;
}

struct TPitchCase {
    const char *Name;
    const char *Song;
    int PrintTrack;
    double Steps;
    int Key;   // -1: no note there
    std::function<void(TSession &, const TStaffSpot &)> Setup;
};

TEST(MouseInsert, ThePositionGivesTheKey)
{
    const auto key = [](uint8_t k) {
        return [k](TSession &s, const TStaffSpot &) { s.Song->TuneList.SetFirstKey(k); };
    };
    const TPitchCase cases[] = {
        {"treble top line in C", "bach_846.mid", 0, 0, 77, key(0)},
        {"treble top line in E", "bach_846.mid", 0, 0, 78, key(5)},
        {"treble middle line in A flat", "bach_846.mid", 0, 4, 70, key(10)},
        {"treble above the staff in A flat", "bach_846.mid", 0, -2, 80, key(10)},
        {"bass below its bottom line", "bach_846.mid", 1, 9, 41, key(0)},
        {"bass below its bottom line, transposed by an octave", "bach_846.mid", 1, 9, 29,
         [](TSession &s, const TStaffSpot &spot) {
             s.Song->TuneList.SetFirstKey(0);
             StaffTrack(s.E(), spot).Transpose = 12;
         }},
        {"under an octave line", "bach_846.mid", 0, 0, 89,
         [](TSession &s, const TStaffSpot &spot) {
             s.Song->TuneList.SetFirstKey(0);
             const TBarInfoObject &bar = *s.E().Pages()->Line(spot.Page, spot.Line).Bars->Bar(spot.Bar);
             StaffTrack(s.E(), spot).TrackGraficList->AddSymbol(bar.StartTick, -40, 43, 186, bar.Length, 0, 0, 0, nullptr);
         }},
        {"drum staff with a map entry", "bach_846.mid", 0, 3, 38,
         [](TSession &s, const TStaffSpot &spot) {
             auto map = std::make_unique<TNotenMap>();
             map->Kind = nmkDrum;
             map->Values->Add(std::make_unique<TMapValue>(38, 72, 0, "Snare", 0, 0, 0));
             map->BuildKeyTable();
             StaffTrack(s.E(), spot).NoteMap = std::move(map);
             StaffTrack(s.E(), spot).KeyType = 8;
         }},
        {"drum staff without a map entry there", "bach_846.mid", 0, 0, -1,
         [](TSession &s, const TStaffSpot &spot) {
             auto map = std::make_unique<TNotenMap>();
             map->Kind = nmkDrum;
             map->Values->Add(std::make_unique<TMapValue>(38, 72, 0, "Snare", 0, 0, 0));
             map->BuildKeyTable();
             StaffTrack(s.E(), spot).NoteMap = std::move(map);
             StaffTrack(s.E(), spot).KeyType = 8;
         }},
        {"drum staff without a map", "bach_846.mid", 0, 3, -1,
         [](TSession &s, const TStaffSpot &spot) { StaffTrack(s.E(), spot).KeyType = 8; }},
    };
    for (const TPitchCase &c : cases) {
        TSession s(c.Song);
        const TStaffSpot spot = mousetest::SpotOfStaff(s.E(), c.PrintTrack, 1, c.Steps);
        if (c.Setup)
            c.Setup(s, spot);
        const QPoint at = mousetest::PagePoint(s.E(), spot);
        int32_t tick = 0;
        int key = -1;
        const bool found = s.E().NoteAtPoint(spot.Page, at.x(), at.y(), false, tick, key);
        EXPECT_EQ(found ? key : -1, c.Key) << c.Name;
    }
}

// On an accordion staff a position is a button: the written natural note in
// the row its step gives, in the bellows' direction. The note entered there
// is written back on the same place by the staff's own lookup.
TEST(MouseInsert, AccordionStaffPositionsAreButtons)
{
    TSession s("bach_846.mid");
    TScoreEditor &e = s.E();
    const TStaffSpot top = mousetest::SpotOfStaff(e, 0, 1, 0);
    TPrintTrackObject &staff = StaffTrack(e, top);
    staff.KeyType = 12;
    // A club layout of three treble rows.
    const std::vector<std::string> lines = {
        "  Name='G-C-F'", "  nDiskantRow=3",
        "  Druck=0,0,47,50,55,59,62,67,71,74,79,83,86,0,0,0", "  Zug=0,0,50,54,57,60,64,66,69,72,76,78,81,0,0,0",
        "  Druck=0,0,52,55,60,64,67,72,76,79,84,88,0,0,0,0", "  Zug=0,0,55,59,62,65,69,71,74,77,81,83,0,0,0,0",
        "  Druck=0,0,57,60,65,69,72,77,81,84,89,0,0,0,0,0", "  Zug=0,0,60,64,67,70,74,76,79,82,86,0,0,0,0,0",
        "</HarmonicaLayout>",
    };
    staff.HarmonicaLayout = std::make_unique<THarmonicaLayout>();
    size_t index = 0;
    staff.HarmonicaLayout->ReadText(lines, index, "</HarmonicaLayout>");
    e.Relayout();
    const THarmonicaLayout &layout = *staff.HarmonicaLayout;
    // Steps below the top line (F of the written octave) and their natural notes.
    constexpr int Naturals[] = {77, 76, 74, 72, 71, 69, 67, 65, 64};
    int found = 0;
    for (const bool push : {true, false}) {
        if (e.BellowsChange() != push)
            e.SetBellowsTool(push ? 1 : 2);
        ASSERT_EQ(e.BellowsChange(), push);
        for (int step = 0; step < 9; ++step) {
            SCOPED_TRACE(std::to_string(step) + (push ? " push" : " pull"));
            TStaffSpot spot = top;
            spot.Steps = step;
            const QPoint at = mousetest::PagePoint(e, spot);
            int32_t tick = 0;
            int key = -1;
            if (!e.NoteAtPoint(spot.Page, at.x(), at.y(), false, tick, key))
                continue;
            ++found;
            int row = e.NoteInfo().Tab, marking = 0;
            bool written = push;
            EXPECT_EQ(layout.PitchToButton(key, row, marking, written), Naturals[step]);
            EXPECT_EQ(written, push);
        }
    }
    EXPECT_GE(found, 12);
    // A click enters the button's pitch with its row and bellows direction: one step.
    e.SelectTool(8, false);
    const std::string saved = s.Text();
    s.Song->UndoStore.Clear();
    int32_t tick = 0;
    int key = -1, track = 0;
    // The first position down from the top line whose button is not sounding there.
    for (int step = 0; step < 9 && s.Song->UndoStore.UndoList().Count() == 0; ++step) {
        TStaffSpot spot = top;
        spot.Steps = step;
        const QPoint at = mousetest::Show(e, top.Page, mousetest::PagePoint(e, spot));
        int32_t x = 0, y = 0;
        int page = 0;
        ASSERT_TRUE(e.PageAtPoint(at, page, x, y));
        if (!e.NoteAtPoint(page, x, y, false, tick, key))
            continue;
        track = e.Hit().Track;
        EXPECT_TRUE(e.EnteredNoteAttributes(e.Hit()) != nullptr);
        // Shift held: no neighbour snap.
        QTest::mouseClick(&e, Qt::LeftButton, Qt::ShiftModifier, at);
    }
    ASSERT_TRUE(SongHasNote(*s.Song, track, tick, key)) << key << " at " << tick;
    TPart *part = nullptr;
    ASSERT_TRUE(s.Song->Track(track)->Parts->FindPartAtTick(tick, part));
    const TMidiMsg *on = nullptr, *off = nullptr;
    int32_t onTick = 0, offTick = 0;
    part->Notes->FindNoteStartingAt(tick - part->PartStart, key, on, off, onTick, offTick);
    ASSERT_NE(on, nullptr);
    ASSERT_TRUE(on->Attributes);
    const auto *attribute =
        dynamic_cast<const TNotenAttribut *>(on->Attributes->GetAttribut(0, true, akNoten));
    ASSERT_NE(attribute, nullptr);
    EXPECT_EQ(attribute->ChgPress, e.BellowsChange());
    EXPECT_EQ(attribute->GetTab(), e.NoteInfo().Tab);
    EXPECT_TRUE(mousetest::OneStepUndone(*s.Song, saved, "accordion note"));
}

TEST(MouseInsert, GrandStaffHalvesAndTheMiddleKeepingItsHalf)
{
    TSession s("bach_846.mid");
    s.Song->TuneList.SetFirstKey(0);
    TStaffSpot spot{1, 0, 0, 1, 0.5, 0};
    StaffTrack(s.E(), spot).KeyType = 1;
    s.E().Relayout();
    const TPageLineTrackObject &staff = *s.E().Pages()->Line(1, 0).Staff(0);
    const double lower = staff.ySec / 10.0;   // steps from the top line to the lower staff
    ASSERT_GT(lower, 9);
    struct TStep {
        double Steps;
        int Key;
    };
    // Upper top line, a step above the lower staff (the upper half kept: E3
    // read from the treble), the lower top line, the same middle point again
    // (now the lower half kept: B3 read from the bass).
    const TStep steps[] = {{0, 77}, {lower - 1, 52}, {lower, 57}, {lower - 1, 59}};
    int32_t tick = 0;
    int key = -1;
    for (const TStep &step : steps) {
        spot.Steps = step.Steps;
        const QPoint at = mousetest::PagePoint(s.E(), spot);
        ASSERT_TRUE(s.E().NoteAtPoint(1, at.x(), at.y(), false, tick, key));
        EXPECT_EQ(key, step.Key) << step.Steps;
    }
}

TEST(MouseInsert, TheTimeFollowsGridBarEndsAndNeighbours)
{
    for (const int resolution : {96, 960}) {
        TSession s("bach_846.mid", resolution);
        TScoreEditor &e = s.E();
        e.SelectTool(11, false);   // sixteenths
        const int32_t sixteenth = resolution / 4;
        TStaffSpot spot{1, 0, 0, 1, 0.999, 0};
        TBarInfoObject &bar = *e.Pages()->Line(1, 0).Bars->Bar(1);
        // At the bar's very end: one grid step before it.
        QPoint at = mousetest::PagePoint(e, spot);
        int32_t tick = 0;
        int key = 0;
        ASSERT_TRUE(e.NoteAtPoint(1, at.x(), at.y(), false, tick, key)) << resolution;
        EXPECT_EQ(tick, bar.EndTick() - sixteenth) << resolution;
        // Just after a note's end the neighbour snap lands on that end.
        TPart *part = nullptr;
        ASSERT_TRUE(s.Song->Track(e.Hit().Track)->Parts->FindPartAtTick(bar.StartTick, part));
        int32_t end = -1;
        for (int i = 0; i < part->Notes->Count() && end < 0; ++i) {
            const TMidiCounter &c = *part->Notes->Counter(i);
            for (int j = 0; j < c.Msgs.Count(); ++j)
                if (c.Tick + part->PartStart > bar.StartTick && c.Tick + part->PartStart < bar.EndTick() - sixteenth &&
                    c.Msgs.Msg(j)->EffectiveStatus() == 0x80)
                    end = c.Tick + part->PartStart;
        }
        ASSERT_GE(end, 0) << resolution;
        const int32_t x = e.Pages()->LineBox(1, 0).Left +
                          int32_t((bar.TickToX(end, false) + 6) * e.Pages()->NoteSize());
        ASSERT_TRUE(e.NoteAtPoint(1, x, at.y(), true, tick, key));
        EXPECT_EQ(tick, end) << resolution;
    }
}

TEST(MouseInsert, AClickEntersOneNoteOneStepAndShiftRaisesIt)
{
    for (const int resolution : {96, 960}) {
        TSession s("bach_846.mid", resolution);
        TScoreEditor &e = s.E();
        s.Song->TuneList.SetFirstKey(0);
        e.SelectTool(8, false);
        const TStaffSpot spot{1, 0, 0, 1, 0.5, 0};
        const QPoint page = mousetest::PagePoint(e, spot);
        const QPoint at = mousetest::Show(e, 1, page);
        int32_t x = 0, y = 0;
        int p = 0;
        ASSERT_TRUE(e.PageAtPoint(at, p, x, y));
        int32_t tick = 0;
        int key = 0;
        ASSERT_TRUE(e.NoteAtPoint(p, x, y, true, tick, key));
        EXPECT_EQ(key, 77);
        const int32_t track = e.Hit().Track;
        const std::string saved = s.Text();
        QTest::mouseClick(&e, Qt::LeftButton, {}, at);
        // The chosen value whole, as the line editor enters it.
        EXPECT_EQ(SongNoteLength(*s.Song, track, tick, 77), e.NoteLength()) << resolution;
        // The note entered is marked alone.
        ASSERT_EQ(e.Selection().Count(), 1);
        ASSERT_EQ(e.Selection().Marked(0)->Kind, mkNote);
        EXPECT_EQ(static_cast<const TMarkedNotenObj &>(*e.Selection().Marked(0)).Key, 77);
        EXPECT_EQ(static_cast<const TMarkedNotenObj &>(*e.Selection().Marked(0)).SourceTick, tick);
        EXPECT_EQ(e.Marks().size(), 1u);
        EXPECT_TRUE(mousetest::OneStepUndone(*s.Song, saved, "note by click"));
        // The note undone again: the place is free for the next.
        ApplyUndoRecord(*s.Song->UndoStore.PopUndo(), *s.Song, *s.Song, true, {});
        s.Song->UndoStore.Clear();
        const QPoint next = at;
        int32_t tick2 = 0;
        ASSERT_TRUE(e.PageAtPoint(next, p, x, y));
        // Held, Shift pressed and released: a semitone higher.
        QTest::mousePress(&e, Qt::LeftButton, {}, next);
        ASSERT_TRUE(e.NoteAtPoint(p, x, y, true, tick2, key));
        QTest::keyPress(&e, Qt::Key_Shift);
        QTest::keyRelease(&e, Qt::Key_Shift);
        QTest::mouseRelease(&e, Qt::LeftButton, {}, next);
        EXPECT_EQ(s.Song->UndoStore.UndoList().Count(), 1);
        EXPECT_TRUE(SongHasNote(*s.Song, track, tick2, 78)) << resolution;
    }
}

TEST(MouseInsert, AbandonedPressesEnterNothing)
{
    TSession s("bach_846.mid");
    TScoreEditor &e = s.E();
    e.SelectTool(8, false);
    const QPoint at = mousetest::ShowSpot(e, {1, 0, 0, 1, 0.5, 0});
    const std::string saved = s.Text();
    const QPoint desk(-4000, at.y());
    const QPoint below = e.ViewPointOf(1, 2000, e.Score()->PHeight - 100);
    struct TAbandon {
        const char *Name;
        std::function<void()> Do;
    };
    const TAbandon gestures[] = {
        {"released beside every page", [&] {
             QTest::mousePress(&e, Qt::LeftButton, {}, at);
             mousetest::HeldMove(e, desk);
             QTest::mouseRelease(&e, Qt::LeftButton, {}, desk);
         }},
        {"left and released beside the staves", [&] {
             QTest::mousePress(&e, Qt::LeftButton, {}, at);
             mousetest::HeldMove(e, below);
             QTest::mouseRelease(&e, Qt::LeftButton, {}, below);
         }},
        {"Escape", [&] {
             QTest::mousePress(&e, Qt::LeftButton, {}, at);
             QTest::keyClick(&e, Qt::Key_Escape);
             QTest::mouseRelease(&e, Qt::LeftButton, {}, at);
         }},
        {"focus lost", [&] {
             QTest::mousePress(&e, Qt::LeftButton, {}, at);
             QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
             QCoreApplication::sendEvent(&e, &out);
             QTest::mouseRelease(&e, Qt::LeftButton, {}, at);
         }},
    };
    for (const TAbandon &g : gestures) {
        g.Do();
        EXPECT_TRUE(s.Text() == saved) << g.Name;
        EXPECT_EQ(s.Song->UndoStore.UndoList().Count(), 0) << g.Name;
    }
    // Mid-press the song holds nothing of the note: a save writes the saved song.
    QTest::mousePress(&e, Qt::LeftButton, {}, at);
    mousetest::HeldMove(e, at + QPoint(3, 0));
    EXPECT_TRUE(s.Text() == saved);
    QTest::mouseRelease(&e, Qt::LeftButton, {}, at + QPoint(3, 0));
    EXPECT_EQ(s.Song->UndoStore.UndoList().Count(), 1);
}

}  // namespace
