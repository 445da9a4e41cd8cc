#pragma once
// The output device editor: one device of the instrument library, page by
// page (settings, instruments, drum sets, controllers, system exclusive
// definitions), beside a column of tabs. Every control changes the device it
// is given at once; the caller keeps the device after OK and drops it after
// Cancel. The device can be saved to a device file at any time.
#include "dialogs/devices/deviceeditorpage.h"
#include "dialogs/midisetup/midisetupforms.h"

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QStackedWidget;
class TC2_TextBttn;
class TC2_WOXTabControl;
class TDevDrumPage;
class TDevInstrPage;
class TDevSettingsPage;
class TInsNameDlg;
class TInstrument;

class T_MIDIOutDlg : public QDialog {
    Q_OBJECT
public:
    enum : int { PageSettings = 0, PageInstruments, PageDrums, PageControllers, PageSysex, PageCombi, PageCount };

    // The device must live as long as the window; the library is the one it
    // belongs to. State.Changed tells the caller whether anything changed.
    T_MIDIOutDlg(TOutDevice &device, TInstrLib &library, std::vector<midisetup::TPortRow> ports,
                 QWidget *owner = nullptr);
    ~T_MIDIOutDlg() override;

    // Opens a port at once besides the library's (the settings page's new
    // port, so that test notes reach it); set by the caller.
    std::function<void(int32_t port)> OpenPort;
    // Stand-ins for the modal loops and the save dialog (tests); null: the real ones.
    static std::function<int(TInsNameDlg &)> RunNameDialog;
    static std::function<bool(std::string &fileName, int32_t &filterIndex)> ChooseDeviceFile;

    int ActivePage() const;
    void SetActivePage(int page);
    // Whether the name field of the settings page was typed in.
    bool NameModified() const;

    TDeviceEditorState State;
    TC2_WOXTabControl *OutPages;
    QStackedWidget *Pages;
    TDevSettingsPage *SettingsPage;
    TDevInstrPage *InstrumentPage;
    TDevDrumPage *DrumPage;
    // The controller, system exclusive and combined-controller pages; null while not built.
    TDeviceEditorPage *OtherPages[3] = {};
    TC2_TextBttn *SaveDevice, *OKBtn, *CancelBtn, *HelpBtn;

public slots:
    void OKBtnClick();
    void FitToScreen();
    void SaveDeviceClick();
    void HelpBtnClick();
    void OutPagesChange();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void done(int result) override;

private:
    void SortFamilies();
    void FinishEdits();
    void StoreFamilies();
    std::vector<TDeviceEditorPage *> AllPages() const;

    bool shown_ = false;
};

// The pages of dev2's kinds: the controller (3), system exclusive (4) and
// combined-controller (5) page, or null while none is built.
TDeviceEditorPage *CreateOtherDevicePage(int index, QWidget *parent, TDeviceEditorState &state);

namespace deviceeditor {

// Shows the name entry dialog through the stand-in when one is set.
int RunNameDialog(TInsNameDlg &dialog);
// The message of the id in the window's box (caption 12150, OK).
void ShowRefusal(QWidget *owner, int32_t textId);
// The delete question of text 7788 around the name; true on OK.
bool ConfirmDelete(QWidget *owner, const std::string &name);
// The bank fields the device's "Bank Select" controller calls for: MSB and
// LSB fields, and the single field.
struct TBankFields {
    bool Msb = true, Lsb = true, Long = false;
};
TBankFields BankFieldsOf(const TOutDevice &device);
// Number bases of the device's options: program numbers and bank numbers.
int ProgramBase(const TOutDevice &device);   // TNumberBase; -1: left as it is
int BankBase(const TOutDevice &device);
// The instrument selected on the channel and a test note of the length;
// nothing without a channel (255: an empty channel mask).
void PlayTest(TDeviceEditorState &state, TInstrFamily *family, TInstrument *instrument, uint8_t channel,
              uint8_t key, uint16_t durationMs);
// The same unless State.NoAudition is set; clears it.
void Audition(TDeviceEditorState &state, TInstrFamily *family, TInstrument *instrument, uint8_t channel,
              uint8_t key, uint16_t durationMs);
void SelectOnly(TDeviceEditorState &state, TInstrFamily *family, TInstrument *instrument, uint8_t channel);

} // namespace deviceeditor
