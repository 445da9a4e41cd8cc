// The device chooser's rows, chosen or not, follow the desktop's palette and
// their names read on them: on a light desktop the chooser's own grey, on a
// dark one the dark fields. Measured from the drawn pixels.
#include "dialogs/pickers/devicewahl.h"

#include "controls/controlstyle.h"
#include "foundation/colors.h"
#include "song/instruments/instrlib.h"
#include "englishforms.h"

#include <QImage>
#include <QTest>

namespace {

class DeviceChooserRows : public EnglishFormTest {};

TEST_F(DeviceChooserRows, FollowThePaletteAndTheirNamesRead)
{
    auto lib = std::make_unique<TInstrLib>("rows.txt", 0);
    for (const char *name : {"Soft Synth", "Expander"}) {
        std::unique_ptr<TDevice> device = std::make_unique<TOutDevice>(name, 0, dtGeneralMidi, false);
        device->DevSzPName = std::string(name) + " port";
        lib->AddDevice(device);
    }
    TPortList ports;
    ports.Out = {{"Soft Synth port", true}, {"Expander port", false}};
    for (const bool dark : {false, true}) {
        QApplication::setPalette(dark ? DarkDesktopPalette() : LightDesktopPalette());
        TDeviceWahl chooser(*lib, ports);
        chooser.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&chooser));
        TDeviceListBox &list = *chooser.DeviceListBox;
        list.SetCurrentRow(1);
        const QImage picture = list.viewport()->grab().toImage();
        const double ratio = picture.devicePixelRatio();
        const int height = list.RowHeight();
        // The names stand right of the pictures.
        const int namesLeft = int(ScaledPixels(48, FontScale(list.font())) * ratio);
        for (int row = 0; row < 2; ++row) {
            const std::string what = std::string(dark ? "dark" : "light") + (row == 1 ? ", chosen row" : ", row");
            const int top = int(row * height * ratio), bottom = int(((row + 1) * height - 2) * ratio);
            const uint32_t ground = WinFromColor(picture.pixelColor(picture.width() - int(4 * ratio), top + 2));
            EXPECT_EQ(ContrastRatio(ground, 0xFFFFFF) > ContrastRatio(ground, 0), dark)
                << what << ": ground " << std::hex << ground;
            double strongest = 1;
            for (int y = top; y < bottom; ++y)
                for (int x = namesLeft; x < picture.width() - int(4 * ratio); ++x)
                    strongest = std::max(strongest, ContrastRatio(WinFromColor(picture.pixelColor(x, y)), ground));
            EXPECT_GE(strongest, MinimumTextContrast) << what;
        }
    }
}

} // namespace
