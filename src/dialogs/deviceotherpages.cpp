/*
 * Creates the page for one of three indexes, owned by its Qt parent and working on the shared
 * editor state; any other index gives null.
 */
#include "dialogs/deviceeditordlg.h"

#include "dialogs/devcombipage.h"
#include "dialogs/devctrlpage.h"
#include "dialogs/devsysexpage.h"

TDeviceEditorPage *CreateOtherDevicePage(int index, QWidget *parent, TDeviceEditorState &state)
{
    switch (index) {
    case T_MIDIOutDlg::PageControllers: return new TDevCtrlPage(parent, state);
    case T_MIDIOutDlg::PageSysex: return new TDevSysexPage(parent, state);
    case T_MIDIOutDlg::PageCombi: return new TDevCombiPage(parent, state);
    default: return nullptr;
    }
}
