// A layout that starts over lets its lines go: the notes marked on them are
// let go first, and marked again on the lines laid out anew.
#include "mousefixture.h"

#include "document/markedlist.h"
#include "engine/scoreobserver.h"

#include <QTest>

#include <gtest/gtest.h>

#include <tuple>

TEST(LayoutRestart, NotesMarkedWhenTheLinesAreLetGoAreMarkedAgainOnceLaidOut)
{
    mousetest::TSession session("hymn_two_staves.mid");
    TScoreEditor &e = session.E();
    const QPoint note = mousetest::Show(e, 1, mousetest::FirstNoteHead(e));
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
