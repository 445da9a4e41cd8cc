// The page editor on real songs opened through the MIDI import: what the
// engine drew is found again under its ink at several zooms and scroll
// positions; pages are painted from the pictures, an edit paints again only
// the bands of the pages it changed, and looking at an empty staff changes
// nothing while an insert there makes its part in its own step.
#include "editorfixture.h"

#include "desktoppalettes.h"

#include "editing/undoapply.h"
#include "editing/undowindow.h"
#include "scoreeditor/commands/scorecommands.h"
#include "layout/barspacing.h"
#include "layout/freedraw.h"
#include "layout/pagelines.h"
#include "layout/pages.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "notation/midimapini.h"
#include "notation/notemap.h"
#include "platform/canvas/recordingcanvas.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/document/undostore.h"
#include "song/maps/timesigmap.h"
#include "support/golden.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>

namespace {

using editortest::TEditorWindow;
using editortest::TRecordingHost;

// The first item of each kind the engine drew on a page, with its ink box
// (page units).
std::map<uint8_t, std::pair<TPaintedItem, TRect>> FirstInkOfEachKind(TScorePages &pages, int page)
{
    TRecording_Canvas canvas(TScoreEditorBase::LayoutDpi);
    pages.PaintPages(page, page, [&](int) -> TWOX_Canvas & { return canvas; }, [](int) {});
    std::map<uint8_t, std::pair<TPaintedItem, TRect>> found;
    for (const TRecordedOperation &op : canvas.Operations()) {
        if (op.Item.Kind == pkNone || op.Box.Right - op.Box.Left < 1 || op.Box.Bottom - op.Box.Top < 3 ||
            found.count(op.Item.Kind))
            continue;
        found[op.Item.Kind] = {op.Item, op.Box};
    }
    return found;
}

struct THitSong {
    const char *Name;
    std::vector<uint8_t> Kinds;
};

TEST(PageEditor, InkIsFoundUnderThePointer)
{
    editortest::UseMusicFonts();
    const THitSong songs[] = {
        {"concerto_for_orchestra_1.mid", {pkNote, pkRest, pkClef, pkBarLine, pkPageObject}},
        {"popsong.kar", {pkNote, pkRest, pkClef, pkBarLine, pkText, pkChordSymbol, pkPageObject}},
    };
    for (const THitSong &s : songs) {
        auto song = editortest::ImportSong(s.Name);
        // Chord symbols saved in first, shown over the first staff.
        for (int32_t bar = 1; bar <= song->TaktArtList.BarAtTick(song->LastTick()); ++bar)
            song->ChordList.AddText(song->TaktArtList.BarToTick(bar), 0, bar % 2 ? "G" : "D7", false);
        song->GetScoreData(0)->PrintSection->PrintTrackList->Track(0)->Chords = true;
        TRecordingHost host(song.get());
        TEditorWindow window(host);
        TScoreEditor &e = window.Editor();
        e.SetSong(song.get(), 0);
        // A late page: the sixth, or the last of a shorter score.
        e.LayOutThroughPage(6);
        const int late = std::min(6, e.Pages()->PageCount());
        // A text box saved in first on the arrangement's page, over its first line.
        TScoreData &score = *song->GetScoreData(0);
        while (score.PageList->Count() < late)
            score.AddPage(1, 1, 0, 0);
        for (int page : {1, late}) {
            const TScorePages::TLineBox line = e.Pages()->LineBox(page, 0);
            auto box = std::make_unique<TFreeDrawTextObject>(line.Left + 900, line.Top + 150, 1200, 300, "Solo");
            box->SetFont("Arial", 60, 0, 0);
            score.PageList->Page(page - 1)->FreeDrawings->Add(std::move(box));
        }
        for (int page : {1, late}) {
            const auto inks = FirstInkOfEachKind(*e.Pages(), page);
            for (uint8_t kind : s.Kinds) {
                if (!inks.count(kind)) {
                    std::string kinds;
                    for (const auto &[k, v] : inks)
                        kinds += " " + std::to_string(k);
                    FAIL() << s.Name << " page " << page << " kind " << int(kind) << "; drawn:" << kinds;
                }
                const auto &[item, box] = inks.at(kind);
                const int32_t cx = (box.Left + box.Right) / 2, cy = (box.Top + box.Bottom) / 2;
                for (double zoom : {0.2, 1.0, 2.0})
                    for (int scroll : {0, 1}) {
                        e.SetZoom(zoom);
                        // The ink's centre at the view's centre, or a quarter view off it.
                        e.SetScrollX(e.Strip().StripLeft(page - 1) + int(std::nearbyint(cx * zoom)) +
                                     scroll * e.width() / 4);
                        // Up or down, whichever the strip's scroll range allows.
                        const int down = cy * zoom > e.Strip().PagePixelHeight() / 2 ? -1 : 1;
                        e.SetScrollY(4 + int(std::nearbyint(cy * zoom)) + down * scroll * e.height() / 4);
                        const QPoint view = e.ViewPointOf(page, cx, cy);
                        ASSERT_TRUE(e.rect().contains(view));
                        int p = 0;
                        int32_t x = 0, y = 0;
                        ASSERT_TRUE(e.PageAtPoint(view, p, x, y));
                        EXPECT_EQ(p, page);
                        EXPECT_LE(std::abs(x - cx), int(1 / zoom) + 1);
                        const std::string where = std::string(s.Name) + " page " + std::to_string(page) + " kind " +
                                                  std::to_string(kind) + " zoom " + std::to_string(zoom);
                        // The pixel under the pointer is the ink's, where the ink is a pixel
                        // wide; what the engine drew there is asked once, at zoom 1.
                        if (box.Right - box.Left >= 1 / zoom && box.Bottom - box.Top >= 1 / zoom)
                            EXPECT_TRUE(x >= box.Left && x < box.Right && y >= box.Top && y < box.Bottom) << where;
                        if (zoom == 1.0 && scroll == 0) {
                            int itemsPage = 0;
                            const std::vector<TPaintedItem> items = e.ItemsAtView(view, itemsPage);
                            EXPECT_EQ(itemsPage, page);
                            EXPECT_TRUE(std::find(items.begin(), items.end(), item) != items.end()) << where;
                        }
                        ASSERT_TRUE(e.LocateAtView(view)) << where;
                        const TScoreHit &hit = e.Hit();
                        if (kind == pkNote || kind == pkRest) {
                            EXPECT_EQ(hit.Staff, item.Staff) << where;
                            EXPECT_EQ(hit.Bar, item.Bar) << where;
                        }
                        if (kind == pkClef) {
                            EXPECT_EQ(hit.Staff, item.Staff) << where;
                            EXPECT_EQ(hit.BarIndex, 0) << where;   // the line's start
                        }
                        if (kind == pkNote) {
                            // The note's identity: track, part, tick, key.
                            const TPageLineObject &line = e.Pages()->Line(hit.Page, hit.Line);
                            EXPECT_EQ(hit.Track, line.Staff(hit.Staff)->PrintTrack->TrackNr);
                            TPart *part = nullptr;
                            ASSERT_TRUE(song->Track(hit.Track)->Parts->FindPartAtTick(item.Tick, part)) << where;
                            EXPECT_EQ(hit.PartStart, part->PartStart) << where;
                            EXPECT_GE(item.Key, 0);
                        }
                        if (kind == pkPageObject)
                            EXPECT_EQ(static_cast<const TFreeDrawMainObject *>(item.Object)->Name, "Solo") << where;
                        if (kind == pkBarLine || kind == pkText || kind == pkChordSymbol)
                            EXPECT_GT(hit.Bar, 0) << where;
                    }
            }
        }
        // A bar beside the line: left of the first bar is the first bar.
        e.SetZoom(0.2);
        ASSERT_TRUE(e.LocateStaffAt(1, 5, e.Pages()->LineBox(1, 0).Top + 20));
        EXPECT_EQ(e.Hit().BarIndex, 0);
        // Between pages and off the strip nothing is found, and every field clears.
        EXPECT_FALSE(e.LocateAtView(QPoint(e.Strip().PageRect(0).right() + 2, 300)));
        EXPECT_EQ(e.Hit(), TScoreHit{});
    }
}

TEST(PageEditor, PagesLookAsTheEnginePaintsThem)
{
    editortest::UseMusicFonts();
    // Drum staves take the default note map, whichever tests ran before;
    // the map the tests after it find stays theirs.
    struct TMapsKept {
        std::unique_ptr<TNotenMapList> Kept = std::move(NoteMapLibrary);
        ~TMapsKept() { NoteMapLibrary = std::move(Kept); }
    } keptMaps;
    QTemporaryDir maps;
    LoadMidiMapIni(maps.filePath(MidiMapFileName).toStdString(), NoteMapLibrary);
    for (const char *name : {"concerto_for_orchestra_1.mid", "popsong.kar"}) {
        auto song = editortest::ImportSong(name);
        TRecordingHost host(song.get());
        TEditorWindow window(host, false, QSize(700, 500));
        TScoreEditor &e = window.Editor();
        // The first page is laid out at once, the rest while idle.
        e.SetSong(song.get(), 0);
        EXPECT_FALSE(e.Pages()->Complete());
        EXPECT_LE(e.Pages()->PageCount(), 2);   // the second only begun
        e.LayOutAll();
        const int last = e.Pages()->PageCount();
        const std::string stem = std::string(name).substr(0, std::string(name).find('.'));
        for (bool dark : {false, true}) {
            window.setPalette(dark ? DarkDesktopPalette() : LightDesktopPalette());
            std::vector<int> shown = {1, 2, last};
            if (editortest::WritingPictures())   // every page, to look at
                for (int p = 3; p < last; ++p)
                    shown.push_back(p);
            for (int page : shown)
                for (double zoom : {0.1, 0.25}) {
                    e.SetZoom(zoom);
                    e.ScrollToPage(page - 1, true);
                    for (double ratio : {1.0, 2.0}) {
                        const QImage picture = e.Grab(ratio);
                        EXPECT_EQ(picture.size(), e.size() * ratio);
                        editortest::WritePicture(picture, stem + "_page" + std::to_string(page) + "_zoom" +
                                                              std::to_string(int(zoom * 100)) + "_ratio" +
                                                              std::to_string(int(ratio)) +
                                                              (dark ? "_dark" : "_light"));
                    }
                    // Only the pages in the view and beside them keep pictures.
                    EXPECT_LE(e.Pictures().Count(), 4);
                }
        }
        // The engine's recording of the song's page 1 is what the editor shows there.
        if (stem == "popsong") {
            TRecording_Canvas canvas(TScoreEditorBase::LayoutDpi);
            e.Pages()->PaintPages(1, 1, [&](int) -> TWOX_Canvas & { return canvas; }, [](int) {});
            EXPECT_TRUE(MatchesGoldenText(canvas.Text(), std::string(SONAVIA_TEST_DATA) + "/popsong_page1.txt"));
        }
    }
}

// A move of the pointer as the window framework sends it, without buttons.
void HoverTo(QWidget &w, QPoint p)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(p), QPointF(w.mapToGlobal(p)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &move);
}

