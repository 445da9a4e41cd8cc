#pragma once
// The file search dialog: walks a folder and its sub-folders for songs, band
// songs, styles or MIDI files whose names match a mask, on a thread of its
// own with a running count and Stop, and lets the user pick some of the
// paths found for the recent-file history.
#include <QDialog>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QFileSystemModel;
class QLabel;
class QLineEdit;
class QListWidget;
class QSplitter;
class QThread;
class QTimer;
class QTreeView;
class TC2_RadioBttn;
class TC2_Text2Bttn;
class TC2_WOXGroupBox;

// The paths under folder whose names end in extension (any case) and match
// the mask before it ("*" any run, "?" one character; one case folding for
// both). Links to folders are not followed, unreadable folders skipped. The
// walk ends early when stop is set; count follows the paths found.
std::vector<std::string> ScanForFiles(const std::string &folder, const std::string &mask, const std::string &extension,
                                      const std::atomic<bool> &stop, std::atomic<int> &count);
// The mask as searched: cut before its first "."; empty means "*".
std::string SearchMask(const std::string &typed);

class TScanForFilesDlg : public QDialog {
    Q_OBJECT
public:
    explicit TScanForFilesDlg(QWidget *owner = nullptr);
    ~TScanForFilesDlg() override;

    static constexpr const char *Extensions[4] = {".TSN", ".BSN", ".STY", ".MID"};

    void TranslateTexts();
    // The folder searched; sets the tree and DirEdit.
    void SetFolder(const QString &folder);
    QString Folder() const { return folder_; }
    // The checked type 0..3.
    int FileType() const;
    void ScanBttnClick();
    void StopScan();
    bool Scanning() const { return thread_ != nullptr; }
    // Every selected path to the top of the history, top to bottom.
    void AddSelectedToHistory();
    void SaveSettings();
    const std::vector<std::string> &Found() const { return found_; }
    // Ends a walk under way first.
    void done(int result) override;

    QTreeView *FileTreeView;
    QFileSystemModel *FolderModel;
    QLineEdit *DirEdit;
    TC2_RadioBttn *TypeButtons[4];
    QLabel *MaskLabel, *OptionLabel, *nFileFoundLabel;
    QLineEdit *MaskEdit;
    TC2_Text2Bttn *ScanBttn, *OkBttn, *AbortBttn;
    QListWidget *ListBox;
    QSplitter *Splitter;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void ReadSettings();
    void ScanFinished();
    void UpdateOk();

    QString folder_;
    std::vector<std::string> found_;
    QString searching_, foundSuffix_, nothing_;
    std::atomic<bool> stop_{false};
    std::atomic<int> count_{0};
    QThread *thread_ = nullptr;
    QTimer *progress_ = nullptr;
    std::vector<std::string> result_;
    bool settingsRead_ = false;
};
