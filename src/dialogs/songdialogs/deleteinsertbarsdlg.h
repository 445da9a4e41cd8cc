#pragma once
// The insert and delete bars dialog: the one modal dialog through which the
// song window asks for the range and options of its bar commands (bars and
// beats inserted and deleted, the time signature changed, bars copied, cut
// and pasted), for the whole song, a part, one or several score tracks. The
// caller sets it up with a mode (1 to 25) and the song's position or range,
// shows it and after OK reads the range; OK writes the chosen options to the
// settings. The dialog changes no song data.
//
// The count field takes a whole number from 1 up to what the song can hold;
// anything else (a decimal, 0, a sign, too large a number) keeps OK disabled
// and says why in the information line.
#include <QDialog>

#include <cstdint>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class TC2_BitBttn;
class TC2_CheckBox;
class TC2_ComboBox;
class TC2_RadioBttn;
class TC2_WOXGroupBox;
class TPart;
class TTapeSong;

// The settings the dialog reads and writes.
enum TBarsDialogSetting : int32_t {
    sidScoreCopyNotes = 7100,        // 7100..7106 several score tracks, 7140..7146 one
    sidScoreCopyLyricChoice = 7104,
    sidScoreCopyGlobal = 7105,
    sidScoreCopyFreeTexts = 7106,
    sidSongCopyParts = 7110,         // 7110 parts, 7111 karaoke, 7112 chords, 7113 metas, 7115 tempo, 7116 keys
    sidSongCopySysex = 7114,
    sidPasteMode = 7120,
    sidPasteLyrics = 7121,
    sidPasteLyricChoice = 7122,
    sidPartCopyNotes = 7130,         // 7130 notes, 7131 system exclusive, 7132 verses
    sidPartCopyStatuses = 7133,      // 256 booleans: controller statuses copied
    sidPartCopyKeys = 7134,          // 256 booleans: drum keys copied
    sidOneTrackOffset = 40,          // one score track: 7140.. instead of 7100..
    sidBeatUnit = 1237,
    sidBeatCount = 1238,
};

class TDeleteInsertBarsDlg : public QDialog {
    Q_OBJECT
public:
    explicit TDeleteInsertBarsDlg(QWidget *owner = nullptr);
    ~TDeleteInsertBarsDlg() override;

    // Tick: the song position; startTick -1 when no range is selected; part
    // null and track -1 when not given.
    void Setup(const TTapeSong &song, int32_t tick, int mode, int track, const TPart *part, int32_t endTick,
               int32_t startTick);

    // The result of the bar modes; startTick -1 when no signature is chosen
    // where one is needed. False in the beat modes or with an invalid count.
    bool GetTickRange(int32_t &startTick, int32_t &length, uint16_t &signature, int32_t &count, int32_t &startBar) const;
    // The beat modes: the position tick and count x the chosen unit; the unit
    // and count are stored. False in bar modes or without a unit.
    bool GetBeatRange(int32_t &startTick, int32_t &length);
    // The count field as a whole number; -1 when it is none.
    int32_t GetBarCount() const;
    // The bar replaces the position text, or its part before the first ":".
    void SetBarNumber(int32_t bar);

    int Mode() const { return mode_; }
    int32_t Position() const { return position_; }
    // The largest count the song can take at the position.
    int32_t MaxCount() const;
    // The signature of the signature choice's item (numerator + 256 x denominator).
    static uint16_t SignatureOfItem(int index);
    static int ItemOfSignature(uint16_t signature);

    TC2_WOXGroupBox *MainPanel;
    QLabel *VorTaktLabel, *TaktNrLabel, *InsertLabel, *TaktartLabel, *InfoPanel;
    QLineEdit *nTakteEdit;
    TC2_ComboBox *TaktArtComboBox;
    TC2_CheckBox *SongChangeCheckBox;
    TC2_WOXGroupBox *ScoreOptionBox;
    TC2_CheckBox *Score_CopyMidi, *Score_CopySymbol, *Score_CopyChord, *Score_CopyLyric, *Score_CopyGlobal,
        *Score_CopyFreeText;
    TC2_ComboBox *Score_CopyLyricBox;
    TC2_BitBttn *Score_SetAllBttn;
    TC2_WOXGroupBox *SequenzerOptionBox;
    TC2_CheckBox *Seq_CopyPart, *Seq_CopyKaraoke, *Seq_CopyChord, *Seq_CopyMeta, *Seq_CopySysex, *Seq_CopyTempo,
        *Seq_CopyKey;
    TC2_ComboBox *Seq_CopyLyricBox;
    TC2_BitBttn *Seq_SetAllBttn;
    TC2_WOXGroupBox *InsertOptionBox;
    TC2_RadioBttn *Ins_Mode1Bttn, *Ins_Mode2Bttn, *Ins_Mode3Bttn;
    TC2_CheckBox *Ins_ModeLyricsCheck;
    TC2_ComboBox *Ins_ModeLyricsCombo;
    TC2_WOXGroupBox *PartOptionBox;
    TC2_CheckBox *Part_NoteCheck, *Part_SysexCheck, *Part_StrophenCheck;
    // The controller statuses and (drum tracks) note keys of the range, each
    // entry checked by its boolean of the part-copy settings.
    QListWidget *Part_CtrlListBox, *Part_DrumKeyListBox;
    TC2_BitBttn *Part_CtrlSetAllBttn, *Part_DrumKeySetAllBttn;
    TC2_BitBttn *OkBtn, *CancelBtn, *HelpBtn;

public slots:
    void OkBtnClick();
    void HelpBtnClick();
    // The count and the choices checked again: OK and the information line.
    void TaktArtComboBoxChange();
    void Score_SetAllBttnClick();
    void Seq_SetAllBttnChange();
    void Part_CtrlSetAllBttnChange();
    void Part_DrumKeySetAllBttnChange();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void FormCreate();
    void LoadOptions();
    void ArrangeControls();
    bool BeatMode() const;
    bool PasteMode() const;
    // The count as typed: -1 when it is no whole number from 1 to MaxCount.
    int32_t ValidCount() const;
    void ShowInfo(const std::string &text, bool good);
    int32_t UnitTicks(int item) const;
    void FillPartLists();
    bool DrumKeysShown() const;

    const TTapeSong *song_ = nullptr;
    const TPart *part_ = nullptr;
    int track_ = -1;
    int32_t rangeStart_ = -1, rangeEnd_ = -1;
    int mode_ = 1;
    int32_t position_ = 1;   // a bar, or a tick in the beat modes
    std::vector<std::string> kept_;   // texts 8000..8049 by id - 8000
    std::string tripletWord_;
};
