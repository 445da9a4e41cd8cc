#pragma once
// The note spacing page: the spacing style (narrow, standard, wide or
// user-defined) and the 37 values of the user table, the widths of the note
// values, a few minimum distances and six lengths around bar heads and bar
// ends. The page works on its own copy of the values: loading and storing
// read and write the settings store it is handed (a working copy), the reset
// buttons fill the copy with a preset, and the program-wide tables change
// only when that store is committed.
#include "layout/spacingtables.h"

#include <QWidget>

#include <array>
#include <cstdint>
#include <string>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class TConfigFile;

class TScoreOption_Abstand_Frame : public QWidget {
    Q_OBJECT
public:
    static constexpr int RowCount = 37;
    // The rows' names in the stored table (never shown).
    static const std::array<const char *, RowCount> RowNames;
    // A row's name as the list shows it: what the value spaces, in the program's language.
    static std::string RowTitle(int row);

    explicit TScoreOption_Abstand_Frame(QWidget *parent);

    // Captions by text id.
    void InitPage();
    // The user table from the store into the rows; with style, the style
    // (2500) checks its radio button.
    void LoadFromConfig(TConfigFile &store, bool withStyle);
    // The rows into the store; with style, 2500 the checked radio button's
    // number (nothing when none is checked).
    void SaveToConfig(TConfigFile &store, bool withStyle);
    void SaveTable(TConfigFile &store) { SaveToConfig(store, false); }
    // The rows take a preset style's values (0 narrow, 1 standard, 2 wide).
    void ReloadPreset(int32_t style);
    void FillList();
    // The checked style, -1 none.
    int32_t CheckedStyle() const;
    void CheckStyle(int32_t style);
    const TSpacingRows &Rows() const { return rows_; }
    // The range a row's typed value keeps to: widths are bytes, the six
    // lengths may stand before a bar's start as well as after it.
    static int32_t RowMinimum(int row);
    static int32_t RowMaximum(int row);

    QGroupBox *SpaceGroupBox, *WerteGroupBox;
    QRadioButton *EngRadioButton, *StandardRadioButton, *WeiteRadioButton, *UserRadioButton;
    QListWidget *AbstandListBox;
    QLabel *WertLabel;
    QLineEdit *Abstandwert;
    QPushButton *ReloadEng, *ReloadNormal, *ReloadWeit;

public slots:
    void ReloadEngClick() { ReloadPreset(ssNarrow); }
    void ReloadNormalClick() { ReloadPreset(ssStandard); }
    void ReloadWeitClick() { ReloadPreset(ssWide); }
    void EngRadioButtonClick() { PresetChosen(); }
    void StandardRadioButtonClick() { PresetChosen(); }
    void WeiteRadioButtonClick() { PresetChosen(); }
    void UserRadioButtonClick();
    void AbstandListBoxClick();
    void AbstandwertChange();

private:
    void PresetChosen();
    void ShowRow(int row);
    std::array<QRadioButton *, 4> StyleButtons() const;

    TSpacingRows rows_{};
    std::array<std::string, RowCount> titles_;
    int32_t titleColumn_ = -1;   // where the values stand, once measured
    QButtonGroup *styleGroup_;
};
