/*
 * Tracks the dragging of a list item and reports each step, leaving the move itself to the
 * signal's handler. A press records the current row as source_ and starts the hold timer; pointer
 * moves change the selection, and when it differs from source_ the new row becomes target_ and
 * OnItemMoved is emitted. The handler is expected to call MoveItems, which makes the target the
 * next source. Release or Escape ends the gesture.
 */
#include "controls/lists/scrolllistbox.h"

#include "controls/flatpaint.h"
#include "controls/pictures/toolpictures.h"
#include "foundation/codepage.h"

#include <QKeyEvent>
#include <QMouseEvent>

TWOXScrollListBox::TWOXScrollListBox(QWidget *parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    holdTimer_.setSingleShot(true);
    holdTimer_.setInterval(HoldDelay);
    connect(&holdTimer_, &QTimer::timeout, this, &TWOXScrollListBox::HoldTimerTick);
}

void TWOXScrollListBox::SetItems(const std::vector<std::string> &items)
{
    clear();
    for (const std::string &item : items)
        addItem(ToQString(item));
}

std::vector<std::string> TWOXScrollListBox::Items() const
{
    std::vector<std::string> items;
    for (int i = 0; i < count(); ++i)
        items.push_back(FromQString(item(i)->text()));
    return items;
}

void TWOXScrollListBox::ShowDragCursor()
{
    viewport()->setCursor(DragCursor(copy_, devicePixelRatioF()));
}

void TWOXScrollListBox::SetCopy(bool copy)
{
    if (!mouseDown_)
        return;
    copy_ = copy;
    ShowDragCursor();
}

void TWOXScrollListBox::MoveItems()
{
    // The bounds are checked here because the list may have changed since the indices were
    // recorded.
    if (!Moved() || source_ >= count() || target_ < 0 || target_ >= count())
        return;
    // takeItem hands the item over and insertItem gives it back to the list. The target is the
    // final index: moving 0 to 2 in A B C D gives B C A D.
    QListWidgetItem *moving = takeItem(source_);
    insertItem(target_, moving);
    setCurrentRow(target_);
    source_ = mouseDown_ ? target_ : -1;
}

void TWOXScrollListBox::HoldTimerTick()
{
    if (mouseDown_) {
        ShowDragCursor();
        dragShown_ = true;
    }
    holdTimer_.stop();
}

// The selection follows the pointer while the left button is held; each new
// item reached is reported.
void TWOXScrollListBox::Track(QPoint p, Qt::MouseButtons buttons)
{
    if (buttons & Qt::LeftButton) {
        const int row = indexAt(p).row();
        if (row >= 0 && row != currentRow())
            setCurrentRow(row);
    }
    // If the handler does not call MoveItems, source_ stays behind and the step is reported again
    // at the next pointer move.
    if (mouseDown_ && currentRow() != source_) {
        target_ = currentRow();
        emit OnItemMoved();
    }
}

void TWOXScrollListBox::mousePressEvent(QMouseEvent *event)
{
    // The base class selects the pressed item first; currentRow() is read as the source below.
    QListWidget::mousePressEvent(event);
    emit OnMouseDown();
    if (event->button() != Qt::LeftButton)
        return;
    if (!dragShown_) {
        mouseDown_ = true;
        holdTimer_.start();
    }
    source_ = currentRow();
    target_ = source_;
    Track(event->position().toPoint(), event->buttons());
}

void TWOXScrollListBox::mouseMoveEvent(QMouseEvent *event)
{
    QListWidget::mouseMoveEvent(event);
    Track(event->position().toPoint(), event->buttons());
}

void TWOXScrollListBox::EndGesture()
{
    dragShown_ = copy_ = mouseDown_ = false;
    holdTimer_.stop();
    viewport()->unsetCursor();
}

void TWOXScrollListBox::mouseReleaseEvent(QMouseEvent *event)
{
    // A release before the hold time counts as a click: source_ becomes -1 and Moved() is false in
    // the OnMouseUp handler.
    if (dragShown_)
        target_ = currentRow();
    else
        source_ = -1;
    EndGesture();
    QListWidget::mouseReleaseEvent(event);
    emit OnMouseUp();
}

// Escape ends a drag where it stands: the item keeps the place the moves so
// far gave it, as the form's data does.
void TWOXScrollListBox::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && mouseDown_) {
        // With mouseDown_ cleared, further pointer moves report nothing even if the button is
        // still held.
        source_ = -1;
        EndGesture();
        return;
    }
    const bool step = event->key() == Qt::Key_Up || event->key() == Qt::Key_Down;
    // Refused during a mouse drag, which uses the same source_ and target_.
    if (step && (event->modifiers() & Qt::ControlModifier) && !mouseDown_) {
        KeyMoveStep(event->key() == Qt::Key_Up ? -1 : 1);
        return;
    }
    QListWidget::keyPressEvent(event);
}

void TWOXScrollListBox::KeyMoveStep(int delta)
{
    const int from = currentRow();
    if (from < 0 || from + delta < 0 || from + delta >= count())
        return;
    source_ = from;
    target_ = from + delta;
    // The handler must run directly, not queued, since source_ is cleared right after the signal.
    emit OnItemMoved();
    source_ = -1;
}

TWOXListBox::TWOXListBox(QWidget *parent) : TWOXScrollListBox(parent)
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}
