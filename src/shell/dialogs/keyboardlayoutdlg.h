#pragma once
// The keyboard-layout tool window of a song window: a picture of a computer
// keyboard and a number block (Keyboard.ini) whose keys play a piano octave
// and a half or the treble buttons of a push/pull accordion on the song's
// current track, and whose hot keys choose note values and run the song
// window's note-entry commands. While it is open an application event filter
// hands it Shift, Ctrl and the arrow keys of every window (without taking
// them from that window) and every key of its own and of its song window.
#include "controls/panels/toolformbase.h"
#include "notation/computerkeyboard.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QKeyEvent;
class QLabel;
class TC2_ComboBox;
class TC2_TextBttn;
class THarmonicaLayout;
class TKeyboardLayoutDLG;

// What the window asks of the song window that owns it.
class TKeyboardLayoutOwner {
public:
    virtual ~TKeyboardLayoutOwner();
    // The code of a key event: the key's place on a US keyboard.
    virtual uint16_t KeyCodeOf(const QKeyEvent &event) const = 0;
    // The top-level window whose keys all belong to the tool window.
    virtual QWidget *KeyWindow() = 0;
    // Sounds the pitch on the track (velocity 64, 250 ms).
    virtual void PlayLayoutKey(int track, int key) = 0;
    // Note values (14..23), 26 dot, 27 triplet, 0 play, 46 undo.
    virtual void PrepareStepFunktions(int code, bool explicitly) = 0;
    // 8 insert or select, 10 delete: the score view's step command.
    virtual void ScoreStepCommand(int code) = 0;
    virtual void RefreshScore() = 0;
    // The window's own close (true) or the song window's.
    virtual void CloseKeyboardLayout(bool closedByUser) = 0;
};

// The picture: keys drawn into an image as they change, painted from it.
class TKeyboardPicture : public QWidget {
    Q_OBJECT
public:
    explicit TKeyboardPicture(TKeyboardLayoutDLG &window);
    QImage &Image() { return image_; }
    // The image at the widget's size and the screen's ratio, drawn anew.
    void Rebuild();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    TKeyboardLayoutDLG &window_;
    QImage image_;
};

// Note values of the window 0..17 (whole, dotted, triplet, half, ... thirty-second triplet).
constexpr int QuarterNoteValue = 6;

class TKeyboardLayoutDLG : public TToolFormBaseDlg {
    Q_OBJECT
public:
    TKeyboardLayoutDLG(QWidget *owner, TKeyboardLayoutOwner *songWindow);
    ~TKeyboardLayoutDLG() override;

    TKeyboardPicture *KeyboardImage = nullptr;
    TC2_ComboBox *NumBlockComboBox = nullptr;
    TC2_TextBttn *ChangeRightLeftBttn = nullptr;
    TC2_ComboBox *KeyboardComboBox = nullptr;
    QLabel *InstrumentLabel = nullptr;
    TC2_ComboBox *InstrMapComboBox = nullptr;
    QLabel *HilfsLabel = nullptr;

    // ---- What the song window calls ----
    void PlaceWindow(int left, int top);
    void SetCurrentTrack(int track) { currentTrack_ = track; }
    // A key's press plays it or runs its command; its release lets it go.
    void KeyDown(int code);
    void KeyUp(int code);
    // The latched keys of the main keyboard in the current direction.
    std::vector<TLatchedKey> CollectChord() const;
    // The choices into the settings store.
    void StoreSettings() const;
    // Stops watching the application's keys.
    void StopKeyFilter();
    void ArrangeTopRow();

    // ---- Handlers ----
    void KeyboardComboBoxChange();
    void NumBlockComboBoxChange();
    void ChangeRightLeftBttnClick();
    void InstrMapComboBoxChange();
    // Points in the picture.
    void KeyboardImageMouseDown(QPoint at);
    void KeyboardImageMouseMove(QPoint at);
    void KeyboardImageMouseUp(QPoint at);

    // ---- The picture ----
    void Redraw();
    // The whole picture on a surface (its ground, keyboards, info and note-value areas).
    void DrawPicture(TWOX_Canvas &canvas);
    void DrawInfoArea(TWOX_Canvas &canvas);
    void DrawNoteValue(TWOX_Canvas &canvas);

    // ---- State ----
    TKeyboardList &Keyboards() { return keyboards_; }
    TKeyboardObj *MainKeyboard() const { return mainKeyboard_; }
    TKeyboardObj *NumBlock() const { return numBlock_; }
    const THarmonicaLayout *Accordion() const { return accordion_; }
    bool Direction() const { return direction_; }
    int NoteValue() const { return noteValue_; }
    bool Dotted() const { return dotted_; }
    bool Triplet() const { return triplet_; }
    int CurrentTrack() const { return currentTrack_; }
    QString StatusText() const;
    // A key code's name as the user knows the key: the character the main
    // keyboard shows at its place, a number-block key's character, or the
    // name of a key without one ("Left Shift", "Enter").
    std::string KeyName(int code) const;

signals:
    // After every change of the picture (the benchmark waits for it).
    void PictureChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // The picture's ground and what is written on it.
    struct TPictureInk {
        uint32_t Ground, Text;
    };
    TPictureInk PictureInk() const;
    void RunKeyCommand(int code);
    void ToggleDirection();
    void ShowStatus(const std::string &text);
    // Draws on the picture's image through a surface, then shows it.
    template <class F> void OnPicture(F &&draw);
    bool WatchedKey(int code, bool press) const;

    TKeyboardLayoutOwner *songWindow_;
    TKeyboardList keyboards_;
    TKeyboardObj *mainKeyboard_ = nullptr;
    TKeyboardObj *numBlock_ = nullptr;
    const THarmonicaLayout *accordion_ = nullptr;
    bool direction_ = true;
    int noteValue_ = QuarterNoteValue;
    bool dotted_ = false;
    bool triplet_ = false;
    int currentTrack_ = -1;
    bool filtering_ = false;
    // The last key event the filter saw (propagation to parents passes it again).
    const QEvent *lastEvent_ = nullptr;
    int lastType_ = 0;
    int lastKey_ = 0;
    unsigned long long lastTime_ = 0;
    bool lastConsumed_ = false;
    std::string noteValueText_, pushText_, pullText_, baseNoteText_;
};
