// Placing symbols and texts on a real song: what is being placed stays out
// of the song until its commit, each commit is one undo step whose undo
// gives the saved song, spans keep their least lengths, and a resize is one
// step too.
#include "editorfixture.h"

#include "editing/undoapply.h"
#include "layout/barspacing.h"
#include "layout/pagelines.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "notation/macro.h"
#include "song/document/undostore.h"
#include "song/events/graficcollection.h"
#include "song/events/graficcounter.h"
#include "song/events/counters.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using editortest::TEditorWindow;
using editortest::TRecordingHost;

// The middle of a bar of a shown staff, in page units; with wantEmpty a bar
// where the staff's track has no part.
struct TPlacingSpot {
    // X and Y are a point in the page units that LocateStaffAt takes. BarLeft and BarRight are the
    // bar's edges on the same scale, so that a test can aim at the first or second half of the bar
    // or drag past an edge.
    int Page = 0;
    int32_t X = 0, Y = 0, BarLeft = 0, BarRight = 0;
};

// Walks pages, lines, staves and bars in that order and returns the first match. On success the
// editor's Hit() is left on the found staff and bar, and callers depend on that: they read Hit()
// or begin a symbol right after, without locating again. On false, spot is untouched while Hit()
// may have moved.
bool FindPlacingSpot(TScoreEditor &e, bool wantEmpty, TPlacingSpot &spot)
{
    // The comma expression lays out page p before the page count is read, since pages are laid out
    // on demand. Pages count from 1, lines from 0, and the search gives up after page 6.
    for (int p = 1; (e.LayOutThroughPage(p), p <= e.Pages()->PageCount()) && p <= 6; ++p)
        for (int l = 0; l < e.Pages()->LineCount(p); ++l) {
            const TPageLineObject &line = e.Pages()->Line(p, l);
            const TScorePages::TLineBox box = e.Pages()->LineBox(p, l);
            const double ns = e.Pages()->NoteSize();
            for (int s = 0; s < line.StaffCount(); ++s) {
                const TPageLineTrackObject &staff = *line.Staff(s);
                if (!staff.Visible || !staff.PrintTrack)
                    continue;
                // Staff offsets have to be multiplied by the note size before the top of the line
                // box is added. With a note size of 1.5, yOffset 100 and yFirst 10 the point lies
                // (100 + 10 + 20) * 1.5 = 195 below the top of the box.
                const int32_t y = box.Top + int32_t((staff.yOffset + staff.yFirst + 20) * ns);
                // Starting at index 1 leaves out the first bar of each line. The test of the
                // breaks depends on it: the bar found must not start a line before a break is put
                // on it.
                for (int b = 1; b < line.Bars->Count(); ++b) {
                    const TBarInfoObject &bar = *line.Bars->Bar(b);
                    const int32_t x = box.Left + int32_t((bar.X + bar.TotalWidth / 2) * ns);
                    // Hit() belongs to the LocateStaffAt call before it, so the order of the two
                    // operands matters. A negative PartStart marks a point with no part under it;
                    // comparing that with wantEmpty picks either kind with one test.
                    if (e.LocateStaffAt(p, x, y) && (e.Hit().PartStart < 0) == wantEmpty) {
                        spot = {p, x, y, box.Left + int32_t(bar.X * ns), box.Left + int32_t((bar.X + bar.TotalWidth) * ns)};
                        return true;
                    }
                }
            }
        }
    return false;
}

// Undo and redo of the last step against the saved and edited texts.
void ExpectOneStepUndoneByteForByte(TTapeSong &song, const std::string &saved, const std::string &what)
{
    const std::string edited = editortest::SongText(song);
    EXPECT_NE(edited, saved) << what;
    // The store has to hold this one step and no other, so callers clear it before the edit. The
    // assertion also stops here before PopUndo is called on an empty list.
    ASSERT_EQ(song.UndoStore.UndoList().Count(), 1) << what;
    // One record serves for all three runs below: true as the fourth argument takes the step back,
    // false does it again.
    TUndoBasisObject &step = *song.UndoStore.PopUndo();
    ApplyUndoRecord(step, song, song, true, {});
    EXPECT_EQ(editortest::SongText(song), saved) << what;
    ApplyUndoRecord(step, song, song, false, {});
    EXPECT_EQ(editortest::SongText(song), edited) << what;
    // The song is left undone, equal to saved. Callers count on this when they go on with the next
    // case or look at the staff's flags.
    ApplyUndoRecord(step, song, song, true, {});
}

