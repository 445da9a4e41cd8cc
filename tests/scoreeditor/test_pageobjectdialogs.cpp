// The page objects' properties dialogs on a real song: an untouched OK
// records nothing for any kind (rounded millimetres, a font height that is
// no multiple of 6, a face the font list lacks, a picture's own zoom, a grip
// named without a code), changed fields become one undo step, the grip
// picker and the picture file dialog cancelled keep what was shown, and a
// line object's properties are a step like the others'.
#include "mousefixture.h"

#include "controls/buttons/checkbox.h"
#include "controls/edits/colorgrid.h"
#include "controls/edits/fontcombobox.h"
#include "controls/buttons/textbttn.h"
#include "dialogs/pickers/gitidlg.h"
#include "dialogs/scoredialogs/globalsymbdlg.h"
#include "dialogs/scoredialogs/globalsymbol2.h"
#include "document/markedlist.h"
#include "editing/pageobjects.h"
#include "foundation/pageunits.h"
#include "layout/freedraw.h"
#include "layout/pages.h"
#include "layout/scoredata.h"
#include "song/document/undostore.h"

#include <QAccessible>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace pageobjectdialogs {

// Page 1 holds one object of each kind, odd values where rounding could bite.
struct TDialogSession : mousetest::TSession {
    // The picture file is written before the picture objects that load it, and the objects are
    // added in the order of the enum below, which serves as their index. Saved comes last, after
    // the page has been painted once, so the comparisons start from a painted song.
    TDialogSession() : TSession("bach_846.mid", 0, false, false)
    {
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        file = (folder.path() + "/picture.png").toStdString();
        EXPECT_TRUE(picture.save(QString::fromStdString(file)));
        TScoreData &score = *Song->GetScoreData(0);
        score.AddPage(1, 4, 0, 0);
        TFreeDrawList &objects = *score.PageList->Page(0)->FreeDrawings;
        // \# is the line break inside stored text. The dialog shows this one as "one" and "two"
        // without the trailing break, so an untouched OK that wrote the shown text back would lose
        // that mark.
        auto text = std::make_unique<TFreeDrawTextObject>(1003, 307, 1201, 203, "one\\#two\\#");
        // The dialog shows 62 / 6 = 10, and writing that back would store 60.
        text->SetFont("Arial", 62, 0x112233, 2);
        objects.Add(std::move(text));
        auto box = std::make_unique<TFreeDrawPaintBoxObject>(601, 251, 799, 301, "Box");
        box->SetStyle(0x00FF00, 0x00FF00, true, 0x0000FF, 0);
        objects.Add(std::move(box));
        auto grip = std::make_unique<TFreeDrawGuitarObject>(900, 800, 200, 300, "Cmaj7");
        grip->s = 17;
        grip->UpdateSize();
        objects.Add(std::move(grip));
        // 333 by 251 doesn't keep the file's 40 to 30, where 333 wide would be about 250 high, so
        // a box recomputed from the picture would show up as a change.
        auto fitted = std::make_unique<TFreeDrawPictureObject>(1000, 2000, 333, 251, file);
        objects.Add(std::move(fitted));
        auto zoomed = std::make_unique<TFreeDrawPictureObject>(1500, 2000, 0, 0, file);
        zoomed->Kind = fdPicturePercent;
        zoomed->PicPercent = 300;
        zoomed->LoadSize(300);
        objects.Add(std::move(zoomed));
        objects.Add(std::make_unique<TFreeDrawLineObject>(200, 3000, 500, 7, "Line"));
        E().SetSong(Song.get(), 0);
        E().SetZoom(0.1);
        mousetest::Show(E(), 1, QPoint(0, 0));
        E().Grab(1);
        Saved = Text();
    }
    // The hook is static and refers to the step passed to Edit, so it is cleared here and does not
    // outlive the session.
    ~TDialogSession() { TScoreEditor::RunObjectDialog = nullptr; }
    TFreeDrawMainObject *Object(int index) { return PageObjects(*Song, 0, 0)->Object(index); }
    int Steps() { return Song->UndoStore.UndoList().Count(); }
    // The object's dialog: the step acts on it, then OK (or the step's own close).
    bool Edit(int index, const std::function<void(QDialog &)> &step)
    {
        // Runs in place of the modal dialog. step is held by reference, which works because
        // EditMarkedObject calls the hook while Edit is still running.
        TScoreEditor::RunObjectDialog = [&step](QDialog &dialog) {
            dialog.show();
            step(dialog);
            // A step that pressed Cancel has already hidden the dialog, and OK must not be pressed
            // after it. A dialog still visible gets the OK button of its own class; both classes
            // are tried because the kind of object decides which one opens.
            if (dialog.isVisible()) {
                if (auto *symb = qobject_cast<TGlobalSymbDlg *>(&dialog))
                    symb->OKBtn->click();
                else if (auto *symbol2 = qobject_cast<TGlobalSymbol2 *>(&dialog))
                    symbol2->OKBtn->click();
            }
            return dialog.result();
        };
        E().MarkFreeObject(1, Object(index), false);
        // False after an OK means that nothing differed and no step was recorded.
        return E().EditMarkedObject();
    }
    QTemporaryDir folder;
    std::string file;
    std::string Saved;
};

