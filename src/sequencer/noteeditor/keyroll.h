#pragma once
// The keyboard column left of the piano roll: its rows line up with the key
// grid's (same row height and top row, key 127 at the top). Every C carries
// its octave name and key 69 an "A"; keys the grid presses or step input
// receives are lit red; a key held with the pointer sounds on the track's
// device, sliding from key to key, and ends at the release, when the window
// hides or the press is lost.
#include "sequencer/editorbase.h"

#include <array>
#include <cstdint>

class TNoteGridOwner;
class TOutDevice;
class TTrackHeader;

class TKeyRoll : public TFirstWindow {
    Q_OBJECT
public:
    TKeyRoll(QWidget *owner, int32_t rowHeight);
    ~TKeyRoll() override;

    void SetOwner(TNoteGridOwner *owner) { owner_ = owner; }
    // The song whose tracks the keys sound on; the keys painted again.
    void AttachSong(const TTapeSong *song);
    void SetTrack(int32_t trackNr);
    // Height -1 changes the row height by delta while it stays within 4..27.
    void SetRowHeight(int32_t height, int32_t delta);
    void ShowKey(bool on, int key);
    bool KeyLit(int key) const { return key >= 0 && key <= 127 && lit_[size_t(key)]; }
    // The key under a point; -1 above key 127 or below key 0.
    int KeyAtPoint(int32_t x, int32_t y) const;
    // The label of a C ("-C2" .. "C8") or of key 69 ("A"); empty for other keys.
    static const char *KeyLabel(int key);

    int32_t TrackNr = -1;
    int32_t PlayingKey = -1;
    bool Playing = false;

protected:
    void PaintPicture(TWOX_Canvas &canvas, const TRect &area) override;
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int32_t x, int32_t y) override;
    void MouseMove(Qt::KeyboardModifiers modifiers, int32_t x, int32_t y) override;
    void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int32_t x, int32_t y) override;
    void hideEvent(QHideEvent *event) override;
    // A move without a button while a key sounds: its release went elsewhere.
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    // The device and track the keys sound on; false when the instrument does not resolve.
    bool Device(const TTrackHeader *&track, const TOutDevice *&device) const;
    void Sound(int key, uint8_t velocity);
    // Ends the key held with the pointer.
    void StopPlaying();
    // The pixels a key's lit face covers.
    TRect KeyArea(int key) const;
    void PaintLitKey(TWOX_Canvas &canvas, int key);

    TNoteGridOwner *owner_ = nullptr;
    std::array<bool, 128> lit_{};
};
