#pragma once
// The instrument page of the device editor, and what it shares with the
// drum-set page: a list of families (melodic families or drum sets) with a
// name field and new, rename and delete commands, the list of the selected
// family's entries with their own name field, new and delete, reordering by
// dragging (or Ctrl+Up and Ctrl+Down), the bank fields and the text export
// and import of the entry list.
#include "dialogs/devices/deviceeditorpage.h"
#include "dialogs/midisetup/midisetupforms.h"

#include <cstdint>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class TC2_SpeedBttn;
class TC2_WOXGroupBox;
class TInsNameDlg;
class TInstrItem;
class TInstrument;
class TScrollComponent;
class TTestPiano;
class TWOXScrollListBox;

class TDevFamilyPage : public TDeviceEditorPage {
    Q_OBJECT
public:
    TDevFamilyPage(QWidget *parent, TDeviceEditorState &state, uint8_t famType);

    void ShowDevice() override;
    void PageShown() override;
    void FinishEdits() override;

    // The page's families (a working list of the state) and the selected one.
    std::vector<TInstrFamily *> &Families() const;
    TInstrFamily *CurrentFamily() const;
    TInstrument *CurrentEntry() const { return curEntry_; }

    TC2_WOXGroupBox *FamilyBox, *EntryBox;
    TWOXScrollListBox *FamilyListBox, *EntryListBox;
    QLabel *FamilyNameLabel, *EntryNameLabel;
    QLineEdit *FamilyNameEdit, *EntryNameEdit;
    TC2_SpeedBttn *InsFamilyBttn, *ChangeFamilyBttn, *DelFamilyBttn, *InsEntryBttn, *DelEntryBttn;
    QLabel *BankLabel, *BankMSBLabel, *BankLSBLabel;
    TScrollComponent *BankMSBScroller, *BankLSBScroller, *BankLongScroller;
    TC2_SpeedBttn *LoadFromTxtBttn, *SaveToTxtBttn;

public slots:
    void FamilyListBoxClick();
    void EntryListBoxClick();
    void NewFamilyClick();
    void RenameFamilyClick();
    void DeleteFamilyClick();
    void NewEntryClick();
    void DeleteEntryClick();

protected:
    // Makes the row's family current and fills its entry list.
    void SelectFamily(int row);
    // After a page change and a family click: row 0 of a list that holds
    // the selection is selected again and brought into view; on the drum
    // page the sound at the top of its list takes row 0's place and
    // becomes the current sound (silently).
    void RefreshPageSelection();
    virtual void FillEntryList();
    // Makes the entry current and shows its fields, with the test sound
    // unless State.NoAudition; an invalid row leaves no current entry.
    virtual void ShowEntry(int row) = 0;
    // The family's entry of the row made current: selected in the list, its
    // name in the name field (read-only when protected). Null, the field
    // cleared and disabled, for none.
    TInstrument *ShowEntryName(TInstrFamily *family, int row);
    // A copy, under the dialog's name, of the family of the list the dialog's
    // copy choice names; null (a refusal shown for no choice) otherwise.
    std::unique_ptr<TInstrFamily> CopyOfChosenFamily(TInsNameDlg &dialog,
                                                     const std::vector<TInstrFamily *> &families);
    virtual void ShowBank() = 0;
    virtual void StoreBank(uint16_t bank) = 0;
    // The new family the name dialog asks for (or null), named as typed.
    virtual std::unique_ptr<TInstrFamily> NewFamilyFrom(TInsNameDlg &dialog) = 0;
    virtual int NewFamilyRow() const { return int(Families().size()); }
    virtual void SetUpNewFamilyDialog(TInsNameDlg &dialog) = 0;
    virtual std::string UniqueEntryName(const std::string &name, const TInstrItem *own) const = 0;
    // The entry the new-entry command appends, named as given.
    virtual TInstrument *AddEntry(const std::string &name) = 0;
    virtual std::string NewEntryProposal() const = 0;
    virtual void Select(TInstrFamily *family) = 0;
    void LayoutBankFields();
    void SetNumberBases(const std::vector<TScrollComponent *> &programFields);
    void PlaceNameDialog(TInsNameDlg &dialog, bool besideEntries) const;
    void RefreshEntryRows();

    uint8_t famType_;
    TInstrument *curEntry_ = nullptr;

private:
    void FamilyMoved();
    void EntryMoved();
    void FamilyNameChange();
    void FamilyNameExit();
    void EntryNameChange();
    void EntryNameExit();
    void BankFieldsRelease(TScrollComponent *field);
    void InsertFamily(std::unique_ptr<TInstrFamily> family, int row);
};

class TDevInstrPage : public TDevFamilyPage {
    Q_OBJECT
public:
    TDevInstrPage(QWidget *parent, TDeviceEditorState &state);
    void InitPage() override;
    void PageShown() override;

    QLabel *PrgChgNr, *TestPianoLabel;
    TScrollComponent *PrgChgScroller;
    TTestPiano *TestPiano1;

protected:
    void ShowEntry(int row) override;
    void ShowBank() override;
    void StoreBank(uint16_t bank) override;
    std::unique_ptr<TInstrFamily> NewFamilyFrom(TInsNameDlg &dialog) override;
    void SetUpNewFamilyDialog(TInsNameDlg &dialog) override;
    std::string UniqueEntryName(const std::string &name, const TInstrItem *own) const override;
    TInstrument *AddEntry(const std::string &name) override;
    std::string NewEntryProposal() const override;
    void Select(TInstrFamily *family) override;

private:
    midisetup::TTestKeys keys_;
};
