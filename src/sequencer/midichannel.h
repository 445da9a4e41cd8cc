#pragma once
// The MIDI channel chooser: 16 channel buttons "1" to "16" in two rows, one
// of them down. As a popup at the pointer it closes with OK as soon as a
// channel is clicked (or with Escape); embedded in another form a click
// raises OnChange. Channels count from 0 here and show from 1.
#include <QDialog>

#include <array>
#include <cstdint>

class TC2_SpeedBttn;

class TMIDIChannel : public QDialog {
    Q_OBJECT
public:
    static constexpr uint32_t ChannelFormColour = 0xE0DED8;
    // popup: modal use, a click ends it with OK; otherwise embedded in the parent.
    TMIDIChannel(QWidget *owner, bool popup);

    // The highest channel whose button is down; 0 when none or only the first is.
    int GetChannel() const;
    // Presses the button of channel 0..15; other values change nothing.
    void SetChannel(int channel);
    // Button n (1..16) enabled when bit n - 1 of the mask is set.
    void EnableChannels(uint16_t mask);
    void SetFlat(bool flat);
    TC2_SpeedBttn *Button(int channel) const { return buttons_[size_t(channel)]; }
    // Places the popup at a screen point as the column and the mixer do: left at
    // x, top 20 above y.
    void PlaceAtPointer(QPoint screenPoint);
    // Lays the buttons out for the font: 18 pixels square, larger where "16" needs it.
    void FitToFont();

signals:
    void OnChange();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool popup_;
    std::array<TC2_SpeedBttn *, 16> buttons_{};
};