// Runs the different ways of placing on one song and one editor. This works since each case ends
// undone with an empty undo store, so that no case sees the symbols of the one before.
TEST(Placing, EachCommitIsOneStepUndoneByteForByte)
{
    editortest::UseMusicFonts();
    auto song = editortest::ImportSong("popsong.kar");
    TRecordingHost host(song.get());
    TEditorWindow window(host);
    TScoreEditor &e = window.Editor();
    e.SetSong(song.get(), 0);
    // Stands before the table because the macro case captures it by reference and gives its
    // address to the editor; it has to live as long as the cases run.
    const TMacroObject box("Box");
    struct TCase {
        const char *Name;
        bool EmptyStaff;
        std::function<bool(TScoreEditor &, const TPlacingSpot &)> Place;
    };
    const TCase cases[] = {
        {"dynamic", false, [](TScoreEditor &ed, const TPlacingSpot &s) {
             ed.SetDynamicTool(3);
             return ed.BeginTrackSymbolAt(s.X, s.Y, 0) && ed.CommitPendingSymbol();
         }},
        {"hairpin drawn out", false, [](TScoreEditor &ed, const TPlacingSpot &s) {
             ed.SetDynamicTool(10);
             if (!ed.BeginTrackSymbolAt(s.BarLeft + 4, s.Y, 0))
                 return false;
             ed.StretchPendingSymbol(s.BarRight - 4, s.Y, 0);
             return ed.CommitPendingSymbol();
         }},
        {"dynamic where the track has no part", true, [](TScoreEditor &ed, const TPlacingSpot &s) {
             ed.SetDynamicTool(5);
             return ed.BeginTrackSymbolAt(s.X, s.Y, 0) && ed.CommitPendingSymbol();
         }},
        {"ending", false, [](TScoreEditor &ed, const TPlacingSpot &s) {
             ed.SetArrangeSymbolTool(5);
             return ed.BeginGlobalSymbolAt(s.X) && ed.CommitPendingSymbol();
         }},
        {"repeat bar line, second half", false, [](TScoreEditor &ed, const TPlacingSpot &s) {
             ed.SetArrangeSymbolTool(4);
             return ed.BeginGlobalSymbolAt(s.BarRight - 2) && ed.CommitPendingSymbol();
         }},
        {"staff text", false, [](TScoreEditor &ed, const TPlacingSpot &s) {
             ed.SetTrackTextTool("Solo", "Solo");
             return ed.BeginTrackTextAt(s.X, s.Y) && ed.RecordPendingTextInsert();
         }},
        {"macro", false, [&box](TScoreEditor &ed, const TPlacingSpot &s) {
             ed.SetMacroTool(&box);
             return ed.BeginTrackTextAt(s.X, s.Y) && ed.RecordPendingTextInsert();
         }},
        {"free text for the placeholder", false, [](TScoreEditor &ed, const TPlacingSpot &s) {
             ed.SetTextTool(7, 0);
             // The symbol begun here is a placeholder; ConvertPendingToText puts the text in its
             // place and records it, so the placeholder itself must not add a second push.
             return ed.BeginTrackSymbolAt(s.X, s.Y, 0) && ed.ConvertPendingToText("dolce");
         }},
    };
    for (const TCase &c : cases) {
        TPlacingSpot spot;
        ASSERT_TRUE(FindPlacingSpot(e, c.EmptyStaff, spot)) << c.Name;
        const std::string saved = editortest::SongText(*song);
        const int pushed = host.Pushed;
        // An ending shows the staff's volta line, in the same step.
        const TPrintTrackObject &staff =
            *song->GetScoreData(0)->PrintSection->PrintTrackList->TrackAt(e.Hit().PrintTrack);
        // volta keeps the flag as it was before the commit, while staff is a reference into the
        // song and shows each later change of it.
        const bool ending = std::string(c.Name) == "ending", volta = staff.Volten;
        ASSERT_TRUE(c.Place(e, spot)) << c.Name;
        EXPECT_EQ(host.Pushed, pushed + 1) << c.Name;
        EXPECT_FALSE(e.PendingSymbol().Active()) << c.Name;
        // If the flag was off, a dynamic leaves it off and the ending turns it on; if it was on
        // already, it stays on in both cases. After the undo it has to be back at volta.
        EXPECT_EQ(staff.Volten, volta || ending) << c.Name;
        ExpectOneStepUndoneByteForByte(*song, saved, c.Name);
        EXPECT_EQ(staff.Volten, volta) << c.Name;
        // The next case asserts a count of exactly one step, so this one has to go.
        song->UndoStore.Clear();
    }
}

