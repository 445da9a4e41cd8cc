// The frame selection's find tool on real scores: a frame marks each object
// it touches as a click on it marks it, a note by its head and once with all
// its pieces; a frame in the page's margin marks nothing; what the frame
// marked is dragged as one step, each note moved once, and undone to the
// saved bytes.
#include "mousefixture.h"

#include "document/markedlist.h"
#include "document/song.h"
#include "editing/undoapply.h"
#include "layout/noteitem.h"
#include "layout/pagelines.h"
#include "notation/macro.h"
#include "song/events/inlinecodes.h"
#include "platform/canvas/recordingcanvas.h"
#include "scoreeditor/page/scoreeditor.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/document/undostore.h"
#include "song/events/collections.h"
#include "song/events/midimsg.h"

#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

namespace {

using mousetest::TSession;

// Each object of the kind on the page with its largest ink that is no thin
// stroke (a note's head), in drawing order; page units.
std::vector<std::pair<const void *, QRect>> FindableInk(TScoreEditor &e, int page, uint8_t kind)
{
    TRecording_Canvas canvas(TScoreEditorBase::LayoutDpi);
    e.Pages()->PaintPages(page, page, [&](int) -> TWOX_Canvas & { return canvas; }, [](int) {});
    std::vector<std::pair<const void *, QRect>> found;
    std::map<const void *, size_t> index;
    for (const TRecordedOperation &op : canvas.Operations()) {
        const int w = op.Box.Right - op.Box.Left, h = op.Box.Bottom - op.Box.Top;
        if (op.Item.Kind != kind || !op.Item.Object || w * 4 <= h || h * 4 <= w)
            continue;
        const QRect box(QPoint(op.Box.Left, op.Box.Top), QPoint(op.Box.Right - 1, op.Box.Bottom - 1));
        const auto [at, added] = index.insert({op.Item.Object, found.size()});
        if (added)
            found.push_back({op.Item.Object, box});
    }
    return found;
}

// The fields of a marked note's record a click and a frame both fill.
std::string NoteRecordOf(const TMarkedObjBase &marked)
{
    const TScoreHitRec &h = static_cast<const TMarkedNotenObj &>(marked).Hit;
    return std::to_string(h.Track) + " " + std::to_string(h.Tick) + " " + std::to_string(h.PositionKey) + " " +
           std::to_string(h.PartIndex) + " " + std::to_string(h.Key) + " " + std::to_string(h.EditorA) + " " +
           std::to_string(h.EditorB) + " " + std::to_string(h.EditorE) + " " + std::to_string(h.Owner) + " " +
           std::to_string(reinterpret_cast<uintptr_t>(h.NoteItem));
}

// The first head of the line's first staff, leftmost.
QRect FirstHeadOfLine(TScoreEditor &e, int line)
{
    const QPoint above = mousetest::PagePoint(e, {1, line, 0, 0, 0.0, -4});
    const QPoint below = mousetest::PagePoint(e, {1, line, 0, 0, 0.0, 12});
    QRect first;
    for (const auto &[object, box] : FindableInk(e, 1, pkNote))
        if (box.top() >= above.y() && box.bottom() <= below.y() && (first.isNull() || box.left() < first.left()))
            first = box;
    return first;
}

}  // namespace