TEST(PageEditor, OverlaysAreItemsOverThePictures)
{
    editortest::UseMusicFonts();
    auto song = editortest::ImportSong("popsong.kar");
    TRecordingHost host(song.get());
    TEditorWindow window(host, false, QSize(700, 500));
    TScoreEditor &e = window.Editor();
    e.SetSong(song.get(), 0);
    e.SetZoom(0.12);
    e.ScrollToPage(0, true);
    const QImage bare = e.Grab(1);
    // A play cursor, two selected bars and the bar cursor under the pointer.
    const TScorePages::TLineBox box = e.Pages()->LineBox(1, 1);
    const TPageLineObject &line = e.Pages()->Line(1, 1);
    e.SetPlayCursor(line.Bars->Bar(1)->StartTick);
    ASSERT_TRUE(e.LocateStaffAt(1, box.Left + 10, box.Top + 10));
    e.SelectBars(e.Hit(), e.Hit().Bar + 1, false);
    HoverTo(e, e.ViewPointOf(1, box.Left + 400, box.Top + 10));
    EXPECT_TRUE(host.Pointer.Found());
    EXPECT_TRUE(MatchesGoldenText(OverlayText(e.Overlays()), std::string(SONAVIA_TEST_DATA) + "/overlays.txt"));
    const QImage shown = e.Grab(1);
    editortest::WritePicture(shown, "overlays_popsong");
    EXPECT_NE(shown, bare);
    // Hidden again, the pictures' own pixels come back.
    e.HidePlayCursor();
    e.ReportBarSelection(true);
    HoverTo(e, QPoint(2, 2));   // the desk
    EXPECT_TRUE(e.Overlays().empty()) << OverlayText(e.Overlays());
    EXPECT_EQ(e.Grab(1), bare);
}

