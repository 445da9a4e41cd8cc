// A staff's own texts and macros in the page editor on a real song: a click
// marks one, a drag moves it to another beat or (Ctrl) copies it, a delete
// takes it away; each one undo step that undo takes back byte for byte.
#include "mousefixture.h"

#include "controls/panels/groupbox.h"
#include "dialogs/scoredialogs/globalsymbdlg.h"
#include "document/markedlist.h"
#include "editing/undoapply.h"
#include "layout/barspacing.h"
#include "layout/pagelines.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "notation/macro.h"
#include "platform/canvas/recordingcanvas.h"
#include "song/document/undostore.h"
#include "song/events/counters.h"
#include "song/events/inlinecodes.h"
#include "song/events/textcolls.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

using mousetest::TSession;

const TStrCounterColl &StaffTexts(TScoreEditor &e, int printTrack)
{
    return *e.Score()->PrintSection->PrintTrackList->Track(printTrack)->FreeTrackTextList;
}

// Where the page painted the object, as a staff text (page units); empty for none.
QRect StaffTextInk(TScoreEditor &e, int page, const void *object)
{
    TRecording_Canvas canvas(TScoreEditorBase::LayoutDpi);
    e.Pages()->ForgetDrawings();
    e.Pages()->PaintPages(page, page, [&](int) -> TWOX_Canvas & { return canvas; }, [](int) {});
    QRect box;
    for (const TRecordedOperation &op : canvas.Operations())
        if (op.Item.Kind == pkStaffText && op.Item.Object == object && op.Box.Right > op.Box.Left)
            box |= QRect(QPoint(op.Box.Left, op.Box.Top), QPoint(op.Box.Right - 1, op.Box.Bottom - 1));
    return box;
}

}  // namespace

TEST(MouseStaffTexts, MarkedDraggedCopiedAndDeleted)
{
    // A macro drawing a box of 60 by 30.
    TMacroObject box("Box");
    auto rect = std::make_unique<TGraficItem>();
    rect->Kind = gikRect;
    rect->Points[1] = {60, 30};
    rect->XCount = rect->YCount = 2;
    box.Append(std::move(rect));
    const std::string solo = BuildFontCode("Solo", 0, true, false, false, false, 12, "Arial");
    struct TKind {
        const char *Name;
        std::function<void(TScoreEditor &)> Tool;
        uint8_t Marked;
    };
    const TKind kinds[] = {
        {"staff text", [&](TScoreEditor &e) { e.SetTrackTextTool("Solo", solo); }, mkTrackText},
        {"macro", [&](TScoreEditor &e) { e.SetMacroTool(&box); }, mkMacroText},
    };
    enum TGesture { Drag, CtrlDrag, Delete };
    for (const TKind &kind : kinds) {
        TSession s("bach_846.mid");
        TScoreEditor &e = s.E();
        e.SetZoom(1.0);
        kind.Tool(e);
        QTest::mouseClick(&e, Qt::LeftButton, {}, mousetest::ShowSpot(e, {1, 0, 0, 1, 0.2, -4}));
        ASSERT_EQ(StaffTexts(e, 0).Count(), 1);
        const int32_t tick = StaffTexts(e, 0).Entry(0)->Tick;
        e.SetWorkMode(swm_SelectMode);
        for (const TGesture gesture : {Drag, CtrlDrag, Delete}) {
            SCOPED_TRACE(std::string(kind.Name) + " gesture " + std::to_string(int(gesture)));
            s.Song->UndoStore.Clear();
            e.Relayout();
            const QRect ink = StaffTextInk(e, 1, StaffTexts(e, 0).Entry(0));
            ASSERT_FALSE(ink.isEmpty());
            mousetest::Show(e, 1, ink.center());
            const QPoint at = e.ViewPointOf(1, ink.center().x(), ink.center().y());
            QTest::mouseClick(&e, Qt::LeftButton, {}, at);
            ASSERT_EQ(e.Selection().Count(), 1);
            EXPECT_EQ(e.Selection().Marked(0)->Kind, kind.Marked);
            const std::string saved = s.Text();
            if (gesture == Delete) {
                int32_t first = 0, last = -1;
                ASSERT_TRUE(e.DeleteMarkedObjects(first, last));
                EXPECT_EQ(StaffTexts(e, 0).Count(), 0);
            } else {
                // Half a bar to the right on the same staff.
                const int travel =
                    int(e.Pages()->Line(1, 0).Bars->Bar(1)->TotalWidth * e.Pages()->NoteSize() * e.Zoom() / 2);
                mousetest::Drag(e, at, at + QPoint(travel, 0), gesture == CtrlDrag ? Qt::ControlModifier : Qt::NoModifier);
                const TStrCounterColl &texts = StaffTexts(e, 0);
                ASSERT_EQ(texts.Count(), gesture == CtrlDrag ? 2 : 1);
                EXPECT_GT(texts.Entry(texts.Count() - 1)->Tick, tick);
                if (gesture == CtrlDrag)
                    EXPECT_EQ(texts.Entry(0)->Tick, tick);
            }
            EXPECT_TRUE(mousetest::OneStepUndone(*s.Song, saved, kind.Name));
            // Back to the one text for the next gesture.
            ApplyUndoRecord(*s.Song->UndoStore.PopUndo(), *s.Song, *s.Song, true, {});
            e.UnmarkAll(true);
            ASSERT_EQ(s.Text(), saved);
        }
    }
}

