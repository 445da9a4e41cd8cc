#pragma once
// A prompt on the main window's status bar while a mode of a view waits for
// the user (the find of the score editor waits for its frame): shown until
// the mode is over, which the view is asked after each key, click and
// change of focus it gets.
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QMainWindow;
class QWidget;

class TStatusPrompt : public QObject {
public:
    explicit TStatusPrompt(QMainWindow &window);

    // Shows the text while stillOn answers true for the view.
    void Show(const QString &text, QWidget &view, std::function<bool()> stillOn);
    void Hide();
    // The text shown; empty when none.
    QString Text() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Check();

    QMainWindow &window_;
    QPointer<QWidget> view_;
    std::function<bool()> stillOn_;
    QMetaObject::Connection viewGone_;
    bool checkQueued_ = false;
};