TEST(PageEditor, LookingChangesNothingAndAnInsertMakesItsPartInItsStep)
{
    editortest::UseMusicFonts();
    auto song = editortest::ScoredSong("concerto_for_orchestra_1.mid");
    TRecordingHost host(song.get());
    TEditorWindow window(host);
    TScoreEditor &e = window.Editor();
    e.SetSong(song.get(), 0);
    // A staff shown in a bar where its track has no part.
    TScoreHit empty;
    for (int p = 1; !empty.Found() && (e.LayOutThroughPage(p), p <= e.Pages()->PageCount()); ++p)
        for (int l = 0; l < e.Pages()->LineCount(p) && !empty.Found(); ++l) {
            const TPageLineObject &line = e.Pages()->Line(p, l);
            const TScorePages::TLineBox box = e.Pages()->LineBox(p, l);
            for (int s = 0; s < line.StaffCount() && !empty.Found(); ++s) {
                const TPageLineTrackObject &staff = *line.Staff(s);
                if (!staff.Visible || !staff.PrintTrack)
                    continue;
                const double ns = e.Pages()->NoteSize();
                const int32_t y = box.Top + int32_t((staff.yOffset + staff.StaffHeight / 2) * ns);
                for (int b = 0; b < line.Bars->Count(); ++b) {
                    const TBarInfoObject &bar = *line.Bars->Bar(b);
                    const int32_t x = box.Left + int32_t((bar.X + bar.TotalWidth / 2) * ns);
                    if (e.LocateStaffAt(p, x, y) && e.Hit().PartStart < 0) {
                        empty = e.Hit();
                        e.SetZoom(0.3);
                        e.SetScrollX(e.Strip().StripLeft(p - 1) + int(x * 0.3));
                        e.SetScrollY(4 + int(y * 0.3));
                        break;
                    }
                }
            }
        }
    ASSERT_TRUE(empty.Found()) << "no empty staff bar";
    const std::string saved = editortest::SongText(*song);
    QRect bar = e.BarRect(empty, false);
    const QPoint at = e.ViewPointOf(empty.Page, bar.center().x(), bar.center().y());
    // A select press, a drag and a right click: nothing is made.
    QTest::mousePress(&e, Qt::LeftButton, {}, at);
    QTest::mouseMove(&e, at + QPoint(30, 5));
    QTest::mouseRelease(&e, Qt::LeftButton, {}, at + QPoint(30, 5));
    QTest::mouseClick(&e, Qt::RightButton, {}, at);
    EXPECT_EQ(editortest::SongText(*song), saved);
    EXPECT_EQ(host.Pushed, 0);
    EXPECT_EQ(e.Hit().PartStart, -1);
    // An insert there: its part and the note in one step, undone byte for byte.
    e.SelectTool(8, false);
    QTest::mouseClick(&e, Qt::LeftButton, {}, at);
    ASSERT_EQ(host.Pushed, 1);
    ASSERT_EQ(song->UndoStore.UndoList().Count(), 1);
    const std::string edited = editortest::SongText(*song);
    EXPECT_NE(edited, saved);
    // A new part lays the whole score out again, the first page at once.
    e.LayOutThroughPage(empty.Page);
    TPart *made = nullptr;
    EXPECT_TRUE(song->Track(empty.Track)->Parts->FindPartAtTick(song->TaktArtList.BarToTick(
                    e.Pages()->Line(empty.Page, empty.Line).Bars->Bar(empty.BarIndex)->BarNumber), made));
    TUndoBasisObject &step = *song->UndoStore.PopUndo();
    ApplyUndoRecord(step, *song, *song, true, {});
    EXPECT_EQ(editortest::SongText(*song), saved);
    ApplyUndoRecord(step, *song, *song, false, {});
    EXPECT_EQ(editortest::SongText(*song), edited);
}

