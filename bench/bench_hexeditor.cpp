// A digit typed into a 64 KiB system exclusive message in the hex editor,
// with both views drawn again: the goal is under 16 ms, one frame.
#include "dialogs/midisetup/hexform.h"

#include <QImage>
#include <QPainter>
#include <QCoreApplication>
#include <QKeyEvent>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

void PressKey(QWidget *view, int key, const QString &text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(view, &press);
}

void BM_HexEditorDigitIn64KiB(benchmark::State &state)
{
    std::vector<uint8_t> bytes(size_t(THexBuffer::MaxBytes) - 1, 0x41);
    THexForm form;
    form.LoadBytes(bytes);
    form.show();
    // The caret in the middle of the message, as after scrolling there.
    form.Buffer().SetCaret(int32_t(bytes.size() / 2), 0);
    form.Rebuild();
    QImage hexImage(form.HexMemo->size(), QImage::Format_ARGB32_Premultiplied);
    QImage charImage(form.CharMemo->size(), QImage::Format_ARGB32_Premultiplied);
    char digit = '0';
    for (auto _ : state) {
        PressKey(form.HexMemo, Qt::Key_0 + (digit - '0'), QString(QChar(digit)));
        digit = digit == '9' ? '0' : char(digit + 1);
        PressKey(form.HexMemo, Qt::Key_Left);
        form.HexMemo->render(&hexImage);
        form.CharMemo->render(&charImage);
        benchmark::DoNotOptimize(hexImage.constBits());
    }
}
BENCHMARK(BM_HexEditorDigitIn64KiB)->Unit(benchmark::kMillisecond);

}  // namespace
