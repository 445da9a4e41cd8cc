#pragma once
// The page object properties dialog: position and size in millimetres of a
// page object; for a text box its text and font, for a painted box its fill,
// gradient and frame. The caller sets it up from the object, shows it and,
// on OK, applies it to a copy it records as the undo step; the dialog
// changes nothing itself. Only the values the user changed are taken back,
// so an untouched OK leaves the object as it was.
#include "foundation/fontsetting.h"

#include <QDialog>

#include <cstdint>
#include <string>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollBar;
class QSpinBox;
class TC2_CheckBox;
class TColorGrid;
class TC2_TextBttn;
class TC2_WOXGroupBox;
class TFontComboBox;
class TFreeDrawMainObject;
class TWOXFarbverlauf;

class TGlobalSymbDlg : public QDialog {
    Q_OBJECT
public:
    explicit TGlobalSymbDlg(QWidget *owner = nullptr);

    void SetupFromObject(const TFreeDrawMainObject &object);
    void ApplyToObject(TFreeDrawMainObject &object) const;
    // A free text of a staff: its text and font from the coded text ("@F"
    // font code); a text without one shows in the default font.
    void SetupFreeText(const std::string &codedText, const TFontSetting &defaultFont);
    // A preset of free texts: as a free text, with its name (menu label) above.
    void SetupFreeTrackText(const std::string &codedText, const std::string &name, const TFontSetting &defaultFont);
    // The text with its font code; untouched face and size stay as they were.
    // Empty when the text was emptied.
    std::string GetCodedText() const;
    // The font chosen, for the free-text font of the settings.
    TFontSetting FreeTextFont() const;
    // The colour the colour controls edit: 0 fill, 1 gradient, 2 frame, 3 text.
    int ColorMode() const { return colorMode_; }
    uint32_t CurrentColor() const;
    void SetCurrentColor(uint32_t colour);

    TC2_WOXGroupBox *FontBox, *RectBox, *WerteBox, *BackColorFrame;
    TColorGrid *ColorGrid = nullptr;
    TC2_WOXGroupBox *BezeichnungsBox;
    QLineEdit *BezeichnungsEdit;
    TFontComboBox *Schriften;
    QSpinBox *TextSizeSpin, *LineSpin;
    QPushButton *FettBtn, *KursivBtn, *UnterBtn, *LeftBtn, *CenterBtn, *RightBtn;
    QPushButton *FuellSpeedBttn, *VerlaufSpeedBttn, *RahmenSpeedBttn;
    TC2_CheckBox *TextRahmenCheck, *FillCheck, *VerlaufCheck, *FrameCheck;
    QPlainTextEdit *OutText;
    TWOXFarbverlauf *WOXFarbverlauf;
    QLineEdit *LeftEdit, *TopEdit, *WidthEdit, *HeightEdit;
    QScrollBar *ScrollRed, *ScrollGreen, *ScrollBlue;
    QLabel *LabelRed, *LabelGreen, *LabelBlue;
    TC2_TextBttn *StandardButton, *OKBtn, *CancelBtn, *HelpBtn;

public slots:
    void StandardButtonClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void Translate();
    void ShowTextPart(const TFreeDrawMainObject &object);
    void ShowBoxPart(const TFreeDrawMainObject &object);
    void SelectColorMode(int mode);
    void ScrollChanged();
    void ShowPreview();
    std::string MemoText() const;

    int colorMode_ = 0;
    uint32_t frameColor_ = 0, fillColor_ = 0, gradientColor_ = 0;
    // What set-up showed: a field is taken back only when it differs.
    std::string leftText_, topText_, widthText_, heightText_, faceShown_, textShown_;
    int sizeShown_ = 0;
    // The buttons just under the font box, the dialog no higher than they need.
    void CompactBelowFontBox();
    // The free text's font as it came (its face and size kept when untouched).
    std::string freeFace_;
    int freeSize_ = 0, freeFontIndex_ = 0;
    uint32_t textColor_ = 0;
    bool settingUp_ = false;
};