TEST(Placing, WhatIsBeingPlacedStaysOutOfTheSong)
{
    editortest::UseMusicFonts();
    auto song = editortest::ImportSong("popsong.kar");
    TRecordingHost host(song.get());
    TEditorWindow window(host);
    TScoreEditor &e = window.Editor();
    e.SetSong(song.get(), 0);
    TPlacingSpot spot;
    ASSERT_TRUE(FindPlacingSpot(e, true, spot));
    const std::string saved = editortest::SongText(*song);
    // Begun, stretched and shown with its anchor line; then dropped, or the tool changed.
    e.SetDynamicTool(3);
    ASSERT_TRUE(e.BeginTrackSymbolAt(spot.X, spot.Y, 0));
    int page = 0;
    QLine anchor;
    ASSERT_TRUE(e.PendingAnchorLine(page, anchor));
    EXPECT_EQ(page, spot.Page);
    EXPECT_LE(std::abs(anchor.x2() - spot.X), 4) << anchor.x2();
    EXPECT_NE(OverlayText(e.Overlays()).find("anchor-line page " + std::to_string(spot.Page)), std::string::npos);
    e.DiscardPendingSymbol();
    EXPECT_FALSE(e.PendingSymbol().Active());
    EXPECT_EQ(OverlayText(e.Overlays()).find("anchor-line"), std::string::npos);
    for (const auto &change : std::vector<std::function<void()>>{
             [&] { e.SetTrackTextTool("Solo", "Solo"); }, [&] { e.SetSymbolTool(2); },
             [&] { e.SetWorkMode(swm_SelectMode); }}) {
        // The change of the round before has replaced the tool or the mode, so the dynamic tool is
        // chosen again each time. The song is compared once, after all rounds.
        e.SetDynamicTool(3);
        ASSERT_TRUE(e.BeginTrackSymbolAt(spot.X, spot.Y, 0));
        change();
        EXPECT_FALSE(e.PendingSymbol().Active());
    }
    // Sets the mode that the null macro below has to leave as it is, sum_FreeTrackText.
    e.SetTrackTextTool("Solo", "Solo");
    EXPECT_EQ(editortest::SongText(*song), saved);
    EXPECT_EQ(host.Pushed, 0);
    // An unknown macro keeps the tool.
    e.SetMacroTool(nullptr);
    EXPECT_EQ(e.ScreenSubInsertMode(), sum_FreeTrackText);
}

