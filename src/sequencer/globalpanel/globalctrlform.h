#pragma once
// The global-controller panel: the tape view's lower split panel for the
// song's global data. A column of lane buttons chooses the mixer of the 64
// tracks, the tempo lane, or the karaoke or chord text following the play
// position. The panel holds its song const: it records the mixer's and the
// tempo lane's changes as one undo step each, starts the tempo fade and
// opens the song text window. The chord lane's transposed chords are the
// panel's own.
#include "document/songchange.h"
#include "sequencer/mixer/mixerwin.h"
#include "sequencer/notegridowner.h"
#include "sequencer/tapeform.h"
#include "sequencer/tapepanel.h"

#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QPlainTextEdit;
class TC2_SpeedBttn;
class TCtrlMetric;
class TCtrlRoll;
class TWOX_Canvas;
class TSongTextWindow;
class TStrCounterColl;

// The lane kinds as the settings store them.
enum TGlobalLane : int { glMixer = 1, glTempo = 2, glKaraoke = 3, glChords = 4, glNone = 5 };

// The label of a chord shift on the chords button: the shift for 0..6, "6+"
// for 7 and the shift - 1 above.
std::string ChordShiftLabel(int shift);

// The memo text of a text list and where each entry starts in it (a line
// break is one character). Karaoke: a text starting with a carriage return
// ends the line, the others join without their syllable dash. Chords: every
// chord name and a blank on one line.
struct TTextMemoLayout {
    QString Text;
    std::vector<int32_t> Positions;   // by entry index
    std::vector<int32_t> Lengths;     // the characters the entry shows
};
TTextMemoLayout LayoutTextMemo(const TStrCounterColl &texts, bool chords);

// The tick a line break takes when inserted before the entry of the index:
// a thirty-second earlier, but between the entry before it and the entry
// itself.
int32_t LineBreakTick(const TStrCounterColl &texts, int index, int32_t ticksPerQuarter);

// The tempo ramp of the fade: from the start tempo to the end tempo over the
// range in equal steps; the last entry carries the end tempo. Empty when
// nothing would change.
struct TTempoRampEntry {
    int32_t Tick = 0;
    int32_t Tempo = 0;
};
std::vector<TTempoRampEntry> TempoRamp(int32_t rangeStart, int32_t rangeEnd, int32_t startTempo,
                                       int32_t endTempo, int32_t step);

class TGlobalCtrlForm : public QWidget, public TTapePanel, public TNoteGridOwner, public TMixerOwner {
    Q_OBJECT
public:
    TGlobalCtrlForm(QWidget *parent, TTapeForm &tape);
    ~TGlobalCtrlForm() override;

    // ---- The panel ----
    QWidget *Widget() override { return this; }
    uint8_t Number() const override;
    void SetSong(const TTapeSong *song) override;
    void TranslateCaptions() override;
    void StoreState(const TTapeSong &song) override;
    void SetPlayPosition(int32_t tick, bool playing) override;
    void SetLocators(int32_t start, int32_t end) override { SetSelectionRange(start, end); }
    void SetZoom(double ticksPerPixel) override;
    void SetStartBar(int32_t bar) override;
    void MouseWheel(int delta, QPoint point, Qt::KeyboardModifiers modifiers) override;
    bool ShowsControllerLane() const override { return tempoLane_ != nullptr; }
    void RepaintLane() override;
    void RebuildChordText() override { RefreshChordText(); }
    void RebuildKaraokeText() override { RefreshKaraokeText(); }
    void RepaintMixer() override;
    void RepaintMixerStrip(int track, bool all) override;

    // ---- The lanes ----
    void SelectLane(int kind, bool noRelayout);
    int LaneMode() const;
    void MarkLaneButton(int kind);
    void SetSelectionRange(int32_t start, int32_t end);
    void RefreshChordText();
    void RefreshKaraokeText();
    void RefreshDisplayChords();
    // The chords the chord lane shows: the song's, moved by the lane's shift.
    const TStrCounterColl &DisplayChords() const { return *displayChords_; }
    int ChordShift() const { return chordShift_; }
    int TextMode() const { return textMode_; }
    void Relayout();
    void PaintRowHeaders(TWOX_Canvas &canvas) const;

