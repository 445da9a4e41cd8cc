// Page objects by mouse on the real page editor with a real song: each insert
// mode drawn out or clicked on a song that keeps no pages yet, the marked
// objects moved (also onto another page), copied with Ctrl, resized by a
// frame handle, reordered and deleted; each one undo step that gives the
// saved song back byte for byte and redoes the edited one.
#include "mousefixture.h"

#include "controls/buttons/textbttn.h"
#include "dialogs/scoredialogs/globalsymbdlg.h"
#include "document/files/songfile.h"
#include "document/markedlist.h"
#include "editing/pageobjects.h"
#include "layout/freedraw.h"
#include "layout/pages.h"
#include "layout/printsection.h"
#include "layout/scoredata.h"
#include "editing/undoapply.h"
#include "song/document/undostore.h"
#include "support/golden.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace pageobjectmouse {

using mousetest::TSession;

// The next properties dialog answered with the text box's text (OK) or cancelled.
void AnswerTextDialog(const QString &text, bool ok)
{
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [=] {
        auto *dialog = qobject_cast<TGlobalSymbDlg *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        timer->stop();
        timer->deleteLater();
        if (!ok) {
            dialog->CancelBtn->click();
            return;
        }
        dialog->OutText->setPlainText(text);
        dialog->OKBtn->click();
    });
    timer->start(10);
}

const TFreeDrawList *Objects(TSession &s, int page)
{
    return PageObjects(*s.Song, 0, page - 1);
}

int StoredPages(TSession &s)
{
    return s.Song->GetScoreData(0)->PageList->Count();
}

// A view point of a page point, the page shown.
QPoint At(TSession &s, int page, int32_t x, int32_t y)
{
    return mousetest::Show(s.E(), page, QPoint(x, y));
}

void Click(TScoreEditor &e, QPoint at, Qt::KeyboardModifiers modifiers = {})
{
    QTest::mousePress(&e, Qt::LeftButton, modifiers, at);
    QTest::mouseRelease(&e, Qt::LeftButton, modifiers, at);
}

struct TInsertCase {
    const char *Name;
    std::function<void(TScoreEditor &)> Begin;
    int Page;
    QPoint From, To;            // page units
    const char *Answer;         // the text dialog's answer; nullptr: none asked, "" cancels
    uint8_t Kind;               // 0: nothing made
    QRect Box;                  // the object's box
};

