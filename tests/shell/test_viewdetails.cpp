// What a musician sees of the arrangement, the note editor and the score
// page on a real song opened through the main window: the track column's
// names and the arrangement's caption at the desktop's font, the velocity
// bars on the dark ground, the keyboard cursor of the note grid and of the
// score page plainly seen and told to screen readers.
#include "savegrabs.h"
#include "shellfixture.h"

#include "desktoppalettes.h"

#include "controls/controlstyle.h"
#include "controls/panels/farbverlauf.h"
#include "document/song.h"
#include "foundation/colors.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/settingsids.h"
#include "platform/canvas/recordingcanvas.h"
#include "scoreeditor/forms/scoreeditorform.h"
#include "scoreeditor/forms/scoreform.h"
#include "scoreeditor/page/scoreeditor.h"
#include "scoreeditor/page/scoreoverlays.h"
#include "sequencer/arrangement/partroll.h"
#include "sequencer/arrangement/sequenzerform.h"
#include "sequencer/arrangement/trackroll.h"
#include "sequencer/barroll.h"
#include "controls/sliders/scrollcomponent.h"
#include "sequencer/noteeditor/ctrlroll.h"
#include "sequencer/noteeditor/editorform.h"
#include "sequencer/noteeditor/keygrid.h"
#include "sequencer/noteeditor/multigridform.h"
#include "sequencer/noteeditor/notespans.h"
#include "sequencer/tapepanel.h"
#include "shell/song/songform.h"
#include "shell/song/songscoreview.h"
#include "shell/song/tapeview.h"
#include "song/document/track.h"

#include <QAccessible>
#include <QApplication>
#include <QFont>
#include <QImage>
#include <QPalette>
#include <QTest>

#include <cstdlib>
#include <sstream>
#include <string>

namespace viewdetails_tests {

class ViewDetails : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        keptFont_ = QApplication::font();
        keptPalette_ = QApplication::palette();
        song_ = OpenInWindow("bach_846.mid", "details.tsn");
        ASSERT_NE(song_, nullptr);
    }
    void TearDown() override
    {
        // The desktop as the tests after these find it.
        QApplication::setFont(keptFont_);
        QApplication::setPalette(keptPalette_);
        QApplication::processEvents();
        ShellTest::TearDown();
    }
    static void UseDesktop(int points, bool dark)
    {
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPointSize(points);
        QApplication::setFont(font);
        QApplication::setPalette(dark ? DarkDesktopPalette() : LightDesktopPalette());
        QApplication::processEvents();
    }
    QFont keptFont_;
    QPalette keptPalette_;
    TSongForm &Form() { return *qobject_cast<TSongForm *>(window_->SongWindow()); }
    TTapeView &Tape()
    {
        if (!dynamic_cast<TTapeView *>(Form().View()->Widget()))
            Form().SwitchView(2);
        return *dynamic_cast<TTapeView *>(Form().View()->Widget());
    }
    // The note editor of the third track, opened from the arrangement with the keys.
    TMultiGridForm &NoteEditor()
    {
        TTapeView &tape = Tape();
        TPartRoll &parts = *tape.Arrangement().PartView;
        QApplication::setActiveWindow(window_.get());
        parts.setFocus(Qt::OtherFocusReason);
        QTest::keyClick(&parts, Qt::Key_Home);
        while (parts.CurrentTrack < 3)
            QTest::keyClick(&parts, Qt::Key_Down);
        QTest::keyClick(&parts, Qt::Key_Return);
        return *static_cast<TEditorForm *>(tape.LowerPanel()->Widget())->GridForm();
    }
    TScoreEditor &ScorePage()
    {
        if (!ScoreFormOf(Form().View()))
            Form().SwitchView(3);
        TScoreEditorForm &form = *ScoreFormOf(Form().View())->EditorForm();
        form.SwitchEditorFromPalette(4);
        return *form.PageEditor();
    }

    TTapeSong *song_ = nullptr;
};

// The pixel height of the font of the first text drawn that holds the words.
int TextPixels(const std::string &recording, const std::string &words)
{
    std::istringstream lines(recording);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("TextOut ", 0) != 0 || line.find(words) == std::string::npos)
            continue;
        const size_t font = line.find("font=\"");
        const size_t comma = line.find("\",", font);
        if (font == std::string::npos || comma == std::string::npos)
            continue;
        return std::atoi(line.c_str() + comma + 2);
    }
    return 0;
}

