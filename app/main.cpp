#include "foundation/codepage.h"
#include "foundation/errors.h"
#include "foundation/globals.h"
#include "foundation/translate.h"
#include "platform/resources/cursors.h"
#include "shell/application.h"

#include <QMainWindow>
#include <QMessageBox>

#include <cstdio>

int main(int argc, char **argv)
{
    TSonaviaApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("sonavia"));

    try {
        FoundationStartup();
    } catch (const SonaviaError &error) {
        QMessageBox::critical(nullptr, QStringLiteral("Sonavia"), QString::fromUtf8(error.what()));
        return 1;
    }
    RegisterProgramFonts(ProgramFolder);
    RegisterCursors();

    int result = 0;
    {
        QMainWindow window;
        window.setWindowTitle(ToQString(Translate(1000, "Sonavia")));
        window.resize(1024, 700);
        window.show();
        result = app.exec();
    }

    try {
        FinalizeGlobals();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "sonavia: %s\n", error.what());
        return result != 0 ? result : 1;
    }
    return result;
}
