/*
 * Checks the modal message box: the result of each way to close it, the buttons and picture of
 * each kind, and how its texts are split, measured and wrapped. Tests that need the modal loop go
 * through Drive, which queues an action, makes the blocking show call and hands the open box to
 * the action through the global WOXMessageDlg. The layout tests build a box themselves and call
 * Prepare. The application font and LanguageFile are global too, so small scope objects set them
 * before the box is built and undo that afterwards.
 */
#include "controls/buttons/bitbttn.h"
#include "controls/flatpaint.h"
#include "controls/dialogs/messagedlg.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"

#include <QDir>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

// The ways a test can answer the box. TabEnter moves the focus on by one button and presses that
// one, so its result depends on the tab order.
enum class Action { Esc, Enter, ClickOk, ClickNo, ClickCancel, CloseBox, TabEnter };

// QTest delivers a key straight to the widget it is given, so the key has to go to the child with
// the focus, as a real one would. The box itself takes it when no child has the focus.
void Key(TWOXMessageDlg &box, Qt::Key key)
{
    QWidget *target = box.focusWidget() ? box.focusWidget() : &box;
    QTest::keyClick(target, key);
}

void Perform(TWOXMessageDlg &box, Action action)
{
    switch (action) {
    case Action::Esc: Key(box, Qt::Key_Escape); break;
    case Action::Enter: Key(box, Qt::Key_Return); break;
    case Action::ClickOk: QTest::mouseClick(box.OKBtn, Qt::LeftButton); break;
    case Action::ClickNo: QTest::mouseClick(box.NoBtn, Qt::LeftButton); break;
    case Action::ClickCancel: QTest::mouseClick(box.CancelBtn, Qt::LeftButton); break;
    case Action::CloseBox: box.close(); break;
    case Action::TabEnter:
        // The second Key call looks up the focus again and so reaches the button that Tab moved
        // to.
        Key(box, Qt::Key_Tab);
        Key(box, Qt::Key_Return);
        break;
    }
}

// Runs a show operation while act drives the box from inside its modal loop.
int Drive(const std::function<int()> &show, const std::function<void(TWOXMessageDlg &)> &act)
{
    // Stays false when the callback found no box, which makes the check after the show call fail
    // instead of passing without a test.
    bool acted = false;
    // Queued before the show call because that call blocks: the callback can only run from the
    // event loop the box starts.
    QTimer::singleShot(0, [&] {
        TWOXMessageDlg *box = WOXMessageDlg;
        if (!box)
            return;
        // Focus and key handling need an active window, so the action waits for it.
        EXPECT_TRUE(QTest::qWaitForWindowActive(box));
        acted = true;
        act(*box);
    });
    // A box the action failed to close must not hang the tests.
    QTimer rescue;
    // The timer is local to this call, so it is gone when Drive returns and cannot close the box
    // of a later test.
    rescue.setSingleShot(true);
    QObject::connect(&rescue, &QTimer::timeout, [] {
        // -1 is none of the results the tests expect, so a rescued box shows up as a failure.
        if (WOXMessageDlg)
            WOXMessageDlg->done(-1);
    });
    rescue.start(5000);
    const int result = show();
    EXPECT_TRUE(acted);
    return result;
}

// Asks for the explicit hidden state because many tests never show the box: isVisible would be
// false for every child of an unshown parent.
bool Shown(QWidget *widget)
{
    return !widget->isHidden();
}

// A language file in memory with the texts of the box.
class LanguageTexts {
public:
    LanguageTexts()
    {
        LanguageFile = std::make_unique<TConfigFile>(QDir::tempPath().toStdString() + "/missing-language.cfd", 1212);
        LanguageFile->Load();
        // The last entry holds a message with a hash, which the box splits into two lines. The
        // first is used as a title, the others as button captions, where the OK button takes
        // either OK or Ja depending on the kind.
        for (auto [id, text] : {std::pair<int32_t, const char *>{12150, "Hinweis"}, {12160, "OK"}, {12161, "Nein"},
                                {12162, "Abbrechen"}, {12163, "Ja"}, {5000, "Erste Zeile#Zweite Zeile"}})
            LanguageFile->SetString(id, text);
    }
    // Leaves the global empty, so that tests without this object find no language texts.
    ~LanguageTexts() { LanguageFile.reset(); }
};

