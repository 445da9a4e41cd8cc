#pragma once
// The finer rules of the notation: simplified tied values, beaming, rests
// in beams and triplets, double dots, swing; the line widths; and the heads
// and sharp signs of the push/pull tablature's third and fourth rows. In
// the program options it edits a store and its head buttons pick the heads;
// from the score options it edits the working section and shows the
// program's heads read-only.
#include <QDialog>
#include <QWidget>

#include <array>
#include <functional>

class QCheckBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QToolButton;
class TConfigFile;
class TGriffschriftKopfDlg;
class TPrintSectionData;
class TWOX_Canvas;

class TScoreOption_ExtNotation_Frame : public QWidget {
    Q_OBJECT
public:
    explicit TScoreOption_ExtNotation_Frame(QWidget *parent);

    // Heads in the order half 3rd, half 4th, whole 3rd, whole 4th, sharp 3rd, sharp 4th.
    static constexpr int HeadCount = 6;
    using THeads = std::array<char, HeadCount>;

    void InitPage();
    void LoadFromConfig(TConfigFile &store);
    void SaveToConfig(TConfigFile &store);
    // The section's options into the controls and back.
    void LoadNotation(const TPrintSectionData &section);
    void SaveNotation(TPrintSectionData &section) const;
    // The program's heads, read-only.
    void ShowCurrentHeads(const THeads &heads);
    const THeads &Heads() const { return heads_; }
    bool ReadOnly() const { return readOnly_; }
    // The preview of head i as the page draws it.
    QImage HeadPreview(int i) const;
    void PaintHeadPreview(TWOX_Canvas &canvas, int i) const;

    // Stands in for the head dialog's modal run (tests).
    static std::function<int(TGriffschriftKopfDlg &)> RunHeadDialog;

    QGroupBox *DarstellungsBox, *LinienBox, *GriffschriftKopfGroupBox;
    std::array<QWidget *, 6> NotenPanels{};
    QCheckBox *VereinfachtCheck, *easy_1_Check, *easy_2_Check, *easy_3_Check, *easy_4_Check, *VerbalkungsCheck,
        *PausenInBalkenCheck, *BreakMidCheck, *BreachEndCheck, *PausenInTriolenCheck, *DoppelpunktCheck,
        *SingNotationCheck;
    QDoubleSpinBox *LineSpin, *HalsSpin, *TaktSpin, *BalkenSpin, *ZugSpin;
    QLabel *NotenLinienLabel, *TaktstrichLabel, *HalsLabel, *BalkenLabel, *ZugDruckLabel;
    QPushButton *SetBackBttn;
    std::array<QLabel *, HeadCount> HeadImages{};
    std::array<QToolButton *, HeadCount> HeadBttns{};
    QLabel *halbeNoteLabel, *ganzeNoteLabel, *dritteReiheLabel, *vierteReiheLabel, *KreuzVorKopfLabel, *DritteLabel,
        *VierteLabel, *AlsNoteLabel;

public slots:
    void SetBackBttnClick();
    void HeadBttnClick(int i);

private:
    void UpdatePanels();
    void DrawHeads();
    void DrawHeadPreview(TWOX_Canvas &canvas, int width, char c, bool sharp, bool stem, bool twoLines) const;

    THeads heads_{'n', 'o', 'n', 'o', 't', 'v'};
    bool readOnly_ = false;
};

// The options of the working section in their own dialog, as the notes page
// opens it; true when confirmed (the section then holds the choices).
bool EditExtendedNotation(QWidget *owner, TPrintSectionData &section);
// Stands in for that dialog's modal run (tests).
extern std::function<int(QDialog &, TScoreOption_ExtNotation_Frame &)> RunExtendedNotation;
