#pragma once
// The bar properties dialog: the display settings of one bar of one staff
// (clef, time and key signature shown, bar number and its restart, an extra
// distance to the next bar, an open line end, the change shown at the line
// end, alla breve, the beat subdivision) and the part label taken from a
// marker. The caller gathers the bar's state into an RBarInfoRec and a copy
// of its stored settings, shows the dialog and turns GetResult's answers into
// one undo step; the dialog changes no song data.
//
// The start value and the distance take whole numbers only: OK keeps the
// dialog open on anything else.
#include <QDialog>

#include <cstdint>
#include <string>

class QLabel;
class QLineEdit;
class QListWidget;
class TBarInfoAttribut;
class TC2_CheckBox;
class TC2_ComboBox;
class TC2_TextBttn;
class TC2_WOXGroupBox;
class TTuneGroup;

struct RBarInfoRec {
    uint8_t PosInLine = 2;        // 0 first bar of its line, 1 last, 2 any other
    uint8_t Numerator = 4;
    uint8_t Denominator = 4;
    int32_t Subdivision = 0;
    int32_t RestDisplay = 0;
    uint8_t AllaBreve = 0;        // the arrangement's switch
    uint8_t AllaBreveSign = 0;
    uint8_t MarkerLabel = 0;      // the staff takes its part labels from markers
    std::string MarkerText;       // the first marker inside the bar
    uint8_t ShowClef = 0;         // defaults of the bar
    uint8_t ShowTimeSig = 0;
    uint8_t ShowKeySig = 0;
    uint8_t ShowBarNr = 0;
    int32_t ScoreBarNr = 1;
    uint8_t ShowChangeAtEnd = 0;
    uint8_t LineEndOpen = 0;
    uint8_t ChangeFollows = 0;    // last bar of a line before a time or key change
};

// What GetResult found changed.
struct TBarOptionsResult {
    bool MarkerTextChanged = false;
    bool MarkerFlagChanged = false;
    bool GroupingChanged = false;
    bool AllaBreveChanged = false;
    bool AttributeChanged = false;
    bool AllDefault = false;
    bool Any() const
    {
        return MarkerTextChanged || MarkerFlagChanged || GroupingChanged || AllaBreveChanged || AttributeChanged;
    }
};

class TBarOptionsDlg : public QDialog {
    Q_OBJECT
public:
    explicit TBarOptionsDlg(QWidget *owner = nullptr);

    // Fills the dialog: the staff type, the time-signature index (0-24), the
    // key, the grouping text, the bar's state and its stored settings.
    void Setup(int staffType, int meterKind, int key, const std::string &groupingText, const RBarInfoRec &rec,
               const TBarInfoAttribut &attribut);
    void UpdatePreview();
    // Writes the answers into attribut and rec.
    TBarOptionsResult GetResult(TBarInfoAttribut &attribut, RBarInfoRec &rec) const;
    // Whether the numbers of the checked start value and distance are whole numbers.
    bool NumbersValid() const;
    // True: all values of the settings are the defaults (the symbol is not needed).
    static bool SettingsAreDefault(const TBarInfoAttribut &attribut, const RBarInfoRec &rec);

    TC2_WOXGroupBox *GroupBox, *TuneGroupPanel, *PartGroupBox, *TaktaufteilungBox;
    TC2_CheckBox *ShowKey, *ShowBarStyle, *ShowBarStyleChange, *ShowTune, *ShowBarNr, *NewStartBarNr,
        *SpaceAfterBar, *ShowAllaBreve, *ShowOpenBarEnd, *GlobalPartCheckBox;
    QLineEdit *StartValueEdit, *DeltaEdit, *PartNameEdit;
    QLabel *StartValue, *AbstandLabel, *GroupingLabel;
    TC2_ComboBox *AllaBreveCombo;
    QListWidget *TaktaufteilungsList;
    TTuneGroup *TuneGroup;
    TC2_TextBttn *OKBtn, *CancelBtn, *HelpBtn;

public slots:
    void OKBtnClick();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void Translate();
    void EnableEdits();
    void ShowGrouping();

    RBarInfoRec rec_;
    int staffType_ = 0, meterKind_ = 5, key_ = 0;
    int grouping_ = 0;
    std::string groupingText_;
};
