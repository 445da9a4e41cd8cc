#pragma once
// The extended-options window of the score options' staff and notes pages:
// one window holding three frames, the chord symbols, the extended notation
// and the note spacing, of which ShowFrame shows one under its title, with
// OK, Cancel and Help. The page that opens it loads and stores the frame.
// Enter closes with OK, Escape without.
#include <QDialog>

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class TScoreOption_Abstand_Frame;
class TScoreOption_Chords_Frame;
class TScoreOption_ExtNotation_Frame;

class TD_ExtendetOptions : public QDialog {
    Q_OBJECT
public:
    enum TPageType { ptChords = 0, ptNotation = 1, ptSpacing = 2 };
    explicit TD_ExtendetOptions(QWidget *owner);

    // Shows the frame of the type (chords, extended notation, spacing) and its title.
    void ShowFrame(int type);
    int PageType() const { return pageType_; }

    QLabel *PageTitel;
    // The frames scroll where the screen is lower than the one shown.
    QScrollArea *Scroller;
    QStackedWidget *Frames;
    TScoreOption_Chords_Frame *ChordsFrame;
    TScoreOption_ExtNotation_Frame *NotationFrame;
    TScoreOption_Abstand_Frame *SpacingFrame;
    // Below the spacing: the table is the program's, shared by every score.
    QLabel *NoteLabel;
    QPushButton *OkBtn, *CancelBtn, *HelpBtn;

public slots:
    void HelpBtnClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    int pageType_ = ptChords;
};
