#pragma once
// Small helpers over Qt widgets: the output devices in a combo box, a form
// placed at the mouse cursor, windows kept on the screen with the frame the
// window manager puts around them and a number text corrected with a beep.
#include <QIcon>
#include <QMargins>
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

// The frame the desktop puts around a top-level window: what the platform
// reports for it (or for another decorated window of the program, before
// the window manager has framed this one), and at least room for a title
// bar of the desktop's font and a border. None for a popup or a frameless
// window.
QMargins WindowFrameMargins(const QWidget &window);
// The largest size the window can take on its screen: the screen's
// available area less the window's frame.
QSize WindowRoomOnScreen(const QWidget &window);
// A window kept inside the available area of its screen with its frame: a
// window larger than the room is made smaller (not below its minimum size),
// then moved in.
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

// Gives the widget the description and, when it changed, tells screen
// readers, which speak it for the focused widget (a keyboard cursor's place).
void DescribeForReaders(QWidget &widget, const QString &description);

// value := NormalizeIntText(text) + offset, raised to minimum; returned when
// at most maximum. Otherwise one character is removed from the text (a
// one-character text becomes the maximum; else the character after the caret,
// or the one before it when the caret is at the end), the system beeps and
// the integer of the corrected text is returned without offset and minimum.
int32_t ValidateIntText(std::string text, int32_t minimum, int32_t maximum, int32_t caret, int32_t offset);
