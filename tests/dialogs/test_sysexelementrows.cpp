// The device editor's rows of the bytes of a system exclusive message: the
// selected row's value and name read on it, as every row's do, in the light
// and the dark palette. Measured from the drawn pixels.
#include "dialogs/devices/devsysexpage.h"

#include "controls/controlstyle.h"
#include "controls/lists/scrolllistbox.h"
#include "foundation/colors.h"
#include "song/instruments/devices.h"
#include "song/instruments/instrlibfiles.h"
#include "englishforms.h"

#include <QDialog>
#include <QImage>
#include <QTest>

namespace {

class SysexElementRows : public EnglishFormTest {};

// The page is built anew under each palette and its list grabbed as a picture. For the value and
// the name of a row, the pixel that contrasts most with the row's ground has to reach
// MinimumTextContrast.
TEST_F(SysexElementRows, EveryRowsTextReadsOnItInEitherPalette)
{
    std::unique_ptr<TOutDevice> device = LoadOutDeviceFile(std::string(SONAVIA_TEST_DATA) + "/devtext_rack.dev");
    ASSERT_TRUE(device);
    for (const bool dark : {false, true}) {
        // Set before the page is built, so that colors it takes during setup belong to this
        // palette too.
        QApplication::setPalette(dark ? DarkDesktopPalette() : LightDesktopPalette());
        TDeviceEditorState state;
        state.EditDevice = device.get();
        state.SysexFamily = device->GetFamilyOfType(0, ftSysex);
        state.MarkChanged = [] {};
        QDialog host;
        host.resize(640, 570);
        auto *page = new TDevSysexPage(&host, state);
        page->setGeometry(0, 0, 640, 570);
        page->InitPage();
        page->ShowDevice();
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        QListWidget &list = *page->SysexInfoBox;
        ASSERT_GT(list.count(), 2);
        // Gives one row on the selection's ground among rows that are not selected.
        list.setCurrentRow(1);
        QApplication::processEvents();
        const QImage picture = list.viewport()->grab().toImage();
        // The picture is in device pixels but the item rectangles are logical: at ratio 2, x 28
        // becomes pixel 56.
        const double ratio = picture.devicePixelRatio();
        for (int row = 0; row < list.count(); ++row) {
            const QRect rect = list.visualItemRect(list.item(row));
            if (!list.viewport()->rect().contains(rect))
                continue;
            const int top = int(rect.top() * ratio), bottom = int((rect.bottom() - 1) * ratio);
            // The name's range ends at width - 4, just left of this column, so the sample stays
            // outside the measured text.
            const uint32_t ground = WinFromColor(picture.pixelColor(int((rect.right() - 3) * ratio), top + 1));
            // The value's two digits, then the name.
            for (const auto &[left, right] : {std::pair{0, 28}, std::pair{28, rect.width() - 4}}) {
                // Two equal colors have ratio 1. The maximum counts because smoothed glyph edges
                // blend into the ground; a blank column stays near 1 and fails.
                double strongest = 1;
                for (int y = top; y < bottom; ++y)
                    for (int x = int(left * ratio); x < int(right * ratio); ++x)
                        strongest = std::max(strongest, ContrastRatio(WinFromColor(picture.pixelColor(x, y)), ground));
                EXPECT_GE(strongest, MinimumTextContrast)
                    << (dark ? "dark" : "light") << ", row " << row << (left == 0 ? " value" : " name");
            }
        }
    }
}

} // namespace