TEST(Placing, SymbolsStandAtSongTicksOfTheirBar)
{
    editortest::UseMusicFonts();
    auto song = editortest::ImportSong("popsong.kar");
    TRecordingHost host(song.get());
    TEditorWindow window(host);
    TScoreEditor &e = window.Editor();
    e.SetSong(song.get(), 0);
    TPlacingSpot spot;
    ASSERT_TRUE(FindPlacingSpot(e, false, spot));
    // A copy, as LocateStaffAt in the loop writes the editor's hit again.
    const TScoreHit hit = e.Hit();
    const TBarInfoObject &bar = *e.Pages()->Line(hit.Page, hit.Line).Bars->Bar(hit.BarIndex);
    const int32_t start = bar.StartTick, end = bar.EndTick();
    // Repeat bar lines and endings go to the start of the pointed bar even from its second half;
    // the system mark goes to the end there; texts and dynamics stand strictly between the two.
    enum TWhere { AtStart, AtEnd, Within };
    struct TCase {
        const char *Name;
        std::function<bool(TScoreEditor &)> Place;
        TWhere Where;
    };
    const TCase cases[] = {
        {"repeat bar line, first half", [&](TScoreEditor &ed) { ed.SetArrangeSymbolTool(4); return ed.BeginGlobalSymbolAt(spot.BarLeft + 2); }, AtStart},
        {"repeat bar line, second half", [&](TScoreEditor &ed) { ed.SetArrangeSymbolTool(4); return ed.BeginGlobalSymbolAt(spot.BarRight - 2); }, AtStart},
        {"ending, second half", [&](TScoreEditor &ed) { ed.SetArrangeSymbolTool(6); return ed.BeginGlobalSymbolAt(spot.BarRight - 2); }, AtStart},
        {"system mark, second half", [&](TScoreEditor &ed) { ed.SetArrangeSymbolTool(2); return ed.BeginGlobalSymbolAt(spot.BarRight - 2); }, AtEnd},
        {"staff text", [&](TScoreEditor &ed) { ed.SetTrackTextTool("Solo", "Solo"); return ed.BeginTrackTextAt(spot.X, spot.Y); }, Within},
        {"dynamic", [&](TScoreEditor &ed) { ed.SetDynamicTool(2); return ed.BeginTrackSymbolAt(spot.X, spot.Y, 0); }, Within},
    };
    for (const TCase &c : cases) {
        ASSERT_TRUE(e.LocateStaffAt(spot.Page, spot.X, spot.Y));
        ASSERT_TRUE(c.Place(e)) << c.Name;
        const int32_t tick = e.PendingSymbol().PositionKey;
        if (c.Where == AtStart)
            EXPECT_EQ(tick, start) << c.Name;
        else if (c.Where == AtEnd)
            EXPECT_EQ(tick, end) << c.Name;
        else
            EXPECT_TRUE(tick > start && tick < end) << c.Name << " " << tick;
        // Nothing is committed, so start and end stay valid for all cases.
        e.DiscardPendingSymbol();
    }
}

TEST(Placing, DrawnOutSpansKeepTheirLeastLengths)
{
    editortest::UseMusicFonts();
    auto song = editortest::ImportSong("popsong.kar");
    TRecordingHost host(song.get());
    TEditorWindow window(host);
    TScoreEditor &e = window.Editor();
    e.SetSong(song.get(), 0);
    TPlacingSpot spot;
    ASSERT_TRUE(FindPlacingSpot(e, false, spot));
    const int32_t q = song->ppQTickerRes;
    struct TCase {
        const char *Name;
        std::function<void(TScoreEditor &)> Tool;
        // The least length in ticks, taken from the quarter q: with q = 480 it is 240 for the
        // hairpins and 60 for line and bracket.
        int32_t Least;
    };
    const TCase cases[] = {
        {"crescendo", [](TScoreEditor &ed) { ed.SetDynamicTool(10); }, q / 2},
        {"diminuendo", [](TScoreEditor &ed) { ed.SetDynamicTool(11); }, q / 2},
        {"line", [](TScoreEditor &ed) { ed.SetLineSymbolTool(1); }, q / 8},
        {"bracket", [](TScoreEditor &ed) { ed.SetSpanSymbolTool(10); }, q / 8},
    };
    for (const TCase &c : cases) {
        ASSERT_TRUE(e.LocateStaffAt(spot.Page, spot.X, spot.Y));
        c.Tool(e);
        ASSERT_TRUE(e.BeginTrackSymbolAt(spot.X, spot.Y, 0)) << c.Name;
        // The target lies before the symbol's start, so the plain difference would be negative;
        // the length stops at Least instead. The next stretch, to the right edge, has to make it
        // grow again.
        e.StretchPendingSymbol(spot.BarLeft - 200, spot.Y, 0);   // backwards
        EXPECT_EQ(e.PendingSymbol().Symbol->LengthT, c.Least) << c.Name;
        e.StretchPendingSymbol(spot.BarRight, spot.Y, 0);
        EXPECT_GT(e.PendingSymbol().Symbol->LengthT, c.Least) << c.Name;
        e.DiscardPendingSymbol();
    }
}

