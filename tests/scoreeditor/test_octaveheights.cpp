// An octave line's height in the page view: a line the import wrote stands
// where the layout places it by its notes; one the user dragged, moved with
// the keys or placed at a height stands there, through a re-layout, an edit
// of its bar, a save and reopen in either form, and on the page the song
// tool renders; undo gives the layout's place back.
#include "mousefixture.h"

#include "document/files/songfile.h"
#include "document/midifiles/smfimport.h"
#include "document/song.h"
#include "editing/noteoperations.h"
#include "editing/scoresymbols.h"
#include "editing/songedit.h"
#include "editing/undoapply.h"
#include "engine/scorepages.h"
#include "layout/barspacing.h"
#include "layout/pagelines.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "midifiles/smfbuilder.h"
#include "platform/canvas/surfaces.h"
#include "platform/canvas/recordingcanvas.h"
#include "scoreeditor/commands/scorecommands.h"
#include "scoreeditor/gestures/selectdraginput.h"
#include "song/document/track.h"
#include "song/document/undostore.h"
#include "song/events/graficcollection.h"
#include "song/events/graficcounter.h"

#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>

namespace {

// A flute at 96 ticks per quarter in 4/4: eighths in the staff, a bar of
// eighths two ledger lines over it (C7 and A6: the import writes an 8va over
// them), then the staff again.
std::unique_ptr<TTapeSong> FluteSong()
{
    TrackBuilder conductor;
    conductor.Tempo(0, 500000).Meta(0, 0x58, {4, 2, 24, 8}).End();
    TrackBuilder flute;
    flute.Text(0, 0x03, "Flute").Ev(0, {0xC0, 73});
    const std::vector<uint8_t> plain{72, 74, 76, 77, 79, 77, 76, 74}, high{96, 93, 95, 96, 93, 95, 96, 93};
    for (const auto *bar : {&plain, &high, &plain, &plain})
        for (const uint8_t key : *bar)
            flute.Ev(0, {0x90, key, 90}).Ev(48, {0x80, key, 0});
    SmfBuilder file;
    file.Header(1, 2, 96).Track(conductor).Track(flute.End());
    auto song = std::make_unique<TTapeSong>("flute.mid");
    TSmfImportOptions options;
    TSmfImport reader(*song, options, nullptr);
    EXPECT_TRUE(reader.ImportMemory(file.bytes).Ok());
    song->EnsureScoreData();
    return song;
}

const TGraficCharCounter *OctaveLine(const TTapeSong &song)
{
    const TScoreData *score = song.GetScoreData(0);
    if (!score)
        return nullptr;
    const TGraficCollection &list = *score->PrintSection->PrintTrackList->Track(0)->TrackGraficList;
    for (int i = 0; i < list.Count(); ++i)
        if (list.Entry(i)->Char == 186)
            return list.Entry(i);
    return nullptr;
}

// The octave line's label on page 1 as painted (page units at the pages'
// dpi), as units from its staff's top line; none when it is not painted.
std::optional<double> PaintedHeight(TScorePages &pages, const std::function<void(TWOX_Canvas &)> &paint)
{
    TRecording_Canvas canvas(TScoreEditorBase::LayoutDpi);
    paint(canvas);
    for (const TRecordedOperation &op : canvas.Operations()) {
        if (op.Item.Kind != pkSymbol || !op.Item.Object ||
            static_cast<const TGraficCharCounter *>(op.Item.Object)->Char != 186)
            continue;
        int32_t x = 0, y = 0;
        if (std::sscanf(op.Line.c_str(), "TextOut %d,%d", &x, &y) != 2)
            continue;
        const TPageLineTrackObject &staff = *pages.Line(1, 0).Staff(op.Item.Staff);
        const double top = pages.LineBox(1, 0).Top + (staff.yOffset + staff.yFirst) * pages.NoteSize();
        return (y - top) / pages.NoteSize();
    }
    return std::nullopt;
}

std::optional<double> ViewHeight(TScoreEditor &e)
{
    e.LayOutThroughPage(1);
    return PaintedHeight(*e.Pages(), [&](TWOX_Canvas &canvas) {
        e.Pages()->ForgetDrawings();
        e.Pages()->PaintPages(1, 1, [&](int) -> TWOX_Canvas & { return canvas; }, [](int) {});
    });
}

// Page 1 of the song as `songtool render` lays it out and paints it.
std::optional<double> RenderedHeight(const TTapeSong &song)
{
    QImage reference(8, 8, QImage::Format_RGB32);
    const int dotsPerMeter = int(TScoreEditorBase::LayoutDpi / 0.0254 + 0.5);
    reference.setDotsPerMeterX(dotsPerMeter);
    reference.setDotsPerMeterY(dotsPerMeter);
    TBitmap_Canvas measure(&reference);
    TScorePages pages(song, *song.GetScoreData(0), TScoreEditorBase::LayoutDpi, measure, nullptr,
                      TScorePages::TFill::FirstPageFirst);
    pages.LayOutThroughPage(1);
    return PaintedHeight(pages, [&](TWOX_Canvas &canvas) { pages.PaintPrintedPage(canvas, 1); });
}

// The octave line's label marked with a click; false when it is not shown.
bool MarkLine(TScoreEditor &e, QPoint &label)
{
    e.SetWorkMode(swm_SelectMode);
    e.LayOutThroughPage(1);
    TRecording_Canvas canvas(TScoreEditorBase::LayoutDpi);
    e.Pages()->ForgetDrawings();
    e.Pages()->PaintPages(1, 1, [&](int) -> TWOX_Canvas & { return canvas; }, [](int) {});
    const TGraficCharCounter *line = OctaveLine(*e.Song());
    for (const TRecordedOperation &op : canvas.Operations())
        if (op.Item.Object == line && op.Line.rfind("TextOut", 0) == 0 && op.Box.Right > op.Box.Left) {
            const QPoint at((op.Box.Left + op.Box.Right) / 2, (op.Box.Top + op.Box.Bottom) / 2);
            label = mousetest::Show(e, 1, at);
            QTest::mouseClick(&e, Qt::LeftButton, {}, label);
            return e.Marks().size() == 1;
        }
    return false;
}

TEST(OctaveHeights, ALineTheUserMovedStaysWhereTheUserPutIt)
{
    editortest::UseMusicFonts();
    struct TGesture {
        const char *Name;
        double Rise;   // units up from the layout's place
        std::function<void(TScoreEditor &, QPoint)> Do;
    };
    const TGesture gestures[] = {
        {"dragged three staff spaces up", 60,
         [](TScoreEditor &e, QPoint label) {
             const int up = int(std::lround(60 * e.Pages()->NoteSize() * e.Zoom()));
             mousetest::Drag(e, label, label - QPoint(0, up));
         }},
        {"moved up with the arrow key", 5, [](TScoreEditor &e, QPoint) { MoveMarkedVertical(e, 1, 0); }},
    };
    for (const TGesture &g : gestures) {
        SCOPED_TRACE(g.Name);
        auto song = FluteSong();
        editortest::TRecordingHost host(song.get());
        editortest::TEditorWindow window(host);
        TScoreEditor &e = window.Editor();
        e.SetSong(song.get(), 0);
        e.SetZoom(1.0);
        const TGraficCharCounter *imported = OctaveLine(*song);
        ASSERT_NE(imported, nullptr) << "the import wrote no 8va";
        EXPECT_FALSE(imported->HeightIsUsers());
        const std::optional<double> placed = ViewHeight(e);
        ASSERT_TRUE(placed);
        // The layout's place is not the import's own y: the drag starts from the place shown.
        ASSERT_GT(std::abs(*placed - (imported->yPos + 0.0)), 5.0) << "the layout keeps the import's y";
        const std::string saved = editortest::SongText(*song);
        song->UndoStore.Clear();

        QPoint label;
        ASSERT_TRUE(MarkLine(e, label));
        g.Do(e, label);
        const TGraficCharCounter *moved = OctaveLine(*song);
        ASSERT_NE(moved, nullptr);
        EXPECT_TRUE(moved->HeightIsUsers());
        EXPECT_TRUE(mousetest::OneStepUndone(*song, saved, g.Name));
        const std::optional<double> shown = ViewHeight(e);
        ASSERT_TRUE(shown);
        EXPECT_NEAR(*shown, *placed - g.Rise, 1.0);

        // A fresh layout, then a note of its bar taken out (the layout would
        // place the line by the notes left).
        e.Relayout();
        EXPECT_NEAR(*ViewHeight(e), *placed - g.Rise, 1.0) << "after a re-layout";
        {
            const TTrackHeader *track = nullptr;
            int32_t number = 0;
            for (int t = 1; t <= TTapeSong::TrackCount && !track; ++t)
                if (song->Track(t)->Parts->Count() > 0) {
                    track = song->Track(t);
                    number = t;
                }
            ASSERT_NE(track, nullptr);
            TSongEdit edit(*song, 13303);
            auto record = DoDeleteNoteAt(edit.Song(), number, 96, 384, 0);
            ASSERT_TRUE(record) << "no C7 at the bar's start";
            edit.Record().Items.Add(std::move(record));
            edit.Commit();
        }
        EXPECT_NEAR(*ViewHeight(e), *placed - g.Rise, 1.0) << "after an edit in its bar";

        // Saved and read back in both forms: the same line, at the same place
        // in the page view and on the page the song tool renders.
        QTemporaryDir folder;
        for (const bool binary : {true, false}) {
            SCOPED_TRACE(binary ? "binary" : "text");
            const std::string path = folder.filePath(binary ? "octave.tsn" : "octave.tst").toStdString();
            binary ? (void)SaveSongBinary(path, *song) : SaveSongText(path, *song, 0);
            std::unique_ptr<TTapeSong> read;
            ASSERT_TRUE(OpenSongFile(binary ? path : SongTextFileName(path, 0), read, true));
            const TGraficCharCounter *back = OctaveLine(*read);
            ASSERT_NE(back, nullptr);
            EXPECT_EQ(back->yPos, OctaveLine(*song)->yPos);
            EXPECT_TRUE(back->HeightIsUsers());
            const std::optional<double> rendered = RenderedHeight(*read);
            ASSERT_TRUE(rendered);
            EXPECT_NEAR(*rendered, *placed - g.Rise, 1.0);
            editortest::TRecordingHost readHost(read.get());
            editortest::TEditorWindow readWindow(readHost);
            readWindow.Editor().SetSong(read.get(), 0);
            EXPECT_NEAR(*ViewHeight(readWindow.Editor()), *rendered, 0.5);
        }

        // Undo (the edit of the bar, then the move): the layout's place again.
        while (song->UndoStore.CanUndo())
            ApplyUndoRecord(*song->UndoStore.PopUndo(), *song, *song, true, {});
        e.Relayout();
        EXPECT_EQ(editortest::SongText(*song), saved);
        EXPECT_FALSE(OctaveLine(*song)->HeightIsUsers());
        EXPECT_NEAR(*ViewHeight(e), *placed, 0.5);

        if (editortest::WritingPictures() && g.Rise == 60) {
            ApplyUndoRecord(*song->UndoStore.PopRedo(), *song, *song, false, {});
            e.Relayout();
            e.SetZoom(0.25);
            const TScorePages::TLineBox box = e.Pages()->LineBox(1, 0);
            mousetest::Show(e, 1, QPoint((box.Left + box.Right) / 2, box.Top));
            for (const double ratio : {1.0, 2.0})
                editortest::WritePicture(e.Grab(ratio), std::string("octave_dragged_") + (ratio > 1 ? "2x" : "1x"));
            // The song beside them, for the song tool to render.
            SaveSongBinary(qEnvironmentVariable("SONAVIA_PNG_DIR").toStdString() + "/octave_dragged.tsn", *song);
        }
    }
}

// A line dragged along its staff with the pointer a little off its height
// keeps the layout's place: only a travel of half a staff step or more up
// or down sets a height.
TEST(OctaveHeights, ALineDraggedAlongItsStaffKeepsTheLayoutsPlace)
{
    editortest::UseMusicFonts();
    auto song = FluteSong();
    editortest::TRecordingHost host(song.get());
    editortest::TEditorWindow window(host);
    TScoreEditor &e = window.Editor();
    e.SetSong(song.get(), 0);
    e.SetZoom(1.0);
    const int32_t tick = OctaveLine(*song)->Tick, y = OctaveLine(*song)->yPos;
    const std::optional<double> placed = ViewHeight(e);
    ASSERT_TRUE(placed);
    QPoint label;
    ASSERT_TRUE(MarkLine(e, label));
    const int jitter = int(std::floor(3 * e.Pages()->NoteSize() * e.Zoom()));
    const int beat = int(std::lround(e.Pages()->Line(1, 0).Bars->Bar(1)->TotalWidth / 4.0 * e.Pages()->NoteSize()));
    mousetest::Drag(e, label, label + QPoint(beat, -jitter));
    const TGraficCharCounter *moved = OctaveLine(*song);
    ASSERT_NE(moved, nullptr);
    EXPECT_GT(moved->Tick, tick);
    EXPECT_EQ(moved->yPos, y);
    EXPECT_FALSE(moved->HeightIsUsers());
}

// A line placed with the tool at a height stands there; the same height
// read back as the user's.
TEST(OctaveHeights, ALinePlacedWithTheToolStaysAtItsHeight)
{
    editortest::UseMusicFonts();
    auto song = FluteSong();
    editortest::TRecordingHost host(song.get());
    editortest::TEditorWindow window(host);
    TScoreEditor &e = window.Editor();
    e.SetSong(song.get(), 0);
    e.SetZoom(1.0);
    // The import's line taken out, so that the placed one is the staff's only one.
    {
        const TGraficCharCounter *imported = OctaveLine(*song);
        ASSERT_NE(imported, nullptr);
        TSongEdit edit(*song, 13246);
        TakeRecordItems(edit.Record(), DoStaffSymbolEdit(edit.Song(), eaDeleteSymbol, 0, *imported, 0));
        edit.Commit();
        ASSERT_EQ(OctaveLine(*song), nullptr);
    }
    e.SetLineSymbolTool(1);
    // Six staff steps over the top line, over the high bar.
    const QPoint from = mousetest::ShowSpot(e, {1, 0, 0, 1, 0.1, -6});
    const QPoint to = mousetest::ShowSpot(e, {1, 0, 0, 1, 0.9, -6});
    mousetest::Drag(e, from, to);
    const TGraficCharCounter *placed = OctaveLine(*song);
    ASSERT_NE(placed, nullptr);
    EXPECT_TRUE(placed->HeightIsUsers());
    const int32_t y = placed->yPos;
    const std::optional<double> shown = ViewHeight(e);
    ASSERT_TRUE(shown);
    e.Relayout();
    EXPECT_NEAR(*ViewHeight(e), *shown, 0.5);
    // The label stands at the placed y, not where the layout would put it.
    EXPECT_NEAR(*ViewHeight(e) - *RenderedHeight(*song), 0.0, 0.5);
    EXPECT_EQ(OctaveLine(*song)->yPos, y);
    const TPageLineObject &line = e.Pages()->Line(1, 0);
    EXPECT_EQ(line.Staff(0)->OctaveLineY(placed->Tick, y), y);
}

}  // namespace
