#pragma once
// The device chooser for saving a system exclusive message: the name of the
// message and the output device of the instrument library in whose
// definitions it is saved. Each row shows the device's picture, its name, a
// picture of its port's kind and the port's name. The chooser changes nothing
// in the library: after OK the caller reads ChosenDevice and the name.
//
// OK stays disabled while no listed device is chosen; it refuses an empty
// name, a device without a system exclusive family and a name that device
// already holds, each with a message, and the dialog stays open.
#include <QAbstractScrollArea>
#include <QDialog>

#include <cstdint>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class TC2_TextBttn;
class TC2_WOXPanel;
class TInstrLib;
class TOutDevice;
class TWOX_Canvas;
struct TPortList;

class TDeviceWahl;

// The owner-drawn device rows, 70 pixels each.
class TDeviceListBox : public QAbstractScrollArea {
    Q_OBJECT
public:
    TDeviceListBox(TDeviceWahl &form, QWidget *parent);

    int RowHeight() const;
    int CurrentRow() const { return current_; }
    void SetCurrentRow(int row);   // -1 none; no event
    // One row at the top of the canvas's area of the given width.
    void PaintRow(TWOX_Canvas &canvas, int row, int top, int width);

signals:
    void RowClicked(int row);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void UpdateScrollRange();
    void PickRow(int row);

    TDeviceWahl &form_;
    int current_ = -1;
};

class TDeviceWahl : public QDialog {
    Q_OBJECT
public:
    // The rows are the library's output devices (types 0 to 2); the ports name
    // each device's port and tell its kind.
    TDeviceWahl(const TInstrLib &library, const TPortList &ports, QWidget *owner = nullptr);
    ~TDeviceWahl() override;

    // Set by the caller before showing (the preselection) and by a row picked.
    TOutDevice *ChosenDevice = nullptr;
    // The library's device-list index of each row.
    std::vector<int> RowDevice;
    std::string PortLabel;

    TOutDevice *DeviceOfRow(int row) const;
    // 0 an external MIDI port, 1 any other kind of output.
    int PortPicture(const TOutDevice &device) const;
    std::string PortName(const TOutDevice &device) const;
    std::string SysexName() const;

    QLabel *LabelSysexname;
    QLineEdit *Sysexname;
    QLabel *Label2;
    TDeviceListBox *DeviceListBox;
    TC2_WOXPanel *C2_WOXPanel1;
    TC2_TextBttn *OKBtn;
    TC2_TextBttn *CancelBtn;
    TC2_TextBttn *HelpBtn;

public slots:
    void OKBtnClick();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void DeviceListBoxClick(int row);
    void UpdateOk();

    const TInstrLib &library_;
    const TPortList &ports_;
};

// The two port pictures, 40 x 35, drawn at (x, y).
void DrawPortPicture(TWOX_Canvas &canvas, int picture, int x, int y);
