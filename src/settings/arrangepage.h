#pragma once
// Page 0 of the score options: which song tracks the arrangement prints and
// in which order, the staves' titles, and the song tracks' names, sound,
// channel, instrument, volume and effects (into the track records), new
// song tracks and deletion marks. One of its two lists is selected at a time:
// the track controls edit the staff's track or the song track selected.
#include "settings/scoreoptionpage.h"

#include <array>
#include <functional>

class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSlider;
class TInstrLib;

class TScoreOption_Arrange_Frame : public TScoreOptionPage {
    Q_OBJECT
public:
    TScoreOption_Arrange_Frame(QWidget *parent, TScoreOptionsWork &work);

    void InitPage() override;
    void RestrictForTapePanel() override;
    // The record the track controls edit; -1 none.
    int SelectedRecordIndex() const;
    void ShowTrackSound();
    void RefillLists();
    std::string ArrangementName() const;
    void SetArrangementName(const std::string &name);

    QLabel *PartiturLabel;
    QLineEdit *PartiturNameEdit;
    QGroupBox *TrackListBox, *AllTrackGroupBox, *TrackBox, *SoundBox, *EffektBox;
    QListWidget *ArrangeSpurListe, *AlleSpurenListe;
    QPushButton *HideTrackBttn, *InsertTrackBttn, *ExchangeTrackBttn;
    QLineEdit *NameEdit, *KurzNameEdit;
    QLabel *AbkLabel, *TrackNrPanel;
    QPushButton *InsInstrBtn, *DelInstrBtn;
    QPushButton *OnOffBtn, *MIDIChannelBttn, *ChangeInstrumentBtn;
    QLabel *InstrumentPanel, *FamilyPanel, *OutDevicePanel;
    QSlider *VolScroller, *PanpotScroller, *ReverbScroller, *ChorusScroller;
    // VolumeLabel, PanLabel, RevLabel, ChorusLabel.
    std::array<QLabel *, 4> EffectLabels{};
    QLabel *channelLabel;

    // Stands in for the channel picker and the instrument picker (tests):
    // the chosen channel, or -1 for Cancel; the instrument picker's names.
    static std::function<int(int current, uint16_t mask)> PickChannel;

public slots:
    void ArrangeSpurListeClick();
    void AlleSpurenListeClick();
    void HideTrackBttnClick();
    void InsertTrackBttnClick();
    void ExchangeTrackBttnClick();
    void InsInstrBtnClick();
    void DelInstrBtnClick();
    void NameEditKeyUp();
    void OnOffBtnClick();
    void MIDIChannelBttnClick();
    void ChangeInstrumentBtnClick();
    // Ctrl+Up and Ctrl+Down move the selected staff.
    void MoveSelectedStaff(int delta);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void StaffMoved(int to);
    void RepaintLists();
    void Refuse(int32_t textId);
    void ScrollerChanged(QSlider *scroller, int value);
    void EnableTrackControls(bool enable);
    bool filling_ = false;
};
