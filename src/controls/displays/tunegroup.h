#pragma once
// Small staff display in the music font "Vanto6": a clef, the key signature
// and the key's name, a time signature or alla-breve sign, one note and a
// bar-subdivision text, as a picture of a dialog's current setting.
#include "controls/accessiblecontrol.h"
#include <QWidget>

#include <cstdint>
#include <string>

class TWOX_Canvas;

class TTuneGroup : public QWidget, public TAccessibleControl {
    Q_OBJECT
public:
    QAccessible::Role AccessibleRole() const override { return QAccessible::Graphic; }
    QString AccessibleName() const override { return {}; }

    explicit TTuneGroup(QWidget *parent = nullptr);

    static constexpr int KeyCount = 16;
    static constexpr int TimeSignatureCount = 25;

    // Keys outside 0..15 and time-signature indexes outside 0..24 are
    // ignored; the other values are stored.
    void SetAllValues(int key, bool spare, int clef, int lineCount, int timeSignature, bool showKey, bool showTime);
    void SetDisplay(bool showKeyName, bool showClef, bool showKey, bool showTime, bool keepText);
    void SetNote(int pitch, int value, bool stemDown);
    void SetAllaBreve(bool allaBreve, int sign);
    void SetTaktAufteilung(const std::string &text);   // code page
    // B major shown as "H" or as "B"; from the start as the user names the note.
    void SetNoteH(bool noteH);
    int GetTaktartHi() const { return numerator_; }

    int Key() const { return key_; }
    int Clef() const { return clef_ & 0x7F; }
    int TimeSignature() const { return timeSignature_; }
    int Denominator() const { return denominator_; }
    bool ShowKey() const { return showKey_; }

    // The key's name (two characters) and its number of accidentals.
    static std::string KeyName(int key);
    static int Accidentals(int key);
    static bool FlatKey(int key);
    // The diatonic step of a pitch (C4 = 35 here, 7 per octave) and whether
    // it carries an accidental; pitch class 10 is A sharp with the key
    // signature shown, else B flat.
    static int DiatonicStep(int pitch, bool showKey);
    static bool HasAccidental(int pitch);

    void Paint(TWOX_Canvas &canvas);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The colour of staff, glyphs and texts on the parent's colour.
    uint32_t Ink() const;
    void UseMusicFont(TWOX_Canvas &canvas);

    uint8_t key_ = 0;
    int clef_ = 0;
    int timeSignature_ = 0;
    int numerator_ = 0;
    int denominator_ = 0;
    bool showTime_ = false;
    bool showKey_ = true;
    bool showKeyName_ = true;
    bool noteH_ = true;
    bool spare_ = true;
    bool showClef_ = true;
    int lineCount_ = 5;
    int pitch_ = -1;
    int value_ = 0;
    bool stemDown_ = false;
    bool allaBreve_ = false;
    int allaBreveSign_ = 0;
    std::string subdivision_;
};
