#pragma once
// The program options: a tree of pages at the left, one page at a time at
// the right. The pages edit working copies of the program's settings store,
// hot keys, note maps and help lines; OK hands them over in place through
// one settings commit (ApplyOptionsWork), Cancel and Escape drop them. The
// score pages of the score options are hosted here on the settings store.
#include "settings/options/optionsapply.h"
#include "settings/options/optionspage.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QScrollArea;
class TOption_General_Frame;
class TOption_KeySettings_Frame;
class TScoreOptionsWork;

class TOptionenDialog : public QDialog {
    Q_OBJECT
public:
    // Page ids of the tree's nodes.
    enum : int {
        pgGeneralTop = 1, pgGeneral = 2, pgKaraokeTop = 10, pgKaraoke = 11, pgGrid = 12,
        pgScoreTop = 20, pgFonts = 21, pgChords = 22, pgPageSetup = 23, pgStaff = 24, pgNotes = 25,
        pgExtNotation = 26, pgTitle = 27, pgDrumMap = 28, pgSpacing = 29, pgGraphics = 30, pgHelpLines = 31,
        pgKeys = 40,
    };

    // Working copies of the program's objects (targets: where OK puts them).
    explicit TOptionenDialog(QWidget *owner, TOptionsTargets targets = TOptionsTargets::Program());
    ~TOptionenDialog() override;

    // The dialog being shown, null when none.
    static TOptionenDialog *Current();

    // Selects the first node carrying the id and shows its page; an id no
    // node carries becomes the current id and no page is shown.
    void SelectPage(int id);
    int CurrentPage() const { return current_; }
    // The page widget of an id once it was shown (null before, or none).
    QWidget *Page(int id) const;
    TOption_General_Frame *GeneralFrame() const;
    TOption_KeySettings_Frame *KeyFrame() const;
    // The language was switched on the general page.
    bool LanguageChanged() const;
    // Every node's caption again (retranslateTree) and every page's.
    void TranslatePages(bool retranslateTree);

    TOptionsWork &Work() { return work_; }
    // What the last OK did (empty before).
    const TOptionsApplied &Applied() const { return applied_; }
    // The tree node of an id (null when none).
    QTreeWidgetItem *Node(int id) const;

    QTreeWidget *TreeView;
    QWidget *TitelPanel, *MainPanel;
    QScrollArea *PageScroller;
    QWidget *PageHost;   // the pages, inside the scroller
    QLabel *OptionTitel;
    QPushButton *OkBtn, *CancelBtn, *HelpBtn;

public slots:
    void OkBtnChange();
    void CancelBtnClick();
    void HelpBtnClick();
    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    struct TSlot;
    void BuildTree();
    // The tree as wide as its longest caption needs, its design width at the least.
    void FitTree();
    void TreeViewChange(QTreeWidgetItem *node);
    void ShowCurrentPage();
    TSlot *SlotOf(int id);
    TSlot &Ensure(TSlot &slot);
    bool LeaveShown();
    void WatchKeys(QWidget &widget);

    TOptionsWork work_;
    TOptionsTargets targets_;
    std::unique_ptr<TScoreOptionsWork> scoreWork_;
    std::vector<std::unique_ptr<TSlot>> slots_;
    std::vector<std::pair<QTreeWidgetItem *, int>> nodes_;   // tree order with their text ids
    TSlot *shown_ = nullptr;
    TOptionsApplied applied_;
    int current_ = -1;
};
