#pragma once
// List box in which the user drags an item to another place while holding
// the left button. The control only tracks the gesture: at each new item the
// pointer reaches it raises OnItemMoved, and the form moves the item with
// MoveItems and mirrors the move in its own data. Ctrl+Up and Ctrl+Down
// raise the same step for the selected item and its neighbour.
#include <QListWidget>
#include <QTimer>

#include <string>
#include <vector>

class TWOXScrollListBox : public QListWidget {
    Q_OBJECT
public:
    explicit TWOXScrollListBox(QWidget *parent = nullptr);

    // The wait before the drag cursor shows.
    static constexpr int HoldDelay = 200;

    void SetItems(const std::vector<std::string> &items);   // code page
    std::vector<std::string> Items() const;

    bool GetIsMouseDown() const { return mouseDown_; }
    // While the button is held: the COPY cursor when copying, else MOVE.
    void SetCopy(bool copy);
    bool Copying() const { return copy_; }
    bool DragShown() const { return dragShown_; }
    // The item from the source to the target index, which becomes the
    // selection (and, while the button is held, the new source).
    void MoveItems();
    int GetFromItem() const { return source_; }
    int GetToItem() const { return target_; }
    bool Moved() const { return source_ != -1 && source_ != target_; }

    // Ctrl+Up and Ctrl+Down: the step of a drag from the current item to the
    // one above or below, so that a list reorders by keyboard.
    void KeyMoveStep(int delta);

    const QTimer &HoldTimer() const { return holdTimer_; }
    void HoldTimerTick();

signals:
    void OnItemMoved();
    void OnMouseDown();
    void OnMouseUp();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void Track(QPoint p, Qt::MouseButtons buttons);
    void ShowDragCursor();
    void EndGesture();

    bool dragShown_ = false;
    bool copy_ = false;
    bool mouseDown_ = false;
    int source_ = -1;
    int target_ = -1;
    QTimer holdTimer_;
};

// The same list box without a vertical scroll bar.
class TWOXListBox : public TWOXScrollListBox {
    Q_OBJECT
public:
    explicit TWOXListBox(QWidget *parent = nullptr);
};
