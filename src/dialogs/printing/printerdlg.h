#pragma once
// The print dialog: the printer (its state, driver and place, its
// properties), the page range, the number of copies and collation. Print
// mode shows all of it; set-up mode only the printer part. The choice of
// printer takes effect on the program's printer at once; the printer's
// index is stored (setting 1028) when the print button is used.
//
// The page and copy fields take digits only (a refused key or paste leaves
// them as they were); copies are 1 to 999, and the page range is clamped to
// the pages there are when the settings are read back.
#include <QDialog>

#include <cstdint>
#include <string>

class QLabel;
class QLineEdit;
class TC2_CheckBox;
class TC2_ComboBox;
class TC2_RadioBttn;
class TC2_SpeedBttn;
class TC2_TextBttn;
class TC2_WOXGroupBox;
class TC2_WOXPanel;
class TPrintStackPicture;

// The print choices the print command keeps from one print to the next.
struct TPrintJobSettings {
    uint8_t PrintAll = 1;
    int32_t FromPage = 1;   // from 1; -1 after GetPrintSettings in "everything" mode
    int32_t ToPage = 1;
    int32_t Copies = 1;
    uint8_t Collate = 0;
};

constexpr int32_t sidPrinterIndex = 1028;
constexpr int32_t MaxPrintCopies = 999;

class TWOXPrinterDlg : public QDialog {
    Q_OBJECT
public:
    explicit TWOXPrinterDlg(QWidget *owner = nullptr);
    ~TWOXPrinterDlg() override;

    // Fills the printer list; print mode 1 print, 0 printer set-up.
    void Setup(uint8_t printMode);
    void SetPrintSettings(const TPrintJobSettings &settings);
    // The program's printer takes the chosen printer's duplex and paper; the
    // record the dialog's values, the range clamped to 1..lastPage.
    void GetPrintSettings(TPrintJobSettings &settings, int32_t lastPage);

    uint8_t PrintMode() const { return PrintMode_; }
    const std::string &PrinterName() const { return PrinterName_; }
    int32_t StoredPrinterIndex() const { return StoredPrinterIndex_; }

    TC2_WOXPanel *MainPanel;
    TC2_ComboBox *ComboBox;
    TC2_TextBttn *EigenschaftenBtn;
    QLabel *StatusText, *TypText, *StandortText, *StatusLabel, *PrinterLabel, *StandortLabel;
    TC2_WOXGroupBox *PrintPanel, *NumPanel;
    TC2_RadioBttn *PrintAllCheck, *PrintPageCheck;
    QLineEdit *FromPageEdit, *ToPageEdit, *PrintNumberEdit;
    QLabel *BisLabel, *AnzahlText;
    TC2_SpeedBttn *nPageUpBttn, *nPageDownBttn;
    TC2_CheckBox *SortCheckBox;
    TPrintStackPicture *SortedImage, *UnSortedImage;
    TC2_TextBttn *PrintBtn, *AbortBttn, *HelpBttn;

    void ComboBoxChange();
    void EigenschaftenBtnClick();
    void PrintAllCheckClick() { EnablePageRange(true); }
    void PrintPageCheckClick() { EnablePageRange(false); }
    void PrintBtnChange();
    void SortCheckBoxClick();
    void nPageUpBttnClick();
    void nPageDownBttnClick();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void FormCreate();
    void PlaceControls();
    void EnablePageRange(bool all);
    // The copies field's number, 1..999.
    int32_t CopiesValue() const;
    void SetCopies(int32_t copies);

    std::string PrinterName_;
    uint8_t PrintMode_ = 0;
    int32_t StoredPrinterIndex_ = 0;
    std::string PrintButtonText_, SetupButtonText_;
};

// A picture of three page stacks, collated (1 2 3, 1 2 3) or not (1 1, 2 2, 3 3).
class TPrintStackPicture : public QWidget {
public:
    TPrintStackPicture(QWidget *parent, bool collated);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool collated_;
};
