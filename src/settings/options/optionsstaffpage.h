#pragma once
// Staff systems of new score layouts: distances around staves, grouping
// lines, track names, what the staves show and the accordion distances.
#include "settings/options/optionspage.h"

#include <array>
#include <cstdint>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QSpinBox;

class TOption_NotenSystem_Frame : public TOptionsPage {
    Q_OBJECT
public:
    TOption_NotenSystem_Frame(QWidget *parent, TOptionsWork &work);

    void InitPage() override;
    void LoadFromWork() override;
    void SaveToWork() override;

    void PartLabelTypePanelClick();

    QGroupBox *SpurBox, *GruppenBox, *AbstandBox, *ShowBox, *HarmonikaBox;
    QCheckBox *ersteSeiteCheck, *weitereSeitenCheck, *immerCheck;
    QCheckBox *VerbindenCheck, *SchweifteCheck, *LinienEndeimmerCheck, *LinienAnfangCheck;
    QLabel *obenLabel, *untenLabel, *splitabstandLabel, *akkordeLabel, *SongtextLabel, *GroupNextLabel;
    // Whole numbers 0 to 500 but the system distance, which is shown in
    // millimetres and kept in page units as the page set-up keeps it.
    QLineEdit *SystemOben, *SystemUnten, *SystemSplitabstand, *SystemAkkordabstand, *SystemTextabstand,
        *SystemAbstandEdit;
    QCheckBox *SongtextCheck, *ChordCheck, *StrophenCheck, *PartCheck, *VoltenCheck, *GitarrenCheck;
    QComboBox *PartLabelTypeComboBox;
    QLabel *DruckBalkenLabel, *ChordBassLabel;
    QSpinBox *DruckBalkenDeltaSpinEdit, *AkkordBassSpin;

private:
    TConfigFile *store_ = nullptr;
    int32_t shownSystemUnits_ = 0;
    QString shownSystemText_;
};
