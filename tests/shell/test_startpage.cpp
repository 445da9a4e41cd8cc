// The start page while no song is shown: the program's light form colour on a
// light desktop, the desktop's window colour on a dark one, as recorded and
// as shown.
#include "shellfixture.h"

#include "desktoppalettes.h"
#include "foundation/colors.h"
#include "platform/canvas/recordingcanvas.h"
#include "shell/main/startpage.h"
#include "support/golden.h"

#include <QApplication>
#include <QTest>

TEST_F(ShellTest, TheStartPageFollowsTheDesktopPalette)
{
    Start();
    window_->setWindowState(Qt::WindowNoState);
    window_->resize(1000, 700);
    window_->show();
    QTRY_VERIFY(window_->Ready());
    const QPalette saved = QApplication::palette();
    TRecording_Canvas canvas;
    for (auto [look, palette] : {std::pair{"light", LightDesktopPalette()}, std::pair{"dark", DarkDesktopPalette()}}) {
        QApplication::setPalette(palette);
        QApplication::processEvents();
        auto *page = dynamic_cast<TStartPage *>(window_->StartForm());
        ASSERT_NE(page, nullptr);
        canvas.Note(look);
        page->Paint(canvas);
        const QImage shown = page->grab().toImage();
        EXPECT_EQ(WinFromColor(shown.pixelColor(shown.width() / 2, shown.height() / 2)), StartPageColor(palette))
            << look;
    }
    QApplication::setPalette(saved);
    EXPECT_TRUE(MatchesGoldenText(canvas.Text(), SONAVIA_TEST_DATA "/startpage.txt"));
}
