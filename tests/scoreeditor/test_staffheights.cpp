// The key a click at a height of a staff enters: the step under the pointer
// by the staff's clef, on the orchestral song's treble and bass staves.
#include "editorfixture.h"

#include "layout/pagelines.h"
#include "layout/printtrack.h"

#include <gtest/gtest.h>

#include <set>

using editortest::TEditorWindow;
using editortest::TRecordingHost;

TEST(StaffHeights, TheStepUnderThePointerGivesTheKeyByTheClef)
{
    editortest::UseMusicFonts();
    auto song = editortest::ScoredSong("concerto_for_orchestra_1.mid");
    TRecordingHost host(song.get());
    TEditorWindow window(host);
    TScoreEditor &e = window.Editor();
    e.SetSong(song.get(), 0);
    e.LayOutThroughPage(1);
    struct TRow {
        int32_t Below;   // score units below the staff's top line
        int Treble, Bass;
    };
    const TRow rows[] = {
        {0, 77, 57},     // top line: F5, A3
        {10, 76, 55},    // the space below it: E5, G3
        {40, 71, 50},    // middle line: B4, D3
        {80, 64, 43},    // bottom line: E4, G2
        {90, 62, 41},    // below it: D4, F2
        {-20, 81, 60},   // the ledger line above: A5, C4
    };
    const TPageLineObject &line = e.Pages()->Line(1, 0);
    const TScorePages::TLineBox box = e.Pages()->LineBox(1, 0);
    const double ns = e.Pages()->NoteSize();
    std::set<int> clefs;
    for (int s = 0; s < line.StaffCount(); ++s) {
        const TPageLineTrackObject &staff = *line.Staff(s);
        if (!staff.Visible || !staff.PrintTrack || staff.PrintTrack->SmallNote ||
            (staff.PrintTrack->KeyType != 0 && staff.PrintTrack->KeyType != 2))
            continue;
        const bool bass = staff.PrintTrack->KeyType == 2;
        const double top = box.Top + (staff.yOffset + staff.yFirst) * ns;
        const int32_t x = box.Left + int32_t((line.Bars->Bar(1)->X + 10) * ns);
        ASSERT_TRUE(e.LocateStaffAt(1, x, int32_t(top + 40 * ns)));
        ASSERT_EQ(e.Hit().Staff, s);
        clefs.insert(staff.PrintTrack->KeyType);
        for (const TRow &row : rows)
            EXPECT_EQ(e.KeyAtStaffHeight(e.Hit(), int32_t(std::lround(top + row.Below * ns))),
                      bass ? row.Bass : row.Treble)
                << "staff " << s << " " << row.Below << " below the top line";
    }
    EXPECT_EQ(clefs, (std::set<int>{0, 2}));
    EXPECT_EQ(e.KeyAtStaffHeight(TScoreHit{}, 0), 60);
}
