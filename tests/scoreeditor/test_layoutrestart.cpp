// A layout that starts over lets its lines go: the notes marked on them are
// let go first, and marked again on the lines laid out anew.
#include "mousefixture.h"

#include "document/markedlist.h"
#include "engine/scoreobserver.h"
#include "platform/canvas/recordingcanvas.h"

#include <QTest>

#include <gtest/gtest.h>

#include <tuple>

namespace {

// The page point at the centre of the first note head drawn on page 1.
QPoint FirstDrawnNoteHead(TScoreEditor &e)
{
    TRecording_Canvas canvas(TScoreEditorBase::LayoutDpi);
    e.Pages()->PaintPages(1, 1, [&](int) -> TWOX_Canvas & { return canvas; }, [](int) {});
    for (const TRecordedOperation &op : canvas.Operations())
        if (op.Item.Kind == pkNote && op.Item.Object && op.Box.Right - op.Box.Left >= 2 &&
            op.Box.Bottom - op.Box.Top >= 2)
            return QPoint((op.Box.Left + op.Box.Right) / 2, (op.Box.Top + op.Box.Bottom) / 2);
    ADD_FAILURE() << "no note on page 1";
    return {};
}

}  // namespace

TEST(LayoutRestart, NotesMarkedWhenTheLinesAreLetGoAreMarkedAgainOnceLaidOut)
{
    mousetest::TSession session("hymn_two_staves.mid");
    TScoreEditor &e = session.E();
    const QPoint note = mousetest::Show(e, 1, FirstDrawnNoteHead(e));
    QTest::mouseClick(&e, Qt::LeftButton, {}, note);
    ASSERT_EQ(e.Selection().Count(), 1);
    const auto keyOf = [&] {
        const auto &marked = static_cast<const TMarkedNotenObj &>(*e.Selection().Marked(0));
        return std::tuple{marked.Track(), marked.SourceTick, marked.Key};
    };
    const auto before = keyOf();
    // As the pages do before their lines go.
    static_cast<TScoreObserver &>(e).LinesLetGo();
    EXPECT_EQ(e.Selection().Count(), 0);
    e.LayOutThroughPage(1);
    ASSERT_EQ(e.Selection().Count(), 1);
    EXPECT_EQ(keyOf(), before);
    EXPECT_NE(static_cast<const TMarkedNotenObj &>(*e.Selection().Marked(0)).NoteItem(), nullptr);
}
