#pragma once
// What the MIDI set-up dialogs share: their colours, the ports as the caller
// lists them, and the line that says there is no ALSA sequencer.
#include <QIcon>
#include <QLabel>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QWidget;
class TC2_TextBttn;
class TLEDComponent;
class TC2_SpeedBttn;
class TC2_WOXGroupBox;
class TInstrLib;
class TThruInstr;

namespace midisetup {

constexpr uint32_t FormColour = 14212832;
constexpr uint32_t BorderColour = 9739680;
constexpr uint32_t SelectedRowColour = 10526880;

// One MIDI port as a dialog lists it: its number in the engine's table.
struct TPortRow {
    int32_t Port = 0;
    std::string Name;   // code-page text
    bool Hardware = false;
    bool Present = true;   // false: known by name only, not on this system now
};

// The activity lamp: lit to 100 when MIDI arrives, lowered by 10 a timer tick.
class TActivityLamp {
public:
    explicit TActivityLamp(QWidget *parent);
    void Flash();
    void Decay();
    int32_t Value() const { return value_; }
    TLEDComponent *Led;

private:
    void Show();
    int32_t value_ = 0;
};

// Sixteen channel buttons Ch1 ... Ch16 in a group box, one down at a time.
class TChannelButtons {
public:
    TChannelButtons(QWidget *parent, int32_t caption);
    // Buttons of channels whose bit is clear are disabled, the others enabled.
    void Enable(uint16_t mask);
    // Presses the channel's button; none for a channel above 15.
    void Press(int channel);
    // The channel of the button down, -1 for none.
    int Pressed() const;
    TC2_WOXGroupBox *Box;
    TC2_SpeedBttn *Buttons[16];
};

// Keeps the program's thru instrument as it was when made and gives it back
// (and to the engine) when destroyed: a picker moves it while it sounds.
class TThruKeeper {
public:
    explicit TThruKeeper(const TInstrLib *library);
    ~TThruKeeper();
    TThruKeeper(const TThruKeeper &) = delete;
    TThruKeeper &operator=(const TThruKeeper &) = delete;

private:
    const TInstrLib *library_;
    std::unique_ptr<TThruInstr> kept_;
};

// Saves the library through save (the program's one library form). A write
// that fails says why in a message and leaves file and library as they were;
// false then.
bool SaveLibraryReporting(QWidget *owner, const std::function<void()> &save);
// The save dialog for the library, starting in the folder of the last file
// chosen (the data folder when none); on a file chosen: ".lbr" added unless
// the name has it, the library's LibName and setting 7000 become it and the
// library is saved. True when it was saved.
bool SaveLibraryAs(QWidget *owner, TInstrLib &library, const std::function<void()> &save);

// A small keyboard's notes on a port, channel 1, without patch changes: a key
// pressed ends the one before; a release ends the last one.
class TTestKeys {
public:
    void Press(int32_t port, uint8_t key);
    void Release();
    uint8_t LastKey = 60;

private:
    int32_t port_ = -1;
    bool held_ = false;
};

// A library dialog's title: its caption and the library's file name, the
// folder left out (the whole path is the window's file path).
void ShowLibraryTitle(QWidget &dialog, const std::string &caption, const std::string &libraryPath);
// The dialog's window colour and fixed size.
void SetUpForm(QWidget &form, int width, int height);
// A group box of the set-up forms at its place, with their border and the caption of the id.
TC2_WOXGroupBox *GroupBox(QWidget *parent, int32_t caption, QRect place);
// The line at the form's bottom left saying the built-in synthesizer plays
// for want of a sequencer; hidden unless noSequencer.
QLabel *NoSequencerLine(QWidget &form, bool noSequencer, int top);
// The three buttons at the usual places, translated.
void PlaceButtons(TC2_TextBttn *ok, TC2_TextBttn *cancel, TC2_TextBttn *help);
// The picture of a port: a socket for hardware, a chip for any other.
QIcon PortIcon(bool hardware);
// The ports in a combo box with the port pictures, absent ones greyed.
void FillPortCombo(QComboBox &combo, const std::vector<TPortRow> &ports, bool output);
// The row of the port whose name is the given one, else -1 (also when that
// port is absent now: the name stays, no row is chosen).
int RowOfName(const std::vector<TPortRow> &ports, const std::string &name);

} // namespace midisetup