// The application font set for a test: the boxes take it.
class ApplicationFont {
public:
    // A point size above 0 wins and the pixel size is then ignored. The old font is saved before
    // the new one is set.
    explicit ApplicationFont(int pixels, double points = 0) : saved_(QApplication::font())
    {
        QFont font(QStringLiteral("Liberation Sans"));
        if (points > 0)
            font.setPointSizeF(points);
        else
            font.setPixelSize(pixels);
        QApplication::setFont(font);
    }
    ~ApplicationFont() { QApplication::setFont(saved_); }

private:
    QFont saved_;
};

// The form font the box is laid out for: 13 pixels a line.
struct DesignFont : ApplicationFont {
    // Has to be built before the box, since the box takes the application font.
    DesignFont() : ApplicationFont(11) {}
};

}  // namespace

TEST(MessageBox, ReturnsTheResultOfEachKeyAndButton)
{
    struct Case {
        uint8_t kind;
        Action action;
        int expected;
    };
    // The results are 1 for the OK button, also where it says Ja, 3 for Cancel, 7 for No and 2 for
    // a box closed without an answer. TabEnter gives 3 for kind 1 and 7 for kind 3, because No
    // comes before Cancel in the tab order.
    const Case cases[] = {
        {0, Action::Esc, 2},        {0, Action::Enter, 1},       {0, Action::ClickOk, 1},
        {0, Action::CloseBox, 2},   {1, Action::Esc, 3},         {1, Action::Enter, 1},
        {1, Action::ClickCancel, 3}, {1, Action::TabEnter, 3},   {1, Action::CloseBox, 3},
        {3, Action::Enter, 1},      {3, Action::ClickNo, 7},     {3, Action::ClickCancel, 3},
        {3, Action::TabEnter, 7},   {4, Action::ClickOk, 1},     {4, Action::ClickNo, 7},
        {127, Action::Enter, 1},    {255, Action::ClickNo, 7},
        // Escape and the close box never say No: Cancel where it is shown,
        // no answer where it is not.
        {3, Action::Esc, 3},        {3, Action::CloseBox, 3},    {4, Action::Esc, 2},
        {4, Action::CloseBox, 2},   {127, Action::Esc, 2},       {127, Action::CloseBox, 2},
        {255, Action::Esc, 2},      {255, Action::CloseBox, 2},
    };
    for (const Case &c : cases) {
        const int result = Drive([&] { return ShowMessageBox(nullptr, "Titel", "Eine Frage", c.kind); },
                                 [&](TWOXMessageDlg &box) { Perform(box, c.action); });
        EXPECT_EQ(result, c.expected) << "kind " << int(c.kind) << " action " << int(c.action);
    }
}

