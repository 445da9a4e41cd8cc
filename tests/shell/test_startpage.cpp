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
    window_->show();
    QTRY_VERIFY(window_->Ready());
    const QPalette saved = QApplication::palette();
    TRecording_Canvas canvas;
    for (auto [look, palette] : {std::pair{"light", LightDesktopPalette()}, std::pair{"dark", DarkDesktopPalette()}}) {
        QApplication::setPalette(palette);
        QApplication::processEvents();
        auto *page = dynamic_cast<TStartPage *>(window_->StartForm());
        ASSERT_NE(page, nullptr);
        // Recorded at a size of its own: the window's size is the session's.
        TStartPage probe(nullptr);
        probe.setPalette(page->palette());
        probe.resize(200, 120);
        canvas.Note(look);
        probe.Paint(canvas);
        const QImage shown = page->grab().toImage();
        // A corner the start form leaves free shows the page.
        EXPECT_EQ(WinFromColor(shown.pixelColor(2, 2)), StartPageColor(palette))
            << look;
    }
    QApplication::setPalette(saved);
    EXPECT_TRUE(MatchesGoldenText(canvas.Text(), SONAVIA_TEST_DATA "/startpage.txt"));
}