TEST(ScoreFind, AFrameMarksWhatItTouchesAsAClickMarksItAtEveryZoom)
{
    TSession s("bach_846.mid");
    TScoreEditor &e = s.E();
    for (const double zoom : {0.5, 1.0, 2.0}) {
        SCOPED_TRACE(zoom);
        e.SetZoom(zoom);
        const QRect head = FirstHeadOfLine(e, 1);
        ASSERT_FALSE(head.isNull());
        // A click on the head: the record the frame must give.
        QTest::mouseClick(&e, Qt::LeftButton, {}, mousetest::Show(e, 1, head.center()));
        ASSERT_EQ(e.Selection().Count(), 1);
        ASSERT_EQ(e.Selection().Marked(0)->Kind, mkNote);
        const std::string clicked = NoteRecordOf(*e.Selection().Marked(0));
        e.UnmarkAll(true);
        // From the page's margin above the staff to a third into the head:
        // the head is touched, not enclosed.
        const TScorePages::TLineBox line = e.Pages()->LineBox(1, 1);
        const QPoint from(line.Left - 40, head.top() - 60);
        const QPoint to(head.left() + head.width() / 3, head.center().y());
        const QPoint start = mousetest::Show(e, 1, from);
        mousetest::Drag(e, start, e.ViewPointOf(1, to.x(), to.y()));
        ASSERT_EQ(e.Selection().Count(), 1);
        EXPECT_EQ(NoteRecordOf(*e.Selection().Marked(0)), clicked);
        EXPECT_EQ(e.ScreenSubSelectMode(), ssm_Noten);
        e.UnmarkAll(true);
        // A frame in the margin only touches nothing.
        const QPoint margin(line.Left - 200, head.top() - 60);
        // Shown first: the end point is taken in the view as scrolled.
        const QPoint corner = mousetest::Show(e, 1, margin);
        mousetest::Drag(e, corner, e.ViewPointOf(1, line.Left - 60, head.bottom() + 60));
        EXPECT_EQ(e.Selection().Count(), 0);
    }
    EXPECT_EQ(s.Song->UndoStore.UndoList().Count(), 0);
}

TEST(ScoreFind, ANoteIsFoundOnceWithEveryPieceDrawnForIt)
{
    TSession s("concerto_for_orchestra_1.mid");
    TScoreEditor &e = s.E();
    e.SetZoom(0.5);
    TRecording_Canvas page(TScoreEditorBase::LayoutDpi);
    e.Pages()->PaintPages(1, 1, [&](int) -> TWOX_Canvas & { return page; }, [](int) {});
    // The pieces of each tied note the page draws, by its note-on.
    std::map<const void *, std::set<const TNoteItem *>> pieces;
    for (const TRecordedOperation &op : page.Operations())
        if (op.Item.Kind == pkNote && op.Item.Object)
            if (const auto *item = static_cast<const TNoteItem *>(op.Item.Object); item->Source)
                pieces[item->Source].insert(item);
    const TNoteItem *tied = nullptr;
    for (const auto &[source, items] : pieces)
        if (items.size() > 1) {
            tied = *items.begin();
            break;
        }
    ASSERT_NE(tied, nullptr) << "no note drawn in two pieces on the first page";
    // A frame over the whole page: each note once, its pieces with it.
    std::vector<TMarkPlace> marks;
    e.MarkInFrame(page, 1, QRect(0, 0, 20000, 30000), marks);
    std::set<const void *> notes;
    size_t linked = 0;
    for (int i = 0; i < e.Selection().Count(); ++i) {
        const TMarkedObjBase &m = *e.Selection().Marked(i);
        if (m.Kind != mkNote)
            continue;
        const auto &note = static_cast<const TMarkedNotenObj &>(m);
        EXPECT_TRUE(notes.insert(note.Hit.NoteItem->Source).second) << "a note marked twice";
        const std::set<const TNoteItem *> &all = pieces[note.Hit.NoteItem->Source];
        EXPECT_EQ(note.LinkedNotes.size() + 1, all.size());
        for (const TNoteItem *piece : note.LinkedNotes) {
            EXPECT_TRUE(all.count(piece));
            EXPECT_TRUE(piece->Selected);
        }
        linked += note.LinkedNotes.size();
    }
    EXPECT_EQ(notes.size(), pieces.size());
    EXPECT_GT(linked, 0u);
    e.UnmarkAll(true);
    EXPECT_FALSE(tied->Selected);
}

TEST(ScoreFind, AFramedSelectionDraggedMovesEachNoteOnceAsOneStep)
{
    TSession s("bach_846.mid");
    TScoreEditor &e = s.E();
    e.SetZoom(1.0);
    const std::string saved = s.Text();
    const QRect head = FirstHeadOfLine(e, 1);
    ASSERT_FALSE(head.isNull());
    const TScorePages::TLineBox line = e.Pages()->LineBox(1, 1);
    const QPoint from = mousetest::Show(e, 1, QPoint(line.Left - 40, head.top() - 60));
    mousetest::Drag(e, from, e.ViewPointOf(1, head.right() + 2, head.bottom() + 2));
    ASSERT_EQ(e.Selection().Count(), 1);
    // The marked head dragged two steps down.
    const QPoint grab = e.ViewPointOf(1, head.center().x(), head.center().y());
    const QPoint drop = e.ViewPointOf(1, head.center().x(), head.center().y() + head.height());
    mousetest::Drag(e, grab, drop);
    EXPECT_TRUE(mousetest::OneStepUndone(*s.Song, saved, "the framed note dragged"));
}

