#pragma once
// The general page of the program options: the language of the texts, the
// undo depth, toolbar captions, the chord-analysis depth, shortened paths
// in the start form, the score views' background picture and the autosave
// interval and folder. Everything goes into the working store; a language
// switch loads the new language for the dialog at once, and the dialog
// brings the old one back on Cancel.
#include "settings/options/optionspage.h"

#include <functional>
#include <string>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;

class TOption_General_Frame : public TOptionsPage {
    Q_OBJECT
public:
    TOption_General_Frame(QWidget *parent, TOptionsWork &work);

    // Text id of the refusal of an autosave folder the program cannot write.
    static constexpr int32_t MsgFolderNotWritable = 1547;

    void InitPage() override;
    void Retranslate() override;
    void LoadFromWork() override;
    void SaveToWork() override;

    bool LanguageSwitched() const { return languageSwitched_; }

    void SetActiveSpracheButtonClick();
    void AutoSaveLocationBttnClick();
    void BackGroundLoadBttnClick();
    void UndoSpinChange();

    // Stand in for the folder chooser and the picture dialog (tests): the
    // answer, empty for Cancel.
    static std::function<std::string(const std::string &start)> ChooseFolder;
    static std::function<std::string(const std::string &start)> ChoosePicture;

    QGroupBox *LanguageGroupBox, *UndoGroupBox, *AnalyserGroupBox;
    QListWidget *SprachenListBox;
    QLabel *AktiveSpracheLabel;
    QPushButton *SetActiveSpracheButton;
    QLabel *UndoLabel;
    QSpinBox *UndoSpin;
    QCheckBox *BeschriftungCheckBox, *ShortenStartWinFilePathCheck, *BackGroundCheckBox;
    QSpinBox *PathLengthSpin;
    QRadioButton *Analyse3Button, *Analyse4Button, *AnalyseFullButton;
    QLabel *AutoSaveLabel, *AutoSaveMinLabel, *SaveLocationLabel;
    QComboBox *AutoSaveComboBox;
    QLabel *AutoSaveLocationPanel, *BackGroundBmpPanel;
    QPushButton *AutoSaveLocationBttn, *BackGroundLoadBttn;

signals:
    // The language was switched: the dialog translates its pages.
    void LanguageChanged();

private:
    bool languageSwitched_ = false;
};

// The folder's files can be made and removed.
bool FolderWritable(const std::string &folder);