TEST(Placing, AResizeIsOneStep)
{
    editortest::UseMusicFonts();
    auto song = editortest::ImportSong("popsong.kar");
    TRecordingHost host(song.get());
    TEditorWindow window(host);
    TScoreEditor &e = window.Editor();
    e.SetSong(song.get(), 0);
    TPlacingSpot spot;
    ASSERT_TRUE(FindPlacingSpot(e, false, spot));
    e.SetLineSymbolTool(5);   // glyph 155
    ASSERT_TRUE(e.BeginTrackSymbolAt(spot.X, spot.Y, 0));
    // Read before the commit, which ends the pending symbol; the tick is one of the marks the
    // search below finds the symbol by.
    const int32_t track = e.PendingSymbol().TrackKey, tick = e.PendingSymbol().PositionKey;
    ASSERT_TRUE(e.CommitPendingSymbol());
    song->UndoStore.Clear();
    const TGraficCollection &list = *e.Score()->PrintSection->PrintTrackList->TrackAt(track)->TrackGraficList;
    // Type, glyph and tick together tell the symbol from the staff's others; of several matches
    // the last is taken.
    int index = -1;
    for (int i = 0; i < list.Count(); ++i)
        if (auto *s = dynamic_cast<const TGraficCharCounter *>(list.Item(i)); s && s->Char == 155 && s->Tick == tick)
            index = i;
    ASSERT_GE(index, 0);
    const int32_t before = static_cast<const TGraficCharCounter *>(list.Item(index))->LengthT;
    const std::string saved = editortest::SongText(*song);
    ASSERT_TRUE(e.LocateStaffAt(spot.Page, spot.X, spot.Y));
    const int32_t dx = 40;
    ASSERT_TRUE(e.ApplySymbolResize(track, index, spot.X + dx, dx, 0, 0));
    // The drag is in page units and is divided by the note size: 40 units at a size of 1.5 make
    // 26.67, rounded to 27.
    EXPECT_EQ(static_cast<const TGraficCharCounter *>(list.Item(index))->LengthT,
              before + int32_t(std::nearbyint(dx / e.Pages()->NoteSize())));
    ExpectOneStepUndoneByteForByte(*song, saved, "resize");
    // Nothing dragged: nothing recorded.
    song->UndoStore.Clear();
    const int pushed = host.Pushed;
    EXPECT_FALSE(e.ApplySymbolResize(track, index, spot.X, 0, 0, 0));
    EXPECT_EQ(host.Pushed, pushed);
}

TEST(Placing, TheBarDialogReadsTheSelectedBar)
{
    editortest::UseMusicFonts();
    auto song = editortest::ImportSong("popsong.kar");
    TRecordingHost host(song.get());
    TEditorWindow window(host);
    TScoreEditor &e = window.Editor();
    e.SetSong(song.get(), 0);
    e.LayOutThroughPage(1);
    TSingleBarContext context;
    EXPECT_FALSE(e.SingleBarContext(context));
    const TPageLineObject &line = e.Pages()->Line(1, 0);
    const int last = line.Bars->Count() - 1;
    struct TCase {
        int BarIndex, Position;
    };
    // Position tells where the bar stands in its line: 0 first, 1 last, 2 between. Bar 1 counts as
    // between if the line has at least three bars. Its turn comes last, so it is the bar still
    // selected below.
    for (const TCase c : {TCase{0, 0}, TCase{last, 1}, TCase{1, 2}}) {
        const TBarInfoObject &bar = *line.Bars->Bar(c.BarIndex);
        e.BarSelection().Clear();
        // Ordinal counts from 1, the selection's first value from 0.
        e.BarSelection().SelectSingle({bar.Ordinal - 1, bar.BarNumber, 1});
        e.BarSelection().FirstStaff = e.BarSelection().LastStaff = 0;
        ASSERT_TRUE(e.SingleBarContext(context)) << c.BarIndex;
        EXPECT_EQ(context.ScoreBar, bar.Ordinal);
        EXPECT_EQ(context.Position, c.Position) << c.BarIndex;
    }
    // The pointer over another bar does not change the dialog's bar.
    TPlacingSpot spot;
    ASSERT_TRUE(FindPlacingSpot(e, false, spot));
    const int32_t selected = context.ScoreBar;
    ASSERT_TRUE(e.SingleBarContext(context));
    EXPECT_EQ(context.ScoreBar, selected);
    const TGraficCharCounter *settings = nullptr;
    EXPECT_TRUE(e.BarSettingsAtHit(settings));
}

