#pragma once
// The style player dialog: plays the song's keyboard style like an arranger
// keyboard. Sections, chords and the tempo go to the style player's thread
// as commands; what it played comes back as queued events, the display
// values it publishes are read every 250 ms. With Record down the notes it
// sent are kept for the song window to take over.
#include "styles/model/styleplayer.h"
#include "styles/model/stylevoices.h"

#include <QDialog>
#include <QTimer>

#include <array>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QListWidget;
class TC2_CheckBox;
class TC2_SpeedBttn;
class TInstrLib;
class TStyleSound;
class TScrollComponent;
class TTapeSong;
class TWOX_Canvas;

// The chord buttons: 12 roots by 9 chord columns, one focus stop. A click
// or Space on the focused cell presses it; the arrow keys move the focus.
class TStyleChordGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int Rows = 12;
    static constexpr int Columns = 9;

    explicit TStyleChordGrid(QWidget *parent = nullptr);
    static std::string Caption(int row, int column);
    QRect CellRect(int row, int column) const;
    // The cell shown down; -1 none.
    int DownCell() const { return down_; }
    void SetDownCell(int cell);
    int FocusCell() const { return focus_; }
    void Paint(TWOX_Canvas &canvas);
    QSize sizeHint() const override;

Q_SIGNALS:
    void CellPressed(int row, int column);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void Press(int cell);
    int down_ = -1;
    int focus_ = 0;
};

// A channel lamp: a framed rectangle in its colour.
class TStyleLamp : public QWidget {
    Q_OBJECT
public:
    explicit TStyleLamp(QWidget *parent = nullptr);
    uint32_t Colour() const { return colour_; }
    void SetColour(uint32_t colour);
    void Paint(TWOX_Canvas &canvas);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    uint32_t colour_ = 0xFFFFFF;
};

class TSTYPlayerDialog : public QDialog {
    Q_OBJECT
public:
    // Plays through the engine on the port (the current output device's).
    TSTYPlayerDialog(std::shared_ptr<TStyleSound> sound, int32_t port, QWidget *parent = nullptr);
    ~TSTYPlayerDialog() override;

    // The song as a style; false with the reason (UTF-8) when the song
    // cannot be written or read as one. Before it the buttons are disabled.
    bool LoadSong(const TTapeSong &song, const TInstrLib *library, std::string &why);

    // Record is down: the song window takes over the recorded notes on OK.
    bool Recording() const;
    const std::vector<TStyleRecordedEvent> &RecordedEvents() const { return recorded_; }
    const TStylePlayer *Player() const { return player_.get(); }
    bool IsPlaying() const { return playing_; }
    int StartTempo() const { return startTempo_; }
    // The lamp palette in counter order ($00BBGGRR).
    static const std::array<uint32_t, 16> &LampPalette();

public Q_SLOTS:
    void PlayBttnClick();
    void StopBttnClick();
    void RecordBttnClick();
    void ShowJumpBttnClick();
    void StyleSectionCommand(int command);
    void SetChord(int root, int kind);
    void DisplayTimerTimer();

protected:
    bool event(QEvent *event) override;
    void done(int result) override;

private:
    void BuildControls();
    void ChordCellPressed(int row, int column);
    void SectionButton(uint8_t code);
    void TempoMoved();
    void SendFlags();
    void ShowChannels();
    // The player has stopped: silence, buttons, the recorded lines shown.
    void Finished();
    // Ends the player thread for good (closing): what it posted is taken in.
    void EndPlayer();

    std::shared_ptr<TStyleSound> sound_;
    int32_t port_;
    class TRecordPoster;
    std::unique_ptr<TRecordPoster> poster_;
    std::unique_ptr<TStyleVoiceEngine> voices_;
    std::unique_ptr<TStylePlayer> player_;
    bool playing_ = false;
    int startTempo_ = 101;
    uint16_t division_ = 96;
    uint8_t lastCode_ = 255;
    uint8_t lastPart_ = 255;
    std::vector<std::string> recordList_;
    std::vector<TStyleRecordedEvent> recorded_;
    QTimer displayTimer_;
    qint64 playStartMs_ = 0;

    TC2_SpeedBttn *playBttn_ = nullptr;
    TC2_SpeedBttn *stopBttn_ = nullptr;
    TC2_SpeedBttn *closeBttn_ = nullptr;
    TC2_SpeedBttn *recordBttn_ = nullptr;
    TC2_SpeedBttn *showJumpBttn_ = nullptr;
    std::vector<TC2_SpeedBttn *> commandBttns_;   // Main A..D, then Break to trans+
    TScrollComponent *tempoScroll_ = nullptr;
    TStyleChordGrid *chordGrid_ = nullptr;
    QListWidget *showListBox_ = nullptr;
    std::array<TC2_CheckBox *, 8> chnChecks_{};
    std::array<TStyleLamp *, 16> shapes_{};
    std::array<TStyleLamp *, 8> outShapes_{};
    QLabel *absTimeLabel_ = nullptr;
    QLabel *barPosLabel_ = nullptr;
    QLabel *infosLabel_ = nullptr;
    QLabel *changePosLabel_ = nullptr;
    QLabel *barLengthLabel_ = nullptr;
    QLabel *actPartLabel_ = nullptr;
};