TEST(MessageBox, ButtonsAndPictureFollowTheKind)
{
    struct Case {
        uint8_t kind;
        int ok, no, cancel;   // left positions, -1 hidden
        const char *okCaption;
        // A pointer to member lets a row name its picture before any box exists; it is applied to
        // the box in the loop.
        QLabel *TWOXMessageDlg::*picture;
    };
    // The positions hold for the smallest width of 380. With three buttons the first one is at
    // (380 - 200) / 3 = 60 and the others follow in steps of 105.
    const Case cases[] = {
        {0, 150, -1, -1, "OK", &TWOXMessageDlg::Info},
        {1, 90, -1, 230, "OK", &TWOXMessageDlg::Ausrufe},
        {3, 60, 165, 270, "Ja", &TWOXMessageDlg::Frage},
        {4, 90, 230, -1, "Ja", &TWOXMessageDlg::Frage},
        {127, 90, 230, -1, "Ja", &TWOXMessageDlg::BandBMP},
        {255, 90, 230, -1, "Ja", &TWOXMessageDlg::TapeBmp},
        {MessageKindError, 150, -1, -1, "OK", &TWOXMessageDlg::ErrorBmp},
    };
    LanguageTexts texts;
    DesignFont font;
    // One box serves all rows, so Prepare also has to hide the buttons and the picture of the kind
    // before.
    TWOXMessageDlg box;
    for (const Case &c : cases) {
        box.Prepare("Titel", "Kurz", c.kind);
        EXPECT_EQ(box.width(), 380);
        EXPECT_EQ(box.height(), 94);
        const auto left = [](TC2_BitBttn *b) { return Shown(b) ? b->x() : -1; };
        EXPECT_EQ(left(box.OKBtn), c.ok) << int(c.kind);
        EXPECT_EQ(left(box.NoBtn), c.no) << int(c.kind);
        EXPECT_EQ(left(box.CancelBtn), c.cancel) << int(c.kind);
        EXPECT_EQ(box.OKBtn->Caption(), c.okCaption);
        if (Shown(box.NoBtn)) {
            EXPECT_EQ(box.NoBtn->Caption(), "Nein");
        }
        if (Shown(box.CancelBtn)) {
            EXPECT_EQ(box.CancelBtn->Caption(), "Abbrechen");
        }
        // Going through all six pictures proves that the wanted one is shown and that the other
        // five are hidden.
        for (QLabel *picture : {box.Info, box.Frage, box.Ausrufe, box.BandBMP, box.TapeBmp, box.ErrorBmp})
            EXPECT_EQ(Shown(picture), picture == box.*c.picture) << int(c.kind);
    }
}

TEST(MessageBox, HashStartsTheSecondLineAndLaterHashesStayInIt)
{
    DesignFont font;
    TWOXMessageDlg box;
    // Only the first hash splits the text; the second one stays as a character of the second line.
    box.Prepare("Titel", "eins#zwei#drei", 0);
    EXPECT_EQ(box.Text1->text(), QStringLiteral("eins"));
    EXPECT_EQ(box.Text1->y(), 17);
    EXPECT_TRUE(Shown(box.Text2));
    EXPECT_EQ(box.Text2->text(), QStringLiteral("zwei#drei"));
    EXPECT_EQ(box.Text2->y(), 33);

    // The same box is prepared again: the second label has to disappear and the single line moves
    // from 17 to 19.
    box.Prepare("Titel", "nur eine Zeile", 0);
    EXPECT_EQ(box.Text1->text(), QStringLiteral("nur eine Zeile"));
    EXPECT_EQ(box.Text1->y(), 19);
    EXPECT_FALSE(Shown(box.Text2));
}

TEST(MessageBox, WidthFollowsTheWiderLine)
{
    // The width is the wider line plus 91, but at least 380: 289 + 91 is exactly 380, 290 gives
    // 381, and 400 gives 491 in either place.
    EXPECT_EQ(MessageBoxWidth(10, 20), 380);
    EXPECT_EQ(MessageBoxWidth(289, 0), 380);
    EXPECT_EQ(MessageBoxWidth(290, 0), 381);
    EXPECT_EQ(MessageBoxWidth(400, 0), 491);
    EXPECT_EQ(MessageBoxWidth(0, 400), 491);

    DesignFont font;
    TWOXMessageDlg box;
    const std::string line(35, 'W');
    box.Prepare("Titel", "kurz#" + line, 3);
    const int measured = QFontMetrics(box.Text2->font()).horizontalAdvance(ToQString(line));
    // Makes sure the line is wide enough to widen the box. Up to 289 pixels the minimum of 380
    // would apply and the next check would fail for the wrong reason.
    ASSERT_GT(measured, 300);
    EXPECT_EQ(box.width(), measured + 91);
    EXPECT_GE(box.Text2->width(), measured);
    EXPECT_EQ(box.height(), 94);
    EXPECT_EQ(box.OKBtn->x(), (box.width() - 200) / 3);
}

