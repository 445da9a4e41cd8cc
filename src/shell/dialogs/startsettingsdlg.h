#pragma once
// The first-start page: the language, the MIDI output port (tried on a small
// piano), the view songs open in, and whether the chord root B is written B
// or H. Next stores the view and the chord letter; every way of closing
// applies the chosen port.
#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QListWidget;
class QRadioButton;
class TC2_TextBttn;
class TC2_WOXGroupBox;
class TInstrLib;
class TTestPiano;

// Makes the first non-input device on the port the library's "General Midi"
// device (the former one takes its name) and the current output device.
// False when no device uses the port.
bool ApplyPortToLibrary(TInstrLib &library, const std::string &portName);

class TStartSettingsDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int MaxPorts = 32;

    explicit TStartSettingsDlg(QWidget *owner = nullptr);
    ~TStartSettingsDlg() override;

    int PortCount() const { return int(portNames_.size()); }
    int ChosenPort() const { return chosen_; }
    bool PortChosen() const { return chosen_ >= 0; }
    const std::string &ChosenPortName() const;
    // The chosen port applied to the library; false without a port.
    bool ApplyChosenPort(bool flag, TInstrLib &library) const;
    // Port numbers of the engine, by the rows of the list.
    const std::vector<int32_t> &PortNumbers() const { return portNumbers_; }

    void Fill();
    void Button2Click();
    void NextBtnClick();
    void PianoDown(int x);
    void PianoMove(int x);
    void PianoUp();
    int LastTestNote() const { return lastNote_; }
    bool NoteHeld() const { return noteHeld_; }

    // After a language change: the main window translates its menus.
    std::function<void()> LanguageChanged;

    TC2_WOXGroupBox *GroupBox4, *GroupBox6, *GroupBox5, *GroupBox7, *GroupBox3;
    QListWidget *SprachListe, *PortBox;
    TC2_TextBttn *Button2, *FirstHelp, *NextBtn;
    QLabel *Label1;
    TTestPiano *TestPiano1;
    QRadioButton *RadioButton1, *RadioButton2, *RadioButton3, *RadioButton4;
    QCheckBox *CheckBox1;

public slots:
    // Every way of closing ends with OK; a test note still sounding is ended.
    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void TranslateTexts();
    void Send(uint8_t note, uint8_t velocity);

    std::vector<std::string> portNames_;
    std::vector<int32_t> portNumbers_;
    int chosen_ = -1;
    int lastNote_ = 60;
    bool noteHeld_ = false;
    bool filled_ = false;
};
