// What is drawn knows what it is: every operation on the recording surface
// keeps the layout item it draws, so a test asks where a given note was
// drawn, and what was drawn at a pixel; the editors' hit test finds it there.
#include "document/midifiles/smfimport.h"
#include "document/song.h"
#include "engine/scorepages.h"
#include "layout/barspacing.h"
#include "layout/noteitem.h"
#include "layout/pagelines.h"
#include "layout/scoredata.h"
#include "support/fixedmetrics.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

namespace {

TEST(PaintedItems, ANoteIsDrawnWhereItsLineAndBarStandAndIsFoundThere)
{
    const std::string path = std::string(SONAVIA_TEST_DATA) + "/popsong.kar";
    TTapeSong song(path);
    TSmfImportOptions options;
    options.Read.KaraokeFile = true;
    TSmfImport reader(song, options, nullptr);
    ASSERT_TRUE(reader.ImportFile(path).Ok());
    song.EnsureScoreData();
    TFixedMetricsRecording measure, canvas;
    TScorePages pages(song, *song.GetScoreData(0), 96, measure);
    pages.PaintPages(1, 1, [&](int) -> TWOX_Canvas & { return canvas; }, [](int) {});

    // The first note of the second line's second bar, on its first staff
    // that has one.
    const TPageLineObject &line = pages.Line(1, 1);
    const TBarInfoObject &bar = *line.Bars->Bar(1);
    const TNoteItem *note = nullptr;
    int staff = 0;
    for (; staff < line.StaffCount() && !note; ++staff)
        for (int voice = 1; voice <= TPageLineTrackObject::Voices && !note; ++voice) {
            const auto &bars = line.Staff(staff)->BarNotes(voice);
            if (bars.size() > 1 && bars[1])
                for (int i = 0; i < bars[1]->Count() && !note; ++i)
                    if (bars[1]->NoteItem(i)->HasFlag(nfNoteStart))
                        note = bars[1]->NoteItem(i);
        }
    ASSERT_NE(note, nullptr);
    --staff;

    const TRect where = canvas.WhereDrawn(note);
    ASSERT_LT(where.Left, where.Right);
    // Within its line's box on the page, right of its bar's start.
    const TScorePages::TLineBox box = pages.LineBox(1, 1);
    const double pixels = 96.0 / 600.0;
    EXPECT_GE(where.Left, int32_t(box.Left * pixels + bar.X * pages.Zoom()) - 1);
    EXPECT_LE(where.Right, int32_t(box.Right * pixels) + 1);
    EXPECT_GE(where.Top, int32_t(box.Top * pixels) - 40);
    EXPECT_LE(where.Bottom, int32_t(box.Bottom * pixels) + 40);

    // What was drawn at the middle of its box: the note, on its staff, in its bar.
    bool found = false;
    for (const TPaintedItem &item : canvas.ItemsAt((where.Left + where.Right) / 2, (where.Top + where.Bottom) / 2))
        if (item.Object == note) {
            found = true;
            EXPECT_EQ(item.Kind, pkNote);
            EXPECT_EQ(item.Staff, staff);
            EXPECT_EQ(item.Bar, bar.Ordinal);
            EXPECT_EQ(item.Key, note->Key);
        }
    EXPECT_TRUE(found);

    // The editors' hit test asks the pages, which paint only that line again.
    const int64_t painted = pages.LinesPainted();
    bool hit = false;
    for (const TPaintedItem &item : pages.ItemsAt(1, (where.Left + where.Right) / 2, (where.Top + where.Bottom) / 2))
        hit = hit || (item.Object == note && item.Kind == pkNote);
    EXPECT_TRUE(hit);
    EXPECT_LE(pages.LinesPainted() - painted, 2);
    EXPECT_TRUE(pages.ItemsAt(1, 2, 2).empty());

    // The page's operations draw the kinds of the page.
    std::set<int> kinds;
    for (const TRecordedOperation &op : canvas.Operations())
        kinds.insert(op.Item.Kind);
    for (const int kind : {pkNote, pkRest, pkClef, pkKeySignature, pkTimeSignature, pkBarLine, pkText})
        EXPECT_TRUE(kinds.count(kind)) << "kind " << kind;
}

} // namespace