TEST(PageObjectMouse, EachInsertModeMakesOneStepOnASongWithoutPages)
{
    QTemporaryDir folder;
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const std::string file = (folder.path() + "/chord.png").toStdString();
    ASSERT_TRUE(picture.save(QString::fromStdString(file)));
    const std::string missing = (folder.path() + "/none.png").toStdString();
    const TInsertCase cases[] = {
        {"box drawn out", [](TScoreEditor &e) { e.BeginInsertPaintBox(); }, 1, {600, 500}, {1400, 900}, nullptr,
         fdPaintBox, QRect(600, 500, 800, 400)},
        {"box drawn from bottom right", [](TScoreEditor &e) { e.BeginInsertPaintBox(); }, 1, {1400, 900}, {600, 500},
         nullptr, fdPaintBox, QRect(600, 500, 800, 400)},
        {"box clicked: 4 x 4", [](TScoreEditor &e) { e.BeginInsertPaintBox(); }, 1, {700, 700}, {700, 700}, nullptr,
         fdPaintBox, QRect(700, 700, 4, 4)},
        {"grip on page 2", [](TScoreEditor &e) { e.BeginInsertGrip("C\\x32010"); }, 2, {900, 800}, {900, 800},
         nullptr, fdGuitar, QRect(900, 800, 200, 300)},
        {"grip without a chord", [](TScoreEditor &e) { e.BeginInsertGrip(""); }, 1, {900, 800}, {900, 800}, nullptr,
         0, {}},
        {"text box", [](TScoreEditor &e) { e.BeginInsertTextBox(); }, 1, {500, 120}, {2500, 300}, "Prelude",
         fdText, QRect(500, 120, 2000, 180)},
        {"text box cancelled", [](TScoreEditor &e) { e.BeginInsertTextBox(); }, 1, {500, 120}, {2500, 300}, "", 0,
         {}},
        {"picture fitted", [&](TScoreEditor &e) { e.BeginInsertPicture(file); }, 1, {1000, 2000}, {1000, 2000},
         nullptr, fdPicture, QRect(1000, 2000, 200, 150)},
        {"piano picture at its own size", [&](TScoreEditor &e) { e.BeginInsertPianoPicture(file); }, 1, {1000, 2000},
         {1000, 2000}, nullptr, fdPicturePercent, QRect(1000, 2000, 40, 30)},
        {"picture that does not exist", [&](TScoreEditor &e) { e.BeginInsertPicture(missing); }, 1, {1000, 2000},
         {1000, 2000}, nullptr, 0, {}},
    };
    for (const TInsertCase &c : cases) {
        TSession s("bach_846.mid");
        TScoreEditor &e = s.E();
        e.SetZoom(0.1);
        const std::string saved = s.Text();
        ASSERT_EQ(StoredPages(s), 0) << c.Name;
        c.Begin(e);
        EXPECT_EQ(e.EditLayer(), 2) << c.Name;
        const QPoint from = At(s, c.Page, c.From.x(), c.From.y());
        const QPoint to = e.ViewPointOf(c.Page, c.To.x(), c.To.y());
        if (c.Answer)
            AnswerTextDialog(c.Answer, *c.Answer != 0);
        mousetest::Drag(e, from, to);
        EXPECT_EQ(e.ScreenWorkMode(), swm_SelectMode) << c.Name;
        if (c.Kind == 0) {
            EXPECT_TRUE(s.Text() == saved) << c.Name;
            EXPECT_EQ(s.Song->UndoStore.UndoList().Count(), 0) << c.Name;
            continue;
        }
        ASSERT_EQ(StoredPages(s), c.Page) << c.Name;
        ASSERT_EQ(Objects(s, c.Page)->Count(), 1) << c.Name;
        const TFreeDrawMainObject &o = *Objects(s, c.Page)->Object(0);
        EXPECT_EQ(o.Kind, c.Kind) << c.Name;
        // The view's pixels to page units round by a unit or two at this zoom.
        EXPECT_NEAR(o.x, c.Box.x(), 10) << c.Name;
        EXPECT_NEAR(o.y, c.Box.y(), 10) << c.Name;
        EXPECT_NEAR(o.w, c.Box.width(), c.Box.width() > 4 ? 20 : 0) << c.Name;
        EXPECT_NEAR(o.h, c.Box.height(), c.Box.height() > 4 ? 20 : 0) << c.Name;
        if (c.Answer)
            EXPECT_EQ(o.Name, c.Answer) << c.Name;
        // Marked alone, its frame handles shown.
        EXPECT_EQ(e.Selection().Count(), 1) << c.Name;
        EXPECT_NE(OverlayText(e.Overlays()).find("handle"), std::string::npos) << c.Name;
        EXPECT_TRUE(mousetest::OneStepUndone(*s.Song, saved, c.Name));
    }
}

// Undone, the object leaves the view and the selection; redone it shows again.
TEST(PageObjectMouse, TheViewAfterUndoAndRedo)
{
    TSession s("bach_846.mid");
    TScoreEditor &e = s.E();
    e.SetZoom(0.1);
    const QPoint from = At(s, 1, 600, 300);
    const QImage before = e.Grab(1);
    e.BeginInsertPaintBox();
    mousetest::Drag(e, from, e.ViewPointOf(1, 1400, 700));
    ASSERT_EQ(e.Selection().Count(), 1);
    const QImage inserted = e.Grab(1);
    EXPECT_NE(inserted, before);
    TUndoBasisObject &step = *s.Song->UndoStore.PopUndo();
    ApplyUndoRecord(step, *s.Song, *s.Song, true, {});
    e.RefreshAfterClear();
    EXPECT_EQ(e.Selection().Count(), 0);
    EXPECT_TRUE(e.Grab(1) == before);
    TUndoBasisObject &again = *s.Song->UndoStore.PopRedo();
    ApplyUndoRecord(again, *s.Song, *s.Song, false, {});
    e.RefreshAfterClear();
    EXPECT_TRUE(e.Grab(1) != before);
}

