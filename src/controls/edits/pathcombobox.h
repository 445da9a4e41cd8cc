#pragma once
// A combo box of file paths: a path wider than the box shows its start and
// its end with an ellipsis in the middle (where paths differ least), the
// whole path as the box's tooltip; the list that drops down elides alike.
#include <QComboBox>

class TPathComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TPathComboBox(QWidget *parent = nullptr);
    // The text the closed box shows: the current path, elided to its field.
    QString ShownText() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRect TextField() const;
};
