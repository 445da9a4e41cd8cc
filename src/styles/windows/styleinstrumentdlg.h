#pragma once
// The style instruments dialog: the instruments of an own style in a list,
// and the selected one's name, sound, MIDI channel, volume and on/off state;
// in generator mode also its generator type and transposition. The dialog
// edits a copy of the style and takes each change into the copy at once:
// OK hands the settings back to the style, Cancel leaves it as it was. In
// plain mode Save hands them back and writes the style to its file.
#include "styles/model/ownstyle.h"

#include <QDialog>

#include <cstdint>
#include <memory>

class QLabel;
class QLineEdit;
class QListWidget;
class TC2_SpeedBttn;
class TC2_TextBttn;
class TC2_WOXGroupBox;
class TInstrLib;
class TScrollComponent;
class TWOX_Canvas;
struct TRect;

class TStyleInstrumentDlg : public QDialog {
    Q_OBJECT
public:
    // Form heights in plain and in generator mode, list rows, before the
    // form grows with the font.
    static constexpr int PlainHeight = 325;
    static constexpr int GeneratorHeight = 427;
    static constexpr int RowHeight = 20;

    // library: the instrument library the sound and channel choices come
    // from (nullptr: none, every channel allowed).
    TStyleInstrumentDlg(QWidget *owner, const TInstrLib *library);
    ~TStyleInstrumentDlg() override;

    // Shows a copy of the style, the first row selected; OK and Save hand
    // the edits back to this style, which must outlive the dialog.
    void Setup(TStyleObject &style, bool generatorMode);
    // The instrument of the selected row of the copy; nil without a style,
    // without a selection or for a row past the instrument list.
    TStyleInstr *SelectedInstrument() const;
    // The copy the dialog edits; nil before Setup.
    const TStyleObject *EditedStyle() const { return edited_.get(); }
    bool GeneratorMode() const { return generatorMode_; }
    // The style was changed, by OK or by Save.
    bool Changed() const { return changed_; }
    // Paints a row of the instrument list as the list shows it.
    void PaintRow(TWOX_Canvas &canvas, int row, const TRect &rect, bool selected) const;

    QListWidget *SpurListe;
    QLabel *Label6, *Label7, *Label8, *Label9, *Label2, *Label10;   // column heads
    QLabel *Label3, *Label15, *Label1, *Volume;
    QLineEdit *EditName;
    TC2_TextBttn *MIDIChannelBttn;
    TC2_SpeedBttn *OnOffBtn;
    QLabel *InstrumentPanel, *FamilyPanel, *OutDevicePanel;
    TC2_TextBttn *InstrBttn;
    TScrollComponent *VolScroller;
    TC2_WOXGroupBox *StylegeneratorOptions;
    QLabel *GeneratorTypeLabel, *TransposeLabel;
    QListWidget *GeneratorTypeListBox;
    TScrollComponent *TransposeScroll;
    TC2_TextBttn *SpeichernBtn, *OkBtn, *CancelBtn, *HelpBtn;

public slots:
    void SpurListeClick();
    void EditNameChange();
    void OnOffBtnClick();
    void VolScrollerChange();
    void MIDIChannelBttnClick();
    void InstrBttnClick();
    void GeneratorTypeListBoxClick();
    void TransposeScrollChange();
    void SpeichernBtnClick();
    void HelpBtnClick();
    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void BuildControls();
    void PlaceColumnHeads();
    void RepaintSelectedRow();
    // The copy's settings into the style; true when any differed.
    bool HandBack();

    const TInstrLib *library_;
    TStyleObject *style_ = nullptr;
    std::unique_ptr<TStyleObject> edited_;
    bool generatorMode_ = false;
    bool changed_ = false;
    bool showing_ = false;   // fields being filled: their change signals change nothing
    double scale_ = 1;
};

// Shows the dialog modally for the style; true when OK or Save changed it.
// OK marks a changed style modified; Save writes it and clears the mark.
bool RunStyleInstrumentDlg(QWidget *parent, TStyleObject &style, bool generatorMode, const TInstrLib *library);
