/*
 * A vertical piano keyboard that sounds and lights keys while the left mouse button is held. Rows
 * map to keys through TopRow and RowHeight, both when painting and when finding the key under the
 * pointer. A press resolves the track's output device, starts a note and lights its key; a drag
 * moves both to the next key. Release, hiding, a track change and destruction all end in
 * StopPlaying, which uses PlayingKey and Playing to know what to turn off.
 */
#include "sequencer/noteeditor/keyroll.h"

#include "document/song.h"
#include "editing/noteplayer.h"
#include "foundation/codepage.h"
#include "foundation/translate.h"
#include "sequencer/notegridowner.h"
#include "song/document/track.h"
#include "song/instruments/instrdef.h"
#include "song/instruments/instrlib.h"

#include <QHideEvent>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>

namespace {

constexpr uint32_t KeyRollSilver = 12632256;
constexpr uint32_t KeyRollRed = 255;
constexpr uint8_t KeyRollVelocity = 100;

// The second modulo brings negative keys into 0..11 as well: -2 gives 10, a black key.
bool KeyRollBlack(int key)
{
    switch (((key % 12) + 12) % 12) {
    case 1:
    case 3:
    case 6:
    case 8:
    case 10: return true;
    default: return false;
    }
}

}  // namespace

TKeyRoll::TKeyRoll(QWidget *owner, int32_t rowHeight) : TFirstWindow(owner, rowHeight)
{
    setObjectName(QStringLiteral("KeyRoll"));
    setAccessibleName(ToQString(TranslateE(14904)));
    // The top row starts at key 127 - 60 = 67.
    TopRow = 60;
}

TKeyRoll::~TKeyRoll()
{
    StopPlaying();
}

void TKeyRoll::SetTrack(int32_t trackNr)
{
    // Must run before TrackNr changes, because the note release is sent through the device of the
    // current track.
    if (trackNr != TrackNr)
        StopPlaying();
    TrackNr = trackNr;
}

void TKeyRoll::SetRowHeight(int32_t height, int32_t delta)
{
    if (SteppedRowHeight(RowHeight, height, delta))
        InvalidatePicture();
}

// Gives an empty string, not null, for keys without a label, as PaintPicture reads its first
// character. Key 60 gives index 5, "C3"; key 127 is the highest allowed, so the index stays within
// the eleven entries.
const char *TKeyRoll::KeyLabel(int key)
{
    static const char *const octaves[] = {"-C2", "-C1", "C0", "C1", "C2", "C3", "C4", "C5", "C6", "C7", "C8"};
    if (key == 69)
        return "A";
    if (key >= 0 && key <= 127 && key % 12 == 0)
        return octaves[key / 12];
    return "";
}

int TKeyRoll::KeyAtPoint(int32_t x, int32_t y) const
{
    if (RowHeight <= 0)
        return -1;
    const int32_t m = width() / 2;
    // The key as a fraction, falling as y grows. With RowHeight 10 and TopRow 60, y = 62 gives c =
    // 60.8 and lies in the row of key 61.
    const double c = 127.0 - (double(y) / RowHeight + TopRow);
    if (c < 0 || c > 127 + 1.0 - 1e-9)
        return -1;
    const int key = 127 - (int32_t(std::floor(double(y) / RowHeight)) + TopRow);
    if (key < 0 || key > 127)
        return -1;
    if (x <= m || !KeyRollBlack(key))
        return key;
    // Right of the black keys only white keys show: the upper or lower half of the row.
    const double fraction = c - std::floor(c);
    // Continuing with black key 61: y = 62 has fraction 0.8 and gives 62, while y = 68 has c =
    // 60.2 and gives 60. The result stays in range since keys 0 and 127 are both white.
    return fraction > 0.5 ? key + 1 : key - 1;
}

TRect TKeyRoll::KeyArea(int key) const
{
    const int32_t y = (127 - key - TopRow) * RowHeight;
    // The margin of 5 pixels covers what spills out of the row: a lit white key reaches 4 above
    // and 3 below, and a label starts 5 above.
    return {0, y - 5, width(), y + RowHeight + 5};
}

void TKeyRoll::ShowKey(bool on, int key)
{
    // An unchanged state returns early, so it costs no repaint.
    if (key < 0 || key > 127 || lit_[size_t(key)] == on)
        return;
    lit_[size_t(key)] = on;
    InvalidateArea(KeyArea(key));
}

void TKeyRoll::PaintLitKey(TWOX_Canvas &canvas, int key)
{
    const int32_t h = RowHeight, w = width(), m = w / 2;
    const int32_t y = (127 - key - TopRow) * h;
    canvas.SetBrush(bsSolid, KeyRollRed);
    canvas.SetPen(1, psSolid, KeyRollRed);
    switch (key % 12) {
    case 0:
    case 5:   // C and F: the row and the part beside the black key above
        canvas.FillRect({0, y, w, y + h - 1});
        canvas.FillRect({m - 1, y - 4, w, y});
        break;
    case 2:
    case 7:
    case 9:   // D, G and A: beside the black keys above and below
        canvas.FillRect({0, y, w, y + h - 1});
        canvas.FillRect({m - 1, y - 4, w, y});
        canvas.FillRect({m - 1, y + h - 1, w, y + h + 3});
        break;
    case 4:
    case 11:   // E and B: beside the black key below
        canvas.FillRect({0, y, w, y + h - 1});
        canvas.FillRect({m - 1, y + h - 1, w, y + h + 3});
        break;
    default:   // black keys
        canvas.FillRect({0, y + 1, m - 3, y + h - 2});
        break;
    }
}

