#pragma once
// The single-event dialog: one page for each kind of event (note, program
// change, pitch bend, text or chord, tempo, meta event, controller, key,
// system exclusive message, pressure) in a page stack without tabs, under a
// position given as bar, beat and tick within a range. The caller prepares
// one page (a Setup operation), shows it modally and on OK reads the values
// (the matching Get operation) and applies them with undo; the dialog
// changes no song data. Saving a system exclusive message adds it to a
// device of the instrument library.
//
// OK keeps the dialog open, with a message and the faulty field selected,
// when a position or length is no number, the text page's hex view is no
// hex text, or a typed system exclusive message is no valid one.
#include <QDialog>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QStackedWidget;
class TALScrollBar;
class TC2_TextBttn;
class TController;
class THexForm;
class TInstrFamily;
class TInstrument;
class TMetaStrCounter;
class TMidiMsg;
class TOutDevice;
class TScrollComponent;
class TSysex;
class TSysexCounter;
class TSysexMsg;
class TTaktArtListe;
class TTapeSong;
class TTuneGroup;
struct TPortList;

class TEventDlg : public QDialog {
    Q_OBJECT
public:
    enum TEventPage : int {
        pgNote, pgProgramChange, pgPitchBend, pgTextChord, pgTempo, pgMetaEvent, pgController, pgKey, pgSysex,
        pgPressure, PageCount
    };

    // What the instrument picker answers: a device, a family and an entry.
    struct TPickedInstrument {
        TOutDevice *Device = nullptr;
        TInstrFamily *Family = nullptr;
        TInstrument *Entry = nullptr;
    };
    // Stand in for the instrument picker of the program-change page and the
    // chord-grip picker of the chord page (tests); unset, the pickers open.
    // False when the user took nothing.
    static inline std::function<bool(TEventDlg &dialog, TPickedInstrument &picked)> PickInstrument;
    static inline std::function<bool(TEventDlg &dialog, std::string &gripCode)> PickGrip;
    // The MIDI ports the device chooser names; none when not installed.
    static inline std::function<TPortList()> ChooserPorts;

    explicit TEventDlg(QWidget *owner = nullptr);
    ~TEventDlg() override;

    // ---- setting up a page; ticks are absolute ----
    void SetupNote(const TTaktArtListe &map, int32_t minTick, int32_t maxTick, int32_t tick, int32_t length,
                   int32_t key, int32_t velocity, int32_t releaseVelocity);
    void SetupMarker(const TTaktArtListe &map, int32_t minTick, int32_t maxTick, int32_t tick, const std::string &text);
    // A chord shows its name, the grip code after "@" is kept apart
    // (GripCode) and drawn; a lyric or karaoke text shows as it is.
    void SetupChord(const TTaktArtListe &map, int32_t minTick, int32_t maxTick, int32_t tick, const std::string &text);
    void SetupLyric(const TTaktArtListe &map, int32_t minTick, int32_t maxTick, int32_t tick, const std::string &text);
    // Only the bar of the position can be edited (tick -1 is 0); the staff
    // display and the key scroll bar show the key.
    void SetupKeySignature(const TTaktArtListe &map, int32_t minTick, int32_t maxTick, int32_t tick, uint8_t key);
    void SetupPitchBend(const TTaktArtListe &map, int32_t minTick, int32_t maxTick, int32_t tick, int32_t value);
    void SetupTempo(const TTaktArtListe &map, int32_t minTick, int32_t maxTick, int32_t tick, int32_t tempo);
    // Status 160: key and value; any other: the value only.
    void SetupPressure(const TTaktArtListe &map, int32_t minTick, int32_t maxTick, int32_t tick, uint8_t status,
                       int32_t data1, int32_t data2);
    // The program and banks resolved against the track's device; track -1 is
    // the current output device.
    void SetupProgramChange(const TTaktArtListe &map, int32_t minTick, int32_t maxTick, int32_t tick,
                            const TTapeSong *song, int32_t track, const std::string &deviceName, int32_t program,
                            const TMidiMsg *bankMsb, const TMidiMsg *bankLsb);
    // The controllers of the track's device, the given one selected; locked
    // when an existing event is edited.
    void SetupController(const TTaktArtListe &map, int32_t minTick, int32_t maxTick, int32_t tick,
                         const TTapeSong *song, int32_t track, bool locked, int32_t number, int32_t value);
    // An existing single controller event of a 14-bit, RPN or NRPN definition:
    // one scroller of 0..127 for that one controller.
    void AdjustControllerScrollers();
    // A null message is a new one (F0 F7).
    void SetupSysex(const TTaktArtListe &map, int32_t minTick, int32_t maxTick, const TTapeSong *song, int32_t track,
                    int32_t tick, const TSysexMsg *message);
    // The entry's tick is relative to the offset.
    void SetupMetaEvent(const TTaktArtListe &map, int32_t offset, int32_t maxTick, const TTapeSong *song,
                        const TMetaStrCounter &entry);
    void SelectMetaType(const TMetaStrCounter &entry);

