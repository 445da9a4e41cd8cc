#pragma once
// The name entry dialog: asks for the name of a new library item or the new
// name of an existing one. Besides the name it may offer a row of family or
// drum-set pictures and, for a new group, how it is filled: empty, from the
// General MIDI basis, or as a copy of a group chosen from a list. The caller
// sets the fields and a mode, shows it, and after OK reads the answers.
#include <QDialog>

#include <cstdint>
#include <string>

class QLineEdit;
class QListWidget;
class TC2_ComboBox;
class TC2_RadioBttn;
class TC2_TextBttn;
class TC2_WOXGroupBox;

class TInsNameDlg : public QDialog {
    Q_OBJECT
public:
    // What the dialog is used for; it selects the window caption.
    enum TNameMode : uint8_t {
        nmRename = 0, nmNewFamily, nmNewDrumSet, nmNewController, nmNewSysex, nmNewInstrument, nmNewSysexElement,
    };

    explicit TInsNameDlg(QWidget *owner = nullptr);
    ~TInsNameDlg() override;

    // Stores the mode and translates the captions.
    void SetMode(uint8_t mode);
    uint8_t DialogMode = nmRename;
    bool ShowSymbols = true;
    bool ShowCopyChoice = false;
    int32_t SymbolKind = 0;    // 0 family pictures, 1 drum-set pictures
    int32_t SymbolIndex = 0;   // in: the symbol preselected; out: the one chosen

    // The answers.
    std::string Name() const;
    bool NameTyped() const;

    TC2_WOXGroupBox *GroupBox1;
    QLineEdit *NameEdit;
    QListWidget *SymbolListBox;
    TC2_WOXGroupBox *CopyChoice;
    TC2_RadioBttn *leer;
    TC2_RadioBttn *GMBasis;
    TC2_RadioBttn *CopyFrom;
    TC2_ComboBox *ActGroup;
    TC2_TextBttn *OKBtn;
    TC2_TextBttn *CancelBtn;
    TC2_TextBttn *HelpBtn;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void TranslateCaptions();
    void FillSymbols();
    void ActGroupChange();

    double scale_ = 1.0;
};
