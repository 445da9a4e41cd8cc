// What both score editors do with a gesture beyond the mouse: Escape and a
// loss of focus abandon it, Ctrl copies a drag of marked objects, Shift and
// Ctrl re-pitch a note being placed; the in-place text edit over the score.
#include "scoreeditor/input/insertinput.h"
#include "scoreeditor/input/selectdraginput.h"
#include "scoreeditor/input/textinput.h"
#include "scoreeditor/scoreeditorbase.h"

#include <QKeyEvent>
#include <QLineEdit>

// Must run before the first key or focus event, since the handlers below use the three controllers
// without a null test.
void TScoreEditorBase::BindInput(TInputView &view)
{
    insertInput_ = std::make_unique<TInsertInput>(*this, view);
    selectInput_ = std::make_unique<TSelectDragInput>(*this, view);
    textInput_ = std::make_unique<TTextInput>(*this, view);
}

void TScoreEditorBase::AbandonGesture()
{
    insertInput_->Abandon();
    selectInput_->Abandon();
    textInput_->Abandon();
    // Only the modes entered for a drag fall back to selecting; an insert tool stays chosen after
    // Escape.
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
    // During a drag of marks the release of Shift ends here, so it never reaches Repitch.
    if (FScreenWorkMode == swm_MoveMode) {
        if (key == Qt::Key_Control)
            selectInput_->SetCopy(false);
        return;
    }
    if (GestureActive())
        insertInput_->Repitch(key);
}

void TScoreEditorBase::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape: AbandonGesture(); break;
    case Qt::Key_Control: ModifierKeyDown(event->key()); break;
    default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}

void TScoreEditorBase::keyReleaseEvent(QKeyEvent *event)
{
    // A held key can send repeated release events; acting on them would switch the copy off while
    // Ctrl is still down.
    if (!event->isAutoRepeat() && (event->key() == Qt::Key_Control || event->key() == Qt::Key_Shift)) {
        ModifierKeyUp(event->key());
        event->accept();
        return;
    }
    QWidget::keyReleaseEvent(event);
}

void TScoreEditorBase::focusOutEvent(QFocusEvent *event)
{
    // OpenEdit gives the focus to the edit, a child of this editor, and that must not count as
    // leaving. InplaceEdit() is null until the first edit is opened.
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
