#pragma once
// What the pages of the output device editor share: the device being edited,
// the library it belongs to, and the families each page
// edits. Every change goes straight into the device's objects; the editor's
// caller keeps or drops the device as a whole. GUI thread only.
#include <QRect>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

class QLabel;
class TInstrFamily;
class TInstrLib;
class TOutDevice;
class TScrollComponent;

struct TDeviceEditorState {
    TOutDevice *EditDevice = nullptr;
    TInstrLib *Library = nullptr;
    // The first controller, system exclusive and combined-controller family
    // of the device; null when it has none.
    TInstrFamily *CtrlFamily = nullptr;
    TInstrFamily *SysexFamily = nullptr;
    TInstrFamily *CombiFamily = nullptr;
    // The selected melodic family and drum set; null when none.
    TInstrFamily *CurFamily = nullptr;
    TInstrFamily *CurDrumSet = nullptr;
    // The device's families by type, in the order the pages show them; the
    // device's own family order is rebuilt from these on OK.
    std::vector<TInstrFamily *> MelodicFamilies, DrumSets, CtrlFamilies, SysexFamilies, CombiFamilies;
    // Set: the next instrument or drum-sound selection sounds nothing.
    bool NoAudition = false;
    bool Changed = false;                 // the editor's own flag
    // Sets Changed; the caller marks the library changed when OK keeps a
    // changed device (Cancel leaves the library's flag as it was).
    std::function<void()> MarkChanged;
};

class TDeviceEditorPage : public QWidget {
    Q_OBJECT
public:
    TDeviceEditorPage(QWidget *parent, TDeviceEditorState &state) : QWidget(parent), State(state) {}

    // Texts, once, at creation.
    virtual void InitPage() = 0;
    // The device into the controls when the editor is shown.
    virtual void ShowDevice() = 0;
    // The page became the active one.
    virtual void PageShown() {}
    // Before OK and before the device is saved: a field still being edited
    // (a name not yet left) is stored as leaving it would store it.
    virtual void FinishEdits() {}

protected:
    TDeviceEditorState &State;
};

// A number field of a device page: low..high, empty shown for no value.
TScrollComponent *DevicePageNumberField(QWidget *parent, const char *name, QRect place, int32_t low, int32_t high);
// A label of a device page at its place, its text set later.
QLabel *DevicePageLabel(QWidget *parent, QRect place);