// ---- The marked objects ----

// Two pages kept, with a box and a text box on page 1 and a box on page 2.
struct TObjectSession : TSession {
    explicit TObjectSession(bool dark = false) : TSession("bach_846.mid", 0, dark, false)
    {
        TScoreData &score = *Song->GetScoreData(0);
        score.AddPage(1, 4, 0, 0);
        score.AddPage(5, 8, 0, 0);
        TFreeDrawList &first = *score.PageList->Page(0)->FreeDrawings;
        first.Add(std::make_unique<TFreeDrawPaintBoxObject>(600, 250, 800, 300, "Box"));
        auto title = std::make_unique<TFreeDrawTextObject>(1000, 300, 1200, 200, "Title");
        title->SetFont("Arial", 60, 0, 0);
        first.Add(std::move(title));
        score.PageList->Page(1)->FreeDrawings->Add(std::make_unique<TFreeDrawPaintBoxObject>(300, 300, 200, 200, "P2"));
        E().SetSong(Song.get(), 0);
        E().SetZoom(0.1);
        // A text box is wrapped when first shown.
        mousetest::Show(E(), 1, QPoint(0, 0));
        E().Grab(1);
        Saved = Text();
    }
    TFreeDrawMainObject *Object(int page, int index) { return Objects(*this, page)->Object(index); }
    TScoreData &Score() { return *Song->GetScoreData(0); }
    std::string Saved;
    int32_t SystemDistance = 0;
};

TEST(PageObjectMouse, APressMarksOnlyAndTheSecondGrabs)
{
    TObjectSession s;
    TScoreEditor &e = s.E();
    TFreeDrawMainObject *box = s.Object(1, 0);
    const QPoint at = At(s, 1, 700, 350);
    // The first press and drag only marks.
    mousetest::Drag(e, at, at + QPoint(40, 20));
    EXPECT_EQ(e.EditLayer(), 2);
    ASSERT_NE(e.Selection().FindFreeObject(box), nullptr);
    EXPECT_TRUE(s.Text() == s.Saved);
    // Ctrl adds the text box; a Ctrl click on the marked box takes it out.
    Click(e, e.ViewPointOf(1, 1100, 350), Qt::ControlModifier);
    EXPECT_EQ(e.Selection().Count(), 2);
    Click(e, at, Qt::ControlModifier);
    EXPECT_EQ(e.Selection().Count(), 1);
    EXPECT_EQ(e.Selection().FindFreeObject(box), nullptr);
    EXPECT_TRUE(s.Text() == s.Saved);
    EXPECT_EQ(s.Song->UndoStore.UndoList().Count(), 0);
}

struct TDragCase {
    const char *Name;
    QPoint Press;               // page 1 units, on the box
    int ToPage;
    QPoint To;                  // units of ToPage
    Qt::KeyboardModifiers Modifiers;
    // Where the box (the original, or its copy) ends: page, index, left, top, width, height.
    int Page, Index;
    QRect Box;
};

