#pragma once
// A one-line selector of the flat set whose list opens as a pop-up menu
// below it. The wheel and the arrow keys step through the list, Home and End
// pick its ends, and the space bar, F4 or Alt+Down open it.
#include "controls/basiccontrol.h"

#include <string>
#include <vector>

class QMenu;

class TC2_ComboBox : public TC2_BasicControl {
    Q_OBJECT
public:
    explicit TC2_ComboBox(QWidget *parent = nullptr);
    ~TC2_ComboBox() override;

    const std::vector<std::string> &Items() const { return items_; }
    void SetItems(const std::vector<std::string> &items);
    int32_t ItemIndex() const { return itemIndex_; }
    // Stored without a check; repaints, no event.
    void SetItemIndex(int32_t index);
    bool FlatButton() const { return flatButton_; }
    void SetFlatButton(bool flat);
    bool ParentColor() const { return parentColor_; }
    void SetParentColor(bool parentColour);

    // The pop-up menu as the last press built it.
    QMenu *Menu() const { return menu_; }
    // The pick of the menu entry at the position: ItemIndex, then OnChange.
    void PickItem(int32_t position);

    void Paint(TWOX_Canvas &canvas, int pictureScale = 1);

    QAccessible::Role AccessibleRole() const override { return QAccessible::ComboBox; }
    // The caption is the shown entry: its value. The name comes from the form.
    QString AccessibleName() const override { return {}; }
    QString AccessibleValue() const override;
    QStringList AccessibleActions() const override;
    void DoAccessibleAction(const QString &name) override;
    QSize sizeHint() const override { return QSize(120, 21); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool PressedByKeys() const override { return false; }
    void wheelEvent(QWheelEvent *event) override;
    void MouseUp(QMouseEvent *event) override;

private:
    // Cleared, then one entry per item; the entry at ItemIndex checked.
    void RebuildMenu();
    // The menu below the control, its current entry active.
    void OpenMenu();

    std::vector<std::string> items_;
    int32_t itemIndex_ = -1;
    bool flatButton_ = false;
    bool parentColor_ = false;
    QMenu *menu_;
};
