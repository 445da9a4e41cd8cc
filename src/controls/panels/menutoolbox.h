#pragma once
// Framed panel holding a group of tool buttons. It collapses to a narrow
// header and opens again with the small arrow in its header, and it is
// dragged to another place inside its parent. StackToolBoxes arranges the
// boxes of a panel in one column.
#include "controls/accessiblecontrol.h"
#include <QWidget>

#include <cstdint>
#include <string>

class TWOX_Canvas;

enum TPanelType { ptTopMoveLine, ptTopMoveHeader, ptLeftMoveLine, ptLeftMoveHeader };

class TWOXMenuToolBox : public QWidget, public TAccessibleControl {
    Q_OBJECT
public:
    explicit TWOXMenuToolBox(QWidget *parent = nullptr);

    TPanelType PanelType() const { return panelType_; }
    void SetPanelType(TPanelType type);
    // Colours $00BBGGRR.
    uint32_t BorderColor = 0;
    uint32_t HeaderColor = 0;
    uint32_t Color;
    int ClosedSize = 0;
    int OpendSize;
    int MarginLeftRight = 0;
    int MarginTopBottom = 0;
    bool IsToolOpen() const { return open_; }

    const std::string &Caption() const { return caption_; }   // code page
    void SetCaption(const std::string &caption);

    void OpenTool();
    void CloseTool();
    // The header arrow's hit rectangle (left and right edges inside, bottom
    // outside); empty for the types without an arrow.
    bool OnArrow(QPoint p) const;

    void Paint(TWOX_Canvas &canvas);

    QAccessible::Role AccessibleRole() const override { return QAccessible::Grouping; }
    QString AccessibleName() const override;
    void AddAccessibleState(QAccessible::State &state) const override;
    QStringList AccessibleActions() const override;
    void DoAccessibleAction(const QString &name) override;

signals:
    // After a drag or a toggle.
    void OnItemMoved();
    // Published but never raised.
    void OnItemMoving();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool HasHeader() const { return panelType_ == ptTopMoveHeader || panelType_ == ptLeftMoveHeader; }
    // Opens a closed box and closes an open one, then OnItemMoved.
    void Toggle();
    bool TopType() const { return panelType_ == ptTopMoveLine || panelType_ == ptTopMoveHeader; }
    void DragTo(QPoint p);

    TPanelType panelType_ = ptTopMoveLine;
    std::string caption_;
    bool open_ = true;
    bool mouseDown_ = false;
    bool onArrow_ = false;
    QPoint press_;
};

// Every visible tool box directly on the panel, in the order of their top
// edges, one below the other from 0 with the gap between; the panel's
// height then ends one gap below the last.
void StackToolBoxes(QWidget *panel, int gap);
