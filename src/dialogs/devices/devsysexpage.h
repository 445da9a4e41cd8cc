#pragma once
// The system exclusive page of the output device editor: the definitions of
// the device's first system exclusive family, each renamed, reordered and
// sent here and browsed byte by byte; its bytes reorder by dragging (the
// data text sent follows); all definitions can be deleted at once. The other
// properties are shown in locked controls; lists are exchanged through the
// text export and import.
#include "dialogs/devices/deviceeditorpage.h"

#include <string>

class QLabel;
class QLineEdit;
class TC2_BitBttn;
class TC2_CheckBox;
class TC2_RadioBttn;
class TC2_SpeedBttn;
class TC2_WOXGroupBox;
class TInstrFamily;
class TScrollComponent;
class TSysex;
class TWOXScrollListBox;

// Swaps the blank-separated groups at the two indices of a data text; a text
// with fewer groups stays as it is.
std::string SwapSysexDataGroups(const std::string &data, int first, int second);

class TDevSysexPage : public TDeviceEditorPage {
    Q_OBJECT
public:
    TDevSysexPage(QWidget *parent, TDeviceEditorState &state);

    void InitPage() override;
    void ShowDevice() override;

    // Definition i of the family; nil when i is no entry.
    void ShowSysex(int i);
    TSysex *CurSysex = nullptr;
    // Cleared by a refused move of the first or last byte; the next mouse
    // release in the element list then shows the message and sets it again.
    bool MoveWarningArmed = true;

    TC2_WOXGroupBox *GroupBox7;
    QLabel *SysexLabel;
    TWOXScrollListBox *SysexListBox;
    QLabel *SysexNameLabel;
    QLineEdit *SysexEdit;
    TC2_SpeedBttn *InsSysexBttn;
    TC2_SpeedBttn *ChangeSysexBttn;
    TC2_SpeedBttn *DelSysexBttn;
    TC2_SpeedBttn *SysexLoadButton;
    TC2_SpeedBttn *SysexSaveButton;
    TC2_SpeedBttn *DeleteAllSysexBttn;
    TC2_WOXGroupBox *SysexSendBox;
    TC2_CheckBox *StartCheck;
    TC2_CheckBox *EndeCheck;
    TC2_CheckBox *PlayCheck;
    TC2_CheckBox *StopCheck;
    TC2_BitBttn *SendSysexBtn;
    TC2_WOXGroupBox *SysexInhaltGroup;
    TWOXScrollListBox *SysexInfoBox;
    TC2_SpeedBttn *InsHexMdg;
    TC2_SpeedBttn *DelHexMdg;
    TC2_WOXGroupBox *SysexInfoTyp;
    TC2_RadioBttn *SysexKonstant;
    TC2_RadioBttn *SysexVariabel;
    TScrollComponent *SysexScroller;
    QLineEdit *SysexNameEdit;
    TC2_WOXGroupBox *SysexDatenTyp;
    TC2_RadioBttn *cr127;
    TC2_RadioBttn *Plusminus64;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TInstrFamily *Family() const { return State.SysexFamily; }
    void FillDefinitions();
    void SelectSysex(int i);
    void FillSysexElements(int k);
    void ShowSysexElement(int k);
    void ElementClick();
    void ElementMoved();
    void ElementMouseUp();
    void DefinitionMoved();
    void NameEdited();
    void NameLeft();
    void RenameSysex();
    void SendClick();
    void DeleteAllClick();
    void LoadClick();
    void SaveClick();

    bool nameTyped_ = false;
    bool pressing_ = false;   // the left button is down in the element list
};
