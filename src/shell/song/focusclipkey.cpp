#include "shell/song/focusclipkey.h"

#include "scoreeditor/scoreeditorbase.h"
#include "sequencer/arrangement/partroll.h"
#include "sequencer/noteeditor/notegrid.h"

#include <QApplication>
#include <QKeyEvent>

namespace {

constexpr int32_t FocusPartTexts[] = {13284, 15762, 18200};   // copy, cut, paste parts
constexpr int32_t FocusNoteTexts[] = {15763, 15764, 15765};   // copy, cut, paste notes

Qt::Key FocusKeyOf(TClipKey key)
{
    switch (key) {
    case TClipKey::Copy: return Qt::Key_C;
    case TClipKey::Cut: return Qt::Key_X;
    case TClipKey::Paste: break;
    }
    return Qt::Key_V;
}

// The widget of the window with the focus that takes the key, and whether it
// works on parts; null when none does.
QWidget *FocusClipKeyTaker(const QWidget &window, TClipKey key, bool &parts)
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus || !window.isAncestorOf(focus))
        return nullptr;
    parts = dynamic_cast<TPartRoll *>(focus) != nullptr;
    if (!parts && !dynamic_cast<TFirstGridWindow *>(focus) && !dynamic_cast<TScoreEditorBase *>(focus))
        return nullptr;
    // The widget says itself whether it takes the key, as it does before a shortcut.
    QKeyEvent probe(QEvent::ShortcutOverride, FocusKeyOf(key), Qt::ControlModifier);
    probe.ignore();
    QApplication::sendEvent(focus, &probe);
    return probe.isAccepted() ? focus : nullptr;
}

}   // namespace

int32_t FocusClipKeyText(const QWidget &window, TClipKey key)
{
    bool parts = false;
    if (!FocusClipKeyTaker(window, key, parts))
        return 0;
    return (parts ? FocusPartTexts : FocusNoteTexts)[size_t(key)];
}

bool RunFocusClipKey(const QWidget &window, TClipKey key)
{
    bool parts = false;
    QWidget *taker = FocusClipKeyTaker(window, key, parts);
    if (!taker)
        return false;
    QKeyEvent press(QEvent::KeyPress, FocusKeyOf(key), Qt::ControlModifier);
    QApplication::sendEvent(taker, &press);
    return true;
}
