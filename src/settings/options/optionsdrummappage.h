#pragma once
// The drum and colour-note maps of the working note-map list: how each MIDI
// key is written in the score (position, head, colours, voice, name) and the
// map's staff lines and display flags. Choosing a row sounds its key on the
// current output device.
#include "settings/options/optionspage.h"

#include <array>
#include <cstdint>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QToolButton;
class TMapValue;
class TNotenMap;
class TScrollComponent;
class TTuneGroup;

class TOption_DrumMap_Frame : public TOptionsPage {
    Q_OBJECT
public:
    TOption_DrumMap_Frame(QWidget *parent, TOptionsWork &work);

    void InitPage() override;
    // Lists the working maps; nothing is current.
    void LoadFromWork() override;
    void SaveToWork() override;

    // The colour dialog, set by the program: true when a colour ($00BBGGRR) was chosen.
    static std::function<bool(QWidget *anchor, uint32_t &colour)> PickColour;

    // Head type of each button of KopfToolBttn (button n at index n - 1) and back.
    static int HeadOfButton(int button);
    static int ButtonOfHead(int head);

    TNotenMap *CurrentMap() const { return map_; }
    TMapValue *CurrentRow() const { return row_; }

    void MapListBoxClick();
    void KeyListBoxClick();
    void NeuMapBttnClick();
    void DelMapBttnClick();
    void NeuKeyBttnClick();
    void DelKeyBttnClick();
    void KopfToolBttnBttnChecked(int button);
    void NameColorBttnClick();
    void HeadColorBttnClick();

    QGroupBox *DrumListBox, *MapBox;
    QListWidget *MapListBox, *KeyListBox;
    QPushButton *NeuMapBttn, *DelMapBttn, *NeuKeyBttn, *DelKeyBttn;
    QLabel *MapNameLabel, *KeyNameLabel, *AnzahlLinienLabel, *TextFarbeLabel, *NotenFarbeLabel, *KeyNumLabel,
        *HeightLabel, *HeadLabel;
    QLineEdit *MapEdit, *KeyEdit;
    QCheckBox *VorzeichenCheck, *BalkenHorizCheckBox, *NotenbeschriftungCheckBox, *PolyCheckBox, *DrumSoundCheck,
        *DrumShortNeck;
    QSpinBox *LinienSpin, *KeyPosSpin;
    TTuneGroup *Preview;
    TScrollComponent *KeyScroller;
    QWidget *KopfToolBttn;
    std::array<QToolButton *, 15> HeadBttns{};
    QWidget *TextFarbePanel, *HeadColorPanel;
    QToolButton *NameColorBttn, *HeadColorBttn;
    QRadioButton *FirstVoiceRadioButton, *SecondVoiceRadioButton;

private:
    void BuildMapList();
    void BuildMapBox();
    void ConnectControls();
    void StoreFlags();
    void ShowMap();
    void FillRows();
    void ShowRow();
    void ShowVoices(bool shown);
    void ShowStaff();
    void ShowNote();
    void PlayKey();
    void SelectRow(QListWidget *list, int row);
    void KeyChanged(bool play);
    void EditColour(bool head);

    TNotenMap *map_ = nullptr;
    TMapValue *row_ = nullptr;
    QButtonGroup *heads_ = nullptr;
};

// A map's name as the map list shows it: the text after the first ";".
QString DrumMapListText(const std::string &name);
