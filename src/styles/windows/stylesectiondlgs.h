#pragma once
// The two small dialogs of the style-section editor: the note or chord mute
// of the channel table being edited, and the question before every table of
// the list changes its layout. GUI thread only.
#include <QDialog>

#include <array>
#include <cstddef>
#include <cstdint>

class QCheckBox;
class QString;
class QLabel;
class QPlainTextEdit;
class QGroupBox;
class QPushButton;
class TCtab_Data;

// The name of a chord type byte (0..33) in the program's language.
QString CasmChordTypeText(size_t type);

// Modal results: CloseBttn 1 (writes the ticks into the entry), AbortBttn 3.
class TCASMMuteFrom : public QDialog {
    Q_OBJECT
public:
    static constexpr int NoteMode = 0;
    static constexpr int ChordMode = 1;
    static constexpr int Boxes = 34;

    explicit TCASMMuteFrom(QWidget *parent = nullptr);
    // The entry is edited itself, when Close is pressed.
    void Setup(TCtab_Data &entry, int mode);
    int Mode() const { return mode_; }
    // CheckBox1 to CheckBox34, from 0.
    QCheckBox *Box(int index) const { return boxes_[size_t(index)]; }

    void CloseBttnChange();
    void SelectAllBttnChange(bool ticked);
    // Major: chord types 0 to 7 and 19 to 33; minor: 8 to 18.
    void OnlyMajorBttnChange();
    void OnlyMinerBttnChange();

protected:
    void reject() override;

private:
    void TickChordTypes(bool major);
    int BoxCount() const { return mode_ == ChordMode ? Boxes : 12; }

    TCtab_Data *entry_ = nullptr;
    int mode_ = NoteMode;
    std::array<QCheckBox *, Boxes> boxes_{};
    QPushButton *onlyMinerBttn_ = nullptr;
    QPushButton *onlyMajorBttn_ = nullptr;
    QLabel *muteLabel_ = nullptr;
};

// Modal results: OK 1, Cancel (and Escape) 2.
class TCtabChangeDlg : public QDialog {
    Q_OBJECT
public:
    explicit TCtabChangeDlg(QWidget *parent = nullptr);
    // The layout marker of the list: 0 explains the way to Ctb2, any other the way to Ctab.
    void Setup(uint8_t ctabType);
    QString Explanation() const;
    QString GroupCaption() const;

protected:
    void reject() override;

private:
    QGroupBox *group_ = nullptr;
    QPlainTextEdit *memo_ = nullptr;
};
