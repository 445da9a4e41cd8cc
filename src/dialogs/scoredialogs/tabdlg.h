#pragma once
// The tuning-set dialog: shows the tablature tuning sets and keeps up to
// eight sets of the user's own (entries 13-20 of the tuning table), each with
// a name, a string count and a pitch per string. It edits a copy of the
// table: OK takes the copy and writes GuitarTAB.ini, Cancel discards it.
#include "notation/tabtunings.h"

#include <QDialog>

#include <array>
#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSpinBox;

class TTabDlg : public QDialog {
    Q_OBJECT
public:
    // Asks for the name of a new set with "New" preselected; false on Cancel.
    // The application shell puts its one-line name dialog here.
    using TAskName = std::function<bool(QWidget *parent, std::string &name)>;
    static TAskName AskNewSetName;

    // fileName: GuitarTAB.ini; empty for the one in the data folder.
    explicit TTabDlg(QWidget *parent = nullptr, std::string fileName = {});

    // Shows the user's sets and, after them, the shipped ones to start a set
    // from, with the name edit, and applies the first.
    void OpenAsLibrary();
    // The table the dialog edits.
    const std::array<TTabSet, TabSetCount> &WorkingSets() const { return sets_; }
    bool Changed() const { return changed_; }

    QComboBox *GuitarTypeCombo = nullptr;
    QSpinBox *nSaiten = nullptr;
    QLabel *o_nsaiten = nullptr;
    std::array<QSpinBox *, 8> saite{};
    std::array<QLabel *, 8> o_saite{};
    std::array<QLabel *, 8> o_name{};
    QLabel *GuitarImage = nullptr;
    QLineEdit *TABSetNameEdit = nullptr;
    QLabel *TABNameLabel = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;
    QPushButton *HelpBtn = nullptr;
    QPushButton *SaveBtn = nullptr;
    QMenu *UserTABMenu = nullptr;

public slots:
    void GuitarTypeComboChange();
    void ChangeString();
    void ChangeStringPitch(int string);   // ChangeString1 .. ChangeString8, string 0..7
    void TABSetNameEditKeyUp();
    void SaveBtnClick();
    void OKBtnClick();
    void HelpBtnClick();

private:
    void FormCreate();
    void BuildControls();
    void FillList();
    int ItemOfEntry(int entry) const;
    void StoreSet(int entry, const std::string &name);
    void ShowStoredSet(int entry);
    void NewSetClick();
    void Compare();
    TTabTuning EditedTuning() const;

    std::string fileName_;
    std::array<TTabSet, TabSetCount> sets_;
    bool library_ = false;
    TTabTuning loaded_{};
    TTabTuning edited_{};
    bool changed_ = false;
    std::vector<int> entries_;   // the table entry of each item of the list
};
