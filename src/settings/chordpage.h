#pragma once
// The chord-symbol page: one written form for each of seven chord kinds,
// each shown with an example on the root G in the chord music font, and two
// switches, the chord font and the note name H. The page loads from and
// stores to the settings store it is handed (a working copy until OK).
#include <QWidget>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLabel;
class TC2_SpeedBttn;
class TConfigFile;

class TScoreOption_Chords_Frame : public QWidget {
    Q_OBJECT
public:
    static constexpr int GroupCount = 7;
    struct TChordForm {
        const char *Caption;   // the button's
        const char *Example;   // in the chord music font
    };
    struct TChordGroup {
        const char *Label;     // the row's: a chord's notation, never translated
        int32_t Id;            // its setting
        std::vector<TChordForm> Forms;
        int32_t TextId = 0;    // a label that is a word: its text id instead
    };
    static const std::array<TChordGroup, GroupCount> Groups;

    explicit TScoreOption_Chords_Frame(QWidget *parent);

    void InitPage();
    // A stored value that matches no button leaves its group as it was.
    void LoadFromConfig(TConfigFile &store);
    void SaveToConfig(TConfigFile &store);
    // Stores as SaveToConfig; true when any value differs from the stored one.
    bool SaveToConfigReportChange(TConfigFile &store);

    // The value of a group's down button, -1 none.
    int32_t GroupValue(int group) const;
    // Puts a group's button down and shows its example.
    void ChooseForm(int group, int form);
    // The chord-font codes a group's example shows.
    std::string ExampleText(int group) const;

    QGroupBox *AkkordeGroupBox;
    QLabel *ChordExampleLabel, *ChordOptionsLabel;
    std::array<QLabel *, GroupCount> RowLabels{};
    std::array<QLabel *, GroupCount> Examples{};
    std::array<std::vector<TC2_SpeedBttn *>, GroupCount> Buttons;
    QCheckBox *VantoFontCheck, *hCheck;
};
