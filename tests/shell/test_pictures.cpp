// The picture strips of the device lists and the main window as a user sees
// it: golden recordings and pictures, and PNGs to look at.
#include "shellfixture.h"

#include "controls/buttons/speedbttn.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/graficlib.h"
#include "foundation/settingsids.h"
#include "foundation/translate.h"
#include "platform/canvas/recordingcanvas.h"
#include "strips.h"
#include "support/golden.h"

#include <QApplication>
#include <QDir>
#include <QStyleFactory>
#include <QStyle>
#include <QTest>

namespace {

// Where the pictures to look at go: SONAVIA_LOOK_DIR, else the temporary folder.
QString LookFolder()
{
    const QString folder = qEnvironmentVariableIsEmpty("SONAVIA_LOOK_DIR")
                               ? QDir::tempPath() + "/sonavia-look"
                               : qEnvironmentVariable("SONAVIA_LOOK_DIR");
    QDir().mkpath(folder);
    return folder;
}

} // namespace

TEST(PictureStrips, TheShippedStripsAreTheGeneratorsAndKeepTheirGrid)
{
    struct Case {
        const char *file;
        QImage drawn;
        int cellWidth, cellHeight, rows;
    };
    const Case cases[] = {
        {"DevicePictures.bmp", DrawDevicePictureStrip(), 50, 29, 13},
        {"LibMainMultiPic.bmp", DrawLibraryPictureStrip(), 33, 29, 7},
    };
    for (const Case &c : cases) {
        const std::string shipped = std::string(SONAVIA_SHIPPED_DATA) + "/" + c.file;
        EXPECT_TRUE(MatchesGoldenImage(c.drawn, shipped, 0)) << c.file;
        const TGraficLib strip(shipped, c.cellWidth, c.cellHeight);
        EXPECT_EQ(strip.Columns, 2) << c.file;
        EXPECT_EQ(strip.Rows, c.rows) << c.file;
        EXPECT_EQ(strip.CellWidth, c.cellWidth) << c.file;
        c.drawn.scaled(c.drawn.size() * 3).save(LookFolder() + "/" + QString(c.file).replace(".bmp", ".png"));
    }
}

TEST(PictureStrips, CellsAndAGreyCellAsRecorded)
{
    const TGraficLib devices(std::string(SONAVIA_SHIPPED_DATA) + "/DevicePictures.bmp", 50, 29);
    const TGraficLib library(std::string(SONAVIA_SHIPPED_DATA) + "/LibMainMultiPic.bmp", 33, 29);
    const TGraficLib missing("/no/such/strip.bmp", 33, 29);
    const TGraficLib zero(std::string(SONAVIA_SHIPPED_DATA) + "/LibMainMultiPic.bmp", 0, 0);
    TRecording_Canvas canvas;
    canvas.DrawCell(devices, 0, 0, 1, 0);        // first device, normal
    canvas.DrawCell(devices, 60, 0, 2, 12);      // last device, selected
    canvas.DrawCell(library, 0, 40, 1, 4);       // MIDI-in port
    canvas.DrawCell(library, 40, 40, 2, 6);      // hardware port, selected
    canvas.DrawCell(library, 80, 40, 3, 5);      // a column past the strip
    canvas.DrawCell(library, 120, 40, 1, 7);     // a row past the strip: grey
    canvas.DrawCell(missing, 160, 40, 1, 0);     // no picture: grey
    canvas.DrawCell(zero, 200, 40, 1, 0);        // cell size 0: grey, no division
    EXPECT_TRUE(MatchesGoldenText(canvas.Text(), SONAVIA_TEST_DATA "/picturecells.txt"));
}

// The main window as a new user first sees it, German and English, with and
// without captions, light and dark, at ratio 1 and 2: golden pictures of the
// toolbar and PNGs of the whole window.
TEST_F(ShellTest, TheMainWindowAsANewUserSeesIt)
{
    Start();
    window_->setWindowState(Qt::WindowNoState);
    window_->resize(1250, 760);
    window_->show();
    QTRY_VERIFY(window_->Ready());
    // Start and close stand at the right edge of the shown window.
    EXPECT_EQ(window_->Button("CloseBttn")->geometry().right(), window_->MainPanel()->width() - 2);
    EXPECT_GT(window_->Button("StartBttn")->x(), window_->findChild<QWidget *>("LibraryBttn")->x());
    // The style's own palette: tests before may leave another.
    const QPalette before = QApplication::palette();
    const QPalette light = QApplication::style()->standardPalette();
    QPalette dark = light;
    dark.setColor(QPalette::Window, QColor(45, 45, 48));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    dark.setColor(QPalette::Button, QColor(55, 55, 58));
    dark.setColor(QPalette::ButtonText, QColor(230, 230, 230));
    for (const auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        dark.setColor(QPalette::Disabled, role, QColor(120, 120, 120));
    for (const char letter : {'d', 'e'})
        for (const bool captions : {true, false})
            for (const bool isDark : {false, true}) {
                SettingsFile->SetString(sidLanguageLetter, std::string(1, letter));
                LoadLanguage();
                QApplication::setPalette(isDark ? dark : light);
                QApplication::processEvents();
                window_->RefreshLanguage();
                window_->ArrangeToolbar(captions ? 58 : 42, captions ? 52 : 42, captions);
                window_->SetMainState(0);
                const QString name = QString("mainwindow-%1-%2-%3").arg(letter == 'd' ? "de" : "en",
                                                                        captions ? "captions" : "plain",
                                                                        isDark ? "dark" : "light");
                // The whole window to look at only when asked for: it takes its time.
                for (const int ratio : {1, 2}) {
                    if (qEnvironmentVariableIsEmpty("SONAVIA_LOOK_DIR"))
                        break;
                    QPixmap picture(window_->size() * ratio);
                    picture.setDevicePixelRatio(ratio);
                    picture.fill(Qt::transparent);
                    window_->render(&picture);
                    picture.save(LookFolder() + "/" + name + QString("@%1.png").arg(ratio));
                }
                if (!isDark) {
                    QPixmap toolbar(window_->MainPanel()->size());
                    window_->MainPanel()->render(&toolbar);
                    EXPECT_TRUE(MatchesGoldenImage(toolbar.toImage().copy(0, 0, 900, toolbar.height()),
                                                   std::string(SONAVIA_TEST_DATA "/") + name.toStdString() +
                                                       "-toolbar.png",
                                                   48))
                        << name.toStdString();
                }
            }
    QApplication::setPalette(before);
}