// The values must follow the order in which the constructor adds the objects; a plain int enum
// lets them be used directly as an index.
enum : int { TextBox, PaintBox, Grip, Fitted, Zoomed, Line };

}  // namespace pageobjectdialogs

using namespace pageobjectdialogs;

TEST(PageObjectDialogs, AnUntouchedOkRecordsNothingForAnyKind)
{
    TDialogSession s;
    const struct {
        const char *Name;
        int Index;
    } cases[] = {{"text box", TextBox}, {"painted box", PaintBox}, {"grip without a code", Grip},
                 {"fitted picture", Fitted}, {"picture at 300 %", Zoomed}, {"line", Line}};
    for (const auto &c : cases) {
        // Proves that the dialog really opened: a false result with no step would look the same if
        // no dialog had come up.
        bool shown = false;
        EXPECT_FALSE(s.Edit(c.Index, [&](QDialog &) { shown = true; })) << c.Name;
        EXPECT_TRUE(shown) << c.Name;
        EXPECT_EQ(s.Steps(), 0) << c.Name;
        EXPECT_TRUE(s.Text() == s.Saved) << c.Name;
    }
    // What the dialogs showed of the odd values.
    s.Edit(TextBox, [](QDialog &d) {
        auto &dialog = static_cast<TGlobalSymbDlg &>(d);
        EXPECT_EQ(dialog.TextSizeSpin->value(), 10);   // 62 / 6
        EXPECT_EQ(dialog.OutText->toPlainText(), QStringLiteral("one\ntwo"));
        EXPECT_TRUE(dialog.KursivBtn->isChecked());
        EXPECT_EQ(dialog.WidthEdit->text().toStdString(), UnitsToMmText(1201));
        dialog.CancelBtn->click();
    });
    s.Edit(PaintBox, [](QDialog &d) {
        auto &dialog = static_cast<TGlobalSymbDlg &>(d);
        EXPECT_FALSE(dialog.VerlaufCheck->Checked());
        EXPECT_FALSE(dialog.FrameCheck->Checked());
        EXPECT_FALSE(dialog.LineSpin->isEnabled());
        dialog.CancelBtn->click();
    });
    s.Edit(Zoomed, [](QDialog &d) {
        // For a picture this spin box holds the zoom in percent; for a grip the same field holds
        // its size.
        EXPECT_EQ(static_cast<TGlobalSymbol2 &>(d).TextSizeSpin->value(), 300);
        static_cast<TGlobalSymbol2 &>(d).CancelBtn->click();
    });
    EXPECT_EQ(s.Steps(), 0);
}

