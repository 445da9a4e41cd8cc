#pragma once
// The track dialog: one track's name, instrument (device, family and
// instrument names), header volume, MIDI channel and key type (clef). Set up
// from a track header, shown modally; on OK the caller records the track and
// the dialog writes the settings back (Apply). Nothing changes the track
// before Apply, so Cancel leaves it as it was.
#include <QDialog>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

class QLabel;
class QLineEdit;
class TC2_SpeedBttn;
class TC2_TextBttn;
class TC2_WOXGroupBox;
class TInstrDef;
class TInstrLib;
class TMIDIChannel;
class TScrollComponent;
class TTrackHeader;

// The name of a key type (0..15): its clef or staff kind, as the user reads it.
std::string KeyTypeName(uint8_t keyType);

class TTrackDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr uint32_t TrackDialogColour = 0xE0DED8;
    static constexpr uint32_t TrackGroupBorder = 0xA09D94;

    TTrackDialog(QWidget *owner, const TInstrLib *library);
    ~TTrackDialog() override;

    void Setup(const TTrackHeader &track, int trackNr);
    // The channel adjusted to the edited instrument; the allowed channels enabled.
    void UpdateChannelChoice();
    void Apply(TTrackHeader &track) const;

    // The instrument picker: given the names, the track name and number and
    // the channel, fills the chosen names and the chosen family's kind (1
    // melodic, 2 drums); false when cancelled or nothing was chosen. Without
    // it the change-instrument button is disabled.
    std::function<bool(TInstrDef &names, int &familyKind, const std::string &trackName, int trackNr, int channel)>
        PickInstrument;
    void ChangeInstrument();
    // A key-type button (1..16) was checked; 12..16 are refused with a message.
    void KeyTypeChecked(int button);
    int CheckedKeyButton() const;

    QLineEdit *TrackNameEdit;
    QLabel *TrackNumPanel;
    QLabel *InstrumentPanel, *FamilyPanel, *OutDevicePanel;
    TC2_TextBttn *BitBtn1;
    TScrollComponent *VolScroller;
    std::array<TC2_SpeedBttn *, 16> KeyButtons{};
    TMIDIChannel *Channels;
    TC2_TextBttn *OKBtn, *CancelBtn, *HelpBtn;
    // What the dialog edits.
    std::string DeviceName, FamilyName, InstrName;
    int Kind = 0;   // 1 melodic instrument found, 2 drum family, 0 not resolved
    bool NameUntouched = true;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void ShowNames();
    void CheckKeyButton(int button);
    const TInstrLib *library_;
    int trackNr_ = 0;
    int keyButton_ = 1;
    uint8_t trackKeyType_ = 0;
};