TEST(PageEditor, AnEditRelaysOutAndRepaintsOnlyItsPages)
{
    editortest::UseMusicFonts();
    auto song = editortest::ImportSong("clair_de_lune.mid");
    TRecordingHost host(song.get());
    TEditorWindow window(host);
    TScoreEditor &e = window.Editor();
    e.SetSong(song.get(), 0);
    const int page = 3;
    e.LayOutThroughPage(page + 2);
    e.SetZoom(0.12);
    e.ScrollToPage(page - 1, true);
    (void)e.Grab(1);
    // A note on a staff of a line on that page, in its part.
    const TPageLineObject &line = e.Pages()->Line(page, 1);
    const TScorePages::TLineBox box = e.Pages()->LineBox(page, 1);
    // Its second bar, or its only one.
    const int barIndex = std::min(1, line.Bars->Count() - 1);
    TScoreHit hit;
    for (int s = 0; s < line.StaffCount() && !hit.Found(); ++s) {
        const TPageLineTrackObject &staff = *line.Staff(s);
        if (!staff.Visible || !staff.PrintTrack)
            continue;
        const double ns = e.Pages()->NoteSize();
        if (e.LocateStaffAt(page, box.Left + int32_t((line.Bars->Bar(barIndex)->X + 10) * ns),
                            box.Top + int32_t((staff.yOffset + 40) * ns)) &&
            e.Hit().PartStart >= 0)
            hit = e.Hit();
    }
    ASSERT_TRUE(hit.Found());
    const int32_t tick = line.Bars->Bar(barIndex)->StartTick;
    ASSERT_TRUE(e.InsertNote(hit, tick, 40, e.NoteLength()));
    const std::vector<int> changed = e.ChangedPages();
    EXPECT_FALSE(changed.empty());
    EXPECT_TRUE(std::find(changed.begin(), changed.end(), page) != changed.end());
    // The edited line grows: the lines after it move over the next pages
    // until a page break takes them as before.
    EXPECT_LE(changed.size(), 4u);
    // The edited pages are as a whole layout of the edited song gives them.
    TRecordingHost freshHost(song.get());
    TEditorWindow fresh(freshHost);
    fresh.Editor().SetSong(song.get(), 0);
    fresh.Editor().LayOutThroughPage(changed.back() + 1);
    // The kept pictures, their changed bands painted again, show what pictures
    // made afresh show.
    const QImage shown = e.Grab(1);
    fresh.Editor().resize(e.size());
    fresh.Editor().SetZoom(0.12);
    fresh.Editor().ScrollToPage(page - 1, true);
    EXPECT_TRUE(shown == fresh.Editor().Grab(1));
    for (int p : changed) {
        TRecording_Canvas a(TScoreEditorBase::LayoutDpi), b(TScoreEditorBase::LayoutDpi);
        e.Pages()->PaintPages(p, p, [&](int) -> TWOX_Canvas & { return a; }, [](int) {});
        fresh.Editor().Pages()->PaintPages(p, p, [&](int) -> TWOX_Canvas & { return b; }, [](int) {});
        EXPECT_EQ(a.Text(), b.Text()) << "page " << p;
    }
}

