#pragma once
// The program's application object. It holds the one catch at the event
// loop: an exception that leaves an event handler or a slot ends only that
// command; its text is shown in the program's message box and the event loop
// goes on.
#include <QApplication>

#include <functional>
#include <string>

class TSonaviaApplication : public QApplication {
public:
    // Shows the text (UTF-8) of an exception that reached the event loop.
    using ErrorShower = std::function<void(const std::string &text)>;

    TSonaviaApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    // The message box by default; tests replace it.
    void SetErrorShower(ErrorShower shower);

private:
    ErrorShower ShowError;
};

// The default shower: the program's message box with the error symbol and the program's title.
void ShowErrorMessage(const std::string &text);