TEST(PageObjectMouse, MarkedObjectsMoveCopyAndResize)
{
    const TDragCase cases[] = {
        {"moved on the page", {700, 350}, 1, {1200, 650}, {}, 1, 0, QRect(1100, 550, 800, 300)},
        {"moved onto page 2", {700, 350}, 2, {900, 1150}, {}, 2, 1, QRect(800, 1050, 800, 300)},
        {"copied with Ctrl", {700, 350}, 1, {700, 2350}, Qt::ControlModifier, 1, 2, QRect(600, 2250, 800, 300)},
        {"copied onto page 3, which keeps nothing yet", {700, 350}, 3, {700, 350}, Qt::ControlModifier, 3, 0,
         QRect(600, 250, 800, 300)},
        // A corner keeps the proportions: the smaller of 1.5 and 1.67.
        {"resized by the bottom-right handle", {1400 + 40, 550 + 40}, 1, {1840, 790}, {}, 1, 0,
         QRect(600, 250, 1200, 450)},
    };
    for (const TDragCase &c : cases) {
        TObjectSession s;
        TScoreEditor &e = s.E();
        e.SetZoom(0.05);
        e.LayOutAll();
        ASSERT_GE(e.Pages()->PageCount(), 3);
        mousetest::Show(e, 1, QPoint(0, 0));
        e.SetScrollX(e.Strip().StripLeft(0) + 10);
        // Marked by a first click.
        Click(e, e.ViewPointOf(1, 700, 350));
        ASSERT_EQ(e.Selection().Count(), 1) << c.Name;
        mousetest::Drag(e, e.ViewPointOf(1, c.Press.x(), c.Press.y()), e.ViewPointOf(c.ToPage, c.To.x(), c.To.y()),
                        c.Modifiers);
        EXPECT_EQ(e.ScreenWorkMode(), swm_SelectMode) << c.Name;
        const TFreeDrawList *list = Objects(s, c.Page);
        ASSERT_TRUE(list && list->Count() > c.Index) << c.Name;
        const TFreeDrawMainObject &o = *list->Object(c.Index);
        // At zoom 0.05 a pixel is 20 units.
        EXPECT_NEAR(o.x, c.Box.x(), 30) << c.Name;
        EXPECT_NEAR(o.y, c.Box.y(), 30) << c.Name;
        EXPECT_NEAR(o.w, c.Box.width(), 60) << c.Name;
        EXPECT_NEAR(o.h, c.Box.height(), 60) << c.Name;
        EXPECT_TRUE(mousetest::OneStepUndone(*s.Song, s.Saved, c.Name));
    }
}

TEST(PageObjectMouse, ReleasesBesideEveryPageAndOnAHandleDropNothing)
{
    TObjectSession s;
    TScoreEditor &e = s.E();
    e.SetZoom(0.05);
    mousetest::Show(e, 1, QPoint(0, 0));
    const double zoom = e.Zoom();
    Click(e, e.ViewPointOf(1, 700, 350));
    // Dragged onto the desk above the pages.
    mousetest::Drag(e, e.ViewPointOf(1, 700, 350), QPoint(e.ViewPointOf(1, 700, 350).x(), 2));
    EXPECT_EQ(e.ScreenWorkMode(), swm_SelectMode);
    // Dragged from a page handle onto the object: no zoom, nothing moved.
    mousetest::Drag(e, e.ViewPointOf(1, 30, 30), e.ViewPointOf(1, 700, 350));
    EXPECT_EQ(e.Zoom(), zoom);
    EXPECT_TRUE(s.Text() == s.Saved);
    EXPECT_EQ(s.Song->UndoStore.UndoList().Count(), 0);
}

