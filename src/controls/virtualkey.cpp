/*
 * Maps contiguous key ranges by arithmetic and single keys by a switch. Modifiers are read for
 * digits alone, so Shift does not change a letter's code.
 */
#include "controls/virtualkey.h"

#include <QKeyEvent>

uint16_t VirtualKeyOf(const QKeyEvent &event)
{
    const int key = event.key();
    // Qt gives keypad and main-row digits the same key, so the modifier tells them apart: 5
    // becomes 96 + 5 = 101 on the keypad and stays 53 otherwise.
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return uint16_t(event.modifiers() & Qt::KeypadModifier ? 96 + (key - Qt::Key_0) : key);
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return uint16_t(key);
    // F3 gives 112 + 2 = 114; F13 and above fall through to 0.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return uint16_t(112 + (key - Qt::Key_F1));
    switch (key) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    case Qt::Key_Plus: return 187;
    case Qt::Key_Comma: return 188;
    case Qt::Key_Minus: return 189;
    case Qt::Key_Period: return 190;
    default: return 0;
    }
}
