#pragma once
// The style-section editor: the list of the song's channel tables, one row
// each, and above it the controls of the one table being edited. The form
// edits the list it is handed (a copy of the song's); every change goes to a
// working copy of the entry, which "Save Ctab" writes back into the list.
// Each entry is shown, saved and converted by its own layout. GUI thread only.
#include <QAbstractScrollArea>
#include <QDialog>

#include <array>
#include <cstdint>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabBar;
class TCASM_CtabList;
class TCtab_Data;
class TWOX_Canvas;

// The column titles above the list, at the list's text positions.
class TCasmListHeader : public QWidget {
    Q_OBJECT
public:
    explicit TCasmListHeader(QWidget *parent = nullptr);
    void Paint(TWOX_Canvas &canvas);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The owner-drawn list: rows of 13 pixels, the current row black with white
// text. Enter or a double click activates the current row.
class TCasmListBox : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int RowHeight = 13;

    explicit TCasmListBox(QWidget *parent = nullptr);
    void SetList(const TCASM_CtabList *list);
    int CurrentRow() const { return current_; }
    void SetCurrentRow(int row);
    int RowAt(QPoint viewportPoint) const;
    QRect RowRect(int row) const;   // in the viewport
    // The rows from the first shown, as the viewport shows them.
    void Paint(TWOX_Canvas &canvas, int width, int height);
    void Repaint();

Q_SIGNALS:
    void Activated(int row);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    int Count() const;
    void UpdateScrollRange();

    const TCASM_CtabList *list_ = nullptr;
    int current_ = -1;
};

// Modal results: CloseBttn 1 (the entry being edited saved first), AbortBttn 3.
class TCASMForm : public QDialog {
    Q_OBJECT
public:
    explicit TCASMForm(QWidget *parent = nullptr);
    ~TCASMForm() override;

    // The list to edit (not owned); called once before the form shows.
    void SetCtabList(TCASM_CtabList *list);
    // -1 leaves edit mode (the working copy dropped); an index edits that entry.
    void SelectEntry(int index);
    int EditedIndex() const { return editIndex_; }
    const TCtab_Data *WorkingCopy() const { return copy_.get(); }
    TCasmListBox *ListBox() const { return listBox_; }

    // The handlers, as the controls call them.
    void CtabSaveBttnChange();
    void CtabAbortBttnChange();
    void ChangeCtabBttnClick();
    void NoteMuteBttnClick();
    void ChordBttnClick();
    void CloseBttnClick();

protected:
    void reject() override;

private:
    void BuildControls();
    void FillRuleLists(bool ctb2);
    void ShowRules();
    void ShowTotal();
    void EnableEntryControls(bool on);
    void NameEditExit();
    void OpenMuteDialog(int mode);
    int ActiveTab() const;
    bool OnExtensionTab() const;
    // A byte of the rule block the controls edit: the Ctab block or the
    // active range (fields in the block's order, NTR first).
    uint8_t &RuleByte(int field);
    void RuleChanged(int field, int value);
    void NTTChanged();

    TCASM_CtabList *list_ = nullptr;
    int editIndex_ = -1;
    std::unique_ptr<TCtab_Data> copy_;
    bool filling_ = false;

    QLabel *sektionName_ = nullptr;
    QLineEdit *nameEdit_ = nullptr;
    QComboBox *sourceChnCombo_ = nullptr;
    QComboBox *outChnBox_ = nullptr;
    QComboBox *chordRootCombo_ = nullptr;
    QComboBox *chordTypeCombo_ = nullptr;
    QLabel *ctabPanel_ = nullptr;
    QPushButton *changeCtabBttn_ = nullptr;
    QTabBar *ctabTabControl_ = nullptr;
    std::array<QLabel *, 6> ruleLabels_{};
    QComboBox *ntrComboBox_ = nullptr;
    QComboBox *nttComboBox_ = nullptr;
    QComboBox *rtrComboBox_ = nullptr;
    QComboBox *highestKeyComboBox_ = nullptr;
    QSpinBox *highLimitSpin_ = nullptr;
    QSpinBox *lowLimitSpin_ = nullptr;
    std::array<QSpinBox *, 4> byteSpins_{};
    QCheckBox *bassOnCheckBox_ = nullptr;
    QLabel *loMidLabel_ = nullptr;
    QLabel *hiMidLabel_ = nullptr;
    QSpinBox *ctb2LoSpin_ = nullptr;
    QSpinBox *ctb2HiSpin_ = nullptr;
    QPushButton *noteMuteBttn_ = nullptr;
    QPushButton *chordBttn_ = nullptr;
    QCheckBox *autostartCheckBox_ = nullptr;
    QCheckBox *editableCheckBox_ = nullptr;
    QSpinBox *cnttSpin_ = nullptr;
    QPushButton *ctabSaveBttn_ = nullptr;
    QPushButton *ctabAbortBttn_ = nullptr;
    TCasmListHeader *header_ = nullptr;
    TCasmListBox *listBox_ = nullptr;
    QLabel *totalLabel_ = nullptr;
};
