#pragma once
// Page 1 of the score options: the song key, and for each staff its
// transposition, enharmonic spelling, staff type, split key, polyphony,
// accordion font and note map; with the split-key dialog and the note-map
// picker it opens.
#include "settings/scoreoptionpage.h"

#include <QDialog>

#include <array>
#include <cstdint>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QListWidget;
class QPushButton;
class QScrollBar;
class QSlider;
class QToolButton;
class TNotenMapList;
class TPrintTrackObject;
class TTuneGroup;

class TSplitKeyDlg : public QDialog {
    Q_OBJECT
public:
    explicit TSplitKeyDlg(QWidget *owner);
    void SetSplitKey(int key);
    int GetSplitKey() const;
    QGroupBox *GroupBox;
    QSlider *ScrollComponent;
    QPushButton *OKBtn, *CancelBtn;
};

class TNotenMapWahlDlg : public QDialog {
    Q_OBJECT
public:
    TNotenMapWahlDlg(QWidget *owner, const TNotenMapList *maps);
    // The maps whose drum flag is not filter (filter: melodic maps only).
    void Prepare(int index, bool filter);
    // The selected index; 0 without maps, selection or a valid index.
    int GetIndex() const;
    int GetLineCount() const;
    void ShowPreview();
    int Count() const;
    QListWidget *ListBox;
    TTuneGroup *TuneGroup;
    QPushButton *Okbtn, *CancelBtn;

private:
    const TNotenMapList *maps_;
    bool filter_ = false;
};

class TScoreOption_Transp_Frame : public TScoreOptionPage {
    Q_OBJECT
public:
    TScoreOption_Transp_Frame(QWidget *parent, TScoreOptionsWork &work);

    void InitPage() override;
    void RestrictForTapePanel() override;
    void FillTrackList();
    void SelectStoredTrack();
    int CurrentIndex() const { return currentIndex_; }
    void SetCurrentIndex(int index) { currentIndex_ = index; }
    uint8_t NewKeyForIndex(int item) const;
    static int IndexForTranspose(int transpose) { return 24 - transpose; }
    void ShowNoteMap();
    void PickNoteMap(bool drumMode);

    // Stand in for the modal runs of the split-key dialog and the map picker (tests).
    static std::function<int(TSplitKeyDlg &)> RunSplitKey;
    static std::function<int(TNotenMapWahlDlg &)> RunMapPicker;

    QGroupBox *AktSystemBox, *TransponierBox;
    QListWidget *TrackListBox;
    QLabel *TonartLabel, *NeueTonart, *InstrLabel, *KeyLabel, *MapLabel;
    TTuneGroup *OriginTuneGroup, *NewTuneGroup, *MapAnzeige;
    QScrollBar *OriginScrollBar;
    QListWidget *TransposeList;
    QCheckBox *EnharmonicCheckBox, *PolyCheck, *HarmonikaFontCheck, *NotenMapCheck;
    QPushButton *NotenMapBtn;
    // The 16 staff-type buttons (1..16 at 0..15).
    std::array<QToolButton *, 16> KeyToolBttn{};

public slots:
    void TrackListBoxClick();
    void TransposeListClick();
    void EnharmonicCheckBoxClick();
    void OriginScrollBarChange(int key);
    void KeyToolBttnBttnChecked(int button);
    void NotenMapCheckClick();
    void NotenMapBtnClick();

private:
    TPrintTrackObject *Current() const;
    void ShowKeys();
    void CheckTypeButton(uint8_t keyType);
    void Repaint();
    int currentIndex_ = -1;
    bool loading_ = false;
};
