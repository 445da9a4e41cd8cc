#pragma once
// The controller page of the output device editor: the controllers of the
// device's controller family, renamed and reordered here, their other
// properties shown in locked controls; the list is exchanged as a whole
// through the text export and import. Without a controller family the page
// is empty until an import makes one.
#include "dialogs/devices/deviceeditorpage.h"

#include <cstdint>
#include <string>

class QLabel;
class QLineEdit;
class TC2_CheckBox;
class TC2_RadioBttn;
class TC2_SpeedBttn;
class TC2_WOXGroupBox;
class TController;
class TInstrFamily;
class TOutDevice;
class TScrollComponent;
class TWOXScrollListBox;

// What the controller, system exclusive and combined-controller pages share.
namespace devpages {
// A name of the resource range (compared ignoring case, the text before "=")
// on a General MIDI or GS device.
bool IsProtectedName(const TOutDevice *device, const std::string &name, int32_t firstId, int32_t lastId);
// The list of a page: drag-to-move rows drawn by the library row painters.
TWOXScrollListBox *EntryList(QWidget *parent, const char *name, QRect place);
// A small button with a picture and a hint.
TC2_SpeedBttn *PictureButton(QWidget *parent, const char *name, QRect place, int pixmap, int32_t hint);
// The state's change mark (its own flag when no handler is set).
void MarkChanged(TDeviceEditorState &state);
// TextBeforeXxx(7788) + name + " " + TextAfterXxx(7788), asked with OK and Cancel.
bool ConfirmDelete(QWidget *owner, const std::string &name);
} // namespace devpages

class TDevCtrlPage : public TDeviceEditorPage {
    Q_OBJECT
public:
    TDevCtrlPage(QWidget *parent, TDeviceEditorState &state);

    void InitPage() override;
    void ShowDevice() override;
    void PageShown() override;

    // Row i of the controller family; the current controller becomes nil
    // when i is no entry.
    void ShowController(int i);
    TController *CurController = nullptr;

    TC2_WOXGroupBox *GroupBox6;
    TWOXScrollListBox *ControllerListBox;
    QLabel *ControllerNameLabel;
    QLineEdit *CtrlNameEdit;
    TC2_SpeedBttn *InsCtrlBttn;
    TC2_SpeedBttn *DelCtrlBttn;
    TC2_SpeedBttn *CtrlLoadButton;
    TC2_SpeedBttn *CtrlSaveButton;
    TC2_WOXGroupBox *CtrlTypBox;
    TC2_RadioBttn *MSBRadio;
    TC2_RadioBttn *MSBLSBRadio;
    TC2_RadioBttn *OhneWerteRadio;
    TC2_WOXGroupBox *CtrlWerteBereichBox;
    TC2_RadioBttn *Radio128;
    TC2_RadioBttn *Radio16384;
    TC2_RadioBttn *MLSBRadio;
    TC2_RadioBttn *RadioEinAus;
    TC2_RadioBttn *Radio64;
    TC2_RadioBttn *Radio8192;
    TC2_WOXGroupBox *CtrlNum;
    QLabel *ControllerMSBText;
    QLabel *ControllerLSBText;
    TScrollComponent *CtrlNrMSB;
    TScrollComponent *OneCtrlScroller;
    TScrollComponent *CtrlNrLSB;
    TC2_CheckBox *GraphEditor;

private:
    void FillControllers();
    void SelectController(int i);
    void ControllerMoved();
    void NameEdited();
    void NameLeft();
    void RenameController();
    void LockControllerControls();
    void ShowNumberPanel(const TController &ctrl);
    void LoadClick();
    void SaveClick();
    TInstrFamily *Family() const;

    bool nameTyped_ = false;
};
