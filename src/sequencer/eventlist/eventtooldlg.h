#pragma once
// The event list's floating palettes: the tool palette with one button per
// event type the list inserts, and the popup list of copy increments. GUI
// thread only.
#include "controls/panels/toolformbase.h"

#include <QDialog>

#include <array>
#include <cstdint>

class QListWidget;
class TC2_SpeedBttn;

// One button per insertable event type; a click reports the type's code
// (1 note ... 11 tempo) through OnBttnMessage. The program holds at most one.
class TEventToolDlg : public TToolFormBaseDlg {
    Q_OBJECT
public:
    static constexpr int ButtonCount = 11;
    explicit TEventToolDlg(QWidget *owner);
    ~TEventToolDlg() override;

    // The palette the program holds; null while none is open.
    static inline TEventToolDlg *Open = nullptr;

    void TranslateCaptions();
    // The size that holds the buttons.
    void FitToButtons();
    // Part buttons need one selected part; the style maker inserts only
    // notes, controllers and pitch bends.
    void EnableButtons(int selectedParts, bool styleMaker);
    TC2_SpeedBttn *Button(int code) const { return buttons_[size_t(code - 1)]; }
    // The list bound to the palette (the one that opened it last).
    QObject *Owner = nullptr;

private:
    std::array<TC2_SpeedBttn *, ButtonCount> buttons_{};
};

// The copy increment chosen from a list of note values and tick counts: a
// click, or Enter on the item chosen with the arrow keys, takes it and
// closes the popup with OK.
class TCopyInc : public QDialog {
    Q_OBJECT
public:
    static constexpr int ItemCount = 10;
    TCopyInc(QWidget *owner, int32_t ticksPerQuarter);

    void TranslateItems();
    // The item of the increment becomes the selected one (the 64th note
    // when no item has it).
    void SetValue(int32_t ticks);
    int32_t GetValue() const { return Increment; }
    // The ticks of an item at the song's resolution.
    int32_t ItemValue(int item) const;
    QListWidget *CopyIncBox = nullptr;
    int32_t Increment = 6;

    void CopyIncBoxClick(int item);

private:
    int32_t quarter_;
};
