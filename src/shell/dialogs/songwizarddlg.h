#pragma once
// The new-song wizard: page 1 starts from a template or layout file, sets the
// number of instruments or makes a band song; page 2 edits each track of the
// template (name, staff kind, options, channel, instrument, mixer values,
// transposition); page 3 sets title, metre, key, tempo, bars, notation, the
// paper and the resolution. A preview beside the pages shows the page or the
// staves. The wizard writes only the template its caller owns.
#include <QDialog>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QRadioButton;
class QSlider;
class QSpinBox;
class QStackedWidget;
class QTabWidget;
class TC2_SpeedBttn;
class TC2_TextBttn;
class TLayout;
class TLayoutTrackObject;
class TMIDIChannel;
class TPrintPaper;
class TTuneGroup;

// A paper format of the wizard (600-dpi units, portrait): 0 free, 1 A5, 2 A4,
// 3 A3, 4 US letter, 5 US legal.
struct TWizardPaper {
    const char *Name;
    int32_t Width, Height;
};
extern const std::array<TWizardPaper, 6> WizardPapers;
// The score's paper type (0 user, 1 A3, 2 A4, 3 A5, 4 letter, 5 legal) of a
// wizard format, and back.
int32_t ScorePaperType(int32_t wizardFormat);
int32_t WizardPaperFormat(int32_t paperType);
// The notation size for an instrument count, from the size before.
int32_t NotationSizeForCount(int32_t count, int32_t size);
// A typed number as the edits keep it: digits and one decimal separator;
// changed tells whether anything was removed.
QString CleanedNumberText(const QString &text, bool &changed);

class TSongWizardDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int MaxInstruments = 48;
    static constexpr std::array<int32_t, 8> Resolutions{96, 192, 384, 480, 768, 960, 1536, 1920};

    explicit TSongWizardDlg(QWidget *owner = nullptr);
    ~TSongWizardDlg() override;

    // The caller's template; the wizard loads its controls from it.
    void SetupTemplate(TLayout &layout);
    TLayout *Template() const { return template_; }
    int InstrumentCount() const { return count_; }
    int Page() const;   // 1..3
    bool BandSong() const { return bandSong_; }
    bool TemplateFileChosen() const { return templateFile_; }
    const std::string &TemplateFilePath() const { return templatePath_; }
    // Why Finish waits (the margins leave no room); empty when it does not.
    QString FinishBlocked() const;

    // Page 1.
    void SingelInstrumentBtnClick();
    void AddInstrumentBtnClick();
    void DelInstrBtnClick();
    void LoadTemplateOrLayout(const std::string &path);
    void BandSongChosen(int numerator, int denominator);
    // Next, Back and Finish.
    void NextBtnClick();
    void BackBtnClick();

    // Page 2.
    void FillTrackList();
    void ShowTrackStaves();
    void TrackListBoxClick();
    TLayoutTrackObject *CurrentTrack() const { return current_; }
    void KeyTypeChosen(int button);
    void Page2InsBtnClick();
    void Page2DelBtnClick();
    void Page2UpBtnClick();
    void Page2DownBtnClick();
    void InstrumentBtnClick();
    // The map picker: key type 8 drum maps, 12 accordion layouts; true with a
    // chosen index and its staff line count. Tests answer it.
    std::function<bool(int keyType, int &index, int &lineCount)> PickMap;

    // Page 3.
    void TaktartComboBoxChange();
    void PaperChanged();
    void TakeOver();

    // Page 1 controls.
    QStackedWidget *Pages;
    QLabel *Memo1;
    TC2_TextBttn *LoadLayoutBtn, *SingelInstrumentBtn, *AddInstrumentBtn, *DelInstrBtn, *BandSongBtn;
    QLabel *CountLabel;
    QMenu *NeuBandSongMenu;
    // Page 2 controls.
    QListWidget *TrackListBox;
    TC2_TextBttn *Page2InsBtn, *Page2DelBtn, *Page2UpBtn, *Page2DownBtn;
    QTabWidget *TrackPageControl;
    QLineEdit *TrackEdit;
    std::array<TC2_SpeedBttn *, 16> KeyButtons{};
    QCheckBox *CheckStrophen, *CheckChords, *CheckGruppierung;
    QRadioButton *NormalSizeCheck, *KleinerSizeCheck;
    TMIDIChannel *Channels;
    QLabel *PanelInstrument, *PanelFamily, *PanelDevice;
    TC2_TextBttn *BitBtn4;
    QSlider *VolScroller, *PanpotScroller, *ReverbScroller;
    QListWidget *li5_instrument;
    // Page 3 controls.
    QTabWidget *SettingsTabs;
    QLineEdit *SongTitelEdit;
    QComboBox *TaktartComboBox, *TonartComboBox, *TaktaufteilungsBox, *PageComboBox, *TickerResComboBox;
    QCheckBox *AllaBreveCheck, *SwingCheckBox;
    TTuneGroup *TaktartGroup;
    QSlider *TempoScroll, *NotationSizeScroll;
    QSpinBox *nBarsSpin;
    std::array<QRadioButton *, 4> WidthChecks{};
    QRadioButton *PortraitRadioButton, *LandscapeRadioButton;
    QLineEdit *WidthEdit, *HeightEdit;
    // Top, bottom, left, right, header, footer, header on following pages.
    std::array<QLineEdit *, 7> MarginEdits{};
    QLabel *MarginProblem, *FontLabel;
    TC2_TextBttn *FontBttn;
    // Buttons and preview.
    TC2_TextBttn *BackBtn, *NextBtn, *CancelBtn, *HelpBtn;
    TPrintPaper *Preview;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void BuildPage1();
    void BuildPage2();
    void BuildPage3();
    void TranslateTexts();
    void TranslateTrackTexts();
    void LoadControls();
    void ShowPage(int page);
    void UpdatePreview();
    void UpdateCountButtons();
    void ShowTrackEntry();
    void ShowTrackInstrument();
    void UpdateTrackButtons();
    void RefreshTracks(int index);
    void ShowMarginProblem();
    void NumberEdited(QLineEdit *edit);
    int32_t MarginUnits(int index) const;
    void OrientedPageSize(int32_t &width, int32_t &height) const;
    bool DefaultPickMap(int keyType, int &index, int &lineCount);

    TLayout *template_ = nullptr;
    TLayoutTrackObject *current_ = nullptr;
    int count_ = 1;
    int32_t freeWidth_ = 4960, freeHeight_ = 7016;   // portrait
    bool bandSong_ = false;
    bool templateFile_ = false;
    std::string templatePath_;
    QString nextText_, finishText_;
    bool loading_ = false;
};
