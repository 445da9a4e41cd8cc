#pragma once
// The song text window: the song's karaoke text as plain lines, optionally
// with a chord line above each lyric line, editable before it is saved as a
// text file. A floating window of the global-controller panel.
#include <QWidget>

#include <string>
#include <vector>

class QPlainTextEdit;
class TC2_BitBttn;
class TC2_SpeedBttn;
class TC2_TextBttn;
class TTapeSong;

// The song's name, an empty line, then the lyric lines (a line break entry
// ends a line, a line is flushed past 79 characters). With chords each
// lyric line has a line of chord names above it, every chord placed in
// proportion to its time between the last chord and the last syllable.
std::vector<std::string> SongTextLines(const TTapeSong &song, bool withChords);

class TSongTextWindow : public QWidget {
    Q_OBJECT
public:
    explicit TSongTextWindow(QWidget *panel);

    void SetLines(const std::vector<std::string> &lines);
    // The memo's lines as code-page text.
    std::vector<std::string> Lines() const;
    bool WithChords() const;
    // Asks for a file name and writes the lines there (CR LF); a write error
    // is shown in a message box. False when cancelled or failed.
    bool SaveToFile();

    QPlainTextEdit *TextMemo;
    TC2_SpeedBttn *WriteChordsBttn;
    TC2_BitBttn *SaveTxtBtn;
    TC2_TextBttn *CloseBtn;

signals:
    // 0 rebuild the text, 1 save it, 2 close the window.
    void ButtonMessage(int code);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
};
