#pragma once
// The notice of a silent synthesizer: one line at the foot of the main
// window, with a button to the MIDI output set-up, shown when the built-in
// synthesizer found no audio output (the outputs tried in detail). Play says
// so again while the song plays on it.
#include <QString>

#include <functional>
#include <string>

class QLabel;
class QMainWindow;
class QWidget;
class TC2_BitBttn;
class TProgramSession;

class TSoundNotice {
public:
    // openSetup: what the button opens (the MIDI output set-up); takenLetters:
    // the accelerator letters the window uses, which the button leaves.
    TSoundNotice(QMainWindow &window, TProgramSession &session, std::function<void()> openSetup,
                 std::function<QString()> takenLetters = {});

    // Shows the line for the outputs tried, built at its first call.
    void Show(const std::string &outputsTried);
    // The line's text for a song playing or not; nothing before it was shown.
    void SetText(bool playing);
    // Whether Play sends to a built-in synthesizer without sound.
    bool PlaysWithoutSound() const;

    QWidget *Widget() const { return notice_; }
    // Its text, cut to the line's width with an ellipsis; whole in its tool tip.
    QLabel *Text() const { return text_; }
    TC2_BitBttn *Button() const { return button_; }

private:
    QMainWindow &window_;
    TProgramSession &session_;
    std::function<void()> openSetup_;
    std::function<QString()> takenLetters_;
    QWidget *notice_ = nullptr;
    QLabel *text_ = nullptr;
    TC2_BitBttn *button_ = nullptr;
    std::string outputsTried_;
};
