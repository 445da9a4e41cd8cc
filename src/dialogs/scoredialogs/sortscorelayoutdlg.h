#pragma once
// The extract sorting dialog: the song's score arrangements in a list whose
// entries are dragged (or moved with Ctrl+Up and Ctrl+Down) into another
// order, and renamed in the name edit. The dialog changes nothing in the
// song: after OK the caller takes Order and Names into one undo step.
#include <QDialog>
#include <QPointer>

#include <cstdint>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class TC2_TextBttn;
class TC2_WOXPanel;
class TTapeSong;
class TWOXScrollListBox;

struct TArrangeItem {
    std::string Name;        // as the song files hold it
    int32_t SongIndex = 0;   // the position when the dialog was filled
    std::string Filled;      // the name when the dialog was filled
};

class TSortScoreLayoutDlg : public QDialog {
    Q_OBJECT
public:
    explicit TSortScoreLayoutDlg(QWidget *owner = nullptr);
    ~TSortScoreLayoutDlg() override;

    // Lists the arrangements of a song that has at least two.
    void Fill(const TTapeSong &song);
    // For each new position the position it had, and its name.
    std::vector<int32_t> Order() const;
    std::vector<std::string> Names() const;
    const std::vector<TArrangeItem> &Items() const { return items_; }
    // The entry moved in the list and in Items, then selected.
    void MoveEntry(int from, int to);

    TC2_WOXPanel *MainPanel;
    TWOXScrollListBox *ArrangeListBox;
    QLabel *Label1;
    QLineEdit *NameEdit;
    TC2_TextBttn *OKBtn, *CancelBtn, *HelpBtn;

public slots:
    void ArrangeListBoxClick();
    void NameEditChange();
    void ArrangeListBoxItemMoved();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::vector<TArrangeItem> items_;
};

// The dialog while one is shown; null otherwise.
extern QPointer<TSortScoreLayoutDlg> SortScoreLayoutDlg;
