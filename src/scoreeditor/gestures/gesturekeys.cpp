// What both score editors do with a gesture beyond the mouse: Escape and a
// loss of focus abandon it, Ctrl copies a drag of marked objects, Shift and
// Ctrl re-pitch a note being placed; the in-place text edit over the score.
#include "scoreeditor/gestures/insertinput.h"
#include "scoreeditor/gestures/selectdraginput.h"
#include "scoreeditor/gestures/textinput.h"
#include "scoreeditor/scoreeditorbase.h"

#include "engine/scorepages.h"
#include "foundation/tickresolution.h"
#include "notation/macro.h"
#include "platform/canvas/surfaces.h"

#include <QKeyEvent>
#include <QLineEdit>

// The editor base is made and ended here, beside the input controllers it owns.
TScoreEditorBase::TScoreEditorBase(QWidget *parent, TScoreEditorHost &host) : QWidget(parent), host_(host)
{
    const TTickerResolution ticks(96);
    FNoteLength = ticks.Quarter;
    FGrid = ticks.Eighth;
    // The engine measures text on a reference surface at its resolution.
    measureImage_ = QImage(8, 8, QImage::Format_RGB32);
    const int dotsPerMeter = int(LayoutDpi / 0.0254 + 0.5);
    measureImage_.setDotsPerMeterX(dotsPerMeter);
    measureImage_.setDotsPerMeterY(dotsPerMeter);
    measure_ = std::make_unique<TBitmap_Canvas>(&measureImage_);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    settingsHeard_ = SettingsChanges().Subscribe([this](const TSettingsChange &) { ApplyScoreOptions(); });
}

TScoreEditorBase::~TScoreEditorBase()
{
    FSelection.ReleaseNoteLinks();
    FSelectionCopy.ReleaseNoteLinks();
    geometry_ = nullptr;
    pageGeometry_.reset();
    pages_.reset();
}

void TScoreEditorBase::BindInput(TInputView &view)
{
    insertInput_ = std::make_unique<TInsertInput>(*this, view);
    selectInput_ = std::make_unique<TSelectDragInput>(*this, view);
    textInput_ = std::make_unique<TTextInput>(*this, view);
}

void TScoreEditorBase::ArmFind()
{
    findArmed_ = true;
    setCursor(Qt::CrossCursor);
}

bool TScoreEditorBase::TakeFind()
{
    if (!findArmed_)
        return false;
    findArmed_ = false;
    unsetCursor();
    return true;
}

void TScoreEditorBase::AbandonGesture()
{
    insertInput_->Abandon();
    selectInput_->Abandon();
    textInput_->Abandon();
    if (FScreenWorkMode == swm_MoveMode || FScreenWorkMode == swm_FrameMode)
        FScreenWorkMode = swm_SelectMode;
}

void TScoreEditorBase::ModifierKeyDown(int key)
{
    if (key == Qt::Key_Control && FScreenWorkMode == swm_MoveMode)
        selectInput_->SetCopy(true);
}

void TScoreEditorBase::ModifierKeyUp(int key)
{
    if (FScreenWorkMode == swm_MoveMode) {
        if (key == Qt::Key_Control)
            selectInput_->SetCopy(false);
        return;
    }
    if (GestureActive())
        insertInput_->Repitch(key);
}

bool TScoreEditorBase::event(QEvent *event)
{
    // Ctrl+A marks the notes here, before a window's item takes the key.
    if (event->type() == QEvent::ShortcutOverride && !InplaceEditVisible()) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_A && key->modifiers() == Qt::ControlModifier) ||
            TakesClipKey(key->key(), key->modifiers())) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void TScoreEditorBase::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_A && event->modifiers() == Qt::ControlModifier) {
        if (!GestureActive())
            MarkAllNotes();
        event->accept();
        return;
    }
    // Enter puts the chosen note at the keyboard cursor.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier &&
        KeyCursorShown() && !GestureActive() && !InplaceEditVisible()) {
        EnterAtKeyCursor();
        event->accept();
        return;
    }
    // Cut, copy and paste of notes.
    if (TakesClipKey(event->key(), event->modifiers())) {
        if (event->key() == Qt::Key_V)
            PasteNotes();
        else
            CopyMarkedNotes(event->key() == Qt::Key_X);
        event->accept();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Escape:
        TakeFind();
        AbandonGesture();
        break;
    case Qt::Key_Control: ModifierKeyDown(event->key()); break;
    default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}

void TScoreEditorBase::keyReleaseEvent(QKeyEvent *event)
{
    if (!event->isAutoRepeat() && (event->key() == Qt::Key_Control || event->key() == Qt::Key_Shift)) {
        ModifierKeyUp(event->key());
        event->accept();
        return;
    }
    QWidget::keyReleaseEvent(event);
}

void TScoreEditorBase::focusOutEvent(QFocusEvent *event)
{
    if (GestureActive() && !(InplaceEdit() && InplaceEdit()->hasFocus()))
        AbandonGesture();
    QWidget::focusOutEvent(event);
}

QLineEdit *TScoreEditorBase::InplaceEdit() const
{
    return textInput_->Edit();
}

bool TScoreEditorBase::InplaceEditVisible() const
{
    return textInput_->EditVisible();
}

void TScoreEditorBase::HideInplaceEdit()
{
    textInput_->HideEdit();
}