// A repeat bar line drawn on every staff of the line, a staff text and a
// macro, each placed through its tool: a click on its ink and a frame over
// all of its ink mark it alike, once.
TEST(ScoreFind, SymbolsTextsAndMacrosAreFoundOnceAsAClickFindsThem)
{
    TSession s("concerto_for_orchestra_1.mid");
    TScoreEditor &e = s.E();
    e.LayOutThroughPage(1);
    const TScorePages::TLineBox box = e.Pages()->LineBox(1, 0);
    const TPageLineObject &line = e.Pages()->Line(1, 0);
    const double ns = e.Pages()->NoteSize();
    const TBarInfoObject &bar = *line.Bars->Bar(2);
    const int32_t barLeft = box.Left + int32_t(bar.X * ns), barRight = box.Left + int32_t((bar.X + bar.TotalWidth) * ns);
    int32_t y = -1;
    for (int st = 0; st < line.StaffCount() && y < 0; ++st)
        if (const TPageLineTrackObject &staff = *line.Staff(st); staff.Visible && staff.PrintTrack)
            y = box.Top + int32_t((staff.yOffset + staff.yFirst + 20) * ns);
    ASSERT_GE(y, 0);
    TMacroObject macro("Box");
    auto rect = std::make_unique<TGraficItem>();
    rect->Kind = gikRect;
    rect->Points[1] = {60, 30};
    rect->XCount = rect->YCount = 2;
    macro.Append(std::move(rect));
    const std::string solo = BuildFontCode("Solo", 0, true, false, false, false, 12, "Arial");
    struct TCase {
        const char *Name;
        uint8_t Painted, Marked;
        bool EveryStaff;
        std::function<bool()> Place;
    };
    const TCase cases[] = {
        {"repeat bar line", pkSymbol, mkScoreSymbol, true,
         [&] {
             e.SetArrangeSymbolTool(4);
             return e.BeginGlobalSymbolAt(barLeft + 2) && e.CommitPendingSymbol();
         }},
        {"staff text", pkStaffText, mkTrackText, false,
         [&] {
             e.SetTrackTextTool("Solo", solo);
             return e.BeginTrackTextAt((barLeft + barRight) / 2, y) && e.RecordPendingTextInsert();
         }},
        {"macro", pkStaffText, mkMacroText, false,
         [&] {
             e.SetMacroTool(&macro);
             return e.BeginTrackTextAt((barLeft + barRight) / 2 + 40, y) && e.RecordPendingTextInsert();
         }},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        std::set<const void *> before;
        for (const auto &[object, ink] : FindableInk(e, 1, c.Painted))
            before.insert(object);
        ASSERT_TRUE(e.LocateStaffAt(1, (barLeft + barRight) / 2, y));
        ASSERT_TRUE(c.Place());
        e.SetWorkMode(swm_SelectMode);
        e.Relayout();
        e.Pages()->ForgetDrawings();
        // The new object's ink on the page, every piece of it.
        TRecording_Canvas canvas(TScoreEditorBase::LayoutDpi);
        e.Pages()->PaintPages(1, 1, [&](int) -> TWOX_Canvas & { return canvas; }, [](int) {});
        const void *placed = nullptr;
        QRect all;
        std::set<int32_t> staves;
        for (const TRecordedOperation &op : canvas.Operations()) {
            if (op.Item.Kind != c.Painted || !op.Item.Object || before.count(op.Item.Object) ||
                op.Box.Right <= op.Box.Left || (placed && op.Item.Object != placed))
                continue;
            placed = op.Item.Object;
            all = all.united(QRect(QPoint(op.Box.Left, op.Box.Top), QPoint(op.Box.Right - 1, op.Box.Bottom - 1)));
            staves.insert(op.Item.Staff);
        }
        ASSERT_NE(placed, nullptr);
        if (c.EveryStaff)
            EXPECT_GE(staves.size(), 3u);
        // A click on its ink marks it alone.
        QRect first;
        for (const TRecordedOperation &op : canvas.Operations())
            if (op.Item.Object == placed && op.Box.Right > op.Box.Left) {
                first = QRect(QPoint(op.Box.Left, op.Box.Top), QPoint(op.Box.Right - 1, op.Box.Bottom - 1));
                break;
            }
        e.UnmarkAll(true);
        QTest::mouseClick(&e, Qt::LeftButton, {}, mousetest::Show(e, 1, first.center()));
        ASSERT_EQ(e.Selection().Count(), 1);
        EXPECT_EQ(e.Selection().Marked(0)->Kind, c.Marked);
        const int32_t clicked = e.Selection().Marked(0)->PositionKey;
        e.UnmarkAll(true);
        // A frame over all of its ink (and what lies there): it once, as clicked.
        std::vector<TMarkPlace> marks;
        e.MarkInFrame(canvas, 1, all.adjusted(-2, -2, 2, 2), marks);
        int found = 0;
        for (int i = 0; i < e.Selection().Count(); ++i)
            if (const TMarkedObjBase &m = *e.Selection().Marked(i); m.Kind == c.Marked && m.PositionKey == clicked)
                ++found;
        EXPECT_EQ(found, 1);
        e.UnmarkAll(true);
    }
}