    // ---- The mixer's meters and selection ----
    void ShowTrackActivity(int track, int32_t level);
    void ShowInputLevel(int32_t level);
    void DecayMixerMeters();
    void ResetMixerMeters();
    void SelectMixerTrack(int track);

    // ---- The mixer's services ----
    const TInstrLib *Library() const override;
    void MixerTrackCommand(uint8_t code, int track, bool refresh) override;
    void MixerSetController(int track, int controller, int value) override;
    void MixerSwitchTrack(uint8_t code, int track) override;
    void MixerSetChannel(int track, int channel) override;

    // ---- The tempo lane's services ----
    void ScrollToBar(int32_t) override {}
    void ScrollToRow(int32_t) override {}
    void ReplaceNotes(uint8_t, int, TNoteList, TNoteList, const TPart *) override {}
    void NoteEdit(int, uint8_t, bool, TNoteList, const TPart *, int) override {}
    void InsertDrawnTempo(const TPointList &points, int32_t startTick, double ticksPerPixel,
                          double pixelsPerValue) override;
    void EraseTempoRange(const TPointList &points, int32_t startTick, double ticksPerPixel) override;
    void ApplyTempoScale() override;
    void ApplyTempoMove() override;

    // ---- The song text window ----
    void SaveTextBttnClick();
    void CloseTextTool();
    // Code 0 rebuilds the text, 1 saves it as a file, 2 closes the window.
    void TextToolButton(int code);
    // The lines of the song text, with or without chord lines.
    static std::vector<std::string> BuildSongText(const TTapeSong &song, bool withChords);

    // ---- Controls ----
    TMixerWin *Mixer() const { return mixer_; }
    TCtrlRoll *TempoLane() const { return tempoLane_; }
    TCtrlMetric *ValueScale() const { return metric_; }
    QPlainTextEdit *TextWin;
    TSongTextWindow *TextTool() const { return textTool_; }
    TC2_SpeedBttn *MixerBttn;
    TC2_SpeedBttn *TempoBttn;
    TC2_SpeedBttn *KaraokeBttn;
    TC2_SpeedBttn *ChordsBttn;
    TC2_SpeedBttn *GlobalBttn;
    TC2_SpeedBttn *Func_InsBtn;
    TC2_SpeedBttn *Func_DelBtn;
    TC2_SpeedBttn *Func_GridBtn;
    TC2_SpeedBttn *UpTransposeBttn;
    TC2_SpeedBttn *DownTransposeBttn;
    TC2_SpeedBttn *SaveTextBttn;

    void Func_InsBtnClick();
    void Func_DelBtnClick();
    void Func_GridBtnClick();
    void TransposeClick(int delta);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The tempo lane, the chord and karaoke texts and the mixer's values at
    // the play position follow the song's changes.
    void HearChange(const TSongChange &change);
    void FreeLanes();
    void UpdateChordsCaption();
    void FillTextWindow();
    void ApplyTextSettings(int kind);
    void TextWinKeyDown(int key, Qt::KeyboardModifiers modifiers);
    void SelectTextEntry(int index);
    void LaneButtonClick(int kind);
    void CommitTempo(int mode, std::vector<TTempoItem> &items);

    TTapeForm &tape_;
    const TTapeSong *song_ = nullptr;
    TSongChangeSubscription heard_;
    std::unique_ptr<TStrCounterColl> displayChords_;
    TMixerWin *mixer_ = nullptr;
    TCtrlRoll *tempoLane_ = nullptr;
    TCtrlMetric *metric_ = nullptr;
    TSongTextWindow *textTool_ = nullptr;
    int textMode_ = -1;
    int chordShift_ = 0;
    int32_t rangeStart_ = -1;
    int32_t rangeEnd_ = -1;
    std::string chordsCaption_;
    // The memo as filled: where each entry of the shown list starts.
    TTextMemoLayout memo_;
    int lastEntry_ = -1;
    int32_t startBar_ = 1;
    double zoom_ = 24;
};

// The factory of the tape view's panel 6.
void RegisterGlobalCtrlPanel();
