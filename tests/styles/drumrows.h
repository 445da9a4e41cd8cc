#pragma once
// The drum grid of a note editor host and the label column beside it agree:
// every hit of the part lies on the row whose label names its key, and a
// click on the first, a middle and the last row shown writes the key its
// label names; as the part opens, scrolled to the first row and to the
// last.
#include "controls/sliders/alscrollbar.h"
#include "foundation/codepage.h"
#include "sequencer/noteeditor/drumgrid.h"
#include "sequencer/noteeditor/multigridform.h"
#include "song/document/part.h"

#include <QListWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <string>

inline void CheckDrumRowsAgree(TMultiGridForm &form, const std::function<TPart &()> &partOf)
{
    auto *labels = form.findChild<QListWidget *>(QStringLiteral("DrumRoll"));
    auto *grid = form.findChild<TDrumGrid *>();
    ASSERT_TRUE(labels && grid);
    ASSERT_TRUE(grid->NoteFamily) << "no drum kit";
    ASSERT_TRUE(labels->isVisible() && grid->isVisible());
    // The key a label names ("38;Acoustic Snare") at a height of the grid.
    auto labelKeyAt = [&](int gridY) {
        const QPoint at = labels->viewport()->mapFromGlobal(grid->mapToGlobal(QPoint(0, gridY)));
        const QListWidgetItem *item = labels->itemAt(QPoint(4, at.y()));
        return item ? std::stoi(FromQString(item->text())) : -1;
    };
    // The hits of the key in the cell that starts at the tick.
    auto hitsOfKey = [&](const TPart &part, int key, int32_t cell) {
        int hits = 0;
        for (const TMidiCounter *counter : *part.Notes)
            for (int m = 0; m < counter->Msgs.Count(); ++m) {
                const TMidiMsg &msg = *counter->Msgs.Msg(m);
                hits += counter->Tick >= cell && counter->Tick < cell + grid->Cell() &&
                        msg.EffectiveStatus() == 0x90 && msg.Data2 > 0 && msg.Data1 == key;
            }
        return hits;
    };
    // cellsFromEnd: each check writes into a cell of its own near the part's end.
    auto check = [&](const char *when, int32_t cellsFromEnd) {
        SCOPED_TRACE(when);
        const TPart &part = partOf();
        for (const TNoteSpan &hit : grid->SpansOf(part).All()) {
            const TRect rect = grid->NoteRect(part.PartStart + hit.Start, part.PartStart + hit.End, hit.Key);
            if (rect.Top >= 0 && rect.Bottom <= grid->height())
                EXPECT_EQ(labelKeyAt((rect.Top + rect.Bottom) / 2), hit.Key) << "a hit drawn on another row";
        }
        const int rows = grid->height() / grid->RowHeight;
        ASSERT_GT(rows, 2);
        const int32_t cell = ((part.PartEnd - part.PartStart) / grid->Cell() - cellsFromEnd) * grid->Cell();
        const int x = grid->ColumnOf(part.PartStart + cell + grid->Cell() / 2);
        for (const int row : {0, rows / 2, rows - 1}) {
            SCOPED_TRACE("row " + std::to_string(row));
            const int y = row * grid->RowHeight + grid->RowHeight / 2;
            const int key = labelKeyAt(y);
            ASSERT_GE(key, 0);
            ASSERT_EQ(hitsOfKey(partOf(), key, cell), 0);
            QTest::mouseClick(grid, Qt::LeftButton, {}, QPoint(x, y));
            EXPECT_EQ(hitsOfKey(partOf(), key, cell), 1) << "no hit of the label's key " << key;
        }
    };
    check("as the part opens", 0);
    TALScrollBar &rows = form.VertScrollbar();
    ASSERT_GT(rows.Max(), 1) << "the kit has more rows than the grid shows";
    rows.SetPosition(0);
    check("scrolled to the first row", 1);
    rows.SetPosition(rows.Max());
    check("scrolled to the last row", 2);
}