TEST(PageObjectDialogs, ChangedFieldsBecomeOneStep)
{
    const struct {
        const char *Name;
        int Index;
        std::function<void(QDialog &)> Act;
        std::function<void(const TFreeDrawMainObject &now, const TFreeDrawMainObject &before)> Check;
    } cases[] = {
        {"text and size", TextBox,
         [](QDialog &d) {
             auto &dialog = static_cast<TGlobalSymbDlg &>(d);
             dialog.OutText->setPlainText(QStringLiteral("Prelude\nand Fugue"));
             // Font heights are stored sixfold, so 14 becomes 84. The click on FettBtn then adds 1
             // to the style 2 already set, giving 3.
             dialog.TextSizeSpin->setValue(14);
             dialog.FettBtn->click();
         },
         [](const TFreeDrawMainObject &o, const TFreeDrawMainObject &) {
             const auto &box = static_cast<const TFreeDrawTextObject &>(o);
             EXPECT_EQ(box.Name, "Prelude\\#and Fugue");
             EXPECT_EQ(box.Font.Size, 84);
             EXPECT_EQ(box.Font.Style, 3);
             // The face the list lacks and the colour stay.
             EXPECT_EQ(box.Font.Name, "Arial");
             EXPECT_EQ(box.Font.Color, 0x112233u);
             EXPECT_EQ(box.w, 1201);
         }},
        {"height in millimetres", TextBox,
         [](QDialog &d) { static_cast<TGlobalSymbDlg &>(d).HeightEdit->setText(QStringLiteral("12,5")); },
         [](const TFreeDrawMainObject &o, const TFreeDrawMainObject &) {
             EXPECT_EQ(o.h, MmTextToUnits("12,5"));
             EXPECT_EQ(o.x, 1003);
             // Untouched fields keep their stored value: the spin box shows 10, yet the size stays
             // 62 and not 60.
             EXPECT_EQ(static_cast<const TFreeDrawTextObject &>(o).Font.Size, 62);
         }},
        {"gradient and frame", PaintBox,
         [](QDialog &d) {
             auto &dialog = static_cast<TGlobalSymbDlg &>(d);
             QTest::mouseClick(dialog.VerlaufCheck, Qt::LeftButton, {}, QPoint(6, 8));
             // This button makes the scroll bars act on the second colour, so it has to be pressed
             // before ScrollRed moves; otherwise FillC would change instead.
             dialog.VerlaufSpeedBttn->click();
             dialog.ScrollRed->setValue(255);
             QTest::mouseClick(dialog.FrameCheck, Qt::LeftButton, {}, QPoint(6, 8));
             EXPECT_TRUE(dialog.LineSpin->isEnabled());
             dialog.LineSpin->setValue(3);
         },
         [](const TFreeDrawMainObject &o, const TFreeDrawMainObject &) {
             const auto &box = static_cast<const TFreeDrawPaintBoxObject &>(o);
             EXPECT_EQ(box.FillC, 0x00FF00);
             // Colours hold red in the lowest byte: the green 0x00FF00 with red raised to 255
             // becomes 0x00FFFF.
             EXPECT_EQ(box.FillC2, 0x00FFFF);
             EXPECT_EQ(box.FrameLine, 3);
         }},
        {"fill from the colour grid by mouse and keys", PaintBox,
         [](QDialog &d) {
             auto &dialog = static_cast<TGlobalSymbDlg &>(d);
             TColorGrid &grid = *dialog.ColorGrid;
             // The fill's colour is the grid's green cell, framed and checked for screen readers.
             EXPECT_EQ(grid.Index(), TColorGrid::IndexOfColor(0x00FF00));
             QAccessibleInterface *cells = QAccessible::queryAccessibleInterface(&grid);
             // ASSERT leaves just this lambda, which keeps child() from being asked for a cell
             // that may not exist; Edit then still presses OK.
             ASSERT_EQ(cells->childCount(), TColorGrid::CellCount);
             EXPECT_TRUE(cells->child(grid.Index())->state().checked);
             EXPECT_EQ(cells->child(0)->role(), QAccessible::RadioButton);
             const int blue = TColorGrid::IndexOfColor(0xFF0000);
             // Sixteen columns share the width; multiplying before dividing keeps the rounding
             // small, and 5 pixels more lands inside the cell. The fixed height of 8 is in the top
             // row, so blue must be one of its cells.
             QTest::mouseClick(&grid, Qt::LeftButton, {}, QPoint(blue * grid.width() / 16 + 5, 8));
             EXPECT_EQ(grid.Index(), blue);
             EXPECT_EQ(dialog.ScrollBlue->value(), 255);
             EXPECT_EQ(dialog.ScrollGreen->value(), 0);
             // The key moves the choice one cell to the left of blue, so the stored fill has to be
             // the colour of index blue - 1 and not the one clicked.
             QTest::keyClick(&grid, Qt::Key_Left);
         },
         [](const TFreeDrawMainObject &o, const TFreeDrawMainObject &) {
             const auto &box = static_cast<const TFreeDrawPaintBoxObject &>(o);
             EXPECT_EQ(box.FillC, TColorGrid::ColorGridColor(TColorGrid::IndexOfColor(0xFF0000) - 1));
             EXPECT_EQ(box.FrameLine, 0);
         }},
        {"grip size", Grip, [](QDialog &d) { static_cast<TGlobalSymbol2 &>(d).TextSizeSpin->setValue(30); },
         [](const TFreeDrawMainObject &o, const TFreeDrawMainObject &) {
             EXPECT_EQ(static_cast<const TFreeDrawGuitarObject &>(o).s, 30);
             EXPECT_EQ(o.Name, "Cmaj7");
         }},
        {"zoom", Zoomed, [](QDialog &d) { static_cast<TGlobalSymbol2 &>(d).TextSizeSpin->setValue(50); },
         [](const TFreeDrawMainObject &o, const TFreeDrawMainObject &) {
             EXPECT_EQ(static_cast<const TFreeDrawPictureObject &>(o).PicPercent, 50);
             // The file is 40 pixels wide, so a zoom of 50 gives 40 * 50 / 100 = 20.
             EXPECT_EQ(o.w, 20);
         }},
        {"fitted picture moved keeps its box", Fitted,
         [](QDialog &d) { static_cast<TGlobalSymbol2 &>(d).LeftEdit->setText(QStringLiteral("10")); },
         [](const TFreeDrawMainObject &o, const TFreeDrawMainObject &before) {
             EXPECT_EQ(o.x, MmTextToUnits("10"));
             EXPECT_EQ(o.w, before.w);
             EXPECT_EQ(o.h, before.h);
         }},
    };
    for (const auto &c : cases) {
        TDialogSession s;
        const std::unique_ptr<TFreeDrawMainObject> before = s.Object(c.Index)->CreateCopy();
        EXPECT_TRUE(s.Edit(c.Index, c.Act)) << c.Name;
        c.Check(*s.Object(c.Index), *before);
        EXPECT_TRUE(mousetest::OneStepUndone(*s.Song, s.Saved, c.Name));
    }
}

