#pragma once
// Page 3 of the score options: bars per line, upbeat and final bar, note
// density, note and staff size, bar numbers, ideal and minimum note length,
// the display options and the line widths of the working section; and the
// small dialog for the length of the upbeat or the shortened final bar.
#include "settings/scoreoptionpage.h"

#include <QDialog>

#include <cstdint>
#include <functional>

class QCheckBox;
class QComboBox;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSlider;
class TConfigFile;

class TSchlusstaktDlg : public QDialog {
    Q_OBJECT
public:
    explicit TSchlusstaktDlg(QWidget *owner);
    // Count and unit (0 sixteenth, 1 eighth triplet, 2 eighth, 3 quarter);
    // most: the units of that kind one bar holds (per unit).
    void Setup(int32_t count, int32_t unit, bool isUpbeat);
    void SetBarLimits(const std::array<int32_t, 4> &most) { most_ = most; }
    void GetResult(int32_t &count, int32_t &unit) const;

    QGroupBox *AnzahlGroupBox;
    QLineEdit *Edit;
    QListWidget *ListBox;
    QPushButton *OKBtn, *CancelBtn;

public slots:
    void OKBtnClick();

private:
    std::array<int32_t, 4> most_{16, 12, 8, 4};
};

class TScoreOption_Noten_Frame : public TScoreOptionPage {
    Q_OBJECT
public:
    TScoreOption_Noten_Frame(QWidget *parent, TScoreOptionsWork &work);

    void InitPage() override;
    void LoadFromSection() override;
    void SaveToSection() override;
    void RestrictForTapePanel() override;
    // The program options' defaults in a settings store.
    void LoadFromConfig(TConfigFile &store);
    void SaveToConfig(TConfigFile &store);
    // In the program options the density and notation buttons show their pages.
    static constexpr int SpacingOptionsPage = 29;
    static constexpr int ExtNotationOptionsPage = 26;
    std::function<void(int page)> SelectOptionsPage;
    void UpdateUpbeatCaption();
    void UpdateFinalBarCaption();
    // Stands in for the upbeat dialog's modal run (tests).
    static std::function<int(TSchlusstaktDlg &)> RunDetail;

    QGroupBox *TaktaufteilungBox, *DichteBox, *SkalierBox, *NummernBox, *IdealeBox, *MinimaleBox, *DarstellungsBox;
    QLabel *takte_pro;
    QLineEdit *BarPerLinie;
    QCheckBox *freieCheck, *auftaktCheck, *SchlusstaktCheck, *SchlussfuellCheck;
    QPushButton *DetailAufBttn, *DetailAbBttn, *DetailDichteBttn, *NotationExtendetBttn;
    QRadioButton *engCheck, *standardCheck, *weiteCheck, *benutzerCheck;
    QSlider *NoteScroll;
    QLabel *NoteScrollValue;   // the note size in percent
    QComboBox *RastralComboBox;
    QRadioButton *keineNrCheck, *nur4teCheck, *nurLinieCheck, *immerNrCheck;
    QCheckBox *RahmenCheck;
    QRadioButton *ideal4telCheck, *ideal8telCheck, *ideal16telCheck, *ideal32telCheck;
    QRadioButton *min16telCheck, *min32telCheck;
    QCheckBox *VereinfachtCheck, *VerbalkungsCheck, *PausenInBalkenCheck, *PausenInTriolenCheck, *DoppelpunktCheck,
        *SingNotationCheck;
    QLabel *LinienDickeLabel, *LineEdit, *TaktEdit, *HalsEdit, *BalkenEdit, *ZugEdit;

public slots:
    void BarPerLinieChange();
    void RastralComboBoxChange(int item);
    void DetailAufBttnClick();
    void DetailAbBttnClick();
    void NoationExtendeBttnChange();
    void DetailDichteBttnClick();

private:
    void RunBarDialog(bool upbeat);
    bool sectionMode_ = false;
};
