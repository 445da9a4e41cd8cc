#pragma once
// The key page of the program options: a key for each hot-key function, in
// the working hot keys. "Assign" waits for a key: every key pressed in the
// dialog then goes to the page (Enter and Tab too); a key another function
// holds is refused in red, a free one is taken and the page stops waiting,
// with "Assign" ready to confirm it. Escape or the cancel button ends the
// waiting and keeps the function's key. Shift alone is no key.
#include "settings/options/optionspage.h"

#include <cstdint>
#include <string>

class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class TWOX_Canvas;
struct TControlColors;
struct TRect;

// A line of the key list: the key's name ("None" in red), the function's
// caption from a fixed column, a line along the row's bottom.
void DrawKeyLine(TWOX_Canvas &canvas, const TRect &rect, bool selected, const std::string &line,
                 const TControlColors &colours);

class TOption_KeySettings_Frame : public TOptionsPage {
    Q_OBJECT
public:
    TOption_KeySettings_Frame(QWidget *parent, TOptionsWork &work);
    ~TOption_KeySettings_Frame() override;

    void InitPage() override;
    void Retranslate() override;
    void LoadFromWork() override;

    // A key pressed while the page waits (a virtual-key code).
    void CaptureKey(uint16_t key);
    bool Waiting() const { return waiting_; }
    int CapturedKey() const { return captured_; }

    void KeyListBoxClick();
    void KeyListBoxDblClick();
    void SaveHotKeyBttnClick();
    void NoFuncBttnClick();
    void StandardButtonClick();

    // The list line of an entry: key name, ";" and caption.
    QString Line(int index) const;

    QGroupBox *GroupBox;
    QListWidget *KeyListBox;
    QLabel *TasteLabel, *BeschreibungLabel;
    QPushButton *SaveHotKeyBttn, *NoFuncBttn, *StandardButton;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // A page left while it waits stops waiting.
    void hideEvent(QHideEvent *event) override;

private:
    void FillList();
    void SetWaiting(bool waiting);
    void ShowEntry(int index, bool red);
    void SetLabelColour(QLabel *label, bool red);
    int Selected() const;

    bool waiting_ = false;
    int captured_ = -1;
};
