#include "controls/edits/pathcombobox.h"

#include <QAbstractItemView>
#include <QStyleOptionComboBox>
#include <QStylePainter>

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
    return fontMetrics().elidedText(currentText(), Qt::ElideMiddle, std::max(0, TextField().width() - 4));
}

void TPathComboBox::paintEvent(QPaintEvent *)
{
    // Also a path chosen while the box's signals were blocked.
    if (toolTip() != currentText())
        setToolTip(currentText());
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText = ShownText();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}
