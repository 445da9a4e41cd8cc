// The score strip under the note editor, hosted alone: notation or the
// diagonal by the pixels per quarter note at 96 and 480 ticks per quarter,
// notes on the note editor's time axis, the cursor left alone at the same
// tick or column, the part's shading, and its recording.
#include "editorfixture.h"

#include "platform/canvas/recordingcanvas.h"
#include "scoreeditor/line/scorestrip.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/events/midimsg.h"
#include "song/maps/timesigmap.h"
#include "support/golden.h"

#include <gtest/gtest.h>

namespace {

// The first track with notes and its first part.
std::pair<int, TPart *> FirstPartWithNotes(TTapeSong &song)
{
    for (int t = 1; t <= TTapeSong::TrackCount; ++t)
        if (TTrackHeader *track = song.Track(t); track && track->Parts)
            for (int p = 0; p < track->Parts->Count(); ++p) {
                std::vector<std::unique_ptr<TNoteMsg>> notes;
                TPart *part = track->Parts->Part(p);
                if (part->NotesInRange(0, part->PartEnd - part->PartStart + 1, notes) > 4)
                    return {t, part};
            }
    return {-1, nullptr};
}

struct TStripWindow {
    explicit TStripWindow(QSize size = QSize(700, 100))
    {
        editortest::UseMusicFonts();
        Strip = new TFixScoreEditor(&Window);
        Strip->setGeometry(0, 0, size.width(), size.height());
        Window.resize(size);
        Window.show();
    }
    QWidget Window;
    TFixScoreEditor *Strip;
};

}  // namespace

TEST(ScoreStrip, NotationOrTheDiagonalOnTheTimeAxis)
{
    struct TCase {
        int32_t Resolution;
        double Zoom;          // ticks per pixel
        bool Notation;
    };
    const TCase cases[] = {
        {96, 6.0, false}, {96, 5.9, true}, {96, 3.0, true}, {480, 30.0, false}, {480, 29.5, true}, {480, 10.0, true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(std::to_string(c.Resolution) + " at " + std::to_string(c.Zoom));
        auto song = editortest::ImportSong("bach_846.mid");
        if (c.Resolution != song->ppQTickerRes) {
            int lost = 0;
            song->ChangeResolution(c.Resolution, lost);
        }
        const std::string saved = editortest::SongText(*song);
        const auto [track, part] = FirstPartWithNotes(*song);
        ASSERT_TRUE(part);
        TStripWindow w;
        TFixScoreEditor &s = *w.Strip;
        s.SetTrack(song.get(), track, part, c.Zoom, true);
        EXPECT_EQ(s.ShowsNotation(), c.Notation);
        TRecording_Canvas recording;
        s.PaintView(recording);
        // The diagonal: one line from corner to corner.
        EXPECT_EQ(recording.Text().find("LineTo 0,0 -> 700,100") != std::string::npos, !c.Notation);
        if (c.Notation) {
            // Each note stands at (tick - start) / zoom, within a few pixels of its column.
            std::vector<std::unique_ptr<TNoteMsg>> notes;
            part->NotesInRange(0, part->PartEnd - part->PartStart + 1, notes);
            int checked = 0;
            for (const auto &note : notes) {
                const int32_t tick = part->PartStart + note->StartTick;
                const int32_t column = int32_t((tick - s.StartTick()) / c.Zoom);
                if (column > 690)
                    break;
                EXPECT_NEAR(s.NoteX(tick), column, 2) << tick;
                ++checked;
            }
            EXPECT_GT(checked, 3);
            // Bar lines on the axis too.
            const int32_t bar3 = song->TaktArtList.BarToTick(3);
            if (bar3 / c.Zoom < 690)
                EXPECT_NEAR(s.NoteX(bar3), int32_t(bar3 / c.Zoom), 1);
        }
        // The zoom 0 is ignored; the strip never touches the song.
        s.SetZoom(0, true);
        EXPECT_DOUBLE_EQ(s.Zoom(), c.Zoom);
        EXPECT_EQ(editortest::SongText(*song), saved);
    }
}

TEST(ScoreStrip, CursorShadingAndStartBar)
{
    auto song = editortest::ImportSong("bach_846.mid");
    const auto [track, part] = FirstPartWithNotes(*song);
    ASSERT_TRUE(part);
    TStripWindow w;
    TFixScoreEditor &s = *w.Strip;
    s.SetTrack(song.get(), track, part, 10.0, true);
    // The cursor: a column right of the tick's; the same tick or column leaves it.
    struct TMove {
        int32_t Tick;
        int32_t Column;   // after
        int32_t StoredTick;
    };
    const TMove moves[] = {{100, 11, 100}, {100, 11, 100}, {105, 11, 100}, {110, 12, 110}, {-50, -4, -50}};
    for (const TMove &m : moves) {
        s.SetPlayPosition(m.Tick);
        EXPECT_EQ(s.CursorColumn(), m.Column) << m.Tick;
        EXPECT_EQ(s.CursorTick(), m.StoredTick) << m.Tick;
    }
    // The part white where it lies in the window; a part outside is not shaded.
    const QImage inside = s.Grab(1);
    EXPECT_EQ(inside.pixel(2, 2) & 0xFFFFFF, 0xFFFFFFu);
    s.SetStartBar(song->TaktArtList.BarAtTick(part->PartEnd) + 2, true);
    const QImage outside = s.Grab(1);
    EXPECT_EQ(outside.pixel(2, 2) & 0xFFFFFF, 0xE0DED8u);
    // Without a part, or without a track: the diagonal.
    s.SetTrack(song.get(), track, nullptr, 10.0, true);
    TRecording_Canvas none;
    s.PaintView(none);
    EXPECT_NE(none.Text().find("LineTo 0,0 -> 700,100"), std::string::npos);
}

TEST(ScoreStrip, Pictures)
{
    auto song = editortest::ImportSong("bach_846.mid");
    const auto [track, part] = FirstPartWithNotes(*song);
    ASSERT_TRUE(part);
    TStripWindow w;
    TFixScoreEditor &s = *w.Strip;
    s.SetTrack(song.get(), track, part, 8.0, true);
    s.SetStartBar(2, true);
    s.SetPlayPosition(song->TaktArtList.BarToTick(2) + 700);
    TRecording_Canvas recording;
    s.PaintView(recording);
    EXPECT_TRUE(MatchesGoldenText(recording.Text(), SONAVIA_TEST_DATA "/scorestrip.txt"));
    if (!editortest::WritingPictures())
        return;
    editortest::WritePicture(s.Grab(1), "scorestrip_1x");
    editortest::WritePicture(s.Grab(2), "scorestrip_2x");
}
