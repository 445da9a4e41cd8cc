/*
 * Shows the current path shortened in the middle to the width of the closed box's edit field,
 * while the combo box itself keeps the whole path for its tooltip and its callers.
 */
#include "controls/edits/pathcombobox.h"

#include "foundation/colors.h"
#include "platform/canvas/surfaces.h"

#include <QAbstractItemView>
#include <QStyleOptionComboBox>
#include <QStyle>

TPathComboBox::TPathComboBox(QWidget *parent) : QComboBox(parent)
{
    view()->setTextElideMode(Qt::ElideMiddle);
    connect(this, &QComboBox::currentTextChanged, this, [this](const QString &path) { setToolTip(path); });
}

QRect TPathComboBox::TextField() const
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
}

QString TPathComboBox::ShownText() const
{
    // The field is measured anew on each call, so the cut follows a resize; the floor of 0 keeps a
    // field under 4 pixels from giving a negative width.
    return fontMetrics().elidedText(currentText(), Qt::ElideMiddle, std::max(0, TextField().width() - 4));
}

void TPathComboBox::paintEvent(QPaintEvent *)
{
    // Also a path chosen while the box's signals were blocked.
    if (toolTip() != currentText())
        setToolTip(currentText());
    // The native box, drawn by the widget style.
    TVcl_Canvas canvas(this);
    canvas.SetPenColor(WinFromColor(palette().color(QPalette::Text)));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // Only this option's copy is shortened; currentText() stays whole.
    option.currentText = ShownText();
    style()->drawComplexControl(QStyle::CC_ComboBox, &option, canvas.StylePainter(), this);
    style()->drawControl(QStyle::CE_ComboBoxLabel, &option, canvas.StylePainter(), this);
}
