#pragma once
// Page 2 of the score options: each staff's title and abbreviation, its five
// distances, what is shown with it, how its notes are shown and its grouping
// lines, with the section's title-page, line-end and line-start flags.
#include "settings/scoreoptionpage.h"

#include <array>

class QCheckBox;
class QComboBox;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class TPrintTrackObject;

class TScoreOption_Spur_Frame : public TScoreOptionPage {
    Q_OBJECT
public:
    TScoreOption_Spur_Frame(QWidget *parent, TScoreOptionsWork &work);

    void InitPage() override;
    void RestrictForTapePanel() override;
    void FillTrackList();
    void SelectStoredTrack();
    void SaveTrack();
    int CurrentIndex() const { return currentIndex_; }
    void SetCurrentIndex(int index) { currentIndex_ = index; }

    QGroupBox *actSystem, *SpurBox, *AbstandBox, *GruppenBox, *ShowBox, *NotationBox;
    QListWidget *TrackListBox;
    QLineEdit *SpurnameEdit, *SpurAbkEdit;
    QLabel *Abk;
    QCheckBox *ersteSeiteCheck, *weitereSeitenCheck, *immerCheck;
    // e4_oben, e4_unten, e4_splitabstand, e4_textabstand, e4_akkordabstand:
    // above, below, split, lyrics and chord distance.
    std::array<QLineEdit *, 5> Distances{};
    std::array<QLabel *, 5> DistanceLabels{};
    QCheckBox *vonLetzterCheck, *nachNextCheck, *SchweifteEndeCheck, *LinienEndeimmerCheck;
    QCheckBox *SongtextCheck, *ChordCheck, *StrophenCheck, *PartCheck, *VoltenCheck, *GitarrenCheck,
        *HarmonikaFontCheck, *LinienAnfangOffenCheck;
    QPushButton *AkkordExtBtn;
    QComboBox *PartLabelTypeComboBox;
    QLabel *DruckBalkenLabel, *ChordBassLabel;
    QSpinBox *DruckBalkenDeltaSpinEdit, *AkkordBassSpin;
    QRadioButton *ShowNotenCheck, *HideNotenCheck, *ShowRhythmCheck;
    QCheckBox *kleineNotenCheck, *ShowSingleNotenCheck;

    // The bounds of the distance fields.
    static constexpr std::array<std::pair<int, int>, 5> DistanceBounds = {
        {{0, 500}, {0, 500}, {0, 300}, {-300, 300}, {-100, 300}}};

public slots:
    void TrackListBoxClick();
    // The chord-symbol window on the working copy of the program's settings.
    void AkkordDarstellungBttnChange();

private:
    TPrintTrackObject *Current() const;
    void Repaint();
    int currentIndex_ = -1;
    bool saveOnClick_ = true;
    bool loading_ = false;
};
