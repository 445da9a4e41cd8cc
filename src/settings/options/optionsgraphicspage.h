#pragma once
// Graphic areas (colours, gradient, frame), the two grip libraries with
// their grip sizes, the piano chord pictures and the steps that move symbols
// by keys. Colours and files are written into the working store when chosen;
// the numbers when the page is left.
#include "settings/options/optionspage.h"

#include <cstdint>
#include <functional>
#include <string>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QToolButton;
class TWOXFarbverlauf;

class TOption_GlobalGrafik_Frame : public TOptionsPage {
    Q_OBJECT
public:
    TOption_GlobalGrafik_Frame(QWidget *parent, TOptionsWork &work);

    void InitPage() override;
    void LoadFromWork() override;
    void SaveToWork() override;

    // The colour dialog, set by the program: true when a colour ($00BBGGRR) was chosen.
    static std::function<bool(QWidget *anchor, uint32_t &colour)> PickColour;
    // The open dialog: folder to start in and filter ("description|pattern");
    // the chosen file, or empty when cancelled. Unset: the system's dialog.
    static std::function<std::string(QWidget *owner, const std::string &folder, const std::string &filter)> PickFile;
    // Every picture kind the program reads, as an open-dialog filter.
    static std::string PictureFilter();

    void GuitarSpeedBttnClick();
    void GuitarSpeedBttn_2Click();
    void PianoSpeedBttnClick();
    void ersteFarbeBttnClick();
    void zweiteFarbeBttnClick();
    void dritteFarbeBttnClick();

    QGroupBox *GrafikGroupBox, *GuitarBox, *PianoBox, *JumpAndGridBox;
    QLabel *HauptFarbeLabel, *FarbverlaufLabel, *RahmendickeLabel;
    QWidget *ersteFarbePanel, *zweiteFarbePanel, *RahmenFarbePanel;
    QToolButton *ersteFarbeBttn, *zweiteFarbeBttn, *dritteFarbeBttn;
    TWOXFarbverlauf *Farbverlauf;
    QCheckBox *RahmenCheckBox;
    QSpinBox *RahmenSpin;
    QLabel *GuitarLabel, *GuitarSizeLabel, *GuitarLabel_2, *GuitarSizeLabel_2;
    QLineEdit *GuitarDir, *GuitarDir2;
    QToolButton *GuitarSpeedBttn, *GuitarSpeedBttn_2;
    QSpinBox *GuitarSizeSpin, *GuitarSizeSpin_2;
    QLabel *PianoLabel, *PianoSizeLabel;
    QLineEdit *PianoDir;
    QToolButton *PianoSpeedBttn;
    QSpinBox *PianoSizeSpin;
    QLabel *JumpTrack, *SnapTrack, *JumpGlobal, *SnapGlobal;
    QSpinBox *JumpTrackSpin, *SnapTrackSpin, *JumpGlobalSpin, *SnapGlobalSpin;

private:
    void ChooseLibrary(int32_t fileId, int32_t folderId, QLineEdit *shown);
    // The library file typed into the field, stored as ChooseLibrary stores
    // a chosen one, when it differs from the one stored (fallback: none).
    void TakeTypedLibrary(int32_t fileId, int32_t folderId, const QLineEdit *shown, const std::string &fallback);
    void EditColour(int32_t id, QToolButton *button);
    void ShowColours();
    std::string OpenFile(const std::string &folder, const std::string &filter);

    TConfigFile *store_ = nullptr;
};
