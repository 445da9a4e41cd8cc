#pragma once
// The help-line layouts of the working help-line library: each a named set of
// guide lines over the score pages with its paper size and orientation, each
// line on the page or on the staves, horizontal or vertical, at a position,
// in a colour. Every edit changes the working library at once and marks it
// changed; a miniature page shows the layout's lines.
#include "settings/options/optionspage.h"

#include <cstdint>
#include <functional>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QToolButton;
class THelpLine;
class THelpLineLayout;
class TPrintPaper;

class TOption_HelpLine_Frame : public TOptionsPage {
    Q_OBJECT
public:
    TOption_HelpLine_Frame(QWidget *parent, TOptionsWork &work);

    void InitPage() override;
    // The working library is made from the program's on the first load and
    // kept while the dialog lives; the first layout is selected.
    void LoadFromWork() override;

    // The colour dialog, set by the program: true when a colour ($00BBGGRR) was chosen.
    static std::function<bool(QWidget *anchor, uint32_t &colour)> PickColour;
    static constexpr int32_t ShownLayoutId = 1307;   // the layout over the score pages, -1 none

    THelpLineLayout *CurrentLayout() const { return layout_; }
    THelpLine *CurrentLine() const { return line_; }

    void HelpLineLayoutListClick();
    void HelpLineListClick();
    void HilfsLineFormatComboBoxChange();
    void HelplineSizeEditExit();
    void HL_HochCheckClick();
    void HL_QuerCheckClick();
    void InsertHelplineLayoutBttnChange();
    void DeleteHelplineLayoutBttnChange();
    void HelplineXPosEditExit();
    void ersteFarbeBttnClick();
    void InsertHelplineBttnChange();
    void DeleteHelplineBttnChange();

    QGroupBox *HelplineLibraryBox, *HelplineLayoutListBox;
    QListWidget *HelpLineLayoutList, *HelpLineList;
    QLabel *HL_NameLabel, *HL_PapierLabel, *HL_BreiteLabel, *HL_HoeheLabel, *HL_ZuordnungLabel, *HelplineXposLabel,
        *HelpLineColorLabel;
    QLineEdit *HelpLineLayoutNameEdit, *HelplineBreiteEdit, *HelplineHoeheEdit, *HelplineXPosEdit;
    QComboBox *HilfsLineFormatComboBox;
    QRadioButton *HL_HochCheck, *HL_QuerCheck;
    QPushButton *InsertHelplineLayoutBttn, *DeleteHelplineLayoutBttn, *InsertHelplineBttn, *DeleteHelplineBttn;
    QRadioButton *HelplinePageRadioBttn, *HelplineScoreRadioBttn, *HelplineHorizontalRadioBttn,
        *HelplineVertikalRadioBttn;
    QWidget *LineFarbePanel;
    QToolButton *ersteFarbeBttn;
    TPrintPaper *HelplinePrintPaper;

private:
    void Changed();
    void ApplyPaperFormat();
    void StoreLayoutSize(bool portrait);
    void DrawMarks();
    void SetLineKind(int32_t type, int32_t alignment);
    void RewriteCaption();
    void CleanEditText(QLineEdit *edit);
    void ShowPreviewSize();

    THelpLineLayout *layout_ = nullptr;
    THelpLine *line_ = nullptr;
};
