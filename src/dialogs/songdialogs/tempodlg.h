#pragma once
// The tempo window: a floating tool window on top of the others with a tempo
// slider (30 to 240 beats per minute), the metronome box and a close button.
// The main window shows it beside its tempo button; the style maker shows it
// modally (modal use: the close button ends it with OK).
#include "controls/panels/toolformbase.h"

#include <cstdint>

class TC2_CheckBox;
class TC2_TextBttn;
class TScrollComponent;

class TTempoDlg : public TToolFormBaseDlg {
    Q_OBJECT
public:
    static constexpr int32_t MinTempo = 30;
    static constexpr int32_t MaxTempo = 240;

    explicit TTempoDlg(QWidget *owner = nullptr);

    // Slider at 120, colours, captions and size; not for modal use.
    void Setup();
    int32_t GetTempo() const;
    void SetTempo(int32_t tempo);
    void SetMetronome(bool on);
    bool Metronome() const;
    bool ModalUse = false;

    TScrollComponent *TempoScroller = nullptr;
    TC2_CheckBox *MetronomCheck = nullptr;
    TC2_TextBttn *CloseBttn = nullptr;

signals:
    // The slider was released at a tempo (the tempo is to be set).
    void TempoChosen(int32_t tempo);
    void MetronomeChanged(bool on);

private:
    void CloseBttnClick();
};
