#pragma once
// The name dialog: one line of text for a new name of a file, a folder, a
// score arrangement, a layout preset or a tablature set. The mode chooses the
// caption; the prompt above the edit is the caller's or text 9555 + ":".
// OK with an empty edit (or blanks only, or a file or folder name with "/")
// beeps and keeps the dialog open.
#include <QDialog>
#include <QPointer>

#include <cstdint>
#include <string>

class QLabel;
class QLineEdit;
class TC2_TextBttn;
class TC2_WOXPanel;

class TRenameDlg : public QDialog {
    Q_OBJECT
public:
    explicit TRenameDlg(QWidget *owner = nullptr);

    // Mode 1..8 (see the captions of UpdateTexts) and the prompt (code page;
    // empty: text 9555 + ":").
    void Setup(uint8_t mode, const std::string &prompt);
    uint8_t Mode() const { return mode_; }
    // The edit's text, code page.
    std::string Text() const;
    void SetText(const std::string &text);
    int Beeps() const { return beeps_; }
    // Whether OK may close with the name: not empty or blanks only, and in the
    // file and folder modes (5 to 7) without "/".
    bool Acceptable(const QString &name) const;

    TC2_WOXPanel *Panel;
    QLabel *Label1;
    QLineEdit *Edit;
    TC2_TextBttn *OkBtn;
    TC2_TextBttn *CancelBtn;

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void UpdateTexts();

    uint8_t mode_ = 0;
    std::string prompt_;
    int beeps_ = 0;
};

// The dialog while one is shown; null otherwise.
extern QPointer<TRenameDlg> RenameDlg;

// Text id of the caption of a mode; 0 for a mode without one.
int32_t RenameCaptionId(uint8_t mode);