TEST_F(ViewDetails, TheTrackColumnAndTheArrangementCaptionGrowWithTheDesktopFont)
{
    int namePixels[2] = {}, captionPixels[2] = {};
    for (int i = 0; i < 2; ++i) {
        const int points = i == 0 ? 9 : 13;
        SCOPED_TRACE(std::to_string(points) + " points");
        UseDesktop(points, false);
        TSequenzerForm &arrangement = Tape().Arrangement();
        QApplication::processEvents();
        const QFontMetrics metrics(ControlFont(arrangement.font()));
        // The track names in the desktop's font, in rows they fit.
        TRecording_Canvas column;
        arrangement.TrackColumn->PaintAll(column);
        namePixels[i] = TextPixels(column.Text(), "\"RECORD\"");
        EXPECT_GE(namePixels[i], metrics.ascent()) << column.Text().substr(0, 600);
        EXPECT_GE(arrangement.TrackColumn->RowHeight, metrics.height());
        // The caption bar as high as its text, the rows below it.
        TWOXFarbverlauf &caption = *arrangement.WOXFarbverlauf;
        EXPECT_GE(caption.height(), metrics.height());
        TRecording_Canvas bar;
        caption.Paint(bar);
        captionPixels[i] = TextPixels(bar.Text(), "Arrangement");
        EXPECT_GE(captionPixels[i], metrics.ascent()) << bar.Text();
        EXPECT_GE(arrangement.TrackColumn->y(), caption.geometry().bottom());
        EXPECT_GE(arrangement.VolumeIncScroller->y(), caption.geometry().bottom());
        EXPECT_GE(arrangement.TrackColumn->y(), arrangement.VolumeIncScroller->geometry().bottom());
        EXPECT_GE(arrangement.PartView->y(), arrangement.BarRuler->geometry().bottom());
        SaveGrabs(arrangement, QStringLiteral("arrangement_%1pt").arg(points));
    }
    EXPECT_GT(namePixels[1], namePixels[0]);
    EXPECT_GT(captionPixels[1], captionPixels[0]);
}

// The velocity bars of the part shown reach 3:1 with the lane's ground in
// both palettes, measured from the drawn pixels at the notes' columns.
TEST_F(ViewDetails, TheVelocityBarsStandOutOnTheLightAndTheDarkGround)
{
    NoteEditor();
    auto &form = *static_cast<TEditorForm *>(Tape().LowerPanel()->Widget());
    form.OpenCtrlForm();
    QApplication::processEvents();
    TCtrlRoll *lane = nullptr;
    for (TCtrlRoll *roll : form.findChildren<TCtrlRoll *>())
        if (roll->Lane() == TLaneKind::Velocity && roll->EditedPart() && roll->isVisible())
            lane = roll;
    ASSERT_NE(lane, nullptr);
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        UseDesktop(9, dark);
        lane->repaint();
        const QImage picture = lane->grab().toImage();
        const double ratio = picture.devicePixelRatio();
        const uint32_t ground = lane->Colors.PartBack;
        int measured = 0;
        double weakest = 21;
        const TNoteSpans &spans = lane->Spans();
        for (const TNoteSpan &note : spans.All()) {
            const int32_t x = lane->ColumnOf(int64_t(lane->PartStartTick()) + note.Start + 1);
            if (x < 2 || x >= lane->width() - 2 || note.Velocity < 20)
                continue;
            const QColor bar = picture.pixelColor(int(x * ratio), int((lane->RefLine - 2) * ratio));
            weakest = std::min(weakest, ContrastRatio(WinFromColor(bar), ground));
            ++measured;
        }
        ASSERT_GT(measured, 3) << "no bar in view";
        EXPECT_GE(weakest, 3.0) << "bars on " << std::hex << ground;
        SaveGrabs(*lane, QStringLiteral("velocity_lane_%1").arg(dark ? "dark" : "light"));
    }
}

// The note grid's keyboard cursor: a frame two pixels wide around its cell,
// at least twelve pixels across at every zoom, 3:1 with the rows in both
// palettes, and where it stands is the grid's description for readers
// (a change of it is announced to them).
TEST_F(ViewDetails, TheNoteGridsKeyboardCursorIsPlainlySeenAndToldToReaders)
{
    TMultiGridForm &editor = NoteEditor();
    auto &grid = static_cast<TKeyGrid &>(editor.VisibleGrid());
    grid.UnmarkAll(false);
    QApplication::setActiveWindow(window_.get());
    grid.setFocus(Qt::OtherFocusReason);
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        UseDesktop(9, dark);
        QTest::keyClick(&grid, Qt::Key_Right);
        ASSERT_TRUE(grid.CursorShown());
        grid.repaint();
        const QImage picture = grid.grab().toImage();
        const double ratio = picture.devicePixelRatio();
        // The cursor's pixels: those of its colour.
        const QColor ink = ColorFromWin(grid.CursorColour());
        QRect drawn;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (picture.pixelColor(x, y) == ink)
                    drawn |= QRect(x, y, 1, 1);
        ASSERT_FALSE(drawn.isEmpty()) << "no cursor drawn";
        EXPECT_GE(drawn.width(), int(12 * ratio));
        EXPECT_GE(drawn.height(), int(12 * ratio));
        // A frame two pixels wide: its left edge's second column is the cursor's too.
        const int middle = drawn.center().y();
        EXPECT_EQ(picture.pixelColor(drawn.left() + int(ratio), middle), ink);
        for (uint32_t row : {grid.Colors.PartBack, grid.Colors.PartBlackRow})
            EXPECT_GE(ContrastRatio(grid.CursorColour(), row), 3.0) << std::hex << row;
        SaveGrabs(grid, QStringLiteral("notegrid_cursor_%1").arg(dark ? "dark" : "light"));
    }
    // Readers hear where it stands, and again when it moves.
    const QString where = grid.CursorDescription();
    EXPECT_TRUE(where.startsWith(QStringLiteral("Cursor: bar "))) << where.toStdString();
    EXPECT_NE(where.indexOf(QStringLiteral(", note ")), -1) << where.toStdString();
    QAccessibleInterface *node = QAccessible::queryAccessibleInterface(&grid);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->text(QAccessible::Description), where);
    QTest::keyClick(&grid, Qt::Key_Up);
    EXPECT_NE(grid.CursorDescription(), where) << "a semitone higher";
    EXPECT_EQ(node->text(QAccessible::Description), grid.CursorDescription());
}