TEST(PageObjectMouse, OrderAndDeleteOfTheMarkedObjects)
{
    struct TCase {
        const char *Name;
        QPoint Mark;
        std::function<bool(TScoreEditor &)> Edit;
        bool Recorded;
        const char *Names;   // page 1's objects afterwards
    };
    const TCase cases[] = {
        {"the topmost in front", {1100, 350}, [](TScoreEditor &e) { return e.ReorderMarkedObjects(1); }, false,
         "Box,Title"},
        {"the lowest behind", {700, 350}, [](TScoreEditor &e) { return e.ReorderMarkedObjects(-1); }, false,
         "Box,Title"},
        {"the lowest in front", {700, 350}, [](TScoreEditor &e) { return e.ReorderMarkedObjects(1); }, true,
         "Title,Box"},
        {"the topmost behind", {1100, 350}, [](TScoreEditor &e) { return e.ReorderMarkedObjects(-1); }, true,
         "Title,Box"},
        {"deleted", {700, 350}, [](TScoreEditor &e) { e.DeleteSelection(); return true; }, true, "Title"},
    };
    for (const TCase &c : cases) {
        TObjectSession s;
        TScoreEditor &e = s.E();
        Click(e, At(s, 1, c.Mark.x(), c.Mark.y()));
        ASSERT_EQ(e.Selection().Count(), 1) << c.Name;
        c.Edit(e);
        std::string names;
        for (int i = 0; i < Objects(s, 1)->Count(); ++i)
            names += (i ? "," : "") + Objects(s, 1)->Object(i)->Name;
        EXPECT_EQ(names, c.Names) << c.Name;
        if (c.Recorded)
            EXPECT_TRUE(mousetest::OneStepUndone(*s.Song, s.Saved, c.Name));
        else
            EXPECT_EQ(s.Song->UndoStore.UndoList().Count(), 0) << c.Name;
    }
}

TEST(PageObjectMouse, PropertiesAndTheFrameSelection)
{
    TObjectSession s;
    TScoreEditor &e = s.E();
    // A rubber band round the text box marks it (and not the box it misses).
    const QPoint from = At(s, 1, 2400, 260);
    mousetest::Drag(e, from, e.ViewPointOf(1, 950, 700));
    ASSERT_EQ(e.Selection().Count(), 1);
    EXPECT_NE(e.Selection().FindFreeObject(s.Object(1, 1)), nullptr);
    // Its properties by a double click: the text from the dialog, one step.
    AnswerTextDialog("Fugue", true);
    QTest::mouseDClick(&e, Qt::LeftButton, {}, e.ViewPointOf(1, 1500, 320));
    EXPECT_EQ(s.Object(1, 1)->Name, "Fugue");
    EXPECT_TRUE(mousetest::OneStepUndone(*s.Song, s.Saved, "text box edited"));
}

}  // namespace pageobjectmouse

