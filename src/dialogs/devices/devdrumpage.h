#pragma once
// The drum-set page of the device editor: the device's drum sets and their
// sounds, each with its key, style volume and display colour; the set's
// program and bank are those of its first entry.
#include "dialogs/devices/devinstrpage.h"

class TDevDrumPage : public TDevFamilyPage {
    Q_OBJECT
public:
    TDevDrumPage(QWidget *parent, TDeviceEditorState &state);
    void InitPage() override;
    void PageShown() override;

    QLabel *DrumKeyNrText, *DrumProgrammLabel, *DrumStyleVol, *ColorLabel;
    TScrollComponent *KeyNrScroller, *DrumPrgNrScroller, *DrumStyleVolScroller;
    // "std", "mid1", "mid2", "dark": the sound's Flag 0 to 3.
    TC2_SpeedBttn *ColorBttns[4];

protected:
    void FillEntryList() override;
    void ShowEntry(int row) override;
    void ShowBank() override;
    void StoreBank(uint16_t bank) override;
    std::unique_ptr<TInstrFamily> NewFamilyFrom(TInsNameDlg &dialog) override;
    int NewFamilyRow() const override;
    void SetUpNewFamilyDialog(TInsNameDlg &dialog) override;
    std::string UniqueEntryName(const std::string &name, const TInstrItem *own) const override;
    TInstrument *AddEntry(const std::string &name) override;
    std::string NewEntryProposal() const override;
    void Select(TInstrFamily *family) override;

private:
    void SetColour(uint8_t flag);
    bool afterSelected_ = false;
};
