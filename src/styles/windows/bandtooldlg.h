#pragma once
// The band tool window: eight buttons that set the section, repeat and coda
// marks of the selected band bar. The program holds one; it stays above the
// program's windows and acts on the band panel of the active song window.
// GUI thread only.
#include "controls/panels/toolformbase.h"

#include <array>
#include <cstdint>

class TC2_SpeedBttn;
class TTapeSong;

class TBandToolDlg : public TToolFormBaseDlg {
    Q_OBJECT
public:
    static constexpr int ButtonCount = 8;
    // Button codes, as OnBttnMessage reports them.
    enum : int {
        btIntro = 1,
        btSectionStart = 2,
        btRepeatBegin = 3,
        btRepeatEnd = 4,
        btFirstEnding = 5,
        btAlCoda = 6,
        btCoda = 7,
        btFine = 8,
    };

    explicit TBandToolDlg(QWidget *owner);

    void TranslateCaptions();
    TC2_SpeedBttn *Button(int code) const { return buttons_[size_t(code - 1)]; }
    // The marks of the band bar index of the song (-1 or a song without such
    // a bar: every button disabled); bar 0 alone offers the intro mark.
    void ShowMarks(const TTapeSong *song, int32_t barIndex);

    // The band panel the buttons act on (the active song window's); null: none.
    QObject *Target = nullptr;

private:
    std::array<TC2_SpeedBttn *, ButtonCount> buttons_{};
};