namespace {

// The note-ons of a track, every part.
int NoteOnsOfTrack(const TTapeSong &song, int32_t track)
{
    int count = 0;
    const TTrackHeader *header = song.Track(track);
    for (int p = 0; header && header->Parts && p < header->Parts->Count(); ++p) {
        const TPart &part = *header->Parts->Part(p);
        for (int c = 0; part.Notes && c < part.Notes->Count(); ++c)
            for (int m = 0; m < part.Notes->Counter(c)->Msgs.Count(); ++m) {
                const TMidiMsg &msg = *part.Notes->Counter(c)->Msgs.Msg(m);
                count += msg.EffectiveStatus() == 0x90 && msg.Data2 > 0;
            }
    }
    return count;
}

}  // namespace

TEST(ScoreFind, CtrlAMarksEveryNoteOfTheClickedStaffOnEveryPageInsteadOfWhatWasMarked)
{
    TSession s("bach_846.mid");
    TScoreEditor &e = s.E();
    e.SetZoom(1.0);
    const QRect head = FirstHeadOfLine(e, 1);
    ASSERT_FALSE(head.isNull());
    QTest::mouseClick(&e, Qt::LeftButton, {}, mousetest::Show(e, 1, head.center()));
    ASSERT_EQ(e.Selection().Count(), 1);
    const int32_t track = static_cast<const TMarkedNotenObj &>(*e.Selection().Marked(0)).Hit.Track;
    QTest::keyClick(&e, Qt::Key_A, Qt::ControlModifier);
    // Each note of the track once, with its pieces, and nothing of another staff.
    std::set<const void *> notes;
    for (int i = 0; i < e.Selection().Count(); ++i) {
        const TMarkedObjBase &m = *e.Selection().Marked(i);
        ASSERT_EQ(m.Kind, mkNote);
        const auto &note = static_cast<const TMarkedNotenObj &>(m);
        EXPECT_EQ(note.Hit.Track, track);
        EXPECT_TRUE(notes.insert(note.Hit.NoteItem->Source).second) << "a note marked twice";
    }
    EXPECT_EQ(int(notes.size()), NoteOnsOfTrack(*s.Song, track));
    std::set<int> pages;
    for (const TMarkPlace &mark : e.Marks())
        pages.insert(mark.Page);
    EXPECT_GT(pages.size(), 1u);
    // Marking changes nothing of the song.
    EXPECT_EQ(s.Song->UndoStore.UndoList().Count(), 0);
    e.UnmarkAll(true);
    EXPECT_EQ(e.Selection().Count(), 0);
}
