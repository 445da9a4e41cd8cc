#include "benchapp.h"

#include <QGuiApplication>

void EnsureBenchApplication()
{
    if (QGuiApplication::instance())
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "sonavia_bench";
    static char *argv[] = {name, nullptr};
    static QGuiApplication application(argc, argv);
}
