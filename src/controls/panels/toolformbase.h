#pragma once
// The base of the program's floating tool palettes: a borderless window with
// a painted caption bar and close box, dragged by its caption area, a left
// panel that stacks collapsible tool boxes, and three events through which a
// palette reports to the window that owns it. Escape works as the close box.
#include <QDialog>

#include <cstdint>
#include <string>

class QWidget;
class TWOX_Canvas;

class TToolFormBaseDlg : public QDialog {
    Q_OBJECT
public:
    explicit TToolFormBaseDlg(QWidget *owner = nullptr);

    // Host of the tool boxes, below the caption bar.
    QWidget *LeftPanel = nullptr;
    // 0 or 1: the close box is drawn; 1: the palette can be dragged; other
    // values neither.
    uint8_t CaptionStyle = 1;
    // 1: the close box raises OnCloseToolDlg; 0: it ends the palette with result 1.
    uint8_t CloseFiresEvent = 1;
    uint32_t CaptionColor = 0x5F549A;   // $00BBGGRR

    const std::string &Caption() const { return caption_; }   // code page
    void SetCaption(const std::string &caption);

    bool Dragging() const { return dragging_; }
    bool CloseBoxHit() const { return closeBoxHit_; }
    // The close box's hit rectangle: x from width - 17 to width - 7, y from 4 to 15.
    bool InCloseBox(QPoint p) const;
    // The painted caption bar's height: the caption's line with a pixel above and below.
    int CaptionBarHeight() const;

    // Stacks the tool boxes of the left panel again; the palette takes their height.
    void MenuMoved();
    void Paint(TWOX_Canvas &canvas);

signals:
    void OnCloseToolDlg();
    // After every left-button release on the palette.
    void OnDeleteFocus();
    // Raised by derived palettes for their buttons.
    void OnBttnMessage(QObject *sender, int toolNum, int bttnNum);

protected:
    // Derived palettes call it after adding their tool boxes.
    void FormCreate();
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool CloseBoxShown() const { return CaptionStyle <= 1; }
    void Close();

    std::string caption_;
    bool dragging_ = false;
    bool closeBoxHit_ = false;
    QPoint dragOrigin_;
    QPoint lastScreenPoint_;
};
