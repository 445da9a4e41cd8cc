#pragma once
// The library backup dialog: the program's library and definition files
// where they are, each with a description; present files can be checked and
// copied into a folder the user chooses, missing ones are shown greyed.
#include <QDialog>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class TC2_TextBttn;
class TC2_WOXGroupBox;

struct TBackupRow {
    std::string FileName;        // as listed
    int32_t DescriptionId = 0;   // text id of the description
    const char *Description = "";   // its English default
    // Where the file may be, in order: the first that exists is backed up;
    // none existing, the first is shown as missing.
    std::vector<std::string> Places;
};

// The rows of this program's files at the folders and settings of the session.
std::vector<TBackupRow> BackupFileRows();

class TSaveRestoreDlg : public QDialog {
    Q_OBJECT
public:
    explicit TSaveRestoreDlg(std::vector<TBackupRow> rows, QWidget *owner = nullptr);

    // The path of the row: where it is, or where it is looked for.
    const std::string &RowPath(int row) const { return paths_.at(size_t(row)); }
    bool RowPresent(int row) const { return present_.at(size_t(row)); }
    void SetFolder(const QString &folder);
    const QString &Folder() const { return folder_; }
    // Shows the description of the selected row and its path.
    void FileListClick();
    // Checks every present row.
    void SetAllClick();
    // Asks for the target folder (ChooseFolder).
    void ChooseFolderClick();
    // Copies the checked rows into the folder, asking before a file there is
    // replaced (Yes replaces, No skips, Cancel stops); names every file that
    // could not be copied with its reason. Closes with OK when nothing failed.
    void OKBtnClick();
    // The files copied by the last backup.
    const std::vector<std::string> &Copied() const { return copied_; }

    // The folder dialog; replaced by tests. Empty: none chosen.
    std::function<QString(const QString &start)> ChooseFolder;

    TC2_WOXGroupBox *C2_WOXGroupBox1;
    QListWidget *FileList;
    QPlainTextEdit *FileMemo;
    TC2_TextBttn *C2_TextBttn1;
    TC2_WOXGroupBox *C2_WOXGroupBox2;
    QLabel *Label1;
    TC2_TextBttn *C2_BitBttn1;
    QLabel *StaticText1;
    TC2_TextBttn *OKBtn;
    TC2_TextBttn *CancelBtn;
    TC2_TextBttn *HelpBtn;

private:
    std::vector<TBackupRow> rows_;
    std::vector<std::string> paths_;
    std::vector<bool> present_;
    QString folder_;
    std::vector<std::string> copied_;
};
