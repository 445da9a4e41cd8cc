// A channel toggle of the device editor as it paints, on the recording
// surface against a golden file: raised and lowered, with and without the
// focus mark, on the light and the dark desktop.
#include "dialogs/devices/devsettingspage.h"

#include "desktoppalettes.h"
#include "platform/canvas/recordingcanvas.h"
#include "support/golden.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

TEST(ChannelPanelPaint, StatesMatchTheGoldenRecording)
{
    const QPalette saved = QApplication::palette();
    TRecording_Canvas canvas;
    for (bool dark : {false, true}) {
        QApplication::setPalette(dark ? DarkDesktopPalette() : LightDesktopPalette());
        for (bool allowed : {false, true})
            for (bool focus : {false, true}) {
                QWidget host;
                host.resize(60, 40);
                TChannelPanel panel(&host, 9);
                panel.setGeometry(10, 10, 20, 20);
                panel.ShowAllowed(allowed);
                host.show();
                QApplication::setActiveWindow(&host);
                ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
                // The only control of an active window takes the focus by itself.
                if (focus)
                    panel.setFocus();
                else
                    panel.clearFocus();
                QTRY_COMPARE(panel.hasFocus(), focus);
                canvas.Note(std::string(dark ? "dark" : "light") + (allowed ? " allowed" : " barred") +
                            (focus ? " focus" : ""));
                panel.Paint(canvas);
            }
    }
    QApplication::setPalette(saved);
    EXPECT_TRUE(MatchesGoldenText(canvas.Text(), SONAVIA_TEST_DATA "/channel_panel.txt"));
}

} // namespace
