#pragma once
// The chord-grip picker: a root, a chord type and one of the grips the
// guitar or ukulele grip library holds for them, each grip drawn as a small
// diagram in a grid of five columns. Callers show it modally and read the
// grip's name and code after OK; both are empty when no library loaded or
// the chosen cell holds no grip, and an empty result changes nothing.
#include "notation/griplibrary.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QListWidget;
class TC2_TextBttn;
class TWOX_Canvas;
struct TRect;

// The guitar library's path is sidGripLibraryFile (foundation/settingsids.h).
enum TGripSetting : int32_t {
    sidUkuleleGripLibrary = 1447,   // empty: no ukulele library offered
    sidGripLibraryChoice = 1451,    // 1 the ukulele library, any other value the guitar library
};

class TGitiDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr uint32_t FormColour = 14212832;
    static constexpr uint32_t ListSelection = 12831952;
    static constexpr uint32_t CellLineColour = 9739680;
    static constexpr int GripColumns = 5;
    static constexpr int GripRowHeight = 88;

    explicit TGitiDlg(QWidget *owner = nullptr);
    ~TGitiDlg() override;

    // Shows the dialog modally (through RunModal when set); the modal result.
    int Execute();
    // Stands in for the modal loop wherever the picker is shown (tests).
    static std::function<int(TGitiDlg &)> RunModal;
    // The grip's name, a backslash and its code; empty without a grip.
    std::string GripText() const;

    // The selected grip's name and code (frame kind, fret byte, entries);
    // empty without a library or a grip.
    std::string GetGripName() const;
    std::string GetGripCode() const;
    // The grip selected for the chosen root and type; nullptr when none.
    const TGitiObject *SelectedGrip() const;
    // The grips of the chosen root and type; empty without a library.
    const TGripCell *ShownGrips() const;
    bool GripsLoaded() const { return loaded_; }
    // The library kind of each combo row: 0 guitar, 1 ukulele.
    const std::vector<int> &LibraryKinds() const { return kinds_; }

    // A grid cell as the grip list draws it.
    void PaintGripCell(TWOX_Canvas &canvas, int index, const TRect &rect, bool selected) const;

    QLabel *Grundton, *Akkordtyp, *Akkord, *actLibLabel;
    QListWidget *TonartBox, *FamilienBox, *AkkordBox;
    QComboBox *ActLibComboBox;
    TC2_TextBttn *OKBtn, *CancelBtn, *HelpBtn;

public slots:
    void TonartBoxClick();
    void FamilienBoxClick();
    void ActLibComboBoxChange(int row);
    void HelpBtnClick();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void BuildControls();
    void FormCreate();
    void LoadLibrary(int kind);
    void RebuildGripList(int wantedRow);
    std::string ChordTypeRow(int type) const;

    TGripGrid grips_;
    bool loaded_ = false;
    std::vector<int> kinds_;
};

// The picker shown modally: after OK the grip text (GripText), else empty.
std::string PickGuitarGrip(QWidget *owner);
// The grip code alone of the grip picked (as a chord's text carries it after "@"); empty when cancelled.
std::string PickGuitarGripCode(QWidget *owner);