void TKeyRoll::PaintPicture(TWOX_Canvas &canvas, const TRect &area)
{
    canvas.SetBrush(bsSolid, 0xFFFFFF);
    canvas.FillRect(area);
    const int32_t h = std::max(1, RowHeight), w = width(), m = w / 2;
    // One row more on either side, because lit keys and labels reach into neighbouring rows. The
    // row height is kept at 1 or more above, so the division cannot fail.
    const int32_t first = std::max(0, area.Top / h - 1), last = std::min(height() / h, area.Bottom / h + 1);
    // The white keys lit first: the black keys beside them draw over their edges.
    for (int32_t r = first; r <= last; ++r) {
        const int key = 127 - TopRow - r;
        if (key >= 0 && key <= 127 && lit_[size_t(key)] && !KeyRollBlack(key))
            PaintLitKey(canvas, key);
    }
    canvas.SetFont("Arial", 8, 0, 0);
    canvas.SetBkMode(bkTransparent);
    for (int32_t r = first; r <= last; ++r) {
        const int key = 127 - TopRow - r;
        if (key < 0 || key > 127)
            continue;
        const int32_t top = r * h;
        if (KeyRollBlack(key)) {
            canvas.DrawButtonFace(0, top - 1, m - 3, h, lit_[size_t(key)] ? KeyRollRed : 0, 4);
            // The border between the two white keys that meet beside a black key, at half the
            // row's height.
            canvas.DrawLine(m - 3, top + h / 2 - 1, w, top + h / 2 - 1, 0);
            canvas.DrawButtonFace(0, top + h - 1, m - 1, h / 3, KeyRollSilver, 2);
            canvas.DrawLine(m - 2, top - 1, m - 2, top + h - 1, KeyRollSilver);
            canvas.DrawLine(0, top, m - 6, top, 0xFFFFFF);
        } else if (key % 12 == 4 || key % 12 == 11) {
            canvas.DrawLine(0, top + h - 1, w, top + h - 1, 0);
        }
        if (const char *label = KeyLabel(key); *label) {
            canvas.SetBrush(bsClear, 0xFFFFFF);
            canvas.TextOut(key == 69 ? m + 2 : m, top - 5, label);
        }
    }
}

void TKeyRoll::AttachSong(const TTapeSong *song)
{
    Song = song;
    InvalidatePicture();
}

// On failure device is null, but track may already be set, so callers must go by the result.
bool TKeyRoll::Device(const TTrackHeader *&track, const TOutDevice *&device) const
{
    track = nullptr;
    device = nullptr;
    const TInstrLib *library = owner_ ? owner_->Library() : nullptr;
    if (!Song || TrackNr < 1 || !library)
        return false;
    track = Song->Track(TrackNr);
    if (!track || !track->InstrDef)
        return false;
    TInstrResolution resolution;
    if (library->ResolveInstrDef(*track->InstrDef, resolution) >= irNoDevice || !resolution.Device)
        return false;
    device = resolution.Device;
    return true;
}

void TKeyRoll::Sound(int key, uint8_t velocity)
{
    const TTrackHeader *track = nullptr;
    const TOutDevice *device = nullptr;
    TNotePlayer *player = NotePlayer();
    // Once Device succeeds, owner_ and its library are known to be non-null, which the call below
    // relies on.
    if (key < 0 || key > 127 || !player || !Device(track, device))
        return;
    // A note-on (0x90) with velocity 0 is a note-off in MIDI, so this one call both starts and
    // ends notes.
    player->SendOnPort(*track, *owner_->Library(), device->DevPort, 0x90, uint8_t(key), velocity);
}

void TKeyRoll::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers, int32_t x, int32_t y)
{
    const TTrackHeader *track = nullptr;
    const TOutDevice *device = nullptr;
    // Without a device the press neither sounds nor lights a key.
    if (button != Qt::LeftButton || !isVisible() || !Device(track, device))
        return;
    StopPlaying();
    PlayingKey = KeyAtPoint(x, y);
    // Playing is still false here, so a press that misses the keys does not start a drag.
    if (PlayingKey < 0)
        return;
    Sound(PlayingKey, KeyRollVelocity);
    Playing = true;
    ShowKey(true, PlayingKey);
}

void TKeyRoll::MouseMove(Qt::KeyboardModifiers, int32_t x, int32_t y)
{
    if (!Playing)
        return;
    const int key = KeyAtPoint(x, y);
    // Staying on the same key must not strike it again with every pointer move.
    if (key == PlayingKey)
        return;
    if (PlayingKey >= 0) {
        Sound(PlayingKey, 0);
        ShowKey(false, PlayingKey);
    }
    // May become -1 when the pointer leaves the keys. Playing stays true, so coming back onto a
    // key sounds it again.
    PlayingKey = key;
    if (key >= 0) {
        Sound(key, KeyRollVelocity);
        ShowKey(true, key);
    }
}

void TKeyRoll::MouseUp(Qt::MouseButton, Qt::KeyboardModifiers, int32_t, int32_t)
{
    StopPlaying();
}

// Can be called at any time: a second call finds Playing false and sends nothing. The key is
// released before PlayingKey is cleared, as both calls need it.
void TKeyRoll::StopPlaying()
{
    if (Playing && PlayingKey >= 0) {
        Sound(PlayingKey, 0);
        ShowKey(false, PlayingKey);
    }
    PlayingKey = -1;
    Playing = false;
}

void TKeyRoll::hideEvent(QHideEvent *event)
{
    StopPlaying();
    TFirstWindow::hideEvent(event);
}

void TKeyRoll::mouseMoveEvent(QMouseEvent *event)
{
    // A move with no button down means the release never arrived here, so the note is ended now
    // instead of sounding on.
    if (Playing && event->buttons() == Qt::NoButton) {
        StopPlaying();
        return;
    }
    TFirstWindow::mouseMoveEvent(event);
}