TEST(Placing, ADraggedFocusSnapsInTheBarUnderThePointer)
{
    editortest::UseMusicFonts();
    auto song = editortest::ImportSong("popsong.kar");
    TRecordingHost host(song.get());
    TEditorWindow window(host);
    TScoreEditor &e = window.Editor();
    e.SetSong(song.get(), 0);
    TPlacingSpot spot;
    ASSERT_TRUE(FindPlacingSpot(e, false, spot));
    EXPECT_FALSE(e.TrackFocusAt(spot.X, 0));   // nothing focused
    // The selection owns the inserted object; InsertMarked returns its index, and Focus is a plain
    // pointer to it that is cleared at the end.
    TMarkedObjBase *focused = e.Selection().Marked(e.Selection().InsertMarked(std::make_unique<TMarkedObjBase>(1, 0)));
    e.Selection().Focus = focused;
    const TScoreHit hit = e.Hit();
    const TBarInfoObject &bar = *e.Pages()->Line(hit.Page, hit.Line).Bars->Bar(hit.BarIndex);
    for (int32_t grab : {0, 10}) {
        ASSERT_TRUE(e.TrackFocusAt(spot.X, grab)) << grab;
        const TFocusTrack &f = e.FocusTrack();
        EXPECT_EQ(f.Line, hit.Line);
        EXPECT_EQ(f.PrintTrack, hit.PrintTrack);
        // The bar is half open: its end tick belongs to the next bar.
        EXPECT_TRUE(f.Tick >= bar.StartTick && f.Tick < bar.EndTick()) << f.Tick;
    }
    e.Selection().Focus = nullptr;
}

}  // namespace

TEST(Placing, GuitarGripsAreSwitchedOnInOneStep)
{
    editortest::UseMusicFonts();
    auto song = editortest::ImportSong("popsong.kar");
    TPrintTrackList &staves = *song->GetScoreData(0)->PrintSection->PrintTrackList;
    ASSERT_GE(staves.Count(), 2);
    staves.Track(0)->Chords = true;   // saved in first
    for (int i = 1; i < staves.Count(); ++i)
        staves.Track(i)->Chords = staves.Track(i)->GitCH = false;
    TRecordingHost host(song.get());
    TEditorWindow window(host);
    TScoreEditor &e = window.Editor();
    e.SetSong(song.get(), 0);
    struct TCase {
        const char *Name;
        // -1 asks for the first staff that has chord symbols but no grips.
        int32_t Track;
        int Staff;   // the staff switched on; -1 none
    };
    // The order matters: the first case leaves staff 0 with its grips on, which is why the second
    // finds no staff. The third names a staff with both flags off and expects both on.
    const TCase cases[] = {
        {"the first staff with chord symbols", -1, 0},
        {"no staff left with chords but no grips", -1, -1},
        {"the staff of a track", staves.Track(1)->TrackNr, 1},
        {"a track without a staff", 64, -1},
    };
    for (const TCase &c : cases) {
        const std::string saved = editortest::SongText(*song);
        EXPECT_EQ(e.ShowGuitarChords(c.Track), c.Staff >= 0) << c.Name;
        if (c.Staff < 0) {
            EXPECT_EQ(song->UndoStore.UndoList().Count(), 0) << c.Name;
            continue;
        }
        EXPECT_TRUE(staves.Track(c.Staff)->Chords && staves.Track(c.Staff)->GitCH) << c.Name;
        ExpectOneStepUndoneByteForByte(*song, saved, c.Name);
        // Switched on again, the staff keeps its grips for the cases after.
        song->UndoStore.Clear();
        EXPECT_TRUE(e.ShowGuitarChords(c.Track)) << c.Name;
        song->UndoStore.Clear();
    }
}