TEST(MessageBox, TopAtPositionGoesAboveWhenThereIsRoom)
{
    // The box goes above the position when enough room is left there: 500 - 120 = 380. The change
    // lies between 240 and 241: 241 gives 121, while 240 would leave only 120 and is kept as it
    // is.
    EXPECT_EQ(MessageBoxTopAt(500, 120), 380);
    EXPECT_EQ(MessageBoxTopAt(200, 120), 200);
    EXPECT_EQ(MessageBoxTopAt(240, 120), 240);
    EXPECT_EQ(MessageBoxTopAt(241, 120), 121);

    DesignFont font;
    QPoint shownAt;
    const int result = Drive([] { return ShowMessageBoxAt(nullptr, "Titel", "Text", 0, 100, 500); },
                             [&](TWOXMessageDlg &box) {
                                 // The position is read while the box is open, because the box no
                                 // longer exists when Drive returns.
                                 shownAt = box.pos();
                                 Perform(box, Action::ClickOk);
                             });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(shownAt, QPoint(100, 500 - 94));
}

TEST(MessageBox, TextsComeFromTheLanguageFileById)
{
    LanguageTexts texts;
    // The texts are copied into strings inside the callback for the same reason: the labels go
    // away with the box.
    std::string title, first, second, yes;
    const int result = Drive([] { return ShowMessageBoxById(nullptr, 12150, 5000, 4); },
                             [&](TWOXMessageDlg &box) {
                                 title = FromQString(box.windowTitle());
                                 first = FromQString(box.Text1->text());
                                 second = FromQString(box.Text2->text());
                                 yes = box.OKBtn->Caption();
                                 Perform(box, Action::ClickNo);
                             });
    EXPECT_EQ(result, 7);
    EXPECT_EQ(title, "Hinweis");
    EXPECT_EQ(first, "Erste Zeile");
    EXPECT_EQ(second, "Zweite Zeile");
    EXPECT_EQ(yes, "Ja");
}

TEST(MessageBox, MissingTextsShowTheDefaultAndANewBoxIsEmptyInTheDesktopsColours)
{
    // No LanguageTexts object is in scope and Prepare is not called, so this is the state the
    // constructor leaves: the default text in the title and first line, and the information
    // picture.
    TWOXMessageDlg box;
    EXPECT_EQ(box.windowTitle(), QStringLiteral(".E."));
    EXPECT_EQ(box.Text1->text(), QStringLiteral(".E."));
    EXPECT_TRUE(Shown(box.Info));
    EXPECT_EQ(box.palette().color(QPalette::Window), QApplication::palette().color(QPalette::Window));
}

TEST(MessageBox, TheGlobalReferenceLivesOnlyAsLongAsTheBox)
{
    // Kept only for comparing. The box it points to is destroyed by the time Drive returns, so it
    // must not be dereferenced after that.
    TWOXMessageDlg *during = nullptr;
    Drive([] { return ShowMessageBox(nullptr, "Titel", "Text", 0); },
          [&](TWOXMessageDlg &box) {
              during = WOXMessageDlg;
              EXPECT_EQ(during, &box);
              Perform(box, Action::Enter);
          });
    EXPECT_NE(during, nullptr);
    EXPECT_TRUE(WOXMessageDlg.isNull());
}

