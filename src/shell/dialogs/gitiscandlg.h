#pragma once
// Asks before guitar or ukulele grips are set on the song's chord symbols,
// with the choice of the grip library: the libraries of the settings that
// name a file, each item carrying its library (0 guitar, 1 ukulele). OK
// stores the chosen library; Cancel and Escape store nothing.
#include <QDialog>

class QComboBox;
class QLabel;
class TC2_TextBttn;

class TGitiScanDlg : public QDialog {
    Q_OBJECT
public:
    explicit TGitiScanDlg(QWidget *owner = nullptr);

    // The library of the selected item (0 guitar, 1 ukulele); -1 none.
    int SelectedLibrary() const;

    QLabel *Label1;
    QLabel *Picture;
    QComboBox *ActLibComboBox;
    TC2_TextBttn *OKBtn;
    TC2_TextBttn *CancelBtn;
    TC2_TextBttn *HelpBtn;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void OKBtnClick();
};
