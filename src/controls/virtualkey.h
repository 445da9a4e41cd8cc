#pragma once
// The key code the program stores for a Qt key event: a virtual-key code as
// the hot keys keep them (letters and digits as their characters, the keypad
// digits as 96..105, F1..F12 as 112..123, the named keys by their codes);
// 0 for a key without one.
#include <cstdint>

class QKeyEvent;

uint16_t VirtualKeyOf(const QKeyEvent &event);