TEST(MessageBox, RendersInTheDesktopsColoursWithButtonFaces)
{
    LanguageTexts texts;
    DesignFont font;
    TWOXMessageDlg box;
    // The umlaut has to be converted because the box takes its texts in the code page, while the
    // literal here is UTF-8.
    box.Prepare("Frage", Utf8ToCodePage("Soll der Song gespeichert werden?#Die Änderungen gehen sonst verloren."), 3);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    // A fixed pixel format makes the raw pixel values comparable with those of the button cells
    // below.
    const QImage image = box.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // With this variable set, the picture is also written to the directory it names, for looking
    // at by eye.
    if (qEnvironmentVariableIsSet("SONAVIA_SAVE_GRABS"))
        image.save(qEnvironmentVariable("SONAVIA_SAVE_GRABS") + QStringLiteral("/messagebox.png"));
    EXPECT_EQ(image.size(), box.size());
    const QColor window = box.palette().color(QPalette::Window);
    EXPECT_EQ(image.pixelColor(3, 3), window);
    const QImage &cells = ButtonFaceCells(ControlColors(box.OKBtn));
    // Pixel 1, 1 of the No button must equal the same pixel of the shared face cells, which shows
    // that the button is drawn from them.
    EXPECT_EQ(image.pixel(box.NoBtn->x() + 1, box.NoBtn->y() + 1), cells.pixel(1, 1));
    // The question symbol is drawn.
    EXPECT_NE(image.pixelColor(box.Frage->x() + 16, box.Frage->y() + 8), window);
}

TEST(MessageBox, AnErrorWrapsAtAReadableWidthAndPutsALongPathOnItsOwnLine)
{
    DesignFont font;
    TWOXMessageDlg box;
    const std::string path = "/home/musiker/Dokumente/sonavia/Einstellungen/Layouts/Bigband-mit-Blaesern.cfd";
    const std::string text = "Die Einstellungen konnten nicht gespeichert werden, weil das Ziel nicht beschrieben "
                             "werden darf: " + path + " (Zugriff verweigert)";
    box.Prepare("Sonavia", text, MessageKindError);
    EXPECT_TRUE(Shown(box.ErrorBmp));
    EXPECT_FALSE(Shown(box.Info));
    // The lines wrap: the box stays narrower than a readable line and grows in height.
    EXPECT_LE(box.width(), MessageLineWidth(1.0) + 91 + 4);
    EXPECT_GT(box.height(), 94);
    // The box puts line breaks around the path, which gives three parts: the text before it, the
    // path and the rest.
    const QStringList lines = box.Text1->text().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 3) << box.Text1->text().toStdString();
    // The path carries zero-width spaces, which let it wrap without a visible sign. They are taken
    // out before comparing.
    EXPECT_EQ(QString(lines[1]).remove(QChar(0x200B)), ToQString(path));
    // Every line of text lies inside the box, above the button.
    EXPECT_LE(box.Text1->geometry().right(), box.width());
    EXPECT_LT(box.Text1->geometry().bottom(), box.OKBtn->y());
    EXPECT_EQ(box.OKBtn->x(), (box.width() - box.OKBtn->width()) / 2);
}

TEST(MessageBox, GrowsWithTheDesktopFont)
{
    int small = 0, large = 0;
    // Each font size comes with the variable that receives its box height, so the two heights can
    // be compared after the loop.
    for (auto [points, size] : {std::pair{8.0, &small}, {14.0, &large}}) {
        ApplicationFont font(0, points);
        TWOXMessageDlg box;
        box.Prepare("Titel", "Eine Frage#mit zwei Zeilen", 4);
        *size = box.height();
        // The button needs room for a line of the current font plus 6 pixels, whatever the font
        // size.
        EXPECT_GE(box.OKBtn->height(), QFontMetrics(box.font()).height() + 6) << points;
        EXPECT_LT(box.Text2->geometry().bottom(), box.OKBtn->y()) << points;
    }
    EXPECT_EQ(small, 94);
    // At 14 points the box must be higher than 94 * 3 / 2 = 141, so the layout really follows the
    // font.
    EXPECT_GT(large, small * 3 / 2);
}
