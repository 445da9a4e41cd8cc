/*
 * Catches a std::exception that leaves an event handler, passes its text to the replaceable
 * ShowError, and lets the event loop go on.
 */
#include "shell/application.h"

#include "controls/dialogs/messagedlg.h"
#include "controls/widgethelpers.h"
#include "foundation/codepage.h"
#include "foundation/translate.h"

#include <exception>

TSonaviaApplication::TSonaviaApplication(int &argc, char **argv)
    : QApplication(argc, argv), ShowError(ShowErrorMessage)
{
    KeepDialogsOnScreen(*this);
}

bool TSonaviaApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        ShowError(error.what());
    }
    return false;
}

void TSonaviaApplication::SetErrorShower(ErrorShower shower)
{
    // An empty shower brings the default message box back, so that notify can call ShowError
    // without a test.
    ShowError = shower ? std::move(shower) : ErrorShower(ShowErrorMessage);
}

void ShowErrorMessage(const std::string &text)
{
    ShowMessageBox(QApplication::activeWindow(), Translate(1000, "Sonavia"), Utf8ToCodePage(text), MessageKindError);
}