namespace {

// Undo and redo of the song's store, as the song window runs them.
class TLayoutUndoWindow : public TUndoWindow {
public:
    explicit TLayoutUndoWindow(TTapeSong &song) : song_(song) {}
    TTapeSong *WindowSong() override { return &song_; }
    bool Playing() override { return false; }
    void ShowCaptions(const TUndoCaptions &) override {}
    void SelectionsHidden() override {}
    void ReturnToPosition(int32_t) override {}
    void ShowError(const std::string &text) override { ADD_FAILURE() << text; }

private:
    TTapeSong &song_;
};

}  // namespace

// The page editor lays out what an edit changed from the edit's change
// report alone: its own gestures and commands lay nothing out after they
// commit, so each step is laid out once, and the pages show the edited song.
TEST(PageEditor, EachEditIsLaidOutOnce)
{
    editortest::UseMusicFonts();
    auto song = editortest::ImportSong("clair_de_lune.mid");
    TRecordingHost host(song.get());
    TEditorWindow window(host);
    TScoreEditor &e = window.Editor();
    e.SetSong(song.get(), 0);
    e.LayOutThroughPage(3);
    TLayoutUndoWindow undo(*song);
    // A staff with a part in a bar (the second, or the only one) of page 2's first line.
    const auto hitOnPage = [&](int page, int bar = 1) {
        const TPageLineObject &line = e.Pages()->Line(page, 0);
        const TScorePages::TLineBox box = e.Pages()->LineBox(page, 0);
        const int barIndex = std::min(bar, line.Bars->Count() - 1);
        for (int s = 0; s < line.StaffCount(); ++s) {
            const TPageLineTrackObject &staff = *line.Staff(s);
            const double ns = e.Pages()->NoteSize();
            if (staff.Visible && staff.PrintTrack &&
                e.LocateStaffAt(page, box.Left + int32_t((line.Bars->Bar(barIndex)->X + 10) * ns),
                                box.Top + int32_t((staff.yOffset + 40) * ns)) &&
                e.Hit().PartStart >= 0)
                return true;
        }
        return false;
    };
    ASSERT_TRUE(hitOnPage(2));
    const TScoreHit hit = e.Hit();
    const int32_t tick = e.Pages()->Line(2, 0).Bars->Bar(std::min(1, e.Pages()->Line(2, 0).Bars->Count() - 1))->StartTick;
    struct TCase {
        const char *Name;
        std::function<bool()> Edit;
    };
    const TCase cases[] = {
        {"a note entered", [&] { return e.InsertNote(hit, tick, 40, e.NoteLength()); }},
        {"the note marked and moved a step up by the arrow key",
         [&] {
             EXPECT_TRUE(e.MarkNoteAt(hit.Track, tick, 40));
             MoveMarkedVertical(e, 1, 0);
             return true;
         }},
        {"the marked note deleted", [&] {
             e.DeleteSelection();
             return true;
         }},
        {"a line break", [&] { return hitOnPage(2, 0) && e.InsertLineBreak(); }},
        {"the line break taken off", [&] { return hitOnPage(2, 0) && e.RemoveBreak(); }},
        {"the top margin dragged", [&] { return e.ApplyMarginChange(1, 1, -40, 0, -1, -1); }},
        {"undo", [&] { return UndoRedo(undo, true); }},
        {"redo", [&] { return UndoRedo(undo, false); }},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const int steps = song->UndoStore.UndoList().Count() + song->UndoStore.RedoList().Count();
        const int undone = song->UndoStore.RedoList().Count();
        const int layouts = e.Layouts();
        ASSERT_TRUE(c.Edit());
        EXPECT_TRUE(song->UndoStore.UndoList().Count() + song->UndoStore.RedoList().Count() > steps ||
                    song->UndoStore.RedoList().Count() != undone)
            << "a step was made, undone or redone";
        EXPECT_EQ(e.Layouts() - layouts, 1);
        e.LayOutThroughPage(3);
        EXPECT_TRUE(e.Grab(1) == editortest::FreshGrab(*song, e, 1));
    }
}