namespace pageobjectmouse {

// Page handles act on clicks; a press beside the contents drags the strip;
// the desk beside the pages does nothing.
TEST(PageMouse, HandlesAndDragScrolling)
{
    TObjectSession s;
    TScoreEditor &e = s.E();
    e.SetZoom(0.05);
    const TScoreData &score = *s.Song->GetScoreData(0);
    const double fit = TPageStrip::FitZoom(e.width(), e.height(), score.PWith, score.PHeight, 1.0);
    struct TCase {
        const char *Name;
        QPoint Press;   // page 1 units
        double Zoom;
    };
    const TCase cases[] = {
        {"top-centre handle: the page's width fills the view", {score.PWith / 2, 40}, double(e.width() - 8) / score.PWith},
        {"top-left handle: the whole page", {40, 40}, fit},
        {"bottom-left handle: the whole page", {40, score.PHeight - 40}, fit},
    };
    for (const TCase &c : cases) {
        e.SetZoom(0.05);
        Click(e, At(s, 1, c.Press.x(), c.Press.y()));
        EXPECT_NEAR(e.Zoom(), c.Zoom, 1e-9) << c.Name;
        EXPECT_EQ(e.CurrentPage(), 1) << c.Name;
    }
    // A press in the margin drags the strip with the pointer; the selection goes.
    e.SetZoom(0.1);
    Click(e, At(s, 1, 700, 350));
    ASSERT_EQ(e.Selection().Count(), 1);
    const QPoint margin = At(s, 1, 2000, 150);
    const int32_t x0 = e.Strip().ScrollX, y0 = e.Strip().ScrollY;
    QTest::mousePress(&e, Qt::LeftButton, {}, margin);
    mousetest::HeldMove(e, margin + QPoint(-30, -20));
    mousetest::HeldMove(e, margin + QPoint(-60, -40));
    QTest::mouseRelease(&e, Qt::LeftButton, {}, margin + QPoint(-60, -40));
    EXPECT_EQ(e.Strip().ScrollX, x0 + 60);
    EXPECT_EQ(e.Strip().ScrollY, y0 + 40);
    EXPECT_EQ(e.Selection().Count(), 0);
    // The desk above the pages: nothing moves.
    const int32_t x1 = e.Strip().ScrollX;
    QTest::mousePress(&e, Qt::LeftButton, {}, QPoint(margin.x(), 1));
    mousetest::HeldMove(e, QPoint(margin.x() - 50, 1));
    QTest::mouseRelease(&e, Qt::LeftButton, {}, QPoint(margin.x() - 50, 1));
    EXPECT_EQ(e.Strip().ScrollX, x1);
    EXPECT_TRUE(s.Text() == s.Saved);
}

// A drag held at the view's edge scrolls the view toward it (the drag-scroll
// timer), and the release lands where the pointer is in the scrolled view.
TEST(PageMouse, DragsHeldAtTheViewsEdgeScroll)
{
    struct TEdgeCase {
        const char *Name;
        std::function<QPoint(TObjectSession &)> Press;   // after the set-up: the view point pressed
        std::function<QPoint(TScoreEditor &)> Held;      // the view point held at the edge
        // Checked at the release with the press and the held point in page 1 units.
        std::function<bool(TObjectSession &, QPoint press, QPoint held)> Landed;
    };
    const auto pagePoint = [](TScoreEditor &e, QPoint view) {
        int index = -1;
        double x = 0, y = 0;
        EXPECT_TRUE(e.Strip().PageAtPoint(view, index, x, y));
        EXPECT_EQ(index, 0);
        return QPoint(int(std::floor(x)), int(std::floor(y)));
    };
    const TEdgeCase cases[] = {
        {"a marked box moved below the view",
         [](TObjectSession &s) {
             Click(s.E(), At(s, 1, 700, 350));
             return s.E().ViewPointOf(1, 700, 350);
         },
         [](TScoreEditor &e) { return QPoint(e.width() / 2, e.height() - 3); },
         [](TObjectSession &s, QPoint press, QPoint held) {
             return std::abs(s.Object(1, 0)->y - (250 + held.y() - press.y())) <= 2 &&
                    std::abs(s.Object(1, 0)->x - (600 + held.x() - press.x())) <= 2;
         }},
        {"a marked box resized past the right edge",
         [](TObjectSession &s) {
             Click(s.E(), At(s, 1, 700, 350));
             return s.E().ViewPointOf(1, 1400, 400);   // the right handle
         },
         [](TScoreEditor &e) { return QPoint(e.width() + 20, e.height() / 2); },
         [](TObjectSession &s, QPoint press, QPoint held) {
             return std::abs(s.Object(1, 0)->w - (800 + held.x() - press.x())) <= 4;
         }},
        {"the system distance dragged down",
         [](TObjectSession &s) {
             s.E().SetMarginMode(smm_GlobalMargin, true);
             return At(s, 1, 2000, s.E().Pages()->LineBox(1, 0).Bottom);
         },
         [](TScoreEditor &e) { return QPoint(e.width() / 2, e.height() - 2); },
         [](TObjectSession &s, QPoint press, QPoint held) {
             return s.Score().PrintSection->yToNextSys == std::min(1000, s.SystemDistance + held.y() - press.y());
         }},
    };
    for (const TEdgeCase &c : cases) {
        TObjectSession s;
        TScoreEditor &e = s.E();
        e.SetZoom(0.25);
        s.SystemDistance = s.Score().PrintSection->yToNextSys;
        const QPoint press = c.Press(s);
        const QPoint pressed = pagePoint(e, press);
        const int32_t x0 = e.Strip().ScrollX, y0 = e.Strip().ScrollY;
        QTest::mousePress(&e, Qt::LeftButton, {}, press);
        mousetest::HeldMove(e, (press + c.Held(e)) / 2);
        mousetest::HeldMove(e, c.Held(e));
        EXPECT_TRUE(QTest::qWaitFor([&] { return e.Strip().ScrollX > x0 || e.Strip().ScrollY > y0; }, 5000))
            << c.Name;
        const QPoint held = pagePoint(e, c.Held(e));
        QTest::mouseRelease(&e, Qt::LeftButton, {}, c.Held(e));
        // Released, the view stays.
        const int32_t x1 = e.Strip().ScrollX, y1 = e.Strip().ScrollY;
        QTest::qWait(80);
        EXPECT_EQ(e.Strip().ScrollX, x1) << c.Name;
        EXPECT_EQ(e.Strip().ScrollY, y1) << c.Name;
        EXPECT_TRUE(c.Landed(s, pressed, held)) << c.Name << ": pressed " << pressed.x() << "," << pressed.y()
                                                << " held " << held.x() << "," << held.y();
        EXPECT_TRUE(mousetest::OneStepUndone(*s.Song, s.Saved, c.Name));
    }
}

TEST(PageMouse, PageObjectOverlaysSeen)
{
    for (const bool dark : {false, true}) {
        TObjectSession s(dark);
        TScoreEditor &e = s.E();
        Click(e, At(s, 1, 700, 350));
        const std::string marked = OverlayText(e.Overlays());
        if (!dark)
            EXPECT_TRUE(MatchesGoldenText(marked, std::string(SONAVIA_TEST_DATA) + "/pageobject_overlays.txt"));
        if (editortest::WritingPictures())
            for (const double ratio : {1.0, 2.0})
                editortest::WritePicture(e.Grab(ratio), std::string("pageobject_marked_") + (dark ? "dark" : "light") +
                                                            (ratio > 1 ? "_2x" : "_1x"));
        // Held mid-drag: the ghost where the box would go.
        const QPoint from = e.ViewPointOf(1, 700, 350);
        QTest::mousePress(&e, Qt::LeftButton, {}, from);
        mousetest::HeldMove(e, from + QPoint(30, 20));
        mousetest::HeldMove(e, from + QPoint(60, 40));
        EXPECT_NE(OverlayText(e.Overlays()).find("drag-ghost"), std::string::npos);
        if (editortest::WritingPictures())
            editortest::WritePicture(e.Grab(2), std::string("pageobject_drag_") + (dark ? "dark" : "light") + "_2x");
        QTest::mouseRelease(&e, Qt::LeftButton, {}, from + QPoint(60, 40));
        EXPECT_TRUE(mousetest::OneStepUndone(*s.Song, s.Saved, "moved"));
    }
}

}  // namespace pageobjectmouse