TEST(Placing, BreaksArePutOnABarAndTakenOffInOneStep)
{
    editortest::UseMusicFonts();
    auto song = editortest::ImportSong("popsong.kar");
    TRecordingHost host(song.get());
    TEditorWindow window(host);
    TScoreEditor &e = window.Editor();
    e.SetSong(song.get(), 0);
    TPlacingSpot spot;
    ASSERT_TRUE(FindPlacingSpot(e, false, spot));
    // The bar is remembered by its ordinal, because its line and its index in the line change with
    // the break.
    const int32_t bar = e.Pages()->Line(e.Hit().Page, e.Hit().Line).Bars->Bar(e.Hit().BarIndex)->Ordinal;
    // Where the bar starts a line (0 none), and whether that line starts its page.
    auto start = [&](bool &pageStart) {
        // One page more than the spot's, since a page break pushes the bar onto the next page.
        e.LayOutThroughPage(spot.Page + 1);
        for (int p = 1; p <= e.Pages()->PageCount(); ++p)
            for (int l = 0; l < e.Pages()->LineCount(p); ++l)
                if (e.Pages()->Line(p, l).Bars->Bar(0)->Ordinal == bar) {
                    pageStart = l == 0;
                    return p;
                }
        return 0;
    };
    struct TCase {
        const char *Name;
        std::function<bool(TScoreEditor &)> Insert;
        bool PageStart;
    };
    const TCase cases[] = {
        {"line break", [](TScoreEditor &ed) { return ed.InsertLineBreak(); }, false},
        {"page break", [](TScoreEditor &ed) { return ed.InsertPageBreak(); }, true},
    };
    for (const TCase &c : cases) {
        const std::string saved = editortest::SongText(*song);
        ASSERT_TRUE(e.LocateStaffAt(spot.Page, spot.X, spot.Y));
        EXPECT_FALSE(e.RemoveBreak()) << c.Name;   // none there
        ASSERT_TRUE(c.Insert(e)) << c.Name;
        bool pageStart = false;
        EXPECT_GT(start(pageStart), 0) << c.Name;
        // A line break is not checked for this, as the new line can also happen to be the first of
        // a page.
        if (c.PageStart)
            EXPECT_TRUE(pageStart) << c.Name;
        ExpectOneStepUndoneByteForByte(*song, saved, c.Name);
        song->UndoStore.Clear();
        // Put on again and taken off: the saved song.
        e.Relayout();
        ASSERT_TRUE(e.LocateStaffAt(spot.Page, spot.X, spot.Y));
        ASSERT_TRUE(c.Insert(e)) << c.Name;
        int page = start(pageStart);
        ASSERT_GT(page, 0) << c.Name;
        int line = 0;
        // Needs no bound because start() has just found the bar at the head of a line on this
        // page.
        while (e.Pages()->Line(page, line).Bars->Bar(0)->Ordinal != bar)
            ++line;
        const TScorePages::TLineBox box = e.Pages()->LineBox(page, line);
        // A point near the left end of the new line, so that the hit falls on its first bar, where
        // the break is.
        ASSERT_TRUE(e.LocateStaffAt(page, box.Left + 20, box.Top + 60)) << c.Name;
        EXPECT_TRUE(e.RemoveBreak()) << c.Name;
        EXPECT_EQ(editortest::SongText(*song), saved) << c.Name;
        song->UndoStore.Clear();
        e.Relayout();
    }
}
