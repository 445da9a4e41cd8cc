#pragma once
// The clip keys (Ctrl+C, Ctrl+X, Ctrl+V) where the focus is: the part view
// copies, cuts and pastes parts, the note grids and the score editors notes,
// when they have something to act on; elsewhere the keys fall to the Edit
// menu's bar commands. The menu items name and run what the key does there.
#include <cstdint>

class QWidget;

enum class TClipKey : uint8_t { Copy, Cut, Paste };

// The text id of what the key does in the widget of the window that holds
// the focus ("Copy parts", "Cut notes"); 0 when none there takes the key.
int32_t FocusClipKeyText(const QWidget &window, TClipKey key);
// The key pressed there; false (nothing done) when none there takes it.
bool RunFocusClipKey(const QWidget &window, TClipKey key);
