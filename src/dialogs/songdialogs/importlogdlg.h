#pragma once
// The log of a score import that was read with messages: the file's name and
// what the reader skipped or changed, one line each. The log informs: OK,
// Escape and the close box take the song; only "Do not open" drops it, as
// with the MIDI file import's log.
#include <QDialog>

#include <string>
#include <vector>

class QLabel;
class TFileNameField;
class QListWidget;
class TC2_BitBttn;
class TC2_WOXGroupBox;

class TImportLogDlg : public QDialog {
    Q_OBJECT
public:
    // path in the code page, messages in UTF-8 (as the readers give them).
    TImportLogDlg(QWidget *owner, const std::string &path, const std::vector<std::string> &messages);
    ~TImportLogDlg() override;

    TC2_WOXGroupBox *FileBox;
    QLabel *NameLabel;
    TFileNameField *NameOut;
    TC2_WOXGroupBox *LogBox;
    QListWidget *WorkListBox;
    TC2_BitBttn *OkBtn;
    TC2_BitBttn *DropBtn;

public slots:
    void TranslateTexts();
    // Escape and the close box: the song is taken.
    void reject() override;
};
