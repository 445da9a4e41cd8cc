#pragma once
// Small helpers over Qt widgets: the output devices in a combo box, a form
// placed at the mouse cursor and a number text corrected with a beep.
#include <QIcon>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <cstdint>
#include <string>
#include <vector>

class QApplication;
class QComboBox;
class QWidget;

struct TMidiOutDeviceEntry {
    std::string Name;            // code-page text
    bool HardwarePort = false;   // image 1 when true, else image 0
};
// Fills the combo box with the output devices and selects the item at index
// when there is one.
void FillMidiOutCombo(QComboBox &combo, int index, const std::vector<QIcon> &images,
                      const std::vector<TMidiOutDeviceEntry> &devices);

// Moves a form next to the mouse cursor, keeping it on the cursor's screen.
void PlaceFormAtCursor(QWidget &form);
// Where PlaceFormAtCursor puts a form of that size: its left at the cursor, centred
// vertically on it, at least 20 pixels below the screen's top and 40 above its
// bottom, and within the screen's width.
QPoint FormPositionAtCursor(const QPoint &cursor, const QSize &size, const QRect &screen);

// A window kept inside the available area of its screen: a frame larger than
// the area is made smaller (not below the window's minimum size), then the
// window is moved in.
void KeepOnScreen(QWidget &window);
// The window grows until the scroll area's pane shows whole, as far as its
// screen allows, and is kept on the screen; what the screen cannot hold scrolls.
void GrowToShowPane(QWidget &window, class QScrollArea &scroller);
// Every dialog of the application kept on its screen when it shows, wherever
// its code placed it.
void KeepDialogsOnScreen(QApplication &application);

// The name a screen reader speaks for the widget (a list, table or tree):
// the text of the id, as its label shows it, without a mnemonic's "&" and a
// closing colon.
void NameForReaders(QWidget &widget, int32_t textId);

// value := NormalizeIntText(text) + offset, raised to minimum; returned when
// at most maximum. Otherwise one character is removed from the text (a
// one-character text becomes the maximum; else the character after the caret,
// or the one before it when the caret is at the end), the system beeps and
// the integer of the corrected text is returned without offset and minimum.
int32_t ValidateIntText(std::string text, int32_t minimum, int32_t maximum, int32_t caret, int32_t offset);
