#pragma once
// The tick-resolution dialog: the song's resolution and a radio button per
// offered resolution. OK with another resolution than the song's rescales
// every tick of the song (the song's undo store is cleared with it) and tells
// how many notes the rescaling lost.
#include <QDialog>

#include <array>
#include <cstdint>

class QLabel;
class TC2_WOXGroupBox;
class TC2_RadioBttn;
class TC2_TextBttn;
class TTapeSong;

class TChange_ppQ_Dlg : public QDialog {
    Q_OBJECT
public:
    static constexpr std::array<int32_t, 8> Resolutions{96, 192, 384, 480, 768, 960, 1536, 1920};

    explicit TChange_ppQ_Dlg(QWidget *owner = nullptr);

    // Shows the song's resolution and checks its button (none when it is not offered).
    void SetSong(const TTapeSong &song);
    // The checked resolution; 0 when none is checked.
    int32_t ChosenResolution() const;

    QLabel *FormatOut;
    QLabel *ppQLabel;
    TC2_WOXGroupBox *MainGroupBox;
    std::array<TC2_RadioBttn *, Resolutions.size()> Radios{};
    TC2_TextBttn *OkBtn;
    TC2_TextBttn *CancelBtn;
    TC2_TextBttn *HelpBtn;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void OkBtnClick();

    const TTapeSong *song_ = nullptr;
};
