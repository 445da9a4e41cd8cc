#pragma once
// The MIDI analyser: a modal report on a song (file name, title, resolution,
// first time signature, tempo and key, its lyrics and chord texts and how
// usable they are, length in bars and duration). Categories on the left, the
// selected category's data lines above, the selected line's explanation
// below. It changes nothing of the song.
#include "editing/song/songanalysis.h"

#include <QDialog>

#include <string>
#include <vector>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QSplitter;
class TC2_TextBttn;
class TC2_WOXGroupBox;
class TTapeSong;

class TMIDIAnalyserDlg : public QDialog {
    Q_OBJECT
public:
    explicit TMIDIAnalyserDlg(QWidget *owner = nullptr);
    ~TMIDIAnalyserDlg() override;

    // Binds the song and counts its texts.
    void SetSong(const TTapeSong &song);
    // The selected category; 99 without a selection or song.
    int CurrentPage() const;
    const TTextFigures &Figures() const { return figures_; }
    // The data lines shown (label, "\xA6", value; "/$" starts the highlighted part).
    const std::vector<std::string> &Lines() const { return lines_; }
    // The data panel's height in percent of the space below the title.
    int DataPercent() const;

    QListWidget *MainMsgListBox;
    QWidget *MainPanel;
    QWidget *TitelPanel;
    QLabel *PageTitel;
    QSplitter *Splitter;
    TC2_WOXGroupBox *DataGroupBox;
    QListWidget *EventListBox;
    TC2_WOXGroupBox *InfoGroupBox;
    QPlainTextEdit *MemoBox;
    TC2_TextBttn *AbortBttn;
    TC2_TextBttn *TakeItBttn;

    static constexpr int CategoryCount = 11;

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void ShowPage();
    void ShowGeneralData();
    // The lines (label and value parted by a broken bar) in the data list.
    void ShowLines(const std::vector<std::string> &lines);
    void ShowLineInfo();
    void LayoutControls();
    // The data and explanation lists fill their group boxes.
    void FitLists();
    void StoreSettings();

    const TTapeSong *song_ = nullptr;
    TTextFigures figures_;
    std::vector<std::string> lines_;
    int percent_ = 30;
    bool stored_ = false;
};