// A double click on a marked staff text opens it in the page object dialog's
// free-text set-up: a changed text, face or size is one step that undo takes
// back byte for byte; an untouched OK and a cancel record nothing.
TEST(MouseStaffTexts, ADoubleClickEditsTheMarkedTextInTheFreeTextDialog)
{
    const std::string solo = BuildFontCode("Solo", 0, true, false, false, false, 12, "Arial");
    struct TCase {
        const char *Name;
        std::function<void(TGlobalSymbDlg &)> Act;   // null: cancelled
        const char *Text;                            // the text after, its font code apart
        int Size;
        bool Step;
    };
    const TCase cases[] = {
        {"untouched", [](TGlobalSymbDlg &) {}, "Solo", 12, false},
        {"cancelled", nullptr, "Solo", 12, false},
        {"text", [](TGlobalSymbDlg &d) { d.OutText->setPlainText(QStringLiteral("Tutti")); }, "Tutti", 12, true},
        {"size", [](TGlobalSymbDlg &d) { d.TextSizeSpin->setValue(20); }, "Solo", 20, true},
        {"emptied", [](TGlobalSymbDlg &d) { d.OutText->clear(); }, "Solo", 12, false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TSession s("bach_846.mid");
        TScoreEditor &e = s.E();
        e.SetZoom(1.0);
        e.SetTrackTextTool("Solo", solo);
        QTest::mouseClick(&e, Qt::LeftButton, {}, mousetest::ShowSpot(e, {1, 0, 0, 1, 0.2, -4}));
        ASSERT_EQ(StaffTexts(e, 0).Count(), 1);
        e.SetWorkMode(swm_SelectMode);
        s.Song->UndoStore.Clear();
        e.Relayout();
        const std::string saved = s.Text();
        const QRect ink = StaffTextInk(e, 1, StaffTexts(e, 0).Entry(0));
        ASSERT_FALSE(ink.isEmpty());
        mousetest::Show(e, 1, ink.center());
        const QPoint at = e.ViewPointOf(1, ink.center().x(), ink.center().y());
        QTest::mouseClick(&e, Qt::LeftButton, {}, at);
        ASSERT_EQ(e.Selection().Count(), 1);
        bool shown = false;
        TScoreEditor::RunObjectDialog = [&](QDialog &dialog) {
            auto &d = static_cast<TGlobalSymbDlg &>(dialog);
            shown = true;
            // The text and its font as coded.
            EXPECT_EQ(d.OutText->toPlainText(), QStringLiteral("Solo"));
            EXPECT_EQ(d.TextSizeSpin->value(), 12);
            EXPECT_TRUE(d.FettBtn->isChecked());
            EXPECT_FALSE(d.WerteBox->isVisibleTo(&d));
            if (!c.Act)
                return int(QDialog::Rejected);
            c.Act(d);
            return int(QDialog::Accepted);
        };
        QTest::mouseDClick(&e, Qt::LeftButton, {}, at);
        TScoreEditor::RunObjectDialog = nullptr;
        EXPECT_TRUE(shown);
        ASSERT_EQ(StaffTexts(e, 0).Count(), 1);
        TFontCode code;
        ASSERT_TRUE(ParseFontCode(StaffTexts(e, 0).Entry(0)->GetText(), code));
        EXPECT_EQ(code.Before, c.Text);
        EXPECT_EQ(code.Size, c.Size);
        EXPECT_EQ(code.After, "Arial");
        EXPECT_TRUE(code.Bold);
        if (c.Step)
            EXPECT_TRUE(mousetest::OneStepUndone(*s.Song, saved, c.Name));
        else
            EXPECT_EQ(s.Song->UndoStore.UndoList().Count(), 0);
    }
}

// The free text tool: a click on a staff asks the free-text dialog for the
// text; its OK places the text there as one step, a cancel places nothing.
TEST(MouseStaffTexts, TheFreeTextToolPlacesTheDialogsTextAsOneStep)
{
    for (const bool ok : {true, false}) {
        SCOPED_TRACE(ok);
        TSession s("bach_846.mid");
        TScoreEditor &e = s.E();
        e.SetZoom(1.0);
        const std::string saved = s.Text();
        e.SetTextTool(7, 0);
        ASSERT_EQ(e.ScreenSubInsertMode(), sum_FreeTextMode);
        TScoreEditor::RunObjectDialog = [&](QDialog &dialog) {
            auto &d = static_cast<TGlobalSymbDlg &>(dialog);
            EXPECT_TRUE(d.OutText->toPlainText().isEmpty());
            d.OutText->setPlainText(QStringLiteral("dolce"));
            d.TextSizeSpin->setValue(14);
            return int(ok ? QDialog::Accepted : QDialog::Rejected);
        };
        QTest::mouseClick(&e, Qt::LeftButton, {}, mousetest::ShowSpot(e, {1, 0, 0, 1, 0.2, -4}));
        TScoreEditor::RunObjectDialog = nullptr;
        ASSERT_EQ(StaffTexts(e, 0).Count(), ok ? 1 : 0);
        if (!ok) {
            EXPECT_EQ(s.Text(), saved);
            EXPECT_EQ(s.Song->UndoStore.UndoList().Count(), 0);
            continue;
        }
        TFontCode code;
        ASSERT_TRUE(ParseFontCode(StaffTexts(e, 0).Entry(0)->GetText(), code));
        EXPECT_EQ(code.Before, "dolce");
        EXPECT_EQ(code.Size, 14);
        EXPECT_TRUE(mousetest::OneStepUndone(*s.Song, saved, "free text"));
    }
}
