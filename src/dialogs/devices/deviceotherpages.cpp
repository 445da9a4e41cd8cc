/*
 * Builds the device editor page for a page index: controllers, system exclusive or combi, all
 * handed the caller's shared editor state. Other indexes return null, which callers must handle.
 */
#include "dialogs/devices/deviceeditordlg.h"

#include "dialogs/devices/devcombipage.h"
#include "dialogs/devices/devctrlpage.h"
#include "dialogs/devices/devsysexpage.h"

TDeviceEditorPage *CreateOtherDevicePage(int index, QWidget *parent, TDeviceEditorState &state)
{
    switch (index) {
    case T_MIDIOutDlg::PageControllers: return new TDevCtrlPage(parent, state);
    case T_MIDIOutDlg::PageSysex: return new TDevSysexPage(parent, state);
    case T_MIDIOutDlg::PageCombi: return new TDevCombiPage(parent, state);
    default: return nullptr;
    }
}
