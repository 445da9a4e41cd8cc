#pragma once
// The score options dialog: a list of pages on the left, one page on the
// right, working on copies of one arrangement (TScoreOptionsWork). It never
// changes the song while open; after OK the caller hands the copies over
// with TakeOver into its edit (one undo step), or, for a new extract, takes
// them into the new arrangement. Enter closes with OK, Escape without.
#include <QDialog>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QScrollArea;
class TInstrLib;
class TLayoutPresetFile;
class TScoreData;
class TScoreOptionPage;
class TScoreOption_Arrange_Frame;
class TScoreOption_Noten_Frame;
class TScoreOption_Page_Frame;
class TScoreOption_Schriften_Frame;
class TScoreOption_Titel_Frame;
class TScoreOption_Spur_Frame;
class TScoreOption_Transp_Frame;
class TScoreOptionsWork;
class TSongEdit;
class TTapeSong;

class TScoreOptionsDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int PageCount = 6;
    static constexpr int ShownPages = 6;
    // A width, height or margin left empty.
    static constexpr int32_t MsgEmptyLength = 12236;

    explicit TScoreOptionsDlg(QWidget *owner);
    ~TScoreOptionsDlg() override;

    void SetTrackIndex(int index);
    // Copies of the song's and score's data; the page shown first.
    void Prepare(const TTapeSong &song, const std::string &name, const TScoreData &score, int32_t arrangement,
                 int startPage, bool readDefaults, bool tapePanel, bool hasLineEditor, const TInstrLib *library);
    // For a new extract: the track records are not applied, so their controls rest.
    void SetTracksEditable(bool editable);
    // The working copies into the arrangement, recorded into the edit when
    // anything differs; name receives the name field, tracksChanged whether
    // a track record differs from its song track. True when recorded.
    bool TakeOver(TSongEdit &edit, std::string &name, bool &tracksChanged);
    // For a new extract: the working copies into the score data (not yet in
    // the song); the name field.
    std::string TakeOverInto(TScoreData &score);

    // The file of the layout presets (null: the program's Layout.ini).
    void SetPresetFile(TLayoutPresetFile *file) { presetFile_ = file; }
    // The preset menu as it was built last (tests).
    QMenu *SaveMenu() const { return saveMenu_; }
    // Stands in for the name dialog of the preset menu (tests): the name, or
    // empty for Cancel.
    static std::function<std::string(uint8_t mode, const std::string &old)> AskPresetName;

    TScoreOptionsWork &Work() const { return *work_; }
    int PageIndex() const { return pageIndex_; }
    void ShowPage();
    void SelectPage(int index);

    QListWidget *PageListBox;
    QScrollArea *PageScroller;
    QLabel *PageTitel;
    QPushButton *SaveLayoutOptionsBtn, *OkBtn, *CancelBtn, *HelpBtn;
    TScoreOption_Arrange_Frame *ArrangeFrame;
    TScoreOption_Transp_Frame *TranspFrame;
    TScoreOption_Spur_Frame *SpurFrame;
    TScoreOption_Noten_Frame *NotenFrame;
    TScoreOption_Titel_Frame *TitelFrame;
    TScoreOption_Schriften_Frame *SchriftenFrame;   // below the title group
    TScoreOption_Page_Frame *PageFrame;

public slots:
    void OkBtnClick();
    void HelpBtnClick();
    void SaveLayoutOptionsBtnClick();
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TScoreOptionPage *Page(int index) const;
    void FitPage();
    void StoreShownPage();
    bool LengthsGiven();
    void BuildSaveMenu();
    void OverwritePreset(int index);
    void NewPreset();
    void RenamePreset(int index);
    void DeletePreset(int index);
    TLayoutPresetFile &Presets();
    void SavePreset(const std::string &name, bool append, int index);

    // The arrangement's name from the name field (the name prepared before the dialog showed).
    std::string FieldArrangementName() const;

    std::unique_ptr<TScoreOptionsWork> work_;
    std::unique_ptr<TLayoutPresetFile> ownPresets_;
    TLayoutPresetFile *presetFile_ = nullptr;
    QMenu *saveMenu_ = nullptr;
    std::string name_;
    int pageIndex_ = 0;
    bool okPressed_ = false;
    bool shown_ = false;
    bool leftArrangePage_ = false;
};
