#pragma once
// The shell dialogs' form colour (red 224, green 222, blue 216) with black
// text on a light desktop; a dark desktop keeps its own window and text
// colours, so that labels and controls stay readable.
class QWidget;

void ApplyDialogColours(QWidget &dialog);
