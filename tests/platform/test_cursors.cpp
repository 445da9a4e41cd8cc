/*
 * Checks the drawn cursor pictures and the registry that maps cursor ids to QCursor objects. The
 * same drawings are compared twice with stored references, once as recorded canvas operations and
 * once as pixels. The registry is shared by the whole program: its tests clear or fill it before
 * asking for a cursor, and an id without an entry gives the arrow.
 */
#include "foundation/globals.h"
#include "platform/canvas/recordingcanvas.h"
#include "platform/canvas/surfaces.h"
#include "platform/resources/cursors.h"
#include "support/golden.h"

#include <QImage>
#include <gtest/gtest.h>

#include <string>

namespace {

// The order counts: it fixes the sequence in the golden recording and the places in the golden
// image, so both change with it.
constexpr int PictureIds[] = {crCopy,   crPlusMinusSmall, crCopyIn,      crCut,    crDelete,    crStamp,
                              crDeleteGom, crMelt,        crMultiSelect, crSelect, crInsertPen, crPlusMinus};

} // namespace

TEST(CursorPictures, DrawingsMatchTheGoldenRecording)
{
    TRecording_Canvas canvas;
    for (int id : PictureIds) {
        ASSERT_TRUE(HasCursorPicture(id)) << id;
        // Marks in the recording where a picture begins, so that a difference can be traced to its
        // id.
        canvas.Note("cursor " + std::to_string(id));
        DrawCursorPicture(canvas, id);
    }
    EXPECT_TRUE(MatchesGoldenText(canvas.Text(), SONAVIA_TEST_DATA "/cursor_pictures.txt"));

    TRecording_Canvas none;
    // Ids without a drawing of their own must leave the canvas untouched and give a null image.
    for (int id : {int(crMove), int(crInsert), 0, 15}) {
        EXPECT_FALSE(HasCursorPicture(id)) << id;
        DrawCursorPicture(none, id);
        EXPECT_TRUE(CursorPicture(id).isNull()) << id;
    }
    EXPECT_TRUE(none.Operations().empty());
}

TEST(CursorPictures, PicturesMatchTheGoldenImage)
{
    // All pictures side by side on white, as they show on the screen.
    QImage strip(CursorSize * int(std::size(PictureIds)), CursorSize, QImage::Format_ARGB32_Premultiplied);
    strip.fill(Qt::white);
    TBitmap_Canvas canvas(&strip);
    for (size_t i = 0; i < std::size(PictureIds); ++i) {
        const QImage picture = CursorPicture(PictureIds[i]);
        ASSERT_EQ(picture.size(), QSize(CursorSize, CursorSize));
        EXPECT_TRUE(picture.hasAlphaChannel());
        EXPECT_EQ(qAlpha(picture.pixel(31, 0)), 0) << PictureIds[i];   // the background stays transparent
        const int32_t left = int32_t(i) * CursorSize;
        canvas.StretchDraw(TRect{left, 0, left + CursorSize, CursorSize}, picture);
    }
    // Painting has to be finished before strip is read for the comparison.
    canvas.EndPaint();
    EXPECT_TRUE(MatchesGoldenImage(strip, SONAVIA_TEST_DATA "/cursor_pictures.png"));
}

TEST(CursorPictures, TheRegistryKeepsWhatIsSetUntilCleared)
{
    // Entries left by another test would otherwise show up here.
    ClearScreenCursors();
    EXPECT_EQ(ScreenCursor(crCopy).shape(), Qt::ArrowCursor);
    SetScreenCursor(crMove, QCursor(Qt::SizeAllCursor));
    EXPECT_EQ(ScreenCursor(crMove).shape(), Qt::SizeAllCursor);
    EXPECT_EQ(ScreenCursor(crInsert).shape(), Qt::ArrowCursor);
    ClearScreenCursors();
    EXPECT_EQ(ScreenCursor(crMove).shape(), Qt::ArrowCursor);
}

TEST(CursorPictures, RegisterPutsEveryCursorIntoTheRegistry)
{
    RegisterCursors();
    EXPECT_EQ(ScreenCursor(crMove).shape(), Qt::SizeAllCursor);
    EXPECT_EQ(ScreenCursor(crInsert).shape(), Qt::ArrowCursor);
    for (int id : PictureIds) {
        const QCursor cursor = ScreenCursor(id);
        EXPECT_EQ(cursor.shape(), Qt::BitmapCursor) << id;
        EXPECT_EQ(cursor.pixmap().size(), QSize(CursorSize, CursorSize)) << id;
        // The pen points with a spot near its lower left corner, the others with their upper left
        // corner.
        EXPECT_EQ(cursor.hotSpot(), id == crInsertPen ? QPoint(1, 30) : QPoint(0, 0)) << id;
    }
}
