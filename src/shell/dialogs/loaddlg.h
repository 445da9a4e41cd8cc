#pragma once
// The open dialog: a folder tree, six favourite folders, the chosen folder's
// sub-folders and loadable files (songs, templates, band songs, MIDI,
// karaoke, styles, MusicXML) in five sortable columns, and what the chosen
// file is. A menu on the list makes folders, renames, moves to the trash and
// sets favourites. It loads nothing: the main window opens what it returns.
#include <QDateTime>
#include <QDialog>
#include <QFile>
#include <QWidget>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class QFileSystemModel;
class QLabel;
class QMenu;
class QTreeView;
class TC2_ListBoxHeader;
class TC2_SpeedBttn;
class TC2_TextBttn;
class TC2_WOXGroupBox;
class TWOX_Canvas;
struct TRect;

// One entry of the list: kind 0 folder, 1 band song, 2 MIDI, karaoke, style
// or MusicXML, 3 song or template.
struct TMyShellItem {
    QDateTime Time;
    int64_t Size = 0;
    QFile::Permissions Attributes;
    std::string Name, FullPath, Extension;   // Extension: the first four upper-case characters, point included
    QString Folded;                          // the name case-folded, for sorting
    int Kind = 0;
};

// The folder's entries as the list shows them: readable folders not starting
// with a point, and the loadable files; in the order of their names.
std::vector<TMyShellItem> ListLoadableEntries(const QString &folder);
// Folders first in ascending name order, then the files by the column
// (1 name, 2 size, 3 type, 4 date, else as found), equal keys as found.
void SortShellItems(std::vector<TMyShellItem> &entries, int column, bool descending);
// The new name of a renamed file: an entered name of a known type takes its
// type's extension, one without keeps the old extension.
std::string RenamedFileName(const std::string &oldName, const std::string &entered);
// Permissions as "rwxr-xr-x".
std::string PermissionText(QFile::Permissions permissions);

class TLoadDlg;

class TLoadFileList : public QWidget {
    Q_OBJECT
public:
    TLoadFileList(TLoadDlg &dialog, QWidget *parent);
    int ItemHeight() const;
    int CurrentIndex() const { return current_; }
    void SetCurrentIndex(int index);
    int TopIndex() const { return top_; }
    void SetTopIndex(int index);
    void DrawItem(TWOX_Canvas &canvas, int index, const TRect &rect, bool selected) const;

signals:
    void Clicked();
    void DoubleClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    int RowsShown() const;
    void TypeAhead(const QString &typed);
    TLoadDlg &dialog_;
    int current_ = -1;
    int top_ = 0;
    QString typed_;
    qint64 typedAt_ = 0;
};

class TLoadDlg : public QDialog {
    Q_OBJECT
public:
    explicit TLoadDlg(QWidget *owner = nullptr);
    ~TLoadDlg() override;

    static constexpr std::array<int32_t, 6> FavouriteIds{1052, 1056, 1053, 1054, 1055, 1051};

    // An empty folder (or one that does not exist) starts at the chosen favourite.
    void SetStartFolder(const std::string &folder);
    // After OK: the chosen file's name, its folder (with a trailing "/"), its type.
    std::string ResultName() const { return resultName_; }
    std::string ResultFolder() const { return folder_; }
    std::string ResultPath() const { return folder_ + resultName_; }
    int32_t ResultFileType() const;
    // The folder listed now.
    QString CurrentFolder() const { return current_; }
    void ListFolder(const QString &folder);
    const std::vector<TMyShellItem> &Entries() const { return entries_; }
    std::array<int, 4> Borders() const { return borders_; }
    int SortColumn() const { return sortColumn_; }
    bool Descending() const { return descending_; }
    void SetSort(int column, bool descending);
    void SelectFavourite(int number);
    void SetFavourite(int number);
    std::string FavouriteFolder(int number) const;
    void LayoutControls();

    // Commands of the list (the selected entry).
    void OkBtnClick();
    void EntryClicked();
    void EntryDoubleClicked();
    void NewFolderClick();
    void RenameClick();
    void DeleteClick();
    void GoUp();
    void ShowListMenu(QPoint globalPos);

    QTreeView *FileTreeView;
    QFileSystemModel *FolderModel;
    TC2_WOXGroupBox *FavoritenGroupBox;
    std::array<TC2_SpeedBttn *, 6> FavouriteButtons{};
    TC2_ListBoxHeader *ListBoxHeader;
    TLoadFileList *WOXFileList;
    TC2_WOXGroupBox *InfoBox;
    QLabel *FileNameLabel, *LabelTyp, *KommentarLabel;
    TC2_TextBttn *OkBtn, *AbortBtn, *HelpBtn;
    QMenu *ListViewMenu;
    QWidget *Splitter;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class TLoadFileList;
    void TranslateTexts();
    void ShowFileInfo(const TMyShellItem &entry);
    void ClearInfo();
    void HeaderMouseUp();
    void StoreListSettings();
    void StorePlacement();
    void SetTreeFolder(const QString &folder);
    const TMyShellItem *Selected() const;
    // Asks for a name in the name dialog; false when cancelled.
    bool AskName(uint8_t mode, const std::string &prompt, std::string &name);
    void Complain(int32_t textId);

    std::vector<TMyShellItem> entries_;
    QString current_;
    std::string resultName_, folder_;
    std::array<int, 4> borders_{180, 250, 430, 550};
    int sortColumn_ = 1;
    bool descending_ = true;
    int splitter_ = 248;
    bool layoutReady_ = false;
    int dragX_ = -1;
};
