#pragma once
// The program's own message box: a caption, one or two lines of text ("#"
// starts the second line), a symbol and the buttons of its kind. Modal; the
// result is the number of the button pressed.
//
// Kinds: 0 OK (information), 1 OK/Cancel, 3 Yes/No/Cancel, 4 Yes/No (question),
// 127 Yes/No (accompaniment), 255 Yes/No (sequencer), MessageKindError OK
// with the error symbol.
// Results: 1 OK or Yes, 7 No, 3 Cancel, 2 closed without an answer. Escape
// and the close box answer Cancel where the box shows it, and leave every
// other box unanswered (2): no key says No.
//
// The box follows the desktop: its colours and font come from the palette
// and the application font, and it grows with the font. A line wider than a
// readable width wraps; a long path stands on a line of its own and breaks
// after its slashes.
#include <QDialog>
#include <QPointer>

#include <cstdint>
#include <string>

class QLabel;
class TC2_BitBttn;

// An error that reached the program: OK, the error symbol.
constexpr uint8_t MessageKindError = 16;

class TWOXMessageDlg : public QDialog {
    Q_OBJECT
public:
    explicit TWOXMessageDlg(QWidget *owner = nullptr);

    // Lays the box out for a message; the height never changes.
    void Prepare(const std::string &caption, const std::string &text, uint8_t kind);
    // Prepare with the translated texts of the ids (default ".E.").
    void PrepareById(int32_t captionId, int32_t textId, uint8_t kind);

    // Controls in creation order.
    QLabel *Info;
    QLabel *Text1;
    QLabel *Text2;
    QLabel *Frage;
    QLabel *Ausrufe;
    QLabel *BandBMP;
    QLabel *TapeBmp;
    QLabel *ErrorBmp;
    TC2_BitBttn *OKBtn;
    TC2_BitBttn *NoBtn;
    TC2_BitBttn *CancelBtn;

public slots:
    // Escape and the close box: Cancel where it is shown, else 2.
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void FormCreate();
};

// The box being shown; null once it is freed.
extern QPointer<TWOXMessageDlg> WOXMessageDlg;

int ShowMessageBox(QWidget *owner, const std::string &caption, const std::string &text, uint8_t kind);
// As ShowMessageBox, placed at screen position x, y (above y when there is room).
int ShowMessageBoxAt(QWidget *owner, const std::string &caption, const std::string &text, uint8_t kind, int x,
                     int y);
int ShowMessageBoxById(QWidget *owner, int32_t captionId, int32_t textId, uint8_t kind);

// Width of a box whose text lines are that wide: the wider line + 91, at least
// 380; both grow by the font's scale (FontScale).
int MessageBoxWidth(int firstLineWidth, int secondLineWidth, double scale = 1.0);
// The widest a line of text becomes before it wraps, for the font's scale.
int MessageLineWidth(double scale);
// The text as the box shows a line of it: a path of more than a few
// characters on a line of its own, with break chances after its slashes.
QString BreakableMessage(const QString &text);
// Top of a box of that height placed at y: above y when y exceeds twice the height.
int MessageBoxTopAt(int y, int height);
