// The staves of the line editor's single line stand apart by the ink they
// paint, as on pages: wherever an element of one staff stands over one of
// the staff under it, the two keep clear.
#include "songfixture.h"

#include "engine/rendercontext.h"
#include "engine/scoreline.h"
#include "engine/scoresetup.h"

#include "layout/pagelines.h"
#include "platform/canvas/recordingcanvas.h"
#include "support/facingink.h"
#include "support/fixedmetrics.h"
#include "support/renderfixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <thread>

TEST(LineStaffDistances, TheLineEditorsStavesKeepTheirInkApart)
{
    RegisterTestFonts();
    const struct {
        const char *Name;
        const char *Table;
        bool Grows;   // the staves stand further apart than their stored distance
    } cases[] = {
        {"hands apart", "track 2: E5 q, G5 q, C6 h\ntrack 3 staff=2: C3 h, G2 h\n", false},
        {"sixteenths down to a climbing bass",
         "track 2: A4 s, F4 s, D4 s, B3 s, C4 s, A3 s, F4 s, C4 s, B3 s, G3 s, E4 s, B3 s, A3 s, F4 s, D4 s, B3 s\n"
         "track 3 staff=2: C4 e, E4 e, G4 e, C5 e, E5 e, G5 e, C6 e, E5 e\n",
         true},
        {"a melody under ledger lines over a bass in the treble's range",
         "track 2: C4 h, A3 h\ntrack 3 staff=2: E5 q, G5 q, A5 h\n", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TSongFixture f = BuildSongFixture(std::string("time 4/4\n") + c.Table, 96);
        TFixedMetricsRecording measure;
        TRecording_Canvas canvas(300, rkBoxes);
        int32_t distance = 0, stored = 0;
        // Glyph boxes from the test fonts, measured on a thread of its own.
        std::thread([&] {
            TScoreLine line(MakeRenderContext(*f.Song, nullptr), vmLineEditor);
            line.Bind(f.Song.get(), f.Score.get(), 0, measure);
            ASSERT_EQ(line.Fill(1, 1, 4000, 1.0, 0), 1);
            const TPageLineObject &l = *line.Line();
            ASSERT_EQ(l.StaffCount(), 2);
            const TPageLineTrackObject &upper = *l.Staff(0), &lower = *l.Staff(1);
            distance = lower.yOffset + lower.yFirst - upper.yOffset - upper.yFirst;
            const TTrackOffsets &o = upper.PrintTrack->ActiveOffsets;   // yFirst, yNext...
            stored = o[1] + lower.PrintTrack->ActiveOffsets[0];
            line.Paint(canvas, 0, 0, 4000, 1.0);
        }).join();
        EXPECT_EQ(distance > stored, c.Grows) << distance << " against " << stored;
        int32_t left = INT32_MAX;
        for (const TRecordedOperation &op : canvas.Operations())
            if (op.Item.Kind == pkBarLine)
                left = std::min(left, op.Box.Left);
        const TFacingInk facing =
            FacingInk(StaffInk(canvas.Operations(), 0, left), StaffInk(canvas.Operations(), 1, left));
        EXPECT_GE(facing.Gap, 6) << FacingInkText(facing);
    }
}
