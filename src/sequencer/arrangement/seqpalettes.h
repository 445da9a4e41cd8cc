#pragma once
// The two floating palettes of the arrangement: the track palette
// (properties, export, import, copy, insert, delete, transpose) and the part
// palette (cut, transparent, split voices, accompaniment generator,
// harmonise, copy, insert, delete, transpose, rename and the name field).
// They hold no logic: each button reports its number through OnBttnMessage;
// the sequencer form enables the buttons and carries out the commands.
#include "controls/panels/toolformbase.h"
#include "editing/tape/arrangementedits.h"

#include <array>
#include <string>

class QLineEdit;
class TC2_SpeedBttn;
class TC2_TextBttn;
class TPart;

class TSeqTrackToolDlg : public TToolFormBaseDlg {
    Q_OBJECT
public:
    static constexpr uint32_t PaletteCaptionColour = 0x6E6D6A;
    explicit TSeqTrackToolDlg(QWidget *owner);
    void TranslateCaptions();
    // For track -1 (no used track selected) or a used track.
    void EnableTrackButtons(bool unusedTrackSelected, int track, bool trackClip);
    // Buttons by number (1..7).
    TC2_TextBttn *Button(int number) const { return buttons_[size_t(number - 1)]; }

private:
    std::array<TC2_TextBttn *, 7> buttons_{};
};

class TSeqPartToolDlg : public TToolFormBaseDlg {
    Q_OBJECT
public:
    explicit TSeqPartToolDlg(QWidget *owner);
    void TranslateCaptions();
    // The selection's count and its last part (the name shown), whether a part clip exists.
    void UpdatePartPalette(int selectedCount, const TPart *last, bool partClip);
    // Buttons by number (1, 3..11); number 2 is the transparent toggle.
    TC2_TextBttn *Button(int number) const { return buttons_[size_t(number - 1)]; }
    TC2_SpeedBttn *TransparentBttn = nullptr;
    QLineEdit *PTool_NameEdit = nullptr;

private:
    std::array<TC2_TextBttn *, 11> buttons_{};
};