// The score page's keyboard cursor: a frame three pixels wide between
// white edges, at least sixteen pixels across at any zoom, red that reads
// on the paper; where it stands is the view's description for readers.
TEST_F(ViewDetails, TheScorePagesKeyboardCursorIsPlainlySeenAndToldToReaders)
{
    TScoreEditor &page = ScorePage();
    page.UnmarkAll(true);
    QApplication::setActiveWindow(window_.get());
    page.setFocus(Qt::OtherFocusReason);
    // Zoomed out as far as it goes: the cursor stays as large.
    for (int i = 0; i < 12; ++i)
        page.ZoomOut();
    QTest::keyClick(&page, Qt::Key_Right);
    ASSERT_TRUE(page.KeyCursorShown());
    QTest::keyClick(&page, Qt::Key_Right);
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        UseDesktop(9, dark);
        page.repaint();
        const QImage picture = page.grab().toImage();
        const double ratio = picture.devicePixelRatio();
        const QColor red = ColorFromWin(0x0000FF);
        // The red pixels around the cursor's place.
        QPoint centre;
        for (const TScoreOverlay &item : page.Overlays())
            if (item.Kind == TScoreOverlay::KeyCursor)
                centre = (page.ViewPointOf(item.Page, item.Area.left(), item.Area.top()) +
                          page.ViewPointOf(item.Page, item.Area.right() + 1, item.Area.bottom() + 1)) /
                         2;
        ASSERT_FALSE(centre.isNull()) << "no cursor among the overlays";
        // Along the row through its middle: from the middle leftwards to the frame,
        // three pixels of red, white outside them; and as far to the right.
        const int cy = int(centre.y() * ratio);
        const auto frameAt = [&](int from, int step) {
            int x = from;
            while (x >= 0 && x < picture.width() && picture.pixelColor(x, cy) != red && std::abs(x - from) < 80 * ratio)
                x += step;
            int width = 0;
            while (x >= 0 && x < picture.width() && picture.pixelColor(x, cy) == red)
                x += step, ++width;
            EXPECT_GE(width, int(TScoreEditor::KeyCursorStroke * ratio));
            if (x >= 0 && x < picture.width())
                EXPECT_EQ(picture.pixelColor(x, cy), QColor(Qt::white)) << "the white edge outside";
            return x;
        };
        const int left = frameAt(int(centre.x() * ratio), -1), right = frameAt(int(centre.x() * ratio), 1);
        EXPECT_GE(right - left, int(TScoreEditor::KeyCursorLeast * ratio)) << "across at least this";
        EXPECT_GE(ContrastRatio(0x0000FF, 0xFFFFFF), 3.0);
        SaveGrabs(page, QStringLiteral("scorepage_cursor_%1").arg(dark ? "dark" : "light"));
    }
    const QString where = page.KeyCursorDescription();
    EXPECT_TRUE(where.startsWith(QStringLiteral("Cursor: bar "))) << where.toStdString();
    EXPECT_NE(where.indexOf(QStringLiteral(", staff ")), -1) << where.toStdString();
    EXPECT_NE(where.indexOf(QStringLiteral(", page ")), -1) << where.toStdString();
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&page)->text(QAccessible::Description), where);
    QTest::keyClick(&page, Qt::Key_Right);
    EXPECT_NE(page.KeyCursorDescription(), where) << "a grid step on";
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&page)->text(QAccessible::Description),
              page.KeyCursorDescription());
}

TEST_F(ViewDetails, PicturesOfTheArrangement)
{
    if (!SavingGrabs())
        GTEST_SKIP() << "SONAVIA_SAVE_GRABS not set";
    for (int points : {9, 13})
        for (bool dark : {false, true}) {
            UseDesktop(points, dark);
            TTapeView &tape = Tape();
            QApplication::processEvents();
            SaveGrabs(tape.Arrangement(), QStringLiteral("arrangement_%1pt_%2").arg(points).arg(dark ? "dark" : "light"));
        }
}

}  // namespace viewdetails_tests
