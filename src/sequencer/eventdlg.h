#pragma once
// The single-event dialog, with the page the sequencer form uses: a marker's
// text at a position given as bar, beat and tick within a range. The caller
// prepares it (SetupMarker), shows it modally and on OK takes the new entry
// (GetMarker) and applies it with undo; the dialog changes no song data.
#include <QDialog>

#include <cstdint>
#include <memory>
#include <string>

class QLabel;
class QLineEdit;
class TALScrollBar;
class TC2_TextBttn;
class TTuneGroup;
class TMetaStrCounter;
class TTaktArtListe;

class TEventDlg : public QDialog {
    Q_OBJECT
public:
    explicit TEventDlg(QWidget *owner = nullptr);
    ~TEventDlg() override;

    // The marker page: the text, the tick within min..max on the map.
    void SetupMarker(TTaktArtListe &map, int32_t minTick, int32_t maxTick, int32_t tick, const std::string &text);
    // The key page: only the bar of the position can be edited (tick -1 is
    // 0); the staff display and the key scroll bar (keys 0..15) show the key.
    // The text page: a chord shows its name, the grip code after "@" is
    // kept apart (GripCode); a lyric or karaoke text shows as it is.
    void SetupChord(TTaktArtListe &map, int32_t minTick, int32_t maxTick, int32_t tick, const std::string &text);
    void SetupLyric(TTaktArtListe &map, int32_t minTick, int32_t maxTick, int32_t tick, const std::string &text);
    // The tick and the edit's text; a chord with "@" and its grip code when it has one.
    void GetText(int32_t &tick, std::string &text);
    void GetChord(int32_t &tick, std::string &text);
    void SetupKeySignature(TTaktArtListe &map, int32_t minTick, int32_t maxTick, int32_t tick, uint8_t key);
    uint8_t GetKeySignature() const;

    // The position of the three edits; a field that is no number 0..65535 throws.
    int32_t GetEventTick();
    // A new marker entry (meta type 6) at the tick with the edit's text.
    std::unique_ptr<TMetaStrCounter> GetMarker();

    // The position shown as bar, beat and tick, and in ticks.
    void ShowPosition(int32_t tick);
    // The edits read back, limited to the range, and shown again.
    void ApplyPositionEdits();

    int32_t MinTick = 0;
    int32_t MaxTick = 0;
    int32_t EventTick = 0;
    std::string GripCode;

    QLabel *BarLabel;
    QLabel *TickLabel;
    QLabel *PositionLabel;
    QLineEdit *BarEditTop;
    QLineEdit *BeatEditTop;
    QLineEdit *TickerEditTop;
    QLabel *TextLabel;
    QLineEdit *EditTextChord;
    TTuneGroup *KeyDisplay;
    TALScrollBar *TonartScrollBar;
    TC2_TextBttn *EventOk;
    TC2_TextBttn *EventCancel;
    TC2_TextBttn *EventHelp;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void TranslateCaptions();
    std::string helpTopic_;
    TTaktArtListe *map_ = nullptr;
};
