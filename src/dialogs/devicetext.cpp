/*
 * Both functions answer false at once and use none of their arguments.
 */
#include "dialogs/devicetext.h"

#include "dialogs/deviceeditorpage.h"

bool ExportDeviceText(QWidget *, TDeviceEditorState &, TDeviceTextList) { return false; }

bool ImportDeviceText(QWidget *, TDeviceEditorState &, TDeviceTextList) { return false; }
