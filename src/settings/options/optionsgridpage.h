#pragma once
// The colour scheme of the note and drum grids and what the grids show:
// part names, program changes, system exclusive messages and one controller.
#include "settings/options/optionspage.h"

#include <cstdint>
#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QRadioButton;
class QToolButton;
class TControllerWahlDlg;

class TOption_Grid_Frame : public TOptionsPage {
    Q_OBJECT
public:
    TOption_Grid_Frame(QWidget *parent, TOptionsWork &work);

    void InitPage() override;
    void LoadFromWork() override;
    void SaveToWork() override;

    // Stands in for the controller picker's modal run (tests).
    static std::function<int(TControllerWahlDlg &)> RunControllerDialog;

    void ChangeCtrlBttnClick();
    uint8_t Controller() const { return controller_; }
    // "not set", or "Ctrl: " + number + " = " + the current output device's controller name.
    static QString ControllerCaption(uint8_t number);

    QGroupBox *GridColorBox, *GridGroupBox;
    QRadioButton *TealBttn, *SilverBttn, *GreenBttn, *GrayBttn, *BlueBttn;
    QCheckBox *PartNameCheck, *PrgChangeCheck, *SysexCheck, *ControllerCheck;
    QLabel *CtrlNameLabel;
    QToolButton *ChangeCtrlBttn;

private:
    TConfigFile *store_ = nullptr;
    uint8_t controller_ = 7;
};
