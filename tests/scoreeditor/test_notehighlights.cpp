// The note items of marked notes are drawn highlighted in the page editor:
// marking shows them, unmarking and deleting clear them, and after a delete
// only the note marked next is highlighted.
#include "mousefixture.h"

#include "document/markedlist.h"
#include "layout/noteitem.h"
#include "platform/canvas/recordingcanvas.h"

#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using mousetest::TSession;

// One note item with a box in page units; the item pointer serves as identity, so it is compared
// and never owned here.
struct THighlightedInk {
    const TNoteItem *Item;
    QRect Box;
};

// The note items drawn on the page, once each, with their smallest box.
std::vector<THighlightedInk> NotesOnPage(TScoreEditor &e, int page)
{
    TRecording_Canvas canvas(TScoreEditorBase::LayoutDpi);
    e.Pages()->ForgetDrawings();
    e.Pages()->PaintPages(page, page, [&](int) -> TWOX_Canvas & { return canvas; }, [](int) {});
    std::vector<THighlightedInk> found;
    for (const TRecordedOperation &op : canvas.Operations()) {
        // Operations under 2 units wide or high are skipped, so a note drawn only by such thin
        // strokes is not listed at all.
        if (op.Item.Kind != pkNote || !op.Item.Object || op.Box.Right - op.Box.Left < 2 || op.Box.Bottom - op.Box.Top < 2)
            continue;
        const auto *item = static_cast<const TNoteItem *>(op.Item.Object);
        // Right and Bottom are exclusive while QRect's corner points are inclusive, hence the
        // minus one: Left 10 and Right 14 give 10 to 13, a width of 4.
        const QRect box(QPoint(op.Box.Left, op.Box.Top), QPoint(op.Box.Right - 1, op.Box.Bottom - 1));
        auto at = std::find_if(found.begin(), found.end(), [&](const THighlightedInk &f) { return f.Item == item; });
        // A note painted by several operations keeps the place of its first one, so the list stays
        // in paint order while its box shrinks to the smallest by area.
        if (at == found.end())
            found.push_back({item, box});
        else if (box.width() * box.height() < at->Box.width() * at->Box.height())
            at->Box = box;
    }
    return found;
}

// Reads the Selected flag of the items painted on page 1, not their colour, and returns them in
// paint order.
std::vector<const TNoteItem *> HighlightedItems(TScoreEditor &e)
{
    std::vector<const TNoteItem *> shown;
    for (const THighlightedInk &note : NotesOnPage(e, 1))
        if (note.Item->Selected)
            shown.push_back(note.Item);
    return shown;
}

// The cast is unchecked: the mark at this index must exist and be a note.
const TNoteItem *MarkedNoteItem(TScoreEditor &e, int index)
{
    return static_cast<const TNoteItem *>(TScoreEditorBase::MarkedObject(*e.Selection().Marked(index)));
}

} // namespace

TEST(NoteHighlights, MarkedNotesShowHighlightedAndDeletingLeavesOnlyTheNextOne)
{
    TSession s("popsong.kar");
    TScoreEditor &e = s.E();
    e.SetZoom(0.3);
    e.SetWorkMode(swm_SelectMode);
    e.Relayout();
    const std::vector<THighlightedInk> notes = NotesOnPage(e, 1);
    // Notes 1 and 2 get clicked, and another must remain for the mark to pass to after the delete.
    ASSERT_GE(notes.size(), 4u);
    EXPECT_TRUE(HighlightedItems(e).empty());

    QTest::mouseClick(&e, Qt::LeftButton, {}, mousetest::Show(e, 1, notes[1].Box.center()));
    QTest::mouseClick(&e, Qt::LeftButton, Qt::ControlModifier, mousetest::Show(e, 1, notes[2].Box.center()));
    ASSERT_EQ(e.Selection().Count(), 2);
    const TNoteItem *first = MarkedNoteItem(e, 0), *second = MarkedNoteItem(e, 1);
    // Vector equality also compares order, so the marks must run in paint order here.
    EXPECT_EQ(HighlightedItems(e), (std::vector<const TNoteItem *>{first, second}));

    // Ctrl takes one out: it is drawn plain again.
    QTest::mouseClick(&e, Qt::LeftButton, Qt::ControlModifier, mousetest::Show(e, 1, notes[1].Box.center()));
    ASSERT_EQ(e.Selection().Count(), 1);
    EXPECT_EQ(HighlightedItems(e), (std::vector<const TNoteItem *>{second}));

    e.DeleteSelection();
    ASSERT_EQ(e.Selection().Count(), 1);
    ASSERT_EQ(e.Selection().Marked(0)->Kind, mkNote);
    // The item is fetched again from the selection, as the one held in second belonged to the
    // deleted note; comparing the whole list also catches a leftover highlight.
    EXPECT_EQ(HighlightedItems(e), (std::vector<const TNoteItem *>{MarkedNoteItem(e, 0)}));
}
