#pragma once
// The style manager: arranges the style directory (folders of style files)
// or the favourites (folders of songs and single songs) as a two-level tree,
// and adds the current song to the favourites. It works on a copy of the
// list; the caller takes the copy back after OK. Nodes are moved by dragging
// them with the mouse or by Ctrl+Up and Ctrl+Down. The name dialog asks for
// the name and path of an entry.
#include "styles/model/stylemanagerlist.h"

#include <QDialog>
#include <QTreeWidget>

#include <functional>
#include <memory>
#include <string>

class QLabel;
class QLineEdit;
class TC2_TextBttn;
class TWOX_Canvas;

// The pictures of the tree's nodes, 16 by 16.
enum TStyleTreePicture { stpFolder = 0, stpFavourite = 1, stpStyle = 2 };
void PaintStyleTreePicture(TWOX_Canvas &canvas, int picture, const QPalette &colours);

// The tree: its items carry their node; drags run on its own mouse events.
// A press beyond the indent and a move of more than 2 pixels start a drag;
// the release drops on the node under the pointer, Esc ends the drag. The
// pointer above or below the tree scrolls it by a node.
class TStyleTreeView : public QTreeWidget {
    Q_OBJECT
public:
    static constexpr int Indent = 22;
    static constexpr int DragDistance = 2;

    explicit TStyleTreeView(QWidget *parent = nullptr);

    static TStyleNodePos NodeOf(const QTreeWidgetItem *item);
    static void SetNode(QTreeWidgetItem *item, TStyleNodePos node);
    TStyleNodePos SelectedNode() const;

    // Asked while dragging: may the dragged node go onto the target (invalid:
    // no node under the pointer)?
    std::function<bool(TStyleNodePos dragged, TStyleNodePos target)> CanDrop;
    std::function<bool(TStyleNodePos dragged)> CanDrag;

    bool Dragging() const { return dragging_; }
    // The node under the pointer while dragging and whether it takes the drop.
    TStyleNodePos DropTarget() const { return target_; }
    bool DropAccepted() const { return accepted_; }

Q_SIGNALS:
    void Dropped(TStyleNodePos dragged, TStyleNodePos target);
    // Ctrl+Up (up) or Ctrl+Down on the selected node.
    void MoveKey(bool up);
    void DeleteKey();
    void EditKey();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void DragOver(QPoint position);
    void EndDrag();

    QPoint dragStart_{-1, -1};
    bool dragging_ = false;
    TStyleNodePos dragged_;
    TStyleNodePos target_;
    bool accepted_ = false;
};

// The name dialog: a name and, for files, a path with a browse button.
class TStVerwChngNameDlg : public QDialog {
    Q_OBJECT
public:
    explicit TStVerwChngNameDlg(QWidget *parent = nullptr);

    // Hides the path's label, edit and browse button.
    void HidePath();
    // The browse button offers songs (from the songs folder) instead of
    // styles (from the styles folder).
    bool SongsFilter = false;
    // The folder browsing starts in.
    std::string BrowseFolder() const;

    std::string Name() const;
    std::string Path() const;

    QLabel *LabelName;
    QLineEdit *StyName;
    QLabel *LabelPfad;
    QLineEdit *StyPfad;
    TC2_TextBttn *LoadBmp;
    TC2_TextBttn *OKBtn;
    TC2_TextBttn *CancelBtn;
    TC2_TextBttn *Help;

public Q_SLOTS:
    void LoadBmpClick();
    // OK refuses, with a message, a name or path the list files cannot keep.
    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool pathShown_ = true;
};

class TStyleVerwaltungDlg : public QDialog {
    Q_OBJECT
public:
    explicit TStyleVerwaltungDlg(QWidget *parent = nullptr);
    ~TStyleVerwaltungDlg() override;

    // Set before the dialog is shown (TStyleManagerMode).
    uint8_t Mode = smStyleList;
    // Mode 2: the song's full path before showing; its name goes into Favorit_Text.
    void SetSong(const std::string &path);
    const std::string &SongPath() const { return songPath_; }

    // The working copy of the list; GetStyleList copies it back.
    void SetStyleList(const TStyleDirList &list);
    void GetStyleList(TStyleDirList &list) const;
    const TStyleManagerList &WorkList() const { return *work_; }

    TStyleNodePos SelectedNode() const { return StyleTreeView->SelectedNode(); }
    QTreeWidgetItem *ItemOf(TStyleNodePos node) const;
    void SelectNode(TStyleNodePos node);

    QLineEdit *Favorit_Text;
    TStyleTreeView *StyleTreeView;
    TC2_TextBttn *MakeOrdner;
    TC2_TextBttn *InsertStyle;
    TC2_TextBttn *DelSelected;
    TC2_TextBttn *ChangeSel;
    TC2_TextBttn *OkBtn;
    TC2_TextBttn *CancelBtn;
    TC2_TextBttn *HelpBtn;

public Q_SLOTS:
    void MakeOrdnerClick();
    void InsertStyleClick();
    void DelSelectedClick();
    void ChangeSelClick();
    void HelpBtnClick();
    // Mode 2: any accept adds the song first; a name the file cannot keep
    // is refused with a message and the dialog stays.
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void SetCaptions();
    void PlaceControls();
    // The tree from the working list, the node selected.
    void BuildTree(TStyleNodePos select);
    void SelectionChanged();
    void DropNode(TStyleNodePos dragged, TStyleNodePos target);
    void MoveByKey(bool up);
    bool AddSongToFavourites();
    // The name dialog for an operation started by the button; false on Cancel.
    bool AskName(TStVerwChngNameDlg &dialog, TC2_TextBttn *button);

    std::unique_ptr<TStyleManagerList> work_;
    std::string songPath_;
    bool placed_ = false;
    double scale_ = 1.0;
};

// Shows the manager in the mode on the list; after OK the list holds the
// manager's copy and the result is true, else the list is left as it was.
// songPath: the song added in mode 2.
bool RunStyleManager(QWidget *parent, int mode, TStyleDirList &list, const std::string &songPath);