TEST(PageEditor, ZoomAndWheelStayWithinTheirRanges)
{
    auto song = editortest::ImportSong("popsong.kar");
    TRecordingHost host(song.get());
    TEditorWindow window(host, false, QSize(600, 400));
    TScoreEditor &e = window.Editor();
    e.SetSong(song.get(), 0);
    for (int i = 0; i < 20; ++i)
        e.ZoomIn();
    EXPECT_EQ(e.ZoomStep(), TScoreEditor::HighestZoomStep);
    for (int i = 0; i < 20; ++i)
        e.ZoomOut();
    EXPECT_EQ(e.ZoomStep(), 0);
    // Ctrl+wheel: the factor stops at 0.3 going down and at 10 going up.
    for (int i = 0; i < 200; ++i)
        e.MouseWheelAt(Qt::ControlModifier, -120);
    EXPECT_GE(e.ZoomFactor(), 0.3);
    EXPECT_GT(e.Zoom(), 0);
    for (int i = 0; i < 400; ++i)
        e.MouseWheelAt(Qt::ControlModifier, 120);
    EXPECT_LE(e.ZoomFactor(), 10.0);
    EXPECT_LE(e.Zoom(), TPageStrip::MaxZoom);
    // The plain wheel scrolls, never past the strip.
    for (int i = 0; i < 100; ++i)
        e.MouseWheelAt({}, 120);
    EXPECT_EQ(e.Strip().ScrollY, 0);
    for (int i = 0; i < 500; ++i)
        e.MouseWheelAt({}, -120);
    EXPECT_EQ(e.Strip().ScrollY, e.GetScrollExtent().height());
}

}  // namespace