#include "song/events/graficcollection.h"
#include "song/events/graficcounter.h"

namespace pageobjectmouse {

// Bar repeats filled up to a bar, and breaks put on a bar once.
TEST(PageSymbols, RepeatBarsFilledAndBreaksOnce)
{
    struct TCase {
        const char *Name;
        int32_t RepeatBar;   // 0: none
        int32_t ToBar;
        std::vector<int32_t> Filled;   // bars that get glyph 111
    };
    const TCase cases[] = {
        {"from bar 2 to bar 5", 2, 5, {3, 4, 5}},
        {"the repeat in the tick's own bar", 4, 4, {}},
        {"no repeat before the tick", 0, 6, {}},
    };
    for (const TCase &c : cases) {
        TSession s("bach_846.mid");
        TScoreEditor &e = s.E();
        TTaktArtListe &bars = s.Song->TaktArtList;
        if (c.RepeatBar)
            s.Song->GetScoreData(0)->GlobalGraficList->InsertCopy(
                TGraficCharCounter(bars.BarToTick(c.RepeatBar), 60, 43, 110, 0, 0, 0));
        e.Relayout();
        const std::string saved = s.Text();
        e.FillRepeatBars(bars.BarToTick(c.ToBar) + 10);
        std::vector<int32_t> filled;
        const TGraficCollection &symbols = *s.Song->GetScoreData(0)->GlobalGraficList;
        for (int i = 0; i < symbols.Count(); ++i)
            if (symbols.Entry(i)->Char == 111)
                filled.push_back(bars.BarAtTick(symbols.Entry(i)->Tick));
        EXPECT_EQ(filled, c.Filled) << c.Name;
        if (c.Filled.empty())
            EXPECT_TRUE(s.Text() == saved && s.Song->UndoStore.UndoList().Count() == 0) << c.Name;
        else
            EXPECT_TRUE(mousetest::OneStepUndone(*s.Song, saved, c.Name));
    }
    // A line break put on a bar that holds one already: nothing.
    TSession s("bach_846.mid");
    TScoreEditor &e = s.E();
    const QPoint at = mousetest::PagePoint(e, {1, 0, 0, 1, 0.5, 2});
    ASSERT_TRUE(e.LocateStaffAt(1, at.x(), at.y()));
    EXPECT_TRUE(e.InsertLineBreak());
    const std::string once = s.Text();
    // The bar now starts the second line.
    const QPoint again = mousetest::PagePoint(e, {1, 1, 0, 0, 0.5, 2});
    ASSERT_TRUE(e.LocateStaffAt(1, again.x(), again.y()));
    EXPECT_FALSE(e.InsertLineBreak());
    EXPECT_TRUE(s.Text() == once);
    EXPECT_EQ(s.Song->UndoStore.UndoList().Count(), 1);
}

// A text box read from a file is wrapped when it is first shown; showing
// it keeps the song as read: saved after showing, the file is the one saved
// before, byte for byte.
TEST(PageObjectMouse, ShowingATextBoxLeavesTheSavedSong)
{
    QTemporaryDir folder;
    const std::string first = folder.filePath("box.tsn").toStdString(), again = folder.filePath("again.tsn").toStdString();
    {
        TSession s("bach_846.mid");
        TScoreData &score = *s.Song->GetScoreData(0);
        score.AddPage(1, 4, 0, 0);
        // A height the wrapped text does not take: three lines in a box one line high.
        auto box = std::make_unique<TFreeDrawTextObject>(800, 300, 700, 110, "Words and music by J. Doe and R. Roe");
        box->SetFont("Arial", 60, 0, 0);
        score.PageList->Page(0)->FreeDrawings->Add(std::move(box));
        SaveSongBinary(first, *s.Song);
    }
    const auto bytes = [](const std::string &path) {
        QFile file(QString::fromStdString(path));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
        return file.readAll();
    };
    std::unique_ptr<TTapeSong> song;
    ASSERT_TRUE(OpenSongFile(first, song, true));
    // The song as read, saved before it is shown.
    const std::string read = folder.filePath("read.tsn").toStdString();
    SaveSongBinary(read, *song);
    editortest::TRecordingHost host(song.get());
    editortest::TEditorWindow window(host);
    TScoreEditor &e = window.Editor();
    e.SetSong(song.get(), 0);
    for (const double zoom : {0.1, 0.5}) {
        e.SetZoom(zoom);
        mousetest::Show(e, 1, QPoint(1000, 400));
        e.Grab(1);
    }
    const auto &text = static_cast<const TFreeDrawTextObject &>(*PageObjects(*song, 0, 0)->Object(0));
    EXPECT_GT(text.TextLines.size(), 1u);
    EXPECT_EQ(text.h, 110);
    SaveSongBinary(again, *song);
    EXPECT_EQ(bytes(again), bytes(read));
    EXPECT_EQ(host.Pushed, 0);
}

}  // namespace pageobjectmouse
