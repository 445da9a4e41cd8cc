#pragma once
// What the sequencer tests share: a small song whose maps hold every kind of
// mark the ruler shows, pointer events as the window framework sends them,
// shown hosts in the light or dark desktop palette, and pictures of windows
// written for looking at.
#include "document/song.h"

#include <QPalette>
#include <QPoint>
#include <QWidget>

#include <memory>
#include <string>

class QImage;

namespace seqtest {

// 4/4 bars 1-4, 3/4 bars 5-8, 6/8 from bar 9 at the resolution (which
// becomes the program's); key changes at bars 3 and 10, tempo entries at 0
// and bar 6, a system exclusive message at bar 2, markers "Intro" at 0,
// "Vers@Verse" at bar 5 and "Coda" at bar 11.
std::unique_ptr<TTapeSong> MarkSong(int32_t ticksPerQuarter = 96);
// An empty song at the resolution with one signature from bar 1.
std::unique_ptr<TTapeSong> PlainSong(int32_t ticksPerQuarter, uint16_t fieldStyle);
// The start tick of a bar.
int32_t BarTick(TTapeSong &song, int32_t bar);

// A press, move or release as the framework sends it (moves carry the held buttons).
void Press(QWidget &w, QPoint p, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers modifiers = {});
void DoubleClick(QWidget &w, QPoint p, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers modifiers = {});
void Move(QWidget &w, QPoint p, Qt::MouseButtons buttons = Qt::LeftButton, Qt::KeyboardModifiers modifiers = {});
void Release(QWidget &w, QPoint p, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers modifiers = {});
void Key(QWidget &w, bool down, int key, Qt::KeyboardModifiers modifiers);
void Wheel(QWidget &w, QPoint p, int angleDelta, Qt::KeyboardModifiers modifiers = {});

// A shown top-level window in a desktop palette with the tests' font.
class THost : public QWidget {
public:
    explicit THost(bool dark = false, QSize size = QSize(900, 200));
};

// Where pictures for looking at go: the folder of SONAVIA_PNG_DIR, none when unset.
bool WritingPictures();
void WritePicture(const QImage &picture, const std::string &name);
// The widget as it shows on the screen, at the pixel ratio.
QImage Grab(QWidget &w, double ratio);

}  // namespace seqtest
