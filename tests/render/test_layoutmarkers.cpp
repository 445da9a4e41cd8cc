/*
 * Adds a layout marker to a bitmap canvas, which has no marker list, and checks that it vanishes
 * without leaving ink; a marker object built directly keeps its tick and text.
 */
#include "platform/canvas/surfaces.h"
#include "render/layoutmarkers.h"
#include "support/renderfixtures.h"

#include <gtest/gtest.h>

TEST(LayoutMarkers, SurfacesWithoutAMarkerListDropThem)
{
    QImage image = ImageAtDpi(20, 20, 96);
    TBitmap_Canvas canvas(&image);
    AddLayoutMarker(canvas, 96, 12, "");
    EXPECT_EQ(canvas.LayoutMarkers(), nullptr);
    EXPECT_TRUE(InkBox(image).isEmpty());
    const TSVG_MarkerObject marker(480, 1, "Coda");
    EXPECT_EQ(marker.Kind, 6);
    EXPECT_EQ(marker.Tick, 480);
    EXPECT_EQ(marker.Text, "Coda");
}