    // ---- the results ----
    // The position of the three edits; a field that is no number 0..65535 throws.
    int32_t GetEventTick();
    void GetNoteValues(int32_t &tick, int32_t &length, int32_t &key, int32_t &velocity, int32_t &releaseVelocity);
    // The tick and the edit's text; a chord with "@" and its grip code when it has one.
    void GetText(int32_t &tick, std::string &text);
    void GetChord(int32_t &tick, std::string &text);
    // A new marker entry (meta type 6) at the tick with the edit's text.
    std::unique_ptr<TMetaStrCounter> GetMarker();
    uint8_t GetKeySignature() const;
    void GetPitchBend(int32_t &tick, int32_t &value);
    void GetTempo(int32_t &tick, int32_t &tempo);
    void GetPressure(int32_t &tick, int32_t &first, int32_t &second);
    // secondNumber -1: one controller only.
    void GetController(int32_t &tick, int32_t &number, int32_t &value, int32_t &secondNumber, int32_t &secondValue);
    void GetProgramChange(int32_t &tick, int32_t &program, int32_t &bank, uint8_t &bankMode);
    // The message made to end with F7, at the tick.
    std::unique_ptr<TSysexCounter> GetSysex();
    std::unique_ptr<TMetaStrCounter> GetMetaEvent();
    uint8_t GetMetaType() const { return ChosenMetaType; }

    // The position shown as bar, beat and tick, and in ticks.
    void ShowPosition(int32_t tick);
    // The edits read back, limited to the range, and shown again.
    void ApplyPositionEdits();
    int CurrentPage() const;

    // ---- handlers, for the keys and tests ----
    // OK: the checks of the page shown; closes with 1 when they pass.
    void EventOkClick();
    // The text page's hex view checked and, when it holds hex text, made the
    // edit's text. False (with the message shown, the faulty group selected) otherwise.
    bool HexMemoExit();
    void CtrlListBoxClick(int row);
    void MetaListBoxClick(int row);
    void MetaListBoxDblClick(int row);
    void SysexListBoxDblClick(int row);
    void SysexSaveBtnClick();
    void PrgChnBttnClick();
    // The picker's answer taken into the page.
    void TakePickedInstrument(const TPickedInstrument &picked);
    void ChordChangeButtonClick();
    void ChordDeleteButtonClick();

    int32_t MinTick = 0;
    int32_t MaxTick = 0;
    int32_t EventTick = 0;
    const TTapeSong *Song = nullptr;
    int32_t TrackNr = -1;
    std::string GripCode;
    int32_t Program = 0;
    int32_t Bank = 0;
    uint8_t BankMode = 3;
    TController *CtrlDef = nullptr;
    uint8_t MetaType = 0;
    uint8_t ChosenMetaType = 0;

    QLabel *BarLabel;
    QLabel *TickLabel;
    QLabel *PositionLabel;
    QLineEdit *BarEditTop;
    QLineEdit *BeatEditTop;
    QLineEdit *TickerEditTop;
    QStackedWidget *Pages;
    QWidget *Sheets[PageCount];
    // Note page.
    QLabel *LengthLabel, *KeyLabel, *VelocityLabel, *ReleaseLabel;
    QLineEdit *LengthEdit;
    TScrollComponent *KeyScroller, *VelocityScroller, *ReleaseScroller;
    // Program-change page.
    QLabel *DeviceLabel, *InstrLabel;
    QLineEdit *DeviceEdit, *InstrEdit;
    TC2_TextBttn *PrgChnBttn;
    // Pitch-bend and tempo pages.
    QLabel *PitchBendLabel, *TempoLabel;
    TScrollComponent *PitchBendScroller, *TempoScroller;
    // Text page.
    QLabel *TextLabel;
    QLineEdit *EditTextChord;
    QLineEdit *HexMemo;
    QLabel *HexLabel;
    TC2_TextBttn *InsertMemoBtn;
    QLabel *GripImage;
    TC2_TextBttn *ChordChangeButton, *ChordDeleteButton;
    // Meta-event page.
    QLabel *MetaTypeLabel, *MetaTextLabel;
    QListWidget *MetaListBox;
    // Controller page.
    QListWidget *CtrlListBox;
    QLabel *CtrlNameLabel, *MsbLabel, *LsbLabel;
    TScrollComponent *MsbScroller, *LsbScroller;
    // Key page.
    TTuneGroup *KeyDisplay;
    TALScrollBar *TonartScrollBar;
    // System exclusive page.
    QLabel *SysexLabel;
    QListWidget *SysexListBox;
    TC2_TextBttn *SysexSaveBtn;
    // Pressure page.
    QLabel *PressTypeLabel, *Press1Label, *Press2Label;
    TScrollComponent *Press1Scroller, *Press2Scroller;
    // The embedded hex editor of the system exclusive and meta-event pages.
    THexForm *HexEditor = nullptr;
    TC2_TextBttn *EventOk;
    TC2_TextBttn *EventCancel;
    TC2_TextBttn *EventHelp;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildPages();
    void TranslateCaptions();
    void ShowPage(int page, int32_t caption, const char *helpTopic);
    void StorePosition(const TTaktArtListe &map, int32_t minTick, int32_t maxTick, int32_t tick);
    void ShowTextPage(bool gripPanel, bool hexView);
    void DrawGrip();
    THexForm &HexEditorOn(QWidget *page, int x, int y);
    // The device the pages consult: the track's, or the current output device for track -1.
    TOutDevice *PageDevice() const;
    void ShowControllerType(const TController *def, int32_t value);
    bool CheckFields();
    bool CheckSysexBytes();
    void Refuse(int32_t textId, const std::string &detail, QWidget *field);

    std::string helpTopic_;
    const TTaktArtListe *map_ = nullptr;
    int32_t ctrlNumber_ = 0;       // the controller number given to SetupController
    bool singleController_ = false;
    bool refusing_ = false;   // a refusal's message is shown: the fields stay as typed
    std::vector<TController *> ctrlRows_;
    std::vector<const TSysex *> sysexRows_;
    std::vector<uint8_t> loadedSysex_;   // the message as loaded: it passes OK unchecked
};
