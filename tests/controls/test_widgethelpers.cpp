// The helpers over widgets: the output devices in a combo box, a form
// placed at the cursor, a number text corrected.
#include "controls/widgethelpers.h"

#include <QColor>
#include <QComboBox>
#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

TEST(MidiOutCombo, ListsTheDevicesAndSelectsOnlyAnExistingIndex)
{
    QPixmap software(16, 16), hardware(16, 16);
    software.fill(Qt::red);
    hardware.fill(Qt::blue);
    const std::vector<QIcon> images{QIcon(software), QIcon(hardware)};
    const std::vector<TMidiOutDeviceEntry> devices{{"Synth", false}, {"USB MIDI", true}};
    QComboBox combo;
    combo.addItem(QStringLiteral("old"));
    for (auto [index, selected] : {std::pair{-1, -1}, {2, -1}, {1, 1}, {0, 0}}) {
        FillMidiOutCombo(combo, index, images, devices);
        ASSERT_EQ(combo.count(), 2);
        EXPECT_EQ(combo.currentIndex(), selected) << index;
    }
    EXPECT_EQ(combo.itemText(1), QStringLiteral("USB MIDI"));
    EXPECT_EQ(combo.itemIcon(0).pixmap(16).toImage().pixelColor(5, 5), QColor(Qt::red));
    EXPECT_EQ(combo.itemIcon(1).pixmap(16).toImage().pixelColor(5, 5), QColor(Qt::blue));
    FillMidiOutCombo(combo, 0, images, {});
    EXPECT_EQ(combo.count(), 0);
    EXPECT_EQ(combo.currentIndex(), -1);
}

TEST(PlaceAtCursor, KeepsTheFormOnTheScreen)
{
    const QRect screen(0, 0, 1000, 800);
    const QSize size(200, 100);
    struct Case {
        QPoint cursor;
        QPoint expected;
    };
    const Case cases[] = {
        {{300, 400}, {300, 350}},   // centred on the cursor
        {{300, 30}, {300, 20}},     // near the top
        {{300, 780}, {300, 660}},   // near the bottom: 40 pixels clear
        {{950, 400}, {800, 350}},   // near the right edge
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormPositionAtCursor(c.cursor, size, screen), c.expected) << c.cursor.x() << "," << c.cursor.y();
}

TEST(WidgetHelpers, ValidateIntTextCorrectsATextAboveTheMaximum)
{
    const struct { const char *text; int32_t min, max, caret, offset, result; } cases[] = {
        {"50", 1, 250, 2, 0, 50},
        {"", 1, 250, 0, 0, 1},        // raised to the minimum
        {"0", 1, 250, 1, 0, 1},
        {"10", 0, 100, 2, 5, 15},     // offset added
        {"2500", 1, 250, 4, 0, 250},  // caret at the end: the last character goes
        {"2500", 1, 250, 1, 0, 200},  // the character after the caret goes
        {"9", 1, 5, 1, 0, 5},         // a single character becomes the maximum
        {"9", 1, 5, 0, 0, 5},
        {"300", 1, 250, 99, 0, 30},   // a caret beyond the end counts as the end
    };
    for (const auto &c : cases)
        EXPECT_EQ(ValidateIntText(c.text, c.min, c.max, c.caret, c.offset), c.result) << c.text << " " << c.caret;
}
