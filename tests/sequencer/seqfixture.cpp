/*
 * Supplies sequencer tests with songs of known content, simulated input and pictures of widgets.
 * PlainSong makes the empty song that MarkSong fills with meters, keys, tempos and markers. The
 * mouse helpers pass through Send, and like the key and wheel helpers they deliver straight to the
 * widget, so its handler has finished when they return. THost gives the widgets a window with a
 * fixed font and palette, and Grab and WritePicture turn a widget into an image and, on request, a
 * file.
 */
#include "seqfixture.h"

#include "desktoppalettes.h"
#include "foundation/tickresolution.h"
#include "song/events/counters.h"
#include "song/events/textcolls.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <QWheelEvent>

namespace seqtest {

namespace {

void AddMarker(TTapeSong &song, int32_t tick, const std::string &text)
{
    auto marker = std::make_unique<TMetaStrCounter>(tick);
    marker->MetaType = TMetaStrCounterColl::MarkerType;
    marker->SetDataText(text);
    int index = -1;
    song.MetaEvents.InsertEntry(std::move(marker), index);
}

void Send(QWidget &w, QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons,
          Qt::KeyboardModifiers modifiers)
{
    QMouseEvent event(type, QPointF(p), w.mapToGlobal(QPointF(p)), button, buttons, modifiers);
    QApplication::sendEvent(&w, &event);
}

}  // namespace

// Sets the resolution in the program, the song and its meter map alike. The program's value is
// shared, so making a second song at another resolution changes it for the first one too.
std::unique_ptr<TTapeSong> PlainSong(int32_t ticksPerQuarter, uint16_t fieldStyle)
{
    auto song = std::make_unique<TTapeSong>("test");
    TickerResolution.SetPPQ(ticksPerQuarter);
    song->ppQTickerRes = ticksPerQuarter;
    song->TaktArtList.RecalcTicks(ticksPerQuarter);
    song->TaktArtList.ResetFrom(0, StyleNumerator(fieldStyle), StyleDenominator(fieldStyle));
    return song;
}

std::unique_ptr<TTapeSong> MarkSong(int32_t ticksPerQuarter)
{
    auto song = PlainSong(ticksPerQuarter, MakeFieldStyle(4, 4));
    TTaktArtListe &map = song->TaktArtList;
    map.AddField(0, 5, 0, MakeFieldStyle(3, 4), 0);
    map.AddField(0, 9, 0, MakeFieldStyle(6, 8), 0);
    // The meters are complete before the first BarToTick, since every tick below depends on them:
    // at 96 ticks a quarter a 4/4 bar takes 384 ticks, but a 3/4 or 6/8 bar 288.
    map.Normalize();
    song->TuneList.SetKeyAtBar(3, map.BarToTick(3), 9);
    song->TuneList.SetKeyAtBar(10, map.BarToTick(10), 4);
    song->GlobalCtrlColl.AddTempo(0, 120);
    song->GlobalCtrlColl.AddTempo(map.BarToTick(6), 96);
    const uint8_t bytes[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    song->SysExColl.AddInOrder(
        std::make_unique<TSysexCounter>(map.BarToTick(2), TSysexMsg::CreateFromBytes(bytes, int32_t(sizeof bytes))));
    AddMarker(*song, 0, "Intro");
    AddMarker(*song, map.BarToTick(5), "Vers@Verse");
    AddMarker(*song, map.BarToTick(11), "Coda");
    return song;
}

int32_t BarTick(TTapeSong &song, int32_t bar)
{
    return song.TaktArtList.BarToTick(bar);
}

void Press(QWidget &w, QPoint p, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    Send(w, QEvent::MouseButtonPress, p, button, button, modifiers);
}

void DoubleClick(QWidget &w, QPoint p, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    // Sends the double-click event alone; a test that needs the press and release a user would
    // make before it sends them itself.
    Send(w, QEvent::MouseButtonDblClick, p, button, button, modifiers);
}

void Move(QWidget &w, QPoint p, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    // In Qt a move has no button of its own; the buttons held during a drag go in the other
    // argument.
    Send(w, QEvent::MouseMove, p, Qt::NoButton, buttons, modifiers);
}

void Release(QWidget &w, QPoint p, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    // Qt reports the buttons still down after a release, so the released one is not among them.
    Send(w, QEvent::MouseButtonRelease, p, button, Qt::NoButton, modifiers);
}

void Key(QWidget &w, bool down, int key, Qt::KeyboardModifiers modifiers)
{
    // The event carries no text, so only handlers that look at the key code respond.
    QKeyEvent event(down ? QEvent::KeyPress : QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(&w, &event);
}

void Wheel(QWidget &w, QPoint p, int angleDelta, Qt::KeyboardModifiers modifiers)
{
    // The pixel distance is left empty and only the vertical angle is set, in eighths of a degree:
    // 120 is one notch of a common wheel.
    QWheelEvent event(QPointF(p), w.mapToGlobal(QPointF(p)), QPoint(), QPoint(0, angleDelta), Qt::NoButton,
                      modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&w, &event);
}

THost::THost(bool dark, QSize size)
{
    QFont font(QStringLiteral("Liberation Sans"));
    // A size in pixels keeps the text from depending on the screen's dots per inch.
    font.setPixelSize(11);
    setFont(font);
    setPalette(dark ? DarkDesktopPalette() : LightDesktopPalette());
    setAutoFillBackground(true);
    resize(size);
    // Moves the pointer away before the window shows, so that it does not cause hover effects in
    // the pictures.
    QCursor::setPos(QPoint(3000, 3000));
    show();
    (void)QTest::qWaitForWindowActive(this);
}

bool WritingPictures()
{
    return !qEnvironmentVariableIsEmpty("SONAVIA_PNG_DIR");
}

void WritePicture(const QImage &picture, const std::string &name)
{
    if (!WritingPictures())
        return;
    const QString folder = qEnvironmentVariable("SONAVIA_PNG_DIR");
    QDir().mkpath(folder);
    picture.save(folder + "/" + QString::fromStdString(name) + ".png");
}

QImage Grab(QWidget &w, double ratio)
{
    // The image has ratio times the widget's pixels: 100 by 50 at 2 gives 200 by 100. Setting the
    // ratio on it lets the widget still paint in its own coordinates.
    QImage image(w.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    // A new QImage holds undefined pixels, which would remain wherever the widget paints nothing.
    image.fill(Qt::transparent);
    w.render(&image);
    return image;
}

}  // namespace seqtest
