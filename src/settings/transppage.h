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
class THarmonicaLayout;
class TNotenMapList;
class TPrintTrackObject;
class TTuneGroup;
class TWOX_Canvas;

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

// The picker's preview of an accordion layout: its buttons at half size on
// the program's form colour, rows downwards as setting 1940 says.
class TAccordionPreview : public QWidget {
public:
    explicit TAccordionPreview(QWidget *parent);
    void SetLayout(const THarmonicaLayout *layout);
    const THarmonicaLayout *Layout() const { return layout_; }
    void Paint(TWOX_Canvas &canvas);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const THarmonicaLayout *layout_ = nullptr;
};

// Picks a note map from the program's note maps (note-map mode) or an
// accordion layout from the accordion library, with a preview of each.
class TNotenMapWahlDlg : public QDialog {
    Q_OBJECT
public:
    TNotenMapWahlDlg(QWidget *owner, const TNotenMapList *maps);
    // Note-map mode lists the maps whose drum flag is not filter (filter:
    // melodic maps only); accordion mode the accordion layouts. index is
    // selected (the first entry when it is past the list).
    void Prepare(int index, bool noteMapMode, bool filter);
    // The selected index; 0 without a source, selection or a valid index.
    int GetIndex() const;
    // The chosen map's line count; 5 in accordion mode and without a map.
    int GetLineCount() const;
    void ShowPreview();
    int Count() const;
    bool NoteMapMode() const { return noteMapMode_; }
    QListWidget *ListBox;
    TTuneGroup *TuneGroup;
    TAccordionPreview *PaintBox;
    QPushButton *Okbtn, *CancelBtn;

private:
    // The entries of the list's source (note maps, or accordion layouts).
    int SourceCount() const;
    const TNotenMapList *maps_;
    bool noteMapMode_ = true;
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