TEST(PageObjectDialogs, CancelledPickersKeepWhatWasShown)
{
    TDialogSession s;
    TGitiDlg::RunModal = [](TGitiDlg &) { return 2; };
    std::string asked;
    // Unlike the grip picker, this one answers with true but names a file that doesn't exist, so a
    // path that can't be loaded must leave the shown picture in place. asked takes the offered
    // path before it is overwritten.
    TGlobalSymbol2::AskPictureFile = [&](std::string &path) {
        asked = path;
        path = "/no/such/picture.png";
        return true;
    };
    // Edit presses OK after the picker, so false shows that the picker's outcome was not taken
    // over as a change.
    EXPECT_FALSE(s.Edit(Grip, [](QDialog &d) {
        auto &dialog = static_cast<TGlobalSymbol2 &>(d);
        dialog.ChordChangeButton->click();
        EXPECT_EQ(dialog.AkkordEdit->text(), QStringLiteral("Cmaj7"));
    }));
    EXPECT_FALSE(s.Edit(Zoomed, [&](QDialog &d) {
        auto &dialog = static_cast<TGlobalSymbol2 &>(d);
        dialog.LoadBttn->click();
        EXPECT_EQ(dialog.FileName(), s.file);
    }));
    EXPECT_EQ(asked, s.file);
    // Both hooks are static, and the second refers to the local asked, so they are cleared before
    // the test ends.
    TGitiDlg::RunModal = nullptr;
    TGlobalSymbol2::AskPictureFile = nullptr;
    EXPECT_EQ(s.Steps(), 0);
    EXPECT_TRUE(s.Text() == s.Saved);
}

TEST(PageObjectDialogs, ALinesPropertiesAreOneStepToo)
{
    TDialogSession s;
    // A line opens the same dialog class as the text and painted boxes; the millimetres in TopEdit
    // become y in page units.
    EXPECT_TRUE(s.Edit(Line, [](QDialog &d) { static_cast<TGlobalSymbDlg &>(d).TopEdit->setText(QStringLiteral("20")); }));
    EXPECT_EQ(s.Object(Line)->y, MmTextToUnits("20"));
    EXPECT_TRUE(mousetest::OneStepUndone(*s.Song, s.Saved, "line moved"));
}
