#pragma once
// The detail window the score options' staff and notes pages open on one
// settings frame (chord symbols or note spacing), with a title and OK,
// Cancel and Help. The frame is loaded and stored by the page that opens
// it; the window only hosts it. Enter closes with OK, Escape without.
#include <QDialog>

class QLabel;
class QPushButton;
class TScoreOption_Abstand_Frame;
class TScoreOption_Chords_Frame;

class TSettingsDetailDlg : public QDialog {
    Q_OBJECT
public:
    enum class TKind { Chords, Spacing };
    TSettingsDetailDlg(QWidget *owner, TKind kind);

    TKind Kind() const { return kind_; }
    QLabel *PageTitel;
    // For spacing: the table is the program's, shared by every score of the user style.
    QLabel *NoteLabel;
    TScoreOption_Chords_Frame *ChordsFrame = nullptr;
    TScoreOption_Abstand_Frame *SpacingFrame = nullptr;
    QPushButton *OkBtn, *CancelBtn, *HelpBtn;

public slots:
    void HelpBtnClick();

private:
    TKind kind_;
};
