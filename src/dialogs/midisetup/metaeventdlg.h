#pragma once
// The meta-event library dialog: the named meta-event templates the event
// editors offer. The user adds, renames, deletes and reorders templates,
// sets a template's type, and adds, labels, sets, deletes and reorders its
// data bytes; the first three elements (marker, type, length) stay put. It
// edits the library it is given (a copy owned by the caller).
#include <QDialog>

#include <functional>
#include <string>

class QLabel;
class QLineEdit;
class TC2_RadioBttn;
class TC2_TextBttn;
class TC2_WOXGroupBox;
class TInsNameDlg;
class TLEDNumComponent;
class TMetaEvent;
class TMetaLibrary;
class TWOXScrollListBox;

class TMetaEventDlg : public QDialog {
    Q_OBJECT
public:
    TMetaEventDlg(TMetaLibrary &library, QWidget *owner = nullptr);
    ~TMetaEventDlg() override;

    // name made unique among the templates other than except (compared
    // without regard to case): name, else name-1, name-2 ...
    std::string UniqueName(const std::string &name, const TMetaEvent *except) const;
    // The character a value shows: 33-126 and 161-254, else none.
    static std::string CharacterOf(int value);

    // Stands in for the name entry dialog's modal loop (tests); null: exec.
    static std::function<int(TInsNameDlg &)> RunNameDialog;

    TMetaLibrary &Library;
    TMetaEvent *CurrentEvent = nullptr;
    bool MoveWarningArmed = true;

    TC2_WOXGroupBox *GroupBox11, *GroupBox12, *GroupBox13, *GroupBox14;
    TWOXScrollListBox *MetaEventListBox, *MetaInfoBox;
    TC2_TextBttn *InsMetaEvent, *ChgMetaEvent, *DelMetaEvent, *InsMetaInhalt, *DelMetaInhalt;
    TC2_RadioBttn *MetaInfoTyp[7];
    TC2_RadioBttn *MetaInfoTyp_Spez, *MetaInfoTyp_User;
    TLEDNumComponent *MetaTypeScroller;
    QLabel *Label1, *Label2, *Label4, *Label5, *LabelAscii;
    QLineEdit *MetaNameEdit;
    TLEDNumComponent *MetaInfoScroller, *DezScroller;
    TC2_TextBttn *OKBtn, *CancelBtn, *HelpBtn;

public slots:
    void MetaEventListBoxClick();
    void InsMetaEventClick();
    void ChgMetaEventClick();
    void DelMetaEventClick();
    void InsMetaInhaltClick();
    void DelMetaInhaltClick();
    void MetaInfoBoxClick();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void FillTemplateList(int row);
    void ShowTemplate();
    void ShowElements(int row);
    void ShowElement(int row);
    void TypeClick(int type);
    void ValueChosen(int value);
    void TemplateMoved();
    void ElementMoved();
    void ElementMouseUp();
    // The name entry dialog with the name; the typed name after OK.
    bool AskName(std::string &name, bool element);
};
