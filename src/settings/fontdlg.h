#pragma once
// The font dialog of the score text classes: face from the installed fonts
// (the program's music fonts among them), shown size (the stored size over
// the class's divisor), bold, italic, underline, frame and, for lyric lines,
// the line spacing. A face that is not installed stays as it was unless
// another is chosen; a size left alone keeps its stored value.
#include <QDialog>

#include <cstdint>
#include <string>

class QLabel;
class QGroupBox;
class QPushButton;
class QSpinBox;
class QToolButton;
class TFontComboBox;

class TFontV6Dlg : public QDialog {
    Q_OBJECT
public:
    explicit TFontV6Dlg(QWidget *owner);

    // Before showing: face (code page), stored size, divisor.
    void Setup(const std::string &face, int32_t storedSize, int divisor);
    // Size and style controls shown or not; the spacing shown with a value.
    void ShowSizeAndStyle(bool shown);
    void ShowSpacing(int32_t percent);
    void SetStyle(uint8_t style);
    void UpdateSample();
    void TranslateCaptions();

    // After OK.
    const std::string &Face() const { return face_; }
    int32_t StoredSize() const { return size_; }
    uint8_t Style() const;
    int32_t SpacingValue() const;

    TFontComboBox *FontComboBox2;
    QGroupBox *GroupBox1;
    QLabel *LSize, *LStyle, *LAbstand, *TestText;
    QSpinBox *ValueSpin, *AbstandSpin;
    QToolButton *FettBtn, *KursivBtn, *UnterBtn, *FrameBtn;
    QPushButton *OKBtn, *CancelBtn, *HelpBtn;

public slots:
    void OKBtnClick();
    void HelpBtnClick();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void SelectFace();

    std::string face_ = "Arial";
    int32_t size_ = 0;
    int divisor_ = 6;
    int shownSize_ = 0;   // the spin's value as the dialog opened
};
