#pragma once
// The crash recovery dialog: lists the work files a crash left, each as the
// date and time it was written and the song file's path, and asks whether
// they are to be reconstructed. OK opens the selected copies; Cancel, Escape
// and the close box keep every copy for the next start; Discard asks for the
// selected copies to be deleted.
#include <QDialog>
#include <QPointer>

#include <string>
#include <vector>

#include "controls/lists/scrolllistbox.h"

class QLabel;
class TC2_TextBttn;
class TWOX_Canvas;
struct TRect;

// The recovery list: rows of a fixed height drawn by DrawItem.
class TRecoveryListBox : public TWOXScrollListBox {
    Q_OBJECT
public:
    static constexpr int ItemHeight = 16;
    explicit TRecoveryListBox(QWidget *parent = nullptr);
    // An entry "date%path": the date at left + 4, the path after the widest
    // date, on the baseline bottom - 4; a selected row in the palette's highlight.
    void DrawItem(TWOX_Canvas &canvas, int index, const TRect &rect, bool selected);
    // Where the paths start: after the widest date of the list in the canvas's font.
    int32_t PathColumn(TWOX_Canvas &canvas) const;

protected:
    void paintEvent(QPaintEvent *event) override;
};

class TCtrlTabDlg : public QDialog {
    Q_OBJECT
public:
    // What the dialog ended with.
    enum TAnswer { Keep = 0, Open = 1, Discard = 2 };

    explicit TCtrlTabDlg(QWidget *owner = nullptr);
    // The entries in order ("date%path", code page); the first is selected.
    void SetSongList(const std::vector<std::string> &entries);
    // The rows selected, in list order.
    std::vector<int> SelectedRows() const;

    QLabel *InfoLabel;
    TRecoveryListBox *SongListBox;
    TC2_TextBttn *OKBtn;
    TC2_TextBttn *CancelBtn;
    TC2_TextBttn *HelpBtn;
    TC2_TextBttn *DiscardBtn;

protected:
    void showEvent(QShowEvent *event) override;
};

// The dialog while it is shown; null otherwise.
extern QPointer<TCtrlTabDlg> CtrlTabDlg;
