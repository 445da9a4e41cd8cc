#pragma once
// The combined-controller page of the output device editor: RPN and NRPN
// controllers of the device's combined-controller family with their four
// messages, each a constant, the drum key or a slider. The editor keeps its
// tab hidden; the page is complete for when it is shown.
#include "dialogs/devices/deviceeditorpage.h"

class TC2_RadioBttn;
class TC2_SpeedBttn;
class TC2_WOXGroupBox;
class TCombiControl;
class TInstrFamily;
class TScrollComponent;
class TWOXScrollListBox;

class TDevCombiPage : public TDeviceEditorPage {
    Q_OBJECT
public:
    TDevCombiPage(QWidget *parent, TDeviceEditorState &state);

    void InitPage() override;
    void ShowDevice() override;

    void ShowCombi(int i);
    TCombiControl *CurCombi = nullptr;

    TC2_WOXGroupBox *CombiBox;
    TWOXScrollListBox *CombiCtrlBox;
    TC2_SpeedBttn *InsCombiBtn;
    TC2_SpeedBttn *ChangeCombiBtn;
    TC2_SpeedBttn *DelCombiBtn;
    TC2_WOXGroupBox *CombiType;
    TC2_RadioBttn *RadioNRPN;
    TC2_RadioBttn *RadioRPN;
    TC2_WOXGroupBox *DataEntryType;
    TC2_RadioBttn *RadioKein;
    TC2_RadioBttn *RadioMSB;
    TC2_RadioBttn *RadioMSBLSB;
    TC2_WOXGroupBox *MSGBox;
    TWOXScrollListBox *MSGListbox;
    TC2_WOXGroupBox *DataEntryValue;
    TC2_RadioBttn *RadioConst;
    TC2_RadioBttn *RadioVarDrumKey;
    TC2_RadioBttn *RadioVarScroller;
    TScrollComponent *ScrollConst;
    TC2_WOXGroupBox *ValueType;
    TC2_RadioBttn *Radio127;
    TC2_RadioBttn *RadioCombi16384;
    TC2_RadioBttn *RadioPlusMinus64;
    TC2_RadioBttn *RadioPlusMinus24;
    TC2_RadioBttn *Radio0bis24;

private:
    TInstrFamily *Family() const { return State.CombiFamily; }
    void FillCombis();
    void FillCombiMessages();
    void ShowCombiMessage(int row);
    void EnableValueTypes(bool slider);
    bool NameTaken(const std::string &name, const TCombiControl *own) const;
    void InsertClick();
    void RenameClick();
    void DeleteClick();
    void CombiMoved();
    void CombiTypeClick(uint8_t type);
    void DataEntryClick(uint8_t type);
    void SourceClick(uint8_t source);
    void ValueTypeClick(uint8_t type);
    void ConstantReleased();
    void Changed();
};
