#include "dialogs/deviceeditordlg.h"

// The controller, system exclusive and combined-controller pages come with
// their own files; until they are plugged in, the tabs show empty pages.
TDeviceEditorPage *CreateOtherDevicePage(int, QWidget *, TDeviceEditorState &)
{
    return nullptr;
}
