#pragma once
// The page picture and grip dialog: position (and for pictures size) in
// millimetres, the grip's size or the picture's zoom, the chord grip from
// the grip picker or the picture file. The caller sets it up from the
// object, shows it and, on OK, applies it to a copy it records as the undo
// step. Untouched fields, the zoom among them, stay the object's.
#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>

class QLabel;
class QLineEdit;
class QSpinBox;
class TC2_TextBttn;
class TC2_WOXGroupBox;
class TFreeDrawGuitarObject;
class TFreeDrawPictureObject;

class TGlobalSymbol2 : public QDialog {
    Q_OBJECT
public:
    explicit TGlobalSymbol2(QWidget *owner = nullptr);

    void SetupGrip(const TFreeDrawGuitarObject &grip, int32_t rememberedSize);
    void ApplyGrip(TFreeDrawGuitarObject &grip) const;
    void SetupPicture(const TFreeDrawPictureObject &picture, int32_t rememberedZoom);
    // Kind 3 and kind 6 alike; the caller stores the zoom setting of its kind.
    void ApplyPicture(TFreeDrawPictureObject &picture) const;
    const std::string &GripCode() const { return gripCode_; }
    std::string FileName() const;

    // Stands in for the picture file dialog (tests): true with the chosen path.
    static std::function<bool(std::string &path)> AskPictureFile;

    TC2_WOXGroupBox *GroupBox1, *ChordGroupBox, *PictureGroupBox;
    QLineEdit *LeftEdit, *TopEdit, *WidthEdit, *HeightEdit, *AkkordEdit;
    QLabel *WidthLabel, *HeightLabel, *Label1, *GitiImage, *PictureImage, *StaticText;
    QSpinBox *TextSizeSpin;
    TC2_TextBttn *ChordChangeButton, *LoadBttn, *OKBtn, *CancelBtn, *HelpBtn;

public slots:
    void ChordChangeButtonClick();
    void LoadBttnClick();

private:
    void ShowGrip();
    void ShowPicture(const std::string &file);
    // The file in StaticText, its start cut off when it is too long to show whole.
    void ShowFileName(const std::string &file);

    std::string gripCode_;
    std::string leftText_, topText_, widthText_, heightText_, nameShown_, codeShown_;
    std::string fileShown_, fileChosen_;
    int zoomShown_ = 0;
};
